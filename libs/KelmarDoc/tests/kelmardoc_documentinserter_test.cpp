/*
 * Checks the document inserters, which receive documents one at a time and pass them into an
 * array, a single pointer, an event handler or an XML file. Recorder binds its handlers to their
 * events and writes what arrives into one log, so a test can compare content and order in a single
 * step. The file inserter works in phases: its constructor opens the first one, Add writes into
 * it, EndWrite closes it and BeginWrite starts the file again. The file tests therefore end the
 * phase, or destroy the inserter, before they read the file back from disk.
 */
#include "kelmardoc_PersistSupport.h"

#include <kelmardoc_documentinserter.h>

#include <Holdwell_ComObj.h>
#include <Streams_Errors.h>
#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <string>

namespace {

using namespace KelmarDocTest;
using KelmarDoc::DelegatingDocumentInserter;
using KelmarDoc::DocumentArrayInserter;
using KelmarDoc::DocumentFileInserter;
using KelmarDoc::DocumentInserter;
using KelmarDoc::DocumentInsertWarningInfo;
using KelmarDoc::IDocumentInsertInfo;
using KelmarDoc::SingleDocumentInserter;
using InfoPtr = Holdwell::CoPtr<IDocumentInsertInfo>;

// Information of a class other than the warning's.
class OtherInfo : public Holdwell::UnknownImplBase, public IDocumentInsertInfo
{
public:
    static InfoPtr Create() { return InfoPtr(new Holdwell::UnknownImplT<OtherInfo>()); }
    String GetMessage() const override { return String(u"other"); }

protected:
    // Only the general information interface is answered, not the ID of the warning class.
    // GetInsertWarning must therefore decline this object although it has a message to offer.
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        return Holdwell::AnswerInterface<IDocumentInsertInfo>(iid, this, object) ? S_OK : E_NOINTERFACE;
    }
};

// The key identifies a document in the log; NewFonds(1), for example, appears as "BESTAND
// 00000001".
std::string KeyText(const KelmarDoc::DocumentPtr& document)
{
    return Text(document->GetKey().GetText());
}

// Handlers that write what they receive into one log, in order.
struct Recorder
{
    Log log;
    // Both switches are read when an event arrives, so a test can change the answer between two
    // calls of Add.
    bool accept = true;
    bool terminate = false;

    void Skipped(const DocumentInserter*, const String& reason) { log.push_back("skip " + Text(reason)); }
    void Preliminary(const DocumentInserter*, int minimum, int maximum, int current)
    {
        log.push_back("stage " + std::to_string(minimum) + " " + std::to_string(maximum) + " " +
                      std::to_string(current));
    }
    void QueryTerminate(const DocumentInserter*, bool& flag)
    {
        // The flag is only ever set, not cleared, so without `terminate` the inserter's own preset
        // value stands.
        if (terminate)
            flag = true;
    }
    void ArrayProgress(DocumentArrayInserter*, int count)
    {
        log.push_back("progress " + std::to_string(count));
    }
    void FileProgress(DocumentFileInserter*, int count)
    {
        log.push_back("progress " + std::to_string(count));
    }
    void Accept(DocumentFileInserter*, const KelmarDoc::DocumentPtr& document, bool& flag)
    {
        log.push_back("accept " + KeyText(document));
        flag = accept;
    }
    // The handlers frame each written document in an element of their own.
    void Before(DocumentFileInserter* sender, const KelmarDoc::DocumentPtr& document)
    {
        log.push_back("before " + KeyText(document));
        // The element opened here stays open while the inserter writes the document, and After has
        // to close it. If only one of the two handlers were bound, the file would not be
        // well-formed.
        sender->GetXMLStream()->BeginWriteElement(u"Item");
    }
    void FileWarning(DocumentFileInserter* sender, const String& message)
    {
        log.push_back("warning " + Text(message));
        // An attribute can be written only while the start tag is still open. This works because
        // the warning arrives after Before has begun the element and before the document's content
        // follows.
        sender->GetXMLStream()->WriteAttribute(u"Warning", message);
    }
    void After(DocumentFileInserter* sender, const KelmarDoc::DocumentPtr& document)
    {
        log.push_back("after " + KeyText(document));
        sender->GetXMLStream()->EndWriteElement(u"Item");
    }
    void Added(DelegatingDocumentInserter*, const KelmarDoc::DocumentPtr& document)
    {
        log.push_back("add " + KeyText(document));
    }
    void DelegatedWarning(DelegatingDocumentInserter*, const String& message)
    {
        log.push_back("warning " + Text(message));
    }

