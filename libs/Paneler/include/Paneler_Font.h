// Fonts and LogFont, a device-independent font description: face, size in points
// and four flags. A LogFont converts to and from the system's LOGFONTW at the
// resolution (LOGPIXELSY) of a canvas, or of the screen through a TempCanvas:
//
//   from LOGFONTW   size = MulDiv(|lfHeight|, 72, resolution); bold = lfWeight is not
//                   exactly 400; italic, underline, strike-out = their byte is not 0
//   to LOGFONTW     lfHeight = -MulDiv(size, resolution, 72); lfWeight 700 or 400;
//                   lfCharSet DEFAULT_CHARSET; the face's first 31 characters; the
//                   other fields 0
#pragma once

#include "Paneler_GraphicalObject.h"

#include <Holdwell_RefPtr.h>
#include <Textura_String.h>

#include <atomic>

namespace Paneler {

class LogFont;

class Font : public GraphicalObject
{
public:
    Font() = default;
    ~Font() override = default;

    platform::HFONT GetHandle() const { return static_cast<platform::HFONT>(GraphicalObject::GetHandle()); }

    void Create(const platform::LOGFONTW* font);
    void Create(const platform::LOGFONTW& font) { Create(&font); }
    // At the screen's resolution.
    void Create(const LogFont& font);
    void Create(const Canvas& canvas, const LogFont& font);
    // The desktop's caption and small-caption fonts.
    void CreateCaptionFont();
    void CreateSmallCaptionFont();
};

class LogFont
{
public:
    LogFont() = default;
    LogFont(const LogFont& other) { Copy(other); }
    LogFont(const Textura::StringT<char16_t>& faceName, int size, bool bold, bool italic, bool underline,
            bool strikeOut)
        : m_FaceName(faceName), m_nSize(size), m_bBold(bold), m_bItalic(italic), m_bUnderline(underline),
          m_bStrikeOut(strikeOut)
    {}
    explicit LogFont(const platform::LOGFONTW& font) { Copy(font); }
    LogFont& operator=(const LogFont& other)
    {
        Copy(other);
        return *this;
    }

    int AddRef() { return ++m_nRefCount; }
    int Release();

    void Copy(const LogFont& other);
    void Copy(const platform::LOGFONTW& font);
    void Copy(const Canvas& canvas, const platform::LOGFONTW& font);
    void CopyTo(platform::LOGFONTW& font) const;
    void CopyTo(const Canvas& canvas, platform::LOGFONTW& font) const;

    void CreateFontA(Font& font) const;
    Holdwell::RefPtr<Font> CreateFontA() const;
    void CreateFontA(const Canvas& canvas, Font& font) const;
    Holdwell::RefPtr<Font> CreateFontA(const Canvas& canvas) const;

    // The desktop's caption (small-caption) font, at the screen's resolution.
    void CreateCaptionLogFont();
    void CreateSmallCaptionLogFont();

    // Face names compare case-sensitively.
    bool Equal(const LogFont& other) const;

    const Textura::StringT<char16_t>& GetFaceName() const { return m_FaceName; }
    int GetSize() const { return m_nSize; }
    bool IsBold() const { return m_bBold; }
    bool IsItalic() const { return m_bItalic; }
    bool IsUnderline() const { return m_bUnderline; }
    bool IsStrikeOut() const { return m_bStrikeOut; }
    void SetFaceName(const Textura::StringT<char16_t>& faceName) { m_FaceName = faceName; }
    void SetSize(int size) { m_nSize = size; }
    void SetBold(bool value) { m_bBold = value; }
    void SetItalic(bool value) { m_bItalic = value; }
    void SetUnderline(bool value) { m_bUnderline = value; }
    void SetStrikeOut(bool value) { m_bStrikeOut = value; }

private:
    void CopyAt_(int resolution, const platform::LOGFONTW& font);
    void CopyToAt_(int resolution, platform::LOGFONTW& font) const;

    std::atomic<int> m_nRefCount{1};
    Textura::StringT<char16_t> m_FaceName;
    int m_nSize = 0;
    bool m_bBold = false;
    bool m_bItalic = false;
    bool m_bUnderline = false;
    bool m_bStrikeOut = false;
};

} // namespace Paneler
