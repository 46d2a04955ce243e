/*
 * Builds definition sets in memory, writes them through XMLDefWriter and checks the XML that comes
 * out. WriteSet runs one whole write into memory and WithoutDate masks the creation date, so that
 * two outputs can be compared as text. Parsed holds the same output as a libxml2 tree for checks
 * on the names, order and attributes of elements. The small factories above RichSet make one
 * definition object each, and ForeignSet stands for a set that the writer cannot cast to the
 * library's class. A writer is used in a fixed order: options and progress handler first, then a
 * BeginWrite call, Write and EndWrite, and only then is the output read.
 */
#include "KelmarDef_TestSupport.h"
#include "KelmarDef_XMLDefReaderTestSupport.h"
#include "model/KelmarDef_DefinitionSetImpl.h"

#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_IndexDef.h>
#include <KelmarDef_IndexSection.h>
#include <KelmarDef_Split.h>
#include <KelmarDef_XMLDefWriter.h>

#include <Holdwell_ComObj.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_MemTypedStreams.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/PinnedLocale.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>
#include <kelmar/testing/TreePaths.h>

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

using namespace KelmarDef;
using KelmarDefTest::S;
using KelmarTest::RaisedText;

namespace {

using Progress = std::vector<std::tuple<long long, long long, long long>>;

// What a writer writes of the set in UTF-8, with the declaration; `events` receives
// its progress.
std::string WriteSet(const DefinitionSetPtr& set, Progress* events = nullptr,
                     const std::function<void(XMLDefWriter&)>& setUp = {})
{
    // The stream grows as it is written to, so the tests that use this helper never meet an end of
    // stream. The buffer is held here as well as by the writer, because its text is fetched after
    // the write has ended.
    auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
    Holdwell::AutoObjectBase<XMLDefWriter> writer(false);
    // Runs before BeginWriteUTF8, so that properties such as Generator are in place by the time
    // the content information is written.
    if (setUp)
        setUp(writer);
    // The handler captures the caller's pointer by value and appends to that vector during Write.
    // Without a vector no handler is set at all, so the plain calls also cover a writer that has
    // no listener.
    if (events)
        writer.OnProgress = [events](Markwell::XMLWriter2&, long long position, long long low,
                                     long long high) { events->emplace_back(position, low, high); };
    writer.BeginWriteUTF8(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory), true);
    writer.Write(DefinitionSetPtrC(set));
    writer.EndWrite();
    // Read after EndWrite, when the writer has nothing left to put into the stream.
    return KelmarTest::Narrow(memory->GetString());
}

// The creation date is the one part of the output that changes from write to write.
std::string WithoutDate(const std::string& xml)
{
    // Compiled once and kept for later calls. The text part stops at the first '<', so the match
    // cannot run past the closing tag into the rest of the document.
    static const std::regex date("<kx:CreationDate>[^<]*</kx:CreationDate>");
    return std::regex_replace(xml, date, "<kx:CreationDate>*</kx:CreationDate>");
}

