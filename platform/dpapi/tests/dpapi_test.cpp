/*
 * Runs the protect and unprotect calls against real key files in temporary data homes and checks
 * the blob's bytes, the error codes with their detail text, and what is left on disk. Protect and
 * Unprotect wrap the two calls, copy the results out and free the buffers, so most cases come down
 * to comparing plain values. The data home in force decides which key is used; a test that needs
 * its own key makes a second home, which stands in for the fixture's during its scope. Malformed
 * content is sealed directly with SealBlob, and the races for a new key are run with forked
 * processes and with threads.
 */
#include "platform/dpapi.h"
#include "platform/dpapi_testing.h"

#include "dpapi_blob.h"

#include <kelmar/testing/Files.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace platform;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes BytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The result points into `bytes` and owns nothing, so the vector must outlive the call and must
// not be resized meanwhile. No bytes become a null pointer with size 0, a pair that the calls
// accept.
DATA_BLOB BlobOf(Bytes& bytes)
{
    return DATA_BLOB{static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data()};
}

// A protected blob of `text`; empty when the call failed.
Bytes Protect(const std::string& text, const char16_t* description = nullptr, std::string entropy = {})
{
    Bytes in = BytesOf(text), salt = BytesOf(entropy);
    DATA_BLOB inBlob = BlobOf(in), saltBlob = BlobOf(salt), out{};
    // Empty entropy goes in as a null pointer, not as a blob of size 0, so the default argument
    // tests the call without entropy.
    if (!CryptProtectData(&inBlob, description, entropy.empty() ? nullptr : &saltBlob, nullptr, nullptr,
                          CRYPTPROTECT_UI_FORBIDDEN, &out))
        return {};
    // The bytes are copied before LocalFree, because the buffer the call allocated is the caller's
    // to release.
    Bytes blob(out.pbData, out.pbData + out.cbData);
    EXPECT_EQ(nullptr, LocalFree(out.pbData));
    return blob;
}

struct Opened
{
    bool ok = false;
    std::uint32_t error = 0;
    std::string data;
    std::u16string description;
    bool untouched = true; // a failure left the out blob and the description as they were
};

// The blob is taken by value because DATA_BLOB needs a mutable pointer; callers can pass a const
// blob or a temporary.
Opened Unprotect(Bytes blob, std::string entropy = {}, DWORD flags = CRYPTPROTECT_UI_FORBIDDEN)
{
    Bytes salt = BytesOf(entropy);
    DATA_BLOB in = BlobOf(blob), saltBlob = BlobOf(salt);
    // The out parameters start with recognisable values, size 77 and two local addresses, so that
    // a failing call that clears or sets them is noticed.
    BYTE marker = 0;
    char16_t markerText[] = u"x";
    DATA_BLOB out{77, &marker};
    LPWSTR description = markerText;
    Opened result;
    // Cleared first, so that an error read afterwards comes from this call and not from an earlier
    // one.
    SetLastError(0);
    result.ok = CryptUnprotectData(&in, &description, entropy.empty() ? nullptr : &saltBlob, nullptr, nullptr,
                                   flags, &out) != 0;
    result.error = GetLastError();
    if (result.ok) {
        // The data has no terminator and is taken by its size, while the description is read up to
        // its terminating zero.
        result.data.assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
        result.description = description;
        LocalFree(out.pbData);
        LocalFree(description);
    } else {
        // Compares the pointers themselves, not what they point to. Nothing is freed on this path,
        // since the pointers still lead to locals.
        result.untouched = out.cbData == 77 && out.pbData == &marker && description == markerText;
    }
    return result;
}

