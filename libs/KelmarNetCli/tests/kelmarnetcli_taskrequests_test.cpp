// Following a server task and starting and fetching a document selection, against
// the scripted server over HTTP on loopback: the bodies the requests write, the
// assertions of their constructors, and every path of their answers' readers.
#include "kelmarnetcli_TestSupport.h"

#include <Askwell_Filter.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_XMLDefReader.h>
#include <Squeezel_Mime64Coder.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <ZEPT_PropertyMap.h>
#include <ZEPT_Value.h>
#include <kelmardoc_documentproxy.h>
#include <kelmardoc_documentqueries.h>
#include <kelmarnetcli_request_getselectdocumentsfile.h>
#include <kelmarnetcli_request_selectdocumentproxies.h>
#include <kelmarnetcli_request_selectdocumentsphase1.h>
#include <kelmarnetcli_request_taskstatus.h>
#include <kelmarnetcli_request_taskterminate.h>
#include <kelmarnetcli_request_translatedocumentanchor.h>
#include <markwell_xmlwritestream.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace {

using namespace KelmarNetCliTest;
using namespace KelmarNetCli;
namespace R = KelmarNetCli::Requests;

// The arguments are forwarded to Kind's own constructor, so an assertion raised there leaves Make
// as an exception and no pointer is returned. The refusal cases below rely on this by calling Make
// just for what it raises.
template <class Kind, class... A>
Holdwell::AutoPtr<Kind> Make(A&&... args)
{
    return Holdwell::AutoPtr<Kind>(
        new Holdwell::AutoObject<Kind, Holdwell::RefObject>(std::forward<A>(args)...));
}

const std::string kTask = "3F4DACA4-160D-11D2-A8E9-00104B365C9F";
// The same ID as kTask, once as text for building answers and comparing request bodies, once as
// the type the requests take. The two literals have to be changed together, or every comparison of
// a sent task ID fails.
const Vexbind::COMID kTaskID(WStr(u"3F4DACA4-160D-11D2-A8E9-00104B365C9F"));

// Runs the request with failures raised: the text raised, or empty with the result.
std::string Executed(ClientRequest& request, std::optional<bool>& result)
{
    // Clears what an earlier call left, because callers pass one variable through several
    // requests. An empty result afterwards means that Execute raised, while false means that it
    // returned without success, and the tables tell these two apart.
    result.reset();
    // The assignment inside the lambda is skipped when Execute raises, which is what keeps result
    // empty in that case. The second argument is the text to return when nothing is raised.
    return KelmarTest::RaisedTextOr([&] { result = request.Execute(true); }, "");
}

// A connection logged on at a scripted server whose answers the test sets.
class TaskRequests : public ::testing::Test
{
protected:
    TaskRequests()
    {
        // The order matters: the logon script has to be in place before OpenAt connects, and the
        // object that sets the later answers is created only once the connection stands, so the
        // logon itself runs on the script.
        server.SetScript(LogonScript());
        connection = OpenAt(server);
        answer.emplace(server);
    }

    // Members are destroyed in reverse order, so the answer setter and the connection go first and
    // the server they both use goes last. Keep the server declared ahead of them.
    ScriptedKelmarServer server;
    NetConnectionPtr connection;
    // Optional only so that it can be built in the constructor's body, after the logon, instead of
    // together with the other members.
    std::optional<Answering> answer;
};

