// TScrollingWinControl's scroll bars: ranges, the window's bars and scrolling.
#include "platform/vcl/vcl_scrolling.h"

#include <algorithm>

namespace Vcl {

namespace {
constexpr const char* kScrollBarKindIdentifiers[] = {"sbHorizontal", "sbVertical"};
constexpr const char* kScrollBarStyleIdentifiers[] = {"ssRegular", "ssFlat", "ssHotTrack"};
constexpr const char* kFormBorderStyleIdentifiers[] = {"bsNone",   "bsSingle",     "bsSizeable",
                                                       "bsDialog", "bsToolWindow", "bsSizeToolWin"};
} // namespace

const TTypeInfo kTScrollBarKindTypeInfo = EnumType("TScrollBarKind", kScrollBarKindIdentifiers);
const TTypeInfo kTScrollBarStyleTypeInfo = EnumType("TScrollBarStyle", kScrollBarStyleIdentifiers);
const TTypeInfo kTScrollBarIncTypeInfo = IntegerType("TScrollBarInc", otSWord, 1, 32767);
const TTypeInfo kTFormBorderStyleTypeInfo = EnumType("TFormBorderStyle", kFormBorderStyleIdentifiers);
const TTypeInfo kTBorderStyleTypeInfo =
    EnumType("TBorderStyle", std::span<const char* const>(kFormBorderStyleIdentifiers, 2));

// ---- TControlScrollBar ---------------------------------------------------------------------

TClass TControlScrollBar::ClassInfo()
{
    using C = TControlScrollBar;
    static constexpr TPropInfo kProperties[] = {
        {"ButtonSize", &kIntegerTypeInfo, Read<&C::ButtonSize>, Write<&C::SetButtonSize>, Default(0)},
        {"Color", &kTColorTypeInfo, Read<&C::Color>, Write<&C::SetColor>, Default(clBtnHighlight)},
        {"Increment", &kTScrollBarIncTypeInfo, Read<&C::Increment>, Write<&C::SetIncrement>, Default(8)},
        {"Margin", &kWordTypeInfo, Read<&C::Margin>, Write<&C::SetMargin>, Default(0)},
        {"ParentColor", &kBooleanTypeInfo, Read<&C::ParentColor>, Write<&C::SetParentColor>, Default(true)},
        {"Position", &kIntegerTypeInfo, Read<&C::Position>, Write<&C::SetPosition>, Default(0)},
        {"Range", &kIntegerTypeInfo, Read<&C::Range>, Write<&C::SetRange>, Default(0),
         StoredBy<&C::IsRangeStored_>},
        {"Smooth", &kBooleanTypeInfo, Read<&C::Smooth>, Write<&C::SetSmooth>, Default(false)},
        {"Size", &kIntegerTypeInfo, Read<&C::Size>, Write<&C::SetSize>, Default(0)},
        {"Style", &kTScrollBarStyleTypeInfo, Read<&C::Style>, Write<&C::SetStyle>, Default(ssRegular)},
        {"ThumbSize", &kIntegerTypeInfo, Read<&C::ThumbSize>, Write<&C::SetThumbSize>, Default(0)},
        {"Tracking", &kBooleanTypeInfo, Read<&C::Tracking>, Write<&C::SetTracking>, Default(false)},
        {"Visible", &kBooleanTypeInfo, Read<&C::Visible>, Write<&C::SetVisible>, Default(true)},
    };
    static constexpr TClassInfo kClass = {"TControlScrollBar", &TPersistent::ClassInfo, nullptr, nullptr, {},
                                          kProperties};
    return &kClass;
}

TClass TControlScrollBar::ClassType() const
{
    return ClassInfo();
}

TControlScrollBar::TControlScrollBar(TScrollingWinControl* control, TScrollBarKind kind)
    : m_control(control), m_kind(kind)
{}

void TControlScrollBar::Assign(TPersistent* source)
{
    auto* bar = dynamic_cast<TControlScrollBar*>(source);
    if (!bar) {
        TPersistent::Assign(source);
        return;
    }
    m_buttonSize = bar->m_buttonSize;
    m_color = bar->m_color;
    m_parentColor = bar->m_parentColor;
    m_increment = bar->m_increment;
    m_margin = bar->m_margin;
    m_smooth = bar->m_smooth;
    m_size = bar->m_size;
    m_style = bar->m_style;
    m_thumbSize = bar->m_thumbSize;
    m_tracking = bar->m_tracking;
    m_visible = bar->m_visible;
    SetRange(bar->m_range);
    SetPosition(bar->m_position);
}

// The predicate decides alone, so it keeps the default out itself.
bool TControlScrollBar::IsRangeStored_() const
{
    return !m_control->AutoScroll() && m_range != 0;
}

void TControlScrollBar::SetColor(TColor value)
{
    m_color = value;
    m_parentColor = false;
}

void TControlScrollBar::SetParentColor(bool value)
{
    m_parentColor = value;
    if (value)
        m_color = clBtnHighlight;
}

void TControlScrollBar::SetMargin(int value)
{
    if (m_margin == value)
        return;
    m_margin = value;
    m_control->UpdateScrollBars();
}

void TControlScrollBar::SetRange(int value)
{
    m_range = std::max(value, 0);
    m_control->UpdateScrollBars();
}

void TControlScrollBar::SetVisible(bool value)
{
    if (m_visible == value)
        return;
    m_visible = value;
    m_control->UpdateScrollBars();
}

void TControlScrollBar::SetPosition(int value)
{
    // While the control is read, the children are not all there: the position waits
    // for the bars' update after loading.
    if (m_control->ComponentState().Contains(csLoading)) {
        m_position = std::max(value, 0);
        return;
    }
    MoveTo_(value);
    m_control->UpdateScrollBars();
}

int TControlScrollBar::ClientSize_() const
{
    const TRect client = m_control->ClientRect();
    return m_kind == sbHorizontal ? client.right : client.bottom;
}

void TControlScrollBar::MoveTo_(int value)
{
    const int limit = std::max(m_range - ClientSize_(), 0);
    value = std::clamp(value, 0, m_shown ? limit : 0);
    const int delta = m_position - value;
    if (delta == 0)
        return;
    // The position changes first: the alignment that ScrollBy sets off measures the
    // children against it.
    m_position = value;
    if (m_kind == sbHorizontal)
        m_control->ScrollBy(delta, 0);
    else
        m_control->ScrollBy(0, delta);
}

// The message carries 16 bits of the thumb's place; beyond them the bar's own
// tracking position tells.
int TControlScrollBar::ThumbPosition_(int pos) const
{
    if (m_range <= 0xFFFF)
        return pos;
    platform::SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = platform::SIF_TRACKPOS;
    const int bar = m_kind == sbHorizontal ? platform::SB_HORZ : platform::SB_VERT;
    return platform::GetScrollInfo(m_control->Handle(), bar, &info) ? info.nTrackPos : pos;
}

void TControlScrollBar::ScrollMessage_(WORD code, int pos)
{
    switch (code) {
    case platform::SB_LINEUP:
        SetPosition(m_position - m_increment);
        break;
    case platform::SB_LINEDOWN:
        SetPosition(m_position + m_increment);
        break;
    case platform::SB_PAGEUP:
        SetPosition(m_position - ClientSize_());
        break;
    case platform::SB_PAGEDOWN:
        SetPosition(m_position + ClientSize_());
        break;
    case platform::SB_THUMBPOSITION:
        SetPosition(ThumbPosition_(pos));
        break;
    case platform::SB_THUMBTRACK:
        if (m_tracking)
            SetPosition(ThumbPosition_(pos));
        break;
    case platform::SB_TOP:
        SetPosition(0);
        break;
    case platform::SB_BOTTOM:
        SetPosition(m_range);
        break;
    default:
        break;
    }
}

// ---- TScrollingWinControl ------------------------------------------------------------------

TClass TScrollingWinControl::ClassInfo()
{
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&TScrollingWinControl::WMHScroll>(platform::WM_HSCROLL),
        MessageHandler<&TScrollingWinControl::WMVScroll>(platform::WM_VSCROLL),
    };
    static constexpr TClassInfo kClass = {"TScrollingWinControl",
                                          &TWinControl::ClassInfo,
                                          &ComponentFactory<TScrollingWinControl>,
                                          nullptr,
                                          {},
                                          {},
                                          {},
                                          {},
                                          kMessages};
    return &kClass;
}

