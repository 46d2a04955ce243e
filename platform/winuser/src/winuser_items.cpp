// The texts of the rows of list boxes and combo boxes: their order, their prefixes,
// and the height of the font they are drawn in.
#include "winuser_internal.h"

#include "platform/collate.h"
#include "platform/locale.h"

#include <algorithm>

namespace platform::winuser {

int CompareItemTexts(const std::u16string& a, const std::u16string& b)
{
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), int(a.size()), b.data(),
                          int(b.size())) -
           CSTR_EQUAL;
}

bool BeginsWith(const std::u16string& text, std::u16string_view prefix)
{
    if (prefix.size() > text.size())
        return false;
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, text.data(), int(prefix.size()),
                          prefix.data(), int(prefix.size())) == CSTR_EQUAL;
}

int FontHeight(HFONT font)
{
    const HDC dc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return std::max<int>(1, tm.tmHeight);
}

} // namespace platform::winuser
