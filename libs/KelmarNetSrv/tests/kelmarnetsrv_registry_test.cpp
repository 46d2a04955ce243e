// The server's registry of client tokens in a started server on an SQLite store: the
// tokens, the connected users and their "USERSESSIONS" rows, the log lines and the
// count events, the idle removal on the keep-alive timer, the client of the calling
// thread and the document-client queries, and logons and logoffs from many threads.
#include "kelmarnetsrv_testing.h"

#include <kelmarnetsrv_netclienttoken.h>
#include <kelmarnetsrv_server.h>

#include <Vexbind_COMID.h>
#include <kelmar/testing/Raised.h>

#include <platform/thread.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace KelmarNetSrvTest {
namespace {

using KelmarDoc::DocumentClientType;
using KelmarNetSrv::NetClientToken;
using KelmarNetSrv::NetClientTokenPtr;
using KelmarNetSrv::Server;
using DocKey = NetClientToken::DocKey;

// The number goes into the text as eight digits with leading zeros: 10 gives 100000010, and
// dropping the first character leaves "00000010", so the key reads "DOC     00000010". This holds
// from 0 to 99999999. The fixed width makes the text order equal the number order, which the range
// query over Key(1) to Key(30) needs.
DocKey Key(int number)
{
    return DocKey(String(u"DOC     ") + W(std::to_string(100000000 + number).substr(1)));
}

// Counts the events and keeps the last count.
class CountReceiver
{
public:
    // Runs on whichever thread raises the event, hence the atomics. The two fields change one
    // after the other, so a pair read amid traffic may not belong together; the tests read them
    // once their own adds and removals have ended.
    void Receive(Server*, int count)
    {
        m_Events.fetch_add(1);
        m_Last.store(count);
    }
    // Binds this object's address into the server's event and replaces the receiver set there
    // before. The object must stay in place and outlive the last event of the server.
    void Attach(Server& server)
    {
        Server::CountEvent receiver;
        receiver.Bind<CountReceiver, &CountReceiver::Receive>(this);
        server.OnClientTokensChanged = receiver;
    }
    std::atomic<int> m_Events{0};
    // Starts at -1, so that "no event yet" differs from an event that reported zero clients.
    std::atomic<int> m_Last{-1};
};

// Each test gets its own store, server and receivers. The constructor attaches the receivers but
// leaves the server stopped, so a test can set the keep-alive interval, or try a call on a server
// that is not logged on, before it calls Start.
class RegistryTest : public ::testing::Test, public ServerStore
{
protected:
    RegistryTest()
    {
        // Tokens carry the ID 'U-KIM', while the log lines and the list of connected users show
        // the NAME 'kim'. The two differ on purpose in the expectations below.
        database->ExecuteCommand(String(u"INSERT INTO USERS (ID, NAME, DESCR) VALUES ('U-KIM', 'kim', 'Kim Bauer')"));
        log.Attach(*server);
        counts.Attach(*server);
    }
    // The stop runs in the destructor's body, while log and counts still exist, because stopping
    // can raise count events and log lines. After a test that has stopped the server itself this
    // is a second Stop, which must do no harm.
    ~RegistryTest() override { server->Stop(); }

    void Start()
    {
        server->Start(0, LogonDef());
        // Drops the lines of the start, so that a test compares just the lines its own steps
        // cause.
        log.Take();
    }
    // Each call generates a new session id, so two tokens of one user are two sessions. The token
    // is merely built here; it becomes a client with AddClientToken.
    NetClientTokenPtr Token(const char16_t* user = u"U-KIM") const
    {
        return NetClientTokenPtr(new NetClientToken(server->GetSession()->GetServices().Get(),
                                                    KelmarUser::UserID(String(user)),
                                                    Vexbind::COMID::Generate().GetString()));
    }
    // The client rows: the server's own logon (U-ADMIN) is left out.
    Lines ClientRows()
    {
        // The query has no ORDER BY, so the tests compare its result where order cannot matter:
        // equal rows, one row, none, or the number of rows. A row reads "U-KIM:0", the user and
        // the ADMINLOGON value.
        return Column(*database, u"SELECT USERID || ':' || ADMINLOGON FROM USERSESSIONS WHERE USERID <> 'U-ADMIN'");
    }
    static std::vector<std::string> Names(const vosk::ArrayT<String>& names)
    {
        std::vector<std::string> out;
        for (int i = 0; i < names.Count(); ++i)
            out.push_back(U8(names[i]));
        return out;
    }

