// printf-style formatting for narrow (char) and wide (char16_t) text.
//
// The conversions follow the C library's printf with the conventions of the
// system's original platform:
//   - in a narrow format "%s" takes narrow text and "%S" wide text; in a wide
//     format the reverse. "%hs" is always narrow and "%ls"/"%ws" always wide.
//     Since the arguments carry their types, text of either width is accepted
//     for any string conversion and converted to the width of the output
//     (narrow text is Windows-1252; unmappable characters become '?').
//   - "%c"/"%C" likewise for single characters.
//   - the argument's own type decides the width of an integer; the length
//     modifiers h, hh, l, ll, L, q, j, z, t, w, I, I32 and I64 are accepted and
//     need not match it. "%u" or "%x" of a negative int shows its 32-bit pattern,
//     of a negative long long its 64-bit pattern.
//   - a null string prints "(null)".
//   - "%p" prints the address as 16 upper-case hex digits.
// A conversion whose argument does not fit (text for "%d", a number for "%s",
// too few arguments) or "%n" is an assertion, never undefined behaviour.
// Outside text must never be passed as the format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace platform {

// One packed argument. Build them with MakeFormatArg or the Format templates.
struct FormatArg
{
    enum class Kind : std::uint8_t
    {
        Signed,
        Unsigned,
        Float,
        NarrowChar,
        WideChar,
        NarrowText,
        WideText,
        Pointer
    };

    Kind kind;
    std::uint8_t size = 0;                             // byte size of an integer argument
    std::size_t length = static_cast<std::size_t>(-1); // text length, or -1: zero-terminated
    union
    {
        long long i;
        unsigned long long u;
        double f;
        const char* s;
        const char16_t* ws;
        const void* p;
    };
};

using FormatArgs = std::span<const FormatArg>;

// Customisation point: a library may specialise FormatArgTraits<T> for its own
// string types with a static `FormatArg Make(const T&)`.
template <class T, class = void>
struct FormatArgTraits;

template <class T>
struct FormatArgTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, char> &&
                                           !std::is_same_v<T, char16_t> && !std::is_same_v<T, bool>>>
{
    static FormatArg Make(T v)
    {
        FormatArg a;
        a.size = sizeof(T);
        if constexpr (std::is_signed_v<T>) {
            a.kind = FormatArg::Kind::Signed;
            a.i = v;
        } else {
            a.kind = FormatArg::Kind::Unsigned;
            a.u = v;
        }
        return a;
    }
};

template <>
struct FormatArgTraits<bool>
{
    static FormatArg Make(bool v) { return FormatArgTraits<int>::Make(v ? 1 : 0); }
};

template <class T>
struct FormatArgTraits<T, std::enable_if_t<std::is_enum_v<T>>>
{
    static FormatArg Make(T v)
    {
        return FormatArgTraits<std::underlying_type_t<T>>::Make(std::underlying_type_t<T>(v));
    }
};

template <class T>
struct FormatArgTraits<T, std::enable_if_t<std::is_floating_point_v<T>>>
{
    static FormatArg Make(T v)
    {
        FormatArg a;
        a.kind = FormatArg::Kind::Float;
        a.size = sizeof(T);
        a.f = static_cast<double>(v);
        return a;
    }
};

template <>
struct FormatArgTraits<char>
{
    static FormatArg Make(char c)
    {
        FormatArg a;
        a.kind = FormatArg::Kind::NarrowChar;
        a.size = 1;
        a.u = static_cast<unsigned char>(c);
        return a;
    }
};

template <>
struct FormatArgTraits<char16_t>
{
    static FormatArg Make(char16_t c)
    {
        FormatArg a;
        a.kind = FormatArg::Kind::WideChar;
        a.size = 2;
        a.u = c;
        return a;
    }
};

inline FormatArg MakeNarrowTextArg(const char* s, std::size_t length = static_cast<std::size_t>(-1))
{
    FormatArg a;
    a.kind = FormatArg::Kind::NarrowText;
    a.s = s;
    a.length = length;
    return a;
}

