#include "ZEPT_Locks.h"

#include <Faulter_Errors.h>

namespace ZEPT {

namespace {

constexpr const char kFile[] = "source\\zept_locks";

} // namespace

void LockBase::Lock()
{
    if (++m_nLockCount == 1)
        DoLock();
}

void LockBase::UnLock()
{
    if (m_nLockCount == 0)
        return;
    if (m_nLockCount == 1) {
        try {
            DoUnLock();
        } catch (...) {
            if (--m_nLockCount == 0)
                DoAfterUnlock();
            throw;
        }
    }
    if (--m_nLockCount == 0)
        DoAfterUnlock();
}

void LockEvent::Execute(bool bExecute)
{
    if (IsLocked())
        m_PendingEvent = bExecute ? peExecute : peCancel;
    else if (bExecute)
        DoExecute();
    else
        DoCancel();
}

void LockEvent::CancelAndUnLock()
{
    m_PendingEvent = peCancel;
    UnLock();
}

void LockEvent::DoUnLock()
{
    const PendingEvent evt = m_PendingEvent;
    if (evt != peNone) {
        m_PendingEvent = peNone;
        if (evt == peExecute) {
            DoExecute();
        } else {
            FAULTER_ASSERT(evt == peCancel, kFile, __LINE__);
            DoCancel();
        }
    }
    OnUnLock(this);
}

} // namespace ZEPT
