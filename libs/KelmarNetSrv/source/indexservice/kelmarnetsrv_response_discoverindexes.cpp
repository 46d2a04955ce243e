/*
 * Answers a client's request for the list of remote indexes. The reader accepts one root element,
 * Execute fills m_Indexes from the index service, and _DoWriteResponse turns that list into XML.
 * The list is all that passes between the last two, so Execute has to run before the body is
 * written.
 */
#include "requests/kelmarnetsrv_names.h"
#include <kelmarnetsrv_response_discoverindexes.h>
#include <kelmarnetsrv_serversession.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <Tablora_ConnectionPool.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetSrv {
namespace Responses {
namespace DiscoverIndexes {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_discoverindexes";

namespace RC = KelmarNet::RequestConstants::DiscoverIndexes;
namespace AC = KelmarNet::ResponseConstants::DiscoverIndexes;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    const Holdwell::AutoPtr<ServerSession> session = GetSession_();
    const Holdwell::CoPtr<KelmarDoc::IIndexService> pIndexService =
        session->GetServices()->FindService<KelmarDoc::IIndexService>();
    if (pIndexService.IsNull())
        Faulter::ThrowAssertException("!pIndexService.IsEmpty()", kFile, __LINE__);
    if (GetClientToken().IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", kFile, __LINE__);
    // Made before the discovery, which may have to read the index storage on this thread, and held
    // until Execute returns or throws.
    const Tablora::ReserveConnectionForThread reservation(
        session->GetService<Tablora::IConnectionProvider>());
    pIndexService->DiscoverRemoteIndexes(m_Indexes);
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    // The outer element is written even for an empty list, so a client can tell "no indexes" from
    // a missing answer.
    writer.BeginWriteElement(AC::XML_ELEM_W_INDEX_PROXIES);
    for (int i = 0; i < m_Indexes.Count(); ++i) {
        const Holdwell::CoPtr<KelmarIdx::IIndexProxy>& proxy = m_Indexes[i];
        writer.BeginWriteElement(AC::XML_ELEM_W_INDEX_PROXY);
        writer.WriteAttribute(AC::XML_ATTR_W_INDEX_ID, proxy->GetID());
        writer.WriteAttribute(AC::XML_ATTR_W_INDEXDEF_ID, proxy->GetIndexDefID());
        const Textura::StringT<char16_t> description = proxy->GetDescription();
        // An empty description leaves the attribute out altogether.
        if (!description.IsEmpty())
            writer.WriteAttribute(AC::XML_ATTR_W_DESCRIPTION, description);
        writer.EndWriteElement(AC::XML_ELEM_W_INDEX_PROXY);
    }
    writer.EndWriteElement(AC::XML_ELEM_W_INDEX_PROXIES);
}

// The attributes are not looked at.
void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr)
{
    // The name is tested before the position, so a wrong element is reported as unrecognized even
    // when it is nested.
    if (!Private::IsName(qName, RC::XML_ELEM_W_DISCOVER_INDEXES))
        Markwell::ErrUnrecognizedElement(qName);
    if (!m_OpenElements.empty())
        Markwell::ErrMustBeRootElement(RC::XML_ELEM_W_DISCOVER_INDEXES);
    PushElement(RC::XML_ELEM_W_DISCOVER_INDEXES);
}

} // namespace DiscoverIndexes
} // namespace Responses
} // namespace KelmarNetSrv
