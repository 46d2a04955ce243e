#include <ZEPT_Notifications.h>

#include "ZEPT_TestSupport.h"

#include <kelmar/testing/Eventually.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace ZEPT;
using namespace ZEPT::Notifications;
using namespace ZeptTest;

namespace {

constexpr int kId = 7001;
constexpr int kOther = 7002;

using Log = std::vector<std::string>;

int Payload(const Message& m)
{
    int v = -1;
    if (!m.value.IsNull())
        Convert(v, m.value);
    return v;
}

// A receiver that logs its hooks and handler calls as "name:event[ payload]".
class Listener : public Receiver
{
public:
    Listener(std::string name, Log& log, bool withHandler = true) : name(std::move(name)), log(log)
    {
        if (withHandler) {
            MessageHandler h;
            h.Bind<Listener, &Listener::Handle>(this);
            RegisterMessageHandler(kId, h, true);
        }
    }
    ~Listener() override { UnlinkAllBroadcasters(); }

    void Handle(const Message& m)
    {
        Write("rx", Payload(m));
        if (onHandle)
            onHandle(m);
    }

    std::function<void(const Message&)> onHandle;
    std::string name;
    Log& log;

protected:
    void DoBeforeBroadcast(Broadcaster* b) override
    {
        Write("before-bc");
        Receiver::DoBeforeBroadcast(b);
    }
    void DoAfterBroadcast(Broadcaster* b) override
    {
        Write("after-bc");
        Receiver::DoAfterBroadcast(b);
    }
    void DoBeforeReceive(const Message& m) override { Write("before-rx", Payload(m)); }
    void DoAfterReceive(const Message& m) override { Write("after-rx", Payload(m)); }

private:
    void Write(const char* what, int payload = -2) const
    {
        log.push_back(name + ":" + what + (payload == -2 ? "" : " " + std::to_string(payload)));
    }
};

// Logs the broadcaster's own callbacks as "b:event[ payload]".
struct BroadcasterLog
{
    explicit BroadcasterLog(Broadcaster& b, Log& log) : log(log)
    {
        b.OnBeforeBroadcast.Bind<BroadcasterLog, &BroadcasterLog::Before>(this);
        b.OnBroadcast.Bind<BroadcasterLog, &BroadcasterLog::Deliver>(this);
        b.OnAfterBroadcast.Bind<BroadcasterLog, &BroadcasterLog::After>(this);
    }
    void Before(const Broadcaster*) { log.push_back("b:before-bc"); }
    void Deliver(const Broadcaster*, const Message& m)
    {
        log.push_back("b:bc " + std::to_string(Payload(m)));
    }
    void After(const Broadcaster*) { log.push_back("b:after-bc"); }
    Log& log;
};

const Log kOneCycle = {"b:before-bc", "r:before-bc",  "b:bc 1",     "r:before-rx 1",
                       "r:rx 1",      "r:after-rx 1", "r:after-bc", "b:after-bc"};

} // namespace

TEST(MessageIds, CountUpFromOneAcrossTheProcess)
{
    EXPECT_EQ(MID_ZEPT_UPDATABLEOBJECT_CHANGE, 1); // the first id this process made
    const int a = GenerateMessageID();
    EXPECT_GT(a, MID_ZEPT_UPDATABLEOBJECT_CHANGE);
    EXPECT_EQ(GenerateMessageID(), a + 1);
    EXPECT_EQ(GenerateMessageID(), a + 2);
}

TEST(Message, CopiesShareTheValuesAndCountFromOne)
{
    VariantValueArray more;
    more.Add(VariantValue(2));
    const Message original(kId, VariantValue(1), more);
    const MessagePtrC copy(new Message(original));
    EXPECT_EQ(copy->GetRefCount(), 1);
    EXPECT_EQ(copy->id, kId);
    EXPECT_EQ(copy->value.GetValue().Get(), original.value.GetValue().Get());
    ASSERT_EQ(copy->values.Count(), 1);
    EXPECT_EQ(Payload(Message(0, copy->values[0])), 2);
}

TEST(Broadcaster, DirectBroadcastRunsOneCycleAroundEveryReceiver)
{
    Log log;
    Broadcaster b;
    BroadcasterLog hooks(b, log);
    b.Broadcast(kId, VariantValue(1));
    EXPECT_EQ(log, (Log{"b:before-bc", "b:bc 1", "b:after-bc"})); // no receivers

    log.clear();
    Listener r("r", log);
    b.RegisterReceiver(&r, true);
    b.Broadcast(kId, VariantValue(1));
    EXPECT_EQ(log, kOneCycle);

    log.clear(); // an id without handler: the hooks, no handler call
    b.Broadcast(kOther, VariantValue(1));
    EXPECT_EQ(log, (Log{"b:before-bc", "r:before-bc", "b:bc 1", "r:before-rx 1", "r:after-rx 1", "r:after-bc",
                        "b:after-bc"}));

    log.clear();
    b.RegisterReceiver(&r, false);
    b.Broadcast(kId, VariantValue(1));
    EXPECT_EQ(log, (Log{"b:before-bc", "b:bc 1", "b:after-bc"}));
}

