// The handler of "Kelmar/DocumentTemplateService": lists, counts, renames and deletes
// the templates of TEMPLATES and saves new ones, from a stored document (copied by
// the database, row to row) or from content the client sends.
//
// Naming rules, checked for a new template saved without "OverwriteTemplate" and for
// a rename: a private template's title differs from its owner's other private
// templates and from every common one; a common template's title differs from every
// other template's, and a clash with a user's private template names that user.
//
// What a client may send is checked before anything runs, since on the document
// server these requests come over the network:
// - "Table" is used only when it is a safe SQL name of an existing table with the
//   nine standard template columns; otherwise TEMPLATES is read.
// - "Filter", "SelectColumns" and "OrderBy" pass the client-text check of the
//   document selections against that table.
// - A private template (USERID not a single blank) is deleted, renamed or
//   overwritten only by its owner or an administrator; a client (IClientRequestOrigin)
//   sees only the common templates and its own.
// - A client deletes, renames or overwrites a common template only as an administrator
//   or with the write right that the entries stored for the templates' table in
//   TABLE_PERMISSIONS2 give (as for the thesauri: the tables' default, which grants
//   everybody everything, does not count); a new common template is anybody's to add.
// - A stored document is copied into a template only for a user who may read it.
//
// The handler keeps no state and takes no lock; the two save requests run in a
// transaction of their own, nested in whatever the caller holds on the connection.
#include "kelmardb_templates.h"

#include "docstore/kelmardb_sqltext.h"
#include "kelmardb_clientrights.h"
#include "kelmardb_requesthandler.h"
#include "kelmardb_requeststatements.h"
#include "session/kelmardb_resources.h"

#include <kelmardb_requesthandlers.h>

#include <kelmardoc_session.h>
#include <kelmardoc_templateservice.h>

#include <Askwell_Filter.h>
#include <Askwell_QueryParam.h>
#include <Askwell_RequestParams.h>
#include <Faulter_Errors.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_Keys.h>
#include <KelmarSecurity_Functions.h>
#include <KelmarUser_Functions.h>
#include <Lexmoor_SqlName.h>
#include <Tablora_Command.h>
#include <Tablora_FieldValues.h>
#include <Tablora_Transaction.h>

