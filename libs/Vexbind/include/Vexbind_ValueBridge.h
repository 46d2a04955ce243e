// The bridge between the system's generic values (ZEPT::VariantValue) and VARIANTs:
// the one pair of conversions through which properties, query parameters, field
// values and script values cross COM.
//
// VARIANT to value, by vt (no value for every type not listed, every other flag
// combination and every type outside 2 to 23; nothing raises for them):
//
//   | vt                          | value made                                 |
//   |-----------------------------|--------------------------------------------|
//   | VT_I2, VT_I4, VT_R4, VT_R8  | short, int, float, double                  |
//   | VT_DATE                     | Chronel::DateTime                          |
//   | VT_BSTR                     | Textura::StringT<char16_t>                 |
//   | VT_BOOL                     | bool                                       |
//   | VT_DECIMAL                  | double (changed to VT_R8)                  |
//   | VT_I1, VT_UI1, VT_UI2, VT_UI4, VT_I8, VT_UI8 | the integer of that width |
//   | VT_INT, VT_UINT             | int, unsigned int (changed to VT_I4, VT_UI4) |
//   | VT_UI1 | VT_ARRAY           | a byte array                               |
//
// Value to VARIANT, by the value's category (read through the value's own
// conversion to the type named):
//
//   | category          | read as                    | VARIANT                   |
//   |-------------------|----------------------------|---------------------------|
//   | 0 (no value)      |                            | VT_NULL                   |
//   | 1 string          | Textura::StringT<char16_t> | VT_BSTR                   |
//   | 2 integer         | int                        | VT_I4                     |
//   | 3 floating point  | double                     | VT_R8                     |
//   | 4 bool            | bool                       | VT_BOOL                   |
//   | 5 date and time   | Chronel::DateTime          | VT_DATE                   |
//   | 7 interface       | Holdwell::CoPtr<IUnknown>  | VT_UNKNOWN                |
//   | binary (-1 ...)   | the bytes                  | VT_UI1 | VT_ARRAY, from 0 |
//
// Any other category leaves the VARIANT VT_EMPTY. The destination must hold no
// value on entry: the assertion "IsEmpty(dst)" for a value, "dst.IsEmpty()" for a
// VARIANT.
#pragma once

#include "Vexbind_ComVariant.h"

#include <ZEPT_Value.h>

namespace Vexbind {

template <>
struct ConvertFromVariant<ZEPT::VariantValue>
{
    static void Convert(ZEPT::VariantValue& dst, const ComVariant& src);
};

template <>
struct ConvertToVariant<ZEPT::VariantValue>
{
    static void Convert(ComVariant& dst, const ZEPT::VariantValue& src);
};

} // namespace Vexbind
