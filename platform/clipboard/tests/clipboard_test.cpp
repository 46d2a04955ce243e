/*
 * Pins down the clipboard calls as a program in one process sees them: registering names, the
 * order of formats, who owns a block, who may open the clipboard and which error code each refusal
 * leaves. Most tests open the clipboard, empty or fill it, check and close it again, with blocks
 * made and read by the helpers Block and Bytes. The last error is set to a known value before many
 * calls, so that a code found afterwards must come from the call under test. The final test lets
 * several threads compete for the clipboard.
 */
#include "clipboard_test_util.h"
#include "platform/clipboard.h"
#include "platform/clipboard_testing.h"
#include "platform/syserror.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace platform;
using namespace platform::testing_util;

// googletest builds a new fixture for each test, so each one gets its own TemporaryClipboard.
class Clipboard : public testing::Test
{
protected:
    TemporaryClipboard clipboard_;
};

TEST_F(Clipboard, NamesRegisterOnceIgnoringCase)
{
    // The narrow bytes F6 and DF are the "ö" and "ß" of the wide name below. The literal is split
    // because "e" would otherwise be read as part of the hex escape.
    const UINT first = RegisterClipboardFormatA("Clipboard_Test_Gr\xF6\xDF"
                                                "e");
    EXPECT_GE(first, kFirstRegisteredClipboardFormat);
    // Case is ignored beyond ASCII too: "Ö" matches "ö".
    EXPECT_EQ(first, RegisterClipboardFormatW(u"CLIPBOARD_TEST_GRÖßE"));
    EXPECT_EQ(first, RegisterClipboardFormatA("clipboard_test_gr\xF6\xDF"
                                              "e"));
    // Only case is folded; "ß" does not equal "ss".
    EXPECT_NE(first, RegisterClipboardFormatA("Clipboard_Test_Grosse"));

    char16_t name[64];
    // The result counts characters without the terminator: 15 for "Clipboard_Test_" and 5 for
    // "Größe".
    EXPECT_EQ(20, GetClipboardFormatNameW(first, name, 64));
    EXPECT_EQ(std::u16string(u"Clipboard_Test_Größe"), name); // as first given
    // A buffer of 5 takes 4 characters and the terminator, so a long name is cut and still ends in
    // zero.
    EXPECT_EQ(4, GetClipboardFormatNameW(first, name, 5));
    EXPECT_EQ(std::u16string(u"Clip"), name);

    // 255 characters is the longest name accepted; 256 fails.
    const std::u16string longest(255, u'x');
    EXPECT_NE(0u, RegisterClipboardFormatW(longest.c_str()));
    const std::u16string tooLong(256, u'y');
    // The cast gives all elements one type; a bare nullptr would keep the list's type from being
    // deduced.
    for (const char16_t* bad : {static_cast<const char16_t*>(nullptr), u"", tooLong.c_str()}) {
        SetLastError(0);
        EXPECT_EQ(0u, RegisterClipboardFormatW(bad));
        // 87 is ERROR_INVALID_PARAMETER.
        EXPECT_EQ(87u, GetLastError());
    }
    SetLastError(0);
    EXPECT_EQ(0, GetClipboardFormatNameW(CF_UNICODETEXT, name, 64)); // predefined: no name
    EXPECT_EQ(87u, GetLastError());
}

TEST_F(Clipboard, FormatsAreListedInTheOrderTheyWereFirstPut)
{
    const UINT named = RegisterClipboardFormatA("Clipboard_Test_Order");
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    // The explicit length makes 4 bytes: one UTF-16 unit and its terminator.
    const HGLOBAL firstText = Block(std::string("a\0\0\0", 4));
    // Success is reported by returning the handle that was passed in.
    EXPECT_EQ(firstText, SetClipboardData(CF_UNICODETEXT, firstText));
    SetClipboardData(named, Block("named"));
    SetClipboardData(CF_TEXT, Block(std::string("b\0", 2)));
    EXPECT_EQ((std::vector<UINT>{CF_UNICODETEXT, named, CF_TEXT}), Formats());
    EXPECT_EQ(3, CountClipboardFormats());

    // Put again, a format keeps its place; its old block is freed.
    SetClipboardData(CF_UNICODETEXT, Block(std::string("c\0\0\0", 4)));
    EXPECT_EQ((std::vector<UINT>{CF_UNICODETEXT, named, CF_TEXT}), Formats());
    EXPECT_EQ(std::string("c\0\0\0", 4), Bytes(GetClipboardData(CF_UNICODETEXT)));
    SetLastError(0);
    // The handle of the replaced block is no longer valid, hence size 0 and code 6,
    // ERROR_INVALID_HANDLE.
    EXPECT_EQ(0u, GlobalSize(firstText));
    EXPECT_EQ(6u, GetLastError());

    // The enumeration returns 0 both at its end and on failure. Starting from 99 shows that the
    // end sets the code to 0.
    SetLastError(99);
    EXPECT_EQ(0u, EnumClipboardFormats(CF_TEXT)); // after the last
    EXPECT_EQ(0u, GetLastError());
    EXPECT_EQ(0u, EnumClipboardFormats(2)); // not on the clipboard

    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(0, CountClipboardFormats());
    // Passing 0 asks for the first format, and an empty clipboard has none.
    EXPECT_EQ(0u, EnumClipboardFormats(0));
    EXPECT_TRUE(CloseClipboard());
}

