// What the key-generator tests share on SQLite and on the PostgreSQL test server: an
// environment with the test's connection and a user service (U-ANNA is "Anna Berg"),
// the tables KEY_RANGES and RETURNED_KEY_RANGES as the schema generation writes them
// for the dialect, rows written and read as text, and the checks of several sessions
// that draw keys from one database at the same time.
#pragma once

#include "kelmardb_savetesting.h"

#include "history/kelmardb_keygenerators.h"

#include <kelmardb_keygenerators.h>
#include <kelmardb_localdatabase.h>

#include <kelmar/testing/TreePaths.h>
#include <kelmar/testing/UserStore.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string>

namespace KelmarDBTest {

using OpenConnection = std::function<Holdwell::CoPtr<Tablora::IConnection>()>;

// "DOC     000000nn"
inline std::string DocKeyText(int number)
{
    std::string digits = std::to_string(number);
    return "DOC     " + std::string(8 - digits.size(), '0') + digits;
}

inline KelmarUser::UserID Uid(const char16_t* id)
{
    return KelmarUser::UserID(String(id));
}

inline String Wide(const std::string& text)
{
    return String(text.c_str());
}

// The session's services as the generators use them: the connection provider over
// one connection and the user service.
class KeyEnvironment : public KelmarTest::Environment, public Tablora::IConnectionProvider
{
public:
    using KelmarTest::Environment::AddRef;
    using KelmarTest::Environment::QueryInterface;
    using KelmarTest::Environment::Release;

    Holdwell::CoPtr<Tablora::IConnection> GetConnection() const override { return connection; }
    void ReleaseConnectionForThread() override {}
    void ReserveConnectionForThread() override {}

    HRESULT GetService(REFIID iid, void** service) override
    {
        if (IsEqualGUID(iid, uuidT<Tablora::IConnectionProvider>::uuid()))
            return QueryInterface(iid, service);
        return KelmarTest::Environment::GetService(iid, service);
    }

    Holdwell::CoPtr<Tablora::IConnection> connection;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<Tablora::IConnectionProvider>(iid, this, object))
            return S_OK;
        return KelmarTest::Environment::QueryInterface_(iid, object);
    }
};

// One session's environment over `connection`, with its users.
class KeySession
{
public:
    explicit KeySession(Holdwell::CoPtr<Tablora::IConnection> connection)
        : environment(new Holdwell::UnknownImplT<KeyEnvironment>),
          users(new Holdwell::UnknownImplT<KelmarTest::FakeBackEnd>)
    {
        environment->connection = std::move(connection);
        users->users.push_back(KelmarTest::MakeRow({{u"ID", u"U-ANNA"}, {u"NAME", u"Anna Berg"}}));
        users->users.push_back(KelmarTest::MakeRow({{u"ID", u"U-KIM"}, {u"NAME", u"Kim"}}));
        environment->SetUserService(KelmarUser::CreateUserService(
            environment.Get(), Holdwell::CoPtr<KelmarUser::IUserServiceImpl>(users)));
    }
    ~KeySession() { environment->SetUserService({}); }
    KeySession(const KeySession&) = delete;
    KeySession& operator=(const KeySession&) = delete;

    Holdwell::CoPtr<KelmarDoc::ISegmentKeyGenerator> MultiUser(bool reserves = false,
                                                               const char16_t* blockType = u"DOC")
    {
        return KelmarDB::CreateDBMultiUserKeyGenerator(environment.Get(), blockType, reserves);
    }
    Holdwell::CoPtr<KelmarDoc::ISegmentKeyGenerator> Common(bool reserves = false,
                                                            const char16_t* blockType = u"DOC")
    {
        return KelmarDB::CreateDBCommonKeyGenerator(environment.Get(), blockType, reserves);
    }
    Tablora::IConnection& Connection() const { return *environment->connection; }

    Holdwell::CoPtr<KeyEnvironment> environment;
    Holdwell::CoPtr<KelmarTest::FakeBackEnd> users;
};