    Holdwell::CoPtr<Server> server = Server::CreateServer(true);
    LogReceiver log;
    CountReceiver counts;
};

TEST_F(RegistryTest, TwoTokensOfOneUserAreTwoClientsWithTwoRowsAndLeaveOneByOne)
{
    Start();
    const NetClientTokenPtr first = Token();
    const NetClientTokenPtr second = Token();
    server->AddClientToken(first);
    server->AddClientToken(second);
    EXPECT_TRUE(server->IsUserConnected(KelmarUser::UserID(String(u"U-KIM"))));
    // User ids are compared with their letter case, so "u-kim" is a different user.
    EXPECT_FALSE(server->IsUserConnected(KelmarUser::UserID(String(u"u-kim")))) << "exact";
    vosk::ArrayT<String> names;
    server->GetConnectedUsers(names);
    EXPECT_EQ(Names(names), (std::vector<std::string>{"kim", "kim"}));
    EXPECT_EQ(ClientRows(), (Lines{"U-KIM:0", "U-KIM:0"}));
    EXPECT_EQ(log.Take(), (Lines{"User 'kim' connected.", "User 'kim' connected."}));
    EXPECT_EQ(counts.m_Last.load(), 2);

    NetClientTokenPtr found;
    EXPECT_TRUE(server->FindClientTokenBySessionID(second->GetSessionID(), found));
    EXPECT_EQ(found.Get(), second.Get());
    EXPECT_FALSE(server->FindClientTokenBySessionID(String(u"no-such-session"), found));
    // The lookup before had left the second token in this variable. A failed lookup must clear it,
    // or a caller that ignores the result would go on with the wrong client.
    EXPECT_TRUE(found.IsNull());

    // The flag chooses the log line: false reports a disconnect, true below reports an inactive
    // session. Row, registry entry and count event go the same way in both cases.
    server->RemoveClientToken(first, false);
    EXPECT_TRUE(server->IsUserConnected(KelmarUser::UserID(String(u"U-KIM"))));
    EXPECT_EQ(ClientRows(), (Lines{"U-KIM:0"}));
    EXPECT_EQ(log.Take(), (Lines{"User 'kim' disconnected."}));
    EXPECT_FALSE(server->FindClientTokenBySessionID(first->GetSessionID(), found));
    server->RemoveClientToken(second, true);
    EXPECT_FALSE(server->IsUserConnected(KelmarUser::UserID(String(u"U-KIM"))));
    EXPECT_TRUE(ClientRows().empty());
    EXPECT_EQ(log.Take(), (Lines{"Inactive session for user 'kim' closed."}));
    // Two adds and two removals make four events; neither lookups nor the failed search raise one.
    EXPECT_EQ(counts.m_Events.load(), 4);
    EXPECT_EQ(counts.m_Last.load(), 0);
}

TEST_F(RegistryTest, AFailedInsertLeavesNoClientAndTheAssertionsGuardTheRegistration)
{
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { server->AddClientToken(NetClientTokenPtr()); })),
              "!pToken.IsEmpty()");
    // The server has not been started here, so its session is not logged on and the registration
    // stops at that assertion.
    const NetClientTokenPtr early(new NetClientToken(server->GetSession()->GetServices().Get(),
                                                     KelmarUser::UserID(String(u"U-KIM")), String(u"S-1")));
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { server->AddClientToken(early); })),
              "m_pSession->IsLoggedOn()");
    Start();
    // The server's own logon holds this row already: the insert fails on its key.
    const String taken = server->GetCurrentThreadClientSessionID().GetString();
    const NetClientTokenPtr clash(
        new NetClientToken(server->GetSession()->GetServices().Get(), KelmarUser::UserID(String(u"U-KIM")), taken));
    EXPECT_THROW(server->AddClientToken(clash), std::exception);
    NetClientTokenPtr found;
    // The id is in use by the server's logon, yet it finds no client: that logon has a row but is
    // not in the registry, and the failed token was not kept either.
    EXPECT_FALSE(server->FindClientTokenBySessionID(taken, found));
    EXPECT_FALSE(server->IsUserConnected(KelmarUser::UserID(String(u"U-KIM"))));
    EXPECT_EQ(server->GetClientTokenCount(), 0);
    EXPECT_TRUE(log.Take().empty());
    EXPECT_EQ(counts.m_Events.load(), 0);
}

