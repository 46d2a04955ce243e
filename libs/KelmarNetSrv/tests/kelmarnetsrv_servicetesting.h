// A client of the server's named services over HTTP on loopback: dynamic requests
// with the session header of a logged-on client.
#pragma once

#include "kelmarnetsrv_testing.h"

#include <Askwell_RequestInterfaces.h>
#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <kelmar/testing/UserStore.h>
#include <vosk_EventSource.h>
#include <wirely_dynamicrequests.h>
#include <wirely_httpclient.h>

#include <string>

namespace KelmarNetSrvTest {

using Request = Holdwell::CoPtr<Askwell::IDynamicRequest>;

// Adds the client's session header to every request.
class SessionHeader : public Holdwell::UnknownImplBase, public Wirely::IHttpClientEvents
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    explicit SessionHeader(std::string sessionID) : m_SessionID(std::move(sessionID)) {}
    void OnResponseRead(const Wirely::HttpResponse&) override {}
    void OnRequestWrite(Wirely::HttpRequest& request) override
    {
        request.SetHeader("X-Kelmar-Session-ID", Textura::StringT<char>(m_SessionID.c_str()));
    }
    void OnConnectException(const Wirely::HttpRequest&, Faulter::ExceptionInfoPtr&) override {}

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<Wirely::IHttpClientEvents>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    std::string m_SessionID;
};

// One client's dynamic requests to one named service.
class ServiceClient
{
public:
    ServiceClient(int port, const std::string& sessionID, const char16_t* uri = u"Kelmar/IndexService")
        : m_URI(uri)
    {
        const Holdwell::CoPtr<Wirely::IHttpClient> http = Wirely::CreateHttpClient();
        Lexmoor::ConnectionString settings;
        settings.SetValue(u"Host", W("127.0.0.1:" + std::to_string(port)));
        settings.SetValue(u"ReceiveTimeout", u"30000");
        http->SetConnectionString(settings);
        m_pEvents = Holdwell::CoPtr<Wirely::IHttpClientEvents>(
            static_cast<Wirely::IHttpClientEvents*>(new Holdwell::UnknownImplT<SessionHeader>(sessionID)));
        Holdwell::CoPtr<vosk::IEventSource>(http)->RegisterListener(m_pEvents.Get());
        m_pClient->Offer(uuidT<Wirely::IHttpClientProvider>::uuid(),
                         Holdwell::CoPtr<Wirely::IHttpClientProvider>(http).Get());
        m_pService = Wirely::CreateDynamicRequestService(m_pClient.Get());
    }
    Request Make(const char16_t* name)
    {
        const Request request = m_pService->CreateRequest();
        request->SetURI(m_URI);
        request->SetName(name);
        return request;
    }
    // The request sent; its failure as raised.
    Faulter::ExceptionInfoPtr Send(const Request& request)
    {
        try {
            request->Execute();
        } catch (const Faulter::InformativeException& e) {
            return e.GetExceptionInfo();
        }
        return {};
    }

private:
    Textura::StringT<char16_t> m_URI;
    Holdwell::CoPtr<KelmarTest::Environment> m_pClient{new Holdwell::UnknownImplT<KelmarTest::Environment>};
    Holdwell::CoPtr<Wirely::IHttpClientEvents> m_pEvents;
    Holdwell::CoPtr<Askwell::IDynamicRequestService> m_pService;
};

} // namespace KelmarNetSrvTest
