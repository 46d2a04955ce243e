// The tray icon component: an icon in the desktop's notification area, through the
// shell's Shell_NotifyIconA.
//
// The component has a hidden window of its own (AllocateHWnd) that passes every
// message it gets to DoMessage. The icon's activations come to that window as the
// callback message (WM_SYSTEM_TRAY_NOTIFY) with the mouse message in lParam; DoMessage
// makes them the mouse events at the cursor's position:
//
//   lParam              events
//   WM_MOUSEMOVE        OnMouseMove
//   WM_xBUTTONDOWN      OnMouseDown (mbLeft, mbRight, mbMiddle)
//   WM_LBUTTONUP        OnMouseUp (mbLeft), then OnClick
//   WM_RBUTTONUP        OnMouseUp (mbRight)
//   WM_MBUTTONUP        OnMouseUp (mbMiddle)
//   WM_LBUTTONDBLCLK    OnDblClick
//
// After its events, the activation that PopupMenuOn names shows PopupMenu at the
// cursor (its PopupComponent the tray icon): imClick and imLeftClickUp the left
// button's release, imRightClickUp the right one's, imMouseUp any release,
// imMouseDown any press, imDoubleClick and imLeftDoubleClick the left double click,
// imRightDoubleClick the right one, imNone none.
//
// Every other message gets the default handling (DefWindowProcW).
//
// IconData is what the shell gets. Becoming visible sets its flags to NIF_MESSAGE |
// NIF_ICON | NIF_TIP and adds the icon (NIM_ADD); Update refreshes its icon (Icon, or
// the system's IDI_APPLICATION for an empty one) and tip (Hint, cut to 127
// characters) and hands it over as it stands (NIM_MODIFY), so that a descendant may
// set further fields (a balloon's NIF_INFO, szInfo, szInfoTitle, uTimeout,
// dwInfoFlags) before calling it; hiding deletes the icon (NIM_DELETE). A shell that
// refuses (no tray on the desktop: last error 50) changes nothing of the component's
// state and raises nothing. A component being loaded shows itself once loaded; one
// being designed never does.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_component.h"
#include "platform/vcl/vcl_controls.h"
#include "platform/vcl/vcl_icon.h"

#include <platform/shell.h>

namespace Vcl {

class TPopupMenu;

inline constexpr UINT WM_SYSTEM_TRAY_NOTIFY = platform::WM_USER + 1;

// Which activation shows the popup menu.
enum class TTrayIconMessage
{
    imClick,
    imDoubleClick,
    imMouseDown,
    imMouseUp,
    imLeftClickUp,
    imLeftDoubleClick,
    imRightClickUp,
    imRightDoubleClick,
    imNone
};
using enum TTrayIconMessage;
extern const TTypeInfo kTTrayIconMessageTypeInfo;

class TTrayIcon : public TComponent
{
public:
    explicit TTrayIcon(TComponent* owner);
    ~TTrayIcon() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    // ---- published ----
    bool Visible() const noexcept { return m_visible; }
    void SetVisible(bool value);
    const AnsiString& Hint() const noexcept { return m_hint; }
    void SetHint(const AnsiString& value);
    // The icon is the component's; setting assigns a copy.
    TIcon* Icon() const noexcept { return m_icon.get(); }
    void SetIcon(TIcon* value);
    // The component hears the menu's end and forgets it.
    TPopupMenu* PopupMenu() const noexcept { return m_popupMenu; }
    void SetPopupMenu(TPopupMenu* value);
    TTrayIconMessage PopupMenuOn() const noexcept { return m_popupMenuOn; }
    void SetPopupMenuOn(TTrayIconMessage value) { m_popupMenuOn = value; }
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;

    // ---- public ----
    // Hands IconData to the shell while visible (see the header comment).
    virtual void Update();
    // The hidden window that takes the callback message.
    platform::HWND Handle() const noexcept { return m_window; }

protected:
    void Loaded() override;
    void Destroy() override;
    void Notification(TComponent* component, TOperation operation) override;
    // Every message of the hidden window (see the header comment).
    virtual void DoMessage(TMessage& message);

    platform::NOTIFYICONDATAA IconData{};

private:
    void WndProc_(TMessage& message);
    void Refresh_();
    bool Notify_(::DWORD message);
    void IconChanged_(TObject* sender);

    platform::HWND m_window = nullptr;
    bool m_visible = false;
    bool m_shown = false; // added to the shell
    AnsiString m_hint;
    TOwnedPtr<TIcon> m_icon;
    TTrayIconMessage m_popupMenuOn = imRightClickUp;
    TPopupMenu* m_popupMenu = nullptr;
};

} // namespace Vcl
