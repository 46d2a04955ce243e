// The engines' own variant: the VBScript subtypes in 16 bytes, converted to and
// from VARIANT only where a value crosses into a host object.
//
// Strings and arrays are reference counted and shared between copies; an array is
// copied on the first write through a variable that shares it, which gives arrays
// the value semantics scripts expect (b = a copies a) at the price of one count.
// Counts are not atomic: a value belongs to the thread of its engine.
#pragma once

#include "errors.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::script {

static_assert(std::endian::native == std::endian::little, "Value keeps narrow members in the low bytes");

class MemoryAccount;
class Object;
class Value;

// The subtype numbers are those of VarType() and of VARIANT's vt.
enum class VarType : std::uint16_t
{
    Empty = 0,
    Null = 1,
    Integer = 2,
    Long = 3,
    Single = 4,
    Double = 5,
    Currency = 6,
    Date = 7,
    String = 8,
    Object = 9,
    Error = 10,
    Boolean = 11,
    Variant = 12,
    Byte = 17,
    Array = 0x2000,
};

// Longest string a script may build (characters) and most elements of one array:
// beyond them a script gets "Out of string space" / "Out of memory", never an
// allocation the size of whatever number it computed. All strings and arrays
// together are held to the running engine's memory account (run_limits.h).
inline constexpr std::size_t kMaxStringLength = std::size_t(1) << 26;
inline constexpr std::size_t kMaxArrayElements = std::size_t(1) << 24;

// Reference-counted UTF-16 text; the empty string has no buffer.
class String
{
public:
    String() noexcept = default;
    explicit String(std::u16string_view text);
    explicit String(const char16_t* text) : String(std::u16string_view(text)) {}
    String(const String& other) noexcept : m_rep(other.m_rep)
    {
        if (m_rep)
            ++m_rep->refs;
    }
    String(String&& other) noexcept : m_rep(std::exchange(other.m_rep, nullptr)) {}
    String& operator=(const String& other) noexcept
    {
        String copy(other);
        std::swap(m_rep, copy.m_rep);
        return *this;
    }
    String& operator=(String&& other) noexcept
    {
        std::swap(m_rep, other.m_rep);
        return *this;
    }
    ~String() { Drop(); }

    const char16_t* data() const noexcept { return m_rep ? m_rep->chars() : u""; }
    std::size_t size() const noexcept { return m_rep ? m_rep->length : 0; }
    bool empty() const noexcept { return size() == 0; }
    std::u16string_view view() const noexcept { return {data(), size()}; }
    std::u16string str() const { return std::u16string(view()); }
    char16_t operator[](std::size_t i) const noexcept { return data()[i]; }

    // Appends in place when this handle is the only owner and there is room (the
    // buffer grows geometrically), so that `s = s & x` in a loop stays linear.
    void Append(std::u16string_view text);
    // A string of `length` characters to fill through MutableData() before sharing.
    static String Uninitialised(std::size_t length);
    char16_t* MutableData() noexcept { return m_rep ? m_rep->chars() : nullptr; }

    friend bool operator==(const String& a, const String& b) noexcept { return a.view() == b.view(); }

private:
    struct Rep
    {
        std::uint32_t refs;
        std::uint32_t length;
        std::uint32_t capacity;
        std::uint32_t pad;
        MemoryAccount* account; // charged for the buffer, or null
        char16_t* chars() noexcept { return reinterpret_cast<char16_t*>(this + 1); }
    };
    static Rep* Allocate(std::size_t capacity);
    void Drop() noexcept;

    Rep* m_rep = nullptr;
};

struct ArrayBound
{
    std::int32_t lower;
    std::uint32_t count;
};

// A SAFEARRAY of variants: column-major (the first index varies fastest), so that
// ReDim Preserve of the last dimension keeps every element where it was.
class ArrayData
{
public:
    std::uint32_t refs = 1;
    bool fixedSize = false; // declared with bounds (Dim a(3)): ReDim refuses it
    std::uint32_t locks = 0;
    std::vector<ArrayBound> bounds;
    std::vector<Value> elements;

    ArrayData() = default;
    ArrayData(const ArrayData&) = delete;
    ArrayData& operator=(const ArrayData&) = delete;
    ~ArrayData();

    // Checks the element count against kMaxArrayElements (error 7) and creates them Empty.
    static ArrayData* Create(const std::vector<ArrayBound>& bounds);
    static ArrayData* Vector(std::size_t count); // one dimension, lower bound 0
    ArrayData* Clone() const;
    // Index of an element; error 9 for a wrong count or an index out of bounds.
    std::size_t Offset(const std::int32_t* indexes, std::size_t count) const;
    void AddRef() noexcept { ++refs; }
    void Release() noexcept;

private:
    // Charges the current account for `count` elements (raises 7 beyond its limit).
    void Charge(std::size_t count);

    MemoryAccount* m_account = nullptr;
    std::size_t m_charged = 0;
};

