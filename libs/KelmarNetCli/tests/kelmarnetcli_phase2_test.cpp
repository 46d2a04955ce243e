// Reading a selection's local result file into documents: a session of kim's on the
// loopback server, whose pool the test fills, and result files the test writes (a
// header with the request's id, then the "SelectDocuments" element).
#include "kelmarnetcli_TestSupport.h"

#include <Faulter_Errors.h>
#include <KelmarDef_DefinitionSet.h>
#include <Tablora_ConnectionPool.h>
#include <kelmar/testing/LoopbackKelmarServer.h>
#include <kelmar/testing/ResourceLanguage.h>
#include <kelmardoc_block.h>
#include <kelmardoc_documentinserter.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_xmldocreader.h>
#include <kelmarnetcli_netdocument.h>
#include <kelmarnetcli_request_selectdocumentsphase2.h>
#include <kelmarnetcli_session.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace KelmarNetCliTest;
using namespace KelmarNetCli;
namespace R = KelmarNetCli::Requests;
using KelmarTest::LoopbackKelmarServer;
using DocKey = KelmarDef::DocKey;
using Phase2 = R::SelectDocumentsPhase2::Request;
using SessionPtr = Holdwell::AutoPtr<KelmarNetCli::Session>;

// A key here is 16 characters long: "DOC" filled with blanks to 8, then 8 digits. The tests
// compare log texts with the whole key, so the blanks count.
const std::string kA1 = "DOC     00000001";
const std::string kB2 = "DOC     00000002";
// Write puts this id into the file's header unless a test passes another, and Read sets it on the
// request. The two have to agree, or the reading ends with code 11 before a document is handed on.
const std::string kRequestID = "11111111-2222-3333-4444-555555555555";

std::string FieldText(const KelmarDoc::PersistentDocumentPtr& document, const char16_t* tag)
{
    KelmarDoc::FieldPtr field;
    return document->GetRootBlock()->FindChildField(tag, field, false) ? Text(Str(field->GetValue()))
                                                                       : "<none>";
}

// Records what reaches it; asks to stop once it holds `stopAfter` documents.
class Documents : public KelmarDoc::DocumentInserter, public Holdwell::RefObject
{
public:
    // Skipped keys and the question whether to stop come as events, not as overrides, so both
    // handlers are bound here to this very object. Documents come through the virtual Add.
    explicit Documents(bool hold = true) : m_bHold(hold)
    {
        OnDocumentSkipped.Bind<Documents, &Documents::Skipped>(this);
        OnQueryTerminateStatus.Bind<Documents, &Documents::Terminate>(this);
    }
    void Add(KelmarDoc::PersistentDocumentPtr document, DocumentInfoPtr info) override
    {
        // Compares before counting: with failAt 1 the first document is recorded and the second
        // raises. The raising document leaves no trace in the log. Resetting failAt lets later
        // documents through, so a reader that went on after the failure would show it in the log.
        if (added == failAt) {
            failAt = -1;
            Faulter::ThrowAssertException("the inserter's own failure", "test", 1);
        }
        // One entry per document, for instance "+DOC     00000001 dsPublished dirty; ". The
        // message in brackets appears when an info object comes along; a skipped key is logged
        // with "-" instead, so the log also shows the order of both kinds.
        log += "+" + Text(Str(document->GetKey().GetText())) + " " +
               Text(Str(KelmarDoc::EnumToStringW(document->GetDocumentStatus()))) +
               (document->IsNew() ? " new" : "") + (document->IsDirty() ? " dirty" : "") +
               (info ? " [" + Text(Str(info->GetMessage())) + "]" : "") + "; ";
        // Without holding, this inserter keeps no reference after Add returns, and the document's
        // lifetime is up to the pool and the reader.
        if (m_bHold)
            documents.push_back(document);
        ++added;
    }
    void Alloc(int) override {}
    void Reset() override {}
    void Skipped(const KelmarDoc::DocumentInserter*, const String& key)
    {
        log += "-" + Text(Str(key)) + "; ";
    }
    void Terminate(const KelmarDoc::DocumentInserter*, bool& stop)
    {
        // Assigns the flag at each question instead of just raising it. With stopAfter 1 the
        // answer is false while added is 0 and true once the first document has been counted; a
        // negative stopAfter doesn't stop.
        stop = stopAfter >= 0 && added >= stopAfter;
    }

