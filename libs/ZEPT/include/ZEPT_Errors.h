// The errors of the value conversions, and the type name of an empty variant.
//
// Every library compiles its own instances of the value and conversion templates;
// they all raise through these functions, so the messages are the same everywhere:
//
//   ErrConvert            "Could not convert value of type <source> to type <target>"
//   ErrConvertNullVariant "Could not convert null variant to type <target>"
//
// The source is the class of the value object ("ZEPT::Value<Chronel::DateTime>"),
// the target the type name of the wanted type ("int").
#pragma once

#include <Textura_LightString.h>

namespace ZEPT {

[[noreturn]] void ErrConvert(const char* targetType, const char* sourceType);
[[noreturn]] void ErrConvertNullVariant(const char* targetType);

// "NULL": what an empty variant answers for its type name.
Textura::LightStringT<char> ValueTypeInfo_GetValueTypeName_Null();

} // namespace ZEPT
