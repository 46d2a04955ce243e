// Cutting field values into terms: delimiter sets and their text form, the term
// reader, and Split built on it.
//
// A delimiter set is an ordered set of characters (inserting a present character
// moves it to the end); its text form is its characters in set order, with no
// separators or escapes. In mode dmNoBlank every delimiter ends a term; in dmBlank a
// delimiter ends a term only with white space before it and white space (or the end)
// after it.
//
// Comment lines: the term reader can skip a line that begins with "***" after a line
// feed, and "***" within the first term of the text; a comment runs to the next line
// feed, and adjacent comment lines are skipped together.
#pragma once

#include <KelmarDef_Enums.h>

#include <Faulter_Errors.h>
#include <Textura_Functions.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>
#include <vosk_HashLists.h>
#include <vosk_Inserters.h>

#include <concepts>
#include <cstring>
#include <string>
#include <type_traits>

namespace KelmarDef {

using DelimiterSetW = vosk::HashListT<char16_t>;
using DelimiterSetA = vosk::HashListT<char>;

// Empties `out`, then inserts every character of the text in order.
void StringToDelimiters(const Textura::StringT<char16_t>& text, DelimiterSetW& out);
void StringToDelimiters(const char16_t* text, int length, DelimiterSetW& out);
void StringToDelimiters(const Textura::LightStringT<char16_t>& text, DelimiterSetW& out);
void StringToDelimiters(const Textura::StringT<char>& text, DelimiterSetA& out);
void StringToDelimiters(const char* text, int length, DelimiterSetA& out);
void StringToDelimiters(const Textura::LightStringT<char>& text, DelimiterSetA& out);

// The set's characters in set order.
void DelimitersToString(const DelimiterSetW& delimiters, Textura::StringT<char16_t>& out);
void DelimitersToString(const DelimiterSetA& delimiters, Textura::StringT<char>& out);

// The comment markers: a line feed followed by "***"; '*' and "**" for "***" at the
// start of the text; a line feed ends a comment.
void GetCommentStartPattern(Textura::LightStringT<char16_t>& out);
void GetCommentStartPattern(Textura::LightStringT<char>& out);
void GetCommentStartPattern2_Part1(char16_t& out);
void GetCommentStartPattern2_Part1(char& out);
void GetCommentStartPattern2_Part2(Textura::LightStringT<char16_t>& out);
void GetCommentStartPattern2_Part2(Textura::LightStringT<char>& out);
void GetCommentEndPattern(Textura::LightStringT<char16_t>& out);
void GetCommentEndPattern(Textura::LightStringT<char>& out);

namespace Private {
// The term reader's buffer of characters, one per thread and character type: found
// out of line, so that a reader takes its address once instead of once per use.
std::basic_string<char16_t>& TermReaderBuffer(char16_t);
std::basic_string<char>& TermReaderBuffer(char);

// What the term reader makes of an ASCII character: a blank, a delimiter (a blank may
// be one too), a character that may begin a comment marker (looked at one by one), or
// none of these, a plain character of a term.
enum : unsigned char
{
    kTermPlain = 0,
    kTermBlank = 1,
    kTermDelimiter = 2,
    kTermMarker = 4,
};
struct TermCharKinds
{
    unsigned char kinds[128];
};
// Every ASCII character as blank or plain.
const TermCharKinds& TermCharKindsOfBlanks();

// A stream over characters in memory, which the term reader walks through directly.
template <class Stream, class c>
concept DirectTextReadStream = requires(Stream& stream, char* at)
{
    stream.GetCore()->SetCurPtr(at);
    requires std::same_as<decltype(stream.GetCurPtr()), const c*>;
    requires std::same_as<decltype(stream.GetCore()->GetEnd()), char*>;
};
} // namespace Private

// Empties `out`, then inserts the terms of the text in order: every term with
// keepEmpty (a leading delimiter and two adjacent ones give empty terms; a trailing
// one gives none), otherwise the non-empty ones. Terms are trimmed of white space;
// with an empty delimiter set the whole trimmed text is the one term. The second and
// the fourth bool are kept for callers that pass them and have no effect.
void Split(vosk::InserterT<const Textura::StringT<char16_t>&>& out,
           const Textura::LightStringT<char16_t>& text, const DelimiterSetW& delimiters, bool unused1,
           DelimiterModeEnum mode, bool unused2, bool keepEmpty);
void Split(vosk::InserterT<const Textura::StringT<char>&>& out, const Textura::LightStringT<char>& text,
           const DelimiterSetA& delimiters, bool unused1, DelimiterModeEnum mode, bool unused2,
           bool keepEmpty);
void Split(vosk::ArrayT<Textura::StringT<char16_t>>& out, const Textura::LightStringT<char16_t>& text,
           const DelimiterSetW& delimiters, bool unused1, DelimiterModeEnum mode, bool unused2,
           bool keepEmpty);

// The term reader: reads one term from `stream` (any text read stream over the text
// of c: AtEnd, GetChar, PosChar32, IsNext, Match, SkipWhiteSpace, ReadToEnd).
// Returns false, with an empty term, when nothing is left; otherwise true with the
// term (possibly empty), trimmed of white space, and `start` at the stream position
// of its first non-blank character. The character that ends a term (a delimiter) is
// consumed; in dmBlank the blank after it is left and skipped as the next term's
// leading white space. `termCount` rises by one per term of the main loop and is set
// to 0 when an empty delimiter set makes the whole rest one term. With `comments`, the
// comments the markers begin are left out; an empty `commentStart` begins none.
//
// TermReaderT holds what the reader makes of its delimiters and markers (the kind of
// every ASCII character), so that a caller reading many terms with the same ones makes
// it once; ReadTerm makes it for its one term. The reader refers to `delimiters` and
// to the characters of the markers, which must outlive it and stay unchanged.
template <class c>
class TermReaderT
{
public:
    TermReaderT(const vosk::HashListT<c>& delimiters, DelimiterModeEnum mode, bool comments,
                const Textura::LightStringT<c>& commentStart, c commentStart2Part1,
                const Textura::LightStringT<c>& commentStart2Part2,
                const Textura::LightStringT<c>& commentEnd)
        : m_Delimiters(delimiters), m_Mode(mode), m_Comments(comments), m_CommentStart(commentStart),
          m_CommentStart2Part1(commentStart2Part1), m_CommentStart2Part2(commentStart2Part2),
          m_CommentEnd(commentEnd)
    {
        // The kind of every ASCII character; membership of the delimiter set by this
        // table for the usual ASCII delimiters.
        std::memcpy(m_Table.kinds, Private::TermCharKindsOfBlanks().kinds, sizeof m_Table.kinds);
        for (auto it = delimiters.GetFirst(); it.IsValid(); ++it) {
            const c d = it.cref_At();
            if (static_cast<unsigned>(d) < 128)
                m_Table.kinds[static_cast<unsigned>(d)] |= Private::kTermDelimiter;
            else
                m_AllAscii = false;
        }
        // An empty comment start marks no comment (it would match everywhere and
        // consume nothing); the marker at the start of the text is given on its own.
        m_LineComments = comments && !commentStart.IsEmpty();
        m_CommentFirst = m_LineComments ? commentStart[0] : c(0);
        // The characters that may begin a comment marker are read one by one.
        if (comments) {
            if (m_LineComments && static_cast<unsigned>(m_CommentFirst) < 128)
                m_Table.kinds[static_cast<unsigned>(m_CommentFirst)] |= Private::kTermMarker;
            if (static_cast<unsigned>(commentStart2Part1) < 128)
                m_Table.kinds[static_cast<unsigned>(commentStart2Part1)] |= Private::kTermMarker;
        }
        m_NoBlankRuns = !delimiters.IsEmpty() && mode == dmNoBlank;
    }