TEST_F(RegistryTest, RemovingAllFiresOnceWithZeroAndTheStopDeletesTheRowsOfTheClientsStillRegistered)
{
    Start();
    for (int i = 0; i < 3; ++i)
        server->AddClientToken(Token());
    const int before = counts.m_Events.load();
    server->RemoveAllClientTokens();
    // Three adds have raised three events; clearing the registry raises one more, not one per
    // client.
    EXPECT_EQ(counts.m_Events.load(), before + 1);
    EXPECT_EQ(counts.m_Last.load(), 0);
    EXPECT_EQ(server->GetClientTokenCount(), 0);
    EXPECT_EQ(ClientRows().size(), 3u);
    // The stop deletes the rows of the clients still registered (and its own); the
    // three rows whose tokens were dropped above stay.
    const NetClientTokenPtr last = Token(u"U-CLERK");
    server->AddClientToken(last);
    server->Stop();
    EXPECT_EQ(server->GetClientTokenCount(), 0);
    EXPECT_EQ(counts.m_Last.load(), 0);
    // U-ADMIN is missing as well, since the stop removes the row of the server's own logon along
    // with U-CLERK's.
    EXPECT_EQ(Sessions(), (Lines{"U-KIM", "U-KIM", "U-KIM"}));
}

TEST_F(RegistryTest, AnIdleClientIsDroppedByTheKeepAliveTimerWhileARefreshedOneStays)
{
    Chronel::TimeSpan interval;
    interval.SetAsMilliSeconds(100); // timer 300 ms, idle limit 1.8 s
    server->SetKeepAliveInterval(interval);
    Start();
    const NetClientTokenPtr idle = Token();
    const NetClientTokenPtr busy = Token(u"U-CLERK");
    server->AddClientToken(idle);
    server->AddClientToken(busy);
    log.Take();
    // Nine rounds of 300 ms are 2.7 s. The idle client passes its limit of 1.8 s with about three
    // timer periods to spare, while the busy one is refreshed each round and stays far below it.
    for (int i = 0; i < 9; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        busy->UpdateLastUsedTime();
    }
    NetClientTokenPtr found;
    EXPECT_FALSE(server->FindClientTokenBySessionID(idle->GetSessionID(), found));
    EXPECT_TRUE(server->FindClientTokenBySessionID(busy->GetSessionID(), found));
    EXPECT_EQ(log.Take(), (Lines{"Inactive session for user 'kim' closed."}));
    EXPECT_EQ(ClientRows(), (Lines{"U-CLERK:0"}));
}