TEST(Broadcaster, LockHoldsBackTheLatestMessageOnly)
{
    const struct
    {
        const char* name;
        std::function<void(Broadcaster&)> body;
        Log expected;
    } cases[] = {
        {"three broadcasts, one delivery of the last",
         [](Broadcaster& b) {
             b.Lock(__FILE__, __LINE__);
             for (int i = 1; i <= 3; ++i)
                 b.Broadcast(kId, VariantValue(i));
             b.UnLock();
         },
         {"r:before-bc", "r:before-rx 3", "r:rx 3", "r:after-rx 3", "r:after-bc"}},
        {"cancel delivers nothing but closes the cycle",
         [](Broadcaster& b) {
             b.Lock(__FILE__, __LINE__);
             b.Broadcast(kId, VariantValue(1));
             b.CancelAndUnLock();
         },
         {"r:before-bc", "r:after-bc"}},
        {"nested: only the outer unlock delivers",
         [](Broadcaster& b) {
             b.Lock(__FILE__, __LINE__);
             b.Lock(__FILE__, __LINE__);
             b.Broadcast(kId, VariantValue(5));
             b.UnLock();
             b.Broadcast(kId, VariantValue(6));
             b.UnLock();
         },
         {"r:before-bc", "r:before-rx 6", "r:rx 6", "r:after-rx 6", "r:after-bc"}},
        {"cancel of a held message keeps the lock",
         [](Broadcaster& b) {
             b.Lock(__FILE__, __LINE__);
             b.Broadcast(kId, VariantValue(1));
             b.CancelBroadcast();
             b.UnLock();
         },
         {"r:before-bc", "r:after-bc"}},
        {"unbalanced unlocks are ignored",
         [](Broadcaster& b) {
             b.UnLock();
             b.CancelAndUnLock();
         },
         {}},
    };
    for (const auto& c : cases) {
        Log log;
        Broadcaster b;
        Listener r("r", log);
        b.RegisterReceiver(&r, true);
        c.body(b);
        EXPECT_EQ(log, c.expected) << c.name;
        log.clear();
        b.Broadcast(kId, VariantValue(9)); // idle again
        EXPECT_EQ(log.size(), 5u) << c.name;
    }
}

TEST(Broadcaster, GetPendingMessageReadsWhatTheLockHoldsBack)
{
    Broadcaster b;
    EXPECT_TRUE(b.GetPendingMessage().IsNull());
    b.Lock(__FILE__, __LINE__);
    b.Broadcast(kId, VariantValue(1));
    b.Broadcast(kId, VariantValue(2));
    const MessagePtrC held = b.GetPendingMessage();
    ASSERT_FALSE(held.IsNull());
    EXPECT_EQ(Payload(*held), 2);
    b.CancelAndUnLock(); // the copy read stays valid
    EXPECT_EQ(Payload(*held), 2);
    EXPECT_TRUE(b.GetPendingMessage().IsNull());
}

TEST(Broadcaster, IsHeardOnlyWhileABroadcastWouldReachSomeoneOrBeHeldBack)
{
    Log log;
    Broadcaster b;
    EXPECT_FALSE(b.IsHeard());
    b.Broadcast(kId, VariantValue(1)); // unheard: nothing is held or delivered
    EXPECT_TRUE(b.GetPendingMessage().IsNull());

    b.Lock(__FILE__, __LINE__);
    EXPECT_TRUE(b.IsHeard()); // a lock holds the message back, where it can be read
    b.Broadcast(kId, VariantValue(2));
    ASSERT_FALSE(b.GetPendingMessage().IsNull());
    EXPECT_EQ(Payload(*b.GetPendingMessage()), 2);
    b.CancelAndUnLock();
    EXPECT_FALSE(b.IsHeard());

    Listener late("late", log);
    b.RegisterReceiver(&late, true);
    EXPECT_TRUE(b.IsHeard());
    b.Broadcast(kId, VariantValue(2));
    EXPECT_EQ(log,
              (Log{"late:before-bc", "late:before-rx 2", "late:rx 2", "late:after-rx 2", "late:after-bc"}));

    bool heardInside = true;
    late.onHandle = [&](const Message&) { heardInside = b.IsHeard(); };
    b.Broadcast(kId, VariantValue(3));
    EXPECT_FALSE(heardInside); // a nested broadcast would be dropped
    EXPECT_TRUE(b.IsHeard());
    b.RegisterReceiver(&late, false);
    EXPECT_FALSE(b.IsHeard());

    Broadcaster bound;
    {
        const BroadcasterLog events(bound, log);
        EXPECT_TRUE(bound.IsHeard());
    }
}

