// A clone of a document of 10,000 fields (500 series of 20 fields below the fonds)
// and its normalisation through the all-fields view, beside libxml2 copying a tree
// of the same shape (xmlCopyDoc, recursive).
#include "bench_definitions.h"
#include "bench_session.h"

#include <benchmark/benchmark.h>
#include <libxml/tree.h>

#include <string>
#include <vector>

namespace {

using namespace KelmarDocBench;

// 500 series of 20 fields give the 10,000 items reported per iteration; the key field of the root
// is not counted.
constexpr int kSeries = 500;
constexpr int kFields = 20; // the key and F01 ... F19

// Callers declare the session before the document, so the document pointer is released before the
// session is destroyed. Keep that order.
KelmarDoc::PersistentDocumentPtr BuildDocument(BenchSession& session)
{
    const KelmarDoc::PersistentDocumentPtr document = session.CreateDocument();
    // Paired with the unlock after the last field. A return added in between would leave the lock
    // without its counterpart.
    document->LockAutoSetBlockCreator();
    const KelmarDoc::BlockPtr root = document->CreateRootBlock(RootDef());
    root->CreateChildField(u"KEY", String(u"00000001"));
    const String value(u"value");
    for (int b = 0; b < kSeries; ++b) {
        const KelmarDoc::BlockPtr block = root->CreateChildBlock(SeriesDef());
        // The root holds number 1, so the series start at 2.
        block->CreateChildField(u"KEY", String(KeyValue(b + 2).c_str()));
        // The temporary String lives until the end of the whole call expression, so the pointer
        // from its c_str() stays valid while the field is created.
        for (int f = 1; f < kFields; ++f)
            block->CreateChildField(String(FieldTag(f).c_str()).c_str(), value);
    }
    document->UnLockAutoSetBlockCreator();
    return document;
}

// The caller owns the returned tree and has to release it with xmlFreeDoc.
xmlDocPtr BuildTree()
{
    const xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    const xmlNodePtr root = xmlNewNode(nullptr, BAD_CAST "FOND");
    xmlDocSetRootElement(doc, root);
    xmlNewChild(root, nullptr, BAD_CAST "KEY", BAD_CAST "00000001");
    for (int b = 0; b < kSeries; ++b) {
        const std::u16string wide = KeyValue(b + 2);
        const std::string key(wide.begin(), wide.end());
        const xmlNodePtr block = xmlNewChild(root, nullptr, BAD_CAST "SER", nullptr);
        // The key is stored twice, as an attribute and as the KEY child, so a block carries one
        // attribute besides its 20 child elements.
        xmlNewProp(block, BAD_CAST "Key", BAD_CAST key.c_str());
        xmlNewChild(block, nullptr, BAD_CAST "KEY", BAD_CAST key.c_str());
        for (int f = 1; f < kFields; ++f) {
            const std::u16string tag = FieldTag(f);
            // libxml2 copies the name and the content, so the temporary string may end with the
            // call.
            xmlNewChild(block, nullptr, BAD_CAST std::string(tag.begin(), tag.end()).c_str(),
                        BAD_CAST "value");
        }
    }
    return doc;
}

void BM_CreateClone(benchmark::State& state)
{
    const Holdwell::AutoPtr<BenchSession> session(new BenchSession);
    const KelmarDoc::PersistentDocumentPtr document = BuildDocument(*session);
    for (auto _ : state) {
        // The clone goes out of scope in each iteration, so letting go of it is timed too, as
        // xmlFreeDoc is in the peer.
        const KelmarDoc::DocumentPtr clone = document->CreateClone();
        benchmark::DoNotOptimize(clone.Get());
    }
    state.SetItemsProcessed(state.iterations() * kSeries * kFields);
}
BENCHMARK(BM_CreateClone)->Unit(benchmark::kMillisecond);

void BM_CreateClone__xmlCopyDoc(benchmark::State& state)
{
    const xmlDocPtr doc = BuildTree();
    for (auto _ : state) {
        // The 1 asks for a recursive copy, with the children and attributes; 0 would copy hardly
        // more than the document node.
        const xmlDocPtr copy = xmlCopyDoc(doc, 1);
        benchmark::DoNotOptimize(copy);
        xmlFreeDoc(copy);
    }
    xmlFreeDoc(doc);
    state.SetItemsProcessed(state.iterations() * kSeries * kFields);
}
BENCHMARK(BM_CreateClone__xmlCopyDoc)->Unit(benchmark::kMillisecond);

void BM_NormalizeDocument(benchmark::State& state)
{
    const Holdwell::AutoPtr<BenchSession> session(new BenchSession);
    const KelmarDoc::PersistentDocumentPtr document = BuildDocument(*session);
    KelmarDoc::PersistentDocument::ViewIDMap views;
    // Assigns the all-fields view to the definition of this document. The map is filled once,
    // before the timed loop.
    views.Set(document->GetDocumentDefID(), KelmarDef::View::GetAllFieldsViewID());
    for (auto _ : state) {
        // Starts as false for each call, so no iteration sees what an earlier one left in it.
        bool allFields = false;
        const KelmarDoc::DocumentPtr normalized =
            KelmarDoc::PersistentDocument::NormalizeDocument(document, views, allFields);
        benchmark::DoNotOptimize(normalized.Get());
    }
    state.SetItemsProcessed(state.iterations() * kSeries * kFields);
}
BENCHMARK(BM_NormalizeDocument)->Unit(benchmark::kMillisecond);

// The peer copies the tree; normalising is a filtered copy of it.
void BM_NormalizeDocument__xmlCopyDoc(benchmark::State& state)
{
    // Runs the clone's peer again under a second name, so that the normalisation has a partner of
    // its own in the report. No filtering is done on this side.
    BM_CreateClone__xmlCopyDoc(state);
}
BENCHMARK(BM_NormalizeDocument__xmlCopyDoc)->Unit(benchmark::kMillisecond);

} // namespace
