// The section-cursor requests over real HTTP on loopback against a live index of three
// sections in key order, all fed from the titles: "AU" and "MI" split at blanks only
// (15 terms each, "north/one" and the like whole), "TI" with its 12 top-level terms.
#include "kelmarnetsrv_indexcursortesting.h"

#include "indexcursors/kelmarnetsrv_response_indexsectioncursor_clone.h"

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace KelmarNetSrvTest;

// Sends section-cursor requests as XML bodies and compares the answers as literal text, so
// attribute order and spelling are part of what is checked. SectionCursorStore adds two sections
// to the index definitions in its constructor, and a fixture's SetUp then starts the server on
// them. Cursors belong to the client that opened them; a request without an explicit client goes
// out as kim, whose token gives the cursor count. Separate fixtures run the index with its single
// original section and with small server limits.
const std::string kOk = "<Response Result=\"Success\">";
// The section elements as the server writes them. Expected answers are joined from them in key
// order, AU, MI, TI, or reversed for a backward fetch.
const std::string kAU = "<Section ID=\"AU\" DisplayLabel=\"\" Count=\"15\"/>";
const std::string kMI = "<Section ID=\"MI\" DisplayLabel=\"\" Count=\"15\"/>";
const std::string kTI = "<Section ID=\"TI\" DisplayLabel=\"\" Count=\"12\"/>";

// The constructor rewrites the definitions file that the base class has already laid down, so it
// must finish before StartIndexed reads it. The definition lists TI, AU, MI while the cursors
// answer AU, MI, TI, which shows that the order comes from the keys and not from the file.
class SectionCursorStore : public IndexCursorStore
{
public:
    SectionCursorStore()
    {
        std::string text = KelmarTest::ReadFile(definitions);
        const std::string entry = "<kx:IndexEntry Section=\"TI\"/>";
        // If the entry is not in the text, find gives npos and replace throws, so a changed base
        // definition stops the tests here instead of letting them run without the sections. The
        // insert below behaves the same way.
        text.replace(text.find(entry), entry.size(),
                     entry + "<kx:IndexEntry Section=\"AU\"/><kx:IndexEntry Section=\"MI\"/>");
        text.insert(text.find("      </kx:IndexSections>"),
                    "        <kx:IndexSection ID=\"AU\" Delimiters=\" \"/>\n"
                    "        <kx:IndexSection ID=\"MI\" Delimiters=\" \"/>\n");
        KelmarTest::WriteFile(definitions, text);
    }

    // Gives back just the new cursor's ID. Tests that expect a refusal call Request directly,
    // because they need the error text.
    std::string Open(const std::string& mode = "ocmBegin", const LoggedOnClient* client = nullptr) const
    {
        return Attribute(Request("IndexSectionCursorOpen", "IndexID=\"Main\" Mode=\"" + mode + "\"", client),
                         "ID");
    }
    std::string On(const std::string& type, const std::string& id, const std::string& extra = "",
                   const LoggedOnClient* client = nullptr) const
    {
        return Request(type, "ID=\"" + id + "\" " + extra, client);
    }
    // Returns the start status, then the end status. With three sections the pair tells the
    // position: on AU "cesAtEdge cesBeforeEdge", on MI "cesBeforeEdge cesBeforeEdge", on TI
    // "cesBeforeEdge cesAtEdge", past the end "cesBeforeEdge cesAfterEdge", before the start
    // "cesAfterEdge cesBeforeEdge".
    std::string Edges(const std::string& id) const
    {
        const std::string info = On("IndexSectionCursorGetEdgeStatus", id);
        return Attribute(info, "StartEdgeStatus") + " " + Attribute(info, "EndEdgeStatus");
    }
    // Without "Count" in extra the fetch runs to the end of the sections or to the server's bound,
    // whichever comes first.
    std::string FetchSections(const std::string& id, const std::string& extra = "",
                              const std::string& direction = "cdiForward", const std::string& mode = "cfmGet",
                              const LoggedOnClient* client = nullptr) const
    {
        return On("IndexSectionCursorFetchElements", id,
                  "Direction=\"" + direction + "\" FetchMode=\"" + mode + "\" " + extra, client);
    }
    // The edge status in a fetch answer concerns the edge the fetch runs towards and describes the
    // position after the last element handed over. With nothing inside, the element closes itself.
    static std::string Sections(const std::string& edge, const std::string& inside)
    {
        return kOk + "<Sections EdgeStatus=\"" + edge + "\"" +
               (inside.empty() ? "/>" : ">" + inside + "</Sections>") + "</Response>";
    }
    // A cursor that never existed, one already closed and one of another client all get this same
    // answer.
    static std::string NotFound(const std::string& id)
    {
        return "4: Index section cursor with ID='" + id + "' is not found on middle-tier server";
    }
};