// The same for a file's bytes in either encoding: the date's characters are cut out
// in whole code units.
std::string WithoutDate(const std::string& bytes, Markwell::XMLEncoding encoding)
{
    // The tags are plain ASCII, so UTF-8 bytes can go through the text version as they are, byte
    // order mark included.
    if (encoding == Markwell::XMLUTF8)
        return WithoutDate(bytes);
    // Copied into real char16_t units instead of casting the byte pointer, which need not be
    // aligned for them. The search literals below are in the machine's byte order, so they match
    // the file's text only where the two orders agree.
    std::u16string text(bytes.size() / 2, u'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * 2);
    const std::size_t start = text.find(u"<kx:CreationDate>");
    const std::size_t end = text.find(u"</kx:CreationDate>");
    // Cuts from the opening tag up to the closing one, so the opening tag goes too and only
    // "</kx:CreationDate>" stays. That is enough for comparing, as both texts are cut alike. If
    // either tag is missing, the text is returned unchanged and a comparison shows the difference.
    if (start != std::u16string::npos && end != std::u16string::npos)
        text.erase(start, end - start);
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

// The parsed document, freed with the object.
class Parsed
{
public:
    // Malformed input yields a null document and no message, because the error options silence
    // libxml2. Root then returns null, and the lookups built on it give null or an empty list, so
    // a test fails on its comparison instead of crashing.
    explicit Parsed(const std::string& xml)
        : m_pDoc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "def.xml", nullptr,
                               XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING))
    {}
    ~Parsed() { xmlFreeDoc(m_pDoc); }
    // The destructor frees the tree, so a copy would free the same tree a second time.
    Parsed(const Parsed&) = delete;
    Parsed& operator=(const Parsed&) = delete;

    xmlNodePtr Root() const { return m_pDoc ? xmlDocGetRootElement(m_pDoc) : nullptr; }
    // The top-level child of the root with the qualified name.
    xmlNodePtr Section(const std::string& name) const
    {
        // Takes the first match and compares the name with its prefix, so "kx:Tags" is found but
        // "Tags" is not. Only direct children of the root are looked at.
        for (xmlNodePtr node = Root() ? xmlFirstElementChild(Root()) : nullptr; node;
             node = xmlNextElementSibling(node))
            if (Name(node) == name)
                return node;
        return nullptr;
    }
    // The attribute of each child of a section, in document order.
    std::vector<std::string> Values(const std::string& section, const char* attribute) const
    {
        std::vector<std::string> values;
        for (xmlNodePtr node = Section(section) ? xmlFirstElementChild(Section(section)) : nullptr; node;
             node = xmlNextElementSibling(node))
            values.push_back(Attribute(node, attribute));
        return values;
    }

    static std::string Name(xmlNodePtr node)
    {
        const std::string local = reinterpret_cast<const char*>(node->name);
        // An element "Tag" in the namespace bound to "kx" gives "kx:Tag"; one without a namespace
        // or with a default namespace gives its bare local name.
        return node->ns && node->ns->prefix ? reinterpret_cast<const char*>(node->ns->prefix) + (":" + local)
                                            : local;
    }
    static std::string Attribute(xmlNodePtr node, const char* name)
    {
        // xmlGetProp returns a newly allocated string that the caller must free, or null if the
        // attribute is absent. The value is copied into the std::string before it is freed.
        xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
        std::string text = value ? reinterpret_cast<const char*>(value) : "<none>";
        xmlFree(value);
        return text;
    }
    static std::vector<std::string> ChildNames(xmlNodePtr parent)
    {
        // Walks element children only, so the line breaks and indentation between the tags, which
        // are text nodes, do not show up in the list.
        std::vector<std::string> names;
        for (xmlNodePtr node = parent ? xmlFirstElementChild(parent) : nullptr; node;
             node = xmlNextElementSibling(node))
            names.push_back(Name(node));
        return names;
    }

private:
    // Owned by this object and null if parsing failed. The xmlNodePtr values handed out point into
    // this tree and are valid only while the object lives.
    xmlDocPtr m_pDoc;
};

