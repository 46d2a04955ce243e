#include "Paneler_Pen.h"

#include "Paneler_Bitmap.h"

#include <Faulter_Errors.h>

namespace Paneler {
namespace {

constexpr const char* kModule = "paneler_pen";

constexpr int g_PenStyles[] = {
    platform::PS_SOLID,      platform::PS_DASH, platform::PS_DOT,         platform::PS_DASHDOT,
    platform::PS_DASHDOTDOT, platform::PS_NULL, platform::PS_INSIDEFRAME,
};

constexpr DWORD kGeometric =
    platform::PS_GEOMETRIC | platform::PS_SOLID | platform::PS_ENDCAP_ROUND | platform::PS_JOIN_ROUND;

} // namespace

void Pen::CreatePen(EnumStyle style, int width, const Color& color)
{
    // clang-format off
    FAULTER_ASSERT(0 <= style, kModule, __LINE__);
    FAULTER_ASSERT(style < (int)(sizeof(g_PenStyles) / sizeof(g_PenStyles[0])), kModule, __LINE__);
    // clang-format on
    Own_(platform::CreatePen(g_PenStyles[style], width, color.ToRGB()));
}

void Pen::CreateHatchPen(Brush::EnumHatch hatch, int width, const Color& color)
{
    FAULTER_ASSERT(0 <= hatch, kModule, __LINE__);
    FAULTER_ASSERT(hatch < BRUSH_HATCHSTYLES_COUNT, kModule, __LINE__);
    const platform::LOGBRUSH brush{platform::BS_HATCHED, color.ToRGB(),
                                   static_cast<ULONG_PTR>(Brush::HatchStyle(hatch))};
    Own_(platform::ExtCreatePen(kGeometric, static_cast<DWORD>(width), &brush, 0, nullptr));
}

void Pen::CreateMeshPen(int width, const Color& color)
{
    Bitmap mesh;
    mesh.CreateMeshPattern();
    const platform::LOGBRUSH brush{platform::BS_PATTERN, color.ToRGB(),
                                   reinterpret_cast<ULONG_PTR>(mesh.GetHandle())};
    Own_(platform::ExtCreatePen(kGeometric, static_cast<DWORD>(width), &brush, 0, nullptr));
}

} // namespace Paneler
