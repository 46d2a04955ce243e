#include "KelmarDef_XMLDefReaderTestSupport.h"
#include "files/KelmarDef_XMLDefReaderElements.h"

#include <KelmarDef_ChangeStamp.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Tag.h>
#include <Textura_NumberText.h>
#include <kelmar/testing/Files.h>
#include <kelmar/testing/NestedEntities.h>

#include <gtest/gtest.h>

#include <platform/bstr.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

using namespace KelmarDef;
using namespace KelmarDefTest;

namespace {

struct FailureCase
{
    std::string xml;
    std::string failure; // "<line of the offending start tag>: <message>", or "read"
};

TEST(XMLDefReaderFrame, EachPlaceAndAttributeReportNamesTheLineOfItsStartTag)
{
    const FailureCase cases[] = {
        {"<kx:ContentInfo xmlns:kx='urn:x'/>", "1: Element 'kx:ContentInfo' is not valid as root element."},
        {Document("<kx:ContentInfo/>\n<kx:DefinitionSet Name='B'/>"),
         "3: Element 'kx:DefinitionSet' must be a root element."},
        {Document("<kx:Title>t</kx:Title>"),
         "2: 'kx:Title' element must have parent element of type 'kx:ContentInfo'."},
        {"<kx:DefinitionSet xmlns:kx='" + NameSpace() + "'/>",
         "1: Missing attribute 'Name' for element 'kx:DefinitionSet'."},
        {"<kx:DefinitionSet xmlns:kx='" + NameSpace() + "' Name=''/>",
         "1: Missing attribute 'Name' for element 'kx:DefinitionSet'."},
        // The parser refuses a namespace of blanks before the reader sees it.
        {"<kx:DefinitionSet xmlns:kx='  ' Name='A'/>", "1: xmlns:kx: '  ' is not a valid URI"},
        {Document("<kx:BTextValidCodes>\n<kx:Code Value='ab' Extra='1'/></kx:BTextValidCodes>"),
         "3: Unrecognized attribute 'Extra' of 'kx:Code' element."},
        {Document("<kx:BTextValidCodes>\n<kx:Code/></kx:BTextValidCodes>"),
         "3: Missing attribute 'Value' for element 'kx:Code'."},
        {Document("<kx:BTextValidCodes>\n<kx:Code Value=''/></kx:BTextValidCodes>"),
         "3: Missing attribute 'Value' for element 'kx:Code'."},
        // Further attributes of the root and of the content information are ignored.
        {Document("<kx:ContentInfo Version='2'><kx:Title Lang='de'/><kx:Format x='1'>any</kx:Format>"
                  "<kx:Generator/><kx:CreationDate>yesterday</kx:CreationDate><kx:SourceDocument/>"
                  "</kx:ContentInfo><kx:BTextValidCodes Sorted='no'/>",
                  " Version='1.1' xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'"),
         "read"},
    };
    for (const FailureCase& c : cases)
        EXPECT_EQ(c.failure, ReadFailure(c.xml)) << c.xml;
}

TEST(XMLDefReaderFrame, AForeignNamespaceIsReportedThroughTheErrorPolicy)
{
    const std::string xml = "<kx:DefinitionSet xmlns:kx='urn:x' Name='A'>\n"
                            "<kx:BTextValidCodes><kx:Code Value='ab'/></kx:BTextValidCodes>\n"
                            "</kx:DefinitionSet>";
    const std::string report =
        "The Kelmar definition NameSpace xmlns:kx='urn:x' doesn't match the supported one '" + NameSpace() +
        "'.\r\n To avoid unpredictable errors please use the supported one.";
    EXPECT_EQ("1: " + report, ReadFailure(xml));

    ReportingReader reader;
    reader.KeepReading();
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    EXPECT_TRUE(reader.Read(xml, set));
    EXPECT_EQ(std::vector<std::string>{"1: " + report}, reader.errors);
    EXPECT_EQ("name=A\ntitle=\nabstract=\ncodes=ab;", SetText(set));
}

TEST(XMLDefReaderFrame, UnknownElementsAreSkippedWithOneWarningForTheOutermost)
{
    ReportingReader reader;
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    // The definition namespace bound to another prefix: nothing of the document is known.
    EXPECT_TRUE(reader.Read("<k:DefinitionSet xmlns:k='" + NameSpace() +
                                "' Name='A'>\n"
                                "<k:BTextValidCodes><k:Code Value='ab'/></k:BTextValidCodes>\n"
                                "</k:DefinitionSet>",
                            set));
    EXPECT_EQ(std::vector<std::string>{"1: XML element 'k:DefinitionSet' is ignored."}, reader.warnings);
    EXPECT_EQ("name=\ntitle=\nabstract=\ncodes=", SetText(set));

    // Unknown children of an unknown element warn no more; a known one fails its
    // parent check. The next read starts afresh.
    reader.warnings.clear();
    reader.RaiseErrors();
    EXPECT_EQ(
        "4: 'kx:Code' element must have parent element of type 'kx:BTextValidCodes'.",
        ReadFailure(reader.Reader(),
                    Document("<kx:Extension>\n<kx:Part><x/></kx:Part>\n<kx:Code Value='a'/></kx:Extension>"),
                    set));
    EXPECT_EQ(std::vector<std::string>{"2: XML element 'kx:Extension' is ignored."}, reader.warnings);
    EXPECT_TRUE(reader.Read(Document("<kx:BTextValidCodes><kx:Code Value='b'/></kx:BTextValidCodes>"), set));
    EXPECT_EQ("name=Set\ntitle=\nabstract=\ncodes=b;", SetText(set));
}

TEST(XMLDefReaderFrame, TheRetiredViewFormatWarnsAtEveryOccurrence)
{
    ReportingReader reader;
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    EXPECT_TRUE(
        reader.Read(Document("<kx:ContentInfo><kx:ViewFormat Kind='x'>text</kx:ViewFormat></kx:ContentInfo>\n"
                             "<kx:ViewFormat/>"),
                    set));
    const std::string warning = ": Usage of kx:ViewFormat element is deprecated. Ignored.";
    EXPECT_EQ((std::vector<std::string>{"2" + warning, "3" + warning}), reader.warnings);
}

TEST(XMLDefReaderFrame, ContentInformationAndValidCodes)
{
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    Holdwell::AutoObjectBase<XMLDefReader> reader(false);
    const std::string xml = Document(
        "<kx:ContentInfo><kx:Title>first</kx:Title><kx:Title> a &amp; b </kx:Title>"
        "<kx:Abstract>line 1\nline &lt;2&gt;</kx:Abstract><kx:Format>KELMAR-DEF1-XML-1.1.3</kx:Format>"
        "</kx:ContentInfo>\n<kx:BTextValidCodes><kx:Code Value='^a'/><kx:Code Value='bc'/>"
        "<kx:Code Value='^a'/></kx:BTextValidCodes>");
    EXPECT_TRUE(reader.ReadFromString(Textura::LightStringT<char>(xml.c_str(), int(xml.size())), set));
    EXPECT_EQ("name=Set\ntitle= a & b \nabstract=line 1\nline <2>\ncodes=^a;bc;", SetText(set));
}

// The layout between elements is passed over, but text is read whole where an
// element takes it, also the pieces of white space alone that references split off,
// and after elements that take none.
TEST(XMLDefReaderFrame, TextIsReadWholeAmidTheLayoutThatIsPassedOver)
{
    ReportingReader reader;
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    EXPECT_TRUE(
        reader.Read(Document("\n  <kx:ContentInfo>\n    <kx:Format>KELMAR-DEF1-XML-1.1.3</kx:Format>\n"
                             "    <kx:Title>&amp; \n&amp;</kx:Title>\n    <kx:Abstract>\n  &lt; &gt;  "
                             "</kx:Abstract>\n  </kx:ContentInfo>\n"),
                    set));
    EXPECT_EQ("name=Set\ntitle=& \n&\nabstract=\n  < >  \ncodes=", SetText(set));
    EXPECT_TRUE(reader.errors.empty());
}

TEST(XMLDefReaderFrame, EverySourceGivesTheSameSetAndEachReadReplacesTheWholeContent)
{
    const std::string xml = Document("<kx:ContentInfo><kx:Title>T</kx:Title><kx:Abstract>A</kx:Abstract>"
                                     "</kx:ContentInfo>\n<kx:BTextValidCodes><kx:Code Value='x1'/>"
                                     "</kx:BTextValidCodes>");
    const std::u16string wide = U16(xml);
    KelmarTest::TemporaryFolder folder("kelmardef");
    KelmarTest::WriteFile(folder.Path("d.xml"), xml);
    const std::string path = folder.Path("d.xml").string();

    Holdwell::AutoObjectBase<XMLDefReader> reader(false);
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    std::vector<std::string> texts;
    // A set full of another document's content first: every read clears it.
    const auto previous = [&] {
        const std::string other =
            Document("<kx:ContentInfo><kx:Title>old</kx:Title><kx:Abstract>old</kx:Abstract>"
                     "</kx:ContentInfo><kx:BTextValidCodes><kx:Code Value='old'/>"
                     "</kx:BTextValidCodes>");
        reader.ReadFromString(Textura::LightStringT<char>(other.c_str(), int(other.size())), set);
        DefinitionSetImpl::From(set.Get())->SetQuestionMarkTerms(
            u"Q", QuestionMarkTermsPtr(new QuestionMarkTermsHashMap));
    };
    previous();
    EXPECT_TRUE(reader.ReadFromURL(S(U16(path)), set));
    texts.push_back(SetText(set));
    previous();
    EXPECT_TRUE(reader.ReadFromString(Textura::LightStringT<char>(xml.c_str(), int(xml.size())), set));
    texts.push_back(SetText(set));
    previous();
    EXPECT_TRUE(reader.ReadFromString(Textura::LightStringT<char16_t>(wide.c_str(), int(wide.size())), set));
    texts.push_back(SetText(set));
    previous();
    const BSTR text = SysAllocString(wide.c_str());
    EXPECT_TRUE(reader.ReadFromBSTR(text, set));
    SysFreeString(text);
    texts.push_back(SetText(set));
    // The set's own read-from-URL goes through this reader.
    previous();
    set->ReadFromURL(S(U16(path)));
    texts.push_back(SetText(set));
    for (const std::string& read : texts)
        EXPECT_EQ("name=Set\ntitle=T\nabstract=A\ncodes=x1;", read);
}

struct Changes
{
    int count = 0;
    void Changed() { ++count; }
};

TEST(XMLDefReaderFrame, AReadIsOneChangeForTheSetsReceiversAlsoWhenItFails)
{
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    Changes changes;
    DefinitionSetImpl::From(set.Get())->GetUpdatablePart_().OnChanged.Bind<Changes, &Changes::Changed>(
        &changes);
    Holdwell::AutoObjectBase<XMLDefReader> reader(false);
    const std::string good =
        Document("<kx:BTextValidCodes><kx:Code Value='a'/><kx:Code Value='b'/></kx:BTextValidCodes>");
    EXPECT_TRUE(reader.ReadFromString(Textura::LightStringT<char>(good.c_str(), int(good.size())), set));
    EXPECT_EQ(1, changes.count);
    EXPECT_EQ("2: Missing attribute 'Value' for element 'kx:Code'.",
              ReadFailure(reader,
                          Document("<kx:BTextValidCodes><kx:Code Value='a'/><kx:Code/></kx:BTextValidCodes>"),
                          set));
    EXPECT_EQ(2, changes.count);
    EXPECT_EQ("name=Set\ntitle=\nabstract=\ncodes=a;", SetText(set)); // what was read before the error stays

    // An empty set fails before anything is touched.
    EXPECT_EQ("!pDef.IsEmpty()", KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] {
                  reader.ReadFromString(Textura::LightStringT<char>("<a/>"), DefinitionSetPtr());
              })));
    EXPECT_EQ(2, changes.count);
}