// How a broadcaster is set up for a question about who hears it, and the answer.
struct HearingCase
{
    const char* name;
    std::function<void(Broadcaster&, Listener&)> set;
    bool answer;
};

// Asks each case's broadcaster, set up afresh, and then a broadcaster whose handlers
// are bound and dropped again one by one: all three, then without the handler before
// broadcasts (`afterAlone` expected), then with the handler of the broadcast alone
// (never heard besides it).
void ExpectHearing(bool (Broadcaster::*ask)() const, std::initializer_list<HearingCase> cases,
                   bool afterAlone)
{
    for (const HearingCase& c : cases) {
        Log log;
        Listener r("r", log);
        Broadcaster b;
        c.set(b, r);
        EXPECT_EQ((b.*ask)(), c.answer) << c.name;
        while (b.IsLocked())
            b.UnLock();
        b.UnlinkAllReceivers();
    }
    Log log;
    Broadcaster handled;
    const BroadcasterLog events(handled, log);
    EXPECT_TRUE((handled.*ask)());
    handled.OnBeforeBroadcast.Clear();
    EXPECT_EQ((handled.*ask)(), afterAlone); // the handler after broadcasts
    handled.OnAfterBroadcast.Clear();
    EXPECT_FALSE((handled.*ask)()); // the handler of the broadcast alone
    EXPECT_TRUE(handled.IsHeard());
    handled.OnBroadcast.Clear();
}

const auto kFresh = [](Broadcaster&, Listener&) {};
const auto kReceiver = [](Broadcaster& b, Listener& r) { b.RegisterReceiver(&r, true); };
const auto kReceiverGoneAgain = [](Broadcaster& b, Listener& r) {
    b.RegisterReceiver(&r, true);
    b.RegisterReceiver(&r, false);
};
const auto kReceiverLocked = [](Broadcaster& b, Listener& r) {
    b.RegisterReceiver(&r, true);
    b.Lock(__FILE__, __LINE__);
};

// A lock that holds no message is noticed by receivers and the handlers before and
// after broadcasts, not by the handler of the broadcast, and not inside another lock.
TEST(Broadcaster, IsLockNoticedByWhoHearsOfALockThatHoldsNoMessage)
{
    ExpectHearing(&Broadcaster::IsLockNoticed,
                  {
                      {"fresh", kFresh, false},
                      {"a receiver", kReceiver, true},
                      {"a receiver gone again", kReceiverGoneAgain, false},
                      {"a receiver, locked", kReceiverLocked, false},
                  },
                  true);
}

// Besides the handler of the broadcast, receivers (also one that joins or leaves
// under a lock) and the handlers before and after broadcasts hear a broadcaster.
TEST(Broadcaster, IsHeardBesidesBroadcastHandlerByReceiversAndTheOtherHandlers)
{
    ExpectHearing(&Broadcaster::IsHeardBesidesBroadcastHandler,
                  {
                      {"fresh", kFresh, false},
                      {"locked", [](Broadcaster& b, Listener&) { b.Lock(__FILE__, __LINE__); }, false},
                      {"a receiver", kReceiver, true},
                      {"a receiver gone again", kReceiverGoneAgain, false},
                      {"a receiver, locked", kReceiverLocked, true},
                      {"a receiver joining under a lock",
                       [](Broadcaster& b, Listener& r) {
                           b.Lock(__FILE__, __LINE__);
                           b.RegisterReceiver(&r, true);
                       },
                       true},
                      {"a receiver leaving under a lock",
                       [](Broadcaster& b, Listener& r) {
                           b.RegisterReceiver(&r, true);
                           b.Lock(__FILE__, __LINE__);
                           b.RegisterReceiver(&r, false);
                       },
                       true},
                  },
                  true);
}

TEST(Broadcaster, NestedBroadcastAndLockFromAHandlerAreIgnored)
{
    Log log;
    Broadcaster b;
    Listener r("r", log);
    b.RegisterReceiver(&r, true);
    r.onHandle = [&](const Message&) {
        b.Lock(__FILE__, __LINE__);
        b.Broadcast(kId, VariantValue(2));
        b.UnLock();
    };
    b.Broadcast(kId, VariantValue(1));
    EXPECT_EQ(log, (Log{"r:before-bc", "r:before-rx 1", "r:rx 1", "r:after-rx 1", "r:after-bc"}));
}