TEST_F(RegistryTest, AnIdleClientWhoseRowCannotBeDeletedLeavesTheRegistryAndTheFailureIsLogged)
{
    Chronel::TimeSpan interval;
    interval.SetAsMilliSeconds(100);
    server->SetKeepAliveInterval(interval);
    Start();
    const NetClientTokenPtr idle = Token();
    server->AddClientToken(idle);
    log.Take();
    // With the table renamed, the timer's delete of the session row fails, while the registry in
    // memory is untouched.
    database->ExecuteCommand(String(u"ALTER TABLE USERSESSIONS RENAME TO USERSESSIONS_AWAY"));
    std::this_thread::sleep_for(std::chrono::milliseconds(2700));
    // The name is restored before the fixture stops the server, because the stop deletes session
    // rows from this table.
    database->ExecuteCommand(String(u"ALTER TABLE USERSESSIONS_AWAY RENAME TO USERSESSIONS"));
    NetClientTokenPtr found;
    EXPECT_FALSE(server->FindClientTokenBySessionID(idle->GetSessionID(), found));
    EXPECT_EQ(server->GetClientTokenCount(), 0);
    const Lines lines = log.Take();
    // Stops the test on an empty list, since front() below has no defined result there.
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find("USERSESSIONS"), std::string::npos) << lines.front();
    // One failed removal must not switch the timer off, or later idle clients would stay
    // registered.
    EXPECT_TRUE(server->GetKeepAliveTimer_()->GetEnabled());
}

