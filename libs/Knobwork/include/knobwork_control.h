// Knobwork::Control: the base of the native controls. A control lives on a window of a
// system window class, created as a child of a window the caller hands in and
// subclassed, so that every message passes through the control. The control keeps its
// whole state (bounds, styles, text, font, colours, border, scroll bars, enabled) in
// the object, so the window can be destroyed and created again at any time without
// losing anything. What happens to it is reported through twenty events.
//
// A subclass names its window class (GetWindowClassName), answers its own interface
// identifier in QueryInterface_ and overrides what it needs; everything else is here.
// Controls are counted objects: create one with new (count 1) and end it with Release.
#pragma once

#include "knobwork_events.h"

#include <Holdwell_ComObj.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefPtr.h>
#include <Loomer_Timer.h>
#include <Paneler_Canvas.h>
#include <Paneler_Color.h>
#include <Paneler_Font.h>
#include <Paneler_Geometry.h>
#include <Textura_String.h>

#include <platform/com.h>
#include <platform/winuser.h>

namespace Knobwork {

using StringW = Textura::StringT<char16_t>;

// One value is kept for each direction. Always and never settle the matter alone; auto depends on
// measured content, so its answer can change whenever the text, the font or the size does.
enum ShowScrollBarEnum : int
{
    ssbNever = 0,
    ssbAlways = 1,
    ssbAuto = 2, // shown only when the content overflows
};

// Lets a holder switch design mode without knowing Control. The state itself is a plain flag in
// the control, and DesigningChanged is the hook a subclass overrides to react to it.
struct IDesigningState : public IUnknown
{
    virtual bool GetDesigning() const = 0;
    virtual void SetDesigning(bool designing) = 0;

protected:
    // Protected and not virtual, so deleting through this interface does not compile. A holder can
    // only call Release, which keeps the count in charge of the control's life.
    ~IDesigningState() = default;
};

// The module handle every window creation uses: the library's own, kept when it loads.
platform::HINSTANCE GetModuleInstance();

// Counting is delegated to an inner counter, and the window is a replaceable part of the object.
// The plain setters work on the kept state, while the virtual methods ending in ToControl are the
// hooks for carrying a value to the window. A subclass changes how a value is applied by
// overriding the hook, leaving the stored state to the base.
class Control : public IDesigningState
{
public:
    Control();
    // A copy would share the window handle, and its copied counter would still point to the first
    // control, so that the copy's last Release would delete the wrong object.
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // --- IUnknown, IDesigningState ---
    HRESULT QueryInterface(REFIID iid, void** object) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    bool GetDesigning() const override { return m_bDesigning; }
    void SetDesigning(bool designing) override;

    // The counter forwards each request here. An override answers its own identifiers and leaves
    // the rest to its base class, or the interfaces of the bases are lost.
    virtual HRESULT QueryInterface_(REFIID iid, void** object);
    // Virtual because the counter deletes through a Control pointer: without it the members of a
    // subclass, such as the combo box's clipboard objects, would not be destroyed. Callers use
    // Release and do not delete a control themselves.
    virtual ~Control();

