// TCustomForm and TForm: the class records, the window's styles and sizes, closing
// and releasing.
#include "platform/vcl/vcl_application.h"
#include "platform/vcl/vcl_exceptions.h"
#include "platform/vcl/vcl_formresources.h"
#include "platform/vcl/vcl_forms.h"
#include "platform/vcl/vcl_menus.h"
#include "platform/vcl/vcl_screen.h"

#include "vcl_idlewalk.h"
#include "vcl_resources.h"

#include <algorithm>

namespace Vcl {

namespace {

constexpr const char* kBorderIconIdentifiers[] = {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"};
constexpr const char* kFormStyleIdentifiers[] = {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"};
constexpr const char* kPositionIdentifiers[] = {"poDesigned",        "poDefault",        "poDefaultPosOnly",
                                                "poDefaultSizeOnly", "poScreenCenter",   "poDesktopCenter",
                                                "poMainFormCenter",  "poOwnerFormCenter"};
constexpr const char* kWindowStateIdentifiers[] = {"wsNormal", "wsMinimized", "wsMaximized"};
constexpr const char* kPrintScaleIdentifiers[] = {"poNone", "poProportional", "poPrintToFit"};
constexpr const char* kDefaultMonitorIdentifiers[] = {"dmDesktop", "dmPrimary", "dmMainForm", "dmActiveForm"};
constexpr TTypeInfo kTBorderIconTypeInfo = EnumType("TBorderIcon", kBorderIconIdentifiers);

// The window styles of a form's looks; WS_CHILD and the tab-stop bits never apply.
void FormStyles(TFormBorderStyle border, TBorderIcons icons, TFormStyle formStyle, ::DWORD& style,
                ::DWORD& exStyle)
{
    using namespace platform;
    // The bits decided here are cleared first, so what the inherited parameters held for them has
    // no effect; other bits pass through. ClientRect starts from zero instead, to learn the frame
    // of a window not yet made.
    style &= ~(WS_CHILD | WS_GROUP | WS_TABSTOP | WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU |
               WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    exStyle &= ~(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    switch (border) {
    case bsNone:
        style |= WS_POPUP;
        // Without a border there is no caption to carry the icons, so the tests below find none of
        // them set.
        icons = {};
        break;
    case bsSingle:
    case bsToolWindow:
        style |= WS_CAPTION | WS_BORDER;
        break;
    case bsSizeable:
    case bsSizeToolWin:
        style |= WS_CAPTION | WS_THICKFRAME;
        break;
    case bsDialog:
        style |= WS_POPUP | WS_CAPTION;
        exStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
        break;
    }
    if (border == bsToolWindow || border == bsSizeToolWin)
        exStyle |= WS_EX_TOOLWINDOW;
    // Dialogs and tool windows have no minimise or maximise box.
    const bool boxes = border != bsDialog && border != bsToolWindow && border != bsSizeToolWin;
    // A bsDialog form with the default icons biSystemMenu, biMinimize and biMaximize gets the
    // system menu but neither of the boxes.
    if (icons.Contains(biSystemMenu))
        style |= WS_SYSMENU;
    if (boxes && icons.Contains(biMinimize))
        style |= WS_MINIMIZEBOX;
    if (boxes && icons.Contains(biMaximize))
        style |= WS_MAXIMIZEBOX;
    if (formStyle == fsStayOnTop)
        exStyle |= WS_EX_TOPMOST;
}

bool IsMainForm(TCustomForm* form)
{
    return Application->MainForm() == form;
}

} // namespace

const TTypeInfo kTBorderIconsTypeInfo = SetType("TBorderIcons", kTBorderIconTypeInfo);
const TTypeInfo kTFormStyleTypeInfo = EnumType("TFormStyle", kFormStyleIdentifiers);
const TTypeInfo kTPositionTypeInfo = EnumType("TPosition", kPositionIdentifiers);
const TTypeInfo kTWindowStateTypeInfo = EnumType("TWindowState", kWindowStateIdentifiers);
const TTypeInfo kTPrintScaleTypeInfo = EnumType("TPrintScale", kPrintScaleIdentifiers);
const TTypeInfo kTDefaultMonitorTypeInfo = EnumType("TDefaultMonitor", kDefaultMonitorIdentifiers);
const TTypeInfo kTCloseEventTypeInfo = MethodType<TCloseEvent>("TCloseEvent");
const TTypeInfo kTCloseQueryEventTypeInfo = MethodType<TCloseQueryEvent>("TCloseQueryEvent");
const TTypeInfo kTHelpEventTypeInfo = MethodType<THelpEvent>("THelpEvent");

// ---- class records ---------------------------------------------------------------------------

TClass TCustomForm::ClassInfo()
{
    using C = TCustomForm;
    static constexpr TPropInfo kProperties[] = {
        {"ActiveControl", &ClassTypeInfo<TWinControl>, Read<&C::ActiveControl>, Write<&C::SetActiveControl>},
        {"KeyPreview", &kBooleanTypeInfo, Read<&C::KeyPreview>, Write<&C::SetKeyPreview>, Default(false)},
        {"OnShortCut", &kTShortCutEventTypeInfo, Read<&C::OnShortCut>, Write<&C::OnShortCut>},
    };
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&C::WMNextDlgCtl>(platform::WM_NEXTDLGCTL),
        MessageHandler<&C::CMDialogKey>(CM_DIALOGKEY),
        MessageHandler<&C::CMShowingChanged>(CM_SHOWINGCHANGED),
        MessageHandler<&C::CMVisibleChanged>(CM_VISIBLECHANGED),
        MessageHandler<&C::CMActivate>(CM_ACTIVATE),
        MessageHandler<&C::CMDeactivate>(CM_DEACTIVATE),
        MessageHandler<&C::CMRelease>(CM_RELEASE),
        MessageHandler<&C::WMActivate>(platform::WM_ACTIVATE),
        MessageHandler<&C::WMClose>(platform::WM_CLOSE),
        MessageHandler<&C::WMMDIActivate>(platform::WM_MDIACTIVATE),
    };
    // The record is filled by position, so the unused slots have to be written out to bring
    // kProperties and kMessages to their places.
    static constexpr TClassInfo kClass = {"TCustomForm",
                                          &TScrollingWinControl::ClassInfo,
                                          &ComponentFactory<TCustomForm>,
                                          nullptr,
                                          {},
                                          kProperties,
                                          {},
                                          {},
                                          kMessages};
    return &kClass;
}

TClass TCustomForm::ClassType() const
{
    return ClassInfo();
}

// TForm publishes what TCustomForm and the control classes implement. A Default must agree with
// the state a new form has, since a value equal to it is normally left out of the form file:
// Visible has Default(false) and the constructor sets m_visible to false.
TClass TForm::ClassInfo()
{
    using C = TCustomForm;
    // Width and Height are not stored: ClientWidth and ClientHeight size the window.
    static constexpr TPropInfo kProperties[] = {
        {"Width", &kIntegerTypeInfo, Read<&TControl::Width>, Write<&TControl::SetWidth>, NoDefault,
         StoredFalse},
        {"Height", &kIntegerTypeInfo, Read<&TControl::Height>, Write<&TControl::SetHeight>, NoDefault,
         StoredFalse},
        {"ActiveControl", &ClassTypeInfo<TWinControl>, Read<&C::ActiveControl>, Write<&C::SetActiveControl>},
        ControlProps::Align,
        {"AlphaBlend", &kBooleanTypeInfo, Read<&C::AlphaBlend>, Write<&C::SetAlphaBlend>, Default(false)},
        {"AlphaBlendValue", &kIntegerTypeInfo, Read<&C::AlphaBlendValue>, Write<&C::SetAlphaBlendValue>,
         Default(255)},
        ScrollingProps::AutoScroll,
        ControlProps::BiDiMode,
        {"BorderIcons", &kTBorderIconsTypeInfo, Read<&C::BorderIcons>, Write<&C::SetBorderIcons>,
         Default(TBorderIcons{biSystemMenu, biMinimize, biMaximize})},
        {"BorderStyle", &kTFormBorderStyleTypeInfo, Read<&C::BorderStyle>, Write<&C::SetBorderStyle>,
         Default(bsSizeable)},
        ControlProps::BorderWidth,
        ControlProps::Caption,
        {"ClientHeight", &kIntegerTypeInfo, Read<&C::ClientHeight>, Write<&C::SetClientHeight>},
        {"ClientWidth", &kIntegerTypeInfo, Read<&C::ClientWidth>, Write<&C::SetClientWidth>},
        {"Color", &kTColorTypeInfo, Read<&TControl::Color>, Write<&TControl::SetColor>, Default(clBtnFace),
         StoredBy<&TControl::IsColorStored_>},
        {"TransparentColor", &kBooleanTypeInfo, Read<&C::TransparentColor>, Write<&C::SetTransparentColor>,
         Default(false)},
        {"TransparentColorValue", &kTColorTypeInfo, Read<&C::TransparentColorValue>,
         Write<&C::SetTransparentColorValue>, Default(clBlack)},
        ControlProps::Constraints,
        ControlProps::Ctl3D,
        {"DefaultMonitor", &kTDefaultMonitorTypeInfo, Read<&C::DefaultMonitor>, Write<&C::SetDefaultMonitor>,
         Default(dmActiveForm)},
        ControlProps::DockSite,
        ControlProps::DragKind,
        ControlProps::DragMode,
        ControlProps::Enabled,
        ControlProps::ParentFont,
        ControlProps::Font,
        {"FormStyle", &kTFormStyleTypeInfo, Read<&C::FormStyle>, Write<&C::SetFormStyle>, Default(fsNormal)},
        {"HelpFile", &kAnsiStringTypeInfo, Read<&C::HelpFile>, Write<&C::SetHelpFile>},
        ScrollingProps::HorzScrollBar,
        ScrollingProps::VertScrollBar,
        {"Icon", &ClassTypeInfo<TIcon>, Read<&C::Icon>, Write<&C::SetIcon>},
        {"KeyPreview", &kBooleanTypeInfo, Read<&C::KeyPreview>, Write<&C::SetKeyPreview>, Default(false)},
        {"Menu", &ClassTypeInfo<TMainMenu>, Read<&C::Menu>, Write<&C::SetMenu>},
        {"OldCreateOrder", &kBooleanTypeInfo, Read<&C::OldCreateOrder>, Write<&C::SetOldCreateOrder>},
        ControlProps::ParentBiDiMode,
        {"PixelsPerInch", &kIntegerTypeInfo, Read<&C::PixelsPerInch>, Write<&C::SetPixelsPerInch>},
        ControlProps::PopupMenu,
        {"Position", &kTPositionTypeInfo, Read<&C::Position>, Write<&C::SetPosition>, Default(poDesigned)},
        {"PrintScale", &kTPrintScaleTypeInfo, Read<&C::PrintScale>, Write<&C::SetPrintScale>,
         Default(poProportional)},
        {"Scaled", &kBooleanTypeInfo, Read<&C::Scaled>, Write<&C::SetScaled>, Default(true)},
        ControlProps::ShowHint,
        {"TextHeight", &kIntegerTypeInfo, Read<&C::TextHeight>, Write<&C::SetTextHeight>},
        {"TileMode", &kTTileModeTypeInfo, Read<&C::TileMode>, Write<&C::SetTileMode>, Default(tbHorizontal)},
        ControlProps::UseDockManager,
        {"Visible", &kBooleanTypeInfo, Read<&TControl::Visible>, Write<&TControl::SetVisible>,
         Default(false)},
        {"WindowMenu", &ClassTypeInfo<TMenuItem>, Read<&C::WindowMenu>, Write<&C::SetWindowMenu>},
        {"WindowState", &kTWindowStateTypeInfo, Read<&C::WindowState>, Write<&C::SetWindowState>,
         Default(wsNormal)},
        {"OnActivate", &kTNotifyEventTypeInfo, Read<&C::OnActivate>, Write<&C::OnActivate>},
        ControlProps::OnCanResize,
        ControlProps::OnClick,
        {"OnClose", &kTCloseEventTypeInfo, Read<&C::OnClose>, Write<&C::OnClose>},
        {"OnCloseQuery", &kTCloseQueryEventTypeInfo, Read<&C::OnCloseQuery>, Write<&C::OnCloseQuery>},
        ControlProps::OnConstrainedResize,
        ControlProps::OnContextPopup,
        {"OnCreate", &kTNotifyEventTypeInfo, Read<&C::OnCreate>, Write<&C::OnCreate>},
        ControlProps::OnDblClick,
        {"OnDestroy", &kTNotifyEventTypeInfo, Read<&C::OnDestroy>, Write<&C::OnDestroy>},
        {"OnDeactivate", &kTNotifyEventTypeInfo, Read<&C::OnDeactivate>, Write<&C::OnDeactivate>},
        ControlProps::OnDockDrop,
        ControlProps::OnDockOver,
        ControlProps::OnDragDrop,
        ControlProps::OnDragOver,
        ControlProps::OnEndDock,
        ControlProps::OnGetSiteInfo,
        {"OnHelp", &kTHelpEventTypeInfo, Read<&C::OnHelp>, Write<&C::OnHelp>},
        {"OnHide", &kTNotifyEventTypeInfo, Read<&C::OnHide>, Write<&C::OnHide>},
        ControlProps::OnKeyDown,
        ControlProps::OnKeyPress,
        ControlProps::OnKeyUp,
        ControlProps::OnMouseDown,
        ControlProps::OnMouseMove,
        ControlProps::OnMouseUp,
        ControlProps::OnMouseWheel,
        ControlProps::OnMouseWheelDown,
        ControlProps::OnMouseWheelUp,
        {"OnPaint", &kTNotifyEventTypeInfo, Read<&C::OnPaint>, Write<&C::OnPaint>},
        ControlProps::OnResize,
        {"OnShortCut", &kTShortCutEventTypeInfo, Read<&C::OnShortCut>, Write<&C::OnShortCut>},
        {"OnShow", &kTNotifyEventTypeInfo, Read<&C::OnShow>, Write<&C::OnShow>},
        ControlProps::OnStartDock,
        ControlProps::OnUnDock,
    };
    static constexpr TClassInfo kClass = {
        "TForm", &TCustomForm::ClassInfo, &ComponentFactory<TForm>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TForm::ClassType() const
{
    return ClassInfo();
}

TForm::TForm(TComponent* owner) : TCustomForm(owner) {}

// ---- making and ending -----------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* owner) : TScrollingWinControl(owner)
{
    // The form's fields are written directly, so none of its own setters runs on a half-built
    // object. Width and height are outer sizes here; ClientRect takes the frame off them.
    m_controlStyle.Include(csAcceptsControls);
    m_visible = false;
    m_color = clBtnFace;
    m_parentColor = false;
    m_parentFont = false;
    m_brush.SetColor(clBtnFace);
    m_width = 320;
    m_height = 240;
    m_left = 0;
    m_top = 0;
}

TCustomForm::~TCustomForm() = default;

namespace Private {
// Names the class whose next form is made without reading its file. It is kept per thread and
// cleared by the form that matches it.
thread_local TClass t_createNew = nullptr;
} // namespace Private

// Reads the form's resource, enters the form with Screen and then fires OnCreate, so the handler
// finds the components loaded and the form registered.
void TCustomForm::AfterConstruction()
{
    // CreateNew's form reads nothing; a plain TForm has no file of its own.
    const bool createNew = Private::t_createNew == ClassType();
    // Cleared before the handler runs, so that a second form of the same class made inside
    // OnCreate reads its file as usual.
    if (createNew)
        Private::t_createNew = nullptr;
    // A derived form has to have a resource: when none is found up to TForm, the constructor's
    // caller gets EResNotFound with the class name.
    if (!createNew && ClassType() != TForm::ClassInfo() && ClassType() != TCustomForm::ClassInfo() &&
        !InitInheritedComponent(this, TForm::ClassInfo()))
        Private::ErrRes<EResNotFound>(Private::IDS_RES_NOT_FOUND, ClassName());
    TScrollingWinControl::AfterConstruction();
    Screen->AddForm_(this);
    // The handler's failure is shown; the form stays made.
    if (OnCreate) {
        try {
            OnCreate(this);
        } catch (...) {
            Application->HandleException(this);
        }
    }
}

void TCustomForm::BeforeDestruction()
{
    // No child outlives the client it lives in: the children go first, unasked.
    if (m_formStyle == fsMDIForm && m_clientHandle)
        platform::ShowWindow(m_clientHandle, platform::SW_HIDE); // activates no child meanwhile
    // The child at 0 is freed each time because the others move up. The guard is the number of
    // children at the start; it ends the loop even if a Free leaves its child in the list.
    if (m_formStyle == fsMDIForm)
        for (int guard = MDIChildCount(); guard > 0 && MDIChildCount() > 0; --guard)
            MDIChildren(0)->Free();
    MergeMenu_(false);
    // OnDestroy runs ahead of the inherited step. An exception from the handler is shown and does
    // not stop the destruction.
    if (OnDestroy) {
        try {
            OnDestroy(this);
        } catch (...) {
            Application->HandleException(this);
        }
    }
    TScrollingWinControl::BeforeDestruction();
}

void TCustomForm::Destroy()
{
    Screen->RemoveForm_(this);
    TScrollingWinControl::Destroy();
    // The record is looked at after the inherited Destroy, so that a focus change made on the way
    // cannot leave it pointing at this form. The form's address is compared, its content is not
    // read.
    TFocusRecord& record = FocusRecord();
    if (record.ActiveCustomForm == this)
        record.ActiveCustomForm = nullptr;
    if (record.FocusedForm == this)
        record.FocusedForm = nullptr;
}

// Answers whether freeing has to wait. True means that the form has been hidden and its release
// posted, so the caller must not delete it now.
bool TCustomForm::DeferFree_()
{
    // Set by CMRelease: the posted release has arrived, and this time the form really goes.
    if (m_releasing)
        return false;
    // A procedure of the form or of one of its controls still runs on the stack: the
    // form is hidden now and goes once that message is done.
    bool running = false;
    // The running controls may include null entries, which are skipped. A control counts when it
    // is the form itself or when its outermost parent is this form.
    for (TControl* c : Private::RunningControls_())
        if (c && (c == this || GetParentForm(c) == this))
            running = true;
    if (!running)
        return false;
    // The form leaves its owner now; otherwise the owner, if destroyed before the message arrives,
    // would delete it as well.
    if (TComponent* owner = Owner())
        owner->RemoveComponent(this);
    if (HandleAllocated())
        platform::ShowWindow(Handle(), platform::SW_HIDE);
    m_visible = false;
    Private::IdleWalkChanged_();
    Release();
    return true;
}

void TCustomForm::Release(TReleaseForm_)
{
    // Several calls post one message. A second CM_RELEASE could otherwise arrive for a form that
    // is already gone.
    if (m_releasePosted)
        return;
    m_releasePosted = true;
    // Posted and not sent: the handler that asked for the release returns to the message loop
    // before the form is freed.
    platform::PostMessageW(Handle(), CM_RELEASE, 0, 0);
}

void TCustomForm::CMRelease(TMessage&)
{
    // Has to be set before Free. The form is handling this very message, so DeferFree_ could find
    // it running and put the release off again, and with m_releasePosted still set no new message
    // would follow.
    m_releasing = true;
    Free();
}

// ---- the window --------------------------------------------------------------------------------

void TCustomForm::CreateParams(TCreateParams& params)
{
    TScrollingWinControl::CreateParams(params);
    // The form's styles go on after the inherited ones, since FormStyles also takes bits away,
    // WS_CHILD and WS_TABSTOP among them.
    FormStyles(m_borderStyle, m_borderIcons, m_formStyle, params.Style, params.ExStyle);
    params.Style |= platform::WS_CLIPCHILDREN;
    // With WS_CHILD gone, this window is the owner rather than a parent: the form stays above it
    // and is minimised along with it. The application's window serves when no other is set.
    params.WndParent = ParentWindow() ? ParentWindow() : Application->Handle();
}

void TCustomForm::CreateWnd()
{
    // The inherited call makes the window; the menu and the MDI client below need its handle.
    TScrollingWinControl::CreateWnd();
    // The new window takes the bar the last one had.
    if (m_menu)
        m_menu->SetWindowHandle(Handle());
    if (m_formStyle == fsMDIForm && !ComponentState().Contains(csDesigning))
        CreateClient_();
}

void TCustomForm::SetMenu(TMainMenu* value)
{
    if (value == m_menu)
        return;
    // The old menu is fully let go first: its notification is ended and, if there is a window, it
    // is taken off the bar.
    if (m_menu) {
        m_menu->RemoveFreeNotification(this);
        if (HandleAllocated())
            m_menu->SetWindowHandle(nullptr);
    }
    m_menu = value;
    if (!m_menu)
        return;
    // Makes the menu report its own destruction, upon which Notification clears m_menu. Without a
    // window the menu is just remembered, and CreateWnd attaches it later.
    m_menu->FreeNotification(this);
    if (HandleAllocated())
        m_menu->SetWindowHandle(Handle());
}

void TCustomForm::Notification(TComponent* component, TOperation operation)
{
    TScrollingWinControl::Notification(component, operation);
    // The menu is being destroyed, so the pointer is dropped without a call to it.
    if (operation == opRemove && component == m_menu)
        m_menu = nullptr;
    if (operation == opRemove && component == m_windowMenu) {
        // Cleared before the refresh, so that the refresh does not work on the item that is going
        // away.
        m_windowMenu = nullptr;
        RefreshMDIMenu_();
    }
    if (m_designer)
        m_designer->Notification(component, operation);
}

void TCustomForm::WndProc(TMessage& message)
{
    // The menu sees each message first. What it handles reaches neither the message handlers nor
    // the inherited procedure.
    if (m_menu && m_menu->ProcessMenuMessage(message))
        return;
    TScrollingWinControl::WndProc(message);
}

void TCustomForm::GetChildren(TGetChildProc proc, TComponent* root)
{
    TScrollingWinControl::GetChildren(proc, root);
    // Components without a parent, such as non-visual ones, are listed with the root that is being
    // written. A form inside another root gives its controls alone.
    if (root != this)
        return;
    for (int i = 0; i < ComponentCount(); ++i)
        if (!Components(i)->HasParent())
            proc(Components(i));
}

TRect TCustomForm::ClientRect()
{
    if (HandleAllocated())
        return TScrollingWinControl::ClientRect();
    ::DWORD style = 0;
    ::DWORD exStyle = 0;
    // Without a window the frame is computed from the styles. An empty rectangle grows to the
    // frame's size: if it became -8, -31, 8, 8, a form of 320 by 240 would have a client area of
    // 304 by 201. The lower limit of 0 covers forms smaller than their frame.
    FormStyles(m_borderStyle, m_borderIcons, m_formStyle, style, exStyle);
    platform::RECT r{0, 0, 0, 0};
    // A main menu will be the window's bar (an MDI child's merges into its frame's).
    platform::AdjustWindowRectEx(&r, style, m_menu && m_formStyle != fsMDIChild, exStyle);
    return TRect{0, 0, std::max(0, m_width - (r.right - r.left)), std::max(0, m_height - (r.bottom - r.top))};
}

void TCustomForm::SetClientWidth(int value)
{
    // The size is put aside while the file is read, because the border style that decides the
    // frame may come after it. Loaded applies it; a negative value means that nothing is waiting.
    if (ComponentState().Contains(csReading)) {
        m_clientWidth = value;
        return;
    }
    TControl::SetClientWidth(value);
}

void TCustomForm::SetClientHeight(int value)
{
    if (ComponentState().Contains(csReading)) {
        m_clientHeight = value;
        return;
    }
    TControl::SetClientHeight(value);
}

void TCustomForm::ApplyClientSize_()
{
    // The exchange sets the field back to -1 as it reads it, so a stored size is applied once and
    // a later call does not undo a resize.
    if (m_clientWidth >= 0)
        TControl::SetClientWidth(std::exchange(m_clientWidth, -1));
    if (m_clientHeight >= 0)
        TControl::SetClientHeight(std::exchange(m_clientHeight, -1));
}

void TCustomForm::Loaded()
{
    TScrollingWinControl::Loaded();
    // The border style read after the client size still decides the insets.
    ApplyClientSize_();
    // A file made for another screen scales its children to this one. Only the
    // resolution counts: the stored TextHeight is kept as it is (the substitute of
    // the designer's font need not measure the same).
    const int screen = Screen->PixelsPerInch();
    // A form made at 96 on a screen of 120 scales its children by 120/96, so a control 100 wide
    // becomes 125. Storing the screen's value afterwards keeps a second Loaded from scaling again.
    if (m_scaled && m_pixelsPerInch != screen) {
        for (int i = 0; i < ControlCount(); ++i)
            Controls(i)->ScaleBy(screen, m_pixelsPerInch);
        m_pixelsPerInch = screen;
    }
    // An MDI child is visible from its making.
    if (m_formStyle == fsMDIChild && !ComponentState().Contains(csDesigning)) {
        m_visible = true;
        Private::IdleWalkChanged_();
    }
    // Visible = True read from the file shows the form now that it is whole.
    if (m_visible && !ComponentState().Contains(csDesigning))
        Perform(CM_SHOWINGCHANGED, 0, 0);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle value)
{
    if (m_borderStyle == value)
        return;
    // Measured before m_borderStyle changes, because a form without a window works its client size
    // out from that field.
    const int clientWidth = ClientWidth();
    const int clientHeight = ClientHeight();
    m_borderStyle = value;
    // While the file is read, neither size is final; ApplyClientSize_ does this work later.
    if (ComponentState().Contains(csReading))
        return;
    // The new window is made with the old outer size, in which another frame leaves a different
    // client area. The two calls at the end give the client area its former size and let the outer
    // size change instead.
    RecreateWnd();
    SetBounds(m_left, m_top, m_width, m_height);
    TControl::SetClientWidth(clientWidth);
    TControl::SetClientHeight(clientHeight);
}

void TCustomForm::SetBorderIcons(TBorderIcons value)
{
    if (m_borderIcons == value)
        return;
    m_borderIcons = value;
    // The icons are window styles set in CreateParams, so the window is made again to show them.
    RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle value)
{
    if (m_formStyle == value)
        return;
    const TFormStyle old = m_formStyle;
    m_formStyle = value;
    // With no window yet, the stored style is enough: CreateParams reads it when the window is
    // made.
    if (!HandleAllocated())
        return;
    // Between fsNormal and fsStayOnTop just the topmost state differs, and the existing window can
    // change that in place. A switch to or from an MDI style needs a new window.
    const bool topmostOnly =
        (old == fsNormal || old == fsStayOnTop) && (value == fsNormal || value == fsStayOnTop);
    if (topmostOnly)
        platform::SetWindowPos(Handle(),
                               value == fsStayOnTop ? platform::HWND_TOPMOST : platform::HWND_NOTOPMOST, 0, 0,
                               0, 0, platform::SWP_NOMOVE | platform::SWP_NOSIZE | platform::SWP_NOACTIVATE);
    else
        RecreateWnd();
}

void TCustomForm::SetPixelsPerInch(int value)
{
    // Values of zero or less are ignored, because Loaded scales by this number as the divisor.
    if (value > 0)
        m_pixelsPerInch = value;
}

void TCustomForm::PaintWindow(platform::HDC dc)
{
    TScrollingWinControl::PaintWindow(dc);
    // The handler runs after the inherited painting, so what it draws lies on top.
    if (OnPaint)
        OnPaint(this);
}

// ---- closing -----------------------------------------------------------------------------------

bool TCustomForm::CloseQuery()
{
    // A frame closes only when every child agrees.
    if (m_formStyle == fsMDIForm)
        for (TForm* child : [this] {
                 // The children are copied into a list before they are asked, because an
                 // OnCloseQuery handler may open or close one and so shift the indexes. The first
                 // refusal ends the round and the frame's own handler is not called.
                 std::vector<TForm*> children;
                 for (int i = 0; i < MDIChildCount(); ++i)
                     children.push_back(MDIChildren(i));
                 return children;
             }())
            if (!child->CloseQuery())
                return false;
    // A form without a handler agrees to close.
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::DoClose(TCloseAction& action)
{
    // The handler may change the action by reference; without one, the caller's choice stands.
    if (OnClose)
        OnClose(this, action);
}

void TCustomForm::Close()
{
    // A modal form just gets mrCancel here. CloseQuery and OnClose are asked in CloseModal, so
    // that the questions do not come twice.
    if (m_formState.Contains(TFormStateFlag::fsModal)) {
        m_modalResult = mrCancel;
        return;
    }
    if (!CloseQuery())
        return;
    // The action is what OnClose finds and may change. For an MDI child it is caMinimize if the
    // form has that box, else caNone, so such a child stays open unless its handler says
    // otherwise.
    TCloseAction action = caHide;
    if (m_formStyle == fsMDIChild)
        action = m_borderIcons.Contains(biMinimize) ? caMinimize : caNone;
    DoClose(action);
    if (action == caNone)
        return;
    // An MDI child cannot hide: caHide minimises it.
    if (m_formStyle == fsMDIChild && action == caHide)
        action = caMinimize;
    // For the main form, anything but caNone ends the application, even caMinimize; the form is
    // not hidden or freed here.
    if (IsMainForm(this)) {
        Application->Terminate();
        return;
    }
    switch (action) {
    case caHide:
        Hide();
        break;
    case caMinimize:
        SetWindowState(wsMinimized);
        break;
    case caFree:
        // Released rather than freed at once, because Close is often called from an event handler
        // of this form that still has to return.
        Release();
        break;
    default:
        break;
    }
}

// Asks whether a modal form may really end. A refusal, by CloseQuery or by an action of caNone,
// sets m_modalResult back to mrNone, which means that the form goes on; otherwise the result stays
// as it was.
void TCustomForm::CloseModal()
{
    try {
        // caNone stands for a refusal by CloseQuery. Once that agrees, caHide becomes the default
        // offered to OnClose.
        TCloseAction action = caNone;
        if (CloseQuery()) {
            action = caHide;
            DoClose(action);
        }
        switch (action) {
        case caNone:
            m_modalResult = mrNone;
            break;
        case caFree:
            Release();
            break;
        default:
            break;
        }
    } catch (...) {
        // A handler that throws counts as a refusal: the result is reset first, then the error is
        // shown and the form stays open.
        m_modalResult = mrNone;
        Application->HandleException(this);
    }
}

void TCustomForm::WMClose(TMessage&)
{
    // Never the window's own destruction: the form decides.
    Close();
}

} // namespace Vcl
