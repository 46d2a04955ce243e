// TWinControl: the window, its procedure, children, reflection and painting.
#include "platform/vcl/vcl_application.h"
#include "platform/vcl/vcl_controls.h"
#include "platform/vcl/vcl_exceptions.h"
#include "platform/vcl/vcl_forms.h"
#include "vcl_idlewalk.h"
#include "vcl_resources.h"

#include <platform/codepage.h>
#include <platform/resources.h>

#include <algorithm>
#include <unordered_map>

namespace Vcl {

namespace Private {
namespace {

constexpr platform::ResourceString kStrings[] = {
    {IDS_PARENT_REQUIRED, u"Element '%s' hat kein \u00FCbergeordnetes Fenster",
     u"Control '%s' has no parent window"},
    {IDS_CONTROL_PARENT_SELF,
     u"Ein Steuerelement kann nicht sich selbst als \u00FCbergeordnetes Element haben",
     u"A control cannot have itself as its parent"},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

} // namespace
} // namespace Private

namespace {

// The controls of the windows CreateWnd made, filled at WM_NCCREATE and emptied at
// WM_NCDESTROY: user data alone cannot tell, as native windows that Knobwork
// subclasses keep their own objects there.
std::unordered_map<platform::HWND, TWinControl*>& WindowControls()
{
    static std::unordered_map<platform::HWND, TWinControl*> map;
    return map;
}

// The last window and control the procedure served (the user-interface thread's),
// sparing the window layer's lock of GetWindowLongPtrW for runs of messages.
thread_local platform::HWND t_lastWindow = nullptr;
thread_local TWinControl* t_lastControl = nullptr;

bool IsReflected(UINT msg)
{
    switch (msg) {
    case platform::WM_COMMAND:
    case platform::WM_NOTIFY:
    case platform::WM_DRAWITEM:
    case platform::WM_MEASUREITEM:
    case platform::WM_HSCROLL:
    case platform::WM_VSCROLL:
        return true;
    default:
        return msg >= platform::WM_CTLCOLOREDIT && msg <= platform::WM_CTLCOLORSTATIC;
    }
}

} // namespace

LRESULT StandInWndProc_(platform::HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    TWinControl* control = nullptr;
    if (msg == platform::WM_NCCREATE) {
        const auto* create = reinterpret_cast<const platform::CREATESTRUCTW*>(lParam);
        control = static_cast<TWinControl*>(create->lpCreateParams);
        // An MDI child's creation parameters are its MDICREATESTRUCTW; the control
        // travels in its lParam.
        if (control && (create->dwExStyle & platform::WS_EX_MDICHILD))
            control = reinterpret_cast<TWinControl*>(
                static_cast<const platform::MDICREATESTRUCTW*>(create->lpCreateParams)->lParam);
        if (!control)
            return platform::DefWindowProcW(hwnd, msg, wParam, lParam);
        platform::SetWindowLongPtrW(hwnd, platform::GWLP_USERDATA,
                                    reinterpret_cast<platform::LONG_PTR>(control));
        control->m_handle = hwnd;
        WindowControls()[hwnd] = control;
        t_lastWindow = hwnd;
        t_lastControl = control;
        // The native classes make their state here: the default handling sees it at once.
        TMessage message{msg, wParam, lParam, 0};
        control->DefaultHandler(message);
        return message.Result;
    }
    if (hwnd == t_lastWindow && t_lastControl) {
        control = t_lastControl;
    } else {
        control = reinterpret_cast<TWinControl*>(platform::GetWindowLongPtrW(hwnd, platform::GWLP_USERDATA));
        if (control) {
            t_lastWindow = hwnd;
            t_lastControl = control;
        }
    }
    if (!control)
        return platform::DefWindowProcW(hwnd, msg, wParam, lParam);
    TMessage message{msg, wParam, lParam, 0};
    if (msg == platform::WM_NCDESTROY) {
        try {
            control->m_windowProc(message);
        } catch (...) {
            WindowControls().erase(hwnd);
            t_lastWindow = nullptr;
            t_lastControl = nullptr;
            control->m_handle = nullptr;
            throw;
        }
        WindowControls().erase(hwnd);
        t_lastWindow = nullptr;
        t_lastControl = nullptr;
        if (control->m_handle == hwnd)
            control->m_handle = nullptr;
        return message.Result;
    }
    // What the procedure raises goes to the application, as the class library's
    // MainWndProc does; the control may be gone by then (its entry is null).
    std::vector<TControl*>& running = Private::RunningControls_();
    const std::size_t depth = running.size();
    running.push_back(control);
    try {
        control->m_windowProc(message);
    } catch (...) {
        TControl* sender = running.size() > depth ? running[depth] : nullptr;
        running.resize(depth);
        Private::FreeDeviceContexts();
        Application->HandleException(sender);
        return message.Result;
    }
    running.resize(depth);
    Private::FreeDeviceContexts();
    return message.Result;
}

TWinControl* TWinControl::FindControl(platform::HWND window)
{
    if (!window)
        return nullptr;
    const auto& map = WindowControls();
    const auto it = map.find(window);
    return it == map.end() ? nullptr : it->second;
}

// ---- class record ----------------------------------------------------------------------

TClass TWinControl::ClassInfo()
{
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&TWinControl::WMPaint>(platform::WM_PAINT),
        MessageHandler<&TWinControl::WMEraseBkgnd>(platform::WM_ERASEBKGND),
        MessageHandler<&TWinControl::WMNCCalcSize>(platform::WM_NCCALCSIZE),
        MessageHandler<&TWinControl::WMNCPaint>(platform::WM_NCPAINT),
        MessageHandler<&TWinControl::WMWindowPosChanging>(platform::WM_WINDOWPOSCHANGING),
        MessageHandler<&TWinControl::WMWindowPosChanged>(platform::WM_WINDOWPOSCHANGED),
        MessageHandler<&TWinControl::WMSize>(platform::WM_SIZE),
        MessageHandler<&TWinControl::CNCtlColor>(CN_CTLCOLOREDIT),
        MessageHandler<&TWinControl::CNCtlColor>(CN_CTLCOLORLISTBOX),
        MessageHandler<&TWinControl::CNCtlColor>(CN_CTLCOLORBTN),
        MessageHandler<&TWinControl::CNCtlColor>(CN_CTLCOLORSCROLLBAR),
        MessageHandler<&TWinControl::CNCtlColor>(CN_CTLCOLORSTATIC),
        MessageHandler<&TWinControl::CMEnabledChanged>(CM_ENABLEDCHANGED),
        MessageHandler<&TWinControl::WMSetCursor>(platform::WM_SETCURSOR),
        MessageHandler<&TWinControl::CMVisibleChanged>(CM_VISIBLECHANGED),
        MessageHandler<&TWinControl::CMFontChanged>(CM_FONTCHANGED),
        MessageHandler<&TWinControl::CMColorChanged>(CM_COLORCHANGED),
        MessageHandler<&TWinControl::CMShowHintChanged>(CM_SHOWHINTCHANGED),
        MessageHandler<&TWinControl::CMCtl3DChanged>(CM_CTL3DCHANGED),
        MessageHandler<&TWinControl::CMBiDiModeChanged>(CM_BIDIMODECHANGED),
        MessageHandler<&TWinControl::CMInvalidate>(CM_INVALIDATE),
        MessageHandler<&TWinControl::CMRecreateWnd>(CM_RECREATEWND),
        MessageHandler<&TWinControl::CMEnter>(CM_ENTER),
        MessageHandler<&TWinControl::CMExit>(CM_EXIT),
        MessageHandler<&TWinControl::CMFocusChanged>(CM_FOCUSCHANGED),
        MessageHandler<&TWinControl::CNKeyDown>(CN_KEYDOWN),
        MessageHandler<&TWinControl::CNSysKeyDown>(CN_SYSKEYDOWN),
        MessageHandler<&TWinControl::CNChar>(CN_CHAR),
        MessageHandler<&TWinControl::CNSysChar>(CN_SYSCHAR),
        MessageHandler<&TWinControl::CMChildKey>(CM_CHILDKEY),
        MessageHandler<&TWinControl::CMDialogKey>(CM_DIALOGKEY),
        MessageHandler<&TWinControl::CMDialogChar>(CM_DIALOGCHAR),
        MessageHandler<&TWinControl::WMKeyDown>(platform::WM_KEYDOWN),
        MessageHandler<&TWinControl::WMKeyDown>(platform::WM_SYSKEYDOWN),
        MessageHandler<&TWinControl::WMKeyUp>(platform::WM_KEYUP),
        MessageHandler<&TWinControl::WMKeyUp>(platform::WM_SYSKEYUP),
        MessageHandler<&TWinControl::WMChar>(platform::WM_CHAR),
    };
    static constexpr TClassInfo kClass = {
        "TWinControl", &TControl::ClassInfo, &ComponentFactory<TWinControl>, nullptr, {}, {}, {}, {},
        kMessages};
    return &kClass;
}

TClass TWinControl::ClassType() const
{
    return ClassInfo();
}

// ---- life ------------------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* owner) : TControl(owner)
{
    m_brush.SetColor(m_color);
}

TWinControl::~TWinControl() = default;

void TWinControl::Destroy()
{
    // DestroyWnd runs here at the latest (the whole object still exists), so that a
    // control's override gives up what it keeps on its window, the children's first.
    DestroyHandle();
    if (FocusRecord().ActiveControl == this)
        FocusRecord().ActiveControl = nullptr;
    // The children go with their parent, whoever owns them; each leaves its owner.
    while (ControlCount() > 0) {
        TControl* child = Controls(ControlCount() - 1);
        Remove_(child);
        child->Free();
    }
    TControl::Destroy();
}

// ---- the window ----------------------------------------------------------------------------

platform::HWND TWinControl::Handle()
{
    HandleNeeded();
    return m_handle;
}

void TWinControl::HandleNeeded()
{
    if (m_handle)
        return;
    if (m_parent)
        m_parent->HandleNeeded();
    CreateHandle();
}

void TWinControl::CreateParams(TCreateParams& params)
{
    params = TCreateParams{};
    const AnsiString text = m_text;
    params.Caption = platform::Decode(platform::kCp1252,
                                      std::string_view(text.c_str() ? text.c_str() : "", text.Length()));
    params.Style = platform::WS_CHILD | platform::WS_CLIPSIBLINGS;
    if (m_controlStyle.Contains(csAcceptsControls))
        params.Style |= platform::WS_CLIPCHILDREN;
    if (!Enabled())
        params.Style |= platform::WS_DISABLED;
    if (m_tabStop)
        params.Style |= platform::WS_TABSTOP;
    params.X = m_left;
    params.Y = m_top;
    params.Width = m_width;
    params.Height = m_height;
    params.WndParent = m_parent ? m_parent->Handle() : m_parentWindow;
    params.WindowClass.cbSize = sizeof(platform::WNDCLASSEXW);
    params.WindowClass.style = platform::CS_VREDRAW | platform::CS_HREDRAW | platform::CS_DBLCLKS;
    params.WindowClass.lpfnWndProc = &platform::DefWindowProcW;
    params.WindowClass.hCursor = platform::LoadCursorW(
        nullptr, reinterpret_cast<const char16_t*>(std::uintptr_t(platform::IDC_ARROW)));
    const AnsiString name = ClassName();
    params.WinClassName = platform::Decode(platform::kCp1252, std::string_view(name.c_str(), name.Length()));
}

void TWinControl::CreateSubClass(TCreateParams& params, const char16_t* className)
{
    platform::WNDCLASSEXW native{};
    native.cbSize = sizeof native;
    if (!platform::GetClassInfoExW(nullptr, className, &native))
        return;
    native.hInstance = params.WindowClass.hInstance;
    native.lpszClassName = nullptr;
    params.WindowClass = native;
}

void TWinControl::CreateWnd()
{
    TCreateParams params;
    CreateParams(params);
    if (!params.WndParent && (params.Style & platform::WS_CHILD))
        Private::ErrRes<EInvalidOperation>(Private::IDS_PARENT_REQUIRED, Name());
    m_defWndProc =
        params.WindowClass.lpfnWndProc ? params.WindowClass.lpfnWndProc : &platform::DefWindowProcW;
    platform::WNDCLASSEXW registered{};
    registered.cbSize = sizeof registered;
    const bool known = platform::GetClassInfoExW(params.WindowClass.hInstance, params.WinClassName.c_str(),
                                                 &registered) != 0;
    if (!known || registered.lpfnWndProc != &StandInWndProc_) {
        if (known)
            platform::UnregisterClassW(params.WinClassName.c_str(), params.WindowClass.hInstance);
        platform::WNDCLASSEXW wc = params.WindowClass;
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &StandInWndProc_;
        wc.lpszClassName = params.WinClassName.c_str();
        if (!platform::RegisterClassExW(&wc))
            RaiseLastOSError();
    }
    m_controlState.Include(csCreating);
    try {
        CreateWindowHandle(params);
    } catch (...) {
        m_controlState.Exclude(csCreating);
        throw;
    }
    m_controlState.Exclude(csCreating);
    if (!m_handle)
        RaiseLastOSError();
    Perform(platform::WM_SETFONT, reinterpret_cast<WPARAM>(m_font.Handle()), 0);
    CreateChildHandles_();
}

void TWinControl::CreateWindowHandle(const TCreateParams& params)
{
    // Each child window gets an id of its own: WM_MEASUREITEM names its control by
    // the id alone (already while the window is being made), so ids must not repeat
    // among siblings.
    static std::uint32_t s_nextId = 0;
    platform::HMENU id = nullptr;
    if (params.Style & platform::WS_CHILD) {
        if (++s_nextId == 0)
            ++s_nextId;
        id = reinterpret_cast<platform::HMENU>(std::uintptr_t(s_nextId));
    }
    const platform::HWND made = platform::CreateWindowExW(
        params.ExStyle, params.WinClassName.c_str(), params.Caption.c_str(), params.Style, params.X, params.Y,
        params.Width, params.Height, params.WndParent, id, params.WindowClass.hInstance, this);
    if (!made) {
        m_handle = nullptr;
        RaiseLastOSError();
    }
    m_handle = made;
}

void TWinControl::CreateChildHandles_()
{
    for (std::size_t i = 0; i < m_winControls.size(); ++i) {
        auto* child = static_cast<TWinControl*>(m_winControls[i]);
        if (child->Visible() && !child->m_handle) {
            child->CreateHandle();
            child->ShowWindow_();
        }
    }
}

void TWinControl::CreateHandle()
{
    if (m_handle)
        return;
    CreateWnd();
    if (m_parent) {
        // Behind the first sibling above it that has a window, as the list orders them.
        platform::HWND after = platform::HWND_TOP;
        const auto& list = m_parent->m_winControls;
        for (auto it = std::find(list.begin(), list.end(), this); it != list.end(); ++it)
            if (*it != this && static_cast<TWinControl*>(*it)->m_handle) {
                after = static_cast<TWinControl*>(*it)->m_handle;
                break;
            }
        if (after != platform::HWND_TOP)
            platform::SetWindowPos(m_handle, after, 0, 0, 0, 0,
                                   platform::SWP_NOMOVE | platform::SWP_NOSIZE | platform::SWP_NOACTIVATE);
        // A visible child shows with its parent; a top-level window waits to be shown.
        ShowWindow_();
    }
}

void TWinControl::ShowWindow_()
{
    if (m_handle && Visible())
        platform::ShowWindow(m_handle, platform::SW_SHOWNA);
}

void TWinControl::DestroyWnd()
{
    m_text = Text();
    DestroyWindowHandle();
}

void TWinControl::DestroyWindowHandle()
{
    m_controlState.Include(csDestroyingHandle);
    const platform::HWND handle = m_handle;
    try {
        if (handle)
            platform::DestroyWindow(handle);
    } catch (...) {
        m_controlState.Exclude(csDestroyingHandle);
        m_handle = nullptr;
        throw;
    }
    m_controlState.Exclude(csDestroyingHandle);
    m_handle = nullptr;
}

void TWinControl::DestroyHandle()
{
    if (!m_handle)
        return;
    m_controlState.Include(csDestroyingHandle);
    for (TControl* child : m_winControls)
        static_cast<TWinControl*>(child)->DestroyHandle();
    m_controlState.Exclude(csDestroyingHandle);
    DestroyWnd();
}

void TWinControl::RecreateWnd()
{
    if (m_handle)
        Perform(CM_RECREATEWND, 0, 0);
}

void TWinControl::CMRecreateWnd(TMessage&)
{
    if (!m_handle)
        return;
    DestroyHandle();
    CreateHandle();
    ShowWindow_();
}

void TWinControl::SetParentWindow(platform::HWND value)
{
    if (m_parent || m_parentWindow == value)
        return;
    DestroyHandle();
    m_parentWindow = value;
    if (value && Visible()) {
        CreateHandle();
        ShowWindow_();
    }
}

bool TWinControl::Showing()
{
    return m_handle && platform::IsWindowVisible(m_handle);
}

// ---- messages ------------------------------------------------------------------------------

void TWinControl::WndProc(TMessage& message)
{
    const UINT msg = message.Msg;
    if (msg == platform::WM_SETFOCUS) {
        // The form's walk comes first; when a handler in it moved the focus on, this
        // window's own handling is stale.
        if (TCustomForm* form = GetParentForm(this); form && !form->SetFocusedControl(this))
            return;
    } else if (msg == platform::WM_KILLFOCUS) {
        if (m_controlState.Contains(csFocusing))
            return;
    } else if (msg >= platform::WM_MOUSEMOVE && msg <= platform::WM_MBUTTONDBLCLK) {
        // A graphic child under the mouse (or holding it) takes the message in its own
        // coordinates.
        TControl* control = nullptr;
        if (m_handle && platform::GetCapture() == m_handle) {
            TControl* captured = TControl::CaptureControl();
            if (captured && captured != this && captured->m_parent == this)
                control = captured;
        } else {
            control = ControlAtPos(
                Point(platform::GET_X_LPARAM(message.LParam), platform::GET_Y_LPARAM(message.LParam)), false);
        }
        if (control) {
            message.Result = control->Perform(
                msg, message.WParam,
                platform::MAKELPARAM(platform::GET_X_LPARAM(message.LParam) - control->m_left,
                                     platform::GET_Y_LPARAM(message.LParam) - control->m_top));
            return;
        }
    } else if (IsReflected(msg)) {
        platform::HWND child = nullptr;
        switch (msg) {
        case platform::WM_NOTIFY:
            if (const auto* header = reinterpret_cast<const platform::NMHDR*>(message.LParam))
                child = header->hwndFrom;
            break;
        case platform::WM_DRAWITEM:
            if (const auto* item = reinterpret_cast<const platform::DRAWITEMSTRUCT*>(message.LParam))
                child = item->hwndItem;
            break;
        case platform::WM_MEASUREITEM:
            if (m_handle)
                for (platform::HWND w = platform::GetWindow(m_handle, platform::GW_CHILD); w;
                     w = platform::GetWindow(w, platform::GW_HWNDNEXT))
                    if (UINT(platform::GetWindowLongPtrW(w, platform::GWLP_ID)) == UINT(message.WParam)) {
                        child = w;
                        break;
                    }
            break;
        default:
            child = reinterpret_cast<platform::HWND>(message.LParam);
            break;
        }
        TWinControl* target = FindControl(child);
        if (target && target != this) {
            message.Result = target->Perform(CN_BASE + msg, message.WParam, message.LParam);
            return;
        }
    }
    TControl::WndProc(message);
}

void TWinControl::DefaultHandler(TMessage& message)
{
    if (!m_handle) {
        TControl::DefaultHandler(message);
        return;
    }
    // A reflected notice nobody answered stays here: the window knows none.
    if (message.Msg >= CN_BASE && message.Msg < CN_BASE + 0x400) {
        message.Result = 0;
        return;
    }
    message.Result = platform::CallWindowProcW(m_defWndProc ? m_defWndProc : &platform::DefWindowProcW,
                                               m_handle, message.Msg, message.WParam, message.LParam);
}

void TWinControl::CNCtlColor(TMessage& message)
{
    const auto dc = reinterpret_cast<platform::HDC>(message.WParam);
    platform::SetTextColor(dc, platform::COLORREF(ColorToRGB(m_font.Color())));
    platform::SetBkColor(dc, platform::COLORREF(ColorToRGB(m_brush.Color())));
    message.Result = reinterpret_cast<LRESULT>(m_brush.Handle());
}

void TWinControl::CMEnabledChanged(TMessage& message)
{
    if (m_handle)
        platform::EnableWindow(m_handle, Enabled());
    TControl::CMEnabledChanged(message);
}

void TWinControl::CMVisibleChanged(TMessage& message)
{
    if (Visible()) {
        if (m_parent ? m_parent->m_handle != nullptr : (m_handle || m_parentWindow)) {
            HandleNeeded();
            ShowWindow_();
        }
    } else if (m_handle) {
        platform::ShowWindow(m_handle, platform::SW_HIDE);
    }
    TControl::CMVisibleChanged(message);
}

void TWinControl::CMFontChanged(TMessage& message)
{
    TControl::CMFontChanged(message);
    if (m_handle)
        Perform(platform::WM_SETFONT, reinterpret_cast<WPARAM>(m_font.Handle()), 0);
    NotifyControls(CM_PARENTFONTCHANGED);
}

void TWinControl::CMColorChanged(TMessage& message)
{
    m_brush.SetColor(m_color);
    NotifyControls(CM_PARENTCOLORCHANGED);
    TControl::CMColorChanged(message);
}

void TWinControl::CMShowHintChanged(TMessage&)
{
    NotifyControls(CM_PARENTSHOWHINTCHANGED);
}

void TWinControl::CMCtl3DChanged(TMessage&)
{
    NotifyControls(CM_PARENTCTL3DCHANGED);
}

void TWinControl::CMBiDiModeChanged(TMessage&)
{
    NotifyControls(CM_PARENTBIDIMODECHANGED);
}

void TWinControl::NotifyControls(UINT msg)
{
    for (int i = 0; i < ControlCount(); ++i)
        Controls(i)->Perform(msg, 0, 0);
}

// ---- bounds --------------------------------------------------------------------------------

void TWinControl::SetBounds(int left, int top, int width, int height)
{
    if (m_handle) {
        // An auto-sized control asks for its size first, so that AdjustSize with the
        // bounds it has still fits it to its content.
        if (AutoSize() && !CheckNewSize(width, height))
            return;
        if (left != m_left || top != m_top || width != m_width || height != m_height)
            platform::SetWindowPos(m_handle, nullptr, left, top, width, height,
                                   platform::SWP_NOZORDER | platform::SWP_NOACTIVATE);
        return;
    }
    bool sized = false;
    if (ApplyBounds_(left, top, width, height, sized) && sized) {
        Realign();
        if (!ComponentState().Contains(csLoading))
            Resize();
    }
}

void TWinControl::WMWindowPosChanging(TMessage& message)
{
    auto* pos = reinterpret_cast<platform::WINDOWPOS*>(message.LParam);
    if (pos && !(pos->flags & platform::SWP_NOSIZE) && (pos->cx != m_width || pos->cy != m_height)) {
        int width = pos->cx, height = pos->cy;
        if (CheckNewSize(width, height)) {
            pos->cx = width;
            pos->cy = height;
        } else {
            pos->flags |= platform::SWP_NOSIZE;
        }
    }
    DefaultHandler(message);
}

void TWinControl::WMWindowPosChanged(TMessage& message)
{
    DefaultHandler(message);
    UpdateBounds_();
}

void TWinControl::UpdateBounds_()
{
    if (!m_handle)
        return;
    platform::RECT r{};
    platform::GetWindowRect(m_handle, &r);
    if (platform::GetWindowLongW(m_handle, platform::GWL_STYLE) & platform::WS_CHILD)
        if (const platform::HWND parent = platform::GetParent(m_handle))
            platform::MapWindowPoints(nullptr, parent, reinterpret_cast<platform::POINT*>(&r), 2);
    if (r.left == m_left && r.top == m_top && r.right - r.left == m_width && r.bottom - r.top == m_height)
        return;
    m_left = r.left;
    m_top = r.top;
    m_width = r.right - r.left;
    m_height = r.bottom - r.top;
    UpdateAnchorRules();
    RequestAlign();
}

void TWinControl::WMSize(TMessage& message)
{
    DefaultHandler(message);
    UpdateBounds_();
    Realign();
    if (!ComponentState().Contains(csLoading))
        Resize();
}

TRect TWinControl::ClientRect()
{
    if (!m_handle)
        return TControl::ClientRect();
    platform::RECT r{};
    platform::GetClientRect(m_handle, &r);
    return r;
}

TPoint TWinControl::ClientOrigin()
{
    if (!m_handle)
        return TControl::ClientOrigin();
    platform::POINT p{0, 0};
    platform::ClientToScreen(m_handle, &p);
    return p;
}

void TWinControl::SetBorderWidth(int value)
{
    if (m_borderWidth == value)
        return;
    m_borderWidth = value;
    Realign();
    Invalidate();
}

void TWinControl::SetTabStop(bool value)
{
    if (m_tabStop == value)
        return;
    m_tabStop = value;
    if (m_handle) {
        const auto style = platform::GetWindowLongW(m_handle, platform::GWL_STYLE);
        platform::SetWindowLongW(m_handle, platform::GWL_STYLE,
                                 value ? style | ::LONG(platform::WS_TABSTOP)
                                       : style & ~::LONG(platform::WS_TABSTOP));
    }
    Perform(CM_TABSTOPCHANGED, 0, 0);
}

void TWinControl::ScrollBy(int deltaX, int deltaY)
{
    DisableAlign();
    try {
        for (int i = 0; i < ControlCount(); ++i) {
            TControl* child = Controls(i);
            child->SetBounds(child->m_left + deltaX, child->m_top + deltaY, child->m_width, child->m_height);
        }
    } catch (...) {
        EnableAlign();
        throw;
    }
    EnableAlign();
    Invalidate();
}

// ---- children ------------------------------------------------------------------------------

TControl* TWinControl::Controls(int index) const
{
    if (index < 0 || index >= ControlCount())
        Private::ErrRes<EListError>(Private::IDS_LIST_INDEX_ERROR, index);
    const auto i = std::size_t(index);
    return i < m_controls.size() ? m_controls[i] : m_winControls[i - m_controls.size()];
}

bool TWinControl::ContainsControl(TControl* control) const
{
    for (TControl* c = control; c; c = c->m_parent)
        if (c == this)
            return true;
    return false;
}

void TWinControl::Insert_(TControl* control)
{
    if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
        m_winControls.push_back(control);
        m_tabList.push_back(windowed);
    } else
        m_controls.push_back(control);
    control->m_parent = this;
    Private::IdleWalkChanged_();
}

