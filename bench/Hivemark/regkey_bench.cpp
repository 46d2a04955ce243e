// Typed values through a key against the raw registry calls they rest on: the
// key's own work is the storage form (a text's bytes, a number parsed from text).
#include <Hivemark_RegKey.h>

#include <platform/registry.h>
#include <platform/registry_testing.h>

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using StringW = Textura::StringT<char16_t>;

// A key of its own in a registry of its own.
struct BenchKey
{
    BenchKey() { key.Create(platform::HKEY_CURRENT_USER, u"Bench", platform::KEY_ALL_ACCESS); }
    platform::TemporaryRegistry registry;
    Hivemark::RegKey key{true};
};

void BM_ReadInt(benchmark::State& state)
{
    BenchKey bench;
    const Hivemark::RegKey& key = bench.key;
    key.SetValue(u"Number", 4711);
    int value = 0;
    for (auto _ : state) {
        key.GetValue(u"Number", value, 0);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_ReadInt);

void BM_ReadInt__raw(benchmark::State& state)
{
    BenchKey bench;
    const Hivemark::RegKey& key = bench.key;
    key.SetValue(u"Number", 4711);
    for (auto _ : state) {
        std::uint32_t type = 0, value = 0, size = sizeof value;
        platform::RegQueryValueEx(key.HKey(), u"Number", nullptr, &type,
                                  reinterpret_cast<std::uint8_t*>(&value), &size);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_ReadInt__raw);

void BM_WriteText(benchmark::State& state)
{
    BenchKey bench;
    const Hivemark::RegKey& key = bench.key;
    const StringW text(u"C:\\Archive\\Stadtarchiv\\Findbuch.xml");
    for (auto _ : state)
        key.SetValue(u"Path", text);
}
BENCHMARK(BM_WriteText);

void BM_WriteText__raw(benchmark::State& state)
{
    BenchKey bench;
    const Hivemark::RegKey& key = bench.key;
    const StringW text(u"C:\\Archive\\Stadtarchiv\\Findbuch.xml");
    for (auto _ : state)
        platform::RegSetValueEx(key.HKey(), u"Path", 0, platform::REG_SZ,
                                reinterpret_cast<const std::uint8_t*>(text.c_str()),
                                static_cast<std::uint32_t>(2 * text.Length() + 2));
}
BENCHMARK(BM_WriteText__raw);

} // namespace
