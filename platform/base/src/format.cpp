/*
 * Formats printf-style text for char and char16_t formats alike, into a growing string or a fixed
 * buffer. FormatImpl walks the format once, fills a Spec for each conversion and passes it, with
 * the next argument, to the Append function chosen by the conversion letter. Those functions write
 * only through append and push_back, so the same templates serve both kinds of output. Arguments
 * are taken from left to right through one shared index, a '*' width or precision before the value
 * it applies to. The kind and size stored in an argument decide how it is read, so length
 * modifiers matter only in a few cases.
 */
#include "platform/format.h"

#include "platform/assert.h"
#include "platform/codepage.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace platform {
namespace {

constexpr const char* kFile = "platform_format";

// One parsed conversion, filled by FormatImpl and read by the Append functions. A fresh one is
// made for each '%', so nothing carries over from one conversion to the next.
struct Spec
{
    // At most five flags are stored, as written and with repeats, because CSpec copies them
    // verbatim into a spec for snprintf.
    char flags[6] = {};
    int nFlags = 0;
    bool leftAlign = false;
    // -1 means not given, for width and precision alike. Zero must stay distinct for the
    // precision: "%.0f" prints no decimals, while "%f" prints six.
    int width = -1;
    int precision = -1;
    bool hasLongPrefix = false;  // l, ll, w: the "other width" marker for s/c in a narrow format
    bool hasShortPrefix = false; // h, hh
    int shortCount = 0;          // 1 for h, 2 for hh: the value is cut as printf does
    char conv = 0;
};

// Where formatted text goes: a std::basic_string, or a caller's buffer (BufferOut)
// with the same append operations. Ch is the output's character type.
template <class Out>
using CharOf = typename Out::value_type;

// The caller's buffer of FormatTo: takes what fits (room - 1 units and the
// terminating zero) and counts the whole length, so that no string is built.
template <class Ch>
class BufferOut
{
public:
    using value_type = Ch;
    // A room of zero is turned into a null buffer. The later uses of m_room - 1 depend on this,
    // since they run only when m_buffer is set and would wrap around for a zero room.
    BufferOut(Ch* buffer, std::size_t room) : m_buffer(room > 0 ? buffer : nullptr), m_room(room) {}

    void append(const Ch* s, std::size_t n)
    {
        const std::size_t fits = Fits(n);
        if (fits > 0)
            std::memcpy(m_buffer + m_size, s, fits * sizeof(Ch));
        // Grows by the full n even when less was copied, so m_size can pass the room. Finish needs
        // this to report the length the whole text would have had.
        m_size += n;
    }
    void append(std::size_t count, Ch c)
    {
        const std::size_t fits = Fits(count);
        for (std::size_t i = 0; i < fits; ++i)
            m_buffer[m_size + i] = c;
        m_size += count;
    }
    void push_back(Ch c) { append(std::size_t{1}, c); }

    // Ends the text in the buffer; the whole length.
    std::size_t Finish()
    {
        // The zero goes after the text, or in the last unit when the text was cut. With room 4 and
        // "hello" the buffer holds "hel" and the result is 5, so a result of at least the room
        // means truncation.
        if (m_buffer)
            m_buffer[m_size < m_room - 1 ? m_size : m_room - 1] = Ch(0);
        return m_size;
    }

private:
    // How many of n further units can still be stored, keeping one unit back for the terminating
    // zero. Once the buffer is full it stays at 0, so later appends only count.
    std::size_t Fits(std::size_t n) const
    {
        if (!m_buffer || m_size >= m_room - 1)
            return 0;
        const std::size_t left = m_room - 1 - m_size;
        return n < left ? n : left;
    }

