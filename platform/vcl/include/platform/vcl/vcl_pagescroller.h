// TPageScroller: scrolls one child control wider (higher) than itself between two
// arrow buttons.
//
// While the control is wider than the scroller (soHorizontal; higher for soVertical)
// a button of ButtonSize is shown at each end that can scroll further: the left one
// while Position > 0, the right one while Position is short of its end. The buttons
// take their room from the scroller's non-client area, so the control, placed at x =
// -Position in the client area (the left button's width further in the window), is
// clipped between them. Position runs from 0 to the control's width less the room
// between the buttons at the end (where only the left button shows). A press on a
// button scrolls by 8 pixels at once and every 50 ms while it is held; OnScroll may
// change the step, and a step of 0 ends the scrolling. The scroller's other children
// are not moved.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_controls.h"

namespace Vcl {

enum class TPageScrollerOrientation
{
    soHorizontal,
    soVertical
};
using enum TPageScrollerOrientation;
extern const TTypeInfo kTPageScrollerOrientationTypeInfo;

using TPageScrollEvent = TEvent<void(TObject* Sender, TShiftState Shift, int X, int Y,
                                     TPageScrollerOrientation Orientation, int& Delta)>;
extern const TTypeInfo kTPageScrollEventTypeInfo;

class TPageScroller : public TWinControl
{
public:
    explicit TPageScroller(TComponent* owner);
    ~TPageScroller() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    TControl* Control() const noexcept { return m_control; }
    void SetControl(TControl* value);
    TPageScrollerOrientation Orientation() const noexcept { return m_orientation; }
    void SetOrientation(TPageScrollerOrientation value);
    int ButtonSize() const noexcept { return m_buttonSize; }
    void SetButtonSize(int value);
    bool AutoScroll() const noexcept { return m_autoScroll; }
    void SetAutoScroll(bool value) { m_autoScroll = value; }
    bool DragScroll() const noexcept { return m_dragScroll; }
    void SetDragScroll(bool value) { m_dragScroll = value; }
    int Margin() const noexcept { return m_margin; }
    void SetMargin(int value) { m_margin = value; }
    int Position() const noexcept { return m_position; }
    // Clamped to 0 ... the end.
    void SetPosition(int value);
    // Which buttons show: 0 the left (top) one, 1 the right (bottom) one.
    bool ButtonVisible(int which);

    TPageScrollEvent OnScroll;

protected:
    void Notification(TComponent* component, TOperation operation) override;
    void AlignControls(TControl* control, TRect& rect) override;
    void Resize() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void WMNCCalcSize(TMessage& message);
    void WMNCHitTest(TMessage& message);
    void WMNCPaint(TMessage& message);
    void WMTimer(TMessage& message);

private:
    int Extent_() const; // the control's width (height)
    int Length_() const; // the scroller's
    int LastPosition_() const;
    void Update_(); // the buttons, the frame and the control's place
    void Step_(TShiftState shift, int x, int y);
    void StopScrolling_();

    TControl* m_control = nullptr;
    TPageScrollerOrientation m_orientation = soHorizontal;
    int m_buttonSize = 12;
    bool m_autoScroll = false;
    bool m_dragScroll = true;
    int m_margin = 0;
    int m_position = 0;
    int m_pressed = -1; // the held button
    bool m_shown[2] = {false, false};
    bool m_placing = false;
};

} // namespace Vcl