// Widens char by char, which is right for ASCII only: the two UTF-8 bytes of "É" would become two
// separate characters. Tests that need such letters use u"" literals instead.
std::u16string Ascii(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

TagPtr Tag(const std::u16string& id)
{
    const TagPtr tag = CreateTag(false);
    tag->SetID(S(id));
    return tag;
}

DelimiterRulePtr Rule(const std::u16string& id, const std::u16string& delimiters = u",")
{
    // The string lists the delimiters one after the other, so u" ,;" stands for a set of three:
    // space, comma and semicolon.
    DelimiterSetW set;
    StringToDelimiters(S(delimiters), set);
    const DelimiterRulePtr rule = DelimiterRule::Create(false, set);
    rule->SetID(S(id));
    return rule;
}

IndexDefPtr Index(const std::u16string& id)
{
    const IndexDefPtr def = IndexDef::Create(false);
    def->SetID(S(id));
    return def;
}

SegmentPtr Segment(const std::u16string& id)
{
    const SegmentPtr segment = CreateSegment(false);
    segment->SetID(S(id));
    return segment;
}

// A document definition whose root block definition has the ID (up to 7 characters)
// and a segment of its own.
Holdwell::CoPtr<IDocumentDef> DocumentDef(const std::u16string& id)
{
    // The segment's ID is "S" and at most seven characters of the document's ID, so "Archive"
    // gives "SArchive", eight characters long. Longer IDs that share their first seven characters
    // would get the same segment ID.
    const Holdwell::CoPtr<IBlockDef> root = CreateBlockDef(false);
    root->SetID(S(id));
    root->SetSegment(Segment(u"S" + id.substr(0, 7)));
    const Holdwell::CoPtr<IDocumentDef> def = CreateDocumentDef(false);
    def->SetSqlDest(S(u"T_" + id));
    def->SetRootBlockDef(root);
    return def;
}

void AddQuestionMarks(const DefinitionSetPtr& set, const std::u16string& rule,
                      const std::vector<std::pair<std::u16string, std::u16string>>& marks)
{
    // Each call fills a table of its own, so rules added with the same marks do not share one. The
    // marks go in in the order given, which lets a test vary the order of insertion.
    QuestionMarkTermsPtr terms(new QuestionMarkTermsHashMap);
    for (const auto& mark : marks)
        terms->Set(S(mark.first), S(mark.second));
    set->SetQuestionMarkTerms(S(rule), terms);
}

// A set with something in every section, and texts that need escaping.
DefinitionSetPtr RichSet()
{
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    set->SetName(u"Main & \"Other\"");
    // Title and abstract are set through the implementing class, which From gets from the
    // interface pointer. "Über" adds a character outside ASCII, so the encodings are exercised
    // along with the escaping.
    DefinitionSetImpl::From(set.Get())->SetTitle_(u"Archives <of> Kelmar");
    DefinitionSetImpl::From(set.Get())->SetAbstract_(u"Über alles");

    const EnumTypeDefPtr status = EnumTypeDef::Create(u"DocumentStatus", false);
    const EnumItemPtr item = EnumItem::Create(1, false);
    item->SetDisplayLabel(0x409, u"Locked", u"L");
    status->SetEnumItem(1, item);
    set->AddEnumTypeDef(status);
    set->AddBTextValidCode(u"a1");
    set->AddBTextValidCode(u"e2");

    // The same tag object goes into the set and, further down, into the field of segment "Fonds",
    // so the field refers to a tag that the set also defines.
    const TagPtr title = Tag(u"Title");
    title->SetDisplayLabel(0x409, u"Title & \"name\"");
    set->AddTag(title);
    set->AddTag(Tag(u"Date"));
    set->AddDelimiterRule(Rule(u"Names", u" ,;"));
    AddQuestionMarks(set, u"Places", {{u"?", u"unknown"}, {u"<", u"&lt;"}});

    const IndexDefPtr index = Index(u"Main");
    const IndexSectionPtr section = IndexSection::Create(false);
    section->SetID(u"Persons");
    index->Add(section);
    set->AttachIndexDef(index);

    const SegmentPtr segment = Segment(u"Fonds");
    const FieldDefPtr field = FieldDef::Create(false);
    field->SetTag(title);
    segment->AddFieldDef(field);
    set->AttachSegment(segment);
    // Setting the definition set is what makes the document definition part of it; there is no
    // separate add call. The segment of its root block is attached on its own, so the set holds
    // two segments, "Fonds" and "SArchive".
    const Holdwell::CoPtr<IDocumentDef> document = DocumentDef(u"Archive");
    document->SetDefinitionSet(set.Get());
    set->AttachSegment(document->GetRootBlockDef()->GetSegment());
    return set;
}

// A set of another class: everything but the way to the library's own class.
class ForeignSet : public DefinitionSetImpl
{
public:
    ForeignSet() : DefinitionSetImpl(false) {}

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        // Refuses just the ID of DefinitionSetImpl and passes every other request on, so the
        // object still works as an IDefinitionSet. The out pointer is cleared first because COM
        // requires null there when the call fails.
        if (IsEqualGUID(iid, uuidT<DefinitionSetImpl>::uuid())) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        return DefinitionSetImpl::QueryInterface_(iid, object);
    }
};