TEST_F(TaskRequests, TheProgressAnswer)
{
    const struct
    {
        // What the server puts inside the success envelope. The rows fix how numbers are read:
        // "abc" counts as 0, "0x20" as 32 and "-1" as -1, whereas an empty Min or Current is
        // reported as missing, just as if the attribute were not there.
        std::string inner;
        std::string raised; // empty: none
        // Stays empty in the rows that raise, written there as {}, and then has to match the
        // result that Executed left unset.
        std::optional<bool> result;
        int min, max, current;
        std::string message;
    } cases[] = {
        {"<Progress Min=\"0\" Max=\"10\" Current=\"3\" Message=\"m\"/>", "", true, 0, 10, 3, "m"},
        {"<Progress Min=\"1\" Max=\"2\" Current=\"1\"/>", "", true, 1, 2, 1, ""},
        {"<Progress Min=\"abc\" Max=\"5\" Current=\"2\"/>", "", true, 0, 5, 2, ""},
        {"<Progress Min=\"0\" Max=\"0\" Current=\"-1\"/>", "", true, 0, 0, -1, ""},
        {"<Progress Min=\"0\" Max=\"0x20\" Current=\"0x10\"/>", "", true, 0, 32, 16, ""},
        {"<Progress Min=\"\" Max=\"5\" Current=\"2\"/>",
         "Missing attribute 'Min' for element 'Progress'.",
         {}},
        {"<Progress Min=\"1\"/>", "Missing attribute 'Max' for element 'Progress'.", {}},
        {"<Progress Min=\"1\" Max=\"2\" Current=\"\"/>",
         "Missing attribute 'Current' for element 'Progress'.",
         {}},
        {"<Progress Min=\"0\" Max=\"1\" Current=\"0\" Extra=\"x\"/>",
         "Unrecognized attribute 'Extra' of 'Progress' element.",
         {}},
        {"<Task ID=\"" + kTask + "\"/>", "Unrecognized element 'Task'.", {}},
        // A success envelope without a body: no error of its own, nothing read.
        {"", "", false, 7, 7, 7, "kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inner);
        answer->Set(c.inner);
        // A new request for each row, so nothing read from the previous answer can pass for a
        // value of this one.
        const auto request = Make<R::TaskStatus::Request>(connection.Get(), kTaskID);
        // Presets values that an answer has to replace. The empty envelope expects 7, 7, 7 and
        // "kept" back, which proves that nothing was touched, while the row without a Message
        // expects "", so a missing Message clears the preset text and does not keep it.
        request->SetProgressData(WStr(u"7"), WStr(u"7"), WStr(u"7"), WStr(u"kept"));
        std::optional<bool> result;
        EXPECT_EQ(c.raised, Executed(*request, result));
        EXPECT_EQ(c.result, result);
        if (c.raised.empty()) {
            // No row expects -9, so a GetProgress that failed to write one of its outputs would
            // show up as a mismatch.
            int min = -9, max = -9, current = -9;
            WStr message;
            request->GetProgress(min, max, current, message);
            EXPECT_EQ(c.min, min);
            EXPECT_EQ(c.max, max);
            EXPECT_EQ(c.current, current);
            EXPECT_EQ(c.message, Text(Str(message)));
        } else {
            // Each raising row is an answer the reader refuses, for a missing attribute, an
            // unknown attribute or an unknown element, and all of them have to leave the same
            // error code on the request.
            EXPECT_EQ(4, request->_GetErrorCode());
        }
    }
    // Refused answers concern their own request only: after all the rows, five of which raise, the
    // connection still has to be open.
    EXPECT_TRUE(connection->IsOpen());
}

TEST_F(TaskRequests, BothKindsSendTheTaskIdAsTheyReceivedIt)
{
    answer->Set("<Progress Min=\"0\" Max=\"4\" Current=\"4\"/>");
    const auto status = Make<R::TaskStatus::Request>(connection.Get(), kTaskID);
    EXPECT_TRUE(status->RequestOutputExpected());
    EXPECT_EQ("TaskStatus", Text(status->GetRequestType()));
    EXPECT_TRUE(status->Execute(true));
    // Received().back() is the latest request at the server, so this has to be checked before
    // anything else is sent. The comparison is exact, including the indent of two spaces and the
    // closing CR LF.
    EXPECT_EQ("  <Task ID=\"" + kTask + "\"/>\r\n", BodyLines(server.Received().back()));

    // Aimed at another task, the object keeps what it read until the next answer.
    const std::string other = "0A1B2C3D-0000-1111-2222-333344445555";
    // Re-aiming changes only the ID that the next Execute sends. The check right after it still
    // finds Current 4 from the first task, and only the second answer turns it into -1.
    status->SetTaskID(Vexbind::COMID(Wide(other)));
    int min = 0, max = 0, current = 0;
    status->GetProgress(min, max, current);
    EXPECT_EQ(4, current);
    answer->Set("<Progress Min=\"0\" Max=\"0\" Current=\"-1\"/>");
    EXPECT_TRUE(status->Execute(true));
    EXPECT_EQ("  <Task ID=\"" + other + "\"/>\r\n", BodyLines(server.Received().back()));
    status->GetProgress(min, max, current);
    EXPECT_EQ(-1, current);

    // Terminating expects no output, so an envelope without a body is a success here. The same
    // empty answer makes a status request return false in the progress table above.
    answer->Set("");
    const auto terminate = Make<R::TaskTerminate::Request>(connection.Get(), kTaskID);
    EXPECT_FALSE(terminate->RequestOutputExpected());
    EXPECT_EQ("TaskTerminate", Text(terminate->GetRequestType()));
    EXPECT_TRUE(terminate->Execute(true));
    EXPECT_EQ("  <Task ID=\"" + kTask + "\"/>\r\n", BodyLines(server.Received().back()));
}

TEST_F(TaskRequests, AnEmptyTaskIdIsRefusedBeforeAnythingIsSent)
{
    const NetConnection* c = connection.Get();
    const struct
    {
        const char* name;
        // Stored here and run later by RaisedText, so building the table raises nothing. The
        // lambdas capture the pointer c by reference, which works because c outlives the table.
        std::function<void()> run;
        // The asserted expression as the message quotes it. Constructors test taskID and the
        // setters test id, so the text also shows which of the two refused: "status" expects
        // "!taskID.IsEmpty()", "status, re-aimed" expects "!id.IsEmpty()".
        std::string condition;
        std::string module;
    } cases[] = {
        {"status", [&] { Make<R::TaskStatus::Request>(c, Vexbind::COMID()); }, "!taskID.IsEmpty()",
         "taskstatus"},
        {"status, re-aimed", [&] { Make<R::TaskStatus::Request>(c, kTaskID)->SetTaskID(Vexbind::COMID()); },
         "!id.IsEmpty()", "taskstatus"},
        {"terminate", [&] { Make<R::TaskTerminate::Request>(c, Vexbind::COMID()); }, "!taskID.IsEmpty()",
         "taskterminate"},
        {"terminate, re-aimed",
         [&] { Make<R::TaskTerminate::Request>(c, kTaskID)->SetTaskID(Vexbind::COMID()); }, "!id.IsEmpty()",
         "taskterminate"},
        {"phase 1, query",
         [&] { Make<R::SelectDocumentsPhase1::Request>(c, R::SelectDocumentsPhase1::Request::QueryPtrC()); },
         "!pQuery.IsEmpty()", "selectdocumentsphase1"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The logon has already sent requests, so the count is taken for each row and compared
        // afterwards. An unchanged count shows that the refusal came before any traffic.
        const std::size_t before = server.Count();
        const std::string message = KelmarTest::RaisedText(k.run);
        EXPECT_EQ(k.condition, KelmarTest::AssertedCondition(message));
        // A find result of 0 means that the message begins with this head. What follows "LINE=" is
        // left uncompared, so moving code about inside the request sources does not break the
        // test.
        EXPECT_EQ(0u, message.find(KelmarTest::AssertionHead(k.condition) + "source\\kelmarnetcli_request_" +
                                   k.module + "\r\nLINE="))
            << message;
        EXPECT_EQ(before, server.Count());
    }
}

// One document type "DOC" over the table KNS_DEEDS.
KelmarDef::DefinitionSetPtr OneType()
{
    static const char* const kDefinitions =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Name=\"One\">\n"
        "  <kx:Tags><kx:Tag ID=\"NUM\"/><kx:Tag ID=\"TITLE\" Size=\"100\"/></kx:Tags>\n"
        "  <kx:Segments><kx:Segment ID=\"DOC\" KeyTag=\"NUM\" TitleTag1=\"TITLE\">\n"
        "    <kx:FieldDefs><kx:FieldDef Tag=\"NUM\"/><kx:FieldDef Tag=\"TITLE\"/></kx:FieldDefs>\n"
        "  </kx:Segment></kx:Segments>\n"
        "  <kx:DocumentDefs><kx:DocumentDef SqlDest=\"KNS_DEEDS\"><kx:BlockDef ID=\"DOC\" "
        "Segment=\"DOC\"/></kx:DocumentDef></kx:DocumentDefs>\n"
        "</kx:DefinitionSet>\n";
    const KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(false);
    KelmarDef::XMLDefReader reader(false);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used
    // in a function that returns one. After a failed read the set is still returned, and callers
    // have to check the lookup of "DOC" themselves.
    EXPECT_TRUE(reader.ReadFromString(Textura::LightStringT<char>(kDefinitions), set));
    return set;
}

// What the query writes of itself, laid out as inside the envelope.
std::string QueryBody(const KelmarDoc::DocumentQuery& query)
{
    const auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
    // A second reference to the same stream under its base type, which the writer takes. The first
    // pointer is kept because the collected text is fetched through it.
    const Holdwell::CoPtr<Streams::TextWriteStreamT<char>> stream(memory);
    // A step of 2 and one Indent put the query where it stands inside the envelope, two spaces in.
    // Without them the text could not equal the body lines the server received.
    stream->SetIndentStep(2);
    stream->Indent();
    {
        // The inner block ends the writer's life before the text is fetched, so anything it still
        // writes when it is destroyed is included.
        Markwell::XMLWriteStream xml(stream, false);
        query.WriteToXML(xml, ZEPT::PropertyMap());
    }
    // The query's text ends without a line break, while the body lines taken from a request end
    // with CR LF, so one is added here to make the two comparable.
    return Text(memory->GetString()) + "\r\n";
}

TEST_F(TaskRequests, PhaseOneSendsTheQueryAndReadsTheTask)
{
    const KelmarDef::DefinitionSetPtr definitions = OneType();
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
    ASSERT_TRUE(definitions->FindDocumentDef(u"DOC", def));
    // One query serves all the rows: the requests share it as a pointer to const, and the last
    // check of each row writes it again with QueryBody to get the expected body.
    const R::SelectDocumentsPhase1::Request::QueryPtrC query(new KelmarDoc::DocumentSelectQuery(
        def, Holdwell::CoPtrC<Askwell::IFilter>(Askwell::Filter::Create(u"TITLE = 'x'")), WStr(u"TITLE"),
        KelmarDoc::arRead, KelmarDoc::DocAdditionCriterionEnum(0)));
    const struct
    {
        std::string inner;
        std::string raised;
        // The task ID held after the answer, "" if the answer was refused. The row with the extra
        // attribute 'Other' carries a valid ID and still expects "", so a caller cannot pick up a
        // task from an answer that raised.
        std::string task;
    } cases[] = {
        {"<Task ID=\"" + kTask + "\"/>", "", kTask},
        {"<Task ID=\"\"/>", "Missing attribute 'ID' for element 'Task'.", ""},
        {"<Task/>", "Missing attribute 'ID' for element 'Task'.", ""},
        {"<Task ID=\"" + kTask + "\" Other=\"1\"/>", "Unrecognized attribute 'Other' of 'Task' element.", ""},
        {"<Progress/>", "Unrecognized element 'Progress'.", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inner);
        answer->Set(c.inner);
        const auto request = Make<R::SelectDocumentsPhase1::Request>(connection.Get(), query);
        std::optional<bool> result;
        EXPECT_EQ(c.raised, Executed(*request, result));
        EXPECT_EQ(c.task, Text(Str(request->GetTaskID().GetString())));
        {
            // The received body is put into a new HTTP request because Type reads the request type
            // from such an object. This checks the type as it was sent, not as the client object
            // reports it.
            Wirely::HttpRequest sent;
            sent.SetBody(Str(BodyOf(server.Received().back()).c_str()));
            EXPECT_EQ("SelectDocumentsPhase1", Type(sent));
        }
        EXPECT_EQ(QueryBody(*query), BodyLines(server.Received().back()));
    }
}

TEST_F(TaskRequests, OneDownloadObjectHoldsEachPieceInTurn)
{
    // One object is executed for all the pieces, so each answer has to replace the content of the
    // one before. The third answer has no Value and must bring the content from "REVG" back to
    // empty.
    const auto request = Make<R::GetSelectDocumentsFile::Request>(connection.Get(), kTaskID);
    EXPECT_EQ("GetSelectDocumentsFile", Text(request->GetRequestType()));
    EXPECT_TRUE(request->GetContent().IsEmpty());
    const char* const pieces[] = {"<Content Value=\"QUJD\"/>", "<Content Value=\"REVG\"/>", "<Content/>"};
    const char* const contents[] = {"QUJD", "REVG", ""};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        answer->Set(pieces[i]);
        EXPECT_TRUE(request->Execute(true));
        EXPECT_EQ(contents[i], Text(Str(request->GetContent())));
        // This request sends its task ID as the Value of a Content element, unlike the status and
        // terminate requests, which send a Task element with an ID.
        EXPECT_EQ("  <Content Value=\"" + kTask + "\"/>\r\n", BodyLines(server.Received().back()));
    }
    answer->Set("<Content Value=\"x\" Size=\"1\"/>");
    std::optional<bool> result;
    EXPECT_EQ("Unrecognized attribute 'Size' of 'Content' element.", Executed(*request, result));
}

// A request that decodes its pieces as it reads them gives what decoding the text of a
// plain one gives, piece by piece through one object, a failed read included.
TEST_F(TaskRequests, ADecodingDownloadGivesTheBytesOfTheTextAPlainOneHolds)
{
    // Declared ahead of the requests, so it outlives the decoding one that is given it. The test
    // also uses it directly, to encode the input and to compute the expected bytes.
    Holdwell::AutoObject<Squeezel::Mime64Coder, Holdwell::RefObject> coder;
    vosk::ArrayT<unsigned char> data;
    const std::string text = "<SelectDocuments><AddDocument DocKey=\"K\"/></SelectDocuments";
    for (char c : text)
        data.Add(static_cast<unsigned char>(c));
    // Encode works in place: afterwards data holds the encoded form, from which the answers are
    // built. The plain characters survive only in text, which the last check of this test needs. A
    // return of 1 means success.
    ASSERT_EQ(1, coder.Encode(data));
    const std::string encoded(reinterpret_cast<const char*>(data.GetData()), data.Count());
    // A piece long enough that the parser hands its text over only when asked for it.
    vosk::ArrayT<unsigned char> longData;
    for (int i = 0; i < 30000; ++i)
        longData.Add(static_cast<unsigned char>('A' + i % 26));
    ASSERT_EQ(1, coder.Encode(longData));
    const std::string longEncoded(reinterpret_cast<const char*>(longData.GetData()), longData.Count());
    // Both requests are reused for the whole list, so the order counts: a good piece comes after
    // one without the header, after an empty one and after a refused one, and must show nothing
    // left over from them. The insert positions have to lie within the encoded texts, since substr
    // throws beyond the end.
    const std::string answers[] = {
        "<Content Value=\"" + encoded + "\"/>",
        "<Content Value=\"QUJD\"/>", // without the coder's header
        "<Content Value=\"" + encoded + "\"/>",
        "<Content Value=\"\"/>",
        "<Content Value=\"" + encoded + "\" Size=\"1\"/>",
        "<Content/>",
        "<Content Value=\"" + longEncoded + "\"/>",
        // A letter beyond ASCII in the text, in the header and in a long text; a reference.
        "<Content Value=\"" + encoded.substr(0, 50) + "\xC3\x9C" + encoded.substr(50) + "\"/>",
        "<Content Value=\"Content-transfer-encoding: b\xC3\xA4se64QUJD\"/>",
        "<Content Value=\"" + longEncoded.substr(0, 20000) + "\xE2\x98\xBA" + longEncoded.substr(20000) +
            "\"/>",
        "<Content Value=\"" + encoded.substr(0, 40) + "&#x51;" + encoded.substr(40) + "\"/>",
    };
    const auto plain = Make<R::GetSelectDocumentsFile::Request>(connection.Get(), kTaskID);
    const auto decoding = Make<R::GetSelectDocumentsFile::Request>(connection.Get(), kTaskID);
    decoding->DecodePieces(coder);
    // Each answer is fetched twice, first by the plain request and then by the decoding one. The
    // plain one serves as the reference for the raised text, the result and the bytes.
    for (const std::string& a : answers) {
        SCOPED_TRACE(a);
        answer->Set(a);
        std::optional<bool> plainResult, decodingResult;
        const std::string plainRaised = Executed(*plain, plainResult);
        EXPECT_EQ(plainRaised, Executed(*decoding, decodingResult));
        EXPECT_EQ(plainResult, decodingResult);
        // A decoding request never offers the text of its piece, not even after a success. Callers
        // have to use IsPieceEmpty, GetDecodeResult and GetBytes instead.
        EXPECT_TRUE(decoding->GetContent().IsEmpty());
        if (!plainRaised.empty())
            continue;
        const WStr piece = plain->GetContent();
        EXPECT_EQ(piece.IsEmpty(), decoding->IsPieceEmpty());
        if (piece.IsEmpty())
            continue;
        vosk::ArrayT<unsigned char> bytes;
        // The expected outcome comes from decoding the plain request's text in one go. The code
        // has to be equal whatever it is, so pieces that fail to decode are compared as well as
        // good ones.
        const int decoded = coder.Decode(piece.c_str(), piece.Length(), bytes);
        EXPECT_EQ(decoded, decoding->GetDecodeResult());
        const vosk::ArrayT<unsigned char>& got = decoding->GetBytes();
        // Any code other than 1 expects no bytes at all, even if the direct Decode left some in
        // its output array.
        EXPECT_TRUE((decoded == 1 ? std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.Count())
                                  : std::string()) ==
                    std::string(reinterpret_cast<const char*>(got.GetData()), got.Count()));
        // Compares with the characters from before the encoding, so that two equal but wrong
        // decodings cannot pass. The test is on the value, so it also covers the third answer,
        // which repeats the first after a piece without the header.
        if (a == answers[0]) {
            EXPECT_EQ(text, std::string(reinterpret_cast<const char*>(got.GetData()), got.Count()));
        }
    }
}