void TWinControl::Remove_(TControl* control)
{
    if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
        // Nothing may keep pointing at a control that leaves its form.
        if (TCustomForm* form = GetParentForm(control))
            form->DefocusControl(windowed, true);
        if (FocusRecord().ActiveControl && windowed->ContainsControl(FocusRecord().ActiveControl))
            FocusRecord().ActiveControl = nullptr;
        const auto it = std::find(m_tabList.begin(), m_tabList.end(), windowed);
        if (it != m_tabList.end())
            m_tabList.erase(it);
    }
    for (auto* list : {&m_controls, &m_winControls}) {
        const auto it = std::find(list->begin(), list->end(), control);
        if (it != list->end())
            list->erase(it);
    }
    control->m_parent = nullptr;
    Private::IdleWalkChanged_();
}

void TWinControl::InsertControl(TControl* control)
{
    Insert_(control);
    if (!control->ComponentState().Contains(csReading)) {
        control->Perform(CM_PARENTCOLORCHANGED, 0, 0);
        control->Perform(CM_PARENTFONTCHANGED, 0, 0);
        control->Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
        control->Perform(CM_PARENTBIDIMODECHANGED, 0, 0);
        if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
            control->Perform(CM_PARENTCTL3DCHANGED, 0, 0);
            if (m_handle && windowed->Visible()) {
                windowed->CreateHandle();
                windowed->ShowWindow_();
            }
        } else if (m_handle) {
            control->Invalidate();
        }
    }
    AlignControl(control);
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), 1);
}

