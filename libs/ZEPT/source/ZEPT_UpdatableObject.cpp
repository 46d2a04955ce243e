/*
 * Folds the Changed calls made between nested BeginUpdate and EndUpdate calls into one DoChanged_,
 * run when the outermost EndUpdate brings the count to zero.
 */
#include "ZEPT_UpdatableObject.h"

#include <Faulter_Errors.h>

namespace ZEPT {

namespace {

constexpr const char kFile[] = "source\\zept_updatableobject";

} // namespace

void UpdatableObject_::BeginUpdate()
{
    ++m_nLockCount;
    DoBeginUpdate_();
}

void UpdatableObject_::EndUpdate()
{
    FAULTER_ASSERT(m_nLockCount > 0, kFile, __LINE__);
    DoEndUpdate_();
    if (--m_nLockCount == 0 && m_bChanged) {
        // Cleared before the call, so that a Changed raised from within DoChanged_ is not lost.
        m_bChanged = false;
        DoChanged_();
    }
}

void UpdatableObject_::Changed()
{
    if (IsUpdating())
        m_bChanged = true;
    else
        DoChanged_();
}

void UpdatableObject::DoChanged_()
{
    // The object's own reaction comes before its listeners are told.
    DoChanged();
    if (!m_Broadcaster.IsHeard())
        return;
    Holdwell::AutoPtr<Holdwell::RefObjectBase> self;
    self.Attach(this, true);
    m_Broadcaster.Get()->Broadcast(MID_ZEPT_UPDATABLEOBJECT_CHANGE, VariantValue(self));
}

} // namespace ZEPT
