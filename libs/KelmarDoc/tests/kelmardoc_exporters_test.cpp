// The exporter base: the choice between SQL order and the external sorter, the
// queries of each range, the events, the failures, the run over document
// definitions and primary documents.
#include "kelmardoc_ExportSupport.h"

#include <kelmardoc_exporters.h>

#include <KelmarDef_FieldDef.h>

#include <kelmar/testing/Raised.h>

#include <functional>

namespace KelmarDocTest {
namespace {

using KelmarDoc::KeyRange;
using KelmarDoc::ULDDocumentExporter;
using KelmarDoc::XMLDocumentExporter;
using KelmarTest::RaisedText;

// Helpers shared by the exporter tests. After a run a test reads the queries from Selections(),
// the events from events.lines and the output through Read or Exists. Queries and events pile up
// over runs, so a test that looks at a later run alone empties them first.
class ExporterTest : public ExportFixture
{
protected:
    // The field definition of a tag of EXP, to give it destinations of its own.
    Holdwell::AutoPtr<KelmarDef::FieldDef> ItemField(const char16_t* tag)
    {
        Holdwell::AutoPtr<KelmarDef::FieldDef> def;
        EXPECT_TRUE(definitions->FindFieldDef(String(u"ITEMS/") + tag, def));
        return def;
    }
    void AddColumn(const char16_t* tag, const char16_t* table, const char16_t* column)
    {
        ItemField(tag)->AddSqlDest(table, column, u"", u"", u"", u"", u"", u"", u"",
                                   vosk::IteratorT_<String>(), true, true, false);
    }
    static bool Sorted(const std::vector<std::string>& lines)
    {
        // The external sorter writes in a second pass, and this status announces it, so its
        // presence tells which way the exporter took.
        return std::find(lines.begin(), lines.end(), "status Saving documents...") != lines.end();
    }
    std::vector<std::string> Orders() const
    {
        // One entry for each query in the order they were made, so comparing the list also checks
        // how many ran.
        std::vector<std::string> orders;
        for (const Selection& selection : Selections())
            orders.push_back(selection.order);
        return orders;
    }
};

TEST_F(ExporterTest, SqlOrderOrTheExternalSorter)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<KeyRange>> sets;
        std::vector<const char16_t*> sortTags; // of EXP
        bool uldWithSortData;
        std::vector<std::string> orders;
        bool sorted;
    };
    // SQL sorts only if there is a single range and every sort field has a usable column in the
    // queried table; DOCKEY then follows as the last key. One field without such a column drops
    // the whole SQL order: COL1 with NOSQL falls back to DOCKEY and the sorter. Two ranges need
    // the sorter even without sort fields, since each query orders only its own rows. A ULD export
    // with sort data takes the sorter too.
    const std::vector<Case> cases = {
        {"one range, no sort fields", {{ExportRange(1, 9)}}, {}, false, {"DOCKEY"}, false},
        {"destinations",
         {{ExportRange(1, 9)}},
         {u"COL1", u"COL2"},
         false,
         {R"("T"."COL1", "T"."COL2", DOCKEY)"},
         false},
        {"blank in a column", {{ExportRange(1, 9)}}, {u"SPACED"}, false, {R"("T"."MY COL", DOCKEY)"}, false},
        {"no destination", {{ExportRange(1, 9)}}, {u"COL1", u"NOSQL"}, false, {"DOCKEY"}, true},
        {"only in another table", {{ExportRange(1, 9)}}, {u"ELSEWHERE"}, false, {"DOCKEY"}, true},
        {"comma in a column", {{ExportRange(1, 9)}}, {u"TITEL"}, false, {"DOCKEY"}, true},
        {"two sets", {{ExportRange(1, 4)}, {ExportRange(5, 9)}}, {}, false, {"DOCKEY", "DOCKEY"}, true},
        {"two ranges", {{ExportRange(1, 2), ExportRange(5, 9)}}, {}, false, {"DOCKEY", "DOCKEY"}, true},
        {"ULD with sort data", {{ExportRange(1, 9)}}, {}, true, {"DOCKEY"}, true},
    };
    // TITEL's only column names a list the stores would split.
    AddColumn(u"TITEL", u"T", u"A,B");
    for (const Case& c : cases) {
        // The records belong to the fixture; a status line left from an earlier case would make
        // Sorted answer true for a case that never sorted.
        session->recording->selections.clear();
        events.lines.clear();
        Sets sets;
        for (const auto& ranges : c.sets)
            sets.push_back(Set(ranges));
        SortFields fields;
        if (!c.sortTags.empty())
            SortBy(fields, u"EXP", c.sortTags);
        Holdwell::AutoPtr<DocumentExporterBase> exporter;
        if (c.uldWithSortData) {
            Holdwell::AutoPtr<ULDDocumentExporter> uld(new ULDDocumentExporter);
            uld->SetExportSortData(true);
            exporter = Holdwell::AutoPtr<DocumentExporterBase>(uld);
        } else {
            exporter = Holdwell::AutoPtr<DocumentExporterBase>(new XMLDocumentExporter);
        }
        Configure(*exporter);
        Run(*exporter, "out.txt", sets, fields);
        EXPECT_EQ(c.orders, Orders()) << c.name;
        EXPECT_EQ(c.sorted, Sorted(events.lines)) << c.name;
    }
}

