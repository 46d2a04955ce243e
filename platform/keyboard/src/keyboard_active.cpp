// The active layout: finding, loading and activating layouts, their names, and
// the user's layout setting.
#include "keyboard_active.h"

#include "platform/bytes.h"
#include "platform/registry.h"
#include "platform/syserror.h"

#include <array>
#include <cstring>
#include <mutex>
#include <string>

namespace platform::keyboard {
namespace {

std::mutex gMutex;
std::size_t gActive = 0;                       // the place in Layouts(); under gMutex
std::array<char16_t, kLayoutCount> gWaiting{}; // each layout's waiting accent; under gMutex

std::size_t PlaceOf(const Layout& layout)
{
    return std::size_t(&layout - Layouts().data());
}

const Layout* ByName(std::u16string_view name)
{
    for (const Layout& layout : Layouts()) {
        if (name == layout.name)
            return &layout;
    }
    return nullptr;
}

// Needs gMutex. The accents wait in the layout they were typed on; a change of the
// active layout drops them all.
void Activate_(std::size_t place)
{
    if (place == gActive)
        return;
    gActive = place;
    gWaiting.fill(u'\0');
}

// Value "1" of the user's preloaded layouts; empty when there is none, or it is
// no text of reasonable length.
std::u16string PreloadedName()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, u"Keyboard Layout\\Preload", 0, KEY_QUERY_VALUE, &key) != 0)
        return {};
    std::uint32_t type = 0;
    std::uint8_t data[2 * 2 * KL_NAMELENGTH];
    std::uint32_t size = sizeof data;
    const LSTATUS rc = RegQueryValueEx(key, u"1", nullptr, &type, data, &size);
    RegCloseKey(key);
    if (rc != 0 || type != REG_SZ)
        return {};
    std::u16string name = Utf16FromLE(data, size / 2);
    while (!name.empty() && name.back() == u'\0')
        name.pop_back();
    return name;
}

} // namespace

const Layout* FindLayout(HKL handle)
{
    if (!handle)
        return &ActiveLayout();
    for (const Layout& layout : Layouts()) {
        if (reinterpret_cast<std::uintptr_t>(handle) == layout.handle)
            return &layout;
    }
    return nullptr;
}

const Layout& ActiveLayout()
{
    std::lock_guard lock(gMutex);
    return Layouts()[gActive];
}

HKL HandleOf(const Layout& layout)
{
    return reinterpret_cast<HKL>(layout.handle);
}

void WithWaitingAccent(const Layout& layout, const std::function<void(char16_t& accent)>& step)
{
    std::lock_guard lock(gMutex);
    step(gWaiting[PlaceOf(layout)]);
}

DWORD LayoutFlags(HKL layout)
{
    const Layout* found = layout ? FindLayout(layout) : nullptr;
    return found ? found->flags : 0;
}

HKL LoadPreloadedKeyboardLayout()
{
    const Layout* chosen = ByName(PreloadedName());
    const Layout& layout = chosen ? *chosen : Layouts()[0];
    std::lock_guard lock(gMutex);
    Activate_(PlaceOf(layout));
    return HandleOf(layout);
}

} // namespace platform::keyboard

namespace platform {

using namespace keyboard;

HKL GetKeyboardLayout(DWORD)
{
    return HandleOf(ActiveLayout());
}

HKL ActivateKeyboardLayout(HKL layout, UINT)
{
    const std::size_t count = Layouts().size();
    std::lock_guard lock(gMutex);
    const std::size_t before = gActive;
    if (layout == HKL_NEXT) {
        Activate_((gActive + 1) % count);
    } else if (layout == HKL_PREV) {
        Activate_((gActive + count - 1) % count);
    } else {
        const Layout* found = FindLayout(layout); // not null: that is HKL_PREV
        if (!found) {
            SetLastError(err::InvalidParameter);
            return nullptr;
        }
        Activate_(PlaceOf(*found));
    }
    return HandleOf(Layouts()[before]);
}

HKL LoadKeyboardLayoutW(const char16_t* name, UINT flags)
{
    if (!name) {
        SetLastError(err::InvalidParameter);
        return nullptr;
    }
    const Layout* layout = ByName(name);
    if (!layout) {
        SetLastError(err::FileNotFound);
        return nullptr;
    }
    if (flags & KLF_ACTIVATE) {
        std::lock_guard lock(gMutex);
        Activate_(PlaceOf(*layout));
    }
    return HandleOf(*layout);
}

BOOL GetKeyboardLayoutNameW(char16_t* name)
{
    if (!name) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    std::memcpy(name, ActiveLayout().name, KL_NAMELENGTH * sizeof(char16_t));
    return 1;
}

} // namespace platform
