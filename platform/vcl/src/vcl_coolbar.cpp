// TCoolBar, TCoolBands and TCoolBand.
#include "platform/vcl/vcl_coolbar.h"

#include "vcl_textmeasure.h"

#include <platform/codepage.h>
#include <platform/winuser.h>

#include <algorithm>
#include <vector>

namespace Vcl {

using Private::TextMeasure;

namespace {
constexpr int kGripper = 6;     // a movable band's gripper
// A tallest band of 25 makes a line of 29. As controls start 2 below the line's top, the tallest
// one also has 2 pixels free beneath it.
constexpr int kLinePadding = 4; // a line beyond its tallest band
constexpr int kControlTop = 2;  // a control below its line's top
constexpr int kSeparator = 2;   // the etched line between lines with bsSingle
constexpr int kTextGap = 4;     // a band's text beyond its width
constexpr int kImageGap = 3;    // after a band's image
} // namespace

// ---- TCoolBand -------------------------------------------------------------------------

TClass TCoolBand::ClassInfo()
{
    using S = TCoolBand;
    static constexpr TPropInfo kProperties[] = {
        {"Break", &kBooleanTypeInfo, Read<&S::Break>, Write<&S::SetBreak>, Vcl::Default(true)},
        {"Color", &kTColorTypeInfo, Read<&S::Color>, Write<&S::SetColor>, Vcl::Default(clBtnFace)},
        {"Control", &ClassTypeInfo<TControl>, Read<&S::Control>, Write<&S::SetControl>},
        {"FixedSize", &kBooleanTypeInfo, Read<&S::FixedSize>, Write<&S::SetFixedSize>, Vcl::Default(false)},
        {"ImageIndex", &kIntegerTypeInfo, Read<&S::ImageIndex>, Write<&S::SetImageIndex>, Vcl::Default(-1)},
        {"MinHeight", &kIntegerTypeInfo, Read<&S::MinHeight>, Write<&S::SetMinHeight>, Vcl::Default(25)},
        {"MinWidth", &kIntegerTypeInfo, Read<&S::MinWidth>, Write<&S::SetMinWidth>, Vcl::Default(0)},
        {"Text", &kAnsiStringTypeInfo, Read<&S::Text>, Write<&S::SetText>},
        {"Visible", &kBooleanTypeInfo, Read<&S::Visible>, Write<&S::SetVisible>, Vcl::Default(true)},
        {"Width", &kIntegerTypeInfo, Read<&S::Width>, Write<&S::SetWidth>},
    };
    static constexpr TClassInfo kClass = {
        "TCoolBand", &TCollectionItem::ClassInfo, nullptr, &ItemFactory<TCoolBand>, {}, kProperties};
    return &kClass;
}

TClass TCoolBand::ClassType() const
{
    return ClassInfo();
}

TCoolBand::TCoolBand(TCollection* collection) : TCollectionItem(collection) {}

TCoolBand::~TCoolBand() = default;

// Finds the bar through the owning collection. A band outside a TCoolBands gets null, and
// SetControl then just stores its control without touching a parent.
TCoolBar* TCoolBand::Bar_() const
{
    auto* bands = dynamic_cast<TCoolBands*>(Collection());
    return bands ? static_cast<TCoolBar*>(bands->GetOwner()) : nullptr;
}

void TCoolBand::SetControl(TControl* value)
{
    if (value == m_control)
        return;
    TCoolBar* bar = Bar_();
    // A control has one band: another band holding it lets it go.
    if (value && bar)
        if (TCoolBand* other = bar->Bands()->FindBand(value))
            other->m_control = nullptr;
    // Stored before SetParent, because taking in a child can lay out the bar, and the layout
    // should already find the control in this band. The band's former control is not given another
    // parent.
    m_control = value;
    if (value && bar) {
        // Asks for the bar's Notification to be called when the control is destroyed, which is
        // where the band drops its pointer.
        value->FreeNotification(bar);
        if (value->Parent() != bar)
            value->SetParent(bar);
    }
    Changed(true);
}

void TCoolBand::SetText(const AnsiString& value)
{
    if (value == m_text)
        return;
    m_text = value;
    Changed(true);
}

void TCoolBand::SetMinHeight(int value)
{
    if (value == m_minHeight)
        return;
    m_minHeight = value;
    Changed(true);
}

void TCoolBand::SetMinWidth(int value)
{
    if (value == m_minWidth)
        return;
    m_minWidth = value;
    Changed(true);
}

void TCoolBand::SetWidth(int value)
{
    if (value == m_width)
        return;
    m_width = value;
    Changed(true);
}

void TCoolBand::SetBreak(bool value)
{
    if (value == m_break)
        return;
    m_break = value;
    Changed(true);
}

void TCoolBand::SetFixedSize(bool value)
{
    if (value == m_fixedSize)
        return;
    m_fixedSize = value;
    Changed(true);
}

void TCoolBand::SetVisible(bool value)
{
    if (value == m_visible)
        return;
    m_visible = value;
    // Layout_ passes over hidden bands and leaves their controls where they were, so the control
    // has to be hidden along with its band.
    if (m_control)
        m_control->SetVisible(value);
    Changed(true);
}

void TCoolBand::SetImageIndex(int value)
{
    if (value == m_imageIndex)
        return;
    m_imageIndex = value;
    Changed(true);
}

void TCoolBand::SetColor(TColor value)
{
    if (value == m_color)
        return;
    m_color = value;
    Changed(false);
}

void TCoolBand::Assign(TPersistent* source)
{
    if (auto* band = dynamic_cast<TCoolBand*>(source)) {
        // The fields are copied directly, since going through the setters would report a change
        // for each one. SetControl comes last and moves the control: a source band in the same bar
        // loses it to this one.
        m_text = band->m_text;
        m_minHeight = band->m_minHeight;
        m_minWidth = band->m_minWidth;
        m_width = band->m_width;
        m_break = band->m_break;
        m_fixedSize = band->m_fixedSize;
        m_visible = band->m_visible;
        m_imageIndex = band->m_imageIndex;
        m_color = band->m_color;
        SetControl(band->m_control);
        return;
    }
    TCollectionItem::Assign(source);
}

// ---- TCoolBands ------------------------------------------------------------------------

TClass TCoolBands::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TCoolBands", &TOwnedCollection::ClassInfo};
    return &kClass;
}

