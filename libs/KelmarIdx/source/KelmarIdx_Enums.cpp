// Enumeration texts of the index model, and the left-hand asterisk test of query
// texts. The tables are built when the library loads and only read afterwards.
#include <KelmarIdx_Enums.h>

#include <Textura_Functions.h>
#include <vosk_HashMaps.h>

namespace KelmarIdx {
namespace {

using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;

struct EnumTexts
{
    vosk::HashMapT<int, StringA> toNarrow;
    vosk::HashMapT<int, StringW> toWide;
    vosk::HashMapT<StringA, int> fromNarrow;
    vosk::HashMapT<StringW, int> fromWide;

    EnumTexts(std::initializer_list<const char*> texts)
    {
        int value = 0;
        for (const char* text : texts) {
            const StringA narrow(text);
            const StringW wide(narrow);
            toNarrow.Set(value, narrow);
            toWide.Set(value, wide);
            fromNarrow.Set(narrow, value);
            fromWide.Set(wide, value);
            ++value;
        }
    }
};

const EnumTexts g_ComparisonCase{"ccCaseSensitive", "ccCaseInsensitive"};
const EnumTexts g_TruncateStatus{"tsTruncated", "tsAllRequestedRange"};
const EnumTexts g_ExportFormat{"etKelmar3Plain", "etKelmar3IndexList", "etKelmar4Plain", "etXML"};

template <class E>
bool FromText(const vosk::HashMapT<StringA, int>& map, const Textura::LightStringT<char>& text, E& value)
{
    int found;
    if (!map.Lookup(text, found))
        return false;
    value = static_cast<E>(found);
    return true;
}

template <class E>
bool FromText(const vosk::HashMapT<StringW, int>& map, const Textura::LightStringT<char16_t>& text, E& value)
{
    int found;
    if (!map.Lookup(text, found))
        return false;
    value = static_cast<E>(found);
    return true;
}

template <class T>
vosk::IteratorT_<Textura::StringT<T>> Texts(const vosk::HashMapT<Textura::StringT<T>, int>& map)
{
    return vosk::IteratorT_<Textura::StringT<T>>(vosk::HashMapKeyIteratorT<Textura::StringT<T>, int>(&map));
}

// A single-quoted text at `i` (quotes doubled inside); on success `i` stands after
// it. Unterminated, `i` stays on the opening quote.
bool ReadQuoted(const char16_t* s, int n, int& i, StringW& content)
{
    if (i >= n || s[i] != u'\'')
        return false;
    content.Empty();
    for (int j = i + 1; j < n; ++j) {
        if (s[j] != u'\'') {
            content += s[j];
            continue;
        }
        if (j + 1 < n && s[j + 1] == u'\'') {
            content += u'\'';
            ++j;
            continue;
        }
        i = j + 1;
        return true;
    }
    return false;
}

bool IsLikeAt(const char16_t* s, int n, int i)
{
    if (n - i < 4)
        return false;
    char16_t word[4] = {s[i], s[i + 1], s[i + 2], s[i + 3]};
    Textura::MakeFolded(word, 4);
    return word[0] == u'l' && word[1] == u'i' && word[2] == u'k' && word[3] == u'e';
}

} // namespace

StringA EnumToStringA(ComparisonCaseEnum value)
{
    return g_ComparisonCase.toNarrow.Get(static_cast<int>(value));
}
StringA EnumToStringA(TruncateStatusEnum value)
{
    return g_TruncateStatus.toNarrow.Get(static_cast<int>(value));
}
StringA EnumToStringA(ExportFormatType value)
{
    return g_ExportFormat.toNarrow.Get(static_cast<int>(value));
}
StringW EnumToStringW(ComparisonCaseEnum value)
{
    return g_ComparisonCase.toWide.Get(static_cast<int>(value));
}
StringW EnumToStringW(TruncateStatusEnum value)
{
    return g_TruncateStatus.toWide.Get(static_cast<int>(value));
}
StringW EnumToStringW(ExportFormatType value)
{
    return g_ExportFormat.toWide.Get(static_cast<int>(value));
}

bool StringAToEnum(const Textura::LightStringT<char>& text, ComparisonCaseEnum& value)
{
    return FromText(g_ComparisonCase.fromNarrow, text, value);
}
bool StringAToEnum(const Textura::LightStringT<char>& text, TruncateStatusEnum& value)
{
    return FromText(g_TruncateStatus.fromNarrow, text, value);
}
bool StringAToEnum(const Textura::LightStringT<char>& text, ExportFormatType& value)
{
    return FromText(g_ExportFormat.fromNarrow, text, value);
}
bool StringWToEnum(const Textura::LightStringT<char16_t>& text, ComparisonCaseEnum& value)
{
    return FromText(g_ComparisonCase.fromWide, text, value);
}
bool StringWToEnum(const Textura::LightStringT<char16_t>& text, TruncateStatusEnum& value)
{
    return FromText(g_TruncateStatus.fromWide, text, value);
}
bool StringWToEnum(const Textura::LightStringT<char16_t>& text, ExportFormatType& value)
{
    return FromText(g_ExportFormat.fromWide, text, value);
}

vosk::IteratorT_<StringA> ComparisonCaseEnum_GetEnumStringsA()
{
    return Texts(g_ComparisonCase.fromNarrow);
}
vosk::IteratorT_<StringA> TruncateStatusEnum_GetEnumStringsA()
{
    return Texts(g_TruncateStatus.fromNarrow);
}
vosk::IteratorT_<StringA> ExportFormatType_GetEnumStringsA()
{
    return Texts(g_ExportFormat.fromNarrow);
}
vosk::IteratorT_<StringW> ComparisonCaseEnum_GetEnumStringsW()
{
    return Texts(g_ComparisonCase.fromWide);
}
vosk::IteratorT_<StringW> TruncateStatusEnum_GetEnumStringsW()
{
    return Texts(g_TruncateStatus.fromWide);
}
vosk::IteratorT_<StringW> ExportFormatType_GetEnumStringsW()
{
    return Texts(g_ExportFormat.fromWide);
}

bool ContainsLeftHandAsterisk(const StringW& queryText)
{
    const char16_t* s = queryText.c_str();
    const int n = queryText.Length();
    StringW pattern;
    int i = 0;
    while (i < n) {
        while (i < n && Textura::IsSpace(s[i]))
            ++i;
        if (i >= n)
            break;
        if (s[i] == u'\'' && ReadQuoted(s, n, i, pattern))
            continue; // quoted texts are never searched for the keyword
        if (IsLikeAt(s, n, i)) {
            i += 4;
            while (i < n && Textura::IsSpace(s[i]))
                ++i;
            if (ReadQuoted(s, n, i, pattern) && !pattern.IsEmpty() && pattern[0] == u'*')
                return true;
            continue;
        }
        ++i;
    }
    return false;
}

} // namespace KelmarIdx
