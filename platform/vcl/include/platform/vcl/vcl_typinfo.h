// Published properties by name, as the class library's TypInfo unit offers them, over
// the class records of vcl_classinfo.h.
//
// A class's published properties are its own record's followed by its ancestors'. A
// property that a derived record publishes under the name of an ancestor's replaces
// the ancestor's for every look-up by name and in the list, where it keeps the
// ancestor's place. Names are compared ignoring ASCII case.
//
// The stored rule (IsStoredProp): a stored predicate, or `stored false`, decides
// alone; otherwise an ordinal, enumeration or set property with a default is stored
// when its value differs from the default, one declared without a default always; a
// string when it is not empty, a float or 64-bit integer when it is not 0, a
// component reference when it is set, an event when it is assigned, and a sub-object
// when there is one (the writer then writes it only where one of its own properties
// is written).
//
// Errors: a property name that does not exist raises EPropertyError "Property %s does
// not exist" (GetPropInfo answers null instead); an accessor of the wrong kind
// EPropertyError "Invalid property type: %s"; setting a read-only property
// EPropertyError "Property is read-only"; a value outside the type's range, an object
// of another class or a method of another signature EPropertyError "Invalid property
// value"; an identifier that is none of the enumeration's (SetEnumProp, a set's
// elements) EPropertyConvertError "Invalid property element: %s".
#pragma once

#include "platform/vcl/vcl_classinfo.h"

#include <cstdint>
#include <vector>

namespace Vcl {

using TPropList = std::vector<const TPropInfo*>;

const TPropInfo* GetPropInfo(TClass cls, Textura::LightStringT<char> name);
const TPropInfo* GetPropInfo(TObject* instance, Textura::LightStringT<char> name);
// In declaration order, the parent's first, each name once.
TPropList GetPropList(TClass cls);
TPropList GetPropList(TObject* instance);
bool IsPublishedProp(TObject* instance, Textura::LightStringT<char> name);
bool IsStoredProp(TObject* instance, const TPropInfo* prop);
bool IsStoredProp(TObject* instance, Textura::LightStringT<char> name);

// Integers, characters, enumerations, sets (their bits) and 64-bit integers.
std::int64_t GetOrdProp(TObject* instance, const TPropInfo* prop);
std::int64_t GetOrdProp(TObject* instance, Textura::LightStringT<char> name);
void SetOrdProp(TObject* instance, const TPropInfo* prop, std::int64_t value);
void SetOrdProp(TObject* instance, Textura::LightStringT<char> name, std::int64_t value);

AnsiString GetEnumProp(TObject* instance, const TPropInfo* prop);
AnsiString GetEnumProp(TObject* instance, Textura::LightStringT<char> name);
void SetEnumProp(TObject* instance, const TPropInfo* prop, Textura::LightStringT<char> value);
void SetEnumProp(TObject* instance, Textura::LightStringT<char> name, Textura::LightStringT<char> value);

// "akLeft,akBottom", with brackets when asked; setting accepts both.
AnsiString GetSetProp(TObject* instance, const TPropInfo* prop, bool brackets = false);
AnsiString GetSetProp(TObject* instance, Textura::LightStringT<char> name, bool brackets = false);
void SetSetProp(TObject* instance, const TPropInfo* prop, Textura::LightStringT<char> value);
void SetSetProp(TObject* instance, Textura::LightStringT<char> name, Textura::LightStringT<char> value);

// Narrow and wide strings; each also reads and writes the other width (code page 1252).
AnsiString GetStrProp(TObject* instance, const TPropInfo* prop);
AnsiString GetStrProp(TObject* instance, Textura::LightStringT<char> name);
void SetStrProp(TObject* instance, const TPropInfo* prop, const AnsiString& value);
void SetStrProp(TObject* instance, Textura::LightStringT<char> name, const AnsiString& value);
WideString GetWideStrProp(TObject* instance, const TPropInfo* prop);
WideString GetWideStrProp(TObject* instance, Textura::LightStringT<char> name);
void SetWideStrProp(TObject* instance, const TPropInfo* prop, const WideString& value);
void SetWideStrProp(TObject* instance, Textura::LightStringT<char> name, const WideString& value);

double GetFloatProp(TObject* instance, const TPropInfo* prop);
double GetFloatProp(TObject* instance, Textura::LightStringT<char> name);
void SetFloatProp(TObject* instance, const TPropInfo* prop, double value);
void SetFloatProp(TObject* instance, Textura::LightStringT<char> name, double value);

// 64-bit and other integers.
std::int64_t GetInt64Prop(TObject* instance, const TPropInfo* prop);
std::int64_t GetInt64Prop(TObject* instance, Textura::LightStringT<char> name);
void SetInt64Prop(TObject* instance, const TPropInfo* prop, std::int64_t value);
void SetInt64Prop(TObject* instance, Textura::LightStringT<char> name, std::int64_t value);

TObject* GetObjectProp(TObject* instance, const TPropInfo* prop);
TObject* GetObjectProp(TObject* instance, Textura::LightStringT<char> name);
void SetObjectProp(TObject* instance, const TPropInfo* prop, TObject* value);
void SetObjectProp(TObject* instance, Textura::LightStringT<char> name, TObject* value);

TMethod GetMethodProp(TObject* instance, const TPropInfo* prop);
TMethod GetMethodProp(TObject* instance, Textura::LightStringT<char> name);
void SetMethodProp(TObject* instance, const TPropInfo* prop, const TMethod& value);
void SetMethodProp(TObject* instance, Textura::LightStringT<char> name, const TMethod& value);

// The identifier of an enumeration's value (empty outside its range; an integer
// type's value in decimal), and the value of an identifier (ASCII case ignored; -1
// for one the enumeration lacks).
AnsiString GetEnumName(const TTypeInfo* type, int value);
int GetEnumValue(const TTypeInfo* type, Textura::LightStringT<char> name);

// A set type's value as text and back.
AnsiString SetToString(const TTypeInfo* setType, std::uint32_t value, bool brackets = false);
std::uint32_t StringToSet(const TTypeInfo* setType, Textura::LightStringT<char> text);

} // namespace Vcl
