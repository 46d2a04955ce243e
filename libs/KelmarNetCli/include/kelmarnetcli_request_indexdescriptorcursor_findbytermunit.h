// Places a descriptor cursor on a term.
//
//   request body   <IndexDescriptorCursorFindByTermUnit ID="<cursor>" TermType="<type>"
//                   TermValue="<term>" Direction="<cdi>" Partial="true|false"
//                   ComparisonCase="<cc>"/>
//   response       <IndexDescriptorCursorFindByTermUnitResult Found="<bool>"/>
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

namespace KelmarNetCli::Requests::IndexDescriptorCursorFindByTermUnit {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>; the index must outlive
// the request.
class Request : public ClientRequest
{
public:
    using String = Textura::StringT<char16_t>;

    Request(const NetIndex* pIndex, const String& cursorID, const KelmarIdx::TermUnit& term,
            KelmarIdx::ComparisonCaseEnum comparisonCase, bool partial,
            KelmarNet::CursorDirectionEnum direction);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    Holdwell::AutoPtr<Request> Self();
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    bool GetFound() const { return m_bFound; }

private:
    friend class ResponseReaderImpl;
    String m_strCursorID;
    KelmarIdx::TermUnit m_TermUnit;
    KelmarIdx::ComparisonCaseEnum m_ComparisonCase;
    bool m_bPartial;
    KelmarNet::CursorDirectionEnum m_Direction;
    bool m_bFound = false;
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

} // namespace KelmarNetCli::Requests::IndexDescriptorCursorFindByTermUnit
