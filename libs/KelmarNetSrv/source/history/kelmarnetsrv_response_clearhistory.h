// "ClearHistory": an administrator deletes every snapshot of one document table, or
// of every document table of the definition set when "TableName" is omitted or empty.
//
//   request body   <ClearHistory TableName="KNS_DEEDS"/>
//   answer         nothing inside the envelope's Response
//
// A nested "ClearHistory" is read like the outer one; the element read last counts.
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <Textura_String.h>

namespace KelmarNetSrv {
namespace Responses {
namespace ClearHistory {

class Response : public AuthenticResponse
{
public:
    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void Execute() override;

    void SetTableName(const Textura::StringT<char16_t>& name) { m_TableName = name; }
    const Textura::StringT<char16_t>& GetTableName() const { return m_TableName; }

private:
    Textura::StringT<char16_t> m_TableName;
};

class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace ClearHistory
} // namespace Responses
} // namespace KelmarNetSrv
