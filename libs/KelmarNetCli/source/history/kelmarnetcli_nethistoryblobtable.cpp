#include <kelmarnetcli_nethistoryblob.h>
#include <kelmarnetcli_nethistoryblobtable.h>
#include <kelmarnetcli_nethistoryinfo.h>
#include <kelmarnetcli_nethistoryservice.h>
#include <kelmarnetcli_request_clearhistory.h>
#include <kelmarnetcli_request_clearhistorybeforedate.h>
#include <kelmarnetcli_request_findhistoryblobbyid.h>
#include <kelmarnetcli_request_gethistoryblob.h>
#include <kelmarnetcli_request_tableexists.h>
#include <kelmarnetcli_sessionbase.h>

#include <Faulter_Errors.h>
#include <Textura_Compare.h>

namespace KelmarNetCli {
namespace {

constexpr const char* kSource = "source\\kelmarnetcli_nethistoryblobtable";

template <class Kind, class... A>
Holdwell::AutoPtr<Kind> MakeRequest(A&&... args)
{
    return Holdwell::AutoPtr<Kind>(
        new Holdwell::AutoObject<Kind, Holdwell::RefObject>(std::forward<A>(args)...));
}

} // namespace

NetHistoryBlobTablePtr NetHistoryBlobTable::Create(NetHistoryService* pService, const String& baseTableName)
{
    if (!pService)
        Faulter::ThrowAssertException("pService != NULL", kSource, __LINE__);
    const NetHistoryBlobTablePtr table(new NetHistoryBlobTable(pService->IsThreadSafe()));
    table->m_pService = pService;
    pService->Adopt_(table.Get());
    // The server is asked before the table joins the cache: a failure caches nothing.
    table->SetHistoryBaseTable(baseTableName);
    pService->Register_(table);
    return table;
}

NetHistoryBlobTable::NetHistoryBlobTable(bool threadSafe) : Loomer::MTRefObject(threadSafe) {}

NetHistoryBlobTable::~NetHistoryBlobTable()
{
    // A cached table is not destroyed while its service holds it: only the list is left.
    if (NetHistoryService* const service = m_pService.Get())
        service->Forget_(this);
}

void NetHistoryBlobTable::SetHistoryService(NetHistoryService* pService)
{
    if (m_pService.Get() == pService)
        return;
    // The old service's cache may hold the last other reference.
    const NetHistoryBlobTablePtr self = Self();
    if (NetHistoryService* const old = m_pService.Get()) {
        m_pService.Reset();
        old->Forget_(this);
        old->Unregister_(*this);
    }
    m_pService = pService;
    if (pService) {
        pService->Adopt_(this);
        pService->Register_(self);
    }
}

NetHistoryBlobTable::String NetHistoryBlobTable::UpperName(const String& name)
{
    // Textura::MakeUpper over a copy of the text.
    return name.UpperCase();
}

void NetHistoryBlobTable::SetHistoryBaseTable(const String& name)
{
    m_strBaseTableName = UpperName(name);
    m_strHistoryTableName = m_strBaseTableName + u"_HIST";
    m_bExists = false;
    if (m_pService.IsNull())
        return;
    const Holdwell::AutoPtr<NetConnection> connection = GetConnection();
    const auto request = MakeRequest<Requests::TableExists::Request>(connection.Get(), m_strHistoryTableName);
    request->Execute(true);
    m_bExists = request->GetResult();
}

void NetHistoryBlobTable::SetDefinitionSet(const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& definitionSet)
{
    m_pDefinitionSet = definitionSet;
}

int NetHistoryBlobTable::CompareName(const Holdwell::AutoPtrC<NetHistoryBlobTable>& other) const
{
    return CompareName(other->GetName());
}

int NetHistoryBlobTable::CompareName(const String& name) const
{
    return Textura::StrCompare(m_strBaseTableName.c_str(), m_strBaseTableName.Length(), name.c_str(),
                               name.Length());
}

Holdwell::AutoPtr<NetHistoryBlob> NetHistoryBlobTable::CreateHistoryBlob()
{
    return Holdwell::AutoPtr<NetHistoryBlob>(new NetHistoryBlob(this));
}

Holdwell::AutoPtr<NetHistoryInfo> NetHistoryBlobTable::CreateHistoryInfo()
{
    return Holdwell::AutoPtr<NetHistoryInfo>(new NetHistoryInfo(this));
}

void NetHistoryBlobTable::ClearHistory() const
{
    if (!m_bExists)
        return;
    const Holdwell::AutoPtrC<NetConnection> connection = GetConnection();
    MakeRequest<Requests::ClearHistory::Request>(connection.Get(), m_strBaseTableName)->Execute(true);
}

void NetHistoryBlobTable::ClearHistoryBeforeDate(const Chronel::DateTime& date) const
{
    if (!m_bExists)
        return;
    const Holdwell::AutoPtrC<NetConnection> connection = GetConnection();
    MakeRequest<Requests::ClearHistoryBeforeDate::Request>(connection.Get(), date, m_strBaseTableName)
        ->Execute(true);
}

bool NetHistoryBlobTable::FindHistoryBlobByID(const Vexbind::COMID& id,
                                              Holdwell::AutoPtr<NetHistoryBlob>& blob)
{
    blob = nullptr;
    if (!m_bExists)
        return false;
    const Holdwell::AutoPtr<NetConnection> connection = GetConnection();
    const auto request = MakeRequest<Requests::FindHistoryBlobByID::Request>(connection.Get(), Self(), id);
    request->Execute(true);
    if (!request->GetResult())
        return false;
    blob = request->GetBlob();
    return true;
}

bool NetHistoryBlobTable::GetHistoryBlob(const KelmarDef::DocKey& key, const Chronel::DateTime& date,
                                         Holdwell::AutoPtr<KelmarDoc::HistoryBlob>& blob)
{
    blob = nullptr;
    if (!m_bExists)
        return false;
    const Holdwell::AutoPtr<NetConnection> connection = GetConnection();
    const auto request = MakeRequest<Requests::GetHistoryBlob::Request>(connection.Get(), Self(), key, date);
    request->Execute(true);
    if (!request->GetResult())
        return false;
    blob = request->GetBlob();
    return true;
}

KelmarDoc::PersistentDocumentPtr NetHistoryBlobTable::GetDocumentFromHistoryBlob(const Vexbind::COMID& id)
{
    Holdwell::AutoPtr<NetHistoryBlob> blob;
    if (!FindHistoryBlobByID(id, blob))
        return KelmarDoc::PersistentDocumentPtr();
    return blob->GetDocument();
}

Holdwell::AutoPtr<NetConnection> NetHistoryBlobTable::GetConnection()
{
    return m_pService->GetConnection();
}

Holdwell::AutoPtrC<NetConnection> NetHistoryBlobTable::GetConnection() const
{
    return static_cast<const NetHistoryService&>(*m_pService).GetConnection();
}

Holdwell::AutoPtr<SessionBase> NetHistoryBlobTable::GetSession()
{
    return m_pService->GetSession();
}

Holdwell::AutoPtrC<SessionBase> NetHistoryBlobTable::GetSession() const
{
    return Holdwell::AutoPtrC<SessionBase>(m_pService->GetSession());
}

Holdwell::CoPtrC<KelmarDef::IDefinitionSet> NetHistoryBlobTable::GetDefinitionSet() const
{
    if (!m_pDefinitionSet.IsNull())
        return m_pDefinitionSet;
    return m_pService->GetDefinitionSet();
}

unsigned long NetHistoryBlobTable::GetLanguage() const
{
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> set = m_pDefinitionSet;
    if (set.IsNull() && !m_pService.IsNull())
        set = m_pService->GetDefinitionSet();
    return set ? set->GetLanguage() : ::LCID_KELMAR_DEFAULT;
}

Holdwell::AutoPtr<NetHistoryBlobTable> NetHistoryBlobTable::Self()
{
    Holdwell::AutoPtr<NetHistoryBlobTable> self;
    self.Attach(this, true);
    return self;
}

Holdwell::AutoPtrC<NetHistoryBlobTable> NetHistoryBlobTable::Self() const
{
    Holdwell::AutoPtrC<NetHistoryBlobTable> self;
    self.Attach(this, true);
    return self;
}

} // namespace KelmarNetCli
