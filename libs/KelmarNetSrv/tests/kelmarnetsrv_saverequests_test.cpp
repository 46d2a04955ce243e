// The four save requests over real HTTP on loopback, against a started server on an
// SQLite store: what each kind writes, what the store refuses, the errors of the body,
// that a client's copy never stays in the pool or the lock-record cache, and many
// clients saving, reading, locking, querying and logging on and off at once.
#include "kelmarnetsrv_documenttesting.h"
#include "kelmarnetsrv_logontesting.h"

#include <kelmarnetsrv_response_savedocument.h>
#include <kelmarnetsrv_serverdocumentservice.h>
#include <kelmarnetsrv_xmlrequestreader.h>

#include <kelmardoc_xmlrecording.h>

#include <Actwell_ScriptProcessor.h>
#include <Actwell_ScriptableObject.h>
#include <Tablora_ConnectionPool.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <ostream>
#include <thread>

namespace KelmarNetSrvTest {
namespace {

const std::string kEmptyAnswer = "<Response Result=\"Success\">\r\n</Response>";

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class SaveRequestsTest : public ::testing::Test, public DocumentServer
{
protected:
    SaveRequestsTest()
    {
        Start();
        template_ = Store(1, u"Template deed");
    }

    // The document element of the stored deed as "GetDocument" sends it.
    std::string DocumentXml(const std::string& key) const
    {
        const std::string answer = Send(admin, "GetDocument", "<Document Key=\"" + key + "\"/>").body;
        const std::size_t begin = answer.find("<kx:Document ");
        const std::size_t end = answer.rfind("</kx:Document>");
        if (begin == std::string::npos || end == std::string::npos) {
            ADD_FAILURE() << answer;
            return std::string();
        }
        return answer.substr(begin, end + 14 - begin);
    }
    // A deed that is not stored: the stored deed 1's element under the number.
    std::string NewDocumentXml(int number, const std::string& title) const
    {
        const std::string digits = std::to_string(100000000 + number).substr(1);
        return Replaced(Replaced(DocumentXml(template_), "00000001", digits), "Template deed", title);
    }
    static std::string Body(const std::string& status, const std::string& inside)
    {
        return "<SaveDocument DocumentStatus=\"" + status + "\">" + inside + "</SaveDocument>";
    }
    std::string Row(const char16_t* column, const std::string& key) const
    {
        const Lines rows =
            Column(*database,
                   (String(u"SELECT ") + column + u" FROM KNS_DEEDS WHERE DOCKEY='" + W(key) + u"'").c_str());
        return rows.empty() ? "<no row>" : rows.front();
    }
    int HistoryRows(const std::string& key) const
    {
        return static_cast<int>(
            Column(*database, (u"SELECT DOCKEY FROM KNS_DEEDS_HIST WHERE DOCKEY='" + W(key) + u"'").c_str())
                .size());
    }
    int HistoryRows() const
    {
        return static_cast<int>(Column(*database, u"SELECT DOCKEY FROM KNS_DEEDS_HIST").size());
    }
    // The pool does not answer for the key, and the lock record found for it is the
    // row's: the index service reads the record after every save to weigh the key's
    // indexing, which may leave it cached, as the row held it then.
    void ExpectNotPooledAndLockAsStored(const std::string& key) const
    {
        const Tablora::ReserveConnectionForThread reservation(Provider());
        const Holdwell::AutoPtr<KelmarNetSrv::ServerDocumentService> service(Service());
        KelmarDoc::PersistentDocumentPtr pooled;
        EXPECT_FALSE(service->FindDocumentInPool(KelmarDef::DocKey(W(key)), pooled)) << key;
        KelmarDoc::DocumentLockInfo lock;
        if (service->FindDocumentLockInfo(Def(), KelmarDef::DocKey(W(key)), lock)) {
            EXPECT_EQ(std::to_string(static_cast<int>(lock.GetLockState())), Row(u"LOCKSTATE", key)) << key;
        }
    }

    std::string template_;
};

// One table of the kinds: what each writes and what the store or the reader refuses.
TEST_F(SaveRequestsTest, EachKindWritesOrRefusesAsItsStoreSays)
{
    const std::string stored = Store(7, u"Charter of the mill");
    // Warm both caches for the stored deed, as a reader of it would.
    Find(stored);
    {
        const Tablora::ReserveConnectionForThread reservation(Provider());
        KelmarDoc::DocumentLockInfo lock;
        ASSERT_TRUE(Service()->FindDocumentLockInfo(Def(), KelmarDef::DocKey(W(stored)), lock));
    }
    const std::string storedChange = Row(u"CHDATE", stored);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100)); // a change date of a later second

