// The definition reader's document and block definitions, references, paragraphs and
// views, and the references check at the end of "kx:DocumentDefs".
#include "KelmarDef_XMLDefReaderTestSupport.h"
#include "files/KelmarDef_XMLDefReaderReferencesCheck.h"

#include <KelmarDef_DefinitionObjects.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Reference.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_Tag.h>
#include <KelmarDef_XMLDefWriter.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace KelmarDef;
using namespace KelmarDefTest;

namespace {

using String = Textura::StringT<char16_t>;

// One row of a table test. The reader tests below share it, so a row can expect an error in one
// test and written XML in another.
struct Case
{
    std::string xml;
    // An error stands here as "<line>: <message>"; an empty text means that there is no error or
    // nothing to write, depending on the test.
    std::string expected;
};

// Takes the iterator by value and walks the copy to its end, so it also accepts the temporary that
// a getter returns.
template <class Iterator>
int Count(Iterator it)
{
    int count = 0;
    for (; !it.AtEnd(); it.Next())
        ++count;
    return count;
}

// ---- the references check over sets built in code -------------------------------------

// The document definition D (table DOCS) whose root block holds the segment SRC (key
// tag KEY; fields KEY and Q without SQL destination, P with one), a segment OTHER in
// no document definition, and the segments S and T that hold the references.
struct Definitions
{
    // These members are initialized in the order of their declaration, before the constructor's
    // body adds fields to the segments.
    DefinitionSetPtr set = CreateDefinitionSet(false);
    Holdwell::CoPtr<IDocumentDef> doc = CreateDocumentDef(false);
    SegmentPtr source = Segment(u"SRC", u"KEY");
    SegmentPtr other = Segment(u"OTHER", u"KEY");
    SegmentPtr s = Segment(u"S", u"OWN");
    SegmentPtr t = Segment(u"T", u"OWN");

    Definitions()
    {
        // KEY has no destination on purpose: as the key of SRC it may still be the source of a
        // foreign key, whereas Q, also without one, may not.
        Field(source, u"KEY", nullptr);
        Field(source, u"P", u"DOCS.P");
        Field(source, u"Q", nullptr);
        Field(other, u"KEY", nullptr);
        const Holdwell::CoPtr<IBlockDef> root = CreateBlockDef(false);
        // References name a document definition by the ID of its root block, so this "D" is what
        // they look for; the document definition itself is given no ID.
        root->SetID(S(u"D"));
        root->SetSegment(source);
        doc->SetSqlDest(S(u"DOCS"));
        doc->SetRootBlockDef(root);
        doc->SetDefinitionSet(set.Get());
        // OTHER belongs to the set but to no block of D, which allows a test for a segment that
        // exists and is still not found in the document definition.
        for (const SegmentPtr& segment : {source, other, s, t})
            set->AttachSegment(segment);
    }
    ~Definitions()
    {
        // The document definition leaves the set before the set is cleared. As this is done in the
        // destructor, it also happens when an assertion ends a test early, and tests with a loop
        // start each round from a new set.
        doc->SetDefinitionSet(nullptr);
        set->Clear();
    }

    static SegmentPtr Segment(const char16_t* id, const char16_t* keyTag)
    {
        const SegmentPtr segment = CreateSegment(false);
        segment->SetID(S(id));
        segment->SetKeyTag(Tag(keyTag));
        return segment;
    }
    static TagPtr Tag(const char16_t* id)
    {
        const TagPtr tag = CreateTag(false);
        tag->SetID(S(id));
        return tag;
    }
    // A null dest leaves the field without an SQL destination. The field is added to its segment
    // before it gets its destination.
    static void Field(const SegmentPtr& segment, const char16_t* tagID, const char16_t* dest)
    {
        const FieldDefPtr field = FieldDef::Create(false);
        field->SetTag(Tag(tagID));
        segment->AddFieldDef(field);
        if (dest)
            field->AddSqlDest(S(dest), S(u""), S(u""), S(u""), S(u""), S(u""), S(u""), S(u""), true, true,
                              false);
    }

    // A reference of `segment` with the pairs (tag, source path), the first pair's
    // tag being its foreign key.
    ReferencePtr Add(const SegmentPtr& segment, Reference::SourceType type, const char16_t* documentDef,
                     const char16_t* sourceSegment,
                     std::vector<std::pair<std::u16string, std::u16string>> pairs)
    {
        // The list of pairs must not be empty, because the first pair is read without a check. The
        // reference joins the segment last, when its sources and its foreign key are set.
        const ReferencePtr reference = Reference::Create(false);
        reference->SetSourceType(type);
        reference->SetSourceDocumentDefID(S(documentDef));
        reference->SetSourceSegmentID(S(sourceSegment));
        for (const auto& [tag, path] : pairs)
            reference->SetFieldSource(S(tag), S(path));
        reference->SetForeignKey(S(pairs.front().first));
        segment->AddReference(reference);
        return reference;
    }