class IndexSectionCursors : public ::testing::Test, public SectionCursorStore
{
protected:
    void SetUp() override { StartIndexed(); }
};

TEST_F(IndexSectionCursors, BodiesAreCheckedInTheTablesOrder)
{
    const std::string id = Open();
    const std::string move = "IndexSectionCursorMove";
    const std::string fetch = "IndexSectionCursorFetchElements";
    struct Case
    {
        std::string type;
        std::string body;
        std::string outcome;
    };
    // The bodies fix which complaint wins when several apply. Cursor "X" does not exist, yet the
    // bad MoveType is what gets reported, so values are checked before the cursor is looked up.
    // With Foo and an empty ID together the unknown attribute comes first, and an empty ID counts
    // as a missing one. MoveType takes bare names such as "Next", while Direction, FetchMode and
    // Mode need their prefixes.
    const Case cases[] = {
        {move, "<" + move + " ID=\"X\" MoveType=\"next\"/>",
         "Attribute 'MoveType' of element 'IndexSectionCursorMove' may not have value 'next'."},
        {move, "<" + move + " ID=\"X\" MoveType=\"cmvNext\"/>",
         "Attribute 'MoveType' of element 'IndexSectionCursorMove' may not have value 'cmvNext'."},
        {move, "<" + move + " ID=\"\" MoveType=\"Next\"/>",
         "Missing attribute 'ID' for element 'IndexSectionCursorMove'."},
        {move, "<" + move + " Foo=\"1\" ID=\"\"/>",
         "Unrecognized attribute 'Foo' of 'IndexSectionCursorMove' element."},
        {move, "<" + move + " ID=\"" + id + "\" MoveType=\"Next\"><Child/></" + move + ">",
         "Unrecognized element 'Child'."},
        {move, "<" + move + " ID=\"" + id + "\" MoveType=\"Next\" Count=\"abc\"/>",
         "Attribute 'Count' of element 'IndexSectionCursorMove' may not have value 'abc'."},
        {fetch, "<" + fetch + " ID=\"" + id + "\" Direction=\"forward\" FetchMode=\"cfmGet\"/>",
         "Attribute 'Direction' of element 'IndexSectionCursorFetchElements' may not have value 'forward'."},
        {fetch, "<" + fetch + " ID=\"" + id + "\" Direction=\"cdiForward\"/>",
         "Missing attribute 'FetchMode' for element 'IndexSectionCursorFetchElements'."},
        {"IndexSectionCursorOpen", "<IndexSectionCursorOpen IndexID=\"Main\" Mode=\"begin\"/>",
         "Attribute 'Mode' of element 'IndexSectionCursorOpen' may not have value 'begin'."},
        {"IndexSectionCursorFind", "<IndexSectionCursorFind ID=\"" + id + "\" Direction=\"cdiForward\"/>",
         "Missing attribute 'SectionID' for element 'IndexSectionCursorFind'."},
        {"IndexSectionCursorClone", "<IndexSectionCursorClone/>",
         "Missing attribute 'ID' for element 'IndexSectionCursorClone'."},
    };
    for (const Case& c : cases) {
        const std::string outcome = Outcome(Send(c.type, c.body));
        EXPECT_NE(outcome.find(c.outcome), std::string::npos) << c.body << "\n" << outcome;
        // Four characters are enough to tell the two apart: a success starts with "<Res", and a
        // refusal must not.
        EXPECT_NE(outcome.substr(0, 4), kOk.substr(0, 4)) << c.body;
    }
    EXPECT_EQ(kim.token->GetIndexCursorCount(), 1) << "a failed request registers nothing";
    EXPECT_EQ(Edges(id), "cesAtEdge cesBeforeEdge") << "and moves nothing";

    // A request without body element fails in the envelope before it runs; a Clone run
    // without a cursor id is a fault of the caller.
    const Holdwell::AutoPtr<KelmarNetSrv::Response> clone(
        new KelmarNetSrv::Responses::IndexSectionCursorClone::Response(server.Get(), kim.token));
    EXPECT_NE(KelmarTest::RaisedText([&] { clone->Execute(); }).find("!m_strCursorID.IsEmpty()"),
              std::string::npos);

    // "Count" reads the integer at its start, in the radix of its prefix.
    for (const auto& [count, moved] :
         {std::pair{"12abc", "2"}, std::pair{"0x10", "2"}, std::pair{"1", "1"}}) {
        // Each round starts again on AU. From there "12abc" asks for 12 steps and "0x10" for 16,
        // and both reach just the two sections that follow; reading "0x10" as decimal 0 would give
        // 0 instead of 2.
        On(move, id, "MoveType=\"First\"");
        EXPECT_EQ(Attribute(On(move, id, std::string("MoveType=\"Next\" Count=\"") + count + "\""),
                            "ActualMoveCount"),
                  moved)
            << count;
    }
}

