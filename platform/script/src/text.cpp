/*
 * Maps, compares, hashes and searches UTF-16 text, with or without regard to case. Whole-text
 * mappings go through MapText, which works on code points, while comparison, hashing and search
 * fold single code units with FoldChar and so agree with each other. Searches run through
 * TextSearcher, which folds the needle once, builds a matching table per direction when first
 * needed and reads the text through a folding iterator instead of copying it. Mapping, comparing
 * and searching long texts call CheckRunTime on the way, so any of them can end in a time-out
 * error.
 */
#include "text.h"

#include "platform/codepage.h"
#include "run_limits.h"

#include <boost/algorithm/searching/knuth_morris_pratt.hpp>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <iterator>
#include <optional>

namespace platform::script {

namespace {

// Applies `map` to each code point and keeps the number of UTF-16 units wherever a character maps
// within its own plane group. ASCII skips the decoding.
template <class Map>
std::u16string MapText(std::u16string_view text, Map map)
{
    std::u16string out;
    out.reserve(text.size());
    RunTimeTicker ticker;
    for (std::size_t i = 0; i < text.size();) {
        ticker.Step();
        char16_t c = text[i];
        if (c < 0x80) {
            out.push_back(static_cast<char16_t>(map(c)));
            ++i;
            continue;
        }
        UChar32 cp;
        std::size_t before = i;
        // Advances `i` by one or two units. An unpaired surrogate comes back as its own value and
        // takes the single-unit path below.
        U16_NEXT(text.data(), i, text.size(), cp);
        UChar32 mapped = map(cp);
        if (U_IS_BMP(mapped)) {
            out.push_back(static_cast<char16_t>(mapped));
        } else if (i - before == 2) {
            // The result needs two units and the source had two, so the length is kept.
            out.push_back(U16_LEAD(mapped));
            out.push_back(U16_TRAIL(mapped));
        } else {
            // One unit would turn into two; the character is left unmapped instead.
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

// Simple mappings give one character for one, so "straße" becomes "STRAßE" with the same length.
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
    // Half of a pair cannot be folded alone. Characters outside the BMP are therefore matched
    // exactly here, while FoldCase folds them as whole code points.
    if (U16_IS_SURROGATE(c))
        return c;
    UChar32 f = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    return U_IS_BMP(f) ? static_cast<char16_t>(f) : c;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    // Folding works unit by unit and never changes a length, so texts of different sizes cannot be
    // equal.
    if (a.size() != b.size())
        return false;
    // Identical units are accepted without folding, which is the common case for names.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && FoldChar(a[i]) != FoldChar(b[i]))
            return false;
    return true;
}

int CompareText(std::u16string_view a, std::u16string_view b, bool ignoreCase)
{
    std::size_t n = std::min(a.size(), b.size());
    RunTimeTicker ticker;
    for (std::size_t i = 0; i < n; ++i) {
        ticker.Step();
        char16_t x = a[i], y = b[i];
        if (ignoreCase) {
            x = FoldChar(x);
            y = FoldChar(y);
        }
        // The first differing unit decides, by its numeric value. "B" against "a" gives -1 as it
        // stands, but 1 when case is ignored, since "b" follows "a".
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

namespace {

// A text seen through simple case folding, read by position only: what the searcher
// asks of the texts it searches.
template <class Base>
class FoldingIterator
{
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = char16_t;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = char16_t;

    explicit FoldingIterator(Base base) : m_base(base) {}
    char16_t operator[](difference_type n) const { return FoldChar(m_base[n]); }
    FoldingIterator operator+(difference_type n) const { return FoldingIterator(m_base + n); }
    difference_type operator-(const FoldingIterator& other) const { return m_base - other.m_base; }
    bool operator==(const FoldingIterator& other) const { return m_base == other.m_base; }
    bool operator!=(const FoldingIterator& other) const { return m_base != other.m_base; }

private:
    Base m_base;
};

using Automaton = boost::algorithm::knuth_morris_pratt<const char16_t*>;

// The offset of the first match in [first, first + length), or -1. A window of
// `window` start positions costs at most twice its length plus the needle's, so
// windows at least as long as the needle keep the whole search linear; the clock is
// looked at between windows.
template <class It>
std::ptrdiff_t SearchInWindows(const Automaton& automaton, It first, std::ptrdiff_t length,
                               std::ptrdiff_t needle)
{
    // At least as long as the needle, because neighbouring windows overlap by needle - 1 units and
    // a shorter window would read the same text many times over.
    const std::ptrdiff_t window = std::max(static_cast<std::ptrdiff_t>(kRunCheckInterval), needle);
    for (std::ptrdiff_t pos = 0; pos + needle <= length; pos += window) {
        // The first window skips the clock, so a short text costs no check.
        if (pos > 0)
            CheckRunTime();
        // The extra needle - 1 units let a match begin at the window's last position. With a
        // needle of 3 and a window of 4096, the first range ends at 4098 and covers starts 0 to
        // 4095.
        It last = first + std::min(length, pos + window + needle - 1);
        // The automaton returns `last` when nothing matches. The needle must not be empty here;
        // Find and FindLast answer that case themselves.
        It found = automaton(first + pos, last).first;
        if (found != last)
            return found - first;
    }
    return -1;
}

// Only the text is wrapped for folding, since the automaton's needle was folded in the
// constructor.
template <class It>
std::ptrdiff_t Search(const Automaton& automaton, bool ignoreCase, It first, std::ptrdiff_t length,
                      std::ptrdiff_t needle)
{
    return ignoreCase ? SearchInWindows(automaton, FoldingIterator<It>(first), length, needle)
                      : SearchInWindows(automaton, first, length, needle);
}

} // namespace

struct TextSearcher::Impl
{
    bool ignoreCase = false;
    // Folded when ignoring case; the automata point into these and are built on first use.
    std::u16string needle;
    // Filled by the first FindLast with a needle that fits. Neither string may change once its
    // automaton exists, or the pointers inside it would dangle.
    std::u16string reversed;
    std::optional<Automaton> forward;
    std::optional<Automaton> backward;
};

TextSearcher::TextSearcher(std::u16string_view needle, bool ignoreCase) : m_impl(std::make_unique<Impl>())
{
    m_impl->ignoreCase = ignoreCase;
    m_impl->needle.reserve(needle.size());
    for (char16_t c : needle)
        m_impl->needle.push_back(ignoreCase ? FoldChar(c) : c);
}

TextSearcher::~TextSearcher() = default;

std::size_t TextSearcher::Find(std::u16string_view text, std::size_t start)
{
    const std::u16string& needle = m_impl->needle;
    // The first test keeps the subtraction in the second from wrapping around.
    if (start > text.size() || text.size() - start < needle.size())
        return std::u16string_view::npos;
    // An empty needle matches where the search begins, even at the very end of the text.
    if (needle.empty())
        return start;
    if (!m_impl->forward)
        m_impl->forward.emplace(needle.data(), needle.data() + needle.size());
    std::ptrdiff_t at =
        Search(*m_impl->forward, m_impl->ignoreCase, text.data() + start,
               static_cast<std::ptrdiff_t>(text.size() - start), static_cast<std::ptrdiff_t>(needle.size()));
    return at < 0 ? std::u16string_view::npos : start + static_cast<std::size_t>(at);
}

std::size_t TextSearcher::FindLast(std::u16string_view text, std::size_t end)
{
    const std::u16string& needle = m_impl->needle;
    if (end > text.size() || needle.size() > end)
        return std::u16string_view::npos;
    if (needle.empty())
        return end;
    // The last match is the first one of the reversed needle in the reversed text.
    if (!m_impl->backward) {
        m_impl->reversed.assign(needle.rbegin(), needle.rend());
        const std::u16string& r = m_impl->reversed;
        m_impl->backward.emplace(r.data(), r.data() + r.size());
    }
    std::ptrdiff_t at = Search(*m_impl->backward, m_impl->ignoreCase,
                               std::reverse_iterator<const char16_t*>(text.data() + end),
                               static_cast<std::ptrdiff_t>(end), static_cast<std::ptrdiff_t>(needle.size()));
    // Turns an offset counted backwards from `end` into the start of the match. For "abcabc", "bc"
    // and end 5, the reversed needle "cb" is found at 2 in "bacba", so the result is 5 - 2 - 2 =
    // 1.
    return at < 0 ? std::u16string_view::npos : end - static_cast<std::size_t>(at) - needle.size();
}

std::size_t FindText(std::u16string_view text, std::u16string_view needle, std::size_t start, bool ignoreCase)
{
    return TextSearcher(needle, ignoreCase).Find(text, start);
}

std::size_t FindTextReverse(std::u16string_view text, std::u16string_view needle, std::size_t end,
                            bool ignoreCase)
{
    return TextSearcher(needle, ignoreCase).FindLast(text, end);
}

// Hashes folded units with the same FoldChar that EqualsNoCase uses, so names equal there hash
// alike, as a hash table needs.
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