class Value
{
public:
    Value() noexcept : m_type(VarType::Empty), m_i8(0) {}
    Value(const Value& other) noexcept { CopyFrom(other); }
    Value(Value&& other) noexcept : m_type(other.m_type), m_i8(other.m_i8) { other.m_type = VarType::Empty; }
    Value& operator=(const Value& other) noexcept
    {
        if (this != &other) {
            Value copy(other);
            Swap(copy);
        }
        return *this;
    }
    Value& operator=(Value&& other) noexcept
    {
        Swap(other);
        return *this;
    }
    ~Value() { Clear(); }

    static Value Null() { return Value(VarType::Null); }
    // The small subtypes are stored as the whole 8-byte word (their bits, zero above
    // them, which is where the narrower union members read them on this little-endian
    // target): a value written in one store is read back and moved in one load, where
    // a narrow store followed by the 8-byte load of a move stalls the processor.
    static Value Boolean(bool b) { return Value(VarType::Boolean, b ? 0xFFFF : 0); }
    static Value Integer(std::int16_t i) { return Value(VarType::Integer, static_cast<std::uint16_t>(i)); }
    static Value Long(std::int32_t i) { return Value(VarType::Long, static_cast<std::uint32_t>(i)); }
    static Value Byte(std::uint8_t b) { return Value(VarType::Byte, b); }
    static Value Single(float f) { return Value(VarType::Single, std::bit_cast<std::uint32_t>(f)); }
    static Value Double(double d)
    {
        Value v(VarType::Double);
        v.m_r8 = d;
        return v;
    }
    static Value Currency(std::int64_t scaled) // units of 1/10000
    {
        Value v(VarType::Currency);
        v.m_i8 = scaled;
        return v;
    }
    static Value Date(double serial)
    {
        Value v(VarType::Date);
        v.m_r8 = serial;
        return v;
    }
    static Value Error(std::int32_t scode)
    {
        return Value(VarType::Error, static_cast<std::uint32_t>(scode));
    }
    static Value Str(String s)
    {
        Value v(VarType::String);
        new (&v.m_str) String(std::move(s));
        return v;
    }
    static Value Str(std::u16string_view s) { return Str(String(s)); }
    // Adds a reference; a null object is Nothing.
    static Value Obj(Object* o);
    // Takes over the caller's reference.
    static Value ObjNoAddRef(Object* o)
    {
        Value v(VarType::Object);
        v.m_obj = o;
        return v;
    }
    static Value Nothing() { return ObjNoAddRef(nullptr); }
    // Takes over the caller's reference.
    static Value Array(ArrayData* a)
    {
        Value v(VarType::Array);
        v.m_arr = a;
        return v;
    }
    // The "missing argument" marker (DISP_E_PARAMNOTFOUND), as for an omitted optional.
    static Value Missing() { return Error(static_cast<std::int32_t>(0x80020004u)); }

    VarType type() const noexcept { return m_type; }
    bool IsEmpty() const noexcept { return m_type == VarType::Empty; }
    bool IsNull() const noexcept { return m_type == VarType::Null; }
    bool IsString() const noexcept { return m_type == VarType::String; }
    bool IsObject() const noexcept { return m_type == VarType::Object; }
    bool IsArray() const noexcept { return m_type == VarType::Array; }
    bool IsMissing() const noexcept
    {
        return m_type == VarType::Error && m_i4 == static_cast<std::int32_t>(0x80020004u);
    }
    bool IsNumericType() const noexcept;

    std::int16_t i2() const noexcept { return m_i2; }
    std::int32_t i4() const noexcept { return m_i4; }
    std::uint8_t ui1() const noexcept { return m_ui1; }
    float r4() const noexcept { return m_r4; }
    double r8() const noexcept { return m_r8; }
    std::int64_t cy() const noexcept { return m_i8; }
    double date() const noexcept { return m_r8; }
    bool boolVal() const noexcept { return m_i2 != 0; }
    const String& str() const noexcept { return m_str; }
    String& str() noexcept { return m_str; }
    Object* obj() const noexcept { return m_obj; }
    ArrayData* arr() const noexcept { return m_arr; }
    // The array, copied first when another value shares it, so it may be written.
    ArrayData* MutableArray();

    void Clear() noexcept
    {
        if (m_type >= VarType::String)
            ClearSlow();
        m_type = VarType::Empty;
    }
    void Swap(Value& other) noexcept
    {
        std::swap(m_type, other.m_type);
        std::swap(m_i8, other.m_i8);
    }

private:
    explicit Value(VarType t) noexcept : m_type(t), m_i8(0) {}
    Value(VarType t, std::int64_t bits) noexcept : m_type(t), m_i8(bits) {}
    void CopyFrom(const Value& other) noexcept;
    void ClearSlow() noexcept;

    VarType m_type;
    union
    {
        std::int16_t m_i2;
        std::int32_t m_i4;
        std::uint8_t m_ui1;
        float m_r4;
        double m_r8;
        std::int64_t m_i8;
        String m_str;
        Object* m_obj;
        ArrayData* m_arr;
    };
};

// An argument of a call: the caller's variable when it was passed as one (the callee
// may then write through it: ByRef), otherwise a temporary.
struct Arg
{
    Value* value;
    bool byRef;
};

} // namespace platform::script
