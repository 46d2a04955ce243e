// The server's document service on a WAL SQLite file of 10,000 stored documents of 20
// fields (the key, a title and 18 unmapped notes):
//
//  * finding documents that are not pooled for a client against loading them with
//    the SQL store's document itself (the pool's look-up is the difference);
//  * the same finds from 8 threads, each on a connection of its own, against one
//    thread: compare the "finds" rates (a find that loaded under the pool mutex would
//    keep the 8 threads at the rate of one);
//  * 2,000 saves of new documents through the server's service against a two-tier
//    SQL session of the same user on the same file and definitions, with the
//    services a two-tier session has (its key service, security and references).
#include "kelmarnetsrv_docservicetesting.h"

#include <kelmardb_session.h>

#include <KelmarDef_XMLDefReader.h>

#include <KelmarUser_Digest.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace KelmarNetSrvTest;

constexpr int kStored = 10'000;
constexpr int kSaves = 2'000;
constexpr int kNotes = 18;

// The notes of the definitions: tags and field definitions of the DOC segment.
void AddNotes(const std::filesystem::path& definitions)
{
    std::string text = KelmarTest::ReadFile(definitions);
    std::string tags, fields;
    for (int i = 1; i <= kNotes; ++i) {
        tags += "    <kx:Tag ID=\"N" + std::to_string(i) + "\"/>\n";
        fields += "        <kx:FieldDef Tag=\"N" + std::to_string(i) + "\"/>\n";
    }
    text.insert(text.find("  </kx:Tags>"), tags);
    text.insert(text.find("      </kx:FieldDefs>"), fields);
    KelmarTest::WriteFile(definitions, text);
}

void FillNotes(KelmarDoc::Document& document, int number)
{
    const KelmarDoc::BlockPtr root = document.GetRootBlock();
    for (int i = 1; i <= kNotes; ++i)
        root->CreateChildField(W("N" + std::to_string(i)),
                               W("Note " + std::to_string(i) + " on deed " + std::to_string(number)));
}

struct Fixture
{
    Fixture()
    {
        store.database->ExecuteCommand(String(u"PRAGMA journal_mode=WAL"));
        AddNotes(store.definitions);
        store.Start();
        store.AsClient(u"U-OTTO", [&] {
            for (int number = 1; number <= kStored; ++number) {
                const PersistentDocumentPtr document = store.Make(number);
                FillNotes(*document, number);
                document->SetMayAddToDocumentPool(false);
                document->Save(Markwell::XMLUTF8);
            }
        });
        store.Service().DoBeforeLogoff();
        provider = store.server->GetSession()->GetServices()->GetService<Tablora::IConnectionProvider>();
        def = store.Def();

        // Kim's two-tier session on connections of its own to the same file.
        store.database->ExecuteCommand(String(u"UPDATE USERS SET PASSWD='") +
                                       KelmarUser::EncryptUserNamePassword(u"kim", u"secret") +
                                       u"' WHERE ID='U-KIM'");
        KelmarDoc::ConnectionDef logon = store.LogonDef(u"kim");
        logon.SetPassword(u"secret");
        logon.m_strAuthenticationMethod = u"UserLogon";
        const KelmarDef::DefinitionSetPtr definitions = KelmarDef::CreateDefinitionSet(false);
        KelmarDef::XMLDefReader(false).ReadFromURL(W(store.definitions.string()), definitions);
        twoTier = KelmarDB::DBSession::CreateSession();
        twoTier->SetDefinitionSet(definitions);
        twoTier->Logon(logon);
        if (!KelmarDoc::FindDocumentDef(KelmarDoc::SessionPtrC(twoTier), u"DOC", twoTierDef))
            std::abort();
    }
    ~Fixture() { twoTier->Logoff(); }

    DocServiceStore store;
    Holdwell::CoPtr<Tablora::IConnectionProvider> provider;
    DocumentDefPtrC def;
    KelmarDoc::SessionPtr twoTier;
    DocumentDefPtrC twoTierDef;
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

// The calling thread's connection for the benchmark.
struct Reserved
{
    explicit Reserved(Tablora::IConnectionProvider& provider) : m_provider(provider)
    {
        m_provider.ReserveConnectionForThread();
    }
    ~Reserved() { m_provider.ReleaseConnectionForThread(); }
    Tablora::IConnectionProvider& m_provider;
};

// Each thread walks the keys from its own start.
DocKey NextKey(int& at)
{
    at = at % kStored + 1;
    return Key(at);
}

void FindForUser(benchmark::State& state)
{
    Fixture& f = Shared();
    const Reserved reserved(*f.provider);
    ServerDocumentService& service = f.store.Service();
    int at = state.thread_index() * (kStored / 8);
    for (auto _ : state) {
        PersistentDocumentPtr found;
        if (!service.FindDocumentByKeyForUser(f.def, NextKey(at), false, found, {}))
            state.SkipWithError("not found");
    }
    state.counters["finds"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FindDocumentByKeyForUser(benchmark::State& state)
{
    FindForUser(state);
}
BENCHMARK(BM_FindDocumentByKeyForUser)->Iterations(kStored);

void BM_FindDocumentByKeyForUser__LoadByKey(benchmark::State& state)
{
    Fixture& f = Shared();
    const Reserved reserved(*f.provider);
    ServerDocumentService& service = f.store.Service();
    int at = 0;
    for (auto _ : state) {
        const KelmarDB::DBDocumentPtr document(service.CreateDocument());
        if (!document->LoadByKey(f.def, NextKey(at), {}))
            state.SkipWithError("not found");
    }
}
BENCHMARK(BM_FindDocumentByKeyForUser__LoadByKey)->Iterations(kStored);

// Compare the "finds" rates of these two.
void BM_FindFromEightThreads(benchmark::State& state)
{
    FindForUser(state);
}
BENCHMARK(BM_FindFromEightThreads)->Threads(8)->Iterations(kStored / 8)->UseRealTime();

void BM_FindFromEightThreads__OneThread(benchmark::State& state)
{
    FindForUser(state);
}
BENCHMARK(BM_FindFromEightThreads__OneThread)->Threads(1)->Iterations(kStored / 8)->UseRealTime();

void BM_SaveDocument(benchmark::State& state)
{
    Fixture& f = Shared();
    static int number = 100'000; // repetitions go on counting: the store keeps every save
    f.store.AsClient(u"U-OTTO", [&] {
        for (auto _ : state) {
            const PersistentDocumentPtr document = f.store.Make(++number);
            FillNotes(*document, number);
            document->SetMayAddToDocumentPool(false);
            document->Save(Markwell::XMLUTF8);
        }
    });
}
BENCHMARK(BM_SaveDocument)->Iterations(kSaves);

void BM_SaveDocument__TwoTier(benchmark::State& state)
{
    Fixture& f = Shared();
    static int number = 200'000;
    const Holdwell::AutoPtr<KelmarDoc::DocumentService> service = f.twoTier->GetDocumentService();
    for (auto _ : state) {
        const PersistentDocumentPtr document = service->CreateDocument(f.twoTierDef, Key(++number));
        document->GetRootBlock()->CreateChildField(u"TITLE", String());
        document->GetRootBlock()->SetChildFieldValue(u"TITLE", String(u"Deed"));
        FillNotes(*document, number);
        document->SetMayAddToDocumentPool(false);
        document->Save(Markwell::XMLUTF8);
    }
}
BENCHMARK(BM_SaveDocument__TwoTier)->Iterations(kSaves);

} // namespace
