// The fixed US layout of the shortcut functions and the state of the keys.
#include "platform/keyboard.h"

#include "keyboard_layouts.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<KeyStateProvider> g_provider{nullptr};

} // namespace

// The first match wins, so row order decides between keys that type the same character: '\r' is on
// Enter alone (0x0D) and on Ctrl+M (0x24D), and Enter's earlier row answers. The AltGr column is
// not searched.
std::int16_t VkKeyScanW(char16_t ch)
{
    if (ch < 0x80) {
        for (const keyboard::KeyRow& key : keyboard::UsLayout().rows) {
            // Column bits: 1 Shift, 2 Ctrl, the KEYSCAN_* bits.
            for (int column = keyboard::kAlone; column <= keyboard::kShiftCtrl; ++column) {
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
    if ((scanCode & 0x8000) != 0 || !keyState || !out || keyboard::AltDown(keyState))
        return 0;
    const keyboard::Typed typed = keyboard::TypedBy(keyboard::UsLayout(), virtKey, keyState);
    // Compared with kNothing rather than zero, because Ctrl+Shift+2 types the character 0 and must
    // return 1.
    if (typed.ch == keyboard::kNothing)
        return 0;
    *out = typed.ch;
    return 1;
}

std::int16_t GetKeyState(int virtKey)
{
    // One load serves both the test and the call, so a provider removed in between cannot turn
    // into a call through null.
    const KeyStateProvider provider = g_provider.load(std::memory_order_acquire);
    return provider ? provider(virtKey) : 0;
}

KeyStateProvider SetKeyStateProvider(KeyStateProvider provider)
{
    return g_provider.exchange(provider, std::memory_order_acq_rel);
}

} // namespace platform
