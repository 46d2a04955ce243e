// Text reading: characters, strings, lines, quoted strings, matching and skipping,
// numbers and truth values, for text streams of char and char16_t.
//
// A text stream reads the code units of its own character type unchanged: one byte
// per char, two bytes (UTF-16, low byte first) per char16_t, no byte-order mark, no
// conversion. The text ends at the core's end, or before a trailing partial
// character (the odd last byte of a wide stream), which is never read.
//
// Reaching the end is never an error: readers answer false, string readers return
// what they collected, GetChar and PeekChar return EofChar(). A false answer of a
// test, ReadChar or ReadQuoted leaves the position where it was.
//
// Over the memory cores every operation works on the data in place and moves the
// position once; over other cores (file, console) a trial read is a soft read
// followed by a relative seek back over what came.
#pragma once

#include "Streams_CoreAccess.h"
#include "Streams_Errors.h"
#include "Streams_Interfaces.h"

#include <Textura_Compare.h>
#include <Textura_Functions.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <zunt_Match.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace Streams {

// The text constants of both character types.
template <class c>
struct TextLiterals
{
    static const Textura::LightStringT<c>& Crlf()
    {
        static const c text[] = {c('\r'), c('\n'), c(0)};
        static const Textura::LightStringT<c> literal(text, 2);
        return literal;
    }
    static const Textura::LightStringT<c>& True()
    {
        static const c text[] = {c('t'), c('r'), c('u'), c('e'), c(0)};
        static const Textura::LightStringT<c> literal(text, 4);
        return literal;
    }
    static const Textura::LightStringT<c>& False()
    {
        static const c text[] = {c('f'), c('a'), c('l'), c('s'), c('e'), c(0)};
        static const Textura::LightStringT<c> literal(text, 5);
        return literal;
    }
    static const Textura::LightStringT<c>& HexRadixPrefix()
    {
        static const c text[] = {c('0'), c('x'), c(0)};
        static const Textura::LightStringT<c> literal(text, 2);
        return literal;
    }
    // All bits set: what GetChar and PeekChar give at the end (and for a stored
    // character with all bits set).
    static constexpr c EofChar() { return static_cast<c>(~0u); }
};

namespace Private {

// Finds the first line end in [first, last): `next` just past the first LF, and
// `lineEnd` at the first CR of the run of CRs directly before it (or at the LF).
// Both null when the range holds no LF; a CR run at the very end is then no line
// end yet. The LF is found by the character traits' search (memchr for char), and
// the CR run from it backwards, never back beyond `first`.
template <class c>
void FindEndOfLine(const c* first, const c* last, const c*& lineEnd, const c*& next)
{
    const c* const lf =
        first < last ? std::char_traits<c>::find(first, static_cast<std::size_t>(last - first), c('\n')) : nullptr;
    if (lf == nullptr) {
        lineEnd = nullptr;
        next = nullptr;
        return;
    }
    const c* crRun = lf;
    while (crRun > first && crRun[-1] == c('\r'))
        --crRun;
    lineEnd = crRun;
    next = lf + 1;
}

using Textura::DigitValue;

// A few characters to compare, on the stack when short.
template <class c>
class CharScratch
{
public:
    explicit CharScratch(int n)
    {
        if (n > kLocal) {
            m_Heap.resize(static_cast<std::size_t>(n));
            m_pChars = m_Heap.data();
        }
    }
    c* Get() { return m_pChars; }

private:
    static constexpr int kLocal = 64;
    c m_Local[kLocal];
    std::vector<c> m_Heap;
    c* m_pChars = m_Local;
};

} // namespace Private

// The character positions and seeks of a text stream.
template <class c, class Base>
class TextStreamBaseImpl : public Base
{
public:
    int PosChar32()
    {
        return static_cast<int>(static_cast<unsigned>(this->GetCore()->PosByte32()) / sizeof(c));
    }
    long long PosChar64() { return this->GetCore()->PosByte64() / static_cast<long long>(sizeof(c)); }
    // Both return the new position in characters.
    int SeekChar32(int offset, SeekDir origin)
    {
        const long long bytes = static_cast<long long>(offset) * static_cast<long long>(sizeof(c));
        STREAMS_CHECK(bytes >= INT_MIN && bytes <= INT_MAX, "Streams_TextStreams");
        return this->GetCore()->SeekByte32(static_cast<int>(bytes), origin) / static_cast<int>(sizeof(c));
    }
    long long SeekChar64(long long offset, SeekDir origin)
    {
        STREAMS_CHECK(offset >= LLONG_MIN / 2 && offset <= LLONG_MAX / 2, "Streams_TextStreams");
        return this->GetCore()->SeekByte64(offset * static_cast<long long>(sizeof(c)), origin) /
               static_cast<long long>(sizeof(c));
    }

protected:
    TextStreamBaseImpl() = default;
    ~TextStreamBaseImpl() = default;
};

