// The results document of a data set of 10,000 rows of five properties (a text, an
// integer, a double, a date-time and 16 bytes), written and read back in both
// encodings, against libxml2 on the same documents: xmlTextWriter writing the same
// elements and attributes from the same values (formatting them itself), and a SAX2
// parse whose callbacks look at every attribute and every piece of text.
#include <Askwell_MoskXML.h>
#include <Askwell_SOAP.h>
#include <Askwell_Sets.h>
#include <Chronel_DateTime.h>
#include <Squeezel_Mime64Coder.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <ZEPT_CreateValue.h>
#include <ZEPT_Properties.h>

#include <kelmar/testing/FakeRequestService.h>
#include <kelmar/testing/PinnedLocale.h>

#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/xmlwriter.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 10'000;

struct Row
{
    std::u16string title;
    int id;
    double amount;
    int year, month, day, hour, minute, second;
    unsigned char bytes[16];
};

const std::vector<Row>& Rows()
{
    static const std::vector<Row> rows = [] {
        std::vector<Row> out;
        for (int i = 0; i < kRows; ++i) {
            Row row{u"Letters of J\u00fcrg M\u00fcller & family, box " + std::u16string(1, u'A' + i % 26),
                    i,
                    i * 1.25,
                    1850 + i % 150,
                    1 + i % 12,
                    1 + i % 28,
                    i % 24,
                    i % 60,
                    (i * 7) % 60,
                    {}};
            for (int b = 0; b < 16; ++b)
                row.bytes[b] = static_cast<unsigned char>(i * 31 + b);
            out.push_back(row);
        }
        return out;
    }();
    return rows;
}

const std::vector<Holdwell::CoPtrC<ZEPT::IProperties>>& PropertyRows()
{
    static const std::vector<Holdwell::CoPtrC<ZEPT::IProperties>> rows = [] {
        std::vector<Holdwell::CoPtrC<ZEPT::IProperties>> out;
        for (const Row& row : Rows()) {
            const ZEPT::IEditPropertiesPtr set = ZEPT::CreateEditProperties();
            Chronel::DateTime moment;
            moment.Combine(row.year, row.month, row.day, row.hour, row.minute, row.second, 0);
            set->SetProperty(u"Title", ZEPT::StringW(row.title.c_str()));
            set->SetProperty(u"ID", row.id);
            set->SetProperty(u"Amount", row.amount);
            set->SetProperty(u"Dated", moment);
            set->SetProperty(u"Key", ZEPT::VariantValue(ZEPT::CreateByteArrayValue(row.bytes, 16)));
            out.push_back(Holdwell::CoPtrC<ZEPT::IProperties>(set));
        }
        return out;
    }();
    return rows;
}

// A request named Find whose one result "Result" is a fresh data set over the rows.
Holdwell::CoPtr<Askwell::IDynamicRequest> Answered()
{
    static const auto service = KelmarTest::FakeRequestService::Create();
    const Holdwell::CoPtr<Askwell::IDataset> set = Askwell::CreateMemoryDataset();
    const Holdwell::CoPtr<Askwell::IEditDataset> edit(set);
    for (const auto& row : PropertyRows())
        edit->Add(row);
    service->SetResult(u"", u"Find", ZEPT::VariantValue(set));
    const Holdwell::CoPtr<Askwell::IDynamicRequest> request = service->CreateRequest();
    request->SetName(u"Find");
    request->SetNamespace(u"urn:bench");
    request->Execute();
    return request;
}

using WriteResults = void (*)(Holdwell::CoPtr<vosk::IXMLWriteStream>,
                              Holdwell::CoPtrC<Askwell::IDynamicRequest>);

std::string Write(WriteResults write, const Holdwell::CoPtr<Askwell::IDynamicRequest>& request)
{
    const auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
    write(vosk::CreateXMLWriteStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory), 65001),
          Holdwell::CoPtrC<Askwell::IDynamicRequest>(request));
    const Textura::StringT<char> text = memory->GetString();
    return std::string(text.c_str(), text.Length());
}

const std::string& Document(WriteResults write)
{
    static std::string mosk, soap;
    std::string& document = write == &Askwell::MoskXML::WriteDynamicRequestResultsToXML ? mosk : soap;
    if (document.empty()) {
        KelmarTest::PinnedLocale locale(1033);
        document = Write(write, Answered());
    }
    return document;
}

// ---- ours -------------------------------------------------------------------------------------

void WriteOurs(benchmark::State& state, WriteResults write)
{
    KelmarTest::PinnedLocale locale(1033);
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto request = Answered();
        state.ResumeTiming();
        bytes = Write(write, request).size();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(bytes));
}

template <class Read>
void ReadOurs(benchmark::State& state, const std::string& xml, Read read)
{
    KelmarTest::PinnedLocale locale(1033);
    const auto request = Answered();
    for (auto _ : state) {
        const ZEPT::IEditPropertiesPtr results = ZEPT::CreateEditProperties();
        read(results, Holdwell::CoPtrC<Askwell::IDynamicRequest>(request),
             Textura::LightStringT<char>(xml.data(), static_cast<int>(xml.size())));
        benchmark::DoNotOptimize(results->PropertyCount());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(xml.size()));
}