void TWinControl::RemoveControl(TControl* control)
{
    if (auto* windowed = dynamic_cast<TWinControl*>(control))
        windowed->DestroyHandle();
    else if (m_handle)
        control->InvalidateControl(control->Visible(), false);
    Remove_(control);
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), 0);
    if (!ComponentState().Contains(csDestroying))
        Realign();
}

TControl* TWinControl::ControlAtPos(TPoint pos, bool allowDisabled, bool allowWinControls)
{
    const bool designing = ComponentState().Contains(csDesigning);
    const auto hit = [&](TControl* c) {
        if (!(c->Visible() || (designing && !c->m_controlStyle.Contains(csNoDesignVisible))))
            return false;
        if (!(c->Enabled() || allowDisabled))
            return false;
        if (pos.x < c->m_left || pos.x >= c->m_left + c->m_width || pos.y < c->m_top ||
            pos.y >= c->m_top + c->m_height)
            return false;
        return c->Perform(CM_HITTEST, 0, platform::MAKELPARAM(pos.x - c->m_left, pos.y - c->m_top)) != 0;
    };
    if (allowWinControls)
        for (auto it = m_winControls.rbegin(); it != m_winControls.rend(); ++it)
            if (hit(*it))
                return *it;
    for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it)
        if (hit(*it))
            return *it;
    return nullptr;
}

