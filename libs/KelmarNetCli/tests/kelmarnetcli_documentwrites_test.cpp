// The requests that carry documents and locks to the server, at the protocol level
// against the scripted server: the save request's four type strings and its body, the
// upload's hexadecimal blob, and the bodies and checks of the document-client and lock
// requests.
#include "kelmarnetcli_TestSupport.h"

#include <kelmarnetcli_netdocument.h>
#include <kelmarnetcli_request_registerdocumentclient.h>
#include <kelmarnetcli_request_savedocument.h>
#include <kelmarnetcli_request_setdocumentlock.h>
#include <kelmarnetcli_request_unregisterdocumentclient.h>
#include <kelmarnetcli_request_uploaddocument.h>
#include <kelmarnetcli_session.h>

#include <kelmardoc_block.h>
#include <kelmardoc_field.h>
#include <kelmardoc_xmldocwriter.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_XMLDefReader.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <kelmar/testing/LoopbackKelmarServer.h>
#include <markwell_xmlwritestream.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

using namespace KelmarNetCliTest;
using namespace KelmarNetCli;
namespace R = KelmarNetCli::Requests;
using DocKey = KelmarDef::KeyT<KelmarDef::DocKeyTraits>;
using RequestPtr = Holdwell::AutoPtr<ClientRequest>;
using SessionPtr = Holdwell::AutoPtr<Session>;
using KelmarTest::RaisedText;

template <class Kind, class... A>
RequestPtr Make(A&&... args)
{
    return RequestPtr(new Holdwell::AutoObject<Kind, Holdwell::RefObject>(std::forward<A>(args)...));
}

// One document type "DOC" in a definition set of the given name.
KelmarDef::DefinitionSetPtr Definitions(const std::string& name)
{
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Name=\"" +
        name +
        "\">\n"
        "  <kx:Tags><kx:Tag ID=\"NUM\"/><kx:Tag ID=\"TITLE\" Size=\"100\"/></kx:Tags>\n"
        "  <kx:Segments><kx:Segment ID=\"DOC\" KeyTag=\"NUM\" TitleTag1=\"TITLE\">\n"
        "    <kx:FieldDefs><kx:FieldDef Tag=\"NUM\"/><kx:FieldDef Tag=\"TITLE\"/></kx:FieldDefs>\n"
        "  </kx:Segment></kx:Segments>\n"
        "  <kx:DocumentDefs><kx:DocumentDef SqlDest=\"KNS_DEEDS\"><kx:BlockDef ID=\"DOC\" "
        "Segment=\"DOC\"/></kx:DocumentDef></kx:DocumentDefs>\n"
        "</kx:DefinitionSet>\n";
    const KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(false);
    KelmarDef::XMLDefReader reader(false);
    EXPECT_TRUE(
        reader.ReadFromString(Textura::LightStringT<char>(text.c_str(), static_cast<int>(text.size())), set));
    return set;
}

// A document of "DOC" with its key field and a title, made by kim's session on the
// loopback server over the definitions.
struct Made
{
    Made(const KelmarTest::LoopbackKelmarServer& store, const KelmarDef::DefinitionSetPtr& set, bool isNew)
        : session(Session::CreateSession())
    {
        KelmarDoc::ConnectionDef logon;
        logon.m_strName = u"kim";
        logon.m_ConnString = store.ConnectionString("kim", "secret");
        logon.m_strAuthenticationMethod = u"UserLogon";
        session->Logon(logon);
        session->SetDefinitionSet(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(set));
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
        EXPECT_TRUE(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(set)->FindDocumentDef(u"DOC", def));
        document =
            NetDocumentPtr(session->GetDocumentService()->CreateDocument(def, DocKey(u"DOC     00000042")));
        document->GetRootBlock()->CreateChildField(u"TITLE", WStr(u"Charter of the mill"));
        document->SetIsNew(isNew);
    }
    SessionPtr session;
    NetDocumentPtr document;
};

class DocumentWrites : public ::testing::Test
{
protected:
    DocumentWrites()
    {
        store.Start();
        server.SetScript(LogonScript());
        connection = OpenAt(server);
    }
    // The request executed; the last recorded request.
    std::string Sent(const RequestPtr& request)
    {
        EXPECT_TRUE(request->Execute(true));
        const std::vector<std::string> received = server.Received();
        return received.empty() ? std::string() : received.back();
    }
    static std::string EnvelopeType(const std::string& received)
    {
        const std::string body = BodyOf(received);
        const std::size_t at = body.find(" Type=\"");
        return at == std::string::npos ? std::string() : body.substr(at + 7, body.find('"', at + 7) - at - 7);
    }

