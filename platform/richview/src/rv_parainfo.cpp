#include "platform/richview/richview.h"
#include "platform/richview/rvstyle.h"

#include "rv_find.h"

namespace RichView {

using namespace Vcl;

TParaInfo::TParaInfo(TCollection* collection) : TCollectionItem(collection) {}

TClass TParaInfo::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TParaInfo", &TCollectionItem::ClassInfo, nullptr,
                                          &ItemFactory<TParaInfo>};
    return &kClass;
}

TClass TParaInfo::ClassType() const
{
    return ClassInfo();
}

void TParaInfo::Assign(TPersistent* source)
{
    const auto* other = dynamic_cast<TParaInfo*>(source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    Alignment = other->Alignment;
    FirstIndent = other->FirstIndent;
    LeftIndent = other->LeftIndent;
    RightIndent = other->RightIndent;
    SpaceBefore = other->SpaceBefore;
    SpaceAfter = other->SpaceAfter;
    LineSpacing = other->LineSpacing;
    Options = other->Options;
    Standard = other->Standard;
    StyleName = other->StyleName;
    Changed(false);
}

bool TParaInfo::IsEqual(const TParaInfo* other, TRVParaInfoProperties mask) const
{
    FAULTER_ASSERT(other != nullptr, "rv_parainfo", __LINE__);
    const auto differs = [&](TRVParaInfoProperty p, bool same) { return mask.Contains(p) && !same; };
    return !(differs(rvpiAlignment, Alignment == other->Alignment) ||
             differs(rvpiFirstIndent, FirstIndent == other->FirstIndent) ||
             differs(rvpiLeftIndent, LeftIndent == other->LeftIndent) ||
             differs(rvpiRightIndent, RightIndent == other->RightIndent) ||
             differs(rvpiSpaceBefore, SpaceBefore == other->SpaceBefore) ||
             differs(rvpiSpaceAfter, SpaceAfter == other->SpaceAfter) ||
             differs(rvpiLineSpacing, LineSpacing == other->LineSpacing) ||
             differs(rvpiOptions, Options == other->Options) ||
             differs(rvpiStandard, Standard == other->Standard) ||
             differs(rvpiStyleName, SameBytes(StyleName, other->StyleName)));
}

TParaInfos::TParaInfos(TRVStyle* owner)
    : TCustomRVInfos(owner, TParaInfo::ClassInfo(), &TCustomRichView::_UsesParaStyle)
{}

TClass TParaInfos::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TParaInfos", &TCustomRVInfos::ClassInfo};
    return &kClass;
}

TClass TParaInfos::ClassType() const
{
    return ClassInfo();
}

int TParaInfos::FindSuchStyle(int baseStyle, const TParaInfo* para, TRVParaInfoProperties mask) const
{
    // The sheet's bookkeeping says nothing of the look.
    return FindEqualStyle(*this, baseStyle, para, mask - TRVParaInfoProperties{rvpiStandard, rvpiStyleName});
}

} // namespace RichView
