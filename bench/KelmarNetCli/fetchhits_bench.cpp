// Two hit fetches over loopback against libcurl posting the same request bytes to the
// same server and parsing the answer with libxml2's SAX parser with empty handlers:
//
//   BM_NetFetchDocumentHits1000   one "IndexQueryCursorFetchElements2" batch of 1,000
//                                 document hits, each made by CreateDocumentHit into
//                                 the inserter
//   BM_NetFetchTermHits500        one term-hit fetch ("cfmGet", forward) of 500 hits,
//                                 each made by CreateTermHit into the inserter
//
// The server is the real document server over an SQLite store with a live index of
// 1,000 documents: every one holds "every", the odd ones "odd" (500 term hits). Each
// batch is collected from a fetch task of its own (the query and the fetch run as
// tasks and are followed to their end outside the timing), each term-hit fetch runs
// on a cursor of its own; tasks and cursors are released outside the timing. 1,000
// fetches each; prints the times and the ratios (target: each at most 1.5).
#include "loopbackclient.h"

#include <Holdwell_RefObject.h>
#include <kelmar/testing/LoopbackKelmarServer.h>
#include <kelmarnetcli_netdocumentservicebase.h>
#include <kelmarnetcli_netindex.h>
#include <kelmarnetcli_request_indexquerycursor_close.h>
#include <kelmarnetcli_request_indexquerycursor_fetchelements.h>
#include <kelmarnetcli_request_indexquerycursor_fetchelements2.h>
#include <kelmarnetcli_request_indexquerycursor_open.h>
#include <kelmarnetcli_request_indexquerycursor_open2.h>
#include <kelmarnetcli_request_indextermhitcursor_close.h>
#include <kelmarnetcli_request_indextermhitcursor_fetchelements.h>
#include <kelmarnetcli_request_indextermhitcursor_open.h>
#include <kelmarnetcli_request_taskstatus.h>
#include <kelmarnetcli_request_taskterminate.h>
#include <kelmarnetcli_session.h>

#include <kelmardoc_block.h>
#include <kelmardoc_field.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarIdx_IndexProxies.h>
#include <KelmarNetSrv_IndexServiceInterfaces.h>
#include <Tablora_ConnectionPool.h>
#include <vosk_Arrays.h>

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <kelmar/bench/RatioReporter.h>
#include <libxml/parser.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <thread>

