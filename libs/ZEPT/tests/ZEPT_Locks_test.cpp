/*
 * Checks when LockCount and LockEvent call their hooks, and when an UpdatableObject reports a
 * change. LockEvent tests compare the callback order written by a LockLog. UpdatableObject tests
 * count the DoChanged calls in a Field and the messages that reach a receiver on its broadcaster.
 * In both, what is requested while a lock or update is open is held back and comes out once, when
 * the outermost level closes.
 */
#include <ZEPT_Locks.h>
#include <ZEPT_UpdatableObject.h>

#include "ZEPT_TestSupport.h"

#include <functional>
#include <string>
#include <vector>

using namespace ZEPT;
using namespace ZeptTest;

namespace {

using Log = std::vector<std::string>;

// Writes each callback of a LockEvent to log, marking with "(held)" the unlock callbacks that run
// while the lock is still held. The event is bound to this object's address, so a copy would
// receive nothing.
struct LockLog
{
    explicit LockLog(LockEvent& e)
    {
        e.OnLock.Bind<LockLog, &LockLog::Lock>(this);
        e.OnUnLock.Bind<LockLog, &LockLog::UnLock>(this);
        e.OnAfterUnlock.Bind<LockLog, &LockLog::AfterUnlock>(this);
        e.OnExecute.Bind<LockLog, &LockLog::Execute>(this);
        e.OnCancel.Bind<LockLog, &LockLog::Cancel>(this);
    }
    void Lock(const LockEvent*) { log.push_back("lock"); }
    void UnLock(const LockEvent* e) { log.push_back(e->IsLocked() ? "unlock(held)" : "unlock"); }
    void AfterUnlock(const LockEvent* e) { log.push_back(e->IsLocked() ? "after(held)" : "after"); }
    void Execute(const LockEvent*)
    {
        // Logged before the action runs, so that an action that raises still leaves its entry.
        log.push_back("execute");
        if (onExecute)
            onExecute();
    }
    void Cancel(const LockEvent*) { log.push_back("cancel"); }
    Log log;
    std::function<void()> onExecute;
};

} // namespace

TEST(LockCount, HooksMarkTheFirstLockAndTheLastUnlock)
{
    struct Counter
    {
        void Lock(LockCount*) { ++locks; }
        // Adds 1 while the lock is held and 100 once it is free, so the single check for 1 covers
        // both the number of calls and their moment.
        void UnLock(LockCount* l) { unlocks += l->IsLocked() ? 1 : 100; } // runs while still held
        int locks = 0, unlocks = 0;
    } counter;
    LockCount lock;
    lock.OnLock.Bind<Counter, &Counter::Lock>(&counter);
    lock.OnUnLock.Bind<Counter, &Counter::UnLock>(&counter);
    lock.Lock();
    lock.Lock();
    lock.UnLock();
    EXPECT_EQ(counter.locks, 1);
    EXPECT_EQ(counter.unlocks, 0);
    lock.UnLock();
    lock.UnLock(); // unbalanced: ignored
    EXPECT_EQ(counter.unlocks, 1);
    EXPECT_FALSE(lock.IsLocked());
}

