// Pens: cosmetic ones of the seven styles, and geometric ones (round ends and joins)
// with a hatched or mesh brush.
#pragma once

#include "Paneler_Brush.h"

namespace Paneler {

class Pen : public GraphicalObject
{
public:
    enum EnumStyle : int
    {
        psSolid = 0,
        psDash = 1,
        psDot = 2,
        psDashDot = 3,
        psDashDotDot = 4,
        psNull = 5,
        psInsideFrame = 6,
    };

    Pen() = default;
    ~Pen() override = default;

    platform::HPEN GetHandle() const { return static_cast<platform::HPEN>(GraphicalObject::GetHandle()); }

    // Asserts that the style is one of EnumStyle.
    void CreatePen(EnumStyle style, int width, const Color& color);
    // Asserts that the hatch is one of Brush::EnumHatch.
    void CreateHatchPen(Brush::EnumHatch hatch, int width, const Color& color);
    void CreateMeshPen(int width, const Color& color);
};

} // namespace Paneler
