/*
 * Checks GUID text conversion, GUID creation and the per-thread counting of CoInitializeEx scopes.
 * The parsing tests start from a known GUID so that both writes and their absence can be seen. The
 * uniqueness test gathers GUIDs from this thread, a forked child and a second thread, and compares
 * them as raw bytes.
 */
#include "platform/comapi.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr GUID Sample = {0x3F4DACA4, 0x160D, 0x11D2, {0xA8, 0xE9, 0x00, 0x10, 0x4B, 0x36, 0x5C, 0x9F}};

TEST(Guid, TextFormIsBracedUpperCase)
{
    // Two braces, 32 digits and four hyphens make 38 characters; the terminator is the 39th. The
    // returned count includes it, and a buffer of 38 yields 0.
    OLECHAR text[39];
    EXPECT_EQ(39, StringFromGUID2(Sample, text, 39));
    EXPECT_EQ(std::u16string(u"{3F4DACA4-160D-11D2-A8E9-00104B365C9F}"), text);
    EXPECT_EQ(0, StringFromGUID2(Sample, text, 38));

    LPOLESTR allocated = nullptr;
    // The callee allocates this text and the caller must give it back with CoTaskMemFree.
    ASSERT_EQ(S_OK, StringFromCLSID(Sample, &allocated));
    EXPECT_EQ(std::u16string(u"{3F4DACA4-160D-11D2-A8E9-00104B365C9F}"), allocated);
    CoTaskMemFree(allocated);
}

TEST(Guid, ParsesBracedBareAndLowerCaseIntoTheWindowsLayout)
{
    // Data1-3 little-endian, Data4 in text order.
    const unsigned char expected[16] = {0xA4, 0xAC, 0x4D, 0x3F, 0x0D, 0x16, 0xD2, 0x11,
                                        0xA8, 0xE9, 0x00, 0x10, 0x4B, 0x36, 0x5C, 0x9F};
    for (const char16_t* text :
         {u"{3F4DACA4-160D-11D2-A8E9-00104B365C9F}", u"3F4DACA4-160D-11D2-A8E9-00104B365C9F",
          u"{3f4daca4-160d-11d2-a8e9-00104b365c9f}", u"3f4daca4-160d-11d2-a8e9-00104b365c9f"}) {
        SCOPED_TRACE(std::string(text, text + std::char_traits<char16_t>::length(text)));
        GUID parsed = GUID_NULL;
        ASSERT_EQ(S_OK, CLSIDFromString(text, &parsed));
        EXPECT_EQ(0, std::memcmp(expected, &parsed, 16));
        GUID iid = GUID_NULL;
        ASSERT_EQ(S_OK, IIDFromString(text, &iid));
        EXPECT_TRUE(iid == Sample);
    }
    // Null text succeeds and yields GUID_NULL. Starting from Sample proves that the result was
    // written.
    GUID none = Sample;
    EXPECT_EQ(S_OK, CLSIDFromString(nullptr, &none));
    EXPECT_TRUE(none == GUID_NULL);
}

TEST(Guid, MalformedTextIsRefusedAndLeavesTheGuid)
{
    const char16_t* cases[] = {
        u"{3F4DACA4-160D-11D2-A8E9-00104B365C9F",   // opening brace only
        u"3F4DACA4-160D-11D2-A8E9-00104B365C9F}",   // closing brace only
        u"{3F4DACA4-160D-11D2-A8E9-00104B365C9G}",  // not a hex digit
        u"{3F4DACA4160D-11D2-A8E9-00104B365C9F0}",  // hyphen misplaced
        u"{3F4DACA4-160D-11D2-A8E9-00104B365C9F}x", // trailing text
        u"3F4DACA4160D11D2A8E900104B365C9F",        // no hyphens
        u"",
        u"CLSID_RegExp",
    };
    for (const char16_t* text : cases) {
        SCOPED_TRACE(std::string(text, text + std::char_traits<char16_t>::length(text)));
        // A parser that stored fields while still reading would leave a partly changed GUID here.
        // Both functions refuse the same texts but report different codes.
        GUID guid = Sample;
        EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromString(text, &guid));
        EXPECT_TRUE(guid == Sample);
        EXPECT_EQ(CO_E_IIDSTRING, IIDFromString(text, &guid));
    }
}

