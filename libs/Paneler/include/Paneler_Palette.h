// Palettes. The device is true colour, so a palette matters only where a DIB of 8 or
// fewer bits per pixel takes its colours from one.
#pragma once

#include <platform/gdi.h>

namespace Paneler {

class Canvas;

class Palette
{
public:
    enum EnumEmptyMethod : int
    {
        emNone = 0,
        emDelete = 1,
    };

    Palette() = default;
    ~Palette() { Empty(); }
    Palette(const Palette&) = delete;
    Palette& operator=(const Palette&) = delete;

    void AttachHandle(platform::HPALETTE handle, EnumEmptyMethod method);
    void SetHandle(platform::HPALETTE handle) { AttachHandle(handle, emNone); }
    platform::HPALETTE DetachHandle();
    void Empty();
    bool IsEmpty() const { return m_Handle == nullptr; }
    platform::HPALETTE GetHandle() const { return m_Handle; }
    // The stock DEFAULT_PALETTE, never deleted.
    void CreateDefaultPalette();

private:
    platform::HPALETTE m_Handle = nullptr;
    EnumEmptyMethod m_EmptyMethod = emNone;
};

// Selects a palette into a canvas for the scope's lifetime, realised at once when the
// flag is set; the previous palette is selected back (in the foreground) at the end.
class SelectPalette
{
public:
    SelectPalette(Canvas& canvas, const Palette& palette, bool forceBackground);
    ~SelectPalette();
    SelectPalette(const SelectPalette&) = delete;
    SelectPalette& operator=(const SelectPalette&) = delete;

private:
    Canvas& m_Canvas;
    platform::HPALETTE m_Previous;
};

} // namespace Paneler
