#include "wirely_dynamicrequests.h"

#include "dynamicrequests/wirely_dynamicrequest.h"

#include <Askwell_MoskXML.h>
#include <Askwell_SOAP.h>
#include <Faulter_Errors.h>
#include <Holdwell_MultiThreading.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Textura_NumberText.h>
#include <vosk_EventSource.h>
#include <vosk_XMLWriteStream.h>

#include <chrono>
#include <thread>

namespace Wirely_DynamicRequests_Impl {

using namespace Wirely;
using Str = Textura::StringT<char>;
using WStr = Textura::StringT<char16_t>;
using Lock = Loomtrace::DbgThreadMutexLock;
using RequestPtr = Holdwell::CoPtr<Askwell::IDynamicRequest>;

namespace {

const char kUnit[] = "wirely_dynamicrequests";
constexpr unsigned kUtf8 = 65001;
const char kXmlContentType[] = "text/xml; charset=\"utf-8\"";

bool SameIC(const Str& text, const char* other)
{
    return text.CompareIC(Textura::LightStringT<char>(other)) == 0;
}

// The integer at the start of `text`, after spaces, in the radix its prefix names
// (decimal without one); 0 when no number begins it.
int LeadingInt(const Str& text)
{
    Textura::StringIteratorT<char> it(text.c_str(), text.Length());
    int value = 0;
    return it.GetInt(value, 0) ? value : 0;
}

} // namespace

class DynamicRequestService : public Holdwell::UnknownImplBase,
                              public Askwell::IDynamicRequestService,
                              public Holdwell::IGetThreadMutex
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    DynamicRequestService(vosk::IServiceEnvironment* environment,
                          const DynamicRequestServiceSettings& settings)
        : m_pEnvironment(environment), m_Settings(settings), m_pEvents(vosk::CreateEventSource(GetUnknown_()))
    {}

    RequestPtr CreateRequest() override
    {
        const Holdwell::CoPtr<IHttpClient> client =
            m_pEnvironment->GetService<IHttpClientProvider>()->GetHttpClient();
        return RequestPtr(new Holdwell::UnknownImplT<DynamicRequest>(
            Holdwell::CoPtr<DynamicRequestService>(this, true), client));
    }
    Holdwell::ThreadMutex* GetThreadMutex() const override { return &m_Mutex; }

    template <class F>
    void ForEachListener(F&& call)
    {
        vosk::ForEachListener<IDynamicRequestServiceEvents>(m_pEvents.Get(), call);
    }

    // One exchange under the transport lock.
    void Send(IHttpClient& client, const HttpRequest& request, HttpResponse& response,
              Holdwell::CoPtr<INetSocket>& socket)
    {
        const Lock lock(&m_Mutex, kUnit, __LINE__);
        client.SendRequest(request, response, socket);
    }

    // The pause between two follow-ups, in slices, each announced to the listeners;
    // the transport lock is free meanwhile.
    void WaitBetweenPolls()
    {
        using Clock = std::chrono::steady_clock;
        const auto total = std::chrono::milliseconds(m_Settings.PollInterval);
        const auto slice = std::chrono::milliseconds(m_Settings.WaitSlice);
        Clock::duration elapsed{};
        while (elapsed < total) {
            const Clock::time_point start = Clock::now();
            ForEachListener([](IDynamicRequestServiceEvents& listener) { listener.WhileWaiting(); });
            const Clock::duration spent = Clock::now() - start;
            if (spent < slice)
                std::this_thread::sleep_for(
                    std::chrono::duration_cast<std::chrono::milliseconds>(slice - spent));
            elapsed += Clock::now() - start;
        }
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<Askwell::IDynamicRequestService>(iid, this, object) ||
            Holdwell::AnswerInterface<Holdwell::IGetThreadMutex>(iid, this, object))
            return S_OK;
        return m_pEvents->QueryInterface(iid, object);
    }