    Ch* m_buffer;
    std::size_t m_room;
    std::size_t m_size = 0;
};

// Appends text the formatter made itself, such as digits, signs and prefixes. Units are widened
// one by one without a code page, so it does not suit caller text, which goes through AppendText.
template <class Out>
void AppendAscii(Out& out, const char* s, std::size_t n)
{
    using Ch = CharOf<Out>;
    if constexpr (std::is_same_v<Ch, char>) {
        out.append(s, n);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(s[i])));
    }
}

template <class Out, class Ch>
void Pad(Out& out, std::size_t count, Ch c)
{
    out.append(count, c);
}

// Hands out arguments in order and steps the shared index. "%*.*f" therefore uses three in a row:
// width, precision, value. A caller must call it exactly once per argument it uses, or all later
// conversions shift.
const FormatArg& NextArg(FormatArgs args, std::size_t& index)
{
    PLATFORM_ASSERT(index < args.size() && "format needs more arguments", kFile);
    return args[index++];
}

int IntArg(FormatArgs args, std::size_t& index)
{
    const FormatArg& a = NextArg(args, index);
    bool isInt = a.kind == FormatArg::Kind::Signed || a.kind == FormatArg::Kind::Unsigned;
    PLATFORM_ASSERT(isInt && "'*' takes an integer argument", kFile);
    long long v = a.kind == FormatArg::Kind::Signed ? a.i : static_cast<long long>(a.u);
    // The cap is 1048576 in both directions. It keeps the value within int, lets the caller negate
    // it without overflow, and holds it to the seven digits that CSpec has room for.
    if (v > 1 << 20)
        v = 1 << 20; // a width or precision beyond this is a programming error; cap it
    if (v < -(1 << 20))
        v = -(1 << 20);
    return static_cast<int>(v);
}

// snprintf of one numeric conversion into `out`, with a stack buffer for the usual size.
template <class Out, class V>
void AppendNumber(Out& out, const char* spec, V value)
{
    // The first snprintf also measures: it returns the full length even when the text was cut.
    // Only when that length does not fit in 128 characters with its terminator is a string of the
    // exact size made and the conversion run again.
    char local[128];
    int n = std::snprintf(local, sizeof local, spec, value);
    if (n < 0)
        return;
    if (static_cast<std::size_t>(n) < sizeof local) {
        AppendAscii(out, local, static_cast<std::size_t>(n));
        return;
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), spec, value);
    AppendAscii(out, big.data(), static_cast<std::size_t>(n));
}

// Builds "%<flags><width>.<precision><length><conv>" for snprintf into `spec`
// (room for 40 characters: width and precision have at most 7 digits each).
void CSpec(char (&spec)[40], const Spec& s, const char* length, char conv)
{
    char* p = spec;
    *p++ = '%';
    for (int i = 0; i < s.nFlags; ++i)
        *p++ = s.flags[i];
    // to_chars writes no terminator and returns the end of the digits, from which the spec goes
    // on. The pointer cannot be null here, because eight characters always hold the capped width.
    if (s.width >= 0)
        p = std::to_chars(p, p + 8, s.width).ptr;
    if (s.precision >= 0) {
        *p++ = '.';
        p = std::to_chars(p, p + 8, s.precision).ptr;
    }
    while (*length)
        *p++ = *length++;
    *p++ = conv;
    *p = '\0';
}

// Keeps the low `size` bytes of v: size 2 masks with 0xFFFF, so 0x12345 becomes 0x2345. Size 8
// must return early, since a shift by 64 bits is undefined.
unsigned long long MaskToSize(unsigned long long v, int size)
{
    if (size <= 0 || size >= 8)
        return v;
    return v & ((1ull << (size * 8)) - 1);
}

// Reads the low `size` bytes as a signed number by moving their top bit to bit 63 and shifting
// back arithmetically. For size 1 the shift is 56, so 0xFF gives -1 and 0x7F gives 127.
long long SignExtend(unsigned long long v, int size)
{
    if (size <= 0 || size >= 8)
        return static_cast<long long>(v);
    int shift = 64 - size * 8;
    return static_cast<long long>(v << shift) >> shift;
}

