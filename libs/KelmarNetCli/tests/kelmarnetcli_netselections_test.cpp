// The document service's selections, anchor translation and bulk operations: each
// step of a selection against the scripted server (the task's polls and its
// termination, the download of the result pieces, the result file and its removal,
// the error handler), and the whole against the real document server on loopback
// over 250 deeds and 100 notes; the bulk updates as server tasks with their progress.
#include "kelmarnetcli_SessionTestSupport.h"

#include <kelmarnetcli_clienterrorinfo.h>
#include <kelmarnetcli_netdocumentservicebase.h>

#include <kelmardoc_block.h>
#include <kelmardoc_documentinserter.h>
#include <kelmardoc_documentproxy.h>
#include <kelmardoc_documentqueries.h>
#include <kelmardoc_documentupdater.h>
#include <kelmardoc_field.h>

#include <Askwell_Filter.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <Squeezel_Mime64Coder.h>
#include <Tablora_ConnectionPool.h>
#include <ZEPT_Value.h>
#include <kelmar/testing/Files.h>
#include <kelmar/testing/LoopbackKelmarServer.h>
#include <kelmar/testing/Progress.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace KelmarNetCliTest;
using namespace KelmarNetCli;
using DocKey = KelmarDef::DocKey;
using KelmarDoc::PersistentDocumentPtr;
using KelmarTest::LoopbackKelmarServer;
using KelmarTest::Raised;
using KelmarTest::RaisedText;
using ProxyPtr = Holdwell::CoPtr<KelmarDoc::IDocumentProxy>;
using QueryPtrC = Holdwell::AutoPtrC<KelmarDoc::DocumentQuery>;
namespace fs = std::filesystem;

// Two document types for the loopback server. A deed ("DOC") may hold NUM, TITLE and STATUS, a
// note only NUM and TITLE. The block IDs are what the fixture passes to FindDocumentDef, and the
// SqlDest names are the tables that SQL text has to use: FiftyDone selects from KNS_DEEDS. A
// renamed ID or table has to be changed in those places too.
constexpr const char* kDefinitions =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Name=\"Loopback\">\n"
    "  <kx:Tags><kx:Tag ID=\"NUM\"/><kx:Tag ID=\"TITLE\" Size=\"100\"/><kx:Tag ID=\"STATUS\" "
    "Size=\"20\"/></kx:Tags>\n"
    "  <kx:Segments>\n"
    "    <kx:Segment ID=\"DOC\" KeyTag=\"NUM\" TitleTag1=\"TITLE\"><kx:FieldDefs><kx:FieldDef Tag=\"NUM\"/>"
    "<kx:FieldDef Tag=\"TITLE\"/><kx:FieldDef Tag=\"STATUS\"/></kx:FieldDefs></kx:Segment>\n"
    "    <kx:Segment ID=\"NOTE\" KeyTag=\"NUM\" TitleTag1=\"TITLE\"><kx:FieldDefs><kx:FieldDef Tag=\"NUM\"/>"
    "<kx:FieldDef Tag=\"TITLE\"/></kx:FieldDefs></kx:Segment>\n"
    "  </kx:Segments>\n"
    "  <kx:DocumentDefs>\n"
    "    <kx:DocumentDef SqlDest=\"KNS_DEEDS\"><kx:BlockDef ID=\"DOC\" Segment=\"DOC\"/></kx:DocumentDef>\n"
    "    <kx:DocumentDef SqlDest=\"KNS_NOTES\"><kx:BlockDef ID=\"NOTE\" Segment=\"NOTE\"/></kx:DocumentDef>\n"
    "  </kx:DocumentDefs>\n"
    "</kx:DefinitionSet>\n";

// The id the scripted server hands out for a started selection or refresh. Script picks its
// answers by request kind alone, so nothing in the script depends on its value.
const std::string kTask = "3F4DACA4-160D-11D2-A8E9-00104B365C9F";
// The name TheResultFileIsTheSelectionsOwn occupies in the temporary folder before it selects, and
// skips when it looks for the selection's own file.
const char kResultName[] = "selectdocumentstmpfile.xml";

// The type padded with blanks to eight characters, then the number with zeros to eight digits:
// "DOC" and 3 give "DOC     00000003". Because of the zeros, keys of one type sort as text in the
// order of their numbers, which the expected orders and the SQL condition in FiftyDone rely on.
std::string KeyText(const char* type, int number)
{
    // Sixteen characters and the terminator. A longer type or number would be cut off by snprintf,
    // not written past the end.
    char text[17];
    std::snprintf(text, sizeof text, "%-8s%08d", type, number);
    return text;
}

DocKey Key(const char* type, int number)
{
    return DocKey(Wide(KeyText(type, number)));
}

std::string Narrow(const WStr& text)
{
    return Text(Str(text));
}

std::string FieldText(const PersistentDocumentPtr& document, const char16_t* tag)
{
    KelmarDoc::FieldPtr field;
    return document->GetRootBlock()->FindChildField(tag, field, false) ? Narrow(field->GetValue()) : "<none>";
}

// The coder's Base64 text, with its header, of `text`.
std::string Encoded(const std::string& text)
{
    Str data(text.c_str(), static_cast<int>(text.size()));
    Holdwell::AutoObject<Squeezel::Mime64Coder, Holdwell::RefObject> coder;
    // Encode works in place: the same string goes in as plain text and comes out encoded.
    coder.Encode(data);
    return Text(data);
}

// The names in a folder, with what each file holds (a link: where it points).
std::map<std::string, std::string> Contents(const fs::path& folder)
{
    // A map, because directory_iterator gives no fixed order. Sorted by name, the contents of two
    // moments can be compared directly.
    std::map<std::string, std::string> contents;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        contents[entry.path().filename().string()] = entry.is_symlink()
                                                         ? "-> " + fs::read_symlink(entry.path()).string()
                                                         : KelmarTest::ReadFile(entry.path().string());
    return contents;
}

