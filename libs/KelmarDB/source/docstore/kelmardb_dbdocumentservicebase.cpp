#include "docstore/kelmardb_masterrow.h"
#include "session/kelmardb_resources.h"
#include "session/kelmardb_serviceowner.h"

#include <kelmardb_batchprocessors.h>
#include <kelmardb_cascadedstatements.h>
#include <kelmardb_dbdocument.h>
#include <kelmardb_dbdocumentservicebase.h>
#include <kelmardb_dbhistoryblobtable.h>
#include <kelmardb_dbhistoryservice.h>
#include <kelmardb_sessionbase.h>

#include <kelmardoc_block.h>
#include <kelmardoc_clock.h>
#include <kelmardoc_interfaces.h>
#include <kelmardoc_keyservice.h>
#include <kelmardoc_lockownership.h>
#include <kelmardoc_session.h>
#include <kelmardoc_xmldocreader.h>

#include <Actwell_ScriptProcessor.h>
#include <Actwell_ScriptableObject.h>
#include <Askwell_QueryParam.h>
#include <Faulter_Errors.h>
#include <Faulter_ExceptionInfo.h>
#include <KelmarSecurity_Functions.h>
#include <KelmarUser_Functions.h>
#include <Loomer_ReadWriteSync.h>
#include <Loomer_Threads.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Tablora_Command.h>
#include <Tablora_FieldValues.h>
#include <Tablora_Fields.h>
#include <Tablora_TableDefs.h>
#include <Tablora_Transaction.h>
#include <ZEPT_CreateValue.h>
#include <kelmarscript_documentevents.h>
#include <vosk_ServiceEnvironment.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KelmarDB {

namespace {

constexpr const char* kFile = "source\\kelmardb_dbdocumentservicebase";

using String = Textura::StringT<char16_t>;
using Value = Tablora::IParameters::Value;

Holdwell::CoPtr<Tablora::DBCommand> Command(const Holdwell::CoPtrC<Tablora::IConnection>& connection,
                                            const String& text)
{
    const Holdwell::CoPtr<Tablora::DBCommand> command = Tablora::DBCommand::Create(connection);
    command->SetTemplateCommandText(text);
    return command;
}

Holdwell::CoPtr<Tablora::IRecordset> OpenStatic(Tablora::DBCommand& command)
{
    return command.OpenRecordset(0, adOpenStatic, adLockReadOnly, adUseClient);
}

// The UTF-8 form cut to `size` bytes, and further back to the start of a character
// that the cut split (its lead byte and the continuation bytes that made it).
// The block keys of the document whose save runs on this thread, collected and sorted
// once for the master row's extremes and for the key bookkeeping after the commit:
// nothing changes the document's blocks in between. A save that runs while another one does
// (from a hook) keeps its own.
struct SavedBlockKeys
{
    const KelmarDoc::Document* document = nullptr;
    KelmarDoc::BlockKeyArray keys;
    bool collected = false;
    // The service that saves and the connection that the save writes through, which
    // its statements are composed for and its lock is read through as well.
    const void* service = nullptr;
    Holdwell::CoPtrC<Tablora::IConnection> connection;
};

thread_local SavedBlockKeys* t_pSavedBlockKeys = nullptr;

class SavedBlockKeysScope
{
public:
    explicit SavedBlockKeysScope(const KelmarDoc::Document& document) : m_pOuter(t_pSavedBlockKeys)
    {
        m_Keys.document = &document;
        t_pSavedBlockKeys = &m_Keys;
    }
    ~SavedBlockKeysScope() { t_pSavedBlockKeys = m_pOuter; }
    void SetConnection(const void* service, const Holdwell::CoPtrC<Tablora::IConnection>& connection)
    {
        m_Keys.service = service;
        m_Keys.connection = connection;
    }
    SavedBlockKeysScope(const SavedBlockKeysScope&) = delete;
    SavedBlockKeysScope& operator=(const SavedBlockKeysScope&) = delete;

private:
    SavedBlockKeys m_Keys;
    SavedBlockKeys* m_pOuter;
};

// The document's block keys in ascending order: those its running save collected, or
// else collected into `own`.
const KelmarDoc::BlockKeyArray& SortedBlockKeysOf(const KelmarDoc::Document& document,
                                                  KelmarDoc::BlockKeyArray& own)
{
    const auto collect = [&](KelmarDoc::BlockKeyArray& keys) -> const KelmarDoc::BlockKeyArray& {
        document.CollectBlockKeys(keys);
        // Keys given in document order are mostly in order already.
        if (!std::is_sorted(keys.GetData(), keys.GetData() + keys.Count()))
            std::sort(keys.GetData(), keys.GetData() + keys.Count());
        return keys;
    };
    SavedBlockKeys* saved = t_pSavedBlockKeys;
    if (saved == nullptr || saved->document != &document)
        return collect(own);
    if (!saved->collected) {
        collect(saved->keys);
        saved->collected = true;
    }
    return saved->keys;
}

// The connection that the save by `service` running on this thread writes through
// (the save of `document` when given), else the service's own.
Holdwell::CoPtrC<Tablora::IConnection> SavingConnection(const DBDocumentServiceBase& service,
                                                        const KelmarDoc::Document* document)
{
    const SavedBlockKeys* saved = t_pSavedBlockKeys;
    if (saved == nullptr || saved->service != &service || (document && saved->document != document))
        return service.GetConnection();
    return saved->connection;
}

} // namespace

DBDocumentServiceBase::DBDocumentServiceBase(DBSessionBase* session)
    : Loomer::MTRefObject(session && session->IsThreadSafe()), m_Mutex(session && session->IsThreadSafe()),
      m_pSession(session), m_pMasterCommands(std::make_unique<MasterCommandCache>())
{}

DBDocumentServiceBase::~DBDocumentServiceBase()
{
    m_pSession.Reset();
}

// ---- the frame ----------------------------------------------------------------------------

namespace {

// The session the service belongs to, which holds it for the service's life: the
// callers that hand on a counted pointer take their one reference from here, and
// the connection is asked without any.
DBSessionBase& HeldSession(const Holdwell::MemPtr<DBSessionBase>& session)
{
    if (session.IsNull())
        Faulter::ThrowAssertException("m_pSession != NULL", kFile, __LINE__);
    return *session;
}

} // namespace

Holdwell::AutoPtr<KelmarDoc::Session> DBDocumentServiceBase::GetSession()
{
    return HeldSession(m_pSession).KelmarDoc::Session::Self();
}

Holdwell::AutoPtrC<KelmarDoc::Session> DBDocumentServiceBase::GetSession() const
{
    const DBSessionBase& session = HeldSession(m_pSession);
    return session.KelmarDoc::Session::Self();
}

Holdwell::AutoPtr<DBSessionBase> DBDocumentServiceBase::GetSession_()
{
    return HeldSession(m_pSession).Self();
}

Holdwell::AutoPtrC<DBSessionBase> DBDocumentServiceBase::GetSession_() const
{
    const DBSessionBase& session = HeldSession(m_pSession);
    return session.Self();
}

Holdwell::CoPtr<Tablora::IConnection> DBDocumentServiceBase::GetConnection()
{
    return Private::OwnerConnection(HeldSession(m_pSession));
}

Holdwell::CoPtrC<Tablora::IConnection> DBDocumentServiceBase::GetConnection() const
{
    return Private::OwnerConnection(HeldSession(m_pSession));
}

Holdwell::AutoPtr<DBDocumentServiceBase> DBDocumentServiceBase::Self()
{
    Holdwell::AutoPtr<DBDocumentServiceBase> self;
    self.Attach(this, true);
    return self;
}

Holdwell::AutoPtrC<DBDocumentServiceBase> DBDocumentServiceBase::Self() const
{
    Holdwell::AutoPtrC<DBDocumentServiceBase> self;
    self.Attach(this, true);
    return self;
}

// ---- lock rows -----------------------------------------------------------------------------
//
//   read   SELECT DOCKEY, LOCKSTATE, LOCKSESSIONID[, LOCKDATE] FROM {T} WHERE DOCKEY=?
//   write  UPDATE {T} SET LOCKSTATE=?, LOCKSESSIONID=?[, LOCKDATE=?], CHDATE=?[, CHANGERID=?]
//          WHERE DOCKEY=?
//   load   SELECT DOCKEY, LOCKSTATE, LOCKSESSIONID[, LOCKDATE], BLOB[, BLOBENCODING, ...] FROM {T}
//          WHERE DOCKEY=?
// The optional columns join where the catalogue reports them in the table; a load
// reads the columns of Private::MasterRow after those of the lock.

bool DBDocumentServiceBase::FindDocumentLockInfoInDatabase(const String& table, const DocKey& key,
                                                           DocumentLockInfo& info) const
{
    return ReadLockRow_(table, key, info, nullptr);
}

namespace {

// The lock read of a table as the catalogue has it; kLockWithLength asks for BLOBLEN
// too where the table has it, kLoad for the columns of a document's load. The
// columns' positions in the row are kLockKeyAt.. and lockDateAt, lengthAt (-1 where
// the read has no such column), and for a load those of `load`.
constexpr int kLockKeyAt = 0;
constexpr int kLockStateAt = 1;
constexpr int kLockSessionAt = 2;

enum class RowRead
{
    kLock,
    kLockWithLength,
    kLoad
};

struct LockReadText
{
    Holdwell::CoPtrC<Tablora::ITableDef> def; // null: the catalogue has no such table
    String table;                             // as the caller spelled it
    RowRead asked = RowRead::kLock;
    bool withLength = false;
    String text;
    int columns = kLockSessionAt + 1;
    int lockDateAt = -1;
    int lengthAt = -1;
    // Of a load: MasterRow's columns by position, and the names of all columns.
    int load[Private::MasterRow::kColumns] = {};
    const char16_t* names[Private::DocumentRow::kMaxColumns] = {u"DOCKEY", u"LOCKSTATE", u"LOCKSESSIONID"};
};

LockReadText MakeLockReadText(const Holdwell::CoPtrC<Tablora::ITableDef>& def, const String& table,
                              RowRead asked)
{
    LockReadText read{def, table, asked, false, u"SELECT DOCKEY, LOCKSTATE, LOCKSESSIONID"};
    const auto add = [&read](const char16_t* column) {
        read.text += u", ";
        read.text += column;
        read.names[read.columns] = column;
        return read.columns++;
    };
    if (def && def->ColumnExists(u"LOCKDATE"))
        read.lockDateAt = add(u"LOCKDATE");
    read.withLength = asked == RowRead::kLockWithLength && def && def->ColumnExists(u"BLOBLEN");
    if (read.withLength)
        read.lengthAt = add(u"BLOBLEN");
    if (asked == RowRead::kLoad)
        for (int column = 0; column < Private::MasterRow::kColumns; ++column) {
            const char16_t* name = Private::MasterRow::kNames[column];
            // The blob is read in any case: a table without it fails as the load would.
            read.load[column] =
                column == Private::MasterRow::kBlob || def->ColumnExists(name) ? add(name) : -1;
        }
    read.text += u" FROM {";
    read.text += table;
    read.text += u"} WHERE DOCKEY=?";
    return read;
}

// Every save of a stored document reads its lock, and every load its row: a thread
// keeps the texts of the latest tables it read from, each with the definition it was
// made from, which is held, so that a catalogue read again gets texts of its own. The
// one text serves the kept command's look-up as well.
const LockReadText& KeptLockReadText(const Holdwell::CoPtrC<Tablora::ITableDef>& def, const String& table,
                                     RowRead asked)
{
    constexpr std::size_t kKept = 8;
    thread_local std::vector<LockReadText> kept;
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        if (it->def.Get() == def.Get() && it->asked == asked &&
            Textura::StrCompareBinary(it->table.c_str(), it->table.Length(), table.c_str(), table.Length()) ==
                0)
            return *it;
    if (kept.size() == kKept)
        kept.erase(kept.begin());
    kept.push_back(MakeLockReadText(def, table, asked));
    return kept.back();
}

// Fills `info` from a lock row through `read`, which gives the row's DOCKEY,
// LOCKSTATE, LOCKSESSIONID and, where the row has it, LOCKDATE.
template <class Reader>
void FillLockInfo(const Reader& read, KelmarDoc::DocumentLockInfo& info)
{
    info.SetDocKey(KelmarDef::DocKey(read.Key()));
    info.SetLockState(static_cast<KelmarDoc::EnumLockState>(read.State()));
    if (info.GetLockState() != KelmarDoc::lsFree) {
        read.Date(info);
        info.SetUserID(KelmarUser::UserID(read.Session()));
    }
}

struct LockFieldsReader
{
    const Tablora::FieldsC& fields;
    String Key() const { return Tablora::GetStringValue(fields, u"DOCKEY"); }
    int State() const { return Tablora::GetIntValue(fields, u"LOCKSTATE"); }
    String Session() const { return Tablora::GetStringValue(fields, u"LOCKSESSIONID"); }
    void Date(KelmarDoc::DocumentLockInfo& info) const
    {
        int index = 0;
        if (fields->FindField(u"LOCKDATE", index))
            info.SetCreationDate(Tablora::GetDateTimeValue(fields, u"LOCKDATE"));
    }
};

struct LockRowTag;
using LockRow = Private::KeptRow<LockRowTag>;

struct LockRowReader
{
    const Tablora::DBRow& row;
    int lockDateAt;
    String Key() const { return Tablora::GetStringValue(row, kLockKeyAt); }
    int State() const { return Tablora::GetIntValue(row, kLockStateAt); }
    String Session() const { return Tablora::GetStringValue(row, kLockSessionAt); }
    void Date(KelmarDoc::DocumentLockInfo& info) const
    {
        if (lockDateAt >= 0)
            info.SetCreationDate(Tablora::GetDateTimeValue(row, lockDateAt));
    }
};

} // namespace

