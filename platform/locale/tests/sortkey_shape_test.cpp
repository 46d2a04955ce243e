// The byte code that gives collation keys their Windows shape.
#include "sortkey_shape.h"

#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Reshape(const Bytes& icu)
{
    std::size_t size = platform::detail::ReshapeIcuSortKey(icu.data(), icu.size(), nullptr, 0);
    Bytes out(size, 0xEE);
    EXPECT_EQ(size, platform::detail::ReshapeIcuSortKey(icu.data(), icu.size(), out.data(), out.size()));
    return out;
}

Bytes UnitKey(const std::u16string& text)
{
    std::size_t size = platform::detail::CodeUnitSortKey(text.data(), text.size(), nullptr, 0);
    Bytes out(size);
    platform::detail::CodeUnitSortKey(text.data(), text.size(), out.data(), out.size());
    return out;
}

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

// Unsigned byte order, the shorter first when one starts the other.
int CompareBytes(const Bytes& a, const Bytes& b)
{
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end()))
        return -1;
    return std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end()) ? 1 : 0;
}

TEST(SortKeyShape, IcuLevelsBecomeFiveSections)
{
    struct Case
    {
        Bytes icu;
        Bytes expected;
    };
    const Case cases[] = {
        // "Cafe" under ICU: primary 01 secondary 01 tertiary 00.
        {{0x2E, 0x2A, 0x34, 0x32, 0x01, 0x08, 0x01, 0xDC, 0x07, 0x00},
         {0x2E, 0x2A, 0x34, 0x32, 0x01, 0x08, 0x01, 0xDC, 0x07, 0x01, 0x01, 0x00}},
        // The empty text.
        {{0x01, 0x01, 0x00}, {0x01, 0x01, 0x01, 0x01, 0x00}},
        // Bytes 00, 01 and 02 inside the last level are escaped; 03 is not.
        {{0x03, 0x01, 0x01, 0x00, 0x01, 0x02, 0x03, 0x00},
         {0x03, 0x01, 0x01, 0x02, 0x02, 0x02, 0x03, 0x02, 0x04, 0x03, 0x01, 0x01, 0x00}},
        // A key with fewer levels still gets all five sections.
        {{0x50, 0x00}, {0x50, 0x01, 0x01, 0x01, 0x01, 0x00}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Reshape(c.icu));
}

TEST(SortKeyShape, ShortRoomWritesNothing)
{
    const Bytes icu = {0x2E, 0x2A, 0x01, 0x05, 0x01, 0x05, 0x00};
    std::uint8_t out[9] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(9u, platform::detail::ReshapeIcuSortKey(icu.data(), icu.size(), out, 8));
    EXPECT_EQ(Bytes(9, 0xEE), Bytes(out, out + 9));
    const char16_t unit = 0x0102;
    EXPECT_EQ(9u, platform::detail::CodeUnitSortKey(&unit, 1, out, 8));
    EXPECT_EQ(Bytes(9, 0xEE), Bytes(out, out + 9));
}

// Keys made of levels in any byte order keep that order after reshaping, also
// when the last level holds the bytes the sections may not contain.
TEST(SortKeyShape, ReshapingKeepsTheByteOrderOfKeys)
{
    std::mt19937 random(20261217);
    auto level = [&](int lowest) {
        Bytes bytes(random() % 4);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(lowest + random() % 5); // few values: many ties and prefixes
        return bytes;
    };
    for (int round = 0; round < 20000; ++round) {
        Bytes keys[2];
        for (Bytes& key : keys) {
            Bytes p = level(2), s = level(2), t = level(0);
            key = p;
            key.push_back(0x01);
            key.insert(key.end(), s.begin(), s.end());
            key.push_back(0x01);
            key.insert(key.end(), t.begin(), t.end());
            key.push_back(0x00);
        }
        Bytes a = Reshape(keys[0]), b = Reshape(keys[1]);
        ASSERT_EQ(CompareBytes(keys[0], keys[1]), CompareBytes(a, b)) << round;
        for (const Bytes* key : {&a, &b}) {
            ASSERT_EQ(4, std::count(key->begin(), key->end(), 0x01));
            ASSERT_EQ(0x00, key->back());
            ASSERT_EQ(1, std::count(key->begin(), key->end(), 0x00));
        }
    }
}

// The layout written out plainly: split at the first two level separators, each
// section escaped and ended by 01, then the empty fourth and fifth sections.
Bytes ReshapedByTheLayout(const Bytes& icu)
{
    const std::size_t end = !icu.empty() && icu.back() == 0x00 ? icu.size() - 1 : icu.size();
    Bytes out;
    int ended = 0;
    for (std::size_t i = 0; i < end; ++i) {
        const std::uint8_t b = icu[i];
        if (b == 0x01 && ended < 2) {
            out.push_back(0x01);
            ++ended;
        } else if (b <= 0x02) {
            out.push_back(0x02);
            out.push_back(static_cast<std::uint8_t>(b + 2));
        } else {
            out.push_back(b);
        }
    }
    for (; ended < 3; ++ended)
        out.push_back(0x01);
    out.push_back(0x01);
    out.push_back(0x00);
    return out;
}

// Keys of any bytes and any number of levels (none, one, two, more), in exact and
// in ample room.
TEST(SortKeyShape, AnyKeyGetsTheLayout)
{
    std::mt19937 random(90);
    for (int round = 0; round < 20000; ++round) {
        Bytes icu(random() % 12);
        for (auto& b : icu)
            b = static_cast<std::uint8_t>(random() % 3 == 0 ? random() % 4 : random() % 256);
        if (random() % 2)
            icu.push_back(0x00);
        const Bytes expected = ReshapedByTheLayout(icu);
        ASSERT_EQ(expected, Reshape(icu)) << round;
        Bytes ample(expected.size() + 1 + random() % 8, 0xEE);
        ASSERT_EQ(expected.size(),
                  platform::detail::ReshapeIcuSortKey(icu.data(), icu.size(), ample.data(), ample.size()));
        ASSERT_EQ(expected,
                  Bytes(ample.begin(), ample.begin() + static_cast<std::ptrdiff_t>(expected.size())))
            << round;
    }
}

// In place, a key of the common shape (its only bytes below 03 two 01s) gets the
// layout and any other stays as it was, whatever its length and whatever the bytes
// after it in the room.
TEST(SortKeyShape, CommonKeysAreReshapedInPlace)
{
    std::mt19937 random(91);
    for (int round = 0; round < 20000; ++round) {
        Bytes icu(random() % 41);
        for (auto& b : icu)
            b = static_cast<std::uint8_t>(random() % 8 == 0 ? random() % 3 : 3 + random() % 253);
        for (int separators = random() % 3; separators > 0 && !icu.empty(); --separators)
            icu[random() % icu.size()] = 0x01;
        icu.push_back(0x00);
        const bool common = std::count_if(icu.begin(), icu.end() - 1, [](auto b) { return b <= 0x02; }) == 2 &&
                            std::count(icu.begin(), icu.end() - 1, 0x01) == 2;
        Bytes room(icu.size() + 2 + random() % 40);
        for (auto& b : room)
            b = static_cast<std::uint8_t>(random() % 4);
        std::copy(icu.begin(), icu.end(), room.begin());
        const Bytes before = room;
        ASSERT_EQ(common, platform::detail::ReshapeCommonIcuSortKeyInPlace(room.data(), icu.size(), room.size()))
            << round;
        if (common)
            ASSERT_EQ(Reshape(icu), Bytes(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(icu.size() + 2)))
                << round;
        else
            ASSERT_EQ(before, room) << round;
    }
}

TEST(SortKeyShape, CodeUnitKeysOrderAsTheUnits)
{
    EXPECT_EQ((Bytes{0x02, 0x03, 0x02, 0x02, 0x02, 0x02, 0x41, 0x01, 0x01, 0x01, 0x01, 0x00}),
              UnitKey(u"\u0100A"));
    std::mt19937 random(7);
    const char16_t alphabet[] = {0x0000, 0x0001, 0x0002, 0x0101, 0x0041, 0xD800, 0xFFFF, 0x0201};
    for (int round = 0; round < 5000; ++round) {
        std::u16string text[2];
        for (auto& t : text)
            for (int i = random() % 4; i > 0; --i)
                t += alphabet[random() % std::size(alphabet)];
        int units =
            Sign(platform::Utf16Compare(text[0].data(), text[0].size(), text[1].data(), text[1].size()));
        ASSERT_EQ(units, CompareBytes(UnitKey(text[0]), UnitKey(text[1]))) << round;
    }
}

} // namespace
