// The results document of a data set of 10,000 rows of five properties (a text, an
// integer, a double, a date-time and 16 bytes), written and read back in both
// encodings, against libxml2 on the same documents: xmlTextWriter writing the same
// elements and attributes from the same values (formatting them itself), and a SAX2
// parse whose callbacks look at every attribute and every piece of text, and a SAX2
// parse that builds the same rows of typed values.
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

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace {

// Times the writing of a large result set as XML and the reading of it, for the Askwell functions
// and for libxml2 doing comparable work. Rows feeds both sides: PropertyRows wraps its values for
// Askwell, and Format turns them into texts for xmlTextWriter. Document writes each encoding once
// with Askwell and keeps the text, so every read benchmark of an encoding parses the same bytes.
// The libxml2 reads come in two strengths: ReadPeer adds up lengths, while BuildPeer makes typed
// rows and first checks that none of the values is missing.
constexpr int kRows = 10'000;

// The page faults of the process so far: a read that takes fresh memory each time
// pays for it in faults, which the clock shows and an instruction count does not.
long long PageFaults()
{
    // Both kinds count, those served from memory and those that went to disk. The numbers cover
    // the whole process since its start, so callers use differences.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// Reports the page faults per iteration since `start`.
void ReportFaults(benchmark::State& state, long long start)
{
    // kAvgIterations divides by the number of iterations: 5,000 faults over 10 iterations are
    // reported as 500.
    state.counters["faults"] =
        benchmark::Counter(static_cast<double>(PageFaults() - start), benchmark::Counter::kAvgIterations);
}

struct Row
{
    std::u16string title;
    int id;
    double amount;
    int year, month, day, hour, minute, second;
    unsigned char bytes[16];
};

// Built at the first call and kept until the process ends, so references and pointers into the
// rows, such as PeerTexts::bytes, stay valid.
const std::vector<Row>& Rows()
{
    static const std::vector<Row> rows = [] {
        std::vector<Row> out;
        for (int i = 0; i < kRows; ++i) {
            // The values follow from the index, so each run of the benchmark gets the same data.
            // Row 27 is box B with ID 27, amount 33.75 and the date 1877-04-28 03:27:09. The day
            // stays within 1 to 28 and so exists in every month. The title has letters outside
            // ASCII and an ampersand, so writers must encode and escape.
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
            // The cast keeps the low eight bits: row 27 starts with 27 * 31 = 837, which becomes
            // 69.
            for (int b = 0; b < 16; ++b)
                row.bytes[b] = static_cast<unsigned char>(i * 31 + b);
            out.push_back(row);
        }
        return out;
    }();
    return rows;
}

// Made once, because Answered is called for each write and would otherwise create 50,000 values
// every time. Each new data set is filled from these same objects.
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
    // The result is set before the request executes, so that it is in place when the request asks
    // for it.
    service->SetResult(u"", u"Find", ZEPT::VariantValue(set));
    const Holdwell::CoPtr<Askwell::IDynamicRequest> request = service->CreateRequest();
    request->SetName(u"Find");
    request->SetNamespace(u"urn:bench");
    request->Execute();
    return request;
}

using WriteResults = void (*)(Holdwell::CoPtr<vosk::IXMLWriteStream>,
                              Holdwell::CoPtrC<Askwell::IDynamicRequest>);

// One write, out of line so that a profile can take exactly one (callgrind
// --toggle-collect=*WriteOnce*). The text shares the stream's storage: the peers'
// writes end with their buffer as it stands too, not with a copy of it.
[[gnu::noinline]] Textura::StringT<char> WriteOnce(WriteResults write,
                                                   const Holdwell::CoPtr<Askwell::IDynamicRequest>& request)
{
    const auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
    // The XML stream is a temporary, so this function's hold on it ends with the statement, before
    // the text is taken from memory.
    write(vosk::CreateXMLWriteStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory), 65001),
          Holdwell::CoPtrC<Askwell::IDynamicRequest>(request));
    return memory->GetString();
}