    // --- virtual operations ---
    virtual bool CanFocus() { return true; }
    // Width and height are references, so an override can correct the proposed size as well as
    // refuse it with false.
    virtual bool CanResize(int& width, int& height);
    virtual void Clear() {}
    virtual void ClearSelection() {}
    virtual void DoChanged();
    virtual int GetCurrentWord(StringW& word);
    // Reads m_Text directly and not through GetText, so a subclass that overrides GetText alone
    // leaves this answer as it was.
    virtual StringW GetPlainText() const { return m_Text; }
    virtual StringW GetText() const { return m_Text; }
    // Counts m_Text, not the result of GetText. A subclass whose GetText answers something else
    // has to override this too, or the length and the text disagree.
    virtual int GetTextLength() const { return m_Text.Length(); }
    virtual bool IsFocused() const;
    virtual void SetText(const StringW& text);
    virtual void UpdateScrollBars();
    virtual void UpdateTextFromControl();
    virtual void _SetColor(Paneler::Color color);
    // Both directions are decided in one call because a bar takes room from the client area and
    // can make the other necessary. Content 100 wide fits a client 100 wide, but no longer fits
    // once a vertical bar of 17 leaves 83. The results come back through the last three
    // parameters.
    virtual void CalcScrollBars(ShowScrollBarEnum horz, ShowScrollBarEnum vert, const Paneler::Rect& area,
                                bool& showHorz, bool& showVert, Paneler::Rect& client);
    virtual bool ContentHorzOverflow(ShowScrollBarEnum showScrollBar, int contentWidth, int clientWidth);
    virtual bool ContentVertOverflow(ShowScrollBarEnum showScrollBar, int contentHeight, int clientHeight);
    virtual void DoAfterWindowCreate();
    virtual void DoAfterWindowDestroy();
    virtual void DoBeforeMouseDown();
    virtual void DoBeforeWindowCreate() {}
    virtual void DoBeforeWindowDestroy() {}
    virtual void DoClick();
    virtual void DoDblClick();
    // The key is passed by reference, so an override or handler can replace it for the code that
    // runs afterwards.
    virtual void DoKeyDown(unsigned& key, SpecialKeys keys);
    virtual void DoKeyUp(unsigned& key, SpecialKeys keys);
    virtual void DoKillFocus(platform::HWND newFocus);
    virtual void DoRightClick();
    virtual void DoRightDblClick();
    virtual void DoSetFocus(platform::HWND previousFocus);
    virtual void DrawTextA(Paneler::Canvas& canvas, const char16_t* text, int length, Paneler::Rect& rect,
                           bool calcRect) const;
    virtual void FontChanged();
    virtual void GetContentRect(Paneler::Rect area, Paneler::Rect& content) const;
    // The area is taken by value, here and in GetContentRect, so one rectangle can safely be both
    // input and result: writing the result does not disturb the area being read.
    virtual void GetInteriorRect(Paneler::Rect area, Paneler::Rect& interior) const;
    virtual void GetTextExtent(const char16_t* text, int length, int& width, int& height) const;
    virtual StringW GetTextFromControl() const;
    virtual StringW GetWindowClassName() const { return StringW(); }
    virtual void Resize();
    virtual void RestoreControlState();
    // Empty here, so a subclass with state that lives in the window, such as a selection, has to
    // fetch it in its override while the window still exists.
    virtual void SaveControlState() {}
    virtual void SetEnabledToControl(bool enabled);
    virtual void SetScrollBarsToControl(ShowScrollBarEnum horz, ShowScrollBarEnum vert);
    virtual void SetShowBorderToControl(bool show);
    virtual void SetTextToControl(const StringW& text);
    virtual bool UseClickTimers() const { return true; }
    virtual void WMCommand(WinMessage&) {}
    virtual void WMCancelMode(WinMessage&) {}
    virtual void WMContextMenu(WinMessage& message);
    virtual void WMEraseBkgnd(WinMessage&) {}
    virtual void WMGetDlgCode(WinMessage&) {}
    virtual void WMGetText(WinMessage&) {}
    virtual void WMKeyDown(WinMessage& message);
    virtual void WMKeyUp(WinMessage& message);
    virtual void WMKillFocus(WinMessage& message);
    virtual void WMLButtonDown(WinMessage& message);
    virtual void WMLButtonUp(WinMessage& message);
    virtual void WMLDblClick(WinMessage& message);
    virtual void WMMouseLeave(WinMessage& message);
    virtual void WMMouseMove(WinMessage& message);
    virtual void WMMove(WinMessage&) {}
    virtual void WMNCHitTest(WinMessage& message);
    virtual void WMPaint(WinMessage& message);
    virtual void WMRButtonDown(WinMessage& message);
    virtual void WMRButtonUp(WinMessage& message);
    virtual void WMRDblClick(WinMessage& message);
    virtual void WMSetFocus(WinMessage& message);
    virtual void WMSetText(WinMessage&) {}
    virtual void WMShowWindow(WinMessage&) {}
    virtual void WMSize(WinMessage&) {}
    virtual void WMSysCommand(WinMessage&) {}
    virtual void WMSysKeyDown(WinMessage& message);
    virtual void WMWindowPosChanged(WinMessage& message);
    virtual void WMWindowPosChanging(WinMessage& message);
    virtual void WndProc(WinMessage& message);
    virtual void DesigningChanged() {}