    // Binds the events that belong to the base class and so exist in every inserter. The events
    // keep the address of the recorder, which must stay valid as long as they can be raised.
    void BindProtocol(DocumentInserter& inserter)
    {
        inserter.OnDocumentSkipped.Bind<Recorder, &Recorder::Skipped>(this);
        inserter.OnPreliminaryProgress.Bind<Recorder, &Recorder::Preliminary>(this);
        inserter.OnQueryTerminateStatus.Bind<Recorder, &Recorder::QueryTerminate>(this);
    }
    void BindFile(DocumentFileInserter& inserter)
    {
        BindProtocol(inserter);
        inserter.OnProgress.Bind<Recorder, &Recorder::FileProgress>(this);
        inserter.OnAcceptDocument.Bind<Recorder, &Recorder::Accept>(this);
        inserter.OnBeforeWriteDocument.Bind<Recorder, &Recorder::Before>(this);
        inserter.OnWarning.Bind<Recorder, &Recorder::FileWarning>(this);
        inserter.OnAfterWriteDocument.Bind<Recorder, &Recorder::After>(this);
    }
};

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

String PathText(const std::string& path)
{
    return String(Textura::StringT<char>(path.c_str()));
}

// ---- the information ---------------------------------------------------------------------------

TEST(DocumentInsertInfo, OnlyTheWarningClassIsAWarning)
{
    // The IDs are written out as literals, so a change to the declared ones fails here instead of
    // going unnoticed by callers that query for them.
    const GUID infoID = {0xDEF1DF01, 0xFB0B, 0x4166, {0x92, 0x58, 0xA5, 0xE2, 0x99, 0xC5, 0x54, 0x64}};
    const GUID warningID = {0x7ACFD623, 0x71C1, 0x4E4C, {0x8B, 0x83, 0xAA, 0xB4, 0xC3, 0x0C, 0x4D, 0x01}};
    EXPECT_EQ(uuidT<IDocumentInsertInfo>::uuid(), infoID);
    EXPECT_EQ(uuidT<DocumentInsertWarningInfo>::uuid(), warningID);

    const InfoPtr warning = DocumentInsertWarningInfo::Create(String(u"locked by anna"));
    void* answer = nullptr;
    ASSERT_EQ(warning->QueryInterface(infoID, &answer), S_OK);
    // A successful QueryInterface hands over a reference of its own, which has to be released
    // here.
    static_cast<IDocumentInsertInfo*>(answer)->Release();
    EXPECT_EQ(warning->QueryInterface(uuidT<KelmarDef::IDocumentDef>::uuid(), &answer), E_NOINTERFACE);
    // `answer` still held the pointer from the first query, so null shows that the failed one has
    // reset it.
    EXPECT_EQ(answer, nullptr);

    struct Case
    {
        const char* name;
        InfoPtr info;
        bool isWarning;
    };
    for (const Case& c : {Case{"none", InfoPtr(), false}, Case{"warning", warning, true},
                          Case{"other class", OtherInfo::Create(), false}}) {
        SCOPED_TRACE(c.name);
        // The preset text reveals whether the function writes to its output: it must do so for a
        // warning only and leave the string alone for null and for another class.
        String message(u"untouched");
        EXPECT_EQ(KelmarDoc::GetInsertWarning(c.info, message), c.isWarning);
        EXPECT_EQ(Text(message), c.isWarning ? "locked by anna" : "untouched");
    }
}

// ---- the protocol ------------------------------------------------------------------------------

TEST(DocumentInserter, AsksForTerminationAndReportsSkipsAndStagesOnlyToHandlers)
{
    DelegatingDocumentInserter inserter;
    // With no handler bound the question is answered with false, and the three reports below
    // simply have no effect.
    EXPECT_FALSE(inserter.TerminateRequested());
    inserter.Skip(String(u"passed over"));
    inserter.PreliminaryStageProgress(0, 10, 3);
    inserter.BytesLoaded(512);

    Recorder recorder;
    recorder.BindProtocol(inserter);
    EXPECT_FALSE(inserter.TerminateRequested()); // the handler leaves the flag
    recorder.terminate = true;
    EXPECT_TRUE(inserter.TerminateRequested());
    inserter.Skip(String(u"passed over"));
    inserter.PreliminaryStageProgress(0, 10, 3);
    // One entry of each kind: the same calls made before the handlers were bound are not delivered
    // later.
    EXPECT_EQ(recorder.log, (Log{"skip passed over", "stage 0 10 3"}));
}

