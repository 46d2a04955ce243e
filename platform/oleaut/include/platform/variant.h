// VARIANT, the self-describing value of OLE automation, with its value types
// (CY, DECIMAL, DATE) and the coercion functions.
//
// Layout (16 bytes, as on Windows):
//
//   offset 0   VARTYPE vt          the type; VT_ARRAY and VT_BYREF are flag bits
//   offset 2   three reserved words
//   offset 8   the 8-byte value    (lVal, dblVal, bstrVal, punkVal, parray, byref ...)
//
// A VT_DECIMAL value overlays the whole VARIANT (decVal): its own first word is
// the vt word, so the type must be written after the value.
//
// Ownership: a VARIANT owns what its value refers to (a BSTR, one interface
// reference, a SAFEARRAY) unless VT_BYREF is set, in which case it only points at
// a value owned elsewhere. VariantClear releases what it owns.
//
// Conversions follow the OLE Automation coercion rules: integers from floating
// point round half to even, values out of the target's range give
// DISP_E_OVERFLOW, VT_NULL converts to nothing but VT_NULL and VT_EMPTY
// (DISP_E_TYPEMISMATCH), VT_EMPTY converts to 0, false or the empty string, and
// text is read and written with the separators, date order, date and time
// pictures and month and day names of the given locale as platform/locale.h
// answers them (LCID 0, LOCALE_USER_DEFAULT 0x400 and LOCALE_SYSTEM_DEFAULT 0x800
// mean the user's locale, which SetUserDefaultLCID pins; an LCID without locale
// data reads and writes as 1033). VT_BOOL becomes the text "-1"/"0" unless
// VARIANT_ALPHABOOL ("True"/"False") or VARIANT_LOCALBOOL (the words of the
// locale's language: "Wahr"/"Falsch" for German, else "True"/"False") is given.
#pragma once

#include "platform/bstr.h"
#include "platform/oleerror.h"
#include "platform/oletypes.h"

struct IDispatch;
struct SAFEARRAY;

using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
// Days since 1899-12-30 00:00. The integer part is the day (negative before the
// base day) and the absolute value of the fraction is the time of day, so -1.25
// is 1899-12-29 06:00. Valid from -657434 (100-01-01) to 2958465.99999 (9999-12-31).
using DATE = double;

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum VARENUM : VARTYPE
{
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_PTR = 26,
    VT_SAFEARRAY = 27,
    VT_CARRAY = 28,
    VT_USERDEFINED = 29,
    VT_LPSTR = 30,
    VT_LPWSTR = 31,
    VT_RECORD = 36,
    VT_INT_PTR = 37,
    VT_UINT_PTR = 38,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_RESERVED = 0x8000,
    VT_ILLEGAL = 0xFFFF,
    VT_ILLEGALMASKED = 0x0FFF,
    VT_TYPEMASK = 0x0FFF
};

// Currency: the amount times 10,000 as a signed 64-bit integer.
union CY
{
    struct
    {
        ULONG Lo;
        LONG Hi;
    };
    LONGLONG int64;
};

// Decimal: a 96-bit unsigned mantissa (Hi32:Lo64), a power-of-ten scale 0..28
// that divides it, and a sign byte (DECIMAL_NEG or 0). wReserved is the vt word
// when the DECIMAL lies in a VARIANT.
struct DECIMAL
{
    USHORT wReserved;
    union
    {
        struct
        {
            BYTE scale;
            BYTE sign;
        };
        USHORT signscale;
    };
    ULONG Hi32;
    union
    {
        struct
        {
            ULONG Lo32;
            ULONG Mid32;
        };
        ULONGLONG Lo64;
    };
};

inline constexpr BYTE DECIMAL_NEG = 0x80;
inline constexpr BYTE DECIMAL_MAX_SCALE = 28;

