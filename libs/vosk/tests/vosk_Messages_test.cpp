/*
 * Checks message broadcasting between objects and the bracketed change notices of an updatable
 * part. Owner carries a broadcaster, a receiver and an updatable part as members and answers their
 * interfaces as its own. A broadcast goes from one owner's broadcaster to the receivers bound to
 * it, whose callbacks write to a shared log, so the order of the entries is the order of the
 * calls. The updatable tests bind three hooks to an UpdateLog, then open and close brackets by
 * hand or through UpdatableLock and compare the recorded calls.
 */
#include <vosk_Messages.h>
#include <vosk_Updatable.h>

#include <Holdwell_ComObj.h>

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vosk::Messages_;

namespace {

// An owner with a broadcaster, a receiver and an updatable part, as definition
// objects hold them.
class Owner : public Holdwell::UnknownImplBase
{
public:
    explicit Owner(std::vector<std::string>* log, const char* name) : m_pLog(log), m_Name(name)
    {
        // The two phase hooks are static functions taking an untyped object pointer, while the
        // message itself goes through the Thunk bound to this.
        m_Receiver.SetBeforeBroadcast(&Owner::Before);
        m_Receiver.SetAfterBroadcast(&Owner::After);
    }

    // The parts are given the owner's identity, so an interface obtained from a part belongs to
    // the owner as a whole.
    CoBroadcasterT<Owner> m_Broadcaster{GetUnknown_()};
    CoReceiverT<Owner> m_Receiver{GetUnknown_(), &CoReceiverT<Owner>::Thunk<&Owner::OnMessage>, this};
    std::unique_ptr<vosk::UpdatablePart> m_pUpdatable = vosk::CreateUpdatable(GetUnknown_());

    // The receiver is a member, not an object of its own, so a pointer to it is good for as long
    // as its owner lives.
    Holdwell::CoPtr<IReceiver> Receiver() { return Holdwell::CoPtr<IReceiver>(&m_Receiver, true); }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        // The parts are asked in turn and the first S_OK ends the search. A part added to this
        // class must join the chain, or its interface cannot be reached through the owner.
        if (m_Broadcaster.QueryInterface_(iid, object) == S_OK ||
            m_Receiver.QueryInterface_(iid, object) == S_OK ||
            m_pUpdatable->QueryInterface_(iid, object) == S_OK)
            return S_OK;
        return E_NOINTERFACE;
    }

private:
    void Note(const char* what, const MessagePtr& m)
    {
        // An entry is the owner's name, the phase and the message id: owner "a" in the first phase
        // of message 7 writes "a:before7".
        m_pLog->push_back(m_Name + what + std::to_string(m->GetID()));
    }
    void OnMessage(const MessagePtr& m) { Note(":", m); }
    // The cast back from void* is right only if the pointer started as an Owner*; a pointer to a
    // base or to a member part would be misread.
    static void Before(void* o, const MessagePtr& m) { static_cast<Owner*>(o)->Note(":before", m); }
    static void After(void* o, const MessagePtr& m) { static_cast<Owner*>(o)->Note(":after", m); }

    std::vector<std::string>* m_pLog;
    std::string m_Name;
};

Holdwell::CoPtr<Owner> MakeOwner(std::vector<std::string>* log, const char* name)
{
    return Holdwell::CoPtr<Owner>(new Holdwell::UnknownImplT<Owner>(log, name));
}

TEST(Messages, IdsAreNewEachTime)
{
    const int a = GenerateMessageID_();
    const int b = GenerateMessageID_();
    // Zero is not handed out as an id here, and two calls in a row must differ.
    EXPECT_NE(0, a);
    EXPECT_NE(a, b);
}

