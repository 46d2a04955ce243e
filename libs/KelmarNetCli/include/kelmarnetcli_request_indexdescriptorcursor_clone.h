// A second, independent descriptor cursor at the place of another.
//
//   request body   <IndexDescriptorCursorClone ID="<cursor>"/>
//   response       <IndexDescriptorCursor CloneCursorID="<new cursor>"/>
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

namespace KelmarNetCli::Requests::IndexDescriptorCursorClone {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>; the index must outlive
// the request.
class Request : public ClientRequest
{
public:
    using String = Textura::StringT<char16_t>;

    Request(const NetIndex* pIndex, const String& cursorID);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    Holdwell::AutoPtr<Request> Self();
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    String GetCloneCursorID() const { return m_strCloneCursorID; }

private:
    friend class ResponseReaderImpl;
    String m_strCursorID;
    String m_strCloneCursorID;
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

} // namespace KelmarNetCli::Requests::IndexDescriptorCursorClone
