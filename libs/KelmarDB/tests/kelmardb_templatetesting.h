// What the template tests share: an SQLite file with the store's own service tables
// (TEMPLATES and USERS among them, made from the built-in description through
// sqlite.xsl) and the master tables of tests/data/docstore.sql, a document session
// on it as U-KIM, and a request service with the template handler bound, which the
// environment offers beside the client template service over it. Users: those of
// the document session and U-BOB ("Bob"); U-GHOST has templates but is known to no
// user service. Every document may be read except by the users of `unreadable`.
#pragma once

#include "kelmardb_DocStoreTesting.h"
#include "kelmardb_localdatabase_schema.h"

#include "session/kelmardb_schemaresources.h"

#include <kelmar/testing/SecurityStoreStub.h>
#include <kelmar/testing/TreePaths.h>
#include <kelmardb_localdatabase.h>
#include <kelmardb_requesthandlers.h>

#include <kelmardoc_templateservice.h>

#include <KelmarSecurity_ACL.h>
#include <KelmarSecurity_Functions.h>
#include <KelmarSecurity_SecurityService.h>
#include <Tablora_DynamicRequests.h>
#include <Tablora_FieldValues.h>

#include <string>
#include <utility>
#include <vector>

namespace KelmarDBTest {

// Builds a working template service on a temporary SQLite file for a test and offers short ways to
// send requests and look at rows. SetUp goes from the file to its tables, the connection, the
// session, the security service and the request service, in that order because later parts are
// built from earlier ones. The stub store and the agent stay reachable as members, so a test can
// take away read access or grant administrator rights midway. TearDown undoes the wiring before it
// closes the connection.
class UnreadableStore : public KelmarTest::SecurityStoreStub
{
public:
    KelmarSecurity::DACLPtrC GetDocumentDACL(const DocKey&) override
    {
        // The list is built anew on each call, so users put into `unreadable` after SetUp are in
        // the next one. Each gets an entry that grants nothing.
        const Holdwell::CoPtr<KelmarSecurity::IDACL> dacl = KelmarSecurity::CreateDACL();
        for (const char16_t* user : unreadable)
            dacl->AddACE(KelmarUser::SIDSpec::UID(KelmarUser::UserID(user)), KelmarDef::None);
        return dacl;
    }
    // The owner is not the session's user, so U-KIM cannot come to a document by owning it.
    KelmarUser::UserID GetDocumentOwner(const DocKey&) override { return KelmarUser::UserID(u"U-ADMIN"); }
    KelmarSecurity::DACLPtrC GetTableDACL(const StringW&) override { return KelmarSecurity::CreateDACL(); }

