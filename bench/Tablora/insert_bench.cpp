// 100,000 rows of (integer, 40-character text, double) inserted in one transaction:
// through DBCommand with fresh parameters for every row, against SQLite's C API
// preparing the statement once and binding, stepping and resetting it per row; and
// the same rows through parameters made once and given each row's values. All
// write a new WAL database file of their own. Every loop reads its texts from the
// same rows, made before the timing in the system's string type, so that neither
// side pays for making its input.
#include <Tablora_Command.h>
#include <Tablora_Connection.h>

#include <kelmar/testing/FakeTableDefs.h>
#include <kelmar/testing/Files.h>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

constexpr int kRows = 100'000;

struct Row
{
    int id;
    Tablora::String name;
    double amount;
};

const std::vector<Row>& Rows()
{
    static const std::vector<Row> rows = [] {
        std::vector<Row> out;
        for (int i = 0; i < kRows; ++i) {
            std::u16string name = u"Letters of the family, box ";
            name += static_cast<char16_t>(u'A' + i % 26);
            name.resize(40, u'x');
            out.push_back({i, Tablora::String(name.c_str()), i * 1.25});
        }
        return out;
    }();
    return rows;
}

std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// A new database file with the table, open through a connection with the lock.
struct Database
{
    explicit Database(int round)
    {
        const std::string path = folder.Path("db" + std::to_string(round)).string();
        KelmarTest::WriteFile(path, "");
        connection->Open(Tablora::String(u"Provider=SQLite;Data Source=") +
                         Tablora::String(Wide(path).c_str()));
        connection->ExecuteCommand(
            Tablora::String(u"CREATE TABLE T_ROWS (ID INTEGER, NAME TEXT, AMOUNT REAL)"));
    }

    Holdwell::CoPtr<Tablora::DBCommand> Insert() const
    {
        const auto command = Tablora::DBCommand::Create(Holdwell::CoPtrC<Tablora::IConnection>(connection));
        command->SetTemplateCommandText(u"INSERT INTO {ROWS} (ID, NAME, AMOUNT) VALUES (?, ?, ?)");
        return command;
    }

    KelmarTest::TemporaryFolder folder{"bench-tablora"};
    Holdwell::CoPtr<Tablora::DBConnection> connection = Tablora::DBConnection::Create(true);
};

// Runs the rows through one DBCommand on a new database per iteration: `begin` makes
// what the parameters need before the first row, `perRow` gives them a row.
void InsertThroughDBCommand(benchmark::State& state, void (*begin)(Tablora::IParameters&),
                            void (*perRow)(Tablora::IParameters&, const Row&))
{
    const KelmarTest::FakeTableDefsScope catalogue;
    const auto& rows = Rows();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Database db(round++);
        state.ResumeTiming();

        db.connection->BeginTransaction();
        const auto command = db.Insert();
        Tablora::IParameters& params = *command->GetParams_();
        begin(params);
        for (const Row& row : rows) {
            perRow(params, row);
            command->Execute();
        }
        db.connection->CommitTransaction();

        state.PauseTiming();
        db.connection->Close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Insert(benchmark::State& state)
{
    InsertThroughDBCommand(
        state, [](Tablora::IParameters&) {},
        [](Tablora::IParameters& params, const Row& row) {
            params.Empty();
            params.CreateParam_(u"ID", Tablora::IParameters::Value(row.id));
            params.CreateParam_(u"NAME", Tablora::IParameters::Value(row.name));
            params.CreateParam_(u"AMOUNT", Tablora::IParameters::Value(row.amount));
        });
}
BENCHMARK(BM_Insert)->Unit(benchmark::kMillisecond);

// The same rows through one set of parameters made for the first row and given each
// further row's values (SetValue by position), the way a caller runs one statement
// again and again.
void BM_InsertReusingParameters(benchmark::State& state)
{
    InsertThroughDBCommand(
        state,
        [](Tablora::IParameters& params) {
            params.CreateParam_(u"ID", Tablora::IParameters::Value(0));
            params.CreateParam_(u"NAME", Tablora::IParameters::Value(Tablora::String(u"-")));
            params.CreateParam_(u"AMOUNT", Tablora::IParameters::Value(0.0));
        },
        [](Tablora::IParameters& params, const Row& row) {
            params.SetValue(0, row.id);
            params.SetValue(1, Tablora::LightString(row.name));
            params.SetValue(2, row.amount);
        });
}
BENCHMARK(BM_InsertReusingParameters)->Unit(benchmark::kMillisecond);

void BM_Insert__sqlite(benchmark::State& state)
{
    const auto& rows = Rows();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        KelmarTest::TemporaryFolder folder("bench-sqlite");
        const std::string path = folder.Path("db" + std::to_string(round++)).string();
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "CREATE TABLE T_ROWS (ID INTEGER, NAME TEXT, AMOUNT REAL)", nullptr, nullptr,
                     nullptr);
        state.ResumeTiming();

        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare16_v2(db, u"INSERT INTO T_ROWS (ID, NAME, AMOUNT) VALUES (?, ?, ?)", -1, &stmt,
                             nullptr);
        for (const Row& row : rows) {
            sqlite3_bind_int(stmt, 1, row.id);
            sqlite3_bind_text16(stmt, 2, row.name.c_str(), row.name.Length() * 2, SQLITE_TRANSIENT);
            sqlite3_bind_double(stmt, 3, row.amount);
            if (sqlite3_step(stmt) != SQLITE_DONE)
                state.SkipWithError("insert failed");
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);

        state.PauseTiming();
        sqlite3_close_v2(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_Insert__sqlite)->Unit(benchmark::kMillisecond);

// The peer of the reusing caller is the same loop: SQLite's statement keeps its
// bindings' places from row to row as well.
void BM_InsertReusingParameters__sqlite(benchmark::State& state)
{
    BM_Insert__sqlite(state);
}
BENCHMARK(BM_InsertReusingParameters__sqlite)->Unit(benchmark::kMillisecond);

} // namespace
