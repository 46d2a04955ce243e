// The image view's tool bar: its flat buttons, their hints and what they do.
#include "platform/imaging/multiimage.h"

#include "img_toolbar_bitmaps.h"

#include <platform/vcl/forms.h>
#include <platform/vcl/vcl_hintwindow.h>
#include <platform/winuser.h>

#include <algorithm>

namespace Imaging {

using namespace Vcl;

namespace {

// Shows a row of buttons that drive one TPMultiImage. A button's ordinal in TILToolButton ties the
// parts together: it picks the image in m_images, the line in m_hints and the value held in m_hot
// and m_pressed. Places are not stored; ButtonRect works them out from the visible set, and
// painting, hit testing and hints go through it. A press is noted in MouseDown and carried out by
// MouseUp through Run_, once ButtonEnabled agrees. Bar and view point at each other, so attaching,
// detaching and destruction have to keep both ends in step.
constexpr const char* kButtonIdentifiers[] = {
    "tbPanZoom",       "tbZoomOut",       "tbZoomIn",       "tbBestFit",       "tbCenter",
    "tbPanZoomWindow", "tbZoomOutWindow", "tbZoomInWindow", "tbBestFitWindow", "tbCenterWindow",
    "tbResetZoom",     "tbCut",           "tbCopy",         "tbPaste",         "tbUndoPaste",
    "tbAnnotate",      "tbFlip",          "tbRotate90",     "tbRotate180",     "tbEffects"};
// Checks the number of names only. Two names swapped would still compile and give the wrong text
// for both values.
static_assert(std::size(kButtonIdentifiers) == kILToolButtonCount);
constexpr TTypeInfo kTILToolButtonTypeInfo = EnumType("TILToolButton", kButtonIdentifiers);

// Serves both as the constructor's starting set and as the declared default of VisibleButtons, so
// the two cannot drift apart. The starting width in the constructor counts these six by hand.
constexpr TILToolButtons kDefaultButtons = {tbPanZoom, tbZoomOut, tbZoomIn, tbBestFit, tbCenter, tbResetZoom};
// The buttons that act on the view.
constexpr TILToolButtons kWorkingButtons = kDefaultButtons;

// The default branch gives the other fourteen values an image too, so the image list has no gaps.
const Private::Glyph& GlyphOf(TILToolButton button)
{
    switch (button) {
    case tbPanZoom:
        return Private::kPanGlyph;
    case tbZoomOut:
        return Private::kZoomOutGlyph;
    case tbZoomIn:
        return Private::kZoomInGlyph;
    case tbBestFit:
        return Private::kBestFitGlyph;
    case tbCenter:
        return Private::kCenterGlyph;
    case tbResetZoom:
        return Private::kResetGlyph;
    default:
        return Private::kOtherGlyph;
    }
}

// The mask colour comes from the default branch, so '.' needs no case of its own, and a mistyped
// letter in a glyph turns into a transparent pixel.
TColor GlyphColour(char c)
{
    switch (c) {
    case 'X':
        return clBlack;
    case 'w':
        return clWhite;
    case 'b':
        return clNavy;
    case 'g':
        return clGray;
    default:
        return clFuchsia;
    }
}

} // namespace

const TTypeInfo kTILToolButtonsTypeInfo = SetType("TILToolButtons", kTILToolButtonTypeInfo);

// The tables are static, so the returned address stays valid, and they sit inside a member
// function so that they may name members whatever their access.
TClass TILMultiImageToolBar::ClassInfo()
{
    using T = TILMultiImageToolBar;
    namespace P = ControlProps;
    // In VCL streaming a value equal to its declared default is left out of the form. A new bar
    // therefore has to start with these same values, as the constructor does for the button set
    // and the colour.
    static constexpr TPropInfo kProperties[] = {
        P::Align,
        {"AutoSize", &kBooleanTypeInfo, Read<&TControl::AutoSize>, Write<&TControl::SetAutoSize>,
         Default(false)},
        {"Color", &kTColorTypeInfo, Read<&TControl::Color>, Write<&TControl::SetColor>, Default(clBtnFace),
         StoredBy<&TControl::IsColorStored_>},
        {"Flat", &kBooleanTypeInfo, Read<&T::Flat>, Write<&T::SetFlat>, Default(true)},
        {"Hints", &ClassTypeInfo<TStrings>, Read<&T::GetHints_>, Write<&T::SetHints>},
        {"MultiImage", &ClassTypeInfo<TPMultiImage>, Read<&T::MultiImage>, Write<&T::SetMultiImage>},
        P::ShowHint,
        {"VisibleButtons", &kTILToolButtonsTypeInfo, Read<&T::VisibleButtons>, Write<&T::SetVisibleButtons>,
         Default(kDefaultButtons)},
        P::Visible,
    };
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&T::CMHintShow>(CM_HINTSHOW),
        MessageHandler<&T::CMMouseLeave>(CM_MOUSELEAVE),
    };
    static constexpr TClassInfo kClass = {"TILMultiImageToolBar",
                                          &TCustomControl::ClassInfo,
                                          &ComponentFactory<TILMultiImageToolBar>,
                                          nullptr,
                                          {},
                                          kProperties,
                                          {},
                                          {},
                                          kMessages};
    return &kClass;
}

