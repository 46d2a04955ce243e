/*
 * Feeds short definition texts to DefReader and checks what lands in the definition set and what
 * the reader reports. A test builds its lines with Cols and Lines and mostly passes them through
 * ReadText or ReadInto, which bind a Recorder with the error event, so faulty lines become report
 * texts instead of exceptions. The set is then queried by ID, and the reports are compared whole,
 * with line and column, so a shifted column or an extra message fails a test. Tests of the read's
 * own course (events, updates, exceptions, files) mostly drive a reader directly. Table-driven
 * tests make a new Recorder and set for each row, so no row depends on another.
 */
#include "KelmarDef_DefReaderTestSupport.h"
#include "model/KelmarDef_CompoundTitleImpl.h"
#include "model/KelmarDef_SegmentImpl.h"

#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_IndexDef.h>
#include <KelmarDef_IndexSection.h>
#include <KelmarDef_PathPanelMaskExpressions.h>
#include <KelmarDef_View.h>

#include <Streams_DynamicMemTypedStreams.h>
#include <vosk_Updatable.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace KelmarDef;
using namespace KelmarDefTest;
using KelmarTest::Wide;

namespace {

// ---- a file with every structure record, in code page 850 ------------------------

// "\x81" is ü, "\x9A" is Ü and "\xE1" is ß in code page 850.
const std::string kStructureFile = Lines({
    "",
    "   ",
    Cols({{1, "sys"}, {5, "Kelmar"}, {14, "1.0"}, {23, "Archiv"}, {44, "keymiss"}}),
    Cols({{1, "dlt"}, {5, "1"}}),
    Cols({{1, "tag"}, {5, "ID"}, {14, "Signatur"}, {32, "Text"}, {41, "20"}}),
    Cols({{1, "tag"},
          {5, "TITEL"},
          {14, "Titel \x81"
               "ber"},
          {32, "Text"},
          {41, "200"}}),
    Cols({{1, "tag"}, {5, "DAT"}, {14, "Datierung"}, {32, "Datum"}, {41, "30"}}),
    Cols({{1, "tag"}, {5, "BEM"}, {14, "Bemerkung"}, {32, "Freitext"}, {41, "4000"}}),
    Cols({{1, "tag"}, {5, "GESCH"}, {14, "Gesch\x81tzt"}, {32, "Protected"}, {42, "10"}}),
    Cols({{1, "tag"}, {5, "ICO"}, {14, "Ikone"}, {32, "icosys"}, {41, "40"}}),
    Cols({{1, "tag"}, {5, "PERS"}, {14, "Personen"}, {32, "Text"}, {41, "1"}}),
    Cols({{1, "tag"}, {5, "NAME"}, {14, "Name"}, {32, "Text"}, {41, "80"}}),
    Cols({{1, "seg"},
          {5, "AKT"},
          {14, "Akten \x9A"
               "bersicht"},
          {32, "ID"},
          {41, "TITEL"},
          {50, "DAT"}}),
    Cols({{1, "sgt"}, {9, "ID"}, {17, "TITEL"}, {25, "DAT"}}),
    Cols({{1, "sgt"}, {9, "BEM"}, {17, "GESCH"}, {25, "ICO"}, {33, "PERS"}}),
    Cols({{1, "sgf"}, {9, "NAME"}, {17, "DAT"}}),
    Cols({{1, "fmt"}, {5, "Kurz"}, {14, "AKT"}}),
    Cols({{1, "ftg"}, {5, "ID"}, {14, "TITEL"}, {23, "PERS"}}),
    Cols({{1, "fmt"}, {5, "Voll"}}),
    Cols({{1, "ftg"}, {5, "ID"}, {14, "TITEL"}, {23, "DAT"}, {32, "BEM"}, {41, "GESCH"}, {50, "ICO"}}),
    Cols({{1, "ftg"}, {5, "PERS"}}),
    Cols({{1, "dtr"}, {5, "1"}, {7, "Akte"}, {23, "AKT"}, {32, "ID"}, {41, "Kurz"}, {59, "Voll"}}),
    Cols({{1, "dtr"}, {5, "2"}, {7, "Band"}, {23, "AKT"}, {32, "ID"}}),
    Cols({{1, "dtr"}, {5, "3"}, {7, "Heft"}, {23, "AKT"}, {32, "ID"}}),
    Cols({{1, "dtr"}, {5, "2"}, {7, "Mappe"}, {23, "AKT"}, {32, "ID"}}),
});

// The simple text of the segment's compound title in the reader's language.
std::u16string TitleMask(const SegmentPtr& segment)
{
    // The titles are walked on the implementation class, as pairs of a language and a title; the
    // loop takes the first pair in the reader's default language and passes over the others.
    const Holdwell::CoPtr<SegmentImpl> impl(segment);
    for (auto titles = impl->GetCompoundTitlesIterator(); !titles.AtEnd(); titles.Next()) {
        if (titles.c_At().first != LCID_KELMAR_DEFAULT)
            continue;
        // The mask is read from the title's implementation object, so the title interface is
        // converted first.
        const PathPanelMask::ExpressionPtr mask =
            CompoundTitleImpl::From(titles.c_At().second.Get())->GetMask();
        // A title without a mask and a segment without a title give different texts, so a failed
        // comparison shows which of the two was absent.
        return mask.IsNull() ? u"<no mask>" : Wide(mask->GetSimpleString());
    }
    return u"<no title>";
}

// "<ID>:<label>:<tag IDs>" of each view.
std::vector<std::u16string> Views(const SegmentPtr& segment)
{
    // The views stay in the order the segment hands them out, unsorted, so a comparison also
    // checks that order.
    std::vector<std::u16string> views;
    for (auto it = segment->GetViewsIterator(); !it.AtEnd(); it.Next()) {
        // The ID and the label are both shown because they can differ: a view read as "Kurz" and
        // renamed for its document comes out as "Short:Kurz:ID,TITEL,PERS".
        std::u16string text =
            Wide(it.c_At()->GetID()) + u":" + Wide(it.c_At()->GetDisplayLabel(LCID_KELMAR_DEFAULT)) + u":";
        const std::vector<std::u16string> tags = TagIDs(it.c_At()->GetFieldDefsIterator());
        // The comma goes before each tag but the first, so a view without fields ends in its
        // second colon, as in "Short:K:".
        for (std::size_t i = 0; i < tags.size(); ++i)
            text += (i ? u"," : u"") + tags[i];
        views.push_back(text);
    }
    return views;
}

// One file goes through all the record kinds that depend on each other: tags before the segment
// that uses them, the segment before its views, and both before the document levels. It also
// covers continued records: two sgt lines fill one segment, and two ftg lines fill the view
// "Voll", whose last field PERS comes from the second.
TEST(DefReader, ReadsTheStructureRecordsOfACodePage850File)
{
    Recorder events;
    const DefinitionSetPtr set = ReadText(kStructureFile, events);
    // No reports at all: the blank lines at the top, the missing segment name in the second fmt
    // record and the repeated use of DAT are all accepted silently.
    EXPECT_EQ(std::vector<std::string>{}, events.Reports());

    // What a tag record must become; the type word of the file splits into a field type and a
    // display type.
    struct TagCase
    {
        std::u16string id, label;
        FieldTypeEnum type;
        DisplayTypeEnum display;
        int size;
    };
    // "Freitext" and "icosys" both give a text field and differ only in the display type, while
    // "Protected" leaves no trace in either.
    const TagCase tags[] = {
        {u"ID", u"Signatur", ttText, dtUndefined, 20},
        {u"TITEL", u"Titel \u00FCber", ttText, dtUndefined, 200},
        {u"DAT", u"Datierung", ttTimeRange, dtUndefined, 30},
        {u"BEM", u"Bemerkung", ttText, dtMemo, 4000},
        {u"GESCH", u"Gesch\u00FCtzt", ttText, dtUndefined, 10},
        {u"ICO", u"Ikone", ttText, dtIconClass, 40},
    };
    // Eight tags against six rows: PERS and NAME are not in the table and are checked through the
    // segment below.
    EXPECT_EQ(8, set->GetTagCount());
    for (const TagCase& c : tags) {
        SCOPED_TRACE(KelmarTest::Narrow(Textura::StringT<char>(S(c.id))));
        TagPtr tag;
        // ASSERT, not EXPECT, because the lines after it dereference the tag.
        ASSERT_TRUE(set->FindTag(S(c.id), tag));
        EXPECT_EQ(c.label, Wide(tag->GetDisplayLabel(LCID_KELMAR_DEFAULT)));
        EXPECT_EQ(c.type, tag->GetType());
        EXPECT_EQ(c.display, tag->GetDisplayType());
        EXPECT_EQ(c.size, tag->GetSize());
        // This holds for the "Freitext" tag BEM too, since the reader's option for it was not
        // switched on.
        EXPECT_FALSE(tag->GetIgnoreCRLF());
    }

    // The seg record gives the key at column 32 and the title tags at 41 and 50; nothing follows,
    // so the third title tag is empty.
    SegmentPtr segment;
    ASSERT_TRUE(set->FindSegment(u"AKT", segment));
    EXPECT_EQ(u"Akten \u00DCbersicht", Wide(segment->GetDisplayLabel(LCID_KELMAR_DEFAULT)));
    EXPECT_EQ(u"ID", Wide(segment->GetKeyTagID()));
    EXPECT_EQ(u"TITEL", Wide(segment->GetTitleTag1ID()));
    EXPECT_EQ(u"DAT", Wide(segment->GetTitleTag2ID()));
    EXPECT_EQ(u"", Wide(segment->GetTitleTag3ID()));
    // The second sgt line continues the list of the first, giving three fields and then four.
    EXPECT_EQ((std::vector<std::u16string>{u"ID", u"TITEL", u"DAT", u"BEM", u"GESCH", u"ICO", u"PERS"}),
              TagIDs(segment->GetRootFieldDefsIterator()));
    // An sgf line belongs to the last tag of the sgt line before it, here PERS, which thereby
    // becomes a repeated field with children. DAT is both a root field and a child of PERS, so the
    // same tag may stand at several places.
    FieldDefPtr persons;
    ASSERT_TRUE(segment->FindRootFieldDef(u"PERS", persons));
    EXPECT_TRUE(persons->IsRepeated());
    EXPECT_EQ((std::vector<std::u16string>{u"NAME", u"DAT"}), TagIDs(persons->GetChildFieldDefsIterator()));
    // A child's path is its parent's tag ID and its own, joined by a dot.
    EXPECT_EQ(u"PERS.NAME", Wide(persons->GetChildFieldDefsIterator().c_At()->GetTagPath()));
    // "dlt 1": the title of the first two fields.
    EXPECT_EQ(u"Field(ID) [ ~ ] Field(TITEL)", TitleMask(segment));
    // The root's views, renamed as the document's short and extended views.
    EXPECT_EQ((std::vector<std::u16string>{u"Short:Kurz:ID,TITEL,PERS",
                                           u"Extended:Voll:ID,TITEL,DAT,BEM,GESCH,ICO,PERS"}),
              Views(segment));

    // The four dtr records make one document: the level 1 record is its root, and the others are
    // blocks within it.
    Holdwell::CoPtr<IDocumentDef> document;
    ASSERT_TRUE(set->FindDocumentDef(u"Akte", document));
    EXPECT_EQ(1, set->GetDocumentDefCount());
    // The table name is the block ID in capitals, the same result the next test expects from
    // TableNameFromBlockID for "Akte".
    EXPECT_EQ(u"AKTE", Wide(document->GetSqlDest()));
    EXPECT_EQ(u"ID", Wide(document->GetKeyTagID()));
    // Block levels count from 0 while the records count from 1, so "dtr 3" Heft shows as level 2.
    // A block's ID joins the root's ID and its own, leaving out the levels between: Heft lies
    // under Band but is "Akte.Heft".
    std::vector<std::u16string> blocks;
    // Adding the level to '0' gives one digit, which is enough for levels up to 9.
    for (auto it = document->GetBlockDefs(); !it.AtEnd(); it.Next())
        blocks.push_back(Wide(it.c_At()->GetID()) + u"@" + std::u16string(1, u'0' + it.c_At()->GetLevel()));
    // Sorting makes the check independent of the order of the blocks. "Akte@0" comes last because
    // '.' sorts before '@'.
    std::sort(blocks.begin(), blocks.end());
    EXPECT_EQ((std::vector<std::u16string>{u"Akte.Band@1", u"Akte.Heft@2", u"Akte.Mappe@1", u"Akte@0"}),
              blocks);

    // The reader's own index definition, with the section that the "keymiss" of the
    // head line asks for.
    Holdwell::AutoPtr<IndexDef> fieldIndex;
    // No record in the file names this index; the reader adds it to the set by itself.
    ASSERT_TRUE(set->FindIndexDef(u"FieldIndex", fieldIndex));
    IndexSectionPtr keymiss;
    ASSERT_TRUE(fieldIndex->Find(u"keymiss", keymiss));
    EXPECT_TRUE(keymiss->IsFavorite());
    EXPECT_EQ(u"Referenzdokument fehlt", Wide(keymiss->GetDisplayLabel(LCID_KELMAR_DEFAULT)));
}

TEST(DefReader, TableNamesSpellOutUmlauts)
{
    const struct
    {
        std::u16string blockID, table;
    } cases[] = {
        {u"Akten \u00DCbersicht", u"AKTEN_UeBERSICHT"},
        {u"\u00E4\u00F6\u00FC \u00EB", u"AeOeUe_Ee"},
        {u"Ma\u00DF", u"MAss"},
        {u"Akte", u"AKTE"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.table, Wide(DefReader::TableNameFromBlockID(S(c.blockID))));
}

// ---- tags ------------------------------------------------------------------------

TEST(DefReader, TagRecordsTakeTypesSizesAndDuplicates)
{
    // The size column varies with the length of the type: "Protected" fills columns 32 to 40, so a
    // size at 41 would touch it, and the ten characters of "Protecte d" reach column 41. Cols does
    // not cut a text or add a blank when the next one starts right behind it.
    const auto tag = [](const std::string& type, int sizeColumn, const std::string& size) {
        return Cols({{1, "tag"}, {5, "X"}, {14, "Label"}, {32, type}, {sizeColumn, size}});
    };
    // Type words match in any case of letters shown here, and "Protecte d" still counts as
    // protected. An unknown type is only a warning and the tag stays as text; a bad size, or a
    // missing size, type or identifier, is an error that drops the tag. For the missing type the
    // line is padded to 31 characters, so the type field at column 32 starts right at its end.
    const struct
    {
        std::string line;
        bool ignoreCRLF;
        std::vector<std::string> reports;
        FieldTypeEnum type;
        DisplayTypeEnum display;
        bool crlf, isProtected, added;
    } cases[] = {
        {tag("Datum", 41, "5"), false, {}, ttTimeRange, dtUndefined, false, false, true},
        {tag("TEXT", 41, "5"), false, {}, ttText, dtUndefined, false, false, true},
        {tag("integer", 41, "5"), false, {}, ttInteger, dtUndefined, false, false, true},
        {tag("Freitext", 41, "5"), false, {}, ttText, dtMemo, false, false, true},
        {tag("Freitext", 41, "5"), true, {}, ttText, dtMemo, true, false, true},
        {tag("Protected", 42, "5"), false, {}, ttText, dtUndefined, false, true, true},
        {tag("PROTECTED", 42, "5"), false, {}, ttText, dtUndefined, false, true, true},
        {tag("Protecte d", 43, "5"), false, {}, ttText, dtUndefined, false, true, true},
        {tag("icosys", 41, "5"), false, {}, ttText, dtIconClass, false, false, true},
        {tag("Foo", 41, "5"),
         false,
         {"warning 1:32 Unknown field type 'Foo'. Will be replaced by \"Text\""},
         ttText,
         dtUndefined,
         false,
         false,
         true},
        {tag("Text", 41, "0"),
         false,
         {"error 1:41 Invalid field size: 0"},
         ttText,
         dtUndefined,
         false,
         false,
         false},
        {tag("Text", 41, "-3"),
         false,
         {"error 1:41 Invalid field size: -3"},
         ttText,
         dtUndefined,
         false,
         false,
         false},
        {tag("Text", 41, ""),
         false,
         {"error 1:41 Field size expected."},
         ttText,
         dtUndefined,
         false,
         false,
         false},
        {Cols({{1, "tag"}, {5, "X"}, {14, "Label"}}, 31),
         false,
         {"error 1:32 Field type expected."},
         ttText,
         dtUndefined,
         false,
         false,
         false},
        {Cols({{1, "tag"}, {14, "Label"}}),
         false,
         {"error 1:14 Tag identifier expected."},
         ttText,
         dtUndefined,
         false,
         false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Recorder events;
        bool ignoreCRLF = c.ignoreCRLF;
        std::vector<std::u16string> protectedTags;
        // The option is set before the read through the setup callback, and the protected tags are
        // fetched after it, while the reader still exists. The line goes in without a line feed,
        // so this also checks that an unended last line is read.
        const DefinitionSetPtr set = ReadText(
            c.line, events, [&](DefReader& reader) { reader.SetIgnoreCRLFforFreitext(ignoreCRLF); },
            &protectedTags);
        EXPECT_EQ(c.reports, events.Reports());
        TagPtr tag;
        // Compared with `added` instead of being required, since the error rows must not find the
        // tag.
        ASSERT_EQ(c.added, set->FindTag(u"X", tag));
        // A protected tag is known by the reader's list and not by its field type, which is plain
        // text.
        EXPECT_EQ(c.isProtected ? std::vector<std::u16string>{u"X"} : std::vector<std::u16string>{},
                  protectedTags);
        // The type columns of the error rows are fillers; there is no tag to compare them with.
        if (!c.added)
            continue;
        EXPECT_EQ(c.type, tag->GetType());
        EXPECT_EQ(c.display, tag->GetDisplayType());
        EXPECT_EQ(c.crlf, tag->GetIgnoreCRLF());
        // One constant is enough because the rows whose tag is added all give the size 5.
        EXPECT_EQ(5, tag->GetSize());
        EXPECT_EQ(u"Label", Wide(tag->GetDisplayLabel(LCID_KELMAR_DEFAULT)));
    }
}

// For an equal ID the first definition wins: ABC keeps size 5, not 6. An ID that differs only in
// case is a tag of its own, so abc is added with size 7 and the count is 2. Both cases are
// warnings.
TEST(DefReader, RepeatedTagsDropAnEqualIDAndKeepOneOfAnotherCase)
{
    Recorder events;
    const DefinitionSetPtr set =
        ReadText(Lines({
                     Cols({{1, "tag"}, {5, "ABC"}, {14, "Eins"}, {32, "Text"}, {41, "5"}}),
                     Cols({{1, "tag"}, {5, "ABC"}, {14, "Zwei"}, {32, "Text"}, {41, "6"}}),
                     Cols({{1, "tag"}, {5, "abc"}, {14, "Drei"}, {32, "Text"}, {41, "7"}}),
                 }),
                 events);
    EXPECT_EQ((std::vector<std::string>{
                  "warning 2:5 Duplicate tag definition: 'ABC'",
                  "warning 3:5 Duplicate tag definitions (case-insensitive comparison): 'ABC' and 'abc'",
              }),
              events.Reports());
    EXPECT_EQ(2, set->GetTagCount());
    TagPtr tag;
    ASSERT_TRUE(set->FindTag(u"ABC", tag));
    EXPECT_EQ(5, tag->GetSize());
    ASSERT_TRUE(set->FindTag(u"abc", tag));
    EXPECT_EQ(7, tag->GetSize());
}

// ---- lines and fields ------------------------------------------------------------

TEST(DefReader, LinesCountFromTheFirstRecordAndFieldsEndAtTheirColumns)
{
    // The input mixes lines that are no records with records that stretch the column rules, so the
    // reported positions show how lines are counted and where fields end.
    Recorder events;
    const DefinitionSetPtr set = ReadText(Lines({
                                              "",
                                              "  \t",
                                              "SYS  capitals are no keyword",
                                              "a comment",
                                              Cols({{1, "tagX1"}, {14, "Label"}, {32, "Text"}, {41, "5"}}),
                                              Cols({{1, "tag"}, {5, "T1"}, {32, "Text"}, {41, "5"}}),
                                              Cols({{1, "tag"}, {5, "T2"}, {32, "Text"}, {41, "5"}}),
                                              Cols({{1, "tag"}, {5, "T3"}, {32, "Text"}, {41, "5"}}),
                                              Cols({{1, "seg"}, {5, "S"}, {32, "T1"}}),
                                              Cols({{1, "sgt"}, {9, "T1"}, {17, "T2"}, {25, "T3"}}),
                                              Cols({{1, "sgf"}, {9, "T1"}, {17, "NOPE"}, {25, "T3"}}),
                                              Cols({{1, "sgt"}, {9, "T1 T2"}}),
                                              Cols({{1, "tag"}, {5, "Y"}, {14, "Label"}}, 31),
                                          }),
                                          events);
    EXPECT_EQ((std::vector<std::string>{
                  "warning 9:17 'NOPE' is not a valid tag and will be ignored.",
                  "warning 10:9 'T1 T2' is not valid tag and will be ignored.",
                  "error 11:32 Field type expected.",
              }),
              events.Reports());
    TagPtr tag;
    // In "tagX1" the ID starts straight behind the three letters of the keyword, at column 4, and
    // is still taken whole.
    ASSERT_TRUE(set->FindTag(u"X1", tag));
    EXPECT_EQ(u"Label", Wide(tag->GetDisplayLabel(LCID_KELMAR_DEFAULT)));
    SegmentPtr segment;
    ASSERT_TRUE(set->FindSegment(u"S", segment));
    // The later sgt line with the invalid 'T1 T2' adds nothing, so the root fields are those of
    // the first sgt line.
    EXPECT_EQ((std::vector<std::u16string>{u"T1", u"T2", u"T3"}),
              TagIDs(segment->GetRootFieldDefsIterator()));
    FieldDefPtr t3;
    ASSERT_TRUE(segment->FindRootFieldDef(u"T3", t3));
    EXPECT_TRUE(t3->IsRepeated());
    // The unknown NOPE is skipped alone and the T3 behind it is kept. T3 is also a child of itself
    // here, so a tag may repeat below its own field.
    EXPECT_EQ((std::vector<std::u16string>{u"T1", u"T3"}), TagIDs(t3->GetChildFieldDefsIterator()));
}

// Fields are found by their columns and not by counting texts, so an empty one does not let the
// next text move up.
TEST(DefReader, AFieldBehindItsEndColumnIsEmpty)
{
    // The label field and the title tag 1 field stay empty when the next text starts
    // behind their end columns; an empty title tag 1 is the key tag.
    Recorder events;
    const DefinitionSetPtr set = ReadText(Lines({
                                              Cols({{1, "tag"}, {5, "K"}, {32, "Text"}, {41, "5"}}),
                                              Cols({{1, "tag"}, {5, "T"}, {32, "Text"}, {41, "5"}}),
                                              Cols({{1, "seg"}, {5, "S"}, {32, "K"}, {50, "T"}}),
                                          }),
                                          events);
    EXPECT_EQ(std::vector<std::string>{}, events.Reports());
    SegmentPtr segment;
    ASSERT_TRUE(set->FindSegment(u"S", segment));
    // T stands at column 50. A reader that took the next text whatever its column would make T
    // title tag 1 and leave title tag 2 empty.
    EXPECT_EQ(u"K", Wide(segment->GetTitleTag1ID()));
    EXPECT_EQ(u"T", Wide(segment->GetTitleTag2ID()));
}

// ---- contexts --------------------------------------------------------------------

TEST(DefReader, RecordsOutsideTheirContextAreReportedAndDropped)
{
    const std::string tags = Lines({
        Cols({{1, "tag"}, {5, "K"}, {32, "Text"}, {41, "5"}}),
        Cols({{1, "tag"}, {5, "T"}, {32, "Text"}, {41, "5"}}),
    });
    // A refused record also fails as context: the segment with the invalid title tag 'X' is
    // dropped, so the sgt line after it is reported as outside a segment. A missing or unknown key
    // tag is milder, a warning with the first tag in its place. In the last case the sgt line had
    // no valid tag, which gives the sgf line a message other than the one for no sgt line at all.
    const struct
    {
        std::string lines;
        std::vector<std::string> reports; // line numbers count the two tag lines
    } cases[] = {
        {Lines({Cols({{1, "seg"}, {5, "S"}, {32, "K"}, {41, "X"}}), Cols({{1, "sgt"}, {9, "T"}})}),
         {"error 3:41 'X' is not a valid tag.", "error 4:4 SGT must be inside of segment definition."}},
        {Lines({Cols({{1, "sgf"}, {9, "T"}})}), {"error 3:4 SGF must be inside of SGT definition."}},
        {Lines({Cols({{1, "seg"}, {5, "S"}, {32, "K"}}), Cols({{1, "sgt"}, {9, "T"}}), "sgf   "}),
         {"error 5:4 Missing tag for SGF entry"}},
        {Lines({Cols({{1, "seg"}, {5, "S"}, {32, "K"}}), "sgt  "}),
         {"warning 4:4 Missing tag for SGT entry, empty line will be ignored."}},
        {Lines({Cols({{1, "seg"}, {5, "S"}}), Cols({{1, "sgt"}, {9, "T"}})}),
         {"warning 3:6 Missing key tag for segment 'S', first tag in segment will be used instead."}},
        {Lines({Cols({{1, "seg"}, {5, "S"}, {32, "Q"}}), Cols({{1, "sgt"}, {9, "T"}})}),
         {"warning 3:32 'Q' is not a valid tag, first tag in segment will be used instead."}},
        {Lines({Cols({{1, "seg"}, {14, "Label"}})}), {"error 3:14 Segment identifier expected."}},
        // After the tags the stack is not empty: "sys" comes first or not at all.
        {Lines({Cols({{1, "sys"}}), Cols({{1, "sys"}})}),
         {"error 3:4 sys element in the first line expected.",
          "error 4:4 sys element in the first line expected."}},
        {Lines({Cols({{1, "seg"}, {5, "S"}, {32, "K"}}), Cols({{1, "dlt"}, {5, "2"}})}),
         {"error 4:5 DLT must follow the SYS definition: line 4, value '2' is ignored."}},
        {Lines({Cols({{1, "seg"}, {5, "S"}, {32, "K"}}), Cols({{1, "sgt"}, {9, "NOPE"}}),
                Cols({{1, "sgf"}, {9, "T"}})}),
         {"warning 4:9 'NOPE' is not valid tag and will be ignored.",
          "error 5:9 SGF has no field to belong to, because every tag of the SGT definition was ignored: "
          "line 5, "
          "tags 'T'."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        Recorder events;
        // Each case is read into a new set, so a segment left open by one case cannot serve as
        // context for the next.
        const DefinitionSetPtr set = ReadText(tags + c.lines, events);
        EXPECT_EQ(c.reports, events.Reports());
    }
}

// Here the sys record is the first line, so it is accepted and the dlt records have their context.
TEST(DefReader, SystemRecordsSetTheTitleLimitAndRefuseWhatIsNoNumber)
{
    Recorder events;
    ReadText(
        Lines({Cols({{1, "sys"}}), Cols({{1, "dlt"}, {5, "zwei"}}), Cols({{1, "dlt"}, {5, "0x2 Felder"}})}),
        events);
    // "zwei" does not start with a number and is an error. "0x2 Felder" passes without a report
    // although text follows its number.
    EXPECT_EQ(
        (std::vector<std::string>{
            "error 2:5 Invalid title definition identifier 'dlt'. Expected integer number. Got: 'zwei'"}),
        events.Reports());
}

TEST(DefReader, BlockRecordsNestByLevel)
{
    const std::string head = Lines({
        Cols({{1, "tag"}, {5, "K"}, {32, "Text"}, {41, "5"}}),
        Cols({{1, "seg"}, {5, "S"}, {32, "K"}}),
        Cols({{1, "sgt"}, {9, "K"}}),
    });
    // The defaults name the segment and key of the head lines, so a row spells out just the part
    // it varies. The ID stands at column 7, which leaves room for a level of one digit and a
    // blank.
    const auto dtr = [](const std::string& level, const std::string& id, const std::string& segment = "S",
                        const std::string& key = "K") {
        return Cols({{1, "dtr"}, {5, level}, {7, id}, {23, segment}, {32, key}});
    };
    // A record of level n attaches to the open level n-1, so C at level 2 returns to R after the
    // deeper B. A duplicate keeps the first definition, and its ID is compared without regard to
    // case, as 'R.a' meets 'R.A'. Level 0 is a warning and a missing level an error, though the
    // text is the same. The refused "LongRootID" has 10 characters and is reported at column 33,
    // behind the whole record.
    const struct
    {
        std::vector<std::string> lines;
        std::vector<std::string> reports; // line numbers count the three head lines
        std::vector<std::u16string> blocks;
    } cases[] = {
        {{dtr("1", "R"), dtr("2", "A"), dtr("3", "B"), dtr("2", "C")}, {}, {u"R", u"R.A", u"R.B", u"R.C"}},
        {{dtr("1", "R"), dtr("3", "B")},
         {"error 5:5 DTR of level 3 must be nested to another DTR of level 2."},
         {u"R"}},
        {{dtr("2", "A")}, {"error 4:5 DTR of level 2 must be nested to another DTR of level 1."}, {}},
        {{dtr("0", "A")}, {"warning 4:5 DTR level expected."}, {}},
        {{"dtr   R"}, {"error 4:7 DTR level expected."}, {}},
        {{dtr("1", "")}, {"error 4:23 DTR identifier expected."}, {}},
        {{dtr("1", "R", "")}, {"error 4:32 Segment identifier expected."}, {}},
        {{dtr("1", "R", "Q")}, {"error 4:23 'Q' is not a valid segment identifier."}, {}},
        {{dtr("1", "R", "S", "")}, {"error 4:32 DTR key tag expected."}, {}},
        {{dtr("1", "R", "S", "Q")}, {"error 4:32 'Q' is not a valid tag."}, {}},
        {{dtr("1", "R"), dtr("1", "R")},
         {"warning 5:7 DTR 'R' is already defined; the definition in line 5 is ignored."},
         {u"R"}},
        {{dtr("1", "R"), dtr("2", "A"), dtr("2", "a")},
         {"warning 6:7 DTR 'R.a' is already defined; the definition in line 6 is ignored."},
         {u"R", u"R.A"}},
        // A document type is a key type of at most 8 characters: the object's refusal
        // is the line's error.
        {{dtr("1", "LongRootID")},
         {"error 4:33 Document definition 'LongRootID': its ID is the type of its document keys and may have "
          "at most 8 characters."},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.front());
        Recorder events;
        const DefinitionSetPtr set = ReadText(head + Lines(c.lines), events);
        EXPECT_EQ(c.reports, events.Reports());
        std::vector<std::u16string> blocks;
        // All documents are walked, so a document that a refused root left behind would show up as
        // an extra block.
        for (auto documents = set->GetDocumentDefsIterator(); !documents.AtEnd(); documents.Next())
            for (auto it = documents.c_At()->GetBlockDefs(); !it.AtEnd(); it.Next())
                blocks.push_back(Wide(it.c_At()->GetID()));
        std::sort(blocks.begin(), blocks.end());
        EXPECT_EQ(c.blocks, blocks);
    }
}

// A chain of block levels goes as deep as the XML form lets a definition set go: a
// deeper level is the line's error, and what lies above it stays.
TEST(DefReader, BlockLevelsGoNoDeeperThanTheXMLForm)
{
    // The levels here have up to three digits, columns 5 to 7, so the ID moves from column 7 to
    // 10; at 7 it would run into the level.
    std::vector<std::string> lines{
        Cols({{1, "tag"}, {5, "K"}, {32, "Text"}, {41, "5"}}),
        Cols({{1, "seg"}, {5, "S"}, {32, "K"}}),
        Cols({{1, "sgt"}, {9, "K"}}),
        Cols({{1, "dtr"}, {5, "1"}, {10, "R"}, {23, "S"}, {32, "K"}}),
    };
    // Each record goes one level below the one before it, so the text is a single chain without
    // siblings.
    for (int level = 2; level <= 300; ++level)
        lines.push_back(Cols({{1, "dtr"},
                              {5, std::to_string(level)},
                              {10, "B" + std::to_string(level)},
                              {23, "S"},
                              {32, "K"}}));
    Recorder events;
    const DefinitionSetPtr set = ReadText(Lines(lines), events);
    std::vector<std::string> expected;
    for (int level = 257; level <= 300; ++level)
        expected.push_back("error " + std::to_string(level + 3) + ":5 DTR of level " + std::to_string(level) +
                           " is nested deeper than the deepest level, 256.");
    EXPECT_EQ(expected, events.Reports());
    Holdwell::CoPtr<IDocumentDef> document;
    ASSERT_TRUE(set->FindDocumentDef(u"R", document));
    int count = 0, deepest = 0;
    for (auto it = document->GetBlockDefs(); !it.AtEnd(); it.Next(), ++count)
        deepest = std::max(deepest, it.c_At()->GetLevel());
    // The levels 1 to 256 are kept; the deepest is 255 because a block's level counts from 0.
    EXPECT_EQ(256, count);
    EXPECT_EQ(255, deepest);
}

// ---- the read and its events -----------------------------------------------------

TEST(DefReader, AnEmptyStreamLeavesOnlyTheFieldIndex)
{
    // The set holds a tag beforehand, so the count of 0 after the read shows that reading replaces
    // the content and does not add to it.
    const DefinitionSetPtr set = CreateDefinitionSet(true);
    Holdwell::CoPtr<ITag> tag = CreateTag(true);
    tag->SetID(u"OLD");
    set->AddTag(tag);
    Recorder events;
    ReadInto(set, "", events);
    // With nothing to read there is a single progress event, and its range is empty.
    EXPECT_EQ((std::vector<std::string>{"begin", "progress 0 0 0", "end"}), events.Events());
    EXPECT_EQ(0, set->GetTagCount());
    EXPECT_EQ(0, set->GetSegmentCount());
    ASSERT_EQ(1, set->GetIndexDefCount());
    Holdwell::AutoPtr<IndexDef> fieldIndex;
    ASSERT_TRUE(set->FindIndexDef(u"FieldIndex", fieldIndex));
    // The field index is there even without a record, but with no section; "keymiss" appears in
    // the first test because its sys record names it.
    EXPECT_TRUE(fieldIndex->GetIndexSectionsIterator().AtEnd());
    // The read puts the set into an update and must end it, or the set would stay in its updating
    // state for the caller.
    EXPECT_FALSE(Holdwell::CoPtr<vosk::IUpdatable>(set)->IsUpdating());
}

TEST(DefReader, ProgressComesEveryThousandLinesAndAtTheEnd)
{
    // Starting at 100000 keeps the number at six digits, so each line has 13 + 6 + 1 = 20 bytes
    // and 2500 lines have 50000. The byte positions follow from this: 1000 lines end at 20000 and
    // 2000 lines at 40000.
    std::string text;
    for (int i = 0; i < 2500; ++i)
        text += "comment line " + std::to_string(100000 + i) + "\n"; // 20 bytes a line
    Recorder events;
    ReadText(text, events);
    // The list holds all the events, so it also shows that the comment lines cause no error or
    // warning.
    EXPECT_EQ((std::vector<std::string>{"begin", "progress 0 0 50000", "progress 20000 0 50000",
                                        "progress 40000 0 50000", "progress 50000 0 50000", "end"}),
              events.Events());
}

TEST(DefReader, WithAnErrorEventEveryFaultyLineIsDroppedAndTheReadEnds)
{
    // Three lines with three different faults: a size of 0, an sgt record outside a segment, and a
    // tag without a size.
    const std::string text = Lines({
        Cols({{1, "tag"}, {5, "A"}, {32, "Text"}, {41, "0"}}),
        Cols({{1, "sgt"}, {9, "A"}}),
        Cols({{1, "tag"}, {5, "B"}, {32, "Text"}}),
    });
    const std::string length = std::to_string(text.size());
    Recorder events;
    const DefinitionSetPtr set = ReadText(text, events);
    // An error does not stop the read: the two later lines are still tried, and the last progress
    // reaches the full length before the single "end". Three lines are too few for a progress
    // event in between.
    EXPECT_EQ((std::vector<std::string>{"begin", "progress 0 0 " + length, "error", "error", "error",
                                        "progress " + length + " 0 " + length, "end"}),
              events.Events());
    EXPECT_EQ(0, set->GetTagCount());
}

// Whether the error event is bound decides how a fault leaves the reader: bound, it is reported
// and the read goes on; unbound, the first one comes out of ReadFrom as an exception.
TEST(DefReader, WithoutAnErrorEventTheFirstErrorLeavesAfterTheEnd)
{
    const DefinitionSetPtr set = CreateDefinitionSet(true);
    Recorder events;
    const DefReaderPtr reader = DefReader::Create(true);
    // With false the Recorder takes the other events but leaves OnError unbound.
    events.Bind(*reader, false);
    const std::string text = Lines({
        Cols({{1, "tag"}, {5, "A"}, {32, "Text"}, {41, "5"}}),
        Cols({{1, "tag"}, {5, "B"}, {32, "Text"}, {41, "0"}}),
        Cols({{1, "tag"}, {5, "C"}, {32, "Text"}, {41, "5"}}),
    });
    const Faulter::ExceptionInfoPtr info = KelmarTest::Raised([&] { reader->ReadFrom(Stream(text), set); });
    ASSERT_TRUE(info);
    EXPECT_STREQ("Invalid field size: 0", info->GetMessage());
    // The line and column are carried by the reader's own kind of exception info, so the cast must
    // succeed before they can be checked.
    const auto* readerInfo = dynamic_cast<const Lexmoor::ReaderExceptionInfo*>(info.Get());
    ASSERT_NE(nullptr, readerInfo);
    EXPECT_EQ(2, readerInfo->GetLine());
    EXPECT_EQ(41, readerInfo->GetPos());
    // The end event and the end of the update come even when the read fails, so a caller that
    // catches the exception finds the set usable.
    EXPECT_EQ("end", events.Events().back());
    EXPECT_FALSE(Holdwell::CoPtr<vosk::IUpdatable>(set)->IsUpdating());
    TagPtr tag;
    // Nothing is rolled back: A from the line before the error stays, and C behind it was not
    // reached.
    EXPECT_TRUE(set->FindTag(u"A", tag));
    EXPECT_FALSE(set->FindTag(u"C", tag));
}

TEST(DefReader, EachReadStartsFromAStateOfItsOwn)
{
    // One reader serves both reads, because what is tested is the state it might carry from one to
    // the other.
    const DefReaderPtr reader = DefReader::Create(true);
    Recorder events;
    events.Bind(*reader, true);
    const DefinitionSetPtr first = CreateDefinitionSet(true);
    reader->ReadFrom(Stream(Lines({
                         Cols({{1, "tag"}, {5, "P"}, {32, "Protected"}, {42, "5"}}),
                         Cols({{1, "seg"}, {5, "S"}, {32, "P"}}),
                         Cols({{1, "sgt"}, {9, "P"}}),
                     })),
                     first);
    EXPECT_EQ(std::vector<std::u16string>{u"P"}, Strings(reader->GetProtectedTags()));

    // The segment of the first read is no context of the second.
    const DefinitionSetPtr second = CreateDefinitionSet(true);
    // The handlers stay bound between reads and the Recorder adds to its lists, so they are
    // emptied before the second read.
    events.Clear();
    reader->ReadFrom(Stream(Lines({
                         Cols({{1, "tag"}, {5, "P"}, {32, "Text"}, {41, "5"}}),
                         Cols({{1, "sgt"}, {9, "P"}}),
                     })),
                     second);
    EXPECT_EQ(std::vector<std::string>{"error 2:4 SGT must be inside of segment definition."},
              events.Reports());
    // P is plain text in the second file; a list that outlived the first read would still name it.
    EXPECT_EQ(std::vector<std::u16string>{}, Strings(reader->GetProtectedTags()));
}

TEST(DefReader, AReadLeftUnendedEndsItsUpdateWhenTheNextBeginsOrTheReaderGoes)
{
    const DefinitionSetPtr first = CreateDefinitionSet(true);
    const DefinitionSetPtr second = CreateDefinitionSet(true);
    // The update state is asked through the set's IUpdatable interface.
    const auto updating = [](const DefinitionSetPtr& set) {
        return Holdwell::CoPtr<vosk::IUpdatable>(set)->IsUpdating();
    };
    {
        const DefReaderPtr reader = DefReader::Create(true);
        // BeginRead without EndRead leaves the set in its update; the next BeginRead has to end
        // that one before the reader turns to another set.
        reader->BeginRead(Stream(""), first);
        EXPECT_TRUE(updating(first));
        reader->BeginRead(Stream(""), second);
        EXPECT_FALSE(updating(first));
        EXPECT_TRUE(updating(second));
        reader->EndRead();
        EXPECT_FALSE(updating(second));
        // A read ends once; ending it again fails and leaves an update of the caller's alone.
        Holdwell::CoPtr<vosk::IUpdatable>(second)->BeginUpdate();
        // The text of the failed condition is compared, so this line must follow the assertion in
        // EndRead when that is reworded.
        EXPECT_EQ("m_pState && m_pState->updating",
                  KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { reader->EndRead(); })));
        EXPECT_TRUE(updating(second));
        // Matches the BeginUpdate made by the test itself.
        Holdwell::CoPtr<vosk::IUpdatable>(second)->EndUpdate();
        // Left open on purpose: the reader goes at the end of this block, and that must end the
        // update of the first set.
        reader->BeginRead(Stream(""), first);
    }
    EXPECT_FALSE(updating(first));
}

TEST(DefReader, AFileThatCannotBeOpenedLeavesTheSetClearedAndOutOfItsUpdate)
{
    const DefinitionSetPtr set = CreateDefinitionSet(true);
    Holdwell::CoPtr<ITag> tag = CreateTag(true);
    tag->SetID(u"OLD");
    set->AddTag(tag);
    const DefReaderPtr reader = DefReader::Create(true);
    Recorder events;
    events.Bind(*reader, true);
    const KelmarTest::TemporaryFolder folder("defreader");
    const std::string missing = folder.Path("missing.def").string();
    // The failure comes out as an exception although the error event is bound, since it belongs to
    // no line of a file. Not even "begin" is reported.
    EXPECT_TRUE(KelmarTest::Raised([&] { reader->ReadFromFile(S(Utf16(missing)), set); }));
    EXPECT_EQ(std::vector<std::string>{}, events.Events());
    // The old tag is gone although nothing was read, so a caller cannot count on the former
    // content after a failed open.
    EXPECT_EQ(0, set->GetTagCount());
    EXPECT_FALSE(Holdwell::CoPtr<vosk::IUpdatable>(set)->IsUpdating());
}

TEST(DefReader, ReadsAFileNamedByItsPath)
{
    const KelmarTest::TemporaryFolder folder("defreader");
    const std::string path = folder.Path("defs.def").string();
    KelmarTest::WriteFile(path, Lines({Cols({{1, "tag"}, {5, "A"}, {32, "Text"}, {41, "5"}})}));
    const DefinitionSetPtr set = CreateDefinitionSet(true);
    const DefReaderPtr reader = DefReader::Create(true);
    // No event is bound, so a fault in the file would leave as an exception and fail the test.
    reader->ReadFromFile(S(Utf16(path)), set);
    TagPtr tag;
    EXPECT_TRUE(set->FindTag(u"A", tag));
    // The reader keeps the path it was given. Utf16 widens byte by byte, so the comparison suits
    // paths of ASCII characters.
    EXPECT_EQ(Utf16(path), Wide(reader->m_FileName));
}

// ---- views and compound titles --------------------------------------------------

const std::string kViewHead = Lines({
    Cols({{1, "tag"}, {5, "A"}, {32, "Text"}, {41, "5"}}),
    Cols({{1, "tag"}, {5, "B"}, {32, "Text"}, {41, "5"}}),
    Cols({{1, "tag"}, {5, "C"}, {32, "Text"}, {41, "5"}}),
    Cols({{1, "seg"}, {5, "S"}, {32, "A"}}),
    Cols({{1, "sgt"}, {9, "A"}, {17, "B"}, {25, "C"}}),
}); // 5 lines

TEST(DefReader, ViewRecordsMakeViewsOfTheirSegment)
{
    // Without a segment name the view belongs to the segment above it.
    const auto fmt = [](const std::string& id, const std::string& segment = "") {
        return Cols({{1, "fmt"}, {5, id}, {14, segment}});
    };
    // The three view names stand at columns 41, 50 and 59; an empty one leaves its field blank,
    // and the document then names no such view.
    const auto dtr = [](const std::string& shortView, const std::string& standard,
                        const std::string& extended) {
        return Cols({{1, "dtr"},
                     {5, "1"},
                     {7, "R"},
                     {23, "S"},
                     {32, "A"},
                     {41, shortView},
                     {50, standard},
                     {59, extended}});
    };
    // An invalid field is reported and skipped while the view keeps the others. "Kurz_2" yields
    // neither a view nor a report, not even for its unknown field X. The view refused for segment
    // 'T' still takes its ftg line, so that line causes no second error. Renaming changes the ID
    // and leaves the label, as "Short:K:" shows, and a document that names the unknown view 'Q'
    // passes silently.
    const struct
    {
        std::vector<std::string> lines;
        std::vector<std::string> reports;
        std::vector<std::u16string> views;
    } cases[] = {
        {{fmt("V", "S"), Cols({{1, "ftg"}, {5, "C"}, {14, "X"}, {23, "A"}})},
         {"error 7:14 Invalid view field definition identifier 'X'. Segment id: 'S', View id: 'V'"},
         {u"V:V:C,A"}},
        {{fmt("Kurz_2"), Cols({{1, "ftg"}, {5, "X"}})}, {}, {}},
        {{fmt("V", "T"), Cols({{1, "ftg"}, {5, "A"}})},
         {"error 6:14 Invalid segment identifier 'T'. Expected id - 'S'. View 'V' was not added to segment."},
         {}},
        {{fmt("", "S")}, {"error 6:14 View identifier expected."}, {}},
        {{Cols({{1, "ftg"}, {5, "A"}})}, {"error 6:4 FTG must be inside of view definition."}, {}},
        // The views a document's root names take the standard names; a name the segment
        // has already stays with its view, and the "Extended" of a view named so stays.
        {{fmt("K"), fmt("M"), fmt("L"), dtr("K", "M", "L")},
         {},
         {u"Short:K:", u"Standard:M:", u"Extended:L:"}},
        {{fmt("Short"), fmt("K"), fmt("L"), dtr("K", "", "L")},
         {},
         {u"Short:Short:", u"K:K:", u"Extended:L:"}},
        {{fmt("K"), dtr("K", "Q", "")}, {}, {u"Short:K:"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.front());
        Recorder events;
        const DefinitionSetPtr set = ReadText(kViewHead + Lines(c.lines), events);
        EXPECT_EQ(c.reports, events.Reports());
        SegmentPtr segment;
        ASSERT_TRUE(set->FindSegment(u"S", segment));
        EXPECT_EQ(c.views, Views(segment));
    }
    // A view needs a segment before it.
    Recorder events;
    // Read without the head lines, as a segment would give the view its place.
    ReadText(Lines({fmt("V")}), events);
    EXPECT_EQ(
        std::vector<std::string>{
            "error 1:5 FMT must be inside of segment definition: line 1, view 'V' was not "
            "added."},
        events.Reports());
}

// The limit comes from the dlt record and applies to the segments read after it.
TEST(DefReader, TheTitleLimitJoinsTheFirstFieldsIntoACompoundTitle)
{
    const std::string tags = Lines({
        Cols({{1, "sys"}}),
        Cols({{1, "dlt"}, {5, "2"}}),
        Cols({{1, "tag"}, {5, "A"}, {32, "Text"}, {41, "5"}}),
        Cols({{1, "tag"}, {5, "B"}, {32, "Text"}, {41, "5"}}),
        Cols({{1, "tag"}, {5, "C"}, {32, "Text"}, {41, "5"}}),
        Cols({{1, "tag"}, {5, "D"}, {32, "Text"}, {41, "5"}}),
        Cols({{1, "tag"}, {5, "E"}, {32, "Text"}, {41, "5"}}),
        Cols({{1, "seg"}, {5, "S"}, {32, "A"}}),
    });
    Recorder events;
    const DefinitionSetPtr set = ReadText(tags + Lines({
                                                     Cols({{1, "sgt"}, {9, "A"}, {17, "B"}}),
                                                     Cols({{1, "sgf"}, {9, "E"}}),
                                                     Cols({{1, "sgt"}, {9, "C"}, {17, "D"}, {25, "E"}}),
                                                 }),
                                          events);
    SegmentPtr segment;
    ASSERT_TRUE(set->FindSegment(u"S", segment));
    // The limit 2 joins three fields, just as the limit 1 joins two in the first test. The fields
    // are counted across both sgt lines; the child E between them is passed over, and D and E come
    // after the limit.
    EXPECT_EQ(u"Field(A) [ ~ ] Field(B) [ ~ ] Field(C)", TitleMask(segment));
    EXPECT_EQ(1, segment->GetCompoundTitleCount());

    // Without a limit there is no title.
    const DefinitionSetPtr none =
        ReadText(Lines({Cols({{1, "tag"}, {5, "A"}, {32, "Text"}, {41, "5"}}),
                        Cols({{1, "seg"}, {5, "S"}, {32, "A"}}), Cols({{1, "sgt"}, {9, "A"}})}),
                 events);
    // The pointer is reused, so it must be found anew in the second set before its titles are
    // counted.
    ASSERT_TRUE(none->FindSegment(u"S", segment));
    EXPECT_EQ(0, segment->GetCompoundTitleCount());
}

} // namespace