template <class c, class Base>
class TextReadStreamImpl : public Base
{
public:
    using Predicate = bool (*)(c);
    using String = Textura::StringT<c>;
    using LightString = Textura::LightStringT<c>;

    // ---- characters -------------------------------------------------------------

    bool ReadChar(c& ch) { return ReadChar_(ch); }
    c GetChar()
    {
        c ch;
        return ReadChar_(ch) ? ch : TextLiterals<c>::EofChar();
    }
    c PeekChar()
    {
        c ch;
        return Private::PeekExact(Core_(), &ch, kSize) ? ch : TextLiterals<c>::EofChar();
    }

    // Exactly count characters, or the read-beyond-end error.
    void ReadChars(c* chars, int count)
    {
        auto* core = Core_();
        if constexpr (InPlace_()) {
            core->ReadChars(chars, count);
        } else {
            CheckChars_(chars, count);
            core->ReadBytes(reinterpret_cast<char*>(chars), count * kSize);
        }
    }
    // As many whole characters as are there, up to count; 0 at the end.
    int SoftReadChars(c* chars, int count)
    {
        auto* core = Core_();
        if constexpr (InPlace_()) {
            return core->SoftReadChars(chars, count);
        } else {
            CheckChars_(chars, count);
            if (count == 0 || core->AtEnd())
                return 0;
            const int got = core->SoftReadBytes(reinterpret_cast<char*>(chars), count * kSize);
            Private::Unread(core, got % kSize);
            return got / kSize;
        }
    }

    // ---- delimited strings ----------------------------------------------------------
    //
    // s receives the characters up to the delimiter. ReadUntil leaves the delimiter
    // unread, ReadPast consumes it; without a delimiter s takes the rest of the text.

    void ReadUntil(String& s, c delimiter) { ScanFor_(s, delimiter, false); }
    void ReadUntil(String& s, LightString delimiter)
    {
        Delimited_(s, false, [&] { return this->Match(delimiter); });
    }
    void ReadUntil(String& s, Predicate delimiter) { ScanFor_(s, delimiter, false); }
    void ReadPast(String& s, c delimiter) { ScanFor_(s, delimiter, true); }
    void ReadPast(String& s, LightString delimiter)
    {
        Delimited_(s, true, [&] { return this->Match(delimiter); });
    }
    void ReadPast(String& s, Predicate delimiter) { ScanFor_(s, delimiter, true); }
    void ReadPastIC(String& s, c delimiter)
    {
        Delimited_(s, true, [&] { return this->MatchIC(delimiter); });
    }
    void ReadPastIC(String& s, LightString delimiter)
    {
        Delimited_(s, true, [&] { return this->MatchIC(delimiter); });
    }
    void ReadUntilIC(String& s, c delimiter)
    {
        Delimited_(s, false, [&] { return this->MatchIC(delimiter); });
    }
    void ReadUntilIC(String& s, LightString delimiter)
    {
        Delimited_(s, false, [&] { return this->MatchIC(delimiter); });
    }

    // ReadPast(delimiter), then every trailing `trim` removed: with LF and CR, lines
    // ending in LF, CR LF or CRs before an LF all come without their line end.
    void ReadLine(String& line, c delimiter, c trim)
    {
        this->ReadPast(line, delimiter);
        line.TrimRight(zunt::MatchValueT<c>(trim));
    }

    STREAMS_TEXT_READ_NAMED_OPERATIONS(c)