void TWinControl::GetChildren(TGetChildProc proc, TComponent* root)
{
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* child = Controls(i);
        if (child->Owner() == root)
            proc(child);
    }
}

void TWinControl::ReadState(TReader* reader)
{
    DisableAlign();
    try {
        TControl::ReadState(reader);
    } catch (...) {
        EnableAlign();
        FixupTabList_();
        throw;
    }
    EnableAlign();
    FixupTabList_();
}

void TWinControl::Loaded()
{
    TControl::Loaded();
    Realign();
}

// ---- painting ------------------------------------------------------------------------------

void TWinControl::Invalidate()
{
    Perform(CM_INVALIDATE, 0, 0);
}

void TWinControl::CMInvalidate(TMessage&)
{
    if (m_handle)
        platform::InvalidateRect(m_handle, nullptr, !m_controlStyle.Contains(csOpaque));
}

void TWinControl::Repaint()
{
    Invalidate();
    Update();
}

void TWinControl::Update()
{
    if (m_handle)
        platform::UpdateWindow(m_handle);
}

void TWinControl::WMEraseBkgnd(TMessage& message)
{
    const auto dc = reinterpret_cast<platform::HDC>(message.WParam);
    const TRect client = ClientRect();
    platform::FillRect(dc, &client, m_brush.Handle());
    message.Result = 1;
}

