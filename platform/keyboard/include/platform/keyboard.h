// The keyboard functions the system uses to name, show and match key
// combinations, the keyboard layouts that turn keys into characters, and the
// state of the keys.
//
// VkKeyScanW and ToAscii read a fixed US layout that never changes with the
// user's settings or the active layout: shortcuts stored in definition files name
// keys by the characters they type on a US keyboard, so every machine must read
// them the same way. What the layout types:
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
//
// The keyboard layouts: "00000409" (US, the table above; the default) and
// "00000407" (German, KLLF_ALTGR). One layout is active for the process (the
// system has one user-interface thread); MapVirtualKey..., ToUnicode... and the
// window layer's translation of keys into characters follow it. The German layout
// types letters by their virtual keys as US, at a German keyboard's scan codes
// ('Z' 0x15, 'Y' 0x2C); Ctrl with a letter 01..1A, Ctrl with any other key
// nothing; space, Backspace, Tab, Enter, Escape and the numeric keypad as US, and:
//
//   key           scan  alone   Shift   AltGr      (Caps Lock: letters, ä ö ü)
//   '1'..'0'            1..0    ! " § $ % & / ( ) =
//                       AltGr: '2' ², '3' ³, '7' {, '8' [, '9' ], '0' }
//   'Q' 'E' 'M'         AltGr: @ € µ
//   VK_OEM_5      0x29  dead ^  °
//   VK_OEM_4      0x0C  ß       ?       '\'
//   VK_OEM_6      0x0D  dead ´  dead `
//   VK_OEM_1      0x1A  ü       Ü
//   VK_OEM_PLUS   0x1B  +       *       ~
//   VK_OEM_3      0x27  ö       Ö
//   VK_OEM_7      0x28  ä       Ä
//   VK_OEM_2      0x2B  #       '
//   VK_OEM_102    0x56  <       >       |
//   VK_OEM_COMMA  0x33  ,       ;
//   VK_OEM_PERIOD 0x34  .       :
//   VK_OEM_MINUS  0x35  -       _
//
// A dead key types nothing at once: its accent waits in the layout for the next
// key. ^ composes with a e i o u (and capitals) to â ê î ô û, ´ with a e i o u y to
// á é í ó ú ý, ` with a e i o u to à è ì ò ù; every character of the layout is in
// code page 1252.
#pragma once

#include "platform/wintypes.h"

#include <cstdint>

