/*
 * Reads and writes single column values as C++ types, for a Fields object and for a DBRow, which
 * owns its VARIANTs. Typed readers borrow the column's VARIANT through PeekVariant_ and pass it to
 * ReadHeld, which takes a matching type directly and converts the rest through the generic value.
 * Other IFields classes are read through their own GetValue instead. NULL and inconvertible values
 * come back as the type's default, so a caller cannot tell them from a stored zero or empty text.
 * Writers wrap the value and leave the storage rules to the fields' SetValue.
 */
#include "Tablora_FieldValues.h"

#include "Tablora_Fields.h"

#include <Textura_NumberText.h>
#include <Vexbind_ValueBridge.h>
#include <ZEPT_CreateValue.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <optional>
#include <typeinfo>

namespace Tablora {

namespace {

using Value = IFields::Value;

template <class T>
T ConvertOr(const Value& value)
{
    if (value.IsNull() || !ZEPT::CanConvert<T>(value))
        return T();
    T out = T();
    ZEPT::Convert(out, value);
    return out;
}

// A column's VARIANT converted to T, or T's default for NULL and for a value ZEPT
// does not convert to T. A VARIANT of the type whose value is a T as it is, which
// the value bridge and ZEPT would hand on unchanged, is read directly.
template <class T>
T ReadHeld(const VARIANT& held)
{
    // Types without a branch here, such as long long and Chronel::DateTime, go through the generic
    // value even when the VARIANT holds a matching type.
    if constexpr (std::is_same_v<T, int>) {
        if (held.vt == VT_I4)
            return held.lVal;
    } else if constexpr (std::is_same_v<T, double>) {
        if (held.vt == VT_R8)
            return held.dblVal;
    } else if constexpr (std::is_same_v<T, bool>) {
        // VARIANT_TRUE is -1, so the test is against VARIANT_FALSE and not against 1.
        if (held.vt == VT_BOOL)
            return held.boolVal != VARIANT_FALSE;
    } else if constexpr (std::is_same_v<T, String>) {
        // The length comes from the BSTR itself, so embedded zeros are kept and a null BSTR gives
        // an empty text.
        if (held.vt == VT_BSTR)
            return String(held.bstrVal, static_cast<int>(SysStringLen(held.bstrVal)));
        // An integer's decimal digits, as ZEPT writes them, without the generic value.
        if (held.vt == VT_I4 || held.vt == VT_I8) {
            String text;
            if (held.vt == VT_I4)
                text.FromInt(static_cast<int>(held.lVal), 10, true);
            else
                text.FromInt(static_cast<long long>(held.llVal), 10, true);
            return text;
        }
    }
    if (held.vt == VT_EMPTY || held.vt == VT_NULL)
        return T();
    Value value;
    Vexbind::ConvertFromVariant<ZEPT::VariantValue>::Convert(value, Vexbind::ComVariant(held));
    return ConvertOr<T>(value);
}

// The column converted as ReadHeld converts it. The fields of a record set hand over
// their VARIANT, so that the commonest columns skip the generic value.
template <class T>
T Read(const FieldsC& fields, const FieldSpec& field)
{
    const IFields& any = *fields;
    // typeid matches the exact class only, which is what makes the static_cast valid; a class
    // derived from DBFields would take the general path below.
    if (typeid(any) == typeid(DBFields)) [[likely]] {
        // The returned reference may point into scratch, where a NUMERIC value is held once
        // converted, so scratch has to live until ReadHeld has returned its own copy.
        std::optional<Vexbind::ComVariant> scratch;
        return ReadHeld<T>(static_cast<const DBFields&>(any).PeekVariant_(field, scratch));
    }
    Value value;
    fields->GetValue(field, value);
    return ConvertOr<T>(value);
}

void Write(Fields& fields, const FieldSpec& field, Value value)
{
    fields->SetValue(field, std::move(value));
}

} // namespace

// ---- BLOBs ------------------------------------------------------------------------

int GetBlobValue(const FieldsC& fields, const FieldSpec& field, void* buffer, int size)
{
    StringA bytes;
    fields->GetBlobValue(field, bytes);
    // The whole blob is fetched first and then cut to the buffer: size 10 with 4 bytes held copies
    // 4, and a negative size copies nothing. A result equal to size can also mean that the blob
    // was longer.
    const int count = std::max(0, std::min(size, bytes.Length()));
    if (count > 0)
        std::memcpy(buffer, bytes.c_str(), static_cast<std::size_t>(count));
    return count;
}

void GetBlobValue(const FieldsC& fields, const FieldSpec& field, StringA& bytes)
{
    fields->GetBlobValue(field, bytes);
}

void GetBlobValue(const FieldsC& fields, const FieldSpec& field, vosk::ArrayT<unsigned char>& bytes)
{
    StringA held;
    fields->GetBlobValue(field, held);
    bytes.SetCount(held.Length());
    // An empty array has no element 0 to take the address of, hence the test.
    if (held.Length() > 0)
        std::memcpy(&bytes[0], held.c_str(), static_cast<std::size_t>(held.Length()));
}

// ---- readers ----------------------------------------------------------------------

bool GetBoolValue(const FieldsC& fields, const FieldSpec& field)
{
    return Read<bool>(fields, field);
}

Chronel::DateTime GetDateTimeValue(const FieldsC& fields, const FieldSpec& field)
{
    return Read<Chronel::DateTime>(fields, field);
}

// A NUMERIC column is rounded to a 32-bit integer before it gets here, if it fits one: 2.6 reads
// as 3.0.
double GetFloatValue(const FieldsC& fields, const FieldSpec& field)
{
    return Read<double>(fields, field);
}

int GetIntValue(const FieldsC& fields, const FieldSpec& field)
{
    return Read<int>(fields, field);
}

// A long is 64 bits here: read in full, where the 32-bit reading would lose it.
long GetLongValue(const FieldsC& fields, const FieldSpec& field)
{
    return static_cast<long>(Read<long long>(fields, field));
}

String GetStringValue(const FieldsC& fields, const FieldSpec& field)
{
    return Read<String>(fields, field);
}

// Adds what GetStringValue would return to the end of text and leaves the existing content alone;
// NULL adds nothing.
void AppendStringValue(const FieldsC& fields, const FieldSpec& field, std::u16string& text)
{
    const IFields& any = *fields;
    if (typeid(any) == typeid(DBFields)) [[likely]] {
        std::optional<Vexbind::ComVariant> scratch;
        const VARIANT& held = static_cast<const DBFields&>(any).PeekVariant_(field, scratch);
        // Text, nothing and integers in place; the digits as ZEPT writes them.
        switch (held.vt) {
        case VT_BSTR:
            if (held.bstrVal)
                text.append(held.bstrVal, SysStringLen(held.bstrVal));
            return;
        case VT_EMPTY:
        case VT_NULL:
            return;
        case VT_I4:
        case VT_I8: {
            // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run
            // out of room and its error code needs no test.
            char digits[24];
            // A VT_I4 fills only the low 32 bits of the union, so it is widened from lVal; llVal
            // would pick up bytes that are not part of the value.
            const long long value = held.vt == VT_I4 ? static_cast<long long>(held.lVal) : held.llVal;
            const auto count =
                static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
            // The digits are char and the text is char16_t, so they are widened one by one: 42
            // after "ab" gives at 2, count 2 and a final size of 4.
            const std::size_t at = text.size();
            text.resize(at + count);
            for (std::size_t i = 0; i < count; ++i)
                text[at + i] = static_cast<char16_t>(digits[i]);
            return;
        }
        default: {
            const String read = ReadHeld<String>(held);
            text.append(read.c_str(), static_cast<std::size_t>(read.Length()));
            return;
        }
        }
    }
    const String read = GetStringValue(fields, field);
    text.append(read.c_str(), static_cast<std::size_t>(read.Length()));
}

// Goes through the column's text, the counterpart of the long long writer, which sends decimal
// text. Text that does not parse gives 0.
long long GetInt64Value(const FieldsC& fields, const FieldSpec& field)
{
    const String text = GetStringValue(fields, field);
    Textura::StringIteratorW it(text.c_str(), text.Length());
    long long value = 0;
    return it._GetInt(value, 0) ? value : 0;
}

// In these overloads the target's type picks the reader. The target is assigned even for NULL, so
// an earlier value does not survive.
void GetValue(const FieldsC& fields, const FieldSpec& field, bool& value)
{
    value = GetBoolValue(fields, field);
}

void GetValue(const FieldsC& fields, const FieldSpec& field, Chronel::DateTime& value)
{
    value = GetDateTimeValue(fields, field);
}

void GetValue(const FieldsC& fields, const FieldSpec& field, double& value)
{
    value = GetFloatValue(fields, field);
}

void GetValue(const FieldsC& fields, const FieldSpec& field, int& value)
{
    value = GetIntValue(fields, field);
}

void GetValue(const FieldsC& fields, const FieldSpec& field, String& value)
{
    value = GetStringValue(fields, field);
}

// long and long long are separate overloads with different routes: this one converts the value to
// a 64-bit integer, the next parses its text.
void GetValue(const FieldsC& fields, const FieldSpec& field, long& value)
{
    value = GetLongValue(fields, field);
}

void GetValue(const FieldsC& fields, const FieldSpec& field, long long& value)
{
    value = GetInt64Value(fields, field);
}

// ---- rows -------------------------------------------------------------------------

namespace {

template <class T>
T Read(const DBRow& row, int index)
{
    std::optional<Vexbind::ComVariant> scratch;
    return ReadHeld<T>(row.PeekVariant_(index, scratch));
}

} // namespace

// m_types takes its size from m_values, so m_values must be declared first in the class. A new row
// holds VT_EMPTY throughout and reads as nothing.
DBRow::DBRow(int columns) : m_values(static_cast<std::size_t>(columns)), m_types(m_values.size(), adEmpty)
{
    for (VARIANT& value : m_values)
        VariantInit(&value);
}

DBRow::~DBRow()
{
    for (VARIANT& value : m_values)
        VariantClear(&value);
}

const VARIANT& DBRow::PeekVariant_(int index, std::optional<Vexbind::ComVariant>& scratch) const
{
    // A negative index becomes a huge unsigned one, so at() throws std::out_of_range for it as for
    // one past the end.
    const auto at = static_cast<std::size_t>(index);
    return DBFields::ColumnVariant_(m_values.at(at), m_types.at(at), scratch);
}

// value is written only when the result is kRead; for NULL (kNone) and for another type (kOther)
// it keeps what it had.
DBFields::Peeked DBRow::PeekText(int index, String& value) const
{
    std::optional<Vexbind::ComVariant> scratch;
    return DBFields::PeekedText_(PeekVariant_(index, scratch), value);
}

DBFields::Peeked DBRow::PeekKnownText(int index, String& value, const String& known) const
{
    std::optional<Vexbind::ComVariant> scratch;
    return DBFields::PeekedKnownText_(PeekVariant_(index, scratch), value, known);
}

// Accepts VT_I4 alone, without conversion: a VT_I8 gives kOther. A NUMERIC column still reads,
// since PeekVariant_ has already made it a VT_I4 where it fits.
DBFields::Peeked DBRow::PeekInt(int index, int& value) const
{
    std::optional<Vexbind::ComVariant> scratch;
    return DBFields::PeekedInt_(PeekVariant_(index, scratch), value);
}

DBFields::Peeked DBRow::PeekDateTime(int index, Chronel::DateTime& value) const
{
    std::optional<Vexbind::ComVariant> scratch;
    return DBFields::PeekedDateTime_(PeekVariant_(index, scratch), value);
}

// data points into the row's own array, so it must not be used after Clear or the row's
// destruction. An empty array gives kRead with a null data and count 0.
DBFields::Peeked DBRow::PeekBytes(int index, const unsigned char*& data, int& count) const
{
    // A byte array is never a NUMERIC column's: the row's own value, not a scratch one.
    std::optional<Vexbind::ComVariant> scratch;
    return DBFields::PeekedBytes_(PeekVariant_(index, scratch), data, count);
}

void DBRow::GetValue(int index, ZEPT::VariantValue& value) const
{
    std::optional<Vexbind::ComVariant> scratch;
    DBFields::ConvertPeeked_(PeekVariant_(index, scratch), value);
}

void DBRow::Clear()
{
    for (std::size_t i = 0; i < m_values.size(); ++i) {
        VariantClear(&m_values[i]);
        // The type goes with the value: a leftover adNumeric would have the next value stored at
        // this position rounded to an integer.
        m_types[i] = adEmpty;
    }
}

Chronel::DateTime GetDateTimeValue(const DBRow& row, int index)
{
    return Read<Chronel::DateTime>(row, index);
}

int GetIntValue(const DBRow& row, int index)
{
    return Read<int>(row, index);
}

String GetStringValue(const DBRow& row, int index)
{
    return Read<String>(row, index);
}

// ---- writers ----------------------------------------------------------------------

void SetValue(Fields fields, const FieldSpec& field, bool value)
{
    // Passed on as a bool, not an int, because DBFields::SetValue looks for that category to store
    // 1 or 0 on Oracle.
    Write(fields, field, Value(value));
}

void SetValue(Fields fields, const FieldSpec& field, const Chronel::DateTime& value)
{
    Write(fields, field, Value(value));
}

void SetValue(Fields fields, const FieldSpec& field, double value)
{
    Write(fields, field, Value(value));
}

void SetValue(Fields fields, const FieldSpec& field, int value)
{
    Write(fields, field, Value(value));
}

// A long is 64 bits here: one beyond the 32-bit range goes as its decimal text.
void SetValue(Fields fields, const FieldSpec& field, long value)
{
    if (value >= INT_MIN && value <= INT_MAX)
        Write(fields, field, Value(static_cast<int>(value)));
    else
        SetValue(std::move(fields), field, static_cast<long long>(value));
}

// DBFields::SetValue stores an empty text as NULL, which GetStringValue reads back as empty.
void SetValue(Fields fields, const FieldSpec& field, const String& value)
{
    Write(fields, field, Value(value));
}

void SetValue(Fields fields, const FieldSpec& field, const LightString& value)
{
    Write(fields, field, Value(String(value)));
}

// Sent as decimal text whatever its size, so 5 goes as "5" here, while the long overload sends it
// as an int.
void SetValue(Fields fields, const FieldSpec& field, long long value)
{
    String text;
    text.FromInt(value, 10, false);
    Write(fields, field, Value(text));
}

} // namespace Tablora