bool DBDocumentServiceBase::ReadLockRow_(const String& table, const DocKey& key, DocumentLockInfo& info,
                                         std::optional<bool>* stored) const
{
    const Holdwell::CoPtrC<Tablora::IConnection> connection = SavingConnection(*this, nullptr);
    const Holdwell::CoPtr<Tablora::ITableDefs> defs = connection->GetTableDefs();
    Holdwell::CoPtrC<Tablora::ITableDef> def;
    if (!defs->FindTableDef(table, def))
        def = nullptr;
    // Copies: a nested save may drop the kept entry while this one runs.
    const LockReadText& kept =
        KeptLockReadText(def, table, stored != nullptr ? RowRead::kLockWithLength : RowRead::kLock);
    const String text = kept.text;
    const bool withLength = kept.withLength;
    const int columns = kept.columns;
    const int lockDateAt = kept.lockDateAt;
    const int lengthAt = kept.lengthAt;
    // Every save of a stored document reads its lock: the command is kept.
    MasterCommandCache::Lease command = m_pMasterCommands->TakeStatement(connection, text);
    // The key bound by position into the kept command.
    if (command->GetBoundValues_().Count() != 1)
        command->GetBoundValues_().Resize(1);
    command->Bind(0, u"DOCKEY", Value(key.GetText()));
    // One row by its key: read without a record set.
    LockRow row(columns);
    const bool found = command->ReadFirstRowBound(*row);
    info.Empty();
    if (found) {
        FillLockInfo(LockRowReader{*row, lockDateAt}, info);
        if (withLength)
            *stored = Tablora::GetIntValue(*row, lengthAt) != 0;
    }
    command.Keep();
    return found;
}

DBDocumentServiceBase::DocumentRowRead
DBDocumentServiceBase::ReadDocumentRow_(const Holdwell::CoPtrC<Tablora::IConnection>& connection,
                                        const String& table, const DocKey& key, Private::DocumentRow& row,
                                        DocumentLockInfo& info) const
{
    Holdwell::CoPtrC<Tablora::ITableDef> def;
    if (!connection->GetTableDefs()->FindTableDef(table, def) || def.IsNull())
        return DocumentRowRead::kUnread; // the catalogue cannot say which columns to read
    // Copies: a nested load may drop the kept entry while this one runs.
    const LockReadText& kept = KeptLockReadText(def, table, RowRead::kLoad);
    const String text = kept.text;
    row.count = kept.columns;
    row.lockDateAt = kept.lockDateAt;
    std::copy(std::begin(kept.load), std::end(kept.load), row.at);
    std::copy(std::begin(kept.names), std::end(kept.names), row.names);
    MasterCommandCache::Lease command = m_pMasterCommands->TakeStatement(connection, text);
    if (command->GetBoundValues_().Count() != 1)
        command->GetBoundValues_().Resize(1);
    command->Bind(0, u"DOCKEY", Value(key.GetText()));
    row.row.emplace(row.count);
    const bool found = command->ReadFirstRowBound(**row.row);
    command.Keep();
    info.Empty();
    if (!found)
        return DocumentRowRead::kNoRow;
    FillLockInfo(LockRowReader{**row.row, row.lockDateAt}, info);
    return DocumentRowRead::kRead;
}

bool DBDocumentServiceBase::FindDocumentLockInfoInDatabase(const Holdwell::CoPtr<Tablora::IRecordset>& rows,
                                                           DocumentLockInfo& info) const
{
    info.Empty();
    if (rows.IsNull() || rows->GetEOF())
        return false;
    const Tablora::FieldsC fields(rows->GetFields());
    FillLockInfo(LockFieldsReader{fields}, info);
    return true;
}

void DBDocumentServiceBase::SetDocumentLockToDatabase(const String& table, const DocKey& key,
                                                      EnumLockState state)
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    DocumentLockInfo current;
    if (!FindDocumentLockInfoInDatabase(table, key, current))
        Faulter::ThrowException(
            u"Could not retrieve document lock state:\r\nDocument with Key=%s does not exist in table %s",
            String(key.GetText()).SQuote(), table.SQuote());
    const Holdwell::AutoPtr<KelmarDoc::Session> session = GetSession();
    const UserID acting = session->GetClientUserID();
    if (current.GetLockState() != KelmarDoc::lsFree &&
        !KelmarDoc::OwnsLock(session->GetServices().Get(), current, acting))
        Faulter::ThrowException(
            u"Could not set lock on document with Key=%s, because it is locked by user %s", key.GetText(),
            current.GetUserID().Get());
    const UserID represented = KelmarUser::GetRepresentedUser(
        KelmarUser::UserServicePtrC(session->GetService<KelmarUser::IUserService>()), acting);

    const Holdwell::CoPtr<Tablora::IConnection> connection = GetConnection();
    const Holdwell::CoPtr<Tablora::ITableDefs> defs = connection->GetTableDefs();
    const bool lockDate = defs->ColumnExists(table, u"LOCKDATE");
    const bool changer = defs->ColumnExists(table, u"CHANGERID");
    String text = u"UPDATE {" + table + u"} SET LOCKSTATE=?, LOCKSESSIONID=?";
    if (lockDate)
        text += u", LOCKDATE=?";
    text += u", CHDATE=?";
    if (changer)
        text += u", CHANGERID=?";
    text += String(u" WHERE ") + u"DOCKEY" + u"=?";

    const Chronel::DateTime now = KelmarDoc::GetCurrentDateTime();
    const bool locking = state != KelmarDoc::lsFree;
    const Holdwell::CoPtr<Tablora::DBCommand> command = Command(connection, text);
    Tablora::IParameters* params = command->GetParams_();
    params->CreateParam_(u"LOCKSTATE", Value(static_cast<int>(state)));
    params->CreateParam_(u"LOCKSESSIONID", Value(locking ? represented.Get() : String(u" ")));
    if (lockDate)
        params->CreateParam_(u"LOCKDATE", Value(locking ? now : Chronel::DateTime()));
    params->CreateParam_(u"CHDATE", Value(now));
    if (changer)
        params->CreateParam_(u"CHANGERID", Value(represented.Get()));
    params->CreateParam_(u"DOCKEY", Value(key.GetText()));
    command->Execute();

    PersistentDocumentPtr pooled;
    if (FindDocumentInPool(key, pooled)) {
        pooled->SetChangeDate(now);
        pooled->SetChangerID(represented);
    }
}

// ---- rights ----------------------------------------------------------------------------------

bool DBDocumentServiceBase::CanChangeDocumentLock(const DocKey& key, bool isNew, const UserID& userID,
                                                  AccessInfo* info) const
{
    // A document never stored can be neither locked nor unlocked; a stored one must
    // have its row.
    if (isNew)
        return false;
    const DocumentDefPtrC documentDef = KelmarDoc::GetDocumentDef(GetSession(), key.GetType());
    DocumentLockInfo lock;
    GetDocumentLockInfo(documentDef, key, lock);
    return CanChangeDocumentLock(lock, userID, info);
}

bool DBDocumentServiceBase::CanDeleteDocument(const DocKey& key, bool isNew, const UserID& userID,
                                              AccessInfo* info) const
{
    return CheckDocumentLock(KelmarDoc::lcDelete, key, isNew, userID, info);
}

bool DBDocumentServiceBase::CanReadDocument(const DocKey& key, bool isNew, const UserID& userID,
                                            AccessInfo* info) const
{
    return CheckDocumentLock(KelmarDoc::lcRead, key, isNew, userID, info);
}

bool DBDocumentServiceBase::CanSaveDocument(const DocKey& key, bool isNew, const UserID& userID,
                                            AccessInfo* info) const
{
    return CheckDocumentLock(KelmarDoc::lcSave, key, isNew, userID, info);
}

bool DBDocumentServiceBase::CanChangeDocumentLock(const DocumentLockInfo& lock, const UserID& userID,
                                                  AccessInfo* info) const
{
    return CheckDocumentLock(KelmarDoc::lcChangeLock, lock, userID, info);
}

bool DBDocumentServiceBase::CanDeleteDocument(const DocumentLockInfo& lock, const UserID& userID,
                                              AccessInfo* info) const
{
    return CheckDocumentLock(KelmarDoc::lcDelete, lock, userID, info);
}

bool DBDocumentServiceBase::CanReadDocument(const DocumentLockInfo& lock, const UserID& userID,
                                            AccessInfo* info) const
{
    return CheckDocumentLock(KelmarDoc::lcRead, lock, userID, info);
}

bool DBDocumentServiceBase::CanSaveDocument(const DocumentLockInfo& lock, const UserID& userID,
                                            AccessInfo* info) const
{
    return CheckDocumentLock(KelmarDoc::lcSave, lock, userID, info);
}

void DBDocumentServiceBase::CheckCanDeleteDocument(const DocKey&, bool) const {}

void DBDocumentServiceBase::CheckCanReadDocument(const DocKey&, bool) const {}

// ---- creation and existence ------------------------------------------------------------------

DBDocumentServiceBase::PersistentDocumentPtr DBDocumentServiceBase::CreateDocument() const
{
    const DBDocumentPtr document(new DBDocument(IsThreadSafe()));
    document->SetDocumentService(const_cast<DBDocumentServiceBase*>(this));
    return PersistentDocumentPtr(document);
}

DBDocumentServiceBase::PersistentDocumentPtr
DBDocumentServiceBase::CreateDocument(const DocumentDefPtrC& documentDef) const
{
    const Holdwell::CoPtr<KelmarDoc::IKeyGenerator> generator =
        GetSession()->GetService<KelmarDoc::IKeyGenerator>();
    const Holdwell::CoPtrC<KelmarDef::IBlockDef> rootDef = documentDef->GetRootBlockDef();
    const BlockKey blockKey = generator->GenerateKey(rootDef->GetSegmentID());
    return CreateDocument(documentDef, KelmarDef::RootBlockKeyToDocKey(blockKey, documentDef));
}

DBDocumentServiceBase::PersistentDocumentPtr
DBDocumentServiceBase::CreateDocument(const DocumentDefPtrC& documentDef, const DocKey& key) const
{
    const DBDocumentPtr document(new DBDocument(IsThreadSafe()));
    document->SetClearState();
    const KelmarDoc::Document::LockDirtyState clean(document);
    document->SetDocumentService(const_cast<DBDocumentServiceBase*>(this));
    if (!documentDef.IsNull() && !key.IsEmpty()) {
        const Holdwell::CoPtrC<KelmarDef::IBlockDef> rootDef = documentDef->GetRootBlockDef();
        const KelmarDoc::BlockPtr root = document->CreateRootBlock(rootDef);
        root->CreateChildField(rootDef->GetKeyTagID(), key.GetCode());
    }
    return PersistentDocumentPtr(document);
}

Holdwell::AutoPtr<KelmarDoc::XMLDocReader> DBDocumentServiceBase::CreateXMLDocReader()
{
    const Holdwell::AutoPtr<KelmarDoc::XMLDocReader> reader(new KelmarDoc::XMLDocReader(IsThreadSafe()));
    reader->SetSession(GetSession());
    return reader;
}

Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>
DBDocumentServiceBase::CreateDocumentStatusProcessor(KelmarDoc::DocumentStatusEnum status, bool forcibly,
                                                     bool logChangedDocuments)
{
    const Holdwell::CoPtr<IUnknown> processor(
        static_cast<KelmarDoc::IKeyRangeProcessor*>(new Holdwell::UnknownImplT<DocumentStatusProcessor>(
            GetSession()->GetServices(), status, forcibly, logChangedDocuments)));
    return Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>(processor);
}

bool DBDocumentServiceBase::DocumentExists(const DocumentDefPtrC& documentDef, const DocKey& key,
                                           bool ignoreSuffix) const
{
    const Holdwell::CoPtr<Tablora::DBCommand> command =
        Command(GetConnection(), u"SELECT COUNT(*) FROM {" + documentDef->GetSqlDest() + u"} " +
                                     (ignoreSuffix ? u"WHERE DOCKEY LIKE ?" : u"WHERE DOCKEY=?"));
    String value = key.GetText();
    if (ignoreSuffix) {
        DocKey bare = key;
        bare.SetSuffix(LightString());
        value = bare.GetText() + u"%";
    }
    command->GetParams_()->CreateParam_(u"DocKey", Value(value));
    const Holdwell::CoPtr<Tablora::IRecordset> rows = OpenStatic(*command);
    return !rows.IsNull() && !rows->GetEOF() &&
           Tablora::GetIntValue(Tablora::FieldsC(rows->GetFields()), 0) != 0;
}

bool DBDocumentServiceBase::FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key,
                                              PersistentDocumentPtr& out, StringArrayPtr messages,
                                              bool checkRead)
{
    return _FindDocumentByKey(documentDef, key, out, messages, checkRead);
}

bool DBDocumentServiceBase::FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key,
                                              PersistentDocumentPtrC& out, StringArrayPtr messages,
                                              bool checkRead) const
{
    return FindConst_(out, [&](PersistentDocumentPtr& found) {
        return const_cast<DBDocumentServiceBase*>(this)->FindDocumentByKey(documentDef, key, found, messages,
                                                                           checkRead);
    });
}

// ---- event scripts -------------------------------------------------------------------------

Vexbind::ComVariant DBDocumentServiceBase::ExecuteDocumentEventScript(const PersistentDocumentPtr& document,
                                                                      const String& event)
{
    // Most sessions run no scripts: no counted session is taken for the call.
    return KelmarScript::ExecuteDocumentEventScript(HeldSession(m_pSession), document, event);
}

bool DBDocumentServiceBase::AllowSaveDocument_DependOnScriptResult(const PersistentDocumentPtr& document)
{
    // The event's name for every save, made once by each thread.
    thread_local const String kEvent(u"OnAllowSave");
    const Vexbind::ComVariant result = ExecuteDocumentEventScript(document, kEvent);
    return !(result.vt == VT_BOOL && result.boolVal == VARIANT_FALSE);
}

// ---- saving ----------------------------------------------------------------------------------
//
// A stored document, in one transaction:   a new document:
//   SELECT the row's lock (weighed)          [deletes of the query set]
//   INSERT INTO {T_HIST} ... SELECT          INSERT INTO {T} (DOCKEY, ...)
//   DELETE FROM {detail} WHERE ...           INSERT INTO {detail} ...
//   UPDATE {T} SET ... WHERE DOCKEY=?
//   INSERT INTO {detail} ...
// The new-document flag is cleared with the INSERT, before the commit.

void DBDocumentServiceBase::SaveDocument(PersistentDocumentPtr document, Markwell::XMLEncoding encoding)
{
    SaveDocument_(document, encoding, nullptr);
}

void DBDocumentServiceBase::SaveDocument_(PersistentDocumentPtr document, Markwell::XMLEncoding encoding,
                                          const DocumentLockInfo& lock)
{
    SaveDocument_(document, encoding, &lock);
}

