/*
 * Exercises a holder of global memory blocks: how it reads a block as narrow or wide text, how it
 * writes text into a new block, and who frees the block. Ownership is observed from outside,
 * through the number of global blocks before and after a step, so the order of allocations and
 * counts matters. The last two tests provoke failed assertions and system errors and inspect what
 * was raised.
 */
#include "Paneler_GlobalMemory.h"
#include "Paneler_TestSupport.h"

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace Paneler;
using KelmarTest::Narrow;
using KelmarTest::Wide;
using PanelerTest::Bytes;
using PanelerTest::Fill;

TEST(GlobalMemory, BlocksReadAsTextUpToALastZero)
{
    using namespace std::string_literals;
    const struct
    {
        std::string block;
        std::string narrow;
        std::u16string wide;
    } cases[] = {
        {""s, ""s, u""s},
        {"a"s, "a"s, u""s}, // one byte holds no wide character
        {"\0"s, ""s, u""s},
        {"abc"s, "abc"s, u"\x6261"s}, // no terminator: every character counts
        {"a\0\0"s, "a\0"s, u"a"s},    // only the last zero goes
        {"a\0b\0c"s, "a\0b\0c"s, u"ab"s},
        {"a\0\0\0b\0\0\0"s, "a\0\0\0b\0\0"s, u"a\0b"s},
        {"a\0\0\0\0\0"s, "a\0\0\0\0"s, u"a\0"s},
    };
    // The wide text takes whole pairs of bytes, low byte first, and then drops one final zero:
    // "abc" gives the single character 0x6261 and loses the odd byte.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.block));
        GlobalMemory memory;
        Fill(memory, c.block);
        EXPECT_EQ(c.narrow, Narrow(memory.GetContentAsStringA()));
        EXPECT_EQ(c.wide, Wide(memory.GetContentAsStringW()));
        // The old content shows that CopyTo replaces the text even when the block yields nothing.
        Textura::StringT<char16_t> text(u"stale");
        memory.CopyTo(text);
        EXPECT_EQ(c.wide, Wide(text));
    }
    const GlobalMemory none;
    EXPECT_EQ("", Narrow(none.GetContentAsStringA()));
}

TEST(GlobalMemory, TextGoesIntoABlockWithItsTerminator)
{
    using namespace std::string_literals;
    GlobalMemory memory;
    memory.Copy(kClipboardBlockFlags, Textura::LightStringT<char>("ab"));
    EXPECT_EQ("ab\0"s, Bytes(memory));
    // One character and its terminator take two bytes each, hence four bytes.
    memory.Copy(platform::GMEM_FIXED, Textura::LightStringT<char16_t>(u"\x00E4"));
    EXPECT_EQ("\xE4\0\0\0"s, Bytes(memory));
    // For a GMEM_FIXED block the handle is the pointer itself, which does not hold for a movable
    // one.
    EXPECT_EQ(static_cast<void*>(memory.Handle()), memory.Lock_()); // the caller's flags were used
    memory.Unlock_();

    // This count includes the fixed block still held. Empty text allocates no new block, so the
    // count drops by one.
    const std::size_t before = platform::GlobalBlockCount();
    memory.Copy(kClipboardBlockFlags, Textura::LightStringT<char>(""));
    EXPECT_TRUE(memory.IsEmpty());
    EXPECT_EQ(before - 1, platform::GlobalBlockCount()); // the previous block went
}

TEST(GlobalMemory, OnlyOwnedBlocksAreFreed)
{
    const std::size_t before = platform::GlobalBlockCount();
    const platform::HGLOBAL block = platform::GlobalAlloc(kClipboardBlockFlags, 4);
    {
        GlobalMemory borrowing(block, false);
        GlobalMemory owning;
        owning.AttachHandle(block, true);
        owning.AttachHandle(block, true); // the held block again: kept, not freed under it
        EXPECT_EQ(4u, owning.GetSize());
        // Emptying the borrower only forgets the handle; the block stays until the owner leaves
        // the scope.
        borrowing.Empty();
        EXPECT_TRUE(borrowing.IsEmpty());
        EXPECT_EQ(before + 1, platform::GlobalBlockCount());
    }
    EXPECT_EQ(before, platform::GlobalBlockCount());
}

TEST(GlobalMemory, ALockLastsForItsScope)
{
    GlobalMemory memory;
    Fill(memory, "x");
    {
        const GlobalMemoryLock lock(memory);
        // The lock count sits in the bits of GMEM_LOCKCOUNT, so the mask removes the other flags.
        EXPECT_EQ(1u, platform::GlobalFlags(memory.Handle()) & platform::GMEM_LOCKCOUNT);
    }
    EXPECT_EQ(0u, platform::GlobalFlags(memory.Handle()) & platform::GMEM_LOCKCOUNT);
}

TEST(GlobalMemory, BrokenStatesAreAsserted)
{
    GlobalMemory holding;
    Fill(holding, "x");
    // Alloc_ requires an empty holder, unlike Copy, which replaces a held block.
    EXPECT_EQ("m_Handle == NULL", KelmarTest::AssertedCondition(KelmarTest::RaisedText(
                                      [&] { holding.Alloc_(kClipboardBlockFlags, 1); })));
    GlobalMemory lost(nullptr, true);
    const std::string text = KelmarTest::RaisedText([&] { lost.Empty(); });
    EXPECT_EQ("m_Handle != NULL", KelmarTest::AssertedCondition(text));
    EXPECT_NE(std::string::npos, text.find("FILE=paneler_globalmemory\r\n")) << text;
}

TEST(GlobalMemory, BadBlocksRaiseTheSystemError)
{
    const platform::HGLOBAL freed = platform::GlobalAlloc(kClipboardBlockFlags, 1);
    platform::GlobalFree(freed);
    // Not owning matters here: the block is already freed and must not be freed a second time.
    const GlobalMemory stale(freed, false);
    EXPECT_EQ(6, KelmarTest::RaisedCode([&] { stale.GetSize(); }));
    EXPECT_EQ(6, KelmarTest::RaisedCode([&] { stale.Lock_(); }));
    GlobalMemory memory;
    // One byte above the limit is enough to make the allocation fail.
    EXPECT_EQ(8, KelmarTest::RaisedCode(
                     [&] { memory.Alloc(kClipboardBlockFlags, platform::kGlobalBlockMaxSize + 1); }));
}

} // namespace