struct VARIANT
{
    union
    {
        struct
        {
            VARTYPE vt;
            WORD wReserved1;
            WORD wReserved2;
            WORD wReserved3;
            union
            {
                LONGLONG llVal;
                LONG lVal;
                BYTE bVal;
                SHORT iVal;
                FLOAT fltVal;
                DOUBLE dblVal;
                VARIANT_BOOL boolVal;
                SCODE scode;
                CY cyVal;
                DATE date;
                BSTR bstrVal;
                IUnknown* punkVal;
                IDispatch* pdispVal;
                SAFEARRAY* parray;
                BYTE* pbVal;
                SHORT* piVal;
                LONG* plVal;
                LONGLONG* pllVal;
                FLOAT* pfltVal;
                DOUBLE* pdblVal;
                VARIANT_BOOL* pboolVal;
                SCODE* pscode;
                CY* pcyVal;
                DATE* pdate;
                BSTR* pbstrVal;
                IUnknown** ppunkVal;
                IDispatch** ppdispVal;
                SAFEARRAY** pparray;
                VARIANT* pvarVal;
                PVOID byref;
                CHAR cVal;
                USHORT uiVal;
                ULONG ulVal;
                ULONGLONG ullVal;
                INT intVal;
                UINT uintVal;
                DECIMAL* pdecVal;
                CHAR* pcVal;
                USHORT* puiVal;
                ULONG* pulVal;
                ULONGLONG* pullVal;
                INT* pintVal;
                UINT* puintVal;
            };
        };
        DECIMAL decVal;
    };
};

using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;
using LPVARIANTARG = VARIANT*;
using LPDECIMAL = DECIMAL*;

static_assert(sizeof(VARIANT) == 16);
static_assert(sizeof(DECIMAL) == 16);
static_assert(sizeof(CY) == 8);

// Accessors as the Windows headers spell them.
#define V_VT(X) ((X)->vt)
#define V_ISBYREF(X) (V_VT(X) & VT_BYREF)
#define V_ISARRAY(X) (V_VT(X) & VT_ARRAY)
#define V_UI1(X) ((X)->bVal)
#define V_UI1REF(X) ((X)->pbVal)
#define V_I1(X) ((X)->cVal)
#define V_I2(X) ((X)->iVal)
#define V_I2REF(X) ((X)->piVal)
#define V_UI2(X) ((X)->uiVal)
#define V_I4(X) ((X)->lVal)
#define V_I4REF(X) ((X)->plVal)
#define V_UI4(X) ((X)->ulVal)
#define V_I8(X) ((X)->llVal)
#define V_UI8(X) ((X)->ullVal)
#define V_INT(X) ((X)->intVal)
#define V_UINT(X) ((X)->uintVal)
#define V_R4(X) ((X)->fltVal)
#define V_R8(X) ((X)->dblVal)
#define V_R8REF(X) ((X)->pdblVal)
#define V_CY(X) ((X)->cyVal)
#define V_DATE(X) ((X)->date)
#define V_BSTR(X) ((X)->bstrVal)
#define V_BSTRREF(X) ((X)->pbstrVal)
#define V_DISPATCH(X) ((X)->pdispVal)
#define V_DISPATCHREF(X) ((X)->ppdispVal)
#define V_ERROR(X) ((X)->scode)
#define V_BOOL(X) ((X)->boolVal)
#define V_BOOLREF(X) ((X)->pboolVal)
#define V_UNKNOWN(X) ((X)->punkVal)
#define V_UNKNOWNREF(X) ((X)->ppunkVal)
#define V_VARIANTREF(X) ((X)->pvarVal)
#define V_ARRAY(X) ((X)->parray)
#define V_ARRAYREF(X) ((X)->pparray)
#define V_BYREF(X) ((X)->byref)
#define V_DECIMAL(X) ((X)->decVal)
#define V_DECIMALREF(X) ((X)->pdecVal)

// Flags of VariantChangeType(Ex).
inline constexpr USHORT VARIANT_NOVALUEPROP = 0x01; // do not read an object's default value
inline constexpr USHORT VARIANT_ALPHABOOL = 0x02;   // VT_BOOL -> text as "True"/"False"
inline constexpr USHORT VARIANT_NOUSEROVERRIDE = 0x04;
inline constexpr USHORT VARIANT_LOCALBOOL = 0x10; // VT_BOOL <-> text in the locale's words
inline constexpr USHORT VARIANT_CALENDAR_GREGORIAN = 0x40;
inline constexpr USHORT VARIANT_USE_NLS = 0x80;

