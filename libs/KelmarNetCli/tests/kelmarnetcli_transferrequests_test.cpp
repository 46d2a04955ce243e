// The lock, status, index, word-list and data-transfer requests at the protocol
// level, against the scripted server over HTTP on loopback: the exact bodies every
// kind writes, the assertions of their constructors, and the corners of their
// answers' readers, the bounded inflation and the replacement of the definition file.
#include "kelmarnetcli_TestSupport.h"

#include <Askwell_Filter.h>
#include <Askwell_Query.h>
#include <Chronel_DateTime.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_XMLDefReader.h>
#include <KelmarIdx_Synonyms.h>
#include <Pathwise_Files.h>
#include <Squeezel_Compressor.h>
#include <Streams_DynamicMemStreams.h>
#include <kelmar/testing/Files.h>
#include <kelmar/testing/ResourceLanguage.h>
#include <kelmarnetcli_request_changedocumentlockstate.h>
#include <kelmarnetcli_request_changedocumentstatus.h>
#include <kelmarnetcli_request_closeindex.h>
#include <kelmarnetcli_request_discoverindexes.h>
#include <kelmarnetcli_request_downloaddatalog.h>
#include <kelmarnetcli_request_downloaddefinitionset.h>
#include <kelmarnetcli_request_fieldvalues.h>
#include <kelmarnetcli_request_getdefaultpositivewords.h>
#include <kelmarnetcli_request_getdefaultstopwords.h>
#include <kelmarnetcli_request_getdefaultsynonymset.h>
#include <kelmarnetcli_request_getdocumentstatus.h>
#include <kelmarnetcli_request_getdocumentusers.h>

#include "requests/kelmarnetcli_definitionfilereplacement.h"

#include <platform/registry_testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace KelmarNetCliTest;
using namespace KelmarNetCli;
namespace R = KelmarNetCli::Requests;
using DocKey = KelmarDef::KeyT<KelmarDef::DocKeyTraits>;
using BlockKey = KelmarDef::KeyT<KelmarDef::BlockKeyTraits>;
using FilterPtrC = Holdwell::CoPtrC<Askwell::IFilter>;
using RequestPtr = Holdwell::AutoPtr<ClientRequest>;

// Builds a request of one kind and keeps its concrete type. The answer tests need that type,
// because they read the kind's own getters, such as GetProcessedCount or IsReceived, after running
// it.
template <class Kind, class... A>
Holdwell::AutoPtr<Kind> MakeKind(A&&... args)
{
    // The kind is not created directly but as the base of an AutoObject over RefObject, which is
    // the object the AutoPtr then holds. The arguments are forwarded unchanged to the kind's
    // constructor, so an assertion raised there comes straight out of this call.
    return Holdwell::AutoPtr<Kind>(
        new Holdwell::AutoObject<Kind, Holdwell::RefObject>(std::forward<A>(args)...));
}

// The same construction with the kind erased to ClientRequest, so that requests of different kinds
// can stand in one column of a table. It also serves where a test wants nothing but the
// constructor to run.
template <class Kind, class... A>
RequestPtr Make(A&&... args)
{
    return RequestPtr(MakeKind<Kind>(std::forward<A>(args)...));
}

// The key text is 16 characters long: the segment name padded with blanks to eight, then eight
// digits. The expected bodies repeat this text literally, blanks included, so a change here must
// be made there as well.
const DocKey kDoc3(u"DOC     00000003");
const KelmarDoc::KeyRange kRange(BlockKey(u"DOC     00000001"), BlockKey(u"DOC     00000009"));
// This is the text form of kRange and has to be kept in step with it. The four leading blanks are
// those of a child of the request's element, and the line ends with CR LF like the other body
// lines.
const std::string kRangeXML = "    <KeyRange MinKey=\"DOC     00000001\" MaxKey=\"DOC     00000009\"/>\r\n";

// One document type "DOC" with a field "TITLE".
KelmarDef::DefinitionSetPtr OneType()
{
    // The names in this text are used elsewhere: "DOC/TITLE" is the path by which the tests fetch
    // the field definition, and KNS_DEEDS is the table that the SQL query in the body test selects
    // from.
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
    // An EXPECT is used and not an ASSERT, because the fatal gtest macros can be used only in
    // functions that return void. If the text cannot be read, the failure is recorded and the set
    // is still returned.
    EXPECT_TRUE(reader.ReadFromString(Textura::LightStringT<char>(kDefinitions), set));
    return set;
}

// The bytes as one zlib stream, in the hexadecimal text the server sends.
std::string ZlibHex(const std::string& bytes)
{
    // Unsigned elements matter for the digits below: a signed byte of 0x80 or more would shift to
    // a negative value and index in front of the digit table.
    vosk::ArrayT<unsigned char> data;
    for (const char c : bytes)
        data.Add(static_cast<unsigned char>(c));
    // Compress works in place: data goes in as the plain bytes and comes back as the zlib stream,
    // so the loop below runs over the compressed count and not over the length of the argument.
    EXPECT_TRUE(Squeezel::Compressor().Compress(data, 3));
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    // Two digits are written per byte, the high half first: 0x3C gives index 3 and then index 12,
    // which is "3C". The result is therefore twice as long as the stream, which the limit test
    // relies on when it halves the size.
    for (int i = 0; i < data.Count(); ++i) {
        hex += kDigits[data[i] >> 4];
        hex += kDigits[data[i] & 15];
    }
    return hex;
}

// Turns the digits A to F into a to f, to show that the reader takes both. The one caller passes
// hexadecimal text, so the bytes are plain ASCII.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return char(std::tolower(c)); });
    return text;
}

// Expected values are written as narrow literals, and gtest prints std::string readably. The wide
// text therefore goes through Str first and is then turned into a std::string.
std::string Narrow(const WStr& text)
{
    return Text(Str(text));
}

// Runs the request with failures raised: the text raised, or empty with the result.
std::string Executed(ClientRequest& request, std::optional<bool>& result)
{
    // The reset is what keeps three outcomes apart. A request that raises never reaches the
    // assignment, so result stays empty; otherwise it holds the true or false that Execute
    // returned. Without it, a variable used for several requests would still show the value of the
    // previous one.
    result.reset();
    return KelmarTest::RaisedTextOr([&] { result = request.Execute(true); }, "");
}

// A connection logged on at a scripted server whose answers the test sets.
class TransferRequests : public ::testing::Test
{
protected:
    // The order matters. The logon script has to be in place before OpenAt, which logs on at the
    // server, and the Answering object is created after that, so that it does not get in the way
    // of the logon.
    TransferRequests()
    {
        server.SetScript(LogonScript());
        connection = OpenAt(server);
        answer.emplace(server);
    }

    // The body lines the server received for the request.
    std::string Sent(ClientRequest& request)
    {
        // The count is taken before the request runs, since the server has already received the
        // logon and, in a loop, the earlier requests. Comparing with before + 1 shows that one
        // Execute sends one HTTP request, neither none nor two.
        const std::size_t before = server.Count();
        // Failures are not raised here. The answer set at this moment need not suit the kind being
        // sent, and what counts is the body that went out, not how its answer was read.
        request.Execute(false);
        const std::vector<std::string> received = server.Received();
        EXPECT_EQ(before + 1, received.size());
        // The received body is put into a fresh HttpRequest so that its type can be read back from
        // the envelope and compared with what the request says of itself. The body lines returned
        // below leave out the envelope and hold the kind's element alone.
        Wirely::HttpRequest sent;
        sent.SetBody(Str(BodyOf(received.back()).c_str()));
        EXPECT_EQ(Text(request.GetRequestType()), Type(sent));
        return BodyLines(received.back());
    }

    // Members are destroyed in reverse order of declaration: first answer, then the connection,
    // and the server last. Keep it so, because the other two work with the server and must not
    // outlive it.
    ScriptedKelmarServer server;
    NetConnectionPtr connection;
    // Optional because it can be constructed only after the logon, in the body of the constructor
    // and not in its initialiser list.
    std::optional<Answering> answer;
};

