// Scoped transactions. An object that groups its writes into nestable transactions
// offers the four operations of SupportTransactions (or its COM form); callers open
// a TransactionT on it, which rolls the transaction back when the block is left
// without a commit, also when it is left by an exception. What an inner commit
// means is the object's business.
#pragma once

#include <Holdwell_CoPtr.h>

#include <platform/com.h>

namespace vosk {

class SupportTransactions
{
public:
    virtual void BeginTransaction() = 0;
    virtual void CommitTransaction() = 0;
    virtual bool InTransaction() = 0;
    virtual void RollbackTransaction() = 0;

protected:
    ~SupportTransactions() = default;
};

struct ISupportTransactions : public IUnknown
{
    virtual void BeginTransaction() = 0;
    virtual void CommitTransaction() = 0;
    virtual bool InTransaction() = 0;
    virtual void RollbackTransaction() = 0;

protected:
    ~ISupportTransactions() = default;
};

// Raise the errors of a transaction used out of turn; they never return.
[[noreturn]] void ErrBeginOpenedTransaction(const void* transaction);
[[noreturn]] void ErrCommitClosedTransaction(const void* transaction);
[[noreturn]] void ErrRollbackClosedTransaction(const void* transaction);

// P is SupportTransactions* or Holdwell::CoPtr<ISupportTransactions>.
template <class P>
class TransactionT
{
public:
    enum StateEnum
    {
        tsNotBegun = 0,
        tsOpen = 1,
        tsCommitted = 2,
        tsRolledBack = 3
    };

    TransactionT() = default;
    explicit TransactionT(const P& object) { Begin(object); }
    TransactionT(const TransactionT&) = delete;
    TransactionT& operator=(const TransactionT&) = delete;
    // An open transaction is rolled back; an error of the rollback is swallowed.
    ~TransactionT()
    {
        if (m_nState == tsOpen) {
            try {
                Rollback();
            } catch (...) {
            }
        }
    }

    // Again after a commit or a rollback, never while open.
    void Begin(const P& object)
    {
        if (m_nState == tsOpen)
            ErrBeginOpenedTransaction(this);
        m_pObject = object;
        m_pObject->BeginTransaction();
        m_nState = tsOpen;
    }
    void Commit()
    {
        if (m_nState != tsOpen)
            ErrCommitClosedTransaction(this);
        m_pObject->CommitTransaction();
        m_nState = tsCommitted;
    }
    void Rollback()
    {
        if (m_nState != tsOpen)
            ErrRollbackClosedTransaction(this);
        m_pObject->RollbackTransaction();
        m_nState = tsRolledBack;
    }

    StateEnum GetState() const { return m_nState; }

private:
    StateEnum m_nState = tsNotBegun;
    P m_pObject{};
};

} // namespace vosk

PLATFORM_DEFINE_UUID(vosk::ISupportTransactions, 0xEC511DB9, 0x0C93, 0x4712, 0x85, 0xB9, 0xD8, 0x0D, 0x69,
                     0x6B, 0xA3, 0x6E);
