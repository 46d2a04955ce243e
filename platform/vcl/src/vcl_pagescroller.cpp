// TPageScroller.
#include "platform/vcl/vcl_pagescroller.h"

#include "vcl_bevels.h"

#include <platform/winuser.h>

#include <algorithm>

namespace Vcl {

namespace {
// Indexed by the enumerators' values, so the names must stay in the order of
// TPageScrollerOrientation.
constexpr const char* kOrientationIdentifiers[] = {"soHorizontal", "soVertical"};
constexpr int kStep = 8;           // pixels a press scrolls at a time
constexpr unsigned kInterval = 50; // milliseconds between the steps of a held press
// SetTimer, KillTimer and WMTimer must all use this same id, or a held press would not repeat or
// would not stop.
constexpr std::uintptr_t kTimerId = 1;
} // namespace

const TTypeInfo kTPageScrollerOrientationTypeInfo =
    EnumType("TPageScrollerOrientation", kOrientationIdentifiers);
const TTypeInfo kTPageScrollEventTypeInfo = MethodType<TPageScrollEvent>("TPageScrollEvent");

TClass TPageScroller::ClassInfo()
{
    namespace P = ControlProps;
    using S = TPageScroller;
    static constexpr TPropInfo kProperties[] = {
        P::Align,
        P::Anchors,
        {"AutoScroll", &kBooleanTypeInfo, Read<&S::AutoScroll>, Write<&S::SetAutoScroll>,
         Vcl::Default(false)},
        {"ButtonSize", &kIntegerTypeInfo, Read<&S::ButtonSize>, Write<&S::SetButtonSize>, Vcl::Default(12)},
        P::Color,
        P::Constraints,
        {"Control", &ClassTypeInfo<TControl>, Read<&S::Control>, Write<&S::SetControl>},
        {"DragScroll", &kBooleanTypeInfo, Read<&S::DragScroll>, Write<&S::SetDragScroll>, Vcl::Default(true)},
        P::Enabled,
        P::Font,
        {"Margin", &kIntegerTypeInfo, Read<&S::Margin>, Write<&S::SetMargin>, Vcl::Default(0)},
        {"Orientation", &kTPageScrollerOrientationTypeInfo, Read<&S::Orientation>, Write<&S::SetOrientation>,
         Vcl::Default(soHorizontal)},
        P::ParentColor,
        P::ParentFont,
        P::ParentShowHint,
        P::PopupMenu,
        {"Position", &kIntegerTypeInfo, Read<&S::Position>, Write<&S::SetPosition>, Vcl::Default(0)},
        P::ShowHint,
        P::TabOrder,
        P::TabStop,
        P::Visible,
        P::OnClick,
        P::OnEnter,
        P::OnExit,
        P::OnMouseDown,
        P::OnMouseMove,
        P::OnMouseUp,
        P::OnResize,
        {"OnScroll", &kTPageScrollEventTypeInfo, Read<&S::OnScroll>, Write<&S::OnScroll>},
    };
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&TPageScroller::WMNCCalcSize>(platform::WM_NCCALCSIZE),
        MessageHandler<&TPageScroller::WMNCHitTest>(platform::WM_NCHITTEST),
        MessageHandler<&TPageScroller::WMNCPaint>(platform::WM_NCPAINT),
        MessageHandler<&TPageScroller::WMTimer>(platform::WM_TIMER),
    };
    static constexpr TClassInfo kClass = {"TPageScroller",
                                          &TWinControl::ClassInfo,
                                          &ComponentFactory<TPageScroller>,
                                          nullptr,
                                          {},
                                          kProperties,
                                          {},
                                          {},
                                          kMessages};
    return &kClass;
}

TClass TPageScroller::ClassType() const
{
    return ClassInfo();
}

TPageScroller::TPageScroller(TComponent* owner) : TWinControl(owner)
{
    // The mouse capture (csCaptureMouse) keeps the mouse messages coming when the pointer leaves
    // the window during a hold, so that MouseUp still arrives and ends the scrolling.
    SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csOpaque});
    SetBounds(Left(), Top(), 150, 45);
}

TPageScroller::~TPageScroller()
{
    StopScrolling_();
}

// Makes `value` the scrolled control and, if need be, a child of this window. FreeNotification
// asks for the call of Notification that clears m_control when the control is destroyed; without
// it the pointer would dangle.
void TPageScroller::SetControl(TControl* value)
{
    if (value == m_control)
        return;
    m_control = value;
    if (value) {
        value->FreeNotification(this);
        if (value->Parent() != this)
            value->SetParent(this);
    }
    // Set directly and followed by Update_, not through SetPosition: that returns early when the
    // position is already 0, and the new control would be neither placed nor given its buttons.
    m_position = 0;
    Update_();
}

void TPageScroller::SetOrientation(TPageScrollerOrientation value)
{
    if (value == m_orientation)
        return;
    m_orientation = value;
    m_position = 0;
    Update_();
}

