// The term-hit cursor requests over real HTTP on loopback against the live index of
// the index-cursor tests: "north" has several hits in one reviewed deed, "lambda" the
// one hit of a new deed (unreliable).
#include "kelmarnetsrv_indexcursortesting.h"

#include <kelmarnetsrv_indexquerycursortasks.h>

#include <kelmar/testing/Eventually.h>
#include <kelmar/testing/Files.h>

#include <KelmarIdx_Hits.h>
#include <KelmarIdx_TermUnit.h>

#include <Streams_DynamicMemTypedStreams.h>
#include <markwell_xmlwritestream.h>
#include <vosk_Arrays.h>
#include <vosk_Inserters.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace KelmarNetSrvTest;

// Shared ground of the fixtures below: it fills the index, sends the term-hit requests and gives
// the same hits by a direct walk. It is no test class itself, so each fixture inherits it next to
// ::testing::Test and chooses its server limits in SetUp.
class TermHitCursorStore : public IndexCursorStore
{
public:
    // Starts as the index-cursor tests do, then gives "north" three more reviewed deeds
    // and one new deed: five hits, the last one unreliable.
    void StartWithMoreHits(const KelmarNetSrv::ServerLimits& limits = KelmarNetSrv::ServerLimits())
    {
        StartIndexed(limits);
        const KelmarDoc::DocumentStatusEnum statuses[] = {KelmarDoc::dsReviewed, KelmarDoc::dsReviewed,
                                                          KelmarDoc::dsReviewed, KelmarDoc::dsNew};
        // Counted up before use, so the deeds get the numbers 6, 7 and 8 (reviewed) and 9 (new).
        // Other code relies on these numbers: one test refuses deed 6 to a client, and the ten-hit
        // fixture goes on at 10.
        int number = 5;
        for (const KelmarDoc::DocumentStatusEnum status : statuses) {
            ++number;
            AsClient(u"U-OTTO", [&] {
                const PersistentDocumentPtr document = Make(number, u"north");
                document->SetDocumentStatus(status);
                document->SetMayAddToDocumentPool(false);
                document->Save(Markwell::XMLUTF8);
            });
            // The save does not wait for the index, so the loop waits for the server's own message
            // on this deed. Without the wait a test could count hits before all five are there.
            // ASSERT_TRUE needs a function that returns void, which is why the helper hands
            // nothing back.
            ASSERT_TRUE(WaitFor("Document successfully indexed: " + Quoted(number)));
        }
    }
    // Returns the "ID" attribute of the answer alone: 36 characters for a cursor that was
    // registered, "-1" where the section or the term is not there. A caller that expects a refusal
    // must use Request itself, since the error text is lost here.
    std::string OpenTerm(const std::string& term, const std::string& section = "TI",
                         const std::string& type = "ttText") const
    {
        // An empty label leaves the attribute out altogether instead of sending it empty. The
        // query fixtures set sectionLabel because their index definition names the section.
        const std::string label = sectionLabel.empty() ? "" : " SectionDisplayLabel=\"" + sectionLabel + "\"";
        return Attribute(Request("IndexTermHitCursorOpen",
                                 "IndexID=\"Main\" SectionID=\"" + section + "\"" + label + " TermType=\"" +
                                     type + "\" TermValue=\"" + term + "\" Mode=\"ocmBegin\""),
                         "ID");
    }
    std::string FetchHits(const std::string& id, const std::string& extra = "") const
    {
        // The text in extra is put behind the fixed attributes, so a caller can add "Count" or
        // "ReliableDescriptorsOnly" or leave both out. Without "Count" the answer runs to the end
        // of the cursor or to the server's bound. A fetch moves the cursor, so a second call goes
        // on where the first stopped.
        return Request("IndexTermHitCursorFetchElements",
                       "ID=\"" + id + "\" Direction=\"cdiForward\" FetchMode=\"cfmGet\" " + extra);
    }
    // The "TermHit" elements of an answer, each as its text.
    static std::vector<std::string> HitsOf(const std::string& text)
    {
        // The blank after the name in the mark keeps the enclosing "<TermHits " element out. Each
        // hit closes itself, so its text ends two characters after the next "/>" begins: a hit at
        // 50 with "/>" at 90 has length 90 + 2 - 50 = 42. An answer without hits gives an empty
        // vector.
        std::vector<std::string> hits;
        for (std::size_t at = text.find("<TermHit "); at != std::string::npos;
             at = text.find("<TermHit ", at + 1))
            hits.push_back(text.substr(at, text.find("/>", at) + 2 - at));
        return hits;
    }
    static std::string Narrow(const Textura::StringT<char16_t>& text)
    {
        // Each UTF-16 unit is cut down to one char, which is right for ASCII text alone. Keys,
        // labels and paths of the test deeds must stay within ASCII for the comparisons to hold.
        std::string out;
        for (int i = 0; i < text.Length(); ++i)
            out += static_cast<char>(text.c_str()[i]);
        return out;
    }
    // The hits of the term as the index's own cursor walks them.
    std::vector<KelmarIdx::TermHitPtr> Walk(const char16_t* term) const
    {
        // The reference for the HTTP answers: the cursor is opened on kim's token directly, so no
        // request is written or parsed and the server's bound per fetch does not cut it. The label
        // and the section must be those OpenTerm sends, or the two would look at different places.
        Holdwell::CoPtr<KelmarIdx::ITermHitCursor> cursor;
        const KelmarIdx::DescriptorLocation location(KelmarIdx::SectionSpec(W(sectionLabel), u"TI"), 0);
        EXPECT_TRUE(kim.token->OpenIndexTermHitCursor(
            u"Main", location, KelmarIdx::TermUnit(term, KelmarDef::ttText), KelmarNet::ocmBegin, cursor));
        vosk::ArrayT<KelmarIdx::TermHitPtr> hits;
        vosk::ArrayInserterT<KelmarIdx::TermHitPtr> inserter(&hits);
        // A count of -1 asks for everything that is left, so one call collects the whole walk. The
        // inserter writes into hits through a pointer, so hits must outlive it.
        cursor->GetNextElements(inserter, -1);
        // The cursor is closed before the hits are handed out, because the tests count kim's open
        // cursors afterwards and one fixture allows two. Left open, it would take up one of those
        // places. Its ID is reached through a second interface of the same object.
        kim.token->CloseIndexTermHitCursor(Holdwell::CoPtrC<vosk::IObjectWithID>(cursor)->GetID());
        std::vector<KelmarIdx::TermHitPtr> out;
        for (int i = 0; i < hits.Count(); ++i)
            out.push_back(hits[i]);
        return out;
    }

    // The section's display label where the index definition gives it one.
    std::string sectionLabel;
};

class IndexTermHitCursors : public ::testing::Test, public TermHitCursorStore
{
protected:
    void SetUp() override { StartWithMoreHits(); }
};

