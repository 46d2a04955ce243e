#include "Paneler_TestSupport.h"
#include "Paneler_WinClipboard.h"

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <platform/clipboard_testing.h>

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

namespace {

using namespace Paneler;
using PanelerTest::Bytes;
using PanelerTest::Fill;
using namespace std::string_literals;
using KelmarTest::Narrow;
using KelmarTest::RaisedCode;
using KelmarTest::Wide;
using platform::CF_TEXT;
using platform::CF_UNICODETEXT;

using TextA = Textura::StringT<char>;
using TextW = Textura::StringT<char16_t>;
using ViewA = Textura::LightStringT<char>;
using ViewW = Textura::LightStringT<char16_t>;

// --- The edge cases, each on a fresh clipboard ---

void SetTextOfAbcGivesAnEightByteBlock()
{
    {
        WinClipboard clipboard;
        clipboard.SetText(ViewW(u"abc"));
    }
    const WinClipboard clipboard;
    GlobalMemory block;
    ASSERT_TRUE(clipboard.GetContent(CF_UNICODETEXT, block));
    EXPECT_EQ("a\0b\0c\0\0\0"s, Bytes(block));
    EXPECT_EQ(u"abc", Wide(clipboard.GetTextW()));
}

void ANarrowBlockKeepsItsInnerZeros()
{
    GlobalMemory block;
    Fill(block, "ab\0c\0"s);
    {
        WinClipboard clipboard;
        clipboard.SetContent(block, CF_TEXT);
    }
    const WinClipboard clipboard;
    TextA text;
    ASSERT_TRUE(clipboard.GetText(text));
    EXPECT_EQ("ab\0c"s, Narrow(text));
}

void SetTextOfNothingLeavesNoUnicodeText()
{
    {
        WinClipboard clipboard;
        clipboard.SetText(ViewW(u"old"));
        clipboard.AddContent(ViewA("old"), CF_TEXT);
    }
    {
        WinClipboard clipboard;
        clipboard.SetText(ViewW(u""));
    }
    EXPECT_FALSE(WinClipboard::HasFormat(CF_UNICODETEXT));
    EXPECT_FALSE(WinClipboard::IsTextFormatAvailable());
    EXPECT_EQ(0, platform::CountClipboardFormats()); // emptied all the same
}

void AMissingFormatAnswersFalseAndEmptiesTheTarget()
{
    {
        WinClipboard clipboard;
        clipboard.SetText(ViewW(u"wide only"));
    }
    const WinClipboard clipboard;
    TextW wide(u"stale");
    EXPECT_FALSE(clipboard.GetContent(CF_TEXT, wide));
    EXPECT_TRUE(wide.IsEmpty());
    TextA narrow("stale");
    EXPECT_FALSE(clipboard.GetText(narrow));
    EXPECT_TRUE(narrow.IsEmpty());
    EXPECT_TRUE(clipboard.GetTextA().IsEmpty());
    GlobalMemory memory;
    Fill(memory, "stale");
    EXPECT_FALSE(clipboard.GetContent(CF_TEXT, memory));
    EXPECT_TRUE(memory.IsEmpty());
}

void TheFirstFormatOfAnEmptyClipboardIsZero()
{
    WinClipboard clipboard;
    clipboard.Empty();
    GlobalMemory memory;
    Fill(memory, "stale");
    UINT format = 77;
    EXPECT_FALSE(clipboard.GetContent(memory, format));
    EXPECT_EQ(0u, format);
    EXPECT_TRUE(memory.IsEmpty());
    EXPECT_EQ(0u, clipboard.GetFormat()); // nothing raised
}

void AZeroSizedCopyIsEmpty()
{
    GlobalMemory zero;
    ASSERT_TRUE(zero.Alloc(kClipboardBlockFlags, 0));
    ASSERT_FALSE(zero.IsEmpty());
    GlobalMemory copy;
    Fill(copy, "old");
    copy.Copy(zero);
    EXPECT_TRUE(copy.IsEmpty());
    WinClipboard clipboard;
    clipboard.AddContent(zero, CF_TEXT);
    EXPECT_FALSE(WinClipboard::HasFormat(CF_TEXT));
}

void AddContentLeavesTheCallerItsOwnBlock()
{
    const std::size_t before = platform::GlobalBlockCount();
    {
        GlobalMemory mine;
        mine.Copy(kClipboardBlockFlags, ViewW(u"mine"));
        {
            WinClipboard clipboard;
            clipboard.Empty();
            clipboard.AddContent(mine, CF_UNICODETEXT);
            EXPECT_NE(mine.Handle(), platform::GetClipboardData(CF_UNICODETEXT));
        }
        EXPECT_EQ(before + 2, platform::GlobalBlockCount()); // the caller's and the clipboard's
        EXPECT_EQ(u"mine", Wide(mine.GetContentAsStringW()));
    }
    EXPECT_EQ(before + 1, platform::GlobalBlockCount()); // only the caller's went
    {
        WinClipboard clipboard;
        EXPECT_EQ(u"mine", Wide(clipboard.GetTextW()));
        clipboard.Empty();
    }
    EXPECT_EQ(before, platform::GlobalBlockCount());
}

void ASecondAllocFreesTheFirstBlockOnlyOnceItExists()
{
    GlobalMemory memory;
    Fill(memory, "first");
    const platform::HGLOBAL first = memory.Handle();
    EXPECT_EQ(8, RaisedCode([&] { memory.Alloc(kClipboardBlockFlags, platform::kGlobalBlockMaxSize + 1); }));
    EXPECT_EQ(first, memory.Handle());
    EXPECT_EQ("first", Bytes(memory));

    const std::size_t before = platform::GlobalBlockCount();
    ASSERT_TRUE(memory.Alloc(kClipboardBlockFlags, 2));
    EXPECT_NE(first, memory.Handle());
    EXPECT_EQ(2u, memory.GetSize());
    EXPECT_EQ(before, platform::GlobalBlockCount());
    EXPECT_EQ(0u, platform::GlobalSize(first)); // freed
}

void AClipboardHeldElsewhereRaisesCode5AndWritesNothing()
{
    {
        WinClipboard clipboard;
        clipboard.SetText(ViewW(u"before"));
    }
    {
        const platform::ClipboardHeldElsewhere held;
        EXPECT_EQ(5, RaisedCode([] {
                      WinClipboard clipboard;
                      clipboard.SetText(ViewW(u"after"));
                  }));
    }
    const WinClipboard clipboard;
    EXPECT_EQ(1, platform::CountClipboardFormats());
    EXPECT_EQ(u"before", Wide(clipboard.GetTextW()));
}

void DataTheClipboardCannotDeliverReadsAsEmpty()
{
    WinClipboard clipboard;
    clipboard.Empty();
    platform::SetClipboardData(CF_TEXT, nullptr);
    GlobalMemory memory;
    Fill(memory, "stale");
    EXPECT_TRUE(clipboard.GetContent(CF_TEXT, memory));
    EXPECT_TRUE(memory.IsEmpty());
    TextA text("stale");
    EXPECT_TRUE(clipboard.GetText(text));
    EXPECT_TRUE(text.IsEmpty());
}

void ABlockTheClipboardRefusesIsFreedAndRaised()
{
    const std::size_t before = platform::GlobalBlockCount();
    WinClipboard clipboard;
    EXPECT_EQ(87, RaisedCode([&] { clipboard.AddContent(ViewW(u"x"), 0); }));
    EXPECT_EQ(before, platform::GlobalBlockCount());
}

struct EdgeCase
{
    const char* name;
    void (*run)();
};

void PrintTo(const EdgeCase& edge, std::ostream* out)
{
    *out << edge.name;
}

const EdgeCase kEdgeCases[] = {
    {"SetTextOfAbcGivesAnEightByteBlock", SetTextOfAbcGivesAnEightByteBlock},
    {"ANarrowBlockKeepsItsInnerZeros", ANarrowBlockKeepsItsInnerZeros},
    {"SetTextOfNothingLeavesNoUnicodeText", SetTextOfNothingLeavesNoUnicodeText},
    {"AMissingFormatAnswersFalseAndEmptiesTheTarget", AMissingFormatAnswersFalseAndEmptiesTheTarget},
    {"TheFirstFormatOfAnEmptyClipboardIsZero", TheFirstFormatOfAnEmptyClipboardIsZero},
    {"AZeroSizedCopyIsEmpty", AZeroSizedCopyIsEmpty},
    {"AddContentLeavesTheCallerItsOwnBlock", AddContentLeavesTheCallerItsOwnBlock},
    {"ASecondAllocFreesTheFirstBlockOnlyOnceItExists", ASecondAllocFreesTheFirstBlockOnlyOnceItExists},
    {"AClipboardHeldElsewhereRaisesCode5AndWritesNothing",
     AClipboardHeldElsewhereRaisesCode5AndWritesNothing},
    {"DataTheClipboardCannotDeliverReadsAsEmpty", DataTheClipboardCannotDeliverReadsAsEmpty},
    {"ABlockTheClipboardRefusesIsFreedAndRaised", ABlockTheClipboardRefusesIsFreedAndRaised},
};

class WinClipboardEdge : public testing::TestWithParam<EdgeCase>
{
protected:
    platform::TemporaryClipboard clipboard_;
};

TEST_P(WinClipboardEdge, Holds)
{
    GetParam().run();
}

INSTANTIATE_TEST_SUITE_P(Cases, WinClipboardEdge, testing::ValuesIn(kEdgeCases),
                         [](const testing::TestParamInfo<EdgeCase>& info) {
                             return std::string(info.param.name);
                         });

// --- The main paths ---

class WinClipboardTest : public testing::Test
{
protected:
    platform::TemporaryClipboard clipboard_;
};

TEST_F(WinClipboardTest, ContentReadsBackAsItWasPut)
{
    const UINT named = platform::RegisterClipboardFormatA("Paneler_Test_Named");
    {
        WinClipboard clipboard;
        clipboard.SetContent(ViewA("narrow"), CF_TEXT);
        clipboard.AddContent(ViewW(u"Grüße"), named);
        clipboard.AddContent(ViewW(u"wide"), CF_UNICODETEXT);
    }
    const WinClipboard clipboard;
    EXPECT_EQ(CF_TEXT, clipboard.GetFormat());
    GlobalMemory first;
    UINT format = 0;
    ASSERT_TRUE(clipboard.GetContent(first, format));
    EXPECT_EQ(CF_TEXT, format);
    EXPECT_EQ("narrow\0"s, Bytes(first));
    EXPECT_NE(platform::GetClipboardData(CF_TEXT), first.Handle()); // a copy of the caller's own

    TextW text;
    ASSERT_TRUE(clipboard.GetContent(named, text));
    EXPECT_EQ(u"Grüße", Wide(text));
    EXPECT_EQ("narrow", Narrow(clipboard.GetTextA()));
    EXPECT_EQ(u"wide", Wide(clipboard.GetTextW()));
    EXPECT_TRUE(WinClipboard::IsTextFormatAvailable());
}

TEST_F(WinClipboardTest, SetContentReplacesEverything)
{
    {
        WinClipboard clipboard;
        clipboard.SetText(ViewW(u"wide"));
        clipboard.AddContent(ViewA("narrow"), CF_TEXT);
    }
    GlobalMemory block;
    Fill(block, "raw");
    {
        WinClipboard clipboard;
        clipboard.SetContent(block, 2);
    }
    EXPECT_EQ(1, platform::CountClipboardFormats());
    const WinClipboard clipboard;
    GlobalMemory back;
    ASSERT_TRUE(clipboard.GetContent(2, back));
    EXPECT_EQ("raw", Bytes(back));
}

} // namespace