// The statements of the generated schema that make the key-range tables (by default
// the two of the generators), in the dialect of the stylesheet ("sqlite.xsl",
// "postgresql.xsl"), table names in braces.
inline std::vector<String> KeyRangeTablesScript(const char* stylesheet,
                                                const std::vector<std::string>& tables = {
                                                    "{KEY_RANGES}", "{RETURNED_KEY_RANGES}"})
{
    const String script = KelmarDB_MSAccessHelpers::GenerateSQLSchema(
        KelmarDB_MSAccessHelpers::GenerateXMLSchema(
            LoadDefinitions(), ReadDefinitions("schemagen_storage.xml"), u"docstore.xml", u""),
        Wide(KelmarTest::TreePath(KELMARDB_STYLESHEETS) + "/" + stylesheet));
    std::vector<String> wanted;
    for (const String& statement : KelmarDB_MSAccessHelpers::SplitSqlScript(script)) {
        const std::string text = Text(statement);
        for (const std::string& table : tables)
            if (text.find(table) != std::string::npos) {
                wanted.push_back(statement);
                break;
            }
    }
    return wanted;
}

// The two tables and KG_DRAWN, where the tests write the keys drawn.
inline void MakeKeyRangeTables(Tablora::IConnection& connection, const std::vector<String>& script)
{
    for (const String& statement : script) {
        const auto command = connection.CreateCommand();
        command->SetTemplateCommandText(statement);
        command->Execute();
    }
    connection.ExecuteCommand(String(u"CREATE TABLE KG_DRAWN (DRAWN VARCHAR(50) NOT NULL PRIMARY KEY)"));
    connection.QueryDBSchema();
}

// A KEY_RANGES row of block type DOC; a null current key is written as NULL.
inline void AddRange(Tablora::IConnection& connection, const char16_t* user, const std::string& minKey,
                     const std::string& maxKey, const char* currentKey, int active = 1)
{
    using Value = Tablora::IParameters::Value;
    const auto insert = connection.CreateCommand();
    insert->SetTemplateCommandText(String(u"INSERT INTO {KEY_RANGES} (USERID, BLOCKTYPE, MINKEY, MAXKEY, "
                                          u"CURRENTKEY, ACTIVE, SUFFIX) VALUES "
                                          u"(?, 'DOC', ?, ?, ") +
                                   (currentKey ? u"?" : u"NULL") + u", ?, ' ')");
    Tablora::IParameters* params = insert->GetParams_();
    params->CreateParam_(u"USERID", Value(String(user)));
    params->CreateParam_(u"MINKEY", Value(Wide(minKey)));
    params->CreateParam_(u"MAXKEY", Value(Wide(maxKey)));
    if (currentKey)
        params->CreateParam_(u"CURRENTKEY", Value(Wide(currentKey)));
    params->CreateParam_(u"ACTIVE", Value(active));
    insert->Execute();
}

inline void AddReturned(Tablora::IConnection& connection, const char16_t* user, int minNumber, int maxNumber)
{
    connection.ExecuteCommand(
        u"INSERT INTO RETURNED_KEY_RANGES (USERID, BLOCKTYPE, MINKEY, MAXKEY) VALUES ('" + String(user) +
        u"', 'DOC', '" + Wide(DocKeyText(minNumber)) + u"', '" + Wide(DocKeyText(maxNumber)) + u"')");
}

// CURRENTKEY of the user's active DOC row; "NULL" when it is null.
inline std::string CurrentKey(const Tablora::IConnection& connection, const char16_t* user = u"U-ANNA")
{
    const Strings rows = Rows(
        connection,
        (u"SELECT CURRENTKEY FROM KEY_RANGES WHERE ACTIVE=1 AND USERID='" + String(user) + u"'").c_str());
    return rows.size() == 1 ? rows[0] : "rows: " + std::to_string(rows.size());
}

// "USERID|MINKEY|MAXKEY" of every returned range, in key order.
inline Strings ReturnedRows(const Tablora::IConnection& connection)
{
    return Rows(connection,
                u"SELECT USERID, MINKEY, MAXKEY FROM RETURNED_KEY_RANGES ORDER BY USERID, MINKEY");
}

// Runs `interleave` once, right after the first statement on `connection` whose
// text begins with `head` (in upper case) and names `table` (as the dialect writes
// it, between quotation marks): the other session's step between this one's read
// and its write.
class Interleave
{
public:
    Interleave(Tablora::IConnection& connection, std::string head, std::string table,
               std::function<void()> interleave, bool always = false)
        : m_Log(connection)
    {
        m_Log.onStatement = [=, this](std::string text) {
            for (char& c : text)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if ((always || !ran) && text.rfind(head, 0) == 0 && text.find(table) != std::string::npos) {
                ran = true;
                interleave();
            }
        };
    }
    bool ran = false;

private:
    StatementLog m_Log;
};

