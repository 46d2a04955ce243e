// The HTTP leg of these tests: an HTTP server on 127.0.0.1 (on a port the system picks)
// whose dynamic-request redirector runs each request against a server's request
// service, and a client environment whose request service is Wirely's, going there.
#pragma once

#include <Askwell_RequestInterfaces.h>
#include <Lexmoor_ConnectionString.h>
#include <kelmar/testing/UserStore.h>
#include <wirely_dynamicrequestredirector.h>
#include <wirely_dynamicrequests.h>
#include <wirely_httpclient.h>
#include <wirely_httpserver.h>

#include <string>

namespace KelmarSecurityTransportTest {

// While it lives, serves `service` on loopback; `client` is given an HTTP client to that
// port (every receive bounded by 5 s) and Wirely's request service over it.
class OverHttp
{
public:
    OverHttp(Holdwell::CoPtr<Askwell::IDynamicRequestService> service, KelmarTest::Environment& client)
        : m_pRedirector(Wirely::CreateDynamicRequestRedirector(std::move(service))),
          m_pServer(Wirely::CreateHttpServer())
    {
        m_pServer->AttachRequestHandler(m_pRedirector, true);
        m_pServer->Start(0, "127.0.0.1");
        const Holdwell::CoPtr<Wirely::IHttpClient> http = Wirely::CreateHttpClient();
        Lexmoor::ConnectionString settings;
        const std::string host = "127.0.0.1:" + std::to_string(m_pServer->GetBoundPort());
        settings.SetValue(u"Host", Textura::StringT<char16_t>(Textura::StringT<char>(host.c_str())));
        settings.SetValue(u"ReceiveTimeout", u"5000");
        http->SetConnectionString(settings);
        client.Offer(uuidT<Wirely::IHttpClientProvider>::uuid(),
                     Holdwell::CoPtr<Wirely::IHttpClientProvider>(http).Get());
        client.Offer(uuidT<Askwell::IDynamicRequestService>::uuid(),
                     Wirely::CreateDynamicRequestService(&client).Get());
    }
    ~OverHttp()
    {
        m_pServer->Stop();
        m_pServer->WaitForResponseThreads(5000);
        m_pServer->AttachRequestHandler(m_pRedirector, false);
    }
    OverHttp(const OverHttp&) = delete;
    OverHttp& operator=(const OverHttp&) = delete;

private:
    Holdwell::CoPtr<Wirely::IHttpServerRequestHandler> m_pRedirector;
    Holdwell::CoPtr<Wirely::IHttpServer> m_pServer;
};

} // namespace KelmarSecurityTransportTest
