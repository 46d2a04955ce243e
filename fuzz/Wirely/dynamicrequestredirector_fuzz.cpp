// Dynamic requests from the network as the redirector gets them: the first byte picks
// the content kind, the second the format, then come the URI (up to the first line
// feed) and the body (or, for a follow-up, the wait token). The request service is
// the in-process one with an echo handler, so that well-formed requests run through
// the readers, the execution and the results writers.
#include "wirely_dynamicrequestredirector.h"

#include <Askwell_RequestInterfaces.h>
#include <Holdwell_ComObj.h>
#include <Tablora_DynamicRequests.h>
#include <ZEPT_Properties.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using Str = Textura::StringT<char>;

class EchoHandler : public Holdwell::UnknownImplBase, public Askwell::IDynamicRequestHandler
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    void HandleRequest(Holdwell::CoPtr<ZEPT::IEditProperties>& results,
                       Holdwell::CoPtrC<Askwell::IDynamicRequest> request, Holdwell::CoPtr<IUnknown>) override
    {
        results = ZEPT::CreateEditProperties();
        if (request->GetParams())
            ZEPT::CopyProperties(results, request->GetParams());
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<Askwell::IDynamicRequestHandler>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

Holdwell::CoPtr<Wirely::IHttpServerRequestHandler> Redirector()
{
    static Holdwell::CoPtr<Wirely::IHttpServerRequestHandler> redirector = [] {
        const Holdwell::CoPtr<Askwell::IDynamicRequestService> service =
            Tablora::CreateDynamicRequestService(nullptr);
        Holdwell::CoPtr<Askwell::IDynamicRequestHandlerBinder>(service)->BindHandler(
            u"Test/Echo",
            Holdwell::CoPtr<Askwell::IDynamicRequestHandler>(new Holdwell::UnknownImplT<EchoHandler>));
        return Wirely::CreateDynamicRequestRedirector(service);
    }();
    return redirector;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    static const char* const kKinds[] = {"Dynamic-Request", "dynamic-request", "Dynamic-Request-Wait",
                                         "Other"};
    static const char* const kFormats[] = {"MoskXML", "SOAP", "moskxml", "soap", "XML"};
    const std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::size_t line = rest.find('\n');
    const std::string uri = line == std::string::npos ? "Test/Echo" : rest.substr(0, line);
    const std::string body = line == std::string::npos ? rest : rest.substr(line + 1);

    Wirely::HttpRequest request;
    request.SetURI(Str(uri.c_str(), static_cast<int>(uri.size())));
    const char* kind = kKinds[data[0] % 4];
    request.SetHeader("X-Content-Kind", kind);
    request.SetHeader("X-Content-Format", kFormats[data[1] % 5]);
    if (data[0] % 4 == 2)
        request.SetHeader("X-Wait-Token", Str(body.c_str(), static_cast<int>(body.size())));
    else
        request.SetBody(Str(body.c_str(), static_cast<int>(body.size())));
    Wirely::HttpResponse response;
    try {
        const Wirely::HttpHandlerResultEnum result = Redirector()->HandleRequest(request, response);
        // A request taken is answered with a kind: results, error, wait or refusal.
        if (result != Wirely::httpNotHandled && !response.ContainsHeader("X-Content-Kind"))
            std::abort();
    } catch (const std::exception&) {
        // A follow-up without a token raises to the HTTP server, which answers it.
    }
    return 0;
}
