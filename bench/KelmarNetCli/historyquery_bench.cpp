// Two pieces of the query and history work of a client session, each against the same
// work in the two-tier SQL session of the same user on the same store, on one thread.
// The server is the real document server on loopback (KelmarNetSrv over an SQLite
// store, its SQL switch on):
//   - "GetSQLData" of 10,000 rows of three columns, against the session's query
//     service (SelectSQL) with the same query;
//   - the rebuild of a document of about 20 KB from one snapshot (the client record's
//     GetDocument, which downloads the stored bytes), against the SQL history
//     service's GetDocumentFromHistoryBlob of the same snapshot.
// Prints both times of each and their ratio (target: at most 3).
#include "loopbackclient.h"

#include <Askwell_Query.h>
#include <Holdwell_RefObject.h>
#include <KelmarDef_DefinitionSet.h>
#include <Tablora_ConnectionPool.h>
#include <kelmar/testing/LoopbackKelmarServer.h>
#include <kelmardb_session.h>
#include <kelmardoc_block.h>
#include <kelmardoc_interfaces.h>
#include <kelmardoc_session.h>
#include <kelmarnetcli_netconnection.h>
#include <kelmarnetcli_nethistoryblob.h>
#include <kelmarnetcli_request_sqldata.h>
#include <kelmarnetcli_session.h>

#include <benchmark/benchmark.h>
#include <kelmar/bench/RatioReporter.h>

#include <cstdio>
#include <string>

namespace {

using KelmarTest::LoopbackKelmarServer;
using WStr = Textura::StringT<char16_t>;
using SQLData = Holdwell::AutoObject<KelmarNetCli::Requests::SQLData::Request, Holdwell::RefObject>;
using BlobPtr = Holdwell::AutoPtr<KelmarDoc::HistoryBlob>;

constexpr int kRows = 10000;
const KelmarDef::DocKey kDeed(u"DOC     00000001");

// One type whose deed carries a long text.
constexpr const char* kDefinitions =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Name=\"Bench\">\n"
    "  <kx:Tags><kx:Tag ID=\"NUM\"/><kx:Tag ID=\"TITLE\" Size=\"100\"/><kx:Tag ID=\"TEXT\" Size=\"30000\"/>"
    "</kx:Tags>\n"
    "  <kx:Segments>\n"
    "    <kx:Segment ID=\"DOC\" KeyTag=\"NUM\" TitleTag1=\"TITLE\">\n"
    "      <kx:FieldDefs><kx:FieldDef Tag=\"NUM\"/><kx:FieldDef Tag=\"TITLE\"/><kx:FieldDef "
    "Tag=\"TEXT\"/></kx:FieldDefs>\n"
    "    </kx:Segment>\n"
    "  </kx:Segments>\n"
    "  <kx:DocumentDefs>\n"
    "    <kx:DocumentDef SqlDest=\"KNS_DEEDS\"><kx:BlockDef ID=\"DOC\" Segment=\"DOC\"/></kx:DocumentDef>\n"
    "  </kx:DocumentDefs>\n"
    "</kx:DefinitionSet>\n";

WStr Wide(const std::string& text)
{
    return WStr(std::u16string(text.begin(), text.end()).c_str());
}

struct World
{
    World() : server({{"U-KIM", "kim", "secret"}}, true, kDefinitions)
    {
        server.Execute("CREATE TABLE BENCHROWS (A INTEGER, B VARCHAR(40), C VARCHAR(40))");
        server.Execute("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < " +
                       std::to_string(kRows) +
                       ") INSERT INTO BENCHROWS SELECT I, 'row ' || I, 'the third column of ' || I FROM N");
        server.Server().SetSqlRequestsEnabled(true);
        server.Start();
        {
            // The deed of about 20 KB, saved twice: one snapshot of its first form.
            const Holdwell::AutoPtr<KelmarDoc::Session> own = server.Server().GetSession();
            const Tablora::ReserveConnectionForThread reservation(
                own->GetServices()->GetService<Tablora::IConnectionProvider>());
            const KelmarDoc::PersistentDocumentPtr document =
                own->CreateDocument(server.Server().GetDocumentDef(u"DOC"), kDeed);
            document->GetRootBlock()->CreateChildField(u"TITLE", WStr(u"A long deed"));
            std::string text;
            for (int i = 0; text.size() < 20000; ++i)
                text += "Line " + std::to_string(i) + " of the long deed, some words of its text. ";
            document->GetRootBlock()->CreateChildField(u"TEXT", Wide(text));
            document->Save(Markwell::XMLUTF8);
            document->GetRootBlock()->SetChildFieldValue(u"TITLE", WStr(u"A long deed, changed"));
            document->Save(Markwell::XMLUTF8);
        }
        definitions = server.ReadDefinitions();
        connection = KelmarNetCli::CreateNetConnection();
        connection->Open(server.ConnectionString("kim", "secret"), u"UserLogon");
        client = KelmarNetCliBench::LogOnKim(server, definitions);
        local = server.StoreSession(definitions, u"kim", u"secret");
        query = Holdwell::CoPtrC<Askwell::IQuery>(Askwell::SelectQuery::Create(
            u"A, B, C", u"BENCHROWS", Holdwell::CoPtrC<Askwell::IFilter>(), u"A", false));
        vosk::ArrayT<BlobPtr> blobs;
        vosk::ArrayInserterT<BlobPtr> inserter(&blobs);
        if (client->GetHistoryService()->GetHistory(inserter, kDeed, false) && blobs.Count() == 1)
            netBlob = blobs[0];
        vosk::ArrayT<BlobPtr> localBlobs;
        vosk::ArrayInserterT<BlobPtr> localInserter(&localBlobs);
        if (local->GetHistoryService()->GetHistory(localInserter, kDeed, false) && localBlobs.Count() == 1)
            localBlob = localBlobs[0];
    }
    ~World()
    {
        netBlob = nullptr;
        connection->Close(KelmarNetCli::crNormal);
        client->Logoff();
        local->Logoff();
    }

