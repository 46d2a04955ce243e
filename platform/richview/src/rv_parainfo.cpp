/*
 * Implements paragraph styles and the collection that holds them for a style sheet. The setters
 * and Assign report changes through Changed, which reaches the collection. IsEqual compares two
 * styles under a mask of properties, and FindSuchStyle passes such a mask on to search the
 * collection for a style that looks the same. The class tables expose the properties by name.
 */
#include "platform/richview/richview.h"
#include "platform/richview/rvstyle.h"

#include "rv_fields.h"

#include "rv_find.h"

namespace RichView {

using namespace Vcl;

namespace {

// The names carry no values of their own, so their order must follow the enumerators of
// TRVAlignment. The same holds for the option names below.
constexpr const char* kAlignmentIdentifiers[] = {"rvaLeft", "rvaRight", "rvaCenter", "rvaJustify"};
constexpr TTypeInfo kTRVAlignmentTypeInfo = EnumType("TRVAlignment", kAlignmentIdentifiers);
constexpr const char* kParaOptionIdentifiers[] = {
    "rvpaoNoWrap",           "rvpaoReadOnly",          "rvpaoStyleProtect",
    "rvpaoDoNotWantReturns", "rvpaoKeepLinesTogether", "rvpaoKeepWithNext"};
constexpr TTypeInfo kTRVParaOptionTypeInfo = EnumType("TRVParaOption", kParaOptionIdentifiers);
// A set type is described through its element type, so the option enumeration has to be defined
// before it.
constexpr TTypeInfo kTRVParaOptionsTypeInfo = SetType("TRVParaOptions", kTRVParaOptionTypeInfo);

} // namespace

TParaInfo::TParaInfo(TCollection* collection) : TCollectionItem(collection) {}

TClass TParaInfo::ClassInfo()
{
    // A new property needs an entry here as well as a line in Assign and one in IsEqual; nothing
    // ties the three together, so a forgotten one goes unnoticed by the compiler.
    static constexpr TPropInfo kProperties[] = {
        {"Alignment", &kTRVAlignmentTypeInfo, Read<&TParaInfo::Alignment>, Write<&TParaInfo::SetAlignment>,
         Default(rvaLeft)},
        {"FirstIndent", &Vcl::kIntegerTypeInfo, Read<&TParaInfo::FirstIndent>,
         Write<&TParaInfo::SetFirstIndent>, Default(0)},
        {"LeftIndent", &Vcl::kIntegerTypeInfo, Read<&TParaInfo::LeftIndent>, Write<&TParaInfo::SetLeftIndent>,
         Default(0)},
        {"RightIndent", &Vcl::kIntegerTypeInfo, Read<&TParaInfo::RightIndent>,
         Write<&TParaInfo::SetRightIndent>, Default(0)},
        {"SpaceBefore", &Vcl::kIntegerTypeInfo, Read<&TParaInfo::SpaceBefore>,
         Write<&TParaInfo::SetSpaceBefore>, Default(0)},
        {"SpaceAfter", &Vcl::kIntegerTypeInfo, Read<&TParaInfo::SpaceAfter>, Write<&TParaInfo::SetSpaceAfter>,
         Default(0)},
        {"LineSpacing", &Vcl::kIntegerTypeInfo, Read<&TParaInfo::LineSpacing>,
         Write<&TParaInfo::SetLineSpacing>, Default(100)},
        {"Options", &kTRVParaOptionsTypeInfo, Read<&TParaInfo::Options>, Write<&TParaInfo::SetOptions>,
         Default(TRVParaOptions{})},
        {"Standard", &Vcl::kBooleanTypeInfo, Read<&TParaInfo::Standard>, Write<&TParaInfo::SetStandard>,
         Default(true)},
        {"StyleName", &Vcl::kAnsiStringTypeInfo, Read<&TParaInfo::StyleName>,
         Write<&TParaInfo::SetStyleName>},
    };
    // Links to the class info of TCollectionItem as the parent, and supplies the factory through
    // which items of this class can be created from their class info.
    static constexpr TClassInfo kClass = {
        "TParaInfo", &TCollectionItem::ClassInfo, nullptr, &ItemFactory<TParaInfo>, {}, kProperties};
    return &kClass;
}

TClass TParaInfo::ClassType() const
{
    return ClassInfo();
}

// Writes the fields directly so that copying ten properties reports one change and not up to ten.
// Null or an object of another class fails the cast and is left to the base class. The item's ID
// and place in the collection are not copied here.
void TParaInfo::Assign(TPersistent* source)
{
    const auto* other = dynamic_cast<TParaInfo*>(source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    m_alignment = other->m_alignment;
    m_firstIndent = other->m_firstIndent;
    m_leftIndent = other->m_leftIndent;
    m_rightIndent = other->m_rightIndent;
    m_spaceBefore = other->m_spaceBefore;
    m_spaceAfter = other->m_spaceAfter;
    m_lineSpacing = other->m_lineSpacing;
    m_options = other->m_options;
    m_standard = other->m_standard;
    m_styleName = other->m_styleName;
    // Comes last, so that whoever reacts to the change sees the complete new style.
    Changed(false);
}

// A property counts only if the mask contains it. With a mask of just rvpiAlignment, two styles
// that differ in their indents are equal, and with an empty mask any two styles are. The other
// style must not be null.
bool TParaInfo::IsEqual(const TParaInfo* other, TRVParaInfoProperties mask) const
{
    FAULTER_ASSERT(other != nullptr, "rv_parainfo", __LINE__);
    // True only for a property that is both in the mask and unequal, so a single true result
    // settles the comparison and the remaining ones are not evaluated.
    const auto differs = [&](TRVParaInfoProperty p, bool same) { return mask.Contains(p) && !same; };
    return !(differs(rvpiAlignment, m_alignment == other->m_alignment) ||
             differs(rvpiFirstIndent, m_firstIndent == other->m_firstIndent) ||
             differs(rvpiLeftIndent, m_leftIndent == other->m_leftIndent) ||
             differs(rvpiRightIndent, m_rightIndent == other->m_rightIndent) ||
             differs(rvpiSpaceBefore, m_spaceBefore == other->m_spaceBefore) ||
             differs(rvpiSpaceAfter, m_spaceAfter == other->m_spaceAfter) ||
             differs(rvpiLineSpacing, m_lineSpacing == other->m_lineSpacing) ||
             differs(rvpiOptions, m_options == other->m_options) ||
             differs(rvpiStandard, m_standard == other->m_standard) ||
             differs(rvpiStyleName, SameBytes(m_styleName, other->m_styleName)));
}

// The setters share one pattern: Changed runs only if ChangeField returns true, so assigning the
// current value again causes no update. They check no ranges.
void TParaInfo::SetAlignment(TRVAlignment value)
{
    if (ChangeField(m_alignment, value))
        Changed(false);
}

void TParaInfo::SetFirstIndent(int value)
{
    if (ChangeField(m_firstIndent, value))
        Changed(false);
}

void TParaInfo::SetLeftIndent(int value)
{
    if (ChangeField(m_leftIndent, value))
        Changed(false);
}

void TParaInfo::SetRightIndent(int value)
{
    if (ChangeField(m_rightIndent, value))
        Changed(false);
}

void TParaInfo::SetSpaceBefore(int value)
{
    if (ChangeField(m_spaceBefore, value))
        Changed(false);
}

void TParaInfo::SetSpaceAfter(int value)
{
    if (ChangeField(m_spaceAfter, value))
        Changed(false);
}

void TParaInfo::SetLineSpacing(int value)
{
    if (ChangeField(m_lineSpacing, value))
        Changed(false);
}

void TParaInfo::SetOptions(TRVParaOptions value)
{
    if (ChangeField(m_options, value))
        Changed(false);
}

void TParaInfo::SetStandard(bool value)
{
    if (ChangeField(m_standard, value))
        Changed(false);
}

void TParaInfo::SetStyleName(const AnsiString& value)
{
    if (ChangeField(m_styleName, value))
        Changed(false);
}

// Hands the base class the item class and the view method that reports whether a paragraph style
// is in use, as TRVListInfos does for list styles.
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

// Only searches and never adds a style, unlike the list style version with addIfNotFound. Standard
// and StyleName are taken out of the caller's mask, so two styles that differ just in name still
// match.
int TParaInfos::FindSuchStyle(int baseStyle, const TParaInfo* para, TRVParaInfoProperties mask) const
{
    // The sheet's bookkeeping says nothing of the look.
    return FindEqualStyle(*this, baseStyle, para, mask - TRVParaInfoProperties{rvpiStandard, rvpiStyleName});
}

} // namespace RichView