namespace {

using KelmarTest::LoopbackKelmarServer;
namespace R = KelmarNetCli::Requests;
using String = Textura::StringT<char16_t>;
template <class T>
using Object = Holdwell::AutoObject<T, Holdwell::RefObject>;
constexpr int kFetches = 1000;
constexpr int kDocuments = 1000;
constexpr int kDocumentHits = 1000;
constexpr int kTermHits = 500;

const char* const kDefinitions =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Name=\"Loopback\">\n"
    "  <kx:Tags><kx:Tag ID=\"NUM\"/><kx:Tag ID=\"TITLE\" Size=\"100\"/></kx:Tags>\n"
    "  <kx:IndexDefs><kx:IndexDef ID=\"Main\"><kx:IndexSections>"
    "<kx:IndexSection ID=\"TI\" Delimiters=\" \"><kx:DisplayLabel Language=\"0x409\" Value=\"Title\"/>"
    "</kx:IndexSection></kx:IndexSections></kx:IndexDef></kx:IndexDefs>\n"
    "  <kx:Segments>\n"
    "    <kx:Segment ID=\"DOC\" KeyTag=\"NUM\" TitleTag1=\"TITLE\">\n"
    "      <kx:FieldDefs><kx:FieldDef Tag=\"NUM\"/><kx:FieldDef Tag=\"TITLE\">"
    "<kx:IndexEntry Section=\"TI\"/></kx:FieldDef></kx:FieldDefs>\n"
    "    </kx:Segment>\n"
    "  </kx:Segments>\n"
    "  <kx:DocumentDefs>\n"
    "    <kx:DocumentDef SqlDest=\"KNS_DEEDS\"><kx:BlockDef ID=\"DOC\" Segment=\"DOC\"/></kx:DocumentDef>\n"
    "  </kx:DocumentDefs>\n"
    "</kx:DefinitionSet>\n";

using KelmarNetCliBench::Narrow;
using KelmarNetCliBench::Wide;

// A query's fetch task, followed to its end, with what releases it.
struct HitTask
{
    Vexbind::COMID open;
    String cursor;
    Vexbind::COMID fetch;
};

// The server with its index, a logged-on client session and the index opened
// through it; made in main before the benchmarks and ended there after them.
struct Setup
{
    Setup() : server({{"U-KIM", "kim", "secret"}}, true, kDefinitions)
    {
        server.Start();
        const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions = server.ReadDefinitions();
        session = KelmarNetCliBench::LogOnKim(server, definitions);

        const Holdwell::CoPtr<vosk::IServiceEnvironment> services =
            server.Server().GetSession()->GetServices();
        const Tablora::ReserveConnectionForThread reservation(
            services->GetService<Tablora::IConnectionProvider>());
        const Holdwell::CoPtr<KelmarNetSrv::IServerIndexService> indexes =
            services->GetService<KelmarNetSrv::IServerIndexService>();
        indexes->SyncRemoteIndexDefinition(
            Holdwell::CoPtr<KelmarIdx::IRemoteIndexProxy>(
                KelmarIdx::RemoteIndexProxy::Create(u"Main", u"Main", u"Main", true)),
            Wide(server.FolderPath("Main.kix").string()));
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
        definitions->FindDocumentDef(u"DOC", def);
        auto& documents = dynamic_cast<KelmarNetCli::NetDocumentServiceBase&>(*session->GetDocumentService());
        for (int i = 1; i <= kDocuments; ++i) {
            char key[17];
            std::snprintf(key, sizeof key, "DOC     %08d", i);
            const std::string title =
                std::string("every ") + (i % 2 ? "odd" : "even") + " w" + std::to_string(i);
            const KelmarDoc::PersistentDocumentPtr document =
                documents.CreateDocument(def, KelmarDef::DocKey(Wide(key)));
            document->GetRootBlock()->CreateChildField(u"TITLE", Wide(title));
            documents.SaveDocument(document, Markwell::XMLUTF8);
            indexes->IndexDocument(document->GetKey());
        }
        index = KelmarNetCli::NetIndex::Create();
        index->ConnectToRemoteIndex(session->GetServices(), u"Main");
        connection = index->GetConnection();
        query = Holdwell::CoPtrC<KelmarIdx::IIndexQuery>(KelmarIdx::IndexQuery::Create(
            u"Title[TI] = 'every'", Holdwell::CoPtr<IUnknown>(), KelmarIdx::ccCaseInsensitive,
            Holdwell::CoPtr<vosk::IQueryTerminateStatus>(), false));
    }