TEST(Messages, BroadcastReachesEveryBoundReceiverInPhases)
{
    std::vector<std::string> log;
    const auto sender = MakeOwner(&log, "s");
    const auto first = MakeOwner(&log, "a");
    const auto second = MakeOwner(&log, "b");
    // The flag selects the direction: true binds and false, used further down, unbinds. Binding
    // the second receiver twice leaves one entry, so the count is 2 and it is called once in a
    // phase.
    sender->m_Broadcaster.BindReceiver(first->Receiver(), true);
    sender->m_Broadcaster.BindReceiver(second->Receiver(), true);
    sender->m_Broadcaster.BindReceiver(second->Receiver(), true);
    EXPECT_EQ(2, sender->m_Broadcaster.GetReceiverCount());
    sender->m_Broadcaster.Broadcast_(7);
    // A phase runs through the receivers in binding order before the next phase starts, so "b" has
    // been warned before "a" handles the message.
    EXPECT_EQ((std::vector<std::string>{"a:before7", "b:before7", "a:7", "b:7", "a:after7", "b:after7"}),
              log);

    // Through the owner's identity, as other objects reach it.
    log.clear();
    void* answer = nullptr;
    ASSERT_EQ(S_OK, sender->QueryInterface(uuidT<IBroadcaster>::uuid(), &answer));
    const Holdwell::CoPtr<IBroadcaster> broadcaster(static_cast<IBroadcaster*>(answer));
    broadcaster->BindReceiver(first->Receiver(), false);
    // A broadcast made while disabled is dropped and not kept for later: after enabling, 9 arrives
    // and 8 does not. The first receiver was unbound just before, which leaves "b" alone in the
    // log.
    broadcaster->DisableBroadcasts();
    broadcaster->Broadcast_(8);
    broadcaster->EnableBroadcasts();
    broadcaster->Broadcast_(CoMessage(9));
    EXPECT_EQ((std::vector<std::string>{"b:before9", "b:9", "b:after9"}), log);
}

TEST(Messages, ADestroyedReceiverLeavesAndADestroyedBroadcasterLetsGo)
{
    std::vector<std::string> log;
    const auto sender = MakeOwner(&log, "s");
    auto receiver = MakeOwner(&log, "r");
    sender->m_Broadcaster.BindReceiver(receiver->Receiver(), true);
    // This drops the last reference, so the binding itself must not keep the receiver's owner
    // alive. The count falls to 0 and the next broadcast calls nobody.
    receiver = Holdwell::CoPtr<Owner>();
    EXPECT_EQ(0, sender->m_Broadcaster.GetReceiverCount());
    sender->m_Broadcaster.Broadcast_(1);
    EXPECT_TRUE(log.empty());

    auto other = MakeOwner(&log, "o");
    const auto listener = MakeOwner(&log, "l");
    other->m_Broadcaster.BindReceiver(listener->Receiver(), true);
    EXPECT_EQ(1, listener->m_Receiver.GetBroadcasterCount());
    // The other direction: the receiver outlives its broadcaster and must forget it, or it would
    // keep a pointer to a destroyed object.
    other = Holdwell::CoPtr<Owner>();
    EXPECT_EQ(0, listener->m_Receiver.GetBroadcasterCount());
}

struct UpdateLog
{
    std::vector<std::string> calls;
    void Before() { calls.push_back("before"); }
    void After() { calls.push_back("after"); }
    void Changed() { calls.push_back("changed"); }
};

TEST(Updatable, OneDeferredChangeAtTheOutermostEnd)
{
    std::vector<std::string> log;
    const auto owner = MakeOwner(&log, "u");
    UpdateLog updates;
    owner->m_pUpdatable->OnBeforeChange.Bind<UpdateLog, &UpdateLog::Before>(&updates);
    owner->m_pUpdatable->OnAfterChange.Bind<UpdateLog, &UpdateLog::After>(&updates);
    owner->m_pUpdatable->OnChanged.Bind<UpdateLog, &UpdateLog::Changed>(&updates);

    void* answer = nullptr;
    ASSERT_EQ(S_OK, owner->QueryInterface(uuidT<vosk::IUpdatable>::uuid(), &answer));
    const Holdwell::CoPtr<vosk::IUpdatable> updatable(static_cast<vosk::IUpdatable*>(answer));
    // Outside a bracket the change is reported at once, with no before or after around it.
    updatable->Changed();
    EXPECT_EQ((std::vector<std::string>{"changed"}), updates.calls);
    updates.calls.clear();
    updatable->BeginUpdate();
    updatable->BeginUpdate();
    // Two changes inside two nested brackets end as one "changed", sent after "after" when the
    // outer bracket closes. The inner pair calls no hook.
    updatable->Changed();
    updatable->Changed();
    EXPECT_TRUE(updatable->IsUpdating());
    updatable->EndUpdate();
    updatable->EndUpdate();
    updatable->EndUpdate(); // one too many: ignored
    EXPECT_FALSE(updatable->IsUpdating());
    EXPECT_EQ((std::vector<std::string>{"before", "after", "changed"}), updates.calls);
    updates.calls.clear();
    // A bracket without a change still calls before and after. It also shows that the surplus
    // EndUpdate above did not push the count below zero, since one BeginUpdate opens a bracket
    // again.
    updatable->BeginUpdate();
    updatable->EndUpdate();
    EXPECT_EQ((std::vector<std::string>{"before", "after"}), updates.calls);
}

