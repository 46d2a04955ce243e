// TCustomTabControl and TTabControl.
#include "platform/vcl/vcl_tabcontrol.h"

#include "platform/vcl/vcl_accel.h"
#include "vcl_bevels.h"
#include "vcl_textmeasure.h"

#include <platform/codepage.h>
#include <platform/keyboard.h>
#include <platform/winuser.h>

#include <algorithm>
#include <cstdint>

namespace Vcl {

using Private::TextMeasure;

namespace {
constexpr const char* kTabStyleIdentifiers[] = {"tsTabs", "tsButtons", "tsFlatButtons"};
constexpr const char* kTabPositionIdentifiers[] = {"tpTop", "tpBottom", "tpLeft", "tpRight"};

constexpr int kRowStart = 2;     // x of the first tab
constexpr int kButtonGap = 3;    // between tabs of the button styles
constexpr int kTextPadding = 12; // a tab's width beyond its text
constexpr int kDisplayInset = 4; // DisplayRect inside the tsTabs frame
constexpr int kImageLeft = 6;    // an image's x inside its tab
constexpr int kImageGap = 3;     // between a tab's image and its text
constexpr int kArrowSize = 17;   // each of the two scroll arrows, square
// Shared by the cached caption pictures and the direct drawing in Paint, so both place text alike.
// DT_VCENTER needs DT_SINGLELINE to work. Without DT_NOPREFIX an ampersand marks the accelerator
// letter, which CMDialogChar looks for.
constexpr unsigned kCaptionFormat = platform::DT_SINGLELINE | platform::DT_CENTER | platform::DT_VCENTER;

} // namespace

const TTypeInfo kTTabStyleTypeInfo = EnumType("TTabStyle", kTabStyleIdentifiers);
const TTypeInfo kTTabPositionTypeInfo = EnumType("TTabPosition", kTabPositionIdentifiers);
const TTypeInfo kTTabChangingEventTypeInfo = MethodType<TTabChangingEvent>("TTabChangingEvent");
const TTypeInfo kTDrawTabEventTypeInfo = MethodType<TDrawTabEvent>("TDrawTabEvent");
const TTypeInfo kTTabGetImageEventTypeInfo = MethodType<TTabGetImageEvent>("TTabGetImageEvent");

// ---- TCustomTabControl -----------------------------------------------------------------

TClass TCustomTabControl::ClassInfo()
{
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&TCustomTabControl::WMGetDlgCode>(platform::WM_GETDLGCODE),
        MessageHandler<&TCustomTabControl::CMFontChanged>(CM_FONTCHANGED),
        MessageHandler<&TCustomTabControl::CMMouseLeave>(CM_MOUSELEAVE),
        MessageHandler<&TCustomTabControl::CMDialogChar>(CM_DIALOGCHAR),
    };
    static constexpr TClassInfo kClass = {
        "TCustomTabControl", &TCustomControl::ClassInfo, nullptr, nullptr, {}, {}, {}, {}, kMessages};
    return &kClass;
}

TClass TCustomTabControl::ClassType() const
{
    return ClassInfo();
}

TCustomTabControl::TCustomTabControl(TComponent* owner) : TCustomControl(owner)
{
    // csOpaque fits Paint, which fills the whole client area before it draws anything else.
    SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque});
    SetBounds(Left(), Top(), 289, 193);
    SetTabStop(true);
    SetColor(clBtnFace);
    // The link reports changes in the image list to ImageListChange_. It belongs to this control,
    // while the list itself is only referenced.
    m_imageLink = CreateOwned<TChangeLink>();
    m_imageLink->OnChange = TNotifyEvent(this, &TCustomTabControl::ImageListChange_);
}

TCustomTabControl::~TCustomTabControl()
{
    // Detaches the list from m_imageLink while both this control and the link still exist.
    SetImages(nullptr);
}

void TCustomTabControl::SetMultiLine(bool value)
{
    if (value == m_multiLine)
        return;
    m_multiLine = value;
    // Wrapped rows do not scroll, and a return to a single row starts again from the first tab.
    m_firstTab = 0;
    TabsChanged_();
}

void TCustomTabControl::SetHotTrack(bool value)
{
    m_hotTrack = value;
    // Forgets the highlighted tab in both directions, so none stays lit after tracking is turned
    // off. The next mouse move finds it again.
    SetHotTab_(-1);
}

void TCustomTabControl::SetRaggedRight(bool value)
{
    if (value == m_raggedRight)
        return;
    m_raggedRight = value;
    TabsChanged_();
}