// Most bodies below have one fault, and the answer must name it word for word. The first has two,
// a missing "SectionID" and a bad "TermType"; the answer names the section, which shows it is
// checked first. A missing "FetchMode" is reported as the empty value, not as a missing attribute,
// and an ID of "-1" passes the reading and fails at the look-up.
TEST_F(IndexTermHitCursors, BodiesAreCheckedInTheirKindsOrder)
{
    const std::string id = OpenTerm("north");
    ASSERT_EQ(id.size(), 36u);
    struct Case
    {
        std::string type;
        std::string inside;
        std::string outcome;
    };
    const Case cases[] = {
        {"IndexTermHitCursorOpen", "IndexID=\"Main\" TermType=\"bad\" Mode=\"ocmBegin\"",
         "4: Missing attribute 'SectionID' for element 'IndexTermHitCursorOpen'."},
        {"IndexTermHitCursorOpen",
         "IndexID=\"Main\" SectionID=\"TI\" TermType=\"ttString\" Mode=\"ocmBegin\"",
         "4: Attribute 'TermType' of element 'IndexTermHitCursorOpen' may not have value 'ttString'."},
        {"IndexTermHitCursorOpen", "IndexID=\"Main\" SectionID=\"TI\" TermType=\"ttText\" Mode=\"begin\"",
         "4: Attribute 'Mode' of element 'IndexTermHitCursorOpen' may not have value 'begin'."},
        {"IndexTermHitCursorFetchElements", "ID=\"" + id + "\" Direction=\"cdiForward\"",
         "4: Attribute 'FetchMode' of element 'IndexTermHitCursorFetchElements' may not have value ''."},
        {"IndexTermHitCursorFetchElements", "Direction=\"cdiForward\" FetchMode=\"cfmGet\"",
         "4: Missing attribute 'ID' for element 'IndexTermHitCursorFetchElements'."},
        {"IndexTermHitCursorFetchElements",
         "ID=\"" + id +
             "\" Direction=\"cdiForward\" FetchMode=\"cfmPeek\" ReliableDescriptorsOnly=\"perhaps\"",
         "4: Attribute 'ReliableDescriptorsOnly' of element 'IndexTermHitCursorFetchElements' may not have "
         "value 'perhaps'."},
        {"IndexTermHitCursorFetchElements", "ID=\"-1\" Direction=\"cdiForward\" FetchMode=\"cfmGet\"",
         "4: Index DocumentHit cursor with ID='-1' is not found on middle-tier server"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Request(c.type, c.inside), c.outcome) << c.type << " " << c.inside;
    // "yes" is one of the boolean forms.
    EXPECT_EQ(FetchHits(id, "ReliableDescriptorsOnly=\"yes\"").rfind("<Response Result=\"Success\">", 0), 0u);
}

// Finding nothing is a normal answer here, not an error: the open gives "-1" as the cursor's ID.
// The cursor count of 0 shows that no failed open left anything behind, and "-1" used as an ID
// afterwards is refused like any unknown one.
TEST_F(IndexTermHitCursors, AnOpenOfAMissingSectionOrTermAnswersMinusOneAndRegistersNothing)
{
    EXPECT_EQ(OpenTerm("nowhere"), "-1");
    EXPECT_EQ(OpenTerm("north", "XX"), "-1");
    EXPECT_EQ(OpenTerm(""), "-1") << "the empty term is looked up and not there";
    EXPECT_EQ(kim.token->GetIndexCursorCount(), 0);
    EXPECT_EQ(Request("IndexTermHitCursorGetEdgeStatus", "ID=\"-1\""),
              "4: Index DocumentHit cursor with ID='-1' is not found on middle-tier server");
}

TEST_F(IndexTermHitCursors, FetchedHitsAreTheIndexsWalkWithOnlyTheAttributesThatSaySomething)
{
    const std::vector<KelmarIdx::TermHitPtr> walk = Walk(u"north");
    // Without this an empty walk and an empty answer would agree and the loop below would check
    // nothing.
    ASSERT_GE(walk.size(), 1u);
    const std::string id = OpenTerm("north");
    const std::string answer = FetchHits(id);
    // The fetch asked for no count, so it took all hits and the cursor now stands behind the last
    // one. The edge status further down must say the same.
    EXPECT_EQ(Attribute(answer, "EdgeStatus"), "cesAfterEdge");
    const std::vector<std::string> hits = HitsOf(answer);
    ASSERT_EQ(hits.size(), walk.size());
    for (std::size_t i = 0; i < hits.size(); ++i) {
        const KelmarIdx::TermHitPtr& hit = walk[i];
        // The expected element is compared as one string, so the order of the attributes counts as
        // well as their values. An attribute added to the answer must be added here at the same
        // place.
        std::string expected = "<TermHit DocInfoID=\"" + std::to_string(hit->GetDocInfoID()) +
                               "\" BlockInfoID=\"" + std::to_string(hit->GetBlockInfoID()) + "\" ZoneID=\"" +
                               std::to_string(hit->GetZoneID()) + "\"";
        // An adjacency of 0 says nothing and is left out, as are the empty texts below. The three
        // IDs and two keys are written in every case.
        if (hit->GetTermAdjacency() != 0)
            expected += " TermAdjacency=\"" + std::to_string(hit->GetTermAdjacency()) + "\"";
        expected +=
            " DocKey=\"" + Narrow(hit->GetDocKey()) + "\" BlockKey=\"" + Narrow(hit->GetBlockKey()) + "\"";
        if (!hit->GetDocTypeDescr().IsEmpty())
            expected += " DocTypeDescr=\"" + Narrow(hit->GetDocTypeDescr()) + "\"";
        if (!hit->GetDisplayLabel().IsEmpty())
            expected += " DisplayLabel=\"" + Narrow(hit->GetDisplayLabel()) + "\"";
        if (!hit->GetTermPath().IsEmpty())
            expected += " TermPath=\"" + Narrow(hit->GetTermPath()) + "\"";
        // Reliability is not part of the hit's own interface, so the hit is asked for a second
        // one. A reliable hit gets no attribute; "Reliable" appears with the value "false" alone.
        const Holdwell::CoPtrC<KelmarIdx::IReliableIndexItem> reliable(hit);
        if (!reliable->IsReliable())
            expected += " Reliable=\"false\"";
        EXPECT_EQ(hits[i], expected + "/>") << i;
    }
    const std::string info = Request("IndexTermHitCursorGetEdgeStatus", "ID=\"" + id + "\"");
    EXPECT_EQ(Attribute(info, "EndEdgeStatus"), "cesAfterEdge");
    // Asking twice must give the same answer: reading the edge status does not move the cursor.
    EXPECT_EQ(Request("IndexTermHitCursorGetEdgeStatus", "ID=\"" + id + "\""), info);
    // A term-hit cursor is no section cursor and the other way round.
    EXPECT_EQ(Request("IndexSectionCursorGetEdgeStatus", "ID=\"" + id + "\""),
              "4: Index section cursor with ID='" + id + "' is not found on middle-tier server");
    // A real section cursor is opened so that its ID is known to the server. The refusal below
    // then shows that the kinds are kept apart and not that the ID is unknown.
    const std::string section =
        Attribute(Request("IndexSectionCursorOpen", "IndexID=\"Main\" Mode=\"ocmBegin\""), "ID");
    EXPECT_EQ(Request("IndexTermHitCursorGetEdgeStatus", "ID=\"" + section + "\""),
              "4: Index DocumentHit cursor with ID='" + section + "' is not found on middle-tier server");
}

// A cursor of one hit with adjacency 0 and no type description, label or path: every
// hit of the deeds carries a label and a path, and the answer must leave out what the
// hit does not say.
class OneBareHitCursor : public Holdwell::UnknownImplBase,
                         public KelmarIdx::ITermHitCursor,
                         public vosk::IObjectWithID
{
public:
    using LightString = Textura::LightStringT<char16_t>;

    // The flag m_bTaken is the whole position: false before the one hit, true behind it. With a
    // single hit, first and last are the same place, so AtFirst and AtLast agree and both change
    // when the hit is taken.
    bool AtFirst() const override { return !m_bTaken; }
    bool AtEnd() const override { return m_bTaken; }
    bool AtLast() const override { return !m_bTaken; }
    bool AtStart() const override { return false; }
    Holdwell::CoPtr<KelmarIdx::ITermHitCursor> CreateClone() const override { return {}; }
    void GetNextElements(KelmarIdx::TermHitInserter& inserter, int count) override
    {
        // Any count but 0 hands over the hit, so -1 for everything works like 1, and a second
        // fetch adds nothing. The arguments are the three IDs 7, 8 and 9, adjacency 0, the two
        // keys, three empty texts and the mark for reliable; the test expects the first three and
        // the keys back and none of the others.
        if (!m_bTaken && count != 0)
            inserter.Add(KelmarIdx::CreateTermHit(7, 8, 9, 0, u"DOC 7", u"BLOCK 8", u"", u"", u"", true));
        m_bTaken = true;
    }
    // The match is not looked at: a fetch with a filter gives the same one hit as a fetch without.
    // That hit is reliable.
    void GetNextElements(KelmarIdx::TermHitInserter& inserter, Holdwell::CoPtrC<vosk::_IMatch>,
                         int count) override
    {
        GetNextElements(inserter, count);
    }
    void GetPrevElements(KelmarIdx::TermHitInserter&, int) override {}
    void GetPrevElements(KelmarIdx::TermHitInserter&, Holdwell::CoPtrC<vosk::_IMatch>, int) override {}
    Holdwell::CoPtr<KelmarIdx::IIndex> GetIndex() const override { return {}; }
    void MoveFirst() override {}
    void MoveLast() override {}
    int MoveNext(int) override { return 0; }
    int MovePrev(int) override { return 0; }
    void PeekNextElements(KelmarIdx::TermHitInserter&, int) const override {}
    void PeekPrevElements(KelmarIdx::TermHitInserter&, int) const override {}
    Holdwell::CoPtr<KelmarIdx::ITermHit> PeekTermHit() const override { return {}; }

    // Both comparisons and the hash rest on m_ID alone, so the cursor can be found by its ID,
    // whether that comes as a text or from another object.
    int CompareID(const LightString& id) const override { return LightString(m_ID).Compare(id); }
    int CompareID(const Holdwell::CoPtrC<vosk::IObjectWithID>& other) const override
    {
        return m_ID.Compare(other->GetID());
    }
    String GetID() const override { return m_ID; }
    int GetIDHashValue() const override { return m_ID.GetHashValue(); }

protected:
    // Answers the two interfaces the class adds. For any other one the out pointer must be set to
    // null before E_NOINTERFACE is returned, as COM asks, so that no caller is left with a stale
    // pointer.
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarIdx::ITermHitCursor>(iid, this, object) ||
            Holdwell::AnswerInterface<vosk::IObjectWithID>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    // A fixed name instead of a generated ID, so the test can write it into the request without
    // asking the cursor for it.
    const String m_ID = String(u"bare-hit-cursor");
    bool m_bTaken = false;
};

TEST_F(IndexTermHitCursors, AHitThatSaysNothingMoreIsWrittenWithItsFiveAttributesAlone)
{
    // The cursor is put straight into kim's token, past the open request, and the fetch over HTTP
    // then finds it by its ID. No index stands behind it, so the null pointer is passed in the
    // index's place.
    kim.token->RegisterIndexTermHitCursor(
        Holdwell::CoPtr<KelmarIdx::ITermHitCursor>(new Holdwell::UnknownImplT<OneBareHitCursor>()),
        Holdwell::CoPtr<KelmarIdx::IIndex>());
    EXPECT_EQ(HitsOf(FetchHits("bare-hit-cursor")),
              (std::vector<std::string>{"<TermHit DocInfoID=\"7\" BlockInfoID=\"8\" ZoneID=\"9\" "
                                        "DocKey=\"DOC 7\" BlockKey=\"BLOCK 8\"/>"}));
}

TEST_F(IndexTermHitCursors, AnUnreliableHitSaysSoAndTheReliableOnlyFetchLeavesItOut)
{
    // Fixes the numbers the rest depends on: five hits, of which deed 9, saved as new, gives the
    // one unreliable. So 5 - 1 = 4 must remain when only reliable ones are asked for.
    ASSERT_EQ(Walk(u"north").size(), 5u);
    int unreliable = 0;
    for (const std::string& hit : HitsOf(FetchHits(OpenTerm("north"))))
        unreliable += hit.find(" Reliable=\"false\"") != std::string::npos ? 1 : 0;
    EXPECT_EQ(unreliable, 1);
    for (const std::string& hit : HitsOf(FetchHits(OpenTerm("alpha"))))
        EXPECT_EQ(hit.find("Reliable"), std::string::npos) << hit;

    // Each fetch here opens its own cursor, because the earlier one has already been read to its
    // end and would give nothing more.
    const std::vector<std::string> reliable =
        HitsOf(FetchHits(OpenTerm("north"), "ReliableDescriptorsOnly=\"true\""));
    EXPECT_EQ(reliable.size(), 4u);
    for (const std::string& hit : reliable)
        EXPECT_EQ(hit.find("Reliable"), std::string::npos) << hit;
    // The count and the filter work together: two hits are asked for and two of the four reliable
    // ones come.
    EXPECT_EQ(HitsOf(FetchHits(OpenTerm("north"), "Count=\"2\" ReliableDescriptorsOnly=\"true\"")).size(),
              2u);
    // The one hit of "lambda" is unreliable, so the filter leaves nothing. That is an empty answer
    // and not an error.
    EXPECT_TRUE(HitsOf(FetchHits(OpenTerm("lambda"), "ReliableDescriptorsOnly=\"true\"")).empty());
}

TEST_F(IndexTermHitCursors, MovesClonesAndClosesWorkOnTheirOwnCursor)
{
    const std::string id = OpenTerm("north");
    const std::size_t all = Walk(u"north").size();
    // A move to an end has no number of steps to report, so the answer is -1 and the "Count" of 7
    // sent along changes nothing.
    for (const char* move : {"First", "Last"})
        EXPECT_EQ(Attribute(Request("IndexTermHitCursorMove",
                                    "ID=\"" + id + "\" MoveType=\"" + move + "\" Count=\"7\""),
                            "ActualMoveCount"),
                  "-1")
            << move;
    // The loop left the cursor at its last hit. It goes back to the first before it is cloned, so
    // that both cursors have all hits ahead of them.
    Request("IndexTermHitCursorMove", "ID=\"" + id + "\" MoveType=\"First\"");
    const std::string clone =
        Attribute(Request("IndexTermHitCursorClone", "ID=\"" + id + "\""), "CloneCursorID");
    ASSERT_EQ(clone.size(), 36u);
    // The original is read to its end before the clone is touched. If the two shared a position,
    // the clone would have nothing left to give.
    EXPECT_EQ(HitsOf(FetchHits(id)).size(), all);
    EXPECT_EQ(HitsOf(FetchHits(clone)).size(), all) << "the clone kept its own place";
    EXPECT_EQ(Request("IndexTermHitCursorClose", "ID=\"" + clone + "\""), "ok");
    // The clone is closed and Walk closed its own cursor, so the original is the one that remains.
    EXPECT_EQ(kim.token->GetIndexCursorCount(), 1);
}

// ---- query cursors through their tasks ------------------------------------------------------

class IndexQueryCursors : public ::testing::Test, public TermHitCursorStore
{
protected:
    // The query names the section by its label.
    IndexQueryCursors()
    {
        // The definition is changed in the constructor because GoogleTest runs it before SetUp,
        // which starts the server. By then the file must have its final text.
        std::string text = KelmarTest::ReadFile(definitions);
        const std::string section = "HierarchicalDescriptorDelimiter=\"/\"/>";
        // The section's element closed itself; it is replaced by an open one with the label as its
        // child and an end tag. The search text must occur in the file: if it did not, find would
        // give npos and replace would throw std::out_of_range.
        text.replace(text.find(section), section.size(),
                     "HierarchicalDescriptorDelimiter=\"/\"><kx:DisplayLabel Language=\"0x409\" "
                     "Value=\"Title\"/></kx:IndexSection>");
        KelmarTest::WriteFile(definitions, text);
        // From here on OpenTerm and Walk name the section by this label too, in step with the
        // definition just written.
        sectionLabel = "Title";
    }
    void SetUp() override { StartWithMoreHits(); }

    // Waits until the task of the client (kim) reports its work done.
    void Done(const std::string& taskID, const LoggedOnClient* client = nullptr) const
    {
        // The work runs on the server in its own time, so the status is asked for again until it
        // shows the value that stands for done. A collect sent earlier would be answered with an
        // empty result. On a timeout ASSERT_TRUE marks the test as failed and leaves this helper,
        // not the test that called it.
        ASSERT_TRUE(KelmarTest::Eventually([&] {
            return Outcome(Send("TaskStatus", "<Task ID=\"" + taskID + "\"/>", client))
                       .find("Current=\"2\"") != std::string::npos;
        }));
    }
    // Counts by the opening tag with its blank, so the enclosing "<DocumentHits " does not count
    // as a hit.
    static int CountHits(const std::string& text)
    {
        int count = 0;
        for (std::size_t at = text.find("<DocumentHit "); at != std::string::npos;
             at = text.find("<DocumentHit ", at + 1))
            ++count;
        return count;
    }
};

TEST_F(IndexQueryCursors, BodiesAreCheckedInTheirKindsOrder)
{
    struct Case
    {
        std::string type;
        std::string inside;
        std::string outcome;
    };
    // The rows also fix the order of the checks. A missing "QueryText" is named before the bad
    // "ComparisonCase", and a bad "Count" before the unknown cursor "X". The "Count" of "12abc"
    // passes, since a leading number is enough, so that request gets as far as the look-up and
    // fails there.
    const Case cases[] = {
        {"IndexQueryCursorOpen", "IndexID=\"Main\" QueryText=\"x\" ComparisonCase=\"CaseSensitive\"",
         "4: Attribute 'ComparisonCase' of element 'IndexQueryCursorOpen' may not have value "
         "'CaseSensitive'."},
        {"IndexQueryCursorOpen", "IndexID=\"Main\" ComparisonCase=\"x\"",
         "4: Missing attribute 'QueryText' for element 'IndexQueryCursorOpen'."},
        {"IndexQueryCursorFetchElements", "Count=\"abc\"",
         "4: Missing attribute 'ID' for element 'IndexQueryCursorFetchElements'."},
        {"IndexQueryCursorFetchElements", "ID=\"X\" Count=\"abc\"",
         "4: Attribute 'Count' of element 'IndexQueryCursorFetchElements' may not have value 'abc'."},
        {"IndexQueryCursorFetchElements", "ID=\"X\" Count=\"12abc\"",
         "4: Index query cursor with ID='X' is not found on middle-tier server"},
        {"IndexQueryCursorFetchElements2", "Count=\"abc\"",
         "4: Attribute 'Count' of element 'IndexQueryCursorFetchElements2' may not have value 'abc'."},
        {"IndexQueryCursorGetEdgeStatus", "ID=\"X\"",
         "4: Index query cursor with ID='X' is not found on middle-tier server"},
        {"IndexQueryCursorOpen2", "TaskID=\"00000000-0000-0000-0000-000000000000\"",
         "<Response Result=\"Success\"><IndexQueryCursor Result=\"false\"/></Response>"},
        {"IndexQueryCursorFetchElements2", "TaskID=\"00000000-0000-0000-0000-000000000000\" Count=\"0\"",
         "<Response Result=\"Success\"><DocumentHits AtEnd=\"false\" "
         "TruncateStatus=\"tsAllRequestedRange\"/></Response>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Request(c.type, c.inside), c.outcome) << c.type << " " << c.inside;
}

// The body reader of each kind meets the envelope's end tag before any body element:
// the request is refused as it is read, before the response works (no task starts, no
// empty task id or cursor id is looked up).
TEST_F(IndexQueryCursors, ARequestWithoutBodyElementIsRefusedAsItIsRead)
{
    for (const char* type : {"IndexQueryCursorOpen", "IndexQueryCursorOpen2", "IndexQueryCursorFetchElements",
                             "IndexQueryCursorFetchElements2", "IndexQueryCursorGetEdgeStatus"})
        EXPECT_EQ(Outcome(Send(type, "")), "4: Missing opening tag for element 'Request'.") << type;
    EXPECT_EQ(kim.token->GetIndexCursorCount(), 0);
}

// A query takes two rounds. The open request answers with a task ID, and once that task is done
// the second open request turns it into a cursor ID. The fetch request on the cursor gives another
// task ID, whose hits the second fetch request collects in as many pages as the client likes.
TEST_F(IndexQueryCursors, AQueryIsOpenedAndItsHitsCollectedInPagesByItsOwnClientAlone)
{
    const std::string open =
        Attribute(Request("IndexQueryCursorOpen", "IndexID=\"Main\" QueryText=\"Title[TI] = "
                                                  "'north'\" ComparisonCase=\"ccCaseInsensitive\""),
                  "ID");
    ASSERT_EQ(open.size(), 36u);
    Done(open);
    // The other client asks first, on purpose. It is answered with "false" as a success, and kim
    // still gets the cursor afterwards, so the foreign request used nothing up.
    EXPECT_NE(Request("IndexQueryCursorOpen2", "TaskID=\"" + open + "\"", &other)
                  .find("<IndexQueryCursor Result=\"false\"/>"),
              std::string::npos)
        << "another client's task is no task of its own";
    const std::string opened = Request("IndexQueryCursorOpen2", "TaskID=\"" + open + "\"");
    EXPECT_NE(opened.find("<IndexQueryCursor Result=\"true\" ID="), std::string::npos) << opened;
    const std::string cursor = Attribute(opened, "ID");
    ASSERT_EQ(cursor.size(), 36u);

    // Seven are asked for but the query has five hits, so the task holds five and the cursor has
    // reached its end.
    const std::string fetch =
        Attribute(Request("IndexQueryCursorFetchElements", "ID=\"" + cursor + "\" Count=\"7\""), "ID");
    ASSERT_EQ(fetch.size(), 36u);
    Done(fetch);
    // A task ID is tied to its kind: where an unknown task gets a quiet "false", a task of the
    // wrong kind gets an error.
    EXPECT_NE(Outcome(Send("IndexQueryCursorOpen2", "<IndexQueryCursorOpen2 TaskID=\"" + fetch + "\"/>"))
                  .find("4: "),
              std::string::npos)
        << "a fetch task is no open task";
    // The other client receives nothing and takes nothing away: the pages of 3 and 2 that follow
    // still add up to kim's five.
    EXPECT_EQ(
        CountHits(Request("IndexQueryCursorFetchElements2", "TaskID=\"" + fetch + "\" Count=\"3\"", &other)),
        0);
    const std::string first =
        Request("IndexQueryCursorFetchElements2", "TaskID=\"" + fetch + "\" Count=\"3\"");
    EXPECT_EQ(CountHits(first), 3);
    EXPECT_EQ(Attribute(first, "AtEnd"), "false");
    // A missing "Count" and a "Count" of 0 differ when collecting. Without the attribute no hit is
    // handed over; 0 means all that are left, here 5 - 3 = 2.
    EXPECT_EQ(CountHits(Request("IndexQueryCursorFetchElements2", "TaskID=\"" + fetch + "\"")), 0)
        << "no count, none";
    const std::string rest =
        Request("IndexQueryCursorFetchElements2", "TaskID=\"" + fetch + "\" Count=\"0\"");
    EXPECT_EQ(CountHits(rest), 2);
    EXPECT_EQ(Attribute(rest, "AtEnd"), "true");
    EXPECT_EQ(Attribute(Request("IndexQueryCursorGetEdgeStatus", "ID=\"" + cursor + "\""), "AtEnd"), "true");
    // The tasks stay with the server after their results are collected, so the test ends both
    // itself.
    for (const std::string& task : {open, fetch})
        EXPECT_EQ(Send("TaskTerminate", "<Task ID=\"" + task + "\"/>").status, 200);
}

// The index holds every deed, but a client is handed only the hits of the deeds it may
// read: kim, whom deed 6's list refuses, gets neither its term hit nor its query hit
// (nor are they counted), wolf both.
TEST_F(IndexQueryCursors, TheHitsOfADeedTheClientMayNotReadAreLeftOut)
{
    // Deed 6 is one of the reviewed ones, so its loss shows in the full count as well as in the
    // reliable one.
    const std::string refused = U8(Key(6).GetText());
    // kim acts for team, whose entry decides.
    Permit(refused, u"U-TEAM", KelmarDef::None);
    // Takes the key of each hit in order. The third argument makes Attribute look from the hit's
    // own place on; without it every entry would be the first hit's key.
    const auto keys = [](const std::string& text, const char* element) {
        std::vector<std::string> found;
        const std::string mark = std::string("<") + element + " ";
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1))
            found.push_back(Attribute(text, "DocKey", at));
        return found;
    };
    // Opens a new cursor on every call so that each fetch starts at the first hit. OpenTerm cannot
    // be used, as it takes no client, so the label is written out here.
    const auto termHits = [&](const LoggedOnClient* client, const std::string& extra) {
        const std::string id = Attribute(
            Request("IndexTermHitCursorOpen",
                    "IndexID=\"Main\" SectionID=\"TI\" SectionDisplayLabel=\"Title\" TermType=\"ttText\" "
                    "TermValue=\"north\" Mode=\"ocmBegin\"",
                    client),
            "ID");
        return keys(Request("IndexTermHitCursorFetchElements",
                            "ID=\"" + id + "\" Direction=\"cdiForward\" FetchMode=\"cfmGet\" " + extra,
                            client),
                    "TermHit");
    };
    // The whole way from query to hits, every step sent by the same client, since a task answers
    // to its owner alone. A count of 0 asks for all hits both when fetching and when collecting.
    const auto queryHits = [&](const LoggedOnClient* client) {
        const std::string open = Attribute(Request("IndexQueryCursorOpen",
                                                   "IndexID=\"Main\" QueryText=\"Title[TI] = 'north'\" "
                                                   "ComparisonCase=\"ccCaseInsensitive\"",
                                                   client),
                                           "ID");
        Done(open, client);
        const std::string cursor =
            Attribute(Request("IndexQueryCursorOpen2", "TaskID=\"" + open + "\"", client), "ID");
        const std::string fetch = Attribute(
            Request("IndexQueryCursorFetchElements", "ID=\"" + cursor + "\" Count=\"0\"", client), "ID");
        Done(fetch, client);
        return keys(Request("IndexQueryCursorFetchElements2", "TaskID=\"" + fetch + "\" Count=\"0\"", client),
                    "DocumentHit");
    };
    const auto has = [&](const std::vector<std::string>& found) {
        return std::find(found.begin(), found.end(), refused) != found.end();
    };
    // The numbers follow from five hits, four of them reliable. Wolf sees all: 5 and 4. Kim loses
    // reviewed deed 6: 4 and 3. Both get two when they ask for two, so a hit that is left out does
    // not use up a place in the count.
    const struct
    {
        const char* name;
        const LoggedOnClient* client;
        std::size_t all, reliable, twoAsked;
        bool refusedHit;
    } cases[] = {
        {"kim", &kim, 4, 3, 2, false},
        {"wolf", &other, 5, 4, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> all = termHits(c.client, "");
        EXPECT_EQ(all.size(), c.all);
        EXPECT_EQ(has(all), c.refusedHit);
        const std::vector<std::string> reliable = termHits(c.client, "ReliableDescriptorsOnly=\"true\"");
        EXPECT_EQ(reliable.size(), c.reliable);
        EXPECT_EQ(has(reliable), c.refusedHit);
        EXPECT_EQ(termHits(c.client, "Count=\"2\"").size(), c.twoAsked);
        const std::vector<std::string> queried = queryHits(c.client);
        EXPECT_EQ(queried.size(), c.all);
        EXPECT_EQ(has(queried), c.refusedHit);
    }
}

// ---- ten hits of "north" ------------------------------------------------------------------

using OpenTask = Holdwell::CoPtr<KelmarNetSrv::OpenIndexQueryCursorTaskThread>;
using FetchTask = Holdwell::CoPtr<KelmarNetSrv::IndexQueryCursorFetchElementsTaskThread>;

// Adds the helpers that take a query through its tasks, for tests that care about the result and
// not about the single steps.
class TenQueryHits : public IndexQueryCursors
{
protected:
    void SetUp() override { StartWithTenHits(KelmarNetSrv::ServerLimits()); }

    // Five more reviewed "north" deeds: the query for "north" matches ten deeds and the
    // term has ten hits.
    void StartWithTenHits(const KelmarNetSrv::ServerLimits& limits)
    {
        StartWithMoreHits(limits);
        // Goes on after deed 9, the last one of the smaller start, so no number is used twice.
        // With the five hits already there, deeds 10 to 14 make ten.
        for (int number = 10; number <= 14; ++number) {
            AsClient(u"U-OTTO", [&] {
                const PersistentDocumentPtr document = Make(number, u"north");
                document->SetDocumentStatus(KelmarDoc::dsReviewed);
                document->SetMayAddToDocumentPool(false);
                document->Save(Markwell::XMLUTF8);
            });
            ASSERT_TRUE(WaitFor("Document successfully indexed: " + Quoted(number)));
        }
    }
    // The cursor of the query for "north", through its open task.
    std::string OpenNorth() const
    {
        const std::string task =
            Attribute(Request("IndexQueryCursorOpen", "IndexID=\"Main\" QueryText=\"Title[TI] = 'north'\" "
                                                      "ComparisonCase=\"ccCaseInsensitive\""),
                      "ID");
        Done(task);
        return Attribute(Request("IndexQueryCursorOpen2", "TaskID=\"" + task + "\""), "ID");
    }
    // A fetch task over the cursor, done.
    std::string FetchDone(const std::string& cursor, const std::string& count) const
    {
        // The count is passed as text and not as a number, so that a test can also send forms such
        // as "3abc".
        const std::string task = Attribute(
            Request("IndexQueryCursorFetchElements", "ID=\"" + cursor + "\" Count=\"" + count + "\""), "ID");
        Done(task);
        return task;
    }
    // Collecting takes the hits out of the task: what one call returns, no later call returns
    // again. A count of "0" empties it.
    std::string Collect(const std::string& task, const std::string& count) const
    {
        return Request("IndexQueryCursorFetchElements2", "TaskID=\"" + task + "\" Count=\"" + count + "\"");
    }
    // The "DocKey"s of the "DocumentHit" elements, in order.
    static std::vector<std::string> KeysOf(const std::string& text)
    {
        std::vector<std::string> keys;
        for (std::size_t at = text.find("<DocumentHit "); at != std::string::npos;
             at = text.find("<DocumentHit ", at + 1))
            keys.push_back(Attribute(text, "DocKey", at));
        return keys;
    }
    static std::string Id(const KelmarNetSrv::ClientTaskThread& task)
    {
        return U8(task.GetTaskID().GetString());
    }
};

TEST_F(TenQueryHits, ATaskCollectedBeforeItsWorkAnswersNothingAndAtEndThenItsWholeResult)
{
    // Made and registered, not yet resumed: the tasks are before their work.
    const OpenTask open(new Holdwell::UnknownImplT<KelmarNetSrv::OpenIndexQueryCursorTaskThread>(
        kim.token, String(u"Main"), String(u"Title[TI] = 'north'"), KelmarIdx::ccCaseInsensitive));
    // The task is known but has no cursor yet, and the answer is the plain "false". Asking early
    // does no harm: after the work is done the same request gives the cursor.
    EXPECT_EQ(Request("IndexQueryCursorOpen2", "TaskID=\"" + Id(*open) + "\""),
              "<Response Result=\"Success\"><IndexQueryCursor Result=\"false\"/></Response>");
    open->Resume();
    Done(Id(*open));
    const std::string opened = Request("IndexQueryCursorOpen2", "TaskID=\"" + Id(*open) + "\"");
    EXPECT_NE(opened.find("<IndexQueryCursor Result=\"true\" ID="), std::string::npos) << opened;

    // This task needs the cursor that the open task made, so it can be built only after that one
    // is done. The last argument, 0, asks for all hits.
    const FetchTask fetch(new Holdwell::UnknownImplT<KelmarNetSrv::IndexQueryCursorFetchElementsTaskThread>(
        kim.token, open->GetCursor(), kim.token->OpenIndex(u"Main"), 0));
    // Before its work the task already says "AtEnd", because it holds nothing to hand over. A
    // client that went by this alone would stop too soon; it has to wait for the task's status
    // first, as Done does.
    EXPECT_EQ(Collect(Id(*fetch), "0"), "<Response Result=\"Success\"><DocumentHits AtEnd=\"true\" "
                                        "TruncateStatus=\"tsTruncated\"/></Response>");
    fetch->Resume();
    Done(Id(*fetch));
    const std::string all = Collect(Id(*fetch), "0");
    EXPECT_EQ(KeysOf(all).size(), 10u);
    EXPECT_EQ(Attribute(all, "AtEnd"), "true");
    EXPECT_EQ(Attribute(all, "TruncateStatus"), "tsAllRequestedRange");
    for (const std::string& task : {Id(*open), Id(*fetch)})
        EXPECT_EQ(Send("TaskTerminate", "<Task ID=\"" + task + "\"/>").status, 200);
}

TEST_F(TenQueryHits, ConcurrencyTwoCollectorsOfOneTaskReceiveDisjointHalves)
{
    const std::string task = FetchDone(OpenNorth(), "10");
    // Each thread writes its own element, so the two need no lock between them. The second must be
    // joined before its half is read.
    std::vector<std::string> halves[2];
    std::thread second([&] { halves[1] = KeysOf(Collect(task, "5")); });
    halves[0] = KeysOf(Collect(task, "5"));
    second.join();
    EXPECT_EQ(halves[0].size(), 5u);
    EXPECT_EQ(halves[1].size(), 5u);
    // Two halves of five give ten different keys only if no hit went to both. One hit handed out
    // twice would leave nine in the set.
    std::set<std::string> keys(halves[0].begin(), halves[0].end());
    keys.insert(halves[1].begin(), halves[1].end());
    EXPECT_EQ(keys.size(), 10u) << "disjoint, and together the ten";
    EXPECT_EQ(Attribute(Collect(task, "0"), "AtEnd"), "true");
}

TEST_F(TenQueryHits, ACountIsReadAsItsLeadingNumber)
{
    // Both fetches run on the same cursor, so the second starts where the first ended. The first
    // takes 3 of ten; the second asks for 12 and gets the 10 - 3 = 7 that remain.
    const std::string cursor = OpenNorth();
    const std::string answer = Collect(FetchDone(cursor, "3abc"), "0");
    EXPECT_EQ(KeysOf(answer).size(), 3u) << answer;
    // "AtEnd" speaks of the task here, whose three hits are all collected, and not of the cursor,
    // which still has seven ahead.
    EXPECT_EQ(Attribute(answer, "AtEnd"), "true");
    EXPECT_EQ(KeysOf(Collect(FetchDone(cursor, "12abc"), "0")).size(), 7u) << "the seven that remain";
}

class BoundedTenHits : public TenQueryHits
{
protected:
    void SetUp() override
    {
        // Both bounds are set because the test goes both ways, through the term-hit fetch and
        // through the fetch task. They have to be passed in at the start, as the server is created
        // with them.
        KelmarNetSrv::ServerLimits limits;
        limits.MaxElementsPerFetch = 4;
        limits.MaxHitsPerFetch = 4;
        StartWithTenHits(limits);
    }
};

TEST_F(BoundedTenHits, AnswersStopAtTheServersBoundsAndSaySo)
{
    // The walk does not go through a fetch request, so it gives all ten in spite of the bound of
    // four and can serve as the reference.
    const std::vector<KelmarIdx::TermHitPtr> walk = Walk(u"north");
    ASSERT_EQ(walk.size(), 10u);
    // Without "Count" an answer holds the bound's four and an edge status before the
    // end; paged until the edge, the cursor hands over every hit once, in order.
    const std::string id = OpenTerm("north");
    std::string answer = FetchHits(id);
    EXPECT_EQ(HitsOf(answer).size(), 4u);
    EXPECT_NE(Attribute(answer, "EdgeStatus"), "cesAfterEdge");
    std::vector<std::string> read = HitsOf(answer);
    // Ten hits come as pages of 4, 4 and 2. The end is told by the edge status and not by a short
    // page, since a page may be full and still be the last.
    while (Attribute(answer, "EdgeStatus") != "cesAfterEdge") {
        answer = FetchHits(id);
        ASSERT_LE(HitsOf(answer).size(), 4u);
        for (const std::string& hit : HitsOf(answer))
            read.push_back(hit);
        // Ends the loop with a failure if the cursor gives more hits than there are, as it would
        // if it handed some out twice.
        ASSERT_LE(read.size(), walk.size());
    }
    ASSERT_EQ(read.size(), walk.size());
    for (std::size_t i = 0; i < read.size(); ++i)
        EXPECT_EQ(Attribute(read[i], "DocInfoID") + " " + Attribute(read[i], "BlockInfoID") + " " +
                      Attribute(read[i], "ZoneID"),
                  std::to_string(walk[i]->GetDocInfoID()) + " " + std::to_string(walk[i]->GetBlockInfoID()) +
                      " " + std::to_string(walk[i]->GetZoneID()))
            << i;

    // The fetch task for ten holds the bound's four and says it was cut short.
    const std::string collected = Collect(FetchDone(OpenNorth(), "10"), "0");
    // Of the ten asked for the task holds four. "AtEnd" is true because those four are collected;
    // "tsTruncated" is what tells the client that there was more to be had.
    EXPECT_EQ(KeysOf(collected).size(), 4u);
    EXPECT_EQ(Attribute(collected, "AtEnd"), "true");
    EXPECT_EQ(Attribute(collected, "TruncateStatus"), "tsTruncated");
}

// ---- an answer of many hits -----------------------------------------------------------------

// Hundreds of deeds indexed at once, some with titles the XML must escape: an answer of
// all their hits goes out in several parts.
class ManyQueryHits : public TenQueryHits
{
protected:
    static constexpr int kDeeds = 300;
    // The deeds are saved before the index is registered, and one recovery then takes them all in.
    // That spares the wait for a message after each of the 300 saves. As StartIndexed is not used
    // here, the port and kim's log-on are set at the end.
    void SetUp() override
    {
        Start();
        AsClient(u"U-OTTO", [&] {
            for (int number = 1; number <= kDeeds; ++number) {
                // Every seventh deed has a title with characters that XML must escape: 7, 14 and
                // so on up to 294, which makes 42 of the 300. The word "common" stands in all of
                // them, so one query finds every deed.
                const PersistentDocumentPtr document =
                    Make(number, number % 7 == 0 ? u"common <&\"'> x" : u"common");
                document->SetMayAddToDocumentPool(false);
                document->Save(Markwell::XMLUTF8);
            }
        });
        Register("Main", true, "Main index");
        Indexes()->RecoverIndexes();
        port = server->_GetPortNumber();
        kim = LogOn(*server, u"U-KIM");
    }
    // Takes the line breaks out of a hit written alone, since the answer it is compared with holds
    // none between or within its hits.
    static std::string Bare(const std::string& text)
    {
        std::string bare;
        for (char c : text)
            if (c != '\r' && c != '\n')
                bare += c;
        return bare;
    }
};

// The answer holds each hit's own XML, byte for byte as the hit writes itself alone.
TEST_F(ManyQueryHits, AnAnswerOfManyHitsIsEachHitsOwnXmlInOrder)
{
    // The expected text comes from a second query run inside the test, whose hits can be taken as
    // objects and written one by one. The answer under test comes from a query of its own over
    // HTTP.
    const OpenTask open(new Holdwell::UnknownImplT<KelmarNetSrv::OpenIndexQueryCursorTaskThread>(
        kim.token, String(u"Main"), String(u"Title[TI] = 'common'"), KelmarIdx::ccCaseInsensitive));
    open->Resume();
    Done(Id(*open));
    const FetchTask direct(new Holdwell::UnknownImplT<KelmarNetSrv::IndexQueryCursorFetchElementsTaskThread>(
        kim.token, open->GetCursor(), kim.token->OpenIndex(u"Main"), 0));
    direct->Resume();
    Done(Id(*direct));
    vosk::ArrayT<KelmarIdx::DocumentHitPtr> hits;
    vosk::ArrayInserterT<KelmarIdx::DocumentHitPtr> inserter(&hits);
    // Takes the hits out of the task directly, without a request; 0 stands for all of them.
    direct->TakeElements(inserter, 0);
    ASSERT_EQ(hits.Count(), kDeeds);
    std::string expected = "<Response Result=\"Success\"><DocumentHits AtEnd=\"true\" "
                           "TruncateStatus=\"tsAllRequestedRange\">";
    for (int i = 0; i < hits.Count(); ++i) {
        const Streams::DynamicMemTextWriteStreamAPtr text = Streams::DynamicMemTextWriteStreamA::Create();
        {
            // The inner block ends the writer before the text is read, so that whatever it writes
            // or passes on at its end is in the stream.
            Markwell::XMLWriteStream writer(Streams::ITextWriteStreamAPtr(text), false);
            hits[i]->WriteToXML(writer);
        }
        expected += Bare(text->GetString().c_str());
    }
    expected += "</DocumentHits></Response>";
    // Makes sure the escaping is really tested: the characters <&"'> must appear in their escaped
    // form, with the apostrophe left as it is. Without such titles the comparison would pass and
    // say nothing about them.
    ASSERT_NE(expected.find("&lt;&amp;&quot;'&gt;"), std::string::npos) << "escaped labels among them";

    const std::string opened =
        Attribute(Request("IndexQueryCursorOpen", "IndexID=\"Main\" QueryText=\"Title[TI] = 'common'\" "
                                                  "ComparisonCase=\"ccCaseInsensitive\""),
                  "ID");
    Done(opened);
    const std::string task =
        FetchDone(Attribute(Request("IndexQueryCursorOpen2", "TaskID=\"" + opened + "\""), "ID"), "0");
    EXPECT_EQ(Collect(task, "0"), expected);
    for (const std::string& id : {Id(*open), Id(*direct), opened, task})
        EXPECT_EQ(Send("TaskTerminate", "<Task ID=\"" + id + "\"/>").status, 200);
}

// The term's hits in one answer: each in the answer's form (only the attributes that say
// something, texts escaped), in the walk's order, the answer going out in parts.
TEST_F(ManyQueryHits, AnAnswerOfManyTermHitsIsTheWalkInTheAnswersForm)
{
    // Goes through the text one character at a time, so the "&" of an entity just written is not
    // escaped again. The apostrophe is passed through, since the values stand in double quotes.
    const auto escaped = [](const Textura::StringT<char16_t>& text) {
        std::string out;
        for (const char c : Narrow(text))
            out += c == '&'   ? "&amp;"
                   : c == '<' ? "&lt;"
                   : c == '>' ? "&gt;"
                   : c == '"' ? "&quot;"
                              : std::string(1, c);
        return out;
    };
    const std::vector<KelmarIdx::TermHitPtr> walk = Walk(u"common");
    // One hit for each deed. This also makes sure that the recovery took in all deeds before the
    // long answer is compared.
    ASSERT_EQ(walk.size(), static_cast<std::size_t>(kDeeds));
    const std::string answer = FetchHits(OpenTerm("common"));
    std::string expected = "<Response Result=\"Success\"><TermHits EdgeStatus=\"cesAfterEdge\">";
    for (const KelmarIdx::TermHitPtr& hit : walk) {
        expected += "<TermHit DocInfoID=\"" + std::to_string(hit->GetDocInfoID()) + "\" BlockInfoID=\"" +
                    std::to_string(hit->GetBlockInfoID()) + "\" ZoneID=\"" +
                    std::to_string(hit->GetZoneID()) + "\"";
        if (hit->GetTermAdjacency() != 0)
            expected += " TermAdjacency=\"" + std::to_string(hit->GetTermAdjacency()) + "\"";
        expected +=
            " DocKey=\"" + escaped(hit->GetDocKey()) + "\" BlockKey=\"" + escaped(hit->GetBlockKey()) + "\"";
        // The three texts that may be missing, in the order the answer writes them. Each appears
        // only if it is not empty, and a change of order here would break the comparison.
        for (const auto& [name, text] :
             {std::pair{"DocTypeDescr", hit->GetDocTypeDescr()},
              std::pair{"DisplayLabel", hit->GetDisplayLabel()}, std::pair{"TermPath", hit->GetTermPath()}})
            if (!text.IsEmpty())
                expected += std::string(" ") + name + "=\"" + escaped(text) + "\"";
        // Comes last in the element, after all texts, and again only for a hit that is not
        // reliable.
        if (!Holdwell::CoPtrC<KelmarIdx::IReliableIndexItem>(hit)->IsReliable())
            expected += " Reliable=\"false\"";
        expected += "/>";
    }
    expected += "</TermHits></Response>";
    ASSERT_NE(expected.find("&lt;&amp;&quot;'&gt;"), std::string::npos) << "escaped labels among them";
    EXPECT_EQ(answer, expected);
}

// ---- the bounds ---------------------------------------------------------------------------

class BoundedIndexTermHitCursors : public ::testing::Test, public TermHitCursorStore
{
protected:
    void SetUp() override
    {
        // A bound of two cursors can be reached with a few requests, and one element per fetch
        // forces a page for every hit.
        KelmarNetSrv::ServerLimits limits;
        limits.MaxIndexCursorsPerClient = 2;
        limits.MaxElementsPerFetch = 1;
        StartWithMoreHits(limits);
    }
};

TEST_F(BoundedIndexTermHitCursors, FetchesPageToTheEdgeAndOpensStopAtTheBound)
{
    const std::string refused = "3: Client holds 2 index cursors; close cursors before opening more.";
    // The walk runs before any open and closes its own cursor, so both places are still free when
    // the test begins.
    const std::size_t all = Walk(u"north").size();
    ASSERT_GE(all, 2u) << "the paging needs more than one hit";
    const std::string id = OpenTerm("north");
    std::size_t read = 0;
    // Reads one hit at a time until the edge is reported, and adds up what came. The edge is
    // tested after the counting, because the answer that reports it may still carry a hit.
    for (std::string answer;;) {
        answer = FetchHits(id);
        ASSERT_LE(HitsOf(answer).size(), 1u);
        read += HitsOf(answer).size();
        if (Attribute(answer, "EdgeStatus") == "cesAfterEdge")
            break;
        // Stops the test if more hits come than the walk found, instead of reading on without end.
        ASSERT_LE(read, all);
    }
    EXPECT_EQ(read, all) << "every hit once";

    // A section cursor takes the second place, which shows that the bound counts the kinds
    // together: one term-hit cursor and one section cursor make two.
    EXPECT_EQ(Attribute(Request("IndexSectionCursorOpen", "IndexID=\"Main\" Mode=\"ocmBegin\""), "ID").size(),
              36u);
    // Sent through Request because OpenTerm would hand back the ID attribute alone, and here the
    // refusal's whole text is compared.
    EXPECT_EQ(
        Request(
            "IndexTermHitCursorOpen",
            "IndexID=\"Main\" SectionID=\"TI\" TermType=\"ttText\" TermValue=\"north\" Mode=\"ocmBegin\""),
        refused);
    // A clone is a new cursor and falls under the same bound as an open.
    EXPECT_EQ(Request("IndexTermHitCursorClone", "ID=\"" + id + "\""), refused);
    // With both places taken this open still answers "-1" and not the refusal: it finds no term,
    // so there is no cursor to register. The count below stays at two.
    EXPECT_EQ(OpenTerm("nowhere"), "-1");
    EXPECT_EQ(kim.token->GetIndexCursorCount(), 2);
}

} // namespace