// Permission bits including setuid, setgid and sticky, taken from the name itself without
// following a link. A missing file gives 0, which matches none of the modes expected here.
unsigned ModeOf(const fs::path& path)
{
    struct stat st
    {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The names in the key's folder: the key alone, no temporary file left behind.
std::vector<std::string> NamesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    // The iterator leaves out only "." and "..", so a leftover ".dpapi.key.XXXXXX" would show up.
    // Its order is unspecified, which does not matter while one name is expected.
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

class Dpapi : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so each one starts with a home that has no
    // key yet.
    TemporaryDataHome home_;
};

TEST_F(Dpapi, ProtectingMakesAPrivateKeyAndTheBlobUnprotects)
{
    const Bytes blob = Protect("geheim", u"WebDAV-Kennwort");
    ASSERT_FALSE(blob.empty()) << GetLastError() << " " << dpapi::LastErrorDetail();
    EXPECT_EQ(32u, fs::file_size(home_.KeyFile()));
    EXPECT_EQ(0600u, ModeOf(home_.KeyFile()));
    EXPECT_EQ(0700u, ModeOf(home_.Root() / "kelmar"));
    EXPECT_EQ(std::vector<std::string>{"dpapi.key"}, NamesIn(home_.Root() / "kelmar"));
    // Header, nonce, the content (length, 15 units of description, 6 bytes), tag.
    ASSERT_EQ(4u + 12 + 4 + 30 + 6 + 16, blob.size());
    // The 72 bytes are 32 of overhead and 40 of content: 4 for the length, 30 for the description
    // and 6 for the data.
    EXPECT_EQ("KDP1", std::string(blob.begin(), blob.begin() + 4));

    Opened opened = Unprotect(blob);
    ASSERT_TRUE(opened.ok) << opened.error;
    EXPECT_EQ("geheim", opened.data);
    EXPECT_EQ(u"WebDAV-Kennwort", opened.description);

    // A new nonce for every blob, under the same key.
    const std::string key = KelmarTest::ReadFile(home_.KeyFile());
    const Bytes again = Protect("geheim", u"WebDAV-Kennwort");
    EXPECT_NE(blob, again);
    // Bytes 4 to 15 are the nonce. They are compared on their own because differing blobs alone
    // would not show which part changed.
    EXPECT_NE(Bytes(blob.begin() + 4, blob.begin() + 16), Bytes(again.begin() + 4, again.begin() + 16));
    EXPECT_EQ("geheim", Unprotect(again).data);
    EXPECT_EQ(key, KelmarTest::ReadFile(home_.KeyFile()));

    // No description and no data; and a caller that does not ask for the description.
    opened = Unprotect(Protect(""));
    ASSERT_TRUE(opened.ok) << opened.error;
    EXPECT_EQ("", opened.data);
    EXPECT_EQ(u"", opened.description);
    Bytes bytes = Protect("anna");
    // Passes null for the description and 0 for the flags, which the Unprotect helper does not do
    // by default.
    DATA_BLOB in = BlobOf(bytes), out{};
    ASSERT_TRUE(CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out));
    EXPECT_EQ("anna", std::string(reinterpret_cast<const char*>(out.pbData), out.cbData));
    LocalFree(out.pbData);
}

TEST_F(Dpapi, AChangedBlobAnotherEntropyOrAnotherKeyFailsAndHandsOutNothing)
{
    const Bytes blob = Protect("geheim", u"d", "salz");
    ASSERT_FALSE(blob.empty());
    ASSERT_TRUE(Unprotect(blob, "salz").ok);

    struct Case
    {
        std::string what;
        Bytes blob;
        std::string entropy;
        std::uint32_t error;
    };
    std::vector<Case> cases;
    // The blob has 44 bytes: header 0 to 3, nonce 4 to 15, content 16 to 27 (length 4, "d" 2, data
    // 6) and tag 28 to 43.
    for (std::size_t i = 0; i < blob.size(); ++i) {
        Bytes changed = blob;
        changed[i] ^= 0x01;
        cases.push_back({"byte " + std::to_string(i) + " changed", changed, "salz",
                         i < 4 ? err::InvalidData : err::NteBadData});
    }
    cases.push_back({"no entropy", blob, "", err::NteBadData});
    cases.push_back({"another entropy", blob, "Salz", err::NteBadData});
    // 43 bytes are still more than the overhead of 32, so the size check lets the blob through and
    // the refusal is NteBadData. The cuts to 20 and 31 bytes fall below 32 and give InvalidData.
    cases.push_back({"the last byte cut", Bytes(blob.begin(), blob.end() - 1), "salz", err::NteBadData});
    cases.push_back({"20 bytes", Bytes(blob.begin(), blob.begin() + 20), "salz", err::InvalidData});
    cases.push_back({"31 bytes", Bytes(blob.begin(), blob.begin() + 31), "salz", err::InvalidData});
    cases.push_back({"empty", Bytes(), "salz", err::InvalidData});
    Bytes noHeader(blob.begin() + 4, blob.end());
    cases.push_back({"no header", noHeader, "salz", err::InvalidData});

    // The same blob under a second key: the first moved away, a protection made a new one.
    fs::rename(home_.KeyFile(), home_.Root() / "old.key");
    // With the file moved away, lstat fails in FetchKey, so the cached key is passed over and a
    // new file is made at the same name.
    ASSERT_FALSE(Protect("x").empty());
    cases.push_back({"another key", blob, "salz", err::NteBadData});

    for (const Case& c : cases) {
        const Opened opened = Unprotect(c.blob, c.entropy);
        EXPECT_FALSE(opened.ok) << c.what;
        EXPECT_EQ(c.error, opened.error) << c.what;
        EXPECT_TRUE(opened.untouched) << c.what;
    }
}

