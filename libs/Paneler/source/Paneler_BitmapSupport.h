// What the bitmap and DIB units share: the screen's device context and memory device
// contexts holding a bitmap for a scope, and the checks of the bitmap module.
#pragma once

#include "Paneler_Bitmap.h"
#include "Paneler_Canvas.h"

#include <Faulter_Errors.h>

namespace Paneler::Private {

inline constexpr const char* kBitmapModule = "paneler_bitmap";

// Raises the assertion text unless the condition holds.
inline void CheckBitmap(bool condition, const char* text, int line)
{
    if (!condition)
        Faulter::ThrowAssertException(text, kBitmapModule, line);
}

// The screen's device context for the scope.
struct ScreenDC
{
    Canvas canvas;
    ScreenDC() { canvas.GetDC(nullptr); }
    platform::HDC Get() const { return canvas.GetHandle(); }
};

// A memory device context compatible with the screen with a bitmap selected.
struct SelectedBitmap
{
    Canvas canvas;
    platform::HGDIOBJ previous = nullptr;
    explicit SelectedBitmap(platform::HBITMAP bitmap)
    {
        canvas.CreateMemDC();
        previous = platform::SelectObject(canvas.GetHandle(), bitmap);
    }
    ~SelectedBitmap()
    {
        if (previous)
            platform::SelectObject(canvas.GetHandle(), previous);
    }
};

} // namespace Paneler::Private