// printf's integer conversions (d i u o x X) with every flag, width and precision,
// written here rather than through snprintf: the digits, then the sign or "0x",
// zeros for the precision (or for the width with "0"), blanks for the width.
template <class Out>
void AppendIntegerText(Out& out, const Spec& s, bool negative, unsigned long long magnitude)
{
    bool plus = false, space = false, alternate = false, zero = false;
    for (int i = 0; i < s.nFlags; ++i) {
        plus |= s.flags[i] == '+';
        space |= s.flags[i] == ' ';
        alternate |= s.flags[i] == '#';
        zero |= s.flags[i] == '0';
    }
    const char conv = s.conv;
    const bool isSigned = conv == 'd' || conv == 'i';
    const unsigned base = conv == 'o' ? 8 : conv == 'x' || conv == 'X' ? 16 : 10;
    const char* const digitSet = conv == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    // Octal is the longest case: a 64-bit value takes 22 digits. Zero leaves count at 0, and the
    // "0" it usually prints is added below as a padding zero.
    char digits[24]; // backwards
    int count = 0;
    if (base == 10) { // a division by a constant is a multiplication
        for (unsigned long long v = magnitude; v != 0; v /= 10)
            digits[count++] = static_cast<char>('0' + v % 10);
    } else {
        const unsigned shift = base == 16 ? 4 : 3;
        for (unsigned long long v = magnitude; v != 0; v >>= shift)
            digits[count++] = digitSet[v & (base - 1)];
    }
    // `shown` is the number of digits after the precision is applied. For 42 with "%.5d", count is
    // 2 and shown is 5, which gives "00042". Zero shows one digit by default but none with "%.0d",
    // as in C.
    int shown = s.precision >= 0 ? (count > s.precision ? count : s.precision) : (count > 0 ? count : 1);
    // Adds a leading zero only if the precision has not already produced one. With "%#o", 8 has
    // the digits "10", so shown goes from 2 to 3 and the text is "010".
    if (alternate && conv == 'o' && shown <= count)
        shown = count + 1; // the first digit is a 0
    char prefix[2];
    int prefixLength = 0;
    if (isSigned && negative)
        prefix[prefixLength++] = '-';
    else if (isSigned && plus)
        prefix[prefixLength++] = '+';
    else if (isSigned && space)
        prefix[prefixLength++] = ' ';
    else if (alternate && base == 16 && magnitude != 0) {
        // Using conv as the second character gives "0x" for 'x' and "0X" for 'X'. Zero gets no
        // prefix, as in C.
        prefix[prefixLength++] = '0';
        prefix[prefixLength++] = conv;
    }
    const std::size_t length = static_cast<std::size_t>(prefixLength + shown);
    const std::size_t width = s.width > 0 ? static_cast<std::size_t>(s.width) : 0;
    const std::size_t pad = width > length ? width - length : 0;
    // "0" gives way to "-" and to an explicit precision, as in C. Blanks go before the sign but
    // zeros after it: -42 with "%8d" is "     -42" and with "%08d" is "-0000042".
    const bool zeroPad = zero && !s.leftAlign && s.precision < 0;
    using Ch = CharOf<Out>;
    if (!s.leftAlign && !zeroPad)
        Pad(out, pad, Ch(' '));
    AppendAscii(out, prefix, static_cast<std::size_t>(prefixLength));
    if (zeroPad)
        Pad(out, pad, Ch('0'));
    Pad(out, static_cast<std::size_t>(shown - count), Ch('0'));
    char forwards[24];
    for (int i = 0; i < count; ++i)
        forwards[i] = digits[count - 1 - i];
    AppendAscii(out, forwards, static_cast<std::size_t>(count));
    if (s.leftAlign)
        Pad(out, pad, Ch(' '));
}