void TCustomTabControl::SetOwnerDraw(bool value)
{
    if (value == m_ownerDraw)
        return;
    m_ownerDraw = value;
    // A repaint is enough, as the layout does not depend on who draws the tabs.
    Invalidate();
}

void TCustomTabControl::SetImages(TCustomImageList* value)
{
    if (value == m_images)
        return;
    SetImageListReference(m_images, value, m_imageLink.get(), this);
    // Images change the tab widths, so the layout has to be renewed, except during destruction,
    // when realigning would serve nothing.
    if (!ComponentState().Contains(csDestroying))
        TabsChanged_();
}

void TCustomTabControl::ImageListChange_(TObject*)
{
    TabsChanged_();
}

void TCustomTabControl::Notification(TComponent* component, TOperation operation)
{
    TCustomControl::Notification(component, operation);
    // Drops the reference when the image list is being removed, so that m_images does not dangle.
    if (operation == opRemove && component == m_images)
        SetImages(nullptr);
}

void TCustomTabControl::SetStyle(TTabStyle value)
{
    if (value == m_style)
        return;
    m_style = value;
    TabsChanged_();
}

void TCustomTabControl::SetTabPosition(TTabPosition value)
{
    m_tabPosition = value; // every position is drawn at the top
}

void TCustomTabControl::SetTabHeight(int value)
{
    if (value == m_tabHeight)
        return;
    // Zero means automatic, and negative values are stored as zero. TabHeight_ then derives the
    // height from the font.
    m_tabHeight = std::max(0, value);
    TabsChanged_();
}

void TCustomTabControl::SetTabWidth(int value)
{
    if (value == m_tabWidth)
        return;
    // Zero or less means that each tab is as wide as its own text and image need; a positive value
    // applies to all tabs alike.
    m_tabWidth = std::max(0, value);
    TabsChanged_();
}

int TCustomTabControl::TabHeight_()
{
    return m_tabHeight > 0 ? m_tabHeight : TextMeasure(Font()).Height() + 6;
}

// Gives -1 for a missing list as well as for an index outside it, so callers need just one test
// before they measure or draw an image.
int TCustomTabControl::ImageOf_(int index)
{
    if (!m_images)
        return -1;
    const int image = GetImageIndex(index);
    return image >= 0 && image < m_images->Count() ? image : -1;
}

int TCustomTabControl::GetImageIndex(int tabIndex)
{
    // A tab uses the image of its own index unless the handler replaces it. The handler may return
    // any number; ImageOf_ does the range check.
    int image = tabIndex;
    if (OnGetImageIndex)
        OnGetImageIndex(this, tabIndex, image);
    return image;
}

// Returns a reference to the cached m_layout. A later call after a key change overwrites that same
// object, so a caller that changes the scroll or the selection must not expect its reference to
// keep the old positions. A setting outside the key that affects widths, height or gaps has to go
// through TabsChanged_.
const TCustomTabControl::Layout& TCustomTabControl::Layout_()
{
    // The layout depends on the tabs' contents (TabsChanged_ forgets it), and on the
    // width, the scroll and the selection, which are its key.
    const int key[3] = {Width(), m_firstTab, m_tabIndex};
    if (!m_layoutValid || !std::equal(std::begin(key), std::end(key), std::begin(m_layoutKey))) {
        m_layout = ComputeLayout_();
        std::copy(std::begin(key), std::end(key), std::begin(m_layoutKey));
        m_layoutValid = true;
    }
    return m_layout;
}

