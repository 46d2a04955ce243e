// 10,000 new documents of about 4 KB of XML saved into a file store on disk, then
// loaded from their files again.
//
// The peer writes the same bytes (the store's own files, read back before the
// timing) with plain POSIX calls in the same durable steps as the store: a temporary
// file, write, fdatasync, rename, fdatasync of the folder. Its load reads each file
// with read and parses it with libxml2's xmlReadMemory, the XML library under the
// store's document reader, so that both sides of the load parse.
#include "kelmarfile_documenttesting.h"

#include <benchmark/benchmark.h>

#include <libxml/parser.h>

#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace KelmarFileTest {
namespace {

constexpr int kDocuments = 10'000;

// The fixture of the document tests, as a plain object.
struct BenchStore : DocumentStore
{
    void TestBody() override {}
    using DocumentStore::Def;
    using DocumentStore::Docs;
    using DocumentStore::FileOf;
    using DocumentStore::Key;
    using DocumentStore::root;

    // About 4 KB of content: forty titles of ninety characters.
    DocPtr MakeLarge(int number)
    {
        const DocPtr document = Docs().CreateDocument(Def(), Key(number));
        const String title(std::string(90, 'a' + number % 26).c_str());
        for (int i = 0; i < 40; ++i)
            document->GetRootBlock()->CreateChildField(u"TITLE", title);
        return document;
    }
};

void SaveAll(BenchStore& store)
{
    for (int n = 1; n <= kDocuments; ++n) {
        const KelmarDoc::PersistentDocumentPtr document = store.MakeLarge(n);
        store.Docs().SaveDocument(document, Markwell::XMLUTF8);
    }
}

// The store's files, as the peer writes them.
const std::vector<std::string>& Contents()
{
    static const std::vector<std::string> contents = [] {
        BenchStore store;
        SaveAll(store);
        std::vector<std::string> read;
        for (int n = 1; n <= kDocuments; ++n)
            read.push_back(KelmarTest::ReadFile(store.FileOf(n)));
        return read;
    }();
    return contents;
}

void BM_SaveDocuments(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<BenchStore>();
        state.ResumeTiming();
        SaveAll(*store);
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_SaveDocuments)->Unit(benchmark::kMillisecond)->UseRealTime();

void WriteDurably(const std::string& folder, const std::string& name, const std::string& bytes)
{
    const std::string temporary = folder + "/~" + name + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::fdatasync(fd) != 0 || ::close(fd) != 0 ||
        ::rename(temporary.c_str(), (folder + "/" + name).c_str()) != 0)
        std::abort();
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::fdatasync(dir) != 0)
        std::abort();
    ::close(dir);
}

void BM_SaveDocuments__posix(benchmark::State& state)
{
    const std::vector<std::string>& contents = Contents();
    std::optional<KelmarTest::TemporaryFolder> folder;
    for (auto _ : state) {
        state.PauseTiming();
        folder.reset();
        folder.emplace("bench-kelmarfile-peer");
        const std::string docs = folder->Path("DOCS").string();
        std::filesystem::create_directories(docs);
        state.ResumeTiming();
        for (int n = 1; n <= kDocuments; ++n)
            WriteDurably(docs, std::to_string(n) + ".xml", contents[static_cast<std::size_t>(n - 1)]);
    }
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_SaveDocuments__posix)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadDocuments(benchmark::State& state)
{
    BenchStore store;
    SaveAll(store);
    store.Docs().DiscardCache();
    for (auto _ : state) {
        for (int n = 1; n <= kDocuments; ++n) {
            const KelmarDoc::PersistentDocumentPtr document = store.Docs().CreateDocument();
            if (!document->LoadByKey(store.Def(), store.Key(n), {}))
                std::abort();
        }
    }
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_LoadDocuments)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadDocuments__libxml2(benchmark::State& state)
{
    KelmarTest::TemporaryFolder folder("bench-kelmarfile-peer");
    const std::vector<std::string>& contents = Contents();
    std::vector<std::string> paths;
    for (int n = 1; n <= kDocuments; ++n) {
        paths.push_back(folder.Path(std::to_string(n) + ".xml").string());
        KelmarTest::WriteFile(paths.back(), contents[static_cast<std::size_t>(n - 1)]);
    }
    std::vector<char> buffer;
    for (auto _ : state) {
        for (const std::string& path : paths) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            buffer.resize(1 << 16);
            ssize_t total = 0;
            for (ssize_t got; (got = ::read(fd, buffer.data() + total, buffer.size() - total)) > 0;) {
                total += got;
                if (static_cast<std::size_t>(total) == buffer.size())
                    buffer.resize(buffer.size() * 2);
            }
            ::close(fd);
            xmlDocPtr parsed =
                xmlReadMemory(buffer.data(), static_cast<int>(total), path.c_str(), nullptr, 0);
            if (parsed == nullptr)
                std::abort();
            xmlFreeDoc(parsed);
        }
    }
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_LoadDocuments__libxml2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace KelmarFileTest