// Reduces the argument to raw bits and a byte size, then lets the conversion letter decide whether
// those bits are signed. Characters and pointers are accepted too and print as numbers.
template <class Out>
void AppendInteger(Out& out, const Spec& s, const FormatArg& a)
{
    unsigned long long bits;
    int size;
    switch (a.kind) {
    case FormatArg::Kind::Signed:
    case FormatArg::Kind::NarrowChar:
        bits = static_cast<unsigned long long>(a.i);
        size = a.size;
        break;
    case FormatArg::Kind::Unsigned:
    case FormatArg::Kind::WideChar:
        bits = a.u;
        size = a.size;
        break;
    case FormatArg::Kind::Pointer:
        bits = reinterpret_cast<std::uintptr_t>(a.p);
        size = sizeof(void*);
        break;
    default:
        PLATFORM_ASSERT(!"integer conversion takes an integer argument", kFile);
    }
    // Types narrower than int arrive promoted to int, as through C varargs; "h" and
    // "hh" then cut the value to 16 or 8 bits as printf does.
    if (size < 4) {
        // The value is widened by its own signedness, not by the conversion's. A one-byte signed
        // -1 prints as "ffffffff" with "%x", and a one-byte unsigned 200 prints as 200 with "%d",
        // not as -56.
        bits = static_cast<unsigned long long>(a.kind == FormatArg::Kind::Signed ||
                                                       a.kind == FormatArg::Kind::NarrowChar
                                                   ? SignExtend(bits, size)
                                                   : static_cast<long long>(MaskToSize(bits, size)));
        size = 4;
    }
    // Must come after the promotion above, which sets the size to 4 and would undo the cut. With
    // "%hd", 70000 keeps its low 16 bits and prints 4464.
    if (s.shortCount == 1)
        size = 2;
    else if (s.shortCount >= 2)
        size = 1;
    if (s.conv == 'd' || s.conv == 'i') {
        const long long value = SignExtend(bits, size);
        const bool negative = value < 0;
        // The magnitude is computed by unsigned subtraction, because negating the smallest long
        // long would overflow. For that value the result is 9223372036854775808.
        AppendIntegerText(out, s, negative,
                          negative ? 0ULL - static_cast<unsigned long long>(value)
                                   : static_cast<unsigned long long>(value));
    } else {
        AppendIntegerText(out, s, false, MaskToSize(bits, size));
    }
}

template <class Out>
void AppendFloat(Out& out, const Spec& s, const FormatArg& a)
{
    PLATFORM_ASSERT(a.kind == FormatArg::Kind::Float && "floating conversion takes a floating argument",
                    kFile);
    // The common "%f", "%.2f" and "%8.3f" of finite values come from to_chars, whose
    // fixed form with a precision is exactly rounded as glibc's is; flags other than
    // "-" and other forms go through snprintf.
    if ((s.conv == 'f' || s.conv == 'F') && std::isfinite(a.f) &&
        (s.nFlags == 0 || (s.nFlags == 1 && s.leftAlign))) {
        const int precision = s.precision >= 0 ? s.precision : 6;
        // Holds a sign, a point, 60 decimals and up to 66 digits before the point. A larger value
        // makes to_chars fail, and a precision above 60 is given the same error without trying;
        // both then take the snprintf path below.
        char local[128];
        const std::to_chars_result done =
            precision <= 60
                ? std::to_chars(local, local + sizeof local, a.f, std::chars_format::fixed, precision)
                : std::to_chars_result{nullptr, std::errc::value_too_large};
        if (done.ec == std::errc()) {
            using Ch = CharOf<Out>;
            // to_chars knows no width, so padding is done here. 3.14159 with "%8.3f" gives
            // "3.142", so n is 5 and three blanks go in front.
            const std::size_t n = static_cast<std::size_t>(done.ptr - local);
            const std::size_t width = s.width > 0 ? static_cast<std::size_t>(s.width) : 0;
            const std::size_t pad = width > n ? width - n : 0;
            if (!s.leftAlign)
                Pad(out, pad, Ch(' '));
            AppendAscii(out, local, n);
            if (s.leftAlign)
                Pad(out, pad, Ch(' '));
            return;
        }
    }
    // Reached for exponent, general and hexadecimal forms, for infinities and NaN, for flags other
    // than a single "-", and for text too long for the buffer above. Here snprintf applies width
    // and flags itself, so nothing is padded afterwards.
    char spec[40];
    CSpec(spec, s, "", s.conv);
    AppendNumber(out, spec, a.f);
}

