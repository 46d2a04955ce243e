// What the index-build and query benchmarks share: a fresh folder per run, documents
// AKTE of corpus records (of the indexer tests' definition set, language 1033, with the
// key KEY and the title TI), a new index on files with its indexer, the two peers
// (SQLite FTS5 and Xapian) indexing the same texts, the seconds each case measured (by
// "<case>/<size>"), a case that runs once with manual time, and the closing lines that
// print ours / peer in time for every size, and in bytes written where the system
// tells them (a case that writes many times what a peer writes waits on the disk,
// and more so on a disk others share). Work that runs on more threads than the
// benchmark's is measured as a process: the cases count the CPU time of every thread
// of the process (MeasureProcessCPUTime) beside their wall time, and each reports the
// peak resident memory of the process while it ran (its peak reset before it, so that
// an earlier case's does not hide it).
#pragma once

#include "corpus.h"

#include <KelmarIdxStream_Index.h>
#include <KelmarIdxStream_IndexTermInserter.h>
#include <KelmarIdxStream_Indexer.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_XMLDefReader.h>
#include <kelmardoc_block.h>
#include <kelmardoc_document.h>

#include <Holdwell_RefObject.h>
#include <Textura_String.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <xapian.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <malloc.h>
#include <map>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include <kelmar/testing/TreePaths.h>

namespace KelmarBench {

inline void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(what);
}

inline Textura::StringT<char16_t> Wide(const std::string& text)
{
    return Textura::StringT<char16_t>(Textura::StringT<char>(text.c_str(), static_cast<int>(text.size())));
}

// A fresh folder for one run, removed when it ends.
struct Folder
{
    std::filesystem::path path;
    explicit Folder(const std::string& prefix)
        : path(std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~Folder() { std::filesystem::remove_all(path); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
};

// With the environment variable `variable` set to a folder, the files of the closed
// index in `folder` (its definitions aside) are copied into "<that folder>/<count>",
// so that two builds of the same corpus can be compared byte for byte.
inline void KeepIndexFiles(const char* variable, const std::filesystem::path& folder, int count)
{
    namespace fs = std::filesystem;
    const char* keep = std::getenv(variable);
    if (!keep)
        return;
    const fs::path to = fs::path(keep) / std::to_string(count);
    fs::remove_all(to);
    fs::create_directories(to);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != "definitions.xml")
            fs::copy(entry.path(), to / entry.path().filename(), fs::copy_options::recursive);
}

// The document AKTE of the record: key field KEY, text TI.
inline KelmarDoc::DocumentPtr MakeDocument(const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& documentDef,
                                           const CorpusRecord& record)
{
    KelmarDoc::DocumentPtr document(new KelmarDoc::Document(false));
    const KelmarDoc::BlockPtr root = document->CreateRootBlock(documentDef->GetRootBlockDef());
    root->SetChildFieldValue(u"KEY", Wide(std::to_string(record.number)).c_str());
    root->SetChildFieldValue(u"TI", Wide(record.title).c_str());
    return document;
}

// Documents AKTE of the records [start, start + count).
inline std::vector<KelmarDoc::DocumentPtr>
MakeDocuments(const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& documentDef,
              const std::vector<CorpusRecord>& records, std::size_t start, std::size_t count)
{
    std::vector<KelmarDoc::DocumentPtr> documents;
    for (std::size_t i = start; i < std::min(records.size(), start + count); ++i)
        documents.push_back(MakeDocument(documentDef, records[i]));
    return documents;
}

// A new index on files at the base name over the indexer tests' definition set, and
// its indexer.
class CorpusIndexing
{
public:
    explicit CorpusIndexing(const std::string& baseName)
    {
        definitions = KelmarDef::CreateDefinitionSet(true);
        KelmarDef::XMLDefReader reader(true);
        reader.ReadFromURL(Wide(KelmarTest::TreePath(KELMAR_TEST_DATA) + "/indexer.xml"), definitions);
        definitions->SetLanguage(1033);
        Check(definitions->FindDocumentDef(Textura::StringT<char16_t>(u"AKTE"), documentDef), "no AKTE");
        index = KelmarIdxStream::Index::Create(true);
        index->OpenFile(Wide(baseName), KelmarDoc::liomCreate,
                        Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions),
                        Textura::StringT<char16_t>(u"Bench@Test"), Textura::StringT<char16_t>(u"Main"));
        indexer =
            Holdwell::AutoPtr<KelmarIdxStream::Indexer>(new Holdwell::AutoObject<KelmarIdxStream::Indexer>(
                KelmarIdxStream::IndexTermInserter::Create(index)));
        indexer->SetIndex(index);
    }