// Measures all tabs first, then places them either in one scrollable row or in wrapped rows. With
// no tabs it returns the default Layout, which has no rectangles. TabRect and IndexOfTabAt rely on
// there being one rectangle per tab, hidden ones included.
TCustomTabControl::Layout TCustomTabControl::ComputeLayout_()
{
    Layout out;
    const int count = TabCount_();
    if (count == 0)
        return out;
    const int height = TabHeight_();
    const int gap = m_style == tsTabs ? 0 : kButtonGap;
    const int limit = Width() - kRowStart; // the selected tab's 2 extra pixels stay inside
    TextMeasure measure(Font());
    std::vector<int> widths(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        int w = m_tabWidth;
        // A fixed width ignores text and image. Otherwise, with text 40 wide and an image 16 wide,
        // the tab takes 40 + 12 + 16 + 3 = 71.
        if (w <= 0) {
            w = measure.Width(TabText_(i)) + kTextPadding;
            if (ImageOf_(i) >= 0)
                w += m_images->Width() + kImageGap;
        }
        widths[std::size_t(i)] = w;
    }
    out.tabs.resize(std::size_t(count));
    if (!m_multiLine) {
        out.rows = 1;
        int right = kRowStart;
        for (int w : widths)
            right += w + gap;
        // Takes back the gap counted after the last tab, so that buttons that just fit do not
        // bring up the arrows.
        right -= gap;
        out.arrows = right > Width();
        // The largest first tab: the one from which the rest fits left of the arrows.
        if (out.arrows) {
            // Three tabs 50 wide in tsTabs end at 152, so a control 150 wide gets arrows. The room
            // is then 150 - 34 - 2 = 114: the last two tabs need 100 and fit, all three need 150
            // and do not, so lastFirst is 1.
            const int room = Width() - 2 * kArrowSize - kRowStart;
            int span = 0;
            // Starts at the last tab, so that one wider than the room can still be scrolled to.
            out.lastFirst = count - 1;
            for (int i = count - 1; i >= 0; --i) {
                span += widths[std::size_t(i)] + (i < count - 1 ? gap : 0);
                if (span > room)
                    break;
                out.lastFirst = i;
            }
        }
        // The scroll is limited here without changing m_firstTab, which may be too large after
        // tabs were removed or the control grew wider.
        const int first = out.arrows ? std::min(m_firstTab, out.lastFirst) : 0;
        int x = kRowStart;
        // Walks back from the first visible tab, so tabs scrolled off get positions left of the
        // row. Since all of them move together, the distances between tabs stay the same at any
        // scroll, which SetTabIndex_ relies on.
        for (int i = first - 1; i >= 0; --i)
            x -= widths[std::size_t(i)] + gap;
        for (int i = 0; i < count; ++i) {
            out.tabs[std::size_t(i)] = TRect{x, kRowStart, x + widths[std::size_t(i)], kRowStart + height};
            x += widths[std::size_t(i)] + gap;
        }
        return out;
    }
    // Rows: a tab that would pass the right edge starts the next one.
    std::vector<int> rowOf(static_cast<std::size_t>(count));
    std::vector<int> rowEnd; // one past each row's last tab
    int x = kRowStart;
    for (int i = 0; i < count; ++i) {
        const int w = widths[std::size_t(i)];
        // The test on i keeps a first tab that is too wide from leaving an empty row before it. As
        // each break comes after at least one placed tab, no row is empty, and the division by n
        // below is valid.
        if (i > 0 && x + w > limit) {
            rowEnd.push_back(i);
            x = kRowStart;
        }
        // The number of rows already closed is the index of the current one.
        rowOf[std::size_t(i)] = int(rowEnd.size());
        x += w + gap;
    }
    rowEnd.push_back(count);
    out.rows = int(rowEnd.size());
    // Without a selection the first row counts as selected and so lies at the bottom.
    const int selectedRow = m_tabIndex >= 0 && m_tabIndex < count ? rowOf[std::size_t(m_tabIndex)] : 0;
    int begin = 0;
    for (int row = 0; row < out.rows; ++row) {
        const int end = rowEnd[std::size_t(row)];
        // The selected row goes last, next to the display area; the rows after it
        // come first, in their order.
        const int place = (row + out.rows - 1 - selectedRow) % out.rows;
        // With three rows and row 1 selected, the places of rows 0, 1 and 2 are 1, 2 and 0, so
        // from top to bottom they read 2, 0, 1.
        const int y = kRowStart + place * (height + gap);
        int used = kRowStart;
        for (int i = begin; i < end; ++i)
            used += widths[std::size_t(i)] + (i > begin ? gap : 0);
        // A single row keeps its natural widths. The lower bound of zero covers a row whose only
        // tab is already wider than the limit.
        const int extra = out.rows > 1 && !m_raggedRight ? std::max(0, limit - used) : 0;
        const int n = end - begin;
        x = kRowStart;
        for (int i = begin; i < end; ++i) {
            // The extra width spread evenly, the remainder to the last tabs.
            const int k = i - begin;
            // For 11 extra pixels over three tabs, each gets 3 and the last two get one more: 3,
            // 4, 4. The row then ends exactly at the limit.
            const int w = widths[std::size_t(i)] + extra / n + (k >= n - extra % n ? 1 : 0);
            out.tabs[std::size_t(i)] = TRect{x, y, x + w, y + height};
            x += w + gap;
        }
        begin = end;
    }
    return out;
}

// Gives the y just below the last row, counted from the control's top, so it includes the space
// above the first row. Two rows of 20 give 42 in tsTabs and 45 in the button styles. Without tabs
// it is zero and the display area starts at the top.
int TCustomTabControl::RowHeight_(const Layout& layout)
{
    if (layout.rows == 0)
        return 0;
    const int gap = m_style == tsTabs ? 0 : kButtonGap;
    return kRowStart + layout.rows * TabHeight_() + (layout.rows - 1) * gap;
}

