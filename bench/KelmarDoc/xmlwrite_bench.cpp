// Writing a document set of 1,000 documents of 50 fields each (a root block FOND
// with 20 fields, two SER blocks below it with 20 and 10) as UTF-8 into memory with
// the document writer, beside libxml2's xmlTextWriter writing the same elements,
// attributes and indentation.
#include "bench_documentset.h"

#include <kelmardoc_xmldocwriter.h>

#include <Streams_DynamicMemTypedStreams.h>

#include <benchmark/benchmark.h>
#include <libxml/xmlwriter.h>

#include <string>
#include <vector>

namespace {

using namespace KelmarDocBench;

// The documents exist before the clock starts; a pass measures WriteSet from the finished
// documents to the text in memory.
void BM_DocumentSetWrite(benchmark::State& state)
{
    const std::vector<KelmarDoc::DocumentPtr> documents = Documents();
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = static_cast<std::size_t>(WriteSet(documents).Length());
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_DocumentSetWrite)->Unit(benchmark::kMillisecond);

// Tags, keys and values are turned into UTF-8 strings before the loop, so a pass measures only the
// writing. Elements, attributes and their order are spelled out by hand and must follow any change
// of the document set.
void BM_DocumentSetWrite__libxml2(benchmark::State& state)
{
    // The fields stand in the order in which they are written, KEY first.
    struct Block
    {
        std::string type;
        std::vector<std::pair<std::string, std::string>> fields;
    };
    // Holds three blocks: the root at index 0 and the two that are written inside it at 1 and 2.
    struct Document
    {
        std::string key;
        std::vector<Block> blocks;
    };
    std::vector<Document> documents;
    for (int d = 0; d < kDocuments; ++d) {
        Document document;
        // The block type padded with spaces to eight characters, then the key of the root block.
        // Document 2 takes KeyValue(7), the same value its first block gets as KEY below.
        document.key = "FOND    " + Narrow(KeyValue(d * 3 + 1));
        for (int b = 0; b < 3; ++b) {
            Block block;
            block.type = b == 0 ? "FOND" : "SER";
            block.fields.emplace_back("KEY", Narrow(KeyValue(d * 3 + b + 1)));
            // The counts in kBlockFields include KEY, so the loop starts at 1. The three blocks
            // have 20 + 20 + 10 = 50 fields, the number written as FieldsCount below.
            for (int f = 1; f < kBlockFields[b]; ++f)
                block.fields.emplace_back(Narrow(FieldTag(f)), Narrow(Value(d, b, f)));
            document.blocks.push_back(block);
        }
        documents.push_back(document);
    }
    const auto X = [](const std::string& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); };
    // Leaves the kx:Block element open and the caller closes it, because the root block must stay
    // open while the other two are written into it.
    const auto writeBlock = [&](xmlTextWriterPtr w, const Block& block) {
        xmlTextWriterStartElement(w, BAD_CAST "kx:Block");
        xmlTextWriterWriteAttribute(w, BAD_CAST "Type", X(block.type));
        // Only blocks of more than ten fields carry the count: those with 20 get it, the last one
        // with exactly 10 doesn't.
        if (block.fields.size() > 10)
            xmlTextWriterWriteAttribute(w, BAD_CAST "FieldsCount", X(std::to_string(block.fields.size())));
        for (const auto& [tag, value] : block.fields) {
            xmlTextWriterStartElement(w, BAD_CAST "kx:Field");
            xmlTextWriterWriteAttribute(w, BAD_CAST "Type", X(tag));
            xmlTextWriterWriteAttribute(w, BAD_CAST "Value", X(value));
            xmlTextWriterEndElement(w);
        }
    };
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A new buffer in each pass, so its growth is measured every time. The 0 in the next call
        // turns compression off.
        const xmlBufferPtr buffer = xmlBufferCreate();
        const xmlTextWriterPtr w = xmlNewTextWriterMemory(buffer, 0);
        xmlTextWriterSetIndent(w, 1);
        xmlTextWriterSetIndentString(w, BAD_CAST "  ");
        xmlTextWriterStartDocument(w, "1.0", "UTF-8", nullptr);
        xmlTextWriterStartElement(w, BAD_CAST "kx:DocumentSet");
        xmlTextWriterWriteAttribute(w, BAD_CAST "xmlns:kx",
                                    BAD_CAST "http://kelmar.org/Kelmar/DefService/XMLSchema");
        xmlTextWriterStartElement(w, BAD_CAST "kx:ContentInfo");
        xmlTextWriterWriteElement(w, BAD_CAST "kx:Format", BAD_CAST "KELMAR-DOC1-XML");
        xmlTextWriterWriteElement(w, BAD_CAST "kx:CreationDate", BAD_CAST "15.03.2024 09:30:00");
        xmlTextWriterEndElement(w);
        for (const Document& document : documents) {
            xmlTextWriterStartElement(w, BAD_CAST "kx:Document");
            xmlTextWriterWriteAttribute(w, BAD_CAST "DocKey", X(document.key));
            xmlTextWriterWriteAttribute(w, BAD_CAST "FieldsCount", BAD_CAST "50");
            // The root stays open here. The end call after blocks[1] closes that block alone, and
            // the one after blocks[2] does the same.
            writeBlock(w, document.blocks[0]);
            writeBlock(w, document.blocks[1]);
            xmlTextWriterEndElement(w);
            writeBlock(w, document.blocks[2]);
            xmlTextWriterEndElement(w);
            xmlTextWriterEndElement(w); // root block
            xmlTextWriterEndElement(w); // document
        }
        // kx:DocumentSet is still open at this point; ending the document closes it.
        xmlTextWriterEndDocument(w);
        // Freeing the writer flushes its output into the buffer but doesn't free the buffer, so
        // the length is read after this and the buffer released last.
        xmlFreeTextWriter(w);
        bytes = static_cast<std::size_t>(xmlBufferLength(buffer));
        benchmark::DoNotOptimize(bytes);
        xmlBufferFree(buffer);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_DocumentSetWrite__libxml2)->Unit(benchmark::kMillisecond);

} // namespace
