// The HRESULT codes of OLE automation, structured storage and the COM runtime
// functions, with the values of the Windows headers. The general codes (E_FAIL,
// E_INVALIDARG, RPC_E_CHANGED_MODE ...) come from platform/com.h.
#pragma once

#include "platform/com.h"

// Dispatch and variant errors (facility 2).
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = MakeHResult(0x80020001);
// The top bit marks failure, the next part is the facility and the low word the code: 0x80020003
// is failure, facility 2, code 3. As a signed 32-bit value it is -2147352573, so a test for a
// negative result catches it.
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHResult(0x80020003);
// Doubles as a marker: a caller that skips an optional argument passes a VT_ERROR variant whose
// scode is this value, so it can appear inside an argument as well as in a result.
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = MakeHResult(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHResult(0x80020005);
// The slots holding DISPID_UNKNOWN tell the caller which of several names failed.
inline constexpr HRESULT DISP_E_UNKNOWNNAME = MakeHResult(0x80020006);
inline constexpr HRESULT DISP_E_NONAMEDARGS = MakeHResult(0x80020007);
inline constexpr HRESULT DISP_E_BADVARTYPE = MakeHResult(0x80020008);
// The only result here whose details travel in EXCEPINFO. When pfnDeferredFillIn is set, the
// caller runs it before reading the texts.
inline constexpr HRESULT DISP_E_EXCEPTION = MakeHResult(0x80020009);
inline constexpr HRESULT DISP_E_OVERFLOW = MakeHResult(0x8002000A);
// Covers dimension numbers as well as element indices: dimensions count from 1, so dimension 0
// gives this too.
inline constexpr HRESULT DISP_E_BADINDEX = MakeHResult(0x8002000B);
inline constexpr HRESULT DISP_E_UNKNOWNLCID = MakeHResult(0x8002000C);
inline constexpr HRESULT DISP_E_ARRAYISLOCKED = MakeHResult(0x8002000D);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHResult(0x8002000E);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = MakeHResult(0x8002000F);
inline constexpr HRESULT DISP_E_BADCALLEE = MakeHResult(0x80020010);
inline constexpr HRESULT DISP_E_NOTACOLLECTION = MakeHResult(0x80020011);
inline constexpr HRESULT DISP_E_DIVBYZERO = MakeHResult(0x80020012);
inline constexpr HRESULT DISP_E_BUFFERTOOSMALL = MakeHResult(0x80020013);

// Type information errors.
inline constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = MakeHResult(0x8002802B);
// Type information codes share facility 2 with the DISP_E codes but have low words from 0x8000 up,
// so the two ranges do not collide.
inline constexpr HRESULT TYPE_E_BADMODULEKIND = MakeHResult(0x800288BD);
inline constexpr HRESULT TYPE_E_TYPEMISMATCH = MakeHResult(0x80028CA0);
inline constexpr HRESULT TYPE_E_OUTOFBOUNDS = MakeHResult(0x80028CA1);

// Structured storage errors (facility 3).
inline constexpr HRESULT STG_E_INVALIDFUNCTION = MakeHResult(0x80030001);
// The low word here equals the Win32 error number: 0x0002 is ERROR_FILE_NOT_FOUND, and 0x0057
// below is 87, ERROR_INVALID_PARAMETER.
inline constexpr HRESULT STG_E_FILENOTFOUND = MakeHResult(0x80030002);
inline constexpr HRESULT STG_E_PATHNOTFOUND = MakeHResult(0x80030003);
inline constexpr HRESULT STG_E_TOOMANYOPENFILES = MakeHResult(0x80030004);
inline constexpr HRESULT STG_E_ACCESSDENIED = MakeHResult(0x80030005);
inline constexpr HRESULT STG_E_INVALIDHANDLE = MakeHResult(0x80030006);
inline constexpr HRESULT STG_E_INSUFFICIENTMEMORY = MakeHResult(0x80030008);
inline constexpr HRESULT STG_E_INVALIDPOINTER = MakeHResult(0x80030009);
inline constexpr HRESULT STG_E_NOMOREFILES = MakeHResult(0x80030012);
inline constexpr HRESULT STG_E_DISKISWRITEPROTECTED = MakeHResult(0x80030013);
inline constexpr HRESULT STG_E_SEEKERROR = MakeHResult(0x80030019);
inline constexpr HRESULT STG_E_WRITEFAULT = MakeHResult(0x8003001D);
inline constexpr HRESULT STG_E_READFAULT = MakeHResult(0x8003001E);
inline constexpr HRESULT STG_E_SHAREVIOLATION = MakeHResult(0x80030020);
inline constexpr HRESULT STG_E_LOCKVIOLATION = MakeHResult(0x80030021);
inline constexpr HRESULT STG_E_FILEALREADYEXISTS = MakeHResult(0x80030050);
inline constexpr HRESULT STG_E_INVALIDPARAMETER = MakeHResult(0x80030057);
inline constexpr HRESULT STG_E_MEDIUMFULL = MakeHResult(0x80030070);
inline constexpr HRESULT STG_E_INVALIDHEADER = MakeHResult(0x800300FB);
inline constexpr HRESULT STG_E_INVALIDNAME = MakeHResult(0x800300FC);
inline constexpr HRESULT STG_E_UNKNOWN = MakeHResult(0x800300FD);
inline constexpr HRESULT STG_E_UNIMPLEMENTEDFUNCTION = MakeHResult(0x800300FE);
inline constexpr HRESULT STG_E_INVALIDFLAG = MakeHResult(0x800300FF);
inline constexpr HRESULT STG_E_NOTCURRENT = MakeHResult(0x80030101);
// Reported by an object whose parent storage was reverted; it stays unusable and can only be
// released.
inline constexpr HRESULT STG_E_REVERTED = MakeHResult(0x80030102);
inline constexpr HRESULT STG_E_CANTSAVE = MakeHResult(0x80030103);

// COM runtime errors (facility 4).
inline constexpr HRESULT CO_E_NOTINITIALIZED = MakeHResult(0x800401F0);
inline constexpr HRESULT CO_E_CLASSSTRING = MakeHResult(0x800401F3);
// Same malformed text as CO_E_CLASSSTRING, but reported by IIDFromString, so a caller using both
// parsers must test for both.
inline constexpr HRESULT CO_E_IIDSTRING = MakeHResult(0x800401F4);
