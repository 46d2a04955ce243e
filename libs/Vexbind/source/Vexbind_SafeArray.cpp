/*
 * Wraps a platform SAFEARRAY that is either owned, and destroyed with the object, or only viewed.
 * Attaching from a VARIANT, copying and creating first call Empty to let go of the former array,
 * then set pointer, element type and ownership together. Lock and Unlock count the object's own
 * locks; Empty raises while that count is not zero. The element functions for text and VARIANTs
 * serve arrays of BSTR or VARIANT and raise for other types, and the one-dimensional class adds a
 * search and byte copies made under a ScopedLock.
 */
#include "Vexbind_SafeArray.h"

#include <Faulter_Errors.h>
#include <Textura_Compare.h>
#include <vosk_ComErrors.h>

#include <algorithm>
#include <cstring>

namespace Vexbind {
namespace {

void Check(bool cond, const char* text, int line)
{
    if (!cond) [[unlikely]]
        Faulter::ThrowAssertException(text, "Vexbind_SafeArray.cpp", line);
}

[[noreturn]] void ErrElementType(const char* operation, VARTYPE vt)
{
    Faulter::ThrowException("Error in %s:\r\nElement type 0x%06hx is not supported.", operation, vt);
}

// Locks an array for the length of a scope, without touching any holder's count.
class ScopedLock
{
public:
    // If the lock fails, the constructor throws and the destructor does not run, so a lock that
    // was never taken is not released.
    explicit ScopedLock(SAFEARRAY* array) : m_array(array) { vosk::CheckComError(SafeArrayLock(array)); }
    ~ScopedLock() { SafeArrayUnlock(m_array); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

    void* Data() const { return m_array->pvData; }

private:
    SAFEARRAY* m_array;
};

// A new BSTR of the characters; out of memory raises.
BSTR NewBstr(const char16_t* text, int length)
{
    BSTR made = SysAllocStringLen(text, static_cast<UINT>(length));
    if (!made)
        vosk::CheckComError(E_OUTOFMEMORY);
    return made;
}

// Takes the BSTR out of a VT_BSTR VARIANT, leaving it VT_EMPTY.
BSTR TakeBstr(ComVariant& var)
{
    // The VARIANT must be a VT_BSTR. The caller owns the string afterwards; resetting the type
    // keeps the VARIANT from freeing it as well.
    BSTR text = var.GetBSTR();
    var.bstrVal = nullptr;
    var.vt = VT_EMPTY;
    return text;
}

// Turns inclusive bounds into a count and a lower bound: 1 to 4 gives 4 elements, 0 to -1 gives
// none. The sum is done in long long because the distance between two int bounds can exceed an
// int.
SAFEARRAYBOUND Bound(int lowerBound, int upperBound)
{
    // A negative count wraps to a size no array can have, which the platform refuses.
    return {static_cast<ULONG>(static_cast<long long>(upperBound) - lowerBound + 1), lowerBound};
}

} // namespace

SafeArray::~SafeArray()
{
    // An error cannot leave a destructor: release this object's own locks, so that
    // an owned array can still be destroyed.
    for (; m_nLockCount > 0; --m_nLockCount)
        SafeArrayUnlock(m_psa);
    if (m_bOwned && m_psa)
        SafeArrayDestroy(m_psa);
}

// Only sets the fields and releases nothing, so whoever calls it must have emptied the object
// before.
void SafeArray::Attach(VARTYPE elementType, SAFEARRAY* array, bool owned)
{
    m_vt = elementType;
    m_psa = array;
    m_bOwned = owned;
}

void SafeArray::Attach(VARIANT& var, bool take)
{
    // The former array goes first; if releasing it raises, the VARIANT has not been changed yet.
    Empty();
    Check(V_ISARRAY(&var), "V_ISARRAY(&var)", __LINE__);
    // The mask strips the VT_ARRAY and VT_BYREF flags: 0x2011, an array of VT_UI1, becomes 0x0011.
    const auto elementType = static_cast<VARTYPE>(var.vt & VT_TYPEMASK);
    // A VARIANT that only refers to an array (VT_BYREF) does not own it: view it.
    const bool byReference = V_ISBYREF(&var) != 0;
    SAFEARRAY* array = byReference ? (var.pparray ? *var.pparray : nullptr) : var.parray;
    const bool owned = take && !byReference;
    // Ownership moves here, so the VARIANT must forget the array; otherwise clearing it later
    // would destroy the array a second time.
    if (owned) {
        var.vt = VT_EMPTY;
        var.parray = nullptr;
    }
    if (array) // a null array leaves this object empty
        Attach(elementType, array, owned);
}

void SafeArray::Attach(ComVariant& var, bool take)
{
    // This test comes before the forwarded call empties the object, so a VARIANT that fails it
    // leaves the held array in place.
    Check(var.IsArray(), "var.IsArray()", __LINE__);
    Attach(static_cast<VARIANT&>(var), take);
}

void SafeArray::AttachTo(VARIANT& var, bool keep)
{
    // The target is cleared even when this object is empty, and then stays VT_EMPTY. With keep,
    // both sides refer to the same SAFEARRAY afterwards; no copy is made.
    vosk::CheckComError(VariantClear(&var));
    if (IsEmpty())
        return;
    var.parray = m_psa;
    var.vt = static_cast<VARTYPE>(m_vt | VT_ARRAY);
    if (!keep)
        Detach();
}

void SafeArray::AttachTo(ComVariant& var, bool keep)
{
    vosk::CheckComError(VariantClear(&var));
    if (IsEmpty())
        return;
    VARTYPE elementType = 0;
    // The element type comes from the array itself here, not from m_vt. If the query fails, the
    // target is already cleared but this object still holds its array.
    vosk::CheckComError(SafeArrayGetVartype(m_psa, &elementType));
    var.parray = m_psa;
    var.vt = static_cast<VARTYPE>(elementType | VT_ARRAY);
    if (!keep)
        Detach();
}

SafeArray& SafeArray::Copy(const SafeArray& other)
{
    // Without this test, Empty would destroy the very array that is to be copied.
    if (this == &other)
        return *this;
    Empty();
    if (other.IsEmpty())
        return *this;
    SAFEARRAY* copy = nullptr;
    vosk::CheckComError(SafeArrayCopy(other.m_psa, &copy));
    // The copy is owned even when the source only views its array, and it starts without locks of
    // this object.
    Attach(other.m_vt, copy, true);
    return *this;
}

void SafeArray::Empty()
{
    // The platform refuses to destroy a locked array, so open locks are reported before anything
    // is released. If the destruction itself fails, Detach is not reached and the fields stay as
    // they were.
    Check(m_nLockCount == 0, "m_nLockCount == 0", __LINE__);
    if (m_bOwned && m_psa)
        vosk::CheckComError(SafeArrayDestroy(m_psa));
    Detach();
}

// Lets go of the array without destroying it; if this object owned it, that duty passes to the
// receiver of the pointer.
SAFEARRAY* SafeArray::Detach() noexcept
{
    SAFEARRAY* array = m_psa;
    m_vt = 0;
    m_psa = nullptr;
    m_bOwned = false;
    m_nLockCount = 0;
    return array;
}

unsigned int SafeArray::GetDim() const
{
    return SafeArrayGetDim(m_psa);
}

LONG SafeArray::GetLBound(unsigned int dim) const
{
    LONG bound = 0;
    // Dimensions count from 1, not from 0.
    vosk::CheckComError(SafeArrayGetLBound(m_psa, dim, &bound));
    return bound;
}

LONG SafeArray::GetUBound(unsigned int dim) const
{
    LONG bound = 0;
    vosk::CheckComError(SafeArrayGetUBound(m_psa, dim, &bound));
    return bound;
}

void* SafeArray::Lock()
{
    vosk::CheckComError(SafeArrayLock(m_psa));
    // Counted only after the lock has succeeded, so that the destructor releases exactly what was
    // taken. The pointer returned is valid only while the array stays locked.
    ++m_nLockCount;
    return m_psa->pvData;
}

void SafeArray::Unlock()
{
    // A call without a matching Lock does nothing, so it cannot release a lock that a ScopedLock
    // or another holder took.
    if (m_nLockCount == 0)
        return;
    --m_nLockCount;
    vosk::CheckComError(SafeArrayUnlock(m_psa));
}

void SafeArray::ReAllocate(SAFEARRAYBOUND* bound)
{
    // The platform changes only the last dimension and refuses while the array is locked, so
    // pointers from Lock must be given up first.
    vosk::CheckComError(SafeArrayRedim(m_psa, bound));
}

void SafeArray::Create(VARTYPE elementType, UINT dims, SAFEARRAYBOUND* bounds, const char* operation)
{
    // The former array is released before the new one is made; if creation fails, the object is
    // left empty.
    Empty();
    SAFEARRAY* array = SafeArrayCreate(elementType, dims, bounds);
    if (!array)
        Faulter::ThrowException("Error in %s: Out of memory.", operation);
    Attach(elementType, array, true);
}

// Reading: the platform hands out a copy (a BSTR, a VARIANT) that the destination
// takes over; a destination's former content is released.

void SafeArray::GetElement(Textura::StringT<char16_t>& dst, LONG* indices) const
{
    if (m_vt == VT_BSTR) {
        dst.Empty();
        vosk::ComString element;
        vosk::CheckComError(SafeArrayGetElement(m_psa, indices, element.GetAddress()));
        dst = element.ToStringW();
    } else if (m_vt == VT_VARIANT) {
        ComVariant element;
        vosk::CheckComError(SafeArrayGetElement(m_psa, indices, &element));
        ConvertFromVariant<Textura::StringT<char16_t>>::Convert(dst, element);
    } else {
        ErrElementType("SafeArray::GetElement", m_vt);
    }
}

void SafeArray::GetElement(vosk::ComString& dst, LONG* indices) const
{
    if (m_vt == VT_BSTR) {
        // The platform writes a new pointer through the address without freeing what was there, so
        // the old text must go first.
        dst.Empty();
        vosk::CheckComError(SafeArrayGetElement(m_psa, indices, dst.GetAddress()));
    } else if (m_vt == VT_VARIANT) {
        ComVariant element;
        vosk::CheckComError(SafeArrayGetElement(m_psa, indices, &element));
        // An element of another type is changed to text in a temporary, whose string is then
        // handed over without a second copy.
        ComVariant text(element, VT_BSTR);
        dst.Attach(TakeBstr(text));
    } else {
        ErrElementType("SafeArray::GetElement", m_vt);
    }
}

void SafeArray::GetElement(ComVariant& dst, LONG* indices) const
{
    // The element is read into a local VARIANT and swapped in last, so an error leaves dst as it
    // was.
    ComVariant element;
    if (m_vt == VT_BSTR) {
        BSTR text = nullptr;
        vosk::CheckComError(SafeArrayGetElement(m_psa, indices, &text));
        element.bstrVal = text;
        element.vt = VT_BSTR;
    } else if (m_vt == VT_VARIANT) {
        vosk::CheckComError(SafeArrayGetElement(m_psa, indices, &element));
    } else {
        ErrElementType("SafeArray::GetElement", m_vt);
    }
    dst.Swap(element);
}

// Writing: the platform stores its own copy; the temporaries here are freed after.

void SafeArray::PutElement(const char16_t* src, LONG* indices)
{
    PutElement(Textura::StringT<char16_t>(src), indices);
}

void SafeArray::PutElement(const Textura::StringT<char16_t>& src, LONG* indices)
{
    if (m_vt == VT_BSTR) {
        vosk::ComString text;
        text.Attach(NewBstr(src.c_str(), src.Length()));
        // For a BSTR array the platform expects the BSTR itself; for a VARIANT array, below, it
        // expects a pointer to the VARIANT.
        vosk::CheckComError(SafeArrayPutElement(m_psa, indices, text.Get()));
    } else if (m_vt == VT_VARIANT) {
        ComVariant text(src);
        vosk::CheckComError(SafeArrayPutElement(m_psa, indices, &text));
    } else {
        ErrElementType("SafeArray::PutElement", m_vt);
    }
}

void SafeArray::PutElement(const vosk::ComString& src, LONG* indices)
{
    if (m_vt == VT_BSTR) {
        vosk::CheckComError(SafeArrayPutElement(m_psa, indices, src.Get()));
    } else if (m_vt == VT_VARIANT) {
        ComVariant text(Textura::LightStringT<char16_t>(src.Get(), src.Length()));
        vosk::CheckComError(SafeArrayPutElement(m_psa, indices, &text));
    } else {
        ErrElementType("SafeArray::PutElement", m_vt);
    }
}

void SafeArray::PutElement(const ComVariant& src, LONG* indices)
{
    if (m_vt == VT_BSTR) {
        ComVariant text(src, VT_BSTR);
        vosk::CheckComError(SafeArrayPutElement(m_psa, indices, text.bstrVal));
    } else if (m_vt == VT_VARIANT) {
        // The platform function takes a non-const pointer but only copies from it, so src is not
        // changed.
        vosk::CheckComError(SafeArrayPutElement(m_psa, indices, const_cast<ComVariant*>(&src)));
    } else {
        ErrElementType("SafeArray::PutElement", m_vt);
    }
}

SafeArray1::SafeArray1(VARTYPE elementType, int lowerBound, int upperBound)
{
    Allocate(elementType, lowerBound, upperBound);
}

void SafeArray1::Allocate(VARTYPE elementType, int lowerBound, int upperBound)
{
    SAFEARRAYBOUND bound = Bound(lowerBound, upperBound);
    Create(elementType, 1, &bound, "SafeArray1::Allocate");
}

void SafeArray1::ReAllocate(int lowerBound, int upperBound)
{
    SAFEARRAYBOUND bound = Bound(lowerBound, upperBound);
    SafeArray::ReAllocate(&bound);
}

int SafeArray1::GetCount() const
{
    // Bounds 2 to 6 give 5. An object without an array counts as 0 and the platform is not asked.
    return IsEmpty() ? 0 : static_cast<int>(GetUBound() - GetLBound() + 1);
}

bool SafeArray1::Find(const vosk::ComString& text) const
{
    int index = 0;
    return Find(text, index);
}

// Searches from the lower bound up and stops at the first equal text, copying each element on the
// way. When nothing matches, index is one below the lower bound: -1 for an array from 0, but 0 for
// an array from 1. Callers must therefore go by the returned bool.
bool SafeArray1::Find(const vosk::ComString& text, int& index) const
{
    if (IsEmpty()) {
        index = -1;
        return false;
    }
    const LONG lower = GetLBound();
    const LONG upper = GetUBound();
    for (LONG i = lower; i <= upper; ++i) {
        vosk::ComString element;
        GetElement(element, static_cast<int>(i));
        if (Textura::StrCompare(element.Get(), element.Length(), text.Get(), text.Length()) == 0) {
            index = static_cast<int>(i);
            return true;
        }
    }
    index = static_cast<int>(lower) - 1;
    return false;
}

void SafeArray1::CopyByteArray(const void* data, int count)
{
    // A count of 0 makes bounds 0 to -1, an array without elements, so the object is not empty
    // afterwards. The return below then skips the copy, and data may be null.
    Allocate(VT_UI1, 0, count - 1);
    if (count <= 0)
        return;
    const ScopedLock lock(GetSafeArray());
    std::memcpy(lock.Data(), data, static_cast<std::size_t>(count));
}

void SafeArray1::CopyByteArrayFromBSTR(BSTR text)
{
    // The length is in bytes, without the closing zero: a text of 3 characters gives 6. A null
    // BSTR counts as 0.
    CopyByteArray(text, static_cast<int>(SysStringByteLen(text)));
}

void SafeArray1::CopyByteArrayTo(void* buffer, int size) const
{
    Check(size >= 0, "nBufSize >= 0", __LINE__);
    if (size == 0 || IsEmpty() || GetElementType() != VT_UI1)
        return;
    // Copies no more than fits and no more than there is: with 5 bytes held and a size of 8, the
    // last 3 bytes of the buffer stay untouched.
    const int count = std::min(size, GetCount());
    if (count <= 0)
        return;
    const ScopedLock lock(GetSafeArray());
    std::memcpy(buffer, lock.Data(), static_cast<std::size_t>(count));
}

void SafeArray1::CopyByteArrayToBSTR(BSTR* result) const
{
    Check(result != nullptr, "bstrResult != NULL", __LINE__);
    // The former string is freed, so the caller must pass a pointer to null or to a BSTR it owns,
    // never to an uninitialized variable.
    SysFreeString(*result);
    *result = nullptr;
    if (IsEmpty() || GetElementType() != VT_UI1)
        return;
    const ScopedLock lock(GetSafeArray());
    *result = SysAllocStringByteLen(static_cast<const char*>(lock.Data()), static_cast<UINT>(GetCount()));
    // If this raises, the ScopedLock still releases the array on the way out.
    if (!*result)
        vosk::CheckComError(E_OUTOFMEMORY);
}

SafeArray2::SafeArray2(VARTYPE elementType, int lowerBound1, int upperBound1, int lowerBound2,
                       int upperBound2)
{
    Allocate(elementType, lowerBound1, upperBound1, lowerBound2, upperBound2);
}

void SafeArray2::Allocate(VARTYPE elementType, int lowerBound1, int upperBound1, int lowerBound2,
                          int upperBound2)
{
    // Each pair of bounds becomes one dimension in the given order: 0 to 2 and 1 to 4 make 3 by 4
    // elements.
    SAFEARRAYBOUND bounds[2] = {Bound(lowerBound1, upperBound1), Bound(lowerBound2, upperBound2)};
    Create(elementType, 2, bounds, "SafeArray2::Allocate");
}

void SafeArray2::ReAllocate(int lowerBound, int upperBound)
{
    // Only the second dimension gets new bounds: an array of 3 by 4 resized to 1 to 6 becomes 3 by
    // 6.
    SAFEARRAYBOUND bound = Bound(lowerBound, upperBound);
    SafeArray::ReAllocate(&bound);
}

} // namespace Vexbind