void TPageScroller::SetButtonSize(int value)
{
    value = std::max(0, value);
    if (value == m_buttonSize)
        return;
    m_buttonSize = value;
    Update_();
}

void TPageScroller::SetPosition(int value)
{
    // Requests beyond either end stop at that end. With no control, or one that fits, the range is
    // 0 to 0.
    value = std::clamp(value, 0, LastPosition_());
    if (value == m_position)
        return;
    m_position = value;
    Update_();
}

// The control's size along the scrolling axis. The 0 for no control makes LastPosition_ 0 and
// hides both buttons in Update_.
int TPageScroller::Extent_() const
{
    if (!m_control)
        return 0;
    return m_orientation == soHorizontal ? m_control->Width() : m_control->Height();
}

// Takes the whole window and not the client area, because the client area shrinks with each shown
// button and the buttons are themselves decided from this length.
int TPageScroller::Length_() const
{
    return m_orientation == soHorizontal ? Width() : Height();
}

// The largest position, where the control's far edge meets the window's. A 400 pixel control in a
// 150 pixel scroller with 12 pixel buttons gives 400 - (150 - 12) = 262; the 138 pixels left
// beside the first button then show 262 to 400.
int TPageScroller::LastPosition_() const
{
    // At the end only the first button shows.
    return Extent_() > Length_() ? std::max(0, Extent_() - (Length_() - m_buttonSize)) : 0;
}

bool TPageScroller::ButtonVisible(int which)
{
    // Index 0 is the left or top button, 1 the right or bottom one. Other values answer false
    // instead of reading outside the array.
    return which == 0 || which == 1 ? m_shown[which] : false;
}

void TPageScroller::Update_()
{
    // Rebuilding the frame and moving the control can lead back here through Resize or
    // AlignControls; the flag ends such nested calls at once.
    if (m_placing)
        return;
    m_placing = true;
    // Clamped again because either size may have changed since the position was set: at 262, a
    // control shrunk from 400 to 200 pixels brings it down to 200 - 138 = 62.
    m_position = std::clamp(m_position, 0, LastPosition_());
    const bool scrolls = Extent_() > Length_();
    // At position 0 only the second button shows, at the last position only the first, in between
    // both.
    const bool shown[2] = {scrolls && m_position > 0, scrolls && m_position < LastPosition_()};
    if (shown[0] != m_shown[0] || shown[1] != m_shown[1]) {
        // Stored before the frame is rebuilt, since WMNCCalcSize and WMNCPaint read m_shown to
        // reserve and paint the buttons' strips.
        m_shown[0] = shown[0];
        m_shown[1] = shown[1];
        if (HandleAllocated())
            Private::Reframe(Handle());
    } else if (HandleAllocated()) {
        // The buttons lie in the non-client area, so RDW_FRAME is needed for them to be painted
        // again.
        platform::RedrawWindow(Handle(), nullptr, nullptr, platform::RDW_FRAME | platform::RDW_INVALIDATE);
    }
    // The client area starts after a shown first button: the control at -Position in it.
    if (m_control) {
        // Only the coordinate along the scrolling axis is replaced; the other one and the
        // control's size stay as they are.
        if (m_orientation == soHorizontal)
            m_control->SetBounds(-m_position, m_control->Top(), m_control->Width(), m_control->Height());
        else
            m_control->SetBounds(m_control->Left(), -m_position, m_control->Width(), m_control->Height());
    }
    m_placing = false;
}

void TPageScroller::AlignControls(TControl* control, TRect& rect)
{
    // The inherited alignment goes first, so that Update_ sees the final sizes and its placing at
    // -Position has the last word.
    TWinControl::AlignControls(control, rect);
    Update_(); // the control's size may have changed
}

void TPageScroller::Resize()
{
    TWinControl::Resize();
    Update_();
}

void TPageScroller::Notification(TComponent* component, TOperation operation)
{
    TWinControl::Notification(component, operation);
    if (operation == opRemove && component == m_control) {
        // Cleared before Update_, which would otherwise measure and move a control that is being
        // destroyed.
        m_control = nullptr;
        m_position = 0;
        Update_();
    }
}

// Cuts the strips of the shown buttons off the client area. With both 12 pixel buttons, a
// borderless window 150 wide keeps a client area of 126, from 12 to 138.
void TPageScroller::WMNCCalcSize(TMessage& message)
{
    DefaultHandler(message);
    // Whichever form the message takes, LParam points at data that begins with a rectangle: the
    // window's on entry, the client area's on return. So one cast serves both, and the default
    // handling must come before the buttons are taken off.
    auto* r = reinterpret_cast<TRect*>(message.LParam);
    if (!r)
        return;
    if (m_orientation == soHorizontal) {
        if (m_shown[0])
            r->left += m_buttonSize;
        // The max keeps the rectangle from turning inside out when the buttons need more room than
        // there is: at a width of 15, right becomes 12 and not 3.
        if (m_shown[1])
            r->right = std::max(r->left, r->right - m_buttonSize);
    } else {
        if (m_shown[0])
            r->top += m_buttonSize;
        if (m_shown[1])
            r->bottom = std::max(r->top, r->bottom - m_buttonSize);
    }
}

