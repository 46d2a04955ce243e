#include "session/kelmardb_serviceowner.h"

#include <kelmardb_cascadedstatements.h>
#include <kelmardb_dbdocument.h>
#include <kelmardb_dbhistoryblobtable.h>
#include <kelmardb_dbhistoryservice.h>
#include <kelmardb_sessionbase.h>

#include <kelmardoc_session.h>

#include <Faulter_Errors.h>
#include <KelmarUser_Functions.h>
#include <Lexmoor_SqlName.h>
#include <Tablora_Command.h>
#include <Tablora_FieldValues.h>
#include <Tablora_TableDefs.h>
#include <Tablora_Transaction.h>
#include <Textura_Compare.h>

namespace KelmarDB {
namespace {

constexpr const char* kFile = "source\\kelmardb_dbhistoryblobtable";

using String = DBHistoryBlobTable::String;
using Value = Tablora::IParameters::Value;
using CommandPtr = Holdwell::CoPtr<Tablora::ICommand>;
using RecordsetPtr = DBHistoryBlobTable::RecordsetPtr;

CommandPtr Statement(const Holdwell::CoPtrC<Tablora::IConnection>& connection, const String& text)
{
    const CommandPtr command = Tablora::CreateCommand(connection);
    command->SetTemplateCommandText(text);
    return command;
}

// Every read of the table: static, read-only, on the client. The record set holds a
// read request on the connection for its life, so a read ends before a write of the
// same thread begins.
RecordsetPtr Open(const CommandPtr& command)
{
    return command->OpenRecordset(0, adOpenStatic, adLockReadOnly, adUseClient);
}

bool HasRow(const RecordsetPtr& rows)
{
    return rows && !rows->IsEmpty() && !rows->GetEOF();
}

void BindKey(const CommandPtr& command, const KelmarDef::DocKey& key)
{
    command->GetParams_()->CreateParam_(u"DOCKEY", Value(key.GetText()));
}

void BindID(const CommandPtr& command, const Vexbind::COMID& id)
{
    command->GetParams_()->CreateParam_(u"ID", Value(id.GetString()));
}

// The store writes a single blank for an empty text.
String StoredText(const Holdwell::CoPtrC<Tablora::IFields>& fields, const char16_t* column)
{
    String text = Tablora::GetStringValue(fields, column);
    if (text.Length() == 1 && text[0] == u' ')
        text.Empty();
    return text;
}

KelmarUser::UserID StoredUser(const Holdwell::CoPtrC<Tablora::IFields>& fields, const char16_t* column)
{
    return KelmarUser::UserID(StoredText(fields, column));
}

bool RowHas(const Holdwell::CoPtrC<Tablora::IFields>& fields, const char16_t* column)
{
    int index = -1;
    return fields->FindField(column, index);
}

// The current time to the millisecond, the precision every dialect keeps, so that
// the date a snapshot row holds is the date that was bound.
Chronel::DateTime SnapshotNow()
{
    Chronel::DateTime now;
    now.GetCurrentDateTime();
    int year, month, day, hour, minute, second, milliseconds;
    now.Split(year, month, day, hour, minute, second, milliseconds);
    now.Combine(year, month, day, hour, minute, second, milliseconds);
    return now;
}

} // namespace

// ---- the object ----------------------------------------------------------------------

DBHistoryBlobTable::DBHistoryBlobTable(bool threadSafe)
    : Loomer::MTRefObject(threadSafe), m_pKeptCommands(std::make_unique<MasterCommandCache>())
{}

DBHistoryBlobTable::~DBHistoryBlobTable() = default;

Holdwell::AutoPtr<DBHistoryBlobTable> DBHistoryBlobTable::Create(DBHistoryService* service,
                                                                 const String& name)
{
    if (!service)
        Faulter::ThrowAssertException("pService != NULL", kFile, __LINE__);
    Lexmoor::CheckSqlName(name, u"DBHistoryBlobTable::Create");
    Holdwell::AutoPtr<DBHistoryBlobTable> table(new DBHistoryBlobTable(service->IsThreadSafe()));
    table->m_strName = name.UpperCase();
    table->m_strHistTableName = table->m_strName + u"_HIST";
    table->m_strProbeText = u"SELECT BLOBLEN FROM {" + table->m_strName + u"} WHERE DOCKEY=?";
    table->m_bExists = service->GetConnection()->GetTableDefs()->TableExists(table->m_strHistTableName);
    table->SetHistoryService(service);
    return table;
}

void DBHistoryBlobTable::SetHistoryService(DBHistoryService* service)
{
    if (m_pService.Get() == service)
        return;
    const Holdwell::AutoPtr<DBHistoryBlobTable> self = Self();
    if (DBHistoryService* current = m_pService.Get())
        current->Unregister_(*this);
    m_pService = service;
    if (service)
        service->Register_(self);
}

int DBHistoryBlobTable::CompareName(const Holdwell::AutoPtrC<DBHistoryBlobTable>& other) const
{
    return CompareName(other->GetName());
}

int DBHistoryBlobTable::CompareName(const String& name) const
{
    return Textura::StrCompare(m_strName.c_str(), m_strName.Length(), name.c_str(), name.Length());
}

Holdwell::AutoPtr<DBHistoryBlobTable> DBHistoryBlobTable::Self()
{
    Holdwell::AutoPtr<DBHistoryBlobTable> self;
    self.Attach(this, true);
    return self;
}

Holdwell::AutoPtrC<DBHistoryBlobTable> DBHistoryBlobTable::Self() const
{
    Holdwell::AutoPtrC<DBHistoryBlobTable> self;
    self.Attach(this, true);
    return self;
}

Holdwell::AutoPtr<DBSessionBase> DBHistoryBlobTable::GetSession()
{
    return m_pService->GetSession();
}

Holdwell::AutoPtrC<DBSessionBase> DBHistoryBlobTable::GetSession() const
{
    return static_cast<const DBHistoryService&>(*m_pService).GetSession();
}

Holdwell::CoPtr<Tablora::IConnection> DBHistoryBlobTable::GetConnection()
{
    return m_pService->GetConnection();
}

Holdwell::CoPtrC<Tablora::IConnection> DBHistoryBlobTable::GetConnection() const
{
    return static_cast<const DBHistoryService&>(*m_pService).GetConnection();
}

Holdwell::CoPtrC<KelmarDef::IDefinitionSet> DBHistoryBlobTable::GetDefinitionSet() const
{
    return m_pService->GetDefinitionSet();
}

Holdwell::CoPtrC<KelmarDef::IDocumentDef> DBHistoryBlobTable::GetDocumentDefFromKey(const DocKey& key) const
{
    return m_pService->GetDocumentDefFromKey(key);
}

bool DBHistoryBlobTable::HasColumn_(const char16_t* column) const
{
    return GetConnection()->GetTableDefs()->ColumnExists(m_strHistTableName, column);
}

String DBHistoryBlobTable::EntryList_() const
{
    String list = u"SELECT ID, CRDATE, CREATORID, CHDATE";
    if (HasColumn_(u"CHANGERID"))
        list += u", CHANGERID";
    if (HasColumn_(u"OWNERID"))
        list += u", OWNERID";
    list += u", DOCKEY, DOCTITLE, BLOBLEN, BLOBENCODING, SNAPSHOTDATE, USERID";
    if (HasColumn_(u"STATUS"))
        list += u", STATUS";
    return list;
}

// ---- snapshots -------------------------------------------------------------------------

void DBHistoryBlobTable::CreateHistoryBlob(const DocKey& key)
{
    Snapshot_(key, true);
}

void DBHistoryBlobTable::CreateHistoryBlob_(const DocKey& key)
{
    Snapshot_(key, false);
}

void DBHistoryBlobTable::CreateHistoryBlobOfReadRow_(const DocKey& key, std::optional<bool> stored,
                                                     const Holdwell::CoPtr<Tablora::IConnection>& connection)
{
    Snapshot_(key, false, stored, &connection);
}

// The copy, with the optional columns where both tables have them:
//
//   INSERT INTO {H} (ID, CRDATE, CREATORID[, OWNERID], CHDATE[, CHANGERID], DOCKEY,
//     DOCTITLE, BLOBLEN, BLOBENCODING, BLOB[, STATUS], SNAPSHOTDATE, USERID)
//   SELECT ?, CRDATE, CREATORID[, OWNERID], CHDATE[, CHANGERID], DOCKEY, DOCTITLE,
//     BLOBLEN, BLOBENCODING, BLOB[, STATUS], ?, ? FROM {M} WHERE DOCKEY=?
//
// bound ID, SNAPSHOTDATE, USERID, DOCKEY.
void DBHistoryBlobTable::Snapshot_(const DocKey& key, bool ownTransaction, std::optional<bool> stored,
                                   const Holdwell::CoPtr<Tablora::IConnection>* given)
{
    if (!m_bExists)
        return;
    const Holdwell::AutoPtr<DBSessionBase> session = GetSession();
    session->CheckIsLoggedOn();
    const Holdwell::CoPtr<Tablora::IConnection> connection = given ? *given : GetConnection();
    MasterCommandCache& kept = *m_pKeptCommands;
    if (stored.has_value()) {
        if (!*stored)
            return;
    } else {
        MasterCommandCache::Lease probe = kept.TakeStatement(connection, m_strProbeText);
        BindKey(CommandPtr(probe.Command()), key);
        bool found = false;
        {
            const RecordsetPtr rows = Open(CommandPtr(probe.Command()));
            found = HasRow(rows) && Tablora::GetIntValue(Tablora::FieldsC(rows->GetFields()), 0) != 0;
        }
        probe.Keep();
        if (!found)
            return;
    }
    const Vexbind::COMID id = Vexbind::COMID::Generate();
    Tablora::Transaction transaction(connection, ownTransaction);
    MasterCommandCache::Lease copy = kept.TakeStatement(connection, CopyText_(connection));
    // Bound by position into the kept command, as every save's snapshot is.
    if (copy->GetBoundValues_().Count() != 4)
        copy->GetBoundValues_().Resize(4);
    copy->Bind(0, u"ID", Value(id.GetString()));
    copy->Bind(1, u"SNAPSHOTDATE", Value(SnapshotNow()));
    copy->Bind(2, u"USERID", Value(session->GetClientUserID().Get()));
    copy->Bind(3, u"DOCKEY", Value(key.GetText()));
    copy->ExecuteBound();
    copy.Keep();
    if (ownTransaction)
        transaction.Commit();
}

DBHistoryBlobTable::String
DBHistoryBlobTable::CopyText_(const Holdwell::CoPtr<Tablora::IConnection>& connection)
{
    // Both tables looked up once for the column checks.
    const Holdwell::CoPtr<Tablora::ITableDefs> defs = connection->GetTableDefs();
    Holdwell::CoPtrC<Tablora::ITableDef> history, master;
    defs->FindTableDef(m_strHistTableName, history);
    defs->FindTableDef(m_strName, master);
    {
        const std::lock_guard<std::mutex> lock(m_CopyLock);
        if (!m_strCopyText.IsEmpty() && m_pCopyHistory.Get() == history.Get() &&
            m_pCopyMaster.Get() == master.Get())
            return m_strCopyText;
    }
    const auto optional = [&](const char16_t* column) {
        return history && master && history->ColumnExists(column) && master->ColumnExists(column);
    };
    String columns = u"CRDATE, CREATORID";
    if (optional(u"OWNERID"))
        columns += u", OWNERID";
    columns += u", CHDATE";
    if (optional(u"CHANGERID"))
        columns += u", CHANGERID";
    columns += u", DOCKEY, DOCTITLE, BLOBLEN, BLOBENCODING, BLOB";
    if (optional(u"STATUS"))
        columns += u", STATUS";
    const String text = u"INSERT INTO {" + m_strHistTableName + u"} (ID, " + columns +
                        u", SNAPSHOTDATE, USERID) SELECT ?, " + columns + u", ?, ? FROM {" + m_strName +
                        u"} WHERE DOCKEY=?";
    const std::lock_guard<std::mutex> lock(m_CopyLock);
    m_pCopyHistory = history;
    m_pCopyMaster = master;
    m_strCopyText = text;
    return text;
}

void DBHistoryBlobTable::Delete_(const String& condition, const DocKey* key,
                                 const Chronel::DateTime* before) const
{
    if (!m_bExists)
        return;
    GetSession()->CheckIsLoggedOn();
    const CommandPtr remove =
        Statement(GetConnection(), u"DELETE FROM {" + m_strHistTableName + u"}" + condition);
    if (key)
        BindKey(remove, *key);
    if (before)
        remove->GetParams_()->CreateParam_(u"SNAPSHOTDATE", Value(*before));
    remove->Execute();
}

void DBHistoryBlobTable::ClearHistory() const
{
    Delete_(String(), nullptr, nullptr);
}

void DBHistoryBlobTable::ClearHistoryBeforeDate(const Chronel::DateTime& date) const
{
    Delete_(u" WHERE SNAPSHOTDATE<?", nullptr, &date);
}

void DBHistoryBlobTable::ClearHistory(const DocKey& key) const
{
    if (!key.IsEmpty())
        Delete_(u" WHERE DOCKEY=?", &key, nullptr);
}

void DBHistoryBlobTable::ClearHistoryBeforeDate(const DocKey& key, const Chronel::DateTime& date) const
{
    if (!key.IsEmpty())
        Delete_(u" WHERE DOCKEY=? AND SNAPSHOTDATE<?", &key, &date);
}

// ---- reads ----------------------------------------------------------------------------

DBHistoryBlobTable::RecordsetPtr DBHistoryBlobTable::ReadByKey_(const String& select, const DocKey& key,
                                                                const String& tail,
                                                                const Chronel::DateTime* date) const
{
    if (key.IsEmpty() || !m_bExists)
        return {};
    GetSession()->CheckIsLoggedOn();
    const CommandPtr command =
        Statement(GetConnection(), select + u" FROM {" + m_strHistTableName + u"} WHERE DOCKEY=?" + tail);
    BindKey(command, key);
    if (date)
        command->GetParams_()->CreateParam_(u"SNAPSHOTDATE", Value(*date));
    const RecordsetPtr rows = Open(command);
    return HasRow(rows) ? rows : RecordsetPtr();
}

DBHistoryBlobTable::RecordsetPtr DBHistoryBlobTable::ReadByID_(const String& select,
                                                               const Vexbind::COMID& id) const
{
    const CommandPtr command =
        Statement(GetConnection(), select + u" FROM {" + m_strHistTableName + u"} WHERE ID=?");
    BindID(command, id);
    const RecordsetPtr rows = Open(command);
    return HasRow(rows) ? rows : RecordsetPtr();
}

int DBHistoryBlobTable::GetDocumentHistoryCount(const DocKey& key) const
{
    const RecordsetPtr rows = ReadByKey_(u"SELECT COUNT(*)", key, String(), nullptr);
    return rows ? Tablora::GetIntValue(Tablora::FieldsC(rows->GetFields()), 0) : 0;
}

namespace {

template <class Entry, class Make>
bool AddEntries(vosk::InserterT<const Holdwell::AutoPtr<Entry>&>& out,
                const Holdwell::CoPtr<Tablora::IRecordset>& rows, const Make& make)
{
    if (!rows)
        return false;
    for (; !rows->GetEOF(); rows->MoveNext())
        out.Add(Holdwell::AutoPtr<Entry>(make(Tablora::FieldsC(rows->GetFields()))));
    return true;
}

const char16_t* Order(bool descending)
{
    return descending ? u" ORDER BY SNAPSHOTDATE DESC" : u" ORDER BY SNAPSHOTDATE";
}

} // namespace

bool DBHistoryBlobTable::GetHistory(vosk::InserterT<const HistoryBlobPtr&>& out, const DocKey& key,
                                    bool descending)
{
    out.Empty();
    return AddEntries(out, ReadByKey_(EntryList_(), key, Order(descending), nullptr),
                      [&](const Tablora::FieldsC& fields) { return GetHistoryBlobFromFields(fields); });
}

bool DBHistoryBlobTable::GetHistory(vosk::InserterT<const HistoryInfoPtr&>& out, const DocKey& key,
                                    bool descending)
{
    out.Empty();
    return AddEntries(out, ReadByKey_(u"SELECT ID, SNAPSHOTDATE", key, Order(descending), nullptr),
                      [&](const Tablora::FieldsC& fields) { return GetHistoryInfoFromFields(fields); });
}

bool DBHistoryBlobTable::GetHistoryBlob(const DocKey& key, const Chronel::DateTime& date, HistoryBlobPtr& out)
{
    out = nullptr;
    const RecordsetPtr rows = ReadByKey_(EntryList_(), key, u" AND SNAPSHOTDATE=?", &date);
    if (!rows)
        return false;
    const Tablora::FieldsC fields(rows->GetFields());
    if (fields->FieldIsNull(0))
        return false;
    out = HistoryBlobPtr(GetHistoryBlobFromFields(fields));
    return true;
}

// The newest date as the column itself gives it: an aggregate's result has no
// declared type, which SQLite then reads without its milliseconds, and the date
// would find no snapshot.
bool DBHistoryBlobTable::GetLastHistoryDate(const DocKey& key, Chronel::DateTime& out)
{
    out.Empty();
    const RecordsetPtr rows = ReadByKey_(u"SELECT SNAPSHOTDATE", key, Order(true), nullptr);
    if (!rows)
        return false;
    const Tablora::FieldsC fields(rows->GetFields());
    if (fields->FieldIsNull(0))
        return false;
    out = Tablora::GetDateTimeValue(fields, 0);
    return true;
}

bool DBHistoryBlobTable::GetLastHistoryBlob(const DocKey& key, HistoryBlobPtr& out)
{
    Chronel::DateTime date;
    if (GetLastHistoryDate(key, date))
        return GetHistoryBlob(key, date, out);
    out = nullptr;
    return false;
}

bool DBHistoryBlobTable::FindHistoryBlobByID(const Vexbind::COMID& id, Holdwell::AutoPtr<DBHistoryBlob>& out)
{
    out = nullptr;
    if (!m_bExists)
        return false;
    GetSession()->CheckIsLoggedOn();
    const RecordsetPtr rows = ReadByID_(EntryList_(), id);
    if (!rows)
        return false;
    rows->MoveFirst();
    out = GetHistoryBlobFromFields(Tablora::FieldsC(rows->GetFields()));
    return true;
}

bool DBHistoryBlobTable::GetHistoryBlobBytes(const Vexbind::COMID& id,
                                             vosk::ArrayT<unsigned char>& bytes) const
{
    bytes.RemoveAll();
    const RecordsetPtr rows = ReadByID_(u"SELECT BLOB", id);
    if (!rows)
        return false;
    Tablora::GetBlobValue(Tablora::FieldsC(rows->GetFields()), u"BLOB", bytes);
    return true;
}

bool DBHistoryBlobTable::HistoryBlobExists(const Vexbind::COMID& id) const
{
    return m_bExists && ReadByID_(u"SELECT ID", id);
}

bool DBHistoryBlobTable::HistoryBlobIDToDocKey(const Vexbind::COMID& id, DocKey& key) const
{
    key = DocKey();
    if (!m_bExists)
        return false;
    const RecordsetPtr rows = ReadByID_(u"SELECT DOCKEY", id);
    if (!rows)
        return false;
    key = DocKey(Tablora::GetStringValue(Tablora::FieldsC(rows->GetFields()), u"DOCKEY"));
    return true;
}

Holdwell::AutoPtr<KelmarDoc::PersistentDocument>
DBHistoryBlobTable::GetDocumentFromHistoryBlob(const Vexbind::COMID& id)
{
    Holdwell::AutoPtr<DBHistoryBlob> snapshot;
    if (!FindHistoryBlobByID(id, snapshot))
        return {};
    return snapshot->GetDocument();
}

// ---- rolling back ---------------------------------------------------------------------

void DBHistoryBlobTable::RollbackDocument(const DocKey& key, const Vexbind::COMID& id)
{
    if (!m_bExists)
        return;
    const Holdwell::AutoPtr<DBSessionBase> session = GetSession();
    session->CheckIsLoggedOn();
    const Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef = GetDocumentDefFromKey(key);
    Tablora::Transaction transaction(GetConnection(), true);
    Holdwell::AutoPtr<DBHistoryBlob> snapshot;
    if (!FindHistoryBlobByID(id, snapshot))
        Faulter::ThrowException(
            u"Cannot rollback document because document historyBlob with ID=%s does not exist",
            id.GetString());
    // Another document's snapshot would overwrite that document, not this one.
    if (snapshot->GetDocKey() != key)
        Faulter::ThrowException(
            u"Cannot rollback document with Key=%s to historyBlob with ID=%s of document with Key=%s",
            key.GetText(), id.GetString(), snapshot->GetDocKey().GetText());

    // Saved as a changed document: an unchanged one would not be written at all. A
    // deleted document has no row to update and is inserted again.
    const Holdwell::AutoPtr<DBDocument> document = snapshot->GetDBDocument();
    document->SetIsNew(!session->DocumentExists(documentDef, key));
    document->SetDirtyState();
    document->Save(static_cast<Markwell::XMLEncoding>(snapshot->GetBlobEncoding()));
    transaction.Commit();

    // The session shows the version rolled back to; a pooled document with changes
    // of its own keeps them.
    KelmarDoc::PersistentDocumentPtr pooled;
    if (session->GetDocumentService()->FindDocumentInPool(key, pooled) && !pooled->IsDirty())
        pooled->Reload();
}

// ---- entries from rows -----------------------------------------------------------------

Holdwell::AutoPtr<DBHistoryBlob>
DBHistoryBlobTable::GetHistoryBlobFromFields(const Holdwell::CoPtrC<Tablora::IFields>& fields)
{
    const Holdwell::AutoPtr<DBHistoryBlob> entry(new DBHistoryBlob(this));
    DBHistoryBlob& e = *entry;
    e.m_ID = Vexbind::COMID(Tablora::GetStringValue(fields, u"ID"));
    e.m_DocKey = DocKey(Tablora::GetStringValue(fields, u"DOCKEY"));
    e.m_strTitle = StoredText(fields, u"DOCTITLE");
    e.m_CreationDate = Tablora::GetDateTimeValue(fields, u"CRDATE");
    e.m_CreatorID = StoredUser(fields, u"CREATORID");
    e.m_ChangeDate = Tablora::GetDateTimeValue(fields, u"CHDATE");
    e.m_nBlobEncoding = Tablora::GetIntValue(fields, u"BLOBENCODING");
    e.m_nBlobLength = Tablora::GetIntValue(fields, u"BLOBLEN");
    e.m_SnapshotDate = Tablora::GetDateTimeValue(fields, u"SNAPSHOTDATE");
    e.m_UserID = StoredUser(fields, u"USERID");
    e.m_Status = RowHas(fields, u"STATUS")
                     ? static_cast<KelmarDoc::DocumentStatusEnum>(Tablora::GetIntValue(fields, u"STATUS"))
                     : KelmarDoc::dsUpdated;
    e.m_ChangerID = RowHas(fields, u"CHANGERID") ? StoredUser(fields, u"CHANGERID") : e.m_CreatorID;
    e.m_OwnerID = RowHas(fields, u"OWNERID") ? StoredUser(fields, u"OWNERID") : e.m_CreatorID;
    const Holdwell::CoPtr<KelmarUser::IUserService> users =
        GetSession()->GetService<KelmarUser::IUserService>();
    KelmarUser::UserIDToName(Holdwell::CoPtrC<KelmarUser::IUserService>(users), e.m_UserID, e.m_strUserName);
    return entry;
}

Holdwell::AutoPtr<DBHistoryInfo>
DBHistoryBlobTable::GetHistoryInfoFromFields(const Holdwell::CoPtrC<Tablora::IFields>& fields)
{
    const Holdwell::AutoPtr<DBHistoryInfo> entry(new DBHistoryInfo(this));
    entry->m_ID = Vexbind::COMID(Tablora::GetStringValue(fields, u"ID"));
    entry->m_Date = Tablora::GetDateTimeValue(fields, u"SNAPSHOTDATE");
    return entry;
}

} // namespace KelmarDB
