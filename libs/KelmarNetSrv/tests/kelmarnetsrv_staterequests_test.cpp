// The lock-state, status, access-information and document-clients requests over real
// HTTP on loopback, against a started server on an SQLite store with 20 deeds and two
// logged-on clients ("kim", and "admin" an administrator).
#include "kelmarnetsrv_batchtesting.h"

#include <kelmarnetsrv_keyrangebatchresponse.h>
#include <kelmarnetsrv_response_changedocumentlockstate.h>

#include <chrono>
#include <cstdio>

namespace KelmarNetSrvTest {
namespace {

class StateRequestsTest : public ::testing::Test, public BatchServer
{
protected:
    StateRequestsTest() { StartWithDeeds(); }

    BatchCases cases{*this};
};

TEST_F(StateRequestsTest, LockTheRangeButAnotherClientsEditDocument)
{
    cases.LockTheRangeButAnotherClientsEditDocument();
}

TEST_F(StateRequestsTest, ForceAStatusAndQueueTheDeeds)
{
    cases.ForceAStatusAndQueueTheDeeds();
}

TEST_F(StateRequestsTest, AClientChangesOnlyTheDeedsItMayWriteAndNoSqlPassesWhileTheSwitchIsOff)
{
    cases.AClientChangesOnlyTheDeedsItMayWriteAndNoSqlPassesWhileTheSwitchIsOff();
}

class SqlSwitchOnTest : public ::testing::Test, public BatchServer
{
protected:
    SqlSwitchOnTest() { StartWithDeeds(true); }