// ---- into an array and a pointer -----------------------------------------------------------------

class DocumentInserters : public PersistFixture
{
protected:
    // Google Test builds a new fixture for each test, so the tests share no documents, only these
    // keys from 1 to 3.
    KelmarDoc::PersistentDocumentPtr a = NewFonds(1), b = NewFonds(2), c = NewFonds(3);
};

TEST_F(DocumentInserters, TheArrayInserterFillsFromItsIndexAndReportsTheArraysCount)
{
    struct Case
    {
        const char* name;
        int alloc; // -1: no Alloc
        Log progress;
    };
    // The progress value is the size of the array, not the number of documents added. Without
    // Alloc the array grows with each document, giving 1, 2, 3; after Alloc(5) it has its full
    // size at once and reports 5 three times.
    for (const Case& test : {Case{"into an empty array", -1, {"progress 1", "progress 2", "progress 3"}},
                             Case{"after Alloc(5)", 5, {"progress 5", "progress 5", "progress 5"}}}) {
        SCOPED_TRACE(test.name);
        DocumentArrayInserter::DocumentArray documents;
        DocumentArrayInserter inserter(documents, false);
        Recorder recorder;
        inserter.OnProgress.Bind<Recorder, &Recorder::ArrayProgress>(&recorder);
        inserter.Reset();
        if (test.alloc >= 0)
            inserter.Alloc(test.alloc);
        for (const auto& document : {a, b, c})
            inserter.Add(document, InfoPtr());
        EXPECT_EQ(recorder.log, test.progress);
        ASSERT_EQ(documents.Count(), test.alloc < 0 ? 3 : test.alloc);
        EXPECT_EQ(documents[0].Get(), a.Get());
        EXPECT_EQ(documents[1].Get(), b.Get());
        EXPECT_EQ(documents[2].Get(), c.Get());
        // Alloc(5) followed by three documents leaves the slots 3 and 4 null, so a reader of the
        // array must expect empty entries at its end.
        for (int i = 3; i < documents.Count(); ++i)
            EXPECT_TRUE(documents[i].IsNull()) << i;

        // Reset only sets the position back to the start and keeps the array's content: c replaces
        // a in slot 0, while b remains in slot 1.
        inserter.Reset();
        inserter.Add(c, InfoPtr());
        EXPECT_EQ(documents[0].Get(), c.Get());
        EXPECT_EQ(documents[1].Get(), b.Get());
    }
}

TEST_F(DocumentInserters, TheSingleInserterKeepsTheLastDocumentUntilReset)
{
    KelmarDoc::PersistentDocumentPtr target;
    SingleDocumentInserter inserter(target, true);
    inserter.Alloc(2);
    inserter.Add(a, InfoPtr());
    inserter.Add(b, DocumentInsertWarningInfo::Create(String(u"locked")));
    // Announcing two documents makes no room for a second one, so b replaces a. The warning that
    // comes with b does not keep it from being stored.
    EXPECT_EQ(target.Get(), b.Get());
    inserter.Reset();
    // The inserter works directly on the caller's variable, so Reset empties `target` itself.
    EXPECT_TRUE(target.IsNull());
}

TEST_F(DocumentInserters, TheDelegatingInserterCountsEveryDocumentAndWarnsOnlyBeforeAnAddHandler)
{
    const InfoPtr warning = DocumentInsertWarningInfo::Create(String(u"locked"));
    const Holdwell::AutoPtr<DelegatingDocumentInserter> inserter(
        new Holdwell::AutoObjectBase<DelegatingDocumentInserter>());
    EXPECT_TRUE(inserter->IsThreadSafe());
    Recorder recorder;
    inserter->OnWarning.Bind<Recorder, &Recorder::DelegatedWarning>(&recorder);
    // Only the warning event is bound here. The document is counted, but its warning is not passed
    // on, because no handler would receive the document it belongs to.
    inserter->Add(a, warning);
    EXPECT_EQ(inserter->Count(), 1);
    EXPECT_TRUE(recorder.log.empty());

    inserter->OnAddDocument.Bind<Recorder, &Recorder::Added>(&recorder);
    inserter->Add(b, warning);
    inserter->Add(c, OtherInfo::Create());
    EXPECT_EQ(inserter->Count(), 3);
    // The warning for b precedes its document, so a handler can keep it until the document
    // arrives. The other information class given with c produces no warning, and a is not
    // delivered belatedly.
    EXPECT_EQ(recorder.log, (Log{"warning locked", "add BESTAND 00000002", "add BESTAND 00000003"}));
    inserter->Reset();
    EXPECT_EQ(inserter->Count(), 0);
}

