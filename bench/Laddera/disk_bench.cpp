// A by-ID skip list in a real file against SQLite (a WITHOUT ROWID table keyed by a
// 4-byte big-endian BLOB, the 16-byte value as a BLOB) and LMDB (the same key and
// value), each in a fresh temporary folder ($TMPDIR, else /tmp).
//
// The second argument of the writing cases says whether commits wait for the disk:
//   list    its file stream's Flush is fsync (three per commit), or does nothing
//   SQLite  PRAGMA synchronous=FULL, or OFF (rollback journal either way)
//   LMDB    the default, or MDB_NOSYNC
//
// Cases: appends by ascending ID (1,000 per transaction), random insertion with 1,
// 100 and 10,000 insertions per transaction, point look-ups and 1,000-element
// cursor scans on a reopened file. The writing cases report bytes/element: the size
// of the files once the last transaction committed. Commits that sync spend their
// time waiting, not computing: compare these cases by real time.
#include "Laddera_BenchIds.h"

#include <Laddera_Cursors.h>
#include <Laddera_ElementTraits.h>
#include <Laddera_SkipListT.h>
#include <Streams_FileTypedStreams.h>

#include <benchmark/benchmark.h>
#include <lmdb.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using LadderaBench::Ascending;
using LadderaBench::Shuffled;

namespace fs = std::filesystem;

using Traits = KelmarIdxStream::IDSkipListTraits<vosk::BinaryKey>;
using List = Laddera::SkipListT<Traits>;
using Cursor = Laddera::CursorT<Traits>;
using Stream = Holdwell::CoPtr<Streams::IBinaryReadWriteStream>;

// Used by all three engines, so that their append cases commit equally often: 100 times for
// 100,000 elements.
constexpr int kAppendsPerTransaction = 1000;
// The SQL of SqliteRig's scan has the same 1,000 written into its LIMIT, so both must be changed
// together.
constexpr int kScanLength = 1000;
const std::string kValue = "0123456789abcdef";

// The byte order that sorts IDs as numbers under memcmp.
std::string BigEndian(int id)
{
    // 255 becomes 00 00 00 FF and 256 becomes 00 00 01 00, so memcmp puts 255 first. With the low
    // byte first the two would sort the other way round.
    const auto v = static_cast<std::uint32_t>(id);
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// Callers pass the very call to be checked as the argument, so it has to run in every build. An
// assert would drop it along with the check when NDEBUG is set.
void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(what);
}

// A new folder, removed with everything in it.
class TempFolder
{
public:
    TempFolder()
    {
        const char* base = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. mkdtemp writes the final name over the X's in place, so
        // the pattern must be writable and holds the real path afterwards.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/laddera_bench.XXXXXX";
        Check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
        m_Path = pattern;
    }
    ~TempFolder()
    {
        // With the error code remove_all reports a failure instead of throwing, and an exception
        // must not leave a destructor.
        std::error_code ignored;
        fs::remove_all(m_Path, ignored);
    }
    // A copy would remove the same folder a second time, while the other object may still be using
    // it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& Path() const { return m_Path; }
    // Adds up the regular files directly in the folder, including any helper files an engine keeps
    // beside its data. It does not go into subfolders.
    long long Bytes() const
    {
        long long total = 0;
        for (const auto& entry : fs::directory_iterator(m_Path))
            if (entry.is_regular_file())
                total += static_cast<long long>(entry.file_size());
        return total;
    }

private:
    fs::path m_Path;
};

// ---- the list ----

// A file core whose Flush leaves the written data to the kernel.
class NoSyncFileCore : public Streams::FileStreamCore
{
public:
    NoSyncFileCore() { SetFlushSyncs(false); }
};