TClass TILMultiImageToolBar::ClassType() const
{
    return ClassInfo();
}

TILMultiImageToolBar::TILMultiImageToolBar(TComponent* owner)
    : TCustomControl(owner), m_visibleButtons(kDefaultButtons), m_hints(CreateOwned<TStringList>()),
      m_images(CreateOwned<TImageList>(nullptr))
{
    // Paint fills the whole client area, so nothing behind the bar needs drawing first.
    m_controlStyle.Include(csOpaque);
    SetColor(clBtnFace);
    m_hints->OnChange = TNotifyEvent(this, &TILMultiImageToolBar::HintsChanged_);
    // One image a button, in the order of TILToolButton.
    m_images->SetWidth(16);
    m_images->SetHeight(16);
    // One bitmap serves all the buttons, because each pass overwrites all of its 256 pixels.
    TBitmap glyph;
    glyph.SetSize(16, 16);
    for (int i = 0; i < kILToolButtonCount; ++i) {
        const Private::Glyph& rows = GlyphOf(TILToolButton(i));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                glyph.Canvas()->SetPixels(x, y, GlyphColour(rows[y][x]));
        // Hidden and idle buttons get an image as well. Leaving one out would shift the index of
        // each later button, and Paint would draw tbResetZoom, ordinal 10, with a neighbour's
        // image.
        m_images->AddMasked(&glyph, clFuchsia);
    }
    // The same size that CanAutoSize works out for the six default buttons.
    SetBounds(Left(), Top(), 6 * kButtonWidth, kButtonHeight);
}

TILMultiImageToolBar::~TILMultiImageToolBar()
{
    // The list lives on until after this body, so it is unhooked first and cannot call into a bar
    // that is being destroyed.
    m_hints->OnChange = nullptr;
    if (m_multiImage)
        std::erase(m_multiImage->m_toolBars, this);
}

// Null detaches the bar. The early return for the same view also keeps the bar from being entered
// twice in m_toolBars. The old view is left completely before the new one is stored.
void TILMultiImageToolBar::SetMultiImage(TPMultiImage* value)
{
    if (value == m_multiImage)
        return;
    if (m_multiImage) {
        std::erase(m_multiImage->m_toolBars, this);
        m_multiImage->RemoveFreeNotification(this);
    }
    m_multiImage = value;
    if (value) {
        value->m_toolBars.push_back(this);
        value->FreeNotification(this);
    }
    Invalidate();
}

