// Opens a descriptor cursor over the top level of an index section.
//
//   request body   <IndexDescriptorCursorOpen IndexID="<index>" SectionID="<id>"
//                   SectionDisplayLabel="<label>" Mode="ocmBegin|ocmEnd"/>
//   response       <IndexDescriptorCursor ID="<cursor>"/>   "-1": no cursor opened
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

namespace KelmarNetCli::Requests::IndexDescriptorCursorOpen {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>; the index must outlive
// the request.
class Request : public ClientRequest
{
public:
    using String = Textura::StringT<char16_t>;

    Request(const NetIndex* pIndex, const KelmarIdx::DescriptorLocation& location,
            KelmarNet::OpenCursorModeEnum mode);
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

} // namespace KelmarNetCli::Requests::IndexDescriptorCursorOpen
