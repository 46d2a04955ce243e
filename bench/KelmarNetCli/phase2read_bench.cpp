// The second phase of a document selection: 5,000 deeds of about 4 KB of document XML
// each read from the local result file into documents of the client session (pool not
// allowed), against the document library's own reader (KelmarDoc::XMLDocReader) reading
// the same documents from a document file into documents of the same session, 5 runs
// each on one thread. The result file is the one a real selection downloads from the
// document server on loopback (KelmarNetSrv over an SQLite store), written once; the
// document file holds the documents of one reading of it, as the document writer
// writes a set. Prints both times per reading and their ratio (target: at most 1.3).
#include "loopbackclient.h"

#include <Askwell_Filter.h>
#include <Holdwell_RefObject.h>
#include <KelmarDef_DefinitionSet.h>
#include <Squeezel_Mime64Coder.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Tablora_ConnectionPool.h>
#include <kelmar/testing/LoopbackKelmarServer.h>
#include <kelmardoc_block.h>
#include <kelmardoc_documentinserter.h>
#include <kelmardoc_documentqueries.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_session.h>
#include <kelmardoc_xmldocreader.h>
#include <kelmardoc_xmldocwriter.h>
#include <kelmarnetcli_request_getselectdocumentsfile.h>
#include <kelmarnetcli_request_selectdocumentsphase1.h>
#include <kelmarnetcli_request_selectdocumentsphase2.h>
#include <kelmarnetcli_request_taskstatus.h>
#include <kelmarnetcli_session.h>

#include <benchmark/benchmark.h>
#include <kelmar/bench/RatioReporter.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using KelmarNetCliBench::Wide;
using KelmarTest::LoopbackKelmarServer;
using WStr = Textura::StringT<char16_t>;
using DocKey = KelmarDef::KeyT<KelmarDef::DocKeyTraits>;
namespace R = KelmarNetCli::Requests;
using Phase2 = R::SelectDocumentsPhase2::Request;

constexpr int kDocuments = 5000;
constexpr int kFields = 40;

void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Counts the documents; keeps them only when asked to.
class Counted : public KelmarDoc::DocumentInserter, public Holdwell::RefObject
{
public:
    void Add(KelmarDoc::PersistentDocumentPtr document, DocumentInfoPtr) override
    {
        ++count;
        if (keep)
            kept.push_back(KelmarDoc::DocumentPtr(document));
    }
    void Alloc(int) override {}
    void Reset() override { count = 0; }
    int count = 0;
    bool keep = false;
    std::vector<KelmarDoc::DocumentPtr> kept;
};

struct Got
{
    void Document(const KelmarDoc::IDocReader*, const KelmarDoc::DocumentPtr&) { ++count; }
    int count = 0;
};

// The started server with the stored deeds, kim's client session, the result file of a
// selection of all deeds and the document file of the same documents; made once.
struct World
{
    World() : server({{"U-KIM", "kim", "secret"}}, true)
    {
        KelmarNetCliBench::RepeatTitles(server.DefinitionFile());
        server.Start();
        KelmarNetCliBench::StoreDeeds(server, kDocuments, kFields, KelmarNetCliBench::DeedOfLand,
                                      [](const auto&, const KelmarDoc::PersistentDocumentPtr&) {});
        definitions = server.ReadDefinitions();
        client = KelmarNetCliBench::LogOnKim(server, definitions);
        resultFile = server.FolderPath("result.xml");
        documentFile = server.FolderPath("documents.xml");
        Download();
        WriteDocumentFile();
    }
    ~World() { client->Logoff(); }