TEST_F(Clipboard, ABlockPutOnTheClipboardIsItsUntilReplaced)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    const HGLOBAL block = Block("data");
    ASSERT_EQ(block, SetClipboardData(CF_TEXT, block));
    // Here the old block and the new one are the same, so freeing the old one as in a normal
    // replacement would destroy the data just put.
    EXPECT_EQ(block, SetClipboardData(CF_TEXT, block)); // the same again changes nothing

    SetLastError(0);
    // GlobalFree returns the handle when it fails and null when it succeeds; 5 is
    // ERROR_ACCESS_DENIED.
    EXPECT_EQ(block, GlobalFree(block)); // the caller may read it, not free it
    EXPECT_EQ(5u, GetLastError());
    EXPECT_EQ("data", Bytes(block));
    SetLastError(0);
    // With one block under two formats, replacing either would free the data of the other.
    EXPECT_EQ(nullptr, SetClipboardData(CF_UNICODETEXT, block)); // one block, one format
    EXPECT_EQ(87u, GetLastError());

    EXPECT_TRUE(EmptyClipboard());
    SetLastError(0);
    // Emptying the clipboard frees its blocks, so the handle that could be read above is now
    // invalid.
    EXPECT_EQ(0u, GlobalSize(block));
    EXPECT_EQ(6u, GetLastError());
    EXPECT_TRUE(CloseClipboard());
}

TEST_F(Clipboard, TextOfTheEditControlsReplacesTheContentAndReadsToItsZero)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    SetClipboardData(CF_TEXT, Block("old"));
    CloseClipboard();
    // Called with the clipboard closed, unlike SetClipboardData, which needs it open.
    ASSERT_TRUE(PutClipboardText(nullptr, u"caf\u00e9\r\nzwei"));
    // One format is left: the old CF_TEXT went and none was added beside the Unicode text.
    EXPECT_EQ(1, CountClipboardFormats());
    std::u16string text;
    ASSERT_TRUE(GetClipboardText(nullptr, text));
    EXPECT_EQ(u"caf\u00e9\r\nzwei", text);
    // Without CF_UNICODETEXT there is no text.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, Block("narrow"));
    CloseClipboard();
    EXPECT_FALSE(GetClipboardText(nullptr, text));
    // The string still held the earlier text, so a failed read must clear it.
    EXPECT_TRUE(text.empty());
}

TEST_F(Clipboard, BadFormatsAndHandlesAreRefused)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    const HGLOBAL block = Block("x");
    // The format must lie between 1 and 0xFFFF, so the first two cases are the values just
    // outside. The third has a valid format but a handle that no allocation returned.
    const struct
    {
        UINT format;
        HGLOBAL block;
        std::uint32_t code;
    } cases[] = {
        {0, block, 87},
        {0x10000, block, 87},
        {CF_TEXT, reinterpret_cast<HGLOBAL>(0x4000000000001238), 6},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        // The format is added to the message to tell which case failed.
        EXPECT_EQ(nullptr, SetClipboardData(c.format, c.block)) << c.format;
        EXPECT_EQ(c.code, GetLastError()) << c.format;
    }
    EXPECT_EQ(0, CountClipboardFormats());
    // The first two cases can share this block because a refusal leaves it with the caller, who
    // must then free it.
    EXPECT_EQ(nullptr, GlobalFree(block)); // a block that was not taken stays the caller's
    EXPECT_TRUE(CloseClipboard());
}

TEST_F(Clipboard, AFormatWithoutDataIsListedButDeliversNothing)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    SetLastError(99);
    // Null is the result for a null handle even on success, so the last error of 0 is what tells
    // it from a refusal.
    EXPECT_EQ(nullptr, SetClipboardData(CF_TEXT, nullptr));
    EXPECT_EQ(0u, GetLastError());
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    SetLastError(99);
    // Null with code 0 here means a listed format without data, not a failed call.
    EXPECT_EQ(nullptr, GetClipboardData(CF_TEXT));
    EXPECT_EQ(0u, GetLastError());
    EXPECT_TRUE(CloseClipboard());
}

