// "IndexQueryCursorOpen": starts a task that runs a query text against an index of the
// client and registers a cursor on its result; answers the task's id at once.
//
//   request body   <IndexQueryCursorOpen IndexID="Main" QueryText="..."
//                      ComparisonCase="ccCaseInsensitive"/>
//   answer         <Task ID="{...}"/>
//
// Required, in the order of their checks: "IndexID", "QueryText", "ComparisonCase"
// (one of the two texts of the comparison case, exactly).
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <Holdwell_CoPtr.h>
#include <KelmarIdx_Hits.h>
#include <KelmarIdx_IndexInterfaces.h>
#include <Textura_String.h>
#include <Vexbind_COMID.h>

#include <vosk_Arrays.h>

namespace KelmarNetSrv {
namespace Responses {
namespace IndexQueryCursorOpen {

class Response : public AuthenticResponse
{
public:
    using String = Textura::StringT<char16_t>;

    // What the body reader hands over.
    struct Params
    {
        String indexID;
        String queryText;
        KelmarIdx::ComparisonCaseEnum comparisonCase = KelmarIdx::ccCaseInsensitive;
    };

    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void SetParams(const Params& params) { m_Params = params; }
    const Params& GetParams() const { return m_Params; }
    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

private:
    Params m_Params;
    Vexbind::COMID m_TaskID;
};

class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace IndexQueryCursorOpen
} // namespace Responses
} // namespace KelmarNetSrv
