// "IndexQueryCursorOpen2": the result of a query task of the client. A task id no task
// of this client has answers Result="false"; a task that has not finished answers the
// same. "ID" only when the query answered true.
//
//   request body   <IndexQueryCursorOpen2 TaskID="{...}"/>
//   answer         <IndexQueryCursor Result="true" ID="{...}"/>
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
namespace IndexQueryCursorOpen2 {

class Response : public AuthenticResponse
{
public:
    using String = Textura::StringT<char16_t>;

    // What the body reader hands over.
    struct Params
    {
        String taskID;
    };

    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void SetParams(const Params& params) { m_Params = params; }
    const Params& GetParams() const { return m_Params; }
    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

private:
    Params m_Params;
    bool m_bResult = false;
    Holdwell::CoPtr<KelmarIdx::IQueryCursor> m_pCursor;
};

class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace IndexQueryCursorOpen2
} // namespace Responses
} // namespace KelmarNetSrv