private:
    vosk::IServiceEnvironment* m_pEnvironment; // owns the service; not counted
    const DynamicRequestServiceSettings m_Settings;
    // The event source's inner IUnknown: it counts the source, which ends with it.
    Holdwell::CoPtr<IUnknown> m_pEvents;
    mutable Holdwell::ThreadMutex m_Mutex{true};
};

DynamicRequest::DynamicRequest(Holdwell::CoPtr<DynamicRequestService> service,
                               Holdwell::CoPtr<IHttpClient> client)
    : m_pService(std::move(service)), m_pClient(std::move(client))
{}

bool DynamicRequest::ContainsParam(const WLight& name) const
{
    const ZEPT::IPropertiesPtrC params(m_pParams);
    return ZEPT::ContainsProperty(params, name);
}

bool DynamicRequest::ContainsResult(const WLight& name) const
{
    const ZEPT::IPropertiesPtrC results(m_pResults);
    return ZEPT::ContainsProperty(results, name);
}

Askwell::QueryValue DynamicRequest::GetParam(const WLight& name) const
{
    return m_pParams ? ZEPT::GetProperty(ZEPT::IPropertiesPtrC(m_pParams), name) : Askwell::QueryValue();
}

Askwell::QueryValue DynamicRequest::GetResult(const WLight& name) const
{
    return m_pResults ? ZEPT::GetProperty(ZEPT::IPropertiesPtrC(m_pResults), name) : Askwell::QueryValue();
}

void DynamicRequest::SetParam(const WStr& name, const Askwell::QueryValue& value)
{
    if (!m_pParams)
        m_pParams = ZEPT::CreateEditProperties();
    m_pParams->SetProperty(name, value);
}

HRESULT DynamicRequest::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<Askwell::IDynamicRequest>(iid, this, object) ||
        Holdwell::AnswerInterface<DynamicRequest>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

void DynamicRequest::Execute()
{
    const RequestPtr self(static_cast<Askwell::IDynamicRequest*>(this), true);
    m_pService->ForEachListener(
        [&self](IDynamicRequestServiceEvents& listener) { listener.BeforeExecute(self); });
    try {
        Exchange_(self);
    } catch (...) {
        m_pService->ForEachListener(
            [&self](IDynamicRequestServiceEvents& listener) { listener.AfterExecute(self); });
        throw;
    }
    m_pService->ForEachListener(
        [&self](IDynamicRequestServiceEvents& listener) { listener.AfterExecute(self); });
}

void DynamicRequest::Exchange_(RequestPtr self)
{
    Str uri;
    uri.CopyCP(kUtf8, m_sURI.c_str(), m_sURI.Length());

    HttpRequest request;
    request.SetURI(uri);
    request.SetHeader("X-Content-Kind", "Dynamic-Request");
    request.SetHeader("Content-Type", kXmlContentType);
    request.SetHeader("X-Content-Format", "MoskXML");
    {
        const auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
        Askwell::MoskXML::WriteDynamicRequestToXML(
            vosk::CreateXMLWriteStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory), kUtf8),
            Holdwell::CoPtrC<Askwell::IDynamicRequest>(self));
        request.SetBody(memory->GetString());
    }

    HttpResponse response;
    Holdwell::CoPtr<INetSocket> socket;
    // The connection is shut and closed after the final answer, and after a failure.
    struct CloseConnection
    {
        Holdwell::CoPtr<INetSocket>& socket;
        ~CloseConnection()
        {
            if (!socket)
                return;
            Faulter::ExceptionInfoPtr ignored;
            Faulter::SafeExecuteCall(
                [this] {
                    socket->SendEOF();
                    socket->Close();
                },
                ignored);
        }
    };
    {
        const CloseConnection close{socket};
        m_pService->Send(*m_pClient, request, response, socket);
        if (SameIC(response.GetHeader("X-Content-Kind"), "Dynamic-Response-Wait")) {
            const Str strWaitToken = response.GetHeader("X-Wait-Token");
            FAULTER_ASSERT(!strWaitToken.IsEmpty(), kUnit, __LINE__);
            HttpRequest followUp;
            followUp.SetURI(uri);
            followUp.SetHeader("Content-Type", kXmlContentType);
            followUp.SetHeader("X-Content-Kind", "Dynamic-Request-Wait");
            followUp.SetHeader("X-Wait-Token", strWaitToken);
            do {
                m_pService->WaitBetweenPolls();
                m_pService->Send(*m_pClient, followUp, response, socket);
            } while (SameIC(response.GetHeader("X-Content-Kind"), "Dynamic-Response-Wait"));
        }
    }
    ReadFinalAnswer_(response);
}