// Shared by text, characters and pointers. The width is a minimum counted in output units: longer
// text is never cut, and padding is always blanks, even with the "0" flag.
template <class Out, class Ch>
void AppendPadded(Out& out, const Spec& s, const Ch* text, std::size_t n)
{
    std::size_t width = s.width > 0 ? static_cast<std::size_t>(s.width) : 0;
    std::size_t pad = width > n ? width - n : 0;
    if (!s.leftAlign)
        Pad(out, pad, Ch(' '));
    out.append(text, n);
    if (s.leftAlign)
        Pad(out, pad, Ch(' '));
}

// Length of a text argument after the precision is applied. A length of -1 means the text ends at
// a zero; any other length is trusted and the text is not scanned.
template <class T>
std::size_t BoundedLength(const T* s, std::size_t length, int precision)
{
    std::size_t limit = precision >= 0 ? static_cast<std::size_t>(precision) : static_cast<std::size_t>(-1);
    if (length != static_cast<std::size_t>(-1))
        return length < limit ? length : limit;
    std::size_t n = 0;
    // The limit is tested before the unit is read, so "%.3s" reads at most three units and works
    // on an array without a terminating zero.
    while (n < limit && s[n])
        ++n;
    return n;
}

// The argument's kind alone decides between narrow and wide, so 's' and 'S' act alike here and
// length prefixes change nothing. A null pointer prints "(null)", which the precision can shorten:
// "%.3s" gives "(nu".
template <class Out>
void AppendText(Out& out, const Spec& s, const FormatArg& a)
{
    using Ch = CharOf<Out>;
    static const char kNull[] = "(null)";
    // Owns the text when it has to be converted. `text` may point into it, so it must live until
    // AppendPadded has run; when the widths match it stays empty and the caller's text is used
    // directly.
    std::basic_string<Ch> converted;
    const Ch* text = nullptr;
    std::size_t n = 0;

    auto fromNarrow = [&](const char* p, std::size_t len) {
        if constexpr (std::is_same_v<Ch, char>) {
            text = p;
            n = len;
        } else {
            converted.reserve(len);
            for (std::size_t i = 0; i < len; ++i)
                converted.push_back(AnsiToWide(static_cast<unsigned char>(p[i])));
            text = converted.data();
            n = converted.size();
        }
    };
    // The precision has already been applied, in source units, while the width is applied later to
    // the converted text. The two can count differently when Encode yields more or fewer bytes
    // than there were wide units.
    auto fromWide = [&](const char16_t* p, std::size_t len) {
        if constexpr (std::is_same_v<Ch, char16_t>) {
            text = p;
            n = len;
        } else {
            converted = Encode(kCpAcp, std::u16string_view(p, len));
            text = converted.data();
            n = converted.size();
        }
    };

    switch (a.kind) {
    case FormatArg::Kind::NarrowText:
        if (a.s)
            fromNarrow(a.s, BoundedLength(a.s, a.length, s.precision));
        else
            fromNarrow(kNull, BoundedLength(kNull, static_cast<std::size_t>(-1), s.precision));
        break;
    case FormatArg::Kind::WideText:
        if (a.ws)
            fromWide(a.ws, BoundedLength(a.ws, a.length, s.precision));
        else
            fromNarrow(kNull, BoundedLength(kNull, static_cast<std::size_t>(-1), s.precision));
        break;
    case FormatArg::Kind::Pointer:
        PLATFORM_ASSERT(a.p == nullptr && "string conversion takes text", kFile);
        fromNarrow(kNull, BoundedLength(kNull, static_cast<std::size_t>(-1), s.precision));
        break;
    default:
        PLATFORM_ASSERT(!"string conversion takes text", kFile);
    }
    AppendPadded(out, s, text, n);
}

