// Reading field values through the evaluation context over every block of a document
// of 1,000 blocks, beside libxml2's XPath evaluating the equivalent string(...)
// expression (xmlXPathEval, parsed on each call as our paths are) over a tree of the
// same shape:
//
//   | case      | our tag path    | XPath                |
//   |-----------|-----------------|----------------------|
//   | OneStep   | "A"             | string(A)            |
//   | Grouped   | "G[1].M"        | string(G[2]/M)       |
//   | RootBlock | ":ROOTBLOCK:A"  | string(/FOND/A)      |
//
// Each block holds its key, A and three instances of the group G with a child M.
#include "bench_definitions.h"

#include <kelmardoc_evalcontextforexpr.h>
#include <kelmardoc_field.h>

#include <benchmark/benchmark.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace KelmarDocBench;

// Counts the root block as well: one FOND and 999 SER blocks below it.
constexpr int kEvalBlocks = 1000;
// The grouped paths ask for the second instance, so at least two are needed in every block.
constexpr int kGroups = 3;

// FOND and its child SER share the segment S, so every block has the same fields and one path fits
// them all. Only G is marked as repeated, which the three instances per block need.
const KelmarDef::DefinitionSetPtr& GroupDefinitions()
{
    static const KelmarDef::DefinitionSetPtr set = ReadDefinitions(
        "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Name=\"Bench\">"
        "<kx:Tags><kx:Tag ID=\"KEY\"/><kx:Tag ID=\"A\"/><kx:Tag ID=\"G\"/><kx:Tag ID=\"M\"/></kx:Tags>"
        "<kx:Segments><kx:Segment ID=\"S\" KeyTag=\"KEY\"><kx:FieldDefs><kx:FieldDef Tag=\"KEY\"/>"
        "<kx:FieldDef Tag=\"A\"/><kx:FieldDef Tag=\"G\" Repeated=\"true\"><kx:FieldDef "
        "Tag=\"M\"/></kx:FieldDef>"
        "</kx:FieldDefs></kx:Segment></kx:Segments><kx:DocumentDefs><kx:DocumentDef SqlDest=\"F\">"
        "<kx:BlockDef ID=\"FOND\" Segment=\"S\"><kx:BlockDef ID=\"SER\" Segment=\"S\"/></kx:BlockDef>"
        "</kx:DocumentDef></kx:DocumentDefs></kx:DefinitionSet>");
    return set;
}

// Cuts each UTF-16 unit down to one char, which keeps the text only if it is plain ASCII.
std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

// Holds the root first and then its children in the order they were made, the same order as in
// XmlDocument, so both sides visit blocks of equal content in turn.
struct OurDocument
{
    OurDocument()
    {
        const Holdwell::CoPtrC<KelmarDef::IBlockDef> rootDef = RootDef(GroupDefinitions());
        const Holdwell::CoPtrC<KelmarDef::IBlockDef> seriesDef = SeriesDef(GroupDefinitions());
        const KelmarDoc::BlockPtr root = document->CreateRootBlock(rootDef);
        Fill(root, 1);
        blocks.push_back(root);
        // The root took number 1, so counting from 2 to 1,000 leaves blocks with exactly
        // kEvalBlocks elements, the number the item counts are built on.
        for (int b = 2; b <= kEvalBlocks; ++b) {
            const KelmarDoc::BlockPtr block = root->CreateChildBlock(seriesDef);
            Fill(block, b);
            blocks.push_back(block);
        }
    }
    static void Fill(const KelmarDoc::BlockPtr& block, int n)
    {
        const String number(KeyValue(n).c_str());
        block->CreateChildField(u"KEY", number);
        block->CreateChildField(u"A", String(u"a") + number);
        // G carries no text of its own; the value sits in its child M.
        for (int g = 0; g < kGroups; ++g)
            block->CreateChildField(u"G", String())->CreateChildField(u"M", String(u"m") + number);
    }

    // Initialised before the constructor's body runs, which already creates the root block from
    // it.
    KelmarDoc::DocumentPtr document{new KelmarDoc::Document(false)};
    std::vector<KelmarDoc::BlockPtr> blocks;
};

