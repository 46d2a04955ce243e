/*
 * Keeps documents in memory in place of a database, so that a session can create, save, find, lock
 * and delete them within a test. A save turns the document into a Snapshot in a map sorted by key
 * text, and a load builds a fresh document from that copy; finding a document tries the pool of
 * open documents before the map. The session owns the services, while the environment answers
 * requests for interfaces with objects it made in its constructor. Tests steer the behaviour
 * through public switches and callbacks and read back the recorded calls. On destruction the
 * session closes the document service before the environment.
 */
#include "kelmardoc_MemoryStore.h"

#include "kelmardoc_TestSupport.h"

#include <kelmardoc_documentproxy.h>
#include <kelmardoc_documentqueries.h>
#include <kelmardoc_keyrange.h>
#include <kelmardoc_securityserviceevents.h>

#include <Askwell_Filter.h>
#include <Faulter_Errors.h>
#include <KelmarSecurity_Functions.h>
#include <KelmarUser_Functions.h>
#include <vosk_EventSource.h>

#include <algorithm>

namespace KelmarDocTest {

namespace {

using StringW = Textura::StringT<char16_t>;

// The one form in which keys index the maps of this store: documents, locks, clients and owners. A
// lookup has to go through the same conversion, or it will miss.
std::u16string KeyText(const KelmarDef::DocKey& key)
{
    return KelmarTest::Wide(key.GetText());
}

// Copies a field with all its members, depth first, into values that no longer depend on the
// document. The initializer relies on the order tag, value, children in the record.
Snapshot::Block::Field TakeField(const KelmarDoc::Field& field)
{
    Snapshot::Block::Field record{field.GetTagID(), field.GetValue(), {}};
    for (int i = 0; i < field.GetChildFieldCount(); ++i)
        record.children.push_back(TakeField(*field.GetChildField(i)));
    return record;
}

// The caller has already created `field` with its value; this adds only what lies below it. For a
// group G with member M, FillBlock creates G, and this function creates M under G and then calls
// itself for M, where it finds nothing more to do.
void FillField(const KelmarDoc::FieldPtr& field, const Snapshot::Block::Field& record)
{
    for (const Snapshot::Block::Field& child : record.children)
        FillField(field->CreateChildField(child.tag.c_str(), child.value), child);
}

// Copies fields and child blocks recursively, but keeps the definition as a pointer, so the
// restored block uses the same definition object. The owner is not set here because Snapshot::Take
// records it for the root alone.
Snapshot::Block TakeBlock(const KelmarDoc::Block& block)
{
    Snapshot::Block record;
    record.def = block.GetBlockDef();
    for (int i = 0; i < block.GetChildFieldCount(); ++i)
        record.fields.push_back(TakeField(*block.GetChildField(i)));
    for (int i = 0; i < block.GetChildBlockCount(); ++i)
        record.children.push_back(TakeBlock(*block.GetChildBlock(i)));
    return record;
}

// Expects a newly created block, since it adds to what is there and clears nothing. Fields are
// created before child blocks, and both keep the order in which TakeBlock recorded them.
void FillBlock(const BlockPtr& block, const Snapshot::Block& record)
{
    for (const Snapshot::Block::Field& field : record.fields)
        FillField(block->CreateChildField(field.tag, field.value), field);
    for (const Snapshot::Block& child : record.children)
        FillBlock(block->CreateChildBlock(child.def), child);
}

// ---- the services without state of interest ---------------------------------------------

class MemoryConnectionService : public KelmarDoc::ConnectionService, public Holdwell::RefObject
{
public:
    // The service starts logged off, so this throws until Logon has been called, and again after
    // Logoff.
    void CheckIsLoggedOn() const override
    {
        if (!m_bLoggedOn)
            Faulter::ThrowException("Session is not connected to the database.");
    }
    void EnableLogging(bool enable) override { m_bLogging = enable; }
    KelmarDoc::ConnectionDef GetConnDef() const override { return m_ConnDef; }
    bool GetLoggingEnabled() const override { return m_bLogging; }
    bool IsLoggedOn() const override { return m_bLoggedOn; }
    // Leaves the connection definition in place; GetConnDef still returns the last one set.
    void Logoff() override { m_bLoggedOn = false; }
    // Succeeds with any definition, as there is no database that could refuse it.
    void Logon(const KelmarDoc::ConnectionDef& connectionDef) override
    {
        m_ConnDef = connectionDef;
        m_bLoggedOn = true;
    }
    void SetConnDef(const KelmarDoc::ConnectionDef& connectionDef) override { m_ConnDef = connectionDef; }

private:
    KelmarDoc::ConnectionDef m_ConnDef;
    bool m_bLoggedOn = false;
    bool m_bLogging = false;
};

// Answers questions about the database schema from a map of table names to column names, which
// tests fill through SetTables. Until then no table exists.
class MemoryDatabaseService : public KelmarDoc::DatabaseService, public Holdwell::RefObject
{
public:
    // An empty list of columns gives true, even for a table that does not exist, because no column
    // is found missing.
    bool AllColumnsExist(const String& table, const StringArray& columns) const override
    {
        for (int i = 0; i < columns.Count(); ++i) {
            if (!ColumnExists(table, columns[i]))
                return false;
        }
        return true;
    }
    bool ColumnExists(const String& table, const String& column) const override
    {
        const auto found = tables.find(KelmarTest::Wide(table));
        if (found == tables.end())
            return false;
        // Names are compared exactly, including case, so the map must spell them as the calling
        // code does.
        for (const std::u16string& name : found->second) {
            if (name == KelmarTest::Wide(column))
                return true;
        }
        return false;
    }
    // Compares the two values as plain text by code unit and ignores the table, the column and the
    // flag. Numbers are therefore ordered as text: "10" comes before "9".
    int CompareColValues(const String&, const String&, String value1, String value2, bool) const override
    {
        return KelmarTest::Wide(value1).compare(KelmarTest::Wide(value2));
    }
    int GetColumnSize(const String&, const String&) const override { return 0; }
    bool TableExists(const String& table) const override
    {
        return tables.count(KelmarTest::Wide(table)) != 0;
    }