TEST_F(ExporterTest, ADotInAColumnAlsoSorts)
{
    // In the table above NOSQL goes to the sorter for want of a column. Here it gets one in T, so
    // the dot in the name is what keeps SQL from sorting.
    AddColumn(u"NOSQL", u"T", u"A.B");
    SortFields fields;
    SortBy(fields, u"EXP", {u"NOSQL"});
    Holdwell::AutoPtr<XMLDocumentExporter> exporter(new XMLDocumentExporter);
    Configure(*exporter);
    Run(*exporter, "out.xml", Sets{Set({ExportRange(1, 9)})}, fields);
    EXPECT_EQ(std::vector<std::string>{"DOCKEY"}, Orders());
    EXPECT_TRUE(Sorted(events.lines));
}

TEST_F(ExporterTest, EachRangeIsOneQuery)
{
    Holdwell::AutoPtr<XMLDocumentExporter> exporter(new XMLDocumentExporter);
    Configure(*exporter);
    // The caller's filter is put in brackets and joined with AND behind the key range, so an OR
    // inside it could not widen the range.
    exporter->SetFilter(Holdwell::CoPtrC<Askwell::IFilter>(Askwell::Filter::Create(String(u"STATUS=1"))));
    exporter->SetDocAdditionCriterion(KelmarDoc::dacIgnoreLockState);
    Run(*exporter, "out.xml", Sets{Set({ExportRange(1, 2), ExportRange(5, 9)})});
    ASSERT_EQ(2u, Selections().size());
    // The upper key is filled up with z, so a longer key that begins with the last key of the
    // range still lies within it. The lower key needs no filling, as a longer key already compares
    // greater.
    const std::string z(32, 'z');
    const std::string filters[] = {
        "((DOCKEY>=?) AND (DOCKEY<=?)) AND (STATUS=1) DOCKEY1=EXP     00000001 DOCKEY2=EXP     00000002" + z,
        "((DOCKEY>=?) AND (DOCKEY<=?)) AND (STATUS=1) DOCKEY1=EXP     00000005 DOCKEY2=EXP     00000009" + z,
    };
    for (int i = 0; i < 2; ++i) {
        const Selection& s = Selections()[i];
        EXPECT_EQ("EXP", s.definition);
        EXPECT_EQ(filters[i], s.filter);
        EXPECT_EQ(KelmarDoc::arAny, s.right);
        EXPECT_EQ(KelmarDoc::dacIgnoreLockState, s.criterion);
        // A range query carries an error handler and no pool; the run over whole definitions
        // further down has it the other way round.
        EXPECT_FALSE(s.clients);
        EXPECT_FALSE(s.pool);
        EXPECT_TRUE(s.errorHandler);
    }
}

