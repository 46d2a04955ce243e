// The conversion rules: what each pair of payload types computes. Convert2<To, From>
// exists for exactly the pairs of the matrix below and never raises for its input
// (but for an interface pointer whose object refuses IUnknown):
//
//   | from \ to           | strings | integers | float, double | bool | DateTime |
//   |---------------------|---------|----------|---------------|------|----------|
//   | strings (1, 2)      | yes     | yes      | yes           | yes  | yes      |
//   | integers (3 to 10)  | yes     | yes      | yes           | yes  | -        |
//   | float, double       | yes     | yes      | yes           | -    | -        |
//   | bool                | yes     | yes      | -             | yes  | -        |
//   | DateTime            | yes     | -        | -             | -    | yes      |
//
// Byte arrays convert to the two strings and to iterators over their bytes; pointers
// to their base pointer and its const form.
//
// Numbers wrap or truncate: integers take the low bits of the source (sign- or
// zero-extended by the source's signedness when wider); floating point truncates
// toward zero to 64 bits first. Texts read numbers in the system's syntax
// (Textura_NumberText.h: "0x1F" is 31, "017" is 15, "2r101" is 5, no "+", no
// exponent) and print them in decimal, floating point with six truncated decimals.
// Text that does not read gives 0, false or the empty date-time.
#pragma once

#include "ZEPT_TypeNames.h"

#include <Holdwell_Errors.h>
#include <Textura_NumberText.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace ZEPT {

using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;
using ByteArray = vosk::ArrayT<unsigned char>;

// The scalar types numbered 1 to 14 in the order every conversion class answers them.
template <class T>
inline constexpr int kScalarKind = 0;
template <>
inline constexpr int kScalarKind<StringA> = 1;
template <>
inline constexpr int kScalarKind<StringW> = 2;
template <>
inline constexpr int kScalarKind<signed char> = 3;
template <>
inline constexpr int kScalarKind<unsigned char> = 4;
template <>
inline constexpr int kScalarKind<short> = 5;
template <>
inline constexpr int kScalarKind<unsigned short> = 6;
template <>
inline constexpr int kScalarKind<int> = 7;
template <>
inline constexpr int kScalarKind<unsigned int> = 8;
template <>
inline constexpr int kScalarKind<long long> = 9;
template <>
inline constexpr int kScalarKind<unsigned long long> = 10;
template <>
inline constexpr int kScalarKind<float> = 11;
template <>
inline constexpr int kScalarKind<double> = 12;
template <>
inline constexpr int kScalarKind<bool> = 13;
template <>
inline constexpr int kScalarKind<Chronel::DateTime> = 14;

template <class T>
concept ScalarType = kScalarKind<T>
!= 0;
template <class T>
concept TextType = kScalarKind<T>
== 1 || kScalarKind<T> == 2;
template <class T>
concept IntegerType = kScalarKind<T>
>= 3 && kScalarKind<T> <= 10;
template <class T>
concept FloatType = kScalarKind<T>
== 11 || kScalarKind<T> == 12;
template <class T>
concept NumberType = IntegerType<T> || FloatType<T>;

// The pairs of the matrix among the scalar types.
template <class To, class From>
inline constexpr bool kScalarConverts = ScalarType<To>&& ScalarType<From> &&
                                        (TextType<From> || TextType<To> || std::is_same_v<To, From> ||
                                         (NumberType<From> && NumberType<To>) ||
                                         (IntegerType<From> && std::is_same_v<To, bool>) ||
                                         (std::is_same_v<From, bool> && IntegerType<To>));