TEST(Broadcaster, RegistrationsDuringADeliveryWaitForTheCycleEnd)
{
    Log log;
    Broadcaster b;
    Listener trigger("t", log), added("a", log), removed("x", log);
    b.RegisterReceiver(&trigger, true);
    b.RegisterReceiver(&removed, true);
    trigger.onHandle = [&](const Message&) {
        b.RegisterReceiver(&added, true);
        b.RegisterReceiver(&removed, false);
        b.RegisterReceiver(&removed, false); // twice changes nothing
    };
    b.Broadcast(kId, VariantValue(1));
    const auto count = [&](const std::string& entry) { return std::count(log.begin(), log.end(), entry); };
    EXPECT_EQ(count("a:rx 1"), 0);
    EXPECT_EQ(count("x:before-rx 1"), 1); // still a receiver of this cycle
    EXPECT_EQ(count("t:rx 1"), 1);

    trigger.onHandle = nullptr;
    log.clear();
    b.Broadcast(kId, VariantValue(2));
    EXPECT_EQ(count("a:rx 2"), 1);
    EXPECT_EQ(count("t:rx 2"), 1);
    EXPECT_EQ(count("x:before-bc"), 0);

    log.clear(); // registrations while locked take effect at the unlock's cycle end
    b.Lock(__FILE__, __LINE__);
    b.RegisterReceiver(&removed, true);
    b.Broadcast(kId, VariantValue(3));
    b.UnLock();
    EXPECT_EQ(count("x:rx 3"), 0);
    log.clear();
    b.Broadcast(kId, VariantValue(4));
    EXPECT_EQ(count("x:rx 4"), 1);
}

TEST(Broadcaster, AHandlerThatRaisesEndsTheDeliveryAndLeavesTheBroadcasterUsable)
{
    Log log;
    Broadcaster b;
    BroadcasterLog hooks(b, log);
    Listener r("r", log), late("l", log);
    b.RegisterReceiver(&r, true);
    r.onHandle = [&](const Message&) {
        b.RegisterReceiver(&late, true);
        Faulter::ThrowException("handler failed");
    };
    EXPECT_EQ(RaisedText([&] { b.Broadcast(kId, VariantValue(1)); }), "handler failed");
    EXPECT_EQ(log.back(), "r:rx 1"); // no after-receive, no after-broadcast
    EXPECT_EQ(r.GetLockCount(), 0);

    r.onHandle = nullptr;
    log.clear();
    b.Broadcast(kId, VariantValue(2));
    EXPECT_EQ(log.back(), "b:after-bc");
    log.clear(); // the deferred registration was applied at the end of that cycle
    b.Broadcast(kId, VariantValue(3));
    EXPECT_EQ(std::count(log.begin(), log.end(), "l:rx 3"), 1);

    // Raising at an unlock's delivery still releases the level.
    r.onHandle = [](const Message&) { Faulter::ThrowException("again"); };
    b.Lock(__FILE__, __LINE__);
    b.Broadcast(kId, VariantValue(4));
    EXPECT_EQ(RaisedText([&] { b.UnLock(); }), "again");
    r.onHandle = nullptr;
    std::thread other([&] { b.Broadcast(kId, VariantValue(5)); }); // would block on a held mutex
    other.join();
}

// The thread that holds the levels closes them without taking the mutex again: the
// mutex goes with the last level, so that another thread's broadcast waits until then
// and is delivered as an idle broadcaster delivers it.
TEST(Broadcaster, LevelsHeldOnOneThreadHoldOffAnotherUntilTheLastCloses)
{
    Log log;
    Broadcaster b;
    Listener r("r", log);
    b.RegisterReceiver(&r, true);
    b.Lock(__FILE__, __LINE__);
    b.Lock(__FILE__, __LINE__);
    std::atomic<bool> sent{false};
    std::thread other([&] {
        b.Broadcast(kId, VariantValue(1));
        sent = true;
    });
    b.CancelAndUnLock(); // the inner level: the mutex stays held
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(sent);
    b.CancelAndUnLock();
    other.join();
    EXPECT_EQ(std::count(log.begin(), log.end(), "r:rx 1"), 1);

    // Levels opened and closed on another thread leave none held: this thread's
    // broadcast goes out at once, and the one held back there was dropped.
    log.clear();
    std::thread([&] {
        b.Lock(__FILE__, __LINE__);
        b.Broadcast(kId, VariantValue(2));
        b.CancelAndUnLock();
    }).join();
    b.Broadcast(kId, VariantValue(3));
    EXPECT_EQ(log, (Log{"r:before-bc", "r:after-bc", "r:before-bc", "r:before-rx 3", "r:rx 3", "r:after-rx 3",
                        "r:after-bc"}));
    EXPECT_FALSE(b.IsLocked());
}

