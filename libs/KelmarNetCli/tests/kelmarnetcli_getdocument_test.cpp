// Loading a document through the scripted server: the answer carries a document that a
// two-tier SQL session on the loopback server's store wrote, and the request reads it
// into a persistent document of that session.
#include "kelmarnetcli_TestSupport.h"

#include <Streams_DynamicMemTypedStreams.h>
#include <kelmardb_session.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_session.h>
#include <kelmardoc_xmldocwriter.h>
#include <kelmarnetcli_request_getdocument.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlwritestream.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <kelmar/testing/LoopbackKelmarServer.h>
#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace KelmarNetCliTest;
using namespace KelmarNetCli;
using Load = Requests::GetDocument::Request;
using DocKey = KelmarDef::KeyT<KelmarDef::DocKeyTraits>;

// Three letters, five blanks and eight digits; the letters are the name the fixture looks up as a
// document definition. Every document in these tests uses this one key, which is why the pool has
// to be cleared between them.
const DocKey kKey(u"DOC     00000007");

// The scripted server answers; the session on the loopback server's store (the server
// is not started) makes the documents.
class GetDocumentRequest : public ::testing::Test
{
protected:
    // The logon script has to be in place before OpenAt connects, and the answering object is
    // built on the server once that connection is open. A test then sets its own answer through
    // it.
    GetDocumentRequest()
    {
        server.SetScript(LogonScript());
        connection = OpenAt(server);
        answer.emplace(server);

        // The same definitions go to the session here and to each load in Request, so the side
        // that writes a document and the side that reads it know the same block types.
        definitions = store.ReadDefinitions();
        session = store.StoreSession(definitions, u"kim", u"secret");
        // EXPECT and not ASSERT: a fatal assertion returns from the function, and a constructor
        // does not allow that.
        EXPECT_TRUE(definitions->FindDocumentDef(u"DOC", deeds));
    }
    // Logs off while the store still exists, since the members are destroyed after this body has
    // run.
    ~GetDocumentRequest() override
    {
        if (session && session->IsLoggedOn())
            session->Logoff();
    }

    // The key out of the session's pool, held and referenced.
    void Unpool()
    {
        // Source, the pool test and the comparison of readings all work with kKey. Without these
        // calls a lookup by the key could find the document an earlier step left behind.
        session->GetDocumentService()->RemoveDocumentFromPool(kKey);
        session->GetDocumentService()->RemoveDocumentFromPoolReferencedObjects(kKey);
    }

    // A document of the key with a title, out of the session's pool.
    KelmarDoc::PersistentDocumentPtr Source(const std::u16string& title)
    {
        // The returned pointer keeps the document usable after Unpool. Since Source ends by
        // emptying the pool for kKey, calling it also drops any other document of that key which a
        // test has pooled before.
        const KelmarDoc::PersistentDocumentPtr source = session->CreateDocument(deeds, kKey);
        source->GetRootBlock()->CreateChildField(u"TITLE", WStr(title.c_str()));
        Unpool();
        return source;
    }

