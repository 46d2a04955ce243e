// The library's texts as standard views and back, for the readers of SQL and filter
// text that work on runs of characters.
#pragma once

#include <Textura_String.h>

#include <string_view>

namespace KelmarDB::Private {

inline std::u16string_view View(const Textura::StringT<char16_t>& text)
{
    return text.IsEmpty() ? std::u16string_view() : std::u16string_view(text.c_str(), text.Length());
}

inline Textura::StringT<char16_t> Make(std::u16string_view text)
{
    Textura::StringT<char16_t> out;
    out.Copy(text.data(), static_cast<int>(text.size()));
    return out;
}

// Without the characters of `blanks` at either end.
inline std::u16string_view Trimmed(std::u16string_view text, std::u16string_view blanks)
{
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::u16string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace KelmarDB::Private