// Records what reaches it; asks to stop once it holds `stopAfter` documents.
class Documents : public KelmarDoc::DocumentInserter, public Holdwell::RefObject
{
public:
    // The inserter listens to its own events, so whoever fills it asks Terminate whether to stop
    // and reports the progress here. Both bindings carry this object's address.
    Documents()
    {
        OnQueryTerminateStatus.Bind<Documents, &Documents::Terminate>(this);
        OnPreliminaryProgress.Bind<Documents, &Documents::Progress>(this);
    }
    void Add(PersistentDocumentPtr document, DocumentInfoPtr) override { documents.push_back(document); }
    void Alloc(int) override {}
    void Reset() override {}
    // With stopAfter 0 the answer is yes at the first question, before any document has come; with
    // 1 it is yes once one document is held. The test for a negative value comes first, so -1 lets
    // everything through.
    void Terminate(const KelmarDoc::DocumentInserter*, bool& stop)
    {
        stop = stopAfter >= 0 && static_cast<int>(documents.size()) >= stopAfter;
    }
    // One text for each report, such as "0..9@2" for minimum 0, maximum 9 and position 2, so that
    // a test can compare the whole course with a list.
    void Progress(const KelmarDoc::DocumentInserter*, int min, int max, int current)
    {
        progress.push_back(std::to_string(min) + ".." + std::to_string(max) + "@" + std::to_string(current));
    }
    // The keys in the order of arrival. Compared with Expected, they check order, number and
    // duplicates in one step.
    std::vector<std::string> Keys() const
    {
        std::vector<std::string> keys;
        for (const PersistentDocumentPtr& document : documents)
            keys.push_back(Narrow(document->GetKey().GetText()));
        return keys;
    }

    // Negative means no stop is asked for.
    int stopAfter = -1;
    // Holding the pointers keeps the documents alive, which the comparison of object identities
    // between two selections needs: the address of a freed document could turn up again.
    std::vector<PersistentDocumentPtr> documents;
    std::vector<std::string> progress;
};

// The counterpart of Documents for selections that deliver proxies. It notes the key texts only
// and does not hold on to the proxies.
class Proxies : public KelmarDoc::DocumentProxyInserter
{
public:
    void Add(ProxyPtr proxy, DocumentInfoPtr) override
    {
        keys.push_back(Narrow(proxy->GetDocKey().GetText()));
    }
    void Alloc(int) override {}
    void Reset() override {}
    std::vector<std::string> keys;
};

// The error `call` raised, empty when it returned.
Faulter::ExceptionInfoPtr Outcome(const std::function<void()>& call)
{
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall(call, error);
    return error;
}

// Records the handler's calls.
struct Handler
{
    // Both lists grow together, so entry i of each belongs to the same call.
    void Heard(KelmarDoc::DocumentService* service, const WStr& message)
    {
        services.push_back(service);
        messages.push_back(Narrow(message));
    }
    // The delegate returned points to this Handler, which therefore has to outlive the call it is
    // passed to.
    KelmarDoc::DocumentService::OnError Bound()
    {
        KelmarDoc::DocumentService::OnError onError;
        onError.Bind<Handler, &Handler::Heard>(this);
        return onError;
    }
    std::vector<KelmarDoc::DocumentService*> services;
    std::vector<std::string> messages;
};

// The keys 1 to count, the last included, as Documents::Keys and Proxies::keys should hold them. A
// count of 0 gives an empty list, which the selection without data uses.
std::vector<std::string> Expected(const char* type, int count)
{
    std::vector<std::string> keys;
    for (int i = 1; i <= count; ++i)
        keys.push_back(KeyText(type, i));
    return keys;
}

