// Forms: TCustomForm and TForm with their window, border styles, showing and
// positions, activation, closing and modal showing, and the focus walk and key
// preview of their controls.
//
// Making. A form made by class reads its class's compiled-in form files, the most
// basic class's first (InitInheritedComponent from below TForm); a class of which no
// file exists raises EResNotFound "Resource %s not found", and a plain TForm reads
// nothing. CreateNew makes a form without reading any. OnCreate runs from
// AfterConstruction once the files are read, OnDestroy from BeforeDestruction. A file
// made at another PixelsPerInch scales the children to the screen's when Scaled.
//
// The window. A form is a top-level window of its own, owned by the application's
// hidden window (TApplication::Handle); its styles follow BorderStyle, BorderIcons
// and FormStyle (CreateParams), and its size follows the window layer's non-client
// insets (AdjustWindowRectEx), so ClientWidth and ClientHeight, which form files store
// in place of Width and Height, size the window around the client area.
//
// Showing. Visible (false at first) shows and hides: on the first show the form is
// placed by Position, then WindowState applies, OnShow runs before the window
// appears; hiding runs OnHide before it goes. Activation (WM_ACTIVATE) gives the
// focus to ActiveControl (the first tab stop when there is none); the focus walk
// sends CM_ACTIVATE when the focused form changes, whose handler runs OnActivate, and
// CM_DEACTIVATE runs OnDeactivate.
//
// Closing. Close asks CloseQuery (OnCloseQuery), then OnClose for the action (caHide
// by default): the main form's close ends the application, caHide hides, caMinimize
// minimises, caFree releases. A modal form's Close only sets ModalResult to mrCancel;
// the modal loop closes it. WM_CLOSE (the system menu's Close, Alt+F4) calls Close.
// Release posts CM_RELEASE, whose handler frees the form, so a form may release
// itself from its own handlers; Free of a form while its window procedure or one of
// its controls' runs hides it and turns into Release.
//
// The focus walk. Every windowed control's WM_SETFOCUS first asks its form's
// SetFocusedControl, which moves the form's active control and then walks from the
// control that had the focus: CM_EXIT to it and to each parent up to (not including)
// the first that contains the new control, innermost first, then CM_ENTER to each
// control below that parent down to the new one, outermost first, then
// AutoScrollInView of every scrolling parent of the new control, innermost first, then
// CM_FOCUSCHANGED to the form, which passes it down to every control. A handler that
// moves the focus meanwhile (the focus count changes) ends the walk there, and the
// outer SetFocusedControl answers false.
//
// Multiple documents. An fsMDIForm holds the window layer's "MDICLIENT" window
// (ClientHandle) over its client area less the aligned controls; fsMDIChild forms
// are made inside it by WM_MDICREATE to the client of Application->MainForm, are
// visible from their making (Visible false raises), and their WindowState applies
// within the client. MDIChildren lists them in z-order, the active one first. The
// active child's Menu merges into the frame's menu (TMainMenu::Merge) while it is
// active; the frame's WindowMenu carries the list of the children. Closing a child
// minimises it by default (caNone without biMinimize; caHide minimises too); the
// frame's CloseQuery asks every child's first, and its Free frees the children
// before its own OnDestroy.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_bitmap.h"
#include "platform/vcl/vcl_controls.h"
#include "platform/vcl/vcl_icon.h"
#include "platform/vcl/vcl_scrolling.h"

#include <functional>

