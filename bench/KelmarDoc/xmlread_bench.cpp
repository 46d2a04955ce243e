// Reading the document set of the writer benchmark (1,000 documents of 50 fields,
// as the document writer writes it in UTF-8) into documents, beside libxml2's
// xmlReadMemory building a tree of the same text; and streaming the set through
// GetNextDocument into persistent documents of a session of the tests' memory store,
// beside reading the whole text into documents of the same session.
#include "bench_documentset.h"
#include "kelmardoc_MemoryStore.h"
#include "kelmardoc_TextSource.h"

#include <kelmardoc_xmldocreader.h>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <cstdlib>
#include <string>

namespace {

using namespace KelmarDocBench;

// Writes the set on the first call and keeps it for the rest of the run, so that the cases of both
// libraries read the very same bytes. The length is passed along with the pointer, so the copy
// doesn't depend on a terminator.
const std::string& SetText()
{
    static const std::string text = [] {
        const Textura::StringT<char> written = WriteSet(Documents());
        return std::string(written.c_str(), static_cast<std::size_t>(written.Length()));
    }();
    return text;
}

// Wraps the shared definitions in the pointer type that ReadFromString and the session's
// constructor are given.
Holdwell::CoPtrC<KelmarDef::IDefinitionSet> DefinitionsC()
{
    return Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(Definitions());
}

// Each pass has its own reader and counter. The reader hands over its documents through
// OnGotDocument, so the handler must be bound before the read starts.
void BM_DocumentSetRead(benchmark::State& state)
{
    const std::string& text = SetText();
    for (auto _ : state) {
        KelmarDoc::XMLDocReader reader(false);
        Counter counter;
        reader.OnGotDocument.Bind<Counter, &Counter::Got>(&counter);
        Expect(reader.ReadFromString(Textura::LightStringT<char>(text.c_str(), static_cast<int>(text.size())),
                                     DefinitionsC()));
        // A read that reports success but delivers fewer or more than the 1,000 documents fails
        // here, so its time isn't taken for a full pass.
        Expect(counter.count == kDocuments);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_DocumentSetRead)->Unit(benchmark::kMillisecond);

// Builds only libxml2's generic tree, with no documents or definitions behind it. Freeing the tree
// is inside the measured time.
void BM_DocumentSetRead__libxml2(benchmark::State& state)
{
    const std::string& text = SetText();
    for (auto _ : state) {
        xmlDocPtr tree =
            xmlReadMemory(text.c_str(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET);
        Expect(tree != nullptr);
        xmlFreeDoc(tree);
    }
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_DocumentSetRead__libxml2)->Unit(benchmark::kMillisecond);

// The caller owns the session. Each streaming case makes one before its loop and uses it for all
// passes.
Holdwell::AutoPtr<KelmarDocTest::MemorySession> NewSession()
{
    return Holdwell::AutoPtr<KelmarDocTest::MemorySession>(new KelmarDocTest::MemorySession(DefinitionsC()));
}

// Here the caller pulls the documents one by one, where the other cases have them delivered to a
// handler. The reader gets its session and source before the first GetNextDocument.
void BM_DocumentSetStream(benchmark::State& state)
{
    const Holdwell::AutoPtr<KelmarDocTest::MemorySession> session = NewSession();
    for (auto _ : state) {
        KelmarDoc::XMLDocReader reader(false);
        reader.SetSession(session);
        reader.SetSource(KelmarDocTest::TextSource::Create(SetText()));
        int count = 0;
        // A null document ends the loop. The result is only tested and counted, so the loop keeps
        // no document for later.
        while (!reader.GetNextDocument().IsNull())
            ++count;
        // Tells a complete read from one that ended early, since both end with a null document.
        Expect(count == kDocuments);
    }
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_DocumentSetStream)->Unit(benchmark::kMillisecond);

// Differs from the streaming case in the way of reading alone: the session is of the same kind,
// but one ReadFromString call gets the whole text and delivers through the handler.
void BM_DocumentSetStream__wholetext(benchmark::State& state)
{
    const Holdwell::AutoPtr<KelmarDocTest::MemorySession> session = NewSession();
    const std::string& text = SetText();
    for (auto _ : state) {
        KelmarDoc::XMLDocReader reader(false);
        reader.SetSession(session);
        Counter counter;
        reader.OnGotDocument.Bind<Counter, &Counter::Got>(&counter);
        Expect(reader.ReadFromString(Textura::LightStringT<char>(text.c_str(), static_cast<int>(text.size())),
                                     DefinitionsC()));
        Expect(counter.count == kDocuments);
    }
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_DocumentSetStream__wholetext)->Unit(benchmark::kMillisecond);

} // namespace