    int stopAfter = -1;
    int failAt = -1; // raises once, when it would hold this many
    std::string log;
    std::vector<KelmarDoc::PersistentDocumentPtr> documents; // when it holds them
    // Counts recorded documents also when they aren't held, so stopAfter and failAt work in both
    // modes.
    int added = 0;

private:
    bool m_bHold;
};

// The path through the helpers is Add, which wraps a document element, then Write, which puts the
// result file together, then Read, which runs a request over it and leaves its outcome in code and
// error. Building a document also fills namespaceDeclaration, which Write needs; in
// Write(Add(...)) the argument is evaluated first, so the order holds.
class Phase2Reading : public ::testing::Test
{
protected:
    Phase2Reading()
    {
        // The server runs before the definitions are read and before the logon uses its connection
        // string. A constructor can't use ASSERT, which returns from the function, so the checks
        // here are EXPECT and the test body still runs after one has failed.
        server.Start();
        definitions = server.ReadDefinitions();
        EXPECT_TRUE(definitions->FindDocumentDef(u"DOC", def));
        session = Session::CreateSession();
        session->SetDefinitionSet(definitions);
        KelmarDoc::ConnectionDef logon;
        logon.m_strName = u"kim";
        logon.m_ConnString = server.ConnectionString("kim", "secret");
        logon.m_strAuthenticationMethod = u"UserLogon";
        session->Logon(logon);
        EXPECT_TRUE(session->IsLoggedOn());
        file = server.FolderPath("result.xml");
    }
    ~Phase2Reading() override
    {
        // Runs before the members are destroyed, so the server is still up for the logoff.
        if (session && session->IsLoggedOn())
            session->Logoff();
    }

