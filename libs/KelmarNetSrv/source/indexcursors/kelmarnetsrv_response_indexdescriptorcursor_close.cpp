/*
 * Closes a client's descriptor cursor by its id. The reader checks the single root element and
 * stores the id in the response, and Execute passes it to the client token, which does the
 * closing.
 */
#include "indexcursors/kelmarnetsrv_response_indexdescriptorcursor_close.h"
#include "indexcursors/kelmarnetsrv_cursorrequestbase.h"

#include <KelmarNetBase_RequestConstants.h>

namespace KelmarNetSrv {
namespace Responses {
namespace IndexDescriptorCursorClose {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_indexdescriptorcursor_close";

namespace RC = KelmarNet::RequestConstants::IndexDescriptorCursorClose;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

// No indexing hold: the cursor is only let go.
void Response::Execute()
{
    // An absent or empty id does not get this far by way of the reader, whose Required call
    // refuses it.
    IndexCursors::ClientTokenOf(*this, kFile, __LINE__)->CloseIndexDescriptorCursor(m_Params.cursorID);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    const IndexCursors::CursorBody body(qName, attributes, RC::XML_ELEM_W_INDEX_DESCRIPTOR_CURSOR_CLOSE,
                                        {RC::XML_ATTR_W_ID}, m_OpenElements);
    Response::Params params;
    // Runs before SetParams, so a refused request leaves the response's parameters as they were.
    params.cursorID = body.Required(RC::XML_ATTR_W_ID);
    static_cast<Response&>(*m_pResponse).SetParams(params);
    // Pushed last, after every check has passed; a nested element is then refused as not being the
    // root.
    PushElement(RC::XML_ELEM_W_INDEX_DESCRIPTOR_CURSOR_CLOSE);
}

} // namespace IndexDescriptorCursorClose
} // namespace Responses
} // namespace KelmarNetSrv