namespace Vcl {

class TForm;
class TMainMenu;
class TMenuItem;

using TShortCutEvent = TEvent<void(TWMKey& Msg, bool& Handled)>;
extern const TTypeInfo kTShortCutEventTypeInfo;

// ---- the forms' types ----------------------------------------------------------------------

// TFormBorderStyle comes with the scrolling containers (vcl_scrolling.h).

enum class TBorderIcon
{
    biSystemMenu,
    biMinimize,
    biMaximize,
    biHelp
};
using enum TBorderIcon;
using TBorderIcons = Set<TBorderIcon>;
extern const TTypeInfo kTBorderIconsTypeInfo;

enum class TFormStyle
{
    fsNormal,
    fsMDIChild,
    fsMDIForm,
    fsStayOnTop
};
using enum TFormStyle;
extern const TTypeInfo kTFormStyleTypeInfo;

enum class TPosition
{
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
using enum TPosition;
extern const TTypeInfo kTPositionTypeInfo;

enum class TWindowState
{
    wsNormal,
    wsMinimized,
    wsMaximized
};
using enum TWindowState;
extern const TTypeInfo kTWindowStateTypeInfo;

enum class TTileMode
{
    tbHorizontal,
    tbVertical
};
using enum TTileMode;
extern const TTypeInfo kTTileModeTypeInfo;

enum class TPrintScale
{
    poNone,
    poProportional,
    poPrintToFit
};
using enum TPrintScale;
extern const TTypeInfo kTPrintScaleTypeInfo;

enum class TDefaultMonitor
{
    dmDesktop,
    dmPrimary,
    dmMainForm,
    dmActiveForm
};
using enum TDefaultMonitor;
extern const TTypeInfo kTDefaultMonitorTypeInfo;

enum class TCloseAction
{
    caNone,
    caHide,
    caFree,
    caMinimize
};
using enum TCloseAction;

enum class TFormStateFlag
{
    fsCreating,
    fsVisible,
    fsShowing,
    fsModal,
    fsCreatedMDIChild,
    fsActivated
};
using TFormState = Set<TFormStateFlag>;

using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrAll = 8;
inline constexpr TModalResult mrNoToAll = 9;
inline constexpr TModalResult mrYesToAll = 10;

using TCloseEvent = TEvent<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = TEvent<void(TObject* Sender, bool& CanClose)>;
using THelpEvent = TEvent<bool(std::uint16_t Command, std::intptr_t Data, bool& CallHelp)>;
extern const TTypeInfo kTCloseEventTypeInfo;
extern const TTypeInfo kTCloseQueryEventTypeInfo;
extern const TTypeInfo kTHelpEventTypeInfo;

// ---- the designer's hook -------------------------------------------------------------------

// What a form being designed tells its designer, and what its controls ask of it
// (B2DA3A43-9B0C-4B0E-9E6C-3C0A1F2D4E11). The form holds it without a reference of its
// own: the designer sets it on the root it designs and outlives the root.
struct IDesignerHook : IUnknown
{
    // A component of the designed form changed.
    virtual void Modified() = 0;
    // The form's Notification, passed on: a component of the form came or goes.
    virtual void Notification(TPersistent* component, TOperation operation) = 0;
    // True when the designer takes the message meant for the control.
    virtual bool IsDesignMsg(TControl* sender, TMessage& message) = 0;
    virtual void ValidateRename(TComponent* component, const AnsiString& currentName,
                                const AnsiString& newName) = 0;
    // A name the root's components do not have yet, from `baseName`.
    virtual AnsiString UniqueName(const AnsiString& baseName) = 0;
    virtual TComponent* GetRoot() = 0;

protected:
    ~IDesignerHook() = default;
};

// ---- TCustomForm -----------------------------------------------------------------------------

class TCustomForm : public TScrollingWinControl
{
public:
    explicit TCustomForm(TComponent* owner);
    ~TCustomForm() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    // ---- focus ----
    // The control that has (or gets when the form is activated) the focus. A control
    // that is not on this form, or cannot take the focus while the form is not loading,
    // raises EInvalidOperation.
    TWinControl* ActiveControl() const noexcept { return m_activeControl; }
    void SetActiveControl(TWinControl* control);
    // The form's window is the active one.
    bool Active();
    // ActiveControl := control, then the form's own focus when it was not active.
    void FocusControl(TWinControl* control);
    // The walk (see the header comment); false when a handler moved the focus.
    bool SetFocusedControl(TWinControl* control);
    // Forgets `control` (and what it holds) as the active control; `removing`: also as
    // the control the walk last reached.
    void DefocusControl(TWinControl* control, bool removing);
    // The active control's window takes the focus, else the form's own.
    void SetWindowFocus();
    void SetFocus() override;
    bool CanFocus() override;

