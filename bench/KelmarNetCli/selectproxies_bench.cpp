// A proxy selection of 1,000 rows of three columns through "SelectDocumentProxies" on
// a logged-on connection, against the same selection through the two-tier SQL
// session on the same store (its document service's SelectDocuments), on one
// thread. The server is the real document server on loopback (KelmarNetSrv over an
// SQLite store). Prints both times per selection and their ratio (target: at most 3).
#include <Askwell_Filter.h>
#include <Holdwell_RefObject.h>
#include <KelmarDef_DefinitionSet.h>
#include <Tablora_ConnectionPool.h>
#include <kelmar/testing/LoopbackKelmarServer.h>
#include <kelmardb_session.h>
#include <kelmardoc_documentproxy.h>
#include <kelmardoc_documentqueries.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_session.h>
#include <kelmarnetcli_netconnection.h>
#include <kelmarnetcli_request_selectdocumentproxies.h>

#include <benchmark/benchmark.h>
#include <kelmar/bench/RatioReporter.h>

#include <cstdio>
#include <string>

namespace {

using KelmarTest::LoopbackKelmarServer;
using WStr = Textura::StringT<char16_t>;
using DocKey = KelmarDef::KeyT<KelmarDef::DocKeyTraits>;
using Select =
    Holdwell::AutoObject<KelmarNetCli::Requests::SelectDocumentProxies::Request, Holdwell::RefObject>;

// World stores this many deeds and both benchmarks demand exactly this many rows back, so a change
// here carries through to the checks and the printed line.
constexpr int kRows = 1000;

// Each char becomes one char16_t on its own, which holds for ASCII text such as the numbers and
// titles made here; UTF-8 sequences would not be decoded.
WStr Wide(const std::string& text)
{
    return WStr(std::u16string(text.begin(), text.end()).c_str());
}

// Counts the proxies and keeps none of them, so that neither side's time includes storing the
// rows.
class Counted : public KelmarDoc::DocumentProxyInserter
{
public:
    void Add(KelmarDoc::DocumentProxyPtr, DocumentInfoPtr) override { ++count; }
    void Alloc(int) override {}
    void Reset() override { count = 0; }
    int count = 0;
};

// The started server with the stored deeds, kim's connection and kim's two-tier
// session on the same store; made once.
struct World
{
    // The order matters: the server must run before the connection opens, and the definitions must
    // be read before the deed definition, the session and the query that use them.
    World() : server({{"U-KIM", "kim", "secret"}}, true)
    {
        server.Start();
        {
            // This block ends the storing session and its connection reservation before the
            // measured connection and session are opened. The reservation comes from the session's
            // services, so it is declared second and released first.
            const Holdwell::AutoPtr<KelmarDoc::Session> own = server.Server().GetSession();
            const Tablora::ReserveConnectionForThread reservation(
                own->GetServices()->GetService<Tablora::IConnectionProvider>());
            // Keys run from "1" to "1000", each with a title such as "Deed number 1", so no two
            // deeds share a key.
            for (int i = 1; i <= kRows; ++i) {
                const DocKey key(u"DOC", Wide(std::to_string(i)));
                const KelmarDoc::PersistentDocumentPtr document =
                    own->CreateDocument(server.Server().GetDocumentDef(u"DOC"), key);
                document->GetRootBlock()->CreateChildField(u"TITLE",
                                                           Wide("Deed number " + std::to_string(i)));
                document->Save(Markwell::XMLUTF8);
            }
        }
        connection = KelmarNetCli::CreateNetConnection();
        connection->Open(server.ConnectionString("kim", "secret"), u"UserLogon");
        definitions = server.ReadDefinitions();
        definitions->FindDocumentDef(u"DOC", deeds);
        session = server.StoreSession(definitions, u"kim", u"secret");
        // One query object serves both benchmarks, so both sides select the same three columns in
        // the same order.
        query = Holdwell::AutoPtrC<KelmarDoc::DocumentQuery>(new KelmarDoc::DocumentSelectQuery(
            WStr(u"DOCKEY, DOCTITLE, LOCKSTATE"), deeds,
            Holdwell::CoPtrC<Askwell::IFilter>(Askwell::Filter::Create(u"")), WStr(u"DOCKEY"),
            KelmarDoc::arRead, KelmarDoc::dacIgnoreLockState, false));
    }
    ~World()
    {
        // Both are ended here because the destructor's body runs before the members are destroyed,
        // while the server can still answer.
        connection->Close(KelmarNetCli::crNormal);
        session->Logoff();
    }

