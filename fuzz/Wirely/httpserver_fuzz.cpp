// The HTTP server on any bytes a client sends: the request is read (request line,
// headers, body, inflating), handed to a handler that echoes it, and answered, or the
// connection fails with an answer of the server's own; the server never stops serving.
#include <wirely_httpserver.h>
#include <wirely_netsocket.h>

#include <Holdwell_ComObj.h>

#include <cstdint>
#include <cstdlib>

namespace {

class Echo : public Holdwell::UnknownImplBase, public Wirely::IHttpServerRequestHandler
{
public:
    Wirely::HttpHandlerResultEnum HandleRequest(Wirely::HttpRequest& request,
                                                Wirely::HttpResponse& response) override
    {
        response.SetBody(request.GetBody());
        return request.GetURI().Length() % 2 ? Wirely::httpHandledRepeat : Wirely::httpHandled;
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        return Holdwell::AnswerInterface<Wirely::IHttpServerRequestHandler>(iid, this, object)
                   ? S_OK
                   : E_NOINTERFACE;
    }
};

Holdwell::CoPtr<Wirely::IHttpServer> StartServer()
{
    Wirely::HttpServerLimits limits;
    limits.HeaderTimeout = 500;
    limits.IdleTimeout = 500;
    limits.SendTimeout = 500;
    limits.MaxBodySize = 1 << 20;
    Holdwell::CoPtr<Wirely::IHttpServer> server = Wirely::CreateHttpServer(limits);
    // The chain holds no reference; the handler stays for the life of the process.
    static const Holdwell::CoPtr<Wirely::IHttpServerRequestHandler> echo(new Holdwell::UnknownImplT<Echo>);
    server->AttachRequestHandler(echo, true);
    server->Start(0, "127.0.0.1");
    return server;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // What fits the loopback buffers, so that the whole input is sent before reading.
    if (size > 65536)
        return 0;
    static const Holdwell::CoPtr<Wirely::IHttpServer> server = StartServer();
    auto client = Wirely::CreateClientSocket("127.0.0.1", server->GetBoundPort(), 2000);
    client->SetBlocking(true);
    client->SetReceiveTimeout(5000);
    const char* bytes = reinterpret_cast<const char*>(data);
    int left = static_cast<int>(size);
    while (left > 0) {
        const int sent = client->Send(bytes, left, 0);
        bytes += sent;
        left -= sent;
    }
    client->SendEOF(); // reads the answers until the server closes (bounded at 5 s)
    client->Close();
    if (!server->IsRunning())
        std::abort();
    return 0;
}
