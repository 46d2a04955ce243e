// The remote index, its descriptors, sections and cursors against the scripted peer,
// whose answers come from a table by request type: what each operation sends (how
// many requests of each type, which attributes) and what it makes of the answers,
// including those the real server never gives.
#include "kelmarnetcli_SessionTestSupport.h"

#include <kelmarnetcli_netindex.h>
#include <kelmarnetcli_netindexdescriptor.h>
#include <kelmarnetcli_netindexdescriptorcursor.h>
#include <kelmarnetcli_netindexquerycursor.h>
#include <kelmarnetcli_netindexsection.h>
#include <kelmarnetcli_netindexsectioncursor.h>
#include <kelmarnetcli_netindextermhitcursor.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_XMLDefReader.h>
#include <KelmarIdx_Hits.h>
#include <KelmarIdx_IndexProxies.h>
#include <kelmar/testing/Files.h>
#include <vosk_Arrays.h>
#include <vosk_Inserters.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace KelmarNetCliTest;
using KelmarNetCli::NetIndex;
using Descriptors = vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IDescriptor>>;
using DescriptorInserter = vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDescriptor>>;
using Sections = vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::ISection>>;
using SectionInserter = vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::ISection>>;
using TermHits = vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::ITermHit>>;
using TermHitInserter = vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::ITermHit>>;
using DocumentHits = vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>>;
using DocumentHitInserter = vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>>;
using Match = Holdwell::CoPtrC<vosk::_IMatch>;

// The gaps matter as much as the entries. S2 is the only section with a reversed form and S3 the
// only one with excluded symbols, which gives the descriptor tests one section of each sort. No
// section has a display label, and NOWHERE, NOPE and S9 must stay undefined, because tests rely on
// the client failing to find them.
const char* const kDefinitions = R"(<?xml version="1.0" encoding="UTF-8"?>
<kx:DefinitionSet xmlns:kx="http://kelmar.org/Kelmar/DefService/XMLSchema" Name="Indexing">
  <kx:Tags><kx:Tag ID="NUM"/><kx:Tag ID="TITLE" Size="100"/></kx:Tags>
  <kx:DelimiterRules><kx:DelimiterRule ID="Dashes" Delimiters="-"/></kx:DelimiterRules>
  <kx:IndexDefs>
    <kx:IndexDef ID="IDX" MinTermLength="2" MaxTermLength="20">
      <kx:IndexSections>
        <kx:IndexSection ID="S1" Delimiters=" "/>
        <kx:IndexSection ID="S2" Delimiters=" " ReversedTo="S1"/>
        <kx:IndexSection ID="S3" Delimiters=" " ExcludeSymbols="Dashes"/>
      </kx:IndexSections>
    </kx:IndexDef>
  </kx:IndexDefs>
  <kx:Segments>
    <kx:Segment ID="DOC" KeyTag="NUM">
      <kx:FieldDefs><kx:FieldDef Tag="NUM"/><kx:FieldDef Tag="TITLE"><kx:IndexEntry Section="S1"/></kx:FieldDef></kx:FieldDefs>
    </kx:Segment>
  </kx:Segments>
  <kx:DocumentDefs><kx:DocumentDef SqlDest="DEEDS"><kx:BlockDef ID="DOC" Segment="DOC"/></kx:DocumentDef></kx:DocumentDefs>
</kx:DefinitionSet>
)";

std::string Narrow(const WStr& text)
{
    return Text(Str(text));
}

// The request type of a recorded request: its envelope's "Type".
std::string TypeOf(const std::string& received)
{
    // The blank in front of Type keeps attributes that merely end in the word, such as TermType,
    // from matching. The first match counts, so the envelope has to come before any element with a
    // Type attribute of its own. The 7 is the length of the searched text: a body with '
    // Type="OpenIndex"' gives OpenIndex. A request without the attribute gives an empty string,
    // which still takes its place in Types.
    const std::string body = BodyOf(received);
    const std::size_t at = body.find(" Type=\"");
    if (at == std::string::npos)
        return std::string();
    return body.substr(at + 7, body.find('"', at + 7) - at - 7);
}

// Answers by request type from a table: each type's answers in turn, the last one
// again once they are used up; an answer "!<code> <text>" is the server's exception;
// a type without answers gets success with nothing inside.
class TableServer
{
public:
    // The script runs inside the server, which as the earlier declared member is destroyed after
    // m_pState. It therefore captures its own shared pointer to the state and not this, so the
    // answers stay valid as long as the script can be called.
    TableServer() : m_pState(std::make_shared<State>())
    {
        const std::shared_ptr<State> state = m_pState;
        server.SetScript(
            AfterLogon([state](const Wirely::HttpRequest& request, Wirely::HttpResponse& response) {
                // Requests are answered by the server while the test may be calling Set, so both
                // sides take this lock. It is held until the response is built.
                const std::lock_guard<std::mutex> lock(state->mutex);
                std::string inner;
                auto found = state->answers.find(Type(request));
                if (found != state->answers.end() && !found->second.empty()) {
                    inner = found->second.front();
                    // The last answer is left in place: a list of A and B answers A, B, B, B and
                    // so on. Code that repeats a request until the answer changes would therefore
                    // never finish on a list whose last entry says that more remains.
                    if (found->second.size() > 1)
                        found->second.erase(found->second.begin());
                }
                // For "!18 refused" the blank is at position 3, so the code is the two characters
                // after the mark, 18, and the text is "refused". An empty answer is tested first,
                // because it has no first character to look at.
                if (!inner.empty() && inner[0] == '!') {
                    const std::size_t space = inner.find(' ');
                    response = ScriptedKelmarServer::Exception(std::stoi(inner.substr(1, space - 1)),
                                                               inner.substr(space + 1));
                } else {
                    response = ScriptedKelmarServer::Success(request, inner);
                }
            }));
    }

    // Replaces the whole list of the type, including answers not yet used, so the next request of
    // that type starts with the first new answer. Other types keep theirs, which is why a table
    // set in the fixture still holds in the middle of a test.
    void Set(const std::string& type, std::vector<std::string> answers)
    {
        const std::lock_guard<std::mutex> lock(m_pState->mutex);
        m_pState->answers[type] = std::move(answers);
    }

    // The types of the requests received since the last Mark.
    void Mark() { m_nMark = server.Count(); }
    // Works on a snapshot of what the server has received and keeps the order of arrival, so tests
    // can compare whole sequences. Until the first Mark the position is 0 and the logon requests
    // are included. Comparing the full list also proves that nothing else was sent.
    std::vector<std::string> Types() const
    {
        std::vector<std::string> types;
        const std::vector<std::string> received = server.Received();
        for (std::size_t i = m_nMark; i < received.size(); ++i)
            types.push_back(TypeOf(received[i]));
        return types;
    }
    // Compares whole names: IndexQueryCursorFetchElements does not count
    // IndexQueryCursorFetchElements2, though one begins with the other.
    int CountOf(const std::string& type) const
    {
        int count = 0;
        for (const std::string& t : Types())
            count += t == type ? 1 : 0;
        return count;
    }
    // The body lines of the requests of `type` since the last Mark.
    std::vector<std::string> Bodies(const std::string& type) const
    {
        // The result is empty when no such request came. Tests therefore read it with at(0), which
        // throws, or check the count before they call back(), which on an empty vector is
        // undefined.
        std::vector<std::string> bodies;
        const std::vector<std::string> received = server.Received();
        for (std::size_t i = m_nMark; i < received.size(); ++i)
            if (TypeOf(received[i]) == type)
                bodies.push_back(BodyLines(received[i]));
        return bodies;
    }

    ScriptedKelmarServer server;

private:
    struct State
    {
        std::mutex mutex;
        std::map<std::string, std::vector<std::string>> answers;
    };
    std::shared_ptr<State> m_pState;
    // An index into the server's list of received requests. Marking only moves this position and
    // removes nothing from the list.
    std::size_t m_nMark = 0;
};

// The term goes into the attribute as it is, without escaping, so callers must pass text that is
// valid in XML.
std::string Descriptor(int id, const std::string& term, bool reliable = true)
{
    return "<Descriptor TermType=\"ttText\" TermValue=\"" + term + "\" DescriptorID=\"" + std::to_string(id) +
           "\" TermHitCount=\"2\" Reliable=\"" + (reliable ? "true" : "false") + "\"/>";
}