TClass TCoolBands::ClassType() const
{
    return ClassInfo();
}

TCoolBands::TCoolBands(TCoolBar* bar) : TOwnedCollection(bar, TCoolBand::ClassInfo()), m_bar(bar) {}

// Searches in band order and returns null if no band holds the control. Passing null would find
// the first band without a control, so SetControl asks only about real ones.
TCoolBand* TCoolBands::FindBand(TControl* control) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Control() == control)
            return Items(i);
    return nullptr;
}

// Lays out the whole bar whichever band changed, because one band's width or Break can move those
// after it. Layout_ also invalidates, so this covers changes that need only a repaint.
void TCoolBands::Update(TCollectionItem*)
{
    m_bar->Layout_();
}

// ---- TCoolBar --------------------------------------------------------------------------

TClass TCoolBar::ClassInfo()
{
    namespace P = ControlProps;
    using S = TCoolBar;
    static constexpr TPropInfo kProperties[] = {
        P::AlignTop,
        P::Anchors,
        {"AutoSize", &kBooleanTypeInfo, Read<&S::AutoSize>, Write<&S::SetAutoSize>, Vcl::Default(false)},
        {"BandBorderStyle", &kTBorderStyleTypeInfo, Read<&S::BandBorderStyle>, Write<&S::SetBandBorderStyle>,
         Vcl::Default(bsSingle)},
        {"Bands", &ClassTypeInfo<TCoolBands>, Read<&S::Bands>, Write<&S::SetBands>},
        {"Bitmap", &ClassTypeInfo<TBitmap>, Read<&S::Bitmap>, Write<&S::SetBitmap>},
        P::Color,
        P::Constraints,
        {"EdgeBorders", &kTEdgeBordersTypeInfo, Read<&S::EdgeBorders>, Write<&S::SetEdgeBorders>,
         Vcl::Default(TEdgeBorders{ebTop})},
        {"EdgeInner", &kTEdgeStyleTypeInfo, Read<&S::EdgeInner>, Write<&S::SetEdgeInner>,
         Vcl::Default(esRaised)},
        {"EdgeOuter", &kTEdgeStyleTypeInfo, Read<&S::EdgeOuter>, Write<&S::SetEdgeOuter>,
         Vcl::Default(esLowered)},
        P::Enabled,
        {"FixedOrder", &kBooleanTypeInfo, Read<&S::FixedOrder>, Write<&S::SetFixedOrder>,
         Vcl::Default(false)},
        {"FixedSize", &kBooleanTypeInfo, Read<&S::FixedSize>, Write<&S::SetFixedSize>, Vcl::Default(false)},
        P::Font,
        {"Images", &ClassTypeInfo<TCustomImageList>, Read<&S::Images>, Write<&S::SetImages>},
        P::ParentColor,
        P::ParentFont,
        P::ParentShowHint,
        P::PopupMenu,
        P::ShowHint,
        {"ShowText", &kBooleanTypeInfo, Read<&S::ShowText>, Write<&S::SetShowText>, Vcl::Default(true)},
        {"Vertical", &kBooleanTypeInfo, Read<&S::Vertical>, Write<&S::SetVertical>, Vcl::Default(false)},
        P::Visible,
        {"OnChange", &kTNotifyEventTypeInfo, Read<&S::OnChange>, Write<&S::OnChange>},
        P::OnClick,
        P::OnMouseDown,
        P::OnMouseMove,
        P::OnMouseUp,
        P::OnResize,
    };
    static constexpr TClassInfo kClass = {
        "TCoolBar", &TToolWindow::ClassInfo, &ComponentFactory<TCoolBar>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TCoolBar::ClassType() const
{
    return ClassInfo();
}

TCoolBar::TCoolBar(TComponent* owner)
    : TToolWindow(owner), m_bands(this), m_imageLink(CreateOwned<TChangeLink>()),
      m_bitmap(CreateOwned<TBitmap>())
{
    // A change in the image list can alter the room an image takes and so shift texts and
    // controls, which calls for a layout. The bitmap is only a backdrop, and a repaint will do.
    m_imageLink->OnChange = TNotifyEvent(this, &TCoolBar::ImagesChanged_);
    m_bitmap->OnChange = TNotifyEvent(this, &TCoolBar::BitmapChanged_);
    SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque});
    SetBounds(Left(), Top(), 150, 75);
    SetAlign(alTop);
}