// Owns the tree and the XPath context and frees both, so an instance must not be copied. The
// pointers in blocks refer to nodes that belong to the tree and are never freed one by one.
struct XmlDocument
{
    XmlDocument()
    {
        doc = xmlNewDoc(BAD_CAST "1.0");
        const xmlNodePtr root = xmlNewNode(nullptr, BAD_CAST "FOND");
        // From here on the root belongs to the document, so xmlFreeDoc releases it with everything
        // added below it.
        xmlDocSetRootElement(doc, root);
        Fill(root, 1);
        blocks.push_back(root);
        for (int b = 2; b <= kEvalBlocks; ++b) {
            const xmlNodePtr block = xmlNewChild(root, nullptr, BAD_CAST "SER", nullptr);
            Fill(block, b);
            blocks.push_back(block);
        }
        context = xmlXPathNewContext(doc);
    }
    ~XmlDocument()
    {
        // The context refers to the document and therefore goes first.
        xmlXPathFreeContext(context);
        xmlFreeDoc(doc);
    }
    static void Fill(xmlNodePtr block, int n)
    {
        const std::string number = Narrow(KeyValue(n));
        xmlNewTextChild(block, nullptr, BAD_CAST "KEY", BAD_CAST number.c_str());
        // libxml2 copies the content, so the temporary string may die at the end of the statement.
        xmlNewTextChild(block, nullptr, BAD_CAST "A", BAD_CAST("a" + number).c_str());
        for (int g = 0; g < kGroups; ++g) {
            const xmlNodePtr group = xmlNewChild(block, nullptr, BAD_CAST "G", nullptr);
            xmlNewTextChild(group, nullptr, BAD_CAST "M", BAD_CAST("m" + number).c_str());
        }
    }

    xmlDocPtr doc;
    std::vector<xmlNodePtr> blocks;
    xmlXPathContextPtr context;
};

// Evaluates the path once in every block. A context is bound to its block when constructed, so
// making one per block is part of the measured time, whereas RunXPath moves a single context from
// node to node.
void RunOurs(benchmark::State& state, const char16_t* path)
{
    const OurDocument ours;
    const Textura::LightStringT<char16_t> tagPath(path);
    for (auto _ : state) {
        for (const KelmarDoc::BlockPtr& block : ours.blocks) {
            const KelmarDoc::EvalContextPtr context(new KelmarDoc::EvalContext(block));
            String value;
            // The path has to resolve in every block, the root included; one miss ends the run.
            if (!context->GetFieldValue(tagPath, value, false))
                std::abort();
            benchmark::DoNotOptimize(value.c_str());
        }
    }
    state.SetItemsProcessed(state.iterations() * kEvalBlocks);
}

// The expression must yield a string that is not empty in every block, which is why the callers
// wrap their paths in string(...).
void RunXPath(benchmark::State& state, const char* expression)
{
    XmlDocument xml;
    for (auto _ : state) {
        for (const xmlNodePtr block : xml.blocks) {
            // A relative expression such as string(A) starts at this node. An absolute one such as
            // string(/FOND/A) starts at the document and gives the root's value whichever block is
            // set.
            xml.context->node = block;
            const xmlXPathObjectPtr result = xmlXPathEval(BAD_CAST expression, xml.context);
            // string() turns an empty node set into an empty string, not an error, so the test of
            // the first character is what notices a path that matched nothing.
            if (!result || result->type != XPATH_STRING || !result->stringval || !*result->stringval)
                std::abort();
            benchmark::DoNotOptimize(result->stringval);
            // Each evaluation hands its result to the caller, and the string goes with it, so it
            // is freed only after its last use.
            xmlXPathFreeObject(result);
        }
    }
    state.SetItemsProcessed(state.iterations() * kEvalBlocks);
}

void BM_EvalOneStep(benchmark::State& state)
{
    RunOurs(state, u"A");
}
void BM_EvalOneStep__xmlXPathEval(benchmark::State& state)
{
    RunXPath(state, "string(A)");
}
void BM_EvalGrouped(benchmark::State& state)
{
    RunOurs(state, u"G[1].M");
}
void BM_EvalGrouped__xmlXPathEval(benchmark::State& state)
{
    // XPath positions count from 1 and tag path indexes from 0, so G[2] here and G[1] above both
    // mean the second instance.
    RunXPath(state, "string(G[2]/M)");
}
void BM_EvalRootBlock(benchmark::State& state)
{
    RunOurs(state, u":ROOTBLOCK:A");
}
void BM_EvalRootBlock__xmlXPathEval(benchmark::State& state)
{
    RunXPath(state, "string(/FOND/A)");
}

BENCHMARK(BM_EvalOneStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EvalOneStep__xmlXPathEval)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EvalGrouped)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EvalGrouped__xmlXPathEval)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EvalRootBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EvalRootBlock__xmlXPathEval)->Unit(benchmark::kMicrosecond);

} // namespace
