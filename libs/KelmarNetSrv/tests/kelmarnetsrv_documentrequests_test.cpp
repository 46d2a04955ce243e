// "GetDocument" and "DeleteDocument" over real HTTP on loopback, against a started
// server on an SQLite store with stored deeds: the answers' bytes, the errors of the
// body and of the store, the pooled document, and the read and delete rights of two
// logged-on clients ("kim", who may read only some deeds, and "admin").
#include "kelmarnetsrv_documenttesting.h"

#include <kelmarnetsrv_response_getdocument.h>

#include <Faulter_Errors.h>
#include <Tablora_ConnectionPool.h>
#include <Textura_Resources.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace KelmarNetSrvTest {
namespace {

using KelmarNetSrv::Server;

// Sends requests as a logged-on client to a server in the same process and compares status,
// exception code and body with literal texts. What the answers claim is then checked on a second
// path: `Stored` loads the row apart from the pool, `Keys` lists the rows left, and `Find` gives
// the pooled object itself. Each test gets its own started server, so deed numbers can repeat from
// test to test. The last test runs readers and savers in parallel on the same deeds.
const std::string kEmptyAnswer = "<Response Result=\"Success\">\r\n</Response>";

// Binary mode keeps the bytes as written. A file that cannot be opened yields an empty string and
// no error, so callers have to make sure that there was something to read.
std::string FileText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class DocumentRequestsTest : public ::testing::Test, public DocumentServer
{
protected:
    // Start sets `port`, `kim` and `admin`, so a test body can send at once; the base class's
    // destructor stops the server.
    DocumentRequestsTest() { Start(); }
};

// ---- GetDocument -----------------------------------------------------------------------

TEST_F(DocumentRequestsTest, AStoredDocumentComesBackWithItsStatusAndEveryField)
{
    const std::string key = Store(7, u"Charter of the mill");
    // The request's ID attribute has to come back as RequestID, the first attribute of the answer.
    const Answer answer = Send(admin, "GetDocument", "<Document Key=\"" + key + "\"/>", " ID=\"R1\"");
    ASSERT_EQ(answer.status, 200) << answer.body;
    // Ends at the opening quote of the namespace, so the namespace's value is not fixed by this
    // test.
    const std::string head =
        "<Response RequestID=\"R1\" Result=\"Success\">\r\n<GetDocument DocumentStatus=\"dsUpdated\">\r\n"
        "<kx:Document xmlns:kx=\"";
    EXPECT_EQ(answer.body.substr(0, head.size()), head);
    // 43 is the length of this tail: 14 + 2 for the document's end tag and line break, 14 + 2 for
    // GetDocument's, 11 for Response's.
    EXPECT_EQ(answer.body.substr(answer.body.size() - 43), "</kx:Document>\r\n</GetDocument>\r\n</Response>");
    // One answer element, and no indentation at any line start.
    EXPECT_EQ(Count(answer.body, "<GetDocument "), 1);
    EXPECT_EQ(answer.body.find("\n "), std::string::npos) << answer.body;
    EXPECT_EQ(Fields(ReadBack(answer.body)), Fields(Stored(key)));
    // Comparing with the row alone would also pass if both sides had lost the same field; the
    // literal list rules that out.
    EXPECT_EQ(Fields(ReadBack(answer.body)), (Lines{"NUM=00000007", "TITLE=Charter of the mill"}));
}

TEST_F(DocumentRequestsTest, TheStatusIsTheStoredOne)
{
    const struct
    {
        KelmarDoc::DocumentStatusEnum status;
        std::string text;
    } cases[] = {
        {KelmarDoc::dsNew, "dsNew"},
        {KelmarDoc::dsUpdated, "dsUpdated"},
        {KelmarDoc::dsReviewed, "dsReviewed"},
        {KelmarDoc::dsPublished, "dsPublished"},
    };
    int number = 0;
    for (const auto& c : cases) {
        // Numbers 1 to 4 give every status a deed of its own, so no answer can show the status of
        // an earlier round.
        const std::string key = Store(++number, u"Deed", c.status);
        const Answer answer = Send(kim, "GetDocument", "<Document Key=\"" + key + "\"/>");
        EXPECT_NE(answer.body.find("<GetDocument DocumentStatus=\"" + c.text + "\">"), std::string::npos)
            << answer.body;
    }
}

TEST_F(DocumentRequestsTest, AKeyNoDocumentHasAnswersCodeFive)
{
    Store(7, u"Charter of the mill");
    // The key is sent in short form and comes back padded in the message: 99 becomes 00000099.
    // Deed 7 is stored so that the table is not empty.
    const Answer answer = Send(admin, "GetDocument", "<Document Key=\"DOC     99\"/>");
    EXPECT_EQ(answer.status, 500);
    EXPECT_EQ(answer.Header("X-Exception-Code"), "5");
    EXPECT_EQ(answer.body, "Document with key 'DOC     00000099' is not found in database.");
}

// The body is read to its end before anything is looked up: a refused body leaves the
// SQL log as it was.
TEST_F(DocumentRequestsTest, ABodyErrorEndsTheRequestBeforeAnyStatement)
{
    const std::filesystem::path log = folder.Path("sql.log");
    // The log is set up while the server is stopped. Start then takes a new port and logs both
    // clients on again, replacing the `port`, `kim` and `admin` that the constructor had set.
    server->Stop();
    server->_SetSQLLogEnable(true);
    server->_SetSQLLogFileName(W(log.string()));
    Start();
    const Holdwell::CoPtr<Tablora::IConnectionPool> pool =
        server->GetSession_()->GetConnectionService_()->GetConnectionPool();
    // The pool is asked which file it really writes, as that name need not be the one set above.
    const std::filesystem::path written = U8(pool->GetEffectiveLogFileName());
    ASSERT_FALSE(written.empty());
    // Flushing first brings statements the pool still buffers into the file; without it a
    // statement run by a refused request could be missed.
    const auto logged = [&] {
        pool->FlushLogFile();
        return FileText(written);
    };
    const std::string key = Store(7, u"Charter of the mill");
    struct Case
    {
        std::string type;
        std::string inside;
        std::string message;
    };
    // Where a key is given it is mostly that of the stored deed, so the refusal comes from the
    // body's form and not from a failed lookup. A key of blanks counts as missing, just like an
    // empty one.
    const Case cases[] = {
        {"GetDocument", "<Document Key=\"" + key + "\" Id=\"1\"/>",
         "Unrecognized attribute 'Id' of 'Document' element."},
        {"DeleteDocument", "<Document Id=\"1\" Key=\"" + key + "\"/>",
         "Unrecognized attribute 'Id' of 'Document' element."},
        {"GetDocument", "<Document Key=\"\"/>", "Missing attribute 'Key' for element 'Document'."},
        {"DeleteDocument", "<Document/>", "Missing attribute 'Key' for element 'Document'."},
        {"GetDocument", "<Document Key=\"   \"/>", "Missing attribute 'Key' for element 'Document'."},
        {"GetDocument", "<Doc Key=\"" + key + "\"/>", "Unrecognized element 'Doc'."},
        {"DeleteDocument", "<Document Key=\"" + key + "\"><Key/></Document>", "Unrecognized element 'Key'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + " " + c.inside);
        const std::string before = logged();
        const Answer answer = Send(admin, c.type, c.inside);
        EXPECT_EQ(answer.status, 500);
        EXPECT_EQ(answer.Header("X-Exception-Code"), "4");
        EXPECT_EQ(answer.body, c.message);
        EXPECT_EQ(logged(), before);
    }
    // Guards the comparisons above: with a log that stayed empty, before and after would be equal
    // whatever the requests did.
    EXPECT_NE(logged(), "") << "the log records the statements of the store";
    // Some of the refused deletes named this deed, and its row is still there.
    EXPECT_EQ(Keys(), (Lines{key}));
}

TEST_F(DocumentRequestsTest, AKeyOfAnUnknownTypeFailsWithTheDocumentLayersText)
{
    for (const char* type : {"GetDocument", "DeleteDocument"}) {
        // The type is the part of the key before the padding, here NOTE, for which the server has
        // no definition. That gives code 4, unlike the code 5 of a known type whose number is not
        // stored.
        const Answer answer = Send(admin, type, "<Document Key=\"NOTE    00000001\"/>");
        EXPECT_EQ(answer.status, 500) << type;
        EXPECT_EQ(answer.Header("X-Exception-Code"), "4") << type;
        EXPECT_EQ(answer.body, "The document definition 'NOTE' was not found in the definition file.")
            << type;
    }
}

// The innermost of nested elements counts, its key normalised.
TEST_F(DocumentRequestsTest, TheKeyReadLastIsTheOneUsed)
{
    Store(7, u"Charter of the mill");
    Store(8, u"Lease of the meadow");
    // In the second case the outer element names deed 8 and the inner one deed 7, written with
    // blanks around it, and the answer is deed 7. In the third, three levels name 7, 7 and 8, and
    // the answer is deed 8.
    const struct
    {
        std::string inside;
        std::string title;
    } cases[] = {
        {"<Document Key=\"DOC     8\"/>", "TITLE=Lease of the meadow"},
        {"<Document Key=\"DOC     8\"><Document Key=\" DOC     00000007 \"/></Document>",
         "TITLE=Charter of the mill"},
        {"<Document Key=\"DOC     7\"><Document Key=\"DOC     7\"><Document Key=\"DOC     8\"/></Document>"
         "</Document>",
         "TITLE=Lease of the meadow"},
    };
    for (const auto& c : cases) {
        const Answer answer = Send(kim, "GetDocument", c.inside);
        ASSERT_EQ(answer.status, 200) << answer.body;
        // TITLE is the last field of a deed, after NUM, so back() is the title.
        EXPECT_EQ(Fields(ReadBack(answer.body)).back(), c.title) << c.inside;
    }
}

// While the document is held in the pool, every client gets that object with the
// state it has there, changes not yet saved included.
TEST_F(DocumentRequestsTest, TwoClientsGetThePooledDocumentAsItIsInThePool)
{
    const std::string key = Store(7, u"Charter of the mill");
    // Has to live until both requests are answered: it keeps the changed object in the pool.
    // Without a holder the deed would be loaded from its row again, with the old title.
    const KelmarDoc::PersistentDocumentPtr held = Find(key);
    held->GetRootBlock()->SetChildFieldValue(u"TITLE", String(u"Charter, unsaved"));
    for (const LoggedOnClient* client : {&kim, &admin}) {
        const Answer answer = Send(*client, "GetDocument", "<Document Key=\"" + key + "\"/>");
        ASSERT_EQ(answer.status, 200) << answer.body;
        EXPECT_EQ(Fields(ReadBack(answer.body)), (Lines{"NUM=00000007", "TITLE=Charter, unsaved"}));
    }
    // Loaded past the pool, the row still has the old title, so the answers above can only have
    // come from the pooled object.
    EXPECT_EQ(Fields(Stored(key)), (Lines{"NUM=00000007", "TITLE=Charter of the mill"}));
}

// The response read directly: the object it found is the pooled one.
TEST_F(DocumentRequestsTest, TheResponseHoldsThePooledObjectUntilItGoes)
{
    const std::string key = Store(7, u"Charter of the mill");
    const KelmarDoc::PersistentDocumentPtr held = Find(key);
    // Built and executed without HTTP, since an answer's bytes could not show which object it was
    // made from.
    const Holdwell::AutoPtr<KelmarNetSrv::GetDocumentResponse> response(
        new KelmarNetSrv::GetDocumentResponse(server.Get(), admin.token));
    response->SetDocKey(KelmarDef::DocKey(W(key)));
    response->Execute();
    // Compares addresses: an equal copy of the document would fail here.
    EXPECT_EQ(response->GetDocument().Get(), held.Get());
}

// ---- DeleteDocument --------------------------------------------------------------------

TEST_F(DocumentRequestsTest, ADeletedDocumentsRowIsGoneAndASecondDeleteIsRefused)
{
    const std::string key = Store(7, u"Charter of the mill");
    const std::string other = Store(8, u"Lease of the meadow");
    const Answer answer = Send(admin, "DeleteDocument", "<Document Key=\"" + key + "\"/>");
    EXPECT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.body, kEmptyAnswer);
    EXPECT_EQ(Keys(), (Lines{other}));
    // The same request again: a delete of a missing document gives code 4 with the store's text,
    // whereas the read further down gives code 5.
    const Answer again = Send(admin, "DeleteDocument", "<Document Key=\"" + key + "\"/>");
    EXPECT_EQ(again.status, 500);
    EXPECT_EQ(again.Header("X-Exception-Code"), "4");
    // The umlauts are single bytes, FC and F6, so the body is compared in a one-byte encoding and
    // not as UTF-8.
    EXPECT_EQ(again.body,
              "Das Dokument mit dem Schl\xFCssel=DOC     00000007 kann nicht gel\xF6scht werden, weil es "
              "in der Datenbank nicht existiert");
    // A deleted document is not found any more either.
    EXPECT_EQ(Send(admin, "GetDocument", "<Document Key=\"" + key + "\"/>").Header("X-Exception-Code"), "5");
}

TEST_F(DocumentRequestsTest, ADocumentLockedByAdminIsNotDeletedForKim)
{
    const std::string key = Store(7, u"Charter of the mill");
    // The lock belongs to U-ADMIN, the user of the server's own logon. The client `admin` has the
    // same user ID, which is why its delete at the end passes the lock that stops kim.
    Lock(key);
    const Answer answer = Send(kim, "DeleteDocument", "<Document Key=\"" + key + "\"/>");
    EXPECT_EQ(answer.status, 500);
    EXPECT_EQ(answer.body,
              "Das Dokument mit dem Schl\xFCssel=DOC     00000007 kann nicht gel\xF6scht werden, weil es "
              "vom Benutzer U-ADMIN gesperrt ist");
    EXPECT_EQ(Keys(), (Lines{key}));
    EXPECT_EQ(Send(admin, "DeleteDocument", "<Document Key=\"" + key + "\"/>").body, kEmptyAnswer);
    EXPECT_EQ(Keys(), Lines{});
}

// ---- rights ---------------------------------------------------------------------------

TEST_F(DocumentRequestsTest, KimReadsAndDeletesOnlyWhatHerRightsAllowAndAdminEverything)
{
    const std::string closed = Store(1, u"Closed deed");
    const std::string readOnly = Store(2, u"Readable deed");
    const std::string open = Store(3, u"Open deed");
    // Two of the three deeds get a row for kim: None refuses both read and delete, Read refuses
    // just the delete. The third has no row, and kim may delete it.
    Permit(closed, u"U-KIM", KelmarDef::None);
    Permit(readOnly, u"U-KIM", KelmarDef::Read);

    const Answer refused = Send(kim, "GetDocument", "<Document Key=\"" + closed + "\"/>");
    EXPECT_EQ(refused.status, 500);
    EXPECT_EQ(refused.body,
              "User 'kim' has no permissions to read DOC-document with key 'DOC     00000001'.");
    // The refusal must not give away the content of the deed it protects.
    EXPECT_EQ(refused.body.find("Closed deed"), std::string::npos);
    EXPECT_EQ(Send(kim, "GetDocument", "<Document Key=\"" + readOnly + "\"/>").status, 200);

    struct Case
    {
        std::string key;
        std::string body;
    };
    const Case deletes[] = {
        {closed, "User 'kim' has no permissions to delete DOC-document with key 'DOC     00000001'."},
        {readOnly, "User 'kim' has no permissions to delete DOC-document with key 'DOC     00000002'."},
        {open, kEmptyAnswer},
    };
    for (const Case& c : deletes)
        EXPECT_EQ(Send(kim, "DeleteDocument", "<Document Key=\"" + c.key + "\"/>").body, c.body) << c.key;
    // The open deed is gone, while the two refused deletes left their rows for admin to read and
    // delete below.
    EXPECT_EQ(Keys(), (Lines{closed, readOnly}));

    for (const std::string& key : {closed, readOnly}) {
        EXPECT_EQ(Send(admin, "GetDocument", "<Document Key=\"" + key + "\"/>").status, 200) << key;
        EXPECT_EQ(Send(admin, "DeleteDocument", "<Document Key=\"" + key + "\"/>").body, kEmptyAnswer) << key;
    }
    EXPECT_EQ(Keys(), Lines{});
}

// A database without the access-control tables: the access control's own failure
// refuses the request, and nothing is read out or deleted.
TEST_F(DocumentRequestsTest, WithoutPermissionTablesTheRequestsFailAndNothingIsDeleted)
{
    const std::string key = Store(7, u"Charter of the mill");
    // Both tables go, but the expected message names TABLE_PERMISSIONS2: that is the one whose
    // absence ends either request.
    database->ExecuteCommand(String(u"DROP TABLE DOCUMENT_PERMISSIONS2"));
    database->ExecuteCommand(String(u"DROP TABLE TABLE_PERMISSIONS2"));
    for (const char* type : {"GetDocument", "DeleteDocument"}) {
        const Answer answer = Send(kim, type, "<Document Key=\"" + key + "\"/>");
        EXPECT_EQ(answer.status, 500) << type;
        EXPECT_EQ(answer.body, "no such table: TABLE_PERMISSIONS2") << type;
    }
    EXPECT_EQ(Keys(), (Lines{key}));
}

// ---- threads ---------------------------------------------------------------------------

// Readers over HTTP while two clients change and save the same deeds through the
// store: nothing waits for ever, and every answer is a whole document of its key.
// The two saves take turns with each other (not with the readers): on SQLite a save
// whose transaction reads before it writes cannot write after another connection's
// commit, which is the store's matter and not the pool's.
TEST_F(DocumentRequestsTest, ConcurrencyReadersAndSaversOfTheSameDeedsEndAndEveryAnswerIsWhole)
{
    std::vector<std::string> keys;
    for (int n = 1; n <= 20; ++n)
        keys.push_back(Store(n, u"Deed"));
    // Tells the savers to go on; the main thread clears it once the readers are done.
    std::atomic<bool> reading{true};
    std::atomic<int> whole{0};
    std::atomic<int> saved{0};
    std::mutex saving;
    // One slot per thread, 0 to 7 for the readers and 8 and 9 for the savers. No two threads write
    // the same string and the vector is not resized, so no lock is needed.
    std::vector<std::string> failures(10);
    const auto began = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            const LoggedOnClient& client = t % 2 ? kim : admin;
            for (int i = 0; i < 200; ++i) {
                // Readers start at different deeds and then go round: thread 3 starts at index 21
                // % 20 = 1, and 200 requests make ten passes over the 20 keys.
                const std::string& key = keys[(t * 7 + i) % keys.size()];
                const Answer answer = Send(client, "GetDocument", "<Document Key=\"" + key + "\"/>");
                // Whole means one document element, the key that was asked for, and the closing
                // tags in full; an answer cut short or mixed with another one fails one of these.
                if (answer.status == 200 && Count(answer.body, "<kx:Document ") == 1 &&
                    answer.body.find("DocKey=\"" + key + "\"") != std::string::npos &&
                    answer.body.find("</kx:Document>\r\n</GetDocument>\r\n</Response>") != std::string::npos)
                    ++whole;
                else if (failures[t].empty())
                    failures[t] = answer.body;
            }
        });
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            const LoggedOnClient& client = t ? kim : admin;
            // These threads call the store directly and not through a request, so the client is
            // bound to the thread by hand and unbound at the end. If this fails, ASSERT leaves
            // just the lambda, and the other threads run on.
            ASSERT_TRUE(server->BindCurrentThreadClientToken(W(client.sessionID)));
            for (int round = 0; reading; ++round) {
                // The savers start ten deeds apart, at index 0 and 10, and walk the same ring of
                // keys as the readers.
                const std::string& key = keys[(t * 10 + round) % keys.size()];
                try {
                    // Taken first and therefore released last: the document and the reserved
                    // connection are given up before the other saver gets its turn.
                    const std::lock_guard<std::mutex> turn(saving);
                    const Tablora::ReserveConnectionForThread reservation(Provider());
                    const KelmarDoc::PersistentDocumentPtr document = Find(key);
                    document->GetRootBlock()->SetChildFieldValue(u"TITLE",
                                                                 W("Deed, round " + std::to_string(round)));
                    document->Save(Markwell::XMLUTF8);
                    ++saved;
                } catch (const Faulter::InformativeException& e) {
                    // Caught here because an exception leaving a thread's function would end the
                    // whole test program. The first message is kept, and the loop goes on with the
                    // next deed.
                    if (failures[8 + t].empty())
                        failures[8 + t] = Textura::GetMessage(e.GetExceptionInfo()).c_str();
                }
            }
            server->UnbindCurrentThreadClientToken();
        });
    // The order matters: readers end by themselves after 200 requests, savers run until `reading`
    // is false. Joining the savers before clearing it would wait for ever.
    for (int t = 0; t < 8; ++t)
        threads[t].join();
    reading = false;
    threads[8].join();
    threads[9].join();
    // Taken after all ten threads have ended, so the limit covers the readers and the savers
    // together.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30));
    // All 1600 answers have to be whole; the messages of those that were not show up in the loop
    // below.
    EXPECT_EQ(whole.load(), 8 * 200);
    // Without at least one save the readers would have met no changes, and the test would prove
    // nothing about the two together.
    EXPECT_GT(saved.load(), 0);
    for (const std::string& failure : failures)
        EXPECT_EQ(failure, "");
}

} // namespace
} // namespace KelmarNetSrvTest
