/*
 * Feeds small XML definition documents to the reader and checks either the objects that result or
 * the text of the failure. Read turns a document into a set plus its first error; further helpers
 * write that set back to XML, so one expected string per table row covers success and failure
 * alike. Links between objects, such as an entry and its section, are checked on the set itself.
 * Round trips read the written text into a second set and compare the two. Error texts start with
 * an XML line number, so the helpers also fix on which line each part of a document stands.
 */
#include "KelmarDef_XMLDefReaderTestSupport.h"

#include <KelmarDef_ColumnDefs.h>
#include <KelmarDef_CompoundTitle.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_IndexDef.h>
#include <KelmarDef_IndexEntry.h>
#include <KelmarDef_IndexSection.h>
#include <KelmarDef_PathPanelMaskExpressions.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_VirtualIndexTerm.h>

#include <gtest/gtest.h>

#include <kelmar/testing/TreePaths.h>

using namespace KelmarDef;
using namespace KelmarDefTest;

namespace {

// Tags and delimiter rules on line 2; the section under test starts on line 3.
const std::string kHead =
    "<kx:Tags><kx:Tag ID='K'/><kx:Tag ID='T'/><kx:Tag ID='N' Type='Integer'/>"
    "<kx:Tag ID='Title'/></kx:Tags><kx:DelimiterRules><kx:DelimiterRule ID='Comma' "
    "Delimiters=','/><kx:DelimiterRule ID='Marks' Delimiters='!?'/></kx:DelimiterRules>";

// Set and error travel together. The set is created along with the outcome, so a failed read still
// leaves an object behind, and a caller must look at the error before relying on what the set
// holds.
struct Outcome
{
    DefinitionSetPtr set = CreateDefinitionSet(false);
    std::string error; // "<line>: <message>", empty when the read succeeded
};

Outcome Read(const std::string& body)
{
    // The reader lives for this call alone, while the set goes out with the outcome. The result of
    // the reader's own Read is not used; success is judged by the list of errors.
    ReportingReader reader;
    Outcome outcome;
    reader.Read(Document(kHead + "\n" + body), outcome.set);
    // The tables expect the first error. If a document causes several, the later ones are dropped
    // here, which is why a row may hold more than one mistake and still have a single expected
    // text.
    if (!reader.errors.empty())
        outcome.error = reader.errors.front();
    return outcome;
}

std::string IndexDefs(const std::string& defs)
{
    return "<kx:IndexDefs>" + defs + "</kx:IndexDefs>";
}

// As written into files.
std::string WrittenIndexDefs(const DefinitionSetPtr& set)
{
    std::string text;
    // Definitions are joined in the iterator's order with nothing between them, and the
    // kx:IndexDefs frame is left out. A caller that wants to read the text again has to wrap it in
    // IndexDefs first.
    for (auto it = set->GetIndexDefsIterator(); !it.AtEnd(); it.Next()) {
        const auto indexDef = it.c_At();
        text += Unix(WrittenXML([&](Markwell::XMLWriteStream& xml) { indexDef->WriteXML(xml, false); }));
    }
    return text;
}

// Gives the written definitions or, if the read failed, the error text. A row can therefore state
// its expectation as one string, and an unexpected error shows up in full in the failed
// comparison.
std::string IndexDefRead(const std::string& defs)
{
    const Outcome outcome = Read(IndexDefs(defs));
    return outcome.error.empty() ? WrittenIndexDefs(outcome.set) : outcome.error;
}

// The sections of index definition "I" without the definition's frame.
std::string SectionsRead(const std::string& sections)
{
    const std::string written = IndexDefRead("<kx:IndexDef ID='I'><kx:IndexSections>" + sections +
                                             "</kx:IndexSections></kx:IndexDef>");
    const std::size_t begin = written.find("<kx:IndexSections>");
    // An error text has no sections element, nor has a definition written without sections. Both
    // are returned whole, so the caller sees the message or the unexpected XML instead of a cut
    // piece.
    if (begin == std::string::npos)
        return written;
    // 19 is the 18 characters of the opening tag plus the newline after it. The cut ends right
    // before the closing tag, so the two blanks that indent that tag are still at the end of the
    // inner text.
    std::string inner = written.substr(begin + 19, written.find("</kx:IndexSections>") - begin - 19);
    std::string text;
    for (std::size_t at = 0; at < inner.size();) {
        std::size_t end = inner.find('\n', at);
        // The last piece has no newline behind it; taking the end of the text instead lets the
        // loop finish, because the next position is then past the size.
        if (end == std::string::npos)
            end = inner.size();
        const std::string line = inner.substr(at, end - at);
        // Sections are written four blanks deep, and that depth is taken off while deeper nesting
        // keeps its remainder: a line indented by six comes out indented by two. The two blanks
        // left over from the closing tag are not longer than four and fall away here. The newline
        // goes before a line, not after it, so the result has none at its end.
        if (line.size() > 4)
            text += (text.empty() ? "" : "\n") + line.substr(4);
        at = end + 1;
    }
    return text;
}

// A document written from the set by the objects' own writers, read again.
std::string Reread(const DefinitionSetPtr& set)
{
    // Callers compare the result with SetText of the first set. An error text returned instead
    // cannot match it, so a failed second read fails the same comparison and shows its reason.
    const std::string written = WrittenBack(set);
    const DefinitionSetPtr again = CreateDefinitionSet(false);
    ReportingReader reader;
    // A read can fail by its result or by a reported error, and either one counts. The fixed text
    // covers the case where the result is false but no error was reported, since front() on an
    // empty list is undefined.
    if (!reader.Read(written, again) || !reader.errors.empty())
        return reader.errors.empty() ? "read failed" : reader.errors.front();
    return SetText(again);
}

TEST(XMLDefReaderIndexDefs, IndexDefinitions)
{
    // The common tail of the expected definitions: the label added for language 0x409 with the ID
    // as its value, then the closing tag. Rows that bring their own 0x409 label or further
    // children after the label spell the end out.
    const std::string label = "\n  <kx:DisplayLabel Language=\"0x409\" Value=\"I\"/>\n</kx:IndexDef>";
    // Type is matched without regard to case here and written in its standard spelling, so
    // 'archive' becomes Archive. Lengths take decimal or 0x notation, '0x10' giving 16, while a
    // minimum of 0 and a maximum of 'abc' are not written at all. The two delimiter attributes
    // fill one value and the later one in the element wins: '/' followed by '|' gives '|', and the
    // reverse order gives '/'.
    struct Case
    {
        std::string xml;
        std::string expected;
    } const cases[] = {
        {"<kx:IndexDef ID='I' Language='7' MinTermLength='0' MaxTermLength='abc'/>",
         "<kx:IndexDef ID=\"I\">" + label},
        {"<kx:IndexDef ID='I' Type='archive' MinTermLength='3' MaxTermLength='0x10'/>",
         "<kx:IndexDef ID=\"I\" Type=\"Archive\" MinTermLength=\"3\" MaxTermLength=\"16\">" + label},
        {"<kx:IndexDef ID='I' Type='CROSSARCHIVE' HierarchicalDescriptorDelimiter='/' "
         "CompoundDescriptorDelimiter='|'/>",
         "<kx:IndexDef ID=\"I\" Type=\"CrossArchive\" HierarchicalDescriptorDelimiter=\"|\">" + label},
        {"<kx:IndexDef ID='I' CompoundDescriptorDelimiter='|' HierarchicalDescriptorDelimiter='/'/>",
         "<kx:IndexDef ID=\"I\" HierarchicalDescriptorDelimiter=\"/\">" + label},
        {"<kx:IndexDef ID='I' Type='Foo'/>",
         "3: Attribute 'Type' of element 'kx:IndexDef' may not have value 'Foo'."},
        {"<kx:IndexDef/>", "3: Missing attribute 'ID' for element 'kx:IndexDef'."},
        {"<kx:IndexDef ID='I' Kind='x'/>", "3: Unrecognized attribute 'Kind' of 'kx:IndexDef' element."},
        // The set's language gets the ID as label when the definition has none there.
        {"<kx:IndexDef ID='I'><kx:DisplayLabel Language='0x407' Value='Sach'/></kx:IndexDef>",
         "<kx:IndexDef ID=\"I\">\n  <kx:DisplayLabel Language=\"0x407\" Value=\"Sach\"/>" + label},
        {"<kx:IndexDef ID='I'><kx:DisplayLabel Value='Subjects'/></kx:IndexDef>",
         "<kx:IndexDef ID=\"I\">\n  <kx:DisplayLabel Language=\"0x409\" "
         "Value=\"Subjects\"/>\n</kx:IndexDef>"},
        {"<kx:IndexDef ID='I'><kx:SourceIndexes/></kx:IndexDef>",
         "3: IndexDef 'I' must be of 'CrossArchive' type to contain SourceIndexes definitions"},
        {"<kx:IndexDef ID='I' Type='Archive'><kx:SourceIndexes/></kx:IndexDef>",
         "3: IndexDef 'I' must be of 'CrossArchive' type to contain SourceIndexes definitions"},
        {"<kx:IndexDef ID='I'><kx:IndexSectionGroup ID='G'/></kx:IndexDef>",
         "3: 'kx:IndexSectionGroup' element must have parent element of type 'kx:IndexSections' or "
         "'kx:IndexSectionGroup'."},
        {"<kx:IndexDef ID='I'><kx:PositiveWords><kx:PositiveWord/></kx:PositiveWords></kx:IndexDef>",
         "3: Missing attribute 'Value' for element 'kx:PositiveWord'."},
        {"<kx:IndexDef ID='I' Type='CrossArchive'><kx:SourceIndexes><kx:SourceIndex Name='x'/>"
         "</kx:SourceIndexes></kx:IndexDef>",
         "3: Unrecognized attribute 'Name' of 'kx:SourceIndex' element."},
        // Sets keep a repeated word or source once; the easy-search list keeps both.
        {"<kx:IndexDef ID='I' Type='CrossArchive'><kx:SourceIndexes><kx:SourceIndex ID='B'/><kx:SourceIndex "
         "ID='A'/><kx:SourceIndex ID='B'/></kx:SourceIndexes><kx:EasySearchSections><kx:IndexSection ID='S' "
         "Type='bogus'/><kx:IndexSection ID='S'/></kx:EasySearchSections><kx:IndexSections><kx:IndexSection "
         "ID='S'/></kx:IndexSections><kx:PositiveWords><kx:PositiveWord Value='und'/><kx:PositiveWord "
         "Value='und'/></kx:PositiveWords></kx:IndexDef>",
         "<kx:IndexDef ID=\"I\" Type=\"CrossArchive\">\n"
         "  <kx:SourceIndexes>\n"
         "    <kx:SourceIndex ID=\"A\"/>\n"
         "    <kx:SourceIndex ID=\"B\"/>\n"
         "  </kx:SourceIndexes>\n"
         "  <kx:DisplayLabel Language=\"0x409\" Value=\"I\"/>\n"
         "  <kx:EasySearchSections>\n"
         "    <kx:IndexSection ID=\"S\"/>\n"
         "    <kx:IndexSection ID=\"S\"/>\n"
         "  </kx:EasySearchSections>\n"
         "  <kx:IndexSections>\n"
         "    <kx:IndexSection ID=\"S\"/>\n"
         "  </kx:IndexSections>\n"
         "  <kx:PositiveWords>\n"
         "    <kx:PositiveWord Value=\"und\"/>\n"
         "  </kx:PositiveWords>\n"
         "</kx:IndexDef>"},
        // An easy-search ID is checked when its definition ends, against its own sections only.
        {"<kx:IndexDef ID='J'><kx:IndexSections><kx:IndexSection ID='X'/></kx:IndexSections></kx:IndexDef>\n"
         "<kx:IndexDef ID='I'><kx:EasySearchSections><kx:IndexSection ID='X'/></kx:EasySearchSections>\n"
         "</kx:IndexDef>",
         "5: Index section 'X' is not defined."},
    };
    // The row's XML goes into the message because all rows share this one check; without it a
    // failure would not tell which row it belongs to.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, IndexDefRead(c.xml)) << c.xml;
}

TEST(XMLDefReaderIndexDefs, SectionsAndGroups)
{
    // Compared with a definition, a section reads some values differently: 'blank' and 'text' are
    // refused for their case, and a maximum length of 'abc' is kept and written as 0. A minimum of
    // -1, a thesaurus name of blanks and an empty ReversedTo are left out on writing, as is a
    // DelimiterMode without Delimiters. '1', 'yes' and 'true' all come back as true.
    struct Case
    {
        std::string xml;
        // DelimiterRule excludes both DelimiterMode and Delimiters. ReversedTo can name just a
        // section that was read before: B followed by A with ReversedTo='B' works, while the same
        // pair in the other order fails, and so does a section that names itself. Reordering
        // sections can therefore break a document that was valid.
        std::string expected;
    } const cases[] = {
        {"<kx:IndexSection ID='A' Delimiters=', ;' DelimiterMode='Blank' ThesaurusName='  ' "
         "MinTermLength='-1' "
         "MaxTermLength='abc'/>",
         "<kx:IndexSection ID=\"A\" DelimiterMode=\"Blank\" Delimiters=\",&#x20;&#x3b;\" "
         "MaxTermLength=\"0\"/>"},
        {"<kx:IndexSection ID='A' DelimiterMode='Blank'/>", "<kx:IndexSection ID=\"A\"/>"},
        {"<kx:IndexSection ID='A' DelimiterMode='blank' Delimiters=','/>",
         "3: Attribute 'DelimiterMode' of element 'kx:IndexSection' may not have value 'blank'."},
        {"<kx:IndexSection ID='A' DelimiterRule='Comma' ExcludeSymbols='Marks' Type='Integer' Favorite='1' "
         "AllowVerification='yes' IconClass='true' MinTermLength='2' ReversedTo='' "
         "CompoundDescriptorDelimiter='/' ThesaurusName='Places'/>",
         "<kx:IndexSection ID=\"A\" Type=\"Integer\" ThesaurusName=\"Places\" DelimiterRule=\"Comma\" "
         "ExcludeSymbols=\"Marks\" Favorite=\"true\" AllowVerification=\"true\" MinTermLength=\"2\" "
         "HierarchicalDescriptorDelimiter=\"/\" IconClass=\"true\"/>"},
        {"<kx:IndexSection ID='A' DelimiterRule='Comma' DelimiterMode='Blank'/>",
         "3: Combination of values of attributes 'DelimiterRule' and 'DelimiterMode' is not valid in element "
         "'kx:IndexSection'."},
        {"<kx:IndexSection ID='A' DelimiterRule='Comma' Delimiters=';'/>",
         "3: Combination of values of attributes 'DelimiterRule' and 'Delimiters' is not valid in element "
         "'kx:IndexSection'."},
        {"<kx:IndexSection ID='A' DelimiterRule='Nope'/>", "3: DelimiterRule 'Nope' is not defined."},
        {"<kx:IndexSection ID='A' ExcludeSymbols='Nope'/>", "3: DelimiterRule 'Nope' is not defined."},
        {"<kx:IndexSection ID='A' Type='text'/>",
         "3: Attribute 'Type' of element 'kx:IndexSection' may not have value 'text'."},
        {"<kx:IndexSection ID='A' Favorite='maybe'/>",
         "3: Attribute 'Favorite' of element 'kx:IndexSection' may not have value 'maybe'."},
        {"<kx:IndexSection/>", "3: Missing attribute 'ID' for element 'kx:IndexSection'."},
        {"<kx:IndexSection ID='B'/><kx:IndexSection ID='A' ReversedTo='B'/>",
         "<kx:IndexSection ID=\"B\"/>\n<kx:IndexSection ID=\"A\" ReversedTo=\"B\"/>"},
        {"<kx:IndexSection ID='A' ReversedTo='A'/>",
         "3: IndexSection 'A' refers to non-existing IndexSection 'A' in ReversedTo attribute"},
        {"<kx:IndexSection ID='A' ReversedTo='B'/><kx:IndexSection ID='B'/>",
         "3: IndexSection 'A' refers to non-existing IndexSection 'B' in ReversedTo attribute"},
        {"<kx:IndexSectionGroup ID='G'><kx:IndexSection ID='B'/><kx:IndexSectionGroup ID='H'>"
         "<kx:IndexSection ID='C'><kx:DisplayLabel Value='See'/></kx:IndexSection></kx:IndexSectionGroup>"
         "</kx:IndexSectionGroup><kx:IndexSection ID='A'/>",
         "<kx:IndexSectionGroup ID=\"G\">\n"
         "  <kx:IndexSection ID=\"B\"/>\n"
         "  <kx:IndexSectionGroup ID=\"H\">\n"
         "    <kx:IndexSection ID=\"C\">\n"
         "      <kx:DisplayLabel Language=\"0x409\" Value=\"See\"/>\n"
         "    </kx:IndexSection>\n"
         "  </kx:IndexSectionGroup>\n"
         "</kx:IndexSectionGroup>\n"
         "<kx:IndexSection ID=\"A\"/>"},
        {"<kx:IndexSectionGroup/>", "3: Missing attribute 'ID' for element 'kx:IndexSectionGroup'."},
        {"<kx:IndexSection ID='A'><kx:IndexSection ID='B'/></kx:IndexSection>",
         "3: 'kx:IndexSection' element must have parent element of type 'kx:IndexSections' or "
         "'kx:IndexSectionGroup'."},
    };
    // SectionsRead has already taken off the definition's frame and its indentation, so the
    // expected texts start at the left margin.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, SectionsRead(c.xml)) << c.xml;
}

// An AlphaNumeric section gains its hidden Text child when it is read; a file holds
// none, so that every read makes exactly one; the checksum counts it.
TEST(XMLDefReaderIndexDefs, HiddenSectionsOfAlphaNumericSections)
{
    // S has a delimiter and a German label so that the checks below can see what the hidden child
    // takes over from it. N is an Integer section and serves as the counterexample that gets no
    // child.
    const Outcome read =
        Read(IndexDefs("<kx:IndexDef ID='I'><kx:IndexSections><kx:IndexSection ID='S' "
                       "Type='AlphaNumeric' Delimiters=','><kx:DisplayLabel Language='0x407' "
                       "Value='Sig'/></kx:IndexSection><kx:IndexSection ID='N' Type='Integer'/>"
                       "</kx:IndexSections></kx:IndexDef>"));
    ASSERT_EQ("", read.error);
    // Describes the children of a section as "ID type label". The lookup uses EXPECT because
    // ASSERT returns without a value and so does not compile in a lambda that returns a vector.
    const auto children = [](const DefinitionSetPtr& set, const char16_t* id) {
        IndexSectionPtr section;
        EXPECT_TRUE(set->FindIndexSection(id, section));
        std::vector<std::string> found;
        for (auto it = section->GetChildren().GetFirst(); it.IsValid(); it.Next()) {
            // The list hands out its elements through a more general type; ID, type and label are
            // read after the cast to a section.
            const auto* child = dynamic_cast<const IndexSection*>(it.cref_At().Get());
            found.push_back(Narrowed(child->GetID()) + " " + std::to_string(child->GetType()) + " " +
                            Narrowed(child->GetDisplayLabel(0x407)));
        }
        return found;
    };
    // One child with the parent's ID and label, both extended by _Hidden, and type 0. Comparing
    // the whole vector also catches a second child.
    EXPECT_EQ((std::vector<std::string>{"S_Hidden 0 Sig_Hidden"}), children(read.set, u"S"));
    EXPECT_TRUE(children(read.set, u"N").empty());
    IndexSectionPtr hidden;
    ASSERT_TRUE(read.set->FindIndexSection(u"S_Hidden", hidden));
    // The child takes over the parent's delimiters; these are not part of the text built above and
    // need their own check.
    EXPECT_EQ(",", Narrowed(hidden->GetDelimitersAsString()));

    const std::string written = WrittenIndexDefs(read.set);
    // If the child were written, the next read would meet it in the file and also make one of its
    // own.
    EXPECT_EQ(std::string::npos, written.find("_Hidden"));
    IndexDefPtr indexDef;
    ASSERT_TRUE(read.set->FindIndexDef(u"I", indexDef));
    // Taken now because indexDef is pointed at the second set's definition further down.
    const int checksum = indexDef->GetCheckSum();

    // The written text lacks the outer frame, so it is wrapped again before the second read.
    const Outcome again = Read(IndexDefs(written));
    ASSERT_EQ("", again.error);
    EXPECT_EQ((std::vector<std::string>{"S_Hidden 0 Sig_Hidden"}), children(again.set, u"S"));
    EXPECT_EQ(written, WrittenIndexDefs(again.set));
    ASSERT_TRUE(again.set->FindIndexDef(u"I", indexDef));
    // Since the checksum counts the hidden child, an equal value shows that the second read made
    // the child anew and did not double it.
    EXPECT_EQ(checksum, indexDef->GetCheckSum());
}

// A segment "S" keyed by K with fields T (text) and N (integer), after index "I" with
// sections X (text), Y (integer) and Z (text); the segment on line 4.
std::string WithSegment(const std::string& fieldsOfT, const std::string& rest)
{
    return IndexDefs("<kx:IndexDef ID='I'><kx:IndexSections><kx:IndexSection ID='X'/><kx:IndexSection ID='Y' "
                     "Type='Integer'/><kx:IndexSection ID='Z'/></kx:IndexSections></kx:IndexDef>") +
           "\n<kx:Segments><kx:Segment ID='S' KeyTag='K'><kx:FieldDefs><kx:FieldDef Tag='K'/><kx:FieldDef "
           "Tag='T'>" +
           fieldsOfT + "</kx:FieldDef><kx:FieldDef Tag='N'/></kx:FieldDefs>" + rest +
           "</kx:Segment></kx:Segments>";
}

TEST(XMLDefReaderIndexDefs, IndexEntries)
{
    // Two entries in one field, for two different text sections, are allowed. Each sets another
    // flag.
    const Outcome read =
        Read(WithSegment("<kx:IndexEntry Section='X' CheckOnSave='yes'/><kx:IndexEntry Section='Z' "
                         "VerificationOnly='1'/>",
                         ""));
    ASSERT_EQ("", read.error);
    FieldDefPtr field;
    ASSERT_TRUE(read.set->FindFieldDef(u"/S/T", field));
    EXPECT_EQ(2, field->GetIndexEntryCount());
    IndexSectionPtr section;
    ASSERT_TRUE(read.set->FindIndexSection(u"X", section));
    ASSERT_EQ(1, section->GetIndexEntryCount());
    // Compares object addresses, not contents: the entry has to lead back to the very field
    // definition that the set holds, so the link is checked from both ends.
    EXPECT_EQ(field.Get(), section->GetIndexEntries()[0]->GetFieldDef().Get());
    EXPECT_TRUE(section->GetIndexEntries()[0]->GetCheckOnSave());
    EXPECT_EQ(SetText(read.set), Reread(read.set));

    // Y fails because it is an Integer section while T is a text field. The same section may not
    // be named twice within one field. The first message contains a \r\n of its own, which has to
    // stay in the expected text because Read passes errors on unchanged.
    const std::pair<std::string, std::string> failures[] = {
        {"<kx:IndexEntry Section='Y'/>",
         "4: IndexEntry should refer to IndexSection of the same datatype as it's FieldDef\r\n Context: "
         "Segment='S', FieldDef='T', IndexEntry(IndexSection='Y')"},
        {"<kx:IndexEntry Section='X'/><kx:IndexEntry Section='X'/>",
         "4: IndexEntry with ID='X' is doubled in FieldDef='T', Segment='S'"},
        {"<kx:IndexEntry Section='Q'/>", "4: Index section 'Q' is not defined."},
        {"<kx:IndexEntry/>", "4: Missing attribute 'Section' for element 'kx:IndexEntry'."},
        {"<kx:IndexEntry Section='X' CheckOnSave='x'/>",
         "4: Attribute 'CheckOnSave' of element 'kx:IndexEntry' may not have value 'x'."},
    };
    for (const auto& [xml, failure] : failures)
        EXPECT_EQ(failure, Read(WithSegment(xml, "")).error) << xml;
}

TEST(XMLDefReaderIndexDefs, VirtualIndexTerms)
{
    // A valid mask used by several terms below, so that a row which is to fail for another reason
    // does not fail for want of a mask.
    const std::string mask = "<kx:Mask><kx:Field TagIDPath='T'/></kx:Mask>";
    // The first term sets all the optional attributes, the second none, which shows both what is
    // written and what is left out. kHead declares the tag as 'Title', yet the term says 'title'
    // and is later found and written in that spelling.
    const Outcome read =
        Read(WithSegment("", "<kx:VirtualIndexTerms><kx:VirtualIndexTerm Section='X' PrimaryField='title' "
                             "TrimSymbol='ab' DelimiterRule='Comma' Name='Titles'>" +
                                 mask + "</kx:VirtualIndexTerm><kx:VirtualIndexTerm Section='Z'>" + mask +
                                 "</kx:VirtualIndexTerm></kx:VirtualIndexTerms>"));
    ASSERT_EQ("", read.error);
    SegmentPtr segment;
    ASSERT_TRUE(read.set->FindSegment(u"S", segment));
    VirtualIndexTermPtr term;
    ASSERT_TRUE(segment->FindVirtualIndexTerm(u"title", term));
    // The trim symbol is a single character: of 'ab' the first one is kept, and the written
    // attribute is "a".
    EXPECT_EQ(u'a', term->GetTrimSymbol());
    EXPECT_EQ("Field('T')", Narrowed(term->GetExpression()->GetDbgString()));
    const std::string written = Unix(Written(*segment));
    EXPECT_NE(
        std::string::npos,
        written.find("<kx:VirtualIndexTerm Section=\"X\" DelimiterRule=\"Comma\" PrimaryField=\"title\" "
                     "TrimSymbol=\"a\" Name=\"Titles\">"))
        << written;
    EXPECT_NE(std::string::npos, written.find("<kx:VirtualIndexTerm Section=\"Z\">")) << written;
    EXPECT_EQ(SetText(read.set), Reread(read.set));

    // The rows with an unknown tag, section or delimiter rule have no mask either, yet the
    // attribute's error comes first. Attributes are checked at the start of the term and the mask
    // at its end. The duplicate row uses two different sections, so it is the primary field that
    // must be unique within the segment.
    const std::pair<std::string, std::string> failures[] = {
        {"<kx:VirtualIndexTerm Section='X'></kx:VirtualIndexTerm>",
         "4: VirtualIndexTerm (Index section ID='X', Segment='S') must contain term definition in 'Mask' "
         "language."},
        {"<kx:VirtualIndexTerm Section='X' PrimaryField='T'>" + mask +
             "</kx:VirtualIndexTerm><kx:VirtualIndexTerm Section='Z' PrimaryField='T'>" + mask +
             "</kx:VirtualIndexTerm>",
         "4: VirtualIndexTerm with PrimaryFieldTagID 'T' is already defined."},
        {"<kx:VirtualIndexTerm Section='X' PrimaryField='Q'/>", "4: Tag 'Q' is not defined."},
        {"<kx:VirtualIndexTerm Section='Q'/>", "4: Index section 'Q' is not defined."},
        {"<kx:VirtualIndexTerm Section='X' DelimiterRule='Q'/>", "4: DelimiterRule 'Q' is not defined."},
        {"<kx:VirtualIndexTerm/>", "4: Missing attribute 'Section' for element 'kx:VirtualIndexTerm'."},
    };
    for (const auto& [xml, failure] : failures)
        EXPECT_EQ(failure,
                  Read(WithSegment("", "<kx:VirtualIndexTerms>" + xml + "</kx:VirtualIndexTerms>")).error)
            << xml;

    // A term that fails at its end leaves neither its section nor its segment holding it.
    ReportingReader reader;
    // Without this the read would not go on past the failed term, and the set could not be
    // examined as it stands after the rest of the document.
    reader.KeepReading();
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    reader.Read(Document(kHead + "\n" +
                         WithSegment("", "<kx:VirtualIndexTerms><kx:VirtualIndexTerm Section='X' "
                                         "PrimaryField='T'/></kx:VirtualIndexTerms>")),
                set);
    // Exactly one error: dropping the term must not cause further failures in the elements that
    // close after it.
    ASSERT_EQ(1u, reader.errors.size());
    ASSERT_TRUE(set->FindSegment(u"S", segment));
    // Both holders are checked, since a term left behind in just one of them would make segment
    // and section disagree.
    EXPECT_EQ(0, segment->GetVirtualIndexTermCount());
    IndexSectionPtr section;
    ASSERT_TRUE(set->FindIndexSection(u"X", section));
    EXPECT_TRUE(section->GetVirtualIndexTerms().empty());
}

TEST(XMLDefReaderIndexDefs, GridColumns)
{
    const auto columns = [](const std::string& groups) {
        const Outcome read = Read("<kx:Segments><kx:Segment ID='S' KeyTag='K'><kx:GridColumnDefs>" + groups +
                                  "</kx:GridColumnDefs></kx:Segment></kx:Segments>");
        if (!read.error.empty())
            return read.error;
        SegmentPtr segment;
        read.set->FindSegment(u"S", segment);
        std::string text;
        // The iterator yields pairs, and the group is the second part.
        for (auto it = segment->GetColumnDefGroupsIterator(); !it.AtEnd(); it.Next())
            text += Unix(Written(*it.c_At().second));
        return text;
    };
    // Opening tag and indentation shared by the rows with a column; such a row adds the column and
    // the closing tag.
    const std::string group = "<kx:ColumnDefGroup ID=\"G\">\n  ";
    // Columns are lenient where sections are strict. An alignment of 'right' falls back to Left,
    // while 'Right' is taken. Width is read as a decimal number with blanks around it allowed: '
    // 12 ' gives 12, but '12px' and '0x10' both give -1. The type 'Text' is written back as
    // String.
    struct Case
    {
        std::string xml;
        // A repeated group ID is no error; the later group replaces the earlier one, so of the
        // tables P and Q just Q remains. A column needs Name, SQLName and Tag, and when several
        // are missing the first of these is reported: the row with SQLName alone complains about
        // Name.
        std::string expected;
    } const cases[] = {
        {"<kx:ColumnDefGroup ID='G'><kx:ColumnDef Name='N' SQLName='C' Tag='T' Type='integer' "
         "SizingMode='absolute' TextAlignment='right' DefaultSorting='false' "
         "Width='12px'/></kx:ColumnDefGroup>",
         group + "<kx:ColumnDef Name=\"N\" SQLName=\"C\" Tag=\"T\" Type=\"Integer\" Width=\"-1\" "
                 "SizingMode=\"Default\" "
                 "TextAlignment=\"Left\" DefaultSorting=\"true\"/>\n</kx:ColumnDefGroup>"},
        {"<kx:ColumnDefGroup ID='G'><kx:ColumnDef Name='N' SQLName='C' Tag='T' Type='TimeRange' Width=' 12 ' "
         "SizingMode='Relative' TextAlignment='Right' SQLSortName='D' Caption='Name'/></kx:ColumnDefGroup>",
         group + "<kx:ColumnDef Name=\"N\" SQLName=\"C\" Tag=\"T\" SQLSortName=\"D\" Caption=\"Name\" "
                 "Type=\"TimeRange\" Width=\"12\" SizingMode=\"Relative\" TextAlignment=\"Right\"/>\n"
                 "</kx:ColumnDefGroup>"},
        {"<kx:ColumnDefGroup ID='G'><kx:ColumnDef Name='N' SQLName='C' Tag='T' Type='Text' Width='0x10'/>"
         "</kx:ColumnDefGroup>",
         group + "<kx:ColumnDef Name=\"N\" SQLName=\"C\" Tag=\"T\" Type=\"String\" Width=\"-1\" "
                 "SizingMode=\"Default\" TextAlignment=\"Left\"/>\n</kx:ColumnDefGroup>"},
        {"<kx:ColumnDefGroup ID='G' Table='P' PrimaryKeyColumn='ID' SqlColumns='A, B'/>"
         "<kx:ColumnDefGroup ID='H'/>",
         "<kx:ColumnDefGroup ID=\"G\" Table=\"P\" PrimaryKeyColumn=\"ID\" SqlColumns=\"A, B\"/>"
         "<kx:ColumnDefGroup ID=\"H\"/>"},
        {"<kx:ColumnDefGroup ID='G' Table='P'/><kx:ColumnDefGroup ID='G' Table='Q'/>",
         "<kx:ColumnDefGroup ID=\"G\" Table=\"Q\"/>"},
        {"<kx:ColumnDefGroup/>", "3: Missing attribute 'ID' for element 'kx:ColumnDefGroup'."},
        {"<kx:ColumnDefGroup ID='G'><kx:ColumnDef SQLName='C'/></kx:ColumnDefGroup>",
         "3: Missing attribute 'Name' for element 'kx:ColumnDef'."},
        {"<kx:ColumnDefGroup ID='G'><kx:ColumnDef Name='N' Tag='T'/></kx:ColumnDefGroup>",
         "3: Missing attribute 'SQLName' for element 'kx:ColumnDef'."},
        {"<kx:ColumnDefGroup ID='G'><kx:ColumnDef Name='N' SQLName='C'/></kx:ColumnDefGroup>",
         "3: Missing attribute 'Tag' for element 'kx:ColumnDef'."},
        {"<kx:ColumnDefGroup ID='G'><kx:ColumnDef Name='N' SQLName='C' Tag='T' "
         "Hidden='1'/></kx:ColumnDefGroup>",
         "3: Unrecognized attribute 'Hidden' of 'kx:ColumnDef' element."},
        {"<kx:ColumnDef Name='N' SQLName='C' Tag='T'/>",
         "3: 'kx:ColumnDef' element must have parent element of type 'kx:ColumnDefGroup'."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, columns(c.xml)) << c.xml;
}

TEST(XMLDefReaderIndexDefs, CompoundTitles)
{
    // Returns the error or the titles as written, cut out of the segment in the same way as
    // SectionsRead does for sections.
    const auto titles = [](const std::string& titles) {
        const Outcome read = Read(
            "<kx:Segments><kx:Segment ID='S' KeyTag='K'><kx:FieldDefs><kx:FieldDef Tag='T'/></kx:FieldDefs>"
            "<kx:CompoundTitles>" +
            titles + "</kx:CompoundTitles></kx:Segment></kx:Segments>");
        if (!read.error.empty())
            return read.error;
        SegmentPtr segment;
        read.set->FindSegment(u"S", segment);
        const std::string written = Unix(Written(*segment));
        const std::size_t begin = written.find("<kx:CompoundTitles>");
        if (begin == std::string::npos)
            return written;
        std::string text;
        // 20 is the 19 characters of the opening tag plus its newline. The remainder in front of
        // the closing tag is again two blanks, which the length check in the loop drops.
        const std::string inner =
            written.substr(begin + 20, written.find("</kx:CompoundTitles>") - begin - 20);
        for (std::size_t at = 0; at < inner.size();) {
            std::size_t end = inner.find('\n', at);
            if (end == std::string::npos)
                end = inner.size();
            const std::string line = inner.substr(at, end - at);
            if (line.size() > 4)
                text += (text.empty() ? "" : "\n") + line.substr(4);
            at = end + 1;
        }
        return text;
    };
    // The language is the key of a title, and titles are written in ascending order of it. '0409'
    // counts as 0x409, and '1031' is the decimal form of 0x407 (4 * 256 + 7), so the title for
    // '1031' replaces the earlier one for 0x407 along with its value. A mask that consists of a
    // single literal is written as a plain Value; with a field in it, it stays a mask.
    struct Case
    {
        std::string xml;
        std::string expected;
    } const cases[] = {
        {"<kx:CompoundTitle Language='0x407'/><kx:CompoundTitle Language='0409'/><kx:CompoundTitle "
         "Language='de'/>",
         "<kx:CompoundTitle Language=\"0x20\"/>\n<kx:CompoundTitle Language=\"0x407\"/>\n"
         "<kx:CompoundTitle Language=\"0x409\"/>"},
        {"<kx:CompoundTitle/>", "3: Missing attribute 'Language' for element 'kx:CompoundTitle'."},
        {"<kx:CompoundTitle Language='0x407' TitleDelimiterRule='R'/>",
         "3: DelimiterRule 'R' is not defined."},
        {"<kx:CompoundTitle Language='0x407' Title='x'/>",
         "3: Unrecognized attribute 'Title' of 'kx:CompoundTitle' element."},
        {"<kx:CompoundTitle Language='0x407' Value='first'/><kx:CompoundTitle Language='1031' Value='second' "
         "TitleDelimiterRule='Comma'/>",
         "<kx:CompoundTitle Language=\"0x407\" TitleDelimiterRule=\"Comma\" Value=\"second\"/>"},
        {"<kx:CompoundTitle Language='0x407'><kx:Mask><kx:Literal Value='Title: '/><kx:Field TagIDPath='T'/>"
         "</kx:Mask></kx:CompoundTitle>",
         "<kx:CompoundTitle Language=\"0x407\">\n  <kx:Mask>\n    <kx:Literal Value=\"Title: \"/>\n"
         "    <kx:Field TagIDPath=\"T\"/>\n  </kx:Mask>\n</kx:CompoundTitle>"},
        {"<kx:CompoundTitle Language='0x407'><kx:Mask><kx:Literal "
         "Value='only'/></kx:Mask></kx:CompoundTitle>",
         "<kx:CompoundTitle Language=\"0x407\" Value=\"only\"/>"},
    };
    for (const Case& c : cases) {
        const std::string written = titles(c.xml);
        EXPECT_EQ(c.expected, written) << c.xml;
        // Each title written reads back to itself.
        if (written.rfind("<kx:", 0) == 0) {
            // Error texts begin with a line number and never get here. What titles returned can be
            // passed in directly because it puts the same segment frame around it again.
            EXPECT_EQ(written, titles(written)) << c.xml;
        }
    }
}

// What the sections read, written and read again, gives the same set; a section's
// "ExcludeSymbols" and a column's width of 0 or none (-1) survive.
TEST(XMLDefReaderIndexDefs, EverySectionSurvivesAWriteAndARead)
{
    // One document combines the features that the other tests check singly. A lies inside group G,
    // so the easy-search entry and the ReversedTo of X both have to find a section that is nested.
    // A also comes before X, as ReversedTo demands.
    const Outcome read = Read(
        IndexDefs(
            "<kx:IndexDef ID='I' Type='CrossArchive' MinTermLength='2'><kx:DisplayLabel Language='0x407' "
            "Value='Sach'/><kx:SourceIndexes><kx:SourceIndex "
            "ID='O'/></kx:SourceIndexes><kx:EasySearchSections>"
            "<kx:IndexSection ID='A'/></kx:EasySearchSections><kx:IndexSections><kx:IndexSectionGroup ID='G'>"
            "<kx:IndexSection ID='A' Type='AlphaNumeric' ExcludeSymbols='Marks' Delimiters='; '>"
            "<kx:DisplayLabel Value='Sig'/></kx:IndexSection></kx:IndexSectionGroup><kx:IndexSection ID='X' "
            "ReversedTo='A' DelimiterRule='Comma' MaxTermLength='0'/></kx:IndexSections><kx:PositiveWords>"
            "<kx:PositiveWord Value='und'/></kx:PositiveWords></kx:IndexDef>") +
        "<kx:Segments><kx:Segment ID='S' KeyTag='K'><kx:GridColumnDefs><kx:ColumnDefGroup ID='G' Table='P'>"
        "<kx:ColumnDef Name='N' SQLName='C' Tag='T' Width='0' DefaultSorting=''/><kx:ColumnDef Name='M' "
        "SQLName='D' Tag='T'/></kx:ColumnDefGroup>"
        "</kx:GridColumnDefs><kx:FieldDefs><kx:FieldDef Tag='T'><kx:IndexEntry Section='X'/></kx:FieldDef>"
        "</kx:FieldDefs><kx:CompoundTitles><kx:CompoundTitle Language='0x409' "
        "TitleDelimiterRule='Comma'><kx:Mask>"
        "<kx:Field TagIDPath='T'/></kx:Mask></kx:CompoundTitle></kx:CompoundTitles><kx:VirtualIndexTerms>"
        "<kx:VirtualIndexTerm Section='A' PrimaryField='T' TrimSymbol=' '><kx:Mask><kx:Field TagIDPath='T'/>"
        "</kx:Mask></kx:VirtualIndexTerm></kx:VirtualIndexTerms></kx:Segment></kx:Segments>");
    ASSERT_EQ("", read.error);
    const std::string text = SetText(read.set);
    // The comparison of the two sets alone would also pass if an attribute were lost in both.
    // Looking for these parts in the first text shows that they were there to begin with.
    for (const char* part :
         {"ExcludeSymbols=\"Marks\"", "Width=\"0\"", "TrimSymbol=\"&#x20;\"", "<kx:IndexEntry"})
        EXPECT_NE(std::string::npos, text.find(part)) << part << "\n" << text;
    EXPECT_EQ(text, Reread(read.set));
}

// The sample file's index definitions and what its segment holds of this section, as
// read (its round trips are the sample's own tests).
TEST(XMLDefReaderIndexDefs, TheSampleFile)
{
    // The folder comes from a macro that the build has to define.
    const std::string path = KelmarTest::TreePath(KELMAR_TEST_DATA) + "/definition.xml";
    Holdwell::AutoObjectBase<XMLDefReader> reader(false);
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    // Uses the plain reader, not the one that collects errors, so success is known from the result
    // alone. The test ends here if it is false, because the counts below would say nothing about
    // an unread set.
    ASSERT_TRUE(reader.ReadFromURL(S(U16(path)), set));
    EXPECT_EQ(2, set->GetIndexDefCount());
    IndexSectionPtr hidden;
    // The hidden child is found under the ID of its parent plus _Hidden; its German label is the
    // parent's label with the same ending.
    ASSERT_TRUE(set->FindIndexSection(u"Signature_Hidden", hidden));
    EXPECT_EQ("Signatur_Hidden", Narrowed(hidden->GetDisplayLabel(0x407)));
    SegmentPtr segment;
    ASSERT_TRUE(set->FindSegment(u"Unit", segment));
    EXPECT_EQ(2, segment->GetCompoundTitleCount());
    EXPECT_EQ(1, segment->GetVirtualIndexTermCount());
    EXPECT_EQ(1, segment->GetColumnDefGroupCount());
    FieldDefPtr field;
    ASSERT_TRUE(set->FindFieldDef(u"/Unit/TITLE", field));
    // Entries are looked up by the ID of the section they refer to.
    EXPECT_TRUE(field->ContainsIndexEntry(u"Titles"));
}

} // namespace