TEST_F(IndexSectionCursors, AnOpenCursorStandsOnItsEndAndFetchesTheSectionsInKeyOrder)
{
    const std::string id = Open();
    // 36 characters are the text form of a GUID without braces: 32 hexadecimal digits and four
    // hyphens. The loop below also pins the digits to upper case.
    ASSERT_EQ(id.size(), 36u);
    for (char c : id)
        EXPECT_TRUE(c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << id;
    EXPECT_EQ(Edges(id), "cesAtEdge cesBeforeEdge");
    EXPECT_EQ(FetchSections(id, "Count=\"0\""), Sections("cesBeforeEdge", ""));
    EXPECT_EQ(Edges(id), "cesAtEdge cesBeforeEdge") << "a fetch of none moves nothing";
    // The second identical answer is what proves that the first peek left the cursor in place.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(FetchSections(id, "", "cdiForward", "cfmPeek"), Sections("cesAfterEdge", kAU + kMI + kTI));
    EXPECT_EQ(Edges(id), "cesAtEdge cesBeforeEdge") << "a peek moves nothing";
    EXPECT_EQ(FetchSections(id), Sections("cesAfterEdge", kAU + kMI + kTI));
    // The get before this one moved the cursor past the last section, so nothing is left, and
    // repeating the fetch is no error.
    EXPECT_EQ(FetchSections(id), Sections("cesAfterEdge", ""));
    EXPECT_EQ(Edges(id), "cesBeforeEdge cesAfterEdge");

    const std::string last = Open("ocmEnd");
    EXPECT_EQ(Edges(last), "cesBeforeEdge cesAtEdge");
    // Backward from TI the sections come out in reverse, and "cesAfterEdge" here means that the
    // cursor has run past the start.
    EXPECT_EQ(FetchSections(last, "", "cdiBackward"), Sections("cesAfterEdge", kTI + kMI + kAU));
    EXPECT_EQ(Request("IndexSectionCursorOpen", "IndexID=\"NOPE\" Mode=\"ocmBegin\""),
              "4: Index with ID='NOPE' is not found on middle-tier server");
    // Counts the two cursors opened above; the refused open on "NOPE" left none behind.
    EXPECT_EQ(kim.token->GetIndexCursorCount(), 2);
}

TEST_F(IndexSectionCursors, MovesAndFindsAnswerWhereTheCursorLanded)
{
    const std::string id = Open();
    const std::string move = "IndexSectionCursorMove";
    const auto moved = [](const std::string& count, const std::string& start, const std::string& end) {
        return kOk + "<IndexSectionCursorMoved ActualMoveCount=\"" + count + "\" StartEdgeStatus=\"" + start +
               "\" EndEdgeStatus=\"" + end + "\"/></Response>";
    };
    // First and Last report -1 whatever the distance: from AU to TI the cursor passes two
    // sections, and the given count of 2 changes nothing.
    EXPECT_EQ(On(move, id, "MoveType=\"Last\" Count=\"2\""), moved("-1", "cesBeforeEdge", "cesAtEdge"));
    EXPECT_EQ(On(move, id, "MoveType=\"Next\""), moved("-1", "cesBeforeEdge", "cesBeforeEdge"))
        << "no count is one step back";
    // Stands on MI. TI is the one section still reachable, so 1 is reported although the cursor
    // goes on past the end; the step off the last section is not counted.
    EXPECT_EQ(On(move, id, "MoveType=\"Next\" Count=\"5\""), moved("1", "cesBeforeEdge", "cesAfterEdge"));
    EXPECT_EQ(On(move, id, "MoveType=\"First\""), moved("-1", "cesAtEdge", "cesBeforeEdge"));
    // Without a count the step is -1 again, now from AU. No section lies there, so 0 is reported
    // and the cursor stands before the start.
    EXPECT_EQ(On(move, id, "MoveType=\"Next\""), moved("0", "cesAfterEdge", "cesBeforeEdge"));
    // Starts before the first section. Minus two with Prev runs forward over AU to MI, which
    // touches neither edge.
    EXPECT_EQ(On(move, id, "MoveType=\"Prev\" Count=\"-2\""), moved("-2", "cesBeforeEdge", "cesBeforeEdge"))
        << "Prev hands the count over as it came";

    const auto find = [&](const std::string& section, const std::string& direction) {
        return On("IndexSectionCursorFind", id,
                  "SectionID=\"" + section + "\" Direction=\"" + direction + "\"");
    };
    const std::string found = kOk + "<IndexSectionCursorFindResult Found=\"true\"/></Response>";
    const std::string missed = kOk + "<IndexSectionCursorFindResult Found=\"false\"/></Response>";
    // "B" sorts between AU and MI, so the search misses from either side and the landing place
    // depends on the direction alone.
    EXPECT_EQ(find("B", "cdiForward"), missed);
    // The peek hands over MI and reports "cesAtEdge", because a get of one section would have left
    // the cursor on TI, the last one.
    EXPECT_EQ(FetchSections(id, "Count=\"1\"", "cdiForward", "cfmPeek"), Sections("cesAtEdge", kMI))
        << "a miss forward stands on the later section";
    EXPECT_EQ(find("TI", "cdiForward"), found);
    EXPECT_EQ(Edges(id), "cesBeforeEdge cesAtEdge");
    EXPECT_EQ(find("B", "cdiBackward"), missed);
    EXPECT_EQ(Edges(id), "cesAtEdge cesBeforeEdge") << "a miss backward stands on the earlier section";
}

TEST_F(IndexSectionCursors, ClonesAndClosesKeepEachCursorToItselfAndItsClient)
{
    const std::string id = Open();
    const std::string clone = Attribute(On("IndexSectionCursorClone", id), "CloneCursorID");
    ASSERT_EQ(clone.size(), 36u);
    EXPECT_NE(clone, id);
    EXPECT_EQ(Edges(clone), "cesAtEdge cesBeforeEdge") << "the clone stands where the cursor stood";
    EXPECT_EQ(On("IndexSectionCursorMove", clone, "MoveType=\"Last\"").find(kOk), 0u);
    EXPECT_EQ(Edges(id), "cesAtEdge cesBeforeEdge") << "the original did not move";

    // The second round closes a cursor that is already gone and still gets "ok"; closing is
    // repeatable.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(On("IndexSectionCursorClose", clone), "ok");
    EXPECT_EQ(On("IndexSectionCursorMove", clone, "MoveType=\"First\""), NotFound(clone));
    // One section is taken from AU, so the original now stands on MI. The check of its edges
    // further down relies on that.
    EXPECT_EQ(FetchSections(id, "Count=\"1\""), Sections("cesBeforeEdge", kAU)) << "the original is usable";

    // To the other client this cursor does not exist: reading and cloning answer "not found",
    // while close says "ok" as it does for any unknown ID. That is why the position and both
    // counts are checked afterwards.
    for (const std::string type :
         {"IndexSectionCursorGetEdgeStatus", "IndexSectionCursorClone", "IndexSectionCursorClose"})
        EXPECT_EQ(On(type, id, "", &other), type == "IndexSectionCursorClose" ? "ok" : NotFound(id)) << type;
    EXPECT_EQ(Edges(id), "cesBeforeEdge cesBeforeEdge") << "another client's close did not reach it";
    EXPECT_EQ(kim.token->GetIndexCursorCount(), 1);
    EXPECT_EQ(other.token->GetIndexCursorCount(), 0);
}

// Each request type below fails on an unknown cursor. If one of them kept its hold on the index,
// the document saved afterwards would not be indexed and WaitFor would give up.
TEST_F(IndexSectionCursors, FailedRequestsLetTheIndexerGoOn)
{
    const std::string id = Open();
    EXPECT_EQ(On("IndexSectionCursorMove", "NOPE", "MoveType=\"Next\""), NotFound("NOPE"));
    EXPECT_EQ(FetchSections("NOPE"), NotFound("NOPE"));
    EXPECT_EQ(On("IndexSectionCursorFind", "NOPE", "SectionID=\"TI\" Direction=\"cdiForward\""),
              NotFound("NOPE"));
    EXPECT_EQ(On("IndexSectionCursorClone", "NOPE"), NotFound("NOPE"));
    AsClient(u"U-OTTO", [&] { Make(6, u"omega")->Save(Markwell::XMLUTF8); });
    EXPECT_TRUE(WaitFor("Document successfully indexed: " + Quoted(6))) << "every hold was let go";
    // "omega" adds one term to the 15 of AU. The cursor was opened before the document was saved
    // and still shows the new count, and the failed requests left it on AU.
    EXPECT_EQ(Attribute(FetchSections(id, "Count=\"1\""), "Count"), "16");
}

TEST_F(IndexSectionCursors, ConcurrencyOfTwoClientsWhileDocumentsAreIndexed)
{
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // Odd threads act as the other client and even ones as kim, four each, so cursors are opened
    // and closed within one client as well as across the two.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            const LoggedOnClient* client = t % 2 ? &other : &kim;
            for (int i = 0; i < 10; ++i) {
                const std::string id = Open("ocmBegin", client);
                const std::string answer =
                    FetchSections(id, "", "cdiForward", std::string(i % 2 ? "cfmPeek" : "cfmGet"), client);
                // Peek and get both report "cesAfterEdge" when they run through. The sections
                // themselves are not compared, because their counts change while the documents
                // below are being indexed.
                if (id.size() != 36 || Attribute(answer, "EdgeStatus") != "cesAfterEdge" ||
                    On("IndexSectionCursorClose", id, "", client) != "ok")
                    ++failures;
            }
        });
    // Saved from the main thread while the cursor threads run, so indexing and fetching compete
    // for the same index.
    for (int number = 6; number <= 9; ++number)
        AsClient(u"U-OTTO", [&] { Make(number, u"omega psi")->Save(Markwell::XMLUTF8); });
    // The threads use locals of this test by reference, so they must be joined before the counter
    // is read and before the test returns.
    for (std::thread& thread : threads)
        thread.join();
    for (int number = 6; number <= 9; ++number)
        EXPECT_TRUE(WaitFor("Document successfully indexed: " + Quoted(number)));
    EXPECT_EQ(failures.load(), 0);
    // Each round closed its cursor, so a remainder here is a cursor that leaked.
    EXPECT_EQ(kim.token->GetIndexCursorCount() + other.token->GetIndexCursorCount(), 0);
}

