// Writing a synthetic definition set of 5,000 tags and 20,000 field definitions (200
// segments of 100) as a definition document in UTF-8, beside libxml2's xmlTextWriter
// writing the same elements, attributes and texts with indentation on. The peer
// replays the document that the writer wrote once before the timing, so both write
// exactly the same markup; the peer's walk over a flat list is the cheaper half.
//
// Loading from memory, beside a bare libxml2 SAX2 parse of the same bytes: the tags
// alone (a document of the 5,000 tags as the writer writes them) and the whole set,
// each read into the one set that every read clears first; and a definition file of
// the size a logon reads (2,100 tags, 300 segments of 45 field definitions, about
// 2.3 MB) read into a new set each time, the sets made and ended outside the timing.
// Beside the file read, the reading frame alone on the same bytes: a Markwell reader
// whose hooks do nothing, once with the events in UTF-16 (as the definition reader
// takes them) and once as the parser's UTF-8 bytes. The file read less the first is
// what the definition reader itself costs.
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_Tag.h>
#include <KelmarDef_XMLDefReader.h>
#include <KelmarDef_XMLDefWriter.h>

#include <Holdwell_RefObject.h>
#include <Loomer_MTRefObject.h>
#include <markwell_xmlreaderbase.h>

#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace KelmarDef;

constexpr int kTags = 5000;
constexpr int kSegments = 200;
constexpr int kFieldsPerSegment = 100;

Textura::StringT<char16_t> S(const std::string& ascii)
{
    const std::u16string wide(ascii.begin(), ascii.end());
    return Textura::StringT<char16_t>(wide.c_str(), static_cast<int>(wide.size()));
}

DefinitionSetPtr SyntheticSet(int tagCount, int segmentCount, int fieldsPerSegment)
{
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    set->SetName(u"Synthetic");
    std::vector<TagPtr> tags;
    for (int i = 0; i < tagCount; ++i) {
        const TagPtr tag = CreateTag(false);
        tag->SetID(S("Tag" + std::to_string(i)));
        tag->SetType(i % 3 == 0 ? ttInteger : ttText);
        tag->SetDisplayType(dtEdit);
        tag->SetSize(80);
        tag->SetDisplayLabel(0x409, S("Label of tag " + std::to_string(i) + " & more"));
        tag->SetDisplayLabel(0x407, S("Beschriftung " + std::to_string(i)));
        set->AddTag(tag);
        tags.push_back(tag);
    }
    for (int s = 0; s < segmentCount; ++s) {
        const SegmentPtr segment = CreateSegment(false);
        segment->SetID(S("Seg" + std::to_string(s)));
        segment->SetKeyTag(tags[s % tagCount]); // every segment a file holds names its key tag
        for (int f = 0; f < fieldsPerSegment; ++f) {
            const FieldDefPtr field = FieldDef::Create(false);
            field->SetTag(tags[(s * fieldsPerSegment + f) % tagCount]);
            field->SetDisplayLabel(0x409, S("Field " + std::to_string(f)));
            field->SetMaxOccurs(f % 4 + 1);
            segment->AddFieldDef(field);
        }
        set->AttachSegment(segment);
    }
    return set;
}

const DefinitionSetPtr& Set()
{
    static const DefinitionSetPtr set = SyntheticSet(kTags, kSegments, kFieldsPerSegment);
    return set;
}

std::string WriteWithXMLDefWriter(const DefinitionSetPtr& set)
{
    const Textura::StringT<char> text = XMLDefWriter::WrittenUTF8(DefinitionSetPtrC(set));
    return std::string(text.c_str(), static_cast<std::size_t>(text.Length()));
}

// The document as a flat list of what a writer does: open an element, write an
// attribute or a text, close the element.
struct Step
{
    enum Kind
    {
        Open,
        Attribute,
        Text,
        Close
    } kind;
    std::string name;
    std::string value;
};

std::string QualifiedName(const xmlNs* ns, const xmlChar* name)
{
    std::string result = ns && ns->prefix ? reinterpret_cast<const char*>(ns->prefix) + std::string(":") : "";
    return result + reinterpret_cast<const char*>(name);
}

