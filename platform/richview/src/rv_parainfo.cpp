#include "platform/richview/richview.h"
#include "platform/richview/rvstyle.h"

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

TParaInfos::TParaInfos(TRVStyle* owner) : TOwnedCollection(owner, TParaInfo::ClassInfo()), m_sheet(owner) {}

TClass TParaInfos::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TParaInfos", &TOwnedCollection::ClassInfo};
    return &kClass;
}

TClass TParaInfos::ClassType() const
{
    return ClassInfo();
}

void TParaInfos::Delete(int index)
{
    for (const TCustomRichView* document : m_sheet->_Documents())
        if (index >= 0 && index < Count() && document->_UsesParaStyle(index))
            throw ERichViewError("Style %d is in use", index);
    TCollection::Delete(index);
}

int TParaInfos::FindSuchStyle(int baseStyle, const TParaInfo* para, TRVParaInfoProperties mask) const
{
    if (baseStyle < 0 || baseStyle >= Count())
        throw ERichViewError("Style index out of bounds (%d)", baseStyle);
    mask = mask - TRVParaInfoProperties{rvpiStandard, rvpiStyleName};
    if (Items(baseStyle)->IsEqual(para, mask))
        return baseStyle;
    for (int i = 0; i < Count(); ++i)
        if (i != baseStyle && Items(i)->IsEqual(para, mask))
            return i;
    return -1;
}

} // namespace RichView