const std::string& Document(WriteResults write)
{
    static std::string mosk, soap;
    // Whatever is not the MoskXML writer uses the second slot, so callers may pass the MoskXML and
    // the SOAP writer and no third one: it would share the SOAP text.
    std::string& document = write == &Askwell::MoskXML::WriteDynamicRequestResultsToXML ? mosk : soap;
    // An empty text means not yet written. Later calls return the kept document without writing
    // again.
    if (document.empty()) {
        // Pinned during the write so that the kept text does not depend on which benchmark asks
        // for it first.
        KelmarTest::PinnedLocale locale(1033);
        const Textura::StringT<char> text = WriteOnce(write, Answered());
        document.assign(text.c_str(), static_cast<std::size_t>(text.Length()));
    }
    return document;
}

// ---- ours -------------------------------------------------------------------------------------

void WriteOurs(benchmark::State& state, WriteResults write)
{
    KelmarTest::PinnedLocale locale(1033);
    // Holds the size of the last document. Multiplying it by the iterations is right because every
    // iteration writes the same rows.
    std::size_t bytes = 0;
    // A fresh request for each write (writing moves its data set's cursor to the end);
    // the last one is let go while the clock stands, as the peers have none.
    Holdwell::CoPtr<Askwell::IDynamicRequest> request;
    for (auto _ : state) {
        state.PauseTiming();
        request = Answered();
        state.ResumeTiming();
        // The returned text is a temporary and is freed at the end of this statement, while the
        // clock runs. PeerWriter frees its buffer inside the timed loop too.
        bytes = static_cast<std::size_t>(WriteOnce(write, request).Length());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(bytes));
}

using ReadResults = void (*)(Holdwell::CoPtr<ZEPT::IEditProperties>,
                             Holdwell::CoPtrC<Askwell::IDynamicRequest>, const Textura::LightStringT<char>&);

// One read with the freeing of its results, out of line so that a profile can take
// exactly one read (callgrind --toggle-collect=*ReadOnce*).
[[gnu::noinline]] int ReadOnce(ReadResults read, const Holdwell::CoPtr<Askwell::IDynamicRequest>& request,
                               const std::string& xml)
{
    const ZEPT::IEditPropertiesPtr results = ZEPT::CreateEditProperties();
    // The text is passed with its length as an int, so a document has to stay below 2 GiB.
    read(results, Holdwell::CoPtrC<Askwell::IDynamicRequest>(request),
         Textura::LightStringT<char>(xml.data(), static_cast<int>(xml.size())));
    return results->PropertyCount();
}

void ReadOurs(benchmark::State& state, const std::string& xml, ReadResults read)
{
    KelmarTest::PinnedLocale locale(1033);
    // One request serves all iterations here, since reading fills a new property set each time;
    // the writers need a fresh request for every pass.
    const auto request = Answered();
    // Taken after the request is built, so that the faults of the preparation are not counted.
    const long long faults = PageFaults();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadOnce(read, request, xml));
    ReportFaults(state, faults);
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
    // Document is evaluated before ReadOurs starts, so writing the text on the first call stays
    // outside the timed loop.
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
    // Converts each UTF-16 unit by itself, which holds for text without surrogate pairs, as in
    // Rows. The letter U+00FC takes the two-byte branch: 0xC0 | 3 gives C3, 0x80 | 0x3C gives BC.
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
    // Points into the Row and does not own the bytes, so the row must outlive this object.
    const unsigned char* bytes;
};

