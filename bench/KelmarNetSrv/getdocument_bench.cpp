// Requests per second of "GetDocument" on loopback: one pooled deed of about 4 KB,
// asked for by one logged-on client who is no administrator ("kim"), each answer
// running the read check against the permission tables; against lighttpd serving the
// same answer bytes as a static file with keep-alive off. Both are loaded by the HTTP
// server's benchmark load (wirely_httpload.h): 8 threads of 2,500 requests each, a new
// connection per request, at most 60 s per server. Prints both rates and the ratio.
#include "kelmarnetsrv_documenttesting.h"
#include "wirely_httpload.h"

#include <string>

namespace {

using namespace WirelyBench;

} // namespace

int main()
{
    Run ours;
    std::string answer;
    {
        KelmarNetSrvTest::DocumentServer store;
        store.Start();
        const std::string key = store.Store(7, u"Charter of the mill");
        // Held here, the deed stays pooled for the whole run; thirty titles of 90
        // characters make its answer about 4 KB.
        const KelmarDoc::PersistentDocumentPtr held = store.Find(key);
        {
            const Tablora::ReserveConnectionForThread reservation(store.Provider());
            for (int i = 0; i < 30; ++i)
                held->GetRootBlock()->CreateChildField(
                    u"TITLE",
                    KelmarNetSrvTest::String(u"Charter of the mill at the river, with its rights of "
                                             u"water and way, and the meadow behind it."));
            held->Save(Markwell::XMLUTF8);
        }
        Wirely::HttpRequest request;
        request.SetMethod("POST");
        request.SetURI("kelmar");
        request.SetHeader("X-Content-Kind", "Kelmar-Request");
        request.SetHeader("X-Kelmar-Protocol-Version", "1.0");
        request.SetHeader("X-Kelmar-Session-ID", store.kim.sessionID.c_str());
        const std::string body = "<Request Type=\"GetDocument\"><Document Key=\"" + key + "\"/></Request>";
        request.SetBody(body.c_str());
        answer = store.Send(store.kim, "GetDocument", "<Document Key=\"" + key + "\"/>").body;
        if (answer.size() < 4000) {
            std::fprintf(stderr, "the answer has %zu bytes: %s\n", answer.size(), answer.c_str());
            return 1;
        }
        ours = Load(store.port, request, answer.c_str());
    }
    Run peer;
    {
        const Lighttpd lighttpd("kelmarnetsrv_getdocument_bench", "document.xml", answer.c_str(), "text/xml");
        if (!lighttpd.IsRunning()) {
            std::fprintf(stderr, "lighttpd did not start (is the Debian package lighttpd installed?)\n");
            return 1;
        }
        Wirely::HttpRequest request;
        request.SetMethod("GET");
        request.SetURI("document.xml");
        peer = Load(lighttpd.GetPort(), request, answer.c_str());
    }
    std::printf("answer: %zu bytes\n", answer.size());
    Print("KelmarNetSrv", ours);
    Print("lighttpd", peer);
    const double ratio = peer.Rate() > 0 ? ours.Rate() / peer.Rate() : 0;
    std::printf("ratio KelmarNetSrv/lighttpd: %.2f (target: at least 0.30)\n", ratio);
    return 0;
}
