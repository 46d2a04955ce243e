/*
 * Resolves document keys to their SQL tables and reads access lists and owners from those tables.
 * A list is built in layers: the everyone entry with the table's default access, then the rows
 * stored for the table, then the rows stored for the document. The object keeps nothing but the
 * environment pointer and asks it for the connection and the other services on each call. The
 * overloads that take a connection let a caller with an open transaction read its own uncommitted
 * changes. The statement helpers at the top are shared with the other parts of the store.
 */
#include "kelmarsecuritybackend_securityserviceimpl.h"

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarSecurity_Functions.h>

#include <Lexmoor_SqlName.h>
#include <Tablora_TableDefs.h>
#include <vosk_ServiceEnvironment.h>

namespace KelmarSecurityBackend {

const String kDocumentPermissions(u"DOCUMENT_PERMISSIONS2");
const String kTablePermissions(u"TABLE_PERMISSIONS2");
const String kEffectivePermissions(u"EFFECTIVE_USER_PERMISSION");

// ---- statements ---------------------------------------------------------------------

Holdwell::CoPtr<Tablora::ICommand> MakeCommand(const Connection& connection, const String& text,
                                               const std::vector<Param>& params)
{
    const Holdwell::CoPtr<Tablora::ICommand> command =
        Tablora::CreateCommand(Holdwell::CoPtrC<Tablora::IConnection>(connection));
    command->SetTemplateCommandText(text);
    for (const Param& param : params)
        command->GetParams_()->CreateParam_(param.name, param.value);
    return command;
}

void Execute(const Connection& connection, const String& text, const std::vector<Param>& params)
{
    MakeCommand(connection, text, params)->Execute();
}

Rows Query(const Connection& connection, const String& text, const std::vector<Param>& params,
           CursorLocationEnum location)
{
    // The cursor is a static, read-only snapshot; callers that name no location get the
    // client-side default.
    return Rows(
        MakeCommand(connection, text, params)->OpenRecordset(0, adOpenStatic, adLockReadOnly, location));
}

String Text(const Holdwell::CoPtrC<ZEPT::IProperties>& row, const Textura::LightStringT<char16_t>& name)
{
    return ZEPT::GetStringProperty(row, name, String());
}

bool EffectiveTableExists(const Connection& connection)
{
    // The effective table is optional. Code that writes to it asks here first, so that a database
    // without it still works.
    return connection->GetTableDefs()->TableExists(kEffectivePermissions);
}

// ---- the object -----------------------------------------------------------------------

HRESULT SecurityServiceImpl::QueryInterface_(REFIID iid, void** object)
{
    // COM requires the out pointer to be null when the interface is refused.
    if (Holdwell::AnswerInterface<KelmarSecurity::ISecurityServiceImpl>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

Connection SecurityServiceImpl::GetConnection() const
{
    // Nothing is cached here, so a provider that answers per thread gives each calling thread its
    // own connection.
    return m_pEnvironment->GetService<Tablora::IConnectionProvider>()->GetConnection();
}

KelmarUser::UserServicePtrC SecurityServiceImpl::Users() const
{
    return KelmarUser::UserServicePtrC(m_pEnvironment->GetService<KelmarUser::IUserService>());
}

Holdwell::CoPtr<KelmarSecurity::ISecurityService> SecurityServiceImpl::Facade() const
{
    return m_pEnvironment->GetService<KelmarSecurity::ISecurityService>();
}

String SecurityServiceImpl::FindDocumentTableName(const DocKey& key) const
{
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> definition;
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions(
        m_pEnvironment->GetService<KelmarDef::IDefinitionSet>());
    // An unknown type is an ordinary answer here, not an error; callers test for the empty name
    // before they build a statement with it.
    if (!definitions->FindDocumentDef(key.GetType_(), definition))
        return String();
    return definition->GetSqlDest();
}

// ---- read side --------------------------------------------------------------------------

void SecurityServiceImpl::CheckDACLTablesFormat(vosk::IteratorT_<StringW> tableNames,
                                                vosk::InserterT_<const StringW&> invalidTables)
{
    const Connection connection = GetConnection();
    for (; !tableNames.AtEnd(); tableNames.Next()) {
        const StringW name = tableNames.c_At();
        // A name that could leave the catalogue's quoting is invalid without asking.
        bool valid = Lexmoor::IsSafeSqlName(name) && connection->GetTableDefs()->TableExists(name);
        // A PERMISSIONS column marks a table as invalid even when the three expected columns are
        // there too. Once `valid` is false, the && chain asks the catalogue nothing more, so a
        // missing table is not asked for its columns.
        valid = valid && !connection->GetTableDefs()->ColumnExists(name, u"PERMISSIONS");
        for (const char16_t* column : {u"SID_TYPE", u"SID_VALUE", u"ACCESS_TYPE"})
            valid = valid && connection->GetTableDefs()->ColumnExists(name, column);
        if (!valid)
            invalidTables.Add(name);
    }
}

bool SecurityServiceImpl::FindDocumentDACL(const DocKey& key, DACLPtrC& dacl)
{
    return FindDocumentDACL(GetConnection(), key, dacl);
}

bool SecurityServiceImpl::FindDocumentDACL(const Connection& connection, const DocKey& key, DACLPtrC& dacl)
{
    // Only the document's own rows count here; the table's list is not mixed in. GetDocumentDACL
    // gives the combined list.
    const Rows rows = Query(connection, u"SELECT * FROM {" + kDocumentPermissions + u"} WHERE DOCKEY=?",
                            {{u"DOCKEY", Value(key.GetText())}});
    if (rows->AtEnd()) {
        // The caller's pointer is reset, so a list it held before the call cannot be taken for the
        // answer.
        dacl = DACLPtrC();
        return false;
    }
    const DACLPtr list = KelmarSecurity::CreateDACL();
    // The entries come from stored rows. A list that is not new makes UpdateSecurity delete the
    // old rows before it writes.
    list->SetNew(false);
    KelmarSecurity::DACL_MergeEntriesFromDataset(list, rows);
    dacl = list;
    return true;
}

DACLPtrC SecurityServiceImpl::GetDocumentDACL(const DocKey& key)
{
    const DACLPtr list = KelmarSecurity::CreateDACL();
    const String table = FindDocumentTableName(key);
    if (table.IsEmpty()) {
        // Without a definition there is no table to ask, so everyone gets Full and no statement
        // runs.
        list->AddACE(KelmarUser::SIDSpec::Everyone(), KelmarDef::Full);
        return list;
    }
    // The table's list is copied because the document's rows are merged into it next. With U1=1
    // and U2=2 for the table and U1=3 for the document, the result is U1=3 and U2=2 beside the
    // everyone entry.
    list->CopyFrom(GetTableDACL(table));
    const Rows rows = Query(GetConnection(), u"SELECT * FROM {" + kDocumentPermissions + u"} WHERE DOCKEY=?",
                            {{u"DOCKEY", Value(key.GetText())}});
    // The flag speaks of the document's rows alone and replaces whatever was copied from the
    // table's list. It is set before the merge reads through the rows, because at their end AtEnd
    // is true for any list.
    list->SetNew(rows->AtEnd());
    KelmarSecurity::DACL_MergeEntriesFromDataset(list, rows);
    return list;
}

DACLPtrC SecurityServiceImpl::GetTableDACL(const StringW& tableName)
{
    const DACLPtr list = KelmarSecurity::CreateDACL();
    // The default goes in first so that a stored everyone row overrides it: a stored access of 0
    // leaves one everyone entry with 0, not two entries.
    list->AddACE(KelmarUser::SIDSpec::Everyone(), KelmarSecurity::GetDefaultAccessTypeForTable(tableName));
    const Rows rows = Query(GetConnection(), u"SELECT * FROM {" + kTablePermissions + u"} WHERE TABLE_NAME=?",
                            {{u"TABLE_NAME", Value(tableName)}});
    list->SetNew(rows->AtEnd());
    KelmarSecurity::DACL_MergeEntriesFromDataset(list, rows);
    return list;
}

String SecurityServiceImpl::OwnerColumn(const Connection& connection, const String& table)
{
    // GetTableDef raises an error when the table does not exist, so a definition that names a
    // missing table does not end as "no owner".
    const Holdwell::CoPtrC<Tablora::ITableDef> definition = connection->GetTableDefs()->GetTableDef(table);
    // OWNERID wins when a table has both columns.
    if (definition->ColumnExists(u"OWNERID"))
        return String(u"OWNERID");
    if (definition->ColumnExists(u"USERID"))
        return String(u"USERID");
    return String();
}

UserID SecurityServiceImpl::GetDocumentOwner(const DocKey& key)
{
    return GetDocumentOwner(GetConnection(), key);
}

UserID SecurityServiceImpl::GetDocumentOwner(const Connection& connection, const DocKey& key)
{
    const String table = FindDocumentTableName(key);
    // An empty user is the answer in three cases: no definition, no owner column, or no row for
    // the key. The first two run no statement.
    if (table.IsEmpty())
        return UserID();
    const String column = OwnerColumn(connection, table);
    if (column.IsEmpty())
        return UserID();
    // A column name cannot be a parameter, so it is joined into the text; it is one of the two
    // literals OwnerColumn returns. The key is bound.
    const Rows rows = Query(connection, u"SELECT " + column + u" FROM {" + table + u"} WHERE DOCKEY=?",
                            {{u"DOCKEY", Value(key.GetText())}});
    if (rows->AtEnd())
        return UserID();
    return UserID(Text(rows->Peek(), column));
}

Holdwell::CoPtr<KelmarSecurity::ISecurityServiceImpl>
Create_SecurityServiceImpl(vosk::IServiceEnvironment* environment)
{
    const Holdwell::CoPtr<SecurityServiceImpl> store(
        new Holdwell::UnknownImplT<SecurityServiceImpl>(environment));
    return Holdwell::CoPtr<KelmarSecurity::ISecurityServiceImpl>(store.Get(), true);
}

} // namespace KelmarSecurityBackend
