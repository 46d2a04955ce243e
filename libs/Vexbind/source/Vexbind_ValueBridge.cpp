#include "Vexbind_ValueBridge.h"

#include <vosk_ComErrors.h>

#include <platform/safearray.h>

#include <cstring>
#include <typeinfo>

namespace Vexbind {
namespace {

// Reads the VARIANT as T and puts a new value of T into the empty destination.
template <class T>
void MakeValue(ZEPT::VariantValue& dst, const ComVariant& src)
{
    T payload{};
    ConvertFromVariant<T>::Convert(payload, src);
    dst = ZEPT::VariantValue(payload);
}

// Reads the value as T and stores it as ConvertToVariant<T> does.
template <class T>
void StoreAs(ComVariant& dst, const ZEPT::VariantValue& src)
{
    T payload{};
    ZEPT::Convert(payload, src);
    ConvertToVariant<T>::Convert(dst, payload);
}

// A byte array value's own array is read in place; the conversion of any other
// value reads its bytes one by one through its byte iterator.
void StoreBytes(ComVariant& dst, const ZEPT::VariantValue& src)
{
    ZEPT::ByteArray converted;
    const ZEPT::IValue* held = src.GetValue().Get();
    const bool inPlace = held && typeid(*held) == typeid(ZEPT::ByteArrayValue);
    if (!inPlace)
        ZEPT::Convert(converted, src);
    const ZEPT::ByteArray& bytes =
        inPlace ? static_cast<const ZEPT::ByteArrayValue*>(held)->GetValue() : converted;
    ComVariant made;
    made.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.Count()));
    if (!made.parray)
        vosk::CheckComError(E_OUTOFMEMORY);
    made.vt = VT_UI1 | VT_ARRAY;
    if (bytes.Count() > 0) {
        void* data = nullptr;
        vosk::CheckComError(SafeArrayAccessData(made.parray, &data));
        std::memcpy(data, bytes.GetData(), static_cast<std::size_t>(bytes.Count()));
        SafeArrayUnaccessData(made.parray);
    }
    Private::Store(dst, made);
}

} // namespace

void ConvertFromVariant<ZEPT::VariantValue>::Convert(ZEPT::VariantValue& dst, const ComVariant& src)
{
    VEXBIND_CHECK(dst.IsNull(), "IsEmpty(dst)");
    switch (src.VarType()) {
    case VT_I2:
        return MakeValue<short>(dst, src);
    case VT_I4:
    case VT_INT:
        return MakeValue<int>(dst, src);
    case VT_R4:
        return MakeValue<float>(dst, src);
    case VT_R8:
    case VT_DECIMAL:
        return MakeValue<double>(dst, src);
    case VT_DATE:
        return MakeValue<Chronel::DateTime>(dst, src);
    case VT_BSTR:
        return MakeValue<Textura::StringT<char16_t>>(dst, src);
    case VT_BOOL:
        return MakeValue<bool>(dst, src);
    case VT_I1:
        return MakeValue<signed char>(dst, src);
    case VT_UI1:
        return MakeValue<unsigned char>(dst, src);
    case VT_UI2:
        return MakeValue<unsigned short>(dst, src);
    case VT_UI4:
    case VT_UINT:
        return MakeValue<unsigned int>(dst, src);
    case VT_I8:
        return MakeValue<long long>(dst, src);
    case VT_UI8:
        return MakeValue<unsigned long long>(dst, src);
    case VT_UI1 | VT_ARRAY:
        return MakeValue<ZEPT::ByteArray>(dst, src);
    default:
        return; // no value: VT_EMPTY, VT_NULL, VT_CY, objects, errors, other arrays, VT_BYREF
    }
}

void ConvertToVariant<ZEPT::VariantValue>::Convert(ComVariant& dst, const ZEPT::VariantValue& src)
{
    VEXBIND_CHECK(dst.IsEmpty(), "dst.IsEmpty()");
    switch (src.GetCategory()) {
    case ZEPT::vcNone: {
        ComVariant null = ComVariant_Null();
        return Private::Store(dst, null);
    }
    case ZEPT::vcString:
        return StoreAs<Textura::StringT<char16_t>>(dst, src);
    case ZEPT::vcInteger:
        return StoreAs<int>(dst, src);
    case ZEPT::vcFloat:
        return StoreAs<double>(dst, src);
    case ZEPT::vcBool:
        return StoreAs<bool>(dst, src);
    case ZEPT::vcDateTime:
        return StoreAs<Chronel::DateTime>(dst, src);
    case ZEPT::vcInterface:
        return StoreAs<Holdwell::CoPtr<IUnknown>>(dst, src);
    default:
        if (src.IsBinary())
            StoreBytes(dst, src);
        return; // anything else stays VT_EMPTY
    }
}

} // namespace Vexbind