TEST(Receiver, LockedReceiverGetsTheLatestMessageAtItsLastUnlock)
{
    Log log;
    Broadcaster b;
    Listener r("r", log);
    b.RegisterReceiver(&r, true);
    r.Lock();
    r.Lock();
    b.Broadcast(kId, VariantValue(1));
    b.Broadcast(kId, VariantValue(2));
    EXPECT_EQ(log, (Log{"r:before-bc", "r:after-bc", "r:before-bc", "r:after-bc"}));
    log.clear();
    r.UnLock();
    EXPECT_TRUE(log.empty());
    r.UnLock();
    EXPECT_EQ(log, (Log{"r:before-rx 2", "r:rx 2", "r:after-rx 2"}));
    EXPECT_EQ(r.GetLockCount(), 0);

    log.clear(); // a cancelled lock drops what it held
    r.Lock();
    b.Broadcast(kId, VariantValue(3));
    r.CancelAndUnLock();
    r.UnLock();
    EXPECT_EQ(log, (Log{"r:before-bc", "r:after-bc"}));

    log.clear(); // LockReceivers and UnLockReceivers bracket a batch for every receiver
    b.LockReceivers();
    b.Broadcast(kId, VariantValue(4));
    b.UnLockReceivers();
    EXPECT_EQ(log.back(), "r:after-rx 4");
}

TEST(Receiver, ReentryFromItsOwnHandlerIsDropped)
{
    Log log;
    Broadcaster b;
    Listener r("r", log);
    b.RegisterReceiver(&r, true);
    r.onHandle = [&](const Message& m) {
        if (Payload(m) == 1) {
            r.Lock(); // ignored while receiving
            r._Receive(Message(kId, VariantValue(2)));
        }
    };
    b.Broadcast(kId, VariantValue(1));
    EXPECT_EQ(std::count(log.begin(), log.end(), "r:rx 2"), 0);
    EXPECT_EQ(r.GetLockCount(), 0);
}

TEST(Receiver, HandlersAreOnePerIdAndUnregisterSilently)
{
    Log log;
    Listener r("r", log);
    MessageHandler h;
    h.Bind<Listener, &Listener::Handle>(&r);
    EXPECT_EQ(RaisedText([&] { r.RegisterMessageHandler(kId, h, true); }),
              "Could not register event handler for message 7001,\r\nthis message is already associated with "
              "another event handler");
    r.RegisterMessageHandler(kOther, h, false);
    r._Receive(Message(kId, VariantValue(1))); // the first handler stayed
    EXPECT_EQ(log, (Log{"r:rx 1"}));
    r.RegisterMessageHandler(kId, h, false);
    r._Receive(Message(kId, VariantValue(2)));
    EXPECT_EQ(log.size(), 1u);
}

TEST(Receiver, DestroyedReceiverLeavesEveryBroadcaster)
{
    Log log;
    Broadcaster a, b;
    {
        Listener r("r", log);
        a.RegisterReceiver(&r, true);
        b.RegisterReceiver(&r, true);
        b.Lock(__FILE__, __LINE__);
        b.RegisterReceiver(&r, false); // deferred: still listed when destroyed
    }
    b.UnLock();
    log.clear();
    a.Broadcast(kId, VariantValue(1));
    b.Broadcast(kId, VariantValue(1));
    EXPECT_TRUE(log.empty());

    // A broadcaster destroyed first leaves its receivers unlinked.
    Listener r("r", log);
    {
        Broadcaster c;
        c.RegisterReceiver(&r, true);
    }
    r.UnlinkAllBroadcasters(); // nothing left to touch
}

// Links of one, of several and of none again, from both sides: each message reaches
// every receiver linked at the time once, whoever joins or leaves, and whichever of
// a broadcaster and its receivers goes first leaves the others unlinked.
TEST(Receiver, LinksOfOneAndOfManyBothWays)
{
    Log log;
    std::vector<std::unique_ptr<Listener>> rs;
    for (int i = 0; i < 4; ++i)
        rs.push_back(std::make_unique<Listener>("r" + std::to_string(i), log));
    const auto heard = [&](Broadcaster& b, int payload) {
        log.clear();
        b.Broadcast(kId, VariantValue(payload));
        Log rx;
        for (const std::string& line : log)
            if (line.find(":rx ") != std::string::npos)
                rx.push_back(line);
        std::sort(rx.begin(), rx.end());
        return rx;
    };
    Broadcaster b;
    const struct
    {
        int receiver;
        bool link;
        Log heard;
    } steps[] = {
        {0, true, {"r0:rx 1"}},
        {0, true, {"r0:rx 1"}}, // linked twice, heard once
        {1, true, {"r0:rx 1", "r1:rx 1"}},
        {2, true, {"r0:rx 1", "r1:rx 1", "r2:rx 1"}},
        {0, false, {"r1:rx 1", "r2:rx 1"}},
        {1, false, {"r2:rx 1"}},
        {2, false, {}},
        {3, true, {"r3:rx 1"}},
    };
    for (const auto& step : steps) {
        b.RegisterReceiver(rs[step.receiver].get(), step.link);
        EXPECT_EQ(heard(b, 1), step.heard) << step.receiver << step.link;
    }
    // One receiver on several broadcasters; a receiver destroyed leaves them all, and
    // a broadcaster destroyed leaves its receivers.
    std::vector<std::unique_ptr<Broadcaster>> bs;
    for (int i = 0; i < 3; ++i) {
        bs.push_back(std::make_unique<Broadcaster>());
        bs.back()->RegisterReceiver(rs[3].get(), true);
        bs.back()->RegisterReceiver(rs[2].get(), true);
    }
    for (auto& other : bs)
        EXPECT_EQ(heard(*other, 2), (Log{"r2:rx 2", "r3:rx 2"}));
    rs[3].reset();
    EXPECT_EQ(heard(b, 3), Log{});
    for (auto& other : bs)
        EXPECT_EQ(heard(*other, 4), Log{"r2:rx 4"});
    bs.erase(bs.begin());
    bs.pop_back();
    EXPECT_EQ(heard(*bs[0], 5), Log{"r2:rx 5"});
    rs[2]->UnlinkAllBroadcasters();
    EXPECT_EQ(heard(*bs[0], 6), Log{});
}