TEST(LockEvent, RecordedRequestRunsOnceAtTheLastUnlock)
{
    const struct
    {
        const char* name;
        std::function<void(LockEvent&)> body;
        Log expected;
    } cases[] = {
        {"unlocked: at once", [](LockEvent& e) { e.Execute(true), e.Execute(false); }, {"execute", "cancel"}},
        {"latest request wins",
         [](LockEvent& e) {
             // Each request replaces the one before: true, false, true leaves one execute and no
             // trace of the cancel.
             e.Lock();
             e.Execute(true);
             e.Execute(false);
             e.Execute(true);
             e.UnLock();
         },
         {"lock", "execute", "unlock(held)", "after"}},
        {"cancel-and-unlock replaces a recorded execute",
         [](LockEvent& e) {
             // Cancelling is an outcome of its own, with its own callback, and the unlock
             // callbacks still follow it.
             e.Lock();
             e.Execute(true);
             e.CancelAndUnLock();
         },
         {"lock", "cancel", "unlock(held)", "after"}},
        {"cancel-and-unlock of an inner level only records",
         [](LockEvent& e) {
             // The cancel closes only the inner level and overwrites the recorded execute; the
             // callback runs when UnLock closes the outer level. The second Lock logs nothing.
             e.Lock();
             e.Lock();
             e.Execute(true);
             e.CancelAndUnLock();
             e.UnLock();
         },
         {"lock", "cancel", "unlock(held)", "after"}},
        {"nothing recorded", [](LockEvent& e) { e.Lock(), e.UnLock(); }, {"lock", "unlock(held)", "after"}},
    };
    for (const auto& c : cases) {
        LockEvent e;
        LockLog log(e);
        c.body(e);
        EXPECT_EQ(log.log, c.expected) << c.name;
    }
}

TEST(LockEvent, RequestFromInsideTheActionWaitsForTheNextCycle)
{
    LockEvent e;
    LockLog log(e);
    // The action asks for itself again. If that ran within the same unlock, it would never end.
    log.onExecute = [&] { e.Execute(true); };
    e.Lock();
    e.Execute(true);
    e.UnLock();
    EXPECT_EQ(log.log, (Log{"lock", "execute", "unlock(held)", "after"}));
    // Without this, the next cycle's action would record yet another request.
    log.onExecute = nullptr;
    log.log.clear();
    // Nothing is requested in this cycle; its execute is the one recorded inside the previous
    // action.
    e.Lock();
    e.UnLock();
    EXPECT_EQ(log.log, (Log{"lock", "execute", "unlock(held)", "after"}));
}

TEST(LockEvent, ActionThatRaisesStillUnlocks)
{
    LockEvent e;
    LockLog log(e);
    log.onExecute = [] { Faulter::ThrowException("refresh failed"); };
    e.Lock();
    e.Execute(true);
    EXPECT_EQ(RaisedText([&] { e.UnLock(); }), "refresh failed");
    EXPECT_FALSE(e.IsLocked());
    // The raise skips the callback that runs while held, but the one after unlocking still comes,
    // with the lock already free.
    EXPECT_EQ(log.log, (Log{"lock", "execute", "after"}));
}

namespace {

// Counts the calls of the two protected hooks, so that tests can tell a reported change from a
// mere end of an update.
class Field : public UpdatableObject
{
public:
    int changes = 0;
    int ends = 0;

protected:
    void DoChanged() override { ++changes; }
    void DoEndUpdate_() override { ++ends; }
};

using FieldObject = Holdwell::AutoObject<Field, Holdwell::RefObject>;

// Registers for the change message and notes the address of the object that each message carries.
struct ChangeListener
{
    explicit ChangeListener(Notifications::Broadcaster& b)
    {
        Notifications::MessageHandler h;
        h.Bind<ChangeListener, &ChangeListener::Changed>(this);
        receiver.RegisterMessageHandler(MID_ZEPT_UPDATABLEOBJECT_CHANGE, h, true);
        b.RegisterReceiver(&receiver, true);
    }
    void Changed(const Notifications::Message& m)
    {
        Holdwell::AutoPtr<Holdwell::RefObjectBase> object;
        Convert(object, m.value);
        // Only the address is kept, without a reference, so it serves for comparing and must not
        // be followed.
        senders.push_back(object.Get());
    }
    std::vector<const void*> senders;
    // Declared last and so destroyed first, before the list that its handler fills.
    Notifications::Receiver receiver;
};

} // namespace

