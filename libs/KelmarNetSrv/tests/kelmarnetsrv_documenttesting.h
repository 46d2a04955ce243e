// What the tests of the document requests share: a started server on the store of
// ServerStore with a third user ("kim", no administrator), two logged-on clients, the
// deeds it stores, the permission rows it writes, and the requests of a client over
// HTTP with their answers read back.
#pragma once

#include "kelmarnetsrv_rawhttp.h"
#include "kelmarnetsrv_testing.h"

#include <kelmarnetsrv_netclienttoken.h>

#include <kelmardoc_documentservice.h>
#include <kelmardoc_enums.h>
#include <kelmardoc_persistentdocument.h>
#include <kelmardoc_xmldocreader.h>

#include <KelmarDef_Enums.h>
#include <Tablora_ConnectionPool.h>
#include <Vexbind_COMID.h>

#include <string>

namespace KelmarNetSrvTest {

// A logged-on client: its token in the server's registry and the session id that
// every request of the client carries. Registered as the logon registers a client,
// without the logon request.
struct LoggedOnClient
{
    std::string sessionID;
    KelmarNetSrv::NetClientTokenPtr token;
};

inline LoggedOnClient LogOn(KelmarNetSrv::Server& server, const char16_t* userID)
{
    LoggedOnClient client;
    const String sessionID = Vexbind::COMID::Generate().GetString();
    client.sessionID = U8(sessionID);
    client.token = KelmarNetSrv::NetClientTokenPtr(new KelmarNetSrv::NetClientToken(
        server.GetSession()->GetServices().Get(), KelmarUser::UserID(String(userID)), sessionID));
    server.AddClientToken(client.token);
    return client;
}

inline int Count(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class DocumentServer : public ServerStore
{
public:
    // `serverObject`, when given, is the server to start (a test's own kind, its
    // session set); else the server's own kind.
    explicit DocumentServer(const std::string& connectionString = std::string(),
                            const std::string& definitionsFile = "kelmarnetsrv_defs.xml",
                            Holdwell::CoPtr<KelmarNetSrv::Server> serverObject = {})
        : ServerStore(connectionString, definitionsFile),
          server(serverObject ? serverObject : KelmarNetSrv::Server::CreateServer(true))
    {
        database->ExecuteCommand(
            String(u"INSERT INTO USERS (ID, NAME, DESCR) VALUES ('U-KIM', 'kim', 'Kim Bauer')"));
        server->SetBindAddress("127.0.0.1");
        server->SetProductVersion_("");
    }
    ~DocumentServer() { server->Stop(); }

    // Starts on a port of the platform's choice; the clients log on afresh.
    void Start()
    {
        server->Start(0, LogonDef());
        port = server->_GetPortNumber();
        kim = LogOn(*server, u"U-KIM");
        admin = LogOn(*server, u"U-ADMIN");
    }

    Answer Send(const LoggedOnClient& client, const std::string& type, const std::string& inside,
                const std::string& attributes = std::string()) const
    {
        Headers headers = Framework();
        headers.emplace_back("X-Kelmar-Session-ID", client.sessionID);
        return Post(port, "", headers, Envelope(type, inside, attributes));
    }

    Holdwell::CoPtr<Tablora::IConnectionProvider> Provider() const
    {
        return server->GetSession()->GetServices()->GetService<Tablora::IConnectionProvider>();
    }
    Holdwell::AutoPtr<KelmarDoc::DocumentService> Service() const
    {
        return server->GetSession()->GetDocumentService();
    }
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> Def() const { return server->GetDocumentDef(u"DOC"); }

    // A deed saved by the server's own logon ("admin", its owner); its key's text.
    std::string Store(int number, const char16_t* title,
                      KelmarDoc::DocumentStatusEnum status = KelmarDoc::dsUpdated) const
    {
        const Tablora::ReserveConnectionForThread reservation(Provider());
        const KelmarDef::DocKey key(u"DOC", W(std::to_string(number)));
        const KelmarDoc::PersistentDocumentPtr document = server->GetSession()->CreateDocument(Def(), key);
        document->GetRootBlock()->CreateChildField(u"TITLE", String());
        document->GetRootBlock()->SetChildFieldValue(u"TITLE", String(title));
        document->SetDocumentStatus(status);
        document->Save(Markwell::XMLUTF8);
        return U8(key.GetText());
    }
    // The pooled document of the key, loaded when no one holds it.
    KelmarDoc::PersistentDocumentPtr Find(const std::string& key) const
    {
        const Tablora::ReserveConnectionForThread reservation(Provider());
        KelmarDoc::PersistentDocumentPtr document;
        if (!Service()->FindDocumentByKey(Def(), KelmarDef::DocKey(W(key)), document,
                                          KelmarDoc::DocumentService::StringArrayPtr(), false))
            ADD_FAILURE() << "no document " << key;
        return document;
    }
    // The document as its row holds it, loaded apart from the pool.
    KelmarDoc::PersistentDocumentPtr Stored(const std::string& key) const
    {
        const Tablora::ReserveConnectionForThread reservation(Provider());
        const KelmarDoc::PersistentDocumentPtr document = Service()->CreateDocument();
        document->SetMayAddToDocumentPool(false);
        EXPECT_TRUE(document->LoadByKey(Def(), KelmarDef::DocKey(W(key)), {})) << key;
        return document;
    }
    // The document element of a "GetDocument" answer, read by the document reader.
    KelmarDoc::PersistentDocumentPtr ReadBack(const std::string& answer) const
    {
        const std::size_t begin = answer.find("<kx:Document ");
        const std::size_t end = answer.rfind("</kx:Document>");
        const KelmarDoc::PersistentDocumentPtr document = Service()->CreateDocument();
        document->SetMayAddToDocumentPool(false);
        if (begin == std::string::npos || end == std::string::npos) {
            ADD_FAILURE() << "no document in " << answer;
            return document;
        }
        const std::string element = answer.substr(begin, end + 14 - begin);
        const Holdwell::AutoPtr<KelmarDoc::XMLDocReader> reader = Service()->CreateXMLDocReader();
        reader->SetWorkWithPoolAllowed(false);
        EXPECT_TRUE(reader->ReadSingleDocumentFromByteArray(element.data(), static_cast<int>(element.size()),
                                                            server->GetDefinitionSet(), document,
                                                            Markwell::XMLUTF8))
            << element;
        return document;
    }
    // "TAG=value" of each field of the root block, in order.
    static Lines Fields(const KelmarDoc::PersistentDocumentPtr& document)
    {
        Lines fields;
        if (!document || !document->HasRootBlock())
            return fields;
        const KelmarDoc::BlockPtrC root = document->GetRootBlock();
        for (int i = 0; i < root->GetChildFieldCount(); ++i)
            fields.push_back(U8(root->GetChildField(i)->GetTagID()) + "=" + U8(root->GetChildFieldValue(i)));
        return fields;
    }
    Lines Keys() const { return Column(*database, u"SELECT DOCKEY FROM KNS_DEEDS ORDER BY DOCKEY"); }

    // The deed locked by the server's own logon ("admin").
    void Lock(const std::string& key) const
    {
        const Tablora::ReserveConnectionForThread reservation(Provider());
        Service()->SetDocumentLock(Def(), KelmarDef::DocKey(W(key)), KelmarDoc::lsReadOnly);
    }

    Holdwell::CoPtr<KelmarNetSrv::Server> server;
    int port = -1;
    LoggedOnClient kim;
    LoggedOnClient admin;
};

} // namespace KelmarNetSrvTest
