// Releases a term-hit cursor on the server. The body is written as text:
//
//   request body   <IndexTermHitCursorClose ID="<cursor>"/>
//   response       the envelope alone
#pragma once

#include <kelmarnetcli_clientrequest.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <Textura_String.h>

namespace KelmarNetCli {
class NetIndex;
}

namespace KelmarNetCli::Requests::IndexTermHitCursorClose {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    Request(const NetIndex* pIndex, const Textura::StringT<char16_t>& cursorID);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    void DoWriteRequest(Holdwell::CoPtr<Streams::TextWriteStreamT<char>> stream) override;

private:
    const NetIndex* m_pIndex;
    Textura::StringT<char16_t> m_strCursorID;
};

} // namespace KelmarNetCli::Requests::IndexTermHitCursorClose