// ---- into a file -------------------------------------------------------------------------------

class DocumentFileInserterTest : public DocumentInserters
{
protected:
    std::string Path(const char* name) const { return folder.Path(name).string(); }

    KelmarTest::TemporaryFolder folder{"kelmardoc-fileinserter"};
};

TEST_F(DocumentFileInserterTest, WithoutDocumentsTheEnvelopeIsAllTheFileHolds)
{
    const std::string framed = Path("framed.xml");
    const std::string bare = Path("bare.xml");
    {
        // Neither EndWrite nor Add is called: leaving the block destroys both inserters, and that
        // alone must finish the files before they are read.
        DocumentFileInserter withEnvelope(PathText(framed), true, false);
        DocumentFileInserter without(PathText(bare), false, false);
    }
    const std::string text = KelmarTest::ReadFile(framed);
    // Calling rfind with position 0 looks at the start of the text only, so the result 0 means the
    // file begins with exactly this, including the CRLF line end.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kx:DocumentSet xmlns:kx=", 0), 0u)
        << text;
    EXPECT_TRUE(Has(text, "<kx:Format>KELMAR-DOC1-XML</kx:Format>")) << text;
    // The closing tag has 17 characters and CRLF adds two, which gives the 19 compared here;
    // nothing may follow the tag.
    EXPECT_EQ(text.substr(text.size() - 19), "\r\n</kx:DocumentSet>");
    EXPECT_EQ(KelmarTest::ReadFile(bare), "");
}

// The server's framing: an element of the handlers' own around each document, with
// the warning as its attribute.
TEST_F(DocumentFileInserterTest, RaisesItsEventsAroundEachDocumentAndSkipsARejectedOne)
{
    const std::string path = Path("selection.xml");
    Recorder recorder;
    {
        // The constructor has already opened the writing phase, so no BeginWrite is called before
        // the documents are added.
        DocumentFileInserter inserter(PathText(path), true, false);
        recorder.BindFile(inserter);
        inserter.Reset();
        inserter.Alloc(3);
        inserter.Add(a, DocumentInsertWarningInfo::Create(String(u"locked by anna")));
        recorder.accept = false;
        // Acceptance is asked before anything else, so a rejected document leads neither to the
        // framing events nor to its warning; "never seen" must not turn up in the log.
        inserter.Add(b, DocumentInsertWarningInfo::Create(String(u"never seen")));
        recorder.accept = true;
        inserter.Add(c, OtherInfo::Create());
        inserter.EndWrite();
    }
    // The progress counts written documents only: it is 1 after a, still 1 after the rejected b,
    // and 2 after c. The reason given for the skip is the key of the document.
    EXPECT_EQ(recorder.log,
              (Log{"accept BESTAND 00000001", "before BESTAND 00000001", "warning locked by anna",
                   "after BESTAND 00000001", "progress 1", "accept BESTAND 00000002", "skip BESTAND 00000002",
                   "progress 1", "accept BESTAND 00000003", "before BESTAND 00000003",
                   "after BESTAND 00000003", "progress 2"}));

    // Read back by libxml2: the set holds the two frames, each around its document.
    const std::string text = KelmarTest::ReadFile(path);
    // The file must not begin with a UTF-8 byte order mark.
    EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF");
    // XML_PARSE_NONET keeps libxml2 from using the network while it parses.
    xmlDocPtr parsed =
        xmlReadMemory(text.c_str(), static_cast<int>(text.size()), "selection.xml", nullptr, XML_PARSE_NONET);
    ASSERT_NE(parsed, nullptr) << text;
    std::string items;
    for (const xmlNode* node = xmlDocGetRootElement(parsed)->children; node; node = node->next) {
        // The root also has children that are not frames, such as the Format element, and these
        // are passed over. libxml2 keeps the namespace prefix apart from the name, so the names
        // are compared without "kx:".
        if (node->type != XML_ELEMENT_NODE ||
            std::string(reinterpret_cast<const char*>(node->name)) != "Item")
            continue;
        // xmlGetProp returns a copy that the caller must free, or null if the attribute is
        // missing, which appears as "-" in the result.
        xmlChar* warning = xmlGetProp(node, reinterpret_cast<const xmlChar*>("Warning"));
        items += "[" + std::string(warning ? reinterpret_cast<const char*>(warning) : "-");
        xmlFree(warning);
        for (const xmlNode* child = node->children; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE)
                continue;
            xmlChar* key = xmlGetProp(child, reinterpret_cast<const xmlChar*>("DocKey"));
            items += std::string(" ") + reinterpret_cast<const char*>(child->name) + " " +
                     (key ? reinterpret_cast<const char*>(key) : "-");
            xmlFree(key);
        }
        items += "]";
    }
    xmlFreeDoc(parsed);
    // The second frame shows "-" because c came with information that is not a warning. The
    // document b has left no empty frame behind.
    EXPECT_EQ(items, "[locked by anna Document BESTAND 00000001][- Document BESTAND 00000003]");
}