void Flatten(xmlNodePtr node, std::vector<Step>& steps)
{
    steps.push_back({Step::Open, QualifiedName(node->ns, node->name), {}});
    for (xmlNsPtr ns = node->nsDef; ns; ns = ns->next)
        steps.push_back({Step::Attribute, "xmlns:" + std::string(reinterpret_cast<const char*>(ns->prefix)),
                         reinterpret_cast<const char*>(ns->href)});
    for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next) {
        xmlChar* value = xmlNodeListGetString(node->doc, attribute->children, 1);
        steps.push_back({Step::Attribute, QualifiedName(attribute->ns, attribute->name),
                         value ? reinterpret_cast<const char*>(value) : ""});
        xmlFree(value);
    }
    for (xmlNodePtr child = node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            Flatten(child, steps);
        else if (child->type == XML_TEXT_NODE)
            steps.push_back({Step::Text, {}, reinterpret_cast<const char*>(child->content)});
    }
    steps.push_back({Step::Close, {}, {}});
}

const std::vector<Step>& Steps()
{
    static const std::vector<Step> steps = [] {
        const std::string xml = WriteWithXMLDefWriter(Set());
        xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "defset.xml", nullptr,
                                      XML_PARSE_NOBLANKS | XML_PARSE_NONET);
        std::vector<Step> flat;
        Flatten(xmlDocGetRootElement(doc), flat);
        xmlFreeDoc(doc);
        return flat;
    }();
    return steps;
}

void BM_WriteDefinitionSet(benchmark::State& state)
{
    const DefinitionSetPtr& set = Set();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string xml = WriteWithXMLDefWriter(set);
        bytes = xml.size();
        benchmark::DoNotOptimize(xml.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteDefinitionSet)->Unit(benchmark::kMillisecond);

void BM_WriteDefinitionSet__xmlTextWriter(benchmark::State& state)
{
    const std::vector<Step>& steps = Steps();
    std::size_t bytes = 0;
    for (auto _ : state) {
        xmlBufferPtr buffer = xmlBufferCreate();
        xmlTextWriterPtr writer = xmlNewTextWriterMemory(buffer, 0);
        xmlTextWriterSetIndent(writer, 1);
        xmlTextWriterStartDocument(writer, "1.0", "UTF-8", nullptr);
        for (const Step& step : steps) {
            switch (step.kind) {
            case Step::Open:
                xmlTextWriterStartElement(writer, BAD_CAST step.name.c_str());
                break;
            case Step::Attribute:
                xmlTextWriterWriteAttribute(writer, BAD_CAST step.name.c_str(), BAD_CAST step.value.c_str());
                break;
            case Step::Text:
                xmlTextWriterWriteString(writer, BAD_CAST step.value.c_str());
                break;
            case Step::Close:
                xmlTextWriterEndElement(writer);
                break;
            }
        }
        xmlTextWriterEndDocument(writer);
        xmlFreeTextWriter(writer);
        bytes = static_cast<std::size_t>(xmlBufferLength(buffer));
        benchmark::DoNotOptimize(xmlBufferContent(buffer));
        xmlBufferFree(buffer);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteDefinitionSet__xmlTextWriter)->Unit(benchmark::kMillisecond);

const std::string& TagsDocument()
{
    static const std::string xml = WriteWithXMLDefWriter(SyntheticSet(kTags, 0, 0));
    return xml;
}

const std::string& WholeDocument()
{
    static const std::string xml = WriteWithXMLDefWriter(Set());
    return xml;
}

// Every read clears the set first, so one set serves every iteration.
void LoadDefinitions(benchmark::State& state, const std::string& xml, int segments)
{
    Holdwell::AutoObjectBase<XMLDefReader> reader(false);
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    for (auto _ : state) {
        reader.ReadFromString(Textura::LightStringT<char>(xml.c_str(), static_cast<int>(xml.size())), set);
        benchmark::DoNotOptimize(set->GetTagCount());
    }
    if (set->GetTagCount() != kTags || set->GetSegmentCount() != segments)
        state.SkipWithError("the set did not load whole");
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(xml.size()));
}

void ParseWithSax(benchmark::State& state, const std::string& xml)
{
    for (auto _ : state) {
        xmlSAXHandler handler;
        std::memset(&handler, 0, sizeof handler);
        handler.initialized = XML_SAX2_MAGIC;
        benchmark::DoNotOptimize(
            xmlSAXUserParseMemory(&handler, nullptr, xml.data(), static_cast<int>(xml.size())));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(xml.size()));
}

void BM_LoadDefinitionTags(benchmark::State& state)
{
    LoadDefinitions(state, TagsDocument(), 0);
}
BENCHMARK(BM_LoadDefinitionTags)->Unit(benchmark::kMillisecond);

void BM_LoadDefinitionTags__sax(benchmark::State& state)
{
    ParseWithSax(state, TagsDocument());
}
BENCHMARK(BM_LoadDefinitionTags__sax)->Unit(benchmark::kMillisecond);

void BM_LoadDefinitionSet(benchmark::State& state)
{
    LoadDefinitions(state, WholeDocument(), kSegments);
}
BENCHMARK(BM_LoadDefinitionSet)->Unit(benchmark::kMillisecond);

void BM_LoadDefinitionSet__sax(benchmark::State& state)
{
    ParseWithSax(state, WholeDocument());
}
BENCHMARK(BM_LoadDefinitionSet__sax)->Unit(benchmark::kMillisecond);

constexpr int kFileTags = 2100;
constexpr int kFileSegments = 300;
constexpr int kFileFieldsPerSegment = 45;

const std::string& FileDocument()
{
    static const std::string xml =
        WriteWithXMLDefWriter(SyntheticSet(kFileTags, kFileSegments, kFileFieldsPerSegment));
    return xml;
}

void BM_ReadDefinitionFile(benchmark::State& state)
{
    const std::string& xml = FileDocument();
    const Textura::LightStringT<char> text(xml.c_str(), static_cast<int>(xml.size()));
    std::unique_ptr<Holdwell::AutoObjectBase<XMLDefReader>> reader;
    DefinitionSetPtr set;
    for (auto _ : state) {
        // A reader holds the set it read last: both end outside the timing.
        state.PauseTiming();
        reader.reset();
        set = CreateDefinitionSet(false);
        reader = std::make_unique<Holdwell::AutoObjectBase<XMLDefReader>>(false);
        state.ResumeTiming();
        reader->ReadFromString(text, set);
        benchmark::DoNotOptimize(set->GetTagCount());
    }
    if (set->GetTagCount() != kFileTags || set->GetSegmentCount() != kFileSegments)
        state.SkipWithError("the set did not load whole");
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(xml.size()));
}
BENCHMARK(BM_ReadDefinitionFile)->Unit(benchmark::kMillisecond);

