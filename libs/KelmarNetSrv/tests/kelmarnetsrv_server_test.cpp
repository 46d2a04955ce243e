// The server object as a host drives it, on an SQLite store: its state after
// creation, the start and its failures with the log lines they write, the listening
// port, the reading of the definition file at each start, the settings that wait for
// the next start, the working store and the check of the logon user.
#include "kelmarnetsrv_testing.h"

#include <kelmarstorage_singularstorage.h>

#include <Hivemark_RegKey.h>
#include <Hivemark_RegProfiler.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/UserStore.h>
#include <wirely_dynamicrequests.h>
#include <wirely_httpclient.h>

#include <platform/registry.h>
#include <platform/registry_testing.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace KelmarNetSrvTest {
namespace {

using KelmarNetSrv::Server;

// Whether a TCP client reaches the port on 127.0.0.1.
bool Connects(int port)
{
    // The connection is completed by the system for a listening port, so true means that something
    // listens there, not that the server has handled a request. The port and the address go in
    // network byte order. The socket is closed whether or not the connection was made.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// A client environment whose request service sends dynamic requests over HTTP to
// the port on 127.0.0.1.
class HttpClient
{
public:
    // The HTTP client is first given the address and then offered to the environment under its
    // provider interface. The request service is created last, from that environment, and finds
    // the client there when it sends.
    explicit HttpClient(int port)
    {
        const Holdwell::CoPtr<Wirely::IHttpClient> http = Wirely::CreateHttpClient();
        Lexmoor::ConnectionString settings;
        settings.SetValue(u"Host", W("127.0.0.1:" + std::to_string(port)));
        settings.SetValue(u"ReceiveTimeout", u"5000");
        http->SetConnectionString(settings);
        m_pClient->Offer(uuidT<Wirely::IHttpClientProvider>::uuid(),
                         Holdwell::CoPtr<Wirely::IHttpClientProvider>(http).Get());
        m_pService = Wirely::CreateDynamicRequestService(m_pClient.Get());
    }
    // Returns a request that has not been sent; the caller may add parameters and then runs it
    // with Execute. The URI selects the service and the name what is asked of it, which for "SQL"
    // is the statement itself.
    Holdwell::CoPtr<Askwell::IDynamicRequest> Request(const char16_t* uri, const char16_t* name)
    {
        const Holdwell::CoPtr<Askwell::IDynamicRequest> request = m_pService->CreateRequest();
        request->SetURI(uri);
        request->SetName(name);
        return request;
    }

private:
    Holdwell::CoPtr<KelmarTest::Environment> m_pClient{new Holdwell::UnknownImplT<KelmarTest::Environment>};
    Holdwell::CoPtr<Askwell::IDynamicRequestService> m_pService;
};

double Seconds(const Chronel::TimeSpan& span)
{
    return span.GetAsSeconds();
}

// The store is a base class, so it is built before the server and destroyed after it, and a server
// that is still running at the end finds its database. The log receiver is attached before the
// first start and therefore also catches the lines of a start that fails.
class ServerTest : public ::testing::Test, public ServerStore
{
protected:
    ServerTest() { log.Attach(*server); }

    // Adds the NOTE type (table KNS_NOTES) to the definition file.
    void AddNoteType()
    {
        // The new type is put in front of the closing root tag by replacing the tag with the type
        // followed by the tag. The file is read completely and closed before it is opened again,
        // because opening it for writing empties it. If the tag were not there, replace would
        // throw and the file would stay as it was.
        std::ifstream in(definitions);
        std::stringstream text;
        text << in.rdbuf();
        std::string xml = text.str();
        const std::string end = "</kx:DocumentDefs>";
        xml.replace(xml.find(end), end.size(),
                    "<kx:DocumentDef SqlDest=\"KNS_NOTES\"><kx:BlockDef ID=\"NOTE\" Segment=\"DOC\"/>"
                    "</kx:DocumentDef>" +
                        end);
        in.close();
        std::ofstream(definitions, std::ios::trunc) << xml;
    }

    Holdwell::CoPtr<Server> server = Server::CreateServer(false);
    LogReceiver log;
};

TEST_F(ServerTest, ANewServerIsStoppedWithTheKeepAliveTimerAtThreeIntervals)
{
    EXPECT_FALSE(server->IsRunning());
    EXPECT_EQ(server->_GetPortNumber(), -1);
    EXPECT_EQ(Seconds(server->GetKeepAliveInterval()), 60.0);
    // The timer follows the interval at three times its length: 60 seconds give 180, and the 30
    // seconds set below give 90. Setting the interval does not switch the timer on; that is left
    // to the start.
    EXPECT_EQ(Seconds(server->GetKeepAliveTimerInterval()), 180.0);
    EXPECT_FALSE(server->GetKeepAliveTimer_()->GetEnabled());
    EXPECT_FALSE(server->GetRoutineCheckTimer_()->GetEnabled());
    EXPECT_EQ(Seconds(server->GetRoutineCheckTimer_()->GetInterval()), 10.0);
    Chronel::TimeSpan half;
    half.SetAsSeconds(30);
    server->SetKeepAliveInterval(half);
    EXPECT_EQ(Seconds(server->GetKeepAliveInterval()), 30.0);
    EXPECT_EQ(Seconds(server->GetKeepAliveTimerInterval()), 90.0);
    EXPECT_FALSE(server->GetKeepAliveTimer_()->GetEnabled());
    // Without an index service the index state is "nothing runs".
    EXPECT_FALSE(server->GetRecoveringIndexes());
    EXPECT_TRUE(server->IsIndexerThreadTerminated());
    EXPECT_EQ(server->GetIndexRecoveryThreadId(), 0u);
    EXPECT_EQ(server->GetSession()->GetSessionType(), 2);
}

TEST_F(ServerTest, TheRegistryItemComesFromTheProfilerOnlyWhereItsKeyExists)
{
    const platform::TemporaryRegistry hive;
    String value;
    // Without a profiler the item is not found, but the value is still set to the default, so a
    // caller may use it whatever the result says.
    EXPECT_FALSE(server->GetRegItem(u"Index", u"IndexHierarchicalFields", value, u"x"));
    EXPECT_EQ(U8(value), "x");

    {
        // The key object is limited to this block, so it is gone before the profiler reads the
        // same key.
        Hivemark::RegKey key(true);
        key.Create(platform::HKEY_CURRENT_USER, u"Software\\KelmarTest\\Index", platform::KEY_ALL_ACCESS);
        key.SetValue(u"IndexHierarchicalFields", String(u"1"));
    }
    const Hivemark::RegProfilerPtrC profiler(
        new Hivemark::RegProfiler(platform::HKEY_CURRENT_USER, u"Software\\KelmarTest"));
    server->SetRegProfiler(profiler);
    EXPECT_TRUE(server->GetRegItem(u"Index", u"IndexHierarchicalFields", value, u"x"));
    EXPECT_EQ(U8(value), "1");
    // The return value tells whether the key exists, not the value in it: a missing value under an
    // existing key gives true and the default, and a missing key gives false and the default.
    EXPECT_TRUE(server->GetRegItem(u"Index", u"Missing", value, u"x"));
    EXPECT_EQ(U8(value), "x");
    EXPECT_FALSE(server->GetRegItem(u"Other", u"IndexHierarchicalFields", value, u"y"));
    EXPECT_EQ(U8(value), "y");
}

TEST_F(ServerTest, ATemporaryFileIsNamedAfterTheIdInTheTemporaryFolder)
{
    // The folder is TMPDIR, or /tmp if that is unset or empty, as the condition tests both.
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = tmp && *tmp ? tmp : "/tmp";
    const Vexbind::COMID id(u"{0F8E2C1A-3B4D-4E5F-8A9B-0C1D2E3F4A5B}");
    const std::string name = U8(server->GetTempFileNameFromID(id));
    // Both sides are compared as paths, element by element, so a doubled or trailing slash from
    // TMPDIR makes no difference. The braces of the id are part of the file name.
    EXPECT_EQ(std::filesystem::path(name),
              std::filesystem::path(folder) / "{0F8E2C1A-3B4D-4E5F-8A9B-0C1D2E3F4A5B}.tmp");
}

TEST_F(ServerTest, AStartWithoutDefinitionFileOrConnectionStringLogsAndStaysStopped)
{
    struct Case
    {
        const char* name;
        // Each case starts from a complete definition and takes one part out of it, so the failure
        // can come from that part alone. The lambdas capture nothing and so convert to plain
        // function pointers.
        void (*spoil)(KelmarDoc::ConnectionDef&);
        const char* text;
    };
    const Case cases[] = {
        {"no definition file", [](KelmarDoc::ConnectionDef& def) { def.m_strDefinitionSetFileName = u""; },
         "Definition file is not specified"},
        {"no connection string",
         [](KelmarDoc::ConnectionDef& def) { def.m_ConnString = Lexmoor::ConnectionString(String()); },
         "Connection string is not specified"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KelmarDoc::ConnectionDef def = LogonDef();
        c.spoil(def);
        EXPECT_EQ(KelmarTest::RaisedText([&] { server->Start(0, def); }), c.text);
        // The error text comes first and the notice of the stop second. Take also empties the
        // receiver, so the second case does not see the lines of the first.
        EXPECT_EQ(log.Take(), (Lines{c.text, "The server has been stopped because of some errors"}));
        EXPECT_FALSE(server->IsRunning());
        EXPECT_EQ(server->_GetPortNumber(), -1);
    }
}

TEST_F(ServerTest, TheServersTextsAreAlsoGerman)
{
    // The language is set outside the server object, so it has to be put back at the end or later
    // tests would get German texts. The checks in between are non-fatal, which means that the last
    // line is reached even if one of them fails.
    KelmarTest::SetResourceLanguage(u"DEU");
    KelmarDoc::ConnectionDef def = LogonDef();
    def.m_strDefinitionSetFileName = u"";
    EXPECT_EQ(KelmarTest::RaisedText([&] { server->Start(0, def); }),
              "Die Definitionsdatei ist nicht angegeben");
    EXPECT_EQ(log.Take(), (Lines{"Die Definitionsdatei ist nicht angegeben",
                                 "Der Server wurde wegen Fehlern angehalten"}));
    EXPECT_EQ(KelmarTest::RaisedText([&] {
                  server->SetServerLimits({0, 0});
              }),
              "Der Server-Grenzwert 'MaxDatabaseConnections' muss zwischen 1 und 1000 liegen.");
    KelmarTest::SetResourceLanguage(u"ENU");
}

TEST_F(ServerTest, APortHeldByAnotherListenerFailsAfterTheLogonAndLeavesNoSession)
{
    // A second HTTP server takes a free port and keeps it during the test. Its number is known
    // only after its start, so the server under test is started afterwards on exactly that port.
    const Holdwell::CoPtr<Wirely::IHttpServer> other = Wirely::CreateHttpServer();
    other->Start(0);
    const int port = other->GetBoundPort();
    const Faulter::ExceptionInfoPtr error = KelmarTest::Raised([&] { server->Start(port, LogonDef()); });
    ASSERT_FALSE(error.IsNull());
    EXPECT_EQ(KelmarTest::CodeOf(error), 10048) << error->GetMessage();
    const Lines lines = log.Take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], error->GetMessage());
    EXPECT_EQ(lines[1], "The server has been stopped because of some errors");
    EXPECT_FALSE(server->IsRunning());
    // The logon comes before the listening, so a session row had been written when the port
    // failed. The failed start has to take it back.
    EXPECT_TRUE(Sessions().empty());
    other->Stop();
}

TEST_F(ServerTest, AStartOnPortZeroListensOnThePlatformsPortUntilTheStop)
{
    server->Start(0, LogonDef());
    ASSERT_TRUE(server->IsRunning());
    // The port is kept in a variable because the server answers -1 after the stop, when the test
    // still has to show that nobody listens there.
    const int port = server->_GetPortNumber();
    ASSERT_GT(port, 0);
    EXPECT_TRUE(Connects(port));
    EXPECT_EQ(Sessions(), (Lines{"U-ADMIN"}));
    EXPECT_TRUE(server->GetKeepAliveTimer_()->GetEnabled());
    EXPECT_TRUE(server->GetRoutineCheckTimer_()->GetEnabled());

    // Starting a running server changes nothing: the port is the same and there is still one
    // session row, not a second logon.
    server->Start(0, LogonDef());
    EXPECT_EQ(server->_GetPortNumber(), port);
    EXPECT_EQ(Sessions(), (Lines{"U-ADMIN"}));

    server->Stop();
    EXPECT_FALSE(server->IsRunning());
    EXPECT_EQ(server->_GetPortNumber(), -1);
    EXPECT_FALSE(Connects(port));
    EXPECT_TRUE(Sessions().empty());
    EXPECT_FALSE(server->GetKeepAliveTimer_()->GetEnabled());
    EXPECT_TRUE(log.Take().empty());
}

TEST_F(ServerTest, ARunningServerThatGoesStopsFirst)
{
    int started = 0;
    // The handler counts through a pointer to a local of the test. The server is released below,
    // before that local goes out of scope, so no event can reach a dead counter.
    struct Counter
    {
        int* count;
        void Hear(Server*) { ++*count; }
    } counter{&started};
    server->OnStarting.Bind<Counter, &Counter::Hear>(&counter);
    server->Start(0, LogonDef());
    EXPECT_EQ(started, 1);
    const int port = server->_GetPortNumber();
    // This drops the test's reference, and with it the server. No Stop is called, so the removed
    // session row and the closed port are the work of its destructor.
    server = nullptr;
    EXPECT_TRUE(Sessions().empty());
    EXPECT_FALSE(Connects(port));
}

TEST_F(ServerTest, EachStartReadsTheDefinitionFileAgain)
{
    server->Start(0, LogonDef());
    // The one variable is used for all the lookups here; the tests go by the return value, which
    // is false for a type the file does not define.
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> found;
    EXPECT_TRUE(server->FindDocumentDef(u"DOC", found));
    EXPECT_FALSE(server->FindDocumentDef(u"NOTE", found));
    EXPECT_FALSE(server->GetSegment(u"DOC").IsNull());
    EXPECT_EQ(KelmarTest::RaisedText([&] { server->GetSegment(u"NOSUCH"); }),
              "Segment 'NOSUCH' is not defined in definition file.");
    server->Stop();
    // The definitions belong to the run: after the stop even the known type is not found.
    EXPECT_FALSE(server->FindDocumentDef(u"DOC", found));

    // The file is changed while the server is stopped. The same server object then knows the new
    // type, so it has not kept the definitions of its first start.
    AddNoteType();
    server->Start(0, LogonDef());
    EXPECT_FALSE(server->GetDocumentDef(u"NOTE").IsNull());
    server->Stop();
}

TEST_F(ServerTest, TheUnderscoreSettingsAndTheServerSwitchesWaitForTheNextStart)
{
    server->_SetSQLLogFileName(u"first.log");
    server->Start(0, LogonDef());
    // The service is fetched once and used through the stop and the later starts, so the checks
    // show which settings reach the same object each time.
    const Holdwell::AutoPtr<KelmarNetSrv::ServerConnectionService> connections =
        server->GetSession_()->GetConnectionService_();
    EXPECT_EQ(U8(connections->GetLogFileName()), "first.log");
    // All four settings are made while the server runs, and the getters go on showing what the
    // current run uses: SQL off, no bind address and 512 connections.
    server->_SetSQLLogFileName(u"second.log");
    server->SetSqlRequestsEnabled(true);
    server->SetBindAddress("127.0.0.1");
    Wirely::HttpServerLimits limits;
    limits.MaxConnections = 7;
    server->SetHttpServerLimits(limits);
    EXPECT_FALSE(server->GetSqlRequestsEnabled());
    EXPECT_EQ(server->GetBindAddress().Length(), 0);
    EXPECT_EQ(server->GetHttpServerLimits().MaxConnections, 512);
    server->Stop();
    EXPECT_EQ(U8(connections->GetLogFileName()), "first.log");

    // The name set during the run does not come into force with the restart; the log file is still
    // the first one. A new name has to be set while the server is stopped, as is done before the
    // third start.
    server->Start(0, LogonDef());
    EXPECT_EQ(U8(connections->GetLogFileName()), "first.log");
    server->Stop();
    server->_SetSQLLogFileName(u"second.log");
    server->SetSqlRequestsEnabled(true);
    server->SetHttpServerLimits(limits);
    server->Start(0, LogonDef());
    EXPECT_EQ(U8(connections->GetLogFileName()), "second.log");
    EXPECT_TRUE(server->GetSqlRequestsEnabled());
    EXPECT_EQ(server->GetHttpServerLimits().MaxConnections, 7);
    server->Stop();
}

TEST_F(ServerTest, WithTheLoopbackBindAddressALoopbackClientConnects)
{
    server->SetBindAddress("127.0.0.1");
    server->Start(0, LogonDef());
    EXPECT_TRUE(Connects(server->_GetPortNumber()));
    server->Stop();
}

// A client's dynamic requests reach the session's services only as a logged-on client;
// "SQL" is refused by its own text while the switch is off.
TEST_F(ServerTest, AClientsDynamicRequestsNeedALogonAndItsSqlWaitsForTheSwitch)
{
    // The client stands in a block of its own, so it is gone before the server stops.
    server->Start(0, LogonDef());
    {
        HttpClient client(server->_GetPortNumber());
        const Holdwell::CoPtr<Askwell::IDynamicRequest> exists =
            client.Request(u"SQLMetaData", u"TableExists");
        exists->SetParam(u"TableName", ZEPT::VariantValue(String(u"USERS")));
        // This service exists and the parameters are complete, so the refusal, with code 17, is
        // about the missing logon.
        const Faulter::ExceptionInfoPtr unauthorized = KelmarTest::Raised([&] { exists->Execute(); });
        ASSERT_FALSE(unauthorized.IsNull());
        EXPECT_EQ(KelmarTest::CodeOf(unauthorized), 17);
        EXPECT_EQ(std::string(unauthorized->GetMessage()), "Request is not authorized: 'SQLMetaData'.");
        // Both spellings are refused with the same text, so the switch cannot be passed by writing
        // the URI in small letters.
        for (const char16_t* uri : {u"SQL", u"sql"}) {
            const Holdwell::CoPtr<Askwell::IDynamicRequest> select =
                client.Request(uri, u"SELECT NAME FROM USERS");
            const Faulter::ExceptionInfoPtr refused = KelmarTest::Raised([&] { select->Execute(); });
            ASSERT_FALSE(refused.IsNull());
            EXPECT_EQ(KelmarTest::CodeOf(refused), -1); // no code
            EXPECT_EQ(std::string(refused->GetMessage()), "The SQL request is not enabled for this service");
        }
    }
    server->Stop();
    server->SetSqlRequestsEnabled(true);
    server->Start(0, LogonDef());
    {
        HttpClient client(server->_GetPortNumber());
        const Holdwell::CoPtr<Askwell::IDynamicRequest> select =
            client.Request(u"SQL", u"SELECT NAME FROM USERS");
        // With the switch on, the same request gets past the first refusal and now fails with 17
        // like any other without a logon. Turning SQL on does not make it open to clients that are
        // not logged on.
        EXPECT_EQ(KelmarTest::CodeOf(KelmarTest::Raised([&] { select->Execute(); })), 17);
    }
    server->Stop();
}

TEST_F(ServerTest, TheFirstStartMakesTheWorkingStoreAndALaterServerFindsIt)
{
    server->Start(0, LogonDef());
    ASSERT_FALSE(server->GetStorage().IsNull());
    // The key is copied out as text, since the storage is dropped at the stop and the second
    // server has to be compared with it.
    const std::string key = U8(server->GetStorage()->GetDocument()->GetKey().GetText());
    server->Stop();
    EXPECT_TRUE(server->GetStorage().IsNull());

    // A new server object on the same database has nothing in memory from the first, so an equal
    // key means that the stored document was found and not made again.
    const Holdwell::CoPtr<Server> second = Server::CreateServer(false);
    second->Start(0, LogonDef());
    ASSERT_FALSE(second->GetStorage().IsNull());
    EXPECT_EQ(U8(second->GetStorage()->GetDocument()->GetKey().GetText()), key);
    second->Stop();
    EXPECT_TRUE(log.Take().empty());
}

TEST_F(ServerTest, ALogonUserWithoutAdministratorRightsIsWarnedAboutAndTheStartGoesOn)
{
    // Lacking the administrator right gives a warning but no failure: the server runs, and the
    // session row belongs to the clerk.
    server->Start(0, LogonDef(u"clerk"));
    EXPECT_TRUE(server->IsRunning());
    EXPECT_EQ(log.Take(), (Lines{"Warning: server is starting with non-admin user account. This may lead to "
                                 "unexpected behavior."}));
    EXPECT_EQ(Sessions(), (Lines{"U-CLERK"}));
    server->Stop();
}

TEST_F(ServerTest, ServerLimitsOutOfRangeAreRefusedBeforeAnythingChanges)
{
    struct Case
    {
        // The limits are filled by position. Each case gives acceptable values up to the field it
        // is about, which comes last with a value one below or one above its range; fields left
        // out keep their defaults. For a range of 1 to 1000 the values tried are 0 and 1001.
        KelmarNetSrv::ServerLimits limits;
        const char* text;
    };
    const Case cases[] = {
        {{0, 120000}, "Server limit 'MaxDatabaseConnections' must lie between 1 and 1000."},
        {{1001, 120000}, "Server limit 'MaxDatabaseConnections' must lie between 1 and 1000."},
        {{100, 600001}, "Server limit 'ConnectionWaitMilliseconds' must lie between 0 and 600000."},
        {{100, -1}, "Server limit 'ConnectionWaitMilliseconds' must lie between 0 and 600000."},
        {{100, 120000, 0}, "Server limit 'MaxClientTasksPerClient' must lie between 1 and 1000."},
        {{100, 120000, 1001}, "Server limit 'MaxClientTasksPerClient' must lie between 1 and 1000."},
        {{100, 120000, 16, -1}, "Server limit 'StopTimeoutMilliseconds' must lie between 0 and 600000."},
        {{100, 120000, 16, 600001}, "Server limit 'StopTimeoutMilliseconds' must lie between 0 and 600000."},
        {{100, 120000, 16, 30000, 0},
         "Server limit 'MaxDocumentClientsPerClient' must lie between 1 and 1000000."},
        {{100, 120000, 16, 30000, 1000001},
         "Server limit 'MaxDocumentClientsPerClient' must lie between 1 and 1000000."},
        {{100, 120000, 16, 30000, 10000, 0},
         "Server limit 'MaxUploadedDocumentSize' must lie between 1 and 1073741824."},
        {{100, 120000, 16, 30000, 10000, 1073741824 + 1},
         "Server limit 'MaxUploadedDocumentSize' must lie between 1 and 1073741824."},
        {{100, 120000, 16, 30000, 10000, 1024, 0},
         "Server limit 'MaxSqlDataRows' must lie between 1 and 10000000."},
        {{100, 120000, 16, 30000, 10000, 1024, 10000001},
         "Server limit 'MaxSqlDataRows' must lie between 1 and 10000000."},
        {{100, 120000, 16, 30000, 10000, 1024, 100, 0},
         "Server limit 'TaskWaitTimeout' must lie between 1 and 600000."},
        {{100, 120000, 16, 30000, 10000, 1024, 100, 600001},
         "Server limit 'TaskWaitTimeout' must lie between 1 and 600000."},
        {{100, 120000, 16, 30000, 10000, 1024, 100000, 60000, 0},
         "Server limit 'MaxIndexCursorsPerClient' must lie between 1 and 1000000."},
        {{100, 120000, 16, 30000, 10000, 1024, 100000, 60000, 1000001},
         "Server limit 'MaxIndexCursorsPerClient' must lie between 1 and 1000000."},
        {{100, 120000, 16, 30000, 10000, 1024, 100000, 60000, 1000, 0},
         "Server limit 'MaxElementsPerFetch' must lie between 1 and 10000000."},
        {{100, 120000, 16, 30000, 10000, 1024, 100000, 60000, 1000, 10000001},
         "Server limit 'MaxElementsPerFetch' must lie between 1 and 10000000."},
        {{100, 120000, 16, 30000, 10000, 1024, 100000, 60000, 1000, 100000, 0},
         "Server limit 'MaxHitsPerFetch' must lie between 1 and 10000000."},
        {{100, 120000, 16, 30000, 10000, 1024, 100000, 60000, 1000, 100000, 10000001},
         "Server limit 'MaxHitsPerFetch' must lie between 1 and 10000000."},
        {{100, 120000, 16, 30000, 10000, 1024, 100000, 60000, 1000, 100000, 100000, 0},
         "Server limit 'TransactionTimeoutMs' must lie between 1 and 3600000."},
        {{100, 120000, 16, 30000, 10000, 1024, 100000, 60000, 1000, 100000, 100000, 3600001},
         "Server limit 'TransactionTimeoutMs' must lie between 1 and 3600000."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KelmarTest::RaisedText([&] { server->SetServerLimits(c.limits); }), c.text);
        // The first four cases bring other values for these two fields, so a refused set that had
        // been taken over in part would show here.
        EXPECT_EQ(server->GetServerLimits().MaxDatabaseConnections, 100);
        EXPECT_EQ(server->GetServerLimits().ConnectionWaitMilliseconds, 120000);
    }
    // The bounds themselves are allowed: each of the four values is the largest its field accepts.
    // The set is taken over at once, as the server is not running.
    server->SetServerLimits({1000, 600000, 1000, 600000});
    EXPECT_EQ(server->GetServerLimits().MaxDatabaseConnections, 1000);
    EXPECT_EQ(server->GetServerLimits().MaxClientTasksPerClient, 1000);
    EXPECT_EQ(server->GetServerLimits().StopTimeoutMilliseconds, 600000);
}

} // namespace
} // namespace KelmarNetSrvTest