void DBDocumentServiceBase::SaveDocument_(const PersistentDocumentPtr& document,
                                          Markwell::XMLEncoding encoding, const DocumentLockInfo* lock)
{
    const DBDocumentPtr stored(document);
    const Loomtrace::DbgThreadMutexLock guard(KelmarDoc::GetSyncObject(stored.Get()), kFile, __LINE__);
    const bool wasNew = stored->IsNew();
    bool committed = false;
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall([&] { SaveDocument__(stored, encoding, lock, committed); }, error);
    if (error.IsNull())
        return;
    if (error->IsAbortException())
        Faulter::ThrowInformativeException(error);
    if (auto* info = dynamic_cast<KelmarDoc::IKelmarExceptionInfo*>(error.Get()))
        info->SetErrorContext(Holdwell::AutoPtrC<KelmarDoc::Session>(GetSession()));
    // Once the rows are committed the document is stored, whatever failed after:
    // a restored flag would make the next save insert a key that exists.
    if (!committed) {
        stored->SetIsNew(wasNew);
        GetSession()->SaveDocumentError(document);
    }
    Faulter::ThrowInformativeException(error);
}

void DBDocumentServiceBase::SaveDocument__(const DBDocumentPtr& document, Markwell::XMLEncoding encoding,
                                           const DocumentLockInfo* lock, bool& committed)
{
    if (document->IsDirtyStateLocked())
        Faulter::ThrowAssertException("!pDocument->IsDirtyStateLocked()", kFile, __LINE__);
    if (!document->IsNew() && !document->IsDirty())
        return;
    const PersistentDocumentPtr persistent(document);
    SavedBlockKeysScope savedKeys(*document);
    // The session once, held for the whole save, and the connection through it.
    const Holdwell::AutoPtr<DBSessionBase> session = GetSession_();
    const Holdwell::CoPtr<Tablora::IConnection> connection = Private::OwnerConnection(*session);
    savedKeys.SetConnection(this, connection);
    const Loomer::WriteRequest write(connection->GetSync().Get(),
                                     static_cast<int>(Loomer::_GetCurrentThreadId()));
    const Holdwell::CoPtr<vosk::IServiceEnvironment> services = session->GetServices();
    const DocKey key = document->GetKey();
    const UserID client = session->GetClientUserID();

    AccessInfo access;
    if (!KelmarSecurity::CanSaveDocument(services.Get(), key, document->IsNew(), client, &access))
        Faulter::ThrowException_(access.GetReason().c_str(), access.GetReason().Length());
    if (!AllowSaveDocument_DependOnScriptResult(persistent))
        Faulter::Abort();
    DoBeforeSaveDocument(persistent);

    const bool isNew = document->IsNew();
    const DocumentDefPtrC documentDef = document->GetDocumentDef();
    Tablora::Transaction transaction(connection, false);
    // A stored document's lock is the one its row holds now, not a cached record
    // that may predate another session's lock.
    DocumentLockInfo rowLock;
    // Whether the row holds a stored document, read with its lock for the snapshot.
    std::optional<bool> stored;
    if (!isNew) {
        transaction.StartTransaction();
        if (!ReadLockRow_(documentDef->GetSqlDest(), key, rowLock, &stored))
            ErrLockRowMissing(key, documentDef->GetSqlDest());
        // Weighed also when a lock record is given: that record must not write over
        // a lock another user holds on the row.
        AccessInfo refused;
        if (!CanSaveDocument(rowLock, client, &refused))
            Faulter::ThrowException_(refused.GetReason().c_str(), refused.GetReason().Length());
    }
    const DocumentLockInfo& written = lock ? *lock : rowLock;

    const DBDocumentPtrC source(document);
    MasterTableSaveStatement statement(services, source);
    DetailRows inserts;
    DetailRows deletes;
    PrepareSqlDestSave(statement, source, encoding, written);
    PrepareSqlDestUpdate(statement, source);
    SaveSqlDestStatementComposer(services, source).AppendStatements(statement, inserts);
    if (!isNew)
        AppendDetailDeletes_(deletes, documentDef, key);

    if (isNew) {
        // A single INSERT needs no transaction of its own unless the session asks for
        // less than full access.
        if (session->GetDefaultAccessForDocument(PersistentDocumentPtrC(persistent)) != KelmarDoc::arFull ||
            !deletes.IsEmpty() || !inserts.IsEmpty())
            transaction.StartTransaction();
        m_pMasterCommands->ExecuteRows(connection, deletes);
        InsertMasterRow_(statement, transaction, documentDef, key);
        m_pMasterCommands->ExecuteRows(connection, inserts);
        document->SetIsNew(false);
        if (transaction.GetState() == 1)
            transaction.Commit();
    } else {
        // The snapshot copies the row as it stands, before any of it changes.
        session->GetHistoryService_()
            ->GetHistoryBlobTable(documentDef)
            ->CreateHistoryBlobOfReadRow_(key, stored, connection);
        m_pMasterCommands->ExecuteRows(connection, deletes);
        statement.ExecuteUpdateCommand(*m_pMasterCommands);
        m_pMasterCommands->ExecuteRows(connection, inserts);
        transaction.Commit();
    }
    committed = true;

    InvalidateDocumentLockInfo(key);
    DoAfterSaveDocument(persistent);
}

// A new document whose key is stored already fails the insert on the table's key.
// The store answers that with its own text, the same on every database, and looks
// for the row only after a failure, so that a new document costs no query more. A
// transaction of the save's own is rolled back first: PostgreSQL answers no query in
// a transaction whose statement failed (inside a caller's transaction the look-up
// then fails, and the database's own error goes on).
void DBDocumentServiceBase::InsertMasterRow_(const MasterTableSaveStatement& statement,
                                             Tablora::Transaction& transaction,
                                             const DocumentDefPtrC& documentDef, const DocKey& key)
{
    Faulter::ExceptionInfoPtr failure;
    Faulter::SafeExecuteCall([&] { statement.ExecuteInsertCommand(*m_pMasterCommands); }, failure);
    if (failure.IsNull())
        return;
    if (!failure->IsAbortException()) {
        bool exists = false;
        Faulter::ExceptionInfoPtr unanswered;
        Faulter::SafeExecuteCall(
            [&] {
                transaction.Rollback();
                exists = DocumentExists(documentDef, key, false);
            },
            unanswered);
        if (exists)
            Faulter::ThrowException(Private::LoadStringW(Private::IDS_COULD_NOT_CREATE_DOC_EXISTS,
                                                         "IDS_COULD_NOT_CREATE_DOC_EXISTS")
                                        .c_str(),
                                    String(key.GetText()).SQuote());
    }
    Faulter::ThrowInformativeException(failure);
}

void DBDocumentServiceBase::ErrLockRowMissing(const DocKey& key, const String& table)
{
    Faulter::ThrowException(
        u"Could not retrieve document lock state:\r\nDocument with Key=%s is not found in "
        u"database table %s",
        String(key.GetText()).SQuote(), table.SQuote());
}

namespace {

// The master table's columns as the catalogue has them. A statement made for the
// document's table holds its definition already.
std::shared_ptr<const MasterTableColumns> MasterColumns(const MasterTableSaveStatement& statement,
                                                        const Tablora::IConnection& connection,
                                                        const DBDocument& document)
{
    const String table = document.GetDocumentDef()->GetSqlDest();
    Holdwell::CoPtrC<Tablora::ITableDef> tableDef = statement.GetTableDef();
    const String& bound = statement.GetTableName();
    const bool own = !tableDef.IsNull() && Textura::StrCompareBinary(bound.c_str(), bound.Length(),
                                                                     table.c_str(), table.Length()) == 0;
    if (!own)
        connection.GetTableDefs()->FindTableDef(table, tableDef);
    if (tableDef.IsNull())
        Faulter::ThrowAssertException("!tableDef.IsEmpty()", kFile, __LINE__);
    // The statement read the columns of its own definition when it was made.
    const std::shared_ptr<const MasterTableColumns>& held = statement.GetTableColumns();
    std::shared_ptr<const MasterTableColumns> columns =
        own && held && held->def.Get() == tableDef.Get() ? held : GetMasterTableColumns(tableDef);
    if (!columns->hasDocKey)
        tableDef->CheckColumnExists(u"DOCKEY");
    return columns;
}

// A column every master table has: one the table lacks raises the catalogue's error.
const Holdwell::CoPtrC<Tablora::IColumnDef>& Required(const MasterTableColumns& columns,
                                                      const Holdwell::CoPtrC<Tablora::IColumnDef>& column,
                                                      const char16_t* name)
{
    if (column.IsNull())
        columns.def->GetColumnDef(name);
    return column;
}

// The master row's values, each made and set by one copy of the code: a save sets
// some twenty of them, and code laid out once for each would be fetched anew by every
// save (the compression and the database's own code in between leave none of it in
// the instruction cache).
using StatementValue = MasterTableSaveStatement::Value;
using ColumnDefPtrC = Holdwell::CoPtrC<Tablora::IColumnDef>;

[[gnu::noinline]] void SetIntAt(MasterTableSaveStatement& statement, const ColumnDefPtrC& column, int value)
{
    // Most of the row's numbers are small (the lock state, the encoding, the status, the
    // flag, a few blocks): a thread makes their values once.
    constexpr int kKept = 8;
    if (value >= 0 && value < kKept) {
        thread_local const StatementValue kSmall[kKept] = {
            StatementValue(0), StatementValue(1), StatementValue(2), StatementValue(3),
            StatementValue(4), StatementValue(5), StatementValue(6), StatementValue(7)};
        statement.SetAt(column, kSmall[value]);
        return;
    }
    statement.SetAt(column, StatementValue(value));
}

[[gnu::noinline]] void SetDateAt(MasterTableSaveStatement& statement, const ColumnDefPtrC& column,
                                 const Chronel::DateTime& value)
{
    statement.SetAt(column, StatementValue(value));
}

[[gnu::noinline]] void SetTextAt(MasterTableSaveStatement& statement, const ColumnDefPtrC& column,
                                 const String& value,
                                 const Holdwell::CoPtrC<Tablora::IConnection>& connection)
{
    statement.SetAt(column,
                    StatementValue(DBDocumentServiceBase::FitStringToColumn(value, column, connection)));
}

// A user's ID, which the row mostly gives in three columns and every save of the
// session gives again, as one text the document's IDs share: the values of the latest
// few texts are kept by each thread with the texts they were made of, which they hold,
// and serve again for the very same text.
[[gnu::noinline]] void SetUserIDAt(MasterTableSaveStatement& statement, const ColumnDefPtrC& column,
                                   const String& id, const Holdwell::CoPtrC<Tablora::IConnection>& connection)
{
    struct Kept
    {
        String text;
        StatementValue value;
    };
    constexpr std::size_t kKept = 4;
    thread_local std::vector<Kept> kept;
    thread_local std::size_t next = 0;
    const String fitted = DBDocumentServiceBase::FitStringToColumn(id, column, connection);
    for (const Kept& known : kept) {
        if (known.text.c_str() == fitted.c_str() && known.text.Length() == fitted.Length()) {
            statement.SetAt(column, known.value);
            return;
        }
    }
    Kept made{fitted, StatementValue(fitted)};
    statement.SetAt(column, made.value);
    if (kept.size() < kKept) {
        kept.push_back(std::move(made));
        return;
    }
    kept[next] = std::move(made);
    next = (next + 1) % kKept;
}

} // namespace

void DBDocumentServiceBase::PrepareSqlDestSave(MasterTableSaveStatement& statement,
                                               const Holdwell::AutoPtrC<DBDocument>& document,
                                               Markwell::XMLEncoding encoding, const DocumentLockInfo& lock)
{
    // The blob is written straight into the value that the statement binds.
    const ZEPT::ByteArrayValuePtr blob(new ZEPT::ByteArrayValue());
    const vosk::ArrayT<unsigned char>& bytes = blob->GetValue();
    document->WriteToXMLBlob(blob->GetValue(), encoding, true);
    const Holdwell::CoPtrC<Tablora::IConnection> connection = SavingConnection(*this, document.Get());
    const std::shared_ptr<const MasterTableColumns> columns =
        MasterColumns(statement, *connection, *document);
    const MasterTableColumns& table = *columns;

    SetIntAt(statement, Required(table, table.lockState, u"LOCKSTATE"),
             static_cast<int>(lock.GetLockState()));
    if (lock.GetLockState() != KelmarDoc::lsFree) {
        SetTextAt(statement, Required(table, table.lockSessionID, u"LOCKSESSIONID"), lock.GetUserID().Get(),
                  connection);
        if (table.lockDate)
            SetDateAt(statement, table.lockDate, lock.GetCreationDate());
    }
    SetIntAt(statement, Required(table, table.blobLen, u"BLOBLEN"), bytes.Count());
    SetIntAt(statement, Required(table, table.blobEncoding, u"BLOBENCODING"),
             encoding == Markwell::XMLUTF8 ? 1 : 0);
    // An empty blob is no value at all, as a byte array made of no bytes is.
    statement.SetAt(Required(table, table.blob, u"BLOB"),
                    StatementValue(bytes.Count() > 0 ? ZEPT::IValuePtr(blob) : ZEPT::IValuePtr()));
    if (table.docTitle)
        SetTextAt(statement, table.docTitle, DocumentTitle_(*document), connection);
    if (table.blockCount)
        SetIntAt(statement, table.blockCount, document->GetBlockCount());
    // The smallest and the largest of the document's block keys, which are unique.
    KelmarDoc::BlockKeyArray own;
    const KelmarDoc::BlockKeyArray& keys =
        table.minBlockKey || table.maxBlockKey ? SortedBlockKeysOf(*document, own) : own;
    const bool none = keys.Count() == 0;
    if (table.minBlockKey)
        SetTextAt(statement, table.minBlockKey, none ? String() : keys[0].GetText(), connection);
    if (table.maxBlockKey)
        SetTextAt(statement, table.maxBlockKey, none ? String() : keys[keys.Count() - 1].GetText(),
                  connection);
    if (table.crDate)
        SetDateAt(statement, table.crDate, document->GetCreationDate());
    if (table.creatorID)
        SetUserIDAt(statement, table.creatorID, document->GetCreatorID().Get(), connection);
    if (table.chDate)
        SetDateAt(statement, table.chDate, document->GetChangeDate());
    if (table.changerID)
        SetUserIDAt(statement, table.changerID, document->GetChangerID().Get(), connection);
    if (table.ownerID)
        SetUserIDAt(statement, table.ownerID, document->GetOwnerID().Get(), connection);
    if (table.status)
        SetIntAt(statement, table.status, static_cast<int>(document->GetDocumentStatus()));
    if (table.sync)
        SetIntAt(statement, table.sync, 1);
}

void DBDocumentServiceBase::PrepareSqlDestUpdate(MasterTableSaveStatement& statement,
                                                 const Holdwell::AutoPtrC<DBDocument>& document)
{
    const Holdwell::CoPtrC<Tablora::IConnection> connection = SavingConnection(*this, document.Get());
    const std::shared_ptr<const MasterTableColumns> columns =
        MasterColumns(statement, *connection, *document);
    const Holdwell::CoPtrC<Tablora::IColumnDef>& column = columns->docTitle;
    // After a full save's columns the title is there already, of the same document:
    // found by its definition, without its name.
    if (column && !statement.HoldsColumn(column))
        statement.SetAt(column, MasterTableSaveStatement::Value(
                                    FitStringToColumn(DocumentTitle_(*document), column, connection)));
}

