// The document server on a store with one writer (SQLite), from real clients on
// loopback: saves of one client while another logs on and off, a transaction a client
// leaves open while another logs on, and the ends the server gives such a transaction
// (its time-out, the client's logoff, the end of its session, the server's stop). The
// users: kim and otto, ordinary users.
#include "kelmarnetcli_storecases.h"

#include <kelmarnetcli_netconnectionservice.h>

#include <kelmardoc_transactionservice.h>

#include <Tablora_Connection.h>
#include <Tablora_FieldValues.h>
#include <kelmar/testing/Eventually.h>
#include <kelmar/testing/LoopbackKelmarServer.h>
#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace KelmarNetCliTest;
using namespace KelmarNetCli;
using KelmarTest::LoopbackKelmarServer;
using StoreCases::LogOn;
using StoreCases::SessionPtr;
using DocKey = KelmarDef::DocKey;
using Clock = std::chrono::steady_clock;

// How long a test waits for what must end by itself; far beyond any loaded machine.
constexpr auto kGuard = std::chrono::minutes(4);

DocKey Deed(int number)
{
    std::string digits = std::to_string(number);
    digits.insert(0, 8 - digits.size(), '0');
    return DocKey(Wide("DOC     " + digits));
}

std::string Narrow(const WStr& text)
{
    return Text(Str(text));
}

class ServerLocks : public ::testing::Test
{
protected:
    ServerLocks() : server({{"U-KIM", "kim", "secret"}, {"U-OTTO", "otto", "geheim"}}, true) {}
    ~ServerLocks() override
    {
        for (const SessionPtr& session : sessions)
            if (session->IsLoggedOn())
                session->Logoff();
        sessions.clear();
        server.Stop();
        server.Server().SetOnLogMessage_(KelmarNetSrv::Server::LogEvent());
        if (m_pStore)
            m_pStore->Close();
    }

    void Start(int transactionTimeoutMs = 30000)
    {
        KelmarNetSrv::ServerLimits limits = server.Server().GetServerLimits();
        limits.TransactionTimeoutMs = transactionTimeoutMs;
        server.Server().SetServerLimits(limits);
        KelmarNetSrv::Server::LogEvent receiver;
        receiver.Bind<ServerLocks, &ServerLocks::Log>(this);
        server.Server().SetOnLogMessage_(receiver);
        server.Start();
        definitions = server.ReadDefinitions();
    }
    SessionPtr Session(const std::string& user, const std::string& password)
    {
        sessions.push_back(LogOn(server, user, password, definitions));
        return sessions.back();
    }
    // A new deed of the session with a title, saved.
    static void Save(const SessionPtr& session, int number)
    {
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
        EXPECT_TRUE(session->GetDefinitionSet()->FindDocumentDef(u"DOC", def));
        const KelmarDoc::PersistentDocumentPtr document =
            session->GetDocumentService()->CreateDocument(def, Deed(number));
        document->GetRootBlock()->CreateChildField(u"TITLE", Wide("Deed " + std::to_string(number)));
        document->Save(Markwell::XMLUTF8);
    }
    static Holdwell::CoPtr<KelmarDoc::ITransactionService> Transactions(const SessionPtr& session)
    {
        return session->GetService<KelmarDoc::ITransactionService>();
    }
    // The keys of the stored deeds, read on a connection of the test's own.
    std::vector<std::string> Stored()
    {
        if (!m_pStore) {
            m_pStore = Tablora::DBConnection::Create(false);
            m_pStore->Open(server.StoreConnectionString());
        }
        std::vector<std::string> keys;
        const Holdwell::CoPtr<Tablora::IRecordset> set = m_pStore->OpenRecordset(
            WStr(u"SELECT DOCKEY FROM KNS_DEEDS ORDER BY DOCKEY"), adOpenStatic, adLockReadOnly, adUseClient);
        for (; !set->GetEOF(); set->MoveNext())
            keys.push_back(Narrow(Tablora::GetStringValue(Tablora::FieldsC(set->GetFields()), 0)));
        return keys;
    }
    void LeaveWithTransactionOpen(const std::function<void(const SessionPtr&)>& leave);
    std::vector<std::string> LogLines()
    {
        const std::lock_guard<std::mutex> lock(m_LogMutex);
        return m_Log;
    }
    // otto's logon and logoff on a thread of its own: "" or the failure's text.
    std::future<std::string> OttoLogsOnAndOff()
    {
        return std::async(std::launch::async, [this] {
            try {
                const NetConnectionPtr connection = CreateNetConnection();
                connection->Open(server.ConnectionString("otto", "geheim"), u"UserLogon");
                connection->Close(crNormal);
                return std::string();
            } catch (const Faulter::InformativeException& e) {
                return std::string(e.what());
            }
        });
    }

