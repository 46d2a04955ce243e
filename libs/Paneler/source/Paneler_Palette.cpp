#include "Paneler_Palette.h"

#include "Paneler_Canvas.h"

namespace Paneler {

void Palette::AttachHandle(platform::HPALETTE handle, EnumEmptyMethod method)
{
    if (handle == m_Handle)
        return;
    Empty();
    m_Handle = handle;
    m_EmptyMethod = method;
}

platform::HPALETTE Palette::DetachHandle()
{
    platform::HPALETTE handle = m_Handle;
    m_Handle = nullptr;
    m_EmptyMethod = emNone;
    return handle;
}

void Palette::Empty()
{
    if (m_Handle && m_EmptyMethod == emDelete)
        platform::DeleteObject(m_Handle);
    m_Handle = nullptr;
    m_EmptyMethod = emNone;
}

void Palette::CreateDefaultPalette()
{
    AttachHandle(static_cast<platform::HPALETTE>(platform::GetStockObject(platform::DEFAULT_PALETTE)),
                 emNone);
}

SelectPalette::SelectPalette(Canvas& canvas, const Palette& palette, bool forceBackground)
    : m_Canvas(canvas),
      m_Previous(platform::SelectPalette(canvas.GetHandle(), palette.GetHandle(), forceBackground))
{
    if (forceBackground)
        platform::RealizePalette(canvas.GetHandle());
}

SelectPalette::~SelectPalette()
{
    if (m_Previous)
        platform::SelectPalette(m_Canvas.GetHandle(), m_Previous, false);
}

} // namespace Paneler