// Draws `count` keys of U-ANNA without reservation through a session of its own on a
// new connection, writing each into KG_DRAWN before the next draw; `afterDraw` runs
// between a draw and its write. The exit status of a child: 0, or 1 when a write or
// a draw failed.
inline int DrawAndWrite(const OpenConnection& open, int count,
                        const std::function<void(int, const std::string&)>& afterDraw = {})
{
    using Value = Tablora::IParameters::Value;
    const Holdwell::CoPtr<Tablora::IConnection> connection = open();
    KeySession session(connection);
    const auto generator = session.MultiUser();
    const std::string failure = KelmarTest::RaisedTextOr(
        [&] {
            for (int i = 0; i < count; ++i) {
                const KelmarDoc::BlockKey key = generator->GenerateKey(Uid(u"U-ANNA"));
                if (afterDraw)
                    afterDraw(i, Text(key.GetText()));
                const auto insert = connection->CreateCommand();
                insert->SetTemplateCommandText(u"INSERT INTO KG_DRAWN (DRAWN) VALUES (?)");
                insert->GetParams_()->CreateParam_(u"DRAWN", Value(key.GetText()));
                insert->Execute();
            }
        },
        "");
    if (!failure.empty())
        fprintf(stderr, "child %d: %s\n", static_cast<int>(getpid()), failure.c_str());
    return failure.empty() ? 0 : 1;
}

// A child process that runs `work` and exits with its status, without the parent's
// exit handlers.
inline pid_t Child(const std::function<int()>& work)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(work());
    return child;
}

