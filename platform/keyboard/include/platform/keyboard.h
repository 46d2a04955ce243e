// The keyboard functions the system uses to name, show and match key
// combinations: a fixed US keyboard layout and the state of the keys.
//
// The layout never changes with the user's settings: shortcuts stored in
// definition files name keys by the characters they type on a US keyboard, so
// every machine must read them the same way. What the layout types:
//
//   key                      alone  Shift  Ctrl   Shift+Ctrl
//   'A'..'Z'                 a..z   A..Z   01..1A 01..1A     (Caps Lock swaps a/A)
//   '0'..'9'                 0..9   )!@#$%^&*(   '2': 00, '6': 1E with Shift+Ctrl
//   VK_OEM_1 ... VK_OEM_7    ; = , - . / ` [ \ ] '  and shifted : + < _ > ? ~ { | } "
//                            Ctrl: '[' 1B, '\' 1C, ']' 1D; Shift+Ctrl '-': 1F
//   VK_OEM_102               \  |  1C (a second backslash key; '\' scans to VK_OEM_5)
//   VK_SPACE                 20 20 20
//   VK_BACK, VK_TAB          08 08 7F; 09 09 -
//   VK_RETURN, VK_ESCAPE     0D 0D 0A; 1B 1B 1B
//   VK_CANCEL                03 03 03
//   VK_NUMPAD0..9, VK_DECIMAL  digits and '.' alone only
//   VK_MULTIPLY VK_ADD VK_SUBTRACT VK_DIVIDE   * + - / alone and with Shift
//
// Alt, alone or with Ctrl (AltGr), types nothing on this layout. Characters
// outside the table (everything beyond U+007F) cannot be typed.
#pragma once

#include <cstdint>

namespace platform {

// Virtual-key codes, with the Windows values.
inline constexpr int VK_CANCEL = 0x03;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_NUMPAD0 = 0x60;
inline constexpr int VK_NUMPAD9 = 0x69;
inline constexpr int VK_MULTIPLY = 0x6A;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_DECIMAL = 0x6E;
inline constexpr int VK_DIVIDE = 0x6F;
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F2 = 0x71;
inline constexpr int VK_F3 = 0x72;
inline constexpr int VK_F4 = 0x73;
inline constexpr int VK_F5 = 0x74;
inline constexpr int VK_F6 = 0x75;
inline constexpr int VK_F7 = 0x76;
inline constexpr int VK_F8 = 0x77;
inline constexpr int VK_F9 = 0x78;
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_F11 = 0x7A;
inline constexpr int VK_F12 = 0x7B;
inline constexpr int VK_LSHIFT = 0xA0;
inline constexpr int VK_RSHIFT = 0xA1;
inline constexpr int VK_LCONTROL = 0xA2;
inline constexpr int VK_RCONTROL = 0xA3;
inline constexpr int VK_LMENU = 0xA4;
inline constexpr int VK_RMENU = 0xA5;
inline constexpr int VK_OEM_1 = 0xBA;
inline constexpr int VK_OEM_PLUS = 0xBB;
inline constexpr int VK_OEM_COMMA = 0xBC;
inline constexpr int VK_OEM_MINUS = 0xBD;
inline constexpr int VK_OEM_PERIOD = 0xBE;
inline constexpr int VK_OEM_2 = 0xBF;
inline constexpr int VK_OEM_3 = 0xC0;
inline constexpr int VK_OEM_4 = 0xDB;
inline constexpr int VK_OEM_5 = 0xDC;
inline constexpr int VK_OEM_6 = 0xDD;
inline constexpr int VK_OEM_7 = 0xDE;
inline constexpr int VK_OEM_102 = 0xE2;

// The shift state in the high byte of VkKeyScanW's result.
inline constexpr int KEYSCAN_SHIFT = 0x01;
inline constexpr int KEYSCAN_CTRL = 0x02;
inline constexpr int KEYSCAN_ALT = 0x04;

// The key that types `ch` on the layout: the virtual-key code in the low byte and
// the shift state that must be held (KEYSCAN_*) in the high byte; -1 (0xFFFF) for a
// character the layout cannot type. Where several keys type a character, the one
// listed first above (a key of its own before Ctrl with a letter).
std::int16_t VkKeyScanW(char16_t ch);

// The character that `virtKey` types with the keys that `keyState` (256 bytes, one
// per virtual-key code, as GetKeyboardState fills them) holds down: high bit down,
// low bit toggled (Caps Lock). Shift, Ctrl and Alt count down when the generic or
// either side's key is. Writes the character to the low byte of `*out` and returns
// 1, or returns 0 when the combination types nothing. A scan code with its high bit
// set (a key release) types nothing; the menu flag (bit 0 of `flags`) changes
// nothing on this layout.
int ToAscii(unsigned int virtKey, unsigned int scanCode, const std::uint8_t* keyState, std::uint16_t* out,
            unsigned int flags);

// Whether a key is down (high bit, 0x8000) or toggled (low bit), as the installed
// provider reports it. Without a provider no key is down or toggled (0).
std::int16_t GetKeyState(int virtKey);

// The user interface installs the provider that reads its keyboard state; nullptr
// removes it. Returns the previous provider (nullptr when there was none).
using KeyStateProvider = std::int16_t (*)(int virtKey);
KeyStateProvider SetKeyStateProvider(KeyStateProvider provider);

} // namespace platform