// Row 27 becomes "27", "33.750000" and "4/28/1877 03:27:09", and its hex text starts with "45" for
// the byte 69. The two peer writers call this inside their timed part, so that turning values into
// text counts for them as well.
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
    // The buffer has to exist before the writer that fills it, so m_pBuffer must stay declared
    // first.
    PeerWriter() : m_pBuffer(xmlBufferCreate()), m_pWriter(xmlNewTextWriterMemory(m_pBuffer, 0))
    {
        xmlTextWriterSetIndent(m_pWriter, 1);
        xmlTextWriterStartDocument(m_pWriter, "1.0", "UTF-8", nullptr);
    }
    // Frees the buffer alone. The writer is freed by Finish, which must therefore be called
    // exactly once for each object.
    ~PeerWriter() { xmlBufferFree(m_pBuffer); }
    PeerWriter(const PeerWriter&) = delete;
    PeerWriter& operator=(const PeerWriter&) = delete;

    xmlTextWriterPtr Get() const { return m_pWriter; }
    // Ends the document; the count of bytes written.
    long long Finish()
    {
        // Also closes the elements that are still open. Both peer writers rely on this and leave
        // their outer elements unended.
        xmlTextWriterEndDocument(m_pWriter);
        xmlFreeTextWriter(m_pWriter);
        // The buffer belongs to this object and not to the writer, so its count can be read after
        // the writer is freed.
        return m_pBuffer->use;
    }

private:
    xmlBufferPtr m_pBuffer;
    xmlTextWriterPtr m_pWriter;
};

// One peer write of each encoding (as WriteOnce for ours); the count of bytes written.
[[gnu::noinline]] long long PeerWriteOnceMosk()
{
    PeerWriter peer;
    const xmlTextWriterPtr writer = peer.Get();
    xmlTextWriterStartElement(writer, BAD_CAST "DynamicRequestResults");
    xmlTextWriterStartElement(writer, BAD_CAST "Property");
    xmlTextWriterWriteAttribute(writer, BAD_CAST "Name", BAD_CAST "Result");
    xmlTextWriterWriteAttribute(writer, BAD_CAST "Type", BAD_CAST "Dataset");
    // MoskXML keeps a value in an attribute of an element named Property; the SOAP peer below
    // writes it as the text of an element named after the property.
    const auto property = [&](const char* name, const char* type, const std::string& value) {
        xmlTextWriterStartElement(writer, BAD_CAST "Property");
        xmlTextWriterWriteAttribute(writer, BAD_CAST "Name", BAD_CAST name);
        xmlTextWriterWriteAttribute(writer, BAD_CAST "Type", BAD_CAST type);
        xmlTextWriterWriteAttribute(writer, BAD_CAST "Value", BAD_CAST value.c_str());
        xmlTextWriterEndElement(writer);
    };
    // A row is a Property of type Propertyset without a name, around five named ones.
    // PeerStartMosk tells the levels apart by that type.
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
    return peer.Finish();
}

void BM_WriteMoskXML__xmlTextWriter(benchmark::State& state)
{
    // The size is known from the write itself, so each pass adds its own count to the running
    // total.
    for (auto _ : state)
        state.SetBytesProcessed(state.bytes_processed() + PeerWriteOnceMosk());
}
BENCHMARK(BM_WriteMoskXML__xmlTextWriter)->Unit(benchmark::kMillisecond);

[[gnu::noinline]] long long PeerWriteOnceSOAP()
{
    PeerWriter peer;
    const xmlTextWriterPtr writer = peer.Get();
    // Prefixed names are handed over as plain text, and their namespaces are written as ordinary
    // attributes. A prefix used below therefore needs its xmlns attribute here.
    xmlTextWriterStartElement(writer, BAD_CAST "env:Envelope");
    xmlTextWriterWriteAttribute(writer, BAD_CAST "xmlns:env",
                                BAD_CAST "http://www.w3.org/2003/05/soap-envelope");
    xmlTextWriterWriteAttribute(writer, BAD_CAST "xmlns:enc",
                                BAD_CAST "http://www.w3.org/2003/05/soap-encoding");
    xmlTextWriterWriteAttribute(writer, BAD_CAST "env:encodingStyle",
                                BAD_CAST "http://www.w3.org/2003/05/soap-encoding");
    xmlTextWriterWriteAttribute(writer, BAD_CAST "xmlns:xsd", BAD_CAST "http://www.w3.org/1999/XMLSchema");
    xmlTextWriterWriteAttribute(writer, BAD_CAST "xmlns:xsi",
                                BAD_CAST "http://www.w3.org/1999/XMLSchema-instance");
    xmlTextWriterStartElement(writer, BAD_CAST "env:Body");
    xmlTextWriterStartElement(writer, BAD_CAST "FindResponse");
    xmlTextWriterWriteAttribute(writer, BAD_CAST "xmlns", BAD_CAST "urn:bench");
    xmlTextWriterStartElement(writer, BAD_CAST "Result");
    xmlTextWriterWriteAttribute(writer, BAD_CAST "xsi:type", BAD_CAST "enc:Array");
    // The array length is fixed text and has to be changed together with kRows.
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
        // The header and the encoded bytes become one text inside Key. 16 bytes take 24 Base64
        // characters, padding included. PeerParse looks for the same header when it decodes such a
        // value.
        xmlTextWriterWriteString(writer, BAD_CAST Squeezel::Mime64Coder::kHeader);
        xmlTextWriterWriteBase64(writer, reinterpret_cast<const char*>(texts.bytes), 0, 16);
        xmlTextWriterEndElement(writer);
        xmlTextWriterEndElement(writer);
    }
    return peer.Finish();
}

