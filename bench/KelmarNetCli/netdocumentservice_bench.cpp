// The client session's document service against the two-tier SQL session on the same
// store: loading one deed of 400 fields (about 20 KB of document XML) with
// FindDocumentByKey, the pool emptied before every load, and saving it after one field
// change; 500 operations each, on one thread. The server is the real document server
// on loopback (KelmarNetSrv over an SQLite store). Beside each network operation its
// floor: the HTTP requests that one operation sends, caught as the session's Wirely
// client writes them and sent again as prepared bytes through that client to the same
// server, the answers read as bytes (the transport and the server's work alone, no
// reading by the client). Prints the times per operation, their ratios (target: each
// at most 3), the floors' ratios and what the client's own work adds above them.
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
#include <kelmarnetcli_netconnection.h>
#include <kelmarnetcli_session.h>
#include <vosk_EventSource.h>
#include <wirely_httpclient.h>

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
using WStr = Textura::StringT<char16_t>;
using DocKey = KelmarDef::KeyT<KelmarDef::DocKeyTraits>;
using KelmarDoc::PersistentDocumentPtr;

constexpr int kFields = 400;
constexpr int kOperations = 500;

WStr Wide(const std::string& text)
{
    return WStr(std::u16string(text.begin(), text.end()).c_str());
}

// The started server with two stored deeds (one for each side, so that neither saves
// over the other's copy), kim's client session and kim's two-tier session.
struct World
{
    World() : server({{"U-KIM", "kim", "secret"}}, true)
    {
        KelmarNetCliBench::RepeatTitles(server.DefinitionFile());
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

// The HTTP requests the session's client writes while it is registered, as the
// client's listeners leave them (session headers in place, body not yet deflated).
class RequestCatcher : public Holdwell::UnknownImplBase, public Wirely::IHttpClientEvents
{
public:
    void OnResponseRead(const Wirely::HttpResponse&) override {}
    void OnRequestWrite(Wirely::HttpRequest& request) override { caught.push_back(request); }
    void OnConnectException(const Wirely::HttpRequest&, Faulter::ExceptionInfoPtr&) override {}

    std::vector<Wirely::HttpRequest> caught;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        return Holdwell::AnswerInterface<Wirely::IHttpClientEvents>(iid, this, object) ? S_OK : E_NOINTERFACE;
    }
};

// The requests of one run of `operation` on kim's client session.
template <class Operation>
std::vector<Wirely::HttpRequest> CatchRequests(const Operation& operation)
{
    const Holdwell::CoPtr<Wirely::IHttpClient> client = g_pWorld->client->GetConnection()->GetHttpClient();
    auto* catcher = new Holdwell::UnknownImplT<RequestCatcher>();
    const Holdwell::CoPtr<Wirely::IHttpClientEvents> held(static_cast<Wirely::IHttpClientEvents*>(catcher));
    const Holdwell::CoPtr<vosk::IEventSource> source(client);
    source->RegisterListener(held.Get());
    operation();
    source->UnregisterListener(held.Get());
    return catcher->caught;
}

// The caught requests sent again, in their order, through the session's client; the
// answers' bodies only counted.
void SendAsBytes(benchmark::State& state, const std::vector<Wirely::HttpRequest>& requests, int perOperation)
{
    if (static_cast<int>(requests.size()) != perOperation) {
        state.SkipWithError("the operation did not send the requests it sends");
        return;
    }
    const Holdwell::CoPtr<Wirely::IHttpClient> client = g_pWorld->client->GetConnection()->GetHttpClient();
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const Wirely::HttpRequest& request : requests) {
            Wirely::HttpResponse answer;
            client->SendRequest(request, answer);
            bytes += static_cast<std::size_t>(answer.GetBody().Length());
        }
    }
    if (bytes < static_cast<std::size_t>(state.iterations()) * 60)
        state.SkipWithError("the exchanges brought no answers");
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
// One load's requests ("GetDocument" and "GetDocumentAccessInfo") as bytes.
void BM_NetFindDocumentByKey__WirelyBytes(benchmark::State& state)
{
    const Holdwell::AutoPtr<KelmarDoc::DocumentService> service = g_pWorld->client->GetDocumentService();
    const auto load = [&] {
        service->DiscardCache();
        PersistentDocumentPtr document;
        service->FindDocumentByKey(g_pWorld->deeds, g_pWorld->netKey, document, {}, false);
    };
    // The first load of a session also fetches the user and rights data it keeps.
    load();
    const std::vector<Wirely::HttpRequest> requests = CatchRequests(load);
    SendAsBytes(state, requests, 2);
}
// One save's request as bytes: the same change saved again.
void BM_NetSaveDocument__WirelyBytes(benchmark::State& state)
{
    const Holdwell::AutoPtr<KelmarDoc::DocumentService> service = g_pWorld->client->GetDocumentService();
    PersistentDocumentPtr document;
    if (!service->FindDocumentByKey(g_pWorld->deeds, g_pWorld->netKey, document, {}, false)) {
        state.SkipWithError("the deed did not load");
        return;
    }
    KelmarDoc::FieldPtr field;
    document->GetRootBlock()->FindChildField(u"TITLE", field, false);
    int n = 0;
    const auto save = [&] {
        field->SetValue(Wide("Changed for the bytes " + std::to_string(++n)));
        service->SaveDocument(document, Markwell::XMLUTF8);
    };
    save();
    const std::vector<Wirely::HttpRequest> requests = CatchRequests(save);
    SendAsBytes(state, requests, 1);
}
BENCHMARK(BM_NetFindDocumentByKey)->Iterations(kOperations)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NetFindDocumentByKey__localsession)
    ->Iterations(kOperations)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NetFindDocumentByKey__WirelyBytes)
    ->Iterations(kOperations)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NetSaveDocument)->Iterations(kOperations)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NetSaveDocument__localsession)
    ->Iterations(kOperations)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NetSaveDocument__WirelyBytes)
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
        const double floor = find(std::string(name) + "__WirelyBytes");
        if (ours > 0 && peer > 0)
            std::printf(
                "%s: %.0f us per operation, the local session %.0f us; ratio %.2f (target: at most 3)\n",
                name, ours * 1e6, peer * 1e6, ours / peer);
        if (floor > 0 && peer > 0)
            std::printf("%s: its requests as bytes %.0f us, ratio %.2f to the local session; the client's "
                        "own work above them %.0f us (ratio %.2f)\n",
                        name, floor * 1e6, floor / peer, (ours - floor) * 1e6, (ours - floor) / peer);
    }
    for (const auto& [name, requests] : g_Requests)
        std::printf("%s: %.1f server requests per operation\n", name.c_str(), requests);
    benchmark::Shutdown();
    return 0;
}
