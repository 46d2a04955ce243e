#include "platform/format.h"

#include "platform/assert.h"
#include "platform/codepage.h"

#include <cstdio>
#include <cstring>

namespace platform {
namespace {

constexpr const char* kFile = "platform_format";

struct Spec
{
    char flags[6] = {};
    int nFlags = 0;
    bool leftAlign = false;
    int width = -1;
    int precision = -1;
    bool hasLongPrefix = false;  // l, ll, w: the "other width" marker for s/c in a narrow format
    bool hasShortPrefix = false; // h, hh
    int shortCount = 0;          // 1 for h, 2 for hh: the value is cut as printf does
    char conv = 0;
};

template <class Ch>
void AppendAscii(std::basic_string<Ch>& out, const char* s, std::size_t n)
{
    if constexpr (std::is_same_v<Ch, char>) {
        out.append(s, n);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(s[i])));
    }
}

template <class Ch>
void Pad(std::basic_string<Ch>& out, std::size_t count, Ch c)
{
    out.append(count, c);
}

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
    if (v > 1 << 20)
        v = 1 << 20; // a width or precision beyond this is a programming error; cap it
    if (v < -(1 << 20))
        v = -(1 << 20);
    return static_cast<int>(v);
}

// snprintf of one numeric conversion into `out`, with a stack buffer for the usual size.
template <class Ch, class V>
void AppendNumber(std::basic_string<Ch>& out, const char* spec, V value)
{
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

// Builds "%<flags><width>.<precision><length><conv>" for snprintf.
std::string CSpec(const Spec& s, const char* length, char conv)
{
    std::string c = "%";
    c.append(s.flags, s.nFlags);
    if (s.width >= 0)
        c += std::to_string(s.width);
    if (s.precision >= 0)
        c += "." + std::to_string(s.precision);
    c += length;
    c += conv;
    return c;
}

unsigned long long MaskToSize(unsigned long long v, int size)
{
    if (size <= 0 || size >= 8)
        return v;
    return v & ((1ull << (size * 8)) - 1);
}

long long SignExtend(unsigned long long v, int size)
{
    if (size <= 0 || size >= 8)
        return static_cast<long long>(v);
    int shift = 64 - size * 8;
    return static_cast<long long>(v << shift) >> shift;
}

template <class Ch>
void AppendInteger(std::basic_string<Ch>& out, const Spec& s, const FormatArg& a)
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
        bits = static_cast<unsigned long long>(a.kind == FormatArg::Kind::Signed ||
                                                       a.kind == FormatArg::Kind::NarrowChar
                                                   ? SignExtend(bits, size)
                                                   : static_cast<long long>(MaskToSize(bits, size)));
        size = 4;
    }
    if (s.shortCount == 1)
        size = 2;
    else if (s.shortCount >= 2)
        size = 1;
    if (s.conv == 'd' || s.conv == 'i')
        AppendNumber(out, CSpec(s, "ll", 'd').c_str(), SignExtend(bits, size));
    else
        AppendNumber(out, CSpec(s, "ll", s.conv).c_str(), MaskToSize(bits, size));
}

template <class Ch>
void AppendFloat(std::basic_string<Ch>& out, const Spec& s, const FormatArg& a)
{
    PLATFORM_ASSERT(a.kind == FormatArg::Kind::Float && "floating conversion takes a floating argument",
                    kFile);
    AppendNumber(out, CSpec(s, "", s.conv).c_str(), a.f);
}

template <class Ch>
void AppendPadded(std::basic_string<Ch>& out, const Spec& s, const Ch* text, std::size_t n)
{
    std::size_t width = s.width > 0 ? static_cast<std::size_t>(s.width) : 0;
    std::size_t pad = width > n ? width - n : 0;
    if (!s.leftAlign)
        Pad(out, pad, Ch(' '));
    out.append(text, n);
    if (s.leftAlign)
        Pad(out, pad, Ch(' '));
}

template <class T>
std::size_t BoundedLength(const T* s, std::size_t length, int precision)
{
    std::size_t limit = precision >= 0 ? static_cast<std::size_t>(precision) : static_cast<std::size_t>(-1);
    if (length != static_cast<std::size_t>(-1))
        return length < limit ? length : limit;
    std::size_t n = 0;
    while (n < limit && s[n])
        ++n;
    return n;
}

template <class Ch>
void AppendText(std::basic_string<Ch>& out, const Spec& s, const FormatArg& a)
{
    static const char kNull[] = "(null)";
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
template <class Ch>
void AppendChar(std::basic_string<Ch>& out, const Spec& s, const FormatArg& a, bool otherWidth)
{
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
    AppendPadded(out, s, &c, 1);
}

template <class Ch>
void AppendPointer(std::basic_string<Ch>& out, const Spec& s, const FormatArg& a)
{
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

template <class Ch>
void FormatImpl(std::basic_string<Ch>& out, const Ch* f, FormatArgs args)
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
        if (*f == Ch('%')) {
            out.push_back(Ch('%'));
            ++f;
            continue;
        }
        Spec s;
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
                s.precision = p < 0 ? -1 : p;
            } else {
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
            AppendChar(out, s, NextArg(args, argIndex), valueNarrow != narrowFormat);
            break;
        }
        case 'p':
            AppendPointer(out, s, NextArg(args, argIndex));
            break;
        case 'n':
            PLATFORM_ASSERT(!"%n is not supported", kFile);
            break;
        default: // an unknown conversion is copied as it stands
            out.append(specStart, static_cast<std::size_t>(f - specStart));
            break;
        }
    }
}

template <class Ch>
std::size_t FormatToImpl(Ch* buffer, std::size_t room, const Ch* format, FormatArgs args)
{
    std::basic_string<Ch> out;
    FormatImpl(out, format, args);
    if (buffer && room > 0) {
        std::size_t n = out.size() < room - 1 ? out.size() : room - 1;
        std::memcpy(buffer, out.data(), n * sizeof(Ch));
        buffer[n] = Ch(0);
    }
    return out.size();
}

} // namespace

std::size_t FormatTo(char* buffer, std::size_t room, const char* format, FormatArgs args)
{
    return FormatToImpl(buffer, room, format, args);
}

std::size_t FormatTo(char16_t* buffer, std::size_t room, const char16_t* format, FormatArgs args)
{
    return FormatToImpl(buffer, room, format, args);
}

void FormatAppend(std::string& out, const char* format, FormatArgs args)
{
    FormatImpl(out, format, args);
}

void FormatAppend(std::u16string& out, const char16_t* format, FormatArgs args)
{
    FormatImpl(out, format, args);
}

} // namespace platform
