// The keyboard layouts as data: for each key what it types in each shift state,
// which of those are dead keys, and its scan code; and each layout's dead-key
// compositions.
#pragma once

#include "platform/keyboard.h"

#include <cstdint>
#include <span>

namespace platform::keyboard {

// A column of a key: the shift state it types in. AltGr is Ctrl with Alt.
enum Column
{
    kAlone,
    kShift,
    kCtrl,
    kShiftCtrl,
    kAltGr,
    kColumnCount
};

// A column that types nothing (U+FFFF is no character).
inline constexpr char16_t kNothing = 0xFFFF;

// Scan codes are PC set 1; an extended key (one sent behind the 0xE0 prefix) has
// 0xE000 added, as MapVirtualKey's MAPVK_VSC_TO_VK_EX takes it.
inline constexpr std::uint16_t kExtended = 0xE000;

struct KeyRow
{
    std::uint8_t vk = 0;
    std::uint16_t scan = 0;
    char16_t chars[kColumnCount] = {kNothing, kNothing, kNothing, kNothing, kNothing};
    std::uint8_t dead = 0; // bit (1 << column): that column is a dead key typing its accent
    bool caps = false;     // Caps Lock swaps the alone and Shift columns (not with Ctrl)
};

struct Composition
{
    char16_t accent;
    char16_t base;
    char16_t result;
};

struct Layout
{
    const char16_t* name; // KL_NAMELENGTH - 1 hexadecimal digits
    std::uintptr_t handle;
    DWORD flags; // KLLF_*
    // In the order VkKeyScanW searches the US layout: keys typing a control
    // character of their own before Ctrl with a letter, the main keys before the
    // numeric keypad.
    std::span<const KeyRow> rows;
    std::span<const Composition> compositions;
    const std::uint8_t* index; // 256 entries: each virtual key's place in `rows` + 1, 0 for none

    // Null for a key that types nothing on the layout.
    const KeyRow* Find(unsigned int vk) const;
};

// What a key types with the modifiers `keyState` holds (see ToUnicodeEx): the
// character (kNothing for none) and whether it is a dead key's accent.
struct Typed
{
    char16_t ch = kNothing;
    bool dead = false;
};
Typed TypedBy(const Layout& layout, unsigned int vk, const BYTE* keyState);
bool AltDown(const BYTE* keyState); // either Alt key, or the generic one

// The layouts in the order HKL_NEXT steps through them; the first is the default.
inline constexpr std::size_t kLayoutCount = 2;
std::span<const Layout> Layouts();
const Layout& UsLayout();

// Keys that type nothing on any layout, with their scan codes: modifiers (the
// sided codes; the generic ones are found through them), function, cursor and lock
// keys.
struct ScanKey
{
    std::uint8_t vk;
    std::uint16_t scan;
};
std::span<const ScanKey> SilentKeys();

} // namespace platform::keyboard
