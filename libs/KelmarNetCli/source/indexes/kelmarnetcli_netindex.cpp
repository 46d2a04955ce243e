#include <kelmarnetcli_netindex.h>

#include "connection/kelmarnetcli_library.h"
#include "indexes/kelmarnetcli_netindextasks.h"

#include <kelmarnetcli_netindexdescriptor.h>
#include <kelmarnetcli_netindexquerycursor.h>
#include <kelmarnetcli_netindexsection.h>
#include <kelmarnetcli_netindexsectioncursor.h>
#include <kelmarnetcli_request_closeindex.h>
#include <kelmarnetcli_request_indexfinddescriptorbyid.h>
#include <kelmarnetcli_request_indexgetsectioncount.h>
#include <kelmarnetcli_request_indexquerycursor_open.h>
#include <kelmarnetcli_request_indexquerycursor_open2.h>
#include <kelmarnetcli_request_indexsectioncursor_open.h>
#include <kelmarnetcli_request_openindex.h>
#include <kelmarnetcli_request_taskstatus.h>
#include <kelmarnetcli_request_taskterminate.h>
#include <kelmarnetcli_session.h>

#include <Askwell_IteratorStringset.h>
#include <Askwell_RequestInterfaces.h>
#include <Faulter_Errors.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_IndexDef.h>
#include <KelmarIdx_Enums.h>
#include <Textura_Compare.h>
#include <ZEPT_Properties.h>
#include <vosk_Arrays.h>
#include <vosk_Iterators.h>

#include <chrono>
#include <thread>

namespace ZEPT {
template class Value<KelmarNetCli::NetIndexPtr>;
template class PointerConversion_UsingBasePointer<KelmarNetCli::NetIndexPtr, Holdwell::CoPtr<IUnknown>>;
} // namespace ZEPT

