// The script host: what the system expects of the Microsoft Script Control, for
// VBScript (an interpreter of our own) and JScript (Duktape).
//
// CreateScriptControl gives what the original created by class id. A control holds
// one engine for its Language; setting Language (even to the same name, or to
// null) discards the code and objects loaded so far. Failing calls return the
// script error's HRESULT (VBScript's errors as 0x800A0000 | number) and leave the
// error in the Error object (description, number, source, line, column, the text
// of the line) until the next call or Error.Clear. Lines are 1-based; columns are
// 0-based, and 0 where the engine tells none (Duktape, run-time errors).
//
// Objects added with AddObject are called through IDispatch with VBScript's flags:
// DISPATCH_METHOD | DISPATCH_PROPERTYGET to read a member or call it for its
// value, DISPATCH_METHOD for a call statement, DISPATCH_PROPERTYPUT (and
// DISPATCH_PROPERTYPUTREF for Set) with the named argument DISPID_PROPERTYPUT to
// assign; a script variable passed as an argument arrives as VT_BYREF | VT_VARIANT,
// so the object can write to it. JScript cannot tell a read from the first half
// of a call, so it reads with DISPATCH_PROPERTYGET alone (a member the type
// information calls a method is not read at all), calls with DISPATCH_METHOD |
// DISPATCH_PROPERTYGET also as a statement, and passes every argument by value;
// a name the object does not know is error 438 there too.
//
// A run stops with "Script execution timed out" (E_ABORT) after Timeout
// milliseconds (-1: never; 10,000 when not set); loops and calls check it.
// MsgBox goes through the message-box hook of platform/messagebox.h (owned by the
// site window) and InputBox through platform/script_inputbox.h; with AllowUI
// false both fail with error 70.
#pragma once

#include "platform/dispatch.h"
#include "platform/messagebox.h"
#include "platform/safearray.h"
#include "platform/script_inputbox.h"

#include <cstdint>

struct IScriptError : IDispatch
{
    virtual HRESULT get_Number(LONG* number) = 0;
    virtual HRESULT get_Source(BSTR* source) = 0;
    virtual HRESULT get_Description(BSTR* description) = 0;
    virtual HRESULT get_HelpFile(BSTR* helpFile) = 0;
    virtual HRESULT get_HelpContext(LONG* helpContext) = 0;
    // The source line the error is in (empty when unknown).
    virtual HRESULT get_Text(BSTR* text) = 0;
    virtual HRESULT get_Line(LONG* line) = 0;
    virtual HRESULT get_Column(LONG* column) = 0;
    virtual HRESULT Clear() = 0;

protected:
    ~IScriptError() = default;
};

struct IScriptProcedure : IDispatch
{
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_NumArgs(LONG* count) = 0;
    // VBScript: true for a Function; JScript: always true.
    virtual HRESULT get_HasReturnValue(VARIANT_BOOL* hasReturnValue) = 0;

protected:
    ~IScriptProcedure() = default;
};

// The global procedures of the loaded code, in the order they were defined.
struct IScriptProcedureCollection : IDispatch
{
    virtual HRESULT get_Count(LONG* count) = 0;
    // By position (VT_I4 and the other numbers, 1-based) or by name (VT_BSTR, ignoring
    // case); DISP_E_BADINDEX when there is none.
    virtual HRESULT get_Item(VARIANT index, IScriptProcedure** procedure) = 0;

protected:
    ~IScriptProcedureCollection() = default;
};

struct IScriptControl : IDispatch
{
    virtual HRESULT get_Language(BSTR* language) = 0;
    // "VBScript" or "JScript" ("JavaScript"), ignoring case; null or empty leaves
    // the control without an engine. E_INVALIDARG for another language.
    virtual HRESULT put_Language(BSTR language) = 0;
    // The owner window of the messages a script shows (passed to the message-box
    // hook; the handle is pointer-sized here).
    virtual HRESULT get_SitehWnd(std::intptr_t* window) = 0;
    virtual HRESULT put_SitehWnd(std::intptr_t window) = 0;
    virtual HRESULT get_Timeout(LONG* milliseconds) = 0;
    virtual HRESULT put_Timeout(LONG milliseconds) = 0;
    virtual HRESULT get_AllowUI(VARIANT_BOOL* allow) = 0;
    virtual HRESULT put_AllowUI(VARIANT_BOOL allow) = 0;
    virtual HRESULT get_Error(IScriptError** error) = 0;
    virtual HRESULT get_Procedures(IScriptProcedureCollection** procedures) = 0;
    virtual HRESULT AddObject(BSTR name, IDispatch* object, VARIANT_BOOL addMembers) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT AddCode(BSTR code) = 0;
    virtual HRESULT Eval(BSTR expression, VARIANT* result) = 0;
    virtual HRESULT ExecuteStatement(BSTR statement) = 0;
    // Runs a global procedure; `parameters` (may be null) points to a one-dimensional
    // SAFEARRAY of VT_VARIANT with the arguments in order.
    virtual HRESULT Run(BSTR procedureName, SAFEARRAY** parameters, VARIANT* result) = 0;

protected:
    ~IScriptControl() = default;
};

