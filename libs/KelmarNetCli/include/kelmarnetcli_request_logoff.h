// The logoff: ends the session on the server. No body; the answer is the envelope
// alone.
#pragma once

#include <Holdwell_AutoPtr.h>
#include <kelmarnetcli_clientrequest.h>

namespace KelmarNetCli {

// Made as Holdwell::AutoObject<LogoffRequest, Holdwell::RefObject>.
class LogoffRequest : public ClientRequest
{
public:
    explicit LogoffRequest(const NetConnection* pConnection) : ClientRequest(pConnection) {}
    ~LogoffRequest() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return false; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void DoWriteRequest(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>) override {}

    Holdwell::AutoPtr<LogoffRequest> Self();
};

} // namespace KelmarNetCli
