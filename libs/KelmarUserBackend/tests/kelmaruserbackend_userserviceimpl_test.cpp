/*
 * Checks the SQL user store on SQLite, from loading through logon and saving to COM aggregation.
 * Apart from the aggregation test, each test starts from a database file of its own that holds the
 * fixture rows. It sets the caller with Client where that matters and acts through the store or
 * through the user service on top of it. What was written is read back with SQLite's own API, so
 * the result does not depend on the layer the store writes with. The throttle test adds a clock
 * that it moves by hand.
 */
#include "kelmaruserbackend_savecases.h"

#include <KelmarUserBackend_LogonThrottle.h>

#include <KelmarUser_Functions.h>
#include <kelmar/testing/Raised.h>
#include <vosk_Transactions.h>

#include <sqlite3.h>

#include <algorithm>
#include <functional>

namespace KelmarUserBackendTest {
namespace {

using KelmarUser::UserID;

// The steady clock of the stores made while it lives.
struct LogonThrottleClock
{
    // The lambda reads now through this object, so a store made after it sees each change to now
    // at once. The clock must exist before the store and outlive it.
    LogonThrottleClock()
    {
        KelmarUserBackend::SetLogonThrottleClock_([this] { return now; });
    }
    ~LogonThrottleClock() { KelmarUserBackend::SetLogonThrottleClock_(nullptr); }
    KelmarUserBackend::LogonThrottle::Clock::time_point now =
        KelmarUserBackend::LogonThrottle::Clock::time_point() + std::chrono::hours(1);
};

// A store on an SQLite file; the tables read back through SQLite's own API.
class SQLiteStore : public ::testing::Test
{
public:
    // The member folder is declared before fixture and so exists when the file is opened;
    // exchanging the two would use a path that is not there yet. On the way out the store goes
    // before its folder for the same reason.
    explicit SQLiteStore(bool withLog = true) : fixture(Open(folder.Path("users.db")))
    {
        fixture.Create(withLog);
        fixture.Fill();
    }
    ~SQLiteStore() override { fixture.connection->Close(); }

    static Holdwell::CoPtr<Tablora::DBConnection> Open(const std::filesystem::path& file)
    {
        return OpenSQLite(file);
    }

