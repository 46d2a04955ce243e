// What the common controls' window classes share: measuring, filling and notices.
#include "comctl_internal.h"

#include <platform/collate.h>
#include <platform/locale.h>

#include <algorithm>
#include <unordered_map>

namespace platform::comctl {

// Measures and fills for the control classes, sends their notices and runs the in-place edit of a
// label. BeginLabelEdit makes the edit, puts EditSubclass in front of its own procedure and
// records that procedure with the owner's callback under the window's handle. Return, Escape and
// loss of focus then reach the callback, after which the text can be had from LabelEditText and
// the edit closed with EndLabelEdit. The record lasts until the edit's WM_NCDESTROY.
void CopyText(const std::u16string& text, char16_t* buffer, int size)
{
    if (!buffer || size < 1)
        return;
    // One place is kept for the terminator: "Header" into a buffer of 4 gives "Hea" and a zero.
    const std::size_t n = std::min(text.size(), std::size_t(size - 1));
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
}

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

// CompareStringW answers 1, 2 or 3; taking CSTR_EQUAL (2) away gives the usual -1, 0 or 1. Case is
// ignored, by the user's locale.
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
    // The font must be out of the DC before the DC goes back, since the caller still owns it.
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

// `header` must be the first member of the notice's structure, because its address is what the
// parent casts back to the larger type. The send is synchronous, so the structure may live on the
// caller's stack. Without a parent the answer is 0, the same as a parent that has no objection.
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

namespace {

constexpr int kMinimumBeyond = 16; // the edit reaches at least this far past the label

struct Subclassed
{
    WNDPROC original = nullptr;
    std::function<void(HWND, bool)> end;
};

// The edits' own procedures by window, until the edit goes (its owner may go first).
std::unordered_map<HWND, Subclassed>& Edits()
{
    static std::unordered_map<HWND, Subclassed> edits;
    return edits;
}

LRESULT EditSubclass(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto found = Edits().find(edit);
    if (found == Edits().end())
        return DefWindowProcW(edit, message, wParam, lParam);
    const WNDPROC proc = found->second.original;
    if (message == WM_NCDESTROY) {
        // `proc` was read out above, as the erase destroys the entry it came from.
        Edits().erase(found);
        return CallWindowProcW(proc, edit, message, wParam, lParam);
    }
    // A copy: the call may destroy the edit and with it the entry.
    const auto end = found->second.end;
    switch (message) {
    case WM_GETDLGCODE:
        // Inside a dialog this keeps Return and Escape from being taken for the default and cancel
        // buttons before the edit sees them.
        return CallWindowProcW(proc, edit, message, wParam, lParam) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        if (wParam == WPARAM(VK_RETURN) || wParam == WPARAM(VK_ESCAPE)) {
            end(edit, wParam == WPARAM(VK_ESCAPE));
            return 0;
        }
        break;
    case WM_CHAR:
        if (wParam == 0x0D || wParam == 0x1B)
            return 0; // the key already ended the editing
        break;
    case WM_KILLFOCUS: {
        const LRESULT result = CallWindowProcW(proc, edit, message, wParam, lParam);
        // The edit's own handling may have destroyed the window; the missing entry tells so.
        // Losing the focus counts as accepting the text. Nothing here limits `end` to one call, so
        // the callback must bear another while the edit stands.
        if (Edits().count(edit))
            end(edit, false);
        return result;
    }
    default:
        break;
    }
    return CallWindowProcW(proc, edit, message, wParam, lParam);
}

} // namespace

HWND BeginLabelEdit(HWND owner, const RECT& label, const std::u16string& text, HFONT font,
                    std::function<void(HWND edit, bool cancel)> end)
{
    font = FontOr(font);
    const TEXTMETRICW tm = Metrics(font);
    // With the label from 10 to 62, a text 50 wide and an average character of 6, the text asks
    // for 70 and the label for 78, so the edit is 68 wide.
    const int right = std::max<int>(label.left + TextWidth(owner, font, text) + tm.tmAveCharWidth + 4,
                                    label.right + kMinimumBeyond);
    const HWND edit = CreateWindowExW(
        0, u"Edit", text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, label.left, label.top,
        right - label.left, label.bottom - label.top, owner, nullptr, nullptr, nullptr);
    if (!edit)
        return nullptr;
    // From here on the edit's messages pass through EditSubclass. If the creation failed above,
    // `end` is dropped uncalled.
    Edits()[edit] = Subclassed{reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
                                   edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditSubclass))),
                               std::move(end)};
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    return edit;
}

std::u16string LabelEditText(HWND edit)
{
    // The extra unit holds the terminator that GetWindowTextW writes; the resize to the count it
    // returns cuts that off again.
    std::u16string text(std::size_t(std::max(0, GetWindowTextLengthW(edit))) + 1, u'\0');
    text.resize(std::size_t(std::max(0, GetWindowTextW(edit, text.data(), int(text.size())))));
    return text;
}

void EndLabelEdit(HWND owner, HWND edit)
{
    // Asked before the destruction, after which the edit can no longer hold the focus.
    const bool hadFocus = GetFocus() == edit;
    DestroyWindow(edit);
    if (hadFocus && IsWindow(owner))
        SetFocus(owner);
}

} // namespace platform::comctl
