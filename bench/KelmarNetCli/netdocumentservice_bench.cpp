// The client session's document service against the two-tier SQL session on the same
// store: loading one deed of 400 fields (about 20 KB of document XML) with
// FindDocumentByKey, the pool emptied before every load, and saving it after one field
// change; 500 operations each, on one thread. The server is the real document server
// on loopback (KelmarNetSrv over an SQLite store). Prints the times per operation and
// their ratios (target: each at most 3).
#include "loopbackclient.h"

#include <Holdwell_RefObject.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <Tablora_ConnectionPool.h>
#include <kelmar/testing/LoopbackKelmarServer.h>
#include <kelmardb_session.h>
#include <kelmardoc_block.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_field.h>
#include <kelmardoc_session.h>
#include <kelmarnetcli_session.h>

#include <benchmark/benchmark.h>
#include <kelmar/bench/RatioReporter.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

using KelmarTest::LoopbackKelmarServer;
using WStr = Textura::StringT<char16_t>;
using DocKey = KelmarDef::KeyT<KelmarDef::DocKeyTraits>;
using KelmarDoc::PersistentDocumentPtr;

constexpr int kFields = 400;
constexpr int kOperations = 500;

WStr Wide(const std::string& text)
{
    return WStr(std::u16string(text.begin(), text.end()).c_str());
}

// The loopback server's definitions with "TITLE" repeated; read by the server at its
// start and by both sessions. The store's tables do not depend on it.
void RepeatTitles(const std::filesystem::path& file)
{
    std::string text;
    {
        std::ifstream in(file, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string plain = "<kx:FieldDef Tag=\"TITLE\"/>";
    const std::size_t at = text.find(plain);
    if (at == std::string::npos) {
        std::fprintf(stderr, "no TITLE field in %s\n", file.string().c_str());
        std::abort();
    }
    text.replace(at, plain.size(), "<kx:FieldDef Tag=\"TITLE\" Repeated=\"true\"/>");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// The started server with two stored deeds (one for each side, so that neither saves
// over the other's copy), kim's client session and kim's two-tier session.
struct World
{
    World() : server({{"U-KIM", "kim", "secret"}}, true)
    {
        RepeatTitles(server.DefinitionFile());
        server.Start();
        {
            const Holdwell::AutoPtr<KelmarDoc::Session> own = server.Server().GetSession();
            const Tablora::ReserveConnectionForThread reservation(
                own->GetServices()->GetService<Tablora::IConnectionProvider>());
            for (const DocKey& key : {netKey, localKey}) {
                const PersistentDocumentPtr document =
                    own->CreateDocument(server.Server().GetDocumentDef(u"DOC"), key);
                for (int f = 0; f < kFields; ++f)
                    document->GetRootBlock()->CreateChildField(
                        u"TITLE", Wide("Field " + std::to_string(f) + " of the deed"));
                document->Save(Markwell::XMLUTF8);
            }
        }
        definitions = server.ReadDefinitions();
        definitions->FindDocumentDef(u"DOC", deeds);
        client = KelmarNetCliBench::LogOnKim(server, definitions);
        local = server.StoreSession(definitions, u"kim", u"secret");
    }
    ~World()
    {
        client->Logoff();
        local->Logoff();
    }

    LoopbackKelmarServer server;
    const DocKey netKey{u"DOC     00000001"};
    const DocKey localKey{u"DOC     00000002"};
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions;
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> deeds;
    Holdwell::AutoPtr<KelmarNetCli::Session> client;
    KelmarDoc::SessionPtr local;
};

World* g_pWorld = nullptr;
// The server's framework requests per operation, by benchmark.
std::map<std::string, double> g_Requests;

int FieldCount(const PersistentDocumentPtr& document)
{
    return document && document->HasRootBlock() ? document->GetRootBlock()->GetChildFieldCount() : -1;
}

void Load(benchmark::State& state, const char* name, KelmarDoc::Session& session, const DocKey& key)
{
    const Holdwell::AutoPtr<KelmarDoc::DocumentService> service = session.GetDocumentService();
    const int before = g_pWorld->server.RequestCount();
    for (auto _ : state) {
        service->DiscardCache();
        PersistentDocumentPtr document;
        const bool found = service->FindDocumentByKey(g_pWorld->deeds, key, document, {}, false);
        if (!found || FieldCount(document) < kFields) {
            state.SkipWithError("FindDocumentByKey did not load the deed whole");
            return;
        }
    }
    g_Requests[name] = double(g_pWorld->server.RequestCount() - before) / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
}

void Save(benchmark::State& state, const char* name, KelmarDoc::Session& session, const DocKey& key)
{
    const Holdwell::AutoPtr<KelmarDoc::DocumentService> service = session.GetDocumentService();
    PersistentDocumentPtr document;
    if (!service->FindDocumentByKey(g_pWorld->deeds, key, document, {}, false)) {
        state.SkipWithError("the deed did not load");
        return;
    }
    KelmarDoc::FieldPtr field;
    document->GetRootBlock()->FindChildField(u"TITLE", field, false);
    int n = 0;
    const int before = g_pWorld->server.RequestCount();
    for (auto _ : state) {
        field->SetValue(Wide("Changed " + std::to_string(++n)));
        service->SaveDocument(document, Markwell::XMLUTF8);
    }
    g_Requests[name] = double(g_pWorld->server.RequestCount() - before) / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
}

void BM_NetFindDocumentByKey(benchmark::State& state)
{
    Load(state, "BM_NetFindDocumentByKey", *g_pWorld->client, g_pWorld->netKey);
}
void BM_NetFindDocumentByKey__localsession(benchmark::State& state)
{
    Load(state, "BM_NetFindDocumentByKey__localsession", *g_pWorld->local, g_pWorld->localKey);
}
void BM_NetSaveDocument(benchmark::State& state)
{
    Save(state, "BM_NetSaveDocument", *g_pWorld->client, g_pWorld->netKey);
}
void BM_NetSaveDocument__localsession(benchmark::State& state)
{
    Save(state, "BM_NetSaveDocument__localsession", *g_pWorld->local, g_pWorld->localKey);
}
BENCHMARK(BM_NetFindDocumentByKey)->Iterations(kOperations)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NetFindDocumentByKey__localsession)
    ->Iterations(kOperations)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NetSaveDocument)->Iterations(kOperations)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NetSaveDocument__localsession)
    ->Iterations(kOperations)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    KelmarBench::RealTimeReporter reporter;
    {
        World world;
        g_pWorld = &world;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        g_pWorld = nullptr;
    }
    const auto find = [&](const std::string& name) {
        for (const auto& [reported, value] : reporter.seconds)
            if (reported.rfind(name, 0) == 0 &&
                (reported.size() == name.size() || reported[name.size()] == '/'))
                return value;
        return 0.0;
    };
    for (const char* name : {"BM_NetFindDocumentByKey", "BM_NetSaveDocument"}) {
        const double ours = find(name);
        const double peer = find(std::string(name) + "__localsession");
        if (ours > 0 && peer > 0)
            std::printf(
                "%s: %.0f us per operation, the local session %.0f us; ratio %.2f (target: at most 3)\n",
                name, ours * 1e6, peer * 1e6, ours / peer);
    }
    for (const auto& [name, requests] : g_Requests)
        std::printf("%s: %.1f server requests per operation\n", name.c_str(), requests);
    benchmark::Shutdown();
    return 0;
}
