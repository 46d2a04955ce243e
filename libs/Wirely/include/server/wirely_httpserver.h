// The HTTP server: a TCP listener, one reader of the heads of new connections, a
// response thread for each connection whose head has come, a chain of request
// handlers, the server's listeners, and the answers the server gives itself
// (exception, error and busy answers).
//
// Against peers that hold on to connections (see HttpServerLimits): the heads of new
// connections are read by one thread over epoll, so a client that sends its head
// slowly holds no response thread; each peer address has a bound on its connections
// still sending their heads and on its connections in all (a connection beyond either
// is closed at once); a body is bound before a byte of it is read, by the chain's
// handlers (IHttpServerBodyBound) and by what the bodies of all connections hold
// together; it must come at a least rate, and it is inflated only into its bound. A
// connection whose set-up fails is closed, the failure reported to the listeners
// (IHttpServerFaultEvents), and the accept loop goes on.
//
// The server's own answers (each also carries the default headers of every response:
// `Content-Type: text/xml; charset="utf-8"` unless the handler set one, and
// "Accept-Encoding" and "X-Accept-Encoding" "identity;deflate"); the connection is
// closed after each:
//
//   case                               status  "X-Content-Kind"         body
//   two lengths, or a transfer coding  400     Http-Error-Response      empty
//   body encoding not supported        415     Http-Error-Response      empty
//   no handler took the request        500     Http-Response-Exception  "Request not handled"
//   a handler or the server threw      500     Http-Response-Exception  the message
//   full, not accepting, or no room    500     Http-Response-Exception  text 1010 (busy), or the
//   for the body                                                        refusal's (SetRefusalAnswer)
//
// (400 Bad Request, 415 Unsupported Media Type, 500 Internal Server Error.)
// An exception answer carries "X-Exception-Code" when its code is not 0 (10 for busy,
// the refusal's own code).
// Bodies are deflated for requests whose "X-Accept-Encoding" holds "deflate" (not for
// a peer on the loopback interface when the limits say so).
#pragma once

#include "wirely_httpmessages.h"

#include <Faulter_ExceptionInfo.h>
#include <Holdwell_CoPtr.h>
#include <Textura_String.h>

#include <platform/com.h>

#include <cstdint>

