// "GetKeyRange": a range of consecutive block keys of one key segment, drawn by the
// key service from the key ranges of the client's user.
//
//   request body   <GetKeyRange Type="DOC" Count="10"/>      (Count optional, at least 1)
//   answer         <KeyRange Value="DOC     00000011" Value2="DOC     00000020"/>
//
// The hand-out runs under the user's key-range lock of the server.
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <KelmarDef_Keys.h>
#include <Textura_String.h>

namespace KelmarNetSrv {
namespace Responses {
namespace GetKeyRange {

class Response : public AuthenticResponse
{
public:
    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

    void SetSegmentID(const Textura::StringT<char16_t>& id) { m_SegmentID = id; }
    // -1: none given, which asks for one key.
    void SetCount(int count) { m_nCount = count; }
    const Textura::StringT<char16_t>& GetSegmentID() const { return m_SegmentID; }
    int GetCount() const { return m_nCount; }
    const KelmarDef::BlockKey& GetMinKey() const { return m_MinKey; }
    const KelmarDef::BlockKey& GetMaxKey() const { return m_MaxKey; }

private:
    Textura::StringT<char16_t> m_SegmentID;
    int m_nCount = -1;
    KelmarDef::BlockKey m_MinKey;
    KelmarDef::BlockKey m_MaxKey;
};

// "GetKeyRange" with "Type" (required) and "Count"; no other attribute or element.
class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace GetKeyRange
} // namespace Responses
} // namespace KelmarNetSrv