void TWinControl::WMPaint(TMessage& message)
{
    const TWMPaint paint(message);
    if (!m_doubleBuffered || paint.DC()) {
        if (!m_controlState.Contains(csCustomPaint) && m_controls.empty())
            DefaultHandler(message);
        else
            PaintHandler(message);
        return;
    }
    // Double buffered: the whole client area painted into a bitmap, then one copy.
    const TRect client = ClientRect();
    platform::PAINTSTRUCT ps{};
    const platform::HDC dc = platform::BeginPaint(m_handle, &ps);
    const platform::HDC memory = platform::CreateCompatibleDC(dc);
    const platform::HBITMAP bitmap = platform::CreateCompatibleBitmap(dc, client.right, client.bottom);
    const platform::HGDIOBJ old = platform::SelectObject(memory, bitmap);
    try {
        Perform(platform::WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory), reinterpret_cast<LPARAM>(memory));
        message.WParam = reinterpret_cast<WPARAM>(memory);
        Dispatch(message);
        message.WParam = 0;
        platform::BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, platform::SRCCOPY);
    } catch (...) {
        platform::SelectObject(memory, old);
        platform::DeleteObject(bitmap);
        platform::DeleteDC(memory);
        platform::EndPaint(m_handle, &ps);
        throw;
    }
    platform::SelectObject(memory, old);
    platform::DeleteObject(bitmap);
    platform::DeleteDC(memory);
    platform::EndPaint(m_handle, &ps);
}