    // To the control the form has focused, else the form's own.
    void MouseWheelHandler(TMessage& message) override;
    // CM_CANCELMODE to the active control while the form is active.
    void SendCancelMode(TControl* sender);

    bool KeyPreview() const noexcept { return m_keyPreview; }
    void SetKeyPreview(bool value) { m_keyPreview = value; }
    TShortCutEvent OnShortCut;
    // OnShortCut, then the main menu, then the action lists the form and its frames
    // own; true when one of them took the key.
    virtual bool IsShortCut(TWMKey& message);

    // The form's menu bar. Set, the menu becomes its window's bar, now and whenever the
    // window is made anew; its commands, pop-ups, hints and short-cuts reach it through
    // the form. The form hears the menu's end and forgets it.
    TMainMenu* Menu() const noexcept { return m_menu; }
    void SetMenu(TMainMenu* value);

    // The client area as it shows: the form's own surface with its child windows'
    // drawn over it, the bottom of each z-order first. The form's window is made when
    // it has none, and pending painting is done first.
    TOwnedPtr<TBitmap> GetFormImage();

    // The menu's messages first, then the form's own.
    void WndProc(TMessage& message) override;
    // The controls, then (for the form as root) the components it owns that have no
    // parent, such as its menus, so that a form file holds them too.
    void GetChildren(TGetChildProc proc, TComponent* root) override;

    // The designer of a form being designed; null at run time.
    IDesignerHook* Designer() const noexcept { return m_designer; }
    void SetDesigner(IDesignerHook* value) noexcept { m_designer = value; }

    // ---- the window's looks ----
    TFormBorderStyle BorderStyle() const noexcept { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle value);
    TBorderIcons BorderIcons() const noexcept { return m_borderIcons; }
    void SetBorderIcons(TBorderIcons value);
    // fsNormal and fsStayOnTop switch on a shown form without a new window.
    TFormStyle FormStyle() const noexcept { return m_formStyle; }
    void SetFormStyle(TFormStyle value);
    TIcon* Icon() noexcept { return &m_icon; }
    void SetIcon(TIcon* value) { m_icon.Assign(value); }
    // The client size; while the form is read the window is sized once it is loaded.
    int ClientWidth() { return TControl::ClientWidth(); }
    int ClientHeight() { return TControl::ClientHeight(); }
    void SetClientWidth(int value);
    void SetClientHeight(int value);
    TRect ClientRect() override;

    // ---- multiple documents ----
    // The "MDICLIENT" window of an fsMDIForm with a window; null otherwise.
    platform::HWND ClientHandle() const noexcept { return m_clientHandle; }
    // The active child (WM_MDIGETACTIVE); null without children or for another style.
    TForm* ActiveMDIChild();
    int MDIChildCount();
    TForm* MDIChildren(int index); // z-order, the active child first
    void Cascade();
    void Tile(); // by TileMode
    void ArrangeIcons();
    void Next();
    void Previous();
    TTileMode TileMode() const noexcept { return m_tileMode; }
    void SetTileMode(TTileMode value) { m_tileMode = value; }
    // An item of the form's main menu whose submenu lists the children.
    TMenuItem* WindowMenu() const noexcept { return m_windowMenu; }
    void SetWindowMenu(TMenuItem* value);

    // ---- showing ----
    TPosition Position() const noexcept { return m_position; }
    void SetPosition(TPosition value) { m_position = value; }
    TWindowState WindowState();
    void SetWindowState(TWindowState value);
    TDefaultMonitor DefaultMonitor() const noexcept { return m_defaultMonitor; }
    void SetDefaultMonitor(TDefaultMonitor value) { m_defaultMonitor = value; }
    void Show();
    void Hide();
    TFormState FormState() const noexcept { return m_formState; }

    // ---- closing and modality ----
    TModalResult ModalResult() const noexcept { return m_modalResult; }
    void SetModalResult(TModalResult value) { m_modalResult = value; }
    void Close();
    // OnCloseQuery; true when the form may close.
    virtual bool CloseQuery();
    // Posts CM_RELEASE: the form is freed once the messages before it are handled.
    // The parameter only keeps it apart from the interface's reference count
    // (TComponent::Release(), which it hides here and which IUnknown still reaches).
    struct TReleaseForm_
    {};
#if defined(__clang__) || defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
#endif
    void Release(TReleaseForm_ = {});
#if defined(__clang__) || defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    // Shows the form modally (see vcl_modal) and answers its ModalResult.
    virtual int ShowModal();
    // The modal loop's close: CloseQuery and OnClose for a result that is not 0.
    void CloseModal();