    KelmarTest::LoopbackKelmarServer store;
    ScriptedKelmarServer server;
    NetConnectionPtr connection;
};

TEST_F(DocumentWrites, TheSaveTypeFollowsTheDefinitionSetsExactNameAndTheNewFlag)
{
    const struct
    {
        const char* set;
        bool isNew;
        const char* type;
    } cases[] = {
        {"KelmarStorageDefinitionSet", true, "SaveNewPropertyDocument"},
        {"KelmarStorageDefinitionSet", false, "SavePropertyDocument"},
        {"Archive", true, "SaveNewDocument"},
        {"Archive", false, "SaveDocument"},
        {"kelmarstoragedefinitionset", true, "SaveNewDocument"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.set) + (c.isNew ? " new" : " stored"));
        const Made made(store, Definitions(c.set), c.isNew);
        EXPECT_EQ(
            EnvelopeType(Sent(Make<SaveDocumentRequest>(connection.Get(), NetDocumentPtrC(made.document)))),
            c.type);
    }
}

TEST_F(DocumentWrites, TheSaveBodyCarriesTheStatusAndTheWholeDocumentWithItsNamespace)
{
    const Made made(store, Definitions("Archive"), true);
    ASSERT_EQ(made.document->GetDocumentStatus(), KelmarDoc::dsNew);
    const std::string lines =
        BodyLines(Sent(Make<SaveDocumentRequest>(connection.Get(), NetDocumentPtrC(made.document))));
    EXPECT_EQ(lines.rfind("  <SaveDocument DocumentStatus=\"dsNew\">\r\n", 0), 0u) << lines;
    EXPECT_NE(lines.find("<kx:Document xmlns:kx=\""), std::string::npos) << lines;
    EXPECT_NE(lines.find("Charter of the mill"), std::string::npos) << lines;
    EXPECT_NE(lines.find("</SaveDocument>"), std::string::npos) << lines;
    // Indented as the envelope is: more than the element's own two lines.
    EXPECT_GT(std::count(lines.begin(), lines.end(), '\n'), 3) << lines;
}

// The body as a stream that indents, or not, receives it.
std::string WrittenBody(const NetConnectionPtr& connection, const NetDocumentPtr& document,
                        bool ignoreIndents)
{
    const auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
    {
        Markwell::XMLWriteStream xml(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory), false);
        xml.SetIgnoreIndents(ignoreIndents);
        Holdwell::AutoObject<SaveDocumentRequest, Holdwell::RefObject> request(connection.Get(),
                                                                               NetDocumentPtrC(document));
        request._DoWriteRequest(xml);
    }
    return Text(memory->GetString());
}

// The XML write stream ends every item's line; ignoring indents drops the blanks
// before them, in the nested document as in the element around it.
TEST_F(DocumentWrites, AStreamThatIgnoresIndentsGetsTheSameBodyWithoutIndentation)
{
    const Made made(store, Definitions("Archive"), false);
    const auto lines = [](const std::string& text) {
        std::vector<std::string> split;
        std::size_t begin = 0;
        for (std::size_t end; (end = text.find("\r\n", begin)) != std::string::npos; begin = end + 2)
            split.push_back(text.substr(begin, end - begin));
        split.push_back(text.substr(begin));
        return split;
    };
    const std::vector<std::string> flat = lines(WrittenBody(connection, made.document, true));
    const std::vector<std::string> indented = lines(WrittenBody(connection, made.document, false));
    ASSERT_EQ(flat.size(), indented.size());
    ASSERT_GT(flat.size(), 4u);
    int deeper = 0;
    for (std::size_t i = 0; i < flat.size(); ++i) {
        SCOPED_TRACE(indented[i]);
        EXPECT_NE(flat[i].rfind(" ", 0), 0u);
        const std::size_t blanks = indented[i].find_first_not_of(' ');
        EXPECT_EQ(indented[i].substr(blanks == std::string::npos ? indented[i].size() : blanks), flat[i]);
        deeper += blanks != std::string::npos && blanks > 0;
    }
    EXPECT_GT(deeper, 2) << "the nested document is indented in the indenting stream";
}

