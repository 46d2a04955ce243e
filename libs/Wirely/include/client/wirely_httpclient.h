// The HTTP client: one request and one response per call, to the server its connection
// settings name, directly or through a web proxy.
//
// Settings (read at each call; wide keys compared exactly):
//   "Host"           a URL, or "host:port"; port 80 when it names none
//   "Port"           replaces the URL's port when it reads as a number
//   "ConnTimeout"    connect time-out in ms (20,000 when absent or no number)
//   "ReceiveTimeout" how long one read of an answer may wait, in ms (300,000 when absent
//                    or no number; 0: no bound); a longer wait raises the time-out 10060.
//                    It bounds the wait for the answer's first byte, however long the
//                    server works on the request.
//   "HeadTimeout"    from the answer's first byte to the end of its headers, in ms
//                    (30,000; 0: no bound); later raises 10060
//   "BodyTimeout"    from the end of the headers to the end of the body, in ms (300,000;
//                    0: no bound); later raises 10060
//   "MaxBodySize"    the largest answer body in bytes, inflated or not (64 MiB default)
//
// The client sends a copy of the caller's request that carries "X-Content-Kind"
// "Request" and the XML content type unless the caller set them, and always
// "Accept-Encoding" and "X-Accept-Encoding" "identity;deflate" and "Host" (the host
// name alone). Request bodies are deflated once the last answer's "X-Accept-Encoding"
// contained "deflate"; deflated answers are inflated. No redirection is followed: a
// 3xx answer with a "location" raises an error that names the location (following it
// would send the request, a logon's credential included, to any host the answer names).
// A call returns only with a 2xx answer or one whose "X-Content-Kind" names a kind
// the caller reads itself; everything else raises.
#pragma once

#include "wirely_httpmessages.h"
#include "wirely_netsocket.h"
#include "wirely_webproxy.h"

#include <Faulter_ExceptionInfo.h>
#include <Holdwell_CoPtr.h>
#include <Lexmoor_ConnectionString.h>

#include <platform/com.h>

namespace Wirely {

// One call at a time per client (a nested call raises "!m_bSendingRequest"); the client
// takes no lock, so threads that share one serialize their calls. Listeners
// (IHttpClientEvents) register at the client's vosk::IEventSource, which the client
// answers through QueryInterface, and run on the calling thread.
struct IHttpClient : IUnknown
{
    virtual Lexmoor::ConnectionString GetConnectionString() const = 0;
    // Empty without a proxy.
    virtual Holdwell::CoPtrC<IWebProxy> GetWebProxy() const = 0;
    // Over a new connection, closed when the call ends.
    virtual void SendRequest(const HttpRequest& request, HttpResponse& response) = 0;
    // Over `socket` when it is set (used as it is), else over a new connection that is
    // left in `socket` for the caller's next request, also when the exchange fails.
    // `request` is never changed; `response` is replaced whole.
    virtual void SendRequest(const HttpRequest& request, HttpResponse& response,
                             Holdwell::CoPtr<INetSocket>& socket) = 0;
    virtual void SetConnectionString(const Lexmoor::ConnectionString& settings) = 0;
    // An empty pointer: no proxy.
    virtual void SetWebProxy(Holdwell::CoPtrC<IWebProxy> proxy) = 0;

protected:
    ~IHttpClient() = default;
};

struct IHttpClientProvider : IUnknown
{
    virtual Holdwell::CoPtr<IHttpClient> GetHttpClient() = 0;

protected:
    ~IHttpClientProvider() = default;
};

// A listener of a client. Each operation may raise to fail the call.
struct IHttpClientEvents : IUnknown
{
    // After an answer was read and accepted.
    virtual void OnResponseRead(const HttpResponse& response) = 0;
    // Before the request is compressed and sent; `request` is the client's copy.
    virtual void OnRequestWrite(HttpRequest& request) = 0;
    // After a failed connect; emptying `error` ends the call as a user abort, and the
    // listeners after it are not asked.
    virtual void OnConnectException(const HttpRequest& request, Faulter::ExceptionInfoPtr& error) = 0;

protected:
    ~IHttpClientEvents() = default;
};

// A client with empty settings, no proxy and no listeners.
Holdwell::CoPtr<IHttpClient> CreateHttpClient();
// A client aggregated by `outer`: the result is its inner (non-delegating) IUnknown,
// whose QueryInterface answers the client's interfaces (they count on `outer`) and
// whose last Release ends the client.
Holdwell::CoPtr<IUnknown> CreateHttpClient(IUnknown* outer);

} // namespace Wirely

PLATFORM_DEFINE_UUID(Wirely::IHttpClient, 0x97AC15F4, 0xB190, 0x4425, 0x94, 0xB7, 0x48, 0x42, 0x88, 0xD7,
                     0x14, 0xD2);
PLATFORM_DEFINE_UUID(Wirely::IHttpClientProvider, 0xBE98854F, 0x701A, 0x47E5, 0xA5, 0x23, 0x41, 0x2E, 0x3D,
                     0xA5, 0x40, 0xD9);
PLATFORM_DEFINE_UUID(Wirely::IHttpClientEvents, 0x64CA24B6, 0x657F, 0x41B5, 0x95, 0xA3, 0x2F, 0xD8, 0x91,
                     0xD7, 0x06, 0x3D);