    BatchCases cases{*this};
};

TEST_F(SqlSwitchOnTest, CheckSqlConditions)
{
    cases.CheckSqlConditionsWhileTheSwitchIsOn();
}

// "admin" locks the whole range when nobody else has a deed open; a deed only the
// caller has open is no other client's.
TEST_F(StateRequestsTest, TheCallersOwnEditDocumentIsLocked)
{
    admin.token->RegisterDocumentClient(KelmarDef::DocKey(W(Key(3))), KelmarDoc::dctEdit);
    kim.token->RegisterDocumentClient(KelmarDef::DocKey(W(Key(4))), KelmarDoc::dctReadOnly);
    const Answer answer =
        Send(admin, "ChangeDocumentLockState",
             LockBody("LockState=\"lsNoReadWrite\" DetailedLogFile=\"false\"", Range(1, 10)));
    EXPECT_EQ(Counts(answer, "ChangeDocumentLockState"), "10/0") << answer.body;
    EXPECT_EQ(Attribute(answer.body, "ChangeDocumentLockState", "LogMessage"), "");
    EXPECT_EQ(Rows(u"LOCKSTATE"), Expected({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "2", "0"));
}

// What the body readers of the two batch kinds accept and refuse. A refused body, or
// one the processor refuses, changes no row and asks for no recovery.
TEST_F(StateRequestsTest, BatchBodies)
{
    const std::string plain = "LockState=\"lsNoReadWrite\" DetailedLogFile=\"false\"";
    const std::string status = "Status=\"dsPublished\" Forcibly=\"true\" DetailedLogFile=\"false\"";
    struct Case
    {
        std::string type;
        std::string body;
        std::string counts; // "processed/problematic", or "code: text"; a text ending in '*' is a prefix
        std::vector<int> locked;
    };
    const Case cases[] = {
        {"ChangeDocumentLockState", LockBody(plain + " UserID=\"U-KIM\"", Range(2, 3)), "2/0", {2, 3}},
        // The last range counts; a range's extra attribute is skipped.
        {"ChangeDocumentLockState",
         LockBody(plain, Range(1, 3) + Range(11, 12, " Active=\"1\"")),
         "2/0",
         {11, 12}},
        {"ChangeDocumentLockState",
         LockBody("LockState=\"lsReadOnly\" DetailedLogFile=\"false\"", Range(1, 3)),
         "4: *m_LockState == KelmarDoc::lsNoReadWrite",
         {}},
        {"ChangeDocumentLockState",
         LockBody("LockState=\"free\" DetailedLogFile=\"false\"", Range(1, 3)),
         "4: Attribute 'LockState' of element 'ChangeDocumentLockState' may not have value 'free'.",
         {}},
        {"ChangeDocumentLockState",
         LockBody("DetailedLogFile=\"false\"", Range(1, 3)),
         "4: Attribute 'LockState' of element 'ChangeDocumentLockState' may not have value ''.",
         {}},
        {"ChangeDocumentLockState",
         LockBody("LockState=\"lsNoReadWrite\"", Range(1, 3)),
         "4: Missing attribute 'DetailedLogFile' for element 'ChangeDocumentLockState'.",
         {}},
        {"ChangeDocumentLockState",
         LockBody("LockState=\"lsNoReadWrite\" DetailedLogFile=\"maybe\"", Range(1, 3)),
         "4: Attribute 'DetailedLogFile' of element 'ChangeDocumentLockState' may not have value 'maybe'.",
         {}},
        {"ChangeDocumentLockState",
         LockBody(plain + " Force=\"1\"", Range(1, 3)),
         "4: Unrecognized attribute 'Force' of 'ChangeDocumentLockState' element.",
         {}},
        {"ChangeDocumentLockState", LockBody(plain, ""), "4: *!m_pKeyRange.IsEmpty()", {}},
        {"ChangeDocumentLockState",
         LockBody(plain, "<KeyRange MaxKey=\"" + Key(3) + "\"/>"),
         "4: Missing attribute 'MinKey' for element 'KeyRange'.",
         {}},
        {"ChangeDocumentLockState",
         LockBody(plain, Range(1, 3) + "<Filter SQL=\"\" Kind=\"x\"/>"),
         "4: Unrecognized attribute 'Kind' of 'Filter' element.",
         {}},
        {"ChangeDocumentLockState",
         LockBody(plain, Range(1, 3) + "<Filter><Param/></Filter>"),
         "4: Unrecognized element 'Param'.",
         {}},
        // An empty condition is none; deeds 2 and 3 are locked already.
        {"ChangeDocumentLockState", LockBody(plain, Range(1, 3) + "<Filter SQL=\"\"/>"), "3/2", {1}},
        {"ChangeDocumentStatus",
         StatusBody("Status=\"dsPublished\" DetailedLogFile=\"false\"", Range(1, 3)),
         "4: Missing attribute 'Forcibly' for element 'ChangeDocumentStatus'.",
         {}},
        {"ChangeDocumentStatus",
         StatusBody("Status=\"published\" Forcibly=\"y\" DetailedLogFile=\"n\"", Range(1, 3)),
         "4: Attribute 'Status' of element 'ChangeDocumentStatus' may not have value 'published'.",
         {}},
        {"ChangeDocumentStatus", StatusBody(status, ""), "4: *!m_pKeyRange.IsEmpty()", {}},
    };
    std::vector<int> locked;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const std::string element = c.type;
        const std::string counts = Counts(Send(admin, c.type, c.body), element);
        if (!c.counts.empty() && c.counts.back() == '*') {
            EXPECT_EQ(counts.substr(0, 3), c.counts.substr(0, 3));
        } else if (c.counts.find(": *") != std::string::npos) {
            EXPECT_EQ(counts.substr(0, 3), c.counts.substr(0, 3));
            EXPECT_NE(counts.find(c.counts.substr(4)), std::string::npos) << counts;
        } else {
            EXPECT_EQ(counts, c.counts);
        }
        locked.insert(locked.end(), c.locked.begin(), c.locked.end());
        EXPECT_EQ(Rows(u"LOCKSTATE"), Expected(locked, "2", "0"));
    }
    EXPECT_EQ(Rows(u"STATUS"), Statuses());
    EXPECT_EQ(Index().recoveries.load(), 3);
}

// The log hook keeps the texts that hold more than blanks, each ended by CR LF.
TEST_F(StateRequestsTest, TheLogKeepsTextsThatAreNotBlank)
{
    KelmarNetSrv::Responses::ChangeDocumentLockState::Response response(server.Get(), admin.token);
    EXPECT_EQ(U8(response.GetLogMessage()), "");
    for (const char16_t* text : {u"'DOC     00000005'\t\tlocked", u"", u"   ", u"\t", u"second"})
        response.WriteToLog(nullptr, String(text));
    EXPECT_EQ(U8(response.GetLogMessage()), "'DOC     00000005'\t\tlocked\r\nsecond\r\n");
}

TEST_F(StateRequestsTest, GetDocumentStatus)
{
    struct Case
    {
        std::string body;
        std::string answer; // the "Value", or "code: text"
    };
    const Case cases[] = {
        {"<GetDocumentStatus DocKey=\"" + Key(4) + "\"/>", "dsReviewed"},
        {"<GetDocumentStatus DocKey=\"" + Key(5) + "\" Extra=\"1\"/>", "dsUpdated"},
        {"<GetDocumentStatus DocKey=\"" + Key(99) + "\"/>", "dsNew"},
        {"<GetDocumentStatus Key=\"" + Key(4) + "\"/>",
         "4: Missing attribute 'DocKey' for element 'GetDocumentStatus'."},
        {"<GetDocumentStatus DocKey=\"   \"/>",
         "4: Missing attribute 'DocKey' for element 'GetDocumentStatus'."},
        {"<Document DocKey=\"" + Key(4) + "\"/>", "4: Unrecognized element 'Document'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const Answer answer = Send(kim, "GetDocumentStatus", c.body);
        const std::string got = answer.status == 200 ? Attribute(answer.body, "DocumentStatus", "Value")
                                                     : answer.Header("X-Exception-Code") + ": " + answer.body;
        EXPECT_EQ(got, c.answer) << answer.body;
    }
}

// ---- access information ----------------------------------------------------------------------

// A date-time as the store writes it ("1/1/2027 19:48:24:281") in 100-ns units since
// 1 January 1601.
std::string FileTime(const std::string& text)
{
    int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0, milli = 0;
    if (std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d:%d", &month, &day, &year, &hour, &minute, &second,
                    &milli) != 7)
        return "<not a date: " + text + ">";
    const auto days = std::chrono::sys_days(std::chrono::year(year) / month / day) -
                      std::chrono::sys_days(std::chrono::year(1601) / 1 / 1);
    const long long seconds = days.count() * 86400LL + hour * 3600LL + minute * 60LL + second;
    return std::to_string(seconds * 10000000LL + milli * 10000LL);
}

class AccessInfoTest : public StateRequestsTest
{
protected:
    std::string Info(const LoggedOnClient& client, const std::string& key,
                     const std::string& extra = "") const
    {
        const Answer answer =
            Send(client, "GetDocumentAccessInfo", "<Document Key=\"" + key + "\"" + extra + "/>");
        if (answer.status != 200)
            return answer.Header("X-Exception-Code") + ": " + answer.body;
        const std::size_t begin = answer.body.find("<DocumentInfo>");
        const std::size_t end = answer.body.find("</DocumentInfo>");
        if (begin == std::string::npos || end == std::string::npos)
            return answer.body;
        return answer.body.substr(begin, end + 15 - begin);
    }
};

TEST_F(AccessInfoTest, LockRecords)
{
    EXPECT_EQ(Info(admin, Key(7)),
              "<DocumentInfo>\r\n<LockInfo LockState=\"lsFree\"/>\r\n<SecurityInfo "
              "UserAccess=\"Full\" EveryoneAccess=\"Full\" CanChangePermission=\"true\"/>\r\n"
              "</DocumentInfo>");
    const Answer locked =
        Send(admin, "ChangeDocumentLockState",
             LockBody("LockState=\"lsNoReadWrite\" DetailedLogFile=\"false\"", Range(7, 7)));
    ASSERT_EQ(Counts(locked, "ChangeDocumentLockState"), "1/0");
    const std::string lockDate = FileTime(
        Column(*database, (u"SELECT LOCKDATE FROM KNS_DEEDS WHERE DOCKEY='" + W(Key(7)) + u"'").c_str())
            .front());
    const std::string info = Info(kim, Key(7), " Extra=\"yes\"");
    EXPECT_NE(info.find("<LockInfo LockState=\"lsNoReadWrite\" DocKey=\"" + Key(7) +
                        "\" UserID=\"U-ADMIN\" LockDate=\"" + lockDate + "\"/>"),
              std::string::npos)
        << info << " " << lockDate;
}

TEST_F(AccessInfoTest, Rights)
{
    // The deeds' own permission entries for the users; a deed without one keeps the
    // table's default.
    Permit(Key(1), u"U-KIM", KelmarDef::Full);
    Permit(Key(2), u"U-KIM", KelmarDef::Write);
    Permit(Key(3), u"U-KIM", KelmarDef::Read);
    Permit(Key(3), u"U-ADMIN", KelmarDef::Full);
    Permit(Key(5), u"U-KIM", KelmarDef::None);
    struct Case
    {
        int number;
        std::string security;
    };
    const Case cases[] = {
        {1, "UserAccess=\"Full\" EveryoneAccess=\"Full\" CanChangePermission=\"true\""},
        // An entry that lets write lets read as well.
        {2, "UserAccess=\"Full\" EveryoneAccess=\"Full\" CanChangePermission=\"true\""},
        // Read alone.
        {3, "UserAccess=\"Read\" EveryoneAccess=\"Full\" CanChangePermission=\"false\""},
        {5, "UserAccess=\"None\" EveryoneAccess=\"Full\" CanChangePermission=\"false\""},
        {4, "UserAccess=\"Full\" EveryoneAccess=\"Full\" CanChangePermission=\"true\""},
        // No deed: a new document's rights, which do not include changing permissions.
        {99, "UserAccess=\"Full\" EveryoneAccess=\"Full\" CanChangePermission=\"false\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const std::string info = Info(kim, Key(c.number));
        EXPECT_NE(info.find("<LockInfo LockState=\"lsFree\"/>"), std::string::npos) << info;
        EXPECT_NE(info.find("<SecurityInfo " + c.security + "/>"), std::string::npos) << info;
    }
    EXPECT_EQ(Info(kim, "XYZ     00000001"),
              "4: The document definition 'XYZ' was not found in the definition file.");
    EXPECT_EQ(Info(kim, ""), "4: Missing attribute 'Key' for element 'Document'.");
}

// ---- document clients ------------------------------------------------------------------------

TEST_F(StateRequestsTest, GetDocumentClients)
{
    const LoggedOnClient kimAgain = LogOn(*server, u"U-KIM");
    const KelmarDef::DocKey seven(W(Key(7)));
    kim.token->RegisterDocumentClient(seven, KelmarDoc::dctEdit);
    admin.token->RegisterDocumentClient(seven, KelmarDoc::dctReadOnly);
    kimAgain.token->RegisterDocumentClient(seven, KelmarDoc::dctEdit);
    struct Case
    {
        std::string attributes;
        std::string answer;
    };
    const Case cases[] = {
        // Two sessions of "kim" edit the deed: one user.
        {"Key=\"" + Key(7) + "\" ClientType=\"dctEdit\"", "<Users>\r\n<User ID=\"U-KIM\"/>\r\n</Users>"},
        {"Key=\"" + Key(7) + "\" ClientType=\"dctReadOnly\"",
         "<Users>\r\n<User ID=\"U-ADMIN\"/>\r\n</Users>"},
        {"Key=\"" + Key(8) + "\" ClientType=\"dctAny\"", "<Users/>"},
        {"Key=\"" + Key(7) + "\"", "4: Attribute 'ClientType' of element 'Document' may not have value ''."},
        {"Key=\"" + Key(7) + "\" ClientType=\"edit\"",
         "4: Attribute 'ClientType' of element 'Document' may not have value 'edit'."},
        {"ClientType=\"dctAny\"", "4: Missing attribute 'Key' for element 'Document'."},
        {"Key=\"" + Key(7) + "\" ClientType=\"dctAny\" Extra=\"1\"",
         "4: Unrecognized attribute 'Extra' of 'Document' element."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const Answer answer = Send(kim, "GetDocumentClients", "<Document " + c.attributes + "/>");
        std::string got = answer.Header("X-Exception-Code") + ": " + answer.body;
        if (answer.status == 200) {
            const std::size_t begin = answer.body.find("<Users");
            const std::size_t close = answer.body.find("</Users>");
            got = close != std::string::npos
                      ? answer.body.substr(begin, close + 8 - begin)
                      : answer.body.substr(begin, answer.body.find("/>", begin) + 2 - begin);
        }
        EXPECT_EQ(got, c.answer) << answer.body;
    }
    // Every registering user once, the caller's own user included, in the registry's order.
    const Answer any =
        Send(kim, "GetDocumentClients", "<Document Key=\"" + Key(7) + "\" ClientType=\"dctAny\"/>");
    EXPECT_EQ(Count(any.body, "<User ID=\"U-KIM\"/>"), 1) << any.body;
    EXPECT_EQ(Count(any.body, "<User ID=\"U-ADMIN\"/>"), 1) << any.body;
    EXPECT_EQ(Count(any.body, "<User "), 2) << any.body;
    server->RemoveClientToken(kimAgain.token, true);
}

} // namespace
} // namespace KelmarNetSrvTest
