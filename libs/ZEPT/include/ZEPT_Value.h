// Value<T>: the one implementation of IValue, for every payload type, and
// VariantValue (Value<IValuePtr>), which holds another value or none. With them the
// templates through which every library reads a value as a given type:
//
//   CanConvert<T>(source)      whether Convert<T> finds a conversion
//   Convert<T>(out, source)    the conversion, or ErrConvert / ErrConvertNullVariant
//   ConvertOrEmpty<P>(out, s)  pointer targets: empty where Convert would raise
//
// An empty source reads as the empty string or the empty byte array and converts to
// nothing else. Conversions are lenient (ZEPT_Convert2.h): only a pair that does
// not convert and an empty source raise.
//
// Payloads, with what GetCategory answers and how Compare orders them:
//
//   | payload                       | category | compare                         |
//   |-------------------------------|----------|---------------------------------|
//   | StringT<char>, StringT<char16_t> | 1     | StrCompare (linguistic)         |
//   | the eight integer types       | 2        | by value and signedness         |
//   | float, double                 | 3        | NaN on either side is less      |
//   | bool                          | 4        | false before true               |
//   | Chronel::DateTime             | 5        | by tick count                   |
//   | CoPtr<I>, CoPtrC<I>           | 7        | by the object's address         |
//   | AutoPtr<T>, AutoPtrC<T>       | 8        | by the object's address         |
//   | ArrayT<unsigned char>         | -1       | bytes, unsigned, shorter first  |
//   | VariantValue                  | the held value's, 0 when empty  |
//
// The count starts at 1 for the creator (the first RefPtr adopts it). The last Release
// destroys the object with the count at 1, or set to 0xFFFF where it counted down to
// 0, so that a reference the payload's destructor takes and drops counts it up first
// and cannot destroy it twice. Values on the stack are never released. Only the count
// changes after construction, so a value may be shared between threads; its payload
// must then not be changed through GetValue.
#pragma once

#include "ZEPT_Conversions.h"
#include "ZEPT_Errors.h"