inline int ExitStatus(pid_t child)
{
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Every drawn key lies in 1..max, and KG_DRAWN holds `count` keys.
inline void ExpectDrawnKeys(const Tablora::IConnection& connection, std::size_t count, int max)
{
    const Strings drawn = Rows(connection, u"SELECT DRAWN FROM KG_DRAWN ORDER BY DRAWN");
    EXPECT_EQ(drawn.size(), count);
    EXPECT_EQ(std::set<std::string>(drawn.begin(), drawn.end()).size(), drawn.size());
    if (!drawn.empty()) {
        EXPECT_GE(drawn.front(), DocKeyText(1));
        EXPECT_LE(drawn.back(), DocKeyText(max));
    }
}

// Two processes draw 5,000 keys each for one user and block type at the same time:
// 10,000 distinct keys, all in the range, and CURRENTKEY the highest of them.
inline void CheckTwoProcessesNeverDrawOneKeyTwice(Tablora::IConnection& connection,
                                                  const OpenConnection& open)
{
    AddRange(connection, u"U-ANNA", DocKeyText(1), DocKeyText(20000), nullptr);
    const pid_t first = Child([&] { return DrawAndWrite(open, 5000); });
    const pid_t second = Child([&] { return DrawAndWrite(open, 5000); });
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_EQ(ExitStatus(first), 0);
    EXPECT_EQ(ExitStatus(second), 0);
    ExpectDrawnKeys(connection, 10000, 10000);
    const Strings highest = Rows(connection, u"SELECT MAX(DRAWN) FROM KG_DRAWN");
    EXPECT_EQ(CurrentKey(connection), highest.empty() ? "" : highest[0]);
}

// A child killed (SIGKILL) between drawing a key and writing it leaves that key
// unused: the survivor and a restarted child go on without a duplicate.
inline void CheckAKilledDrawLeavesAGapNeverADuplicate(Tablora::IConnection& connection,
                                                      const OpenConnection& open)
{
    AddRange(connection, u"U-ANNA", DocKeyText(1), DocKeyText(1000), nullptr);
    int held[2];
    ASSERT_EQ(pipe(held), 0);
    const pid_t killed = Child([&] {
        close(held[0]);
        return DrawAndWrite(open, 200, [&](int i, const std::string& key) {
            if (i < 20)
                return;
            if (write(held[1], key.data(), key.size()) == static_cast<ssize_t>(key.size()))
                for (;;)
                    pause();
        });
    });
    close(held[1]);
    const pid_t survivor = Child([&] { return DrawAndWrite(open, 200); });
    pollfd wait{held[0], POLLIN, 0};
    ASSERT_EQ(poll(&wait, 1, 120000), 1) << "the child never drew its key";
    char lost[17] = {};
    EXPECT_EQ(read(held[0], lost, 16), 16);
    close(held[0]);
    kill(killed, SIGKILL);
    EXPECT_EQ(ExitStatus(killed), 128 + SIGKILL);
    const pid_t restarted = Child([&] { return DrawAndWrite(open, 200); });
    EXPECT_EQ(ExitStatus(survivor), 0);
    EXPECT_EQ(ExitStatus(restarted), 0);
    ExpectDrawnKeys(connection, 20 + 200 + 200, 421);
    EXPECT_TRUE(
        Rows(connection, (u"SELECT DRAWN FROM KG_DRAWN WHERE DRAWN='" + Wide(lost) + u"'").c_str()).empty())
        << lost;
    EXPECT_GT(CurrentKey(connection), std::string(lost));
}

// Two sessions of one user load the same returned ranges at once (the second
// session's whole load falls between the first one's read and its deletes): each
// returned key is handed out once, and the first session goes on in the active range.
inline void CheckTwoSessionsShareNoReturnedKey(Tablora::IConnection& connection, const OpenConnection& open)
{
    AddRange(connection, u"U-ANNA", DocKeyText(10), DocKeyText(100), nullptr);
    AddReturned(connection, u"U-ANNA", 5, 6);
    KeySession first(open()), second(open());
    const auto mine = first.MultiUser(), theirs = second.MultiUser();
    std::string taken;
    Interleave between(first.Connection(), "SELECT", "\"RETURNED_KEY_RANGES\"",
                       [&] { taken = Text(theirs->GenerateKey(Uid(u"U-ANNA")).GetText()); });
    EXPECT_EQ(Text(mine->GenerateKey(Uid(u"U-ANNA")).GetText()), DocKeyText(10));
    ASSERT_TRUE(between.ran);
    EXPECT_EQ(taken, DocKeyText(5));
    EXPECT_EQ(Text(theirs->GenerateKey(Uid(u"U-ANNA")).GetText()), DocKeyText(6));
    EXPECT_EQ(Text(mine->GenerateKey(Uid(u"U-ANNA")).GetText()), DocKeyText(11));
}

// A reservation whose row another session moves between its read and its write
// reads the row again; a flush whose row was moved stores its keys as returned.
inline void CheckAMovedRowIsReadAgain(Tablora::IConnection& connection, const OpenConnection& open)
{
    AddRange(connection, u"U-ANNA", DocKeyText(1), DocKeyText(100), nullptr);
    KeySession first(open()), second(open());
    const auto mine = first.MultiUser(true), theirs = second.MultiUser(true);
    {
        Interleave between(first.Connection(), "SELECT CURRENTKEY, MINKEY", "\"KEY_RANGES\"", [&] {
            EXPECT_EQ(Text(theirs->GenerateKey(Uid(u"U-ANNA")).GetText()), DocKeyText(1));
        });
        EXPECT_EQ(Text(mine->GenerateKey(Uid(u"U-ANNA")).GetText()), DocKeyText(16));
        EXPECT_TRUE(between.ran);
    }
    EXPECT_EQ(CurrentKey(connection), DocKeyText(30));
    {
        // The flush read CURRENTKEY 30 and would give 17..30 back to the range; another
        // session reserves up to 45 meanwhile.
        Interleave between(first.Connection(), "SELECT CURRENTKEY, MAXKEY", "\"KEY_RANGES\"", [&] {
            connection.ExecuteCommand(String(u"UPDATE KEY_RANGES SET CURRENTKEY='DOC     00000045'"));
        });
        mine->Flush();
        EXPECT_TRUE(between.ran);
    }
    EXPECT_EQ(CurrentKey(connection), DocKeyText(45));
    EXPECT_EQ(ReturnedRows(connection), (Strings{"U-ANNA|" + DocKeyText(17) + "|" + DocKeyText(30)}));
}

} // namespace KelmarDBTest