TEST_F(DocumentFileInserterTest, WritesOnlyInItsWritingPhase)
{
    const std::string path = Path("phase.xml");
    DocumentFileInserter inserter(PathText(path), false, false);
    // The constructor has begun the phase, so a second BeginWrite meets an existing writer and is
    // refused.
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { inserter.BeginWrite(); })),
              "m_pDocWriter.IsEmpty()");
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText(
                  [&] { inserter.Add(KelmarDoc::PersistentDocumentPtr(), InfoPtr()); })),
              "!pDoc.IsEmpty()");
    // The refused calls before have not disturbed the open phase, so this document is still
    // written normally.
    inserter.Add(a, InfoPtr());
    inserter.EndWrite();
    // Without the envelope there is no outer element to declare the prefix, so the document
    // element carries the declaration itself.
    EXPECT_TRUE(Has(KelmarTest::ReadFile(path), "<kx:Document xmlns:kx="));
    inserter.EndWrite(); // nothing outside the phase

    // EndWrite has released both the stream and the writer. A handler or caller must therefore
    // fetch the stream again in each phase and must not keep it beyond the end.
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { inserter.GetXMLStream(); })),
              "!m_pXMLStream.IsEmpty()");
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { inserter.Add(b, InfoPtr()); })),
              "!m_pDocWriter.IsEmpty()");

    // A new phase starts the file anew.
    inserter.BeginWrite();
    inserter.EndWrite();
    // The document written in the first phase is gone: BeginWrite has replaced the content, and
    // without an envelope nothing new was added.
    EXPECT_EQ(KelmarTest::ReadFile(path), "");
}

// The server's files carry no indentation: the setting reaches the open file and
// every later one.
TEST_F(DocumentFileInserterTest, IgnoringIndentsReachesTheOpenFileAndTheLaterOnes)
{
    const std::string path = Path("flat.xml");
    DocumentFileInserter inserter(PathText(path), true, false);
    inserter.Add(a, InfoPtr());
    // The setting is changed between two documents of the same file, so a keeps its indentation
    // and only what follows is written flat.
    inserter.SetIgnoreIndents(true);
    inserter.Add(b, InfoPtr());
    inserter.EndWrite();
    const std::string text = KelmarTest::ReadFile(path);
    // The key of b divides the text: line breaks followed by spaces are expected before this point
    // and ruled out after it.
    const std::size_t second = text.find("DocKey=\"BESTAND 00000002\"");
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_TRUE(Has(text.substr(0, second), "\n    <kx:Block")) << text;
    EXPECT_FALSE(Has(text.substr(second), "\n ")) << text;

    // The setting outlasts the phase. This time the whole file, envelope included, must be free of
    // indentation, although SetIgnoreIndents is not called again.
    inserter.BeginWrite();
    inserter.Add(a, InfoPtr());
    inserter.EndWrite();
    EXPECT_FALSE(Has(KelmarTest::ReadFile(path), "\n ")) << KelmarTest::ReadFile(path);
}

TEST_F(DocumentFileInserterTest, AFileThatCannotBeCreatedLeavesNoInserter)
{
    // The folder "missing" does not exist, so the file cannot be created. The constructor raises
    // the error itself, and no half-built inserter is left whose destructor would try to write.
    const std::string path = Path("missing/selection.xml");
    const std::string text =
        KelmarTest::RaisedText([&] { DocumentFileInserter inserter(PathText(path), true, false); });
    // Only the beginning of the message is compared, up to the path as it was given; what follows
    // it is left open.
    EXPECT_EQ(text.rfind("Error creating file '" + path + "'", 0), 0u) << text;
}

} // namespace