namespace KelmarDB {

namespace {

using namespace KelmarDB_Templates_Impl;
using namespace RequestStatements;

constexpr char kFile[] = "source\\kelmardb_drh_templateservice";
// The user ID of no user: the USERID of a common template.
const char16_t kNullUserID[] = u" ";

String Quoted(const String& text)
{
    return text.Quote(u'"', u'\\');
}

bool HasRow(const RecordsetPtr& rows)
{
    return !rows.IsNull() && !rows->IsEmpty() && !rows->GetEOF();
}

// The first column of the first row as an integer (0 without a row).
int FirstInt(const CommandPtr& command)
{
    const RecordsetPtr rows = Open(command);
    Assert(!rows.IsNull() && !rows->IsEmpty(), "!pRS.IsEmpty() && !pRS->IsEmpty()", kFile, __LINE__);
    return rows->GetEOF() ? 0 : Tablora::GetIntValue(rows->GetFields(), 0);
}

// "OverwriteTemplate", false unless the request carries it.
bool OverwriteParam(const RequestPtrC& request)
{
    return request->ContainsParam(u"OverwriteTemplate") && BoolParam(request, u"OverwriteTemplate");
}

// An empty catalogue key is stored as a single blank.
String CatalogKeyParam(const RequestPtrC& request)
{
    const String key = TextParam(request, u"CATALOGKEY");
    return key.IsEmpty() ? String(u" ") : key;
}

// A stored template's USERID, CREATORID and OWNERID; false when no row has the ID.
struct TemplateOwners
{
    String user;
    String creator;
    String owner;
};

bool ReadTemplateOwners(const ConnectionPtr& connection, const String& id, TemplateOwners& owners)
{
    const CommandPtr read = Statement(connection, u"SELECT USERID, CREATORID, OWNERID FROM {" +
                                                      TemplatesTableName() + u"} WHERE ID=?");
    Bind(read, u"ID", Value(id));
    const RecordsetPtr rows = Open(read);
    if (!HasRow(rows))
        return false;
    const Tablora::FieldsC fields(rows->GetFields());
    owners.user = Tablora::GetStringValue(fields, 0);
    owners.creator = Tablora::GetStringValue(fields, 1);
    owners.owner = Tablora::GetStringValue(fields, 2);
    return true;
}

bool IsPrivateUser(const String& userID)
{
    return !userID.IsEmpty() && userID.Compare(kNullUserID) != 0;
}

} // namespace

class DRH_TemplateService : public DynamicRequestHandlerBase
{
public:
    explicit DRH_TemplateService(vosk::IServiceEnvironment* environment)
        : DynamicRequestHandlerBase(environment)
    {
        RegisterRequest(u"DeleteDocTemplate",
                        Callback<&DRH_TemplateService::ExecuteRequest_DeleteDocTemplate>(this));
        RegisterRequest(u"GetDocTemplatesCount",
                        Callback<&DRH_TemplateService::ExecuteRequest_GetDocTemplatesCount>(this));
        RegisterRequest(u"RenameDocTemplate",
                        Callback<&DRH_TemplateService::ExecuteRequest_RenameDocTemplate>(this));
        RegisterRequest(u"SaveDocumentAsTemplate",
                        Callback<&DRH_TemplateService::ExecuteRequest_SaveDocumentAsTemplate>(this));
        RegisterRequest(u"SaveDocumentContentAsTemplate",
                        Callback<&DRH_TemplateService::ExecuteRequest_SaveDocumentContentAsTemplate>(this));
        RegisterRequest(u"SelectTemplates",
                        Callback<&DRH_TemplateService::ExecuteRequest_SelectTemplates>(this));
        RegisterRequest(u"SelectTemplateProxies",
                        Callback<&DRH_TemplateService::ExecuteRequest_SelectTemplates>(this));
    }

private:
    void ExecuteRequest_DeleteDocTemplate(Results& results, Request request, Context context);
    void ExecuteRequest_GetDocTemplatesCount(Results& results, Request request, Context context);
    void ExecuteRequest_RenameDocTemplate(Results& results, Request request, Context context);
    void ExecuteRequest_SaveDocumentAsTemplate(Results& results, Request request, Context context);
    void ExecuteRequest_SaveDocumentContentAsTemplate(Results& results, Request request, Context context);
    void ExecuteRequest_SelectTemplates(Results& results, Request request, Context context);