namespace Private {

// The user's date-time texts read in the user's default locale; text that does not
// read (and whatever follows a date-time) leaves the empty date-time.
void ReadDateTimeText(Chronel::DateTime& target, const Textura::LightStringT<char>& text);
void ReadDateTimeText(Chronel::DateTime& target, const Textura::LightStringT<char16_t>& text);

// Truncation toward zero into 64 bits, then the low bits. Beyond the 64-bit range the
// result saturates and NaN gives 0 (the plain conversion would be undefined there).
template <class To, class F>
To TruncateFloat(F value)
{
    const double d = static_cast<double>(value);
    if (std::isnan(d))
        return To(0);
    if constexpr (std::is_same_v<To, unsigned long long>) {
        if (d >= 18446744073709551616.0)
            return std::numeric_limits<unsigned long long>::max();
        if (d >= 0)
            return static_cast<unsigned long long>(d);
    }
    long long wide;
    if (d >= 9223372036854775808.0)
        wide = std::numeric_limits<long long>::max();
    else if (d < -9223372036854775808.0)
        wide = std::numeric_limits<long long>::min();
    else
        wide = static_cast<long long>(d);
    return static_cast<To>(wide);
}

// The signed type of an integer's width: text is read in it, unsigned targets keep
// its bits.
template <class T>
using SignedOf = std::conditional_t<sizeof(T) == 1, signed char, std::make_signed_t<T>>;

// The common case of a text that is nothing but a decimal number without leading
// zero ("-" allowed), or a lone "0": read here, in the reader's arithmetic. False
// for any other text, which then goes to the reader. ("0" is 0 in every syntax the
// reader takes; only a zero with digits after it is a prefix.)
template <class S, class C>
[[gnu::always_inline]] inline bool ReadPlainDecimal(S& value, const C* p, int n)
{
    using U = std::make_unsigned_t<S>;
    const C* end = p + n;
    const bool negative = p != end && *p == C('-');
    if (negative)
        ++p;
    if (p == end || *p < C('1') || *p > C('9')) {
        if (p == end || *p != C('0') || end - p != 1)
            return false;
        value = 0;
        return true;
    }
    U accumulated = 0;
    if constexpr (sizeof(C) == 2) {
        // Four UTF-16 digits at a time, as the lanes of one 64-bit word (the first
        // digit in the low lane): all of them digits when no lane's unit minus '0'
        // nor its unit plus 0x46 reaches 0x80; then pairs, then the four, combined
        // inside the lanes.
        for (; end - p >= 4; p += 4) {
            std::uint64_t units;
            std::memcpy(&units, p, sizeof units);
            const std::uint64_t digits = units - 0x0030003000300030u;
            if (((digits | (units + 0x0046004600460046u)) & 0xFF80FF80FF80FF80u) != 0)
                return false;
            const std::uint64_t pairs = (digits * 10 + (digits >> 16)) & 0x0000FFFF0000FFFFu;
            const auto four = static_cast<U>((pairs * 100 + (pairs >> 32)) & 0xFFFFu);
            accumulated = static_cast<U>(accumulated * 10000u + four);
        }
    }
    for (; p != end; ++p) {
        if (*p < C('0') || *p > C('9'))
            return false;
        accumulated = static_cast<U>(accumulated * 10u + static_cast<U>(*p - C('0')));
    }
    value = static_cast<S>(negative ? static_cast<U>(U(0) - accumulated) : accumulated);
    return true;
}

// Text in any syntax the reader takes.
template <class C, class To>
[[gnu::noinline]] void ReadTextByReader(To& target, const Textura::StringT<C>& text)
{
    Textura::StringIteratorT<C> it(text.c_str(), text.Length());
    if constexpr (IntegerType<To>) {
        SignedOf<To> value = 0;
        if (!it._GetInt(value, 0))
            value = 0;
        target = static_cast<To>(value);
    } else if constexpr (FloatType<To>) {
        To value = 0;
        if (!it._GetFloat(value))
            value = 0;
        target = value;
    } else if constexpr (std::is_same_v<To, bool>) {
        bool value = false;
        if (!it.GetBool(value))
            value = false;
        target = value;
    } else {
        static_assert(std::is_same_v<To, Chronel::DateTime>);
        ReadDateTimeText(target, text);
    }
}

// A plain decimal number is read in place; everything else by the reader.
template <class C, class To>
[[gnu::always_inline]] inline void ReadText(To& target, const Textura::StringT<C>& text)
{
    if constexpr (IntegerType<To>) {
        SignedOf<To> value = 0;
        if (ReadPlainDecimal(value, text.c_str(), text.Length())) {
            target = static_cast<To>(value);
            return;
        }
    }
    ReadTextByReader(target, text);
}

template <class C, class From>
void WriteText(Textura::StringT<C>& target, const From& value)
{
    if constexpr (std::is_same_v<From, signed char> || std::is_same_v<From, unsigned char>)
        target.FromInt(static_cast<int>(value), 10, true);
    else if constexpr (IntegerType<From>)
        target.FromInt(value, 10, true);
    else if constexpr (FloatType<From>)
        target.FromFloat(value, 6);
    else if constexpr (std::is_same_v<From, bool>)
        target.FromBool(value);
    else if constexpr (std::is_same_v<C, char>)
        target = value.ToStringA(1024);
    else
        target = value.ToStringW(1024);
}

template <class To, class From>
void ApplyScalar(To& target, const From& source)
{
    if constexpr (std::is_same_v<To, From>)
        target = source;
    else if constexpr (TextType<From> && TextType<To>)
        target = To(source); // through the ANSI code page
    else if constexpr (TextType<From>)
        ReadText(target, source);
    else if constexpr (TextType<To>)
        WriteText(target, source);
    else if constexpr (std::is_same_v<To, bool>)
        target = source != 0;
    else if constexpr (std::is_same_v<From, bool>)
        target = static_cast<To>(source ? 1 : 0);
    else if constexpr (FloatType<From> && IntegerType<To>)
        target = TruncateFloat<To>(source);
    else if constexpr (std::is_same_v<To, float> && std::is_same_v<From, double>)
        target = std::isfinite(source) && std::fabs(source) > std::numeric_limits<float>::max()
                     ? std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(source))
                     : static_cast<float>(source);
    else
        target = static_cast<To>(source); // integers wrap; integers to floating point round
}

