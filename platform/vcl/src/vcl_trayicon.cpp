// The tray icon component: IconData kept in step with the published properties, and
// the callback message made into mouse events.
#include "platform/vcl/vcl_trayicon.h"

#include "platform/vcl/vcl_menus.h"
#include "platform/vcl/vcl_utilwindow.h"

#include <platform/gdi.h>

#include <algorithm>
#include <cstring>

namespace Vcl {
namespace {

constexpr const char* kTrayIconMessageNames[] = {"imClick",        "imDoubleClick",      "imMouseDown",
                                                 "imMouseUp",      "imLeftClickUp",      "imLeftDoubleClick",
                                                 "imRightClickUp", "imRightDoubleClick", "imNone"};

// Whether the activation `mouse` shows the popup menu under `on`.
bool PopsUp(TTrayIconMessage on, UINT mouse)
{
    using namespace platform;
    const bool up = mouse == WM_LBUTTONUP || mouse == WM_RBUTTONUP || mouse == WM_MBUTTONUP;
    const bool down = mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN || mouse == WM_MBUTTONDOWN;
    switch (on) {
    case imClick:
    case imLeftClickUp:
        return mouse == WM_LBUTTONUP;
    case imRightClickUp:
        return mouse == WM_RBUTTONUP;
    case imMouseUp:
        return up;
    case imMouseDown:
        return down;
    case imDoubleClick:
    case imLeftDoubleClick:
        return mouse == WM_LBUTTONDBLCLK;
    case imRightDoubleClick:
        return mouse == WM_RBUTTONDBLCLK;
    default:
        return false;
    }
}

} // namespace

const TTypeInfo kTTrayIconMessageTypeInfo = EnumType("TTrayIconMessage", kTrayIconMessageNames);

TTrayIcon::TTrayIcon(TComponent* owner) : TComponent(owner), m_icon(CreateOwned<TIcon>())
{
    m_icon->OnChange = TNotifyEvent(this, &TTrayIcon::IconChanged_);
    m_window = AllocateHWnd(TWndMethod(this, &TTrayIcon::WndProc_));
    IconData.cbSize = sizeof(IconData);
    IconData.hWnd = m_window;
    IconData.uID = 1;
    IconData.uCallbackMessage = WM_SYSTEM_TRAY_NOTIFY;
}

TTrayIcon::~TTrayIcon() = default;

void TTrayIcon::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == m_popupMenu)
        m_popupMenu = nullptr;
}

void TTrayIcon::SetPopupMenu(TPopupMenu* value)
{
    SetComponentReference(this, m_popupMenu, value);
}

void TTrayIcon::Destroy()
{
    if (m_shown)
        Notify_(platform::NIM_DELETE);
    m_shown = false;
    DeallocateHWnd(m_window);
    m_window = nullptr;
    TComponent::Destroy();
}

TClass TTrayIcon::ClassInfo()
{
    static constexpr TPropInfo kProperties[] = {
        {"Hint", &kAnsiStringTypeInfo, Read<&TTrayIcon::Hint>, Write<&TTrayIcon::SetHint>},
        {"Icon", &ClassTypeInfo<TIcon>, Read<&TTrayIcon::Icon>, Write<&TTrayIcon::SetIcon>},
        {"OnClick", &kTNotifyEventTypeInfo, Read<&TTrayIcon::OnClick>, Write<&TTrayIcon::OnClick>},
        {"OnDblClick", &kTNotifyEventTypeInfo, Read<&TTrayIcon::OnDblClick>, Write<&TTrayIcon::OnDblClick>},
        {"OnMouseDown", &kTMouseEventTypeInfo, Read<&TTrayIcon::OnMouseDown>, Write<&TTrayIcon::OnMouseDown>},
        {"OnMouseMove", &kTMouseMoveEventTypeInfo, Read<&TTrayIcon::OnMouseMove>,
         Write<&TTrayIcon::OnMouseMove>},
        {"OnMouseUp", &kTMouseEventTypeInfo, Read<&TTrayIcon::OnMouseUp>, Write<&TTrayIcon::OnMouseUp>},
        {"PopupMenu", &ClassTypeInfo<TPopupMenu>, Read<&TTrayIcon::PopupMenu>,
         Write<&TTrayIcon::SetPopupMenu>},
        {"PopupMenuOn", &kTTrayIconMessageTypeInfo, Read<&TTrayIcon::PopupMenuOn>,
         Write<&TTrayIcon::SetPopupMenuOn>, Default(imRightClickUp)},
        {"Visible", &kBooleanTypeInfo, Read<&TTrayIcon::Visible>, Write<&TTrayIcon::SetVisible>,
         Default(false)},
    };
    static constexpr TClassInfo kClass = {
        "TTrayIcon", &TComponent::ClassInfo, &ComponentFactory<TTrayIcon>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TTrayIcon::ClassType() const
{
    return ClassInfo();
}

void TTrayIcon::SetVisible(bool value)
{
    m_visible = value;
    if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDesigning))
        return;
    if (value && !m_shown) {
        Refresh_();
        IconData.uFlags = platform::NIF_MESSAGE | platform::NIF_ICON | platform::NIF_TIP;
        m_shown = Notify_(platform::NIM_ADD);
    } else if (!value && m_shown) {
        Notify_(platform::NIM_DELETE);
        m_shown = false;
    }
}