    // --- the window ---
    void CreateWnd(platform::HWND parentWindow);
    void DestroyWnd();
    void RecreateWnd();
    bool HandleAllocated() const { return m_hWnd != nullptr; }
    platform::HWND GetHandle() const { return m_hWnd; }
    platform::HWND GetParentWindowHandle() const;
    // Can only raise the flag; it has no parameter to lower it again, so call it only when the
    // control is really ending.
    void SetDestroying() { m_bDestroying = true; }
    bool IsRestoring() const { return m_bRestoring; }
    bool IsShowing() const { return m_bShowing; }
    // True while either button is held, so releasing one of two pressed buttons does not end the
    // state.
    bool IsMouseDown() const { return m_bLeftButtonDown || m_bRightButtonDown; }
    bool IsRecreating() const { return m_bRecreating; }
    bool IsDestroying() const { return m_bDestroying; }
    bool IsInSetFocus() const { return m_bInSetFocus; }

    // --- bounds and rectangles ---
    int GetLeft() const { return m_Bounds.left; }
    int GetTop() const { return m_Bounds.top; }
    // Right and bottom are exclusive edges: left 10 and right 155 give a width of 145, with no 1
    // to add.
    int GetWidth() const { return m_Bounds.right - m_Bounds.left; }
    int GetHeight() const { return m_Bounds.bottom - m_Bounds.top; }
    // Moves the control and keeps its size. With bounds (10, 10, 110, 35) SetLeft(20) calls
    // SetBounds(20, 10, 100, 25), so the right edge goes to 120. SetWidth and SetHeight keep the
    // corner instead. To change several values call SetBounds once, as each of these is a complete
    // SetBounds of its own.
    void SetLeft(int left) { SetBounds(left, GetTop(), GetWidth(), GetHeight()); }
    void SetTop(int top) { SetBounds(GetLeft(), top, GetWidth(), GetHeight()); }
    void SetWidth(int width) { SetBounds(GetLeft(), GetTop(), width, GetHeight()); }
    void SetHeight(int height) { SetBounds(GetLeft(), GetTop(), GetWidth(), height); }
    void SetBounds(int left, int top, int width, int height);
    // Turns edges into a size: the rectangle (10, 10, 110, 35) becomes left 10, top 10, width 100,
    // height 25.
    void SetBounds(const platform::RECT& r) { SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top); }
    const Paneler::Rect& GetBounds() const { return m_Bounds; }
    void AdjustSize();
    void UpdateBounds();
    bool GetAutoSize() const;
    void GetClientRect(Paneler::Rect& rect) const;
    Paneler::Rect GetClientRect() const;
    int GetClientWidth() const { return GetClientRect()._GetWidth(); }
    int GetClientHeight() const { return GetClientRect()._GetHeight(); }
    // Starts from the client rectangle, while GetInteriorRect below starts from the bounds. A
    // subclass that overrides the two-argument form, as EditBase does, hides this one for calls
    // through the subclass type; reach it through Control or with a using declaration.
    void GetContentRect(Paneler::Rect& content) const { GetContentRect(GetClientRect(), content); }
    void GetInteriorRect(Paneler::Rect& interior) const { GetInteriorRect(m_Bounds, interior); }
    void Invalidate(bool erase);
    void InvalidateRect(const Paneler::Rect& rect, bool erase);

    // --- focus, enabled, styles, border, scroll bars ---
    bool SetFocus();
    bool GetEnabled() const { return m_bEnabled; }
    void SetEnabled(bool enabled);
    // Answers from the stored style, so it works without a window.
    bool GetTabStop() const { return (m_dwStyle & platform::WS_TABSTOP) != 0; }
    void SetTabStop(bool tabStop);
    unsigned GetWindowStyle() const { return m_dwStyle; }
    unsigned GetWindowExStyle() const { return m_dwExStyle; }
    void SetWindowStyle(unsigned style);
    void SetWindowExStyle(unsigned exStyle);
    // Changes the given bits and keeps the others. On a new control, whose style is WS_CHILD
    // (0x40000000), adding WS_TABSTOP (0x00010000) gives 0x40010000, and removing it gives
    // 0x40000000 again. SetWindowStyle itself takes the whole style, so bits left out there are
    // dropped.
    void AddWindowStyle(unsigned bits) { SetWindowStyle(m_dwStyle | bits); }
    void RemoveWindowStyle(unsigned bits) { SetWindowStyle(m_dwStyle & ~bits); }
    bool GetShowBorder() const { return m_bShowBorder; }
    void SetShowBorder(bool show);
    // Applies the stored value again without changing it, for when the window may no longer match
    // the field.
    void UpdateShowBorder() { SetShowBorderToControl(m_bShowBorder); }
    ShowScrollBarEnum GetShowHorzScrollBar() const { return m_ShowHorzScrollBar; }
    ShowScrollBarEnum GetShowVertScrollBar() const { return m_ShowVertScrollBar; }
    void ShowScrollBars(ShowScrollBarEnum horz, ShowScrollBarEnum vert);
    // Passes the other direction's stored setting along, so changing one bar leaves the other as
    // it was.
    void SetShowHorzScrollBar(ShowScrollBarEnum horz) { ShowScrollBars(horz, m_ShowVertScrollBar); }
    void SetShowVertScrollBar(ShowScrollBarEnum vert) { ShowScrollBars(m_ShowHorzScrollBar, vert); }
    bool GetDrawFocusRect() const { return m_bDrawFocusRect; }
    void SetDrawFocusRect(bool draw);

