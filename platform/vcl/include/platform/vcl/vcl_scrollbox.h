// TScrollBox: a scrolling container with a border of its own.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_scrolling.h"

namespace Vcl {

class TScrollBox : public TScrollingWinControl
{
public:
    // 185 x 41, accepting controls, with a single border.
    explicit TScrollBox(TComponent* owner);

    static TClass ClassInfo();
    TClass ClassType() const override;

    // bsSingle draws the sunken client edge (WS_EX_CLIENTEDGE, 2 on each side);
    // bsNone none. A change makes the window again.
    TBorderStyle BorderStyle() const noexcept { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle value);

protected:
    void CreateParams(TCreateParams& params) override;

private:
    TBorderStyle m_borderStyle = bsSingle;
};

} // namespace Vcl
