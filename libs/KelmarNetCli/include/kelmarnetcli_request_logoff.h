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

    Textura::StringT<char> GetRequestType() const override;
    void DoWriteRequest(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>) override {}

    Holdwell::AutoPtr<LogoffRequest> Self();
};

} // namespace KelmarNetCli
