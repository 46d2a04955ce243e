/*
 * Creates GDI brushes of three kinds, solid, hatched and mesh-patterned, and passes each new
 * handle to Own_.
 */
#include "Paneler_Brush.h"

#include "Paneler_Bitmap.h"

#include <Faulter_Errors.h>

namespace Paneler {
namespace {

constexpr const char* kModule = "paneler_brush";

// Indexed by the EnumHatch value itself, so the entries must stay in the order of that enum.
constexpr int g_HatchStyles[BRUSH_HATCHSTYLES_COUNT] = {
    platform::HS_BDIAGONAL, platform::HS_CROSS,      platform::HS_DIAGCROSS,
    platform::HS_FDIAGONAL, platform::HS_HORIZONTAL, platform::HS_VERTICAL,
};

} // namespace

int Brush::HatchStyle(EnumHatch hatch)
{
    // Both bounds are checked before the value indexes the table.
    FAULTER_ASSERT(0 <= hatch, kModule, __LINE__);
    FAULTER_ASSERT(hatch < BRUSH_HATCHSTYLES_COUNT, kModule, __LINE__);
    return g_HatchStyles[hatch];
}

void Brush::CreateSolidBrush(const Color& color)
{
    Own_(platform::CreateSolidBrush(color.ToRGB()));
}

void Brush::CreateHatchBrush(EnumHatch hatch, const Color& color)
{
    const int style = HatchStyle(hatch);
    Own_(platform::CreateHatchBrush(style, color.ToRGB()));
}

void Brush::CreateMeshBrush(const Color& color)
{
    Bitmap mesh;
    mesh.CreateMeshPattern();
    // With BS_PATTERN the third field carries a bitmap handle instead of a hatch style.
    const platform::LOGBRUSH brush{platform::BS_PATTERN, color.ToRGB(),
                                   reinterpret_cast<ULONG_PTR>(mesh.GetHandle())};
    Own_(platform::CreateBrushIndirect(&brush));
}

} // namespace Paneler
