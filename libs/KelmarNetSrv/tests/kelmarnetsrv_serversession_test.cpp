// The server session and its service environment: the session type, the service
// query, the bound request handlers, the in-process "SQL" request, the asynchronous
// stop of the server and the daily data-log file of the maintenance.
#include "kelmarnetsrv_testing.h"

#include <KelmarNetSrv_IndexServiceInterfaces.h>
#include <kelmardb_requesthandlers.h>
#include <kelmardb_sqlsources.h>

#include <kelmardoc_datalogs.h>
#include <kelmardoc_documentlookupservice.h>
#include <kelmardoc_documentreferenceservice.h>
#include <kelmardoc_globalfunctions.h>
#include <kelmardoc_indexservice.h>
#include <kelmardoc_keyservice.h>
#include <kelmardoc_persistentdocument.h>
#include <kelmardoc_templateservice.h>
#include <kelmardoc_transactionservice.h>

#include <Askwell_RequestInterfaces.h>
#include <KelmarDef_LogonEvents.h>
#include <KelmarSecurity_SecurityService.h>
#include <KelmarThes_Interfaces.h>
#include <KelmarUser_Interfaces.h>
#include <Tablora_ConnectionPool.h>
#include <Tablora_DynamicRequests.h>
#include <kelmar/testing/Eventually.h>
#include <kelmar/testing/Raised.h>
#include <vosk_EventSource.h>

#include <platform/thread.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace KelmarNetSrvTest {
namespace {

using KelmarNetSrv::Server;
using Clock = std::chrono::steady_clock;

// Counts the stops and remembers the thread of the last.
class StopCounter
{
public:
    void Stopped(Server*)
    {
        thread = platform::GetCurrentThreadId();
        at = Clock::now();
        ++count;
    }
    void Attach(Server& server) { server.OnStopped.Bind<StopCounter, &StopCounter::Stopped>(this); }

    std::atomic<int> count{0};
    std::atomic<std::uint32_t> thread{0};
    std::atomic<Clock::time_point> at{};
};

class ServerSessionTest : public ::testing::Test, public ServerStore
{
protected:
    ServerSessionTest()
    {
        log.Attach(*server);
        stops.Attach(*server);
    }
    Holdwell::CoPtr<vosk::IServiceEnvironment> Services() { return server->GetSession()->GetServices(); }