    struct Case
    {
        std::string type;
        std::string status;
        std::string document;
        std::string key;
        bool saved;
        std::string statusColumn;
        std::string title;
        int historyRows;
        std::string refusal;
    };
    const std::string newKey = "DOC     00000009";
    const Case cases[] = {
        {"SaveNewDocument", "dsReviewed", NewDocumentXml(9, "Deed of gift"), newKey, true, "2",
         "Deed of gift", 0, ""},
        // Sent unchanged, the stored deed is written all the same: a snapshot of the
        // row before, a new change date.
        {"SaveDocument", "dsPublished", DocumentXml(stored), stored, true, "3", "Charter of the mill", 1, ""},
        // The key is stored: the insert fails with the store's text and the row stays
        // as it was.
        {"SaveNewDocument", "dsNew", Replaced(DocumentXml(stored), "Charter of the mill", "Other"), stored,
         false, "3", "Charter of the mill", 1,
         "Document with key='" + stored +
             "' already exists in database.\r\nPlease check your selected KeyRange"},
        // The deed's type is not one of the property definition set.
        {"SavePropertyDocument", "dsNew", Replaced(DocumentXml(stored), "Charter of the mill", "Other"),
         stored, false, "3", "Charter of the mill", 1, "Block type 'DOC' is not defined."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + " " + c.key);
        const Answer answer = Send(kim, c.type, Body(c.status, c.document));
        if (c.saved) {
            EXPECT_EQ(answer.status, 200) << answer.body;
            EXPECT_EQ(answer.body, kEmptyAnswer);
        } else {
            EXPECT_EQ(answer.status, 500) << answer.body;
            EXPECT_EQ(answer.Header("X-Exception-Code"), "4");
            EXPECT_EQ(answer.body, c.refusal);
        }
        EXPECT_EQ(Row(u"STATUS", c.key), c.statusColumn);
        EXPECT_EQ(Row(u"DOCTITLE", c.key), c.title);
        EXPECT_EQ(HistoryRows(c.key), c.historyRows);
        ExpectNotPooledAndLockAsStored(c.key);
    }
    EXPECT_NE(Row(u"CHDATE", stored), storedChange);
    EXPECT_EQ(Keys(), (Lines{template_, stored, newKey}));
}

// The body's errors end the request with code 4 and the reader's text; nothing is
// saved.
TEST_F(SaveRequestsTest, BodyErrorsSaveNothing)
{
    const std::string stored = Store(7, u"Charter of the mill");
    const std::string changed = Replaced(DocumentXml(stored), "Charter of the mill", "Changed");
    const std::string fresh = NewDocumentXml(9, "Deed of gift");
    struct Case
    {
        std::string type;
        std::string body;
        std::string message; // empty: any
    };
    const Case cases[] = {
        {"SaveDocument", "<SaveDocument>" + changed + "</SaveDocument>",
         "Missing attribute 'DocumentStatus' for element 'SaveDocument'."},
        {"SaveNewDocument", "<SaveDocument>" + fresh + "</SaveDocument>",
         "Missing attribute 'DocumentStatus' for element 'SaveDocument'."},
        {"SaveNewDocument", "<SaveDocument DocumentStatus=\"\">" + fresh + "</SaveDocument>",
         "Missing attribute 'DocumentStatus' for element 'SaveDocument'."},
        {"SaveDocument", Body("dsDone", changed),
         "Attribute 'DocumentStatus' of element 'SaveDocument' may not have value 'dsDone'."},
        {"SaveDocument", "<SaveDocument DocumentStatus=\"dsNew\" X=\"1\">" + changed + "</SaveDocument>",
         "Unrecognized attribute 'X' of 'SaveDocument' element."},
        {"SaveNewDocument", Body("dsNew", fresh + fresh), "Unrecognized element 'kx:Document'."},
        {"SaveNewDocument", "<SaveDoc DocumentStatus=\"dsNew\">" + fresh + "</SaveDoc>",
         "Unrecognized element 'SaveDoc'."},
        // Read whole, the body holds no document to save.
        {"SaveDocument", Body("dsNew", ""), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 60));
        const Answer answer = Send(kim, c.type, c.body);
        EXPECT_EQ(answer.status, 500) << answer.body;
        EXPECT_EQ(answer.Header("X-Exception-Code"), "4");
        if (!c.message.empty()) {
            EXPECT_EQ(answer.body, c.message);
        }
    }
    EXPECT_EQ(Keys(), (Lines{template_, stored}));
    EXPECT_EQ(Row(u"DOCTITLE", stored), "Charter of the mill");
    EXPECT_EQ(HistoryRows(), 0);
}

