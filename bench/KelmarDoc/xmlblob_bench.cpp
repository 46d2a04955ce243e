// A document of 10,000 fields (a root block FOND with its key and 500 SER blocks of
// 20 fields each) written as a blob with WriteToXMLBlob, in UTF-8 and UTF-16, plain
// and compressed, beside libxml2 dumping a tree of the same elements and attributes
// (xmlDocDumpMemoryEnc) followed, for the compressed cases, by zlib's compress2 at
// level 3.
#include "bench_documentset.h"

#include <benchmark/benchmark.h>
#include <libxml/tree.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace {

using namespace KelmarDocBench;

// With the root block's own KEY these make 500 * 20 + 1 = 10,001 fields, the number the peer
// writes as the document's FieldsCount and both cases report as items per pass.
constexpr int kBlobBlocks = 500;
constexpr int kBlobFields = 20; // the key and F01 ... F19 of each block

// Arguments 0 and 1 must stay in the order of the ArgNames below: the pair (1, 0) is the UTF-16
// case without compression.
void BlobCase(benchmark::State& state, bool& utf16, bool& compress)
{
    utf16 = state.range(0) != 0;
    compress = state.range(1) != 0;
}

// Builds the tree that the libxml2 case repeats by hand, so a change of the blocks, keys or field
// counts here has to be made there as well.
KelmarDoc::DocumentPtr BlobDocument()
{
    const KelmarDoc::DocumentPtr document(new KelmarDoc::Document(false));
    const KelmarDoc::BlockPtr root = document->CreateRootBlock(RootDef());
    root->CreateChildField(u"KEY", String(KeyValue(1).c_str()));
    for (int b = 0; b < kBlobBlocks; ++b)
        Fill(root->CreateChildBlock(SeriesDef()), b, 1, kBlobFields);
    return document;
}

// The document is built once before the loop, while the blob is new in each pass, so the growth of
// its memory is part of the measured time.
void BM_XMLBlobWrite(benchmark::State& state)
{
    bool utf16 = false, compress = false;
    BlobCase(state, utf16, compress);
    const KelmarDoc::DocumentPtr document = BlobDocument();
    std::size_t bytes = 0;
    for (auto _ : state) {
        Textura::StringT<char> blob;
        document->WriteToXMLBlob(blob, utf16 ? Markwell::XMLUTF16 : Markwell::XMLUTF8, compress);
        bytes = static_cast<std::size_t>(blob.Length());
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * (kBlobBlocks * kBlobFields + 1));
}
// The product of the two lists gives four cases, one for each encoding with and without
// compression.
BENCHMARK(BM_XMLBlobWrite)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"utf16", "compressed"})
    ->Unit(benchmark::kMillisecond);

void BM_XMLBlobWrite__libxml2(benchmark::State& state)
{
    bool utf16 = false, compress = false;
    BlobCase(state, utf16, compress);
    // Returns a pointer into the string it is given. A temporary passed to it lives until the end
    // of the full expression, which is long enough because xmlNewProp copies the value.
    const auto X = [](const std::string& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); };
    const xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    const xmlNodePtr set = xmlNewNode(nullptr, BAD_CAST "kx:DocumentSet");
    xmlDocSetRootElement(doc, set);
    // The prefix is part of the element names and the namespace declaration is set as an ordinary
    // attribute. No xmlNs is created, and the dump still prints the prefixed names and the
    // declaration.
    xmlNewProp(set, BAD_CAST "xmlns:kx", BAD_CAST "http://kelmar.org/Kelmar/DefService/XMLSchema");
    const xmlNodePtr info = xmlNewChild(set, nullptr, BAD_CAST "kx:ContentInfo", nullptr);
    xmlNewChild(info, nullptr, BAD_CAST "kx:Format", BAD_CAST "KELMAR-DOC1-XML");
    xmlNewChild(info, nullptr, BAD_CAST "kx:CreationDate", BAD_CAST "03/15/2024 09:30:00:000");
    const xmlNodePtr element = xmlNewChild(set, nullptr, BAD_CAST "kx:Document", nullptr);
    xmlNewProp(element, BAD_CAST "DocKey", BAD_CAST "");
    xmlNewProp(element, BAD_CAST "FieldsCount", X(std::to_string(kBlobBlocks * kBlobFields + 1)));
    const xmlNodePtr root = xmlNewChild(element, nullptr, BAD_CAST "kx:Block", nullptr);
    xmlNewProp(root, BAD_CAST "Type", BAD_CAST "FOND");
    const auto field = [&](xmlNodePtr block, const std::string& tag, const std::string& value) {
        const xmlNodePtr node = xmlNewChild(block, nullptr, BAD_CAST "kx:Field", nullptr);
        xmlNewProp(node, BAD_CAST "Type", X(tag));
        xmlNewProp(node, BAD_CAST "Value", X(value));
    };
    field(root, "KEY", Narrow(KeyValue(1)));
    for (int b = 0; b < kBlobBlocks; ++b) {
        const xmlNodePtr block = xmlNewChild(root, nullptr, BAD_CAST "kx:Block", nullptr);
        xmlNewProp(block, BAD_CAST "Type", BAD_CAST "SER");
        xmlNewProp(block, BAD_CAST "FieldsCount", X(std::to_string(kBlobFields)));
        // The key numbers go up in steps of three: 2 for block 0, 5 for block 1 and 1,499 for
        // block 499.
        field(block, "KEY", Narrow(KeyValue(b * 3 + 2)));
        // Starts at 1 because KEY is already the first of the 20 fields, which leaves F01 to F19.
        for (int f = 1; f < kBlobFields; ++f)
            field(block, Narrow(FieldTag(f)), Narrow(Value(b, 1, f)));
    }
    // The format argument of the dump below indents only while this libxml2 setting is nonzero.
    xmlIndentTreeOutput = 1;
    // Kept across the passes, so that after the first one the resize finds its memory already
    // there.
    std::vector<Bytef> compressed;
    std::size_t bytes = 0;
    for (auto _ : state) {
        xmlChar* text = nullptr;
        int size = 0;
        // Allocates the text anew in each pass and sets size to its length in bytes; the text
        // belongs to the caller until xmlFree.
        xmlDocDumpFormatMemoryEnc(doc, &text, &size, utf16 ? "UTF-16LE" : "UTF-8", 1);
        bytes = static_cast<std::size_t>(size);
        if (compress) {
            // On entry to compress2 length is the room in the buffer, here the worst case for this
            // input size. On return it is the length actually used, which is why bytes is taken
            // from it afterwards.
            uLongf length = compressBound(static_cast<uLong>(size));
            compressed.resize(length);
            compress2(compressed.data(), &length, text, static_cast<uLong>(size), 3);
            bytes = length;
        }
        benchmark::DoNotOptimize(bytes);
        xmlFree(text);
    }
    // Frees the nodes and attributes too, since all of them hang below the document.
    xmlFreeDoc(doc);
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * (kBlobBlocks * kBlobFields + 1));
}
BENCHMARK(BM_XMLBlobWrite__libxml2)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"utf16", "compressed"})
    ->Unit(benchmark::kMillisecond);

} // namespace