// Whole answers, in the server's own form and beside it, read by a decoding request
// (which takes the server's form without the parser) and by a plain one: the same
// results and raised texts, and the bytes of the plain one's text decoded.
TEST_F(TaskRequests, ADownloadAnswerInTheServersFormOrNotReadsAlikeDecodingOrNot)
{
    Holdwell::AutoObject<Squeezel::Mime64Coder, Holdwell::RefObject> coder;
    vosk::ArrayT<unsigned char> data;
    // Every byte value occurs, because 31 is odd and the products are cut to eight bits: i = 8
    // gives 248, and i = 9 gives 279, which is stored as 23.
    for (int i = 0; i < 5000; ++i)
        data.Add(static_cast<unsigned char>(i * 31));
    ASSERT_EQ(1, coder.Encode(data));
    const std::string piece(reinterpret_cast<const char*>(data.GetData()), data.Count());
    // Given to the requests with SetRequestID, so that envelopes written by hand can name the
    // request they answer. The other ID is for the one body that answers a different request.
    const Vexbind::COMID id(WStr(u"6A1E3C52-9B0D-4F47-8E21-3D5C7A90B1F4"));
    const Vexbind::COMID otherID(WStr(u"00000000-0000-0000-0000-000000000001"));
    const std::string idText = Text(Str(id.GetString()));
    const std::string head = "<Response RequestID=\"" + idText + "\" Result=\"Success\">";
    const auto content = [](const std::string& value) { return "<Content Value=\"" + value + "\"/>"; };
    const std::string bodies[] = {
        head + "\r\n  " + content(piece) + "\r\n</Response>", // as the server writes it
        head + content(piece) + "</Response>",
        head + content("") + "</Response>",
        head + " \t" + content(piece) + "\n</Response>\r\n",
        head + content("QUJD") + "</Response>", // without the coder's header
        head + content(piece.substr(0, 60) + "&#x41;" + piece.substr(60)) + "</Response>",
        head + content(piece.substr(0, 60) + "&amp;" + piece.substr(60)) + "</Response>",
        head + content(piece.substr(0, 60) + "\tQ\nQ\r" + piece.substr(60)) + "</Response>",
        head + content(piece.substr(0, 60) + "<" + piece.substr(60)) + "</Response>",
        head + content(piece.substr(0, 60) + "\xC3\x9C" + piece.substr(60)) + "</Response>",
        head + content(piece.substr(0, 60) + ">;" + piece.substr(60)) + "</Response>",
        head + "<Content Value=\"" + piece + "\" Size=\"1\"/></Response>",
        head + "<Content  Value=\"" + piece + "\"/></Response>",
        head + "<Content Value='" + piece + "'/></Response>",
        head + content(piece) + "</Response>x",
        head + content(piece) + "<Content/></Response>",
        head + content(piece) + "</Respons>",
        head + content(piece),
        head + "<Other Value=\"" + piece + "\"/></Response>",
        "<Response RequestID=\"" + idText + "\" Result=\"success\">" + content(piece) + "</Response>",
        "<Response RequestID=\"" + idText +
            "\" Result=\"Failure\"><Error Code=\"3\" Message=\"x\"/></Response>",
        "<Response RequestID=\"" + Text(Str(otherID.GetString())) + "\" Result=\"Success\">" +
            content(piece) + "</Response>",
        "\xEF\xBB\xBF" + head + content(piece) + "</Response>",
        " " + head + content(piece) + "</Response>",
    };
    for (const std::string& body : bodies) {
        // The long bodies would flood a failure message, so only their first 120 and last 60
        // characters are shown. That covers the envelope at both ends, where many of the bodies
        // differ.
        SCOPED_TRACE(body.size() > 200 ? body.substr(0, 120) + "..." + body.substr(body.size() - 60) : body);
        // New requests for each body, unlike the test before: here the forms of the envelope are
        // compared, not what one piece leaves behind for the next.
        const auto plain = Make<R::GetSelectDocumentsFile::Request>(connection.Get(), kTaskID);
        const auto decoding = Make<R::GetSelectDocumentsFile::Request>(connection.Get(), kTaskID);
        plain->SetRequestID(id);
        decoding->SetRequestID(id);
        decoding->DecodePieces(coder);
        std::optional<bool> plainResult, decodingResult;
        // Hands the body straight to the response reader without an exchange with the server, so
        // the test controls the whole envelope, down to a byte order mark or text after the end.
        // As in Executed, result stays empty when the reader raises.
        const auto read = [&](R::GetSelectDocumentsFile::Request& request, std::optional<bool>& result) {
            return KelmarTest::RaisedTextOr(
                [&] {
                    result =
                        request.DoReadResponse(body.data(), static_cast<int>(body.size()), Markwell::XMLUTF8);
                },
                "");
        };
        const std::string plainRaised = read(*plain, plainResult);
        EXPECT_EQ(plainRaised, read(*decoding, decodingResult));
        EXPECT_EQ(plainResult, decodingResult);
        if (!plainRaised.empty())
            continue;
        const WStr text = plain->GetContent();
        EXPECT_EQ(text.IsEmpty(), decoding->IsPieceEmpty());
        vosk::ArrayT<unsigned char> bytes;
        // An empty piece is not decoded at all, and the decoding request then has to report 0,
        // which differs from the 1 of a successful decoding.
        const int decoded = text.IsEmpty() ? 0 : coder.Decode(text.c_str(), text.Length(), bytes);
        EXPECT_EQ(decoded, decoding->GetDecodeResult());
        const vosk::ArrayT<unsigned char>& got = decoding->GetBytes();
        EXPECT_TRUE((decoded == 1 ? std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.Count())
                                  : std::string()) ==
                    std::string(reinterpret_cast<const char*>(got.GetData()), got.Count()));
    }
}