    // A selection of all deeds through the server, its result downloaded piece by piece
    // into the result file as the client session's document service writes it.
    void Download()
    {
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> deeds;
        definitions->FindDocumentDef(u"DOC", deeds);
        const Holdwell::AutoPtr<KelmarDoc::DocumentQuery> all(new KelmarDoc::DocumentSelectQuery(
            WStr(u""), deeds, Holdwell::CoPtrC<Askwell::IFilter>(Askwell::Filter::Create(u"")),
            WStr(u"DOCKEY"), KelmarDoc::arRead, KelmarDoc::dacIgnoreLockState, false));
        all->SetAllowAddToPool(false);
        const KelmarNetCli::NetConnection* connection = client->GetConnection().Get();
        Holdwell::AutoObject<R::SelectDocumentsPhase1::Request, Holdwell::RefObject> phase1(
            connection, Holdwell::AutoPtrC<KelmarDoc::DocumentQuery>(all));
        phase1.Execute(true);
        task = phase1.GetTaskID();
        for (;;) {
            Holdwell::AutoObject<R::TaskStatus::Request, Holdwell::RefObject> status(connection, task);
            status.Execute(true);
            int min = 0, max = 0, current = 0;
            status.GetProgress(min, max, current);
            if (current < 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        requestID = Vexbind::COMID::Generate();
        std::ofstream out(resultFile, std::ios::binary | std::ios::trunc);
        out << "<Response RequestID=\"" << KelmarNetCliBench::Narrow(requestID.GetString())
            << "\" Result=\"Success\">";
        char last = '>';
        Holdwell::AutoObject<Squeezel::Mime64Coder, Holdwell::RefObject> coder;
        Holdwell::AutoObject<R::GetSelectDocumentsFile::Request, Holdwell::RefObject> download(connection,
                                                                                               task);
        download.DecodePieces(coder);
        for (;;) {
            download.Execute(true);
            if (download.IsPieceEmpty())
                break;
            if (download.GetDecodeResult() != 1)
                Fail("a piece of the selection's result does not decode");
            const vosk::ArrayT<unsigned char>& bytes = download.GetBytes();
            if (bytes.Count() == 0)
                continue;
            out.write(reinterpret_cast<const char*>(&bytes[0]), bytes.Count());
            last = static_cast<char>(bytes[bytes.Count() - 1]);
        }
        out << (last == '>' ? "</Response>" : "></Response>");
    }

    // One reading of the result file, its documents written as one set.
    void WriteDocumentFile()
    {
        Counted inserter;
        inserter.keep = true;
        if (ReadResult(inserter) != kDocuments)
            Fail("the result file does not hold every document");
        const Streams::DynamicMemTextWriteStreamAPtr text = Streams::DynamicMemTextWriteStreamA::Create();
        const Holdwell::AutoPtr<KelmarDoc::XMLDocWriter> writer(new KelmarDoc::XMLDocWriter(false));
        writer->BeginWriteUTF8(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(text), true);
        for (const KelmarDoc::DocumentPtr& document : inserter.kept)
            writer->WriteContent(document, false);
        writer->EndWrite();
        const Textura::StringT<char> written = text->GetString();
        std::ofstream(documentFile, std::ios::binary | std::ios::trunc)
            .write(written.c_str(), written.Length());
    }

    // The phase-2 reading of the result file; the number of documents handed on.
    int ReadResult(Counted& inserter)
    {
        const Holdwell::AutoPtr<Phase2> request(new Holdwell::AutoObject<Phase2, Holdwell::RefObject>(
            client->GetConnection().Get(), inserter, task, definitions,
            Holdwell::AutoPtr<KelmarDoc::Session>(client), false));
        request->SetRequestID(requestID);
        request->SetResultFilePath(Wide(resultFile.string()));
        if (!request->DoReadResponse(nullptr, 0, Markwell::XMLUTF8))
            return -1;
        return inserter.count;
    }

    // The document library's reading of the document file; the number of documents.
    int ReadDocuments()
    {
        const Holdwell::AutoPtr<KelmarDoc::XMLDocReader> reader(new KelmarDoc::XMLDocReader(false));
        reader->SetSession(Holdwell::AutoPtr<KelmarDoc::Session>(client));
        reader->SetWorkWithPoolAllowed(false);
        Got got;
        reader->OnGotDocument.Bind<Got, &Got::Document>(&got);
        if (!reader->ReadFromURL(Wide(documentFile.string()), definitions))
            return -1;
        return got.count;
    }

    LoopbackKelmarServer server;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions;
    Holdwell::AutoPtr<KelmarNetCli::Session> client;
    std::filesystem::path resultFile, documentFile;
    Vexbind::COMID task, requestID;
};

World* g_pWorld = nullptr;

void BM_Phase2Read5000(benchmark::State& state)
{
    for (auto _ : state) {
        Counted inserter;
        if (g_pWorld->ReadResult(inserter) != kDocuments) {
            state.SkipWithError("the reading did not give every document");
            return;
        }
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(g_pWorld->resultFile));
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_Phase2Read5000)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Phase2Read5000__xmldocreader(benchmark::State& state)
{
    for (auto _ : state) {
        if (g_pWorld->ReadDocuments() != kDocuments) {
            state.SkipWithError("the reading did not give every document");
            return;
        }
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(g_pWorld->documentFile));
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_Phase2Read5000__xmldocreader)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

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
    const double ours = reporter.SecondsOf("BM_Phase2Read5000");
    const double peer = reporter.SecondsOf("BM_Phase2Read5000__xmldocreader");
    if (ours > 0 && peer > 0) {
        std::printf("phase-2 reading: %.1f ms per result file of %d documents, XMLDocReader: %.1f ms\n",
                    ours * 1e3, kDocuments, peer * 1e3);
        std::printf("ratio of the time per reading phase-2/XMLDocReader: %.2f (target: at most 1.3)\n",
                    ours / peer);
    }
    benchmark::Shutdown();
    return 0;
}
