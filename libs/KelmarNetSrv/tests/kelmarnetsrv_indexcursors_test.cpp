// The descriptor-cursor, descriptor-lookup, section-count and query-cursor-close
// requests over real HTTP on loopback against a live index of known deeds.
#include "kelmarnetsrv_indexcursortesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace KelmarNetSrvTest;

using Terms = std::vector<std::string>;

Terms Slice(std::size_t from, std::size_t count)
{
    return Terms(kSectionTerms.begin() + static_cast<std::ptrdiff_t>(from),
                 kSectionTerms.begin() +
                     static_cast<std::ptrdiff_t>(std::min(from + count, kSectionTerms.size())));
}

class IndexCursors : public ::testing::Test, public IndexCursorStore
{
protected:
    void SetUp() override { StartIndexed(); }

    std::string EdgeStatus(const std::string& id) const
    {
        const std::string info = Request("IndexDescriptorCursorGetEdgeStatus", "ID=\"" + id + "\"");
        return Attribute(info, "StartEdgeStatus") + " " + Attribute(info, "EndEdgeStatus");
    }
    std::string Move(const std::string& id, const std::string& extra) const
    {
        return Request("IndexDescriptorCursorMove", "ID=\"" + id + "\" " + extra);
    }
};

// ---- fetching -------------------------------------------------------------------------------

TEST_F(IndexCursors, OneForwardFetchOnANewCursorAnswersItsTermsAndTheEdgeAfterThem)
{
    struct Case
    {
        std::string extra;
        Terms terms;
        std::string edge;
    };
    const Case cases[] = {
        {"", kSectionTerms, "cesAfterEdge"},
        {"Count=\"11\"", Slice(0, 11), "cesAtEdge"},
        {"Count=\"5\"", Slice(0, 5), "cesBeforeEdge"},
        {"Count=\"0x5\"", Slice(0, 5), "cesBeforeEdge"},
        {"Count=\"0\"", {}, "cesBeforeEdge"},
        {"Count=\"12\" ReliableDescriptorsOnly=\"true\"",
         {"alpha", "beta", "delta", "epsilon", "eta", "gamma", "iota", "kappa", "north", "theta", "zeta"},
         "cesAfterEdge"},
        {"Filter=\"ta\"", {"beta", "delta", "eta", "iota", "theta", "zeta"}, "cesAfterEdge"},
        {"Filter=\"nowhere\"", {}, "cesAfterEdge"},
    };
    for (const Case& c : cases) {
        const std::string id = OpenSection();
        const std::string answer = Fetch(id, c.extra);
        EXPECT_EQ(TermsOf(answer), c.terms) << c.extra;
        EXPECT_EQ(Attribute(answer, "EdgeStatus"), c.edge) << c.extra;
        EXPECT_EQ(Attribute(answer, "SectionID"), "TI") << c.extra;
        EXPECT_EQ(Attribute(answer, "ParentDescriptorID"), "<none>") << c.extra;
    }
}