// "name=value;" for each property, in name order.
std::string Properties(const Holdwell::CoPtr<KelmarDoc::IDocumentProxy>& proxy)
{
    std::vector<std::string> names;
    std::string text;
    // Only these three names are looked up, so a property with another name would not appear in
    // the text. The empty name counts as a name: a proxy with "" set to "v" and "A" set to ""
    // gives "=v;A=;".
    for (const char16_t* name : {u"", u"A", u"B"}) {
        if (!proxy->ContainsProperty(name))
            continue;
        // The cast gives null for a value that is not a wide string. It is then printed as "<no
        // string>", which keeps it apart from an empty string.
        const auto* value =
            dynamic_cast<const ZEPT::StringWValue*>(proxy->GetProperty(name).GetValue().Get());
        text += Text(Str(WStr(name))) + "=" + (value ? Text(Str(value->GetValue())) : "<no string>") + ";";
    }
    return text;
}

// Records what reaches it: "+<properties>" for a proxy, "-<key>" for a skipped key.
// Given a count of proxies, it asks to stop once it holds that many.
class ProxyLog : public KelmarDoc::DocumentProxyInserter
{
public:
    // Both callbacks are bound to this object's address, so a log has to stay where it was built
    // and outlive the request that reports to it. The tests declare it before the request for that
    // reason.
    explicit ProxyLog(int stopAfter = -1) : m_nStopAfter(stopAfter)
    {
        OnDocumentSkipped.Bind<ProxyLog, &ProxyLog::Skipped>(this);
        OnQueryTerminateStatus.Bind<ProxyLog, &ProxyLog::Stop>(this);
    }
    void Add(Holdwell::CoPtr<KelmarDoc::IDocumentProxy> proxy, DocumentInfoPtr) override
    {
        log += "+" + Properties(proxy) + " ";
        ++m_nAdded;
    }
    // Alloc and Reset do nothing, so the log keeps everything that arrived, even if the reader
    // resets its inserter along the way.
    void Alloc(int) override {}
    void Reset() override {}
    void Skipped(const KelmarDoc::DocumentProxyInserter*, const String& key)
    {
        log += "-" + Text(Str(key)) + " ";
    }
    // Sets the flag on every call, to false as well as to true. With the default of -1 it is never
    // true, as the count starts at 0 and only grows. With 1 it is true after the first proxy and
    // would turn false again after a second.
    void Stop(const KelmarDoc::DocumentProxyInserter*, bool& stop) { stop = m_nAdded == m_nStopAfter; }