TEST(UpdatableObject, OneChangeMessagePerOutermostEndUpdate)
{
    const struct
    {
        const char* steps; // B egin, E nd, C hanged
        // Running totals, one for each letter of steps, since they are indexed without a check. In
        // "BCEC" the E sends the first message, and the last C, outside any update, sends the
        // second at once.
        std::vector<int> messagesAfterStep;
    } cases[] = {
        {"BCCBCEE", {0, 0, 0, 0, 0, 0, 1}},
        {"C", {1}},
        {"BE", {0, 0}},
        {"BCEC", {0, 0, 1, 2}},
        {"BBEE", {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        Holdwell::AutoPtr<FieldObject> field(new FieldObject());
        ChangeListener listener(field->GetBroadcaster());
        for (std::size_t i = 0; c.steps[i] != 0; ++i) {
            switch (c.steps[i]) {
            case 'B':
                field->BeginUpdate();
                break;
            case 'E':
                field->EndUpdate();
                break;
            default:
                field->Changed();
            }
            EXPECT_EQ(static_cast<int>(listener.senders.size()), c.messagesAfterStep[i])
                << c.steps << " @" << i;
        }
        // DoChanged is held back and merged just as the messages are, so both counts agree.
        EXPECT_EQ(field->changes, static_cast<int>(listener.senders.size()));
        // The cast matters: a base part may lie at another address than the whole object, and void
        // pointers compare addresses only.
        for (const void* sender : listener.senders) // the value converts back to the object
            EXPECT_EQ(sender, static_cast<Holdwell::RefObjectBase*>(field.Get()));
        EXPECT_FALSE(field->IsUpdating());
    }
}

TEST(UpdatableObject, EndUpdateWithoutBeginRaisesAndChangesNothing)
{
    Holdwell::AutoPtr<FieldObject> field(new FieldObject());
    const std::string text = RaisedText([&] { field->EndUpdate(); });
    // The text has to contain the failed condition, so rewording that condition means changing
    // this test too.
    EXPECT_NE(text.find("m_nLockCount > 0"), std::string::npos) << text;
    EXPECT_EQ(field->ends, 0);
    // A full update still reports exactly one change, so the refused call left the count of levels
    // as it was.
    field->BeginUpdate();
    field->Changed();
    field->EndUpdate();
    EXPECT_EQ(field->changes, 1);
}

TEST(UpdatableObject, MessageKeepsTheObjectReferencedWhileItLives)
{
    Holdwell::AutoPtr<FieldObject> field(new FieldObject());
    struct Holder
    {
        void Hold(const Notifications::Message& m) { held = m.value; }
        VariantValue held;
    } holder;
    Notifications::Receiver receiver;
    Notifications::MessageHandler h;
    h.Bind<Holder, &Holder::Hold>(&holder);
    receiver.RegisterMessageHandler(MID_ZEPT_UPDATABLEOBJECT_CHANGE, h, true);
    field->GetBroadcaster().RegisterReceiver(&receiver, true);
    const int before = field->GetRefCount_();
    field->Changed();
    // The message itself is gone by now; the extra reference belongs to the value that the holder
    // copied.
    EXPECT_EQ(field->GetRefCount_(), before + 1);
    holder.held = VariantValue();
    EXPECT_EQ(field->GetRefCount_(), before);
}

TEST(UpdatableObject, ChangesBeforeTheFirstListenerReachDoChangedOnly)
{
    Holdwell::AutoPtr<FieldObject> field(new FieldObject());
    field->Changed();
    field->BeginUpdate();
    field->Changed();
    field->EndUpdate();
    // One change from the lone call and one from the update, though nobody was listening.
    EXPECT_EQ(field->changes, 2);
    ChangeListener listener(field->GetBroadcaster());
    EXPECT_TRUE(listener.senders.empty()); // nothing held back for a late listener
    field->Changed();
    EXPECT_EQ(field->changes, 3);
    ASSERT_EQ(listener.senders.size(), 1u);
    EXPECT_EQ(listener.senders[0], static_cast<Holdwell::RefObjectBase*>(field.Get()));
    // Repeated calls must give the same broadcaster, or receivers registered earlier would miss
    // later messages.
    EXPECT_EQ(&field->GetBroadcaster(), &field->GetBroadcaster());
}