int TCustomTabControl::RowCount()
{
    return Layout_().rows;
}

TRect TCustomTabControl::ScrollArrowsRect()
{
    const Layout& layout = Layout_();
    if (!layout.arrows)
        return TRect{0, 0, 0, 0};
    // Places the arrows 2 pixels above the bottom of the row, or at the top edge if the row is too
    // low to hold them.
    const int top = std::max(0, RowHeight_(layout) - kArrowSize - 2);
    return TRect{Width() - 2 * kArrowSize, top, Width(), top + kArrowSize};
}

int TCustomTabControl::FirstVisibleTab()
{
    const Layout& layout = Layout_();
    return layout.arrows ? std::min(m_firstTab, layout.lastFirst) : 0;
}

void TCustomTabControl::ScrollTabs(int delta)
{
    const Layout& layout = Layout_();
    // Counts from the tab actually shown, not from a stored value that may lie past lastFirst;
    // otherwise the first steps back could have no visible effect. Without arrows the scroll
    // returns to zero.
    const int first = layout.arrows ? std::clamp(FirstVisibleTab() + delta, 0, layout.lastFirst) : 0;
    if (first == m_firstTab)
        return;
    m_firstTab = first;
    Invalidate();
}

// The area left for child controls. In tsTabs with the default 289 by 193 size and a row ending at
// 21, it is 4, 25, 285, 189. The button styles have no frame, so they leave just a gap below the
// row. A control too small for this yields an empty rectangle, not an inverted one.
TRect TCustomTabControl::DisplayRect()
{
    TRect r{0, 0, Width(), Height()};
    const int row = RowHeight_(Layout_());
    if (m_style == tsTabs) {
        r.top = row;
        platform::InflateRect(&r, -kDisplayInset, -kDisplayInset);
    } else if (row > 0) {
        r.top = row + kButtonGap;
    }
    if (r.bottom < r.top)
        r.bottom = r.top;
    if (r.right < r.left)
        r.right = r.left;
    return r;
}

// For a scrolled row the result can lie left of the control or under the arrows; an index out of
// range gives an empty rectangle.
TRect TCustomTabControl::TabRect(int index)
{
    if (index < 0 || index >= TabCount_())
        return TRect{0, 0, 0, 0};
    return Layout_().tabs[std::size_t(index)];
}

// Gives -1 where there is no tab. Tabs before the first visible one are not tested, and the arrows
// win over tabs that run beneath them.
int TCustomTabControl::IndexOfTabAt(int x, int y)
{
    const platform::POINT p{x, y};
    const Layout& layout = Layout_();
    const int count = int(layout.tabs.size());
    if (layout.arrows) {
        const TRect arrows = ScrollArrowsRect();
        if (platform::PtInRect(&arrows, p) || x < kRowStart)
            return -1;
    }
    const int first = layout.arrows ? std::min(m_firstTab, layout.lastFirst) : 0;
    // The selected tab first: it is larger than its neighbours and drawn over them.
    if (m_tabIndex >= first && m_tabIndex < count && m_style == tsTabs) {
        TRect r = layout.tabs[std::size_t(m_tabIndex)];
        // The same enlargement as in Paint, so that a click hits what is seen.
        r = TRect{r.left - 2, r.top - 2, r.right + 2, r.bottom + 1};
        if (platform::PtInRect(&r, p))
            return m_tabIndex;
    }
    for (int i = first; i < count; ++i) {
        const TRect r = layout.tabs[std::size_t(i)];
        if (platform::PtInRect(&r, p))
            return i;
    }
    return -1;
}

// Moves the selection without raising events; SelectTab_ adds those. -1 clears the selection, and
// any other index without a tab is ignored.
void TCustomTabControl::SetTabIndex_(int value)
{
    if (value < -1 || value >= TabCount_() || value == m_tabIndex)
        return;
    m_tabIndex = value;
    // A scrolled row shows the new tab: scrolled back to it, or on until it fits.
    const Layout& layout = Layout_();
    if (layout.arrows && value >= 0) {
        // The left edge of the arrows, which the new tab must not pass.
        const int limit = Width() - 2 * kArrowSize;
        m_firstTab = std::min(m_firstTab, layout.lastFirst);
        if (value < m_firstTab)
            m_firstTab = value;
        // Differences of the laid-out lefts and rights do not depend on the scroll.
        const auto& t = layout.tabs;
        // The left side is where the new tab would end if m_firstTab stood at the row start. With
        // five tabs 50 wide in a control 150 wide, the limit is 116. Going from tab 0 to tab 3
        // gives 202, 152, then 102, so the scroll stops at 2. Stopping at lastFirst ends the loop
        // for a tab that is too wide to fit.
        while (m_firstTab < layout.lastFirst &&
               t[std::size_t(value)].right - t[std::size_t(m_firstTab)].left + kRowStart > limit)
            ++m_firstTab;
    }
    if (m_multiLine)
        Realign(); // the rows may have turned
    Invalidate();
}