// The save request's body beside the same elements written element by element through
// a writer that holds nothing, each into a stream that indents or not, at the
// envelope's depth or at none: the request's writer holds the document's text and
// hands it on in large pieces, which must come to the same bytes.
TEST_F(DocumentWrites, TheSaveBodyIsTheTextOfItsElementsWrittenOneByOne)
{
    const Made made(store, Definitions("Archive"), false);
    KelmarDoc::FieldPtr title;
    ASSERT_TRUE(made.document->GetRootBlock()->FindChildField(u"TITLE", title, false));
    const auto body = [&](bool held, bool ignoreIndents, bool nested) {
        const auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
        memory->SetIndentStep(2);
        if (nested) {
            memory->WriteString("<Request>");
            memory->WriteEndOfLine();
            memory->Indent();
        }
        {
            Markwell::XMLWriteStream xml(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory), false);
            xml.SetIgnoreIndents(ignoreIndents);
            if (held) {
                Holdwell::AutoObject<SaveDocumentRequest, Holdwell::RefObject> request(
                    connection.Get(), NetDocumentPtrC(made.document));
                request._DoWriteRequest(xml);
            } else {
                const Holdwell::AutoPtr<KelmarDoc::XMLDocWriter> writer(new KelmarDoc::XMLDocWriter(false));
                writer->SetIgnoreIndents(xml.GetIgnoreIndents());
                xml.BeginWriteElement(u"SaveDocument", false);
                xml.WriteAttribute(u"DocumentStatus",
                                   KelmarDoc::EnumToStringW(made.document->GetDocumentStatus()));
                writer->WriteContent(Holdwell::RefPtr<Markwell::XMLWriteStream>(&xml, true),
                                     KelmarDoc::DocumentPtrC(made.document), true);
                xml.EndWriteElement();
            }
        }
        if (nested)
            memory->Unindent();
        return Text(memory->GetString());
    };
    const WStr titles[] = {
        WStr(u"Charter of the mill"),
        WStr(u""),
        WStr(u"A & B <c> \"d\" 'e'"),
        WStr(u"two\r\nlines\tand a tab"),
        WStr(u"M\u00fchle \u00e0 l'\u00e9cluse"),
        WStr(std::u16string(5000, u'x').c_str()),
    };
    for (const WStr& value : titles) {
        title->SetValue(value);
        for (const bool ignoreIndents : {false, true})
            for (const bool nested : {false, true}) {
                SCOPED_TRACE(Text(Str(value)).substr(0, 40) + (ignoreIndents ? ", no indents" : "") +
                             (nested ? ", nested" : ""));
                const std::string expected = body(false, ignoreIndents, nested);
                EXPECT_EQ(body(true, ignoreIndents, nested), expected);
                EXPECT_NE(expected.find("</SaveDocument>"), std::string::npos);
            }
    }
}

// Save answers, the server's plain success and others beside it, read by a request
// that takes the plain success without the parser and by one that parses every
// answer: the same results, raised texts and error codes.
TEST_F(DocumentWrites, ASaveAnswerReadsAlikeParsedOrNot)
{
    const Vexbind::COMID id(WStr(u"6A1E3C52-9B0D-4F47-8E21-3D5C7A90B1F4"));
    const Vexbind::COMID otherID(WStr(u"00000000-0000-0000-0000-000000000001"));
    const std::string idText = Text(Str(id.GetString()));
    const std::string head = "<Response RequestID=\"" + idText + "\" Result=\"Success\">";
    const std::string bodies[] = {
        head + "\r\n</Response>", // the server's form
        head + "</Response>",
        head + "\r\n</Response>\r\n\r\n",
        head + " \t\n</Response> \n",
        "<Response RequestID=\"" + idText + "\" Result=\"Success\"/>",
        "<Response RequestID=\"" + idText + "\" Result=\"success\"></Response>",
        "<Response RequestID=\"" + Text(Str(otherID.GetString())) + "\" Result=\"Success\"></Response>",
        "<Response RequestID=\"" + idText +
            "\" Result=\"Failure\"><Error Code=\"7\" Message=\"refused\"/></Response>",
        head + "<Error Code=\"7\" Message=\"refused\"/></Response>",
        head + "x</Response>",
        head + "<!-- c --></Response>",
        head + "</Response>x",
        head + "</Response><Response/>",
        head,
        "\xEF\xBB\xBF" + head + "</Response>",
        " " + head + "</Response>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + head + "</Response>",
        "",
    };
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body);
        const auto read = [&](bool parserOnly) {
            const Holdwell::AutoPtr<SaveDocumentRequest> request(
                new Holdwell::AutoObject<SaveDocumentRequest, Holdwell::RefObject>(connection.Get(),
                                                                                   NetDocumentPtrC()));
            request->SetRequestID(id);
            request->SetParserOnly(parserOnly);
            return ReadingOf(*request, body) + " code " + std::to_string(request->_GetErrorCode()) + " '" +
                   Text(request->_GetErrorMessage()) + "'";
        };
        EXPECT_EQ(read(true), read(false));
    }
}