// The change stamp as the set's receivers see it when a read ends.
struct StampsSeen
{
    std::vector<std::uint64_t> stamps;
    void Changed() { stamps.push_back(GetChangeStamp()); }
};

TEST(XMLDefReaderFrame, AReadsChangesAreCountedBeforeTheSetsReceiversHearOfThemAlsoWhenItFails)
{
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    StampsSeen seen;
    DefinitionSetImpl::From(set.Get())->GetUpdatablePart_().OnChanged.Bind<StampsSeen, &StampsSeen::Changed>(
        &seen);
    Holdwell::AutoObjectBase<XMLDefReader> reader(false);
    const std::string fields = "<kx:Tags><kx:Tag ID='K'/><kx:Tag ID='F'/></kx:Tags><kx:Segments>"
                               "<kx:Segment ID='S' KeyTag='K'><kx:FieldDefs><kx:FieldDef Tag='K'/>"
                               "<kx:FieldDef Tag='F'/>";
    const std::string good = Document(fields + "</kx:FieldDefs></kx:Segment></kx:Segments>");
    const std::uint64_t before = GetChangeStamp();
    EXPECT_TRUE(reader.ReadFromString(Textura::LightStringT<char>(good.c_str(), int(good.size())), set));
    ASSERT_EQ(1u, seen.stamps.size());
    EXPECT_GT(seen.stamps[0], before);
    EXPECT_EQ(GetChangeStamp(), seen.stamps[0]); // nothing is counted after the receivers heard
    // Fields that entered their segment before the error count all the same.
    EXPECT_EQ("2: Missing attribute 'Tag' for element 'kx:FieldDef'.",
              ReadFailure(reader,
                          Document(fields + "<kx:FieldDef/></kx:FieldDefs></kx:Segment></kx:Segments>"),
                          set));
    ASSERT_EQ(2u, seen.stamps.size());
    EXPECT_GT(seen.stamps[1], seen.stamps[0]);
    EXPECT_EQ(GetChangeStamp(), seen.stamps[1]);
}

