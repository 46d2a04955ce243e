/*
 * Moves values between C++ types and COM VARIANTs. Reading text, bytes or a dispatch pointer takes
 * a VARIANT of a fitting type directly; otherwise the platform changes a temporary to the wanted
 * type and that one is read. Writing a number, date, bool or text fills a temporary and hands it
 * to Private::Store with the destination. Platform failures become exceptions through
 * CheckComError, and a ByteArrayView keeps a byte array locked while its bytes are copied.
 */
#include "Vexbind_ComVariant.h"

#include <Faulter_Errors.h>
#include <vosk_ComErrors.h>
#include <vosk_ComString.h>

#include <platform/safearray.h>

#include <cstring>

namespace Vexbind {

namespace Private {

void FailedCheck(const char* condition, int line)
{
    Faulter::ThrowAssertException(condition, "Vexbind_ComVariant.h", line);
}

// Gives the condition text for a failed type check, so that the message names the expected type. A
// type without a case of its own gets the general text at the end.
const char* VarTypeCheckText(VARTYPE vt)
{
    switch (vt) {
    case VT_I1:
        return "src.VarType() == VT_I1";
    case VT_UI1:
        return "src.VarType() == VT_UI1";
    case VT_I2:
        return "src.VarType() == VT_I2";
    case VT_UI2:
        return "src.VarType() == VT_UI2";
    case VT_I4:
        return "src.VarType() == VT_I4";
    case VT_UI4:
        return "src.VarType() == VT_UI4";
    case VT_I8:
        return "src.VarType() == VT_I8";
    case VT_UI8:
        return "src.VarType() == VT_UI8";
    case VT_R4:
        return "src.VarType() == VT_R4";
    case VT_R8:
        return "src.VarType() == VT_R8";
    case VT_BOOL:
        return "src.VarType() == VT_BOOL";
    case VT_BSTR:
        return "src.VarType() == VT_BSTR";
    case VT_DATE:
        return "src.VarType() == VT_DATE";
    case VT_DISPATCH:
        return "src.VarType() == VT_DISPATCH";
    case VT_UI1 | VT_ARRAY:
        return "src.VarType() == (VT_UI1 | VT_ARRAY)";
    default:
        return "src.VarType()";
    }
}

void StoreText(ComVariant& dst, const char16_t* text, int length)
{
    ComVariant made;
    made.bstrVal = SysAllocStringLen(text, static_cast<UINT>(length));
    // The type is set only after this test, so a failed allocation never passes on a VT_BSTR with
    // a null text.
    if (!made.bstrVal)
        vosk::CheckComError(E_OUTOFMEMORY);
    made.vt = VT_BSTR;
    Store(dst, made);
}

void StoreUnknown(ComVariant& dst, IUnknown* object)
{
    // The fields are overwritten below without a release, so a destination that still held
    // something would leak it. A null object is stored too, as VT_UNKNOWN with a null pointer.
    VEXBIND_CHECK(dst.IsEmpty(), "dst.IsEmpty()");
    if (object)
        object->AddRef();
    dst.punkVal = object;
    dst.vt = VT_UNKNOWN;
}

} // namespace Private

namespace {

// A byte array's element count (dimension 1) and its data, locked while viewed.
// The array stays with its VARIANT.
class ByteArrayView
{
public:
    // Requires a byte array and raises for any other type. The lock comes last because the
    // destructor does not run when a constructor throws: a failure in an earlier step has no lock
    // to undo.
    explicit ByteArrayView(const ComVariant& src)
    {
        VEXBIND_CHECK(src.VarType() == (VT_UI1 | VT_ARRAY), "src.VarType() == (VT_UI1 | VT_ARRAY)");
        m_array = src.parray;
        LONG lower = 0, upper = -1;
        vosk::CheckComError(SafeArrayGetLBound(m_array, 1, &lower));
        vosk::CheckComError(SafeArrayGetUBound(m_array, 1, &upper));
        // Both bounds are inclusive: 0 to 4 gives 5 elements, and an empty array with bounds 0 to
        // -1 gives 0.
        m_count = upper - lower + 1;
        vosk::CheckComError(SafeArrayLock(m_array));
    }
    ~ByteArrayView() { SafeArrayUnlock(m_array); }
    ByteArrayView(const ByteArrayView&) = delete;
    ByteArrayView& operator=(const ByteArrayView&) = delete;

