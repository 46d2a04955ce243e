/*
 * Opens one index for a client and reports its language and definition. The reader stores the
 * index ID, Execute opens the index through the client token and keeps it in m_pIndex, and
 * _DoWriteResponse describes it in a single element, so Execute has to come first.
 */
#include "indexservice/kelmarnetsrv_indexrequests.h"
#include <kelmarnetsrv_response_openindex.h>
#include <kelmarnetsrv_serversession.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <Tablora_ConnectionPool.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetSrv {
namespace Responses {
namespace OpenIndex {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_openindex";

namespace RC = KelmarNet::RequestConstants::OpenIndex;
namespace AC = KelmarNet::ResponseConstants::OpenIndex;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    const NetClientTokenPtr pClientToken = GetClientToken();
    if (pClientToken.IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", kFile, __LINE__);
    // Made before the open and given back when Execute ends, also when the open throws.
    const Tablora::ReserveConnectionForThread reservation(
        GetSession_()->GetService<Tablora::IConnectionProvider>());
    m_pIndex = pClientToken->OpenIndex(m_IndexID);
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    writer.BeginWriteElement(AC::XML_ELEM_W_INDEX);
    // An ID that yields no index is not an error here: the element is still written, but without
    // its two attributes.
    if (!m_pIndex.IsNull()) {
        writer.WriteAttributeHex(AC::XML_ATTR_W_LCID, static_cast<int>(m_pIndex->GetLanguage()));
        writer.WriteAttribute(AC::XML_ATTR_W_INDEXDEF_ID, m_pIndex->GetIndexDefID());
    }
    writer.EndWriteElement(AC::XML_ELEM_W_INDEX);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    static_cast<Response&>(*m_pResponse)
        .SetIndexID(ReadIndexIDElement(qName, attributes, RC::XML_ELEM_W_OPEN_INDEX, m_OpenElements));
    PushElement(RC::XML_ELEM_W_OPEN_INDEX);
}

} // namespace OpenIndex
} // namespace Responses
} // namespace KelmarNetSrv