// The "*" is what WithoutDate puts in place of the date. The rest is compared exactly: CRLF line
// ends, two spaces per level, an empty Name attribute that is still written, no sections and no
// line end after the root's closing tag.
const char kEmptySet[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                         "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" "
                         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                         "xsi:schemaLocation=\"http://kelmar.org/Kelmar/DefService/XMLSchema  "
                         "kelmar-def1-schema.xsd\" Name=\"\">\r\n"
                         "  <kx:ContentInfo>\r\n"
                         "    <kx:Format>KELMAR-DEF1-XML-1.1.3</kx:Format>\r\n"
                         "    <kx:CreationDate>*</kx:CreationDate>\r\n"
                         "  </kx:ContentInfo>\r\n"
                         "</kx:DefinitionSet>";

} // namespace

TEST(XMLDefWriter, EmptySetWritesTheFrameAndTheContentInformation)
{
    // An empty set has nothing to count, so not even a closing progress event is expected.
    Progress events;
    EXPECT_EQ(kEmptySet, WithoutDate(WriteSet(CreateDefinitionSet(false), &events)));
    EXPECT_TRUE(events.empty());

    // The set writes itself through the writer.
    auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
    // The second way to the same text: the caller builds the XML stream and the set does the
    // writing. The result must equal the direct write character for character, the declaration
    // included.
    CreateDefinitionSet(true)->WriteToXMLStream(Holdwell::RefPtr<Markwell::XMLWriteStream>(
        new Markwell::XMLWriteStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory), false)));
    EXPECT_EQ(kEmptySet, WithoutDate(KelmarTest::Narrow(memory->GetString())));

    // Pinned because the creation date is written in the user's short date format, and the pattern
    // further down accepts only a form with slashes and the year last.
    const KelmarTest::PinnedLocale locale(0x409);
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    DefinitionSetImpl::From(set.Get())->SetTitle_(u"Fonds & <files>");
    DefinitionSetImpl::From(set.Get())->SetAbstract_(u" Über ");
    const Parsed parsed(WriteSet(set, nullptr, [](XMLDefWriter& writer) {
        writer.Generator = u"def2xml";
        writer.SourceDocument = u"C:\\defs\\main.def";
    }));
    const xmlNodePtr info = parsed.Section("kx:ContentInfo");
    ASSERT_NE(nullptr, info);
    // Title, abstract, generator and source document appear here because they were set; the empty
    // set above writes none of them. When present they keep this order around the format and the
    // date.
    EXPECT_EQ((std::vector<std::string>{"kx:Title", "kx:Abstract", "kx:Format", "kx:Generator",
                                        "kx:CreationDate", "kx:SourceDocument"}),
              Parsed::ChildNames(info));
    // xmlNodeGetContent returns the text with its entities resolved, so "&amp;" comes back as "&".
    // Comparing with the original strings thus proves the escaping, and the spaces around "Über"
    // show that the writer does not trim.
    std::vector<std::string> texts;
    for (xmlNodePtr node = xmlFirstElementChild(info); node; node = xmlNextElementSibling(node)) {
        xmlChar* text = xmlNodeGetContent(node);
        texts.emplace_back(reinterpret_cast<const char*>(text));
        xmlFree(text);
    }
    EXPECT_EQ("Fonds & <files>", texts[0]);
    EXPECT_EQ(" Über ", texts[1]);
    EXPECT_EQ("KELMAR-DEF1-XML-1.1.3", texts[2]);
    EXPECT_EQ("def2xml", texts[3]);
    // The user's short date, the 24-hour time and the milliseconds unless they are 0.
    EXPECT_TRUE(std::regex_match(texts[4], std::regex(R"(\d{1,2}/\d{1,2}/\d{4} \d{1,2}:\d\d:\d\d(:\d{3})?)")))
        << texts[4];
    EXPECT_EQ("C:\\defs\\main.def", texts[5]);
}

