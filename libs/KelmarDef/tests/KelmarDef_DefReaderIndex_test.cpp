#include "KelmarDef_DefReaderTestSupport.h"

#include <KelmarDef_IndexDef.h>
#include <KelmarDef_IndexEntry.h>
#include <KelmarDef_IndexSection.h>
#include <KelmarDef_Reference.h>
#include <KelmarDef_SqlDest.h>
#include <KelmarDef_VirtualIndexTerm.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KelmarDef;
using namespace KelmarDefTest;
using KelmarTest::Wide;

namespace {

// ---- index sections --------------------------------------------------------------

std::u16string Chars(const DelimiterSetW& delimiters)
{
    Textura::StringT<char16_t> text;
    DelimitersToString(delimiters, text);
    return Wide(text);
}

TEST(DefReader, DescriptorDelimitersAddLineBreaksUnlessBlankAndSpellBlanksAsB)
{
    const struct
    {
        std::u16string text;
        DelimiterModeEnum mode;
        std::u16string delimiters;
    } cases[] = {
        {u"", dmBlank, u""},
        {u"", dmNoBlank, u"\r\n"},
        {u",;b", dmNoBlank, u"\r\n,; "},
        {u",;b", dmBlank, u",; "},
    };
    for (const auto& c : cases) {
        DelimiterSetW delimiters;
        delimiters.AddTail(u'x');
        DefReader::TranslateDescriptorDelimiters(S(c.text), c.mode, delimiters);
        EXPECT_EQ(c.delimiters, Chars(delimiters)) << KelmarTest::Narrow(Textura::StringT<char>(S(c.text)));
    }
}

IndexSectionPtr FieldIndexSection(const DefinitionSetPtr& set, const std::u16string& id)
{
    Holdwell::AutoPtr<IndexDef> fieldIndex;
    IndexSectionPtr section;
    if (set->FindIndexDef(u"FieldIndex", fieldIndex))
        fieldIndex->Find(S(id), section);
    return section;
}

std::string The(const std::string& id, const std::string& option, const std::string& delimiters)
{
    return Cols({{1, "the"}, {5, id}, {23, option}, {32, delimiters}});
}

TEST(DefReader, IndexSectionRecordsTakeTheirOptionsAndDelimiters)
{
    const struct
    {
        std::string line;
        bool hasRule;
        std::u16string delimiters;
        DelimiterModeEnum mode;
        bool iconClass;
    } cases[] = {
        {The("S", "blank", ""), false, u"", dmNoBlank, false},
        {The("S", "", ""), true, u"\r\n", dmNoBlank, false},
        {The("S", "", ",;b"), true, u"\r\n,; ", dmNoBlank, false},
        {The("S", "BLANK", ",;b  "), true, u",; ", dmBlank, false},
        {The("S", "icoein", ""), true, u"\r\n", dmNoBlank, true},
        {The("S", "quest", "-"), true, u"\r\n-", dmNoBlank, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Recorder events;
        const DefinitionSetPtr set = ReadText(Lines({c.line}), events);
        EXPECT_EQ(std::vector<std::string>{}, events.Reports());
        const IndexSectionPtr section = FieldIndexSection(set, u"S");
        ASSERT_FALSE(section.IsNull());
        EXPECT_EQ(c.iconClass, section->IsIconClass());
        EXPECT_EQ(u"S", Wide(section->GetDisplayLabel(LCID_KELMAR_DEFAULT)));
        ASSERT_EQ(c.hasRule, !section->GetDelimiterRule().IsNull());
        if (!c.hasRule)
            continue;
        EXPECT_EQ(u"", Wide(section->GetDelimiterRule()->GetID()));
        EXPECT_EQ(c.mode, section->GetDelimiterMode());
        EXPECT_EQ(c.delimiters, Wide(section->GetDelimitersAsString()));
    }
}

TEST(DefReader, IndexSectionsTakeTheLabelsOfTheirTag)
{
    // A tag's labels in other languages come from elsewhere than the file: the test
    // gives one between the lines.
    const auto read = [](const std::string& label, bool german) {
        const DefinitionSetPtr set = CreateDefinitionSet(true);
        const DefReaderPtr reader = DefReader::Create(true);
        Recorder events;
        events.Bind(*reader, true);
        reader->BeginRead(Stream(Lines({Cols({{1, "tag"}, {5, "S"}, {14, label}, {32, "Text"}, {41, "5"}}),
                                        The("S", "", "")})),
                          set);
        reader->ReadLine();
        TagPtr tag;
        EXPECT_TRUE(set->FindTag(u"S", tag));
        if (german)
            tag->SetDisplayLabel(1031, u"Sachbegriff");
        reader->ReadLine();
        reader->EndRead();
        std::vector<std::u16string> labels;
        const IndexSectionPtr section = FieldIndexSection(set, u"S");
        for (auto it = section->GetDisplayLabelsIterator(); !it.AtEnd(); it.Next())
            labels.push_back(std::u16string(1, it.c_At().first == 1031 ? u'D' : u'E') + u":" +
                             Wide(it.c_At().second));
        return labels;
    };
    EXPECT_EQ((std::vector<std::u16string>{u"D:Sachbegriff", u"E:Subject"}), read("Subject", true));
    EXPECT_EQ((std::vector<std::u16string>{u"E:S"}), read("...", false));
    EXPECT_EQ((std::vector<std::u16string>{u"D:Sachbegriff", u"E:..."}), read("...", true));
    EXPECT_EQ((std::vector<std::u16string>{u"E:S"}), read("", false));
}

TEST(DefReader, ChildAndStopWordRecordsBelongToAnIndexSection)
{
    const struct
    {
        std::vector<std::string> lines;
        std::vector<std::string> reports;
    } cases[] = {
        {{Cols({{1, "thc"}, {5, "C"}})}, {"error 1:4 THC must be inside of THE definition."}},
        {{Cols({{1, "tag"}, {5, "K"}, {32, "Text"}, {41, "5"}}), Cols({{1, "seg"}, {5, "S"}, {32, "K"}}),
          Cols({{1, "thc"}, {5, "C"}})},
         {"error 3:4 THC must be inside of THE definition."}},
        {{The("S", "", ""), Cols({{1, "thc"}, {5, "C"}}), Cols({{1, "ths"}, {5, "der die das"}}),
          Cols({{1, "thc"}, {5, "D"}}), "ths   "},
         {"error 5:4 Missing stopword for THS entry"}},
        {{The("S", "", ""), "thc"}, {"error 2:4 Missing THC entry identifier"}},
        {{Cols({{1, "ths"}, {5, "der"}})}, {"error 1:4 THS must be inside of THE or THC definition."}},
        {{Cols({{1, "the"}, {23, "blank"}})}, {"error 1:23 Missing THE entry identifier"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.back());
        Recorder events;
        ReadText(Lines(c.lines), events);
        EXPECT_EQ(c.reports, events.Reports());
    }
}

// ---- index terms ---------------------------------------------------------------

std::string Tag(const std::string& id)
{
    return Cols({{1, "tag"}, {5, id}, {32, "Text"}, {41, "5"}});
}

std::string Thr(const std::string& tag, const std::string& section, const std::string& check = "",
                const std::string& save = "", const std::string& link = "")
{
    return Cols({{1, "thr"}, {5, tag}, {14, section}, {23, check}, {32, save}, {41, link}});
}

TEST(DefReader, IndexTermRecordsMakeEntriesWithTheirChecks)
{
    const struct
    {
        std::string check, save;
        bool verificationOnly, checkOnSave, allowCheck;
    } cases[] = {
        {"chk", "", true, false, false},
        {"", "", false, false, true},
        {"inv", "error", false, true, false},
        {"any", "ERROR", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.check + "/" + c.save);
        Recorder events;
        const DefinitionSetPtr set =
            ReadText(Lines({Tag("T"), The("S", "", ""), Cols({{1, "seg"}, {5, "G"}, {32, "T"}}),
                            Cols({{1, "sgt"}, {9, "T"}}), Thr("T", "S", c.check, c.save)}),
                     events);
        EXPECT_EQ(std::vector<std::string>{}, events.Reports());
        const IndexSectionPtr section = FieldIndexSection(set, u"S");
        ASSERT_EQ(1, section->GetIndexEntryCount());
        const IndexEntryPtr entry = section->GetIndexEntries().front();
        EXPECT_EQ(u"T", Wide(entry->GetFieldDef()->GetTagID()));
        EXPECT_EQ(c.verificationOnly, entry->GetVerificationOnly());
        EXPECT_EQ(c.checkOnSave, entry->GetCheckOnSave());
        EXPECT_EQ(c.allowCheck, section->GetAllowCheckAgainstCandidates());
    }
}

// A segment G with fields M, T1, T2 and the repeated group P of X1 and X2; index
// sections V (children C1, C2) and W (child D); a tag Z of no field.
const std::string kTermHead = Lines({
    Tag("M"),
    Tag("T1"),
    Tag("T2"),
    Tag("P"),
    Tag("X1"),
    Tag("X2"),
    Tag("Z"),
    The("V", "", ""),
    Cols({{1, "thc"}, {5, "C1"}}),
    Cols({{1, "thc"}, {5, "C2"}}),
    The("W", "", ""),
    Cols({{1, "thc"}, {5, "D"}}),
    The("C1", "", ""),
    The("C2", "", ""),
    The("D", "", ""),
    Cols({{1, "seg"}, {5, "G"}, {32, "M"}}),
    Cols({{1, "sgt"}, {9, "M"}, {17, "T1"}, {25, "T2"}, {33, "P"}}),
    Cols({{1, "sgf"}, {9, "X1"}, {17, "X2"}}),
}); // 18 lines

TEST(DefReader, IndexTermRecordsBuildTheMasksOfVirtualIndexTerms)
{
    const struct
    {
        std::vector<std::string> lines;
        std::u16string mask;
        std::vector<std::string> reports;
    } cases[] = {
        {{Thr("M", "V"), Thr("T1", "C1"), Thr("T2", "C2")}, u"Field(M) ';' Field(T1) ';' Field(T2)", {}},
        // A section that is no child of the term's section adds nothing.
        {{Thr("M", "V"), Thr("T1", "D"), Thr("T2", "C2")}, u"Field(M) ';' Field(T2)", {}},
        {{Thr("M", "V"), Thr("X1", "C1"), Thr("X2", "C2")},
         u"RepeatedGroup( TagID='P'Field(X1) ';' Field(X2))",
         {}},
        // Fields of a group and fields outside it do not mix: reported, and joined all the same.
        {{Thr("M", "V"), Thr("X1", "C1"), Thr("T1", "C2")},
         u"RepeatedGroup( TagID='P'Field(X1)) ';' Field(T1)",
         {"error 21:41 Wrong tag T1 for index term."}},
        {{Thr("M", "V"), Thr("T1", "C1"), Thr("X1", "C2")},
         u"Field(M) ';' Field(T1) ';' Field(X1)",
         {"error 21:41 Wrong tag X1 for index term."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines[1] + " / " + c.lines[2]);
        Recorder events;
        const DefinitionSetPtr set = ReadText(kTermHead + Lines(c.lines), events);
        EXPECT_EQ(c.reports, events.Reports());
        SegmentPtr segment;
        ASSERT_TRUE(set->FindSegment(u"G", segment));
        ASSERT_EQ(1, segment->GetVirtualIndexTermCount());
        VirtualIndexTermPtr term;
        ASSERT_TRUE(segment->FindVirtualIndexTerm(u"M", term));
        EXPECT_EQ(u"V", Wide(term->GetIndexSectionID()));
        ASSERT_FALSE(term->GetPathPanelExpression().IsNull());
        EXPECT_EQ(c.mask, Wide(term->GetPathPanelExpression()->GetSimpleString()));
    }
}

TEST(DefReader, IndexTermRecordsReportWhatTheyCannotPlace)
{
    const struct
    {
        std::string line;
        std::string report;
    } cases[] = {
        {Thr("T1", "NOPE"), "error 19:14 'NOPE' does not match to existing THE entry."},
        {Thr("Y", "V"), "error 19:5 'Y' is not a valid tag."},
        {Thr("Z", "C1"), "error 19:5 Segment 'G' does not contain SGT or SGF entry for tag 'Z'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Recorder events;
        ReadText(kTermHead + Lines({c.line}), events);
        EXPECT_EQ(std::vector<std::string>{c.report}, events.Reports());
    }
    Recorder events;
    ReadText(Lines({Tag("T"), Thr("T", "S")}), events);
    EXPECT_EQ(
        std::vector<std::string>{
            "error 2:4 THR must be inside of segment definition or VirtualIndexTerm definition."},
        events.Reports());
}

// ---- references ----------------------------------------------------------------

// The segment SRC (key K, field NAME) is the root of the document definition DOCS;
// the segment D holds the field P. The link L has P of D twice as its data and NAME
// of SRC as its source; the link M has data only. P is a question-mark section.
const std::string kLinks = Lines({
    Tag("K"),
    Tag("NAME"),
    Tag("P"),
    The("L", "", ""),
    The("M", "", ""),
    The("P", "quest", ""),
    Cols({{1, "seg"}, {5, "SRC"}, {32, "K"}}),
    Cols({{1, "sgt"}, {9, "K"}, {17, "NAME"}}),
    Thr("NAME", "L", "", "", "thes"),
    Cols({{1, "seg"}, {5, "D"}, {32, "P"}}),
    Cols({{1, "sgt"}, {9, "P"}}),
    Thr("P", "L", "", "", "LOAD"),
    Thr("P", "L", "", "", "load"),
    Thr("P", "M", "", "", "load"),
    Cols({{1, "dtr"}, {5, "1"}, {7, "DOCS"}, {23, "SRC"}, {32, "K"}}),
});

DefinitionSetPtr ReadLinks(int diagnosticLevel, Recorder& events)
{
    return ReadText(kLinks, events, [&](DefReader& reader) { reader.DiagnosticLevel = diagnosticLevel; });
}

TEST(DefReader, TheEndOfTheReadLinksReferencesAndGivesTheirSourcesSqlDestinations)
{
    Recorder events;
    const DefinitionSetPtr set = ReadLinks(1, events);
    EXPECT_EQ(
        (std::vector<std::string>{
            "warning 0:0 Link reference ('D', 'P') -> ('SRC', 'NAME') [DOCS].",
            "warning 0:0 Link reference ('D', 'P') -> ('SRC', 'NAME') [DOCS].",
            "warning 0:0 Make sure your database contains column 'DOCS.REF_NAME'.\r\n\tSQLDest for FieldDef "
            "'NAME' in segment 'SRC' was generated.",
        }),
        events.Reports());

    SegmentPtr data;
    ASSERT_TRUE(set->FindSegment(u"D", data));
    std::vector<ReferencePtr> references;
    for (auto it = data->GetReferencesIterator(); !it.AtEnd(); it.Next())
        references.push_back(it.c_At());
    ASSERT_EQ(2u, references.size());
    for (const ReferencePtr& reference : references) {
        EXPECT_EQ(Reference::stDocument, reference->GetSourceType());
        EXPECT_EQ(u"DOCS", Wide(reference->GetSourceDocumentDefID()));
        EXPECT_EQ(u"SRC", Wide(reference->GetSourceSegmentID()));
        EXPECT_EQ(u"P", Wide(reference->GetForeignKey()));
        EXPECT_EQ(u"NAME", Wide(reference->GetSourceKeyTagID()));
        // Bound to the set's rule by name: the reference keeps no terms of its own.
        EXPECT_EQ(u"QuestRule_Default", Wide(reference->GetQuestionMarkRule()));
        EXPECT_EQ(0, reference->GetQuestionMarkCount());
    }
    EXPECT_FALSE(references[0]->IsBroken());
    EXPECT_TRUE(references[1]->IsBroken());
    EXPECT_EQ(u"Reference with id 'P' already exists in segment 'D' with SourceDocumentDef='DOCS'.",
              Wide(references[1]->GetBreakageMessage()));

    QuestionMarkTermsPtr terms;
    ASSERT_TRUE(set->FindQuestionMarkTerms(u"QuestRule_Default", terms));
    EXPECT_EQ(4, terms->GetCount());
    EXPECT_EQ(u")", Wide(terms->Get(S(u")?"))));
    EXPECT_EQ(u")", Wide(terms->Get(S(u"?)"))));
    EXPECT_EQ(u",", Wide(terms->Get(S(u"?,"))));
    EXPECT_EQ(u" ", Wide(terms->Get(S(u"? "))));

    SegmentPtr source;
    ASSERT_TRUE(set->FindSegment(u"SRC", source));
    FieldDefPtr name;
    ASSERT_TRUE(source->FindRootFieldDef(u"NAME", name));
    ASSERT_EQ(1, name->GetSqlDestCount());
    const Holdwell::AutoPtr<SqlDest> dest = name->GetSqlDestsIterator().c_At();
    EXPECT_EQ(u"DOCS", Wide(dest->GetTableName()));
    EXPECT_EQ(u"REF_NAME", Wide(dest->GetColumnName()));
    EXPECT_EQ(u"", Wide(dest->GetCondition()));
    EXPECT_FALSE(dest->GetSortValues());
    EXPECT_TRUE(dest->GetRemoveDuplicateValues());
    EXPECT_FALSE(dest->GetSqlSource());
    EXPECT_FALSE(dest->HasSourceFields());
    Holdwell::AutoPtr<SqlDestTable> table;
    ASSERT_TRUE(source->FindSqlDestTable(u"DOCS", table));
    EXPECT_EQ(u"DOCKEY", Wide(table->GetDocKeyColumn()));
    EXPECT_EQ(u"BLOCKKEY", Wide(table->GetBlockKeyColumn()));
}

TEST(DefReader, DiagnosticLevelTwoNotesEveryLinkRecordAndWhatStaysUnlinked)
{
    Recorder events;
    ReadLinks(2, events);
    EXPECT_EQ(
        (std::vector<std::string>{
            "warning 9:41 Reference source. segment: SRC, TagID: NAME, id of link: L.",
            "warning 12:41 Reference data. segment: D, TagID: P, id of link: L.",
            "warning 13:41 Reference data. segment: D, TagID: P, id of link: L.",
            "warning 14:41 Reference data. segment: D, TagID: P, id of link: M.",
            "warning 0:0 Link reference ('D', 'P') -> ('SRC', 'NAME') [DOCS].",
            "warning 0:0 Reference with id 'P' already exists in segment 'D' with SourceDocumentDef='DOCS'.",
            "warning 0:0 Link reference ('D', 'P') -> ('SRC', 'NAME') [DOCS].",
            "warning 0:0 Reference with id 'M' is defined, but not used.\r\n\tThere are no any reference "
            "source for this reference data.\r\n\tReference data: \r\n\t- segment id: 'D', FieldDef: 'P'",
            "warning 0:0 Make sure your database contains column 'DOCS.REF_NAME'.\r\n\tSQLDest for FieldDef "
            "'NAME' in segment 'SRC' was generated.",
        }),
        events.Reports());
}

TEST(DefReader, WithoutDiagnosticsTheCompletionIsSilent)
{
    Recorder events;
    const DefinitionSetPtr set = ReadLinks(0, events);
    EXPECT_EQ(std::vector<std::string>{}, events.Reports());
    SegmentPtr data;
    ASSERT_TRUE(set->FindSegment(u"D", data));
    int references = 0;
    for (auto it = data->GetReferencesIterator(); !it.AtEnd(); it.Next())
        ++references;
    EXPECT_EQ(2, references);
}

TEST(DefReader, AReferenceTheObjectsRefuseIsTheReadsErrorAndTheOthersAreCompleted)
{
    // A tag path with an unclosed bracket names no field that a path can find.
    Recorder events;
    const DefinitionSetPtr set =
        ReadText(Lines({
                     Tag("K["),
                     Tag("NAME"),
                     Tag("P"),
                     The("L", "", ""),
                     Cols({{1, "seg"}, {5, "SRC"}, {32, "K["}}),
                     Cols({{1, "sgt"}, {9, "K["}, {17, "NAME"}}),
                     Thr("K[", "L", "", "", "thes"),
                     Thr("NAME", "L", "", "", "thes"),
                     Cols({{1, "seg"}, {5, "D"}, {32, "P"}}),
                     Cols({{1, "sgt"}, {9, "P"}}),
                     Thr("P", "L", "", "", "load"),
                     Cols({{1, "dtr"}, {5, "1"}, {7, "DOCS"}, {23, "SRC"}, {32, "K["}}),
                 }),
                 events);
    ASSERT_EQ(1u, events.Reports().size());
    EXPECT_EQ("error 0:0 Unclosed brackets in FieldPath: 'K['", events.Reports()[0]);
    SegmentPtr source;
    ASSERT_TRUE(set->FindSegment(u"SRC", source));
    FieldDefPtr name;
    ASSERT_TRUE(source->FindRootFieldDef(u"NAME", name));
    EXPECT_EQ(1, name->GetSqlDestCount());
}

} // namespace