TEST_F(IndexSectionCursors, EachTypeBeforeLogonIsNotAuthorized)
{
    // Default constructed, so it carries no logged-on session.
    const LoggedOnClient nobody;
    const std::string id = Open();
    for (const char* kind : {"Open", "Clone", "Close", "GetEdgeStatus", "Move", "FetchElements", "Find"}) {
        const std::string type = std::string("IndexSectionCursor") + kind;
        // The same bare body goes to each type, although Open wants an index and a mode and Move
        // wants a type. The answer is still the refusal, so authorization comes before the check
        // of the attributes.
        EXPECT_EQ(On(type, id, "", &nobody), "17: Request is not authorized: '" + type + "'.");
    }
    EXPECT_EQ(kim.token->GetIndexCursorCount(), 1) << "nothing was opened or closed";
}

// Built on IndexCursorStore directly, so the index keeps its one section "TI".
class OneSectionCursors : public ::testing::Test, public IndexCursorStore
{
protected:
    void SetUp() override { StartIndexed(); }
};

TEST_F(OneSectionCursors, TheOneSectionIsAtBothEdges)
{
    // With a single section the first and the last are the same, so both ways of opening must land
    // on it and report both edges at once.
    for (const std::string mode : {"ocmBegin", "ocmEnd"}) {
        const std::string id =
            Attribute(Request("IndexSectionCursorOpen", "IndexID=\"Main\" Mode=\"" + mode + "\""), "ID");
        EXPECT_EQ(Request("IndexSectionCursorGetEdgeStatus", "ID=\"" + id + "\""),
                  kOk + "<IndexSectionCursorInfo StartEdgeStatus=\"cesAtEdge\" "
                        "EndEdgeStatus=\"cesAtEdge\"/></Response>")
            << mode;
    }
}

