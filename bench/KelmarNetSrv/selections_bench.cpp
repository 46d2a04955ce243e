// The selections of a logged-on client over loopback beside the same selections in the
// server's own process, on one WAL SQLite file of 10,000 deeds of 20 fields (the key,
// a title and 18 unmapped notes):
//   - the two-phase selection of all deeds: "SelectDocumentsPhase1", "TaskStatus" every
//     20 ms until the task has ended, the whole result file downloaded chunk by chunk,
//     "SelectDocumentsPhase2"; beside the selection into a file inserter;
//   - "SelectDocumentProxies" of 1,000 deeds; beside the proxy form of the selection.
// Prints the times and both ratios.
#include "kelmarnetsrv_documenttesting.h"

#include <kelmarnetsrv_response_selectdocumentsbase.h>

#include <kelmardoc_documentinserter.h>

#include <Holdwell_RefObject.h>
#include <kelmar/bench/RatioReporter.h>
#include <kelmar/testing/Files.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace {

using namespace KelmarNetSrvTest;

constexpr int kDeeds = 10'000;
constexpr int kProxies = 1'000;
constexpr int kNotes = 18;

std::string Attribute(const std::string& text, const std::string& name)
{
    const std::string start = " " + name + "=\"";
    const std::size_t at = text.find(start);
    if (at == std::string::npos)
        return std::string();
    const std::size_t begin = at + start.size();
    return text.substr(begin, text.find('"', begin) - begin);
}

std::string Query(const std::string& filter)
{
    return "<Query DocAdditionCriterion=\"dacIgnoreLockState\" ConsiderDocumentClients=\"false\">"
           "<DocumentSelectQuery DocumentDefID=\"DOC\" OrderBy=\"DOCKEY\">" +
           filter + "</DocumentSelectQuery></Query>";
}

std::string FirstProxies()
{
    const std::string last = U8(KelmarDef::DocKey(u"DOC", W(std::to_string(kProxies))).GetText());
    return "<Filter SQL=\"DOCKEY &lt;= ?\"><Param Name=\"K\" Type=\"String\" Value=\"" + last +
           "\"/></Filter>";
}

namespace Select = KelmarNetSrv::Responses::SelectDocumentsBase;

class QueryResponse : public Select::Response
{
public:
    QueryResponse(KelmarNetSrv::Server* server, KelmarNetSrv::NetClientTokenPtr token)
        : Select::Response(server, token, u"SelectDocumentProxies")
    {}
    void Execute() override {}
};

// The query of a body as the server reads it for the client.
class QueryReader : public KelmarNetSrv::XMLRequestReader
{
public:
    QueryReader(KelmarNetSrv::Server* server, KelmarNetSrv::NetClientTokenPtr caller)
        : XMLRequestReader(server), m_Caller(caller)
    {}
    void BeginReadRequest(KelmarNetSrv::NetClientTokenPtr token, const Vexbind::COMID& id,
                          const Textura::LightStringT<char16_t>&) override
    {
        BeginRead2<QueryResponse, Select::RequestReaderImpl>(id, token);
    }

protected:
    bool FindCallerToken_(KelmarNetSrv::NetClientTokenPtr& token) override
    {
        token = m_Caller;
        return true;
    }

private:
    KelmarNetSrv::NetClientTokenPtr m_Caller;
};

struct Fixture
{
    Fixture()
    {
        store.database->ExecuteCommand(String(u"PRAGMA journal_mode=WAL"));
        std::string text = KelmarTest::ReadFile(store.definitions);
        std::string tags, fields;
        for (int i = 1; i <= kNotes; ++i) {
            tags += "    <kx:Tag ID=\"N" + std::to_string(i) + "\"/>\n";
            fields += "        <kx:FieldDef Tag=\"N" + std::to_string(i) + "\"/>\n";
        }
        text.insert(text.find("  </kx:Tags>"), tags);
        text.insert(text.find("      </kx:FieldDefs>"), fields);
        KelmarTest::WriteFile(store.definitions, text);
        store.Start();
        const Tablora::ReserveConnectionForThread reservation(store.Provider());
        for (int number = 1; number <= kDeeds; ++number) {
            const KelmarDef::DocKey key(u"DOC", W(std::to_string(number)));
            const KelmarDoc::PersistentDocumentPtr document =
                store.server->GetSession()->CreateDocument(store.Def(), key);
            const KelmarDoc::BlockPtr root = document->GetRootBlock();
            root->CreateChildField(u"TITLE", String());
            root->SetChildFieldValue(u"TITLE", W("Deed " + std::to_string(number)));
            for (int i = 1; i <= kNotes; ++i)
                root->CreateChildField(W("N" + std::to_string(i)),
                                       W("Note " + std::to_string(i) + " on deed " + std::to_string(number)));
            document->SetMayAddToDocumentPool(false);
            store.Service()->SaveDocument(document, Markwell::XMLUTF8);
        }
        store.Service()->DiscardCache();
    }