    LoopbackKelmarServer server;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions;
    std::vector<SessionPtr> sessions;

private:
    void Log(KelmarNetSrv::Server*, const Textura::LightStringT<char16_t>& text)
    {
        const std::lock_guard<std::mutex> lock(m_LogMutex);
        m_Log.push_back(Narrow(WStr(text)));
    }

    Holdwell::CoPtr<Tablora::DBConnection> m_pStore;
    std::mutex m_LogMutex;
    std::vector<std::string> m_Log;
};

// Every request looks its client up in the registry, a save inside its transaction as
// well; a logon's row must not wait for a save's write lock while it holds the
// registry.
TEST_F(ServerLocks, ConcurrencySaversAndLogonLoopsAllGoOnAndEveryAcknowledgedSaveIsStored)
{
    Start();
    constexpr int kSavers = 4;
    constexpr int kSaves = 25;
    constexpr int kLogonLoops = 4;
    std::vector<SessionPtr> savers;
    for (int s = 0; s < kSavers; ++s)
        savers.push_back(Session("kim", "secret"));
    std::atomic<int> saving{kSavers};
    std::mutex mutex;
    std::vector<std::string> acknowledged;
    std::vector<std::string> failures;
    std::vector<std::thread> threads;
    for (int s = 0; s < kSavers; ++s)
        threads.emplace_back([&, s] {
            for (int i = 1; i <= kSaves; ++i) {
                const int number = s * 1000 + i;
                const std::string failure = KelmarTest::RaisedTextOr([&] { Save(savers[s], number); }, "");
                const std::lock_guard<std::mutex> lock(mutex);
                if (failure.empty())
                    acknowledged.push_back(Narrow(Deed(number).GetText()));
                else
                    failures.push_back("save " + std::to_string(number) + ": " + failure);
            }
            --saving;
        });
    const Clock::time_point guard = Clock::now() + kGuard;
    std::atomic<int> logons{0};
    for (int l = 0; l < kLogonLoops; ++l)
        threads.emplace_back([&] {
            while ((saving > 0 || logons < 2 * kLogonLoops) && Clock::now() < guard) {
                const NetConnectionPtr connection = CreateNetConnection();
                const std::string failure = KelmarTest::RaisedTextOr(
                    [&] {
                        connection->Open(server.ConnectionString("otto", "geheim"), u"UserLogon");
                        connection->Close(crNormal);
                    },
                    "");
                ++logons;
                if (!failure.empty()) {
                    const std::lock_guard<std::mutex> lock(mutex);
                    failures.push_back("logon: " + failure);
                }
            }
        });
    // A freeze ends with the statements' time-outs: as failures of the logons or saves.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_TRUE(failures.empty()) << failures.size() << " failures, the first: " << failures.front();
    std::sort(acknowledged.begin(), acknowledged.end());
    EXPECT_EQ(acknowledged.size(), std::size_t{kSavers * kSaves});
    EXPECT_EQ(Stored(), acknowledged);
}

