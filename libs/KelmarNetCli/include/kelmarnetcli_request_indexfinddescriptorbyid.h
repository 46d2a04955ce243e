// One descriptor of a server index by its ID.
//
//   request body   <IndexFindDescriptorByID IndexID="<index>" DescriptorID="<n>"/>
//   response       <IndexFindDescriptorByID Result="<bool>">
//                    [<IndexDescriptor SectionID="<id>" [SectionDisplayLabel="<label>"]
//                      [ParentDescriptorID="<n>"] TermType="<type>" [TermValue="<term>"]
//                      [TermHitCount="<n>"] [DescriptorCount="<nested>"]
//                      [Reliable="<bool>"]/>]
//                  </IndexFindDescriptorByID>
//                  success once the outer element has been read. The term is made
//                  without its index section.
#pragma once

#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <KelmarIdx_IndexInterfaces.h>
#include <Textura_String.h>

namespace KelmarNetCli {
class NetIndex;
}

namespace KelmarNetCli::Requests::IndexFindDescriptorByID {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>; the index must outlive
// the request.
class Request : public ClientRequest
{
public:
    Request(const NetIndex* pIndex, int descriptorID);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;
    Holdwell::AutoPtr<Request> Self();

    bool GetFound() const { return m_bFound; }
    KelmarIdx::DescriptorLocation GetLocation() const { return m_Location; }
    KelmarIdx::TermUnit GetTermUnit() const { return m_TermUnit; }
    int GetTermHitCount() const { return m_nTermHitCount; }
    int GetNestedDescriptorCount() const { return m_nNestedDescriptorCount; }
    bool IsReliable() const { return m_bReliable; }

private:
    friend class ResponseReaderImpl;
    const NetIndex* m_pIndex;
    int m_nDescriptorID;
    bool m_bFound = false;
    KelmarIdx::DescriptorLocation m_Location;
    KelmarIdx::TermUnit m_TermUnit;
    int m_nTermHitCount = 0;
    int m_nNestedDescriptorCount = 0;
    bool m_bReliable = true;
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

} // namespace KelmarNetCli::Requests::IndexFindDescriptorByID
