// Building a document of 10,000 blocks with 20 fields each through CreateChildField
// and reading every field back by its locus, beside libxml2 building a tree of the
// same shape (xmlNewChild, the key as an attribute through xmlNewProp) and finding
// each child by name among its siblings.
#include "bench_definitions.h"

#include <benchmark/benchmark.h>
#include <libxml/tree.h>

#include <string>
#include <vector>

namespace {

using namespace KelmarDocBench;

// Builds a tree of one root and 10,000 child blocks in every pass, then looks up each of the 20
// fields in each block. Both benchmarks prepare tags and keys beforehand and keep the blocks in a
// vector, so the lookup phase starts from a block and not from the root. Creating, searching and
// releasing the tree are all inside the timed loop.
constexpr int kFields = 20; // the key and F01 ... F19

void BM_DocumentBuildAndReadByLocus(benchmark::State& state)
{
    const Holdwell::CoPtrC<KelmarDef::IBlockDef> rootDef = RootDef();
    const Holdwell::CoPtrC<KelmarDef::IBlockDef> seriesDef = SeriesDef();
    std::vector<String> tags = {String(u"KEY")};
    for (int i = 1; i < kFields; ++i)
        tags.push_back(String(FieldTag(i).c_str()));
    // Block keys start at 2 because the root takes 1. They run from 00000002 to 00010001, so no
    // two blocks share a key.
    std::vector<String> keys;
    for (int b = 0; b < kBlocks; ++b)
        keys.push_back(String(KeyValue(b + 2).c_str()));
    const String value(u"value");
    for (auto _ : state) {
        const KelmarDoc::DocumentPtr document(new KelmarDoc::Document(false));
        const KelmarDoc::BlockPtr root = document->CreateRootBlock(rootDef);
        root->CreateChildField(tags[0].c_str(), String(u"1"));
        // Declared after the document, so these handles are released before it at the end of each
        // pass.
        std::vector<KelmarDoc::BlockPtr> blocks;
        blocks.reserve(kBlocks);
        for (int b = 0; b < kBlocks; ++b) {
            const KelmarDoc::BlockPtr block = root->CreateChildBlock(seriesDef);
            block->CreateChildField(tags[0].c_str(), keys[static_cast<std::size_t>(b)]);
            for (int f = 1; f < kFields; ++f)
                block->CreateChildField(tags[static_cast<std::size_t>(f)].c_str(), value);
            blocks.push_back(block);
        }
        for (const KelmarDoc::BlockPtr& block : blocks) {
            for (const String& tag : tags) {
                KelmarDoc::FieldPtr field;
                block->FindChildField(KelmarDoc::FieldLocus(tag, 0), field);
                benchmark::DoNotOptimize(field.Get());
            }
        }
    }
    // One item is a field created and found again, 200,000 per pass; the root's own key field is
    // left out.
    state.SetItemsProcessed(state.iterations() * kBlocks * kFields);
}
BENCHMARK(BM_DocumentBuildAndReadByLocus)->Unit(benchmark::kMillisecond);

// Returns the first child with this name, or null. The scan is linear: with the 20 fields in
// creation order, finding all of them takes 1 + 2 + ... + 20 = 210 comparisons per block.
xmlNodePtr ChildByName(xmlNodePtr parent, const xmlChar* name)
{
    for (xmlNodePtr child = parent->children; child; child = child->next) {
        if (xmlStrEqual(child->name, name))
            return child;
    }
    return nullptr;
}

void BM_DocumentBuildAndReadByLocus__libxml2(benchmark::State& state)
{
    std::vector<std::string> tags = {"KEY"};
    for (int i = 1; i < kFields; ++i) {
        const std::u16string tag = FieldTag(i);
        tags.emplace_back(tag.begin(), tag.end());
    }
    std::vector<std::string> keys;
    for (int b = 0; b < kBlocks; ++b) {
        const std::u16string key = KeyValue(b + 2);
        keys.emplace_back(key.begin(), key.end());
    }
    // The result points into the string, which must live until the call that uses it returns;
    // libxml2 copies names and contents.
    const auto X = [](const std::string& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); };
    for (auto _ : state) {
        const xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
        const xmlNodePtr root = xmlNewNode(nullptr, BAD_CAST "FOND");
        xmlDocSetRootElement(doc, root);
        xmlNewChild(root, nullptr, BAD_CAST "KEY", BAD_CAST "1");
        std::vector<xmlNodePtr> blocks;
        blocks.reserve(kBlocks);
        for (int b = 0; b < kBlocks; ++b) {
            const xmlNodePtr block = xmlNewChild(root, nullptr, BAD_CAST "SER", nullptr);
            // Attributes are kept in a list of their own, so this one does not lengthen the child
            // scan in ChildByName.
            xmlNewProp(block, BAD_CAST "Key", X(keys[static_cast<std::size_t>(b)]));
            xmlNewChild(block, nullptr, X(tags[0]), X(keys[static_cast<std::size_t>(b)]));
            for (int f = 1; f < kFields; ++f)
                xmlNewChild(block, nullptr, X(tags[static_cast<std::size_t>(f)]), BAD_CAST "value");
            blocks.push_back(block);
        }
        for (const xmlNodePtr block : blocks) {
            for (const std::string& tag : tags)
                benchmark::DoNotOptimize(ChildByName(block, X(tag)));
        }
        // Frees the whole tree, since the root was attached to the document. The pointers in
        // blocks dangle from here on and are not used again.
        xmlFreeDoc(doc);
    }
    state.SetItemsProcessed(state.iterations() * kBlocks * kFields);
}
BENCHMARK(BM_DocumentBuildAndReadByLocus__libxml2)->Unit(benchmark::kMillisecond);

} // namespace