    std::string log;

private:
    int m_nStopAfter;
    int m_nAdded = 0;
};

Holdwell::AutoPtrC<KelmarDoc::DocumentRangeQuery> RangeQuery(const KelmarDef::DefinitionSetPtr& set)
{
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
    EXPECT_TRUE(set->FindDocumentDef(u"DOC", def));
    // The constructor's choices matter only for the body that is sent: the answers are scripted,
    // so nothing here evaluates the filter or the direction.
    return Holdwell::AutoPtrC<KelmarDoc::DocumentRangeQuery>(new KelmarDoc::DocumentRangeQuery(
        WStr(u"DOCKEY"), def, Holdwell::CoPtrC<Askwell::IFilter>(Askwell::Filter::Create(u"")),
        WStr(u"DOCKEY"), KelmarDoc::DocumentRangeQuery::dirNext, 1, KelmarDoc::DocumentAnchor(),
        KelmarDoc::arRead, WStr(u"DOCKEY"), KelmarDoc::dacIgnoreLockState, false));
}

TEST_F(TaskRequests, TheProxyAnswers)
{
    const KelmarDef::DefinitionSetPtr definitions = OneType();
    const auto range = RangeQuery(definitions);
    // The same query object under its base type, which is what the selection takes. The anchor
    // translation takes the range query itself.
    const Holdwell::AutoPtrC<KelmarDoc::DocumentQuery> select(range);
    const std::string p = "<Proxy><Property Name=\"A\" Value=\"1\"/></Proxy>";
    const std::string q = "<Proxy><Property Name=\"B\" Value=\"2\"/></Proxy>";
    const struct
    {
        std::string inner;
        // The selection: what reached the inserter, the error raised.
        std::string added, raised;
        // The anchor translation: the proxy kept, the error raised.
        std::string kept, anchorRaised;
    } cases[] = {
        {"<Proxies/>", "", "", "<none>", ""},
        {"<Proxies><Proxy/></Proxies>", "+ ", "", "", ""},
        {"<Proxies>" + p + q + "</Proxies>", "+A=1; +B=2; ", "", "B=2;", ""},
        {"<Proxies><Proxy><Property Value=\"v\"/><Property Name=\"A\"/></Proxy></Proxies>", "+=v;A=; ", "",
         "=v;A=;", ""},
        {"<Proxies><SkippedProxy DocKey=\"K1\"/>" + p + "</Proxies>", "-K1 +A=1; ", "", "<none>",
         "Unrecognized element 'SkippedProxy'."},
        {"<Proxies><SkippedProxy DocKey=\"\"/></Proxies>", "",
         "Missing attribute 'DocKey' for element 'SkippedProxy'.", "<none>",
         "Unrecognized element 'SkippedProxy'."},
        {"<Proxy/>", "", "Element 'Proxy' is not valid as root element.", "<none>",
         "Element 'Proxy' is not valid as root element."},
        {"<Proxies><Property Name=\"A\"/></Proxies>", "",
         "'Property' element must have parent element of type 'Proxy'.", "<none>",
         "'Property' element must have parent element of type 'Proxy'."},
        {"<Proxies><Proxy><Proxy/></Proxy></Proxies>", "",
         "'Proxy' element must have parent element of type 'Proxies'.", "", ""},
        {"<Proxies><Proxies/></Proxies>", "", "Element 'Proxies' must be a root element.", "<none>",
         "Element 'Proxies' must be a root element."},
        {"<Proxies><Proxy><Property Name=\"A\" Type=\"x\"/></Proxy></Proxies>", "",
         "Unrecognized attribute 'Type' of 'Property' element.", "",
         "Unrecognized attribute 'Type' of 'Property' element."},
        // No list at all: no success, and no error of the reader's own.
        {"", "", "", "<none>", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inner);
        answer->Set(c.inner);
        // Factory and log are new for each row and are declared before the requests that use them,
        // so they outlive these and the log holds this row's entries only.
        KelmarDoc::DocumentProxyFactory factory;
        ProxyLog log;
        const auto selection =
            Make<R::SelectDocumentProxies::Request>(connection.Get(), log, factory, select);
        std::optional<bool> result;
        EXPECT_EQ(c.raised, Executed(*selection, result));
        EXPECT_EQ(c.added, log.log);
        if (c.raised.empty()) {
            // An empty list is a success, an envelope without any list is not. The comparison is
            // with an optional, so a result that was never set fails it too.
            EXPECT_EQ(!c.inner.empty(), result);
        }
        EXPECT_EQ("SelectDocumentProxies", Text(selection->GetRequestType()));

        const auto anchor = Make<R::TranslateDocumentAnchor::Request>(connection.Get(), factory, range);
        EXPECT_EQ(c.anchorRaised, Executed(*anchor, result));
        EXPECT_EQ(c.kept, anchor->GetProxy() ? Properties(anchor->GetProxy()) : "<none>");
        if (c.anchorRaised.empty()) {
            EXPECT_EQ(!c.inner.empty(), result);
        }
        // The anchor request was sent last, so this checks its body and not that of the selection.
        EXPECT_EQ(QueryBody(*range), BodyLines(server.Received().back()));
    }
}

