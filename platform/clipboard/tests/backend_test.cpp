/*
 * Exercises the exchange between the process's clipboard and its backend in both directions:
 * formats set through the Windows-style calls are read back as MIME items, and items published at
 * the backend are read back as formats. The fixture's TemporaryClipboard gives access to the
 * backend behind those calls. Content set in the process reaches the backend at CloseClipboard,
 * and a publish made during an opening shows after the close, so the order of open, publish and
 * close is what many of the checks depend on.
 */
#include "clipboard_test_util.h"
#include "platform/clipboard.h"
#include "platform/clipboard_testing.h"
#include "platform/syserror.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// Declared in ClipboardItem's own namespace, so that argument-dependent lookup finds it when
// googletest compares vectors of items.
bool operator==(const ClipboardItem& a, const ClipboardItem& b)
{
    return a.mimeType == b.mimeType && a.data == b.data;
}

// googletest finds this by its name and calls it to show items in failure messages; PrintToString
// escapes unprintable bytes.
void PrintTo(const ClipboardItem& item, std::ostream* out)
{
    *out << item.mimeType << " [" << testing::PrintToString(item.data) << "]";
}

} // namespace platform

namespace {

using namespace platform;
using namespace platform::testing_util;

// The UTF-16 bytes of a text and its terminator.
std::string Wide(const std::u16string& text)
{
    // One unit more than the text, left zero as terminator: "ab" gives 6 bytes.
    std::string bytes((text.size() + 1) * 2, '\0');
    std::memcpy(bytes.data(), text.data(), text.size() * 2);
    return bytes;
}

class ClipboardBackend : public testing::Test
{
protected:
    TemporaryClipboard clipboard_;
};

TEST_F(ClipboardBackend, GetsTheContentAsMimeTypesWhenTheClipboardCloses)
{
    const UINT named = RegisterClipboardFormatA("Backend_Test_Name");
    const UINT html = RegisterClipboardFormatA("text/html");
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The bytes after the terminator must not reach the backend, as text is cut at its first zero.
    SetClipboardData(CF_UNICODETEXT, Block(Wide(u"Grüße") + "junk"));
    // The explicit length keeps the zeros inside the literal: of these 5 bytes the backend gets
    // the first two.
    SetClipboardData(CF_TEXT, Block(std::string("a\xE4\0b\0", 5)));
    // A registered format is not text, so its zero byte must survive and all 3 bytes arrive.
    SetClipboardData(named, Block(std::string("\x01\0\x02", 3)));
    SetClipboardData(html, Block("<b>x</b>"));
    SetClipboardData(2, Block("a bitmap")); // no MIME type: stays in the process
    // A null handle lists the format without data; the expected items below have no entry for it.
    SetClipboardData(RegisterClipboardFormatA("Backend_Test_Undelivered"), nullptr);
    EXPECT_TRUE(clipboard_.Backend().Read().empty()); // nothing before the close
    ASSERT_TRUE(CloseClipboard());

    // The literal is split before the "e" because a hex escape takes in each hex digit that
    // follows it.
    const std::vector<ClipboardItem> expected = {
        {"text/plain;charset=utf-8", "Gr\xC3\xBC\xC3\x9F"
                                     "e"},
        {"text/plain;charset=windows-1252", "a\xE4"},
        {"application/x-qt-windows-mime;value=\"Backend_Test_Name\"", std::string("\x01\0\x02", 3)},
        {"text/html", "<b>x</b>"},
    };
    EXPECT_EQ(expected, clipboard_.Backend().Read());

    // Opening and closing without a change publishes nothing.
    const std::uint64_t count = clipboard_.Backend().ChangeCount();
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(count, clipboard_.Backend().ChangeCount());
}

TEST_F(ClipboardBackend, ContentPutByAnotherProgramBecomesTheClipboards)
{
    // The first type differs in case and has a blank, yet must match as UTF-8 text. The fourth
    // also maps to CF_UNICODETEXT, where the earlier item wins, so five items make four formats.
    clipboard_.Backend().Publish({
        {"Text/Plain; charset=UTF-8", "Gr\xC3\xBC\xC3\x9F"
                                      "e"},
        {"application/x-qt-windows-mime;value=\"Backend_Test_Foreign\"", "cut"},
        {"text/html", "<i>"},
        {"text/plain", "second text, ignored"},
        {"text/plain;charset=windows-1252", "x"},
    });
    // Registered names ignore case, so these calls return the ids that the published types were
    // given.
    const UINT foreign = RegisterClipboardFormatA("backend_test_FOREIGN");
    const UINT html = RegisterClipboardFormatA("TEXT/HTML");
    EXPECT_EQ(4, CountClipboardFormats());
    EXPECT_TRUE(IsClipboardFormatAvailable(foreign));

    ASSERT_TRUE(OpenClipboard(nullptr));
    // The formats follow the order of the published items.
    EXPECT_EQ((std::vector<UINT>{CF_UNICODETEXT, foreign, html, CF_TEXT}), Formats());
    EXPECT_EQ(Wide(u"Grüße"), Bytes(GetClipboardData(CF_UNICODETEXT)));
    EXPECT_EQ("cut", Bytes(GetClipboardData(foreign)));
    EXPECT_EQ("<i>", Bytes(GetClipboardData(html)));
    EXPECT_EQ(std::string("x\0", 2), Bytes(GetClipboardData(CF_TEXT)));
    EXPECT_TRUE(CloseClipboard());

    clipboard_.Backend().Publish({{"text/plain", "plain"}}); // no charset: UTF-8
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ((std::vector<UINT>{CF_UNICODETEXT}), Formats());
    EXPECT_EQ(Wide(u"plain"), Bytes(GetClipboardData(CF_UNICODETEXT)));
    EXPECT_TRUE(CloseClipboard());
}

TEST_F(ClipboardBackend, AnOpenClipboardKeepsWhatItsOwnerSees)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    // A publish during an opening must not change what the opener sees; it shows after the close.
    clipboard_.Backend().Publish({{"text/plain", "meanwhile"}});
    EXPECT_EQ(0, CountClipboardFormats());
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(1, CountClipboardFormats());
}

