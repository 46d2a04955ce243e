#include "platform/vcl/vcl_colors.h"

#include "platform/vcl/vcl_exceptions.h"
#include "vcl_graphics.h"
#include "vcl_resources.h"

#include <cstdint>
#include <limits>

namespace Vcl {

namespace {

// The colour identifiers in the class library's order: the standard colours, then
// the system colours by name. The first entry of a value wins when it is written.
constexpr TIdentMapEntry kColors[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"},
    {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"},
    {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"},
    {clDefault, "clDefault"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"},
    {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"},
    {clMenu, "clMenu"},
    {clMenuBar, "clMenuBar"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuText, "clMenuText"},
    {clNone, "clNone"},
    {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clWindowText, "clWindowText"},
};

constexpr TIdentMapEntry kCharsets[] = {
    {ANSI_CHARSET, "ANSI_CHARSET"},
    {DEFAULT_CHARSET, "DEFAULT_CHARSET"},
    {SYMBOL_CHARSET, "SYMBOL_CHARSET"},
    {MAC_CHARSET, "MAC_CHARSET"},
    {SHIFTJIS_CHARSET, "SHIFTJIS_CHARSET"},
    {HANGEUL_CHARSET, "HANGEUL_CHARSET"},
    {JOHAB_CHARSET, "JOHAB_CHARSET"},
    {GB2312_CHARSET, "GB2312_CHARSET"},
    {CHINESEBIG5_CHARSET, "CHINESEBIG5_CHARSET"},
    {GREEK_CHARSET, "GREEK_CHARSET"},
    {TURKISH_CHARSET, "TURKISH_CHARSET"},
    {VIETNAMESE_CHARSET, "VIETNAMESE_CHARSET"},
    {HEBREW_CHARSET, "HEBREW_CHARSET"},
    {ARABIC_CHARSET, "ARABIC_CHARSET"},
    {BALTIC_CHARSET, "BALTIC_CHARSET"},
    {RUSSIAN_CHARSET, "RUSSIAN_CHARSET"},
    {THAI_CHARSET, "THAI_CHARSET"},
    {EASTEUROPE_CHARSET, "EASTEUROPE_CHARSET"},
    {OEM_CHARSET, "OEM_CHARSET"},
};

constexpr const char* kAlignmentIdentifiers[] = {"taLeftJustify", "taRightJustify", "taCenter"};
constexpr const char* kTextLayoutIdentifiers[] = {"tlTop", "tlCenter", "tlBottom"};

// The identifiers reach the filer when the stand-in is loaded.
struct Registration
{
    Registration()
    {
        RegisterIntegerConsts(&kTColorTypeInfo, &IdentToColor, &ColorToIdent);
        RegisterIntegerConsts(&kTFontCharsetTypeInfo, &IdentToCharset, &CharsetToIdent);
    }
};
const Registration kRegistration;

} // namespace

const TTypeInfo kTColorTypeInfo = IntegerType("TColor", otSLong, INT32_MIN, INT32_MAX);
const TTypeInfo kTFontCharsetTypeInfo = IntegerType("TFontCharset", otUByte, 0, UINT8_MAX);
const TTypeInfo kTAlignmentTypeInfo = EnumType("TAlignment", kAlignmentIdentifiers);
const TTypeInfo kTTextLayoutTypeInfo = EnumType("TTextLayout", kTextLayoutIdentifiers);

std::int32_t ColorToRGB(TColor color)
{
    if (color < 0)
        return static_cast<std::int32_t>(platform::GetSysColor(color & 0xFF));
    return color;
}

bool ColorToIdent(std::int32_t color, AnsiString& ident)
{
    return IntToIdent(color, ident, kColors);
}

bool IdentToColor(const AnsiString& ident, std::int32_t& color)
{
    return IdentToInt(ident, color, kColors);
}

AnsiString ColorToString(TColor color)
{
    return Private::IdentOrNumber(color, kColors, "$%08X");
}

TColor StringToColor(const AnsiString& text)
{
    return Private::IdentOrInteger(text, kColors, INT32_MIN, INT32_MAX);
}

AnsiString Private::IdentOrNumber(std::int32_t value, std::span<const TIdentMapEntry> map, const char* format)
{
    AnsiString ident;
    if (IntToIdent(value, ident, map))
        return ident;
    return AnsiString::_Format(format, value);
}

std::int32_t Private::IdentOrInteger(const AnsiString& text, std::span<const TIdentMapEntry> map,
                                     std::int32_t min, std::int32_t max)
{
    std::int32_t value = 0;
    if (IdentToInt(text, value, map) || (TryStrToInt(text, value) && value >= min && value <= max))
        return value;
    ErrRes<EConvertError>(IDS_INVALID_INTEGER, text);
}

void GetColorValues(TGetStrProc proc)
{
    for (const TIdentMapEntry& entry : kColors)
        proc(AnsiString(entry.Name));
}

bool CharsetToIdent(std::int32_t charset, AnsiString& ident)
{
    return IntToIdent(charset, ident, kCharsets);
}

bool IdentToCharset(const AnsiString& ident, std::int32_t& charset)
{
    return IdentToInt(ident, charset, kCharsets);
}

void GetCharsetValues(TGetStrProc proc)
{
    for (const TIdentMapEntry& entry : kCharsets)
        proc(AnsiString(entry.Name));
}

} // namespace Vcl
