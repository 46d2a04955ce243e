// A selection of 5,000 deeds of about 4 KB of document XML each (pool not allowed)
// through the client session's document service, against the same selection through
// the two-tier SQL session on the same store, 5 runs each on one thread. The server is
// the real document server on loopback (KelmarNetSrv over an SQLite store); the
// network side includes its polls of the selection task every 300 ms. Prints both
// times per selection and their ratio (target: at most 4).
#include "loopbackclient.h"

#include <Askwell_Filter.h>
#include <Holdwell_RefObject.h>
#include <KelmarDef_DefinitionSet.h>
#include <Tablora_ConnectionPool.h>
#include <kelmar/testing/LoopbackKelmarServer.h>
#include <kelmardb_session.h>
#include <kelmardoc_block.h>
#include <kelmardoc_documentinserter.h>
#include <kelmardoc_documentqueries.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_session.h>
#include <kelmarnetcli_session.h>

#include <benchmark/benchmark.h>
#include <kelmar/bench/RatioReporter.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using KelmarTest::LoopbackKelmarServer;
using WStr = Textura::StringT<char16_t>;
using DocKey = KelmarDef::KeyT<KelmarDef::DocKeyTraits>;

constexpr int kDocuments = 5000;
constexpr int kFields = 40;

class Counted : public KelmarDoc::DocumentInserter, public Holdwell::RefObject
{
public:
    void Add(KelmarDoc::PersistentDocumentPtr, DocumentInfoPtr) override { ++count; }
    void Alloc(int) override {}
    void Reset() override { count = 0; }
    int count = 0;
};

// The started server with the stored deeds, kim's client session and kim's two-tier
// session on the same store; made once.
struct World
{
    World() : server({{"U-KIM", "kim", "secret"}}, true)
    {
        KelmarNetCliBench::RepeatTitles(server.DefinitionFile());
        server.Start();
        KelmarNetCliBench::StoreDeeds(server, kDocuments, kFields, KelmarNetCliBench::DeedOfLand,
                                      [](const auto&, const KelmarDoc::PersistentDocumentPtr&) {});
        definitions = server.ReadDefinitions();
        definitions->FindDocumentDef(u"DOC", deeds);
        client = KelmarNetCliBench::LogOnKim(server, definitions);
        local = server.StoreSession(definitions, u"kim", u"secret");
        const Holdwell::AutoPtr<KelmarDoc::DocumentQuery> all(new KelmarDoc::DocumentSelectQuery(
            WStr(u""), deeds, Holdwell::CoPtrC<Askwell::IFilter>(Askwell::Filter::Create(u"")),
            WStr(u"DOCKEY"), KelmarDoc::arRead, KelmarDoc::dacIgnoreLockState, false));
        all->SetAllowAddToPool(false);
        query = Holdwell::AutoPtrC<KelmarDoc::DocumentQuery>(all);
    }
    ~World()
    {
        client->Logoff();
        local->Logoff();
    }

    LoopbackKelmarServer server;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions;
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> deeds;
    Holdwell::AutoPtr<KelmarNetCli::Session> client;
    KelmarDoc::SessionPtr local;
    Holdwell::AutoPtrC<KelmarDoc::DocumentQuery> query;
};

World* g_pWorld = nullptr;

void Select(benchmark::State& state, KelmarDoc::Session& session)
{
    for (auto _ : state) {
        Counted inserter;
        session.GetDocumentService()->SelectDocuments(inserter, *g_pWorld->query, {});
        if (inserter.count != kDocuments) {
            std::fprintf(stderr, "SelectDocuments: %d documents\n", inserter.count);
            state.SkipWithError("the selection did not give every document");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kDocuments);
}

void BM_NetSelectDocuments5000(benchmark::State& state)
{
    Select(state, *g_pWorld->client);
}
BENCHMARK(BM_NetSelectDocuments5000)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_NetSelectDocuments5000__localsession(benchmark::State& state)
{
    Select(state, *g_pWorld->local);
}
BENCHMARK(BM_NetSelectDocuments5000__localsession)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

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
        for (const auto& [key, value] : reporter.seconds)
            if (key == name || key.rfind(name + "/", 0) == 0)
                return value;
        return 0.0;
    };
    const double ours = find("BM_NetSelectDocuments5000");
    const double peer = find("BM_NetSelectDocuments5000__localsession");
    if (ours > 0 && peer > 0) {
        std::printf("SelectDocuments: %.1f ms per selection of %d documents, local session: %.1f ms\n",
                    ours * 1e3, kDocuments, peer * 1e3);
        std::printf("ratio of the time per selection network/local: %.2f (target: at most 4)\n", ours / peer);
    }
    benchmark::Shutdown();
    return 0;
}
