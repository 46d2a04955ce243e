#include "Tablora_FieldValues.h"

#include "Tablora_Fields.h"

#include <Textura_NumberText.h>
#include <Vexbind_ValueBridge.h>
#include <ZEPT_CreateValue.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <typeinfo>

namespace Tablora {

namespace {

using Value = IFields::Value;

// A VARIANT of the type whose value is a T as it is: what the value bridge would
// make of it and ZEPT convert to T unchanged.
template <class T>
bool ReadDirect(const VARIANT& v, T& out)
{
    if constexpr (std::is_same_v<T, int>) {
        if (v.vt == VT_I4) {
            out = v.lVal;
            return true;
        }
    } else if constexpr (std::is_same_v<T, double>) {
        if (v.vt == VT_R8) {
            out = v.dblVal;
            return true;
        }
    } else if constexpr (std::is_same_v<T, bool>) {
        if (v.vt == VT_BOOL) {
            out = v.boolVal != VARIANT_FALSE;
            return true;
        }
    } else if constexpr (std::is_same_v<T, String>) {
        if (v.vt == VT_BSTR) {
            out = String(v.bstrVal, static_cast<int>(SysStringLen(v.bstrVal)));
            return true;
        }
    }
    return false;
}

template <class T>
T ConvertOr(const Value& value, T fallback)
{
    if (value.IsNull() || !ZEPT::CanConvert<T>(value))
        return fallback;
    T out = fallback;
    ZEPT::Convert(out, value);
    return out;
}

// The column converted to T, or `fallback` for NULL and for a value ZEPT does not
// convert to T. The fields of a record set hand over their VARIANT, so that the
// commonest columns skip the generic value.
template <class T>
T Read(const FieldsC& fields, const FieldSpec& field, T fallback)
{
    const IFields& any = *fields;
    if (typeid(any) == typeid(DBFields)) [[likely]] {
        Vexbind::ComVariant scratch;
        const VARIANT& held = static_cast<const DBFields&>(any).PeekVariant_(field, scratch);
        if (held.vt == VT_EMPTY || held.vt == VT_NULL)
            return fallback;
        T out = fallback;
        if (ReadDirect(held, out))
            return out;
        Value value;
        Vexbind::ConvertFromVariant<ZEPT::VariantValue>::Convert(value, Vexbind::ComVariant(held));
        return ConvertOr(value, fallback);
    }
    Value value;
    fields->GetValue(field, value);
    return ConvertOr(value, fallback);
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
    if (held.Length() > 0)
        std::memcpy(&bytes[0], held.c_str(), static_cast<std::size_t>(held.Length()));
}

// ---- readers ----------------------------------------------------------------------

bool GetBoolValue(const FieldsC& fields, const FieldSpec& field)
{
    return Read(fields, field, false);
}

Chronel::DateTime GetDateTimeValue(const FieldsC& fields, const FieldSpec& field)
{
    return Read(fields, field, Chronel::DateTime());
}

double GetFloatValue(const FieldsC& fields, const FieldSpec& field)
{
    return Read(fields, field, 0.0);
}

int GetIntValue(const FieldsC& fields, const FieldSpec& field)
{
    return Read(fields, field, 0);
}

// A long is 64 bits here: read in full, where the 32-bit reading would lose it.
long GetLongValue(const FieldsC& fields, const FieldSpec& field)
{
    return static_cast<long>(Read(fields, field, 0LL));
}

String GetStringValue(const FieldsC& fields, const FieldSpec& field)
{
    return Read(fields, field, String());
}

long long GetInt64Value(const FieldsC& fields, const FieldSpec& field)
{
    const String text = GetStringValue(fields, field);
    Textura::StringIteratorW it(text.c_str(), text.Length());
    long long value = 0;
    return it._GetInt(value, 0) ? value : 0;
}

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

void GetValue(const FieldsC& fields, const FieldSpec& field, long& value)
{
    value = GetLongValue(fields, field);
}

void GetValue(const FieldsC& fields, const FieldSpec& field, long long& value)
{
    value = GetInt64Value(fields, field);
}

// ---- writers ----------------------------------------------------------------------

void SetValue(Fields fields, const FieldSpec& field, bool value)
{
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

void SetValue(Fields fields, const FieldSpec& field, const String& value)
{
    Write(fields, field, Value(value));
}

void SetValue(Fields fields, const FieldSpec& field, const LightString& value)
{
    Write(fields, field, Value(String(value)));
}

void SetValue(Fields fields, const FieldSpec& field, long long value)
{
    String text;
    text.FromInt(value, 10, false);
    Write(fields, field, Value(text));
}

} // namespace Tablora
