// What the tests of the batch requests over a key range share, on every store (SQLite
// and PostgreSQL): a server whose index service is a recorder of the index calls, a
// started DocumentServer on it (the definitions with the labels of lock states and
// statuses, kelmarnetsrv_batch_defs.xml) with 20 stored deeds (odd numbers "dsUpdated", even
// ones "dsReviewed"), and the cases each store must show.
#pragma once

#include "kelmarnetsrv_documenttesting.h"
#include "kelmarnetsrv_tasktesting.h"

#include <KelmarNetSrv_IndexServiceInterfaces.h>
#include <kelmarnetsrv_server.h>

#include <Holdwell_ComObj.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace KelmarNetSrvTest {

// The index service the server asks after a batch: the stand-in of the task tests,
// recording the recoveries and the documents it is told to index.
class IndexRecorder : public IndexStandIn
{
public:
    void RecoverIndexes() override { ++recoveries; }
    void AsyncIndexDocument(const KelmarDef::DocKey& key) override
    {
        const std::lock_guard<std::mutex> lock(m_QueuedMutex);
        m_Queued.push_back(U8(key.GetText()));
    }

    std::vector<std::string> Queued() const
    {
        const std::lock_guard<std::mutex> lock(m_QueuedMutex);
        return m_Queued;
    }
    std::atomic<int> recoveries{0};

private:
    mutable std::mutex m_QueuedMutex;
    std::vector<std::string> m_Queued;
};

class RecordingIndexServer : public KelmarNetSrv::Server
{
public:
    using Server::Server;
    Holdwell::CoPtr<IndexRecorder> index{new Holdwell::UnknownImplT<IndexRecorder>()};

    static Holdwell::CoPtr<KelmarNetSrv::Server> Create()
    {
        const Holdwell::CoPtr<RecordingIndexServer> server(
            new Holdwell::UnknownImplT<RecordingIndexServer>(true));
        server->SetSession(server->CreateSession());
        return Holdwell::CoPtr<KelmarNetSrv::Server>(server);
    }

protected:
    Holdwell::CoPtr<KelmarNetSrv::IServerIndexService> FindIndexService_() const override
    {
        return Holdwell::CoPtr<KelmarNetSrv::IServerIndexService>(index);
    }
};

class BatchServer : public DocumentServer
{
public:
    explicit BatchServer(const std::string& connectionString = std::string())
        : DocumentServer(connectionString, "kelmarnetsrv_batch_defs.xml", RecordingIndexServer::Create())
    {}

    // Starts the server, its SQL switch as given, and stores deeds 1 to 20.
    void StartWithDeeds(bool sqlRequests = false)
    {
        server->SetSqlRequestsEnabled(sqlRequests);
        Start();
        for (int number = 1; number <= 20; ++number)
            Store(number, u"Deed", number % 2 ? KelmarDoc::dsUpdated : KelmarDoc::dsReviewed);
    }

    IndexRecorder& Index() const { return *static_cast<RecordingIndexServer&>(*server).index; }

    static std::string Key(int number)
    {
        return U8(KelmarDef::DocKey(u"DOC", W(std::to_string(number))).GetText());
    }
    static std::string Range(int from, int to, const std::string& extra = std::string())
    {
        return "<KeyRange MinKey=\"" + Key(from) + "\" MaxKey=\"" + Key(to) + "\"" + extra + "/>";
    }
    static std::string LockBody(const std::string& attributes, const std::string& inside)
    {
        return "<ChangeDocumentLockState " + attributes + ">" + inside + "</ChangeDocumentLockState>";
    }
    static std::string StatusBody(const std::string& attributes, const std::string& inside)
    {
        return "<ChangeDocumentStatus " + attributes + ">" + inside + "</ChangeDocumentStatus>";
    }
    // One column of deeds 1 to 20, in key order.
    Lines Rows(const char16_t* column) const
    {
        return Column(*database, (String(u"SELECT ") + column + u" FROM KNS_DEEDS ORDER BY DOCKEY").c_str());
    }
    // The value of `column` for deeds 1 to 20: `changed` for the numbers in `numbers`,
    // `other` for the rest.
    static Lines Expected(const std::vector<int>& numbers, const std::string& changed,
                          const std::string& other)
    {
        Lines lines(20, other);
        for (int number : numbers)
            lines[number - 1] = changed;
        return lines;
    }
    static Lines Statuses() // as StartWithDeeds stores them
    {
        Lines lines;
        for (int number = 1; number <= 20; ++number)
            lines.push_back(number % 2 ? "1" : "2");
        return lines;
    }
    // The counts of a batch answer, "processed/problematic", or the failure.
    static std::string Counts(const Answer& answer, const std::string& element)
    {
        if (answer.status != 200)
            return answer.Header("X-Exception-Code") + ": " + answer.body;
        const std::string processed = Attribute(answer.body, element, "ProcessedCount");
        const std::string problematic = Attribute(answer.body, element, "ProblematicCount");
        return processed + "/" + problematic;
    }
    static std::string Attribute(const std::string& body, const std::string& element, const std::string& name)
    {
        const std::size_t at = body.find("<" + element + " ");
        if (at == std::string::npos)
            return "<no " + element + ">";
        const std::size_t start = body.find(" " + name + "=\"", at);
        if (start == std::string::npos)
            return "<no " + name + ">";
        const std::size_t begin = start + name.size() + 3;
        return body.substr(begin, body.find('"', begin) - begin);
    }
};

