// The history requests over real HTTP on loopback, against a started server on an
// SQLite store whose documents hold snapshots, with two logged-on clients ("kim", and
// "admin" an administrator).
#include "kelmarnetsrv_historytesting.h"

#include <Tablora_ConnectionPool.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace KelmarNetSrvTest {
namespace {

class HistoryRequestsTest : public ::testing::Test, public HistoryServer
{
protected:
    HistoryRequestsTest() { StartWithHistory(); }

    HistoryCases cases{*this};

    Answer Infos(const LoggedOnClient& client, const std::string& attributes) const
    {
        return Send(client, "GetHistoryInfos",
                    "<GetHistoryInfos DocKey=\"" + Deed(1) + "\"" + attributes + "/>");
    }
    // The names of the first `element`'s attributes, in order.
    static Lines AttributeNames(const std::string& body, const std::string& element)
    {
        Lines names;
        const std::size_t at = body.find("<" + element + " ");
        if (at == std::string::npos)
            return names;
        const std::string tag = body.substr(at, body.find('>', at) - at);
        const std::regex pattern(" ([A-Za-z]+)=\"");
        for (std::sregex_iterator it(tag.begin(), tag.end(), pattern), end; it != end; ++it)
            names.push_back((*it)[1]);
        return names;
    }
};

TEST_F(HistoryRequestsTest, CountTheSnapshots)
{
    cases.CountTheSnapshots();
}

TEST_F(HistoryRequestsTest, ClearAsAdministratorOnly)
{
    cases.ClearAsAdministratorOnly();
}

// Infos and blobs list the snapshots oldest first, or newest first with
// "ReverseOrder"; a snapshot is found at its exact date only.
TEST_F(HistoryRequestsTest, ListAndFindSnapshotsByKey)
{
    const Lines ids = SnapshotIDs("KNS_DEEDS", Deed(1));
    ASSERT_EQ(ids.size(), 3u);
    const Lines reversed(ids.rbegin(), ids.rend());
    struct Case
    {
        std::string attributes;
        Lines ids;
    };
    const Case orders[] = {{"", ids},
                           {" ReverseOrder=\"\"", ids},
                           {" ReverseOrder=\"no\"", ids},
                           {" ReverseOrder=\"yes\"", reversed},
                           {" ReverseOrder=\"1\"", reversed}};
    for (const Case& c : orders) {
        SCOPED_TRACE(c.attributes);
        const Answer infos = Infos(kim, c.attributes);
        EXPECT_EQ(infos.body.find("<HistoryInfos>"), infos.body.find('>') + 3) << infos.body;
        EXPECT_EQ(Attributes(infos.body, "Info", "ID"), c.ids) << infos.body;
        EXPECT_EQ(AttributeNames(infos.body, "Info"), (Lines{"ID", "Date"}));
        const Answer blobs =
            Send(kim, "GetHistoryBlobs", "<GetHistoryBlobs DocKey=\"" + Deed(1) + "\"" + c.attributes + "/>");
        EXPECT_EQ(Attributes(blobs.body, "Blob", "ID"), c.ids) << blobs.body;
    }
    EXPECT_EQ(Outcome(Infos(kim, " ReverseOrder=\"maybe\"")),
              "4: Attribute 'ReverseOrder' of element 'GetHistoryInfos' may not have value 'maybe'.");
    EXPECT_EQ(Outcome(Send(kim, "GetHistoryInfos", "<GetHistoryInfos DocKey=\"" + Deed(9) + "\"/>")),
              "<Response Result=\"Success\">\r\n<HistoryInfos/>\r\n</Response>");

    const Lines dates = SnapshotDates(Deed(1));
    ASSERT_EQ(dates.size(), 3u);
    const Answer found =
        Send(kim, "GetHistoryBlob", "<GetHistoryBlob DocKey=\"" + Deed(1) + "\" Date=\"" + dates[1] + "\"/>");
    EXPECT_EQ(Attribute(found.body, "GetHistoryBlob", "Found"), "true") << found.body;
    EXPECT_EQ(AttributeNames(found.body, "Blob"),
              (Lines{"ID", "Title", "CrDate", "CreatorID", "ChDate", "ChangerID", "OwnerID", "BlobEncoding",
                     "BlobLength", "Date", "UserID", "UserName", "DocumentStatus"}));
    EXPECT_EQ(Attribute(found.body, "Blob", "ID"), ids[1]);
    EXPECT_EQ(Attribute(found.body, "Blob", "Title"), "DOC 1 v1");
    EXPECT_EQ(Attribute(found.body, "Blob", "Date"), dates[1]);
    EXPECT_EQ(Attribute(found.body, "Blob", "UserName"), "admin");
    EXPECT_EQ(Attribute(found.body, "Blob", "CreatorID"), "U-ADMIN");
    EXPECT_EQ(Attribute(found.body, "Blob", "BlobEncoding"), "XMLUTF8");
    EXPECT_EQ(Attribute(found.body, "Blob", "DocumentStatus"), "dsReviewed");
    EXPECT_EQ(
        Attribute(found.body, "Blob", "BlobLength"),
        Column(*database, W("SELECT BLOBLEN FROM KNS_DEEDS_HIST WHERE ID='" + ids[1] + "'").c_str())[0]);

    const Answer missed = Send(kim, "GetHistoryBlob",
                               "<GetHistoryBlob DocKey=\"" + Deed(1) + "\" Date=\"1/1/2020 10:00:00\"/>");
    EXPECT_EQ(Outcome(missed),
              "<Response Result=\"Success\">\r\n<GetHistoryBlob Found=\"false\"/>\r\n</Response>");
}

// By id: the snapshot in the key form, and its stored bytes as hexadecimal text.
TEST_F(HistoryRequestsTest, FindSnapshotsAndTheirBytesByID)
{
    const Lines ids = SnapshotIDs("KNS_DEEDS", Deed(2));
    ASSERT_EQ(ids.size(), 3u);
    const std::string unknown = U8(Vexbind::COMID::Generate().GetString());
    const Answer missed = Send(kim, "FindHistoryBlobByID",
                               "<FindHistoryBlobByID BaseTableName=\"KNS_DEEDS\" ID=\"" + unknown + "\"/>");
    EXPECT_EQ(Outcome(missed),
              "<Response Result=\"Success\">\r\n<FindHistoryBlobByID Found=\"false\"/>\r\n</Response>");
    // The table name compares as the catalogue compares names.
    const Answer found = Send(kim, "FindHistoryBlobByID",
                              "<FindHistoryBlobByID BaseTableName=\"kns_deeds\" ID=\"" + ids[0] + "\"/>");
    EXPECT_EQ(Attribute(found.body, "FindHistoryBlobByID", "Found"), "true") << found.body;
    const Lines names = AttributeNames(found.body, "Blob");
    ASSERT_EQ(names.size(), 13u) << found.body;
    EXPECT_EQ(names[0], "DocKey");
    EXPECT_EQ(Attribute(found.body, "Blob", "DocKey"), Deed(2));
    EXPECT_EQ(Attribute(found.body, "Blob", "Title"), "DOC 2 v0");

    const auto bytes = [&](const std::string& id) {
        return Send(kim, "GetHistoryBlobBytes",
                    "<GetHistoryBlobBytes BaseTableName=\"KNS_DEEDS\" ID=\"" + id + "\"/>");
    };
    const std::string stored =
        Column(*database, W("SELECT hex(BLOB) FROM KNS_DEEDS_HIST WHERE ID='" + ids[1] + "'").c_str())[0];
    std::string value = Attribute(bytes(ids[1]).body, "Bytes", "Value");
    value.erase(std::remove_if(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n'; }),
                value.end());
    EXPECT_EQ(value, stored);

    // 71 bytes: 140 digits, the line end, 2 digits.
    std::string hex;
    for (int i = 0; i < 71; ++i)
        hex += "0123456789ABCDEF"[i % 16] + std::string(1, "FEDCBA9876543210"[i % 16]);
    database->ExecuteCommand(W("UPDATE KNS_DEEDS_HIST SET BLOB=X'" + hex + "' WHERE ID='" + ids[2] + "'"));
    const Answer seventyOne = bytes(ids[2]);
    EXPECT_EQ(Attribute(seventyOne.body, "GetHistoryBlobBytes", "Found"), "true");
    const std::string digits = Attribute(seventyOne.body, "Bytes", "Value");
    const std::size_t lineEnd = digits.find_first_of("\r\n");
    EXPECT_EQ(lineEnd, 140u) << digits;
    EXPECT_EQ(digits.substr(0, 140), hex.substr(0, 140));
    EXPECT_EQ(digits.substr(digits.find_last_of("\r\n") + 1), hex.substr(140));
    EXPECT_LE(digits.size(), 144u);

    EXPECT_EQ(Outcome(bytes(unknown)),
              "<Response Result=\"Success\">\r\n<GetHistoryBlobBytes Found=\"false\"/>\r\n</Response>");
}

// What the body readers accept and refuse.
TEST_F(HistoryRequestsTest, Bodies)
{
    const std::string deed = Deed(1);
    struct Case
    {
        std::string type;
        std::string body;
        std::string outcome; // "code: text", or the "Count" of a count
    };
    const Case cases[] = {
        {"ClearHistoryBeforeDate", "<ClearHistoryBeforeDate TableName=\"KNS_DEEDS\"/>",
         "4: Missing attribute 'Date' for element 'ClearHistoryBeforeDate'."},
        {"ClearHistoryBeforeDate", "<ClearHistoryBeforeDate Date=\"\"/>",
         "4: Missing attribute 'Date' for element 'ClearHistoryBeforeDate'."},
        {"ClearHistoryBeforeDate", "<ClearHistoryBeforeDate Date=\"31. Dezember 2026\"/>",
         "4: Attribute 'Date' of element 'ClearHistoryBeforeDate' may not have value '31. Dezember 2026'."},
        {"GetHistoryBlob", "<GetHistoryBlob DocKey=\"" + deed + "\" Date=\"gestern\"/>",
         "4: Attribute 'Date' of element 'GetHistoryBlob' may not have value 'gestern'."},
        // "DocKey" is checked before "Date", "BaseTableName" before "ID".
        {"GetHistoryBlob", "<GetHistoryBlob/>",
         "4: Missing attribute 'DocKey' for element 'GetHistoryBlob'."},
        {"GetHistoryBlob", "<GetHistoryBlob DocKey=\"" + deed + "\"/>",
         "4: Missing attribute 'Date' for element 'GetHistoryBlob'."},
        {"FindHistoryBlobByID", "<FindHistoryBlobByID/>",
         "4: Missing attribute 'BaseTableName' for element 'FindHistoryBlobByID'."},
        {"GetHistoryBlobBytes", "<GetHistoryBlobBytes BaseTableName=\"KNS_DEEDS\"/>",
         "4: Missing attribute 'ID' for element 'GetHistoryBlobBytes'."},
        {"GetDocumentHistoryCount", "<GetDocumentHistoryCount/>",
         "4: Missing attribute 'DocKey' for element 'GetDocumentHistoryCount'."},
        {"GetHistoryInfos", "<GetHistoryInfos DocKey=\"" + deed + "\" TableName=\"KNS_DEEDS\"/>",
         "4: Unrecognized attribute 'TableName' of 'GetHistoryInfos' element."},
        {"GetHistoryInfos",
         "<GetHistoryInfos DocKey=\"" + deed + "\"><GetHistoryInfos DocKey=\"" + deed +
             "\"/></GetHistoryInfos>",
         "4: Element 'GetHistoryInfos' must be a root element."},
        {"ClearHistory", "<ClearHistory><Table/></ClearHistory>", "4: Unrecognized element 'Table'."},
        {"GetDocumentHistoryCount", "<GetHistoryInfos DocKey=\"" + deed + "\"/>",
         "4: Unrecognized element 'GetHistoryInfos'."},
        {"GetDocumentHistoryCount", "<GetDocumentHistoryCount DocKey=\"WILL    00000001\"/>",
         "4: The document definition 'WILL' was not found in the definition file."},
        {"GetHistoryBlobs", "<GetHistoryBlobs DocKey=\"WILL    00000001\"/>",
         "4: The document definition 'WILL' was not found in the definition file."},
        {"GetDocumentHistoryCount", "<GetDocumentHistoryCount DocKey=\"" + Key(u"NOTE", 1) + "\"/>", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const Answer answer = Send(admin, c.type, c.body);
        const std::string got = answer.status == 200
                                    ? Attribute(answer.body, "GetDocumentHistoryCount", "Count")
                                    : Outcome(answer);
        EXPECT_EQ(got, c.outcome) << answer.body;
    }
    EXPECT_EQ(Snapshots("KNS_DEEDS"), 9u);

    // A "ClearHistory" nested in one is read like it: the inner "TableName" counts.
    EXPECT_EQ(Outcome(Send(admin, "ClearHistory",
                           "<ClearHistory TableName=\"KNS_NOTES\"><ClearHistory TableName=\"KNS_DEEDS\"/>"
                           "</ClearHistory>")),
              kEmptyHistoryAnswer);
    EXPECT_EQ(Snapshots("KNS_DEEDS"), 0u);
    EXPECT_EQ(Snapshots("KNS_NOTES"), 3u);
}

// Snapshots are old versions of their documents: a client barred from reading a
// document reads nothing of its history, whether asked by key or by a snapshot's id.
TEST_F(HistoryRequestsTest, KimReadsNoHistoryOfADocumentSheMayNotRead)
{
    Permit(Deed(2), u"U-KIM", KelmarDef::None);
    const Lines ids = SnapshotIDs("KNS_DEEDS", Deed(2));
    ASSERT_EQ(ids.size(), 3u);
    const Lines dates = SnapshotDates(Deed(2));
    ASSERT_EQ(dates.size(), 3u);
    const std::string key = "DocKey=\"" + Deed(2) + "\"";
    const std::pair<std::string, std::string> requests[] = {
        {"GetDocumentHistoryCount", "<GetDocumentHistoryCount " + key + "/>"},
        {"GetHistoryInfos", "<GetHistoryInfos " + key + "/>"},
        {"GetHistoryBlobs", "<GetHistoryBlobs " + key + "/>"},
        {"GetHistoryBlob", "<GetHistoryBlob " + key + " Date=\"" + dates[0] + "\"/>"},
        {"FindHistoryBlobByID", "<FindHistoryBlobByID BaseTableName=\"KNS_DEEDS\" ID=\"" + ids[0] + "\"/>"},
        {"GetHistoryBlobBytes", "<GetHistoryBlobBytes BaseTableName=\"KNS_DEEDS\" ID=\"" + ids[0] + "\"/>"},
    };
    for (const auto& [type, body] : requests) {
        SCOPED_TRACE(type);
        const Answer refused = Send(kim, type, body);
        EXPECT_EQ(refused.status, 500);
        EXPECT_EQ(refused.body,
                  "User 'kim' has no permissions to read DOC-document with key 'DOC     00000002'.");
        const Answer allowed = Send(admin, type, body);
        EXPECT_EQ(allowed.status, 200) << allowed.body;
        EXPECT_EQ(allowed.body.find("Found=\"false\""), std::string::npos) << allowed.body;
    }
    EXPECT_EQ(Count(kim, Deed(1)), "3");
}

// A table name from a client must be a document table's: anything else is refused
// before any statement runs (the SQL log stays as it was).
TEST_F(HistoryRequestsTest, TableNamesMustBeDocumentTables)
{
    const std::string id = SnapshotIDs("KNS_DEEDS", Deed(1))[0];
    const std::filesystem::path log = folder.Path("sql.log");
    server->Stop();
    server->_SetSQLLogEnable(true);
    server->_SetSQLLogFileName(W(log.string()));
    Start();
    const Holdwell::CoPtr<Tablora::IConnectionPool> pool =
        server->GetSession_()->GetConnectionService_()->GetConnectionPool();
    const std::filesystem::path written = U8(pool->GetEffectiveLogFileName());
    ASSERT_FALSE(written.empty());
    const auto logged = [&] {
        pool->FlushLogFile();
        std::ifstream in(written, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(Count(admin, Deed(1)), "3");
    EXPECT_NE(logged(), "") << "the log records the statements of the history";
    struct Case
    {
        std::string type;
        std::string body;
        std::string table;
    };
    const Case cases[] = {
        {"FindHistoryBlobByID", "<FindHistoryBlobByID BaseTableName=\"USERS\" ID=\"" + id + "\"/>", "USERS"},
        {"GetHistoryBlobBytes",
         "<GetHistoryBlobBytes BaseTableName=\"KNS_DEEDS_HIST; DROP TABLE KNS_DEEDS\" ID=\"" + id + "\"/>",
         "KNS_DEEDS_HIST; DROP TABLE KNS_DEEDS"},
        {"GetHistoryBlobBytes", "<GetHistoryBlobBytes BaseTableName=\"KNS_DEEDS_HIST\" ID=\"" + id + "\"/>",
         "KNS_DEEDS_HIST"},
        {"ClearHistory", "<ClearHistory TableName=\"USERS\"/>", "USERS"},
        {"ClearHistoryBeforeDate", "<ClearHistoryBeforeDate Date=\"1/1/2100\" TableName=\"sqlite_master\"/>",
         "sqlite_master"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const std::string before = logged();
        EXPECT_EQ(Outcome(Send(admin, c.type, c.body)),
                  "18: Table '" + c.table + "' of request '" + c.type +
                      "' is not a table of the server's definition sets.");
        EXPECT_EQ(logged(), before);
    }
    EXPECT_EQ(Snapshots("KNS_DEEDS"), 9u);
    EXPECT_EQ(Keys().size(), 4u);
    EXPECT_EQ(Column(*database, u"SELECT NAME FROM USERS ORDER BY NAME"), (Lines{"admin", "clerk", "kim"}));
}

} // namespace
} // namespace KelmarNetSrvTest