    Holdwell::AutoPtr<TemplateBlobTable> GetTemplateBlobTable(const String& tableName) const;
    RecordsetPtr SelectRows_(const KelmarDoc::TemplateQuery& query, const ConnectionPtr& connection) const;
    void CheckTemplateNameCollision(const ConnectionPtr& connection, const String& userID,
                                    bool privateTemplate, const String& templateID,
                                    const String& title) const;
    // Raises unless the current user may change the template: a private one is its
    // owner's (and an administrator's), a common one a client changes with the
    // templates' table's write right (CheckMayChangeCommon_).
    void CheckTemplateOwner(const String& templateID, const String& templateUser, const String& userID,
                            const ConnectionPtr& connection) const;
    // Raises (code 18) unless the caller may change the common template named.
    void CheckMayChangeCommon_(const ConnectionPtr& connection, const String& name) const;
    // The query narrowed to the templates a client sees: the common ones and its own.
    void CheckVisible_(KelmarDoc::TemplateQuery& query) const;
    String CurrentUserID_() const;
    // What both saves check once their parameters are read: a logged-on session and
    // a TEMPLATES table. Gives the current user's ID.
    String BeginSave_(const ConnectionPtr& connection) const;
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> FindDocumentDef_(const String& id) const;
};

// ---- queries -----------------------------------------------------------------------

Holdwell::AutoPtr<TemplateBlobTable> DRH_TemplateService::GetTemplateBlobTable(const String& tableName) const
{
    Assert(!tableName.IsEmpty(), "!::IsEmpty(tableName)", kFile, __LINE__);
    return Holdwell::AutoPtr<TemplateBlobTable>(new TemplateBlobTable(GetEnvironment(), tableName));
}

RecordsetPtr DRH_TemplateService::SelectRows_(const KelmarDoc::TemplateQuery& query,
                                              const ConnectionPtr& connection) const
{
    const Holdwell::AutoPtr<TemplateBlobTable> table = GetTemplateBlobTable(query.GetTableName());
    Assert(!table.IsNull(), "!pBlobTable.IsEmpty()", kFile, __LINE__);
    const CommandPtr command = Tablora::CreateCommand(ConnectionPtrC(connection));
    table->GenerateCommand(query, command);
    return Open(command);
}

void DRH_TemplateService::CheckVisible_(KelmarDoc::TemplateQuery& query) const
{
    const ClientRights rights(GetEnvironment());
    if (rights.IsUnrestricted())
        return;
    // Common: no user, an empty one or the single blank the store writes for it.
    const Holdwell::CoPtrC<Askwell::IFilter> visible(
        Askwell::ParametrizedFilter::Create(u"(USERID IS NULL OR USERID='' OR USERID=' ' OR USERID=?)",
                                            Askwell::QueryParam(u"USERID", Value(rights.GetUserID().Get()))));
    query.SetFilter(Holdwell::CoPtrC<Askwell::IFilter>(Askwell::And(visible, query.GetFilter())));
}

void DRH_TemplateService::ExecuteRequest_GetDocTemplatesCount(Results& results, Request request,
                                                              Context context)
{
    const ConnectionPtr connection = GetRequestConnection(context);
    const Holdwell::AutoPtr<KelmarDoc::TemplateQuery> query = CreateTemplateQuery(request, *connection);
    CheckVisible_(*query);
    query->SetSelectColumns(u"COUNT(*) as cnt");
    const RecordsetPtr rows = SelectRows_(*query, connection);
    const int count = HasRow(rows) ? Tablora::GetIntValue(rows->GetFields(), 0) : 0;
    GetReplacingResults(results).SetProperty(u"Count", ZEPT::VariantValue(count));
}

void DRH_TemplateService::ExecuteRequest_SelectTemplates(Results& results, Request request, Context context)
{
    const ConnectionPtr connection = GetRequestConnection(context);
    const Holdwell::AutoPtr<KelmarDoc::TemplateQuery> query = CreateTemplateQuery(request, *connection);
    CheckVisible_(*query);
    const RecordsetPtr rows = SelectRows_(*query, connection);
    GetReplacingResults(results).SetProperty(u"Result", Askwell::QueryValue(Holdwell::CoPtr<IUnknown>(rows)));
}

// ---- names and owners --------------------------------------------------------------

void DRH_TemplateService::CheckTemplateNameCollision(const ConnectionPtr& connection, const String& userID,
                                                     bool privateTemplate, const String& templateID,
                                                     const String& title) const
{
    Assert(!userID.IsEmpty(), "!::IsEmpty(userID)", kFile, __LINE__);
    const CommandPtr count =
        Statement(connection, u"SELECT COUNT(*) FROM {" + TemplatesTableName() +
                                  u"} WHERE DOCTITLE=? AND ID <> ? AND (USERID=? OR USERID=?)");
    Bind(count, u"DOCTITLE", Value(title));
    Bind(count, u"ID", Value(templateID));
    Bind(count, u"USERID1", Value(userID));
    Bind(count, u"USERID2", Value(String(kNullUserID)));
    if (FirstInt(count) > 0)
        Faulter::ThrowException(
            Private::LoadStringW(Private::IDS_TEMPLATE_NAME_COLLISION, "IDS_TEMPLATE_NAME_COLLISION").c_str(),
            Quoted(title));
    if (privateTemplate)
        return;
    // The template's own row is no clash, as in the first query.
    const CommandPtr others = Statement(connection, u"SELECT USERID FROM {" + TemplatesTableName() +
                                                        u"} WHERE DOCTITLE=? AND USERID<>? AND ID<>?");
    Bind(others, u"DOCTITLE", Value(title));
    Bind(others, u"USERID", Value(userID));
    Bind(others, u"ID", Value(templateID));
    const RecordsetPtr rows = Open(others);
    if (!HasRow(rows))
        return;
    const String otherID = Tablora::GetStringValue(Tablora::FieldsC(rows->GetFields()), 0);
    KelmarUser::StringW name;
    if (!KelmarUser::UserIDToName(
            KelmarUser::UserServicePtrC(GetEnvironment()->GetService<KelmarUser::IUserService>()),
            KelmarUser::UserID(otherID), name))
        name = otherID;
    Faulter::ThrowException(Private::LoadStringW(Private::IDS_COMMON_TEMPLATE_NAME_COLLISION,
                                                 "IDS_COMMON_TEMPLATE_NAME_COLLISION")
                                .c_str(),
                            Quoted(title), Quoted(name));
}

void DRH_TemplateService::CheckTemplateOwner(const String& templateID, const String& templateUser,
                                             const String& userID, const ConnectionPtr& connection) const
{
    if (!IsPrivateUser(templateUser))
        return CheckMayChangeCommon_(connection, templateID);
    if (templateUser.Compare(userID) == 0 ||
        GetEnvironment()->GetService<KelmarUser::IClientAgent>()->IsClientAdmin())
        return;
    String text;
    text.Format(
        Private::LoadStringW(Private::IDS_TEMPLATE_OF_ANOTHER_USER, "IDS_TEMPLATE_OF_ANOTHER_USER").c_str(),
        Quoted(templateID));
    ClientRights::Refuse(text);
}

void DRH_TemplateService::CheckMayChangeCommon_(const ConnectionPtr& connection, const String& name) const
{
    const ClientRights rights(GetEnvironment());
    if (rights.MayWriteTable(connection, TemplatesTableName()))
        return;
    String text;
    text.Format(Private::LoadStringW(Private::IDS_COMMON_TEMPLATE_CHANGE_NEEDS_RIGHT,
                                     "IDS_COMMON_TEMPLATE_CHANGE_NEEDS_RIGHT")
                    .c_str(),
                rights.GetUserName().SQuote(), Quoted(name), TemplatesTableName());
    ClientRights::Refuse(text);
}

String DRH_TemplateService::CurrentUserID_() const
{
    return GetEnvironment()->GetService<KelmarUser::IClientAgent>()->GetClientUserID().Get();
}

String DRH_TemplateService::BeginSave_(const ConnectionPtr& connection) const
{
    GetEnvironment()->GetService<KelmarDoc::ISession>()->GetSession()->CheckIsLoggedOn();
    if (!connection->GetTableDefs()->TableExists(TemplatesTableName()))
        Faulter::ThrowException(u"Couldn't create template because table %s does not exist.",
                                Quoted(TemplatesTableName()));
    return CurrentUserID_();
}

Holdwell::CoPtrC<KelmarDef::IDocumentDef> DRH_TemplateService::FindDocumentDef_(const String& id) const
{
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions =
        GetEnvironment()->GetService<KelmarDoc::ISession>()->GetDefinitionSet();
    Assert(!definitions.IsNull(), "!pDefSet.IsEmpty()", kFile, __LINE__);
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef;
    if (!definitions->FindDocumentDef(id, documentDef) || documentDef.IsNull())
        Faulter::ThrowException(u"Couldn't document definition with type %s.", Quoted(id));
    return documentDef;
}

// ---- delete and rename -------------------------------------------------------------

void DRH_TemplateService::ExecuteRequest_DeleteDocTemplate(Results&, Request request, Context context)
{
    const String templateID = Askwell::RequiredTextParam(*request, u"TemplateId");
    const ConnectionPtr connection = GetRequestConnection(context);
    TemplateOwners owners;
    if (ReadTemplateOwners(connection, templateID, owners))
        CheckTemplateOwner(templateID, owners.user, CurrentUserID_(), connection);
    const CommandPtr remove =
        Statement(connection, u"DELETE FROM {" + TemplatesTableName() + u"} WHERE ID=?");
    Bind(remove, u"ID", Value(templateID));
    remove->Execute();
}

void DRH_TemplateService::ExecuteRequest_RenameDocTemplate(Results&, Request request, Context context)
{
    const String templateID = Askwell::RequiredTextParam(*request, u"TemplateId");
    const String newName = Askwell::RequiredTextParam(*request, u"NewName");
    const ConnectionPtr connection = GetRequestConnection(context);
    const Holdwell::CoPtr<KelmarDoc::ITemplateProxy> proxy =
        GetEnvironment()->GetService<KelmarDoc::ITemplateService>()->GetTemplateProxy(
            Vexbind::COMID(templateID));
    if (proxy.IsNull())
        return;
    String templateUser;
    const ZEPT::VariantValue stored = proxy->GetProperty(u"USERID");
    if (!stored.IsNull())
        ZEPT::Convert(templateUser, stored);
    const bool privateTemplate = IsPrivateUser(templateUser);
    const String userID = CurrentUserID_();
    Assert(!userID.IsEmpty(), "!::IsEmpty(userID)", kFile, __LINE__);
    CheckTemplateOwner(templateID, templateUser, userID, connection);
    // A private template keeps its owner: its title is checked among his templates.
    CheckTemplateNameCollision(connection, privateTemplate ? templateUser : userID, privateTemplate,
                               templateID, newName);
    const CommandPtr rename =
        Statement(connection, u"UPDATE {" + TemplatesTableName() + u"} SET DOCTITLE=? WHERE ID=?");
    Bind(rename, u"DOCTITLE", Value(newName));
    Bind(rename, u"ID", Value(templateID));
    rename->Execute();
}

// ---- saves -------------------------------------------------------------------------

void DRH_TemplateService::ExecuteRequest_SaveDocumentAsTemplate(Results&, Request request, Context context)
{
    const KelmarDef::DocKey docKey(Askwell::RequiredTextParam(*request, u"DocKey"));
    const String title = Askwell::RequiredTextParam(*request, u"Title");
    const bool privateTemplate = BoolParam(request, u"PrivateTemplate");
    const bool overwrite = OverwriteParam(request);
    const String catalogKey = CatalogKeyParam(request);
    if (docKey.IsEmpty())
        Askwell::ThrowMissingParam(*request, u"DocKey");
    const ConnectionPtr connection = GetRequestConnection(context);
    const String userID = BeginSave_(connection);
    KelmarSecurity::AccessInfo refusal;
    if (!KelmarSecurity::CanReadDocument(GetEnvironment(), docKey, false, KelmarUser::UserID(userID),
                                         &refusal))
        Faulter::ThrowException(u"%s", refusal.GetReason());
    const Vexbind::COMID templateID = Vexbind::COMID::Generate();

    Tablora::Transaction transaction(u"DRH_TemplateService::ExecuteRequest_SaveDocumentAsTemplate",
                                     connection, true);
    const String scopeUser = privateTemplate ? userID : String(kNullUserID);
    if (overwrite) {
        const CommandPtr count = Statement(connection, u"SELECT COUNT(*) FROM {" + TemplatesTableName() +
                                                           u"} WHERE DOCTITLE=? AND USERID=?");
        Bind(count, u"DOCTITLE", Value(title));
        Bind(count, u"USERID", Value(scopeUser));
        if (FirstInt(count) > 0) {
            if (!privateTemplate)
                CheckMayChangeCommon_(connection, title);
            const CommandPtr remove = Statement(connection, u"DELETE FROM {" + TemplatesTableName() +
                                                                u"} WHERE DOCTITLE=? AND USERID=?");
            Bind(remove, u"DOCTITLE", Value(title));
            Bind(remove, u"USERID", Value(scopeUser));
            remove->Execute();
        }
    } else {
        CheckTemplateNameCollision(connection, userID, privateTemplate, templateID.GetString(), title);
    }

    const Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef = FindDocumentDef_(docKey.GetType());
    const String documentTable = documentDef->GetSqlDest();
    const CommandPtr probe =
        Statement(connection, u"SELECT BLOBLEN FROM {" + documentTable + u"} WHERE DOCKEY=?");
    Bind(probe, u"DOCKEY", Value(docKey.GetText()));
    const RecordsetPtr probed = Open(probe);
    if (!HasRow(probed) || Tablora::GetIntValue(probed->GetFields(), 0) == 0)
        Faulter::ThrowException(u"Couldn't create template because document with key=%s is not valid.",
                                Quoted(docKey.GetText()));

    const CommandPtr copy = Statement(
        connection,
        u"INSERT INTO {" + TemplatesTableName() +
            u"} (ID, CRDATE, CHDATE, CREATORID, OWNERID, DOCDEF, DOCTITLE, BLOBLEN, BLOBENCODING, BLOB, "
            u"USERID, CATALOGKEY) SELECT ?, ?, ?, ?, ?, ?, ?, BLOBLEN, BLOBENCODING, BLOB, ?, ? FROM {" +
            documentTable + u"} WHERE DOCKEY=?");
    Chronel::DateTime now;
    now.GetCurrentDateTime();
    Bind(copy, u"ID", Value(templateID.GetString()));
    Bind(copy, u"CRDATE", Value(now));
    Bind(copy, u"CHDATE", Value(now));
    Bind(copy, u"CREATORID", Value(userID));
    Bind(copy, u"OWNERID", Value(userID));
    Bind(copy, u"DOCDEF", Value(documentDef->GetID()));
    Bind(copy, u"DOCTITLE", Value(title));
    Bind(copy, u"USERID", Value(scopeUser));
    Bind(copy, u"CATALOGKEY", Value(catalogKey));
    Bind(copy, u"DOCKEY", Value(docKey.GetText()));
    copy->Execute();
    transaction.Commit();
}

void DRH_TemplateService::ExecuteRequest_SaveDocumentContentAsTemplate(Results&, Request request,
                                                                       Context context)
{
    ZEPT::ByteArray content;
    ZEPT::Convert(content, Askwell::RequiredParam(*request, u"Document"));
    if (content.IsEmpty())
        Askwell::ThrowMissingParam(*request, u"Document");
    const String documentDefID = Askwell::RequiredTextParam(*request, u"DocumentDefID");
    const String title = Askwell::RequiredTextParam(*request, u"Title");
    const bool privateTemplate = BoolParam(request, u"PrivateTemplate");
    const String givenID = TextParam(request, u"TemplateID");
    const bool overwrite = OverwriteParam(request);
    const String catalogKey = CatalogKeyParam(request);
    const ConnectionPtr connection = GetRequestConnection(context);
    const String userID = BeginSave_(connection);

    const bool isNew = givenID.IsEmpty();
    // An update keeps the row's creator and owner; a new template is the user's.
    TemplateOwners owners{String(), userID, userID};
    if (!isNew && ReadTemplateOwners(connection, givenID, owners))
        CheckTemplateOwner(givenID, owners.user, userID, connection);
    const Vexbind::COMID templateID = isNew ? Vexbind::COMID::Generate() : Vexbind::COMID(givenID);
    TemplateTableSaveStatement statement(GetEnvironment(), ConnectionPtrC(connection), TemplatesTableName(),
                                         templateID);
    if (isNew && !overwrite)
        CheckTemplateNameCollision(connection, userID, privateTemplate, templateID.GetString(), title);

    Tablora::Transaction transaction(u"DRH_TemplateService::ExecuteRequest_SaveDocumentContentAsTemplate",
                                     connection, true);
    if (overwrite) {
        if (!privateTemplate) {
            const CommandPtr count = Statement(connection, u"SELECT COUNT(*) FROM {" + TemplatesTableName() +
                                                               u"} WHERE DOCTITLE=? AND USERID=? AND ID<>?");
            Bind(count, u"DOCTITLE", Value(title));
            Bind(count, u"USERID", Value(String(kNullUserID)));
            Bind(count, u"ID", Value(templateID.GetString()));
            if (FirstInt(count) > 0)
                CheckMayChangeCommon_(connection, title);
        }
        // The template being saved is spared: its update below must find its row.
        const CommandPtr remove = Statement(connection, u"DELETE FROM {" + TemplatesTableName() +
                                                            u"} WHERE DOCTITLE=? AND USERID=? AND ID<>?");
        Bind(remove, u"DOCTITLE", Value(title));
        Bind(remove, u"USERID", Value(privateTemplate ? userID : String(kNullUserID)));
        Bind(remove, u"ID", Value(templateID.GetString()));
        remove->Execute();
    }
    const Holdwell::AutoPtr<DBTemplateBlob> blob(new DBTemplateBlob(GetEnvironment()));
    blob->SetID(templateID);
    blob->SetContent(content, Markwell::DefaultXMLEncoding);
    blob->SetCreatorID(owners.creator);
    const Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef = FindDocumentDef_(documentDefID);
    const Holdwell::CoPtr<ZEPT::IEditProperties> extra = ZEPT::CreateEditProperties();
    extra->SetProperty(u"CATALOGKEY", ZEPT::VariantValue(catalogKey));
    extra->SetProperty(u"OWNERID", ZEPT::VariantValue(owners.owner));
    const TemplateSaveStatementComposer composer(GetEnvironment(), ConnectionPtrC(connection), blob, userID,
                                                 privateTemplate, documentDef, title);
    composer.Compose(statement, Holdwell::CoPtrC<ZEPT::IProperties>(extra));
    if (isNew)
        statement.ExecuteInsertCommand(ConnectionPtrC(connection));
    else
        statement.ExecuteUpdateCommand(ConnectionPtrC(connection));
    transaction.Commit();
}

Holdwell::CoPtr<Askwell::IDynamicRequestHandler>
CreateDynamicRequestHandler_DocumentTemplateService(vosk::IServiceEnvironment* environment)
{
    return CreateRequestHandlerT<DRH_TemplateService>(environment);
}

} // namespace KelmarDB