// Sessions of kim and lee on the loopback server; the temporary folder is the test's
// own for as long as the fixture lives.
class SelectionBase : public SessionTestBase
{
protected:
    // With `clientSql` the server takes SQL text from its clients.
    explicit SelectionBase(bool clientSql = false)
    {
        // Installed before the logon below creates the first session of the test.
        CurrentMakers().remoteKeys = [this](vosk::IServiceEnvironment*) {
            return Make<RecordingRemoteKeys, KelmarDoc::IRemoteKeyService>("remote keys");
        };
        // The old value is copied into a string at once, because the pointer from getenv may no
        // longer be valid after setenv. The flag keeps a TMPDIR that was set but empty apart from
        // one that was not set; the destructor restores either state.
        const char* previous = std::getenv("TMPDIR");
        if (previous)
            m_PreviousTemp = previous;
        m_bHadTemp = previous != nullptr;
        ::setenv("TMPDIR", temp.Root().c_str(), 1);
        // Decided before the server starts. NetBulkUpdates passes true through the constructors;
        // the other fixtures keep the default, false.
        server.Server().SetSqlRequestsEnabled(clientSql);
        server.Start();
        definitions = server.ReadDefinitions();
        // EXPECT and not ASSERT, since GoogleTest's fatal assertions return from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(definitions->FindDocumentDef(u"DOC", deeds));
        EXPECT_TRUE(definitions->FindDocumentDef(u"NOTE", notes));
        // Last, because LogOn needs the running server and the definitions read from it.
        kim = LogOn("kim");
    }
    // The environment belongs to the whole process and would otherwise carry over into later
    // tests. This body runs before the members are destroyed, so TMPDIR stops naming the folder
    // while the folder still exists.
    ~SelectionBase() override
    {
        if (m_bHadTemp)
            ::setenv("TMPDIR", m_PreviousTemp.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

    // Each call makes a session of its own, even for a name that is already logged on; the
    // concurrency test logs kim on twice that way. The user has to be in the server's list below,
    // with the password "secret". A failed logon is reported with the user's name, and the session
    // is returned all the same.
    SessionPtr LogOn(const std::string& user)
    {
        const SessionPtr session = Session::CreateSession();
        session->SetDefinitionSet(definitions);
        KelmarDoc::ConnectionDef logon;
        logon.m_strName = Wide(user);
        logon.m_ConnString = server.ConnectionString(user, "secret");
        logon.m_strAuthenticationMethod = u"UserLogon";
        session->Logon(logon);
        EXPECT_TRUE(session->IsLoggedOn()) << user;
        return session;
    }
    // The tests call members of the network service, such as UpdateSqlDests, that need the
    // concrete class. Casting to a reference makes a session with another kind of service throw
    // std::bad_cast here and not fail later on a null pointer.
    static NetDocumentServiceBase& Service(const SessionPtr& session)
    {
        return dynamic_cast<NetDocumentServiceBase&>(*session->GetDocumentService());
    }
    // A query with an empty filter, ordered by DOCKEY, hence all documents of the type in the
    // order that Expected lists them. It is built through a non-const pointer because the pool
    // setting is changed afterwards, and handed out as const.
    QueryPtrC All(const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& def, bool pool = true) const
    {
        const Holdwell::AutoPtr<KelmarDoc::DocumentQuery> query(new KelmarDoc::DocumentSelectQuery(
            WStr(u""), def, Holdwell::CoPtrC<Askwell::IFilter>(Askwell::Filter::Create(u"")), WStr(u"DOCKEY"),
            KelmarDoc::arRead, KelmarDoc::dacIgnoreLockState, false));
        query->SetAllowAddToPool(pool);
        return QueryPtrC(query);
    }
    // A document of the type as the server's own session writes it (not stored).
    std::string DocumentXML(const char* type, int number)
    {
        const Holdwell::AutoPtr<KelmarDoc::Session> own = server.Server().GetSession();
        // The reservation has a name so that it lasts to the end of the function; an unnamed
        // temporary would be gone before the document is created.
        const Tablora::ReserveConnectionForThread reservation(
            own->GetServices()->GetService<Tablora::IConnectionProvider>());
        const PersistentDocumentPtr document =
            own->CreateDocument(server.Server().GetDocumentDef(Wide(type)), Key(type, number));
        document->GetRootBlock()->CreateChildField(u"TITLE", Wide("t" + std::to_string(number)));
        Str xml;
        document->WriteToXMLBlob(xml);
        const std::string text = Text(xml);
        // The document element is cut out of the blob without the element around it, so the prefix
        // declaration is noted separately for Selection. The 10 is the length of xmlns:kx=" and
        // makes the search find the closing quote, which the cut includes.
        const std::size_t ns = text.find("xmlns:kx=\"");
        m_Namespace = text.substr(ns, text.find('"', ns + 10) + 1 - ns);
        // The blank after the name keeps longer element names with the same beginning from
        // matching. The 14 added below is the length of the closing tag, so that the cut ends just
        // behind it.
        const std::size_t begin = text.find("<kx:Document ");
        const std::size_t end = text.find("</kx:Document>");
        return text.substr(begin, end + 14 - begin);
    }
    // The selection result of deeds 1..count as the server writes its file.
    std::string Selection(int count)
    {
        std::string adds;
        for (int i = 1; i <= count; ++i)
            adds += "<AddDocument DocKey=\"" + KeyText("DOC", i) +
                    "\" DocumentStatus=\"dsNew\" DocumentHasClients=\"false\">" + DocumentXML("DOC", i) +
                    "</AddDocument>";
        // Read only after the loop, since DocumentXML fills m_Namespace as a side effect. The
        // declaration goes on the root element because the documents inside were cut out without
        // it.
        return "<SelectDocuments " + m_Namespace + ">" + adds + "</SelectDocuments>";
    }

    // Declared before the server and the sessions, and so destroyed after them: members go in
    // reverse order, and the folder is removed last of these.
    KelmarTest::TemporaryFolder temp{"kelmarnetcli-selections"};
    // The only users who can log on, with the password that LogOn uses, and the definitions that
    // both document types come from.
    LoopbackKelmarServer server{{{"U-KIM", "kim", "secret"}, {"U-LEE", "lee", "secret"}}, true, kDefinitions};
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions;
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> deeds;
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> notes;
    SessionPtr kim;

private:
    // The xmlns:kx declaration, quotes included, from the latest DocumentXML call; Selection puts
    // it on its root element.
    std::string m_Namespace;
    std::string m_PreviousTemp;
    bool m_bHadTemp = false;
};

// ---- the steps, against the scripted server ---------------------------------------------

// What the scripted server answers, request kind by request kind; each list is taken
// from the front, its last entry kept.
struct Script
{
    // Held while an answer is taken from its list and the hook is copied, but not while the hook
    // runs.
    std::mutex mutex;
    std::map<std::string, std::deque<std::string>> answers;
    // Called with the id of the second phase's request.
    std::function<void(const std::string&)> onPhase2;

    void Answer(const Wirely::HttpRequest& request, Wirely::HttpResponse& response)
    {
        const std::string type = Type(request);
        std::string inner;
        // A copy, called once the lock is released. A hook that took the mutex itself would
        // otherwise block forever, and a slow one would hold up other answers.
        std::function<void(const std::string&)> hook;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            // A kind without an entry gets an empty list here, leaves `inner` empty and is
            // answered with a success that has no content.
            std::deque<std::string>& list = answers[type];
            if (!list.empty()) {
                inner = list.front();
                // With the entries a, b, c the first request gets a, the second b, and the third
                // and every later one c. A single entry thus answers any number of requests, and a
                // list used up by one selection leaves its last entry for the next.
                if (list.size() > 1)
                    list.pop_front();
            }
            if (type == "SelectDocumentsPhase2")
                hook = onPhase2;
        }
        // The client's own id goes back in the answer, and the hook gets it too, because the
        // result file has to contain it.
        const std::string id = ScriptedKelmarServer::EnvelopeAttribute(request, "ID");
        if (hook)
            hook(id);
        // An entry that starts with "<Error " becomes a response with Result="Error"; anything
        // else, the empty text included, is the content of a success.
        if (inner.rfind("<Error ", 0) == 0)
            response = ScriptedKelmarServer::Answer("<Response RequestID=\"" + id + "\" Result=\"Error\">" +
                                                    inner + "</Response>");
        else
            response = ScriptedKelmarServer::Success(request, inner);
    }
};

class SelectionSteps : public SelectionBase
{
protected:
    // Answers for a run without incident: a task is started, the first poll finds it ended
    // (Current -1), and the download ends at once for lack of data. Each test replaces only the
    // kinds it is about.
    SelectionSteps()
    {
        script.answers["SelectDocumentsPhase1"] = {"<Task ID=\"" + kTask + "\"/>"};
        script.answers["UpdateSqlDests"] = {"<Task ID=\"" + kTask + "\"/>"};
        script.answers["TaskStatus"] = {"<Progress Min=\"0\" Max=\"0\" Current=\"-1\"/>"};
        script.answers["GetSelectDocumentsFile"] = {"<Content/>"};
        peer.SetScript(AfterLogon([this](const Wirely::HttpRequest& request, Wirely::HttpResponse& response) {
            script.Answer(request, response);
        }));
        // The base fixture has logged kim on to the real server, which supplied the definitions.
        // Only now is the connection exchanged, so that the requests from here on reach the
        // script, which is already in place.
        kim->GetConnectionService_()->SetNetConnection(OpenAt(peer));
    }
    // The pieces of the download, each encoded on its own.
    void Pieces(const std::vector<std::string>& texts)
    {
        std::deque<std::string> answers;
        for (const std::string& text : texts)
            answers.push_back("<Content Value=\"" + Encoded(text) + "\"/>");
        // Content without a Value ends the download. As the last entry it also stays for later
        // requests, and with no pieces it is the only answer.
        answers.push_back("<Content/>");
        script.answers["GetSelectDocumentsFile"] = answers;
    }
    // From here on Sent() lists the requests.
    void Mark() { m_nMark = peer.Count(); }
    // The kinds of the requests after the mark (and the logon), in their order.
    std::vector<std::string> Sent() const
    {
        std::vector<std::string> types;
        const std::vector<std::string> received = peer.Received();
        // The kind is read from the text of the request: the 7 is the length of the searched
        // attribute start, its leading blank included, which keeps attributes that merely end in
        // "Type" from matching. Logon is left out because it comes from opening the connection,
        // not from the operation under test.
        for (std::size_t i = m_nMark; i < received.size(); ++i) {
            const std::string body = BodyOf(received[i]);
            const std::size_t at = body.find(" Type=\"");
            const std::string type =
                at == std::string::npos ? "<none>" : body.substr(at + 7, body.find('"', at + 7) - at - 7);
            if (type != "Logon")
                types.push_back(type);
        }
        return types;
    }
    // Selects all deeds, with the pool allowed. Without a handler a failure is raised to the
    // caller; with one, its message goes to the handler and the call returns.
    void Select(Documents& documents, const KelmarDoc::DocumentService::OnError& onError = {})
    {
        Service(kim).SelectDocuments(documents, *All(deeds), onError);
    }