void TTrayIcon::SetHint(const AnsiString& value)
{
    m_hint = value;
    Update();
}

void TTrayIcon::SetIcon(TIcon* value)
{
    m_icon->Assign(value);
}

void TTrayIcon::IconChanged_(TObject*)
{
    Update();
}

void TTrayIcon::Loaded()
{
    TComponent::Loaded();
    if (m_visible && !ComponentState().Contains(csDesigning)) {
        m_visible = false;
        SetVisible(true);
    }
}

void TTrayIcon::Refresh_()
{
    IconData.hIcon = m_icon->Empty() ? platform::LoadIconW(nullptr, platform::MakeIntResource<const char16_t>(
                                                                        platform::IDI_APPLICATION))
                                     : m_icon->Handle();
    std::memset(IconData.szTip, 0, sizeof IconData.szTip);
    if (!m_hint.IsEmpty())
        std::memcpy(IconData.szTip, m_hint.c_str(),
                    std::min(std::size_t(m_hint.Length()), sizeof IconData.szTip - 1));
}

void TTrayIcon::Update()
{
    if (!m_shown)
        return;
    Refresh_();
    Notify_(platform::NIM_MODIFY);
}

bool TTrayIcon::Notify_(::DWORD message)
{
    return platform::Shell_NotifyIconA(message, &IconData) != 0;
}

void TTrayIcon::WndProc_(TMessage& message)
{
    DoMessage(message);
}

void TTrayIcon::DoMessage(TMessage& message)
{
    if (message.Msg != IconData.uCallbackMessage || !m_window) {
        message.Result = platform::DefWindowProcW(m_window, message.Msg, message.WParam, message.LParam);
        return;
    }
    platform::POINT point{};
    platform::GetCursorPos(&point);
    const TShiftState shift = KeyDataToShiftState(0);
    switch (UINT(message.LParam)) {
    case platform::WM_MOUSEMOVE:
        if (OnMouseMove)
            OnMouseMove(this, shift, point.x, point.y);
        break;
    case platform::WM_LBUTTONDOWN:
    case platform::WM_RBUTTONDOWN:
    case platform::WM_MBUTTONDOWN:
        if (OnMouseDown) {
            const TMouseButton button = UINT(message.LParam) == platform::WM_LBUTTONDOWN   ? mbLeft
                                        : UINT(message.LParam) == platform::WM_RBUTTONDOWN ? mbRight
                                                                                           : mbMiddle;
            OnMouseDown(this, button, shift, point.x, point.y);
        }
        break;
    case platform::WM_LBUTTONUP:
        if (OnMouseUp)
            OnMouseUp(this, mbLeft, shift, point.x, point.y);
        if (OnClick)
            OnClick(this);
        break;
    case platform::WM_RBUTTONUP:
        if (OnMouseUp)
            OnMouseUp(this, mbRight, shift, point.x, point.y);
        break;
    case platform::WM_MBUTTONUP:
        if (OnMouseUp)
            OnMouseUp(this, mbMiddle, shift, point.x, point.y);
        break;
    case platform::WM_LBUTTONDBLCLK:
        if (OnDblClick)
            OnDblClick(this);
        break;
    default:
        break;
    }
    message.Result = 0;
    if (m_popupMenu && PopsUp(m_popupMenuOn, UINT(message.LParam))) {
        m_popupMenu->SetPopupComponent(this);
        m_popupMenu->Popup(point.x, point.y);
    }
}

} // namespace Vcl
