// The client session against the real document server on loopback (KelmarNetSrv over
// an SQLite store with "bauer", a member of ADMINISTRATOR, and "kranz"): logon and
// logoff through the document layer with their events, the packet log, adopting a
// connection, the closures when the server goes away or forgets the session, the two
// downloads, and the release of a session.
#include "kelmarnetcli_SessionTestSupport.h"

#include <kelmarnetcli_request_keepalive.h>

#include <KelmarUser_Functions.h>
#include <Streams_DynamicMemStreams.h>
#include <Tablora_Connection.h>
#include <kelmar/testing/Files.h>
#include <kelmar/testing/LoopbackKelmarServer.h>

#include <string>

namespace {

using namespace KelmarNetCliTest;
using namespace KelmarNetCli;
using KelmarTest::LoopbackKelmarServer;
using KelmarTest::Raised;
using KelmarTest::RaisedText;

using KeepAlive = Holdwell::AutoObject<Requests::KeepAlive::Request, Holdwell::RefObject>;

// The text is built from the pointer and the length, so a null character inside a message does not
// cut it short. A missing error gives an empty text, which makes the comparisons fail instead of
// reading through null.
std::string Message(const Faulter::ExceptionInfoPtr& info)
{
    return info.IsNull() ? std::string() : std::string(info->GetMessage(), info->GetMessageLength());
}

// Each wide character is cut down to a char by a plain cast. That is right for ASCII, which is all
// that the text of an id contains.
std::string IdText(const Vexbind::COMID& id)
{
    const WStr text = id.GetString();
    std::string narrow;
    for (int i = 0; i < text.Length(); ++i)
        narrow += static_cast<char>(text[i]);
    return narrow;
}

// The entries of `journal` that begin with one of `prefixes`.
Journal Only(const Journal& journal, std::initializer_list<const char*> prefixes)
{
    Journal kept;
    for (const std::string& entry : journal)
        for (const char* prefix : prefixes)
            if (entry.rfind(prefix, 0) == 0) {
                // The break keeps an entry that matches two prefixes from being added twice. With
                // "users " and "closed " the entry "datalog AfterLogon" is dropped and "users
                // AfterLogon" stays, in the order of the journal.
                kept.push_back(entry);
                break;
            }
    return kept;
}

class SessionLoopbackTest : public SessionTestBase
{
protected:
    SessionLoopbackTest()
    {
        // bauer is an administrator.
        const Holdwell::CoPtr<Tablora::DBConnection> store = Tablora::DBConnection::Create(false);
        // The membership is written straight into the store, and the store is closed again before
        // the server is started on it.
        store->Open(server.StoreConnectionString());
        store->ExecuteCommand(
            WStr(u"INSERT INTO USERS_GROUPS (USERID, GROUPID) VALUES ('U-BAUER', 'G-ADMIN')"));
        store->Close();
        server.Start();
    }

    void Create()
    {
        session = Session::CreateSession();
        // The session gets its definitions from the server's own set, before any logon.
        session->SetDefinitionSet(server.ReadDefinitions());
    }
    NetConnectionService& Service() const { return *session->GetConnectionService_(); }
    KelmarDoc::ConnectionDef Definition(const std::string& user, const std::string& password) const
    {
        KelmarDoc::ConnectionDef def;
        // The name is put together from user and password, so "bauer secret" and "bauer falsch"
        // give definitions that can be told apart after a refused logon.
        def.m_strName = Wide(user + " " + password);
        def.m_ConnString = server.ConnectionString(user, password);
        def.m_strAuthenticationMethod = u"UserLogon";
        return def;
    }
    // This asks the running server's own list of clients and not the session, so it shows whether
    // a logoff really arrived there. The token is needed for the call alone and is dropped.
    bool ServerKnows(const Vexbind::COMID& id) const
    {
        KelmarNetSrv::Server::ClientTokenPtr token;
        return server.Server().FindClientTokenBySessionID(id.GetString(), token);
    }

