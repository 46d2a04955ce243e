// Indexing documents one by one, as a back end's index service does: the records of
// the index-build corpus (corpus.h) as documents AKTE whose title TI is indexed
// through the Indexer into a new index on files, a transaction committed every 500
// documents with the commit journal's durability (each commit journaled and synced).
// Beside it, the same titles in SQLite FTS5 (a transaction committed every 500,
// synchronous=FULL) and in Xapian (WritableDatabase, commit every 500). A second case
// of ours commits only once at the end, which shows what the 200 durable commits
// cost. Documents are made and dropped outside the measured time (wall and CPU; the
// corpus before the case); each case reports documents per second, the CPU time of the whole process
// (our commits hand work to threads of their own), its peak resident memory and the
// bytes written per commit, and the program prints ours / SQLite and ours / Xapian in
// wall time, process CPU time, bytes written and peak resident memory. Our case splits
// its time between indexing and committing, each in wall and CPU time of the indexing
// thread and the kernel's part of that CPU time, and counts the CPU time of its other
// threads (the commit's sync workers) and its kernel part: what the kernel spends is
// mostly the files' writes and syncs, which the bytes the stored format writes fix;
// the rest is the process's own work. The peers report the CPU time of their thread
// as well, with its kernel part. With KELMAR_INDEXER_KEEP (of the one-commit case,
// KELMAR_INDEXER_ONE_COMMIT_KEEP) set to a folder, the index files of each size are
// copied into "<folder>/<size>" once the index is closed, so that two builds can be
// compared byte for byte.
#include "buildbench.h"
#include "corpus.h"

#include <KelmarIdxStream_Index.h>
#include <KelmarIdxStream_Indexer.h>

