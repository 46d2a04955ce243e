/*
 * Checks the US layout in both directions: from a character to its key through VkKeyScanW, and
 * from a key back to its character through ToAscii with a key state that the test fills in. One
 * test feeds the results of the first into the second for all of ASCII, so the two must agree. The
 * key-state test installs a provider for the whole process and removes it at its end, so that it
 * does not outlast the test.
 */
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

using namespace platform;

namespace {

// The character `vk` types with the keys in `down` held (and Caps Lock on when
// asked); -1 when it types nothing.
int Typed(int vk, std::initializer_list<int> down = {}, bool capsLock = false)
{
    std::uint8_t state[256];
    std::memset(state, 0, sizeof state);
    for (const int key : down)
        state[key] = 0x80;
    if (capsLock)
        state[VK_CAPITAL] = 0x01;
    std::uint16_t out = 0xABCD;
    // The int result keeps the typed character 0 apart from -1, which a char16_t could not.
    return ToAscii(static_cast<unsigned int>(vk), 0, state, &out, 0) == 1 ? out : -1;
}

std::uint16_t Scan(char16_t ch)
{
    // Unsigned, so that the -1 for an untypable character compares as 0xFFFF.
    return static_cast<std::uint16_t>(VkKeyScanW(ch));
}

TEST(Keyboard, ScanCodesOfThePublishedUsLayout)
{
    // Several cases pin the order of the rows: '\n' must be Ctrl+Enter (0x20D) and not Ctrl+J
    // (0x24A), and '*' must be Shift+8 (0x138) and not the keypad's key.
    const struct
    {
        char16_t ch;
        std::uint16_t key;
    } cases[] = {
        {u'1', 0x31},
        {u'!', 0x131},
        {u';', 0xBA},
        {u':', 0x1BA},
        {u'a', 0x41},
        {u'A', 0x141},
        {u'z', 0x5A},
        {u'0', 0x30},
        {u')', 0x130},
        {u' ', 0x20},
        {u'\r', 0x0D},
        {u'\t', 0x09},
        {u'\b', 0x08},
        {u'\x1b', 0x1B},
        {u'\x01', 0x241},
        {u'\n', 0x20D},
        {u'\x7f', 0x208},
        {u'\0', 0x332},
        {u'\x1e', 0x336},
        {u'\x1f', 0x3BD},
        {u'\\', 0xDC},
        {u'|', 0x1DC},
        {u'*', 0x138},
        {u'+', 0x1BB},
        {u'-', 0xBD},
        {u'.', 0xBE},
        {u'/', 0xBF},
        {u'~', 0x1C0},
        {u'"', 0x1DE},
        {u'`', 0xC0},
        // What the layout cannot type.
        {u'\u00e4', 0xFFFF},
        {u'\u20ac', 0xFFFF},
        {u'\xff', 0xFFFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.key, Scan(c.ch)) << static_cast<int>(c.ch);
    EXPECT_EQ(0x70, VK_F1);
    EXPECT_EQ(0x7B, VK_F12);
}

TEST(Keyboard, EveryAsciiCharacterTypesBackFromItsScan)
{
    for (char16_t ch = 0; ch < 0x80; ++ch) {
        const std::uint16_t key = Scan(ch);
        ASSERT_NE(0xFFFF, key) << static_cast<int>(ch);
        const int shift = key >> 8;
        std::initializer_list<int> none = {}, s = {VK_SHIFT}, c = {VK_CONTROL}, sc = {VK_SHIFT, VK_CONTROL};
        // The lists have names so that their arrays outlive this line. After the ASSERT the high
        // byte is 0 to 3: '!' scans as 0x131, giving Shift and the key 0x31.
        const auto& down = shift == 0 ? none : shift == 1 ? s : shift == 2 ? c : sc;
        EXPECT_EQ(ch, Typed(key & 0xFF, down)) << static_cast<int>(ch);
    }
}

TEST(Keyboard, ModifiersAndCapsLock)
{
    EXPECT_EQ('a', Typed('A'));
    EXPECT_EQ('A', Typed('A', {VK_SHIFT}));
    EXPECT_EQ('A', Typed('A', {VK_LSHIFT}));
    EXPECT_EQ('A', Typed('A', {}, true));
    EXPECT_EQ('a', Typed('A', {VK_RSHIFT}, true));
    EXPECT_EQ('1', Typed('1', {}, true)); // Caps Lock leaves digits alone
    EXPECT_EQ(0x03, Typed('C', {VK_CONTROL}));
    // Caps Lock is not consulted while Ctrl is held, and Shift with Ctrl types the same control
    // character.
    EXPECT_EQ(0x03, Typed('C', {VK_RCONTROL, VK_SHIFT}, true));
    EXPECT_EQ(-1, Typed('1', {VK_CONTROL}));
    EXPECT_EQ(-1, Typed('A', {VK_MENU}));
    EXPECT_EQ(-1, Typed('A', {VK_CONTROL, VK_RMENU})); // AltGr types nothing here
    EXPECT_EQ('5', Typed(VK_NUMPAD0 + 5));
    EXPECT_EQ(-1, Typed(VK_NUMPAD0 + 5, {VK_SHIFT}));
    EXPECT_EQ(-1, Typed(VK_F1));
    EXPECT_EQ(-1, Typed(VK_SHIFT));
    EXPECT_EQ(-1, Typed(0x1234));

    std::uint8_t state[256] = {};
    std::uint16_t out = 0;
    EXPECT_EQ(0, ToAscii('A', 0x8000, state, &out, 0)); // a release types nothing
    EXPECT_EQ(1, ToAscii('A', 0x1E, state, &out, 1));
    EXPECT_EQ('a', out);
}

std::int16_t ShiftAndCtrlDown(int vk)
{
    // The cast gives a negative value; widened to int it still has the bit 0x8000 that the test
    // masks out.
    return vk == VK_SHIFT || vk == VK_CONTROL ? static_cast<std::int16_t>(0x8000) : 0;
}

TEST(Keyboard, KeyStateComesFromTheInstalledProvider)
{
    EXPECT_EQ(0, GetKeyState(VK_SHIFT)); // no provider: nothing is down
    EXPECT_EQ(nullptr, SetKeyStateProvider(&ShiftAndCtrlDown));
    EXPECT_NE(0, GetKeyState(VK_SHIFT) & 0x8000);
    EXPECT_NE(0, GetKeyState(VK_CONTROL) & 0x8000);
    EXPECT_EQ(0, GetKeyState(VK_MENU));
    // Returns the provider being replaced, and leaves none installed, as the first expectation of
    // this test needs when it is run again.
    EXPECT_EQ(&ShiftAndCtrlDown, SetKeyStateProvider(nullptr));
    EXPECT_EQ(0, GetKeyState(VK_CONTROL));
}

} // namespace
