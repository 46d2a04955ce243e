#include "indexcursors/kelmarnetsrv_response_indexquerycursor_open.h"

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
namespace IndexQueryCursorOpen {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_indexquerycursor_open";

namespace RC = KelmarNet::RequestConstants::IndexQueryCursorOpen;
namespace AC = KelmarNet::ResponseConstants::IndexQueryCursorOpen;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    const NetClientTokenPtr token = IndexCursors::ClientTokenOf(*this, kFile, __LINE__);
    const Holdwell::CoPtr<OpenIndexQueryCursorTaskThread> task(
        new Holdwell::UnknownImplT<OpenIndexQueryCursorTaskThread>(
            token, m_Params.indexID, m_Params.queryText, m_Params.comparisonCase));
    m_TaskID = task->GetTaskID();
    task->Resume();
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    writer.BeginWriteElement(AC::XML_ELEM_W_TASK);
    writer.WriteAttribute(AC::XML_ATTR_W_TASK_ID, m_TaskID.GetString());
    writer.EndWriteElement(AC::XML_ELEM_W_TASK);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    const IndexCursors::CursorBody body(
        qName, attributes, RC::XML_ELEM_W_INDEX_QUERY_CURSOR_OPEN,
        {RC::XML_ATTR_W_INDEX_ID, RC::XML_ATTR_W_QUERY_TEXT, RC::XML_ATTR_W_COMPARISON_CASE}, m_OpenElements);
    Response::Params params;
    params.indexID = body.Required(RC::XML_ATTR_W_INDEX_ID);
    params.queryText = body.Required(RC::XML_ATTR_W_QUERY_TEXT);
    params.comparisonCase = body.Enum<KelmarIdx::ComparisonCaseEnum>(
        RC::XML_ATTR_W_COMPARISON_CASE, body.Required(RC::XML_ATTR_W_COMPARISON_CASE));
    static_cast<Response&>(*m_pResponse).SetParams(params);
    PushElement(RC::XML_ELEM_W_INDEX_QUERY_CURSOR_OPEN);
}

} // namespace IndexQueryCursorOpen
} // namespace Responses
} // namespace KelmarNetSrv