// 'c' of the format's own width, 'C' of the other one (a narrow format's "%lc" is
// wide, a wide format's "%hc" narrow). The argument's own type wins for characters.
template <class Out>
void AppendChar(Out& out, const Spec& s, const FormatArg& a, bool otherWidth)
{
    using Ch = CharOf<Out>;
    Ch c;
    switch (a.kind) {
    case FormatArg::Kind::NarrowChar:
        if constexpr (std::is_same_v<Ch, char>)
            c = static_cast<char>(a.i);
        else
            c = AnsiToWide(static_cast<unsigned char>(a.i));
        break;
    case FormatArg::Kind::WideChar:
        if constexpr (std::is_same_v<Ch, char>)
            c = WideToAnsi(static_cast<char16_t>(a.u));
        else
            c = static_cast<char16_t>(a.u);
        break;
    case FormatArg::Kind::Signed:
    case FormatArg::Kind::Unsigned: {
        unsigned long long v = a.kind == FormatArg::Kind::Signed ? static_cast<unsigned long long>(a.i) : a.u;
        // Only integer arguments need this, as they carry no character width of their own. In a
        // narrow format, 0x141 with "%c" is cut to 0x41 and gives "A", while "%lc" keeps 16 bits
        // and converts them with WideToAnsi.
        bool narrowValue = std::is_same_v<Ch, char> != otherWidth;
        if (narrowValue) {
            unsigned char b = static_cast<unsigned char>(v);
            if constexpr (std::is_same_v<Ch, char>)
                c = static_cast<char>(b);
            else
                c = AnsiToWide(b);
        } else {
            char16_t w = static_cast<char16_t>(v);
            if constexpr (std::is_same_v<Ch, char>)
                c = WideToAnsi(w);
            else
                c = w;
        }
        break;
    }
    default:
        PLATFORM_ASSERT(!"character conversion takes a character", kFile);
    }
    // The length is given as 1, so a zero character is written as a real unit and does not end the
    // text.
    AppendPadded(out, s, &c, 1);
}

// Prints 16 uppercase hexadecimal digits without "0x", whatever the platform's pointer size;
// 0x1234 gives "0000000000001234". Of the Spec only the width and left alignment have an effect,
// and a null pointer is all zeros.
template <class Out>
void AppendPointer(Out& out, const Spec& s, const FormatArg& a)
{
    using Ch = CharOf<Out>;
    unsigned long long v;
    if (a.kind == FormatArg::Kind::Pointer)
        v = reinterpret_cast<std::uintptr_t>(a.p);
    else if (a.kind == FormatArg::Kind::Unsigned || a.kind == FormatArg::Kind::Signed)
        v = MaskToSize(a.u, a.size);
    else
        PLATFORM_ASSERT(!"pointer conversion takes a pointer", kFile);
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llX", v);
    Ch wide[16];
    for (int i = 0; i < 16; ++i)
        wide[i] = static_cast<Ch>(digits[i]);
    AppendPadded(out, s, wide, 16);
}