void TWinControl::PaintHandler(TMessage& message)
{
    platform::PAINTSTRUCT ps{};
    platform::HDC dc = reinterpret_cast<platform::HDC>(message.WParam);
    const bool own = dc == nullptr;
    if (own)
        dc = platform::BeginPaint(m_handle, &ps);
    try {
        if (m_controls.empty()) {
            PaintWindow(dc);
        } else {
            // The window's own painting leaves out what opaque graphic children cover.
            const int saved = platform::SaveDC(dc);
            int clip = platform::SIMPLEREGION;
            for (TControl* c : m_controls)
                if (c->Visible() && c->m_controlStyle.Contains(csOpaque)) {
                    clip = platform::ExcludeClipRect(dc, c->m_left, c->m_top, c->m_left + c->m_width,
                                                     c->m_top + c->m_height);
                    if (clip == platform::NULLREGION)
                        break;
                }
            if (clip != platform::NULLREGION)
                PaintWindow(dc);
            platform::RestoreDC(dc, saved);
        }
        PaintControls(dc, nullptr);
    } catch (...) {
        if (own)
            platform::EndPaint(m_handle, &ps);
        throw;
    }
    if (own)
        platform::EndPaint(m_handle, &ps);
}

void TWinControl::PaintWindow(platform::HDC dc)
{
    TMessage message{platform::WM_PAINT, reinterpret_cast<WPARAM>(dc), 0, 0};
    DefaultHandler(message);
}

