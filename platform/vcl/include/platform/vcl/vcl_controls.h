// Controls: TControl, TGraphicControl, TWinControl, TCustomControl, TControlCanvas
// and the size constraints.
//
// Windows. A windowed control is a window of platform/winuser, made from
// CreateParams only when it is needed (Handle, a parent's window being made, a
// visible child given a parent that has one), so that controls are made, streamed
// and laid out without any window. One window procedure serves every class the
// controls register: it finds the control of a window (the map that FindControl
// reads, filled at WM_NCCREATE and emptied at WM_NCDESTROY) and hands each message to
// the control's WindowProc. A control made over a native class ("Edit", "Button"
// ...) keeps that class's procedure for DefaultHandler.
//
// Messages. Perform hands a message to WindowProc (initially WndProc), WndProc to
// Dispatch, whose tables name the handlers; what no handler takes reaches
// DefaultHandler: a windowed control with a window passes it to the window's own
// procedure, anything else answers the text messages from Caption. A parent hands
// WM_COMMAND, WM_NOTIFY, WM_DRAWITEM, WM_MEASUREITEM, WM_CTLCOLOR..., WM_HSCROLL and
// WM_VSCROLL from the window of one of its child controls to that control as the CN_
// message (reflection) before its tables see them, so that its own handlers get only
// those of other windows.
//
// Painting. A windowed control's WM_PAINT paints the window (a custom control's
// Paint on its canvas), leaving out what opaque graphic children cover, then its
// visible graphic children in z-order on the same device context, each moved to its
// place and clipped to it. A graphic control takes the mouse messages of its parent's
// window that fall on it (the topmost visible, enabled one) in its own coordinates,
// and keeps the mouse between a press and its release with csCaptureMouse.
//
// Ownership. A control is owned by its owner and listed by its parent. Destroying a
// windowed control destroys its window, then every control it parents, last first,
// whoever owns them; each leaves its parent and its owner (with the owner's opRemove
// notification) as it goes, so nothing is destroyed twice. A window never outlives
// its control.
//
// Bounds. SetBounds is the one path of every change of position or size: CanResize
// and OnCanResize with the asked size (false ends the call), the constraints with
// OnConstrainedResize, then with AutoSize CanAutoSize, whose different answer passes
// CanResize and the constraints once more; then the move when anything differs, and
// Resize after a size change. A windowed control with a window asks all this only
// for a size change, from WM_WINDOWPOSCHANGING.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_canvas.h"
#include "platform/vcl/vcl_classinfo.h"
#include "platform/vcl/vcl_colors.h"
#include "platform/vcl/vcl_component.h"
#include "platform/vcl/vcl_graphicsobjects.h"
#include "platform/vcl/vcl_messages.h"

#include <platform/gdi.h>
#include <platform/winuser.h>

#include <string>
#include <vector>