// Builds one or more requests of each kind and compares the sent body character for character,
// with blanks, CR LF and attribute order. Any change in a writer shows up here, even one that an
// XML parser would not notice.
TEST_F(TransferRequests, EveryKindWritesItsElementAsTheServerReceivesIt)
{
    const KelmarDef::DefinitionSetPtr definitions = OneType();
    const Holdwell::AutoPtrC<KelmarDef::FieldDef> title = KelmarDef::GetFieldDef(definitions, u"DOC/TITLE");
    // Three forms of filter go through the table: this one with a text, the one below with an
    // empty text, and a null pointer. The last two must give the same body, without a Filter
    // element.
    const FilterPtrC filter(Askwell::Filter::Create(u"TITLE LIKE 'a%'"));
    const FilterPtrC empty(Askwell::Filter::Create(u""));
    const Holdwell::CoPtrC<Askwell::IQuery> query(Askwell::SQLQuery::Create(u"SELECT TITLE FROM KNS_DEEDS"));
    KelmarTest::TemporaryFolder folder("kelmarnetcli-transfer");
    std::filesystem::create_directories(folder.Path("defs"));
    // The request announces the write time of the local file, so a real file has to exist. Its
    // sibling "Neu.xml" is deliberately not created and must be announced with the time 0.
    KelmarTest::WriteFile(folder.Path("defs/Archiv.xml"), "<old/>");
    const WStr archiv = Wide(folder.Path("defs/Archiv.xml").string());
    // The expected time is read from the file just written, since it differs from run to run. It
    // is the raw value as a decimal number, in the form the request writes.
    const std::string archivTime = std::to_string(Pathwise::GetFileLastWriteTime(archiv).GetValue());
    // Zero is what a file that does not exist is announced with. Were the time of the existing
    // file 0 too, its case could no longer be told from the missing one, so the test stops here.
    ASSERT_NE("0", archivTime);
    Chronel::DateTime syncTime;
    // FILETIME takes the low half first, so the value is 0x01D6A0C56B49D200. Both halves are
    // non-zero, and a request that wrote just one of them, or swapped them, would produce another
    // number than syncText.
    syncTime.Copy(FILETIME{0x6B49D200u, 0x01D6A0C5u});
    const std::string syncText = std::to_string(syncTime.GetValue());
    const Streams::IWriteStreamPtr log(Streams::DynamicMemWriteStream::Create());
    // The discovery request gets the address of this array, so the array is declared before the
    // table and thereby outlives the requests in it.
    R::DiscoverIndexes::Request::Proxies proxies;
    const NetConnection* c = connection.Get();
    // All requests are built while the table is initialised and are sent later, one by one, in the
    // loop. The two field-value rows show how the LCID is written: as hexadecimal without leading
    // zeros, 1031 being 4 * 256 + 7 and so 0x407, and 1033 being 0x409.
    const struct
    {
        const char* name;
        RequestPtr request;
        // Kept apart from the body because the two need not agree: the element written for
        // GetDocumentClients is Document, and the one for FieldValues is Field.
        std::string type;
        std::string body;
    } cases[] = {
        {"lock state, no filter",
         Make<R::ChangeDocumentLockState::Request>(c, KelmarDoc::lsReadOnly, true, kRange, FilterPtrC()),
         "ChangeDocumentLockState",
         "  <ChangeDocumentLockState LockState=\"lsReadOnly\" DetailedLogFile=\"true\">\r\n" + kRangeXML +
             "  </ChangeDocumentLockState>\r\n"},
        {"lock state, empty filter",
         Make<R::ChangeDocumentLockState::Request>(c, KelmarDoc::lsReadOnly, true, kRange, empty),
         "ChangeDocumentLockState",
         "  <ChangeDocumentLockState LockState=\"lsReadOnly\" DetailedLogFile=\"true\">\r\n" + kRangeXML +
             "  </ChangeDocumentLockState>\r\n"},
        {"lock state with a filter",
         Make<R::ChangeDocumentLockState::Request>(c, KelmarDoc::lsFree, false, kRange, filter),
         "ChangeDocumentLockState",
         "  <ChangeDocumentLockState LockState=\"lsFree\" DetailedLogFile=\"false\">\r\n" + kRangeXML +
             "    <Filter SQL=\"TITLE LIKE 'a%'\"/>\r\n  </ChangeDocumentLockState>\r\n"},
        // The enumeration holds 0 to 3 (7 would be no value of it at all).
        {"a lock state of no name",
         Make<R::ChangeDocumentLockState::Request>(c, KelmarDoc::EnumLockState(3), false, kRange,
                                                   FilterPtrC()),
         "ChangeDocumentLockState",
         "  <ChangeDocumentLockState LockState=\"\" DetailedLogFile=\"false\">\r\n" + kRangeXML +
             "  </ChangeDocumentLockState>\r\n"},
        {"status",
         Make<R::ChangeDocumentStatus::Request>(c, KelmarDoc::dsReviewed, false, false, kRange, FilterPtrC()),
         "ChangeDocumentStatus",
         "  <ChangeDocumentStatus Status=\"dsReviewed\" Forcibly=\"false\" DetailedLogFile=\"false\">\r\n" +
             kRangeXML + "  </ChangeDocumentStatus>\r\n"},
        {"status, forcibly, with a filter",
         Make<R::ChangeDocumentStatus::Request>(c, KelmarDoc::dsPublished, true, true, kRange, filter),
         "ChangeDocumentStatus",
         "  <ChangeDocumentStatus Status=\"dsPublished\" Forcibly=\"true\" DetailedLogFile=\"true\">\r\n" +
             kRangeXML + "    <Filter SQL=\"TITLE LIKE 'a%'\"/>\r\n  </ChangeDocumentStatus>\r\n"},
        {"document status", Make<R::GetDocumentStatus::Request>(c, kDoc3), "GetDocumentStatus",
         "  <GetDocumentStatus DocKey=\"DOC     00000003\"/>\r\n"},
        {"document clients", Make<R::GetDocumentClients::Request>(c, kDoc3, KelmarDoc::dctEdit),
         "GetDocumentClients", "  <Document Key=\"DOC     00000003\" ClientType=\"dctEdit\"/>\r\n"},
        {"field values, no query",
         Make<R::FieldValues::Request>(c, title, 1031, Holdwell::CoPtrC<Askwell::IQuery>()), "FieldValues",
         "  <Field FieldDefPath=\"" + Narrow(title->GetPath()) + "\" LCID=\"0x407\"/>\r\n"},
        {"field values with a query", Make<R::FieldValues::Request>(c, title, 1033, query), "FieldValues",
         "  <Field FieldDefPath=\"DOC/TITLE\" LCID=\"0x409\">\r\n"
         "    <Query Type=\"SQL\">\r\n      <SQL Statement=\"SELECT TITLE FROM KNS_DEEDS\"/>\r\n    "
         "</Query>\r\n"
         "  </Field>\r\n"},
        {"data log", Make<R::DownloadDataLog::Request>(c, syncTime, log), "DownloadDataLog",
         "  <DownloadDataLog SyncTime=\"" + syncText + "\"/>\r\n"},
        {"data log, never synchronised", Make<R::DownloadDataLog::Request>(c, Chronel::DateTime(), log),
         "DownloadDataLog", "  <DownloadDataLog SyncTime=\"0\"/>\r\n"},
        {"definition set", Make<R::DownloadDefinitionSet::Request>(c, archiv), "DownloadDefinitionSet",
         "  <DownloadDefinitionSet LocalFileName=\"Archiv.xml\" LocalFileLastWriteTime=\"" + archivTime +
             "\"/>\r\n"},
        {"definition set not there yet",
         Make<R::DownloadDefinitionSet::Request>(c, Wide(folder.Path("defs/Neu.xml").string())),
         "DownloadDefinitionSet",
         "  <DownloadDefinitionSet LocalFileName=\"Neu.xml\" LocalFileLastWriteTime=\"0\"/>\r\n"},
        {"discovery", Make<R::DiscoverIndexes::Request>(c, &proxies), "DiscoverIndexes",
         "  <DiscoverIndexes/>\r\n"},
        {"close", Make<R::CloseIndex::Request>(c, WStr(u"IDX-1")), "CloseIndex",
         "  <CloseIndex IndexID=\"IDX-1\"/>\r\n"},
        {"positive words", Make<R::GetDefaultPositiveWords::Request>(c), "GetDefaultPositiveWords",
         "  <GetDefaultPositiveWords/>\r\n"},
        {"stop words", Make<R::GetDefaultStopWords::Request>(c), "GetDefaultStopWords",
         "  <GetDefaultStopWords/>\r\n"},
        {"synonyms",
         Make<R::GetDefaultSynonymSet::Request>(c,
                                                KelmarIdx::SynonymSetPtr(new KelmarIdx::SynonymSet(false))),
         "GetDefaultSynonymSet", "  <GetDefaultSynonymSet/>\r\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.type, Text(k.request->GetRequestType()));
        // Sent compares the type a second time, there against the envelope the server received.
        // The line above checks just the request's own word.
        EXPECT_EQ(k.body, Sent(*k.request));
    }
}

// The constructors reject missing arguments by an assertion whose text names the condition and the
// source module. The test holds both fixed and shows that nothing reaches the server.
TEST_F(TransferRequests, EveryAssertionNamesItsConditionAndItsOwnModule)
{
    const NetConnection* c = connection.Get();
    const struct
    {
        const char* name;
        // The construction is wrapped in a function so that it happens inside RaisedText below.
        // Built in the table itself, the first request would raise while the table was being
        // initialised.
        std::function<void()> run;
        // The condition as it is spelled in the constructor. Renaming a parameter or member there,
        // such as pFieldDef or m_DocKey, changes the message and needs the same change here.
        std::string condition;
        // The end of the source file's name, which is not derived from the kind: the assertion of
        // GetDocumentClients comes from the module getdocumentusers.
        std::string module;
    } cases[] = {
        {"document clients without a key",
         [&] { Make<R::GetDocumentClients::Request>(c, DocKey(), KelmarDoc::dctAny); }, "!m_DocKey.IsEmpty()",
         "getdocumentusers"},
        {"close without an id", [&] { Make<R::CloseIndex::Request>(c, WStr(u"")); }, "!indexID.IsEmpty()",
         "closeindex"},
        {"synonyms without a set",
         [&] { Make<R::GetDefaultSynonymSet::Request>(c, KelmarIdx::SynonymSetPtr()); },
         "!pSynonymSet.IsEmpty()", "getdefaultsynonymset"},
        {"field values without a field",
         [&] {
             Make<R::FieldValues::Request>(c, Holdwell::AutoPtrC<KelmarDef::FieldDef>(), 1031,
                                           Holdwell::CoPtrC<Askwell::IQuery>());
         },
         "!pFieldDef.IsEmpty()", "fieldvalues"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const std::size_t before = server.Count();
        const std::string message = KelmarTest::RaisedText(k.run);
        EXPECT_EQ(k.condition, KelmarTest::AssertedCondition(message));
        // Position 0 means that the message begins with this text, not that it merely contains it.
        // The comparison ends at "LINE=", so the number behind it may change as the module is
        // edited.
        EXPECT_EQ(0u, message.find(KelmarTest::AssertionHead(k.condition) + "source\\kelmarnetcli_request_" +
                                   k.module + "\r\nLINE="))
            << message;
        EXPECT_EQ(before, server.Count());
    }
}

// The lock-state and status kinds share one form of answer, differing in the element's name, so a
// single table is run once for each of them.
TEST_F(TransferRequests, TheChangeAnswersOfBothKinds)
{
    // The two counts are not treated alike when absent. A missing or empty ProcessedCount is
    // reported as a missing attribute, a missing ProblematicCount as one with the value ''. For
    // both, leading digits are enough: "12 documents" is read as 12, while "many" or "none" is
    // refused.
    const struct
    {
        const char* name;
        std::string attributes;
        std::string raised; // with <E> for the kind's element
        // A refused answer leaves both counts at 0, even when one of them was readable:
        // ProcessedCount="12" with ProblematicCount="none" still gives 0 and 0.
        int processed;
        int problematic;
        std::string log;
    } cases[] = {
        {"all three", " LogMessage=\"3 skipped\" ProcessedCount=\"12\" ProblematicCount=\"3\"", "", 12, 3,
         "3 skipped"},
        {"no log message", " ProcessedCount=\"12\" ProblematicCount=\"0\"", "", 12, 0, ""},
        {"text after the numbers", " ProcessedCount=\"12 documents\" ProblematicCount=\"1 of them\"", "", 12,
         1, ""},
        {"no problematic count", " ProcessedCount=\"12\"",
         "Attribute 'ProblematicCount' of element '<E>' may not have value ''.", 0, 0, ""},
        {"a problematic count of no number", " ProcessedCount=\"12\" ProblematicCount=\"none\"",
         "Attribute 'ProblematicCount' of element '<E>' may not have value 'none'.", 0, 0, ""},
        {"no processed count", " ProblematicCount=\"0\"",
         "Missing attribute 'ProcessedCount' for element '<E>'.", 0, 0, ""},
        {"an empty processed count", " ProcessedCount=\"\" ProblematicCount=\"0\"",
         "Missing attribute 'ProcessedCount' for element '<E>'.", 0, 0, ""},
        {"a processed count of no number", " ProcessedCount=\"many\" ProblematicCount=\"0\"",
         "Attribute 'ProcessedCount' of element '<E>' may not have value 'many'.", 0, 0, ""},
        {"the vocabulary's user id", " ProcessedCount=\"1\" ProblematicCount=\"0\" UserID=\"U-KIM\"",
         "Unrecognized attribute 'UserID' of '<E>' element.", 0, 0, ""},
    };
    // Puts the element's name in the place of the first <E>; the messages contain no more than
    // one. A text without it, such as the empty one of the accepted answers, comes back as it is.
    // The text is taken by value, so the table row is not altered for the second kind.
    const auto replaced = [](std::string text, const std::string& element) {
        const std::size_t at = text.find("<E>");
        return at == std::string::npos ? text : text.replace(at, 3, element);
    };
    // The loop variable is a std::string and not the literal itself, because the body below joins
    // it with literals by +, which two character pointers do not allow.
    for (const std::string element : {"ChangeDocumentLockState", "ChangeDocumentStatus"}) {
        for (const auto& k : cases) {
            SCOPED_TRACE(element + ": " + k.name);
            answer->Set("<" + element + k.attributes + "/>");
            std::optional<bool> result;
            // Both start at -1, a value no row expects, so that an expected 0 must really have
            // come from the request's getters.
            int processed = -1, problematic = -1;
            std::string log;
            // The kinds take different constructor arguments, and the results are read from the
            // concrete type, so each branch builds its own request and copies the values out for
            // the common checks below.
            if (element == "ChangeDocumentLockState") {
                const auto request = MakeKind<R::ChangeDocumentLockState::Request>(
                    connection.Get(), KelmarDoc::lsReadOnly, false, kRange, FilterPtrC());
                EXPECT_EQ(replaced(k.raised, element), Executed(*request, result));
                processed = request->GetProcessedCount();
                problematic = request->GetProblematicCount();
                log = Narrow(request->GetLogMessage());
            } else {
                const auto request = MakeKind<R::ChangeDocumentStatus::Request>(
                    connection.Get(), KelmarDoc::dsReviewed, false, false, kRange, FilterPtrC());
                EXPECT_EQ(replaced(k.raised, element), Executed(*request, result));
                processed = request->GetProcessedCount();
                problematic = request->GetProblematicCount();
                log = Narrow(request->GetLogMessage());
            }
            // No row expects false: an answer is either accepted with true or raised, and then
            // result has stayed empty.
            EXPECT_EQ(k.raised.empty() ? std::optional<bool>(true) : std::nullopt, result);
            EXPECT_EQ(k.processed, processed);
            EXPECT_EQ(k.problematic, problematic);
            EXPECT_EQ(k.log, log);
        }
    }
    // The other kind's element is not this kind's answer.
    answer->Set("<ChangeDocumentStatus ProcessedCount=\"1\" ProblematicCount=\"0\"/>");
    std::optional<bool> result;
    EXPECT_EQ("Unrecognized element 'ChangeDocumentStatus'.",
              Executed(*MakeKind<R::ChangeDocumentLockState::Request>(connection.Get(), KelmarDoc::lsFree,
                                                                      false, kRange, FilterPtrC()),
                       result));
    // By now the connection has had a series of refused answers. A failure in reading an answer
    // concerns the one request and does not close the connection.
    EXPECT_TRUE(connection->IsOpen());
}

// Two readers in turn: the one for the status, which takes a single element, and the one for the
// clients, which collects a list and needs its closing element to succeed.
TEST_F(TransferRequests, TheStatusAndTheClientsAnswers)
{
    const struct
    {
        std::string inner;
        std::string raised;
        // Empty where the answer raises. The last row differs from those: an answer without any
        // element raises nothing, and Execute returns false.
        std::optional<bool> result;
        // The numeric value of the status, 3 for dsPublished and 0 for dsNew. As 0 is also what a
        // request without a usable answer shows, the status has a meaning only together with the
        // next field.
        int status;
        // Tells a received dsNew from no status at all: both give 0 above, but true here in the
        // first case and false in the second.
        bool received;
    } statuses[] = {
        {"<DocumentStatus Value=\"dsPublished\"/>", "", true, 3, true},
        {"<DocumentStatus Value=\"dsNew\"/>", "", true, 0, true},
        {"<DocumentStatus Value=\"published\"/>",
         "Attribute 'Value' of element 'DocumentStatus' may not have value 'published'.",
         {},
         0,
         false},
        {"<DocumentStatus/>", "Missing attribute 'Value' for element 'DocumentStatus'.", {}, 0, false},
        {"<DocumentStatus Value=\"dsNew\" Key=\"x\"/>",
         "Unrecognized attribute 'Key' of 'DocumentStatus' element.",
         {},
         0,
         false},
        {"<Status Value=\"dsNew\"/>", "Unrecognized element 'Status'.", {}, 0, false},
        {"", "", false, 0, false},
    };
    for (const auto& k : statuses) {
        SCOPED_TRACE(k.inner);
        answer->Set(k.inner);
        // A new request for every row, since a status received from one answer would otherwise
        // still be there when the next answer is refused.
        const auto request = MakeKind<R::GetDocumentStatus::Request>(connection.Get(), kDoc3);
        std::optional<bool> result;
        EXPECT_EQ(k.raised, Executed(*request, result));
        EXPECT_EQ(k.result, result);
        EXPECT_EQ(k.status, static_cast<int>(request->GetStatus()));
        EXPECT_EQ(k.received, request->IsStatusReceived());
    }

    const struct
    {
        std::string inner;
        std::string raised;
        std::optional<bool> result;
        // The ids in answer order, duplicates not being tried. In the row with the unknown Name
        // attribute the list is empty although ID stands first, so a user is added after its
        // attributes have all been checked.
        std::vector<std::string> users;
    } clients[] = {
        {"<Users><User ID=\"U-KIM\"/><User ID=\"U-BAUER\"/></Users>", "", true, {"U-KIM", "U-BAUER"}},
        {"<Users/>", "", true, {}},
        {"<Users Any=\"1\"></Users>", "", true, {}},
        {"<Users><User ID=\"U-KIM\" Name=\"Kim\"/></Users>",
         "Unrecognized attribute 'Name' of 'User' element.",
         {},
         {}},
        {"<Users><User/></Users>", "Missing attribute 'ID' for element 'User'.", {}, {}},
        {"<Users><Client ID=\"U-KIM\"/></Users>", "Unrecognized element 'Client'.", {}, {}},
        // Never closed: no success, and what was read stays.
        {"<User ID=\"U-KIM\"/>", "", false, {"U-KIM"}},
        {"", "", false, {}},
    };
    // One request for all: each answer's list is its own.
    const auto request =
        MakeKind<R::GetDocumentClients::Request>(connection.Get(), kDoc3, KelmarDoc::dctEdit);
    // The order of the rows carries weight because the request is reused. The second row expects
    // an empty list directly after one with two users, and the last expects one directly after
    // U-KIM, so a new Execute must clear the list even if the answer holds nothing.
    for (const auto& k : clients) {
        SCOPED_TRACE(k.inner);
        answer->Set(k.inner);
        std::optional<bool> result;
        EXPECT_EQ(k.raised, Executed(*request, result));
        EXPECT_EQ(k.result, result);
        std::vector<std::string> users;
        for (auto it = request->GetUserIDs(); !it.AtEnd(); it.Next())
            users.push_back(Narrow(it.c_At().Get()));
        EXPECT_EQ(k.users, users);
    }
}

// Covers both good answers, up to date and a log, and the refusals. An up-to-date answer succeeds
// without delivering anything: the result is true, but IsReceived is false and the sync time stays
// 0.
TEST_F(TransferRequests, TheDataLogAnswer)
{
    const std::string log = "<DataLog>\r\n  <SaveDocument Key=\"DOC     00000003\"/>\r\n</DataLog>\r\n";
    const std::string bytes = ZlibHex(log);
    // The row with the stream cut short drops eight digits, which are four bytes. That is the
    // length of the checksum at the end of a zlib stream, so the compressed data itself is
    // complete and the reader must still refuse it.
    const struct
    {
        const char* name;
        std::string inner;
        std::string raised;
        std::optional<bool> result;
        bool received;
        // Set before the bytes are inflated: the two rows whose data cannot be decompressed still
        // show 7. A caller must therefore go by IsReceived before using the time. A value that is
        // no number gives 0 and does not fail.
        long long syncTime;
        std::string written;
    } cases[] = {
        {"up to date", "<UpToDate/>", "", true, false, 0, ""},
        {"up to date, attributes unread", "<UpToDate SyncTime=\"5\"/>", "", true, false, 0, ""},
        {"a log", "<DataLog SyncTime=\"132470496000000000\" Bytes=\"" + bytes + "\"/>", "", true, true,
         132470496000000000LL, log},
        {"lower-case digits", "<DataLog SyncTime=\"7\" Bytes=\"" + Lower(bytes) + "\"/>", "", true, true, 7,
         log},
        {"a sync time of no number", "<DataLog SyncTime=\"abc\" Bytes=\"" + bytes + "\"/>", "", true, true, 0,
         log},
        {"no sync time",
         "<DataLog Bytes=\"" + bytes + "\"/>",
         "Missing attribute 'SyncTime' for element 'DataLog'.",
         {},
         false,
         0,
         ""},
        {"no bytes",
         "<DataLog SyncTime=\"7\"/>",
         "Missing attribute 'Bytes' for element 'DataLog'.",
         {},
         false,
         0,
         ""},
        {"a third attribute",
         "<DataLog SyncTime=\"7\" Bytes=\"" + bytes + "\" Size=\"3\"/>",
         "Unrecognized attribute 'Size' of 'DataLog' element.",
         {},
         false,
         0,
         ""},
        {"bytes that are no zlib stream",
         "<DataLog SyncTime=\"7\" Bytes=\"3C446174614C6F672F3E\"/>",
         "Downloaded data could not be decompressed.",
         {},
         false,
         7,
         ""},
        {"a stream cut short",
         "<DataLog SyncTime=\"7\" Bytes=\"" + bytes.substr(0, bytes.size() - 8) + "\"/>",
         "Downloaded data could not be decompressed.",
         {},
         false,
         7,
         log.substr(0, 0)},
        {"another element", "<DefinitionSet/>", "Unrecognized element 'DefinitionSet'.", {}, false, 0, ""},
        {"no element", "", "", false, false, 0, ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        answer->Set(k.inner);
        // The pointer keeps its concrete type, because the content is read back through GetBuffer.
        // The request is handed the same stream as an IWriteStreamPtr.
        const auto target = Streams::DynamicMemWriteStream::Create();
        const auto request = MakeKind<R::DownloadDataLog::Request>(connection.Get(), Chronel::DateTime(),
                                                                   Streams::IWriteStreamPtr(target));
        std::optional<bool> result;
        EXPECT_EQ(k.raised, Executed(*request, result));
        EXPECT_EQ(k.result, result);
        EXPECT_EQ(k.received, request->IsReceived());
        EXPECT_EQ(k.syncTime, request->GetNewSyncTime().GetValue());
        // After a failure the stream may hold the part that was written before the fault was
        // noticed, so its content is compared for accepted answers alone. The written column of
        // the raising rows is not looked at.
        if (k.raised.empty()) {
            EXPECT_EQ(k.written, Text(target->GetBuffer()));
        }
    }
}

// A small answer can inflate to a large amount of data, so the limit applies to the output. The
// test goes through both kinds of download with a limit of 1 MiB and then reads the same data with
// the default one.
TEST_F(TransferRequests, ADownloadThatInflatesBeyondItsLimitFails)
{
    // A few kilobytes that inflate to 1.5 MiB.
    const std::string bytes = ZlibHex(std::string(3 << 19, 'x'));
    // Half the number of digits is the number of compressed bytes. With under 8000 of them against
    // 1572864 inflated, it is clear that the failures below come from the size of the output and
    // not from that of the answer.
    ASSERT_LT(bytes.size() / 2, 8000u);
    KelmarTest::TemporaryFolder folder("kelmarnetcli-limit");
    KelmarTest::WriteFile(folder.Path("Archiv.xml"), "<old/>");
    const WStr archiv = Wide(folder.Path("Archiv.xml").string());

    answer->Set("<DataLog SyncTime=\"7\" Bytes=\"" + bytes + "\"/>");
    const auto target = Streams::DynamicMemWriteStream::Create();
    const auto log = MakeKind<R::DownloadDataLog::Request>(connection.Get(), Chronel::DateTime(),
                                                           Streams::IWriteStreamPtr(target));
    log->SetOutputLimit(1 << 20);
    std::optional<bool> result;
    EXPECT_EQ("Downloaded data exceeds the limit of 1048576 bytes.", Executed(*log, result));
    EXPECT_FALSE(log->IsReceived());
    // Output may have been written before the limit was reached, but no more than the limit
    // itself. The check is therefore an upper bound and not an empty stream.
    EXPECT_LE(target->GetByteSize(), 1 << 20);

    answer->Set("<DefinitionSet RemoteFileCreationTime=\"1\" RemoteFileLastWriteTime=\"2\" Bytes=\"" + bytes +
                "\"/>");
    const auto definitions = MakeKind<R::DownloadDefinitionSet::Request>(connection.Get(), archiv);
    definitions->SetOutputLimit(1 << 20);
    // Reusing result is possible because Executed empties it first.
    EXPECT_EQ("Downloaded data exceeds the limit of 1048576 bytes.", Executed(*definitions, result));
    EXPECT_FALSE(definitions->IsReplaced());
    // The local file must survive a download that breaks off half way. This works because the new
    // content is not written over it but into a temporary file, which takes its place at the end.
    EXPECT_EQ("<old/>", KelmarTest::ReadFile(folder.Path("Archiv.xml")));
    // Counts the entries of the folder, the braces being the end iterator. One entry means that
    // the partly written temporary file has been removed as well.
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(folder.Root()), {}));

    // Within the default limit the same answers are read.
    answer->Set("<DataLog SyncTime=\"7\" Bytes=\"" + bytes + "\"/>");
    const auto unbounded = Streams::DynamicMemWriteStream::Create();
    const auto again = MakeKind<R::DownloadDataLog::Request>(connection.Get(), Chronel::DateTime(),
                                                             Streams::IWriteStreamPtr(unbounded));
    EXPECT_EQ("", Executed(*again, result));
    EXPECT_TRUE(again->IsReceived());
    // Despite its name the stream is filled under the default limit, which lies above 3 << 19, or
    // 1572864 bytes.
    EXPECT_EQ(3 << 19, unbounded->GetByteSize());
}

// The two download messages are resources chosen by language. Both are raised here under the
// German setting, by the same request kind that gives the English texts in the tests above.
TEST_F(TransferRequests, TheDownloadFailuresFollowTheLanguageSetting)
{
    // The language setting is kept in the registry. The temporary one has to exist before the
    // setting is written, and it ends with the test, so the other tests go on seeing English
    // messages.
    platform::TemporaryRegistry registry;
    KelmarTest::SetResourceLanguage(u"DEU");
    const std::string bytes = ZlibHex(std::string(3 << 19, 'x'));
    const struct
    {
        std::string bytes;
        std::uint64_t limit;
        // The expected text is in a single-byte encoding, where 0xFC is the u with two dots. The
        // literal is split directly after it because a hexadecimal escape takes in all digits that
        // follow, and the b and e of the next word would count as digits.
        std::string raised;
    } cases[] = {
        {"3C6E65772F3E", 1 << 20, "Die heruntergeladenen Daten konnten nicht entpackt werden."},
        {bytes, 1 << 20,
         "Die heruntergeladenen Daten \xFC"
         "berschreiten die Grenze von 1048576 Bytes."},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.raised);
        answer->Set("<DataLog SyncTime=\"7\" Bytes=\"" + k.bytes + "\"/>");
        const auto request = MakeKind<R::DownloadDataLog::Request>(
            connection.Get(), Chronel::DateTime(),
            Streams::IWriteStreamPtr(Streams::DynamicMemWriteStream::Create()));
        // The limit is meant for the second row. The first one fails on its very bytes, whatever
        // the limit is.
        request->SetOutputLimit(k.limit);
        std::optional<bool> result;
        EXPECT_EQ(k.raised, Executed(*request, result));
    }
}