// The path for mouse, arrow keys and accelerators. OnChanging runs while the old tab is still
// selected and may refuse; OnChange runs once the new one is set. Choosing the current tab raises
// neither event.
bool TCustomTabControl::SelectTab_(int index)
{
    if (index < 0 || index >= TabCount_() || index == m_tabIndex || !CanChange())
        return false;
    SetTabIndex_(index);
    Change();
    return true;
}

bool TCustomTabControl::CanChange()
{
    // Without a handler, or if the handler leaves the flag alone, the change goes ahead.
    bool allow = true;
    if (OnChanging)
        OnChanging(this, allow);
    return allow;
}

void TCustomTabControl::Change()
{
    if (OnChange)
        OnChange(this);
}

// Draws a caption from a picture kept per tab, so that repaints need only a copy. True means the
// caption is done, even if it has no visible pixel. False means nothing was drawn and the caller
// must draw the text directly.
bool TCustomTabControl::DrawCaption_(platform::HDC dc, int index, const AnsiString& text, const TRect& rect,
                                     const TRect& inside, platform::COLORREF ink)
{
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return false;
    // Grows as tabs are first drawn; TabsChanged_ empties it, as an index may then stand for
    // another tab.
    if (m_captions.size() <= std::size_t(index))
        m_captions.resize(std::size_t(index) + 1);
    CaptionPicture& c = m_captions[std::size_t(index)];
    const auto ground = platform::COLORREF(ColorToRGB(Color()));
    const platform::HFONT font = Font()->Handle();
    // All that affects the pixels is compared, but not the position, so a tab that merely scrolled
    // keeps its picture.
    if (!c.picture || c.text != text || c.width != width || c.height != height || c.ink != ink ||
        c.ground != ground || c.font != font) {
        c.picture = CreateOwned<TBitmap>();
        c.picture->SetSize(width, height);
        TCanvas* canvas = c.picture->Canvas();
        canvas->Brush()->SetColor(Color());
        canvas->FillRect(TRect{0, 0, width, height});
        canvas->SetFont(Font());
        const platform::HDC pdc = canvas->Handle();
        platform::SetBkMode(pdc, platform::TRANSPARENT);
        platform::SetTextColor(pdc, ink);
        TRect at{0, 0, width, height};
        const std::u16string wide = AnsiToWindowText(text);
        platform::DrawTextExW(pdc, wide.c_str(), int(wide.size()), &at, kCaptionFormat, nullptr);
        // The rows hold blue, green, red, 0: the ground as such a word.
        const std::uint32_t plain = std::uint32_t(platform::GetRValue(ground)) << 16 |
                                    std::uint32_t(platform::GetGValue(ground)) << 8 |
                                    platform::GetBValue(ground);
        // Starts inverted, so the first inked pixel sets all four sides and later ones can only
        // widen the box. A caption of spaces leaves it inverted, which becomes an empty rectangle
        // below.
        TRect inked{width, height, 0, 0};
        for (int y = 0; y < height; ++y) {
            const auto* row = static_cast<const std::uint32_t*>(c.picture->ScanLine(y));
            // The mask leaves the top byte of each word out of the comparison.
            for (int x = 0; x < width; ++x)
                if ((row[x] & 0xFFFFFF) != plain) {
                    inked.left = std::min<int>(inked.left, x);
                    inked.top = std::min<int>(inked.top, y);
                    inked.right = std::max<int>(inked.right, x + 1);
                    inked.bottom = std::max<int>(inked.bottom, y + 1);
                }
        }
        c.inked = inked.left < inked.right ? inked : TRect{0, 0, 0, 0};
        c.text = text;
        c.width = width;
        c.height = height;
        c.ink = ink;
        c.ground = ground;
        c.font = font;
    }
    if (c.inked.right <= c.inked.left)
        return true; // no pixel to draw
    // Only the inked box is copied, and the copy is opaque. If it passed the inside of the tab it
    // would paint background over the edges, so such a caption is refused.
    TRect target = c.inked;
    platform::OffsetRect(&target, rect.left, rect.top);
    if (target.left < inside.left || target.top < inside.top || target.right > inside.right ||
        target.bottom > inside.bottom)
        return false;
    platform::BitBlt(dc, target.left, target.top, target.right - target.left, target.bottom - target.top,
                     c.picture->Canvas()->Handle(), c.inked.left, c.inked.top, platform::SRCCOPY);
    return true;
}

