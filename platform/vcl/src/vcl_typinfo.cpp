#include "platform/vcl/vcl_typinfo.h"

#include "platform/vcl/vcl_component.h"
#include "platform/vcl/vcl_exceptions.h"
#include "vcl_resources.h"

#include <algorithm>

namespace Vcl {

using Private::ErrRes;

namespace {

const TPropInfo* FindPropInfo(TObject* instance, Textura::LightStringT<char> name)
{
    const TPropInfo* prop = GetPropInfo(instance, name);
    if (!prop)
        ErrRes<EPropertyError>(Private::IDS_UNKNOWN_PROPERTY, AnsiString(name));
    return prop;
}

TTypeKind KindOf(const TPropInfo* prop)
{
    return prop->PropType->Kind;
}

// Raises the wrong-kind error unless the property is of one of the kinds.
void CheckKind(const TPropInfo* prop, std::initializer_list<TTypeKind> kinds)
{
    if (std::find(kinds.begin(), kinds.end(), KindOf(prop)) == kinds.end())
        ErrRes<EPropertyError>(Private::IDS_INVALID_PROPERTY_TYPE, prop->PropType->TypeName());
}

void CheckWritable(const TPropInfo* prop)
{
    if (!prop->Set)
        ErrRes<EPropertyError>(Private::IDS_READ_ONLY_PROPERTY);
}

[[noreturn]] void ErrInvalidValue()
{
    ErrRes<EPropertyError>(Private::IDS_INVALID_PROPERTY_VALUE);
}

// The bits a set of the type can hold.
std::uint32_t SetMask(const TTypeInfo* setType)
{
    const std::size_t count = setType->CompType ? setType->CompType->Identifiers.size() : 32;
    return count >= 32 ? 0xFFFFFFFFu : (std::uint32_t(1) << count) - 1;
}

bool InRange(const TTypeInfo* type, std::int64_t value)
{
    switch (type->Kind) {
    case tkSet:
        return value >= 0 && value <= 0xFFFFFFFF && (static_cast<std::uint32_t>(value) & ~SetMask(type)) == 0;
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
        return value >= type->MinValue && value <= type->MaxValue;
    default:
        return true;
    }
}

void Put(TObject* instance, const TPropInfo* prop, const TPropValue& value)
{
    CheckWritable(prop);
    prop->Set(instance, value);
}

void PutOrdinal(TObject* instance, const TPropInfo* prop, std::int64_t value)
{
    CheckWritable(prop);
    if (!InRange(prop->PropType, value))
        ErrInvalidValue();
    prop->Set(instance, value);
}

[[noreturn]] void ErrElement(Textura::LightStringT<char> identifier)
{
    ErrRes<EPropertyConvertError>(Private::IDS_INVALID_PROPERTY_ELEMENT, AnsiString(identifier));
}

} // namespace

// ---- finding properties --------------------------------------------------------------

const TPropInfo* GetPropInfo(TClass cls, Textura::LightStringT<char> name)
{
    for (; cls; cls = cls->ParentClass())
        for (const TPropInfo& prop : cls->Properties)
            if (SameText(prop.Name, name))
                return &prop;
    return nullptr;
}

const TPropInfo* GetPropInfo(TObject* instance, Textura::LightStringT<char> name)
{
    return instance ? GetPropInfo(instance->ClassType(), name) : nullptr;
}

TPropList GetPropList(TClass cls)
{
    std::vector<TClass> chain;
    for (; cls; cls = cls->ParentClass())
        chain.push_back(cls);
    TPropList list;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const TPropInfo& prop : (*it)->Properties) {
            const auto same = std::find_if(list.begin(), list.end(),
                                           [&](const TPropInfo* p) { return SameText(p->Name, prop.Name); });
            if (same != list.end())
                *same = &prop;
            else
                list.push_back(&prop);
        }
    return list;
}