String DBDocumentServiceBase::DocumentTitle_(const DBDocument& document) const
{
    return document.GetDisplayLabel(HeldSession(m_pSession).GetLanguage(), 60, nullptr);
}

// The key bookkeeping: the generator never hands out a key the document holds now.
void DBDocumentServiceBase::DoAfterSaveDocument(PersistentDocumentPtr document)
{
    const KelmarDoc::Session& session = HeldSession(m_pSession);
    // A session that makes its keys itself keeps its own books.
    if (!session.m_OnGenerateKey.IsEmpty())
        return;
    const Holdwell::CoPtr<vosk::IServiceEnvironment> services = session.GetServices();
    if (const auto keyService = services->FindService<KelmarDoc::IKeyService>())
        keyService->UpdateCurrentKeysFromDocument(Holdwell::AutoPtrC<KelmarDoc::Document>(document));
    if (const auto generator = services->FindService<KelmarDoc::IKeyGenerator>()) {
        KelmarDoc::BlockKeyArray own;
        const KelmarDoc::BlockKeyArray& sorted = SortedBlockKeysOf(*document, own);
        for (int i = sorted.Count(); i-- > 0;)
            generator->MarkKeyUsed(sorted[i]);
    }
}

namespace {

// The same two texts for every stored document whose detail rows go.
const String& DeleteKeyName()
{
    thread_local const String kName(u"DOCKEY");
    return kName;
}

const String& DeleteCondition()
{
    thread_local const String kCondition(u"DOCKEY=?");
    return kCondition;
}

} // namespace

void DBDocumentServiceBase::AppendDetailDeletes_(QuerySet& deletes, const DocumentDefPtrC& documentDef,
                                                 const DocKey& key)
{
    const QueryParamRow params(new Askwell::QueryParamArray);
    params->Add(Holdwell::CoPtr<Askwell::IQueryParam>(
        Askwell::QueryParam::Create(DeleteKeyName(), Askwell::QueryValue(String(key.GetText())))));
    DeleteSqlDestStatementComposer(HeldSession(m_pSession).GetServices(), documentDef)
        .AppendStatements(deletes, DeleteCondition(), params);
}

void DBDocumentServiceBase::AppendDetailDeletes_(DetailRows& deletes, const DocumentDefPtrC& documentDef,
                                                 const DocKey& key)
{
    DeleteSqlDestStatementComposer(HeldSession(m_pSession).GetServices(), documentDef)
        .AppendStatements(deletes, DeleteCondition(), DeleteKeyName(),
                          DetailRows::Value(String(key.GetText())));
}

// ---- the session's typed access --------------------------------------------------------------

Holdwell::AutoPtr<DBDocumentServiceBase> DBSessionBase::GetDocumentService_()
{
    return Holdwell::AutoPtr<DBDocumentServiceBase>(GetDocumentService());
}

Holdwell::AutoPtrC<DBDocumentServiceBase> DBSessionBase::GetDocumentService_() const
{
    return Holdwell::AutoPtrC<DBDocumentServiceBase>(
        Holdwell::AutoPtrC<KelmarDoc::DocumentService>(GetDocumentService()));
}

} // namespace KelmarDB

// ---- query commands: the text work lives in the SQL text unit, which needs only
// the session.

#include "docstore/kelmardb_sqltext.h"

#include "session/kelmardb_resources.h"

#include <kelmardb_queryservice.h>
#include <kelmardb_sqlsources.h>

#include <kelmardoc_documentinserter.h>
#include <kelmardoc_documentinsertinfo.h>
#include <kelmardoc_documentproxy.h>

#include <Askwell_Query.h>
#include <Askwell_QueryParam.h>
#include <Ledgerly_LogFile.h>
#include <Lexmoor_SqlScanner.h>
#include <Tablora_ReadOnlyQuery.h>
#include <Textura_Compare.h>
#include <Textura_Functions.h>
#include <ZEPT_Properties.h>

