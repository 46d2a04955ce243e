#include "indexcursors/kelmarnetsrv_response_indextermhitcursor_close.h"
#include "indexcursors/kelmarnetsrv_cursorrequestbase.h"

#include <KelmarNetBase_RequestConstants.h>

namespace KelmarNetSrv {
namespace Responses {
namespace IndexTermHitCursorClose {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_indextermhitcursor_close";

namespace RC = KelmarNet::RequestConstants::IndexTermHitCursorClose;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    const NetClientTokenPtr token = IndexCursors::ClientTokenOf(*this, kFile, __LINE__);
    const IndexCursors::CursorScope scope(*this, true, false);
    token->CloseIndexTermHitCursor(m_Params.cursorID);
}

void Response::DoWriteResponse(const TextWriteStreamPtr&) {}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    const IndexCursors::CursorBody body(qName, attributes, RC::XML_ELEM_W_INDEX_TERM_HIT_CURSOR_CLOSE,
                                        {RC::XML_ATTR_W_ID}, m_OpenElements);
    Response::Params params;
    params.cursorID = body.Required(RC::XML_ATTR_W_ID);
    static_cast<Response&>(*m_pResponse).SetParams(params);
    PushElement(RC::XML_ELEM_W_INDEX_TERM_HIT_CURSOR_CLOSE);
}

} // namespace IndexTermHitCursorClose
} // namespace Responses
} // namespace KelmarNetSrv
