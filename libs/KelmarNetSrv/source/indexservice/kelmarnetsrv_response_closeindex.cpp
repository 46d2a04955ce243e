/*
 * Answers a client's request to close an index without closing anything: the reader stores the
 * index ID from the request's element in the response, Execute only asserts that the response has
 * a client token, and the written body is empty.
 */
#include "indexservice/kelmarnetsrv_indexrequests.h"
#include <kelmarnetsrv_response_closeindex.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>

namespace KelmarNetSrv {
namespace Responses {
namespace CloseIndex {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_closeindex";

namespace RC = KelmarNet::RequestConstants::CloseIndex;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

// The index stays open in the server's index service, shared by all clients.
void Response::Execute()
{
    if (GetClientToken().IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", kFile, __LINE__);
}

void Response::DoWriteResponse(const TextWriteStreamPtr&) {}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    // The ID is read before this element is pushed, so ReadIndexIDElement sees m_OpenElements as
    // it was before the element began.
    static_cast<Response&>(*m_pResponse)
        .SetIndexID(ReadIndexIDElement(qName, attributes, RC::XML_ELEM_W_CLOSE_INDEX, m_OpenElements));
    PushElement(RC::XML_ELEM_W_CLOSE_INDEX);
}

} // namespace CloseIndex
} // namespace Responses
} // namespace KelmarNetSrv
