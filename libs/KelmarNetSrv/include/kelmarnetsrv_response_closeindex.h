// "CloseIndex": a client ends its use of an index. The index stays open in the
// server's index service, shared by every client, so nothing is released and the
// answer is empty, whatever the id.
//
//   request body   <CloseIndex IndexID="Main"/>
//   answer         none
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <Textura_String.h>

namespace KelmarNetSrv {
namespace Responses {
namespace CloseIndex {

class Response : public AuthenticResponse
{
public:
    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void Execute() override;
    // Writes nothing, not even through an XML writer.
    void DoWriteResponse(const TextWriteStreamPtr& stream) override;

    void SetIndexID(const Textura::StringT<char16_t>& indexID) { m_IndexID = indexID; }
    const Textura::StringT<char16_t>& GetIndexID() const { return m_IndexID; }

private:
    Textura::StringT<char16_t> m_IndexID;
};

// The root element "CloseIndex" with the one attribute "IndexID".
class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace CloseIndex
} // namespace Responses
} // namespace KelmarNetSrv