    // Every remaining whole character.
    void ReadToEnd(String& s)
    {
        auto* core = Core_();
        if constexpr (InPlace_()) {
            const int n = WholeCharsLeft_(core);
            s.Copy(reinterpret_cast<const c*>(core->ReadPtr_()), n);
            core->Advance_(static_cast<long long>(n) * kSize);
        } else {
            // Blocks of 16 characters, each twice the one before, read into s in place.
            s.Empty();
            int block = 16;
            for (;;) {
                const int have = s.Length();
                const int want = block < String::kMaxLength - have ? block : String::kMaxLength - have;
                if (want <= 0)
                    break;
                s.ReAlloc(have + want);
                const int got = this->SoftReadChars(s.str() + have, want);
                if (got < want) {
                    s.ReAlloc(have + got);
                    if (got == 0)
                        break;
                    continue; // a pipe delivers in pieces: only 0 is the end
                }
                block *= 2;
            }
        }
    }

    // The characters from the position up to character position `position` (absolute,
    // not a count), or up to the end; nothing when the position is already there.
    void ReadToPos(String& s, int position) { ReadToPos_(s, position, false); }
    // The memory cores, whose positions are 32 bits, take the low half of position.
    void ReadToPos(String& s, long long position) { ReadToPos_(s, position, true); }

    // A string between quotes. With escape == quote a doubled quote stands for one;
    // otherwise escape takes the next character as it is. At the end of the text
    // before the closing quote: false, the position back before the opening quote, s
    // holding what was collected.
    bool ReadQuoted(String& s, c quote, c escape)
    {
        s.Empty();
        auto* core = Core_();
        const long long start = core->PosByte64();
        if (!this->Match(quote))
            return false;
        c ch;
        while (ReadChar_(ch)) {
            if (escape == quote) {
                if (ch == quote) {
                    c next;
                    if (!ReadChar_(next))
                        return true;
                    if (next != quote) {
                        Private::Unread(core, kSize);
                        return true;
                    }
                }
            } else if (ch == escape) {
                if (!ReadChar_(ch))
                    break;
            } else if (ch == quote) {
                return true;
            }
            s += ch;
        }
        core->SeekByte64(start, dirBegin);
        return false;
    }

    // ---- tests ------------------------------------------------------------------------
    //
    // IsNext only looks; Match consumes what it recognises, and only on success. The
    // IC forms compare ignoring case (Textura::StrCompareIC). A string test needs
    // all of its characters before the end; an empty string matches anywhere but at
    // the end.

    bool IsNext(c ch) { return TestChar_(ch, false, false); }
    bool IsNext(Predicate predicate) { return TestClass_(predicate, false); }
    bool IsNext(const LightString& s) { return TestString_(s.c_str(), s.Length(), false, false); }
    bool IsNext(const String& s) { return TestString_(s.c_str(), s.Length(), false, false); }

    bool Match(c ch) { return TestChar_(ch, false, true); }
    bool Match(Predicate predicate) { return TestClass_(predicate, true); }
    bool Match(const c* s) { return TestString_(s, Textura::StrLen(s), false, true); }
    bool Match(const LightString& s) { return TestString_(s.c_str(), s.Length(), false, true); }
    bool Match(const String& s) { return TestString_(s.c_str(), s.Length(), false, true); }

    // The string and then one character of the class; all of it consumed, or nothing.
    bool MatchFollowedBy(const LightString& s, Predicate predicate)
    {
        return FollowedBy_(s.c_str(), s.Length(), false, predicate);
    }
    bool MatchFollowedBy(const String& s, Predicate predicate)
    {
        return FollowedBy_(s.c_str(), s.Length(), false, predicate);
    }

    bool MatchIC(c ch) { return TestChar_(ch, true, true); }
    bool MatchIC(const c* s) { return TestString_(s, Textura::StrLen(s), true, true); }
    bool MatchIC(const LightString& s) { return TestString_(s.c_str(), s.Length(), true, true); }
    bool MatchIC(const String& s) { return TestString_(s.c_str(), s.Length(), true, true); }
    bool MatchFollowedByIC(const LightString& s, Predicate predicate)
    {
        return FollowedBy_(s.c_str(), s.Length(), true, predicate);
    }
    bool MatchFollowedByIC(const String& s, Predicate predicate)
    {
        return FollowedBy_(s.c_str(), s.Length(), true, predicate);
    }

