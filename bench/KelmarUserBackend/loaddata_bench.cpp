// LoadData of the SQL user store into an inserter that reads every row it is given,
// over 10,000 users, 50 groups and 20,000 memberships in an SQLite file, against
// SQLite's C API running the same SELECTs (prepared with sqlite3_prepare_v3, stepped,
// each column read as UTF-16 into a string of the system's own). After the
// benchmarks the program times both once more and prints the ratio (target: at most
// 1.5).
#include <KelmarUserBackend_UserServiceImpl.h>
#include <kelmaruserbackend_provider.h>

#include <Tablora_Connection.h>
#include <kelmar/testing/Files.h>
#include <kelmar/testing/UserStore.h>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

constexpr int kUsers = 10'000;
constexpr int kGroups = 50;
// Two memberships for each user; the insert loop in DatabasePath() relies on this being twice
// kUsers.
constexpr int kMemberships = 20'000;

// Must ask for the same columns that CollectingInserter reads, or the two sides no longer do equal
// work. The session ID 'S-1' has to match both the row written by DatabasePath() and the one Store
// gives its agent.
const char16_t* const kSelects[] = {
    u"SELECT ID, NAME, DESCR FROM USERS ORDER BY NAME",
    u"SELECT ID, NAME, DESCR FROM GROUPS ORDER BY NAME",
    u"SELECT USERID, GROUPID FROM USERS_GROUPS",
    u"SELECT USERID, TRUSTED_USERID FROM TRUSTED_USERS",
    u"SELECT USERID FROM USERSESSIONS WHERE ID='S-1'",
    u"SELECT REPRESENTING_USERID, REPRESENTED_USERID FROM REPRESENTED_USERS",
};