    // The document element of a deed as the server writes it.
    std::string DocumentXML(const std::string& key, const std::string& title)
    {
        // Kept by key and title, so asking twice gives the very same text. Tests rely on that when
        // they take a position from one Add call and use it in the text of another, or compare a
        // document with what went into the file. The reference stays valid, as map entries don't
        // move.
        std::string& cached = written[key + "/" + title];
        if (cached.empty())
            cached = WrittenXML(key, title);
        return cached;
    }
    std::string WrittenXML(const std::string& key, const std::string& title)
    {
        // The document is made in a session of the server's own, not in the client session under
        // test, so building the expected text doesn't put it into the client's pool. It is written
        // out from memory; no save is called here.
        const Holdwell::AutoPtr<KelmarDoc::Session> own = server.Server().GetSession();
        const Tablora::ReserveConnectionForThread reservation(
            own->GetServices()->GetService<Tablora::IConnectionProvider>());
        const KelmarDoc::PersistentDocumentPtr document =
            own->CreateDocument(server.Server().GetDocumentDef(u"DOC"), DocKey(Wide(key)));
        document->GetRootBlock()->CreateChildField(u"TITLE", Wide(title));
        Textura::StringT<char> xml;
        document->WriteToXMLBlob(xml);
        const std::string text = Text(xml);
        // The searched text is 10 characters long, so ns + 10 is the first character of the
        // namespace's value and the next quote closes it. Adding 1 keeps that quote in the copied
        // declaration.
        const std::size_t ns = text.find("xmlns:kx=\"");
        if (ns != std::string::npos)
            namespaceDeclaration = text.substr(ns, text.find('"', ns + 10) + 1 - ns);
        // The blank at the end of the searched start tag keeps longer element names from matching.
        // "</kx:Document>" has 14 characters, hence end + 14 to take the closing tag along. The
        // cut element may lose a declaration made outside it, which is why that is kept
        // separately.
        const std::size_t begin = text.find("<kx:Document ");
        const std::size_t end = text.find("</kx:Document>");
        return text.substr(begin, end + 14 - begin);
    }
    // The attributes are put in as raw text, so a case can leave one out, misspell a value or add
    // an unknown one. The element ends with "</AddDocument>", 14 characters, which some cases use
    // to insert just before it.
    std::string Add(const std::string& key, const std::string& attributes,
                    const std::string& title = "server")
    {
        return "<AddDocument DocKey=\"" + key + "\" " + attributes + ">" + DocumentXML(key, title) +
               "</AddDocument>";
    }
    void Write(const std::string& inner, const std::string& id = kRequestID) const
    {
        // Replaces the file of an earlier call. The stream closes at the end of this function, so
        // the content is on hand before Read opens the file.
        std::ofstream out(file, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Response RequestID=\"" << id
            << "\" Result=\"Success\"><SelectDocuments " << namespaceDeclaration << ">" << inner
            << "</SelectDocuments></Response>";
    }
    // Reads the file through a phase-2 request: the error raised, empty when none.
    std::string Read(Documents& inserter, bool pool = true, bool recorded = true)
    {
        // Each reading gets a request of its own, so no state of an earlier one carries over. The
        // pool flag says whether the session's pooled documents may take part.
        const Holdwell::AutoPtr<Phase2> request(new Holdwell::AutoObject<Phase2, Holdwell::RefObject>(
            session->GetConnection().Get(), inserter,
            Vexbind::COMID(WStr(u"0A1B2C3D-0000-1111-2222-333344445555")), definitions,
            Holdwell::AutoPtr<KelmarDoc::Session>(session), pool));
        request->SetRequestID(Vexbind::COMID(Wide(kRequestID)));
        request->SetResultFilePath(Wide(file.string()));
        request->SetRecordedReading(recorded);
        // Cleared first, so an error left from an earlier reading isn't reported again. The code
        // is fetched whether or not the call raised, since tests compare both.
        error = nullptr;
        Faulter::SafeExecuteCall([&] { request->Execute(true); }, error);
        code = request->_GetErrorCode();
        return error ? Message(error) : "";
    }
    // A document of the session, pooled, with a title of its own.
    KelmarDoc::PersistentDocumentPtr Pooled(const std::string& key, KelmarDoc::DocumentStatusEnum status,
                                            bool dirty)
    {
        const KelmarDoc::PersistentDocumentPtr document =
            session->GetDocumentService()->CreateDocument(def, DocKey(Wide(key)));
        {
            // While the lock lives, setting the title and status doesn't mark the document as
            // changed. Its block ends before the document goes into the pool, so later changes
            // count again.
            const KelmarDoc::Document::LockDirtyState lock{KelmarDoc::DocumentPtr(document)};
            document->GetRootBlock()->CreateChildField(u"TITLE", WStr(u"client"));
            document->SetDocumentStatus(status);
        }
        document->SetIsNew(false);
        // Into the pool's held list, which keeps it without the test's reference.
        session->GetDocumentService()->RemoveDocumentFromPool(document->GetKey());
        session->GetDocumentService()->RemoveDocumentFromPoolReferencedObjects(document->GetKey());
        session->GetDocumentService()->AddDocumentToPool(document);
        // Done outside the lock on purpose: this change is what makes the document dirty. With
        // dirty set, the title ends as "client, changed", otherwise it stays "client" and the
        // document is clean.
        if (dirty)
            document->GetRootBlock()->SetChildFieldValue(u"TITLE", WStr(u"client, changed"));
        return document;
    }

    // Declared first and so destroyed last, after the session and the definitions that came from
    // it.
    LoopbackKelmarServer server;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions;
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
    SessionPtr session;
    std::filesystem::path file;
    // Empty until the first document has been written in this test. A file without documents can
    // do without it, since it holds no element with the prefix.
    std::string namespaceDeclaration;
    std::map<std::string, std::string> written;
    // Outcome of the latest Read; the next one overwrites both this and error.
    int code = 0;
    Faulter::ExceptionInfoPtr error;
};

// The log fixes the order too: the document comes first and the skipped key after it, as in the
// file. The title "server" shows that the content was read along with the key.
TEST_F(Phase2Reading, DocumentsAndSkippedKeysReachTheInserter)
{
    Write(Add(kA1, "DocumentStatus=\"dsReviewed\" DocumentHasClients=\"false\"") + "<SkipDocument DocKey=\"" +
          kB2 + "\"/>");
    Documents inserter;
    EXPECT_EQ("", Read(inserter, false));
    EXPECT_EQ("+" + kA1 + " dsReviewed; -" + kB2 + "; ", inserter.log);
    ASSERT_EQ(1u, inserter.documents.size());
    EXPECT_EQ("server", FieldText(inserter.documents[0], u"TITLE"));
    EXPECT_NE(nullptr, dynamic_cast<NetDocument*>(inserter.documents[0].Get()));
}

// The service's own file: no declaration, each document declaring its namespace.
TEST_F(Phase2Reading, DocumentsBuiltFromARecordOfTheFileEqualThoseOfItsParse)
{
    const std::string ok = "DocumentStatus=\"dsReviewed\" DocumentHasClients=\"false\"";
    const std::string b2 = Add(kB2, ok);
    // The last 30 characters are the two closing tags of 14 each and 2 characters of content
    // before them. Only "</AddDocument>" is put back, so the document element stays open and the
    // text is ill-formed.
    const std::string broken = b2.substr(0, b2.size() - 30) + "</AddDocument>";
    // "<kx:Document " has 13 characters, so the extra attribute lands right after the blank. Its
    // value holds a bare "<", which XML doesn't allow in an attribute value.
    const std::string nested = Add(kB2, ok).insert(Add(kB2, ok).find("<kx:Document ") + 13, "x=\"<\" ");
    const std::string inside = [&] {
        std::string add = Add(kB2, ok);
        // The first ">" after the document's start ends its start tag, so the unknown element
        // becomes the first child inside the document, not a neighbour of AddDocument.
        const std::size_t at = add.find('>', add.find("<kx:Document ")) + 1;
        return add.insert(at, "<Nope/>");
    }();
    const std::string a1 = Add(kA1, ok);
    const std::string brokenA1 = a1.substr(0, a1.size() - 30) + "</AddDocument>";
    const std::string skip = "<SkipDocument DocKey=\"" + kB2 + "\"/>";
    // Each case is read twice, and just the agreement of both readings is checked. The default
    // values let a case name no more than what it changes. In the failing case the second document
    // raises, and the A1 behind it would appear in the log if reading went on.
    const struct
    {
        const char* name;
        std::string inner;
        bool pool;
        int stopAfter;
        int failAt = -1;
        bool hold = true; // the inserter holds the documents
    } cases[] = {
        {"two and a skip", Add(kA1, ok) + skip + "\n " + b2, false, -1},
        {"pooled", Add(kA1, ok) + b2, true, -1},
        {"an empty child", "<AddDocument DocKey=\"" + kA1 + "\" " + ok + "></AddDocument>" + b2, false, -1},
        {"an attribute unknown", Add(kA1, ok) + Add(kB2, ok + " Other=\"1\""), false, -1},
        {"a skip without key", Add(kA1, ok) + "<SkipDocument/>", false, -1},
        {"ill-formed", Add(kA1, ok) + broken, false, -1},
        {"a value with a tag's character", Add(kA1, ok) + nested, false, -1},
        {"an unknown element", Add(kA1, ok) + inside, true, -1},
        {"a child inside", Add(kA1, ok).insert(Add(kA1, ok).size() - 14, skip) + b2, false, -1},
        {"an error", Add(kA1, ok) + "<Error Code=\"3\" Message=\"x\"/>" + b2, false, -1},
        {"text", Add(kA1, ok) + "text" + b2, false, -1},
        {"a stop", Add(kA1, ok) + skip + b2, false, 1},
        {"an inserter failing", Add(kA1, ok) + skip + b2 + Add(kA1, ok), false, -1, 1},
        // The document reader still holds the pooled A1 at the next child's start.
        {"the last document again, ill-formed", a1 + brokenA1, true, -1, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because the loop below changes the text. Each document start gets the
        // declaration, as the enclosing element written here has none. The search goes on at at +
        // 1, past the start just handled, so it ends after the last document.
        std::string inner = c.inner;
        for (std::size_t at = inner.find("<kx:Document "); at != std::string::npos;
             at = inner.find("<kx:Document ", at + 1))
            inner.insert(at + 13, namespaceDeclaration + " ");
        {
            // The block closes the file before the first reading opens it.
            std::ofstream out(file, std::ios::binary);
            out << "<Response RequestID=\"" << kRequestID << "\" Result=\"Success\"><SelectDocuments>"
                << inner << "</SelectDocuments></Response>";
        }
        std::string outcome[2];
        // The flag is also the index: outcome[0] is the reading by parse, outcome[1] the one from
        // the record.
        for (const bool recorded : {false, true}) {
            // Both keys leave the pool before each reading. Otherwise the second reading would
            // find the documents of the first there and the two wouldn't start alike.
            for (const std::string& key : {kA1, kB2}) {
                session->GetDocumentService()->RemoveDocumentFromPool(DocKey(Wide(key)));
                session->GetDocumentService()->RemoveDocumentFromPoolReferencedObjects(DocKey(Wide(key)));
            }
            Documents inserter(c.hold);
            inserter.stopAfter = c.stopAfter;
            inserter.failAt = c.failAt;
            std::string& got = outcome[recorded];
            got = Read(inserter, c.pool, recorded);
            got += " | " + std::to_string(code) + " | " + inserter.log;
            // Adds what the log can't show: the title each held document has in the end and
            // whether the pool has it.
            for (const KelmarDoc::PersistentDocumentPtr& document : inserter.documents)
                got += FieldText(document, u"TITLE") + (document->GetPoolCount() > 0 ? " pooled" : "") + "; ";
        }
        EXPECT_EQ(outcome[false], outcome[true]);
    }
}

// Rejected files, each with the text and code it has to raise. A missing status is reported as the
// value '', while an empty DocKey is reported as missing. A foreign request id gives code 11, the
// faults in the content give code 4.
TEST_F(Phase2Reading, AFileThatIsNotTheAnswerOrBreaksTheRulesFails)
{
    const std::string ok = "DocumentStatus=\"dsNew\" DocumentHasClients=\"false\"";
    const struct
    {
        std::string inner, id, raised;
        int code;
    } cases[] = {
        {Add(kA1, ok), "99999999-2222-3333-4444-555555555555", "Server does not answer properly.", 11},
        {Add(kA1, "DocumentHasClients=\"false\""), kRequestID,
         "Attribute 'DocumentStatus' of element 'AddDocument' may not have value ''.", 4},
        {Add(kA1, "DocumentStatus=\"dsDraft\" DocumentHasClients=\"false\""), kRequestID,
         "Attribute 'DocumentStatus' of element 'AddDocument' may not have value 'dsDraft'.", 4},
        {Add(kA1, "DocumentStatus=\"dsNew\" DocumentHasClients=\"perhaps\""), kRequestID,
         "Attribute 'DocumentHasClients' of element 'AddDocument' may not have value 'perhaps'.", 4},
        {Add(kA1, ok + " Other=\"1\""), kRequestID,
         "Unrecognized attribute 'Other' of 'AddDocument' element.", 4},
        {"<SkipDocument DocKey=\"\"/>", kRequestID, "Missing attribute 'DocKey' for element 'SkipDocument'.",
         4},
        {"<Document/>", kRequestID, "Unrecognized element 'Document'.", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raised);
        Write(c.inner, c.id);
        Documents inserter;
        const std::string raised = Read(inserter, false);
        // Compares just the beginning, as the raised text may go on after the expected part; the
        // whole text is printed on a mismatch.
        EXPECT_EQ(c.raised, raised.substr(0, c.raised.size())) << raised;
        EXPECT_EQ(c.code, code);
        // The inserter got neither a document nor a key, so each of these files is refused before
        // anything is handed on.
        EXPECT_EQ("", inserter.log);
    }
}

// The file always offers A1 as dsReviewed with the title "server", while the pooled copy is
// dsPublished with a title of the client's. Log and title therefore tell which of the two arrived.
TEST_F(Phase2Reading, ThePoolDecidesWhichCopyReachesTheInserter)
{
    const std::string attributes = "DocumentStatus=\"dsReviewed\" DocumentHasClients=\"false\"";
    const struct
    {
        const char* name;
        bool pool;
        // A function, not a document: the cases are all built before the loop, and filling the
        // pool then would let one case's document meet another's.
        std::function<KelmarDoc::PersistentDocumentPtr()> fill; // the pooled document, or none
        bool hold;                                              // the test keeps a reference of its own
        std::string log, title;
        bool same; // the pooled object reaches the inserter
    } cases[] = {
        {"pooled, dirty", true, [&] { return Pooled(kA1, KelmarDoc::dsPublished, true); }, true,
         "+" + kA1 + " dsPublished dirty; ", "client, changed", true},
        {"pooled, clean, held", true, [&] { return Pooled(kA1, KelmarDoc::dsPublished, false); }, true,
         "+" + kA1 + " dsPublished; ", "client", true},
        {"not pooled", true, [] { return KelmarDoc::PersistentDocumentPtr(); }, false,
         "+" + kA1 + " dsReviewed; ", "server", false},
        {"pool not allowed", false, [&] { return Pooled(kA1, KelmarDoc::dsPublished, false); }, true,
         "+" + kA1 + " dsReviewed; ", "server", false},
    };
    Write(Add(kA1, attributes));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session->GetDocumentService()->RemoveDocumentFromPool(DocKey(Wide(kA1)));
        KelmarDoc::PersistentDocumentPtr pooled = c.fill();
        // Kept as a bare address for comparing identity; it isn't dereferenced. It is null when
        // the case pooled nothing, and then no delivered document can equal it.
        const KelmarDoc::PersistentDocument* pooledObject = pooled.Get();
        if (!c.hold)
            pooled = nullptr;
        Documents inserter;
        EXPECT_EQ("", Read(inserter, c.pool));
        EXPECT_EQ(c.log, inserter.log);
        ASSERT_EQ(1u, inserter.documents.size());
        EXPECT_EQ(c.title, FieldText(inserter.documents[0], u"TITLE"));
        EXPECT_EQ(c.same, inserter.documents[0].Get() == pooledObject);
        KelmarDoc::PersistentDocumentPtr found;
        const bool inPool = session->GetDocumentService()->FindDocumentInPool(DocKey(Wide(kA1)), found);
        // Afterwards A1 is in the pool if the reading could put it there or the test had done so.
        // In the last case it is there because of the test, and the check below makes sure that
        // the delivered document is another object.
        EXPECT_EQ(c.pool || pooledObject, inPool);
        if (!c.pool && inPool) {
            EXPECT_NE(found.Get(), inserter.documents[0].Get());
        }
    }
}

// Two sources make up the message: the warning in the file and the sentence about other clients.
// With both, "Locked. " loses its trailing blank and is joined by " and document ..." in lower
// case; alone, the sentence starts with a capital.
TEST_F(Phase2Reading, TheWarningsOfAPooledDocument)
{
    const std::string k = "'" + kA1 + "'";
    const struct
    {
        std::string attributes, log;
    } cases[] = {
        {"DocumentHasClients=\"true\"", " [Document " + k + " is currently being edited by another user]"},
        {"DocumentHasClients=\"true\" WarningMessage=\"Locked. \"",
         " [Locked. and document " + k + " is currently being edited by another user]"},
        {"DocumentHasClients=\"false\" WarningMessage=\"Locked.\"", " [Locked.]"},
        {"DocumentHasClients=\"false\"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        Write(Add(kA1, "DocumentStatus=\"dsNew\" " + c.attributes));
        // The same file is read with and without the pool. Without it the document arrives with no
        // message at all, whatever the attributes say.
        for (const bool pool : {true, false}) {
            session->GetDocumentService()->RemoveDocumentFromPool(DocKey(Wide(kA1)));
            Documents inserter;
            EXPECT_EQ("", Read(inserter, pool));
            EXPECT_EQ("+" + kA1 + " dsNew" + (pool ? c.log : "") + "; ", inserter.log);
        }
    }
    // The sentence comes from the resources in the language set at the time of reading. English is
    // set back right after, since the other expected texts are English; the log already holds the
    // finished German text.
    KelmarTest::SetResourceLanguage(u"DEU");
    Write(Add(kA1, "DocumentStatus=\"dsNew\" DocumentHasClients=\"true\""));
    session->GetDocumentService()->RemoveDocumentFromPool(DocKey(Wide(kA1)));
    Documents inserter;
    EXPECT_EQ("", Read(inserter));
    KelmarTest::SetResourceLanguage(u"ENU");
    EXPECT_EQ("+" + kA1 + " dsNew [Dokument " + k + " wird gerade von einem anderen Benutzer bearbeitet]; ",
              inserter.log);
}