    bool IsNextIC(c ch) { return TestChar_(ch, true, false); }
    bool IsNextIC(const LightString& s) { return TestString_(s.c_str(), s.Length(), true, false); }
    bool IsNextIC(const String& s) { return TestString_(s.c_str(), s.Length(), true, false); }

    // ---- skips: each returns the characters it consumed -----------------------------

    // Stops before the first character outside the class.
    int SkipWhile(Predicate predicate)
    {
        return Skip_([predicate](c ch) { return !predicate(ch); }, false);
    }
    // Up to and including the first ch (or everything up to the end).
    int SkipPast(c ch)
    {
        return Skip_([ch](c x) { return x == ch; }, true);
    }
    int SkipPast(Predicate predicate)
    {
        return Skip_([predicate](c ch) { return predicate(ch); }, true);
    }
    int SkipWhiteSpace() { return SkipWhile(&IsSpace_); }

    // ---- truth values and numbers -----------------------------------------------------

    // "true" or "t", "false" or "f" (ignoring case; the word before its letter), else
    // a number with radix 0 (true unless 0). White space skipped before stays
    // consumed on false.
    bool ReadBool(bool& value)
    {
        this->SkipWhiteSpace();
        if (this->MatchIC(TextLiterals<c>::True()) || this->MatchIC(c('t'))) {
            value = true;
            return true;
        }
        if (this->MatchIC(TextLiterals<c>::False()) || this->MatchIC(c('f'))) {
            value = false;
            return true;
        }
        int number = 0;
        if (!this->ReadNumber(number, 0))
            return false;
        value = number != 0;
        return true;
    }

    // An integer: white space, an optional "-" and white space, then digits in
    // `radix` (2 to 36), or with radix 0 in the radix the text names ("0x" 16, a
    // leading "0" 8, "<decimal>r" that radix, else 10). Digits whose value exceeds
    // the type's positive maximum fail the read and stay unread; "-" negates in the
    // type's own arithmetic (modulo 2^width for the unsigned types). On false the
    // variable is untouched.
    bool ReadNumber(short& value, int radix) { return ReadInt_(value, radix); }
    bool ReadNumber(unsigned short& value, int radix) { return ReadInt_(value, radix); }
    bool ReadNumber(int& value, int radix) { return ReadInt_(value, radix); }
    bool ReadNumber(unsigned int& value, int radix) { return ReadInt_(value, radix); }
    bool ReadNumber(long long& value, int radix) { return ReadInt_(value, radix); }
    bool ReadNumber(unsigned long long& value, int radix) { return ReadInt_(value, radix); }
    // A 32-bit quantity: read as a 64-bit unsigned number and kept modulo 2^32.
    bool ReadNumber(unsigned long& value, int radix)
    {
        unsigned long long wide = 0;
        if (!ReadInt_(wide, radix))
            return false;
        value = static_cast<std::uint32_t>(wide);
        return true;
    }
    // Decimal: ["-"] [white space] digits ["." digits]; no "+", no exponent, no
    // leading ".". The integer part must fit 64 unsigned bits.
    bool ReadNumber(float& value) { return ReadFloat_(value); }
    bool ReadNumber(double& value) { return ReadFloat_(value); }

protected:
    TextReadStreamImpl() = default;
    ~TextReadStreamImpl() = default;

private:
    static constexpr int kSize = static_cast<int>(sizeof(c));

    auto* Core_() { return this->GetCore(); }
    // Whether the core offers its data in place; asked only inside member bodies, when
    // the stream class is complete.
    static constexpr bool InPlace_()
    {
        return InPlaceCore<std::remove_pointer_t<decltype(std::declval<TextReadStreamImpl&>().GetCore())>>;
    }

    static bool IsSpace_(c ch) { return Textura::IsSpace(ch); }
    static bool IsDecimalDigit_(c ch) { return ch >= c('0') && ch <= c('9'); }

    template <class Core>
    static int WholeCharsLeft_(const Core* core)
    {
        const long long left = core->BytesLeft_();
        return left <= 0 ? 0 : static_cast<int>(left / kSize);
    }

    static void CheckChars_(const c* chars, int count)
    {
        STREAMS_CHECK(count >= 0, "Streams_TextStreams");
        STREAMS_CHECK(chars != NULL || count == 0, "Streams_TextStreams");
        STREAMS_CHECK(count <= INT_MAX / kSize, "Streams_TextStreams");
    }