// A receiver handles several ids, each by its own handler, while others come and go.
TEST(Receiver, SeveralHandlersEachAnswerTheirOwnId)
{
    Log log;
    Listener r("r", log, false);
    std::vector<int> got;
    struct Handler
    {
        std::vector<int>* got;
        int id;
        void Handle(const Message& m) { got->push_back(id * 10 + Payload(m)); }
    };
    std::vector<Handler> handlers;
    for (int id = 1; id <= 6; ++id)
        handlers.push_back(Handler{&got, id});
    for (Handler& handler : handlers) {
        MessageHandler h;
        h.Bind<Handler, &Handler::Handle>(&handler);
        r.RegisterMessageHandler(kId + handler.id, h, true);
    }
    MessageHandler none;
    r.RegisterMessageHandler(kId + 2, none, false);
    r.RegisterMessageHandler(kId + 5, none, false);
    r.RegisterMessageHandler(kId + 9, none, false); // never registered: nothing happens
    for (int id = 0; id <= 7; ++id)
        r._Receive(Message(kId + id, VariantValue(id)));
    EXPECT_EQ(got, (std::vector<int>{11, 33, 44, 66}));
    MessageHandler again;
    again.Bind<Handler, &Handler::Handle>(&handlers[1]);
    r.RegisterMessageHandler(kId + 2, again, true);
    EXPECT_FALSE(RaisedText([&] { r.RegisterMessageHandler(kId + 6, again, true); }).empty());
    got.clear();
    r._Receive(Message(kId + 2, VariantValue(1)));
    r._Receive(Message(kId + 6, VariantValue(1)));
    EXPECT_EQ(got, (std::vector<int>{21, 61}));
}

// Five handlers, two more than a receiver holds in itself, then some removed and
// some added again: every id still registered answers by its own handler, in the
// order the messages came, a removed one is silent, and each registered id refuses
// a second handler while a removed one takes one again and answers.
TEST(Receiver, HandlersRemovedAndAddedAcrossTheFewHeldInline)
{
    struct Handler
    {
        std::vector<int>* got;
        int id;
        void Handle(const Message& m) { got->push_back(id * 10 + Payload(m)); }
    };
    const struct
    {
        const char* what;
        std::vector<int> removed; // in this order, after registering 1 to 5
        std::vector<int> added;   // then these, in this order
        std::vector<int> answering;
    } cases[] = {
        {"none removed", {}, {}, {1, 2, 3, 4, 5}},
        {"the first", {1}, {}, {2, 3, 4, 5}},
        {"the second", {2}, {}, {1, 3, 4, 5}},
        {"both held inline", {1, 2}, {}, {3, 4, 5}},
        {"the second, then the first", {2, 1}, {}, {3, 4, 5}},
        {"the last", {5}, {}, {1, 2, 3, 4}},
        {"one of the rest", {4}, {}, {1, 2, 3, 5}},
        {"the first of the rest", {3}, {}, {1, 2, 4, 5}},
        {"the first and one of the rest", {1, 4}, {}, {2, 3, 5}},
        {"all", {3, 1, 5, 2, 4}, {}, {}},
        {"the first, added again", {1}, {1}, {1, 2, 3, 4, 5}},
        {"one of the rest, added again", {4}, {4}, {1, 2, 3, 4, 5}},
        {"all, added again in another order", {1, 2, 3, 4, 5}, {5, 3, 1}, {1, 3, 5}},
        {"both inline, one added again", {2, 1}, {2}, {2, 3, 4, 5}},
        {"a never registered one", {6}, {}, {1, 2, 3, 4, 5}},
    };
    // The messages go out in an order of their own, so that an answer by another
    // handler or in another order shows.
    const std::vector<int> sent = {4, 1, 6, 5, 2, 3};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Log log;
        Listener r("r", log, false);
        std::vector<int> got;
        std::vector<Handler> handlers;
        for (int id = 0; id <= 6; ++id)
            handlers.push_back(Handler{&got, id});
        const auto change = [&](int id, bool add) {
            MessageHandler h;
            h.Bind<Handler, &Handler::Handle>(&handlers[id]);
            r.RegisterMessageHandler(kId + id, add ? h : MessageHandler(), add);
        };
        for (int id = 1; id <= 5; ++id)
            change(id, true);
        for (int id : c.removed)
            change(id, false);
        for (int id : c.added)
            change(id, true);
        const auto answers = [&](const std::vector<int>& answering) {
            got.clear();
            std::vector<int> expected;
            for (int i = 0; i < static_cast<int>(sent.size()); ++i) {
                r._Receive(Message(kId + sent[i], VariantValue(i)));
                if (std::find(answering.begin(), answering.end(), sent[i]) != answering.end())
                    expected.push_back(sent[i] * 10 + i);
            }
            EXPECT_EQ(got, expected);
        };
        answers(c.answering);
        for (int id = 1; id <= 6; ++id) {
            if (std::find(c.answering.begin(), c.answering.end(), id) != c.answering.end())
                EXPECT_FALSE(RaisedText([&] { change(id, true); }).empty()) << id;
            else
                change(id, true);
        }
        answers({1, 2, 3, 4, 5, 6});
    }
}