// The parser. Each pass of the loop copies a run of plain text or handles one conversion in the
// order flags, width, precision, length, letter. f then stands on the first unit not yet used, and
// the terminating zero is never stepped over.
template <class Out, class Ch>
void FormatImpl(Out& out, const Ch* f, FormatArgs args)
{
    if (!f)
        return;
    std::size_t argIndex = 0;
    while (*f) {
        if (*f != Ch('%')) {
            const Ch* start = f;
            while (*f && *f != Ch('%'))
                ++f;
            out.append(start, static_cast<std::size_t>(f - start));
            continue;
        }
        const Ch* specStart = f++;
        // Only an adjacent pair counts as an escaped percent sign. "%5%" is parsed as a
        // conversion, reaches the default case and is copied unchanged.
        if (*f == Ch('%')) {
            out.push_back(Ch('%'));
            ++f;
            continue;
        }
        Spec s;
        // Takes every leading '0' as a flag, so the width loop starts at a nonzero digit: "%08x"
        // is the flag "0" and width 8.
        for (;; ++f) {
            Ch c = *f;
            if (c == Ch('-') || c == Ch('+') || c == Ch(' ') || c == Ch('#') || c == Ch('0')) {
                if (c == Ch('-'))
                    s.leftAlign = true;
                if (s.nFlags < 5)
                    s.flags[s.nFlags++] = static_cast<char>(c);
            } else {
                break;
            }
        }
        if (*f == Ch('*')) {
            ++f;
            int w = IntArg(args, argIndex);
            // A negative '*' width means left alignment, as in C: -6 with 42 gives "42" and four
            // blanks. The '-' is also added to the flags because the snprintf path sees only
            // those, not leftAlign.
            if (w < 0) {
                s.leftAlign = true;
                if (s.nFlags < 5)
                    s.flags[s.nFlags++] = '-';
                w = -w;
            }
            s.width = w;
        } else {
            int w = -1;
            while (*f >= Ch('0') && *f <= Ch('9')) {
                // Capping after each digit keeps the next step within int, however many digits the
                // format has: the largest value before the cap is 10485769.
                w = (w < 0 ? 0 : w) * 10 + static_cast<int>(*f - Ch('0'));
                if (w > (1 << 20))
                    w = 1 << 20;
                ++f;
            }
            s.width = w;
        }
        if (*f == Ch('.')) {
            ++f;
            if (*f == Ch('*')) {
                ++f;
                int p = IntArg(args, argIndex);
                // A negative '*' precision counts as not given, as in C, so "%.*f" with -1 prints
                // six decimals.
                s.precision = p < 0 ? -1 : p;
            } else {
                // A '.' without digits means precision 0, hence the start at 0 where the width
                // starts at -1.
                int p = 0;
                while (*f >= Ch('0') && *f <= Ch('9')) {
                    p = p * 10 + static_cast<int>(*f - Ch('0'));
                    if (p > (1 << 20))
                        p = 1 << 20;
                    ++f;
                }
                s.precision = p;
            }
        }
        // Length modifiers: accepted, never needed (the argument's type decides).
        for (;;) {
            Ch c = *f;
            if (c == Ch('h')) {
                s.hasShortPrefix = true;
                ++s.shortCount;
                ++f;
            } else if (c == Ch('l') || c == Ch('w')) {
                s.hasLongPrefix = true;
                ++f;
            } else if (c == Ch('L') || c == Ch('q') || c == Ch('j') || c == Ch('z') || c == Ch('t')) {
                ++f;
            } else if (c == Ch('I')) {
                ++f;
                // Accepts "I64" and "I32" as well as a plain "I". f[1] is read only after f[0]
                // matched a digit, so the test cannot pass the end of the format.
                if ((f[0] == Ch('6') && f[1] == Ch('4')) || (f[0] == Ch('3') && f[1] == Ch('2')))
                    f += 2;
            } else {
                break;
            }
        }
        Ch conv = *f;
        if (conv == 0) { // a lone '%' at the end stays as it is
            out.append(specStart, static_cast<std::size_t>(f - specStart));
            break;
        }
        ++f;
        // The cast may drop bits of a wide character. The switch below therefore tests the full
        // conv, and s.conv is read only in cases where conv was one of the listed ASCII letters.
        s.conv = static_cast<char>(conv);
        constexpr bool narrowFormat = std::is_same_v<Ch, char>;
        switch (conv) {
        case 'd':
        case 'i':
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            AppendInteger(out, s, NextArg(args, argIndex));
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            AppendFloat(out, s, NextArg(args, argIndex));
            break;
        case 's':
        case 'S':
            AppendText(out, s, NextArg(args, argIndex));
            break;
        case 'c':
        case 'C': {
            // "h" makes the value narrow, "l"/"w" wide; otherwise 'c' is the format's
            // own width and 'C' the other one.
            bool valueNarrow = s.hasShortPrefix    ? true
                               : s.hasLongPrefix   ? false
                               : (conv == Ch('c')) ? narrowFormat
                                                   : !narrowFormat;
            // AppendChar wants to know whether the width differs from the format's own, not
            // whether it is narrow. "%hc" in a char16_t format gives valueNarrow true and
            // narrowFormat false, so it passes true.
            AppendChar(out, s, NextArg(args, argIndex), valueNarrow != narrowFormat);
            break;
        }
        case 'p':
            AppendPointer(out, s, NextArg(args, argIndex));
            break;
        case 'n':
            PLATFORM_ASSERT(!"%n is not supported", kFile);
            break;
        // No value argument is used up here, but a '*' in the same conversion has already taken
        // its own.
        default: // an unknown conversion is copied as it stands
            out.append(specStart, static_cast<std::size_t>(f - specStart));
            break;
        }
    }
}