void Run(sqlite3* db, const std::string& sql)
{
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

// The database file, written once for the run.
const std::string& DatabasePath()
{
    // Static, and declared before path, because the initialiser of path puts the file in it and
    // the folder has to last as long as the benchmarks use that file.
    static KelmarTest::TemporaryFolder folder("kelmaruserbackend-bench");
    static const std::string path = [] {
        const std::string file = folder.Path("users.db").string();
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        // The closing BEGIN opens one transaction for all the inserts up to COMMIT. Without it
        // SQLite would commit each of the more than 30,000 inserts on its own, which is far
        // slower.
        for (const char* sql :
             {"CREATE TABLE USERS (ID VARCHAR(36) NOT NULL PRIMARY KEY, GROUPID VARCHAR(36), DESCR "
              "VARCHAR(50), "
              "NAME VARCHAR(50), PASSWD VARCHAR(50))",
              "CREATE TABLE GROUPS (ID VARCHAR(36) NOT NULL PRIMARY KEY, NAME VARCHAR(50), DESCR "
              "VARCHAR(50), "
              "PASSWD VARCHAR(50))",
              "CREATE TABLE USERS_GROUPS (USERID VARCHAR(36) NOT NULL, GROUPID VARCHAR(36) NOT NULL, "
              "PRIMARY KEY (USERID, GROUPID))",
              "CREATE TABLE TRUSTED_USERS (USERID VARCHAR(50) NOT NULL, TRUSTED_USERID VARCHAR(50) NOT NULL)",
              "CREATE TABLE REPRESENTED_USERS (REPRESENTING_USERID VARCHAR(50) NOT NULL, REPRESENTED_USERID "
              "VARCHAR(50) NOT NULL)",
              "CREATE TABLE USERSESSIONS (ID VARCHAR(36) NOT NULL PRIMARY KEY, USERID VARCHAR(36) NOT NULL, "
              "LASTUPDATE DATE NOT NULL, ADMINLOGON BOOLEAN)",
              "BEGIN"})
            Run(db, sql);
        for (int i = 0; i < kUsers; ++i)
            Run(db, "INSERT INTO USERS (ID, NAME, DESCR) VALUES ('user" + std::to_string(i) + "', 'User " +
                        std::to_string(i) + "', 'Reading room, desk " + std::to_string(i % 40) + "')");
        for (int i = 0; i < kGroups; ++i)
            Run(db, "INSERT INTO GROUPS (ID, NAME, DESCR) VALUES ('group" + std::to_string(i) + "', 'Group " +
                        std::to_string(i) + "', 'Archive department')");
        // i / kUsers is 0 in the first pass over the users and 1 in the second, so the passes use
        // groups 0 to 24 and 25 to 49. User 3 gets group 3 at i = 3 and group 28 at i = 10,003. No
        // pair repeats, as the primary key demands.
        for (int i = 0; i < kMemberships; ++i)
            Run(db, "INSERT INTO USERS_GROUPS (USERID, GROUPID) VALUES ('user" + std::to_string(i % kUsers) +
                        "', 'group" + std::to_string((i / kUsers) * 25 + i % 25) + "')");
        // The one session row, which leads to "user1". The tables for trusted and represented
        // users stay empty, so their SELECTs yield no rows.
        Run(db, "INSERT INTO USERSESSIONS (ID, USERID, LASTUPDATE) VALUES ('S-1', 'user1', '2026-12-01')");
        Run(db, "COMMIT");
        sqlite3_close(db);
        return file;
    }();
    return path;
}

// Reads every property of every row it is given.
class CollectingInserter : public Holdwell::UnknownImplBase, public KelmarUser::IUserServiceDataInserter
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // The numbers passed to Read are the column counts of the matching entries in kSelects: three
    // for users and groups, two for the mappings.
    void InsertGroups(KelmarUser::RowIterator rows) override { Read(rows, 3); }
    void InsertRepresentedUserMappings(KelmarUser::RowIterator rows) override { Read(rows, 2); }
    void InsertTrustedUserMappings(KelmarUser::RowIterator rows) override { Read(rows, 2); }
    void InsertUsers(KelmarUser::RowIterator rows) override { Read(rows, 3); }
    void InsertUsersGroups(KelmarUser::RowIterator rows) override { Read(rows, 2); }
    void SetCurrentUserID(const KelmarUser::UserID& id) override { length += id.Get().Length(); }

    // Sum of the lengths of all texts read. It gives the reads a result that the benchmark can
    // use, and it grows over the inserter's whole life.
    long long length = 0;

protected:
    // Follows the COM rule that a failed query sets the caller's pointer to null as well as
    // returning E_NOINTERFACE.
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarUser::IUserServiceDataInserter>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    // Uses up the iterator, fetching each property by its index from 0 to columns - 1, so the
    // count must not exceed what the rows hold.
    void Read(KelmarUser::RowIterator& rows, int columns)
    {
        for (; !rows.AtEnd(); rows.Next()) {
            const Holdwell::CoPtrC<ZEPT::IProperties> row = rows.c_At();
            for (int i = 0; i < columns; ++i)
                length += ZEPT::GetStringPropertyByIndex(row, i, Textura::StringW()).Length();
        }
    }
};

using KelmarUserBackendTest::Provider;

// The store under test with its surroundings: an open connection to the benchmark file, a provider
// that holds it, and an environment that offers the provider.
struct Store
{
    Store()
    {
        const std::string& path = DatabasePath();
        // DatabasePath() has run by now, so the file is complete and closed before this connection
        // opens it.
        const Holdwell::CoPtr<Tablora::DBConnection> db = Tablora::DBConnection::Create(false);
        db->Open(Tablora::String(u"Provider=SQLite;Data Source=") +
                 Tablora::String(std::u16string(path.begin(), path.end()).c_str()));
        provider->connection = db;
        environment->Agent().sessionID = u"S-1";
        environment->Offer(uuidT<Tablora::IConnectionProvider>::uuid(),
                           static_cast<Tablora::IConnectionProvider*>(provider.Get()));
        // Comes last, when the environment already has the session ID and offers the connection
        // provider.
        store = KelmarUserBackend::Create_UserServiceImpl(environment.Get());
    }
    // Takes things down in reverse: the store goes first, then the offer, and the connection is
    // closed when neither is left to use it.
    ~Store()
    {
        store = nullptr;
        environment->ClearOffers();
        provider->connection->Close();
    }
    // Takes a new inserter for each load, so the returned length covers this load alone.
    long long Load()
    {
        const Holdwell::CoPtr<CollectingInserter> inserter(new Holdwell::UnknownImplT<CollectingInserter>);
        store->LoadData(inserter.Get());
        return inserter->length;
    }

