// The hive file: when writes reach it, what concurrent writers and a killed writer
// leave in it, and how a damaged file is reported.
#include "registry_test_util.h"

#include "../src/hive_store.h"
#include "platform/codepage.h"
#include "platform/syserror.h"

#include <csignal>
#include <cstring>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace platform;
using namespace regtest;

// Checks the hive file itself and not only what the calls answer: which operations make a change
// reach it, and what it holds after concurrent writers, a killed writer or outside damage. Forked
// children act as the other processes and report through their exit status or a pipe; the parent
// then looks at the file, parsed through OnDisk or as raw bytes. For the damage cases a tiny hive
// with known offsets is serialised and altered, and where the structural checks are the target it
// gets a matching length and checksum again.
bool HasTemporary(const std::filesystem::path& dir)
{
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().find(".tmp-") != std::string::npos)
            return true;
    return false;
}

// Returns the raw wait status, not the exit code: 0 means a normal exit with code 0, and a child
// ended by a signal gives a nonzero status. A wait interrupted by a signal is repeated.
int WaitFor(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

using HiveFile = RegistryTest;

TEST_F(HiveFile, ValueWritesReachTheFileWhenFlushedOrClosed)
{
    Handle key;
    key.key = Create(HKEY_CURRENT_USER, u"Batch"); // creating a key is written at once
    ASSERT_NE(nullptr, OnDisk());
    ASSERT_EQ(0u, Set(key, u"a", REG_DWORD, Bytes{1, 0, 0, 0}));
    // The new value is only in this process's memory so far. Names are looked up folded, hence
    // "batch" for the key created as "Batch".
    EXPECT_EQ(nullptr, OnDisk()->FindSubKey(u"batch")->FindValue(u"a"));
    ASSERT_EQ(0u, RegFlushKey(key));
    EXPECT_NE(nullptr, OnDisk()->FindSubKey(u"batch")->FindValue(u"a"));

    ASSERT_EQ(0u, Set(key, u"b", REG_DWORD, Bytes{2, 0, 0, 0}));
    Handle other;
    ASSERT_EQ(0u, RegOpenKeyEx(HKEY_CURRENT_USER, u"Batch", 0, KEY_READ, &other));
    ASSERT_EQ(0u, other.Close()); // any handle of the hive flushes it
    EXPECT_NE(nullptr, OnDisk()->FindSubKey(u"batch")->FindValue(u"b"));
    ASSERT_EQ(0u, Set(HKEY_CURRENT_USER, u"atRoot", REG_DWORD, Bytes{4, 0, 0, 0}));
    ASSERT_EQ(0u, RegCloseKey(HKEY_CURRENT_USER)); // a root's handle too
    EXPECT_NE(nullptr, OnDisk()->FindValue(u"atroot"));

    // And at exit, for a process that never closed its key.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HKEY k = nullptr;
        RegOpenKeyEx(HKEY_CURRENT_USER, u"Batch", 0, KEY_WRITE, &k);
        RegSetValueEx(k, u"c", 0, REG_DWORD, Bytes{3, 0, 0, 0}.data(), 4);
        // std::exit destroys the static HiveSet, which flushes the pending value. With ::_exit the
        // value would never reach the file.
        std::exit(0);
    }
    ASSERT_EQ(0, WaitFor(child));
    EXPECT_NE(nullptr, OnDisk()->FindSubKey(u"batch")->FindValue(u"c"));
}