TPropList GetPropList(TObject* instance)
{
    return GetPropList(instance->ClassType());
}

bool IsPublishedProp(TObject* instance, Textura::LightStringT<char> name)
{
    return GetPropInfo(instance, name) != nullptr;
}

bool IsStoredProp(TObject* instance, const TPropInfo* prop)
{
    if (prop->Stored)
        return prop->Stored(instance);
    const TPropValue value = prop->Get(instance);
    switch (KindOf(prop)) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    case tkSet:
        return !prop->Default.Has || value.Ordinal() != prop->Default.Value;
    case tkInt64:
        return value.Ordinal() != 0;
    case tkFloat:
        return value.Float() != 0;
    case tkLString:
        return !value.Str().IsEmpty();
    case tkWString:
        return !value.WStr().IsEmpty();
    case tkClass:
        return value.Object() != nullptr;
    case tkMethod:
        return value.Method().Assigned();
    }
    return true;
}

bool IsStoredProp(TObject* instance, Textura::LightStringT<char> name)
{
    return IsStoredProp(instance, FindPropInfo(instance, name));
}

// ---- ordinals ------------------------------------------------------------------------

std::int64_t GetOrdProp(TObject* instance, const TPropInfo* prop)
{
    CheckKind(prop, {tkInteger, tkChar, tkWChar, tkEnumeration, tkSet, tkInt64});
    return prop->Get(instance).Ordinal();
}

std::int64_t GetOrdProp(TObject* instance, Textura::LightStringT<char> name)
{
    return GetOrdProp(instance, FindPropInfo(instance, name));
}

void SetOrdProp(TObject* instance, const TPropInfo* prop, std::int64_t value)
{
    CheckKind(prop, {tkInteger, tkChar, tkWChar, tkEnumeration, tkSet, tkInt64});
    PutOrdinal(instance, prop, value);
}

void SetOrdProp(TObject* instance, Textura::LightStringT<char> name, std::int64_t value)
{
    SetOrdProp(instance, FindPropInfo(instance, name), value);
}

AnsiString GetEnumProp(TObject* instance, const TPropInfo* prop)
{
    CheckKind(prop, {tkEnumeration});
    return GetEnumName(prop->PropType, static_cast<int>(prop->Get(instance).Ordinal()));
}

AnsiString GetEnumProp(TObject* instance, Textura::LightStringT<char> name)
{
    return GetEnumProp(instance, FindPropInfo(instance, name));
}

void SetEnumProp(TObject* instance, const TPropInfo* prop, Textura::LightStringT<char> value)
{
    CheckKind(prop, {tkEnumeration});
    const int ordinal = GetEnumValue(prop->PropType, value);
    if (ordinal < 0)
        ErrElement(value);
    PutOrdinal(instance, prop, ordinal);
}

void SetEnumProp(TObject* instance, Textura::LightStringT<char> name, Textura::LightStringT<char> value)
{
    SetEnumProp(instance, FindPropInfo(instance, name), value);
}

AnsiString GetSetProp(TObject* instance, const TPropInfo* prop, bool brackets)
{
    CheckKind(prop, {tkSet});
    return SetToString(prop->PropType, static_cast<std::uint32_t>(prop->Get(instance).Ordinal()), brackets);
}

AnsiString GetSetProp(TObject* instance, Textura::LightStringT<char> name, bool brackets)
{
    return GetSetProp(instance, FindPropInfo(instance, name), brackets);
}

void SetSetProp(TObject* instance, const TPropInfo* prop, Textura::LightStringT<char> value)
{
    CheckKind(prop, {tkSet});
    PutOrdinal(instance, prop, StringToSet(prop->PropType, value));
}

void SetSetProp(TObject* instance, Textura::LightStringT<char> name, Textura::LightStringT<char> value)
{
    SetSetProp(instance, FindPropInfo(instance, name), value);
}

// ---- strings -------------------------------------------------------------------------

