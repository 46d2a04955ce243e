// Enumeration texts of the index model, and the left-hand asterisk test of query
// texts. The tables are built when the library loads and only read afterwards.
#include <KelmarIdx_Enums.h>

#include <Textura_Functions.h>
#include <vosk_EnumNames.h>

namespace KelmarIdx {
namespace {

using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;

// Converts three enumerations to and from their names, each through a table of its own, and scans
// query texts for a LIKE whose quoted pattern starts with an asterisk. The conversion functions
// are overloads that pick the table by the enumeration's type. The scan moves one index through
// the text: ReadQuoted steps it over whole quoted texts, and IsLikeAt tests for the keyword where
// no quoted text starts.
const vosk::EnumNameTableT<ComparisonCaseEnum> g_ComparisonCase{"ccCaseSensitive", "ccCaseInsensitive"};
const vosk::EnumNameTableT<TruncateStatusEnum> g_TruncateStatus{"tsTruncated", "tsAllRequestedRange"};
const vosk::EnumNameTableT<ExportFormatType> g_ExportFormat{"etKelmar3Plain", "etKelmar3IndexList",
                                                            "etKelmar4Plain", "etXML"};

// A single-quoted text at `i` (quotes doubled inside); on success `i` stands after
// it. Unterminated, `i` stays on the opening quote.
bool ReadQuoted(const char16_t* s, int n, int& i, StringW& content)
{
    if (i >= n || s[i] != u'\'')
        return false;
    // Cleared only once an opening quote is seen, and partly filled when the closing one is
    // missing, so the content means something only after a true result.
    content.Empty();
    for (int j = i + 1; j < n; ++j) {
        if (s[j] != u'\'') {
            content += s[j];
            continue;
        }
        // A doubled quote stands for one quote and does not end the text: 'a''b' gives a'b, with
        // the index left at 6, just after the last quote.
        if (j + 1 < n && s[j + 1] == u'\'') {
            content += u'\'';
            ++j;
            continue;
        }
        i = j + 1;
        return true;
    }
    // Since the index has not moved, a caller that loops must step on by itself.
    return false;
}

bool IsLikeAt(const char16_t* s, int n, int i)
{
    if (n - i < 4)
        return false;
    // The four units are folded in a copy, so that LIKE, Like and like all match while the query
    // text stays as it is.
    char16_t word[4] = {s[i], s[i + 1], s[i + 2], s[i + 3]};
    Textura::MakeFolded(word, 4);
    return word[0] == u'l' && word[1] == u'i' && word[2] == u'k' && word[3] == u'e';
}

} // namespace

StringA EnumToStringA(ComparisonCaseEnum value)
{
    return g_ComparisonCase.ToStringA(value);
}
StringA EnumToStringA(TruncateStatusEnum value)
{
    return g_TruncateStatus.ToStringA(value);
}
StringA EnumToStringA(ExportFormatType value)
{
    return g_ExportFormat.ToStringA(value);
}
StringW EnumToStringW(ComparisonCaseEnum value)
{
    return g_ComparisonCase.ToStringW(value);
}
StringW EnumToStringW(TruncateStatusEnum value)
{
    return g_TruncateStatus.ToStringW(value);
}
StringW EnumToStringW(ExportFormatType value)
{
    return g_ExportFormat.ToStringW(value);
}

bool StringAToEnum(const Textura::LightStringT<char>& text, ComparisonCaseEnum& value)
{
    return g_ComparisonCase.ToEnum(text, value);
}
bool StringAToEnum(const Textura::LightStringT<char>& text, TruncateStatusEnum& value)
{
    return g_TruncateStatus.ToEnum(text, value);
}
bool StringAToEnum(const Textura::LightStringT<char>& text, ExportFormatType& value)
{
    return g_ExportFormat.ToEnum(text, value);
}
bool StringWToEnum(const Textura::LightStringT<char16_t>& text, ComparisonCaseEnum& value)
{
    return g_ComparisonCase.ToEnum(text, value);
}
bool StringWToEnum(const Textura::LightStringT<char16_t>& text, TruncateStatusEnum& value)
{
    return g_TruncateStatus.ToEnum(text, value);
}
bool StringWToEnum(const Textura::LightStringT<char16_t>& text, ExportFormatType& value)
{
    return g_ExportFormat.ToEnum(text, value);
}

vosk::IteratorT_<StringA> ComparisonCaseEnum_GetEnumStringsA()
{
    return g_ComparisonCase.StringsA();
}
vosk::IteratorT_<StringA> TruncateStatusEnum_GetEnumStringsA()
{
    return g_TruncateStatus.StringsA();
}
vosk::IteratorT_<StringA> ExportFormatType_GetEnumStringsA()
{
    return g_ExportFormat.StringsA();
}
vosk::IteratorT_<StringW> ComparisonCaseEnum_GetEnumStringsW()
{
    return g_ComparisonCase.StringsW();
}
vosk::IteratorT_<StringW> TruncateStatusEnum_GetEnumStringsW()
{
    return g_TruncateStatus.StringsW();
}
vosk::IteratorT_<StringW> ExportFormatType_GetEnumStringsW()
{
    return g_ExportFormat.StringsW();
}

// True for name LIKE '*son', false for name LIKE 'son*' and for a bare '*son' without the keyword.
// An empty text gives false.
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
        // An unterminated quote falls through: IsLikeAt fails on the quote character, the step at
        // the end of the loop passes it, and the rest is scanned as unquoted text.
        if (s[i] == u'\'' && ReadQuoted(s, n, i, pattern))
            continue; // quoted texts are never searched for the keyword
        if (IsLikeAt(s, n, i)) {
            i += 4;
            while (i < n && Textura::IsSpace(s[i]))
                ++i;
            // The emptiness test must come before the look at the first character, as LIKE ''
            // reads successfully with an empty pattern.
            if (ReadQuoted(s, n, i, pattern) && !pattern.IsEmpty() && pattern[0] == u'*')
                return true;
            // The index is already past the keyword, and past the pattern if one was read, so the
            // loop advances even when no quoted text follows.
            continue;
        }
        ++i;
    }
    return false;
}

} // namespace KelmarIdx
