/*
 * Drives vosk::TransactionT against two recording targets and checks which begin, commit and
 * rollback calls reach them. Constructing a transaction with a target begins it, and leaving the
 * scope while it is still open rolls it back, so several checks stand after an inner block whose
 * end does the work. One target is held by raw pointer and keeps a list of calls; the other is
 * reference counted and keeps a nesting depth.
 */
#include "vosk_TestSupport.h"

#include "vosk_Transactions.h"

#include <Holdwell_ComObj.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using voskTest::RaisedText;
using Texts = std::vector<std::string>;

// Each call is recorded before a requested failure is thrown, so a refused commit or rollback
// still shows in the list.
class Journal : public vosk::SupportTransactions
{
public:
    void BeginTransaction() override { calls.push_back("begin"); }
    void CommitTransaction() override
    {
        calls.push_back("commit");
        if (failCommit)
            throw std::runtime_error("commit failed");
    }
    // Constant, so the tsOpen state checked further down cannot come from asking the target.
    bool InTransaction() override { return false; }
    void RollbackTransaction() override
    {
        calls.push_back("rollback");
        if (failRollback)
            throw std::runtime_error("rollback failed");
    }
    Texts calls;
    bool failCommit = false;
    bool failRollback = false;
};

TEST(TransactionT, LeftByAnExceptionRollsBackExactlyOnce)
{
    Journal journal;
    try {
        vosk::TransactionT<vosk::SupportTransactions*> transaction(&journal);
        throw std::runtime_error("work failed");
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "work failed"); // the exception goes on unchanged
    }
    EXPECT_EQ(journal.calls, (Texts{"begin", "rollback"}));

    journal.calls.clear();
    journal.failRollback = true;
    {
        // No exception is in flight here: the end of the block alone triggers the rollback, and
        // its failure must not leave the destructor.
        vosk::TransactionT<vosk::SupportTransactions*> transaction(&journal);
    } // the failing rollback is swallowed
    EXPECT_EQ(journal.calls, (Texts{"begin", "rollback"}));
}

TEST(TransactionT, CommitOrRollbackOnlyWhileOpen)
{
    Journal journal;
    vosk::TransactionT<vosk::SupportTransactions*> transaction(&journal);
    transaction.Commit();
    EXPECT_EQ(RaisedText([&] { transaction.Commit(); }),
              "A transaction that is not open cannot be committed.");
    EXPECT_EQ(RaisedText([&] { transaction.Rollback(); }),
              "A transaction that is not open cannot be rolled back.");
    // Both refused calls above leave the state as the successful commit set it.
    EXPECT_EQ(transaction.GetState(), transaction.tsCommitted);
    transaction.Begin(&journal); // again after a commit
    EXPECT_EQ(RaisedText([&] { transaction.Begin(&journal); }),
              "A transaction cannot begin while it is open.");
    transaction.Rollback();
    // Four entries for seven calls: the refused second commit, early rollback and second begin
    // never reached the journal.
    EXPECT_EQ(journal.calls, (Texts{"begin", "commit", "begin", "rollback"}));
    vosk::TransactionT<vosk::SupportTransactions*> never;
    EXPECT_EQ(RaisedText([&] { never.Commit(); }), "A transaction that is not open cannot be committed.");
}

// A target that refuses its commit leaves the transaction open, to be rolled back.
TEST(TransactionT, ARefusedCommitLeavesItOpen)
{
    Journal journal;
    {
        vosk::TransactionT<vosk::SupportTransactions*> never;
    }
    // A transaction constructed without a target has nothing to roll back when it ends.
    EXPECT_TRUE(journal.calls.empty());
    journal.failCommit = true;
    {
        vosk::TransactionT<vosk::SupportTransactions*> transaction(&journal);
        EXPECT_THROW(transaction.Commit(), std::runtime_error);
        EXPECT_EQ(transaction.GetState(), transaction.tsOpen);
    }
    EXPECT_EQ(journal.calls, (Texts{"begin", "commit", "rollback"}));
}

// The COM form, held by a counted pointer that the transaction releases.
class CoJournal : public Holdwell::UnknownImplBase, public vosk::ISupportTransactions
{
public:
    void BeginTransaction() override { ++depth; }
    void CommitTransaction() override { --depth; }
    bool InTransaction() override { return depth > 0; }
    void RollbackTransaction() override
    {
        --depth;
        ++rollbacks;
    }
    // Begins not yet ended by a commit or rollback; above zero means in a transaction.
    int depth = 0;
    int rollbacks = 0;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<vosk::ISupportTransactions>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

TEST(TransactionT, NestedTransactionsOnACountedObject)
{
    // The raw pointer gives access to the counters and the reference count; the counted pointer
    // keeps the object alive until the test ends.
    auto* journal = new Holdwell::UnknownImplT<CoJournal>;
    Holdwell::CoPtr<vosk::ISupportTransactions> object(journal);
    {
        vosk::TransactionT<Holdwell::CoPtr<vosk::ISupportTransactions>> outer(object);
        {
            vosk::TransactionT<Holdwell::CoPtr<vosk::ISupportTransactions>> inner(object);
            EXPECT_EQ(journal->depth, 2);
            inner.Commit();
        }
        EXPECT_TRUE(object->InTransaction());
        // The inner transaction's reference went with its block; had it stayed, the count would be
        // 3.
        EXPECT_EQ(journal->GetRefCount(), 2); // ours and the outer transaction's
    }
    // Depth ran 1, 2, then 1 after the inner commit, and 0 after the outer rollback.
    EXPECT_EQ(journal->depth, 0);
    EXPECT_EQ(journal->rollbacks, 1);
    EXPECT_EQ(journal->GetRefCount(), 1);
}

} // namespace
