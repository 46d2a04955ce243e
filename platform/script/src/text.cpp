#include "text.h"

#include "platform/codepage.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace platform::script {

namespace {

template <class Map>
std::u16string MapText(std::u16string_view text, Map map)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char16_t c = text[i];
        if (c < 0x80) {
            out.push_back(static_cast<char16_t>(map(c)));
            ++i;
            continue;
        }
        UChar32 cp;
        std::size_t before = i;
        U16_NEXT(text.data(), i, text.size(), cp);
        UChar32 mapped = map(cp);
        if (U_IS_BMP(mapped)) {
            out.push_back(static_cast<char16_t>(mapped));
        } else if (i - before == 2) {
            out.push_back(U16_LEAD(mapped));
            out.push_back(U16_TRAIL(mapped));
        } else {
            out.push_back(c);
        }
    }
    return out;
}

UChar32 Fold(UChar32 c)
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    return u_foldCase(c, U_FOLD_CASE_DEFAULT);
}

} // namespace

std::u16string ToUpper(std::u16string_view text)
{
    return MapText(text, [](UChar32 c) -> UChar32 {
        if (c < 0x80)
            return c >= 'a' && c <= 'z' ? c - 32 : c;
        return u_toupper(c);
    });
}

std::u16string ToLower(std::u16string_view text)
{
    return MapText(text, [](UChar32 c) -> UChar32 {
        if (c < 0x80)
            return c >= 'A' && c <= 'Z' ? c + 32 : c;
        return u_tolower(c);
    });
}

std::u16string FoldCase(std::u16string_view text)
{
    return MapText(text, Fold);
}

char16_t FoldChar(char16_t c)
{
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    if (U16_IS_SURROGATE(c))
        return c;
    UChar32 f = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    return U_IS_BMP(f) ? static_cast<char16_t>(f) : c;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && FoldChar(a[i]) != FoldChar(b[i]))
            return false;
    return true;
}

int CompareText(std::u16string_view a, std::u16string_view b, bool ignoreCase)
{
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        char16_t x = a[i], y = b[i];
        if (ignoreCase) {
            x = FoldChar(x);
            y = FoldChar(y);
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::size_t FindText(std::u16string_view text, std::u16string_view needle, std::size_t start, bool ignoreCase)
{
    if (start > text.size())
        return std::u16string_view::npos;
    if (!ignoreCase)
        return text.find(needle, start);
    if (needle.size() > text.size())
        return std::u16string_view::npos;
    for (std::size_t i = start; i + needle.size() <= text.size(); ++i)
        if (EqualsNoCase(text.substr(i, needle.size()), needle))
            return i;
    return std::u16string_view::npos;
}

std::size_t FindTextReverse(std::u16string_view text, std::u16string_view needle, std::size_t end,
                            bool ignoreCase)
{
    // The match must lie entirely before `end`.
    if (needle.size() > end || end > text.size())
        return std::u16string_view::npos;
    for (std::size_t i = end - needle.size() + 1; i-- > 0;) {
        std::u16string_view part = text.substr(i, needle.size());
        if (ignoreCase ? EqualsNoCase(part, needle) : part == needle)
            return i;
    }
    return std::u16string_view::npos;
}

std::size_t NoCaseHash::operator()(std::u16string_view s) const noexcept
{
    std::size_t h = 1469598103934665603ull;
    for (char16_t c : s) {
        h ^= FoldChar(c);
        h *= 1099511628211ull;
    }
    return h;
}

std::string Narrow(std::u16string_view text)
{
    return platform::ToUtf8(text);
}

} // namespace platform::script