// Offers the reading and writing interfaces on top of NoSyncFileCore, so the list can use it
// wherever it takes a binary read-write stream.
class NoSyncFileStream : public Streams::StreamClassT<NoSyncFileStream, NoSyncFileCore, Streams::IReadStream,
                                                      Streams::IWriteStream, Streams::IReadWriteStream,
                                                      Streams::IBinaryReadStream, Streams::IBinaryWriteStream,
                                                      Streams::IBinaryReadWriteStream>,
                         public Streams::FileStreamClassImplT<NoSyncFileStream>,
                         public Streams::FileReadWriteStreamImpl<NoSyncFileStream>
{
    using CreateMode = Streams::CreateMode;
    STREAMS_FILE_CLASS_MEMBERS(NoSyncFileStream)
};

} // namespace

// Used at global scope, which is why the unnamed namespace is closed before it and opened again
// after it.
PLATFORM_DEFINE_UUID(NoSyncFileStream, 0x5D1E83A7, 0x6C2F, 0x4B90, 0x9A, 0x13, 0xE4, 0x70, 0x2B, 0xC8, 0x51,
                     0x6F);

namespace {

// The case templates use every rig in the same way: a constructor taking the sync flag, then
// Append, Insert, Reopen, Lookup, Scan and Bytes. A change to one of these signatures has to be
// made in all three rigs.
class ListRig
{
public:
    explicit ListRig(bool sync) : m_bSync(sync) { Reopen(); }

    // Serves the constructor as well as Filled. The first call finds an empty folder and a later
    // one the filled file, so the open mode has to suit both.
    void Reopen()
    {
        // The old list is dropped before its file is opened again.
        m_pList.reset();
        const std::string path = (m_Folder.Path() / "list").string();
        const Textura::StringT<char16_t> name(std::u16string(path.begin(), path.end()).c_str());
        const auto mode = Streams::amRead | Streams::amWrite;
        Stream stream =
            m_bSync ? Stream(Streams::FileBinaryReadWriteStream::Create(name, mode, Streams::crOpenAlways, 0,
                                                                        true))
                    : Stream(NoSyncFileStream::Create(name, mode, Streams::crOpenAlways, 0, true));
        m_pList = std::make_unique<List>(&m_Traits);
        // The default read cache: 2 MiB and the upper levels.
        m_pList->SetStream(stream);
    }

    // Puts every element at the end without searching for its place, so the IDs must ascend and be
    // greater than those already stored.
    void Append(const std::vector<int>& ids)
    {
        List& list = *m_pList;
        for (std::size_t i = 0; i < ids.size();) {
            Laddera::TransactionT<Traits> t(&list);
            for (int k = 0; k < kAppendsPerTransaction && i < ids.size(); ++k, ++i) {
                // A new insert point is filled for each element, because the insertion before it
                // has changed the end of the list.
                Laddera::InsertPointT<Traits> at;
                list.FillInsertPointAtEnd(&at);
                list.InsertNode(&at, ids[i], Value());
            }
            t.Commit();
        }
    }
    // As in the other rigs, perTransaction must be at least 1, because only the inner loop moves i
    // forward.
    void Insert(const std::vector<int>& ids, int perTransaction)
    {
        List& list = *m_pList;
        for (std::size_t i = 0; i < ids.size();) {
            Laddera::TransactionT<Traits> t(&list);
            for (int k = 0; k < perTransaction && i < ids.size(); ++k, ++i)
                list.Insert(ids[i], Value());
            t.Commit();
        }
    }
    // Returns the length of the value, 16 for a stored element, so the caller has a result that
    // depends on the read.
    std::size_t Lookup(int id)
    {
        vosk::BinaryKey found;
        m_pList->FindElement(id, found);
        return static_cast<std::size_t>(found.Length());
    }
    // Seeks to the first ID wanted and reads up to kScanLength values into a vector that is kept
    // between calls, so its storage can be reused.
    std::size_t Scan(int from)
    {
        Cursor c = Cursor::First(m_pList.get());
        Laddera::CompareAdapter<Traits, int> start(from);
        c.Seek(start);
        c.GetAll(m_Scanned, kScanLength);
        return m_Scanned.size();
    }
    long long Bytes() const { return m_Folder.Bytes(); }

private:
    // Made once, as the other rigs bind one constant value.
    const vosk::BinaryKey& Value() const { return m_Value; }