TEST_F(ExporterTest, EventsOfAnUnsortedAndASortedRun)
{
    // COL1 runs b, a, c over the keys 1, 2, 5, so the sorted output differs from the order in
    // which the documents are collected.
    Add(1, {{u"TITEL", u"One"}, {u"COL1", u"b"}});
    Add(2, {{u"TITEL", u"Two"}, {u"COL1", u"a"}});
    Add(5, {{u"TITEL", u"Five"}, {u"COL1", u"c"}});
    Holdwell::AutoPtr<XMLDocumentExporter> exporter(new XMLDocumentExporter);
    Configure(*exporter);
    Run(*exporter, "one.xml", Sets{Set({ExportRange(1, 2)})});
    const std::string range12 = Text(ExportRange(1, 2).ToString(true));
    const std::string range55 = Text(ExportRange(5, 5).ToString(true));
    std::vector<std::string> expected = {
        "progress 0",
        "status Preparing key range: " + range12,
        "exported EXP     00000001",
        "log One",
        "progress 1",
        "exported EXP     00000002",
        "log Two",
        "progress 2",
        "progress 2", // after the range
        "progress 2", // at the end
    };
    // The closing log line holds the elapsed time, which differs from run to run, so it is left
    // out of the comparison and checked by its beginning alone.
    ASSERT_EQ(expected.size() + 1, events.lines.size());
    EXPECT_EQ(expected, std::vector<std::string>(events.lines.begin(), events.lines.end() - 1));
    EXPECT_EQ(0u, events.lines.back().find("log Document export finished in ")) << events.lines.back();

    // A second run on the exporter counts on; sorted by COL1 the output is 2, 1, 5.
    events.lines.clear();
    SortFields fields;
    SortBy(fields, u"EXP", {u"COL1"});
    Run(*exporter, "two.xml", Sets{Set({ExportRange(1, 2), ExportRange(5, 5)})}, fields);
    // The first run left the count at 2, so collecting three more gives 3, 4 and 5. The exported
    // events come while collecting, in key order; saving sends progress alone. It starts again at
    // 0, counts the documents of this run as 1, 2, 3 and then returns to the total of 5.
    expected = {
        "progress 0",
        "status Preparing key range: " + range12,
        "exported EXP     00000001",
        "log One",
        "progress 3",
        "exported EXP     00000002",
        "log Two",
        "progress 4",
        "progress 4",
        "status Preparing key range: " + range55,
        "exported EXP     00000005",
        "log Five",
        "progress 5",
        "progress 5",
        "progress 0",
        "status Saving documents...",
        "progress 1",
        "progress 2",
        "progress 3",
        "progress 5",
        "progress 5",
    };
    ASSERT_EQ(expected.size() + 1, events.lines.size());
    EXPECT_EQ(expected, std::vector<std::string>(events.lines.begin(), events.lines.end() - 1));
    EXPECT_EQ(0u, events.lines.back().find("log Document export finished in ")) << events.lines.back();
    // 2 from the first run and 3 from the second; saving a collected document does not count it
    // again.
    EXPECT_EQ(5, exporter->GetNumberOfDocumentsExported());
}

TEST_F(ExporterTest, NoDefinitionSetOrNoSession)
{
    for (const bool withHandler : {true, false}) {
        for (const bool withoutSet : {true, false}) {
            // Without a set the exporter has no session either, and the message still speaks of
            // the set: the definition set is checked first.
            const std::string expected =
                withoutSet ? "Could not perform export. Definition set is empty or is not loaded."
                           : "Could not perform export. Database session is empty or is not connected.";
            Holdwell::AutoPtr<XMLDocumentExporter> exporter(new XMLDocumentExporter);
            if (!withoutSet)
                exporter->SetDefinitionSet(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions));
            events.lines.clear();
            // With a handler the failure becomes an error event and the run returns normally;
            // without one it is raised to the caller.
            if (withHandler)
                events.Attach(*exporter);
            const auto run = [&] { Run(*exporter, "out.xml", Sets{Set({ExportRange(1, 9)})}); };
            if (withHandler) {
                run();
                // The error is the sole event. The check comes before the first progress and
                // before the output is opened, so no file stays behind either.
                EXPECT_EQ(std::vector<std::string>{"error " + expected}, events.lines);
            } else {
                EXPECT_EQ(expected, RaisedText(run));
            }
            EXPECT_FALSE(Exists("out.xml"));
        }
    }
}

TEST_F(ExporterTest, AnUnknownTypeEndsTheRunWithTheOutputClosed)
{
    Add(1, {{u"TITEL", u"One"}});
    Holdwell::AutoPtr<ULDDocumentExporter> exporter(new ULDDocumentExporter);
    Configure(*exporter);
    // Two sets force the external sorter. The first set collects its document, the second then
    // fails because XX has no definition.
    Run(*exporter, "out.uld", Sets{Set({ExportRange(1, 1)}), Set({ExportRange(1, 1, u"XX")})});
    const std::vector<std::string>& lines = events.lines;
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ("error Could not find document definition with type 'XX'.", lines[lines.size() - 3]);
    EXPECT_EQ("progress 1", lines[lines.size() - 2]);
    EXPECT_EQ(0u, lines.back().find("log Document export finished in "));
    // Both ranges together sort: the collected document is not written.
    EXPECT_TRUE(Exists("out.uld"));
    EXPECT_EQ("", Read("out.uld"));
}

