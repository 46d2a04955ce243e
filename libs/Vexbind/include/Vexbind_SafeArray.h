// SafeArray: the holder of one SAFEARRAY, with its element type and whether it owns
// it; SafeArray1 adds what one-dimensional arrays need (bounds, appending, finding a
// string, byte blocks), SafeArray2 what two-dimensional ones need.
//
// Elements are read and written as strings or VARIANTs, and only in arrays of
// VT_BSTR or VT_VARIANT; other arrays are handled as byte blocks (VT_UI1) or through
// the platform calls on the held array. An owned array is destroyed when the holder
// lets it go; a viewed one (owned false) is left alone. Every platform call's failure
// raises through vosk::CheckComError.
//
// Invariants: an empty holder has element type 0, no array and owned false; the
// lock count is 0 whenever the array is let go.
#pragma once

#include "Vexbind_ComVariant.h"

#include <Textura_String.h>
#include <vosk_ComString.h>

#include <platform/safearray.h>

namespace Vexbind {

class SafeArray
{
public:
    SafeArray() noexcept = default;
    // Releases the array; locks still held by this object are released first.
    ~SafeArray();
    SafeArray(const SafeArray&) = delete;
    SafeArray& operator=(const SafeArray&) = delete;

    // Takes the three fields as given; a held array is not released, so call it on
    // an empty object.
    void Attach(VARTYPE elementType, SAFEARRAY* array, bool owned);
    // The array of an array VARIANT (assertion "V_ISARRAY(&var)"); with `take` the
    // VARIANT hands it over and becomes VT_EMPTY. An array the VARIANT only refers
    // to (VT_BYREF) is viewed, never taken.
    void Attach(VARIANT& var, bool take);
    void Attach(ComVariant& var, bool take); // assertion "var.IsArray()"
    // Clears the VARIANT, then makes it refer to this array (element type |
    // VT_ARRAY; the ComVariant form asks the array for its type). Without `keep` the
    // VARIANT owns the array and this object lets go of it; with `keep` both hold
    // it, and one must detach before both release it.
    void AttachTo(VARIANT& var, bool keep);
    void AttachTo(ComVariant& var, bool keep);

    bool IsEmpty() const noexcept { return m_psa == nullptr; }
    // A deep, owned copy of the other's array.
    SafeArray& Copy(const SafeArray& other);
    // Lets the array go (destroyed when owned); no locks may be outstanding
    // (assertion "m_nLockCount == 0").
    void Empty();
    // Hands the array to the caller without destroying it.
    SAFEARRAY* Detach() noexcept;

    unsigned int GetDim() const;
    // Dimensions count from 1.
    LONG GetLBound(unsigned int dim) const;
    LONG GetUBound(unsigned int dim) const;
    VARTYPE GetElementType() const noexcept { return m_vt; }
    SAFEARRAY* GetSafeArray() const noexcept { return m_psa; }

    // Lock returns the first element; locks nest. Unlock without a lock does nothing.
    void* Lock();
    void Unlock();

    void ReAllocate(SAFEARRAYBOUND* bound);

    // One element of a VT_BSTR or VT_VARIANT array; `indices` has one index per
    // dimension, dimension 1 first.
    void GetElement(Textura::StringT<char16_t>& dst, LONG* indices) const;
    void GetElement(vosk::ComString& dst, LONG* indices) const;
    void GetElement(ComVariant& dst, LONG* indices) const;
    void PutElement(const char16_t* src, LONG* indices);
    void PutElement(const Textura::StringT<char16_t>& src, LONG* indices);
    void PutElement(const vosk::ComString& src, LONG* indices);
    void PutElement(const ComVariant& src, LONG* indices);

protected:
    // Empty, then a new owned array; `operation` names the caller in the
    // out-of-memory error.
    void Create(VARTYPE elementType, UINT dims, SAFEARRAYBOUND* bounds, const char* operation);

private:
    VARTYPE m_vt = 0;
    SAFEARRAY* m_psa = nullptr;
    bool m_bOwned = false;
    int m_nLockCount = 0;
};

class SafeArray1 : public SafeArray
{
public:
    SafeArray1() noexcept = default;
    SafeArray1(VARTYPE elementType, int lowerBound, int upperBound);

    void Allocate(VARTYPE elementType, int lowerBound, int upperBound);
    using SafeArray::ReAllocate;
    void ReAllocate(int lowerBound, int upperBound);

    using SafeArray::GetLBound;
    using SafeArray::GetUBound;
    LONG GetLBound() const { return GetLBound(1); }
    LONG GetUBound() const { return GetUBound(1); }
    // 0 when empty.
    int GetCount() const;

    using SafeArray::GetElement;
    using SafeArray::PutElement;
    template <class D>
    void GetElement(D& dst, int index) const
    {
        LONG i = index;
        SafeArray::GetElement(dst, &i);
    }
    template <class S>
    void PutElement(const S& src, int index)
    {
        LONG i = index;
        SafeArray::PutElement(src, &i);
    }

    // Appends one element: an empty object first becomes a one-element array with
    // lower bound 0, of VT_BSTR (texts) or VT_VARIANT (a ComVariant).
    void AddElement(const char16_t* src) { Append(VT_BSTR, src); }
    void AddElement(const Textura::StringT<char16_t>& src) { Append(VT_BSTR, src); }
    void AddElement(const vosk::ComString& src) { Append(VT_BSTR, src); }
    void AddElement(const ComVariant& src) { Append(VT_VARIANT, src); }

    // The first element equal to `text` (case-sensitive). A miss sets `index` to the
    // lower bound minus 1 (-1 for an empty object).
    bool Find(const vosk::ComString& text) const;
    bool Find(const vosk::ComString& text, int& index) const;

    SafeArray1& Copy(const SafeArray1& other)
    {
        SafeArray::Copy(other);
        return *this;
    }

    // A new owned VT_UI1 array, lower bound 0, holding the bytes.
    void CopyByteArray(const void* data, int count);
    void CopyByteArrayFromBSTR(BSTR text);
    // The first min(size, count) bytes of a VT_UI1 array (nothing for any other
    // array or an empty object); the size must not be negative.
    void CopyByteArrayTo(void* buffer, int size) const;
    // A BSTR of a VT_UI1 array's bytes, null otherwise; a BSTR *result held is freed.
    void CopyByteArrayToBSTR(BSTR* result) const;

private:
    template <class S>
    void Append(VARTYPE elementType, const S& src)
    {
        if (IsEmpty())
            Allocate(elementType, 0, 0);
        else
            ReAllocate(GetLBound(), GetUBound() + 1);
        PutElement(src, static_cast<int>(GetUBound()));
    }
};

class SafeArray2 : public SafeArray
{
public:
    SafeArray2() noexcept = default;
    SafeArray2(VARTYPE elementType, int lowerBound1, int upperBound1, int lowerBound2, int upperBound2);

    void Allocate(VARTYPE elementType, int lowerBound1, int upperBound1, int lowerBound2, int upperBound2);
    // New bounds for the dimension the platform redimensions (the last).
    using SafeArray::ReAllocate;
    void ReAllocate(int lowerBound, int upperBound);

    using SafeArray::GetElement;
    using SafeArray::PutElement;
    template <class D>
    void GetElement(D& dst, int index1, int index2) const
    {
        LONG i[2] = {index1, index2};
        SafeArray::GetElement(dst, i);
    }
    template <class S>
    void PutElement(const S& src, int index1, int index2)
    {
        LONG i[2] = {index1, index2};
        SafeArray::PutElement(src, i);
    }
};

} // namespace Vexbind
