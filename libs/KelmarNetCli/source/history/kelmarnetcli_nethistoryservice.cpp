#include <kelmarnetcli_netconnectionservice.h>
#include <kelmarnetcli_nethistoryblob.h>
#include <kelmarnetcli_nethistoryservice.h>
#include <kelmarnetcli_request_clearhistory.h>
#include <kelmarnetcli_request_clearhistorybeforedate.h>
#include <kelmarnetcli_request_getdocumenthistorycount.h>
#include <kelmarnetcli_request_gethistoryblobs.h>
#include <kelmarnetcli_request_gethistoryinfos.h>
#include <kelmarnetcli_sessionbase.h>

#include <kelmardoc_session.h>

#include <Faulter_Errors.h>

#include <algorithm>

namespace KelmarNetCli {
namespace {

constexpr const char* kSource = "source\\kelmarnetcli_nethistoryservice";

bool SessionIsThreadSafe(const SessionBase* session)
{
    if (!session)
        Faulter::ThrowAssertException("m_pSession != NULL", kSource, __LINE__);
    return session->IsThreadSafe();
}

// The history of one document is cleared on the server only by table or by date.
[[noreturn]] void ErrNotImplemented(const char* operation)
{
    Faulter::ThrowException("Function %s is not implemented", operation);
}

template <class Kind, class... A>
Holdwell::AutoPtr<Kind> MakeRequest(A&&... args)
{
    return Holdwell::AutoPtr<Kind>(
        new Holdwell::AutoObject<Kind, Holdwell::RefObject>(std::forward<A>(args)...));
}

} // namespace

NetHistoryService::NetHistoryService(SessionBase* session)
    : Loomer::MTRefObject(SessionIsThreadSafe(session)), m_pSession(session)
{}

NetHistoryService::~NetHistoryService()
{
    // Each table leaves the cache and the list as it lets go of its service; holding
    // it meanwhile keeps a table that only the cache held alive through that step.
    while (!m_Made.empty()) {
        const TablePtr table = m_Made.back()->Self();
        table->SetHistoryService(nullptr);
    }
    m_Tables.RemoveAll();
}

// ---- the tables --------------------------------------------------------------------------

void NetHistoryService::Register_(const TablePtr& table)
{
    if (!m_Tables.Contains(table->GetName()))
        m_Tables.Add(table);
}

void NetHistoryService::Unregister_(const NetHistoryBlobTable& table)
{
    TablePtr cached;
    // Only the entry that is this table: another one of the same name may be cached.
    if (m_Tables.Lookup(table.GetName(), cached) && cached.Get() == &table)
        m_Tables.RemoveByKey(table.GetName());
}

void NetHistoryService::Adopt_(NetHistoryBlobTable* table)
{
    if (std::find(m_Made.begin(), m_Made.end(), table) == m_Made.end())
        m_Made.push_back(table);
}

void NetHistoryService::Forget_(const NetHistoryBlobTable* table)
{
    const auto at = std::find(m_Made.begin(), m_Made.end(), table);
    if (at != m_Made.end())
        m_Made.erase(at);
}

NetHistoryService::TablePtr NetHistoryService::GetHistoryBlobTable(String name)
{
    TablePtr table;
    if (m_Tables.Lookup(NetHistoryBlobTable::UpperName(name), table))
        return table;
    return NetHistoryBlobTable::Create(this, name);
}

NetHistoryService::TablePtr NetHistoryService::GetHistoryBlobTable(DocumentDefPtrC documentDef)
{
    return GetHistoryBlobTable(documentDef->GetSqlDest());
}

NetHistoryService::TablePtr NetHistoryService::GetHistoryBlobTableFromKey(const DocKey& key)
{
    return GetHistoryBlobTable(GetDocumentDefFromKey(key));
}

NetHistoryService::DocumentDefPtrC NetHistoryService::GetDocumentDefFromKey(const DocKey& key) const
{
    return KelmarDoc::GetDocumentDef(KelmarDoc::SessionPtrC(GetSession()), key.GetType());
}

// ---- the session -------------------------------------------------------------------------

Holdwell::AutoPtr<SessionBase> NetHistoryService::GetSession() const
{
    if (m_pSession.IsNull())
        Faulter::ThrowAssertException("m_pSession != NULL", kSource, __LINE__);
    return m_pSession->Self();
}

Holdwell::AutoPtr<NetConnection> NetHistoryService::GetConnection()
{
    return GetSession()->GetConnectionService_()->GetConnection();
}

Holdwell::AutoPtrC<NetConnection> NetHistoryService::GetConnection() const
{
    return Holdwell::AutoPtrC<NetConnection>(GetSession()->GetConnectionService_()->GetConnection());
}

Holdwell::CoPtrC<KelmarDef::IDefinitionSet> NetHistoryService::GetDefinitionSet() const
{
    return GetSession()->GetDefinitionSet();
}

// ---- the document layer's history service --------------------------------------------------

void NetHistoryService::ClearHistory(const String& tableName) const
{
    MakeRequest<Requests::ClearHistory::Request>(GetConnection().Get(), tableName)->Execute(true);
}

void NetHistoryService::ClearHistory(const DocKey&) const
{
    ErrNotImplemented("NetHistoryService::ClearHistory");
}

void NetHistoryService::ClearHistoryBeforeDate(const Chronel::DateTime& date, const String& tableName) const
{
    MakeRequest<Requests::ClearHistoryBeforeDate::Request>(GetConnection().Get(), date, tableName)
        ->Execute(true);
}

void NetHistoryService::ClearHistoryBeforeDate(const DocKey&, const Chronel::DateTime&) const
{
    ErrNotImplemented("NetHistoryService::ClearHistoryBeforeDate");
}

int NetHistoryService::GetDocumentHistoryCount(const DocKey& key) const
{
    const auto request = MakeRequest<Requests::GetDocumentHistoryCount::Request>(GetConnection().Get(), key);
    request->Execute(true);
    return request->GetCount();
}

Holdwell::AutoPtr<KelmarDoc::PersistentDocument>
NetHistoryService::GetDocumentFromHistoryBlob(Holdwell::AutoPtr<KelmarDoc::HistoryBlob> snapshot)
{
    return Holdwell::AutoPtr<NetHistoryBlob>(snapshot)->GetDocument();
}

Holdwell::AutoPtr<KelmarDoc::PersistentDocument>
NetHistoryService::GetDocumentFromHistoryBlob(DocumentDefPtrC documentDef, const Vexbind::COMID& snapshotID)
{
    return GetHistoryBlobTable(documentDef)->GetDocumentFromHistoryBlob(snapshotID);
}

bool NetHistoryService::GetHistory(vosk::InserterT<const Holdwell::AutoPtr<KelmarDoc::HistoryBlob>&>& out,
                                   const DocKey& key, bool reverseOrder)
{
    const TablePtr table = GetHistoryBlobTableFromKey(key);
    const auto request =
        MakeRequest<Requests::GetHistoryBlobs::Request>(GetConnection().Get(), out, table, key, reverseOrder);
    request->Execute(true);
    return request->GetResult();
}

bool NetHistoryService::GetHistory(vosk::InserterT<const Holdwell::AutoPtr<KelmarDoc::HistoryInfo>&>& out,
                                   const DocKey& key, bool reverseOrder)
{
    const TablePtr table = GetHistoryBlobTableFromKey(key);
    const auto request =
        MakeRequest<Requests::GetHistoryInfos::Request>(GetConnection().Get(), out, table, key, reverseOrder);
    request->Execute(true);
    return request->GetResult();
}

bool NetHistoryService::GetHistoryBlob(const DocKey& key, const Chronel::DateTime& date,
                                       Holdwell::AutoPtr<KelmarDoc::HistoryBlob>& out)
{
    return GetHistoryBlobTableFromKey(key)->GetHistoryBlob(key, date, out);
}

} // namespace KelmarNetCli