    KelmarDoc::DocumentPtr Document(const CorpusRecord& record) const
    {
        return MakeDocument(documentDef, record);
    }

    KelmarDef::DefinitionSetPtr definitions;
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef;
    KelmarIdxStream::IndexPtr index;
    Holdwell::AutoPtr<KelmarIdxStream::Indexer> indexer;
};

// The texts in SQLite FTS5 (synchronous=FULL), a transaction committed every
// `commitEvery` records and at the end; the seconds taken.
inline double IndexInSQLite(const std::vector<CorpusRecord>& records, std::size_t commitEvery)
{
    const Folder folder("kelmar-sqlite-bench");
    sqlite3* db = nullptr;
    Check(sqlite3_open((folder.path / "bench.db").c_str(), &db) == SQLITE_OK, "sqlite3_open");
    const auto exec = [&](const char* sql) {
        Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql);
    };
    exec("PRAGMA synchronous=FULL");
    exec("CREATE VIRTUAL TABLE docs USING fts5(title)");
    sqlite3_stmt* insert = nullptr;
    Check(sqlite3_prepare_v2(db, "INSERT INTO docs(rowid, title) VALUES (?, ?)", -1, &insert, nullptr) ==
              SQLITE_OK,
          "prepare");
    const auto begin = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i % commitEvery == 0)
            exec("BEGIN");
        sqlite3_bind_int(insert, 1, records[i].number);
        sqlite3_bind_text(insert, 2, records[i].title.c_str(), static_cast<int>(records[i].title.size()),
                          SQLITE_STATIC);
        Check(sqlite3_step(insert) == SQLITE_DONE, "insert");
        sqlite3_reset(insert);
        if ((i + 1) % commitEvery == 0 || i + 1 == records.size())
            exec("COMMIT");
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return seconds;
}

// The texts in Xapian (WritableDatabase), committed every `commitEvery` records and
// at the end; the seconds taken.
inline double IndexInXapian(const std::vector<CorpusRecord>& records, std::size_t commitEvery)
{
    const Folder folder("kelmar-xapian-bench");
    Xapian::WritableDatabase db((folder.path / "xapian").string(), Xapian::DB_CREATE_OR_OVERWRITE);
    Xapian::TermGenerator terms;
    const auto begin = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < records.size(); ++i) {
        Xapian::Document document;
        terms.set_document(document);
        terms.index_text(records[i].title);
        db.replace_document(static_cast<Xapian::docid>(records[i].number), document);
        if ((i + 1) % commitEvery == 0)
            db.commit();
    }
    db.commit();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    db.close();
    return seconds;
}

// The bytes the process (all its threads) has had written to storage so far:
// write_bytes of /proc/self/io; -1 where the system tells none.
inline long long WrittenBytes()
{
    std::ifstream io("/proc/self/io");
    std::string name;
    long long value = 0;
    while (io >> name >> value)
        if (name == "write_bytes:")
            return value;
    return -1;
}

// The state of the case TimedCase runs, for Untimed.
inline benchmark::State*& TimedState()
{
    static benchmark::State* state = nullptr;
    return state;
}

// Work of a case that is not measured (making its documents): its time, and the CPU
// time of the process meanwhile, are left out.
class Untimed
{
public:
    Untimed()
    {
        if (TimedState())
            TimedState()->PauseTiming();
    }
    ~Untimed()
    {
        if (TimedState())
            TimedState()->ResumeTiming();
    }
    Untimed(const Untimed&) = delete;
    Untimed& operator=(const Untimed&) = delete;
};

// The peak resident memory of the process from now on: what earlier cases freed goes
// back to the system, and the peak is set back to what the process holds now.
inline void ResetPeakResident()
{
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The peak resident memory of the process in bytes since ResetPeakResident (VmHWM);
// -1 where the system tells none.
inline long long PeakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return -1;
}

// The figures of each case (by "<case>/<size>"): its measured seconds (wall time),
// the CPU time of the process over them, the bytes it had written while it ran and
// its peak resident memory, -1 where not known.
struct CaseFigures
{
    double seconds = 0;
    double cpuSeconds = -1;
    long long written = -1;
    long long peakResident = -1;
};
inline std::map<std::string, CaseFigures>& Figures()
{
    static std::map<std::string, CaseFigures> figures;
    return figures;
}