void BM_WriteSOAP__xmlTextWriter(benchmark::State& state)
{
    for (auto _ : state)
        state.SetBytesProcessed(state.bytes_processed() + PeerWriteOnceSOAP());
}
BENCHMARK(BM_WriteSOAP__xmlTextWriter)->Unit(benchmark::kMillisecond);

// Gathers a sum whose value has no meaning of its own. It makes the callbacks touch what they are
// given and leaves a result that the compiler must not drop.
struct PeerState
{
    long long total = 0;
};

void PeerStart(void* context, const xmlChar*, const xmlChar*, const xmlChar*, int namespaces, const xmlChar**,
               int attributes, int, const xmlChar** values)
{
    auto* peer = static_cast<PeerState*>(context);
    peer->total += namespaces;
    // libxml2 passes five pointers for each attribute: local name, prefix, namespace, and the
    // begin and end of the value. Their difference is the value's length, so Type="Integer" adds
    // 7. The value has no terminating zero, which rules out strlen.
    for (int i = 0; i < attributes; ++i)
        peer->total += values[i * 5 + 4] - values[i * 5 + 3];
}

void PeerEnd(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
{
    ++static_cast<PeerState*>(context)->total;
}

// One text may arrive in several calls; the sum is the same however it is split.
void PeerCharacters(void* context, const xmlChar*, int length)
{
    static_cast<PeerState*>(context)->total += length;
}

void ReadPeer(benchmark::State& state, const std::string& xml)
{
    const long long faults = PageFaults();
    for (auto _ : state) {
        xmlSAXHandler handler;
        // Callbacks left null are not called, so no document tree is built and just the three
        // functions below see the content.
        std::memset(&handler, 0, sizeof handler);
        // libxml2 uses the namespace-aware callbacks, startElementNs and endElementNs, just when
        // this mark is set.
        handler.initialized = XML_SAX2_MAGIC;
        handler.startElementNs = PeerStart;
        handler.endElementNs = PeerEnd;
        handler.characters = PeerCharacters;
        PeerState peer;
        xmlSAXUserParseMemory(&handler, &peer, xml.data(), static_cast<int>(xml.size()));
        benchmark::DoNotOptimize(peer.total);
    }
    ReportFaults(state, faults);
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

// ---- the peers building the results -----------------------------------------------------------
//
// The parse alone does less than a reader: these peers build what a program on
// libxml2 would make of the same documents, rows of named values each read from its
// text into its type (texts and names stay UTF-8 as libxml2 hands them out, dates
// as their six numbers), so that the pair compares the same work.

struct PeerDate
{
    int year, month, day, hour, minute, second;
};
using PeerValue = std::variant<std::string, long long, double, bool, PeerDate, std::vector<unsigned char>>;
using PeerRow = std::vector<std::pair<std::string, PeerValue>>;

// Covers the type names of both encodings. Hex and Base64 both end as bytes and differ in how the
// text is decoded.
enum class PeerType
{
    String,
    Integer,
    Float,
    Bool,
    DateTime,
    Hex,
    Base64,
    Other
};

// The range comes straight from the parser without a terminating zero, so the lengths are compared
// first and then the bytes.
bool Equal(const xmlChar* begin, const xmlChar* end, const char* text)
{
    const std::size_t n = std::strlen(text);
    return static_cast<std::size_t>(end - begin) == n && std::memcmp(begin, text, n) == 0;
}

// The names of the two encodings do not overlap, so one table serves both readers. An unknown name
// gives Other, and PeerParse then keeps the value as text.
PeerType TypeOf(const xmlChar* begin, const xmlChar* end)
{
    static const std::pair<const char*, PeerType> kTypes[] = {
        {"String", PeerType::String},         {"Integer", PeerType::Integer},
        {"Float", PeerType::Float},           {"Bool", PeerType::Bool},
        {"DateTime", PeerType::DateTime},     {"ByteArray", PeerType::Hex},
        {"xsd:string", PeerType::String},     {"xsd:int", PeerType::Integer},
        {"xsd:double", PeerType::Float},      {"xsd:boolean", PeerType::Bool},
        {"xsd:dateTime", PeerType::DateTime}, {"xsd:base64", PeerType::Base64}};
    for (const auto& [name, type] : kTypes)
        if (Equal(begin, end, name))
            return type;
    return PeerType::Other;
}

// Expects a hex digit and does not check for it. Clearing bit 0x20 turns small letters into
// capitals: 'b' becomes 'B', which gives 1 + 10 = 11.
int HexDigit(char c)
{
    return c <= '9' ? c - '0' : (c & ~0x20) - 'A' + 10;
}

// Gives -1 for anything outside the alphabet, including the padding '=', and PeerParse stops
// there.
int Base64Digit(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    return c == '+' ? 62 : c == '/' ? 63 : -1;
}

PeerValue PeerParse(PeerType type, const char* text, std::size_t n)
{
    // strtoll and strtod want a terminated text: numbers are copied on the stack.
    char number[64];
    // Leaves room for the terminating zero. Longer texts are cut to 63 characters in this copy
    // alone; dates, bytes and strings are read from the full text.
    const std::size_t digits = std::min(n, sizeof number - 1);
    std::memcpy(number, text, digits);
    number[digits] = 0;
    switch (type) {
    case PeerType::Integer:
        // The long long matches one alternative of PeerValue exactly, so the value is stored as an
        // integer and not as a double.
        return std::strtoll(number, nullptr, 10);
    case PeerType::Float:
        return std::strtod(number, nullptr);
    case PeerType::Bool:
        return std::strcmp(number, "true") == 0 || std::strcmp(number, "1") == 0;
    case PeerType::DateTime: {
        // The numbers of "month/day/year hour:minute:second" in turn (a loop, not
        // sscanf, which would cost the peer more than the rest of the value).
        int fields[6] = {};
        int field = 0;
        // A character that is no digit ends a field just when a digit stands before it, so several
        // separators in a row count as one. The fields start at zero, and a text without a time
        // leaves the last three so.
        for (std::size_t i = 0; i < n && field < 6; ++i) {
            if (text[i] >= '0' && text[i] <= '9')
                fields[field] = fields[field] * 10 + (text[i] - '0');
            else if (i > 0 && text[i - 1] >= '0' && text[i - 1] <= '9')
                ++field;
        }
        // The text has the month first and PeerDate the year: "4/28/1877 03:27:09" fills the
        // fields with 4, 28, 1877, 3, 27, 9 and gives {1877, 4, 28, 3, 27, 9}.
        return PeerDate{fields[2], fields[0], fields[1], fields[3], fields[4], fields[5]};
    }
    case PeerType::Hex: {
        // Two digits make a byte, so "45" gives 4 << 4 | 5 = 69. With an odd length the last digit
        // is left out.
        std::vector<unsigned char> bytes(n / 2);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<unsigned char>(HexDigit(text[2 * i]) << 4 | HexDigit(text[2 * i + 1]));
        return bytes;
    }
    case PeerType::Base64: {
        std::vector<unsigned char> bytes;
        // A text without the header gives an empty byte array. It still becomes a value of the row
        // and is counted as one.
        const std::size_t header = Squeezel::Mime64Coder::kHeaderLength;
        if (n < header || std::memcmp(text, Squeezel::Mime64Coder::kHeader, header) != 0)
            return bytes;
        // An upper bound, as padding is counted in: 24 characters reserve 18 bytes for the 16 that
        // follow.
        bytes.reserve((n - header) / 4 * 3);
        // `bits` collects six bits per character, and `count` says how many of them are not yet
        // written. For "TW" the digits are 19 and 22: 19 << 6 | 22 = 1238, count is 12, and 1238
        // >> 4 gives the byte 77 with four bits left. Older bits stay above and are cut off by the
        // cast to a byte.
        unsigned bits = 0;
        int count = 0;
        for (std::size_t i = header; i < n; ++i) {
            const int digit = Base64Digit(text[i]);
            if (digit < 0)
                break;
            bits = bits << 6 | static_cast<unsigned>(digit);
            if ((count += 6) >= 8) {
                count -= 8;
                bytes.push_back(static_cast<unsigned char>(bits >> count));
            }
        }
        return bytes;
    }
    // String and Other both keep the text as it is.
    default:
        return std::string(text, n);
    }
}

// The context of one parse, handed to every callback. MoskXML needs the rows alone, since a value
// arrives complete with its start tag. In SOAP the type comes with the start tag and the text
// later, so the open element has to be remembered in between.
struct PeerBuilder
{
    std::vector<PeerRow> rows;
    // The SOAP reader's open simple element: its name, type and text so far.
    bool open = false;
    std::string name, text;
    PeerType type = PeerType::Other;
};

// A MoskXML property: a row for each "Propertyset", a value of the row for each simple type.
void PeerStartMosk(void* context, const xmlChar* localName, const xmlChar*, const xmlChar*, int,
                   const xmlChar**, int attributes, int, const xmlChar** values)
{
    auto* peer = static_cast<PeerBuilder*>(context);
    if (std::strcmp(reinterpret_cast<const char*>(localName), "Property") != 0)
        return;
    // A null pointer means that the attribute is missing. An empty one has begin and end at the
    // same place and still counts as present.
    const xmlChar *name = nullptr, *nameEnd = nullptr, *type = nullptr, *typeEnd = nullptr, *value = nullptr,
                  *valueEnd = nullptr;
    // All attributes are gathered before any is judged, so their order in the element does not
    // matter.
    for (int i = 0; i < attributes; ++i) {
        const xmlChar* const* a = values + 5 * i;
        const char* local = reinterpret_cast<const char*>(a[0]);
        if (std::strcmp(local, "Name") == 0)
            name = a[3], nameEnd = a[4];
        else if (std::strcmp(local, "Type") == 0)
            type = a[3], typeEnd = a[4];
        else if (std::strcmp(local, "Value") == 0)
            value = a[3], valueEnd = a[4];
    }
    // The Dataset element surrounds the rows and is no row itself.
    if (!type || Equal(type, typeEnd, "Dataset"))
        return;
    // Values that follow go to the last row. That is enough without an end callback, because rows
    // do not lie within each other.
    if (Equal(type, typeEnd, "Propertyset")) {
        peer->rows.emplace_back();
        return;
    }
    // A value before the first row has nowhere to go, and rows.back() below needs at least one
    // row.
    if (peer->rows.empty() || !name || !value)
        return;
    peer->rows.back().emplace_back(
        std::string(reinterpret_cast<const char*>(name), static_cast<std::size_t>(nameEnd - name)),
        PeerParse(TypeOf(type, typeEnd), reinterpret_cast<const char*>(value),
                  static_cast<std::size_t>(valueEnd - value)));
}

// A SOAP element: a row for each "item", a simple element for one with "xsi:type".
void PeerStartSOAP(void* context, const xmlChar* localName, const xmlChar*, const xmlChar*, int,
                   const xmlChar**, int attributes, int, const xmlChar** values)
{
    auto* peer = static_cast<PeerBuilder*>(context);
    // The row is opened at its start tag, so the simple elements inside it find it as rows.back().
    if (std::strcmp(reinterpret_cast<const char*>(localName), "item") == 0) {
        peer->rows.emplace_back();
        return;
    }
    // a[0] is the local name without its prefix, so "type" matches xsi:type but not enc:arrayType.
    // The Result element has a type as well; it is kept out by its enc:Array and by the lack of a
    // row at that point.
    for (int i = 0; i < attributes; ++i) {
        const xmlChar* const* a = values + 5 * i;
        if (std::strcmp(reinterpret_cast<const char*>(a[0]), "type") == 0 && !peer->rows.empty() &&
            !Equal(a[3], a[4], "enc:Array")) {
            // The value cannot be made yet, as its text has not arrived. PeerTextSOAP collects it
            // and PeerEndSOAP converts it.
            peer->open = true;
            peer->name = reinterpret_cast<const char*>(localName);
            peer->text.clear();
            peer->type = TypeOf(a[3], a[4]);
        }
    }
}

void PeerEndSOAP(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
{
    auto* peer = static_cast<PeerBuilder*>(context);
    // The ends of item, Result and the envelope arrive here too, with no simple element open.
    // `open` is set just when a row exists, so rows.back() below is valid.
    if (!peer->open)
        return;
    peer->open = false;
    peer->rows.back().emplace_back(peer->name, PeerParse(peer->type, peer->text.data(), peer->text.size()));
}

void PeerTextSOAP(void* context, const xmlChar* text, int length)
{
    auto* peer = static_cast<PeerBuilder*>(context);
    // Appends, because the parser may deliver one text in pieces, for instance split at the
    // escaped ampersand of a title. Text between the elements, such as indentation, is ignored.
    if (peer->open)
        peer->text.append(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
}

// One parse with the building and freeing of its rows (as ReadOnce for ours); the
// number of values read.
[[gnu::noinline]] std::size_t PeerBuildOnce(const xmlSAXHandler& handler, const std::string& xml)
{
    PeerBuilder peer;
    // libxml2 takes the handler through a pointer to non-const, so each parse gets its own copy
    // and the caller's handler stays unchanged.
    xmlSAXHandler copy = handler;
    xmlSAXUserParseMemory(&copy, &peer, xml.data(), static_cast<int>(xml.size()));
    std::size_t values = 0;
    for (const PeerRow& row : peer.rows)
        values += row.size();
    return values;
}

void BuildPeer(benchmark::State& state, const std::string& xml, bool soap)
{
    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = soap ? PeerStartSOAP : PeerStartMosk;
    // MoskXML has its values in attributes, so its reader needs neither the text nor the end of an
    // element.
    if (soap) {
        handler.endElementNs = PeerEndSOAP;
        handler.characters = PeerTextSOAP;
    }
    // One parse ahead of the measurement has to give 10,000 * 5 = 50,000 values. After
    // SkipWithError the loop below runs no iteration, so a reader that misses values reports no
    // time. The check counts values and does not compare them.
    if (PeerBuildOnce(handler, xml) != static_cast<std::size_t>(kRows) * 5)
        state.SkipWithError("the peer did not read every value");
    // Taken after the trial parse, so that its page faults do not enter the average.
    const long long faults = PageFaults();
    for (auto _ : state)
        benchmark::DoNotOptimize(PeerBuildOnce(handler, xml));
    ReportFaults(state, faults);
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(xml.size()));
}

void BM_ReadMoskXML__SAX2Build(benchmark::State& state)
{
    KelmarTest::PinnedLocale locale(1033);
    BuildPeer(state, Document(&Askwell::MoskXML::WriteDynamicRequestResultsToXML), false);
}
BENCHMARK(BM_ReadMoskXML__SAX2Build)->Unit(benchmark::kMillisecond);

void BM_ReadSOAP__SAX2Build(benchmark::State& state)
{
    KelmarTest::PinnedLocale locale(1033);
    BuildPeer(state, Document(&Askwell::SOAP::WriteDynamicRequestResultsToXML), true);
}
BENCHMARK(BM_ReadSOAP__SAX2Build)->Unit(benchmark::kMillisecond);

} // namespace
