// The keyboard layouts: loading and activating them, MapVirtualKey... and
// ToUnicode... with dead keys, and the user's layout setting in the registry.
#include "platform/keyboard.h"
#include "platform/registry.h"
#include "platform/syserror.h"

#include <kelmar/testing/Files.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// Drives one active keyboard layout and the accent a dead key leaves waiting, two pieces of state
// that outlast each call and would carry over from test to test. The fixtures therefore bring both
// to a known start before a test body runs, and the table tests do so again between cases where
// the previous case could matter. Keys builds the key state a press is typed with, and the answers
// are compared with literal values for the two layouts below. The low half of each handle is the
// number in the layout's name: 0x0407 belongs to "00000407". The preload tests add a registry
// folder of their own on top of the same start.
const HKL kUs = reinterpret_cast<HKL>(std::uintptr_t(0x04090409));
const HKL kGerman = reinterpret_cast<HKL>(std::uintptr_t(0x04070407));

// KELMAR_TEST_KEYBOARD_LAYOUT names a layout active for the whole program: the
// build runs the US layout's own tests once more with German active, since the
// shortcut functions must not follow the active layout.
class LayoutFromEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // With the variable unset nothing is loaded, and the program starts on whatever layout the
        // library has active by default.
        if (const char* name = std::getenv("KELMAR_TEST_KEYBOARD_LAYOUT")) {
            // Copies each char into one UTF-16 unit without decoding, which is enough for the
            // digits of a layout name.
            std::u16string wide(name, name + std::char_traits<char>::length(name));
            // A fatal failure in a global environment's SetUp keeps googletest from running the
            // tests, so a mistyped name cannot pass as a run under the default layout.
            ASSERT_NE(nullptr, LoadKeyboardLayoutW(wide.c_str(), KLF_ACTIVATE)) << name;
        }
    }
};
// Registration has to happen before RUN_ALL_TESTS, so it is done by initializing this
// namespace-scope constant. googletest takes ownership of the object and deletes it; the pointer
// exists only for its initializer.
[[maybe_unused]] const testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new LayoutFromEnvironment);

using State = std::array<BYTE, 256>;

// Builds the 256-byte table indexed by virtual key that the typing functions read. The high bit,
// 0x80, means held down. Only the listed keys are set: {VK_LSHIFT} does not also set VK_SHIFT, so
// a case can test the left, right and generic modifiers separately. Values must lie in 0 to 255,
// as the index is not checked.
State Keys(const std::vector<int>& down, bool capsLock = false)
{
    State state{};
    for (const int vk : down)
        state[std::size_t(vk)] = 0x80;
    // The low bit is the toggle, so this means Caps Lock is switched on, not that its key is held.
    if (capsLock)
        state[VK_CAPITAL] = 0x01;
    return state;
}

// Each test starts under German with no accent waiting (a change of layout drops
// it) and leaves US active.
class LayoutTest : public testing::Test
{
protected:
    void SetUp() override { Fresh(kGerman); }
    void TearDown() override { ActivateKeyboardLayout(kUs, 0); }
    // Goes through the other layout first, because activating the layout that is already active
    // keeps a waiting accent. Fresh(kGerman) activates US, which drops the accent, and then
    // German.
    static void Fresh(HKL layout)
    {
        ActivateKeyboardLayout(layout == kUs ? kGerman : kUs, 0);
        ActivateKeyboardLayout(layout, 0);
    }
};

std::u16string Name()
{
    // The filler shows whether the call writes all nine units. The whole array is returned, so a
    // missing terminator would leave an x at the end and fail the comparison.
    char16_t name[KL_NAMELENGTH] = {u'x', u'x', u'x', u'x', u'x', u'x', u'x', u'x', u'x'};
    EXPECT_TRUE(GetKeyboardLayoutNameW(name));
    return std::u16string(name, name + KL_NAMELENGTH);
}