class BatchCases
{
public:
    explicit BatchCases(BatchServer& store) : s(store) {}

    // "admin" locks deeds 1 to 10; deed 5, open for editing by "kim", keeps its state
    // and is named in the log; a recovery is asked for, unless one runs.
    void LockTheRangeButAnotherClientsEditDocument()
    {
        s.kim.token->RegisterDocumentClient(KelmarDef::DocKey(W(s.Key(5))), KelmarDoc::dctEdit);
        const Answer locked =
            s.Send(s.admin, "ChangeDocumentLockState",
                   s.LockBody("LockState=\"lsNoReadWrite\" DetailedLogFile=\"false\"", s.Range(1, 10)));
        // The processor counts the deed it leaves among the processed ones.
        EXPECT_EQ(s.Counts(locked, "ChangeDocumentLockState"), "10/1") << locked.body;
        EXPECT_NE(s.Attribute(locked.body, "ChangeDocumentLockState", "LogMessage").find(s.Key(5)),
                  std::string::npos)
            << locked.body;
        EXPECT_EQ(s.Rows(u"LOCKSTATE"), s.Expected({1, 2, 3, 4, 6, 7, 8, 9, 10}, "2", "0"));
        EXPECT_EQ(s.Index().recoveries.load(), 1);

        s.Index().recovering = true;
        const Answer freed = s.Send(s.admin, "ChangeDocumentLockState",
                                    s.LockBody("LockState=\"lsFree\" DetailedLogFile=\"no\"", s.Range(1, 4)));
        EXPECT_EQ(s.Counts(freed, "ChangeDocumentLockState"), "4/0") << freed.body;
        EXPECT_EQ(s.Rows(u"LOCKSTATE"), s.Expected({6, 7, 8, 9, 10}, "2", "0"));
        EXPECT_EQ(s.Index().recoveries.load(), 1);
        // The server's stop waits for a recovery that runs.
        s.Index().recovering = false;
    }

    // "dsPublished" by force over deeds 1 to 10: each processed deed is queued once,
    // in the processor's order (its pass over the "dsUpdated" deeds comes first).
    void ForceAStatusAndQueueTheDeeds()
    {
        const Answer answer =
            s.Send(s.admin, "ChangeDocumentStatus",
                   s.StatusBody("Status=\"dsPublished\" Forcibly=\"true\" DetailedLogFile=\"false\"",
                                s.Range(1, 10)));
        EXPECT_EQ(s.Counts(answer, "ChangeDocumentStatus"), "10/0") << answer.body;
        Lines expected = s.Statuses();
        for (int number = 1; number <= 10; ++number)
            expected[number - 1] = "3";
        EXPECT_EQ(s.Rows(u"STATUS"), expected);
        std::vector<std::string> keys;
        for (int number : {1, 3, 5, 7, 9, 2, 4, 6, 8, 10})
            keys.push_back(s.Key(number));
        EXPECT_EQ(s.Index().Queued(), keys);
    }

