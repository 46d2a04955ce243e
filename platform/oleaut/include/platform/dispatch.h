// IDispatch, late-bound calls by member id, and the run-time type information
// that dispatch objects are built from.
//
// A call through IDispatch::Invoke passes its arguments in DISPPARAMS in REVERSE
// order: rgvarg[0] is the last argument, rgvarg[cArgs-1] the first. Named
// arguments come first in rgvarg, and rgdispidNamedArgs[i] names rgvarg[i]. A
// property put passes its value as the one named argument DISPID_PROPERTYPUT.
// Arguments passed VT_BYREF may be written by the callee (out parameters).
#pragma once

#include "platform/bstr.h"
#include "platform/oleerror.h"
#include "platform/oletypes.h"
#include "platform/variant.h"

using DISPID = LONG;
using MEMBERID = DISPID;
using HREFTYPE = DWORD;

inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;
inline constexpr DISPID DISPID_NEWENUM = -4;
inline constexpr DISPID DISPID_EVALUATE = -5;
inline constexpr DISPID DISPID_CONSTRUCTOR = -6;
inline constexpr DISPID DISPID_DESTRUCTOR = -7;
inline constexpr DISPID DISPID_COLLECT = -8;
inline constexpr MEMBERID MEMBERID_NIL = DISPID_UNKNOWN;

// Invoke flags (the kinds of call; a script's read of a value passes
// DISPATCH_METHOD | DISPATCH_PROPERTYGET).
inline constexpr WORD DISPATCH_METHOD = 0x1;
inline constexpr WORD DISPATCH_PROPERTYGET = 0x2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
inline constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

struct DISPPARAMS
{
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

// What a failing call reports with DISP_E_EXCEPTION. The callee allocates the
// BSTRs; the caller frees them. Either wCode or scode is set, not both.
struct EXCEPINFO
{
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    PVOID pvReserved;
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
    SCODE scode;
};

struct ITypeInfo;

struct IDispatch : IUnknown
{
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** typeInfo) = 0;
    // names[0] is a member, names[1..] its parameters; unknown names get
    // DISPID_UNKNOWN and the result DISP_E_UNKNOWNNAME. riid is IID_NULL.
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* excepInfo, UINT* argErr) = 0;

protected:
    ~IDispatch() = default;
};

// The enumerator behind DISPID_NEWENUM (For Each over a collection).
struct IEnumVARIANT : IUnknown
{
    // Fills up to `count` VARIANTs (the caller clears them); S_FALSE when fewer
    // remained.
    virtual HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumVARIANT** copy) = 0;

protected:
    ~IEnumVARIANT() = default;
};

// --- type information ------------------------------------------------------

enum CALLCONV
{
    CC_FASTCALL = 0,
    CC_CDECL = 1,
    CC_MSCPASCAL = 2,
    CC_PASCAL = 2,
    CC_MACPASCAL = 3,
    CC_STDCALL = 4,
    CC_FPFASTCALL = 5,
    CC_SYSCALL = 6,
    CC_MPWCDECL = 7,
    CC_MPWPASCAL = 8,
    CC_MAX = 9
};

enum TYPEKIND
{
    TKIND_ENUM = 0,
    TKIND_RECORD = 1,
    TKIND_MODULE = 2,
    TKIND_INTERFACE = 3,
    TKIND_DISPATCH = 4,
    TKIND_COCLASS = 5,
    TKIND_ALIAS = 6,
    TKIND_UNION = 7,
    TKIND_MAX = 8
};

enum FUNCKIND
{
    FUNC_VIRTUAL = 0,
    FUNC_PUREVIRTUAL = 1,
    FUNC_NONVIRTUAL = 2,
    FUNC_STATIC = 3,
    FUNC_DISPATCH = 4
};

enum INVOKEKIND
{
    INVOKE_FUNC = 1,
    INVOKE_PROPERTYGET = 2,
    INVOKE_PROPERTYPUT = 4,
    INVOKE_PROPERTYPUTREF = 8
};

struct TYPEDESC
{
    union
    {
        TYPEDESC* lptdesc; // VT_PTR, VT_SAFEARRAY: the pointed-to type
        HREFTYPE hreftype; // VT_USERDEFINED
    };
    VARTYPE vt;
};

struct PARAMDESC
{
    void* pparamdescex;
    USHORT wParamFlags;
};

inline constexpr USHORT PARAMFLAG_NONE = 0x00;
inline constexpr USHORT PARAMFLAG_FIN = 0x01;
inline constexpr USHORT PARAMFLAG_FOUT = 0x02;
inline constexpr USHORT PARAMFLAG_FRETVAL = 0x08;
inline constexpr USHORT PARAMFLAG_FOPT = 0x10;

struct ELEMDESC
{
    TYPEDESC tdesc;
    PARAMDESC paramdesc;
};

