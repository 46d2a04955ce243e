// The indexes the server offers, as index proxies appended to the caller's array.
//
//   request body   <DiscoverIndexes/>
//   response       <IndexProxies>                       the first element of the body
//                    <IndexProxy IndexID="<id>" IndexDefID="<definition id>"
//                     [Description="<text>"]/>          any number, in answer order
//                  </IndexProxies>
//                  success as soon as "IndexProxies" opens, so that an empty list
//                  succeeds; entries read before a failure stay in the array
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefObject.h>
#include <KelmarIdx_IndexProxies.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>
#include <vosk_Arrays.h>

namespace KelmarNetCli::Requests::DiscoverIndexes {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    using Proxies = vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IIndexProxy>>;

    // The array is the caller's and must outlive the request.
    Request(const NetConnection* pConnection, Proxies* pProxies);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    Holdwell::AutoPtr<Request> Self();

private:
    friend class ResponseReaderImpl;
    Proxies* m_pProxies;
};

using RequestPtr = Holdwell::AutoPtr<Request>;
using RequestPtrC = Holdwell::AutoPtrC<Request>;

// Made as Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject>.
class ResponseReaderImpl : public XMLResponseReaderImplBase
{
public:
    ResponseReaderImpl() = default;
    explicit ResponseReaderImpl(XMLResponseReader* reader) : XMLResponseReaderImplBase(reader) {}

    RequestPtr GetRequest();
    RequestPtrC GetRequest() const;
    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

using ResponseReaderImplPtr = Holdwell::AutoPtr<ResponseReaderImpl>;

} // namespace KelmarNetCli::Requests::DiscoverIndexes