// Numbers the descriptors in sequence from firstID: {"c", "d"} with 3 gives the IDs 3 and 4.
// Without terms it gives an element that carries just the edge status, which is how a test plays a
// server that promises more and delivers nothing.
std::string DescriptorBatch(const std::string& edge, const std::vector<std::string>& terms, int firstID = 1)
{
    std::string text =
        "<Descriptors SectionID=\"S1\" SectionDisplayLabel=\"Persons\" EdgeStatus=\"" + edge + "\">";
    for (std::size_t i = 0; i < terms.size(); ++i)
        text += Descriptor(firstID + static_cast<int>(i), terms[i]);
    return text + "</Descriptors>";
}

std::string Edges(const char* element, const char* start, const char* end)
{
    return std::string("<") + element + " StartEdgeStatus=\"" + start + "\" EndEdgeStatus=\"" + end + "\"/>";
}

// A match of another class than the reliable-item match.
class OtherMatch : public Holdwell::UnknownImplBase, public vosk::_IMatch
{
public:
    // The IUnknown methods are forwarded to the implementation base, so there is a single
    // reference count. Which interfaces the object answers is decided in QueryInterface_ below.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }
    // Accepts whatever it is given, so when a cursor refuses this match the cause is its class and
    // not its verdict.
    bool Match(Holdwell::CoPtrC<IUnknown>) const override { return true; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        // Answering for vosk::_IMatch alone is what makes the cast to the reliable-item match fail
        // in the cursors.
        return Holdwell::AnswerInterface<vosk::_IMatch>(iid, this, object) ? S_OK : E_NOINTERFACE;
    }
};

Match Other()
{
    return Match(Holdwell::CoPtr<vosk::_IMatch>(new Holdwell::UnknownImplT<OtherMatch>));
}

Match Reliable()
{
    return Match(KelmarIdx::CreateMatchReliableIndexItem());
}

// Counts the closing notices of an index.
class ClosedNotices : public ZEPT::Notifications::Receiver
{
public:
    explicit ClosedNotices(const NetIndex& index) : m_pIndex(&index)
    {
        index.RegisterReceiver_Changed(this, true);
    }
    // Unlinking here keeps the index from notifying a receiver that is gone. The tests create
    // several receivers in inner blocks while the index lives on.
    ~ClosedNotices() override { UnlinkAllBroadcasters(); }
    int count = 0;

protected:
    // The base declares this method const, so the count is raised through a const_cast. That is
    // allowed because the tests create these receivers as non-const objects.
    void DoReceive(const ZEPT::Notifications::Message& message) const override
    {
        // The receiver is registered for changes in general, so other messages can arrive here and
        // must not be counted.
        if (message.id != KelmarNetCli::MID_KELMARNETCLI_INDEX_CLOSED)
            return;
        Holdwell::CoPtr<IUnknown> sent;
        ZEPT::Convert(sent, message.value);
        // Both sides are converted to IUnknown before the pointers are compared. An object with
        // several interfaces can have a different address for each, and only the IUnknown pointer
        // serves as its identity.
        EXPECT_EQ(sent.Get(), Holdwell::CoPtr<IUnknown>(m_pIndex->Self()).Get());
        ++const_cast<ClosedNotices*>(this)->count;
    }

private:
    // Holds no reference. The index has to outlive the receiver, which the tests ensure by
    // declaring the index first.
    const NetIndex* m_pIndex;
};

// A client session on the table server with an index "I1" of the definition "IDX".
class NetIndexScripted : public ::testing::Test
{
protected:
    // The order counts. The definitions are on the session before the index connects, because
    // connecting looks up the definition ID from the server's answer in them. The OpenIndex answer
    // must also be set by then, or the reply would be empty and name no definition.
    NetIndexScripted() : folder("kelmarnetcli-netindex")
    {
        KelmarTest::WriteFile(folder.Path("defs.xml"), kDefinitions);
        const KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(false);
        KelmarDef::XMLDefReader(false).ReadFromURL(Wide(folder.Path("defs.xml").string()), set);
        definitions = Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(set);
        session = KelmarNetCli::Session::CreateSession();
        session->SetDefinitionSet(definitions);
        session->GetConnectionService_()->SetNetConnection(OpenAt(table.server));
        table.Set("OpenIndex", {"<Index LCID=\"1031\" IndexDefID=\"IDX\"/>"});
        index = NetIndex::Create();
        index->ConnectToRemoteIndex(session->GetServices(), u"I1");
        // With a single answer in each list, all cursors of a kind get the same ID: a second
        // descriptor cursor is again c1. Tests that have to tell two cursors apart set other
        // answers, as the one for clones does with c2.
        table.Set("IndexDescriptorCursorOpen", {"<IndexDescriptorCursor ID=\"c1\"/>"});
        table.Set("IndexSectionCursorOpen", {"<IndexSectionCursor ID=\"s1\"/>"});
        table.Set("IndexTermHitCursorOpen", {"<IndexTermHitCursor ID=\"t1\"/>"});
    }

    // Makes the descriptor directly, without a fetch. Its ID is fixed at 7, so two descriptors
    // made here differ by location and term and not by ID, and a cursor nested below one reports 7
    // as its parent. A section that the definitions lack makes this call raise.
    Holdwell::CoPtr<KelmarIdx::IDescriptor> MakeDescriptor(const KelmarIdx::DescriptorLocation& location,
                                                           const char16_t* term = u"abc") const
    {
        return Holdwell::CoPtr<KelmarIdx::IDescriptor>(KelmarNetCli::NetIndexDescriptor::Create(
            index.Get(), 7, location, KelmarIdx::TermUnit(term, KelmarDef::ttText), 2, 0, true));
    }
    // Made on the client and not checked against the definitions, so a section such as S9 can be
    // created and fails only when something needs its definition.
    Holdwell::CoPtr<KelmarIdx::ISection> MakeSection(const char16_t* id = u"S1") const
    {
        return Holdwell::CoPtr<KelmarIdx::ISection>(
            KelmarNetCli::NetIndexSection::Create(index.Get(), KelmarIdx::SectionSpec(u"Persons", id), 3));
    }
    // The section is a temporary that is gone when the call returns, so the cursor has to stand
    // without it. Each call opens a new cursor on the server, and releasing the cursor closes it
    // there.
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> DescriptorCursor() const
    {
        return MakeSection()->GetDescriptorsBegin();
    }

    // The 0 is the parent descriptor ID and means a descriptor at the top level:
    // GetParentDescriptor gives null for it.
    inline static const KelmarIdx::DescriptorLocation kPersons{KelmarIdx::SectionSpec(u"Persons", u"S1"), 0};
    KelmarTest::TemporaryFolder folder;
    // Members are destroyed in reverse order. Index and session are released while the table
    // server still stands, so requests sent during teardown find a server.
    TableServer table;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions;
    SessionPtr session;
    Holdwell::CoPtr<NetIndex> index;
};

TEST_F(NetIndexScripted, TheIndexNamesItselfByItsIDInCodeUnitOrder)
{
    table.Set("OpenIndex", {"<Index LCID=\"1031\" IndexDefID=\"IDX\"/>"});
    const Holdwell::CoPtr<NetIndex> abc = NetIndex::Create();
    abc->ConnectToRemoteIndex(session->GetServices(), u"abc");
    const struct
    {
        // Comparing by code units puts "abc" after "ABC", since a is 0x61 and A is 0x41, and after
        // its own prefix "ab". A comparison that ignored case would give 0 in the last row, where
        // 1 is expected.
        const char16_t* other;
        int sign;
    } cases[] = {{u"abd", -1}, {u"ab", 1}, {u"abc", 0}, {u"ABC", 1}};
    for (const auto& c : cases) {
        const int compared = abc->CompareID(Textura::LightStringT<char16_t>(c.other));
        // Reduces the result to its sign, since the size of a nonzero result is not part of what
        // is tested: -5 gives 0 - 1 = -1, and 3 gives 1 - 0 = 1.
        EXPECT_EQ(c.sign, (compared > 0) - (compared < 0)) << Narrow(WStr(c.other));
    }
    // The hash must be that of the plain string, so that a lookup by hash and a comparison by ID
    // agree on the same name.
    EXPECT_EQ(WStr(u"abc").GetHashValue(), abc->GetIDHashValue());
    EXPECT_EQ(1, abc->GetPlacement());
    EXPECT_FALSE(abc->IsReadOnly());
    EXPECT_EQ("IDX", Narrow(abc->GetIndexDefID()));
    EXPECT_FALSE(abc->GetIndexDef().IsNull());
}

