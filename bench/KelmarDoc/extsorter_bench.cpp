// Sorting 200,000 documents with 1 KiB of rendered content each through the external
// sorter under the exporter's limits (10,000 documents, 10,000,000 bytes of size
// estimate per run): sort keys of a name and a year made by AddDocument, run files,
// the merge. Beside SQLite inserting the same (header, content) records into a
// temporary table and reading them back with ORDER BY under the same memory bound
// (cache_size of 10,000,000 bytes, temporary store in files). Both sides render each
// document's content with the same writer as it arrives: the sorter must, and the
// rendering is the benchmark's own work, not the sort's.
#include "kelmardoc_SortSupport.h"

#include <kelmardoc_extsorter.h>

#include <Streams_DynamicMemTypedStreams.h>

#include <kelmar/testing/PinnedLocale.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <random>
#include <string>
#include <vector>

namespace {

using String = Textura::StringT<char16_t>;

constexpr int kDocuments = 200000;
constexpr int kPool = 4096; // documents cycled through
constexpr int kContentUnits = 512;
constexpr int kMaxDocuments = 10000;
constexpr int kMaxBytes = 10000000;

std::u16string Word(std::mt19937& random)
{
    static const char16_t* const syllables[] = {u"Stra\u00DFe",  u"bahn",   u"M\u00FCller", u"berg",
                                                u"Sch\u00E4fer", u"hausen", u"zell",        u"\u00DCber",
                                                u"feld",         u"Akten",  u"dorf",        u"Gr\u00FCn",
                                                u"wald",         u"heim",   u"Wei\u00DF"};
    std::u16string word;
    const std::size_t length = 6 + random() % 20;
    while (word.size() < length)
        word += syllables[random() % 15];
    return word.substr(0, length);
}

const std::vector<KelmarDocTest::DocumentPtr>& Pool()
{
    static const std::vector<KelmarDocTest::DocumentPtr> pool = [] {
        std::mt19937 random(1848);
        std::vector<KelmarDocTest::DocumentPtr> documents;
        for (int i = 0; i < kPool; ++i) {
            const std::u16string number = [i] {
                const std::string s = std::to_string(i + 1);
                return std::u16string(s.begin(), s.end());
            }();
            const std::u16string year = [&random] {
                const std::string s = std::to_string(1800 + random() % 200);
                return std::u16string(s.begin(), s.end());
            }();
            const std::u16string name = Word(random);
            documents.push_back(KelmarDocTest::ListDocument(
                number.c_str(), {{u"NAME", name.c_str()}, {u"YEAR", year.c_str()}}));
        }
        return documents;
    }();
    return pool;
}

// Renders a document as its key text padded to 1 KiB.
Holdwell::CoPtr<KelmarDoc::IDocumentWriter> PaddedWriter()
{
    return KelmarDocTest::RenderingWriter::Create([](const KelmarDoc::Document& document) {
        String text = document.GetKey().GetText();
        text.PadRight(kContentUnits, u'x');
        return text;
    });
}

// Counts what it is given.
class Counter
    : public vosk::Private::InserterImplT<Counter, const Holdwell::CoPtrC<KelmarDoc::ISortObject>&, int>
{
public:
    explicit Counter(int* count) : InserterImplT(count) {}
    void Add(const Holdwell::CoPtrC<KelmarDoc::ISortObject>& key) override
    {
        benchmark::DoNotOptimize(key.Get());
        ++*m_pTarget;
    }
    int Count() const override { return *m_pTarget; }
    void Empty() override { *m_pTarget = 0; }
};

void BM_ExternalSort(benchmark::State& state)
{
    const KelmarTest::PinnedLocale locale(KelmarDocTest::kGerman);
    const auto& pool = Pool();
    KelmarDoc::ExternalDocumentSorter::SortFieldTags tags;
    KelmarDoc::ExternalDocumentSorter::TagList names(new vosk::ArrayT<String>);
    names->Add(String(u"NAME"));
    names->Add(String(u"YEAR"));
    tags.Set(String(u"LIST"), names);
    const Holdwell::CoPtr<KelmarDoc::IDocumentWriter> writer = PaddedWriter();
    for (auto _ : state) {
        const auto sorter = KelmarDoc::ExternalDocumentSorter::Create(
            KelmarDoc::ExternalDocumentSorter::SortFieldTagsIterator(&tags), kMaxDocuments, kMaxBytes);
        sorter->SetTmpFolderByFileName(String(u"export.xml"));
        sorter->SetDocumentWriter(writer);
        for (int i = 0; i < kDocuments; ++i)
            sorter->AddDocument(pool[static_cast<std::size_t>(i % kPool)]);
        int delivered = 0;
        Counter counter(&delivered);
        sorter->GetCollectedDocuments(counter);
        if (delivered != kDocuments)
            state.SkipWithError("keys lost");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDocuments);
}
BENCHMARK(BM_ExternalSort)->Unit(benchmark::kMillisecond)->Iterations(1);

void Exec(sqlite3* db, const char* sql)
{
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

void BM_ExternalSort__sqlite(benchmark::State& state)
{
    const KelmarTest::PinnedLocale locale(KelmarDocTest::kGerman);
    // The headers of the records the sorter writes, made once; the contents are
    // rendered per record below, as the sorter renders them.
    std::vector<std::u16string> headers;
    const Holdwell::CoPtr<KelmarDoc::IDocumentWriter> writer = PaddedWriter();
    {
        vosk::ArrayT<String> names;
        names.Add(String(u"NAME"));
        names.Add(String(u"YEAR"));
        for (const auto& document : Pool()) {
            const auto key = KelmarDoc::DocSortKey::Create(
                document, vosk::IteratorT_<String>(vosk::ArrayIteratorT<String>(&names, 0)), writer);
            const String header = key->GetHeader(KelmarDocTest::kGerman);
            headers.emplace_back(header.c_str(), static_cast<std::size_t>(header.Length()));
        }
    }
    const auto& pool = Pool();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open("", &db); // a private temporary database on disk
        Exec(db, "PRAGMA temp_store = FILE");
        Exec(db, "PRAGMA cache_size = -9766"); // 10,000,000 bytes
        Exec(db, "CREATE TEMP TABLE records(header TEXT, content TEXT)");
        Exec(db, "BEGIN");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO records VALUES (?, ?)", -1, &insert, nullptr);
        String content; // bound until the next record's binds it again
        for (int i = 0; i < kDocuments; ++i) {
            const std::size_t k = static_cast<std::size_t>(i % kPool);
            const auto memory = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
            writer->Write(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(memory), pool[k]);
            content = memory->GetString();
            sqlite3_bind_text16(insert, 1, headers[k].data(), static_cast<int>(2 * headers[k].size()),
                                SQLITE_STATIC);
            sqlite3_bind_text16(insert, 2, content.c_str(), 2 * content.Length(), SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        Exec(db, "COMMIT");
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db, "SELECT header, content FROM records ORDER BY header", -1, &select, nullptr);
        int delivered = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text16(select, 0));
            benchmark::DoNotOptimize(sqlite3_column_text16(select, 1));
            ++delivered;
        }
        sqlite3_finalize(select);
        sqlite3_close(db);
        if (delivered != kDocuments)
            state.SkipWithError("records lost");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDocuments);
}
BENCHMARK(BM_ExternalSort__sqlite)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
