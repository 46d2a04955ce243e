// What the tests of the server's document service share: a started server on a new
// store (SQLite, or the database of a connection string) with the users kim, wolf,
// otto and team (kim acts as team), a client of one of them bound to the calling
// thread with a connection reserved for it, as the server core does for a response
// thread, and documents of the type DOC (table KNS_DEEDS) keyed "DOC     0000000n".
#pragma once

#include "kelmarnetsrv_testing.h"

#include <kelmarnetsrv_netclienttoken.h>
#include <kelmarnetsrv_serverdocumentservice.h>

#include <kelmardb_dbdocument.h>

#include <kelmardoc_block.h>
#include <kelmardoc_field.h>

#include <Tablora_ConnectionPool.h>
#include <Vexbind_COMID.h>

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
    BoundClient(KelmarNetSrv::Server& server, const char16_t* user) : m_Server(server)
    {
        const Holdwell::CoPtr<vosk::IServiceEnvironment> services = server.GetSession()->GetServices();
        m_pToken = KelmarNetSrv::NetClientTokenPtr(new KelmarNetSrv::NetClientToken(
            services.Get(), KelmarUser::UserID(String(user)), Vexbind::COMID::Generate().GetString()));
        server.AddClientToken(m_pToken);
        EXPECT_TRUE(server.BindCurrentThreadClientToken(m_pToken->GetSessionID()));
        m_Reservation.emplace(services->GetService<Tablora::IConnectionProvider>());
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

} // namespace KelmarNetSrvTest