    // These are bare pointers, so the names must outlive their use here; string literals do.
    std::vector<const char16_t*> unreadable;
};

// The client agent with an administrator flag of the test's.
class TemplateAgent : public KelmarTest::ClientAgent
{
public:
    // Read on each call, so a test can switch the user to administrator between two requests.
    bool IsClientAdmin() const override { return admin; }
    bool admin = false;
};

using Param = std::pair<const char16_t*, ZEPT::VariantValue>;

class TemplateStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const String file(path.string().c_str());
        KelmarDB_MSAccessHelpers::CreateEmptyDatabase(file, u"system.mdw", u"admin");
        // TEMPLATES and USERS as the built-in description of the service tables
        // gives them.
        const std::u16string description(
            KelmarDB_SqlScriptGen::LoadTableDescription(KelmarDB_SqlScriptGen::IDR_SQLSCRIPTGEN_SERVICETABLES)
                .c_str());
        std::u16string tables;
        // Cuts the two table elements out of the description by text search. The quote after the
        // name keeps a longer name with the same beginning from matching. A name that is absent
        // makes substr throw, and SetUp fails.
        for (const char16_t* name : {u"TEMPLATES", u"USERS"}) {
            const std::size_t start = description.find(u"<Table Name=\"" + std::u16string(name) + u"\"");
            const std::size_t end = description.find(u"</Table>", start);
            // The 8 is the length of "</Table>", so the closing tag stays with the element.
            tables += description.substr(start, end + 8 - start);
        }
        // Cut out, the elements have lost their surroundings, so they get the enclosing elements
        // back before the style sheet turns them into SQL.
        const String script = KelmarDB_MSAccessHelpers::GenerateSQLSchema(
            String((u"<DatabaseDefinition><Tables>" + tables + u"</Tables></DatabaseDefinition>").c_str()),
            String((KelmarTest::TreePath(KELMARDB_STYLESHEETS) + "/sqlite.xsl").c_str()));
        KelmarDB_MSAccessHelpers::UploadSqlSchema(
            KelmarDB_MSAccessHelpers::GenerateConnectionString(u"admin", file), script);
        connection = Tablora::DBConnection::Create(false);
        connection->Open(SQLiteConnString(path));
        RunScript(*connection, "docstore.sql");
        definitions = LoadDefinitions();
        session = Holdwell::AutoPtr<DocSession>(new DocSession(connection, definitions, u"U-KIM"));
        // Requests that name a user find "Bob" through this row. U-GHOST must not be added, or the
        // check of a user without a name would lose its case.
        session->users->users.push_back(KelmarTest::MakeRow({{u"ID", u"U-BOB"}, {u"NAME", u"Bob"}}));
        DocEnvironment& environment = *session->environment;
        agent->userID = u"U-KIM";
        // The environment's own agent goes first, so that IClientAgent leads to the test's agent
        // and its `admin` flag.
        environment.RemoveAgent();
        environment.Offer(uuidT<KelmarUser::IClientAgent>::uuid(),
                          static_cast<KelmarUser::IClientAgent*>(agent.Get()));
        security = KelmarSecurity::Create_SecurityService(
            &environment, Holdwell::CoPtr<KelmarSecurity::ISecurityServiceImpl>(store));
        environment.Offer(uuidT<KelmarSecurity::ISecurityService>::uuid(), security.Get());
        requests = Tablora::CreateDynamicRequestService(&environment);
        // The URI has to be the one that Request sets, or the requests do not reach this handler.
        Holdwell::CoPtr<Askwell::IDynamicRequestHandlerBinder>(requests)->BindHandler(
            u"Kelmar/DocumentTemplateService",
            KelmarDB::CreateDynamicRequestHandler_DocumentTemplateService(&environment));
        environment.Offer(uuidT<Askwell::IDynamicRequestService>::uuid(), requests.Get());
        templates = KelmarDoc::CreateTemplateService(&environment);
        environment.Offer(uuidT<KelmarDoc::ITemplateService>::uuid(), templates.Get());
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even after SetUp has thrown, and then the session, and perhaps
        // the connection, does not exist.
        if (!session)
            return;
        // The environment offers services that were themselves created with its address, so the
        // offers are withdrawn before either side is released. The connection is closed last,
        // after the session and the services built over it.
        session->environment->ClearOffers();
        templates = nullptr;
        requests = nullptr;
        session = nullptr;
        security = nullptr;
        connection->Close();
    }

    // The request to the template service, executed.
    Holdwell::CoPtr<Askwell::IDynamicRequest> Run(const char16_t* name,
                                                  const std::vector<Param>& params) const
    {
        // Returned after Execute, so the caller can read the results from the request. An error
        // raised by the handler leaves through here, which is what the tests catch with
        // RaisedText.
        const Holdwell::CoPtr<Askwell::IDynamicRequest> request = Request(name, params);
        request->Execute();
        return request;
    }
    Holdwell::CoPtr<Askwell::IDynamicRequest> Request(const char16_t* name,
                                                      const std::vector<Param>& params) const
    {
        const Holdwell::CoPtr<Askwell::IDynamicRequest> request = requests->CreateRequest();
        request->SetURI(u"Kelmar/DocumentTemplateService");
        request->SetName(name);
        for (const Param& param : params)
            request->SetParam(param.first, param.second);
        return request;
    }

    // A template row: `user` " " for a common template.
    void AddTemplate(const char16_t* id, const char16_t* title, const char16_t* user,
                     const std::string& content = "<x/>")
    {
        // Writes past the service, so a test can set up states that its rules would refuse, such
        // as a title held twice. `user` fills creator, owner and user alike.
        InsertRow(*connection, u"TEMPLATES",
                  {{u"ID", ZEPT::VariantValue(String(id))},
                   {u"DOCDEF", ZEPT::VariantValue(String(u"DOC"))},
                   {u"DOCTITLE", ZEPT::VariantValue(String(title))},
                   {u"CRDATE", ZEPT::VariantValue(Date(2026, 5, 1))},
                   {u"CHDATE", ZEPT::VariantValue(Date(2026, 5, 1))},
                   {u"CREATORID", ZEPT::VariantValue(String(user))},
                   {u"OWNERID", ZEPT::VariantValue(String(user))},
                   {u"BLOB", Bytes(content)},
                   {u"BLOBLEN", ZEPT::VariantValue(static_cast<int>(content.size()))},
                   {u"BLOBENCODING", ZEPT::VariantValue(1)},
                   {u"USERID", ZEPT::VariantValue(String(user))},
                   {u"CATALOGKEY", ZEPT::VariantValue(String(u" "))}});
    }

    // Each row of the statement, its columns joined by "|".
    std::vector<std::string> Rows(const std::string& sql) const
    {
        // The qualified name is needed: a plain Rows would find this member and not the function
        // of the namespace.
        return KelmarDBTest::Rows(Holdwell::CoPtr<Tablora::IConnection>(connection), sql);
    }
    // "ID|DOCTITLE|USERID" of every template, by ID.
    std::vector<std::string> Templates() const
    {
        return Rows("SELECT ID, DOCTITLE, USERID FROM TEMPLATES ORDER BY ID");
    }
    // The stored blob's bytes.
    std::string StoredBlob(const std::string& sql) const
    {
        const Holdwell::CoPtr<Tablora::IRecordset> set =
            connection->OpenRecordset(String(sql.c_str()), adOpenStatic, adLockReadOnly, adUseClient);
        // Keeps a missing row apart from an empty blob.
        if (set->GetEOF())
            return "<no row>";
        Textura::StringT<char> bytes;
        // Index 0 means that the statement has to select the blob as its first column; rows after
        // the first are not looked at.
        set->GetFields()->GetBlobValue(0, bytes);
        // Built with the length, because the bytes may contain zeros.
        return std::string(bytes.c_str(), static_cast<std::size_t>(bytes.Length()));
    }

    // Members are initialised in the order of declaration, so `folder` must stay ahead of `path`.
    // They are destroyed in reverse, so the folder goes after the connection to the file in it.
    KelmarTest::TemporaryFolder folder{"kelmardb-templates"};
    std::filesystem::path path = folder.Path("store.db");
    Holdwell::CoPtr<Tablora::DBConnection> connection;
    KelmarDef::DefinitionSetPtr definitions;
    Holdwell::AutoPtr<DocSession> session;
    Holdwell::CoPtr<TemplateAgent> agent{new Holdwell::UnknownImplT<TemplateAgent>};
    Holdwell::CoPtr<UnreadableStore> store{new Holdwell::UnknownImplT<UnreadableStore>};
    Holdwell::CoPtr<KelmarSecurity::ISecurityService> security;
    Holdwell::CoPtr<Askwell::IDynamicRequestService> requests;
    Holdwell::CoPtr<KelmarDoc::ITemplateService> templates;
};

} // namespace KelmarDBTest
