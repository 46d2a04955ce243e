// "IndexFindDescriptorByID": one descriptor of an index by its number.
//
//   request body   <IndexFindDescriptorByID IndexID="Main" DescriptorID="12"/>
//   answer         <IndexFindDescriptorByID Result="true">
//                    <IndexDescriptor SectionID="TI" SectionDisplayLabel="Titel"
//                        ParentDescriptorID="7" TermType="ttText" TermValue="river"
//                        DescriptorCount="3" TermHitCount="2" Reliable="false"/>
//                  </IndexFindDescriptorByID>
//
// "ParentDescriptorID" only for a nested descriptor, "DescriptorCount" and
// "TermHitCount" only when not 0, "Reliable" only when unreliable; an id the index
// lacks answers Result="false" without the child.
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <KelmarNetBase_CursorEnums.h>

#include <Holdwell_CoPtr.h>
#include <KelmarIdx_IndexInterfaces.h>
#include <Textura_String.h>

namespace KelmarNetSrv {
namespace Responses {
namespace IndexFindDescriptorByID {

class Response : public AuthenticResponse
{
public:
    using String = Textura::StringT<char16_t>;

    // What the body reader hands over.
    struct Params
    {
        String indexID;
        int descriptorID = 0;
    };

    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void SetParams(const Params& params) { m_Params = params; }
    const Params& GetParams() const { return m_Params; }
    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

private:
    Params m_Params;
    Holdwell::CoPtr<KelmarIdx::IDescriptor> m_pDescriptor;
    bool m_bResult = false;
};

class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace IndexFindDescriptorByID
} // namespace Responses
} // namespace KelmarNetSrv