TEST(XMLDefWriter, ProgressAtEveryHundredthCountedObjectAndAtTheEnd)
{
    // How many objects of each kind the set gets, and the (position, low, high) triples that the
    // write should report for them.
    struct Case
    {
        int enumTypes, tags, rules, indexDefs, segments, documentDefs;
        Progress expected;
    };
    // 250 tags report at 100 and 200 and once more at the end, at 250. In the second case
    // 50+50+50+50 makes 200, so 200 comes twice: as a full hundred and again as the end. Fewer
    // than 100 objects give only the end event, as the 99 tags show.
    const Case cases[] = {
        {0, 250, 0, 0, 0, 0, {{100, 0, 250}, {200, 0, 250}, {250, 0, 250}}},
        {50, 50, 50, 0, 50, 0, {{100, 0, 200}, {200, 0, 200}, {200, 0, 200}}},
        // The count runs on across the sections.
        {40, 60, 50, 30, 40, 30, {{100, 0, 250}, {200, 0, 250}, {250, 0, 250}}},
        {0, 99, 0, 0, 0, 0, {{99, 0, 99}}},
    };
    for (const Case& c : cases) {
        const DefinitionSetPtr set = CreateDefinitionSet(false);
        // Makes distinct IDs from a letter and a number, such as "T7" for the eighth tag, so no
        // two objects of one kind in a set share an ID.
        const auto id = [](char16_t kind, int n) {
            return std::u16string(1, kind) + Ascii(std::to_string(n));
        };
        for (int i = 0; i < c.enumTypes; ++i)
            set->AddEnumTypeDef(EnumTypeDef::Create(S(id(u'E', i)), false));
        for (int i = 0; i < c.tags; ++i)
            set->AddTag(Tag(id(u'T', i)));
        for (int i = 0; i < c.rules; ++i)
            set->AddDelimiterRule(Rule(id(u'R', i)));
        for (int i = 0; i < c.indexDefs; ++i)
            set->AttachIndexDef(Index(id(u'I', i)));
        for (int i = 0; i < c.segments; ++i)
            set->AttachSegment(Segment(id(u'S', i)));
        // The segments made along with these document definitions are not attached to the set and
        // so do not count: in the third case 40+60+50+30+40+30 is exactly the 250 expected.
        for (int i = 0; i < c.documentDefs; ++i)
            DocumentDef(id(u'D', i))->SetDefinitionSet(set.Get());
        Progress events;
        WriteSet(set, &events);
        EXPECT_EQ(c.expected, events) << c.tags;
    }

    // Question-mark rules and codes are written but not counted.
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    set->AddBTextValidCode(u"a1");
    AddQuestionMarks(set, u"Places", {{u"?", u"unknown"}});
    Progress events;
    const Parsed parsed(WriteSet(set, &events));
    EXPECT_EQ((std::vector<std::string>{"kx:ContentInfo", "kx:BTextValidCodes", "kx:QuestionMarkRules"}),
              Parsed::ChildNames(parsed.Root()));
    // With a counted total of zero the closing event is left out too, although two sections were
    // written.
    EXPECT_TRUE(events.empty());
}