TEST_F(NetIndexScripted, ClosingSendsOnlyForAConnectedIndexAndTellsOnlyWhatClosed)
{
    // Never connected.
    {
        const Holdwell::CoPtr<NetIndex> fresh = NetIndex::Create();
        ClosedNotices notices(*fresh);
        // Marked after the index is created, so that an empty list speaks for Close alone.
        table.Mark();
        fresh->Close();
        EXPECT_TRUE(table.Types().empty());
        EXPECT_EQ(0, notices.count);
    }
    // A failing "CloseIndex" raises, and the index stays connected and quiet.
    {
        // One receiver watches the failing close, the successful one and the repeated one. The
        // count of 0 after the first and 1 at the end shows that the failure told nothing and that
        // the second successful call stayed silent.
        ClosedNotices notices(*index);
        table.Set("CloseIndex", {"!18 refused"});
        EXPECT_NE(std::string::npos, KelmarTest::RaisedText([&] { index->Close(); }).find("refused"));
        EXPECT_TRUE(index->IsOpen());
        EXPECT_EQ(0, notices.count);
        // Then a successful one, and a second that does nothing.
        table.Set("CloseIndex", {""});
        table.Mark();
        index->Close();
        index->Close();
        EXPECT_EQ(std::vector<std::string>{"CloseIndex"}, table.Types());
        EXPECT_EQ(1, notices.count);
        EXPECT_FALSE(index->IsOpen());
    }
    // A broken connection: the notice without a request.
    {
        // The same object can be connected again after it was closed. The OpenIndex answer from
        // the fixture is still in the table and serves this second time.
        index->ConnectToRemoteIndex(session->GetServices(), u"I1");
        ClosedNotices notices(*index);
        // No request can get through on a broken connection, yet whoever holds the index must
        // still learn that it is gone. Hence Close skips the request and sends the notice.
        index->GetConnection()->SetConnectionBroken(true);
        table.Mark();
        index->Close();
        EXPECT_TRUE(table.Types().empty());
        EXPECT_EQ(1, notices.count);
        // The connection belongs to the session as well, so the flag is taken back before the
        // fixture is torn down.
        index->GetConnection()->SetConnectionBroken(false);
    }
}

TEST_F(NetIndexScripted, AnIndexWhoseDefinitionTheClientLacksIsGivenBack)
{
    // The server does open the index here, and only the client's lookup of NOWHERE fails. Raising
    // alone would leave the index open on the server, so the client has to send CloseIndex before
    // the error leaves ConnectToRemoteIndex.
    table.Set("OpenIndex", {"<Index LCID=\"1031\" IndexDefID=\"NOWHERE\"/>"});
    const Holdwell::CoPtr<NetIndex> other = NetIndex::Create();
    table.Mark();
    EXPECT_NE(std::string::npos, KelmarTest::RaisedText([&] {
                                     other->ConnectToRemoteIndex(session->GetServices(), u"I9");
                                 }).find("!m_pIndexDef.IsEmpty()"));
    EXPECT_FALSE(other->IsOpen());
    EXPECT_EQ((std::vector<std::string>{"OpenIndex", "CloseIndex"}), table.Types());
    // The request must name I9. The fixture's I1 is open on the same session and must not be the
    // one that is closed.
    EXPECT_NE(std::string::npos, table.Bodies("CloseIndex").at(0).find("I9"));
}

// The requests each step of a walk sends, for the three bidirectional cursors.
TEST_F(NetIndexScripted, EdgeQueriesAskOnlyWhileTheirStatusIsUnknown)
{
    // Puts the three cursor types, which have different element and inserter types, behind one set
    // of functions so that a single loop can test them. The prefix builds the request names:
    // IndexSectionCursor gives IndexSectionCursorGetEdgeStatus and IndexSectionCursorMove.
    struct Kind
    {
        std::string prefix;
        std::function<void(const std::string&)> answerFetch;
        std::function<void()> open;
        std::function<bool(const char*)> edge;
        std::function<void(bool forward, int count)> get;
        std::function<void()> peek;
        std::function<int(int)> moveNext;
    };
    // The lambdas capture these by reference and open fills them, so they have to be declared
    // before the table and outlive it. The descriptor cursor is used once more after the loop.
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> descriptors;
    Holdwell::CoPtr<KelmarIdx::ISectionCursor> sections;
    Holdwell::CoPtr<KelmarIdx::ITermHitCursor> hits;
    // A name other than the first three falls through to AtStart, so a misspelt one would ask the
    // wrong question without any error.
    const auto edgeOf = [](auto& cursor, const char* which) {
        const std::string w(which);
        return w == "AtEnd"     ? cursor->AtEnd()
               : w == "AtLast"  ? cursor->AtLast()
               : w == "AtFirst" ? cursor->AtFirst()
                                : cursor->AtStart();
    };
    const std::vector<Kind> kinds = {
        {"IndexDescriptorCursor",
         [&](const std::string& edge) {
             table.Set("IndexDescriptorCursorFetchElements", {DescriptorBatch(edge, {"a", "b"})});
         },
         [&] { descriptors = DescriptorCursor(); }, [&](const char* w) { return edgeOf(descriptors, w); },
         [&](bool forward, int count) {
             Descriptors got;
             DescriptorInserter inserter(&got);
             forward ? descriptors->GetNextElements(inserter, count)
                     : descriptors->GetPrevElements(inserter, count);
         },
         [&] {
             Descriptors got;
             DescriptorInserter inserter(&got);
             descriptors->PeekNextElements(inserter, 2);
         },
         [&](int n) { return descriptors->MoveNext(n); }},
        {"IndexSectionCursor",
         [&](const std::string& edge) {
             // Gives one section although two are asked for. The edge status, not the number of
             // elements, has to tell the cursor whether more remain.
             table.Set("IndexSectionCursorFetchElements",
                       {"<Sections EdgeStatus=\"" + edge + "\"><Section ID=\"S1\" Count=\"3\"/></Sections>"});
         },
         [&] { sections = index->GetSectionsBegin(); }, [&](const char* w) { return edgeOf(sections, w); },
         [&](bool forward, int count) {
             Sections got;
             SectionInserter inserter(&got);
             forward ? sections->GetNextElements(inserter, count)
                     : sections->GetPrevElements(inserter, count);
         },
         [&] {
             Sections got;
             SectionInserter inserter(&got);
             sections->PeekNextElements(inserter, 2);
         },
         [&](int n) { return sections->MoveNext(n); }},
        {"IndexTermHitCursor",
         [&](const std::string& edge) {
             table.Set(
                 "IndexTermHitCursorFetchElements",
                 {"<TermHits EdgeStatus=\"" + edge +
                  "\"><TermHit DocInfoID=\"1\" BlockInfoID=\"1\" ZoneID=\"0\" DocKey=\"D1\" BlockKey=\"B\"/>"
                  "</TermHits>"});
         },
         [&] { hits = MakeDescriptor(kPersons)->GetTermHitsBegin(); },
         [&](const char* w) { return edgeOf(hits, w); },
         [&](bool forward, int count) {
             TermHits got;
             TermHitInserter inserter(&got);
             forward ? hits->GetNextElements(inserter, count) : hits->GetPrevElements(inserter, count);
         },
         [&] {
             TermHits got;
             TermHitInserter inserter(&got);
             hits->PeekNextElements(inserter, 2);
         },
         [&](int n) { return hits->MoveNext(n); }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.prefix);
        const std::string edgeType = kind.prefix + "GetEdgeStatus";
        const std::string infoElement = kind.prefix + "Info";
        // For both edges cesAfterEdge means that the cursor has passed the edge and cesBeforeEdge
        // that it has not reached it. This answer therefore puts the cursor at the start: AtStart
        // and AtFirst are true, AtEnd and AtLast false.
        table.Set(edgeType, {Edges(infoElement.c_str(), "cesAfterEdge", "cesBeforeEdge")});
        kind.open();
        // A fresh cursor: one status request, then none.
        table.Mark();
        EXPECT_FALSE(kind.edge("AtEnd"));
        EXPECT_FALSE(kind.edge("AtLast"));
        EXPECT_TRUE(kind.edge("AtFirst"));
        EXPECT_TRUE(kind.edge("AtStart"));
        // Four questions cost one request, because a single answer carries both edges and the
        // cursor keeps them.
        EXPECT_EQ(1, table.CountOf(edgeType));
        // A forward get knows the end, not the start; a backward one the reverse.
        kind.answerFetch("cesBeforeEdge");
        // The fetch answer has one edge status, which is that of the direction read. The cursor
        // has also moved away from its old place, so what it knew of the other edge no longer
        // holds and must be dropped.
        kind.get(true, 2);
        table.Mark();
        EXPECT_FALSE(kind.edge("AtEnd"));
        EXPECT_EQ(0, table.CountOf(edgeType));
        // This question brings both statuses again, so the backward get that follows starts with
        // both known and has to forget the end by itself.
        kind.edge("AtFirst");
        EXPECT_EQ(1, table.CountOf(edgeType));
        kind.get(false, 2);
        table.Mark();
        kind.edge("AtStart");
        EXPECT_EQ(0, table.CountOf(edgeType));
        kind.edge("AtLast");
        EXPECT_EQ(1, table.CountOf(edgeType));
        // A peek changes no status.
        table.Mark();
        // Both statuses are known at this point from the request that AtLast has just caused. A
        // peek that dropped either of them would show up as a new status request below.
        kind.peek();
        kind.edge("AtEnd");
        kind.edge("AtStart");
        EXPECT_EQ(0, table.CountOf(edgeType));
        // A move answers the server's count and both statuses.
        table.Set(kind.prefix + "Move",
                  {"<" + kind.prefix +
                   "Moved StartEdgeStatus=\"cesBeforeEdge\" EndEdgeStatus=\"cesAfterEdge\" "
                   "ActualMoveCount=\"2\"/>"});
        table.Mark();
        // Five are asked for and the server reports two. The caller must get the 2, since a move
        // can stop at the edge, while the request still carries the 5.
        EXPECT_EQ(2, kind.moveNext(5));
        EXPECT_TRUE(kind.edge("AtEnd"));
        EXPECT_FALSE(kind.edge("AtFirst"));
        EXPECT_EQ(0, table.CountOf(edgeType));
        EXPECT_NE(std::string::npos, table.Bodies(kind.prefix + "Move").at(0).find("Count=\"5\""));
    }
    // A find leaves both statuses unknown.
    table.Set("IndexDescriptorCursorFindByTermUnit",
              {"<IndexDescriptorCursorFindByTermUnitResult Found=\"false\"/>"});
    // The move at the end of the loop left both statuses known, so the request counted below is
    // caused by the find, and that even though nothing was found. One request is enough for both
    // questions.
    EXPECT_FALSE(descriptors->FindFirst(KelmarIdx::TermUnit(u"zz", KelmarDef::ttText),
                                        KelmarIdx::ccCaseInsensitive, false));
    table.Mark();
    descriptors->AtEnd();
    descriptors->AtStart();
    EXPECT_EQ(1, table.CountOf("IndexDescriptorCursorGetEdgeStatus"));
}

