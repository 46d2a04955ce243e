// The smallest and the largest document key of a type (RequestMin, RequestMax; the
// two differ only in their request type).
//
//   request body   <GetDocumentKey DocumentDefID="<id>"> the filter, when set and not
//                  empty </GetDocumentKey>
//   response       <GetDocumentKey DocKey="<key>"/>      "DocKey" the only attribute; an
//                  empty or absent one reads as the empty key (no document of the type
//                  matches), with success
#pragma once

#include <Askwell_QueryInterfaces.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefObject.h>
#include <KelmarDef_Keys.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>

namespace KelmarNetCli::Requests::GetDocumentKey {

class RequestBase : public ClientRequest
{
public:
    using DocKey = KelmarDef::KeyT<KelmarDef::DocKeyTraits>;
    using FilterPtrC = Holdwell::CoPtrC<Askwell::IFilter>;

    // Asserts "!documentDefID.IsEmpty()".
    RequestBase(const NetConnection* pConnection, const Textura::StringT<char16_t>& documentDefID,
                const FilterPtrC& filter);
    ~RequestBase() override;

    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    // The empty key until an answer gave one.
    DocKey GetDocKey() const { return m_DocKey; }

    Holdwell::AutoPtr<RequestBase> Self();

private:
    friend class ResponseReaderImpl;
    Textura::StringT<char16_t> m_strDocumentDefID;
    FilterPtrC m_pFilter;
    DocKey m_DocKey;
};

// "GetDocumentMinKey". Made as Holdwell::AutoObject<RequestMin, Holdwell::RefObject>.
class RequestMin : public RequestBase
{
public:
    using RequestBase::RequestBase;
    Textura::StringT<char> GetRequestType() const override;
};

// "GetDocumentMaxKey". Made as Holdwell::AutoObject<RequestMax, Holdwell::RefObject>.
class RequestMax : public RequestBase
{
public:
    using RequestBase::RequestBase;
    Textura::StringT<char> GetRequestType() const override;
};

using RequestPtr = Holdwell::AutoPtr<RequestBase>;
using RequestPtrC = Holdwell::AutoPtrC<RequestBase>;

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

} // namespace KelmarNetCli::Requests::GetDocumentKey