// The common end of changes to tabs, images, font and sizes. The cache is dropped before Realign,
// because AdjustClientRect asks for the layout and would otherwise get the old one. If the
// selected tab is gone, the new last tab takes its place, or -1 when none is left. No OnChange is
// raised.
void TCustomTabControl::TabsChanged_()
{
    m_layoutValid = false;
    m_captions.clear();
    if (m_tabIndex >= TabCount_())
        m_tabIndex = TabCount_() - 1;
    if (m_hotTab >= TabCount_())
        m_hotTab = -1;
    Realign();
    Invalidate();
}

void TCustomTabControl::Resize()
{
    TCustomControl::Resize();
    // For a single row that is not scrolled, the width in the layout's key is enough to have it
    // recomputed.
    if (m_multiLine || m_firstTab > 0)
        TabsChanged_(); // the rows or the arrows follow the width
}

void TCustomTabControl::AdjustClientRect(TRect& rect)
{
    // Replaces the incoming rectangle, so aligned children keep clear of the tabs and the frame.
    rect = DisplayRect();
}

void TCustomTabControl::DrawTab(int tabIndex, const TRect& rect, bool active)
{
    if (OnDrawTab)
        OnDrawTab(this, tabIndex, rect, active);
    else
        Canvas()->FillRect(rect);
}

