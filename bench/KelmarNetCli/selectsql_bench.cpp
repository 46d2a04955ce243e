// SelectSQL of 10,000 rows of five columns through a client session's query service
// (one "GetSQLData" over loopback to the real document server, KelmarNetSrv over an
// SQLite store), against SelectSQL of the same query through the two-tier SQL
// session on the server's SQLite file, on one thread. Prints both times per query and
// their ratio (target: at most 3).
#include "loopbackclient.h"

#include <Askwell_Query.h>
#include <KelmarDef_DefinitionSet.h>
#include <kelmar/testing/LoopbackKelmarServer.h>
#include <kelmardb_session.h>
#include <kelmardoc_interfaces.h>
#include <kelmardoc_session.h>
#include <kelmarnetcli_session.h>
#include <vosk_Arrays.h>

#include <benchmark/benchmark.h>
#include <kelmar/bench/RatioReporter.h>

#include <cstdio>
#include <string>

namespace {

using KelmarTest::LoopbackKelmarServer;
using WStr = Textura::StringT<char16_t>;

constexpr int kRows = 10000;
constexpr int kColumns = 5;

// The started server with its SQL switch on and a table of kRows rows of five
// columns, kim's client session and kim's two-tier session on the same store; made
// once.
struct World
{
    World() : server({{"U-KIM", "kim", "secret"}}, true)
    {
        server.Execute("CREATE TABLE KNS_SQLBENCH (ID INTEGER, NAME VARCHAR(40), PLACE VARCHAR(40), "
                       "YEAR INTEGER, NOTE VARCHAR(80))");
        server.Execute("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < " +
                       std::to_string(kRows) +
                       ") INSERT INTO KNS_SQLBENCH SELECT I, 'Urkunde ' || I, 'Archiv ' || (I % 17), "
                       "1500 + (I % 400), 'Bestand ' || (I % 101) || ', Blatt ' || I FROM N");
        server.Server().SetSqlRequestsEnabled(true);
        server.Start();
        definitions = server.ReadDefinitions();
        client = KelmarNetCliBench::LogOnKim(server, definitions);
        local = server.StoreSession(definitions, u"kim", u"secret");
        query = Holdwell::CoPtrC<Askwell::IQuery>(
            Askwell::SQLQuery::Create(u"SELECT ID, NAME, PLACE, YEAR, NOTE FROM KNS_SQLBENCH ORDER BY ID"));
    }
    ~World()
    {
        client->Logoff();
        local->Logoff();
    }

    LoopbackKelmarServer server;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions;
    Holdwell::AutoPtr<KelmarNetCli::Session> client;
    KelmarDoc::SessionPtr local;
    Holdwell::CoPtrC<Askwell::IQuery> query;
};

World* g_pWorld = nullptr;

void Run(benchmark::State& state, const KelmarDoc::QueryServicePtr& queries, const char* name)
{
    for (auto _ : state) {
        vosk::Array2T<WStr> rows;
        vosk::ArrayT<WStr> names;
        queries->SelectSQL(g_pWorld->query, rows, names);
        if (rows.GetRowCount() != kRows || rows.GetColCount() != kColumns || names.Count() != kColumns) {
            std::fprintf(stderr, "%s: %d rows of %d columns\n", name, rows.GetRowCount(), rows.GetColCount());
            state.SkipWithError("the query did not give every row");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_NetSelectSQL10000(benchmark::State& state)
{
    Run(state, g_pWorld->client->GetQueryService(), "network");
}
BENCHMARK(BM_NetSelectSQL10000)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_NetSelectSQL10000__localsession(benchmark::State& state)
{
    Run(state, g_pWorld->local->GetQueryService(), "local");
}
BENCHMARK(BM_NetSelectSQL10000__localsession)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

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
    const double ours = find("BM_NetSelectSQL10000");
    const double peer = find("BM_NetSelectSQL10000__localsession");
    if (ours > 0 && peer > 0) {
        std::printf("SelectSQL: %.1f ms per query of %d rows of %d columns, local session: %.1f ms\n",
                    ours * 1e3, kRows, kColumns, peer * 1e3);
        std::printf("ratio of the time per query network/local: %.2f (target: at most 3)\n", ours / peer);
    }
    benchmark::Shutdown();
    return 0;
}
