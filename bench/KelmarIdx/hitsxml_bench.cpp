// A list of 100,000 term hits written to XML and read back, against libxml2's
// xmlTextWriter and xmlTextReader doing the same elements and attributes.
#include <KelmarIdx_HitsXML.h>

#include <Streams_DynamicMemTypedStreams.h>
#include <markwell_xmlwritestream.h>
#include <vosk_Arrays.h>

#include <benchmark/benchmark.h>

#include <libxml/xmlreader.h>
#include <libxml/xmlwriter.h>

#include <string>

namespace {

// Shared by the list and by the peer's loop, so both write the same number of hits.
constexpr int kHits = 100000;

// The list is built on the first call and shared by all later ones. It is returned without const
// because the iterator in Written is given its address.
vosk::ArrayT<KelmarIdx::TermHitPtr>& Hits()
{
    static vosk::ArrayT<KelmarIdx::TermHitPtr> hits = [] {
        vosk::ArrayT<KelmarIdx::TermHitPtr> list;
        // The numbers follow from the index: hit 7 has DocInfoID 7, BlockInfoID 21, ZoneID 7 and
        // TermAdjacency 2. The last argument is false for every seventh hit from 0 on, 14,286 of
        // the 100,000. The peer's writer repeats these formulas and texts, so both places must
        // change together.
        for (int i = 0; i < kHits; ++i)
            list.Add(KelmarIdx::CreateTermHit(i, i * 3, i % 17, i % 5, u"DOC     00001234",
                                              u"BLK     00005678", u"Akte", u"Schriftwechsel mit dem Amt",
                                              u"Titel.Sub", i % 7 != 0));
        return list;
    }();
    return hits;
}

// Serves as the measured work of the writing case and as the input of both reading cases, so the
// two readers parse identical text.
std::string Written()
{
    const Streams::DynamicMemTextWriteStreamAPtr text = Streams::DynamicMemTextWriteStreamA::Create();
    {
        // The braces end the life of the XML stream and the writer before GetString is called, so
        // the text is fetched only when both are done with it.
        Markwell::XMLWriteStream stream(Streams::ITextWriteStreamAPtr(text), false);
        KelmarIdx::TermHits_XMLWriter writer;
        writer.SetQuery(u"Titel = 'Amt'");
        vosk::ArrayIteratorT<KelmarIdx::TermHitPtr> it(&Hits(), 0);
        writer.WriteStream(stream, it);
    }
    const Textura::StringT<char> s = text->GetString();
    return std::string(s.c_str(), static_cast<size_t>(s.Length()));
}

// A pass covers the copy into the std::string as well as the writing itself.
void BM_WriteTermHits(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Written().size());
}

// Computes the values from the loop index instead of reading them from hit objects, and formats
// the four numbers printf-style through libxml2.
void BM_WriteTermHits__libxml2(benchmark::State& state)
{
    for (auto _ : state) {
        xmlBufferPtr buffer = xmlBufferCreate();
        xmlTextWriterPtr writer = xmlNewTextWriterMemory(buffer, 0);
        xmlTextWriterStartElement(writer, BAD_CAST "TermHits");
        xmlTextWriterWriteAttribute(writer, BAD_CAST "Query", BAD_CAST "Titel = 'Amt'");
        for (int i = 0; i < kHits; ++i) {
            xmlTextWriterStartElement(writer, BAD_CAST "TermHit");
            xmlTextWriterWriteFormatAttribute(writer, BAD_CAST "DocInfoID", "%d", i);
            xmlTextWriterWriteFormatAttribute(writer, BAD_CAST "BlockInfoID", "%d", i * 3);
            xmlTextWriterWriteFormatAttribute(writer, BAD_CAST "ZoneID", "%d", i % 17);
            xmlTextWriterWriteFormatAttribute(writer, BAD_CAST "TermAdjacency", "%d", i % 5);
            xmlTextWriterWriteAttribute(writer, BAD_CAST "DocKey", BAD_CAST "DOC     00001234");
            xmlTextWriterWriteAttribute(writer, BAD_CAST "BlockKey", BAD_CAST "BLK     00005678");
            xmlTextWriterWriteAttribute(writer, BAD_CAST "DocTypeDescr", BAD_CAST "Akte");
            xmlTextWriterWriteAttribute(writer, BAD_CAST "DisplayLabel",
                                        BAD_CAST "Schriftwechsel mit dem Amt");
            xmlTextWriterWriteAttribute(writer, BAD_CAST "TermPath", BAD_CAST "Titel.Sub");
            // The attribute appears only on hits whose flag is false, so 0, 7, 14 and so on; the
            // condition is the reverse of the one in Hits.
            if (i % 7 == 0)
                xmlTextWriterWriteAttribute(writer, BAD_CAST "Reliable", BAD_CAST "false");
            xmlTextWriterEndElement(writer);
        }
        xmlTextWriterEndElement(writer);
        // Flushes what the writer still holds into the buffer, so buffer->use has the full length
        // only after this call.
        xmlFreeTextWriter(writer);
        benchmark::DoNotOptimize(buffer->use);
        xmlBufferFree(buffer);
    }
}

// Adding up the ids gives each hit a use that can be compared with the peer's sum. The ids 0 to
// 99,999 add up to 4,999,950,000, which is too large for 32 bits.
struct Counter
{
    long long sum = 0;
    void Hit(KelmarIdx::TermHits_XMLReader*, KelmarIdx::TermHitPtr hit) { sum += hit->GetDocInfoID(); }
};

// The text is made before the loop. Each pass starts with a new reader and a sum of zero, and the
// handler is bound before reading because the hits arrive during ReadFromString.
void BM_ReadTermHits(benchmark::State& state)
{
    const std::string xml = Written();
    for (auto _ : state) {
        KelmarIdx::TermHits_XMLReader reader;
        Counter counter;
        reader.OnReadHit.Bind<Counter, &Counter::Hit>(&counter);
        reader.ReadFromString(Textura::LightStringT<char>(xml.data(), static_cast<int>(xml.size())));
        benchmark::DoNotOptimize(counter.sum);
    }
}

// Walks over every attribute of every element, although only one of them enters the sum, so that
// the peer also looks at all the values.
void BM_ReadTermHits__libxml2(benchmark::State& state)
{
    const std::string xml = Written();
    for (auto _ : state) {
        xmlTextReaderPtr reader =
            xmlReaderForMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, 0);
        long long sum = 0;
        while (xmlTextReaderRead(reader) == 1) {
            // End tags and text nodes carry no attributes to add up.
            if (xmlTextReaderNodeType(reader) != XML_READER_TYPE_ELEMENT)
                continue;
            while (xmlTextReaderMoveToNextAttribute(reader) == 1) {
                const xmlChar* name = xmlTextReaderConstName(reader);
                const xmlChar* value = xmlTextReaderConstValue(reader);
                // Picks out DocInfoID by three letters instead of a full comparison. DocKey and
                // DocTypeDescr differ in the fourth letter, DisplayLabel in the second. The tests
                // run left to right, so a name of one letter stops at its terminator.
                if (name[0] == 'D' && name[1] == 'o' && name[3] == 'I')
                    sum += std::atoi(reinterpret_cast<const char*>(value));
            }
        }
        xmlFreeTextReader(reader);
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

// The functions are in the unnamed namespace above, whose names stay visible to the rest of this
// source file.
BENCHMARK(BM_WriteTermHits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTermHits__libxml2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTermHits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTermHits__libxml2)->Unit(benchmark::kMillisecond);