TEST_F(LayoutTest, MapVirtualKeyOnBothLayouts)
{
    const struct
    {
        HKL layout;
        // Chooses between MapVirtualKeyExA and MapVirtualKeyExW for the row.
        bool ansi;
        UINT type;
        UINT code;
        // For MAPVK_VK_TO_CHAR the top bit marks a dead key and the low bits hold its character:
        // 0x800000B4 is 0x80000000 with the acute accent U+00B4, and 0x8000005E is the same bit
        // with the circumflex.
        UINT expected;
    } cases[] = {
        // What keys type alone; a dead key with the top bit.
        {kGerman, true, MAPVK_VK_TO_CHAR, VK_OEM_6, 0x800000B4},
        {kGerman, true, MAPVK_VK_TO_CHAR, VK_OEM_5, 0x8000005E},
        {kGerman, true, MAPVK_VK_TO_CHAR, 'A', 0x41},
        {kGerman, true, MAPVK_VK_TO_CHAR, VK_OEM_4, 0xDF},
        {kGerman, true, MAPVK_VK_TO_CHAR, VK_OEM_102, 0x3C},
        {kGerman, false, MAPVK_VK_TO_CHAR, VK_OEM_6, 0x800000B4},
        {kGerman, false, MAPVK_VK_TO_CHAR, VK_OEM_7, 0xE4}, // only 'A'..'Z' answer capitals
        {kGerman, true, MAPVK_VK_TO_CHAR, VK_SPACE, 0x20},
        {kGerman, true, MAPVK_VK_TO_CHAR, VK_F1, 0},
        {kGerman, true, MAPVK_VK_TO_CHAR, VK_SHIFT, 0},
        {kUs, true, MAPVK_VK_TO_CHAR, VK_OEM_6, 0x5D},
        {kUs, true, MAPVK_VK_TO_CHAR, 'Z', 0x5A},
        // Scan codes of keys, the generic modifiers' the left key's.
        {kGerman, false, MAPVK_VK_TO_VSC, 'Z', 0x15},
        {kGerman, false, MAPVK_VK_TO_VSC, 'Y', 0x2C},
        {kGerman, false, MAPVK_VK_TO_VSC, VK_OEM_5, 0x29},
        {kUs, false, MAPVK_VK_TO_VSC, 'Z', 0x2C},
        {kUs, false, MAPVK_VK_TO_VSC, VK_OEM_3, 0x29},
        {kUs, false, MAPVK_VK_TO_VSC, VK_SHIFT, 0x2A},
        {kUs, false, MAPVK_VK_TO_VSC, VK_RSHIFT, 0x36},
        {kUs, false, MAPVK_VK_TO_VSC, VK_CONTROL, 0x1D},
        {kUs, false, MAPVK_VK_TO_VSC, VK_MENU, 0x38},
        {kUs, false, MAPVK_VK_TO_VSC, VK_RMENU, 0x38},
        {kUs, false, MAPVK_VK_TO_VSC, VK_LEFT, 0x4B},
        {kUs, false, MAPVK_VK_TO_VSC, 0x07, 0},
        // Keys of scan codes: generic, or left and right apart.
        {kGerman, false, MAPVK_VSC_TO_VK, 0x15, 'Z'},
        {kGerman, false, MAPVK_VSC_TO_VK, 0x2C, 'Y'},
        {kGerman, false, MAPVK_VSC_TO_VK, 0x29, VK_OEM_5},
        {kUs, false, MAPVK_VSC_TO_VK, 0x15, 'Y'},
        {kUs, false, MAPVK_VSC_TO_VK, 0x29, VK_OEM_3},
        {kUs, false, MAPVK_VSC_TO_VK, 0x36, VK_SHIFT},
        {kUs, false, MAPVK_VSC_TO_VK, 0xE038, VK_MENU},
        {kUs, false, MAPVK_VSC_TO_VK_EX, 0x36, VK_RSHIFT},
        {kUs, false, MAPVK_VSC_TO_VK_EX, 0x2A, VK_LSHIFT},
        {kUs, false, MAPVK_VSC_TO_VK_EX, 0x1D, VK_LCONTROL},
        {kUs, false, MAPVK_VSC_TO_VK_EX, 0xE01D, VK_RCONTROL},
        {kUs, false, MAPVK_VSC_TO_VK_EX, 0x38, VK_LMENU},
        {kUs, false, MAPVK_VSC_TO_VK_EX, 0xE038, VK_RMENU},
        {kUs, false, MAPVK_VSC_TO_VK_EX, 0x1E, 'A'},
        {kUs, false, MAPVK_VSC_TO_VK_EX, 0x4B, VK_LEFT},     // the keypad's 4 without Num Lock
        {kUs, false, MAPVK_VSC_TO_VK_EX, 0xE04B, VK_LEFT},   // the cursor key
        {kUs, false, MAPVK_VSC_TO_VK_EX, 0xE01C, VK_RETURN}, // the keypad's Enter
        {kUs, false, MAPVK_VSC_TO_VK_EX, 0xE035, VK_DIVIDE},
        {kUs, false, MAPVK_VSC_TO_VK_EX, 0x35, VK_OEM_2},
        {kUs, false, MAPVK_VSC_TO_VK_EX, 0, 0},
        {kUs, false, MAPVK_VSC_TO_VK_EX, 0x7F, 0},
        {kUs, false, MAPVK_VSC_TO_VK_EX, 0x101E, 0},
        {kUs, false, 9, 'A', 0},
        // A handle that is no layout maps nothing.
        {reinterpret_cast<HKL>(std::uintptr_t(0x12345678)), false, MAPVK_VK_TO_VSC, 'A', 0},
    };
    for (const auto& c : cases) {
        const UINT got =
            c.ansi ? MapVirtualKeyExA(c.code, c.type, c.layout) : MapVirtualKeyExW(c.code, c.type, c.layout);
        EXPECT_EQ(c.expected, got) << std::hex << "layout " << reinterpret_cast<std::uintptr_t>(c.layout)
                                   << ", type " << c.type << ", code 0x" << c.code;
    }
    // The forms without a handle follow the active layout.
    EXPECT_EQ(0x800000B4u, MapVirtualKeyA(VK_OEM_6, MAPVK_VK_TO_CHAR));
    // Scan code 0x15 is Z only on German; on US the same position is Y, as the table has it.
    EXPECT_EQ(UINT('Z'), MapVirtualKeyW(0x15, MAPVK_VSC_TO_VK));
    ActivateKeyboardLayout(kUs, 0);
    EXPECT_EQ(0x5Du, MapVirtualKeyA(VK_OEM_6, MAPVK_VK_TO_CHAR));
    EXPECT_EQ(0x2Cu, MapVirtualKeyW('Z', MAPVK_VK_TO_VSC));
}

