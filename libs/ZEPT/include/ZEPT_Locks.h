// Nestable lock counters that run hooks when the first level opens and when the
// last one closes. LockEvent also keeps one request made while it is locked (execute
// or cancel; a later one replaces an earlier one) and carries it out at the last
// unlock. At that unlock the order is: the request's action, OnUnLock, the count
// drops to 0, OnAfterUnlock. During the action the lock still counts as held, so a
// request made from inside it waits for the next lock cycle.
//
// None of these classes takes a mutex: each belongs to one thread at a time.
#pragma once

#include <vosk_Closures.h>

#include <cstdint>

namespace ZEPT {

class LockBase
{
public:
    virtual ~LockBase() = default;

    // The first level calls DoLock.
    void Lock();
    // The last level calls DoUnLock with the count still 1, then lowers the count
    // (also when DoUnLock raises) and calls DoAfterUnlock at 0. Unlocking an unlocked
    // lock does nothing.
    void UnLock();
    bool IsLocked() const { return m_nLockCount != 0; }
    std::int32_t GetLockCount() const { return m_nLockCount; }

protected:
    virtual void DoAfterUnlock() {}
    virtual void DoLock() = 0;
    virtual void DoUnLock() = 0;

    std::int32_t m_nLockCount = 0;
};

class LockCount : public LockBase
{
public:
    vosk::ClosureT<void(LockCount*)> OnLock;
    vosk::ClosureT<void(LockCount*)> OnUnLock;

protected:
    void DoLock() override { OnLock(this); }
    void DoUnLock() override { OnUnLock(this); }
};

class LockEvent : public LockBase
{
public:
    enum PendingEvent : std::int32_t
    {
        peNone = 0,
        peExecute = 1,
        peCancel = 2,
    };

    // Locked: records peExecute (true) or peCancel (false). Unlocked: runs DoExecute
    // or DoCancel at once.
    void Execute(bool bExecute);
    // Records peCancel, then UnLock.
    void CancelAndUnLock();

    vosk::ClosureT<void(const LockEvent*)> OnAfterUnlock;
    vosk::ClosureT<void(const LockEvent*)> OnCancel;
    vosk::ClosureT<void(const LockEvent*)> OnExecute;
    vosk::ClosureT<void(const LockEvent*)> OnLock;
    vosk::ClosureT<void(const LockEvent*)> OnUnLock;

protected:
    void DoAfterUnlock() override { OnAfterUnlock(this); }
    void DoLock() override { OnLock(this); }
    // Runs the recorded request, then OnUnLock.
    void DoUnLock() override;
    virtual void DoCancel() { OnCancel(this); }
    virtual void DoExecute() { OnExecute(this); }

    PendingEvent m_PendingEvent = peNone;
};

} // namespace ZEPT