// The names in the folder, sorted.
std::vector<std::string> Entries(const std::filesystem::path& folder)
{
    // A directory iterator gives the entries in no particular order, so they are sorted to be
    // comparable with a fixed list.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each row starts from a file with the content "<old/>" and checks all that an answer can change:
// content, last-write time, and what else lies in the folder. Only a complete answer may change
// any of it.
TEST_F(TransferRequests, TheDefinitionSetAnswerReplacesTheLocalFile)
{
    const std::string content = "<kx:DefinitionSet Name=\"Server\"/>\r\n";
    const std::string bytes = ZlibHex(content);
    // A moment of the server's local time, as it sends it.
    Chronel::DateTime remote;
    remote.Combine(2021, 6, 15, 10, 30, 0, 125);
    // The time travels as the decimal text of the raw value. The test later compares the file's
    // write time with that value exactly, not within a tolerance.
    const std::string remoteText = std::to_string(remote.GetValue());
    // The row with neither time fixes the order of the checks: RemoteFileCreationTime is reported
    // first. A missing attribute, an unknown one and data that cannot be inflated each leave the
    // old file as it was.
    const struct
    {
        const char* name;
        std::string inner;
        std::string raised;
        std::optional<bool> result;
        // Not the same as result: the up-to-date answer succeeds with true and replaces nothing.
        bool replaced;
        std::string content;
    } cases[] = {
        {"up to date", "<UpToDate/>", "", true, false, "<old/>"},
        {"the server's file",
         "<DefinitionSet RemoteFileCreationTime=\"" + remoteText + "\" RemoteFileLastWriteTime=\"" +
             remoteText + "\" Bytes=\"" + bytes + "\"/>",
         "", true, true, content},
        {"no creation time",
         "<DefinitionSet RemoteFileLastWriteTime=\"2\" Bytes=\"" + bytes + "\"/>",
         "Missing attribute 'RemoteFileCreationTime' for element 'DefinitionSet'.",
         {},
         false,
         "<old/>"},
        {"neither time, creation first",
         "<DefinitionSet Bytes=\"" + bytes + "\"/>",
         "Missing attribute 'RemoteFileCreationTime' for element 'DefinitionSet'.",
         {},
         false,
         "<old/>"},
        {"no last-write time",
         "<DefinitionSet RemoteFileCreationTime=\"1\" Bytes=\"" + bytes + "\"/>",
         "Missing attribute 'RemoteFileLastWriteTime' for element 'DefinitionSet'.",
         {},
         false,
         "<old/>"},
        {"no bytes",
         "<DefinitionSet RemoteFileCreationTime=\"1\" RemoteFileLastWriteTime=\"2\"/>",
         "Missing attribute 'Bytes' for element 'DefinitionSet'.",
         {},
         false,
         "<old/>"},
        {"another attribute",
         "<DefinitionSet RemoteFileCreationTime=\"1\" RemoteFileLastWriteTime=\"2\" Bytes=\"" + bytes +
             "\" Name=\"x\"/>",
         "Unrecognized attribute 'Name' of 'DefinitionSet' element.",
         {},
         false,
         "<old/>"},
        {"bytes that are no zlib stream",
         "<DefinitionSet RemoteFileCreationTime=\"1\" RemoteFileLastWriteTime=\"2\" Bytes=\"3C6E65772F3E\"/>",
         "Downloaded data could not be decompressed.",
         {},
         false,
         "<old/>"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The folder is made anew for each row, so that a file replaced in one row is not the
        // starting point of the next.
        KelmarTest::TemporaryFolder folder("kelmarnetcli-definitions");
        KelmarTest::WriteFile(folder.Path("Archiv.xml"), "<old/>");
        const WStr archiv = Wide(folder.Path("Archiv.xml").string());
        // Taken after the file is written and before the request runs. If the answer replaces
        // nothing, the file must still have this time at the end, which shows that it was not
        // rewritten with its own content either.
        const long long before = Pathwise::GetFileLastWriteTime(archiv).GetValue();
        answer->Set(k.inner);
        const auto request = MakeKind<R::DownloadDefinitionSet::Request>(connection.Get(), archiv);
        std::optional<bool> result;
        EXPECT_EQ(k.raised, Executed(*request, result));
        EXPECT_EQ(k.result, result);
        EXPECT_EQ(k.replaced, request->IsReplaced());
        EXPECT_EQ(k.content, KelmarTest::ReadFile(folder.Path("Archiv.xml")));
        // Nothing beside the file: no temporary file is left.
        EXPECT_EQ(std::vector<std::string>{"Archiv.xml"}, Entries(folder.Root()));
        // The replaced file has the server's last-write time, as the next request
        // announces it; one kept has its own.
        EXPECT_EQ(k.replaced ? remote.GetValue() : before, Pathwise::GetFileLastWriteTime(archiv).GetValue());
        // Closes the circle between two downloads: the time the server sent is set on the file,
        // read from it by the next request and announced again unchanged. The server can compare
        // it with its own file's time to tell whether the local copy is current.
        if (k.replaced) {
            const auto next = MakeKind<R::DownloadDefinitionSet::Request>(connection.Get(), archiv);
            EXPECT_EQ("  <DownloadDefinitionSet LocalFileName=\"Archiv.xml\" LocalFileLastWriteTime=\"" +
                          remoteText + "\"/>\r\n",
                      Sent(*next));
        }
    }
}

// In a child process: replaces the file at `path` with `content` and is killed at
// `step`; the exit status.
int ReplacedAndKilled(const std::string& path, const std::string& content,
                      R::DefinitionFileReplacement::StepEnum step)
{
    // The data is compressed before the fork, so the child has nothing left to do but the
    // replacement, and a failure in compressing is recorded in the parent, where gtest can report
    // it.
    vosk::ArrayT<unsigned char> compressed;
    for (const char c : content)
        compressed.Add(static_cast<unsigned char>(c));
    EXPECT_TRUE(Squeezel::Compressor().Compress(compressed, 3));
    // From here two processes run the same code. The child sees 0 and leaves within the block; the
    // parent gets the child's id and goes on to wait for it.
    const pid_t child = ::fork();
    if (child == 0) {
        // Static because the hook is a lambda without captures and so cannot reach a local
        // variable. It is set after the fork, so that neither it nor the hook changes anything in
        // the parent.
        static R::DefinitionFileReplacement::StepEnum s_Step;
        s_Step = step;
        R::DefinitionFileReplacement::SetStepHook([](R::DefinitionFileReplacement::StepEnum reached) {
            // SIGKILL cannot be caught, so no destructor, handler or clean-up runs after it. What
            // is on disk at this step is what a crash at the same point would leave behind.
            if (reached == s_Step)
                ::kill(::getpid(), SIGKILL);
        });
        // No exception may leave this block, or the child would carry on in the test runner as a
        // second copy of it. The codes 3 and 0 mean that the replacement failed or ran past the
        // step; in both cases the parent sees an exit and not a signal.
        try {
            // The limit of 1 GiB is far above the few bytes of content, so it plays no part here.
            R::DefinitionFileReplacement::Replace(Wide(path), compressed, std::uint64_t(1) << 30,
                                                  FILETIME{0, 0x01D00000u});
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    // This is the raw status from waitpid, not an exit code. The caller has to take it apart with
    // WIFSIGNALED and WTERMSIG.
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

// Without a server: the child of the fork runs the replacement alone.
TEST(DefinitionFileReplacement, AReplacementKilledAtAnyPointLeavesAWholeFile)
{
    // The replacement writes a temporary file and then renames it over the old one. Killed between
    // the two, the old content is there in full; killed after the second, the new one is. No step
    // leaves a file that is half of each.
    const struct
    {
        const char* name;
        R::DefinitionFileReplacement::StepEnum step;
        std::string content;
        // The number of files in the folder: two while the temporary file still lies beside the
        // old one, one as soon as the rename has turned it into the file itself.
        std::size_t entries;
    } cases[] = {
        // The temporary file is left beside the old one, which is whole.
        {"after the temporary file is written", R::DefinitionFileReplacement::StepEnum::TemporaryWritten,
         "<old/>", 2},
        {"after the rename", R::DefinitionFileReplacement::StepEnum::Renamed, "<new/>", 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        KelmarTest::TemporaryFolder folder("kelmarnetcli-killed");
        KelmarTest::WriteFile(folder.Path("Archiv.xml"), "<old/>");
        const int status = ReplacedAndKilled(folder.Path("Archiv.xml").string(), "<new/>", k.step);
        // An ASSERT, because WTERMSIG has a meaning only for a process that was ended by a signal.
        // It also fails if the hook was not reached, and the raw status is printed then.
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(SIGKILL, WTERMSIG(status));
        EXPECT_EQ(k.content, KelmarTest::ReadFile(folder.Path("Archiv.xml")));
        EXPECT_EQ(k.entries, Entries(folder.Root()).size());
    }
}

// The answer is a Data element with up to three lists of rows. The rows of the table deal mostly
// with nesting: which element may stand outermost, and which parent a Row must have.
TEST_F(TransferRequests, TheFieldValuesAnswer)
{
    const KelmarDef::DefinitionSetPtr definitions = OneType();
    const Holdwell::AutoPtrC<KelmarDef::FieldDef> title = KelmarDef::GetFieldDef(definitions, u"DOC/TITLE");
    using Lists = std::vector<std::vector<std::string>>;
    // The reader is strict about elements and lenient about attributes. An unknown element or a
    // wrong parent raises, while additional attributes of Data and Row are passed over, and a Row
    // without Value counts as an empty string.
    const struct
    {
        const char* name;
        std::string inner;
        std::string raised;
        std::optional<bool> result;
        // The server's own result, separate from the success of the request: Result="false" gives
        // true above and false here. "yes" is read as true, and "maybe" as false without a
        // failure. It is set as soon as Data is read, so it remains true if something inside is
        // refused.
        bool value;
        // What was read before a failure stays. In the row within a row, the outer one has already
        // been added as an empty string when the inner one is refused, hence the list with one
        // empty entry.
        Lists lists; // values, default values, primary keys
    } cases[] = {
        {"three lists",
         "<Data Result=\"true\"><Values><Row Value=\"Akte\"/><Row Value=\"Band\"/></Values>"
         "<DefaultValues><Row Value=\"Akte\"/></DefaultValues><PrimaryKeys><Row Value=\"1\"/><Row "
         "Value=\"2\"/>"
         "</PrimaryKeys></Data>",
         "",
         true,
         true,
         {{"Akte", "Band"}, {"Akte"}, {"1", "2"}}},
        {"no result of the server", "<Data Result=\"false\"/>", "", true, false, {{}, {}, {}}},
        {"a result that is no boolean, other attributes",
         "<Data Result=\"maybe\" Count=\"2\"/>",
         "",
         true,
         false,
         {{}, {}, {}}},
        {"a row without a value, a value given twice, other attributes",
         "<Data Result=\"yes\"><Values><Row/><Row Value=\"a\" Value2=\"b\"/></Values></Data>",
         "",
         true,
         true,
         {{"", "a"}, {}, {}}},
        {"no result", "<Data/>", "Missing attribute 'Result' for element 'Data'.", {}, false, {{}, {}, {}}},
        {"a row directly in the data",
         "<Data Result=\"true\"><Row Value=\"a\"/></Data>",
         "'Row' element must have parent element of type 'Values, DefaultValues or PrimaryKeys'.",
         {},
         true,
         {{}, {}, {}}},
        {"a row in a row",
         "<Data Result=\"true\"><Values><Row><Row/></Row></Values></Data>",
         "'Row' element must have parent element of type 'Values, DefaultValues or PrimaryKeys'.",
         {},
         true,
         {{""}, {}, {}}},
        {"a list outermost",
         "<Values><Row Value=\"a\"/></Values>",
         "Element 'Values' is not valid as root element.",
         {},
         false,
         {{}, {}, {}}},
        {"a row outermost",
         "<Row Value=\"a\"/>",
         "Element 'Row' is not valid as root element.",
         {},
         false,
         {{}, {}, {}}},
        {"data inside data",
         "<Data Result=\"true\"><Values><Data Result=\"true\"/></Values></Data>",
         "Element 'Data' must be a root element.",
         {},
         true,
         {{}, {}, {}}},
        {"an unknown element",
         "<Data Result=\"true\"><Keys/></Data>",
         "Unrecognized element 'Keys'.",
         {},
         true,
         {{}, {}, {}}},
        {"no data", "", "", false, false, {{}, {}, {}}},
    };
    const auto strings = [](const R::FieldValues::Request::Strings& list) {
        std::vector<std::string> out;
        for (int i = 0; i < list.Count(); ++i)
            out.push_back(Narrow(list[i]));
        return out;
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        answer->Set(k.inner);
        const auto request = MakeKind<R::FieldValues::Request>(connection.Get(), title, 1031,
                                                               Holdwell::CoPtrC<Askwell::IQuery>());
        std::optional<bool> result;
        EXPECT_EQ(k.raised, Executed(*request, result));
        EXPECT_EQ(k.result, result);
        EXPECT_EQ(k.value, request->GetResult());
        // Lists is built in the order of the table's column: values, default values, primary keys.
        // Comparing the three at once also shows that no row has ended up in the wrong list.
        EXPECT_EQ(k.lists, (Lists{strings(request->GetValues()), strings(request->GetDefaultValues()),
                                  strings(request->GetPrimaryKeys())}));
    }
}

// The proxies as "id|definition|description" each.
std::vector<std::string> Listed(const R::DiscoverIndexes::Request::Proxies& proxies)
{
    // One string per proxy, in array order and unsorted, because the order of the answer is part
    // of what is tested. An empty description leaves the last bar at the end, as in "G1|GLOBAL|".
    std::vector<std::string> out;
    for (int i = 0; i < proxies.Count(); ++i)
        out.push_back(Narrow(proxies[i]->GetID()) + "|" + Narrow(proxies[i]->GetIndexDefID()) + "|" +
                      Narrow(proxies[i]->GetDescription()));
    return out;
}

// The request appends the proxies of the answer to an array that belongs to the caller. The table
// checks the rules for elements and attributes, and the part after it the behaviour across two
// requests.
TEST_F(TransferRequests, TheIndexDiscoveryAnswer)
{
    // Attributes may come in any order, and Description may be missing, which is the same as
    // empty. IndexID and IndexDefID are required, and the first of them is reported if both are
    // missing. A proxy that was complete before a nested one is refused remains in the array.
    const struct
    {
        const char* name;
        std::string inner;
        std::string raised;
        std::optional<bool> result;
        std::vector<std::string> proxies; // after the one the array held before
    } cases[] = {
        {"two indexes",
         "<IndexProxies><IndexProxy IndexID=\"G1\" IndexDefID=\"GLOBAL\" Description=\"Alles\"/>"
         "<IndexProxy Description=\"\" IndexDefID=\"TITLES\" IndexID=\"T1\"/></IndexProxies>",
         "",
         true,
         {"G1|GLOBAL|Alles", "T1|TITLES|"}},
        {"none", "<IndexProxies/>", "", true, {}},
        {"no description",
         "<IndexProxies><IndexProxy IndexID=\"G1\" IndexDefID=\"GLOBAL\"/></IndexProxies>",
         "",
         true,
         {"G1|GLOBAL|"}},
        {"a proxy outermost",
         "<IndexProxy IndexID=\"G1\" IndexDefID=\"GLOBAL\"/>",
         "Element 'IndexProxy' is not valid as root element.",
         {},
         {}},
        {"a proxy in a proxy",
         "<IndexProxies><IndexProxy IndexID=\"G1\" IndexDefID=\"GLOBAL\"><IndexProxy IndexID=\"G2\" "
         "IndexDefID=\"GLOBAL\"/></IndexProxy></IndexProxies>",
         "'IndexProxy' element must have parent element of type 'IndexProxies'.",
         {},
         {"G1|GLOBAL|"}},
        {"the list inside the list",
         "<IndexProxies><IndexProxies/></IndexProxies>",
         "Element 'IndexProxies' must be a root element.",
         {},
         {}},
        {"no id",
         "<IndexProxies><IndexProxy IndexDefID=\"GLOBAL\"/></IndexProxies>",
         "Missing attribute 'IndexID' for element 'IndexProxy'.",
         {},
         {}},
        {"neither id, the index's first",
         "<IndexProxies><IndexProxy/></IndexProxies>",
         "Missing attribute 'IndexID' for element 'IndexProxy'.",
         {},
         {}},
        {"no definition id",
         "<IndexProxies><IndexProxy IndexID=\"G1\"/></IndexProxies>",
         "Missing attribute 'IndexDefID' for element 'IndexProxy'.",
         {},
         {}},
        {"another attribute",
         "<IndexProxies><IndexProxy IndexID=\"G1\" IndexDefID=\"GLOBAL\" Live=\"1\"/></IndexProxies>",
         "Unrecognized attribute 'Live' of 'IndexProxy' element.",
         {},
         {}},
        {"another element", "<Indexes/>", "Unrecognized element 'Indexes'.", {}, {}},
        {"no list", "", "", false, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        answer->Set(k.inner);
        R::DiscoverIndexes::Request::Proxies proxies;
        // The entry put in beforehand shows that the request neither clears nor reorders the
        // array. It must still be in front after a failure, too.
        proxies.Add(
            Holdwell::CoPtr<KelmarIdx::IIndexProxy>(KelmarIdx::IndexProxy::Create(u"OLD", u"DEF", u"")));
        const auto request = MakeKind<R::DiscoverIndexes::Request>(connection.Get(), &proxies);
        std::optional<bool> result;
        EXPECT_EQ(k.raised, Executed(*request, result));
        EXPECT_EQ(k.result, result);
        std::vector<std::string> expected{"OLD|DEF|"};
        expected.insert(expected.end(), k.proxies.begin(), k.proxies.end());
        EXPECT_EQ(expected, Listed(proxies));
    }

    // Two discoveries into one array: both lists, in answer order.
    R::DiscoverIndexes::Request::Proxies proxies;
    // The first round adds A1 and A2, the second B1 and B2 behind them. A caller who wants the
    // result of one discovery alone has to pass an empty array.
    for (const std::string id : {"A", "B"}) {
        answer->Set("<IndexProxies><IndexProxy IndexID=\"" + id +
                    "1\" IndexDefID=\"D\"/><IndexProxy IndexID=\"" + id +
                    "2\" IndexDefID=\"D\"/></IndexProxies>");
        // Execute(true) is called directly here, so an unexpected refusal would leave the test as
        // an exception and not be compared as text.
        EXPECT_TRUE(MakeKind<R::DiscoverIndexes::Request>(connection.Get(), &proxies)->Execute(true));
    }
    EXPECT_EQ((std::vector<std::string>{"A1|D|", "A2|D|", "B1|D|", "B2|D|"}), Listed(proxies));

    // Closing answers with the envelope alone.
    answer->Set("");
    // For CloseIndex an empty answer is the success. The requests that expect an element return
    // false for the same answer.
    EXPECT_TRUE(MakeKind<R::CloseIndex::Request>(connection.Get(), WStr(u"G1"))->Execute(true));
}

// The words of a table, sorted.
template <class Table>
std::vector<std::string> Words(const Table& table)
{
    // Sorted so that the expected lists do not depend on the order in which the table walks
    // through its words.
    std::vector<std::string> out;
    for (auto it = table.GetFirst(); !it.AtEnd(); it.Next())
        out.push_back(Narrow(it.cref_At()));
    std::sort(out.begin(), out.end());
    return out;
}

// These answers carry whole list documents in their own namespace. The messages expected are
// accordingly those of the list readers, with the prefix kx: in the element names.
TEST_F(TransferRequests, TheWordListAnswersAreReadByTheListReaders)
{
    // The namespace declaration is put on the root element of each answer, since the prefix kx: is
    // used from there on downwards.
    const std::string ns = " xmlns:kx=\"http://kelmar.org/Kelmar/IdxService/XMLSchema\"";
    // Stop words are compared without regard to case: "Der" is a duplicate of "der". The message
    // quotes the second spelling, and the first stays in the list. The positive-word row repeats
    // "IBM" in the same spelling.
    const struct
    {
        const char* name;
        bool stop; // else positive
        std::string inner;
        std::string raised;
        std::optional<bool> result;
        std::vector<std::string> words;
    } cases[] = {
        {"stop words",
         true,
         "<kx:StopWordSet" + ns +
             "><kx:StopWords><kx:StopWord Value=\"der\"/><kx:StopWord "
             "Value=\"die\"/></kx:StopWords></kx:StopWordSet>",
         "",
         true,
         {"der", "die"}},
        {"an empty stop-word list", true, "<kx:StopWordSet" + ns + "/>", "", true, {}},
        {"a stop word twice",
         true,
         "<kx:StopWordSet" + ns +
             "><kx:StopWords><kx:StopWord Value=\"der\"/><kx:StopWord "
             "Value=\"Der\"/></kx:StopWords></kx:StopWordSet>",
         "Duplicate stop word 'Der' found",
         {},
         {"der"}},
        {"a stop word without a value",
         true,
         "<kx:StopWordSet" + ns + "><kx:StopWords><kx:StopWord/></kx:StopWords></kx:StopWordSet>",
         "Missing attribute 'Value' for element 'kx:StopWord'.",
         {},
         {}},
        {"another root for the stop words",
         true,
         "<kx:PositiveWordSet" + ns + "/>",
         "Element 'kx:PositiveWordSet' is not valid as root element.",
         {},
         {}},
        {"positive words",
         false,
         "<kx:PositiveWordSet" + ns +
             "><kx:PositiveWords><kx:PositiveWord Value=\"C++\"/></kx:PositiveWords></kx:PositiveWordSet>",
         "",
         true,
         {"C++"}},
        {"a positive word twice",
         false,
         "<kx:PositiveWordSet" + ns +
             "><kx:PositiveWords><kx:PositiveWord Value=\"IBM\"/><kx:PositiveWord Value=\"IBM\"/>"
             "</kx:PositiveWords></kx:PositiveWordSet>",
         "Duplicate positive word 'IBM' found",
         {},
         {"IBM"}},
        {"no list", false, "", "", false, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        answer->Set(k.inner);
        std::optional<bool> result;
        // The two kinds have request types of their own, so each branch reads the words itself.
        // The result is common to both and is checked after them.
        if (k.stop) {
            const auto request = MakeKind<R::GetDefaultStopWords::Request>(connection.Get());
            EXPECT_EQ(k.raised, Executed(*request, result));
            EXPECT_EQ(k.words, Words(request->GetWords()));
        } else {
            const auto request = MakeKind<R::GetDefaultPositiveWords::Request>(connection.Get());
            EXPECT_EQ(k.raised, Executed(*request, result));
            EXPECT_EQ(k.words, Words(request->GetWords()));
        }
        EXPECT_EQ(k.result, result);
    }

    const struct
    {
        const char* name;
        std::string inner;
        std::string raised;
        std::optional<bool> result;
        // The ids of the rings, not their words. In the failing row R2 is listed as well, although
        // its one word was refused, so a ring enters the set before its words are read.
        std::vector<std::string> rings;
    } synonyms[] = {
        {"two rings",
         "<kx:SynonymSet" + ns +
             " Name=\"Default\"><kx:SynonymRing ID=\"R1\"><kx:SynonymWord Value=\"Paris\"/>"
             "<kx:SynonymWord Value=\"Lutetia\"/></kx:SynonymRing><kx:SynonymRing "
             "ID=\"R2\"/></kx:SynonymSet>",
         "",
         true,
         {"R1", "R2"}},
        {"a word in two rings",
         "<kx:SynonymSet" + ns +
             "><kx:SynonymRing ID=\"R1\"><kx:SynonymWord Value=\"Paris\"/></kx:SynonymRing>"
             "<kx:SynonymRing ID=\"R2\"><kx:SynonymWord Value=\"paris\"/></kx:SynonymRing></kx:SynonymSet>",
         "Duplicate synonym word 'paris' found in SynonymRings 'R2' and 'R1'",
         {},
         {"R1", "R2"}},
    };
    // The second answer shows that synonyms too are compared without case, and across rings:
    // "paris" in R2 meets "Paris" in R1. The message names the ring being read first and the one
    // that already has the word after it.
    for (const auto& k : synonyms) {
        SCOPED_TRACE(k.name);
        answer->Set(k.inner);
        // A new set for each row, because the request fills the set it is given and rings of an
        // earlier answer would remain in it.
        const KelmarIdx::SynonymSetPtr set(new KelmarIdx::SynonymSet(false));
        const auto request = MakeKind<R::GetDefaultSynonymSet::Request>(connection.Get(), set);
        std::optional<bool> result;
        EXPECT_EQ(k.raised, Executed(*request, result));
        EXPECT_EQ(k.result, result);
        // Compares the addresses: the request must hand back the caller's own set and not a copy.
        // The rings can therefore be read below through set itself.
        EXPECT_EQ(set.Get(), request->GetSynonymSet().Get());
        vosk::ArrayT<WStr> ids;
        set->GetRingIDs(ids);
        std::vector<std::string> rings;
        for (int i = 0; i < ids.Count(); ++i)
            rings.push_back(Narrow(ids[i]));
        // Sorted for the same reason as the words: the expected ids should not depend on the order
        // in which the set returns them.
        std::sort(rings.begin(), rings.end());
        EXPECT_EQ(k.rings, rings);
    }
}

} // namespace