TEST_F(Dpapi, VerifiedContentThatDoesNotParseIsInvalidData)
{
    ASSERT_FALSE(Protect("x").empty()); // makes the key
    const std::string key = KelmarTest::ReadFile(home_.KeyFile());
    ASSERT_EQ(32u, key.size());

    // Content is a little-endian count of UTF-16 units, the units, then the data. A count of 3
    // needs 6 bytes where 5 follow. For 0xFFFFFFFF, 4 + 2 * count would wrap to 2 in 32 bits and
    // seem to fit, so the parser must not be fooled by that.
    struct Case
    {
        const char* what;
        Bytes content;
        std::uint32_t error; // 0: unprotects to `data`
        std::string data;
    } cases[] = {
        {"no content", {}, err::InvalidData, ""},
        {"3 bytes", {0, 0, 0}, err::InvalidData, ""},
        {"a description longer than the rest", {3, 0, 0, 0, 'a', 0, 'b', 0, 'c'}, err::InvalidData, ""},
        {"the largest description length", {0xFF, 0xFF, 0xFF, 0xFF, 'a', 0}, err::InvalidData, ""},
        {"a description filling the rest", {1, 0, 0, 0, 'a', 0}, 0, ""},
        {"an odd byte of data after it", {1, 0, 0, 0, 'a', 0, '!'}, 0, "!"},
    };
    for (const Case& c : cases) {
        // SealBlob writes into the caller's buffer and does not size it. Empty content gives
        // exactly 32 bytes, the smallest blob that passes the size check and reaches the parser.
        Bytes blob(c.content.size() + dpapi_detail::kBlobOverhead);
        // The empty entropy here has to agree with the null entropy that Unprotect passes by
        // default, or the tag would not verify.
        ASSERT_EQ(0u, dpapi_detail::SealBlob(reinterpret_cast<const std::uint8_t*>(key.data()), {}, c.content,
                                             blob.data()));
        const Opened opened = Unprotect(blob);
        EXPECT_EQ(c.error == 0, opened.ok) << c.what;
        if (c.error) {
            EXPECT_EQ(c.error, opened.error) << c.what;
            EXPECT_TRUE(opened.untouched) << c.what;
        } else {
            EXPECT_EQ(c.data, opened.data) << c.what;
            EXPECT_EQ(u"a", opened.description) << c.what;
        }
    }
}

// What a key file is, as a test sees it: type, mode, owner and bytes (or link target).
std::string StateOf(const fs::path& path)
{
    // lstat keeps a link distinct from its target, so replacing the link by a copy of the good key
    // would change the state.
    struct stat st
    {};
    if (::lstat(path.c_str(), &st) != 0)
        return "missing";
    std::string state = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " ";
    return state + (S_ISLNK(st.st_mode) ? fs::read_symlink(path).string() : KelmarTest::ReadFile(path));
}

