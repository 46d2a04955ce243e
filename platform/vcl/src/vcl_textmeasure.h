// Text measured on the screen in a control's font: layouts ask for it also while the
// control has no window.
#pragma once

#include "platform/vcl/vcl_canvas.h"

#include <platform/gdi.h>
#include <platform/winuser.h>

namespace Vcl::Private {

class TextMeasure
{
public:
    explicit TextMeasure(TFont* font) : dc_(platform::GetDC(nullptr))
    {
        canvas_.SetHandle(dc_);
        canvas_.SetFont(font);
    }
    ~TextMeasure()
    {
        canvas_.SetHandle(nullptr);
        platform::ReleaseDC(nullptr, dc_);
    }
    TextMeasure(const TextMeasure&) = delete;
    TextMeasure& operator=(const TextMeasure&) = delete;

    int Width(const AnsiString& text) { return canvas_.TextWidth(text); }
    // The font's tmHeight.
    int Height()
    {
        platform::TEXTMETRICW tm{};
        platform::GetTextMetricsW(canvas_.Handle(), &tm);
        return tm.tmHeight;
    }

private:
    platform::HDC dc_;
    TCanvas canvas_;
};

} // namespace Vcl::Private
