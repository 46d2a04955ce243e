#include "KelmarDef_XMLDefReaderTestSupport.h"
#include "model/KelmarDef_SegmentImpl.h"

#include <KelmarDef_FieldDef.h>
#include <KelmarDef_GenerationRules.h>
#include <KelmarDef_PathPanelMaskExpressions.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_View.h>

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/TreePaths.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace KelmarDef;
using namespace KelmarDefTest;

namespace {

// Tags and a delimiter rule on line 2; "kx:Segments" opens line 3.
const std::string kHead =
    "<kx:Tags><kx:Tag ID='K'/><kx:Tag ID='A'/><kx:Tag ID='a'/><kx:Tag ID='B'/>"
    "<kx:Tag ID='G'/><kx:Tag ID='C'/><kx:Tag ID='M'/><kx:Tag ID='F'/>"
    "<kx:Tag ID='N' Type='Integer'/><kx:Tag ID='A&amp;B'/></kx:Tags>"
    "<kx:DelimiterRules><kx:DelimiterRule ID='Comma' Delimiters=','/></kx:DelimiterRules>";

std::string Segments(const std::string& segments)
{
    return Document(kHead + "\n<kx:Segments>" + segments + "</kx:Segments>");
}

// A segment "S" keyed by "K" around `fields` (on line 3).
std::string FieldsOfS(const std::string& fields)
{
    // The wrapper adds no line break of its own, so a report carries "3: " unless `fields` itself
    // contains breaks before the place reported.
    return Segments("<kx:Segment ID='S' KeyTag='K'><kx:FieldDefs>" + fields + "</kx:FieldDefs></kx:Segment>");
}

struct Outcome
{
    std::string written; // the segments as they write themselves, in the set's order
    std::vector<std::string> warnings;
    std::string error; // "<line>: <message>", empty when the read succeeded
};

// The default argument is evaluated at each call, so a call without a set reads into a fresh one.
// A caller that wants to look at the objects afterwards passes its own set, because the outcome
// holds nothing but text.
Outcome Read(const std::string& xml, const DefinitionSetPtr& set = CreateDefinitionSet(false))
{
    ReportingReader reader;
    Outcome outcome;
    reader.Read(xml, set);
    for (const std::string& warning : reader.warnings) {
        if (warning.rfind("2: ", 0) != 0) // the tags' own, "A" and "a"
            outcome.warnings.push_back(warning);
    }
    // A reader that keeps reading can collect several errors, but this outcome has room for the
    // first alone. The test that needs them all works with a ReportingReader directly.
    if (!reader.errors.empty())
        outcome.error = reader.errors.front();
    // The set is written out also after a failed read, so `written` can hold segments next to an
    // error. Check `error` before relying on the text.
    for (auto it = set->GetSegmentsIterator(); !it.AtEnd(); it.Next())
        outcome.written += Unix(Written(*it.c_At()));
    return outcome;
}

// The written segments, or the error.
std::string Segment(const std::string& xml)
{
    // Folding both results into one string lets a table state either the expected XML or the
    // expected message in the same column. The error wins: segments that were written before it
    // are not shown.
    const Outcome outcome = Read(xml);
    return outcome.error.empty() ? outcome.written : outcome.error;
}

// Finds a field by a path of segment ID and tag IDs, the tag IDs joined by dots: "/S/G.C" is the
// field C inside the group G of segment S. A miss is recorded with EXPECT, since ASSERT needs a
// function that returns void, so the test goes on with whatever pointer comes back.
FieldDefPtr Field(const DefinitionSetPtr& set, const char16_t* path)
{
    FieldDefPtr field;
    EXPECT_TRUE(set->FindFieldDef(path, field)) << Narrowed(path);
    return field;
}

// The segments written back into a document and read again.
std::string Reread(const std::string& written)
{
    // The same head is put in front because the written segments name tags and delimiter rules
    // that the second set must define as well. It suits sets whose tags still have the IDs given
    // there; a test that changes tag IDs has to write the whole set back instead.
    return Segment(Document(kHead + "\n<kx:Segments>" + written + "</kx:Segments>"));
}

// The first case shows what the round through the reader does to a segment: "k" and "b" come back
// as the set's tags "K" and "B", while UUID and OrderedFields are accepted and not written,
// OrderedFields even with the value 'x'. The others each name one fault and its exact message.
TEST(XMLDefReaderSegments, SegmentAttributes)
{
    struct Case
    {
        std::string segment;
        std::string expected;
    } const cases[] = {
        {"<kx:Segment ID='S' KeyTag='k' TitleTag1='A' TitleTag2='b' TitleTag3='C' "
         "TitleTagsDelimiterRule='Comma' UUID='{1}' OrderedFields='x'/>",
         "<kx:Segment ID=\"S\" KeyTag=\"K\" TitleTag1=\"A\" TitleTag2=\"B\" TitleTag3=\"C\" "
         "TitleTagsDelimiterRule=\"Comma\"/>"},
        {"<kx:Segment ID='S'/>", "3: Missing attribute 'KeyTag' for element 'kx:Segment'."},
        {"<kx:Segment KeyTag='K'/>", "3: Missing attribute 'ID' for element 'kx:Segment'."},
        {"<kx:Segment ID='S' KeyTag='X'/>", "3: Tag 'X' is not defined."},
        {"<kx:Segment ID='S' KeyTag='K' TitleTag2='Y'/>", "3: Tag 'Y' is not defined."},
        {"<kx:Segment ID='S' KeyTag='K' TitleTagsDelimiterRule='R'/>",
         "3: DelimiterRule 'R' is not defined."},
        {"<kx:Segment ID='S' KeyTag='K' Key='K'/>",
         "3: Unrecognized attribute 'Key' of 'kx:Segment' element."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Segment(Segments(c.segment))) << c.segment;

    EXPECT_EQ("2: 'kx:Segment' element must have parent element of type 'kx:Segments'.",
              Segment(Document("<kx:Segment ID='S' KeyTag='K'/>")));
    EXPECT_EQ("3: 'kx:FieldDefs' element must have parent element of type 'kx:Segment'.",
              Segment(Segments("<kx:FieldDefs/>")));
}

// The input gives the field definitions before the labels, and the writer still puts the labels
// first, so the order belongs to the writer and not to the document. The label without a Language
// comes back with 0x409.
TEST(XMLDefReaderSegments, ASegmentWritesItsChildrenInTheirOrderAndReadsBack)
{
    const std::string written =
        Segment(Segments("<kx:Segment ID='S' KeyTag='K'><kx:FieldDefs><kx:FieldDef Tag='K'/></kx:FieldDefs>"
                         "<kx:DisplayLabel Language='0x407' Value='Satz'/><kx:DisplayLabel Value='Record'/>"
                         "</kx:Segment>"));
    EXPECT_EQ("<kx:Segment ID=\"S\" KeyTag=\"K\">\n"
              "  <kx:DisplayLabel Language=\"0x407\" Value=\"Satz\"/>\n"
              "  <kx:DisplayLabel Language=\"0x409\" Value=\"Record\"/>\n"
              "  <kx:FieldDefs>\n"
              "    <kx:FieldDef Tag=\"K\"/>\n"
              "  </kx:FieldDefs>\n"
              "</kx:Segment>",
              written);
    // Comparing the second writing with the first shows that the written form is stable: reading
    // it changes neither the order nor the language that was filled in.
    EXPECT_EQ(written, Reread(written));
}

TEST(XMLDefReaderSegments, PathPanelMasksPerLanguage)
{
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    const Outcome read = Read(
        Segments("<kx:Segment ID='S' KeyTag='K'><kx:FieldDefs><kx:FieldDef Tag='A'/><kx:FieldDef Tag='B'/>"
                 "</kx:FieldDefs>"
                 "<kx:PathPanelMask Language='0x407'><kx:Field TagIDPath='A'/></kx:PathPanelMask>"
                 "<kx:PathPanelMask Language='0x407'><kx:Field TagIDPath='B'/></kx:PathPanelMask>"
                 "<kx:PathPanelMask Language='x'><kx:Field TagIDPath='A'/></kx:PathPanelMask>"
                 "</kx:Segment>"),
        set);
    ASSERT_EQ("", read.error);
    SegmentPtr segment;
    ASSERT_TRUE(set->FindSegment(u"S", segment));
    // Three masks go in and two remain. The second one for 0x407 takes the place of the first,
    // which is why the mask below shows B and not A; a reader that kept both, or kept the first,
    // would fail one of these two checks.
    EXPECT_EQ(2, segment->GetPathPanelMaskCount());
    EXPECT_EQ("Field('B')", Narrowed(segment->GetPathPanelMask(0x407)->GetDbgString()));
    // The language 'x' is no number and raises no error; its mask is found under the default
    // language.
    EXPECT_EQ("Field('A')", Narrowed(segment->GetPathPanelMask(LCID_KELMAR_DEFAULT)->GetDbgString()));
    EXPECT_EQ(read.written, Reread(read.written));

    // The mask reader expects "kx:PathPanelMask" there and refuses the mask at its first child.
    EXPECT_EQ(
        "3: Element 'kx:Field' is not valid as root element.",
        Segment(Segments("<kx:Segment ID='S' KeyTag='K'><kx:FieldDefs><kx:FieldDef Tag='A'/></kx:FieldDefs>"
                         "<kx:Mask><kx:Field TagIDPath='A'/></kx:Mask></kx:Segment>")));
}

// Inside a view a field definition names one of the segment's own, which the view
// shows; its SQL destinations, shortcuts and rules go to that field definition.
TEST(XMLDefReaderSegments, AFieldDefinitionInAViewIsTheSegmentsOwn)
{
    // The view names the field as 'c' without its group, and the reader finds C inside G.
    // MaxOccurs='bad' and Repeated='x' are errors in an ordinary field definition but pass here,
    // since in a view the element refers to a field that exists already.
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    const Outcome read = Read(
        Segments(
            "<kx:Segment ID='S' KeyTag='K'><kx:FieldDefs><kx:FieldDef Tag='G'><kx:FieldDef Tag='C'/>"
            "</kx:FieldDef></kx:FieldDefs><kx:Views><kx:View ID='Short'>"
            "<kx:FieldDef Tag='c' MaxOccurs='bad' Repeated='x'><kx:SqlDest Column='T.C'/>"
            "<kx:ShortCut ShortCut='Alt+F3' Value='v'/><kx:GenerationRules><kx:Empty/></kx:GenerationRules>"
            "</kx:FieldDef></kx:View></kx:Views></kx:Segment>"),
        set);
    ASSERT_EQ("", read.error);
    SegmentPtr segment;
    ASSERT_TRUE(set->FindSegment(u"S", segment));
    Holdwell::AutoPtr<View> view;
    ASSERT_TRUE(segment->FindView(u"Short", view, true));
    EXPECT_TRUE(view->ContainsFieldDef(u"C"));
    // The field is fetched by its path in the segment, not through the view, to prove that the
    // destination, the shortcut and the rule landed on the segment's own definition.
    const FieldDefPtr field = Field(set, u"/S/G.C");
    EXPECT_EQ(1, field->GetSqlDestCount());
    EXPECT_EQ(1, field->GetShortCutCount());
    EXPECT_EQ(1, field->GetGenerationRuleCount());
    // The bad MaxOccurs from the view left no trace: the field has the -1 of one whose definition
    // gave no limit.
    EXPECT_EQ(-1, field->GetMaxOccurs());
    EXPECT_EQ(read.written, Reread(read.written));

    // Puts one field element into a view of a segment that holds just the field A, and returns the
    // written segment or the error.
    const auto inView = [](const std::string& field) {
        return Segment(
            Segments("<kx:Segment ID='S' KeyTag='K'><kx:FieldDefs><kx:FieldDef Tag='A'/></kx:FieldDefs>"
                     "<kx:Views><kx:View ID='Short'>" +
                     field + "</kx:View></kx:Views></kx:Segment>"));
    };
    // B is a tag of the set but no field of the segment, and X below is no tag at all. The two
    // mistakes have messages of their own, so the tag must be looked up before the segment is
    // searched.
    EXPECT_EQ(
        "3: Tag 'B' used in view is defined in definition file but it is not defined in the segment 'S'.",
        inView("<kx:FieldDef Tag='B'/>"));
    // Unlike MaxOccurs and Repeated, RootSqlDest is checked inside a view too.
    EXPECT_EQ("3: Attribute 'RootSqlDest' of element 'kx:FieldDef' may not have value 'x'.",
              inView("<kx:FieldDef Tag='A' RootSqlDest='x'/>"));
    EXPECT_EQ("3: Tag 'X' is not defined.", inView("<kx:FieldDef Tag='X'/>"));
}

TEST(XMLDefReaderSegments, ShortCuts)
{
    // Returns the one written shortcut element, or the whole error text. An error names the
    // element in quotes, as 'kx:ShortCut', without the opening bracket that is searched for, so it
    // can't be mistaken for written XML.
    const auto shortCut = [](const std::string& attributes) {
        const std::string written =
            Segment(FieldsOfS("<kx:FieldDef Tag='A'><kx:ShortCut" + attributes + "/></kx:FieldDef>"));
        const std::size_t begin = written.find("<kx:ShortCut");
        // The length runs to the end of the closing "/>": its position, plus its two characters,
        // minus the start.
        return begin == std::string::npos ? written
                                          : written.substr(begin, written.find("/>", begin) + 2 - begin);
    };
    // The keys are read in lower case, in another order and with blanks, and written in one fixed
    // form, Shift before Ctrl. The character reference comes back as the two UTF-8 bytes C3 A4
    // rather than as a reference.
    EXPECT_EQ("<kx:ShortCut ShortCut=\"Shift+Ctrl+F5\" Value=\"\xC3\xA4\"/>",
              shortCut(" ShortCut='ctrl + shift + F5' Value='&#xe4;'"));
    // A key without a modifier is refused, and below so is a modifier given twice.
    EXPECT_EQ("3: Shortcut 'A' is invalid.", shortCut(" ShortCut='A' Value='x'"));
    EXPECT_EQ("3: Shortcut 'Ctrl+Ctrl+A' is invalid.", shortCut(" ShortCut='Ctrl+Ctrl+A' Value='x'"));
    EXPECT_EQ("3: Missing attribute 'Value' for element 'kx:ShortCut'.", shortCut(" ShortCut='Alt+1'"));
    EXPECT_EQ("3: Missing attribute 'ShortCut' for element 'kx:ShortCut'.", shortCut(" Value='x'"));
    // Both required attributes are missing here as well, yet the unknown one is what gets
    // reported.
    EXPECT_EQ("3: Unrecognized attribute 'Key' of 'kx:ShortCut' element.", shortCut(" Key='F1'"));

    const std::string written =
        Segment(FieldsOfS("<kx:FieldDef Tag='A'><kx:ShortCut ShortCut='Alt+F1' Value='a'/>"
                          "<kx:ShortCut ShortCut='Ctrl+1' Value='b'/></kx:FieldDef>"));
    EXPECT_EQ(written, Reread(written));
}

// One row is one read of a segment S with the given field definitions. The rows pin down nesting
// (a group may not stand in a group), the forms each attribute accepts, the normal form in which
// it is written, and how duplicates are treated. An attribute equal to its default is left out
// when written: Required='false' disappears.
TEST(XMLDefReaderSegments, FieldDefinitionsAsOneTable)
{
    // Some rows hide a conversion: 'groups(b;a)' is written sorted as "GROUPS(a,b)",
    // ReadOnly='true' becomes AllowEditing="false", and ' B ;; C' loses its blanks and its empty
    // part. Required takes true, false or a condition, so the slip 'ture' is read as the name of a
    // field and reported as not found.
    struct Case
    {
        std::string fields;
        // Top-level elements run together on one line here, while a group's children and its
        // closing tag start on new lines; the loop at the end of the test brings the written text
        // into this shape.
        std::string expected; // the field definitions as written, or the error
        // Left out in rows that expect no warning, which makes it empty, and the comparison then
        // demands that there were none.
        std::vector<std::string> warnings;
    } const cases[] = {
        {"<kx:FieldDef Tag='G'><kx:FieldDef Tag='A'><kx:FieldDef Tag='B'/></kx:FieldDef></kx:FieldDef>",
         "3: 'kx:FieldDef' element must have parent element of type 'kx:FieldDefs' or 'kx:FieldDef'."},
        {"<kx:FieldDef Tag='K' Repeated='true'/>",
         "<kx:FieldDef Tag=\"K\"/>",
         {"3: Key field 'K' of segment can't be a repeated field."}},
        {"<kx:FieldDef Tag='k' Repeated='false'/>",
         "<kx:FieldDef Tag=\"K\"/>",
         {"3: Key field 'k' of segment can't be a repeated field."}},
        {"<kx:FieldDef Tag='A' Repeated='true'/>", "<kx:FieldDef Tag=\"A\" Repeated=\"true\"/>"},
        {"<kx:FieldDef Tag='A' Repeated='maybe'/>",
         "3: Attribute 'Repeated' of element 'kx:FieldDef' may not have value 'maybe'."},
        {"<kx:FieldDef Tag='G'><kx:FieldDef Tag='C' Repeated='true'/></kx:FieldDef>",
         "3: Repeated field 'C' is not allowed inside repeated group 'G'."},
        {"<kx:FieldDef Tag='G'><kx:FieldDef Tag='C' Repeated='false'/></kx:FieldDef>",
         "<kx:FieldDef Tag=\"G\">\n  <kx:FieldDef Tag=\"C\"/>\n</kx:FieldDef>"},
        {"<kx:FieldDef Tag='A' Required='false'/>", "<kx:FieldDef Tag=\"A\"/>"},
        {"<kx:FieldDef Tag='A' Required='true'/>", "<kx:FieldDef Tag=\"A\" Required=\"true\"/>"},
        {"<kx:FieldDef Tag='B'/><kx:FieldDef Tag='A' Required=\"B eq 'x'\"/>",
         "<kx:FieldDef Tag=\"B\"/><kx:FieldDef Tag=\"A\" Required=\"B eq 'x'\"/>"},
        {"<kx:FieldDef Tag='A' Required='ture'/>", "3: Field definition 'ture' not found"},
        {"<kx:FieldDef Tag='A' AllowEditing='groups(b;a)' MaxOccurs='3' DisplayType='Memo' Sensitive='1' "
         "NotifyOnChange='yes' ConcatenateValues='true' ConcatenatedDisplay=' B ;; C'/>",
         "<kx:FieldDef Tag=\"A\" AllowEditing=\"GROUPS(a,b)\" ConcatenateValues=\"true\" "
         "ConcatenatedDisplay=\"B&#x3b;C\" DisplayType=\"Memo\" MaxOccurs=\"3\" Sensitive=\"true\" "
         "NotifyOnChange=\"true\"/>"},
        // Beside the attributes most field definitions give, any other is read too, also
        // beside one given empty.
        {"<kx:FieldDef Tag='A' MaxOccurs='2' DisplayType='Memo' Sensitive='true'/>",
         "<kx:FieldDef Tag=\"A\" DisplayType=\"Memo\" MaxOccurs=\"2\" Sensitive=\"true\"/>"},
        {"<kx:FieldDef Tag='A' MaxOccurs='' NotifyOnChange='true'/>",
         "<kx:FieldDef Tag=\"A\" NotifyOnChange=\"true\"/>"},
        // "MaxOccurs" reads the same beside the common attributes and beside any other.
        {"<kx:FieldDef Tag='A' MaxOccurs='0x3'/>", "<kx:FieldDef Tag=\"A\" MaxOccurs=\"3\"/>"},
        {"<kx:FieldDef Tag='A' MaxOccurs='bad'/>",
         "3: Attribute 'MaxOccurs' of element 'kx:FieldDef' may not have value 'bad'."},
        {"<kx:FieldDef Tag='A' MaxOccurs='bad' Sensitive='true'/>",
         "3: Attribute 'MaxOccurs' of element 'kx:FieldDef' may not have value 'bad'."},
        {"<kx:FieldDef Tag='A' ReadOnly='true'/>", "<kx:FieldDef Tag=\"A\" AllowEditing=\"false\"/>"},
        {"<kx:FieldDef Tag='A' AllowEditing='GROUPS()'/>",
         "3: Attribute 'AllowEditing' of element 'kx:FieldDef' may not have value 'GROUPS()'."},
        {"<kx:FieldDef Tag='A' AllowEditing='true' ReadOnly='false'/>",
         "3: Combination of values of attributes 'AllowEditing' and 'ReadOnly' is not valid in element "
         "'kx:FieldDef'."},
        {"<kx:FieldDef Tag='A' DisplayType='memo'/>",
         "3: Attribute 'DisplayType' of element 'kx:FieldDef' may not have value 'memo'."},
        {"<kx:FieldDef/>", "3: Missing attribute 'Tag' for element 'kx:FieldDef'."},
        {"<kx:FieldDef Tag='X'/>", "3: Tag 'X' is not defined."},
        {"<kx:FieldDef Tag='A' Colour='red'/>",
         "3: Unrecognized attribute 'Colour' of 'kx:FieldDef' element."},
        // An exact duplicate is dropped with what it holds; one in another case is kept.
        {"<kx:FieldDef Tag='A'/><kx:FieldDef Tag='A' MaxOccurs='2'><kx:FieldDef Tag='B'/>"
         "<kx:DisplayLabel Value='dropped'/></kx:FieldDef>",
         "<kx:FieldDef Tag=\"A\"/>",
         {"3: FieldDef 'A' could not be created. Such FieldDef already exists in Segment 'S'."}},
        {"<kx:FieldDef Tag='A'/><kx:FieldDef Tag='a'/>",
         "<kx:FieldDef Tag=\"A\"/><kx:FieldDef Tag=\"a\"/>",
         {"3: Duplicate field definitions (case-insensitive comparison): 'A' and 'a' within segment 'S'"}},
        // A tag named in another case is the set's tag: a field that names it so after
        // one that names it exactly is that one's exact duplicate.
        {"<kx:FieldDef Tag='b'/>", "<kx:FieldDef Tag=\"B\"/>"},
        {"<kx:FieldDef Tag='B'/><kx:FieldDef Tag='b'/>",
         "<kx:FieldDef Tag=\"B\"/>",
         {"3: FieldDef 'B' could not be created. Such FieldDef already exists in Segment 'S'."}},
        {"<kx:FieldDef Tag='A'/><kx:FieldDef Tag='a'/><kx:FieldDef Tag='a'/>",
         "<kx:FieldDef Tag=\"A\"/><kx:FieldDef Tag=\"a\"/>",
         {"3: Duplicate field definitions (case-insensitive comparison): 'A' and 'a' within segment 'S'",
          "3: FieldDef 'a' could not be created. Such FieldDef already exists in Segment 'S'."}},
        {"<kx:FieldDef Tag='G'><kx:FieldDef Tag='A'/><kx:FieldDef Tag='A'/><kx:FieldDef "
         "Tag='a'/></kx:FieldDef>",
         "<kx:FieldDef Tag=\"G\">\n  <kx:FieldDef Tag=\"A\"/>\n  <kx:FieldDef Tag=\"a\"/>\n</kx:FieldDef>",
         {"3: FieldDef 'A' could not be created. Such FieldDef already exists in FieldDef 'G'.",
          "3: Duplicate field definitions (case-insensitive comparison): 'A' and 'a' within field 'S'.'G'"}},
    };
    for (const auto& c : cases) {
        const Outcome outcome = Read(FieldsOfS(c.fields));
        // An error goes straight into the comparison; the text is cut to shape only after a read
        // that succeeded.
        std::string fields = outcome.error;
        if (fields.empty()) {
            // The field definitions without the segment's frame and indentation.
            const std::string open = "<kx:FieldDefs>\n", close = "\n  </kx:FieldDefs>";
            // The end marker starts with the line break before it, so `inner` has no empty last
            // line. Every line in it begins with the four blanks that field definitions have
            // inside a segment.
            const std::size_t begin = outcome.written.find(open) + open.size();
            const std::string inner = outcome.written.substr(begin, outcome.written.find(close) - begin);
            for (std::size_t at = 0; at < inner.size();) {
                // No break is found after the last line; the minimum turns that into the end of
                // the text, and `at` then moves past it and ends the loop.
                const std::size_t end = std::min(inner.find('\n', at), inner.size());
                // Taking off four blanks leaves the indentation relative to the top-level field.
                // substr throws when a line is shorter than four characters, so a written value
                // with a bare line break in it would not fit this loop.
                const std::string line = inner.substr(at, end - at).substr(4);
                // A line that still starts with two blanks, or a closing tag, gets its break back.
                // A group G with a child C gives the three lines `<kx:FieldDef Tag="G">`, `
                // <kx:FieldDef Tag="C"/>` and `</kx:FieldDef>`, while two top-level fields A and B
                // end up side by side.
                fields += (line.rfind("  ", 0) == 0 || line.rfind("</", 0) == 0 ? "\n" : "") + line;
                at = end + 1;
            }
        }
        EXPECT_EQ(c.expected, fields) << c.fields;
        // The whole list is compared, so a warning too many, or two in the wrong order, fails the
        // row too. The head's own warnings were taken out in Read.
        EXPECT_EQ(c.warnings, outcome.warnings) << c.fields;
    }
}

// A name is an attribute of the element only as a whole: one that differs from a listed
// name in its length or in a single unit, early or late, is refused.
TEST(XMLDefReaderSegments, AttributeNamesMatchOnlyWhole)
{
    // The names are one unit too short, one too long, wrong in the last unit and wrong in the case
    // of the first. The last row is the counterpart: complete names in an unusual order are
    // accepted, so the rows above fail because of the names and not because of their position.
    const std::pair<std::string, std::string> cases[] = {
        {"<kx:FieldDef Tag='A' MaxOccur='2'/>",
         "3: Unrecognized attribute 'MaxOccur' of 'kx:FieldDef' element."},
        {"<kx:FieldDef Tag='A' MaxOccursX='2'/>",
         "3: Unrecognized attribute 'MaxOccursX' of 'kx:FieldDef' element."},
        {"<kx:FieldDef Tag='A' MaxOccurz='2'/>",
         "3: Unrecognized attribute 'MaxOccurz' of 'kx:FieldDef' element."},
        {"<kx:FieldDef Tag='A' maxOccurs='2'/>",
         "3: Unrecognized attribute 'maxOccurs' of 'kx:FieldDef' element."},
        {"<kx:FieldDef Tag='A'><kx:DisplayLabel Languag='0x409' Value='x'/></kx:FieldDef>",
         "3: Unrecognized attribute 'Languag' of 'kx:DisplayLabel' element."},
        {"<kx:FieldDef Tag='A'><kx:DisplayLabel Value='x' Valuf='y'/></kx:FieldDef>",
         "3: Unrecognized attribute 'Valuf' of 'kx:DisplayLabel' element."},
        {"<kx:FieldDef MaxOccurs='2' Tag='A'><kx:DisplayLabel Value='x' Language='0x409'/></kx:FieldDef>",
         ""},
    };
    for (const auto& [fields, error] : cases)
        EXPECT_EQ(error, Read(FieldsOfS(fields)).error) << fields;
}

// A top-level field definition that gives no more than its tag, "MaxOccurs" and
// "DisplayType" may wait to enter its segment with the ones after it, unless two tags
// of the set have one ID in different cases: with such a pair among the tags every
// field enters at once. Both reads of each case must give the same segments and the
// same reports at the same lines, and a read that fails leaves the same segments.
TEST(XMLDefReaderSegments, FieldsThatWaitToEnterReadAsFieldsEnteredAtOnce)
{
    // Tags whose IDs fold beyond ASCII, or are longer than the keys kept in place (on the
    // stack as they fold, in a table's slot).
    const std::string longID = "Long" + std::string(70, 'Q');
    // The shared head can't serve here. It defines both "A" and "a", and such a pair among the
    // tags is exactly what makes fields enter at once, so the case of waiting fields would not
    // come up.
    std::string tags = "<kx:Tag ID='K'/><kx:Tag ID='A'/><kx:Tag ID='B'/><kx:Tag ID='C'/>"
                       "<kx:Tag ID='G'/><kx:Tag ID='M'/><kx:Tag ID='N' Type='Integer'/>"
                       "<kx:Tag ID='\xC3\x84rger'/><kx:Tag ID='" +
                       longID + "'/>";
    // A segment with more tags than the reader's first table of them holds.
    std::string many;
    // Gives the tags T0 to T299 and one field for each, every field on its own line so that a
    // report can be matched to its field by the line number.
    for (int i = 0; i < 300; ++i) {
        tags += "<kx:Tag ID='T" + std::to_string(i) + "'/>";
        many += "<kx:FieldDef Tag='T" + std::to_string(i) + "'/>\n";
    }
    // Both variants differ in the tags Z and z alone. No field uses them, and they stand on the
    // same line as the other tags, so no line after them moves and the reports can be compared as
    // they are.
    const auto document = [&](bool twins, const std::string& segments) {
        return Document("<kx:Tags>" + tags + (twins ? "<kx:Tag ID='Z'/><kx:Tag ID='z'/>" : "") +
                        "</kx:Tags>\n<kx:Segments>\n" + segments + "\n</kx:Segments>");
    };
    const auto segment = [](const std::string& id, const std::string& fields) {
        return "<kx:Segment ID='" + id + "' KeyTag='K'><kx:FieldDefs>\n" + fields +
               "\n</kx:FieldDefs></kx:Segment>";
    };
    // These cases hold no expected result. Each is read with waiting fields and with fields
    // entered at once, and the second read is the measure for the first; a new case needs nothing
    // more than its XML.
    const std::string cases[] = {
        // Labels, hints and empty displays of waiting fields; a duplicate of one, exact
        // and through a tag named in another case; a field of the key tag.
        segment("S", "<kx:FieldDef Tag='A' MaxOccurs='2'><kx:DisplayLabel Value='a' Language='0x409'/>"
                     "<kx:DisplayHint Value='h'/><kx:EmptyDisplay Value='e'/></kx:FieldDef>\n"
                     "<kx:FieldDef Tag='B' DisplayType='Memo'/>\n<kx:FieldDef Tag='K'/>\n"
                     "<kx:FieldDef Tag='A'><kx:DisplayLabel Value='dropped'/></kx:FieldDef>\n"
                     "<kx:FieldDef Tag='b'/>\n<kx:FieldDef Tag='C'/>"),
        // The same tags in two segments; a field with more than the common attributes
        // between waiting ones.
        segment("S",
                "<kx:FieldDef Tag='A'/>\n<kx:FieldDef Tag='B' Sensitive='true'/>\n<kx:FieldDef Tag='C'/>") +
            "\n" + segment("T", "<kx:FieldDef Tag='C'/>\n<kx:FieldDef Tag='A'/>\n<kx:FieldDef Tag='C'/>"),
        // A group whose top may wait, and children that find it entered; a top that
        // takes its label once its children have entered it.
        segment("S",
                "<kx:FieldDef Tag='G'>\n<kx:FieldDef Tag='A'/>\n<kx:FieldDef Tag='A'/>\n</kx:FieldDef>\n"
                "<kx:FieldDef Tag='B'/>\n<kx:FieldDef Tag='G'/>\n<kx:FieldDef Tag='C'><kx:FieldDef Tag='A'/>"
                "<kx:DisplayLabel Value='c'/><kx:DisplayHint Value='h'/></kx:FieldDef>"),
        // What names an earlier field: a required condition, a master, a view; a child
        // element that is no display text.
        segment("S", "<kx:FieldDef Tag='A'/>\n<kx:FieldDef Tag='B' Required=\"A eq 'x'\"/>\n"
                     "<kx:FieldDef Tag='M'/>\n<kx:FieldDef Tag='C' DependsOn='M'/>\n"
                     "<kx:FieldDef Tag='N'><kx:SqlDest Column='T.N'/></kx:FieldDef>\n<kx:FieldDef Tag='G'/>"),
        "<kx:Segment ID='S' KeyTag='K'><kx:FieldDefs>\n<kx:FieldDef Tag='A'/>\n<kx:FieldDef Tag='B'/>\n"
        "</kx:FieldDefs><kx:Views><kx:View ID='V'>\n<kx:FieldDef Tag='B'/>\n<kx:FieldDef Tag='a'/>\n"
        "</kx:View></kx:Views></kx:Segment>",
        // Faults between waiting fields: with errors kept the read goes on, raised they
        // end it.
        segment("S",
                "<kx:FieldDef Tag='A'/>\n<kx:FieldDef Tag='B' MaxOccurs='bad'/>\n<kx:FieldDef Tag='C'/>\n"
                "<kx:FieldDef Tag='X'/>\n<kx:FieldDef Tag='M'/>\n<kx:FieldDef Tag='A'/>\n"
                "<kx:DisplayLabel Value='out of place'/>\n<kx:FieldDef Tag='G'/>"),
        segment("S",
                "<kx:FieldDef Tag='A'/>\n<kx:FieldDef Tag='B'><kx:DisplayLabel Colour='red'/></kx:FieldDef>\n"
                "<kx:FieldDef Tag='C'/>"),
    };
    // Inside this test the name hides the function Read above, which couldn't be used anyway,
    // since it keeps one error and can't set the reader to keep reading.
    struct Read
    {
        std::string written;
        std::vector<std::string> errors, warnings;
        std::string found; // the look-ups by tag ID, exact and ignoring case
        bool operator==(const Read&) const = default;
    };
    // Widening unit by unit is correct because the long ID is plain ASCII.
    const std::u16string longWide(longID.begin(), longID.end());
    // The order matters: the expected texts at the end of the test have one line for each of these
    // fourteen IDs, in this order. Adding or moving one means changing those lines too.
    const std::u16string lookedUp[] = {
        u"A",    u"a",          u"b",          u"C", u"g", u"k",     u"t7",
        u"T299", u"\u00c4rger", u"\u00e4RGER", u"X", u"Z", longWide, u"long" + longWide.substr(4)};
    // Each look-up's field as the top level's index, or as its tag ID below it.
    const auto lookUps = [&lookedUp](const DefinitionSetPtr& set) {
        // Written text alone would not show a damaged look-up table, since writing follows the
        // tree. The searches are therefore compared separately, for every segment of the set.
        std::string found;
        for (auto it = set->GetSegmentsIterator(); !it.AtEnd(); it.Next()) {
            const SegmentPtr segment = it.c_At();
            std::vector<const FieldDef*> roots;
            for (auto root = segment->GetRootFieldDefsIterator(); !root.AtEnd(); root.Next())
                roots.push_back(root.c_At().Get());
            // The field is taken by reference on purpose. The look-up that fills it is another
            // argument of the same call, and arguments may be evaluated in either order; a copy
            // could be made before the look-up has stored its result.
            const auto name = [&roots](bool held, const FieldDefPtr& field) {
                // After a miss the pointer isn't looked at, so what an earlier look-up left in it
                // does no harm and one variable serves all four.
                if (!held)
                    return std::string("-");
                const auto at = std::find(roots.begin(), roots.end(), field.Get());
                // A top-level field appears as its position, the second one as "1", which also
                // tells which of two fields with similar IDs was found. A field inside a group is
                // not among the roots and appears under its tag ID.
                return at != roots.end() ? std::to_string(at - roots.begin()) : Narrowed(field->GetTagID());
            };
            for (const std::u16string& id : lookedUp) {
                FieldDefPtr field;
                // Four columns to a line: top level ignoring case, whole segment ignoring case,
                // top level exact, whole segment exact. For a top-level field B, the ID "b" gives
                // its position twice and then "-" twice.
                found += name(segment->FindRootFieldDefIC(S(id), field), field) + " ";
                found += name(segment->FindFieldDefIC(S(id), field), field) + " ";
                found += name(segment->FindRootFieldDef(S(id), field), field) + " ";
                found += name(segment->FindFieldDef(S(id), field), field) + "\n";
            }
        }
        return found;
    };
    const auto read = [&](bool twins, const std::string& segments, bool keepReading) {
        ReportingReader reader;
        // Must come before the read. Without it the first error ends the read, and the comparison
        // then covers the state that a broken-off read leaves behind.
        if (keepReading)
            reader.KeepReading();
        const DefinitionSetPtr set = CreateDefinitionSet(false);
        reader.Read(document(twins, segments), set);
        Read result;
        result.errors = reader.errors;
        for (const std::string& warning : reader.warnings) {
            if (warning.rfind("2: ", 0) != 0) // the tags' own ("Z" and "z")
                result.warnings.push_back(warning);
        }
        for (auto it = set->GetSegmentsIterator(); !it.AtEnd(); it.Next())
            result.written += Unix(Written(*it.c_At()));
        result.found = lookUps(set);
        return result;
    };
    // The two cases added below are addressed from the end of the list later, as the last but one
    // and the last. A further case belongs in the array above or the expected values would be
    // checked against the wrong one.
    std::vector<std::string> all(std::begin(cases), std::end(cases));
    // Keys folded beyond ASCII and long ones among short ones, in two segments.
    all.push_back(segment("S", "<kx:FieldDef Tag='\xC3\x84rger'/>\n<kx:FieldDef Tag='" + longID +
                                   "'/>\n<kx:FieldDef Tag='A'/>\n<kx:FieldDef Tag='B'/>") +
                  "\n" + segment("T", "<kx:FieldDef Tag='" + longID + "'/>\n<kx:FieldDef Tag='C'/>"));
    // The two repeated fields follow the 300 different ones and refer to one near the start and to
    // the very last, so both must still be recognised as duplicates after the table has grown.
    all.push_back(segment("S", many + "<kx:FieldDef Tag='T7'/>\n<kx:FieldDef Tag='T299'/>"));
    for (const std::string& c : all) {
        for (const bool keepReading : {false, true}) {
            // The first argument decides the way of entering: false means no twin tags, so fields
            // may wait; true adds Z and z, so they enter at once.
            const Read waiting = read(false, c, keepReading), atOnce = read(true, c, keepReading);
            EXPECT_EQ(atOnce.written, waiting.written) << c << "\nerrors kept: " << keepReading;
            EXPECT_EQ(atOnce.errors, waiting.errors) << c << "\nerrors kept: " << keepReading;
            EXPECT_EQ(atOnce.warnings, waiting.warnings) << c << "\nerrors kept: " << keepReading;
            EXPECT_EQ(atOnce.found, waiting.found) << c << "\nerrors kept: " << keepReading;
        }
    }
    // The look-ups of the waiting fields beyond ASCII and under long keys, in the set's
    // order of the segments (T: Long..., C; S: Ärger, Long..., A, B) and of the keys above.
    const std::string none = "- - - -\n";
    // Segment T holds the long ID as field 0 and C as field 1. The fourth line is therefore "1 1 1
    // 1" for the ID "C", and the last two belong to the long ID, once exact and once beginning in
    // lower case, which just the searches ignoring case find.
    const std::string inT = none + none + none + "1 1 1 1\n" + none + none + none + none + none + none +
                            none + none + "0 0 0 0\n0 0 - -\n";
    // Segment S holds four fields, numbered 0 to 3. "A" gives "2 2 2 2", "a" gives "2 2 - -" and
    // "b" gives "3 3 - -". The same pattern for the ID starting with an umlaut shows that case is
    // folded beyond ASCII.
    const std::string inS = "2 2 2 2\n2 2 - -\n3 3 - -\n" + none + none + none + none + none +
                            "0 0 0 0\n0 0 - -\n" + none + none + "1 1 1 1\n1 1 - -\n";
    // The comparison in the loop would pass if both ways of entering were wrong alike, so this
    // case and the two that follow are held against fixed values.
    EXPECT_EQ(inT + inS, read(false, all[all.size() - 2], false).found);
    // The reports of the first case, as the fields entered at once give them.
    const Read first = read(false, cases[0], false);
    EXPECT_TRUE(first.errors.empty());
    EXPECT_EQ((std::vector<std::string>{
                  "8: FieldDef 'A' could not be created. Such FieldDef already exists in Segment 'S'.",
                  "9: FieldDef 'B' could not be created. Such FieldDef already exists in Segment 'S'."}),
              first.warnings);
    EXPECT_EQ((std::vector<std::string>{
                  "305: FieldDef 'T7' could not be created. Such FieldDef already exists in Segment 'S'.",
                  "306: FieldDef 'T299' could not be created. Such FieldDef already exists in Segment 'S'."}),
              read(false, all.back(), false).warnings);
}

// G is made repeated by having children and not by an attribute. The writer leaves the attribute
// out, so reading back has to arrive at the same result from the children again.
TEST(XMLDefReaderSegments, FieldsKeepDocumentOrderAndAGroupReadsBackRepeated)
{
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    const Outcome first = Read(
        FieldsOfS("<kx:FieldDef Tag='K'/><kx:FieldDef Tag='G'><kx:FieldDef Tag='B'/><kx:FieldDef Tag='A'/>"
                  "</kx:FieldDef><kx:FieldDef Tag='C'/>"),
        set);
    ASSERT_EQ("", first.error);
    SegmentPtr segment;
    ASSERT_TRUE(set->FindSegment(u"S", segment));
    std::vector<std::string> order;
    for (auto it = segment->GetRootFieldDefsIterator(); !it.AtEnd(); it.Next()) {
        order.push_back(Narrowed(it.c_At()->GetTagID()));
        // Children are listed with two leading blanks to tell them from the top level. B stands
        // before A in the document, so a list sorted by ID would fail.
        for (auto child = it.c_At()->GetChildFieldDefsIterator(); !child.AtEnd(); child.Next())
            order.push_back("  " + Narrowed(child.c_At()->GetTagID()));
    }
    EXPECT_EQ((std::vector<std::string>{"K", "G", "  B", "  A", "C"}), order);
    EXPECT_TRUE(Field(set, u"/S/G")->IsRepeated());
    EXPECT_EQ(std::string::npos, first.written.find("Repeated"));

    // A second set of its own is passed in here, since Reread returns text alone and the last
    // check needs the field that was read back.
    const DefinitionSetPtr again = CreateDefinitionSet(false);
    EXPECT_EQ(first.written,
              Read(Document(kHead + "\n<kx:Segments>" + first.written + "</kx:Segments>"), again).written);
    EXPECT_TRUE(Field(again, u"/S/G")->IsRepeated());
}

// A and B name their master before M is defined, which can work only if the names are kept and
// looked up when the segment closes. A gives it as 'm', so the look-up ignores case here.
TEST(XMLDefReaderSegments, DependenciesAreResolvedAtTheEndOfTheSegment)
{
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    const Outcome read =
        Read(FieldsOfS("<kx:FieldDef Tag='A' DependsOn='m'/><kx:FieldDef Tag='B' DependsOn='M'/>"
                       "<kx:FieldDef Tag='M'/>"),
             set);
    ASSERT_EQ("", read.error);
    // The pointers are compared, not the IDs: the master has to be the very field object that the
    // segment holds.
    EXPECT_EQ(Field(set, u"/S/M").Get(), Field(set, u"/S/A")->GetMasterFieldDef().Get());
    EXPECT_EQ(Field(set, u"/S/M").Get(), Field(set, u"/S/B")->GetMasterFieldDef().Get());
    EXPECT_EQ(read.written, Reread(read.written));

    // X isn't even a tag of the set, but the message speaks of the segment, since a master is
    // searched among its fields.
    EXPECT_EQ("3: Segment 'S' does not contain FieldDef 'X'.",
              Segment(FieldsOfS("<kx:FieldDef Tag='A' DependsOn='X'/>")));
    EXPECT_EQ("3: Master field definition may not depend on itself",
              Segment(FieldsOfS("<kx:FieldDef Tag='A' DependsOn='A'/>")));
    // A dependency belongs to its segment: the next one does not see it.
    EXPECT_EQ(
        "3: Segment 'T' does not contain FieldDef 'M'.",
        Segment(Segments("<kx:Segment ID='S' KeyTag='K'><kx:FieldDefs><kx:FieldDef Tag='A' DependsOn='M'/>"
                         "<kx:FieldDef Tag='M'/></kx:FieldDefs></kx:Segment>"
                         "<kx:Segment ID='T' KeyTag='K'><kx:FieldDefs><kx:FieldDef Tag='B' DependsOn='M'/>"
                         "</kx:FieldDefs></kx:Segment>")));
}

TEST(XMLDefReaderSegments, SourceFieldsMustNameChildrenOfTheField)
{
    // F has no children, so SourceFields has nothing to refer to. The read goes on with a warning,
    // and the destination is kept without the attribute.
    const Outcome plain = Read(FieldsOfS("<kx:FieldDef Tag='F'><kx:SqlDest Column='T.C' SourceFields='F'/>"
                                         "</kx:FieldDef>"));
    EXPECT_EQ(
        (std::vector<std::string>{"3: SourceFields attribute is invalid.\r\nTagID: 'F', value: 'F'\r\n"
                                  "Reason: 'SourceFields' attribute allowed only in repeated group.\r\n"}),
        plain.warnings);
    EXPECT_EQ(std::string::npos, plain.written.find("SourceFields"));

    // Both destinations come before the children they name, so the names can't be judged until the
    // children have been read. Of 'A;X;Y' the first unknown name, X, is reported and Y gets no
    // warning of its own.
    const Outcome group = Read(FieldsOfS("<kx:FieldDef Tag='G' SqlDest='T.C' SourceFields='A;X;Y'>"
                                         "<kx:SqlDest Column='U.C' SourceFields='B;A'/>"
                                         "<kx:FieldDef Tag='A'/><kx:FieldDef Tag='B'/></kx:FieldDef>"));
    EXPECT_EQ((std::vector<std::string>{"3: SourceFields attribute is invalid.\r\nTagID: 'G', value: 'X'\r\n"
                                        "Reason: FieldDef with TagID='X' is not a child of FieldDef with "
                                        "TagID='G'\r\n"}),
              group.warnings);
    // One wrong name costs the whole list: the valid A is gone as well. The second destination
    // keeps its list in the given order, B before A, with the semicolon written as a character
    // reference.
    EXPECT_NE(std::string::npos, group.written.find("<kx:SqlDest Column=\"T.C\"/>"));
    EXPECT_NE(std::string::npos,
              group.written.find("<kx:SqlDest Column=\"U.C\" SourceFields=\"B&#x3b;A\"/>"));
}

TEST(XMLDefReaderSegments, SqlDestinations)
{
    // A gives its destinations in the short form, as attributes of the field, and B as an element.
    // A's SqlDest value splits at the semicolon into two, and the bracketed part in front becomes
    // the condition of the first.
    const std::string written = Segment(FieldsOfS(
        "<kx:FieldDef Tag='A' SqlDest=' [ Person ] T1.NAME=Smith; T2.ID' DocKeyColumn='T1.DOCKEY;DK' "
        "BlockKeyColumn='BK' ParentBlockKeyColumn='T2.PBK' SortValues='yes' "
        "RemoveDuplicateValues='no'/>"
        "<kx:FieldDef Tag='B'><kx:SqlDest Column='T3.C=1' Condition='B eq 1' DocKeyColumn='T3.DK' "
        "BlockKeyColumn='BK' DetailTagColumn='T3.TAG' DetailNumberColumn='NUM' "
        "ParentBlockKeyColumn='PBK'/></kx:FieldDef>"));
    // The key columns show how names are filled in. 'T1.DOCKEY;DK' yields T1.DOCKEY and T2.DK, the
    // single 'BK' becomes T1.BK and T2.BK, and 'T2.PBK' appears at the destination of T2 and not
    // at that of T1. A name without a table takes the one of its destination, in the element form
    // as well.
    EXPECT_EQ("<kx:Segment ID=\"S\" KeyTag=\"K\">\n"
              "  <kx:FieldDefs>\n"
              "    <kx:FieldDef Tag=\"A\">\n"
              "      <kx:SqlDest Condition=\"Person\" Column=\"T1.NAME=Smith\" DocKeyColumn=\"T1.DOCKEY\" "
              "BlockKeyColumn=\"T1.BK\" SortValues=\"true\" RemoveDuplicateValues=\"false\"/>\n"
              "      <kx:SqlDest Column=\"T2.ID\" DocKeyColumn=\"T2.DK\" BlockKeyColumn=\"T2.BK\" "
              "ParentBlockKeyColumn=\"T2.PBK\" SortValues=\"true\" RemoveDuplicateValues=\"false\"/>\n"
              "    </kx:FieldDef>\n"
              "    <kx:FieldDef Tag=\"B\">\n"
              "      <kx:SqlDest Condition=\"B eq 1\" Column=\"T3.C=1\" DocKeyColumn=\"T3.DK\" "
              "BlockKeyColumn=\"T3.BK\" DetailTagColumn=\"T3.TAG\" DetailNumberColumn=\"T3.NUM\" "
              "ParentBlockKeyColumn=\"T3.PBK\"/>\n"
              "    </kx:FieldDef>\n"
              "  </kx:FieldDefs>\n"
              "</kx:Segment>",
              written);
    EXPECT_EQ(written, Reread(written));

    // A key column that does name a table must name that of its destination. The message contains
    // the attribute's name twice, so one loop covers the five attributes.
    for (const char* key :
         {"DocKeyColumn", "BlockKeyColumn", "DetailTagColumn", "DetailNumberColumn", "ParentBlockKeyColumn"})
        EXPECT_EQ(std::string("3: It is impossible to use different table names for SqlDest and ") + key +
                      " attribute.\n\nSqlDest table name: T\n" + key + " table name: U",
                  Segment(FieldsOfS(std::string("<kx:FieldDef Tag='A'><kx:SqlDest Column='T.C' ") + key +
                                    "='U.K'/></kx:FieldDef>")));
    EXPECT_EQ("3: Missing attribute 'Column' for element 'kx:SqlDest'.",
              Segment(FieldsOfS("<kx:FieldDef Tag='A'><kx:SqlDest/></kx:FieldDef>")));
    EXPECT_EQ(
        "3: Attribute 'SqlSource' of element 'kx:SqlDest' may not have value 'x'.",
        Segment(FieldsOfS("<kx:FieldDef Tag='A'><kx:SqlDest Column='C' SqlSource='x'/></kx:FieldDef>")));
    EXPECT_EQ("3: 'kx:SqlDest' element must have parent element of type 'kx:FieldDef'.",
              Segment(Segments("<kx:Segment ID='S' KeyTag='K'><kx:SqlDest Column='C'/></kx:Segment>")));
    // Names that could leave their quoting are refused at load, naming the field.
    const struct
    {
        // `fields` holds the XML and `name` the part that the message must quote: the column
        // without its table. In the second row the value is split first and its second destination
        // refused. In the third the element's DocKeyColumn isn't split, so 'K;1' counts as one
        // name.
        const char* fields;
        const char* name;
    } unsafe[] = {
        {"<kx:FieldDef Tag='A'><kx:SqlDest Column='T.C\"D'/></kx:FieldDef>", "C\"D"},
        {"<kx:FieldDef Tag='A' SqlDest='T.C; U.D--'/>", "D--"},
        {"<kx:FieldDef Tag='A'><kx:SqlDest Column='T.C' DocKeyColumn='T.K;1'/></kx:FieldDef>", "K;1"},
    };
    for (const auto& c : unsafe)
        EXPECT_EQ(std::string("3: SQL name '") + c.name +
                      "' of 'A' is not allowed: it could change the statement it is used in.",
                  Segment(FieldsOfS(c.fields)));
    // A dropped duplicate takes its destinations with it.
    const Outcome duplicate = Read(FieldsOfS("<kx:FieldDef Tag='A'/><kx:FieldDef Tag='A' SqlDest='T.C'>"
                                             "<kx:SqlDest Column='T.D'/></kx:FieldDef>"));
    EXPECT_EQ("", duplicate.error);
    EXPECT_EQ(std::string::npos, duplicate.written.find("SqlDest"));
}

// A field's own list source passes the check of SQL names as its destinations do,
// and the field keeps what it had.
TEST(XMLDefReaderSegments, ListSourceNamesOfAFieldAreCheckedAsItsDestinationsAre)
{
    // DisplayColumns is a list split at the semicolon: B passes, and the message names 'C}' alone
    // together with the field it belongs to.
    const Outcome outcome = Read(FieldsOfS("<kx:FieldDef Tag='A'><kx:ListSource Type='sql' Table='P' "
                                           "PrimaryKey='K' DisplayColumns='B;C}'/></kx:FieldDef>"));
    EXPECT_EQ("3: SQL name 'C}' of 'A' is not allowed: it could change the statement it is used in.",
              outcome.error);
}

TEST(XMLDefReaderSegments, GenerationRules)
{
    // Returns the written rules on one line without the frame, or the whole error. Errors put the
    // element name in quotes and not in brackets, so the search for the opening tag misses them
    // and they are returned as they are.
    const auto rules = [](const std::string& rules) {
        const std::string written = Segment(FieldsOfS("<kx:FieldDef Tag='A'><kx:GenerationRules>" + rules +
                                                      "</kx:GenerationRules></kx:FieldDef>"));
        const std::size_t begin = written.find("<kx:GenerationRules>");
        if (begin == std::string::npos)
            return written;
        const std::size_t end = written.find("</kx:GenerationRules>");
        // 20 is the length of "<kx:GenerationRules>", so the text starts right behind it.
        std::string inner = written.substr(begin + 20, end - begin - 20);
        std::string compact;
        // Drops line breaks and the blanks that stand at the start, after another blank or after a
        // closing bracket, which removes the indentation and keeps the single blanks between
        // attributes. A value with two blanks in a row would lose one, so the cases below have
        // none.
        for (char c : inner) {
            if (c != '\n' &&
                !(c == ' ' && (compact.empty() || compact.back() == ' ' || compact.back() == '>')))
                compact += c;
        }
        return compact;
    };
    // Attributes are written in the writer's order, whatever the input had: PadWidth comes before
    // PadAlign for a copy. An empty PadChar counts as not given, whereas DefaultValue='0' is kept,
    // since zero is a value. PadAlign is compared with case, so 'right' is refused.
    struct Case
    {
        std::string rules;
        std::string expected;
    } const cases[] = {
        {"<kx:Copy/><kx:Empty/><kx:Literal Value='x'/><kx:Increment/>",
         "<kx:Copy/><kx:Empty/><kx:Literal Value=\"x\"/><kx:Increment/>"},
        {"<kx:Copy PadAlign='Right' PadWidth='4' PadChar='' SqlSource='SELECT 1'/>",
         "<kx:Copy PadWidth=\"4\" PadAlign=\"Right\" SqlSource=\"SELECT 1\"/>"},
        {"<kx:Copy PadChar='ab'/>",
         "3: The value of attribute PadChar of element kx:Copy must contain only one char."},
        {"<kx:Literal Value='x' PadChar='*' PadWidth='3'/>",
         "<kx:Literal Value=\"x\" PadChar=\"*\" PadWidth=\"3\"/>"},
        {"<kx:Literal/>", "3: Missing attribute 'Value' for element 'kx:Literal'."},
        {"<kx:Copy PadAlign='right'/>",
         "3: Attribute 'PadAlign' of element 'kx:Copy' may not have value 'right'."},
        {"<kx:Increment Step='5' DefaultValue='0' PadChar='x' SqlSource='S'/>",
         "<kx:Increment Step=\"5\" DefaultValue=\"0\" PadChar=\"x\" SqlSource=\"S\"/>"},
        {"<kx:Increment DefaultValue='7'/>", "<kx:Increment DefaultValue=\"7\"/>"},
        {"<kx:Increment Step='two'/>",
         "3: Attribute 'Step' of element 'kx:Increment' may not have value 'two'."},
        {"<kx:Empty Value=''/>", "3: Unrecognized attribute 'Value' of 'kx:Empty' element."},
        {"<kx:Script FunctionName='F'/>", "3: Missing attribute 'Language' for element 'kx:Script'."},
        {"<kx:Script Language='VBScript' FunctionName='F' SqlSource='S'/>",
         "<kx:Script Language=\"VBScript\" FunctionName=\"F\" SqlSource=\"S\"/>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, rules(c.rules)) << c.rules;

    // A rule directly under the field, without the element that groups rules, is refused; below,
    // that element is refused outside a field.
    EXPECT_EQ("3: 'kx:Copy' element must have parent element of type 'kx:GenerationRules'.",
              Segment(FieldsOfS("<kx:FieldDef Tag='A'><kx:Copy/></kx:FieldDef>")));
    EXPECT_EQ("3: 'kx:GenerationRules' element must have parent element of type 'kx:FieldDef'.",
              Segment(Segments("<kx:Segment ID='S' KeyTag='K'><kx:GenerationRules/></kx:Segment>")));

    // Each rule written reads back to the same rule.
    const std::string written = Segment(
        FieldsOfS("<kx:FieldDef Tag='A'><kx:GenerationRules><kx:Copy PadChar='_' PadWidth='2'/><kx:Empty/>"
                  "<kx:Literal Value=' v ' PadAlign='Right'/><kx:Increment Step='2' DefaultValue='0'/>"
                  "<kx:Script Language='JScript'>return 1;</kx:Script></kx:GenerationRules>"
                  "</kx:FieldDef>"));
    EXPECT_EQ(written, Reread(written));
}

// The script text of the first rule of field A, whose `labels` stand before its rules.
std::string ScriptOf(const std::string& script, const std::string& labels = "")
{
    // The set is created here so that the rule object can be fetched after the read; the text in
    // the outcome covers the whole segment with its indentation.
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    const Outcome outcome = Read(FieldsOfS("<kx:FieldDef Tag='A'>" + labels + "<kx:GenerationRules>" +
                                           script + "</kx:GenerationRules></kx:FieldDef>"),
                                 set);
    // Has to come before the look-up, since after a failed read there may be no field to ask for
    // its rules.
    if (!outcome.error.empty())
        return outcome.error;
    auto rules = Field(set, u"/S/A")->GetGenerationRulesIterator();
    const std::string written = Unix(Written(*rules.c_At()));
    const std::string open = "<![CDATA[";
    const std::size_t begin = written.find(open);
    // A rule whose script has no text is written without a CDATA section.
    if (begin == std::string::npos)
        return "";
    // Searching from the back for the end mark takes the whole section. The result keeps a line
    // break that the writer puts after the opening mark, so an expected script of several lines
    // starts with "\n".
    std::string code = written.substr(begin + open.size(), written.rfind("]]>") - begin - open.size());
    return code;
}

TEST(XMLDefReaderSegments, ScriptTextIsReadWholeAndTrimmedOnce)
{
    // Leading white space goes, also the line break the writer puts before the code.
    EXPECT_EQ("\nDim x\nx = 1",
              ScriptOf("<kx:Script Language='VBScript'>\n   <![CDATA[Dim x\nx = 1]]>\n  </kx:Script>"));
    EXPECT_EQ("If a < b Then s = \"a & b\"",
              ScriptOf("<kx:Script Language='VBScript'>  If a &lt; b Then s = \"a &amp; b\"</kx:Script>"));
    // 400 statements make a text of about 5,000 characters, each with a bare "&" that is allowed
    // inside CDATA. The numbers x0 to x399 would show where a piece was lost or doubled.
    std::string longCode;
    for (int i = 0; i < 400; ++i)
        longCode += "x" + std::to_string(i) + " = a & b ";
    // The last statement ends in a blank, which reading takes off; it is removed here so that the
    // expected text matches.
    longCode.pop_back();
    EXPECT_EQ(longCode, ScriptOf("<kx:Script Language='VBScript'> <![CDATA[" + longCode + "]]></kx:Script>"));
    EXPECT_EQ("", ScriptOf("<kx:Script Language='VBScript'>   </kx:Script>"));
}

// The tags before a script come to the reader in runs, several of them handed over full
// on the way: the script's text, which comes as the parser meets it, is read whole after
// them all the same.
TEST(XMLDefReaderSegments, AScriptAfterLongRunsOfTagsIsReadWhole)
{
    std::string labels;
    // 1,500 labels on lines of their own, with the languages 0x401 to 0x408 taken in turn, so the
    // same eight come round again and again without being an error.
    for (int i = 0; i < 1500; ++i)
        labels += "<kx:DisplayLabel Language='0x" + std::to_string(401 + i % 8) + "' Value='L" +
                  std::to_string(i) + "'/>\n";
    EXPECT_EQ("If a < b Then s = 1",
              ScriptOf("<kx:Script Language='VBScript'>If a &lt; b Then s = 1</kx:Script>", labels));
}

// The field stands in a group, so it is written with deeper indentation. None of that may enter
// the code: two blanks added to each line at each writing would move the script further with every
// save.
TEST(XMLDefReaderSegments, AMultiLineScriptSurvivesRewritesUnchanged)
{
    const std::string first = Segment(FieldsOfS(
        "<kx:FieldDef Tag='G'><kx:FieldDef Tag='A'><kx:GenerationRules>"
        "<kx:Script Language='VBScript'><![CDATA[Function Main(v)\n  Main = v & \"x\"\nEnd Function]]>"
        "</kx:Script></kx:GenerationRules></kx:FieldDef></kx:FieldDef>"));
    // The end mark follows the last line of code directly, which shows that no break or blank was
    // added there either.
    EXPECT_NE(std::string::npos, first.find("Function Main(v)\n  Main = v & \"x\"\nEnd Function]]>"))
        << first;
    const std::string second = Reread(first);
    EXPECT_EQ(first, second);
    // A second rewrite would show a change that sets in after the first one, such as a break that
    // is added each time.
    EXPECT_EQ(second, Reread(second));
}

// With errors kept, what stands inside a field definition that failed is read and
// checked but goes nowhere.
TEST(XMLDefReaderSegments, WithErrorsKeptTheContentOfAFailedFieldGoesNowhere)
{
    ReportingReader reader;
    reader.KeepReading();
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    reader.Read(
        FieldsOfS(
            "<kx:FieldDef Tag='X'>\n<kx:DisplayLabel Value='lost'/><kx:SqlDest Column='T.C'/>"
            "<kx:ShortCut ShortCut='Alt+F1' Value='v'/><kx:GenerationRules><kx:Copy/></kx:GenerationRules>"
            "<kx:FieldDef Tag='A' SqlDest='T.D'><kx:GenerationRules><kx:Empty/></kx:GenerationRules>"
            "</kx:FieldDef>\n<kx:FieldDef Tag='Y'/></kx:FieldDef><kx:FieldDef Tag='B'/>"),
        set);
    EXPECT_EQ((std::vector<std::string>{"3: Tag 'X' is not defined.", "5: Tag 'Y' is not defined."}),
              reader.errors);
    SegmentPtr segment;
    ASSERT_TRUE(set->FindSegment(u"S", segment));
    // B, which stands after the failed field, is the one field to enter. An error must not carry
    // over to the next sibling.
    EXPECT_EQ(1, segment->GetRootFieldDefCount());
    FieldDefPtr field;
    EXPECT_FALSE(segment->FindFieldDef(u"A", field));
    EXPECT_TRUE(segment->FindFieldDef(u"B", field));
    // The segment also keeps track of the fields with rules. The rules inside X and inside A must
    // not have been entered there.
    EXPECT_TRUE(segment->GetGenerationRuleFieldDefsIterator().AtEnd());
}

// Everything a field definition and its parts read survives a write and a read.
TEST(XMLDefReaderSegments, AFieldWithEveryAttributeSurvivesARoundTrip)
{
    // The field is a group because ComboBox options, source fields and children are to be tested
    // together; 'A&B;C' is valid since both names are children defined further down.
    const std::string written =
        Segment(FieldsOfS("<kx:FieldDef Tag='G' ComboBoxStyle='Simple' SqlDestIgnoreParent='true' "
                          "ImageData='&lt;img&amp;&quot;'"
                          " RootSqlDest='false' DisplayType='ComboBox'>"
                          "<kx:DisplayHint Value='hint'/><kx:EmptyDisplay Language='0x407' Value='leer'/>"
                          "<kx:SqlDest Column='T.C' SourceFields='A&amp;B;C' SqlSource='true'/>"
                          "<kx:ListSource Type='None'/>"
                          "<kx:GenerationRules><kx:Increment DefaultValue='0'/></kx:GenerationRules>"
                          "<kx:FieldDef Tag='A&amp;B'/><kx:FieldDef Tag='C'/></kx:FieldDef>"));
    // The comparison below would hold just as well if the first read had dropped an attribute, so
    // its presence is checked first. The values contain characters that must be escaped again when
    // written.
    for (const char* part :
         {"ComboBoxStyle=\"Simple\"", "SqlDestIgnoreParent=\"true\"", "ImageData=\"&lt;img&amp;&quot;\"",
          "SourceFields=\"A&amp;B&#x3b;C\"", "SqlSource=\"true\"", "DefaultValue=\"0\""})
        EXPECT_NE(std::string::npos, written.find(part)) << part << "\n" << written;
    EXPECT_EQ(written, Reread(written));
}

// The sample file's segment, as read (its round trip is the sample's own test).
TEST(XMLDefReaderSegments, TheSampleFilesSegment)
{
    // This test reads from a file and not from a string, so it covers the reader's other entry
    // point, and it stops early if the file can't be read or holds more than one segment.
    const std::string path = KelmarTest::TreePath(KELMAR_TEST_DATA) + "/definition.xml";
    Holdwell::AutoObjectBase<XMLDefReader> reader(false);
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    ASSERT_TRUE(reader.ReadFromURL(S(U16(path)), set));
    ASSERT_EQ(1, set->GetSegmentCount());
    EXPECT_EQ(Field(set, u"/Unit/PLACE").Get(), Field(set, u"/Unit/DATE")->GetMasterFieldDef().Get());
    EXPECT_TRUE(Field(set, u"/Unit/NOTE")->IsRepeated());
    EXPECT_EQ(2, Field(set, u"/Unit/TITLE")->GetSqlDestCount());
    EXPECT_EQ(2, Field(set, u"/Unit/NOTE.LEVEL")->GetGenerationRuleCount());
    const std::string written = Unix(Written(*set->GetSegmentsIterator().c_At()));
    // The code keeps its own line breaks and the two blanks before "If", whatever the indentation
    // of the elements around it.
    EXPECT_NE(std::string::npos, written.find("<![CDATA[\nFunction Main(v)\n  If v < \"B\" Then Main = v & "
                                              "\"-1\"\nEnd Function]]>"))
        << written;
    // The German path-panel mask holds every element of the mask language.
    for (const char* part : {"<kx:Truncate MaxLength=\"40\" Ellipsis=\"false\">", "<kx:Wrap Prefix=\"[\"",
                             "<kx:Separator Value=\", \" Mode=\"Left\"/>", "<kx:IndexTerms", "<kx:And/>",
                             "<kx:Or/>", "ImplicitRepeatedGroupChild=\"false\"", "<kx:RepeatedGroup",
                             "<kx:ElseIf", "<kx:Else/>", "<kx:Group>", "<kx:DataLink"})
        EXPECT_NE(std::string::npos, written.find(part)) << part;
}

// The trees, the parents' and the segments' tables key a field definition by its tag
// ID. One whose tag, or its tag's ID, changes while it stands in a tree is found under
// the new ID at its old place, leaves when it is detached and goes with its segment;
// a change to the ID of a sibling raises and changes nothing. The set then writes what
// it reads back as written.
TEST(XMLDefReaderSegments, AFieldWhoseTagIDChangesInTheTreeIsFoundUnderTheNewID)
{
    // Fetches a tag of the set by its exact ID: the set holds both "A" and "a", and one case below
    // changes just the second.
    const auto tag = [](const DefinitionSetPtr& set, const char16_t* id) {
        TagPtr found;
        EXPECT_TRUE(set->FindTag(id, found)) << Narrowed(id);
        return found;
    };
    struct Case
    {
        // `change` works on a set that was read afresh for the case. Whether it succeeds or
        // raises, the tags, the paths and the round trip are checked in the same way, so a refused
        // change has to leave everything as it was.
        const char* name;
        std::function<void(const DefinitionSetPtr&)> change;
        std::string raises;                // a part of the error raised; empty when none
        std::string tags;                  // the field definitions' tags as written, in order
        std::vector<const char16_t*> finds; // paths found afterwards
        std::vector<const char16_t*> lost;  // paths found no longer
    };
    // The start is A, G with B, C and F inside, and F, written as "A G B C F F". The two fields F
    // share one tag, so changing its ID to H moves both, at two depths. Siblings are the fields
    // under the same parent: A can't become F because of the F at the top level, not because of
    // the one in G.
    const Case cases[] = {
        {"a top-level field takes another tag",
         [&](const DefinitionSetPtr& set) { Field(set, u"/S/A")->SetTag(tag(set, u"M")); }, "", "M G B C F F",
         {u"/S/M", u"/S/G.C"}, {u"/S/A"}},
        {"a member takes another tag",
         [&](const DefinitionSetPtr& set) { Field(set, u"/S/G.B")->SetTag(tag(set, u"M")); }, "", "A G M C F F",
         {u"/S/G.M"}, {u"/S/G.B"}},
        {"a member's tag changes its ID", [&](const DefinitionSetPtr& set) { tag(set, u"C")->SetID(u"D"); }, "",
         "A G B D F F", {u"/S/G.D", u"/S/G.B"}, {u"/S/G.C"}},
        {"a tag at two depths changes its ID", [&](const DefinitionSetPtr& set) { tag(set, u"F")->SetID(u"H"); },
         "", "A G B C H H", {u"/S/H", u"/S/G.H"}, {u"/S/F", u"/S/G.F"}},
        {"a tag no field holds changes its ID", [&](const DefinitionSetPtr& set) { tag(set, u"a")->SetID(u"Z"); },
         "", "A G B C F F", {u"/S/A"}, {}},
        {"the segment changes its ID",
         [](const DefinitionSetPtr& set) { set->GetSegmentsIterator().c_At()->SetID(u"T"); }, "", "A G B C F F",
         {}, {}},
        {"a field takes the tag of a sibling",
         [&](const DefinitionSetPtr& set) { Field(set, u"/S/A")->SetTag(tag(set, u"F")); },
         "Can't give FieldDef 'A' the tag ID 'F': a sibling has it already", "A G B C F F", {u"/S/A"}, {}},
        {"a member's tag takes the ID of a sibling", [&](const DefinitionSetPtr& set) { tag(set, u"C")->SetID(u"B"); },
         "Can't give FieldDef 'C' the tag ID 'B': a sibling has it already", "A G B C F F", {u"/S/G.C"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new set for each case, since the change and the clearing at the end use it up.
        DefinitionSetPtr set = CreateDefinitionSet(false);
        ASSERT_TRUE(Read(FieldsOfS("<kx:FieldDef Tag='A'/><kx:FieldDef Tag='G'><kx:FieldDef Tag='B'/>"
                                   "<kx:FieldDef Tag='C'/><kx:FieldDef Tag='F'/></kx:FieldDef><kx:FieldDef Tag='F'/>"),
                         set)
                        .error.empty());
        EXPECT_EQ(c.raises, KelmarTest::RaisedTextOr([&] { c.change(set); }, ""));
        SegmentPtr segment = set->GetSegmentsIterator().c_At();
        const std::string written = Unix(Written(*segment));
        std::string tags;
        // The leading blank is needed: without it the search would also hit the segment's KeyTag
        // attribute and put a K in front of the list.
        const std::string attribute = " Tag=\"";
        for (std::size_t at = written.find(attribute); at != std::string::npos;
             at = written.find(attribute, at + 1)) {
            const std::size_t from = at + attribute.size();
            tags += (tags.empty() ? "" : " ") + written.substr(from, written.find('"', from) - from);
        }
        EXPECT_EQ(c.tags, tags) << written;
        for (const char16_t* path : c.finds)
            EXPECT_FALSE(Field(set, path).IsNull()) << Narrowed(path);
        for (const char16_t* path : c.lost) {
            // Asks the set directly, because Field would record a failure for the miss that is
            // expected here.
            FieldDefPtr field;
            EXPECT_FALSE(set->FindFieldDef(path, field)) << Narrowed(path);
        }

        // The whole set is written back and not the segment alone: after a change to a tag's ID
        // the shared head would no longer define the tags that the fields name.
        const std::string xml = WrittenBack(set);
        const DefinitionSetPtr again = CreateDefinitionSet(false);
        EXPECT_TRUE(Read(xml, again).error.empty());
        EXPECT_EQ(SetText(set), SetText(again));

        // The first two top-level fields leave; the last goes with the segment.
        std::vector<FieldDefPtr> roots;
        for (auto it = segment->GetRootFieldDefsIterator(); !it.AtEnd(); it.Next())
            roots.push_back(it.c_At());
        // Guards the indexes below. No case adds or removes a top-level field, so there are three:
        // A, G and F, or what they have become.
        ASSERT_EQ(3u, roots.size());
        const FieldDefPtr member = roots[1]->GetFirstChild();
        roots[0]->Detach();
        roots[1]->Detach();
        // Six fields stood in the tree. Detaching G takes its three members along, so the last
        // top-level field is the one node left.
        EXPECT_EQ(1, static_cast<SegmentImpl*>(segment.Get())->GetFieldDefTree_()->GetNodeCount());
        EXPECT_EQ(1, segment->GetRootFieldDefCount());
        // A detached group stays whole: its first member still has it as its parent.
        EXPECT_EQ(roots[1].Get(), member->GetParent_());
        // The local pointer is given up before the set is cleared, so that this test doesn't keep
        // the segment alive. The fields are still held in `roots` and must then report no segment,
        // the last one too, which was not detached.
        segment.Reset();
        set->Clear();
        for (const FieldDefPtr& root : roots)
            EXPECT_TRUE(root->GetSegment().IsNull());
    }
}

// A segment's top level beyond the length that is walked: its siblings' keys hold once
// it is read, and a field in a segment that failed before its end is found alike.
TEST(XMLDefReaderSegments, ALongTopLevelKeepsItsSiblingKeys)
{
    // The tags are built here without a pair that differs in case. X is a tag that no field uses,
    // so it is free for the change further down.
    std::string tags = "<kx:Tags><kx:Tag ID='K'/><kx:Tag ID='X'/>", fields, order;
    for (int i = 0; i < 24; ++i) {
        const std::string id = "T" + std::to_string(i);
        tags += "<kx:Tag ID='" + id + "'/>";
        fields += "<kx:FieldDef Tag='" + id + "'/>";
        order += (order.empty() ? "" : " ") + id;
    }
    tags += "</kx:Tags>";
    for (const bool ended : {true, false}) {
        SCOPED_TRACE(ended ? "read whole" : "failed before the segment's end");
        // In the second round the field list ends with Q, which is no defined tag, so the read
        // fails while the segment is still open and the code that runs at its end is not reached.
        const std::string rest = ended ? "</kx:FieldDefs></kx:Segment>" : "<kx:FieldDef Tag='Q'/>";
        const DefinitionSetPtr set = CreateDefinitionSet(false);
        const Outcome read = Read(Document(tags + "<kx:Segments><kx:Segment ID='S' KeyTag='K'><kx:FieldDefs>" +
                                           fields + rest + (ended ? "</kx:Segments>" : "")),
                                  set);
        EXPECT_EQ(read.error.empty(), ended) << read.error;
        TagPtr sibling, fresh;
        ASSERT_TRUE(set->FindTag(u"T20", sibling));
        ASSERT_TRUE(set->FindTag(u"X", fresh));
        // T20 is a field far from T3 among 24 siblings. The clash has to be found in both rounds,
        // also when the read broke off.
        EXPECT_EQ("Can't give FieldDef 'T3' the tag ID 'T20': a sibling has it already",
                  KelmarTest::RaisedTextOr([&] { Field(set, u"/S/T3")->SetTag(sibling); }, ""));
        // A free ID is accepted, and the field is found under it at once.
        Field(set, u"/S/T5")->SetTag(fresh);
        EXPECT_FALSE(Field(set, u"/S/X").IsNull());
        const SegmentPtr segment = set->GetSegmentsIterator().c_At();
        // A new field with the tag of T20 is offered to the segment. It must not enter, which the
        // list of the top level shows below.
        FieldDefPtr namesake = FieldDef::Create(false);
        namesake->SetTag(sibling);
        segment->AddFieldDef(namesake);
        std::string written;
        for (auto it = segment->GetRootFieldDefsIterator(); !it.AtEnd(); it.Next())
            written += (written.empty() ? "" : " ") + Narrowed(it.c_At()->GetTagID().c_str());
        // The expected order is the original with X in the place of T5; T3 is unchanged after the
        // refused attempt. The search finds T5 itself, as it comes before T15 and that ID doesn't
        // contain "T5" anyway.
        EXPECT_EQ(written, std::string(order).replace(order.find("T5"), 2, "X")) << "the namesake stays out";
    }
}

} // namespace