    Holdwell::AutoPtr<KelmarDoc::DocumentQuery> Read(const std::string& query) const
    {
        const std::string body = Envelope("Query", query);
        const Holdwell::AutoPtr<KelmarNetSrv::XMLRequestReader> reader(
            new QueryReader(store.server.Get(), store.admin.token));
        const Holdwell::AutoPtr<QueryResponse> response(
            reader->GetResponse(body.data(), static_cast<int>(body.size()), Markwell::XMLUTF8));
        return response->GetDocumentQuery();
    }

    DocumentServer store;
    KelmarTest::TemporaryFolder scratch{"selections_bench"};
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void BM_SelectDocumentsPhases(benchmark::State& state)
{
    Fixture& f = Shared();
    const std::string query = Query(std::string());
    for (auto _ : state) {
        const std::string id =
            Attribute(f.store.Send(f.store.admin, "SelectDocumentsPhase1", query).body, "ID");
        for (;;) {
            const Answer status = f.store.Send(f.store.admin, "TaskStatus", "<Task ID=\"" + id + "\"/>");
            if (status.status != 200 || Attribute(status.body, "Current") == "-1")
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        long long bytes = 0;
        for (;;) {
            const Answer chunk =
                f.store.Send(f.store.admin, "GetSelectDocumentsFile", "<Content Value=\"" + id + "\"/>");
            const std::string value = Attribute(chunk.body, "Value");
            if (chunk.status != 200 || value.empty())
                break;
            bytes += static_cast<long long>(value.size());
        }
        f.store.Send(f.store.admin, "SelectDocumentsPhase2", "<Task ID=\"" + id + "\"/>");
        if (bytes == 0)
            state.SkipWithError("no result");
    }
}
BENCHMARK(BM_SelectDocumentsPhases)->Iterations(3)->UseRealTime();

void BM_SelectDocumentsPhases__InProcess(benchmark::State& state)
{
    Fixture& f = Shared();
    const Holdwell::AutoPtr<KelmarDoc::DocumentQuery> query = f.Read(Query(std::string()));
    const String file = W((f.scratch.Path("result.xml")).string());
    for (auto _ : state) {
        const Tablora::ReserveConnectionForThread reservation(f.store.Provider());
        const Holdwell::AutoPtr<KelmarDoc::DocumentFileInserter> inserter(
            new Holdwell::AutoObjectBase<KelmarDoc::DocumentFileInserter>(file, false, true));
        inserter->SetIgnoreIndents(true);
        f.store.Service()->SelectDocuments(*inserter, *query, KelmarDoc::DocumentService::OnError());
        inserter->EndWrite();
    }
}
BENCHMARK(BM_SelectDocumentsPhases__InProcess)->Iterations(3)->UseRealTime();

void BM_SelectDocumentProxies(benchmark::State& state)
{
    Fixture& f = Shared();
    const std::string query = Query(FirstProxies());
    for (auto _ : state) {
        const Answer answer = f.store.Send(f.store.admin, "SelectDocumentProxies", query);
        if (answer.status != 200)
            state.SkipWithError(answer.body.c_str());
    }
}
BENCHMARK(BM_SelectDocumentProxies)->Iterations(20)->UseRealTime();

void BM_SelectDocumentProxies__InProcess(benchmark::State& state)
{
    Fixture& f = Shared();
    const Holdwell::AutoPtr<KelmarDoc::DocumentQuery> query = f.Read(Query(FirstProxies()));
    for (auto _ : state) {
        const Tablora::ReserveConnectionForThread reservation(f.store.Provider());
        vosk::ArrayT<KelmarDoc::DocumentProxyPtr> proxies;
        KelmarDoc::DocumentProxyArrayInserter inserter(proxies);
        KelmarDoc::DocumentProxyFactory factory;
        f.store.Service()->SelectDocuments(inserter, factory, *query, KelmarDoc::DocumentService::OnError());
        if (proxies.Count() != kProxies)
            state.SkipWithError("not the proxies asked for");
    }
}
BENCHMARK(BM_SelectDocumentProxies__InProcess)->Iterations(20)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    KelmarBench::RealTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const char* ours, const char* peer, const char* what, double target) {
        const double a = reporter.seconds[ours];
        const double b = reporter.seconds[peer];
        if (a > 0 && b > 0)
            std::printf("ratio %s: %.2f (target: at most %.1f)\n", what, a / b, target);
    };
    ratio("BM_SelectDocumentsPhases/iterations:3/real_time",
          "BM_SelectDocumentsPhases__InProcess/iterations:3/real_time", "two phases/in-process", 2.5);
    ratio("BM_SelectDocumentProxies/iterations:20/real_time",
          "BM_SelectDocumentProxies__InProcess/iterations:20/real_time", "proxies/in-process", 2.0);
    benchmark::Shutdown();
    return 0;
}