    // The answer's element as the server writes it: the status, and the document's
    // content with its own namespace declaration.
    static std::string Answer(const std::string& status, const KelmarDoc::PersistentDocumentPtr& document)
    {
        const auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
        {
            // The inner scope destroys the XML stream before the text is fetched below, so
            // whatever its destructor still writes is already in memory. The writer is declared
            // after the stream and therefore goes first, which matters because it is handed a
            // reference to this stack object.
            Markwell::XMLWriteStream xml(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory), false);
            xml.BeginWriteElement(u"GetDocument", false);
            // The status is the caller's text and not the document's own, so one source document
            // can be sent with any status, valid or not.
            xml.WriteAttribute(u"DocumentStatus", Wide(status));
            const Holdwell::AutoPtr<KelmarDoc::XMLDocWriter> writer(new KelmarDoc::XMLDocWriter(true));
            writer->WriteContent(Holdwell::RefPtr<Markwell::XMLWriteStream>(&xml, true),
                                 KelmarDoc::DocumentPtrC(document), true);
            xml.EndWriteElement();
        }
        return Text(memory->GetString());
    }

    // The document element of a document's XML blob (the blob's frame has the time of
    // writing).
    static std::string DocumentElement(const KelmarDoc::PersistentDocumentPtr& document)
    {
        // Cuts from the start tag up to, but not including, the end tag. The blank in the searched
        // start tag keeps a longer element name from matching. When either tag is missing the
        // result is a marked text holding the whole blob, so a failed comparison shows what was
        // there.
        Textura::StringT<char> xml;
        document->WriteToXMLBlob(xml);
        const std::string text = Text(xml);
        const std::size_t begin = text.find("<kx:Document ");
        const std::size_t end = text.find("</kx:Document>");
        if (begin == std::string::npos || end == std::string::npos)
            return "<no document in " + text + ">";
        return text.substr(begin, end - begin);
    }

    // Makes a new request for each reading. It gets the connection as a plain pointer, so the
    // fixture's connection has to outlive it, and it sets the pool flag explicitly instead of
    // relying on the default.
    Holdwell::AutoPtr<Load> Request(const KelmarDoc::PersistentDocumentPtr& target, bool pool)
    {
        Holdwell::AutoPtr<Load> load(
            new Holdwell::AutoObject<Load, Holdwell::RefObject>(connection.Get(), definitions));
        load->SetDocKey(kKey);
        load->SetTargetDocument(target);
        load->SetWorkWithPoolAllowed(pool);
        return load;
    }

    // The order of declaration matters, because members are destroyed in reverse: the session goes
    // before the store it works on, and the answering object and the connection go before the
    // scripted server.
    KelmarTest::LoopbackKelmarServer store;
    ScriptedKelmarServer server;
    NetConnectionPtr connection;
    std::optional<Answering> answer;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions;
    KelmarDoc::SessionPtr session;
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> deeds;
};

TEST_F(GetDocumentRequest, TheAnswersDocumentFillsTheTargetWithTheAnswersStatus)
{
    const KelmarDoc::PersistentDocumentPtr source = Source(u"Charter of the mill");
    const std::string stored = DocumentElement(source);
    // Proves that DocumentElement found a real document with its title, so the comparisons below
    // cannot succeed on two equal "no document" texts.
    ASSERT_NE(std::string::npos, stored.find("Charter of the mill")) << stored;
    EXPECT_FALSE(Request(session->CreateDocument(), false)->GetWorkWithPoolAllowed());
    // Built without the Request helper, which would set the flag: a new request allows work with
    // the pool unless told otherwise.
    EXPECT_TRUE(Holdwell::AutoPtr<Load>(
                    new Holdwell::AutoObject<Load, Holdwell::RefObject>(connection.Get(), definitions))
                    ->GetWorkWithPoolAllowed());

    // Each status name with the number it has to arrive as; "dsReviewed", for example, must leave
    // the target at 2.
    const struct
    {
        const char* text;
        KelmarDoc::DocumentStatusEnum status;
    } statuses[] = {{"dsNew", KelmarDoc::DocumentStatusEnum(0)},
                    {"dsUpdated", KelmarDoc::DocumentStatusEnum(1)},
                    {"dsReviewed", KelmarDoc::DocumentStatusEnum(2)},
                    {"dsPublished", KelmarDoc::DocumentStatusEnum(3)}};
    // Empty until the first round. The state seen after "dsNew" then becomes the measure for the
    // other three names, so the test demands equal states and not a particular one.
    std::optional<bool> dirty;
    for (const auto& c : statuses) {
        SCOPED_TRACE(c.text);
        answer->Set(Answer(c.text, source));
        // Created without definition or key, so the key and the title checked below can come from
        // nowhere but the answer.
        const KelmarDoc::PersistentDocumentPtr target = session->CreateDocument();
        EXPECT_TRUE(Request(target, false)->Execute(true));
        EXPECT_EQ(kKey.GetText(), target->GetKey().GetText());
        EXPECT_EQ(stored, DocumentElement(target));
        EXPECT_EQ(c.status, target->GetDocumentStatus());
        // The status from the answer leaves the dirty state as the reading left it.
        if (!dirty)
            dirty = target->IsDirty();
        EXPECT_EQ(*dirty, target->IsDirty());
        Unpool();
    }
    // The loop sends four loads, and opening the connection in the fixture accounts for the fifth.
    // The two requests made above just to ask for their pool flag are never executed and add
    // nothing.
    EXPECT_EQ(5u, server.Count());
}

