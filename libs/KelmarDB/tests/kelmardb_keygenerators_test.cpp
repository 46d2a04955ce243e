// The key generators on an SQLite file: reservation from the active row, the
// messages of a row that gives no key, returned ranges, Flush, the used-key
// exclusion, the segment generators' users, and several sessions on one file.
#include "kelmardb_keygentesting.h"

#include "session/kelmardb_resources.h"

#include <Ledgerly_LogFile.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/ResourceLanguage.h>

#include <platform/registry_testing.h>

namespace KelmarDBTest {
namespace {

using BlockKey = KelmarDoc::BlockKey;
using KeyRange = KelmarDoc::KeyRange;

const std::vector<String>& Script()
{
    static const std::vector<String> script = KeyRangeTablesScript("sqlite.xsl");
    return script;
}

BlockKey Key(int number)
{
    return BlockKey(Wide(DocKeyText(number)));
}

KeyRange Keys(int first, int last)
{
    return KeyRange(Key(first), Key(last));
}

std::string Drawn(const Holdwell::CoPtr<KelmarDoc::ISegmentKeyGenerator>& generator,
                  const char16_t* user = u"U-ANNA")
{
    return Text(generator->GenerateKey(Uid(user)).GetText());
}

class KeyGenerators : public ::testing::Test
{
protected:
    KeyGenerators()
    {
        KelmarTest::SetResourceLanguage(u"ENU");
        // SQLite opens an existing file only.
        KelmarTest::WriteFile(path, "");
        connection = Open();
        MakeKeyRangeTables(*connection, Script());
    }
    ~KeyGenerators() override { session = nullptr; }

    Holdwell::CoPtr<Tablora::IConnection> Open() const
    {
        const Holdwell::CoPtr<Tablora::DBConnection> opened = Tablora::DBConnection::Create(false);
        opened->Open(SQLiteConnString(path));
        // Two processes write the file: SQLite waits for the other's lock itself.
        opened->ExecuteCommand(String(u"PRAGMA busy_timeout=20000"));
        return Holdwell::CoPtr<Tablora::IConnection>(opened);
    }
    KeySession& Session()
    {
        if (!session)
            session = std::make_unique<KeySession>(connection);
        return *session;
    }
    void Range(const std::string& minKey, const std::string& maxKey, const char* current,
               const char16_t* user = u"U-ANNA")
    {
        AddRange(*connection, user, minKey, maxKey, current);
    }
    // The statements run on the test's connection meanwhile, upper-cased heads.
    Strings Statements(const std::function<void()>& run)
    {
        StatementLog log(*connection);
        run();
        return log.lines;
    }