TEST_F(HiveFile, TwoProcessesWritingOneHiveLoseNoUpdate)
{
    constexpr int kValues = 1000;
    // Serves as a starting gate. Nothing is ever written to it: the children block in read until
    // the last write end is closed and read then returns end of file. Each child therefore has to
    // close its own copy of the write end first, or it would wait for itself.
    int gate[2];
    ASSERT_EQ(0, ::pipe(gate));
    pid_t children[2];
    for (int p = 0; p < 2; ++p) {
        children[p] = ::fork();
        ASSERT_GE(children[p], 0);
        if (children[p] != 0)
            continue;
        ::close(gate[1]);
        char go;
        (void)!::read(gate[0], &go, 1); // both start together
        int failures = 0;
        HKEY key = nullptr;
        // Both children race to create the same key; the one that gets the file lock second must
        // find the key there and open it.
        failures += RegCreateKeyEx(HKEY_CURRENT_USER, u"Shared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                   nullptr) != 0;
        for (int i = 0; i < kValues; ++i) {
            std::u16string name =
                u"p" + std::u16string(1, u'0' + p) + u"-" + platform::FromUtf8(std::to_string(i));
            std::uint32_t data = static_cast<std::uint32_t>(i);
            failures +=
                RegSetValueEx(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<std::uint8_t*>(&data), 4);
            // Flushes after every tenth value, so both processes keep replacing the file and have
            // to pick up each other's changes about a hundred times.
            if (i % 10 == 9)
                failures += RegFlushKey(key) != 0;
            // True for 50, 150 and so on up to 950, ten times per child. Value 50 is still pending
            // at that moment, so the commit has to write it along with the new key.
            if (i % 100 == 50) { // key creations are written at once, between the value batches
                HKEY sub = nullptr;
                std::u16string subName = name + u"-key";
                failures +=
                    RegCreateKeyEx(key, subName.c_str(), 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr);
                failures += RegCloseKey(sub);
            }
        }
        // The close must succeed here, because ::_exit skips the flush at exit.
        failures += RegCloseKey(key) != 0;
        ::_exit(failures == 0 ? 0 : 1);
    }
    ::close(gate[0]);
    ::close(gate[1]); // releases both
    for (pid_t child : children)
        EXPECT_EQ(0, WaitFor(child));

    Handle key;
    ASSERT_EQ(0u, RegOpenKeyEx(HKEY_CURRENT_USER, u"Shared", 0, KEY_READ, &key));
    std::uint32_t values = 0, subKeys = 0;
    ASSERT_EQ(0u, RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                                  nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(2u * kValues, values);
    // Ten keys from each of the two children.
    EXPECT_EQ(20u, subKeys);
    for (int p = 0; p < 2; ++p) {
        for (int i = 0; i < kValues; ++i) {
            std::u16string name =
                u"p" + std::u16string(1, u'0' + p) + u"-" + platform::FromUtf8(std::to_string(i));
            std::uint32_t type = 0;
            Bytes data;
            ASSERT_EQ(0u, Get(key, name.c_str(), type, data)) << p << " " << i;
            // The data is the loop number in little-endian order: 999 is 0x3E7, stored as E7 03 00
            // 00.
            EXPECT_EQ((Bytes{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 0, 0}), data);
        }
    }
}

TEST_F(HiveFile, AWriterKilledMidWriteLeavesThePreviousFileIntact)
{
    {
        Handle key;
        key.key = Create(HKEY_CURRENT_USER, u"Crash");
        ASSERT_EQ(0u, Set(key, u"first", REG_SZ, Utf16(u"kept")));
    }
    // Taken after the block has closed the key, so "first" is already in the file.
    Bytes before = ReadFile(HivePath());

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Set only in the child, so the parent's own flush further down runs to its end. SIGKILL
        // cannot be caught, so no destructor gets to tidy up or finish the write.
        hive::SetWriteHook([] { ::kill(::getpid(), SIGKILL); });
        HKEY key = nullptr;
        RegOpenKeyEx(HKEY_CURRENT_USER, u"Crash", 0, KEY_WRITE, &key);
        RegSetValueEx(key, u"second", 0, REG_DWORD, Bytes{2, 0, 0, 0}.data(), 4);
        RegFlushKey(key);
        ::_exit(3); // not reached
    }
    int status = WaitFor(child);
    // Shows that the hook really ran; had the flush gone through, the child would have exited
    // normally with 3.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(SIGKILL, WTERMSIG(status));
    EXPECT_EQ(before, ReadFile(HivePath()));
    EXPECT_TRUE(HasTemporary(dir_)); // the half-written file

    Handle key;
    ASSERT_EQ(0u, RegOpenKeyEx(HKEY_CURRENT_USER, u"Crash", 0, KEY_ALL_ACCESS, &key));
    EXPECT_EQ(err::FileNotFound, RegQueryValueEx(key, u"second", nullptr, nullptr, nullptr, nullptr));
    // The flush needs something pending, otherwise it writes no file and the temporary would stay.
    ASSERT_EQ(0u, Set(key, u"third", REG_DWORD, Bytes{3, 0, 0, 0}));
    ASSERT_EQ(0u, RegFlushKey(key));
    EXPECT_FALSE(HasTemporary(dir_)); // the next writer clears it away
    auto disk = OnDisk();
    hive::Key* crash = disk->FindSubKey(u"crash");
    ASSERT_NE(nullptr, crash);
    EXPECT_NE(nullptr, crash->FindValue(u"first"));
    EXPECT_NE(nullptr, crash->FindValue(u"third"));
}

TEST_F(HiveFile, AWriterKilledAtAnyMomentLeavesAReadableFileWithEveryFlushedValue)
{
    int progress[2];
    ASSERT_EQ(0, ::pipe(progress));
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(progress[0]);
        HKEY key = nullptr;
        RegCreateKeyEx(HKEY_CURRENT_USER, u"Loop", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        for (std::uint32_t i = 0;; ++i) {
            std::u16string name = u"v" + platform::FromUtf8(std::to_string(i));
            // The sizes run from 100 to 149 and then start over, so each write changes the length
            // of the file and the number alone tells what the data must be.
            RegSetValueEx(key, name.c_str(), 0, REG_BINARY, Bytes(100 + i % 50, 0x5A).data(), 100 + i % 50);
            // The number is sent only after its flush succeeded, so whatever the parent reads from
            // the pipe must be in the file.
            if (RegFlushKey(key) != 0 || ::write(progress[1], &i, sizeof i) != sizeof i)
                ::_exit(1);
        }
    }
    ::close(progress[1]);
    std::uint32_t flushed = 0;
    // The numbers arrive in order and the loop ends at 150. If the child stops early, read returns
    // 0, because the parent has closed its own write end, and the assertion below fails instead of
    // the test hanging.
    while (flushed < 150 && ::read(progress[0], &flushed, sizeof flushed) == sizeof flushed) {
    }
    ::kill(child, SIGKILL);
    WaitFor(child);
    ::close(progress[0]);
    ASSERT_GE(flushed, 150u);

    auto disk = OnDisk(); // parses: never a torn file
    ASSERT_TRUE(disk);
    hive::Key* loop = disk->FindSubKey(u"loop");
    ASSERT_NE(nullptr, loop);
    // Reading 150 means that v0 to v150 were flushed, which is 151 values. There may be more,
    // since the child went on writing until it was killed.
    ASSERT_GT(loop->values.size(), flushed); // every reported flush, in order, with no gap
    for (std::size_t i = 0; i < loop->values.size(); ++i) {
        EXPECT_EQ(u"v" + platform::FromUtf8(std::to_string(i)), loop->values[i].name);
        EXPECT_EQ(Bytes(100 + i % 50, 0x5A), loop->values[i].data);
    }
}

// A hive with one key "K" holding one REG_DWORD value "v"; its layout is fixed:
// root record at 32, K's record at 58, K's name at 84, the value record at 86
// (type 86, data length 90, name length 94, name 96, data 98).
Bytes SmallHive()
{
    hive::Key root;
    auto k = std::make_unique<hive::Key>();
    k->name = u"K";
    k->id = 7;
    // Name, folded name, type and data. The four data bytes from offset 98 end the file at 102,
    // the offset that several expected messages below name.
    k->values.push_back({u"v", u"v", REG_DWORD, {1, 2, 3, 4}});
    root.subKeys.emplace(u"k", std::move(k));
    return hive::SerializeHive(root, 42);
}

// Little-endian, lowest byte first: 1000 is 0x3E8 and becomes E8 03 00 00.
void Put32(Bytes& bytes, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Corruptions behind a valid checksum reach the structural checks.
Bytes Resealed(Bytes bytes)
{
    // Offset 24 holds the length of the body after the 32-byte header and offset 12 the checksum
    // of that body. Both must match, or the reader stops there and never gets to the altered
    // field.
    Put32(bytes, 24, static_cast<std::uint32_t>(bytes.size() - 32));
    Put32(bytes, 12, hive::Crc32(bytes.data() + 32, bytes.size() - 32));
    return bytes;
}

TEST_F(HiveFile, ADamagedFileGivesACorruptHiveErrorNamingWhatAndWhere)
{
    Bytes good = SmallHive();
    hive::Key deep;
    hive::Key* at = &deep;
    // The root is not counted, so 513 nested keys are one more than the limit of 512.
    for (int i = 0; i < 513; ++i) {
        auto sub = std::make_unique<hive::Key>();
        sub->name = u"d";
        at = at->subKeys.emplace(u"d", std::move(sub)).first->second.get();
    }
    hive::Key twins;
    // The names differ only in case and have the same folded form, which makes them one name to
    // the reader.
    twins.values.push_back({u"A", u"a", REG_NONE, {}});
    twins.values.push_back({u"a", u"a", REG_NONE, {}});

    struct Case
    {
        const char* what;
        std::function<Bytes()> make;
        std::string message;
    } cases[] = {
        {"truncated header", [&] { return Bytes(good.begin(), good.begin() + 20); },
         "file of 20 bytes is shorter than a hive header"},
        {"other file",
         [&] {
             Bytes b = good;
             b[0] = 'X';
             return b;
         },
         "not a registry hive"},
        {"version",
         [&] {
             Bytes b = good;
             b[8] = 9;
             return b;
         },
         "unknown hive format version 9 at offset 8"},
        {"cut body", [&] { return Bytes(good.begin(), good.end() - 1); }, "its header at offset 24 says"},
        {"flipped bit",
         [&] {
             Bytes b = good;
             // Changes the second data byte from 2 to 3. The structure stays valid and the file is
             // not resealed, so only the checksum can reveal it.
             b[99] ^= 1;
             return b;
         },
         "does not match its checksum"},
        {"huge data length",
         [&] {
             Bytes b = good;
             // Too large for any value, so the length field itself is blamed. The next case uses
             // 1000, which is an allowed length but more than the file holds, so there the error
             // names the start of the data.
             Put32(b, 90, 0xFFFFFF00);
             return Resealed(b);
         },
         "value data length out of range at offset 90"},
        {"data past the end",
         [&] {
             Bytes b = good;
             Put32(b, 90, 1000);
             return Resealed(b);
         },
         "value data runs past the end at offset 98"},
        {"values that are not there",
         [&] {
             Bytes b = good;
             // K's value count. The reader takes the one real value and fails where the second
             // would start, at the end of the file.
             Put32(b, 74, 0xFFFFFFFF);
             return Resealed(b);
         },
         "value record cut short at offset 102"},
        {"missing sub-key",
         [&] {
             Bytes b = good;
             // The root's sub-key count: K is read in full, then a second key is expected at
             // offset 102.
             Put32(b, 52, 2);
             return Resealed(b);
         },
         "key record cut short at offset 102"},
        {"backslash",
         [&] {
             Bytes b = good;
             // The low byte of K's single UTF-16 character, which turns the name into a lone
             // backslash.
             b[84] = '\\';
             return Resealed(b);
         },
         "key name holds a backslash at offset 84"},
        {"trailing bytes",
         [&] {
             Bytes b = good;
             b.push_back(0);
             return Resealed(b);
         },
         "bytes after the last key at offset 102"},
        {"too deep", [&] { return hive::SerializeHive(deep, 1); }, "keys nested deeper than 512 levels"},
        {"twin values", [&] { return hive::SerializeHive(twins, 1); },
         "two values of one key have the same name"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A folder of its own for each case gives each a new Hive, because hives are kept per
        // folder; nothing read for one case can affect the next.
        std::filesystem::path dir = dir_ / std::to_string(n++);
        std::filesystem::create_directory(dir);
        ::setenv("KELMAR_REGISTRY_DIR", dir.c_str(), 1);
        std::filesystem::path file = dir / "HKEY_CURRENT_USER.hive";
        Bytes bad = c.make();
        WriteFile(file, bad);

        Handle key;
        EXPECT_EQ(err::BadDb, RegOpenKeyEx(HKEY_CURRENT_USER, u"K", 0, KEY_READ, &key)) << c.what;
        std::string detail = RegGetLastErrorDetail();
        EXPECT_NE(std::string::npos, detail.find("'" + file.string() + "' is corrupt")) << detail;
        EXPECT_NE(std::string::npos, detail.find(c.message)) << c.what << ": " << detail;
        // Nothing is written over it: what it held may still be rescued.
        EXPECT_EQ(err::BadDb, RegCreateKeyEx(HKEY_CURRENT_USER, u"New", 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &key, nullptr));
        // Compares every byte, so the refused create must not have touched the file at all.
        EXPECT_EQ(bad, ReadFile(file)) << c.what;
    }
    // The undamaged original reads.
    std::filesystem::path dir = dir_ / "good";
    std::filesystem::create_directory(dir);
    ::setenv("KELMAR_REGISTRY_DIR", dir.c_str(), 1);
    WriteFile(dir / "HKEY_CURRENT_USER.hive", good);
    Handle key;
    // The key is stored as "K" and the value as "v"; asking for "k" and "V" shows that lookups
    // ignore case in a file read from disk too.
    ASSERT_EQ(0u, RegOpenKeyEx(HKEY_CURRENT_USER, u"k", 0, KEY_READ, &key));
    std::uint32_t type = 0;
    Bytes data;
    ASSERT_EQ(0u, Get(key, u"V", type, data));
    EXPECT_EQ((Bytes{1, 2, 3, 4}), data);
    // The failures above left a detail text on this thread, and a later call that succeeds must
    // have cleared it.
    EXPECT_EQ("", RegGetLastErrorDetail());
}

} // namespace