// The buttons answer as client area, so that their presses come as the client's
// (outside its rectangle), which MouseDown tells apart.
void TPageScroller::WMNCHitTest(TMessage& message)
{
    DefaultHandler(message);
    if (message.Result != platform::HTNOWHERE)
        message.Result = platform::HTCLIENT;
}

void TPageScroller::WMNCPaint(TMessage& message)
{
    DefaultHandler(message);
    // This DC's origin is the window's corner, not the client area's, so the rectangles below are
    // in window coordinates. At a width of 150 the second 12 pixel button spans 138 to 150.
    platform::HDC dc = platform::GetWindowDC(Handle());
    const int w = Width(), h = Height(), b = m_buttonSize;
    const bool horizontal = m_orientation == soHorizontal;
    for (int which = 0; which < 2; ++which) {
        if (!m_shown[which])
            continue;
        const platform::RECT r =
            horizontal ? (which == 0 ? platform::RECT{0, 0, b, h} : platform::RECT{w - b, 0, w, h})
                       : (which == 0 ? platform::RECT{0, 0, w, b} : platform::RECT{0, h - b, w, h});
        const auto direction =
            horizontal ? (which == 0 ? Private::ArrowDirection::left : Private::ArrowDirection::right)
                       : (which == 0 ? Private::ArrowDirection::up : Private::ArrowDirection::down);
        // m_pressed is -1 when nothing is held and then matches neither button.
        Private::DrawArrowButton(dc, r, direction, Enabled(), m_pressed == which);
    }
    platform::ReleaseDC(Handle(), dc);
}

void TPageScroller::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TWinControl::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    const int at = m_orientation == soHorizontal ? x : y;
    // x and y count from the client area's corner, which lies behind a shown first button. In a
    // borderless window 150 wide with both 12 pixel buttons, a press at window x 5 arrives as -7
    // and means button 0; one at 140 arrives as 128, past the client width of 126, and means
    // button 1.
    const int client = m_orientation == soHorizontal ? ClientWidth() : ClientHeight();
    const int which = at < 0 ? 0 : at >= client ? 1 : -1;
    if (which < 0 || !m_shown[which])
        return;
    // Set before Step_, which takes its direction from it.
    m_pressed = which;
    Step_(shift, x, y);
    // The first step has been made at once. It may already have ended the press, by reaching the
    // end or by a zero delta from OnScroll, and then no timer may start.
    if (m_pressed >= 0 && HandleAllocated())
        platform::SetTimer(Handle(), kTimerId, kInterval, {});
}

void TPageScroller::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // Stopped before the inherited call, so that code run from there finds the press already over.
    if (button == mbLeft)
        StopScrolling_();
    TWinControl::MouseUp(button, shift, x, y);
}

void TPageScroller::WMTimer(TMessage& message)
{
    // A timer message queued before KillTimer can still arrive afterwards, so a press must be
    // checked for as well as the id.
    if (message.WParam != kTimerId || m_pressed < 0)
        return;
    // The timer message carries no mouse position, so the cursor is read and converted to the
    // client coordinates that OnScroll also gets from MouseDown.
    platform::POINT cursor{};
    platform::GetCursorPos(&cursor);
    const TPoint p = ScreenToClient(TPoint{cursor.x, cursor.y});
    Step_({}, p.x, p.y);
}

// Makes one step for the held button. OnScroll may change `delta`, which counts in the button's
// direction: 20 on the first button at position 100 leads to 80.
void TPageScroller::Step_(TShiftState shift, int x, int y)
{
    int delta = kStep;
    if (OnScroll)
        OnScroll(this, shift, x, y, m_orientation, delta);
    // A zero delta ends the whole hold, not just this step.
    if (delta == 0) {
        StopScrolling_();
        return;
    }
    const int held = m_pressed;
    // SetPosition clamps the last step: from 256, 8 more would be 264, but with a last position of
    // 262 it stops there and the second button disappears.
    SetPosition(m_position + (held == 0 ? -delta : delta));
    // At its end the button goes, and with it the press.
    if (held >= 0 && !m_shown[held])
        StopScrolling_();
}

void TPageScroller::StopScrolling_()
{
    if (m_pressed < 0)
        return;
    // Reset before the redraw, so that the button is painted released. The check above makes
    // repeated calls harmless, as from Step_ and then MouseUp.
    m_pressed = -1;
    if (HandleAllocated()) {
        platform::KillTimer(Handle(), kTimerId);
        platform::RedrawWindow(Handle(), nullptr, nullptr, platform::RDW_FRAME | platform::RDW_INVALIDATE);
    }
}

} // namespace Vcl