TEST(XMLDefWriter, SectionsComeInTheirOrderEachSortedByItsComparison)
{
    // The expected orders come from a linguistic comparison that depends on the locale, so the
    // test fixes one and does not rely on the machine's setting.
    const KelmarTest::PinnedLocale locale(0x409);
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    // Code-unit order would put the capitals first and "É" last.
    for (const char16_t* id : {u"delta", u"Charlie", u"bravo"}) {
        set->AddEnumTypeDef(EnumTypeDef::Create(S(id), false));
        set->AttachIndexDef(Index(id));
    }
    for (const char16_t* id : {u"beta", u"Alpha", u"gamma"})
        set->AddTag(Tag(id));
    for (const char16_t* id : {u"beta", u"Échelle", u"Alpha", u"gamma"})
        set->AddDelimiterRule(Rule(id));
    for (const char16_t* id : {u"Zeta", u"ähnlich", u"Beta"})
        set->AttachSegment(Segment(id));
    // The IDs stay within seven characters, the limit DocumentDef states, and they go to the root
    // blocks, by which these definitions are sorted.
    for (const char16_t* id : {u"Series", u"fonds", u"Item"})
        DocumentDef(id)->SetDefinitionSet(set.Get());
    set->AddBTextValidCode(u"z9");
    set->AddBTextValidCode(u"a1");
    AddQuestionMarks(set, u"Places", {{u"?", u"unknown"}});

    const Parsed parsed(WriteSet(set));
    EXPECT_EQ((std::vector<std::string>{"kx:ContentInfo", "kx:EnumTypeDefs", "kx:BTextValidCodes", "kx:Tags",
                                        "kx:DelimiterRules", "kx:QuestionMarkRules", "kx:IndexDefs",
                                        "kx:Segments", "kx:DocumentDefs"}),
              Parsed::ChildNames(parsed.Root()));
    using Strings = std::vector<std::string>;
    EXPECT_EQ((Strings{"bravo", "Charlie", "delta"}), parsed.Values("kx:EnumTypeDefs", "ID"));
    // The valid codes are the exception to the sorting: "z9" was added first and stays first.
    EXPECT_EQ((Strings{"z9", "a1"}), parsed.Values("kx:BTextValidCodes", "Value"));
    EXPECT_EQ((Strings{"Alpha", "beta", "gamma"}), parsed.Values("kx:Tags", "ID"));
    // "É" sorts as a form of "e", between "beta" and "gamma". By code unit, U+00C9 would come
    // after every ASCII letter and put "Échelle" last.
    EXPECT_EQ((Strings{"Alpha", "beta", "Échelle", "gamma"}), parsed.Values("kx:DelimiterRules", "ID"));
    EXPECT_EQ((Strings{"bravo", "Charlie", "delta"}), parsed.Values("kx:IndexDefs", "ID"));
    EXPECT_EQ((Strings{"ähnlich", "Beta", "Zeta"}), parsed.Values("kx:Segments", "ID"));
    // The ID is taken from the first child element of each document definition, so Values, which
    // reads the section's direct children, cannot be used here.
    Strings roots;
    for (xmlNodePtr def = xmlFirstElementChild(parsed.Section("kx:DocumentDefs")); def;
         def = xmlNextElementSibling(def))
        roots.push_back(Parsed::Attribute(xmlFirstElementChild(def), "ID"));
    EXPECT_EQ((Strings{"fonds", "Item", "Series"}), roots);
}

// Objects that the order calls equal follow in code-unit order, and hash tables'
// orders never reach the output: one content, one text.
TEST(XMLDefWriter, OneSetWritesTheSameBytesWhateverTheOrderOfItsTables)
{
    const KelmarTest::PinnedLocale locale(0x409);
    // The four IDs differ only in case, so the order between them rests on the code-unit step that
    // follows the linguistic comparison.
    std::vector<std::u16string> ids = {u"abc", u"ABC", u"aBC", u"Abc"};
    std::vector<std::string> written;
    std::vector<std::u16string> rules = {u"b", u"A", u"a", u"B"};
    std::vector<std::pair<std::u16string, std::u16string>> marks = {{u"x", u"3"}, {u"X", u"1"}, {u"y", u"2"}};
    // Two sets with the same content are built, the second with each list reversed. If the order
    // of insertion reached the output, the two texts would differ.
    for (const bool reversed : {false, true}) {
        if (reversed) {
            std::reverse(ids.begin(), ids.end());
            std::reverse(rules.begin(), rules.end());
            std::reverse(marks.begin(), marks.end());
        }
        const DefinitionSetPtr set = CreateDefinitionSet(false);
        for (const auto& id : ids)
            set->AddTag(Tag(id));
        for (const auto& rule : rules)
            AddQuestionMarks(set, rule, marks);
        written.push_back(WithoutDate(WriteSet(set)));
    }
    EXPECT_EQ(written[0], written[1]);
    const Parsed parsed(written[0]);
    // 'B' (0x42) comes before 'b' (0x62), so "ABC" precedes "Abc"; 'A' (0x41) comes before 'a'
    // (0x61), so both precede "aBC" and "abc".
    EXPECT_EQ((std::vector<std::string>{"ABC", "Abc", "aBC", "abc"}), parsed.Values("kx:Tags", "ID"));
    // The first mark has no indentation here because the string it is appended to below already
    // ends with six spaces; the later two carry their own.
    const std::string sorted = "<kx:QuestionMark Search=\"X\" Replace=\"1\"/>\r\n"
                               "      <kx:QuestionMark Search=\"x\" Replace=\"3\"/>\r\n"
                               "      <kx:QuestionMark Search=\"y\" Replace=\"2\"/>\r\n";
    EXPECT_NE(std::string::npos, written[0].find("  <kx:QuestionMarkRules>\r\n"
                                                 "    <kx:QuestionMarkRule Name=\"A\">\r\n      " +
                                                 sorted +
                                                 "    </kx:QuestionMarkRule>\r\n"
                                                 "    <kx:QuestionMarkRule Name=\"B\">\r\n      " +
                                                 sorted))
        << written[0];
    // Rule names are sorted by code unit alone, capitals first. The linguistic order of the other
    // sections would put "a" and "A" side by side.
    EXPECT_EQ((std::vector<std::string>{"A", "B", "a", "b"}), parsed.Values("kx:QuestionMarkRules", "Name"));
}

