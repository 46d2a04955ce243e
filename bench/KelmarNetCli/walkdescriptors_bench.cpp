// A walk over the 10,000 descriptors of a section of a remote index with
// GetNextElements(…, 500): 20 fetches on one server cursor, each answer read into
// NetIndexDescriptor objects. Beside it the same 20 request bodies, prepared as
// bytes, sent through Wirely's HTTP client (the session's own) to the same server and
// read as bytes: the transport alone. For scale, the local engine's walk over the
// same index in the server's process. The server is the real document server over an
// SQLite store with a live index of 40 documents of 250 distinct words each. Each
// walk runs on a cursor of its own, opened and closed outside the timing. Prints the
// three times and the ratio of the first two (target: at most 1.5).
#include "loopbackclient.h"

#include <Holdwell_RefObject.h>
#include <kelmar/testing/LoopbackKelmarServer.h>
#include <kelmarnetcli_netdocumentservicebase.h>
#include <kelmarnetcli_netindex.h>
#include <kelmarnetcli_request_indexdescriptorcursor_close.h>
#include <kelmarnetcli_request_indexdescriptorcursor_open.h>
#include <kelmarnetcli_session.h>

#include <kelmardoc_block.h>
#include <kelmardoc_field.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarIdx_IndexProxies.h>
#include <KelmarNetSrv_IndexServiceInterfaces.h>
#include <Tablora_ConnectionPool.h>
#include <kelmardoc_indexservice.h>
#include <vosk_Arrays.h>
#include <wirely_httpclient.h>

#include <benchmark/benchmark.h>
#include <kelmar/bench/RatioReporter.h>

#include <cstdio>
#include <string>

namespace {

using KelmarTest::LoopbackKelmarServer;
namespace R = KelmarNetCli::Requests;
using String = Textura::StringT<char16_t>;
using Descriptors = vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IDescriptor>>;
constexpr int kWalks = 30;
constexpr int kCount = 500;
constexpr int kFetches = 20;
// 500 * 20 = 10,000. The setup derives the number of documents from this, and the walks check
// their totals against it.
constexpr int kDescriptors = kCount * kFetches;

// The TITLE field feeds the index section TI, which splits at spaces, so each word of a title
// becomes a descriptor. The tag's size of 4000 leaves room for the titles of 2,000 characters made
// below.
const char* const kDefinitions =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Name=\"Loopback\">\n"
    "  <kx:Tags><kx:Tag ID=\"NUM\"/><kx:Tag ID=\"TITLE\" Size=\"4000\"/></kx:Tags>\n"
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

// The server with its index, a logged-on client session, the index opened through
// it, and the same index opened in the server's process.
struct Setup
{
    // The steps build on each other: the index must be known to the server before documents are
    // indexed, and it is filled before either side opens it for the walks.
    Setup() : server({{"U-KIM", "kim", "secret"}}, true, kDefinitions)
    {
        server.Start();
        const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions = server.ReadDefinitions();
        session = KelmarNetCliBench::LogOnKim(server, definitions);

        // These are the services of a session inside the server, used to reach the index directly.
        // The client's session above is a separate one that goes over the network.
        const Holdwell::CoPtr<vosk::IServiceEnvironment> services =
            server.Server().GetSession()->GetServices();
        // Held until the constructor ends, so it covers the indexing and the opening of the local
        // index as well.
        const Tablora::ReserveConnectionForThread reservation(
            services->GetService<Tablora::IConnectionProvider>());
        const Holdwell::CoPtr<KelmarNetSrv::IServerIndexService> indexes =
            services->GetService<KelmarNetSrv::IServerIndexService>();
        // Registers the index under the name "Main", with its file in the server's folder. Both
        // openings further down use this name.
        indexes->SyncRemoteIndexDefinition(
            Holdwell::CoPtr<KelmarIdx::IRemoteIndexProxy>(
                KelmarIdx::RemoteIndexProxy::Create(u"Main", u"Main", u"Main", true)),
            Wide(server.FolderPath("Main.kix").string()));
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
        definitions->FindDocumentDef(u"DOC", def);
        // The cast is to a reference, so a document service of another class throws std::bad_cast
        // here instead of giving a null pointer.
        auto& documents = dynamic_cast<KelmarNetCli::NetDocumentServiceBase&>(*session->GetDocumentService());
        // 10,000 / 250 = 40 documents.
        for (int i = 0; i < kDescriptors / 250; ++i) {
            // 16 characters and the closing null: "DOC" padded with spaces to 8, then the number
            // in 8 digits, such as "DOC     00000001".
            char key[17];
            std::snprintf(key, sizeof key, "DOC     %08d", i + 1);
            std::string title;
            for (int w = 0; w < 250; ++w)
                title += "w" + std::to_string(100000 + i * 250 + w) + " ";
            const KelmarDoc::PersistentDocumentPtr document =
                documents.CreateDocument(def, KelmarDef::DocKey(Wide(key)));
            document->GetRootBlock()->CreateChildField(u"TITLE", Wide(title));
            documents.SaveDocument(document, Markwell::XMLUTF8);
            // Indexing gets only the key, so the document has to be saved first.
            indexes->IndexDocument(document->GetKey());
        }
        index = KelmarNetCli::NetIndex::Create();
        index->ConnectToRemoteIndex(session->GetServices(), u"Main");
        const Holdwell::CoPtr<KelmarIdx::IIndex> local =
            services->GetService<KelmarDoc::IIndexService>()->OpenRemoteIndex(u"Main");
        // Only the sections are kept for the walks. The benchmarks test them for null before use,
        // so a section that was not found is reported there and not dereferenced.
        local->FindSection(KelmarIdx::SectionSpec(u"", u"TI"), localSection);
        index->FindSection(KelmarIdx::SectionSpec(u"", u"TI"), remoteSection);
    }