    ScriptedKelmarServer peer;
    Script script;

private:
    std::size_t m_nMark = 0;
};

// The inserter is asked before the first poll, so neither TaskStatus nor a download request
// appears. The empty answer is a successful termination, the other an error; the selection returns
// normally after both.
TEST_F(SelectionSteps, AnInserterThatStopsAtOnceEndsTheTaskAndIgnoresAFailedTermination)
{
    for (const std::string& terminate : {std::string(), std::string("<Error Code=\"3\" Message=\"x\"/>")}) {
        SCOPED_TRACE(terminate);
        Mark();
        script.answers["TaskTerminate"] = {terminate};
        Documents documents;
        documents.stopAfter = 0;
        Select(documents);
        EXPECT_EQ(Sent(), (std::vector<std::string>{"SelectDocumentsPhase1", "TaskTerminate"}));
        EXPECT_TRUE(documents.documents.empty());
        EXPECT_TRUE(Contents(temp.Root()).empty());
    }
}

// The task polled while it runs (each such poll reported), the pieces decoded one by
// one into the file, the file closed whatever the last piece's last character, read
// into the inserter, and removed.
TEST_F(SelectionSteps, ThePiecesMakeTheResultFileWhateverTheirLastCharacter)
{
    // Two polls find the task running and are reported as progress. The third, with Current -1,
    // ends the polling and is not reported.
    script.answers["TaskStatus"] = {"<Progress Min=\"0\" Max=\"9\" Current=\"2\"/>",
                                    "<Progress Min=\"0\" Max=\"9\" Current=\"5\"/>",
                                    "<Progress Min=\"0\" Max=\"0\" Current=\"-1\"/>"};
    const std::string whole = Selection(3);
    // The cut falls wherever half the length is, without regard to tags. In the second case the
    // last piece also lacks its final character, the '>' of the closing tag, yet the file has to
    // come out the same as in the first.
    const std::size_t cut = whole.size() / 2;
    const struct
    {
        const char* name;
        std::vector<std::string> pieces;
        int documents;
    } cases[] = {
        {"ends with '>'", {whole.substr(0, cut), whole.substr(cut)}, 3},
        {"ends without '>'", {whole.substr(0, cut), whole.substr(cut, whole.size() - cut - 1)}, 3},
        {"no data at all", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mark();
        Pieces(c.pieces);
        // The file as phase 2 reads it: the header with that request's id, the
        // pieces, the closing that makes the envelope whole.
        std::vector<std::string> files;
        std::string expected;
        // Runs when the phase 2 request arrives, the moment at which the file has to be complete
        // on disk. The expected text is built here because the request's id is not known earlier.
        // If the hook did not run, `files` would stay empty and differ from the one-entry list
        // below.
        script.onPhase2 = [&](const std::string& id) {
            expected = "<Response RequestID=\"" + id + "\" Result=\"Success\">" +
                       (c.pieces.empty() ? "" : whole) + "</Response>";
            for (const auto& [name, text] : Contents(temp.Root()))
                files.push_back(text);
        };
        Documents documents;
        Select(documents);
        EXPECT_EQ(files, (std::vector<std::string>{expected}));
        EXPECT_EQ(documents.Keys(), Expected("DOC", c.documents));
        EXPECT_TRUE(Contents(temp.Root()).empty());
        std::vector<std::string> sent{"SelectDocumentsPhase1", "TaskStatus"};
        // One request more than there are pieces, for the answer that ends the download: two
        // pieces make three requests, no pieces make one. Phase 2 follows even when no data came.
        sent.insert(sent.end(), c.pieces.size() + 1, "GetSelectDocumentsFile");
        sent.push_back("SelectDocumentsPhase2");
        // Compares the pointers, which tells whether this is the first row. Only that round sees
        // the two running polls, because the script then keeps just the final status; the first
        // round's list therefore has three TaskStatus entries and the others one.
        if (c.name == cases[0].name) {
            sent.insert(sent.begin() + 1, 2, "TaskStatus");
            EXPECT_EQ(documents.progress, (std::vector<std::string>{"0..9@2", "0..9@5"}));
        } else {
            EXPECT_TRUE(documents.progress.empty());
        }
        EXPECT_EQ(Sent(), sent);
    }
}

// Another user's file or link under the old fixed name stays as it is; the
// selection's own file is readable by its owner only and gone afterwards.
TEST_F(SelectionSteps, TheResultFileIsTheSelectionsOwn)
{
    // A folder of its own for the link's target, so that the target does not show up among the
    // contents of the temporary folder.
    const KelmarTest::TemporaryFolder elsewhere{"kelmarnetcli-target"};
    const fs::path target = elsewhere.Path("target.txt");
    KelmarTest::WriteFile(target, "the target's bytes");
    const std::string selection = Selection(2);
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link" : "a file");
        Pieces({selection});
        const fs::path placed = temp.Path(kResultName);
        // Clears the previous round's file; in the first round there is nothing to remove, which
        // is no error. For a link, fs::remove takes away the link and not its target.
        fs::remove(placed);
        if (link)
            fs::create_symlink(target, placed);
        else
            KelmarTest::WriteFile(placed, "placed before");
        const std::map<std::string, std::string> before = Contents(temp.Root());
        std::vector<std::string> modes;
        // Looks while the result file exists, between download and reading. lstat does not follow
        // links, so only a regular file counts, and the file placed beforehand is skipped by name.
        script.onPhase2 = [&](const std::string&) {
            for (const fs::directory_entry& entry : fs::directory_iterator(temp.Root())) {
                struct stat status
                {};
                if (entry.path().filename() != kResultName && ::lstat(entry.path().c_str(), &status) == 0 &&
                    S_ISREG(status.st_mode))
                    modes.push_back(std::to_string(status.st_mode & 0777));
            }
        };
        Documents documents;
        Select(documents);
        EXPECT_EQ(documents.Keys(), Expected("DOC", 2));
        // Both sides turn the octal mode into decimal text, "384" for 0600. The list has one
        // entry, so a second file would fail as well.
        EXPECT_EQ(modes, (std::vector<std::string>{std::to_string(0600)})) << "one file, the owner's only";
        // Contents notes a link as its target path, so this also shows that the link is still a
        // link and was not replaced by a file.
        EXPECT_EQ(Contents(temp.Root()), before);
        // Had the selection written through the link, the change would appear here and not in the
        // temporary folder.
        EXPECT_EQ(KelmarTest::ReadFile(target.string()), "the target's bytes");
    }
}

// Failures of the download and the reading leave no file behind: a piece without the
// coder's header, a result that is not well formed.
TEST_F(SelectionSteps, AFailedDownloadOrReadingLeavesNoFileAndInsertsNothing)
{
    const std::string whole = Selection(2);
    const struct
    {
        const char* name;
        std::deque<std::string> pieces;
        // With -1 the case asks only for some error, without fixing its code, its message or the
        // last request.
        int code;
        std::string message;
    } cases[] = {
        {"a piece without the header",
         {"<Content Value=\"" + Encoded(whole) + "\"/>", "<Content Value=\"PFNlbGVjdERvY3VtZW50cy8+\"/>",
          "<Content/>"},
         11,
         "Server does not answer properly."},
        {"ill-formed",
         {"<Content Value=\"" + Encoded("<SelectDocuments><AddDocument") + "\"/>", "<Content/>"},
         -1,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mark();
        // Set directly and not through Pieces, which would give each piece the coder's header and
        // so take away the first case's point.
        script.answers["GetSelectDocumentsFile"] = c.pieces;
        Documents documents;
        const Faulter::ExceptionInfoPtr raised = Raised([&] { Select(documents); });
        ASSERT_TRUE(raised);
        if (c.code >= 0) {
            EXPECT_EQ(KelmarTest::CodeOf(raised), c.code);
            EXPECT_EQ(Message(raised), c.message);
            // Phase 2 was not requested: the refused piece ended the selection during the
            // download.
            EXPECT_EQ(Sent().back(), "GetSelectDocumentsFile");
        }
        EXPECT_TRUE(documents.documents.empty());
        EXPECT_TRUE(Contents(temp.Root()).empty());
    }
}

TEST_F(SelectionSteps, APollThatFailsOrSaysNothingEndsTheSelection)
{
    const struct
    {
        const char* name;
        std::string answer;
        int code;
        std::string message;
    } cases[] = {
        {"an error", "<Error Code=\"3\" Message=\"x\"/>", 3,
         "Der Kelmar-Server erzeugte die folgende Meldung:\r\n\r\nx"},
        {"success without progress", "", 11, "Server does not answer properly."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mark();
        // The single entry stays in the list, so the second selection below, the one with a
        // handler, meets the same answer.
        script.answers["TaskStatus"] = {c.answer};
        Documents documents;
        const Faulter::ExceptionInfoPtr raised = Raised([&] { Select(documents); });
        EXPECT_EQ(KelmarTest::CodeOf(raised), c.code);
        EXPECT_EQ(Message(raised), c.message);
        // The failed poll is the last request: there is no second poll, no termination and no
        // download.
        EXPECT_EQ(Sent(), (std::vector<std::string>{"SelectDocumentsPhase1", "TaskStatus"}));

        // The same failure with a handler: nothing is raised, and the handler is called once, with
        // the text that was raised before and the service that ran the selection.
        Handler handler;
        EXPECT_FALSE(Outcome([&] { Select(documents, handler.Bound()); }));
        EXPECT_EQ(handler.messages, (std::vector<std::string>{c.message}));
        ASSERT_EQ(handler.services.size(), 1u);
        EXPECT_EQ(handler.services[0], static_cast<KelmarDoc::DocumentService*>(&Service(kim)));
    }
}

TEST_F(SelectionSteps, TheUsersCancelDuringTheReadingPassesTheHandler)
{
    Pieces({Selection(3)});
    Documents documents;
    // At the polls no document is held yet, so the task runs to its end and the stop comes only
    // after the first of three documents. Here it is raised as an abort exception, which the
    // caller receives although a handler is set, whereas a stop before the first poll just
    // returns.
    documents.stopAfter = 1;
    Handler handler;
    const Faulter::ExceptionInfoPtr raised = Raised([&] { Select(documents, handler.Bound()); });
    ASSERT_TRUE(raised);
    EXPECT_TRUE(raised->IsAbortException());
    EXPECT_TRUE(handler.messages.empty());
    EXPECT_EQ(documents.documents.size(), 1u);
    EXPECT_TRUE(Contents(temp.Root()).empty());
}

// The range comes from GetDocumentInfo, so the value 7 gives "range 0..7@0". The interruption
// takes effect before the first poll, and the task is terminated. Unlike in a selection, a
// termination that fails is raised to the caller.
TEST_F(SelectionSteps, RefreshingTheSqlDestinationsStopsWhenTheProgressIsInterrupted)
{
    const struct
    {
        const char* name;
        std::string terminate;
        bool raises;
    } cases[] = {
        {"terminated", "", false},
        {"termination fails", "<Error Code=\"3\" Message=\"x\"/>", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script.answers["TaskTerminate"] = {c.terminate};
        script.answers["GetDocumentInfo"] = {"<DocumentInfo Value=\"7\"/>"};
        // A new object for each round, so that its log starts empty.
        const Holdwell::CoPtr<KelmarTest::RecordingProgress> progress(
            new Holdwell::UnknownImplT<KelmarTest::RecordingProgress>);
        progress->interruptAt = 0;
        Mark();
        const Faulter::ExceptionInfoPtr raised =
            Outcome([&] { Service(kim).UpdateSqlDests(deeds, Holdwell::CoPtr<vosk::IProgress>(progress)); });
        EXPECT_EQ(raised != nullptr, c.raises);
        EXPECT_EQ(Sent(), (std::vector<std::string>{"GetDocumentInfo", "UpdateSqlDests", "TaskTerminate"}));
        EXPECT_EQ(progress->log, (std::vector<std::string>{"range 0..7@0"}));
    }

    // Without a progress object: no count, and the task runs to its end.
    Mark();
    // The count serves only the progress range and is not requested without a progress object. One
    // poll is enough, as the scripted status says the task has ended.
    Service(kim).UpdateSqlDests(deeds, {});
    EXPECT_EQ(Sent(), (std::vector<std::string>{"UpdateSqlDests", "TaskStatus"}));
}

// A task that was not started is not polled: the first request's failure is raised.
TEST_F(SelectionSteps, ATaskThatDidNotStartRaisesInsteadOfBeingPolled)
{
    // A filled updater, so that the update gets as far as sending its request. The scripted server
    // does not run the SQL text.
    const Holdwell::AutoPtr<KelmarDoc::UpdateDocumentSpec> spec(
        new KelmarDoc::UpdateDocumentSpec(WStr(u"SELECT 1")));
    const KelmarDoc::UpdateDocumentSpecItemPtr item(new KelmarDoc::UpdateDocumentSpecItem());
    item->AddTargetFieldData(u"A", u"'x'", KelmarDoc::FieldAssociation::pfRootBlock);
    spec->Add(item);
    const Holdwell::AutoPtr<KelmarDoc::DocumentUpdaterBase> updater(new KelmarDoc::DocumentUpdater(spec));
    const struct
    {
        const char* name;
        std::function<void()> start;
    } operations[] = {
        {"select",
         [&] {
             Documents documents;
             Select(documents);
         }},
        {"update", [&] { Service(kim).UpdateDocuments(deeds, updater); }},
        {"refresh", [&] { Service(kim).UpdateSqlDests(deeds, {}); }},
    };
    // A success without a Task element, hence without an id to poll with. All three operations
    // have to report that as error 11 after a single request.
    for (const char* type : {"SelectDocumentsPhase1", "UpdateDocuments", "UpdateSqlDests"})
        script.answers[type] = {""};
    for (const auto& operation : operations) {
        SCOPED_TRACE(operation.name);
        Mark();
        const Faulter::ExceptionInfoPtr raised = Raised(operation.start);
        EXPECT_EQ(KelmarTest::CodeOf(raised), 11);
        EXPECT_EQ(Message(raised), "Server does not answer properly.");
        EXPECT_EQ(Sent().size(), 1u);
    }
    // The same operations once more on a closed connection, which gives error 22 in place of 11.
    // This comes last because the connection is not opened again.
    kim->GetConnection()->Close(crNormal);
    for (const auto& operation : operations) {
        SCOPED_TRACE(std::string(operation.name) + ", not connected");
        const Faulter::ExceptionInfoPtr raised = Raised(operation.start);
        EXPECT_EQ(KelmarTest::CodeOf(raised), 22);
        EXPECT_EQ(Message(raised), "Client is not connected.");
    }
}

// An answer without a proxy is not an error. The service returns a null pointer, so callers have
// to test it before use.
TEST_F(SelectionSteps, AnAnchorTheServerNamesNoDocumentForIsAnEmptyProxy)
{
    script.answers["TranslateDocumentAnchor"] = {"<Proxies/>"};
    ProxyPtr anchor = KelmarDoc::DocumentProxyFactory().CreateDocumentProxy();
    anchor->SetDocKey(Key("DOC", 3));
    const Holdwell::AutoPtrC<KelmarDoc::DocumentRangeQuery> query(new KelmarDoc::DocumentRangeQuery(
        WStr(u"DOCKEY"), deeds, Holdwell::CoPtrC<Askwell::IFilter>(Askwell::Filter::Create(u"")),
        WStr(u"DOCKEY"), KelmarDoc::DocumentRangeQuery::dirNext, 1,
        KelmarDoc::DocumentAnchor(KelmarDoc::DocumentAnchor::atByKeys, anchor), KelmarDoc::arRead,
        WStr(u"DOCKEY"), KelmarDoc::dacIgnoreLockState, false));
    EXPECT_TRUE(Service(kim).TranslateDocumentAnchor(*query).IsNull());
}

// ---- the whole, against the real server -------------------------------------------------

class NetSelections : public SelectionBase
{
protected:
    // Stored after the base constructor has started the server and logged kim on. The tests repeat
    // both counts, and the bulk update needs more than 50 deeds to show that the rest stay as they
    // are.
    explicit NetSelections(bool clientSql = false) : SelectionBase(clientSql)
    {
        Store("DOC", 250);
        Store("NOTE", 100);
    }
    // Documents 1..count of the type, titled "t1"..., saved by the server's own logon.
    void Store(const char* type, int count) const
    {
        // One session and one reserved connection serve the whole loop. The documents get a TITLE
        // but no STATUS, which the bulk update test builds on.
        const Holdwell::AutoPtr<KelmarDoc::Session> own = server.Server().GetSession();
        const Tablora::ReserveConnectionForThread reservation(
            own->GetServices()->GetService<Tablora::IConnectionProvider>());
        for (int i = 1; i <= count; ++i) {
            const PersistentDocumentPtr document =
                own->CreateDocument(server.Server().GetDocumentDef(Wide(type)), Key(type, i));
            document->GetRootBlock()->CreateChildField(u"TITLE", Wide("t" + std::to_string(i)));
            document->Save(Markwell::XMLUTF8);
        }
    }
    // A query whose anchor is the deed with the number `third`, named by its document key and by a
    // block key with the same text.
    Holdwell::AutoPtrC<KelmarDoc::DocumentRangeQuery>
    Range(KelmarDoc::DocumentRangeQuery::DirectionEnum direction, int third) const
    {
        ProxyPtr anchor = KelmarDoc::DocumentProxyFactory().CreateDocumentProxy();
        anchor->SetDocKey(Key("DOC", third));
        anchor->SetBlockKey(KelmarDef::BlockKey(Key("DOC", third).GetText()));
        return Holdwell::AutoPtrC<KelmarDoc::DocumentRangeQuery>(new KelmarDoc::DocumentRangeQuery(
            WStr(u"DOCKEY, DOCTITLE"), deeds,
            Holdwell::CoPtrC<Askwell::IFilter>(Askwell::Filter::Create(u"")), WStr(u"DOCKEY"), direction, 1,
            KelmarDoc::DocumentAnchor(KelmarDoc::DocumentAnchor::atByKeys, anchor), KelmarDoc::arRead,
            WStr(u"DOCKEY"), KelmarDoc::dacIgnoreLockState, false));
    }
};

TEST_F(NetSelections, ASelectionHandsOnTheServersDocumentsInItsOrderPooledOrNew)
{
    const std::map<std::string, std::string> before = Contents(temp.Root());
    const struct
    {
        const char* type;
        int count;
        // The pooled selection of a type comes before the one without the pool, because the second
        // is compared with the documents `held` keeps from the first.
        bool pool;
    } cases[] = {{"DOC", 250, true}, {"DOC", 250, false}, {"NOTE", 100, true}, {"NOTE", 100, false}};
    // The documents of the pooled selection of the type, held on.
    Documents held;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.pool ? " pooled" : " not pooled"));
        Documents documents;
        Service(kim).SelectDocuments(documents, *All(c.type == std::string("DOC") ? deeds : notes, c.pool),
                                     {});
        // ASSERT, since the loop below indexes the documents up to the expected count.
        ASSERT_EQ(documents.Keys(), Expected(c.type, c.count));
        int pooled = 0, stored = 0, earlier = 0;
        for (int i = 0; i < c.count; ++i) {
            const PersistentDocumentPtr& document = documents.documents[i];
            PersistentDocumentPtr found;
            // Counts a document only if the pool returns this very object for its key. In the
            // round without the pool, an object found there from the earlier selection does not
            // count.
            pooled +=
                Service(kim).FindDocumentInPool(document->GetKey(), found) && found.Get() == document.Get();
            stored += !document->IsNew();
            // `held` is empty in the first round; the test of c.pool in front keeps it from being
            // indexed then.
            earlier += !c.pool && held.documents[i].Get() == document.Get();
        }
        EXPECT_EQ(pooled, c.pool ? c.count : 0);
        EXPECT_EQ(stored, c.count);
        EXPECT_EQ(earlier, 0) << "the documents of a selection without the pool are objects of its own";
        if (c.pool)
            held.documents = documents.documents;
        EXPECT_EQ(FieldText(documents.documents[c.count - 1], u"TITLE"), "t" + std::to_string(c.count));
        EXPECT_EQ(Contents(temp.Root()), before);
    }
}

TEST_F(NetSelections, SelectDocumentsConcurrencyTwoSessionsOfOneUserGetTheirOwnDocuments)
{
    const SessionPtr second = LogOn("kim");
    Documents first, other;
    // Both sessions select at the same time into the same temporary folder, so result files that
    // shared a name would mix deeds and notes. The join comes before `other` is read, as the
    // thread writes to it until then.
    std::thread notesThread([&] { Service(second).SelectDocuments(other, *All(notes), {}); });
    Service(kim).SelectDocuments(first, *All(deeds), {});
    notesThread.join();
    EXPECT_EQ(first.Keys(), Expected("DOC", 250));
    EXPECT_EQ(other.Keys(), Expected("NOTE", 100));
    EXPECT_TRUE(Contents(temp.Root()).empty());
}

TEST_F(NetSelections, ProxiesAnchorsAndTheDirectionsThroughTheService)
{
    KelmarDoc::DocumentProxyFactory factory;
    Proxies proxies;
    Service(kim).SelectDocuments(proxies, factory, *All(notes), {});
    EXPECT_EQ(proxies.keys, Expected("NOTE", 100));

    // Translating an anchor at deed 3 gives deed 3 itself, even with the direction dirNext.
    const ProxyPtr third =
        Service(kim).TranslateDocumentAnchor(*Range(KelmarDoc::DocumentRangeQuery::dirNext, 3));
    ASSERT_FALSE(third.IsNull());
    EXPECT_EQ(Narrow(third->GetDocKey().GetText()), KeyText("DOC", 3));

    // Previous and last are read in reverse, first and next are not.
    const struct
    {
        KelmarDoc::DocumentRangeQuery::DirectionEnum direction;
        bool reverse;
    } directions[] = {{KelmarDoc::DocumentRangeQuery::dirFirst, false},
                      {KelmarDoc::DocumentRangeQuery::dirPrev, true},
                      {KelmarDoc::DocumentRangeQuery::dirNext, false},
                      {KelmarDoc::DocumentRangeQuery::dirLast, true}};
    for (const auto& d : directions)
        EXPECT_EQ(Service(kim).GetReverse(*Range(d.direction, 3)), d.reverse) << d.direction;

    const std::string notImplemented = "Function NetDocumentServiceBase::GetCommandText is not implemented";
    const Holdwell::AutoPtrC<KelmarDoc::DocumentRangeQuery> range =
        Range(KelmarDoc::DocumentRangeQuery::dirNext, 3);
    EXPECT_EQ(RaisedText([&] { Service(kim).GetCommandText(*range); }), notImplemented);
    EXPECT_EQ(RaisedText([&] {
                  // All returns the base type; the cast picks the overload for select queries and
                  // is valid because All creates a DocumentSelectQuery.
                  Service(kim).GetCommandText(
                      static_cast<const KelmarDoc::DocumentSelectQuery&>(*All(deeds)));
              }),
              notImplemented);
}

// Records the updater's progress as positions ("end" for -1).
struct UpdaterProgress
{
    // Steps are increments: 3 and then 4 are noted as "3" and "7". The end mark -1 returns before
    // the addition, so it does not move the position back.
    void Heard(const KelmarDoc::DocumentUpdaterBase*, int step)
    {
        if (step == -1) {
            calls.push_back("end");
            return;
        }
        position += step;
        calls.push_back(std::to_string(position));
    }
    int position = 0;
    std::vector<std::string> calls;
};

// An updater that is not a DocumentUpdater. The request made from it carries no updater element,
// which the bulk update test needs for its refused call.
class OtherUpdater : public KelmarDoc::DocumentUpdaterBase
{
public:
    OtherUpdater()
        : DocumentUpdaterBase(
              Holdwell::AutoPtr<KelmarDoc::UpdateSpecBase>(new KelmarDoc::UpdateSpecBase(WStr(u"SELECT 1"))))
    {}
    void DoUpdate(PersistentDocumentPtr) override {}
};

// The updater of the deeds 1..50: their "STATUS" set to "done".
Holdwell::AutoPtr<KelmarDoc::DocumentUpdater> FiftyDone()
{
    // The key in the condition is KeyText("DOC", 50). The comparison is one of text and selects
    // deeds 1 to 50 because the numbers are padded with zeros.
    const Holdwell::AutoPtr<KelmarDoc::UpdateDocumentSpec> spec(new KelmarDoc::UpdateDocumentSpec(
        WStr(u"SELECT * FROM KNS_DEEDS WHERE DOCKEY <= 'DOC     00000050'")));
    const KelmarDoc::UpdateDocumentSpecItemPtr item(new KelmarDoc::UpdateDocumentSpecItem());
    // The value is an expression with its own quotes; the field ends up holding done without them.
    item->AddTargetFieldData(u"STATUS", u"'done'", KelmarDoc::FieldAssociation::pfRootBlock);
    spec->Add(item);
    return Holdwell::AutoPtr<KelmarDoc::DocumentUpdater>(new KelmarDoc::DocumentUpdater(spec));
}

// Off by default: SQL text from a client is refused, the connection stays open.
TEST_F(NetSelections, UpdatingDocumentsIsRefusedWhileTheServerTakesNoClientSql)
{
    const Holdwell::AutoPtr<KelmarDoc::DocumentUpdater> updater = FiftyDone();
    UpdaterProgress progress;
    updater->OnProgress.Bind<UpdaterProgress, &UpdaterProgress::Heard>(&progress);
    const Faulter::ExceptionInfoPtr refused = Raised([&] { Service(kim).UpdateDocuments(deeds, updater); });
    EXPECT_EQ(KelmarTest::CodeOf(refused), 18);
    EXPECT_EQ(Message(refused),
              "SQL statements of clients are not enabled on this server: request 'UpdateDocuments'.");
    EXPECT_TRUE(kim->GetConnection()->IsOpen());
    // Not even the end mark is reported for an update that was refused.
    EXPECT_TRUE(progress.calls.empty());
}

// The same documents as NetSelections, on a server that accepts SQL text from its clients.
class NetBulkUpdates : public NetSelections
{
protected:
    NetBulkUpdates() : NetSelections(true) {}
};

TEST_F(NetBulkUpdates, UpdatingDocumentsRunsAsAServerTaskWithItsProgressEndedOnce)
{
    const Holdwell::AutoPtr<KelmarDoc::DocumentUpdater> updater = FiftyDone();
    UpdaterProgress progress;
    updater->OnProgress.Bind<UpdaterProgress, &UpdaterProgress::Heard>(&progress);
    const Faulter::ExceptionInfoPtr other = Raised([&] {
        Service(kim).UpdateDocuments(deeds,
                                     Holdwell::AutoPtr<KelmarDoc::DocumentUpdaterBase>(new OtherUpdater()));
    });
    // The server's reader refuses the request without an updater element.
    EXPECT_EQ(KelmarTest::CodeOf(other), 4) << Message(other);
    EXPECT_EQ(Message(other), "Missing closing tag for element 'Request'.");
    // The refused request must not cost the connection, since the real update runs on it next.
    EXPECT_TRUE(kim->GetConnection()->IsOpen());

    Service(kim).UpdateDocuments(deeds, updater);
    // ASSERT, because back() on an empty list is undefined. How many positions come before the end
    // depends on timing, so only the end mark and its number are checked.
    ASSERT_FALSE(progress.calls.empty());
    EXPECT_EQ(progress.calls.back(), "end");
    EXPECT_EQ(std::count(progress.calls.begin(), progress.calls.end(), "end"), 1);

    // Another user's session reads the result, so the values come from the server and not from
    // documents kim's session may hold.
    const SessionPtr lee = LogOn("lee");
    // Deed 7 lies inside the updated range, deed 51 is the first one beyond it and still has no
    // STATUS field.
    for (const auto& [number, status] : {std::pair{7, "done"}, std::pair{51, "<none>"}}) {
        PersistentDocumentPtr loaded;
        ASSERT_TRUE(Service(lee).FindDocumentByKey(deeds, Key("DOC", number), loaded, {}, false));
        EXPECT_EQ(FieldText(loaded, u"STATUS"), status) << number;
    }
}

TEST_F(NetSelections, RefreshingTheSqlDestinationsReportsTheCountThePollsAndTheEnd)
{
    const Holdwell::CoPtr<KelmarTest::RecordingProgress> progress(
        new Holdwell::UnknownImplT<KelmarTest::RecordingProgress>);
    Service(kim).UpdateSqlDests(deeds, Holdwell::CoPtr<vosk::IProgress>(progress));
    // The range and the end are certain; the number of polls between them depends on how fast the
    // task runs.
    ASSERT_GE(progress->log.size(), 2u);
    EXPECT_EQ(progress->log.front(), "range 0..250@0");
    EXPECT_EQ(progress->log.back(), "position -1");
    // Everything between the first and the last entry has to be a position. Writing i + 1 < size
    // avoids subtracting from an unsigned size.
    for (std::size_t i = 1; i + 1 < progress->log.size(); ++i)
        EXPECT_EQ(progress->log[i].rfind("position ", 0), 0u) << progress->log[i];
}

} // namespace