    int Count() const { return m_count; }
    const void* Data() const { return m_array->pvData; }

private:
    SAFEARRAY* m_array = nullptr;
    int m_count = 0;
};

} // namespace

// The delegated constructor runs first because VariantChangeType needs an initialized destination.
// It also makes the object complete, so the destructor runs if the change of type raises.
ComVariant::ComVariant(const VARIANT& src, VARTYPE type) : ComVariant()
{
    vosk::CheckComError(VariantChangeType(this, &src, 0, type));
}

void ComVariant::Copy_(const VARIANT& src)
{
    // VariantCopy clears this object first, then duplicates a BSTR or an array and adds a
    // reference to an interface.
    vosk::CheckComError(VariantCopy(this, &src));
}

void ComVariant::Swap(ComVariant& other) noexcept
{
    // The bytes change places as they are. No string is copied and no reference is counted, so
    // ownership moves with the bytes and nothing here can fail.
    VARIANT held;
    std::memcpy(&held, static_cast<VARIANT*>(this), sizeof(VARIANT));
    std::memcpy(static_cast<VARIANT*>(this), static_cast<VARIANT*>(&other), sizeof(VARIANT));
    std::memcpy(static_cast<VARIANT*>(&other), &held, sizeof(VARIANT));
}

ComVariant ComVariant_Error(unsigned long code)
{
    ComVariant made;
    made.scode = static_cast<SCODE>(code);
    made.vt = VT_ERROR;
    return made;
}

ComVariant ComVariant_Null()
{
    ComVariant made;
    made.vt = VT_NULL;
    return made;
}

void ErrConvertFromVariant(const char* typeName)
{
    Faulter::ThrowException("COM variant could not be converted to value of type %s", typeName);
}

void ErrConvertToVariant(const char* typeName)
{
    Faulter::ThrowException("Value of type %s could not be converted to COM variant", typeName);
}

// The date is read and converted into a local value first; dst is assigned only when both steps
// have succeeded.
void ConvertFromVariant<Chronel::DateTime>::Convert(Chronel::DateTime& dst, const ComVariant& src)
{
    DATE date = 0;
    Private::NumberFromVariant<DATE, VT_DATE>::Convert(date, src);
    Chronel::DateTime value;
    value.Copy(date);
    dst = value;
}

void ConvertFromVariant<Textura::StringT<char16_t>>::Convert(Textura::StringT<char16_t>& dst,
                                                             const ComVariant& src)
{
    if (src.VarType() == VT_BSTR) {
        dst = Textura::StringT<char16_t>(src.bstrVal, vosk::ComStrLen(src.bstrVal));
        return;
    }
    if (src.VarType() == (VT_UI1 | VT_ARRAY)) {
        const ByteArrayView bytes(src);
        // Two bytes make one character: 6 bytes give 3, and 7 bytes also give 3, the last byte
        // being left out.
        const int length = bytes.Count() / 2;
        Textura::StringT<char16_t> text;
        text.Alloc(length);
        if (length > 0)
            std::memcpy(text.str(), bytes.Data(), 2 * static_cast<std::size_t>(length));
        dst.Swap(text);
        return;
    }
    // The changed VARIANT is a VT_BSTR, so the second call takes the first branch and the
    // recursion ends there.
    const ComVariant changed(src, VT_BSTR);
    Convert(dst, changed);
}

void ConvertFromVariant<vosk::ArrayT<unsigned char>>::Convert(vosk::ArrayT<unsigned char>& dst,
                                                              const ComVariant& src)
{
    if (src.VarType() != (VT_UI1 | VT_ARRAY)) {
        // Here too the recursion is one level deep: either the platform delivers a byte array or
        // the constructor raises.
        const ComVariant changed(src, VT_UI1 | VT_ARRAY);
        return Convert(dst, changed);
    }
    const ByteArrayView bytes(src);
    dst.SetCount(bytes.Count());
    if (bytes.Count() > 0)
        std::memcpy(dst.GetData(), bytes.Data(), static_cast<std::size_t>(bytes.Count()));
}

void ConvertFromVariant<Holdwell::CoPtr<IDispatch>>::Convert(Holdwell::CoPtr<IDispatch>& dst,
                                                             const ComVariant& src)
{
    if (src.VarType() != VT_DISPATCH) {
        // The temporary lives until the inner call has returned, so its pointer is still valid
        // while dst is being set.
        const ComVariant changed(src, VT_DISPATCH);
        return Convert(dst, changed);
    }
    dst = Holdwell::CoPtr<IDispatch>(src.pdispVal, true);
}

void ConvertToVariant<int>::Convert(ComVariant& dst, int src)
{
    ComVariant made;
    made.lVal = src;
    made.vt = VT_I4;
    Private::Store(dst, made);
}

void ConvertToVariant<double>::Convert(ComVariant& dst, double src)
{
    ComVariant made;
    made.dblVal = src;
    made.vt = VT_R8;
    Private::Store(dst, made);
}

void ConvertToVariant<Chronel::DateTime>::Convert(ComVariant& dst, const Chronel::DateTime& src)
{
    ComVariant made;
    // The type is set after the date has been filled in; if CopyTo throws, dst has not been
    // touched.
    src.CopyTo(made.date);
    made.vt = VT_DATE;
    Private::Store(dst, made);
}

void ConvertToVariant<bool>::Convert(ComVariant& dst, bool src)
{
    ComVariant made;
    // VARIANT_TRUE is -1, with all 16 bits set. Storing the bool itself would give 1, which
    // differs from it in a comparison.
    made.boolVal = src ? VARIANT_TRUE : VARIANT_FALSE;
    made.vt = VT_BOOL;
    Private::Store(dst, made);
}

} // namespace Vexbind