    // Declared before the session, the server outlives it at the end of a test, so a session still
    // logged on can log off while it is released.
    LoopbackKelmarServer server{{{"U-BAUER", "bauer", "secret"}, {"U-KRANZ", "kranz", "geheim"}}};
    SessionPtr session;
};

TEST_F(SessionLoopbackTest, LogonGivesTheServersSessionAndTheUsersIdentityOnTheSessionsConnection)
{
    struct Row
    {
        const char* user;
        const char* password;
        const char* id;
        bool admin;
    };
    for (const Row& row :
         {Row{"bauer", "secret", "U-BAUER", true}, Row{"kranz", "geheim", "U-KRANZ", false}}) {
        Create();
        session->Logon(Definition(row.user, row.password));
        ASSERT_TRUE(session->IsLoggedOn()) << row.user;
        // The id is kept as a copy, since the server is asked about it again after the logoff,
        // when the session can no longer give it.
        const Vexbind::COMID id = Service().GetBackendSessionID();
        EXPECT_EQ(id, session->GetConnection()->GetSessionID()) << row.user;
        EXPECT_TRUE(ServerKnows(id)) << row.user;
        EXPECT_EQ(Text(Str(session->GetClientSessionID())), IdText(id)) << row.user;
        const Holdwell::CoPtr<KelmarUser::IClientAgent> agent =
            session->GetServices()->GetService<KelmarUser::IClientAgent>();
        // The user service's requests carry the session: the server answers them only
        // for a logged-on client.
        EXPECT_EQ(agent->IsClientAdmin(), row.admin) << row.user;
        EXPECT_EQ(Text(Str(static_cast<const WStr&>(session->GetClientUserID()))), row.id) << row.user;
        Holdwell::CoPtr<KelmarUser::IUser> other;
        EXPECT_TRUE(session->GetService<KelmarUser::IUserService>()->FindUserByName(u"kranz", other))
            << row.user;
        session->Logoff();
        EXPECT_FALSE(ServerKnows(id)) << row.user;
    }
}

TEST_F(SessionLoopbackTest, LogonAndLogoffSendTheirEventsInTheirOrder)
{
    Record();
    Create();
    Journal& events = journal;
    const ClosureRecorder closures(*session, events);
    const auto seen = [this] { return Only(Take(), {"users ", "closed "}); };

    session->Logoff();
    EXPECT_EQ(Take(), Journal{}) << "a session never logged on";

    session->Logon(Definition("bauer", "secret"));
    EXPECT_EQ(seen(), (Journal{"users BeforeLogon", "users AfterLogon"}));
    // A logon on a session that is logged on first logs the old user off completely: BeforeLogoff,
    // the closure with reason 0, AfterLogoff. The events of the new logon follow after that.
    session->Logon(Definition("kranz", "geheim"));
    EXPECT_EQ(seen(), (Journal{"users BeforeLogoff", "closed 0 ''", "users AfterLogoff", "users BeforeLogon",
                               "users AfterLogon"}));
    EXPECT_EQ(closures.fromSession, (std::vector<bool>{true}));

    // A refused logon: logged off with the new definition, after BeforeLogon alone.
    session->Logoff();
    // The entries of the logoff are thrown away, so that what is seen below comes from the refused
    // logon.
    Take();
    const KelmarDoc::ConnectionDef wrong = Definition("bauer", "falsch");
    EXPECT_NE(RaisedText([&] { session->Logon(wrong); }), "");
    EXPECT_FALSE(session->IsLoggedOn());
    EXPECT_EQ(session->GetConnDef().m_strName, wrong.m_strName);
    EXPECT_EQ(seen(), (Journal{"users BeforeLogon"}));
    ASSERT_FALSE(session->GetConnection().IsNull());
    EXPECT_FALSE(session->GetConnection()->IsOpen());
}

TEST_F(SessionLoopbackTest, LoggingSwitchedOnBeforeTheLogonLogsTheLogonAndTheUserServicesRequests)
{
    KelmarTest::TemporaryFolder folder{"kelmarnetcli-sessionlog"};
    const std::string log = folder.Path("packets.log").string();
    Create();
    // The file name belongs to the connection and is set before the logon, which has to use this
    // same connection for its own packet to appear in the file.
    session->GetConnection()->_SetLogFileName(Wide(log));
    session->EnableLogging(true);
    EXPECT_TRUE(session->GetLoggingEnabled());
    session->Logon(Definition("bauer", "secret"));
    EXPECT_TRUE(session->GetConnection()->_GetLoggingEnabled());
    // A request of the user service travels on the session's connection (its log),
    // with the session's id: the server answers it only for a logged-on client. (The
    // log shows a request as it was before the connection added its headers.)
    Holdwell::CoPtr<KelmarUser::IUser> user;
    EXPECT_TRUE(session->GetService<KelmarUser::IUserService>()->FindUserByName(u"kranz", user));
    session->Logoff();
    const std::string text = KelmarTest::ReadFile(log);
    EXPECT_NE(text.find("Type=\"Logon\""), std::string::npos) << text;
    EXPECT_NE(text.find("POST /Kelmar/UserService"), std::string::npos) << text;
    // The logon's packet is in the log, but the credential sent with it must not be found there.
    EXPECT_EQ(text.find(LoopbackKelmarServer::Credential("bauer", "secret")), std::string::npos);
}

TEST_F(SessionLoopbackTest, AnAdoptedConnectionSendsNoEvents)
{
    Record();
    Create();
    session->Logon(Definition("bauer", "secret"));
    Take();

    // The held connection: nothing.
    const NetConnectionPtr held = session->GetConnection();
    // Setting the connection that is already held leaves the session as it was and does not count
    // as a change.
    Service().SetNetConnection(held);
    EXPECT_TRUE(session->IsLoggedOn());

    // None: released without logging off at the server.
    const Vexbind::COMID id = held->GetSessionID();
    // The variable held keeps the connection alive after the service has let it go. The client
    // counts as logged off, while the server still has the session, because no logoff was sent;
    // the connection also loses its way back to the service.
    Service().SetNetConnection(NetConnectionPtr());
    EXPECT_FALSE(session->IsLoggedOn());
    EXPECT_TRUE(session->GetConnection().IsNull());
    EXPECT_TRUE(ServerKnows(id));
    EXPECT_TRUE(held->GetConnectionService().IsNull());

    // One the caller opened: logged on with its session.
    const NetConnectionPtr opened = CreateNetConnection();
    // This connection is opened without a service; the adoption is what ties it to the service and
    // the session.
    opened->Open(server.ConnectionString("kranz", "geheim"), u"UserLogon");
    Service().SetNetConnection(opened);
    EXPECT_TRUE(session->IsLoggedOn());
    EXPECT_EQ(Service().GetBackendSessionID(), opened->GetSessionID());
    EXPECT_EQ(opened->GetSession().Get(), session->Self().Get());
    // The journal has not been read since the logon, so this covers all three changes of the
    // connection, again without a filter.
    EXPECT_EQ(Take(), Journal{});
    held->Close(crNormal);
}

TEST_F(SessionLoopbackTest, WhenTheServerGoesAwayTheNextRequestClosesTheSessionAndRaises)
{
    Record();
    Create();
    const ClosureRecorder closures(*session, journal);
    session->Logon(Definition("bauer", "secret"));
    server.Stop();
    // The entries of the logon are dropped here, after the server is gone and before the request
    // that will notice it.
    Take();

    KeepAlive request(&*session->GetConnection());
    // The request is told not to raise and raises all the same, because a lost connection has to
    // be reported. The caller gets code 12, while the request itself keeps the code of the network
    // failure beneath it.
    const Faulter::ExceptionInfoPtr raised = Raised([&] { request.Execute(false); });
    EXPECT_EQ(KelmarTest::CodeOf(raised), 12);
    const std::string head = "Kelmar-Server does not respond.\r\nThe following network error occurred:\r\n";
    EXPECT_EQ(Message(raised).rfind(head, 0), 0u) << Message(raised);
    // The wording after the heading comes from the network layer, so the test asks just that there
    // is some.
    EXPECT_GT(Message(raised).size(), head.size());
    EXPECT_NE(request._GetErrorCode(), 12) << "the request keeps the network failure's code";
    EXPECT_EQ(Only(Take(), {"users ", "datalog ", "closed "}),
              (Journal{"datalog BeforeLogoff", "users BeforeLogoff", "closed 2 ''", "datalog AfterLogoff",
                       "users AfterLogoff"}));
    EXPECT_EQ(closures.fromSession, (std::vector<bool>{true}));
    EXPECT_FALSE(session->IsLoggedOn());
    session->Logoff();
    EXPECT_EQ(Take(), Journal{});

    // Started again on the same port, the server has forgotten the next session.
    server.Start(server.Port());
    session->Logon(Definition("bauer", "secret"));
    server.Stop();
    server.Start(server.Port());
    Take();
    KeepAlive again(&*session->GetConnection());
    const Faulter::ExceptionInfoPtr refused = Raised([&] { again.Execute(false); });
    // This time a server does answer, so the error is 17 with closing reason 1, not 12 with reason
    // 2 as when nothing responds.
    EXPECT_EQ(KelmarTest::CodeOf(refused), 17);
    EXPECT_EQ(Message(refused).rfind("Request is not authorized: '", 0), 0u) << Message(refused);
    EXPECT_EQ(Only(Take(), {"closed "}), (Journal{"closed 1 ''"}));
    EXPECT_FALSE(session->IsLoggedOn());
}

// A logon that meets no server was never a logon: no logoff events and no closure follow
// its BeforeLogon. A logoff while the server is gone closes once, inside the one pair of
// logoff events.
TEST_F(SessionLoopbackTest, ALogonOrALogoffWithoutTheServerClosesAtMostOnce)
{
    Record();
    Create();
    const ClosureRecorder closures(*session, journal);
    const auto seen = [this] { return Only(Take(), {"users ", "datalog ", "closed "}); };
    // The port is noted before the stop, so that the server can come back where the definitions
    // expect it.
    const int port = server.Port();
    server.Stop();
    EXPECT_EQ(KelmarTest::CodeOf(Raised([&] { session->Logon(Definition("bauer", "secret")); })), 12);
    EXPECT_FALSE(session->IsLoggedOn());
    EXPECT_EQ(seen(), (Journal{"users BeforeLogon", "datalog BeforeLogon"}));

    server.Start(port);
    session->Logon(Definition("bauer", "secret"));
    server.Stop();
    Take();
    // The logoff returns although nobody answers. The closure carries reason 0, that of a logoff
    // the client asked for, and no second one with reason 2 is added for the failed request.
    session->Logoff();
    EXPECT_FALSE(session->IsLoggedOn());
    EXPECT_EQ(seen(), (Journal{"users BeforeLogoff", "datalog BeforeLogoff", "closed 0 ''",
                               "users AfterLogoff", "datalog AfterLogoff"}));
}

TEST_F(SessionLoopbackTest, TheDownloadsSayWhetherTheServerHadSomethingNewer)
{
    KelmarTest::TemporaryFolder folder{"kelmarnetcli-sessiondownloads"};
    Create();
    session->Logon(Definition("bauer", "secret"));

    Chronel::DateTime now;
    now.GetCurrentDateTime();
    // The value starts as the present time, so the comparison below shows that the download set it
    // to the value of an empty DateTime and did not just leave it alone.
    Chronel::DateTime newSync = now;
    const Streams::IWriteStreamPtr target(Streams::DynamicMemWriteStream::Create());
    EXPECT_FALSE(session->DownloadDataLog(now, target, newSync));
    EXPECT_EQ(newSync.GetValue(), Chronel::DateTime().GetValue());

    const std::string local = folder.Path(server.DefinitionFile().filename().string()).string();
    // An outdated file is put where the download will write. The first call finds the server's set
    // newer and says true; the second finds the file it has just fetched and says false.
    KelmarTest::WriteFile(local, "<old/>");
    EXPECT_TRUE(session->DownloadDefinitionSet(Wide(local)));
    EXPECT_FALSE(session->DownloadDefinitionSet(Wide(local)));
}

TEST_F(SessionLoopbackTest, ReleasingTheSessionLogsItOffAndRaisesNothingWhenTheServerIsGone)
{
    Create();
    session->Logon(Definition("bauer", "secret"));
    const Vexbind::COMID id = Service().GetBackendSessionID();
    {
        // The logger is watched in a block of its own, so an ordinary release has to be without
        // errors before the case with the stopped server begins.
        const LoggedErrors none;
        session = nullptr;
        EXPECT_EQ(none.Logged(), std::vector<std::string>{});
    }
    EXPECT_FALSE(ServerKnows(id));

    const LoggedErrors logged;
    Create();
    session->Logon(Definition("kranz", "geheim"));
    server.Stop();
    session = nullptr;
    // This has to hold before back() may be called. The last entry alone is compared, since the
    // logger may have heard more than one error on the way.
    ASSERT_FALSE(logged.Logged().empty());
    EXPECT_EQ(logged.Logged().back().rfind("Kelmar-Server does not respond.\r\n", 0), 0u)
        << logged.Logged().back();
}

} // namespace
