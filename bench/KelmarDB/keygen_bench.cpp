// 10,000 keys through a multi-user key generator without block reservation on a WAL
// SQLite file: each key is one compare-and-set of CURRENTKEY, committed on its own,
// after the read of the active row.
//
// The peer draws 10,000 values from a plain counter row with SQLite's C API on the
// same kind of file: a SELECT of the row, then "UPDATE ... SET v=? WHERE id=1 AND
// v=?", each committed, both statements prepared once.
#include "benchstore.h"
#include "kelmardb_keygentesting.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

namespace KelmarDBTest {
namespace {

constexpr int kKeys = 10'000;

void BM_GenerateKeys(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        BenchFile file("keys.db");
        {
            const Holdwell::CoPtr<Tablora::DBConnection> opened = Tablora::DBConnection::Create(false);
            opened->Open(SQLiteConnString(file.path));
            const Holdwell::CoPtr<Tablora::IConnection> connection(opened);
            MakeKeyRangeTables(*connection, KeyRangeTablesScript("sqlite.xsl"));
            AddRange(*connection, u"U-ANNA", DocKeyText(1), DocKeyText(99999), nullptr);
            KeySession session(connection);
            const auto generator = session.MultiUser(false);
            const KelmarUser::UserID anna = Uid(u"U-ANNA");
            state.ResumeTiming();
            for (int i = 0; i < kKeys; ++i)
                benchmark::DoNotOptimize(generator->GenerateKey(anna));
            state.PauseTiming();
            opened->Close();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_GenerateKeys)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GenerateKeys__sqlite(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        BenchFile file("counter.db");
        sqlite3* db = nullptr;
        sqlite3_open(file.path.c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "CREATE TABLE counter (id INTEGER PRIMARY KEY, v INTEGER NOT NULL)", nullptr,
                     nullptr, nullptr);
        sqlite3_exec(db, "INSERT INTO counter VALUES (1, 0)", nullptr, nullptr, nullptr);
        sqlite3_stmt* select = nullptr;
        sqlite3_stmt* update = nullptr;
        sqlite3_prepare_v2(db, "SELECT v FROM counter WHERE id=1", -1, &select, nullptr);
        sqlite3_prepare_v2(db, "UPDATE counter SET v=? WHERE id=1 AND v=?", -1, &update, nullptr);
        state.ResumeTiming();
        for (int i = 0; i < kKeys; ++i) {
            sqlite3_step(select);
            const sqlite3_int64 value = sqlite3_column_int64(select, 0);
            sqlite3_reset(select);
            sqlite3_bind_int64(update, 1, value + 1);
            sqlite3_bind_int64(update, 2, value);
            sqlite3_step(update);
            benchmark::DoNotOptimize(sqlite3_changes(db));
            sqlite3_reset(update);
        }
        state.PauseTiming();
        sqlite3_finalize(select);
        sqlite3_finalize(update);
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_GenerateKeys__sqlite)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace KelmarDBTest