    // Declared first and therefore destroyed last: the list is gone before the folder with its
    // file is removed. m_Traits likewise stands before the list that points to it.
    TempFolder m_Folder;
    bool m_bSync;
    Traits m_Traits;
    const vosk::BinaryKey m_Value{kValue.data(), static_cast<int>(kValue.size())};
    std::unique_ptr<List> m_pList;
    std::vector<vosk::BinaryKey> m_Scanned;
};

// ---- SQLite ----

class SqliteRig
{
public:
    explicit SqliteRig(bool sync) : m_bSync(sync) { Reopen(); }
    // Runs before the members are destroyed, so the database is closed by the time m_Folder
    // removes its files.
    ~SqliteRig() { Close(); }
    SqliteRig(const SqliteRig&) = delete;
    SqliteRig& operator=(const SqliteRig&) = delete;

    void Reopen()
    {
        // Does nothing on the first call, since SQLite accepts null for both finalising and
        // closing.
        Close();
        Check(sqlite3_open((m_Folder.Path() / "db").c_str(), &m_pDb) == SQLITE_OK, "sqlite3_open");
        // This setting belongs to the connection and is not stored in the file, so it must be made
        // again after each opening.
        Exec(m_bSync ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF");
        // After a reopening the table is already there with its rows, hence IF NOT EXISTS.
        Exec("CREATE TABLE IF NOT EXISTS t(k BLOB PRIMARY KEY, v BLOB) WITHOUT ROWID");
        // Prepared statements belong to their connection, so all three are made anew each time.
        Prepare("INSERT OR REPLACE INTO t VALUES(?, ?)", m_pInsert);
        Prepare("SELECT v FROM t WHERE k = ?", m_pSelect);
        Prepare("SELECT v FROM t WHERE k >= ? ORDER BY k LIMIT 1000", m_pScan);
    }

    void Append(const std::vector<int>& ids) { Insert(ids, kAppendsPerTransaction); }
    void Insert(const std::vector<int>& ids, int perTransaction)
    {
        for (std::size_t i = 0; i < ids.size();) {
            Exec("BEGIN");
            for (int k = 0; k < perTransaction && i < ids.size(); ++k, ++i) {
                const std::string key = BigEndian(ids[i]);
                // SQLITE_TRANSIENT makes SQLite copy the key, because the local string ends with
                // this pass of the loop while the binding stays. The value below needs no copy.
                sqlite3_bind_blob(m_pInsert, 1, key.data(), 4, SQLITE_TRANSIENT);
                sqlite3_bind_blob(m_pInsert, 2, kValue.data(), static_cast<int>(kValue.size()),
                                  SQLITE_STATIC);
                Check(sqlite3_step(m_pInsert) == SQLITE_DONE, "insert");
                sqlite3_reset(m_pInsert);
            }
            // Where the time goes when syncing is on: under synchronous=FULL the commit waits for
            // the disk.
            Exec("COMMIT");
        }
    }
    // Returns the size of the value, or 0 if the key is not there.
    std::size_t Lookup(int id)
    {
        const std::string key = BigEndian(id);
        sqlite3_bind_blob(m_pSelect, 1, key.data(), 4, SQLITE_TRANSIENT);
        std::size_t got = 0;
        if (sqlite3_step(m_pSelect) == SQLITE_ROW)
            got = static_cast<std::size_t>(sqlite3_column_bytes(m_pSelect, 0));
        // Also ends the read transaction that the step opened, so no lock on the file stays
        // behind.
        sqlite3_reset(m_pSelect);
        return got;
    }
    std::size_t Scan(int from)
    {
        m_Scanned.clear();
        const std::string key = BigEndian(from);
        sqlite3_bind_blob(m_pScan, 1, key.data(), 4, SQLITE_TRANSIENT);
        // The blob pointer is valid only until the next step, so each value is copied out. The
        // LIMIT in the SQL ends the loop after 1,000 rows.
        while (sqlite3_step(m_pScan) == SQLITE_ROW)
            m_Scanned.emplace_back(static_cast<const char*>(sqlite3_column_blob(m_pScan, 0)),
                                   static_cast<std::size_t>(sqlite3_column_bytes(m_pScan, 0)));
        sqlite3_reset(m_pScan);
        return m_Scanned.size();
    }
    long long Bytes() const { return m_Folder.Bytes(); }

private:
    void Exec(const char* sql)
    {
        Check(sqlite3_exec(m_pDb, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql);
    }
    void Prepare(const char* sql, sqlite3_stmt*& statement)
    {
        Check(sqlite3_prepare_v2(m_pDb, sql, -1, &statement, nullptr) == SQLITE_OK, sql);
    }
    void Close()
    {
        // Statements are finalised before the connection is closed, which would otherwise be
        // refused. Setting the pointers to null lets Close run again, as it does from Reopen and
        // then from the destructor.
        for (sqlite3_stmt** s : {&m_pInsert, &m_pSelect, &m_pScan}) {
            sqlite3_finalize(*s);
            *s = nullptr;
        }
        sqlite3_close(m_pDb);
        m_pDb = nullptr;
    }

    TempFolder m_Folder;
    bool m_bSync;
    sqlite3* m_pDb = nullptr;
    sqlite3_stmt* m_pInsert = nullptr;
    sqlite3_stmt* m_pSelect = nullptr;
    sqlite3_stmt* m_pScan = nullptr;
    std::vector<std::string> m_Scanned;
};

// ---- LMDB ----

class LmdbRig
{
public:
    explicit LmdbRig(bool sync) : m_bSync(sync) { Reopen(); }
    ~LmdbRig() { Close(); }
    LmdbRig(const LmdbRig&) = delete;
    LmdbRig& operator=(const LmdbRig&) = delete;

    void Reopen()
    {
        Close();
        Check(mdb_env_create(&m_pEnv) == 0, "mdb_env_create");
        // The map size is the upper limit of the database, here 4 GiB, and is set before the
        // environment is opened. The cast matters: shifting a plain int 4 by 30 bits would
        // overflow.
        Check(mdb_env_set_mapsize(m_pEnv, std::size_t(4) << 30) == 0, "mdb_env_set_mapsize");
        // The path names a folder, in which LMDB makes its data and lock files.
        Check(mdb_env_open(m_pEnv, m_Folder.Path().c_str(), m_bSync ? 0 : MDB_NOSYNC, 0600) == 0,
              "mdb_env_open");
        MDB_txn* txn = nullptr;
        Check(mdb_txn_begin(m_pEnv, nullptr, 0, &txn) == 0, "mdb_txn_begin");
        // The handle opened here can be used by later transactions only once this one has
        // committed.
        Check(mdb_dbi_open(txn, nullptr, 0, &m_Dbi) == 0, "mdb_dbi_open");
        Check(mdb_txn_commit(txn) == 0, "mdb_txn_commit");
        // One read transaction, reset after each read and renewed before the next.
        Check(mdb_txn_begin(m_pEnv, nullptr, MDB_RDONLY, &m_pRead) == 0, "mdb_txn_begin");
        // The reset gives up the snapshot but keeps the transaction object. Each renewal takes a
        // new snapshot, so reads see what was committed in between.
        mdb_txn_reset(m_pRead);
    }

    // MDB_APPEND: LMDB's own path for keys that arrive in order.
    void Append(const std::vector<int>& ids) { Put(ids, kAppendsPerTransaction, MDB_APPEND); }
    void Insert(const std::vector<int>& ids, int perTransaction) { Put(ids, perTransaction, 0); }
    std::size_t Lookup(int id)
    {
        Check(mdb_txn_renew(m_pRead) == 0, "mdb_txn_renew");
        std::string key = BigEndian(id);
        MDB_val k{4, key.data()};
        MDB_val v{};
        // The value points into the map and may be used only until the transaction is reset, so
        // its size is taken before that.
        const std::size_t got = mdb_get(m_pRead, m_Dbi, &k, &v) == 0 ? v.mv_size : 0;
        mdb_txn_reset(m_pRead);
        return got;
    }
    std::size_t Scan(int from)
    {
        m_Scanned.clear();
        Check(mdb_txn_renew(m_pRead) == 0, "mdb_txn_renew");
        MDB_cursor* cursor = nullptr;
        Check(mdb_cursor_open(m_pRead, m_Dbi, &cursor) == 0, "mdb_cursor_open");
        std::string key = BigEndian(from);
        MDB_val k{4, key.data()};
        MDB_val v{};
        // MDB_SET_RANGE goes to the first key that is not less than the start, and MDB_NEXT
        // follows the key order from there. The loop ends at the last key or after kScanLength
        // values.
        for (int rc = mdb_cursor_get(cursor, &k, &v, MDB_SET_RANGE);
             rc == 0 && static_cast<int>(m_Scanned.size()) < kScanLength;
             rc = mdb_cursor_get(cursor, &k, &v, MDB_NEXT))
            m_Scanned.emplace_back(static_cast<const char*>(v.mv_data), v.mv_size);
        // The cursor belongs to the read transaction, so it is closed before that is reset.
        mdb_cursor_close(cursor);
        mdb_txn_reset(m_pRead);
        return m_Scanned.size();
    }
    long long Bytes() const { return m_Folder.Bytes(); }

private:
    // With MDB_APPEND a key that does not sort after the last one makes mdb_put fail, and Check
    // throws. Ascending IDs meet this rule because their big-endian keys ascend under memcmp too.
    void Put(const std::vector<int>& ids, int perTransaction, unsigned flags)
    {
        for (std::size_t i = 0; i < ids.size();) {
            MDB_txn* txn = nullptr;
            Check(mdb_txn_begin(m_pEnv, nullptr, 0, &txn) == 0, "mdb_txn_begin");
            for (int k = 0; k < perTransaction && i < ids.size(); ++k, ++i) {
                std::string key = BigEndian(ids[i]);
                MDB_val kv{4, key.data()};
                // MDB_val has no const form. The cast is harmless because mdb_put only reads the
                // value with the flags used here.
                MDB_val vv{kValue.size(), const_cast<char*>(kValue.data())};
                Check(mdb_put(txn, m_Dbi, &kv, &vv, flags) == 0, "mdb_put");
            }
            Check(mdb_txn_commit(txn) == 0, "mdb_txn_commit");
        }
    }
    void Close()
    {
        // The read transaction must end before the environment is closed, as it still refers to
        // the map.
        if (m_pRead)
            mdb_txn_abort(m_pRead);
        m_pRead = nullptr;
        if (m_pEnv)
            mdb_env_close(m_pEnv);
        m_pEnv = nullptr;
    }

    TempFolder m_Folder;
    bool m_bSync;
    MDB_env* m_pEnv = nullptr;
    MDB_dbi m_Dbi = 0;
    MDB_txn* m_pRead = nullptr;
    std::vector<std::string> m_Scanned;
};

// ---- the cases, the same for each engine ----

template <class Rig>
void Written(benchmark::State& state, const Rig& rig, long long n)
{
    // 1,000,000 bytes of files for 10,000 elements give 100 bytes per element.
    state.counters["bytes/element"] = static_cast<double>(rig.Bytes()) / static_cast<double>(n);
}

// Arguments: elements, sync.
template <class Rig>
void Append(benchmark::State& state)
{
    const std::vector<int> ids = Ascending(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Only the writing is timed. Making the folder, opening the engine, measuring the files
        // and removing them all happen while the clock stands still.
        state.PauseTiming();
        auto rig = std::make_unique<Rig>(state.range(1) != 0);
        state.ResumeTiming();
        rig->Append(ids);
        state.PauseTiming();
        Written(state, *rig, state.range(0));
        // Destroyed here and not at the end of the loop body, so that closing and deleting fall
        // within the pause.
        rig.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Arguments: elements, insertions per transaction, sync.
template <class Rig>
void RandomInsert(benchmark::State& state)
{
    // The shuffle has a fixed seed, so all engines insert the same IDs in the same order.
    const std::vector<int> ids = Shuffled(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<Rig>(state.range(2) != 0);
        state.ResumeTiming();
        rig->Insert(ids, static_cast<int>(state.range(1)));
        state.PauseTiming();
        Written(state, *rig, state.range(0));
        rig.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Reading cases run on a file filled without syncing, then opened again.
template <class Rig>
std::unique_ptr<Rig> Filled(int n)
{
    auto rig = std::make_unique<Rig>(false);
    rig->Insert(Shuffled(n), 10000);
    // The engine's own caches start empty after this, though the system may still hold the file's
    // pages in memory.
    rig->Reopen();
    return rig;
}

// Argument: elements.
template <class Rig>
void PointLookup(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    auto rig = Filled<Rig>(n);
    // The same seed for each engine means the same series of IDs, all between 1 and n.
    std::mt19937 random(7);
    for (auto _ : state)
        benchmark::DoNotOptimize(rig->Lookup(static_cast<int>(random() % n) + 1));
}

// Argument: elements. 1,000 elements in key order from a random start.
template <class Rig>
void CursorScan(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    auto rig = Filled<Rig>(n);
    std::mt19937 random(7);
    // The start stays at least kScanLength below n, so each scan finds its full 1,000 elements:
    // with n = 10,000 it lies between 1 and 9,000. n must be greater than kScanLength.
    for (auto _ : state)
        benchmark::DoNotOptimize(rig->Scan(static_cast<int>(random() % (n - kScanLength)) + 1));
}

// One case under its name for the list and with the peers' suffixes for them;
// `pick` gives the case's function for a std::type_identity of a rig.
template <class Pick>
void RegisterCase(const std::string& name, void (*args)(benchmark::internal::Benchmark*), bool writes,
                  Pick pick)
{
    const auto add = [&](const std::string& fullName, void (*run)(benchmark::State&)) {
        auto* b = benchmark::RegisterBenchmark(fullName.c_str(), run)->Apply(args);
        // A writing case runs once, since one pass already fills a whole file, and is measured by
        // real time because waiting for the disk uses no CPU time. Reading cases repeat for at
        // least 0.2 seconds.
        if (writes)
            b->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
        else
            b->MinTime(0.2);
    };
    // The type_identity object carries the rig's type as a value, so `pick` can choose the
    // matching template instance without a rig being built.
    add(name, pick(std::type_identity<ListRig>()));
    add(name + "__sqlite", pick(std::type_identity<SqliteRig>()));
    add(name + "__lmdb", pick(std::type_identity<LmdbRig>()));
}

// Three sizes, each with and without syncing, make six runs per engine.
void AppendArgs(benchmark::internal::Benchmark* b)
{
    for (int n : {10000, 100000, 1000000})
        for (int sync : {1, 0})
            b->Args({n, sync});
}
// One insertion per transaction only for 10^4 elements, and 10^6 elements only with
// 10,000 per transaction: with syncing, 10^5 commits take minutes on every engine.
void InsertArgs(benchmark::internal::Benchmark* b)
{
    // Each sync setting gets six combinations, so there are twelve runs per engine.
    for (int sync : {1, 0}) {
        for (int n : {10000, 100000})
            for (int per : {100, 10000})
                b->Args({n, per, sync});
        b->Args({1000000, 10000, sync});
        b->Args({10000, 1, sync});
    }
}
void ReadArgs(benchmark::internal::Benchmark* b)
{
    b->Arg(10000)->Arg(100000)->Arg(1000000);
}

// Initialising this constant registers the cases before main starts, so they are known when the
// benchmarks are run. The value itself carries no information.
const bool registered = [] {
    RegisterCase("BM_DiskAppend", AppendArgs, true,
                 [](auto rig) { return &Append<typename decltype(rig)::type>; });
    RegisterCase("BM_DiskRandomInsert", InsertArgs, true,
                 [](auto rig) { return &RandomInsert<typename decltype(rig)::type>; });
    RegisterCase("BM_DiskPointLookup", ReadArgs, false,
                 [](auto rig) { return &PointLookup<typename decltype(rig)::type>; });
    RegisterCase("BM_DiskCursorScan", ReadArgs, false,
                 [](auto rig) { return &CursorScan<typename decltype(rig)::type>; });
    return true;
}();

} // namespace
