// Searches a section cursor forward or backward for a section.
//
//   request body   <IndexSectionCursorFind ID="<cursor>" SectionID="<id>"
//                   SectionDisplayLabel="<label>" Direction="cdiForward|cdiBackward"/>
//   response       <IndexSectionCursorFindResult Found="<bool>"/>   the root; success
//                  once read
#pragma once

#include <KelmarIdx_SectionSpec.h>
#include <KelmarNetBase_CursorEnums.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <Textura_String.h>

namespace KelmarNetCli {
class NetIndex;
}

namespace KelmarNetCli::Requests::IndexSectionCursorFind {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    Request(const NetIndex* pIndex, const Textura::StringT<char16_t>& cursorID,
            const KelmarIdx::SectionSpec& section, KelmarNet::CursorDirectionEnum direction);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    Holdwell::AutoPtr<Request> Self();
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    bool GetFound() const { return m_bFound; }

private:
    friend class ResponseReaderImpl;
    Textura::StringT<char16_t> m_strCursorID;
    KelmarIdx::SectionSpec m_Section;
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

} // namespace KelmarNetCli::Requests::IndexSectionCursorFind