// Draws from back to front: background, frame, the other tabs, the selected tab over them, and
// last the arrows.
void TCustomTabControl::Paint()
{
    TCanvas& canvas = *Canvas();
    canvas.Brush()->SetColor(Color());
    canvas.FillRect(ClientRect());
    const Layout& layout = Layout_();
    const int count = int(layout.tabs.size());
    const int row = RowHeight_(layout);
    const int first = layout.arrows ? std::min(m_firstTab, layout.lastFirst) : 0;
    const TRect arrows = layout.arrows ? ScrollArrowsRect() : TRect{0, 0, 0, 0};
    if (m_style == tsTabs) {
        TRect frame{0, row, Width(), Height()};
        platform::DrawEdge(canvas.Handle(), &frame, platform::EDGE_RAISED,
                           platform::BF_RECT | platform::BF_SOFT);
    }
    // A scrolled row's tabs stop at the arrows.
    platform::HDC dc = canvas.Handle();
    // Saved so that the clipping below can be undone before the arrows are drawn, as they lie
    // outside it.
    const int saved = platform::SaveDC(dc);
    if (layout.arrows)
        platform::IntersectClipRect(dc, 0, 0, arrows.left, row + 1);
    const auto drawTab = [&](int i) {
        const bool selected = i == m_tabIndex;
        TRect r = layout.tabs[std::size_t(i)];
        // Kept apart from r, because the selected tab's frame grows on all sides while its caption
        // just moves up by one pixel.
        TRect text = r;
        if (m_style == tsTabs) {
            if (selected) {
                r = TRect{r.left - 2, r.top - 2, r.right + 2, r.bottom + 1};
                platform::OffsetRect(&text, 0, -1);
                // Only the selected tab reaches over others and the frame: the rest lie
                // on the colour the whole was filled with.
                canvas.Brush()->SetColor(Color());
                canvas.FillRect(r);
            }
            // No bottom edge: the row ends where the frame's top line begins.
            platform::DrawEdge(dc, &r, platform::EDGE_RAISED,
                               platform::BF_LEFT | platform::BF_TOP | platform::BF_RIGHT | platform::BF_SOFT);
            if (selected) {
                // The tab opens into the display area: its bottom edge and the frame's
                // lines under it go.
                canvas.FillRect(TRect{r.left + 2, row, r.right - 2, row + 2});
            }
        } else if (m_style == tsButtons) {
            platform::DrawEdge(dc, &r, selected ? platform::EDGE_SUNKEN : platform::EDGE_RAISED,
                               platform::BF_RECT);
        } else {
            if (selected)
                platform::DrawEdge(dc, &r, platform::BDR_SUNKENOUTER, platform::BF_RECT);
            // The separator lies in the gap before the button. A button at the row start has none
            // to its left, be it first in a wrapped row or first after scrolling.
            if (i > 0 && r.left > kRowStart) {
                TRect line{r.left - 2, r.top, r.left, r.bottom};
                platform::DrawEdge(dc, &line, platform::EDGE_ETCHED, platform::BF_LEFT);
            }
        }
        if (m_ownerDraw) {
            TRect inside = r;
            // Keeps the handler's rectangle within the tab's edges.
            platform::InflateRect(&inside, -2, -2);
            canvas.SetFont(Font());
            canvas.Brush()->SetColor(Color());
            DrawTab(i, inside, selected);
        } else {
            const int image = ImageOf_(i);
            if (image >= 0) {
                m_images->Draw(&canvas, text.left + kImageLeft,
                               text.top + (text.bottom - text.top - m_images->Height()) / 2, image,
                               Enabled());
                // The caption is then centred in what remains to the right of the image.
                text.left += m_images->Width() + kImageGap;
            }
            const AnsiString caption = TabText_(i);
            // The selected tab is not highlighted, since clicking it changes nothing.
            const bool hot = m_hotTrack && i == m_hotTab && !selected;
            const auto ink = platform::COLORREF(ColorToRGB(hot ? clHotLight : Font()->Color()));
            // The caption's picture serves where nothing but the control's colour lies
            // under the text: inside the tab's edges, with no image beside it.
            TRect inside = r;
            platform::InflateRect(&inside, -2, -2);
            // The order matters: with an image, DrawCaption_ is not even called, as its opaque
            // picture could cover the image. Otherwise this branch runs when it returns false.
            if (image >= 0 || !DrawCaption_(dc, i, caption, text, inside, ink)) {
                const std::u16string wide = AnsiToWindowText(caption);
                canvas.SetFont(Font());
                platform::SetBkMode(dc, platform::TRANSPARENT);
                platform::SetTextColor(dc, ink);
                platform::DrawTextExW(dc, wide.c_str(), int(wide.size()), &text, kCaptionFormat, nullptr);
            }
        }
        // Shrunk from the laid-out rectangle, not the enlarged one, and raised by a pixel in
        // tsTabs to stay around the caption.
        if (selected && Focused()) {
            TRect focus = layout.tabs[std::size_t(i)];
            if (m_style == tsTabs)
                platform::OffsetRect(&focus, 0, -1);
            platform::InflateRect(&focus, -3, -3);
            canvas.DrawFocusRect(focus);
        }
    };
    // A tab outside the region being painted is left alone (the selected one reaches
    // 2 pixels further than its rectangle).
    const auto touched = [&](int i) {
        TRect r = layout.tabs[std::size_t(i)];
        platform::InflateRect(&r, 2, 2);
        return platform::RectVisible(dc, &r) != 0;
    };
    for (int i = first; i < count; ++i)
        if (i != m_tabIndex && touched(i))
            drawTab(i);
    // Drawn last, as its enlarged rectangle overlaps its neighbours. It is skipped when scrolled
    // off to the left.
    if (m_tabIndex >= first && m_tabIndex < count && touched(m_tabIndex))
        drawTab(m_tabIndex);
    platform::RestoreDC(dc, saved);
    if (layout.arrows) {
        // An arrow looks disabled when scrolling its way would have no effect.
        const bool can[2] = {first > 0, first < layout.lastFirst};
        for (int k = 0; k < 2; ++k)
            Private::DrawArrowButton(dc,
                                     TRect{arrows.left + k * kArrowSize, arrows.top,
                                           arrows.left + (k + 1) * kArrowSize, arrows.bottom},
                                     k == 0 ? Private::ArrowDirection::left : Private::ArrowDirection::right,
                                     can[k]);
    }
}

void TCustomTabControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    const TRect arrows = ScrollArrowsRect();
    const platform::POINT p{x, y};
    // Without arrows the rectangle is empty and contains no point, so no separate test is needed.
    // A press on an arrow scrolls but neither selects a tab nor takes the focus.
    if (platform::PtInRect(&arrows, p)) {
        ScrollTabs(x < arrows.left + kArrowSize ? -1 : 1);
        return;
    }
    const int index = IndexOfTabAt(x, y);
    if (index >= 0 && index != m_tabIndex)
        SelectTab_(index);
    // Also reached for a press beside the tabs, on the current tab, or after OnChanging refused
    // the change.
    if (CanFocus() && !Focused())
        SetFocus();
}

void TCustomTabControl::MouseMove(TShiftState shift, int x, int y)
{
    TCustomControl::MouseMove(shift, x, y);
    if (m_hotTrack)
        SetHotTab_(IndexOfTabAt(x, y));
}

void TCustomTabControl::SetHotTab_(int index)
{
    // Mouse moves within one tab end here, so the control is repainted only when the highlight
    // moves.
    if (index == m_hotTab)
        return;
    m_hotTab = index;
    Invalidate();
}

void TCustomTabControl::CMMouseLeave(TMessage& message)
{
    TCustomControl::CMMouseLeave(message);
    SetHotTab_(-1);
}