namespace platform {

using BOOL = int;
// A keyboard layout's handle: 0x04090409 for US, 0x04070407 for German.
struct HKL__;
using HKL = HKL__*;

// Virtual-key codes, with the Windows values.
inline constexpr int VK_CANCEL = 0x03;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_CLEAR = 0x0C;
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
inline constexpr int VK_LWIN = 0x5B;
inline constexpr int VK_RWIN = 0x5C;
inline constexpr int VK_APPS = 0x5D;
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
inline constexpr int VK_NUMLOCK = 0x90;
inline constexpr int VK_SCROLL = 0x91;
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
// A character without a key of its own (SendInput's KEYEVENTF_UNICODE).
inline constexpr int VK_PACKET = 0xE7;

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

// --- Keyboard layouts -------------------------------------------------------------

inline constexpr UINT KLF_ACTIVATE = 0x00000001;
inline constexpr int KL_NAMELENGTH = 9; // the name's 8 digits and the terminating zero
inline const HKL HKL_PREV = reinterpret_cast<HKL>(std::uintptr_t(0));
inline const HKL HKL_NEXT = reinterpret_cast<HKL>(std::uintptr_t(1));
inline constexpr DWORD KLLF_ALTGR = 0x0001; // the right Alt key is AltGr (Ctrl with Alt)

// The active layout; `threadId` names any thread (one layout for the process).
HKL GetKeyboardLayout(DWORD threadId);
// Makes `layout` (or the next or previous one: HKL_NEXT, HKL_PREV) the active
// layout and answers the one active before; null with last error 87 for a handle
// that is no layout. A dead key's accent still waiting is dropped when the layout
// changes, so that it never composes with a key of another layout.
HKL ActivateKeyboardLayout(HKL layout, UINT flags);
// The layout of that name ("00000409", "00000407"), activated with KLF_ACTIVATE;
// null with last error 2 for any other name (87 for none).
HKL LoadKeyboardLayoutW(const char16_t* name, UINT flags);
// Writes the active layout's name (KL_NAMELENGTH units with the zero).
BOOL GetKeyboardLayoutNameW(char16_t* name);

inline constexpr UINT MAPVK_VK_TO_VSC = 0;    // the key's scan code
inline constexpr UINT MAPVK_VSC_TO_VK = 1;    // the key of a scan code (VK_SHIFT for either Shift)
inline constexpr UINT MAPVK_VK_TO_CHAR = 2;   // what the key types alone
inline constexpr UINT MAPVK_VSC_TO_VK_EX = 3; // the key of a scan code, left and right apart

// Maps a key or a scan code on the active layout (the Ex forms: on `layout`, null
// the active one); 0 for a code without a mapping or a handle that is no layout.
// Scan codes are PC set 1, an extended key's with 0xE000 added (0xE038 the right
// Alt key); MAPVK_VK_TO_VSC answers the low byte, the generic VK_SHIFT, VK_CONTROL
// and VK_MENU the left key's. MAPVK_VK_TO_CHAR answers the character the key
// types alone in the low word ('A'..'Z' as capitals, the other keys as they type),
// a dead key's with the top bit (0x80000000) set; the A forms answer its byte in
// code page 1252 (the acute accent 0xB4), the W forms its UTF-16 unit.
UINT MapVirtualKeyW(UINT code, UINT type);
UINT MapVirtualKeyA(UINT code, UINT type);
UINT MapVirtualKeyExW(UINT code, UINT type, HKL layout);
UINT MapVirtualKeyExA(UINT code, UINT type, HKL layout);

// What `virtKey` types on the layout (ToUnicode: the active one; ToUnicodeEx: null
// the active one) with the keys `keyState` holds (256 bytes: high bit down, low bit
// toggled; the generic Shift, Ctrl and Alt count down when either side's key is).
// Ctrl with Alt is AltGr, and so is VK_RMENU alone on a KLLF_ALTGR layout; Alt
// without Ctrl changes nothing (Alt+A types "a", which WM_SYSCHAR carries). Caps
// Lock swaps the alone and Shift columns of the keys it acts on, never with Ctrl or
// AltGr. Answers, writing at most `size` units to `buffer` and counting those
// written:
//   -1  a dead key: its accent is written and waits in the layout;
//    1  the character typed; with an accent waiting, the composition of the two,
//       or (for the space) the accent alone;
//    2  with an accent waiting and no composition: the accent, then the character
//       (or the second dead key's accent);
//    0  nothing: a key that types nothing (cursor keys, F-keys, Shift) leaves the
//       waiting accent as it is, and so does a release (bit 0x8000 of `scanCode`).
// 1 and 2 clear the waiting accent. With bit 0x4 of `flags` the answer is the same
// but the waiting accent is left as it was.
int ToUnicode(UINT virtKey, UINT scanCode, const BYTE* keyState, char16_t* buffer, int size, UINT flags);
int ToUnicodeEx(UINT virtKey, UINT scanCode, const BYTE* keyState, char16_t* buffer, int size, UINT flags,
                HKL layout);

namespace keyboard {

// The layout's KLLF_ flags; 0 for a handle that is no layout.
DWORD LayoutFlags(HKL layout);
// The generic key (VK_SHIFT, VK_CONTROL, VK_MENU) of a left or right modifier key;
// any other key as it is.
int GenericKey(int vk);
// Activates the layout the user chose, stored as on Windows: value "1" of
// HKEY_CURRENT_USER\Keyboard Layout\Preload (REG_SZ) "00000407" is German; any
// other value, or none, is US. The class library's application calls this when it
// starts. Answers the layout now active.
HKL LoadPreloadedKeyboardLayout();

} // namespace keyboard

// --- The state of the keys -----------------------------------------------------------

// Whether a key is down (high bit, 0x8000) or toggled (low bit), as the installed
// provider reports it. Without a provider no key is down or toggled (0).
std::int16_t GetKeyState(int virtKey);

// The user interface installs the provider that reads its keyboard state; nullptr
// removes it. Returns the previous provider (nullptr when there was none).
using KeyStateProvider = std::int16_t (*)(int virtKey);
KeyStateProvider SetKeyStateProvider(KeyStateProvider provider);

} // namespace platform
