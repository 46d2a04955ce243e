// The index tasks of a logged-on client on a WAL SQLite file of 10,000 stored deeds whose
// titles lie in the index "Main" (built by the recovery's rebuild):
//
//  * a 64-MiB file copied through the file transfer task's RequestChunk and TakeChunk
//    against the same file read with Streams::FileBinaryReadStream in blocks of 1 MiB
//    (target: at most 1.2 times), the blocks left untouched, and again with each block
//    made the hexadecimal text of a "ContinueFileTransfer" answer on both sides;
//  * the XML export of the index through the export task, up to its completion, against
//    IIndex::ExportContent called directly (target: at most 1.1 times).
//
// The ratios are printed after the runs.
#include "kelmarnetsrv_documenttesting.h"
#include "kelmarnetsrv_indexservicetesting.h"

#include <kelmarnetsrv_exportindextaskthread.h>
#include <kelmarnetsrv_filetransfertaskthread.h>
#include <kelmarnetsrv_indexrecoveryprocessor.h>

#include <Askwell_Sets.h>
#include <ZEPT_TextUtils.h>
#include <kelmar/bench/RatioReporter.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

namespace {

using namespace KelmarNetSrvTest;

constexpr int kStored = 10'000;
constexpr int kFileSize = 64 * 1024 * 1024;
constexpr int kBlock = 1024 * 1024;

struct Fixture
{
    Fixture()
    {
        std::filesystem::create_directory(temp);
        ::setenv("TMPDIR", temp.c_str(), 1);
        store.database->ExecuteCommand(String(u"PRAGMA journal_mode=WAL"));
        store.Start();
        store.AsClient(u"U-OTTO", [&] {
            for (int number = 1; number <= kStored; ++number) {
                const PersistentDocumentPtr document = store.Make(
                    number, W("Deed " + std::to_string(number) + " of the river valley archive").c_str());
                document->SetMayAddToDocumentPool(false);
                document->Save(Markwell::XMLUTF8);
            }
        });
        store.Register("Main", false);
        KelmarNetSrv::CreateIndexRecoveryProcessor(store.server->GetSession()->GetServices().Get())
            ->RecoverIndex(Holdwell::CoPtrC<KelmarIdx::IIndexProxy>(
                Holdwell::CoPtr<KelmarIdx::IIndexProxy>(store.Proxy("Main", false))));
        store.log.Take();
        kim = LogOn(*store.server, u"U-KIM");
        index = Holdwell::CoPtrC<KelmarIdx::IIndex>(kim.token->OpenIndex(u"Main"));

        std::string bytes(kFileSize, '\0');
        std::mt19937 random(7);
        for (char& byte : bytes)
            byte = static_cast<char>(random());
        KelmarTest::WriteFile(file, bytes);
    }