    platform::TemporaryRegistry registry;
    KelmarTest::TemporaryFolder folder{"kelmardb-keygen"};
    std::filesystem::path path = folder.Path("keys.db");
    Holdwell::CoPtr<Tablora::IConnection> connection;
    std::unique_ptr<KeySession> session;
};

int Updates(const Strings& statements)
{
    int n = 0;
    for (const std::string& line : statements)
        n += line.rfind("UPDATE", 0) == 0;
    return n;
}

TEST_F(KeyGenerators, WithoutReservationEachKeyIsTheCurrentKeyItWrote)
{
    Range(DocKeyText(1), DocKeyText(100), " ");
    const auto generator = Session().MultiUser(false);
    for (int n = 1; n <= 3; ++n) {
        std::string key;
        EXPECT_EQ(Updates(Statements([&] { key = Drawn(generator); })), 1);
        EXPECT_EQ(key, DocKeyText(n));
        EXPECT_EQ(CurrentKey(*connection), key);
    }
}

TEST_F(KeyGenerators, WithReservationOneUpdateServesFifteenKeys)
{
    Range(DocKeyText(1), DocKeyText(100), " ");
    const auto generator = Session().MultiUser(true);
    EXPECT_EQ(Drawn(generator), DocKeyText(1));
    EXPECT_EQ(CurrentKey(*connection), DocKeyText(15));
    const Strings quiet = Statements([&] {
        for (int n = 2; n <= 15; ++n)
            EXPECT_EQ(Drawn(generator), DocKeyText(n));
    });
    EXPECT_TRUE(quiet.empty()) << quiet.front();
    EXPECT_EQ(Drawn(generator), DocKeyText(16));
    EXPECT_EQ(CurrentKey(*connection), DocKeyText(30));
}

TEST_F(KeyGenerators, TheCurrentKeyDecidesTheNextBlock)
{
    const char* invalid = "Active key range for user 'Anna Berg' and segmentID 'DOC' is invalid.\r\nPlease "
                          "contact your Administartor.";
    const struct
    {
        int min;
        const char* current;
        Strings keys;        // drawn with reservation, in order
        std::string written; // CURRENTKEY after them
        std::string next;    // what the next draw raises, or "" to skip
    } cases[] = {
        {1,
         "DOC     00000095",
         {DocKeyText(96), DocKeyText(97), DocKeyText(98), DocKeyText(99), DocKeyText(100)},
         DocKeyText(100),
         "The key range assigned to user 'Anna Berg'\r\nfor the document 'DOC' has been used up.\r\nPlease "
         "contact your Administartor."},
        {10, "DOC     00000009", {DocKeyText(10)}, DocKeyText(24), ""},
        {10, "DOC     00000008", {}, "DOC     00000008", invalid},
        {10, "DOC     00000101", {}, "DOC     00000101", invalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        connection->ExecuteCommand(String(u"DELETE FROM KEY_RANGES"));
        Range(DocKeyText(c.min), DocKeyText(100), c.current);
        session = nullptr;
        const auto generator = Session().MultiUser(true);
        Strings keys;
        for (std::size_t i = 0; i < c.keys.size(); ++i)
            keys.push_back(Drawn(generator));
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(CurrentKey(*connection), c.written);
        if (!c.next.empty()) {
            EXPECT_EQ(RaisedText([&] { Drawn(generator); }), c.next);
        }
    }
}

TEST_F(KeyGenerators, TheCommonGeneratorDrawsOnTheCommonRangesWhoeverAsks)
{
    Range(DocKeyText(1), DocKeyText(100), nullptr, u"Common");
    Range(DocKeyText(200), DocKeyText(300), nullptr, u"U-ANNA");
    AddReturned(*connection, u"U-ANNA", 250, 250);
    AddReturned(*connection, u"Common", 50, 50);
    const auto common = Session().Common(false);
    EXPECT_EQ(Drawn(common, u"U-ANNA"), DocKeyText(50));
    EXPECT_EQ(Drawn(common, u"U-KIM"), DocKeyText(1));
    common->ReturnKeyRange(Uid(u"U-ANNA"), Keys(1, 1));
    common->Flush();
    EXPECT_EQ(CurrentKey(*connection, u"Common"), " ");
    EXPECT_EQ(CurrentKey(*connection, u"U-ANNA"), "NULL");
    EXPECT_EQ(ReturnedRows(*connection), (Strings{"U-ANNA|" + DocKeyText(250) + "|" + DocKeyText(250)}));
    EXPECT_TRUE(common->IsCommon());
}

TEST_F(KeyGenerators, EachUserIDDrawsOnItsOwnRangesCaseSensitively)
{
    Range(DocKeyText(1), DocKeyText(100), nullptr, u"U-ANNA");
    Range(DocKeyText(101), DocKeyText(200), nullptr, u"u-anna");
    Range(DocKeyText(201), DocKeyText(300), nullptr, u"U-KIM");
    const auto generator = Session().MultiUser(false);
    EXPECT_TRUE(Statements([&] { generator->Flush(); }).empty()) << "no user key generator yet";
    EXPECT_EQ(Drawn(generator, u"U-ANNA"), DocKeyText(1));
    EXPECT_EQ(Drawn(generator, u"u-anna"), DocKeyText(101));
    EXPECT_EQ(Drawn(generator, u"U-KIM"), DocKeyText(201));
    EXPECT_EQ(Drawn(generator, u"U-ANNA"), DocKeyText(2));
    EXPECT_EQ(static_cast<KelmarDB::DBMultiUserKeyGenerator*>(generator.Get())->GetUserKeyGeneratorCount(),
              3);
    EXPECT_FALSE(generator->IsCommon());
    EXPECT_EQ(Text(generator->GetBlockType()), "DOC");
    EXPECT_EQ(generator->GetServiceEnvironment(), Session().environment.Get());
}

// Each row that gives no key raises its text with the user's description and the
// block type in single quotes, in the language set; nothing is reserved by it.
TEST_F(KeyGenerators, ARowThatGivesNoKeyRaisesItsMessageAndReservesNothing)
{
    using namespace KelmarDB::Private;
    const struct
    {
        const char* what;
        std::function<void()> rows;
        unsigned id;
        const char* english;
    } cases[] = {
        {"no active row",
         [&] { AddRange(*connection, u"U-ANNA", DocKeyText(1), DocKeyText(100), nullptr, 0); },
         IDS_NO_ACTIVE_KEY_RANGE,
         "For user 'Anna Berg' and segmentID 'DOC' no active key range is defined.\r\nPlease contact your "
         "Administrator."},
        {"two active rows",
         [&] {
             Range(DocKeyText(1), DocKeyText(100), nullptr);
             Range(DocKeyText(101), DocKeyText(200), nullptr);
         },
         IDS_MORE_THAN_ONE_KEY_RANGE,
         "For User 'Anna Berg' there are more than one active key range of segmentID 'DOC' "
         "defined.\r\nPlease "
         "contact your Administartor."},
        {"invalid row", [&] { Range(DocKeyText(100), DocKeyText(1), nullptr); }, IDS_INVALID_ACTIVE_KEY_RANGE,
         "Active key range for user 'Anna Berg' and segmentID 'DOC' is invalid.\r\nPlease contact your "
         "Administartor."},
        {"used up", [&] { Range(DocKeyText(1), DocKeyText(100), "DOC     00000100"); }, IDS_KEY_RANGE_USED_UP,
         "The key range assigned to user 'Anna Berg'\r\nfor the document 'DOC' has been used up.\r\nPlease "
         "contact your Administartor."},
    };
    for (const char16_t* language : {u"ENU", u"DEU"}) {
        KelmarTest::SetResourceLanguage(language);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " " + (language[0] == u'E' ? "ENU" : "DEU"));
            connection->ExecuteCommand(String(u"DELETE FROM KEY_RANGES"));
            c.rows();
            const Strings before =
                Rows(*connection, u"SELECT MINKEY, CURRENTKEY FROM KEY_RANGES ORDER BY MINKEY");
            session = nullptr;
            const auto generator = Session().MultiUser(true);
            std::string expected = c.english;
            if (language[0] == u'D') {
                // The raised text is narrow, in Windows-1252, where these letters are
                // their own code points.
                expected.clear();
                for (const char16_t unit : KelmarTest::Wide(LoadStringW(c.id, "IDS")))
                    expected += static_cast<char>(unit);
                for (const char* argument : {"'Anna Berg'", "'DOC'"})
                    expected.replace(expected.find("%s"), 2, argument);
                EXPECT_NE(expected, c.english);
            }
            EXPECT_EQ(RaisedText([&] { Drawn(generator); }), expected);
            EXPECT_EQ(Rows(*connection, u"SELECT MINKEY, CURRENTKEY FROM KEY_RANGES ORDER BY MINKEY"),
                      before);
            // A sound row now: the next key is its first, so nothing was held back.
            connection->ExecuteCommand(String(u"DELETE FROM KEY_RANGES"));
            Range(DocKeyText(1), DocKeyText(100), nullptr);
            EXPECT_EQ(Drawn(generator), DocKeyText(1));
        }
    }
}

TEST_F(KeyGenerators, ReturnedRangesComeFirstAndEachStoredRowIsLoadedOnce)
{
    Range(DocKeyText(20), DocKeyText(100), nullptr);
    AddReturned(*connection, u"U-ANNA", 5, 7);
    AddReturned(*connection, u"U-ANNA", 6, 9);
    AddReturned(*connection, u"U-KIM", 1, 3);
    const std::string log = folder.Path("program.log").string();
    Ledgerly::OpenLogFile(Wide(log), 0, Chronel::TimeSpan());
    const auto generator = Session().MultiUser(false);
    EXPECT_EQ(Drawn(generator), DocKeyText(5));
    Ledgerly::CloseLogFile();
    EXPECT_EQ(ReturnedRows(*connection), (Strings{"U-KIM|" + DocKeyText(1) + "|" + DocKeyText(3)}));
    Strings rest;
    const Strings quiet = Statements([&] {
        for (int i = 0; i < 4; ++i)
            rest.push_back(Drawn(generator));
    });
    EXPECT_EQ(rest, (Strings{DocKeyText(6), DocKeyText(7), DocKeyText(8), DocKeyText(9)}));
    EXPECT_TRUE(quiet.empty());
    EXPECT_EQ(Drawn(generator), DocKeyText(20));
    const std::string text = KelmarTest::ReadFile(log);
    int lines = 0;
    for (std::size_t at = text.find("UserKeyGenerator::LoadReturnedKeyRanges: Load returned key range '");
         at != std::string::npos;
         at = text.find("UserKeyGenerator::LoadReturnedKeyRanges: Load returned key range '", at + 1))
        ++lines;
    EXPECT_EQ(lines, 2) << text;
    EXPECT_NE(text.find("' from database"), std::string::npos) << text;
}

TEST_F(KeyGenerators, AKeyRangeIsAWholeReturnedRangeOrOneReservedKey)
{
    Range(DocKeyText(20), DocKeyText(100), nullptr);
    AddReturned(*connection, u"U-ANNA", 5, 7);
    const auto generator = Session().MultiUser(false);
    const KelmarDoc::KeyRangePtr returned = generator->GenerateKeyRange(Uid(u"U-ANNA"), u"import", 10);
    EXPECT_EQ(Text(returned->ToString(true)), Text(Keys(5, 7).ToString(true)));
    const KelmarDoc::KeyRangePtr reserved = generator->GenerateKeyRange(Uid(u"U-ANNA"), u"import", 10);
    EXPECT_EQ(Text(reserved->ToString(true)), Text(Keys(20, 20).ToString(true)));
    // A name that never received a range takes nothing back; "import" gives 6 back.
    generator->ReturnKeyRange(Uid(u"U-ANNA"), u"export", Keys(5, 5));
    EXPECT_EQ(Drawn(generator), DocKeyText(21));
    generator->ReturnKeyRange(Uid(u"U-ANNA"), u"import", Keys(6, 6));
    EXPECT_EQ(Drawn(generator), DocKeyText(6));
    EXPECT_EQ(KelmarTest::AssertedCondition(
                  RaisedText([&] { generator->ReturnKeyRange(Uid(u"U-ANNA"), u"import", Keys(6, 6)); })),
              "bReturnKeyRangeContains");
}

// What Flush leaves in KEY_RANGES and RETURNED_KEY_RANGES after the keys drawn and
// given back.
TEST_F(KeyGenerators, FlushGivesTheTailBackAndStoresTheOtherRanges)
{
    const struct
    {
        const char* what;
        const char* current;
        bool reserves;
        int draws;
        std::vector<int> returned;
        std::string written;
        Strings stored;
    } cases[] = {
        {"1-15 reserved, 1-4 out", nullptr, true, 4, {}, DocKeyText(4), {}},
        {"1-15 out, 3 back",
         nullptr,
         true,
         15,
         {3},
         DocKeyText(15),
         {"U-ANNA|" + DocKeyText(3) + "|" + DocKeyText(3)}},
        {"used up, 100 back", "DOC     00000099", false, 1, {100}, DocKeyText(99), {}},
        {"used up, 99 back",
         "DOC     00000098",
         false,
         2,
         {99},
         DocKeyText(100),
         {"U-ANNA|" + DocKeyText(99) + "|" + DocKeyText(99)}},
        {"merged down to the min key", nullptr, true, 1, {1}, " ", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        connection->ExecuteCommand(String(u"DELETE FROM KEY_RANGES"));
        connection->ExecuteCommand(String(u"DELETE FROM RETURNED_KEY_RANGES"));
        Range(DocKeyText(1), DocKeyText(100), c.current);
        session = nullptr;
        const auto generator = Session().MultiUser(c.reserves);
        for (int i = 0; i < c.draws; ++i)
            Drawn(generator);
        for (int key : c.returned)
            generator->ReturnKeyRange(Uid(u"U-ANNA"), Keys(key, key));
        generator->Flush();
        EXPECT_EQ(CurrentKey(*connection), c.written);
        EXPECT_EQ(ReturnedRows(*connection), c.stored);
    }
}

TEST_F(KeyGenerators, AUsedKeyIsCutOutOfTheReservedKeys)
{
    for (const int used : {8, 2}) {
        SCOPED_TRACE(used);
        connection->ExecuteCommand(String(u"DELETE FROM KEY_RANGES"));
        Range(DocKeyText(1), DocKeyText(100), nullptr);
        session = nullptr;
        const auto generator = Session().MultiUser(true);
        EXPECT_EQ(Drawn(generator), DocKeyText(1));
        generator->ExcludeUsedKeyRange(Uid(u"U-ANNA"), Keys(used, used));
        Strings keys, expected;
        for (int i = 0; i < 13; ++i)
            keys.push_back(Drawn(generator));
        if (used == 8) {
            for (int n : {9, 10, 11, 12, 13, 14, 15, 2, 3, 4, 5, 6, 7})
                expected.push_back(DocKeyText(n));
        } else {
            for (int n = 3; n <= 15; ++n)
                expected.push_back(DocKeyText(n));
        }
        EXPECT_EQ(keys, expected);
    }
}

TEST_F(KeyGenerators, AReservationGivesUpOnARowOtherSessionsKeepMoving)
{
    Range(DocKeyText(1), DocKeyText(1000), nullptr);
    const auto generator = Session().MultiUser(false);
    int moved = 0;
    const auto other = Open();
    {
        // With no wait to keep trying for, the count alone decides.
        struct NoWait
        {
            std::chrono::milliseconds before = KelmarDB::UserKeyGenerator::SetReserveWait({});
            ~NoWait() { KelmarDB::UserKeyGenerator::SetReserveWait(before); }
        } noWait;
        Interleave always(
            *connection, "SELECT CURRENTKEY, MINKEY", "\"KEY_RANGES\"",
            [&] {
                other->ExecuteCommand(u"UPDATE KEY_RANGES SET CURRENTKEY='" + Wide(DocKeyText(++moved)) +
                                      u"'");
            },
            true);
        EXPECT_EQ(RaisedText([&] { Drawn(generator); }),
                  "The active key range of user 'Anna Berg' and segmentID 'DOC' is being changed by other "
                  "sessions; "
                  "no key was reserved.");
    }
    EXPECT_EQ(moved, KelmarDB::UserKeyGenerator::kReserveAttempts);
    EXPECT_EQ(Drawn(generator), DocKeyText(51));
}

// A session that loses its reservation to others more often than the count still gets
// its key while the wait lasts.
TEST_F(KeyGenerators, AReservationKeepsTryingWhileItsWaitLasts)
{
    Range(DocKeyText(1), DocKeyText(1000), nullptr);
    const auto generator = Session().MultiUser(false);
    const int losses = 2 * KelmarDB::UserKeyGenerator::kReserveAttempts;
    int moved = 0;
    const auto other = Open();
    Interleave twice(
        *connection, "SELECT CURRENTKEY, MINKEY", "\"KEY_RANGES\"",
        [&] {
            if (moved < losses)
                other->ExecuteCommand(u"UPDATE KEY_RANGES SET CURRENTKEY='" + Wide(DocKeyText(++moved)) +
                                      u"'");
        },
        true);
    EXPECT_EQ(Drawn(generator), DocKeyText(losses + 1));
    EXPECT_EQ(moved, losses);
}

TEST_F(KeyGenerators, AMovedRowIsReadAgainAndAFlushBehindAnotherSessionStoresItsKeys)
{
    CheckAMovedRowIsReadAgain(*connection, [&] { return Open(); });
}

TEST_F(KeyGenerators, TwoSessionsLoadingTheSameReturnedRangesHandOutEachKeyOnce)
{
    CheckTwoSessionsShareNoReturnedKey(*connection, [&] { return Open(); });
}

TEST_F(KeyGenerators, ConcurrencyTwoProcessesOnOneFileNeverDrawOneKeyTwice)
{
    CheckTwoProcessesNeverDrawOneKeyTwice(*connection, [&] { return Open(); });
}

TEST_F(KeyGenerators, ConcurrencyADrawKilledBeforeItsWriteLeavesAGapNeverADuplicate)
{
    CheckAKilledDrawLeavesAGapNeverADuplicate(*connection, [&] { return Open(); });
}

} // namespace
} // namespace KelmarDBTest
