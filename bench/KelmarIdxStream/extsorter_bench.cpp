// The external record sorter on a file of random 24-byte records (a 4-byte sequence
// number, then a random 20-byte key), sorted in place by the key, beside SQLite
// inserting the same records into a temporary table and reading them back with
// ORDER BY under about the same memory: a page cache of 2 MiB and temporary data in
// files. The sorter holds 5,011 records and 11 I/O blocks of 128 KiB (about 1.5 MiB).
//
// The argument is the record count (1,000,000 and 10,000,000 registered). Each case
// takes wall time (the sorter's last step waits for its result to reach the disk);
// the input is written anew before every repetition, outside the time. Run with
// --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true for paired
// medians; the program prints ours / SQLite of the median wall times at the end.
// The files live under $TMPDIR (or /tmp).
#include "elements/kelmaridxstream_extsorter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <stdlib.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRecordSize = 24;
constexpr int kKeyOffset = 4;
constexpr int kKeyLength = 20;
constexpr int kChunkRecords = 4096;

void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(what);
}

// A fresh folder for one case, removed with its files.
struct Folder
{
    Folder()
    {
        std::string pattern = (fs::temp_directory_path() / "extsorter-bench-XXXXXX").string();
        Check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
        path = pattern;
    }
    ~Folder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

// The same records for every engine and repetition.
void WriteRecords(const fs::path& file, long long count)
{
    std::FILE* out = std::fopen(file.c_str(), "wb");
    Check(out != nullptr, "fopen");
    std::mt19937_64 random(133);
    std::vector<char> chunk(static_cast<std::size_t>(kChunkRecords) * kRecordSize);
    for (long long i = 0; i < count;) {
        const int n = static_cast<int>(std::min<long long>(kChunkRecords, count - i));
        for (int r = 0; r < n; ++r, ++i) {
            char* record = chunk.data() + static_cast<std::size_t>(r) * kRecordSize;
            const std::uint32_t sequence = static_cast<std::uint32_t>(i);
            std::memcpy(record, &sequence, 4);
            for (int k = 0; k < kKeyLength; k += 8) {
                const std::uint64_t bits = random();
                std::memcpy(record + kKeyOffset + k, &bits, std::min(8, kKeyLength - k));
            }
        }
        Check(std::fwrite(chunk.data(), kRecordSize, static_cast<std::size_t>(n), out) ==
                  static_cast<std::size_t>(n),
              "fwrite");
    }
    Check(std::fclose(out) == 0, "fclose");
}

// What both engines must hand back: every record once (an order-free sum of record
// hashes) and the keys ascending.
struct Digest
{
    std::uint64_t sum = 0;
    long long count = 0;
    bool ascending = true;
    char lastKey[kKeyLength] = {};

    void Add(const char* sequence, const char* key)
    {
        std::uint64_t h = 1469598103934665603ULL;
        for (int i = 0; i < 4; ++i)
            h = (h ^ static_cast<unsigned char>(sequence[i])) * 1099511628211ULL;
        for (int i = 0; i < kKeyLength; ++i)
            h = (h ^ static_cast<unsigned char>(key[i])) * 1099511628211ULL;
        sum += h;
        if (count > 0 && std::memcmp(key, lastKey, kKeyLength) < 0)
            ascending = false;
        std::memcpy(lastKey, key, kKeyLength);
        ++count;
    }
};

// Calls f with each record of the file, read in chunks.
template <class F>
void ForEachRecord(const fs::path& file, const F& f)
{
    std::FILE* in = std::fopen(file.c_str(), "rb");
    Check(in != nullptr, "fopen");
    std::vector<char> chunk(static_cast<std::size_t>(kChunkRecords) * kRecordSize);
    std::size_t n;
    while ((n = std::fread(chunk.data(), kRecordSize, kChunkRecords, in)) > 0) {
        for (std::size_t r = 0; r < n; ++r)
            f(chunk.data() + r * kRecordSize);
    }
    std::fclose(in);
}

Digest DigestOfFile(const fs::path& file)
{
    Digest digest;
    ForEachRecord(file, [&](const char* record) { digest.Add(record, record + kKeyOffset); });
    return digest;
}

double Ours(const fs::path& file, Digest& digest)
{
    const Textura::StringT<char16_t> name(file.string().c_str());
    const Clock::time_point start = Clock::now();
    {
        KelmarIdxStream::ExtSorter sorter(name, name, kRecordSize, kKeyLength, kKeyOffset);
        sorter.Sort();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    digest = DigestOfFile(file);
    return seconds;
}

void Exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error ? error : "sqlite3_exec";
        sqlite3_free(error);
        throw std::runtime_error(text);
    }
}

