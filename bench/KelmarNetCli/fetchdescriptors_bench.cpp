// One descriptor fetch of 500 descriptors ("cfmGet", forward) over loopback: the
// request written and sent, the answer read and 500 NetIndexDescriptor objects built
// into the inserter; against libcurl posting the same request bytes to the same
// server and parsing the answer with libxml2's SAX parser with empty handlers. The
// server is the real document server over an SQLite store with a live index of 50
// documents (600 descriptors in its one section). Each fetch runs on a cursor of its
// own, opened and closed outside the timing. 1,000 fetches each; prints both times
// and the ratio (target: at most 1.5).
#include "loopbackclient.h"

#include <Holdwell_RefObject.h>
#include <kelmar/testing/LoopbackKelmarServer.h>
#include <kelmarnetcli_netdocumentservicebase.h>
#include <kelmarnetcli_netindex.h>
#include <kelmarnetcli_request_indexdescriptorcursor_close.h>
#include <kelmarnetcli_request_indexdescriptorcursor_fetchelements.h>
#include <kelmarnetcli_request_indexdescriptorcursor_open.h>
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

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using KelmarTest::LoopbackKelmarServer;
namespace R = KelmarNetCli::Requests;
using String = Textura::StringT<char16_t>;
constexpr int kFetches = 1000;
// The libcurl benchmark has this number written out in its request text, so a change here must be
// made there too. It must also stay within the 600 descriptors that Setup creates.
constexpr int kCount = 500;

// Setup relies on these names: the index "Main", its section "TI", which takes its words from the
// TITLE field split at blanks, and the document "DOC" with the key field NUM.
const char* const kDefinitions =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Name=\"Loopback\">\n"
    "  <kx:Tags><kx:Tag ID=\"NUM\"/><kx:Tag ID=\"TITLE\" Size=\"100\"/></kx:Tags>\n"
    "  <kx:IndexDefs><kx:IndexDef ID=\"Main\"><kx:IndexSections>"
    "<kx:IndexSection ID=\"TI\" Delimiters=\" \"/></kx:IndexSections></kx:IndexDef></kx:IndexDefs>\n"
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

// The server with its index, a logged-on client session and the index opened
// through it; made in main before the benchmarks and ended there after them.
struct Setup
{
    Setup() : server({{"U-KIM", "kim", "secret"}}, true, kDefinitions)
    {
        // The server must be running before the definitions are read and the session is logged on,
        // as both work against it.
        server.Start();
        const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions = server.ReadDefinitions();
        session = KelmarNetCliBench::LogOnKim(server, definitions);

        const Holdwell::CoPtr<vosk::IServiceEnvironment> services =
            server.Server().GetSession()->GetServices();
        // Lives to the end of the constructor and so covers all the saving and indexing below.
        const Tablora::ReserveConnectionForThread reservation(
            services->GetService<Tablora::IConnectionProvider>());
        const Holdwell::CoPtr<KelmarNetSrv::IServerIndexService> indexes =
            services->GetService<KelmarNetSrv::IServerIndexService>();
        // Makes the index known to the server under the name "Main", before documents are indexed
        // and before the client connects to it by the same name.
        indexes->SyncRemoteIndexDefinition(
            Holdwell::CoPtr<KelmarIdx::IRemoteIndexProxy>(
                KelmarIdx::RemoteIndexProxy::Create(u"Main", u"Main", u"Main", true)),
            Wide(server.FolderPath("Main.kix").string()));
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
        definitions->FindDocumentDef(u"DOC", def);
        // The cast is to a reference, so a service of another type ends the setup with
        // std::bad_cast instead of a null pointer.
        auto& documents = dynamic_cast<KelmarNetCli::NetDocumentServiceBase&>(*session->GetDocumentService());
        for (int i = 1; i <= 50; ++i) {
            // Sixteen characters and the terminating null: "DOC" padded with blanks to eight, then
            // the number in eight digits. For i = 1 the digits are 00000001.
            char key[17];
            std::snprintf(key, sizeof key, "DOC     %08d", i);
            std::string title;
            // Each word is unique to its document and place: i = 3, j = 7 gives "w0307 ". So 50
            // documents with 12 words make 600 different descriptors, enough for a full fetch of
            // 500 from the start. A title has 12 * 6 = 72 characters, which fits the field size of
            // 100.
            for (int j = 1; j <= 12; ++j) {
                char word[16];
                std::snprintf(word, sizeof word, "w%02d%02d ", i, j);
                title += word;
            }
            const KelmarDoc::PersistentDocumentPtr document =
                documents.CreateDocument(def, KelmarDef::DocKey(Wide(key)));
            document->GetRootBlock()->CreateChildField(u"TITLE", Wide(title));
            // The document is stored through the client session, then indexed by the server's own
            // service under its key, so saving has to come first.
            documents.SaveDocument(document, Markwell::XMLUTF8);
            indexes->IndexDocument(document->GetKey());
        }
        index = KelmarNetCli::NetIndex::Create();
        index->ConnectToRemoteIndex(session->GetServices(), u"Main");
    }