TEST(XMLDefReaderFrame, WithErrorsKeptAMisplacedElementIsReportedAtItsStartAndItsEnd)
{
    ReportingReader reader;
    reader.KeepReading();
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    EXPECT_TRUE(reader.Read(Document("<kx:ContentInfo>\n<kx:Code Value='a'/>\n</kx:ContentInfo>\n"
                                     "<kx:BTextValidCodes><kx:Code Value='b'/></kx:BTextValidCodes>"),
                            set));
    EXPECT_EQ((std::vector<std::string>{
                  "3: 'kx:Code' element must have parent element of type 'kx:BTextValidCodes'.",
                  "3: Missing closing tag for element 'kx:ContentInfo'."}),
              reader.errors);
    EXPECT_EQ("name=Set\ntitle=\nabstract=\ncodes=b;", SetText(set));
}

// The places of the token stack serve one element after another: an ignored element
// between two tags leaves the second neither its name nor the first's object, and a
// label inside the ignored element finds no holder (its end then meets the ignored
// element's token, by that element's own name).
TEST(XMLDefReaderFrame, AnElementReadInThePlaceOfAnotherSeesOnlyItsOwnToken)
{
    ReportingReader reader;
    reader.KeepReading();
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    EXPECT_TRUE(reader.Read(Document("<kx:Tags>\n"
                                     "<kx:Tag ID='A'><kx:DisplayLabel Value='a'/></kx:Tag>\n"
                                     "<kx:Extension><kx:DisplayLabel Value='x'/></kx:Extension>\n"
                                     "<kx:Tag ID='B'><kx:DisplayLabel Value='b'/></kx:Tag>\n"
                                     "<kx:Tag ID='C'/>\n"
                                     "</kx:Tags>"),
                            set));
    EXPECT_EQ(std::vector<std::string>{"4: XML element 'kx:Extension' is ignored."}, reader.warnings);
    EXPECT_EQ((std::vector<std::string>{
                  "4: 'kx:DisplayLabel' element must have parent element of type 'kx:Tag' or 'kx:Segment' or "
                  "'kx:IndexSection' or 'kx:FrameDef' or 'kx:IndexDef' or 'kx:FieldDef' or 'kx:BlockDef'.",
                  "4: Missing closing tag for element 'kx:Extension'."}),
              reader.errors);
    for (const auto& [id, label] : {std::pair{u"A", "a"}, {u"B", "b"}, {u"C", ""}}) {
        TagPtr tag;
        ASSERT_TRUE(set->FindTag(id, tag)) << label;
        EXPECT_EQ(label, Narrowed(tag->GetDisplayLabel(LCID_KELMAR_DEFAULT)));
    }
}