TEST_F(ExporterTest, ACancelReachesTheCallerAfterTheOutputClosed)
{
    Add(1, {{u"TITEL", u"One"}});
    Add(2, {{u"TITEL", u"Two"}});
    Holdwell::AutoPtr<XMLDocumentExporter> exporter(new XMLDocumentExporter);
    Configure(*exporter);
    struct Stopper
    {
        void Ask(DocumentExporterBase*, bool& go)
        {
            // Only the first question is refused. Later ones leave go as it came, so the test
            // would fail if the exporter went on after a single refusal.
            if (++asked == 1)
                go = false;
        }
        int asked = 0;
    } stopper;
    exporter->OnQueryTerminate.Bind<Stopper, &Stopper::Ask>(&stopper);
    try {
        Run(*exporter, "out.xml", Sets{Set({ExportRange(1, 9)})});
        ADD_FAILURE() << "no cancel";
    } catch (const Faulter::AbortException&) {
    }
    EXPECT_EQ(0u, events.lines.back().find("log Document export finished in "));
    // The closing tag without any document shows that the question comes before the first document
    // is written and that the output is still finished on the way out.
    const std::string written = Read("out.xml");
    EXPECT_NE(std::string::npos, written.find("</kx:DocumentSet>")) << written;
    EXPECT_EQ(std::string::npos, written.find("<kx:Document ")) << written;
    EXPECT_EQ(0, exporter->GetNumberOfDocumentsExported());
}

TEST_F(ExporterTest, AnUnknownSortDefinitionRaisesBeforeAnyFile)
{
    SortFields fields;
    SortBy(fields, u"NOPE", {u"COL1"});
    SortBy(fields, u"EXP", {u"COL1"});
    Holdwell::AutoPtr<XMLDocumentExporter> exporter(new XMLDocumentExporter);
    Configure(*exporter);
    // A definition that is not there counts as sortable by SQL and then fails.
    EXPECT_EQ("Document definition 'NOPE' is not found in definition file.",
              RaisedText([&] { Run(*exporter, "out.xml", Sets{Set({ExportRange(1, 9)})}, fields); }));
    // The definitions are looked up before the output is opened, so the failure leaves no file. It
    // also reaches the caller despite the attached handler.
    EXPECT_FALSE(Exists("out.xml"));
}

TEST_F(ExporterTest, SelectionErrorsGoToTheErrorEvent)
{
    Add(1, {{u"TITEL", u"One"}});
    session->recording->failSelection = "store failed";
    Holdwell::AutoPtr<XMLDocumentExporter> exporter(new XMLDocumentExporter);
    Configure(*exporter);
    Run(*exporter, "out.xml", Sets{Set({ExportRange(1, 9)})});
    // The first progress and the status of the key range come before it, which makes the error the
    // third line.
    EXPECT_EQ("error store failed", events.lines[2]);
    // With a handler the run carries on after a selection error, so the document is still
    // exported.
    EXPECT_EQ(1, exporter->GetNumberOfDocumentsExported());

    // The same failure with set and session but no handler: it is raised, yet the XML is closed
    // before it leaves the run.
    Holdwell::AutoPtr<XMLDocumentExporter> unhandled(new XMLDocumentExporter);
    unhandled->SetDefinitionSet(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions));
    unhandled->SetSession(Holdwell::AutoPtr<KelmarDoc::Session>(session));
    EXPECT_EQ("store failed",
              RaisedText([&] { Run(*unhandled, "raised.xml", Sets{Set({ExportRange(1, 9)})}); }));
    EXPECT_NE(std::string::npos, Read("raised.xml").find("</kx:DocumentSet>"));
}