namespace Vcl {

class TBasicAction;
class TControl;
class TControlActionLink;
class TWinControl;
class TCustomForm;

// The window procedure of every class the controls register.
LRESULT StandInWndProc_(platform::HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

enum class TAlign
{
    alNone,
    alTop,
    alBottom,
    alLeft,
    alRight,
    alClient,
    alCustom
};
using enum TAlign;
extern const TTypeInfo kTAlignTypeInfo;

enum class TAnchorKind
{
    akLeft,
    akTop,
    akRight,
    akBottom
};
using enum TAnchorKind;
using TAnchors = Set<TAnchorKind>;
extern const TTypeInfo kTAnchorsTypeInfo;

// The anchors an alignment gives (alNone and alCustom: [akLeft, akTop]).
constexpr TAnchors AnchorAlign(TAlign align)
{
    switch (align) {
    case alTop:
        return {akLeft, akTop, akRight};
    case alBottom:
        return {akLeft, akRight, akBottom};
    case alLeft:
        return {akLeft, akTop, akBottom};
    case alRight:
        return {akRight, akTop, akBottom};
    case alClient:
        return {akLeft, akTop, akRight, akBottom};
    case alNone:
    case alCustom:
        break;
    }
    return {akLeft, akTop};
}

enum class TMouseButton
{
    mbLeft,
    mbRight,
    mbMiddle
};
using enum TMouseButton;

enum class TShiftStateFlag
{
    ssShift,
    ssAlt,
    ssCtrl,
    ssLeft,
    ssRight,
    ssMiddle,
    ssDouble
};
using enum TShiftStateFlag;
using TShiftState = Set<TShiftStateFlag>;

// The shift state of a mouse message's MK_ keys, with ssAlt while Alt is down.
TShiftState KeysToShiftState(WPARAM keys);
// The shift state of a key message: Shift and Ctrl from GetKeyState, Alt from bit 29
// of the key data.
TShiftState KeyDataToShiftState(std::int32_t keyData);

enum class TControlStyleFlag
{
    csAcceptsControls,
    csCaptureMouse,
    csDesignInteractive,
    csClickEvents,
    csFramed,
    csSetCaption,
    csOpaque,
    csDoubleClicks,
    csFixedWidth,
    csFixedHeight,
    csNoDesignVisible,
    csReplicatable,
    csNoStdEvents,
    csDisplayDragImage,
    csReflector,
    csActionClient,
    csMenuEvents
};
using enum TControlStyleFlag;
using TControlStyle = Set<TControlStyleFlag>;

enum class TControlStateFlag
{
    csLButtonDown,
    csClicked,
    csPalette,
    csReadingState,
    csAlignmentNeeded,
    csFocusing,
    csCreating,
    csPaintCopy,
    csCustomPaint,
    csDestroyingHandle,
    csDocking
};
using enum TControlStateFlag;
using TControlState = Set<TControlStateFlag>;

enum class THelpType
{
    htKeyword,
    htContext
};
using enum THelpType;
extern const TTypeInfo kTHelpTypeTypeInfo;

// Stored only: everything stays left to right.
enum class TBiDiMode
{
    bdLeftToRight,
    bdRightToLeft,
    bdRightToLeftNoAlign,
    bdRightToLeftReadingOnly
};
using enum TBiDiMode;
extern const TTypeInfo kTBiDiModeTypeInfo;

enum class TBevelEdge
{
    beLeft,
    beTop,
    beRight,
    beBottom
};
using enum TBevelEdge;
using TBevelEdges = Set<TBevelEdge>;
extern const TTypeInfo kTBevelEdgesTypeInfo;

enum class TBevelCut
{
    bvNone,
    bvLowered,
    bvRaised,
    bvSpace
};
using enum TBevelCut;
extern const TTypeInfo kTBevelCutTypeInfo;

enum class TBevelKind
{
    bkNone,
    bkTile,
    bkSoft,
    bkFlat
};
using enum TBevelKind;
extern const TTypeInfo kTBevelKindTypeInfo;

using TCursor = std::int16_t;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crUpArrow = -10;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crDrag = -12;
inline constexpr TCursor crNoDrop = -13;
inline constexpr TCursor crHSplit = -14;
inline constexpr TCursor crVSplit = -15;
inline constexpr TCursor crMultiDrag = -16;
inline constexpr TCursor crSQLWait = -17;
inline constexpr TCursor crNo = -18;
inline constexpr TCursor crAppStart = -19;
inline constexpr TCursor crHelp = -20;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;
inline constexpr TCursor crSize = crSizeAll; // the older name
// The cursor's handle: the system's for crDefault ... crSizeAll, the class library's
// own for the drag cursors (made once, kept for the process).
platform::HCURSOR CursorHandle(TCursor cursor);
extern const TTypeInfo kTCursorTypeInfo;

// The identifiers "crDefault" ... "crSizeAll" (ASCII case ignored when read), which
// form files write for TCursor properties where a value has one.
bool CursorToIdent(std::int32_t cursor, AnsiString& ident);
bool IdentToCursor(const AnsiString& ident, std::int32_t& cursor);
// The identifier, else the number.
AnsiString CursorToString(TCursor cursor);
// An identifier, or an integer as StrToInt reads it; anything else, or an integer
// outside TCursor's range, raises EConvertError "'%s' is not a valid integer value".
TCursor StringToCursor(const AnsiString& text);
// Hands every cursor identifier to proc, in the table's order.
void GetCursorValues(TGetStrProc proc);

// The state of an owner-drawn item (menus, list boxes, combo boxes): bit n for the
// ODS_ bit n (ODS_COMBOBOXEDIT 0x1000 is odComboBoxEdit).
enum class TOwnerDrawStateFlag
{
    odSelected,
    odGrayed,
    odDisabled,
    odChecked,
    odFocused,
    odDefault,
    odHotLight,
    odInactive,
    odNoAccel,
    odNoFocusRect,
    odReserved1,
    odReserved2,
    odComboBoxEdit
};
using enum TOwnerDrawStateFlag;
using TOwnerDrawState = Set<TOwnerDrawStateFlag>;

using TWndMethod = TEvent<void(TMessage& Message)>;
using TMouseEvent = TEvent<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = TEvent<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TCanResizeEvent = TEvent<void(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize)>;
using TConstrainedResizeEvent =
    TEvent<void(TObject* Sender, int& MinWidth, int& MinHeight, int& MaxWidth, int& MaxHeight)>;
using TContextPopupEvent = TEvent<void(TObject* Sender, TPoint MousePos, bool& Handled)>;
using TMouseWheelEvent =
    TEvent<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent =
    TEvent<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;
extern const TTypeInfo kTMouseWheelEventTypeInfo;
extern const TTypeInfo kTMouseWheelUpDownEventTypeInfo;
using TKeyEvent = TEvent<void(TObject* Sender, std::uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = TEvent<void(TObject* Sender, char& Key)>;
extern const TTypeInfo kTKeyEventTypeInfo;
extern const TTypeInfo kTKeyPressEventTypeInfo;
extern const TTypeInfo kTMouseEventTypeInfo;
extern const TTypeInfo kTMouseMoveEventTypeInfo;
extern const TTypeInfo kTCanResizeEventTypeInfo;
extern const TTypeInfo kTConstrainedResizeEventTypeInfo;
extern const TTypeInfo kTContextPopupEventTypeInfo;

// ---- drag and drop -------------------------------------------------------------------------

enum class TDragState
{
    dsDragEnter,
    dsDragLeave,
    dsDragMove
};
using enum TDragState;

enum class TDragMode
{
    dmManual,
    dmAutomatic
};
using enum TDragMode;
extern const TTypeInfo kTDragModeTypeInfo;

enum class TDragKind
{
    dkDrag,
    dkDock
};
using enum TDragKind;
extern const TTypeInfo kTDragKindTypeInfo;

// CM_DRAG's WParam; its LParam is a TDragRec.
enum class TDragMessage
{
    dmDragEnter,
    dmDragLeave,
    dmDragMove,
    dmDragDrop,
    dmDragCancel,
    dmFindTarget
};

class TDragObject;

struct TDragRec
{
    TPoint Pos; // on the screen
    TDragObject* Source = nullptr;
    void* Target = nullptr;
    bool Docking = false;
};

// What a drag carries; a handler's own subclass says more about it.
class TDragObject : public TObject
{
public:
    TPoint DragPos{0, 0};
    void* DragTarget = nullptr;
    TPoint DragTargetPos{0, 0};
    platform::HWND DragHandle = nullptr;
    bool Dropped = false;
    bool Cancelling = false;

    // The cursor over a target that accepts (or not) the drop at (x, y).
    virtual TCursor GetDragCursor(bool accepted, int x, int y);
    // At the end, with the target and its client point when the drop was accepted.
    virtual void Finished(TObject* target, int x, int y, bool accepted) {}
    // The messages of the drag's capture window (DragHandle): a move drags on, a
    // button's release drops, Escape and the loss of the capture cancel, Ctrl asks the
    // target again; anything else goes to DefWindowProcW. A subclass that overrides it
    // sees them first and leaves to this one what it does not take.
    virtual void WndProc(TMessage& message);
};

// A drag of a control; the targets are handed the control as the source.
class TBaseDragControlObject : public TDragObject
{
public:
    explicit TBaseDragControlObject(TControl* control) : m_control(control) {}
    TControl* Control() const noexcept { return m_control; }
    TCursor GetDragCursor(bool accepted, int x, int y) override;
    void Finished(TObject* target, int x, int y, bool accepted) override;

private:
    TControl* m_control;
};

class TDragControlObject : public TBaseDragControlObject
{
public:
    using TBaseDragControlObject::TBaseDragControlObject;
};

// Declared for the docking events' signatures; docking is not built.
class TDragDockObject : public TBaseDragControlObject
{
public:
    using TBaseDragControlObject::TBaseDragControlObject;
};

using TDragOverEvent =
    TEvent<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TDragDropEvent = TEvent<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TStartDragEvent = TEvent<void(TObject* Sender, TDragObject*& DragObject)>;
using TEndDragEvent = TEvent<void(TObject* Sender, TObject* Target, int X, int Y)>;
using TStartDockEvent = TEvent<void(TObject* Sender, TDragDockObject*& DragObject)>;
using TDockDropEvent = TEvent<void(TObject* Sender, TDragDockObject* Source, int X, int Y)>;
using TDockOverEvent =
    TEvent<void(TObject* Sender, TDragDockObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TGetSiteInfoEvent =
    TEvent<void(TObject* Sender, TControl* DockClient, TRect& InfluenceRect, TPoint MousePos, bool& CanDock)>;
using TUnDockEvent = TEvent<void(TObject* Sender, TControl* Client, TWinControl* NewTarget, bool& Allow)>;
extern const TTypeInfo kTDragOverEventTypeInfo;
extern const TTypeInfo kTDragDropEventTypeInfo;
extern const TTypeInfo kTStartDragEventTypeInfo;
extern const TTypeInfo kTEndDragEventTypeInfo;
extern const TTypeInfo kTStartDockEventTypeInfo;
extern const TTypeInfo kTDockDropEventTypeInfo;
extern const TTypeInfo kTDockOverEventTypeInfo;
extern const TTypeInfo kTGetSiteInfoEventTypeInfo;
extern const TTypeInfo kTUnDockEventTypeInfo;

// Ends the present drag without a drop.
void CancelDrag();

// What CreateWnd makes the window from.
struct TCreateParams
{
    std::u16string Caption;
    ::DWORD Style = 0;
    ::DWORD ExStyle = 0;
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    platform::HWND WndParent = nullptr;
    void* Param = nullptr;
    platform::WNDCLASSEXW WindowClass{};
    std::u16string WinClassName;
};

// ---- size constraints ------------------------------------------------------------------

// Bounds of a control's size, 0 for none; OnChange fires for each change.
class TSizeConstraints : public TPersistent
{
public:
    explicit TSizeConstraints(TControl* control) : m_control(control) {}

    static TClass ClassInfo();
    TClass ClassType() const override;

    TControl* Control() const noexcept { return m_control; }
    int MaxHeight() const noexcept { return m_maxHeight; }
    int MaxWidth() const noexcept { return m_maxWidth; }
    int MinHeight() const noexcept { return m_minHeight; }
    int MinWidth() const noexcept { return m_minWidth; }
    void SetMaxHeight(int value);
    void SetMaxWidth(int value);
    void SetMinHeight(int value);
    void SetMinWidth(int value);

    void Assign(TPersistent* source) override;

    TNotifyEvent OnChange;

private:
    void Set_(int& field, int value);

    TControl* m_control;
    int m_maxHeight = 0;
    int m_maxWidth = 0;
    int m_minHeight = 0;
    int m_minWidth = 0;
};

// ---- TControl ----------------------------------------------------------------------------

class TControl : public TComponent
{
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    // ---- parent ----
    TWinControl* Parent() const noexcept { return m_parent; }
    // Moves the control between the parents' lists (CM_CONTROLLISTCHANGE to the
    // parent) and makes its window when it is visible and the new parent has one.
    virtual void SetParent(TWinControl* parent);

    // ---- bounds ----
    int Left() const noexcept { return m_left; }
    int Top() const noexcept { return m_top; }
    int Width() const noexcept { return m_width; }
    int Height() const noexcept { return m_height; }
    void SetLeft(int value) { SetBounds(value, m_top, m_width, m_height); }
    void SetTop(int value) { SetBounds(m_left, value, m_width, m_height); }
    void SetWidth(int value) { SetBounds(m_left, m_top, value, m_height); }
    void SetHeight(int value) { SetBounds(m_left, m_top, m_width, value); }
    virtual void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const noexcept { return Bounds(m_left, m_top, m_width, m_height); }
    void SetBoundsRect(const TRect& r) { SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top); }
    // (0, 0, Width, Height) for a control without window, the window's client area for
    // one with.
    virtual TRect ClientRect();
    int ClientWidth() { return ClientRect().right; }
    int ClientHeight() { return ClientRect().bottom; }
    void SetClientWidth(int value);
    void SetClientHeight(int value);
    // The screen position of the client area's top-left corner.
    virtual TPoint ClientOrigin();
    TPoint ClientToScreen(TPoint point);
    TPoint ScreenToClient(TPoint point);

    // ---- layout ----
    TAlign Align() const noexcept { return m_align; }
    void SetAlign(TAlign value);
    TAnchors Anchors() const noexcept { return m_anchors; }
    void SetAnchors(TAnchors value);
    TSizeConstraints* Constraints() { return &m_constraints; }
    void SetConstraints(TSizeConstraints* value) { m_constraints.Assign(value); }
    bool AutoSize() const noexcept { return m_autoSize; }
    virtual void SetAutoSize(bool value);

    // ---- state ----
    bool Visible() const noexcept { return m_visible; }
    void SetVisible(bool value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const noexcept { return m_enabled; }
    virtual void SetEnabled(bool value);
    // Visible, and so is every parent up to a top-level window.
    virtual bool Showing();

    // ---- text ----
    // Narrow (1252) text; a windowed control keeps it in its window (WM_SETTEXT,
    // WM_GETTEXT) and across re-creation. A change sends CM_TEXTCHANGED.
    AnsiString Text();
    void SetText(const AnsiString& value);
    AnsiString Caption() { return Text(); }
    void SetCaption(const AnsiString& value) { SetText(value); }

    // ---- looks that follow the parent ----
    TColor Color() const noexcept { return m_color; }
    void SetColor(TColor value);
    bool ParentColor() const noexcept { return m_parentColor; }
    void SetParentColor(bool value);
    TFont* Font() { return &m_font; }
    void SetFont(TFont* value) { m_font.Assign(value); }
    bool ParentFont() const noexcept { return m_parentFont; }
    void SetParentFont(bool value);
    const AnsiString& Hint() const noexcept { return m_hint; }
    void SetHint(const AnsiString& value) { m_hint = value; }
    bool ShowHint() const noexcept { return m_showHint; }
    void SetShowHint(bool value);
    bool ParentShowHint() const noexcept { return m_parentShowHint; }
    void SetParentShowHint(bool value);
    bool Ctl3D() const noexcept { return m_ctl3D; }
    void SetCtl3D(bool value);
    bool ParentCtl3D() const noexcept { return m_parentCtl3D; }
    void SetParentCtl3D(bool value);
    TBiDiMode BiDiMode() const noexcept { return m_biDiMode; }
    void SetBiDiMode(TBiDiMode value);
    bool ParentBiDiMode() const noexcept { return m_parentBiDiMode; }
    void SetParentBiDiMode(bool value);

    // ---- stored for the later issues ----
    TCursor Cursor() const noexcept { return m_cursor; }
    void SetCursor(TCursor value);
    // A component reference, cleared when the component goes.
    TComponent* PopupMenu() const noexcept { return m_popupMenu; }
    void SetPopupMenu(TComponent* value);
    int HelpContext() const noexcept { return m_helpContext; }
    void SetHelpContext(int value) { m_helpContext = value; }
    const AnsiString& HelpKeyword() const noexcept { return m_helpKeyword; }
    void SetHelpKeyword(const AnsiString& value) { m_helpKeyword = value; }
    THelpType HelpType() const noexcept { return m_helpType; }
    void SetHelpType(THelpType value) { m_helpType = value; }

    TControlStyle ControlStyle() const noexcept { return m_controlStyle; }
    void SetControlStyle(TControlStyle value) { m_controlStyle = value; }
    TControlState ControlState() const noexcept { return m_controlState; }
    void SetControlState(TControlState value) { m_controlState = value; }

    // ---- messages ----
    TWndMethod WindowProc() const noexcept { return m_windowProc; }
    void SetWindowProc(TWndMethod value) { m_windowProc = value; }
    virtual void WndProc(TMessage& message);
    LRESULT Perform(UINT msg, WPARAM wParam, LPARAM lParam);
    // The tables' handler as TObject's, remembered per control for the numbers it
    // gets most.
    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;

    // ---- painting ----
    virtual void Invalidate();
    virtual void Repaint();
    virtual void Update();
    void Refresh() { Repaint(); }
    void BringToFront();
    void SendToBack();

    // ---- the size checks of SetBounds, which controls also ask of the controls they hold ----
    // The asked size; false keeps the old one. Calls OnCanResize.
    virtual bool CanResize(int& newWidth, int& newHeight);
    // The size AutoSize gives; false keeps the asked one.
    virtual bool CanAutoSize(int& newWidth, int& newHeight);
    virtual void ConstrainedResize(int& minWidth, int& minHeight, int& maxWidth, int& maxHeight);
    // Gives the control the size its content needs (SetBounds through CanAutoSize).
    virtual void AdjustSize();
    // Scales the control and what it holds by m / d (ChangeScale).
    void ScaleBy(int m, int d);

    // ---- events ----
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TNotifyEvent OnResize;
    TCanResizeEvent OnCanResize;
    TConstrainedResizeEvent OnConstrainedResize;
    TContextPopupEvent OnContextPopup;
    TMouseWheelEvent OnMouseWheel;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TStartDragEvent OnStartDrag;
    TEndDragEvent OnEndDrag;
    TStartDockEvent OnStartDock; // never fired: docking is not built
    TEndDragEvent OnEndDock;     // never fired
    TMouseWheelUpDownEvent OnMouseWheelDown;
    TMouseWheelUpDownEvent OnMouseWheelUp;

    // ---- the rows of ControlProps: the stored tests and the sub-objects ----
    AnsiString GetCaption_() { return Text(); }
    bool IsColorStored_() { return !m_parentColor; }
    // The controls whose colour is clWindow unless set (edits, lists): stored when
    // it is their own and another.
    bool IsWindowColorStored_() { return !m_parentColor && m_color != clWindow; }
    // The anchors an alignment gives go without saying.
    bool IsAnchorsStored_() { return m_anchors != AnchorAlign(m_align); }
    bool IsFontStored_() { return !m_parentFont; }
    bool IsShowHintStored_() { return !m_parentShowHint; }
    bool IsCtl3DStored_() { return !m_parentCtl3D; }
    bool IsBiDiModeStored_() { return !m_parentBiDiMode; }
    TFont* GetFont_() { return &m_font; }
    TSizeConstraints* GetConstraints_() { return &m_constraints; }

    // ---- actions ----
    // The action the control is bound to (null: none); a reference cleared by
    // Notification. Setting it copies the action's values into the control.
    TBasicAction* Action() const;
    void SetAction(TBasicAction* value);
    TControlActionLink* ActionLink() const noexcept { return m_actionLink.get(); }
    // The link's Update: the action's update chain.
    virtual void InitiateAction();
    // A property is written while it differs from its default and the action does
    // not supply it.
    bool IsCaptionStored_();
    bool IsEnabledStored_();
    bool IsHintStored_();
    bool IsHelpContextStored_();
    bool IsVisibleStored_();
    bool IsOnClickStored_();

    // ---- the filer's hooks ----
    bool HasParent() override { return true; }
    TComponent* GetParentComponent() override;
    void SetParentComponent(TComponent* parent) override;

    void SetName(const AnsiString& name) override;
    void AfterConstruction() override;

    // The control the mouse is kept for between a press and its release (null: none).
    static TControl* CaptureControl();
    static void SetCaptureControl(TControl* control);
    bool MouseCapture();
    void SetMouseCapture(bool value);
    // ---- drag ----
    // Starts a drag that lives on the mouse messages of its own capture window: at
    // once with `immediate`, else once the cursor is `threshold` pixels (below 0:
    // Mouse->DragThreshold) from the press. A press under way ends first (WM_LBUTTONUP).
    void BeginDrag(bool immediate, int threshold = -1);
    void EndDrag(bool drop);
    bool Dragging() const;
    TDragMode DragMode() const noexcept { return m_dragMode; }
    void SetDragMode(TDragMode value) { m_dragMode = value; }
    TCursor DragCursor() const noexcept { return m_dragCursor; }
    void SetDragCursor(TCursor value) { m_dragCursor = value; }
    TDragKind DragKind() const noexcept { return m_dragKind; }
    void SetDragKind(TDragKind value) { m_dragKind = value; }
    // The target's question while the drag moves over it; `accept` starts as whether
    // OnDragOver is assigned.
    virtual void DragOver(TObject* source, int x, int y, TDragState state, bool& accept);
    virtual void DragDrop(TObject* source, int x, int y);
    virtual void DoStartDrag(TDragObject*& dragObject);
    virtual void DoEndDrag(TObject* target, int x, int y);
    virtual void DragCanceled() {}

    // The wheel's CM_MOUSEWHEEL for the control the form has focused (the control's
    // own without a form).
    virtual void MouseWheelHandler(TMessage& message);

protected:
    // OnClick when it is set and differs from the action's OnExecute, else the
    // action link's Execute with this control as the ActionComponent.
    virtual void Click();
    virtual void DblClick();
    // The values of `sender` (a TCustomAction) into the control; with `checkDefaults`
    // (while loading) only into properties still at their defaults.
    virtual void ActionChange(TObject* sender, bool checkDefaults);
    virtual TOwnedPtr<TControlActionLink> CreateActionLink_();
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void Resize();
    virtual void DoContextPopup(TPoint mousePos, bool& handled);
    // OnMouseWheel, then unless handled DoMouseWheelDown or DoMouseWheelUp once for
    // every WHEEL_DELTA gathered; true when handled.
    virtual bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos);
    virtual bool DoMouseWheelDown(TShiftState shift, TPoint mousePos);
    virtual bool DoMouseWheelUp(TShiftState shift, TPoint mousePos);
    // CM_CANCELMODE to the active control of every form up the parent chain.
    void SendCancelMode(TControl* sender);
    // The parent's alignment for this control.
    void RequestAlign();
    // Keeps the distances and proportions that Anchors asks for against the parent's
    // present client size.
    void UpdateAnchorRules();
    // The graphic control's area invalidated in the parent's window.
    void InvalidateControl(bool isVisible, bool isOpaque);
    void Changed();
    // Bounds (the right and bottom edges scaled, so that neighbours stay adjoining)
    // and, unless it follows its parent's, the font's height, each with MulDiv by
    // m / d; nothing when m equals d.
    virtual void ChangeScale(int m, int d);

    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;
    // Reads the control inside its parent, then takes the parent's looks where the
    // Parent... flags say so.
    void ReadState(TReader* reader) override;
    void Destroy() override;

    // A device context on which the control draws: its window's, or for a graphic
    // control its parent's, moved to the control and clipped to it.
    virtual platform::HDC GetDeviceContext(platform::HWND& window);

    // ---- message handlers (the class's table) ----
    void WMLButtonDown(TMessage& message);
    void WMLButtonDblClk(TMessage& message);
    void WMLButtonUp(TMessage& message);
    void WMRButtonDown(TMessage& message);
    void WMRButtonDblClk(TMessage& message);
    void WMRButtonUp(TMessage& message);
    void WMMButtonDown(TMessage& message);
    void WMMButtonDblClk(TMessage& message);
    void WMMButtonUp(TMessage& message);
    void WMMouseMove(TMessage& message);
    void WMContextMenu(TMessage& message);
    void WMMouseWheel(TMessage& message);
    void WMCaptureChanged(TMessage& message);
    void CMMouseWheel(TMessage& message);
    void CMMouseEnter(TMessage& message);
    void CMDrag(TMessage& message);
    void CMMouseLeave(TMessage& message);
    void CMEnabledChanged(TMessage& message);
    void CMVisibleChanged(TMessage& message);
    void CMFontChanged(TMessage& message);
    void CMColorChanged(TMessage& message);
    void CMTextChanged(TMessage& message);
    void CMParentFontChanged(TMessage& message);
    void CMParentColorChanged(TMessage& message);
    void CMParentShowHintChanged(TMessage& message);
    void CMParentCtl3DChanged(TMessage& message);
    void CMParentBiDiModeChanged(TMessage& message);
    void CMHitTest(TMessage& message);

    TWinControl* m_parent = nullptr;
    int m_left = 0;
    int m_top = 0;
    int m_width = 0;
    int m_height = 0;
    TControlStyle m_controlStyle;
    TControlState m_controlState;
    AnsiString m_text;
    TColor m_color = clWindow;
    TFont m_font;

private:
    friend class TWinControl;
    friend class TCustomForm;
    friend class TControlCanvas;

    // Moves the control without a window; false when nothing changed.
    bool ApplyBounds_(int left, int top, int width, int height, bool& sized);
    // CanResize, the constraints and CanAutoSize on the asked size; false: no change.
    bool CheckNewSize(int& width, int& height);
    bool DoCanResize(int& width, int& height);
    void ApplyConstraints(int& width, int& height);
    void DoMouseDown(TMessage& message, TMouseButton button, TShiftState shift);
    void DoMouseUp(TMessage& message, TMouseButton button);
    // With dmAutomatic, the drag a press starts; false otherwise.
    bool BeginAutoDrag_();
    void FontChanged(TObject* Sender);
    void ConstraintsChanged(TObject* Sender);

    TAlign m_align = alNone;
    TAnchors m_anchors{akLeft, akTop};
    TSizeConstraints m_constraints{this};
    // Beside Visible: the idle step reads both of every control.
    TOwnedPtr<TControlActionLink> m_actionLink;
    bool m_autoSize = false;
    bool m_visible = true;
    bool m_enabled = true;
    bool m_parentColor = true;
    bool m_parentFont = true;
    AnsiString m_hint;
    bool m_showHint = false;
    bool m_parentShowHint = true;
    bool m_ctl3D = true;
    bool m_parentCtl3D = true;
    TBiDiMode m_biDiMode = bdLeftToRight;
    bool m_parentBiDiMode = true;
    TCursor m_cursor = crDefault;
    friend LRESULT StandInWndProc_(platform::HWND, UINT, WPARAM, LPARAM);
    TComponent* m_popupMenu = nullptr;
    int m_helpContext = 0;
    AnsiString m_helpKeyword;
    THelpType m_helpType = htContext;
    TWndMethod m_windowProc;
    // The anchors' rule (the distance or the centre kept) and the parent's client size
    // it was taken at; (0, 0) for [akLeft, akTop], which needs none.
    TPoint m_anchorRules{0, 0};
    TPoint m_originalParentSize{0, 0};
    bool m_anchorMove = false; // SetBounds from the parent's alignment
    bool m_settingFont = false;
    int m_wheelAccumulator = 0;
    TDragMode m_dragMode = dmManual;
    TCursor m_dragCursor = crDrag;
    TDragKind m_dragKind = dkDrag;
    // The handlers found for the last numbers dispatched, by the number's low bits;
    // valid once the class is final (after construction), as the records never change.
    struct DispatchSlot_
    {
        UINT msg = ~UINT(0);
        const TMessageEntry* entry = nullptr;
    };
    DispatchSlot_ m_dispatchCache[8];
    TClass m_dispatchClass = nullptr;
};

// ---- TControlCanvas ------------------------------------------------------------------------

// A canvas on a control: its device context is the control's window's (a graphic
// control's parent's, moved to the control and clipped to it), got on first use and
// given back after every message the window layer delivers, and on FreeHandle.
class TControlCanvas : public TCanvas
{
public:
    TControlCanvas() = default;
    ~TControlCanvas() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    TControl* Control() const noexcept { return m_control; }
    void SetControl(TControl* value);
    // Gives back the device context the canvas got for itself.
    void FreeHandle();
    // Lends the canvas a paint's device context while `paint` runs (a control's
    // Paint), locked, and takes it back after, also when `paint` raises.
    template <class F>
    void PaintOn(platform::HDC dc, F&& paint)
    {
        BeginPaint_(dc);
        try {
            paint();
        } catch (...) {
            EndPaint_();
            throw;
        }
        EndPaint_();
    }

protected:
    void CreateHandle() override;

private:
    void BeginPaint_(platform::HDC dc);
    void EndPaint_();

    TControl* m_control = nullptr;
    platform::HDC m_deviceContext = nullptr;
    platform::HWND m_window = nullptr;
};

namespace Private {
// Gives back the device contexts every control canvas got for itself.
void FreeDeviceContexts();
} // namespace Private

// ---- TGraphicControl -----------------------------------------------------------------------

// A control without a window, painted by its parent after the parent's own painting.
class TGraphicControl : public TControl
{
public:
    explicit TGraphicControl(TComponent* owner);
    ~TGraphicControl() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    TCanvas* Canvas() noexcept { return &m_canvas; }

protected:
    virtual void Paint() {}
    void WMPaint(TMessage& message);
    void Destroy() override;

private:
    TControlCanvas m_canvas;
};

// ---- TWinControl ---------------------------------------------------------------------------

class TWinControl : public TControl
{
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    // ---- the window ----
    platform::HWND Handle();
    bool HandleAllocated() const noexcept { return m_handle != nullptr; }
    void HandleNeeded();
    // Destroys the window and makes it again at once when it exists; nothing otherwise.
    void RecreateWnd();
    platform::HWND ParentWindow() const noexcept { return m_parentWindow; }
    void SetParentWindow(platform::HWND value);

    // ---- children ----
    // The graphic controls first, then the windowed ones, each group in z-order.
    TControl* Controls(int index) const;
    int ControlCount() const noexcept { return int(m_controls.size() + m_winControls.size()); }
    // The children as Controls lists them: the graphic ones, then the windowed ones
    // (each a TWinControl), each in z-order; for walks that run at every idle step.
    const std::vector<TControl*>& GraphicChildren_() const noexcept { return m_controls; }
    const std::vector<TControl*>& WindowedChildren_() const noexcept { return m_winControls; }
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    bool ContainsControl(TControl* control) const;
    // The topmost visible (enabled unless `allowDisabled`) child under the client point;
    // graphic controls first, windowed ones with `allowWinControls`.
    TControl* ControlAtPos(TPoint pos, bool allowDisabled, bool allowWinControls = false);

    // ---- tab order and focus ----
    // The control's index in its parent's tab list, -1 without a parent. Setting
    // clamps to the list and moves the control in it; while the control is read the
    // value is kept, and the parent orders its list by the read values once read.
    int TabOrder() const noexcept;
    void SetTabOrder(int value);
    bool TabStop() const noexcept { return m_tabStop; }
    void SetTabStop(bool value);
    // The tab list in order, each windowed control followed by its own (depth first).
    void GetTabOrderList(std::vector<TWinControl*>& list);
    // Steps from `current`'s place in this control's list (from the end going forward,
    // the start going backward, when it is not listed), wrapping round until back at
    // the start, to a control that can take the focus, is a tab stop with
    // `checkTabStop` and a child of this control with `checkParent`.
    TWinControl* FindNextControl(TWinControl* current, bool goForward, bool checkTabStop, bool checkParent);
    void SelectNext(TWinControl* current, bool goForward, bool checkTabStop);
    // The parent form's ActiveControl := the first tab stop of this control's tab list
    // that can take the focus, else the first control of it that can; nothing without
    // a form or such a control.
    void SelectFirst();
    // The control and every parent below its form visible and enabled; false without
    // a form.
    virtual bool CanFocus();
    bool Focused();
    // Through the parent form's FocusControl; without a form, the window of a control
    // with a ParentWindow.
    virtual void SetFocus();
    // Sends the message to each child until one answers non-zero.
    void Broadcast(TMessage& message);
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TDockDropEvent OnDockDrop; // the docking events are never fired
    TDockOverEvent OnDockOver;
    TGetSiteInfoEvent OnGetSiteInfo;
    TUnDockEvent OnUnDock;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyUp;

    // ---- looks ----
    int BorderWidth() const noexcept { return m_borderWidth; }
    void SetBorderWidth(int value);
    // The bevel in the non-client area: with a BevelKind other than bkNone each edge of
    // BevelEdges takes BevelWidth for an outer and again for an inner cut that is not
    // bvNone, drawn with DrawEdge after the window's own frame; a change re-frames the
    // window.
    TBevelEdges BevelEdges() const noexcept { return m_bevelEdges; }
    void SetBevelEdges(TBevelEdges value);
    TBevelCut BevelInner() const noexcept { return m_bevelInner; }
    void SetBevelInner(TBevelCut value);
    TBevelCut BevelOuter() const noexcept { return m_bevelOuter; }
    void SetBevelOuter(TBevelCut value);
    TBevelKind BevelKind() const noexcept { return m_bevelKind; }
    void SetBevelKind(TBevelKind value);
    int BevelWidth() const noexcept { return m_bevelWidth; }
    void SetBevelWidth(int value);
    bool DockSite() const noexcept { return m_dockSite; }
    void SetDockSite(bool value) { m_dockSite = value; }
    bool UseDockManager() const noexcept { return m_useDockManager; }
    void SetUseDockManager(bool value) { m_useDockManager = value; }
    // Painting into a bitmap of the client size, then one copy.
    bool DoubleBuffered() const noexcept { return m_doubleBuffered; }
    void SetDoubleBuffered(bool value) { m_doubleBuffered = value; }
    // Of Color.
    TBrush* Brush() noexcept { return &m_brush; }

    // ---- layout ----
    void Realign() { AlignControl(nullptr); }
    void DisableAlign() { ++m_alignLevel; }
    void EnableAlign();
    void ScrollBy(int deltaX, int deltaY);

    // ---- painting ----
    void Invalidate() override;
    void Repaint() override;
    void Update() override;
    void PaintControls(platform::HDC dc, TControl* first);

    TRect ClientRect() override;
    TPoint ClientOrigin() override;
    bool Showing() override;
    void SetBounds(int left, int top, int width, int height) override;
    void WndProc(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;

    void GetChildren(TGetChildProc proc, TComponent* root) override;

    // The control of a window made by CreateWnd (null for any other window).
    static TWinControl* FindControl(platform::HWND window);

protected:
    TOwnedPtr<TControlActionLink> CreateActionLink_() override;
    virtual void CreateParams(TCreateParams& params);
    // A control over a native window class ("Edit", "Button" ...): its class's
    // description under the control's class name, its procedure kept for
    // DefaultHandler.
    void CreateSubClass(TCreateParams& params, const char16_t* className);
    virtual void CreateWnd();
    virtual void CreateWindowHandle(const TCreateParams& params);
    virtual void DestroyWnd();
    virtual void DestroyWindowHandle();
    void CreateHandle();
    void DestroyHandle();
    // Aligns the children inside `rect`, the client area (AdjustClientRect less
    // BorderWidth): alTop by Top, alBottom from the bottom up, alLeft by Left,
    // alRight, alClient, alCustom by CustomAlignPosition, then the anchors of alNone.
    virtual void AlignControls(TControl* control, TRect& rect);
    virtual void AdjustClientRect(TRect& rect);
    virtual void CustomAlignPosition(TControl* control, int& newLeft, int& newTop, int& newWidth,
                                     int& newHeight, TRect& alignRect);
    void AlignControl(TControl* control);
    // The children first, then the control itself, with the alignment held meanwhile.
    void ChangeScale(int m, int d) override;
    // ChangeScale of every child.
    void ScaleControls(int m, int d);
    virtual void PaintWindow(platform::HDC dc);
    void PaintHandler(TMessage& message);
    // Sends the message to every child.
    void NotifyControls(UINT msg);
    platform::HDC GetDeviceContext(platform::HWND& window) override;

    void ReadState(TReader* reader) override;
    void Loaded() override;
    void Destroy() override;

    // ---- message handlers (the class's table) ----
    void WMPaint(TMessage& message);
    void WMEraseBkgnd(TMessage& message);
    void WMNCCalcSize(TMessage& message);
    void WMNCPaint(TMessage& message);
    void WMWindowPosChanging(TMessage& message);
    void WMWindowPosChanged(TMessage& message);
    void WMSize(TMessage& message);
    void WMNCDestroy(TMessage& message);
    // The screen's cursor while it is not crDefault, else the Cursor of the control
    // under the mouse when that is not crDefault, else the window's default.
    void WMSetCursor(TMessage& message);
    void WMReflected(TMessage& message);
    void CNCtlColor(TMessage& message);
    void CMEnabledChanged(TMessage& message);
    void CMVisibleChanged(TMessage& message);
    void CMFontChanged(TMessage& message);
    void CMColorChanged(TMessage& message);
    void CMShowHintChanged(TMessage& message);
    void CMCtl3DChanged(TMessage& message);
    void CMBiDiModeChanged(TMessage& message);
    void CMInvalidate(TMessage& message);
    void CMRecreateWnd(TMessage& message);
    void CMEnter(TMessage& message);
    void CMExit(TMessage& message);
    void CMFocusChanged(TMessage& message);

    virtual void DoEnter();
    virtual void DoExit();

    // ---- keys ----
    // The parent form's first with its KeyPreview, then the control's KeyDown; true
    // when a key set to 0 on the way ended the message.
    bool DoKeyDown(TWMKey& message);
    bool DoKeyPress(TWMKey& message);
    bool DoKeyUp(TWMKey& message);
    virtual void KeyDown(std::uint16_t& key, TShiftState shift);
    virtual void KeyPress(char& key);
    virtual void KeyUp(std::uint16_t& key, TShiftState shift);
    // The popup menus' shortcuts (once there are menus), then the form's IsShortCut.
    bool IsMenuKey(TWMKey& message);
    void CNKeyDown(TMessage& message);
    void CNSysKeyDown(TMessage& message);
    void CNChar(TMessage& message);
    void CNSysChar(TMessage& message);
    void CMChildKey(TMessage& message);
    void CMDialogKey(TMessage& message);
    void CMDialogChar(TMessage& message);
    void WMKeyDown(TMessage& message);
    void WMKeyUp(TMessage& message);
    void WMChar(TMessage& message);

private:
    friend class TControl;
    friend class TCustomForm;
    friend LRESULT StandInWndProc_(platform::HWND, UINT, WPARAM, LPARAM);

    void Insert_(TControl* control);
    void Remove_(TControl* control);
    void UpdateBounds_();
    void ShowWindow_();
    void CreateChildHandles_();
    // DoKeyDown (`down`) or DoKeyUp.
    bool DoKeyUpDown_(TWMKey& message, bool down);
    // Orders the tab list by the values its controls read, then forgets them.
    void FixupTabList_();

    platform::HWND m_handle = nullptr;
    platform::HWND m_parentWindow = nullptr;
    platform::WNDPROC m_defWndProc = nullptr;
    std::vector<TControl*> m_controls;    // graphic children, z-order
    std::vector<TControl*> m_winControls; // windowed children, z-order
    std::vector<TWinControl*> m_tabList;  // windowed children, tab order
    int m_tabOrder = -1;                  // the value read, until the parent's list is ordered
    bool m_tabStop = false;
    int m_borderWidth = 0;
    TBevelEdges m_bevelEdges{beLeft, beTop, beRight, beBottom};
    TBevelCut m_bevelInner = bvRaised;
    TBevelCut m_bevelOuter = bvLowered;
    TBevelKind m_bevelKind = bkNone;
    int m_bevelWidth = 1;
    bool m_dockSite = false;
    bool m_useDockManager = false;
    bool m_doubleBuffered = false;
    TBrush m_brush;
    int m_alignLevel = 0;
};

// ---- TCustomControl -----------------------------------------------------------------------

// A windowed control that paints itself on Canvas in Paint.
class TCustomControl : public TWinControl
{
public:
    explicit TCustomControl(TComponent* owner);
    ~TCustomControl() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    TCanvas* Canvas() noexcept { return &m_canvas; }

protected:
    virtual void Paint() {}
    void PaintWindow(platform::HDC dc) override;
    void WMPaint(TMessage& message);
    void Destroy() override;

private:
    TControlCanvas m_canvas;
};

// ---- published by the descendants ----------------------------------------------------------

// The rows of the properties TControl and TWinControl declare and their descendants
// publish, for the descendants' class records (a class lists what it publishes:
// {ControlProps::Align, ControlProps::Caption, ...}). TControl's own record publishes
// Left, Top, Width, Height, Cursor, Hint, HelpType, HelpKeyword and HelpContext;
// TWinControl's nothing more.
namespace ControlProps {

inline constexpr TPropInfo Align{"Align", &kTAlignTypeInfo, Read<&TControl::Align>,
                                 Write<&TControl::SetAlign>, Default(alNone)};
// Align for a control that starts aligned (a bar at the top or bottom): its own
// alignment goes without saying, and alNone is written.
inline constexpr TPropInfo AlignTop{"Align", &kTAlignTypeInfo, Read<&TControl::Align>,
                                    Write<&TControl::SetAlign>, Default(alTop)};
inline constexpr TPropInfo AlignBottom{"Align", &kTAlignTypeInfo, Read<&TControl::Align>,
                                       Write<&TControl::SetAlign>, Default(alBottom)};
inline constexpr TPropInfo Anchors{"Anchors",
                                   &kTAnchorsTypeInfo,
                                   Read<&TControl::Anchors>,
                                   Write<&TControl::SetAnchors>,
                                   Default(TAnchors{akLeft, akTop}),
                                   StoredBy<&TControl::IsAnchorsStored_>};
inline constexpr TPropInfo AutoSize{"AutoSize", &kBooleanTypeInfo, Read<&TControl::AutoSize>,
                                    Write<&TControl::SetAutoSize>, Default(false)};
inline constexpr TPropInfo BevelEdges{"BevelEdges", &kTBevelEdgesTypeInfo, Read<&TWinControl::BevelEdges>,
                                      Write<&TWinControl::SetBevelEdges>,
                                      Default(TBevelEdges{beLeft, beTop, beRight, beBottom})};
inline constexpr TPropInfo BevelInner{"BevelInner", &kTBevelCutTypeInfo, Read<&TWinControl::BevelInner>,
                                      Write<&TWinControl::SetBevelInner>, Default(bvRaised)};
inline constexpr TPropInfo BevelKind{"BevelKind", &kTBevelKindTypeInfo, Read<&TWinControl::BevelKind>,
                                     Write<&TWinControl::SetBevelKind>, Default(bkNone)};
inline constexpr TPropInfo BevelOuter{"BevelOuter", &kTBevelCutTypeInfo, Read<&TWinControl::BevelOuter>,
                                      Write<&TWinControl::SetBevelOuter>, Default(bvLowered)};
inline constexpr TPropInfo BevelWidth{"BevelWidth", &kIntegerTypeInfo, Read<&TWinControl::BevelWidth>,
                                      Write<&TWinControl::SetBevelWidth>, Default(1)};
inline constexpr TPropInfo BiDiMode{"BiDiMode",
                                    &kTBiDiModeTypeInfo,
                                    Read<&TControl::BiDiMode>,
                                    Write<&TControl::SetBiDiMode>,
                                    NoDefault,
                                    StoredBy<&TControl::IsBiDiModeStored_>};
inline constexpr TPropInfo BorderWidth{"BorderWidth", &kIntegerTypeInfo, Read<&TWinControl::BorderWidth>,
                                       Write<&TWinControl::SetBorderWidth>, Default(0)};
inline constexpr TPropInfo Caption{"Caption",
                                   &kAnsiStringTypeInfo,
                                   Read<&TControl::GetCaption_>,
                                   Write<&TControl::SetText>,
                                   NoDefault,
                                   StoredBy<&TControl::IsCaptionStored_>};
inline constexpr TPropInfo Color{"Color",
                                 &kTColorTypeInfo,
                                 Read<&TControl::Color>,
                                 Write<&TControl::SetColor>,
                                 Default(clWindow),
                                 StoredBy<&TControl::IsColorStored_>};
// Color and ParentColor of the controls whose colour is clWindow unless set.
inline constexpr TPropInfo WindowColor{"Color",
                                       &kTColorTypeInfo,
                                       Read<&TControl::Color>,
                                       Write<&TControl::SetColor>,
                                       Default(clWindow),
                                       StoredBy<&TControl::IsWindowColorStored_>};
inline constexpr TPropInfo ParentWindowColor{"ParentColor", &kBooleanTypeInfo, Read<&TControl::ParentColor>,
                                             Write<&TControl::SetParentColor>, Default(false)};
inline constexpr TPropInfo Constraints{"Constraints", &ClassTypeInfo<TSizeConstraints>,
                                       Read<&TControl::GetConstraints_>, Write<&TControl::SetConstraints>};
inline constexpr TPropInfo Ctl3D{"Ctl3D",
                                 &kBooleanTypeInfo,
                                 Read<&TControl::Ctl3D>,
                                 Write<&TControl::SetCtl3D>,
                                 NoDefault,
                                 StoredBy<&TControl::IsCtl3DStored_>};
inline constexpr TPropInfo DockSite{"DockSite", &kBooleanTypeInfo, Read<&TWinControl::DockSite>,
                                    Write<&TWinControl::SetDockSite>, Default(false)};
inline constexpr TPropInfo Enabled{"Enabled",
                                   &kBooleanTypeInfo,
                                   Read<&TControl::Enabled>,
                                   Write<&TControl::SetEnabled>,
                                   Default(true),
                                   StoredBy<&TControl::IsEnabledStored_>};
inline constexpr TPropInfo Font{"Font",
                                &ClassTypeInfo<TFont>,
                                Read<&TControl::GetFont_>,
                                Write<&TControl::SetFont>,
                                NoDefault,
                                StoredBy<&TControl::IsFontStored_>};
inline constexpr TPropInfo OnCanResize{"OnCanResize", &kTCanResizeEventTypeInfo, Read<&TControl::OnCanResize>,
                                       Write<&TControl::OnCanResize>};
inline constexpr TPropInfo OnClick{"OnClick",
                                   &kTNotifyEventTypeInfo,
                                   Read<&TControl::OnClick>,
                                   Write<&TControl::OnClick>,
                                   NoDefault,
                                   StoredBy<&TControl::IsOnClickStored_>};
inline constexpr TPropInfo OnConstrainedResize{"OnConstrainedResize", &kTConstrainedResizeEventTypeInfo,
                                               Read<&TControl::OnConstrainedResize>,
                                               Write<&TControl::OnConstrainedResize>};
inline constexpr TPropInfo OnContextPopup{"OnContextPopup", &kTContextPopupEventTypeInfo,
                                          Read<&TControl::OnContextPopup>, Write<&TControl::OnContextPopup>};
inline constexpr TPropInfo OnEnter{"OnEnter", &kTNotifyEventTypeInfo, Read<&TWinControl::OnEnter>,
                                   Write<&TWinControl::OnEnter>};
inline constexpr TPropInfo OnExit{"OnExit", &kTNotifyEventTypeInfo, Read<&TWinControl::OnExit>,
                                  Write<&TWinControl::OnExit>};
inline constexpr TPropInfo DragCursor{"DragCursor", &kTCursorTypeInfo, Read<&TControl::DragCursor>,
                                      Write<&TControl::SetDragCursor>, Default(crDrag)};
inline constexpr TPropInfo DragKind{"DragKind", &kTDragKindTypeInfo, Read<&TControl::DragKind>,
                                    Write<&TControl::SetDragKind>, Default(dkDrag)};
inline constexpr TPropInfo DragMode{"DragMode", &kTDragModeTypeInfo, Read<&TControl::DragMode>,
                                    Write<&TControl::SetDragMode>, Default(dmManual)};
inline constexpr TPropInfo OnDragDrop{"OnDragDrop", &kTDragDropEventTypeInfo, Read<&TControl::OnDragDrop>,
                                      Write<&TControl::OnDragDrop>};
inline constexpr TPropInfo OnDragOver{"OnDragOver", &kTDragOverEventTypeInfo, Read<&TControl::OnDragOver>,
                                      Write<&TControl::OnDragOver>};
inline constexpr TPropInfo OnEndDrag{"OnEndDrag", &kTEndDragEventTypeInfo, Read<&TControl::OnEndDrag>,
                                     Write<&TControl::OnEndDrag>};
inline constexpr TPropInfo OnStartDrag{"OnStartDrag", &kTStartDragEventTypeInfo, Read<&TControl::OnStartDrag>,
                                       Write<&TControl::OnStartDrag>};
inline constexpr TPropInfo OnEndDock{"OnEndDock", &kTEndDragEventTypeInfo, Read<&TControl::OnEndDock>,
                                     Write<&TControl::OnEndDock>};
inline constexpr TPropInfo OnStartDock{"OnStartDock", &kTStartDockEventTypeInfo, Read<&TControl::OnStartDock>,
                                       Write<&TControl::OnStartDock>};
inline constexpr TPropInfo OnDockDrop{"OnDockDrop", &kTDockDropEventTypeInfo, Read<&TWinControl::OnDockDrop>,
                                      Write<&TWinControl::OnDockDrop>};
inline constexpr TPropInfo OnDockOver{"OnDockOver", &kTDockOverEventTypeInfo, Read<&TWinControl::OnDockOver>,
                                      Write<&TWinControl::OnDockOver>};
inline constexpr TPropInfo OnGetSiteInfo{"OnGetSiteInfo", &kTGetSiteInfoEventTypeInfo,
                                         Read<&TWinControl::OnGetSiteInfo>,
                                         Write<&TWinControl::OnGetSiteInfo>};
inline constexpr TPropInfo OnUnDock{"OnUnDock", &kTUnDockEventTypeInfo, Read<&TWinControl::OnUnDock>,
                                    Write<&TWinControl::OnUnDock>};
inline constexpr TPropInfo OnMouseWheel{"OnMouseWheel", &kTMouseWheelEventTypeInfo,
                                        Read<&TControl::OnMouseWheel>, Write<&TControl::OnMouseWheel>};
inline constexpr TPropInfo OnMouseWheelDown{"OnMouseWheelDown", &kTMouseWheelUpDownEventTypeInfo,
                                            Read<&TControl::OnMouseWheelDown>,
                                            Write<&TControl::OnMouseWheelDown>};
inline constexpr TPropInfo OnMouseWheelUp{"OnMouseWheelUp", &kTMouseWheelUpDownEventTypeInfo,
                                          Read<&TControl::OnMouseWheelUp>, Write<&TControl::OnMouseWheelUp>};
inline constexpr TPropInfo OnKeyDown{"OnKeyDown", &kTKeyEventTypeInfo, Read<&TWinControl::OnKeyDown>,
                                     Write<&TWinControl::OnKeyDown>};
inline constexpr TPropInfo OnKeyPress{"OnKeyPress", &kTKeyPressEventTypeInfo, Read<&TWinControl::OnKeyPress>,
                                      Write<&TWinControl::OnKeyPress>};
inline constexpr TPropInfo OnKeyUp{"OnKeyUp", &kTKeyEventTypeInfo, Read<&TWinControl::OnKeyUp>,
                                   Write<&TWinControl::OnKeyUp>};
inline constexpr TPropInfo OnDblClick{"OnDblClick", &kTNotifyEventTypeInfo, Read<&TControl::OnDblClick>,
                                      Write<&TControl::OnDblClick>};
inline constexpr TPropInfo OnMouseDown{"OnMouseDown", &kTMouseEventTypeInfo, Read<&TControl::OnMouseDown>,
                                       Write<&TControl::OnMouseDown>};
inline constexpr TPropInfo OnMouseMove{"OnMouseMove", &kTMouseMoveEventTypeInfo, Read<&TControl::OnMouseMove>,
                                       Write<&TControl::OnMouseMove>};
inline constexpr TPropInfo OnMouseUp{"OnMouseUp", &kTMouseEventTypeInfo, Read<&TControl::OnMouseUp>,
                                     Write<&TControl::OnMouseUp>};
inline constexpr TPropInfo OnResize{"OnResize", &kTNotifyEventTypeInfo, Read<&TControl::OnResize>,
                                    Write<&TControl::OnResize>};
inline constexpr TPropInfo ParentBiDiMode{"ParentBiDiMode", &kBooleanTypeInfo,
                                          Read<&TControl::ParentBiDiMode>,
                                          Write<&TControl::SetParentBiDiMode>, Default(true)};
inline constexpr TPropInfo ParentColor{"ParentColor", &kBooleanTypeInfo, Read<&TControl::ParentColor>,
                                       Write<&TControl::SetParentColor>, Default(true)};
inline constexpr TPropInfo ParentCtl3D{"ParentCtl3D", &kBooleanTypeInfo, Read<&TControl::ParentCtl3D>,
                                       Write<&TControl::SetParentCtl3D>, Default(true)};
inline constexpr TPropInfo ParentFont{"ParentFont", &kBooleanTypeInfo, Read<&TControl::ParentFont>,
                                      Write<&TControl::SetParentFont>, Default(true)};
inline constexpr TPropInfo ParentShowHint{"ParentShowHint", &kBooleanTypeInfo,
                                          Read<&TControl::ParentShowHint>,
                                          Write<&TControl::SetParentShowHint>, Default(true)};
inline constexpr TPropInfo PopupMenu{"PopupMenu", &ClassTypeInfo<TComponent>, Read<&TControl::PopupMenu>,
                                     Write<&TControl::SetPopupMenu>};
inline constexpr TPropInfo ShowHint{"ShowHint",
                                    &kBooleanTypeInfo,
                                    Read<&TControl::ShowHint>,
                                    Write<&TControl::SetShowHint>,
                                    NoDefault,
                                    StoredBy<&TControl::IsShowHintStored_>};
inline constexpr TPropInfo TabOrder{"TabOrder", &kIntegerTypeInfo, Read<&TWinControl::TabOrder>,
                                    Write<&TWinControl::SetTabOrder>, Default(-1)};
inline constexpr TPropInfo TabStop{"TabStop", &kBooleanTypeInfo, Read<&TWinControl::TabStop>,
                                   Write<&TWinControl::SetTabStop>, Default(false)};
inline constexpr TPropInfo UseDockManager{"UseDockManager", &kBooleanTypeInfo,
                                          Read<&TWinControl::UseDockManager>,
                                          Write<&TWinControl::SetUseDockManager>, Default(false)};
inline constexpr TPropInfo Visible{"Visible",
                                   &kBooleanTypeInfo,
                                   Read<&TControl::Visible>,
                                   Write<&TControl::SetVisible>,
                                   Default(true),
                                   StoredBy<&TControl::IsVisibleStored_>};
} // namespace ControlProps

// The stand-in's windows are of the new style.
inline constexpr bool NewStyleControls = true;

// The control of a window (null for a foreign one).
inline TWinControl* FindControl(platform::HWND window)
{
    return TWinControl::FindControl(window);
}

// The control that keeps the mouse (a graphic control through its parent's window).
inline TControl* GetCaptureControl()
{
    return TControl::CaptureControl();
}
inline void SetCaptureControl(TControl* control)
{
    TControl::SetCaptureControl(control);
}

// The class library's step before a keyboard message is dispatched: the capture
// window, else the message's window or the nearest parent window of a control, gets
// the message as CN_BASE + message; true when it answered non-zero, which ends the
// message there.
bool IsKeyMsg(platform::MSG& msg);
// The control at the screen point: the nearest control of the window there, or its
// topmost visible graphic child at the point (disabled ones with `allowDisabled`).
TControl* FindDragTarget(TPoint pos, bool allowDisabled);
// The idle step of the mouse: when the control under the cursor changed, CM_MOUSELEAVE
// to the one before and CM_MOUSEENTER to the new one (while no control, or the one
// concerned, has the capture); each passes it on to its parents.
void UpdateMouseControl();

namespace Private {
// Forgets a control that goes as the one under the mouse, and as the drag's source
// (which cancels the drag) or target.
void ForgetMouseControl(TControl* control);
void ForgetMouseControl_(TControl* control); // the mouse's part
} // namespace Private

// The mouse, as far as the controls read it.
class TMouse
{
public:
    bool DragImmediate() const noexcept { return m_dragImmediate; }
    void SetDragImmediate(bool value) noexcept { m_dragImmediate = value; }
    int DragThreshold() const noexcept { return m_dragThreshold; }
    void SetDragThreshold(int value) noexcept { m_dragThreshold = value; }
    TPoint CursorPos() const;
    void SetCursorPos(TPoint value);
    platform::HWND Capture() const;
    void SetCapture(platform::HWND value);
    // The lines one wheel notch scrolls.
    int WheelScrollLines() const;
    // The stand-in always has a mouse with a wheel.
    bool MousePresent() const noexcept { return true; }
    bool WheelPresent() const noexcept { return true; }
    // True while a drag is active, from its start (at once or past its threshold)
    // until its end events have run.
    bool IsDragging() const;

private:
    bool m_dragImmediate = true;
    int m_dragThreshold = 5;
};
extern TMouse* const Mouse;
// One step of the class library's loop (TApplication::ProcessMessage): the next
// message of the queue, through OnMessage and IsKeyMsg, else TranslateMessage and
// DispatchMessageW. False when the queue was empty. The window layer's own loops
// dispatch without IsKeyMsg.
bool ProcessMessage(platform::MSG& msg);

} // namespace Vcl