// Entities that expand ten times a level: the parser's error on a later expansion,
// raised by the reader, ends the read cleanly (an entity's first expansion runs in a
// parser context that is gone by then), in a document of any root and in a
// definition document alike.
TEST(XMLDefReaderFrame, NestedEntitiesThatExpandTooFarFailWithTheParsersError)
{
    const std::string entities = KelmarTest::NestedEntities();
    const FailureCase cases[] = {
        {entities + "<x>&l3;</x>", "1: Detected an entity reference loop"},
        {entities + Document("<kx:ContentInfo><kx:Title>&l3;</kx:Title></kx:ContentInfo>"),
         "2: Detected an entity reference loop"},
    };
    for (const FailureCase& c : cases)
        EXPECT_EQ(c.failure, ReadFailure(c.xml)) << c.xml;
}

// The integer attributes (languages, counts) read as Textura's reader with automatic
// radix reads them, the plain decimal and "0x" forms that are read directly included.
// The parser hands one name object for every occurrence of a name in a parse, and an
// element's attributes are found by it after the name's first time. The names here come
// in many orders and subsets, and kinds share some at other places of their lists
// ("DisplayType" is a tag's fourth name and a field definition's third): in one
// document every element reads as it reads alone, where each of its names is new.
TEST(XMLDefReader, AttributesFoundByTheirNameObjectsReadAsByTheirText)
{
    const std::string tags[] = {
        "ID='T0' Type='Integer' Size='5' DisplayType='Memo'",
        "DisplayType='ComboBox' ComboBoxStyle='Simple' ID='T1' Type='Integer'",
        "Size='7' ReadOnly='true' ID='T2'",
        "ID='T3'",
        "ReadOnly='true' Size='9' Type='Float' ID='T4' IgnoreCRLF='Yes'",
        "ThesaurusName='Places' AllowEditing='no' ID='T5' DisplayType='Memo'",
    };
    const std::string fields[] = {
        "Tag='T1' ReadOnly='true' MaxOccurs='3'",
        "DisplayType='Memo' Tag='T2'",
        "MaxOccurs='2' DisplayType='ComboBox' ComboBoxStyle='Simple' Tag='T3'",
        "Tag='T4'",
        "AllowEditing='no' Tag='T5' Required='true'",
    };
    const std::string labels[] = {
        "<kx:DisplayLabel Language='0x407' Value='Eins'/>",
        "<kx:DisplayLabel Value='Two' Language='0x409'/><kx:DisplayLabel Language='0x407' Value='Zwei'/>",
        "",
    };
    const auto label = [&](std::size_t i) { return labels[i % std::size(labels)]; };
    const auto tag = [&](std::size_t i) { return "<kx:Tag " + tags[i] + ">" + label(i) + "</kx:Tag>"; };
    const auto field = [&](std::size_t i) {
        return "<kx:FieldDef " + fields[i] + ">" + label(i + 1) + "</kx:FieldDef>";
    };
    const auto segment = [](const std::string& id, const std::string& fieldDefs) {
        return "<kx:Segment ID='" + id + "' KeyTag='T0'><kx:FieldDefs>" + fieldDefs +
               "</kx:FieldDefs></kx:Segment>";
    };
    const auto read = [](const std::string& body, const DefinitionSetPtr& into) {
        Holdwell::AutoObjectBase<XMLDefReader> reader(false);
        return ReadFailure(reader, Document(body), into);
    };
    std::string plainTags;
    for (std::size_t i = 0; i < std::size(tags); ++i)
        plainTags += "<kx:Tag ID='T" + std::to_string(i) + "'/>";

    std::string allTags, allFields;
    for (std::size_t i = 0; i < std::size(tags); ++i)
        allTags += tag(i);
    for (std::size_t i = 0; i < std::size(fields); ++i)
        allFields += field(i);
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    ASSERT_EQ("read", read("<kx:Tags>" + allTags + "</kx:Tags><kx:Segments>" + segment("S1", allFields) +
                               segment("S2", allFields) + "</kx:Segments>",
                           set));

    for (std::size_t i = 0; i < std::size(tags); ++i) {
        const DefinitionSetPtr alone = CreateDefinitionSet(false);
        ASSERT_EQ("read", read("<kx:Tags>" + tag(i) + "</kx:Tags>", alone));
        const Textura::StringT<char16_t> id = S(U16("T" + std::to_string(i)));
        TagPtr expected, together;
        ASSERT_TRUE(alone->FindTag(id, expected));
        ASSERT_TRUE(set->FindTag(id, together));
        EXPECT_EQ(Written(*expected), Written(*together)) << tags[i];
    }
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        const DefinitionSetPtr alone = CreateDefinitionSet(false);
        ASSERT_EQ("read", read("<kx:Tags>" + plainTags + "</kx:Tags><kx:Segments>" + segment("S1", field(i)) +
                                   "</kx:Segments>",
                               alone));
        const std::string id = "T" + std::to_string(i + 1);
        FieldDefPtr expected;
        ASSERT_TRUE(alone->FindFieldDef(S(U16("/S1/" + id)), expected));
        for (const std::string segmentID : {"S1", "S2"}) {
            FieldDefPtr together;
            ASSERT_TRUE(set->FindFieldDef(S(U16("/" + segmentID + "/" + id)), together));
            EXPECT_EQ(Written(*expected), Written(*together)) << fields[i] << " in " << segmentID;
        }
    }

    // A name that no list holds is refused at every element, also beside names that
    // were found by their objects.
    ReportingReader reporting;
    reporting.KeepReading();
    reporting.Read(Document("<kx:Tags>\n<kx:Tag ID='A' Colour='red'/>\n<kx:Tag Colour='blue' ID='B'/>\n"
                            "<kx:Tag ID='C' Size='3' Colour='red'/></kx:Tags>"),
                   CreateDefinitionSet(false));
    const std::string refused = ": Unrecognized attribute 'Colour' of 'kx:Tag' element.";
    std::vector<std::string> refusals; // without the reports that follow from each
    for (const std::string& error : reporting.errors) {
        if (error.find(refused) != std::string::npos)
            refusals.push_back(error);
    }
    EXPECT_EQ((std::vector<std::string>{"3" + refused, "4" + refused, "5" + refused}), refusals);
}