namespace KelmarDB {

namespace {

constexpr const char* kQueryFile = "source\\kelmardb_dbdocumentservicebase";

Holdwell::CoPtrC<Tablora::ITableDef> TableDefOf(const Tablora::IConnection& connection,
                                                const Textura::LightStringT<char16_t>& table)
{
    return connection.GetTableDefs()->GetTableDef(table);
}

SqlText DecimalText(int value)
{
    const std::string digits = std::to_string(value);
    return SqlText(std::u16string(digits.begin(), digits.end()).c_str());
}

bool HasCondition(const Holdwell::CoPtrC<Askwell::IFilter>& filter)
{
    return !filter.IsNull() && !filter->IsEmpty();
}

// What the select and range forms read alike: the table's definition, the client
// texts checked, the effective filter and the checked column list with the
// synchronisation columns.
struct Selection
{
    Holdwell::CoPtrC<Tablora::ITableDef> tableDef;
    Holdwell::CoPtrC<Askwell::IFilter> filter;
    SqlTextArray columns;
    SyncColumnsAdded added;
};

// Everything is checked before the command changes.
void SetCommand(Tablora::DBCommand& command, const SqlText& text, const Askwell::QueryParamArray& params,
                const SyncColumnsAdded& added, bool& blobAdded)
{
    command.SetTemplateCommandText(text);
    command.CreateParams(params);
    if (added.blob)
        blobAdded = true;
}

} // namespace

Holdwell::CoPtrC<Askwell::IFilter>
DBDocumentServiceBase::GetEffectiveUserRightsFilter(const Textura::LightStringT<char16_t>& table,
                                                    const Holdwell::CoPtrC<Askwell::IFilter>& filter,
                                                    KelmarDoc::AccessRight right) const
{
    return EffectiveUserRightsFilter(*GetSession_(), table, filter, right);
}

bool DBDocumentServiceBase::ExprIsInteger(const Textura::LightStringT<char16_t>& table,
                                          const Textura::LightStringT<char16_t>& expression) const
{
    return KelmarDB::ExprIsInteger(*GetConnection()->GetTableDefs(), table, expression);
}

bool DBDocumentServiceBase::GetReverse(const KelmarDoc::DocumentRangeQuery& query) const
{
    return IsBackwardRange(query);
}

void DBDocumentServiceBase::ParseOrderBy(const Textura::StringT<char16_t>& orderBy,
                                         vosk::ArrayT<Textura::StringT<char16_t>>& columns, bool& ascending,
                                         const Textura::StringT<char16_t>& keyColumn) const
{
    ParseOrderByText(orderBy, columns, ascending, keyColumn);
}

void DBDocumentServiceBase::ParseOrderBy(const KelmarDoc::DocumentRangeQuery& query,
                                         vosk::ArrayT<Textura::StringT<char16_t>>& columns,
                                         bool& ascending) const
{
    ParseRangeOrderBy(query, columns, ascending);
}

Textura::StringT<char16_t>
DBDocumentServiceBase::BuildOrderByClause(const KelmarDoc::DocumentRangeQuery& query,
                                          const Textura::LightStringT<char16_t>& alias, bool reverse,
                                          const Textura::LightStringT<char16_t>& keyExpression) const
{
    return BuildRangeOrderByClause(query, alias, reverse, keyExpression);
}

void DBDocumentServiceBase::GenerateCommand(const KelmarDoc::DocumentQuery& query,
                                            Tablora::DBCommand& command, bool& blobAdded) const
{
    if (const auto* range = dynamic_cast<const KelmarDoc::DocumentRangeQuery*>(&query))
        return GenerateCommand(*range, command, blobAdded);
    if (const auto* select = dynamic_cast<const KelmarDoc::DocumentSelectQuery*>(&query))
        return GenerateCommand(*select, command, blobAdded);
    if (const auto* sql = dynamic_cast<const KelmarDoc::DocumentSQLQuery*>(&query))
        return GenerateCommand(*sql, command, blobAdded);
    Faulter::ThrowException(u"%s - could not generate ADO command for query of type %s",
                            SqlText(u"DBDocumentServiceBase::GenerateCommand"), query.GetTypeName());
}

// `joinsOf` names the operation that refuses columns of several tables; without it
// a qualifier is only held to the table by the column check.
static Selection ReadSelection(const DBDocumentServiceBase& service, const Tablora::IConnection& connection,
                               const KelmarDoc::DocumentSelectQuery& query, const SqlText& table,
                               const SqlText& keyColumn, const char16_t* joinsOf)
{
    Selection selection;
    selection.tableDef = TableDefOf(connection, table);
    CheckQueryTexts(connection, query, *selection.tableDef, table, keyColumn);
    selection.filter = service.GetEffectiveUserRightsFilter(table, query.GetFilter(), query.GetAccessRight());
    SelectColumnList(query.GetSelectColumns(), selection.columns);
    SqlText qualifier;
    if (joinsOf && !SingleQualifier(selection.columns, true, qualifier))
        Faulter::ThrowException(u"%s - Attempt to use joins in query.", SqlText(joinsOf));
    selection.added = AddSyncColumns(selection.columns, query.GetDocumentDef(), *selection.tableDef);
    ValidateSelectColumns(selection.columns, *selection.tableDef);
    return selection;
}

void DBDocumentServiceBase::GenerateCommand(const KelmarDoc::DocumentSelectQuery& query,
                                            Tablora::DBCommand& command, bool& blobAdded) const
{
    const SqlText table = query.GetDocumentDef()->GetSqlDest();
    const Selection selection = ReadSelection(*this, *GetConnection(), query, table, SqlText(), nullptr);
    SqlText text(u"SELECT ");
    if (selection.columns.IsEmpty())
        text += u"*";
    for (int i = 0; i < selection.columns.Count(); ++i)
        text += (i > 0 ? u", " : u"") + selection.columns[i];
    text += u" FROM {" + table + u"}";
    Askwell::QueryParamArray params;
    if (HasCondition(selection.filter)) {
        text += u" WHERE " + selection.filter->GetSQL();
        selection.filter->AppendParamsTo(params);
    }
    const SqlText orderBy = query.GetOrderBy();
    if (!orderBy.IsEmpty())
        text += u" ORDER BY " + orderBy;
    SetCommand(command, text, params, selection.added, blobAdded);
}

void DBDocumentServiceBase::GenerateCommand(const KelmarDoc::DocumentRangeQuery& query,
                                            Tablora::DBCommand& command, bool& blobAdded) const
{
    const Holdwell::CoPtrC<Tablora::IConnection> connection = GetConnection();
    const SqlText table = query.GetTableName();
    // The column check holds a qualifier to the table's own name, so the table
    // written is the query's.
    const Selection selection = ReadSelection(*this, *connection, query, table, query.GetPrimaryKeyColumn(),
                                              u"DBDocumentServiceBase::GenerateCommand");
    SqlTextArray mapped;
    for (int i = 0; i < selection.columns.Count(); ++i)
        mapped.Add(QualifyColumn(selection.columns[i], u"tbl1"));

    SqlText conditions;
    bool first = true;
    Askwell::QueryParamArray params;
    if (HasCondition(selection.filter)) {
        AppendCondition(conditions, ReplaceWholeWord(selection.filter->GetSQL(), table, u"tbl1"), first);
        selection.filter->AppendParamsTo(params);
    }
    if (query.GetDirection() == KelmarDoc::DocumentRangeQuery::dirPrev ||
        query.GetDirection() == KelmarDoc::DocumentRangeQuery::dirNext) {
        const Holdwell::CoPtrC<Askwell::IFilter> anchor = BuildAnchorFilter(query, u"tbl1");
        FAULTER_ASSERT(!anchor.IsNull(), kQueryFile, __LINE__);
        AppendCondition(conditions, anchor->GetSQL(), first);
        anchor->AppendParamsTo(params);
    }
    const SqlText text =
        RangeCommandText(connection->GetDriverType(), mapped, table, conditions,
                         BuildRangeOrderByClause(query, u"tbl1", false, u""), query.GetCount());
    SetCommand(command, text, params, selection.added, blobAdded);
}

void DBDocumentServiceBase::GenerateCommand(const KelmarDoc::DocumentSQLQuery& query,
                                            Tablora::DBCommand& command, bool& blobAdded) const
{
    blobAdded = false;
    const SqlText text = PrepareDocumentSQLStatement(GetSession_()->GetServices(), query.GetDocumentDef(),
                                                     query.GetRawCommandText(), blobAdded);
    // A client writes the statement: it must be one reading SELECT as the database
    // reads the text it gets. The rights apply to the rows it returns.
    const Holdwell::CoPtrC<Tablora::IConnection> connection = GetConnection();
    const Lexmoor::SelectRefusal refusal = Lexmoor::CheckSingleSelect(
        connection->PrepareCommandText(text), Tablora::SqlDialectOf(connection->GetDriverType()));
    if (refusal != Lexmoor::SelectRefusal::None)
        Faulter::ThrowException(
            Private::LoadStringW(Private::IDS_SQL_QUERY_REFUSED, "IDS_SQL_QUERY_REFUSED").c_str(),
            SqlText(Tablora::SelectRefusalText(refusal)));
    command.SetTemplateCommandText(text);
    command.CreateParams(query.GetParams());
}

Holdwell::CoPtr<KelmarDoc::IDocumentProxy>
DBDocumentServiceBase::TranslateDocumentAnchor(const KelmarDoc::DocumentRangeQuery& query) const
{
    using Anchor = KelmarDoc::DocumentAnchor;
    const Anchor& anchor = query.GetAnchor();
    if (anchor.Type == Anchor::atByAnchorValue)
        return anchor.GetAnchorValue();
    if (anchor.Type != Anchor::atByKeys && anchor.Type != Anchor::atByAnchorRow)
        return {};

    const Holdwell::CoPtrC<Tablora::IConnection> connection = GetConnection();
    const SqlText table = query.GetTableName();
    const Holdwell::CoPtrC<Tablora::ITableDef> tableDef = TableDefOf(*connection, table);
    CheckQueryTexts(*connection, query, *tableDef, table, query.GetPrimaryKeyColumn());
    SqlTextArray selected;
    SelectColumnList(query.GetSelectColumns(), selected);
    SqlText qualifier;
    if (!SingleQualifier(selected, false, qualifier))
        Faulter::ThrowException(u"%s - Attempt to use joins in query.",
                                SqlText(u"DBDocumentServiceBase::TranslateDocumentAnchor"));
    // As in the range command, a qualifier must name the query's own table.
    ValidateSelectColumns(selected, *tableDef);
    const Holdwell::CoPtrC<Askwell::IFilter> filter =
        GetEffectiveUserRightsFilter(table, query.GetFilter(), query.GetAccessRight());
    SqlTextArray columns;
    bool ascending = true;
    ParseRangeOrderBy(query, columns, ascending);
    RequalifyColumns(columns, u"");
    const SqlText orderText = JoinQualifiedColumns(columns, u"");

    const SqlText primary = query.GetPrimaryKeyColumn();
    const bool byDocKey = primary.UpperCase() == u"DOCKEY";
    FAULTER_ASSERT(byDocKey || primary.UpperCase() == u"BLOCKKEY", kQueryFile, __LINE__);
    const SqlText key = byDocKey ? SqlText(u"DOCKEY") : SqlText(u"BLOCKKEY");

    KelmarDoc::DocumentProxyFactory factory;
    const Holdwell::CoPtr<KelmarDoc::IDocumentProxy> proxy = factory.CreateDocumentProxy();
    if (anchor.Type == Anchor::atByKeys) {
        proxy->SetDocKey(anchor.GetDocKey());
        proxy->SetBlockKey(anchor.GetBlockKey());
        if (orderText.UpperCase() == key)
            return proxy;
        const SqlText keyValue =
            byDocKey ? SqlText(anchor.GetDocKey().GetText()) : SqlText(anchor.GetBlockKey().GetText());
        const Holdwell::CoPtr<Askwell::ParametrizedFilter> byKey = Askwell::ParametrizedFilter::Create(
            key + u"=?", Askwell::QueryParam(key, Askwell::QueryValue(keyValue)));
        const Holdwell::CoPtrC<Askwell::IFilter> where =
            filter.IsNull()
                ? Holdwell::CoPtrC<Askwell::IFilter>(byKey)
                : Holdwell::CoPtrC<Askwell::IFilter>(filter->And(Holdwell::CoPtrC<Askwell::IFilter>(byKey)));
        vosk::Array2T<SqlText> rows;
        SqlTextArray names;
        GetSession_()->GetQueryService_()->SelectSQL(
            Holdwell::CoPtrC<Askwell::IQuery>(
                Askwell::SelectQuery::Create(orderText, table, where, u"", false)),
            rows, names);
        if (rows.GetRowCount() > 0) {
            for (int i = 0; i < columns.Count() && i < rows.GetColCount(); ++i)
                proxy->SetProperty(columns[i], ZEPT::VariantValue(rows.GetAt(i, 0)));
        }
        return proxy;
    }

    // By row: a row number that is no number names no row.
    const int row = anchor.GetAnchorRow();
    if (row < 0)
        return proxy;
    const bool selectKey = !(key == u"DOCKEY");
    const bool selectOrder = !orderText.IsEmpty() && !(orderText.UpperCase() == key);
    const Holdwell::CoPtr<Tablora::DBCommand> command = Tablora::DBCommand::Create(connection);
    command->SetTemplateCommandText(
        AnchorRowCommandText(connection->GetDriverType(), query, table, key, columns, ascending,
                             HasCondition(filter) ? filter->GetSQL() : SqlText(), row));
    Askwell::QueryParamArray params;
    if (HasCondition(filter))
        filter->AppendParamsTo(params);
    command->CreateParams(params);
    const Holdwell::CoPtr<Tablora::IRecordset> set =
        command->OpenRecordset(0, adOpenStatic, adLockReadOnly, adUseClient);
    if (set.IsNull() || set->GetEOF())
        return proxy;
    const Tablora::FieldsC fields(set->GetFields());
    int field = 0;
    proxy->SetProperty(u"DOCKEY", ZEPT::VariantValue(Tablora::GetStringValue(fields, field++)));
    if (selectKey)
        proxy->SetProperty(key, ZEPT::VariantValue(Tablora::GetStringValue(fields, field++)));
    if (selectOrder) {
        for (int i = 0; i < columns.Count(); ++i)
            proxy->SetProperty(columns[i], ZEPT::VariantValue(Tablora::GetStringValue(fields, field++)));
    }
    return proxy;
}

Holdwell::CoPtrC<Askwell::IFilter>
DBDocumentServiceBase::BuildAnchorFilter(const KelmarDoc::DocumentRangeQuery& query,
                                         const Textura::LightStringT<char16_t>& alias) const
{
    using Anchor = KelmarDoc::DocumentAnchor;
    const Anchor& anchor = query.GetAnchor();
    FAULTER_ASSERT(anchor.Type != Anchor::atUndefined, kQueryFile, __LINE__);
    Holdwell::CoPtrC<KelmarDoc::IDocumentProxy> proxy;
    if (anchor.Type == Anchor::atByKeys || anchor.Type == Anchor::atByAnchorRow)
        proxy = TranslateDocumentAnchor(query);
    else if (anchor.Type == Anchor::atByAnchorValue)
        proxy = anchor.GetAnchorValue();
    else
        Faulter::ThrowAssertException("Unknown anchor type", kQueryFile, __LINE__);
    FAULTER_ASSERT(!proxy.IsNull(), kQueryFile, __LINE__);
    const SqlText table = query.GetTableName();
    const Holdwell::CoPtrC<Tablora::IConnection> connection = GetConnection();
    CheckQueryTexts(*connection, query, *TableDefOf(*connection, table), table, query.GetPrimaryKeyColumn());
    return AnchorFilter(query, alias.Length() > 0 ? SqlText(alias) : table, *proxy,
                        *connection->GetTableDefs());
}

// ---- positions and status
//
//   exists    SELECT COUNT(*) FROM {T} WHERE K=?
//   values    SELECT c1, ..., cn FROM {T} WHERE K=?
//   position  SELECT COUNT(*) FROM {T} WHERE (filter) AND (rows sorting before K)

int DBDocumentServiceBase::GetDocumentIndex(const DocumentDefPtrC& documentDef, const DocKey& docKey,
                                            const BlockKey& blockKey, const FilterPtrC& filter,
                                            const String& order, KelmarDoc::AccessRight right) const
{
    const String table = documentDef->GetSqlDest();
    return GetDocumentIndex(LightString(table), docKey, blockKey, filter, order, right);
}

int DBDocumentServiceBase::GetDocumentIndex(const LightString& documentType, const DocKey& docKey,
                                            const BlockKey& blockKey, const FilterPtrC& filter,
                                            const String& order, KelmarDoc::AccessRight right) const
{
    const SqlText table(documentType);
    const bool byDocument = blockKey.IsEmpty();
    const SqlText key = byDocument ? SqlText(u"DOCKEY") : SqlText(u"BLOCKKEY");
    const SqlText keyValue = byDocument ? SqlText(docKey.GetText()) : SqlText(blockKey.GetText());
    const Holdwell::CoPtrC<Askwell::IFilter> byKey(Askwell::ParametrizedFilter::Create(
        key + u"=?", Askwell::QueryParam(key, Askwell::QueryValue(keyValue))));
    const Holdwell::AutoPtrC<DBQueryService> queries = GetSession_()->GetQueryService_();
    int found = 0;
    queries->SelectValue(Holdwell::CoPtrC<Askwell::IQuery>(
                             Askwell::SelectQuery::Create(u"COUNT(*)", table, byKey, u"", false)),
                         found, 0);
    if (found == 0)
        return -1;

    const Holdwell::CoPtrC<Tablora::IConnection> connection = GetConnection();
    CheckClientTexts(*connection, filter, u"", order, *TableDefOf(*connection, table), table, u"");
    SqlTextArray columns;
    bool ascending = true;
    ParseOrderByText(order, columns, ascending, key);
    RequalifyColumns(columns, u"");
    const Holdwell::CoPtrC<Tablora::ITableDefs> tables = connection->GetTableDefs();

    const Holdwell::CoPtrC<Askwell::IFilter> effective = GetEffectiveUserRightsFilter(table, filter, right);
    SqlText text;
    Askwell::QueryParamArray params;
    const auto add = [&](const SqlText& name, const Askwell::QueryValue& value) {
        params.Add(Askwell::QueryParam(name, value).CreateCopy());
    };
    // The caller's filter stays in its parentheses, whatever its top level is.
    const bool wrapped = HasCondition(effective);
    if (wrapped) {
        text = u"(" + effective->GetSQL() + u") AND (";
        effective->AppendParamsTo(params);
    }
    const SqlText op = ascending ? u"<" : u">";
    if (columns.Count() == 1 && columns[0].UpperCase() == key) {
        text += u" " + key + op + u"?";
        add(key, Askwell::QueryValue(keyValue));
    } else {
        vosk::Array2T<SqlText> rows;
        SqlTextArray names;
        queries->SelectSQL(Holdwell::CoPtrC<Askwell::IQuery>(Askwell::SelectQuery::Create(
                               JoinQualifiedColumns(columns, u""), table, byKey, u"", false)),
                           rows, names);
        std::vector<SqlText> values;
        std::vector<bool> integer;
        bool allEmpty = true;
        for (int i = 0; i < columns.Count(); ++i) {
            const bool given = rows.GetRowCount() > 0 && i < rows.GetColCount();
            integer.push_back(KelmarDB::ExprIsInteger(*tables, table, columns[i]));
            values.push_back(given ? rows.GetAt(i, 0) : SqlText(integer[i] ? u"0" : u" "));
            allEmpty = allEmpty && (!given || values.back().IsEmpty());
        }
        const auto marker = [&](int i) { return ColumnValue(integer[i], integer[i] ? u"0" : u" "); };
        const auto target = [&](int i) { return ColumnValue(integer[i], values[i]); };
        const auto named = [&](const SqlText& suffix) {
            return [&columns, suffix](int i) { return columns[i] + suffix; };
        };
        const int n = columns.Count();
        if (allEmpty && ascending) {
            AppendColumnComparisons(text, params, columns, n, u"=", u"=", named(SqlText()), marker);
            text += u" AND " + key + u"<?";
        } else if (allEmpty) {
            text += u" (";
            AppendColumnComparisons(text, params, columns, n, u"<>", u"<>", named(SqlText()), marker);
            text += u") OR (";
            AppendColumnComparisons(text, params, columns, n, u"=", u"=", named(u"1"), marker);
            text += u" AND " + key + u">?)";
        } else {
            for (int k = 1; k <= n; ++k) {
                text += k > 1 ? u" OR  ( " : u" ( ";
                AppendColumnComparisons(text, params, columns, k, u"=", op.c_str(), named(DecimalText(k)),
                                        target);
                text += u" ) ";
            }
            text += u" OR ( ";
            AppendColumnComparisons(text, params, columns, n, u"=", u"=", named(DecimalText(n + 1)), target);
            text += u" AND " + key + op + u"?)";
        }
        add(key, Askwell::QueryValue(keyValue));
    }
    if (wrapped)
        text += u")";
    return _GetDocumentCount(
        table, Holdwell::CoPtrC<Askwell::IFilter>(Askwell::ParametrizedFilter::Create(text, params)));
}

int DBDocumentServiceBase::GetDocumentIndexByPartialCompareIC(const LightString& documentType,
                                                              const String& column, const String& value,
                                                              const FilterPtrC& filter, const String& order,
                                                              KelmarDoc::AccessRight right,
                                                              const String& defaultOrder, bool contains) const
{
    const SqlText table(documentType);
    const Holdwell::CoPtrC<Tablora::IConnection> connection = GetConnection();
    CheckClientTexts(*connection, filter, u"", order.IsEmpty() ? defaultOrder : order,
                     *TableDefOf(*connection, table), table, u"");
    SqlTextArray columns;
    bool ascending = true;
    ParseOrderByText(order, columns, ascending, defaultOrder);
    if (columns.Count() != 1)
        Faulter::ThrowAssertException("sqlOrderByColumns.Count() == 1", kQueryFile, __LINE__);
    if (!(columns[0] == column))
        Faulter::ThrowAssertException("sqlOrderByColumns[0] == colName", kQueryFile, __LINE__);
    const bool integer = KelmarDB::ExprIsInteger(*connection->GetTableDefs(), table, column);

    const Holdwell::CoPtrC<Askwell::IFilter> effective = GetEffectiveUserRightsFilter(table, filter, right);
    const bool wrapped = HasCondition(effective);
    SqlText where;
    Askwell::QueryParamArray params;
    if (wrapped) {
        where = u"(" + effective->GetSQL() + u") AND (";
        effective->AppendParamsTo(params);
    }
    where += ascending ? column + u"<=? OR " + column + u"=?" : column + u">=?";
    params.Add(Askwell::QueryParam(column + u"1", ColumnValue(integer, value)).CreateCopy());
    if (ascending)
        params.Add(
            Askwell::QueryParam(column + u"2", ColumnValue(integer, integer ? u"0" : u" ")).CreateCopy());
    if (wrapped)
        where += u")";

    const auto open = [&](const SqlText& columnsText, const SqlText& condition,
                          const Askwell::QueryParamArray& values) {
        const Holdwell::CoPtr<Askwell::SelectQuery> query = Askwell::SelectQuery::Create(
            columnsText, table,
            Holdwell::CoPtrC<Askwell::IFilter>(Askwell::ParametrizedFilter::Create(condition, values)), u"",
            false);
        const Holdwell::CoPtr<Tablora::DBCommand> command = Tablora::DBCommand::Create(connection);
        command->SetTemplateCommandText(connection->GetCommandText(Holdwell::CoPtrC<Askwell::IQuery>(query)));
        Askwell::QueryParamArray bound;
        query->GetParams(bound);
        command->CreateParams(bound);
        return command->OpenRecordset(0, adOpenStatic, adLockReadOnly, adUseClient);
    };
    const auto agrees = [&](const SqlText& found, const SqlText& text) {
        if (contains)
            return Textura::ContainsIC(found.c_str(), found.Length(), text.c_str(), text.Length());
        const int n = std::min(found.Length(), text.Length());
        return Textura::StrCompareIC(found.c_str(), n, text.c_str(), n) == 0;
    };

    SqlText extreme;
    int count = 0;
    {
        const Holdwell::CoPtr<Tablora::IRecordset> set = open(
            (ascending ? u"MAX(" : u"MIN(") + column + u") AS EXTR_VAL, COUNT(*) AS CNT_VAL", where, params);
        if (!set->IsEmpty() && !set->GetEOF() && !set->GetBOF()) {
            const Tablora::FieldsC fields(set->GetFields());
            extreme = Tablora::GetStringValue(fields, u"EXTR_VAL");
            count = Tablora::GetIntValue(fields, u"CNT_VAL");
        }
    }
    if (count > 0 && agrees(extreme, value))
        return count - 1;

    SqlText condition = u"UPPER(" + column + u") LIKE ?";
    Askwell::QueryParamArray patternParams;
    if (wrapped) {
        condition = u"(" + effective->GetSQL() + u")AND(" + condition + u")";
        effective->AppendParamsTo(patternParams);
    }
    patternParams.Add(Askwell::QueryParam(
                          u"Pattern", Askwell::QueryValue((contains ? u"%" : u"") + value.UpperCase() + u"%"))
                          .CreateCopy());
    SqlText first;
    {
        const Holdwell::CoPtr<Tablora::IRecordset> set =
            open((ascending ? u"MIN(" : u"MAX(") + column + u")", condition, patternParams);
        if (!set->IsEmpty() && !set->GetEOF())
            first = Tablora::GetStringValue(Tablora::FieldsC(set->GetFields()), 0);
    }
    // The value found matches itself, so one repetition answers; a second would only
    // loop where the database's comparison and ours disagree.
    static thread_local bool repeating = false;
    if (first.IsEmpty() || (!contains && !agrees(first, value)) || repeating)
        return count;
    repeating = true;
    struct Reset
    {
        ~Reset() { repeating = false; }
    } reset;
    return GetDocumentIndexByPartialCompareIC(documentType, column, first, filter, order, right, defaultOrder,
                                              false);
}

void DBDocumentServiceBase::GetDocumentClients(const DocKey&, vosk::InserterT<const UserID&>&,
                                               KelmarDoc::DocumentClientType)
{
    // The SQL store keeps no clients of documents.
}

KelmarDoc::DocumentStatusEnum DBDocumentServiceBase::GetDocumentStatus(const DocKey& key) const
{
    const DocumentDefPtrC documentDef = KelmarDoc::GetDocumentDef(GetSession(), key.GetType());
    const SqlText table = documentDef->GetSqlDest();
    const Holdwell::CoPtrC<Tablora::IConnection> connection = GetConnection();
    if (!connection->GetTableDefs()->ColumnExists(table, u"STATUS"))
        return DocumentExists(documentDef, key, false) ? KelmarDoc::dsUpdated : KelmarDoc::dsNew;
    const Holdwell::CoPtr<Tablora::DBCommand> command = Tablora::DBCommand::Create(connection);
    command->SetTemplateCommandText(u"SELECT STATUS FROM {" + table + u"} WHERE DOCKEY=?");
    command->GetParams_()->CreateParam_(u"DocKey", Tablora::IParameters::Value(SqlText(key.GetText())));
    const Holdwell::CoPtr<Tablora::IRecordset> set =
        command->OpenRecordset(0, adOpenStatic, adLockReadOnly, adUseClient);
    if (set->IsEmpty() || set->GetEOF())
        return KelmarDoc::dsNew;
    return static_cast<KelmarDoc::DocumentStatusEnum>(
        Tablora::GetIntValue(Tablora::FieldsC(set->GetFields()), 0));
}

int DBDocumentServiceBase::_GetDocumentCount(const Textura::LightStringT<char16_t>& table,
                                             const Holdwell::CoPtrC<Askwell::IFilter>& filter) const
{
    const Holdwell::CoPtrC<Tablora::IConnection> connection = GetConnection();
    const Holdwell::CoPtr<Askwell::SelectQuery> query =
        Askwell::SelectQuery::Create(u"COUNT(*)", SqlText(table), filter, u"", false);
    const Holdwell::CoPtr<Tablora::DBCommand> command = Tablora::DBCommand::Create(connection);
    command->SetTemplateCommandText(connection->GetCommandText(Holdwell::CoPtrC<Askwell::IQuery>(query)));
    Askwell::QueryParamArray params;
    query->GetParams(params);
    command->CreateParams(params);
    const Holdwell::CoPtr<Tablora::IRecordset> set =
        command->OpenRecordset(0, adOpenStatic, adLockReadOnly, adUseClient);
    if (set->IsEmpty() || set->GetEOF())
        return 0;
    return Tablora::GetIntValue(Tablora::FieldsC(set->GetFields()), 0);
}

// ---- selections
//
// One command per query, its rows read forwards or, for backward pages, from the
// last; each row is read under the error guard, so that a handler hears of a bad row
// and the next row is read. Aborts always end the selection.

namespace {

// Raises the error again unless a handler takes it.
void HandOn(const Faulter::ExceptionInfoPtr& error, KelmarDoc::DocumentService& service,
            const KelmarDoc::DocumentService::OnError& onError)
{
    if (error.IsNull())
        return;
    if (error->IsAbortException() || onError.IsEmpty())
        Faulter::ThrowInformativeException(error);
    onError(&service, SqlText(Textura::StringT<char>(error->GetMessage())));
}

// Walks the rows in the selection's order until the end or a termination request.
template <class Inserter, class Read>
void WalkRows(Tablora::IRecordset& rows, bool reverse, const Inserter& inserter, const Read& read)
{
    if (reverse) {
        for (rows.MoveLast(); !rows.GetBOF() && !inserter.TerminateRequested(); rows.MovePrevious())
            read();
    } else {
        for (; !rows.GetEOF() && !inserter.TerminateRequested(); rows.MoveNext())
            read();
    }
}

// The value of the column at `index`, the empty one for none (or for no column, -1);
// a record set's row (`row`, null for any other fields) gives a value of the type
// read straight from the row, any other the general way.
template <class T, class Peek, class Read>
T ColumnValue(const Tablora::FieldsC& fields, const Tablora::DBFields* row, int index, Peek peek, Read read)
{
    if (index < 0)
        return T();
    if (row) {
        T value = T();
        if ((row->*peek)(index, value) != Tablora::DBFields::Peeked::kOther)
            return value;
    }
    if (fields->FieldIsNull(index))
        return T();
    return read(fields, index);
}

SqlText TextAt(const Tablora::FieldsC& fields, const Tablora::DBFields* row, int index)
{
    return ColumnValue<SqlText>(
        fields, row, index, &Tablora::DBFields::PeekText,
        [](const Tablora::FieldsC& f, int i) { return Tablora::GetStringValue(f, i); });
}

int IntAt(const Tablora::FieldsC& fields, const Tablora::DBFields* row, int index)
{
    return ColumnValue<int>(fields, row, index, &Tablora::DBFields::PeekInt,
                            [](const Tablora::FieldsC& f, int i) { return Tablora::GetIntValue(f, i); });
}

int ColumnIndex(const Tablora::FieldsC& fields, const char16_t* name)
{
    int index = -1;
    return fields->FindField(name, index) ? index : -1;
}

const Tablora::DBFields* RowOf(const Tablora::FieldsC& fields)
{
    return dynamic_cast<const Tablora::DBFields*>(fields.Get());
}

SqlText FieldText(const Tablora::FieldsC& fields, const char16_t* name)
{
    return TextAt(fields, RowOf(fields), ColumnIndex(fields, name));
}

int FieldInt(const Tablora::FieldsC& fields, const char16_t* name)
{
    return IntAt(fields, RowOf(fields), ColumnIndex(fields, name));
}

bool HasSqlSources(const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& documentDef)
{
    const Holdwell::CoPtrC<KelmarDef::IBlockDef> root =
        documentDef.IsNull() ? nullptr : documentDef->GetRootBlockDef();
    const Holdwell::CoPtrC<KelmarDef::ISegment> segment = root.IsNull() ? nullptr : root->GetSegment();
    return !segment.IsNull() && segment->HasSqlSource();
}

// A row whose blob is out of step with its SQL sources is brought into step first;
// without a SYNC column the row is read as it is, and the log says so.
ZEPT::IPropertiesPtrC Synchronized(const Holdwell::CoPtr<vosk::IServiceEnvironment>& environment,
                                   const ZEPT::IPropertiesPtrC& row, const SqlText& key,
                                   const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& documentDef,
                                   Holdwell::AutoPtr<KelmarDoc::XMLDocReader>& reader)
{
    if (!ZEPT::ContainsProperty(row, u"SYNC")) {
        Ledgerly::WriteLogFmt(
            u"Could not synchronize document %s since the column SYNC is missing in table %s", key.SQuote(),
            SqlText(documentDef->GetSqlDest()).SQuote());
        return row;
    }
    const ZEPT::IEditPropertiesPtr copy = ZEPT::CopyProperties(row);
    SynchronizeBlobToSqlSource(environment.Get(), Holdwell::CoPtr<ZEPT::IEditProperties>(copy), documentDef,
                               reader);
    return ZEPT::IPropertiesPtrC(copy);
}

} // namespace

Holdwell::CoPtr<Tablora::IRecordset>
DBDocumentServiceBase::OpenSelection_(const KelmarDoc::DocumentQuery& query, bool& blobAdded, bool& reverse,
                                      const OnError& onError)
{
    const Holdwell::CoPtr<Tablora::DBCommand> command = Tablora::DBCommand::Create(GetConnection());
    blobAdded = false;
    GenerateCommand(query, *command, blobAdded);
    reverse = query.GetReverse(Holdwell::AutoPtrC<KelmarDoc::Session>(GetSession()));
    // A client's SQL query runs read-only, its rows read before the scope ends.
    const bool clientStatement = dynamic_cast<const KelmarDoc::DocumentSQLQuery*>(&query) != nullptr;
    // Reading backwards needs the rows at hand, which only a client-side static
    // record set keeps; so does a table whose rows may be synchronised, since that
    // writes to the connection while the selection is open.
    const bool materialise = clientStatement || query.GetClientSideCursor() || reverse ||
                             GetConnection()->GetTableDefs()->ColumnExists(query.GetTableName(), u"SYNC");
    std::optional<Tablora::ReadOnlyScope> readOnly;
    if (clientStatement)
        readOnly.emplace(GetConnection());
    Faulter::ExceptionInfoPtr error;
    const Holdwell::CoPtr<Tablora::IRecordset> rows =
        command->SafeOpenRecordset(0, materialise ? adOpenStatic : adOpenForwardOnly, adLockReadOnly,
                                   materialise ? adUseClient : adUseServer, error);
    readOnly.reset();
    HandOn(error, *this, onError);
    return error.IsNull() ? rows : Holdwell::CoPtr<Tablora::IRecordset>();
}

void DBDocumentServiceBase::SelectDocuments(KelmarDoc::DocumentInserter& inserter,
                                            const KelmarDoc::DocumentQuery& query, const OnError& onError)
{
    bool blobAdded = false, reverse = false;
    const Holdwell::CoPtr<Tablora::IRecordset> rows = OpenSelection_(query, blobAdded, reverse, onError);
    SqlTextArray admitted;
    const bool restricted = AdmittedKeys_(query, admitted);
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall(
        [&] {
            SelectDocuments__(inserter, rows, query.GetDocAdditionCriterion(), reverse,
                              query.GetAllowAddToPool(), restricted ? &admitted : nullptr, onError);
        },
        error);
    HandOn(error, *this, onError);
}

bool DBDocumentServiceBase::AdmittedKeys_(const KelmarDoc::DocumentQuery& query, SqlTextArray& keys) const
{
    if (!dynamic_cast<const KelmarDoc::DocumentSQLQuery*>(&query))
        return false;
    return AdmittedKeys_(query.GetTableName(), query.GetAccessRight(), keys);
}

bool DBDocumentServiceBase::AdmittedKeys_(const LightString& table, KelmarDoc::AccessRight right,
                                          SqlTextArray& keys) const
{
    const Holdwell::CoPtrC<Askwell::IFilter> rights =
        GetEffectiveUserRightsFilter(table, Holdwell::CoPtrC<Askwell::IFilter>(), right);
    if (rights.IsNull())
        return false;
    GetSession_()->GetQueryService_()->SelectColumnValues(
        Holdwell::CoPtrC<Askwell::IQuery>(Askwell::SelectQuery::Create(u"DOCKEY", table, rights, u"", false)),
        keys);
    std::vector<SqlText> sorted;
    for (int i = 0; i < keys.Count(); ++i)
        sorted.push_back(keys[i]);
    std::sort(sorted.begin(), sorted.end(), [](const SqlText& a, const SqlText& b) {
        return Textura::StrCompareBinary(a.c_str(), a.Length(), b.c_str(), b.Length()) < 0;
    });
    keys.RemoveAll();
    for (const SqlText& key : sorted)
        keys.Add(key);
    return true;
}

namespace {

// Whether a row of a restricted selection may be read: its key is among the
// admitted ones (sorted by code units).
bool Admits(const SqlTextArray* admitted, const SqlText& key)
{
    if (!admitted)
        return true;
    int low = 0, high = admitted->Count();
    while (low < high) {
        const int middle = (low + high) / 2;
        const SqlText& held = (*admitted)[middle];
        const int order = Textura::StrCompareBinary(held.c_str(), held.Length(), key.c_str(), key.Length());
        if (order == 0)
            return !key.IsEmpty();
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return false;
}

// The row's properties, each named as the store spells the columns it names itself
// when the database gave that name in another case (PostgreSQL folds unquoted result
// names to lower case, and a proxy's property names compare exactly); any other name
// stays as the database gave it.
ZEPT::IEditPropertiesPtr RowProperties(Tablora::IRecordset& rows)
{
    static constexpr std::u16string_view kLockAndBlockColumns[] = {u"LOCKSESSIONID", u"LOCKDATE",
                                                                   u"CHANGERID", u"BLOCKKEY"};
    // The store's spelling of a name it spells itself, or empty.
    const auto storeSpelling = [](const String& name) {
        std::u16string upper(name.c_str(), static_cast<std::size_t>(name.Length()));
        bool changed = false;
        for (char16_t& c : upper) {
            if (c >= u'a' && c <= u'z') {
                c = static_cast<char16_t>(c - 0x20);
                changed = true;
            }
        }
        if (!changed)
            return String();
        const bool own = DBDocumentServiceBase::IsStandardColumn(
                             Textura::LightStringT<char16_t>(upper.data(), static_cast<int>(upper.size()))) ||
                         std::find(std::begin(kLockAndBlockColumns), std::end(kLockAndBlockColumns), upper) !=
                             std::end(kLockAndBlockColumns);
        return own ? String(upper.c_str()) : String();
    };
    const ZEPT::IEditPropertiesPtr copy = ZEPT::CopyProperties(ZEPT::IPropertiesPtrC(rows.GetFields()));
    bool renamed = false;
    for (auto it = copy->PropertiesBegin(); !it.AtEnd() && !renamed; it.Next())
        renamed = !storeSpelling(String(it.c_At().first)).IsEmpty();
    if (!renamed)
        return copy;
    const ZEPT::IEditPropertiesPtr named = ZEPT::CreateEditProperties();
    for (auto it = copy->PropertiesBegin(); !it.AtEnd(); it.Next()) {
        const String given(it.c_At().first);
        const String spelled = storeSpelling(given);
        named->SetProperty(spelled.IsEmpty() ? given : spelled, it.c_At().second);
    }
    return named;
}

// The key a restricted selection admits a row by; an unrestricted one reads none.
SqlText AdmittedKey(Tablora::IRecordset& rows, const SqlTextArray* admitted)
{
    return admitted ? FieldText(Tablora::FieldsC(rows.GetFields()), u"DOCKEY") : SqlText();
}

// Under dacConsiderLockState: false, the key passed to Skip, for a row that another
// user locked; one the client user locked comes with the warning 1017 in `info`.
// (Out of line: a selection that ignores the lock state takes none of this.)
[[gnu::noinline]] bool LockAdmits(const DBDocumentServiceBase& service, Tablora::IRecordset& rows,
                                  const SqlText& key, const KelmarDoc::DocumentService::UserID& client,
                                  KelmarDoc::DocumentInserter& inserter,
                                  Holdwell::CoPtr<KelmarDoc::IDocumentInsertInfo>& info)
{
    KelmarDoc::DocumentLockInfo lock;
    service.FindDocumentLockInfoInDatabase(Holdwell::CoPtr<Tablora::IRecordset>(&rows, true), lock);
    if (lock.GetLockState() == KelmarDoc::lsFree)
        return true;
    if (!(lock.GetUserID().Get() == client.Get())) {
        inserter.Skip(key);
        return false;
    }
    SqlText text;
    text.Format(Private::LoadStringW(Private::IDS_DOC_LOCKED_MSG, "IDS_DOC_LOCKED_MSG").c_str(),
                key.SQuote());
    info = KelmarDoc::DocumentInsertWarningInfo::Create(text);
    return true;
}

} // namespace

// The record set's fields stay one object while the cursor moves, so their columns
// are looked up once; the definition of a document type serves every row of it.
struct DBDocumentServiceBase::SelectionRows_
{
    explicit SelectionRows_(Tablora::IRecordset& rows)
        : fields(rows.GetFields()), properties(fields), master(properties), row(RowOf(fields)),
          keyColumn(ColumnIndex(fields, u"DOCKEY")), lengthColumn(ColumnIndex(fields, u"BLOBLEN"))
    {}

