// Running index queries and fetching every document hit, beside SQLite FTS5 (MATCH,
// every rowid) and Xapian (Enquire with boolean weights, every match), on the
// 100,000 records of the index-build corpus (corpus.h; the environment variable
// KELMAR_QUERY_RECORDS sets fewer, for profiling), their titles indexed by each engine
// once, outside the measured time (ours through the Indexer into an index on files, as
// documents AKTE with the title TI).
//
// The mix: one frequent term, one rare term, AND and OR of two terms, a two-word
// phrase (the corpus's most frequent pair of neighbours), a prefix and an AND NOT.
// Terms are words of 3 to 8 letters, which every engine keeps whole. Each case runs
// one query kind; BM_QueryMix runs the whole mix once per iteration. The program
// prints the hits each engine found per query, the mix's queries per second and the
// ratios ours / SQLite and ours / Xapian in time.
#include "buildbench.h"

#include <KelmarIdxStream_Index.h>

#include <KelmarIdx_IndexProxies.h>

#include <Faulter_Exceptions.h>
#include <Holdwell_RefPtr.h>
#include <vosk_Arrays.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <xapian.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using KelmarBench::Check;
using KelmarBench::Wide;

// KELMAR_QUERY_RECORDS sets a smaller corpus, for profiling.
int Records()
{
    // atoi yields 0 for text that holds no number, and the lower bound turns this and negative
    // values into 1: "abc" and "-5" both give one record, "2000" gives 2,000, and an unset
    // variable gives the full 100,000.
    const char* records = std::getenv("KELMAR_QUERY_RECORDS");
    return records ? std::max(1, std::atoi(records)) : 100000;
}

// One query of the mix in each engine's language.
struct MixQuery
{
    // Matched against the macro argument in KELMAR_QUERY_CASES through Case(), so both spellings
    // must agree. "Mix" is taken as the word for the whole list and can't serve as the name of a
    // single query.
    std::string name;
    std::string ours; // the index query language
    std::string fts5; // an FTS5 MATCH expression
    // Held ready built, so a run pays for evaluating it but not for putting it together.
    Xapian::Query xapian;
};

// Both bounds are inclusive. The lower one also guarantees that the three-letter prefix cut in
// MakeMix() is really three letters long.
bool Whole(const std::string& word)
{
    return word.size() >= 3 && word.size() <= 8;
}

