// Dynamic requests over HTTP, the client half: a request service whose requests travel
// as MoskXML in the body of an HTTP request and come back as results, as an error with
// its code, or, for a request that runs long, as a wait token that the client follows
// up on the same connection until the answer is final.
//
// The exchange, which the server half (wirely_dynamicrequestredirector.h) keeps too
// ("X-Content-Kind" compared ignoring case):
//
//   message        from    "X-Content-Kind"              other headers                 status  body
//   request        client  Dynamic-Request               Content-Type text/xml;        -       the request,
//   UTF-8
//                                                        charset="utf-8"; X-Content-
//                                                        Format MoskXML (or SOAP)
//   follow-up      client  Dynamic-Request-Wait          Content-Type; X-Wait-Token    -       empty
//   result         server  Dynamic-Response              Content-Type (SOAP:           200     the results
//                                                        application/soap+xml); X-Content-Format
//   wait           server  Dynamic-Response-Wait         Content-Type; X-Wait-Token    200     empty
//   error          server  Dynamic-Response-Exception    X-Exception-Code (not for 0); 500     MoskXML: the
//   message;
//                                                        SOAP: its Content-Type and            SOAP: a fault
//                                                        X-Content-Format
//   transport      server  Http-Response-Exception       (the HTTP server's)           500     the message
//
// The HTTP request's URI is the dynamic request's URI in UTF-8; a follow-up carries the
// same URI and the token of the first wait answer exactly as received.
#pragma once

#include <Askwell_RequestInterfaces.h>
#include <Holdwell_CoPtr.h>
#include <Textura_LightString.h>
#include <vosk_ServiceEnvironment.h>

#include <platform/com.h>

namespace Wirely {

// A listener of a client service, registered at the service's vosk::IEventSource.
// Runs on the thread that called Execute; a listener that raises fails the call.
struct IDynamicRequestServiceEvents : IUnknown
{
    // The request has finished, successfully or not.
    virtual void AfterExecute(Holdwell::CoPtr<Askwell::IDynamicRequest> request) = 0;
    // The request is about to be sent.
    virtual void BeforeExecute(Holdwell::CoPtr<Askwell::IDynamicRequest> request) = 0;
    // Once per wait slice while a long request waits between two follow-ups.
    virtual void WhileWaiting() = 0;

protected:
    ~IDynamicRequestServiceEvents() = default;
};

// Times in milliseconds.
struct DynamicRequestServiceSettings
{
    int PollInterval = 1000; // from a wait answer to the next follow-up
    int WaitSlice = 100;     // WhileWaiting is called once per slice of the interval
};

// A service whose requests take their HTTP client from the environment's
// IHttpClientProvider when they are made. The service also answers
// Holdwell::IGetThreadMutex: the transport lock, held around every single exchange
// (a caller may hold it across several). The environment owns the service and is not
// counted.
Holdwell::CoPtr<Askwell::IDynamicRequestService>
CreateDynamicRequestService(vosk::IServiceEnvironment* environment,
                            const DynamicRequestServiceSettings& settings = DynamicRequestServiceSettings());

// A reader that may take the results of one request straight from the bytes of their
// MoskXML body, for a caller that wants them in a form of its own and can tell the
// answers it expects by their bytes.
class IResultsBodyReader
{
public:
    // The body of a final MoskXML answer that holds results: true when the reader took
    // the results from it (the request's own results are then left as they were),
    // false to leave the body to the request's reader.
    virtual bool ReadResultsBody(const Textura::LightStringT<char>& body) = 0;

protected:
    ~IResultsBodyReader() = default;
};

// Runs a request of this service as its Execute does (the same exchange, listeners and
// errors), with `reader` offered the final MoskXML body first. Returns whether the
// reader took the results; false also for a request of another service, which runs its
// own Execute without the reader.
bool ExecuteWithResultsReader(const Holdwell::CoPtr<Askwell::IDynamicRequest>& request,
                              IResultsBodyReader& reader);

} // namespace Wirely

PLATFORM_DEFINE_UUID(Wirely::IDynamicRequestServiceEvents, 0xB9B22F15, 0xB0DD, 0x488C, 0x86, 0x2C, 0x15, 0x1A,
                     0x82, 0x98, 0x47, 0xDC);
