// Reading a generated 50 MB archival document through the SAX reader against a
// bare libxml2 SAX2 parse of the same bytes, each with a handler that looks at
// every name, attribute value and piece of text.
#include "platform/xmlsax.h"

#include <benchmark/benchmark.h>

#include <libxml/parser.h>

#include <cstring>
#include <string>

namespace {

// Builds the document on the first call and keeps it, so both benchmarks parse the same bytes.
const std::string& Document50MB()
{
    static const std::string text = [] {
        std::string s =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<k:Bestand xmlns:k=\"urn:kelmar:bestand\" xmlns=\"urn:kelmar:akte\" signatur=\"A 12\">\n";
        // Whole records are added until the text reaches 52,428,800 bytes, so it ends slightly
        // above that. Record 125 gets the year 1905 (125 % 120 = 5) and 125 sheets.
        for (int n = 0; s.size() < (50u << 20); ++n) {
            std::string id = std::to_string(n);
            s += "  <Akte nr=\"" + id + "\" jahr=\"" + std::to_string(1900 + n % 120) +
                 "\" k:typ=\"Korrespondenz\">\n"
                 "    <Titel>Gr\xC3\xBCndung der Stra\xC3\x9F"
                 "enbaukommission, Band " +
                 id +
                 "</Titel>\n"
                 "    <Enthaelt>Briefe, Protokolle &amp; Pl\xC3\xA4ne der Jahre 1923 bis 1931; "
                 "mit Anlagen zur Finanzierung</Enthaelt>\n"
                 "    <Umfang einheit=\"Blatt\">" +
                 std::to_string(n % 400) +
                 "</Umfang>\n"
                 "  </Akte>\n";
        }
        return s + "</k:Bestand>\n";
    }();
    return text;
}

// Adding up lengths makes a handler touch everything it is given. The units are UTF-16 code units
// for the reader but bytes for libxml2, so the two totals differ and are not compared.
struct Counts
{
    std::size_t elements = 0;
    std::size_t units = 0;
};

class CountingHandler : public platform::xml::ISaxHandler
{
public:
    Counts counts;
    void StartElement(std::u16string_view uri, std::u16string_view, std::u16string_view qName,
                      const platform::xml::Attributes& attributes) override
    {
        ++counts.elements;
        counts.units += uri.size() + qName.size();
        for (int i = 0; i < attributes.Count(); ++i)
            counts.units += attributes.QName(i).size() + attributes.Value(i).size();
    }
    void EndElement(std::u16string_view, std::u16string_view, std::u16string_view qName) override
    {
        counts.units += qName.size();
    }
    void Characters(std::u16string_view text) override { counts.units += text.size(); }
};

void BM_SaxRead50MB(benchmark::State& state)
{
    const std::string& xml = Document50MB();
    for (auto _ : state) {
        CountingHandler handler;
        platform::xml::SaxReader reader(handler);
        platform::xml::ParseResult result = reader.ParseMemory(xml);
        if (result.status != platform::xml::ParseStatus::Ok)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(handler.counts.units);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(xml.size()));
}
BENCHMARK(BM_SaxRead50MB)->Unit(benchmark::kMillisecond);

// The context is the Counts passed as user data to the parse call. The URI and the prefix are null
// for a name without them; a prefix counts one more for its colon, so k:Bestand gives 7 + 1 + 1
// plus its URI.
void StartElementNs(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                    int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int,
                    const xmlChar** attributes)
{
    auto* counts = static_cast<Counts*>(ctx);
    ++counts->elements;
    counts->units += std::strlen(reinterpret_cast<const char*>(localname)) +
                     (uri ? std::strlen(reinterpret_cast<const char*>(uri)) : 0) +
                     (prefix ? std::strlen(reinterpret_cast<const char*>(prefix)) + 1 : 0);
    // Namespaces come as pairs of prefix and URI, so the URI is the odd entry; it is null when a
    // declaration is empty.
    for (int i = 0; i < nbNamespaces; ++i)
        counts->units +=
            namespaces[2 * i + 1] ? std::strlen(reinterpret_cast<const char*>(namespaces[2 * i + 1])) : 0;
    // Each attribute takes five entries: local name, prefix, URI, start and end of the value. The
    // value is not null-terminated, so its length is the difference of the last two: nr="125" adds
    // 2 + 3.
    for (int i = 0; i < nbAttributes; ++i)
        counts->units += std::strlen(reinterpret_cast<const char*>(attributes[5 * i])) +
                         static_cast<std::size_t>(attributes[5 * i + 4] - attributes[5 * i + 3]);
}

void EndElementNs(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar*)
{
    static_cast<Counts*>(ctx)->units += std::strlen(reinterpret_cast<const char*>(localname));
}

// The text is not null-terminated, hence the length argument. One run of text may arrive in
// several calls, which leaves the sum unchanged.
void CharactersSax(void* ctx, const xmlChar*, int len)
{
    static_cast<Counts*>(ctx)->units += static_cast<std::size_t>(len);
}

void BM_SaxRead50MB__libxml2(benchmark::State& state)
{
    const std::string& xml = Document50MB();
    xmlInitParser();
    xmlSAXHandler sax;
    // Callbacks left null are skipped, so no document tree is built and the parse does little
    // beyond calling the three handlers.
    std::memset(&sax, 0, sizeof sax);
    // libxml2 calls the namespace-aware element callbacks only if this marker is set.
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = StartElementNs;
    sax.endElementNs = EndElementNs;
    sax.characters = CharactersSax;
    for (auto _ : state) {
        Counts counts;
        if (xmlSAXUserParseMemory(&sax, &counts, xml.data(), static_cast<int>(xml.size())) != 0)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(counts.units);
    }
    // Total bytes over all iterations, from which the library reports a throughput comparable with
    // the reader's.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(xml.size()));
}
BENCHMARK(BM_SaxRead50MB__libxml2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