    void Follow(const Vexbind::COMID& task) const
    {
        Object<R::TaskStatus::Request> status(connection.Get(), task);
        for (;;) {
            status.Execute(true);
            int min = 0, max = 0, current = 0;
            status.GetProgress(min, max, current);
            if (current == max)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The query run and all its hits read by a fetch task, ready to be collected.
    HitTask PrepareHits() const
    {
        HitTask task;
        Object<R::IndexQueryCursorOpen::Request> open(index.Get(), query);
        open.Execute(true);
        task.open = open.GetTaskID();
        Follow(task.open);
        Object<R::IndexQueryCursorOpen2::Request> open2(connection.Get(), task.open);
        open2.Execute(true);
        task.cursor = open2.GetCursorID();
        Object<R::IndexQueryCursorFetchElements::Request> fetch(index.Get(), task.cursor, kDocumentHits);
        fetch.Execute(true);
        task.fetch = fetch.GetTaskID();
        Follow(task.fetch);
        return task;
    }
    // The tasks asked to end, then the cursor closed. An ended task leaves the server
    // within its wait step (500 ms) and counts against the client's bound of running
    // tasks until then, so at most kEnding of them are let pass at a time.
    void Release(const HitTask& task)
    {
        for (const Vexbind::COMID& id : {task.open, task.fetch}) {
            Object<R::TaskTerminate::Request> end(connection.Get(), id);
            end.Execute(true);
            ending.push_back(id);
        }
        Object<R::IndexQueryCursorClose::Request> close(index.Get(), task.cursor);
        close.Execute(true);
        while (ending.size() > kEnding) {
            Object<R::TaskStatus::Request> status(connection.Get(), ending.front());
            status.Execute(true);
            int min = 0, max = 0, current = 0;
            status.GetProgress(min, max, current);
            if (current < 0)
                ending.pop_front();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    String OpenTerm() const
    {
        Object<R::IndexTermHitCursorOpen::Request> open(
            index.Get(), KelmarIdx::DescriptorLocation(KelmarIdx::SectionSpec(u"Title", u"TI"), 0),
            KelmarIdx::TermUnit(u"odd", KelmarDef::ttText), KelmarNet::ocmBegin);
        open.Execute(true);
        return open.GetCursorID();
    }
    void CloseTerm(const String& cursor) const
    {
        Object<R::IndexTermHitCursorClose::Request> close(index.Get(), cursor);
        close.Execute(true);
    }

    LoopbackKelmarServer server;
    Holdwell::AutoPtr<KelmarNetCli::Session> session;
    Holdwell::CoPtr<KelmarNetCli::NetIndex> index;
    KelmarNetCli::NetConnectionPtr connection;
    Holdwell::CoPtrC<KelmarIdx::IIndexQuery> query;
    static constexpr std::size_t kEnding = 12;
    std::deque<Vexbind::COMID> ending;
};

Setup* g_pSetup = nullptr;

void BM_NetFetchDocumentHits1000(benchmark::State& state)
{
    vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>> target;
    vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>> inserter(&target);
    for (auto _ : state) {
        state.PauseTiming();
        const HitTask task = g_pSetup->PrepareHits();
        target.Empty();
        state.ResumeTiming();
        Object<R::IndexQueryCursorFetchElements2::Request> collect(g_pSetup->connection.Get(), task.fetch,
                                                                   kDocumentHits, &inserter);
        collect.Execute(true);
        state.PauseTiming();
        if (target.Count() != kDocumentHits)
            state.SkipWithError("the batch did not bring 1,000 document hits");
        g_pSetup->Release(task);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDocumentHits);
}
BENCHMARK(BM_NetFetchDocumentHits1000)->Iterations(kFetches)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_NetFetchTermHits500(benchmark::State& state)
{
    vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::ITermHit>> target;
    vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::ITermHit>> inserter(&target);
    for (auto _ : state) {
        state.PauseTiming();
        const String cursor = g_pSetup->OpenTerm();
        state.ResumeTiming();
        Object<R::IndexTermHitCursorFetchElements::Request> fetch(g_pSetup->index.Get(), cursor, &inserter,
                                                                  kTermHits, KelmarNet::cfmGet,
                                                                  KelmarNet::cdiForward, false);
        fetch.Execute(true);
        state.PauseTiming();
        if (target.Count() != kTermHits)
            state.SkipWithError("the fetch did not bring 500 term hits");
        g_pSetup->CloseTerm(cursor);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kTermHits);
}
BENCHMARK(BM_NetFetchTermHits500)->Iterations(kFetches)->UseRealTime()->Unit(benchmark::kMicrosecond);

size_t Collect(char* data, size_t size, size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// The peer's side: one POST of the envelope around `inner` as the client sends it, and
// the answer parsed with empty SAX handlers. False, with the cause printed, when the
// exchange failed or the answer lacks `expected`.
class CurlPeer
{
public:
    CurlPeer()
    {
        session = Narrow(g_pSetup->connection->GetSessionID().GetString());
        url = "http://127.0.0.1:" + std::to_string(g_pSetup->server.Port()) + "/";
        for (const std::string& header :
             {std::string("X-Content-Kind: Kelmar-Request"), std::string("X-Kelmar-Protocol-Version: 1.0"),
              std::string("Content-Type: text/xml; charset=\"utf-8\""),
              std::string("X-Accept-Encoding: identity;deflate"), "X-Kelmar-Session-ID: " + session,
              "X-ClientVersion: " + g_pSetup->server.ServerVersion(), std::string("Expect:")})
            headers = curl_slist_append(headers, header.c_str());
        std::memset(&handler, 0, sizeof handler);
    }
    ~CurlPeer() { curl_slist_free_all(headers); }

    std::string Body(const char* type, const std::string& inner) const
    {
        return "<Request ID=\"0F0E0D0C-0B0A-0908-0706-050403020100\" SessionID=\"" + session + "\" Type=\"" +
               type + "\">\r\n  " + inner + "\r\n</Request>\r\n\r\n";
    }
    bool Exchange(const std::string& body, const char* expected)
    {
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
        curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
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
        const int parsed =
            xmlSAXUserParseMemory(&handler, nullptr, answer.data(), static_cast<int>(answer.size()));
        if (result == CURLE_OK && status == 200 && parsed == 0 && answer.find(expected) != std::string::npos)
            return true;
        std::fprintf(stderr, "libcurl: %s, status %ld, answer %s\n", curl_easy_strerror(result), status,
                     answer.substr(0, 200).c_str());
        return false;
    }

private:
    std::string session;
    std::string url;
    curl_slist* headers = nullptr;
    xmlSAXHandler handler;
    std::string answer;
};

void BM_NetFetchDocumentHits1000__libcurl_libxml2(benchmark::State& state)
{
    CurlPeer peer;
    for (auto _ : state) {
        state.PauseTiming();
        const HitTask task = g_pSetup->PrepareHits();
        const std::string body = peer.Body("IndexQueryCursorFetchElements2",
                                           "<IndexQueryCursorFetchElements2 TaskID=\"" +
                                               Narrow(task.fetch.GetString()) + "\" Count=\"1000\"/>");
        state.ResumeTiming();
        const bool done = peer.Exchange(body, "<DocumentHit ");
        state.PauseTiming();
        g_pSetup->Release(task);
        if (!done) {
            state.SkipWithError("libcurl exchange failed");
            state.ResumeTiming();
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDocumentHits);
}
BENCHMARK(BM_NetFetchDocumentHits1000__libcurl_libxml2)
    ->Iterations(kFetches)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void BM_NetFetchTermHits500__libcurl_libxml2(benchmark::State& state)
{
    CurlPeer peer;
    for (auto _ : state) {
        state.PauseTiming();
        const String cursor = g_pSetup->OpenTerm();
        const std::string body =
            peer.Body("IndexTermHitCursorFetchElements",
                      "<IndexTermHitCursorFetchElements ID=\"" + Narrow(cursor) +
                          "\" Direction=\"cdiForward\" FetchMode=\"cfmGet\" Count=\"500\"/>");
        state.ResumeTiming();
        const bool done = peer.Exchange(body, "<TermHit ");
        state.PauseTiming();
        g_pSetup->CloseTerm(cursor);
        if (!done) {
            state.SkipWithError("libcurl exchange failed");
            state.ResumeTiming();
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kTermHits);
}
BENCHMARK(BM_NetFetchTermHits500__libcurl_libxml2)
    ->Iterations(kFetches)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

using RatioReporter = KelmarBench::RealTimeReporter;

} // namespace

int main(int argc, char** argv)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    xmlInitParser();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Setup setup;
    g_pSetup = &setup;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto find = [&](const std::string& prefix) {
        for (const auto& [name, value] : reporter.seconds)
            if (name.rfind(prefix, 0) == 0 && (name.size() == prefix.size() || name[prefix.size()] == '/'))
                return value;
        return 0.0;
    };
    for (const char* name : {"BM_NetFetchDocumentHits1000", "BM_NetFetchTermHits500"}) {
        const double ours = find(name);
        const double peer = find(std::string(name) + "__libcurl_libxml2");
        if (ours > 0 && peer > 0) {
            std::printf("%s: KelmarNetCli %.1f us per fetch, libcurl + libxml2 %.1f us per fetch\n", name,
                        ours * 1e6, peer * 1e6);
            std::printf(
                "ratio of the time per fetch KelmarNetCli/libcurl+libxml2: %.2f (target: at most 1.5)\n",
                ours / peer);
        }
    }
    g_pSetup = nullptr;
    benchmark::Shutdown();
    xmlCleanupParser();
    curl_global_cleanup();
    return 0;
}
