// Messages of the class library: the message record, its typed views, and the
// numbers of the class library's own messages.
//
// TMessage holds a message as the window procedure got it; the typed views
// (TWMMouse, TWMCommand ...) read and write its fields through accessor functions,
// never by reinterpreting its memory, so that one record serves every view.
//
// CM_ messages (from CM_BASE) go between objects of the class library through
// Perform; CN_ messages (CN_BASE plus the Windows message) are the notices a parent
// hands back to the control whose child window sent them (reflection).
#pragma once

#include "platform/vcl/vcl_sysutils.h"

#include <platform/winuser.h>

#include <cstdint>

namespace Vcl {

using ::UINT;
using platform::LPARAM;
using platform::LRESULT;
using platform::WPARAM;

struct TMessage
{
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;

    std::uint16_t WParamLo() const noexcept { return platform::LOWORD(WParam); }
    std::uint16_t WParamHi() const noexcept { return platform::HIWORD(WParam); }
    std::uint16_t LParamLo() const noexcept { return platform::LOWORD(std::uintptr_t(LParam)); }
    std::uint16_t LParamHi() const noexcept { return platform::HIWORD(std::uintptr_t(LParam)); }
};

// A view of a message record; its accessors read the record's fields.
class TMessageView
{
public:
    explicit TMessageView(TMessage& message) noexcept : m_message(message) {}
    UINT Msg() const noexcept { return m_message.Msg; }
    LRESULT Result() const noexcept { return m_message.Result; }
    void SetResult(LRESULT value) noexcept { m_message.Result = value; }
    TMessage& Message() const noexcept { return m_message; }

protected:
    TMessage& m_message;
};

// WM_MOUSEMOVE, WM_xBUTTONDOWN/UP/DBLCLK: the MK_ keys and the signed client position.
class TWMMouse : public TMessageView
{
public:
    using TMessageView::TMessageView;
    WPARAM Keys() const noexcept { return m_message.WParam; }
    int XPos() const noexcept { return platform::GET_X_LPARAM(m_message.LParam); }
    int YPos() const noexcept { return platform::GET_Y_LPARAM(m_message.LParam); }
};

// WM_KEYDOWN, WM_KEYUP, WM_CHAR and their WM_SYS forms.
class TWMKey : public TMessageView
{
public:
    using TMessageView::TMessageView;
    std::uint16_t CharCode() const noexcept { return std::uint16_t(m_message.WParam); }
    void SetCharCode(std::uint16_t value) noexcept { m_message.WParam = value; }
    std::int32_t KeyData() const noexcept { return std::int32_t(m_message.LParam); }
};

using TWMChar = TWMKey;

// CM_WANTSPECIALKEY: the key a control may keep from the dialog keys (non-zero: kept).
class TCMWantSpecialKey : public TMessageView
{
public:
    using TMessageView::TMessageView;
    std::uint16_t CharCode() const noexcept { return std::uint16_t(m_message.WParam); }
};

// CM_DIALOGKEY and CM_DIALOGCHAR: the key and its key data, to the form.
class TCMDialogKey : public TMessageView
{
public:
    using TMessageView::TMessageView;
    std::uint16_t CharCode() const noexcept { return std::uint16_t(m_message.WParam); }
    std::int32_t KeyData() const noexcept { return std::int32_t(m_message.LParam); }
};
using TCMDialogChar = TCMDialogKey;

// WM_GETDLGCODE: the DLGC_ bits a control answers.
class TWMGetDlgCode : public TMessageView
{
public:
    using TMessageView::TMessageView;
};

// WM_COMMAND: the notification code, the control id and the control's window.
class TWMCommand : public TMessageView
{
public:
    using TMessageView::TMessageView;
    std::uint16_t ItemID() const noexcept { return m_message.WParamLo(); }
    std::uint16_t NotifyCode() const noexcept { return m_message.WParamHi(); }
    platform::HWND Ctl() const noexcept { return reinterpret_cast<platform::HWND>(m_message.LParam); }
};

class TWMNotify : public TMessageView
{
public:
    using TMessageView::TMessageView;
    int IDCtrl() const noexcept { return int(m_message.WParam); }
    platform::NMHDR* NMHdr() const noexcept { return reinterpret_cast<platform::NMHDR*>(m_message.LParam); }
};

class TWMDrawItem : public TMessageView
{
public:
    using TMessageView::TMessageView;
    UINT Ctl() const noexcept { return UINT(m_message.WParam); }
    platform::DRAWITEMSTRUCT* DrawItemStruct() const noexcept
    {
        return reinterpret_cast<platform::DRAWITEMSTRUCT*>(m_message.LParam);
    }
};

class TWMMeasureItem : public TMessageView
{
public:
    using TMessageView::TMessageView;
    UINT IDCtl() const noexcept { return UINT(m_message.WParam); }
    platform::MEASUREITEMSTRUCT* MeasureItemStruct() const noexcept
    {
        return reinterpret_cast<platform::MEASUREITEMSTRUCT*>(m_message.LParam);
    }
};

class TWMSize : public TMessageView
{
public:
    using TMessageView::TMessageView;
    WPARAM SizeType() const noexcept { return m_message.WParam; }
    int Width() const noexcept { return m_message.LParamLo(); }
    int Height() const noexcept { return m_message.LParamHi(); }
};

class TWMMove : public TMessageView
{
public:
    using TMessageView::TMessageView;
    int XPos() const noexcept { return platform::GET_X_LPARAM(m_message.LParam); }
    int YPos() const noexcept { return platform::GET_Y_LPARAM(m_message.LParam); }
};

// WM_PAINT: a device context in WParam paints into that one (the double-buffered
// path), none paints between BeginPaint and EndPaint.
class TWMPaint : public TMessageView
{
public:
    using TMessageView::TMessageView;
    platform::HDC DC() const noexcept { return reinterpret_cast<platform::HDC>(m_message.WParam); }
};

class TWMEraseBkgnd : public TMessageView
{
public:
    using TMessageView::TMessageView;
    platform::HDC DC() const noexcept { return reinterpret_cast<platform::HDC>(m_message.WParam); }
};

// WM_CTLCOLOR...: the device context to colour and the control's window.
class TWMCtlColor : public TMessageView
{
public:
    using TMessageView::TMessageView;
    platform::HDC ChildDC() const noexcept { return reinterpret_cast<platform::HDC>(m_message.WParam); }
    platform::HWND ChildWnd() const noexcept { return reinterpret_cast<platform::HWND>(m_message.LParam); }
};

class TControl;

// CM_CHILDKEY: the key in WParam, the child control that got it in LParam.
class TCMChildKey : public TMessageView
{
public:
    using TMessageView::TMessageView;
    std::uint16_t CharCode() const noexcept { return std::uint16_t(m_message.WParam); }
    TControl* Sender() const noexcept { return reinterpret_cast<TControl*>(m_message.LParam); }
};

// CM_MOUSEWHEEL: the shift state in the low word, the wheel's delta in the high word
// of WParam, the screen position in LParam.
class TCMMouseWheel : public TMessageView
{
public:
    using TMessageView::TMessageView;
    std::uint16_t ShiftState() const noexcept { return m_message.WParamLo(); }
    short WheelDelta() const noexcept { return short(m_message.WParamHi()); }
    int XPos() const noexcept { return platform::GET_X_LPARAM(m_message.LParam); }
    int YPos() const noexcept { return platform::GET_Y_LPARAM(m_message.LParam); }
};

// ---- the class library's messages --------------------------------------------------

inline constexpr UINT CM_BASE = 0xB000;
inline constexpr UINT CM_ACTIVATE = CM_BASE + 0;
inline constexpr UINT CM_DEACTIVATE = CM_BASE + 1;
inline constexpr UINT CM_GOTFOCUS = CM_BASE + 2;
inline constexpr UINT CM_LOSTFOCUS = CM_BASE + 3;
inline constexpr UINT CM_CANCELMODE = CM_BASE + 4;
inline constexpr UINT CM_DIALOGKEY = CM_BASE + 5;
inline constexpr UINT CM_DIALOGCHAR = CM_BASE + 6;
inline constexpr UINT CM_FOCUSCHANGED = CM_BASE + 7;
inline constexpr UINT CM_PARENTFONTCHANGED = CM_BASE + 8;
inline constexpr UINT CM_PARENTCOLORCHANGED = CM_BASE + 9;
inline constexpr UINT CM_HITTEST = CM_BASE + 10;
inline constexpr UINT CM_VISIBLECHANGED = CM_BASE + 11;
inline constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 12;
inline constexpr UINT CM_COLORCHANGED = CM_BASE + 13;
inline constexpr UINT CM_FONTCHANGED = CM_BASE + 14;
inline constexpr UINT CM_CURSORCHANGED = CM_BASE + 15;
inline constexpr UINT CM_CTL3DCHANGED = CM_BASE + 16;
inline constexpr UINT CM_PARENTCTL3DCHANGED = CM_BASE + 17;
inline constexpr UINT CM_TEXTCHANGED = CM_BASE + 18;
inline constexpr UINT CM_MOUSEENTER = CM_BASE + 19;
inline constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;
inline constexpr UINT CM_MENUCHANGED = CM_BASE + 21;
inline constexpr UINT CM_APPKEYDOWN = CM_BASE + 22;
inline constexpr UINT CM_APPSYSCOMMAND = CM_BASE + 23;
inline constexpr UINT CM_BUTTONPRESSED = CM_BASE + 24;
inline constexpr UINT CM_SHOWINGCHANGED = CM_BASE + 25;
inline constexpr UINT CM_ENTER = CM_BASE + 26;
inline constexpr UINT CM_EXIT = CM_BASE + 27;
inline constexpr UINT CM_DESIGNHITTEST = CM_BASE + 28;
inline constexpr UINT CM_ICONCHANGED = CM_BASE + 29;
inline constexpr UINT CM_WANTSPECIALKEY = CM_BASE + 30;
inline constexpr UINT CM_INVOKEHELP = CM_BASE + 31;
inline constexpr UINT CM_WINDOWHOOK = CM_BASE + 32;
inline constexpr UINT CM_RELEASE = CM_BASE + 33;
inline constexpr UINT CM_SHOWHINTCHANGED = CM_BASE + 34;
inline constexpr UINT CM_PARENTSHOWHINTCHANGED = CM_BASE + 35;
inline constexpr UINT CM_SYSCOLORCHANGE = CM_BASE + 36;
inline constexpr UINT CM_WININICHANGE = CM_BASE + 37;
inline constexpr UINT CM_FONTCHANGE = CM_BASE + 38;
inline constexpr UINT CM_TIMECHANGE = CM_BASE + 39;
inline constexpr UINT CM_TABSTOPCHANGED = CM_BASE + 40;
inline constexpr UINT CM_UIACTIVATE = CM_BASE + 41;
inline constexpr UINT CM_UIDEACTIVATE = CM_BASE + 42;
inline constexpr UINT CM_DOCWINDOWACTIVATE = CM_BASE + 43;
inline constexpr UINT CM_CONTROLLISTCHANGE = CM_BASE + 44;
inline constexpr UINT CM_GETDATALINK = CM_BASE + 45;
inline constexpr UINT CM_CHILDKEY = CM_BASE + 46;
inline constexpr UINT CM_DRAG = CM_BASE + 47;
inline constexpr UINT CM_HINTSHOW = CM_BASE + 48;
inline constexpr UINT CM_DIALOGHANDLE = CM_BASE + 49;
inline constexpr UINT CM_ISTOOLCONTROL = CM_BASE + 50;
inline constexpr UINT CM_RECREATEWND = CM_BASE + 51;
inline constexpr UINT CM_INVALIDATE = CM_BASE + 52;
inline constexpr UINT CM_SYSFONTCHANGED = CM_BASE + 53;
inline constexpr UINT CM_CONTROLCHANGE = CM_BASE + 54;
inline constexpr UINT CM_CHANGED = CM_BASE + 55;
inline constexpr UINT CM_DOCKCLIENT = CM_BASE + 56;
inline constexpr UINT CM_UNDOCKCLIENT = CM_BASE + 57;
inline constexpr UINT CM_FLOAT = CM_BASE + 58;
inline constexpr UINT CM_BORDERCHANGED = CM_BASE + 59;
inline constexpr UINT CM_BIDIMODECHANGED = CM_BASE + 60;
inline constexpr UINT CM_PARENTBIDIMODECHANGED = CM_BASE + 61;
inline constexpr UINT CM_ALLCHILDRENFLIPPED = CM_BASE + 62;
inline constexpr UINT CM_ACTIONUPDATE = CM_BASE + 63;
inline constexpr UINT CM_ACTIONEXECUTE = CM_BASE + 64;
inline constexpr UINT CM_HINTSHOWPAUSE = CM_BASE + 65;
inline constexpr UINT CM_DOCKNOTIFICATION = CM_BASE + 66;
inline constexpr UINT CM_MOUSEWHEEL = CM_BASE + 67;

inline constexpr UINT CN_BASE = 0xBC00;
inline constexpr UINT CN_CHARTOITEM = CN_BASE + 0x002F;
inline constexpr UINT CN_COMMAND = CN_BASE + platform::WM_COMMAND;
inline constexpr UINT CN_CTLCOLORBTN = CN_BASE + platform::WM_CTLCOLORBTN;
inline constexpr UINT CN_CTLCOLOREDIT = CN_BASE + platform::WM_CTLCOLOREDIT;
inline constexpr UINT CN_CTLCOLORLISTBOX = CN_BASE + platform::WM_CTLCOLORLISTBOX;
inline constexpr UINT CN_CTLCOLORSCROLLBAR = CN_BASE + platform::WM_CTLCOLORSCROLLBAR;
inline constexpr UINT CN_CTLCOLORSTATIC = CN_BASE + platform::WM_CTLCOLORSTATIC;
inline constexpr UINT CN_DRAWITEM = CN_BASE + platform::WM_DRAWITEM;
inline constexpr UINT CN_HSCROLL = CN_BASE + platform::WM_HSCROLL;
inline constexpr UINT CN_MEASUREITEM = CN_BASE + platform::WM_MEASUREITEM;
inline constexpr UINT CN_NOTIFY = CN_BASE + platform::WM_NOTIFY;
inline constexpr UINT CN_KEYDOWN = CN_BASE + platform::WM_KEYDOWN;
inline constexpr UINT CN_KEYUP = CN_BASE + platform::WM_KEYUP;
inline constexpr UINT CN_CHAR = CN_BASE + platform::WM_CHAR;
inline constexpr UINT CN_SYSKEYDOWN = CN_BASE + platform::WM_SYSKEYDOWN;
inline constexpr UINT CN_SYSCHAR = CN_BASE + platform::WM_SYSCHAR;
inline constexpr UINT CN_VSCROLL = CN_BASE + platform::WM_VSCROLL;

static_assert(CN_COMMAND == 0xBD11 && CN_NOTIFY == 0xBC4E && CN_DRAWITEM == 0xBC2B &&
              CN_MEASUREITEM == 0xBC2C && CN_CTLCOLOREDIT == 0xBD33 && CN_CTLCOLORSTATIC == 0xBD38 &&
              CN_KEYDOWN == 0xBD00 && CN_CHAR == 0xBD02 && CN_HSCROLL == 0xBD14 && CN_VSCROLL == 0xBD15);

} // namespace Vcl