    // A reference's ID is the tag ID of its foreign key, so a reference made with the pair K3 and
    // P is listed here as "K3".
    static std::vector<std::string> ReferenceIDs(const SegmentPtr& segment)
    {
        std::vector<std::string> ids;
        for (auto it = segment->GetReferencesIterator(); !it.AtEnd(); it.Next())
            ids.push_back(Narrowed(it.c_At()->GetID()));
        return ids;
    }
};

constexpr auto kDocument = Reference::stDocument;
constexpr auto kBlock = Reference::stBlock;

// The report must end with its own line break; with the one added here it leaves an empty line
// before the closing sentence.
std::string Failed(const std::string& report)
{
    return "References check has failed.\r\n\r\n" + report + "\r\nAll invalid references have been removed";
}

TEST(XMLDefReaderReferencesCheck, BrokenReferencesOfASegmentAreReportedTogetherAndRemoved)
{
    Definitions d;
    // The three references fail at different depths: no document definition NOPE, a document
    // definition D without a segment X, and one that is sound and must survive.
    d.Add(d.s, kDocument, u"NOPE", u"", {{u"K1", u"P"}});
    d.Add(d.s, kBlock, u"D", u"X", {{u"K2", u"P"}});
    d.Add(d.s, kDocument, u"D", u"", {{u"K3", u"P"}, {u"V", u"Q"}});
    // The segment's line stands once above the entries of both its broken references. The source
    // segment of K1 is empty because a document reference names none and its document definition
    // was not found.
    EXPECT_EQ(Failed("Invalid segment definition: 'S'\r\n"
                     "- Broken Reference definition: ForeignKey='K1' in segment ''\r\n"
                     "- Reason: Couldn't find Document definition with id='NOPE'\r\n"
                     "- Broken Reference definition: ForeignKey='K2' in segment 'X'\r\n"
                     "- Reason: Couldn't find segment with id='X' in Document definition with id='D'\r\n"),
              KelmarTest::RaisedText([&] { Private::CheckReferences(d.set); }));
    // Raising the error does not stop the clean-up: the two broken references are gone when the
    // text arrives.
    EXPECT_EQ(std::vector<std::string>{"K3"}, Definitions::ReferenceIDs(d.s));
    // The sound pairs mark their source fields.
    EXPECT_TRUE(d.source->IsPrimaryRefField(u"P"));
    // Q feeds V and not the foreign key, so its missing destination does not matter here, and it
    // is marked like the source of the foreign key.
    EXPECT_TRUE(d.source->IsPrimaryRefField(u"Q"));
    // Now sound, the set passes.
    Private::CheckReferences(d.set);
}

TEST(XMLDefReaderReferencesCheck, TheFirstReasonThatApplies)
{
    // The rows follow the order of the checks: the segment inside the document definition, then
    // the path of a source field, then the destination of the foreign key's source. A document
    // reference leaves the source segment empty and is checked against the segment of the root
    // block, which is why the messages name SRC.
    const struct
    {
        Reference::SourceType type;
        const char16_t* sourceSegment;
        std::vector<std::pair<std::u16string, std::u16string>> pairs;
        std::string expected; // the reference's two lines, or "" when it is sound
    } cases[] = {
        {kBlock,
         u"OTHER",
         {{u"K", u"KEY"}},
         "- Broken Reference definition: ForeignKey='K' in segment 'OTHER'\r\n"
         "- Reason: Couldn't find segment with id='OTHER' in Document definition with id='D'\r\n"},
        {kDocument,
         u"",
         {{u"K", u"P"}, {u"V", u""}},
         "- Broken Reference definition: ForeignKey='K' in segment 'SRC'\r\n"
         "- Reason: Couldn't find Field definition with path='' in segment with id='SRC'\r\n"},
        {kDocument,
         u"",
         {{u"K", u"NOPE"}},
         "- Broken Reference definition: ForeignKey='K' in segment 'SRC'\r\n"
         "- Reason: Couldn't find Field definition with path='NOPE' in segment with id='SRC'\r\n"},
        {kDocument,
         u"",
         {{u"K", u"Q"}},
         "- Broken Reference definition: ForeignKey='K' in segment 'SRC'\r\n"
         "- Reason: You can't use Field definition with path='Q' as foreign key because it hasn't any "
         "SqlDest in "
         "segment 'SRC'\r\n"},
        // The source segment's key needs no destination; nor does a field that is
        // not the foreign key's source.
        {kDocument, u"", {{u"K", u"KEY"}, {u"V", u"Q"}}, ""},
        // The foreign key of a block reference is not looked at.
        {kBlock, u"SRC", {{u"K", u"NOPE"}, {u"V", u"P"}}, ""},
    };
    for (const auto& c : cases) {
        // Made anew for each row, because a check removes broken references and marks source
        // fields, which would carry over into the next row.
        Definitions d;
        d.Add(d.s, c.type, u"D", c.sourceSegment, c.pairs);
        // A sound row expects the fallback "none", which RaisedTextOr returns when the call raises
        // nothing; the other rows expect the complete error text.
        const std::string expected =
            c.expected.empty() ? "none" : Failed("Invalid segment definition: 'S'\r\n" + c.expected);
        EXPECT_EQ(expected, KelmarTest::RaisedTextOr([&] { Private::CheckReferences(d.set); }, "none"))
            << c.expected;
        // A reference stays exactly when its row expects no error.
        EXPECT_EQ(c.expected.empty() ? 1u : 0u, Definitions::ReferenceIDs(d.s).size()) << c.expected;
    }
}

TEST(XMLDefReaderReferencesCheck, EachSegmentOpensItsOwnLinesAndALongReportIsCut)
{
    Definitions d;
    for (int i = 0; i < 15; ++i) {
        // The long keys let few references fill the report: each has 4 + 100 + 2 = 106 characters,
        // so the 15 keys alone take 1590. Counting from 10 to 24 keeps them equally long and
        // distinct.
        const std::u16string key = u"KEY_" + std::u16string(100, u'x') + U16(std::to_string(10 + i));
        d.Add(d.t, kDocument, u"NOPE", u"", {{key, u"P"}});
    }
    d.Add(d.s, kDocument, u"NOPE", u"", {{u"K", u"P"}});
    const std::string text = KelmarTest::RaisedText([&] { Private::CheckReferences(d.set); });
    // The cut concerns the text alone: references whose lines no longer fit into the report have
    // been removed too.
    EXPECT_TRUE(d.s->GetReferencesIterator().AtEnd());
    EXPECT_TRUE(d.t->GetReferencesIterator().AtEnd());

    const std::string head = "References check has failed.\r\n\r\n";
    const std::string tail = " ...\r\nAll invalid references have been removed";
    // The cut falls at a fixed number of characters and not at the end of a line: 940 characters
    // of the report stay, then the dots and the closing sentence follow.
    ASSERT_EQ(head.size() + 940 + tail.size(), text.size()) << text;
    EXPECT_EQ(head, text.substr(0, head.size()));
    EXPECT_EQ(tail, text.substr(text.size() - tail.size()));
    // T's line comes once, before its references; S's, in the set's order of segments,
    // before T's or past the cut (T's references alone fill more than 940 characters).
    const std::size_t lineOfT = text.find("Invalid segment definition: 'T'\r\n- Broken");
    ASSERT_NE(std::string::npos, lineOfT) << text;
    // The first and the last occurrence are the same, so the segment's line is not repeated before
    // its later references.
    EXPECT_EQ(lineOfT, text.rfind("Invalid segment definition: 'T'"));
    const std::size_t lineOfS = text.find("Invalid segment definition: 'S'\r\n- Broken Reference definition: "
                                          "ForeignKey='K' in segment ''\r\n");
    // Two places are accepted because the test does not rely on the order in which the set gives
    // its segments. If S comes first, its line follows the head at once; if T comes first, it has
    // used up the space.
    EXPECT_TRUE(lineOfS == head.size() || lineOfS == std::string::npos) << text;
}

TEST(XMLDefReaderReferencesCheck, TheSecondPassStopsAtTheFirstSourceFieldItCannotUse)
{
    // The first pass accepts all three rows, since it asks for a destination just for the foreign
    // key of a document reference and does not look at the foreign key of a block reference. The
    // second pass looks at the source of every pair: Q fails for its missing destination and NOPE
    // because SRC has no such field, while KEY passes as the key of SRC.
    const struct
    {
        Reference::SourceType type;
        std::vector<std::pair<std::u16string, std::u16string>> pairs;
        std::string expected;
    } cases[] = {
        {kDocument, {{u"K", u"KEY"}, {u"V", u"P"}}, "none"},
        {kDocument,
         {{u"K", u"KEY"}, {u"V", u"Q"}},
         "Error in segment: 'S', reference: 'K'.\r\nSource field definition: 'Q' from source segment: 'SRC' "
         "has no "
         "SqlDest."},
        {kBlock,
         {{u"K", u"NOPE"}, {u"V", u"P"}},
         "Error in segment: 'S', reference: 'K'.\r\nSource field definition: 'NOPE' not found in source "
         "segment: "
         "'SRC' for tag: 'K'."},
    };
    for (const auto& c : cases) {
        Definitions d;
        d.Add(d.s, c.type, u"D", u"SRC", c.pairs);
        // Stands outside the expectation: if the first pass raised an error, the test would fail
        // here and not compare the text of the second.
        Private::CheckReferences(d.set);
        EXPECT_EQ(c.expected,
                  KelmarTest::RaisedTextOr([&] { Private::CheckReferenceSources(d.set); }, "none"));
        // Unlike the first pass, this one raises its error and leaves the reference in the
        // segment.
        EXPECT_EQ(1u, Definitions::ReferenceIDs(d.s).size()) << "the second pass removes nothing";
    }
}

// ---- the reader -------------------------------------------------------------------------

// Tags on line 2; the segments SRC (the root segment of D, whose field P goes to the
// table DOCS) and S on line 3, S holding `partsOfS` after its field definitions
// K, T, U, E (Edit), R (repeated) and the group G with its child C; the document
// definitions on line 4.
const std::string kTags = "<kx:Tags><kx:Tag ID='K'/><kx:Tag ID='T'/><kx:Tag ID='U'/><kx:Tag ID='E'/>"
                          "<kx:Tag ID='R'/><kx:Tag ID='G'/><kx:Tag ID='C'/><kx:Tag ID='P'/><kx:Tag ID='X'/>"
                          "</kx:Tags>";
// K is the key and has no destination, P has one: the same two kinds of source field as in the
// sets built in code.
const std::string kSource = "<kx:Segment ID='SRC' KeyTag='K'><kx:FieldDefs><kx:FieldDef Tag='K'/>"
                            "<kx:FieldDef Tag='P' SqlDest='DOCS.P'/></kx:FieldDefs></kx:Segment>";
// The name D comes from the root block's ID; the element of the document definition carries just
// the table.
const std::string kDocumentDefs = "<kx:DocumentDefs><kx:DocumentDef SqlDest='DOCS'>"
                                  "<kx:BlockDef ID='D' Segment='SRC'/></kx:DocumentDef></kx:DocumentDefs>";

// The field definitions come before the parts, so references, views and paragraphs find the fields
// they name already read. S has no field for the tags P and X, which makes X useful for the error
// cases: a tag that is defined but not in the segment.
std::string SegmentS(const std::string& parts)
{
    return "<kx:Segment ID='S' KeyTag='K'><kx:FieldDefs><kx:FieldDef Tag='K'/><kx:FieldDef Tag='T'/>"
           "<kx:FieldDef Tag='U'/><kx:FieldDef Tag='E' DisplayType='Edit'/><kx:FieldDef Tag='R' "
           "Repeated='true'/>"
           "<kx:FieldDef Tag='G'><kx:FieldDef Tag='C'/></kx:FieldDef></kx:FieldDefs>" +
           parts + "</kx:Segment>";
}

std::string Doc(const std::string& partsOfS, const std::string& documentDefs = kDocumentDefs)
{
    return Document(kTags + "\n<kx:Segments>" + kSource + SegmentS(partsOfS) + "</kx:Segments>\n" +
                    documentDefs);
}

// Reads the XML in its constructor and keeps the set, the warnings and the first error for the
// test to look at. The set is cleared in the destructor, so segments and fields should be looked
// at while this object lives.
struct Read
{
    explicit Read(const std::string& xml)
    {
        reader.Read(xml, set);
        // Later errors are dropped, so a row with two mistakes shows which of them is reported
        // first.
        if (!reader.errors.empty())
            error = reader.errors.front();
    }
    ~Read() { set->Clear(); }