#include <Holdwell_RefPtr.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The CPU time of the calling thread, in seconds.
double ThreadSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// CPU seconds in the kernel, of the calling thread or of the whole process, and the
// process's CPU seconds in all.
double Seconds(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}
double KernelSeconds(int who)
{
    rusage usage{};
    ::getrusage(who, &usage);
    return Seconds(usage.ru_stime);
}
double ProcessSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Where the measured time of our case went: indexing the documents (wall and the
// thread's CPU) and committing (wall and the committing thread's CPU; the rest of a
// commit's wall time is waiting, mostly on the disk); of each thread CPU time the
// part spent in the kernel (the files' writes and syncs the commit asks for, the
// faults of fresh memory, the disk's interrupts that land on the thread); and the CPU
// time of the process's other threads (the commit's sync workers) over the measured
// time, of it too the kernel's part.
struct Split
{
    double indexWall = 0;
    double indexCpu = 0;
    double indexKernel = 0;
    double commitWall = 0;
    double commitCpu = 0;
    double commitKernel = 0;
    double closeWall = 0;
    double othersCpu = 0;
    double othersKernel = 0;
};
Split g_Split;

// The CPU time of the process's threads other than the calling one, and its kernel
// part, from its construction to its destruction: a measured stretch.
class OtherThreads
{
public:
    OtherThreads()
        : m_dProcess(ProcessSeconds()), m_dThread(ThreadSeconds()),
          m_dProcessKernel(KernelSeconds(RUSAGE_SELF)), m_dThreadKernel(KernelSeconds(RUSAGE_THREAD))
    {}
    ~OtherThreads()
    {
        g_Split.othersCpu += (ProcessSeconds() - m_dProcess) - (ThreadSeconds() - m_dThread);
        g_Split.othersKernel += (KernelSeconds(RUSAGE_SELF) - m_dProcessKernel) -
                                (KernelSeconds(RUSAGE_THREAD) - m_dThreadKernel);
    }
    OtherThreads(const OtherThreads&) = delete;
    OtherThreads& operator=(const OtherThreads&) = delete;

private:
    double m_dProcess;
    double m_dThread;
    double m_dProcessKernel;
    double m_dThreadKernel;
};

constexpr int kCommitEvery = 500;

const KelmarBench::Corpus& TheCorpus(int count)
{
    static std::map<int, KelmarBench::Corpus> corpora;
    return corpora.try_emplace(count, count).first->second;
}

// The measured work of one batch: its documents indexed, and the transaction committed
// when `commit` says so. Not inlined, so that a profiler can count it alone.
[[gnu::noinline]] void IndexBatch(KelmarBench::CorpusIndexing& indexing,
                                  const std::vector<KelmarDoc::DocumentPtr>& batch,
                                  Holdwell::RefPtr<KelmarIdxStream::Transaction>& transaction, bool commit)
{
    if (transaction.IsNull())
        transaction =
            Holdwell::RefPtr<KelmarIdxStream::Transaction>(new KelmarIdxStream::Transaction(indexing.index));
    const OtherThreads others;
    const auto begin = Clock::now();
    const double cpu = ThreadSeconds();
    const double kernel = KernelSeconds(RUSAGE_THREAD);
    for (const KelmarDoc::DocumentPtr& document : batch)
        indexing.indexer->IndexDocument(Holdwell::AutoPtrC<KelmarDoc::Document>(document));
    const auto indexed = Clock::now();
    const double indexedCpu = ThreadSeconds();
    const double indexedKernel = KernelSeconds(RUSAGE_THREAD);
    g_Split.indexWall += std::chrono::duration<double>(indexed - begin).count();
    g_Split.indexCpu += indexedCpu - cpu;
    g_Split.indexKernel += indexedKernel - kernel;
    if (commit) {
        transaction->Commit();
        transaction = Holdwell::RefPtr<KelmarIdxStream::Transaction>();
        g_Split.commitWall += std::chrono::duration<double>(Clock::now() - indexed).count();
        g_Split.commitCpu += ThreadSeconds() - indexedCpu;
        g_Split.commitKernel += KernelSeconds(RUSAGE_THREAD) - indexedKernel;
    }
}

double Ours(int count, bool commitEvery500)
{
    const KelmarBench::Folder folder("kelmar-indexer-bench");
    KelmarBench::CorpusIndexing indexing((folder.path / "Bench").string());
    const KelmarIdxStream::IndexPtr& index = indexing.index;

    const auto& records = TheCorpus(count).Records();
    double seconds = 0;
    Holdwell::RefPtr<KelmarIdxStream::Transaction> transaction;
    for (std::size_t start = 0; start < records.size(); start += kCommitEvery) {
        std::vector<KelmarDoc::DocumentPtr> batch;
        {
            const KelmarBench::Untimed untimed;
            batch = KelmarBench::MakeDocuments(indexing.documentDef, records, start, kCommitEvery);
        }
        const auto begin = Clock::now();
        IndexBatch(indexing, batch, transaction, commitEvery500 || start + kCommitEvery >= records.size());
        seconds += std::chrono::duration<double>(Clock::now() - begin).count();
        // The documents go outside the measured time too, as they came: making and
        // dropping them is the caller's work (the peers' records are made and dropped
        // outside theirs).
        const KelmarBench::Untimed untimed;
        batch.clear();
    }
    // Measured too: the close syncs what the commits left to a later sync, and the
    // peers sync all of theirs within their commits.
    const auto closing = Clock::now();
    const OtherThreads others;
    index->Close();
    const double closed = std::chrono::duration<double>(Clock::now() - closing).count();
    g_Split.closeWall += closed;
    KelmarBench::KeepIndexFiles(commitEvery500 ? "KELMAR_INDEXER_KEEP" : "KELMAR_INDEXER_ONE_COMMIT_KEEP",
                                folder.path, count);
    return seconds + closed;
}

// The KB written per commit of the case (every 500 documents and at the end).
void PerCommit(benchmark::State& state)
{
    const auto it = state.counters.find("written_MB");
    if (it != state.counters.end())
        state.counters["written_KB_per_commit"] =
            it->second.value * 1e3 / static_cast<double>((state.range(0) + kCommitEvery - 1) / kCommitEvery);
}

// The CPU time of each case (by "<case>/<size>", as TimedCase names it) in the kernel and
// in the process's own code: the closing lines print ours / peer in each.
struct KernelAndOwn
{
    double kernel = 0;
    double own = 0;
};
std::map<std::string, KernelAndOwn> g_KernelAndOwn;

void NoteKernelAndOwn(const char* name, const benchmark::State& state, double cpu, double kernel)
{
    g_KernelAndOwn[std::string(name) + "/" + std::to_string(state.range(0))] = {kernel, cpu - kernel};
}

// The split of our case's time (Split) as its counters.
void ReportSplit(benchmark::State& state)
{
    state.counters["index_s"] = g_Split.indexWall;
    state.counters["index_cpu_s"] = g_Split.indexCpu;
    state.counters["commit_s"] = g_Split.commitWall;
    state.counters["commit_cpu_s"] = g_Split.commitCpu;
    state.counters["index_sys_s"] = g_Split.indexKernel;
    state.counters["commit_sys_s"] = g_Split.commitKernel;
    state.counters["others_cpu_s"] = g_Split.othersCpu;
    state.counters["others_sys_s"] = g_Split.othersKernel;
    state.counters["close_s"] = g_Split.closeWall;
}

void BM_IndexDocuments(benchmark::State& state)
{
    g_Split = Split();
    TheCorpus(static_cast<int>(state.range(0)));
    KelmarBench::TimedCase(state, "ours", [](int n) { return Ours(n, true); });
    PerCommit(state);
    ReportSplit(state);
    NoteKernelAndOwn("ours", state, g_Split.indexCpu + g_Split.commitCpu + g_Split.othersCpu,
                     g_Split.indexKernel + g_Split.commitKernel + g_Split.othersKernel);
}
// Its indexing is the indexing alone, with no commit between the documents.
void BM_IndexDocuments_OneCommit(benchmark::State& state)
{
    g_Split = Split();
    TheCorpus(static_cast<int>(state.range(0)));
    KelmarBench::TimedCase(state, "ours-one-commit", [](int n) { return Ours(n, false); });
    ReportSplit(state);
}
// A peer's CPU time beside its measured time (its setup included: opening the
// database and making its table take little), so that its wait on the disk shows,
// and the kernel's part of it.
template <class Run>
void PeerCase(benchmark::State& state, const char* name, Run run)
{
    double cpu = 0;
    double kernel = 0;
    TheCorpus(static_cast<int>(state.range(0)));
    KelmarBench::TimedCase(state, name, [&](int n) {
        const double before = ThreadSeconds();
        const double kernelBefore = KernelSeconds(RUSAGE_THREAD);
        const double seconds = run(n);
        cpu = ThreadSeconds() - before;
        kernel = KernelSeconds(RUSAGE_THREAD) - kernelBefore;
        return seconds;
    });
    state.counters["cpu_s"] = cpu;
    state.counters["sys_s"] = kernel;
    PerCommit(state);
    NoteKernelAndOwn(name, state, cpu, kernel);
}
void BM_IndexDocuments__SQLite(benchmark::State& state)
{
    PeerCase(state, "SQLite",
             [](int n) { return KelmarBench::IndexInSQLite(TheCorpus(n).Records(), kCommitEvery); });
}
void BM_IndexDocuments__Xapian(benchmark::State& state)
{
    PeerCase(state, "Xapian",
             [](int n) { return KelmarBench::IndexInXapian(TheCorpus(n).Records(), kCommitEvery); });
}

#define KELMAR_INDEXER_CASE(name)                                                                            \
    BENCHMARK(name)->Arg(10000)->Arg(100000)->Iterations(1)->MeasureProcessCPUTime()->UseManualTime()->Unit( \
        benchmark::kSecond)
KELMAR_INDEXER_CASE(BM_IndexDocuments);
KELMAR_INDEXER_CASE(BM_IndexDocuments__SQLite);
KELMAR_INDEXER_CASE(BM_IndexDocuments__Xapian);
KELMAR_INDEXER_CASE(BM_IndexDocuments_OneCommit);

} // namespace

int main(int argc, char** argv)
{
    const int result = KelmarBench::RunAndPrintRatios(argc, argv, "BM_IndexDocuments",
                                                      {"SQLite", "Xapian", "ours-one-commit"});
    // Ours / peer in the kernel's CPU time (mostly the files' writes and syncs, which the
    // bytes written fix) and in the process's own (the code's work): where the process CPU
    // ratio comes from.
    for (const auto& [name, ours] : g_KernelAndOwn) {
        if (name.rfind("ours/", 0) != 0)
            continue;
        const std::string size = name.substr(5);
        for (const char* peer : {"SQLite", "Xapian"}) {
            const auto it = g_KernelAndOwn.find(std::string(peer) + "/" + size);
            if (it == g_KernelAndOwn.end() || it->second.kernel <= 0 || it->second.own <= 0)
                continue;
            const KernelAndOwn& theirs = it->second;
            std::printf(
                "%s documents: ours / %s in the kernel's CPU time: %.2f (%.2f s / %.2f s), in its own: "
                "%.2f (%.2f s / %.2f s)\n",
                size.c_str(), peer, ours.kernel / theirs.kernel, ours.kernel, theirs.kernel,
                ours.own / theirs.own, ours.own, theirs.own);
        }
    }
    return result;
}