TEST(XMLDefWriter, FailuresLeaveThroughWrite)
{
    // A stream that runs out of room part-way.
    const DefinitionSetPtr tags = CreateDefinitionSet(false);
    // With indentation and line end, a tag such as "Tag10" takes 26 bytes, so fifty of them need
    // more than the 1000 bytes of the buffer and the stream must fail inside Write.
    for (int i = 0; i < 50; ++i)
        tags->AddTag(Tag(Ascii("Tag" + std::to_string(i))));
    char buffer[1000];
    Holdwell::AutoObjectBase<XMLDefWriter> writer(false);
    writer.BeginWriteUTF8(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(
                              Streams::MemTextWriteStreamT<char>::Create(buffer, buffer + sizeof buffer)),
                          true);
    // The byte count in the message is left open because it depends on which piece of text met the
    // end of the buffer.
    EXPECT_TRUE(
        std::regex_match(RaisedText([&] { writer.Write(DefinitionSetPtrC(tags)); }),
                         std::regex(".* failed - attempt to write [0-9]+ bytes beyond end of stream")));
    // EndWrite is called after the failed Write as well, since the same writer begins a second
    // document below.
    writer.EndWrite();

    // A set of another class fails at the question-mark rules, after the sections before them.
    const Holdwell::CoPtr<ForeignSet> foreign(new Holdwell::UnknownImplT<ForeignSet>());
    // Handed over as the plain interface, so the writer has to ask the object for
    // DefinitionSetImpl, and that is the request ForeignSet refuses.
    const DefinitionSetPtr set(static_cast<IDefinitionSet*>(foreign.Get()), true);
    set->AddTag(Tag(u"Title"));
    set->AddDelimiterRule(Rule(u"Names"));
    auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
    writer.BeginWriteUTF8(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory), true);
    EXPECT_EQ("Could not cast from KelmarDef::IDefinitionSet to KelmarDef::DefinitionSetImpl",
              RaisedText([&] { writer.Write(DefinitionSetPtrC(set)); }));
    writer.EndWrite();
    const std::string partial = KelmarTest::Narrow(memory->GetString());
    EXPECT_NE(std::string::npos, partial.find("<kx:Tag ID=\"Title\"/>"));
    // The text must end exactly at this closing tag: EndWrite adds neither the missing sections
    // nor the root's closing tag after a failure.
    EXPECT_EQ(partial.size() - std::string("</kx:DelimiterRules>").size(),
              partial.rfind("</kx:DelimiterRules>"));
}