    bool ReadChar_(c& ch) { return Private::ReadExact(Core_(), &ch, kSize); }

    static bool Equal_(const c* a, const c* b, int n, bool ignoreCase)
    {
        if (ignoreCase)
            return Textura::StrCompareIC(a, n, b, n) == 0;
        return std::memcmp(a, b, static_cast<std::size_t>(n) * kSize) == 0;
    }

    bool TestChar_(c ch, bool ignoreCase, bool consume) { return TestString_(&ch, 1, ignoreCase, consume); }

    // Compares the next n characters with s[0..n).
    bool TestString_(const c* s, int n, bool ignoreCase, bool consume)
    {
        auto* core = Core_();
        if (core->AtEnd())
            return false;
        if (n <= 0)
            return true;
        const long long bytes = static_cast<long long>(n) * kSize;
        if constexpr (InPlace_()) {
            if (core->BytesLeft_() < bytes ||
                !Equal_(reinterpret_cast<const c*>(core->ReadPtr_()), s, n, ignoreCase))
                return false;
            if (consume)
                core->Advance_(bytes);
            return true;
        } else {
            if (bytes > INT_MAX)
                return false;
            Private::CharScratch<c> next(n);
            const int got = Private::SoftReadAll(core, reinterpret_cast<char*>(next.Get()), n * kSize);
            const bool equal = got == n * kSize && Equal_(next.Get(), s, n, ignoreCase);
            if (!equal || !consume)
                Private::Unread(core, got);
            return equal;
        }
    }

    bool TestClass_(Predicate predicate, bool consume)
    {
        c ch;
        if (!ReadChar_(ch))
            return false;
        const bool belongs = predicate(ch);
        if (!belongs || !consume)
            Private::Unread(Core_(), kSize);
        return belongs;
    }

    bool FollowedBy_(const c* s, int n, bool ignoreCase, Predicate predicate)
    {
        if (!TestString_(s, n, ignoreCase, true))
            return false;
        if (TestClass_(predicate, true))
            return true;
        Private::Unread(Core_(), n * kSize);
        return false;
    }

    // The delimited readers through the stream's own test: `test` consumes the
    // delimiter when it is next.
    template <class Test>
    void Delimited_(String& s, bool past, Test test)
    {
        s.Empty();
        auto* core = Core_();
        while (!core->AtEnd()) {
            const long long before = core->PosByte64();
            if (test()) {
                if (!past)
                    core->SeekByte64(before, dirBegin);
                return;
            }
            c ch;
            if (!ReadChar_(ch))
                return;
            s += ch;
        }
    }

    // A character or class delimiter: scanned in place over the memory cores.
    template <class Delimiter>
    void ScanFor_(String& s, Delimiter delimiter, bool past)
    {
        if constexpr (InPlace_()) {
            auto* core = Core_();
            const c* first = reinterpret_cast<const c*>(core->ReadPtr_());
            const c* last = first + WholeCharsLeft_(core);
            const c* p = Find_(first, last, delimiter);
            s.Copy(first, static_cast<int>(p - first));
            const bool found = p < last;
            core->Advance_(static_cast<long long>(p - first + (found && past ? 1 : 0)) * kSize);
        } else {
            // Blocks as the skips read them; the rest of the block after the delimiter
            // is given back.
            s.Empty();
            Block_ block;
            for (;;) {
                if constexpr (kSize == 1 && requires(const char* bytes) { Core_()->AheadView_(bytes); }) {
                    // A file core's read-ahead block is searched where it lies.
                    const char* bytes = nullptr;
                    const int n = Core_()->AheadView_(bytes);
                    if (n > 0) {
                        const c* first = reinterpret_cast<const c*>(bytes);
                        const c* p = Find_(first, first + n, delimiter);
                        const int length = static_cast<int>(p - first);
                        s += LightString(first, length);
                        const bool found = length < n;
                        Core_()->SkipAhead_(length + (found && past ? 1 : 0));
                        if (found)
                            return;
                        continue;
                    }
                }
                const int got = this->SoftReadChars(block.chars, Block_::kChars);
                const int n =
                    static_cast<int>(Find_(block.chars, block.chars + got, delimiter) - block.chars);
                s += LightString(block.chars, n);
                if (n < got) {
                    Private::Unread(Core_(), (got - n - (past ? 1 : 0)) * kSize);
                    return;
                }
                if (got == 0) // a short block is not the end on a pipe
                    return;
            }
        }
    }

