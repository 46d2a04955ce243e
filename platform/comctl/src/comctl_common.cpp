// What the common controls' window classes share: measuring, filling and notices.
#include "comctl_internal.h"

#include <platform/collate.h>
#include <platform/locale.h>

namespace platform::comctl {

SIZE IconSize(HIMAGELIST list)
{
    int cx = 0, cy = 0;
    if (!list || !ImageList_GetIconSize(list, &cx, &cy))
        return SIZE{0, 0};
    return SIZE{cx, cy};
}

void Fill(HDC dc, const RECT& r, COLORREF colour)
{
    const HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

int CompareTexts(const std::u16string& a, const std::u16string& b)
{
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), int(a.size()), b.data(),
                          int(b.size())) -
           CSTR_EQUAL;
}

HFONT FontOr(HFONT font)
{
    return font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

int TextWidth(HWND hwnd, HFONT font, const std::u16string& text)
{
    const HDC dc = GetDC(hwnd);
    const HGDIOBJ old = SelectObject(dc, FontOr(font));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.data(), int(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return size.cx;
}

TEXTMETRICW Metrics(HFONT font)
{
    const HDC dc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, FontOr(font));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return tm;
}

LRESULT NotifyParent(HWND hwnd, UINT code, NMHDR& header)
{
    header.hwndFrom = hwnd;
    header.idFrom = ULONG_PTR(GetWindowLongPtrW(hwnd, GWLP_ID));
    header.code = code;
    const HWND parent = GetParent(hwnd);
    if (!parent)
        return 0;
    return SendMessageW(parent, WM_NOTIFY, WPARAM(header.idFrom), reinterpret_cast<LPARAM>(&header));
}

} // namespace platform::comctl