// Handlers come and go in every order, the first ones and the later ones, down to
// none and up again: after each step exactly the registered ids answer, each by its
// own handler; a handler that removes itself while it runs finishes its call.
TEST(Receiver, HandlersComingAndGoingInAnyOrderKeepTheirIds)
{
    Log log;
    Listener r("r", log, false);
    std::vector<int> got;
    struct Handler
    {
        Receiver* receiver;
        std::vector<int>* got;
        int id;
        void Handle(const Message& m)
        {
            got->push_back(id);
            if (Payload(m) == 1)
                receiver->RegisterMessageHandler(kId + id, MessageHandler(), false);
        }
    };
    std::vector<Handler> handlers;
    for (int id = 0; id < 5; ++id)
        handlers.push_back(Handler{&r, &got, id});
    const auto change = [&](int id, bool add) {
        MessageHandler h;
        h.Bind<Handler, &Handler::Handle>(&handlers[id]);
        r.RegisterMessageHandler(kId + id, h, add);
    };
    const auto answering = [&] {
        got.clear();
        for (int id = 0; id < 5; ++id)
            r._Receive(Message(kId + id, VariantValue(0)));
        return got;
    };
    const struct
    {
        int id;
        bool add;
        std::vector<int> answering;
    } steps[] = {
        {0, true, {0}},        {0, false, {}},     {1, true, {1}},       {2, true, {1, 2}},
        {1, false, {2}},       {1, true, {1, 2}},  {3, true, {1, 2, 3}}, {4, true, {1, 2, 3, 4}},
        {2, false, {1, 3, 4}}, {1, false, {3, 4}}, {0, true, {0, 3, 4}}, {3, false, {0, 4}},
        {4, false, {0}},       {0, false, {}},     {4, true, {4}},
    };
    for (const auto& step : steps) {
        change(step.id, step.add);
        EXPECT_EQ(answering(), step.answering) << step.id << step.add;
    }
    for (int id : {0, 1, 2, 3})
        change(id, true);
    got.clear();
    r._Receive(Message(kId + 0, VariantValue(1))); // removes itself
    r._Receive(Message(kId + 3, VariantValue(1)));
    EXPECT_EQ(got, (std::vector<int>{0, 3}));
    EXPECT_EQ(answering(), (std::vector<int>{1, 2, 4}));
}

TEST(Receiver, DestroyedByAHandlerOfTheSameDeliveryIsSkipped)
{
    Log log;
    Broadcaster b;
    auto first = std::make_unique<Listener>("1", log);
    auto second = std::make_unique<Listener>("2", log);
    b.RegisterReceiver(first.get(), true);
    b.RegisterReceiver(second.get(), true);
    // Whichever runs first destroys the other.
    first->onHandle = [&](const Message&) { second.reset(); };
    second->onHandle = [&](const Message&) { first.reset(); };
    b.Broadcast(kId, VariantValue(1));
    EXPECT_EQ(std::count(log.begin(), log.end(), "1:rx 1") + std::count(log.begin(), log.end(), "2:rx 1"), 1);
    first.reset();
    second.reset();
}

TEST(Receiver, DestroyedOnAnotherThreadDuringADeliveryWaitsForItsEnd)
{
    Log log;
    Broadcaster b;
    auto victim = std::make_unique<Listener>("v", log);
    Listener slow("s", log);
    b.RegisterReceiver(victim.get(), true);
    b.RegisterReceiver(&slow, true);
    std::atomic<bool> delivering{false};
    std::atomic<bool> destroyed{false};
    slow.onHandle = [&](const Message&) {
        delivering = true;
        // Give the other thread a chance to start destroying; correctness does not
        // depend on it getting there.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(destroyed.load());
    };
    std::thread killer([&] {
        while (!delivering)
            std::this_thread::yield();
        victim.reset();
        destroyed = true;
    });
    b.Broadcast(kId, VariantValue(1));
    killer.join();
    slow.onHandle = nullptr;
    log.clear();
    b.Broadcast(kId, VariantValue(2));
    EXPECT_EQ(std::count(log.begin(), log.end(), "v:rx 2"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "s:rx 2"), 1);
}

