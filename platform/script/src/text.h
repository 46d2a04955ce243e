// Case mapping and case-insensitive comparison of script text: ICU's simple
// one-to-one mappings, with an ASCII fast path (names are nearly always ASCII).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::script {

std::u16string ToUpper(std::u16string_view text);
std::u16string ToLower(std::u16string_view text);
// Simple case folding: what names and text compares are compared by.
std::u16string FoldCase(std::u16string_view text);
char16_t FoldChar(char16_t c);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
// Ordinal compare (-1, 0, 1) of the texts, after case folding when `ignoreCase`.
int CompareText(std::u16string_view a, std::u16string_view b, bool ignoreCase);
// Position of `needle` in `text` from `start`, ignoring case when asked; npos if absent.
std::size_t FindText(std::u16string_view text, std::u16string_view needle, std::size_t start,
                     bool ignoreCase);
std::size_t FindTextReverse(std::u16string_view text, std::u16string_view needle, std::size_t end,
                            bool ignoreCase);

struct NoCaseHash
{
    std::size_t operator()(std::u16string_view s) const noexcept;
};
struct NoCaseEqual
{
    bool operator()(std::u16string_view a, std::u16string_view b) const noexcept
    {
        return EqualsNoCase(a, b);
    }
};

// UTF-16 to UTF-8 for messages to Linux.
std::string Narrow(std::u16string_view text);

} // namespace platform::script
