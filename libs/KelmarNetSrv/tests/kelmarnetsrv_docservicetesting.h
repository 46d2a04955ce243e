// What the tests of the server's document service share: a started server on a new
// store (SQLite, or the database of a connection string) with the users kim, wolf,
// otto and team (kim acts as team), a client of one of them bound to the calling
// thread with a connection reserved for it, as the server core does for a response
// thread, and documents of the type DOC (table KNS_DEEDS) keyed "DOC     0000000n".
#pragma once

#include "kelmarnetsrv_testing.h"

#include <kelmarnetsrv_netclienttoken.h>
#include <kelmarnetsrv_serverdocumentservice.h>
#include <kelmarnetsrv_serverlimits.h>

#include <kelmardb_dbdocument.h>

#include <kelmardoc_block.h>
#include <kelmardoc_field.h>

#include <Tablora_ConnectionPool.h>
#include <Vexbind_COMID.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <optional>

namespace KelmarNetSrvTest {

using KelmarDoc::PersistentDocumentPtr;
using KelmarNetSrv::ServerDocumentService;
using DocKey = KelmarDef::DocKey;
using DocumentDefPtrC = Holdwell::CoPtrC<KelmarDef::IDocumentDef>;

inline DocKey Key(int number)
{
    return DocKey(String(u"DOC     ") + W(std::to_string(100000000 + number).substr(1)));
}

// A client registered with the server and bound to the calling thread, its connection
// reserved, for the life of the object. The thread that started the server is the
// server's own (its client is the server's logon), so clients work on threads of
// their own (AsClient).
class BoundClient
{
public:
    BoundClient(KelmarNetSrv::Server& server, const char16_t* user) : BoundClient(server, Register(server, user)) {}
    // A client registered already; without `reserve` each piece of work reserves the
    // connection itself.
    BoundClient(KelmarNetSrv::Server& server, KelmarNetSrv::NetClientTokenPtr token, bool reserve = true)
        : m_Server(server), m_pToken(std::move(token))
    {
        EXPECT_TRUE(server.BindCurrentThreadClientToken(m_pToken->GetSessionID()));
        if (reserve)
            m_Reservation.emplace(server.GetSession()->GetServices()->GetService<Tablora::IConnectionProvider>());
    }
    static KelmarNetSrv::NetClientTokenPtr Register(KelmarNetSrv::Server& server, const char16_t* user)
    {
        const KelmarNetSrv::NetClientTokenPtr token(
            new KelmarNetSrv::NetClientToken(server.GetSession()->GetServices().Get(), KelmarUser::UserID(String(user)),
                                             Vexbind::COMID::Generate().GetString()));
        server.AddClientToken(token);
        return token;
    }
    ~BoundClient()
    {
        m_Reservation.reset();
        m_Server.UnbindCurrentThreadClientToken();
    }
    BoundClient(const BoundClient&) = delete;
    BoundClient& operator=(const BoundClient&) = delete;

private:
    KelmarNetSrv::Server& m_Server;
    KelmarNetSrv::NetClientTokenPtr m_pToken;
    std::optional<Tablora::ReserveConnectionForThread> m_Reservation;
};

class DocServiceStore : public ServerStore
{
public:
    explicit DocServiceStore(const std::string& connectionString = std::string())
        : ServerStore(connectionString)
    {
        for (const char16_t* row : {
                 u"INSERT INTO USERS (ID, NAME, DESCR) VALUES ('U-KIM', 'kim', 'Kim')",
                 u"INSERT INTO USERS (ID, NAME, DESCR) VALUES ('U-WOLF', 'wolf', 'Wolf')",
                 u"INSERT INTO USERS (ID, NAME, DESCR) VALUES ('U-OTTO', 'otto', 'Otto')",
                 u"INSERT INTO USERS (ID, NAME, DESCR) VALUES ('U-TEAM', 'team', 'Team')",
                 u"INSERT INTO REPRESENTED_USERS (REPRESENTING_USERID, REPRESENTED_USERID) VALUES ('U-KIM', "
                 u"'U-TEAM')",
             })
            database->ExecuteCommand(String(row));
        // The lock-state processor names the states by the labels of the definitions.
        std::string text = KelmarTest::ReadFile(definitions);
        const std::size_t tags = text.find("  <kx:Tags>");
        text.insert(tags, "  <kx:EnumTypeDefs>\n"
                          "    <kx:EnumTypeDef ID=\"LockState\">\n"
                          "      <kx:EnumItem Value=\"0\"><kx:DisplayLabel Language=\"0x409\" Value=\"Free\"/></kx:EnumItem>\n"
                          "      <kx:EnumItem Value=\"1\"><kx:DisplayLabel Language=\"0x409\" Value=\"Read only\"/></kx:EnumItem>\n"
                          "      <kx:EnumItem Value=\"2\"><kx:DisplayLabel Language=\"0x409\" Value=\"Locked\"/></kx:EnumItem>\n"
                          "    </kx:EnumTypeDef>\n"
                          "  </kx:EnumTypeDefs>\n");
        KelmarTest::WriteFile(definitions, text);
    }
    ~DocServiceStore() { server->Stop(); }