void BM_ReadDefinitionFile__sax(benchmark::State& state)
{
    ParseWithSax(state, FileDocument());
}
BENCHMARK(BM_ReadDefinitionFile__sax)->Unit(benchmark::kMillisecond);

// A reader that takes every event and does nothing with it; no text is decoded, as the
// definition reader asks for text only inside the elements that keep it.
class EmptyReader : public Markwell::XMLReaderBase, public Loomer::MTRefObject
{
public:
    EmptyReader() : MTRefObject(false) { SetTextDelivery(kNoText); }

protected:
    template <class Hooks>
    explicit EmptyReader(Hooks hooks) : XMLReaderBase(hooks), MTRefObject(false)
    {
        SetTextDelivery(kNoText);
    }

private:
    void DoCharacters(const Markwell::XMLView&) override {}
    void DoEndDocument() override {}
    void DoEndElement(const Markwell::XMLView&, const Markwell::XMLView&, const Markwell::XMLView&) override
    {}
    void DoStartDocument() override {}
    void DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&, const Markwell::XMLView&,
                        Markwell::XMLAttributesPtr attributes) override
    {
        benchmark::DoNotOptimize(attributes.Get());
    }
};

// The same with the events as the parser's bytes.
class EmptyByteReader : public EmptyReader
{
public:
    EmptyByteReader() : EmptyReader(ByteHooksOf<EmptyByteReader>{}) {}

    void HandleStartElement(const platform::xml::Utf8Name&, const platform::xml::Utf8Attributes& attributes)
    {
        benchmark::DoNotOptimize(&attributes);
    }
    void HandleEndElement(const platform::xml::Utf8Name&) {}
    void HandleEndElementWithText(std::string_view, const platform::xml::Utf8Name&) {}
    void HandleCharacters(std::string_view) {}
    bool HandleElementWithText(const platform::xml::Utf8Name&, const platform::xml::Utf8Attributes&,
                               std::string_view)
    {
        return false;
    }
};

template <class Reader>
void ReadWithEmptyReader(benchmark::State& state)
{
    const std::string& xml = FileDocument();
    const Textura::LightStringT<char> text(xml.c_str(), static_cast<int>(xml.size()));
    Reader reader;
    for (auto _ : state) {
        if (!reader.ReadFromString(text) || reader.GetErrorCount() != 0) {
            state.SkipWithError("the file did not parse");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(xml.size()));
}

void BM_ReadDefinitionFile__frame(benchmark::State& state)
{
    ReadWithEmptyReader<EmptyReader>(state);
}
BENCHMARK(BM_ReadDefinitionFile__frame)->Unit(benchmark::kMillisecond);

void BM_ReadDefinitionFile__frameBytes(benchmark::State& state)
{
    ReadWithEmptyReader<EmptyByteReader>(state);
}
BENCHMARK(BM_ReadDefinitionFile__frameBytes)->Unit(benchmark::kMillisecond);

} // namespace