    // --- text, colours, font ---
    StringW _GetText() const { return GetText(); }
    // Not virtual itself, but it calls the virtual SetText, so a subclass's override is still
    // reached.
    void _SetText(const StringW& text) { SetText(text); }
    Paneler::Color GetColor() const { return m_Color; }
    Paneler::Color GetTextColor() const { return m_TextColor; }
    void _SetTextColor(Paneler::Color color);
    Holdwell::RefPtr<Paneler::Font> GetFont() const;
    // Writing through this reference runs none of the control's code, so neither the font object
    // nor the window learns of it. SetLogFont is the way to change the font with its consequences.
    Paneler::LogFont& GetLogFont() { return m_LogFont; }
    const Paneler::LogFont& GetLogFont() const { return m_LogFont; }
    void SetLogFont(const Paneler::LogFont& logFont);
    void GetTextExtent(const StringW& text, int& width, int& height) const;
    int GetTextWidth(const StringW& text) const;
    int GetTextWidth(const char16_t* text, int length) const;
    int GetTextHeight(const StringW& text) const;
    int GetTextHeight(const char16_t* text, int length) const;
    int GetFontWidth() const;
    int GetFontHeight() const;

    // --- messages ---
    platform::LRESULT SendMessageA(UINT msg, platform::WPARAM wParam, platform::LPARAM lParam) const;
    platform::LRESULT PostMessageA(UINT msg, platform::WPARAM wParam, platform::LPARAM lParam) const;
    SpecialKeys GetSpecialKeys() const;
    void DefaultWndProc(WinMessage& message);
    // Static, as the system's window procedure type has no room for an object; the control must be
    // found from hwnd before the virtual WndProc can run.
    static platform::LRESULT _WndProc(platform::HWND hwnd, UINT msg, platform::WPARAM wParam,
                                      platform::LPARAM lParam);
    void ClickTimer_Timer(Loomer::ITimer* timer);
    void RightClickTimer_Timer(Loomer::ITimer* timer);
    // The identity that inner objects, such as the clipboard server, are built on: counting
    // through it counts the whole control.
    IUnknown* GetUnknown_() { return m_Unknown.GetUnknown_(); }
    int GetRefCount() const { return m_Unknown.GetRefCount(); }

    // --- events, in order ---
    NotifyEvent OnBeforeMouseDown;
    NotifyEvent OnAdjustSize;
    CanResizeEvent OnCanResize;
    NotifyEvent OnChange;
    NotifyEvent OnClick;
    ContextMenuEvent OnContextMenu;
    NotifyEvent OnDblClick;
    GetAutoSizeEvent OnGetAutoSize;
    KeyEvent OnKeyDown;
    KeyEvent OnKeyUp;
    FocusEvent OnKillFocus;
    MouseEvent OnMouseDown;
    NotifyEvent OnMouseLeave;
    MouseEvent OnMouseMove;
    MouseEvent OnMouseUp;
    NotifyEvent OnResize;
    NotifyEvent OnRestoreControlState;
    NotifyEvent OnRightClick;
    NotifyEvent OnRightDblClick;
    FocusEvent OnSetFocus;

protected:
    // The mouse buttons' messages (down, up, double click, left and right) before and
    // after the window's default processing, as WndProc runs them; a subclass that
    // serves the messages of another window (an edit field inside the control) runs
    // them the same way. Answer whether the message was one of them.
    bool MouseButtonBeforeDefault(WinMessage& message);
    bool MouseButtonAfterDefault(WinMessage& message);

private:
    // The reference count: the last Release destroys the control.
    class Counter final : public Holdwell::UnknownImplBase
    {
    public:
        // Only stores the pointer, so it may be given a control whose constructor is still
        // running.
        explicit Counter(Control* owner) : m_pOwner(owner) {}
        ~Counter() override = default;
        // The counter is a member of the control it deletes, so it is gone as well when this
        // returns. Nothing may touch the counter's members after this call.
        void Destroy_() override { delete m_pOwner; }
        // Goes through the virtual method, so the most derived class answers first.
        HRESULT QueryInterface_(REFIID iid, void** object) override { return m_pOwner->QueryInterface_(iid, object); }

