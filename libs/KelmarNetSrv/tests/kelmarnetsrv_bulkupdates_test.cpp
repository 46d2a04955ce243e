// The bulk-update and SQL-destination update requests over real HTTP on loopback,
// against a started server on an SQLite store: the tasks they start, what those
// change, their progress and termination, and the errors of their bodies.
#include "kelmarnetsrv_inforequests_testing.h"

#include <chrono>
#include <thread>

namespace KelmarNetSrvTest {
namespace {

// The order by key is what lets the termination test expect the finished deeds at the front.
const std::string kSelectAll = "SELECT * FROM {KNS_DEEDS} ORDER BY DOCKEY";

// Starts a server with the SQL switch set for each test and gives the tests helpers that build
// request bodies, start a task as kim and poll it to its end.
class BulkUpdateTest : public ::testing::Test, public InfoServer
{
protected:
    virtual bool SqlEnabled() const { return true; }
    void SetUp() override
    {
        // SqlEnabled is virtual and read here, so a derived fixture changes the switch by
        // overriding it alone.
        server->SetSqlRequestsEnabled(SqlEnabled());
        StartAll();
    }

    // Deeds 1 to `count`, the odd ones titled "Old", the even ones "Kept".
    void StoreDeeds(int count) const
    {
        for (int number = 1; number <= count; ++number)
            Store(number, number % 2 ? u"Old" : u"Kept");
    }
    // The statement goes into the attribute unescaped, so it must not contain a double quote, "&"
    // or "<".
    static std::string Updater(const std::string& items, const std::string& sql = kSelectAll)
    {
        return "<DocumentUpdater DocumentDefID=\"DOC\" SQL=\"" + sql + "\">" + items + "</DocumentUpdater>";
    }
    // Field("TITLE", "Old") gives <Field ID="TITLE" Value="'Old'" Parent="pfRootBlock"/>. An empty
    // parent leaves the attribute out altogether.
    static std::string Field(const std::string& id, const std::string& value,
                             const std::string& parent = "pfRootBlock")
    {
        // A value is a mask: a constant stands in quotes.
        return "<Field ID=\"" + id + "\" Value=\"'" + value + "'\"" +
               (parent.empty() ? std::string() : " Parent=\"" + parent + "\"") + "/>";
    }
    // Where TITLE is "Old", TITLE becomes "New".
    static std::string OldToNew()
    {
        return "<Item><SearchFields>" + Field("TITLE", "Old") + "</SearchFields><TargetFields>" +
               Field("TITLE", "New") + "</TargetFields></Item>";
    }
    // The id of the started task. A refused request is recorded as a failure and gives an empty
    // id, which callers must check before they poll.
    std::string StartTask(const std::string& type, const std::string& body) const
    {
        const Answer answer = Send(kim, type, body);
        if (answer.status != 200) {
            ADD_FAILURE() << answer.body;
            return std::string();
        }
        return AttributeOf(answer.body, "ID");
    }
    // Cuts the "Progress" element out of the answer, the closing "/>" included. An answer without
    // one comes back whole, so that an error text reaches the caller.
    std::string Progress(const std::string& id) const
    {
        const std::string body = Send(kim, "TaskStatus", "<Task ID=\"" + id + "\"/>").body;
        const std::size_t at = body.find("<Progress");
        return at == std::string::npos ? body : body.substr(at, body.find("/>", at) + 2 - at);
    }
    // The progress answers until the task has ended.
    Lines WaitForEnd(const std::string& id) const
    {
        Lines seen;
        // 3000 rounds with a pause of 5 ms make at least 15 seconds before the wait is given up.
        for (int i = 0; i < 3000; ++i) {
            // The closing answer with -1 is not among those returned, and the list is empty when
            // the task ended before the first poll. An answer without "Progress", such as the
            // message of a failed task, is recorded as a failure and the polling goes on.
            const std::string progress = Progress(id);
            if (progress.find("Current=\"-1\"") != std::string::npos)
                return seen;
            if (progress.find("<Progress") != std::string::npos)
                seen.push_back(progress);
            else
                ADD_FAILURE() << progress;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "the task did not end";
        return seen;
    }
    Lines Titles() const { return Column(*database, u"SELECT DOCTITLE FROM KNS_DEEDS ORDER BY DOCKEY"); }
};

TEST_F(BulkUpdateTest, UpdateDocumentsSetsTheTargetWhereTheSearchMatchesAndCountsTheDocumentsDone)
{
    StoreDeeds(50);
    // An item with an empty "SearchFields" and no fields is dropped.
    const std::string id = StartTask("UpdateDocuments", Updater("<Item><SearchFields/></Item>" + OldToNew()));
    ASSERT_FALSE(id.empty());
    std::int64_t last = 0;
    for (const std::string& progress : WaitForEnd(id)) {
        // Min and Max stay 0 throughout, as no total is announced; only Current moves. It may
        // repeat between two polls but must not fall or pass the 50 stored deeds.
        EXPECT_EQ(progress.find("<Progress Min=\"0\" Max=\"0\" Current=\""), 0u) << progress;
        const std::int64_t current = std::stoll(AttributeOf(progress, "Current"));
        EXPECT_GE(current, last) << progress;
        EXPECT_LE(current, 50) << progress;
        last = current;
    }
    Lines expected;
    for (int number = 1; number <= 50; ++number)
        expected.push_back(number % 2 ? "New" : "Kept");
    EXPECT_EQ(Titles(), expected);
}

TEST_F(BulkUpdateTest, ConcurrencyTerminateStopsBeforeTheNextDocumentAndKeepsWhatIsDone)
{
    // The last check holds only if the request to end arrives before the task has gone through all
    // the deeds, so a smaller count leaves less time for it.
    StoreDeeds(200);
    const std::string id = StartTask("UpdateDocuments", Updater(OldToNew()));
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(Send(kim, "TaskTerminate", "<Task ID=\"" + id + "\"/>").status, 200);
    // The titles are final only once the task has ended, so they are read after this wait.
    WaitForEnd(id);
    // The deeds done form a prefix in key order, and not all were done.
    const Lines titles = Titles();
    std::size_t done = 0;
    // A "Kept" deed looks the same done or not, so one directly before an "Old" is counted as not
    // done. With New, Kept, New, Kept, Old the loop stops at 3. If each odd deed is "New", the
    // last "Kept" has no successor, done reaches 200 and the final check fails.
    while (done < titles.size() && titles[done] != "Old" &&
           !(titles[done] == "Kept" && done + 1 < titles.size() && titles[done + 1] == "Old"))
        ++done;
    // Index i holds deed i + 1, so odd indexes are the even deeds, titled "Kept".
    for (std::size_t i = done; i < titles.size(); ++i)
        EXPECT_EQ(titles[i], i % 2 ? "Kept" : "Old") << i;
    EXPECT_LT(done, titles.size());
}

TEST_F(BulkUpdateTest, BodyErrorsFailBeforeAnyTaskStarts)
{
    StoreDeeds(2);
    const struct
    {
        std::string type;
        std::string body;
        // An empty message means that the text of the failure is not compared.
        std::string message;
    } cases[] = {
        {"UpdateDocuments",
         Updater("<Item><SearchFields>" + Field("TITLE", "Old", "") + "</SearchFields></Item>"),
         "Attribute 'Parent' of element 'Field' may not have value ''."},
        {"UpdateDocuments", Updater("<Item>" + Field("TITLE", "Old") + "</Item>"),
         "'Field' element must have parent element of type 'SearchFields' or 'TargetFields'."},
        {"UpdateDocuments", Updater("<SearchFields/>"),
         "'SearchFields' element must have parent element of type 'Item'."},
        {"UpdateDocuments", "<Item/>", "'Item' element must have parent element of type 'DocumentUpdater'."},
        {"UpdateDocuments", "<DocumentUpdater DocumentDefID=\"DOC\"/>",
         "Missing attribute 'SQL' for element 'DocumentUpdater'."},
        {"UpdateDocuments", "<DocumentUpdater DocumentDefID=\"NOPE\" SQL=\"" + kSelectAll + "\"/>", ""},
        {"UpdateDocuments", Updater(OldToNew(), "DELETE FROM {KNS_DEEDS}"),
         "The SQL statement of request 'UpdateDocuments' was refused: it must be one SELECT statement "
         "without \";\", comments or INTO."},
        {"UpdateSqlDests", "<DocumentUpdater/>",
         "Missing attribute 'DocumentDefID' for element 'DocumentUpdater'."},
        {"UpdateSqlDests", "<Item/>", "Unrecognized element 'Item'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto failure = Failure(kim, c.type, c.body);
        if (!c.message.empty()) {
            EXPECT_EQ(failure.second, c.message);
        }
    }
    // The deeds still carry their stored titles, so none of the refused bodies changed a document.
    EXPECT_EQ(Titles(), (Lines{"Old", "Kept"}));
}

TEST_F(BulkUpdateTest, UpdateSqlDestsRewritesTheRowsOfEveryDocumentWithOrWithoutSql)
{
    StoreDeeds(6);
    // "SELECT nothing" names no table, yet the outcome must equal that of the body without SQL:
    // the statement does not choose the documents.
    for (const std::string& body :
         {std::string("<DocumentUpdater DocumentDefID=\"DOC\"/>"),
          std::string("<DocumentUpdater DocumentDefID=\"DOC\" SQL=\"SELECT nothing\"/>")}) {
        // Overwrites the column behind the server's back. The old titles can then return only if
        // the task writes the rows anew from the stored documents, and each round starts from the
        // same stale state.
        database->ExecuteCommand(String(u"UPDATE KNS_DEEDS SET DOCTITLE='stale'"));
        const std::string id = StartTask("UpdateSqlDests", body);
        ASSERT_FALSE(id.empty()) << body;
        // Unlike the document update, this task reports no count: Current stays 0 until it ends.
        for (const std::string& progress : WaitForEnd(id))
            EXPECT_EQ(progress, "<Progress Min=\"0\" Max=\"0\" Current=\"0\" Message=\"\"/>");
        EXPECT_EQ(Titles(), (Lines{"Old", "Kept", "Old", "Kept", "Old", "Kept"})) << body;
    }
}

// The same fixture with the SQL switch off.
class BulkUpdateSqlOffTest : public BulkUpdateTest
{
protected:
    bool SqlEnabled() const override { return false; }
};

TEST_F(BulkUpdateSqlOffTest, UpdateDocumentsIsRefusedBeforeAnyStatementRuns)
{
    StoreDeeds(2);
    // The body is the one the tests above run with success, so the refusal with code 18 comes from
    // the switch and not from the statement.
    EXPECT_EQ(
        Failure(kim, "UpdateDocuments", Updater(OldToNew())),
        std::make_pair(18, std::string("SQL statements of clients are not enabled on this server: request "
                                       "'UpdateDocuments'.")));
    EXPECT_EQ(Titles(), (Lines{"Old", "Kept"}));
}

} // namespace
} // namespace KelmarNetSrvTest
