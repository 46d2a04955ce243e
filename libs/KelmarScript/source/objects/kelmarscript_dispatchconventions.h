// What the document and block objects share when a script calls them: the
// checks and conversions of arguments, the forms of results and of errors with a
// text, and handing an object back through the script processor's registry.
//
//   | argument   | accepted                                                        |
//   |------------|-----------------------------------------------------------------|
//   | exact text | VT_BSTR only (a text passed by reference is refused)            |
//   | text       | any type VariantChangeType turns into VT_BSTR                   |
//   | number     | any type VariantChangeType turns into VT_I4                     |
//   | result     | VT_BYREF|VT_VARIANT, whose variant receives the object or Empty |
//
// An empty text counts as a failed conversion. Refusals are DISP_E_TYPEMISMATCH.
#pragma once

#include <Actwell_EventScripts.h>
#include <Actwell_ScriptProcessor.h>
#include <Holdwell_AutoPtr.h>
#include <Textura_String.h>
#include <kelmardoc_block.h>
#include <kelmardoc_document.h>
#include <kelmardoc_field.h>

#include <platform/dispatch.h>

#include <cstddef>

namespace KelmarScript::Private {

using String = Textura::StringT<char16_t>;

// Fills the exception record (when the caller gave one) with the code, the source
// and the description, and answers DISP_E_EXCEPTION.
HRESULT ErrWithText(EXCEPINFO* excepInfo, const char16_t* source, WORD code, const String& description);
// The same, the record's code left as the caller passed it.
HRESULT ErrWithText(EXCEPINFO* excepInfo, const char16_t* source, const String& description);
// "\"<shown name>\" property is read only".
HRESULT ErrReadOnly(EXCEPINFO* excepInfo, const char16_t* source, WORD code, const char16_t* shownName);

// The argument itself, or the variant a VT_BYREF|VT_VARIANT argument refers to (a
// null reference is the assertion `nullText`).
const VARIANT& Dereferenced(const VARIANT& argument, const char* nullText, const char* file);

// S_OK and the text, or DISP_E_TYPEMISMATCH.
HRESULT ReadExactText(const VARIANT& argument, String& text);
HRESULT ReadText(const VARIANT& argument, String& text);
// The text a property write stores: the one argument as text, the empty text
// accepted; DISP_E_BADPARAMCOUNT for another count.
HRESULT ReadWrittenText(const DISPPARAMS* params, String& text);
HRESULT ReadNumber(const VARIANT& argument, int& number);

inline bool IsResultVariable(const VARIANT& argument)
{
    return argument.vt == (VT_BYREF | VT_VARIANT);
}
// The variant a result variable refers to; a null reference is the assertion
// `nullText`.
VARIANT& ResultVariable(const VARIANT& argument, const char* nullText, const char* file);

// Each stores only when the caller supplied a result.
void StoreBool(VARIANT* result, bool value);
void StoreInt(VARIANT* result, int value);
void StoreText(VARIANT* result, const String& text);
// The variable drops what it held and becomes Empty.
void StoreEmpty(VARIANT& variable);

// The automation object of the factory's object: the association registered under
// the factory's key in the processor, or one made and registered now. Stored as
// VT_DISPATCH with one reference for the caller.
void StoreObject(const Actwell::ScriptProcessorPtr& storage, Actwell::ScriptAssocFactory& factory,
                 VARIANT* result);
// The object of a block, field or document as the call's result; S_OK.
HRESULT ReturnObject(const Actwell::ScriptProcessorPtr& storage, const KelmarDoc::BlockPtr& block,
                     VARIANT* result);
HRESULT ReturnObject(const Actwell::ScriptProcessorPtr& storage, const KelmarDoc::FieldPtr& field,
                     VARIANT* result);
HRESULT ReturnObject(const Actwell::ScriptProcessorPtr& storage, const KelmarDoc::DocumentPtr& document,
                     VARIANT* result);
// A result variable receives the object of what was found, or Empty for nothing.
void StoreFound(const Actwell::ScriptProcessorPtr& storage, const KelmarDoc::BlockPtr& block,
                VARIANT& variable);
void StoreFound(const Actwell::ScriptProcessorPtr& storage, const KelmarDoc::FieldPtr& field,
                VARIANT& variable);

// A read-only property: `read()` for a read, the refusal with its text for a write,
// `otherCall` for any other call.
template <class Read>
HRESULT ReadOnlyProperty(WORD flags, EXCEPINFO* excepInfo, const char16_t* source, WORD code,
                         const char16_t* shownName, Read read, HRESULT otherCall = DISP_E_BADPARAMCOUNT)
{
    if (flags & DISPATCH_PROPERTYGET)
        return read();
    if (flags & DISPATCH_PROPERTYPUT)
        return ErrReadOnly(excepInfo, source, code, shownName);
    return otherCall;
}

// One script-visible member of an object and the operation that serves it.
template <class Object>
struct Member
{
    const char16_t* name;
    HRESULT (Object::*impl)(WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*);
};

// The member of the table named `name` (case-sensitive, first match in table order)
// serves the call; DISP_E_MEMBERNOTFOUND when none is.
template <class Object, std::size_t N>
HRESULT CallMember(Object& object, const Member<Object> (&table)[N], const String& name, WORD flags,
                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo)
{
    for (const Member<Object>& member : table) {
        if (name == member.name)
            return (object.*member.impl)(flags, params, result, excepInfo);
    }
    return DISP_E_MEMBERNOTFOUND;
}

// DISP_E_BADPARAMCOUNT unless the call is a method call with `count` arguments.
inline HRESULT CheckMethod(WORD flags, const DISPPARAMS* params, UINT count)
{
    return (flags & DISPATCH_METHOD) && Actwell::ArgumentCount(params) == count ? S_OK : DISP_E_BADPARAMCOUNT;
}

// A method of one exact text whose answer is what `ask(text)` says (a bool).
template <class Ask>
HRESULT AnswerForText(WORD flags, DISPPARAMS* params, VARIANT* result, Ask ask)
{
    if (FAILED(CheckMethod(flags, params, 1)))
        return DISP_E_BADPARAMCOUNT;
    String text;
    if (FAILED(ReadExactText(Actwell::SourceArgument(params, 0), text)))
        return DISP_E_TYPEMISMATCH;
    StoreBool(result, ask(text));
    return S_OK;
}

// A method (text, result variable) whose answer is what `answer(text, variable)` says
// (a bool, the variable filled); the variable is checked before the text, read through
// a reference when `dereference` is set.
template <class Answer>
HRESULT AnswerIntoVariable(WORD flags, DISPPARAMS* params, VARIANT* result, bool dereference,
                           const char* file, Answer answer)
{
    if (FAILED(CheckMethod(flags, params, 2)))
        return DISP_E_BADPARAMCOUNT;
    const VARIANT& out = Actwell::SourceArgument(params, 1);
    if (!IsResultVariable(out))
        return DISP_E_TYPEMISMATCH;
    const VARIANT& argument = Actwell::SourceArgument(params, 0);
    String text;
    if (FAILED(ReadText(dereference ? Dereferenced(argument, "pArgument != NULL", file) : argument, text)))
        return DISP_E_TYPEMISMATCH;
    StoreBool(result, answer(text, ResultVariable(out, "pResult != NULL", file)));
    return S_OK;
}

} // namespace KelmarScript::Private
