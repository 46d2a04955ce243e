// The effective user permissions: one row per user and document with rows of its own
// in "DOCUMENT_PERMISSIONS2", holding the access type the document's own list gives
// the user. Every statement on the table runs only after the catalogue confirmed it.
#include "kelmarsecuritybackend_securityserviceimpl.h"

#include <Faulter_Errors.h>
#include <KelmarUser_Interfaces.h>
#include <Tablora_TableDefs.h>
#include <Tablora_Transaction.h>
#include <ZEPT_Value.h>

#include <algorithm>

namespace KelmarSecurityBackend {

namespace {

// The assertions of the store name its main source file.
const char* const kFile = "kelmarsecuritybackend_securityserviceimpl";
const String kRebuildTransaction(u"SecurityServiceImpl::RebuildDocumentPermissionsForUser");
const String kUpdateTransaction(u"SecurityServiceImpl::UpdateEffectiveUserDocumentPermissions");
// The placeholders are filled by position, so parameters must be created in the order USERID,
// DOCKEY, PERMISSION. AddEffectivePermission sets its properties in that order.
const String
    kInsertRow(u"INSERT INTO {EFFECTIVE_USER_PERMISSION}(USERID, DOCKEY, PERMISSION) VALUES (?, ?, ?)");

// Rows per multi-row insert: three parameters each keeps a statement far below what
// drivers bind (SQL Server 2,100, SQLite 32,766).
constexpr int kRowsPerInsert = 300;

String Number(int n)
{
    return String(std::to_string(n).c_str());
}

// The ids of the names that name a group, in the order of the names.
std::vector<String> GroupIDs(const KelmarUser::UserServicePtrC& users, const std::vector<String>& names)
{
    // Names without a matching group are dropped silently, so the result can be shorter than the
    // input or empty.
    std::vector<String> ids;
    for (const String& name : names) {
        KelmarUser::GroupID id;
        if (KelmarUser::GroupNameToID(users, name, id))
            ids.push_back(id.Get());
    }
    return ids;
}

// Rows [first, last) of the property set (three properties per row) as one statement.
void InsertRows(const Connection& connection, const Holdwell::CoPtrC<ZEPT::IProperties>& properties,
                int first, int last)
{
    // The range must hold at least one row, because both forms of the statement start with the
    // text for one row and the loops add only the others. For rows [300, 303) the loop runs twice.
    String text;
    // Oracle gets the rows as a UNION of selects from DUAL instead of a VALUES list with several
    // rows. The column aliases are needed only in the first select, which names the columns of the
    // whole union.
    if (connection->GetDriverType() == Tablora::dtORACLE) {
        text = u"INSERT INTO {EFFECTIVE_USER_PERMISSION}(USERID, DOCKEY, PERMISSION)\r\nSELECT * FROM (\r\n"
               u"SELECT ? AS USERID, ? AS DOCKEY, ? AS PERMISSION FROM DUAL\r\n";
        for (int row = first + 1; row < last; ++row)
            text += u"UNION\r\nSELECT ?, ?, ? FROM DUAL\r\n";
        text += u") TempTable";
    } else {
        text = u"INSERT INTO {EFFECTIVE_USER_PERMISSION}(USERID, DOCKEY, PERMISSION) VALUES (?, ?, ?)";
        for (int row = first + 1; row < last; ++row)
            text += u", (?, ?, ?)";
    }
    const Holdwell::CoPtr<Tablora::ICommand> command = MakeCommand(connection, text, {});
    // Picks the properties of the range by their position: rows [300, 600) are the indexes 900 to
    // 1799. This relies on the set being walked in the order it was filled, three properties per
    // row; another order would put values into the wrong columns.
    int index = 0;
    for (ZEPT::Iterator_Pair_Prop it = properties->PropertiesBegin(); !it.AtEnd(); it.Next(), ++index)
        if (index >= first * 3 && index < last * 3)
            command->GetParams_()->CreateParam_(it.c_At().first, it.c_At().second);
    command->Execute();
}

// All rows of the property set: one E6 for a single row or on Access, else chunks.
void InsertAllRows(const Connection& connection, const ZEPT::IEditPropertiesPtr& properties, int count)
{
    const Holdwell::CoPtrC<ZEPT::IProperties> rows(properties);
    // On Access several rows go out as one statement each, since its INSERT takes no list of rows.
    // A count of 0 does nothing here or in the loop below.
    if (count == 1 || connection->GetDriverType() == Tablora::dtMSACCESS) {
        for (int row = 0; row < count; ++row)
            if (count == 1) {
                const Holdwell::CoPtr<Tablora::ICommand> command = MakeCommand(connection, kInsertRow, {});
                SecurityServiceImpl::SetCommandParams(command, rows);
                command->Execute();
            } else {
                InsertRows(connection, rows, row, row + 1);
            }
        return;
    }
    // The last chunk may be shorter: 650 rows give [0, 300), [300, 600) and [600, 650).
    for (int first = 0; first < count; first += kRowsPerInsert)
        InsertRows(connection, rows, first, std::min(count, first + kRowsPerInsert));
}

} // namespace

// Creates one parameter per property, in the order of the set. For kInsertRow the set must hold
// exactly one row, as the statement has three placeholders.
void SecurityServiceImpl::SetCommandParams(const Holdwell::CoPtr<Tablora::ICommand>& command,
                                           const Holdwell::CoPtrC<ZEPT::IProperties>& properties)
{
    const Holdwell::CoPtr<Tablora::IParameters> params = command->GetParams();
    FAULTER_ASSERT(!params.IsNull(), kFile, __LINE__);
    for (ZEPT::Iterator_Pair_Prop it = properties->PropertiesBegin(); !it.AtEnd(); it.Next())
        params->CreateParam_(it.c_At().first, it.c_At().second);
}

// Adds one row, as three properties, to the set if the list gives the user an access type, and
// returns whether it did. On false neither the counter nor the set has changed, so a caller can go
// through many users and find in the counter the number of rows collected.
bool SecurityServiceImpl::AddEffectivePermission(int& counter, const ZEPT::IEditPropertiesPtr& properties,
                                                 const UserID& user, const DocKey& key, const UserID& owner,
                                                 const DACLPtrC& dacl) const
{
    const KelmarUser::UserServicePtrC users = Users();
    // No row is stored when the user represented by this one owns the document. If u5 represents
    // u4 and u4 is the owner, u5 gets none.
    if (KelmarUser::GetRepresentedUser(users, user) == owner)
        return false;
    KelmarDef::AccessType access = KelmarDef::None;
    if (!KelmarSecurity::DACL_FindAccessType(dacl, users, user, access))
        return false;
    // Counting before naming makes the first row USERID_1, DOCKEY_1 and PERMISSION_1. The number
    // keeps the rows of several users apart within one set.
    ++counter;
    const String n = u"_" + Number(counter);
    properties->SetProperty(u"USERID" + n, ZEPT::VariantValue(user.Get()));
    properties->SetProperty(u"DOCKEY" + n, ZEPT::VariantValue(key.GetText()));
    properties->SetProperty(u"PERMISSION" + n, ZEPT::VariantValue(static_cast<int>(access)));
    return true;
}

// ---- the processor ------------------------------------------------------------------------

void EffectivePermissionsProcessor::DeleteAllPermissionsOfUser(const UserID& user)
{
    if (EffectiveTableExists(m_pConnection))
        Execute(m_pConnection, u"DELETE FROM {EFFECTIVE_USER_PERMISSION} WHERE USERID=?",
                {{u"USERID", Value(user.Get())}});
}

// Removes the user's rows for those documents whose lists name the user or one of the given
// groups. Rows for documents reached only through other groups stay. The selection must match
// DocumentsOfUserQuery, or the inserts that follow would meet rows still present or leave gaps.
void EffectivePermissionsProcessor::DeletePermissionsOfUserAndGroups(const UserID& user,
                                                                     const std::vector<String>& groupNames)
{
    if (!EffectiveTableExists(m_pConnection))
        return;
    const String text =
        u"DELETE FROM {EFFECTIVE_USER_PERMISSION} WHERE USERID=? AND DOCKEY IN (SELECT DISTINCT "
        u"DOCKEY FROM {" +
        kDocumentPermissions + u"} WHERE SID_TYPE=? AND SID_VALUE=?)";
    // The user id is bound twice, once for the row to delete and once for the list entry. SID_TYPE
    // 0 marks a user entry and 1 a group entry; the same statement then runs once per group.
    Execute(m_pConnection, text,
            {{u"USERID", Value(user.Get())}, {u"SID_TYPE", Value(0)}, {u"SID_VALUE", Value(user.Get())}});
    for (const String& group : GroupIDs(m_pStore->Users(), groupNames))
        Execute(m_pConnection, text,
                {{u"USERID", Value(user.Get())}, {u"SID_TYPE", Value(1)}, {u"SID_VALUE", Value(group)}});
}

// Inserts rows for the user with all their groups and deletes nothing, so the old rows must be
// gone first. Administrators get no rows.
void EffectivePermissionsProcessor::RebuildPermissionsOfUser(const UserID& user)
{
    Holdwell::CoPtr<KelmarUser::IUser> found;
    if (!m_pStore->Users()->FindUserByID(user, found) || found->IsAdmin())
        return;
    std::vector<String> names;
    for (auto groups = found->GetGroups(); !groups.AtEnd(); groups.Next())
        names.push_back(groups.c_At()->GetName());
    InsertPermissionsOfUser(user, names);
}

// Writes a row for each document whose list names the user or one of the given groups, if that
// list yields an access type. It expects that the rows for these documents were deleted before.
void EffectivePermissionsProcessor::InsertPermissionsOfUser(const UserID& user,
                                                            const std::vector<String>& groupNames)
{
    const KelmarUser::UserServicePtrC users = m_pStore->Users();
    Holdwell::CoPtr<KelmarUser::IUser> found;
    // These checks are repeated because the overload with groups calls this method directly,
    // without RebuildPermissionsOfUser.
    if (!users->FindUserByID(user, found) || found->IsAdmin() || !EffectiveTableExists(m_pConnection))
        return;
    std::vector<Param> params;
    const String text = DocumentsOfUserQuery(users, user, groupNames, params);
    const Rows rows = Query(m_pConnection, text, params);
    int counter = 0;
    const Holdwell::CoPtr<KelmarSecurity::ISecurityService> facade = m_pStore->Facade();
    for (; !rows->AtEnd(); rows->Next()) {
        const DocKey key(Text(rows->Peek(), u"DOCKEY"));
        // Asks the facade rather than the table, so an owner known to a listener or still staged
        // counts here.
        const UserID owner = facade->GetDocumentOwner(key);
        DACLPtrC dacl;
        // The query only found the document; the access type depends on its whole list, which is
        // loaded here. A document without a list is skipped.
        if (!m_pStore->FindDocumentDACL(m_pConnection, key, dacl))
            continue;
        // A new set per document keeps each insert at three parameters. The counter runs on, so
        // the third row is named USERID_3, which does no harm as the values are bound by position.
        const ZEPT::IEditPropertiesPtr properties = ZEPT::CreateEditProperties();
        if (m_pStore->AddEffectivePermission(counter, properties, user, key, owner, dacl)) {
            const Holdwell::CoPtr<Tablora::ICommand> command = MakeCommand(m_pConnection, kInsertRow, {});
            SecurityServiceImpl::SetCommandParams(command, Holdwell::CoPtrC<ZEPT::IProperties>(properties));
            command->Execute();
        }
    }
}

// Builds the query and its parameters side by side, so that placeholders and values stay in step.
// DISTINCT returns a document once even if both the user and a group are named in its list. Two
// known groups give three conditions and six parameters.
String EffectivePermissionsProcessor::DocumentsOfUserQuery(const KelmarUser::UserServicePtrC& users,
                                                           const UserID& user,
                                                           const std::vector<String>& groupNames,
                                                           std::vector<Param>& params)
{
    String text =
        u"SELECT DISTINCT DOCKEY FROM {" + kDocumentPermissions + u"} WHERE (SID_TYPE=? AND SID_VALUE=?)";
    // The assignment discards whatever the caller had in params.
    params = {{u"SID_TYPE", Value(0)}, {u"SID_VALUE", Value(user.Get())}};
    int k = 0;
    for (const String& group : GroupIDs(users, groupNames)) {
        text += u" OR (SID_TYPE=? AND SID_VALUE=?)";
        params.push_back({u"SID_TYPE" + Number(k), Value(1)});
        params.push_back({u"SID_VALUE" + Number(k), Value(group)});
        ++k;
    }
    return text;
}

// ---- the operations ------------------------------------------------------------------------

void SecurityServiceImpl::RebuildDocumentPermissionsForUser(const UserID& user)
{
    const Connection connection = GetConnection();
    Holdwell::CoPtr<KelmarUser::IUser> found;
    // An unknown user ends the call before the transaction, so rows stored under that id stay
    // untouched.
    if (!Users()->FindUserByID(user, found))
        return;
    Tablora::Transaction transaction(kRebuildTransaction, connection, true);
    EffectivePermissionsProcessor processor(this, connection);
    // Deletion comes first. For an administrator it is all that happens, since the rebuild then
    // inserts nothing.
    processor.DeleteAllPermissionsOfUser(user);
    processor.RebuildPermissionsOfUser(user);
    transaction.Commit();
}

void SecurityServiceImpl::RebuildDocumentPermissionsForUser(const UserID& user,
                                                            vosk::IteratorT_<StringW> groups)
{
    const Connection connection = GetConnection();
    Holdwell::CoPtr<KelmarUser::IUser> found;
    if (!Users()->FindUserByID(user, found))
        return;
    std::vector<String> names;
    // The iterator can be walked only once, but the names are needed for both the deletion and the
    // inserts.
    for (; !groups.AtEnd(); groups.Next())
        names.push_back(groups.c_At());
    // The deletion and the inserts stand or fall together.
    Tablora::Transaction transaction(kRebuildTransaction, connection, true);
    EffectivePermissionsProcessor processor(this, connection);
    processor.DeletePermissionsOfUserAndGroups(user, names);
    processor.InsertPermissionsOfUser(user, names);
    transaction.Commit();
}

// Recalculates the user's rows for one document or, with an empty key, for the documents whose
// lists name the user or one of the user's groups. It reads the list entries in one query, gathers
// them into one list per document and passes each list to the overload below.
void SecurityServiceImpl::UpdateEffectiveUserDocumentPermissions(const UserID& user, const DocKey& key)
{
    const Connection connection = GetConnection();
    if (!EffectiveTableExists(connection))
        return;
    Tablora::Transaction transaction(kUpdateTransaction, connection, true);
    // With an empty key all rows of the user go first, which also removes those for documents that
    // no longer name the user. With a key, the overload for a single list deletes the row it
    // replaces.
    if (key.IsEmpty())
        Execute(connection, u"DELETE FROM {EFFECTIVE_USER_PERMISSION} WHERE USERID=?",
                {{u"USERID", Value(user.Get())}});
    String text = u"SELECT * FROM {" + kDocumentPermissions + u"}";
    std::vector<Param> params;
    if (!key.IsEmpty()) {
        text += u" WHERE DOCKEY=?";
        params.push_back({u"DOCKEY", Value(key.GetText())});
    } else {
        // The subquery chooses the documents, while the outer select returns all their entries,
        // including those for other users and groups, so that each list is complete.
        text += u" WHERE DOCKEY IN (SELECT DOCKEY FROM {" + kDocumentPermissions +
                u"} WHERE (SID_TYPE=0 AND SID_VALUE=?)";
        params.push_back({u"SID_VALUE", Value(user.Get())});
        int k = 0;
        for (auto groups = KelmarUser::GetGroupIDsForUser(Users(), user); !groups.AtEnd();
             groups.Next(), ++k) {
            text += u" OR (SID_TYPE=1 AND SID_VALUE=?)";
            params.push_back({u"SID_VALUE_" + Number(k), Value(groups.c_At().Get())});
        }
        text += u")";
    }
    // The loop starts a new list whenever the key changes, so the entries of a document must be
    // adjacent. Unsorted rows would split a document into partial lists, and the last part would
    // overwrite the result of the others.
    text += u" ORDER BY DOCKEY";
    const Rows rows = Query(connection, text, params, adUseServer);
    DocKey current;
    DACLPtr list;
    for (; !rows->AtEnd(); rows->Next()) {
        const Holdwell::CoPtrC<ZEPT::IProperties> row = rows->Peek();
        const DocKey rowKey(Text(row, u"DOCKEY"));
        const DocKey& docKey = rowKey;
        FAULTER_ASSERT(!docKey.IsEmpty(), kFile, __LINE__);
        // A change of key means the previous list is complete. For the keys A, A, B the list of A
        // is written when B appears, and B's after the loop. On the first row current is still
        // empty and nothing is written.
        if (rowKey.GetText() != current.GetText()) {
            if (!current.IsEmpty())
                UpdateEffectiveUserDocumentPermissions(connection, user, current, list);
            list = KelmarSecurity::CreateDACL();
            list->SetNew(false);
            current = rowKey;
        }
        const DACLPtr& pDACL = list;
        FAULTER_ASSERT(!pDACL.IsNull(), kFile, __LINE__);
        list->AddACE(KelmarSecurity::CreateACE(row));
    }
    // Writes the last document, which no change of key has completed. If the query returned no
    // rows, list is still null and nothing happens.
    if (!list.IsNull() && !current.IsEmpty())
        UpdateEffectiveUserDocumentPermissions(connection, user, current, list);
    transaction.Commit();
}

// Replaces the row of one user for one document. The old row is deleted even if the list no longer
// gives access, so a withdrawn permission leaves no row behind.
void SecurityServiceImpl::UpdateEffectiveUserDocumentPermissions(const Connection& connection,
                                                                 const UserID& user, const DocKey& key,
                                                                 const DACLPtrC& dacl)
{
    if (!EffectiveTableExists(connection))
        return;
    Tablora::Transaction transaction(kUpdateTransaction, connection, true);
    Execute(connection, u"DELETE FROM {EFFECTIVE_USER_PERMISSION} WHERE DOCKEY=? AND USERID=?",
            {{u"DOCKEY", Value(key.GetText())}, {u"USERID", Value(user.Get())}});
    // Unlike InsertPermissionsOfUser, this reads the owner through the store's own lookup on the
    // given connection.
    const UserID owner = GetDocumentOwner(connection, key);
    int counter = 0;
    const ZEPT::IEditPropertiesPtr properties = ZEPT::CreateEditProperties();
    // At most one row was collected, so counter is 1 here and the single-row insert is used.
    if (AddEffectivePermission(counter, properties, user, key, owner, dacl))
        InsertAllRows(connection, properties, counter);
    transaction.Commit();
}

// Recalculates the rows of all users for one document. Pass false for deleteFirst only if the
// document has no rows in the table, because the inserts do not check for existing ones.
void SecurityServiceImpl::UpdateEffectiveUserDocumentPermissions(const Connection& connection,
                                                                 const DocKey& key, const DACLPtrC& dacl,
                                                                 bool deleteFirst)
{
    if (!EffectiveTableExists(connection))
        return;
    Tablora::Transaction transaction(kUpdateTransaction, connection, true);
    if (deleteFirst)
        Execute(connection, u"DELETE FROM {EFFECTIVE_USER_PERMISSION} WHERE DOCKEY=?",
                {{u"DOCKEY", Value(key.GetText())}});
    const UserID owner = GetDocumentOwner(connection, key);
    int counter = 0;
    const ZEPT::IEditPropertiesPtr properties = ZEPT::CreateEditProperties();
    // All users share one set and one counter. If two of three users have access, the set holds
    // six properties ending in _1 and _2, and counter is 2.
    for (auto ids = KelmarUser::GetUserIDs(Users()); !ids.AtEnd(); ids.Next())
        AddEffectivePermission(counter, properties, ids.c_At(), key, owner, dacl);
    // InsertAllRows is skipped if nobody gets a row, but the transaction is still committed so
    // that the deletion takes effect.
    if (counter > 0)
        InsertAllRows(connection, properties, counter);
    transaction.Commit();
}

} // namespace KelmarSecurityBackend
