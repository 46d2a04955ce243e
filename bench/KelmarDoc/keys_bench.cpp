// A document of 10,000 blocks with 10 fields each built inside one update, every
// block found by its key, then emptied; beside libxml2 building the same tree
// (xmlNewChild, xmlNewProp), finding each block through an xmlHashTable keyed by
// the key text, then freeing table and tree.
#include "bench_definitions.h"

#include <benchmark/benchmark.h>
#include <libxml/hash.h>
#include <libxml/tree.h>

#include <string>
#include <vector>

namespace {

using namespace KelmarDocBench;

// The key counts as field 0, which is why the loops over the other fields start at 1.
constexpr int kFields = 10; // the key and F01 ... F09

// One document serves all iterations: each builds it, searches it and empties it again. Tags,
// values and search keys are converted before the loop, so their conversion is not timed.
void BM_DocumentUpdateFindByKeyEmpty(benchmark::State& state)
{
    const Holdwell::CoPtrC<KelmarDef::IBlockDef> rootDef = RootDef();
    const Holdwell::CoPtrC<KelmarDef::IBlockDef> seriesDef = SeriesDef();
    std::vector<String> tags = {String(u"KEY")};
    for (int i = 1; i < kFields; ++i)
        tags.push_back(String(FieldTag(i).c_str()));
    std::vector<String> values;
    std::vector<KelmarDef::BlockKey> keys;
    for (int b = 0; b < kBlocks; ++b) {
        // The root gets the key 1, so the blocks are numbered from 2: block 0 has KeyValue(2). The
        // same text goes into the block's key field and into the key searched for later.
        values.push_back(String(KeyValue(b + 2).c_str()));
        keys.emplace_back(String(u"S"), values.back());
    }
    const String value(u"value");
    const KelmarDoc::DocumentPtr document(new KelmarDoc::Document(false));
    for (auto _ : state) {
        const KelmarDoc::BlockPtr root = document->CreateRootBlock(rootDef);
        // The children are created between BeginUpdate and EndUpdate, and the lookups start only
        // after EndUpdate.
        document->BeginUpdate();
        root->CreateChildField(tags[0].c_str(), String(u"1"));
        for (int b = 0; b < kBlocks; ++b) {
            const KelmarDoc::BlockPtr block = root->CreateChildBlock(seriesDef);
            block->CreateChildField(tags[0].c_str(), values[static_cast<std::size_t>(b)]);
            for (int f = 1; f < kFields; ++f)
                block->CreateChildField(tags[static_cast<std::size_t>(f)].c_str(), value);
        }
        document->EndUpdate();
        for (const KelmarDef::BlockKey& key : keys) {
            KelmarDoc::BlockPtr found;
            document->FindBlockByKey(key, found);
            benchmark::DoNotOptimize(found.Get());
        }
        // Part of the timed work, and needed before the next iteration creates a root block in the
        // same document.
        document->Empty();
    }
    // An item is a block: its creation with ten fields, one lookup and its share of the emptying.
    state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_DocumentUpdateFindByKeyEmpty)->Unit(benchmark::kMillisecond);

void BM_DocumentUpdateFindByKeyEmpty__libxml2(benchmark::State& state)
{
    std::vector<std::string> tags = {"KEY"};
    for (int i = 1; i < kFields; ++i) {
        const std::u16string tag = FieldTag(i);
        // Copies each UTF-16 unit into one char, which keeps the text intact only for ASCII.
        tags.emplace_back(tag.begin(), tag.end());
    }
    std::vector<std::string> values;
    std::vector<std::string> keys;
    for (int b = 0; b < kBlocks; ++b) {
        const std::u16string value = KeyValue(b + 2);
        values.emplace_back(value.begin(), value.end());
        // The table takes one text per entry, so the two key parts are joined, with "S" padded to
        // eight characters.
        keys.push_back("S       " + values.back());
    }
    // Only reinterprets the pointer; the string keeps the memory, so it must outlive the libxml2
    // call.
    const auto X = [](const std::string& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); };
    for (auto _ : state) {
        const xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
        const xmlNodePtr root = xmlNewNode(nullptr, BAD_CAST "FOND");
        xmlDocSetRootElement(doc, root);
        // Size 0 leaves the initial table size to libxml2.
        const xmlHashTablePtr table = xmlHashCreate(0);
        xmlNewChild(root, nullptr, BAD_CAST "KEY", BAD_CAST "1");
        for (int b = 0; b < kBlocks; ++b) {
            const xmlNodePtr block = xmlNewChild(root, nullptr, BAD_CAST "SER", nullptr);
            xmlNewProp(block, BAD_CAST "Key", X(keys[static_cast<std::size_t>(b)]));
            xmlNewChild(block, nullptr, X(tags[0]), X(values[static_cast<std::size_t>(b)]));
            for (int f = 1; f < kFields; ++f)
                xmlNewChild(block, nullptr, X(tags[static_cast<std::size_t>(f)]), BAD_CAST "value");
            xmlHashAddEntry(table, X(keys[static_cast<std::size_t>(b)]), block);
        }
        for (const std::string& key : keys)
            benchmark::DoNotOptimize(xmlHashLookup(table, X(key)));
        // The table only refers to the nodes, which belong to the document. Without a deallocator
        // it frees just itself; freeing the nodes here would make xmlFreeDoc free them a second
        // time.
        xmlHashFree(table, nullptr);
        xmlFreeDoc(doc);
    }
    state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_DocumentUpdateFindByKeyEmpty__libxml2)->Unit(benchmark::kMillisecond);

} // namespace
