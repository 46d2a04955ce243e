// "DiscoverIndexes": the global indexes the server keeps for its clients, live or
// not, in the order of the server's registry.
//
//   request body   <DiscoverIndexes/>        (attributes are ignored)
//   answer         <IndexProxies>
//                    <IndexProxy IndexID="Main" IndexDefID="Main" Description="Main index"/>
//                  </IndexProxies>
//
// "Description" is left out when it is empty.
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <kelmardoc_indexservice.h>

namespace KelmarNetSrv {
namespace Responses {
namespace DiscoverIndexes {

class Response : public AuthenticResponse
{
public:
    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

    const KelmarDoc::IIndexService::IndexProxies& GetIndexes() const { return m_Indexes; }

private:
    KelmarDoc::IIndexService::IndexProxies m_Indexes;
};

// The root element "DiscoverIndexes".
class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace DiscoverIndexes
} // namespace Responses
} // namespace KelmarNetSrv