    void Start(const KelmarDoc::ConnectionDef& def) { server->Start(0, def); }
    void Start() { Start(LogonDef()); }

    // `work` on a new thread for a client of the user; what it raises is raised here.
    void AsClient(const char16_t* user, const std::function<void()>& work) const
    {
        std::exception_ptr raised;
        std::thread([&] {
            try {
                const BoundClient client(*server, user);
                work();
            } catch (...) {
                raised = std::current_exception();
            }
        }).join();
        if (raised)
            std::rethrow_exception(raised);
    }

    ServerDocumentService& Service() const
    {
        auto* service = dynamic_cast<ServerDocumentService*>(server->GetSession()->GetDocumentService().Get());
        EXPECT_NE(service, nullptr);
        return *service;
    }
    DocumentDefPtrC Def() const
    {
        DocumentDefPtrC def;
        EXPECT_TRUE(server->FindDocumentDef(String(u"DOC"), def));
        return def;
    }
    // A new document of the key with the title, not pooled.
    PersistentDocumentPtr Make(int number, const char16_t* title = u"Deed") const
    {
        const PersistentDocumentPtr document = Service().CreateDocument(Def(), Key(number));
        document->GetRootBlock()->CreateChildField(u"TITLE", String());
        document->GetRootBlock()->SetChildFieldValue(u"TITLE", String(title));
        return document;
    }
    // Saved by the bound client, and kept out of the pool.
    PersistentDocumentPtr Stored(int number, const char16_t* title = u"Deed") const
    {
        const PersistentDocumentPtr document = Make(number, title);
        document->SetMayAddToDocumentPool(false);
        document->Save(Markwell::XMLUTF8);
        // The index service reads the lock record after each save, which leaves it in
        // the cache; the tests change the stored lock state behind the service's back.
        Service().InvalidateDocumentLockInfo(Key(number));
        return document;
    }
    String Title(const KelmarDoc::Document& document) const
    {
        return document.GetRootBlock()->GetChildFieldValue(u"TITLE");
    }
    // One column of the key's row.
    std::string RowValue(const char16_t* column, int number)
    {
        const Lines rows = Column(*database, (String(u"SELECT ") + column + u" FROM KNS_DEEDS WHERE DOCKEY='" +
                                              Key(number).GetText() + u"'")
                                                 .c_str());
        return rows.empty() ? std::string("<no row>") : rows[0];
    }