TEST_F(Dpapi, AnUnusableKeyFileFailsEveryCallAndIsLeftAsItIs)
{
    struct Case
    {
        const char* what;
        // Applied to a good key that a protection has just made and cached, so the checks must
        // notice the change despite the cached copy.
        std::function<void(const fs::path& key)> spoil;
        std::string reason; // after "the key file <path> "
    };
    std::vector<Case> cases = {
        {"too open", [](const fs::path& key) { fs::permissions(key, fs::perms(0644)); },
         "has mode 0644; it must be 0600"},
        {"31 bytes", [](const fs::path& key) { fs::resize_file(key, 31); }, "has 31 bytes; it must have 32"},
        {"a symbolic link to a good key",
         [](const fs::path& key) {
             // The target is a valid key, so the link alone is the reason for the refusal:
             // O_NOFOLLOW makes open fail with ELOOP.
             fs::rename(key, key.parent_path() / "good.key");
             fs::create_symlink(key.parent_path() / "good.key", key);
         },
         "is a symbolic link; it must be a regular file"},
        {"a folder",
         [](const fs::path& key) {
             // A folder can be opened for reading, so it gets past open and is refused by the
             // S_ISREG check.
             fs::remove(key);
             fs::create_directory(key);
         },
         "is not a regular file"},
    };
    // The expected text can name 0 as the required owner because this case is added only when the
    // effective user is root.
    if (::geteuid() == 0) // only root can give a file away
        cases.push_back({"another user's",
                         [](const fs::path& key) { ASSERT_EQ(0, ::chown(key.c_str(), 4242, ::getegid())); },
                         "belongs to the user id 4242; it must belong to 0"});

    for (const Case& c : cases) {
        TemporaryDataHome home;
        const Bytes blob = Protect("geheim");
        ASSERT_FALSE(blob.empty()) << c.what;
        c.spoil(home.KeyFile());
        // Taken after the spoiling, so the comparison at the end shows that neither call repaired
        // or replaced the file.
        const std::string before = StateOf(home.KeyFile());
        const std::string detail = "the key file " + home.KeyFile().string() + " " + c.reason;

        const Opened opened = Unprotect(blob);
        EXPECT_FALSE(opened.ok) << c.what;
        EXPECT_EQ(err::NteBadKey, opened.error) << c.what;
        EXPECT_TRUE(opened.untouched) << c.what;
        EXPECT_EQ(detail, dpapi::LastErrorDetail()) << c.what;

        SetLastError(0);
        // Protecting may make a missing key, but this file exists, so ReadKeyFile leaves `missing`
        // false and MakeKeyFile is not reached.
        EXPECT_TRUE(Protect("neu").empty()) << c.what;
        EXPECT_EQ(err::NteBadKey, GetLastError()) << c.what;
        EXPECT_EQ(detail, dpapi::LastErrorDetail()) << c.what;
        EXPECT_EQ(before, StateOf(home.KeyFile())) << c.what;
    }
    EXPECT_STREQ("Bad Key.", SysErrorText(err::NteBadKey));
}

TEST_F(Dpapi, UnprotectingNeverMakesAKey)
{
    Bytes blob;
    {
        // The key belongs to this inner home. Afterwards the path is that of `home_`, where no
        // file exists, so the key still cached for the other path does not apply.
        TemporaryDataHome elsewhere;
        blob = Protect("geheim");
        ASSERT_FALSE(blob.empty());
    }
    const Opened opened = Unprotect(blob);
    EXPECT_FALSE(opened.ok);
    EXPECT_EQ(err::NteBadKey, opened.error);
    EXPECT_EQ("the key file " + home_.KeyFile().string() + " does not exist", dpapi::LastErrorDetail());
    // Not even the folder may appear, since MakeFolders runs only on the way to making a key.
    EXPECT_FALSE(fs::exists(home_.Root() / "kelmar"));
}

TEST_F(Dpapi, RefusesTheMachineKeyAndNullArguments)
{
    Bytes bytes = BytesOf("geheim");
    // `dangling` claims 4 bytes at a null pointer, unlike an empty blob, whose null pointer goes
    // with size 0. `out` is shared by the cases and has to stay null through all of them.
    DATA_BLOB in = BlobOf(bytes), dangling{4, nullptr}, out{};
    struct Case
    {
        const char* what;
        std::function<BOOL()> call;
        std::uint32_t error;
    } cases[] = {
        {"protect for the machine",
         [&] {
             return CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_LOCAL_MACHINE,
                                     &out);
         },
         err::NotSupported},
        {"unprotect for the machine",
         [&] {
             return CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_LOCAL_MACHINE,
                                       &out);
         },
         err::NotSupported},
        {"protect without in",
         [&] { return CryptProtectData(nullptr, nullptr, nullptr, nullptr, nullptr, 0, &out); },
         err::InvalidParameter},
        {"protect without out",
         [&] { return CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, nullptr); },
         err::InvalidParameter},
        {"protect of a null pointer with bytes",
         [&] { return CryptProtectData(&dangling, nullptr, nullptr, nullptr, nullptr, 0, &out); },
         err::InvalidParameter},
        {"protect with a null entropy pointer with bytes",
         [&] { return CryptProtectData(&in, nullptr, &dangling, nullptr, nullptr, 0, &out); },
         err::InvalidParameter},
        {"unprotect without in",
         [&] { return CryptUnprotectData(nullptr, nullptr, nullptr, nullptr, nullptr, 0, &out); },
         err::InvalidParameter},
        {"unprotect without out",
         [&] { return CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, nullptr); },
         err::InvalidParameter},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_FALSE(c.call()) << c.what;
        EXPECT_EQ(c.error, GetLastError()) << c.what;
        EXPECT_EQ(nullptr, out.pbData) << c.what;
    }
    // The arguments are refused before the key is fetched; otherwise the protect cases would have
    // made the folder and the key.
    EXPECT_FALSE(fs::exists(home_.Root() / "kelmar"));
}