namespace {

// A string property of either width, read or written in the width S; the other width
// converts through code page 1252.
template <class S>
S GetString(TObject* instance, const TPropInfo* prop)
{
    CheckKind(prop, {tkLString, tkWString});
    const TPropValue value = prop->Get(instance);
    return KindOf(prop) == tkLString ? S(value.Str()) : S(value.WStr());
}

template <class S>
void SetString(TObject* instance, const TPropInfo* prop, const S& value)
{
    CheckKind(prop, {tkLString, tkWString});
    Put(instance, prop,
        KindOf(prop) == tkLString ? TPropValue(AnsiString(value)) : TPropValue(WideString(value)));
}

} // namespace

AnsiString GetStrProp(TObject* instance, const TPropInfo* prop)
{
    return GetString<AnsiString>(instance, prop);
}

AnsiString GetStrProp(TObject* instance, Textura::LightStringT<char> name)
{
    return GetStrProp(instance, FindPropInfo(instance, name));
}

void SetStrProp(TObject* instance, const TPropInfo* prop, const AnsiString& value)
{
    SetString(instance, prop, value);
}

void SetStrProp(TObject* instance, Textura::LightStringT<char> name, const AnsiString& value)
{
    SetStrProp(instance, FindPropInfo(instance, name), value);
}

WideString GetWideStrProp(TObject* instance, const TPropInfo* prop)
{
    return GetString<WideString>(instance, prop);
}

WideString GetWideStrProp(TObject* instance, Textura::LightStringT<char> name)
{
    return GetWideStrProp(instance, FindPropInfo(instance, name));
}

void SetWideStrProp(TObject* instance, const TPropInfo* prop, const WideString& value)
{
    SetString(instance, prop, value);
}

void SetWideStrProp(TObject* instance, Textura::LightStringT<char> name, const WideString& value)
{
    SetWideStrProp(instance, FindPropInfo(instance, name), value);
}

// ---- floats and 64-bit integers ------------------------------------------------------

double GetFloatProp(TObject* instance, const TPropInfo* prop)
{
    CheckKind(prop, {tkFloat});
    return prop->Get(instance).Float();
}

double GetFloatProp(TObject* instance, Textura::LightStringT<char> name)
{
    return GetFloatProp(instance, FindPropInfo(instance, name));
}

void SetFloatProp(TObject* instance, const TPropInfo* prop, double value)
{
    CheckKind(prop, {tkFloat});
    Put(instance, prop, value);
}

void SetFloatProp(TObject* instance, Textura::LightStringT<char> name, double value)
{
    SetFloatProp(instance, FindPropInfo(instance, name), value);
}

std::int64_t GetInt64Prop(TObject* instance, const TPropInfo* prop)
{
    CheckKind(prop, {tkInt64, tkInteger});
    return prop->Get(instance).Ordinal();
}

std::int64_t GetInt64Prop(TObject* instance, Textura::LightStringT<char> name)
{
    return GetInt64Prop(instance, FindPropInfo(instance, name));
}

void SetInt64Prop(TObject* instance, const TPropInfo* prop, std::int64_t value)
{
    CheckKind(prop, {tkInt64, tkInteger});
    PutOrdinal(instance, prop, value);
}

void SetInt64Prop(TObject* instance, Textura::LightStringT<char> name, std::int64_t value)
{
    SetInt64Prop(instance, FindPropInfo(instance, name), value);
}

// ---- objects and methods -------------------------------------------------------------

TObject* GetObjectProp(TObject* instance, const TPropInfo* prop)
{
    CheckKind(prop, {tkClass});
    return prop->Get(instance).Object();
}

TObject* GetObjectProp(TObject* instance, Textura::LightStringT<char> name)
{
    return GetObjectProp(instance, FindPropInfo(instance, name));
}