TEST_F(RegistryTest, TheCallingThreadsClientComesFromItsBindingAndTheServersOwnThreadsAreTheBackend)
{
    Start();
    const Vexbind::COMID backend = server->GetCurrentThreadClientSessionID();
    EXPECT_FALSE(backend.GetString().IsEmpty());
    EXPECT_EQ(U8(server->GetCurrentThreadClientUserID().Get()), "U-ADMIN");
    // The thread that started the server has a session id and a user, those of the server's own
    // logon, but no client token. Code that needs a token must therefore expect null here.
    EXPECT_TRUE(server->GetCurrentThreadClientToken().IsNull());

    const NetClientTokenPtr kim = Token();
    const NetClientTokenPtr kim2 = Token();
    const NetClientTokenPtr clerk = Token(u"U-CLERK");
    for (const NetClientTokenPtr& token : {kim, kim2, clerk})
        server->AddClientToken(token);
    // Two sessions of one user edit key 10, another user edits key 20, and key 15 is held for
    // reading only. The queries below differ in whether they tell sessions or users apart.
    kim->RegisterDocumentClient(Key(10), KelmarDoc::dctEdit);
    kim2->RegisterDocumentClient(Key(10), KelmarDoc::dctEdit);
    clerk->RegisterDocumentClient(Key(20), KelmarDoc::dctEdit);
    kim->RegisterDocumentClient(Key(15), KelmarDoc::dctReadOnly);

    // A new thread has neither a client nor the server's own identity, so it starts with an empty
    // session id. It is joined at once, since it uses the locals of the test by reference.
    std::thread([&] {
        Holdwell::CoPtr<Tablora::IConnection> connection;
        EXPECT_FALSE(server->GetCurrentThreadClientConnection(connection));
        EXPECT_TRUE(server->GetCurrentThreadClientSessionID().GetString().IsEmpty());
        EXPECT_FALSE(server->BindCurrentThreadClientToken(String(u"no-such-session")));
        ASSERT_TRUE(server->BindCurrentThreadClientToken(kim->GetSessionID()));
        EXPECT_EQ(server->GetCurrentThreadClientToken().Get(), kim.Get());
        EXPECT_EQ(U8(server->GetCurrentThreadClientUserID().Get()), "U-KIM");
        // Compared without regard to letter case, as one side is the text of a COMID and the other
        // the string the token was built with.
        EXPECT_EQ(server->GetCurrentThreadClientSessionID().GetString().CompareIC(
                      Textura::LightStringT<char16_t>(kim->GetSessionID().c_str(), kim->GetSessionID().Length())),
                  0);
        // The transaction connection is the token's.
        const Holdwell::CoPtr<Tablora::IConnection> own(database);
        server->SetCurrentThreadClientConnection(own);
        EXPECT_EQ(kim->GetTransactionedConnection().Get(), own.Get());
        EXPECT_TRUE(server->GetCurrentThreadClientConnection(connection));
        EXPECT_EQ(connection.Get(), own.Get());
        // Takes the connection off the token again, so that the client does not keep it after the
        // binding ends.
        server->SetCurrentThreadClientConnection(nullptr);

        vosk::ArrayT<DocKey> keys;
        vosk::ArrayInserterT<DocKey> inserter(&keys);
        // The range covers 10, 15 and 20. Key 10 is reported because of kim2, though that is the
        // same user: "other" means another token here. Key 15 drops out, being kim's own and
        // read-only.
        const KelmarDoc::KeyRange range(KelmarDef::BlockKey(Key(1).GetText()), KelmarDef::BlockKey(Key(30).GetText()));
        server->GetOtherClientsDocKeys(range, KelmarDoc::dctEdit, inserter);
        std::vector<std::string> texts;
        for (int i = 0; i < keys.Count(); ++i)
            texts.push_back(U8(keys[i].GetText()));
        // Sorted because the order in which clients are visited is no part of the expectation.
        std::sort(texts.begin(), texts.end());
        EXPECT_EQ(texts, (std::vector<std::string>{"DOC     00000010", "DOC     00000020"})) << "kim2's and clerk's";
        server->UnbindCurrentThreadClientToken();
        EXPECT_TRUE(server->GetCurrentThreadClientToken().IsNull());
    }).join();

    vosk::ArrayT<KelmarUser::UserID> users;
    server->GetDocumentClients(Key(10), vosk::ArrayInserterT<KelmarUser::UserID>(&users), KelmarDoc::dctAny);
    // One entry per session: U-KIM stands in the list twice for key 10.
    EXPECT_EQ(users.Count(), 2);
    server->GetDocumentClients(Key(15), vosk::ArrayInserterT<KelmarUser::UserID>(&users), KelmarDoc::dctEdit);
    // The array held two entries from the query before, so a query without a match has to leave it
    // empty rather than append nothing.
    EXPECT_EQ(users.Count(), 0);
    EXPECT_TRUE(server->DocumentHasClient(Key(15), KelmarDoc::dctAny));
    EXPECT_FALSE(server->DocumentHasClient(Key(15), KelmarDoc::dctEdit));
    const KelmarUser::UserID kimID(String(u"U-KIM"));
    // This query goes by user, unlike GetOtherClientsDocKeys: kim2's session on key 10 does not
    // count as another client for U-KIM.
    EXPECT_FALSE(server->DocumentHasAnotherClient(Key(10), KelmarDoc::dctEdit, kimID)) << "only kim's sessions";
    EXPECT_TRUE(server->DocumentHasAnotherClient(Key(20), KelmarDoc::dctEdit, kimID));
}

