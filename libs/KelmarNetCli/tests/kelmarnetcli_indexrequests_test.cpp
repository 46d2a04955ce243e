// The descriptor-cursor, open-index and index look-up requests against the scripted
// peer: the bodies as the server receives them, the answers they accept and the
// errors they raise, and the two index proxies as far as these requests use them.
#include "kelmarnetcli_SessionTestSupport.h"

#include <kelmarnetcli_netindex.h>
#include <kelmarnetcli_netindexdescriptor.h>
#include <kelmarnetcli_request_indexdescriptorcursor_clone.h>
#include <kelmarnetcli_request_indexdescriptorcursor_close.h>
#include <kelmarnetcli_request_indexdescriptorcursor_fetchelements.h>
#include <kelmarnetcli_request_indexdescriptorcursor_findbytermunit.h>
#include <kelmarnetcli_request_indexdescriptorcursor_getedgestatus.h>
#include <kelmarnetcli_request_indexdescriptorcursor_move.h>
#include <kelmarnetcli_request_indexdescriptorcursor_open.h>
#include <kelmarnetcli_request_indexfinddescriptorbyid.h>
#include <kelmarnetcli_request_indexgetsectioncount.h>
#include <kelmarnetcli_request_indexnesteddescriptorscursor_open.h>
#include <kelmarnetcli_request_openindex.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_XMLDefReader.h>
#include <KelmarIdx_Hits.h>
#include <kelmar/testing/Files.h>

#include <vosk_Inserters.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace KelmarNetCliTest;
using KelmarNetCli::NetIndex;
using KelmarNetCli::NetIndexDescriptor;
namespace R = KelmarNetCli::Requests;
using Descriptors = vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IDescriptor>>;

const char* const kDefinitions = R"(<?xml version="1.0" encoding="UTF-8"?>
<kx:DefinitionSet xmlns:kx="http://kelmar.org/Kelmar/DefService/XMLSchema" Name="Indexing">
  <kx:Tags><kx:Tag ID="NUM"/><kx:Tag ID="TITLE" Size="100"/></kx:Tags>
  <kx:IndexDefs>
    <kx:IndexDef ID="IDX" MinTermLength="2" MaxTermLength="20">
      <kx:IndexSections><kx:IndexSection ID="S1" Delimiters=" "/></kx:IndexSections>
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

template <class Kind, class... A>
Holdwell::AutoPtr<Kind> Make(A&&... args)
{
    return Holdwell::AutoPtr<Kind>(
        new Holdwell::AutoObject<Kind, Holdwell::RefObject>(std::forward<A>(args)...));
}

// "id|section|label|parent|type|term|hits|nested|reliable"
std::string Shown(const Holdwell::CoPtr<KelmarIdx::IDescriptor>& d)
{
    const Holdwell::CoPtr<KelmarIdx::IReliableIndexItem> reliable(d);
    return std::to_string(d->GetID()) + "|" + Narrow(d->GetSectionID()) + "|" +
           Narrow(d->GetSectionDisplayLabel()) + "|" + std::to_string(d->GetParentDescriptorID()) + "|" +
           Narrow(KelmarDef::EnumToStringW(d->GetTermUnit().GetTermType())) + "|" +
           Narrow(d->GetTermUnitText()) + "|" + std::to_string(d->GetTermHitCount()) + "|" +
           std::to_string(d->GetNestedDescriptorCount()) + "|" + (reliable->IsReliable() ? "r" : "u");
}

// A client session connected to the scripted peer, with an index "I1" of the
// definition "IDX" opened through it; the peer answers every request after the logon
// with success around the text the test sets.
class IndexRequests : public ::testing::Test
{
protected:
    IndexRequests() : folder("kelmarnetcli-indexrequests")
    {
        KelmarTest::WriteFile(folder.Path("defs.xml"), kDefinitions);
        const KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(false);
        KelmarDef::XMLDefReader(false).ReadFromURL(Wide(folder.Path("defs.xml").string()), set);
        definitions = Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(set);
        server.SetScript(LogonScript());
        session = KelmarNetCli::Session::CreateSession();
        session->SetDefinitionSet(definitions);
        session->GetConnectionService_()->SetNetConnection(OpenAt(server));
        answer.emplace(server);
        answer->Set("<Index LCID=\"1031\" IndexDefID=\"IDX\"/>");
        index = NetIndex::Create();
        index->ConnectToRemoteIndex(session->GetServices(), u"I1");
    }

