// The descriptor-cursor, open-index and index look-up requests against the scripted
// peer: the bodies as the server receives them, the answers they accept and the
// errors they raise, and the two index proxies as far as these requests use them.
#include "kelmarnetcli_SessionTestSupport.h"

#include <kelmarnetcli_netindex.h>
#include <kelmarnetcli_netindexdescriptor.h>
#include <kelmarnetcli_netindexsection.h>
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
#include <kelmarnetcli_request_indexquerycursor_close.h>
#include <kelmarnetcli_request_indexquerycursor_fetchelements.h>
#include <kelmarnetcli_request_indexquerycursor_fetchelements2.h>
#include <kelmarnetcli_request_indexquerycursor_getedgestatus.h>
#include <kelmarnetcli_request_indexquerycursor_open.h>
#include <kelmarnetcli_request_indexquerycursor_open2.h>
#include <kelmarnetcli_request_indexsectioncursor_clone.h>
#include <kelmarnetcli_request_indexsectioncursor_close.h>
#include <kelmarnetcli_request_indexsectioncursor_fetchelements.h>
#include <kelmarnetcli_request_indexsectioncursor_find.h>
#include <kelmarnetcli_request_indexsectioncursor_getedgestatus.h>
#include <kelmarnetcli_request_indexsectioncursor_move.h>
#include <kelmarnetcli_request_indexsectioncursor_open.h>
#include <kelmarnetcli_request_indextermhitcursor_clone.h>
#include <kelmarnetcli_request_indextermhitcursor_close.h>
#include <kelmarnetcli_request_indextermhitcursor_fetchelements.h>
#include <kelmarnetcli_request_indextermhitcursor_getedgestatus.h>
#include <kelmarnetcli_request_indextermhitcursor_move.h>
#include <kelmarnetcli_request_indextermhitcursor_open.h>
#include <kelmarnetcli_request_openindex.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_XMLDefReader.h>
#include <KelmarIdx_Hits.h>
#include <KelmarIdx_IndexProxies.h>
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

// One index definition IDX with the single section S1, and a document type whose title goes into
// that section. The scripted answers have to use these two names where the client looks them up;
// the section has no display label.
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

// The result is meant for comparing and printing. Characters outside the narrow encoding may not
// survive, so the test that feeds UTF-8 terms compares code units as well.
std::string Narrow(const WStr& text)
{
    return Text(Str(text));
}

// The request is reference counted and lives as long as a returned pointer to it. The arguments
// are forwarded as they are, so raw pointers to an index, a connection or an inserter must stay
// valid while the request is in use.
template <class Kind, class... A>
Holdwell::AutoPtr<Kind> Make(A&&... args)
{
    return Holdwell::AutoPtr<Kind>(
        new Holdwell::AutoObject<Kind, Holdwell::RefObject>(std::forward<A>(args)...));
}

// "id|section|label|parent|type|term|hits|nested|reliable"
std::string Shown(const Holdwell::CoPtr<KelmarIdx::IDescriptor>& d)
{
    // Reliability is not part of IDescriptor; it is asked through a second interface of the same
    // object. A descriptor with just a type, a term and the id 4 in section S1 labelled Persons
    // shows as "4|S1|Persons|0|ttText|Meier|0|0|r".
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
    // The steps depend on each other. The logon script has to be in place before OpenAt connects,
    // the standing answers take over after the logon, and the answer that describes the index has
    // to be set before ConnectToRemoteIndex asks for it. That answer stays in force until a test
    // sets another.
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
        // The standing answer seldom fits the request under test, so the request runs with false
        // and a refused answer does not raise; what was sent is all that counts here. Exactly one
        // request must arrive. If none did, "<nothing>" is returned, so the body of an earlier
        // request is not compared by mistake.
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
        // The result is written only when Execute returns. After a raised error the optional stays
        // empty, and the callers' value_or(false) treats that like a failed request. An empty
        // return text means that nothing was raised.
        answer->Set(inner);
        return KelmarTest::RaisedTextOr(
            [&] {
                const bool done = request.Execute(true);
                if (result)
                    *result = done;
            },
            "");
    }

    // Members are destroyed from the last to the first: the index is released before the answers,
    // the session and the server it talks to.
    KelmarTest::TemporaryFolder folder;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions;
    ScriptedKelmarServer server;
    SessionPtr session;
    // Optional because it can be built only in the constructor's body, once the logon has used up
    // the script.
    std::optional<Answering> answer;
    Holdwell::CoPtr<NetIndex> index;
};

// The label comes first and the section id second; 0 means no parent descriptor.
const KelmarIdx::DescriptorLocation kPersons(KelmarIdx::SectionSpec(u"Persons", u"S1"), 0);

