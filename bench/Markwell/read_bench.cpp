// Reading a 50 MB document of records through an element-handler reader (handlers
// look at every attribute) against a bare libxml2 SAX2 parse of the same bytes whose
// callbacks look at every attribute too.
#include <markwell_xmlreaderwrapper.h>

#include <benchmark/benchmark.h>

#include <libxml/parser.h>

#include <cstring>
#include <string>

namespace {

// The text is built on the first call and shared afterwards; both benchmarks call this before
// their loop, so building it is not timed.
const std::string& Document()
{
    static const std::string document = [] {
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Records>\n";
        // The shift binds tighter than the comparison, so the limit is 50 * 1048576 = 52428800
        // bytes. The size is tested before each record, so the result exceeds it by less than one
        // record plus the closing tag, and still fits the int casts below.
        for (int i = 0; xml.size() < 50u << 20; ++i) {
            xml += "  <Record ID=\"" + std::to_string(i) +
                   "\" Title=\"Letters of J\xC3\xBCrg M\xC3\xBCller &amp; family, 1841-1872\" "
                   "Shelf=\"A/12/7\">\n"
                   "    <Note>Folded, some &lt;damage&gt; at the edges</Note>\n  </Record>\n";
        }
        return xml + "</Records>\n";
    }();
    return document;
}

class Impl : public Markwell::XMLReaderImplBase
{
public:
    explicit Impl(Markwell::XMLReaderWrapper* reader) : XMLReaderImplBase(reader)
    {
        // The lambda captures nothing and reaches the object through self; the cast down to Impl
        // holds because the handler is registered only here, by Impl for itself.
        RegisterStartElementHandler(u"Record",
                                    [](XMLReaderImplBase* self, const Markwell::XMLAttributesPtr& list) {
                                        Markwell::XMLView name, value;
                                        for (int i = 0; i < list->Count(); ++i) {
                                            list->Get(i, name, value);
                                            static_cast<Impl*>(self)->total += value.Length();
                                        }
                                    });
        RegisterEndElementHandler(u"Record", [](XMLReaderImplBase*) {});
    }
    void DoCharacters(const Markwell::XMLView& text) override { total += text.Length(); }
    void DoStartDocument() override {}
    void DoEndDocument() override {}
    void DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&, const Markwell::XMLView&,
                        Markwell::XMLAttributesPtr) override
    {}
    void DoEndElement(const Markwell::XMLView&, const Markwell::XMLView&, const Markwell::XMLView&) override
    {}

    long long total = 0;
};

class Reader : public Markwell::XMLReaderWrapper
{
public:
    // The handler object is installed during construction, so it is in place before any read can
    // start.
    Reader() { m_pImpl.reset(new Impl(this)); }
};

void BM_Read50MB(benchmark::State& state)
{
    const std::string& xml = Document();
    for (auto _ : state) {
        // A new reader for each pass starts total at 0 again and puts the registration of the
        // handlers inside the timing.
        Holdwell::AutoObjectBase<Reader> reader;
        reader.ReadFromByteArray(xml.data(), static_cast<int>(xml.size()), Markwell::XMLUTF8);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(xml.size()));
}
BENCHMARK(BM_Read50MB)->Unit(benchmark::kMillisecond);

struct PeerState
{
    long long total = 0;
};

// libxml2 passes five pointers for each attribute: local name, prefix, namespace URI, start of
// value and end of value. The value is not null-terminated, so its length is the difference of the
// last two: for Title, i = 1, that is values[9] - values[8]. Records and Note have no attributes
// and add nothing.
void PeerStart(void* context, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**,
               int attributes, int, const xmlChar** values)
{
    auto* peer = static_cast<PeerState*>(context);
    for (int i = 0; i < attributes; ++i)
        peer->total += values[i * 5 + 4] - values[i * 5 + 3];
}

// The parser may deliver one text in several pieces, for instance around an entity such as &lt;,
// so lengths are added up and no call is taken for a whole text.
void PeerCharacters(void* context, const xmlChar*, int length)
{
    static_cast<PeerState*>(context)->total += length;
}

void BM_Read50MB__peer(benchmark::State& state)
{
    const std::string& xml = Document();
    for (auto _ : state) {
        xmlSAXHandler handler;
        // Clearing comes before the assignments below; callbacks left null are skipped by the
        // parser.
        std::memset(&handler, 0, sizeof handler);
        // Without this mark libxml2 treats the handler as SAX1 and does not call startElementNs.
        handler.initialized = XML_SAX2_MAGIC;
        handler.startElementNs = PeerStart;
        handler.characters = PeerCharacters;
        PeerState peer;
        // The address of peer comes back to the callbacks as their context argument.
        xmlSAXUserParseMemory(&handler, &peer, xml.data(), static_cast<int>(xml.size()));
        benchmark::DoNotOptimize(peer.total);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(xml.size()));
}
BENCHMARK(BM_Read50MB__peer)->Unit(benchmark::kMillisecond);

} // namespace
