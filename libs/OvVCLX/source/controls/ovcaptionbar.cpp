/*
 * Draws a window caption as a VCL control with optional caption buttons, and lets the mouse press
 * those buttons or drag the surrounding form. TOvCustomCaptionBar holds the behaviour and
 * TOvCaptionBar publishes its properties. The setters store a value and call Invalidate; Paint
 * later reads the members and draws from them. GetButtonRect is the shared source of button
 * geometry for painting, invalidation and hit testing, while m_PressedButtons carries the pushed
 * look from the mouse methods to Paint. Flash toggles the Active state through a timer that the
 * constructor binds and the destructor unbinds.
 */
#include "ovcaptionbar.h"

#include <Faulter_Errors.h>

#include <platform/gdi.h>
#include <platform/vcl/vcl_classinfo.h>
#include <platform/vcl/vcl_forms.h>
#include <platform/vcl/vcl_messages.h>
#include <platform/vcl/vcl_registry.h>
#include <platform/winuser.h>

namespace orvBasePkg {

namespace {

constexpr const char* kModule = "ovcaptionbar";

// The order here is the layout: GetButtonRect counts from the right edge, so cbbClose sits
// rightmost and later buttons follow to its left.
constexpr OvCaptionBarButton kAllButtons[] = {cbbClose, cbbHelp, cbbMaximize, cbbRestore, cbbMinimize};
// The frame-control state of each button, in the order of the enumeration.
constexpr UINT kButtonStates[] = {platform::DFCS_CAPTIONCLOSE, platform::DFCS_CAPTIONHELP,
                                  platform::DFCS_CAPTIONMAX, platform::DFCS_CAPTIONRESTORE,
                                  platform::DFCS_CAPTIONMIN};

// Flash inverts Active at once and then waits for five ticks of 200 ms: four more inversions and a
// final restore, about one second in all. A bar that starts active goes off, on, off, on, off and
// then on again.
constexpr int kFlashTicks = 5;
constexpr std::int64_t kFlashIntervalMs = 200;

// Identifiers pair with enumerators by position, so reordering an enumeration means reordering its
// list here too.
constexpr const char* kKindIdentifiers[] = {"cbkFormCaption", "cbkPanelCaption"};
constexpr const char* kStyleIdentifiers[] = {"cbsNormal", "cbsToolWin"};
constexpr const char* kButtonIdentifiers[] = {"cbbClose", "cbbHelp", "cbbMaximize", "cbbRestore",
                                              "cbbMinimize"};

} // namespace

const Vcl::TTypeInfo kOvCaptionBarKindTypeInfo = Vcl::EnumType("OvCaptionBarKind", kKindIdentifiers);
const Vcl::TTypeInfo kOvCaptionBarStyleTypeInfo = Vcl::EnumType("OvCaptionBarStyle", kStyleIdentifiers);
const Vcl::TTypeInfo kOvCaptionBarButtonTypeInfo = Vcl::EnumType("OvCaptionBarButton", kButtonIdentifiers);
// Built from the button type above, which must be initialized first; within one source file that
// follows the order of definition.
const Vcl::TTypeInfo kOvCaptionBarButtonsTypeInfo =
    Vcl::SetType("OvCaptionBarButtons", kOvCaptionBarButtonTypeInfo);
const Vcl::TTypeInfo kTCaptionBarButtonClickEventTypeInfo =
    Vcl::MethodType<TCaptionBarButtonClickEvent>("TCaptionBarButtonClickEvent");

// ---- class records ----------------------------------------------------------------------

Vcl::TClass TOvCustomCaptionBar::ClassInfo()
{
    static constexpr Vcl::TMessageEntry kMessages[] = {
        Vcl::MessageHandler<&TOvCustomCaptionBar::WMEraseBkgnd>(platform::WM_ERASEBKGND),
        Vcl::MessageHandler<&TOvCustomCaptionBar::CMTextChanged>(Vcl::CM_TEXTCHANGED),
    };
    static constexpr Vcl::TClassInfo kClass = {
        "TOvCustomCaptionBar", &Vcl::TCustomControl::ClassInfo, nullptr, nullptr, {}, {}, {}, {}, kMessages};
    return &kClass;
}

Vcl::TClass TOvCustomCaptionBar::ClassType() const
{
    return ClassInfo();
}

Vcl::TClass TOvCaptionBar::ClassInfo()
{
    namespace P = Vcl::ControlProps;
    using Vcl::Default;
    using Vcl::Read;
    using Vcl::Write;
    using C = TOvCustomCaptionBar;
    // Default(...) only marks the value that streaming may leave out; it sets nothing. It
    // therefore has to equal what a new bar starts with, such as alTop and AutoSize true from
    // AfterConstruction, or an omitted property would come back with a different value.
    static constexpr Vcl::TPropInfo kProperties[] = {
        {"Active", &Vcl::kBooleanTypeInfo, Read<&C::GetActive>, Write<&C::SetActive>, Default(true)},
        {"Align", &Vcl::kTAlignTypeInfo, Read<&Vcl::TControl::Align>, Write<&Vcl::TControl::SetAlign>,
         Default(Vcl::alTop)},
        {"AutoSize", &Vcl::kBooleanTypeInfo, Read<&Vcl::TControl::AutoSize>,
         Write<&Vcl::TControl::SetAutoSize>, Default(true)},
        {"Buttons", &kOvCaptionBarButtonsTypeInfo, Read<&C::GetButtons>, Write<&C::SetButtons>,
         Default(OvCaptionBarButtons{})},
        {"Caption", &Vcl::kAnsiStringTypeInfo, Read<&Vcl::TControl::GetCaption_>,
         Write<&Vcl::TControl::SetText>, Vcl::NoDefault, Vcl::StoredBy<&C::IsCaptionStored>},
        {"DragParentForm", &Vcl::kBooleanTypeInfo, Read<&C::GetDragParentForm>, Write<&C::SetDragParentForm>,
         Default(false)},
        {"GradientFill", &Vcl::kBooleanTypeInfo, Read<&C::GetGradientFill>, Write<&C::SetGradientFill>,
         Default(true)},
        {"Kind", &kOvCaptionBarKindTypeInfo, Read<&C::GetKind>, Write<&C::SetKind>, Default(cbkFormCaption)},
        P::PopupMenu,
        {"Style", &kOvCaptionBarStyleTypeInfo, Read<&C::GetStyle>, Write<&C::SetStyle>, Default(cbsNormal)},
        P::Visible,
        {"OnButtonClick", &kTCaptionBarButtonClickEventTypeInfo, Read<&C::OnButtonClick>,
         Write<&C::OnButtonClick>},
        P::OnClick,
        P::OnDblClick,
        P::OnMouseDown,
        P::OnMouseUp,
    };
    static constexpr Vcl::TClassInfo kClass = {
        "TOvCaptionBar", &TOvCustomCaptionBar::ClassInfo, &Vcl::ComponentFactory<TOvCaptionBar>, nullptr, {},
        kProperties};
    return &kClass;
}

Vcl::TClass TOvCaptionBar::ClassType() const
{
    return ClassInfo();
}

// ---- life ------------------------------------------------------------------------------

TOvCustomCaptionBar::TOvCustomCaptionBar(Vcl::TComponent* Owner)
    : Vcl::TCustomControl(Owner), m_pFlashTimer(Loomer::CreateTimer())
{
    // The timer is only bound here. Flash sets its interval and enables it.
    Loomer::TimerHandler handler;
    handler.Bind<TOvCustomCaptionBar, &TOvCustomCaptionBar::FlashTimer_Timer>(this);
    m_pFlashTimer->SetOnTimer(handler);
}

TOvCustomCaptionBar::~TOvCustomCaptionBar()
{
    // No tick may reach a bar being torn down.
    m_pFlashTimer->SetEnabled(false);
    // The handler holds this bar's address, so it is cleared before the reference is released; a
    // timer kept alive by another holder then has nothing to call.
    m_pFlashTimer->SetOnTimer(Loomer::TimerHandler());
    m_pFlashTimer.Reset();
}

TOvCaptionBar::TOvCaptionBar(Vcl::TComponent* Owner) : TOvCustomCaptionBar(Owner) {}

void TOvCustomCaptionBar::AfterConstruction()
{
    Vcl::TCustomControl::AfterConstruction();
    SetParentColor(false);
    // csOpaque tells the VCL that the control covers its whole client area itself, which matches
    // WMEraseBkgnd skipping the erase.
    SetControlStyle(ControlStyle() + Vcl::TControlStyle{Vcl::csOpaque});
    SetDragMode(Vcl::dmManual);
    SetHeight(GetFixedHeight());
    SetAlign(Vcl::alTop);
    SetAutoSize(true);
}

void TOvCustomCaptionBar::SetName(const Vcl::AnsiString& name)
{
    // Compared before the base call, because afterwards Name() is already the new one. A bar named
    // Bar1 with caption Bar1 takes the caption Bar2 when renamed to Bar2; a caption of Orders
    // stays.
    const bool captionIsName = Text() == Name();
    Vcl::TCustomControl::SetName(name);
    if (captionIsName)
        SetText(name);
}

bool TOvCustomCaptionBar::IsCaptionStored()
{
    // A caption equal to the name can be left out of the form file, since SetName produces it
    // again when the name is set.
    return Text() != Name();
}

// ---- size ------------------------------------------------------------------------------

int TOvCustomCaptionBar::GetFixedHeight() const
{
    switch (m_Style) {
    case cbsToolWin:
        return platform::GetSystemMetrics(platform::SM_CYSMCAPTION);
    case cbsNormal:
        return platform::GetSystemMetrics(platform::SM_CYCAPTION);
    }
    Faulter::ThrowAssertException("Style == cbsNormal || Style == cbsToolWin", kModule, __LINE__);
}

// Fixes the bar's thickness and leaves its length alone. For no, top or bottom alignment the
// thickness is the height; for the other alignments the same system metric is applied to the
// width.
bool TOvCustomCaptionBar::CanAutoSize(int& newWidth, int& newHeight)
{
    switch (Align()) {
    case Vcl::alNone:
    case Vcl::alTop:
    case Vcl::alBottom:
        newHeight = GetFixedHeight();
        break;
    default:
        newWidth = GetFixedHeight();
        break;
    }
    return true;
}

void TOvCustomCaptionBar::CreateWnd()
{
    Vcl::TCustomControl::CreateWnd();
    // The current bounds go through SetBounds again now that the window exists, so they change
    // only where the sizing rules adjust them.
    SetBounds(Left(), Top(), Width(), Height());
}

// ---- properties ------------------------------------------------------------------------

void TOvCustomCaptionBar::SetActive(bool value)
{
    if (value == m_bActive)
        return;
    m_bActive = value;
    Invalidate();
}

void TOvCustomCaptionBar::SetGradientFill(bool value)
{
    if (value == m_bGradientFill)
        return;
    m_bGradientFill = value;
    Invalidate();
}

void TOvCustomCaptionBar::SetButtons(OvCaptionBarButtons value)
{
    if (value == m_Buttons)
        return;
    m_Buttons = value;
    Invalidate();
}

void TOvCustomCaptionBar::SetKind(OvCaptionBarKind value)
{
    if (value < cbkFormCaption || value > cbkPanelCaption)
        Faulter::ThrowAssertException("value >= cbkFormCaption && value <= cbkPanelCaption", kModule,
                                      __LINE__);
    if (value == m_Kind)
        return;
    m_Kind = value;
    Invalidate();
}

void TOvCustomCaptionBar::SetStyle(OvCaptionBarStyle value)
{
    if (value < cbsNormal || value > cbsToolWin)
        Faulter::ThrowAssertException("value >= cbsNormal && value <= cbsToolWin", kModule, __LINE__);
    if (value == m_Style)
        return;
    m_Style = value;
    Invalidate();
    // The size rules run again for the new height.
    SetAutoSize(!AutoSize());
    // The second flip brings AutoSize back to its starting value. Whichever value it had, one of
    // the two calls switches it on, and that is the one that applies the new height.
    SetAutoSize(!AutoSize());
}

// ---- painting --------------------------------------------------------------------------

void TOvCustomCaptionBar::Paint()
{
    UINT flags = platform::DC_TEXT;
    if (m_bActive)
        flags |= platform::DC_ACTIVE;
    if (m_bGradientFill)
        flags |= platform::DC_GRADIENT;
    if (m_Style == cbsToolWin)
        flags |= platform::DC_SMALLCAP;
    if (m_Kind == cbkPanelCaption)
        flags |= platform::DC_INBUTTON;
    const platform::HDC dc = Canvas()->Handle();
    const Vcl::TRect client = ClientRect();
    // The caption goes first because it fills the client rectangle; the buttons are then drawn on
    // top of it.
    platform::DrawCaption(Handle(), dc, &client, flags);
    for (const OvCaptionBarButton button : kAllButtons) {
        Paneler::Rect rect;
        if (!GetButtonRect(button, rect))
            continue;
        // The enumerator is used directly as an index, so kButtonStates must have an entry for
        // each button in enumeration order.
        UINT state = kButtonStates[button];
        if (m_PressedButtons.Contains(button))
            state |= platform::DFCS_PUSHED;
        platform::DrawFrameControl(dc, &rect, platform::DFC_CAPTION, state);
    }
}

void TOvCustomCaptionBar::WMEraseBkgnd(Vcl::TMessage& Message)
{
    // A nonzero result tells Windows that the background is dealt with. Paint covers the area
    // anyway, and erasing first would flicker.
    Message.Result = 1;
}

void TOvCustomCaptionBar::CMTextChanged(Vcl::TMessage& Message)
{
    // ClassInfo() names this class statically. ClassType() would give the derived class for a
    // TOvCaptionBar, whose ancestor lookup would lead back to this handler.
    Inherited(ClassInfo(), Message);
    Invalidate();
}

// Places a square button at the right end and shifts it left past each shown button that precedes
// it in kAllButtons. With a 200 by 20 client area the inner area is 2..198 by 2..18, so s is 16:
// the first shown button spans 182..198, the second 165..181, the third 148..164. Hidden buttons
// leave no gap. For a hidden button the result is false and rect is left untouched.
bool TOvCustomCaptionBar::GetButtonRect(OvCaptionBarButton button, Paneler::Rect& rect)
{
    if (!m_Buttons.Contains(button))
        return false;
    Paneler::Rect area(ClientRect());
    area.Inflate(-2, -2);
    const int s = area._GetHeight();
    rect = Paneler::Rect(0, 0, s, s);
    rect.Align(area, Paneler::hRight, Paneler::vCenter);
    for (const OvCaptionBarButton earlier : kAllButtons) {
        if (earlier == button)
            break;
        if (m_Buttons.Contains(earlier))
            rect.Offset(-(s + 1), 0);
    }
    return true;
}

void TOvCustomCaptionBar::InvalidateButton(OvCaptionBarButton button)
{
    // HandleAllocated is asked first because reading Handle() on a VCL control creates the window
    // when there is none.
    Paneler::Rect rect;
    if (HandleAllocated() && GetButtonRect(button, rect))
        platform::InvalidateRect(Handle(), &rect, false);
}

// ---- the mouse -------------------------------------------------------------------------

bool TOvCustomCaptionBar::TrackMouseDown(int X, int Y)
{
    // Brings m_PressedButtons in line with the mouse position, and serves both the press and later
    // moves: sliding off a button releases its look, sliding back pushes it in again. The result
    // is true only if this call pushed a button in, which MouseDown uses to decide against
    // dragging.
    bool pressed = false;
    for (const OvCaptionBarButton button : kAllButtons) {
        Paneler::Rect rect;
        const bool over = GetButtonRect(button, rect) && rect.Contains(platform::POINT{X, Y});
        if (over && !m_PressedButtons.Contains(button)) {
            m_PressedButtons.Include(button);
            InvalidateButton(button);
            pressed = true;
        } else if (!over && m_PressedButtons.Contains(button)) {
            m_PressedButtons.Exclude(button);
            // GetButtonRect filled rect only if the button is shown, so a pressed button since
            // removed from m_Buttons has no area to repaint.
            if (HandleAllocated() && m_Buttons.Contains(button))
                platform::InvalidateRect(Handle(), &rect, false);
        }
    }
    return pressed;
}

bool TOvCustomCaptionBar::TrackMouseUp(int X, int Y)
{
    // The pushed look is cleared before the event fires, so a handler that repaints or opens a
    // dialog shows no button stuck down. The release position picks the button: press Close, slide
    // onto Help, release, and OnButtonClick receives cbbHelp.
    m_PressedButtons = {};
    for (const OvCaptionBarButton button : kAllButtons)
        InvalidateButton(button);
    for (const OvCaptionBarButton button : kAllButtons) {
        Paneler::Rect rect;
        if (GetButtonRect(button, rect) && rect.Contains(platform::POINT{X, Y})) {
            if (OnButtonClick)
                OnButtonClick(this, button);
            return true;
        }
    }
    return false;
}

void TOvCustomCaptionBar::MouseDown(Vcl::TMouseButton Button, Vcl::TShiftState Shift, int X, int Y)
{
    m_bTracking = true;
    Vcl::TCustomControl::MouseDown(Button, Shift, X, Y);
    if (TrackMouseDown(X, Y) || !m_bDragParentForm)
        return;
    for (Vcl::TWinControl* parent = Parent(); parent; parent = parent->Parent()) {
        if (auto* form = dynamic_cast<Vcl::TCustomForm*>(parent)) {
            // With false as the first argument the drag starts only after the mouse has moved by
            // the threshold, so a plain click does not move the form. Tracking ends here so that
            // moves during the drag push no buttons.
            form->BeginDrag(false, Vcl::Mouse->DragThreshold());
            m_bTracking = false;
            return;
        }
    }
}

void TOvCustomCaptionBar::MouseMove(Vcl::TShiftState Shift, int X, int Y)
{
    Vcl::TCustomControl::MouseMove(Shift, X, Y);
    if (m_bTracking)
        TrackMouseDown(X, Y);
}

void TOvCustomCaptionBar::MouseUp(Vcl::TMouseButton Button, Vcl::TShiftState Shift, int X, int Y)
{
    m_bTracking = false;
    Vcl::TCustomControl::MouseUp(Button, Shift, X, Y);
    TrackMouseUp(X, Y);
}

// ---- flashing --------------------------------------------------------------------------

void TOvCustomCaptionBar::Flash()
{
    // Stopping the timer first keeps a tick of an earlier flash from using up the new count.
    m_pFlashTimer->SetEnabled(false);
    m_nFlashCount = kFlashTicks;
    m_bFlashSavedActive = m_bActive;
    SetActive(!m_bActive);
    m_pFlashTimer->SetInterval(Chronel::TimeSpan(kFlashIntervalMs * Chronel::TimeSpan::kTicksPerMillisecond));
    m_pFlashTimer->SetEnabled(true);
}

void TOvCustomCaptionBar::FlashTimer_Timer(Loomer::ITimer*)
{
    // Counts 5 down to 0. The last tick puts back the saved state instead of inverting, so the
    // result does not depend on whether kFlashTicks is odd or even.
    if (--m_nFlashCount <= 0) {
        m_pFlashTimer->SetEnabled(false);
        SetActive(m_bFlashSavedActive);
    } else {
        SetActive(!m_bActive);
    }
}

namespace {
struct PaletteRegistration
{
    // Runs during static initialization of the library, so the component is registered without an
    // explicit call.
    PaletteRegistration() { Vcl::RegisterComponents("orv Std", {TOvCaptionBar::ClassInfo()}); }
} const kPaletteRegistration;
} // namespace

} // namespace orvBasePkg