TEST_F(IndexCursors, AFetchMovesOnlyAGetCursorAndWritesWhatADescriptorHas)
{
    const std::string id = OpenSection();
    EXPECT_EQ(TermsOf(Fetch(id, "Count=\"4\"", "cfmPeek")), Slice(0, 4));
    EXPECT_EQ(TermsOf(Fetch(id, "Count=\"4\"", "cfmGet")), Slice(0, 4));
    EXPECT_EQ(TermsOf(Fetch(id, "Count=\"1\"", "cfmPeek")), Slice(4, 1)) << "only the get moved";

    const std::string all = Fetch(id, "");
    EXPECT_EQ(TermsOf(all), Slice(4, 8));
    EXPECT_NE(all.find("<Descriptor TermType=\"ttText\" TermValue=\"lambda\" DescriptorID=\"15\" "
                       "TermHitCount=\"1\" Reliable=\"false\"/>"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("<Descriptor TermType=\"ttText\" TermValue=\"north\" DescriptorID=\"11\" "
                       "NestedDescriptorCount=\"3\" TermHitCount=\"1\"/>"),
              std::string::npos)
        << all;
    const std::string again = Fetch(id, "");
    EXPECT_EQ(again, "<Response Result=\"Success\"><Descriptors SectionID=\"TI\" SectionDisplayLabel=\"\" "
                     "EdgeStatus=\"cesAfterEdge\"/></Response>");

    // A filter no term holds walks a get cursor past its end.
    const std::string filtered = OpenSection();
    EXPECT_EQ(TermsOf(Fetch(filtered, "Filter=\"nowhere\"")), Terms());
    EXPECT_EQ(EdgeStatus(filtered), "cesBeforeEdge cesAfterEdge");

    const std::string backwards = OpenSection("ocmEnd");
    const std::string back =
        Request("IndexDescriptorCursorFetchElements",
                "ID=\"" + backwards + "\" Direction=\"cdiBackward\" FetchMode=\"cfmGet\" Count=\"2\"");
    EXPECT_EQ(TermsOf(back), (Terms{"zeta", "theta"}));
    EXPECT_EQ(Attribute(back, "EdgeStatus"), "cesBeforeEdge");
}

TEST_F(IndexCursors, ANestedCursorFetchesTheTermsBelowItsTermAndNamesTheirParent)
{
    const std::string id = OpenNested("north");
    const std::string answer = Fetch(id, "");
    EXPECT_EQ(TermsOf(answer), (Terms{"one", "three", "two"}));
    EXPECT_EQ(Attribute(answer, "ParentDescriptorID"), "11");
    EXPECT_EQ(Attribute(answer, "EdgeStatus"), "cesAfterEdge");
    const std::string leaf = OpenNested("alpha");
    EXPECT_NE(leaf, "-1") << "a term without nested terms opens an empty cursor";
    EXPECT_EQ(TermsOf(Fetch(leaf, "")), Terms());
}

// The answer's bytes, line ends included, as the writer of one attribute at a time
// wrote them.
TEST_F(IndexCursors, AFetchAnswersInTheBytesOfItsElementsWrittenOneAttributeAtATime)
{
    const auto line = [](const std::string& term, int id, const std::string& more = " TermHitCount=\"1\"") {
        return "<Descriptor TermType=\"ttText\" TermValue=\"" + term + "\" DescriptorID=\"" +
               std::to_string(id) + "\"" + more + "/>\r\n";
    };
    const std::string all = Send("IndexDescriptorCursorFetchElements",
                                 "<IndexDescriptorCursorFetchElements ID=\"" + OpenSection() +
                                     "\" Direction=\"cdiForward\" FetchMode=\"cfmGet\"/>")
                                .body;
    EXPECT_EQ(all, "<Response Result=\"Success\">\r\n"
                   "<Descriptors SectionID=\"TI\" SectionDisplayLabel=\"\" EdgeStatus=\"cesAfterEdge\">\r\n" +
                       line("alpha", 1) + line("beta", 2) + line("delta", 4) + line("epsilon", 5) +
                       line("eta", 7) + line("gamma", 3) + line("iota", 9) + line("kappa", 10) +
                       line("lambda", 15, " TermHitCount=\"1\" Reliable=\"false\"") +
                       line("north", 11, " NestedDescriptorCount=\"3\" TermHitCount=\"1\"") +
                       line("theta", 8) + line("zeta", 6) + "</Descriptors>\r\n</Response>");
    const std::string nested = Send("IndexDescriptorCursorFetchElements",
                                    "<IndexDescriptorCursorFetchElements ID=\"" + OpenNested("north") +
                                        "\" Direction=\"cdiBackward\" FetchMode=\"cfmPeek\" Count=\"2\"/>")
                                   .body;
    EXPECT_EQ(nested,
              "<Response Result=\"Success\">\r\n<Descriptors SectionID=\"TI\" SectionDisplayLabel=\"\" "
              "ParentDescriptorID=\"11\" EdgeStatus=\"cesAfterEdge\">\r\n" +
                  line("one", 12) + "</Descriptors>\r\n</Response>");
}

// A section of 600 terms, ten from each of 60 new deeds: more than the answer holds
// before it writes them out.
class ManyIndexDescriptors : public ::testing::Test, public IndexCursorStore
{
protected:
    static constexpr int kTerms = 600;

    void SetUp() override
    {
        Start();
        AsClient(u"U-OTTO", [&] {
            for (int deed = 0; deed < kTerms / 10; ++deed) {
                std::string title;
                for (int i = 0; i < 10; ++i)
                    title += (i ? " t" : "t") + std::to_string(1000 + 10 * deed + i);
                const PersistentDocumentPtr document = Make(deed + 1, W(title).c_str());
                document->SetMayAddToDocumentPool(false);
                document->Save(Markwell::XMLUTF8);
            }
        });
        Register("Main");
        Indexes()->RecoverIndexes();
        port = server->_GetPortNumber();
        kim = LogOn(*server, u"U-KIM");
    }
};

TEST_F(ManyIndexDescriptors, ALongFetchAnswersEveryElementOnALineOfItsOwn)
{
    // The ids as the index itself gives them, in the section's order.
    const Holdwell::CoPtr<KelmarIdx::IIndex> index = kim.token->OpenIndex(String(u"Main"));
    Holdwell::CoPtr<KelmarIdx::ISection> section;
    ASSERT_TRUE(index->FindSection(KelmarIdx::SectionSpec(String(), String(u"TI")), section));
    vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IDescriptor>> descriptors;
    vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDescriptor>> inserter(&descriptors);
    section->GetDescriptorsBegin()->GetNextElements(inserter, kTerms + 1);
    ASSERT_EQ(descriptors.Count(), kTerms);
    std::string expected =
        "<Response Result=\"Success\">\r\n<Descriptors SectionID=\"TI\" SectionDisplayLabel=\"\" "
        "EdgeStatus=\"cesAfterEdge\">\r\n";
    for (int i = 0; i < kTerms; ++i)
        expected += "<Descriptor TermType=\"ttText\" TermValue=\"t" + std::to_string(1000 + i) +
                    "\" DescriptorID=\"" + std::to_string(descriptors[i]->GetID()) +
                    "\" TermHitCount=\"1\" Reliable=\"false\"/>\r\n";
    expected += "</Descriptors>\r\n</Response>";
    const std::string id = Attribute(
        Request("IndexDescriptorCursorOpen", "IndexID=\"Main\" SectionID=\"TI\" Mode=\"ocmBegin\""), "ID");
    EXPECT_EQ(
        Send("IndexDescriptorCursorFetchElements", "<IndexDescriptorCursorFetchElements ID=\"" + id +
                                                       "\" Direction=\"cdiForward\" FetchMode=\"cfmGet\"/>")
            .body,
        expected);
}

// ---- open, move, find, clone, close -----------------------------------------------------

TEST_F(IndexCursors, AnOpenOfAMissingSectionOrTermAnswersMinusOneAndRegistersNothing)
{
    EXPECT_EQ(OpenSection("ocmBegin", "XX"), "-1");
    EXPECT_EQ(OpenNested("nowhere"), "-1");
    EXPECT_EQ(kim.token->GetIndexCursorCount(), 0);
    EXPECT_EQ(Request("IndexDescriptorCursorGetEdgeStatus", "ID=\"-1\""),
              "4: Index descriptor cursor with ID='-1' is not found on middle-tier server");
    EXPECT_EQ(Request("IndexDescriptorCursorOpen", "IndexID=\"Other\" SectionID=\"TI\" Mode=\"ocmBegin\""),
              "4: Index with ID='Other' is not found on middle-tier server");
}

TEST_F(IndexCursors, MovesAnswerTheStepsTakenAndFirstAndLastMinusOne)
{
    const std::string id = OpenSection();
    struct Case
    {
        std::string extra;
        std::string moved;
        std::string edges;
    };
    const Case cases[] = {
        {"MoveType=\"Last\" Count=\"5\"", "-1", "cesBeforeEdge cesAtEdge"},
        {"MoveType=\"First\" Count=\"5\"", "-1", "cesAtEdge cesBeforeEdge"},
        {"MoveType=\"Next\" Count=\"9\"", "9", "cesBeforeEdge cesBeforeEdge"},
        {"MoveType=\"Next\" Count=\"5\"", "2", "cesBeforeEdge cesAfterEdge"},
        {"MoveType=\"Prev\" Count=\"3\"", "3", "cesBeforeEdge cesBeforeEdge"},
        {"MoveType=\"Next\"", "-1", "cesBeforeEdge cesBeforeEdge"},
        {"MoveType=\"Next\" Count=\"50\" Filter=\"ta\"", "2", "cesBeforeEdge cesAfterEdge"},
    };
    for (const Case& c : cases) {
        const std::string answer = Move(id, c.extra);
        EXPECT_EQ(Attribute(answer, "ActualMoveCount"), c.moved) << c.extra << answer;
        EXPECT_EQ(Attribute(answer, "StartEdgeStatus") + " " + Attribute(answer, "EndEdgeStatus"), c.edges)
            << c.extra;
    }
}

TEST_F(IndexCursors, AFindPlacesTheCursorAndACloneMovesOnItsOwn)
{
    const std::string id = OpenSection();
    const std::string find = "ID=\"" + id +
                             "\" TermType=\"ttText\" Direction=\"cdiForward\" Partial=\"false\" "
                             "ComparisonCase=\"ccCaseInsensitive\" TermValue=";
    EXPECT_EQ(Request("IndexDescriptorCursorFindByTermUnit", find + "\"kappa\""),
              "<Response Result=\"Success\"><IndexDescriptorCursorFindByTermUnitResult "
              "Found=\"true\"/></Response>");
    EXPECT_EQ(TermsOf(Fetch(id, "Count=\"2\"", "cfmPeek")), (Terms{"kappa", "lambda"}));
    EXPECT_EQ(Attribute(Request("IndexDescriptorCursorFindByTermUnit", find + "\"kapp\""), "Found"), "false");

    const std::string clone =
        Attribute(Request("IndexDescriptorCursorClone", "ID=\"" + id + "\""), "CloneCursorID");
    EXPECT_EQ(clone.size(), id.size());
    EXPECT_NE(clone, id);
    EXPECT_EQ(TermsOf(Fetch(clone, "Count=\"3\"")), (Terms{"kappa", "lambda", "north"}));
    EXPECT_EQ(TermsOf(Fetch(id, "Count=\"1\"")), (Terms{"kappa"})) << "the original kept its place";

    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Request("IndexDescriptorCursorClose", "ID=\"" + clone + "\""), "ok");
    EXPECT_EQ(kim.token->GetIndexCursorCount(), 1);
}