bool DynamicRequest::ExecuteWithResultsReader(IResultsBodyReader& reader)
{
    struct Offered
    {
        DynamicRequest& request;
        ~Offered() { request.m_pResultsReader = nullptr; }
    };
    m_pResultsReader = &reader;
    m_bResultsTaken = false;
    const Offered offered{*this};
    Execute();
    return m_bResultsTaken;
}

void DynamicRequest::ReadFinalAnswer_(const HttpResponse& response)
{
    const Str kind = response.GetHeader("X-Content-Kind");
    if (SameIC(kind, "Dynamic-Response")) {
        const Str body = response.GetBody();
        if (body.IsEmpty())
            return;
        const Str format = response.GetHeader("X-Content-Format");
        const bool soap = SameIC(format, "SOAP");
        if (!soap && !SameIC(format, "MoskXML"))
            Faulter::ThrowException("Response format=%s could not be interpreted", format.SQuote().c_str());
        const Holdwell::CoPtrC<Askwell::IDynamicRequest> self(static_cast<Askwell::IDynamicRequest*>(this),
                                                              true);
        const Textura::LightStringT<char> xml(body.c_str(), body.Length());
        if (!soap && m_pResultsReader && m_pResultsReader->ReadResultsBody(xml)) {
            m_bResultsTaken = true;
            return;
        }
        if (!m_pResults)
            m_pResults = ZEPT::CreateEditProperties();
        if (soap)
            Askwell::SOAP::ReadDynamicRequestResultsFromXML(m_pResults, self, xml);
        else
            Askwell::MoskXML::ReadDynamicRequestResultsFromXML(m_pResults, self, xml);
        return;
    }
    if (SameIC(kind, "Dynamic-Response-Exception")) {
        const int code = LeadingInt(response.GetHeader("X-Exception-Code"));
        const Str body = response.GetBody();
        if (code != 0)
            Faulter::ThrowExceptionWithCode_(code, body.c_str(), body.Length());
        Faulter::ThrowException_(body.c_str(), body.Length());
    }
    Faulter::ThrowException("Response type=%s could not be interpreted", kind.SQuote().c_str());
}

} // namespace Wirely_DynamicRequests_Impl

namespace Wirely {

bool ExecuteWithResultsReader(const Holdwell::CoPtr<Askwell::IDynamicRequest>& request,
                              IResultsBodyReader& reader)
{
    Holdwell::CoPtr<Wirely_DynamicRequests_Impl::DynamicRequest> own;
    if (Holdwell::TryQueryInterface(own, request) < 0 || !own) {
        request->Execute();
        return false;
    }
    return own->ExecuteWithResultsReader(reader);
}

Holdwell::CoPtr<Askwell::IDynamicRequestService>
CreateDynamicRequestService(vosk::IServiceEnvironment* environment,
                            const DynamicRequestServiceSettings& settings)
{
    return Holdwell::CoPtr<Askwell::IDynamicRequestService>(
        new Holdwell::UnknownImplT<Wirely_DynamicRequests_Impl::DynamicRequestService>(environment,
                                                                                       settings));
}

} // namespace Wirely