TClass TScrollingWinControl::ClassType() const
{
    return ClassInfo();
}

TScrollingWinControl::TScrollingWinControl(TComponent* owner)
    : TWinControl(owner), m_horzScrollBar(this, sbHorizontal), m_vertScrollBar(this, sbVertical)
{}

TScrollingWinControl::~TScrollingWinControl() = default;

void TScrollingWinControl::SetAutoScroll(bool value)
{
    if (m_autoScroll == value)
        return;
    m_autoScroll = value;
    if (!value) {
        m_horzScrollBar.m_range = 0;
        m_vertScrollBar.m_range = 0;
    }
    UpdateScrollBars();
}

// The children's extent in unscrolled coordinates: what is scrolled out of view on
// the left or top counts with the position. A child anchored to the far edge alone
// follows that edge, so counting it would make the range grow with the client area
// itself: it is left out on that axis.
int TScrollingWinControl::AutoRange_(TScrollBarKind kind)
{
    const TControlScrollBar& bar = kind == sbHorizontal ? m_horzScrollBar : m_vertScrollBar;
    const TAnchorKind near = kind == sbHorizontal ? akLeft : akTop;
    const TAnchorKind far = kind == sbHorizontal ? akRight : akBottom;
    int range = 0;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (!c->Visible() || c->Align() != alNone)
            continue;
        if (c->Anchors().Contains(far) && !c->Anchors().Contains(near))
            continue;
        const int edge = kind == sbHorizontal ? c->Left() + c->Width() : c->Top() + c->Height();
        range = std::max(range, edge + bar.m_position);
    }
    return range > 0 ? range + bar.m_margin : 0;
}

