// Opens a descriptor cursor over the nested descriptors of one descriptor.
//
//   request body   <IndexNestedDescriptorsCursorOpen IndexID="<index>" SectionID="<id>"
//                   SectionDisplayLabel="<label>" TermType="<type>" TermValue="<term>"
//                   Mode="ocmBegin|ocmEnd"/>
//   response       <IndexNestedDescriptorsCursor ID="<cursor>"/>   "-1": none opened
//                  success once the element has been read
#pragma once

#include <KelmarIdx_IndexInterfaces.h>
#include <KelmarNetBase_CursorEnums.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <Textura_String.h>

namespace KelmarNetCli {
class NetIndex;
}

namespace KelmarNetCli::Requests::IndexNestedDescriptorsCursorOpen {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>; the index must outlive
// the request.
class Request : public ClientRequest
{
public:
    using String = Textura::StringT<char16_t>;

    // The location and the term are those of the parent descriptor.
    Request(const NetIndex* pIndex, const KelmarIdx::DescriptorLocation& location,
            const KelmarIdx::TermUnit& term, KelmarNet::OpenCursorModeEnum mode);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    Holdwell::AutoPtr<Request> Self();
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    bool IsCursorOpened() const { return m_bOpened; }
    String GetCursorID() const { return m_strCursorID; }

private:
    friend class ResponseReaderImpl;
    const NetIndex* m_pIndex;
    KelmarIdx::DescriptorLocation m_Location;
    KelmarIdx::TermUnit m_TermUnit;
    KelmarNet::OpenCursorModeEnum m_Mode;
    bool m_bOpened = false;
    String m_strCursorID;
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

} // namespace KelmarNetCli::Requests::IndexNestedDescriptorsCursorOpen