TEST_F(DocumentWrites, ASaveRequestWithoutADocumentFailsWhenItIsExecutedNotWhenItIsBuilt)
{
    const RequestPtr request = Make<SaveDocumentRequest>(connection.Get(), NetDocumentPtrC());
    const std::size_t before = server.Count();
    EXPECT_NE(RaisedText([&] { request->Execute(true); }).find("!m_pDocument.IsEmpty()"), std::string::npos);
    EXPECT_EQ(server.Count(), before);
}

TEST_F(DocumentWrites, TheUploadWritesTheBlobInHexadecimalDigits)
{
    const DocKey key(u"DOC     00000042");
    std::string hundred;
    for (int i = 0; i < 100; ++i)
        hundred += static_cast<char>(0xA0 + i % 16);
    std::string digits;
    for (unsigned char c : hundred) {
        static const char* const kHex = "0123456789ABCDEF";
        digits += kHex[c >> 4];
        digits += kHex[c & 15];
    }
    const struct
    {
        const char* name;
        std::string blob;
        std::string line;
    } cases[] = {
        {"three bytes", std::string("\x00\x0F\xA5", 3),
         "  <UploadDocument DocKey=\"DOC     00000042\" Blob=\"000FA5\"/>\r\n"},
        {"empty", std::string(), "  <UploadDocument DocKey=\"DOC     00000042\" Blob=\"\"/>\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string received = Sent(Make<R::UploadDocument::Request>(
            connection.Get(), key, Str(c.blob.c_str(), static_cast<int>(c.blob.size()))));
        EXPECT_EQ(EnvelopeType(received), "UploadDocument");
        EXPECT_EQ(BodyLines(received), c.line);
    }
    // The writer ends a line after the 70th byte.
    const std::string lines = BodyLines(Sent(Make<R::UploadDocument::Request>(
        connection.Get(), key, Str(hundred.c_str(), static_cast<int>(hundred.size())))));
    const std::size_t begin = lines.find("Blob=\"") + 6;
    const std::string blob = lines.substr(begin, lines.find('"', begin) - begin);
    const std::size_t end = blob.find_first_of("\r\n");
    ASSERT_NE(end, std::string::npos) << blob;
    EXPECT_EQ(blob.substr(0, end), digits.substr(0, 140));
    const std::size_t rest = blob.find_first_not_of("\r\n \t", end);
    EXPECT_EQ(blob.substr(rest), digits.substr(140));
}

TEST_F(DocumentWrites, TheClientAndLockRequestsWriteOneElementEach)
{
    const DocKey key(u"DOC     00000042");
    const struct
    {
        const char* name;
        std::function<RequestPtr()> make;
        const char* type;
        const char* line;
    } cases[] = {
        {"register for editing",
         [&] { return Make<R::RegisterDocumentClient::Request>(connection.Get(), key, KelmarDoc::dctEdit); },
         "RegisterDocumentClient", "  <Document Key=\"DOC     00000042\" ClientType=\"dctEdit\"/>\r\n"},
        {"register for reading",
         [&] {
             return Make<R::RegisterDocumentClient::Request>(connection.Get(), key, KelmarDoc::dctReadOnly);
         },
         "RegisterDocumentClient", "  <Document Key=\"DOC     00000042\" ClientType=\"dctReadOnly\"/>\r\n"},
        {"unregister", [&] { return Make<R::UnRegisterDocumentClient::Request>(connection.Get(), key); },
         "UnRegisterDocumentClient", "  <Document Key=\"DOC     00000042\"/>\r\n"},
        {"free the lock",
         [&] { return Make<SetDocumentLockRequest>(connection.Get(), key, KelmarDoc::lsFree); },
         "SetDocumentLock", "  <SetDocumentLock Key=\"DOC     00000042\" LockState=\"lsFree\"/>\r\n"},
        {"a lock for no key",
         [&] { return Make<SetDocumentLockRequest>(connection.Get(), DocKey(), KelmarDoc::lsNoReadWrite); },
         "SetDocumentLock", "  <SetDocumentLock Key=\"\" LockState=\"lsNoReadWrite\"/>\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string received = Sent(c.make());
        EXPECT_EQ(EnvelopeType(received), c.type);
        EXPECT_EQ(BodyLines(received), c.line);
    }
    for (const auto& make : std::initializer_list<std::function<void()>>{
             [&] {
                 Make<R::RegisterDocumentClient::Request>(connection.Get(), DocKey(), KelmarDoc::dctEdit);
             },
             [&] { Make<R::UnRegisterDocumentClient::Request>(connection.Get(), DocKey()); }})
        EXPECT_NE(RaisedText(make).find("!m_DocKey.IsEmpty()"), std::string::npos);
}

} // namespace
