// Requests per second of the HTTP server on loopback, against lighttpd serving the same
// 13 bytes as a static file with keep-alive off. Both are loaded by the same bounded
// client loop (wirely_httpload.h): 8 threads of 2,500 requests each, a new connection per request (as the
// network client makes them), at most 60 s per server. Prints both rates and the ratio.
#include "wirely_httpload.h"

#include <wirely_httpserver.h>

#include <Holdwell_ComObj.h>

namespace {

using namespace WirelyBench;

const char kBody[] = "Hello, world!";

class HelloHandler : public Holdwell::UnknownImplBase, public Wirely::IHttpServerRequestHandler
{
public:
    Wirely::HttpHandlerResultEnum HandleRequest(Wirely::HttpRequest&, Wirely::HttpResponse& response) override
    {
        response.SetStatusCode(200);
        response.SetStatusExplanation("OK");
        response.SetBody(kBody);
        return Wirely::httpHandled;
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        return Holdwell::AnswerInterface<Wirely::IHttpServerRequestHandler>(iid, this, object)
                   ? S_OK
                   : E_NOINTERFACE;
    }
};

} // namespace

int main()
{
    Run ours;
    {
        // The chain holds no reference: the handler lives as long as the server here.
        const Holdwell::CoPtr<Wirely::IHttpServerRequestHandler> handler(
            new Holdwell::UnknownImplT<HelloHandler>);
        const Holdwell::CoPtr<Wirely::IHttpServer> server = Wirely::CreateHttpServer();
        server->AttachRequestHandler(handler, true);
        server->Start(0, "127.0.0.1");
        Wirely::HttpRequest request;
        request.SetMethod("POST");
        request.SetURI("hello");
        ours = Load(server->GetBoundPort(), request, kBody);
        server->SetAcceptRequests(false);
        server->TerminateResponseThreads();
        server->WaitForResponseThreads(30000);
        server->Stop();
    }
    Run peer;
    {
        const Lighttpd lighttpd("wirely_bench", "hello.txt", kBody, "text/plain");
        if (!lighttpd.IsRunning()) {
            std::fprintf(stderr, "lighttpd did not start (is the Debian package lighttpd installed?)\n");
            return 1;
        }
        Wirely::HttpRequest request;
        request.SetMethod("GET");
        request.SetURI("hello.txt");
        peer = Load(lighttpd.GetPort(), request, kBody);
    }
    Print("Wirely", ours);
    Print("lighttpd", peer);
    const double ratio = peer.Rate() > 0 ? ours.Rate() / peer.Rate() : 0;
    std::printf("ratio Wirely/lighttpd: %.2f (target: at least 0.50)\n", ratio);
    return 0;
}
