// TCustomGroupBox and TGroupBox: a frame with a caption, painted by the control.
//
// Painting, with H the height of "0" in the font and the frame rectangle
// (0, H / 2 - 1, Width, Height): with Ctl3D FrameRect of (left + 1, top + 1, right,
// bottom) in clBtnHighlight, then of (left, top, right - 1, bottom - 1) in
// clBtnShadow; without Ctl3D one FrameRect in clWindowFrame. A caption is drawn at
// (8, 0) on its DT_CALCRECT rectangle filled with Color (DT_SINGLELINE). The client
// rectangle for alignment is the frame's inside less H at the top.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_controls.h"

namespace Vcl {

class TCustomGroupBox : public TCustomControl
{
public:
    // 185 x 105, accepting controls.
    explicit TCustomGroupBox(TComponent* owner);

    static TClass ClassInfo();
    TClass ClassType() const override;

protected:
    void AdjustClientRect(TRect& rect) override;
    void CreateParams(TCreateParams& params) override;
    void Paint() override;
    void CMDialogChar(TMessage& message);
    void CMTextChanged(TMessage& message);
    void CMCtl3DChanged(TMessage& message);
};

class TGroupBox : public TCustomGroupBox
{
public:
    using TCustomGroupBox::TCustomGroupBox;
    static TClass ClassInfo();
    TClass ClassType() const override;
};

} // namespace Vcl