    // ---- stored for the form files ----
    int PixelsPerInch() const noexcept
    {
        return m_pixelsPerInch;
    }
    void SetPixelsPerInch(int value);
    bool Scaled() const noexcept
    {
        return m_scaled;
    }
    void SetScaled(bool value)
    {
        m_scaled = value;
    }
    int TextHeight() const noexcept
    {
        return m_textHeight;
    }
    void SetTextHeight(int value)
    {
        m_textHeight = value;
    }
    bool OldCreateOrder() const noexcept
    {
        return m_oldCreateOrder;
    }
    void SetOldCreateOrder(bool value)
    {
        m_oldCreateOrder = value;
    }
    TPrintScale PrintScale() const noexcept
    {
        return m_printScale;
    }
    void SetPrintScale(TPrintScale value)
    {
        m_printScale = value;
    }
    bool AlphaBlend() const noexcept
    {
        return m_alphaBlend;
    }
    void SetAlphaBlend(bool value)
    {
        m_alphaBlend = value;
    }
    int AlphaBlendValue() const noexcept
    {
        return m_alphaBlendValue;
    }
    void SetAlphaBlendValue(int value)
    {
        m_alphaBlendValue = value;
    }
    bool TransparentColor() const noexcept
    {
        return m_transparentColor;
    }
    void SetTransparentColor(bool value)
    {
        m_transparentColor = value;
    }
    TColor TransparentColorValue() const noexcept
    {
        return m_transparentColorValue;
    }
    void SetTransparentColorValue(TColor value)
    {
        m_transparentColorValue = value;
    }
    const AnsiString& HelpFile() const noexcept
    {
        return m_helpFile;
    }
    void SetHelpFile(const AnsiString& value)
    {
        m_helpFile = value;
    }

    TNotifyEvent OnActivate;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    TNotifyEvent OnCreate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnHide;
    TNotifyEvent OnPaint;
    TNotifyEvent OnShow;
    THelpEvent OnHelp;
    // F1's help for `control` (a control of the form): the first of it and its parents
    // up to the form with a HelpKeyword (htKeyword) or a HelpContext (htContext),
    // else the start page, through the application's help.
    void ShowHelpFor(TControl* control);