// Picks the words from the corpus and writes each query three times, once per engine. The three
// forms of a row must select the same records, because the hit counts printed at the end are
// compared side by side. The words go into the query texts unescaped, so they must be free of
// quotes.
std::vector<MixQuery> MakeMix(const KelmarBench::Corpus& corpus)
{
    // Words by rank (the vocabulary is in the order of its Zipf weights).
    std::vector<std::string> frequent;
    // The rank order survives the filter: frequent[0] is the most frequent word that passes
    // Whole(), not necessarily the first of the vocabulary.
    for (const std::string& word : corpus.Words())
        if (Whole(word) && frequent.size() < 30)
            frequent.push_back(word);
    // The first fitting word from index 5000 on. The loop condition stops the search as soon as
    // one is found.
    std::string rare;
    for (std::size_t i = 5000; i < corpus.Words().size() && rare.empty(); ++i)
        if (Whole(corpus.Words()[i]))
            rare = corpus.Words()[i];
    // The most frequent pair of neighbours.
    std::map<std::pair<std::string, std::string>, int> pairs;
    // Counts ordered neighbours: "ab cd" and "cd ab" would be two different keys, as a phrase
    // query tells them apart as well.
    for (const auto& record : corpus.Records()) {
        std::vector<std::string> words;
        // Splits at single blanks. For "abc def" the first end is 3 and the word "abc"; at becomes
        // 4, find() returns npos, min() cuts it to 7 and the word is "def"; at becomes 8 and the
        // loop ends. Without min() the end would be npos and adding 1 would wrap at round to 0, so
        // the loop would never finish. An empty title yields one empty word, which Whole()
        // rejects.
        for (std::size_t at = 0; at <= record.title.size();) {
            const std::size_t end = std::min(record.title.find(' ', at), record.title.size());
            words.push_back(record.title.substr(at, end - at));
            at = end + 1;
        }
        // Writing the bound as i + 1 < size avoids the unsigned underflow that size() - 1 would
        // have on an empty list. Pairs of the same word twice are left out.
        for (std::size_t i = 0; i + 1 < words.size(); ++i)
            if (Whole(words[i]) && Whole(words[i + 1]) && words[i] != words[i + 1])
                ++pairs[{words[i], words[i + 1]}];
    }
    std::pair<std::string, std::string> pair;
    int best = 0;
    // The comparison is strict and the map is sorted by key, so of several pairs with the same
    // count the alphabetically first wins and the choice is the same on each run over the same
    // corpus.
    for (const auto& [p, n] : pairs)
        if (n > best) {
            best = n;
            pair = p;
        }
    // These are references into the local vector; the strings built below copy the text, so
    // nothing in the returned mix points back here. The highest index, 20, needs a vocabulary with
    // at least 21 words that pass Whole().
    const std::string& a = frequent[0];
    const std::string& b = frequent[1];
    const std::string& c = frequent[2];
    const std::string& d = frequent[20];
    const std::string prefix = frequent[3].substr(0, 3);
    const auto term = [](const std::string& word) { return "Title[TI] = '" + word + "'"; };
    using Q = Xapian::Query;
    // FTS5 and the index language spell the last case differently: NOT is a binary operator in
    // FTS5, so it stands there without AND. Upper case matters too, since FTS5 reads a lower-case
    // "and" as a search word.
    return {
        {"Frequent", term(a), a, Q(a)},
        {"Rare", term(rare), rare, Q(rare)},
        {"And", term(b) + " AND " + term(c), b + " AND " + c, Q(Q::OP_AND, Q(b), Q(c))},
        {"Or", term(c) + " OR " + term(d), c + " OR " + d, Q(Q::OP_OR, Q(c), Q(d))},
        {"Phrase", "Title[TI] PHRASE '" + pair.first + " " + pair.second + "'",
         "\"" + pair.first + " " + pair.second + "\"", Q(Q::OP_PHRASE, Q(pair.first), Q(pair.second))},
        {"Prefix", "Title[TI] LIKE '" + prefix + "*'", prefix + "*", Q(Q::OP_WILDCARD, prefix)},
        {"AndNot", term(a) + " AND NOT " + term(b), a + " NOT " + b, Q(Q::OP_AND_NOT, Q(a), Q(b))},
    };
}

// The three engines with the corpus indexed, made once for the program.
class Engines
{
public:
    // The corpus lives for the length of the constructor, which is enough: the mix holds copies of
    // its words and each engine has its own storage by then.
    Engines()
    {
        const KelmarBench::Corpus corpus(Records());
        m_Mix = MakeMix(corpus);
        BuildOurs(corpus);
        BuildSQLite(corpus);
        BuildXapian(corpus);
    }
    // The select statement goes first, because sqlite3_close() refuses with SQLITE_BUSY while a
    // statement is still open. All three engines let go of their files here, before the folder
    // member is destroyed.
    ~Engines()
    {
        sqlite3_finalize(m_pSelect);
        sqlite3_close(m_pDb);
        m_pIndexing->index->Close();
        m_pIndexing.reset();
        m_pXapian.reset();
    }

    const std::vector<MixQuery>& Mix() const { return m_Mix; }

