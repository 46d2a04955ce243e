// "IndexSectionCursorOpen": opens a cursor over the sections of an index of the client,
// on its first ("ocmBegin") or last ("ocmEnd") section, and registers it.
//
//   request body   <IndexSectionCursorOpen IndexID="Main" Mode="ocmBegin"/>
//   answer         <IndexSectionCursor ID="{...}"/>
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <KelmarNetBase_CursorEnums.h>

#include <Holdwell_CoPtr.h>
#include <KelmarIdx_IndexInterfaces.h>
#include <Textura_String.h>

namespace KelmarNetSrv {
namespace Responses {
namespace IndexSectionCursorOpen {

class Response : public AuthenticResponse
{
public:
    using String = Textura::StringT<char16_t>;

    // What the body reader hands over.
    struct Params
    {
        String indexID;
        KelmarNet::OpenCursorModeEnum mode = KelmarNet::ocmBegin;
    };

    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void SetParams(const Params& params) { m_Params = params; }
    const Params& GetParams() const { return m_Params; }
    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

private:
    Params m_Params;
    Holdwell::CoPtr<KelmarIdx::ISectionCursor> m_pCursor;
};

class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace IndexSectionCursorOpen
} // namespace Responses
} // namespace KelmarNetSrv