    // The first delimiter in [first, last), or last.
    template <class Delimiter>
    static const c* Find_(const c* first, const c* last, Delimiter delimiter)
    {
        const c* p = first;
        if constexpr (std::is_same_v<Delimiter, c>) {
            if constexpr (sizeof(c) == 1) {
                const void* hit = p < last ? std::memchr(p, static_cast<unsigned char>(delimiter),
                                                         static_cast<std::size_t>(last - p))
                                           : nullptr;
                p = hit ? static_cast<const c*>(hit) : last;
            } else {
                while (p < last && *p != delimiter)
                    ++p;
            }
        } else {
            while (p < last && !delimiter(*p))
                ++p;
        }
        return p;
    }

    // What the scans over cores that are not in place read at once: 2048 bytes and one
    // character more.
    struct Block_
    {
        static constexpr int kChars = 2048 / kSize + 1;
        c chars[kChars];
    };

    // Consumes characters until `stop` answers true; the stopping character is
    // consumed when keepStop is set and given back otherwise.
    template <class Stop>
    int Skip_(Stop stop, bool keepStop)
    {
        auto* core = Core_();
        if constexpr (InPlace_()) {
            const c* first = reinterpret_cast<const c*>(core->ReadPtr_());
            const c* last = first + WholeCharsLeft_(core);
            const c* p = first;
            while (p < last && !stop(*p))
                ++p;
            if (p < last && keepStop)
                ++p;
            core->Advance_(static_cast<long long>(p - first) * kSize);
            return static_cast<int>(p - first);
        } else {
            // The rest of the block after the stop is given back.
            Block_ block;
            int count = 0;
            for (;;) {
                const int got = this->SoftReadChars(block.chars, Block_::kChars);
                for (int i = 0; i < got; ++i) {
                    if (stop(block.chars[i])) {
                        const int kept = keepStop ? i + 1 : i;
                        Private::Unread(core, (got - kept) * kSize);
                        return count + kept;
                    }
                }
                count += got;
                if (got == 0) // a short block is not the end on a pipe
                    return count;
            }
        }
    }

    void ReadToPos_(String& s, long long position, bool wide)
    {
        s.Empty();
        auto* core = Core_();
        if constexpr (InPlace_()) {
            if (wide)
                position = static_cast<int>(static_cast<std::uint32_t>(position));
            const long long here = core->PosByte64();
            long long end = position * kSize;
            const long long size = here + core->BytesLeft_();
            if (end > size)
                end = size;
            if (end <= here)
                return;
            const int n = static_cast<int>((end - here) / kSize);
            s.Copy(reinterpret_cast<const c*>(core->ReadPtr_()), n);
            core->Advance_(static_cast<long long>(n) * kSize);
        } else {
            if (position > LLONG_MAX / kSize)
                position = LLONG_MAX / kSize;
            long long bytes = position * kSize - core->PosByte64();
            // Blocks of 2048 characters appended to s; never past `position`.
            constexpr int kBlock = 2048;
            while (bytes >= kSize) {
                const long long chars = bytes / kSize;
                const int want = chars < kBlock ? static_cast<int>(chars) : kBlock;
                const int have = s.Length();
                s.ReAlloc(have + want);
                const int got = this->SoftReadChars(s.str() + have, want);
                s.ReAlloc(have + got);
                if (got == 0) // a short block is not the end on a pipe
                    return;
                bytes -= static_cast<long long>(got) * kSize;
            }
        }
    }

    // ---- numbers --------------------------------------------------------------------

    bool ReadDigit_(int& digit, int radix)
    {
        c ch;
        if (!ReadChar_(ch))
            return false;
        const int value = Private::DigitValue(ch);
        if (value >= 0 && value < radix) {
            digit = value;
            return true;
        }
        Private::Unread(Core_(), kSize);
        return false;
    }