// A start tag of the very names of the one before, in their order, takes its texts as
// that one's entries say: each tag below, read among the others in one parse, is read
// as when it stands alone, whatever shape came before it; and a name that no list holds
// is refused also where the names before it are those of the last start tag.
TEST(XMLDefReader, AStartTagOfTheLastOnesNamesReadsAsByItsNames)
{
    const std::string labels[] = {
        "Language='0x407' Value='A'",
        "Language='0x409' Value='B'", // the names of the last
        "Value='C' Language='0x407'", // the same names in another order
        "Value='D' Language='0x409'",
        "Value='E'",
        "Language='0x409'", // as many names, another one: the entry goes
        "Language='0x407' Value='F' Abbreviation='f'",
        "Language='0x407' Value=''", // empty counts as absent
        "Language='0x407' Value='G'",
        "Language='0x409' Value='H'",
    };
    const std::string tags[] = {
        "ID='T0' Type='Integer' Size='5' DisplayType='Memo'",
        "ID='T1' Type='Integer' Size='6' DisplayType='Edit'",
        "ID='T2' Size='7' Type='Float' DisplayType='Memo'",
        "ID='T3' Type='Float' Size='8' DisplayType='Memo' ReadOnly='true'", // more than a shape keeps
        "ID='T4' Type='Float' Size='9' DisplayType='Memo' ReadOnly='false'",
        "ID='T5' Type='Integer'",
        "ID='T6' Type='Integer'",
        "Type='Integer' ID='T7'",
        "ID='T8' Type='Integer'",
        "ID='T9' Size='3'",
    };
    const auto tag = [&](std::size_t i) {
        return "<kx:Tag " + tags[i] + "><kx:DisplayLabel " + labels[i] + "/></kx:Tag>";
    };
    const auto read = [](const std::string& tagElements, const DefinitionSetPtr& into) {
        Holdwell::AutoObjectBase<XMLDefReader> reader(false);
        return ReadFailure(reader, Document("<kx:Tags>" + tagElements + "</kx:Tags>"), into);
    };
    std::string all;
    for (std::size_t i = 0; i < std::size(tags); ++i)
        all += tag(i);
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    ASSERT_EQ("read", read(all + all, set)); // the second time each follows its own shape
    for (std::size_t i = 0; i < std::size(tags); ++i) {
        const DefinitionSetPtr alone = CreateDefinitionSet(false);
        ASSERT_EQ("read", read(tag(i), alone));
        const Textura::StringT<char16_t> id = S(U16("T" + std::to_string(i)));
        TagPtr expected, together;
        ASSERT_TRUE(alone->FindTag(id, expected));
        ASSERT_TRUE(set->FindTag(id, together));
        EXPECT_EQ(Written(*expected), Written(*together)) << tags[i] << " / " << labels[i];
    }

    ReportingReader reporting;
    reporting.KeepReading();
    reporting.Read(Document("<kx:Tags>\n<kx:Tag ID='A' Size='3'/>\n<kx:Tag ID='B' Colour='red'/>\n"
                            "<kx:Tag ID='C' Size='3'/>\n<kx:Tag ID='D' Size='3' Colour='red'/>\n"
                            "<kx:Tag ID='E'/>\n<kx:Tag Colour='red'/></kx:Tags>"),
                   CreateDefinitionSet(false));
    const std::string refused = ": Unrecognized attribute 'Colour' of 'kx:Tag' element.";
    std::vector<std::string> refusals;
    for (const std::string& error : reporting.errors) {
        if (error.find(refused) != std::string::npos)
            refusals.push_back(error);
    }
    EXPECT_EQ((std::vector<std::string>{"4" + refused, "6" + refused, "8" + refused}), refusals);
}

