#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include "platform/regex.h"

namespace platform::regex {

namespace {

constexpr std::uint32_t kMatchLimit = 10'000'000;
constexpr std::uint32_t kDepthLimit = 100'000;

// A pattern is compiled for PCRE2's JIT at this match. The JIT's compile of a short
// pattern costs as much as some sixty matches without it (2.3 us against 40 ns, and 15 ns
// a match after), so a pattern matched a few times, as a RegExp made for one test, never
// pays for it, and one matched again and again, as a condition over many documents,
// soon gains.
constexpr std::uint32_t kJitAtMatch = 64;

// The options that make PCRE2 read a pattern as VBScript does (ECMAScript-like).
constexpr std::uint32_t kVBScriptOptions =
    PCRE2_DOLLAR_ENDONLY | PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_MATCH_UNSET_BACKREF;

PCRE2_SPTR16 Units(std::u16string_view s)
{
    return reinterpret_cast<PCRE2_SPTR16>(s.data());
}

// Whether the pattern was compiled for the JIT. One with a back reference stays with
// the interpreter: the JIT reads a repeated reference to a group that took no part,
// which matches the empty string here, as no match ("(a)|\1+").
bool JitCompiled(pcre2_code* code)
{
    std::uint32_t references = 0;
    return pcre2_pattern_info(code, PCRE2_INFO_BACKREFMAX, &references) == 0 && references == 0 &&
           pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
}

} // namespace

struct Pattern::State
{
    pcre2_code* code = nullptr;
    pcre2_match_data* matchData = nullptr;
    pcre2_match_context* context = nullptr;
    std::uint32_t groups = 0;
    std::uint32_t matches = 0; // up to kJitAtMatch
    bool jit = false;          // the JIT's code is there
    int lastResult = PCRE2_ERROR_NOMATCH;

    ~State()
    {
        pcre2_match_context_free(context);
        pcre2_match_data_free(matchData);
        pcre2_code_free(code);
    }
};

Pattern::Pattern() noexcept = default;
Pattern::~Pattern() = default;
Pattern::Pattern(Pattern&& other) noexcept = default;
Pattern& Pattern::operator=(Pattern&& other) noexcept = default;

CompileStatus Pattern::Compile(std::u16string_view pattern, Options options)
{
    m_state.reset();
    std::uint32_t flags = kVBScriptOptions;
    if (options.ignoreCase)
        flags |= PCRE2_CASELESS;
    if (options.multiline)
        flags |= PCRE2_MULTILINE;
    auto state = std::make_unique<State>();
    int error = 0;
    PCRE2_SIZE offset = 0;
    state->code = pcre2_compile(Units(pattern), pattern.size(), flags, &error, &offset, nullptr);
    if (!state->code)
        return CompileStatus::Invalid;
    state->matchData = pcre2_match_data_create_from_pattern(state->code, nullptr);
    state->context = pcre2_match_context_create(nullptr);
    if (!state->matchData || !state->context)
        return CompileStatus::OutOfMemory;
    pcre2_set_match_limit(state->context, kMatchLimit);
    pcre2_set_depth_limit(state->context, kDepthLimit);
    pcre2_pattern_info(state->code, PCRE2_INFO_CAPTURECOUNT, &state->groups);
    m_state = std::move(state);
    return CompileStatus::Compiled;
}

void Pattern::Reset() noexcept
{
    m_state.reset();
}

MatchStatus Pattern::Match(std::u16string_view subject, std::size_t start)
{
    State& s = *m_state;
    if (s.matches < kJitAtMatch && ++s.matches == kJitAtMatch) [[unlikely]]
        s.jit = JitCompiled(s.code); // else the interpreter goes on
    s.lastResult = pcre2_match(s.code, Units(subject), subject.size(), start, 0, s.matchData, s.context);
    // The JIT counts the match limit its own way and ignores the depth limit for a
    // stack of its own, which a deep match can fill: where it gives up, the interpreter
    // decides, so that a limit is reached where it always was.
    if (s.jit && (s.lastResult == PCRE2_ERROR_MATCHLIMIT || s.lastResult == PCRE2_ERROR_JIT_STACKLIMIT))
        [[unlikely]]
        s.lastResult =
            pcre2_match(s.code, Units(subject), subject.size(), start, PCRE2_NO_JIT, s.matchData, s.context);
    if (s.lastResult >= 0)
        return MatchStatus::Matched;
    if (s.lastResult == PCRE2_ERROR_NOMATCH)
        return MatchStatus::NoMatch;
    if (s.lastResult == PCRE2_ERROR_MATCHLIMIT || s.lastResult == PCRE2_ERROR_DEPTHLIMIT ||
        s.lastResult == PCRE2_ERROR_HEAPLIMIT)
        return MatchStatus::LimitReached;
    return MatchStatus::Failed;
}

std::uint32_t Pattern::GroupCount() const noexcept
{
    return m_state ? m_state->groups : 0;
}

Span Pattern::Group(std::uint32_t group) const noexcept
{
    // A group is set when it lies within the ovector and within the groups the match
    // reported (the result counts the highest group set, plus one).
    const State& s = *m_state;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(s.matchData);
    const std::uint32_t pairs = pcre2_get_ovector_count(s.matchData);
    if (group < pairs && ov[2 * group] != PCRE2_UNSET && static_cast<int>(group) < s.lastResult)
        return {ov[2 * group], ov[2 * group + 1] - ov[2 * group]};
    return {std::u16string_view::npos, 0};
}

} // namespace platform::regex