TEST_F(NetIndexScripted, FetchBodiesCarryWhatTheServerReads)
{
    const Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> cursor = DescriptorCursor();
    Descriptors got;
    DescriptorInserter inserter(&got);
    // Reads the latest fetch request. It must not be called when there is none, which is why the
    // loop checks the count with ASSERT_EQ before looking at the text.
    const auto body = [&] { return table.Bodies("IndexDescriptorCursorFetchElements").back(); };
    // The end status makes the read with a negative count stop after one answer, so each case
    // sends exactly one fetch.
    table.Set("IndexDescriptorCursorFetchElements", {DescriptorBatch("cesAfterEdge", {"a"})});

    // The overload decides what an empty match means. With a match and a count alone, even an
    // empty match sends ReliableDescriptorsOnly. Once a filter argument follows, be it an empty
    // one, an empty match sends nothing of the kind. An empty filter is left out of the request,
    // and so is a negative count.
    const struct
    {
        const char* name;
        std::function<void()> call;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    } cases[] = {
        {"a negative count",
         [&] { cursor->GetNextElements(inserter, -1); },
         {"Direction=\"cdiForward\""},
         {"Count=", "ReliableDescriptorsOnly", "Filter"}},
        {"a filter",
         [&] { cursor->GetNextElements(inserter, Match(), 3, u"ber"); },
         {"Count=\"3\"", "Filter=\"ber\""},
         {"ReliableDescriptorsOnly"}},
        {"an empty filter",
         [&] { cursor->GetPrevElements(inserter, Match(), 3, u""); },
         {"Direction=\"cdiBackward\""},
         {"Filter", "ReliableDescriptorsOnly"}},
        {"a match with a filter",
         [&] { cursor->GetNextElements(inserter, Reliable(), 3, u"x"); },
         {"ReliableDescriptorsOnly=\"true\"", "Filter=\"x\""},
         {}},
        {"an empty match alone",
         [&] { cursor->GetNextElements(inserter, Match(), 3); },
         {"ReliableDescriptorsOnly=\"true\""},
         {"Filter"}},
        {"a peek",
         [&] { cursor->PeekPrevElements(inserter, 4); },
         {"FetchMode=\"cfmPeek\"", "Count=\"4\""},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        table.Mark();
        c.call();
        ASSERT_EQ(1, table.CountOf("IndexDescriptorCursorFetchElements"));
        for (const char* text : c.present)
            EXPECT_NE(std::string::npos, body().find(text)) << body();
        for (const char* text : c.absent)
            EXPECT_EQ(std::string::npos, body().find(text)) << body();
    }

    // The filtered moves send the filter and never the match.
    table.Set("IndexDescriptorCursorMove", {"<IndexDescriptorCursorMoved StartEdgeStatus=\"cesBeforeEdge\" "
                                            "EndEdgeStatus=\"cesBeforeEdge\" ActualMoveCount=\"1\"/>"});
    table.Mark();
    // The match is given on purpose: the call accepts it, yet the request shows no trace of it.
    // The second call does the same with an empty filter, which is left out as in the fetches.
    cursor->MoveNext(Reliable(), 1, u"ber");
    cursor->MovePrev(Reliable(), 1, u"");
    const std::vector<std::string> moves = table.Bodies("IndexDescriptorCursorMove");
    ASSERT_EQ(2u, moves.size());
    EXPECT_NE(std::string::npos, moves[0].find("Filter=\"ber\""));
    EXPECT_EQ(std::string::npos, moves[1].find("Filter"));
    for (const std::string& move : moves)
        EXPECT_EQ(std::string::npos, move.find("Reliable")) << move;

    // A match of another class is refused before anything goes out.
    table.Mark();
    EXPECT_NE(std::string::npos, KelmarTest::RaisedText([&] {
                                     cursor->GetNextElements(inserter, Other(), 3, u"");
                                 }).find("pMatch.CanCast<KelmarIdx::MatchReliableIndexItemPtrC>()"));
    // The raised text quotes the failed check, and the two overloads name their parameter
    // differently, pMatch with a filter and match without. The text thus shows which overload
    // refused, and the line after next excludes the other one.
    const std::string alone = KelmarTest::RaisedText([&] { cursor->GetPrevElements(inserter, Other(), 3); });
    EXPECT_NE(std::string::npos, alone.find("match.CanCast<KelmarIdx::MatchReliableIndexItemPtrC>()"));
    EXPECT_EQ(std::string::npos, alone.find("pMatch"));
    const Holdwell::CoPtr<KelmarIdx::ITermHitCursor> hits = MakeDescriptor(kPersons)->GetTermHitsBegin();
    TermHits hitsGot;
    TermHitInserter hitInserter(&hitsGot);
    EXPECT_NE(std::string::npos, KelmarTest::RaisedText([&] {
                                     hits->GetNextElements(hitInserter, Other(), 1);
                                 }).find("match.CanCast<KelmarIdx::MatchReliableIndexItemPtrC>()"));
    EXPECT_EQ(0, table.CountOf("IndexDescriptorCursorFetchElements"));
    // Opening the hit cursor did send a request, but of another type, so both counts show that no
    // fetch left the client.
    EXPECT_EQ(0, table.CountOf("IndexTermHitCursorFetchElements"));
    table.Set("IndexTermHitCursorFetchElements", {"<TermHits EdgeStatus=\"cesAfterEdge\"/>"});
    // The hit cursor treats an empty match as the descriptor cursor does in its overload without a
    // filter: it asks for reliable items.
    hits->GetNextElements(hitInserter, Match(), 1);
    EXPECT_NE(std::string::npos,
              table.Bodies("IndexTermHitCursorFetchElements").at(0).find("ReliableDescriptorsOnly=\"true\""));
}

TEST_F(NetIndexScripted, ANegativeCountTakesAnswersUntilNoneIsLeft)
{
    const Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> cursor = DescriptorCursor();
    Descriptors got;
    DescriptorInserter inserter(&got);
    // An element from before the call. It must be gone afterwards, which the count of 5 instead of
    // 6 shows.
    got.Add(MakeDescriptor(kPersons, u"old"));
    // Three answers, the server saying by its edge status that more remain.
    table.Set("IndexDescriptorCursorFetchElements",
              {DescriptorBatch("cesBeforeEdge", {"a", "b"}, 1), DescriptorBatch("cesAtEdge", {"c", "d"}, 3),
               DescriptorBatch("cesAfterEdge", {"e"}, 5)});
    table.Mark();
    // cesBeforeEdge and cesAtEdge both lead to another request and cesAfterEdge ends the read.
    // Stopping at cesAtEdge would lose "e" and leave four elements.
    cursor->GetNextElements(inserter, -1);
    EXPECT_EQ(3, table.CountOf("IndexDescriptorCursorFetchElements"));
    ASSERT_EQ(5, got.Count());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(std::string(1, static_cast<char>('a' + i)), Narrow(got[i]->GetTermUnitText()));
    // Follows from the status of the last answer, cesAfterEdge. The two earlier answers said
    // otherwise and must have been overwritten.
    EXPECT_TRUE(cursor->AtEnd());

    // An answer that brings nothing while saying more remain ends the repetition.
    table.Set("IndexDescriptorCursorFetchElements",
              {DescriptorBatch("cesBeforeEdge", {"a"}), DescriptorBatch("cesBeforeEdge", {})});
    table.Mark();
    // The table would repeat the empty answer without end, so a loop that trusted the edge status
    // alone would never return. The one element left shows that the five of the previous read were
    // cleared as well.
    cursor->GetNextElements(inserter, -1);
    EXPECT_EQ(2, table.CountOf("IndexDescriptorCursorFetchElements"));
    EXPECT_EQ(1, got.Count());
}

TEST_F(NetIndexScripted, TheDescriptorsOfAFetchAnswerAsThoseMadeOneByOne)
{
    // The descriptors of one answer share its location and their section's reversed
    // flag; each answers as a descriptor made alone, its term unit with the excluded
    // symbols of its section where it has them.
    const KelmarIdx::TermUnit term(u"ABD", KelmarDef::ttText);
    // S1 is the plain case, S2 is reversed and S3 has excluded symbols.
    for (const std::string section : {"S1", "S2", "S3"}) {
        SCOPED_TRACE(section);
        table.Set("IndexDescriptorCursorFetchElements",
                  {"<Descriptors SectionID=\"" + section +
                   "\" SectionDisplayLabel=\"L\" ParentDescriptorID=\"4\" EdgeStatus=\"cesAfterEdge\">" +
                   Descriptor(1, "abc") + Descriptor(2, "abe") + "</Descriptors>"});
        Descriptors got;
        DescriptorInserter inserter(&got);
        // The cursor is a temporary and is released at the end of this statement, so the checks
        // below already run on descriptors without their cursor.
        DescriptorCursor()->GetNextElements(inserter, 2);
        ASSERT_EQ(2, got.Count());
        const KelmarIdx::DescriptorLocation location(KelmarIdx::SectionSpec(u"L", Wide(section)), 4);
        for (int i = 0; i < got.Count(); ++i) {
            // The lone descriptor has the ID 7 and the fetched ones 1 and 2, so IDs are not
            // compared here, just what follows from location and term.
            const Holdwell::CoPtr<KelmarIdx::IDescriptor> alone =
                MakeDescriptor(location, i == 0 ? u"abc" : u"abe");
            // Checked against the section itself and not just against the lone descriptor, for if
            // both were wrong in the same way the comparisons below would still agree.
            EXPECT_EQ(section == "S2", got[i]->IsReversed());
            EXPECT_EQ(section != "S3", got[i]->GetTermUnit().GetExcludeSymbols().AtEnd());
            EXPECT_EQ(alone->IsReversed(), got[i]->IsReversed());
            EXPECT_EQ(0, got[i]->CompareLocation(0x409, location));
            EXPECT_EQ(4, got[i]->GetParentDescriptorID());
            // With case ignored, ABD lies between abc and abe, so in plain order the two
            // descriptors fall on different sides of it and a constant result could not pass for
            // both.
            EXPECT_EQ(alone->SortCompareTermUnit(0x409, KelmarIdx::ccCaseInsensitive, term),
                      got[i]->SortCompareTermUnit(0x409, KelmarIdx::ccCaseInsensitive, term));
            EXPECT_EQ(alone->SearchCompareTermUnitPartial(0x409, KelmarIdx::ccCaseSensitive, term),
                      got[i]->SearchCompareTermUnitPartial(0x409, KelmarIdx::ccCaseSensitive, term));
        }
    }
}

TEST_F(NetIndexScripted, TheDescriptorsOfAnAnswerOutliveItAndEachOtherInAnyOrder)
{
    // The descriptors of one answer are made together; any of them kept beyond the
    // next fetch, the cursor and the others stays whole, whichever goes first.
    std::string body = "<Descriptors SectionID=\"S1\" EdgeStatus=\"cesBeforeEdge\">";
    for (int i = 1; i <= 5; ++i)
        body += Descriptor(i, "t" + std::to_string(i));
    table.Set("IndexDescriptorCursorFetchElements",
              {body + "</Descriptors>", DescriptorBatch("cesAfterEdge", {"z"})});
    Descriptors kept;
    {
        const Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> cursor = DescriptorCursor();
        Descriptors got;
        DescriptorInserter inserter(&got);
        cursor->GetNextElements(inserter, 5);
        ASSERT_EQ(5, got.Count());
        // Takes the descriptors 4, 2 and 5, out of order and with gaps. Those with the IDs 1 and 3
        // go with the next fetch, while their neighbours from the same answer are still in use.
        kept.Add(got[3]);
        kept.Add(got[1]);
        kept.Add(got[4]);
        // Clears got and fills it anew, so from here on the kept references are the last ones to
        // the old answer. The end of the block then takes the cursor away too.
        cursor->GetNextElements(inserter, 1);
        ASSERT_EQ(1, got.Count());
    }
    for (const int id : {4, 2, 5}) {
        SCOPED_TRACE(id);
        // The reference is taken before the entry is removed, otherwise RemoveAt would release the
        // last one. At the end of each turn this descriptor goes while the later ones remain, so
        // the three go in the order 4, 2, 5.
        const Holdwell::CoPtr<KelmarIdx::IDescriptor> descriptor = kept[0];
        kept.RemoveAt(0);
        EXPECT_EQ(id, descriptor->GetID());
        EXPECT_EQ("t" + std::to_string(id), Narrow(descriptor->GetTermUnitText()));
        EXPECT_EQ("S1", Narrow(descriptor->GetSectionID()));
    }
}

TEST_F(NetIndexScripted, DescriptorsAnswerFromWhatTheyHold)
{
    // The null parent and the reversed flags must come from the location and the client's
    // definitions, which the empty list of requests below confirms.
    table.Mark();
    const Holdwell::CoPtr<KelmarIdx::IDescriptor> top = MakeDescriptor(kPersons);
    EXPECT_TRUE(top->GetParentDescriptor().IsNull());
    EXPECT_FALSE(top->IsReversed());
    EXPECT_TRUE(MakeDescriptor(KelmarIdx::DescriptorLocation(KelmarIdx::SectionSpec(u"Rev", u"S2"), 0))
                    ->IsReversed());
    EXPECT_TRUE(table.Types().empty());

    const KelmarIdx::TermUnit upper(u"ABC", KelmarDef::ttText);
    EXPECT_EQ(0, top->SortCompareTermUnit(0x409, KelmarIdx::ccCaseInsensitive, upper));
    EXPECT_NE(0, top->SortCompareTermUnit(0x409, KelmarIdx::ccCaseSensitive, upper));
    // Both comparisons have to refuse a case mode outside those they know, here the value 2 forced
    // into the enumeration, instead of treating it as one of them.
    for (const auto& compare : std::vector<std::function<void()>>{
             [&] { top->SortCompareTermUnit(0x409, static_cast<KelmarIdx::ComparisonCaseEnum>(2), upper); },
             [&] {
                 top->SearchCompareTermUnitPartial(0x409, static_cast<KelmarIdx::ComparisonCaseEnum>(2),
                                                   upper);
             }})
        EXPECT_NE(std::string::npos,
                  KelmarTest::RaisedText(compare).find("comparisonCase == ccCaseSensitive"));
    // It is the creation that raises: the descriptor looks up its section at once, so one with an
    // unknown section never comes into being.
    EXPECT_NE(std::string::npos,
              KelmarTest::RaisedText([&] {
                  MakeDescriptor(KelmarIdx::DescriptorLocation(KelmarIdx::SectionSpec(u"X", u"NOPE"), 0));
              }).find("!pIndexSection.IsEmpty()"));

    // A leaf: the server opens no nested cursor.
    table.Set("IndexNestedDescriptorsCursorOpen", {"<IndexNestedDescriptorsCursor ID=\"-1\"/>"});
    // The ID -1 stands for no cursor on the server. The client still returns a cursor object, so
    // callers need no null check, and that object reads as being past the end of an empty range.
    // It keeps the section of its parent and names 7, the parent's ID, in its location.
    const Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> nested = top->GetNestedDescriptorsBegin();
    EXPECT_TRUE(nested->AtEnd());
    EXPECT_TRUE(nested->AtLast());
    EXPECT_FALSE(nested->AtFirst());
    EXPECT_FALSE(nested->AtStart());
    EXPECT_EQ(7, nested->GetLocation().GetParentDescriptorID());
    EXPECT_EQ("S1", Narrow(nested->GetLocation().GetSectionID()));

    const Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> cursor = DescriptorCursor();
    table.Mark();
    // The flag is kept on the client, and setting it sends nothing.
    cursor->SetFindBySortKey(true);
    EXPECT_TRUE(cursor->GetFindBySortKey());
    EXPECT_TRUE(table.Types().empty());
}

TEST_F(NetIndexScripted, AStubTermHitCursorIsEmpty)
{
    table.Set("IndexTermHitCursorOpen", {"<IndexTermHitCursor ID=\"-1\"/>"});
    // Even a request for the end position gives a usable object when the server opens no cursor.
    // The mark below comes after the opening, so the empty list at the end covers the calls on the
    // stub.
    const Holdwell::CoPtr<KelmarIdx::ITermHitCursor> stub = MakeDescriptor(kPersons)->GetTermHitsEnd();
    table.Mark();
    EXPECT_FALSE(stub->AtFirst());
    EXPECT_FALSE(stub->AtStart());
    EXPECT_TRUE(stub->AtEnd());
    EXPECT_TRUE(stub->AtLast());
    TermHits got;
    // A hit from before the call. The stub has nothing to deliver but must still clear the output,
    // or the caller would take the old hit for a result.
    got.Add(KelmarIdx::CreateTermHit());
    TermHitInserter inserter(&got);
    stub->GetNextElements(inserter, 5);
    EXPECT_EQ(0, got.Count());
    EXPECT_EQ(0, stub->MoveNext(3));
    EXPECT_TRUE(stub->PeekTermHit().IsNull());
    EXPECT_TRUE(stub->GetIndex().IsNull());
    EXPECT_TRUE(table.Types().empty());
}

TEST_F(NetIndexScripted, ClonesAreCursorsOfTheirOwnClosedAtTheirLastRelease)
{
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> cursor = DescriptorCursor();
    table.Set("IndexDescriptorCursorClone", {"<IndexDescriptorCursor CloneCursorID=\"c2\"/>"});
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> clone = cursor->CreateClone();
    // The clone takes its ID from CloneCursorID in the answer. Had it kept c1, two objects would
    // close the same server cursor and c2 would stay open.
    EXPECT_EQ("c2", Narrow(Holdwell::CoPtr<vosk::IObjectWithID>(clone)->GetID()));
    table.Mark();
    {
        // Shares the same client object, so its end lowers the reference count and sends nothing.
        const Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> second = cursor; // not the last
    }
    EXPECT_TRUE(table.Types().empty());
    // The original goes first and the clone is still in use, so the clone must not depend on it.
    // The order of the two releases is the order of the close requests checked below.
    cursor = Holdwell::CoPtr<KelmarIdx::IDescriptorCursor>();
    clone = Holdwell::CoPtr<KelmarIdx::IDescriptorCursor>();
    const std::vector<std::string> closes = table.Bodies("IndexDescriptorCursorClose");
    ASSERT_EQ(2u, closes.size());
    EXPECT_NE(std::string::npos, closes[0].find("ID=\"c1\""));
    EXPECT_NE(std::string::npos, closes[1].find("ID=\"c2\""));
}

TEST_F(NetIndexScripted, AfterTheIndexClosedItsCursorsLetItGoAndSendNothing)
{
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> cursor = DescriptorCursor();
    Holdwell::CoPtr<KelmarIdx::ITermHitCursor> hits = MakeDescriptor(kPersons)->GetTermHitsBegin();
    const Holdwell::CoPtr<KelmarIdx::IDescriptor> descriptor = MakeDescriptor(kPersons);
    index->Close();
    EXPECT_TRUE(hits->GetIndex().IsNull());
    // GetIndex_ belongs to the concrete class and not to the interface, hence the cast. By
    // reference it throws if the object is of another class.
    EXPECT_EQ(nullptr, dynamic_cast<KelmarNetCli::NetIndexDescriptorCursor&>(*cursor).GetIndex_());
    EXPECT_EQ(nullptr, dynamic_cast<KelmarNetCli::NetIndexDescriptor&>(*descriptor).GetIndex_());
    // A cursor without its index cannot answer and raises, in contrast to a stub cursor, which
    // answers as empty.
    EXPECT_NE(std::string::npos,
              KelmarTest::RaisedText([&] { cursor->AtEnd(); }).find("Attempt to dereference null pointer"));
    // Marked after Close so that CloseIndex is not counted. The cursors have no index left to send
    // their own close requests through, and their release must stay silent.
    table.Mark();
    cursor = Holdwell::CoPtr<KelmarIdx::IDescriptorCursor>();
    hits = Holdwell::CoPtr<KelmarIdx::ITermHitCursor>();
    EXPECT_TRUE(table.Types().empty());
}

// The descriptors of one answer share one hold on the index: each holds it as long as
// it lives, whichever goes first, and all let it go on the closing notice.
TEST_F(NetIndexScripted, TheDescriptorsOfOneAnswerHoldAndLetGoTheIndexTogether)
{
    const Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> cursor = DescriptorCursor();
    table.Set("IndexDescriptorCursorFetchElements", {DescriptorBatch("cesAfterEdge", {"a", "b", "c"})});
    Descriptors got;
    DescriptorInserter inserter(&got);
    cursor->GetNextElements(inserter, 3);
    ASSERT_EQ(3, got.Count());
    const auto held = [](const Holdwell::CoPtr<KelmarIdx::IDescriptor>& descriptor) {
        return dynamic_cast<KelmarNetCli::NetIndexDescriptor&>(*descriptor).GetIndex_();
    };
    Holdwell::CoPtr<KelmarIdx::IDescriptor> first = got[0], last = got[2];
    // The array holds references of its own, so it has to be emptied before the release of first
    // really ends that descriptor.
    got.RemoveAll();
    first = Holdwell::CoPtr<KelmarIdx::IDescriptor>(); // one of the answer gone before the others
    // A hold that went with the first descriptor to be released would already be null here,
    // although this one still needs the index.
    EXPECT_EQ(index.Get(), held(last));
    EXPECT_EQ("c", Narrow(last->GetTermUnitText()));
    index->Close();
    EXPECT_EQ(nullptr, held(last));
    EXPECT_NE(std::string::npos, KelmarTest::RaisedText([&] {
                                     last->GetSection();
                                 }).find("Attempt to dereference null pointer"));
}

TEST_F(NetIndexScripted, WhatHoldsTheIndexOutlivesTheCallersReference)
{
    table.Set(
        "IndexSectionCursorFetchElements",
        {"<Sections EdgeStatus=\"cesAfterEdge\"><Section ID=\"S1\" DisplayLabel=\"Persons\" Count=\"3\"/>"
         "</Sections>"});
    Holdwell::CoPtr<KelmarIdx::ISectionCursor> sections = index->GetSectionsBegin();
    Holdwell::CoPtr<KelmarIdx::ISection> section = sections->PeekSection();
    // Created directly with the ID q1, so no query task has to be played. The close request at the
    // end is still sent for it.
    Holdwell::CoPtr<KelmarIdx::IQueryCursor> hits(
        KelmarNetCli::NetIndexQueryCursor::Create(index.Get(), u"q1"));
    index = Holdwell::CoPtr<NetIndex>(); // the caller's and the index service's are gone
    table.Set("IndexSectionCursorGetEdgeStatus",
              {Edges("IndexSectionCursorInfo", "cesAtEdge", "cesBeforeEdge")});
    table.Set("IndexQueryCursorGetEdgeStatus", {"<IndexQueryCursorEdgeStatus AtEnd=\"true\"/>"});
    // Works through the hold that the section cursor has on the index, since the test has given up
    // its own reference.
    EXPECT_FALSE(sections->AtEnd());
    EXPECT_TRUE(hits->AtEnd());
    EXPECT_EQ("I1", Narrow(Holdwell::CoPtr<vosk::IObjectWithID>(section->GetIndex())->GetID()));
    table.Mark();
    section = Holdwell::CoPtr<KelmarIdx::ISection>();
    hits = Holdwell::CoPtr<KelmarIdx::IQueryCursor>();
    sections = Holdwell::CoPtr<KelmarIdx::ISectionCursor>();
    // The section sends nothing when it goes, as it has no counterpart on the server. The two
    // cursors close in the order of their release, and no CloseIndex follows although nothing in
    // the test holds the index any more.
    EXPECT_EQ((std::vector<std::string>{"IndexQueryCursorClose", "IndexSectionCursorClose"}), table.Types());
}

TEST_F(NetIndexScripted, SectionsAskTheirDescriptorsOverCursorsOfTheirOwn)
{
    const Holdwell::CoPtr<KelmarIdx::ISection> section = MakeSection();
    table.Set("IndexDescriptorCursorFindByTermUnit",
              {"<IndexDescriptorCursorFindByTermUnitResult Found=\"true\"/>"});
    table.Set("IndexDescriptorCursorFetchElements", {DescriptorBatch("cesBeforeEdge", {"Meier"}, 4)});
    table.Mark();
    Holdwell::CoPtr<KelmarIdx::IDescriptor> found;
    ASSERT_TRUE(section->FindDescriptor(KelmarIdx::TermUnit(u"Meier", KelmarDef::ttText),
                                        KelmarIdx::ccCaseInsensitive, false, found, false));
    // The find itself answers just yes or no. The descriptor comes from the fetch that follows,
    // hence the ID 4 from the batch, and the cursor is closed before the call returns.
    EXPECT_EQ(4, found->GetID());
    EXPECT_EQ((std::vector<std::string>{"IndexDescriptorCursorOpen", "IndexDescriptorCursorFindByTermUnit",
                                        "IndexDescriptorCursorFetchElements", "IndexDescriptorCursorClose"}),
              table.Types());
    // Reliability is found out by asking for reliable descriptors: the fetch brings one, so the
    // section counts as reliable.
    EXPECT_TRUE(Holdwell::CoPtr<KelmarIdx::IReliableIndexItem>(section)->IsReliable());
    EXPECT_NE(
        std::string::npos,
        table.Bodies("IndexDescriptorCursorFetchElements").back().find("ReliableDescriptorsOnly=\"true\""));

    // No cursor on the server: nothing found, nothing closed.
    table.Set("IndexDescriptorCursorOpen", {"<IndexDescriptorCursor ID=\"-1\"/>"});
    table.Mark();
    // Set beforehand to show that a failed search clears the output instead of leaving an old
    // descriptor in it.
    found = MakeDescriptor(kPersons);
    EXPECT_FALSE(section->FindDescriptor(KelmarIdx::TermUnit(u"Meier", KelmarDef::ttText),
                                         KelmarIdx::ccCaseInsensitive, false, found, false));
    EXPECT_TRUE(found.IsNull());
    EXPECT_FALSE(Holdwell::CoPtr<KelmarIdx::IReliableIndexItem>(section)->IsReliable());
    // One open request for the search and one for the reliability question. No close follows,
    // because with the ID -1 there is nothing on the server to close.
    EXPECT_EQ((std::vector<std::string>{"IndexDescriptorCursorOpen", "IndexDescriptorCursorOpen"}),
              table.Types());

    // Labels and types from the client's definition.
    EXPECT_EQ("", Narrow(section->GetDisplayLabel()));
    // S1 above answers with the empty label of its definition and not with the "Persons" it was
    // created with. A section without a definition still gets a readable label made from its ID,
    // whereas its type has no such substitute and raises.
    EXPECT_EQ("S9 (Unknown section)", Narrow(MakeSection(u"S9")->GetDisplayLabel()));
    EXPECT_NE(std::string::npos, KelmarTest::RaisedText([&] {
                                     MakeSection(u"S9")->GetType();
                                 }).find("!pIndexSection.IsEmpty()"));
}

// ---- server tasks ----

std::string Progress(int current, int max = 10)
{
    // With the default maximum, Progress(10) tells the client that the task is finished.
    // Progress(-1) stands for a task that the server does not know any more.
    return "<Progress Min=\"0\" Max=\"" + std::to_string(max) + "\" Current=\"" + std::to_string(current) +
           "\"/>";
}

// Each call numbers from the start again: three hits are DocInfoID 1 to 3 with the keys K0 to K2.
// Successive batches thus repeat the same hits, and sums such as 3 + 3 + 2 = 8 hold only because
// the cursor keeps repeated ones.
std::string Hits(int count, bool atEnd)
{
    std::string text = std::string("<DocumentHits AtEnd=\"") + (atEnd ? "true" : "false") +
                       "\" TruncateStatus=\"tsAllRequestedRange\">";
    for (int i = 0; i < count; ++i)
        text += "<DocumentHit DocInfoID=\"" + std::to_string(i + 1) + "\" DocKey=\"K" + std::to_string(i) +
                "\"/>";
    return text + "</DocumentHits>";
}

class Terminated : public Holdwell::UnknownImplBase, public vosk::IQueryTerminateStatus
{
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }
    // Set from the beginning, so a call that is given this status has to stop at the first place
    // where it looks.
    bool IsTerminated() const override { return true; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        return Holdwell::AnswerInterface<vosk::IQueryTerminateStatus>(iid, this, object) ? S_OK
                                                                                         : E_NOINTERFACE;
    }
};

