#include "platform/keyboard.h"

#include <atomic>

namespace platform {
namespace {

constexpr int kNone = -1;

// One key of the layout: what it types alone, with Shift, with Ctrl and with
// Shift+Ctrl (kNone: nothing), and whether Caps Lock swaps its first two columns.
struct Key
{
    int vk;
    int chars[4];
    bool caps;
};

// The rows in the order VkKeyScanW searches them: keys that type a control
// character of their own come before Ctrl with a letter, the main keys before the
// numeric keypad.
constexpr Key kSpecialKeys[] = {
    {VK_BACK, {0x08, 0x08, 0x7F, kNone}, false},   {VK_TAB, {0x09, 0x09, kNone, kNone}, false},
    {VK_RETURN, {0x0D, 0x0D, 0x0A, kNone}, false}, {VK_ESCAPE, {0x1B, 0x1B, 0x1B, kNone}, false},
    {VK_CANCEL, {0x03, 0x03, 0x03, kNone}, false}, {VK_SPACE, {' ', ' ', ' ', kNone}, false},
};

constexpr char kShiftedDigits[] = ")!@#$%^&*(";

struct Oem
{
    int vk;
    char plain;
    char shifted;
    int ctrl;
    int shiftCtrl;
};

constexpr Oem kOemKeys[] = {
    {VK_OEM_1, ';', ':', kNone, kNone},      {VK_OEM_PLUS, '=', '+', kNone, kNone},
    {VK_OEM_COMMA, ',', '<', kNone, kNone},  {VK_OEM_MINUS, '-', '_', kNone, 0x1F},
    {VK_OEM_PERIOD, '.', '>', kNone, kNone}, {VK_OEM_2, '/', '?', kNone, kNone},
    {VK_OEM_3, '`', '~', kNone, kNone},      {VK_OEM_4, '[', '{', 0x1B, kNone},
    {VK_OEM_5, '\\', '|', 0x1C, kNone},      {VK_OEM_6, ']', '}', 0x1D, kNone},
    {VK_OEM_7, '\'', '"', kNone, kNone},     {VK_OEM_102, '\\', '|', 0x1C, kNone},
    {VK_MULTIPLY, '*', '*', kNone, kNone},   {VK_ADD, '+', '+', kNone, kNone},
    {VK_SUBTRACT, '-', '-', kNone, kNone},   {VK_DIVIDE, '/', '/', kNone, kNone},
};

// The rows in search order, and each key's row by virtual-key code.
class Layout
{
public:
    constexpr Layout()
    {
        for (const Key& key : kSpecialKeys)
            Add(key);
        for (int d = 0; d < 10; ++d) {
            const int shiftCtrl = d == 2 ? 0x00 : d == 6 ? 0x1E : kNone;
            Add(Key{'0' + d, {'0' + d, kShiftedDigits[d], kNone, shiftCtrl}, false});
        }
        for (int l = 0; l < 26; ++l)
            Add(Key{'A' + l, {'a' + l, 'A' + l, 0x01 + l, 0x01 + l}, true});
        for (const Oem& oem : kOemKeys)
            Add(Key{oem.vk, {oem.plain, oem.shifted, oem.ctrl, oem.shiftCtrl}, false});
        for (int d = 0; d < 10; ++d)
            Add(Key{VK_NUMPAD0 + d, {'0' + d, kNone, kNone, kNone}, false});
        Add(Key{VK_DECIMAL, {'.', kNone, kNone, kNone}, false});
    }

    int Count() const { return m_nCount; }
    const Key& Row(int index) const { return m_Rows[index]; }
    // Null for a key that types nothing.
    const Key* Find(unsigned int vk) const { return vk < 256 ? m_ByVk[vk] : nullptr; }

private:
    constexpr void Add(const Key& key)
    {
        m_Rows[m_nCount] = key;
        m_ByVk[key.vk] = &m_Rows[m_nCount];
        ++m_nCount;
    }

    Key m_Rows[128] = {};
    int m_nCount = 0;
    const Key* m_ByVk[256] = {};
};

// Built at compile time: no start-up order to worry about.
constinit const Layout kLayout;

bool Down(const std::uint8_t* state, int vk)
{
    return (state[vk] & 0x80) != 0;
}

std::atomic<KeyStateProvider> g_provider{nullptr};

} // namespace

std::int16_t VkKeyScanW(char16_t ch)
{
    if (ch < 0x80) {
        for (int r = 0; r < kLayout.Count(); ++r) {
            const Key& key = kLayout.Row(r);
            for (int column = 0; column < 4; ++column) {
                // Column bits: 1 Shift, 2 Ctrl, the KEYSCAN_* bits.
                if (key.chars[column] == ch)
                    return static_cast<std::int16_t>(column << 8 | key.vk);
            }
        }
    }
    return -1;
}

int ToAscii(unsigned int virtKey, unsigned int scanCode, const std::uint8_t* keyState, std::uint16_t* out,
            unsigned int)
{
    const Key* key = kLayout.Find(virtKey);
    if (!key || (scanCode & 0x8000) != 0 || !keyState || !out)
        return 0;
    const bool alt = Down(keyState, VK_MENU) || Down(keyState, VK_LMENU) || Down(keyState, VK_RMENU);
    if (alt)
        return 0;
    bool shift = Down(keyState, VK_SHIFT) || Down(keyState, VK_LSHIFT) || Down(keyState, VK_RSHIFT);
    const bool ctrl =
        Down(keyState, VK_CONTROL) || Down(keyState, VK_LCONTROL) || Down(keyState, VK_RCONTROL);
    if (key->caps && !ctrl && (keyState[VK_CAPITAL] & 0x01) != 0)
        shift = !shift;
    const int ch = key->chars[(shift ? 1 : 0) | (ctrl ? 2 : 0)];
    if (ch == kNone)
        return 0;
    *out = static_cast<std::uint16_t>(ch);
    return 1;
}

std::int16_t GetKeyState(int virtKey)
{
    const KeyStateProvider provider = g_provider.load(std::memory_order_acquire);
    return provider ? provider(virtKey) : 0;
}

KeyStateProvider SetKeyStateProvider(KeyStateProvider provider)
{
    return g_provider.exchange(provider, std::memory_order_acq_rel);
}

} // namespace platform