TEST_F(ClipboardBackend, TheProcessKeepsItsOwnBlocksExactly)
{
    // Bytes after the terminator have no MIME form, yet the process reads them back.
    const std::string block = Wide(u"ab") + std::string("\x07\0", 2);
    // If the content came back through its MIME form, the last two bytes would be lost, since
    // WideText stops at the first zero.
    ASSERT_TRUE(OpenClipboard(nullptr));
    SetClipboardData(CF_UNICODETEXT, Block(block));
    ASSERT_TRUE(CloseClipboard());
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(block, Bytes(GetClipboardData(CF_UNICODETEXT)));
    EXPECT_TRUE(CloseClipboard());
}

// A desktop connection that fails at every call.
class BrokenBackend : public IClipboardBackend
{
public:
    std::vector<ClipboardItem> Read() override { throw std::runtime_error("read"); }
    std::uint64_t Publish(std::vector<ClipboardItem>) override { throw std::runtime_error("publish"); }
    std::uint64_t ChangeCount() override { throw std::runtime_error("count"); }
};

TEST_F(ClipboardBackend, AFailingBackendLeavesTheProcessItsClipboard)
{
    // A non-null result means that the backend was exchanged; the old one is kept to be put back
    // at the end.
    const std::shared_ptr<IClipboardBackend> previous =
        SetClipboardBackend(std::make_shared<BrokenBackend>());
    ASSERT_NE(nullptr, previous);
    // The backend's exception must not come out of the call; the clipboard counts as empty.
    EXPECT_EQ(0, CountClipboardFormats());
    ASSERT_TRUE(OpenClipboard(nullptr));
    SetClipboardData(CF_TEXT, Block(std::string("kept\0", 5)));
    // Publishing throws here, yet the close succeeds and the next opening still finds the block.
    ASSERT_TRUE(CloseClipboard());
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(std::string("kept\0", 5), Bytes(GetClipboardData(CF_TEXT)));
    ASSERT_TRUE(CloseClipboard());
    // Done after the close, as a backend can't be installed while the clipboard is open.
    SetClipboardBackend(previous);
}

} // namespace