TEST_F(GetDocumentRequest, WithThePoolTheKeyMustNotBePooledAlready)
{
    // The answer has to be built before the target is created: Source ends with Unpool, which
    // would take the target out of the pool again, and the assertion would have no reason to
    // raise.
    answer->Set(Answer("dsPublished", Source(u"Charter of the mill")));

    // Pooled (a new document of a key enters the pool): the assertion raises before
    // anything of the answer is read.
    const KelmarDoc::PersistentDocumentPtr target = session->CreateDocument(deeds, kKey);
    KelmarDoc::PersistentDocumentPtr pooled;
    ASSERT_TRUE(session->GetDocumentService()->FindDocumentInPool(kKey, pooled));
    // The text of the asserted expression, compared literally, so rewording the expression in the
    // request breaks this test. With the pool allowed the first operand is false, and with the key
    // found in the pool the second is false too, so the assertion raises.
    const std::string condition =
        "!pRequest->GetWorkWithPoolAllowed() || "
        "!pDoc->GetSession()->GetDocumentService()->FindDocumentInPool(pDoc->GetKey(), pOldDoc)";
    const std::string message = KelmarTest::RaisedText([&] { Request(target, true)->Execute(true); });
    EXPECT_EQ(condition, KelmarTest::AssertedCondition(message));
    // A position of 0 means the message starts with the assertion's head, directly followed by the
    // name of the source unit.
    EXPECT_EQ(0u, message.find(KelmarTest::AssertionHead(condition) +
                               "source\\kelmarnetcli_request_getdocument\r\n"))
        << message;
    // The answer carries the title "Charter of the mill" and the status "dsPublished", which is 3.
    // Finding neither the title nor that number shows the target is as it was created.
    EXPECT_EQ(std::string::npos, DocumentElement(target).find("Charter"));
    EXPECT_EQ(KelmarDoc::DocumentStatusEnum(0), target->GetDocumentStatus());

    // Not pooled: the document read goes into the pool.
    Unpool();
    // Cleared before each search, so that the pointer compared at the end comes from the last
    // search and not from an earlier one.
    pooled = nullptr;
    ASSERT_FALSE(session->GetDocumentService()->FindDocumentInPool(kKey, pooled));
    // This target has no key when the request starts, so it does not occupy the pool entry itself.
    // The scripted answer is still the one set at the top of the test.
    const KelmarDoc::PersistentDocumentPtr fresh = session->CreateDocument();
    EXPECT_TRUE(Request(fresh, true)->Execute(true));
    pooled = nullptr;
    ASSERT_TRUE(session->GetDocumentService()->FindDocumentInPool(kKey, pooled));
    // Compares addresses: the pool has to hold the target itself and not another document with the
    // same content.
    EXPECT_EQ(fresh.Get(), pooled.Get());
}

