// Regular expressions as VBScript reads them, over PCRE2's 16-bit library: $ only at
// the very end unless multiline, \u and \x as in JavaScript, [] as an empty class,
// and a back reference to a group that took no part matching the empty string.
// Matching works on UTF-16 code units. Match and depth limits bound the work that a
// hostile pattern can cause: a match that reaches them fails instead of running on.
// A pattern matched many times goes on in PCRE2's JIT, with the same results.
//
// A Pattern keeps the state of its last match, so one thread at a time matches with
// it; Compile and Reset must not run during a match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace platform::regex {

struct Options
{
    bool ignoreCase = false;
    bool multiline = false;
};

enum class CompileStatus
{
    Compiled,
    Invalid,     // no valid pattern
    OutOfMemory, // the matcher's state could not be made
};

enum class MatchStatus
{
    Matched,
    NoMatch,
    LimitReached, // the match or depth limit (catastrophic backtracking)
    Failed,       // any other failure of the matcher
};

// What VBScript raises where a regular expression fails: its HRESULT
// (0x800A0000 | number) and text.
struct Failure
{
    std::int32_t code;
    std::u16string_view text;
};
inline constexpr Failure kInvalidPattern{static_cast<std::int32_t>(0x800A1399),
                                         u"Syntax error in regular expression"};
inline constexpr Failure kOutOfMemory{static_cast<std::int32_t>(0x800A0007), u"Out of memory"};
inline constexpr Failure kLimitReached{static_cast<std::int32_t>(0x800A001C), u"Out of stack space"};
inline constexpr Failure kMatchFailed{static_cast<std::int32_t>(0x800A0005),
                                      u"Invalid procedure call or argument"};

// A group of the last match: `start` is npos where the group took no part.
struct Span
{
    std::size_t start;
    std::size_t length;
};

class Pattern
{
public:
    Pattern() noexcept;
    ~Pattern();
    Pattern(Pattern&& other) noexcept;
    Pattern& operator=(Pattern&& other) noexcept;
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    // Replaces the compiled pattern; on failure none is left.
    CompileStatus Compile(std::u16string_view pattern, Options options = {});
    bool IsCompiled() const noexcept { return m_state != nullptr; }
    void Reset() noexcept;

    // The first match in `subject` at or after the code unit `start` (at most the
    // subject's length). A pattern must be compiled.
    MatchStatus Match(std::u16string_view subject, std::size_t start = 0);

    // The pattern's capturing groups, and after Matched the match (group 0) and its
    // groups 1 … GroupCount().
    std::uint32_t GroupCount() const noexcept;
    Span Group(std::uint32_t group) const noexcept;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace platform::regex
