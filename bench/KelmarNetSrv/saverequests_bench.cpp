// 2,000 "SaveDocument" requests of stored deeds of 20 fields (the key, a title and 18
// unmapped notes), sent over loopback by one logged-on client, beside 2,000 saves of
// the same kind of deeds through the server's document service in the server's own
// process, on the same WAL SQLite file. The request pays for the HTTP exchange, the
// envelope and the document XML read; prints both times and the ratio.
#include "kelmarnetsrv_documenttesting.h"

#include <kelmarnetsrv_serverdocumentservice.h>

#include <kelmardb_dbdocument.h>

#include <kelmar/bench/RatioReporter.h>
#include <kelmar/testing/Files.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace KelmarNetSrvTest;

constexpr int kSaves = 2'000;
constexpr int kNotes = 18;

std::string Digits(int number)
{
    return std::to_string(100000000 + number).substr(1);
}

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
        for (int number = 1; number <= 2 * kSaves; ++number)
            Save(Make(number, true));
        store.Service()->DiscardCache();
        // The bodies of the requests: each deed as "GetDocument" sends it.
        const std::string key = "DOC     " + Digits(1);
        const std::string answer = store.Send(store.admin, "GetDocument", "<Document Key=\"" + key + "\"/>").body;
        const std::size_t begin = answer.find("<kx:Document ");
        const std::size_t end = answer.rfind("</kx:Document>");
        const std::string element = answer.substr(begin, end + 14 - begin);
        for (int number = 1; number <= kSaves; ++number) {
            std::string body = "<SaveDocument DocumentStatus=\"dsUpdated\">" + element + "</SaveDocument>";
            for (std::size_t at = body.find(Digits(1)); at != std::string::npos; at = body.find(Digits(1), at + 8))
                body.replace(at, 8, Digits(number));
            bodies.push_back(body);
        }
    }

    KelmarDoc::PersistentDocumentPtr Make(int number, bool isNew) const
    {
        const Tablora::ReserveConnectionForThread reservation(store.Provider());
        const KelmarDef::DocKey key(u"DOC", W(std::to_string(number)));
        const KelmarDoc::PersistentDocumentPtr document = store.server->GetSession()->CreateDocument(store.Def(), key);
        const KelmarDoc::BlockPtr root = document->GetRootBlock();
        root->CreateChildField(u"TITLE", String());
        root->SetChildFieldValue(u"TITLE", W("Deed " + std::to_string(number)));
        for (int i = 1; i <= kNotes; ++i)
            root->CreateChildField(W("N" + std::to_string(i)),
                                   W("Note " + std::to_string(i) + " on deed " + std::to_string(number)));
        document->SetMayAddToDocumentPool(false);
        if (!isNew) {
            KelmarDB::DBDocumentPtr(document)->SetIsNew(false);
            document->SetDirtyState();
        }
        return document;
    }
    void Save(const KelmarDoc::PersistentDocumentPtr& document) const
    {
        const Tablora::ReserveConnectionForThread reservation(store.Provider());
        store.Service()->SaveDocument(document, Markwell::XMLUTF8);
    }

    DocumentServer store;
    std::vector<std::string> bodies;
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void BM_SaveDocumentRequests(benchmark::State& state)
{
    Fixture& f = Shared();
    int at = 0;
    for (auto _ : state) {
        const Answer answer = f.store.Send(f.store.kim, "SaveDocument", f.bodies[static_cast<std::size_t>(at++)]);
        if (answer.status != 200)
            state.SkipWithError(answer.body.c_str());
    }
}
BENCHMARK(BM_SaveDocumentRequests)->Iterations(kSaves)->UseRealTime();

void BM_SaveDocumentRequests__InProcess(benchmark::State& state)
{
    Fixture& f = Shared();
    int number = kSaves;
    for (auto _ : state)
        f.Save(f.Make(++number, false));
}
BENCHMARK(BM_SaveDocumentRequests__InProcess)->Iterations(kSaves)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    KelmarBench::RealTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.seconds["BM_SaveDocumentRequests/iterations:2000/real_time"];
    const double peer = reporter.seconds["BM_SaveDocumentRequests__InProcess/iterations:2000/real_time"];
    if (ours > 0 && peer > 0)
        std::printf("ratio requests/in-process: %.2f (target: at most 2)\n", ours / peer);
    benchmark::Shutdown();
    return 0;
}