// Other components' notices arrive here too, hence the comparison. With the pointer cleared,
// ButtonEnabled answers false and the buttons are drawn grey.
void TILMultiImageToolBar::Notification(TComponent* component, TOperation operation)
{
    TCustomControl::Notification(component, operation);
    if (operation == opRemove && component == m_multiImage) {
        std::erase(m_multiImage->m_toolBars, this);
        m_multiImage = nullptr;
        Invalidate();
    }
}

void TILMultiImageToolBar::SetVisibleButtons(TILToolButtons value)
{
    if (value == m_visibleButtons)
        return;
    m_visibleButtons = value;
    // Buttons may have moved or gone, so an ordinal noted under the old layout no longer says what
    // is under the pointer.
    m_hot = m_pressed = -1;
    AdjustSize();
    Invalidate();
}

void TILMultiImageToolBar::SetFlat(bool value)
{
    if (value != m_flat) {
        m_flat = value;
        Invalidate();
    }
}

void TILMultiImageToolBar::HintsChanged_(TObject*)
{
    Application->CancelHint(); // a hint shown goes, the next one reads the new line
}

// The proposed size is ignored: the width follows from the number of visible buttons, and an empty
// set gives width 0.
bool TILMultiImageToolBar::CanAutoSize(int& newWidth, int& newHeight)
{
    int count = 0;
    for (int i = 0; i < kILToolButtonCount; ++i)
        count += m_visibleButtons.Contains(TILToolButton(i)) ? 1 : 0;
    newWidth = count * kButtonWidth;
    newHeight = kButtonHeight;
    return true;
}

// Visible buttons close up to the left. In the default set five visible ones precede tbResetZoom,
// so it starts at 5 * kButtonWidth although its ordinal is 10. A hidden button gets an empty
// rectangle.
TRect TILMultiImageToolBar::ButtonRect(TILToolButton button)
{
    if (!m_visibleButtons.Contains(button))
        return {};
    int left = 0;
    for (int i = 0; i < int(button); ++i)
        left += m_visibleButtons.Contains(TILToolButton(i)) ? kButtonWidth : 0;
    return Rect(left, 0, left + kButtonWidth, kButtonHeight);
}

// Returns the ordinal, not the place in the row, or -1. The right edge is exclusive, so x ==
// kButtonWidth is already the second button, and a hidden button's empty rectangle matches no x.
int TILMultiImageToolBar::ButtonAt(int x, int y)
{
    if (y < 0 || y >= kButtonHeight || x < 0)
        return -1;
    for (int i = 0; i < kILToolButtonCount; ++i) {
        const TRect r = ButtonRect(TILToolButton(i));
        if (x >= r.left && x < r.right)
            return i;
    }
    return -1;
}

// True implies that m_multiImage is set; Paint and Run_ use the view without testing it again. A
// visible button outside kWorkingButtons stays grey and takes no clicks.
bool TILMultiImageToolBar::ButtonEnabled(TILToolButton button)
{
    return Enabled() && kWorkingButtons.Contains(button) && m_multiImage && !m_multiImage->Empty();
}

// Call only after ButtonEnabled has said yes, since the view is used unchecked.
void TILMultiImageToolBar::Run_(TILToolButton button)
{
    TPMultiImage* view = m_multiImage;
    switch (button) {
    case tbPanZoom:
        // The panning state is kept in the view alone; Paint reads it back to draw the button
        // sunken.
        view->SetPanMode(!view->PanMode());
        break;
    case tbZoomOut:
        view->ZoomOut();
        break;
    case tbZoomIn:
        view->ZoomIn();
        break;
    case tbBestFit:
        // Switches best fit on and does not toggle it, so a second click asks for the same again.
        view->SetBestFit(true);
        break;
    case tbCenter:
        view->CenterImage();
        break;
    case tbResetZoom:
        view->ResetZoom();
        break;
    default:
        break;
    }
    Invalidate();
}

void TILMultiImageToolBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    const int at = ButtonAt(x, y);
    // Only notes the press; the command waits for the release.
    if (button == mbLeft && at >= 0 && ButtonEnabled(TILToolButton(at))) {
        m_pressed = at;
        Invalidate();
    }
}