// Runs `run` with the case's size (state.range(0)), which answers the seconds it
// measured; reports documents per second, the MB it had written (all of its run, its
// files' removal included, which drops what is not written yet) and the peak resident
// MB of the process, and keeps them under `name`. Registered with
// MeasureProcessCPUTime, the case's CPU time is that of every thread of the process;
// work inside Untimed is not counted.
template <class Run>
void TimedCase(benchmark::State& state, const char* name, Run run)
{
    double seconds = 0;
    ResetPeakResident();
    const long long before = WrittenBytes();
    TimedState() = &state;
    for (auto _ : state) {
        seconds = run(static_cast<int>(state.range(0)));
        state.SetIterationTime(seconds);
    }
    TimedState() = nullptr;
    const long long after = WrittenBytes();
    const std::string key = std::string(name) + "/" + std::to_string(state.range(0));
    CaseFigures& figures = Figures()[key];
    figures.seconds = seconds;
    state.counters["docs_per_s"] = static_cast<double>(state.range(0)) / seconds;
    if (before >= 0 && after >= before) {
        state.counters["written_MB"] = static_cast<double>(after - before) / 1e6;
        figures.written = after - before;
    }
    figures.peakResident = PeakResidentBytes();
    if (figures.peakResident >= 0)
        state.counters["peak_RSS_MB"] = static_cast<double>(figures.peakResident) / (1 << 20);
}

// Keeps the CPU time of each case (of the process, where it measures the process) for
// the closing lines.
class FiguresReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            m_Cpu[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The CPU seconds of the benchmark function at the size, -1 when it did not run.
    double CpuSeconds(const std::string& function, const std::string& size) const
    {
        const auto it = m_Cpu.find(function + "/" + size);
        return it == m_Cpu.end() ? -1 : it->second;
    }

private:
    std::map<std::string, double> m_Cpu;
};

// Runs the benchmarks, then prints, for each size "ours" ran, ours / peer in wall
// time, in the CPU time of the process, in bytes written and in peak resident memory.
// `function` names the benchmark of ours; a peer's is "<function>__<peer>" but for a
// peer named with a leading "ours", a case of ours ("ours-one-commit" is
// "<function>_OneCommit").
inline int RunAndPrintRatios(int argc, char** argv, const char* function,
                             std::initializer_list<const char*> peers)
{
    benchmark::Initialize(&argc, argv);
    FiguresReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto benchmarkOf = [&](const std::string& name) {
        if (name == "ours")
            return std::string(function);
        if (name.rfind("ours-", 0) == 0) {
            std::string own = "_";
            bool upper = true;
            for (const char c : name.substr(5)) {
                if (c == '-') {
                    upper = true;
                    continue;
                }
                own += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
                upper = false;
            }
            return std::string(function) + own;
        }
        return std::string(function) + "__" + name;
    };
    for (auto& [name, figures] : Figures()) {
        const auto slash = name.find('/');
        figures.cpuSeconds = reporter.CpuSeconds(benchmarkOf(name.substr(0, slash)), name.substr(slash + 1));
    }
    for (const auto& [name, ours] : Figures()) {
        if (name.rfind("ours/", 0) != 0)
            continue;
        const std::string size = name.substr(5);
        std::printf("%s documents: ours %.0f documents/s, process CPU %.2f s, peak resident %.0f MB\n",
                    size.c_str(), std::stod(size) / ours.seconds, ours.cpuSeconds,
                    static_cast<double>(ours.peakResident) / (1 << 20));
        for (const char* peer : peers) {
            const auto it = Figures().find(std::string(peer) + "/" + size);
            if (it == Figures().end())
                continue;
            const CaseFigures& theirs = it->second;
            std::printf("  ours / %s in wall time: %.2f\n", peer, ours.seconds / theirs.seconds);
            if (ours.cpuSeconds > 0 && theirs.cpuSeconds > 0)
                std::printf("  ours / %s in process CPU time: %.2f\n", peer,
                            ours.cpuSeconds / theirs.cpuSeconds);
            if (ours.written >= 0 && theirs.written > 0)
                std::printf("  ours / %s in bytes written: %.1f\n", peer,
                            static_cast<double>(ours.written) / static_cast<double>(theirs.written));
            if (ours.peakResident > 0 && theirs.peakResident > 0)
                std::printf("  ours / %s in peak resident memory: %.2f (%s %.0f MB)\n", peer,
                            static_cast<double>(ours.peakResident) / static_cast<double>(theirs.peakResident),
                            peer, static_cast<double>(theirs.peakResident) / (1 << 20));
        }
    }
    return 0;
}

} // namespace KelmarBench
