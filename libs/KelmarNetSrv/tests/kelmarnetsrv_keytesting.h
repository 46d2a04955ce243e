// What the tests of the key, field-value, lookup and count requests share, on every
// store (SQLite and PostgreSQL): a started DocumentServer on kelmarnetsrv_lists_defs.xml
// with deeds 3, 7 and 12 ("Deed A", "Deed B", "Deed B"), of which kim may read 3 and 12,
// the rows of the list table KNS_KINDS of the field DOC/KIND, kim's key range DOC 1 to
// 1000, and the cases each store must show.
#pragma once

#include "kelmarnetsrv_documenttesting.h"

#include <string>

namespace KelmarNetSrvTest {

class KeyServer : public DocumentServer
{
public:
    explicit KeyServer(const std::string& connectionString = std::string())
        : DocumentServer(connectionString, "kelmarnetsrv_lists_defs.xml")
    {}

    // Starts the server, its SQL switch as given, with the deeds, the list table and
    // kim's range (no key handed out yet).
    void StartWithDeeds(bool sqlRequests = false)
    {
        // The store's schema makes the list's table with columns of its own choice;
        // the rights table of the counts is the one the SQL store reads when present.
        for (const char16_t* row : {
                 u"DROP TABLE KNS_KINDS",
                 u"CREATE TABLE KNS_KINDS (ID VARCHAR(10), NAME VARCHAR(20), RANK INTEGER, IS_DEFAULT "
                 u"INTEGER)",
                 u"INSERT INTO KNS_KINDS VALUES ('K1', 'letter', 3, 0), ('K2', 'charter', 1, 1), "
                 u"('K3', 'map', 2, 1)",
                 u"CREATE TABLE EFFECTIVE_USER_PERMISSION (DOCKEY VARCHAR(40), USERID VARCHAR(38), "
                 u"PERMISSION "
                 u"INTEGER)",
                 u"INSERT INTO EFFECTIVE_USER_PERMISSION VALUES ('DOC     00000003', 'U-KIM', 1), "
                 u"('DOC     00000012', 'U-KIM', 3)",
                 u"INSERT INTO KEY_RANGES (USERID, BLOCKTYPE, MINKEY, MAXKEY, CURRENTKEY, ACTIVE, SUFFIX) "
                 u"VALUES ('U-KIM', 'DOC', 'DOC     00000001', 'DOC     00001000', ' ', 1, ' ')",
             })
            database->ExecuteCommand(String(row));
        server->SetSqlRequestsEnabled(sqlRequests);
        Start();
        Store(3, u"Deed A");
        Store(7, u"Deed B");
        Store(12, u"Deed B");
    }

    static std::string Key(int number)
    {
        return U8(KelmarDef::DocKey(u"DOC", W(std::to_string(number))).GetText());
    }
    // The element inside the answer's "Response", its lines joined without their
    // line ends and indentation; or "code: message" for a failure.
    static std::string Outcome(const Answer& answer)
    {
        if (answer.status != 200)
            return answer.Header("X-Exception-Code") + ": " + answer.body;
        std::string joined;
        std::size_t at = 0;
        while (at < answer.body.size()) {
            std::size_t end = answer.body.find("\r\n", at);
            if (end == std::string::npos)
                end = answer.body.size();
            std::string line = answer.body.substr(at, end - at);
            line.erase(0, line.find_first_not_of(' '));
            joined += line;
            at = end + 2;
        }
        const std::size_t begin = joined.find('>') + 1;
        const std::size_t close = joined.rfind("</Response>");
        return close == std::string::npos || begin > close ? joined : joined.substr(begin, close - begin);
    }
    // The value of the first attribute of the name in the text.
    static std::string Attribute(const std::string& text, const std::string& name)
    {
        const std::size_t start = text.find(" " + name + "=\"");
        if (start == std::string::npos)
            return std::string();
        const std::size_t begin = start + name.size() + 3;
        return text.substr(begin, text.find('"', begin) - begin);
    }
    std::string Ask(const LoggedOnClient& client, const std::string& type, const std::string& body) const
    {
        return Outcome(Send(client, type, body));
    }
    // "CURRENTKEY" of kim's one range as stored.
    std::string StoredCurrentKey() const
    {
        const Lines rows = Column(*database, u"SELECT CURRENTKEY FROM KEY_RANGES WHERE USERID = 'U-KIM'");
        return rows.size() == 1 ? rows[0] : "<" + std::to_string(rows.size()) + " rows>";
    }
    void SetStoredCurrentKey(int number) const
    {
        database->ExecuteCommand(String(u"UPDATE KEY_RANGES SET CURRENTKEY = '") + W(Key(number)) +
                                 u"' WHERE USERID = 'U-KIM'");
    }
    static std::string Range(int current, bool active = true)
    {
        return "<Range MinKey=\"" + Key(1) + "\" MaxKey=\"" + Key(1000) + "\" CurrentKey=\"" +
               (current ? Key(current) : std::string()) + "\" Active=\"" + (active ? "true" : "false") +
               "\"/>";
    }
    static std::string CountQuery(const std::string& attributes, const std::string& inside)
    {
        return "<Query Type=\"DocumentSelectQuery\" DocAdditionCriterion=\"dacIgnoreLockState\" " +
               attributes + ">" + inside + "</Query>";
    }
};

class KeyCases
{
public:
    explicit KeyCases(KeyServer& store) : s(store) {}