// A thread that serves a client of one server and meanwhile one of another (a server
// inside a request of the other) finds each server's client at that server, in either
// order of binding and unbinding, and no client once both bindings are gone.
TEST_F(RegistryTest, AThreadBoundForTwoServersAtOnceFindsEachServersOwnClient)
{
    Start();
    const Holdwell::CoPtr<Server> other = Server::CreateServer(true);
    other->Start(0, LogonDef());
    const NetClientTokenPtr kim = Token();
    server->AddClientToken(kim);
    const NetClientTokenPtr clerk(new NetClientToken(other->GetSession()->GetServices().Get(),
                                                     KelmarUser::UserID(String(u"U-CLERK")),
                                                     Vexbind::COMID::Generate().GetString()));
    other->AddClientToken(clerk);
    // First round: server is unbound first while other keeps clerk. Second round: other is unbound
    // first while server keeps kim. A single slot per thread, or a strict stack of bindings, would
    // fail one of them.
    for (const bool firstBoundEndsFirst : {true, false}) {
        SCOPED_TRACE(firstBoundEndsFirst ? "first bound ends first" : "last bound ends first");
        std::thread([&] {
            ASSERT_TRUE(server->BindCurrentThreadClientToken(kim->GetSessionID()));
            ASSERT_TRUE(other->BindCurrentThreadClientToken(clerk->GetSessionID()));
            EXPECT_EQ(server->GetCurrentThreadClientToken().Get(), kim.Get());
            EXPECT_EQ(other->GetCurrentThreadClientToken().Get(), clerk.Get());
            Server& first = firstBoundEndsFirst ? *server : *other;
            Server& second = firstBoundEndsFirst ? *other : *server;
            first.UnbindCurrentThreadClientToken();
            EXPECT_TRUE(first.GetCurrentThreadClientToken().IsNull());
            EXPECT_EQ(second.GetCurrentThreadClientToken().Get(), (firstBoundEndsFirst ? clerk : kim).Get());
            // Bound again while the other binding holds.
            ASSERT_TRUE(
                first.BindCurrentThreadClientToken((firstBoundEndsFirst ? kim : clerk)->GetSessionID()));
            EXPECT_EQ(first.GetCurrentThreadClientToken().Get(), (firstBoundEndsFirst ? kim : clerk).Get());
            first.UnbindCurrentThreadClientToken();
            second.UnbindCurrentThreadClientToken();
            EXPECT_TRUE(server->GetCurrentThreadClientToken().IsNull());
            EXPECT_TRUE(other->GetCurrentThreadClientToken().IsNull());
        }).join();
    }
    // The fixture stops its own server and knows nothing of this second one, so it is emptied and
    // stopped here.
    other->RemoveClientToken(clerk, false);
    other->Stop();
}

TEST_F(RegistryTest, ConcurrencyLogonsAndLogoffsFromManyThreadsLeaveNoClientAndNoRow)
{
    Start();
    constexpr int kThreads = 8;
    constexpr int kRounds = 500;
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                try {
                    const NetClientTokenPtr token = Token();
                    // Registered before the logon, so the readers can meet the document entry as
                    // soon as the token is visible. The keys run from 0 to 6 and include key 3,
                    // which the readers query.
                    token->RegisterDocumentClient(Key(i % 7), KelmarDoc::dctEdit);
                    server->AddClientToken(token);
                    server->RemoveClientToken(token, false);
                } catch (...) {
                    failures.fetch_add(1);
                }
            }
        });
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            vosk::ArrayT<KelmarUser::UserID> users;
            while (!done.load()) {
                vosk::ArrayT<String> names;
                server->GetConnectedUsers(names);
                for (int i = 0; i < names.Count(); ++i)
                    if (U8(names[i]) != "kim")
                        failures.fetch_add(1);
                server->GetDocumentClients(Key(3), vosk::ArrayInserterT<KelmarUser::UserID>(&users),
                                           KelmarDoc::dctEdit);
                NetClientTokenPtr any;
                // These threads were never bound. Unbinding must cope with that and leave them
                // without a client.
                server->UnbindCurrentThreadClientToken();
                if (server->GetCurrentThreadClientToken())
                    failures.fetch_add(1);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // Set after the writers are joined, so the readers overlap all logons and logoffs. Without it
    // the readers' loops would not end and their join would hang.
    done = true;
    for (std::thread& thread : readers)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(server->GetClientTokenCount(), 0);
    EXPECT_TRUE(ClientRows().empty());
    // Each of the 8 x 500 rounds raises one event for the add and one for the removal, 8000 in
    // all.
    EXPECT_EQ(counts.m_Events.load(), 2 * kThreads * kRounds);
    EXPECT_EQ(counts.m_Last.load(), 0);
}

} // namespace
} // namespace KelmarNetSrvTest