// Flags of the Var...From... functions.
inline constexpr ULONG VAR_TIMEVALUEONLY = 0x01; // date -> text: the time only
inline constexpr ULONG VAR_DATEVALUEONLY = 0x02; // date -> text: the date only
inline constexpr ULONG VAR_VALIDDATE = 0x04;
inline constexpr ULONG VAR_LOCALBOOL = 0x10;      // bool <-> text in the locale's words
inline constexpr ULONG VAR_FOURDIGITYEARS = 0x40; // date -> text: always four-digit years
inline constexpr ULONG VAR_CALENDAR_GREGORIAN = 0x100;

// Results of VarCmp.
inline constexpr HRESULT VARCMP_LT = 0;
inline constexpr HRESULT VARCMP_EQ = 1;
inline constexpr HRESULT VARCMP_GT = 2;
inline constexpr HRESULT VARCMP_NULL = 3;

// VT_EMPTY, reserved words zero.
void VariantInit(VARIANT* var);
// Releases what the VARIANT owns and leaves it VT_EMPTY. DISP_E_BADVARTYPE for an
// invalid type, DISP_E_ARRAYISLOCKED for an owned array that is locked (the
// VARIANT is then unchanged).
HRESULT VariantClear(VARIANT* var);
// Clears dest, then copies src into it: BSTRs and arrays are duplicated, interface
// references added; a VT_BYREF source is copied as the pointer.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// As VariantCopy, but a VT_BYREF source is copied as the value it points at.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src);
// Converts src to type vt into dest (dest may be src). On failure dest is left as
// it was. An object (VT_DISPATCH) converts through its default value unless
// VARIANT_NOVALUEPROP is given.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt);
HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, LCID lcid, USHORT flags, VARTYPE vt);

// Compares two values: VARCMP_LT, VARCMP_EQ, VARCMP_GT, VARCMP_NULL when either is
// VT_NULL, or an error (DISP_E_TYPEMISMATCH when text that is not a number meets a
// number). Numbers compare by value across types; text compares as CompareStringW
// (platform/collate.h) compares it under the locale, with the flags (NORM_IGNORECASE,
// NORM_IGNORENONSPACE ...) passed on; a null BSTR is the empty text.
HRESULT VarCmp(VARIANT* left, VARIANT* right, LCID lcid, ULONG flags);
HRESULT VarBstrCmp(BSTR left, BSTR right, LCID lcid, ULONG flags);
HRESULT VarBstrCat(BSTR left, BSTR right, BSTR* result);
// -1, 0 or 1 as VARCMP_LT, VARCMP_EQ, VARCMP_GT.
HRESULT VarDecCmp(const DECIMAL* left, const DECIMAL* right);

// Text to values. Leading and trailing blanks, a sign in front, behind or as
// parentheses, the locale's thousands separator between digits, its decimal
// separator, an exponent and "&H"/"&O" prefixes are accepted. Text that is no
// number gives DISP_E_TYPEMISMATCH, a number out of range DISP_E_OVERFLOW.
HRESULT VarI1FromStr(LPCOLESTR text, LCID lcid, ULONG flags, CHAR* out);
HRESULT VarI2FromStr(LPCOLESTR text, LCID lcid, ULONG flags, SHORT* out);
HRESULT VarI4FromStr(LPCOLESTR text, LCID lcid, ULONG flags, LONG* out);
HRESULT VarI8FromStr(LPCOLESTR text, LCID lcid, ULONG flags, LONGLONG* out);
HRESULT VarUI1FromStr(LPCOLESTR text, LCID lcid, ULONG flags, BYTE* out);
HRESULT VarUI2FromStr(LPCOLESTR text, LCID lcid, ULONG flags, USHORT* out);
HRESULT VarUI4FromStr(LPCOLESTR text, LCID lcid, ULONG flags, ULONG* out);
HRESULT VarUI8FromStr(LPCOLESTR text, LCID lcid, ULONG flags, ULONGLONG* out);
HRESULT VarR4FromStr(LPCOLESTR text, LCID lcid, ULONG flags, FLOAT* out);
HRESULT VarR8FromStr(LPCOLESTR text, LCID lcid, ULONG flags, DOUBLE* out);
HRESULT VarCyFromStr(LPCOLESTR text, LCID lcid, ULONG flags, CY* out);
HRESULT VarDecFromStr(LPCOLESTR text, LCID lcid, ULONG flags, DECIMAL* out);
// "True"/"False" (ignoring case; with VAR_LOCALBOOL also the locale's words),
// "#TRUE#"/"#FALSE#", or a number (non-zero is true).
HRESULT VarBoolFromStr(LPCOLESTR text, LCID lcid, ULONG flags, VARIANT_BOOL* out);
// A date, a time or both, in the locale's date order with its separators, month
// names (the locale's, their other usual spellings such as "Mrz", and English
// ones), day names, AM/PM designators and the literal text of its pictures;
// DISP_E_TYPEMISMATCH when the text is no date.
HRESULT VarDateFromStr(LPCOLESTR text, LCID lcid, ULONG flags, DATE* out);