TCoolBar::~TCoolBar()
{
    m_laying = true; // the bands go without laying out
    m_bands.Clear();
    // Lets go of the list while the change link still exists. The layout that SetImages asks for
    // returns at once, as m_laying is still set.
    SetImages(nullptr);
}

void TCoolBar::SetImages(TCustomImageList* value)
{
    if (value == m_images)
        return;
    SetImageListReference(m_images, value, m_imageLink.get(), this);
    Layout_();
}

void TCoolBar::ImagesChanged_(TObject*)
{
    Layout_();
}

void TCoolBar::BitmapChanged_(TObject*)
{
    Invalidate();
}

// Gives -1 when there is no list or the index is outside it. Layout_ and Paint both ask here, so
// room is set aside for an image exactly when one is drawn.
int TCoolBar::ImageOf_(const TCoolBand* band) const
{
    const int index = band->ImageIndex();
    return m_images && index >= 0 && index < m_images->Count() ? index : -1;
}

void TCoolBar::SetAutoSize(bool value)
{
    if (value == m_autoSize)
        return;
    m_autoSize = value;
    Layout_();
}

void TCoolBar::SetBandBorderStyle(TBorderStyle value)
{
    if (value == m_bandBorderStyle)
        return;
    m_bandBorderStyle = value;
    Layout_();
}

void TCoolBar::SetFixedSize(bool value)
{
    if (value == m_fixedSize)
        return;
    m_fixedSize = value;
    Layout_();
}

void TCoolBar::SetShowText(bool value)
{
    if (value == m_showText)
        return;
    m_showText = value;
    Layout_();
}

// A width of 0 also means the band can't be dragged, as MouseDown checks it. FixedSize on the bar
// overrides the bands' own setting.
int TCoolBar::GripperOf_(const TCoolBand* band) const
{
    return m_fixedSize || band->FixedSize() ? 0 : kGripper;
}

