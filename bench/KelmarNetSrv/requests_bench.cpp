// Requests per second of the server's handler of framework requests on loopback:
// "KeepAlive" of one logged-on client (the reader finds the caller), against lighttpd
// serving the 40-byte answer envelope as a static file with keep-alive off. Both are
// loaded by the HTTP server's benchmark load (wirely_httpload.h): 8 threads of 2,500
// requests each, a new connection per request, at most 60 s per server. Prints both
// rates and the ratio.
#include "kelmarnetsrv_testing.h"
#include "wirely_httpload.h"

#include <kelmarnetsrv_xmlrequestreader.h>

namespace {

using namespace WirelyBench;

const char kAnswer[] = "<Response Result=\"Success\">\r\n</Response>";
const char kKeepAlive[] = "<Request Type=\"KeepAlive\"/>";

// The logged-on client: the calling thread has a caller.
class CallerReader : public KelmarNetSrv::XMLRequestReader
{
public:
    using XMLRequestReader::XMLRequestReader;

protected:
    bool FindCallerToken_(KelmarNetSrv::NetClientTokenPtr& token) override
    {
        token = nullptr;
        return true;
    }
};

class BenchServer : public KelmarNetSrv::Server
{
public:
    using Server::Server;
    Holdwell::AutoPtr<KelmarNetSrv::XMLRequestReader> CreateXMLRequestReader(const Wirely::HttpRequest&) override
    {
        return Holdwell::AutoPtr<KelmarNetSrv::XMLRequestReader>(new CallerReader(this));
    }
};

} // namespace

int main()
{
    Run ours;
    {
        KelmarNetSrvTest::ServerStore store;
        const Holdwell::CoPtr<BenchServer> server(new Holdwell::UnknownImplT<BenchServer>(false));
        server->SetSession(server->CreateSession());
        server->SetProductVersion_("");
        server->SetBindAddress("127.0.0.1");
        server->Start(0, store.LogonDef());
        Wirely::HttpRequest request;
        request.SetMethod("POST");
        request.SetURI("kelmar");
        request.SetHeader("X-Content-Kind", "Kelmar-Request");
        request.SetHeader("X-Kelmar-Protocol-Version", "1.0");
        request.SetBody(kKeepAlive);
        ours = Load(server->_GetPortNumber(), request, kAnswer);
        server->Stop();
    }
    Run peer;
    {
        const Lighttpd lighttpd("kelmarnetsrv_bench", "keepalive.xml", kAnswer, "text/xml");
        if (!lighttpd.IsRunning()) {
            std::fprintf(stderr, "lighttpd did not start (is the Debian package lighttpd installed?)\n");
            return 1;
        }
        Wirely::HttpRequest request;
        request.SetMethod("GET");
        request.SetURI("keepalive.xml");
        peer = Load(lighttpd.GetPort(), request, kAnswer);
    }
    Print("KelmarNetSrv", ours);
    Print("lighttpd", peer);
    const double ratio = peer.Rate() > 0 ? ours.Rate() / peer.Rate() : 0;
    std::printf("ratio KelmarNetSrv/lighttpd: %.2f (target: at least 0.50)\n", ratio);
    return 0;
}
