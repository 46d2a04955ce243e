// What the tests of the history requests share, on every store (SQLite and
// PostgreSQL): a started server on the definitions of kelmarnetsrv_history_defs.xml
// whose deeds 1 to 3 and note 1 were stored and then saved three times more (three
// snapshots each), deed 9 and map 1 stored once (none); the maps' history table is
// dropped before the server starts. Every save is the server's own logon's ("admin").
#pragma once

#include "kelmarnetsrv_batchtesting.h"

#include <chrono>
#include <regex>
#include <string>
#include <thread>

namespace KelmarNetSrvTest {

class HistoryServer : public DocumentServer
{
public:
    explicit HistoryServer(const std::string& connectionString = std::string())
        : DocumentServer(connectionString, "kelmarnetsrv_history_defs.xml")
    {}

    void StartWithHistory()
    {
        database->ExecuteCommand(String(u"DROP TABLE KNS_MAPS_HIST"));
        Start();
        for (int number = 1; number <= 3; ++number)
            Save(u"DOC", number, 4);
        Save(u"NOTE", 1, 4);
        Save(u"DOC", 9, 1);
        Save(u"MAP", 1, 1);
    }

    static std::string Key(const char16_t* type, int number)
    {
        return U8(KelmarDef::DocKey(type, W(std::to_string(number))).GetText());
    }
    static std::string Deed(int number) { return Key(u"DOC", number); }

