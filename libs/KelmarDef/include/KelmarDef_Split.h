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

#include <string>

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
// to 0 when an empty delimiter set makes the whole rest one term.
template <class c, class Stream>
bool ReadTerm(Textura::StringT<c>& term, int& termCount, int& start, Stream& stream,
              const vosk::HashListT<c>& delimiters, DelimiterModeEnum mode, bool comments,
              const Textura::LightStringT<c>& commentStart, c commentStart2Part1,
              const Textura::LightStringT<c>& commentStart2Part2, const Textura::LightStringT<c>& commentEnd)
{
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

    // Membership of the delimiter set, by table for the usual ASCII delimiters.
    bool ascii[128] = {};
    bool allAscii = true;
    for (auto it = delimiters.GetFirst(); it.IsValid(); ++it) {
        const c d = it.cref_At();
        if (static_cast<unsigned>(d) < 128)
            ascii[static_cast<unsigned>(d)] = true;
        else
            allAscii = false;
    }
    auto isDelimiter = [&](c ch) {
        if (static_cast<unsigned>(ch) < 128)
            return ascii[static_cast<unsigned>(ch)];
        return !allAscii && delimiters.Contains(ch);
    };

    start = stream.PosChar32();
    // The characters read since the first non-blank one; the buffer is kept per
    // thread so that reading a term allocates nothing but the term.
    std::basic_string<c>& chars = Private::TermReaderBuffer(c());
    chars.clear();
    // A comment start is compared only where the next character begins it.
    const c commentFirst = commentStart.IsEmpty() ? c(0) : commentStart[0];
    const auto commentStartsNext = [&] {
        return (commentStart.IsEmpty() || stream.PeekChar() == commentFirst) && stream.IsNext(commentStart);
    };
    bool leading = true;
    bool previousBlank = false;
    int n = 0; // how many of `chars` make the term
    for (;;) {
        const c ch = stream.GetChar();
        if (leading && isSpace(ch)) {
            ++start;
        } else {
            leading = false;
            chars.push_back(ch);
        }
        n = static_cast<int>(chars.size());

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
    while (n > 0 && isSpace(chars[static_cast<std::size_t>(n - 1)]))
        --n;
    if (n <= 0)
        term = Textura::StringT<c>();
    else
        term.Copy(chars.data(), n);
    return true;
}

} // namespace KelmarDef