// Names made for the reader by hand, in the parser's form: each object stays as it is
// until the test gives it another name.
struct HandName
{
    std::string qName, localName, uri;
    std::u16string qName16, localName16, uri16;

    void Set(const std::string& q, const std::string& space = "")
    {
        qName = q;
        localName = q.substr(q.find(':') + 1);
        uri = space;
        qName16 = U16(qName);
        localName16 = U16(localName);
        uri16 = U16(uri);
    }
    platform::xml::Utf8Name Bytes() const { return {qName, localName, uri, qName16, localName16, uri16}; }
};

// A later parse may hand a name object of the last one's address with another name: what
// an attribute name found in one parse is forgotten at its end.
TEST(XMLDefReader, ANameObjectOfTheLastParseIsFoundByItsTextAgain)
{
    Holdwell::AutoObjectBase<XMLDefReader> reader(false);
    XMLDefReaderImpl& impl = reader.GetContentHandler();
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    impl.SetDefinitionSet(set);
    HandName root, tags, tag, declaration, name, attribute;
    root.Set("kx:DefinitionSet", NameSpace());
    tags.Set("kx:Tags", NameSpace());
    tag.Set("kx:Tag", NameSpace());
    declaration.Set("xmlns:kx");
    name.Set("Name");
    const platform::xml::Utf8Name rootName = root.Bytes(), tagsName = tags.Bytes(), tagName = tag.Bytes(),
                                  declarationName = declaration.Bytes(), nameName = name.Bytes();
    const std::string space = NameSpace();
    const platform::xml::Utf8Attributes::Item rootItems[] = {{&declarationName, space}, {&nameName, "Set"}};
    const platform::xml::Utf8Attributes none;

    // The tag's one attribute has this name object in every parse.
    platform::xml::Utf8Name attributeName;

    // One parse: the root, "kx:Tags" and a tag with one attribute.
    const auto parse = [&](const std::string& text, const std::string& value) {
        attribute.Set(text);
        attributeName = attribute.Bytes();
        const platform::xml::Utf8Attributes::Item tagItems[] = {{&attributeName, value}};
        const std::string raised = KelmarTest::RaisedTextOr(
            [&] {
                impl.StartElementBytes(rootName, platform::xml::Utf8Attributes(rootItems, 2));
                impl.StartElementBytes(tagsName, none);
                impl.StartElementBytes(tagName, platform::xml::Utf8Attributes(tagItems, 1));
                impl.EndElementBytes(tagName);
                impl.EndElementBytes(tagsName);
                impl.EndElementBytes(rootName);
            },
            "read");
        impl.Reset(); // as the end of every parse
        return raised;
    };
    EXPECT_EQ("read", parse("ID", "A"));
    EXPECT_EQ(1, set->GetTagCount());
    EXPECT_EQ("Unrecognized attribute 'Colour' of 'kx:Tag' element.", parse("Colour", "red"));
    EXPECT_EQ(1, set->GetTagCount());
}