// Computes each band's m_rect in client coordinates, which Paint and MouseDown then rely on, and
// fits the controls into the bands. Lines are collected first because a line's height depends on
// all its bands.
void TCoolBar::Layout_()
{
    if (m_laying || ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying))
        return;
    m_laying = true;
    // The lines: runs of visible bands, each started by a band with Break (or the first).
    std::vector<std::vector<TCoolBand*>> lines;
    for (int i = 0; i < m_bands.Count(); ++i) {
        TCoolBand* band = m_bands.Items(i);
        if (!band->Visible()) {
            band->m_rect = TRect{0, 0, 0, 0};
            continue;
        }
        // A hidden band never gets here, so its Break is lost with it and the next band may join
        // the line before.
        if (lines.empty() || band->Break())
            lines.emplace_back();
        lines.back().push_back(band);
    }
    TextMeasure measure(Font());
    const int room = ClientWidth();
    int y = 0;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        if (l > 0 && m_bandBorderStyle == bsSingle)
            y += kSeparator;
        int height = 0;
        // With MinHeight 25 and a control 30 high, the line becomes 30 + 4 = 34.
        for (TCoolBand* band : lines[l])
            height = std::max({height, band->MinHeight(), band->Control() ? band->Control()->Height() : 0});
        height += kLinePadding;
        int x = 0;
        for (std::size_t k = 0; k < lines[l].size(); ++k) {
            TCoolBand* band = lines[l][k];
            const bool last = k + 1 == lines[l].size();
            // The last band takes what is left of the line and ignores its Width: in a room of 300
            // with 100 used it gets 200. MinWidth still wins, even if the band then runs past the
            // edge. The stored Width is not changed.
            const int width =
                last ? std::max(room - x, band->MinWidth()) : std::max(band->Width(), band->MinWidth());
            band->m_rect = TRect{x, y, x + width, y + height};
            // The control starts after the gripper, image and text. At x 0 with an image 16 wide
            // and text 30 wide that is 6 + 19 + 34 = 59, which leaves 91 for the control in a band
            // of 150.
            int inner = x + GripperOf_(band);
            if (ImageOf_(band) >= 0)
                inner += m_images->Width() + kImageGap;
            if (m_showText && !band->Text().IsEmpty())
                inner += measure.Width(band->Text()) + kTextGap;
            if (TControl* c = band->Control()) {
                if (c->Parent() != this)
                    c->SetParent(this);
                // Only the width is fitted. The control keeps its height, which was an input to
                // the line's height above.
                c->SetBounds(inner, y + kControlTop, std::max(0, x + width - inner), c->Height());
            }
            x += width;
        }
        y += height;
    }
    m_laying = false;
    if (m_autoSize) {
        // Adds the part of the window outside the client area, since y counts client pixels only.
        // The comparison stops repeated resizing once the height fits.
        const int total = y + (Height() - ClientHeight());
        if (total != Height())
            SetBounds(Left(), Top(), Width(), total);
    }
    Invalidate();
}

void TCoolBar::AlignControls(TControl* control, TRect& rect)
{
    TToolWindow::AlignControls(control, rect);
    // A child's new height can change the height of its line, so the bands are laid out again
    // after the base class is done.
    Layout_();
}

void TCoolBar::Reframe_()
{
    TToolWindow::Reframe_();
    // Layout_ measures the client area, so it has to run after the base class has dealt with the
    // frame.
    Layout_();
}

void TCoolBar::Notification(TComponent* component, TOperation operation)
{
    TToolWindow::Notification(component, operation);
    if (operation != opRemove)
        return;
    if (component == m_images)
        SetImages(nullptr);
    // The pointer is cleared directly, because SetControl would report a change and start a layout
    // while the control is being removed.
    for (int i = 0; i < m_bands.Count(); ++i)
        if (m_bands.Items(i)->m_control == component)
            m_bands.Items(i)->m_control = nullptr;
}