    // Uses a second, read-only connection, which sees committed data only, so a save left in an
    // open transaction would show as missing. Rows have the form of StoreFixture::Select, which
    // lets the same save cases run with either.
    Strings Select(const std::string& sql)
    {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(folder.Path("users.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
        Strings rows;
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const unsigned char* text = sqlite3_column_text(statement, i);
                row += (i ? "|" : "") + (text ? std::string(reinterpret_cast<const char*>(text)) : "~");
            }
            rows.push_back(row);
        }
        // The statement must go before the connection: sqlite3_close refuses while one is still
        // open.
        sqlite3_finalize(statement);
        sqlite3_close(db);
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    Strings Everything()
    {
        return KelmarUserBackendTest::Everything([this](const std::string& sql) { return Select(sql); });
    }

    KelmarTest::TemporaryFolder folder{"kelmaruserbackend"};
    StoreFixture fixture;
};

// ---- loading ------------------------------------------------------------------------------

template <class T, class F>
Strings Collect(vosk::IteratorT_<T> it, F text)
{
    Strings out;
    for (; !it.AtEnd(); it.Next())
        out.push_back(text(it.c_At()));
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(SQLiteStore, LoadingGivesTheFacadeEveryRowAndTheSessionsUser)
{
    Statements statements;
    // Attached after the fixture was filled. Its own INSERT statements name PASSWD and would
    // otherwise fail the check of the recorded statements below.
    statements.Attach(*fixture.connection);
    fixture.Client("", "S-bob");
    const Holdwell::CoPtr<KelmarUser::IUserService> service =
        KelmarUser::CreateUserService(fixture.environment.Get(), fixture.store);

    Holdwell::CoPtr<KelmarUser::IUser> bob, carol;
    ASSERT_TRUE(service->FindUserByID(UserID(StringW(u"bob")), bob));
    ASSERT_TRUE(service->FindUserByID(UserID(StringW(u"carol")), carol));
    EXPECT_EQ(U8(bob->GetDescr()), "Bob");
    EXPECT_TRUE(bob->BelongsToGroup(KelmarUser::GroupID(StringW(u"G1"))));
    EXPECT_EQ(Collect(service->GetGroups(), [](const auto& g) { return U8(g->GetName()); }),
              (Strings{"Administrator", "G1"}));
    EXPECT_EQ(Collect(service->GetTrustedUserIDs(UserID(StringW(u"bob"))),
                      [](const UserID& id) { return U8(id.Get()); }),
              (Strings{"carol"}));
    EXPECT_EQ(Collect(service->GetTrustedUserIDs(UserID(StringW(u"carol"))),
                      [](const UserID& id) { return U8(id.Get()); }),
              (Strings{"bob"}));
    // This comes from the row (carol, bob) of REPRESENTED_USERS, whose first column is the one who
    // represents.
    EXPECT_EQ(U8(carol->GetRepresentedUser()->GetUserID().Get()), "bob");
    ASSERT_TRUE(service->GetCurrentUser());
    EXPECT_EQ(U8(service->GetCurrentUser()->GetUserID().Get()), "bob");
    for (const std::string& sql : statements.executed)
        EXPECT_EQ(sql.find("PASSWD"), std::string::npos) << sql;

    // Without a session row the current user stays unset; the rest still comes.
    fixture.Client("", "S-unknown");
    // The service keeps what it has loaded, bob as the current user included, so it must be made
    // to load again under the new session.
    service->DiscardCache();
    EXPECT_FALSE(service->GetCurrentUser());
    EXPECT_TRUE(service->FindUserByID(UserID(StringW(u"dave")), bob));
    EXPECT_EQ(Collect(service->GetUsers(), [](const auto& u) { return U8(u->GetName()); }),
              (Strings{"admin", "bob", "carol", "dave"}));

    StringW name;
    EXPECT_TRUE(fixture.store->SessionIDToUserName(StringW(u"S-admin"), name));
    EXPECT_EQ(U8(name), "admin");
    EXPECT_FALSE(fixture.store->SessionIDToUserName(StringW(u"S-unknown"), name));
    // The variable still held "admin" from the call before, so this shows that a failed lookup
    // empties it.
    EXPECT_TRUE(name.IsEmpty());
}

// ---- credentials --------------------------------------------------------------------------

TEST_F(SQLiteStore, CheckCredentialsConfirmsOnlyAStoredDigest)
{
    struct Case
    {
        const char* name;
        std::string password;
        bool valid;
    };
    // The passwords are digests, as the store is given no plain text. No name collects five
    // failures here, so a refusal comes from the comparison and not from the throttle; keep it so
    // when adding cases.
    const Case cases[] = {
        {"bob", Digest("bob", "pw"), true},
        {"bob", Digest("bob", "wrong"), false},
        {"bob", "", false},
        {"nobody", Digest("nobody", "pw"), false},
        {"nobody", "00000000000000000000000000000000", false},
        {"dave", "", false}, // no stored password: an empty one does not log on
        {"dave", Digest("dave", ""), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fixture.store->CheckCredentials(W(c.name), W(c.password)), c.valid)
            << c.name << " " << c.password;

    fixture.Run("UPDATE USERS SET PASSWD='' WHERE ID='carol'");
    EXPECT_FALSE(fixture.store->CheckCredentials(W("carol"), W("")));
}

TEST(StoreThrottle, FiveWrongDigestsRefuseEvenTheRightOneUntilTheWindowHasPassed)
{
    LogonThrottleClock clock;
    KelmarTest::TemporaryFolder folder{"kelmaruserbackend"};
    StoreFixture fixture(SQLiteStore::Open(folder.Path("users.db")));
    fixture.Create();
    fixture.Fill();
    const StringW right = W(Digest("bob", "pw"));
    for (const char* name : {"bob", "nobody"}) {
        SCOPED_TRACE(name);
        for (int i = 0; i < 5; ++i)
            EXPECT_FALSE(fixture.store->CheckCredentials(W(name), W(Digest(name, "guess"))));
        // The sixth try brings the right digest for bob, yet the five failures before it still
        // count.
        EXPECT_FALSE(fixture.store->CheckCredentials(W(name), W(Digest(name, "pw"))));
    }
    EXPECT_TRUE(fixture.store->CheckCredentials(W("carol"), W(Digest("carol", "pw"))));
    // Exactly fifteen minutes are enough: the failures all happened at the same moment, since now
    // did not move in between.
    clock.now += std::chrono::minutes(15);
    EXPECT_TRUE(fixture.store->CheckCredentials(W("bob"), right));
    // The store is let go before its connection closes, as both happen here before the fixture's
    // destructor runs.
    fixture.store = nullptr;
    fixture.connection->Close();
}

// ---- saving ---------------------------------------------------------------------------------

TEST(SQLiteSave, Scenarios)
{
    for (const SaveCase& c : SaveCases()) {
        SCOPED_TRACE(c.name);
        // testing::Test is abstract, so a local class with an empty TestBody makes the fixture
        // usable as a plain object. GoogleTest calls no SetUp for it, and none is needed as the
        // constructor does the work. At the end of each round the destructor closes the file.
        struct Store : SQLiteStore
        {
            void TestBody() override {}
        } store; // a fresh database per case
        RunSaveCase(c, store.fixture, [&](const std::string& sql) { return store.Select(sql); });
    }
}

TEST_F(SQLiteStore, TheStatementsOfANewUserNamePasswdOnlyWhenGiven)
{
    Statements statements;
    statements.Attach(*fixture.connection);
    fixture.Client("admin", "S-admin");
    const ChangesPtr changes = StoreFixture::NewChanges();
    // The values look like the markers of the log text. Replaced one marker at a time,
    // UserID='u%3' would become 'u%1' once %3 was filled with the description.
    changes->dirtyUsers = {UserRow("u%3", "a%2", "%1", true, {{"", Digest("a%2", "pw")}}),
                           UserRow("plain", "plain", "", true)};
    fixture.Save(changes);
    Strings inserts;
    // The cut at the first bracket drops the table name and leaves columns and markers. The result
    // is not sorted but follows dirtyUsers, so the row with the password must come first.
    for (const std::string& sql : statements.executed)
        if (sql.find("INSERT INTO") != std::string::npos && sql.find("PERMISSION_LOG") == std::string::npos)
            inserts.push_back(sql.substr(sql.find('(')));
    EXPECT_EQ(inserts,
              (Strings{"(ID, NAME, DESCR, PASSWD) VALUES(?,?,?,?)", "(ID, NAME, DESCR) VALUES(?,?,?)"}));
    // The markers are replaced in one pass: what the arguments bring stays as it is.
    EXPECT_EQ(Select("SELECT USERACTION FROM PERMISSION_LOG WHERE USERACTION LIKE 'User added: UserID=''u%'"),
              (Strings{"User added: UserID='u%3', Name='a%2', Descr='%1'"}));
    // The digest travels as the PASSWD parameter, which the SQL log masks.
    const std::string digest = Digest("a%2", "pw");
    // Without this flag the test would also pass on an empty log; at least one entry must show the
    // mask in place of the digest.
    bool masked = false;
    for (const std::string& entry : statements.log) {
        EXPECT_EQ(entry.find(digest), std::string::npos) << entry;
        masked = masked || entry.find("'***'") != std::string::npos;
    }
    EXPECT_TRUE(masked);
}

class SQLiteStoreWithoutLog : public SQLiteStore
{
protected:
    SQLiteStoreWithoutLog() : SQLiteStore(false) {}
};

TEST_F(SQLiteStoreWithoutLog, NothingIsLoggedAndNothingFails)
{
    fixture.Client("admin", "S-admin");
    const ChangesPtr changes = StoreFixture::NewChanges();
    changes->deletedUsers = {StringW(u"bob")};
    changes->dirtyGroups = {GroupRow("G2", "G2", true)};
    fixture.Save(changes);
    EXPECT_EQ(Select("SELECT ID FROM USERS"), (Strings{"admin", "carol", "dave"}));
    EXPECT_EQ(Select("SELECT ID FROM GROUPS"), (Strings{"G1", "G2", "GA"}));
    EXPECT_EQ(Select("SELECT name FROM sqlite_master WHERE name='PERMISSION_LOG'"), Strings{});
}

// ---- the first administrator ------------------------------------------------------------------

TEST_F(SQLiteStore, AStoreWithoutUsersAcceptsOnlyTheSaveThatCreatesItsFirstAdministrator)
{
    for (const char* table : {"USERS", "GROUPS", "USERS_GROUPS", "USERSESSIONS"})
        fixture.Run(std::string("DELETE FROM ") + table);
    fixture.Client("", "S-new");
    // Both forms bring a user and the group; without the membership nobody would be an
    // administrator afterwards, and that save is refused.
    const auto founding = [](bool withMembership) {
        const ChangesPtr changes = StoreFixture::NewChanges();
        changes->dirtyUsers = {UserRow("admin", "admin", "", true, {{"", Digest("admin", "pw")}})};
        changes->dirtyGroups = {GroupRow("GA", "ADMINISTRATOR", true)};
        if (withMembership)
            changes->insertedMemberships = {Membership("admin", "GA")};
        return changes;
    };
    const std::string refused =
        "User '' may not change users and groups: only members of the group ADMINISTRATOR may.";
    const Strings before = Everything();
    EXPECT_EQ(KelmarTest::RaisedTextOr([&] { fixture.Save(founding(false)); }, ""), refused);
    EXPECT_EQ(Everything(), before);
    fixture.Save(founding(true));
    EXPECT_EQ(Select("SELECT ID FROM USERS"), (Strings{"admin"}));
    EXPECT_EQ(Select("SELECT * FROM USERS_GROUPS"), (Strings{"admin|GA"}));

    const ChangesPtr second = StoreFixture::NewChanges();
    second->dirtyUsers = {UserRow("eve", "eve", "", true)};
    // GA exists by now and so does a user, so the exception for an empty store no longer applies,
    // even though this save makes an administrator too.
    second->insertedMemberships = {Membership("eve", "GA")};
    EXPECT_EQ(KelmarTest::RaisedTextOr([&] { fixture.Save(second); }, ""), refused);
    EXPECT_EQ(Select("SELECT ID FROM USERS"), (Strings{"admin"}));
}

// The user service founds a store as it creates any user: the new user's row carries
// the proof of his password (the session id over the new digest) as the old password.
TEST_F(SQLiteStore, TheUserServiceFoundsAStoreWithoutUsers)
{
    for (const char* table : {"USERS", "GROUPS", "USERS_GROUPS", "USERSESSIONS"})
        fixture.Run(std::string("DELETE FROM ") + table);
    fixture.Client("", "S-new");
    const Holdwell::CoPtr<KelmarUser::IUserService> service =
        KelmarUser::CreateUserService(fixture.environment.Get(), fixture.store);
    // Another interface of the service itself. What is created between begin and commit reaches
    // the store as one set of changes, which the founding save needs: user, group and membership
    // together.
    const Holdwell::CoPtr<vosk::ISupportTransactions> transaction(service);
    transaction->BeginTransaction();
    const Holdwell::CoPtr<KelmarUser::IGroup> group = service->CreateGroup(u"ADMINISTRATOR", u"");
    group->AddUser(service->CreateUser(u"admin", u"", u"pw"));
    transaction->CommitTransaction();

    EXPECT_EQ(Select("SELECT NAME, PASSWD FROM USERS"), (Strings{"admin|" + Digest("admin", "pw")}));
    EXPECT_EQ(Select("SELECT g.NAME FROM USERS_GROUPS ug, GROUPS g WHERE g.ID=ug.GROUPID"),
              Strings{"ADMINISTRATOR"});

    // Once founded, a caller who is nobody may create no user, proof or not.
    service->DiscardCache();
    transaction->BeginTransaction();
    // Creating the user does not raise by itself; the refusal comes when the commit hands the
    // changes to the store.
    service->CreateUser(u"eve", u"", u"pw");
    EXPECT_EQ(KelmarTest::RaisedTextOr([&] { transaction->CommitTransaction(); }, ""),
              "User '' may not change users and groups: only members of the group ADMINISTRATOR may.");
    EXPECT_EQ(Select("SELECT NAME FROM USERS"), Strings{"admin"});
}

// ---- the aggregated form ----------------------------------------------------------------------

class Outer : public Holdwell::UnknownImplBase
{
protected:
    HRESULT QueryInterface_(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

TEST(Aggregation, TheInnerUnknownAnswersTheStoreAloneAndItsInterfaceCountsOnTheOuterObject)
{
    const Holdwell::CoPtr<KelmarTest::Environment> environment(
        new Holdwell::UnknownImplT<KelmarTest::Environment>);
    auto* outerObject = new Holdwell::UnknownImplT<Outer>;
    const Holdwell::CoPtr<IUnknown> outer(static_cast<IUnknown*>(outerObject));
    // This is the store's own unknown, whose references are counted apart from those of the outer
    // object.
    Holdwell::CoPtr<IUnknown> inner =
        KelmarUserBackend::Create_UserServiceImpl(outer.Get(), environment.Get());
    ASSERT_TRUE(inner);
    void* answer = nullptr;
    EXPECT_EQ(inner->QueryInterface(uuidT<KelmarUser::IClientAgent>::uuid(), &answer), E_NOINTERFACE);
    EXPECT_EQ(inner->QueryInterface(uuidT<KelmarUser::IUserServiceImpl>::uuid(), &answer), S_OK);
    ASSERT_TRUE(answer);
    auto* store = static_cast<KelmarUser::IUserServiceImpl*>(answer);
    EXPECT_EQ(outerObject->GetRefCount(), 2); // the answer's reference is the outer object's
    EXPECT_EQ(store->AddRef(), 3u);
    store->Release();
    store->Release();
    // Back to one while the store still lives: it holds no counted reference to its outer object.
    // Where the outer object owns the inner one, such a reference would be a cycle.
    EXPECT_EQ(outerObject->GetRefCount(), 1);
    void* unknown = nullptr;
    EXPECT_EQ(inner->QueryInterface(IID_IUnknown, &unknown), S_OK);
    // COM identity asks for this: queried for IUnknown, the inner unknown answers with itself and
    // not with the outer object.
    EXPECT_EQ(unknown, static_cast<void*>(inner.Get()));
    static_cast<IUnknown*>(unknown)->Release();
    inner = nullptr; // ends the store
    EXPECT_EQ(outerObject->GetRefCount(), 1);
}

} // namespace
} // namespace KelmarUserBackendTest