// Waits again when a signal interrupts. The raw status is 0 for an exit with code 0 and nonzero
// for another code or a death by signal.
int WaitFor(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

TEST_F(Dpapi, TwoProcessesMakingTheKeyAtOnceEndWithOneKey)
{
    // Several rounds, each on a fresh folder, so that the loser's way is taken too.
    for (int round = 0; round < 8; ++round) {
        TemporaryDataHome home;
        // A starting gate: nothing is written to it, and a child's read returns at end of file
        // once no write end is open. Each child must therefore close its own copy of the write
        // end, or it would wait for itself.
        int gate[2];
        ASSERT_EQ(0, ::pipe(gate));
        pid_t children[2];
        int results[2];
        for (int p = 0; p < 2; ++p) {
            int result[2];
            ASSERT_EQ(0, ::pipe(result));
            children[p] = ::fork();
            ASSERT_GE(children[p], 0);
            // The child leaves through _exit, so no destructor or exit handler inherited from the
            // test runs in it.
            if (children[p] == 0) {
                ::close(gate[1]);
                ::close(result[0]);
                char go;
                (void)!::read(gate[0], &go, 1); // both start together
                const Bytes blob = Protect("process " + std::to_string(p));
                // The blob has 45 bytes (32 of overhead, 4 of length, 9 of text). That fits in the
                // pipe, so the child can write and exit before the parent reads.
                const bool sent = !blob.empty() && ::write(result[1], blob.data(), blob.size()) ==
                                                       static_cast<ssize_t>(blob.size());
                ::_exit(sent ? 0 : 1);
            }
            ::close(result[1]);
            results[p] = result[0];
        }
        ::close(gate[0]);
        ::close(gate[1]); // releases both
        for (int p = 0; p < 2; ++p) {
            ASSERT_EQ(0, WaitFor(children[p])) << round;
            std::uint8_t buffer[256];
            const ssize_t n = ::read(results[p], buffer, sizeof buffer);
            ::close(results[p]);
            ASSERT_GT(n, 0) << round;
            // The parent opens both blobs with the one key on disk, which fails if a child had
            // sealed under a key that lost the race.
            const Opened opened = Unprotect(Bytes(buffer, buffer + n));
            EXPECT_TRUE(opened.ok) << round << " " << opened.error;
            EXPECT_EQ("process " + std::to_string(p), opened.data) << round;
        }
        EXPECT_EQ(std::vector<std::string>{"dpapi.key"}, NamesIn(home.Root() / "kelmar")) << round;
    }
}

TEST_F(Dpapi, ConcurrencyThreadsShareTheKeyTheyMakeAtOnce)
{
    std::vector<std::thread> threads;
    // One counter per thread, so the threads write to different elements and need no lock.
    std::vector<int> failures(8);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &failures] {
            // The first round races to make the key; later ones mostly exercise the shared cache
            // and its mutex.
            for (int i = 0; i < 20; ++i) {
                const std::string text = std::to_string(t) + "/" + std::to_string(i);
                const Opened opened = Unprotect(Protect(text));
                failures[t] += !opened.ok || opened.data != text;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // Compared with eight zeros, so a failure prints which threads went wrong and how often.
    EXPECT_EQ(std::vector<int>(8), failures);
    EXPECT_EQ(std::vector<std::string>{"dpapi.key"}, NamesIn(home_.Root() / "kelmar"));
}

} // namespace