    // Opens a cursor at the start of section TI with a bare request and returns its ID, which the
    // prepared request body needs as text. Each cursor opened this way must be given to Close; the
    // walks over cursor objects do not use this pair.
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

    // The members are destroyed in reverse order: the sections and the index go before the
    // session, and the session before the server.
    LoopbackKelmarServer server;
    Holdwell::AutoPtr<KelmarNetCli::Session> session;
    Holdwell::CoPtr<KelmarNetCli::NetIndex> index;
    Holdwell::CoPtr<KelmarIdx::ISection> localSection;
    Holdwell::CoPtr<KelmarIdx::ISection> remoteSection;
};

Setup* g_pSetup = nullptr;

// Fetches the whole section in 20 steps from a cursor that stands at its start, and returns the
// number of descriptors received. The remote and the local benchmark share it, so both do the same
// work on their cursors. The cursor is used up afterwards.
int Walk(KelmarIdx::IDescriptorCursor& cursor)
{
    Descriptors batch;
    vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDescriptor>> inserter(&batch);
    int walked = 0;
    for (int i = 0; i < kFetches; ++i) {
        cursor.GetNextElements(inserter, kCount);
        // The sum is right only if each fetch begins the batch anew. If the batches piled up, the
        // counts 500, 1000, ... 10,000 would add up to 105,000 and the caller's check would fail.
        walked += batch.Count();
    }
    return walked;
}

void BM_NetWalkDescriptors(benchmark::State& state)
{
    // Tested before the loop begins, since without a section there is no cursor to open.
    if (g_pSetup->remoteSection.IsNull()) {
        state.SkipWithError("no section");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Each walk needs a new cursor because the previous one was moved to the end. The timer
        // stands still while it is opened.
        Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> cursor = g_pSetup->remoteSection->GetDescriptorsBegin();
        state.ResumeTiming();
        const int walked = Walk(*cursor);
        state.PauseTiming();
        if (walked != kDescriptors)
            state.SkipWithError("the walk did not bring 10,000 descriptors");
        // Releases the cursor while the timer is stopped. Left to the end of the loop body, the
        // release would come after ResumeTiming and count as part of the walk.
        cursor = Holdwell::CoPtr<KelmarIdx::IDescriptorCursor>();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDescriptors);
}
BENCHMARK(BM_NetWalkDescriptors)->Iterations(kWalks)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_NetWalkDescriptors__WirelyBytes(benchmark::State& state)
{
    // Taken from the index that the other remote benchmark walks, so both send through the same
    // HTTP client and session.
    const KelmarNetCli::NetConnectionPtr connection = g_pSetup->index->GetConnection();
    const Holdwell::CoPtr<Wirely::IHttpClient> client = connection->GetHttpClient();
    const std::string session = Narrow(connection->GetSessionID().GetString());
    const std::string version = g_pSetup->server.ServerVersion();
    // One fixed request ID is enough here, as it is merely put into the body and no answer is
    // compared with it.
    const std::string id = "0F0E0D0C-0B0A-0908-0706-050403020100";
    for (auto _ : state) {
        state.PauseTiming();
        const String cursor = g_pSetup->Open();
        // The body names the cursor, the direction and the count but no position. The server's
        // cursor moves on by itself, so the same bytes fetch all 20 batches. The count is written
        // out as 500 and must be changed together with kCount.
        const std::string body = "<Request ID=\"" + id + "\" SessionID=\"" + session +
                                 "\" Type=\"IndexDescriptorCursorFetchElements\">\r\n"
                                 "  <IndexDescriptorCursorFetchElements ID=\"" +
                                 Narrow(cursor) +
                                 "\" Direction=\"cdiForward\" FetchMode=\"cfmGet\" Count=\"500\"/>\r\n"
                                 "</Request>\r\n\r\n";
        Wirely::HttpRequest request;
        request.SetMethod("POST");
        request.SetURI("/");
        request.SetHeader("X-Content-Kind", "Kelmar-Request");
        request.SetHeader("X-Kelmar-Protocol-Version", "1.0");
        request.SetHeader("Content-Type", "text/xml; charset=\"utf-8\"");
        request.SetHeader("X-Kelmar-Session-ID", session.c_str());
        request.SetHeader("X-ClientVersion", version.c_str());
        // The length is passed along, so the text need not be measured again.
        request.SetBody(Textura::StringT<char>(body.c_str(), static_cast<int>(body.size())));
        std::size_t bytes = 0;
        state.ResumeTiming();
        // The answers are not parsed, only their lengths are added, so the time is that of the
        // exchanges without the building of descriptor objects.
        for (int i = 0; i < kFetches; ++i) {
            Wirely::HttpResponse answer;
            client->SendRequest(request, answer);
            bytes += static_cast<std::size_t>(answer.GetBody().Length());
        }
        state.PauseTiming();
        // A lower bound of 50 bytes for each descriptor, 500,000 in all. It tells full answers
        // from short ones such as error messages, but does not count the descriptors.
        if (bytes < static_cast<std::size_t>(kDescriptors) * 50)
            state.SkipWithError("the exchanges did not bring the descriptors");
        // This cursor is known only by its ID, with no object to release it, so it is closed by a
        // request of its own, outside the timing.
        g_pSetup->Close(cursor);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDescriptors);
}
BENCHMARK(BM_NetWalkDescriptors__WirelyBytes)
    ->Iterations(kWalks)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same walk on the section opened in the server's process, with no requests in between. It
// shows how much of the remote time the engine itself may need.
void BM_LocalWalkDescriptors(benchmark::State& state)
{
    if (g_pSetup->localSection.IsNull()) {
        state.SkipWithError("no section");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> cursor = g_pSetup->localSection->GetDescriptorsBegin();
        state.ResumeTiming();
        const int walked = Walk(*cursor);
        state.PauseTiming();
        if (walked != kDescriptors)
            state.SkipWithError("the local walk did not bring 10,000 descriptors");
        // Released while the timer is stopped, as in the remote walk, so the two times cover the
        // same steps.
        cursor = Holdwell::CoPtr<KelmarIdx::IDescriptorCursor>();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDescriptors);
}
BENCHMARK(BM_LocalWalkDescriptors)->Iterations(kWalks)->UseRealTime()->Unit(benchmark::kMillisecond);

using RatioReporter = KelmarBench::RealTimeReporter;

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Made only after the arguments are accepted, because it stores and indexes all the documents.
    Setup setup;
    g_pSetup = &setup;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.SecondsOf("BM_NetWalkDescriptors");
    const double peer = reporter.SecondsOf("BM_NetWalkDescriptors__WirelyBytes");
    // For the printed line only: the local time enters neither the ratio nor the condition below.
    const double local = reporter.SecondsOf("BM_LocalWalkDescriptors");
    if (ours > 0 && peer > 0) {
        std::printf("remote walk: %.2f ms, the same exchanges as bytes: %.2f ms, local engine: %.2f ms\n",
                    ours * 1e3, peer * 1e3, local * 1e3);
        std::printf("ratio of the walk's time remote walk/bare exchanges: %.2f (target: at most 1.5)\n",
                    ours / peer);
    }
    // The setup is destroyed when main returns, so the pointer is cleared first.
    g_pSetup = nullptr;
    benchmark::Shutdown();
    return 0;
}
