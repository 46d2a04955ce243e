#include "KelmarDef_XMLDefReaderTestSupport.h"

#include <KelmarDef_Tag.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/TreePaths.h>

#include <gtest/gtest.h>

using namespace KelmarDef;
using namespace KelmarDefTest;

namespace {

// One row of a table. Successes and failures have the same shape because the helpers return the
// report in place of the written text.
struct Case
{
    std::string xml;      // a part of the document
    std::string expected; // what it reads to, or "<line>: <report>"
};

// The tag "T" that a "kx:Tag" with these attributes and children reads to, as it writes
// itself; the report of a failed read. The tag's start tag is on line 3.
std::string TagRead(const std::string& attributes, const std::string& children = "",
                    const DefinitionSetPtr& set = CreateDefinitionSet(false))
{
    // Reader and, by default, set are new for each call: the default argument is evaluated anew
    // every time, so no row sees the tag "T" of the row before. A caller that wants to look into
    // the set afterwards passes its own.
    Holdwell::AutoObjectBase<XMLDefReader> reader(false);
    const std::string failure = ReadFailure(
        reader, Document("<kx:Tags>\n<kx:Tag ID='T'" + attributes + ">" + children + "</kx:Tag></kx:Tags>"),
        set);
    // ReadFailure answers "read" when nothing failed; any other answer is the report and is handed
    // on as the result.
    if (failure != "read")
        return failure;
    TagPtr tag;
    return set->FindTag(u"T", tag) ? Unix(Written(*tag)) : "no tag";
}

std::string Invalid(const std::string& attribute, const std::string& value,
                    const std::string& element = "kx:Tag")
{
    return "3: Attribute '" + attribute + "' of element '" + element + "' may not have value '" + value +
           "'.";
}

TEST(XMLDefReaderTags, AttributesInTheOrderOfTheirChecks)
{
    // What a tag writes when all its values are defaults. Rows that expect it show that the value
    // was accepted and equals the default, as Size 0, AllowEditing 'yes' or a ThesaurusName of
    // blanks do.
    const std::string plain = "<kx:Tag ID=\"T\"/>";
    // The writer normalises, so input and expectation differ: 0x20 comes out as 32,
    // ReadOnly='true' as its inverse AllowEditing="false", and groups in sorted order, "Editors;
    // Admins" as "Admins,Editors". A Memo tag writes no Size even if one was given. AllowEditing
    // and ReadOnly are refused together even when they agree, as 'yes' and 'no' do.
    const Case cases[] = {
        {" Size='0x20'", "<kx:Tag ID=\"T\" Size=\"32\"/>"},
        {" Size='0'", plain},
        {" Size='-1'", Invalid("Size", "-1")},
        {" Size='many'", Invalid("Size", "many")},
        {" DisplayType='Memo' Size='80'", "<kx:Tag ID=\"T\" DisplayType=\"Memo\"/>"},
        {" Type='Integer' DisplayType='ComboBox' ComboBoxStyle='Simple'",
         "<kx:Tag ID=\"T\" Type=\"Integer\" DisplayType=\"ComboBox\" ComboBoxStyle=\"Simple\"/>"},
        {" Type='text'", Invalid("Type", "text")},
        {" DisplayType='dtEdit'", Invalid("DisplayType", "dtEdit")},
        {" ComboBoxStyle='dropdown'", Invalid("ComboBoxStyle", "dropdown")},
        {" AllowEditing='groups(Editors; Admins)'",
         "<kx:Tag ID=\"T\" AllowEditing=\"GROUPS(Admins,Editors)\"/>"},
        {" AllowEditing='GROUPS()'", Invalid("AllowEditing", "GROUPS()")},
        {" AllowEditing='GRO'", Invalid("AllowEditing", "GRO")},
        {" AllowEditing='yes'", plain},
        {" AllowEditing='no'", "<kx:Tag ID=\"T\" AllowEditing=\"false\"/>"},
        {" ReadOnly='false'", plain},
        {" ReadOnly='true'", "<kx:Tag ID=\"T\" AllowEditing=\"false\"/>"},
        {" ReadOnly='maybe'", Invalid("ReadOnly", "maybe")},
        {" AllowEditing='yes' ReadOnly='no'", "3: Combination of values of attributes 'AllowEditing' and "
                                              "'ReadOnly' is not valid in element 'kx:Tag'."},
        {" IgnoreCRLF='Yes'", "<kx:Tag ID=\"T\" IgnoreCRLF=\"true\"/>"},
        {" IgnoreCRLF='2'", "<kx:Tag ID=\"T\" IgnoreCRLF=\"true\"/>"},
        {" IgnoreCRLF='nothing'", plain},
        {" IgnoreCRLF='x'", Invalid("IgnoreCRLF", "x")},
        {" ThesaurusName='  '", plain},
        {" ThesaurusName='Places'", "<kx:Tag ID=\"T\" ThesaurusName=\"Places\"/>"},
        {" Colour='red'", "3: Unrecognized attribute 'Colour' of 'kx:Tag' element."},
        // Several faults: the first check to fail reports.
        {" Type='text' Size='-1'", Invalid("Type", "text")},
        {" Size='-1' AllowEditing='GRO'", Invalid("Size", "-1")},
        {" AllowEditing='GRO' ReadOnly='yes'", Invalid("AllowEditing", "GRO")},
    };
    // The row's input is added to a failure's message, since the loop goes on after a mismatch and
    // the expected text alone would not tell which row it was.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, TagRead(c.xml)) << c.xml;

    EXPECT_EQ("2: Missing attribute 'ID' for element 'kx:Tag'.",
              ReadFailure(Document("<kx:Tags><kx:Tag/></kx:Tags>")));
}

TEST(XMLDefReaderTags, WhatTheAttributesLeaveInTheTag)
{
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    // Only the filled set matters here; the returned text would show neither the size nor the
    // order in which the groups were given.
    TagRead(" DisplayType='Memo' Size='80' AllowEditing='groups(Editors; Admins)'", "", set);
    TagPtr tag;
    ASSERT_TRUE(set->FindTag(u"T", tag));
    // The size is kept although the writer leaves it out for a Memo tag, so a change of display
    // type later could bring it back.
    EXPECT_EQ(80, tag->GetSize());
    EXPECT_EQ(etGroupsAllowedToEdit, tag->GetAllowEditing());
    std::vector<std::string> groups;
    // The cast is unchecked: it relies on the tags that the reader puts into this set being
    // TagImpl objects.
    for (const auto& group : static_cast<TagImpl&>(*tag).GetGroupsAllowedToEdit())
        groups.push_back(Narrowed(group));
    // The tag keeps the groups in the order of the attribute; the sorting seen in the written form
    // is not done here.
    EXPECT_EQ((std::vector<std::string>{"Editors", "Admins"}), groups);

    // A tag whose last check fails is in the set already.
    EXPECT_EQ(Invalid("IgnoreCRLF", "x"), TagRead(" Type='Float' IgnoreCRLF='x'", "", set));
    // The tag has to be looked up again, because the pointer still holds the one from the first
    // read. Type Float shows that the second read replaced that tag: had the old "T" stayed in the
    // set, the new one would have been dropped as a duplicate.
    ASSERT_TRUE(set->FindTag(u"T", tag));
    EXPECT_EQ(ttFloat, tag->GetType());
}

TEST(XMLDefReaderTags, ARepeatedIDIsDroppedAndOneInAnotherCaseKept)
{
    ReportingReader reader;
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    EXPECT_TRUE(reader.Read(Document("<kx:Tags><kx:Tag ID='T' Type='Integer'/>\n"
                                     "<kx:Tag ID='T' Size='5'><kx:DisplayLabel Value='second'/>"
                                     "<kx:ListSource Type='none'/></kx:Tag>\n"
                                     "<kx:Tag ID='TITLE'/>\n<kx:Tag ID='Title'/></kx:Tags>"),
                            set));
    EXPECT_EQ((std::vector<std::string>{
                  "3: Duplicate tag definition: 'T'",
                  "5: Duplicate tag definitions (case-insensitive comparison): 'TITLE' and 'Title'"}),
              reader.warnings);
    EXPECT_TRUE(reader.errors.empty());
    EXPECT_EQ(3, set->GetTagCount());
    TagPtr tag;
    ASSERT_TRUE(set->FindTag(u"T", tag));
    // Size, label and list source of the dropped tag must not reach the tag that was kept. Its
    // child elements are still read, and without a complaint about a missing parent.
    EXPECT_EQ("<kx:Tag ID=\"T\" Type=\"Integer\"/>", Written(*tag));
    EXPECT_TRUE(set->FindTag(u"Title", tag));
    EXPECT_TRUE(set->FindTag(u"TITLE", tag));
    // Ignoring case, the first of the two answers and both count; the dropped T counts once.
    ASSERT_TRUE(set->FindTagIgnoreCase(u"title", tag));
    EXPECT_EQ(u"TITLE", Textura::ToStdString(tag->GetID()));
    EXPECT_EQ(2, set->GetTagIDCount(u"tItLe"));
    EXPECT_EQ(1, set->GetTagIDCount(u"t"));
    // Taking the first out leaves the second as the answer in any case.
    TagPtr first;
    // The exact look-up is needed to get hold of "TITLE" itself, because RemoveTag takes the tag
    // and not an ID.
    ASSERT_TRUE(set->FindTag(u"TITLE", first));
    EXPECT_TRUE(set->RemoveTag(first));
    ASSERT_TRUE(set->FindTagIgnoreCase(u"TITLE", tag));
    EXPECT_EQ(u"Title", Textura::ToStdString(tag->GetID()));
    EXPECT_EQ(1, set->GetTagIDCount(u"title"));
}

TEST(XMLDefReaderTags, ListSources)
{
    // The type is matched in any case and written in one spelling, a missing language becomes
    // 0x409, and an item without a value is written with an empty one.
    const std::string enumList = "<kx:Tag ID=\"T\">\n"
                                 "  <kx:ListSource Language=\"0x409\" Type=\"Enum\">\n"
                                 "    <kx:Item Value=\"a\"/>\n"
                                 "    <kx:Item Value=\"\"/>\n"
                                 "  </kx:ListSource>\n"
                                 "</kx:Tag>";
    // Wraps a single list source the way the tag writes it, indented by two blanks on a line of
    // its own.
    const auto only = [](const std::string& listSource) {
        return "<kx:Tag ID=\"T\">\n  " + listSource + "\n</kx:Tag>";
    };
    // Known attributes and items that the chosen type has no use for are dropped silently: 'NONE'
    // loses its SqlSource, 'sql' its items. An attribute that the element does not know is an
    // error. For 'sql', either SqlSource or Table is given, not both, and Table with PrimaryKey
    // but without DisplayColumns is inconsistent. ShowNulls is written only when false.
    const Case cases[] = {
        {"<kx:ListSource Type='eNuM'><kx:Item Value='a'/><kx:Item/></kx:ListSource>", enumList},
        {"<kx:ListSource Type='NONE' Language='0x407' SqlSource='ignored'/>",
         only("<kx:ListSource Language=\"0x407\" Type=\"None\"/>")},
        {"<kx:ListSource Type='sql' SqlSource='SELECT A' Filter='B=1' ShowNulls='no'><kx:Item "
         "Value='x'/></kx:ListSource>",
         only("<kx:ListSource Language=\"0x409\" Type=\"SQL\" SqlSource=\"SELECT A\" Filter=\"B=1\" "
              "ShowNulls=\"false\"/>")},
        {"<kx:ListSource Type='Sql' Table='P' PrimaryKey='K' DisplayColumns='A,B' SortColumns='A' "
         "ShowNulls='yes'/>",
         only("<kx:ListSource Language=\"0x409\" Type=\"SQL\" Table=\"P\" PrimaryKey=\"K\" "
              "DisplayColumns=\"A,B\" "
              "SortColumns=\"A\"/>")},
        // Unreadable language and show-nulls values keep their defaults.
        {"<kx:ListSource Type='sql' SqlSource='S' Language='de' ShowNulls='perhaps'/>",
         only("<kx:ListSource Language=\"0x409\" Type=\"SQL\" SqlSource=\"S\"/>")},
        // A second list of one language replaces the first: 0x407 and 1031 are one.
        {"<kx:ListSource Type='enum' Language='0x407'/><kx:ListSource Type='none' Language='1031'/>",
         only("<kx:ListSource Language=\"0x407\" Type=\"None\"/>")},
        {"<kx:ListSource/>", Invalid("Type", "", "kx:ListSource")},
        {"<kx:ListSource Type='list'/>", Invalid("Type", "list", "kx:ListSource")},
        {"<kx:ListSource Type='sql' SqlSource='S' Table='P'/>",
         "3: Inconsistent attributes in element 'kx:ListSource'."},
        {"<kx:ListSource Type='sql' Table='P' PrimaryKey='K'/>",
         "3: Inconsistent attributes in element 'kx:ListSource'."},
        {"<kx:ListSource Type='none' Size='1'/>",
         "3: Unrecognized attribute 'Size' of 'kx:ListSource' element."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, TagRead("", c.xml)) << c.xml;

    // The parent is checked when the element is met, so a list source directly under "kx:Tags"
    // fails although its own attributes are in order.
    EXPECT_EQ("2: 'kx:ListSource' element must have parent element of type 'kx:Tag' or 'kx:FieldDef'.",
              ReadFailure(Document("<kx:Tags><kx:ListSource Type='none'/></kx:Tags>")));
}

// The names of a list source end up in statements as SQL destinations' do: each
// passes the same check at load, and a refused one is reported naming the field.
TEST(XMLDefReaderTags, ListSourceNamesThatCouldLeaveTheirQuotingAreRefused)
{
    // The report quotes just the refused name and gives the ID of the tag, here "T", as its field.
    const auto refused = [](const std::string& name) {
        return "3: SQL name '" + name +
               "' of 'T' is not allowed: it could change the statement it is used in.";
    };
    // Table and PrimaryKey are checked as one name each, so "K;DROP TABLE P" is refused whole.
    // Column lists are split at ";" and trimmed first: 'A; B--' is refused for "B--" and ' A ;{B}'
    // for "{B}". Sort columns are checked beside an SqlSource as well. In the last row the dot
    // passes, the empty part after the final ";" is no fault, and the list is kept as it was
    // given, its ";" written as a character reference.
    const Case cases[] = {
        {"<kx:ListSource Type='sql' Table='x} UNION SELECT PASSWORD FROM {USERS' PrimaryKey='K' "
         "DisplayColumns='A'/>",
         refused("x} UNION SELECT PASSWORD FROM {USERS")},
        {"<kx:ListSource Type='sql' Table='P' PrimaryKey='K;DROP TABLE P' DisplayColumns='A'/>",
         refused("K;DROP TABLE P")},
        {"<kx:ListSource Type='sql' Table='P' PrimaryKey='K' DisplayColumns='A; B--'/>", refused("B--")},
        {"<kx:ListSource Type='sql' Table='P' PrimaryKey='K' DisplayColumns='A' SortColumns=' A ;{B}'/>",
         refused("{B}")},
        {"<kx:ListSource Type='sql' SqlSource='P.A' SortColumns='A;B\"'/>", refused("B\"")},
        // Column lists are separated by ";".
        {"<kx:ListSource Type='sql' Table='dbo.P' PrimaryKey='K' DisplayColumns='A; B;' SortColumns='B;A'/>",
         "<kx:Tag ID=\"T\">\n  <kx:ListSource Language=\"0x409\" Type=\"SQL\" Table=\"dbo.P\" "
         "PrimaryKey=\"K\" "
         "DisplayColumns=\"A&#x3b; B&#x3b;\" SortColumns=\"B&#x3b;A\"/>\n</kx:Tag>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, TagRead("", c.xml)) << c.xml;
}

TEST(XMLDefReaderDisplayTexts, LabelsAndHintsPerLanguage)
{
    // The texts bring their own indentation and line ends, so one expectation can hold several of
    // them.
    const auto with = [](const std::string& texts) { return "<kx:Tag ID=\"T\">\n" + texts + "</kx:Tag>"; };
    // A tag holds one label per language and the later one wins. 0x407 and 1031 are the same
    // language, so a second label with an empty or missing value takes the first away and the tag
    // is written without children. A language that cannot be read, such as 'x', counts as 0x409.
    // Under a tag, "Abbreviation" is accepted on a label and ignored, but on a hint it is an
    // unknown attribute.
    const Case cases[] = {
        {"<kx:DisplayLabel Value='a'/><kx:DisplayLabel Language='0x409' Value='b'/>",
         with("  <kx:DisplayLabel Language=\"0x409\" Value=\"b\"/>\n")},
        {"<kx:DisplayLabel Language='0x407' Value='a'/><kx:DisplayLabel Language='1031'/>",
         "<kx:Tag ID=\"T\"/>"},
        {"<kx:DisplayLabel Language='0x407' Value='a'/><kx:DisplayLabel Language='1031' Value=''/>",
         "<kx:Tag ID=\"T\"/>"},
        // "Abbreviation" counts only under an enumeration item.
        {"<kx:DisplayLabel Language='x' Value='L' Abbreviation='l'/><kx:DisplayHint Language='0x407' "
         "Value='H'/>",
         with("  <kx:DisplayLabel Language=\"0x409\" Value=\"L\"/>\n"
              "  <kx:DisplayHint Language=\"0x407\" Value=\"H\"/>\n")},
        {"<kx:DisplayHint Value='H' Abbreviation='h'/>",
         "3: Unrecognized attribute 'Abbreviation' of 'kx:DisplayHint' element."},
        {"<kx:DisplayLabel Value='L' Size='3'/>",
         "3: Unrecognized attribute 'Size' of 'kx:DisplayLabel' element."},
        {"<kx:EmptyDisplay Value='-'/>",
         "3: 'kx:EmptyDisplay' element must have parent element of type 'kx:FieldDef'."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, TagRead("", c.xml)) << c.xml;

    // The message lists the permitted parents in a fixed order and is compared whole, so a new
    // parent type for labels or hints changes these texts too.
    EXPECT_EQ("3: 'kx:DisplayLabel' element must have parent element of type 'kx:Tag' or 'kx:Segment' or "
              "'kx:IndexSection' or 'kx:FrameDef' or 'kx:IndexDef' or 'kx:FieldDef' or 'kx:BlockDef'.",
              ReadFailure(Document("<kx:Views>\n<kx:DisplayLabel Value='x'/></kx:Views>")));
    EXPECT_EQ("2: 'kx:DisplayHint' element must have parent element of type 'kx:Tag' or 'kx:FieldDef'.",
              ReadFailure(Document("<kx:Tags><kx:DisplayHint Value='x'/></kx:Tags>")));
}

// The delimiter rules and enumeration types a part of a document reads to, as they
// write themselves.
std::string Rules(const std::string& body)
{
    // Set and reader are new for each row, since a rule or type left from another row would show
    // in the text.
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    Holdwell::AutoObjectBase<XMLDefReader> reader(false);
    const std::string failure = ReadFailure(reader, Document(body), set);
    if (failure != "read")
        return failure;
    const std::string text = SetText(set);
    // Cuts off the head of the text: six characters for "codes=" and one for the line break after
    // it. This fits only while the line of codes is empty, so a body read through here must not
    // fill it.
    return text.substr(text.find("codes=") + 7);
}

TEST(XMLDefReaderRules, DelimiterRulesAndEnumerationTypes)
{
    // Repeated delimiters collapse, ',;,' to ",;", and NoBlank is the default that is not written.
    // Unlike the type of a list source, DelimiterMode is matched with its case. Items are written
    // in order of value: 'abc' reads as 0 and so comes before 0x10, which is 16, while -1 is
    // refused. Type IDs are compared ignoring case, so the second type 'e' is dropped beside 'E'.
    // An item's label writes its abbreviation even when empty.
    const Case cases[] = {
        {"<kx:DelimiterRules><kx:DelimiterRule ID='A' Delimiters=',;,' DelimiterMode='Blank'/>"
         "<kx:DelimiterRule ID='B' DelimiterMode='NoBlank' Delimiters='-'/></kx:DelimiterRules>",
         "<kx:DelimiterRule ID=\"A\" DelimiterMode=\"Blank\" Delimiters=\",&#x3b;\"/>\n"
         "<kx:DelimiterRule ID=\"B\" Delimiters=\"-\"/>"},
        // A second rule whose ID differs only in case is dropped without a message.
        {"<kx:DelimiterRules><kx:DelimiterRule ID='Names' Delimiters=';'/>"
         "<kx:DelimiterRule ID='NAMES' Delimiters=','/></kx:DelimiterRules>",
         "<kx:DelimiterRule ID=\"Names\" Delimiters=\"&#x3b;\"/>"},
        {"<kx:DelimiterRules>\n<kx:DelimiterRule ID='A' DelimiterMode='blank'/></kx:DelimiterRules>",
         Invalid("DelimiterMode", "blank", "kx:DelimiterRule")},
        {"<kx:DelimiterRules>\n<kx:DelimiterRule Delimiters=','/></kx:DelimiterRules>",
         "3: Missing attribute 'ID' for element 'kx:DelimiterRule'."},
        {"<kx:EnumTypeDefs><kx:EnumTypeDef ID='E'><kx:EnumItem Value='0x10'/><kx:EnumItem Value='abc'>"
         "<kx:DisplayLabel Value='zero'/></kx:EnumItem></kx:EnumTypeDef></kx:EnumTypeDefs>",
         "<kx:EnumTypeDef ID=\"E\">\n"
         "  <kx:EnumItem Value=\"0\">\n"
         "    <kx:DisplayLabel Language=\"0x409\" Value=\"zero\" Abbreviation=\"\"/>\n"
         "  </kx:EnumItem>\n"
         "  <kx:EnumItem Value=\"16\"/>\n"
         "</kx:EnumTypeDef>"},
        // A repeated value keeps the second item; values 1 and 2 leave 0 empty.
        {"<kx:EnumTypeDefs><kx:EnumTypeDef ID='E'><kx:EnumItem Value='2'/><kx:EnumItem Value='1'>"
         "<kx:DisplayLabel Value='first' Abbreviation='f'/></kx:EnumItem><kx:EnumItem Value='1'>"
         "<kx:DisplayLabel Language='0x407' Value='eins' Abbreviation='e'/></kx:EnumItem></kx:EnumTypeDef>"
         "<kx:EnumTypeDef ID='e'><kx:EnumItem Value='5'/></kx:EnumTypeDef></kx:EnumTypeDefs>",
         "<kx:EnumTypeDef ID=\"E\">\n"
         "  <kx:EnumItem Value=\"1\">\n"
         "    <kx:DisplayLabel Language=\"0x407\" Value=\"eins\" Abbreviation=\"e\"/>\n"
         "  </kx:EnumItem>\n"
         "  <kx:EnumItem Value=\"2\"/>\n"
         "</kx:EnumTypeDef>"},
        // The largest value takes no more room than any other.
        {"<kx:EnumTypeDefs><kx:EnumTypeDef ID='E'><kx:EnumItem "
         "Value='0x7FFFFFFF'/></kx:EnumTypeDef></kx:EnumTypeDefs>",
         "<kx:EnumTypeDef ID=\"E\">\n  <kx:EnumItem Value=\"2147483647\"/>\n</kx:EnumTypeDef>"},
        {"<kx:EnumTypeDefs><kx:EnumTypeDef ID='E'>\n<kx:EnumItem "
         "Value='-1'/></kx:EnumTypeDef></kx:EnumTypeDefs>",
         Invalid("Value", "-1", "kx:EnumItem")},
        {"<kx:EnumTypeDefs><kx:EnumTypeDef ID='E'>\n<kx:EnumItem/></kx:EnumTypeDef></kx:EnumTypeDefs>",
         "3: Missing attribute 'Value' for element 'kx:EnumItem'."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Rules(c.xml)) << c.xml;
}

// An XML parser turns literal tabs and line breaks in an attribute into blanks, and only character
// references keep them. If the writer wrote these delimiters literally, they would come back as
// blanks and, repeats being dropped, as a single one.
TEST(XMLDefReaderRules, WhiteSpaceDelimitersReadBackAsWritten)
{
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    Holdwell::AutoObjectBase<XMLDefReader> reader(false);
    std::string xml =
        Document("<kx:DelimiterRules><kx:DelimiterRule ID='W' Delimiters='&#32;&#9;&#13;&#10;'/>"
                 "</kx:DelimiterRules>");
    // The first pass reads the references typed above, the second what the writer made of them;
    // the same checks apply to both.
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(reader.ReadFromString(Textura::LightStringT<char>(xml.c_str(), int(xml.size())), set));
        DelimiterRulePtr rule;
        ASSERT_TRUE(set->FindDelimiterRule(u"W", rule));
        EXPECT_EQ(u" \t\r\n", KelmarTest::Wide(rule->GetDelimitersAsString()));
        // Becomes the input of the next pass.
        xml = WrittenBack(set);
    }
}

TEST(XMLDefReaderRules, QuestionMarkRules)
{
    const std::string body =
        "<kx:QuestionMarkRules><kx:QuestionMarkRule Name='Q'>"
        "<kx:QuestionMark Search='a' Replace='1'/><kx:QuestionMark Search='a' Replace='2'/>"
        "<kx:QuestionMark Search='b'/></kx:QuestionMarkRule>\n"
        "<kx:QuestionMarkRule Name='Q'><kx:QuestionMark Search='c' Replace='3'/>"
        "</kx:QuestionMarkRule></kx:QuestionMarkRules>";
    EXPECT_EQ("3: QuestionMarkRule with name 'Q' already exist.", ReadFailure(Document(body)));

    // Reading on, the rule starts again empty.
    ReportingReader reader;
    // With errors kept, the repeated name is recorded and the read still ends as successful.
    reader.KeepReading();
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    EXPECT_TRUE(reader.Read(Document(body), set));
    EXPECT_EQ(std::vector<std::string>{"3: QuestionMarkRule with name 'Q' already exist."}, reader.errors);
    // The later rule wins here, unlike repeated tags and delimiter rules, where the first stays:
    // "a" and "b" of the first "Q" are gone.
    EXPECT_EQ("name=Set\ntitle=\nabstract=\ncodes=\nquestion marks Q: c=3", SetText(set));

    reader.errors.clear();
    // Cut at the break, the body holds just the first rule. The same set is read into again, and
    // "c" from the read before is gone. Within a rule the second replacement for 'a' counts, and
    // 'b', which has no Replace, gets an empty one.
    EXPECT_TRUE(reader.Read(Document(body.substr(0, body.find('\n')) + "</kx:QuestionMarkRules>"), set));
    EXPECT_EQ("name=Set\ntitle=\nabstract=\ncodes=\nquestion marks Q: a=2 b=", SetText(set));

    EXPECT_EQ(
        "2: 'kx:QuestionMark' element must have parent element of type 'kx:QuestionMarkRule'.",
        ReadFailure(Document("<kx:QuestionMarkRules><kx:QuestionMark Search='a'/></kx:QuestionMarkRules>")));
    // Search is required, while Replace may be missing, as for 'b' above.
    EXPECT_EQ("2: Missing attribute 'Search' for element 'kx:QuestionMark'.",
              ReadFailure(Document("<kx:QuestionMarkRules><kx:QuestionMarkRule Name='Q'><kx:QuestionMark/>"
                                   "</kx:QuestionMarkRule></kx:QuestionMarkRules>")));
}

// A set whose implementation does not answer for DefinitionSetImpl.
class ForeignSet : public DefinitionSetImpl
{
public:
    ForeignSet() : DefinitionSetImpl(false) {}

protected:
    // Refuses one interface ID and passes all others on, so the set works as usual through
    // IDefinitionSet and differs only for code that asks for the implementation class.
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        // COM requires the out pointer to be null when a query fails, so that a caller never picks
        // up a stale one.
        if (IsEqualGUID(iid, uuidT<DefinitionSetImpl>::uuid())) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        return DefinitionSetImpl::QueryInterface_(iid, object);
    }
};

TEST(XMLDefReaderRules, QuestionMarkRulesNeedTheLibrarysOwnSet)
{
    const Holdwell::CoPtr<ForeignSet> foreign(new Holdwell::UnknownImplT<ForeignSet>());
    // The plain upcast gets the interface without going through the query that this class answers
    // differently.
    const DefinitionSetPtr set(static_cast<IDefinitionSet*>(foreign.Get()), true);
    Holdwell::AutoObjectBase<XMLDefReader> reader(false);
    const std::string failure = ReadFailure(
        reader, Document("<kx:QuestionMarkRules><kx:QuestionMarkRule Name='Q'/></kx:QuestionMarkRules>"),
        set);
    // Only the first 23 characters, the length of the expected text, are compared; the rest of the
    // message is shown if they differ.
    EXPECT_EQ("2: Could not cast from ", failure.substr(0, 23)) << failure;
    // The set keeps its name although the read failed: the failure does not undo what was entered
    // before.
    EXPECT_EQ("Set", Narrowed(set->GetName()));
}

TEST(XMLDefReaderSample, EverySectionReadsWritesAndReadsBackToTheSameSet)
{
    const std::string path = KelmarTest::TreePath(KELMAR_TEST_DATA) + "/definition.xml";
    Holdwell::AutoObjectBase<XMLDefReader> reader(false);
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    ASSERT_TRUE(reader.ReadFromURL(S(U16(path)), set));
    // These numbers belong to definition.xml and change with it. They are needed beside the
    // comparison below, because a section that the reader lost in both reads would leave the two
    // texts equal.
    EXPECT_EQ(7, set->GetTagCount());
    EXPECT_EQ(3, set->GetDelimiterRuleCount());
    EXPECT_EQ(2, set->GetEnumTypeDefCount());
    // The ampersand has to be escaped when written, so this title also tests the escaping on the
    // way back.
    EXPECT_EQ("Finding aids & registers", Narrowed(set->GetTitle()));
    const std::string first = SetText(set);

    const std::string written = WrittenBack(set);
    // A second, empty set takes the written text, so that nothing from the first read can stand in
    // for something the writer left out.
    const DefinitionSetPtr again = CreateDefinitionSet(false);
    ASSERT_TRUE(
        reader.ReadFromString(Textura::LightStringT<char>(written.c_str(), int(written.size())), again))
        << written;
    EXPECT_EQ(first, SetText(again));
}

} // namespace

// The library's own set takes a tag without a namesake in the same step as its look-ups.
// It reads to the set that the steps of any other set give: a tag of an ID held already
// is dropped, any other enters through AddTag. Answers ignoring case and the counts of
// IDs included.
TEST(XMLDefReaderTags, TheOwnSetEntersTagsAsTheGeneralStepsDo)
{
    std::vector<std::string> many;
    for (int i = 0; i < 300; ++i) // past the tables' first room
        many.push_back("t" + std::to_string(i));
    // Of these four, "t42" and "t299" repeat IDs from the loop and the second "T42" repeats the
    // first, so only one is new: 304 elements give 301 tags.
    many.insert(many.end(), {"T42", "t42", "t299", "T42"});
    // No repeat, an exact repeat, IDs that differ only in case mixed with exact repeats, and the
    // long list. The third one keeps five of its seven tags.
    const std::vector<std::vector<std::string>> documents = {
        {"A", "B"}, {"A", "A"}, {"Ab", "AB", "ab", "AB", "b", "B", "b"}, many};
    // Puts all that can be asked of a set into one text: the number of tags, their IDs in the
    // order of the iterator, and for some IDs the count ignoring case, the tag found ignoring case
    // and the tag found exactly, "-" standing for none. For the long list, "T299" gives count 1,
    // "t299" and "-".
    const auto answers = [](const DefinitionSetPtr& set) {
        std::string text = "count=" + std::to_string(set->GetTagCount());
        for (auto it = set->GetTagsIterator(); !it.AtEnd(); it.Next()) // in the set's order
            text += " " + Narrowed(it.c_At()->GetID());
        for (const char16_t* id : {u"a", u"ab", u"b", u"B", u"t42", u"T299", u"t1"}) {
            TagPtr tag;
            text += "\n" + Narrowed(Textura::StringT<char16_t>(id)) + ": " +
                    std::to_string(set->GetTagIDCount(id)) + " " +
                    (set->FindTagIgnoreCase(id, tag) ? Narrowed(tag->GetID()) : std::string("-")) + " " +
                    (set->FindTag(id, tag) ? Narrowed(tag->GetID()) : std::string("-"));
        }
        return text;
    };
    for (const std::vector<std::string>& ids : documents) {
        std::string body;
        // Filled by hand through the general steps, as the measure for the set that the reader
        // fills.
        const DefinitionSetPtr expected = CreateDefinitionSet(false);
        for (const std::string& id : ids) {
            // Added before the look-up, so the reader gets the repeated IDs as well and has to
            // drop them itself.
            body += "<kx:Tag ID='" + id + "'/>\n";
            const Textura::StringT<char16_t> key(U16(id).c_str());
            TagPtr held;
            if (expected->FindTag(key, held))
                continue;
            const TagPtr tag = CreateTag(false);
            tag->SetID(key);
            expected->AddTag(tag);
        }
        // Names the document when a check fails, cut to 80 characters because the long list would
        // flood the output.
        SCOPED_TRACE(body.substr(0, 80));
        ReportingReader reader;
        const DefinitionSetPtr set = CreateDefinitionSet(false);
        ASSERT_TRUE(reader.Read(Document("<kx:Tags>\n" + body + "</kx:Tags>"), set));
        EXPECT_EQ(answers(expected), answers(set));
    }
}