    std::map<std::u16string, std::vector<std::u16string>> tables;
};

// A history that is always empty. Clearing it does nothing, and the queries empty or reset their
// output before returning false, so a caller does not go on with results from an earlier call.
class MemoryHistoryService : public KelmarDoc::HistoryService, public Holdwell::RefObject
{
public:
    void ClearHistory(const String&) const override {}
    void ClearHistory(const KelmarDef::DocKey&) const override {}
    void ClearHistoryBeforeDate(const Chronel::DateTime&, const String&) const override {}
    void ClearHistoryBeforeDate(const KelmarDef::DocKey&, const Chronel::DateTime&) const override {}
    int GetDocumentHistoryCount(const KelmarDef::DocKey&) const override { return 0; }
    PersistentDocumentPtr GetDocumentFromHistoryBlob(Holdwell::AutoPtr<KelmarDoc::HistoryBlob>) override
    {
        return {};
    }
    PersistentDocumentPtr GetDocumentFromHistoryBlob(Holdwell::CoPtrC<KelmarDef::IDocumentDef>,
                                                     const Vexbind::COMID&) override
    {
        return {};
    }
    bool GetHistory(vosk::InserterT<const Holdwell::AutoPtr<KelmarDoc::HistoryBlob>&>& out,
                    const KelmarDef::DocKey&, bool) override
    {
        out.Empty();
        return false;
    }
    bool GetHistory(vosk::InserterT<const Holdwell::AutoPtr<KelmarDoc::HistoryInfo>&>& out,
                    const KelmarDef::DocKey&, bool) override
    {
        out.Empty();
        return false;
    }
    bool GetHistoryBlob(const KelmarDef::DocKey&, const Chronel::DateTime&,
                        Holdwell::AutoPtr<KelmarDoc::HistoryBlob>& out) override
    {
        out.Reset();
        return false;
    }
};

// Finds nothing for any query. The lookups return false without touching their output arrays,
// while SelectColumnValues clears its output.
class MemoryQueryService : public KelmarDoc::QueryService, public Holdwell::RefObject
{
public:
    bool GetFieldValues(FieldDefPtrC, unsigned long, StringArray&, StringArray&, StringArray&,
                        Holdwell::CoPtrC<Askwell::IQuery>) const override
    {
        return false;
    }
    bool GetLookupArray(const String&, FieldDefPtrC, unsigned long, StringArray&, StringArray&,
                        Holdwell::CoPtrC<Askwell::IQuery>) const override
    {
        return false;
    }
    bool GetLookupValue(const String&, FieldDefPtrC, unsigned long, String&) const override { return false; }
    void SelectColumnValues(const String&, const String&, Holdwell::CoPtrC<Askwell::IFilter>,
                            StringArray& out, bool) override
    {
        out.RemoveAll();
    }
    void SelectColumnValues(const Holdwell::CoPtrC<Askwell::IQuery>&, StringArray& out) const override
    {
        out.RemoveAll();
    }
    // Leaves both outputs as they are, so a caller sees whatever they held before the call.
    void SelectSQL(const Holdwell::CoPtrC<Askwell::IQuery>&, vosk::Array2T<String>&,
                   StringArray&) const override
    {}
    // Behaves as if the query had returned no row: the caller's default comes back.
    void SelectValue(const Holdwell::CoPtrC<Askwell::IQuery>&, String& out, const String& def) const override
    {
        out = def;
    }
    void SelectValue(const Holdwell::CoPtrC<Askwell::IQuery>&, int& out, int def) const override
    {
        out = def;
    }
};

// Only gives access to its session; there is no cache to discard or invalidate. The session is
// held by a plain pointer, because the session itself owns this service and a counted pointer back
// would keep both alive.
class MemorySecurityService : public KelmarDoc::SecurityService, public Holdwell::RefObject
{
public:
    explicit MemorySecurityService(MemorySession* session) : m_pSession(session) {}
    void DiscardCache() const override {}
    Holdwell::AutoPtr<KelmarDoc::Session> GetSession() override
    {
        Holdwell::AutoPtr<KelmarDoc::Session> session;
        session.Attach(m_pSession, true);
        return session;
    }
    Holdwell::AutoPtrC<KelmarDoc::Session> GetSession() const override
    {
        return const_cast<MemorySecurityService*>(this)->GetSession();
    }
    void InvalidateCachedSecurityInfo(const KelmarDef::DocKey&) const override {}

private:
    MemorySession* m_pSession;
};

} // namespace

// ---- snapshots ------------------------------------------------------------------------------

Snapshot Snapshot::Take(const KelmarDoc::Document& document)
{
    // Needs a document with a root block, as the root is dereferenced without a test.
    Snapshot snapshot;
    const KelmarDoc::BlockPtrC root = document.GetRootBlock();
    snapshot.root = TakeBlock(*root);
    snapshot.root.owner = document.GetOwnerID();
    snapshot.status = document.GetDocumentStatus();
    // Only the direct fields of the root block become columns. Members of groups and the fields of
    // child blocks are kept in the tree, but a filter cannot select by them.
    for (int i = 0; i < root->GetChildFieldCount(); ++i) {
        const KelmarDoc::FieldPtrC field = root->GetChildField(i);
        const Holdwell::AutoPtrC<KelmarDef::FieldDef> fieldDef = field->GetFieldDef();
        // A field without a definition has no column to go to; its value is still in the tree
        // copied above.
        if (fieldDef.IsNull())
            continue;
        // As the SQL stores, an empty value is kept as one blank.
        const std::u16string value = field->GetValue().IsEmpty() ? u" " : KelmarTest::Wide(field->GetValue());
        // A field may be stored in several columns, and each gets the same value. If a field
        // occurs more than once, the later value replaces the earlier: A=x followed by A=y leaves
        // y in the column.
        for (auto it = fieldDef->GetSqlDestsIterator(); !it.AtEnd(); it.Next())
            snapshot.columns[KelmarTest::Wide(it.c_At()->GetColumnName())] = value;
    }
    // Written after the fields, so the document's key wins over a field that is mapped to a column
    // of the same name.
    snapshot.columns[u"DOCKEY"] = KeyText(document.GetKey());
    return snapshot;
}

// Rebuilds the tree, the owner and the status. The columns and the change date serve only
// selection in the store and are not put back into the document.
void Snapshot::RestoreInto(KelmarDoc::Document& document) const
{
    FillBlock(document.CreateRootBlock(root.def), root);
    document.SetOwnerID(root.owner, false);
    document.SetDocumentStatus(status);
    // Has to come last: building the blocks and setting owner and status are changes to the
    // document, and a document just loaded must not count as changed.
    document.SetClearState();
}

// ---- data log -------------------------------------------------------------------------------

void RecordingDataLogWriter::Record(const std::string& entry)
{
    // The callback runs before the entry is kept. If it throws, to play a failing log, the entry
    // does not appear in `entries`.
    if (onWrite)
        onWrite(entry);
    entries.push_back(entry);
}

void RecordingDataLogWriter::DeleteDocument(const KelmarDef::DocKey& docKey)
{
    Record("DeleteDocument " + Text(docKey.GetText()));
}

void RecordingDataLogWriter::ChangeDocumentStatus(const KelmarDoc::KeyRange& range,
                                                  KelmarDoc::DocumentStatusEnum status, bool forcedChange,
                                                  const Holdwell::CoPtrC<Askwell::IFilter>& filter)
{
    // The entry reads "ChangeDocumentStatus <min>..<max> <status> forced", with "unforced" in the
    // other case and " filtered" at the end when there is a filter. Only the presence of the
    // filter is noted, not its condition.
    Record("ChangeDocumentStatus " + Text(range.GetMinKey().GetText()) + ".." +
           Text(range.GetMaxKey().GetText()) + " " + Text(KelmarDoc::EnumToStringA(status)) +
           (forcedChange ? " forced" : " unforced") + (filter.IsNull() ? "" : " filtered"));
}

void RecordingDataLogWriter::SaveDocument(Holdwell::AutoPtrC<KelmarDoc::PersistentDocument> document,
                                          KelmarDoc::EnumLockState lockState,
                                          const Textura::StringT<char16_t>& lockUserID)
{
    // Records the key, the lock state and the user, but nothing of the document's content. An
    // empty user appears as ''.
    Record("SaveDocument " + Text(document->GetKey().GetText()) + " " +
           Text(KelmarDoc::EnumToStringA(lockState)) + " '" + Text(lockUserID) + "'");
}

void RecordingDataLogWriter::SetDocumentLock(const KelmarDef::DocKey& docKey,
                                             KelmarDoc::EnumLockState lockState,
                                             const Textura::StringT<char16_t>& lockUserID)
{
    Record("SetDocumentLock " + Text(docKey.GetText()) + " " + Text(KelmarDoc::EnumToStringA(lockState)) +
           " '" + Text(lockUserID) + "'");
}

HRESULT RecordingDataLogWriter::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<KelmarDoc::IDataLogWriter>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

// Hands out the same writer each time, so the entries of all callers end up in one list in the
// order they were written.
Holdwell::CoPtr<KelmarDoc::IDataLogWriter> MemoryDataLogWriteFile::GetWriter()
{
    return Holdwell::CoPtr<KelmarDoc::IDataLogWriter>(writer);
}

HRESULT MemoryDataLogWriteFile::QueryInterface_(REFIID iid, void** object)
{
    // The log file also answers for the thread mutex interface, which the writer and the log
    // service do not.
    if (Holdwell::AnswerInterface<KelmarDoc::IDataLogWriteFile>(iid, this, object) ||
        Holdwell::AnswerInterface<Holdwell::IGetThreadMutex>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

Holdwell::CoPtr<KelmarDoc::IDataLogWriteFile> MemoryDataLogService::GetDataLogWriteFile()
{
    return Holdwell::CoPtr<KelmarDoc::IDataLogWriteFile>(file);
}

HRESULT MemoryDataLogService::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<KelmarDoc::IDataLogService>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

// ---- security store, key generator --------------------------------------------------------

bool MemorySecurityStore::FindDocumentDACL(const DocKey&, KelmarSecurity::DACLPtrC& dacl)
{
    // No document has an access list of its own here; the null result together with false says so.
    dacl.Reset();
    return false;
}

// A document whose owner was never recorded gives an empty user ID, not an error.
KelmarUser::UserID MemorySecurityStore::GetDocumentOwner(const DocKey& key)
{
    const auto found = owners.find(KeyText(key));
    return KelmarUser::UserID(found == owners.end() ? StringW() : StringW(found->second.c_str()));
}

// Only the changed owners are applied; the other five lists are ignored, so changes to access
// lists leave no trace in this store.
void MemorySecurityStore::UpdateSecurity(
    vosk::IteratorT_<vosk::PairT<DocKey, KelmarUser::UserID>> changedOwners, vosk::IteratorT_<StringW>,
    vosk::IteratorT_<StringW>, vosk::IteratorT_<vosk::PairT<DocKey, KelmarSecurity::DACLPtrC>>,
    vosk::IteratorT_<vosk::PairT<StringW, KelmarSecurity::DACLPtrC>>,
    vosk::IteratorT_<vosk::PairT<StringW, StringW>>)
{
    // Thrown before the loop, so a refused update leaves all owners as they were.
    if (failUpdate)
        Faulter::ThrowException("the security store refused the update");
    for (; !changedOwners.AtEnd(); changedOwners.Next()) {
        const auto owner = changedOwners.c_At();
        // Adds the owner or replaces the one recorded before for that key.
        owners[KeyText(owner.first)] = KelmarTest::Wide(owner.second.Get());
    }
}

HRESULT MemorySecurityStore::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<KelmarSecurity::ISecurityServiceImpl>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

// Hands out the keys of toHand in order. With 101 and 102 to hand, the first two calls return
// these and the third returns an empty key, as does each later call until the test appends more.
// The call is logged in every case.
KelmarDef::BlockKey MemoryKeyGenerator::GenerateKey(const StringW& text)
{
    calls.push_back("Generate " + Text(text));
    return m_nHanded < toHand.size() ? toHand[m_nHanded++] : KelmarDef::BlockKey();
}

// Only logs the call. The key does not go back into toHand, so GenerateKey will not hand it out a
// second time by itself.
void MemoryKeyGenerator::ReturnKey(const KelmarDef::BlockKey& key)
{
    calls.push_back("Return " + Text(key.GetText()));
}

void MemoryKeyGenerator::ReturnBlockKeys(const Holdwell::AutoPtrC<KelmarDoc::Block>& block,
                                         bool includeDescendants)
{
    // Makes one entry per call, naming the top block alone; descendants are mentioned by " and
    // below" and not listed one by one.
    calls.push_back("ReturnBlock " + Text(block->GetKey().GetText()) +
                    (includeDescendants ? " and below" : ""));
}

HRESULT MemoryKeyGenerator::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<KelmarDoc::IKeyGenerator>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

// ---- environment ----------------------------------------------------------------------------

MemoryEnvironment::MemoryEnvironment(MemorySession* session)
    : storageSet(KelmarDoc::CreateStorageDefinitionSet()),
      agent(new Holdwell::UnknownImplT<KelmarTest::ClientAgent>),
      users(new Holdwell::UnknownImplT<KelmarTest::FakeBackEnd>),
      securityStore(new Holdwell::UnknownImplT<MemorySecurityStore>),
      dataLog(new Holdwell::UnknownImplT<MemoryDataLogService>),
      keys(new Holdwell::UnknownImplT<MemoryKeyGenerator>), m_pSession(session),
      m_pEvents(vosk::CreateEventSource(nullptr))
{
    // u1 anna, u2 bert (readers), u3 cleo (administrator).
    users->users = {KelmarTest::MakeRow({{u"ID", u"u1"}, {u"NAME", u"anna"}}),
                    KelmarTest::MakeRow({{u"ID", u"u2"}, {u"NAME", u"bert"}}),
                    KelmarTest::MakeRow({{u"ID", u"u3"}, {u"NAME", u"cleo"}})};
    users->groups = {KelmarTest::MakeRow({{u"ID", u"g1"}, {u"NAME", u"Readers"}}),
                     KelmarTest::MakeRow({{u"ID", u"g9"}, {u"NAME", u"Administrator"}})};
    // Only bert and cleo belong to a group; anna has no membership.
    users->memberships = {KelmarTest::MakeRow({{u"USERID", u"u2"}, {u"GROUPID", u"g1"}}),
                          KelmarTest::MakeRow({{u"USERID", u"u3"}, {u"GROUPID", u"g9"}})};
    // The client starts as anna, the user without a group. A test that needs a reader or the
    // administrator changes this ID.
    agent->userID = u"u1";
    // The services below are given this environment while its constructor is still running. What
    // they might ask it for at once, such as the agent and the event source, has to be in place
    // before; both are made in the initializer list.
    userService =
        KelmarUser::CreateUserService(this, Holdwell::CoPtr<KelmarUser::IUserServiceImpl>(users.Get(), true));
    // The service gets the very object that the securityStore member holds, so a test can set
    // owners or failUpdate there and the service works with them.
    security = KelmarSecurity::Create_SecurityService(
        this, Holdwell::CoPtr<KelmarSecurity::ISecurityServiceImpl>(securityStore.Get(), true));
    // Builds the chain from log service to file to writer. Tests read the written entries through
    // dataLog->file->writer, so neither link may be left null.
    dataLog->file =
        Holdwell::CoPtr<MemoryDataLogWriteFile>(new Holdwell::UnknownImplT<MemoryDataLogWriteFile>);
    dataLog->file->writer =
        Holdwell::CoPtr<RecordingDataLogWriter>(new Holdwell::UnknownImplT<RecordingDataLogWriter>);
    // As every back end's environment: the sink is kept and registered with the event
    // source, where the security service finds it.
    sink = KelmarDoc::Create_SecurityServiceEvents(this);
    // Uses the environment's own GetService, which already works here because the event source was
    // created in the initializer list.
    GetService<vosk::IEventSource>()->RegisterListener(sink.Get());
    keyService = KelmarDoc::CreateKeyService(this);
    transactions = KelmarDoc::CreateTransactionService(this);
    templates = KelmarDoc::CreateTemplateService(this);
    dynamicServices = KelmarDoc::CreateDynamicServices(true);
}

// Takes the sink off the event source before letting go of it, so no event is sent to it
// afterwards. A second call does nothing harmful: the sink is then null and the unregistering is
// skipped. From here on, GetService refuses the security and user services.
void MemoryEnvironment::Close()
{
    if (!sink.IsNull())
        GetService<vosk::IEventSource>()->UnregisterListener(sink.Get());
    sink = nullptr;
    security = nullptr;
    userService = nullptr;
}

HRESULT MemoryEnvironment::GetService(REFIID iid, void** service)
{
    *service = nullptr;
    // A null member counts as a service that is not offered. Otherwise the object's own
    // QueryInterface fills `service`, and the caller receives a reference it must release.
    auto answer = [&](IUnknown* object) {
        return object ? object->QueryInterface(iid, service) : E_NOINTERFACE;
    };
    // With offerSession off, the session is refused here, although QueryInterface on the
    // environment would still find it. Tests can so play an environment without a session.
    if (IsEqualGUID(iid, uuidT<KelmarDoc::ISession>::uuid()))
        return offerSession ? QueryInterface(iid, service) : E_NOINTERFACE;
    // The definition set is held as const, but QueryInterface is not a const method, hence the
    // cast.
    if (IsEqualGUID(iid, uuidT<KelmarDef::IDefinitionSet>::uuid()))
        return answer(const_cast<KelmarDef::IDefinitionSet*>(definitionSet.Get()));
    if (IsEqualGUID(iid, uuidT<vosk::IEventSource>::uuid()))
        return answer(m_pEvents.Get());
    // The agent is held by its concrete type; the cast names the interface through which its
    // IUnknown is reached. The data log, the key generator and the dynamic requests are passed in
    // the same way.
    if (IsEqualGUID(iid, uuidT<KelmarUser::IClientAgent>::uuid()))
        return answer(static_cast<KelmarUser::IClientAgent*>(agent.Get()));
    if (IsEqualGUID(iid, uuidT<KelmarUser::IUserService>::uuid()))
        return answer(userService.Get());
    if (IsEqualGUID(iid, uuidT<KelmarSecurity::ISecurityService>::uuid()))
        return answer(security.Get());
    if (IsEqualGUID(iid, uuidT<KelmarDoc::IDataLogService>::uuid()))
        return answer(static_cast<KelmarDoc::IDataLogService*>(dataLog.Get()));
    if (IsEqualGUID(iid, uuidT<KelmarDoc::IKeyGenerator>::uuid()))
        return answer(static_cast<KelmarDoc::IKeyGenerator*>(keys.Get()));
    // The constructor does not set `requests`. As long as it is null the service is refused, and a
    // test that needs it puts an object there.
    if (IsEqualGUID(iid, uuidT<Askwell::IDynamicRequestService>::uuid()))
        return answer(static_cast<Askwell::IDynamicRequestService*>(requests.Get()));
    if (IsEqualGUID(iid, uuidT<KelmarDoc::IKeyService>::uuid()))
        return answer(keyService.Get());
    if (IsEqualGUID(iid, uuidT<KelmarDoc::ITransactionService>::uuid()))
        return answer(transactions.Get());
    if (IsEqualGUID(iid, uuidT<KelmarDoc::ITemplateService>::uuid()))
        return answer(templates.Get());
    if (IsEqualGUID(iid, uuidT<vosk::IDynamicServices>::uuid()))
        return answer(dynamicServices.Get());
    // An interface not listed above is refused, so a new service needs both a member and a branch
    // here.
    return E_NOINTERFACE;
}

KelmarDoc::ConnectionDef MemoryEnvironment::GetConnDef() const
{
    // Connection definition, document service and session are fetched from the session on each
    // call and not cached, so a change made there is visible here at once.
    return m_pSession->GetConnDef();
}

Holdwell::AutoPtr<KelmarDoc::DocumentService> MemoryEnvironment::GetDocumentService() const
{
    return m_pSession->GetDocumentService();
}

KelmarDoc::SessionPtr MemoryEnvironment::GetSession() const
{
    KelmarDoc::SessionPtr session;
    session.Attach(m_pSession, true);
    return session;
}

void MemoryEnvironment::SetConnDef(const KelmarDoc::ConnectionDef& connectionDef)
{
    m_pSession->SetConnDef(connectionDef);
}

HRESULT MemoryEnvironment::QueryInterface_(REFIID iid, void** object)
{
    // One object answers both as service environment and as session; this is what GetService
    // relies on when it is asked for ISession.
    if (Holdwell::AnswerInterface<vosk::IServiceEnvironment>(iid, this, object) ||
        Holdwell::AnswerInterface<KelmarDoc::ISession>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

// ---- documents ------------------------------------------------------------------------------

Holdwell::AutoPtr<KelmarDoc::Session> MemoryDocument::GetSession()
{
    // The document knows its session by a plain pointer, so the session must live as long as its
    // documents are used.
    Holdwell::AutoPtr<KelmarDoc::Session> session;
    session.Attach(m_pSession, true);
    return session;
}

Holdwell::AutoPtrC<KelmarDoc::Session> MemoryDocument::GetSession() const
{
    return const_cast<MemoryDocument*>(this)->GetSession();
}

bool MemoryDocument::LoadByKey(const DocumentDefPtrC&, const DocKey& key,
                               const Holdwell::RefDataPtr<StringArray>&)
{
    // Tested before the lookup, so a read fails even for a key that is not stored. This separates
    // a store that cannot be read from a document that is not there.
    if (m_pSession->documents->failLoad)
        Faulter::ThrowException("the store refused the read");
    const auto& store = m_pSession->documents->store;
    const auto found = store.find(KeyText(key));
    // A missing document leaves this one without a root block and adds no entry to `calls`.
    if (found == store.end())
        return false;
    // The stored snapshot decides the block definition; the document definition passed by the
    // caller is not looked at.
    found->second.RestoreInto(*this);
    m_pSession->documents->calls.push_back("Load " + Text(key.GetText()));
    return true;
}

// Goes through the stored snapshots in key order and ignores the filter, so every document in the
// range is changed. Only the snapshots get the new status; a document already open in the pool
// keeps its own until it is loaded again.
void MemoryStatusProcessor::ProcessKeyRange(const KelmarDoc::KeyRange& range,
                                            const Holdwell::CoPtrC<Askwell::IFilter>&)
{
    for (auto& stored : m_pSession->documents->store) {
        if (!range.Contains(KelmarDef::BlockKey(StringW(stored.first.c_str()))))
            continue;
        stored.second.status = m_Status;
        // Counted before the log callback runs, so the callback sees a count that includes the
        // current document.
        ++m_nProcessed;
        m_Log(this, StringW(stored.first.c_str()));
    }
}

HRESULT MemoryStatusProcessor::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<KelmarDoc::IKeyRangeProcessor>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

// ---- document service -----------------------------------------------------------------------

bool MemoryDocumentService::Check_(KelmarDoc::LockCheckEnum check, const DocKey& key, bool isNew,
                                   const UserID& user, AccessInfo* info) const
{
    // With lockRule on, the decision is left to the general lock check. Otherwise `allow` alone
    // decides, in the same way for all keys, users and kinds of check.
    if (lockRule)
        return CheckDocumentLock(check, key, isNew, user, info);
    // A reason is given only for a refusal, and only if the caller passed a place for it.
    if (!allow && info)
        info->SetReason(StringW(u"locked in the store"));
    return allow;
}

bool MemoryDocumentService::CanChangeDocumentLock(const DocKey& key, bool isNew, const UserID& user,
                                                  AccessInfo* info) const
{
    // The four Can... methods differ only in the kind of check they pass on, and without lockRule
    // they all give the same answer.
    return Check_(KelmarDoc::lcChangeLock, key, isNew, user, info);
}

bool MemoryDocumentService::CanDeleteDocument(const DocKey& key, bool isNew, const UserID& user,
                                              AccessInfo* info) const
{
    return Check_(KelmarDoc::lcDelete, key, isNew, user, info);
}

bool MemoryDocumentService::CanReadDocument(const DocKey& key, bool isNew, const UserID& user,
                                            AccessInfo* info) const
{
    return Check_(KelmarDoc::lcRead, key, isNew, user, info);
}

void MemoryDocumentService::GetDocumentClients(const DocKey& key, vosk::InserterT<const UserID&>& out,
                                               KelmarDoc::DocumentClientType type)
{
    out.Empty();
    const auto found = clients.find(KeyText(key));
    // Only clients that edit are known. For any other type the result stays empty, even if the key
    // has a list.
    if (found != clients.end() && type == KelmarDoc::dctEdit)
        for (const UserID& user : found->second)
            out.Add(user);
}

bool MemoryDocumentService::CanSaveDocument(const DocKey& key, bool isNew, const UserID& user,
                                            AccessInfo* info) const
{
    return Check_(KelmarDoc::lcSave, key, isNew, user, info);
}

PersistentDocumentPtr MemoryDocumentService::CreateDocument() const
{
    const PersistentDocumentPtr document(new MemoryDocument(m_pSession, threadSafeDocuments));
    // The callback sees the document while it is still empty. The other CreateDocument overloads
    // and FindDocumentByKey start here as well, so it also runs for documents about to be loaded.
    if (onCreate)
        onCreate(document);
    return document;
}

PersistentDocumentPtr MemoryDocumentService::CreateDocument(const DocumentDefPtrC& documentDef) const
{
    const PersistentDocumentPtr document = CreateDocument();
    // Without a definition the document stays without a root block, which is the state LoadByKey
    // needs, since restoring creates the root itself.
    if (!documentDef.IsNull())
        document->CreateRootBlock(documentDef->GetRootBlockDef());
    return document;
}

PersistentDocumentPtr MemoryDocumentService::CreateDocument(const DocumentDefPtrC& documentDef,
                                                            const DocKey& key) const
{
    const PersistentDocumentPtr document = CreateDocument(documentDef);
    // The key belongs to the root block, so it can be set only if a definition produced one.
    if (!documentDef.IsNull() && !key.IsEmpty())
        document->SetKey(key);
    // Neither the root block nor the key makes the new document count as changed. The overload
    // without a key does not clear this state.
    document->SetClearState();
    return document;
}

Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>
MemoryDocumentService::CreateDocumentStatusProcessor(KelmarDoc::DocumentStatusEnum status, bool, bool)
{
    return Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>(
        new Holdwell::UnknownImplT<MemoryStatusProcessor>(m_pSession, status));
}

void MemoryDocumentService::DeleteDocument(const DocumentDefPtrC& documentDef, const DocKey& key)
{
    // The session's hook comes first; if it throws, store and pool are untouched and the call is
    // not logged. The second hook runs when the document is gone from both. A key that is not
    // stored takes the same path, as erasing it does nothing.
    m_pSession->DoBeforeDeleteDocument(documentDef, key);
    calls.push_back("Delete " + Text(key.GetText()));
    store.erase(KeyText(key));
    RemoveDocumentFromPool(key);
    m_pSession->DoAfterDeleteDocument(documentDef, key);
}

Holdwell::AutoPtr<KelmarDoc::XMLDocReader> MemoryDocumentService::CreateXMLDocReader()
{
    Faulter::ThrowException("The memory store reads no document XML.");
}

bool MemoryDocumentService::GetReverse(const KelmarDoc::DocumentRangeQuery& query) const
{
    // Asking for the last document is a reverse query just like asking for the previous one, as
    // both start from the far end of the range.
    return query.GetDirection() == KelmarDoc::DocumentRangeQuery::dirPrev ||
           query.GetDirection() == KelmarDoc::DocumentRangeQuery::dirLast;
}

Holdwell::CoPtr<KelmarDoc::IDocumentProxy>
MemoryDocumentService::TranslateDocumentAnchor(const KelmarDoc::DocumentRangeQuery&) const
{
    Faulter::ThrowException("The memory store keeps no document proxies.");
}

void MemoryDocumentService::UpdateDocuments(const DocumentDefPtrC&,
                                            Holdwell::AutoPtr<KelmarDoc::DocumentUpdaterBase>)
{
    Faulter::ThrowException("The memory store updates no documents in bulk.");
}

bool MemoryDocumentService::DocumentExists(const DocumentDefPtrC&, const DocKey& key, bool) const
{
    // Only the store counts. A new document that is in the pool but was never saved does not exist
    // by this test.
    return store.count(KeyText(key)) != 0;
}

bool MemoryDocumentService::FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key,
                                              PersistentDocumentPtr& out, StringArrayPtr messages, bool)
{
    // The prepared messages are reported before the search, so a caller gets them for pooled and
    // missing documents too. Passing no array is allowed.
    for (const std::u16string& message : findMessages) {
        if (!messages.IsNull())
            messages->Add(StringW(message.c_str()));
    }
    // An open document wins over its stored copy, so the caller gets the shared object with any
    // changes not saved yet.
    if (FindDocumentInPool(key, out))
        return true;
    const PersistentDocumentPtr document = CreateDocument();
    // A document read from the store is not new, so the flag is cleared before loading;
    // GetChangedDocumentsFromPool would otherwise list it as created. If the load fails, the
    // document is simply dropped.
    document->SetIsNew(false);
    if (!document->LoadByKey(documentDef, key, messages))
        return false;
    // Pooled so that the next search for this key returns the same object and not a second copy.
    AddDocumentToPool(document);
    out = document;
    return true;
}

bool MemoryDocumentService::FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key,
                                              PersistentDocumentPtrC& out, StringArrayPtr messages,
                                              bool checkRead) const
{
    PersistentDocumentPtr found;
    const bool result = const_cast<MemoryDocumentService*>(this)->FindDocumentByKey(documentDef, key, found,
                                                                                    messages, checkRead);
    // Assigned after a miss as well, so `out` does not keep a document from an earlier call.
    out = found;
    return result;
}

bool MemoryDocumentService::FindDocumentInPool(const DocKey& key, PersistentDocumentPtr& out)
{
    // The pool is searched, filled and emptied by key under this lock, which the guard releases on
    // return.
    const LockDocumentPool lock(this, __FILE__, __LINE__);
    return m_Pool.Find(key, out);
}

bool MemoryDocumentService::FindDocumentInPool(const DocKey& key, PersistentDocumentPtrC& out) const
{
    PersistentDocumentPtr found;
    const bool result = const_cast<MemoryDocumentService*>(this)->FindDocumentInPool(key, found);
    out = found;
    return result;
}

bool MemoryDocumentService::FindDocumentLockInfo(const DocumentDefPtrC&, const DocKey& key,
                                                 DocumentLockInfo& out) const
{
    const auto found = locks.find(KeyText(key));
    if (found == locks.end()) {
        // A document without a lock yields false and emptied information, not what the caller
        // passed in.
        out.Empty();
        return false;
    }
    out = found->second;
    return true;
}

void MemoryDocumentService::GetDocumentLockInfo(const DocumentDefPtrC& documentDef, const DocKey& key,
                                                DocumentLockInfo& out) const
{
    // Ignores whether a lock was found; for a document that is not locked the caller simply gets
    // empty information.
    FindDocumentLockInfo(documentDef, key, out);
}

int MemoryDocumentService::GetDocumentCount(const DocumentDefPtrC& documentDef, const FilterPtrC& filter,
                                            KelmarDoc::AccessRight) const
{
    // Counts with the same selection that SelectDocuments uses, so both agree on what a filter
    // matches. The access right is ignored.
    return static_cast<int>(Select_(documentDef, filter, String()).size());
}

void MemoryDocumentService::SelectDocuments(KelmarDoc::DocumentProxyInserter& inserter,
                                            KelmarDoc::DocumentProxyFactory& factory,
                                            const KelmarDoc::DocumentQuery& query, const OnError&)
{
    // The callback replaces the whole selection; neither the query nor the store is looked at.
    if (onSelectProxies) {
        onSelectProxies(inserter, factory);
        return;
    }
    // Only a select query carries the definition, filter and order needed below; any other kind is
    // refused with an exception.
    const auto* select = dynamic_cast<const KelmarDoc::DocumentSelectQuery*>(&query);
    if (!select)
        Faulter::ThrowException("The memory store selects only by select queries.");
    for (const Stored& stored :
         Select_(select->GetDocumentDef(), select->GetFilter(), select->GetOrderBy())) {
        const KelmarDoc::DocumentProxyPtr proxy = factory.CreateDocumentProxy();
        proxy->SetDocKey(KelmarDef::DocKey(StringW(stored->first.c_str())));
        for (const auto& column : stored->second.columns) {
            // The key was already set by SetDocKey, so its column is not repeated as a property.
            // The other columns are passed on as text, including the CHDATE that SaveDocument
            // adds.
            if (column.first != u"DOCKEY")
                proxy->SetProperty(StringW(column.first.c_str()),
                                   ZEPT::VariantValue(StringW(column.second.c_str())));
        }
        inserter.Add(proxy, {});
    }
}

// Returns positions in the store, not copies. They stay valid while documents are added, but the
// position of a document is lost when that document is deleted.
std::vector<MemoryDocumentService::Stored> MemoryDocumentService::Select_(const DocumentDefPtrC& documentDef,
                                                                          const FilterPtrC& filter,
                                                                          const String& orderBy) const
{
    // Kept before the filter is read, so a test can inspect even a condition that is refused
    // below.
    lastFilter = filter;
    // "A=? AND B=?": each term names a column and takes the next bound value.
    std::vector<std::pair<std::u16string, std::u16string>> terms;
    // Without a condition there are no terms, and every document of the wanted definition is
    // selected.
    if (!filter.IsNull() && !filter->IsEmpty()) {
        const std::u16string sql = KelmarTest::Wide(filter->GetSQL());
        Askwell::QueryParamArray params;
        filter->GetParams(params);
        std::size_t start = 0;
        for (int index = 0;; ++index) {
            // For "A=? AND B=?" the separator is found at 3, so the first term is "A=?" and the
            // search goes on at 3 + 5 = 8. There no separator follows, the rest "B=?" is the last
            // term and the loop ends.
            const std::size_t end = sql.find(u" AND ", start);
            const std::u16string term = sql.substr(start, end == std::u16string::npos ? end : end - start);
            // A term must end in "=?" and have a bound value left. "A>?" has no "=?", "A=?x" has
            // text after it, and a third term with two values has none to take; each of them
            // throws instead of selecting wrongly.
            const std::size_t equals = term.find(u"=?");
            if (equals == std::u16string::npos || equals + 2 != term.size() || index >= params.Count())
                Faulter::ThrowException(u"The memory store reads no condition '%s'.", filter->GetSQL());
            // The columns hold text, so the bound value is converted to text for the comparison.
            StringW value;
            ZEPT::Convert(value, params[index]->GetValue());
            terms.emplace_back(term.substr(0, equals), KelmarTest::Wide(value));
            if (end == std::u16string::npos)
                break;
            start = end + 5;
        }
    }
    const StringW rootDef = documentDef.IsNull() ? StringW() : documentDef->GetRootBlockDef()->GetID();
    std::vector<Stored> selected;
    for (Stored it = store.begin(); it != store.end(); ++it) {
        // An empty rootDef, from a missing document definition, lets all kinds of documents
        // through. Otherwise a snapshot without a definition is skipped before its ID is read.
        if (!rootDef.IsEmpty() && (it->second.root.def.IsNull() || it->second.root.def->GetID() != rootDef))
            continue;
        bool matches = true;
        // All terms must match, and a document without the column does not. As Snapshot::Take
        // stores an empty value as one blank, a condition for an empty field has to bind a blank.
        for (const auto& term : terms) {
            const auto column = it->second.columns.find(term.first);
            matches = matches && column != it->second.columns.end() && column->second == term.second;
        }
        if (matches)
            selected.push_back(it);
    }
    // CHDATE is the only order known; with any other the documents stay in the order of their key
    // text. The stable sort also keeps that order among documents with equal change dates.
    if (KelmarTest::Wide(orderBy) == u"CHDATE")
        std::stable_sort(selected.begin(), selected.end(), [](const Stored& a, const Stored& b) {
            return a->second.changeDate < b->second.changeDate;
        });
    return selected;
}

int MemoryDocumentService::GetDocumentCount(const KelmarDoc::KeyRange& range, const FilterPtrC&,
                                            KelmarDoc::AccessRight) const
{
    // Here only the key range counts; the filter and the access right are ignored, unlike the
    // filter in the overload above.
    int count = 0;
    for (const auto& stored : store)
        count += range.Contains(KelmarDef::BlockKey(StringW(stored.first.c_str()))) ? 1 : 0;
    return count;
}

KelmarDoc::DocumentStatusEnum MemoryDocumentService::GetDocumentStatus(const DocKey& key) const
{
    const auto found = store.find(KeyText(key));
    // A document that is not stored is reported as new, so callers need not ask first whether it
    // exists.
    return found == store.end() ? KelmarDoc::dsNew : found->second.status;
}

Holdwell::AutoPtr<KelmarDoc::Session> MemoryDocumentService::GetSession()
{
    Holdwell::AutoPtr<KelmarDoc::Session> session;
    session.Attach(m_pSession, true);
    return session;
}

Holdwell::AutoPtrC<KelmarDoc::Session> MemoryDocumentService::GetSession() const
{
    return const_cast<MemoryDocumentService*>(this)->GetSession();
}

void MemoryDocumentService::ReloadAllDocuments()
{
    calls.push_back("ReloadAll");
    // Runs before anything is reloaded, so a test can change the store here and find the change in
    // the open documents.
    if (onReloadAll)
        onReloadAll();
    Pool::PtrArray held;
    // The open documents are first collected in an array, so the loop does not walk the pool
    // itself while the documents reload.
    m_Pool.GetHeldObjects(held);
    for (int i = 0; i < held.Count(); ++i)
        held[i]->Reload();
}

void MemoryDocumentService::RevertAllDocuments()
{
    calls.push_back("RevertAll");
    Pool::PtrArray held;
    m_Pool.GetHeldObjects(held);
    for (int i = 0; i < held.Count(); ++i) {
        // Only changed documents are read again, whereas ReloadAllDocuments reloads every one.
        if (held[i]->IsDirty())
            held[i]->Reload();
    }
}

void MemoryDocumentService::SaveDocument(PersistentDocumentPtr document, Markwell::XMLEncoding encoding)
{
    // Noted before anything can fail, so the list also covers saves that were refused.
    savedEncodings.push_back(encoding);
    // As the stores do, a new document without a key is given one when it is first
    // written.
    if (document->GetKey().IsEmpty() && !document->GetRootBlock().IsNull())
        document->GetRootBlock()->GenerateKey();
    // The key is generated before this hook, so the hook already sees it. The hook stands outside
    // the try block: if it throws, nothing is written and SaveDocumentError is not called.
    m_pSession->DoBeforeSaveDocument(document);
    const DocKey key = document->GetKey();
    try {
        // Logged before the simulated failure, so a refused write appears in `calls` although the
        // store is unchanged.
        calls.push_back("Write " + Text(key.GetText()));
        if (failWrite)
            Faulter::ThrowException("the store refused the write");
        Snapshot& stored = store[KeyText(key)] = Snapshot::Take(*document);
        // A counter takes the place of the clock, so each save is later than the one before,
        // however fast they follow. Ordering uses this number, while the CHDATE column has it as
        // text, where "10" would come before "9".
        stored.changeDate = ++m_nChangeClock;
        stored.columns[u"CHDATE"] = KelmarTest::Wide(StringW().FromInt(stored.changeDate));
        document->SetIsNew(false);
    } catch (...) {
        // The session is told of the failure, then the original exception goes on to the caller.
        // The document is not put into the pool and the hook for a finished save does not run.
        m_pSession->SaveDocumentError(document);
        throw;
    }
    // A document can opt out of the pool, and one whose key is already pooled is not added again.
    if (document->GetMayAddToDocumentPool() && !m_Pool.Contains(key))
        AddDocumentToPool(document);
    m_pSession->DoAfterSaveDocument(document);
}

// Sets the lock in the name of the current client and replaces any earlier one without asking
// whether it may be changed; that question belongs to CanChangeDocumentLock.
void MemoryDocumentService::SetDocumentLock(const DocumentDefPtrC&, const DocKey& key,
                                            KelmarDoc::EnumLockState state)
{
    DocumentLockInfo lock(m_pSession->GetClientUserID(), state);
    lock.SetDocKey(key);
    lock.SetCreationDate(Chronel::DateTime::Now());
    locks[KeyText(key)] = lock;
}

void MemoryDocumentService::ValidateDocument(PersistentDocumentPtr document)
{
    calls.push_back("Validate");
    // A prepared error takes the place of the real validation, which otherwise runs in the base
    // class. The call is logged either way.
    if (!validationError.empty())
        Faulter::ThrowException(validationError.c_str());
    DocumentService::ValidateDocument(document);
}

void MemoryDocumentService::GetChangedDocumentsFromPool(DocumentArray& changed, DocumentArray& created)
{
    changed.RemoveAll();
    created.RemoveAll();
    Pool::PtrArray held;
    m_Pool.GetHeldObjects(held);
    for (int i = 0; i < held.Count(); ++i) {
        // New is tested first, so a new document that is also changed is listed only as created.
        // One that is neither new nor changed appears in no list.
        if (held[i]->IsNew())
            created.Add(held[i]);
        else if (held[i]->IsDirty())
            changed.Add(held[i]);
    }
}

void MemoryDocumentService::Removed(KelmarDoc::PersistentDocument* document, void* context)
{
    // A static function has no `this`; the context must be the service itself, as the cast does
    // not check it.
    auto* service = static_cast<MemoryDocumentService*>(context);
    if (service->onRemove)
        service->onRemove(document);
}

void MemoryDocumentService::AddDocumentToPool(PersistentDocumentPtr document)
{
    const LockDocumentPool lock(this, __FILE__, __LINE__);
    // The pool finds documents by key, so one without a key is left out without an error.
    // SaveDocument adds it once it has a key.
    if (!document->GetKey().IsEmpty())
        m_Pool.Add(document);
}

void MemoryDocumentService::RemoveDocumentFromPool(const DocKey& key)
{
    const LockDocumentPool lock(this, __FILE__, __LINE__);
    if (!key.IsEmpty())
        m_Pool.Remove(key);
}

void MemoryDocumentService::RemoveDocumentFromPoolReferencedObjects(const DocKey& key)
{
    const LockDocumentPool lock(this, __FILE__, __LINE__);
    if (!key.IsEmpty())
        m_Pool.RemoveReferencedObject(key);
}

// ---- session --------------------------------------------------------------------------------

MemorySession::MemorySession(const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& definitionSet)
    : environment(new Holdwell::UnknownImplT<MemoryEnvironment>(this)),
      documents(new MemoryDocumentService(this)), connectionService(new MemoryConnectionService),
      databaseService(new MemoryDatabaseService), historyService(new MemoryHistoryService),
      queryService(new MemoryQueryService), securityService(new MemorySecurityService(this))
{
    // Set only after the environment is built, so the services made in its constructor cannot
    // obtain definitions from it at that moment, only later when they are used.
    environment->definitionSet = definitionSet;
}

MemorySession::~MemorySession()
{
    // The document service is closed while the environment's services still work; Close on the
    // environment then takes the security and user services away.
    documents->Close();
    environment->Close();
}

Holdwell::CoPtr<vosk::IServiceEnvironment> MemorySession::GetServices() const
{
    return Holdwell::CoPtr<vosk::IServiceEnvironment>(environment);
}

void SetTables(MemorySession& session, const std::map<std::u16string, std::vector<std::u16string>>& tables)
{
    // Replaces the whole table map with a copy. The service class is local to this source file, so
    // tests cannot name it and set the tables through this function. The cast throws std::bad_cast
    // if the session was given another database service.
    dynamic_cast<MemoryDatabaseService&>(*session.databaseService).tables = tables;
}

} // namespace KelmarDocTest
