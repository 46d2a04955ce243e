// TProgressBar: a window of the class library's own class, painted by the control.
//
// Painting: DrawEdge(BDR_SUNKENOUTER, BF_RECT) of the client rectangle, the inside
// clBtnFace, the filled part from the left (vertical: from the bottom) of length
// inner length * (Position - Min) / (Max - Min) in clHighlight: smooth as one bar,
// otherwise as blocks of width inner height * 2 / 3 (vertical: inner width) with 2
// pixels of clBtnFace between them, only whole blocks drawn. An empty range
// (Min = Max) has nothing to divide by: it draws empty.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_controls.h"

namespace Vcl {

enum class TProgressBarOrientation
{
    pbHorizontal,
    pbVertical
};
using enum TProgressBarOrientation;
extern const TTypeInfo kTProgressBarOrientationTypeInfo;

class TProgressBar : public TCustomControl
{
public:
    // 150 x 16; Min 0, Max 100, Position 0, Step 10.
    explicit TProgressBar(TComponent* owner);

    static TClass ClassInfo();
    TClass ClassType() const override;

    // Min above Max (or Max below Min) raises EInvalidOperation "TProgressBar property
    // out of range" and keeps both; the position is clamped into the new range.
    int Min() const noexcept { return m_min; }
    void SetMin(int value);
    int Max() const noexcept { return m_max; }
    void SetMax(int value);
    int Position() const noexcept { return m_position; }
    void SetPosition(int value);
    int Step() const noexcept { return m_step; }
    void SetStep(int value) { m_step = value; }
    bool Smooth() const noexcept { return m_smooth; }
    void SetSmooth(bool value);
    TProgressBarOrientation Orientation() const noexcept { return m_orientation; }
    void SetOrientation(TProgressBarOrientation value);

    // Position + Step; past Max it starts again at Min + (new - Min) mod (Max - Min).
    // With an empty range the position stays at Min.
    void StepIt();
    // Position + delta, clamped.
    void StepBy(int delta);

protected:
    void Paint() override;

private:
    void SetRange_(int min, int max);

    int m_min = 0;
    int m_max = 100;
    int m_position = 0;
    int m_step = 10;
    bool m_smooth = false;
    TProgressBarOrientation m_orientation = pbHorizontal;
};

} // namespace Vcl