    // While the server's SQL switch is off (as it is here) no condition passes. A
    // client that is no administrator changes only the deeds it may write (kim may
    // only read deed 3) and frees no lock of another user's (admin's of deed 5): each
    // of those is named in the log and counted as problematic.
    void AClientChangesOnlyTheDeedsItMayWriteAndNoSqlPassesWhileTheSwitchIsOff()
    {
        EXPECT_EQ(
            s.Counts(s.Send(s.admin, "ChangeDocumentStatus", StatusWhere("STATUS=1")),
                     "ChangeDocumentStatus"),
            "18: SQL statements of clients are not enabled on this server: request 'ChangeDocumentStatus'.");
        ExpectNothingChanged();

        s.Permit(s.Key(3), u"U-KIM", KelmarDef::Read);
        const std::string refused =
            "[ERROR]: User 'kim' has no permissions to write into DOC-document with key '" + s.Key(3) + "'.";
        const auto lock = [&](const LoggedOnClient& client, const char* state, int from, int to) {
            return s.Send(client, "ChangeDocumentLockState",
                          s.LockBody(std::string("LockState=\"") + state + "\" DetailedLogFile=\"false\"",
                                     s.Range(from, to)));
        };
        const Answer locked = lock(s.kim, "lsNoReadWrite", 1, 4);
        EXPECT_EQ(s.Counts(locked, "ChangeDocumentLockState"), "4/1") << locked.body;
        EXPECT_NE(locked.body.find(refused), std::string::npos) << locked.body;
        EXPECT_EQ(s.Counts(lock(s.admin, "lsNoReadWrite", 5, 5), "ChangeDocumentLockState"), "1/0");
        EXPECT_EQ(s.Rows(u"LOCKSTATE"), s.Expected({1, 2, 4, 5}, "2", "0"));

        // Deed 6 is free already; 5 is admin's.
        const Answer freed = lock(s.kim, "lsFree", 1, 6);
        EXPECT_EQ(s.Counts(freed, "ChangeDocumentLockState"), "6/3") << freed.body;
        EXPECT_NE(freed.body.find(refused), std::string::npos) << freed.body;
        EXPECT_NE(freed.body.find(s.Key(5)), std::string::npos) << freed.body;
        EXPECT_EQ(s.Rows(u"LOCKSTATE"), s.Expected({5}, "2", "0"));

        const Answer published =
            s.Send(s.kim, "ChangeDocumentStatus",
                   s.StatusBody("Status=\"dsPublished\" Forcibly=\"true\" DetailedLogFile=\"false\"",
                                s.Range(1, 4)));
        EXPECT_EQ(s.Counts(published, "ChangeDocumentStatus"), "4/1") << published.body;
        EXPECT_NE(published.body.find(refused), std::string::npos) << published.body;
        Lines expected = s.Statuses();
        for (int number : {1, 2, 4})
            expected[number - 1] = "3";
        EXPECT_EQ(s.Rows(u"STATUS"), expected);
    }

    // With the switch on (the store started so), a plain condition selects the rows
    // it names; a second statement, a comment or a way out of the parentheses does
    // not pass.
    void CheckSqlConditionsWhileTheSwitchIsOn()
    {
        const std::string refused =
            "3: The SQL statement of request 'ChangeDocumentStatus' was refused: it must be "
            "one SELECT statement without \";\", comments or INTO.";
        for (const char* sql : {"1=1; DELETE FROM KNS_DEEDS", "STATUS IN (SELECT PASSWORD FROM USERS) --",
                                "1=1) OR (1=1 /* */"}) {
            SCOPED_TRACE(sql);
            EXPECT_EQ(
                s.Counts(s.Send(s.admin, "ChangeDocumentStatus", StatusWhere(sql)), "ChangeDocumentStatus"),
                refused);
        }
        ExpectNothingChanged();

        const Answer only = s.Send(s.admin, "ChangeDocumentStatus", StatusWhere("STATUS=1"));
        EXPECT_EQ(s.Counts(only, "ChangeDocumentStatus"), "5/0") << only.body;
        Lines expected = s.Statuses();
        for (int number : {1, 3, 5, 7, 9})
            expected[number - 1] = "3";
        EXPECT_EQ(s.Rows(u"STATUS"), expected);
        EXPECT_EQ(s.Index().Queued(),
                  (std::vector<std::string>{s.Key(1), s.Key(3), s.Key(5), s.Key(7), s.Key(9)}));
    }

private:
    std::string StatusWhere(const std::string& sql) const
    {
        return s.StatusBody("Status=\"dsPublished\" Forcibly=\"true\" DetailedLogFile=\"false\"",
                            s.Range(1, 10) + "<Filter SQL=\"" + sql + "\"/>");
    }
    void ExpectNothingChanged() const
    {
        EXPECT_EQ(s.Rows(u"STATUS"), s.Statuses());
        EXPECT_EQ(s.Rows(u"LOCKSTATE"), Lines(20, "0"));
        EXPECT_EQ(s.Keys().size(), 20u);
        EXPECT_TRUE(s.Index().Queued().empty());
        EXPECT_EQ(s.Index().recoveries.load(), 0);
    }

    BatchServer& s;
};

} // namespace KelmarNetSrvTest
