// "IndexQueryCursorFetchElements": starts a task that fetches up to "Count" document
// hits (the server's MaxHitsPerFetch at most) from a query cursor of the client;
// answers the task's id at once.
//
//   request body   <IndexQueryCursorFetchElements ID="{...}" Count="1000"/>
//   answer         <Task ID="{...}"/>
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
namespace IndexQueryCursorFetchElements {

class Response : public AuthenticResponse
{
public:
    using String = Textura::StringT<char16_t>;

    // What the body reader hands over.
    struct Params
    {
        String cursorID;
        int count = -1;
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

} // namespace IndexQueryCursorFetchElements
} // namespace Responses
} // namespace KelmarNetSrv