// A client's open transaction holds SQLite's write lock: the next logon waits for it
// outside the registry, every other request goes on, and the time-out ends it.
TEST_F(ServerLocks, ConcurrencyAnOpenTransactionIsRolledBackAtItsTimeOutWhileALogonWaitsAndOthersGoOn)
{
    Start(2000);
    const SessionPtr kim = Session("kim", "secret");
    const SessionPtr otto = Session("otto", "geheim");
    Save(otto, 1);
    Transactions(kim)->BeginTransaction();
    Save(kim, 2);
    std::future<std::string> logon = OttoLogsOnAndOff();
    // Reads of other clients and kim's own requests are answered meanwhile.
    EXPECT_TRUE(Transactions(kim)->InTransaction());
    EXPECT_FALSE(Transactions(otto)->InTransaction());
    EXPECT_TRUE(otto->DocumentExists(server.Server().GetDocumentDef(u"DOC"), Deed(1)));
    ASSERT_EQ(logon.wait_for(kGuard), std::future_status::ready);
    EXPECT_EQ(logon.get(), "");

    EXPECT_FALSE(Transactions(kim)->InTransaction());
    EXPECT_EQ(KelmarTest::RaisedText([&] { Transactions(kim)->CommitTransaction(); }),
              "The server has rolled back the transaction: it was open for longer than 2 seconds.");
    // Told once: the next transaction is the client's own again.
    Transactions(kim)->BeginTransaction();
    Save(kim, 3);
    Transactions(kim)->CommitTransaction();
    EXPECT_EQ(Stored(), (std::vector<std::string>{"DOC     00000001", "DOC     00000003"}));
    const std::vector<std::string> log = LogLines();
    EXPECT_EQ(
        std::count(log.begin(), log.end(),
                   "The transaction of user 'kim' was rolled back: it was open for longer than 2 seconds."),
        1);
}

// The client goes with its transaction open: nothing of it is kept, and the write lock
// is free for the next client at once.
void ServerLocks::LeaveWithTransactionOpen(const std::function<void(const SessionPtr&)>& leave)
{
    const SessionPtr kim = Session("kim", "secret");
    Transactions(kim)->BeginTransaction();
    Save(kim, 1);
    leave(kim);
    EXPECT_TRUE(server.ClientRows().empty());
    EXPECT_TRUE(Stored().empty());
    const SessionPtr otto = Session("otto", "geheim");
    Save(otto, 2);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"DOC     00000002"}));
}

TEST_F(ServerLocks, ATransactionLeftOpenIsRolledBackWhenItsClientLogsOff)
{
    Start(600000);
    LeaveWithTransactionOpen([](const SessionPtr& kim) { kim->Logoff(); });
}

// What the keep-alive check does with a client idle too long.
TEST_F(ServerLocks, ATransactionLeftOpenIsRolledBackWhenTheServerEndsItsSession)
{
    Start(600000);
    LeaveWithTransactionOpen([&](const SessionPtr& kim) {
        KelmarNetSrv::Server::ClientTokenPtr token;
        ASSERT_TRUE(server.Server().FindClientTokenBySessionID(
            kim->GetConnectionService_()->GetConnection()->GetSessionID().GetString(), token));
        server.Server().RemoveClientToken(token, true);
    });
}

// A stop rolls back the open transactions first: nothing waits on the store for it,
// and a logon that waited for the write lock meanwhile registers nobody.
TEST_F(ServerLocks, ConcurrencyAStopRollsBackAnOpenTransactionAndRefusesTheLogonThatWaitedForIt)
{
    Start(600000);
    const SessionPtr kim = Session("kim", "secret");
    Transactions(kim)->BeginTransaction();
    Save(kim, 1);
    std::future<std::string> logon = OttoLogsOnAndOff();
    // The logon's row waits for kim's write lock (or the logon has not begun yet).
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    server.Stop();
    ASSERT_EQ(logon.wait_for(kGuard), std::future_status::ready);
    EXPECT_NE(logon.get(), "");
    EXPECT_EQ(server.Server().GetClientTokenCount(), 0);
    EXPECT_TRUE(server.ClientRows().empty());
    EXPECT_TRUE(Stored().empty());
}

} // namespace