    Holdwell::CoPtr<KelmarNetSrv::Server> server = KelmarNetSrv::Server::CreateServer(true);
};

// 8 clients save 200 documents over 4 shared keys, every other save one that may
// enter the pool, and find the keys between their saves. Every save is in the history
// or the row, each row's title is its content's, nothing waits for ever (30 s), and
// the pool stays within its bound and what the threads hold. With `reserved` each
// client keeps its own connection throughout.
inline void SaveSharedKeysFromManyThreads(DocServiceStore& store, bool reserved)
{
    constexpr int kThreads = 8, kSavesPerThread = 25, kKeys = 4;
    const Holdwell::CoPtr<Tablora::IConnectionProvider> provider =
        store.server->GetSession()->GetServices()->GetService<Tablora::IConnectionProvider>();
    store.AsClient(u"U-OTTO", [&] {
        for (int number = 1; number <= kKeys; ++number)
            store.Stored(number, u"initial");
    });
    // Registered first: the registry writes the client's row on a connection of its
    // own, and takes it under its lock, which every thread's client look-up takes too.
    std::vector<KelmarNetSrv::NetClientTokenPtr> tokens;
    for (int t = 0; t < kThreads; ++t)
        tokens.push_back(BoundClient::Register(*store.server, u"U-WOLF"));
    std::atomic<int> finished{0};
    std::atomic<int> overfull{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            try {
                const BoundClient client(*store.server, tokens[t], reserved);
                ServerDocumentService& service = store.Service();
                for (int i = 0; i < kSavesPerThread; ++i) {
                    const DocKey key = Key(1 + (t + i) % kKeys);
                    {
                        std::optional<Tablora::ReserveConnectionForThread> reservation;
                        if (!reserved)
                            reservation.emplace(provider);
                        // As a client sends it: a copy of its own, loaded from the store.
                        const KelmarDB::DBDocumentPtr sent(service.CreateDocument());
                        if (!sent->LoadByKey(store.Def(), key, {})) {
                            ADD_FAILURE() << "no row";
                            break;
                        }
                        sent->GetRootBlock()->SetChildFieldValue(
                            u"TITLE", W("t" + std::to_string(t) + "-" + std::to_string(i)));
                        sent->SetMayAddToDocumentPool(i % 2 == 0);
                        sent->Save(Markwell::XMLUTF8);
                    }
                    std::optional<Tablora::ReserveConnectionForThread> reservation;
                    if (!reserved)
                        reservation.emplace(provider);
                    PersistentDocumentPtr found;
                    if (!service.FindDocumentByKeyForUser(store.Def(), Key(1 + i % kKeys), true, found, {}))
                        ADD_FAILURE() << "not found";
                    if (service.GetPooledObjectCount() > 100 + kThreads)
                        ++overfull;
                }
            } catch (const std::exception& e) {
                ADD_FAILURE() << "thread " << t << ": " << e.what();
            }
            ++finished;
        });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (finished.load() < kThreads && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (finished.load() < kThreads) {
        ADD_FAILURE() << "deadlock: " << finished.load() << " of " << kThreads << " threads finished in 30 s";
        std::abort();
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(overfull.load(), 0);
    EXPECT_LE(store.Service().GetPooledObjectCount(), 100);

    Lines saved = Column(*store.database, u"SELECT DOCTITLE FROM KNS_DEEDS_HIST");
    for (const std::string& title : Column(*store.database, u"SELECT DOCTITLE FROM KNS_DEEDS"))
        saved.push_back(title);
    std::sort(saved.begin(), saved.end());
    Lines expected(kKeys, "initial");
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kSavesPerThread; ++i)
            expected.push_back("t" + std::to_string(t) + "-" + std::to_string(i));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(saved, expected);
    store.AsClient(u"U-OTTO", [&] {
        for (int number = 1; number <= kKeys; ++number) {
            const KelmarDB::DBDocumentPtr stored(store.Service().CreateDocument());
            ASSERT_TRUE(stored->LoadByKey(store.Def(), Key(number), {}));
            EXPECT_EQ(U8(store.Title(*stored)), store.RowValue(u"DOCTITLE", number))
                << "the row and its content agree";
        }
    });
}

} // namespace KelmarNetSrvTest