void TScrollingWinControl::UpdateScrollBars()
{
    if (m_updating || !HandleAllocated() || ComponentState().Contains(csLoading) ||
        ComponentState().Contains(csDestroying))
        return;
    m_updating = true;
    bool barsChanged = false;
    try {
        if (m_autoScroll) {
            m_horzScrollBar.m_range = AutoRange_(sbHorizontal);
            m_vertScrollBar.m_range = AutoRange_(sbVertical);
        }
        // The client size without either bar, then each bar as the other leaves room.
        const int barWidth = platform::GetSystemMetrics(platform::SM_CXVSCROLL);
        const int barHeight = platform::GetSystemMetrics(platform::SM_CYHSCROLL);
        const TRect client = ClientRect();
        const int width = client.right + (m_vertScrollBar.m_shown ? barWidth : 0);
        const int height = client.bottom + (m_horzScrollBar.m_shown ? barHeight : 0);
        bool horz = m_horzScrollBar.m_visible && m_horzScrollBar.m_range > width;
        bool vert = m_vertScrollBar.m_visible && m_vertScrollBar.m_range > height;
        if (horz && !vert)
            vert = m_vertScrollBar.m_visible && m_vertScrollBar.m_range > height - barHeight;
        if (vert && !horz)
            horz = m_horzScrollBar.m_visible && m_horzScrollBar.m_range > width - barWidth;
        // A bar that goes scrolls back to 0 while it still stands: the children
        // moved back take their anchors' rules against the client area they were
        // placed in, not against the one the bar leaves.
        for (TControlScrollBar* bar : {&m_horzScrollBar, &m_vertScrollBar})
            if (bar->m_shown && !(bar == &m_horzScrollBar ? horz : vert))
                bar->MoveTo_(0);
        for (TControlScrollBar* bar : {&m_horzScrollBar, &m_vertScrollBar}) {
            const bool show = bar == &m_horzScrollBar ? horz : vert;
            const int which = bar == &m_horzScrollBar ? platform::SB_HORZ : platform::SB_VERT;
            if (show != bar->m_shown) {
                bar->m_shown = show;
                barsChanged = true;
                platform::ShowScrollBar(Handle(), which, show);
            }
        }
        // Positions within the new limits, then the bars' own ranges and thumbs.
        for (TControlScrollBar* bar : {&m_horzScrollBar, &m_vertScrollBar}) {
            bar->MoveTo_(bar->m_position);
            if (!bar->m_shown)
                continue;
            platform::SCROLLINFO info{};
            info.cbSize = sizeof info;
            info.fMask = platform::SIF_ALL;
            info.nMin = 0;
            info.nMax = bar->m_range - 1;
            info.nPage = static_cast<UINT>(bar->ClientSize_());
            info.nPos = bar->m_position;
            platform::SetScrollInfo(Handle(), bar == &m_horzScrollBar ? platform::SB_HORZ : platform::SB_VERT,
                                    &info, 1);
        }
    } catch (...) {
        m_updating = false;
        throw;
    }
    m_updating = false;
    // The WM_SIZE of a bar that came or went arrives while the bars are updated
    // (the nested update it asks for is ignored), for a client area the other bar
    // may still change: the children anchored to the edges are placed again once
    // both bars stand. Asked for from inside an alignment, this runs when that
    // alignment has placed its children.
    if (barsChanged)
        Realign();
}