TEST_F(GetDocumentRequest, TheAnswersFaults)
{
    // The content is cut out between the first '>' and the last end tag. In "<G>ab</G>" the '>' is
    // at 2 and the end tag at 5, so the cut starts at 3 and takes 5 - 2 - 1 = 2 characters, "ab".
    const std::string good = Answer("dsNew", Source(u"Charter of the mill"));
    // The document's content inside the answer's element.
    const std::string xml =
        good.substr(good.find('>') + 1, good.rfind("</GetDocument>") - good.find('>') - 1);
    // A missing status and an empty one end in the same message, with nothing between the quotes.
    const std::string invalid = "Attribute 'DocumentStatus' of element 'GetDocument' may not have value ";
    const struct
    {
        const char* name;
        std::string inner;
        std::string raised; // empty: none
        // Compared just for a case that raises nothing; after an error there is no result to look
        // at.
        bool result;
    } cases[] = {
        {"no status", "<GetDocument>" + xml + "</GetDocument>", invalid + "''.", false},
        {"empty status", "<GetDocument DocumentStatus=\"\">" + xml + "</GetDocument>", invalid + "''.",
         false},
        {"a status of no name", "<GetDocument DocumentStatus=\"dsDraft\">" + xml + "</GetDocument>",
         invalid + "'dsDraft'.", false},
        {"an unknown attribute", "<GetDocument DocumentStatus=\"dsNew\" Key=\"x\">" + xml + "</GetDocument>",
         "Unrecognized attribute 'Key' of 'GetDocument' element.", false},
        {"another element", "<Document DocumentStatus=\"dsNew\">" + xml + "</Document>",
         "Unrecognized element 'Document'.", false},
        {"no answer element", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty text leaves the response without an answer element. That is no error: nothing
        // is raised, the error code stays 0 and Execute returns false.
        answer->Set(c.inner);
        const KelmarDoc::PersistentDocumentPtr target = session->CreateDocument();
        const Holdwell::AutoPtr<Load> load = Request(target, false);
        // Stays empty when Execute raises, since the assignment is then never reached. A raise can
        // so be told from a returned false.
        std::optional<bool> result;
        EXPECT_EQ(c.raised, KelmarTest::RaisedTextOr([&] { result = load->Execute(true); }, ""));
        if (c.raised.empty()) {
            EXPECT_EQ(c.result, result);
            EXPECT_EQ(0, load->_GetErrorCode());
        } else {
            EXPECT_EQ(4, load->_GetErrorCode());
        }
        // In each of these cases the fault lies in the answer's element, and the target must not
        // have received the key from the document inside it.
        EXPECT_TRUE(target->GetKey().IsEmpty());
    }

    // The document reader's own errors end the reading through the same response reader.
    std::string broken = xml;
    const std::size_t block = broken.find("\"DOC\"");
    ASSERT_NE(std::string::npos, block) << broken;
    // Five characters are the three letters with their two quotes. The answer's own element stays
    // valid, so the error has to come from reading the document's content.
    broken.replace(block, 5, "\"NOPE\"");
    answer->Set("<GetDocument DocumentStatus=\"dsNew\">" + broken + "</GetDocument>");
    const Holdwell::AutoPtr<Load> load = Request(session->CreateDocument(), false);
    // With false the error is not raised but kept in the request, where its code and message are
    // read afterwards. Execute(true) in the loop above raises instead.
    EXPECT_FALSE(load->Execute(false));
    EXPECT_EQ(4, load->_GetErrorCode());
    EXPECT_NE(std::string::npos, Text(load->_GetErrorMessage()).find("NOPE"))
        << Text(load->_GetErrorMessage());
    // An answer that cannot be read fails its request but leaves the connection open.
    EXPECT_TRUE(connection->IsOpen());
}

// What one reading of an answer leaves: its result or its error, and the target.
struct Reading
{
    bool result = false;
    int code = 0;
    std::string raised;
    std::string document;
    // None of the status numbers used here is negative, so a record that was never filled in
    // differs from one that was.
    int status = -1;
    std::string key;
    bool dirty = false;
    bool pooled = false;

    // Compares every field, so a field added to the struct takes part at once. The output operator
    // below has to be extended by hand.
    bool operator==(const Reading&) const = default;
};

// GoogleTest prints a failed comparison through this operator. The document appears just by its
// size, so two readings can print alike and still differ in its text.
std::ostream& operator<<(std::ostream& out, const Reading& r)
{
    return out << "{result " << r.result << ", code " << r.code << ", raised '" << r.raised << "', status "
               << r.status << ", key '" << r.key << "', dirty " << r.dirty << ", pooled " << r.pooled
               << ", document " << r.document.size() << " bytes}";
}

// The answer built from its record and the answer parsed element by element end in the
// same document, result and error, whether or not the record can take it; the plain
// answers of success are the ones it takes.
TEST_F(GetDocumentRequest, TheRecordedAndTheParsedReadingsOfAnAnswerEndAlike)
{
    const std::string good = Answer("dsReviewed", Source(u"Charter of the mill"));
    const std::string xml =
        good.substr(good.find('>') + 1, good.rfind("</GetDocument>") - good.find('>') - 1);
    // The envelope carries this id and each request is given the same one before it reads. The
    // case with another id shows that the record refuses an answer whose id does not match.
    const std::string id = "00000000-0000-0000-0000-0000000000A7";
    const std::string head = "<Response RequestID=\"" + id + "\" Result=\"Success\">";
    const auto envelope = [&](const std::string& inner) { return head + inner + "</Response>"; };
    const auto inAnswer = [&](const std::string& document) {
        return envelope("<GetDocument DocumentStatus=\"dsReviewed\">" + document + "</GetDocument>");
    };
    std::string unknownBlock = xml;
    unknownBlock.replace(unknownBlock.find("\"DOC\""), 5, "\"NOPE\"");
    // The first end of a block, used as the place to insert an Error element in the middle of the
    // document's content.
    const std::size_t blockEnd = xml.find("</kx:Block>");
    ASSERT_NE(std::string::npos, blockEnd) << xml;

    const struct
    {
        const char* name;
        std::string text;
        // Says whether ReadRecorded accepts the answer. Both readings must agree in either case.
        // An Error element after the answer does not prevent acceptance, while one before or
        // inside it does.
        bool recorded; // the record takes it
        bool pool = false;
        bool utf16 = false;
    } cases[] = {
        {"plain", envelope(good), true},
        {"plain, pooled", envelope(good), true, true},
        {"plain, UTF-16", envelope(good), true, false, true},
        {"success in other case, blanks and a comment",
         "<Response Result=\"sUCCESS\" RequestID=\"" + id + "\">\r\n <!-- x -->" + good + "\r\n</Response>",
         true},
        {"more after the answer", envelope(good + "<Error Code=\"9\" Message=\"late\"/>"), true},
        {"junk after the envelope", envelope(good) + "<", false},
        {"an error first", envelope("<Error Code=\"7\" Message=\"no\"/>" + good), false},
        {"an error inside the document",
         inAnswer(xml.substr(0, blockEnd) + "<Error Code=\"8\" Message=\"in\"/>" + xml.substr(blockEnd)),
         false},
        {"a failure",
         "<Response RequestID=\"" + id +
             "\" Result=\"Failure\"><Error Code=\"12\" Message=\"x\"/>"
             "</Response>",
         false},
        {"another request's id",
         "<Response RequestID=\"00000000-0000-0000-0000-000000000001\" "
         "Result=\"Success\">" +
             good + "</Response>",
         false},
        {"another envelope attribute",
         "<Response RequestID=\"" + id + "\" Result=\"Success\" X=\"1\">" + good + "</Response>", false},
        {"a namespace on the envelope",
         "<Response xmlns=\"urn:x\" RequestID=\"" + id + "\" Result=\"Success\">" + good + "</Response>",
         false},
        {"a namespace on the answer",
         envelope("<GetDocument xmlns:x=\"urn:x\" DocumentStatus=\"dsNew\">" + xml + "</GetDocument>"),
         false},
        {"another root", "<Answer RequestID=\"" + id + "\" Result=\"Success\">" + good + "</Answer>", false},
        {"no status", envelope("<GetDocument>" + xml + "</GetDocument>"), false},
        {"a status of no name", envelope("<GetDocument DocumentStatus=\"dsDraft\">" + xml + "</GetDocument>"),
         false},
        {"an unknown attribute",
         envelope("<GetDocument DocumentStatus=\"dsNew\" Key=\"x\">" + xml + "</GetDocument>"), false},
        {"another element", envelope("<Document DocumentStatus=\"dsNew\">" + xml + "</Document>"), false},
        {"no answer element", envelope(""), false},
        {"an empty answer element", envelope("<GetDocument DocumentStatus=\"dsNew\"/>"), false},
        {"an unknown block type", inAnswer(unknownBlock), false},
        {"a cut document", inAnswer(xml.substr(0, xml.size() / 2)), false},
        {"not XML", "Response", false},
    };
    const Vexbind::COMID requestID(Wide(id));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The conversion is for plain ASCII, which the texts above keep to. The encoding is passed
        // beside the bytes.
        const std::string bytes = c.utf16 ? KelmarTest::AsciiAsUtf16LE(c.text) : c.text;
        const Markwell::XMLEncoding encoding = c.utf16 ? Markwell::XMLUTF16 : Markwell::XMLUTF8;
        // Each reading starts from an emptied pool, a new target and a new request. In the pooled
        // case the document left by the reading before would otherwise trip the pool assertion.
        const auto read = [&](bool recorded) {
            Unpool();
            const KelmarDoc::PersistentDocumentPtr target = session->CreateDocument();
            const Holdwell::AutoPtr<Load> load = Request(target, c.pool);
            load->SetRequestID(requestID);
            load->SetRecordedReading(recorded);
            Reading reading;
            try {
                // Hands the bytes straight to the request, so neither reading goes through the
                // scripted server.
                reading.result = load->DoReadResponse(bytes.data(), static_cast<int>(bytes.size()), encoding);
            } catch (const Faulter::InformativeException& e) {
                // An error becomes part of the record instead of ending the test, so the two
                // readings have to fail with the same text and code. The result then keeps its
                // initial false.
                reading.raised = e.what();
                reading.code = KelmarTest::CodeOf(e.GetExceptionInfo());
            }
            // A reading that failed early can leave the target without a root block; such a target
            // is not asked for its XML.
            reading.document = target->HasRootBlock() ? DocumentElement(target) : "<no root block>";
            reading.status = static_cast<int>(target->GetDocumentStatus());
            reading.key = Text(Textura::StringT<char>(target->GetKey().GetText()));
            reading.dirty = target->IsDirty();
            KelmarDoc::PersistentDocumentPtr pooled;
            // True just when the pool holds this very target; another document under the same key
            // does not count.
            reading.pooled = session->GetDocumentService()->FindDocumentInPool(kKey, pooled) &&
                             pooled.Get() == target.Get();
            return reading;
        };
        const Reading parsed = read(false);
        EXPECT_EQ(parsed, read(true));

        // Whether the record takes the answer, asked of the body reader alone.
        Unpool();
        const KelmarDoc::PersistentDocumentPtr target = session->CreateDocument();
        const Holdwell::AutoPtr<Load> load = Request(target, c.pool);
        load->SetRequestID(requestID);
        Holdwell::AutoObject<Requests::GetDocument::ResponseReaderImpl, Holdwell::RefObject> reader;
        // The braces are needed: with parentheses this line would declare a function and not
        // create an object.
        XMLResponseReader response{Holdwell::AutoPtr<ClientRequest>(load)};
        reader.SetResponseReader(&response);
        reader.BeforeRead();
        EXPECT_EQ(c.recorded, reader.ReadRecorded(bytes.data(), static_cast<int>(bytes.size()), encoding));
        // A refusal must not leave the response marked as successful.
        EXPECT_EQ(c.recorded, response.IsSuccessful());
        if (c.recorded) {
            EXPECT_TRUE(parsed.result);
            // This target was filled by ReadRecorded alone, so equal text shows that the record
            // built the whole document without help from the parser.
            EXPECT_EQ(parsed.document, DocumentElement(target));
        }
    }
}

} // namespace
