#include "rv_listinfo.h"

#include "platform/richview/richview.h"

#include <string>

namespace RichView {

using namespace Vcl;

bool TRVMarkerFont::operator==(const TRVMarkerFont& other) const
{
    return SameText(Name, other.Name) && Size == other.Size && Charset == other.Charset &&
           Style == other.Style && Color == other.Color;
}

// ---- levels --------------------------------------------------------------------------

TRVListLevel::TRVListLevel(TCollection* collection) : TCollectionItem(collection) {}

TClass TRVListLevel::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TRVListLevel", &TCollectionItem::ClassInfo, nullptr,
                                          &ItemFactory<TRVListLevel>};
    return &kClass;
}

TClass TRVListLevel::ClassType() const
{
    return ClassInfo();
}

void TRVListLevel::Assign(TPersistent* source)
{
    const auto* other = dynamic_cast<TRVListLevel*>(source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    ListType = other->ListType;
    FormatString = other->FormatString;
    Font = other->Font;
    LeftIndent = other->LeftIndent;
    MarkerIndent = other->MarkerIndent;
    FirstIndent = other->FirstIndent;
    StartFrom = other->StartFrom;
    Options = other->Options;
    Changed(false);
}

bool TRVListLevel::IsSimpleEqual(const TRVListLevel* other) const
{
    return ListType == other->ListType && SameBytes(FormatString, other->FormatString) &&
           Font == other->Font && LeftIndent == other->LeftIndent && MarkerIndent == other->MarkerIndent &&
           FirstIndent == other->FirstIndent && StartFrom == other->StartFrom && Options == other->Options;
}

bool TRVListLevel::HasNumbering() const
{
    return ListType != rvlstBullet && ListType != rvlstPicture && ListType != rvlstImageList;
}

TRVListLevelCollection::TRVListLevelCollection(TPersistent* owner)
    : TOwnedCollection(owner, TRVListLevel::ClassInfo())
{}

TClass TRVListLevelCollection::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TRVListLevelCollection", &TOwnedCollection::ClassInfo};
    return &kClass;
}

TClass TRVListLevelCollection::ClassType() const
{
    return ClassInfo();
}

// ---- list styles ---------------------------------------------------------------------

TRVListInfo::TRVListInfo(TCollection* collection) : TCollectionItem(collection), m_levels(this) {}

TClass TRVListInfo::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TRVListInfo", &TCollectionItem::ClassInfo, nullptr,
                                          &ItemFactory<TRVListInfo>};
    return &kClass;
}

TClass TRVListInfo::ClassType() const
{
    return ClassInfo();
}

void TRVListInfo::Assign(TPersistent* source)
{
    auto* other = dynamic_cast<TRVListInfo*>(source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    m_levels.Assign(&other->m_levels);
    OneLevelPreview = other->OneLevelPreview;
    Standard = other->Standard;
    StyleName = other->StyleName;
    Changed(false);
}

bool TRVListInfo::IsSimpleEqual(const TRVListInfo* other, bool ignoreId, bool ignoreName) const
{
    FAULTER_ASSERT(other != nullptr, "rv_listinfo", __LINE__);
    if (m_levels.Count() != other->m_levels.Count())
        return false;
    if (!ignoreId && ID() != other->ID())
        return false;
    if (!ignoreName && !SameBytes(StyleName, other->StyleName))
        return false;
    for (int i = 0; i < m_levels.Count(); ++i)
        if (!m_levels.Items(i)->IsSimpleEqual(other->m_levels.Items(i)))
            return false;
    return true;
}

bool TRVListInfo::HasNumbering() const
{
    for (int i = 0; i < m_levels.Count(); ++i)
        if (m_levels.Items(i)->HasNumbering())
            return true;
    return false;
}

bool TRVListInfo::AllNumbered() const
{
    for (int i = 0; i < m_levels.Count(); ++i)
        if (!m_levels.Items(i)->HasNumbering())
            return false;
    return m_levels.Count() > 0;
}

TRVListInfos::TRVListInfos(TRVStyle* owner)
    : TCustomRVInfos(owner, TRVListInfo::ClassInfo(), &TCustomRichView::_UsesListStyle)
{}

TClass TRVListInfos::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TRVListInfos", &TCustomRVInfos::ClassInfo};
    return &kClass;
}

TClass TRVListInfos::ClassType() const
{
    return ClassInfo();
}

int TRVListInfos::FindSuchStyle(const TRVListInfo* list, bool addIfNotFound)
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->IsSimpleEqual(list, true, true))
            return i;
    if (!addIfNotFound)
        return -1;
    TRVListInfo* added = Add();
    added->Assign(const_cast<TRVListInfo*>(list));
    added->Standard = false;
    return added->Index();
}

// ---- marker texts --------------------------------------------------------------------

namespace {

std::string Roman(int n)
{
    static constexpr struct
    {
        int value;
        const char* digits;
    } kDigits[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                   {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    if (n <= 0)
        return std::to_string(n);
    std::string text;
    for (const auto& digit : kDigits)
        for (; n >= digit.value; n -= digit.value)
            text += digit.digits;
    return text;
}

// a ... z, then aa ... az, ba ...: a counter written in base 26 without a zero digit.
std::string Alpha(int n)
{
    if (n <= 0)
        return std::to_string(n);
    std::string text;
    for (; n > 0; n = (n - 1) / 26)
        text.insert(text.begin(), static_cast<char>('a' + (n - 1) % 26));
    return text;
}

std::string Counter(TRVListType type, int n)
{
    std::string text;
    switch (type) {
    case rvlstDecimal:
        return std::to_string(n);
    case rvlstLowerAlpha:
        return Alpha(n);
    case rvlstUpperAlpha:
        text = Alpha(n);
        break;
    case rvlstLowerRoman:
        return Roman(n);
    case rvlstUpperRoman:
        text = Roman(n);
        break;
    default:
        return {};
    }
    for (char& c : text)
        c = static_cast<char>(c - 'a' + 'A');
    return text;
}

} // namespace

AnsiString FormatListMarker(const TRVListInfo& list, int level, const std::vector<int>& counters)
{
    const TRVListLevelCollection* levels = list.Levels();
    if (level < 0 || level >= levels->Count())
        return {};
    const TRVListLevel* own = levels->Items(level);
    if (own->ListType == rvlstBullet)
        return own->FormatString;
    if (!own->HasNumbering())
        return {};
    const std::string_view format(own->FormatString.c_str() ? own->FormatString.c_str() : "",
                                  static_cast<std::size_t>(own->FormatString.Length()));
    std::string text;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            text += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            text += '%';
            ++i;
            continue;
        }
        // "%N:s": the counter of level N; anything else is kept as written.
        std::size_t j = i + 1;
        int n = 0;
        while (j < format.size() && format[j] >= '0' && format[j] <= '9' && n < 1000)
            n = n * 10 + (format[j++] - '0');
        if (j == i + 1 || j + 1 >= format.size() || format[j] != ':' || format[j + 1] != 's') {
            text += '%';
            continue;
        }
        if (n < levels->Count()) {
            const int value =
                n < static_cast<int>(counters.size()) ? counters[n] : levels->Items(n)->StartFrom;
            const TRVListType type =
                levels->Items(n)->HasNumbering() ? levels->Items(n)->ListType : rvlstDecimal;
            text += Counter(type, value);
        }
        i = j + 1;
    }
    return AnsiString(text.data(), static_cast<int>(text.size()));
}

} // namespace RichView