// Elements of the byte iterators: the byte, its bits as signed char, or a new value.
template <class E>
E ByteElement(unsigned char byte);

} // namespace Private

// The rule of one pair. CanConvert answers true for every pair of the matrix;
// ConvertDynamic and ConvertSafe compute the same result. The traits let an
// iterator adapter convert each element.
template <class To, class From>
struct Convert2
{
    static_assert(kScalarConverts<To, From>, "the pair does not convert");

    static bool CanConvert(const From&) { return true; }
    static void ConvertDynamic(To& target, const From& source) { Private::ApplyScalar(target, source); }
    static void ConvertSafe(To& target, const From& source) { Private::ApplyScalar(target, source); }

    struct DynamicIteratorAdapterTraits
    {
        static To Convert(const From& source)
        {
            To target{};
            ConvertDynamic(target, source);
            return target;
        }
    };
    struct SafeIteratorAdapterTraits
    {
        static To Convert(const From& source)
        {
            To target{};
            ConvertSafe(target, source);
            return target;
        }
    };
};

// Byte arrays as text: the bytes themselves as narrow characters (zeros included),
// or pairs of bytes, low byte first, as UTF-16 units (an odd last byte is dropped).
template <class C>
struct Convert2<Textura::StringT<C>, ByteArray>
{
    static bool CanConvert(const ByteArray&) { return true; }
    static void ConvertDynamic(Textura::StringT<C>& target, const ByteArray& source)
    {
        Apply(target, source);
    }
    static void ConvertSafe(Textura::StringT<C>& target, const ByteArray& source) { Apply(target, source); }

private:
    static void Apply(Textura::StringT<C>& target, const ByteArray& source)
    {
        const unsigned char* bytes = source.GetData();
        const int count = source.Count() / static_cast<int>(sizeof(C));
        Textura::StringT<C> text;
        text.Alloc(count);
        C* chars = text.str();
        for (int i = 0; i < count; ++i) {
            if constexpr (sizeof(C) == 1)
                chars[i] = static_cast<C>(bytes[i]);
            else
                chars[i] = static_cast<C>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        }
        target = static_cast<Textura::StringT<C>&&>(text);
    }
};

// Byte arrays as iterators over their own bytes (no copy: the array must outlive
// the iterator), for the elements signed char, unsigned char and VariantValue.
template <class E>
struct Convert2<vosk::IteratorT_<E>, ByteArray>
{
    template <bool Safe>
    struct ElementTraits
    {
        static E Convert(const unsigned char& byte) { return Private::ByteElement<E>(byte); }
    };
    using DynamicIteratorAdapterTraits = ElementTraits<false>;
    using SafeIteratorAdapterTraits = ElementTraits<true>;