    // The body lines the server received for the request (sent with failures kept).
    std::string Sent(KelmarNetCli::ClientRequest& request)
    {
        const std::size_t before = server.Count();
        request.Execute(false);
        const std::vector<std::string> received = server.Received();
        EXPECT_EQ(before + 1, received.size());
        return received.size() > before ? BodyLines(received.back()) : "<nothing>";
    }

    // The request run against the answer: the text raised, or empty with the result.
    std::string Answered(KelmarNetCli::ClientRequest& request, const std::string& inner,
                         std::optional<bool>* result = nullptr)
    {
        answer->Set(inner);
        return KelmarTest::RaisedTextOr(
            [&] {
                const bool done = request.Execute(true);
                if (result)
                    *result = done;
            },
            "");
    }

    KelmarTest::TemporaryFolder folder;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions;
    ScriptedKelmarServer server;
    SessionPtr session;
    std::optional<Answering> answer;
    Holdwell::CoPtr<NetIndex> index;
};

const KelmarIdx::DescriptorLocation kPersons(KelmarIdx::SectionSpec(u"Persons", u"S1"), 0);

TEST_F(IndexRequests, TheTextBodiesAreWrittenAsTheyStand)
{
    using KelmarNet::cmvFirst, KelmarNet::cmvPrev, KelmarNet::cmvNext, KelmarNet::cmvLast;
    const NetIndex* i = index.Get();
    const struct
    {
        const char* name;
        Holdwell::AutoPtr<KelmarNetCli::ClientRequest> request;
        std::string body;
    } cases[] = {
        {"escaped id and filter",
         Make<R::IndexDescriptorCursorMove::Request>(i, u"c\"1<&", cmvNext, 3, u"a;b"),
         "  <IndexDescriptorCursorMove ID=\"c&quot;1&lt;&amp;\" MoveType=\"Next\" Count=\"3\" "
         "Filter=\"a&#x3b;b\"/>\r\n"},
        {"first by 0", Make<R::IndexDescriptorCursorMove::Request>(i, u"c1", cmvFirst, 0),
         "  <IndexDescriptorCursorMove ID=\"c1\" MoveType=\"First\" Count=\"0\"/>\r\n"},
        {"last by 0", Make<R::IndexDescriptorCursorMove::Request>(i, u"c1", cmvLast, 0),
         "  <IndexDescriptorCursorMove ID=\"c1\" MoveType=\"Last\" Count=\"0\"/>\r\n"},
        {"no count", Make<R::IndexDescriptorCursorMove::Request>(i, u"c1", cmvPrev, -1),
         "  <IndexDescriptorCursorMove ID=\"c1\" MoveType=\"Prev\"/>\r\n"},
        {"edge status",
         Make<R::IndexDescriptorCursorGetEdgeStatus::Request>(index->GetConnection().Get(), u"c1"),
         "  <IndexDescriptorCursorGetEdgeStatus ID=\"c1\"/>\r\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.body, Sent(*k.request));
    }

    // The move type's assertion ("m_MoveType == KelmarNet::cmvLast") guards a value
    // outside the four; the enumeration's range holds only those four, so no such value
    // can be made here without undefined behaviour.
}

TEST_F(IndexRequests, TheXMLBodiesCarryTheirAttributesInOrder)
{
    Descriptors target;
    vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDescriptor>> inserter(&target);
    const NetIndex* i = index.Get();
    using Fetch = R::IndexDescriptorCursorFetchElements::Request;
    const struct
    {
        const char* name;
        Holdwell::AutoPtr<KelmarNetCli::ClientRequest> request;
        std::string body;
    } cases[] = {
        {"fetch by 0", Make<Fetch>(i, u"c1", &inserter, 0, KelmarNet::cfmPeek, KelmarNet::cdiBackward, false),
         "  <IndexDescriptorCursorFetchElements ID=\"c1\" Direction=\"cdiBackward\" FetchMode=\"cfmPeek\" "
         "Count=\"0\"/>\r\n"},
        {"fetch, no count",
         Make<Fetch>(i, u"c1", &inserter, -1, KelmarNet::cfmGet, KelmarNet::cdiForward, false),
         "  <IndexDescriptorCursorFetchElements ID=\"c1\" Direction=\"cdiForward\" "
         "FetchMode=\"cfmGet\"/>\r\n"},
        {"fetch, reliable, filtered",
         Make<Fetch>(i, u"c1", &inserter, 5, KelmarNet::cfmGet, KelmarNet::cdiForward, true, u"x"),
         "  <IndexDescriptorCursorFetchElements ID=\"c1\" Direction=\"cdiForward\" FetchMode=\"cfmGet\" "
         "Count=\"5\" ReliableDescriptorsOnly=\"true\" Filter=\"x\"/>\r\n"},
        {"open on an empty section",
         Make<R::IndexDescriptorCursorOpen::Request>(i, KelmarIdx::DescriptorLocation(), KelmarNet::ocmEnd),
         "  <IndexDescriptorCursorOpen IndexID=\"I1\" SectionID=\"\" SectionDisplayLabel=\"\" "
         "Mode=\"ocmEnd\"/>\r\n"},
        {"nested open",
         Make<R::IndexNestedDescriptorsCursorOpen::Request>(
             i, KelmarIdx::DescriptorLocation(kPersons.GetSectionSpec(), 7),
             KelmarIdx::TermUnit(u"Meier", KelmarDef::ttText), KelmarNet::ocmBegin),
         "  <IndexNestedDescriptorsCursorOpen IndexID=\"I1\" SectionID=\"S1\" "
         "SectionDisplayLabel=\"Persons\" "
         "TermType=\"ttText\" TermValue=\"Meier\" Mode=\"ocmBegin\"/>\r\n"},
        {"find",
         Make<R::IndexDescriptorCursorFindByTermUnit::Request>(
             i, u"c1", KelmarIdx::TermUnit(u"42", KelmarDef::ttInteger), KelmarIdx::ccCaseSensitive, false,
             KelmarNet::cdiForward),
         "  <IndexDescriptorCursorFindByTermUnit ID=\"c1\" TermType=\"ttInteger\" TermValue=\"42\" "
         "Direction=\"cdiForward\" Partial=\"false\" ComparisonCase=\"ccCaseSensitive\"/>\r\n"},
        {"clone", Make<R::IndexDescriptorCursorClone::Request>(i, u"c1"),
         "  <IndexDescriptorCursorClone ID=\"c1\"/>\r\n"},
        {"close", Make<R::IndexDescriptorCursorClose::Request>(i, u"c1"),
         "  <IndexDescriptorCursorClose ID=\"c1\"/>\r\n"},
        {"open index", Make<R::OpenIndex::Request>(index->GetConnection().Get(), u"I1"),
         "  <OpenIndex IndexID=\"I1\"/>\r\n"},
        {"find by id", Make<R::IndexFindDescriptorByID::Request>(i, 12),
         "  <IndexFindDescriptorByID IndexID=\"I1\" DescriptorID=\"12\"/>\r\n"},
        {"section count", Make<R::IndexGetSectionCount::Request>(index->GetConnection().Get(), u"I1"),
         "  <IndexGetSectionCount IndexID=\"I1\"/>\r\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.body, Sent(*k.request));
    }
}

TEST_F(IndexRequests, TheFetchAnswerMakesDescriptorsInItsOrder)
{
    const std::string d1 = "<Descriptor TermType=\"ttText\" TermValue=\"Meier\" DescriptorID=\"4\"/>";
    const std::string d2 = "<Descriptor TermType=\"ttInteger\" TermValue=\"42\" DescriptorID=\"9\" "
                           "TermHitCount=\"3\" NestedDescriptorCount=\"2\" Reliable=\"false\"/>";
    const std::string d3 = "<Descriptor DescriptorID=\"11\" TermValue=\"Zorn\" TermType=\"ttAlphaNum\" "
                           "TermHitCount=\"1\"/>";
    const std::string head =
        "<Descriptors SectionID=\"S1\" SectionDisplayLabel=\"Persons\" EdgeStatus=\"cesAtEdge\">";
    const struct
    {
        const char* name;
        std::string inner;
        std::string raised;
        std::vector<std::string> descriptors;
        KelmarNet::CursorEdgeStatusEnum edge;
    } cases[] = {
        {"no descriptors",
         "<Descriptors SectionID=\"S1\" EdgeStatus=\"cesAfterEdge\"/>",
         "",
         {},
         KelmarNet::cesAfterEdge},
        {"three, in order",
         head + d1 + d2 + d3 + "</Descriptors>",
         "",
         {"4|S1|Persons|0|ttText|Meier|0|0|r", "9|S1|Persons|0|ttInteger|42|3|2|u",
          "11|S1|Persons|0|ttAlphaNum|Zorn|1|0|r"},
         KelmarNet::cesAtEdge},
        {"a parent and an unknown section",
         "<Descriptors SectionID=\"XX\" ParentDescriptorID=\"0x10\" EdgeStatus=\"cesBeforeEdge\">" + d1 +
             "</Descriptors>",
         "",
         {"4|XX||16|ttText|Meier|0|0|r"},
         KelmarNet::cesBeforeEdge},
        {"a descriptor first",
         d1,
         "Element 'Descriptor' is not valid as root element.",
         {},
         KelmarNet::cesUnknown},
        {"a descriptor in a descriptor",
         head + "<Descriptor TermType=\"ttText\" DescriptorID=\"1\">" + d1 + "</Descriptor></Descriptors>",
         "'Descriptor' element must have parent element of type 'Descriptors'.",
         {"1|S1|Persons|0|ttText||0|0|r"},
         KelmarNet::cesAtEdge},
        {"an unknown term type",
         head + "<Descriptor TermType=\"ttDate\" DescriptorID=\"1\"/></Descriptors>",
         "Attribute 'TermType' of element 'Descriptor' may not have value 'ttDate'.",
         {},
         KelmarNet::cesAtEdge},
        {"an id without digits",
         head + "<Descriptor TermType=\"ttText\" DescriptorID=\"x\"/></Descriptors>",
         "Attribute 'DescriptorID' of element 'Descriptor' may not have value 'x'.",
         {},
         KelmarNet::cesAtEdge},
        {"another attribute",
         head + "<Descriptor TermType=\"ttText\" DescriptorID=\"1\" Weight=\"2\"/></Descriptors>",
         "Unrecognized attribute 'Weight' of 'Descriptor' element.",
         {},
         KelmarNet::cesAtEdge},
        {"the third fails",
         head + d1 + d2 + "<Descriptor TermType=\"ttText\"/></Descriptors>",
         "Missing attribute 'DescriptorID' for element 'Descriptor'.",
         {"4|S1|Persons|0|ttText|Meier|0|0|r", "9|S1|Persons|0|ttInteger|42|3|2|u"},
         KelmarNet::cesAtEdge},
        {"no edge status",
         "<Descriptors SectionID=\"S1\"/>",
         "Missing attribute 'EdgeStatus' for element 'Descriptors'.",
         {},
         KelmarNet::cesUnknown},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Descriptors target;
        target.Add(Holdwell::CoPtr<KelmarIdx::IDescriptor>());
        target.Add(Holdwell::CoPtr<KelmarIdx::IDescriptor>());
        vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDescriptor>> inserter(&target);
        const auto fetch = Make<R::IndexDescriptorCursorFetchElements::Request>(
            index.Get(), u"c1", &inserter, 20, KelmarNet::cfmGet, KelmarNet::cdiForward, false);
        EXPECT_EQ(0, target.Count());
        std::optional<bool> result;
        const std::string raised = Answered(*fetch, k.inner, &result);
        if (k.raised.empty())
            EXPECT_EQ("", raised);
        else
            EXPECT_NE(std::string::npos, raised.find(k.raised)) << raised;
        EXPECT_EQ(k.raised.empty(), result.value_or(false));
        std::vector<std::string> shown;
        for (int n = 0; n < target.Count(); ++n)
            shown.push_back(Shown(target[n]));
        EXPECT_EQ(k.descriptors, shown);
        EXPECT_EQ(k.edge, fetch->GetEdgeStatus());
    }
}

TEST_F(IndexRequests, TheOtherCursorAnswers)
{
    const NetIndex* i = index.Get();
    const auto open = [&] {
        return Make<R::IndexDescriptorCursorOpen::Request>(i, kPersons, KelmarNet::ocmBegin);
    };
    const auto nested = [&] {
        return Make<R::IndexNestedDescriptorsCursorOpen::Request>(
            i, kPersons, KelmarIdx::TermUnit(u"M", KelmarDef::ttText), KelmarNet::ocmBegin);
    };
    const auto move = [&] {
        return Make<R::IndexDescriptorCursorMove::Request>(i, u"c1", KelmarNet::cmvNext, 5);
    };
    const auto edges = [&] {
        return Make<R::IndexDescriptorCursorGetEdgeStatus::Request>(index->GetConnection().Get(), u"c1");
    };
    const auto find = [&] {
        return Make<R::IndexDescriptorCursorFindByTermUnit::Request>(
            i, u"c1", KelmarIdx::TermUnit(u"M", KelmarDef::ttText), KelmarIdx::ccCaseInsensitive, true,
            KelmarNet::cdiForward);
    };

    auto o = open();
    EXPECT_EQ("", Answered(*o, "<IndexDescriptorCursor ID=\"c7\"/>"));
    EXPECT_TRUE(o->IsCursorOpened());
    EXPECT_EQ("c7", Narrow(o->GetCursorID()));
    o = open();
    EXPECT_EQ("", Answered(*o, "<IndexDescriptorCursor ID=\"-1\"/>"));
    EXPECT_FALSE(o->IsCursorOpened());
    EXPECT_EQ("", Narrow(o->GetCursorID()));
    o = open();
    EXPECT_NE(std::string::npos, Answered(*o, "<IndexDescriptorCursor ID=\"\"/>")
                                     .find("Missing attribute 'ID' for element 'IndexDescriptorCursor'."));
    auto n = nested();
    EXPECT_EQ("", Answered(*n, "<IndexNestedDescriptorsCursor ID=\"-1\"/>"));
    EXPECT_FALSE(n->IsCursorOpened());

    auto c = Make<R::IndexDescriptorCursorClone::Request>(i, u"c1");
    EXPECT_EQ("", Answered(*c, "<IndexDescriptorCursor CloneCursorID=\"c2\"/>"));
    EXPECT_EQ("c2", Narrow(c->GetCloneCursorID()));

    auto m = move();
    EXPECT_EQ(
        "", Answered(*m, "<IndexDescriptorCursorMoved ActualMoveCount=\"5\" StartEdgeStatus=\"cesAfterEdge\" "
                         "EndEdgeStatus=\"cesBeforeEdge\"/>"));
    EXPECT_EQ(5, m->GetActualMoveCount());
    EXPECT_EQ(KelmarNet::cesAfterEdge, m->GetStartEdgeStatus());
    EXPECT_EQ(KelmarNet::cesBeforeEdge, m->GetEndEdgeStatus());
    const struct
    {
        const char* name;
        std::function<Holdwell::AutoPtr<KelmarNetCli::ClientRequest>()> make;
        std::string inner;
        std::string raised;
    } failures[] = {
        {"move without a count", move,
         "<IndexDescriptorCursorMoved StartEdgeStatus=\"cesAtEdge\" EndEdgeStatus=\"cesAtEdge\"/>",
         "Missing attribute 'ActualMoveCount' for element 'IndexDescriptorCursorMoved'."},
        {"move without edges", move, "<IndexDescriptorCursorMoved ActualMoveCount=\"1\"/>",
         "Missing attribute 'EndEdgeStatus' for element 'IndexDescriptorCursorMoved'."},
        {"edges in capitals", edges,
         "<IndexDescriptorCursorInfo StartEdgeStatus=\"CESATEDGE\" EndEdgeStatus=\"cesAtEdge\"/>",
         "Attribute 'StartEdgeStatus' of element 'IndexDescriptorCursorInfo' may not have value "
         "'CESATEDGE'."},
        {"find with another attribute", find,
         "<IndexDescriptorCursorFindByTermUnitResult Found=\"true\" X=\"1\"/>",
         "Unrecognized attribute 'X' of 'IndexDescriptorCursorFindByTermUnitResult' element."},
        {"close with an error",
         [&] {
             return Holdwell::AutoPtr<KelmarNetCli::ClientRequest>(
                 Make<R::IndexDescriptorCursorClose::Request>(i, u"c1"));
         },
         "<Error Code=\"5\" Message=\"no such cursor\"/>", "no such cursor"},
    };
    for (const auto& k : failures) {
        SCOPED_TRACE(k.name);
        const auto request = k.make();
        EXPECT_NE(std::string::npos, Answered(*request, k.inner).find(k.raised));
    }

    auto e = edges();
    std::optional<bool> result;
    EXPECT_EQ(
        "",
        Answered(*e,
                 "<IndexDescriptorCursorInfo StartEdgeStatus=\"cesAtEdge\" EndEdgeStatus=\"cesAfterEdge\"/>",
                 &result));
    EXPECT_EQ(true, result);
    EXPECT_EQ(KelmarNet::cesAtEdge, e->GetStartEdgeStatus());
    EXPECT_EQ(KelmarNet::cesAfterEdge, e->GetEndEdgeStatus());
    auto f = find();
    EXPECT_EQ("", Answered(*f, "<IndexDescriptorCursorFindByTermUnitResult Found=\"yes\"/>"));
    EXPECT_TRUE(f->GetFound());

    // A closed connection sends nothing: false, code 22, no error raised.
    index->GetConnection()->Close(KelmarNetCli::crNormal);
    auto closed = edges();
    EXPECT_FALSE(closed->Execute(true));
    EXPECT_EQ(22, closed->_GetErrorCode());
}

TEST_F(IndexRequests, OpeningAndLookingUpTheIndex)
{
    EXPECT_TRUE(index->IsOpen());
    EXPECT_EQ("IDX", Narrow(index->GetIndexDefID()));
    EXPECT_FALSE(index->GetIndexDef().IsNull());
    EXPECT_EQ(definitions->GetLanguage(), index->GetLanguage());
    EXPECT_EQ("I1", Narrow(index->GetID()));

    const struct
    {
        const char* name;
        std::string inner;
        std::string raised;
    } opens[] = {
        {"hexadecimal language", "<Index LCID=\"0x407\" IndexDefID=\"IDX\"/>", ""},
        {"no language", "<Index IndexDefID=\"IDX\"/>", "Missing attribute 'LCID' for element 'Index'."},
        {"empty definition id", "<Index LCID=\"1031\" IndexDefID=\"\"/>",
         "Missing attribute 'IndexDefID' for element 'Index'."},
        {"another attribute", "<Index LCID=\"1031\" IndexDefID=\"IDX\" Name=\"x\"/>",
         "Unrecognized attribute 'Name' of 'Index' element."},
    };
    for (const auto& k : opens) {
        SCOPED_TRACE(k.name);
        const auto request = Make<R::OpenIndex::Request>(index->GetConnection().Get(), u"I1");
        const std::string raised = Answered(*request, k.inner);
        if (k.raised.empty()) {
            EXPECT_EQ("", raised);
            EXPECT_EQ("IDX", Narrow(request->GetIndexDefID()));
        } else {
            EXPECT_NE(std::string::npos, raised.find(k.raised)) << raised;
        }
    }

    answer->Set("<IndexFindDescriptorByID Result=\"false\"/>");
    Holdwell::CoPtr<KelmarIdx::IDescriptor> found =
        NetIndexDescriptor::Create(index.Get(), 1, kPersons, KelmarIdx::TermUnit(), 0, 0, true);
    EXPECT_FALSE(index->FindDescriptorByID(3, found));
    EXPECT_TRUE(found.IsNull());
    answer->Set(
        "<IndexFindDescriptorByID Result=\"true\"><IndexDescriptor SectionID=\"S1\" TermType=\"ttText\" "
        "TermValue=\"Meier\"/></IndexFindDescriptorByID>");
    EXPECT_TRUE(index->FindDescriptorByID(3, found));
    EXPECT_EQ("3|S1||0|ttText|Meier|0|0|r", Shown(found));
    answer->Set(
        "<IndexFindDescriptorByID Result=\"1\"><IndexDescriptor SectionID=\"S1\" SectionDisplayLabel=\"P\" "
        "ParentDescriptorID=\"2\" TermType=\"ttFloat\" TermValue=\"1.5\" TermHitCount=\"4\" "
        "DescriptorCount=\"6\" Reliable=\"no\"/></IndexFindDescriptorByID>");
    EXPECT_TRUE(index->FindDescriptorByID(8, found));
    EXPECT_EQ("8|S1|P|2|ttFloat|1.5|4|6|u", Shown(found));

    const struct
    {
        const char* name;
        std::string inner;
        std::string raised;
    } lookups[] = {
        {"descriptor outermost", "<IndexDescriptor SectionID=\"S1\" TermType=\"ttText\"/>",
         "Element 'IndexDescriptor' is not valid as root element."},
        {"descriptor elsewhere",
         "<IndexFindDescriptorByID Result=\"true\"><IndexDescriptor SectionID=\"S1\" TermType=\"ttText\">"
         "<IndexDescriptor SectionID=\"S1\" "
         "TermType=\"ttText\"/></IndexDescriptor></IndexFindDescriptorByID>",
         "'IndexDescriptor' element must have parent element of type 'IndexFindDescriptorByID'."},
        {"no result", "<IndexFindDescriptorByID/>",
         "Missing attribute 'Result' for element 'IndexFindDescriptorByID'."},
        {"another attribute",
         "<IndexFindDescriptorByID Result=\"true\"><IndexDescriptor SectionID=\"S1\" TermType=\"ttText\" "
         "Weight=\"1\"/></IndexFindDescriptorByID>",
         "Unrecognized attribute 'Weight' of 'IndexDescriptor' element."},
    };
    for (const auto& k : lookups) {
        SCOPED_TRACE(k.name);
        answer->Set(k.inner);
        EXPECT_NE(std::string::npos,
                  KelmarTest::RaisedText([&] { index->FindDescriptorByID(1, found); }).find(k.raised));
    }

    answer->Set("<IndexSectionCount Value=\"4294967296\"/>");
    EXPECT_EQ(4294967296LL, index->GetSectionCount());
}

TEST_F(IndexRequests, TheDescriptorProxyIsTheMatchersReliableItem)
{
    const Holdwell::CoPtr<vosk::_IMatch> match = KelmarIdx::CreateMatchReliableIndexItem();
    for (const bool reliable : {true, false}) {
        const Holdwell::CoPtr<KelmarIdx::IDescriptor> descriptor(NetIndexDescriptor::Create(
            index.Get(), 1, kPersons, KelmarIdx::TermUnit(u"M", KelmarDef::ttText), 0, 0, reliable));
        EXPECT_EQ(reliable, match->Match(Holdwell::CoPtrC<IUnknown>(descriptor)));
    }
    const Holdwell::CoPtr<KelmarIdx::IDescriptor> descriptor(
        NetIndexDescriptor::Create(index.Get(), 1, kPersons, KelmarIdx::TermUnit(), 0, 0, true));
    EXPECT_NE(std::string::npos, KelmarTest::RaisedText([&] {
                                     descriptor->GetTermHitsBegin();
                                 }).find("NetIndexDescriptor::GetTermHitsBegin - not implemented."));
}

} // namespace