    template <class Stream>
    bool Read(Textura::StringT<c>& term, int& termCount, int& start, Stream& stream) const;

private:
    // The usual term of a stream in memory: it begins at the stream's position with a
    // plain character, runs over plain characters and blanks that are no delimiters,
    // and ends at a delimiter or at the end. Read takes it here, in a few instructions,
    // and leaves every other term to ReadAny_. False, with nothing read, when the term
    // is not such a one.
    template <class Stream>
    bool ReadPlainRun_(Textura::StringT<c>& term, int& termCount, int& start, Stream& stream) const;
    template <class Stream>
    [[gnu::noinline]] bool ReadAny_(Textura::StringT<c>& term, int& termCount, int& start,
                                    Stream& stream) const;
    unsigned KindOf_(c ch) const
    {
        return static_cast<unsigned>(ch) < 128 ? m_Table.kinds[static_cast<unsigned>(ch)] : 0xFFu;
    }

    const vosk::HashListT<c>& m_Delimiters;
    // Kept as a number: a value outside the enumeration is refused when a term is read.
    std::underlying_type_t<DelimiterModeEnum> m_Mode;
    bool m_Comments;
    Textura::LightStringT<c> m_CommentStart;
    c m_CommentStart2Part1;
    Textura::LightStringT<c> m_CommentStart2Part2;
    Textura::LightStringT<c> m_CommentEnd;
    Private::TermCharKinds m_Table;
    bool m_AllAscii = true;
    bool m_LineComments = false;
    c m_CommentFirst = c(0);
    // A non-empty delimiter set in dmNoBlank, where ReadPlainRun_ may take a term.
    bool m_NoBlankRuns = false;
};

template <class c, class Stream>
bool ReadTerm(Textura::StringT<c>& term, int& termCount, int& start, Stream& stream,
              const vosk::HashListT<c>& delimiters, DelimiterModeEnum mode, bool comments,
              const Textura::LightStringT<c>& commentStart, c commentStart2Part1,
              const Textura::LightStringT<c>& commentStart2Part2, const Textura::LightStringT<c>& commentEnd)
{
    return TermReaderT<c>(delimiters, mode, comments, commentStart, commentStart2Part1, commentStart2Part2,
                          commentEnd)
        .Read(term, termCount, start, stream);
}

template <class c>
template <class Stream>
bool TermReaderT<c>::Read(Textura::StringT<c>& term, int& termCount, int& start, Stream& stream) const
{
    if constexpr (Private::DirectTextReadStream<Stream, c>) {
        if (m_NoBlankRuns && ReadPlainRun_(term, termCount, start, stream))
            return true;
    }
    return ReadAny_(term, termCount, start, stream);
}

// The term ReadAny_ reads from the same position: no leading blank to skip, the run
// of plain characters and blanks ends the term where a delimiter that begins no
// comment follows it (consumed) or at the end, and no marker lies within it.
template <class c>
template <class Stream>
bool TermReaderT<c>::ReadPlainRun_(Textura::StringT<c>& term, int& termCount, int& start,
                                   Stream& stream) const
{
    const c* const at = stream.GetCurPtr();
    const c* const end = reinterpret_cast<const c*>(stream.GetCore()->GetEnd());
    if (at >= end || KindOf_(*at) != Private::kTermPlain)
        return false;
    const c* p = at + 1;
    while (p < end && (KindOf_(*p) & ~unsigned(Private::kTermBlank)) == 0)
        ++p;
    // A character that begins a comment marker stops the run above, so the run ends
    // before no comment; a delimiter that a comment follows is read character by
    // character.
    const c* next = p;
    if (p < end) {
        if ((KindOf_(*p) & ~unsigned(Private::kTermBlank)) != Private::kTermDelimiter ||
            (m_LineComments && p + 1 < end && p[1] == m_CommentFirst))
            return false;
        ++next;
    }
    start = stream.PosChar32();
    stream.GetCore()->SetCurPtr(const_cast<char*>(reinterpret_cast<const char*>(next)));
    ++termCount;
    while (p > at && Textura::IsSpace(p[-1]))
        --p;
    if (p == at)
        term = Textura::StringT<c>();
    else
        term.Copy(at, static_cast<int>(p - at));
    return true;
}

template <class c>
template <class Stream>
bool TermReaderT<c>::ReadAny_(Textura::StringT<c>& term, int& termCount, int& start, Stream& stream) const
{
    const vosk::HashListT<c>& delimiters = m_Delimiters;
    const auto mode = m_Mode;
    const bool comments = m_Comments;
    const Textura::LightStringT<c>& commentStart = m_CommentStart;
    const c commentStart2Part1 = m_CommentStart2Part1;
    const Textura::LightStringT<c>& commentStart2Part2 = m_CommentStart2Part2;
    const Textura::LightStringT<c>& commentEnd = m_CommentEnd;
    using Space = bool (*)(c);
    const Space isSpace = static_cast<Space>(&Textura::IsSpace);
    if (stream.AtEnd()) {
        term = Textura::StringT<c>();
        return false;
    }
    if (delimiters.IsEmpty()) {
        stream.SkipWhiteSpace();
        if (stream.AtEnd()) {
            term = Textura::StringT<c>();
            return false;
        }
        start = stream.PosChar32();
        stream.ReadToEnd(term);
        term.Trim(zunt::MatchFuncT<c>(isSpace));
        termCount = 0;
        return true;
    }
    if (mode != dmNoBlank && mode != dmBlank)
        Faulter::ThrowAssertException("delimiterMode == dmNoBlank", "KelmarDef_Split", 231);

    const Private::TermCharKinds& table = m_Table;
    const bool allAscii = m_AllAscii;
    auto isDelimiter = [&](c ch) {
        if (static_cast<unsigned>(ch) < 128)
            return (table.kinds[static_cast<unsigned>(ch)] & Private::kTermDelimiter) != 0;
        return !allAscii && delimiters.Contains(ch);
    };

    start = stream.PosChar32();
    // A comment start is compared only where the next character begins it.
    const bool lineComments = m_LineComments;
    const c commentFirst = m_CommentFirst;
    const auto commentStartsNext = [&] {
        return lineComments && stream.PeekChar() == commentFirst && stream.IsNext(commentStart);
    };

    // The characters kept since the first non-blank one: in memory, where they lie in
    // the stream; otherwise in a buffer kept per thread, so that reading a term
    // allocates nothing but the term.
    constexpr bool direct = Private::DirectTextReadStream<Stream, c>;
    std::basic_string<c>* chars = nullptr;
    const c* first = nullptr;
    int kept = 0;
    if constexpr (!direct) {
        chars = &Private::TermReaderBuffer(c());
        chars->clear();
    }
    const auto keep = [&](c ch) {
        if constexpr (direct) {
            if (kept == 0)
                first = stream.GetCurPtr() - 1;
        } else {
            chars->push_back(ch);
        }
        ++kept;
    };

    bool leading = true;
    bool previousBlank = false;
    int n = 0; // how many of the kept characters make the term
    const bool noBlank = mode == dmNoBlank;

    // Runs of ASCII characters that end no term and begin no comment are passed by the
    // table alone: leading blanks, then plain characters; in dmNoBlank a delimiter ends
    // the term here. A character followed by the start of a comment is left to the
    // reading character by character. True when the term ends.
    const auto passRun = [&](auto& memory) -> bool {
        const c* at = memory.GetCurPtr();
        const c* const end = reinterpret_cast<const c*>(memory.GetCore()->GetEnd());
        const auto kindOf = [&](const c* p) -> unsigned {
            return static_cast<unsigned>(*p) < 128 ? table.kinds[static_cast<unsigned>(*p)] : 0xFF;
        };
        const auto beforeComment = [&](const c* p) {
            return lineComments && p + 1 < end && p[1] == commentFirst;
        };
        if (leading) {
            const c* p = at;
            while (p < end && kindOf(p) == Private::kTermBlank)
                ++p;
            if (p > at && beforeComment(p - 1))
                --p;
            if (p > at) {
                start += static_cast<int>(p - at);
                previousBlank = true;
                at = p;
            }
        }
        // In dmNoBlank a term's blanks after its first character are kept as they come.
        const unsigned inTerm = noBlank ? ~unsigned(Private::kTermBlank) : ~0u;
        const c* p = at;
        if (p < end && (leading ? kindOf(p) == Private::kTermPlain : (kindOf(p) & inTerm) == 0)) {
            ++p;
            while (p < end && (kindOf(p) & inTerm) == 0)
                ++p;
            if (beforeComment(p - 1))
                --p;
        }
        if (p > at) {
            if (kept == 0)
                first = at;
            kept += static_cast<int>(p - at);
            leading = false;
            previousBlank = false;
        }
        n = kept;
        if (p == end) {
            memory.GetCore()->SetCurPtr(const_cast<char*>(reinterpret_cast<const char*>(p)));
            return true;
        }
        if (noBlank && (kindOf(p) & ~Private::kTermBlank) == Private::kTermDelimiter && !beforeComment(p)) {
            if (leading && kindOf(p) == (Private::kTermBlank | Private::kTermDelimiter))
                ++start;
            memory.GetCore()->SetCurPtr(const_cast<char*>(reinterpret_cast<const char*>(p + 1)));
            return true;
        }
        memory.GetCore()->SetCurPtr(const_cast<char*>(reinterpret_cast<const char*>(p)));
        return false;
    };

    for (;;) {
        if constexpr (direct) {
            if (passRun(stream))
                break;
        }
        const c ch = stream.GetChar();
        if (leading && isSpace(ch)) {
            ++start;
        } else {
            leading = false;
            keep(ch);
        }
        n = kept;

        if (comments) {
            int kind = 0;
            if (commentStartsNext()) {
                stream.Match(commentStart);
                kind = 1;
            } else if (start == 0 && ch == commentStart2Part1 && stream.IsNext(commentStart2Part2)) {
                stream.Match(commentStart2Part2);
                kind = 2;
            }
            if (kind != 0) {
                while (!stream.AtEnd()) {
                    if (commentStartsNext()) {
                        stream.Match(commentStart);
                    } else if (stream.IsNext(commentEnd)) {
                        stream.Match(commentEnd);
                        break;
                    } else {
                        stream.GetChar();
                    }
                }
                n = kind == 1 ? n : n - 1;
                break;
            }
        }

        if (mode == dmBlank) {
            if (previousBlank && isDelimiter(ch) && (stream.AtEnd() || stream.IsNext(isSpace))) {
                if (stream.AtEnd() && n > 1)
                    n = n - 1;
                else if (n < 3)
                    n = 0;
                else
                    n = n - 2;
                break;
            }
            previousBlank = isSpace(ch);
        } else if (isDelimiter(ch)) {
            n = n < 2 ? 0 : n - 1;
            break;
        }
        if (stream.AtEnd())
            break;
    }
    ++termCount;
    // Trimmed before the term is made of them.
    const c* const kept0 = direct ? first : chars->data();
    while (n > 0 && isSpace(kept0[n - 1]))
        --n;
    if (n <= 0)
        term = Textura::StringT<c>();
    else
        term.Copy(kept0, n);
    return true;
}

} // namespace KelmarDef