    Holdwell::CoPtr<KelmarTest::Environment> environment{new Holdwell::UnknownImplT<KelmarTest::Environment>};
    Holdwell::CoPtr<Provider> provider{new Holdwell::UnknownImplT<Provider>};
    Holdwell::CoPtr<KelmarUser::IUserServiceImpl> store;
};

// Reads the same data as Store::Load() directly, preparing and finalising each statement on every
// call, so preparation is part of the measured time.
long long LoadThroughSQLite(sqlite3* db)
{
    long long length = 0;
    for (const char16_t* sql : kSelects) {
        // Narrowing unit by unit keeps the text intact because the statements are plain ASCII.
        const std::string narrow(sql, sql + std::char_traits<char16_t>::length(sql));
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v3(db, narrow.c_str(), -1, 0, &stmt, nullptr);
        const int columns = sqlite3_column_count(stmt);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            for (int i = 0; i < columns; ++i) {
                // The text has to be fetched before its size: this call converts the value to
                // UTF-16, and sqlite3_column_bytes16 then gives the bytes without the terminator.
                // "user1" is 10 bytes, hence 5 units. The pointer holds only until the next step,
                // so the value is built at once.
                const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(stmt, i));
                const Tablora::String value(text, sqlite3_column_bytes16(stmt, i) / 2);
                length += value.Length();
            }
        sqlite3_finalize(stmt);
    }
    return length;
}

void BM_LoadData(benchmark::State& state)
{
    // Set up outside the loop, so neither writing the file nor opening the connection is timed.
    Store store;
    long long length = 0;
    for (auto _ : state)
        length += store.Load();
    benchmark::DoNotOptimize(length);
    // Counts 30,050 rows per load; the single session row is left out, here and in the peer.
    state.SetItemsProcessed(state.iterations() * (kUsers + kGroups + kMemberships));
}
BENCHMARK(BM_LoadData)->Unit(benchmark::kMillisecond);

void BM_LoadData__sqlite(benchmark::State& state)
{
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE the file must exist already, which calling DatabasePath() for the
    // argument ensures. NOMUTEX requires that no two threads use the connection at the same time,
    // and here one thread does all the work.
    sqlite3_open_v2(DatabasePath().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    long long length = 0;
    for (auto _ : state)
        length += LoadThroughSQLite(db);
    sqlite3_close_v2(db);
    benchmark::DoNotOptimize(length);
    state.SetItemsProcessed(state.iterations() * (kUsers + kGroups + kMemberships));
}
BENCHMARK(BM_LoadData__sqlite)->Unit(benchmark::kMillisecond);

// Returns the total time of all rounds, not the average, taken from a clock that never runs
// backwards.
template <class F>
double Seconds(int rounds, F run)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Both sides run the same number of rounds, so the ratio of the totals equals the ratio per
    // load.
    constexpr int kRounds = 20;
    Store store;
    sqlite3* db = nullptr;
    sqlite3_open_v2(DatabasePath().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    long long sink = 0;
    const double own = Seconds(kRounds, [&] { sink += store.Load(); });
    const double peer = Seconds(kRounds, [&] { sink += LoadThroughSQLite(db); });
    sqlite3_close_v2(db);
    benchmark::DoNotOptimize(sink);
    // Above 1 the store is slower than the C API: 3 seconds against 2 prints 1.50. The target is
    // only printed; the exit code is 0 whatever the ratio.
    std::printf("LoadData / SQLite C API: %.2f (target <= 1.5)\n", own / peer);
    return 0;
}
