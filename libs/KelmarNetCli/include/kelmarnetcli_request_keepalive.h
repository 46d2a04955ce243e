// The keep-alive: tells the server that the client is still there. No body; the
// answer is the envelope alone.
#pragma once

#include <Holdwell_AutoPtr.h>
#include <kelmarnetcli_clientrequest.h>

namespace KelmarNetCli::Requests::KeepAlive {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    explicit Request(const NetConnection* pConnection) : ClientRequest(pConnection) {}
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return false; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void DoWriteRequest(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>) override {}

    Holdwell::AutoPtr<Request> Self();
};

using RequestPtr = Holdwell::AutoPtr<Request>;
using RequestPtrC = Holdwell::AutoPtrC<Request>;

} // namespace KelmarNetCli::Requests::KeepAlive
