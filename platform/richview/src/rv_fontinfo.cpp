#include "platform/richview/richview.h"
#include "platform/richview/rvstyle.h"

#include "rv_find.h"

namespace RichView {

using namespace Vcl;

TFontInfo::TFontInfo(TCollection* collection) : TCollectionItem(collection) {}

TClass TFontInfo::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TFontInfo", &TCollectionItem::ClassInfo, nullptr,
                                          &ItemFactory<TFontInfo>};
    return &kClass;
}

TClass TFontInfo::ClassType() const
{
    return ClassInfo();
}

void TFontInfo::Assign(TPersistent* source)
{
    const auto* other = dynamic_cast<TFontInfo*>(source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    FontName = other->FontName;
    Size = other->Size;
    Charset = other->Charset;
    Style = other->Style;
    StyleEx = other->StyleEx;
    Color = other->Color;
    BackColor = other->BackColor;
    HoverColor = other->HoverColor;
    HoverBackColor = other->HoverBackColor;
    Jump = other->Jump;
    JumpCursor = other->JumpCursor;
    Protection = other->Protection;
    Unicode = other->Unicode;
    VShift = other->VShift;
    Standard = other->Standard;
    StyleName = other->StyleName;
    NextStyleNo = other->NextStyleNo;
    Changed(false);
}

bool TFontInfo::IsEqual(const TFontInfo* other, TRVFontInfoProperties mask) const
{
    FAULTER_ASSERT(other != nullptr, "rv_fontinfo", __LINE__);
    const auto differs = [&](TRVFontInfoProperty p, bool same) { return mask.Contains(p) && !same; };
    return !(
        differs(rvfiFontName, SameText(FontName, other->FontName)) ||
        differs(rvfiSize, Size == other->Size) || differs(rvfiCharset, Charset == other->Charset) ||
        differs(rvfiStyle, Style == other->Style) || differs(rvfiStyleEx, StyleEx == other->StyleEx) ||
        differs(rvfiColor, Color == other->Color) || differs(rvfiBackColor, BackColor == other->BackColor) ||
        differs(rvfiHoverColor, HoverColor == other->HoverColor) ||
        differs(rvfiHoverBackColor, HoverBackColor == other->HoverBackColor) ||
        differs(rvfiJump, Jump == other->Jump) || differs(rvfiJumpCursor, JumpCursor == other->JumpCursor) ||
        differs(rvfiProtection, Protection == other->Protection) ||
        differs(rvfiUnicode, Unicode == other->Unicode) || differs(rvfiVShift, VShift == other->VShift) ||
        differs(rvfiStandard, Standard == other->Standard) ||
        differs(rvfiStyleName, SameBytes(StyleName, other->StyleName)) ||
        differs(rvfiNextStyleNo, NextStyleNo == other->NextStyleNo));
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

int TFontInfos::FindSuchStyle(int baseStyle, const TFontInfo* style, TRVFontInfoProperties mask) const
{
    // The sheet's bookkeeping says nothing of the look.
    return FindEqualStyle(*this, baseStyle, style, mask - TRVFontInfoProperties{rvfiStandard, rvfiStyleName});
}

} // namespace RichView