// One key pressed after the other, each with the keys held down and what ToUnicode
// answers and writes for it.
struct Press
{
    UINT vk;
    std::vector<int> down;
    // -1 stands for a dead key, which still writes its accent as one unit; otherwise this is the
    // number of units written.
    int answer;
    std::u16string text;
    // Bit 0x8000 marks the release of a key, which must type nothing and leave the accent waiting.
    UINT scan = 0;
    UINT flags = 0;
    bool capsLock = false;
};

TEST_F(LayoutTest, ToUnicodeComposesWithDeadKeysUnderGerman)
{
    // The ToUnicode flag that leaves the keyboard state alone: a waiting accent is used but not
    // consumed, and a dead key pressed with it does not start waiting.
    const UINT kKeep = 0x4;
    const struct
    {
        const char* what;
        std::vector<Press> presses;
    } cases[] = {
        {"acute, e", {{VK_OEM_6, {}, -1, u"\u00b4"}, {'E', {}, 1, u"\u00e9"}}},
        {"acute, space", {{VK_OEM_6, {}, -1, u"\u00b4"}, {VK_SPACE, {}, 1, u"\u00b4"}}},
        {"acute, x", {{VK_OEM_6, {}, -1, u"\u00b4"}, {'X', {}, 2, u"\u00b4x"}}},
        {"circumflex twice", {{VK_OEM_5, {}, -1, u"^"}, {VK_OEM_5, {}, 2, u"^^"}}},
        {"circumflex, acute", {{VK_OEM_5, {}, -1, u"^"}, {VK_OEM_6, {}, 2, u"^\u00b4"}}},
        {"grave with Shift, A", {{VK_OEM_6, {VK_SHIFT}, -1, u"`"}, {'A', {VK_LSHIFT}, 1, u"\u00c0"}}},
        {"circumflex, Left, o",
         {{VK_OEM_5, {}, -1, u"^"},
          {VK_LEFT, {}, 0, u""},
          {VK_SHIFT, {VK_SHIFT}, 0, u""},
          {'O', {}, 1, u"\u00f4"}}},
        {"acute, release of e, e",
         {{VK_OEM_6, {}, -1, u"\u00b4"}, {'E', {}, 0, u"", 0x8000 | 0x12}, {'E', {}, 1, u"\u00e9"}}},
        {"acute, e twice without changing the state",
         {{VK_OEM_6, {}, -1, u"\u00b4"},
          {'E', {}, 1, u"\u00e9", 0, kKeep},
          {'E', {}, 1, u"\u00e9", 0, kKeep}}},
        {"acute without changing the state, e",
         {{VK_OEM_6, {}, -1, u"\u00b4", 0, kKeep}, {'E', {}, 1, u"e"}}},
        {"acute, E with Caps Lock",
         {{VK_OEM_6, {}, -1, u"\u00b4", 0, 0, true}, {'E', {}, 1, u"\u00c9", 0, 0, true}}},
        {"acute, Ctrl+A", {{VK_OEM_6, {}, -1, u"\u00b4"}, {'A', {VK_CONTROL}, 2, u"\u00b4\x01"}}},
        // Single keys.
        {"AltGr+Q", {{'Q', {VK_CONTROL, VK_MENU}, 1, u"@"}}},
        {"AltGr+E", {{'E', {VK_LCONTROL, VK_RMENU}, 1, u"\u20ac"}}},
        {"right Alt alone is AltGr", {{'M', {VK_RMENU}, 1, u"\u00b5"}}},
        {"AltGr+sharp s", {{VK_OEM_4, {VK_CONTROL, VK_MENU}, 1, u"\\"}}},
        {"AltGr+7", {{'7', {VK_RCONTROL, VK_LMENU}, 1, u"{"}}},
        {"AltGr with Shift", {{'Q', {VK_CONTROL, VK_MENU, VK_SHIFT}, 0, u""}}},
        {"AltGr on a key without", {{'A', {VK_CONTROL, VK_MENU}, 0, u""}}},
        {"Shift+3", {{'3', {VK_SHIFT}, 1, u"\u00a7"}}},
        {"Shift+7", {{'7', {VK_RSHIFT}, 1, u"/"}}},
        {"Shift+0", {{'0', {VK_SHIFT}, 1, u"="}}},
        {"Z", {{'Z', {}, 1, u"z"}}},
        {"Caps Lock, a umlaut", {{VK_OEM_7, {}, 1, u"\u00c4", 0, 0, true}}},
        {"Caps Lock and Shift, a umlaut", {{VK_OEM_7, {VK_SHIFT}, 1, u"\u00e4", 0, 0, true}}},
        {"Caps Lock, sharp s", {{VK_OEM_4, {}, 1, u"\u00df", 0, 0, true}}},
        {"Ctrl+A", {{'A', {VK_CONTROL}, 1, u"\x01"}}},
        {"Ctrl+a umlaut", {{VK_OEM_7, {VK_CONTROL}, 0, u""}}},
        {"Ctrl+2", {{'2', {VK_CONTROL, VK_SHIFT}, 0, u""}}},
        {"Ctrl+Backspace", {{VK_BACK, {VK_CONTROL}, 1, u"\x7f"}}},
        {"Alt alone changes nothing", {{'A', {VK_MENU}, 1, u"a"}}},
        {"keypad", {{VK_DECIMAL, {}, 1, u"."}}},
    };
    for (const auto& c : cases) {
        // Cases must not inherit an accent from the one before, whatever its last press left
        // behind.
        Fresh(kGerman);
        int step = 0;
        // The presses of a case share the waiting accent. In "circumflex, Left, o" the first
        // answers -1, Left and Shift answer 0 without dropping the accent, and O then composes
        // with it to the single unit U+00F4.
        for (const Press& p : c.presses) {
            const State state = Keys(p.down, p.capsLock);
            char16_t buffer[5] = {u'#', u'#', u'#', u'#', u'#'};
            const int answer = ToUnicode(p.vk, p.scan, state.data(), buffer, 5, p.flags);
            // Turns the -1 of a dead key into the one unit it wrote, so the text can be compared
            // in the same way for each answer.
            const int written = answer < 0 ? 1 : answer;
            EXPECT_EQ(p.answer, answer) << c.what << ", press " << step;
            EXPECT_EQ(p.text, std::u16string(buffer, buffer + written)) << c.what << ", press " << step;
            // The unit after the text must still be the filler: ToUnicode adds no terminator here,
            // and an answer of 0 leaves buffer[0] untouched.
            EXPECT_EQ(u'#', buffer[written]) << c.what << ", press " << step;
            ++step;
        }
    }
}

