// "IndexDescriptorCursorFindByTermUnit": moves a registered cursor by a search for a
// term, forwards or backwards, whole or as a beginning, and answers whether the
// descriptor it stops on matches.
//
//   request body   <IndexDescriptorCursorFindByTermUnit ID="{...}" TermType="ttText"
//                      TermValue="river" Direction="cdiForward" Partial="false"
//                      ComparisonCase="ccCaseInsensitive"/>
//   answer         <IndexDescriptorCursorFindByTermUnitResult Found="true"/>
//
// Checked in this order: "ID" missing, "TermType" missing and invalid,
// "ComparisonCase" missing, "Direction" missing and invalid, "Partial" missing and
// invalid, and only then "ComparisonCase" invalid.
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <KelmarNetBase_CursorEnums.h>

#include <Holdwell_CoPtr.h>
#include <KelmarIdx_IndexInterfaces.h>
#include <Textura_String.h>

namespace KelmarNetSrv {
namespace Responses {
namespace IndexDescriptorCursorFindByTermUnit {

class Response : public AuthenticResponse
{
public:
    using String = Textura::StringT<char16_t>;

    // What the body reader hands over.
    struct Params
    {
        String cursorID;
        KelmarIdx::TermUnit term;
        KelmarNet::CursorDirectionEnum direction = KelmarNet::cdiForward;
        bool partial = false;
        KelmarIdx::ComparisonCaseEnum comparisonCase = KelmarIdx::ccCaseSensitive;
    };

    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void SetParams(const Params& params) { m_Params = params; }
    const Params& GetParams() const { return m_Params; }
    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

private:
    Params m_Params;
    bool m_bFound = false;
};

class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace IndexDescriptorCursorFindByTermUnit
} // namespace Responses
} // namespace KelmarNetSrv
