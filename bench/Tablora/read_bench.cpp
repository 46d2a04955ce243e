// 100,000 rows of (integer, 40-character text, double) selected and read: through a
// static client-side record set with the typed field readers, against SQLite's C API
// stepping the same statement and reading each column (the text into a string of
// the system's own, as the reader gives it). Both read one database file, written
// once for the whole run.
#include <Tablora_Connection.h>
#include <Tablora_FieldValues.h>

#include <kelmar/testing/FakeTableDefs.h>
#include <kelmar/testing/Files.h>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <memory>
#include <string>

namespace {

constexpr int kRows = 100'000;
constexpr char16_t kSelect[] = u"SELECT ID, NAME, AMOUNT FROM T_ROWS";

// The database file, made on first use and removed at the end of the program.
const std::string& DatabasePath()
{
    static const auto folder = std::make_unique<KelmarTest::TemporaryFolder>("bench-tablora-read");
    static const std::string path = [] {
        const std::string file = folder->Path("rows.db").string();
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "CREATE TABLE T_ROWS (ID INTEGER, NAME TEXT, AMOUNT REAL)", nullptr, nullptr,
                     nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO T_ROWS VALUES (?, ?, ?)", -1, &insert, nullptr);
        for (int i = 0; i < kRows; ++i) {
            std::string name = "Letters of the family, box ";
            name += static_cast<char>('A' + i % 26);
            name.resize(40, 'x');
            sqlite3_bind_int(insert, 1, i);
            sqlite3_bind_text(insert, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 3, i * 1.25);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
        return file;
    }();
    return path;
}

void BM_ReadRows(benchmark::State& state)
{
    const KelmarTest::FakeTableDefsScope catalogue;
    const std::string& path = DatabasePath();
    const auto connection = Tablora::DBConnection::Create(true);
    connection->Open(Tablora::String(u"Provider=SQLite;Data Source=") +
                     Tablora::String(std::u16string(path.begin(), path.end()).c_str()));
    long long sum = 0;
    for (auto _ : state) {
        const auto rows =
            connection->OpenRecordset(Tablora::String(kSelect), adOpenStatic, adLockReadOnly, adUseClient);
        const Tablora::FieldsC fields = rows->GetFields();
        for (; !rows->GetEOF(); rows->MoveNext()) {
            sum += Tablora::GetIntValue(fields, 0);
            const Tablora::String name = Tablora::GetStringValue(fields, 1);
            sum += name.Length();
            sum += static_cast<long long>(Tablora::GetFloatValue(fields, 2));
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ReadRows)->Unit(benchmark::kMillisecond);

void BM_ReadRows__sqlite(benchmark::State& state)
{
    const std::string& path = DatabasePath();
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    long long sum = 0;
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare16_v2(db, kSelect, -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            sum += sqlite3_column_int(stmt, 0);
            const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(stmt, 1));
            const Tablora::String name(text, sqlite3_column_bytes16(stmt, 1) / 2);
            sum += name.Length();
            sum += static_cast<long long>(sqlite3_column_double(stmt, 2));
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close_v2(db);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ReadRows__sqlite)->Unit(benchmark::kMillisecond);

} // namespace