TEST_F(LayoutTest, ABufferTooSmallTakesWhatFits)
{
    const State none = Keys({});
    char16_t buffer[2] = {u'#', u'#'};
    // With no room the dead key still answers -1 and its accent waits, as the next press shows,
    // but the buffer is not written.
    EXPECT_EQ(-1, ToUnicode(VK_OEM_6, 0, none.data(), buffer, 0, 0));
    EXPECT_EQ(u'#', buffer[0]);
    EXPECT_EQ(1, ToUnicode('X', 0, none.data(), buffer, 1, 0)); // the accent; the x is lost
    EXPECT_EQ(u"\u00b4#", std::u16string(buffer, 2));
    EXPECT_EQ(1, ToUnicode('X', 0, none.data(), buffer, 2, 0)); // nothing waits any more
    EXPECT_EQ(u'x', buffer[0]);
    // Without a key state there is nothing to translate, and the answer is 0.
    EXPECT_EQ(0, ToUnicode('X', 0, nullptr, buffer, 2, 0));
}

TEST_F(LayoutTest, TheShortcutFunctionsStayUsWhateverIsActive)
{
    // The checks below prove something only while German is active, so the test stops here if it
    // is not.
    ASSERT_EQ(kGerman, GetKeyboardLayout(0));
    // The low byte is the virtual key and the high byte the modifiers, 1 being Shift. 0x0132 is
    // Shift with the 2 key, where US has @; German types it with AltGr+Q.
    EXPECT_EQ(0x0132, VkKeyScanW(u'@'));
    EXPECT_EQ(0x015A, VkKeyScanW(u'Z'));
    // US has no key for this letter although the active layout does, so -1 is the answer.
    EXPECT_EQ(-1, VkKeyScanW(u'\u00e4'));
    const State none = Keys({});
    std::uint16_t out = 0;
    ASSERT_EQ(1, ToAscii('Z', 0x2C, none.data(), &out, 0));
    EXPECT_EQ(u'z', out);
    ASSERT_EQ(1, ToAscii(VK_OEM_6, 0x1B, none.data(), &out, 0)); // no dead key on US
    EXPECT_EQ(u']', out);
    // ToUnicodeEx types on the layout it is given, and leaves German's accent alone.
    char16_t buffer[5] = {};
    ASSERT_EQ(-1, ToUnicode(VK_OEM_6, 0, none.data(), buffer, 5, 0));
    ASSERT_EQ(1, ToUnicodeEx(VK_OEM_6, 0, none.data(), buffer, 5, 0, kUs));
    EXPECT_EQ(u']', buffer[0]);
    // The accent typed three calls earlier on German is still waiting and composes, so the
    // ToUnicodeEx call on US neither used nor dropped it.
    ASSERT_EQ(1, ToUnicode('E', 0, none.data(), buffer, 5, 0));
    EXPECT_EQ(u'\u00e9', buffer[0]);
}

