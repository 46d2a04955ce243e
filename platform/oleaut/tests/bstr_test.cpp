/*
 * Exercises the BSTR functions through the memory layout a caller can observe: a 32-bit byte count
 * just before the pointer, then the text, then a zero terminator. Each string is released with
 * SysFreeString, except in the final test, where a VARIANT owns it and VariantClear must release
 * it.
 */
#include "platform/bstr.h"
#include "platform/variant.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(Bstr, LengthPrefixPrecedesTheTextAndATerminatorFollows)
{
    const char16_t text[] = {u'a', 0, u'b'};
    BSTR s = SysAllocStringLen(text, 3);
    ASSERT_NE(nullptr, s);
    std::uint32_t prefix;
    std::memcpy(&prefix, reinterpret_cast<const char*>(s) - 4, 4);
    EXPECT_EQ(6u, prefix);
    EXPECT_EQ(3u, SysStringLen(s));
    EXPECT_EQ(6u, SysStringByteLen(s));
    EXPECT_EQ(0, std::memcmp(text, s, 6)); // the embedded zero is kept
    EXPECT_EQ(u'\0', s[3]);
    SysFreeString(s);
}

TEST(Bstr, ByteLengthMayBeOdd)
{
    BSTR s = SysAllocStringByteLen("abc", 3);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(3u, SysStringByteLen(s));
    // Three bytes hold one whole 16-bit character and a spare byte, so the character count is 3 /
    // 2 = 1.
    EXPECT_EQ(1u, SysStringLen(s));
    const char* bytes = reinterpret_cast<const char*>(s);
    // The two-byte terminator starts right after the odd byte, at offset 3.
    EXPECT_EQ(0, std::memcmp("abc\0\0", bytes, 5));
    SysFreeString(s);

    BSTR zeros = SysAllocStringByteLen(nullptr, 4);
    EXPECT_EQ(0, std::memcmp("\0\0\0\0", zeros, 4));
    SysFreeString(zeros);
}

TEST(Bstr, NullIsTheEmptyString)
{
    EXPECT_EQ(0u, SysStringLen(nullptr));
    EXPECT_EQ(0u, SysStringByteLen(nullptr));
    EXPECT_EQ(nullptr, SysAllocString(nullptr));
    SysFreeString(nullptr);
    BSTR empty = SysAllocString(u"");
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0u, SysStringLen(empty));
    SysFreeString(empty);
}

TEST(Bstr, ReallocationMayCopyFromItsOwnText)
{
    BSTR s = SysAllocString(u"Hello world");
    // The source lies inside the block being replaced, so its five characters must be copied out
    // before that block is reused or freed.
    ASSERT_EQ(1, SysReAllocStringLen(&s, s + 6, 5));
    EXPECT_EQ(std::u16string(u"world"), std::u16string(s, SysStringLen(s)));
    ASSERT_EQ(1, SysReAllocString(&s, u"x"));
    EXPECT_EQ(1u, SysStringLen(s));
    SysFreeString(s);
    EXPECT_EQ(nullptr, SysAllocStringLen(u"", 0x7FFFFFFF)); // beyond the size limit
}

TEST(Bstr, ReallocationToShorterAndLongerTextsHoldsEachExactly)
{
    const std::u16string longest(70, u'q');
    const std::u16string texts[] = {u"abc", u"Hello world", u"", u"Hello world!", longest, u"z"};
    // Lengths run 11, 3, 11, 0, 12, 70, 1, so a stale length or terminator from a longer
    // predecessor would show.
    BSTR s = SysAllocString(u"Hello world");
    for (const std::u16string& text : texts) {
        ASSERT_EQ(1, SysReAllocStringLen(&s, text.data(), static_cast<UINT>(text.size())));
        EXPECT_EQ(text.size(), SysStringLen(s));
        EXPECT_EQ(text.size() * 2, SysStringByteLen(s));
        EXPECT_EQ(text, std::u16string(s, SysStringLen(s)));
        EXPECT_EQ(u'\0', s[text.size()]);
    }
    SysFreeString(s);
}

TEST(Bstr, VariantClearFreesTheString)
{
    // Leaks are reported by the address sanitizer at exit.
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"owned by the VARIANT");
    EXPECT_EQ(S_OK, VariantClear(&v));
    EXPECT_EQ(VT_EMPTY, v.vt);
}

} // namespace
