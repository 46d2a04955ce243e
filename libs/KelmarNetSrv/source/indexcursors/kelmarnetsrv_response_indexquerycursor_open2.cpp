#include "indexcursors/kelmarnetsrv_response_indexquerycursor_open2.h"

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
namespace IndexQueryCursorOpen2 {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_indexquerycursor_open2";

namespace RC = KelmarNet::RequestConstants::IndexQueryCursorOpen2;
namespace AC = KelmarNet::ResponseConstants::IndexQueryCursorOpen2;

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
    const Holdwell::CoPtr<OpenIndexQueryCursorTaskThread> open(task);
    m_pCursor = open->GetCursor();
    m_bResult = open->GetResult();
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    writer.BeginWriteElement(AC::XML_ELEM_W_INDEX_QUERY_CURSOR);
    writer.WriteAttribute(AC::XML_ATTR_W_RESULT, String(m_bResult ? u"true" : u"false"));
    if (m_bResult && !m_pCursor.IsNull())
        writer.WriteAttribute(AC::XML_ATTR_W_ID, Holdwell::CoPtrC<vosk::IObjectWithID>(m_pCursor)->GetID());
    writer.EndWriteElement(AC::XML_ELEM_W_INDEX_QUERY_CURSOR);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    const IndexCursors::CursorBody body(qName, attributes, RC::XML_ELEM_W_INDEX_QUERY_CURSOR_OPEN2,
                                        {RC::XML_ATTR_W_TASK_ID}, m_OpenElements);
    Response::Params params;
    params.taskID = body.Required(RC::XML_ATTR_W_TASK_ID);
    static_cast<Response&>(*m_pResponse).SetParams(params);
    PushElement(RC::XML_ELEM_W_INDEX_QUERY_CURSOR_OPEN2);
}

} // namespace IndexQueryCursorOpen2
} // namespace Responses
} // namespace KelmarNetSrv