double SQLite(const fs::path& file, Digest& digest)
{
    ::setenv("SQLITE_TMPDIR", file.parent_path().c_str(), 1);
    const Clock::time_point start = Clock::now();
    sqlite3* db = nullptr;
    Check(sqlite3_open("", &db) == SQLITE_OK, "sqlite3_open"); // a private database on disk
    Exec(db, "PRAGMA temp_store = FILE; PRAGMA cache_size = -2048; PRAGMA temp.cache_size = -2048; "
             "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF");
    Exec(db, "CREATE TEMP TABLE records (k BLOB, s BLOB)");
    Exec(db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    Check(sqlite3_prepare_v2(db, "INSERT INTO records VALUES (?, ?)", -1, &insert, nullptr) == SQLITE_OK,
          "prepare");
    ForEachRecord(file, [&](const char* record) {
        sqlite3_bind_blob(insert, 1, record + kKeyOffset, kKeyLength, SQLITE_STATIC);
        sqlite3_bind_blob(insert, 2, record, kKeyOffset, SQLITE_STATIC);
        Check(sqlite3_step(insert) == SQLITE_DONE, "insert");
        sqlite3_reset(insert);
    });
    sqlite3_finalize(insert);
    Exec(db, "COMMIT");
    sqlite3_stmt* select = nullptr;
    Check(sqlite3_prepare_v2(db, "SELECT s, k FROM records ORDER BY k", -1, &select, nullptr) == SQLITE_OK,
          "prepare");
    Digest read;
    while (sqlite3_step(select) == SQLITE_ROW)
        read.Add(static_cast<const char*>(sqlite3_column_blob(select, 0)),
                 static_cast<const char*>(sqlite3_column_blob(select, 1)));
    sqlite3_finalize(select);
    sqlite3_close(db);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    digest = read;
    return seconds;
}

std::map<std::string, std::vector<double>>& Times()
{
    static std::map<std::string, std::vector<double>> times;
    return times;
}
std::map<long long, Digest>& Expected()
{
    static std::map<long long, Digest> digests;
    return digests;
}

template <double (*Run)(const fs::path&, Digest&)>
void Case(benchmark::State& state, const char* engine)
{
    const long long count = state.range(0);
    for (auto _ : state) {
        const Folder folder;
        const fs::path file = folder.path / "records.bin";
        WriteRecords(file, count);
        if (!Expected().count(count)) {
            Digest input = DigestOfFile(file);
            Expected()[count] = input;
        }
        Digest digest;
        const double seconds = Run(file, digest);
        state.SetIterationTime(seconds);
        const Digest& input = Expected()[count];
        if (!digest.ascending || digest.count != input.count || digest.sum != input.sum)
            state.SkipWithError("the records came back wrong");
        Times()[std::string(engine) + "/" + std::to_string(count)].push_back(seconds);
    }
}

void BM_SortRecordsInPlace(benchmark::State& state)
{
    Case<Ours>(state, "ours");
}
void BM_SortRecordsInPlace__SQLite(benchmark::State& state)
{
    Case<SQLite>(state, "SQLite");
}

BENCHMARK(BM_SortRecordsInPlace)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_SortRecordsInPlace__SQLite)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [name, ours] : Times()) {
        if (name.rfind("ours/", 0) != 0)
            continue;
        const std::string count = name.substr(5);
        const auto peer = Times().find("SQLite/" + count);
        if (peer == Times().end())
            continue;
        std::printf("%s records: ours %.2f s, SQLite %.2f s, ours/SQLite %.2f (medians of %zu and %zu)\n",
                    count.c_str(), Median(ours), Median(peer->second), Median(ours) / Median(peer->second),
                    ours.size(), peer->second.size());
    }
    return 0;
}
