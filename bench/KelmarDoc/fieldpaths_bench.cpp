// Resolving field paths: 100,000 look-ups of "G[i].M" (i running through the
// repetitions) below a block holding 1,000 repetitions of the group G, each with its
// member M, beside libxml2 evaluating the XPath "G[i+1]/M" (xmlXPathEval, which reads
// the expression each time as the field path is read each time) from the root of a
// tree of the same shape.
#include "bench_definitions.h"

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>

#include <benchmark/benchmark.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <string>
#include <vector>

namespace {

using KelmarDocBench::String;

// The look-ups cycle through the repetitions, so each path is resolved 100 times per iteration.
constexpr int kRepetitions = 1000;
constexpr int kLookups = 100000;

// A single block type, FOND, whose field G may repeat and holds M.
const char kDefinitions[] =
    "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Name=\"Bench\">"
    "<kx:Tags><kx:Tag ID=\"KEY\"/><kx:Tag ID=\"G\"/><kx:Tag ID=\"M\"/></kx:Tags><kx:Segments>"
    "<kx:Segment ID=\"S\" KeyTag=\"KEY\"><kx:FieldDefs><kx:FieldDef Tag=\"KEY\"/>"
    "<kx:FieldDef Tag=\"G\" Repeated=\"true\"><kx:FieldDef Tag=\"M\"/></kx:FieldDef></kx:FieldDefs>"
    "</kx:Segment></kx:Segments><kx:DocumentDefs><kx:DocumentDef SqlDest=\"F\">"
    "<kx:BlockDef ID=\"FOND\" Segment=\"S\"/></kx:DocumentDef></kx:DocumentDefs></kx:DefinitionSet>";

KelmarDoc::DocumentPtr MakeDocument()
{
    // The definitions are read on the first call and kept for the rest of the program.
    static const KelmarDef::DefinitionSetPtr set = KelmarDocBench::ReadDefinitions(kDefinitions);
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef;
    // The document definition is looked up by FOND, which in the XML above is the ID of its root
    // block; the DocumentDef element itself has no ID.
    set->FindDocumentDef(String(u"FOND"), documentDef);
    const KelmarDoc::DocumentPtr document(new KelmarDoc::Document(false));
    const KelmarDoc::BlockPtr root = document->CreateRootBlock(documentDef->GetRootBlockDef());
    root->SetChildFieldValue(u"KEY", String(u"1"));
    // Repetition i holds "m" followed by i, so a value shows which repetition a path reached. The
    // probe in the benchmark relies on this.
    for (int i = 0; i < kRepetitions; ++i)
        root->CreateChildField(u"G", String())->SetChildFieldValue(u"M", String::_Format(u"m%d", i));
    return document;
}

void BM_FieldPathResolve(benchmark::State& state)
{
    const KelmarDoc::DocumentPtr document = MakeDocument();
    const KelmarDoc::BlockPtr root = document->GetRootBlock();
    // The paths are formatted ahead of the loop, so that only reading and resolving them is timed.
    std::vector<String> paths;
    for (int i = 0; i < kRepetitions; ++i)
        paths.push_back(String::_Format(u"G[%d].M", i));
    // Checks one path from the middle before timing: an index off by one would give m416 or m418
    // in place of m417.
    KelmarDoc::FieldPtr probe;
    if (!root->FindDescendantField(paths[417], probe, false) || probe->GetValue() != String(u"m417"))
        state.SkipWithError("G[417].M does not hold m417");
    for (auto _ : state) {
        for (int n = 0; n < kLookups; ++n) {
            // A new pointer for each look-up, so no result is carried over from the one before.
            KelmarDoc::FieldPtr field;
            root->FindDescendantField(paths[static_cast<std::size_t>(n % kRepetitions)], field, false);
            benchmark::DoNotOptimize(field.Get());
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_FieldPathResolve)->Unit(benchmark::kMillisecond);

void BM_FieldPathResolve__libxml2(benchmark::State& state)
{
    // The same shape as MakeDocument builds: a FOND with one KEY and 1,000 groups G, each holding
    // one M.
    const xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    const xmlNodePtr root = xmlNewNode(nullptr, BAD_CAST "FOND");
    xmlDocSetRootElement(doc, root);
    xmlNewChild(root, nullptr, BAD_CAST "KEY", BAD_CAST "1");
    for (int i = 0; i < kRepetitions; ++i) {
        const xmlNodePtr group = xmlNewChild(root, nullptr, BAD_CAST "G", nullptr);
        const std::string value = "m" + std::to_string(i);
        // The text is copied into the node, so value may go at the end of each round.
        xmlNewChild(group, nullptr, BAD_CAST "M", reinterpret_cast<const xmlChar*>(value.c_str()));
    }
    const xmlXPathContextPtr context = xmlXPathNewContext(doc);
    // The expressions are relative and look for G among the children of this node. The loop never
    // changes it, so setting it once is enough.
    context->node = root;
    std::vector<std::string> paths;
    for (int i = 0; i < kRepetitions; ++i)
        paths.push_back("G[" + std::to_string(i + 1) + "]/M");
    const xmlXPathObjectPtr probe =
        xmlXPathEval(reinterpret_cast<const xmlChar*>(paths[417].c_str()), context);
    // Returns a copy that the caller owns and releases with xmlFree, separately from the XPath
    // result.
    xmlChar* text = xmlNodeGetContent(probe->nodesetval->nodeTab[0]);
    if (!xmlStrEqual(text, BAD_CAST "m417"))
        state.SkipWithError("G[418]/M does not hold m417");
    xmlFree(text);
    xmlXPathFreeObject(probe);
    for (auto _ : state) {
        for (int n = 0; n < kLookups; ++n) {
            const xmlXPathObjectPtr result = xmlXPathEval(
                reinterpret_cast<const xmlChar*>(paths[static_cast<std::size_t>(n % kRepetitions)].c_str()),
                context);
            benchmark::DoNotOptimize(result->nodesetval->nodeTab[0]);
            // Frees the result and its node set but not the nodes in it, which belong to the tree,
            // so the next look-up finds the tree unchanged.
            xmlXPathFreeObject(result);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
    // The context points into the document, so it is released before it.
    xmlXPathFreeContext(context);
    xmlFreeDoc(doc);
}
BENCHMARK(BM_FieldPathResolve__libxml2)->Unit(benchmark::kMillisecond);

} // namespace