    // The document stored, then saved again `times` - 1 times, each version titled
    // "<type> <number> v<version>" and "dsReviewed". The snapshots' dates are a few milliseconds apart.
    void Save(const char16_t* type, int number, int times) const
    {
        const Holdwell::CoPtrC<KelmarDef::IDocumentDef> def = server->GetDocumentDef(type);
        const KelmarDef::DocKey key(type, W(std::to_string(number)));
        for (int version = 0; version < times; ++version) {
            const Tablora::ReserveConnectionForThread reservation(Provider());
            KelmarDoc::PersistentDocumentPtr document;
            if (version == 0) {
                document = server->GetSession()->CreateDocument(def, key);
                document->GetRootBlock()->CreateChildField(u"TITLE", String());
            } else {
                document = Service()->CreateDocument();
                document->SetMayAddToDocumentPool(false);
                EXPECT_TRUE(document->LoadByKey(def, key, {}));
            }
            document->GetRootBlock()->SetChildFieldValue(
                u"TITLE", String(type) + W(" " + std::to_string(number) + " v" + std::to_string(version)));
            document->SetDocumentStatus(KelmarDoc::dsReviewed);
            document->Save(Markwell::XMLUTF8);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // The ids of a document's snapshots, oldest first, as the history table holds them.
    Lines SnapshotIDs(const char* table, const std::string& key) const
    {
        return Column(*database, W(std::string("SELECT ID FROM ") + table + "_HIST WHERE DOCKEY='" + key +
                                   "' ORDER BY SNAPSHOTDATE")
                                     .c_str());
    }
    std::size_t Snapshots(const char* table) const
    {
        return Column(*database, W(std::string("SELECT ID FROM ") + table + "_HIST").c_str()).size();
    }

    // The answer's body, or "code: text" for a failure.
    static std::string Outcome(const Answer& answer)
    {
        return answer.status == 200 ? answer.body : answer.Header("X-Exception-Code") + ": " + answer.body;
    }
    static std::string Attribute(const std::string& body, const std::string& element, const std::string& name)
    {
        return BatchServer::Attribute(body, element, name);
    }
    // The values of an attribute on every `element` of the body, in order.
    static Lines Attributes(const std::string& body, const std::string& element, const std::string& name)
    {
        Lines values;
        const std::regex pattern("<" + element + " [^>]*?\\b" + name + "=\"([^\"]*)\"");
        for (std::sregex_iterator it(body.begin(), body.end(), pattern), end; it != end; ++it)
            values.push_back((*it)[1]);
        return values;
    }
    // The snapshot dates of a document as "GetHistoryInfos" answers them, oldest first.
    Lines SnapshotDates(const std::string& key) const
    {
        return Attributes(Send(admin, "GetHistoryInfos", "<GetHistoryInfos DocKey=\"" + key + "\"/>").body,
                          "Info", "Date");
    }
    std::string Count(const LoggedOnClient& client, const std::string& key) const
    {
        const Answer answer =
            Send(client, "GetDocumentHistoryCount", "<GetDocumentHistoryCount DocKey=\"" + key + "\"/>");
        return answer.status == 200 ? Attribute(answer.body, "GetDocumentHistoryCount", "Count")
                                    : Outcome(answer);
    }
};

inline const std::string kEmptyHistoryAnswer = "<Response Result=\"Success\">\r\n</Response>";

class HistoryCases
{
public:
    explicit HistoryCases(HistoryServer& store) : s(store) {}

    // A snapshot keeps the stored row before each update; the first insert takes none.
    void CountTheSnapshots()
    {
        EXPECT_EQ(s.Count(s.kim, s.Deed(1)), "3");
        EXPECT_EQ(s.Count(s.admin, s.Key(u"NOTE", 1)), "3");
        EXPECT_EQ(s.Count(s.kim, s.Deed(9)), "0");
        EXPECT_EQ(s.Count(s.kim, s.Key(u"MAP", 1)), "0");
        EXPECT_EQ(s.Snapshots("KNS_DEEDS"), 9u);
    }

    // Clearing is an administrator's; "ClearHistoryBeforeDate" keeps the snapshots
    // taken at or after the date, "ClearHistory" of a table without history table
    // does nothing, and without "TableName" it empties every history table.
    void ClearAsAdministratorOnly()
    {
        const Lines dates = s.SnapshotDates(s.Deed(1));
        ASSERT_EQ(dates.size(), 3u);
        const std::string refused = "18: Request '%' may only be sent by an administrator.";
        for (const std::string type : {"ClearHistory", "ClearHistoryBeforeDate"}) {
            const std::string body = type == "ClearHistory"
                                         ? "<ClearHistory/>"
                                         : "<ClearHistoryBeforeDate Date=\"" + dates[2] + "\"/>";
            EXPECT_EQ(HistoryServer::Outcome(s.Send(s.kim, type, body)),
                      std::regex_replace(refused, std::regex("%"), type));
        }
        EXPECT_EQ(s.Snapshots("KNS_DEEDS"), 9u);
        EXPECT_EQ(s.Snapshots("KNS_NOTES"), 3u);

        EXPECT_EQ(HistoryServer::Outcome(
                      s.Send(s.admin, "ClearHistoryBeforeDate",
                             "<ClearHistoryBeforeDate Date=\"" + dates[1] + "\" TableName=\"KNS_DEEDS\"/>")),
                  kEmptyHistoryAnswer);
        EXPECT_EQ(s.Count(s.admin, s.Deed(1)), "2");
        EXPECT_EQ(s.Snapshots("KNS_DEEDS"), 8u);
        EXPECT_EQ(s.Snapshots("KNS_NOTES"), 3u);

        EXPECT_EQ(
            HistoryServer::Outcome(s.Send(s.admin, "ClearHistory", "<ClearHistory TableName=\"KNS_MAPS\"/>")),
            kEmptyHistoryAnswer);
        EXPECT_EQ(s.Snapshots("KNS_DEEDS"), 8u);

        EXPECT_EQ(HistoryServer::Outcome(s.Send(s.admin, "ClearHistory", "<ClearHistory/>")),
                  kEmptyHistoryAnswer);
        EXPECT_EQ(s.Snapshots("KNS_DEEDS"), 0u);
        EXPECT_EQ(s.Snapshots("KNS_NOTES"), 0u);
        EXPECT_EQ(s.Count(s.kim, s.Deed(2)), "0");
        EXPECT_EQ(s.Keys().size(), 4u) << "the documents stay";
    }

private:
    HistoryServer& s;
};

} // namespace KelmarNetSrvTest