TEST_F(Clipboard, OneThreadAtATimeHasItOpen)
{
    {
        // The inner scope limits how long the clipboard is held; the openings after it need it
        // released.
        const ClipboardHeldElsewhere held;
        SetLastError(0);
        EXPECT_FALSE(OpenClipboard(nullptr));
        EXPECT_EQ(5u, GetLastError());
        SetLastError(0);
        EXPECT_FALSE(CloseClipboard()); // not this thread's to close
        EXPECT_EQ(1418u, GetLastError());
        EXPECT_EQ(0, CountClipboardFormats()); // reading needs no open clipboard
        EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    }
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Openings by one thread nest: two opens need two closes, and a third close fails with 1418,
    // ERROR_CLIPBOARD_NOT_OPEN.
    ASSERT_TRUE(OpenClipboard(nullptr)); // again by the same thread
    EXPECT_TRUE(CloseClipboard());
    EXPECT_TRUE(EmptyClipboard()); // still open for the outer user
    EXPECT_TRUE(CloseClipboard());
    SetLastError(0);
    EXPECT_FALSE(CloseClipboard());
    EXPECT_EQ(1418u, GetLastError());
}

TEST_F(Clipboard, CallsThatNeedItOpenFailWith1418)
{
    const HGLOBAL block = Block("x");
    SetLastError(0);
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_EQ(1418u, GetLastError());
    SetLastError(0);
    EXPECT_EQ(nullptr, SetClipboardData(CF_TEXT, block));
    EXPECT_EQ(1418u, GetLastError());
    SetLastError(0);
    EXPECT_EQ(nullptr, GetClipboardData(CF_TEXT));
    EXPECT_EQ(1418u, GetLastError());
    SetLastError(0);
    EXPECT_EQ(0u, EnumClipboardFormats(0));
    // The code tells this 0 from the 0 that ends an enumeration.
    EXPECT_EQ(1418u, GetLastError());
    // The refused SetClipboardData did not take the block, so it is freed here.
    EXPECT_EQ(nullptr, GlobalFree(block));
}

TEST_F(Clipboard, OpeningNeedsARealOwnerWindow)
{
    SetLastError(0);
    // The value is no window's handle; 1400 is ERROR_INVALID_WINDOW_HANDLE.
    EXPECT_FALSE(OpenClipboard(reinterpret_cast<HWND>(0x7654)));
    EXPECT_EQ(1400u, GetLastError());
    const HWND window = CreateMessageWindow({});
    ASSERT_NE(nullptr, window);
    EXPECT_TRUE(OpenClipboard(window));
    EXPECT_TRUE(CloseClipboard());
    DestroyWindow(window);
}

TEST_F(Clipboard, AThreadThatEndsWithItOpenClosesIt)
{
    // The thread ends without closing. The join makes sure it is gone before the next opening,
    // which must succeed and find the content it left.
    std::thread([] {
        OpenClipboard(nullptr);
        EmptyClipboard();
        SetClipboardData(CF_TEXT, Block(std::string("left\0", 5)));
    }).join();
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(std::string("left\0", 5), Bytes(GetClipboardData(CF_TEXT)));
    EXPECT_TRUE(CloseClipboard());
}

TEST_F(Clipboard, InstallingABackendWaitsForTheClipboardToClose)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    SetLastError(0);
    // Null here means refusal, with code 5; the current backend stays in place.
    EXPECT_EQ(nullptr, SetClipboardBackend(CreateMemoryClipboardBackend()));
    EXPECT_EQ(5u, GetLastError());
    EXPECT_TRUE(CloseClipboard());
}

// Each thread replaces the whole content in one opening and reads it back in
// another: what it reads was put by one opening, never a mix of two.
TEST_F(Clipboard, ConcurrencyOpeningsSeeWholeContent)
{
    const UINT named = RegisterClipboardFormatA("Clipboard_Test_Concurrency");
    constexpr int kThreads = 6;
    constexpr int kRounds = 200;
    // Each thread counts in its own element, so no lock is needed, and the main thread reads them
    // after the joins.
    std::vector<int> mixed(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, named, &mixed] {
            for (int round = 0; round < kRounds; ++round) {
                // Opening fails while another thread has the clipboard, so the thread gives way
                // and tries again.
                while (!OpenClipboard(nullptr))
                    std::this_thread::yield();
                EmptyClipboard();
                const std::string text = std::to_string(t) + "/" + std::to_string(round);
                // Both formats carry the same text, but CF_TEXT has a terminator: "2/7" and a zero
                // here, plain "2/7" under the registered name.
                SetClipboardData(CF_TEXT, Block(text + '\0'));
                SetClipboardData(named, Block(text));
                CloseClipboard();

                // Another thread may have replaced the content since the close, so the text read
                // can be a different one.
                while (!OpenClipboard(nullptr))
                    std::this_thread::yield();
                const std::string narrow = Bytes(GetClipboardData(CF_TEXT));
                // Compares the two formats with each other, not with this thread's text: content
                // from another thread is fine, a mix is counted.
                if (narrow != Bytes(GetClipboardData(named)) + '\0')
                    ++mixed[t];
                CloseClipboard();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(std::vector<int>(kThreads, 0), mixed);
}

} // namespace