    void AfterConstruction() override;
    void BeforeDestruction() override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    // An fsMDIChild's window is made by the main form's client.
    void CreateWindowHandle(const TCreateParams& params) override;
    // DefFrameProcW for an fsMDIForm, DefMDIChildProcW for an fsMDIChild.
    void DefaultHandler(TMessage& message) override;
    // The client takes what the aligned controls leave.
    void AlignControls(TControl* control, TRect& rect) override;
    void WMMDIActivate(TMessage& message);
    void Notification(TComponent* component, TOperation operation) override;
    void Destroy() override;
    void Loaded() override;
    void DoClose(TCloseAction& action);
    virtual void DoShow();
    virtual void DoHide();
    virtual void Activate();
    virtual void Deactivate();
    void PaintWindow(platform::HDC dc) override;
    void WMNextDlgCtl(TMessage& message);
    // Tab and Shift+Tab move through the tab stops, the arrows among the active
    // control's siblings; any other key goes to every child.
    void CMDialogKey(TMessage& message);
    void CMShowingChanged(TMessage& message);
    void CMVisibleChanged(TMessage& message);
    void CMActivate(TMessage& message);
    void CMDeactivate(TMessage& message);
    void CMRelease(TMessage& message);
    void WMActivate(TMessage& message);
    void WMClose(TMessage& message);

private:
    friend class TApplication;
    // The first show's placement by Position.
    void SetWindowToPosition_();
    // Free's detour while a procedure of the form or its controls is running.
    bool DeferFree_() override;
    void ApplyClientSize_();
    void CreateClient_();
    // Merges (true) or unmerges this form's menu into the main form's: an MDI child's
    // always, another form's when its menu has AutoMerge.
    void MergeMenu_(bool merge);
    // The frame's bar and window menu handed to its client again after a merge.
    void RefreshMDIMenu_();
    static LRESULT ClientWndProc_(platform::HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    TWinControl* m_activeControl = nullptr;
    TWinControl* m_focusedControl = nullptr; // where the walk stands
    IDesignerHook* m_designer = nullptr;
    bool m_keyPreview = false;
    TMainMenu* m_menu = nullptr;
    TFormBorderStyle m_borderStyle = bsSizeable;
    TBorderIcons m_borderIcons{biSystemMenu, biMinimize, biMaximize};
    TFormStyle m_formStyle = fsNormal;
    platform::HWND m_clientHandle = nullptr;
    platform::WNDPROC m_clientDefProc = nullptr;
    TTileMode m_tileMode = tbHorizontal;
    TMenuItem* m_windowMenu = nullptr;
    TIcon m_icon;
    TPosition m_position = poDesigned;
    TWindowState m_windowState = wsNormal;
    TDefaultMonitor m_defaultMonitor = dmActiveForm;
    TFormState m_formState;
    TModalResult m_modalResult = mrNone;
    int m_pixelsPerInch = 96;
    bool m_scaled = true;
    int m_textHeight = 13;
    bool m_oldCreateOrder = false;
    TPrintScale m_printScale = poProportional;
    bool m_alphaBlend = false;
    int m_alphaBlendValue = 255;
    bool m_transparentColor = false;
    TColor m_transparentColorValue = clBlack;
    AnsiString m_helpFile;
    int m_clientWidth = -1; // read while loading, applied in Loaded
    int m_clientHeight = -1;
    bool m_positioned = false; // the first show placed the window
    bool m_releasing = false;  // CM_RELEASE is freeing the form
    bool m_releasePosted = false;
};

namespace Private {
extern thread_local TClass t_createNew; // the class CreateNew makes now
} // namespace Private

// A form of the class made without reading any form file (a plain form to fill in
// code); `owner` ends it.
template <class T>
T* CreateNew(TComponent* owner)
{
    Private::t_createNew = T::ClassInfo();
    try {
        T* form = Create<T>(owner);
        Private::t_createNew = nullptr;
        return form;
    } catch (...) {
        Private::t_createNew = nullptr;
        throw;
    }
}

class TForm : public TCustomForm
{
public:
    explicit TForm(TComponent* owner);

    static TClass ClassInfo();
    TClass ClassType() const override;
};

// The root of the control's parent chain when it is a form, else null.
TCustomForm* GetParentForm(TControl* control);
// GetParentForm, raising EInvalidOperation "Control '%s' has no parent window"
// in place of null.
TCustomForm* ValidParentForm(TControl* control);

// Who has the focus, process-wide (the screen object's until there is one).
struct TFocusRecord
{
    TWinControl* ActiveControl = nullptr;
    TCustomForm* ActiveCustomForm = nullptr;
    TCustomForm* FocusedForm = nullptr;
    // Counts every SetFocusedControl: a walk that sees it change stops.
    int FocusCount = 0;
};
TFocusRecord& FocusRecord();

// For tests: called once per ShowModal with the form, from the first idle of its loop
// when the form is shown and active. Answers the hook before; none by default.
using TModalLoopHook = std::function<void(TCustomForm* form)>;
TModalLoopHook SetModalLoopHook(TModalLoopHook hook);

namespace Private {
// The controls whose window procedure is running, innermost last (null for one that
// went meanwhile); a control that goes forgets itself here.
std::vector<TControl*>& RunningControls_();
void ForgetRunningControl_(TControl* control);
} // namespace Private

} // namespace Vcl

PLATFORM_DEFINE_UUID(Vcl::IDesignerHook, 0xB2DA3A43, 0x9B0C, 0x4B0E, 0x9E, 0x6C, 0x3C, 0x0A, 0x1F, 0x2D, 0x4E,
                     0x11);
