/*
 * Converts between the system's LOGFONTW and a font description kept in points, and creates GDI
 * fonts from the latter. Sizes become pixels at the resolution of the canvas given, or of the
 * screen when there is none, and the filled LOGFONTW then goes to Font to make the handle. The
 * caption fonts start from the system's non-client metrics and take the screen path.
 */
#include "Paneler_Font.h"

#include "Paneler_Canvas.h"

#include <Textura_Compare.h>

#include <platform/gdi.h>

#include <cstdlib>
#include <cstring>

namespace Paneler {
namespace {

int Resolution(const Canvas& canvas)
{
    return platform::GetDeviceCaps(canvas.GetHandle(), platform::LOGPIXELSY);
}

int ScreenResolution()
{
    const TempCanvas canvas;
    return Resolution(canvas);
}

platform::NONCLIENTMETRICSW NonClientMetrics()
{
    platform::NONCLIENTMETRICSW metrics{};
    // SystemParametersInfoW goes by this field to tell the layout of the struct, so it must be set
    // before the call.
    metrics.cbSize = sizeof metrics;
    platform::SystemParametersInfoW(platform::SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    return metrics;
}

} // namespace

void Font::Create(const platform::LOGFONTW* font)
{
    Own_(platform::CreateFontIndirectW(font));
}

void Font::Create(const LogFont& font)
{
    font.CreateFontA(*this);
}

void Font::Create(const Canvas& canvas, const LogFont& font)
{
    font.CreateFontA(canvas, *this);
}

void Font::CreateCaptionFont()
{
    LogFont font;
    font.CreateCaptionLogFont();
    Create(font);
}

void Font::CreateSmallCaptionFont()
{
    LogFont font;
    font.CreateSmallCaptionLogFont();
    Create(font);
}

int LogFont::Release()
{
    const int count = --m_nRefCount;
    if (count == 0) {
        m_nRefCount = 0xFFFF;
        delete this;
    }
    return count;
}

void LogFont::Copy(const LogFont& other)
{
    m_FaceName = other.m_FaceName;
    m_nSize = other.m_nSize;
    m_bBold = other.m_bBold;
    m_bItalic = other.m_bItalic;
    m_bUnderline = other.m_bUnderline;
    m_bStrikeOut = other.m_bStrikeOut;
}

void LogFont::Copy(const platform::LOGFONTW& font)
{
    CopyAt_(ScreenResolution(), font);
}

void LogFont::Copy(const Canvas& canvas, const platform::LOGFONTW& font)
{
    CopyAt_(Resolution(canvas), font);
}

void LogFont::CopyTo(platform::LOGFONTW& font) const
{
    CopyToAt_(ScreenResolution(), font);
}

void LogFont::CopyTo(const Canvas& canvas, platform::LOGFONTW& font) const
{
    CopyToAt_(Resolution(canvas), font);
}

// Points are the absolute height * 72 / resolution, rounded by MulDiv: -16 at 96 dpi gives 12. The
// sign is dropped, so cell heights and character heights are read alike.
void LogFont::CopyAt_(int resolution, const platform::LOGFONTW& font)
{
    int length = 0;
    // A name may fill the array without a terminator, so the scan also stops at LF_FACESIZE.
    while (length < platform::LF_FACESIZE && font.lfFaceName[length])
        ++length;
    m_FaceName.Copy(font.lfFaceName, length);
    m_nSize = platform::MulDiv(std::abs(font.lfHeight), 72, resolution);
    // The weight shrinks to a flag: 600 reads as bold and is written back by CopyToAt_ as FW_BOLD,
    // which is 700.
    m_bBold = font.lfWeight != platform::FW_NORMAL;
    m_bItalic = font.lfItalic != 0;
    m_bUnderline = font.lfUnderline != 0;
    m_bStrikeOut = font.lfStrikeOut != 0;
}

// The reverse of CopyAt_: 12 points become -16 at 96 dpi and -100 at 600. The minus sign asks GDI
// to match the character height rather than the cell height.
void LogFont::CopyToAt_(int resolution, platform::LOGFONTW& font) const
{
    std::memset(&font, 0, sizeof font);
    font.lfHeight = -platform::MulDiv(m_nSize, resolution, 72);
    font.lfWeight = m_bBold ? platform::FW_BOLD : platform::FW_NORMAL;
    font.lfItalic = m_bItalic ? 1 : 0;
    font.lfUnderline = m_bUnderline ? 1 : 0;
    font.lfStrikeOut = m_bStrikeOut ? 1 : 0;
    font.lfCharSet = platform::DEFAULT_CHARSET;
    // At most 31 characters are copied, so the last element keeps its zero from memset as the
    // terminator.
    const int length =
        m_FaceName.Length() < platform::LF_FACESIZE - 1 ? m_FaceName.Length() : platform::LF_FACESIZE - 1;
    if (length > 0)
        std::memcpy(font.lfFaceName, m_FaceName.c_str(), std::size_t(length) * sizeof(char16_t));
}

void LogFont::CreateFontA(Font& font) const
{
    platform::LOGFONTW log;
    CopyTo(log);
    font.Create(log);
}

Holdwell::RefPtr<Font> LogFont::CreateFontA() const
{
    Holdwell::RefPtr<Font> font(new Font);
    CreateFontA(*font);
    return font;
}

void LogFont::CreateFontA(const Canvas& canvas, Font& font) const
{
    platform::LOGFONTW log;
    CopyTo(canvas, log);
    font.Create(log);
}

Holdwell::RefPtr<Font> LogFont::CreateFontA(const Canvas& canvas) const
{
    Holdwell::RefPtr<Font> font(new Font);
    CreateFontA(canvas, *font);
    return font;
}

void LogFont::CreateCaptionLogFont()
{
    Copy(NonClientMetrics().lfCaptionFont);
}

void LogFont::CreateSmallCaptionLogFont()
{
    Copy(NonClientMetrics().lfSmCaptionFont);
}

// Sizes are compared in points, so descriptions read at different resolutions can still be equal.
bool LogFont::Equal(const LogFont& other) const
{
    return Textura::StrCompare(m_FaceName.c_str(), m_FaceName.Length(), other.m_FaceName.c_str(),
                               other.m_FaceName.Length()) == 0 &&
           m_nSize == other.m_nSize && m_bBold == other.m_bBold && m_bItalic == other.m_bItalic &&
           m_bUnderline == other.m_bUnderline && m_bStrikeOut == other.m_bStrikeOut;
}

} // namespace Paneler
