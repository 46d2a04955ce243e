#include "requests/kelmarnetsrv_resources.h"

#include <kelmarnetsrv_netclienttoken.h>
#include <kelmarnetsrv_responses.h>
#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_serverlimits.h>

#include <KelmarNetSrv_IndexServiceInterfaces.h>
#include <KelmarNetSrv_ServerSessionInterfaces.h>

#include <kelmardoc_indexservice.h>
#include <kelmardoc_session.h>

#include <Faulter_Errors.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarUser_Functions.h>
#include <KelmarUser_Interfaces.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Pathwise_Files.h>
#include <Textura_Compare.h>
#include <kelmardoc_clock.h>

#include <platform/thread.h>
#include <platform/typename.h>

#include <algorithm>
#include <string_view>

namespace KelmarNetSrv {
namespace {

constexpr const char* kFile = "kelmarnetsrv_netclienttoken";

using Lock = Loomtrace::DbgMTLock<KelmarDoc::ClientToken>;
using String = NetClientToken::String;
using LightString = NetClientToken::LightString;

bool MatchesType(KelmarDoc::DocumentClientType recorded, KelmarDoc::DocumentClientType asked)
{
    return asked == KelmarDoc::dctAny || asked == recorded;
}

template <class Cursor>
std::u16string CursorKey(const Cursor& cursor)
{
    const String id = Holdwell::CoPtrC<vosk::IObjectWithID>(cursor)->GetID();
    return std::u16string(id.c_str(), static_cast<std::size_t>(id.Length()));
}

std::u16string CursorKey(const LightString& id)
{
    return std::u16string(id.c_str(), static_cast<std::size_t>(id.Length()));
}

template <class Table, class Cursor, class Indexes>
void RegisterCursor(Table& table, const Cursor& cursor, const Holdwell::CoPtr<KelmarIdx::IIndex>& index,
                    Indexes& indexes, const char* assertion, int line)
{
    const String id = Holdwell::CoPtrC<vosk::IObjectWithID>(cursor)->GetID();
    typename Table::Item* present;
    if (table.Find(LightString(id), present))
        Faulter::ThrowAssertException(assertion, kFile, line);
    table.Add(cursor);
    indexes[CursorKey(cursor)] = index;
}

// Takes the cursor of that id out of its table, with its index, under the token's
// lock, and lets it go under its index's lock alone: its last release lets go of the
// list nodes it holds, whose counts the indexer changes as it writes. False when the
// table has no such cursor (an id of another table's cursor leaves that cursor's index
// in place).
template <class Table, class Indexes>
bool CloseCursor(KelmarDoc::ClientToken* token, Table& table, const LightString& id, Indexes& indexes)
{
    Holdwell::CoPtr<KelmarIdx::IIndex> index;
    typename Table::Item* item;
    decltype(item->m_Value) cursor;
    {
        const Lock lock(token, kFile, __LINE__);
        if (!table.Find(id, item))
            return false;
        cursor = item->m_Value;
        table.RemoveByKey(id);
        const auto found = indexes.find(CursorKey(id));
        if (found != indexes.end()) {
            index = found->second;
            indexes.erase(found);
        }
    }
    const KelmarNetSrv::IndexReadLock read(index, kFile, __LINE__);
    cursor = nullptr;
    return true;
}

// The cursor of that id and its index (empty for a cursor of no index), under the
// token's lock.
template <class Table, class Indexes>
auto FindCursor(const KelmarDoc::ClientToken* token, const Table& table, const Indexes& indexes,
                const LightString& id, const char16_t* notFound, Holdwell::CoPtr<KelmarIdx::IIndex>& index)
{
    const Lock lock(token, kFile, __LINE__);
    typename Table::Item* item;
    if (!table.Find(id, item))
        Faulter::ThrowException(notFound, String(id).SQuote());
    const auto found = indexes.find(CursorKey(id));
    index = found == indexes.end() ? Holdwell::CoPtr<KelmarIdx::IIndex>() : found->second;
    return item->m_Value;
}

template <class Index>
void AssertIndex(const Index& index, int line)
{
    if (index.IsNull())
        Faulter::ThrowAssertException("!pIndex.IsEmpty()", kFile, line);
}

// Task ids are compared exactly: they name files.
bool SameTaskID(const Vexbind::COMID& a, const Vexbind::COMID& b)
{
    const String& x = a.GetString();
    const String& y = b.GetString();
    return std::u16string_view(x.c_str(), static_cast<std::size_t>(x.Length())) ==
           std::u16string_view(y.c_str(), static_cast<std::size_t>(y.Length()));
}

} // namespace

NetClientToken::NetClientToken(vosk::IServiceEnvironment* env, const UserID& userID, const String& sessionID)
    : KelmarDoc::ClientToken(userID, true), m_pEnv(env), m_SessionID(sessionID),
      m_LogonTime(KelmarDoc::GetCurrentDateTime()), m_LastUsedTime(KelmarDoc::GetCurrentDateTime())
{}

NetClientToken::~NetClientToken()
{
    // The client went with its transaction open: nothing of it is kept.
    if (!m_pTransactionedConnection.IsNull())
        RollBackAndReturn_(std::exchange(m_pTransactionedConnection, nullptr));
    // No task writes a recorded result any more: each task holds the token while it
    // runs. What the client did not download to its end goes with it.
    m_pFileReadStream.Reset();
    for (const auto& result : m_SelectionResults) {
        Faulter::ExceptionInfoPtr dropped;
        Pathwise::DeleteFileA(result.second, dropped);
    }
}

int NetClientToken::CompareSessionID(const NetClientToken& other) const
{
    return CompareSessionID(other.m_SessionID);
}

int NetClientToken::CompareSessionID(const String& sessionID) const
{
    return Textura::StrCompareBinary(m_SessionID.c_str(), m_SessionID.Length(), sessionID.c_str(),
                                     sessionID.Length());
}

vosk::IServiceEnvironment* NetClientToken::Env(int line) const
{
    if (!m_pEnv)
        Faulter::ThrowAssertException("m_pEnv != NULL", kFile, line);
    return m_pEnv;
}

// ---- environment and session ------------------------------------------------------------

Holdwell::AutoPtr<KelmarDoc::Session> NetClientToken::GetSession()
{
    return Env(__LINE__)->GetService<KelmarDoc::ISession>()->GetSession();
}

Holdwell::AutoPtrC<KelmarDoc::Session> NetClientToken::GetSession() const
{
    Holdwell::AutoPtrC<KelmarDoc::Session> session;
    session = Env(__LINE__)->GetService<KelmarDoc::ISession>()->GetSession();
    return session;
}

Holdwell::CoPtr<IServerSession> NetClientToken::GetSession_() const
{
    return Env(__LINE__)->GetService<IServerSession>();
}

Holdwell::CoPtrC<KelmarDef::IDefinitionSet> NetClientToken::GetDefinitionSet() const
{
    return Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(
        Env(__LINE__)->GetService<KelmarDef::IDefinitionSet>());
}

bool NetClientToken::IsAdmin() const
{
    // An environment that lacks the service raises; one that answers it empty makes
    // nobody an administrator.
    void* service = nullptr;
    if (FAILED(Env(__LINE__)->GetService(uuidT<KelmarUser::IUserService>::uuid(), &service)))
        vosk::ThrowException_UnsupportedService(
            platform::TypeName<Holdwell::CoPtr<KelmarUser::IUserService>>().c_str());
    const Holdwell::CoPtr<KelmarUser::IUserService> users(static_cast<KelmarUser::IUserService*>(service));
    if (users.IsNull())
        return false;
    return KelmarUser::UserIsAdmin(KelmarUser::UserServicePtrC(users), GetUserID());
}

// ---- times -------------------------------------------------------------------------------

Chronel::DateTime NetClientToken::GetLogonTime() const
{
    const Lock lock(this, kFile, __LINE__);
    return m_LogonTime;
}

Chronel::DateTime NetClientToken::GetLastUsedTime() const
{
    const Lock lock(this, kFile, __LINE__);
    return m_LastUsedTime;
}

Chronel::TimeSpan NetClientToken::GetIdleTimeSpan() const
{
    const Lock lock(this, kFile, __LINE__);
    return Chronel::TimeSpan(m_LastUsedTime, KelmarDoc::GetCurrentDateTime());
}

bool NetClientToken::IdleTimeExceeds(const Chronel::TimeSpan& limit) const
{
    const Lock lock(this, kFile, __LINE__);
    return GetIdleTimeSpan().GetAsTicks() > limit.GetAsTicks();
}

void NetClientToken::UpdateLastUsedTime()
{
    const Lock lock(this, kFile, __LINE__);
    m_LastUsedTime = KelmarDoc::GetCurrentDateTime();
}

// ---- document clients --------------------------------------------------------------------

void NetClientToken::RegisterDocumentClient(const DocKey& key, KelmarDoc::DocumentClientType type)
{
    const Lock lock(this, kFile, __LINE__);
    m_DocumentClients.Set(key, type);
}

bool NetClientToken::RegisterDocumentClient(const DocKey& key, KelmarDoc::DocumentClientType type, int limit,
                                            int& count)
{
    const Lock lock(this, kFile, __LINE__);
    count = m_DocumentClients.GetCount();
    KelmarDoc::DocumentClientType recorded;
    if (count >= limit && !m_DocumentClients.Lookup(key, recorded))
        return false;
    m_DocumentClients.Set(key, type);
    return true;
}

void NetClientToken::UnRegisterDocumentClient(const DocKey& key)
{
    const Lock lock(this, kFile, __LINE__);
    m_DocumentClients.Remove(key);
}

bool NetClientToken::IsDocumentClient(const DocKey& key, KelmarDoc::DocumentClientType type) const
{
    const Lock lock(this, kFile, __LINE__);
    KelmarDoc::DocumentClientType recorded;
    return m_DocumentClients.Lookup(key, recorded) && MatchesType(recorded, type);
}

void NetClientToken::GetClientDocuments(const KelmarDoc::KeyRange& range, KelmarDoc::DocumentClientType type,
                                        DocKeyInserter& out) const
{
    const Lock lock(this, kFile, __LINE__);
    for (vosk::HashMapIteratorT<DocKey, KelmarDoc::DocumentClientType, vosk::HashTableTraits_Default<DocKey>>
             it(&m_DocumentClients);
         !it.AtEnd(); it.Next()) {
        const auto& client = it.cref_At();
        // Ranges hold block keys: the document key's parts make the block key.
        if (MatchesType(client.second, type) && range.Contains(KelmarDef::BlockKey(client.first.GetText())))
            out.Add(client.first);
    }
}

// ---- index cursors -----------------------------------------------------------------------

// Not under the token's lock: the open reads the stored registry under the index
// service's lock, so it waits for documents being saved, and a save waits for the
// server's token table, under which the server's timers lock each token.
Holdwell::CoPtr<KelmarIdx::IIndex> NetClientToken::OpenIndex(const String& indexID)
{
    const Holdwell::CoPtr<KelmarIdx::IIndex> index =
        Env(__LINE__)->GetService<KelmarDoc::IIndexService>()->OpenRemoteIndex(indexID);
    if (index.IsNull())
        Faulter::ThrowException(u"Index with ID=%s is not found on middle-tier server", indexID.SQuote());
    return index;
}

// The opens read the index under its own lock (IndexReadLock), taken before the
// token's: a request that works on a cursor holds the index's lock first and then may
// register a clone, so the token's lock is never held while the index's is awaited.
// The bound is checked before the index is opened, and again under the token's lock.

void NetClientToken::OpenIndexSectionCursor(const String& indexID, KelmarNet::OpenCursorModeEnum mode,
                                            Holdwell::CoPtr<KelmarIdx::ISectionCursor>& cursor)
{
    CheckIndexCursorBound();
    const Holdwell::CoPtr<KelmarIdx::IIndex> index = OpenIndex(indexID);
    AssertIndex(index, __LINE__);
    const IndexReadLock read(index, kFile, __LINE__);
    const Lock lock(this, kFile, __LINE__);
    CheckIndexCursorBound_();
    cursor = mode == KelmarNet::ocmBegin ? index->GetSectionsBegin() : index->GetSectionsEnd();
    m_IndexSectionCursors.Add(cursor);
    m_CursorIndexes[CursorKey(cursor)] = index;
}

bool NetClientToken::OpenIndexDescriptorCursor(const String& indexID,
                                               const KelmarIdx::DescriptorLocation& location,
                                               KelmarNet::OpenCursorModeEnum mode,
                                               Holdwell::CoPtr<KelmarIdx::IDescriptorCursor>& cursor)
{
    CheckIndexCursorBound();
    const Holdwell::CoPtr<KelmarIdx::IIndex> index = OpenIndex(indexID);
    AssertIndex(index, __LINE__);
    if (location.GetParentDescriptorID() != 0)
        Faulter::ThrowAssertException("location.GetParentDescriptorID() == 0", kFile, __LINE__);
    const IndexReadLock read(index, kFile, __LINE__);
    const Lock lock(this, kFile, __LINE__);
    CheckIndexCursorBound_();
    Holdwell::CoPtr<KelmarIdx::ISection> section;
    if (!index->FindSection(location.GetSectionSpec(), section))
        return false;
    cursor = mode == KelmarNet::ocmBegin ? section->GetDescriptorsBegin() : section->GetDescriptorsEnd();
    m_IndexDescriptorCursors.Add(cursor);
    m_CursorIndexes[CursorKey(cursor)] = index;
    return true;
}

namespace {

// The descriptor of the term at the location's section, for the cursors below a
// term; false when the section or the term is not there.
bool FindTermDescriptor(const Holdwell::CoPtr<KelmarIdx::IIndex>& index,
                        const KelmarIdx::DescriptorLocation& location, const KelmarIdx::TermUnit& term,
                        Holdwell::CoPtr<KelmarIdx::IDescriptor>& descriptor)
{
    Holdwell::CoPtr<KelmarIdx::ISection> section;
    if (!index->FindSection(location.GetSectionSpec(), section))
        return false;
    if (section.IsNull())
        Faulter::ThrowAssertException("!pSection.IsEmpty()", kFile, __LINE__);
    return section->FindDescriptor(term, KelmarIdx::ccCaseSensitive, false, descriptor, true);
}

} // namespace

bool NetClientToken::OpenNestedIndexDescriptorCursor(const String& indexID,
                                                     const KelmarIdx::DescriptorLocation& location,
                                                     const KelmarIdx::TermUnit& term,
                                                     KelmarNet::OpenCursorModeEnum mode,
                                                     Holdwell::CoPtr<KelmarIdx::IDescriptorCursor>& cursor)
{
    CheckIndexCursorBound();
    const Holdwell::CoPtr<KelmarIdx::IIndex> index = OpenIndex(indexID);
    AssertIndex(index, __LINE__);
    const IndexReadLock read(index, kFile, __LINE__);
    const Lock lock(this, kFile, __LINE__);
    CheckIndexCursorBound_();
    Holdwell::CoPtr<KelmarIdx::IDescriptor> descriptor;
    if (!FindTermDescriptor(index, location, term, descriptor))
        return false;
    cursor = mode == KelmarNet::ocmBegin ? descriptor->GetNestedDescriptorsBegin()
                                         : descriptor->GetNestedDescriptorsEnd();
    m_IndexDescriptorCursors.Add(cursor);
    m_CursorIndexes[CursorKey(cursor)] = index;
    return true;
}

bool NetClientToken::OpenIndexTermHitCursor(const String& indexID,
                                            const KelmarIdx::DescriptorLocation& location,
                                            const KelmarIdx::TermUnit& term,
                                            KelmarNet::OpenCursorModeEnum mode,
                                            Holdwell::CoPtr<KelmarIdx::ITermHitCursor>& cursor)
{
    const Holdwell::CoPtr<KelmarIdx::IIndex> index = OpenIndex(indexID);
    AssertIndex(index, __LINE__);
    const IndexReadLock read(index, kFile, __LINE__);
    const Lock lock(this, kFile, __LINE__);
    Holdwell::CoPtr<KelmarIdx::IDescriptor> descriptor;
    if (!FindTermDescriptor(index, location, term, descriptor))
        return false;
    // A term that is not there answers false at any count; a found one is refused
    // beyond the bound before its cursor is made.
    CheckIndexCursorBound_();
    cursor = mode == KelmarNet::ocmBegin ? descriptor->GetTermHitsBegin() : descriptor->GetTermHitsEnd();
    m_IndexTermHitCursors.Add(cursor);
    m_CursorIndexes[CursorKey(cursor)] = index;
    return true;
}

bool NetClientToken::OpenIndexQueryCursor(const String& indexID,
                                          const Holdwell::CoPtrC<KelmarIdx::IIndexQuery>& query,
                                          Holdwell::CoPtr<KelmarIdx::IQueryCursor>& cursor)
{
    // No document is indexed while the query runs; the token's other requests go on
    // meanwhile, as the query holds the token's lock only in OpenIndex and to add.
    CheckIndexCursorBound();
    const TempLockIndexing indexing(Env(__LINE__)->GetService<IIndexerThreadService>());
    const Holdwell::CoPtr<KelmarIdx::IIndex> index = OpenIndex(indexID);
    AssertIndex(index, __LINE__);
    const IndexReadLock read(index, kFile, __LINE__);
    const bool ran = index->Query(query, cursor);
    if (ran) {
        const Lock lock(this, kFile, __LINE__);
        m_IndexQueryCursors.Add(cursor);
        m_CursorIndexes[CursorKey(cursor)] = index;
    }
    return ran;
}

int NetClientToken::GetIndexCursorCount() const
{
    const Lock lock(this, kFile, __LINE__);
    return m_IndexSectionCursors.GetCount() + m_IndexDescriptorCursors.GetCount() +
           m_IndexTermHitCursors.GetCount() + m_IndexQueryCursors.GetCount();
}

void NetClientToken::CheckIndexCursorBound() const
{
    const Lock lock(this, kFile, __LINE__);
    CheckIndexCursorBound_();
}

void NetClientToken::CheckIndexCursorBound_() const
{
    // Each cursor holds its index and a share of the lock tracer; a client that opens
    // without closing would hold them without end.
    // A session that has no server to give (a host's own) keeps the default bound.
    const Holdwell::CoPtr<IServerSession> session = Env(__LINE__)->FindService<IServerSession>();
    Holdwell::CoPtr<Server> server;
    if (!session.IsNull()) {
        Faulter::ExceptionInfoPtr ignored;
        Faulter::SafeExecuteCall([&] { server = session->GetServer(); }, ignored);
    }
    const int limit = server.IsNull() ? ServerLimits().MaxIndexCursorsPerClient
                                      : server->GetServerLimits().MaxIndexCursorsPerClient;
    const int held = m_IndexSectionCursors.GetCount() + m_IndexDescriptorCursors.GetCount() +
                     m_IndexTermHitCursors.GetCount() + m_IndexQueryCursors.GetCount();
    if (held < limit)
        return;
    String count;
    count.FromInt(held);
    const String text = String::_Format(
        Private::LoadStringW(Private::IDS_TOO_MANY_INDEX_CURSORS, "IDS_TOO_MANY_INDEX_CURSORS").c_str(),
        count);
    ThrowServerError(3, Textura::StringT<char>(text));
}

void NetClientToken::RegisterIndexSectionCursor(const Holdwell::CoPtr<KelmarIdx::ISectionCursor>& cursor,
                                                const Holdwell::CoPtr<KelmarIdx::IIndex>& index)
{
    const Lock lock(this, kFile, __LINE__);
    CheckIndexCursorBound_();
    RegisterCursor(m_IndexSectionCursors, cursor, index, m_CursorIndexes,
                   "!m_IndexSectionCursors.Find(IObjectWithIDPtrC(pCursor)->GetID(), pCur)", __LINE__);
}

void NetClientToken::RegisterIndexDescriptorCursor(
    const Holdwell::CoPtr<KelmarIdx::IDescriptorCursor>& cursor,
    const Holdwell::CoPtr<KelmarIdx::IIndex>& index)
{
    const Lock lock(this, kFile, __LINE__);
    CheckIndexCursorBound_();
    RegisterCursor(m_IndexDescriptorCursors, cursor, index, m_CursorIndexes,
                   "!m_IndexDescriptorCursors.Find(IObjectWithIDPtrC(pCursor)->GetID(), pCur)", __LINE__);
}

void NetClientToken::RegisterIndexTermHitCursor(const Holdwell::CoPtr<KelmarIdx::ITermHitCursor>& cursor,
                                                const Holdwell::CoPtr<KelmarIdx::IIndex>& index)
{
    const Lock lock(this, kFile, __LINE__);
    CheckIndexCursorBound_();
    RegisterCursor(m_IndexTermHitCursors, cursor, index, m_CursorIndexes,
                   "!m_IndexTermHitCursors.Find(IObjectWithIDPtrC(pCursor)->GetID(), pCur)", __LINE__);
}

Holdwell::CoPtr<KelmarIdx::ISectionCursor> NetClientToken::GetIndexSectionCursor(const LightString& id) const
{
    Holdwell::CoPtr<KelmarIdx::IIndex> index;
    return GetIndexSectionCursor(id, index);
}

Holdwell::CoPtr<KelmarIdx::IDescriptorCursor>
NetClientToken::GetIndexDescriptorCursor(const LightString& id) const
{
    Holdwell::CoPtr<KelmarIdx::IIndex> index;
    return GetIndexDescriptorCursor(id, index);
}

Holdwell::CoPtr<KelmarIdx::ITermHitCursor> NetClientToken::GetIndexTermHitCursor(const LightString& id) const
{
    Holdwell::CoPtr<KelmarIdx::IIndex> index;
    return GetIndexTermHitCursor(id, index);
}

Holdwell::CoPtr<KelmarIdx::IQueryCursor> NetClientToken::GetIndexQueryCursor(const LightString& id) const
{
    Holdwell::CoPtr<KelmarIdx::IIndex> index;
    return GetIndexQueryCursor(id, index);
}

Holdwell::CoPtr<KelmarIdx::ISectionCursor>
NetClientToken::GetIndexSectionCursor(const LightString& id, Holdwell::CoPtr<KelmarIdx::IIndex>& index) const
{
    return FindCursor(this, m_IndexSectionCursors, m_CursorIndexes, id,
                      u"Index section cursor with ID=%s is not found on middle-tier server", index);
}

Holdwell::CoPtr<KelmarIdx::IDescriptorCursor>
NetClientToken::GetIndexDescriptorCursor(const LightString& id,
                                         Holdwell::CoPtr<KelmarIdx::IIndex>& index) const
{
    return FindCursor(this, m_IndexDescriptorCursors, m_CursorIndexes, id,
                      u"Index descriptor cursor with ID=%s is not found on middle-tier server", index);
}

Holdwell::CoPtr<KelmarIdx::ITermHitCursor>
NetClientToken::GetIndexTermHitCursor(const LightString& id, Holdwell::CoPtr<KelmarIdx::IIndex>& index) const
{
    return FindCursor(this, m_IndexTermHitCursors, m_CursorIndexes, id,
                      u"Index DocumentHit cursor with ID=%s is not found on middle-tier server", index);
}

Holdwell::CoPtr<KelmarIdx::IQueryCursor>
NetClientToken::GetIndexQueryCursor(const LightString& id, Holdwell::CoPtr<KelmarIdx::IIndex>& index) const
{
    return FindCursor(this, m_IndexQueryCursors, m_CursorIndexes, id,
                      u"Index query cursor with ID=%s is not found on middle-tier server", index);
}

bool NetClientToken::CloseIndexSectionCursor(const LightString& id)
{
    return CloseCursor(this, m_IndexSectionCursors, id, m_CursorIndexes);
}

bool NetClientToken::CloseIndexDescriptorCursor(const LightString& id)
{
    return CloseCursor(this, m_IndexDescriptorCursors, id, m_CursorIndexes);
}

bool NetClientToken::CloseIndexTermHitCursor(const LightString& id)
{
    return CloseCursor(this, m_IndexTermHitCursors, id, m_CursorIndexes);
}

bool NetClientToken::CloseIndexQueryCursor(const LightString& id)
{
    return CloseCursor(this, m_IndexQueryCursors, id, m_CursorIndexes);
}

void NetClientToken::CloseAllIndexCursors()
{
    CursorTable<KelmarIdx::ISectionCursor> sections;
    CursorTable<KelmarIdx::IDescriptorCursor> descriptors;
    CursorTable<KelmarIdx::ITermHitCursor> termHits;
    CursorTable<KelmarIdx::IQueryCursor> queries;
    CursorIndexes indexes;
    {
        const Lock lock(this, kFile, __LINE__);
        sections.Swap(m_IndexSectionCursors);
        descriptors.Swap(m_IndexDescriptorCursors);
        termHits.Swap(m_IndexTermHitCursors);
        queries.Swap(m_IndexQueryCursors);
        indexes.swap(m_CursorIndexes);
    }
    // Each under its index's lock, as CloseCursor lets go of one; the cursors of no index
    // go last.
    for (const auto& [key, index] : indexes) {
        const String text(key.c_str());
        const LightString id(text);
        const IndexReadLock read(index, kFile, __LINE__);
        if (!sections.RemoveByKey(id) && !descriptors.RemoveByKey(id) && !termHits.RemoveByKey(id))
            queries.RemoveByKey(id);
    }
}

// ---- transaction connection and selection file -------------------------------------------

// Two requests of one client may run at once (a keep-alive beside a commit), so the
// two pointers are read and changed under the token's lock too: a copy taken while
// another thread lets go of the object would count a freed object.

Holdwell::CoPtr<Tablora::IConnection> NetClientToken::GetTransactionedConnection() const
{
    const Lock lock(this, kFile, __LINE__);
    return m_pTransactionedConnection;
}

void NetClientToken::SetTransactionedConnection(const Holdwell::CoPtr<Tablora::IConnection>& connection)
{
    const Lock lock(this, kFile, __LINE__);
    if (!connection.IsNull() && connection.Get() != m_pTransactionedConnection.Get())
        m_TransactionSince = std::chrono::steady_clock::now();
    m_pTransactionedConnection = connection;
    if (connection.IsNull()) {
        m_bTransactionEndPending = false;
        m_bReturnAtLastUse = false;
    }
}

Holdwell::CoPtr<Tablora::IConnection> NetClientToken::UseTransactionedConnection()
{
    const Lock lock(this, kFile, __LINE__);
    if (m_pTransactionedConnection.IsNull())
        return m_pTransactionedConnection;
    const std::uint32_t thread = platform::GetCurrentThreadId();
    const auto it = std::find_if(m_TransactionUses.begin(), m_TransactionUses.end(),
                                 [&](const auto& use) { return use.first == thread; });
    if (it == m_TransactionUses.end())
        m_TransactionUses.emplace_back(thread, 1);
    else
        ++it->second;
    return m_pTransactionedConnection;
}

// Whether the connection is in a transaction is asked outside the token's lock (the
// answer waits for a statement of another request of the client on the connection), and
// while the calling thread still counts as a user: the server ends nothing meanwhile.
void NetClientToken::LetGoTransactionedConnection(bool clientEnded)
{
    const Holdwell::CoPtr<Tablora::IConnection> connection = GetTransactionedConnection();
    const bool open = !connection.IsNull() && connection->InTransaction();
    bool rollBack = false;
    {
        const Lock lock(this, kFile, __LINE__);
        const std::uint32_t thread = platform::GetCurrentThreadId();
        const auto it = std::find_if(m_TransactionUses.begin(), m_TransactionUses.end(),
                                     [&](const auto& use) { return use.first == thread; });
        if (it != m_TransactionUses.end() && --it->second == 0)
            m_TransactionUses.erase(it);
        if (connection.IsNull() || m_pTransactionedConnection.Get() != connection.Get())
            return; // none, or another request let go of it meanwhile
        if (clientEnded && !open) {
            m_bTransactionEndPending = false;
        } else if (!m_TransactionUses.empty()) {
            return;
        } else if (m_bTransactionEndPending) {
            m_bTransactionEndPending = false;
            m_bTransactionEnded = true;
            rollBack = true;
        } else if (!m_bReturnAtLastUse) {
            return;
        }
        m_bReturnAtLastUse = false;
        m_pTransactionedConnection.Reset();
    }
    if (rollBack)
        RollBackAndReturn_(connection);
    else
        ReturnConnection_(connection);
}

bool NetClientToken::EndTransaction_(const String& reason)
{
    Holdwell::CoPtr<Tablora::IConnection> connection;
    bool keep = false;
    {
        const Lock lock(this, kFile, __LINE__);
        if (m_pTransactionedConnection.IsNull() || m_bTransactionEndPending || m_bReturnAtLastUse)
            return false;
        m_TransactionEndReason = reason;
        const std::uint32_t thread = platform::GetCurrentThreadId();
        const bool othersUse = std::any_of(m_TransactionUses.begin(), m_TransactionUses.end(),
                                           [&](const auto& use) { return use.first != thread; });
        if (othersUse) {
            m_bTransactionEndPending = true;
            return true;
        }
        m_bTransactionEnded = true;
        // The calling thread's own request ends the transaction between its statements;
        // it keeps the connection it reserved until it lets go.
        keep = !m_TransactionUses.empty();
        m_bReturnAtLastUse = keep;
        connection = keep ? m_pTransactionedConnection : std::exchange(m_pTransactionedConnection, nullptr);
    }
    if (keep)
        RollBack_(connection);
    else
        RollBackAndReturn_(connection);
    return true;
}

bool NetClientToken::TransactionOpenLongerThan(std::chrono::steady_clock::duration limit) const
{
    const Lock lock(this, kFile, __LINE__);
    return !m_pTransactionedConnection.IsNull() &&
           std::chrono::steady_clock::now() - m_TransactionSince > limit;
}

bool NetClientToken::TakeEndedTransaction_(String& reason)
{
    const Lock lock(this, kFile, __LINE__);
    if (!m_bTransactionEnded)
        return false;
    m_bTransactionEnded = false;
    reason = m_TransactionEndReason;
    return true;
}

// Nothing of the transaction is kept, and the connection serves the pool again. A
// failure is dropped: a connection that cannot roll back is one the pool restores or
// drops.
void NetClientToken::RollBackAndReturn_(const Holdwell::CoPtr<Tablora::IConnection>& connection) const
{
    RollBack_(connection);
    ReturnConnection_(connection);
}

void NetClientToken::RollBack_(const Holdwell::CoPtr<Tablora::IConnection>& connection)
{
    try {
        while (connection->InTransaction())
            connection->RollbackTransaction();
    } catch (...) {
    }
}

void NetClientToken::ReturnConnection_(const Holdwell::CoPtr<Tablora::IConnection>& connection) const
{
    try {
        GetSession_()->GetConnectionPool()->ReturnConnection(connection);
    } catch (...) {
    }
}

Holdwell::CoPtr<Streams::FileReadStream> NetClientToken::GetFileReadStream()
{
    const Lock lock(this, kFile, __LINE__);
    return m_pFileReadStream;
}

void NetClientToken::SetFileReadStream(Holdwell::CoPtr<Streams::FileReadStream> stream)
{
    const Lock lock(this, kFile, __LINE__);
    m_pFileReadStream = std::move(stream);
    m_FileReadStreamTaskID = Vexbind::COMID();
}

Holdwell::CoPtr<Streams::FileReadStream> NetClientToken::GetFileReadStream(Vexbind::COMID& taskID)
{
    const Lock lock(this, kFile, __LINE__);
    taskID = m_FileReadStreamTaskID;
    return m_pFileReadStream;
}

void NetClientToken::SetFileReadStream(Holdwell::CoPtr<Streams::FileReadStream> stream,
                                       const Vexbind::COMID& taskID)
{
    const Lock lock(this, kFile, __LINE__);
    m_FileReadStreamTaskID = stream.IsNull() ? Vexbind::COMID() : taskID;
    m_pFileReadStream = std::move(stream);
}

void NetClientToken::RegisterSelectionResult(const Vexbind::COMID& taskID, const String& fileName)
{
    const Lock lock(this, kFile, __LINE__);
    for (auto& result : m_SelectionResults)
        if (SameTaskID(result.first, taskID)) {
            result.second = fileName;
            return;
        }
    m_SelectionResults.emplace_back(taskID, fileName);
}

bool NetClientToken::HasSelectionResult(const Vexbind::COMID& taskID) const
{
    const Lock lock(this, kFile, __LINE__);
    for (const auto& result : m_SelectionResults)
        if (SameTaskID(result.first, taskID))
            return true;
    return false;
}

void NetClientToken::UnregisterSelectionResult(const Vexbind::COMID& taskID)
{
    const Lock lock(this, kFile, __LINE__);
    for (auto it = m_SelectionResults.begin(); it != m_SelectionResults.end(); ++it)
        if (SameTaskID(it->first, taskID)) {
            m_SelectionResults.erase(it);
            return;
        }
}

} // namespace KelmarNetSrv