    // The definition of the key's type, with what the rows of that type need of it.
    void TakeType(const DBDocumentServiceBase& service, const Textura::LightStringT<char16_t>& type)
    {
        if (!documentDef.IsNull() &&
            Textura::StrCompareBinary(type.c_str(), type.Length(), documentType.c_str(),
                                      documentType.Length()) == 0)
            return;
        documentDef.Reset();
        const DocumentDefPtrC found = KelmarDoc::GetDocumentDef(service.GetSession(), type);
        sqlSources = HasSqlSources(found);
        definitions = found->GetDefinitionSet();
        documentType = String(type);
        documentDef = found;
    }

    const Tablora::FieldsC fields;
    const ZEPT::IPropertiesPtrC properties;
    const Private::MasterRow master;    // of `properties`
    const Tablora::DBFields* const row; // null where the fields are not a record set's row
    const int keyColumn, lengthColumn;  // -1 for no such column
    String documentType;
    DocumentDefPtrC documentDef; // of documentType; null until a row was read
    bool sqlSources = false;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions;
};

void DBDocumentServiceBase::SelectDocuments__(KelmarDoc::DocumentInserter& inserter,
                                              const Holdwell::CoPtr<Tablora::IRecordset>& rows,
                                              KelmarDoc::DocAdditionCriterionEnum criterion, bool reverse,
                                              bool allowAddToPool, const SqlTextArray* admitted,
                                              const OnError& onError)
{
    const Holdwell::AutoPtr<KelmarDoc::XMLDocReader> reader = CreateXMLDocReader();
    reader->SetWorkWithPoolAllowed(allowAddToPool);
    inserter.Reset();
    if (rows.IsNull() || rows->IsEmpty()) {
        inserter.Alloc(0);
        return;
    }
    const UserID client = GetSession()->GetClientUserID();
    Holdwell::AutoPtr<KelmarDoc::XMLDocReader> syncReader;
    SelectionRows_ selection(*rows);
    WalkRows(*rows, reverse, inserter, [&] {
        if (const SqlText key = AdmittedKey(*rows, admitted); !Admits(admitted, key))
            return inserter.Skip(key);
        Faulter::ExceptionInfoPtr error;
        Faulter::SafeExecuteCall(
            [&] {
                ReadDocument_(inserter, *rows, selection, criterion, client, allowAddToPool, reader,
                              syncReader);
            },
            error);
        HandOn(error, *this, onError);
    });
}

void DBDocumentServiceBase::ReadDocument_(KelmarDoc::DocumentInserter& inserter, Tablora::IRecordset& rows,
                                          SelectionRows_& selection,
                                          KelmarDoc::DocAdditionCriterionEnum criterion, const UserID& client,
                                          bool allowAddToPool,
                                          const Holdwell::AutoPtr<KelmarDoc::XMLDocReader>& reader,
                                          Holdwell::AutoPtr<KelmarDoc::XMLDocReader>& syncReader)
{
    const SqlText key = TextAt(selection.fields, selection.row, selection.keyColumn);
    inserter.BytesLoaded(IntAt(selection.fields, selection.row, selection.lengthColumn));
    Holdwell::CoPtr<KelmarDoc::IDocumentInsertInfo> info;
    if (criterion == KelmarDoc::dacConsiderLockState && !LockAdmits(*this, rows, key, client, inserter, info))
        return;
    // The key is normalised once for the pool and the definition.
    const DocKey docKey(key);
    PersistentDocumentPtr pooled;
    if (allowAddToPool)
        FindDocumentInPool(docKey, pooled);
    // A pooled document that is being changed, or that somebody else holds, is the
    // document: the row does not overwrite it.
    const bool inUse =
        !pooled.IsNull() && (pooled->IsDirty() || pooled->GetRefCount_() - pooled->GetPoolCount() >= 2);
    if (!inUse) {
        selection.TakeType(*this, docKey.GetType_());
        ZEPT::IPropertiesPtrC properties = selection.properties;
        if (selection.sqlSources)
            properties = Synchronized(GetSession_()->GetServices(), properties, key, selection.documentDef,
                                      syncReader);
        // A document made for the row holds nothing yet: only a pooled one is emptied
        // before it is read.
        const bool fresh = pooled.IsNull();
        const PersistentDocumentPtr target = fresh ? CreateDocument() : pooled;
        DBDocument* document = dynamic_cast<DBDocument*>(target.Get());
        FAULTER_ASSERT(document != nullptr, kQueryFile, __LINE__);
        if (!(properties.Get() == selection.properties.Get()
                  ? document->ReadFromRow(selection.master, reader, selection.definitions, {}, !fresh)
                  : document->ReadFromFields(properties, reader, selection.definitions, {}, !fresh)))
            return;
        pooled = target;
    }
    inserter.Add(pooled, info);
}

void DBDocumentServiceBase::SelectDocuments(KelmarDoc::DocumentProxyInserter& inserter,
                                            KelmarDoc::DocumentProxyFactory& factory,
                                            const KelmarDoc::DocumentQuery& query, const OnError& onError)
{
    bool blobAdded = false, reverse = false;
    const Holdwell::CoPtr<Tablora::IRecordset> rows = OpenSelection_(query, blobAdded, reverse, onError);
    inserter.Reset();
    if (rows.IsNull() || rows->IsEmpty())
        return;
    SqlTextArray admitted;
    const bool restricted = AdmittedKeys_(query, admitted);
    ReadDocumentProxy_Params params{inserter, factory,
                                    {},       Holdwell::AutoPtrC<KelmarDoc::Session>(GetSession()),
                                    rows,     query.GetDocAdditionCriterion(),
                                    blobAdded};
    WalkRows(*rows, reverse, inserter, [&] {
        const SqlTextArray* const admits = restricted ? &admitted : nullptr;
        if (const SqlText key = AdmittedKey(*rows, admits); !Admits(admits, key))
            return inserter.Skip(key);
        Faulter::ExceptionInfoPtr error;
        Faulter::SafeExecuteCall([&] { GetDocument_(&params); }, error);
        HandOn(error, *this, onError);
    });
}

void DBDocumentServiceBase::GetDocument_(ReadDocumentProxy_Params* params)
{
    KelmarDoc::DocumentProxyInserter& inserter = params->inserter;
    Tablora::IRecordset& rows = *params->rows;
    Holdwell::AutoPtr<KelmarDoc::XMLDocReader>& reader = params->reader;
    ZEPT::IEditPropertiesPtr properties = RowProperties(rows);
    const Tablora::FieldsC fields(rows.GetFields());
    const SqlText key = FieldText(fields, u"DOCKEY");
    const DocumentDefPtrC documentDef = KelmarDoc::GetDocumentDef(params->session, DocKey(key).GetType());
    const ZEPT::IPropertiesPtrC view(properties);
    if (ZEPT::ContainsProperty(view, u"BLOB") && HasSqlDests(documentDef)) {
        if (!ZEPT::ContainsProperty(view, u"SYNC")) {
            Ledgerly::WriteLogFmt(
                u"Could not synchronize document %s since the column SYNC is missing in table %s",
                key.SQuote(), SqlText(documentDef->GetSqlDest()).SQuote());
        } else {
            if (reader.IsNull()) {
                reader = Holdwell::AutoPtr<KelmarDoc::XMLDocReader>(new KelmarDoc::XMLDocReader(true));
                reader->SetSession(GetSession());
            }
            SynchronizeBlobToSqlSource(GetSession_()->GetServices().Get(),
                                       Holdwell::CoPtr<ZEPT::IEditProperties>(properties), documentDef,
                                       reader);
        }
    }
    // The blob was selected for the synchronisation only.
    if (params->withBlob)
        properties->RemoveProperty(u"BLOB");
    const auto insert = [&](const Holdwell::CoPtr<KelmarDoc::IDocumentInsertInfo>& info) {
        const Holdwell::CoPtr<KelmarDoc::IDocumentProxy> proxy = params->factory.CreateDocumentProxy();
        for (auto it = properties->PropertiesBegin(); !it.AtEnd(); it.Next())
            proxy->SetProperty(it.c_At().first, it.c_At().second);
        inserter.Add(proxy, info);
    };
    if (params->criterion == KelmarDoc::dacIgnoreLockState)
        return insert(nullptr);
    FAULTER_ASSERT(params->criterion == KelmarDoc::dacConsiderLockState, kQueryFile, __LINE__);
    if (FieldInt(fields, u"LOCKSTATE") == 0)
        return insert(nullptr);
    if (FieldText(fields, u"LOCKSESSIONID") == params->session->GetClientUserID().Get())
        return insert(
            KelmarDoc::DocumentInsertWarningInfo::Create(u"document " + key.SQuote() + u" is locked"));
    inserter.Skip(key);
}

} // namespace KelmarDB

// ---- key bounds and counts, SQL destination refresh, bulk updates
//
//   bounds  SELECT MAX(DOCKEY) FROM {T}[ WHERE filter]    (MIN for the least)
//   table   SELECT COUNT(*) FROM {T}[ WHERE rights-filter]
//   range   SELECT COUNT(*) FROM {T} WHERE DOCKEY BETWEEN ? AND ?[ AND (rights-filter)]

#include <kelmardb_clientrowrights.h>

#include <kelmardoc_documentreferenceservice.h>
#include <kelmardoc_documentupdater.h>
#include <kelmardoc_keyrange.h>
#include <kelmardoc_keyrangecollector.h>

#include <Askwell_Filter.h>
#include <vosk_Progress.h>

namespace KelmarDB {

namespace {

constexpr const char* kCountFile = "source\\kelmardb_dbdocumentservicebase";

// The first column of the first row as an integer; 0 without a row.
int FirstInt(Tablora::DBCommand& command)
{
    const Holdwell::CoPtr<Tablora::IRecordset> set = OpenStatic(command);
    if (set->IsEmpty() || set->GetEOF())
        return 0;
    return Tablora::GetIntValue(Tablora::FieldsC(set->GetFields()), 0);
}

// The aggregate of DOCKEY over the definition's table under the filter as given; an
// empty out key when no row matches (the aggregate is NULL). On the document server
// the documents its client may not read are no rows: a bound is the key of a
// document, and one the client may not read must not come out as the answer.
bool FindBoundDocKey(const DBDocumentServiceBase& service,
                     const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& def,
                     const Holdwell::CoPtrC<Askwell::IFilter>& filter, const char16_t* aggregate,
                     KelmarDef::DocKey& out, int line)
{
    if (def.IsNull())
        Faulter::ThrowAssertException("!pDocDef.IsEmpty()", kCountFile, line);
    out = KelmarDef::DocKey();
    const Holdwell::CoPtrC<Tablora::IConnection> connection = service.GetConnection();
    const SqlText table = def->GetSqlDest();
    CheckClientTexts(*connection, filter, u"", u"", *TableDefOf(*connection, table), table, u"");
    const Holdwell::CoPtrC<Askwell::IFilter> readable(Askwell::And(
        ClientRowsFilter(service.GetSession()->GetServices().Get(), table, KelmarDoc::arRead), filter));
    const Holdwell::CoPtr<Askwell::SelectQuery> query =
        Askwell::SelectQuery::Create(aggregate, table, readable, u"", false);
    const Holdwell::CoPtr<Tablora::DBCommand> command = Tablora::DBCommand::Create(connection);
    command->SetTemplateCommandText(connection->GetCommandText(Holdwell::CoPtrC<Askwell::IQuery>(query)));
    Askwell::QueryParamArray params;
    query->GetParams(params);
    command->CreateParams(params);
    const Holdwell::CoPtr<Tablora::IRecordset> set = OpenStatic(*command);
    if (set->IsEmpty() || set->GetEOF())
        return false;
    // By position: the dialects name an aggregate column each their own way.
    const Tablora::FieldsC fields(set->GetFields());
    if (fields->FieldIsNull(0))
        return false;
    out = KelmarDef::DocKey(Tablora::GetStringValue(fields, 0));
    return !out.IsEmpty();
}

// A pooled document that is being changed, or that somebody besides the pool and the
// caller holds, is the document as it stands: a row must not overwrite it.
bool InUse(const KelmarDoc::PersistentDocumentPtr& pooled)
{
    return !pooled.IsNull() && (pooled->IsDirty() || pooled->GetRefCount_() - pooled->GetPoolCount() >= 2);
}

// A refresh writes DOCTITLE and the destination columns only. The master statement
// presets every non-standard column, the lock holder and the changer among them, for
// a save that sets them afterwards; a refresh that kept those presets would blank the
// holder of a lock (which then belongs to nobody) and every document's last changer.
void LeaveOutLockAndChanger(MasterTableSaveStatement& statement)
{
    std::vector<std::pair<MasterTableSaveStatement::ColumnDefPtrC, MasterTableSaveStatement::Value>> kept;
    for (int i = 0; i < statement.ColumnCount(); ++i) {
        const SqlText name = statement.GetColumnName(i);
        if (name.CompareIC(SqlText(u"LOCKSESSIONID")) == 0 || name.CompareIC(SqlText(u"LOCKDATE")) == 0 ||
            name.CompareIC(SqlText(u"CHANGERID")) == 0)
            continue;
        kept.emplace_back(statement.GetColumnDef(i), statement.GetColumnValue(i));
    }
    statement.EmptyColumns();
    for (const auto& [column, value] : kept)
        statement.SetAt(column, value);
}

} // namespace

bool DBDocumentServiceBase::FindMaxDocKey(const DocumentDefPtrC& documentDef, const FilterPtrC& filter,
                                          DocKey& out) const
{
    return FindBoundDocKey(*this, documentDef, filter, u"MAX(DOCKEY)", out, __LINE__);
}

bool DBDocumentServiceBase::FindMinDocKey(const DocumentDefPtrC& documentDef, const FilterPtrC& filter,
                                          DocKey& out) const
{
    return FindBoundDocKey(*this, documentDef, filter, u"MIN(DOCKEY)", out, __LINE__);
}

int DBDocumentServiceBase::GetDocumentCount(const DocumentDefPtrC& documentDef, const FilterPtrC& filter,
                                            KelmarDoc::AccessRight right) const
{
    const String table = documentDef->GetSqlDest();
    return GetDocumentCount(LightString(table), filter, right);
}

int DBDocumentServiceBase::GetDocumentCount(const LightString& tableName, const FilterPtrC& filter,
                                            KelmarDoc::AccessRight right) const
{
    if (tableName.IsEmpty())
        Faulter::ThrowAssertException("!tableName.IsEmpty()", kCountFile, __LINE__);
    const SqlText table(tableName);
    CheckClientTexts(*GetConnection(), filter, u"", u"", *TableDefOf(*GetConnection(), table), table, u"");
    return _GetDocumentCount(tableName, GetEffectiveUserRightsFilter(tableName, filter, right));
}

int DBDocumentServiceBase::GetDocumentCount(const KelmarDoc::KeyRange& keyRange, const FilterPtrC& filter,
                                            KelmarDoc::AccessRight right) const
{
    if (keyRange.IsEmpty())
        Faulter::ThrowAssertException("!keyRange.IsEmpty()", kCountFile, __LINE__);
    DocumentDefPtrC documentDef;
    KelmarDoc::FindDocumentDef(GetSession(), keyRange.GetMinKey().GetType(), documentDef);
    if (documentDef.IsNull())
        Faulter::ThrowAssertException("!pDocumentDef.IsEmpty()", kCountFile, __LINE__);
    const Holdwell::CoPtrC<Tablora::IConnection> connection = GetConnection();
    const SqlText table = documentDef->GetSqlDest();
    CheckClientTexts(*connection, filter, u"", u"", *TableDefOf(*connection, table), table, u"");

    // Every suffix of the highest number sorts below 32 "z".
    DocKey maxKey(keyRange.GetMaxKey().GetText());
    maxKey.SetSuffix(SqlText(std::u16string(32, u'z').c_str()));
    SqlText text = u"SELECT COUNT(*) FROM {" + table + u"} WHERE DOCKEY BETWEEN ? AND ?";
    Askwell::QueryParamArray params;
    params.Add(Askwell::QueryParam(u"MinKey", Askwell::QueryValue(SqlText(keyRange.GetMinKey().GetText())))
                   .CreateCopy());
    params.Add(Askwell::QueryParam(u"MaxKey", Askwell::QueryValue(SqlText(maxKey.GetText()))).CreateCopy());
    // In parentheses: a filter whose top level is an OR must not reach beyond the range.
    const Holdwell::CoPtrC<Askwell::IFilter> effective = GetEffectiveUserRightsFilter(table, filter, right);
    if (HasCondition(effective)) {
        text += u" AND (" + effective->GetSQL() + u")";
        effective->AppendParamsTo(params);
    }
    const Holdwell::CoPtr<Tablora::DBCommand> command = Tablora::DBCommand::Create(connection);
    command->SetTemplateCommandText(text);
    command->CreateParams(params);
    return FirstInt(*command);
}

int DBDocumentServiceBase::GetDocumentCount(const KelmarDoc::KeyRangeSet& keyRangeSet,
                                            const FilterPtrC& filter, KelmarDoc::AccessRight right) const
{
    if (keyRangeSet.IsEmpty())
        Faulter::ThrowAssertException("!keyRangeSet.IsEmpty()", kCountFile, __LINE__);
    // The set keeps its ranges disjoint, so their counts add up.
    int count = 0;
    for (int i = 0; i < keyRangeSet.Count(); ++i)
        count += GetDocumentCount(keyRangeSet.GetRange(i), filter, right);
    return count;
}

int DBDocumentServiceBase::GetDocumentCount(const KelmarDoc::DocumentQuery& query) const
{
    const Holdwell::CoPtr<Tablora::DBCommand> command = Tablora::DBCommand::Create(GetConnection());
    bool blobAdded = false;
    if (const auto* select = dynamic_cast<const KelmarDoc::DocumentSelectQuery*>(&query)) {
        const KelmarDoc::DocumentSelectQuery count(
            u"COUNT(*)", select->GetDocumentDef(), select->GetFilter(), u"", select->GetAccessRight(),
            select->GetDocAdditionCriterion(), select->GetConsiderDocumentClients());
        GenerateCommand(count, *command, blobAdded);
    } else if (const auto* sql = dynamic_cast<const KelmarDoc::DocumentSQLQuery*>(&query)) {
        GenerateCommand(*sql, *command, blobAdded);
        const Tablora::ReadOnlyScope readOnly(Private::OwnerConnection(HeldSession(m_pSession)));
        return FirstInt(*command);
    } else {
        Faulter::ThrowException(u"%s - could not generate ADO command for query of type %s",
                                SqlText(u"DBDocumentServiceBase::GetDocumentCount"), query.GetTypeName());
    }
    return FirstInt(*command);
}

// ---- SQL destination refresh

struct DBDocumentServiceBase::UpdateSqlDestsContext
{
    DBDocumentServiceBase* service;
    DocumentDefPtrC documentDef;
    Holdwell::CoPtr<vosk::IProgress> progress;

