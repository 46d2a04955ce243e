// "GetHistoryBlobBytes": the stored content of one snapshot, by its id.
//
//   request body   <GetHistoryBlobBytes BaseTableName="KNS_DEEDS" ID="8F0C...-..."/>
//   answer         <GetHistoryBlobBytes Found="true"><Bytes Value="3C3F786D6C..."/>
//                  </GetHistoryBlobBytes>
//
// Two upper-case hexadecimal digits a byte, a line end after every 70 bytes; an
// unknown id answers "Found" "false" alone.
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <Textura_String.h>
#include <Vexbind_COMID.h>
#include <vosk_Arrays.h>

namespace KelmarNetSrv {
namespace Responses {
namespace GetHistoryBlobBytes {

class Response : public AuthenticResponse
{
public:
    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

    void SetBaseTableName(const Textura::StringT<char16_t>& name) { m_BaseTableName = name; }
    const Textura::StringT<char16_t>& GetBaseTableName() const { return m_BaseTableName; }
    void SetHistoryBlobID(const Vexbind::COMID& id) { m_HistoryBlobID = id; }
    const Vexbind::COMID& GetHistoryBlobID() const { return m_HistoryBlobID; }
    bool GetFound() const { return m_bFound; }
    const vosk::ArrayT<unsigned char>& GetBytes() const { return m_Bytes; }

private:
    Textura::StringT<char16_t> m_BaseTableName;
    Vexbind::COMID m_HistoryBlobID;
    bool m_bFound = false;
    vosk::ArrayT<unsigned char> m_Bytes;
};

class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace GetHistoryBlobBytes
} // namespace Responses
} // namespace KelmarNetSrv
