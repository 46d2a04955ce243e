// ComVariant: the VARIANT as a value that owns what it holds, and the conversion
// templates between VARIANTs and the system's typed values.
//
// A ComVariant is exactly a VARIANT (16 bytes, no further fields, no virtual
// functions): it can be passed wherever a VARIANT is expected, and an array of
// them is an array of VARIANTs. It releases its BSTR, interface reference or
// SAFEARRAY with VariantClear.
//
// ConvertFromVariant<T>::Convert(T& dst, const ComVariant& src) reads a value: a
// VARIANT of the matching type directly, any other through VariantChangeType to the
// matching type (whose rules decide what fails: VT_NULL to a string or number gives
// DISP_E_TYPEMISMATCH, an out-of-range number DISP_E_OVERFLOW, VT_EMPTY reads as 0,
// false or the empty string). ConvertToVariant<T>::Convert(ComVariant& dst,
// const T& src) writes one into an empty ComVariant; a destination that holds a
// value is a programming error (the assertion "dst.IsEmpty()"), never overwritten.
// Every failing platform call raises through vosk::CheckComError.
//
//   type                          matching VARTYPE         to a VARIANT
//   Textura::StringT<char16_t>    VT_BSTR                  VT_BSTR (also views and texts)
//   signed char / unsigned char   VT_I1 / VT_UI1
//   short / unsigned short        VT_I2 / VT_UI2
//   int / unsigned int            VT_I4 / VT_UI4           int: VT_I4
//   long long / unsigned ...      VT_I8 / VT_UI8
//   float / double                VT_R4 / VT_R8            double: VT_R8
//   bool                          VT_BOOL (non-zero)       VT_BOOL, true as -1
//   Chronel::DateTime             VT_DATE                  VT_DATE
//   vosk::ArrayT<unsigned char>   VT_UI1 | VT_ARRAY
//   Holdwell::CoPtr<IDispatch>    VT_DISPATCH
//   Holdwell::CoPtr<I>                                     VT_UNKNOWN (as IUnknown)
//   ComVariant / VARIANT                                   a VariantCopy
#pragma once

#include <Chronel_DateTime.h>
#include <Holdwell_CoPtr.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>

#include <platform/dispatch.h>
#include <platform/variant.h>

#include <cstring>
#include <type_traits>

namespace Vexbind {

class ComVariant;

// Defined for each type the table above names.
template <class T>
struct ConvertFromVariant;
template <class T>
struct ConvertToVariant;

namespace Private {

// The assertion of a precondition with its condition text; never returns.
[[noreturn]] void FailedCheck(const char* condition, int line);

template <class T>
inline constexpr bool IsVariant = std::is_base_of_v<VARIANT, T>;

} // namespace Private

#define VEXBIND_CHECK(cond, text)                                                                            \
    do {                                                                                                     \
        if (!(cond)) [[unlikely]]                                                                            \
            ::Vexbind::Private::FailedCheck(text, __LINE__);                                                 \
    } while (0)

class ComVariant : public VARIANT
{
public:
    ComVariant() noexcept { VariantInit(this); }
    ComVariant(const ComVariant& src) : ComVariant() { Copy_(src); }
    ComVariant(const VARIANT& src) : ComVariant() { Copy_(src); }
    ComVariant(ComVariant&& src) noexcept : ComVariant() { Swap(src); }
    // src changed to `vt` (VariantChangeType, flags 0).
    ComVariant(const VARIANT& src, VARTYPE vt);
    // A value of a type ConvertToVariant knows.
    template <class T, class = std::enable_if_t<!Private::IsVariant<std::decay_t<T>>>>
    explicit ComVariant(const T& value) : ComVariant()
    {
        ConvertToVariant<std::decay_t<T>>::Convert(*this, value);
    }
    ~ComVariant() { VariantClear(this); }

    ComVariant& operator=(const ComVariant& src)
    {
        ComVariant copy(src);
        Swap(copy);
        return *this;
    }
    ComVariant& operator=(ComVariant&& src) noexcept
    {
        ComVariant taken(static_cast<ComVariant&&>(src));
        Swap(taken);
        return *this;
    }

    VARTYPE VarType() const noexcept { return vt; }
    bool IsEmpty() const noexcept { return vt == VT_EMPTY; }
    bool IsArray() const noexcept { return (vt & VT_ARRAY) != 0; }
    // The element type of an array: vt without its flag bits.
    VARTYPE GetArrayType() const
    {
        VEXBIND_CHECK(IsArray(), "IsArray()");
        return static_cast<VARTYPE>(vt & VT_TYPEMASK);
    }
    BSTR GetBSTR() const
    {
        VEXBIND_CHECK(vt == VT_BSTR, "VarType() == VT_BSTR");
        return bstrVal;
    }
    SAFEARRAY* GetArray() const
    {
        VEXBIND_CHECK(IsArray(), "IsArray()");
        return parray;
    }