// ---- the bounds ---------------------------------------------------------------------------

class BoundedIndexSectionCursors : public ::testing::Test, public SectionCursorStore
{
protected:
    // The limits have to be handed to StartIndexed, since they apply to the server it starts. Two
    // elements per fetch is one fewer than the three sections, so a full fetch has to be cut.
    void SetUp() override
    {
        KelmarNetSrv::ServerLimits limits;
        limits.MaxIndexCursorsPerClient = 2;
        limits.MaxElementsPerFetch = 2;
        StartIndexed(limits);
    }
};

TEST_F(BoundedIndexSectionCursors, OneFetchHandsOverAtMostTheBound)
{
    const std::string id = Open();
    // No count is given, yet the fetch stops after two sections. The cursor is left on TI, hence
    // "cesAtEdge", and the next fetch carries on from there without a gap.
    EXPECT_EQ(FetchSections(id), Sections("cesAtEdge", kAU + kMI));
    EXPECT_EQ(FetchSections(id), Sections("cesAfterEdge", kTI));
    On("IndexSectionCursorMove", id, "MoveType=\"First\"");
    // A count above the bound is cut down to it without an error.
    EXPECT_EQ(FetchSections(id, "Count=\"5\""), Sections("cesAtEdge", kAU + kMI));
}

