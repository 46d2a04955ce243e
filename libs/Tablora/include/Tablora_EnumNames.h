// The ADO names of the cursor types, lock types and cursor locations ("adOpenStatic",
// "adLockReadOnly", "adUseClient" ...), for error texts and for callers that store
// or show these settings. Names compare exactly, with case.
#pragma once

#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Iterators.h>

#include <platform/dataaccess.h>

namespace Tablora {

// The empty text for a value without a name.
Textura::StringT<char> EnumToStringA(CursorTypeEnum value);
Textura::StringT<char> EnumToStringA(LockTypeEnum value);
Textura::StringT<char> EnumToStringA(CursorLocationEnum value);
Textura::StringT<char16_t> EnumToStringW(CursorTypeEnum value);
Textura::StringT<char16_t> EnumToStringW(LockTypeEnum value);
Textura::StringT<char16_t> EnumToStringW(CursorLocationEnum value);

// False, `value` unchanged, for a text that is no name of the enumeration.
bool StringAToEnum(const Textura::LightStringT<char>& name, CursorTypeEnum& value);
bool StringAToEnum(const Textura::LightStringT<char>& name, LockTypeEnum& value);
bool StringAToEnum(const Textura::LightStringT<char>& name, CursorLocationEnum& value);
bool StringWToEnum(const Textura::LightStringT<char16_t>& name, CursorTypeEnum& value);
bool StringWToEnum(const Textura::LightStringT<char16_t>& name, LockTypeEnum& value);
bool StringWToEnum(const Textura::LightStringT<char16_t>& name, CursorLocationEnum& value);

// Every name of the enumeration once, in no defined order.
vosk::IteratorT_<Textura::StringT<char>> CursorTypeEnum_GetEnumStringsA();
vosk::IteratorT_<Textura::StringT<char>> LockTypeEnum_GetEnumStringsA();
vosk::IteratorT_<Textura::StringT<char>> CursorLocationEnum_GetEnumStringsA();
vosk::IteratorT_<Textura::StringT<char16_t>> CursorTypeEnum_GetEnumStringsW();
vosk::IteratorT_<Textura::StringT<char16_t>> LockTypeEnum_GetEnumStringsW();
vosk::IteratorT_<Textura::StringT<char16_t>> CursorLocationEnum_GetEnumStringsW();

} // namespace Tablora