    // Exchanges the 16 bytes of the two VARIANTs.
    void Swap(ComVariant& other) noexcept;

private:
    void Copy_(const VARIANT& src);
};

// VT_ERROR holding `code` (DISP_E_PARAMNOTFOUND stands for an omitted argument).
ComVariant ComVariant_Error(unsigned long code);
// VT_NULL.
ComVariant ComVariant_Null();

// "COM variant could not be converted to value of type <name>" and
// "Value of type <name> could not be converted to COM variant".
[[noreturn]] void ErrConvertFromVariant(const char* typeName);
[[noreturn]] void ErrConvertToVariant(const char* typeName);

namespace Private {

// "src.VarType() == VT_I2" and its kin.
const char* VarTypeCheckText(VARTYPE vt);

// The numbers: each lies at offset 8 of the VARIANT in its own width.
template <class T, VARTYPE Vt>
struct NumberFromVariant
{
    static void Convert(T& dst, const ComVariant& src)
    {
        if (src.VarType() == Vt)
            return Read(dst, src);
        const ComVariant changed(src, Vt);
        Read(dst, changed);
    }
    static void Read(T& dst, const ComVariant& src)
    {
        VEXBIND_CHECK(src.VarType() == Vt, VarTypeCheckText(Vt));
        static_assert(std::is_arithmetic_v<T> && sizeof(T) <= 8);
        std::memcpy(&dst, &src.llVal, sizeof(T));
    }
};

// Moves `made` into the empty destination.
inline void Store(ComVariant& dst, ComVariant& made)
{
    VEXBIND_CHECK(dst.IsEmpty(), "dst.IsEmpty()");
    dst.Swap(made);
}

void StoreText(ComVariant& dst, const char16_t* text, int length);
void StoreUnknown(ComVariant& dst, IUnknown* object);

} // namespace Private

// clang-format off
template <> struct ConvertFromVariant<signed char> : Private::NumberFromVariant<signed char, VT_I1> {};
template <> struct ConvertFromVariant<unsigned char> : Private::NumberFromVariant<unsigned char, VT_UI1> {};
template <> struct ConvertFromVariant<short> : Private::NumberFromVariant<short, VT_I2> {};
template <> struct ConvertFromVariant<unsigned short> : Private::NumberFromVariant<unsigned short, VT_UI2> {};
template <> struct ConvertFromVariant<int> : Private::NumberFromVariant<int, VT_I4> {};
template <> struct ConvertFromVariant<unsigned int> : Private::NumberFromVariant<unsigned int, VT_UI4> {};
template <> struct ConvertFromVariant<long long> : Private::NumberFromVariant<long long, VT_I8> {};
template <> struct ConvertFromVariant<unsigned long long> : Private::NumberFromVariant<unsigned long long, VT_UI8> {};
template <> struct ConvertFromVariant<float> : Private::NumberFromVariant<float, VT_R4> {};
template <> struct ConvertFromVariant<double> : Private::NumberFromVariant<double, VT_R8> {};
// clang-format on

template <>
struct ConvertFromVariant<bool>
{
    static void Convert(bool& dst, const ComVariant& src)
    {
        VARIANT_BOOL value = 0;
        Private::NumberFromVariant<VARIANT_BOOL, VT_BOOL>::Convert(value, src);
        dst = value != 0;
    }
};

// An OLE date, read into a zero DateTime; dates the DateTime cannot hold raise.
template <>
struct ConvertFromVariant<Chronel::DateTime>
{
    static void Convert(Chronel::DateTime& dst, const ComVariant& src);
};

// A VT_BSTR as it stands (embedded zeros kept, null as empty); a byte array as
// UTF-16 text, two bytes (low first) to a character, an odd last byte dropped;
// anything else changed to VT_BSTR first.
template <>
struct ConvertFromVariant<Textura::StringT<char16_t>>
{
    static void Convert(Textura::StringT<char16_t>& dst, const ComVariant& src);
};

// A byte array's bytes (anything else changed to VT_UI1 | VT_ARRAY first).
template <>
struct ConvertFromVariant<vosk::ArrayT<unsigned char>>
{
    static void Convert(vosk::ArrayT<unsigned char>& dst, const ComVariant& src);
};

template <>
struct ConvertFromVariant<Holdwell::CoPtr<IDispatch>>
{
    static void Convert(Holdwell::CoPtr<IDispatch>& dst, const ComVariant& src);
};

template <>
struct ConvertToVariant<ComVariant>
{
    static void Convert(ComVariant& dst, const VARIANT& src)
    {
        ComVariant copy(src);
        Private::Store(dst, copy);
    }
};
template <>
struct ConvertToVariant<VARIANT> : ConvertToVariant<ComVariant>
{};

template <>
struct ConvertToVariant<Textura::StringT<char16_t>>
{
    static void Convert(ComVariant& dst, const Textura::StringT<char16_t>& src)
    {
        Private::StoreText(dst, src.c_str(), src.Length());
    }
};
template <>
struct ConvertToVariant<Textura::LightStringT<char16_t>>
{
    static void Convert(ComVariant& dst, const Textura::LightStringT<char16_t>& src)
    {
        Private::StoreText(dst, src.c_str(), src.Length());
    }
};
// A zero-terminated text; a null pointer gives an empty BSTR.
template <>
struct ConvertToVariant<const char16_t*>
{
    static void Convert(ComVariant& dst, const char16_t* src)
    {
        Private::StoreText(dst, src, Textura::LightStringT<char16_t>(src).Length());
    }
};
template <>
struct ConvertToVariant<char16_t*> : ConvertToVariant<const char16_t*>
{};

template <>
struct ConvertToVariant<int>
{
    static void Convert(ComVariant& dst, int src);
};
template <>
struct ConvertToVariant<double>
{
    static void Convert(ComVariant& dst, double src);
};
template <>
struct ConvertToVariant<bool>
{
    static void Convert(ComVariant& dst, bool src);
};

template <>
struct ConvertToVariant<Chronel::DateTime>
{
    static void Convert(ComVariant& dst, const Chronel::DateTime& src);
};

// Any interface is stored as IUnknown with a reference of its own; null as null.
template <class I>
struct ConvertToVariant<Holdwell::CoPtr<I>>
{
    static void Convert(ComVariant& dst, const Holdwell::CoPtr<I>& src)
    {
        Private::StoreUnknown(dst, static_cast<IUnknown*>(src.Get()));
    }
};

} // namespace Vexbind
