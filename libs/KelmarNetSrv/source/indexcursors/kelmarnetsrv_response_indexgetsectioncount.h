// "IndexGetSectionCount": how many sections an index has.
//
//   request body   <IndexGetSectionCount IndexID="Main"/>
//   answer         <IndexSectionCount Value="3"/>          (64-bit decimal)
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <KelmarNetBase_CursorEnums.h>

#include <Holdwell_CoPtr.h>
#include <KelmarIdx_IndexInterfaces.h>
#include <Textura_String.h>

#include <cstdint>

namespace KelmarNetSrv {
namespace Responses {
namespace IndexGetSectionCount {

class Response : public AuthenticResponse
{
public:
    using String = Textura::StringT<char16_t>;

    // What the body reader hands over.
    struct Params
    {
        String indexID;
    };

    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void SetParams(const Params& params) { m_Params = params; }
    const Params& GetParams() const { return m_Params; }
    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

private:
    Params m_Params;
    std::int64_t m_nSectionCount = 0;
};

class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace IndexGetSectionCount
} // namespace Responses
} // namespace KelmarNetSrv