    // Opens a cursor at the beginning of section TI and returns its ID, which is available once
    // the request has been executed. The caller must hand the ID to Close().
    String Open() const
    {
        Holdwell::AutoObject<R::IndexDescriptorCursorOpen::Request, Holdwell::RefObject> open(
            index.Get(), KelmarIdx::DescriptorLocation(KelmarIdx::SectionSpec(u"", u"TI"), 0),
            KelmarNet::ocmBegin);
        open.Execute(true);
        return open.GetCursorID();
    }
    void Close(const String& cursor) const
    {
        Holdwell::AutoObject<R::IndexDescriptorCursorClose::Request, Holdwell::RefObject> close(index.Get(),
                                                                                                cursor);
        close.Execute(true);
    }

    // Declared first and therefore destroyed last: the index and the session go while the server
    // still exists.
    LoopbackKelmarServer server;
    Holdwell::AutoPtr<KelmarNetCli::Session> session;
    Holdwell::CoPtr<KelmarNetCli::NetIndex> index;
};

// Benchmark functions receive nothing but their state, so the shared setup reaches them through
// this pointer. It is valid while main runs the benchmarks.
Setup* g_pSetup = nullptr;

void BM_NetFetchDescriptors500(benchmark::State& state)
{
    vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IDescriptor>> target;
    vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDescriptor>> inserter(&target);
    for (auto _ : state) {
        state.PauseTiming();
        const String cursor = g_pSetup->Open();
        state.ResumeTiming();
        // Making the request object is timed together with its execution. It is destroyed at the
        // end of the loop body, after the timer has been resumed, so its teardown counts as well.
        Holdwell::AutoObject<R::IndexDescriptorCursorFetchElements::Request, Holdwell::RefObject> fetch(
            g_pSetup->index.Get(), cursor, &inserter, kCount, KelmarNet::cfmGet, KelmarNet::cdiForward,
            false);
        fetch.Execute(true);
        state.PauseTiming();
        if (target.Count() != kCount)
            state.SkipWithError("the fetch did not bring 500 descriptors");
        g_pSetup->Close(cursor);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
// Wall-clock time, because much of a fetch is spent waiting for the server, which the CPU time of
// this thread would not show. The fixed count keeps the library from choosing its own.
BENCHMARK(BM_NetFetchDescriptors500)->Iterations(kFetches)->UseRealTime()->Unit(benchmark::kMicrosecond);

// libcurl may deliver one answer in several pieces, so each is appended. Returning a number other
// than the bytes received would make it abort the transfer with a write error.
size_t Collect(char* data, size_t size, size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

void BM_NetFetchDescriptors500__libcurl_libxml2(benchmark::State& state)
{
    // The hand-written request runs under the session of the setup, the same one under which
    // Open() gets the cursors.
    const KelmarNetCli::NetConnectionPtr connection = g_pSetup->index->GetConnection();
    const std::string session = Narrow(connection->GetSessionID().GetString());
    const std::string url = "http://127.0.0.1:" + std::to_string(g_pSetup->server.Port()) + "/";
    const std::string version = g_pSetup->server.ServerVersion();
    const std::string id = "0F0E0D0C-0B0A-0908-0706-050403020100";
    curl_slist* headers = nullptr;
    // curl_slist_append() copies the text, so the temporary strings may go. "Expect:" without a
    // value removes the header libcurl might otherwise add, which could cost a wait for the
    // server's go-ahead.
    for (const std::string& header :
         {std::string("X-Content-Kind: Kelmar-Request"), std::string("X-Kelmar-Protocol-Version: 1.0"),
          std::string("Content-Type: text/xml; charset=\"utf-8\""),
          std::string("X-Accept-Encoding: identity;deflate"), "X-Kelmar-Session-ID: " + session,
          "X-ClientVersion: " + version, std::string("Expect:")})
        headers = curl_slist_append(headers, header.c_str());
    // With all callbacks null the parser still reads the whole document but hands nothing out, so
    // the peer's time contains no building of objects.
    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    std::string answer;
    for (auto _ : state) {
        state.PauseTiming();
        const String cursor = g_pSetup->Open();
        // Put together while the timer is stopped; the timed part begins with the creation of the
        // curl handle.
        const std::string body = "<Request ID=\"" + id + "\" SessionID=\"" + session +
                                 "\" Type=\"IndexDescriptorCursorFetchElements\">\r\n"
                                 "  <IndexDescriptorCursorFetchElements ID=\"" +
                                 Narrow(cursor) +
                                 "\" Direction=\"cdiForward\" FetchMode=\"cfmGet\" Count=\"500\"/>\r\n"
                                 "</Request>\r\n\r\n";
        state.ResumeTiming();
        // A new handle per fetch has no open connection to reuse, so connecting is part of each
        // measured exchange.
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
        curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        // Also switches on decoding in libcurl: a compressed answer reaches Collect() already
        // unpacked, ready for the XML parser.
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "deflate");
        // libcurl keeps the pointer and makes no copy, so body has to live until the transfer is
        // done.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
        // Collect() appends, so without this the second answer would follow the first and the
        // parser would meet two root elements. The string keeps its memory from one fetch to the
        // next.
        answer.clear();
        const CURLcode result = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(curl);
        const int parsed =
            xmlSAXUserParseMemory(&handler, nullptr, answer.data(), static_cast<int>(answer.size()));
        state.PauseTiming();
        // Status 200 and well-formed XML alone would also let through an answer without
        // descriptors, hence the search for an element. The blank after the name keeps a longer
        // element name from matching.
        if (result != CURLE_OK || status != 200 || parsed != 0 ||
            answer.find("<Descriptor ") == std::string::npos) {
            std::fprintf(stderr, "libcurl: %s, status %ld, answer %s\n", curl_easy_strerror(result), status,
                         answer.substr(0, 200).c_str());
            state.SkipWithError("libcurl exchange failed");
            state.ResumeTiming();
            break;
        }
        g_pSetup->Close(cursor);
        state.ResumeTiming();
    }
    // Freed after the loop, because the handles refer to the list without copying it.
    curl_slist_free_all(headers);
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_NetFetchDescriptors500__libcurl_libxml2)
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
    // Checked before the setup, so a mistyped option ends the program before the server is started
    // and filled.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Setup setup;
    g_pSetup = &setup;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the registered functions exactly.
    const double ours = reporter.SecondsOf("BM_NetFetchDescriptors500");
    const double peer = reporter.SecondsOf("BM_NetFetchDescriptors500__libcurl_libxml2");
    // Both figures are needed for a ratio, and the test also keeps the division off zero. The
    // times are in seconds, hence the factor 1e6: 0.0009 s against 0.00075 s prints 900.0 us,
    // 750.0 us and a ratio of 1.20, within the target.
    if (ours > 0 && peer > 0) {
        std::printf("KelmarNetCli: %.1f us per fetch, libcurl + libxml2: %.1f us per fetch\n", ours * 1e6,
                    peer * 1e6);
        std::printf("ratio of the time per fetch KelmarNetCli/libcurl+libxml2: %.2f (target: at most 1.5)\n",
                    ours / peer);
    }
    g_pSetup = nullptr;
    benchmark::Shutdown();
    xmlCleanupParser();
    curl_global_cleanup();
    return 0;
}
