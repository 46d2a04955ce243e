// Keep-alive round trips through ClientRequest::Execute on a logged-on connection,
// against libcurl posting the same envelope bytes and headers to the same server:
// both with a new connection per request over HTTP/1.0, 10,000 requests each on one
// thread. The server is the real document server on loopback (KelmarNetSrv over an
// SQLite store), on which the client has logged on; libcurl sends the session id of
// that logon. Prints both rates and the ratio of the times per request (target: at
// most 1.3).
#include <Holdwell_RefObject.h>
#include <kelmar/testing/LoopbackKelmarServer.h>
#include <kelmarnetcli_netconnection.h>
#include <kelmarnetcli_request_keepalive.h>

#include <benchmark/benchmark.h>
#include <kelmar/bench/RatioReporter.h>
#include <curl/curl.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using KelmarTest::LoopbackKelmarServer;
constexpr int kRequests = 10000;

// Started once; each benchmark logs on a session of its own.
LoopbackKelmarServer& Server()
{
    static LoopbackKelmarServer server({{"U-KIM", "kim", "secret"}}, true);
    static const bool started = [] {
        server.Start();
        return true;
    }();
    (void)started;
    return server;
}

KelmarNetCli::NetConnectionPtr LoggedOn()
{
    KelmarNetCli::NetConnectionPtr connection = KelmarNetCli::CreateNetConnection();
    connection->Open(Server().ConnectionString("kim", "secret"), u"UserLogon");
    return connection;
}

std::string SessionOf(const KelmarNetCli::NetConnection& connection)
{
    const Textura::StringT<char16_t> id = connection.GetSessionID().GetString();
    std::string text;
    for (int i = 0; i < id.Length(); ++i)
        text += static_cast<char>(id[i]);
    return text;
}

void BM_KeepAliveRoundTrip(benchmark::State& state)
{
    const KelmarNetCli::NetConnectionPtr connection = LoggedOn();
    for (auto _ : state) {
        Holdwell::AutoObject<KelmarNetCli::Requests::KeepAlive::Request, Holdwell::RefObject> keepAlive(
            connection.Get());
        if (!keepAlive.Execute(true))
            state.SkipWithError("keep-alive failed");
    }
    state.SetItemsProcessed(state.iterations());
    connection->Close(KelmarNetCli::crNormal);
}
BENCHMARK(BM_KeepAliveRoundTrip)->Iterations(kRequests)->UseRealTime()->Unit(benchmark::kMicrosecond);

size_t Collect(char* data, size_t size, size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

void BM_KeepAliveRoundTrip__libcurl(benchmark::State& state)
{
    const KelmarNetCli::NetConnectionPtr connection = LoggedOn();
    const std::string session = SessionOf(*connection);
    const std::string url = "http://127.0.0.1:" + std::to_string(Server().Port()) + "/";
    const std::string version = Server().ServerVersion();
    const std::string id = "0F0E0D0C-0B0A-0908-0706-050403020100";
    const std::string body =
        "<Request ID=\"" + id + "\" SessionID=\"" + session + "\" Type=\"KeepAlive\">\r\n</Request>\r\n\r\n";
    curl_slist* headers = nullptr;
    for (const std::string& header :
         {std::string("X-Content-Kind: Kelmar-Request"), std::string("X-Kelmar-Protocol-Version: 1.0"),
          std::string("Content-Type: text/xml; charset=\"utf-8\""),

          std::string("X-Accept-Encoding: identity;deflate"), "X-Kelmar-Session-ID: " + session,
          "X-ClientVersion: " + version, std::string("Expect:")})
        headers = curl_slist_append(headers, header.c_str());
    std::string answer;
    for (auto _ : state) {
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
        curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        // The server deflates its answers as it does for our client; libcurl inflates them.
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "deflate");
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
        answer.clear();
        const CURLcode result = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(curl);
        if (result != CURLE_OK || status != 200 || answer.find("Result=\"Success\"") == std::string::npos) {
            std::fprintf(stderr, "libcurl: %s, status %ld, answer %s\n", curl_easy_strerror(result), status,
                         answer.substr(0, 200).c_str());
            state.SkipWithError("libcurl exchange failed");
            break;
        }
    }
    curl_slist_free_all(headers);
    state.SetItemsProcessed(state.iterations());
    connection->Close(KelmarNetCli::crNormal);
}
BENCHMARK(BM_KeepAliveRoundTrip__libcurl)
    ->Iterations(kRequests)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

using RatioReporter = KelmarBench::RealTimeReporter;

} // namespace

int main(int argc, char** argv)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.SecondsOf("BM_KeepAliveRoundTrip");
    const double peer = reporter.SecondsOf("BM_KeepAliveRoundTrip__libcurl");
    if (ours > 0 && peer > 0) {
        std::printf("KelmarNetCli: %.0f requests/s, libcurl: %.0f requests/s\n", 1 / ours, 1 / peer);
        std::printf("ratio of the time per request KelmarNetCli/libcurl: %.2f (target: at most 1.3)\n",
                    ours / peer);
    }
    benchmark::Shutdown();
    curl_global_cleanup();
    return 0;
}
