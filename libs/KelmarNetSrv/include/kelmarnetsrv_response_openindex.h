// "OpenIndex": a client makes sure that an index of the server is open and learns its
// language and index definition. Later index requests name the index again by its id;
// no handle is handed out.
//
//   request body   <OpenIndex IndexID="Main"/>
//   answer         <Index LCID="0x407" IndexDefID="Main"/>
//
// "IndexID" is required and the only attribute; an id the server does not offer
// fails with "Index with ID='<id>' is not found on middle-tier server".
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <Holdwell_CoPtr.h>
#include <KelmarIdx_IndexInterfaces.h>
#include <Textura_String.h>

namespace KelmarNetSrv {
namespace Responses {
namespace OpenIndex {

class Response : public AuthenticResponse
{
public:
    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

    void SetIndexID(const Textura::StringT<char16_t>& indexID) { m_IndexID = indexID; }
    const Textura::StringT<char16_t>& GetIndexID() const { return m_IndexID; }
    // Empty until Execute.
    Holdwell::CoPtr<KelmarIdx::IIndex> GetIndex() const { return m_pIndex; }

private:
    Textura::StringT<char16_t> m_IndexID;
    Holdwell::CoPtr<KelmarIdx::IIndex> m_pIndex;
};

// The root element "OpenIndex" with the one attribute "IndexID".
class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace OpenIndex
} // namespace Responses
} // namespace KelmarNetSrv