TEST(Guid, CreatedGuidsAreRandomVersionFour)
{
    GUID a;
    GUID b;
    ASSERT_EQ(S_OK, CoCreateGuid(&a));
    ASSERT_EQ(S_OK, CoCreateGuid(&b));
    for (const GUID& g : {a, b}) {
        // The top four bits of Data3 hold the version, 4. The top two bits of Data4[0] hold the
        // variant, binary 10, so that byte lies between 0x80 and 0xBF.
        EXPECT_EQ(0x4000, g.Data3 & 0xF000);
        EXPECT_EQ(0x80, g.Data4[0] & 0xC0);
    }
    EXPECT_TRUE(a != b);
}

// GUIDs come from random bytes fetched in bulk: none may come out twice, across
// refills, between threads or between a process and the child it forks.
TEST(Guid, CreatedGuidsNeverRepeatAcrossRefillsThreadsAndForks)
{
    const auto make = [](std::vector<GUID>& into, int count) {
        for (int i = 0; i < count; ++i) {
            GUID g;
            ASSERT_EQ(S_OK, CoCreateGuid(&g));
            into.push_back(g);
        }
    };
    std::vector<GUID> guids;
    make(guids, 10); // a part of the buffer handed out before the fork
    int pipe[2];
    ASSERT_EQ(0, ::pipe(pipe));
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    // The child leaves through _exit, so it neither runs the remaining tests nor flushes output
    // buffers inherited from the parent. Its exit status tells whether the whole GUID was written.
    if (child == 0) {
        GUID g{};
        CoCreateGuid(&g);
        _exit(write(pipe[1], &g, sizeof g) == sizeof g ? 0 : 1);
    }
    // With the parent's write end closed, read reports end of file if the child dies early;
    // otherwise it would block.
    close(pipe[1]);
    GUID fromChild{};
    ASSERT_EQ(static_cast<ssize_t>(sizeof fromChild), read(pipe[0], &fromChild, sizeof fromChild));
    close(pipe[0]);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_EQ(0, status);
    guids.push_back(fromChild);
    make(guids, 200); // three refills in this thread
    std::vector<GUID> other;
    // Joined at once, so other is complete before it is read below.
    std::thread([&] { make(other, 200); }).join();
    guids.insert(guids.end(), other.begin(), other.end());

    // The set needs an ordering, which the 16 bytes as a string provide.
    const auto bytes = [](const GUID& g) { return std::string(reinterpret_cast<const char*>(&g), sizeof g); };
    std::set<std::string> distinct;
    for (const GUID& g : guids) {
        EXPECT_EQ(0x4000, g.Data3 & 0xF000);
        EXPECT_EQ(0x80, g.Data4[0] & 0xC0);
        distinct.insert(bytes(g));
    }
    // 10 + 1 + 200 + 200 = 411 GUIDs, all different.
    EXPECT_EQ(guids.size(), distinct.size());
}

// S_FALSE means the thread was already initialized with this model. It still opens a scope that
// needs its own CoUninitialize.
TEST(CoInitialize, NestsPerThreadAndRefusesAChangeOfModel)
{
    EXPECT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    EXPECT_EQ(S_FALSE, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    EXPECT_EQ(RPC_E_CHANGED_MODE, CoInitializeEx(nullptr, COINIT_MULTITHREADED));

    // Another thread has scopes of its own.
    HRESULT other[2] = {};
    std::thread([&other] {
        other[0] = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        other[1] = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // One call is enough, since only the first CoInitializeEx of this thread succeeded.
        CoUninitialize();
    }).join();
    EXPECT_EQ(S_OK, other[0]);
    EXPECT_EQ(RPC_E_CHANGED_MODE, other[1]);

    // The refused call opened no scope: two CoUninitialize close this thread's.
    CoUninitialize();
    CoUninitialize();
    // Succeeds with the other model only because no apartment-threaded scope is left open.
    EXPECT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    CoUninitialize();
    // The first argument is reserved and must be null. The refused call opens no scope, so nothing
    // follows to close it.
    EXPECT_EQ(E_INVALIDARG, CoInitializeEx(&other, COINIT_MULTITHREADED));
}

} // namespace
