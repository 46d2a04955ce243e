// The flat scroll bars: InitializeFlatSB and the FlatSB_ functions over a window's own
// scroll bars of the window stand-in.
//
// The bars keep the stand-in's look: the "flat" mode, the colours and the palette are
// properties only. The thickness properties (WSB_PROP_CXVSCROLL, WSB_PROP_CYHSCROLL)
// re-frame the window through the stand-in's own bar thickness; the arrow and thumb
// sizes are kept and answered. The range and position functions act as Windows' do on
// a window that was not initialised, so they work on any window.
#include <platform/comctl.h>
#include <platform/syserror.h>

#include <unordered_map>

namespace platform {

namespace {

struct FlatBars
{
    int cyVScroll = GetSystemMetrics(SM_CYVSCROLL);
    int cxHScroll = GetSystemMetrics(SM_CXHSCROLL);
    int cxHThumb = GetSystemMetrics(SM_CXHTHUMB);
    int cyVThumb = GetSystemMetrics(SM_CYVTHUMB);
    LONG_PTR vBkColor = LONG_PTR(CLR_DEFAULT);
    LONG_PTR hBkColor = LONG_PTR(CLR_DEFAULT);
    LONG_PTR vStyle = FSB_REGULAR_MODE;
    LONG_PTR hStyle = FSB_REGULAR_MODE;
    LONG_PTR winStyle = 0;
    LONG_PTR palette = 0;
};

// The initialised windows. Used from the user-interface thread only, as the windows.
std::unordered_map<HWND, FlatBars>& Initialised()
{
    static std::unordered_map<HWND, FlatBars> windows;
    return windows;
}

// The window's entry, forgetting one whose window has gone (a handle may come again).
FlatBars* Find(HWND hwnd)
{
    auto& windows = Initialised();
    const auto it = windows.find(hwnd);
    if (it == windows.end())
        return nullptr;
    if (!IsWindow(hwnd)) {
        windows.erase(it);
        return nullptr;
    }
    return &it->second;
}

} // namespace

BOOL InitializeFlatSB(HWND hwnd)
{
    if (!IsWindow(hwnd)) {
        SetLastError(err::InvalidWindowHandle);
        return 0;
    }
    if (!Find(hwnd))
        Initialised().emplace(hwnd, FlatBars{});
    return 1;
}

HRESULT UninitializeFlatSB(HWND hwnd)
{
    if (!Find(hwnd))
        return S_FALSE;
    // The stand-in's own bars have no dragged thumb, so there is no E_FAIL here.
    Initialised().erase(hwnd);
    if (IsWindow(hwnd)) {
        SetScrollBarThickness(hwnd, SB_VERT, 0);
        SetScrollBarThickness(hwnd, SB_HORZ, 0);
    }
    return S_OK;
}

BOOL FlatSB_GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos)
{
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(hwnd, bar, &info))
        return 0;
    if (minPos)
        *minPos = info.nMin;
    if (maxPos)
        *maxPos = info.nMax;
    return 1;
}

BOOL FlatSB_SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw)
{
    if (!IsWindow(hwnd)) {
        SetLastError(err::InvalidWindowHandle);
        return 0;
    }
    const SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, minPos, maxPos, 0, 0, 0};
    SetScrollInfo(hwnd, bar, &info, redraw);
    return 1;
}

int FlatSB_GetScrollPos(HWND hwnd, int bar)
{
    return GetScrollPos(hwnd, bar);
}

int FlatSB_SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw)
{
    return SetScrollPos(hwnd, bar, pos, redraw);
}

BOOL FlatSB_GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info)
{
    return GetScrollInfo(hwnd, bar, info);
}

int FlatSB_SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw)
{
    return SetScrollInfo(hwnd, bar, info, redraw);
}

BOOL FlatSB_ShowScrollBar(HWND hwnd, int bar, BOOL show)
{
    return ShowScrollBar(hwnd, bar, show);
}

BOOL FlatSB_EnableScrollBar(HWND hwnd, int bar, UINT arrows)
{
    return EnableScrollBar(hwnd, UINT(bar), arrows);
}

BOOL FlatSB_GetScrollProp(HWND hwnd, int index, int* value)
{
    FlatBars* bars = Find(hwnd);
    if (!bars || !value)
        return 0;
    switch (index) {
    case WSB_PROP_CXVSCROLL:
        *value = GetScrollBarThickness(hwnd, SB_VERT);
        return 1;
    case WSB_PROP_CYHSCROLL:
        *value = GetScrollBarThickness(hwnd, SB_HORZ);
        return 1;
    case WSB_PROP_CYVSCROLL:
        *value = bars->cyVScroll;
        return 1;
    case WSB_PROP_CXHSCROLL:
        *value = bars->cxHScroll;
        return 1;
    case WSB_PROP_CXHTHUMB:
        *value = bars->cxHThumb;
        return 1;
    case WSB_PROP_CYVTHUMB:
        *value = bars->cyVThumb;
        return 1;
    case WSB_PROP_VBKGCOLOR:
        *value = int(bars->vBkColor);
        return 1;
    case WSB_PROP_HBKGCOLOR:
        *value = int(bars->hBkColor);
        return 1;
    case WSB_PROP_VSTYLE:
        *value = int(bars->vStyle);
        return 1;
    case WSB_PROP_HSTYLE:
        *value = int(bars->hStyle);
        return 1;
    case WSB_PROP_WINSTYLE:
        *value = int(bars->winStyle);
        return 1;
    case WSB_PROP_PALETTE:
        *value = int(bars->palette);
        return 1;
    default:
        return 0;
    }
}

BOOL FlatSB_SetScrollProp(HWND hwnd, UINT index, LONG_PTR value, BOOL redraw)
{
    FlatBars* bars = Find(hwnd);
    if (!bars)
        return 0;
    const int size = int(value);
    switch (index) {
    case WSB_PROP_CXVSCROLL:
        return size >= 0 && SetScrollBarThickness(hwnd, SB_VERT, size);
    case WSB_PROP_CYHSCROLL:
        return size >= 0 && SetScrollBarThickness(hwnd, SB_HORZ, size);
    case WSB_PROP_CYVSCROLL:
        bars->cyVScroll = size;
        break;
    case WSB_PROP_CXHSCROLL:
        bars->cxHScroll = size;
        break;
    case WSB_PROP_CXHTHUMB:
        bars->cxHThumb = size;
        break;
    case WSB_PROP_CYVTHUMB:
        bars->cyVThumb = size;
        break;
    case WSB_PROP_VBKGCOLOR:
        bars->vBkColor = value;
        break;
    case WSB_PROP_HBKGCOLOR:
        bars->hBkColor = value;
        break;
    case WSB_PROP_VSTYLE:
        bars->vStyle = value;
        break;
    case WSB_PROP_HSTYLE:
        bars->hStyle = value;
        break;
    case WSB_PROP_WINSTYLE:
        bars->winStyle = value;
        break;
    case WSB_PROP_PALETTE:
        bars->palette = value;
        break;
    default:
        return 0;
    }
    if (redraw)
        RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    return 1;
}

} // namespace platform