    Holdwell::CoPtr<Server> server = Server::CreateServer(false);
    LogReceiver log;
    StopCounter stops;
};

template <class I>
GUID Id()
{
    return uuidT<I>::uuid();
}

TEST_F(ServerSessionTest, TheSessionIsTheServersWithoutTimeRangeChecks)
{
    const Holdwell::AutoPtr<KelmarDoc::Session> session = server->GetSession();
    EXPECT_EQ(session->GetSessionType(), 2);
    EXPECT_FALSE(session->GetCheckTimeRanges());
    EXPECT_EQ(session->GetDefinitionSet().Get(), server->GetDefinitionSet().Get());
    EXPECT_EQ(server->GetSession_()->GetServer().Get(), server.Get());
    // The security service is the server's, the same object in both forms.
    const Holdwell::AutoPtr<KelmarNetSrv::ServerSecurityService> security =
        server->GetSession_()->GetSecurityService_();
    ASSERT_FALSE(security.IsNull());
    EXPECT_EQ(static_cast<KelmarDoc::SecurityService*>(security.Get()), session->GetSecurityService().Get());
}

TEST_F(ServerSessionTest, TheServiceQueryAnswersEachServiceWithAReferenceAndNothingElse)
{
    const Holdwell::CoPtr<vosk::IServiceEnvironment> services = Services();
    const GUID ids[] = {
        Id<vosk::IServiceEnvironment>(),
        Id<Tablora::IConnectionProvider>(),
        Id<Tablora::IDynamicRequestConnectionProvider>(),
        Id<KelmarUser::IClientAgent>(),
        Id<KelmarDB::IClientRequestOrigin>(),
        Id<KelmarDoc::IBackendAgent>(),
        Id<KelmarDoc::ISession>(),
        Id<KelmarNetSrv::IServerSession>(),
        Id<KelmarNetSrv::IServerLog>(),
        Id<vosk::IEventSource>(),
        Id<KelmarDef::IDefinitionSet>(),
        Id<KelmarDoc::IDataLogService>(),
        Id<Askwell::IDynamicRequestService>(),
        Id<KelmarUser::IUserService>(),
        Id<KelmarDoc::ITransactionService>(),
        Id<KelmarDoc::ILocalKeyService>(),
        Id<KelmarDoc::IKeyService>(),
        Id<KelmarThes::IThesService>(),
        Id<KelmarDoc::IDocumentLookupService>(),
        Id<KelmarDoc::IDocumentReferenceService>(),
        Id<KelmarSecurity::ISecurityService>(),
        Id<KelmarDoc::ITemplateService>(),
        Id<KelmarDoc::IKeyGenerator>(),
        Id<KelmarDoc::IIndexService>(),
        Id<KelmarNetSrv::IServerIndexService>(),
        Id<KelmarNetSrv::IIndexerThreadService>(),
        Id<KelmarNetSrv::IServerIndexServiceEvents>(),
        Id<KelmarDB::IAsyncIndexingService>(),
    };
    EXPECT_EQ(std::size(ids), 28u);
    for (const GUID& id : ids) {
        void* first = nullptr;
        ASSERT_EQ(services->GetService(id, &first), S_OK);
        ASSERT_NE(first, nullptr);
        auto* held = static_cast<IUnknown*>(first);
        const ULONG before = held->AddRef();
        held->Release();
        void* second = nullptr;
        ASSERT_EQ(services->GetService(id, &second), S_OK);
        EXPECT_EQ(second, first);
        EXPECT_EQ(held->AddRef(), before + 1);
        held->Release();
        held->Release();
        held->Release();
    }
    const GUID none[] = {Id<KelmarDef::ILogonEvents>(), Id<Tablora::IConnectionPool>()};
    for (const GUID& id : none) {
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(services->GetService(id, &out), static_cast<HRESULT>(0x80004002));
        EXPECT_EQ(out, nullptr);
    }
}

TEST_F(ServerSessionTest, EveryNamedServiceHasAHandler)
{
    server->Start(0, LogonDef());
    const Holdwell::CoPtr<Askwell::IDynamicRequestService> requests =
        Services()->GetService<Askwell::IDynamicRequestService>();
    const auto answer = [&](const char16_t* uri) {
        const Holdwell::CoPtr<Askwell::IDynamicRequest> request = requests->CreateRequest();
        request->SetURI(uri);
        request->SetName(u"NoSuchRequest");
        return KelmarTest::RaisedText([&] { request->Execute(); });
    };
    // The service's answer for a URI without a handler names the URI.
    const std::string sample = answer(u"Kelmar/NoSuchService");
    const std::size_t at = sample.find("Kelmar/NoSuchService");
    ASSERT_NE(at, std::string::npos);
    const auto unbound = [&](const std::string& uri) {
        return sample.substr(0, at) + uri + sample.substr(at + std::string("Kelmar/NoSuchService").size());
    };
    for (const char16_t* uri :
         {u"Kelmar/SecurityService", u"Kelmar/ThesService", u"Kelmar/TransactionService",
          u"Kelmar/DocumentLookupService", u"Kelmar/DocumentTemplateService", u"Kelmar/UserService",
          u"Kelmar/KeyService", u"Kelmar/IndexService", u"Kelmar/DocumentReferenceService"}) {
        const std::string name = U8(String(uri));
        SCOPED_TRACE(name);
        const std::string text = answer(uri);
        EXPECT_NE(text, "");
        EXPECT_NE(text, unbound(name));
    }
    EXPECT_EQ(answer(u"Kelmar/IndexService"),
              "Could not handle request 'NoSuchRequest' in the context of URI='Kelmar/IndexService'");
    server->Stop();
}

// A thread's reservations nest, made again through the environment or the pool: the
// thread works on its one connection until the last of them ends, in whichever order
// they end, and another thread meanwhile has none until it reserves its own, another.
TEST_F(ServerSessionTest, AThreadsReservationsNestOnOneConnectionUntilTheLastEnds)
{
    using Connection = Holdwell::CoPtr<Tablora::IConnection>;
    server->Start(0, LogonDef());
    const Holdwell::CoPtr<Tablora::IConnectionProvider> provider =
        Services()->GetService<Tablora::IConnectionProvider>();
    const Holdwell::CoPtr<Tablora::IConnectionPool> pool =
        server->GetSession_()->GetConnectionService_()->GetConnectionPool();
    const auto reserved = [&] {
        Connection connection;
        return pool->FindReservedConnection(connection) ? connection : Connection();
    };
    const struct
    {
        const char* name;
        bool throughPool; // the inner reservation: the pool's own, else the environment's
        bool innerEndsFirst;
    } cases[] = {
        {"environment, inner first", false, true},
        {"environment, outer first", false, false},
        {"pool, inner first", true, true},
        {"pool, outer first", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Tablora::ReserveConnectionForThread> outer(std::in_place, provider);
        const Connection connection = reserved();
        ASSERT_FALSE(connection.IsNull());
        std::optional<Tablora::ReserveConnectionForThread> inner;
        if (c.throughPool)
            pool->ReserveConnectionForThread(Connection());
        else
            inner.emplace(provider);
        EXPECT_EQ(reserved().Get(), connection.Get());
        EXPECT_EQ(provider->GetConnection().Get(), connection.Get());
        std::thread([&] {
            EXPECT_TRUE(reserved().IsNull());
            const Tablora::ReserveConnectionForThread own(provider);
            EXPECT_FALSE(reserved().IsNull());
            EXPECT_NE(reserved().Get(), connection.Get());
        }).join();
        const auto endInner = [&] {
            if (c.throughPool)
                pool->ReleaseConnectionForThread(Connection());
            else
                inner.reset();
        };
        if (c.innerEndsFirst)
            endInner();
        else
            outer.reset();
        EXPECT_EQ(reserved().Get(), connection.Get());
        if (c.innerEndsFirst)
            outer.reset();
        else
            endInner();
        EXPECT_TRUE(reserved().IsNull());
    }
    server->Stop();
}

TEST_F(ServerSessionTest, TheServersOwnSqlRequestAnswersWhileClientsMayNotSendSql)
{
    server->Start(0, LogonDef());
    EXPECT_FALSE(server->GetSqlRequestsEnabled());
    const Holdwell::CoPtr<vosk::IServiceEnvironment> services = Services();
    const Tablora::ReserveConnectionForThread reservation(
        services->GetService<Tablora::IConnectionProvider>());
    const KelmarDef::DocKey key(u"DOC     00000007");
    {
        const KelmarDoc::PersistentDocumentPtr document =
            server->GetSession()->CreateDocument(server->GetDocumentDef(u"DOC"), key);
        document->GetRootBlock()->CreateChildField(u"TITLE", String());
        document->GetRootBlock()->SetChildFieldValue(u"TITLE", String(u"Charter of the mill"));
        document->Save(Markwell::XMLUTF8);
    }
    EXPECT_EQ(U8(KelmarDoc::GetDocTitle(services, key)), "Charter of the mill");
    // The client of the calling thread: the server's own logon on its start thread.
    EXPECT_EQ(U8(services->GetService<KelmarUser::IClientAgent>()->GetClientUserID().Get()), "U-ADMIN");
    EXPECT_TRUE(services->GetService<KelmarUser::IClientAgent>()->IsClientAdmin());
    server->Stop();
}

TEST_F(ServerSessionTest, APoolErrorIsLoggedAndStopsTheServerOnAnotherThreadLater)
{
    server->Start(0, LogonDef());
    const std::uint32_t caller = platform::GetCurrentThreadId();
    const Clock::time_point began = Clock::now();
    server->GetSession_()->GetConnectionService_()->ConnectionPool_OnError(u"The database went away.");
    EXPECT_EQ(log.Take(), (Lines{"The database went away."}));
    const auto limit = began + std::chrono::seconds(10);
    while (stops.count == 0 && Clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(stops.count, 1);
    EXPECT_GE(stops.at.load() - began, std::chrono::milliseconds(250));
    EXPECT_NE(stops.thread, caller);
    EXPECT_TRUE(KelmarTest::Eventually([&] { return !server->IsRunning(); }));
    EXPECT_TRUE(Sessions().empty());
}

TEST_F(ServerSessionTest, TwoAsynchronousStopsMakeOneTimerAndOneStop)
{
    server->Start(0, LogonDef());
    const Holdwell::AutoPtr<KelmarNetSrv::ServerSession> session = server->GetSession_();
    session->StopServerAsyncronously();
    session->StopServerAsyncronously();
    ASSERT_TRUE(KelmarTest::Eventually([&] { return stops.count > 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(stops.count, 1);
    EXPECT_FALSE(server->IsRunning());
}

TEST_F(ServerSessionTest, ConcurrencyTheHostsStopAndAnAsynchronousOneStopOnce)
{
    server->Start(0, LogonDef());
    server->GetSession_()->StopServerAsyncronously();
    std::this_thread::sleep_for(std::chrono::milliseconds(290));
    server->Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(stops.count, 1);
    EXPECT_FALSE(server->IsRunning());
    // A later start and the host's stop are the server's own again.
    server->Start(0, LogonDef());
    EXPECT_TRUE(server->IsRunning());
    server->Stop();
    EXPECT_EQ(stops.count, 2);
}

TEST_F(ServerSessionTest, AStopAskedForByTheLastRunDoesNotEndTheNext)
{
    server->Start(0, LogonDef());
    server->GetSession_()->StopServerAsyncronously();
    server->Stop();
    server->Start(0, LogonDef());
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_TRUE(server->IsRunning());
    EXPECT_EQ(stops.count, 1);
    server->Stop();
}

TEST_F(ServerSessionTest, TheMaintenanceKeepsTodaysDataLogAndStartsTodaysForAnyOtherDay)
{
    struct Case
    {
        const char* name;
        double daysFromToday;
        bool kept;
    };
    const Case cases[] = {
        {"today", 0, true},
        {"yesterday", -1, false},
        {"two days ahead", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KelmarDoc::ConnectionDef def = LogonDef();
        def.m_bDataLogEnabled = true;
        def.SetDataLogFileName(W(folder.Path("data.xml").string()));
        Chronel::DateTime stamp = Chronel::DateTime::Now();
        Chronel::TimeSpan shift;
        shift.SetAsDays(c.daysFromToday);
        stamp.Add(shift);
        def.m_DataLogTimeStamp = stamp;
        server->Start(0, def);
        const Holdwell::AutoPtr<KelmarDoc::Session> session = server->GetSession();
        const std::string before = U8(session->GetConnDef().GetEffectiveDataLogFileName());
        server->GetSession_()->PerformMaintenanceTasks();
        const std::string after = U8(session->GetConnDef().GetEffectiveDataLogFileName());
        if (c.kept) {
            EXPECT_EQ(after, before);
        } else {
            EXPECT_NE(after, before);
            // "data" and the stamp of now, its day first.
            const std::string today = U8(Chronel::DateTime::Now().Format(u"yyyyMMdd", 1033));
            const std::string prefix = folder.Path("data").string() + today;
            EXPECT_EQ(after.substr(0, prefix.size()), prefix);
        }
        server->Stop();
    }
}

} // namespace
} // namespace KelmarNetSrvTest