// The byte comparison of element names answers as memcmp for every length around the
// word sizes it uses, for equal texts and for texts that differ in any one byte (also
// in the high bit), each text standing in a larger buffer as the parser's names do.
TEST(XMLDefReader, NameBytesCompareAsMemcmpAtEveryLengthAndPlace)
{
    for (std::size_t n = 0; n <= 24; ++n) {
        std::string a(n + 8, 'k'), b(n + 8, 'k');
        for (std::size_t i = 0; i < n; ++i)
            a[i] = b[i] = static_cast<char>('a' + i % 26);
        EXPECT_TRUE(Private::SameBytes(a.data(), b.data(), n)) << n;
        for (std::size_t at = 0; at < n; ++at) {
            for (const char change : {'\x01', '\x80'}) {
                std::string c = b;
                c[at] = static_cast<char>(c[at] ^ change);
                EXPECT_FALSE(Private::SameBytes(a.data(), c.data(), n)) << n << " at " << at;
                EXPECT_FALSE(Private::SameBytes(c.data(), a.data(), n)) << n << " at " << at;
            }
        }
        // What lies past the texts takes no part.
        b[n] = 'z';
        EXPECT_TRUE(Private::SameBytes(a.data(), b.data(), n)) << n;
    }
}

TEST(XMLDefReader, IntegerAttributesReadAsTheNumberReaderReadsThem)
{
    const char16_t* const texts[] = {u"0",     u"7",          u"1033",      u"999999999", u"1234567890",
                                     u"0x409", u"0x407",      u"0xFfA0",    u"0xfffffff", u"0x7fffffff",
                                     u"0x",    u"0x12g",      u"012",       u"08",        u"16r1F",
                                     u"-5",    u" 42",        u"42 ",       u"4a",        u"",
                                     u"0X10",  u"2147483647", u"2147483648"};
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        const Textura::LightStringT<char16_t> view(texts[i]);
        int expected = -12345;
        Textura::StringIteratorT<char16_t> it(view.c_str(), view.Length());
        const bool expectedRead = it.GetInt(expected, 0);
        int value = -12345;
        EXPECT_EQ(expectedRead, Private::ReadXMLInt(view, value)) << "text " << i;
        EXPECT_EQ(expected, value) << "text " << i;
    }
}