TEST_F(BoundedIndexSectionCursors, AClientHoldsAtMostTheBoundOfCursorsOfAllFamilies)
{
    const std::string refused = "3: Client holds 2 index cursors; close cursors before opening more.";
    const std::string first = Open();
    const std::string second = Open();
    EXPECT_EQ(Request("IndexSectionCursorOpen", "IndexID=\"Main\" Mode=\"ocmBegin\""), refused);
    // A clone takes a place like an opened cursor does, so it is refused for the same reason.
    EXPECT_EQ(On("IndexSectionCursorClone", first), refused);
    EXPECT_EQ(kim.token->GetIndexCursorCount(), 2);
    EXPECT_EQ(Open("ocmBegin", &other).size(), 36u) << "another client is not affected";

    EXPECT_EQ(On("IndexSectionCursorClose", second), "ok");
    // The bound is shared by the kinds of cursor: after one close kim holds one section cursor,
    // and this one fills the second place, so the next open is refused again.
    EXPECT_EQ(OpenSection().size(), 36u) << "a descriptor cursor takes the free place";
    EXPECT_EQ(Request("IndexSectionCursorOpen", "IndexID=\"Main\" Mode=\"ocmBegin\""), refused);
    EXPECT_EQ(On("IndexSectionCursorClose", first), "ok");
    EXPECT_EQ(Open().size(), 36u);
}

} // namespace
