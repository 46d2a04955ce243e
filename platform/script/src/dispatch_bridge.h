// The bridge between the engines' values and objects and OLE automation: VARIANT
// conversion both ways, host IDispatch objects seen as engine objects (with
// VBScript's call flags and by-reference arguments), and engine objects (script
// class instances, Dictionary, JavaScript objects) handed to hosts as IDispatch.
#pragma once

#include "object.h"

#include "platform/dispatch.h"

namespace platform::script {

// A VARIANT as a value; VT_BYREF is followed, arrays of any element type become
// variant arrays, VT_DECIMAL and 64-bit integers become Long or Double. Types a
// script cannot hold raise 458.
Value FromVariant(const VARIANT& v);
// A value into a VARIANT the caller owns (and clears); arrays become SAFEARRAYs of
// VT_VARIANT, objects IDispatch (the host's own one when the object wraps it).
void ToVariant(const Value& v, VARIANT* out);

// A host object for the engines; null when `dispatch` is null.
RefPtr<Object> WrapDispatch(IDispatch* dispatch);
// An engine object for a host (one reference for the caller); null for null.
IDispatch* DispatchOf(Object* object);

// The ScriptError for a failed IDispatch call: the EXCEPINFO of DISP_E_EXCEPTION,
// the thread's error information, or VBScript's number for the DISP_E_ code.
[[noreturn]] void RaiseDispatchError(HRESULT hr, EXCEPINFO* info, std::u16string_view member);

} // namespace platform::script