// The type's "OnAllowSave" script refuses: the store's refusal reaches the client and
// the row stays.
TEST_F(SaveRequestsTest, TheSaveScriptsRefusalReachesTheClient)
{
    const std::string stored = Store(7, u"Charter of the mill");
    const std::string changed = Replaced(DocumentXml(stored), "Charter of the mill", "Changed");
    const Actwell::ScriptProcessorPtr processor = Actwell::NewScriptProcessor(true);
    server->GetSession()->SetScriptProcessor(processor);
    const Holdwell::AutoPtr<Actwell::ScriptableObjectBase> scripts =
        const_cast<KelmarDef::IDocumentDef&>(*Def()).GetScriptableObject();
    const Actwell::EventScriptCollectionPtr collection =
        scripts->GetScriptCollection(String(), Actwell::sstCommonAndUser);
    const String allowing = scripts->GenerateEmptyFunction(u"OnAllowSave", u"VBScript");
    std::u16string refusing(allowing.c_str(), static_cast<std::size_t>(allowing.Length()));
    ASSERT_NE(refusing.find(u"= True"), std::u16string::npos) << U8(allowing);
    refusing.replace(refusing.find(u"= True"), 6, u"= False");
    collection->SetUserEventScript(u"OnAllowSave", String(refusing.c_str()));

    const Answer answer = Send(kim, "SaveDocument", Body("dsUpdated", changed));
    collection->Empty(false);
    processor->EmptyScriptStorage();
    processor->Reset();
    server->GetSession()->SetScriptProcessor({});
    EXPECT_EQ(answer.status, 500) << answer.body;
    EXPECT_EQ(answer.Header("X-Exception-Code"), "4");
    // The store ends a save its script refuses with the abort.
    EXPECT_EQ(answer.body, "Operation aborted");
    EXPECT_EQ(Row(u"DOCTITLE", stored), "Charter of the mill");
    EXPECT_EQ(HistoryRows(stored), 0);
}

// The request reader of the calling thread's caller, counting the set-ups of the types.
class CallerReader : public KelmarNetSrv::XMLRequestReader
{
public:
    CallerReader(KelmarNetSrv::Server* server, int& setUps) : XMLRequestReader(server), m_SetUps(setUps) {}
    void BeginReadRequest(KelmarNetSrv::NetClientTokenPtr token, const Vexbind::COMID& id,
                          const Textura::LightStringT<char16_t>& type) override
    {
        ++m_SetUps;
        XMLRequestReader::BeginReadRequest(token, id, type);
    }

protected:
    bool FindCallerToken_(KelmarNetSrv::NetClientTokenPtr& token) override
    {
        token = nullptr;
        return true;
    }

private:
    int& m_SetUps;
};

// What one reading of a request leaves: the save response or the error, and how often
// the type was set up.
struct SaveReading
{
    bool response = false;
    int code = 0;
    std::string raised;
    std::string document;
    int status = -1;
    bool isNew = false;
    bool property = false;
    int setUps = 0;