    // Declared first and so destroyed last, after all that was opened on it.
    LoopbackKelmarServer server;
    KelmarNetCli::NetConnectionPtr connection;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions;
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> deeds;
    KelmarDoc::SessionPtr session;
    Holdwell::AutoPtrC<KelmarDoc::DocumentQuery> query;
};

// Benchmark functions receive only their State, so they reach the world through this pointer. It
// is set only while main runs the benchmarks.
World* g_pWorld = nullptr;

void BM_NetSelectProxies1000(benchmark::State& state)
{
    World& world = *g_pWorld;
    KelmarDoc::DocumentProxyFactory factory;
    for (auto _ : state) {
        // A new inserter for each selection starts the count at 0; otherwise a second run could
        // end at 2000 and fail the check.
        Counted inserter;
        Select select(world.connection.Get(), inserter, factory, world.query);
        if (!select.Execute(true) || inserter.count != kRows) {
            std::fprintf(stderr, "SelectDocumentProxies: %d rows\n", inserter.count);
            // After SkipWithError the function has to leave the loop itself; the return also
            // passes over the item count below.
            state.SkipWithError("the selection did not give every row");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
// Real time is measured because this thread waits for the server's answer, and its own CPU time
// would leave that wait out.
BENCHMARK(BM_NetSelectProxies1000)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_NetSelectProxies1000__localsession(benchmark::State& state)
{
    World& world = *g_pWorld;
    KelmarDoc::DocumentProxyFactory factory;
    for (auto _ : state) {
        Counted inserter;
        // No request object is built here: the document service takes the inserter, the factory
        // and the query directly.
        world.session->GetDocumentService()->SelectDocuments(inserter, factory, *world.query, {});
        if (inserter.count != kRows) {
            std::fprintf(stderr, "SelectDocuments: %d rows\n", inserter.count);
            state.SkipWithError("the selection did not give every row");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_NetSelectProxies1000__localsession)
    ->Iterations(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Wrong arguments end the program before the costly setup of the world.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Declared outside the block below, so the measured times outlive the world and can be read
    // after the server is gone.
    KelmarBench::RealTimeReporter reporter;
    {
        World world;
        g_pWorld = &world;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        g_pWorld = nullptr;
    }
    // The library appends settings to a name, as in
    // "BM_NetSelectProxies1000/iterations:20/real_time". Asking for the name plus "/" finds that
    // entry but not "BM_NetSelectProxies1000__localsession/...", which merely begins alike.
    const auto find = [&](const std::string& name) {
        for (const auto& [key, value] : reporter.seconds)
            if (key == name || key.rfind(name + "/", 0) == 0)
                return value;
        return 0.0;
    };
    const double ours = find("BM_NetSelectProxies1000");
    const double peer = find("BM_NetSelectProxies1000__localsession");
    // A benchmark left out by a filter gives 0.0, so no ratio is printed and nothing is divided by
    // zero.
    if (ours > 0 && peer > 0) {
        std::printf("SelectDocumentProxies: %.1f ms per selection of %d rows, local session: %.1f ms\n",
                    ours * 1e3, kRows, peer * 1e3);
        std::printf("ratio of the time per selection network/local: %.2f (target: at most 3)\n", ours / peer);
    }
    benchmark::Shutdown();
    return 0;
}