TEST(XMLDefReader, IntegerAttributesReadFromTheParsersBytesAsFromTheirUtf16Form)
{
    // The plain forms and every way out of them, also through characters beyond ASCII
    // (a fullwidth digit, a letter of two bytes, a sign of three).
    const char* const texts[] = {"0",
                                 "7",
                                 "1033",
                                 "999999999",
                                 "1234567890",
                                 "0x409",
                                 "0xFfA0",
                                 "0x",
                                 "0x12g",
                                 "012",
                                 "08",
                                 "16r1F",
                                 "-5",
                                 " 42",
                                 "42 ",
                                 "",
                                 "0X10",
                                 "2147483648",
                                 "99999999999",
                                 "0x\xEF\xBC\x94",
                                 "1\xC3\xA9",
                                 "\xE2\x82\xAC\x35", // a euro sign, then "5"
                                 "\xEF\xBC\x91\xEF\xBC\x92"};
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        const std::string bytes = texts[i];
        std::u16string wide(bytes.size(), u'\0');
        wide.resize(platform::xml::WidenUtf8(bytes, wide.data()));
        int expected = -12345;
        const bool expectedRead = Private::ReadXMLInt(
            Textura::LightStringT<char16_t>(wide.data(), static_cast<int>(wide.size())), expected);
        int value = -12345;
        EXPECT_EQ(expectedRead, Private::ReadXMLInt(std::string_view(bytes), value)) << "text " << i;
        EXPECT_EQ(expected, value) << "text " << i;
    }
}

// A language is read as the integer reader reads its bytes, also where the reading of
// "0x" and hexadecimal digits gives up: past seven digits, at the characters beside the
// digits and letters (and those one bit from them), at a byte beyond ASCII.
TEST(XMLDefReader, LanguagesReadAsTheIntegerReaderReadsThem)
{
    const char* const texts[] = {"0x409",       "0x407",      "0xFfA0",
                                 "0xfffffff",   "0x7fffffff", "0x80000000",
                                 "0x100000000", "0x",         "0x0",
                                 "0xA",         "0xf",        "0x12g",
                                 "0x12G",       "0x@",        "0x`",
                                 "0x/",         "0x:",        "0x[",
                                 "0x{",         "0x 1",       "0x-1",
                                 "0X409",       "0x409 ",     "x409",
                                 "00x1",        "0x\xC3\xA9", "0x4\xEF\xBC\x91",
                                 "1033",        "",           "de"};
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        const std::string bytes = texts[i];
        int read = -12345;
        const bool expectedRead = Private::ReadXMLInt(std::string_view(bytes), read);
        const unsigned long expected = expectedRead ? static_cast<std::uint32_t>(read) : 77ul;
        platform::xml::Utf8Name name;
        name.qName16 = u"Language";
        const platform::xml::Utf8Attributes::Item items[] = {{&name, bytes}};
        const Private::XMLDefAttributes a(u"kx:DisplayLabel", platform::xml::Utf8Attributes(items, 1),
                                          {u"Language"});
        unsigned long language = 77;
        EXPECT_EQ(expectedRead, a.ReadLanguage(u"Language", language)) << "text " << i;
        EXPECT_EQ(expected, language) << "text " << i;
    }
}

} // namespace
