/*
 * Implements list styles and their levels, and builds marker texts from level counters. A changed
 * level property calls Changed, which the collection turns into Update, and TRVListLevelCollection
 * hands that on to the owning TRVListInfo. TRVListInfos looks up styles by comparing them level by
 * level. FormatListMarker reads the finished levels and expands the format string of one of them.
 */
#include "rv_listinfo.h"

#include "rv_fields.h"

#include "platform/richview/richview.h"

#include <string>

namespace RichView {

using namespace Vcl;

namespace {

// EnumType receives names without values, so a name's place in the array is what ties it to its
// enumerator. Keep the order in step with TRVListType.
constexpr const char* kListTypeIdentifiers[] = {"rvlstBullet",     "rvlstPicture",    "rvlstImageList",
                                                "rvlstDecimal",    "rvlstLowerAlpha", "rvlstUpperAlpha",
                                                "rvlstLowerRoman", "rvlstUpperRoman"};
constexpr TTypeInfo kTRVListTypeTypeInfo = EnumType("TRVListType", kListTypeIdentifiers);
constexpr const char* kListLevelOptionIdentifiers[] = {"rvloContinuous", "rvloLevelReset"};
constexpr TTypeInfo kTRVListLevelOptionTypeInfo = EnumType("TRVListLevelOption", kListLevelOptionIdentifiers);
constexpr TTypeInfo kTRVListLevelOptionsTypeInfo =
    SetType("TRVListLevelOptions", kTRVListLevelOptionTypeInfo);

} // namespace

// ---- levels --------------------------------------------------------------------------

TRVListLevel::TRVListLevel(TCollection* collection) : TCollectionItem(collection)
{
    m_font.SetName("Arial");
    m_font.SetSize(10);
    // Attached after the name and size are set, so giving the font its initial values does not
    // report a change for an item still under construction.
    m_font.OnChange = TNotifyEvent(this, &TRVListLevel::FontChanged_);
}

// Edits made directly on the font object bypass the level's setters; this handler makes them count
// as changes of the level too.
void TRVListLevel::FontChanged_(TObject*)
{
    Changed(false);
}

TClass TRVListLevel::ClassInfo()
{
    // Each entry binds a property name to its type, getter and setter. Font needs the static_cast
    // because the getter is overloaded on const and a template argument must name one overload.
    static constexpr TPropInfo kProperties[] = {
        {"ListType", &kTRVListTypeTypeInfo, Read<&TRVListLevel::ListType>, Write<&TRVListLevel::SetListType>,
         Default(rvlstBullet)},
        {"FormatString", &Vcl::kAnsiStringTypeInfo, Read<&TRVListLevel::FormatString>,
         Write<&TRVListLevel::SetFormatString>},
        {"Font", &ClassTypeInfo<TFont>, Read<static_cast<TFont* (TRVListLevel::*)()>(&TRVListLevel::Font)>,
         Write<&TRVListLevel::SetFont>},
        {"LeftIndent", &Vcl::kIntegerTypeInfo, Read<&TRVListLevel::LeftIndent>,
         Write<&TRVListLevel::SetLeftIndent>, Default(0)},
        {"MarkerIndent", &Vcl::kIntegerTypeInfo, Read<&TRVListLevel::MarkerIndent>,
         Write<&TRVListLevel::SetMarkerIndent>, Default(0)},
        {"FirstIndent", &Vcl::kIntegerTypeInfo, Read<&TRVListLevel::FirstIndent>,
         Write<&TRVListLevel::SetFirstIndent>, Default(0)},
        {"StartFrom", &Vcl::kIntegerTypeInfo, Read<&TRVListLevel::StartFrom>,
         Write<&TRVListLevel::SetStartFrom>, Default(1)},
        {"Options", &kTRVListLevelOptionsTypeInfo, Read<&TRVListLevel::Options>,
         Write<&TRVListLevel::SetOptions>, Default(TRVListLevelOptions{rvloContinuous, rvloLevelReset})},
    };
    static constexpr TClassInfo kClass = {
        "TRVListLevel", &TCollectionItem::ClassInfo, nullptr, &ItemFactory<TRVListLevel>, {}, kProperties};
    return &kClass;
}

TClass TRVListLevel::ClassType() const
{
    return ClassInfo();
}

// Copies the fields directly and not through the setters, so that the scalar fields share the one
// Changed call at the end. A source of another type, or null, fails the cast and goes to the base
// class.
void TRVListLevel::Assign(TPersistent* source)
{
    const auto* other = dynamic_cast<TRVListLevel*>(source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    m_listType = other->m_listType;
    m_formatString = other->m_formatString;
    // The font is copied by content: each level keeps its own font object, with its own OnChange
    // handler.
    m_font.Assign(const_cast<TFont*>(&other->m_font));
    m_leftIndent = other->m_leftIndent;
    m_markerIndent = other->m_markerIndent;
    m_firstIndent = other->m_firstIndent;
    m_startFrom = other->m_startFrom;
    m_options = other->m_options;
    Changed(false);
}

// Compares values only. The item's ID and its index in the collection play no part, so levels of
// different lists can be equal.
bool TRVListLevel::IsSimpleEqual(const TRVListLevel* other) const
{
    return m_listType == other->m_listType && SameBytes(m_formatString, other->m_formatString) &&
           m_font.Equals(other->m_font) && m_leftIndent == other->m_leftIndent &&
           m_markerIndent == other->m_markerIndent && m_firstIndent == other->m_firstIndent &&
           m_startFrom == other->m_startFrom && m_options == other->m_options;
}

// Defined by exclusion: a type added to TRVListType counts as numbered unless it is named here,
// and would then need a case in Counter.
bool TRVListLevel::HasNumbering() const
{
    return m_listType != rvlstBullet && m_listType != rvlstPicture && m_listType != rvlstImageList;
}

// Like the setters after it, calls Changed only when ChangeField returns true, so storing the
// value already held starts no update.
void TRVListLevel::SetListType(TRVListType value)
{
    if (ChangeField(m_listType, value))
        Changed(false);
}

void TRVListLevel::SetFormatString(const AnsiString& value)
{
    if (ChangeField(m_formatString, value))
        Changed(false);
}

void TRVListLevel::SetLeftIndent(int value)
{
    if (ChangeField(m_leftIndent, value))
        Changed(false);
}

void TRVListLevel::SetMarkerIndent(int value)
{
    if (ChangeField(m_markerIndent, value))
        Changed(false);
}

void TRVListLevel::SetFirstIndent(int value)
{
    if (ChangeField(m_firstIndent, value))
        Changed(false);
}

void TRVListLevel::SetStartFrom(int value)
{
    if (ChangeField(m_startFrom, value))
        Changed(false);
}

void TRVListLevel::SetOptions(TRVListLevelOptions value)
{
    if (ChangeField(m_options, value))
        Changed(false);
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

// Ignores which level changed and reports to the list style as a whole. With an owner of any other
// class the cast gives null and nothing is passed on.
void TRVListLevelCollection::Update(TCollectionItem*)
{
    if (auto* list = dynamic_cast<TRVListInfo*>(GetOwner()))
        list->_LevelsChanged();
}

// ---- list styles ---------------------------------------------------------------------

TRVListInfo::TRVListInfo(TCollection* collection) : TCollectionItem(collection), m_levels(this) {}

TClass TRVListInfo::ClassInfo()
{
    static constexpr TPropInfo kProperties[] = {
        {"Levels", &ClassTypeInfo<TRVListLevelCollection>,
         Read<static_cast<TRVListLevelCollection* (TRVListInfo::*)()>(&TRVListInfo::Levels)>,
         Write<&TRVListInfo::SetLevels>},
        {"OneLevelPreview", &Vcl::kBooleanTypeInfo, Read<&TRVListInfo::OneLevelPreview>,
         Write<&TRVListInfo::SetOneLevelPreview>, Default(false)},
        {"Standard", &Vcl::kBooleanTypeInfo, Read<&TRVListInfo::Standard>, Write<&TRVListInfo::SetStandard>,
         Default(true)},
        {"StyleName", &Vcl::kAnsiStringTypeInfo, Read<&TRVListInfo::StyleName>,
         Write<&TRVListInfo::SetStyleName>},
    };
    static constexpr TClassInfo kClass = {
        "TRVListInfo", &TCollectionItem::ClassInfo, nullptr, &ItemFactory<TRVListInfo>, {}, kProperties};
    return &kClass;
}

TClass TRVListInfo::ClassType() const
{
    return ClassInfo();
}

// Copying the levels goes through the collection's own Assign, so this style keeps its collection
// and only the contents are taken over. The remaining fields are set directly, and Changed follows
// once they all hold their new values.
void TRVListInfo::Assign(TPersistent* source)
{
    auto* other = dynamic_cast<TRVListInfo*>(source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    m_levels.Assign(&other->m_levels);
    m_oneLevelPreview = other->m_oneLevelPreview;
    m_standard = other->m_standard;
    m_styleName = other->m_styleName;
    Changed(false);
}

// Both styles need the same number of levels, with equal levels at equal indexes. ID and name
// count unless the caller ignores them; OneLevelPreview and Standard are not compared.
bool TRVListInfo::IsSimpleEqual(const TRVListInfo* other, bool ignoreId, bool ignoreName) const
{
    FAULTER_ASSERT(other != nullptr, "rv_listinfo", __LINE__);
    // Must come before the loop, which uses this style's count to index the other style's levels.
    if (m_levels.Count() != other->m_levels.Count())
        return false;
    if (!ignoreId && ID() != other->ID())
        return false;
    if (!ignoreName && !SameBytes(m_styleName, other->m_styleName))
        return false;
    for (int i = 0; i < m_levels.Count(); ++i)
        if (!m_levels.Items(i)->IsSimpleEqual(other->m_levels.Items(i)))
            return false;
    return true;
}

void TRVListInfo::SetOneLevelPreview(bool value)
{
    if (ChangeField(m_oneLevelPreview, value))
        Changed(false);
}

void TRVListInfo::SetStandard(bool value)
{
    if (ChangeField(m_standard, value))
        Changed(false);
}

void TRVListInfo::SetStyleName(const AnsiString& value)
{
    if (ChangeField(m_styleName, value))
        Changed(false);
}

// True if at least one level is numbered, where AllNumbered wants every one. A style with no
// levels gives false in both.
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
    // The loop finds nothing to reject in an empty list, so the count decides here: no levels
    // means not numbered.
    return m_levels.Count() > 0;
}

// The base class gets the item class to create and the view method that tells whether a list style
// is in use.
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

// Returns the index of the first style with equal levels, whatever its ID or name. Without a match
// the result is -1, or the index of a new copy if addIfNotFound is set.
int TRVListInfos::FindSuchStyle(const TRVListInfo* list, bool addIfNotFound)
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->IsSimpleEqual(list, true, true))
            return i;
    if (!addIfNotFound)
        return -1;
    TRVListInfo* added = Add();
    added->Assign(const_cast<TRVListInfo*>(list));
    // Has to follow Assign, which copies the source's Standard flag and would overwrite this
    // value.
    added->SetStandard(false);
    return added->Index();
}

// ---- marker texts --------------------------------------------------------------------

namespace {

// Takes the largest value that still fits, again and again. The pairs such as cm and iv stand in
// the table in descending order with the rest, so 1994 becomes m, cm, xc, iv: "mcmxciv". Zero and
// negative numbers have no such form and come out in decimal.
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
    // Subtracting 1 first makes up for the missing zero digit. For 28, 27 % 26 = 1 gives 'b' and n
    // becomes 27 / 26 = 1, which puts 'a' in front: "ab". For 26 the result is "z" and n drops to
    // 0.
    for (; n > 0; n = (n - 1) / 26)
        text.insert(text.begin(), static_cast<char>('a' + (n - 1) % 26));
    return text;
}

// The upper-case types leave the switch to have their letters shifted below, so 4 as
// rvlstUpperRoman goes from "iv" to "IV". The other types return at once, and types without a
// counter give an empty text.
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

// Expands the level's format string. With decimal levels and counters {2, 3}, "%0:s.%1:s" gives
// "2.3". Level numbers in the format count from 0. A level index outside the list gives an empty
// text.
AnsiString FormatListMarker(const TRVListInfo& list, int level, const std::vector<int>& counters)
{
    const TRVListLevelCollection* levels = list.Levels();
    if (level < 0 || level >= levels->Count())
        return {};
    const TRVListLevel* own = levels->Items(level);
    // A bullet's format string is the marker itself and is not scanned, so a '%' in it stays as it
    // is.
    if (own->ListType() == rvlstBullet)
        return own->FormatString();
    if (!own->HasNumbering())
        return {};
    // The view points into the level's own string and stays valid only while that string is
    // unchanged. A null c_str() is replaced by an empty literal.
    const std::string_view format(own->FormatString().c_str() ? own->FormatString().c_str() : "",
                                  static_cast<std::size_t>(own->FormatString().Length()));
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
        // The limit on n keeps a long run of digits from overflowing: n can reach 9999 at most. A
        // fifth digit then stands where ':' is expected, and the sequence is kept as text.
        while (j < format.size() && format[j] >= '0' && format[j] <= '9' && n < 1000)
            n = n * 10 + (format[j++] - '0');
        // Rejects a missing number, a format that ends too early and a wrong suffix. Only the '%'
        // is added here; the characters after it are copied by the next rounds of the loop.
        if (j == i + 1 || j + 1 >= format.size() || format[j] != ':' || format[j + 1] != 's') {
            text += '%';
            continue;
        }
        // A reference to a level the list does not have is dropped from the text, unlike a
        // malformed one.
        if (n < levels->Count()) {
            const int value =
                n < static_cast<int>(counters.size()) ? counters[n] : levels->Items(n)->StartFrom();
            // A bullet or picture level has no counter style of its own, so its value is shown in
            // decimal. Counter would return an empty text for such a type.
            const TRVListType type =
                levels->Items(n)->HasNumbering() ? levels->Items(n)->ListType() : rvlstDecimal;
            text += Counter(type, value);
        }
        // Moves to the 's'; the loop's own increment then steps past it.
        i = j + 1;
    }
    return AnsiString(text.data(), static_cast<int>(text.size()));
}

} // namespace RichView