struct FUNCDESC
{
    MEMBERID memid;
    SCODE* lprgscode;
    ELEMDESC* lprgelemdescParam; // cParams entries
    FUNCKIND funckind;
    INVOKEKIND invkind;
    CALLCONV callconv;
    SHORT cParams;
    SHORT cParamsOpt;
    SHORT oVft; // byte offset of the function in the virtual table
    SHORT cScodes;
    ELEMDESC elemdescFunc; // the return type
    WORD wFuncFlags;
};

struct TYPEATTR
{
    GUID guid;
    LCID lcid;
    DWORD dwReserved;
    MEMBERID memidConstructor;
    MEMBERID memidDestructor;
    LPOLESTR lpstrSchema;
    ULONG cbSizeInstance;
    TYPEKIND typekind;
    WORD cFuncs;
    WORD cVars;
    WORD cImplTypes;
    WORD cbSizeVft;
    WORD cbAlignment;
    WORD wTypeFlags;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    TYPEDESC tdescAlias;
};

// The part of ITypeInfo that dispatch objects use: describing the members,
// resolving names and calling through the virtual table.
struct ITypeInfo : IUnknown
{
    virtual HRESULT GetTypeAttr(TYPEATTR** attr) = 0;
    // index from 0 below TYPEATTR::cFuncs; TYPE_E_ELEMENTNOTFOUND beyond.
    virtual HRESULT GetFuncDesc(UINT index, FUNCDESC** desc) = 0;
    // The member's name followed by its parameters' names (BSTRs the caller frees).
    virtual HRESULT GetNames(MEMBERID id, BSTR* names, UINT maxNames, UINT* count) = 0;
    // As IDispatch::GetIDsOfNames; names compare ignoring case.
    virtual HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) = 0;
    // Calls the member on `instance` (an object whose virtual table the type
    // describes), converting the arguments to the declared parameter types.
    virtual HRESULT Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* excepInfo, UINT* argErr) = 0;
    virtual HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* docString, DWORD* helpContext,
                                     BSTR* helpFile) = 0;
    virtual void ReleaseTypeAttr(TYPEATTR* attr) = 0;
    virtual void ReleaseFuncDesc(FUNCDESC* desc) = 0;

protected:
    ~ITypeInfo() = default;
};

// The description CreateDispTypeInfo builds type information from. The texts
// and arrays are copied; the caller may free them afterwards.
struct PARAMDATA
{
    OLECHAR* szName;
    VARTYPE vt;
};

struct METHODDATA
{
    OLECHAR* szName;
    PARAMDATA* ppdata; // cArgs entries
    DISPID dispid;
    UINT iMeth; // index of the function in the object's virtual table
    CALLCONV cc;
    UINT cArgs;
    WORD wFlags;      // DISPATCH_METHOD, DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT ...
    VARTYPE vtReturn; // VT_VOID, VT_HRESULT (failures become exceptions) or a value type
};

struct INTERFACEDATA
{
    METHODDATA* pmethdata;
    UINT cMembers;
};

// Type information for an interface described at run time. Several members may
// share a dispatch id (a property's get and put); Invoke picks the one whose
// kind matches the call.
HRESULT CreateDispTypeInfo(INTERFACEDATA* idata, LCID lcid, ITypeInfo** typeInfo);
// Resolves names through the type information, ignoring case: names[0] is a
// member (the first declared of that name), names[1..] its parameters, whose ids
// are their positions 0, 1, ...
HRESULT DispGetIDsOfNames(ITypeInfo* typeInfo, LPOLESTR* names, UINT count, DISPID* ids);
// IDispatch::Invoke for an object described by `typeInfo`: ITypeInfo::Invoke.
HRESULT DispInvoke(void* instance, ITypeInfo* typeInfo, DISPID id, WORD flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr);
// The argument at `position` (0 = the first in source order; a named argument
// whose id equals the position counts too) converted to vtTarget into *result.
// DISP_E_PARAMNOTFOUND when absent, DISP_E_TYPEMISMATCH (with *argErr) when it
// does not convert.
HRESULT DispGetParam(DISPPARAMS* params, UINT position, VARTYPE vtTarget, VARIANT* result, UINT* argErr);
// Calls the function at byte offset `vtableOffset` of the virtual table of
// `instance` with `instance` and the arguments, whose types are argTypes
// (VT_BYREF types are passed as pointers, VT_VARIANT by value). The return value,
// of type vtReturn, goes to *result (nothing for VT_VOID).
HRESULT DispCallFunc(void* instance, ULONG_PTR vtableOffset, CALLCONV cc, VARTYPE vtReturn, UINT count,
                     VARTYPE* argTypes, VARIANTARG** args, VARIANT* result);

inline constexpr IID IID_IDispatch = {
    0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_ITypeInfo = {
    0x00020401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IEnumVARIANT = {
    0x00020404, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_NULL = GUID_NULL;

PLATFORM_DEFINE_UUID(IDispatch, 0x00020400, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
PLATFORM_DEFINE_UUID(ITypeInfo, 0x00020401, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
PLATFORM_DEFINE_UUID(IEnumVARIANT, 0x00020404, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                     0x46);