TEST(Receiver, UnregisteredAfterAFailedCycleIsForgottenEverywhere)
{
    Log log;
    Broadcaster b;
    Listener r("r", log);
    b.RegisterReceiver(&r, true);
    auto late = std::make_unique<Listener>("l", log);
    r.onHandle = [&](const Message&) {
        b.RegisterReceiver(late.get(), true); // deferred; the cycle then fails
        Faulter::ThrowException("failed");
    };
    EXPECT_EQ(RaisedText([&] { b.Broadcast(kId, VariantValue(1)); }), "failed");
    r.onHandle = nullptr;
    b.RegisterReceiver(late.get(), false); // idle: withdraws the leftover registration too
    late.reset();
    log.clear();
    b.Broadcast(kId, VariantValue(2));
    b.Broadcast(kId, VariantValue(3));
    EXPECT_EQ(std::count(log.begin(), log.end(), "r:rx 3"), 1);
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& e) { return e[0] == 'l'; }), 0);
}

TEST(LazyBroadcaster, ConcurrencyMadeOnceWhoeverAsksFirst)
{
    for (int round = 0; round < 20; ++round) {
        LazyBroadcaster lazy;
        EXPECT_EQ(lazy.Get(), nullptr);
        EXPECT_FALSE(lazy.IsHeard());
        std::atomic<bool> go{false};
        std::vector<Broadcaster*> made(4, nullptr);
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < made.size(); ++t)
            threads.emplace_back([&, t] {
                while (!go)
                    std::this_thread::yield();
                made[t] = &lazy.Make();
            });
        go = true;
        for (std::thread& thread : threads)
            thread.join();
        for (Broadcaster* b : made)
            EXPECT_EQ(b, lazy.Get());
        EXPECT_FALSE(lazy.IsHeard()); // made, but nobody linked yet
        Log log;
        Listener r("r", log);
        lazy.Make().RegisterReceiver(&r, true);
        EXPECT_TRUE(lazy.IsHeard());
        lazy.Get()->Broadcast(kId, VariantValue(1));
        EXPECT_EQ(std::count(log.begin(), log.end(), "r:rx 1"), 1);
    }
}

// Whether the thread `tid` of this process sleeps in a futex wait whose word lies
// within [from, from + size).
bool WaitsOnFutexWithin(pid_t tid, const void* from, std::size_t size)
{
    std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    std::string word;
    if (!(file >> number >> word) || number != 202) // SYS_futex on x86-64
        return false;
    const auto at = static_cast<std::uintptr_t>(std::stoull(word, nullptr, 16));
    const auto begin = reinterpret_cast<std::uintptr_t>(from);
    return at >= begin && at < begin + size;
}

// A thread that ended with lock levels open leaves them held by no thread alive. A
// later thread that is given the ended one's id (as the system does at once for a
// joined thread) is another thread: CancelAndUnLock waits for the mutex, in place of
// closing levels as its own and releasing a mutex it never took. The mutex stays the
// ended thread's for good, so the broadcaster is never destroyed.
TEST(BroadcasterLockLevels, ConcurrencyAnEndedHoldersIdReusedNamesAnotherThread)
{
    alignas(Broadcaster) static unsigned char storage[sizeof(Broadcaster)];
    Broadcaster& b = *new (storage) Broadcaster;
    std::thread::id holderId;
    std::thread([&] {
        b.Lock(__FILE__, __LINE__);
        holderId = std::this_thread::get_id();
    }).join();

    std::atomic<int> state{0}; // 1: another id, 2: calling, 3: returned
    std::atomic<pid_t> tid{0};
    std::thread next([&] {
        if (std::this_thread::get_id() != holderId) {
            state = 1;
            return;
        }
        tid = gettid();
        state = 2;
        b.CancelAndUnLock();
        state = 3;
    });
    ASSERT_TRUE(KelmarTest::Eventually([&] { return state != 0; }));
    if (state == 1) {
        next.join();
        GTEST_SKIP() << "the id of a joined thread was not given to the next one";
    }
    ASSERT_TRUE(KelmarTest::Eventually(
        [&] { return state == 3 || WaitsOnFutexWithin(tid, storage, sizeof(storage)); }));
    EXPECT_EQ(2, state.load()) << "CancelAndUnLock closed levels the calling thread never opened";
    next.detach(); // waits for good on the ended thread's mutex
}