    private:
        // Not counted: a counted reference from the control to itself would keep the count from
        // ever reaching zero.
        Control* m_pOwner;
    };

    void KeyMessage(WinMessage& message, bool down);
    // Serves both buttons: the caller passes the flag and the timer of one button, and the flag is
    // a reference so that it can be changed here. Flag and timer must belong to the same button.
    void ButtonUpAfterDefault(WinMessage& message, bool& buttonDown, Loomer::ITimer* timer);
    void ButtonDownAfterDefault(bool right);
    // A mouse message packs x in the low word and y in the high word: 0x000A0014 is x 20, y 10.
    // Both are signed, since a captured mouse can be left of or above the client area.
    bool PointInClient(platform::LPARAM lParam) const;

    // Declared before the other private fields, so it is destroyed after them.
    Counter m_Unknown;
    bool m_bLeftButtonDown = false;
    bool m_bRightButtonDown = false;
    Loomer::ITimerPtr m_ClickTimer;
    Loomer::ITimerPtr m_RightClickTimer;
    // Null means that there is no window; HandleAllocated tests just this. Methods that need the
    // window have to allow for null, since a control exists before its window and can outlive it.
    platform::HWND m_hWnd = nullptr;
    // The procedure the window had before subclassing. Like any such value it may be a handle, so
    // it has to be called through CallWindowProc.
    platform::WNDPROC m_PrevWndProc = nullptr;
    unsigned m_dwStyle = platform::WS_CHILD;
    // Agrees with m_bShowBorder, which starts true: the client edge is the border. Change one
    // default and the other has to follow.
    unsigned m_dwExStyle = platform::WS_EX_CLIENTEDGE;
    Paneler::Rect m_Bounds;
    Paneler::Color m_Color{0};
    Paneler::LogFont m_LogFont;
    // Mutable so that const methods such as GetFont can fill it.
    mutable Holdwell::RefPtr<Paneler::Font> m_pFont;
    StringW m_Text;
    Paneler::Color m_TextColor{0};
    bool m_bShowBorder = true;
    ShowScrollBarEnum m_ShowHorzScrollBar = ssbNever;
    ShowScrollBarEnum m_ShowVertScrollBar = ssbNever;
    bool m_bCreatingWindow = false;
    bool m_bDestroying = false;
    // Concerns the window only, while m_bDestroying concerns the control: a window that is being
    // re-created is destroyed although the control lives on, so the two must not be merged.
    bool m_bDestroyingWindow = false;
    bool m_bDrawFocusRect = false;
    bool m_bInSetFocus = false;
    bool m_bRecreating = false;
    bool m_bRestoring = false;
    bool m_bShowing = false;
    bool m_bEnabled = true;
    bool m_bDesigning = false;
};

using ControlPtr = Holdwell::CoPtr<Control>;

} // namespace Knobwork

PLATFORM_DEFINE_UUID(Knobwork::IDesigningState, 0x8DC726FE, 0xF1F7, 0x4DC0, 0xBE, 0x17, 0x5E, 0xCE, 0xD6, 0x97,
                     0xC7, 0x7B);
// Tells Control apart from IDesigningState and from each subclass, which have identifiers of their
// own. A new subclass needs a new value; with a copied one QueryInterface_ could hand out a
// pointer of the wrong type.
PLATFORM_DEFINE_UUID(Knobwork::Control, 0x70F60ABD, 0x7F24, 0x422A, 0x8F, 0x68, 0x81, 0x79, 0x84, 0xEE, 0xD0,
                     0x65);
