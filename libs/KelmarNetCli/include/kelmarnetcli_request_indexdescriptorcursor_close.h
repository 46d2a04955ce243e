// Releases a descriptor cursor on the server.
//
//   request body   <IndexDescriptorCursorClose ID="<cursor>"/>
//   response       the envelope alone
#pragma once

#include <kelmarnetcli_clientrequest.h>

#include <Holdwell_AutoPtr.h>
#include <Textura_String.h>

namespace KelmarNetCli {
class NetIndex;
}

namespace KelmarNetCli::Requests::IndexDescriptorCursorClose {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    Request(const NetIndex* pIndex, const Textura::StringT<char16_t>& cursorID);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

private:
    Textura::StringT<char16_t> m_strCursorID;
};

} // namespace KelmarNetCli::Requests::IndexDescriptorCursorClose