    IndexServiceStore store;
    std::filesystem::path temp = store.folder.Path("temp");
    std::filesystem::path file = store.folder.Path("transfer.bin");
    LoggedOnClient kim;
    Holdwell::CoPtrC<KelmarIdx::IIndex> index;
};

// Made by the first benchmark, ended after the last, so that its folder (the store, the
// index and their files) goes with it.
Fixture* g_pFixture = nullptr;

Fixture& Shared()
{
    if (!g_pFixture)
        g_pFixture = new Fixture;
    return *g_pFixture;
}

// The whole file through the task, driven as "InitiateFileTransfer" and
// "ContinueFileTransfer" drive it; `handle` is what a request does with each chunk
// before it asks for the next one.
template <class Handle>
void TransferOnce(benchmark::State& state, const Fixture& f, Handle handle)
{
    const Holdwell::CoPtr<KelmarNetSrv::FileTransferTaskThread> task(
        new Holdwell::UnknownImplT<KelmarNetSrv::FileTransferTaskThread>(f.kim.token, W(f.file.string())));
    task->Resume();
    task->RequestChunk();
    std::int64_t total = 0;
    for (bool end = false; !end;) {
        ZEPT::ByteArrayValuePtr chunk;
        task->TakeChunk(chunk, end);
        total += chunk->GetValue().Count();
        handle(chunk->GetValue());
        if (!end)
            task->RequestChunk();
    }
    // As the request at the end of the file does: it does not wait for the thread to go.
    task->Terminate();
    state.PauseTiming();
    task->WaitFor(60000);
    state.ResumeTiming();
    if (total != kFileSize)
        state.SkipWithError("short transfer");
}

template <class Handle>
void ReadOnce(benchmark::State& state, const Fixture& f, Handle handle)
{
    const Holdwell::CoPtr<Streams::FileBinaryReadStream> stream =
        Streams::FileBinaryReadStream::Create(W(f.file.string()), Streams::amRead, Streams::crOpenExisting,
                                              Streams::smShareRead | Streams::smShareWrite, true);
    std::int64_t total = 0;
    while (!stream->AtEnd()) {
        ZEPT::ByteArray block;
        block.SetCountForOverwrite(kBlock);
        block.SetCountForOverwrite(stream->SoftRead(block.GetData(), kBlock));
        total += block.Count();
        handle(block);
    }
    stream->Close();
    if (total != kFileSize)
        state.SkipWithError("short read");
}

void Untouched(const ZEPT::ByteArray& bytes)
{
    benchmark::DoNotOptimize(bytes.GetData());
}

// What "ContinueFileTransfer" makes of each chunk for its answer.
void Encoded(const ZEPT::ByteArray& bytes)
{
    String text;
    ZEPT::EncodeHex(bytes, text);
    benchmark::DoNotOptimize(text.c_str());
}

void BM_TransferTask(benchmark::State& state)
{
    const Fixture& f = Shared();
    for (auto _ : state)
        TransferOnce(state, f, Untouched);
    state.SetBytesProcessed(state.iterations() * kFileSize);
}
BENCHMARK(BM_TransferTask)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_TransferTask__FileBinaryReadStream(benchmark::State& state)
{
    const Fixture& f = Shared();
    for (auto _ : state)
        ReadOnce(state, f, Untouched);
    state.SetBytesProcessed(state.iterations() * kFileSize);
}
BENCHMARK(BM_TransferTask__FileBinaryReadStream)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_TransferTaskHex(benchmark::State& state)
{
    const Fixture& f = Shared();
    for (auto _ : state)
        TransferOnce(state, f, Encoded);
    state.SetBytesProcessed(state.iterations() * kFileSize);
}
BENCHMARK(BM_TransferTaskHex)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_TransferTaskHex__FileBinaryReadStream(benchmark::State& state)
{
    const Fixture& f = Shared();
    for (auto _ : state)
        ReadOnce(state, f, Encoded);
    state.SetBytesProcessed(state.iterations() * kFileSize);
}
BENCHMARK(BM_TransferTaskHex__FileBinaryReadStream)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ExportTask(benchmark::State& state)
{
    Fixture& f = Shared();
    const std::filesystem::path out = f.store.folder.Path("task.xml");
    for (auto _ : state) {
        const Holdwell::CoPtr<KelmarNetSrv::ExportIndexTaskThread> task(
            new Holdwell::UnknownImplT<KelmarNetSrv::ExportIndexTaskThread>(
                f.kim.token, f.index, KelmarIdx::etXML, W(out.string()), Askwell::CreateMemoryStringset()));
        task->Resume();
        // As a client polls: until the export is in place.
        while (!task->IsCompleted() && !task->WaitFor(0))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        task->Terminate();
        state.PauseTiming();
        task->WaitFor(60000);
        state.ResumeTiming();
        if (!task->IsCompleted())
            state.SkipWithError("export failed");
    }
}
BENCHMARK(BM_ExportTask)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ExportTask__ExportContent(benchmark::State& state)
{
    Fixture& f = Shared();
    const std::filesystem::path out = f.store.folder.Path("direct.xml");
    for (auto _ : state)
        f.index->ExportContent(KelmarIdx::etXML, W(out.string()), f.kim.token->GetServices(), {}, {}, false);
}
BENCHMARK(BM_ExportTask__ExportContent)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    KelmarBench::RealTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const char* name, const char* base, double target) {
        const auto a = reporter.seconds.find(name);
        const auto b = reporter.seconds.find(base);
        if (a == reporter.seconds.end() || b == reporter.seconds.end() || b->second <= 0)
            return;
        std::printf("%s / %s = %.2f (target <= %.1f)\n", name, base, a->second / b->second, target);
    };
    ratio("BM_TransferTask/iterations:10", "BM_TransferTask__FileBinaryReadStream/iterations:10", 1.2);
    ratio("BM_TransferTaskHex/iterations:3", "BM_TransferTaskHex__FileBinaryReadStream/iterations:3", 1.2);
    ratio("BM_ExportTask/iterations:5", "BM_ExportTask__ExportContent/iterations:5", 1.1);
    delete g_pFixture;
    benchmark::Shutdown();
    return 0;
}
