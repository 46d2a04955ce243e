// Reading a data-log journal of 100,000 entries (lock changes, deletions and status
// changes in turn) into events that count them, beside libxml2's SAX2 parser over
// the same file with empty handlers.
#include "bench_definitions.h"
#include "kelmardoc_DataLogEvents.h"
#include "kelmardoc_MemoryStore.h"

#include <kelmardoc_datalogs.h>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// The entry kind follows n % 3, so one pass gives 33,334 locks, 33,333 deletions and 33,333 status
// changes. BM_DataLogRead compares its event count with this total, so the journal must hold
// exactly one entry for each n.
constexpr int kEntries = 100000;

// The journal as the writer writes it, made once.
const std::string& JournalPath()
{
    // The first call runs the lambda and writes the file; later calls only return the finished
    // path.
    static const std::string path = [] {
        // The process id in the name keeps two runs at the same time from writing to one file.
        const std::string name = (std::filesystem::temp_directory_path() /
                                  ("bench_datalogread_" + std::to_string(::getpid()) + ".xml"))
                                     .string();
        std::string text =
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DataLog ConnectionDef=\"Bench\">\r\n";
        const std::string stamp = "Timestamp=\"125911584000000000\"";
        for (int n = 0; n < kEntries; ++n) {
            // The key takes 16 characters and a terminator, well inside the 32: n = 7 gives
            // "FOND", four blanks and "00000007".
            char key[32];
            std::snprintf(key, sizeof key, "FOND    %08d", n);
            switch (n % 3) {
            case 0:
                text += std::string("  <SetDocumentLock ") + stamp + " DocKey=\"" + key +
                        "\" LockState=\"lsReadOnly\" LockUserID=\"user01\"/>\r\n";
                break;
            case 1:
                text += std::string("  <DeleteDocument ") + stamp + " DocKey=\"" + key + "\"/>\r\n";
                break;
            // The only entry kind with a child element: its key range starts and ends at the same
            // key, so it names a single one.
            default:
                text += std::string("  <ChangeDocumentStatus ") + stamp +
                        " Status=\"dsReviewed\">\r\n    <KeyRange MinKey=\"" + key + "\" MaxKey=\"" + key +
                        "\"/>\r\n  </ChangeDocumentStatus>\r\n";
                break;
            }
        }
        text += "</DataLog>";
        // The stream is a temporary, destroyed at the end of this statement; that flushes and
        // closes the file before anyone opens it or asks its size. Binary mode keeps the \r\n
        // pairs as they are.
        std::ofstream(name, std::ios::binary) << text;
        return name;
    }();
    // Registered once the path is made, so that the file goes before the path does
    // (a handler registered while the path was being made ran after its destructor
    // and removed nothing).
    static const bool removedAtExit = [] {
        // path has static storage, so the lambda needs no capture and converts to the plain
        // function pointer that atexit takes.
        std::atexit([] { std::filesystem::remove(path); });
        return true;
    }();
    (void)removedAtExit;
    return path;
}

void BM_DataLogRead(benchmark::State& state)
{
    // Asking for the path here also writes the journal before the timed loop starts.
    const Textura::StringT<char16_t> name(Textura::StringT<char>(JournalPath().c_str()));
    // Lock entries need a session; none of its services is asked.
    const Holdwell::AutoPtr<KelmarDocTest::MemorySession> session(new KelmarDocTest::MemorySession(
        Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(KelmarDocBench::Definitions())));
    for (auto _ : state) {
        // The count is checked against one pass over the journal, so each iteration brings its own
        // events object.
        const Holdwell::CoPtr<KelmarDocTest::CountingDataLogEvents> events(
            new Holdwell::UnknownImplT<KelmarDocTest::CountingDataLogEvents>);
        events->session = KelmarDoc::SessionPtr(session);
        const Holdwell::CoPtr<KelmarDoc::IDataLogReader> reader = KelmarDoc::CreateDataLogReader();
        reader->SetEvents(Holdwell::CoPtr<KelmarDoc::IDataLogReaderEvents>(events), true);
        reader->Read(name);
        // A pass that lost entries or reported errors would give a time for different work, so the
        // run ends instead of reporting it.
        if (events->entries != kEntries || events->errors != 0)
            std::abort();
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(JournalPath()));
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_DataLogRead)->Unit(benchmark::kMillisecond);

void BM_DataLogRead__libxml2SAX2(benchmark::State& state)
{
    const std::string& path = JournalPath();
    for (auto _ : state) {
        // Callbacks not set below stay null, and the parser skips them. It calls the
        // namespace-aware element callbacks only if initialized holds the SAX2 magic number.
        xmlSAXHandler handler{};
        handler.initialized = XML_SAX2_MAGIC;
        handler.startElementNs = [](void*, const xmlChar*, const xmlChar*, const xmlChar*, int,
                                    const xmlChar**, int, int, const xmlChar**) {};
        handler.endElementNs = [](void*, const xmlChar*, const xmlChar*, const xmlChar*) {};
        handler.characters = [](void*, const xmlChar*, int) {};
        // The context starts without data, so that the options are in place before the first byte
        // is parsed.
        const xmlParserCtxtPtr context = xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, path.c_str());
        xmlCtxtUseOptions(context, XML_PARSE_NONET);
        std::ifstream in(path, std::ios::binary);
        char chunk[65536];
        // The last read usually comes up short and fails, but gcount still tells how many bytes
        // arrived. A file of 150,000 bytes goes in as 65,536, 65,536 and 18,928; the next read
        // brings 0 and ends the loop.
        while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
            xmlParseChunk(context, chunk, static_cast<int>(in.gcount()), 0);
        // The final 1 tells the parser that the input is over; only then can it report an element
        // left open, so wellFormed is read after this call.
        xmlParseChunk(context, nullptr, 0, 1);
        if (!context->wellFormed)
            std::abort();
        xmlFreeParserCtxt(context);
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(JournalPath()));
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_DataLogRead__libxml2SAX2)->Unit(benchmark::kMillisecond);

} // namespace