    // Each runs one query and fetches every hit; the number of hits, or -1 when the
    // engine cannot run it.
    int Ours(const MixQuery& q)
    {
        // The query object is made anew on each call, so its creation is part of our measured
        // time. SQLite likewise gets its expression as text on each run.
        const auto query = KelmarIdx::IndexQuery::Create(
            Wide(q.ours), Holdwell::CoPtr<IUnknown>(), KelmarIdx::ccCaseSensitive,
            Holdwell::CoPtr<vosk::IQueryTerminateStatus>(), false);
        Holdwell::CoPtr<KelmarIdx::IQueryCursor> cursor;
        try {
            if (!m_pIndexing->index->Query(Holdwell::CoPtrC<KelmarIdx::IIndexQuery>(query), cursor))
                return 0;
        } catch (const Faulter::InformativeException&) {
            // Case() turns the -1 into a skipped benchmark. The handler covers the Query() call
            // alone; an exception while fetching the hits passes through.
            return -1;
        }
        vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>> hits;
        int count = 0;
        // Fetches in batches of up to 1,000. Emptying the array first keeps one batch in memory
        // and makes Count() the size of this batch. The batch is added before the flag is tested,
        // so hits that arrive together with the final false are counted too.
        for (;;) {
            hits.Empty();
            vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>> inserter(&hits);
            const bool more = cursor->GetElements(inserter, 1000, {});
            count += hits.Count();
            if (!more)
                break;
        }
        return count;
    }
    int SQLite(const MixQuery& q)
    {
        // A statement that has been stepped must be reset before a new value can be bound.
        // SQLITE_STATIC makes SQLite keep the pointer instead of a copy; the text belongs to the
        // mix, which outlives the run.
        sqlite3_reset(m_pSelect);
        sqlite3_bind_text(m_pSelect, 1, q.fts5.c_str(), static_cast<int>(q.fts5.size()), SQLITE_STATIC);
        int count = 0;
        // Reading each rowid into a sum, and handing the sum to DoNotOptimize, keeps the fetching
        // of the hits part of the work.
        long long sum = 0;
        while (sqlite3_step(m_pSelect) == SQLITE_ROW) {
            sum += sqlite3_column_int64(m_pSelect, 0);
            ++count;
        }
        benchmark::DoNotOptimize(sum);
        return count;
    }
    int Xapian(const MixQuery& q)
    {
        // With boolean weights no ranking is computed, and the hits come in ascending document
        // number.
        Xapian::Enquire enquire(*m_pXapian);
        enquire.set_weighting_scheme(Xapian::BoolWeight());
        enquire.set_docid_order(Xapian::Enquire::ASCENDING);
        enquire.set_query(q.xapian);
        // Asking for as many matches as there are documents means that no hit can be cut off.
        const Xapian::MSet matches = enquire.get_mset(0, m_pXapian->get_doccount());
        long long sum = 0;
        for (auto it = matches.begin(); it != matches.end(); ++it)
            sum += *it;
        benchmark::DoNotOptimize(sum);
        return static_cast<int>(matches.size());
    }

private:
    void BuildOurs(const KelmarBench::Corpus& corpus)
    {
        m_pIndexing = std::make_unique<KelmarBench::CorpusIndexing>((m_Folder.path / "Bench").string());
        // One transaction spans the whole corpus and is committed once after the last document, as
        // in the two builds below.
        const Holdwell::RefPtr<KelmarIdxStream::Transaction> transaction(
            new KelmarIdxStream::Transaction(m_pIndexing->index));
        for (const auto& record : corpus.Records())
            m_pIndexing->indexer->IndexDocument(
                Holdwell::AutoPtrC<KelmarDoc::Document>(m_pIndexing->Document(record)));
        transaction->Commit();
    }
    void BuildSQLite(const KelmarBench::Corpus& corpus)
    {
        Check(sqlite3_open((m_Folder.path / "bench.db").c_str(), &m_pDb) == SQLITE_OK, "sqlite3_open");
        const auto exec = [&](const char* sql) {
            Check(sqlite3_exec(m_pDb, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql);
        };
        exec("CREATE VIRTUAL TABLE docs USING fts5(title)");
        // Without an explicit transaction SQLite would commit after each single insert.
        exec("BEGIN");
        sqlite3_stmt* insert = nullptr;
        Check(sqlite3_prepare_v2(m_pDb, "INSERT INTO docs(rowid, title) VALUES (?, ?)", -1, &insert,
                                 nullptr) == SQLITE_OK,
              "prepare");
        for (const auto& record : corpus.Records()) {
            // The record number becomes the rowid, and in BuildXapian() the document number, so
            // both engines report the same numbers for the same hits.
            sqlite3_bind_int(insert, 1, record.number);
            sqlite3_bind_text(insert, 2, record.title.c_str(), static_cast<int>(record.title.size()),
                              SQLITE_STATIC);
            Check(sqlite3_step(insert) == SQLITE_DONE, "insert");
            // Readies the statement for the next record. Until the next binding it still points at
            // this title, which is valid because the corpus outlives the loop.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        exec("COMMIT");
        // An FTS5 command written as an insert into the column named like the table: it merges the
        // index into a single b-tree, so the queries don't have to visit several segments.
        exec("INSERT INTO docs(docs) VALUES('optimize')");
        Check(sqlite3_prepare_v2(m_pDb, "SELECT rowid FROM docs WHERE docs MATCH ?1", -1, &m_pSelect,
                                 nullptr) == SQLITE_OK,
              "prepare select");
    }
    void BuildXapian(const KelmarBench::Corpus& corpus)
    {
        {
            // The inner scope closes the writable database before the one for reading is opened.
            Xapian::WritableDatabase db((m_Folder.path / "xapian").string(), Xapian::DB_CREATE_OR_OVERWRITE);
            Xapian::TermGenerator terms;
            for (const auto& record : corpus.Records()) {
                Xapian::Document document;
                terms.set_document(document);
                // Adds the words with their positions, which OP_PHRASE needs;
                // index_text_without_positions() would leave the phrase query without hits. The
                // document handle shares its content with the generator, so the terms show up in
                // the local variable.
                terms.index_text(record.title);
                // Xapian document numbers start at 1, and 0 is rejected with an exception, so the
                // record numbers must be positive.
                db.replace_document(static_cast<Xapian::docid>(record.number), document);
            }
            // An explicit commit reports a failure as an exception, whereas the destructor would
            // swallow it.
            db.commit();
        }
        m_pXapian = std::make_unique<Xapian::Database>((m_Folder.path / "xapian").string());
    }

    // First, so that it is removed last.
    const KelmarBench::Folder m_Folder{"kelmar-query-bench"};
    std::vector<MixQuery> m_Mix;
    std::unique_ptr<KelmarBench::CorpusIndexing> m_pIndexing;
    sqlite3* m_pDb = nullptr;
    sqlite3_stmt* m_pSelect = nullptr;
    std::unique_ptr<Xapian::Database> m_pXapian;
};

// The first call builds all three indexes, later calls return the same object. The library calls a
// benchmark function several times while it looks for a fitting iteration count, so building
// inside the function would repeat the work each time.
Engines& TheEngines()
{
    static Engines engines;
    return engines;
}

using Runner = int (Engines::*)(const MixQuery&);

// One query kind (or, for "Mix", all seven) per iteration.
void Case(benchmark::State& state, const std::string& kind, const char* engine, Runner run)
{
    // Fetched before the timing loop, which keeps the building out of the measurement.
    Engines& engines = TheEngines();
    std::vector<const MixQuery*> queries;
    for (const MixQuery& q : engines.Mix())
        if (kind == "Mix" || q.name == kind)
            queries.push_back(&q);
    // An untimed trial run of each query. It finds the kinds an engine can't evaluate before
    // timing starts and also warms the caches.
    for (const MixQuery* q : queries)
        if ((engines.*run)(*q) < 0) {
            state.SkipWithError((q->name + " is not evaluated by " + engine).c_str());
            return;
        }
    for (auto _ : state)
        for (const MixQuery* q : queries)
            benchmark::DoNotOptimize((engines.*run)(*q));
    // Counts queries, not iterations: 100 iterations of the mix of seven make 700 items.
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(queries.size()));
    // This counter type multiplies the value by the iterations and divides by the time, so the
    // number per iteration is passed here.
    state.counters["queries_per_s"] = benchmark::Counter(static_cast<double>(queries.size()),
                                                         benchmark::Counter::kIsIterationInvariantRate);
}

// The pasted names are an interface: MixReporter looks up BM_QueryMix, BM_QueryMix__SQLite and
// BM_QueryMix__Xapian by their text. The last line ends without a semicolon, which the use
// supplies.
#define KELMAR_QUERY_CASES(kind)                                                                             \
    void BM_Query##kind(benchmark::State& state)                                                             \
    {                                                                                                        \
        Case(state, #kind, "ours", &Engines::Ours);                                                          \
    }                                                                                                        \
    void BM_Query##kind##__SQLite(benchmark::State& state)                                                   \
    {                                                                                                        \
        Case(state, #kind, "SQLite", &Engines::SQLite);                                                      \
    }                                                                                                        \
    void BM_Query##kind##__Xapian(benchmark::State& state)                                                   \
    {                                                                                                        \
        Case(state, #kind, "Xapian", &Engines::Xapian);                                                      \
    }                                                                                                        \
    BENCHMARK(BM_Query##kind)->Unit(benchmark::kMicrosecond);                                                \
    BENCHMARK(BM_Query##kind##__SQLite)->Unit(benchmark::kMicrosecond);                                      \
    BENCHMARK(BM_Query##kind##__Xapian)->Unit(benchmark::kMicrosecond)

KELMAR_QUERY_CASES(Frequent);
KELMAR_QUERY_CASES(Rare);
KELMAR_QUERY_CASES(And);
KELMAR_QUERY_CASES(Or);
KELMAR_QUERY_CASES(Phrase);
KELMAR_QUERY_CASES(Prefix);
KELMAR_QUERY_CASES(AndNot);
KELMAR_QUERY_CASES(Mix);

// Reports the mix's rates and ratios after the run.
class MixReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Takes the successful runs of the mix and passes over aggregates such as mean and median.
        // With repetitions the last one stays in the map.
        for (const Run& run : runs)
            if (run.run_name.function_name.rfind("BM_QueryMix", 0) == 0 && !run.error_occurred &&
                run.run_type == Run::RT_Iteration)
                m_CpuTime[run.run_name.function_name] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        Engines& engines = TheEngines();
        // Runs each query once more per engine, outside any timing, to get the hit counts.
        for (const MixQuery& q : engines.Mix())
            std::printf("%-9s hits: ours %d, SQLite %d, Xapian %d  (%s)\n", q.name.c_str(), engines.Ours(q),
                        engines.SQLite(q), engines.Xapian(q), q.ours.c_str());
        const auto ours = m_CpuTime.find("BM_QueryMix");
        if (ours == m_CpuTime.end())
            return;
        // The stored times are microseconds per iteration, since the benchmarks are registered
        // with that unit. An iteration is the whole mix, so 350 us for seven queries gives 7 / 350
        // * 1e6 = 20,000 queries/s.
        const double mix = static_cast<double>(engines.Mix().size());
        std::printf("mix: ours %.0f queries/s\n", mix / ours->second * 1e6);
        // A peer that was filtered out or skipped has no entry and gets no line. The ratio is our
        // time over the peer's: 350 us against 700 us prints 0.50, and below 1 means ours is
        // faster.
        for (const char* peer : {"SQLite", "Xapian"}) {
            const auto it = m_CpuTime.find(std::string("BM_QueryMix__") + peer);
            if (it != m_CpuTime.end())
                std::printf("  %s %.0f queries/s; ours / %s in time: %.2f\n", peer, mix / it->second * 1e6,
                            peer, ours->second / it->second);
        }
    }

private:
    std::map<std::string, double> m_CpuTime;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    MixReporter reporter;
    // The reporter's Finalize() runs inside this call and still uses the engines; as a
    // function-local static they are destroyed after main returns.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
