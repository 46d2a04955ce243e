// Case mapping and case-insensitive comparison of script text: ICU's simple
// one-to-one mappings, with an ASCII fast path (names are nearly always ASCII).
#pragma once

#include <cstddef>
#include <memory>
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

// Finds one text (the needle) in others in time linear in the text and the needle,
// whatever their repetitions (Knuth-Morris-Pratt); with `ignoreCase` characters are
// compared after simple case folding. A search over a long text looks at the clock
// of the engine running on this thread (CheckRunTime) every few thousand positions.
class TextSearcher
{
public:
    TextSearcher(std::u16string_view needle, bool ignoreCase);
    ~TextSearcher();
    TextSearcher(const TextSearcher&) = delete;
    TextSearcher& operator=(const TextSearcher&) = delete;

    // The first match at or after `start`; npos if none.
    std::size_t Find(std::u16string_view text, std::size_t start);
    // The last match lying entirely before `end`; npos if none.
    std::size_t FindLast(std::u16string_view text, std::size_t end);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// One search with a searcher of its own: the first match of `needle` in `text` at or
// after `start`, the last one before `end`; npos if absent.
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