TEST_F(LayoutTest, LoadingAndActivatingLayouts)
{
    Fresh(kUs);
    EXPECT_EQ(kUs, GetKeyboardLayout(0));
    EXPECT_EQ(std::u16string(u"00000409\0", KL_NAMELENGTH), Name());

    EXPECT_EQ(kGerman, LoadKeyboardLayoutW(u"00000407", KLF_ACTIVATE));
    EXPECT_EQ(kGerman, GetKeyboardLayout(4711)); // any thread's
    EXPECT_EQ(std::u16string(u"00000407\0", KL_NAMELENGTH), Name());
    // German reports the AltGr flag and US reports no flags.
    EXPECT_EQ(KLLF_ALTGR, keyboard::LayoutFlags(kGerman));
    EXPECT_EQ(0u, keyboard::LayoutFlags(kUs));

    // Failures leave German active.
    const struct
    {
        const char16_t* name;
        // The last error expected: 2 for a name that matches no layout, including one a digit
        // short and the empty one, and 87 for a null name.
        std::uint32_t error;
    } refused[] = {{u"00000413", 2}, {u"0000407", 2}, {u"", 2}, {nullptr, 87}};
    for (const auto& r : refused) {
        // Clears the error so that a value left by the row before cannot satisfy the check.
        SetLastError(0);
        EXPECT_EQ(nullptr, LoadKeyboardLayoutW(r.name, KLF_ACTIVATE));
        EXPECT_EQ(r.error, GetLastError());
    }
    SetLastError(0);
    EXPECT_EQ(nullptr, ActivateKeyboardLayout(reinterpret_cast<HKL>(std::uintptr_t(0x12345678)), 0));
    EXPECT_EQ(87u, GetLastError());
    EXPECT_FALSE(GetKeyboardLayoutNameW(nullptr));
    EXPECT_EQ(kGerman, GetKeyboardLayout(0));

    // Loading without KLF_ACTIVATE only answers the handle; HKL_NEXT and HKL_PREV
    // step through the two, answering the layout active before.
    EXPECT_EQ(kUs, LoadKeyboardLayoutW(u"00000409", 0));
    EXPECT_EQ(kGerman, GetKeyboardLayout(0));
    // Starting from German, NEXT moves to US, NEXT wraps round to German and PREV wraps back to
    // US. Each call answers the layout it left, so the expected values trail the active layout by
    // one step.
    EXPECT_EQ(kGerman, ActivateKeyboardLayout(HKL_NEXT, 0));
    EXPECT_EQ(kUs, ActivateKeyboardLayout(HKL_NEXT, 0));
    EXPECT_EQ(kGerman, ActivateKeyboardLayout(HKL_PREV, 0));
    EXPECT_EQ(kUs, ActivateKeyboardLayout(kGerman, 0));
    EXPECT_EQ(kGerman, GetKeyboardLayout(0));
}

