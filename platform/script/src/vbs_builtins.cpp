// The built-in functions of the string, conversion, type, array and math families,
// the constants, and the ones that reach the interpreter (Eval, Execute, Err,
// CreateObject, MsgBox ...). Date and formatting functions live in their own unit.
#include "vbs_builtins_impl.h"

#include "datetime.h"
#include "platform/codepage.h"
#include "run_limits.h"
#include "script_objects.h"
#include "text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <unordered_map>

namespace platform::script::vbs {

namespace {

using Args = const Value*;

// ---- constants ----

template <int N>
Value ConstInt(Interp&, Frame&, Args, int)
{
    // The cast keeps 16 bits, so N must lie in -32768 to 32767; larger constants such as 65536 go
    // through ConstLong, or they would wrap.
    return Value::Integer(static_cast<std::int16_t>(N));
}
// For constants that need 32 bits, and for the colours: vbBlack is 0 but comes from here too, so
// that it has the same subtype as vbWhite.
template <long N>
Value ConstLong(Interp&, Frame&, Args, int)
{
    return Value::Long(static_cast<std::int32_t>(N));
}
template <char16_t... C>
Value ConstText(Interp&, Frame&, Args, int)
{
    static const char16_t text[] = {C..., 0};
    // The length comes from the pack and not from the terminator, so ConstText<u'\0'> yields a
    // text of one character where a scan for the zero would yield an empty one.
    return Value::Str(std::u16string_view(text, sizeof...(C)));
}
// An Integer of -1 and not a Boolean, so VarType(vbTrue) is 2 while VarType(True) is 11.
Value ConstTrue(Interp&, Frame&, Args, int)
{
    return Value::Integer(-1);
}
Value ConstNullString(Interp&, Frame&, Args, int)
{
    return Value::Str(String());
}

// ---- strings ----

// A text argument: Null stays Null (the caller returns Null), others as CStr.
bool TextArg(Interp& in, const Value& v, String& out)
{
    if (v.IsNull())
        return false;
    // `out` is written only on this path; after a false return it still holds what the caller put
    // there.
    out = ToStr(v, in.locale());
    return true;
}

String TextOrFail(Interp& in, const Value& v)
{
    return ToStr(v, in.locale()); // Null raises 94
}

// Reads a length or repeat count. The sign is tested after the conversion and before the cast,
// because a negative number turned into size_t would become an enormous length.
std::size_t CountArg(Interp& in, const Value& v)
{
    if (v.IsNull())
        Raise(kErrInvalidNull);
    std::int32_t n = ToLong(v, in.locale());
    if (n < 0)
        Raise(kErrInvalidCall);
    return static_cast<std::size_t>(n);
}

Value FnLen(Interp& in, Frame&, Args a, int)
{
    Value v = Arg0(a, 0);
    if (v.IsNull())
        return v;
    // The argument is measured as text, so a number counts its digits: Len(123) is 3. The unit is
    // the UTF-16 code unit.
    return Value::Long(static_cast<std::int32_t>(ToStr(v, in.locale()).size()));
}

Value FnLenB(Interp& in, Frame&, Args a, int)
{
    Value v = Arg0(a, 0);
    if (v.IsNull())
        return v;
    // Two bytes per code unit, which is the same scale LeftB, MidB and InStrB use: LenB("abc") is
    // 6.
    return Value::Long(static_cast<std::int32_t>(ToStr(v, in.locale()).size() * 2));
}

Value FnLeft(Interp& in, Frame&, Args a, int)
{
    String s;
    // A Null text answers before the count is looked at, so Left(Null, -1) is Null and raises
    // nothing. Right and Mid keep the same order.
    if (!TextArg(in, Arg0(a, 0), s))
        return Value::Null();
    std::size_t n = CountArg(in, a[1]);
    // substr cuts the count to what is there, so Left("abc", 10) is "abc".
    return Value::Str(s.view().substr(0, n));
}

Value FnRight(Interp& in, Frame&, Args a, int)
{
    String s;
    if (!TextArg(in, Arg0(a, 0), s))
        return Value::Null();
    std::size_t n = CountArg(in, a[1]);
    // The comparison comes first because size() - n is unsigned and would wrap for a count beyond
    // the length. Right("abc", 2) takes substr(1), "bc".
    return Value::Str(n >= s.size() ? s.view() : s.view().substr(s.size() - n));
}

Value FnMid(Interp& in, Frame&, Args a, int count)
{
    String s;
    if (!TextArg(in, Arg0(a, 0), s))
        return Value::Null();
    std::int32_t start = ToLong(a[1], in.locale());
    if (start < 1)
        Raise(kErrInvalidCall);
    // Without a length, npos makes substr run to the end of the text.
    std::size_t n = Given(a, count, 2) ? CountArg(in, a[2]) : std::u16string_view::npos;
    // A start past the end is an empty answer and not an error. The test is also needed because
    // substr throws when its position exceeds the size.
    if (static_cast<std::size_t>(start) > s.size())
        return Value::Str(String());
    // Script positions count from 1 and substr from 0: Mid("abcd", 2, 2) is substr(1, 2), "bc".
    return Value::Str(s.view().substr(start - 1, n));
}

// The byte functions. Text here is UTF-16, where a string of an odd number of bytes
// has no form, so they work on whole characters of two bytes each: a byte count
// covers the whole characters within it, and a byte position inside a character
// stands for that character (LeftB("abc", 3) = "a", MidB("abc", 3) = "bc",
// InStrB("abc", "b") = 3).
Value ByteCountAsChars(Interp& in, const Value& v)
{
    return Value::Long(static_cast<std::int32_t>(CountArg(in, v) / 2));
}

Value BytePositionAsChars(Interp& in, const Value& v)
{
    if (v.IsNull())
        Raise(kErrInvalidNull);
    std::int32_t start = ToLong(v, in.locale());
    if (start < 1)
        Raise(kErrInvalidCall);
    // Bytes 1 and 2 belong to character 1, bytes 3 and 4 to character 2: (3 - 1) / 2 + 1 = 2. A
    // start below 1 has to be refused before this, since (0 - 1) / 2 + 1 gives 1 and would hide
    // it.
    return Value::Long((start - 1) / 2 + 1);
}

Value FnLeftB(Interp& in, Frame& f, Args a, int count)
{
    // The count is already in characters here, so FnLeft applies its own Null and length rules
    // without knowing about bytes.
    const Value chars[] = {a[0], ByteCountAsChars(in, a[1])};
    return FnLeft(in, f, chars, count);
}

Value FnRightB(Interp& in, Frame& f, Args a, int count)
{
    const Value chars[] = {a[0], ByteCountAsChars(in, a[1])};
    return FnRight(in, f, chars, count);
}

Value FnMidB(Interp& in, Frame& f, Args a, int count)
{
    // The array has three slots whatever `count` is, and an omitted length is passed on as the
    // Missing marker. FnMid gets the original count, so it decides about the length as it would in
    // a direct call.
    const Value chars[] = {a[0], BytePositionAsChars(in, a[1]),
                           Given(a, count, 2) ? ByteCountAsChars(in, a[2]) : Value::Missing()};
    return FnMid(in, f, chars, count);
}

// The compare argument: 0 binary, 1 text. InStr and Replace (`onlyBinaryOrText`)
// refuse any other mode; the other functions take any mode other than 1 as binary.
bool TextCompareArg(Interp& in, Args a, int count, int i, bool onlyBinaryOrText = false)
{
    // No mode means a binary comparison.
    if (!Given(a, count, i))
        return false;
    if (a[i].IsNull())
        Raise(kErrInvalidNull);
    std::int32_t mode = ToLong(a[i], in.locale());
    // With the flag unset, a mode of 2 or more passes this test and then compares as binary,
    // because the return looks for 1 alone.
    if (mode < 0 || (onlyBinaryOrText && mode > 1))
        Raise(kErrInvalidCall);
    return mode == 1;
}

// A number argument where Null is no answer (InStrRev's start, Replace's start and count).
std::int32_t NonNullLongArg(Interp& in, Args a, int count, int i, std::int32_t fallback)
{
    // The Null test stands before LongArg so that the error is the one for Null, whatever the
    // conversion would make of it.
    if (Given(a, count, i) && a[i].IsNull())
        Raise(kErrInvalidNull);
    return LongArg(in, a, count, i, fallback);
}

Value FnInStr(Interp& in, Frame&, Args a, int count)
{
    // The optional start comes first in the script's argument list, so the texts move: InStr(s1,
    // s2) has them at 0 and 1, InStr(start, s1, s2) at 1 and 2. `first` is the index of s1. With
    // three arguments the first one is taken as the start, even if it is text.
    int first = 0;
    std::int32_t start = 1;
    if (count >= 3) {
        if (a[0].IsNull())
            Raise(kErrInvalidNull);
        start = ToLong(a[0], in.locale());
        if (start < 1)
            Raise(kErrInvalidCall);
        first = 1;
    }
    Value v1 = Arg0(a, first), v2 = Arg0(a, first + 1);
    // This comes after the start was checked, so InStr(0, Null, "a") raises while InStr(1, Null,
    // "a") is Null.
    if (v1.IsNull() || v2.IsNull())
        return Value::Null();
    String s1 = ToStr(v1, in.locale()), s2 = ToStr(v2, in.locale());
    // The compare mode has the fixed index 3: it can be passed only together with a start.
    bool text = TextCompareArg(in, a, count, 3, true);
    // Since start is at least 1, this also answers for an empty s1. It stands before the test of
    // s2, so InStr("", "") is 0 and not 1.
    if (static_cast<std::size_t>(start) > s1.size())
        return Value::Long(0);
    if (s2.empty())
        return Value::Long(start);
    // The search begins at the zero-based start but its answer counts from the beginning of s1:
    // InStr(3, "abcab", "b") searches from index 2, finds index 4 and returns 5.
    std::size_t at = FindText(s1.view(), s2.view(), start - 1, text);
    return Value::Long(at == std::u16string_view::npos ? 0 : static_cast<std::int32_t>(at + 1));
}

Value FnInStrB(Interp& in, Frame& f, Args a, int count)
{
    // Four slots match the most arguments the table lets through for InStrB; raising that number
    // means enlarging this array, or the copy below would run past it.
    Value chars[4];
    std::copy(a, a + count, chars);
    // With two arguments slot 0 is the searched text and must stay as it is; from three on it is
    // the start and is turned from bytes into characters.
    if (count >= 3)
        chars[0] = BytePositionAsChars(in, a[0]);
    Value at = FnInStr(in, f, chars, count);
    // Null and "not found" go back unchanged: the formula below would turn 0 into -1.
    if (at.IsNull() || ToLong(at, in.locale()) == 0)
        return at;
    // The first byte of the character found: for InStrB("abc", "b") FnInStr says 2, and (2 - 1) *
    // 2 + 1 = 3.
    return Value::Long((ToLong(at, in.locale()) - 1) * 2 + 1);
}

// Unlike InStr, InStrRev takes no Null text: 94.
Value FnInStrRev(Interp& in, Frame&, Args a, int count)
{
    String s1 = TextOrFail(in, Arg0(a, 0)), s2 = TextOrFail(in, Arg0(a, 1));
    // -1 stands for "from the end" and is the one negative start accepted; 0 and anything below -1
    // are refused.
    std::int32_t start = NonNullLongArg(in, a, count, 2, -1);
    if (start == 0 || start < -1)
        Raise(kErrInvalidCall);
    bool text = TextCompareArg(in, a, count, 3);
    // A position counted from 1 is at the same time an exclusive end counted from 0: start 3
    // leaves indexes 0 to 2 to the search.
    std::size_t end = start == -1 ? s1.size() : static_cast<std::size_t>(start);
    if (end > s1.size())
        return Value::Long(0);
    // An empty search text matches where the search begins: InStrRev("abc", "") is 3. With an
    // empty s1 as well, `end` is 0 and so is the answer.
    if (s2.empty())
        return Value::Long(static_cast<std::int32_t>(end));
    std::size_t at = FindTextReverse(s1.view(), s2.view(), end, text);
    return Value::Long(at == std::u16string_view::npos ? 0 : static_cast<std::int32_t>(at + 1));
}

Value FnLCase(Interp& in, Frame&, Args a, int)
{
    String s;
    if (!TextArg(in, Arg0(a, 0), s))
        return Value::Null();
    return Value::Str(ToLower(s.view()));
}

Value FnUCase(Interp& in, Frame&, Args a, int)
{
    String s;
    if (!TextArg(in, Arg0(a, 0), s))
        return Value::Null();
    return Value::Str(ToUpper(s.view()));
}

template <bool Left, bool Right>
Value FnTrim(Interp& in, Frame&, Args a, int)
{
    String s;
    if (!TextArg(in, Arg0(a, 0), s))
        return Value::Null();
    // Works on a window [b, e) over the original text and copies once at the end. Only the space
    // U+0020 is trimmed; tabs and line breaks stay. The bound in both loops ends a text of nothing
    // but spaces with b equal to e, which gives the empty string.
    std::u16string_view v = s.view();
    std::size_t b = 0, e = v.size();
    RunTimeTicker ticker;
    if (Left)
        while (b < e && v[b] == u' ') {
            ticker.Step();
            ++b;
        }
    if (Right)
        while (e > b && v[e - 1] == u' ') {
            ticker.Step();
            --e;
        }
    return Value::Str(v.substr(b, e - b));
}

// A text of `n` copies of `c`, filled a piece at a time between looks at the clock.
Value Repeated(std::size_t n, char16_t c)
{
    // The buffer has no defined content until the loop has covered it, so it is not shared before.
    // For n = 0 the pointer may be null, and the loop does not run.
    String s = String::Uninitialised(n);
    char16_t* p = s.MutableData();
    for (std::size_t i = 0; i < n; i += kRunCheckInterval) {
        // The first piece is written without a look at the clock, so short texts cost no check at
        // all.
        if (i > 0)
            CheckRunTime();
        // The last piece is usually shorter than the interval; min keeps the fill inside the
        // buffer.
        std::fill_n(p + i, std::min(kRunCheckInterval, n - i), c);
    }
    return Value::Str(std::move(s));
}

Value FnSpace(Interp& in, Frame&, Args a, int)
{
    return Repeated(CountArg(in, a[0]), u' ');
}

Value FnString(Interp& in, Frame&, Args a, int)
{
    std::size_t n = CountArg(in, a[0]);
    Value c = Arg0(a, 1);
    if (c.IsNull())
        Raise(kErrInvalidNull);
    char16_t ch;
    // A text gives its first character and is not read as a number: String(3, "65") is "666",
    // while String(3, 65) goes through the code page below.
    if (c.IsString()) {
        if (c.str().empty())
            Raise(kErrInvalidCall);
        ch = c.str()[0];
    } else {
        // The code is reduced to its low byte instead of being refused: 321 And 255 is 65, so
        // String(3, 321) is "AAA". Chr raises for the same number.
        ch = platform::AnsiToWide(static_cast<unsigned char>(ToLong(c, in.locale()) & 0xFF));
    }
    return Repeated(n, ch);
}

Value FnStrComp(Interp& in, Frame&, Args a, int count)
{
    Value v1 = Arg0(a, 0), v2 = Arg0(a, 1);
    // Null wins over a bad compare mode, which is read afterwards: StrComp(Null, "a", -1) is Null.
    if (v1.IsNull() || v2.IsNull())
        return Value::Null();
    bool text = TextCompareArg(in, a, count, 2);
    return IntegerResult(CompareText(ToStr(v1, in.locale()).view(), ToStr(v2, in.locale()).view(), text));
}

Value FnStrReverse(Interp& in, Frame&, Args a, int)
{
    String s = TextOrFail(in, Arg0(a, 0));
    std::u16string_view from = s.view();
    // The result has the size of the source, and the loop writes each position once, which an
    // uninitialised buffer requires. An empty source writes nothing.
    String out = String::Uninitialised(from.size());
    char16_t* to = out.MutableData();
    RunTimeTicker ticker;
    for (std::size_t i = 0; i < from.size(); ++i) {
        ticker.Step();
        // Mirrors code units: for "abc", to[0] takes from[2].
        to[i] = from[from.size() - 1 - i];
    }
    return Value::Str(std::move(out));
}

Value FnReplace(Interp& in, Frame&, Args a, int count)
{
    String s = TextOrFail(in, Arg0(a, 0));
    String find = TextOrFail(in, Arg0(a, 1));
    String with = TextOrFail(in, Arg0(a, 2));
    std::int32_t start = NonNullLongArg(in, a, count, 3, 1);
    std::int32_t limit = NonNullLongArg(in, a, count, 4, -1);
    if (start < 1 || limit < -1)
        Raise(kErrInvalidCall);
    bool text = TextCompareArg(in, a, count, 5, true);
    // A start past the end gives an empty string; it also keeps substr below from throwing.
    if (static_cast<std::size_t>(start) > s.size())
        return Value::Str(String());
    // The text before start is dropped from the result, not merely skipped in the search:
    // Replace("abcabc", "a", "x", 4) is "xbc".
    std::u16string_view src = s.view().substr(start - 1);
    // An empty search text must leave here, because the loop moves on by find.size() and would
    // stand still. A limit of 0 replaces nothing but still drops what lies before start.
    if (find.empty() || limit == 0)
        return Value::Str(src);
    std::u16string out;
    std::size_t pos = 0;
    // One searcher serves the whole loop, so the work it does on the search text is not repeated
    // per match.
    TextSearcher searcher(find.view(), text);
    RunTimeTicker ticker;
    // A limit of -1 takes the count out of the condition, and the loop ends when no match is left.
    for (std::int32_t done = 0; limit < 0 || done < limit; ++done) {
        ticker.Step();
        std::size_t at = searcher.Find(src, pos);
        if (at == std::u16string_view::npos)
            break;
        out.append(src.substr(pos, at - pos));
        out.append(with.view());
        // Checked after each replacement, so a short search text with a long replacement stops
        // soon after the limit and not after the whole product has been built.
        if (out.size() > kMaxStringLength)
            Raise(kErrOutOfStringSpace);
        // The search resumes behind the match in the source, so matches do not overlap and
        // inserted text is not searched again: Replace("aaa", "aa", "b") is "ba".
        pos = at + find.size();
    }
    out.append(src.substr(pos));
    return Value::Str(out);
}

Value MakeStringArray(const std::vector<std::u16string>& parts)
{
    // No parts give an array with one dimension and no elements, whose UBound is -1; scripts can
    // loop over it from 0 without a special case. The reference that Vector returns passes to the
    // Value below.
    ArrayData* arr = ArrayData::Vector(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i)
        arr->elements[i] = Value::Str(parts[i]);
    return Value::Array(arr);
}

Value FnSplit(Interp& in, Frame&, Args a, int count)
{
    Value e = Arg0(a, 0);
    if (e.IsNull())
        Raise(kErrInvalidNull);
    String s = ToStr(e, in.locale());
    String delim = Given(a, count, 1) ? TextOrFail(in, Arg0(a, 1)) : String(u" ");
    std::int32_t limit = LongArg(in, a, count, 2, -1);
    if (limit < -1)
        Raise(kErrInvalidCall);
    bool text = TextCompareArg(in, a, count, 3);
    std::vector<std::u16string> parts;
    // An empty text splits into no parts at all, not into one empty part; a limit of 0 does the
    // same for any text.
    if (s.empty() || limit == 0)
        return MakeStringArray(parts);
    // An empty delimiter would match without moving `pos`, so the whole text becomes the single
    // part.
    if (delim.empty()) {
        parts.push_back(s.str());
        return MakeStringArray(parts);
    }
    std::size_t pos = 0;
    TextSearcher searcher(delim.view(), text);
    RunTimeTicker ticker;
    for (;;) {
        // Stops one part short of the limit, so that the unsplit rest becomes the last:
        // Split("a,b,c", ",", 2) takes "a", sees 1 = 2 - 1 and leaves "b,c". With a limit of 1 it
        // stops at once and returns the whole text.
        if (limit > 0 && static_cast<std::int32_t>(parts.size()) == limit - 1)
            break;
        ticker.Step();
        std::size_t at = searcher.Find(s.view(), pos);
        if (at == std::u16string_view::npos)
            break;
        parts.emplace_back(s.view().substr(pos, at - pos));
        if (parts.size() > kMaxArrayElements)
            Raise(kErrOutOfMemory);
        pos = at + delim.size();
    }
    // Runs after the loop in every case, so a delimiter at the end leaves an empty last part:
    // Split("a,", ",") is "a" and "". There pos equals the size, which substr accepts.
    parts.emplace_back(s.view().substr(pos));
    return MakeStringArray(parts);
}

// Returns a reference into the array that v holds, so the caller must keep v alive as long as it
// uses the result. Something that is no array is a type mismatch; an array with another number of
// dimensions, including none yet, is a subscript error.
const ArrayData& OneDimensional(const Value& v)
{
    if (!v.IsArray())
        Raise(kErrTypeMismatch);
    if (v.arr()->bounds.size() != 1)
        Raise(kErrSubscript);
    return *v.arr();
}

Value FnJoin(Interp& in, Frame&, Args a, int count)
{
    // This copy shares the array and counts as one more owner, which keeps `arr` valid to the end
    // of the function.
    Value list = Arg0(a, 0);
    const ArrayData& arr = OneDimensional(list);
    String delim = Given(a, count, 1) ? TextOrFail(in, Arg0(a, 1)) : String(u" ");
    // `out` has no other owner, so Append works in its buffer and joining stays linear in the
    // length of the result.
    String out;
    RunTimeTicker ticker;
    for (std::size_t i = 0; i < arr.elements.size(); ++i) {
        ticker.Step();
        // The delimiter goes in front of each element but the first; this way an array with one
        // element gets none, and one without elements gives "".
        if (i)
            out.Append(delim.view());
        out.Append(ToStrOrEmpty(arr.elements[i], in.locale()).view());
    }
    return Value::Str(std::move(out));
}

Value FnFilter(Interp& in, Frame&, Args a, int count)
{
    Value list = Arg0(a, 0);
    const ArrayData& arr = OneDimensional(list);
    String match = TextOrFail(in, Arg0(a, 1));
    bool include = !Given(a, count, 2) || ToBool(a[2], in.locale());
    bool text = TextCompareArg(in, a, count, 3);
    std::vector<std::u16string> parts;
    TextSearcher searcher(match.view(), text);
    RunTimeTicker ticker;
    for (const Value& e : arr.elements) {
        ticker.Step();
        String s = ToStrOrEmpty(e, in.locale());
        bool found = searcher.Find(s.view(), 0) != std::u16string_view::npos;
        // One test serves both directions: with include True the matches are kept, with False the
        // others. The result is a new array of strings, whatever subtype the elements had.
        if (found == include)
            parts.push_back(s.str());
    }
    return MakeStringArray(parts);
}

char16_t FirstChar(Interp& in, const Value& v)
{
    // Arg0 expects an argument list, so the address of the single value is passed as a list of
    // one.
    String s = TextOrFail(in, Arg0(&v, 0));
    if (s.empty())
        Raise(kErrInvalidCall);
    return s[0];
}

Value FnAsc(Interp& in, Frame&, Args a, int)
{
    char16_t c = FirstChar(in, a[0]);
    // The first 128 characters have the same code in the ANSI code pages, so they need no
    // conversion.
    if (c < 0x80)
        return IntegerResult(c);
    // The unsigned type matters: a byte such as 0xE9 has to come out as 233, and a signed char
    // would make it -23.
    unsigned char b = static_cast<unsigned char>(platform::WideToAnsi(c));
    return IntegerResult(b);
}

Value FnAscW(Interp& in, Frame&, Args a, int)
{
    // The 16 bits are read as a signed Integer, so characters from U+8000 on are negative: U+FFFF
    // gives -1. ChrW takes such numbers back.
    return Value::Integer(static_cast<std::int16_t>(FirstChar(in, a[0])));
}

Value FnAscB(Interp& in, Frame&, Args a, int)
{
    // The low byte of the code unit: for the character 321 (0x141) it is 0x41, 65.
    return IntegerResult(FirstChar(in, a[0]) & 0xFF);
}

// Chr through the narrow code page; ChrB gives the character whose code is the
// byte, so that AscB gives the byte back.
template <bool Ansi>
Value FnChr(Interp& in, Frame&, Args a, int)
{
    if (a[0].IsNull())
        Raise(kErrInvalidNull);
    std::int32_t n = ToLong(a[0], in.locale());
    if (n < 0 || n > 255)
        Raise(kErrInvalidCall);
    char16_t c = Ansi ? platform::AnsiToWide(static_cast<unsigned char>(n)) : static_cast<char16_t>(n);
    // The explicit length of 1 makes Chr(0) a text of one character.
    return Value::Str(std::u16string_view(&c, 1));
}

Value FnChrW(Interp& in, Frame&, Args a, int)
{
    if (a[0].IsNull())
        Raise(kErrInvalidNull);
    std::int32_t n = ToLong(a[0], in.locale());
    // The range joins the signed and the unsigned reading of 16 bits, so both what AscW returns
    // and plain code values are accepted.
    if (n < -32768 || n > 65535)
        Raise(kErrInvalidCall);
    // The mask folds the negative half onto the upper codes: -1 becomes 65535, so ChrW(AscW(c)) is
    // c again.
    char16_t c = static_cast<char16_t>(n & 0xFFFF);
    return Value::Str(std::u16string_view(&c, 1));
}

Value RadixText(Interp& in, const Value& v0, int radix)
{
    Value v = Arg0(&v0, 0);
    if (v.IsNull())
        return v;
    std::uint32_t bits;
    // The width of the subtype decides how a negative number looks: Hex(-1) on an Integer is cut
    // to 16 bits and gives "FFFF", and on a Long it keeps 32 and gives "FFFFFFFF". Empty is
    // treated like an Integer.
    if (v.type() == VarType::Integer || v.type() == VarType::Boolean || v.IsEmpty())
        bits = static_cast<std::uint16_t>(ToLong(v, in.locale()));
    else if (v.type() == VarType::Byte)
        bits = v.ui1();
    else
        bits = static_cast<std::uint32_t>(ToLong(v, in.locale()));
    // The longest text is a 32-bit number in octal, 11 digits and the terminator.
    char buf[16];
    std::snprintf(buf, sizeof buf, radix == 16 ? "%X" : "%o", bits);
    std::u16string out;
    for (char* p = buf; *p; ++p)
        out.push_back(static_cast<char16_t>(*p));
    return Value::Str(out);
}

Value FnHex(Interp& in, Frame&, Args a, int)
{
    return RadixText(in, a[0], 16);
}

Value FnOct(Interp& in, Frame&, Args a, int)
{
    return RadixText(in, a[0], 8);
}

// The characters Escape leaves alone. The percent sign must not join them: Unescape would then
// take a literal one for the start of an escape.
bool KeptByEscape(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'@' ||
           c == u'*' || c == u'_' || c == u'+' || c == u'-' || c == u'.' || c == u'/';
}

Value FnEscape(Interp& in, Frame&, Args a, int)
{
    Value v = Arg0(a, 0);
    if (v.IsNull())
        return v;
    String s = ToStr(v, in.locale());
    std::u16string out;
    // Room for the longer form, such as "%u20AC": six characters and the terminator.
    char buf[8];
    RunTimeTicker ticker;
    for (char16_t c : s.view()) {
        ticker.Step();
        if (KeptByEscape(c)) {
            out.push_back(c);
            continue;
        }
        // Codes below 256 take two digits and the others four after a "u": a space becomes "%20",
        // U+20AC becomes "%u20AC". The fixed widths are what lets Unescape find the end of an
        // escape.
        int n = c < 256 ? std::snprintf(buf, sizeof buf, "%%%02X", c)
                        : std::snprintf(buf, sizeof buf, "%%u%04X", c);
        out.append(buf, buf + n);
    }
    return Value::Str(out);
}

// Returns -1 for anything but a hexadecimal digit; callers test the sign before they shift the
// result.
int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

Value FnUnescape(Interp& in, Frame&, Args a, int)
{
    Value v = Arg0(a, 0);
    if (v.IsNull())
        return v;
    String s = ToStr(v, in.locale());
    std::u16string_view t = s.view();
    std::u16string out;
    RunTimeTicker ticker;
    for (std::size_t i = 0; i < t.size(); ++i) {
        ticker.Step();
        if (t[i] == u'%') {
            // i + 5 is the index of the fourth digit and must exist: "%u20AC" has 6 characters,
            // and with i = 0 the test is 5 < 6. The size is tested first because the digits are
            // read without another check.
            if (i + 5 < t.size() + 0 && t[i + 1] == u'u') {
                int d[4] = {HexDigit(t[i + 2]), HexDigit(t[i + 3]), HexDigit(t[i + 4]), HexDigit(t[i + 5])};
                if (d[0] >= 0 && d[1] >= 0 && d[2] >= 0 && d[3] >= 0) {
                    out.push_back(static_cast<char16_t>(d[0] << 12 | d[1] << 8 | d[2] << 4 | d[3]));
                    // Five characters here and one from the loop's ++i cover the six of the
                    // escape.
                    i += 5;
                    continue;
                }
            }
            // An incomplete "%u" escape also arrives here and fails, as "u" is no hexadecimal
            // digit. For "%41" the digits give 4 << 4 | 1 = 0x41, "A".
            if (i + 2 < t.size() && HexDigit(t[i + 1]) >= 0 && HexDigit(t[i + 2]) >= 0) {
                out.push_back(static_cast<char16_t>(HexDigit(t[i + 1]) << 4 | HexDigit(t[i + 2])));
                i += 2;
                continue;
            }
        }
        // Reached by ordinary characters and by a percent sign without valid digits, which is kept
        // as text; the characters after it are then read on their own.
        out.push_back(t[i]);
    }
    return Value::Str(out);
}

// ---- conversions ----

template <VarType T>
Value FnConvert(Interp& in, Frame&, Args a, int)
{
    Value v = Arg0(a, 0);
    // A conversion has no Null answer, not even CStr: Null raises here, while Left, Hex or Abs
    // hand it on.
    if (v.IsNull())
        Raise(kErrInvalidNull);
    return ConvertTo(v, T, in.locale());
}

// ---- math ----

// Fix and Int keep the subtype (Integer stays Integer, Currency stays Currency ...);
// a Boolean becomes an Integer and a text a Double.
template <bool Floor>
Value FnFixInt(Interp& in, Frame&, Args a, int)
{
    Value v = Arg0(a, 0);
    switch (v.type()) {
    case VarType::Null:
        return v;
    case VarType::Empty:
        return Value::Integer(0);
    case VarType::Boolean:
        return Value::Integer(v.boolVal() ? -1 : 0);
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long:
        return v;
    case VarType::Single:
        return Value::Single(Floor ? std::floor(v.r4()) : std::trunc(v.r4()));
    case VarType::Currency: {
        // Currency counts in 1/10000 and the division cuts toward zero, which is what Fix wants.
        // Int must go down instead: -1.5 is -15000, whole is -10000, and one more unit of 10000
        // makes it -2. A whole negative amount is left as it is by the whole != c test.
        std::int64_t c = v.cy(), whole = c / 10000 * 10000;
        if (Floor && c < 0 && whole != c)
            whole -= 10000;
        return Value::Currency(whole);
    }
    case VarType::Date:
        return Value::Date(Floor ? std::floor(v.date()) : std::trunc(v.date()));
    default: {
        double d = ToDouble(v, in.locale());
        d = Floor ? std::floor(d) : std::trunc(d);
        // Turns a negative zero into a plain one: trunc(-0.5) is -0.0, and the sign would stay in
        // the result.
        return Value::Double(d == 0 ? 0.0 : d);
    }
    }
}

Value FnAbs(Interp& in, Frame&, Args a, int)
{
    Value v = Arg0(a, 0);
    switch (v.type()) {
    case VarType::Null:
        return v;
    case VarType::Empty:
        return Value::Integer(0);
    case VarType::Byte:
        return v;
    case VarType::Boolean:
    case VarType::Integer: {
        // Computed in int, where negating -32768 has room: the result 32768 no longer fits an
        // Integer and becomes a Long. True counts as -1, so Abs(True) is the Integer 1.
        int i = v.type() == VarType::Boolean ? (v.boolVal() ? -1 : 0) : v.i2();
        i = i < 0 ? -i : i;
        return i > 32767 ? Value::Long(i) : Value::Integer(static_cast<std::int16_t>(i));
    }
    case VarType::Long: {
        // The same step one size up: -2147483648 is negated in 64 bits, and 2147483648 becomes a
        // Double.
        long long i = v.i4();
        i = i < 0 ? -i : i;
        return i > 2147483647 ? Value::Double(static_cast<double>(i))
                              : Value::Long(static_cast<std::int32_t>(i));
    }
    case VarType::Single:
        return Value::Single(std::fabs(v.r4()));
    case VarType::Currency:
        // The smallest value has no positive counterpart in 64 bits, and no wider subtype follows,
        // so this is an overflow.
        if (v.cy() == INT64_MIN)
            Raise(kErrOverflow);
        return Value::Currency(v.cy() < 0 ? -v.cy() : v.cy());
    case VarType::Date:
        return Value::Date(std::fabs(v.date()));
    default:
        return Value::Double(std::fabs(ToDouble(v, in.locale())));
    }
}

Value FnSgn(Interp& in, Frame&, Args a, int)
{
    Value v = Arg0(a, 0);
    // Unlike Abs, the sign of Null is an error and not Null.
    if (v.IsNull())
        Raise(kErrInvalidNull);
    double d = ToDouble(v, in.locale());
    return IntegerResult(d < 0 ? -1 : (d > 0 ? 1 : 0));
}

// Brings the one argument of the mathematical functions to a Double. Together with MathResult it
// frames each of them, so they share the same errors for Null and for results that are no number.
double MathArg(Interp& in, const Value& v0)
{
    Value v = Arg0(&v0, 0);
    if (v.IsNull())
        Raise(kErrInvalidNull);
    return ToDouble(v, in.locale());
}

// Keeps NaN and infinity out of script values: NaN counts as a bad argument, an infinity as an
// overflow, as for Exp(1000).
Value MathResult(double d)
{
    if (std::isnan(d))
        Raise(kErrInvalidCall);
    if (!std::isfinite(d))
        Raise(kErrOverflow);
    return Value::Double(d);
}

Value FnAtn(Interp& in, Frame&, Args a, int)
{
    return MathResult(std::atan(MathArg(in, a[0])));
}
Value FnCos(Interp& in, Frame&, Args a, int)
{
    return MathResult(std::cos(MathArg(in, a[0])));
}
Value FnSin(Interp& in, Frame&, Args a, int)
{
    return MathResult(std::sin(MathArg(in, a[0])));
}
Value FnTan(Interp& in, Frame&, Args a, int)
{
    return MathResult(std::tan(MathArg(in, a[0])));
}
Value FnExp(Interp& in, Frame&, Args a, int)
{
    return MathResult(std::exp(MathArg(in, a[0])));
}
Value FnLog(Interp& in, Frame&, Args a, int)
{
    double d = MathArg(in, a[0]);
    // Tested beforehand because log(0) is minus infinity, which MathResult would report as an
    // overflow; this way zero and negative numbers raise the same error.
    if (d <= 0)
        Raise(kErrInvalidCall);
    return MathResult(std::log(d));
}
Value FnSqr(Interp& in, Frame&, Args a, int)
{
    double d = MathArg(in, a[0]);
    if (d < 0)
        Raise(kErrInvalidCall);
    return MathResult(std::sqrt(d));
}

// Rounds half to even at `digits` decimals (see FixedDigits).
double RoundDecimal(double d, int digits)
{
    // Zero and non-finite values have nothing to round, and with more than 22 digits the number is
    // returned unchanged.
    if (d == 0 || !std::isfinite(d) || digits > 22)
        return d;
    // Rounds in decimal text and reads the result back, instead of multiplying by a power of ten,
    // which would bring a rounding error of its own. from_chars expects a point whatever the
    // locale, so `fixed` must be written with one.
    std::string fixed = FixedDigits(d, digits, true);
    double r = 0;
    std::from_chars(fixed.data(), fixed.data() + fixed.size(), r);
    return r;
}

Value FnRound(Interp& in, Frame&, Args a, int count)
{
    Value v = Arg0(a, 0);
    if (v.IsNull())
        return v;
    std::int32_t digits = LongArg(in, a, count, 1, 0);
    if (digits < 0)
        Raise(kErrInvalidCall);
    switch (v.type()) {
    case VarType::Empty:
        return Value::Integer(0);
    // Whole subtypes have no decimals to lose, and negative digits were refused above, so they
    // return as they came, a Boolean included.
    case VarType::Boolean:
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long:
        return v;
    case VarType::Currency:
        // A Currency has four decimals, so more digits change nothing and are cut to 4. The value
        // is rounded as a Double and then scaled back.
        return Value::Currency(DoubleToCurrency(RoundDecimal(CurrencyToDouble(v.cy()), std::min(digits, 4))));
    case VarType::Single:
        return Value::Single(static_cast<float>(RoundDecimal(v.r4(), digits)));
    case VarType::Date:
        return Value::Date(RoundDecimal(v.date(), digits));
    default:
        return Value::Double(RoundDecimal(ToDouble(v, in.locale()), digits));
    }
}

Value FnRnd(Interp& in, Frame&, Args a, int count)
{
    // Rnd without an argument behaves as Rnd(1). The generator's state belongs to the interpreter,
    // which is why the table does not mark this function pure.
    double arg = Given(a, count, 0) ? ToDouble(Arg0(a, 0), in.locale()) : 1;
    return Value::Single(static_cast<float>(in.NextRandom(arg)));
}

Value FnRandomize(Interp& in, Frame&, Args a, int count)
{
    // A null pointer tells the interpreter that the script named no seed, which is different from
    // a seed that is Empty.
    if (Given(a, count, 0)) {
        Value seed = Arg0(a, 0);
        in.Randomize(&seed);
    } else {
        in.Randomize(nullptr);
    }
    return Value();
}

Value FnRGB(Interp& in, Frame&, Args a, int)
{
    std::int32_t c[3];
    for (int i = 0; i < 3; ++i) {
        std::int32_t v = ToLong(Arg0(a, i), in.locale());
        if (v < 0)
            Raise(kErrInvalidCall);
        // Components above 255 are lowered to 255, while negative ones raise. Without this a large
        // one would spill into the neighbouring byte.
        c[i] = std::min(v, 255);
    }
    // Red sits in the low byte and blue in the high one: RGB(0, 0, 255) is 255 << 16 = 0xFF0000,
    // the value of vbBlue.
    return Value::Long(c[0] | c[1] << 8 | c[2] << 16);
}

// ---- types ----

Value FnIsArray(Interp&, Frame&, Args a, int)
{
    // This test and the three after it read the subtype of the argument as passed and convert
    // nothing. IsObject(Nothing) is therefore True: a null object still has the subtype Object.
    return Value::Boolean(a[0].IsArray());
}
Value FnIsEmpty(Interp&, Frame&, Args a, int)
{
    return Value::Boolean(a[0].IsEmpty());
}
Value FnIsNull(Interp&, Frame&, Args a, int)
{
    return Value::Boolean(a[0].IsNull());
}
Value FnIsObject(Interp&, Frame&, Args a, int)
{
    return Value::Boolean(a[0].IsObject());
}

Value FnIsNumeric(Interp& in, Frame&, Args a, int)
{
    Value v = a[0];
    if (v.IsObject()) {
        // Nothing has no value to look at, so the answer is False before Plain is called.
        if (!v.obj())
            return Value::Boolean(false);
        v = Plain(v);
    }
    switch (v.type()) {
    // Empty and Boolean count as numeric. A Date does not: it ends in the default branch with Null
    // and arrays.
    case VarType::Empty:
    case VarType::Boolean:
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
        return Value::Boolean(true);
    case VarType::String: {
        double d;
        // Text is judged by the number rules of the engine's current locale, so SetLocale can
        // change the answer. The parsed number itself is not used.
        return Value::Boolean(ParseNumber(v.str().view(), in.locale(), &d));
    }
    default:
        return Value::Boolean(false);
    }
}

Value FnIsDate(Interp& in, Frame&, Args a, int)
{
    Value v = Arg0(a, 0);
    if (v.type() == VarType::Date)
        return Value::Boolean(true);
    double d;
    // The subtype is tested first because str() reads a union member that is valid for strings
    // only. Numbers are not dates here, even though CDate may convert them.
    return Value::Boolean(v.IsString() && ParseDate(v.str().view(), in.locale(), false, &d));
}

Value FnTypeName(Interp&, Frame&, Args a, int)
{
    return Value::Str(TypeNameOf(a[0]));
}

Value FnVarType(Interp&, Frame&, Args a, int)
{
    // An array carries the bare tag 0x2000 inside a Value; scripts expect the element subtype with
    // it, so an array of variants reports 8192 + 12 = 8204.
    if (a[0].IsArray())
        return IntegerResult(0x2000 | 12);
    return IntegerResult(static_cast<int>(a[0].type()));
}

// ---- arrays ----

Value FnArray(Interp&, Frame&, Args a, int count)
{
    ArrayData* arr = ArrayData::Vector(static_cast<std::size_t>(count));
    // An omitted argument, as in Array(1, , 3), becomes Empty, so the marker does not end up as an
    // element. With no arguments the array has no elements and its UBound is -1.
    for (int i = 0; i < count; ++i)
        arr->elements[i] = a[i].IsMissing() ? Value() : a[i];
    return Value::Array(arr);
}

template <bool Upper>
Value FnBound(Interp& in, Frame&, Args a, int count)
{
    if (!a[0].IsArray())
        Raise(kErrTypeMismatch);
    // The array is only read through the argument, which keeps it alive, so no reference is taken
    // and no copy is made.
    const ArrayData* arr = a[0].arr();
    std::int32_t dim = LongArg(in, a, count, 1, 1);
    // Dimensions count from 1. An array without bounds yet has no dimension, so even the default 1
    // fails here.
    if (dim < 1 || static_cast<std::size_t>(dim) > arr->bounds.size())
        Raise(kErrSubscript);
    const ArrayBound& b = arr->bounds[dim - 1];
    // The last index is lower + count - 1: Dim a(3) has 4 elements from 0, so 0 + 4 - 1 = 3, and
    // an array without elements gives -1.
    return Value::Long(Upper ? b.lower + static_cast<std::int32_t>(b.count) - 1 : b.lower);
}

// ---- the interpreter's own ----

Value FnErr(Interp& in, Frame&, Args, int)
{
    // Obj adds a reference, because the interpreter keeps its own to the same object.
    return Value::Obj(in.ErrObject());
}

Value FnEval(Interp& in, Frame& f, Args a, int)
{
    // The calling frame goes along so that names in the text can refer to the caller's variables.
    return in.EvalText(TextOrFail(in, Arg0(a, 0)).view(), &f);
}

Value FnExecute(Interp& in, Frame& f, Args a, int)
{
    // The last argument separates Execute (false) from ExecuteGlobal (true). Both are called for
    // their effect and return Empty.
    in.ExecuteText(TextOrFail(in, Arg0(a, 0)).view(), &f, false);
    return Value();
}

Value FnExecuteGlobal(Interp& in, Frame& f, Args a, int)
{
    in.ExecuteText(TextOrFail(in, Arg0(a, 0)).view(), &f, true);
    return Value();
}

Value FnCreateObject(Interp& in, Frame&, Args a, int)
{
    // The table allows a second argument, but it is not read.
    RefPtr<Object> o = in.CreateObject(TextOrFail(in, Arg0(a, 0)).view());
    // release() gives up the RefPtr's reference and the Value takes it over, so the count does not
    // change. Obj would add one that nobody drops.
    return Value::ObjNoAddRef(o.release());
}

Value FnGetObject(Interp&, Frame&, Args, int)
{
    // Raise does not return, so no value is needed; GetObject fails whatever its arguments are.
    Raise(kErrCannotCreate);
}

// GetRef: an object whose default method calls the procedure.
class ProcedureRef final : public Object
{
public:
    ProcedureRef(Interp* in, GlobalSymbol* symbol) : m_interp(in), m_symbol(symbol), m_module(symbol->module)
    {}
    // There are no named members; the object can be used through its default member alone.
    DispId GetIdOfName(std::u16string_view) override { return kDispIdUnknown; }
    void Invoke(DispId id, std::uint16_t, std::span<const Arg> args, Value* result) override
    {
        if (id != kDispIdValue)
            Raise(kErrNoSuchMember);
        // Arguments are handed on as they came, so a parameter passed by reference still writes to
        // the caller's variable. The symbol's current procedure is used only when none was fixed.
        Value r = m_interp->CallProcedure(m_procedure ? m_procedure : m_symbol->procedure, nullptr, args);
        // The caller passes null when it does not want the result, which is then dropped.
        if (result)
            *result = std::move(r);
    }
    std::u16string TypeName() override { return u"Object"; }
    // Not owned; it points into the module that m_module keeps alive.
    Procedure* m_procedure = nullptr;

private:
    // Both pointers are borrowed: the interpreter and its symbol have to exist whenever the object
    // is called.
    Interp* m_interp;
    GlobalSymbol* m_symbol;
    // Shares ownership of the module, and with it of the syntax tree. Without it, a reference held
    // by a host object could point to a procedure that was freed when its module was replaced.
    std::shared_ptr<Module> m_module;
};

Value FnGetRef(Interp& in, Frame&, Args a, int)
{
    String name = TextOrFail(in, Arg0(a, 0));
    GlobalSymbol* s = in.FindSymbol(name.view());
    // A variable, class or constant of that name is refused just like an unknown name.
    if (!s || s->kind != GlobalSymbol::Kind::Procedure)
        Raise(kErrInvalidCall);
    auto* ref = new ProcedureRef(&in, s);
    // Fixes the procedure of this moment, so redefining the name later does not change what an
    // existing reference calls.
    ref->m_procedure = s->procedure;
    return Value::ObjNoAddRef(ref);
}

Value FnMsgBox(Interp& in, Frame&, Args a, int count)
{
    // Arguments after the title are accepted by the table but not read. The null passed below says
    // that no text is wanted back, and the return value is the button.
    MessageBoxRequest r;
    r.text = ToStrOrEmpty(Arg0(a, 0), in.locale()).str();
    r.buttons = LongArg(in, a, count, 1, 0);
    r.title = Given(a, count, 2) ? ToStrOrEmpty(Arg0(a, 2), in.locale()).str() : std::u16string(u"VBScript");
    return IntegerResult(in.ShowMessageBox(r, nullptr));
}

Value FnInputBox(Interp& in, Frame&, Args a, int count)
{
    MessageBoxRequest r;
    // Uses the same request as MsgBox; this flag makes it ask for text. The title is argument 1
    // here and not 2, since there are no buttons.
    r.isInput = true;
    r.text = ToStrOrEmpty(Arg0(a, 0), in.locale()).str();
    r.title = Given(a, count, 1) ? ToStrOrEmpty(Arg0(a, 1), in.locale()).str() : std::u16string(u"VBScript");
    if (Given(a, count, 2))
        r.defaultText = ToStrOrEmpty(Arg0(a, 2), in.locale()).str();
    // The return value of the call is ignored, so an answer that was not filled in reaches the
    // script as an empty string.
    std::u16string answer;
    in.ShowMessageBox(r, &answer);
    return Value::Str(answer);
}

Value FnScriptEngine(Interp&, Frame&, Args, int)
{
    return Value::Str(u"VBScript");
}

Value FnGetLocale(Interp& in, Frame&, Args, int)
{
    return Value::Long(static_cast<std::int32_t>(in.Lcid()));
}

Value FnSetLocale(Interp& in, Frame&, Args a, int count)
{
    // Taken before anything changes, because SetLocale returns the previous locale on each path
    // that succeeds.
    std::uint32_t old = in.Lcid();
    if (!Given(a, count, 0)) {
        in.SetLcid(UserDefaultLcid());
        return Value::Long(static_cast<std::int32_t>(old));
    }
    Value v = Arg0(a, 0);
    std::uint32_t lcid;
    if (v.IsString()) {
        // A text is tried as a locale name first; 0 means it is none, and then it is read as a
        // number, so "1033" works like 1033.
        lcid = LcidFromName(v.str().view());
        if (lcid == 0) {
            double d;
            if (!ParseNumber(v.str().view(), in.locale(), &d))
                Raise(kErrInvalidCall);
            lcid = static_cast<std::uint32_t>(d);
        }
    } else {
        lcid = static_cast<std::uint32_t>(ToLong(v, in.locale()));
    }
    // 0 asks for the user's default, the same as calling without an argument.
    if (lcid == 0)
        lcid = UserDefaultLcid();
    // Checked before SetLcid, so a refused number leaves the current locale in place.
    if (!IsKnownLcid(lcid))
        Raise(kErrInvalidCall);
    in.SetLcid(lcid);
    return Value::Long(static_cast<std::int32_t>(old));
}

// Constants and functions by name. `pure`: see Builtin.
const Builtin kBuiltins[] = {
    // constants
    {u"vbCr", 0, 0, ConstText<u'\r'>, true},
    {u"vbLf", 0, 0, ConstText<u'\n'>, true},
    {u"vbCrLf", 0, 0, ConstText<u'\r', u'\n'>, true},
    {u"vbNewLine", 0, 0, ConstText<u'\r', u'\n'>, true},
    {u"vbTab", 0, 0, ConstText<u'\t'>, true},
    {u"vbFormFeed", 0, 0, ConstText<u'\f'>, true},
    {u"vbVerticalTab", 0, 0, ConstText<u'\v'>, true},
    {u"vbNullChar", 0, 0, ConstText<u'\0'>, true},
    {u"vbNullString", 0, 0, ConstNullString, true},
    {u"vbObjectError", 0, 0, ConstLong<-2147221504L>, true},
    {u"vbTrue", 0, 0, ConstTrue, true},
    {u"vbFalse", 0, 0, ConstInt<0>, true},
    {u"vbUseDefault", 0, 0, ConstInt<-2>, true},
    {u"vbBinaryCompare", 0, 0, ConstInt<0>, true},
    {u"vbTextCompare", 0, 0, ConstInt<1>, true},
    {u"vbDatabaseCompare", 0, 0, ConstInt<2>, true},
    {u"vbUseSystemDayOfWeek", 0, 0, ConstInt<0>, true},
    {u"vbSunday", 0, 0, ConstInt<1>, true},
    {u"vbMonday", 0, 0, ConstInt<2>, true},
    {u"vbTuesday", 0, 0, ConstInt<3>, true},
    {u"vbWednesday", 0, 0, ConstInt<4>, true},
    {u"vbThursday", 0, 0, ConstInt<5>, true},
    {u"vbFriday", 0, 0, ConstInt<6>, true},
    {u"vbSaturday", 0, 0, ConstInt<7>, true},
    {u"vbUseSystem", 0, 0, ConstInt<0>, true},
    {u"vbFirstJan1", 0, 0, ConstInt<1>, true},
    {u"vbFirstFourDays", 0, 0, ConstInt<2>, true},
    {u"vbFirstFullWeek", 0, 0, ConstInt<3>, true},
    {u"vbGeneralDate", 0, 0, ConstInt<0>, true},
    {u"vbLongDate", 0, 0, ConstInt<1>, true},
    {u"vbShortDate", 0, 0, ConstInt<2>, true},
    {u"vbLongTime", 0, 0, ConstInt<3>, true},
    {u"vbShortTime", 0, 0, ConstInt<4>, true},
    {u"vbEmpty", 0, 0, ConstInt<0>, true},
    {u"vbNull", 0, 0, ConstInt<1>, true},
    {u"vbInteger", 0, 0, ConstInt<2>, true},
    {u"vbLong", 0, 0, ConstInt<3>, true},
    {u"vbSingle", 0, 0, ConstInt<4>, true},
    {u"vbDouble", 0, 0, ConstInt<5>, true},
    {u"vbCurrency", 0, 0, ConstInt<6>, true},
    {u"vbDate", 0, 0, ConstInt<7>, true},
    {u"vbString", 0, 0, ConstInt<8>, true},
    {u"vbObject", 0, 0, ConstInt<9>, true},
    {u"vbError", 0, 0, ConstInt<10>, true},
    {u"vbBoolean", 0, 0, ConstInt<11>, true},
    {u"vbVariant", 0, 0, ConstInt<12>, true},
    {u"vbDataObject", 0, 0, ConstInt<13>, true},
    {u"vbDecimal", 0, 0, ConstInt<14>, true},
    {u"vbByte", 0, 0, ConstInt<17>, true},
    {u"vbArray", 0, 0, ConstInt<8192>, true},
    {u"vbOKOnly", 0, 0, ConstInt<0>, true},
    {u"vbOKCancel", 0, 0, ConstInt<1>, true},
    {u"vbAbortRetryIgnore", 0, 0, ConstInt<2>, true},
    {u"vbYesNoCancel", 0, 0, ConstInt<3>, true},
    {u"vbYesNo", 0, 0, ConstInt<4>, true},
    {u"vbRetryCancel", 0, 0, ConstInt<5>, true},
    {u"vbCritical", 0, 0, ConstInt<16>, true},
    {u"vbQuestion", 0, 0, ConstInt<32>, true},
    {u"vbExclamation", 0, 0, ConstInt<48>, true},
    {u"vbInformation", 0, 0, ConstInt<64>, true},
    {u"vbDefaultButton1", 0, 0, ConstInt<0>, true},
    {u"vbDefaultButton2", 0, 0, ConstInt<256>, true},
    {u"vbDefaultButton3", 0, 0, ConstInt<512>, true},
    {u"vbDefaultButton4", 0, 0, ConstInt<768>, true},
    {u"vbApplicationModal", 0, 0, ConstInt<0>, true},
    {u"vbSystemModal", 0, 0, ConstInt<4096>, true},
    {u"vbMsgBoxHelpButton", 0, 0, ConstInt<16384>, true},
    {u"vbMsgBoxSetForeground", 0, 0, ConstLong<65536>, true},
    {u"vbMsgBoxRight", 0, 0, ConstLong<524288>, true},
    {u"vbMsgBoxRtlReading", 0, 0, ConstLong<1048576>, true},
    {u"vbOK", 0, 0, ConstInt<1>, true},
    {u"vbCancel", 0, 0, ConstInt<2>, true},
    {u"vbAbort", 0, 0, ConstInt<3>, true},
    {u"vbRetry", 0, 0, ConstInt<4>, true},
    {u"vbIgnore", 0, 0, ConstInt<5>, true},
    {u"vbYes", 0, 0, ConstInt<6>, true},
    {u"vbNo", 0, 0, ConstInt<7>, true},
    {u"vbBlack", 0, 0, ConstLong<0>, true},
    {u"vbRed", 0, 0, ConstLong<0xFF>, true},
    {u"vbGreen", 0, 0, ConstLong<0xFF00>, true},
    {u"vbYellow", 0, 0, ConstLong<0xFFFF>, true},
    {u"vbBlue", 0, 0, ConstLong<0xFF0000>, true},
    {u"vbMagenta", 0, 0, ConstLong<0xFF00FF>, true},
    {u"vbCyan", 0, 0, ConstLong<0xFFFF00>, true},
    {u"vbWhite", 0, 0, ConstLong<0xFFFFFF>, true},
    // strings
    {u"Len", 1, 1, FnLen, true},
    {u"LenB", 1, 1, FnLenB, true},
    {u"Left", 2, 2, FnLeft, true},
    {u"LeftB", 2, 2, FnLeftB, true},
    {u"Right", 2, 2, FnRight, true},
    {u"RightB", 2, 2, FnRightB, true},
    {u"Mid", 2, 3, FnMid, true},
    {u"MidB", 2, 3, FnMidB, true},
    {u"InStr", 2, 4, FnInStr, true},
    {u"InStrB", 2, 4, FnInStrB, true},
    {u"InStrRev", 2, 4, FnInStrRev, true},
    {u"LCase", 1, 1, FnLCase, true},
    {u"UCase", 1, 1, FnUCase, true},
    {u"LTrim", 1, 1, FnTrim<true, false>, true},
    {u"RTrim", 1, 1, FnTrim<false, true>, true},
    {u"Trim", 1, 1, FnTrim<true, true>, true},
    {u"Space", 1, 1, FnSpace, true},
    {u"String", 2, 2, FnString, true},
    {u"StrComp", 2, 3, FnStrComp, true},
    {u"StrReverse", 1, 1, FnStrReverse, true},
    {u"Replace", 3, 6, FnReplace, true},
    {u"Split", 1, 4, FnSplit, true},
    {u"Join", 1, 2, FnJoin, true},
    {u"Filter", 2, 4, FnFilter, true},
    {u"Asc", 1, 1, FnAsc, true},
    {u"AscB", 1, 1, FnAscB, true},
    {u"AscW", 1, 1, FnAscW, true},
    {u"Chr", 1, 1, FnChr<true>, true},
    {u"ChrB", 1, 1, FnChr<false>, true},
    {u"ChrW", 1, 1, FnChrW, true},
    {u"Hex", 1, 1, FnHex, true},
    {u"Oct", 1, 1, FnOct, true},
    {u"Escape", 1, 1, FnEscape, true},
    {u"Unescape", 1, 1, FnUnescape, true},
    // conversions
    {u"CBool", 1, 1, FnConvert<VarType::Boolean>, true},
    {u"CByte", 1, 1, FnConvert<VarType::Byte>, true},
    {u"CCur", 1, 1, FnConvert<VarType::Currency>, true},
    {u"CDate", 1, 1, FnConvert<VarType::Date>, true},
    {u"CDbl", 1, 1, FnConvert<VarType::Double>, true},
    {u"CInt", 1, 1, FnConvert<VarType::Integer>, true},
    {u"CLng", 1, 1, FnConvert<VarType::Long>, true},
    {u"CSng", 1, 1, FnConvert<VarType::Single>, true},
    {u"CStr", 1, 1, FnConvert<VarType::String>, true},
    // math
    {u"Abs", 1, 1, FnAbs, true},
    {u"Atn", 1, 1, FnAtn, true},
    {u"Cos", 1, 1, FnCos, true},
    {u"Exp", 1, 1, FnExp, true},
    {u"Fix", 1, 1, FnFixInt<false>, true},
    {u"Int", 1, 1, FnFixInt<true>, true},
    {u"Log", 1, 1, FnLog, true},
    {u"Rnd", 0, 1, FnRnd, false},
    {u"Randomize", 0, 1, FnRandomize, false},
    {u"Round", 1, 2, FnRound, true},
    {u"Sgn", 1, 1, FnSgn, true},
    {u"Sin", 1, 1, FnSin, true},
    {u"Sqr", 1, 1, FnSqr, true},
    {u"Tan", 1, 1, FnTan, true},
    {u"RGB", 3, 3, FnRGB, true},
    // types
    {u"IsArray", 1, 1, FnIsArray, true},
    {u"IsDate", 1, 1, FnIsDate, true},
    {u"IsEmpty", 1, 1, FnIsEmpty, true},
    {u"IsNull", 1, 1, FnIsNull, true},
    {u"IsNumeric", 1, 1, FnIsNumeric, true},
    {u"IsObject", 1, 1, FnIsObject, true},
    {u"TypeName", 1, 1, FnTypeName, true},
    {u"VarType", 1, 1, FnVarType, true},
    // arrays
    {u"Array", 0, 127, FnArray, true},
    {u"LBound", 1, 2, FnBound<false>, true},
    {u"UBound", 1, 2, FnBound<true>, true},
    // the interpreter's own
    {u"Err", 0, 0, FnErr, false},
    {u"Eval", 1, 1, FnEval, false},
    {u"Execute", 1, 1, FnExecute, false},
    {u"ExecuteGlobal", 1, 1, FnExecuteGlobal, false},
    {u"CreateObject", 1, 2, FnCreateObject, false},
    {u"GetObject", 0, 2, FnGetObject, false},
    {u"GetRef", 1, 1, FnGetRef, false},
    {u"MsgBox", 1, 5, FnMsgBox, false},
    {u"InputBox", 1, 7, FnInputBox, false},
    {u"ScriptEngine", 0, 0, FnScriptEngine, true},
    {u"ScriptEngineMajorVersion", 0, 0, ConstInt<5>, true},
    {u"ScriptEngineMinorVersion", 0, 0, ConstInt<8>, true},
    {u"ScriptEngineBuildVersion", 0, 0, ConstInt<16384>, true},
    {u"GetLocale", 0, 0, FnGetLocale, true},
    {u"SetLocale", 0, 1, FnSetLocale, false},
};

} // namespace

// Finds a built-in by name without regard to case; null means there is none, and the caller must
// go on to other meanings of the name. The entry belongs to the tables and is not to be freed.
const Builtin* FindBuiltin(std::u16string_view name)
{
    using Table = std::unordered_map<std::u16string, const Builtin*, NoCaseHash, NoCaseEqual>;
    // Built on the first call and kept; the language makes sure that concurrent first calls build
    // it once. The map holds pointers to the entries, so the tables have to live as long as it
    // does.
    static const Table table = [] {
        Table map;
        for (const Builtin& b : kBuiltins)
            map.emplace(std::u16string(b.name), &b);
        // emplace keeps an existing entry, so if a name appears twice the table above wins over
        // dates, and dates over formats.
        for (const Builtin& b : DateBuiltins())
            map.emplace(std::u16string(b.name), &b);
        for (const Builtin& b : FormatBuiltins())
            map.emplace(std::u16string(b.name), &b);
        return map;
    }();
    auto it = table.find(std::u16string(name));
    return it == table.end() ? nullptr : it->second;
}

} // namespace platform::script::vbs
