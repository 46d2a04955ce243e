// Colours, character sets, rectangles and points, and the small enumerations of text
// placement that the graphics unit and the controls share.
//
// A TColor is 32 bits: 0x00BBGGRR for a colour of its own, 0xFF000000 + n for the
// system colour n (its value follows SetSysColors), clNone (0x1FFFFFFF) for no
// colour and clDefault (0x20000000) for the holder's default. Form files write a
// colour or a character set as its identifier where it has one ("clBtnFace",
// "DEFAULT_CHARSET") and as a number otherwise: the identifiers are registered with
// the filer (RegisterIntegerConsts) for the type records below when the stand-in is
// loaded.
#pragma once

#include "platform/vcl/vcl_classinfo.h"
#include "platform/vcl/vcl_filer.h"

#include <platform/gdi.h>

#include <cstdint>

namespace Vcl {

using TColor = std::int32_t;
extern const TTypeInfo kTColorTypeInfo;

// The system colours.
inline constexpr TColor clSystemColor = TColor(0xFF000000);
inline constexpr TColor clScrollBar = clSystemColor | platform::COLOR_SCROLLBAR;
inline constexpr TColor clBackground = clSystemColor | platform::COLOR_BACKGROUND;
inline constexpr TColor clActiveCaption = clSystemColor | platform::COLOR_ACTIVECAPTION;
inline constexpr TColor clInactiveCaption = clSystemColor | platform::COLOR_INACTIVECAPTION;
inline constexpr TColor clMenu = clSystemColor | platform::COLOR_MENU;
inline constexpr TColor clWindow = clSystemColor | platform::COLOR_WINDOW;
inline constexpr TColor clWindowFrame = clSystemColor | platform::COLOR_WINDOWFRAME;
inline constexpr TColor clMenuText = clSystemColor | platform::COLOR_MENUTEXT;
inline constexpr TColor clWindowText = clSystemColor | platform::COLOR_WINDOWTEXT;
inline constexpr TColor clCaptionText = clSystemColor | platform::COLOR_CAPTIONTEXT;
inline constexpr TColor clActiveBorder = clSystemColor | platform::COLOR_ACTIVEBORDER;
inline constexpr TColor clInactiveBorder = clSystemColor | platform::COLOR_INACTIVEBORDER;
inline constexpr TColor clAppWorkSpace = clSystemColor | platform::COLOR_APPWORKSPACE;
inline constexpr TColor clHighlight = clSystemColor | platform::COLOR_HIGHLIGHT;
inline constexpr TColor clHighlightText = clSystemColor | platform::COLOR_HIGHLIGHTTEXT;
inline constexpr TColor clBtnFace = clSystemColor | platform::COLOR_BTNFACE;
inline constexpr TColor clBtnShadow = clSystemColor | platform::COLOR_BTNSHADOW;
inline constexpr TColor clGrayText = clSystemColor | platform::COLOR_GRAYTEXT;
inline constexpr TColor clBtnText = clSystemColor | platform::COLOR_BTNTEXT;
inline constexpr TColor clInactiveCaptionText = clSystemColor | platform::COLOR_INACTIVECAPTIONTEXT;
inline constexpr TColor clBtnHighlight = clSystemColor | platform::COLOR_BTNHIGHLIGHT;
inline constexpr TColor cl3DDkShadow = clSystemColor | platform::COLOR_3DDKSHADOW;
inline constexpr TColor cl3DLight = clSystemColor | platform::COLOR_3DLIGHT;
inline constexpr TColor clInfoText = clSystemColor | platform::COLOR_INFOTEXT;
inline constexpr TColor clInfoBk = clSystemColor | platform::COLOR_INFOBK;
inline constexpr TColor clHotLight = clSystemColor | platform::COLOR_HOTLIGHT;
inline constexpr TColor clGradientActiveCaption = clSystemColor | platform::COLOR_GRADIENTACTIVECAPTION;
inline constexpr TColor clGradientInactiveCaption = clSystemColor | platform::COLOR_GRADIENTINACTIVECAPTION;
inline constexpr TColor clMenuHighlight = clSystemColor | platform::COLOR_MENUHILIGHT;
inline constexpr TColor clMenuBar = clSystemColor | platform::COLOR_MENUBAR;

// The standard colours.
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clLtGray = clSilver;
inline constexpr TColor clDkGray = clGray;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clMoneyGreen = 0xC0DCC0;
inline constexpr TColor clSkyBlue = 0xF0CAA6;
inline constexpr TColor clCream = 0xF0FBFF;
inline constexpr TColor clMedGray = 0xA4A0A0;

inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

// GetSysColor of a system colour (so that it follows SetSysColors), the value itself
// for any other.
std::int32_t ColorToRGB(TColor color);

// The identifiers: "clBtnFace" and its kin (ASCII case ignored when read).
bool ColorToIdent(std::int32_t color, AnsiString& ident);
bool IdentToColor(const AnsiString& ident, std::int32_t& color);
// The identifier, else "$" and eight hexadecimal digits ("$00123456").
AnsiString ColorToString(TColor color);
// An identifier, or an integer as StrToInt reads it (decimal, or hexadecimal after
// "$" or "0x"); anything else raises EConvertError "'%s' is not a valid integer value".
TColor StringToColor(const AnsiString& text);
using TGetStrProc = TEvent<void(const AnsiString& S)>;
// Hands every colour identifier to proc, in the table's order.
void GetColorValues(TGetStrProc proc);

// ---- character sets ----------------------------------------------------------------

using TFontCharset = std::uint8_t;
extern const TTypeInfo kTFontCharsetTypeInfo;

inline constexpr TFontCharset ANSI_CHARSET = platform::ANSI_CHARSET;
inline constexpr TFontCharset DEFAULT_CHARSET = platform::DEFAULT_CHARSET;
inline constexpr TFontCharset SYMBOL_CHARSET = 2;
inline constexpr TFontCharset MAC_CHARSET = 77;
inline constexpr TFontCharset SHIFTJIS_CHARSET = 128;
inline constexpr TFontCharset HANGEUL_CHARSET = 129;
inline constexpr TFontCharset JOHAB_CHARSET = 130;
inline constexpr TFontCharset GB2312_CHARSET = 134;
inline constexpr TFontCharset CHINESEBIG5_CHARSET = 136;
inline constexpr TFontCharset GREEK_CHARSET = 161;
inline constexpr TFontCharset TURKISH_CHARSET = 162;
inline constexpr TFontCharset VIETNAMESE_CHARSET = 163;
inline constexpr TFontCharset HEBREW_CHARSET = 177;
inline constexpr TFontCharset ARABIC_CHARSET = 178;
inline constexpr TFontCharset BALTIC_CHARSET = 186;
inline constexpr TFontCharset RUSSIAN_CHARSET = 204;
inline constexpr TFontCharset THAI_CHARSET = 222;
inline constexpr TFontCharset EASTEUROPE_CHARSET = 238;
inline constexpr TFontCharset OEM_CHARSET = 255;

bool CharsetToIdent(std::int32_t charset, AnsiString& ident);
bool IdentToCharset(const AnsiString& ident, std::int32_t& charset);
void GetCharsetValues(TGetStrProc proc);

// ---- rectangles and points -----------------------------------------------------------

using TRect = platform::RECT;
using TPoint = platform::POINT;
using TSize = platform::SIZE;

constexpr TRect Rect(int left, int top, int right, int bottom)
{
    return {left, top, right, bottom};
}
constexpr TRect Bounds(int left, int top, int width, int height)
{
    return {left, top, left + width, top + height};
}
constexpr TPoint Point(int x, int y)
{
    return {x, y};
}

// ---- text placement ------------------------------------------------------------------

enum class TAlignment
{
    taLeftJustify,
    taRightJustify,
    taCenter
};
using enum TAlignment;
extern const TTypeInfo kTAlignmentTypeInfo;

enum class TTextLayout
{
    tlTop,
    tlCenter,
    tlBottom
};
using enum TTextLayout;
extern const TTypeInfo kTTextLayoutTypeInfo;

} // namespace Vcl