namespace KelmarNetCli {

const int MID_KELMARNETCLI_INDEX_CLOSED = ZEPT::Notifications::GenerateMessageID();

namespace {

constexpr const char* kSource = "kelmarnetcli_netindex";

template <class R>
using Made = Holdwell::AutoObject<R, Holdwell::RefObject>;

} // namespace

TaskTerminator::~TaskTerminator() noexcept(false)
{
    const bool leaving = std::uncaught_exceptions() > m_nUncaught;
    try {
        Made<Requests::TaskTerminate::Request> request(m_pConnection, m_TaskID);
        request.Execute(true);
    } catch (...) {
        if (!leaving)
            throw;
    }
}

bool PollTaskOnce(const NetConnection* connection, const Vexbind::COMID& taskID, int& min, int& max,
                  int& current, std::chrono::milliseconds interval)
{
    std::this_thread::sleep_for(interval);
    Made<Requests::TaskStatus::Request> status(connection, taskID);
    status.Execute(true);
    status.GetProgress(min, max, current);
    if (current < 0) {
        // The task ID in braces, once: the server's own IDs come with theirs.
        const Textura::StringT<char16_t>& id = taskID.GetString();
        const bool braced = !id.IsEmpty() && id.c_str()[0] == u'{';
        Faulter::ThrowException(braced ? "The document server no longer knows task %s."
                                       : "The document server no longer knows task {%s}.",
                                id);
    }
    return current == max;
}

NetIndex::NetIndex() : m_pUpdatable(vosk::CreateUpdatable(GetUnknown_())) {}

NetIndex::~NetIndex() = default;

Holdwell::CoPtr<NetIndex> NetIndex::Create()
{
    return Holdwell::CoPtr<NetIndex>(new Holdwell::UnknownImplT<NetIndex>());
}

Holdwell::CoPtr<NetIndex> NetIndex::Self() const
{
    return Holdwell::CoPtr<NetIndex>(const_cast<NetIndex*>(this), true);
}

void NetIndex::RegisterReceiver_Changed(ZEPT::Notifications::Receiver* receiver, bool bRegister) const
{
    m_ChangeBroadcaster.RegisterReceiver(receiver, bRegister);
}

void NetIndex::ConnectToRemoteIndex(const Holdwell::CoPtr<vosk::IServiceEnvironment>& environment,
                                    const String& indexID)
{
    Close();

    const NetConnectionPtr connection = environment->GetService<IConnectionProvider>()->GetConnection();
    Made<Requests::OpenIndex::Request> request(connection.Get(), indexID);
    request.Execute(true);
    m_pEnvironment = environment;
    m_strID = indexID;
    m_strIndexDefID = request.GetIndexDefID();
    m_pIndexDef = Holdwell::AutoPtrC<KelmarDef::IndexDef>();
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions = GetDefinitionSet();
    if (definitions)
        definitions->FindIndexDef(m_strIndexDefID, m_pIndexDef);
    if (m_pIndexDef.IsNull()) {
        // The server has opened the index for us: give it back before leaving.
        try {
            Made<Requests::CloseIndex::Request> close(connection.Get(), indexID);
            close.Execute(true);
        } catch (...) {
        }
        Faulter::ThrowAssertException("!m_pIndexDef.IsEmpty()", kSource, __LINE__);
    }
    m_nLanguage = definitions->GetLanguage();
    m_bOpen = true;
}

NetConnectionPtr NetIndex::GetConnection() const
{
    if (!m_pEnvironment)
        return {};
    return m_pEnvironment->GetService<IConnectionProvider>()->GetConnection();
}

Holdwell::CoPtrC<KelmarDef::IDefinitionSet> NetIndex::GetDefinitionSet() const
{
    if (!m_pEnvironment)
        return {};
    return Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(
        m_pEnvironment->GetService<KelmarDef::IDefinitionSet>());
}

bool NetIndex::FindDescriptorByID(int id, Holdwell::CoPtr<KelmarIdx::IDescriptor>& descriptor) const
{
    Made<Requests::IndexFindDescriptorByID::Request> request(this, id);
    request.Execute(true);
    if (!request.GetFound()) {
        descriptor = Holdwell::CoPtr<KelmarIdx::IDescriptor>();
        return false;
    }
    descriptor = Holdwell::CoPtr<KelmarIdx::IDescriptor>(NetIndexDescriptor::Create(
        this, id, request.GetLocation(), request.GetTermUnit(), request.GetTermHitCount(),
        request.GetNestedDescriptorCount(), request.IsReliable()));
    return true;
}

std::int64_t NetIndex::GetSectionCount() const
{
    const NetConnectionPtr connection = GetConnection();
    Made<Requests::IndexGetSectionCount::Request> request(connection.Get(), m_strID);
    request.Execute(true);
    return request.GetCount();
}

void NetIndex::Close()
{
    if (!m_bOpen)
        return;
    const NetConnectionPtr connection = GetConnection();
    if (connection && !connection->GetConnectionBroken()) {
        Made<Requests::CloseIndex::Request> request(connection.Get(), m_strID);
        request.Execute(true);
    }
    m_bOpen = false;
    // The receivers let go of their references while the notice runs.
    const NetIndexPtr self = Self();
    m_ChangeBroadcaster.Broadcast(MID_KELMARNETCLI_INDEX_CLOSED, ZEPT::VariantValue(self));
}

void NetIndex::PollTask_(const NetConnectionPtr& connection, const Vexbind::COMID& taskID,
                         vosk::IProgress* progress) const
{
    for (;;) {
        int min = 0, max = 0, current = 0;
        const bool done = PollTaskOnce(connection.Get(), taskID, min, max, current);
        if (progress) {
            if (progress->IsInterrupted())
                Faulter::ThrowException(LoadText(IDS_INDEX_EXPORT_INTERRUPTED).c_str());
            progress->SetRange(min, max, current);
        }
        if (done)
            return;
    }
}

void NetIndex::ExportContent(KelmarIdx::ExportFormatType format, const String& destination,
                             vosk::IServiceEnvironment*, const vosk::ArrayT<String>& sectionIDs,
                             Holdwell::CoPtr<vosk::IProgress> progress, bool) const
{
    const Holdwell::CoPtr<Askwell::IDynamicRequest> request = CreateIndexServiceRequest(m_pEnvironment.Get());
    request->SetName(String(u"ExportIndex"));
    request->SetParam(String(u"IndexID"), Askwell::QueryValue(GetID()));
    request->SetParam(String(u"FileName"), Askwell::QueryValue(destination));
    request->SetParam(String(u"ExportFormatType"), Askwell::QueryValue(KelmarIdx::EnumToStringW(format)));
    request->SetParam(String(u"SectionIDs"),
                      Askwell::QueryValue(Askwell::IteratorStringsetT<String>::Create(
                          vosk::IteratorT_<String>(vosk::ArrayIteratorT<String>(&sectionIDs)))));
    request->Execute();
    String taskText;
    ZEPT::Convert(taskText, request->GetResult(u"TaskID"));
    const Vexbind::COMID taskID(taskText);

    const NetConnectionPtr connection = GetConnection();
    const TaskTerminator terminator(connection.Get(), taskID);
    PollTask_(connection, taskID, progress.Get());
}

bool NetIndex::FindSection(const KelmarIdx::SectionSpec& spec,
                           Holdwell::CoPtr<KelmarIdx::ISection>& section) const
{
    const Holdwell::CoPtr<KelmarIdx::ISectionCursor> cursor = GetSectionsBegin();
    if (cursor && cursor->FindNext(spec)) {
        section = cursor->PeekSection();
        return !section.IsNull();
    }
    section = Holdwell::CoPtr<KelmarIdx::ISection>();
    return false;
}

int NetIndex::GetPlacement() const
{
    return 1;
}

bool NetIndex::IsReadOnly() const
{
    return false;
}

Holdwell::CoPtr<KelmarIdx::ISectionCursor> NetIndex::GetSectionsBegin() const
{
    Made<Requests::IndexSectionCursorOpen::Request> request(this, KelmarNet::ocmBegin);
    request.Execute(true);
    return Holdwell::CoPtr<KelmarIdx::ISectionCursor>(
        NetIndexSectionCursor::Create(this, request.GetCursorID()));
}

Holdwell::CoPtr<KelmarIdx::ISectionCursor> NetIndex::GetSectionsEnd() const
{
    Made<Requests::IndexSectionCursorOpen::Request> request(this, KelmarNet::ocmEnd);
    request.Execute(true);
    return Holdwell::CoPtr<KelmarIdx::ISectionCursor>(
        NetIndexSectionCursor::Create(this, request.GetCursorID()));
}

bool NetIndex::Query(const Holdwell::CoPtrC<KelmarIdx::IIndexQuery>& query,
                     Holdwell::CoPtr<KelmarIdx::IQueryCursor>& cursor) const
{
    const Holdwell::CoPtr<vosk::IQueryTerminateStatus> terminate = query->GetQueryTerminateStatus();
    const auto stopped = [&] { return terminate && terminate->IsTerminated(); };

    Made<Requests::IndexQueryCursorOpen::Request> open(this, query);
    open.Execute(true);
    const Vexbind::COMID taskID = open.GetTaskID();

    const NetConnectionPtr connection = GetConnection();
    const TaskTerminator terminator(connection.Get(), taskID);
    for (;;) {
        if (stopped())
            return false;
        int min = 0, max = 0, current = 0;
        if (PollTaskOnce(connection.Get(), taskID, min, max, current))
            break;
    }
    Made<Requests::IndexQueryCursorOpen2::Request> open2(connection.Get(), taskID);
    open2.Execute(true);
    if (stopped())
        return false;
    if (!open2.GetResult()) {
        cursor = Holdwell::CoPtr<KelmarIdx::IQueryCursor>();
        return false;
    }
    cursor = Holdwell::CoPtr<KelmarIdx::IQueryCursor>(NetIndexQueryCursor::Create(this, open2.GetCursorID()));
    return true;
}

int NetIndex::CompareID(const Textura::LightStringT<char16_t>& id) const
{
    return Textura::StrCompareBinary(m_strID.c_str(), m_strID.Length(), id.c_str(), id.Length());
}

int NetIndex::CompareID(const Holdwell::CoPtrC<vosk::IObjectWithID>& other) const
{
    const String id = other->GetID();
    return CompareID(Textura::LightStringT<char16_t>(id));
}

int NetIndex::GetIDHashValue() const
{
    return m_strID.GetHashValue();
}

HRESULT NetIndex::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<KelmarIdx::IIndex>(iid, this, object) ||
        Holdwell::AnswerInterface<vosk::IObjectWithID>(iid, this, object) ||
        Holdwell::AnswerInterface<NetIndex>(iid, this, object))
        return S_OK;
    return m_pUpdatable->QueryInterface_(iid, object);
}

