// TControlBar: a bar whose child controls are bands in rows, each with a grabber that
// drags it along its row or into another.
//
// Each visible child is a band: the band starts 11 pixels left of its control (the
// grabber: two BDR_RAISEDINNER vertical edges 3 pixels wide at the band's x + 3 and
// x + 6, 2 pixels inside the row's height), ends 2 pixels right of the control, spans
// its row and is framed with DrawEdge(BDR_RAISEDINNER, BF_RECT); the control sits 2
// pixels below its row's top and keeps its size. Bands lie in rows of RowSize, a
// band's row given by its control's Top (Top div RowSize; empty rows close up), and
// in each row in the order of their controls' Left; a band that would overlap the one
// before it starts right after it; a band past the right edge stays on its row,
// clipped. With AutoSize the height is the rows x RowSize plus the frame (2 pixels
// each side, an etched edge). A press on a grabber and a move drag the band along its
// row, and into another row when the mouse crosses half a row.
//
// AutoDrag, AutoDock and RowSnap are stored (no docking is built), and so is Picture
// (assigned, never drawn: the bar paints in its Color); OnBandMove fires
// after a drag moved a band; OnBandPaint is stored, never called.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_controls.h"
#include "platform/vcl/vcl_picture.h"

namespace Vcl {

using TBandPaintEvent =
    TEvent<void(TObject* Sender, TControl* Control, TCanvas* Canvas, TRect& ARect, int& Options)>;
using TBandMoveEvent = TEvent<void(TObject* Sender, TControl* Control, TRect& ARect)>;
extern const TTypeInfo kTBandPaintEventTypeInfo;
extern const TTypeInfo kTBandMoveEventTypeInfo;

class TControlBar : public TCustomControl
{
public:
    explicit TControlBar(TComponent* owner);

    static TClass ClassInfo();
    TClass ClassType() const override;

    bool AutoSize() const noexcept { return m_autoSize; }
    void SetAutoSize(bool value) override;
    int RowSize() const noexcept { return m_rowSize; }
    void SetRowSize(int value);
    bool RowSnap() const noexcept { return m_rowSnap; }
    void SetRowSnap(bool value) { m_rowSnap = value; }
    bool AutoDrag() const noexcept { return m_autoDrag; }
    void SetAutoDrag(bool value) { m_autoDrag = value; }
    bool AutoDock() const noexcept { return m_autoDock; }
    void SetAutoDock(bool value) { m_autoDock = value; }
    TPicture* Picture() noexcept { return m_picture.get(); }
    void SetPicture(TPicture* value) { m_picture->Assign(value); }
    // The band of a control: its rectangle in client coordinates (empty for another).
    TRect BandRect(TControl* control);

    TBandMoveEvent OnBandMove;
    TBandPaintEvent OnBandPaint;

protected:
    void AlignControls(TControl* control, TRect& rect) override;
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void WMNCCalcSize(TMessage& message);
    void WMNCPaint(TMessage& message);

private:
    void Layout_();

    bool m_autoSize = false;
    int m_rowSize = 26;
    bool m_rowSnap = true;
    bool m_autoDrag = true;
    bool m_autoDock = true;
    TOwnedPtr<TPicture> m_picture;
    bool m_laying = false;
    TControl* m_dragged = nullptr;
    TPoint m_dragFrom{0, 0};  // the mouse at the press, client coordinates
    TPoint m_dragStart{0, 0}; // the control's Left and row top then
};

} // namespace Vcl