template <class Ch>
std::size_t FormatToImpl(Ch* buffer, std::size_t room, const Ch* format, FormatArgs args)
{
    // Written straight into the buffer unless the format or a text argument lies in
    // it: that text would be overwritten while it is read.
    const auto inBuffer = [&](const void* p) {
        // Addresses are compared as integers, since ordering pointers into unrelated objects is
        // unspecified. With a null buffer or a room of 0 nothing counts as inside, and nothing is
        // written either.
        const auto start = reinterpret_cast<std::uintptr_t>(buffer), at = reinterpret_cast<std::uintptr_t>(p);
        return buffer && p && at >= start && (at - start) / sizeof(Ch) < room;
    };
    bool overlap = inBuffer(format);
    for (const FormatArg& a : args)
        overlap |= (a.kind == FormatArg::Kind::NarrowText && inBuffer(a.s)) ||
                   (a.kind == FormatArg::Kind::WideText && inBuffer(a.ws));
    if (overlap) {
        // The whole text is built apart first, so the buffer is touched only after the last read
        // from the format and arguments. This allows calls that pass the buffer's own content as
        // an argument, at the price of a string.
        std::basic_string<Ch> text;
        FormatImpl(text, format, args);
        BufferOut<Ch> out(buffer, room);
        out.append(text.data(), text.size());
        return out.Finish();
    }
    BufferOut<Ch> out(buffer, room);
    FormatImpl(out, format, args);
    return out.Finish();
}

} // namespace

// Returns the length of the whole text without the terminating zero, even if it was cut. A null
// buffer or a room of 0 just measures; a null format gives an empty text and 0.
std::size_t FormatTo(char* buffer, std::size_t room, const char* format, FormatArgs args)
{
    return FormatToImpl(buffer, room, format, args);
}

std::size_t FormatTo(char16_t* buffer, std::size_t room, const char16_t* format, FormatArgs args)
{
    return FormatToImpl(buffer, room, format, args);
}

// Adds to what `out` already holds and leaves it unchanged for a null format. There is no overlap
// check as in FormatTo, so the format and text arguments must not lie in `out`, whose storage can
// move as it grows.
void FormatAppend(std::string& out, const char* format, FormatArgs args)
{
    FormatImpl(out, format, args);
}

void FormatAppend(std::u16string& out, const char16_t* format, FormatArgs args)
{
    FormatImpl(out, format, args);
}

} // namespace platform