    void OnDocument(KelmarDoc::DelegatingDocumentInserter*, const KelmarDoc::DocumentPtr& document)
    {
        service->UpdateSqlDests_OnDocument(*this, document);
    }
    void OnProxy(KelmarDoc::DelegatingDocumentProxyInserter*, const KelmarDoc::DocumentProxyPtr& proxy)
    {
        service->UpdateSqlDests_OnProxy(*this, proxy);
    }
    void Advance() const
    {
        if (progress.IsNull())
            return;
        int position = progress->GetPosition() + 1;
        progress->SetPosition(position);
    }
};

void DBDocumentServiceBase::UpdateSqlDests(const DocumentDefPtrC& documentDef,
                                           Holdwell::CoPtr<vosk::IProgress> progress)
{
    if (documentDef.IsNull())
        Faulter::ThrowAssertException("!pDocDef.IsEmpty()", kCountFile, __LINE__);
    UpdateSqlDestsContext context{this, documentDef, progress};
    // SQL Server reads the keys only and loads each document by its key.
    const bool byKeys = GetConnection()->GetDriverType() == Tablora::dtMSSQL;
    // The rows are written, so a client of the document server refreshes only the
    // documents it may write; the others are no rows, in the count too.
    const Holdwell::CoPtrC<Askwell::IFilter> writable =
        ClientRowsFilter(GetSession()->GetServices().Get(), documentDef->GetSqlDest(), KelmarDoc::arWrite);
    const Holdwell::AutoPtr<KelmarDoc::DocumentSelectQuery> query(
        new KelmarDoc::DocumentSelectQuery(byKeys ? u"DOCKEY" : u"", documentDef, writable, u"",
                                           KelmarDoc::arAny, KelmarDoc::dacIgnoreLockState, true));
    // Every row is at hand before the first document is written.
    query->SetClientSideCursor(true);
    // Each document is read afresh from its row and never pooled: the rows derive
    // from the stored content, and a pooled document keeps its place and its unsaved
    // changes.
    query->SetAllowAddToPool(false);
    if (!progress.IsNull())
        progress->SetRange(0, GetDocumentCount(*query), 0);
    if (byKeys) {
        KelmarDoc::DelegatingDocumentProxyInserter inserter;
        inserter.OnAddDocumentProxy.Bind<UpdateSqlDestsContext, &UpdateSqlDestsContext::OnProxy>(&context);
        KelmarDoc::DocumentProxyFactory factory;
        SelectDocuments(inserter, factory, *query, OnError());
        return;
    }
    const Holdwell::AutoPtr<KelmarDoc::DelegatingDocumentInserter> inserter(
        new KelmarDoc::DelegatingDocumentInserter);
    inserter->OnAddDocument.Bind<UpdateSqlDestsContext, &UpdateSqlDestsContext::OnDocument>(&context);
    SelectDocuments(*inserter, *query, OnError());
}

void DBDocumentServiceBase::UpdateSqlDests_OnProxy(UpdateSqlDestsContext& context,
                                                   const Holdwell::CoPtr<KelmarDoc::IDocumentProxy>& proxy)
{
    const PersistentDocumentPtr document = CreateDocument();
    document->SetMayAddToDocumentPool(false);
    if (!document->LoadByKey(context.documentDef, proxy->GetDocKey(), {}))
        Faulter::ThrowAssertException("!pDoc.IsEmpty()", kCountFile, __LINE__);
    UpdateSqlDests_(PersistentDocumentPtrC(document));
    context.Advance();
}

void DBDocumentServiceBase::UpdateSqlDests_OnDocument(UpdateSqlDestsContext& context,
                                                      const KelmarDoc::DocumentPtr& document)
{
    UpdateSqlDests_(PersistentDocumentPtrC(PersistentDocumentPtr(document)));
    context.Advance();
}

void DBDocumentServiceBase::UpdateSqlDests_(
    const Holdwell::AutoPtrC<KelmarDoc::PersistentDocument>& persistent)
{
    const DBDocumentPtrC document(persistent);
    FAULTER_ASSERT(!document.IsNull(), kCountFile, __LINE__);
    if (document->IsNew())
        return;
    const Holdwell::CoPtr<Tablora::IConnection> connection = GetConnection();
    const Loomer::WriteRequest write(connection->GetSync().Get(),
                                     static_cast<int>(Loomer::_GetCurrentThreadId()));
    const Holdwell::CoPtr<vosk::IServiceEnvironment> services = GetSession()->GetServices();
    MasterTableSaveStatement statement(services, document);
    LeaveOutLockAndChanger(statement);
    QuerySet inserts, deletes;
    PrepareSqlDestUpdate(statement, document);
    SaveSqlDestStatementComposer(services, document).AppendStatements(statement, inserts);
    AppendDetailDeletes_(deletes, document->GetDocumentDef(), document->GetKey());

    Tablora::Transaction transaction(connection, true);
    connection->ExecuteQuerySets(deletes);
    statement.ExecuteUpdateCommand(*m_pMasterCommands);
    connection->ExecuteQuerySets(inserts);
    transaction.Commit();
    if (const auto references = services->FindService<KelmarDoc::IDocumentReferenceService>())
        references->StoreReferenceLinks(document->GetKey());
}

// ---- bulk updates

void DBDocumentServiceBase::UpdateDocuments(const DocumentDefPtrC& documentDef,
                                            Holdwell::AutoPtr<KelmarDoc::DocumentUpdaterBase> updater)
{
    if (updater.IsNull())
        Faulter::ThrowAssertException("!pUpdater.IsEmpty()", kCountFile, __LINE__);
    if (documentDef.IsNull())
        Faulter::ThrowAssertException("!pDocDef.IsEmpty()", kCountFile, __LINE__);
    const Holdwell::CoPtr<Tablora::DBCommand> command = Command(GetConnection(), updater->GetSQL());
    // The updater saves documents on this connection while the rows are read, so
    // they are all read first: a streaming cursor could meet the rows it changed.
    const Holdwell::CoPtr<Tablora::IRecordset> rows = OpenStatic(*command);
    if (rows->IsEmpty() || rows->GetEOF())
        return;
    const Holdwell::AutoPtr<KelmarDoc::XMLDocReader> reader = CreateXMLDocReader();
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions = documentDef->GetDefinitionSet();
    // The statement is the caller's own, so the write right is applied to its rows:
    // a document the client may not write is left out, as if the statement had not
    // selected it, and is not counted.
    SqlTextArray writable;
    const bool restricted = AdmittedKeys_(documentDef->GetSqlDest(), KelmarDoc::arWrite, writable);
    int handled = 0;
    for (; !rows->GetEOF(); rows->MoveNext()) {
        if (updater->TerminateRequested())
            return;
        const ZEPT::IPropertiesPtrC fields(rows->GetFields());
        const SqlText key = FieldText(Tablora::FieldsC(rows->GetFields()), u"DOCKEY");
        if (!Admits(restricted ? &writable : nullptr, key))
            continue;
        PersistentDocumentPtr document;
        FindDocumentInPool(DocKey(key), document);
        bool read = true;
        if (!InUse(document)) {
            if (document.IsNull())
                document = CreateDocument();
            DBDocument* target = dynamic_cast<DBDocument*>(document.Get());
            FAULTER_ASSERT(target != nullptr, kCountFile, __LINE__);
            // A row that does not read is told to the log and left out; the run goes on.
            const Holdwell::RefDataPtr<vosk::ArrayT<String>> messages(new vosk::ArrayT<String>);
            read = target->ReadFromFields(fields, reader, definitions, messages);
            if (!read)
                Ledgerly::WriteLogFmt(u"%s: document %s could not be read: %s",
                                      SqlText(u"DBDocumentServiceBase::UpdateDocuments"), key.SQuote(),
                                      messages->IsEmpty() ? SqlText() : SqlText((*messages)[0]));
        }
        if (read)
            updater->DoUpdate(document);
        updater->DoProgress(++handled);
    }
}

} // namespace KelmarDB
