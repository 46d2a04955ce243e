// Writing a document of 10,000 records, each an element with three attributes (one
// needing escapes) and a text child, into memory as UTF-8: the write stream against
// libxml2's xmlTextWriter with indentation on.
#include <markwell_xmlwritestream.h>

#include <Streams_DynamicMemTypedStreams.h>

#include <benchmark/benchmark.h>

#include <libxml/xmlwriter.h>

#include <string>

namespace {

constexpr int kRecords = 10000;

void BM_WriteRecords(benchmark::State& state)
{
    for (auto _ : state) {
        // The stream is kept in a variable as well as handed to the writer, so that the result can
        // be read from it at the end.
        auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
        Markwell::XMLWriteStream xml(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory), false);
        xml.WritePI(Markwell::MakeXMLDeclaration(Markwell::XMLUTF8));
        xml.BeginWriteElement(u"Records", false);
        for (int i = 0; i < kRecords; ++i) {
            xml.BeginWriteElement(u"Record", false);
            // Attributes belong to the start tag, so all three are written before the Note child
            // begins.
            xml.WriteAttribute(u"ID", i);
            xml.WriteAttribute(u"Title", u"Letters of J\u00FCrg M\u00FCller & family, 1841-1872");
            xml.WriteAttribute(u"Shelf", u"A/12/7");
            xml.BeginWriteElement(u"Note", false);
            xml.WriteText(u"Folded, some <damage> at the edges");
            // Elements close innermost first: this call ends Note, the next one Record, and the
            // one after the loop Records.
            xml.EndWriteElement();
            xml.EndWriteElement();
        }
        xml.EndWriteElement();
        benchmark::DoNotOptimize(memory->GetString().Length());
    }
    // An item is one record, so each pass counts as 10000.
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_WriteRecords)->Unit(benchmark::kMillisecond);

void BM_WriteRecords__peer(benchmark::State& state)
{
    // libxml2 expects UTF-8, hence the byte pairs for the umlauts; the bare ampersand is escaped
    // by the writer.
    const auto* title = BAD_CAST "Letters of J\xC3\xBCrg M\xC3\xBCller & family, 1841-1872";
    for (auto _ : state) {
        xmlBufferPtr buffer = xmlBufferCreate();
        // The writer appends to the buffer but does not own it, so the two are freed separately.
        // The 0 turns compression off.
        xmlTextWriterPtr writer = xmlNewTextWriterMemory(buffer, 0);
        xmlTextWriterSetIndent(writer, 1);
        xmlTextWriterStartDocument(writer, "1.0", "UTF-8", nullptr);
        xmlTextWriterStartElement(writer, BAD_CAST "Records");
        for (int i = 0; i < kRecords; ++i) {
            xmlTextWriterStartElement(writer, BAD_CAST "Record");
            // The temporary string lives until the end of the whole statement, so its c_str()
            // stays valid during the call.
            xmlTextWriterWriteAttribute(writer, BAD_CAST "ID", BAD_CAST std::to_string(i).c_str());
            xmlTextWriterWriteAttribute(writer, BAD_CAST "Title", title);
            xmlTextWriterWriteAttribute(writer, BAD_CAST "Shelf", BAD_CAST "A/12/7");
            xmlTextWriterStartElement(writer, BAD_CAST "Note");
            xmlTextWriterWriteString(writer, BAD_CAST "Folded, some <damage> at the edges");
            xmlTextWriterEndElement(writer);
            xmlTextWriterEndElement(writer);
        }
        // This also closes elements that are still open, which is why Records has no end call of
        // its own.
        xmlTextWriterEndDocument(writer);
        // Freeing the writer flushes what it still holds, so the length is read after this, and
        // the buffer is released last.
        xmlFreeTextWriter(writer);
        benchmark::DoNotOptimize(xmlBufferLength(buffer));
        xmlBufferFree(buffer);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_WriteRecords__peer)->Unit(benchmark::kMillisecond);

} // namespace