void BM_WriteMoskXML(benchmark::State& state)
{
    WriteOurs(state, &Askwell::MoskXML::WriteDynamicRequestResultsToXML);
}
BENCHMARK(BM_WriteMoskXML)->Unit(benchmark::kMillisecond);

void BM_WriteSOAP(benchmark::State& state)
{
    WriteOurs(state, &Askwell::SOAP::WriteDynamicRequestResultsToXML);
}
BENCHMARK(BM_WriteSOAP)->Unit(benchmark::kMillisecond);

void BM_ReadMoskXML(benchmark::State& state)
{
    ReadOurs(state, Document(&Askwell::MoskXML::WriteDynamicRequestResultsToXML),
             &Askwell::MoskXML::ReadDynamicRequestResultsFromXML);
}
BENCHMARK(BM_ReadMoskXML)->Unit(benchmark::kMillisecond);

void BM_ReadSOAP(benchmark::State& state)
{
    ReadOurs(state, Document(&Askwell::SOAP::WriteDynamicRequestResultsToXML),
             &Askwell::SOAP::ReadDynamicRequestResultsFromXML);
}
BENCHMARK(BM_ReadSOAP)->Unit(benchmark::kMillisecond);

// ---- the peers --------------------------------------------------------------------------------

std::string Utf8(const std::u16string& text)
{
    std::string out;
    for (const char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

struct PeerTexts
{
    std::string title, id, amount, dated, hex;
    const unsigned char* bytes;
};

PeerTexts Format(const Row& row)
{
    char number[64];
    PeerTexts texts;
    texts.title = Utf8(row.title);
    std::snprintf(number, sizeof number, "%d", row.id);
    texts.id = number;
    std::snprintf(number, sizeof number, "%f", row.amount);
    texts.amount = number;
    std::snprintf(number, sizeof number, "%d/%d/%d %02d:%02d:%02d", row.month, row.day, row.year, row.hour,
                  row.minute, row.second);
    texts.dated = number;
    static const char digits[] = "0123456789ABCDEF";
    for (const unsigned char b : row.bytes) {
        texts.hex += digits[b >> 4];
        texts.hex += digits[b & 15];
    }
    texts.bytes = row.bytes;
    return texts;
}

// An indenting xmlTextWriter into memory; the document ends with the object.
class PeerWriter
{
public:
    PeerWriter() : m_pBuffer(xmlBufferCreate()), m_pWriter(xmlNewTextWriterMemory(m_pBuffer, 0))
    {
        xmlTextWriterSetIndent(m_pWriter, 1);
        xmlTextWriterStartDocument(m_pWriter, "1.0", "UTF-8", nullptr);
    }
    ~PeerWriter() { xmlBufferFree(m_pBuffer); }
    PeerWriter(const PeerWriter&) = delete;
    PeerWriter& operator=(const PeerWriter&) = delete;

    xmlTextWriterPtr Get() const { return m_pWriter; }
    // Ends the document; the count of bytes written.
    long long Finish()
    {
        xmlTextWriterEndDocument(m_pWriter);
        xmlFreeTextWriter(m_pWriter);
        return m_pBuffer->use;
    }

private:
    xmlBufferPtr m_pBuffer;
    xmlTextWriterPtr m_pWriter;
};

void BM_WriteMoskXML__xmlTextWriter(benchmark::State& state)
{
    for (auto _ : state) {
        PeerWriter peer;
        const xmlTextWriterPtr writer = peer.Get();
        xmlTextWriterStartElement(writer, BAD_CAST "DynamicRequestResults");
        xmlTextWriterStartElement(writer, BAD_CAST "Property");
        xmlTextWriterWriteAttribute(writer, BAD_CAST "Name", BAD_CAST "Result");
        xmlTextWriterWriteAttribute(writer, BAD_CAST "Type", BAD_CAST "Dataset");
        const auto property = [&](const char* name, const char* type, const std::string& value) {
            xmlTextWriterStartElement(writer, BAD_CAST "Property");
            xmlTextWriterWriteAttribute(writer, BAD_CAST "Name", BAD_CAST name);
            xmlTextWriterWriteAttribute(writer, BAD_CAST "Type", BAD_CAST type);
            xmlTextWriterWriteAttribute(writer, BAD_CAST "Value", BAD_CAST value.c_str());
            xmlTextWriterEndElement(writer);
        };
        for (const Row& row : Rows()) {
            const PeerTexts texts = Format(row);
            xmlTextWriterStartElement(writer, BAD_CAST "Property");
            xmlTextWriterWriteAttribute(writer, BAD_CAST "Type", BAD_CAST "Propertyset");
            property("Title", "String", texts.title);
            property("ID", "Integer", texts.id);
            property("Amount", "Float", texts.amount);
            property("Dated", "DateTime", texts.dated);
            property("Key", "ByteArray", texts.hex);
            xmlTextWriterEndElement(writer);
        }
        state.SetBytesProcessed(state.bytes_processed() + peer.Finish());
    }
}
BENCHMARK(BM_WriteMoskXML__xmlTextWriter)->Unit(benchmark::kMillisecond);

void BM_WriteSOAP__xmlTextWriter(benchmark::State& state)
{
    for (auto _ : state) {
        PeerWriter peer;
        const xmlTextWriterPtr writer = peer.Get();
        xmlTextWriterStartElement(writer, BAD_CAST "env:Envelope");
        xmlTextWriterWriteAttribute(writer, BAD_CAST "xmlns:env",
                                    BAD_CAST "http://www.w3.org/2003/05/soap-envelope");
        xmlTextWriterWriteAttribute(writer, BAD_CAST "xmlns:enc",
                                    BAD_CAST "http://www.w3.org/2003/05/soap-encoding");
        xmlTextWriterWriteAttribute(writer, BAD_CAST "env:encodingStyle",
                                    BAD_CAST "http://www.w3.org/2003/05/soap-encoding");
        xmlTextWriterWriteAttribute(writer, BAD_CAST "xmlns:xsd",
                                    BAD_CAST "http://www.w3.org/1999/XMLSchema");
        xmlTextWriterWriteAttribute(writer, BAD_CAST "xmlns:xsi",
                                    BAD_CAST "http://www.w3.org/1999/XMLSchema-instance");
        xmlTextWriterStartElement(writer, BAD_CAST "env:Body");
        xmlTextWriterStartElement(writer, BAD_CAST "FindResponse");
        xmlTextWriterWriteAttribute(writer, BAD_CAST "xmlns", BAD_CAST "urn:bench");
        xmlTextWriterStartElement(writer, BAD_CAST "Result");
        xmlTextWriterWriteAttribute(writer, BAD_CAST "xsi:type", BAD_CAST "enc:Array");
        xmlTextWriterWriteAttribute(writer, BAD_CAST "enc:arrayType", BAD_CAST "xsd:ur-type[10000]");
        const auto element = [&](const char* name, const char* type, const std::string& value) {
            xmlTextWriterStartElement(writer, BAD_CAST name);
            xmlTextWriterWriteAttribute(writer, BAD_CAST "xsi:type", BAD_CAST type);
            xmlTextWriterWriteString(writer, BAD_CAST value.c_str());
            xmlTextWriterEndElement(writer);
        };
        for (const Row& row : Rows()) {
            const PeerTexts texts = Format(row);
            xmlTextWriterStartElement(writer, BAD_CAST "item");
            element("Title", "xsd:string", texts.title);
            element("ID", "xsd:int", texts.id);
            element("Amount", "xsd:double", texts.amount);
            element("Dated", "xsd:dateTime", texts.dated);
            xmlTextWriterStartElement(writer, BAD_CAST "Key");
            xmlTextWriterWriteAttribute(writer, BAD_CAST "xsi:type", BAD_CAST "xsd:base64");
            xmlTextWriterWriteString(writer, BAD_CAST Squeezel::Mime64Coder::kHeader);
            xmlTextWriterWriteBase64(writer, reinterpret_cast<const char*>(texts.bytes), 0, 16);
            xmlTextWriterEndElement(writer);
            xmlTextWriterEndElement(writer);
        }
        state.SetBytesProcessed(state.bytes_processed() + peer.Finish());
    }
}
BENCHMARK(BM_WriteSOAP__xmlTextWriter)->Unit(benchmark::kMillisecond);

struct PeerState
{
    long long total = 0;
};

void PeerStart(void* context, const xmlChar*, const xmlChar*, const xmlChar*, int namespaces, const xmlChar**,
               int attributes, int, const xmlChar** values)
{
    auto* peer = static_cast<PeerState*>(context);
    peer->total += namespaces;
    for (int i = 0; i < attributes; ++i)
        peer->total += values[i * 5 + 4] - values[i * 5 + 3];
}

void PeerEnd(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
{
    ++static_cast<PeerState*>(context)->total;
}

void PeerCharacters(void* context, const xmlChar*, int length)
{
    static_cast<PeerState*>(context)->total += length;
}

void ReadPeer(benchmark::State& state, const std::string& xml)
{
    for (auto _ : state) {
        xmlSAXHandler handler;
        std::memset(&handler, 0, sizeof handler);
        handler.initialized = XML_SAX2_MAGIC;
        handler.startElementNs = PeerStart;
        handler.endElementNs = PeerEnd;
        handler.characters = PeerCharacters;
        PeerState peer;
        xmlSAXUserParseMemory(&handler, &peer, xml.data(), static_cast<int>(xml.size()));
        benchmark::DoNotOptimize(peer.total);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(xml.size()));
}

void BM_ReadMoskXML__SAX2(benchmark::State& state)
{
    ReadPeer(state, Document(&Askwell::MoskXML::WriteDynamicRequestResultsToXML));
}
BENCHMARK(BM_ReadMoskXML__SAX2)->Unit(benchmark::kMillisecond);

void BM_ReadSOAP__SAX2(benchmark::State& state)
{
    ReadPeer(state, Document(&Askwell::SOAP::WriteDynamicRequestResultsToXML));
}
BENCHMARK(BM_ReadSOAP__SAX2)->Unit(benchmark::kMillisecond);

} // namespace
