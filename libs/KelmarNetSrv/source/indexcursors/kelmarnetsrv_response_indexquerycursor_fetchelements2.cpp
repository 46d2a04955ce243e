#include "indexcursors/kelmarnetsrv_response_indexquerycursor_fetchelements2.h"

#include "indexcursors/kelmarnetsrv_cursorrequestbase.h"

#include <kelmarnetsrv_clienttaskmanager.h>
#include <kelmarnetsrv_indexquerycursortasks.h>
#include <kelmarnetsrv_response_getselectdocumentsfile.h>

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <KelmarIdx_Enums.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>

#include <markwell_xmlwritestream.h>
#include <vosk_Inserters.h>
#include <vosk_ObjectWithIDTraits.h>

namespace KelmarNetSrv {
namespace Responses {
namespace IndexQueryCursorFetchElements2 {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_indexquerycursor_fetchelements2";

namespace RC = KelmarNet::RequestConstants::IndexQueryCursorFetchElements2;
namespace AC = KelmarNet::ResponseConstants::IndexQueryCursorFetchElements2;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    const NetClientTokenPtr token = IndexCursors::ClientTokenOf(*this, kFile, __LINE__);
    if (m_Params.taskID.IsEmpty())
        Faulter::ThrowAssertException("!m_TaskID.IsEmpty()", kFile, __LINE__);
    const ClientTaskThreadPtr task = IndexCursors::FindOwnTask(*GetServer(), token, m_Params.taskID);
    if (task.IsNull())
        return;
    // Another kind of task raises the invalid-cast error.
    const Holdwell::CoPtr<IndexQueryCursorFetchElementsTaskThread> fetch(task);
    vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>> inserter(&m_Hits);
    m_TruncateStatus = fetch->TakeElements(inserter, m_Params.count);
    // A task still fetching has nothing to hand out yet and says it is at its end.
    String message;
    std::int64_t minimum = 0, maximum = 0, current = 0;
    fetch->GetProgress(minimum, maximum, current, message);
    m_bAtEnd = current != maximum || fetch->IsAtEnd();
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    // What is held goes out every so many hits: the buffer stays small.
    constexpr int kHitsHeld = 256;
    writer.SetHoldOutput(true);
    writer.BeginWriteElement(AC::XML_ELEM_W_DOCUMENT_HITS);
    writer.WriteAttribute(AC::XML_ATTR_W_AT_END, String(m_bAtEnd ? u"true" : u"false"));
    writer.WriteAttribute(AC::XML_ATTR_W_TRUNCATE_STATUS, KelmarIdx::EnumToStringW(m_TruncateStatus));
    for (int i = 0; i < m_Hits.Count(); ++i) {
        m_Hits[i]->WriteToXML(writer);
        if ((i + 1) % kHitsHeld == 0)
            writer.FlushHeldOutput();
    }
    writer.EndWriteElement(AC::XML_ELEM_W_DOCUMENT_HITS);
    writer.SetHoldOutput(false);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    const IndexCursors::CursorBody body(qName, attributes, RC::XML_ELEM_W_INDEX_QUERY_CURSOR_FETCH_ELEMENTS2,
                                        {RC::XML_ATTR_W_TASK_ID, RC::XML_ATTR_W_COUNT}, m_OpenElements);
    Response::Params params;
    // The count is read before the task id is tested.
    params.count = body.Count(RC::XML_ATTR_W_COUNT);
    params.taskID = body.Required(RC::XML_ATTR_W_TASK_ID);
    static_cast<Response&>(*m_pResponse).SetParams(params);
    PushElement(RC::XML_ELEM_W_INDEX_QUERY_CURSOR_FETCH_ELEMENTS2);
}

} // namespace IndexQueryCursorFetchElements2
} // namespace Responses
} // namespace KelmarNetSrv