TEST_F(Phase2Reading, AStopKeepsWhatArrivedAndStillHandsOnSkippedKeys)
{
    const std::string attributes = "DocumentStatus=\"dsNew\" DocumentHasClients=\"false\"";
    Write(Add(kA1, attributes) + "<SkipDocument DocKey=\"" + kB2 + "\"/>" +
          Add("DOC     00000003", attributes));
    Documents inserter;
    inserter.stopAfter = 1;
    // The returned text is left aside, because the kind of the error matters here: a stop must
    // come out as an abort. The check on error is an ASSERT since the next line dereferences it.
    Read(inserter, false);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->IsAbortException());
    // A1 arrives and the count reaches 1, so the stop is asked for. The skipped B2 is still
    // reported, but the third document is not.
    EXPECT_EQ("+" + kA1 + " dsNew; -" + kB2 + "; ", inserter.log);
}

// A new document is built as the document library reads one document alone (inside
// its update bracket, which each added child then only marks changed), and reaches
// the inserter out of that bracket, clean: the same document XML as the library's own
// read of the same text.
TEST_F(Phase2Reading, ANewDocumentIsTheOneTheLibraryReadsAloneAndArrivesOutOfItsUpdate)
{
    class Watching : public Documents
    {
    public:
        void Add(KelmarDoc::PersistentDocumentPtr document, DocumentInfoPtr info) override
        {
            // Taken at the moment of arrival, before the base class stores the document; a look
            // after the reading couldn't tell whether the bracket had been open then.
            updates.push_back(document->GetUpdateCount());
            Documents::Add(document, info);
        }
        std::vector<int> updates;
    };
    const std::string attributes = "DocumentStatus=\"dsReviewed\" DocumentHasClients=\"false\"";
    Write(Add(kA1, attributes, "first") + Add(kB2, attributes, "second"));
    for (const bool pool : {false, true}) {
        SCOPED_TRACE(pool);
        // The second round reads the same keys with the pool allowed, so they have to be gone
        // first for the documents to be new again.
        session->GetDocumentService()->RemoveDocumentFromPool(DocKey(Wide(kA1)));
        session->GetDocumentService()->RemoveDocumentFromPool(DocKey(Wide(kB2)));
        Watching inserter;
        EXPECT_EQ("", Read(inserter, pool));
        EXPECT_EQ("+" + kA1 + " dsReviewed; +" + kB2 + " dsReviewed; ", inserter.log);
        // The inner parentheses are needed: the preprocessor would take the comma between the
        // braces as one between macro arguments.
        EXPECT_EQ((std::vector<int>{0, 0}), inserter.updates);
        ASSERT_EQ(2u, inserter.documents.size());
        for (int i = 0; i < 2; ++i) {
            const KelmarDoc::PersistentDocumentPtr& got = inserter.documents[i];
            EXPECT_EQ(0, got->GetUpdateCount());
            // Comes from the cache, so it is the text that went into the file. If it has no
            // declaration of its own, one goes in at 13, right after "<kx:Document ", as the
            // element now has no parent to declare the prefix.
            std::string alone = DocumentXML(i == 0 ? kA1 : kB2, i == 0 ? "first" : "second");
            if (alone.find("xmlns:kx=") == std::string::npos)
                alone.insert(13, namespaceDeclaration + " ");
            const KelmarDoc::PersistentDocumentPtr expected = session->GetDocumentService()->CreateDocument();
            // Read apart from the pool, which holds the selected documents.
            const Holdwell::AutoPtr<KelmarDoc::XMLDocReader> reader(new KelmarDoc::XMLDocReader());
            reader->SetWorkWithPoolAllowed(false);
            ASSERT_TRUE(
                expected->ReadFromXMLBlob(reader, Textura::StringT<char>(alone.c_str()), definitions, {}));
            {
                // In the file the status stands on AddDocument, outside the document's own XML, so
                // the expected document needs it set by hand. The lock keeps that from marking it
                // as changed, which would spoil the IsDirty comparison.
                const KelmarDoc::Document::LockDirtyState lock{KelmarDoc::DocumentPtr(expected)};
                expected->SetDocumentStatus(KelmarDoc::dsReviewed);
            }
            Textura::StringT<char> gotXML, expectedXML;
            got->WriteToXMLBlob(gotXML);
            expected->WriteToXMLBlob(expectedXML);
            // Without the writing's own time.
            const auto content = [](const Textura::StringT<char>& xml) {
                std::string text = Text(xml);
                const std::size_t info = text.find("<kx:ContentInfo>");
                const std::size_t end = text.find("</kx:ContentInfo>");
                if (info != std::string::npos && end != std::string::npos)
                    text.erase(info, end - info);
                return text;
            };
            EXPECT_EQ(content(expectedXML), content(gotXML));
            EXPECT_EQ(expected->IsDirty(), got->IsDirty());
            EXPECT_EQ(expected->GetFieldCount(), got->GetFieldCount());
        }
    }
}

} // namespace