void SetObjectProp(TObject* instance, const TPropInfo* prop, TObject* value)
{
    CheckKind(prop, {tkClass});
    CheckWritable(prop);
    if (value && !value->InheritsFrom(prop->PropType->ClassType()))
        ErrInvalidValue();
    prop->Set(instance, value);
}

void SetObjectProp(TObject* instance, Textura::LightStringT<char> name, TObject* value)
{
    SetObjectProp(instance, FindPropInfo(instance, name), value);
}

TMethod GetMethodProp(TObject* instance, const TPropInfo* prop)
{
    CheckKind(prop, {tkMethod});
    return prop->Get(instance).Method();
}

TMethod GetMethodProp(TObject* instance, Textura::LightStringT<char> name)
{
    return GetMethodProp(instance, FindPropInfo(instance, name));
}

void SetMethodProp(TObject* instance, const TPropInfo* prop, const TMethod& value)
{
    CheckKind(prop, {tkMethod});
    CheckWritable(prop);
    if (value.Assigned() && (!value.Signature || *value.Signature != *prop->PropType->Signature))
        ErrInvalidValue();
    prop->Set(instance, value.Assigned() ? value : TMethod{});
}

void SetMethodProp(TObject* instance, Textura::LightStringT<char> name, const TMethod& value)
{
    SetMethodProp(instance, FindPropInfo(instance, name), value);
}

// ---- enumerations and sets -----------------------------------------------------------

AnsiString GetEnumName(const TTypeInfo* type, int value)
{
    if (type->Kind == tkInteger) {
        AnsiString text;
        text.FromInt(value);
        return text;
    }
    FAULTER_ASSERT(type->Kind == tkEnumeration, "vcl_typinfo", __LINE__);
    if (value < 0 || static_cast<std::size_t>(value) >= type->Identifiers.size())
        return {};
    return type->Identifiers[static_cast<std::size_t>(value)];
}

int GetEnumValue(const TTypeInfo* type, Textura::LightStringT<char> name)
{
    FAULTER_ASSERT(type->Kind == tkEnumeration, "vcl_typinfo", __LINE__);
    for (std::size_t i = 0; i < type->Identifiers.size(); ++i)
        if (SameText(type->Identifiers[i], name))
            return static_cast<int>(i);
    return -1;
}

AnsiString SetToString(const TTypeInfo* setType, std::uint32_t value, bool brackets)
{
    FAULTER_ASSERT(setType->Kind == tkSet && setType->CompType, "vcl_typinfo", __LINE__);
    AnsiString text;
    if (brackets)
        text += '[';
    bool first = true;
    for (std::size_t i = 0; i < setType->CompType->Identifiers.size() && i < 32; ++i)
        if (value & (std::uint32_t(1) << i)) {
            if (!first)
                text += ',';
            text += setType->CompType->Identifiers[i];
            first = false;
        }
    if (brackets)
        text += ']';
    return text;
}

// Elements are separated by commas, blanks or a closing bracket; an opening bracket
// and blanks may come first.
std::uint32_t StringToSet(const TTypeInfo* setType, Textura::LightStringT<char> text)
{
    FAULTER_ASSERT(setType->Kind == tkSet && setType->CompType, "vcl_typinfo", __LINE__);
    const auto separator = [](char c) { return c == ',' || c == ' ' || c == ']'; };
    const int length = text.Length();
    int i = 0;
    while (i < length && (text[i] == '[' || text[i] == ' '))
        ++i;
    std::uint32_t bits = 0;
    while (i < length) {
        const int start = i;
        while (i < length && !separator(text[i]))
            ++i;
        const Textura::LightStringT<char> element(text.c_str() + start, i - start);
        while (i < length && separator(text[i]))
            ++i;
        if (element.IsEmpty())
            break;
        const int value = GetEnumValue(setType->CompType, element);
        if (value < 0 || value >= 32)
            ErrElement(element);
        bits |= std::uint32_t(1) << value;
    }
    return bits;
}

} // namespace Vcl