// The first tab whose caption has the typed accelerator takes it. The key counts as handled even
// if that tab is already selected or OnChanging refuses; a key without a match goes on to the base
// class.
void TCustomTabControl::CMDialogChar(TMessage& message)
{
    const int count = TabCount_();
    for (int i = 0; i < count; ++i) {
        if (IsAccel(std::uint16_t(message.WParam), TabText_(i)) && CanFocus()) {
            message.Result = 1;
            SelectTab_(i);
            return;
        }
    }
    TCustomControl::CMDialogChar(message);
}

void TCustomTabControl::KeyDown(std::uint16_t& key, TShiftState shift)
{
    TCustomControl::KeyDown(key, shift);
    if (key == platform::VK_LEFT || key == platform::VK_RIGHT) {
        // The selection does not wrap: SelectTab_ rejects an index before the first or past the
        // last tab. With nothing selected, Right picks tab 0 and Left does nothing.
        SelectTab_(m_tabIndex + (key == platform::VK_LEFT ? -1 : 1));
        // Cleared even when the selection stayed, so the key counts as used at either end of the
        // row.
        key = 0;
    }
}

void TCustomTabControl::DoEnter()
{
    TCustomControl::DoEnter();
    Invalidate(); // the focus rectangle
}

void TCustomTabControl::DoExit()
{
    TCustomControl::DoExit();
    Invalidate();
}

void TCustomTabControl::WMGetDlgCode(TMessage& message)
{
    // Without this a dialog would use the arrow keys to move between controls, and KeyDown would
    // not see them.
    message.Result = platform::DLGC_WANTARROWS;
}

void TCustomTabControl::CMFontChanged(TMessage& message)
{
    TWinControl::CMFontChanged(message);
    // The font sets the text widths and the automatic height, and is not part of the layout's key,
    // so the cache has to be dropped here.
    TabsChanged_();
}

// ---- TTabControl -----------------------------------------------------------------------

TClass TTabControl::ClassInfo()
{
    namespace P = ControlProps;
    namespace T = TabControlProps;
    using S = TTabControl;
    // Tabs stands before TabIndex, so applying the properties in this order creates the tabs
    // first; SetTabIndex_ ignores an index that has no tab yet.
    static constexpr TPropInfo kProperties[] = {
        P::Align,
        P::Anchors,
        P::BiDiMode,
        P::Constraints,
        P::DockSite,
        P::DragCursor,
        P::DragKind,
        P::DragMode,
        P::Enabled,
        P::Font,
        T::HotTrack,
        T::Images,
        T::MultiLine,
        T::OwnerDraw,
        P::ParentBiDiMode,
        P::ParentFont,
        P::ParentShowHint,
        P::PopupMenu,
        T::RaggedRight,
        T::ScrollOpposite,
        P::ShowHint,
        T::Style,
        T::TabHeight,
        P::TabOrder,
        T::TabPosition,
        {"Tabs", &ClassTypeInfo<TStrings>, Read<&S::Tabs>, Write<&S::SetTabs>},
        {"TabIndex", &kIntegerTypeInfo, Read<&S::TabIndex>, Write<&S::SetTabIndex>, Vcl::Default(-1)},
        T::TabStop,
        T::TabWidth,
        P::Visible,
        T::OnChange,
        T::OnChanging,
        T::OnDrawTab,
        T::OnGetImageIndex,
        P::OnContextPopup,
        P::OnDragDrop,
        P::OnDragOver,
        P::OnEndDrag,
        P::OnEnter,
        P::OnExit,
        P::OnMouseDown,
        P::OnMouseMove,
        P::OnMouseUp,
        P::OnResize,
        P::OnStartDrag,
    };
    static constexpr TClassInfo kClass = {
        "TTabControl", &TCustomTabControl::ClassInfo, &ComponentFactory<TTabControl>, nullptr, {},
        kProperties};
    return &kClass;
}

TClass TTabControl::ClassType() const
{
    return ClassInfo();
}

TTabControl::TTabControl(TComponent* owner) : TCustomTabControl(owner)
{
    // Edits made directly to the string list reach the control this way, without going through
    // SetTabs.
    m_tabs.OnChange = TNotifyEvent(this, &TTabControl::TabsChange_);
}

TTabControl::~TTabControl()
{
    // Unhooked first, so that no change of the strings during destruction can call back into a
    // partly destroyed control.
    m_tabs.OnChange = nullptr;
}

void TTabControl::TabsChange_(TObject*)
{
    // Any edit counts as a full change, since one caption's width can move all the tabs after it.
    TabsChanged_();
}

} // namespace Vcl