TEST_F(IndexCursors, BodiesAreCheckedInTheirKindsOrder)
{
    const std::string id = OpenSection();
    const std::string cursor = "ID=\"" + id + "\" ";
    struct Case
    {
        std::string type;
        std::string inside;
        std::string outcome;
    };
    const Case cases[] = {
        {"IndexDescriptorCursorMove", "Id=\"x\"",
         "4: Unrecognized attribute 'Id' of 'IndexDescriptorCursorMove' element."},
        {"IndexDescriptorCursorMove", cursor + "MoveType=\"next\"",
         "4: Attribute 'MoveType' of element 'IndexDescriptorCursorMove' may not have value 'next'."},
        {"IndexDescriptorCursorMove", cursor + "MoveType=\"cmvNext\"",
         "4: Attribute 'MoveType' of element 'IndexDescriptorCursorMove' may not have value 'cmvNext'."},
        {"IndexDescriptorCursorMove", "MoveType=\"Next\"",
         "4: Missing attribute 'ID' for element 'IndexDescriptorCursorMove'."},
        {"IndexDescriptorCursorFetchElements", cursor + "Direction=\"cdiForward\"",
         "4: Attribute 'FetchMode' of element 'IndexDescriptorCursorFetchElements' may not have value ''."},
        {"IndexDescriptorCursorFetchElements", cursor + "Direction=\"forward\" FetchMode=\"cfmGet\"",
         "4: Attribute 'Direction' of element 'IndexDescriptorCursorFetchElements' may not have value "
         "'forward'."},
        {"IndexDescriptorCursorFetchElements",
         cursor + "Direction=\"cdiForward\" FetchMode=\"cfmGet\" Count=\"x\"",
         "4: Attribute 'Count' of element 'IndexDescriptorCursorFetchElements' may not have value 'x'."},
        {"IndexDescriptorCursorOpen", "IndexID=\"Main\" SectionID=\"TI\"",
         "4: Missing attribute 'Mode' for element 'IndexDescriptorCursorOpen'."},
        {"IndexDescriptorCursorOpen", "IndexID=\"Main\" Mode=\"begin\"",
         "4: Missing attribute 'SectionID' for element 'IndexDescriptorCursorOpen'."},
        {"IndexNestedDescriptorsCursorOpen", "IndexID=\"Main\" SectionID=\"TI\" TermType=\"text\" Mode=\"x\"",
         "4: Attribute 'TermType' of element 'IndexNestedDescriptorsCursorOpen' may not have value 'text'."},
        // The find tests the comparison case's value last.
        {"IndexDescriptorCursorFindByTermUnit",
         cursor + "TermType=\"ttText\" Direction=\"x\" ComparisonCase=\"x\"",
         "4: Attribute 'Direction' of element 'IndexDescriptorCursorFindByTermUnit' may not have value 'x'."},
        {"IndexDescriptorCursorFindByTermUnit", cursor + "TermType=\"ttText\" Direction=\"cdiForward\"",
         "4: Missing attribute 'ComparisonCase' for element 'IndexDescriptorCursorFindByTermUnit'."},
        {"IndexDescriptorCursorFindByTermUnit",
         cursor + "TermType=\"ttText\" Direction=\"cdiForward\" Partial=\"maybe\" ComparisonCase=\"x\"",
         "4: Attribute 'Partial' of element 'IndexDescriptorCursorFindByTermUnit' may not have value "
         "'maybe'."},
        {"IndexDescriptorCursorFindByTermUnit",
         cursor + "TermType=\"ttText\" Direction=\"cdiForward\" Partial=\"true\" ComparisonCase=\"x\"",
         "4: Attribute 'ComparisonCase' of element 'IndexDescriptorCursorFindByTermUnit' may not have value "
         "'x'."},
        {"IndexDescriptorCursorClone", "",
         "4: Missing attribute 'ID' for element 'IndexDescriptorCursorClone'."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Request(c.type, c.inside), c.outcome) << c.type << " " << c.inside;
    EXPECT_EQ(Outcome(Send("IndexDescriptorCursorClose",
                           "<IndexDescriptorCursorClose ID=\"x\"><IndexDescriptorCursorClose ID=\"x\"/>"
                           "</IndexDescriptorCursorClose>")),
              "4: Element 'IndexDescriptorCursorClose' must be a root element.");
    EXPECT_EQ(kim.token->GetIndexCursorCount(), 1);
}

TEST_F(IndexCursors, ACursorWhoseIndexClosedStaysRegisteredAndFindsNothing)
{
    const std::string id = OpenSection();
    ASSERT_EQ(TermsOf(Fetch(id, "Count=\"2\"")), Slice(0, 2));
    Indexes()->CloseAllRemoteIndexes();
    EXPECT_EQ(EdgeStatus(id), "cesAfterEdge cesAfterEdge");
    EXPECT_EQ(TermsOf(Fetch(id, "")), Terms());
    EXPECT_EQ(Attribute(Fetch(id, ""), "EdgeStatus"), "cesAfterEdge");
    EXPECT_EQ(Attribute(Move(id, "MoveType=\"Next\" Count=\"3\""), "ActualMoveCount"), "0");
    EXPECT_EQ(Attribute(Move(id, "MoveType=\"Prev\" Count=\"3\""), "ActualMoveCount"), "0");
    EXPECT_EQ(Attribute(Request("IndexDescriptorCursorFindByTermUnit",
                                "ID=\"" + id +
                                    "\" TermType=\"ttText\" TermValue=\"alpha\" Direction=\"cdiForward\" "
                                    "Partial=\"false\" ComparisonCase=\"ccCaseSensitive\""),
                        "Found"),
              "false");
    EXPECT_EQ(kim.token->GetIndexCursorCount(), 1);
}

// ---- lookup, count, query cursor close --------------------------------------------------

TEST_F(IndexCursors, ADescriptorIsFoundByItsNumberWithWhatItHas)
{
    struct Case
    {
        std::string id;
        std::string outcome;
    };
    const std::string ok = "<Response Result=\"Success\"><IndexFindDescriptorByID Result=\"true\">";
    const Case cases[] = {
        {"1", ok + "<IndexDescriptor SectionID=\"TI\" SectionDisplayLabel=\"\" TermType=\"ttText\" "
                   "TermValue=\"alpha\" TermHitCount=\"1\"/></IndexFindDescriptorByID></Response>"},
        {"12x", ok + "<IndexDescriptor SectionID=\"TI\" SectionDisplayLabel=\"\" ParentDescriptorID=\"11\" "
                     "TermType=\"ttText\" TermValue=\"one\" "
                     "TermHitCount=\"1\"/></IndexFindDescriptorByID></Response>"},
        {"11", ok + "<IndexDescriptor SectionID=\"TI\" SectionDisplayLabel=\"\" TermType=\"ttText\" "
                    "TermValue=\"north\" DescriptorCount=\"3\" TermHitCount=\"1\"/></IndexFindDescriptorByID>"
                    "</Response>"},
        {"15", ok + "<IndexDescriptor SectionID=\"TI\" SectionDisplayLabel=\"\" TermType=\"ttText\" "
                    "TermValue=\"lambda\" TermHitCount=\"1\" Reliable=\"false\"/></IndexFindDescriptorByID>"
                    "</Response>"},
        {"16", ok + "<IndexDescriptor SectionID=\"TI\" SectionDisplayLabel=\"\" TermType=\"ttText\" "
                    "TermValue=\"south\" DescriptorCount=\"1\" Reliable=\"false\"/></IndexFindDescriptorByID>"
                    "</Response>"},
        {"999", "<Response Result=\"Success\"><IndexFindDescriptorByID Result=\"false\"/></Response>"},
        {"abc", "4: Attribute 'DescriptorID' of element 'IndexFindDescriptorByID' may not have value 'abc'."},
    };
    // A parent of its own without hits: south, of the new deed 6.
    Saved(6, u"south/east");
    ASSERT_TRUE(WaitFor("Document successfully indexed: " + Quoted(6)));
    for (const Case& c : cases)
        EXPECT_EQ(Request("IndexFindDescriptorByID", "IndexID=\"Main\" DescriptorID=\"" + c.id + "\""),
                  c.outcome)
            << c.id;
    EXPECT_EQ(Request("IndexFindDescriptorByID", "DescriptorID=\"1\""),
              "4: Missing attribute 'IndexID' for element 'IndexFindDescriptorByID'.");
}

TEST_F(IndexCursors, TheSectionCountOfAnIndexAndAQueryCursorCloseWithoutBody)
{
    EXPECT_EQ(Request("IndexGetSectionCount", "IndexID=\"Main\""),
              "<Response Result=\"Success\"><IndexSectionCount Value=\"1\"/></Response>");
    Register("Empty", false, "Empty index");
    EXPECT_EQ(Request("IndexGetSectionCount", "IndexID=\"Empty\""),
              "<Response Result=\"Success\"><IndexSectionCount Value=\"0\"/></Response>");
    EXPECT_EQ(Request("IndexGetSectionCount", "IndexID=\"Nowhere\""),
              "4: Index with ID='Nowhere' is not found on middle-tier server");

    Holdwell::CoPtr<KelmarIdx::IQueryCursor> cursor;
    ASSERT_TRUE(kim.token->OpenIndexQueryCursor(
        u"Main",
        Holdwell::CoPtrC<KelmarIdx::IIndexQuery>(KelmarIdx::IndexQuery::Create(
            String(u"T[TI] = 'alpha'"), {}, KelmarIdx::ccCaseSensitive, {}, true)),
        cursor));
    const std::string id = U8(Holdwell::CoPtrC<vosk::IObjectWithID>(cursor)->GetID());
    for (int i = 0; i < 2; ++i) {
        const Answer answer = Send("IndexQueryCursorClose", "<IndexQueryCursorClose ID=\"" + id + "\"/>");
        EXPECT_EQ(Outcome(answer), "ok") << answer.body;
    }
    EXPECT_EQ(kim.token->GetIndexCursorCount(), 0);
}

TEST_F(IndexCursors, EachTypeBeforeLogonIsNotAuthorized)
{
    const LoggedOnClient nobody;
    const std::string id = OpenSection();
    const char* const types[] = {"IndexDescriptorCursorOpen",
                                 "IndexNestedDescriptorsCursorOpen",
                                 "IndexDescriptorCursorClone",
                                 "IndexDescriptorCursorClose",
                                 "IndexDescriptorCursorGetEdgeStatus",
                                 "IndexDescriptorCursorMove",
                                 "IndexDescriptorCursorFetchElements",
                                 "IndexDescriptorCursorFindByTermUnit",
                                 "IndexFindDescriptorByID",
                                 "IndexGetSectionCount",
                                 "IndexQueryCursorClose"};
    for (const char* type : types)
        EXPECT_EQ(Request(type, "ID=\"" + id + "\"", &nobody),
                  std::string("17: Request is not authorized: '") + type + "'.");
    EXPECT_EQ(kim.token->GetIndexCursorCount(), 1) << "nothing was opened or closed";
}

// ---- the bounds ---------------------------------------------------------------------------

class BoundedIndexCursors : public ::testing::Test, public IndexCursorStore
{
protected:
    void SetUp() override
    {
        KelmarNetSrv::ServerLimits limits;
        limits.MaxIndexCursorsPerClient = 5;
        limits.MaxElementsPerFetch = 10;
        StartIndexed(limits);
    }
};

TEST_F(BoundedIndexCursors, AClientHoldsAtMostTheBoundOfCursorsOfAllKinds)
{
    const std::string refused = "3: Client holds 5 index cursors; close cursors before opening more.";
    std::string first;
    for (int i = 0; i < 4; ++i)
        first = OpenSection();
    Holdwell::CoPtr<KelmarIdx::IQueryCursor> results;
    ASSERT_TRUE(kim.token->OpenIndexQueryCursor(
        u"Main",
        Holdwell::CoPtrC<KelmarIdx::IIndexQuery>(KelmarIdx::IndexQuery::Create(
            String(u"T[TI] = 'alpha'"), {}, KelmarIdx::ccCaseSensitive, {}, true)),
        results))
        << "a query cursor is the fifth";
    EXPECT_EQ(Request("IndexDescriptorCursorOpen", "IndexID=\"Main\" SectionID=\"TI\" Mode=\"ocmBegin\""),
              refused);
    EXPECT_EQ(
        Request(
            "IndexNestedDescriptorsCursorOpen",
            "IndexID=\"Main\" SectionID=\"TI\" TermType=\"ttText\" TermValue=\"north\" Mode=\"ocmBegin\""),
        refused);
    EXPECT_EQ(Request("IndexDescriptorCursorClone", "ID=\"" + first + "\""), refused);
    EXPECT_EQ(kim.token->GetIndexCursorCount(), 5);
    EXPECT_NE(OpenSection("ocmBegin", "TI", &other), "<none>") << "another client still opens";

    EXPECT_EQ(Request("IndexDescriptorCursorClose", "ID=\"" + first + "\""), "ok");
    EXPECT_EQ(OpenSection().size(), first.size());
    EXPECT_EQ(Request("IndexDescriptorCursorOpen", "IndexID=\"Main\" SectionID=\"TI\" Mode=\"ocmBegin\""),
              refused);
}

TEST_F(BoundedIndexCursors, OneFetchHandsOverAtMostTheBoundAndSaysThatMoreRemain)
{
    const std::string id = OpenSection();
    const std::string first = Fetch(id, "");
    EXPECT_EQ(TermsOf(first), Slice(0, 10));
    EXPECT_EQ(Attribute(first, "EdgeStatus"), "cesBeforeEdge");
    const std::string rest = Fetch(id, "Count=\"50\"");
    EXPECT_EQ(TermsOf(rest), Slice(10, 2));
    EXPECT_EQ(Attribute(rest, "EdgeStatus"), "cesAfterEdge");
}

} // namespace