void TILMultiImageToolBar::MouseMove(TShiftState shift, int x, int y)
{
    TCustomControl::MouseMove(shift, x, y);
    const int at = ButtonAt(x, y);
    if (at != m_hot) {
        // The button's line is the control's hint while the pointer is on it; a hint
        // shown goes once the pointer leaves its button (its CursorRect).
        m_hot = at;
        // Lines go by ordinal, whichever buttons are hidden. The list may be shorter than the set,
        // and a button past its end gets an empty hint.
        SetHint(at >= 0 && at < m_hints->Count() ? m_hints->Strings(at) : AnsiString());
        Invalidate();
    }
}

void TILMultiImageToolBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // Taken and cleared before Run_, so a repaint during the command does not show the button as
    // still held.
    const int pressed = std::exchange(m_pressed, -1);
    if (button == mbLeft && pressed >= 0) {
        Invalidate();
        // Sliding off before the release cancels the click. The state is asked again because it
        // may have changed since the press.
        if (ButtonAt(x, y) == pressed && ButtonEnabled(TILToolButton(pressed)))
            Run_(TILToolButton(pressed));
    }
    TCustomControl::MouseUp(button, shift, x, y);
}

// No further MouseMove tells the bar that the pointer has gone, so without this the last button
// would stay raised. m_pressed is kept: coming back with the mouse button still down can finish
// the click.
void TILMultiImageToolBar::CMMouseLeave(TMessage& message)
{
    if (m_hot >= 0) {
        m_hot = -1;
        SetHint(AnsiString());
        Invalidate();
    }
    message.Result = 0;
}

// A nonzero result suppresses the hint. The text is looked up for the position in the message and
// does not depend on what MouseMove last set.
void TILMultiImageToolBar::CMHintShow(TMessage& message)
{
    auto* info = reinterpret_cast<THintInfo*>(message.LParam);
    const int at = ButtonAt(info->CursorPos.x, info->CursorPos.y);
    if (at < 0 || at >= m_hints->Count() || m_hints->Strings(at).IsEmpty()) {
        message.Result = 1; // no button, or one without a hint
        return;
    }
    info->HintStr = m_hints->Strings(at);
    // Leaving the button ends its hint.
    info->CursorRect = ButtonRect(TILToolButton(at));
    message.Result = 0;
}

// Each button: the face in Color; a flat button's edge only while the pointer is on
// it (raised) or it is down (sunken: pressed, or pan/zoom while panning); the image
// at (4, 3) inside the button, greyed when disabled, one pixel down and right while down.
void TILMultiImageToolBar::Paint()
{
    TCanvas* canvas = Canvas();
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(ClientRect());
    platform::HDC dc = canvas->Handle();
    for (int i = 0; i < kILToolButtonCount; ++i) {
        const auto button = TILToolButton(i);
        if (!m_visibleButtons.Contains(button))
            continue;
        TRect r = ButtonRect(button);
        const bool enabled = ButtonEnabled(button);
        // enabled has to come first, as it guarantees the view that PanMode is asked of.
        const bool down = enabled && (m_pressed == i || (button == tbPanZoom && m_multiImage->PanMode()));
        const bool hot = enabled && m_hot == i;
        if (down)
            platform::DrawEdge(dc, &r, platform::BDR_SUNKENOUTER, platform::BF_RECT);
        else if (hot || !m_flat)
            platform::DrawEdge(dc, &r, platform::BDR_RAISEDINNER, platform::BF_RECT);
        // DrawEdge leaves r unchanged without BF_ADJUST, so the offsets count from the button's
        // own corner: (4, 3) at rest, (5, 4) while down.
        const int shift = down ? 1 : 0;
        m_images->Draw(canvas, r.left + 4 + shift, r.top + 3 + shift, i, enabled);
    }
}

} // namespace Imaging