TEST_F(LayoutTest, AChangeOfLayoutDropsTheWaitingAccent)
{
    const State none = Keys({});
    char16_t buffer[5] = {};
    ASSERT_EQ(-1, ToUnicode(VK_OEM_6, 0, none.data(), buffer, 5, 0));
    // Activating the active layout again changes nothing.
    ASSERT_EQ(kGerman, LoadKeyboardLayoutW(u"00000407", KLF_ACTIVATE));
    ASSERT_EQ(1, ToUnicode('E', 0, none.data(), buffer, 5, 0));
    EXPECT_EQ(u'\u00e9', buffer[0]);

    // The accent was consumed by the composition above, so a new one has to be typed before the
    // layout changes.
    ASSERT_EQ(-1, ToUnicode(VK_OEM_6, 0, none.data(), buffer, 5, 0));
    ASSERT_EQ(kGerman, ActivateKeyboardLayout(kUs, 0));
    ASSERT_EQ(1, ToUnicode('E', 0, none.data(), buffer, 5, 0));
    EXPECT_EQ(u'e', buffer[0]);
    ActivateKeyboardLayout(kGerman, 0);
    // Returning to German does not bring the accent back: it was dropped at the change, not kept
    // aside for its layout.
    ASSERT_EQ(1, ToUnicode('E', 0, none.data(), buffer, 5, 0));
    EXPECT_EQ(u'e', buffer[0]);
}

