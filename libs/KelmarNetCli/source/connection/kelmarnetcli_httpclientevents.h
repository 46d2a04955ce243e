// The connection's hooks into its HTTP client: the packet log, the session and
// client version headers of each request, and the check of the server's version on
// each answer the client accepts.
#pragma once

#include <Holdwell_ComObj.h>
#include <Textura_String.h>
#include <wirely_httpclient.h>

namespace KelmarNetCli {

class NetConnection;

class HttpClientEvents : public Holdwell::UnknownImplBase, public Wirely::IHttpClientEvents
{
public:
    explicit HttpClientEvents(NetConnection* connection) : m_pConnection(connection) {}

    // Raises text 1010 for an answer without "X-ServerVersion" and 1011 for one whose
    // version is not the client's (when the client has a version at all).
    void OnResponseRead(const Wirely::HttpResponse& response) override;
    // Logs the request as the HTTP layer writes it, then adds "X-Kelmar-Session-ID"
    // and "X-ClientVersion".
    void OnRequestWrite(Wirely::HttpRequest& request) override;
    // A failed connect stays as it is.
    void OnConnectException(const Wirely::HttpRequest&, Faulter::ExceptionInfoPtr&) override {}

    // The "ProductVersion" of the running program, loaded once.
    const Textura::StringT<char>& GetClientVersion();

protected:
    ~HttpClientEvents() override = default;
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    NetConnection* m_pConnection;
    bool m_bClientVersionLoaded = false;
    Textura::StringT<char> m_strClientVersion;
};

// The text of a request as the packet log shows it: the logon's "Password" and the
// dynamic-request parameters "Password", "OldPassword" and "NewPassword" masked.
Textura::StringT<char> MaskSecrets(const Wirely::HttpRequest& request);

} // namespace KelmarNetCli