    // A run of digits whose value is at most `limit`; on false nothing is consumed.
    template <class U>
    bool ReadMagnitude_(U& out, int radix, U limit)
    {
        if (radix < 2 || radix > 36)
            return false;
        auto* core = Core_();
        const long long first = core->PosByte64();
        int digit = 0;
        if (!ReadDigit_(digit, radix))
            return false;
        U value = static_cast<U>(digit);
        const U base = static_cast<U>(radix);
        while (ReadDigit_(digit, radix)) {
            if (value > (limit - static_cast<U>(digit)) / base) {
                core->SeekByte64(first, dirBegin);
                return false;
            }
            value = static_cast<U>(value * base + static_cast<U>(digit));
        }
        out = value;
        return true;
    }

    // A radix written before the digits, its prefix consumed: "0x", "0", or a
    // decimal number followed by "r" (its value is not checked here: a radix out of
    // range makes the digits that follow fail).
    bool DetectRadix_(int& radix)
    {
        if (this->Match(TextLiterals<c>::HexRadixPrefix())) {
            radix = 16;
            return true;
        }
        if (this->Match(c('0'))) {
            radix = 8;
            return true;
        }
        auto* core = Core_();
        const long long before = core->PosByte64();
        unsigned value = 0;
        if (!ReadMagnitude_(value, 10, static_cast<unsigned>(INT_MAX)))
            return false;
        if (this->Match(c('r'))) {
            radix = static_cast<int>(value);
            return true;
        }
        core->SeekByte64(before, dirBegin);
        return false;
    }

    template <class T>
    bool ReadInt_(T& value, int radix)
    {
        using U = std::make_unsigned_t<T>;
        constexpr U limit = static_cast<U>(std::numeric_limits<T>::max());
        auto* core = Core_();
        this->SkipWhiteSpace();
        if (core->AtEnd())
            return false;
        const bool negative = this->Match(c('-'));
        this->SkipWhiteSpace();
        const long long start = core->PosByte64();
        U magnitude = 0;
        bool ok = false;
        int detected = 0;
        if (radix != 0) {
            ok = ReadMagnitude_(magnitude, radix, limit);
        } else if (DetectRadix_(detected)) {
            ok = ReadMagnitude_(magnitude, detected, limit);
            if (!ok) {
                // A prefix without digits of its radix: the text again as decimal.
                core->SeekByte64(start, dirBegin);
                ok = ReadMagnitude_(magnitude, 10, limit);
            }
        } else {
            ok = ReadMagnitude_(magnitude, 10, limit);
        }
        if (!ok)
            return false;
        if (negative)
            magnitude = static_cast<U>(U(0) - magnitude);
        value = static_cast<T>(magnitude);
        return true;
    }

    // The value is built digit by digit: the fraction accumulates digit / 10^k in
    // extended precision (64-bit significand), and the integer part plus the fraction
    // is rounded once to T. A decimal whose value T holds exactly therefore reads as
    // that value. 10^k is held in extended precision too, so digits beyond the
    // nineteenth keep (nearly) their true weight.
    template <class T>
    bool ReadFloat_(T& value)
    {
        auto* core = Core_();
        this->SkipWhiteSpace();
        if (core->AtEnd())
            return false;
        const long long start = core->PosByte64();
        const bool negative = this->Match(c('-'));
        this->SkipWhiteSpace();
        unsigned long long whole = 0;
        if (!ReadMagnitude_(whole, 10, ~0ull)) {
            core->SeekByte64(start, dirBegin);
            return false;
        }
        T result;
        if (this->Match(c('.'))) {
            long double fraction = 0;
            long double power = 10;
            c ch;
            while (ReadChar_(ch)) {
                if (!IsDecimalDigit_(ch)) {
                    Private::Unread(core, kSize);
                    break;
                }
                const long double digit = static_cast<long double>(ch - c('0'));
                fraction += digit / power;
                power *= 10;
            }
            result = static_cast<T>(static_cast<long double>(whole) + fraction);
        } else {
            result = static_cast<T>(whole);
        }
        value = negative ? -result : result;
        return true;
    }
};

// A narrow line read from a text file made wide in the ANSI code page (Windows-1252):
// the string becomes the converted characters; an empty text leaves it empty.
inline void AssignCP(Textura::StringT<char16_t>& s, const char* chars, int count)
{
    s.Copy(chars, count);
}

} // namespace Streams
