// Brushes: solid, hatched, and the 50 % mesh (the checkerboard of
// Bitmap::CreateMeshPattern, for dotted selection frames).
#pragma once

#include "Paneler_Color.h"
#include "Paneler_GraphicalObject.h"

namespace Paneler {

// The number of hatch styles (Brush::EnumHatch).
inline constexpr int BRUSH_HATCHSTYLES_COUNT = 6;

class Brush : public GraphicalObject
{
public:
    enum EnumHatch : int
    {
        hsBDiagonal = 0,
        hsCross = 1,
        hsDiagCross = 2,
        hsFDiagonal = 3,
        hsHorizontal = 4,
        hsVertical = 5,
    };

    Brush() = default;
    ~Brush() override = default;

    platform::HBRUSH GetHandle() const { return static_cast<platform::HBRUSH>(GraphicalObject::GetHandle()); }

    // Each replaces the handle and owns the new one; a failed system call leaves the
    // brush empty.
    void CreateSolidBrush(const Color& color);
    // Asserts that the hatch is one of EnumHatch.
    void CreateHatchBrush(EnumHatch hatch, const Color& color);
    void CreateMeshBrush(const Color& color);

    // The system's hatch style of a valid EnumHatch.
    static int HatchStyle(EnumHatch hatch);
};

} // namespace Paneler
