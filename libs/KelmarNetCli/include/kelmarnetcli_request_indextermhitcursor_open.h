// Opens a term-hit cursor over the hits of one term of one section, at the first or
// the last hit. The location's parent descriptor is not sent.
//
//   request body   <IndexTermHitCursorOpen IndexID="<index>" SectionID="<id>"
//                   SectionDisplayLabel="<label>" TermType="<type>" TermValue="<term>"
//                   Mode="ocmBegin|ocmEnd"/>
//   response       <IndexTermHitCursor ID="<cursor>"/>   the root; "-1": no cursor
//                  opened; success once read
#pragma once

#include <KelmarIdx_SectionSpec.h>
#include <KelmarIdx_TermUnit.h>
#include <KelmarNetBase_CursorEnums.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <Textura_String.h>

namespace KelmarNetCli {
class NetIndex;
}

namespace KelmarNetCli::Requests::IndexTermHitCursorOpen {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>; the index must outlive
// the request.
class Request : public ClientRequest
{
public:
    Request(const NetIndex* pIndex, const KelmarIdx::DescriptorLocation& location,
            const KelmarIdx::TermUnit& term, KelmarNet::OpenCursorModeEnum mode);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    Holdwell::AutoPtr<Request> Self();
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    bool IsCursorOpened() const { return m_bOpened; }
    // Empty when no cursor was opened.
    Textura::StringT<char16_t> GetCursorID() const { return m_strCursorID; }

private:
    friend class ResponseReaderImpl;
    const NetIndex* m_pIndex;
    KelmarIdx::DescriptorLocation m_Location;
    KelmarIdx::TermUnit m_TermUnit;
    KelmarNet::OpenCursorModeEnum m_Mode;
    Textura::StringT<char16_t> m_strCursorID;
    bool m_bOpened = false;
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

} // namespace KelmarNetCli::Requests::IndexTermHitCursorOpen