// Written without braces, as the server sends it. The client's error text shows it within braces,
// which the tests add themselves.
const char* const kTask = "0b5c2a9e-6f1d-4c8e-9a7b-3d2e1f0a4b5c";

TEST_F(NetIndexScripted, AQueryCursorReadsItsHitsInBatchesOfATask)
{
    const Holdwell::CoPtr<KelmarIdx::IQueryCursor> cursor(
        KelmarNetCli::NetIndexQueryCursor::Create(index.Get(), u"q1"));
    // The fetch does not bring the hits. It starts a task, the client polls TaskStatus until that
    // is finished, then reads the batches with IndexQueryCursorFetchElements2 and ends the task
    // with TaskTerminate.
    table.Set("IndexQueryCursorFetchElements", {std::string("<Task ID=\"") + kTask + "\"/>"});
    table.Set("TaskStatus", {Progress(10)});
    // A count of 0 reads everything in batches of 1000. A positive one is split into at most 500:
    // 1200 gives 500, 500 and 200, counted by what was asked for, as each answer has just three
    // hits. A negative one reads no batch. The end state is 2 once the end is known, from the
    // answer or from an empty batch, and 1 in the other cases.
    const struct
    {
        int count;
        std::vector<std::string> answers;
        std::vector<std::string> counts; // of the batches
        int endState;
    } cases[] = {
        {0, {Hits(3, false), Hits(3, false), Hits(2, true)}, {"1000", "1000", "1000"}, 2},
        {1200, {Hits(3, false)}, {"500", "500", "200"}, 1},
        {500, {Hits(3, false)}, {"500"}, 1},
        {-1, {Hits(3, false)}, {}, 1},
        // A batch without hits and without the end ends a read of everything.
        {0, {Hits(2, false), Hits(0, false)}, {"1000", "1000"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        table.Set("IndexQueryCursorFetchElements2", c.answers);
        DocumentHits got;
        got.Add(KelmarIdx::CreateDocumentHit());
        DocumentHitInserter inserter(&got);
        table.Mark();
        const auto started = std::chrono::steady_clock::now();
        EXPECT_TRUE(cursor->GetElements(inserter, c.count, Holdwell::CoPtr<vosk::IQueryTerminateStatus>()));
        // The client waits about a second even when the first status already says finished. The
        // limit is a little lower to allow for clock differences. With five cases the test takes
        // nearly five seconds at least.
        EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(950));
        const std::vector<std::string> batches = table.Bodies("IndexQueryCursorFetchElements2");
        ASSERT_EQ(c.counts.size(), batches.size());
        for (std::size_t i = 0; i < batches.size(); ++i)
            EXPECT_NE(std::string::npos, batches[i].find("Count=\"" + c.counts[i] + "\"")) << batches[i];
        const std::string start = table.Bodies("IndexQueryCursorFetchElements").at(0);
        // Just the negative count is left out of the starting request. The 0 for everything is
        // sent.
        EXPECT_EQ(c.count < 0, start.find("Count=") == std::string::npos) << start;
        // The task is ended on the server after a successful read too, and exactly once.
        EXPECT_EQ(1, table.CountOf("TaskTerminate"));
        EXPECT_EQ(1, table.CountOf("TaskStatus"));
        EXPECT_EQ(c.endState, dynamic_cast<KelmarNetCli::NetIndexQueryCursor&>(*cursor).GetEndState_());
        if (c.count == 0 && c.endState == 2 && c.answers.size() == 3) {
            EXPECT_EQ(8, got.Count()); // only the hits of this call
        }
        table.Mark();
        if (c.endState == 2) {
            EXPECT_TRUE(cursor->AtEnd());
            // End state 2 lets AtEnd answer by itself. Any status request here would mean that the
            // cursor had not kept what the batches told it.
            EXPECT_EQ(0, table.CountOf("IndexQueryCursorGetEdgeStatus"));
        }
    }

    // A terminate status already set: no batch, the end, and the task ended.
    const Holdwell::CoPtr<vosk::IQueryTerminateStatus> stop(new Holdwell::UnknownImplT<Terminated>);
    DocumentHits got;
    DocumentHitInserter inserter(&got);
    table.Mark();
    // A stopped read still returns true, with the cursor at its end, whereas a stopped Query
    // returns false. The requests show that the status is looked at before the first poll, since
    // no TaskStatus is sent.
    EXPECT_TRUE(cursor->GetElements(inserter, 0, stop));
    EXPECT_EQ((std::vector<std::string>{"IndexQueryCursorFetchElements", "TaskTerminate"}), table.Types());
    EXPECT_EQ(2, dynamic_cast<KelmarNetCli::NetIndexQueryCursor&>(*cursor).GetEndState_());
}

TEST_F(NetIndexScripted, ATaskTheServerNoLongerKnowsEndsTheWait)
{
    table.Set("IndexQueryCursorFetchElements", {std::string("<Task ID=\"") + kTask + "\"/>"});
    table.Set("TaskStatus", {Progress(-1)});
    const Holdwell::CoPtr<KelmarIdx::IQueryCursor> cursor(
        KelmarNetCli::NetIndexQueryCursor::Create(index.Get(), u"q1"));
    DocumentHits got;
    DocumentHitInserter inserter(&got);
    table.Mark();
    // Without this check the client would poll for ever, since the table repeats the last status
    // and it never reaches the maximum.
    const std::string raised = KelmarTest::RaisedText(
        [&] { cursor->GetElements(inserter, 0, Holdwell::CoPtr<vosk::IQueryTerminateStatus>()); });
    EXPECT_NE(std::string::npos,
              raised.find(std::string("The document server no longer knows task {") + kTask + "}."))
        << raised;
    // The task is ended although the call raises, and no batch is requested from it.
    EXPECT_EQ((std::vector<std::string>{"IndexQueryCursorFetchElements", "TaskStatus", "TaskTerminate"}),
              table.Types());
}

// The query text is never evaluated, as the table answers by request type alone. A null status
// means a query that nobody stops.
Holdwell::CoPtrC<KelmarIdx::IIndexQuery> QueryOf(Holdwell::CoPtr<vosk::IQueryTerminateStatus> terminate)
{
    return Holdwell::CoPtrC<KelmarIdx::IIndexQuery>(KelmarIdx::IndexQuery::Create(
        u"[S1] = 'x'", Holdwell::CoPtr<IUnknown>(), KelmarIdx::ccCaseInsensitive, terminate, false));
}

TEST_F(NetIndexScripted, AQueryIsATaskEndedHoweverItEnds)
{
    table.Set("IndexQueryCursorOpen", {std::string("<Task ID=\"") + kTask + "\"/>"});
    Holdwell::CoPtr<KelmarIdx::IQueryCursor> cursor;

    // Stopped before the first poll.
    table.Mark();
    // Returns false and leaves the cursor null. The task was already started by the first request,
    // so it has to be ended even though it was never polled.
    EXPECT_FALSE(index->Query(
        QueryOf(Holdwell::CoPtr<vosk::IQueryTerminateStatus>(new Holdwell::UnknownImplT<Terminated>)),
        cursor));
    EXPECT_EQ((std::vector<std::string>{"IndexQueryCursorOpen", "TaskTerminate"}), table.Types());
    EXPECT_TRUE(cursor.IsNull());

    // A task the server no longer knows.
    table.Set("TaskStatus", {Progress(-1)});
    table.Mark();
    EXPECT_NE(std::string::npos,
              KelmarTest::RaisedText([&] {
                  index->Query(QueryOf(Holdwell::CoPtr<vosk::IQueryTerminateStatus>()), cursor);
              }).find(std::string("The document server no longer knows task {") + kTask + "}."));
    EXPECT_EQ((std::vector<std::string>{"IndexQueryCursorOpen", "TaskStatus", "TaskTerminate"}),
              table.Types());

    // Finished: a cursor when the server opened one.
    table.Set("TaskStatus", {Progress(10)});
    table.Set("IndexQueryCursorOpen2", {"<IndexQueryCursor Result=\"true\" ID=\"q7\"/>"});
    table.Mark();
    ASSERT_TRUE(index->Query(QueryOf(Holdwell::CoPtr<vosk::IQueryTerminateStatus>()), cursor));
    EXPECT_EQ("q7", Narrow(Holdwell::CoPtr<vosk::IObjectWithID>(cursor)->GetID()));
    // The task is ended after its result has been fetched with IndexQueryCursorOpen2, and the
    // cursor q7 lives on without it. Its own close request comes with the last release below.
    EXPECT_EQ((std::vector<std::string>{"IndexQueryCursorOpen", "TaskStatus", "IndexQueryCursorOpen2",
                                        "TaskTerminate"}),
              table.Types());
    table.Mark();
    cursor = Holdwell::CoPtr<KelmarIdx::IQueryCursor>();
    EXPECT_EQ(std::vector<std::string>{"IndexQueryCursorClose"}, table.Types());
}

} // namespace
