/*
 * Keeps the look of a piece of text as a collection item and searches a list of such items for an
 * equal one. The property table routes reads by name to the getters and writes to the setters; a
 * setter stores through ChangeField and calls Changed only when the value differs. Assign copies
 * the fields directly and notifies once. FindSuchStyle goes through FindEqualStyle to IsEqual,
 * which compares just the fields its mask names. A new field therefore has to be added to the
 * table, Assign and IsEqual alike.
 */
#include "platform/richview/richview.h"
#include "platform/richview/rvstyle.h"

#include "rv_fields.h"

#include "rv_find.h"

namespace RichView {

using namespace Vcl;

namespace {

// EnumType is given names without numbers, so a name's place in the array is what ties it to a
// value; the names must stay in the order of the enum.
constexpr const char* kFontStyleExIdentifiers[] = {"rvfsOverline", "rvfsAllCaps", "rvfsSmallCaps"};
constexpr TTypeInfo kTRVFontStyleTypeInfo = EnumType("TRVFontStyle", kFontStyleExIdentifiers);
constexpr TTypeInfo kTRVFontStyleExTypeInfo = SetType("TRVFontStyleEx", kTRVFontStyleTypeInfo);
constexpr const char* kProtectIdentifiers[] = {
    "rvprStyleProtect",     "rvprModifyProtect",   "rvprDeleteProtect",    "rvprConcateProtect",
    "rvprRVFInsertProtect", "rvprDoNotAutoSwitch", "rvprParaStartProtect", "rvprSticking",
    "rvprStickToTop",       "rvprStickToBottom"};
constexpr TTypeInfo kTRVProtectOptionTypeInfo = EnumType("TRVProtectOption", kProtectIdentifiers);
constexpr TTypeInfo kTRVProtectOptionsTypeInfo = SetType("TRVProtectOptions", kTRVProtectOptionTypeInfo);

} // namespace

TFontInfo::TFontInfo(TCollection* collection) : TCollectionItem(collection) {}

// Default(...) follows the VCL rule for published properties: it marks the value a streamer may
// leave out and doesn't set the field. A Size of 10 is left out and 12 is written, so a new item
// must start with these same values, or a saved style would load differently.
TClass TFontInfo::ClassInfo()
{
    static constexpr TPropInfo kProperties[] = {
        {"FontName", &kAnsiStringTypeInfo, Read<&TFontInfo::FontName>, Write<&TFontInfo::SetFontName>},
        {"Size", &Vcl::kIntegerTypeInfo, Read<&TFontInfo::Size>, Write<&TFontInfo::SetSize>, Default(10)},
        {"Charset", &Vcl::kTFontCharsetTypeInfo, Read<&TFontInfo::Charset>, Write<&TFontInfo::SetCharset>,
         Default(Vcl::DEFAULT_CHARSET)},
        {"Style", &Vcl::kTFontStylesTypeInfo, Read<&TFontInfo::Style>, Write<&TFontInfo::SetStyle>,
         Default(TFontStyles{})},
        {"StyleEx", &kTRVFontStyleExTypeInfo, Read<&TFontInfo::StyleEx>, Write<&TFontInfo::SetStyleEx>,
         Default(TRVFontStyleEx{})},
        {"Color", &Vcl::kTColorTypeInfo, Read<&TFontInfo::Color>, Write<&TFontInfo::SetColor>,
         Default(Vcl::clWindowText)},
        {"BackColor", &Vcl::kTColorTypeInfo, Read<&TFontInfo::BackColor>, Write<&TFontInfo::SetBackColor>,
         Default(Vcl::clNone)},
        {"HoverColor", &Vcl::kTColorTypeInfo, Read<&TFontInfo::HoverColor>, Write<&TFontInfo::SetHoverColor>,
         Default(Vcl::clNone)},
        {"HoverBackColor", &Vcl::kTColorTypeInfo, Read<&TFontInfo::HoverBackColor>,
         Write<&TFontInfo::SetHoverBackColor>, Default(Vcl::clNone)},
        {"Jump", &Vcl::kBooleanTypeInfo, Read<&TFontInfo::Jump>, Write<&TFontInfo::SetJump>, Default(false)},
        {"JumpCursor", &Vcl::kTCursorTypeInfo, Read<&TFontInfo::JumpCursor>, Write<&TFontInfo::SetJumpCursor>,
         Default(crJump)},
        {"Protection", &kTRVProtectOptionsTypeInfo, Read<&TFontInfo::Protection>,
         Write<&TFontInfo::SetProtection>, Default(TRVProtectOptions{})},
        {"Unicode", &Vcl::kBooleanTypeInfo, Read<&TFontInfo::Unicode>, Write<&TFontInfo::SetUnicode>,
         Default(false)},
        {"VShift", &Vcl::kIntegerTypeInfo, Read<&TFontInfo::VShift>, Write<&TFontInfo::SetVShift>,
         Default(0)},
        {"Standard", &Vcl::kBooleanTypeInfo, Read<&TFontInfo::Standard>, Write<&TFontInfo::SetStandard>,
         Default(true)},
        {"StyleName", &Vcl::kAnsiStringTypeInfo, Read<&TFontInfo::StyleName>,
         Write<&TFontInfo::SetStyleName>},
        {"NextStyleNo", &Vcl::kIntegerTypeInfo, Read<&TFontInfo::NextStyleNo>,
         Write<&TFontInfo::SetNextStyleNo>, Default(-1)},
    };
    // The parent's ClassInfo is passed as a function and not called, which lets kClass be a
    // compile-time constant.
    static constexpr TClassInfo kClass = {
        "TFontInfo", &TCollectionItem::ClassInfo, nullptr, &ItemFactory<TFontInfo>, {}, kProperties};
    return &kClass;
}

TClass TFontInfo::ClassType() const
{
    return ClassInfo();
}

void TFontInfo::Assign(TPersistent* source)
{
    // The cast gives null for a null source as well as for an object of another class; both are
    // left to the base class.
    const auto* other = dynamic_cast<TFontInfo*>(source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    // Going through the setters instead would send up to 17 change notices, with the style half
    // copied in between.
    m_fontName = other->m_fontName;
    m_size = other->m_size;
    m_charset = other->m_charset;
    m_style = other->m_style;
    m_styleEx = other->m_styleEx;
    m_color = other->m_color;
    m_backColor = other->m_backColor;
    m_hoverColor = other->m_hoverColor;
    m_hoverBackColor = other->m_hoverBackColor;
    m_jump = other->m_jump;
    m_jumpCursor = other->m_jumpCursor;
    m_protection = other->m_protection;
    m_unicode = other->m_unicode;
    m_vShift = other->m_vShift;
    m_standard = other->m_standard;
    m_styleName = other->m_styleName;
    m_nextStyleNo = other->m_nextStyleNo;
    // Sent even when the source was equal, since nothing was compared. In the VCL, false means
    // that this one item changed and not the collection as a whole.
    Changed(false);
}

// True when no field named in mask differs, so an empty mask makes any two styles equal. other
// must not be null.
bool TFontInfo::IsEqual(const TFontInfo* other, TRVFontInfoProperties mask) const
{
    FAULTER_ASSERT(other != nullptr, "rv_fontinfo", __LINE__);
    // The comparison is worked out before the call and the mask then decides whether it counts;
    // the chain below stops at the first difference that does.
    const auto differs = [&](TRVFontInfoProperty p, bool same) { return mask.Contains(p) && !same; };
    // Font names match without regard to case, style names byte for byte: the fonts Arial and
    // ARIAL are equal here, the style names Body and BODY are not.
    return !(differs(rvfiFontName, SameText(m_fontName, other->m_fontName)) ||
             differs(rvfiSize, m_size == other->m_size) ||
             differs(rvfiCharset, m_charset == other->m_charset) ||
             differs(rvfiStyle, m_style == other->m_style) ||
             differs(rvfiStyleEx, m_styleEx == other->m_styleEx) ||
             differs(rvfiColor, m_color == other->m_color) ||
             differs(rvfiBackColor, m_backColor == other->m_backColor) ||
             differs(rvfiHoverColor, m_hoverColor == other->m_hoverColor) ||
             differs(rvfiHoverBackColor, m_hoverBackColor == other->m_hoverBackColor) ||
             differs(rvfiJump, m_jump == other->m_jump) ||
             differs(rvfiJumpCursor, m_jumpCursor == other->m_jumpCursor) ||
             differs(rvfiProtection, m_protection == other->m_protection) ||
             differs(rvfiUnicode, m_unicode == other->m_unicode) ||
             differs(rvfiVShift, m_vShift == other->m_vShift) ||
             differs(rvfiStandard, m_standard == other->m_standard) ||
             differs(rvfiStyleName, SameBytes(m_styleName, other->m_styleName)) ||
             differs(rvfiNextStyleNo, m_nextStyleNo == other->m_nextStyleNo));
}

// Takes the AnsiString overload of ChangeField, which compares bytes, so going from Arial to ARIAL
// is notified as a change although IsEqual sees the two as the same.
void TFontInfo::SetFontName(const AnsiString& value)
{
    if (ChangeField(m_fontName, value))
        Changed(false);
}

void TFontInfo::SetSize(int value)
{
    if (ChangeField(m_size, value))
        Changed(false);
}

void TFontInfo::SetCharset(TFontCharset value)
{
    if (ChangeField(m_charset, value))
        Changed(false);
}

void TFontInfo::SetStyle(TFontStyles value)
{
    if (ChangeField(m_style, value))
        Changed(false);
}

void TFontInfo::SetStyleEx(TRVFontStyleEx value)
{
    if (ChangeField(m_styleEx, value))
        Changed(false);
}

void TFontInfo::SetColor(TColor value)
{
    if (ChangeField(m_color, value))
        Changed(false);
}

void TFontInfo::SetBackColor(TColor value)
{
    if (ChangeField(m_backColor, value))
        Changed(false);
}

void TFontInfo::SetHoverColor(TColor value)
{
    if (ChangeField(m_hoverColor, value))
        Changed(false);
}

void TFontInfo::SetHoverBackColor(TColor value)
{
    if (ChangeField(m_hoverBackColor, value))
        Changed(false);
}

void TFontInfo::SetJump(bool value)
{
    if (ChangeField(m_jump, value))
        Changed(false);
}

void TFontInfo::SetJumpCursor(TCursor value)
{
    if (ChangeField(m_jumpCursor, value))
        Changed(false);
}

void TFontInfo::SetProtection(TRVProtectOptions value)
{
    if (ChangeField(m_protection, value))
        Changed(false);
}

void TFontInfo::SetUnicode(bool value)
{
    if (ChangeField(m_unicode, value))
        Changed(false);
}

// The HTML writer uses just the sign: below 0 gives sub, above 0 gives sup.
void TFontInfo::SetVShift(int value)
{
    if (ChangeField(m_vShift, value))
        Changed(false);
}

void TFontInfo::SetStandard(bool value)
{
    if (ChangeField(m_standard, value))
        Changed(false);
}

void TFontInfo::SetStyleName(const AnsiString& value)
{
    if (ChangeField(m_styleName, value))
        Changed(false);
}

void TFontInfo::SetNextStyleNo(int value)
{
    if (ChangeField(m_nextStyleNo, value))
        Changed(false);
}

TFontInfos::TFontInfos(TRVStyle* owner)
    : TCustomRVInfos(owner, TFontInfo::ClassInfo(), &TCustomRichView::_UsesTextStyle)
{}

TClass TFontInfos::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TFontInfos", &TCustomRVInfos::ClassInfo};
    return &kClass;
}

TClass TFontInfos::ClassType() const
{
    return ClassInfo();
}

// With four styles and a baseStyle of 2 the order of the tests is 2, 0, 1, 3. A baseStyle outside
// the list throws, which on an empty list is every number. rvfiStandard and rvfiStyleName are
// taken out of the mask even if the caller sets them, whereas rvfiNextStyleNo still counts when
// asked for.
int TFontInfos::FindSuchStyle(int baseStyle, const TFontInfo* style, TRVFontInfoProperties mask) const
{
    // The sheet's bookkeeping says nothing of the look.
    return FindEqualStyle(*this, baseStyle, style, mask - TRVFontInfoProperties{rvfiStandard, rvfiStyleName});
}

} // namespace RichView