// The registry folder of a test, and the value "1" of the user's preloaded
// layouts in it.
class PreloadTest : public LayoutTest
{
protected:
    // The base fixture activates German first, and then the registry is pointed at this test's own
    // folder. TearDown takes the steps in reverse order.
    void SetUp() override
    {
        LayoutTest::SetUp();
        ::setenv("KELMAR_REGISTRY_DIR", folder_.Root().c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("KELMAR_REGISTRY_DIR");
        LayoutTest::TearDown();
    }
    // Writes the text exactly as given, adding no terminator, so that a case decides whether one
    // is stored. It returns void because the ASSERT macros need that; a failure in here ends only
    // this helper, not the calling test.
    static void SetPreload(std::uint32_t type, const std::u16string& text)
    {
        HKEY key = nullptr;
        ASSERT_EQ(0u, RegCreateKeyEx(HKEY_CURRENT_USER, u"Keyboard Layout\\Preload", 0, nullptr, 0,
                                     KEY_ALL_ACCESS, nullptr, &key, nullptr));
        std::vector<std::uint8_t> bytes;
        for (const char16_t c : text) {
            // Stores each unit low byte first, as UTF-16LE: the digit 0 becomes the bytes 30 00,
            // and an eight-digit name without terminator is 16 bytes.
            bytes.push_back(std::uint8_t(c & 0xFF));
            bytes.push_back(std::uint8_t(c >> 8));
        }
        ASSERT_EQ(0u, RegSetValueEx(key, u"1", 0, type, bytes.data(), std::uint32_t(bytes.size())));
        RegCloseKey(key);
    }
    // Being a member, the folder exists before SetUp reads its path and is destroyed only after
    // TearDown has unset the variable.
    KelmarTest::TemporaryFolder folder_{"keyboard-preload"};
};

TEST_F(PreloadTest, ThePreloadSettingChoosesTheLayout)
{
    // No setting: US, also when another layout was active.
    EXPECT_EQ(kUs, keyboard::LoadPreloadedKeyboardLayout());
    // German was active from SetUp, so this shows that the default is really activated and not
    // only answered.
    EXPECT_EQ(kUs, GetKeyboardLayout(0));

    const struct
    {
        const char* what;
        std::uint32_t type;
        // Rows that store the terminator give the length 9 explicitly, because building the string
        // from the bare literal would stop at the zero.
        std::u16string text;
        HKL expected;
    } cases[] = {
        {"German", REG_SZ, std::u16string(u"00000407\0", 9), kGerman},
        {"without the terminator", REG_SZ, u"00000407", kGerman},
        {"US", REG_SZ, std::u16string(u"00000409\0", 9), kUs},
        {"Dutch, which is no layout here", REG_SZ, std::u16string(u"00000413\0", 9), kUs},
        {"not text", REG_BINARY, u"00000407", kUs},
        {"longer than a name", REG_SZ, u"00000407000004070000040700000407", kUs},
    };
    // Two of the rows falling back to US differ from accepted German ones in a single respect.
    // "not text" holds the same bytes as the unterminated name under another value type, and the
    // overlong text begins with a valid name, so cutting it to eight digits would wrongly choose
    // German.
    for (const auto& c : cases) {
        // Starts on the layout that is not expected, so the check cannot pass merely because
        // nothing changed.
        Fresh(c.expected == kUs ? kGerman : kUs);
        SetPreload(c.type, c.text);
        EXPECT_EQ(c.expected, keyboard::LoadPreloadedKeyboardLayout()) << c.what;
        EXPECT_EQ(c.expected, GetKeyboardLayout(0)) << c.what;
    }
    // The last row left US active, so the German name read below can come only from this setting.
    SetPreload(REG_SZ, std::u16string(u"00000407\0", 9));
    keyboard::LoadPreloadedKeyboardLayout();
    EXPECT_EQ(std::u16string(u"00000407\0", KL_NAMELENGTH), Name());
    EXPECT_EQ(kGerman, GetKeyboardLayout(0));
}

// Threads switching the layout while others type: every answer is one the two
// layouts give, and the waiting accent is never torn.
TEST_F(LayoutTest, LayoutFunctionsFromManyThreadsConcurrency)
{
    // Written by several threads and therefore atomic; it only ever goes from false to true.
    std::atomic<bool> wrong{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Takes t by value because the loop changes it while the thread runs. The flag is taken by
        // reference, which is sound because the threads are joined before it goes out of scope.
        threads.emplace_back([t, &wrong] {
            const State none = Keys({});
            for (int i = 0; i < 2000; ++i) {
                // Thread 0 does nothing but switch layouts; the other three type and map while it
                // does.
                if (t == 0) {
                    ActivateKeyboardLayout(HKL_NEXT, 0);
                    continue;
                }
                char16_t buffer[5] = {};
                const UINT vk = (i % 2) ? UINT('E') : UINT(VK_OEM_6);
                const int n = ToUnicode(vk, 0, none.data(), buffer, 5, 0);
                // Which layout answers is a matter of timing, so only the count is checked. -1 is
                // a dead key, 1 a plain or composed character, and 2 a waiting accent followed by
                // something it does not combine with. 0 cannot occur, as both keys type something
                // on both layouts.
                if (n == 0 || n > 2)
                    wrong = true;
                const UINT scan = MapVirtualKeyW('Z', MAPVK_VK_TO_VSC);
                // Z is at 0x15 on German and at 0x2C on US; another value would mean a lookup that
                // mixed the two.
                if (scan != 0x15 && scan != 0x2C)
                    wrong = true;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(wrong);
}

} // namespace