inline FormatArg MakeWideTextArg(const char16_t* s, std::size_t length = static_cast<std::size_t>(-1))
{
    FormatArg a;
    a.kind = FormatArg::Kind::WideText;
    a.ws = s;
    a.length = length;
    return a;
}

template <>
struct FormatArgTraits<const char*>
{
    static FormatArg Make(const char* s) { return MakeNarrowTextArg(s); }
};
template <>
struct FormatArgTraits<char*> : FormatArgTraits<const char*>
{};
template <>
struct FormatArgTraits<const char16_t*>
{
    static FormatArg Make(const char16_t* s) { return MakeWideTextArg(s); }
};
template <>
struct FormatArgTraits<char16_t*> : FormatArgTraits<const char16_t*>
{};
template <>
struct FormatArgTraits<std::string_view>
{
    static FormatArg Make(std::string_view s) { return MakeNarrowTextArg(s.data(), s.size()); }
};
template <>
struct FormatArgTraits<std::string> : FormatArgTraits<std::string_view>
{};
template <>
struct FormatArgTraits<std::u16string_view>
{
    static FormatArg Make(std::u16string_view s) { return MakeWideTextArg(s.data(), s.size()); }
};
template <>
struct FormatArgTraits<std::u16string> : FormatArgTraits<std::u16string_view>
{};
template <>
struct FormatArgTraits<std::nullptr_t>
{
    static FormatArg Make(std::nullptr_t)
    {
        FormatArg a;
        a.kind = FormatArg::Kind::Pointer;
        a.p = nullptr;
        return a;
    }
};
template <class T>
struct FormatArgTraits<T*, std::enable_if_t<!std::is_same_v<std::remove_cv_t<T>, char> &&
                                            !std::is_same_v<std::remove_cv_t<T>, char16_t>>>
{
    static FormatArg Make(T* p)
    {
        FormatArg a;
        a.kind = FormatArg::Kind::Pointer;
        a.p = p;
        return a;
    }
};

template <class T>
FormatArg MakeFormatArg(const T& v)
{
    using D = std::decay_t<T>;
    return FormatArgTraits<D>::Make(v);
}

// Formats into `buffer` of `room` characters. At most room - 1 characters are
// written, always followed by a terminator (nothing is written when room is 0).
// Returns the length of the whole formatted text, as C99 snprintf does.
std::size_t FormatTo(char* buffer, std::size_t room, const char* format, FormatArgs args);
std::size_t FormatTo(char16_t* buffer, std::size_t room, const char16_t* format, FormatArgs args);

// Appends the formatted text to `out`. A null format appends nothing.
void FormatAppend(std::string& out, const char* format, FormatArgs args);
void FormatAppend(std::u16string& out, const char16_t* format, FormatArgs args);

template <class... A>
std::string Format(const char* format, const A&... args)
{
    const FormatArg packed[sizeof...(A) + 1] = {MakeFormatArg(args)..., FormatArg{}};
    std::string out;
    FormatAppend(out, format, FormatArgs(packed, sizeof...(A)));
    return out;
}

template <class... A>
std::u16string Format(const char16_t* format, const A&... args)
{
    const FormatArg packed[sizeof...(A) + 1] = {MakeFormatArg(args)..., FormatArg{}};
    std::u16string out;
    FormatAppend(out, format, FormatArgs(packed, sizeof...(A)));
    return out;
}

// Packs arguments for the functions that take FormatArgs (where the original
// passed a va_list): `PackedFormatArgs p(args...); Fn(fmt, p.args());`
template <class... A>
class PackedFormatArgs
{
public:
    explicit PackedFormatArgs(const A&... args) : m_args{MakeFormatArg(args)..., FormatArg{}} {}
    FormatArgs args() const { return FormatArgs(m_args, sizeof...(A)); }

private:
    FormatArg m_args[sizeof...(A) + 1];
};

} // namespace platform