// An owner whose part records its hooks, reached through its IUpdatable.
struct UpdatableFixture
{
    // Declared first and so destroyed last: the owner holds the address of this log.
    std::vector<std::string> log;
    Holdwell::CoPtr<Owner> owner = MakeOwner(&log, "u");
    UpdateLog updates;
    Holdwell::CoPtr<vosk::IUpdatable> updatable;

    UpdatableFixture()
    {
        owner->m_pUpdatable->OnBeforeChange.Bind<UpdateLog, &UpdateLog::Before>(&updates);
        owner->m_pUpdatable->OnAfterChange.Bind<UpdateLog, &UpdateLog::After>(&updates);
        owner->m_pUpdatable->OnChanged.Bind<UpdateLog, &UpdateLog::Changed>(&updates);
        void* answer = nullptr;
        // EXPECT and not ASSERT, because the fatal GoogleTest macros return from the function and
        // cannot be used in a constructor.
        EXPECT_EQ(S_OK, owner->QueryInterface(uuidT<vosk::IUpdatable>::uuid(), &answer));
        updatable = Holdwell::CoPtr<vosk::IUpdatable>(static_cast<vosk::IUpdatable*>(answer));
    }
};

TEST(Updatable, CountsItsBracketsAndDiscardsANotedChange)
{
    UpdatableFixture f;
    EXPECT_EQ(0, f.updatable->GetUpdateCount());
    f.updatable->BeginUpdate();
    f.updatable->BeginUpdate();
    EXPECT_EQ(2, f.updatable->GetUpdateCount());
    f.updatable->Changed();
    // Drops the change noted so far but leaves both brackets open, so before and after still come
    // and "changed" does not.
    f.updatable->DiscardChange();
    f.updatable->EndUpdate();
    f.updatable->EndUpdate();
    EXPECT_EQ(0, f.updatable->GetUpdateCount());
    EXPECT_EQ((std::vector<std::string>{"before", "after"}), f.updates.calls);
}

TEST(Updatable, TheLockEndsItsBracketByItsMode)
{
    struct Case
    {
        int mode;
        bool changeInside;
        std::vector<std::string> expected;
    };
    // Mode 0 reports a change if one was noted, mode 1 reports one even when none was, and mode 2
    // suppresses one that was noted.
    const Case cases[] = {
        {0, false, {"before", "after"}},
        {0, true, {"before", "after", "changed"}},
        {1, false, {"before", "after", "changed"}},
        {2, true, {"before", "after"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        UpdatableFixture f;
        {
            // The inner block ends the lock's life before the checks below, since the bracket is
            // closed by its destructor.
            const vosk::UpdatableLock lock(f.updatable.Get(), c.mode);
            EXPECT_EQ(1, f.updatable->GetUpdateCount());
            if (c.changeInside)
                f.updatable->Changed();
        }
        EXPECT_EQ(0, f.updatable->GetUpdateCount());
        EXPECT_EQ(c.expected, f.updates.calls);
    }
}

TEST(Updatable, TheLockEndsItsBracketWhenAFailurePasses)
{
    UpdatableFixture f;
    // The throw leaves the block through the lock's destructor, which must close the bracket. Mode
    // 1 then reports the change even though the work was cut short.
    EXPECT_THROW(
        {
            const vosk::UpdatableLock lock(f.updatable.Get(), 1);
            throw std::runtime_error("inside");
        },
        std::runtime_error);
    EXPECT_EQ(0, f.updatable->GetUpdateCount());
    EXPECT_EQ((std::vector<std::string>{"before", "after", "changed"}), f.updates.calls);
}

TEST(Updatable, ALockOfAnotherModeIsAnAssertionAndBeginsNothing)
{
    UpdatableFixture f;
    // The values just outside the valid range 0 to 2. The mode has to be checked before the
    // bracket is opened: a constructor that raises gets no destructor call, so the count would
    // stay at 1.
    for (const int mode : {-1, 3}) {
        const std::string text =
            KelmarTest::RaisedText([&] { vosk::UpdatableLock lock(f.updatable.Get(), mode); });
        EXPECT_EQ("nMode >= 0 && nMode <= 2", KelmarTest::AssertedCondition(text));
        EXPECT_NE(std::string::npos, text.find("FILE=vosk_Updatable")) << text;
    }
    EXPECT_EQ(0, f.updatable->GetUpdateCount());
    EXPECT_TRUE(f.updates.calls.empty());
}

} // namespace