bool IndexConnectedToValidSession(const NetIndex* index)
{
    bool valid = false;
    Faulter::ExceptionInfoPtr info;
    Faulter::SafeExecuteCall([&] { valid = index && CanSendUserRequests(index->GetEnvironment()); }, info);
    return valid && !info;
}

Holdwell::CoPtr<Askwell::IDynamicRequest> CreateIndexServiceRequest(vosk::IServiceEnvironment* environment)
{
    FAULTER_ASSERT(environment != nullptr, kSource, __LINE__);
    const Holdwell::CoPtr<Askwell::IDynamicRequest> request =
        environment->GetService<Askwell::IDynamicRequestService>()->CreateRequest();
    request->SetURI(Textura::StringT<char16_t>(u"Kelmar/IndexService"));
    request->SetNamespace(Textura::StringT<char16_t>(Askwell::g_ServiceNamespaceBase) +
                          Textura::StringT<char16_t>(u"/Kelmar/IndexService/XMLSchema"));
    return request;
}

NetIndexLink::NetIndexLink(const NetIndex* index)
    : m_pHeld(const_cast<NetIndex*>(index), true), m_pIndex(index)
{
    if (!index)
        return;
    ZEPT::Notifications::MessageHandler handler;
    handler.Bind<NetIndexLink, &NetIndexLink::Index_Closed>(this);
    m_Receiver.RegisterMessageHandler(MID_KELMARNETCLI_INDEX_CLOSED, handler, true);
    index->RegisterReceiver_Changed(&m_Receiver, true);
}

NetIndexLink::~NetIndexLink()
{
    m_Receiver.RegisterMessageHandler(MID_KELMARNETCLI_INDEX_CLOSED, ZEPT::Notifications::MessageHandler(),
                                      false);
    if (m_pIndex.Get())
        m_pIndex.Get()->RegisterReceiver_Changed(&m_Receiver, false);
}

void NetIndexLink::Index_Closed(const ZEPT::Notifications::Message&)
{
    if (!m_pIndex.Get())
        return;
    m_pIndex.Get()->RegisterReceiver_Changed(&m_Receiver, false);
    m_pIndex.Reset();
    m_pHeld = Holdwell::CoPtr<NetIndex>();
}

} // namespace KelmarNetCli
