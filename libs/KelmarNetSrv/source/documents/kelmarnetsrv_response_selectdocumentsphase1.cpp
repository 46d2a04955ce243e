#include <kelmarnetsrv_response_selectdocumentsphase1.h>
#include <kelmarnetsrv_selectdocumentstaskthread.h>

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetSrv {
namespace Responses {
namespace SelectDocumentsPhase1 {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_selectdocumentsphase1";

namespace AC = KelmarNet::ResponseConstants::SelectDocumentsPhase1;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token)
    : SelectDocumentsBase::Response(server, token,
                                    KelmarNet::RequestConstants::REQUEST_W_SELECTDOCUMENTSPHASE1)
{}

Response::~Response() = default;

void Response::Execute()
{
    if (m_pDocumentQuery.IsNull())
        Faulter::ThrowAssertException("m_pDocumentQuery", kFile, __LINE__);
    const NetClientTokenPtr token = GetClientToken();
    if (token.IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", kFile, __LINE__);
    const Holdwell::CoPtr<SelectDocumentsTaskThread> task(
        new Holdwell::UnknownImplT<SelectDocumentsTaskThread>(
            token, Holdwell::AutoPtrC<KelmarDoc::DocumentQuery>(m_pDocumentQuery)));
    m_TaskID = task->GetTaskID();
    // Recorded before the task can write a byte: the result is the client's own.
    token->RegisterSelectionResult(m_TaskID, task->GetFileName());
    task->Resume();
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    if (m_TaskID.IsEmpty())
        Faulter::ThrowAssertException("!m_TaskID.IsEmpty()", kFile, __LINE__);
    writer.BeginWriteElement(AC::XML_ELEM_W_TASK);
    writer.WriteAttribute(AC::XML_ATTR_W_TASK_ID, m_TaskID.GetString());
    writer.EndWriteElement(AC::XML_ELEM_W_TASK);
}

} // namespace SelectDocumentsPhase1
} // namespace Responses
} // namespace KelmarNetSrv