    // Every element converts, so every array does.
    static bool CanConvert(const ByteArray&) { return true; }
    static void ConvertDynamic(vosk::IteratorT_<E>& target, const ByteArray& source)
    {
        Apply<DynamicIteratorAdapterTraits>(target, source);
    }
    static void ConvertSafe(vosk::IteratorT_<E>& target, const ByteArray& source)
    {
        Apply<SafeIteratorAdapterTraits>(target, source);
    }

private:
    template <class Traits>
    static void Apply(vosk::IteratorT_<E>& target, const ByteArray& source)
    {
        using Adapter = vosk::IteratorAdapterT<vosk::ArrayIteratorT<unsigned char>, E, Traits>;
        const Adapter adapter{vosk::ArrayIteratorT<unsigned char>(&source)};
        target = vosk::IteratorT_<E>(adapter.CreateIteratorClone());
    }
};

namespace Private {

// The base pointer that each pointer payload converts to (and its const form).
template <class P>
struct BasePointerOf;
template <class I>
struct BasePointerOf<Holdwell::CoPtr<I>>
{
    using Type = Holdwell::CoPtr<IUnknown>;
    using ConstType = Holdwell::CoPtrC<IUnknown>;
};
template <class I>
struct BasePointerOf<Holdwell::CoPtrC<I>>
{
    using Type = Holdwell::CoPtrC<IUnknown>;
    using ConstType = Holdwell::CoPtrC<IUnknown>;
};
template <class T>
struct BasePointerOf<Holdwell::AutoPtr<T>>
{
    using Type = Holdwell::AutoPtr<Holdwell::RefObjectBase>;
    using ConstType = Holdwell::AutoPtrC<Holdwell::RefObjectBase>;
};
template <class T>
struct BasePointerOf<Holdwell::AutoPtrC<T>>
{
    using Type = Holdwell::AutoPtrC<Holdwell::RefObjectBase>;
    using ConstType = Holdwell::AutoPtrC<Holdwell::RefObjectBase>;
};
template <class T>
struct BasePointerOf<Holdwell::RefPtr<T>>
{
    using Type = Holdwell::RefPtr<Holdwell::RefCounted>;
    using ConstType = Holdwell::RefPtrC<Holdwell::RefCounted>;
};

template <class P>
concept PointerType = requires
{
    typename BasePointerOf<P>::Type;
};

template <class P>
concept InterfacePointer = std::is_same_v<typename BasePointerOf<P>::ConstType, Holdwell::CoPtrC<IUnknown>>;

} // namespace Private

// A pointer payload as its base pointer: the same object, counted by the target.
// Interfaces are asked for IUnknown; a refusal raises the failed-cast error.
template <class To, class From>
requires Private::PointerType<From> &&
    (std::is_same_v<To, typename Private::BasePointerOf<From>::Type> ||
     std::is_same_v<To, typename Private::BasePointerOf<From>::ConstType>)struct Convert2<To, From>
{
    static bool CanConvert(const From&) { return true; }
    static void ConvertDynamic(To& target, const From& source) { Apply(target, source); }
    static void ConvertSafe(To& target, const From& source) { Apply(target, source); }

private:
    static void Apply(To& target, const From& source)
    {
        if constexpr (Private::InterfacePointer<From>) {
            target = nullptr;
            if (source.IsNull())
                return;
            void* unknown = nullptr;
            auto* object =
                const_cast<std::remove_const_t<std::remove_pointer_t<decltype(source.Get())>>*>(source.Get());
            if (object->QueryInterface(IID_IUnknown, &unknown) < 0 || !unknown)
                Holdwell::ThrowError_InvalidCast_(TypeNameT<From>::Get().c_str(),
                                                  TypeNameT<Holdwell::CoPtr<IUnknown>>::Get().c_str(),
                                                  "ZEPT_Convert2", __LINE__);
            target = To(static_cast<IUnknown*>(unknown));
        } else {
            target = To(source);
        }
    }
};

} // namespace ZEPT
