// Loading documents through "GetDocument" on a logged-on connection, against the
// two-tier SQL session loading the same documents from the same store with
// FindDocumentByKey and the read check, its pool emptied after every cycle: 100 stored
// deeds of 200 fields each, 10 cycles over all of them, on one thread. The server is
// the real document server on loopback (KelmarNetSrv over an SQLite store); the
// loaded documents go into new documents of the two-tier session, outside its pool.
// Prints both times per cycle and their ratio (target: at most 3).
#include "loopbackclient.h"

#include <Holdwell_RefObject.h>
#include <KelmarDef_DefinitionSet.h>
#include <Tablora_ConnectionPool.h>
#include <kelmar/testing/LoopbackKelmarServer.h>
#include <kelmardb_session.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_session.h>
#include <kelmarnetcli_netconnection.h>
#include <kelmarnetcli_request_getdocument.h>

#include <benchmark/benchmark.h>
#include <kelmar/bench/RatioReporter.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using KelmarTest::LoopbackKelmarServer;
using DocKey = KelmarDef::KeyT<KelmarDef::DocKeyTraits>;
using Load = Holdwell::AutoObject<KelmarNetCli::Requests::GetDocument::Request, Holdwell::RefObject>;

constexpr int kDocuments = 100;
constexpr int kFields = 200;
constexpr int kCycles = 10;

// The started server with the stored deeds, kim's connection and kim's two-tier
// session on the same store; made once.
struct World
{
    World() : server({{"U-KIM", "kim", "secret"}}, true)
    {
        KelmarNetCliBench::RepeatTitles(server.DefinitionFile());
        server.Start();
        KelmarNetCliBench::StoreDeeds(
            server, kDocuments, kFields,
            [](int deed, int field) {
                return "Field " + std::to_string(field) + " of deed " + std::to_string(deed);
            },
            [this](const DocKey& key, const KelmarDoc::PersistentDocumentPtr& document) {
                document->SetDocumentStatus(KelmarDoc::dsUpdated);
                keys.push_back(key);
            });
        connection = KelmarNetCli::CreateNetConnection();
        connection->Open(server.ConnectionString("kim", "secret"), u"UserLogon");

        definitions = server.ReadDefinitions();
        definitions->FindDocumentDef(u"DOC", deeds);
        session = server.StoreSession(definitions, u"kim", u"secret");
    }
    ~World()
    {
        connection->Close(KelmarNetCli::crNormal);
        session->Logoff();
    }

    // The key out of the session's pool, held and referenced.
    void Unpool(const DocKey& key)
    {
        session->GetDocumentService()->RemoveDocumentFromPool(key);
        session->GetDocumentService()->RemoveDocumentFromPoolReferencedObjects(key);
    }

    LoopbackKelmarServer server;
    std::vector<DocKey> keys;
    KelmarNetCli::NetConnectionPtr connection;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions;
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> deeds;
    KelmarDoc::SessionPtr session;
};

// Made in main before the benchmarks run and ended there after them, before the
// program's own statics go.
World* g_pWorld = nullptr;

World& TheWorld()
{
    return *g_pWorld;
}

// The fields of a loaded deed, to see that it came whole.
int FieldCount(const KelmarDoc::PersistentDocumentPtr& document)
{
    return document && document->HasRootBlock() ? document->GetRootBlock()->GetChildFieldCount() : -1;
}

void BM_GetDocument(benchmark::State& state)
{
    World& world = TheWorld();
    for (auto _ : state) {
        for (const DocKey& key : world.keys) {
            const KelmarDoc::PersistentDocumentPtr target = world.session->CreateDocument();
            Load load(world.connection.Get(), world.definitions);
            load.SetDocKey(key);
            load.SetTargetDocument(target);
            load.SetWorkWithPoolAllowed(false);
            const bool loaded = load.Execute(true);
            if (!loaded || FieldCount(target) < kFields) {
                std::fprintf(stderr, "GetDocument: %d, %d fields\n", loaded ? 1 : 0, FieldCount(target));
                state.SkipWithError("GetDocument did not load the deed whole");
                return;
            }
        }
        for (const DocKey& key : world.keys)
            world.Unpool(key);
    }
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_GetDocument)->Iterations(kCycles)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_GetDocument__FindDocumentByKey(benchmark::State& state)
{
    World& world = TheWorld();
    for (const DocKey& key : world.keys)
        world.Unpool(key);
    for (auto _ : state) {
        for (const DocKey& key : world.keys) {
            KelmarDoc::PersistentDocumentPtr document;
            const bool found = world.session->GetDocumentService()->FindDocumentByKey(
                world.deeds, key, document, KelmarDoc::DocumentService::StringArrayPtr(), true);
            if (!found || FieldCount(document) < kFields) {
                std::fprintf(stderr, "FindDocumentByKey: %d, %d fields\n", found ? 1 : 0,
                             FieldCount(document));
                state.SkipWithError("FindDocumentByKey did not load the deed whole");
                return;
            }
        }
        for (const DocKey& key : world.keys)
            world.Unpool(key);
    }
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_GetDocument__FindDocumentByKey)
    ->Iterations(kCycles)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

using RatioReporter = KelmarBench::RealTimeReporter;

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    {
        World world;
        g_pWorld = &world;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        g_pWorld = nullptr;
    }
    const auto find = [&](const std::string& prefix) {
        for (const auto& [name, value] : reporter.seconds)
            if (name.rfind(prefix, 0) == 0 && (name.size() == prefix.size() || name[prefix.size()] == '/'))
                return value;
        return 0.0;
    };
    const double ours = find("BM_GetDocument");
    const double peer = find("BM_GetDocument__FindDocumentByKey");
    if (ours > 0 && peer > 0) {
        std::printf("GetDocument: %.1f ms per cycle of %d deeds, FindDocumentByKey: %.1f ms\n", ours * 1e3,
                    kDocuments, peer * 1e3);
        std::printf("ratio of the time per cycle GetDocument/FindDocumentByKey: %.2f (target: at most 3)\n",
                    ours / peer);
    }
    benchmark::Shutdown();
    return 0;
}