void TCoolBar::Paint()
{
    TCanvas& canvas = *Canvas();
    // The tiling loops step by the bitmap's size, so they must not run with an empty one.
    if (m_bitmap->Empty()) {
        canvas.Brush()->SetColor(Color());
        canvas.FillRect(ClientRect());
    } else {
        const int w = m_bitmap->Width(), h = m_bitmap->Height();
        for (int y = 0; y < ClientHeight(); y += h)
            for (int x = 0; x < ClientWidth(); x += w)
                canvas.Draw(x, y, m_bitmap.get());
    }
    platform::HDC dc = canvas.Handle();
    canvas.SetFont(Font());
    platform::SetBkMode(dc, platform::TRANSPARENT);
    TextMeasure measure(Font());
    for (int i = 0; i < m_bands.Count(); ++i) {
        const TCoolBand* band = m_bands.Items(i);
        if (!band->Visible())
            continue;
        const TRect r = band->m_rect;
        // Only the band that opens a line draws the separator, across the full width and in the 2
        // pixels Layout_ left above the line. The first line has top 0 and gets none.
        if (r.top > 0 && r.left == 0 && m_bandBorderStyle == bsSingle) {
            TRect line{0, r.top - kSeparator, ClientWidth(), r.top};
            platform::DrawEdge(dc, &line, platform::EDGE_ETCHED, platform::BF_TOP);
        }
        if (GripperOf_(band) > 0)
            for (int x : {r.left + 1, r.left + 3}) {
                TRect grip{x, r.top + 2, x + 2, r.bottom - 2};
                platform::DrawEdge(dc, &grip, platform::EDGE_ETCHED, platform::BF_LEFT);
            }
        // Must advance in the same steps as inner in Layout_, or the image and text would run into
        // the control.
        int left = r.left + GripperOf_(band);
        if (const int image = ImageOf_(band); image >= 0) {
            // The image is centred in the line: one 16 high in a line of 29 starts 6 pixels below
            // its top.
            m_images->Draw(&canvas, left, r.top + (r.bottom - r.top - m_images->Height()) / 2, image,
                           Enabled());
            left += m_images->Width() + kImageGap;
            // Drawing the image goes through the canvas, so its handle is asked for again before
            // the text uses it.
            dc = canvas.Handle();
        }
        if (m_showText && !band->Text().IsEmpty()) {
            TRect text{left, r.top, left + measure.Width(band->Text()) + kTextGap, r.bottom};
            const std::u16string wide = AnsiToWindowText(band->Text());
            // DT_NOPREFIX shows an ampersand in the text as it is, without underlining the next
            // character.
            platform::DrawTextExW(dc, wide.c_str(), int(wide.size()), &text,
                                  platform::DT_SINGLELINE | platform::DT_VCENTER | platform::DT_NOPREFIX,
                                  nullptr);
        }
    }
}

void TCoolBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TToolWindow::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    const platform::POINT p{x, y};
    TCoolBand* previous = nullptr;
    for (int i = 0; i < m_bands.Count(); ++i) {
        TCoolBand* band = m_bands.Items(i);
        if (!band->Visible())
            continue;
        const TRect r = band->m_rect;
        // The first band of a line has no neighbour on its left to trade width with, so its
        // gripper is drawn but does not drag. This also keeps previous from being a band of the
        // line above.
        const bool first = r.left == 0;
        if (!first && previous && GripperOf_(band) > 0 && platform::PtInRect(&r, p) &&
            x < r.left + kGripper) {
            m_dragged = band;
            m_dragFrom = x;
            // Both widths come from the rects on screen, because the last band of a line is
            // stretched and its Width may say something else.
            m_leftStart = previous->m_rect.right - previous->m_rect.left;
            m_ownStart = r.right - r.left;
            return;
        }
        previous = band;
    }
}

void TCoolBar::MouseMove(TShiftState shift, int x, int y)
{
    TToolWindow::MouseMove(shift, x, y);
    if (!m_dragged)
        return;
    const int index = m_dragged->Index();
    TCoolBand* left = nullptr;
    // Hidden bands take no room, so the neighbour is the nearest visible one before the dragged
    // band.
    for (int i = index - 1; i >= 0 && !left; --i)
        if (m_bands.Items(i)->Visible())
            left = m_bands.Items(i);
    if (!left)
        return;
    // The neighbour takes what the band gives, neither below its MinWidth.
    int delta = x - m_dragFrom;
    // With widths 100 and 80 and minimums 40 and 20, delta is held between -60 and 60. A pull of
    // 90 to the left gives 40 and 140, one of 90 to the right gives 160 and 20; the sum stays 180.
    delta = std::max(delta, left->MinWidth() - m_leftStart);
    delta = std::min(delta, m_ownStart - m_dragged->MinWidth());
    const int width = m_leftStart + delta;
    // Past either limit the widths stop changing, and then neither a layout nor OnChange follows.
    if (width == left->Width() && m_dragged->Width() == m_ownStart - delta)
        return;
    // Groups the two width changes into one update, so the bar isn't laid out with only one of
    // them made.
    m_bands.BeginUpdate();
    left->SetWidth(width);
    m_dragged->SetWidth(m_ownStart - delta);
    m_bands.EndUpdate();
    // Reports widths changed by dragging, after both are set; assigning a band's Width from code
    // doesn't raise it.
    if (OnChange)
        OnChange(this);
}

void TCoolBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // The drag ends before the base class handles the release, so whatever that call sets off
    // finds no band being dragged.
    if (button == mbLeft)
        m_dragged = nullptr;
    TToolWindow::MouseUp(button, shift, x, y);
}

} // namespace Vcl