#include <Holdwell_BlockBatch.h>
#include <Holdwell_RefCounted.h>
#include <Textura_Compare.h>

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace ZEPT {

namespace Private {

// The storage of values: a block of `size` bytes, and its return. Blocks of the
// small sizes values come in go back to a cache of the releasing thread, from which
// its next value of that size is made.
void* AllocateValueBlock(std::size_t size);
void FreeValueBlock(void* block, std::size_t size) noexcept;

// The types a Value may hold besides the variant's pointer.
template <class T>
concept PayloadType = ScalarType<T> || std::is_same_v<T, ByteArray> ||
    (PointerType<T> && !std::is_same_v<T, IValuePtr>);

// Targets that an empty source converts to (as their empty value).
template <class T>
inline constexpr bool kNullConverts = TextType<T> || std::is_same_v<T, ByteArray>;

template <class T>
Holdwell::CoPtrC<IConversion<T>> QueryConversion(const IValue& source)
{
    const Holdwell::CoPtrC<IUnknown> unknown = source.GetConversion();
    if (unknown.IsNull())
        return {};
    void* object = nullptr;
    if (const_cast<IUnknown*>(unknown.Get())->QueryInterface(uuidT<IConversion<T>>::uuid(), &object) < 0 ||
        !object)
        return {};
    return Holdwell::CoPtrC<IConversion<T>>(static_cast<IConversion<T>*>(object));
}

// The class name of a value object as the conversion errors write it.
inline Textura::StringT<char> SourceClassName(const IValue& source);

template <class T>
[[noreturn]] void RaiseConvert(const IValue& source)
{
    ErrConvert(TypeNameT<T>::Get().c_str(), SourceClassName(source).c_str());
}

template <class S, class To>
int ConvertScalarAs(const S& value, void* target)
{
    if constexpr (kScalarConverts<To, S>) {
        if (target)
            Convert2<To, S>::ConvertSafe(*static_cast<To*>(target), value);
        return 1;
    } else {
        return 0;
    }
}

template <class T>
struct KindTag
{
    using Type = T;
};

// f(KindTag<T>()) for the scalar type numbered `kind`; -1 for no such number.
template <class F>
int VisitScalarKind(int kind, F&& f)
{
    switch (kind) {
    case 1:
        return f(KindTag<StringA>());
    case 2:
        return f(KindTag<StringW>());
    case 3:
        return f(KindTag<signed char>());
    case 4:
        return f(KindTag<unsigned char>());
    case 5:
        return f(KindTag<short>());
    case 6:
        return f(KindTag<unsigned short>());
    case 7:
        return f(KindTag<int>());
    case 8:
        return f(KindTag<unsigned int>());
    case 9:
        return f(KindTag<long long>());
    case 10:
        return f(KindTag<unsigned long long>());
    case 11:
        return f(KindTag<float>());
    case 12:
        return f(KindTag<double>());
    case 13:
        return f(KindTag<bool>());
    case 14:
        return f(KindTag<Chronel::DateTime>());
    default:
        return -1;
    }
}

template <class S>
int ConvertScalarToKind(const S& value, int kind, void* target)
{
    return VisitScalarKind(
        kind, [&](auto tag) { return ConvertScalarAs<S, typename decltype(tag)::Type>(value, target); });
}

// Text holding a plain decimal number is read here for every integer kind at once;
// everything else goes by the kind.
template <class S>
[[gnu::noinline]] int ConvertTextToKind(const S& value, int kind, void* target)
{
    return ConvertScalarToKind(value, kind, target);
}

template <class S>
int ConvertScalar(const S& value, int kind, void* target)
{
    if constexpr (TextType<S>) {
        long long number = 0;
        if (kind < 3 || kind > 10 || !target || !ReadPlainDecimal(number, value.c_str(), value.Length()))
            return ConvertTextToKind(value, kind, target);
        // Read as the type's width would read it: the value modulo 2^64, truncated.
        return VisitScalarKind(kind, [&](auto tag) {
            using To = typename decltype(tag)::Type;
            if constexpr (IntegerType<To>)
                *static_cast<To*>(target) = static_cast<To>(static_cast<SignedOf<To>>(number));
            return 1;
        });
    } else {
        return ConvertScalarToKind(value, kind, target);
    }
}

// The conversion of a non-empty source through its conversion object.
template <class T>
[[gnu::noinline]] bool ConvertByObject(T* out, const IValuePtrC& source)
{
    const Holdwell::CoPtrC<IConversion<T>> conversion = QueryConversion<T>(*source);
    if (conversion.IsNull() || !conversion->CanConvert(nullptr, source))
        return false;
    if (out)
        conversion->ConvertSafe(*out, source);
    return true;
}

// The conversion of a non-empty source: false when the pair does not convert (no
// interface, or CanConvert refused). With a null `out` only the question is asked.
// Scalars ask the value itself first, which answers them without the object.
template <class T>
bool ConvertPresent(T* out, const IValuePtrC& source)
{
    if constexpr (ScalarType<T>) {
        const int done = source->ConvertScalar_(kScalarKind<T>, out);
        if (done >= 0) [[likely]]
            return done == 1;
    }
    return ConvertByObject(out, source);
}

// Byte arrays are read through the byte iterator of the source.
inline bool ConvertPresent(ByteArray* out, const IValuePtrC& source)
{
    if (!out)
        return ConvertPresent(static_cast<vosk::IteratorT_<unsigned char>*>(nullptr), source);
    vosk::IteratorT_<unsigned char> bytes;
    if (!ConvertPresent(&bytes, source))
        return false;
    ByteArray array;
    for (; !bytes.AtEnd(); bytes.Next())
        array.Add(bytes.c_At());
    out->Swap(array);
    return true;
}

template <class P>
struct InterfaceOf;
template <class I>
struct InterfaceOf<Holdwell::CoPtr<I>>
{
    using Type = I;
};
template <class I>
struct InterfaceOf<Holdwell::CoPtrC<I>>
{
    using Type = I;
};

// A pointer to an interface other than IUnknown: no value converts to it directly.
template <class P>
concept DerivedInterfacePointer =
    InterfacePointer<P> && !std::is_same_v<P, typename BasePointerOf<P>::Type> &&
    !std::is_same_v<P, typename BasePointerOf<P>::ConstType>;

// Such a pointer is read as the source's IUnknown, then asked for the interface: the
// question is whether the object answers it (an empty pointer does); the conversion
// raises the failed-cast error when it does not.
template <class T>
requires DerivedInterfacePointer<T>
bool ConvertPresent(T* out, const IValuePtrC& source)
{
    typename BasePointerOf<T>::Type unknown;
    if (!ConvertByObject(&unknown, source))
        return false;
    if (!out)
        return Holdwell::Supports<typename InterfaceOf<T>::Type>(unknown);
    *out = unknown.IsNull() ? T() : T(unknown);
    return true;
}

// The hash of an integer: its bits mixed (the finaliser of MurmurHash3, 64-bit
// quantities folded first), the top bit cleared, so that no hash is negative as int.
inline std::uint32_t HashBits(std::uint64_t value)
{
    auto h = static_cast<std::uint32_t>(value ^ (value >> 32));
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h & 0x7FFFFFFFu;
}

template <class T>
std::uint32_t HashPayload(const T& value)
{
    if constexpr (TextType<T>) {
        return static_cast<std::uint32_t>(value.GetHashValue());
    } else if constexpr (IntegerType<T> || std::is_same_v<T, bool>) {
        using U = std::make_unsigned_t<std::conditional_t<std::is_same_v<T, bool>, unsigned char, T>>;
        return HashBits(static_cast<U>(value));
    } else if constexpr (FloatType<T>) {
        char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        return static_cast<std::uint32_t>(Textura::_HashValue(bytes, static_cast<int>(sizeof(T))));
    } else if constexpr (std::is_same_v<T, Chronel::DateTime>) {
        return HashBits(static_cast<std::uint64_t>(value.GetValue()));
    } else if constexpr (std::is_same_v<T, ByteArray>) {
        std::uint32_t h = 0;
        for (int i = 0; i < value.Count(); ++i) {
            h = std::rotl(HashBits(value[i]) ^ h, 5);
        }
        return h & 0x7FFFFFFFu;
    } else {
        return HashBits(reinterpret_cast<std::uintptr_t>(value.Get()));
    }
}

template <class T>
int ComparePayload(const T& a, const T& b)
{
    if constexpr (TextType<T>) {
        return Textura::StrCompare(a.c_str(), a.Length(), b.c_str(), b.Length());
    } else if constexpr (FloatType<T>) {
        return a > b ? 1 : a == b ? 0 : -1; // unordered is less
    } else if constexpr (std::is_same_v<T, Chronel::DateTime>) {
        return ComparePayload(a.GetValue(), b.GetValue());
    } else if constexpr (std::is_same_v<T, ByteArray>) {
        if (&a == &b)
            return 0;
        const int n = a.Count() < b.Count() ? a.Count() : b.Count();
        for (int i = 0; i < n; ++i) {
            if (a[i] != b[i])
                return a[i] < b[i] ? -1 : 1;
        }
        return a.Count() < b.Count() ? -1 : a.Count() > b.Count() ? 1 : 0;
    } else if constexpr (PointerType<T>) {
        const auto* p = static_cast<const volatile void*>(a.Get());
        const auto* q = static_cast<const volatile void*>(b.Get());
        return p < q ? -1 : p > q ? 1 : 0;
    } else {
        return a < b ? -1 : a > b ? 1 : 0;
    }
}

template <class T>
constexpr int CategoryOf()
{
    if constexpr (TextType<T>)
        return vcString;
    else if constexpr (IntegerType<T>)
        return vcInteger;
    else if constexpr (FloatType<T>)
        return vcFloat;
    else if constexpr (std::is_same_v<T, bool>)
        return vcBool;
    else if constexpr (std::is_same_v<T, Chronel::DateTime>)
        return vcDateTime;
    else if constexpr (std::is_same_v<T, ByteArray>)
        return vcByteArray;
    else if constexpr (InterfacePointer<T>)
        return vcInterface;
    else if constexpr (std::is_same_v<typename BasePointerOf<T>::Type,
                                      Holdwell::AutoPtr<Holdwell::RefObjectBase>> ||
                       std::is_same_v<typename BasePointerOf<T>::Type,
                                      Holdwell::AutoPtrC<Holdwell::RefObjectBase>>)
        return vcObject;
    else
        return vcData;
}

// What Compare reads the other value as: the payload type, or for pointers their
// base pointer (the only type a pointer value converts to).
template <class T>
struct ComparedAs
{
    using Type = T;
};
template <class T>
requires PointerType<T>
struct ComparedAs<T>
{
    using Type = typename BasePointerOf<T>::Type;
};

} // namespace Private

template <class T>
bool CanConvert(const IValuePtrC& source);
template <class T>
void Convert(T& out, const IValuePtrC& source);

template <class T>
class Value final : public IValue, public Holdwell::RefCounted
{
    static constexpr bool kVariant = std::is_same_v<T, IValuePtr>;

public:
    using PayloadType = T;

    Value() : m_value() {}
    Value(const T& payload) requires(!kVariant) : m_value(payload) {}
    // Takes over a payload given up: a counted pointer passes in without its count
    // going up and down (a template, as the instances without a move need it not).
    template <class U>
    requires(!kVariant && std::is_same_v<U, T>) explicit Value(U&& payload) : m_value(std::move(payload)) {}
    // Strings and pointers copy as their types do; a variant refers to the same value.
    Value(const Value& other) : IValue(), Holdwell::RefCounted(), m_value(other.m_value) {}
    // The payload read from the text: numbers in the system's syntax (0 when the text
    // does not read), truth words, date-times of the user's locale, narrow text in
    // the ANSI code page.
    // (The constructors that only some instances have are templates, so that an
    // explicit instantiation leaves out those that do not apply.)
    template <class S>
    requires(std::is_same_v<S, StringW>&& ScalarType<T> &&
             !std::is_same_v<T, StringW>) explicit Value(const S& text)
        : m_value()
    {
        Private::ApplyScalar(m_value, text);
    }
    // The payload converted from the value that `v` holds (Convert<T>).
    template <class V>
    requires(!kVariant && std::is_same_v<V, Value<IValuePtr>>) explicit Value(const V& v) : m_value()
    {
        Convert(m_value, IValuePtrC(v.GetValue()));
    }

    // ---- the variant's own constructors ----

    // Holds `p` (an empty pointer makes an empty variant).
    template <class P>
    requires(kVariant&& std::is_same_v<P, IValuePtr>) explicit Value(const P& p) : m_value(p) {}
    template <class V>
    requires(kVariant&& std::is_base_of_v<IValue, V> &&
             !std::is_same_v<V, IValue>) explicit Value(const Holdwell::RefPtr<V>& p)
        : m_value(p)
    {}
    // A new Value<U> holding a copy of u.
    template <class U>
    requires(kVariant&& Private::PayloadType<U>) Value(const U& u) : m_value(new Value<U>(u)) {}

    ~Value() override = default;

    // Values are made and released in great numbers (every parameter, field and cell
    // passes through one), so their blocks are cached.
    static void* operator new(std::size_t size) { return Private::AllocateValueBlock(size); }
    static void operator delete(void* block, std::size_t size) noexcept
    {
        Private::FreeValueBlock(block, size);
    }

    Value& operator=(const Value& other)
    {
        m_value = other.m_value;
        return *this;
    }
    // A variant taken from a temporary (or a value given up) takes over its pointer
    // without counting references up and down; the source is left empty.
    Value(Value&& other) noexcept requires kVariant : IValue(),
                                                      Holdwell::RefCounted(),
                                                      m_value(std::move(other.m_value))
    {}
    Value& operator=(Value&& other) noexcept requires kVariant
    {
        m_value = std::move(other.m_value);
        return *this;
    }

    T& GetValue() { return m_value; }
    const T& GetValue() const { return m_value; }
    // Whether a variant holds no value; false for every other value.
    bool IsNull() const
    {
        if constexpr (kVariant)
            return m_value.IsNull();
        else
            return false;
    }

    // ---- IValue ----

    int AddRef() override { return Holdwell::RefCounted::AddRef(); }
    // The last reference goes without an atomic step: while the count is 1 its caller
    // holds the only reference, which no other thread can count up or down, and the
    // fence orders the deletion after what the holders before it did (their releases).
    // Nearly every value ends so, a row's values when the row goes.
    int Release() override
    {
        if (!Holdwell::kThreadSanitizer && GetRefCount() == 1) {
            std::atomic_thread_fence(std::memory_order_acquire);
            delete this;
            return 0;
        }
        return Holdwell::RefCounted::Release();
    }
    IValuePtr Clone() const override { return IValuePtr(new Value(*this)); }
    int Compare(const IValuePtrC& other) const override;
    Holdwell::CoPtrC<IUnknown> GetConversion() const override { return CreateConversion<T>(); }
    std::uint32_t GetHashValue() const override
    {
        if constexpr (kVariant)
            return m_value.IsNull() ? 0 : m_value->GetHashValue();
        else
            return Private::HashPayload(m_value);
    }
    StringA GetTypeName() const override
    {
        if constexpr (kVariant)
            return m_value.IsNull() ? StringA(ValueTypeInfo_GetValueTypeName_Null()) : m_value->GetTypeName();
        else
            return TypeNameT<T>::Get();
    }
    int GetCategory() const override
    {
        if constexpr (kVariant)
            return m_value.IsNull() ? vcNone : m_value->GetCategory();
        else
            return Private::CategoryOf<T>();
    }
    bool IsBinary() const override
    {
        if constexpr (kVariant)
            return !m_value.IsNull() && m_value->IsBinary();
        else
            return std::is_same_v<T, ByteArray>;
    }
    int ConvertScalar_(int kind, void* target) const override
    {
        if constexpr (ScalarType<T>)
            return Private::ConvertScalar(m_value, kind, target);
        else
            return -1;
    }

private:
    T m_value;
};

using VariantValue = Value<IValuePtr>;
using VariantValueArray = vosk::ArrayT<VariantValue>;
using StringAValue = Value<StringA>;
using StringWValue = Value<StringW>;
using ByteArrayValue = Value<ByteArray>;
using StringAValuePtr = Holdwell::RefPtr<StringAValue>;
using StringWValuePtr = Holdwell::RefPtr<StringWValue>;
using ByteArrayValuePtr = Holdwell::RefPtr<ByteArrayValue>;

// ---- the conversion templates -------------------------------------------------------

template <class T>
bool CanConvert(const IValuePtrC& source)
{
    if constexpr (std::is_same_v<T, IValuePtr>)
        return true;
    else if (source.IsNull())
        return Private::kNullConverts<T>;
    else
        return Private::ConvertPresent(static_cast<T*>(nullptr), source);
}

template <class T>
void Convert(T& out, const IValuePtrC& source);

// The same for a source held as IValuePtr, without the reference that making an
// IValuePtrC of it would take and give back.
template <class T>
void Convert(T& out, const IValuePtr& source)
{
    Convert(out, Private::BorrowedValue(source.Get()).Get());
}

namespace Private {

// Integers from wide text, the commonest conversion, read without the virtual call:
// a plain decimal number held by a StringW value is read here as ConvertScalar reads
// it; every other class or syntax goes the ordinary way. The class is told by the
// address of its type information, which dynamic linking makes one object; where it
// is not, the ordinary way gives the same result.
template <class T>
[[gnu::always_inline]] inline bool ConvertPlainDecimalText(T& out, const IValue& source)
{
    if (&typeid(source) != &typeid(StringWValue))
        return false;
    const StringW& text = static_cast<const StringWValue&>(source).GetValue();
    long long number = 0;
    if (!ReadPlainDecimal(number, text.c_str(), text.Length()))
        return false;
    out = static_cast<T>(static_cast<SignedOf<T>>(number));
    return true;
}

// The ordinary way, kept out of line so that the text path stays small where it is
// inlined.
template <class T>
[[gnu::noinline]] void ConvertPresentOrRaise(T& out, const IValuePtrC& source)
{
    if (!ConvertPresent(&out, source))
        RaiseConvert<T>(*source);
}

} // namespace Private

template <class T>
void Convert(T& out, const IValuePtrC& source)
{
    if constexpr (std::is_same_v<T, IValuePtr>) {
        out = IValuePtr(const_cast<IValue*>(source.Get()), true);
    } else if (source.IsNull()) {
        if constexpr (Private::kNullConverts<T>)
            out = T();
        else
            ErrConvertNullVariant(TypeNameT<T>::Get().c_str());
    } else if constexpr (IntegerType<T>) {
        if (!Private::ConvertPlainDecimalText(out, *source))
            Private::ConvertPresentOrRaise(out, source);
    } else if (!Private::ConvertPresent(&out, source)) {
        Private::RaiseConvert<T>(*source);
    }
}

// For the base pointer targets: `out` becomes empty where Convert would raise.
template <class P>
void ConvertOrEmpty(P& out, const IValuePtrC& source)
{
    if (source.IsNull()) {
        out = nullptr;
        return;
    }
    const Holdwell::CoPtrC<IConversion<P>> conversion = Private::QueryConversion<P>(*source);
    if (conversion.IsNull()) {
        out = nullptr;
        return;
    }
    conversion->ConvertDynamic(out, source);
}

// The same, reading the value that a variant holds.
template <class T>
bool CanConvert(const VariantValue& source)
{
    return CanConvert<T>(IValuePtrC(source.GetValue()));
}
template <class T>
void Convert(T& out, const VariantValue& source)
{
    Convert(out, IValuePtrC(source.GetValue()));
}
template <class P>
void ConvertOrEmpty(P& out, const VariantValue& source)
{
    ConvertOrEmpty(out, IValuePtrC(source.GetValue()));
}

// ---- members ------------------------------------------------------------------------

template <class T>
int Value<T>::Compare(const IValuePtrC& other) const
{
    if constexpr (kVariant) {
        // A variant passed as the other value stands for the value it holds.
        IValuePtrC held = other;
        if (!held.IsNull()) {
            const IValue& object = *held.Get(); // named: typeid of a call is evaluated
            if (typeid(object) == typeid(Value))
                held = IValuePtrC(static_cast<const Value&>(object).m_value);
        }
        if (m_value.IsNull())
            return held.IsNull() ? 0 : -1;
        if (held.IsNull())
            return 1;
        return m_value->Compare(held);
    } else {
        // The same class needs no conversion.
        if (!other.IsNull()) {
            const IValue& object = *other.Get(); // named: typeid of a call is evaluated
            if (typeid(object) == typeid(Value))
                return Private::ComparePayload(m_value, static_cast<const Value&>(object).m_value);
        }
        using C = typename Private::ComparedAs<T>::Type;
        C converted{};
        const bool converts =
            other.IsNull() ? Private::kNullConverts<C> : Private::ConvertPresent(&converted, other);
        if (!converts) {
            const StringA otherName =
                other.IsNull() ? StringA(ValueTypeInfo_GetValueTypeName_Null()) : other->GetTypeName();
            const StringA& name = TypeNameT<T>::Get();
            return Textura::StrCompare(name.c_str(), name.Length(), otherName.c_str(), otherName.Length());
        }
        if constexpr (std::is_same_v<C, T>) {
            return Private::ComparePayload(m_value, converted);
        } else {
            C mine{};
            Convert2<C, T>::ConvertSafe(mine, m_value);
            return Private::ComparePayload(mine, converted);
        }
    }
}

namespace Private {

template <class E>
E ByteElement(unsigned char byte)
{
    if constexpr (std::is_same_v<E, VariantValue>)
        return VariantValue(byte);
    else
        return static_cast<E>(byte);
}

inline Textura::StringT<char> SourceClassName(const IValue& source)
{
    if (typeid(source) == typeid(VariantValue))
        return TemplateName("ZEPT::Value<", TypeNameT<IValuePtr>::Get());
    return TemplateName("ZEPT::Value<", source.GetTypeName());
}

} // namespace Private

// The values library compiles the instances of the scalar types, byte arrays,
// object pointers and variants once; other libraries use them.
#define ZEPT_VALUE_INSTANCES(X)                                                                              \
    X(StringA)                                                                                               \
    X(StringW)                                                                                               \
    X(signed char)                                                                                           \
    X(unsigned char)                                                                                         \
    X(short)                                                                                                 \
    X(unsigned short)                                                                                        \
    X(int)                                                                                                   \
    X(unsigned int)                                                                                          \
    X(long long)                                                                                             \
    X(unsigned long long)                                                                                    \
    X(float)                                                                                                 \
    X(double)                                                                                                \
    X(bool) X(Chronel::DateTime) X(ByteArray) X(Holdwell::AutoPtr<Holdwell::RefObjectBase>) X(IValuePtr)
#define ZEPT_EXTERN_VALUE(T) extern template class Value<T>;
ZEPT_VALUE_INSTANCES(ZEPT_EXTERN_VALUE)
#undef ZEPT_EXTERN_VALUE

} // namespace ZEPT
