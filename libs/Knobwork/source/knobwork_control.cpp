#include "knobwork_control.h"

#include <Faulter_Errors.h>
#include <Paneler_Bitmap.h>
#include <Paneler_GraphicalObject.h>

#include <platform/gdi.h>
#include <platform/keyboard.h>
#include <platform/syserror.h>

#include <exception>
#include <vector>

namespace Knobwork {

namespace {

constexpr const char* kModule = "source\\knobwork_control";
constexpr std::int64_t kClickInterval = 200; // milliseconds

// Clears a flag on every way out of a phase.
class FlagScope
{
public:
    explicit FlagScope(bool& flag) : m_Flag(flag) { m_Flag = true; }
    ~FlagScope() { m_Flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_Flag;
};

// The window that the procedure last served on this thread and its control: messages
// come in runs to one window, and the stand-in's look-up of GWLP_USERDATA takes a lock.
// Dropped when that window is destroyed and when its control ends.
struct LastWindow
{
    platform::HWND hwnd = nullptr;
    Control* control = nullptr;
};
thread_local LastWindow t_lastWindow;

void ForgetWindow(platform::HWND hwnd)
{
    if (t_lastWindow.hwnd == hwnd)
        t_lastWindow = LastWindow();
}

Loomer::ITimerPtr MakeClickTimer()
{
    Loomer::ITimerPtr timer = Loomer::CreateTimer();
    timer->SetInterval(Chronel::TimeSpan(kClickInterval * Chronel::TimeSpan::kTicksPerMillisecond));
    timer->SetEnabled(false);
    return timer;
}

} // namespace

SpecialKeys WParamToSpecialKey(platform::WPARAM wParam)
{
    SpecialKeys keys = 0;
    if (wParam & platform::MK_CONTROL)
        keys |= skCtrl;
    if (wParam & platform::MK_LBUTTON)
        keys |= skLeft;
    if (wParam & platform::MK_MBUTTON)
        keys |= skMiddle;
    if (wParam & platform::MK_RBUTTON)
        keys |= skRight;
    if (wParam & platform::MK_SHIFT)
        keys |= skShift;
    return keys;
}

// --- construction, identity ---

Control::Control() : m_Unknown(this)
{
    m_ClickTimer = MakeClickTimer();
    Loomer::TimerHandler click;
    click.Bind<Control, &Control::ClickTimer_Timer>(this);
    m_ClickTimer->SetOnTimer(click);
    m_RightClickTimer = MakeClickTimer();
    Loomer::TimerHandler rightClick;
    rightClick.Bind<Control, &Control::RightClickTimer_Timer>(this);
    m_RightClickTimer->SetOnTimer(rightClick);
    m_LogFont.CreateCaptionLogFont();
}

Control::~Control()
{
    SetDestroying();
    try {
        DestroyWnd();
    } catch (...) {
        // A destructor raises nothing; the window is gone with its thread at the latest.
    }
    if (t_lastWindow.control == this)
        t_lastWindow = LastWindow();
    if (m_ClickTimer)
        m_ClickTimer->SetEnabled(false);
    if (m_RightClickTimer)
        m_RightClickTimer->SetEnabled(false);
}

HRESULT Control::QueryInterface(REFIID iid, void** object)
{
    return m_Unknown.QueryInterface(iid, object);
}

std::uint32_t Control::AddRef()
{
    return m_Unknown.AddRef();
}

std::uint32_t Control::Release()
{
    return m_Unknown.Release();
}

HRESULT Control::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<Control>(iid, this, object) ||
        Holdwell::AnswerInterface<IDesigningState>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

void Control::SetDesigning(bool designing)
{
    if (m_bDesigning == designing)
        return;
    m_bDesigning = designing;
    DesigningChanged();
}

// --- the window ---

void Control::CreateWnd(platform::HWND parentWindow)
{
    if (m_hWnd != nullptr || m_bCreatingWindow)
        return;
    FAULTER_ASSERT(!m_bDestroyingWindow, kModule, __LINE__);
    FlagScope creating(m_bCreatingWindow);
    DoBeforeWindowCreate();
    const StringW className = GetWindowClassName();
    m_hWnd = platform::CreateWindowExW(m_dwExStyle, className.c_str() ? className.c_str() : u"", nullptr,
                                       m_dwStyle, m_Bounds.left, m_Bounds.top, GetWidth(), GetHeight(),
                                       parentWindow, nullptr, GetModuleInstance(), this);
    DoAfterWindowCreate();
    if (m_hWnd != nullptr)
        platform::ShowWindow(m_hWnd, platform::SW_SHOW);
    {
        FlagScope restoring(m_bRestoring);
        RestoreControlState();
        OnRestoreControlState(this);
    }
    AdjustSize();
}

void Control::DoAfterWindowCreate()
{
    if (m_hWnd == nullptr)
        return;
    m_PrevWndProc = reinterpret_cast<platform::WNDPROC>(platform::SetWindowLongPtrW(
        m_hWnd, platform::GWLP_WNDPROC, reinterpret_cast<platform::LONG_PTR>(&Control::_WndProc)));
    platform::SetWindowLongPtrW(m_hWnd, platform::GWLP_USERDATA, reinterpret_cast<platform::LONG_PTR>(this));
    platform::SendMessageW(m_hWnd, platform::WM_SETFONT,
                           reinterpret_cast<platform::WPARAM>(GetFont()->GetHandle()), 0);
}

void Control::DestroyWnd()
{
    if (m_hWnd == nullptr || m_bDestroyingWindow)
        return;
    FAULTER_ASSERT(!m_bCreatingWindow, kModule, __LINE__);
    FlagScope destroying(m_bDestroyingWindow);
    DoBeforeWindowDestroy();
    if (!m_bDestroying)
        SaveControlState();
    ForgetWindow(m_hWnd);
    platform::DestroyWindow(m_hWnd);
    ForgetWindow(m_hWnd);
    DoAfterWindowDestroy();
}

void Control::DoAfterWindowDestroy()
{
    m_hWnd = nullptr;
    m_PrevWndProc = nullptr;
}

void Control::RecreateWnd()
{
    if (m_hWnd == nullptr)
        return;
    FAULTER_ASSERT(!m_bRecreating, kModule, __LINE__);
    FAULTER_ASSERT(!m_bRestoring, kModule, __LINE__);
    FlagScope recreating(m_bRecreating);
    const bool hadFocus = platform::GetFocus() == m_hWnd;
    const platform::HWND parent = platform::GetParent(m_hWnd);
    DestroyWnd();
    CreateWnd(parent);
    if (hadFocus && m_hWnd != nullptr)
        platform::SetFocus(m_hWnd);
}

platform::HWND Control::GetParentWindowHandle() const
{
    return m_hWnd ? platform::GetParent(m_hWnd) : nullptr;
}

// --- bounds and rectangles ---

bool Control::CanResize(int& width, int& height)
{
    bool allow = true;
    OnCanResize(this, width, height, allow);
    return allow;
}

void Control::SetBounds(int left, int top, int width, int height)
{
    if (!CanResize(width, height))
        return;
    m_Bounds = Paneler::Rect(left, top, left + width, top + height);
    if (m_hWnd != nullptr) {
        platform::SetWindowPos(m_hWnd, nullptr, left, top, width, height,
                               platform::SWP_NOZORDER | platform::SWP_NOREDRAW | platform::SWP_NOACTIVATE |
                                   platform::SWP_NOOWNERZORDER);
        Invalidate(true);
    }
}

void Control::AdjustSize()
{
    if (m_bRestoring)
        return;
    if (OnAdjustSize) {
        OnAdjustSize(this);
        return;
    }
    SetBounds(GetLeft(), GetTop(), GetWidth(), GetHeight());
}

void Control::UpdateBounds()
{
    if (m_hWnd == nullptr)
        return;
    Paneler::Rect r;
    if (platform::IsIconic(m_hWnd)) {
        platform::WINDOWPLACEMENT placement{};
        placement.length = sizeof(placement);
        platform::GetWindowPlacement(m_hWnd, &placement);
        r = placement.rcNormalPosition;
    } else {
        platform::GetWindowRect(m_hWnd, &r);
    }
    if ((platform::GetWindowLongPtrW(m_hWnd, platform::GWL_STYLE) & platform::WS_CHILD) != 0) {
        const auto parent =
            reinterpret_cast<platform::HWND>(platform::GetWindowLongPtrW(m_hWnd, platform::GWLP_HWNDPARENT));
        if (parent != nullptr)
            r.ScreenToClient(parent);
    }
    m_Bounds = r;
}

bool Control::GetAutoSize() const
{
    bool autoSize = false;
    OnGetAutoSize(const_cast<Control*>(this), autoSize);
    return autoSize;
}

void Control::GetClientRect(Paneler::Rect& rect) const
{
    if (m_hWnd != nullptr)
        platform::GetClientRect(m_hWnd, &rect);
    else
        rect = m_Bounds;
}

Paneler::Rect Control::GetClientRect() const
{
    Paneler::Rect r;
    GetClientRect(r);
    return r;
}

void Control::GetContentRect(Paneler::Rect, Paneler::Rect& content) const
{
    content = Paneler::Rect();
}

void Control::GetInteriorRect(Paneler::Rect area, Paneler::Rect& interior) const
{
    interior = area;
    if (m_bShowBorder) {
        interior.right -= 2 * platform::GetSystemMetrics(platform::SM_CXEDGE);
        interior.bottom -= 2 * platform::GetSystemMetrics(platform::SM_CYEDGE);
    }
}

void Control::Invalidate(bool erase)
{
    if (m_hWnd != nullptr)
        platform::InvalidateRect(m_hWnd, nullptr, erase);
}

void Control::InvalidateRect(const Paneler::Rect& rect, bool erase)
{
    if (m_hWnd != nullptr)
        platform::InvalidateRect(m_hWnd, &rect, erase);
}

// --- focus, enabled, styles, border, scroll bars ---

bool Control::IsFocused() const
{
    return m_hWnd != nullptr && platform::GetFocus() == m_hWnd;
}

bool Control::SetFocus()
{
    if (m_hWnd == nullptr || !CanFocus())
        return false;
    if (platform::GetFocus() != m_hWnd)
        platform::SetFocus(m_hWnd);
    return true;
}

void Control::SetEnabled(bool enabled)
{
    if (m_bEnabled == enabled)
        return;
    m_bEnabled = enabled;
    SetEnabledToControl(enabled);
    InvalidateRect(GetClientRect(), true);
}

void Control::SetEnabledToControl(bool enabled)
{
    if (m_hWnd != nullptr)
        platform::EnableWindow(m_hWnd, enabled);
}

void Control::SetTabStop(bool tabStop)
{
    if (tabStop)
        AddWindowStyle(platform::WS_TABSTOP);
    else
        RemoveWindowStyle(platform::WS_TABSTOP);
}

void Control::SetWindowStyle(unsigned style)
{
    if (m_dwStyle == style)
        return;
    m_dwStyle = style;
    RecreateWnd();
}

void Control::SetWindowExStyle(unsigned exStyle)
{
    if (m_dwExStyle == exStyle)
        return;
    m_dwExStyle = exStyle;
    RecreateWnd();
}

void Control::SetShowBorder(bool show)
{
    if (m_bShowBorder == show)
        return;
    m_bShowBorder = show;
    UpdateShowBorder();
}

void Control::SetShowBorderToControl(bool show)
{
    SetWindowExStyle(show ? (m_dwExStyle | platform::WS_EX_CLIENTEDGE)
                          : (m_dwExStyle & ~platform::WS_EX_CLIENTEDGE));
}

void Control::ShowScrollBars(ShowScrollBarEnum horz, ShowScrollBarEnum vert)
{
    if (horz == m_ShowHorzScrollBar && vert == m_ShowVertScrollBar)
        return;
    m_ShowHorzScrollBar = horz;
    m_ShowVertScrollBar = vert;
    SetScrollBarsToControl(horz, vert);
}

void Control::UpdateScrollBars()
{
    SetScrollBarsToControl(m_ShowHorzScrollBar, m_ShowVertScrollBar);
}

bool Control::ContentHorzOverflow(ShowScrollBarEnum showScrollBar, int contentWidth, int clientWidth)
{
    if (showScrollBar == ssbNever)
        return false;
    if (showScrollBar == ssbAlways)
        return true;
    FAULTER_ASSERT(showScrollBar == ssbAuto, kModule, __LINE__);
    return contentWidth > clientWidth;
}

bool Control::ContentVertOverflow(ShowScrollBarEnum showScrollBar, int contentHeight, int clientHeight)
{
    if (showScrollBar == ssbNever)
        return false;
    if (showScrollBar == ssbAlways)
        return true;
    FAULTER_ASSERT(showScrollBar == ssbAuto, kModule, __LINE__);
    return contentHeight > clientHeight;
}

void Control::CalcScrollBars(ShowScrollBarEnum horz, ShowScrollBarEnum vert, const Paneler::Rect& area,
                             bool& showHorz, bool& showVert, Paneler::Rect& client)
{
    Paneler::Rect content;
    GetContentRect(area, content);
    client = area;
    const int vScroll = platform::GetSystemMetrics(platform::SM_CXVSCROLL);
    const int hScroll = platform::GetSystemMetrics(platform::SM_CYHSCROLL);
    if (ContentVertOverflow(vert, content._GetHeight(), client._GetHeight())) {
        client.right -= vScroll;
        if (ContentHorzOverflow(horz, content._GetWidth(), client._GetWidth()))
            client.bottom -= hScroll;
    } else if (ContentHorzOverflow(horz, content._GetWidth(), client._GetWidth())) {
        client.bottom -= hScroll;
        if (ContentVertOverflow(vert, content._GetHeight(), client._GetHeight()))
            client.right -= vScroll;
    }
    showHorz = ContentHorzOverflow(horz, content._GetWidth(), client._GetWidth());
    showVert = ContentVertOverflow(vert, content._GetHeight(), client._GetHeight());
}

void Control::SetScrollBarsToControl(ShowScrollBarEnum horz, ShowScrollBarEnum vert)
{
    Paneler::Rect area;
    GetInteriorRect(m_Bounds, area);
    bool showHorz = false;
    bool showVert = false;
    Paneler::Rect client;
    CalcScrollBars(horz, vert, area, showHorz, showVert, client);
    unsigned style = m_dwStyle;
    style = showHorz ? (style | platform::WS_HSCROLL) : (style & ~platform::WS_HSCROLL);
    style = showVert ? (style | platform::WS_VSCROLL) : (style & ~platform::WS_VSCROLL);
    SetWindowStyle(style);
}

void Control::SetDrawFocusRect(bool draw)
{
    if (m_bDrawFocusRect == draw)
        return;
    m_bDrawFocusRect = draw;
    Invalidate(true);
}

// --- text ---

void Control::SetText(const StringW& text)
{
    if (text.Compare(m_Text) == 0 && text.Length() == m_Text.Length())
        return;
    m_Text = text;
    SetTextToControl(text);
}

void Control::SetTextToControl(const StringW& text)
{
    if (m_hWnd == nullptr)
        return;
    platform::SendMessageW(m_hWnd, platform::WM_SETTEXT, 0,
                           reinterpret_cast<platform::LPARAM>(text.c_str() ? text.c_str() : u""));
    DoChanged();
}

void Control::DoChanged()
{
    if (m_bRestoring || m_bDestroying)
        return;
    UpdateTextFromControl();
    OnChange(this);
    UpdateScrollBars();
}

void Control::UpdateTextFromControl()
{
    // Without a window the text field is the only copy of the text: a change reported
    // then (a check box's state set before its window exists) keeps it.
    if (m_hWnd == nullptr)
        return;
    m_Text = GetTextFromControl();
}

StringW Control::GetTextFromControl() const
{
    if (m_hWnd == nullptr)
        return StringW();
    const auto n = static_cast<int>(platform::SendMessageW(m_hWnd, platform::WM_GETTEXTLENGTH, 0, 0));
    if (n <= 0)
        return StringW();
    std::vector<char16_t> buffer(static_cast<std::size_t>(n) + 1, u'\0');
    const auto got = static_cast<int>(platform::SendMessageW(
        m_hWnd, platform::WM_GETTEXT, n + 1, reinterpret_cast<platform::LPARAM>(buffer.data())));
    return StringW(buffer.data(), got < 0 ? 0 : (got > n ? n : got));
}

int Control::GetCurrentWord(StringW& word)
{
    word = StringW();
    return 0;
}

void Control::RestoreControlState()
{
    SetTextToControl(m_Text);
    SetEnabledToControl(m_bEnabled);
}

void Control::_SetColor(Paneler::Color color)
{
    if (color.ToRGB() == m_Color.ToRGB())
        return;
    m_Color = color;
    Invalidate(true);
}

void Control::_SetTextColor(Paneler::Color color)
{
    if (color.ToRGB() == m_TextColor.ToRGB())
        return;
    m_TextColor = color;
    Invalidate(true);
}

// --- font and measuring ---

Holdwell::RefPtr<Paneler::Font> Control::GetFont() const
{
    if (m_pFont.IsNull())
        m_pFont = m_LogFont.CreateFontA();
    return m_pFont;
}

void Control::SetLogFont(const Paneler::LogFont& logFont)
{
    if (m_LogFont.Equal(logFont))
        return;
    m_LogFont = logFont;
    m_pFont = m_LogFont.CreateFontA();
    FontChanged();
}

void Control::FontChanged()
{
    if (m_hWnd == nullptr)
        return;
    platform::SendMessageW(m_hWnd, platform::WM_SETFONT,
                           reinterpret_cast<platform::WPARAM>(GetFont()->GetHandle()), 0);
    AdjustSize();
    Invalidate(true);
}

void Control::DrawTextA(Paneler::Canvas& canvas, const char16_t* text, int length, Paneler::Rect& rect,
                        bool calcRect) const
{
    if (text == nullptr || *text == u'\0' || length == 0) {
        if (!calcRect)
            return;
        text = u"W";
        length = 1;
    }
    UINT flags = platform::DT_NOPREFIX | platform::DT_EXPANDTABS | platform::DT_SINGLELINE;
    if (calcRect)
        flags |= platform::DT_CALCRECT;
    const Holdwell::RefPtr<Paneler::Font> pFont = GetFont();
    if (pFont.IsNull())
        Faulter::ThrowAssertException("!pFont.IsEmpty()", kModule, __LINE__);
    Paneler::SelectGraphicalObject select(canvas, *pFont);
    if (platform::DrawTextExW(canvas.GetHandle(), text, length, &rect, flags, nullptr) == 0)
        Faulter::CheckSysError(platform::GetLastError());
}

void Control::GetTextExtent(const char16_t* text, int length, int& width, int& height) const
{
    Paneler::Canvas screen;
    screen.GetDC(nullptr);
    Paneler::Canvas memory;
    memory.CreateCompatibleDC(screen);
    Paneler::Bitmap bitmap;
    bitmap.CreateCompatibleBitmap(screen, 1, 1);
    Paneler::SelectGraphicalObject select(memory, bitmap);
    Paneler::Rect r(0, 0, width, 0);
    DrawTextA(memory, text, length, r, true);
    width = r._GetWidth();
    height = r._GetHeight();
}

void Control::GetTextExtent(const StringW& text, int& width, int& height) const
{
    GetTextExtent(text.c_str(), text.Length(), width, height);
}

int Control::GetTextWidth(const char16_t* text, int length) const
{
    int width = 0;
    int height = 0;
    GetTextExtent(text, length, width, height);
    return width;
}

int Control::GetTextWidth(const StringW& text) const
{
    return GetTextWidth(text.c_str(), text.Length());
}

int Control::GetTextHeight(const char16_t* text, int length) const
{
    int width = 0;
    int height = 0;
    GetTextExtent(text, length, width, height);
    return height;
}

int Control::GetTextHeight(const StringW& text) const
{
    return GetTextHeight(text.c_str(), text.Length());
}

int Control::GetFontWidth() const
{
    return GetTextWidth(u"W", 1);
}

int Control::GetFontHeight() const
{
    return GetTextHeight(u"W", 1);
}

// --- messages ---

platform::LRESULT Control::SendMessageA(UINT msg, platform::WPARAM wParam, platform::LPARAM lParam) const
{
    return m_hWnd ? platform::SendMessageW(m_hWnd, msg, wParam, lParam) : 0;
}

platform::LRESULT Control::PostMessageA(UINT msg, platform::WPARAM wParam, platform::LPARAM lParam) const
{
    return m_hWnd ? platform::PostMessageW(m_hWnd, msg, wParam, lParam) : 0;
}

SpecialKeys Control::GetSpecialKeys() const
{
    SpecialKeys keys = 0;
    if (platform::GetKeyState(platform::VK_MENU) < 0)
        keys |= skAlt;
    if (platform::GetKeyState(platform::VK_SHIFT) < 0)
        keys |= skShift;
    if (platform::GetKeyState(platform::VK_CONTROL) < 0)
        keys |= skCtrl;
    return keys;
}

void Control::DefaultWndProc(WinMessage& message)
{
    message.Result = m_PrevWndProc
                         ? platform::CallWindowProcW(m_PrevWndProc, message.Wnd, message.Msg, message.WParam,
                                                     message.LParam)
                         : platform::DefWindowProcW(message.Wnd, message.Msg, message.WParam, message.LParam);
}

platform::LRESULT Control::_WndProc(platform::HWND hwnd, UINT msg, platform::WPARAM wParam,
                                    platform::LPARAM lParam)
{
    if (msg == platform::WM_NCCREATE)
        return platform::DefWindowProcA(hwnd, msg, wParam, lParam);
    Control* control = nullptr;
    if (msg == platform::WM_CREATE) {
        control = static_cast<Control*>(reinterpret_cast<platform::CREATESTRUCTW*>(lParam)->lpCreateParams);
    } else if (hwnd == t_lastWindow.hwnd && msg != platform::WM_NCDESTROY) {
        control = t_lastWindow.control;
    } else {
        control = reinterpret_cast<Control*>(platform::GetWindowLongPtrW(hwnd, platform::GWLP_USERDATA));
        if (msg == platform::WM_NCDESTROY)
            ForgetWindow(hwnd);
        else if (control != nullptr)
            t_lastWindow = LastWindow{hwnd, control};
    }
    if (control == nullptr)
        return 0;
    WinMessage message{hwnd, msg, wParam, lParam, 0, true};
    try {
        control->WndProc(message);
    } catch (...) {
        // The exception goes through the error library's guard as if the handler had
        // run under it, so it becomes the same error information; a message that
        // raises nothing (nearly all) does not pay for the guard's look-up.
        const std::exception_ptr raised = std::current_exception();
        Faulter::ExceptionInfoPtr info;
        Faulter::SafeExecuteCall([&raised] { std::rethrow_exception(raised); }, info);
        if (info)
            Faulter::ShowErrorMessageBox(info);
    }
    return message.Result;
}

void Control::WndProc(WinMessage& message)
{
    namespace p = platform;
    // Step 1: the handler.
    switch (message.Msg) {
    case p::WM_COMMAND:
        WMCommand(message);
        break;
    case p::WM_CANCELMODE:
        WMCancelMode(message);
        break;
    case p::WM_CONTEXTMENU:
        WMContextMenu(message);
        break;
    case p::WM_ERASEBKGND:
        WMEraseBkgnd(message);
        break;
    case p::WM_GETDLGCODE:
        WMGetDlgCode(message);
        break;
    case p::WM_GETTEXT:
        WMGetText(message);
        break;
    case p::WM_MOUSEMOVE:
        WMMouseMove(message);
        break;
    case p::WM_MOUSELEAVE:
        WMMouseLeave(message);
        break;
    case p::WM_KEYDOWN:
        WMKeyDown(message);
        break;
    case p::WM_KEYUP:
        WMKeyUp(message);
        break;
    case p::WM_KILLFOCUS:
        if (m_bInSetFocus) {
            message.Result = 0;
            message.CallDefault = false;
        } else {
            WMKillFocus(message);
        }
        break;
    case p::WM_LBUTTONDOWN:
    case p::WM_LBUTTONUP:
    case p::WM_LBUTTONDBLCLK:
    case p::WM_RBUTTONDOWN:
    case p::WM_RBUTTONUP:
    case p::WM_RBUTTONDBLCLK:
        MouseButtonBeforeDefault(message);
        break;
    case p::WM_MOVE:
        WMMove(message);
        break;
    case p::WM_NCHITTEST:
        WMNCHitTest(message);
        break;
    case p::WM_SETFOCUS: {
        FlagScope inSetFocus(m_bInSetFocus);
        WMSetFocus(message);
        break;
    }
    case p::WM_SETTEXT:
        WMSetText(message);
        break;
    case p::WM_SHOWWINDOW:
        m_bShowing = message.WParam == 1;
        WMShowWindow(message);
        break;
    case p::WM_SIZE:
        WMSize(message);
        break;
    case p::WM_SYSCOMMAND:
        WMSysCommand(message);
        break;
    case p::WM_SYSKEYDOWN:
        WMSysKeyDown(message);
        break;
    case p::WM_WINDOWPOSCHANGED:
        WMWindowPosChanged(message);
        break;
    case p::WM_WINDOWPOSCHANGING:
        WMWindowPosChanging(message);
        break;
    default:
        break;
    }

    // Step 2: the class's own processing.
    if (message.CallDefault)
        DefaultWndProc(message);

    // Step 3: after the default processing.
    if (MouseButtonAfterDefault(message))
        return;
    switch (message.Msg) {
    case p::WM_PAINT:
        WMPaint(message);
        break;
    case p::WM_SETTEXT:
        AdjustSize();
        break;
    case p::WM_SIZE:
        Resize();
        break;
    default:
        break;
    }
}

bool Control::MouseButtonBeforeDefault(WinMessage& message)
{
    namespace p = platform;
    switch (message.Msg) {
    case p::WM_LBUTTONDOWN:
        DoBeforeMouseDown();
        m_bLeftButtonDown = true;
        WMLButtonDown(message);
        return true;
    case p::WM_LBUTTONUP:
        if (m_bLeftButtonDown)
            WMLButtonUp(message);
        return true;
    case p::WM_LBUTTONDBLCLK:
        WMLDblClick(message);
        return true;
    case p::WM_RBUTTONDOWN:
        DoBeforeMouseDown();
        m_bRightButtonDown = true;
        WMRButtonDown(message);
        return true;
    case p::WM_RBUTTONUP:
        if (m_bRightButtonDown)
            WMRButtonUp(message);
        return true;
    case p::WM_RBUTTONDBLCLK:
        WMRDblClick(message);
        return true;
    default:
        return false;
    }
}

bool Control::MouseButtonAfterDefault(WinMessage& message)
{
    namespace p = platform;
    switch (message.Msg) {
    case p::WM_LBUTTONDOWN:
        if (m_bLeftButtonDown)
            ButtonDownAfterDefault(false);
        return true;
    case p::WM_LBUTTONUP:
        if (m_bLeftButtonDown)
            ButtonUpAfterDefault(message, m_bLeftButtonDown, m_ClickTimer.Get());
        return true;
    case p::WM_RBUTTONDOWN:
        if (m_bRightButtonDown)
            ButtonDownAfterDefault(true);
        return true;
    case p::WM_RBUTTONUP:
        if (m_bRightButtonDown)
            ButtonUpAfterDefault(message, m_bRightButtonDown, m_RightClickTimer.Get());
        return true;
    case p::WM_LBUTTONDBLCLK:
    case p::WM_RBUTTONDBLCLK:
        return true;
    default:
        return false;
    }
}

void Control::ButtonDownAfterDefault(bool right)
{
    if (m_hWnd != nullptr && platform::GetCapture() != m_hWnd) {
        platform::ReleaseCapture();
        platform::SetCapture(m_hWnd);
    }
    if (!UseClickTimers()) {
        if (right)
            DoRightClick();
        else
            DoClick();
    }
}

void Control::ButtonUpAfterDefault(WinMessage& message, bool& buttonDown, Loomer::ITimer* timer)
{
    buttonDown = false;
    if (m_hWnd != nullptr && platform::GetCapture() == m_hWnd)
        platform::ReleaseCapture();
    if (UseClickTimers() && PointInClient(message.LParam))
        timer->SetEnabled(true);
}

bool Control::PointInClient(platform::LPARAM lParam) const
{
    const Paneler::Rect client = GetClientRect();
    const platform::POINT point{platform::GET_X_LPARAM(lParam), platform::GET_Y_LPARAM(lParam)};
    return client.Contains(point);
}

// --- mouse ---

void Control::DoBeforeMouseDown()
{
    OnBeforeMouseDown(this);
    SetFocus();
}

void Control::WMLButtonDown(WinMessage& message)
{
    OnMouseDown(this, WParamToSpecialKey(message.WParam), platform::GET_X_LPARAM(message.LParam),
                platform::GET_Y_LPARAM(message.LParam));
}

void Control::WMRButtonDown(WinMessage& message)
{
    WMLButtonDown(message);
}

void Control::WMLButtonUp(WinMessage& message)
{
    OnMouseUp(this, WParamToSpecialKey(message.WParam), platform::GET_X_LPARAM(message.LParam),
              platform::GET_Y_LPARAM(message.LParam));
}

void Control::WMRButtonUp(WinMessage& message)
{
    WMLButtonUp(message);
}

void Control::WMLDblClick(WinMessage& message)
{
    if (!PointInClient(message.LParam))
        return;
    if (UseClickTimers())
        m_ClickTimer->SetEnabled(false);
    DoDblClick();
}

void Control::WMRDblClick(WinMessage& message)
{
    if (!PointInClient(message.LParam))
        return;
    if (UseClickTimers())
        m_RightClickTimer->SetEnabled(false);
    DoRightDblClick();
}

void Control::WMMouseMove(WinMessage& message)
{
    platform::TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    track.dwFlags = platform::TME_LEAVE;
    track.hwndTrack = message.Wnd;
    if (!platform::TrackMouseEvent(&track))
        Faulter::CheckSysError(platform::GetLastError());
    OnMouseMove(this, WParamToSpecialKey(message.WParam), platform::GET_X_LPARAM(message.LParam),
                platform::GET_Y_LPARAM(message.LParam));
}

void Control::WMMouseLeave(WinMessage&)
{
    if (m_hWnd != nullptr && platform::GetCapture() == m_hWnd)
        platform::ReleaseCapture();
    OnMouseLeave(this);
}

void Control::WMContextMenu(WinMessage& message)
{
    if (!OnContextMenu)
        return;
    OnContextMenu(this, message.WParam, message.LParam);
    message.Result = 0;
    message.CallDefault = false;
}

void Control::WMNCHitTest(WinMessage& message)
{
    if (!m_bDesigning)
        return;
    message.Result = platform::HTTRANSPARENT;
    message.CallDefault = false;
}

void Control::DoClick()
{
    OnClick(this);
}

void Control::DoDblClick()
{
    OnDblClick(this);
}

void Control::DoRightClick()
{
    OnRightClick(this);
}

void Control::DoRightDblClick()
{
    OnRightDblClick(this);
}

void Control::ClickTimer_Timer(Loomer::ITimer*)
{
    m_ClickTimer->SetEnabled(false);
    DoClick();
}

void Control::RightClickTimer_Timer(Loomer::ITimer*)
{
    m_RightClickTimer->SetEnabled(false);
    DoRightClick();
}

// --- keys ---

void Control::DoKeyDown(unsigned& key, SpecialKeys keys)
{
    OnKeyDown(this, key, keys);
}

void Control::DoKeyUp(unsigned& key, SpecialKeys keys)
{
    OnKeyUp(this, key, keys);
}

void Control::KeyMessage(WinMessage& message, bool down)
{
    unsigned key = static_cast<unsigned>(message.WParam);
    if (down)
        DoKeyDown(key, GetSpecialKeys());
    else
        DoKeyUp(key, GetSpecialKeys());
    message.WParam = key;
    if (key == 0) {
        message.Result = 0;
        message.CallDefault = false;
    }
}

void Control::WMKeyDown(WinMessage& message)
{
    KeyMessage(message, true);
}

void Control::WMKeyUp(WinMessage& message)
{
    KeyMessage(message, false);
}

void Control::WMSysKeyDown(WinMessage& message)
{
    KeyMessage(message, true);
    if (!message.CallDefault)
        return;
    if (message.WParam == static_cast<platform::WPARAM>(platform::VK_F4) && (GetSpecialKeys() & skAlt) != 0)
        platform::PostMessageW(GetParentWindowHandle(), platform::WM_SYSCOMMAND, platform::SC_CLOSE, 0);
}

// --- focus and painting ---

void Control::WMSetFocus(WinMessage& message)
{
    const auto other = reinterpret_cast<platform::HWND>(message.WParam);
    if (m_bRecreating || other == m_hWnd)
        return;
    Invalidate(true);
    DoSetFocus(other);
}

void Control::WMKillFocus(WinMessage& message)
{
    const auto other = reinterpret_cast<platform::HWND>(message.WParam);
    if (m_bRecreating || other == m_hWnd)
        return;
    DoKillFocus(other);
}

void Control::DoSetFocus(platform::HWND previousFocus)
{
    OnSetFocus(this, previousFocus);
}

void Control::DoKillFocus(platform::HWND newFocus)
{
    OnKillFocus(this, newFocus);
}

void Control::WMPaint(WinMessage&)
{
    if (!m_bDrawFocusRect || m_hWnd == nullptr || !IsFocused())
        return;
    const platform::HDC dc = platform::GetDC(m_hWnd);
    const Paneler::Rect client = GetClientRect();
    platform::DrawFocusRect(dc, &client);
    platform::ReleaseDC(m_hWnd, dc);
}

// --- position ---

void Control::WMWindowPosChanging(WinMessage& message)
{
    if (m_bCreatingWindow || m_bDestroyingWindow)
        return;
    auto* pos = reinterpret_cast<platform::WINDOWPOS*>(message.LParam);
    if ((pos->flags & platform::SWP_NOSIZE) != 0)
        return;
    int width = pos->cx;
    int height = pos->cy;
    if (CanResize(width, height)) {
        pos->cx = width;
        pos->cy = height;
    } else {
        pos->flags |= platform::SWP_NOSIZE;
    }
}

void Control::WMWindowPosChanged(WinMessage&)
{
    if (m_bCreatingWindow || m_bDestroyingWindow)
        return;
    UpdateBounds();
    if (!m_bRecreating)
        UpdateScrollBars();
}

void Control::Resize()
{
    OnResize(this);
}

} // namespace Knobwork
