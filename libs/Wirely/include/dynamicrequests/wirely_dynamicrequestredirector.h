// Dynamic requests over HTTP, the server half: a request handler of the HTTP server
// that runs each dynamic request ("X-Content-Kind" "Dynamic-Request", "X-Content-Format"
// "SOAP" or "MoskXML", any letter case) on a work thread of its own against a request
// service, and answers within the wait time or with a wait answer whose token a
// follow-up ("Dynamic-Request-Wait") hands back. The exchange is the table of
// wirely_dynamicrequests.h.
//
// A wait token is 32 hexadecimal digits from the system's random source; a follow-up
// is matched by its exact text. "Wait token '<token>' not found" answers any other.
#pragma once

#include "wirely_httpserver.h"

#include <Askwell_RequestInterfaces.h>
#include <Holdwell_CoPtr.h>

#include <platform/com.h>

namespace Wirely {

// A listener of a redirector, registered at its vosk::IEventSource. Both run on the
// request's work thread, inside its COM apartment, with the request as received and
// the response the thread builds. A listener that raises in BeforeHandleRequest
// refuses the request: the answer is the HTTP server's exception answer with the
// failure's message and code, and AfterHandleRequest is not called.
struct IHttpServerRequestHandlerEvents : IUnknown
{
    virtual void AfterHandleRequest(HttpRequest& request, HttpResponse& response) = 0;
    virtual void BeforeHandleRequest(HttpRequest& request, HttpResponse& response) = 0;

protected:
    ~IHttpServerRequestHandlerEvents() = default;
};

// Times in milliseconds.
struct DynamicRequestRedirectorSettings
{
    int WaitTime = 5000; // a request running longer gets the wait answer
    // An ended request whose answer no follow-up collected within this time is dropped.
    int UncollectedAnswerTimeout = 60000;
    // Work threads running at once; a request beyond gets the HTTP server's busy answer.
    int MaxWorkThreads = 64;
};

// The redirector holds the service. The HTTP server's chain holds no reference, so the
// owner keeps the redirector while it is attached; work threads hold it until they end.
Holdwell::CoPtr<IHttpServerRequestHandler> CreateDynamicRequestRedirector(
    Holdwell::CoPtr<Askwell::IDynamicRequestService> service,
    const DynamicRequestRedirectorSettings& settings = DynamicRequestRedirectorSettings());

} // namespace Wirely

PLATFORM_DEFINE_UUID(Wirely::IHttpServerRequestHandlerEvents, 0x3806715A, 0x17ED, 0x4163, 0xA6, 0x51, 0x36,
                     0xD4, 0xC9, 0x47, 0xC5, 0x2C);