    // The greatest and least key of the deeds, with and without documents matching.
    void MaxAndMinKeys()
    {
        EXPECT_EQ(s.Ask(s.kim, "GetDocumentMaxKey", "<GetDocumentKey DocumentDefID=\"DOC\"/>"),
                  "<GetDocumentKey DocKey=\"" + s.Key(12) + "\"/>");
        EXPECT_EQ(s.Ask(s.kim, "GetDocumentMinKey", "<GetDocumentKey DocumentDefID=\"DOC\"/>"),
                  "<GetDocumentKey DocKey=\"" + s.Key(3) + "\"/>");
        s.database->ExecuteCommand(String(u"DELETE FROM KNS_DEEDS"));
        EXPECT_EQ(s.Ask(s.kim, "GetDocumentMaxKey", "<GetDocumentKey DocumentDefID=\"DOC\"/>"),
                  "<GetDocumentKey DocKey=\"\"/>");
    }

    // Ranges in turn from kim's range, after the keys the stored deeds carry (the
    // save of deed 12 moved the current key there); the stored current key follows.
    // The key service reserves one key at a time, so a range holds one key.
    void KeyRangesInTurn()
    {
        const auto range = [&](int number) {
            return "<KeyRange Value=\"" + s.Key(number) + "\" Value2=\"" + s.Key(number) + "\"/>";
        };
        EXPECT_EQ(s.Ask(s.kim, "GetKeyRange", "<GetKeyRange Type=\"DOC\" Count=\"10\"/>"), range(13));
        EXPECT_EQ(s.Ask(s.kim, "GetKeyRange", "<GetKeyRange Type=\"DOC\" Count=\"10\"/>"), range(14));
        // Without a count: one key.
        EXPECT_EQ(s.Ask(s.kim, "GetKeyRange", "<GetKeyRange Type=\"DOC\"/>"), range(15));
        EXPECT_EQ(s.StoredCurrentKey(), s.Key(15));
    }

    // A merge keeps a stored current key against an older client key and takes a
    // newer one; the client's "Active" is not taken over.
    void MergeNeverMovesACurrentKeyBack()
    {
        s.SetStoredCurrentKey(50);
        const std::string merged = "<MergeUserKeyRanges Result=\"true\"><Range MinKey=\"" + s.Key(1) +
                                   "\" MaxKey=\"" + s.Key(1000) + "\" CurrentKey=\"";
        EXPECT_EQ(s.Ask(s.kim, "MergeUserKeyRanges",
                        "<MergeUserKeyRanges>" + s.Range(40, false) + "</MergeUserKeyRanges>"),
                  merged + s.Key(50) + "\" Active=\"true\"/></MergeUserKeyRanges>");
        EXPECT_EQ(s.StoredCurrentKey(), s.Key(50));
        EXPECT_EQ(s.Ask(s.kim, "MergeUserKeyRanges",
                        "<MergeUserKeyRanges>" + s.Range(60) + "</MergeUserKeyRanges>"),
                  merged + s.Key(60) + "\" Active=\"true\"/></MergeUserKeyRanges>");
        EXPECT_EQ(s.StoredCurrentKey(), s.Key(60));
    }

    // The count of a select query with a condition on one column, as SQL counts it
    // with the rights of the counting user: kim reads 3 and 12; "Any" from kim counts
    // by "Read", from an administrator every deed.
    void CountsAsSqlCounts()
    {
        const std::string filter = "<DocumentSelectQuery DocumentDefID=\"DOC\"><Filter SQL=\"DOCTITLE = ?\">"
                                   "<Param Name=\"T\" Type=\"String\" Value=\"Deed B\"/></Filter>"
                                   "</DocumentSelectQuery>";
        EXPECT_EQ(Column(*s.database,
                         u"SELECT COUNT(*) FROM KNS_DEEDS WHERE DOCTITLE = 'Deed B' AND DOCKEY IN "
                         u"(SELECT DOCKEY FROM EFFECTIVE_USER_PERMISSION WHERE USERID = 'U-KIM' "
                         u"AND PERMISSION IN (1, 3))"),
                  Lines{"1"});
        EXPECT_EQ(s.Ask(s.kim, "GetDocumentCountEx",
                        "<GetDocumentCountEx>" + s.CountQuery("AccessRight=\"Read\"", filter) +
                            "</GetDocumentCountEx>"),
                  "<GetDocumentCountEx Count=\"1\"/>");
        const std::string any =
            s.CountQuery("AccessRight=\"Any\"", "<DocumentSelectQuery DocumentDefID=\"DOC\"/>");
        EXPECT_EQ(s.Ask(s.kim, "GetDocumentCountEx", any), "<GetDocumentCountEx Count=\"2\"/>");
        EXPECT_EQ(s.Ask(s.admin, "GetDocumentCountEx", any), "<GetDocumentCountEx Count=\"3\"/>");
    }

private:
    KeyServer& s;
};

} // namespace KelmarNetSrvTest