TEST_F(ExporterTest, OverEveryDocumentDefinition)
{
    Add(1, {{u"TITEL", u"One"}});
    Add(1, {{u"TITEL", u"Source"}}, u"QUELLE");
    Holdwell::AutoPtr<XMLDocumentExporter> exporter(new XMLDocumentExporter);
    Configure(*exporter);
    // This run leaves the exporter with a count of 1, against which the run over the definitions
    // must show that it starts from 0.
    Run(*exporter, "first.xml", Sets{Set({ExportRange(1, 9)})});
    session->recording->selections.clear();
    events.lines.clear();
    exporter->SetFilter(Holdwell::CoPtrC<Askwell::IFilter>(Askwell::Filter::Create(String(u"STATUS=1"))));

    exporter->Process(String(Textura::StringT<char>(Path("all.xml").c_str())),
                      DocumentExporterBase::DocumentDefArray(), Markwell::XMLUTF8);
    // The definition set lists QUELLE first.
    ASSERT_EQ("QUELLE", Text(definitions->GetDocumentDefsIterator().c_At()->GetID()));
    // Instead of a key range status each definition gets a log line with its name. The 2 appears
    // three times: after the last document, after its definition and at the end.
    const std::vector<std::string> expected = {
        "progress 0",
        "log Exporting documents of Source type.",
        "exported QUELLE  00000001",
        "log Source",
        "progress 1",
        "progress 1",
        "log Exporting documents of Item type.",
        "exported EXP     00000001",
        "log One",
        "progress 2",
        "progress 2",
        "progress 2",
    };
    ASSERT_EQ(expected.size() + 1, events.lines.size());
    EXPECT_EQ(expected, std::vector<std::string>(events.lines.begin(), events.lines.end() - 1));
    EXPECT_EQ(2, exporter->GetNumberOfDocumentsExported()); // counted from 0
    ASSERT_EQ(2u, Selections().size());
    // Without key ranges the filter goes in alone, without brackets or key values, and no order is
    // asked for.
    for (const Selection& s : Selections()) {
        EXPECT_EQ("STATUS=1", s.filter);
        EXPECT_EQ("", s.order);
        EXPECT_EQ(KelmarDoc::arAny, s.right);
        EXPECT_EQ(KelmarDoc::dacConsiderLockState, s.criterion);
        EXPECT_FALSE(s.clients);
        EXPECT_TRUE(s.pool);
        EXPECT_FALSE(s.errorHandler);
    }
}

TEST_F(ExporterTest, PrimaryDocumentsAreWrittenOnceAfterAllRanges)
{
    Add(1, {{u"TITEL", u"One"}});
    Add(2, {{u"TITEL", u"Two"}});
    Add(5, {{u"TITEL", u"Five"}});
    Add(1, {{u"TITEL", u"Source one"}}, u"QUELLE");
    Add(2, {{u"TITEL", u"Source two"}}, u"QUELLE");
    TableReferenceService& references = session->References();
    // 1 and 2 share source 1; 5 refers to 2, which the run selected itself.
    references.sources["EXP     00000001"] = {ExportKey(1, u"QUELLE")};
    references.sources["EXP     00000002"] = {ExportKey(1, u"QUELLE")};
    references.sources["EXP     00000005"] = {ExportKey(2, u"EXP"), ExportKey(2, u"QUELLE")};
    Holdwell::AutoPtr<ULDDocumentExporter> exporter(new ULDDocumentExporter);
    Configure(*exporter);
    exporter->SetExportPrimaryDocuments(true);
    Run(*exporter, "out.uld", Sets{Set({ExportRange(1, 9)})});
    // Source 1 is asked for once though two documents name it, and EXP 2 is not looked up at all
    // because the range already delivered it.
    EXPECT_EQ((std::vector<std::string>{"QUELLE  00000001", "QUELLE  00000002"}), session->recording->found);
    // References are followed for the selected documents only; the sources are not asked for
    // sources of their own.
    EXPECT_EQ((std::vector<std::string>{"realize EXP     00000001 below", "realize EXP     00000002 below",
                                        "realize EXP     00000005 below"}),
              references.calls);
    EXPECT_EQ(5, exporter->GetNumberOfDocumentsExported());
    const std::string written = Read("out.uld");
    const std::vector<std::string> titles = {"One", "Two", "Five", "Source one", "Source two"};
    // The search for each title starts behind the previous hit, so the loop checks the order of
    // the documents and not just their presence.
    std::size_t at = 0;
    for (const std::string& title : titles) {
        const std::size_t found = written.find("TITEL= " + title + "\r\n", at);
        ASSERT_NE(std::string::npos, found) << title << " in\n" << written;
        at = found + 1;
    }
    // A second search from behind the first hit finds nothing, so document 2 was written once
    // although 5 refers to it.
    EXPECT_EQ(std::string::npos, written.find("TITEL= Two\r\n", written.find("TITEL= Two\r\n") + 1));
}

} // namespace
} // namespace KelmarDocTest