void TScrollingWinControl::AlignControls(TControl* control, TRect& rect)
{
    TWinControl::AlignControls(control, rect);
    UpdateScrollBars();
}

void TScrollingWinControl::CreateWnd()
{
    // A new window has no bars yet, whatever the last one showed.
    m_horzScrollBar.m_shown = false;
    m_vertScrollBar.m_shown = false;
    TWinControl::CreateWnd();
    UpdateScrollBars();
}

void TScrollingWinControl::ChangeScale(int m, int d)
{
    if (m != d && !m_autoScroll) {
        m_horzScrollBar.m_range = platform::MulDiv(m_horzScrollBar.m_range, m, d);
        m_vertScrollBar.m_range = platform::MulDiv(m_vertScrollBar.m_range, m, d);
    }
    TWinControl::ChangeScale(m, d);
}

void TScrollingWinControl::ScrollInView(TControl* control)
{
    if (!control || control == this || !ContainsControl(control))
        return;
    const TPoint origin = control->ClientOrigin();
    const TPoint mine = ClientOrigin();
    const TRect inner = control->ClientRect();
    TRect r = inner;
    r.left += origin.x - mine.x - m_horzScrollBar.m_margin;
    r.right += origin.x - mine.x + m_horzScrollBar.m_margin;
    r.top += origin.y - mine.y - m_vertScrollBar.m_margin;
    r.bottom += origin.y - mine.y + m_vertScrollBar.m_margin;
    const TRect client = ClientRect();
    const auto bring = [](TControlScrollBar& bar, int low, int high, int size) {
        if (low < 0)
            bar.SetPosition(bar.Position() + low);
        else if (high > size)
            bar.SetPosition(bar.Position() + std::min(high - size, low));
    };
    bring(m_horzScrollBar, r.left, r.right, client.right);
    bring(m_vertScrollBar, r.top, r.bottom, client.bottom);
}

void TScrollingWinControl::AutoScrollInView(TControl* control)
{
    if (control && !control->ComponentState().Contains(csLoading) && !ComponentState().Contains(csLoading))
        ScrollInView(control);
}

void TScrollingWinControl::WMHScroll(TMessage& message)
{
    // Only the window's own bar: a scroll-bar control's message names its window.
    if (message.LParam == 0 && m_horzScrollBar.m_shown)
        m_horzScrollBar.ScrollMessage_(platform::LOWORD(message.WParam), platform::HIWORD(message.WParam));
    else
        DefaultHandler(message);
}

void TScrollingWinControl::WMVScroll(TMessage& message)
{
    if (message.LParam == 0 && m_vertScrollBar.m_shown)
        m_vertScrollBar.ScrollMessage_(platform::LOWORD(message.WParam), platform::HIWORD(message.WParam));
    else
        DefaultHandler(message);
}

} // namespace Vcl