    bool operator==(const SaveReading&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SaveReading& r)
{
    return out << "{response " << r.response << ", code " << r.code << ", raised '" << r.raised
               << "', status " << r.status << ", new " << r.isNew << ", property " << r.property
               << ", set-ups " << r.setUps << ", document " << r.document.size() << " bytes}";
}

// A save request built from the record of its text and the same request parsed element
// by element end alike, whether or not the record takes it: the document, its status
// and kind, the error, and one set-up of the type. The body reader takes the plain
// bodies of one document from the record.
TEST_F(SaveRequestsTest, TheRecordedAndTheParsedReadingsOfASaveEndAlike)
{
    const std::string stored = Store(7, u"Charter of the mill");
    const std::string changed = Replaced(DocumentXml(stored), "Charter of the mill", "Changed");
    const std::string fresh = NewDocumentXml(9, "Deed of gift");
    const std::size_t blockEnd = changed.find("</kx:Block>");
    ASSERT_NE(blockEnd, std::string::npos) << changed;
    const struct
    {
        const char* name;
        std::string text;
        bool body; // the body reader takes the body from the record
        bool utf16 = false;
    } cases[] = {
        {"a stored deed", Envelope("SaveDocument", Body("dsPublished", changed), " ID=\"R1\""), true},
        {"a new deed", Envelope("SaveNewDocument", Body("dsNew", fresh)), true},
        {"a session id, blanks and a comment",
         "<Request SessionID=\"S\" ID=\"R2\" Type=\"SaveDocument\">\r\n <!-- c -->" +
             Body("dsReviewed", "\r\n" + changed + "\r\n") + "\r\n</Request>",
         true},
        {"more after the body", Envelope("SaveDocument", Body("dsNew", changed) + "<X/>"), true},
        {"UTF-16", Envelope("SaveDocument", Body("dsNew", changed)), true, true},
        {"junk after the envelope", Envelope("SaveDocument", Body("dsNew", changed)) + "<", true},
        {"a property deed of a type not defined there",
         Envelope("SaveNewPropertyDocument", Body("dsNew", fresh)), true},
        {"no status", Envelope("SaveDocument", "<SaveDocument>" + changed + "</SaveDocument>"), false},
        {"a status of no name", Envelope("SaveDocument", Body("dsDone", changed)), false},
        {"another attribute",
         Envelope("SaveDocument",
                  "<SaveDocument DocumentStatus=\"dsNew\" X=\"1\">" + changed + "</SaveDocument>"),
         false},
        {"two documents", Envelope("SaveNewDocument", Body("dsNew", fresh + fresh)), false},
        {"another element",
         Envelope("SaveNewDocument", "<SaveDoc DocumentStatus=\"dsNew\">" + fresh + "</SaveDoc>"), false},
        {"no document", Envelope("SaveDocument", Body("dsNew", "")), false},
        {"a document in a set",
         Envelope(
             "SaveDocument",
             Body("dsNew", "<kx:DocumentSet xmlns:kx=\"http://kelmar.org/Kelmar/DocService/XMLSchema\">" +
                               changed + "</kx:DocumentSet>")),
         false},
        {"an element inside the document",
         Envelope("SaveDocument",
                  Body("dsNew", changed.substr(0, blockEnd) + "<X/>" + changed.substr(blockEnd))),
         false},
        {"an unknown block type",
         Envelope("SaveDocument", Body("dsNew", Replaced(changed, "\"DOC\"", "\"NOPE\""))), false},
        {"a cut document", Envelope("SaveDocument", Body("dsNew", changed.substr(0, changed.size() / 2))),
         false},
        {"a namespace on the envelope",
         "<Request xmlns=\"urn:x\" Type=\"SaveDocument\">" + Body("dsNew", changed) + "</Request>", true},
        {"another envelope attribute", Envelope("SaveDocument", Body("dsNew", changed), " Y=\"1\""), true},
        {"a type not served", Envelope("SaveEverything", Body("dsNew", changed)), true},
        {"another root", "<Req Type=\"SaveDocument\">" + Body("dsNew", changed) + "</Req>", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = c.utf16 ? KelmarTest::AsciiAsUtf16LE(c.text) : c.text;
        const Markwell::XMLEncoding encoding = c.utf16 ? Markwell::XMLUTF16 : Markwell::XMLUTF8;
        const auto read = [&](bool recorded) {
            SaveReading reading;
            const Holdwell::AutoPtr<KelmarNetSrv::XMLRequestReader> reader(
                new CallerReader(server.Get(), reading.setUps));
            reader->SetRecordedReading(recorded);
            try {
                const Holdwell::AutoPtr<KelmarNetSrv::Response> response =
                    reader->GetResponse(bytes.data(), static_cast<int>(bytes.size()), encoding);
                reading.response = !response.IsNull();
                if (const auto* save =
                        dynamic_cast<const KelmarNetSrv::Responses::SaveDocumentResponse::Response*>(
                            response.Get())) {
                    if (save->GetDocument()) {
                        Textura::StringT<char> xml;
                        save->GetDocument()->WriteToXMLBlob(xml);
                        const std::string text(xml.c_str(), static_cast<std::size_t>(xml.Length()));
                        reading.document = text.substr(text.find("<kx:Document "));
                    }
                    reading.status = static_cast<int>(save->GetDocumentStatus());
                    reading.isNew = save->GetIsNewDocument();
                    reading.property =
                        save->GetSaveDefinitionSet().Get() == server->GetPropertyDefinitionSet().Get();
                }
            } catch (const Faulter::InformativeException& e) {
                reading.raised = e.what();
                reading.code = KelmarTest::CodeOf(e.GetExceptionInfo());
            }
            return reading;
        };
        const SaveReading parsed = read(false);
        EXPECT_EQ(parsed, read(true));
        EXPECT_LE(parsed.setUps, 1);

        // Whether the body reader takes the record of the body.
        KelmarDoc::Private::XMLRecording recording;
        int setUps = 0;
        CallerReader reader(server.Get(), setUps);
        reader.SetRecordedReading(false);
        if (!recording.Record(bytes.data(), static_cast<int>(bytes.size()), encoding) ||
            recording.EventCount() < 2 || recording.IsEnd(1))
            continue;
        const Holdwell::AutoPtr<KelmarNetSrv::Response> response =
            server->CreateSaveDocumentResponse(nullptr, server->GetDefinitionSet(), false);
        const Holdwell::AutoPtr<KelmarNetSrv::RequestReaderImplBase> body =
            server->CreateSaveDocumentReaderImpl(reader, response);
        EXPECT_EQ(c.body, body->ReadRecorded(recording, 1, recording.EndOf(1) + 1));
    }
}

// ---- many clients at once ----------------------------------------------------------------

// 32 clients, each logged on over HTTP as one of four administrators, send 200 requests
// each, all at once: a new deed saved, read back, locked, found by a query, unlocked and
// saved again under a new title, and every fourth round a logoff and a logon afresh.
// Every answer is the one of its own client's request and session, and the store holds
// every deed with the title its client saved last.
TEST_F(SaveRequestsTest, ConcurrencyManyClientsSaveReadLockQueryAndLogOnAgainWithNothingLostOrMixed)
{
    constexpr int kClients = 32;
    constexpr int kRequests = 200;
    constexpr int kUsers = 4;
    PinDigest();
    for (int u = 0; u < kUsers; ++u) {
        const std::string id = "U-C" + std::to_string(u);
        AddUser(*database, id, "c" + std::to_string(u), "secret");
        database->ExecuteCommand(
            W("INSERT INTO USERS_GROUPS (USERID, GROUPID) VALUES ('" + id + "', 'G-ADMIN')"));
    }
    // The server reads its users when it starts.
    server->Stop();
    Start();
    const std::string templateXml = DocumentXml(template_);
    const auto logon = [this](int user) {
        const std::string name = "c" + std::to_string(user);
        return Post(port, "", Framework(), LogonBody(LogonAttributes(name, Credential(name, "secret"))));
    };
    const auto bare = [](std::string text) {
        text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }),
                   text.end());
        return text;
    };
    const std::string kOk = "<Response Result=\"Success\"></Response>";

    // Per client: the first wrong answer, and the title each of its deeds has last.
    std::vector<std::string> failures(kClients);
    std::vector<std::map<std::string, std::string>> titles(kClients);
    std::vector<std::thread> threads;
    for (int t = 0; t < kClients; ++t)
        threads.emplace_back([&, t] {
            std::string& failure = failures[t];
            const auto expect = [&failure](bool right, const std::string& what, const Answer& answer) {
                if (!right && failure.empty())
                    failure = what + ": " + std::to_string(answer.status) + " " +
                              answer.Header("X-Exception-Code") + " " + answer.body;
                return right;
            };
            LoggedOnClient client;
            const Answer logonAnswer = logon(t % kUsers);
            const std::optional<std::string> first = SessionOf(logonAnswer);
            if (!expect(first.has_value(), "the first logon", logonAnswer))
                return;
            client.sessionID = *first;
            int sent = 1;
            for (int round = 0; sent < kRequests && failure.empty(); ++round) {
                const int number = 1000 + t * 100 + round;
                const std::string digits = std::to_string(100000000 + number).substr(1);
                const std::string key = "DOC     " + digits;
                const std::string title = "client " + std::to_string(t) + " round " + std::to_string(round);
                const auto deed = [&](const std::string& text) {
                    return Replaced(Replaced(templateXml, "00000001", digits), "Template deed", text);
                };
                const Answer saved = Send(client, "SaveNewDocument", Body("dsNew", deed(title)));
                if (!expect(saved.status == 200 && saved.body == kEmptyAnswer, "save " + key, saved))
                    break;
                titles[t][key] = title;
                const Answer read = Send(client, "GetDocument", "<Document Key=\"" + key + "\"/>");
                expect(read.status == 200 && Count(read.body, "<kx:Document ") == 1 &&
                           read.body.find("DocKey=\"" + key + "\"") != std::string::npos &&
                           read.body.find("<kx:Field Type=\"TITLE\" Value=\"" + title + "\"/>") !=
                               std::string::npos,
                       "get " + key, read);
                const Answer locked = Send(client, "SetDocumentLock",
                                           "<SetDocumentLock Key=\"" + key + "\" LockState=\"lsReadOnly\"/>");
                expect(locked.status == 200 && bare(locked.body) == kOk, "lock " + key, locked);
                const Answer found = Send(client, "SelectDocumentProxies",
                                          "<Query DocAdditionCriterion=\"dacIgnoreLockState\" "
                                          "ConsiderDocumentClients=\"false\"><DocumentSelectQuery "
                                          "DocumentDefID=\"DOC\" OrderBy=\"DOCKEY\"><Filter SQL=\"DOCKEY=?\">"
                                          "<Param Name=\"K\" Type=\"String\" Value=\"" +
                                              key + "\"/></Filter></DocumentSelectQuery></Query>");
                expect(found.status == 200 && Count(found.body, "<Property Name=\"DOCKEY\" ") == 1 &&
                           Count(found.body, "<Property Name=\"DOCKEY\" Value=\"" + key + "\"/>") == 1,
                       "query " + key, found);
                const Answer freed = Send(client, "SetDocumentLock",
                                          "<SetDocumentLock Key=\"" + key + "\" LockState=\"lsFree\"/>");
                expect(freed.status == 200 && bare(freed.body) == kOk, "unlock " + key, freed);
                const Answer changed =
                    Send(client, "SaveDocument", Body("dsUpdated", deed(title + " changed")));
                if (expect(changed.status == 200 && changed.body == kEmptyAnswer, "save again " + key,
                           changed))
                    titles[t][key] = title + " changed";
                sent += 6;
                if (round % 4 != 3 || sent + 2 > kRequests)
                    continue;
                const Answer off = Send(client, "Logoff", "");
                expect(off.status == 200, "logoff", off);
                const Answer logonAgain = logon(t % kUsers);
                const std::optional<std::string> again = SessionOf(logonAgain);
                if (!expect(again && *again != client.sessionID, "a logon afresh", logonAgain))
                    break;
                client.sessionID = *again;
                sent += 2;
            }
            Send(client, "Logoff", "");
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kClients; ++t)
        EXPECT_EQ(failures[t], "") << "client " << t;

    Lines expected{template_};
    for (int t = 0; t < kClients; ++t) {
        EXPECT_GE(titles[t].size(), static_cast<std::size_t>(kRequests / 8)) << "client " << t;
        for (const auto& [key, title] : titles[t]) {
            expected.push_back(key);
            EXPECT_EQ(Row(u"DOCTITLE", key), title) << key;
        }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Keys(), expected);
}

} // namespace
} // namespace KelmarNetSrvTest