// libxml2's own checker reads both encodings, each with its byte order mark.
TEST(XMLDefWriter, XmllintAcceptsTheOutput)
{
    const KelmarTest::TemporaryFolder folder("kelmardef-xmldefwriter");
    // The rich set is used so that xmllint sees every kind of section, along with quotes,
    // ampersands and angle brackets in the values.
    const DefinitionSetPtr set = RichSet();
    for (const Markwell::XMLEncoding encoding : {Markwell::XMLUTF8, Markwell::XMLUTF16}) {
        const std::string path =
            folder.Path(encoding == Markwell::XMLUTF8 ? "def8.xml" : "def16.xml").string();
        Holdwell::AutoObjectBase<XMLDefWriter> writer(false);
        writer.BeginWriteFile(S(Ascii(path)), encoding, true);
        writer.Write(DefinitionSetPtrC(set));
        writer.EndWrite();
        const std::string bytes = KelmarTest::ReadFile(path);
        // UTF-8 is checked over 8 bytes, a three-byte mark and "<?xml"; UTF-16 over 4, the mark FF
        // FE and "<" as 3C 00. The length 4 is passed explicitly because the literal contains a
        // zero byte, at which a plain C string would end.
        EXPECT_EQ(encoding == Markwell::XMLUTF8 ? "\xEF\xBB\xBF<?xml" : std::string("\xFF\xFE<\0", 4),
                  bytes.substr(0, encoding == Markwell::XMLUTF8 ? 8 : 4));
        // A status of 0 means that xmllint parsed the file without an error; a machine without the
        // tool on its path fails here too. EndWrite has to come first, so that the file is
        // complete.
        EXPECT_EQ(0, std::system(("xmllint --noout " + path + " 2>&1").c_str())) << path;
    }
}

// Read, written, read and written again: the second and third texts are the same,
// and every read gives the same set, in both encodings. The second and third writes
// come from sets the writer's own output made.
TEST(XMLDefWriter, TheSampleDefinitionReachesAFixedPoint)
{
    const KelmarTest::PinnedLocale locale(0x409);
    const KelmarTest::TemporaryFolder folder("kelmardef-xmldefwriter-fixed");
    Holdwell::AutoObjectBase<XMLDefReader> reader(false);
    // A failed read is recorded but does not stop the test, and the set is returned as far as it
    // was filled. One reader serves all the reads, so it must also start afresh each time.
    const auto read = [&](const std::string& path) {
        const DefinitionSetPtr set = CreateDefinitionSet(false);
        EXPECT_TRUE(reader.ReadFromURL(S(Ascii(path)), set)) << path;
        return set;
    };
    for (const Markwell::XMLEncoding encoding : {Markwell::XMLUTF8, Markwell::XMLUTF16}) {
        DefinitionSetPtr set = read(KelmarTest::TreePath(KELMAR_TEST_DATA) + "/definition.xml");
        ASSERT_EQ(2, set->GetDocumentDefCount()); // each with references into it
        // The text form of the set as first read is the reference for every later read, so a loss
        // in any round shows against the sample and not merely against the round before.
        const std::string original = KelmarDefTest::SetText(set);
        std::vector<std::string> written;
        // Round 1 writes the set read from the sample; rounds 2 and 3 write what was read back
        // from the file of the round before. The second encoding uses the same three file names
        // again.
        for (int round = 1; round <= 3; ++round) {
            const std::string path = folder.Path("round" + std::to_string(round) + ".xml").string();
            Holdwell::AutoObjectBase<XMLDefWriter> writer(false);
            writer.BeginWriteFile(S(Ascii(path)), encoding, true);
            writer.Write(DefinitionSetPtrC(set));
            writer.EndWrite();
            written.push_back(WithoutDate(KelmarTest::ReadFile(path), encoding));
            EXPECT_EQ(0, std::system(("xmllint --noout " + path + " 2>&1").c_str())) << path;
            set = read(path);
            EXPECT_EQ(original, KelmarDefTest::SetText(set)) << "round " << round;
        }
        // Compared apart from the first pair, so that a failure tells whether the text never
        // settles or only the first write differs from the later ones.
        EXPECT_EQ(written[1], written[2]);
        EXPECT_EQ(written[0], written[1]);
    }
}