    SegmentPtr Segment(const char16_t* id) const
    {
        SegmentPtr segment;
        // An EXPECT and not an ASSERT, because the latter returns without a value and does not
        // compile in a function that returns one. A segment that is missing fails the test and
        // gives a null pointer.
        EXPECT_TRUE(set->FindSegment(id, segment)) << Narrowed(id);
        return segment;
    }
    FieldDefPtr Field(const char16_t* path) const
    {
        FieldDefPtr field;
        // Looks in S and takes a path, so a child of a group is found as "G.C".
        EXPECT_TRUE(Segment(u"S")->FindFieldDefByPath(path, field, false)) << Narrowed(path);
        return field;
    }
    // S's references as they write themselves; the error when the read failed.
    std::string References() const
    {
        // The error takes the place of the text, so a row can expect either of them through the
        // same call. Without an error, an empty result means that S has no references.
        if (!error.empty())
            return error;
        std::string text;
        for (auto it = Segment(u"S")->GetReferencesIterator(); !it.AtEnd(); it.Next())
            text += Unix(Written(*it.c_At()));
        return text;
    }

    // The set and the reader must exist before the constructor's body runs, and the error is
    // filled in last.
    DefinitionSetPtr set = CreateDefinitionSet(false);
    ReportingReader reader;
    std::string error; // the first, as "<line>: <message>"
};

// The attributes follow the element name directly, so a text that is not empty must begin with a
// blank. The reference gets its own "kx:References" element, so a test with several references in
// one list writes them out itself.
std::string Reference(const std::string& attributes, const std::string& children)
{
    return "<kx:References><kx:Reference" + attributes + ">" + children + "</kx:Reference></kx:References>";
}

TEST(XMLDefReaderDocuments, BlockDefinitionsTakeTheDocumentTypeIntoTheirIDs)
{
    const Read read(
        Doc("", "<kx:DocumentDefs><kx:DocumentDef SqlDest='FONDS'>"
                "<kx:BlockDef ID='Fonds' Segment='SRC' KeyTag='k'>"
                "<kx:DisplayLabel Language='0x407' Value='Bestand'/>"
                "<kx:BlockDef ID='Series' Segment='S'><kx:BlockDef ID='File' Segment='S' LevelTag='T'/>"
                "</kx:BlockDef></kx:BlockDef></kx:DocumentDef></kx:DocumentDefs>"));
    ASSERT_EQ("", read.error);
    Holdwell::CoPtr<IBlockDef> block;
    // The prefix is the ID of the root block, not the whole path: File lies inside Series and is
    // still found as "Fonds.File". When the definitions are written, the prefix is left out again.
    for (const char16_t* id : {u"Fonds", u"Fonds.Series", u"Fonds.File"})
        EXPECT_TRUE(read.set->FindBlockDef(id, block)) << Narrowed(id);
    Holdwell::CoPtr<IDocumentDef> fonds;
    ASSERT_TRUE(read.set->FindDocumentDef(u"Fonds", fonds));
    // Without "KeyTag" a block takes its segment's; "k" finds the tag K.
    EXPECT_EQ("<kx:DocumentDef SqlDest=\"FONDS\">\n"
              "  <kx:BlockDef ID=\"Fonds\" Segment=\"SRC\" KeyTag=\"K\">\n"
              "    <kx:DisplayLabel Language=\"0x407\" Value=\"Bestand\"/>\n"
              "    <kx:BlockDef ID=\"Series\" Segment=\"S\" KeyTag=\"K\">\n"
              "      <kx:BlockDef ID=\"File\" Segment=\"S\" KeyTag=\"K\" LevelTag=\"T\"/>\n"
              "    </kx:BlockDef>\n"
              "  </kx:BlockDef>\n"
              "</kx:DocumentDef>",
              Unix(Written(*fonds)));
    EXPECT_EQ(u"DOCKEY", KelmarTest::Wide(read.Segment(u"SRC")->GetDocKeyColumn(u"FONDS")));
}

TEST(XMLDefReaderDocuments, ASecondRootReplacesTheFirst)
{
    // A and B are both direct children of one document definition. That is no error: B becomes the
    // root, and the document definition is found under that ID from then on.
    const Read read(Doc("", "<kx:DocumentDefs><kx:DocumentDef><kx:BlockDef ID='A' Segment='SRC'>"
                            "<kx:BlockDef ID='Child' Segment='S'/></kx:BlockDef>"
                            "<kx:BlockDef ID='B' Segment='S'/></kx:DocumentDef></kx:DocumentDefs>"));
    ASSERT_EQ("", read.error);
    Holdwell::CoPtr<IDocumentDef> doc;
    Holdwell::CoPtr<IBlockDef> block;
    EXPECT_FALSE(read.set->FindDocumentDef(u"A", doc));
    // The blocks under the replaced root go with it, so Child is not left behind in the set.
    EXPECT_FALSE(read.set->FindBlockDef(u"A.Child", block));
    ASSERT_TRUE(read.set->FindDocumentDef(u"B", doc));
    EXPECT_EQ(1, read.set->GetDocumentDefCount());
    // The root now uses S, the segment of B, and not SRC, the segment of A.
    EXPECT_EQ(u"S", KelmarTest::Wide(doc->GetRootBlockDef()->GetSegmentID()));
}

TEST(XMLDefReaderDocuments, BlockDefinitionErrors)
{
    // Puts the attributes and children of a row into a root block with the ID D, so a row shows
    // just what differs.
    const auto root = [](const std::string& attributes, const std::string& children = "") {
        return Doc("", "<kx:DocumentDefs><kx:DocumentDef><kx:BlockDef ID='D'" + attributes + ">" + children +
                           "</kx:BlockDef></kx:DocumentDef></kx:DocumentDefs>");
    };
    // T and Nope as key tags fail differently: T is a defined tag for which SRC has no field, Nope
    // is no tag at all. Series and series clash because block IDs are compared without regard to
    // case, and the message names the second with its prefix, as "D.series".
    const Case cases[] = {
        {root(" Segment='SRC' KeyTag='T'"), "4: Segment 'SRC' does not contain FieldDef 'T'."},
        {root(" Segment='SRC' KeyTag='Nope'"), "4: Tag 'Nope' is not defined."},
        {root(" Segment='SRC' LevelTag='Nope'"), "4: Tag 'Nope' is not defined."},
        {root(" Segment='Nope'"), "4: Segment 'Nope' is not defined."},
        {root(""), "4: Missing attribute 'Segment' for element 'kx:BlockDef'."},
        {root(" Segment='SRC' Colour='red'"), "4: Unrecognized attribute 'Colour' of 'kx:BlockDef' element."},
        // Attributes report in document order.
        {root(" KeyTag='Nope' Segment='Nope'"), "4: Tag 'Nope' is not defined."},
        {root(" Segment='Nope' KeyTag='Nope'"), "4: Segment 'Nope' is not defined."},
        {root(" Segment='SRC'",
              "<kx:BlockDef ID='Series' Segment='S'/><kx:BlockDef ID='series' Segment='S'/>"),
         "4: BlockDef 'D.series' is already defined in BlockDef 'D'."},
        // A table name that could change a statement, and a document type longer than
        // the type of a key, are refused at load.
        {Doc("", "<kx:DocumentDefs><kx:DocumentDef SqlDest='DOCS;X'><kx:BlockDef ID='D' Segment='SRC'/>"
                 "</kx:DocumentDef></kx:DocumentDefs>"),
         "4: SQL name 'DOCS;X' of 'kx:DocumentDef' is not allowed: it could change the statement it is used "
         "in."},
        {Doc("", "<kx:DocumentDefs><kx:DocumentDef><kx:BlockDef ID='NINECHARS' Segment='SRC'/>"
                 "</kx:DocumentDef></kx:DocumentDefs>"),
         "4: Document definition 'NINECHARS': its ID is the type of its document keys and may have at most 8 "
         "characters."},
        {Doc("", "<kx:DocumentDefs><kx:DocumentDef Table='T'/></kx:DocumentDefs>"),
         "4: Unrecognized attribute 'Table' of 'kx:DocumentDef' element."},
        {Doc("", "<kx:DocumentDefs><kx:BlockDef ID='D' Segment='SRC'/></kx:DocumentDefs>"),
         "4: 'kx:BlockDef' element must have parent element of type 'kx:DocumentDef' or 'kx:BlockDef'."},
    };
    // The error begins with 4, the line that Doc gives to the document definitions.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Read(c.xml).error) << c.xml;
}

TEST(XMLDefReaderDocuments, ReferenceErrors)
{
    // A sound pair and a sound set of attributes; the rows leave out or spoil one thing at a time,
    // so the error can have one cause.
    const std::string key = "<kx:FieldDefRef Tag='T' Source='P' ForeignKey='true'/>";
    const std::string full = " SourceType='Document' SourceDocumentDef='D' Relevance='Data'";
    // A missing SourceType or Relevance is reported as the value '' that is not allowed, whereas a
    // missing SourceSegment or SourceDocumentDef is reported as a missing attribute. Values are
    // matched with regard to case: "document" is refused. A pair without a foreign key is no
    // better than no pair at all.
    const Case cases[] = {
        {Reference(" SourceDocumentDef='D' Relevance='Data'", key),
         "3: Attribute 'SourceType' of element 'kx:Reference' may not have value ''."},
        {Reference(" SourceType='document' SourceDocumentDef='D' Relevance='Data'", key),
         "3: Attribute 'SourceType' of element 'kx:Reference' may not have value 'document'."},
        {Reference(" SourceType='Block' SourceDocumentDef='D' Relevance='Data'", key),
         "3: Missing attribute 'SourceSegment' for element 'kx:Reference'."},
        {Reference(" SourceType='Document' SourceDocumentDef='D'", key),
         "3: Attribute 'Relevance' of element 'kx:Reference' may not have value ''."},
        {Reference(" SourceType='Document' Relevance='Data'", key),
         "3: Missing attribute 'SourceDocumentDef' for element 'kx:Reference'."},
        {Reference(full + " Weight='1'", key),
         "3: Unrecognized attribute 'Weight' of 'kx:Reference' element."},
        {Reference(full, ""), "3: Reference in segment with id 'S' must have foreign key."},
        {Reference(full, "<kx:FieldDefRef Tag='T' Source='P'/>"),
         "3: Reference in segment with id 'S' must have foreign key."},
        {Reference(full, "<kx:FieldDefRef Tag='X' Source='P' ForeignKey='true'/>"),
         "3: Tag 'X' is not defined."},
        {Reference(full, "<kx:FieldDefRef Source='P'/>"),
         "3: Missing attribute 'Tag' for element 'kx:FieldDefRef'."},
        {Reference(full, "<kx:FieldDefRef Tag='T' QuestionMarks=''/>"),
         "3: Missing attribute 'Source' for element 'kx:FieldDefRef'."},
        {Reference(full, "<kx:FieldDefRef Tag='T' Source='P' ForeignKey='maybe'/>"),
         "3: Attribute 'ForeignKey' of element 'kx:FieldDefRef' may not have value 'maybe'."},
        {Reference(full, "<kx:FieldDefRef Tag='T' Source='P' ForeignKey='true' QuestionMarkRule='Nope'/>"),
         "3: QuestionMarkRule with name 'Nope' does not exist."},
        {"<kx:Reference" + full + ">" + key + "</kx:Reference>",
         "3: 'kx:Reference' element must have parent element of type 'kx:References'."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Read(Doc(c.xml)).References()) << c.xml;
}

TEST(XMLDefReaderDocuments, FieldReferences)
{
    const std::string head =
        " SourceType='Block' SourceDocumentDef='D' SourceSegment='SRC' Relevance='Index'";
    // The opening tag that belongs to head, as it is written again; the rows with this head add
    // their pairs and the end tag.
    const std::string written =
        "<kx:Reference SourceType=\"Block\" SourceDocumentDef=\"D\" SourceSegment=\"SRC\" "
        "Relevance=\"Index\">\n";
    // In the first row U vanishes although it has a source, because its foreign key is given as
    // false. The value "yes" is read as true and is written as "true".
    const Case cases[] = {
        // The field by its path; a foreign key of false adds nothing.
        {Reference(head, "<kx:FieldDefRef Tag='G.C' Source='P'/><kx:FieldDefRef Tag='U' Source='K' "
                         "ForeignKey='false'/><kx:FieldDefRef Tag='T' Source='K' ForeignKey='yes'/>"),
         written + "  <kx:FieldDefRef Tag=\"G.C\" Source=\"P\"/>\n"
                   "  <kx:FieldDefRef Tag=\"T\" Source=\"K\" ForeignKey=\"true\"/>\n</kx:Reference>"},
        // "SourceSegment" of a document reference is not kept.
        {Reference(" SourceType='Document' SourceDocumentDef='D' SourceSegment='SRC' Relevance='IndexData'",
                   "<kx:FieldDefRef Tag='T' Source='P' ForeignKey='true' QuestionMarkRule='Marks'/>"),
         "<kx:Reference SourceType=\"Document\" SourceDocumentDef=\"D\" Relevance=\"IndexData\">\n"
         "  <kx:FieldDefRef Tag=\"T\" Source=\"P\" ForeignKey=\"true\" QuestionMarkRule=\"Marks\"/>\n"
         "</kx:Reference>"},
        // A foreign key without "Source" has an empty one.
        {Reference(head, "<kx:FieldDefRef Tag='T' ForeignKey='true'/>"),
         written + "  <kx:FieldDefRef Tag=\"T\" Source=\"\" ForeignKey=\"true\"/>\n</kx:Reference>"},
        // A repeated key of a reference with one pair stays; with more it is dropped.
        {Reference(head, "<kx:FieldDefRef Tag='R' Source='K' ForeignKey='true'/>"),
         written + "  <kx:FieldDefRef Tag=\"R\" Source=\"K\" ForeignKey=\"true\"/>\n</kx:Reference>"},
        {Reference(head, "<kx:FieldDefRef Tag='R' Source='K' ForeignKey='true'/><kx:FieldDefRef Tag='T' "
                         "Source='P'/>"),
         ""},
    };
    // Without document definitions: no references check.
    for (const Case& c : cases) {
        const std::string rules =
            "<kx:QuestionMarkRules><kx:QuestionMarkRule Name='Marks'/></kx:QuestionMarkRules>";
        // With document definitions the rows with an empty source, or with two sources of which
        // one lacks a destination, would meet the checks; here the references stay as they were
        // read.
        const Read read(
            Document(kTags + rules + "\n<kx:Segments>" + kSource + SegmentS(c.xml) + "</kx:Segments>"));
        EXPECT_EQ(c.expected, read.References()) << c.xml;
    }
}

TEST(XMLDefReaderDocuments, ReferenceWarningsAndTheirOutcomes)
{
    const std::string head = " SourceType='Document' SourceDocumentDef='D' Relevance='Data'";
    // Three references with one trouble each: the first names two foreign keys, the second has the
    // foreign key U that the first ended up with, and the third has the repeated field R as
    // foreign key beside a second pair.
    const Read read(
        Doc("<kx:References>"
            "<kx:Reference" +
            head +
            "><kx:FieldDefRef Tag='T' Source='K' ForeignKey='true'/>"
            "<kx:FieldDefRef Tag='U' Source='P' ForeignKey='true' QuestionMarks='false'/></kx:Reference>"
            "<kx:Reference" +
            head +
            "><kx:FieldDefRef Tag='U' Source='K' ForeignKey='true'/></kx:Reference>"
            "<kx:Reference" +
            head +
            "><kx:FieldDefRef Tag='R' Source='K' ForeignKey='true'/>"
            "<kx:FieldDefRef Tag='C' Source='P'/></kx:Reference></kx:References>"));
    // None of the three is an error: the read goes through and the trouble shows in the warnings,
    // in document order.
    ASSERT_EQ("", read.error);
    EXPECT_EQ(
        (std::vector<std::string>{
            "3: Foreign key for reference has been already defined and will be replaced. Old value: T, new "
            "value: U",
            "3: Reference with id 'K' already exists in segment S. Reference will be ignored.",
            "3: Repeated field 'R' can't be a primary field for reference with subordinate fields."}),
        read.reader.warnings);
    ReferencePtr reference;
    // Found under U, the later of its two foreign keys, which also became its ID.
    ASSERT_TRUE(read.Segment(u"S")->FindReference(u"U", reference));
    // P is the source of U in the first reference; in the second it was K. This proves that the
    // earlier reference was kept and the later one ignored.
    EXPECT_EQ(u"P", KelmarTest::Wide(reference->GetSourceKeyTagID()));
    EXPECT_EQ(1, Count(read.Segment(u"S")->GetReferencesIterator()));
    // "QuestionMarks" with any value binds the default rule with its four entries.
    EXPECT_EQ(u"QuestRule_Default", KelmarTest::Wide(reference->GetQuestionMarkRule()));
    // The four question marks are taken out and the rest stays: ")?" gives ")", "?)" gives ")",
    // "?," gives "," and "? " gives a blank.
    EXPECT_EQ(u"a)b)c,d e", KelmarTest::Wide(reference->NormalizeKey(u"a)?b?)c?,d? e")));
    QuestionMarkTermsPtr terms;
    ASSERT_TRUE(read.set->FindQuestionMarkTerms(u"QuestRule_Default", terms));
    EXPECT_EQ(4, terms->GetCount());
    // The referenced fields show as references.
    for (const char16_t* path : {u"T", u"U"})
        EXPECT_EQ(dtReference, read.Field(path)->GetDisplayType()) << Narrowed(path);
}

TEST(XMLDefReaderDocuments, TheReferencesCheckRunsWhenTheDocumentDefinitionsEnd)
{
    const std::string key = "<kx:FieldDefRef Tag='T' Source='K' ForeignKey='true'/>";
    // The first reference names a document definition that does not exist, the second is sound.
    // Both are read without complaint, because D is defined after the segments and cannot be
    // looked up before that.
    const std::string parts = "<kx:References>" +
                              std::string("<kx:Reference SourceType='Document' SourceDocumentDef='Nope' "
                                          "Relevance='Data'>") +
                              key +
                              "</kx:Reference><kx:Reference SourceType='Document' SourceDocumentDef='D' "
                              "Relevance='Data'><kx:FieldDefRef Tag='U' Source='P' ForeignKey='true'/>"
                              "</kx:Reference></kx:References>";
    {
        const Read read(Doc(parts));
        EXPECT_EQ("4: " + Failed("Invalid segment definition: 'S'\r\n"
                                 "- Broken Reference definition: ForeignKey='T' in segment ''\r\n"
                                 "- Reason: Couldn't find Document definition with id='Nope'\r\n"),
                  read.error);
        // The failed read still leaves a set that can be examined: the broken reference is gone,
        // the sound one is there and has marked its source field.
        EXPECT_EQ(1, Count(read.Segment(u"S")->GetReferencesIterator()));
        EXPECT_TRUE(read.Segment(u"SRC")->IsPrimaryRefField(u"P"));
    }
    // Without "kx:DocumentDefs" nothing is checked.
    EXPECT_EQ("", Read(Doc(parts, "")).error);
    // A sound set meets the second pass: K is SRC's key, P has a destination, C none.
    EXPECT_EQ(
        "", Read(Doc(Reference(" SourceType='Document' SourceDocumentDef='D' Relevance='Data'", key))).error);
    // The first pass accepts this reference, as S is a block of D and the foreign key of a block
    // reference is not looked at. The second pass accepts K as the key of S and then stops at G.C,
    // which exists but has no destination.
    EXPECT_EQ(
        "4: Error in segment: 'S', reference: 'T'.\r\nSource field definition: 'G.C' from source segment: "
        "'S' has no SqlDest.",
        Read(Doc(Reference(" SourceType='Block' SourceDocumentDef='D' SourceSegment='S' Relevance='Data'",
                           "<kx:FieldDefRef Tag='T' Source='K' ForeignKey='true'/>"
                           "<kx:FieldDefRef Tag='U' Source='G.C'/>"),
                 "<kx:DocumentDefs><kx:DocumentDef SqlDest='DOCS'><kx:BlockDef ID='D' Segment='SRC'>"
                 "<kx:BlockDef ID='S' Segment='S'/></kx:BlockDef></kx:DocumentDef></kx:DocumentDefs>"))
            .error);
}

// S's paragraphs and views as they write themselves; the error when the read failed.
std::string ParagraphsAndViews(const std::string& parts)
{
    // Left without document definitions, so the parts of S are all that can fail.
    const Read read(Doc(parts, ""));
    if (!read.error.empty())
        return read.error;
    std::string text;
    const SegmentPtr segment = read.Segment(u"S");
    // Views come first in the text, then paragraphs, whatever their order in the XML was.
    for (auto it = segment->GetViewsIterator(); !it.AtEnd(); it.Next())
        text += Unix(Written(*it.c_At())) + "\n";
    for (auto it = segment->GetParagraphDefsIterator(); !it.AtEnd(); it.Next())
        text += Unix(Written(*it.c_At())) + "\n";
    return text;
}

TEST(XMLDefReaderParagraphs, ParagraphsAndTheirViews)
{
    // The paragraph field U is shown in its own paragraph's view Full (a cycle of
    // counted pointers that the segment breaks when it goes).
    const Read read(Doc("<kx:Views><kx:View ID='Short'/><kx:View ID='Full'><kx:FieldDef Tag='U'/></kx:View>"
                        "</kx:Views><kx:Paragraphs>"
                        "<kx:Paragraph FieldDef='U' Location='NewBlock'><kx:ViewRef Tag='Extended'/>"
                        "<kx:ViewRef Tag='Full' Required='true'/><kx:ViewRef Tag='Short' Required='yes'/>"
                        "</kx:Paragraph><kx:Paragraph FieldDef='t'><kx:ViewRef Tag='Full' Required='false'/>"
                        "</kx:Paragraph></kx:Paragraphs>",
                        ""));
    // The attribute Required accepts "yes" like "true", and the field "t" finds T without regard
    // to case.
    ASSERT_EQ("", read.error);
    // "Extended" falls back to "Short"; a later required view replaces the earlier one.
    std::string paragraphs;
    for (auto it = read.Segment(u"S")->GetParagraphDefsIterator(); !it.AtEnd(); it.Next())
        paragraphs += Unix(Written(*it.c_At())) + "\n";
    // The paragraph of U names three views but lists two: "Extended" already brought in Short, so
    // the later reference to Short adds no line and just makes it the required one. Full then
    // loses its mark. Neither a location that was not given nor Required with the value false is
    // written.
    EXPECT_EQ("<kx:Paragraph FieldDef=\"U\" Location=\"NewBlock\">\n"
              "  <kx:ViewRef Tag=\"Short\" Required=\"true\"/>\n"
              "  <kx:ViewRef Tag=\"Full\"/>\n"
              "</kx:Paragraph>\n"
              "<kx:Paragraph FieldDef=\"T\">\n"
              "  <kx:ViewRef Tag=\"Full\"/>\n"
              "</kx:Paragraph>\n",
              paragraphs);
    // A field of display type Undefined becomes RichEdit1, which it does not write.
    EXPECT_EQ(dtRichEdit1, read.Field(u"U")->GetDisplayType());
    EXPECT_EQ("<kx:FieldDef Tag=\"U\"/>", Unix(Written(*read.Field(u"U"))));
}

TEST(XMLDefReaderParagraphs, Errors)
{
    // Gives S a view Full, so a reference to it is sound and the error must come from what the row
    // adds. Rows that test a wrong parent element are written out without this helper.
    const auto paragraph = [](const std::string& attributes, const std::string& children = "") {
        return "<kx:Views><kx:View ID='Full'/></kx:Views><kx:Paragraphs><kx:Paragraph" + attributes + ">" +
               children + "</kx:Paragraph></kx:Paragraphs>";
    };
    // E has the display type Edit, which a paragraph's field may not have. An unknown view such as
    // "Q" is an error, while "Extended" falls back to another view.
    const Case cases[] = {
        {paragraph(" FieldDef='E'"),
         "3: Can't set paragraph link to FieldDef E because it has wrong DisplayType Edit"},
        {paragraph(" FieldDef='X'"), "3: Segment 'S' does not contain FieldDef 'X'."},
        {paragraph(" FieldDef='U' Location='Nowhere'"),
         "3: Attribute 'Location' of element 'kx:Paragraph' may not have value 'Nowhere'."},
        {paragraph(""), "3: Missing attribute 'FieldDef' for element 'kx:Paragraph'."},
        {paragraph(" FieldDef='U' Level='1'"),
         "3: Unrecognized attribute 'Level' of 'kx:Paragraph' element."},
        {paragraph(" FieldDef='U'", "<kx:ViewRef Tag='Q'/>"), "3: Invalid View reference: 'Q'"},
        {paragraph(" FieldDef='U'", "<kx:ViewRef Tag='Full' Required='maybe'/>"),
         "3: Attribute 'Required' of element 'kx:ViewRef' may not have value 'maybe'."},
        {paragraph(" FieldDef='U'", "<kx:ViewRef/>"), "3: Missing attribute 'Tag' for element 'kx:ViewRef'."},
        {"<kx:Paragraph FieldDef='U'/>",
         "3: 'kx:Paragraph' element must have parent element of type 'kx:Paragraphs'."},
        {"<kx:Paragraphs><kx:ViewRef Tag='Full'/></kx:Paragraphs>",
         "3: 'kx:ViewRef' element must have parent element of type 'kx:Paragraph'."},
    };
    // These rows expect errors throughout, so the helper returns before it writes any view or
    // paragraph.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ParagraphsAndViews(c.xml)) << c.xml;
}

TEST(XMLDefReaderViews, ViewsAndTheFieldsTheyShow)
{
    // C is written with its tag ID, not as the path "G.C" that a reference writes. The value Bogus
    // passes while a wrong ConcatenateValues is refused, so that attribute is still looked at. X
    // is a defined tag without a field in S, and the message says so.
    const Case cases[] = {
        // A present but empty "Visible" is visible.
        {"<kx:Views><kx:View ID='A' Visible=''><kx:DisplayLabel Language='0x407' Value='Kurz'/></kx:View>"
         "<kx:View ID='B' Visible='no'/></kx:Views>",
         "<kx:View ID=\"A\">\n  <kx:DisplayLabel Language=\"0x407\" Value=\"Kurz\"/>\n</kx:View>\n"
         "<kx:View ID=\"B\" Visible=\"false\"/>\n"},
        // A child of a group is found; the field's other attributes are not read.
        {"<kx:Views><kx:View ID='A'><kx:FieldDef Tag='C' DisplayType='Bogus'/><kx:FieldDef Tag='t'/>"
         "</kx:View></kx:Views>",
         "<kx:View ID=\"A\">\n  <kx:FieldDef Tag=\"C\"/>\n  <kx:FieldDef Tag=\"T\"/>\n</kx:View>\n"},
        {"<kx:Views><kx:View ID='A'><kx:FieldDef Tag='X'/></kx:View></kx:Views>",
         "3: Tag 'X' used in view is defined in definition file but it is not defined in the segment 'S'."},
        {"<kx:Views><kx:View ID='A'><kx:FieldDef Tag='T' ConcatenateValues='x'/></kx:View></kx:Views>",
         "3: Attribute 'ConcatenateValues' of element 'kx:FieldDef' may not have value 'x'."},
        {"<kx:Views><kx:View ID='A' Visible='x'/></kx:Views>",
         "3: Attribute 'Visible' of element 'kx:View' may not have value 'x'."},
        {"<kx:Views><kx:View Visible='true'/></kx:Views>",
         "3: Missing attribute 'ID' for element 'kx:View'."},
        {"<kx:Views><kx:View ID='A' Order='1'/></kx:Views>",
         "3: Unrecognized attribute 'Order' of 'kx:View' element."},
        {"<kx:View ID='A'/>", "3: 'kx:View' element must have parent element of type 'kx:Views'."},
    };
    // Rows without an error compare the written views; S has no paragraphs here, so nothing
    // follows them.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ParagraphsAndViews(c.xml)) << c.xml;
}

TEST(XMLDefReaderViews, ASqlDestinationInAViewChangesTheSegmentsField)
{
    // T has no destination in the field definitions of S; the one that is counted below can come
    // from the view alone.
    const Read read(Doc("<kx:Views><kx:View ID='A'><kx:FieldDef Tag='T'><kx:SqlDest Column='UNITS.T'/>"
                        "</kx:FieldDef></kx:View></kx:Views>",
                        ""));
    ASSERT_EQ("", read.error);
    // The view refers to the segment's own field definition and has no copy, so what is added
    // inside the view is seen by all who use the field.
    EXPECT_EQ(1, read.Field(u"T")->GetSqlDestCount());
}

TEST(XMLDefReaderViews, ViewsOutsideASegment)
{
    // An empty "kx:Views" passes in any of these places. The error about its parent comes once it
    // holds a view, as the next expectation shows.
    EXPECT_EQ("", Read(Document("<kx:Views/>\n<kx:Tags><kx:Views/></kx:Tags>")).error);
    EXPECT_EQ("3: 'kx:Views' element must have parent element of type 'kx:Segment'.",
              Read(Document("<kx:Tags/>\n<kx:Views><kx:View ID='A'/></kx:Views>")).error);
}

// A broken reference goes into a comment that a reader skips, even when its message,
// its IDs and its paths hold "--".
TEST(XMLDefReaderDocuments, ABrokenReferenceIsWrittenAsACommentThatReadsBack)
{
    // XML does not allow "--" inside a comment, so these tag IDs would spoil the file if they were
    // copied into one unchanged.
    const std::string xml = Document(
        "<kx:Tags><kx:Tag ID='K'/><kx:Tag ID='A--B'/><kx:Tag ID='P--Q'/></kx:Tags>\n<kx:Segments>"
        "<kx:Segment ID='SRC' KeyTag='K'><kx:FieldDefs><kx:FieldDef Tag='K'/><kx:FieldDef Tag='P--Q' "
        "SqlDest='DOCS.PQ'/></kx:FieldDefs></kx:Segment><kx:Segment ID='S' KeyTag='K'><kx:FieldDefs>"
        "<kx:FieldDef Tag='K'/><kx:FieldDef Tag='A--B'/></kx:FieldDefs><kx:References><kx:Reference "
        "SourceType='Document' SourceDocumentDef='D' Relevance='Data'><kx:FieldDefRef Tag='A--B' "
        "Source='P--Q' ForeignKey='true'/></kx:Reference></kx:References></kx:Segment></kx:Segments>\n" +
        kDocumentDefs);
    const Read read(xml);
    // The reference is sound when it is read, since P--Q has a destination. It has to survive the
    // read so that the test can mark it as broken by hand.
    ASSERT_EQ("", read.error);
    ReferencePtr reference;
    ASSERT_TRUE(read.Segment(u"S")->FindReference(u"A--B", reference));
    // The message also ends in a hyphen, which may not stand directly before the end of a comment
    // either.
    reference->SetBreakageMessage(S(u"Source field 'P--Q' -- gone -"));

    const KelmarTest::TemporaryFolder folder("kelmardef-broken-reference");
    const std::string path = folder.Path("broken.xml").string();
    Holdwell::AutoObjectBase<XMLDefWriter> writer(false);
    writer.BeginWriteFile(S(U16(path)), Markwell::XMLUTF8, true);
    writer.Write(DefinitionSetPtrC(read.set));
    // Ends the writing before another program and this test read the file.
    writer.EndWrite();
    // Needs xmllint on the search path. It parses the file and returns a value other than zero if
    // the XML is not well-formed, so the check does not depend on the reader tested here. On
    // failure the content of the file is shown.
    EXPECT_EQ(0, std::system(("xmllint --noout " + path + " 2>&1").c_str())) << KelmarTest::ReadFile(path);
    const std::string written = KelmarTest::ReadFile(path);
    // A blank goes between the two hyphens, in the message as well as in the attributes, so "P--Q"
    // stands in the comment as "P- -Q". The IDs there are for reading and no longer equal the real
    // ones.
    for (const char* part : {"Source field 'P- -Q' - - gone -\r\n", "Tag=\"A- -B\" Source=\"P- -Q\""})
        EXPECT_NE(std::string::npos, written.find(part)) << part << "\n" << written;

    const DefinitionSetPtr again = CreateDefinitionSet(false);
    Holdwell::AutoObjectBase<XMLDefReader> reader(false);
    EXPECT_TRUE(reader.ReadFromURL(S(U16(path)), again));
    SegmentPtr segment;
    ASSERT_TRUE(again->FindSegment(u"S", segment));
    // The reference was inside the comment, so the new set has the segment without it; the
    // expectation after this shows that the other segment came back too.
    EXPECT_TRUE(segment->GetReferencesIterator().AtEnd());
    EXPECT_TRUE(again->FindSegment(u"SRC", segment));
    // This set was not read through Read, whose destructor would clear it, so it is cleared by
    // hand.
    again->Clear();
}

} // namespace