void TWinControl::PaintControls(platform::HDC dc, TControl* first)
{
    auto it = m_controls.begin();
    if (first) {
        const auto found = std::find(m_controls.begin(), m_controls.end(), first);
        if (found != m_controls.end())
            it = found;
    }
    for (; it != m_controls.end(); ++it) {
        TControl* c = *it;
        if (!(c->Visible() ||
              (ComponentState().Contains(csDesigning) && !c->m_controlStyle.Contains(csNoDesignVisible))))
            continue;
        const TRect bounds = c->BoundsRect();
        if (!platform::RectVisible(dc, &bounds))
            continue;
        const int saved = platform::SaveDC(dc);
        platform::POINT origin{};
        platform::GetViewportOrgEx(dc, &origin);
        platform::SetViewportOrgEx(dc, origin.x + c->m_left, origin.y + c->m_top, nullptr);
        platform::IntersectClipRect(dc, 0, 0, c->m_width, c->m_height);
        try {
            c->Perform(platform::WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
        } catch (...) {
            platform::RestoreDC(dc, saved);
            throw;
        }
        platform::RestoreDC(dc, saved);
    }
}

platform::HDC TWinControl::GetDeviceContext(platform::HWND& window)
{
    window = Handle();
    const platform::HDC dc =
        platform::GetDCEx(window, nullptr, platform::DCX_CACHE | platform::DCX_CLIPSIBLINGS);
    if (!dc)
        RaiseLastOSError();
    return dc;
}

} // namespace Vcl