namespace Wirely {

// The network error code of a busy server, sent in "X-Exception-Code".
inline constexpr int WIRELY_ERR_SERVERBUSY = 10;
inline constexpr int WIRELY_RESSTR_BASE = 1000;

enum HttpHandlerResultEnum : std::int32_t
{
    httpNotHandled = 0,    // not taken: the next handler is asked
    httpHandled = 1,       // answered; the connection ends
    httpHandledRepeat = 2, // answered; the connection is read for its next request
};

// Called from several response threads at once and outside every server lock. A
// handler that returns httpNotHandled leaves the response alone; one that raises gets
// the exception answer.
struct IHttpServerRequestHandler : IUnknown
{
    virtual HttpHandlerResultEnum HandleRequest(HttpRequest& request, HttpResponse& response) = 0;

protected:
    ~IHttpServerRequestHandler() = default;
};

// A listener of the server, registered at the server's event source (vosk::IEventList,
// reached through the server's QueryInterface). Events run under the server lock, one
// at a time across all connections.
struct IHttpServerEvents : IUnknown
{
    // A request was read and its body inflated, before any handler sees it.
    virtual void OnRequestRead(HttpRequest& request) = 0;
    // A response has its default headers and is about to be deflated and sent.
    virtual void OnResponseWrite(HttpResponse& response) = 0;
    // A connection failed; clearing or replacing `info` changes the exception answer
    // (none is sent when `info` is empty after every listener).
    virtual void OnException(Faulter::ExceptionInfoPtr& info) = 0;

protected:
    ~IHttpServerEvents() = default;
};

// A handler may also answer this interface (through its QueryInterface): the largest
// body it takes for a request, judged from the request's head before a byte of the
// body is read (a host refuses large bodies to clients that have not logged on). The
// server reads and inflates no more than the least bound of the chain's handlers and
// its own limits; a request that announces more gets the exception answer. Called on
// the response thread, outside every server lock, for every request.
struct IHttpServerBodyBound : IUnknown
{
    // `head` has the request line and the headers, no body. -1: no bound of its own.
    virtual std::int64_t GetMaxBodySize(const HttpRequest& head) = 0;

protected:
    ~IHttpServerBodyBound() = default;
};

// A listener of the connections the server closes at once, registered at the event
// source as IHttpServerEvents are: setting one up failed (a thread or memory could not
// be had), or its peer address has its bound. Each kind is reported at most once a
// minute, with the count of those since its last report. Runs under the server lock.
struct IHttpServerFaultEvents : IUnknown
{
    virtual void OnConnectionFault(const Textura::StringT<char>& text) = 0;

protected:
    ~IHttpServerFaultEvents() = default;
};

// Bounds of the server's connections. Times are milliseconds; 0 means no bound.
struct HttpServerLimits
{
    // Response threads at once. A connection beyond gets the busy answer when no place
    // has come free within half a second (a client that read its answer may connect
    // again before the thread that served it has left).
    int MaxConnections = 512;
    int HeaderTimeout = 10000; // from the accept, or the start of a request, to the end of its headers
    int IdleTimeout = 30000; // each receive of a body, and the wait for a repeated connection's next request
    int SendTimeout = 30000; // each send
    int BusyTimeout = 2000;  // reading and answering one connection on the busy path
    int MaxBusyQueue = 64;   // connections waiting for the busy answer; one more is closed at once
    std::int64_t MaxBodySize = std::int64_t(64) << 20; // a request body, inflated or not
    // The bodies of all connections together, read and inflated; a body that does not
    // fit waits up to BodyWait for room, then gets the busy answer.
    std::int64_t MaxBodyBytesInAll = std::int64_t(256) << 20;
    int BodyWait = 2000;
    // A body takes at most IdleTimeout plus its length at this rate (bytes a second).
    int MinBodyRate = 4096;
    // Per peer address: connections still sending their head, and connections in all
    // (sending their head, served, or waiting for the busy answer); one beyond either is
    // closed at once.
    int MaxHeadsPerAddress = 32;
    int MaxConnectionsPerAddress = 128;
    // Connections still sending their head, of all addresses; one beyond is closed at
    // once (each holds a descriptor and up to 80 KB).
    int MaxHeads = 4096;
    // false: a peer on the loopback interface gets plain answers even when it accepts
    // deflated ones (it reads either); deflating there costs time and saves nothing.
    bool DeflateForLoopbackPeers = true;
};

// Operations up to TerminateResponseThreads take the server lock for their run.
struct IHttpServer : IUnknown
{
    // true: the handler goes to the end of the chain (a handler present is moved there);
    // false: it is removed. The chain holds no reference: the owner detaches a handler
    // before it lets it go (a handler being called is held for the call).
    virtual void AttachRequestHandler(Holdwell::CoPtr<IHttpServerRequestHandler> handler, bool attach) = 0;
    virtual bool GetAcceptRequests() = 0;
    // The listener's creation port; -1 when not started.
    virtual int GetPort() = 0;
    virtual bool IsRunning() = 0;
    // false: every new connection gets the refusal answer (below); running connections
    // go on.
    virtual void SetAcceptRequests(bool accept) = 0;
    // What a connection refused while requests are not accepted is answered: the
    // exception answer with `code` (not 0) and `message`; code 0, as at the start: the
    // busy answer. A connection refused for a full server always gets the busy answer.
    virtual void SetRefusalAnswer(int code, const Textura::StringT<char>& message) = 0;
    // Stops a running listener, listens on `port` (on all local IPv4 addresses, or only
    // on `bindAddress` when that is not empty) and accepts requests. A failure to bind
    // is raised and leaves the server stopped.
    virtual void Start(int port, const Textura::StringT<char>& bindAddress) = 0;
    // Stops and releases the listener; response threads go on.
    virtual void Stop() = 0;
    // Asks every response thread to end: a connection waiting for its next request ends
    // now, one inside a request ends after it. Does not wait.
    virtual void TerminateResponseThreads() = 0;
    // Waits up to `timeout` ms until no response thread runs; then shuts the connection
    // of every thread still running (its waits and writes end at once, a handler's call
    // is finished, its answer not sent) and returns.
    virtual void WaitForResponseThreads(std::uint32_t timeout) = 0;
    // The port the listener is bound to (the platform's pick for port 0); -1 when not
    // listening.
    virtual int GetBoundPort() = 0;
    virtual HttpServerLimits GetLimits() = 0;
    // Only while stopped (a running server raises); connections started later use them.
    virtual void SetLimits(const HttpServerLimits& limits) = 0;

    void Start(int port) { Start(port, Textura::StringT<char>()); }

protected:
    ~IHttpServer() = default;
};

// A server that is not started: not accepting requests, no handlers, no listeners.
Holdwell::CoPtr<IHttpServer> CreateHttpServer(const HttpServerLimits& limits = HttpServerLimits());

// Turns `response` into the exception answer: 500 "Internal Server Error",
// "X-Content-Kind: Http-Response-Exception", "X-Exception-Code" when `code` is not 0,
// the message as body.
void FillHttpResponseException(HttpResponse& response, int code, const Textura::StringT<char>& message);

// The busy answer: the exception answer with code WIRELY_ERR_SERVERBUSY and the busy
// text of the library's string table.
void FillHttpResponseBusy(HttpResponse& response);

} // namespace Wirely

PLATFORM_DEFINE_UUID(Wirely::IHttpServer, 0x4022F36E, 0xC25A, 0x4D0A, 0x85, 0x02, 0x82, 0x34, 0xD1, 0xF8,
                     0xC1, 0xD5);
PLATFORM_DEFINE_UUID(Wirely::IHttpServerRequestHandler, 0xA7FC4F5D, 0xBFCE, 0x4491, 0x82, 0x66, 0xE4, 0x17,
                     0xDE, 0x7A, 0x76, 0x85);
PLATFORM_DEFINE_UUID(Wirely::IHttpServerEvents, 0xE09FF10B, 0x0701, 0x49B7, 0x91, 0xE1, 0x05, 0xD8, 0xED,
                     0x34, 0x2A, 0x33);
PLATFORM_DEFINE_UUID(Wirely::IHttpServerBodyBound, 0x5B0E7C62, 0x3D14, 0x4A8F, 0x9C, 0x27, 0x61, 0xE0, 0x4B,
                     0x93, 0xD5, 0x18);
PLATFORM_DEFINE_UUID(Wirely::IHttpServerFaultEvents, 0x8E21A4D3, 0x6F70, 0x4C5B, 0xA1, 0x9E, 0x2D, 0x7C, 0x05,
                     0xB6, 0x48, 0xF1);