// Values to text. Numbers are written without thousands separators with the
// locale's decimal separator: doubles with 15 significant digits, floats with 7,
// exponents as "1E+20"/"1E-05". Dates use the locale's short-date picture and
// time format (with ':' between the fields of a time where the locale's time
// separator would read as a date separator, as "." does); a date without a time
// of day is written as the date alone, a time on day 0 as the time alone.
HRESULT VarBstrFromI1(CHAR value, LCID lcid, ULONG flags, BSTR* out);
HRESULT VarBstrFromI2(SHORT value, LCID lcid, ULONG flags, BSTR* out);
HRESULT VarBstrFromI4(LONG value, LCID lcid, ULONG flags, BSTR* out);
HRESULT VarBstrFromI8(LONGLONG value, LCID lcid, ULONG flags, BSTR* out);
HRESULT VarBstrFromUI1(BYTE value, LCID lcid, ULONG flags, BSTR* out);
HRESULT VarBstrFromUI2(USHORT value, LCID lcid, ULONG flags, BSTR* out);
HRESULT VarBstrFromUI4(ULONG value, LCID lcid, ULONG flags, BSTR* out);
HRESULT VarBstrFromUI8(ULONGLONG value, LCID lcid, ULONG flags, BSTR* out);
HRESULT VarBstrFromR4(FLOAT value, LCID lcid, ULONG flags, BSTR* out);
HRESULT VarBstrFromR8(DOUBLE value, LCID lcid, ULONG flags, BSTR* out);
HRESULT VarBstrFromCy(CY value, LCID lcid, ULONG flags, BSTR* out);
HRESULT VarBstrFromDec(const DECIMAL* value, LCID lcid, ULONG flags, BSTR* out);
HRESULT VarBstrFromDate(DATE value, LCID lcid, ULONG flags, BSTR* out);
// "True"/"False"; with VAR_LOCALBOOL the locale's words ("Wahr"/"Falsch").
HRESULT VarBstrFromBool(VARIANT_BOOL value, LCID lcid, ULONG flags, BSTR* out);

// Conversions between numbers, rounding half to even.
HRESULT VarI4FromR8(DOUBLE value, LONG* out);
HRESULT VarI4FromCy(CY value, LONG* out);
HRESULT VarI4FromDec(const DECIMAL* value, LONG* out);
HRESULT VarI8FromR8(DOUBLE value, LONGLONG* out);
HRESULT VarI8FromDec(const DECIMAL* value, LONGLONG* out);
HRESULT VarR8FromCy(CY value, DOUBLE* out);
HRESULT VarR8FromDec(const DECIMAL* value, DOUBLE* out);
HRESULT VarCyFromR8(DOUBLE value, CY* out);
HRESULT VarCyFromI4(LONG value, CY* out);
HRESULT VarCyFromDec(const DECIMAL* value, CY* out);
HRESULT VarDecFromR8(DOUBLE value, DECIMAL* out);
HRESULT VarDecFromI4(LONG value, DECIMAL* out);
HRESULT VarDecFromI8(LONGLONG value, DECIMAL* out);
HRESULT VarDecFromUI8(ULONGLONG value, DECIMAL* out);
HRESULT VarDecFromCy(CY value, DECIMAL* out);
HRESULT VarDateFromR8(DOUBLE value, DATE* out);

// Calendar date and time <-> DATE, to the second as on Windows: wMilliseconds is
// ignored going in and 0 coming out (the time rounded to the nearest second).
// Return 1 on success, 0 for a date outside 100-01-01 .. 9999-12-31 or an invalid
// field.
INT SystemTimeToVariantTime(const SYSTEMTIME* time, DOUBLE* out);
INT VariantTimeToSystemTime(DOUBLE value, SYSTEMTIME* out);