TEST_F(TaskRequests, AProxyListInTheServersFormOrNotReadsAlikeParsedOrNot)
{
    const Vexbind::COMID id(WStr(u"6A1E3C52-9B0D-4F47-8E21-3D5C7A90B1F4"));
    const Vexbind::COMID otherID(WStr(u"00000000-0000-0000-0000-000000000001"));
    const std::string idText = Text(Str(id.GetString()));
    const std::string head = "<Response RequestID=\"" + idText + "\" Result=\"Success\">";
    const std::string tail = "</Response>";
    const auto property = [](const std::string& name, const std::string& value) {
        return "<Property Name=\"" + name + "\" Value=\"" + value + "\"/>";
    };
    const std::string proxies = "<Proxy>" + property("A", "D1") + property("B", "Deed one") +
                                property("", "") + "</Proxy><Proxy>" + property("A", "D2") +
                                property("B", "Deed two") + property("", "0") + "</Proxy>";
    const std::string skipped = "<SkippedProxy DocKey=\"S1\"/>";
    // Wraps the given text in a complete answer, so most of the bodies below vary just one detail
    // inside the list.
    const auto list = [&](const std::string& inner) {
        return head + "<Proxies>" + inner + "</Proxies>" + tail;
    };
    // Each body is either the compact form or departs from it in some respect: spacing, quotes,
    // references, order, nesting, the envelope or its end. The last one is cut at 140 characters,
    // which falls inside the second Property tag, right after Name="B.
    const std::string bodies[] = {
        list(skipped + proxies), // the server's form
        head + "\r\n  <Proxies>\n    " + skipped + "\n    " + proxies + "\n  </Proxies>\r\n" + tail + "\r\n",
        list(proxies),
        list(""),
        head + "<Proxies/>" + tail,
        list("<Proxy/>" + proxies),
        list("<Proxy></Proxy>"),
        list(proxies + skipped),
        list("<Proxy>" + property("", "") + property("A", "1") + property("A", "2") + "</Proxy>"),
        list("<SkippedProxy DocKey=\"\"/>"),
        list("<SkippedProxy DocKey=\"a&amp;b\"/>"),
        list("<SkippedProxy/>"),
        list("<Proxy>" + property("A", "a&amp;b") + "</Proxy>"),
        list("<Proxy>" + property("A", "a&#x41;") + "</Proxy>"),
        list("<Proxy>" + property("A", "a\tb\nc") + "</Proxy>"),
        list("<Proxy>" + property("A", "\xC3\x9C") + "</Proxy>"),
        list("<Proxy>" + property("A", "a>b") + "</Proxy>"),
        list("<Proxy>" + property("A", "a<b") + "</Proxy>"),
        list("<Proxy><Property Value=\"v\" Name=\"A\"/></Proxy>"),
        list("<Proxy><Property Name=\"A\"/></Proxy>"),
        list("<Proxy><Property Name='A' Value='v'/></Proxy>"),
        list("<Proxy><Property Name=\"A\"  Value=\"v\"/></Proxy>"),
        list("<Proxy><Property Name=\"A\" Value=\"v\" Type=\"x\"/></Proxy>"),
        list("<Proxy><Property Name=\"A\" Value=\"v\"></Property></Proxy>"),
        list("<Proxy><Proxy/></Proxy>"),
        list("<Proxies/>"),
        list("<Property Name=\"A\" Value=\"v\"/>"),
        list("<Proxy>" + property("A", "1") + "</Proxies></Proxy>"),
        list("<Proxy>" + property("A", "1") + "</Proxy>x"),
        head + "<Proxy/>" + tail,
        head + "<Proxies>" + proxies + tail,
        head + "<Proxies>" + proxies + "</Proxies>",
        list(proxies) + "x",
        "<Response RequestID=\"" + idText + "\" Result=\"success\"><Proxies>" + proxies + "</Proxies>" + tail,
        "<Response RequestID=\"" + idText + "\" Result=\"Failure\"><Error Code=\"3\" Message=\"x\"/>" + tail,
        "<Response RequestID=\"" + Text(Str(otherID.GetString())) + "\" Result=\"Success\"><Proxies>" +
            proxies + "</Proxies>" + tail,
        "\xEF\xBB\xBF" + list(proxies),
        " " + list(proxies),
        list(proxies).substr(0, 140),
    };
    const KelmarDef::DefinitionSetPtr definitions = OneType();
    const Holdwell::AutoPtrC<KelmarDoc::DocumentQuery> select(RangeQuery(definitions));
    // Read whole, and by an inserter that asks to stop after the first proxy.
    for (const int stopAfter : {-1, 1})
        for (const std::string& body : bodies) {
            SCOPED_TRACE(body);
            SCOPED_TRACE(stopAfter);
            // Reads the body once with a factory, log and request of its own, so the two readings
            // compared share no state. The request gets the fixed ID that the bodies name.
            const auto read = [&](bool parserOnly) {
                KelmarDoc::DocumentProxyFactory factory;
                ProxyLog log(stopAfter);
                const auto request =
                    Make<R::SelectDocumentProxies::Request>(connection.Get(), log, factory, select);
                request->SetRequestID(id);
                request->SetParserOnly(parserOnly);
                // Joins the outcome of the reading with what reached the inserter, so a difference
                // in either fails the comparison. The log is passed by reference and its text is
                // appended only after ReadingOf has returned, so it is complete by then.
                return ReadingOf(*request, body) + " | " + log.log;
            };
            // This shows only that both ways agree, also when the inserter stops early. Which
            // proxies and errors are right is fixed by the table in the test before, so a new kind
            // of answer belongs in both.
            EXPECT_EQ(read(true), read(false));
        }
}

} // namespace
