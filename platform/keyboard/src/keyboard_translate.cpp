// Keys, scan codes and characters on a layout: MapVirtualKey... and ToUnicode...,
// with the accents that dead keys leave waiting.
#include "keyboard_active.h"

#include "platform/codepage.h"

#include <algorithm>

namespace platform::keyboard {
namespace {

constexpr UINT kDeadKeyBit = 0x80000000;
constexpr UINT kKeepState = 0x4; // ToUnicodeEx's flag: answer, but change nothing

int LeftOf(int vk)
{
    switch (vk) {
    case VK_SHIFT:
        return VK_LSHIFT;
    case VK_CONTROL:
        return VK_LCONTROL;
    case VK_MENU:
        return VK_LMENU;
    default:
        return vk;
    }
}

// The keypad's digits share their scan codes with the cursor keys (Num Lock picks
// one in the keyboard driver); the scan codes map to the cursor keys.
bool KeypadDigit(int vk)
{
    return (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) || vk == VK_DECIMAL;
}

// Searches the layout's rows first, then the silent keys. VK_SHIFT becomes VK_LSHIFT and gives
// 0x2A; 0 means that no key was found. The result still has its extended prefix.
int ScanOf(const Layout& layout, UINT vk)
{
    const int key = LeftOf(int(vk));
    if (const KeyRow* row = layout.Find(UINT(key)))
        return row->scan;
    for (const ScanKey& silent : SilentKeys()) {
        if (silent.vk == key)
            return silent.scan;
    }
    return 0;
}

int SilentKeyAt(UINT scan)
{
    for (const ScanKey& silent : SilentKeys()) {
        if (silent.scan == scan)
            return silent.vk;
    }
    return 0;
}

int RowKeyAt(const Layout& layout, UINT scan)
{
    for (const KeyRow& row : layout.rows) {
        if (row.scan == scan && !KeypadDigit(row.vk))
            return row.vk;
    }
    return 0;
}

// The left or right key of a scan code. Without the extended prefix the keypad's
// cursor keys answer as the cursor keys; with it, the keypad's Enter as Enter.
int KeyAt(const Layout& layout, UINT scan)
{
    const UINT prefix = scan & ~UINT(0xFF);
    if ((scan & 0xFF) == 0 || (prefix != 0 && prefix != kExtended))
        return 0;
    // Exact matches go first, prefix included: 0xE035 has to find the keypad's divide key before
    // the last line strips the prefix and would find the main key at 0x35.
    if (const int vk = SilentKeyAt(scan))
        return vk;
    if (const int vk = RowKeyAt(layout, scan))
        return vk;
    // Bare 0x47 finds nothing above, since the row of keypad 7 is skipped, and is tried again as
    // 0xE047, which is Home.
    if (!(scan & kExtended))
        return SilentKeyAt(scan | kExtended);
    return RowKeyAt(layout, scan & 0xFF);
}

UINT Map(UINT code, UINT type, HKL handle, bool ansi)
{
    const Layout* layout = FindLayout(handle);
    if (!layout)
        return 0;
    switch (type) {
    case MAPVK_VK_TO_VSC:
        // Drops the prefix, so Home and keypad 7 both give 0x47.
        return UINT(ScanOf(*layout, code) & 0xFF);
    case MAPVK_VSC_TO_VK:
        return UINT(GenericKey(KeyAt(*layout, code)));
    case MAPVK_VSC_TO_VK_EX:
        return UINT(KeyAt(*layout, code));
    case MAPVK_VK_TO_CHAR: {
        const KeyRow* row = layout->Find(code);
        if (!row || row->chars[kAlone] == kNothing)
            return 0;
        // Letters answer as capitals although their unshifted column holds the small letter: 'A'
        // gives 0x41, not 0x61.
        if (code >= 'A' && code <= 'Z')
            return code;
        const char16_t ch = row->chars[kAlone];
        // The cast to unsigned char matters because a negative char would fill the upper bits,
        // kDeadKeyBit among them.
        const UINT value = ansi ? UINT(static_cast<unsigned char>(WideToAnsi(ch))) : UINT(ch);
        // The German VK_OEM_5, a dead '^', gives 0x8000005E with the wide functions.
        return (row->dead & (1 << kAlone)) ? (value | kDeadKeyBit) : value;
    }
    default:
        return 0;
    }
}

char16_t Compose(const Layout& layout, char16_t accent, char16_t base)
{
    const auto it = std::find_if(layout.compositions.begin(), layout.compositions.end(),
                                 [&](const Composition& c) { return c.accent == accent && c.base == base; });
    return it == layout.compositions.end() ? 0 : it->result;
}

} // namespace

int GenericKey(int vk)
{
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
        return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
        return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
        return VK_MENU;
    default:
        return vk;
    }
}

} // namespace platform::keyboard

namespace platform {

using namespace keyboard;

UINT MapVirtualKeyW(UINT code, UINT type)
{
    return Map(code, type, nullptr, false);
}

UINT MapVirtualKeyA(UINT code, UINT type)
{
    return Map(code, type, nullptr, true);
}

UINT MapVirtualKeyExW(UINT code, UINT type, HKL layout)
{
    return Map(code, type, layout, false);
}

UINT MapVirtualKeyExA(UINT code, UINT type, HKL layout)
{
    return Map(code, type, layout, true);
}

int ToUnicode(UINT virtKey, UINT scanCode, const BYTE* keyState, char16_t* buffer, int size, UINT flags)
{
    return ToUnicodeEx(virtKey, scanCode, keyState, buffer, size, flags, nullptr);
}

int ToUnicodeEx(UINT virtKey, UINT scanCode, const BYTE* keyState, char16_t* buffer, int size, UINT flags,
                HKL handle)
{
    // Looked up before the accent's lock is taken, because a null handle makes FindLayout lock the
    // same mutex, which is not recursive.
    const Layout* layout = FindLayout(handle);
    if (!layout || !keyState || (scanCode & 0x8000) != 0)
        return 0;
    const Typed typed = TypedBy(*layout, virtKey, keyState);
    if (typed.ch == kNothing)
        return 0; // a waiting accent waits on
    char16_t out[2];
    int count = 0;
    bool dead = false;
    // On the German layout a first '^' is put out, kept waiting and reported as -1. After it, 'a'
    // gives the one composed character, 'x' gives '^' and 'x', a space gives '^' alone, and
    // another dead key gives both accents and leaves none waiting. Two places in `out` are
    // therefore enough.
    WithWaitingAccent(*layout, [&](char16_t& waiting) {
        const char16_t before = waiting;
        if (!waiting) {
            out[count++] = typed.ch;
            dead = typed.dead;
            waiting = typed.dead ? typed.ch : u'\0';
        } else {
            const char16_t composed = typed.dead ? u'\0' : Compose(*layout, waiting, typed.ch);
            if (composed) {
                out[count++] = composed;
            } else {
                out[count++] = waiting;
                if (typed.ch != u' ' || typed.dead)
                    out[count++] = typed.ch;
            }
            waiting = u'\0';
        }
        // The step runs in full and the old accent is then put back, so the answer is the same as
        // without the flag.
        if (flags & kKeepState)
            waiting = before;
    });
    // A null buffer or a size of zero or less gets nothing, and a short buffer gets the first
    // characters. A dead key returns -1 in these cases too, and the waiting accent was settled
    // above whatever fits here.
    const int written = buffer ? std::clamp(size, 0, count) : 0;
    std::copy(out, out + written, buffer);
    return dead ? -1 : written;
}

} // namespace platform
