// IValue: the read-only, reference-counted typed value of the system, and
// IConversion<T>, through which a value is read as type T.
//
// A value hands out a fresh conversion object (GetConversion) that answers
// IConversion<T> exactly for the types its payload converts to; a refused interface
// means that the pair does not convert. Callers go through the templates of
// ZEPT_Value.h (CanConvert, Convert, ConvertOrEmpty) rather than these interfaces.
#pragma once

#include <Holdwell_CoPtr.h>
#include <Holdwell_RefPtr.h>
#include <Textura_String.h>

#include <platform/com.h>

#include <cstdint>

namespace ZEPT {

// What GetCategory answers. There is no code 6. Callers dispatch on these codes
// (the database layer maps 1 to 5 to its parameter types).
enum ValueCategoryEnum : std::int32_t
{
    vcByteArray = -1,
    vcNone = 0, // the empty variant
    vcString = 1,
    vcInteger = 2,
    vcFloat = 3,
    vcBool = 4,
    vcDateTime = 5,
    vcInterface = 7,
    vcObject = 8,
    vcData = 9,
};

class IValue;
using IValuePtr = Holdwell::RefPtr<IValue>;
using IValuePtrC = Holdwell::RefPtrC<IValue>;

class IValue
{
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    // A new object of the same class with a copy of the payload.
    virtual IValuePtr Clone() const = 0;
    // Negative, 0 or positive: this value against `other` read as this value's type,
    // or, where that does not convert, the two type names.
    virtual int Compare(const IValuePtrC& other) const = 0;
    // The same for a value held as IValuePtr, without the reference that making an
    // IValuePtrC of it would take and give back.
    int Compare(const IValuePtr& other) const;
    // A new conversion object for the payload type; it holds no reference to this value.
    virtual Holdwell::CoPtrC<IUnknown> GetConversion() const = 0;
    virtual std::uint32_t GetHashValue() const = 0;
    // The payload type's fixed name ("int"), never the content.
    virtual Textura::StringT<char> GetTypeName() const = 0;
    virtual int GetCategory() const = 0;
    virtual bool IsBinary() const = 0;

    // The shortcut of the conversion templates around the conversion object: converts
    // the payload to scalar type number `kind` (ZEPT_Convert2.h) into *target, or
    // with a null target only tells whether it would. 1: done (would convert), 0: the
    // pair does not convert, -1: ask the conversion object.
    virtual int ConvertScalar_(int kind, void* target) const
    {
        (void)kind;
        (void)target;
        return -1;
    }

protected:
    ~IValue() = default; // destroyed by the last Release
};

namespace Private {

// A value seen as IValuePtrC for the length of a call without counting a reference:
// the caller's own reference keeps the value alive meanwhile, and the borrowed one
// is never released.
class BorrowedValue
{
public:
    explicit BorrowedValue(const IValue* value) : m_Ptr(value, false) {}
    ~BorrowedValue() {}
    BorrowedValue(const BorrowedValue&) = delete;
    BorrowedValue& operator=(const BorrowedValue&) = delete;
    const IValuePtrC& Get() const { return m_Ptr; }

private:
    union
    {
        IValuePtrC m_Ptr;
    };
};

} // namespace Private

inline int IValue::Compare(const IValuePtr& other) const
{
    return Compare(Private::BorrowedValue(other.Get()).Get());
}

// Reads a value as T. `typeTag` is always null; it only tells the CanConvert of the
// many IConversion bases of one object apart.
template <class T>
class IConversion : public IUnknown
{
public:
    virtual bool CanConvert(const T* typeTag, const IValuePtrC& value) const = 0;
    virtual void ConvertDynamic(T& target, const IValuePtrC& value) const = 0;
    virtual void ConvertSafe(T& target, const IValuePtrC& value) const = 0;

protected:
    ~IConversion() = default;
};

} // namespace ZEPT
