// Objects that batch their own change notifications: any number of Changed calls
// between BeginUpdate and the outermost EndUpdate make one DoChanged_, and Changed
// outside an update makes one at once. UpdatableObject announces it to the
// receivers of its broadcaster as MID_ZEPT_UPDATABLEOBJECT_CHANGE, whose value
// holds the object itself (an AutoPtr<RefObjectBase>, which keeps it alive for as
// long as the message does).
#pragma once

#include "ZEPT_Notifications.h"

#include <Holdwell_RefObject.h>

#include <cstdint>

namespace ZEPT {

class UpdatableObject_
{
public:
    virtual ~UpdatableObject_() = default;

    // Raises the count, then DoBeginUpdate_.
    void BeginUpdate();
    // DoEndUpdate_ at every level with the count not yet lowered; at the outermost
    // level a recorded change is cleared and notified once. Without a matching
    // BeginUpdate it raises the assertion "m_nLockCount > 0" and changes nothing.
    void EndUpdate();
    // Inside an update only records the change.
    void Changed();
    bool IsUpdating() const { return m_nLockCount > 0; }

protected:
    virtual void DoBeginUpdate_() {}
    virtual void DoEndUpdate_() {}
    virtual void DoChanged_() {}

    std::int32_t m_nLockCount = 0;
    bool m_bChanged = false;
};

// The final class chooses the counting (Holdwell::RefObject, or the thread-safe one).
// Its broadcaster is made when first asked for: a change before that reaches
// DoChanged only.
class UpdatableObject : public UpdatableObject_, public virtual Holdwell::RefObjectBase
{
public:
    Notifications::Broadcaster& GetBroadcaster() { return m_Broadcaster.Make(); }

protected:
    // DoChanged, then the change message.
    void DoChanged_() override;
    virtual void DoChanged() {}

    Notifications::LazyBroadcaster m_Broadcaster;
};

} // namespace ZEPT