    LoopbackKelmarServer server;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions;
    KelmarNetCli::NetConnectionPtr connection;
    Holdwell::AutoPtr<KelmarNetCli::Session> client;
    KelmarDoc::SessionPtr local;
    Holdwell::CoPtrC<Askwell::IQuery> query;
    BlobPtr netBlob;
    BlobPtr localBlob;
};

World* g_pWorld = nullptr;

void BM_NetGetSQLData10000(benchmark::State& state)
{
    World& world = *g_pWorld;
    for (auto _ : state) {
        SQLData select(world.connection.Get(), world.query, 0);
        KelmarNetCli::Requests::SQLData::Request::Table table;
        vosk::ArrayT<WStr> names;
        if (!select.Execute(true) || (select.GetData(table, names), table.GetRowCount()) != kRows) {
            state.SkipWithError("the SQL data did not give every row");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_NetGetSQLData10000)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_NetGetSQLData10000__localsession(benchmark::State& state)
{
    World& world = *g_pWorld;
    for (auto _ : state) {
        vosk::Array2T<WStr> table;
        vosk::ArrayT<WStr> names;
        world.local->GetQueryService()->SelectSQL(world.query, table, names);
        if (table.GetRowCount() != kRows) {
            state.SkipWithError("SelectSQL did not give every row");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_NetGetSQLData10000__localsession)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_NetHistoryRebuild(benchmark::State& state)
{
    World& world = *g_pWorld;
    if (world.netBlob.IsNull()) {
        state.SkipWithError("no snapshot listed");
        return;
    }
    const Holdwell::AutoPtr<KelmarNetCli::NetHistoryBlob> blob(world.netBlob);
    for (auto _ : state)
        benchmark::DoNotOptimize(blob->GetDocument());
}
BENCHMARK(BM_NetHistoryRebuild)->Iterations(50)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_NetHistoryRebuild__localsession(benchmark::State& state)
{
    World& world = *g_pWorld;
    if (world.localBlob.IsNull()) {
        state.SkipWithError("no snapshot listed");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(
            world.local->GetHistoryService()->GetDocumentFromHistoryBlob(world.localBlob));
}
BENCHMARK(BM_NetHistoryRebuild__localsession)->Iterations(50)->UseRealTime()->Unit(benchmark::kMillisecond);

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
        if (!world.netBlob.IsNull()) {
            const KelmarDoc::PersistentDocumentPtr document =
                Holdwell::AutoPtr<KelmarNetCli::NetHistoryBlob>(world.netBlob)->GetDocument();
            Textura::StringT<char> xml;
            document->WriteToXMLBlob(xml);
            std::printf("snapshot document: %d bytes of XML\n", xml.Length());
        }
        benchmark::RunSpecifiedBenchmarks(&reporter);
        g_pWorld = nullptr;
    }
    const auto find = [&](const std::string& name) {
        for (const auto& [key, value] : reporter.seconds)
            if (key == name || key.rfind(name + "/", 0) == 0)
                return value;
        return 0.0;
    };
    const struct
    {
        const char* name;
        const char* what;
    } pairs[] = {{"BM_NetGetSQLData10000", "GetSQLData of 10,000 rows"},
                 {"BM_NetHistoryRebuild", "rebuild of a 20 KB document from its snapshot"}};
    for (const auto& pair : pairs) {
        const double ours = find(pair.name);
        const double peer = find(std::string(pair.name) + "__localsession");
        if (ours > 0 && peer > 0) {
            std::printf("%s: %.2f ms, local session: %.2f ms\n", pair.what, ours * 1e3, peer * 1e3);
            std::printf("ratio network/local: %.2f (target: at most 3)\n", ours / peer);
        }
    }
    benchmark::Shutdown();
    return 0;
}