inline constexpr CLSID CLSID_ScriptControl = {
    0x0E59F1D5, 0x1FBE, 0x11D0, {0x8F, 0xF2, 0x00, 0xA0, 0xD1, 0x00, 0x38, 0xBC}};
inline constexpr IID IID_IScriptControl = {
    0x0E59F1D3, 0x1FBE, 0x11D0, {0x8F, 0xF2, 0x00, 0xA0, 0xD1, 0x00, 0x38, 0xBC}};
inline constexpr IID IID_IScriptError = {
    0x70841C78, 0x067D, 0x11D0, {0x95, 0xD8, 0x00, 0xA0, 0x24, 0x63, 0xAB, 0x28}};
inline constexpr IID IID_IScriptProcedureCollection = {
    0x70841C71, 0x067D, 0x11D0, {0x95, 0xD8, 0x00, 0xA0, 0x24, 0x63, 0xAB, 0x28}};
inline constexpr IID IID_IScriptProcedure = {
    0x70841C73, 0x067D, 0x11D0, {0x95, 0xD8, 0x00, 0xA0, 0x24, 0x63, 0xAB, 0x28}};

PLATFORM_DEFINE_UUID(IScriptControl, 0x0E59F1D3, 0x1FBE, 0x11D0, 0x8F, 0xF2, 0x00, 0xA0, 0xD1, 0x00, 0x38,
                     0xBC);
PLATFORM_DEFINE_UUID(IScriptError, 0x70841C78, 0x067D, 0x11D0, 0x95, 0xD8, 0x00, 0xA0, 0x24, 0x63, 0xAB,
                     0x28);
PLATFORM_DEFINE_UUID(IScriptProcedureCollection, 0x70841C71, 0x067D, 0x11D0, 0x95, 0xD8, 0x00, 0xA0, 0x24,
                     0x63, 0xAB, 0x28);
PLATFORM_DEFINE_UUID(IScriptProcedure, 0x70841C73, 0x067D, 0x11D0, 0x95, 0xD8, 0x00, 0xA0, 0x24, 0x63, 0xAB,
                     0x28);

// VBScript.RegExp and the id of its dual interface IRegExp2.
inline constexpr CLSID CLSID_RegExp = {
    0x3F4DACA4, 0x160D, 0x11D2, {0xA8, 0xE9, 0x00, 0x10, 0x4B, 0x36, 0x5C, 0x9F}};
inline constexpr IID IID_IRegExp2 = {
    0x3F4DACB0, 0x160D, 0x11D2, {0xA8, 0xE9, 0x00, 0x10, 0x4B, 0x36, 0x5C, 0x9F}};

namespace platform::script {

// A new VBScript.RegExp object (one reference) outside any script, as the
// interpreter's own: IDispatch with Pattern, IgnoreCase, Global, Multiline, Test,
// Execute and Replace, texts converted under the user's locale. Errors arrive as
// DISP_E_EXCEPTION whose EXCEPINFO carries VBScript's code and text (an invalid
// pattern: 0x800A1399 "Syntax error in regular expression"; a match past the match
// or depth limit: 0x800A001C). One object serves one thread at a time. Only
// IDispatch (and IUnknown) are answered: the dual IRegExp2 table does not exist
// here. REGDB_E_CLASSNOTREG for another class id.
HRESULT CreateRegExpObject(REFCLSID clsid, REFIID iid, void** out);

// A new control (one reference) without a language. REGDB_E_CLASSNOTREG for
// another class id; E_NOINTERFACE when it does not answer `iid`.
HRESULT CreateScriptControl(REFCLSID clsid, REFIID iid, void** out);

// The memory the scripts of a control made by CreateScriptControl may hold (512 MB
// unless set; it stays through changes of Language): VBScript's strings, arrays,
// Dictionary entries and class instances together, JScript's heap. Past it a
// script fails with "Out of memory" (7). E_INVALIDARG for another control or 0.
HRESULT SetScriptMemoryLimit(IScriptControl* control, std::size_t bytes);

} // namespace platform::script
