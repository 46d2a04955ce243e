/*
 * Shared helpers for automation calls: they read arguments out of variants, write results into
 * them and fill in error details. Readers report a bad argument as an HRESULT, whereas a null
 * variant pointer inside an argument raises an assertion. Objects go out through the script
 * processor, which supplies the association for a factory, and the caller receives a counted
 * dispatch pointer.
 */
#include "kelmarscript_dispatchconventions.h"

#include <kelmarscript_blockscriptassocfactory.h>
#include <kelmarscript_documentscriptassocfactory.h>
#include <kelmarscript_fieldscriptassocfactory.h>

#include <Faulter_Errors.h>
#include <Holdwell_CoPtr.h>
#include <Vexbind_ComVariant.h>

#include <platform/bstr.h>
#include <platform/variant.h>

namespace KelmarScript::Private {

// Sets the code, then leaves the texts to the overload without one, which does not touch wCode.
HRESULT ErrWithText(EXCEPINFO* excepInfo, const char16_t* source, WORD code, const String& description)
{
    if (excepInfo)
        excepInfo->wCode = code;
    return ErrWithText(excepInfo, source, description);
}

HRESULT ErrWithText(EXCEPINFO* excepInfo, const char16_t* source, const String& description)
{
    if (excepInfo) {
        // The other fields stay as the caller passed them.
        excepInfo->bstrSource = SysAllocString(source);
        // The explicit length keeps text with embedded null characters whole.
        excepInfo->bstrDescription = SysAllocStringLen(description.c_str(), description.Length());
    }
    // Returned even when the caller passed no EXCEPINFO; the texts are then dropped.
    return DISP_E_EXCEPTION;
}

HRESULT ErrReadOnly(EXCEPINFO* excepInfo, const char16_t* source, WORD code, const char16_t* shownName)
{
    // The name "Key" gives the text "Key" property is read only, with the quotes around the name.
    return ErrWithText(excepInfo, source, code, u"\"" + String(shownName) + u"\" property is read only");
}

// Follows one level of reference and only for a by-reference variant. A by-reference string, for
// example, comes back as it is. The result refers to the caller's variant, so it must not be kept
// longer than that.
const VARIANT& Dereferenced(const VARIANT& argument, const char* nullText, const char* file)
{
    if (argument.vt != (VT_BYREF | VT_VARIANT))
        return argument;
    if (!argument.pvarVal)
        Faulter::ThrowAssertException(nullText, file, __LINE__);
    return *argument.pvarVal;
}

// Accepts strings only: the number 5 is refused here, while ReadText would turn it into "5". An
// empty string is refused as well, through ReadText.
HRESULT ReadExactText(const VARIANT& argument, String& text)
{
    if (argument.vt != VT_BSTR)
        return DISP_E_TYPEMISMATCH;
    return ReadText(argument, text);
}

namespace {

HRESULT ConvertToText(const VARIANT& argument, String& text)
{
    Vexbind::ComVariant converted;
    if (FAILED(VariantChangeType(&converted, &argument, 0, VT_BSTR)))
        return DISP_E_TYPEMISMATCH;
    // A null BSTR has length 0, so it is read as empty text.
    text = String(converted.bstrVal, static_cast<int>(SysStringLen(converted.bstrVal)));
    return S_OK;
}

} // namespace

HRESULT ReadText(const VARIANT& argument, String& text)
{
    if (FAILED(ConvertToText(argument, text)))
        return DISP_E_TYPEMISMATCH;
    // Empty text counts as a mismatch, but by then the caller's variable has already been
    // overwritten with it.
    return text.IsEmpty() ? DISP_E_TYPEMISMATCH : S_OK;
}

// For the value of a property write: exactly one argument, and unlike in ReadText an empty text is
// allowed.
HRESULT ReadWrittenText(const DISPPARAMS* params, String& text)
{
    if (Actwell::ArgumentCount(params) != 1)
        return DISP_E_BADPARAMCOUNT;
    return ConvertToText(params->rgvarg[0], text);
}

HRESULT ReadNumber(const VARIANT& argument, int& number)
{
    Vexbind::ComVariant converted;
    // The platform's conversion decides what counts as a number: the text "12" gives 12, an empty
    // variant 0, and 2.5 rounds to the even 2. On failure number keeps its old value.
    if (FAILED(VariantChangeType(&converted, &argument, 0, VT_I4)))
        return DISP_E_TYPEMISMATCH;
    number = converted.lVal;
    return S_OK;
}

// Checks the pointer but not the type, so the caller must already know that the argument is a
// by-reference variant; otherwise pvarVal is some other member of the union.
VARIANT& ResultVariable(const VARIANT& argument, const char* nullText, const char* file)
{
    if (!argument.pvarVal)
        Faulter::ThrowAssertException(nullText, file, __LINE__);
    return *argument.pvarVal;
}

// Like StoreInt and StoreText, this overwrites without clearing, so result must hold nothing that
// needs freeing. A null result means that the caller wants no value.
void StoreBool(VARIANT* result, bool value)
{
    if (result) {
        result->vt = VT_BOOL;
        result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    }
}

void StoreInt(VARIANT* result, int value)
{
    if (result) {
        result->vt = VT_I4;
        result->lVal = value;
    }
}

void StoreText(VARIANT* result, const String& text)
{
    if (result) {
        result->vt = VT_BSTR;
        // The new string belongs to whoever clears the result.
        result->bstrVal = SysAllocStringLen(text.c_str(), text.Length());
    }
}

void StoreEmpty(VARIANT& variable)
{
    // Frees what the variable held and leaves it VT_EMPTY.
    VariantClear(&variable);
}

void StoreObject(const Actwell::ScriptProcessorPtr& storage, Actwell::ScriptAssocFactory& factory,
                 VARIANT* result)
{
    // The lookup runs even when no result is wanted, so a failure in it surfaces either way.
    const Actwell::ScriptAssocPtr assoc = storage->Get(factory, false);
    const Holdwell::CoPtr<IDispatch> dispatch(assoc->GetDispatchObject());
    if (result) {
        result->vt = VT_DISPATCH;
        result->pdispVal = dispatch.Get();
        // This reference is the receiver's; the local pointer gives up its own on return.
        result->pdispVal->AddRef();
    }
}

// The object must not be empty, because the factories used here raise an assertion for one.
// StoreFoundT tests for that first.
template <class Factory, class Object>
HRESULT ReturnObjectT(const Actwell::ScriptProcessorPtr& storage, const Object& object, VARIANT* result)
{
    Factory factory(object, String());
    StoreObject(storage, factory, result);
    return S_OK;
}

HRESULT ReturnObject(const Actwell::ScriptProcessorPtr& storage, const KelmarDoc::BlockPtr& block,
                     VARIANT* result)
{
    return ReturnObjectT<BlockScriptAssocFactory>(storage, block, result);
}

HRESULT ReturnObject(const Actwell::ScriptProcessorPtr& storage, const KelmarDoc::FieldPtr& field,
                     VARIANT* result)
{
    return ReturnObjectT<FieldScriptAssocFactory>(storage, field, result);
}

HRESULT ReturnObject(const Actwell::ScriptProcessorPtr& storage, const KelmarDoc::DocumentPtr& document,
                     VARIANT* result)
{
    return ReturnObjectT<DocumentScriptAssocFactory>(storage, document, result);
}

namespace {

// The variable drops what it held only once the object is there.
template <class Object>
void StoreFoundT(const Actwell::ScriptProcessorPtr& storage, const Object& object, VARIANT& variable)
{
    if (object.IsNull()) {
        StoreEmpty(variable);
        return;
    }
    // Built in a local variant, so an exception leaves the caller's variable as it was.
    VARIANT made;
    VariantInit(&made);
    ReturnObject(storage, object, &made);
    VariantClear(&variable);
    // A plain copy of the structure moves the reference into the variable; made must not be
    // cleared afterwards, or the object would be released once too often.
    variable = made;
}

} // namespace

void StoreFound(const Actwell::ScriptProcessorPtr& storage, const KelmarDoc::BlockPtr& block,
                VARIANT& variable)
{
    StoreFoundT(storage, block, variable);
}

void StoreFound(const Actwell::ScriptProcessorPtr& storage, const KelmarDoc::FieldPtr& field,
                VARIANT& variable)
{
    StoreFoundT(storage, field, variable);
}

} // namespace KelmarScript::Private