TEST_F(IndexRequests, TheTextBodiesAreWrittenAsTheyStand)
{
    using KelmarNet::cmvFirst, KelmarNet::cmvPrev, KelmarNet::cmvNext, KelmarNet::cmvLast;
    // A plain pointer for the constructors below; the fixture's index outlives the requests made
    // from it.
    const NetIndex* i = index.Get();
    // A count of -1 leaves the Count attribute out, while 0 is a real value and is written, also
    // for First and Last. The cursor id is escaped with named entities; in the filter the
    // semicolon becomes the character reference &#x3b;. The filter attribute is absent when no
    // filter is given.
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
    // The requests were all built with the table and are sent here one by one; the trace names the
    // case in a failure message.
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
    // The fetch requests need somewhere to put descriptors. The array stands before the inserter
    // that points at it, and both outlive the table; its content is of no interest here.
    Descriptors target;
    vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDescriptor>> inserter(&target);
    const NetIndex* i = index.Get();
    using Fetch = R::IndexDescriptorCursorFetchElements::Request;
    // Optional attributes appear only when they say something: Count unless it is -1,
    // ReliableDescriptorsOnly when it is true, Filter when one is given. The section attributes
    // are written even when empty. The nested open sends the section and the term of the parent,
    // but not the parent id 7 that its location carries. Since whole bodies are compared, the
    // order of the attributes is fixed too.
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
    // The three differ in what they leave out. Without counts a descriptor has 0 hits and 0 nested
    // descriptors, and without Reliable it counts as reliable. The third has its attributes in
    // another order, which must make no difference.
    const std::string d1 = "<Descriptor TermType=\"ttText\" TermValue=\"Meier\" DescriptorID=\"4\"/>";
    const std::string d2 = "<Descriptor TermType=\"ttInteger\" TermValue=\"42\" DescriptorID=\"9\" "
                           "TermHitCount=\"3\" NestedDescriptorCount=\"2\" Reliable=\"false\"/>";
    const std::string d3 = "<Descriptor DescriptorID=\"11\" TermValue=\"Zorn\" TermType=\"ttAlphaNum\" "
                           "TermHitCount=\"1\"/>";
    // The section and its label stand once on the outer element and are passed on to the
    // descriptors inside it.
    const std::string head =
        "<Descriptors SectionID=\"S1\" SectionDisplayLabel=\"Persons\" EdgeStatus=\"cesAtEdge\">";
    // Descriptors are handed over one at a time while the answer is read. A failure at the third
    // leaves the first two in the target, and the edge status, read from the outer element, is
    // kept as well. A caller therefore cannot take a filled target as a sign of success.
    const struct
    {
        const char* name;
        std::string inner;
        // Part of the expected error text; empty means that the answer has to be accepted.
        std::string raised;
        // What the target holds afterwards, including descriptors made before a failure. The
        // parent id "0x10" of one case is read as hexadecimal and shows as 16.
        std::vector<std::string> descriptors;
        // Stays cesUnknown when the outer element is refused or is not the expected one.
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
        {"a parent",
         "<Descriptors SectionID=\"S1\" ParentDescriptorID=\"0x10\" EdgeStatus=\"cesBeforeEdge\">" + d1 +
             "</Descriptors>",
         "",
         {"4|S1||16|ttText|Meier|0|0|r"},
         KelmarNet::cesBeforeEdge},
        // A descriptor is made only of a section the client's definition knows.
        {"an unknown section",
         "<Descriptors SectionID=\"XX\" EdgeStatus=\"cesBeforeEdge\">" + d1 + "</Descriptors>",
         "!pIndexSection.IsEmpty()",
         {},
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
        // Two null entries are put in first so that the check after the next statement means
        // something: constructing the request already empties the target, before anything is sent.
        target.Add(Holdwell::CoPtr<KelmarIdx::IDescriptor>());
        target.Add(Holdwell::CoPtr<KelmarIdx::IDescriptor>());
        vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDescriptor>> inserter(&target);
        const auto fetch = Make<R::IndexDescriptorCursorFetchElements::Request>(
            index.Get(), u"c1", &inserter, 20, KelmarNet::cfmGet, KelmarNet::cdiForward, false);
        EXPECT_EQ(0, target.Count());
        std::optional<bool> result;
        const std::string raised = Answered(*fetch, k.inner, &result);
        // An exact comparison for success, a search for part of the text for failures, since the
        // raised text may hold more than the part given in the table.
        if (k.raised.empty())
            EXPECT_EQ("", raised);
        else
            EXPECT_NE(std::string::npos, raised.find(k.raised)) << raised;
        // Success and a returned true have to go together; a raised error leaves the optional
        // empty and counts as false.
        EXPECT_EQ(k.raised.empty(), result.value_or(false));
        std::vector<std::string> shown;
        for (int n = 0; n < target.Count(); ++n)
            shown.push_back(Shown(target[n]));
        EXPECT_EQ(k.descriptors, shown);
        EXPECT_EQ(k.edge, fetch->GetEdgeStatus());
    }
}

// Each body is read twice, once with the parser forced and once with the shortcut for the server's
// own form allowed. Both readings must agree in errors, edge status and descriptors, so the
// shortcut may decline a text but must not read it differently.
TEST_F(IndexRequests, AFetchAnswerInTheServersFormOrNotReadsAlikeParsedOrNot)
{
    // The response names the request it answers, so the test fixes the id and gives it to each
    // request before reading. The second id belongs to the case of an answer to some other
    // request.
    const Vexbind::COMID id(WStr(u"6A1E3C52-9B0D-4F47-8E21-3D5C7A90B1F4"));
    const Vexbind::COMID otherID(WStr(u"00000000-0000-0000-0000-000000000001"));
    const std::string idText = Text(Str(id.GetString()));
    const std::string head = "<Response RequestID=\"" + idText + "\" Result=\"Success\">";
    const std::string tail = "</Response>";
    const std::string open =
        "<Descriptors SectionID=\"S1\" SectionDisplayLabel=\"Persons\" EdgeStatus=\"cesBeforeEdge\">";
    // Puts attributes into a descriptor element exactly as given, with no check or escaping, so
    // that faulty forms can be written too.
    const auto d = [](const std::string& attributes) { return "<Descriptor " + attributes + "/>"; };
    const std::string d1 = d("TermType=\"ttText\" TermValue=\"Meier\" DescriptorID=\"4\"");
    // The attributes stand in the order the shortcut expects, NestedDescriptorCount before
    // TermHitCount. A case below has the two exchanged and has to go through the parser.
    const std::string d2 =
        d("TermType=\"ttInteger\" TermValue=\"42\" DescriptorID=\"9\" NestedDescriptorCount=\"2\" "
          "TermHitCount=\"3\" Reliable=\"false\"");
    // Within this test the name hides the fixture's member for standing answers; nothing is sent
    // to the peer here.
    const auto answer = [&](const std::string& inner) {
        return head + open + inner + "</Descriptors>" + tail;
    };
    // The varied descriptor follows a good one. By then the shortcut has already taken a
    // descriptor, so these cases also check that declining halfway leaves no extra descriptor in
    // the target.
    const auto one = [&](const std::string& attributes) { return answer(d1 + d(attributes)); };
    // The code units of a text, which the narrowed texts of Shown do not all keep.
    const auto Units = [](const WStr& text) {
        // Writes the units as decimal numbers, "M" as " 77," and the character of the bytes C3 9C
        // as " 220,". The leading space separates the texts that are joined later, also when one
        // of them is empty.
        std::string units = " ";
        for (int i = 0; i < text.Length(); ++i)
            units += std::to_string(static_cast<unsigned>(text[i])) + ',';
        return units;
    };
    // For terms with unusual bytes: they go into the term value as they are, in an otherwise
    // regular descriptor.
    const auto text = [&](const std::string& term) {
        return d("TermType=\"ttText\" TermValue=\"" + term + "\" DescriptorID=\"5\"");
    };
    // Numbers pass the shortcut with one to nine digits and without sign, leading zero or
    // hexadecimal form: 0 and 123456789 do, while 007, -3, 0x1F and 1234567890 go to the parser.
    // Attributes must be in the expected order with one space between them and double quotes
    // around the values. White space is accepted between elements and after the response, but not
    // inside a tag or ahead of the response. An unknown section passes as long as no descriptor
    // has to be made of it.
    const struct
    {
        // Some literals are cut in two after a byte escape because a hexadecimal digit follows.
        // Written together, \x9F and the letter e would be taken as the single escape \x9Fe, which
        // does not fit into a char.
        std::string body;
        // False says which way the text is read, not that it is refused. A descriptor with its id
        // ahead of its type is false here, though the parser accepts that order. Malformed UTF-8,
        // escaped characters and broken tags are false as well, which leaves the parser to decide
        // on the error.
        bool plain; // in the server's form, taken without the parser
    } cases[] = {
        {answer(d1 + d2), true},
        {head + "\r\n  " + open + "\n    " + d1 + "\n    " + d2 + "\n  </Descriptors>\r\n" + tail + "\r\n",
         true},
        {head + "<Descriptors SectionID=\"S1\" SectionDisplayLabel=\"\" EdgeStatus=\"cesAfterEdge\"/>" + tail,
         true},
        {head + "<Descriptors SectionID=\"S1\" EdgeStatus=\"cesAtEdge\"></Descriptors>" + tail, true},
        {head +
             "<Descriptors SectionID=\"S1\" SectionDisplayLabel=\"a b\" ParentDescriptorID=\"7\" "
             "EdgeStatus=\"cesUnknown\">" +
             d2 + "</Descriptors>" + tail,
         true},
        {head + "<Descriptors SectionID=\"S9\" EdgeStatus=\"cesAfterEdge\"/>" + tail, true}, // no descriptor
        {one("TermType=\"ttAlphaNum\" DescriptorID=\"0\""), true},
        {one("TermType=\"ttFloat\" TermValue=\"\" DescriptorID=\"123456789\" TermHitCount=\"1\""), true},
        {one("TermType=\"ttTimeRange\" TermValue=\"1900 1910\" DescriptorID=\"5\" "
             "NestedDescriptorCount=\"0\" "
             "Reliable=\"true\""),
         true},
        // Near misses and faults: what the parser makes of them.
        {head + "<Descriptors SectionID=\"S9\" EdgeStatus=\"cesAfterEdge\">" + d1 + "</Descriptors>" + tail,
         false},
        {one("TermType=\"ttText\" DescriptorID=\"5\" TermHitCount=\"3\" NestedDescriptorCount=\"2\""), false},
        {one("DescriptorID=\"5\" TermType=\"ttText\""), false},
        {one("TermType=\"ttText\" DescriptorID=\"007\""), false},
        {one("TermType=\"ttText\" DescriptorID=\"-3\""), false},
        {one("TermType=\"ttText\" DescriptorID=\"1234567890\""), false},
        {one("TermType=\"ttText\" DescriptorID=\"0x1F\""), false},
        {one("TermType=\"ttText\" DescriptorID=\"12a\""), false},
        {one("TermType=\"ttText\" DescriptorID=\"\""), false},
        {one("TermType=\"ttText\""), false},
        {one("TermType=\"ttText\" DescriptorID=\"5\" TermHitCount=\"\""), false},
        {one("TermType=\"ttText\" DescriptorID=\"5\" Reliable=\"no\""), false},
        {one("TermType=\"ttText\" DescriptorID=\"5\" Reliable=\"FALSE\""), false},
        {one("TermType=\"ttText\" DescriptorID=\"5\" Reliable=\"\""), false},
        {one("TermType=\"ttDate\" DescriptorID=\"5\""), false},
        {one("TermType=\"TTTEXT\" DescriptorID=\"5\""), false},
        {one("TermType=\"\" DescriptorID=\"5\""), false},
        {one("TermType=\"ttText\" TermValue=\"a&amp;b\" DescriptorID=\"5\""), false},
        // Names off by one byte, first, inside or last, shorter or longer than eight.
        {one("TermTypf=\"ttText\" DescriptorID=\"5\""), false},
        {one("XermType=\"ttText\" DescriptorID=\"5\""), false},
        {one("TermType=\"ttText\" TermValuf=\"a\" DescriptorID=\"5\""), false},
        {one("TermType=\"ttText\" DescriptorIE=\"5\""), false},
        {one("TermType=\"ttText\" DescriptorXD=\"5\""), false},
        {one("TermType=\"ttText\" DescriptorID=\"5\" NestedDescriptorCounu=\"2\""), false},
        {one("TermType=\"ttText\" DescriptorID=\"5\" NestedDesXriptorCount=\"2\""), false},
        {one("TermType=\"ttText\" DescriptorID=\"5\" TermHitCounT=\"3\""), false},
        {one("TermType=\"ttText\" DescriptorID=\"5\" Reliablf=\"true\""), false},
        {answer(d1 + "<Descriptos TermType=\"ttText\" DescriptorID=\"5\"/>"), false},
        // Short tokens off by one byte: a type beside the one before it, flags.
        {answer(d1 + d("TermType=\"ttTexx\" DescriptorID=\"5\"")), false},
        {answer(d1 + d("TermType=\"xtText\" DescriptorID=\"5\"")), false},
        {answer(d1 + d("TermType=\"ttTex\" DescriptorID=\"5\"")), false},
        {one("TermType=\"ttText\" DescriptorID=\"5\" Reliable=\"trux\""), false},
        {one("TermType=\"ttText\" DescriptorID=\"5\" Reliable=\"xrue\""), false},
        {one("TermType=\"ttText\" DescriptorID=\"5\" Reliable=\"falsx\""), false},
        {one("TermType=\"ttText\" DescriptorID=\"5\" Reliable=\"fals\""), false},
        {answer(d1 + "<Descriptor TermType=\"ttText\" DescriptorID=\"5\"/ >"), false},
        {head + "<Descriptors SectionID=\"S1\" EdgeStatuX=\"cesAtEdge\"/>" + tail, false},
        {head + "<Descriptors SectionIE=\"S1\" EdgeStatus=\"cesAtEdge\"/>" + tail, false},
        // UTF-8 of the characters the writer puts out as they stand, and others.
        {one("TermType=\"ttText\" TermValue=\"\xC3\x9C\" DescriptorID=\"5\""), true},
        {head +
             "<Descriptors SectionID=\"S1\" SectionDisplayLabel=\"Stra\xC3\x9F"
             "e\" EdgeStatus=\"cesAtEdge\">" +
             text("Z\xC3\xBC"
                  "rich \xE2\x82\xAC \xF0\x9D\x84\x9E \xC2\xA0 \xEF\xBF\xBD \xEE\x80\x80 \xED\x9F\xBF") +
             "</Descriptors>" + tail,
         true},
        {head + "<Descriptors SectionID=\"S\xC3\xBC\" EdgeStatus=\"cesAtEdge\"/>" + tail, true},
        {answer(text("a\xC2\x85")), false}, // a C1 control
        {answer(text("a\xC0\x80")), false}, // not the shortest form
        {answer(text("a\xC1\xBF")), false},
        {answer(text("a\xE0\x80\x80")), false},
        {answer(text("a\xF0\x80\x80\x80")), false},
        {answer(text("a\xED\xA0\x80")), false}, // a surrogate
        {answer(text("a\xEF\xBF\xBE")), false}, // no character
        {answer(text("a\xEF\xBF\xBF")), false},
        {answer(text("a\xF4\x90\x80\x80")), false}, // beyond U+10FFFF
        {answer(text("a\xF5\x80\x80\x80")), false},
        {answer(text("a\x80"
                     "b")),
         false},                        // a lone continuation
        {answer(text("a\xC3")), false}, // cut short
        {answer(text("a\xE2\x82")), false},
        {answer(text("\xE2\x82"
                     "b")),
         false},
        {answer(text("a\xFF")), false},
        {one("TermType=\"ttText\" TermValue=\"a\tb\" DescriptorID=\"5\""), false},
        {one("TermType=\"ttText\" TermValue=\"a>b\" DescriptorID=\"5\""), false},
        {one("TermType=\"ttText\" TermValue=\"a<b\" DescriptorID=\"5\""), false},
        {one("TermType='ttText' DescriptorID=\"5\""), false},
        {one("TermType=\"ttText\"  DescriptorID=\"5\""), false},
        {one("TermType=\"ttText\" DescriptorID=\"5\" "), false},
        {one("TermType=\"ttText\" DescriptorID=\"5\" Weight=\"2\""), false},
        {one("TermType=\"ttText\" DescriptorID=\"5\" DescriptorID=\"6\""), false},
        {answer(d1 + "<Descriptor TermType=\"ttText\" DescriptorID=\"5\"></Descriptor>"), false},
        {answer(d1 + "x"), false},
        {answer(d1 + "<Other/>"), false},
        {answer(d1 + open + "</Descriptors>"), false},
        {head + open + d1 + "</Descriptors>" + d2 + tail, false},
        {head + open + d1 + tail, false},
        {head + open + d1 + "</Descriptors>", false},
        {answer(d1) + "x", false},
        {head + "<Descriptors SectionID=\"\" EdgeStatus=\"cesAtEdge\"/>" + tail, false},
        {head + "<Descriptors SectionID=\"S1\"/>" + tail, false},
        {head + "<Descriptors SectionID=\"S1\" EdgeStatus=\"cesSomewhere\"/>" + tail, false},
        {head + "<Descriptors SectionID=\"S1\" ParentDescriptorID=\"0\" EdgeStatus=\"cesAtEdge\"/>" + tail,
         true},
        {head + "<Descriptors EdgeStatus=\"cesAtEdge\" SectionID=\"S1\"/>" + tail, false},
        {head + "<Descriptors SectionID=\"S1\" EdgeStatus=\"cesAtEdge\" SectionDisplayLabel=\"P\"/>" + tail,
         false},
        {head + d1 + tail, false},
        {"<Response RequestID=\"" + idText + "\" Result=\"success\">" + open + d1 + "</Descriptors>" + tail,
         false},
        {"<Response RequestID=\"" + idText + "\" Result=\"Failure\"><Error Code=\"3\" Message=\"x\"/>" + tail,
         false},
        {"<Response RequestID=\"" + Text(Str(otherID.GetString())) + "\" Result=\"Success\">" + open + d1 +
             "</Descriptors>" + tail,
         false},
        {"\xEF\xBB\xBF" + answer(d1), false},
        {" " + answer(d1), false},
        {answer(d1 + d2).substr(0, 150), false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.body);
        // Each call makes its own target, inserter and request. The two readings share no state,
        // so it does not matter which of them the comparison below evaluates first.
        const auto read = [&](bool parserOnly) {
            Descriptors target;
            vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDescriptor>> inserter(&target);
            const auto fetch = Make<R::IndexDescriptorCursorFetchElements::Request>(
                index.Get(), u"c1", &inserter, 20, KelmarNet::cfmGet, KelmarNet::cdiForward, false);
            // Set before reading, because the bodies carry this id; the one with the other id then
            // stands for a response that does not belong to the request.
            fetch->SetRequestID(id);
            fetch->SetParserOnly(parserOnly);
            std::string reading = ReadingOf(*fetch, k.body);
            // Edge status and descriptors are added even after an error, so a failed reading also
            // has to leave the same partial results in both ways. The code units catch differences
            // that the narrow text would hide.
            reading += " | edge " + std::to_string(fetch->GetEdgeStatus());
            for (int n = 0; n < target.Count(); ++n)
                reading += " | " + Shown(target[n]) + (target[n]->IsReversed() ? " reversed" : "") +
                           " units" + Units(target[n]->GetTermUnitText()) + Units(target[n]->GetSectionID()) +
                           Units(target[n]->GetSectionDisplayLabel());
            // With the parser forced the shortcut must not have been used; otherwise its use has
            // to match the table. Without this check a shortcut that declined everything would
            // pass the comparison unnoticed.
            EXPECT_EQ(!parserOnly && k.plain, fetch->WasReadWithoutParser());
            return reading;
        };
        // The readings are complete texts, so a difference shows what was read on either side.
        EXPECT_EQ(read(true), read(false));
    }
}

TEST_F(IndexRequests, TheOtherCursorAnswers)
{
    // The lambdas below build a fresh request for each answer, because a request keeps the results
    // of the answer it has read.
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
    // The true asks for a partial match. The answers are scripted, so the term itself has no
    // influence on what comes back.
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
    // The id -1 is the server's way to say that no cursor was opened. It is not an error: the
    // request succeeds, IsCursorOpened is false and the id reads as empty. An empty id in the
    // answer, by contrast, counts as a missing attribute and raises.
    EXPECT_EQ("", Answered(*o, "<IndexDescriptorCursor ID=\"-1\"/>"));
    EXPECT_FALSE(o->IsCursorOpened());
    EXPECT_EQ("", Narrow(o->GetCursorID()));
    o = open();
    EXPECT_NE(std::string::npos, Answered(*o, "<IndexDescriptorCursor ID=\"\"/>")
                                     .find("Missing attribute 'ID' for element 'IndexDescriptorCursor'."));
    // The nested open has an outer element of its own name but follows the same rule for -1.
    auto n = nested();
    EXPECT_EQ("", Answered(*n, "<IndexNestedDescriptorsCursor ID=\"-1\"/>"));
    EXPECT_FALSE(n->IsCursorOpened());

    // The new cursor comes in CloneCursorID, not in ID, although the element has the same name as
    // in the answer to an open.
    auto c = Make<R::IndexDescriptorCursorClone::Request>(i, u"c1");
    EXPECT_EQ("", Answered(*c, "<IndexDescriptorCursor CloneCursorID=\"c2\"/>"));
    EXPECT_EQ("c2", Narrow(c->GetCloneCursorID()));

    auto m = move();
    // The two edge statuses are different on purpose, so that exchanged values would be noticed.
    EXPECT_EQ(
        "", Answered(*m, "<IndexDescriptorCursorMoved ActualMoveCount=\"5\" StartEdgeStatus=\"cesAfterEdge\" "
                         "EndEdgeStatus=\"cesBeforeEdge\"/>"));
    EXPECT_EQ(5, m->GetActualMoveCount());
    EXPECT_EQ(KelmarNet::cesAfterEdge, m->GetStartEdgeStatus());
    EXPECT_EQ(KelmarNet::cesBeforeEdge, m->GetEndEdgeStatus());
    // Edge status names are compared with their case, so "CESATEDGE" is refused. Unknown
    // attributes raise as well. When both edges are missing, the end edge is the one reported.
    const struct
    {
        const char* name;
        // A function instead of a finished request: the lambdas return pointers to different
        // request classes, which are converted to the common base here, and one lambda serves
        // several cases with a new request each time.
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
        // Answered takes a reference, so the new request has to be held here until its answer has
        // been read.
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
    // Comparing with the optional itself also demands that Execute returned; an empty optional
    // would not equal true.
    EXPECT_EQ(true, result);
    EXPECT_EQ(KelmarNet::cesAtEdge, e->GetStartEdgeStatus());
    EXPECT_EQ(KelmarNet::cesAfterEdge, e->GetEndEdgeStatus());
    auto f = find();
    // Flags are read more freely than edge names: "yes" counts as true.
    EXPECT_EQ("", Answered(*f, "<IndexDescriptorCursorFindByTermUnitResult Found=\"yes\"/>"));
    EXPECT_TRUE(f->GetFound());

    // A closed connection sends nothing: false, code 22, no error raised.
    index->GetConnection()->Close(KelmarNetCli::crNormal);
    // Placed at the end of the test because the fixture has just this one connection and the
    // closed one serves no further request. The request can still be built from it; it is Execute
    // that declines.
    auto closed = edges();
    EXPECT_FALSE(closed->Execute(true));
    EXPECT_EQ(22, closed->_GetErrorCode());
}

TEST_F(IndexRequests, OpeningAndLookingUpTheIndex)
{
    // These values come from the opening in the fixture's constructor: the definition id from the
    // scripted answer, the id from the call, and the language has to agree with the definition
    // set.
    EXPECT_TRUE(index->IsOpen());
    EXPECT_EQ("IDX", Narrow(index->GetIndexDefID()));
    EXPECT_FALSE(index->GetIndexDef().IsNull());
    EXPECT_EQ(definitions->GetLanguage(), index->GetLanguage());
    EXPECT_EQ("I1", Narrow(index->GetID()));

    // Language and definition id are both required, and an empty definition id counts as missing.
    // The language may be written as 1031 or as 0x407, which is the same number.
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
        // Sent as a request of its own on the connection, so a refused answer does not touch the
        // index that the rest of the test goes on using.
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
    // The variable starts with a descriptor in it. A look-up that finds nothing has to clear it,
    // so the caller is not left with an earlier result.
    Holdwell::CoPtr<KelmarIdx::IDescriptor> found =
        NetIndexDescriptor::Create(index.Get(), 1, kPersons, KelmarIdx::TermUnit(), 0, 0, true);
    EXPECT_FALSE(index->FindDescriptorByID(3, found));
    EXPECT_TRUE(found.IsNull());
    answer->Set(
        "<IndexFindDescriptorByID Result=\"true\"><IndexDescriptor SectionID=\"S1\" TermType=\"ttText\" "
        "TermValue=\"Meier\"/></IndexFindDescriptorByID>");
    // The answer does not carry the descriptor's id; the 3 in the shown text is the id that was
    // asked for. Counts, label and parent are left out and come as 0 and empty, and a descriptor
    // without Reliable is reliable.
    EXPECT_TRUE(index->FindDescriptorByID(3, found));
    EXPECT_EQ("3|S1||0|ttText|Meier|0|0|r", Shown(found));
    answer->Set(
        "<IndexFindDescriptorByID Result=\"1\"><IndexDescriptor SectionID=\"S1\" SectionDisplayLabel=\"P\" "
        "ParentDescriptorID=\"2\" TermType=\"ttFloat\" TermValue=\"1.5\" TermHitCount=\"4\" "
        "DescriptorCount=\"6\" Reliable=\"no\"/></IndexFindDescriptorByID>");
    // The nested count is called DescriptorCount in this answer, where the fetch answer has
    // NestedDescriptorCount; the 6 lands in the same place. "1" is read as true for the result and
    // "no" as false for Reliable.
    EXPECT_TRUE(index->FindDescriptorByID(8, found));
    EXPECT_EQ("8|S1|P|2|ttFloat|1.5|4|6|u", Shown(found));

    // The descriptor element is valid only directly inside the result element, neither on its own
    // nor inside another descriptor. The result flag is required even though a descriptor alone
    // could seem to answer the question.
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
        // The look-up raises out of the index itself, so the checks cover the path a user of the
        // index takes and not just the request.
        EXPECT_NE(std::string::npos,
                  KelmarTest::RaisedText([&] { index->FindDescriptorByID(1, found); }).find(k.raised));
    }

    // The value is 2 to the power of 32, which a 32-bit count would turn into 0.
    answer->Set("<IndexSectionCount Value=\"4294967296\"/>");
    EXPECT_EQ(4294967296LL, index->GetSectionCount());
}

TEST_F(IndexRequests, TheDescriptorProxyIsTheMatchersReliableItem)
{
    // The matcher is handed plain IUnknown pointers and has to find the reliability interface on
    // the proxy by itself. Running it with a reliable and an unreliable descriptor shows that it
    // reads the flag and does not merely detect the interface.
    const Holdwell::CoPtr<vosk::_IMatch> match = KelmarIdx::CreateMatchReliableIndexItem();
    for (const bool reliable : {true, false}) {
        const Holdwell::CoPtr<KelmarIdx::IDescriptor> descriptor(NetIndexDescriptor::Create(
            index.Get(), 1, kPersons, KelmarIdx::TermUnit(u"M", KelmarDef::ttText), 0, 0, reliable));
        EXPECT_EQ(reliable, match->Match(Holdwell::CoPtrC<IUnknown>(descriptor)));
    }
    const Holdwell::CoPtr<KelmarIdx::IDescriptor> descriptor(
        NetIndexDescriptor::Create(index.Get(), 1, kPersons, KelmarIdx::TermUnit(), 0, 0, true));
    // No term hits on the server: the empty cursor.
    answer->Set("<IndexTermHitCursor ID=\"-1\"/>");
    // The term hits are asked from the server when the cursor is requested, and -1 means that
    // there are none. The caller gets a usable empty cursor instead of a null pointer; such a
    // cursor is at its end but not at its start.
    const Holdwell::CoPtr<KelmarIdx::ITermHitCursor> hits = descriptor->GetTermHitsBegin();
    EXPECT_TRUE(hits->AtEnd());
    EXPECT_FALSE(hits->AtStart());
}

// ---- query, section and term-hit cursors ----

using DocumentHits = vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>>;
using Sections = vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::ISection>>;
using TermHits = vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::ITermHit>>;
// A fixed id, so the expected bodies can be written out as literal text.
const Vexbind::COMID kTask(u"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");

// "doc|key|block|type|label|path"
std::string Shown(const Holdwell::CoPtr<KelmarIdx::IDocumentHit>& h)
{
    // One of several overloads that AllShown chooses from by the element type. Attributes the
    // answer left out appear as empty places between the bars: a hit with nothing but the id 4 is
    // "4|||||".
    return std::to_string(h->GetDocInfoID()) + "|" + Narrow(h->GetDocKey()) + "|" + Narrow(h->GetBlockKey()) +
           "|" + Narrow(h->GetDocTypeDescr()) + "|" + Narrow(h->GetDisplayLabel()) + "|" +
           Narrow(h->GetTermPath());
}

// "doc block zone adjacency|key|block|type|label|path|r or u"
std::string Shown(const Holdwell::CoPtr<KelmarIdx::ITermHit>& h)
{
    // The four numbers are joined by spaces and the texts by bars, so an empty text stays visible
    // as an empty place. As for descriptors, reliability is asked through a second interface of
    // the hit.
    return std::to_string(h->GetDocInfoID()) + " " + std::to_string(h->GetBlockInfoID()) + " " +
           std::to_string(h->GetZoneID()) + " " + std::to_string(h->GetTermAdjacency()) + "|" +
           Narrow(h->GetDocKey()) + "|" + Narrow(h->GetBlockKey()) + "|" + Narrow(h->GetDocTypeDescr()) +
           "|" + Narrow(h->GetDisplayLabel()) + "|" + Narrow(h->GetTermPath()) + "|" +
           (Holdwell::CoPtr<KelmarIdx::IReliableIndexItem>(h)->IsReliable() ? "r" : "u");
}

// "id|label|count"
std::string Shown(const Holdwell::CoPtr<KelmarIdx::ISection>& s)
{
    // A section whose answer gave neither label nor count shows as "S2||0".
    return Narrow(s->GetID()) + "|" + Narrow(s->GetSectionSpec().GetDisplayLabel()) + "|" +
           std::to_string(s->GetDescriptorCount());
}

// Works for the arrays whose element type has a Shown overload above. The order is kept, so a
// comparison of the result also checks the order of the answer.
template <class T>
std::vector<std::string> AllShown(const vosk::ArrayT<T>& items)
{
    std::vector<std::string> shown;
    for (int n = 0; n < items.Count(); ++n)
        shown.push_back(Shown(items[n]));
    return shown;
}

// The three cursor kinds share their conventions, and the table holds them side by side: an open
// names the index, later steps name the cursor, and the second steps of a query name the task.
TEST_F(IndexRequests, TheCursorBodiesAreWrittenAsTheServerReadsThem)
{
    using KelmarNet::cmvFirst, KelmarNet::cmvPrev, KelmarNet::cmvNext, KelmarNet::cmvLast;
    const NetIndex* i = index.Get();
    const KelmarNetCli::NetConnection* connection = index->GetConnection().Get();
    // The arrays stand before the inserters that refer to them and live until the end of the test.
    // They are there to satisfy the constructors; their content is not looked at.
    DocumentHits hits;
    vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>> hitInserter(&hits);
    Sections sections;
    vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::ISection>> sectionInserter(&sections);
    TermHits termHits;
    vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::ITermHit>> termInserter(&termHits);
    // The query contains an ampersand so that the escaping of the text is checked too: it has to
    // arrive as "a &amp; b".
    const Holdwell::CoPtrC<KelmarIdx::IIndexQuery> query(
        KelmarIdx::IndexQuery::Create(u"a & b", Holdwell::CoPtr<IUnknown>(), KelmarIdx::ccCaseInsensitive,
                                      Holdwell::CoPtr<vosk::IQueryTerminateStatus>(), false));
    // A quote, an ampersand and an angle bracket would break an attribute if they were written as
    // they are. The id is used with several requests of the three kinds, because each of them
    // writes its own body.
    const char16_t* odd = u"q\"&<";
    const std::string oddSent = "q&quot;&amp;&lt;";
    using SFetch = R::IndexSectionCursorFetchElements::Request;
    using TFetch = R::IndexTermHitCursorFetchElements::Request;
    // A count of -1 is left out and 0 is written, as for descriptor cursors.
    // ReliableDescriptorsOnly appears only when it is true. The comparison case of a query goes
    // along with its text. The open of a term-hit cursor sends section, label and term, but not
    // the parent id 7 of the location.
    const struct
    {
        const char* name;
        Holdwell::AutoPtr<KelmarNetCli::ClientRequest> request;
        std::string body;
    } cases[] = {
        // query cursor
        {"query open", Make<R::IndexQueryCursorOpen::Request>(i, query),
         "<IndexQueryCursorOpen IndexID=\"I1\" QueryText=\"a &amp; b\" "
         "ComparisonCase=\"ccCaseInsensitive\"/>"},
        {"query open2", Make<R::IndexQueryCursorOpen2::Request>(connection, kTask),
         "<IndexQueryCursorOpen2 TaskID=\"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9\"/>"},
        {"query fetch, no count", Make<R::IndexQueryCursorFetchElements::Request>(i, u"q1", -1),
         "<IndexQueryCursorFetchElements ID=\"q1\"/>"},
        {"query fetch by 0", Make<R::IndexQueryCursorFetchElements::Request>(i, u"q1", 0),
         "<IndexQueryCursorFetchElements ID=\"q1\" Count=\"0\"/>"},
        {"query fetch2",
         Make<R::IndexQueryCursorFetchElements2::Request>(connection, kTask, 10, &hitInserter),
         "<IndexQueryCursorFetchElements2 TaskID=\"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9\" Count=\"10\"/>"},
        {"query fetch2, no count",
         Make<R::IndexQueryCursorFetchElements2::Request>(connection, kTask, -1, &hitInserter),
         "<IndexQueryCursorFetchElements2 TaskID=\"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9\"/>"},
        {"query edge status", Make<R::IndexQueryCursorGetEdgeStatus::Request>(connection, odd),
         "<IndexQueryCursorGetEdgeStatus ID=\"" + oddSent + "\"/>"},
        {"query close", Make<R::IndexQueryCursorClose::Request>(i, odd),
         "<IndexQueryCursorClose ID=\"" + oddSent + "\"/>"},
        // section cursor
        {"section open", Make<R::IndexSectionCursorOpen::Request>(i, KelmarNet::ocmEnd),
         "<IndexSectionCursorOpen IndexID=\"I1\" Mode=\"ocmEnd\"/>"},
        {"section clone", Make<R::IndexSectionCursorClone::Request>(i, u"s1"),
         "<IndexSectionCursorClone ID=\"s1\"/>"},
        {"section find",
         Make<R::IndexSectionCursorFind::Request>(i, u"s1", kPersons.GetSectionSpec(),
                                                  KelmarNet::cdiBackward),
         "<IndexSectionCursorFind ID=\"s1\" SectionID=\"S1\" SectionDisplayLabel=\"Persons\" "
         "Direction=\"cdiBackward\"/>"},
        {"section fetch, no count",
         Make<SFetch>(i, u"s1", &sectionInserter, -1, KelmarNet::cfmPeek, KelmarNet::cdiForward),
         "<IndexSectionCursorFetchElements ID=\"s1\" Direction=\"cdiForward\" FetchMode=\"cfmPeek\"/>"},
        {"section fetch by 0",
         Make<SFetch>(i, u"s1", &sectionInserter, 0, KelmarNet::cfmGet, KelmarNet::cdiBackward),
         "<IndexSectionCursorFetchElements ID=\"s1\" Direction=\"cdiBackward\" FetchMode=\"cfmGet\" "
         "Count=\"0\"/>"},
        {"section edge status", Make<R::IndexSectionCursorGetEdgeStatus::Request>(connection, odd),
         "<IndexSectionCursorGetEdgeStatus ID=\"" + oddSent + "\"/>"},
        {"section first", Make<R::IndexSectionCursorMove::Request>(i, odd, cmvFirst, 0),
         "<IndexSectionCursorMove ID=\"" + oddSent + "\" MoveType=\"First\" Count=\"0\"/>"},
        {"section last", Make<R::IndexSectionCursorMove::Request>(i, u"s1", cmvLast, 0),
         "<IndexSectionCursorMove ID=\"s1\" MoveType=\"Last\" Count=\"0\"/>"},
        {"section next", Make<R::IndexSectionCursorMove::Request>(i, u"s1", cmvNext, 4),
         "<IndexSectionCursorMove ID=\"s1\" MoveType=\"Next\" Count=\"4\"/>"},
        {"section prev, no count", Make<R::IndexSectionCursorMove::Request>(i, u"s1", cmvPrev, -1),
         "<IndexSectionCursorMove ID=\"s1\" MoveType=\"Prev\"/>"},
        {"section close", Make<R::IndexSectionCursorClose::Request>(i, odd),
         "<IndexSectionCursorClose ID=\"" + oddSent + "\"/>"},
        // term-hit cursor
        {"term-hit open",
         Make<R::IndexTermHitCursorOpen::Request>(
             i, KelmarIdx::DescriptorLocation(kPersons.GetSectionSpec(), 7),
             KelmarIdx::TermUnit(u"M&M", KelmarDef::ttText), KelmarNet::ocmBegin),
         "<IndexTermHitCursorOpen IndexID=\"I1\" SectionID=\"S1\" SectionDisplayLabel=\"Persons\" "
         "TermType=\"ttText\" TermValue=\"M&amp;M\" Mode=\"ocmBegin\"/>"},
        {"term-hit clone", Make<R::IndexTermHitCursorClone::Request>(i, u"t1"),
         "<IndexTermHitCursorClone ID=\"t1\"/>"},
        {"term-hit first", Make<R::IndexTermHitCursorMove::Request>(i, u"t1", cmvFirst, 0),
         "<IndexTermHitCursorMove ID=\"t1\" MoveType=\"First\" Count=\"0\"/>"},
        {"term-hit prev, no count", Make<R::IndexTermHitCursorMove::Request>(i, odd, cmvPrev, -1),
         "<IndexTermHitCursorMove ID=\"" + oddSent + "\" MoveType=\"Prev\"/>"},
        {"term-hit fetch, no count, not reliable only",
         Make<TFetch>(i, u"t1", &termInserter, -1, KelmarNet::cfmGet, KelmarNet::cdiForward, false),
         "<IndexTermHitCursorFetchElements ID=\"t1\" Direction=\"cdiForward\" FetchMode=\"cfmGet\"/>"},
        {"term-hit fetch by 0, reliable only",
         Make<TFetch>(i, u"t1", &termInserter, 0, KelmarNet::cfmPeek, KelmarNet::cdiBackward, true),
         "<IndexTermHitCursorFetchElements ID=\"t1\" Direction=\"cdiBackward\" FetchMode=\"cfmPeek\" "
         "Count=\"0\" "
         "ReliableDescriptorsOnly=\"true\"/>"},
        {"term-hit edge status", Make<R::IndexTermHitCursorGetEdgeStatus::Request>(connection, u"t1"),
         "<IndexTermHitCursorGetEdgeStatus ID=\"t1\"/>"},
        {"term-hit close", Make<R::IndexTermHitCursorClose::Request>(i, odd),
         "<IndexTermHitCursorClose ID=\"" + oddSent + "\"/>"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The table leaves out the two leading spaces and the line end that surround a body line;
        // they are added here and so are checked for each request.
        EXPECT_EQ("  " + k.body + "\r\n", Sent(*k.request));
    }

    // A move type outside the four fails its module's assertion before anything is
    // sent.
    const struct
    {
        Holdwell::AutoPtr<KelmarNetCli::ClientRequest> request;
        const char* module;
    } outside[] = {
        {Make<R::IndexSectionCursorMove::Request>(i, u"s1", KelmarNet::CursorMoveEnum(9), 1),
         "source\\kelmarnetcli_request_indexsectioncursor_move"},
        {Make<R::IndexTermHitCursorMove::Request>(i, u"t1", KelmarNet::CursorMoveEnum(9), 1),
         "source\\kelmarnetcli_request_indextermhitcursor_move"},
    };
    for (const auto& k : outside) {
        SCOPED_TRACE(k.module);
        // The count is taken before and after: the assertion has to stop the request while its
        // body is being made, and nothing may reach the server.
        const std::size_t before = server.Count();
        const std::string raised = KelmarTest::RaisedText([&] { k.request->Execute(true); });
        EXPECT_NE(std::string::npos, raised.find("m_MoveType == KelmarNet::cmvLast")) << raised;
        EXPECT_NE(std::string::npos, raised.find(k.module)) << raised;
        EXPECT_EQ(before, server.Count());
    }
}

TEST_F(IndexRequests, TheQueryCursorAnswers)
{
    const NetIndex* i = index.Get();
    const KelmarNetCli::NetConnection* connection = index->GetConnection().Get();
    const Holdwell::CoPtrC<KelmarIdx::IIndexQuery> query(
        KelmarIdx::IndexQuery::Create(u"x", Holdwell::CoPtr<IUnknown>(), KelmarIdx::ccCaseSensitive,
                                      Holdwell::CoPtr<vosk::IQueryTerminateStatus>(), false));
    // An outer element that is not at its end and was truncated. Both values differ from those a
    // request starts with, so a test can see that they were really read.
    const std::string hits = "<DocumentHits AtEnd=\"false\" TruncateStatus=\"tsTruncated\">";
    const std::string h1 =
        "<DocumentHit DocInfoID=\"3\" DocKey=\"DOC 1\" BlockKey=\"DOC 1\" DocTypeDescr=\"Deed\" "
        "DisplayLabel=\"One\" TermPath=\"TI\"/>";
    // The document id alone is enough for a hit; the five texts then stay empty.
    const std::string h2 = "<DocumentHit DocInfoID=\"4\"/>";
    // The six kinds of request have different results, so they are brought to one form: the raised
    // text, the results joined to one string, and the hits.
    struct Case
    {
        const char* name;
        // What the peer puts inside its successful response; it may be empty, as for the close.
        std::string inner;
        std::string raised;
        std::string results; // the kind's results as "a|b|..."
        // Empty by default, so the cases without document hits can leave it out.
        std::vector<std::string> hits = {};
    };
    using Run = std::function<std::string(const Case&, std::optional<bool>&, std::vector<std::string>&)>;
    // The functions return the raised text and the results with a '#' between them. The loop
    // splits at the first '#', so an error text containing one would be cut in the wrong place;
    // the texts expected here have none.
    const Run open2 = [&](const Case& k, std::optional<bool>& result, std::vector<std::string>&) {
        const auto r = Make<R::IndexQueryCursorOpen2::Request>(connection, kTask);
        const std::string raised = Answered(*r, k.inner, &result);
        return raised + "#" + (r->GetResult() ? "true" : "false") + "|" + Narrow(r->GetCursorID());
    };
    // The only one of the six that fills the list of hits. They are copied out before the function
    // ends, since the target is local to it.
    const Run fetch2 = [&](const Case& k, std::optional<bool>& result, std::vector<std::string>& shown) {
        DocumentHits target;
        vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>> inserter(&target);
        const auto r = Make<R::IndexQueryCursorFetchElements2::Request>(connection, kTask, 10, &inserter);
        // The results are read after an error as well, which is how the table can state what a
        // failed answer leaves behind.
        const std::string raised = Answered(*r, k.inner, &result);
        shown = AllShown(target);
        return raised + "#" + (r->IsAtEnd() ? "true" : "false") + "|" +
               Narrow(KelmarIdx::EnumToStringW(r->GetTruncateStatus()));
    };
    const Run edge = [&](const Case& k, std::optional<bool>& result, std::vector<std::string>&) {
        const auto r = Make<R::IndexQueryCursorGetEdgeStatus::Request>(connection, u"q1");
        const std::string raised = Answered(*r, k.inner, &result);
        return raised + "#" + (r->IsAtEnd() ? "true" : "false");
    };
    // The open answers with a task and not with a cursor. Without a valid answer the task id has
    // an empty text.
    const Run open = [&](const Case& k, std::optional<bool>& result, std::vector<std::string>&) {
        const auto r = Make<R::IndexQueryCursorOpen::Request>(i, query);
        const std::string raised = Answered(*r, k.inner, &result);
        return raised + "#" + Narrow(r->GetTaskID().GetString());
    };
    const Run fetch = [&](const Case& k, std::optional<bool>& result, std::vector<std::string>&) {
        const auto r = Make<R::IndexQueryCursorFetchElements::Request>(i, u"q1", 25);
        const std::string raised = Answered(*r, k.inner, &result);
        return raised + "#" + Narrow(r->GetTaskID().GetString());
    };
    // A close has no results of its own, so nothing follows the separator.
    const Run close = [&](const Case& k, std::optional<bool>& result, std::vector<std::string>&) {
        const auto r = Make<R::IndexQueryCursorClose::Request>(i, u"q1");
        return Answered(*r, k.inner, &result) + "#";
    };
    // Presence is checked before values: an AtEnd of "nah" without a truncate status is reported
    // as the missing attribute. Values are then taken in order, so a bad truncate status leaves
    // AtEnd already true, while a bad AtEnd leaves both at their start. A document id is read up
    // to its first character that is no digit, "12ab" as 12, but "ab" raises.
    const struct
    {
        // Refers to one of the functions above, which live as long as the table.
        const Run& run;
        Case k;
    } cases[] = {
        {open2, {"no cursor", "<IndexQueryCursor Result=\"false\"/>", "", "false|"}},
        {open2, {"a cursor", "<IndexQueryCursor ID=\"q7\" Result=\"true\"/>", "", "true|q7"}},
        {open2,
         {"a result without its cursor", "<IndexQueryCursor Result=\"true\"/>",
          "Missing attribute 'ID' for element 'IndexQueryCursor'.", "true|"}},
        {open2,
         {"not outermost",
          "<IndexQueryCursor Result=\"false\"><IndexQueryCursor Result=\"false\"/></IndexQueryCursor>",
          "Element 'IndexQueryCursor' must be a root element.", "false|"}},
        {fetch2,
         {"at end as yes", "<DocumentHits AtEnd=\"yes\" TruncateStatus=\"tsAllRequestedRange\"/>", "",
          "true|tsAllRequestedRange"}},
        {fetch2,
         {"at end as 0, no hits", "<DocumentHits AtEnd=\"0\" TruncateStatus=\"tsTruncated\"/>", "",
          "false|tsTruncated"}},
        {fetch2,
         {"at end no word", "<DocumentHits AtEnd=\"nah\" TruncateStatus=\"tsTruncated\"/>",
          "Attribute 'AtEnd' of element 'DocumentHits' may not have value 'nah'.",
          "false|tsAllRequestedRange"}},
        {fetch2,
         {"a truncate status of another name", "<DocumentHits AtEnd=\"1\" TruncateStatus=\"tsPartial\"/>",
          "Attribute 'TruncateStatus' of element 'DocumentHits' may not have value 'tsPartial'.",
          "true|tsAllRequestedRange"}},
        {fetch2,
         {"presence before value", "<DocumentHits AtEnd=\"nah\"/>",
          "Missing attribute 'TruncateStatus' for element 'DocumentHits'.", "false|tsAllRequestedRange"}},
        {fetch2,
         {"hits in order",
          hits + h1 + h2 + "<DocumentHit DocInfoID=\"12ab\" DocKey=\"K\"/></DocumentHits>",
          "",
          "false|tsTruncated",
          {"3|DOC 1|DOC 1|Deed|One|TI", "4|||||", "12|K||||"}}},
        {fetch2,
         {"the third fails",
          hits + h1 + h2 + "<DocumentHit DocInfoID=\"ab\"/></DocumentHits>",
          "Attribute 'DocInfoID' of element 'DocumentHit' may not have value 'ab'.",
          "false|tsTruncated",
          {"3|DOC 1|DOC 1|Deed|One|TI", "4|||||"}}},
        {fetch2,
         {"a seventh attribute", hits + "<DocumentHit DocInfoID=\"1\" Score=\"9\"/></DocumentHits>",
          "Unrecognized attribute 'Score' of 'DocumentHit' element.", "false|tsTruncated"}},
        {fetch2,
         {"a hit outside the hits", hits + "<Other/></DocumentHits>", "Unrecognized element 'Other'.",
          "false|tsTruncated"}},
        {fetch2,
         {"a hit in a hit",
          hits + "<DocumentHit DocInfoID=\"1\">" + h2 + "</DocumentHit></DocumentHits>",
          "'DocumentHit' element must have parent element of type 'DocumentHits'.",
          "false|tsTruncated",
          {"1|||||"}}},
        {fetch2,
         {"a hit outermost", h2, "Element 'DocumentHit' is not valid as root element.",
          "false|tsAllRequestedRange"}},
        {edge, {"at end", "<IndexQueryCursorEdgeStatus AtEnd=\"true\"/>", "", "true"}},
        {edge,
         {"no at end", "<IndexQueryCursorEdgeStatus/>",
          "Missing attribute 'AtEnd' for element 'IndexQueryCursorEdgeStatus'.", "false"}},
        {open,
         {"a task", "<Task ID=\"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9\"/>", "",
          "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"}},
        {open, {"a task without its id", "<Task/>", "Missing attribute 'ID' for element 'Task'.", ""}},
        {fetch,
         {"a fetch task", "<Task ID=\"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9\"/>", "",
          "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"}},
        {fetch,
         {"a fetch task with more", "<Task ID=\"x\" Kind=\"q\"/>",
          "Unrecognized attribute 'Kind' of 'Task' element.", ""}},
        {close, {"close, empty answer", "", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.k.name);
        std::optional<bool> result;
        std::vector<std::string> shown;
        // Runs the case's own kind of request; the lines after it are the same for all six kinds.
        const std::string out = c.run(c.k, result, shown);
        // Cut at the first separator; the part behind it is compared with the results further
        // down.
        const std::string raised = out.substr(0, out.find('#'));
        if (c.k.raised.empty())
            EXPECT_EQ("", raised);
        else
            EXPECT_NE(std::string::npos, raised.find(c.k.raised)) << raised;
        // True is expected exactly where no error is expected, the empty answer to the close
        // included.
        EXPECT_EQ(c.k.raised.empty(), result.value_or(false));
        // Compared for failed cases too. A result of true without a cursor id raises, for example,
        // but leaves "true|" behind.
        EXPECT_EQ(c.k.results, out.substr(out.find('#') + 1));
        EXPECT_EQ(c.k.hits, shown);
    }

    // A closed connection sends nothing: false, code 22, the results as they began.
    index->GetConnection()->Close(KelmarNetCli::crNormal);
    // The connection object itself stays usable for building a request after it has been closed.
    // The request then shows the values it was constructed with: no hits, not at the end and
    // tsAllRequestedRange.
    DocumentHits target;
    vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>> inserter(&target);
    const auto closed = Make<R::IndexQueryCursorFetchElements2::Request>(connection, kTask, 10, &inserter);
    EXPECT_FALSE(closed->Execute(true));
    EXPECT_EQ(22, closed->_GetErrorCode());
    EXPECT_EQ(0, target.Count());
    EXPECT_FALSE(closed->IsAtEnd());
    EXPECT_EQ(KelmarIdx::tsAllRequestedRange, closed->GetTruncateStatus());
}

TEST_F(IndexRequests, TheSectionCursorAnswers)
{
    // The sections that the requests make refer to this index, which is what the loop over the
    // target checks.
    const NetIndex* i = index.Get();
    const std::string head = "<Sections EdgeStatus=\"cesBeforeEdge\">";
    // The rules are those of the descriptor answers: sections made before a failure stay in the
    // target, and the edge status of an accepted outer element is kept. An unknown attribute on
    // the outer element is refused before its edge status is taken, so the status stays
    // cesUnknown.
    const struct
    {
        const char* name;
        std::string inner;
        std::string raised;
        // The display label and the count may be missing and then come as empty and 0; a section
        // without an id raises.
        std::vector<std::string> sections;
        KelmarNet::CursorEdgeStatusEnum edge;
    } fetches[] = {
        {"no sections, though the target held some",
         "<Sections EdgeStatus=\"cesUnknown\"/>",
         "",
         {},
         KelmarNet::cesUnknown},
        {"sections in order",
         head + "<Section ID=\"S1\" DisplayLabel=\"Persons\" Count=\"12\"/><Section ID=\"S2\"/></Sections>",
         "",
         {"S1|Persons|12", "S2||0"},
         KelmarNet::cesBeforeEdge},
        {"a section without its id",
         head + "<Section ID=\"S1\"/><Section DisplayLabel=\"P\"/></Sections>",
         "Missing attribute 'ID' for element 'Section'.",
         {"S1||0"},
         KelmarNet::cesBeforeEdge},
        {"a count without digits",
         head + "<Section ID=\"S1\" Count=\"many\"/></Sections>",
         "Attribute 'Count' of element 'Section' may not have value 'many'.",
         {},
         KelmarNet::cesBeforeEdge},
        {"a section outermost",
         "<Section ID=\"S1\"/>",
         "Element 'Section' is not valid as root element.",
         {},
         KelmarNet::cesUnknown},
        {"another attribute",
         "<Sections EdgeStatus=\"cesAtEdge\" Total=\"2\"/>",
         "Unrecognized attribute 'Total' of 'Sections' element.",
         {},
         KelmarNet::cesUnknown},
    };
    for (const auto& k : fetches) {
        SCOPED_TRACE(k.name);
        Sections target;
        // One section is put in beforehand to show that building the request clears the target,
        // even if the answer then brings no sections.
        target.Add(Holdwell::CoPtr<KelmarIdx::ISection>(
            KelmarNetCli::NetIndexSection::Create(i, KelmarIdx::SectionSpec(), 1)));
        vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::ISection>> inserter(&target);
        const auto fetch = Make<R::IndexSectionCursorFetchElements::Request>(
            i, u"s1", &inserter, 20, KelmarNet::cfmGet, KelmarNet::cdiForward);
        EXPECT_EQ(0, target.Count());
        std::optional<bool> result;
        const std::string raised = Answered(*fetch, k.inner, &result);
        if (k.raised.empty())
            EXPECT_EQ("", raised);
        else
            EXPECT_NE(std::string::npos, raised.find(k.raised)) << raised;
        EXPECT_EQ(k.raised.empty(), result.value_or(false));
        // The comparison is made for failed answers as well and so fixes which sections a caller
        // finds after an error.
        EXPECT_EQ(k.sections, AllShown(target));
        EXPECT_EQ(k.edge, fetch->GetEdgeStatus());
        // A section gets its index from the request and not from the answer, so it is checked
        // separately from the shown text.
        for (int n = 0; n < target.Count(); ++n)
            EXPECT_EQ(static_cast<KelmarIdx::IIndex*>(index.Get()), target[n]->GetIndex().Get());
    }

    const auto move = [&] {
        return Make<R::IndexSectionCursorMove::Request>(i, u"s1", KelmarNet::cmvNext, 2);
    };
    // The attributes come in another order than in the answer for the descriptor cursor; order
    // does not matter to the parser. The two edges differ so that an exchange would show.
    auto m = move();
    EXPECT_EQ("", Answered(*m, "<IndexSectionCursorMoved StartEdgeStatus=\"cesAfterEdge\" "
                               "EndEdgeStatus=\"cesBeforeEdge\" ActualMoveCount=\"2\"/>"));
    EXPECT_EQ(KelmarNet::cesAfterEdge, m->GetStartEdgeStatus());
    EXPECT_EQ(KelmarNet::cesBeforeEdge, m->GetEndEdgeStatus());
    EXPECT_EQ(2, m->GetActualMoveCount());
    auto o = Make<R::IndexSectionCursorOpen::Request>(i, KelmarNet::ocmBegin);
    EXPECT_EQ("", Answered(*o, "<IndexSectionCursor ID=\"s9\"/>"));
    EXPECT_EQ("s9", Narrow(o->GetCursorID()));
    auto c = Make<R::IndexSectionCursorClone::Request>(i, u"s9");
    EXPECT_EQ("", Answered(*c, "<IndexSectionCursor CloneCursorID=\"s10\"/>"));
    EXPECT_EQ("s10", Narrow(c->GetCloneCursorID()));
    // Even "y" is accepted as true, while "maybe" in the failures below raises.
    auto f =
        Make<R::IndexSectionCursorFind::Request>(i, u"s9", kPersons.GetSectionSpec(), KelmarNet::cdiForward);
    EXPECT_EQ("", Answered(*f, "<IndexSectionCursorFindResult Found=\"y\"/>"));
    EXPECT_TRUE(f->GetFound());
    // The end edge comes first in this answer, and the two values still have to reach their own
    // getters.
    auto e = Make<R::IndexSectionCursorGetEdgeStatus::Request>(index->GetConnection().Get(), u"s9");
    EXPECT_EQ(
        "",
        Answered(*e, "<IndexSectionCursorInfo EndEdgeStatus=\"cesAtEdge\" StartEdgeStatus=\"cesUnknown\"/>"));
    EXPECT_EQ(KelmarNet::cesAtEdge, e->GetEndEdgeStatus());
    EXPECT_EQ(KelmarNet::cesUnknown, e->GetStartEdgeStatus());
    std::optional<bool> closed;
    // The close expects no content. An empty successful response is enough and makes Execute
    // return true.
    auto x = Make<R::IndexSectionCursorClose::Request>(i, u"s9");
    EXPECT_EQ("", Answered(*x, "", &closed));
    EXPECT_EQ(true, closed);

    // Answers that are well formed but do not fit: a required attribute left out, an element
    // nested in itself, a word that is no flag, and the answer of another request.
    const struct
    {
        const char* name;
        // Builds a new request per case and hides its class behind the common base, so one loop
        // can run them all.
        std::function<Holdwell::AutoPtr<KelmarNetCli::ClientRequest>()> make;
        std::string inner;
        std::string raised;
    } failures[] = {
        {"move without its count", move,
         "<IndexSectionCursorMoved StartEdgeStatus=\"cesAtEdge\" EndEdgeStatus=\"cesAtEdge\"/>",
         "Missing attribute 'ActualMoveCount' for element 'IndexSectionCursorMoved'."},
        {"move without edges", move, "<IndexSectionCursorMoved ActualMoveCount=\"1\"/>",
         "Missing attribute 'EndEdgeStatus' for element 'IndexSectionCursorMoved'."},
        {"move inside another", move,
         "<IndexSectionCursorMoved StartEdgeStatus=\"cesAtEdge\" EndEdgeStatus=\"cesAtEdge\" "
         "ActualMoveCount=\"1\">"
         "<IndexSectionCursorMoved/></IndexSectionCursorMoved>",
         "Element 'IndexSectionCursorMoved' must be a root element."},
        {"open without its id",
         [&] {
             return Holdwell::AutoPtr<KelmarNetCli::ClientRequest>(
                 Make<R::IndexSectionCursorOpen::Request>(i, KelmarNet::ocmEnd));
         },
         "<IndexSectionCursor ID=\"\"/>", "Missing attribute 'ID' for element 'IndexSectionCursor'."},
        {"find with no word",
         [&] {
             return Holdwell::AutoPtr<KelmarNetCli::ClientRequest>(Make<R::IndexSectionCursorFind::Request>(
                 i, u"s1", kPersons.GetSectionSpec(), KelmarNet::cdiForward));
         },
         "<IndexSectionCursorFindResult Found=\"maybe\"/>",
         "Attribute 'Found' of element 'IndexSectionCursorFindResult' may not have value 'maybe'."},
        {"edges of another answer",
         [&] {
             return Holdwell::AutoPtr<KelmarNetCli::ClientRequest>(
                 Make<R::IndexSectionCursorGetEdgeStatus::Request>(index->GetConnection().Get(), u"s1"));
         },
         "<IndexSectionCursorMoved/>", "Unrecognized element 'IndexSectionCursorMoved'."},
    };
    for (const auto& k : failures) {
        SCOPED_TRACE(k.name);
        const auto request = k.make();
        // Kept in a variable so that the complete text can be printed when the expected part is
        // not found in it.
        const std::string raised = Answered(*request, k.inner);
        EXPECT_NE(std::string::npos, raised.find(k.raised)) << raised;
    }
}

TEST_F(IndexRequests, TheTermHitCursorAnswers)
{
    const NetIndex* i = index.Get();
    const std::string head = "<TermHits EdgeStatus=\"cesAtEdge\">";
    // Has a value for each attribute, with four different numbers, so that values put into the
    // wrong field would be noticed.
    const std::string full =
        "<TermHit DocInfoID=\"3\" BlockInfoID=\"5\" ZoneID=\"7\" TermAdjacency=\"2\" "
        "DocKey=\"DOC 1\" BlockKey=\"DOC 1/1\" DocTypeDescr=\"Deed\" DisplayLabel=\"One\" "
        "TermPath=\"TI\" Reliable=\"false\"/>";
    // Leaves out the adjacency, the three descriptive texts and the reliability. They come as 0,
    // empty and reliable, which gives "4 6 8 0|K|B||||r".
    const std::string bare =
        "<TermHit DocInfoID=\"4\" BlockInfoID=\"6\" ZoneID=\"8\" DocKey=\"K\" BlockKey=\"B\"/>";
    // Zone and block key are among the attributes a hit must have. Reliable takes the number 1 as
    // well as a word but refuses "perhaps". An inner hit is refused when it is reached, after the
    // hit around it has been handed over, so that one is left in the target.
    const struct
    {
        const char* name;
        std::string inner;
        std::string raised;
        std::vector<std::string> hits;
        // The status from the outer element, kept when a hit inside it fails; cesUnknown when the
        // outer element itself is refused.
        KelmarNet::CursorEdgeStatusEnum edge;
    } fetches[] = {
        {"no hits", "<TermHits EdgeStatus=\"cesAfterEdge\"/>", "", {}, KelmarNet::cesAfterEdge},
        {"hits in order",
         head + full + bare + "</TermHits>",
         "",
         {"3 5 7 2|DOC 1|DOC 1/1|Deed|One|TI|u", "4 6 8 0|K|B||||r"},
         KelmarNet::cesAtEdge},
        {"reliable as a number",
         head + "<TermHit DocInfoID=\"1\" BlockInfoID=\"1\" ZoneID=\"1\" DocKey=\"K\" BlockKey=\"B\" "
                "Reliable=\"1\"/>"
                "</TermHits>",
         "",
         {"1 1 1 0|K|B||||r"},
         KelmarNet::cesAtEdge},
        {"reliable perhaps",
         head + bare +
             "<TermHit DocInfoID=\"1\" BlockInfoID=\"1\" ZoneID=\"1\" DocKey=\"K\" BlockKey=\"B\" "
             "Reliable=\"perhaps\"/></TermHits>",
         "Attribute 'Reliable' of element 'TermHit' may not have value 'perhaps'.",
         {"4 6 8 0|K|B||||r"},
         KelmarNet::cesAtEdge},
        {"no zone",
         head + "<TermHit DocInfoID=\"1\" BlockInfoID=\"1\" DocKey=\"K\" BlockKey=\"B\"/></TermHits>",
         "Missing attribute 'ZoneID' for element 'TermHit'.",
         {},
         KelmarNet::cesAtEdge},
        {"no block key",
         head + "<TermHit DocInfoID=\"1\" BlockInfoID=\"1\" ZoneID=\"1\" DocKey=\"K\"/></TermHits>",
         "Missing attribute 'BlockKey' for element 'TermHit'.",
         {},
         KelmarNet::cesAtEdge},
        {"a hit outermost",
         bare,
         "Element 'TermHit' is not valid as root element.",
         {},
         KelmarNet::cesUnknown},
        {"a hit in a hit",
         head + "<TermHit DocInfoID=\"1\" BlockInfoID=\"1\" ZoneID=\"1\" DocKey=\"K\" BlockKey=\"B\">" +
             bare + "</TermHit></TermHits>",
         "'TermHit' element must have parent element of type 'TermHits'.",
         {"1 1 1 0|K|B||||r"},
         KelmarNet::cesAtEdge},
        {"an edge status in capitals",
         "<TermHits EdgeStatus=\"CESATEDGE\"/>",
         "Attribute 'EdgeStatus' of element 'TermHits' may not have value 'CESATEDGE'.",
         {},
         KelmarNet::cesUnknown},
        {"another attribute on the hits",
         "<TermHits EdgeStatus=\"cesAtEdge\" Count=\"1\"/>",
         "Unrecognized attribute 'Count' of 'TermHits' element.",
         {},
         KelmarNet::cesUnknown},
    };
    for (const auto& k : fetches) {
        SCOPED_TRACE(k.name);
        TermHits target;
        // An empty hit is put in first, so the check behind the constructor proves that the
        // request cleared the target.
        target.Add(KelmarIdx::CreateTermHit());
        vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::ITermHit>> inserter(&target);
        const auto fetch = Make<R::IndexTermHitCursorFetchElements::Request>(
            i, u"t1", &inserter, 7, KelmarNet::cfmGet, KelmarNet::cdiForward, false);
        EXPECT_EQ(0, target.Count());
        std::optional<bool> result;
        const std::string raised = Answered(*fetch, k.inner, &result);
        if (k.raised.empty())
            EXPECT_EQ("", raised);
        else
            EXPECT_NE(std::string::npos, raised.find(k.raised)) << raised;
        EXPECT_EQ(k.raised.empty(), result.value_or(false));
        // Hits taken over before an error are part of the expectation, as for descriptors and
        // sections.
        EXPECT_EQ(k.hits, AllShown(target));
        EXPECT_EQ(k.edge, fetch->GetEdgeStatus());
    }

    // The lambdas are used twice over: for the good answers right below and as makers in the table
    // of failures.
    const auto open = [&] {
        return Make<R::IndexTermHitCursorOpen::Request>(
            i, kPersons, KelmarIdx::TermUnit(u"M", KelmarDef::ttText), KelmarNet::ocmBegin);
    };
    auto o = open();
    EXPECT_EQ("", Answered(*o, "<IndexTermHitCursor ID=\"t5\"/>"));
    EXPECT_TRUE(o->IsCursorOpened());
    EXPECT_EQ("t5", Narrow(o->GetCursorID()));
    // The same meaning of -1 as for descriptor cursors: a successful request without a cursor,
    // whose id reads as empty.
    o = open();
    EXPECT_EQ("", Answered(*o, "<IndexTermHitCursor ID=\"-1\"/>"));
    EXPECT_FALSE(o->IsCursorOpened());
    EXPECT_EQ("", Narrow(o->GetCursorID()));
    auto c = Make<R::IndexTermHitCursorClone::Request>(i, u"t5");
    EXPECT_EQ("", Answered(*c, "<IndexTermHitCursor CloneCursorID=\"t6\"/>"));
    EXPECT_EQ("t6", Narrow(c->GetCloneCursorID()));
    const auto move = [&] {
        return Make<R::IndexTermHitCursorMove::Request>(i, u"t5", KelmarNet::cmvPrev, 3);
    };
    // The number of steps is given as 0x3 to show that this attribute also takes hexadecimal
    // numbers. The direction is in the request; the count in the answer is positive for a move
    // backwards too.
    auto m = move();
    EXPECT_EQ(
        "",
        Answered(*m, "<IndexTermHitCursorMoved EndEdgeStatus=\"cesBeforeEdge\" StartEdgeStatus=\"cesAtEdge\" "
                     "ActualMoveCount=\"0x3\"/>"));
    EXPECT_EQ(3, m->GetActualMoveCount());
    EXPECT_EQ(KelmarNet::cesAtEdge, m->GetStartEdgeStatus());
    EXPECT_EQ(KelmarNet::cesBeforeEdge, m->GetEndEdgeStatus());
    const auto edges = [&] {
        return Make<R::IndexTermHitCursorGetEdgeStatus::Request>(index->GetConnection().Get(), u"t5");
    };
    // Start and end differ, so a request that mixed up the two attributes would fail here.
    auto e = edges();
    EXPECT_EQ(
        "",
        Answered(*e,
                 "<IndexTermHitCursorInfo StartEdgeStatus=\"cesBeforeEdge\" EndEdgeStatus=\"cesAtEdge\"/>"));
    EXPECT_EQ(KelmarNet::cesBeforeEdge, e->GetStartEdgeStatus());
    EXPECT_EQ(KelmarNet::cesAtEdge, e->GetEndEdgeStatus());
    std::optional<bool> closed;
    // As with the section cursor, a close is content with an empty successful response.
    auto x = Make<R::IndexTermHitCursorClose::Request>(i, u"t5");
    EXPECT_EQ("", Answered(*x, "", &closed));
    EXPECT_EQ(true, closed);

    // The clone case shows that the same element has different attributes depending on the
    // request: an ID that is right for an open is an unknown attribute for a clone. The error
    // element of the last case comes inside a successful response and still has to raise its
    // message.
    const struct
    {
        const char* name;
        // Gives the lambdas above and those written in the table one common type.
        std::function<Holdwell::AutoPtr<KelmarNetCli::ClientRequest>()> make;
        std::string inner;
        std::string raised;
    } failures[] = {
        {"open with an empty id", open, "<IndexTermHitCursor ID=\"\"/>",
         "Missing attribute 'ID' for element 'IndexTermHitCursor'."},
        {"move without its count", move,
         "<IndexTermHitCursorMoved EndEdgeStatus=\"cesAtEdge\" StartEdgeStatus=\"cesAtEdge\"/>",
         "Missing attribute 'ActualMoveCount' for element 'IndexTermHitCursorMoved'."},
        {"edges in capitals", edges,
         "<IndexTermHitCursorInfo StartEdgeStatus=\"cesAtEdge\" EndEdgeStatus=\"CESATEDGE\"/>",
         "Attribute 'EndEdgeStatus' of element 'IndexTermHitCursorInfo' may not have value 'CESATEDGE'."},
        {"clone answered as an open",
         [&] {
             return Holdwell::AutoPtr<KelmarNetCli::ClientRequest>(
                 Make<R::IndexTermHitCursorClone::Request>(i, u"t5"));
         },
         "<IndexTermHitCursor ID=\"t7\"/>", "Unrecognized attribute 'ID' of 'IndexTermHitCursor' element."},
        {"close with an answer",
         [&] {
             return Holdwell::AutoPtr<KelmarNetCli::ClientRequest>(
                 Make<R::IndexTermHitCursorClose::Request>(i, u"t5"));
         },
         "<Error Code=\"5\" Message=\"no such cursor\"/>", "no such cursor"},
    };
    for (const auto& k : failures) {
        SCOPED_TRACE(k.name);
        // A request that has failed once is not used again; a new one is made for the next case.
        const auto request = k.make();
        const std::string raised = Answered(*request, k.inner);
        EXPECT_NE(std::string::npos, raised.find(k.raised)) << raised;
    }
}

TEST_F(IndexRequests, ASectionKeepsItsIndex)
{
    // A section the caller keeps after every other reference to its index has gone
    // still answers that index (under ASan: nothing read after it was freed).
    Sections kept;
    {
        // The second index lives only in this block. When the block ends, the request, the
        // inserter and the pointer to the index are released, while the array outside keeps the
        // section.
        const Holdwell::CoPtr<NetIndex> other = NetIndex::Create();
        // No answer has to be set for this: the one that described the index in the fixture's
        // constructor is still in force, so I2 is opened with the definition IDX too.
        other->ConnectToRemoteIndex(session->GetServices(), u"I2");
        vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::ISection>> inserter(&kept);
        const auto fetch = Make<R::IndexSectionCursorFetchElements::Request>(
            other.Get(), u"s1", &inserter, 5, KelmarNet::cfmGet, KelmarNet::cdiForward);
        // The returned text is not looked at, because an error would leave the array empty and
        // fail the assertion that follows.
        Answered(*fetch, "<Sections EdgeStatus=\"cesAtEdge\"><Section ID=\"S1\" Count=\"3\"/></Sections>");
    }
    ASSERT_EQ(1, kept.Count());
    // Asked from the section after the block has ended, so the section must itself hold a
    // reference to its index.
    const Holdwell::CoPtr<KelmarIdx::IIndex> held = kept[0]->GetIndex();
    ASSERT_FALSE(held.IsNull());
    EXPECT_EQ("IDX", Narrow(held->GetIndexDefID()));
    // The id is read through another interface of the held index. I2 shows that it is the index of
    // the block and not the fixture's I1.
    EXPECT_EQ("I2", Narrow(Holdwell::CoPtr<vosk::IObjectWithID>(held)->GetID()));
    EXPECT_EQ("S1||3", Shown(kept[0]));
    // The definition's section has no label in the index's language.
    EXPECT_EQ("", Narrow(kept[0]->GetDisplayLabel()));
}

} // namespace
