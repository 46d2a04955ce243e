// Closes an index the client opened on the server.
//
//   request body   <CloseIndex IndexID="<id>"/>
//   response       the envelope alone: its result decides
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <Textura_String.h>
#include <kelmarnetcli_clientrequest.h>

namespace KelmarNetCli::Requests::CloseIndex {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    // Asserts an id.
    Request(const NetConnection* pConnection, const Textura::StringT<char16_t>& indexID);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

private:
    Textura::StringT<char16_t> m_strIndexID;
};

using RequestPtr = Holdwell::AutoPtr<Request>;
using RequestPtrC = Holdwell::AutoPtrC<Request>;

} // namespace KelmarNetCli::Requests::CloseIndex
