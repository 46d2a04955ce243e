/*
 * Keeps an object's event scripts in step with a script storage and gives scripts a string array
 * they can call through IDispatch. A first request for the collection creates it, lets
 * SetScriptEvents run and then loads a script for each registered event name; saving walks the
 * same names and writes or deletes one property per event. The script language goes with them as a
 * property of its own. The text of the generated empty function is the yardstick for "no script"
 * both when saving and when asking whether an event does anything. The string array looks members
 * up by name, checks flags and arguments in each handler, and reports refusals as HRESULTs.
 */
#include "Actwell_ScriptableObject.h"

#include "Actwell_ScriptProcessor.h"

#include <Faulter_Errors.h>

namespace Actwell {

namespace {

using String = Textura::StringT<char16_t>;

const String kGlobal = u"Global";
const String kLanguage = u"ScriptLanguage";

// A VBScript variable arrives by reference; its value is what counts.
const VARIANT& ValueOf(const VARIANT& argument)
{
    // Only a reference to a VARIANT is unwrapped, and only one level deep. A null pvarVal falls
    // through, so the caller gets the argument itself and its conversion decides the outcome.
    if (argument.vt == (VT_BYREF | VT_VARIANT) && argument.pvarVal)
        return *argument.pvarVal;
    return argument;
}

// Converts a copy, so the script's own variable keeps its type. The value is written only on
// success; the text "3" gives 3, while "abc" returns false. A VT_I4 owns no memory, so the local
// needs no VariantClear.
bool ToInt(const VARIANT& argument, int& value)
{
    VARIANT changed;
    VariantInit(&changed);
    if (FAILED(VariantChangeType(&changed, &ValueOf(argument), 0, VT_I4)))
        return false;
    value = changed.lVal;
    return true;
}

bool ToText(const VARIANT& argument, String& text)
{
    Vexbind::ComVariant changed;
    if (FAILED(VariantChangeType(&changed, &ValueOf(argument), 0, VT_BSTR)))
        return false;
    // SysStringLen counts embedded zeros and gives 0 for a null BSTR, so the length never depends
    // on a terminator.
    text = String(changed.bstrVal, static_cast<int>(SysStringLen(changed.bstrVal)));
    return true;
}

// A null result means the caller wants no value. Otherwise it must be an initialised VARIANT,
// because its old content is released first. VARIANT_TRUE is -1, so a plain 1 must not be stored.
void SetBool(VARIANT* result, bool value)
{
    if (!result)
        return;
    VariantClear(result);
    result->vt = VT_BOOL;
    result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

} // namespace

// ---- ScriptableObjectBase -----------------------------------------------------

String ScriptableObjectBase::GenerateEmptyFunction(const String& event, const String& language) const
{
    // Any language other than JScript gets the VBScript form. SaveScripts compares stored text
    // with this result, so a change here makes stubs written earlier count as real scripts.
    const String name = GetFunctionName(event);
    if (SameText(language, u"JScript"))
        return String(u"function ") + name + u"() {\r\n}";
    return String(u"Sub ") + name + u"()\r\nEnd Sub";
}

// The group and type take effect only on the call that creates the collection; later calls return
// what was loaded then, whatever they pass.
EventScriptCollectionPtr ScriptableObjectBase::GetScriptCollection(const String& groupId,
                                                                   ScriptStorageType type)
{
    if (m_pScriptCollection.IsNull()) {
        // The order matters: LoadScripts fills only event names the collection already holds, so
        // SetScriptEvents has to run before it.
        m_pScriptCollection = NewEventScriptCollection();
        SetScriptEvents();
        LoadScripts(groupId, type);
    }
    return m_pScriptCollection;
}

// Even the const overload may create and load the collection on first use, which is why const is
// cast away here.
EventScriptCollectionPtrC ScriptableObjectBase::GetScriptCollection(const String& groupId,
                                                                    ScriptStorageType type) const
{
    return EventScriptCollectionPtrC(
        const_cast<ScriptableObjectBase*>(this)->GetScriptCollection(groupId, type));
}

void ScriptableObjectBase::EmptyScriptCollection()
{
    // Passing true drops the event names as well as the scripts. The member pointer is not reset
    // here, so this call does not make GetScriptCollection load again.
    Collection_()->Empty(true);
}

void ScriptableObjectBase::AddEventName(const String& event)
{
    Collection_()->AddEventName(event);
}

void ScriptableObjectBase::LoadScripts(const String& groupId, ScriptStorageType type)
{
    const ScriptStoragePtr storage = GetScriptStorage();
    if (storage.IsNull())
        return;
    // An empty group means the storage's own group here, whereas SaveScripts takes an empty group
    // as the common scripts.
    const String group = groupId.IsEmpty() ? storage->GetScriptGroupID() : groupId;
    const EventScriptCollectionPtr pScriptCollection = Collection_();
    FAULTER_ASSERT(!pScriptCollection.IsNull(), "source\\actwell_scriptableobjectbase", 121);
    // Passing false keeps the event names, which the loop below needs; only the old scripts go.
    pScriptCollection->Empty(false);
    vosk::ArrayT<String> events;
    pScriptCollection->GetEventNames(events);

    const String commonPath = GetScriptPath(String());
    const String groupPath = GetScriptPath(group);
    const String commonRoot = GetScriptRootPath(String());
    const String groupRoot = GetScriptRootPath(group);

    String language;
    // The language is read from the common path for every storage type, with the collection's
    // default as the fallback.
    storage->GetProperty(commonPath, kLanguage, language, pScriptCollection->GetDefaultLanguage(), sstCommon);
    // This must come before the scripts are set, since a change of language clears them. An empty
    // language is skipped because SetLanguage asserts on it.
    if (!language.IsEmpty())
        pScriptCollection->SetLanguage(language);

    for (int i = 0; i < events.Count(); ++i) {
        const String& event = events[i];
        // The Global section lives under the root path, the other events under the script path.
        const bool global = SameText(event, kGlobal);
        const String& first = global ? commonRoot : commonPath;
        const String& second = global ? groupRoot : groupPath;
        String script;
        // For sstCommonAndUser the order is common, then user under the group, then user under the
        // common path. sstCommon can take only the first branch and sstUser only the second.
        // Presence decides, not content: a property that exists but is empty still ends the
        // search.
        if (type != sstUser && storage->ContainsProperty(first, event, sstCommon))
            storage->GetProperty(first, event, script, String(), sstCommon);
        else if (type != sstCommon && storage->ContainsProperty(second, event, sstUser))
            storage->GetProperty(second, event, script, String(), sstUser);
        else if (type == sstCommonAndUser && storage->ContainsProperty(first, event, sstUser))
            storage->GetProperty(first, event, script, String(), sstUser);
        if (!script.IsEmpty())
            pScriptCollection->SetUserEventScript(event, script);
    }
}

void ScriptableObjectBase::SaveScripts(const String& groupId)
{
    // Without a storage nothing is saved and no error is raised.
    const ScriptStoragePtr storage = GetScriptStorage();
    if (storage.IsNull())
        return;
    const EventScriptCollectionPtr collection = Collection_();
    // An empty group writes the common scripts, any other group the user scripts. Both paths
    // follow from the same group.
    const ScriptStorageType type = groupId.IsEmpty() ? sstCommon : sstUser;
    const String path = GetScriptPath(groupId);
    const String root = GetScriptRootPath(groupId);
    const String language = collection->GetLanguage();
    storage->SetProperty(path, kLanguage, language, type);

    vosk::ArrayT<String> events;
    collection->GetEventNames(events);
    for (int i = 0; i < events.Count(); ++i) {
        const String& event = events[i];
        const String& target = SameText(event, kGlobal) ? root : path;
        String script;
        collection->FindScriptForEvent(event, script);
        // An empty script or an untouched stub deletes the property, so a script the user has
        // cleared does not come back from storage on the next load.
        if (script.IsEmpty() || SameText(script, GenerateEmptyFunction(event, language)))
            storage->DeleteProperty(target, event, type);
        else
            storage->SetProperty(target, event, script, type);
    }
    // One Save follows all the changes, the deletions included.
    storage->Save();
}

bool ScriptableObjectBase::ContainsNonEmptyFunction(const String& event)
{
    const EventScriptCollectionPtr collection = Collection_();
    String script;
    if (!collection->FindScriptForEvent(event, script) || script.IsEmpty())
        return false;
    // The stub is generated in the collection's current language, so a stub in the other language
    // counts as a non-empty function.
    return !SameText(script, GenerateEmptyFunction(event, collection->GetLanguage()));
}

bool ScriptableObjectBase::ContainsNonEmptyFunctions()
{
    vosk::ArrayT<String> events;
    Collection_()->GetEventNames(events);
    // Global is skipped because it holds shared code rather than an event handler. The search ends
    // at the first real script.
    for (int i = 0; i < events.Count(); ++i)
        if (!SameText(events[i], kGlobal) && ContainsNonEmptyFunction(events[i]))
            return true;
    return false;
}

// ---- IStringArray --------------------------------------------------------------

IStringArray::IStringArray(vosk::ArrayT<String>& array) : m_Array(array)
{
    // Each name declared here needs a row in the table of vInvoke; a name without one resolves but
    // answers DISP_E_MEMBERNOTFOUND when called. Init() comes after the last declaration.
    AddProperty(u"Count", VT_I4);
    AddProperty(u"IsEmpty", VT_I4);
    for (const char16_t* method : {u"Add", u"Contains", u"Empty", u"Get", u"Remove"})
        AddMethod(method, DISPATCH_METHOD);
    Init();
}

IStringArray::~IStringArray() = default;

void IStringArray::SetObjectStorage(ScriptProcessorPtr processor)
{
    m_pObjectStorage = processor;
}

// Dispatch goes by name and ignores the DISPID, so the order of the declarations has no effect on
// which handler runs.
HRESULT IStringArray::vInvoke(const String& name, DISPID, REFIID, LCID, WORD flags, DISPPARAMS* params,
                              VARIANT* result, EXCEPINFO* excepInfo, UINT*)
{
    using Impl = HRESULT (IStringArray::*)(WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*);
    static const struct
    {
        const char16_t* name;
        Impl impl;
    } kMembers[] = {
        {u"Count", &IStringArray::Count_PropertyImpl}, {u"IsEmpty", &IStringArray::IsEmpty_PropertyImpl},
        {u"Add", &IStringArray::Add_MethodImpl},       {u"Contains", &IStringArray::Contains_MethodImpl},
        {u"Empty", &IStringArray::Empty_MethodImpl},   {u"Get", &IStringArray::Get_MethodImpl},
        {u"Remove", &IStringArray::Remove_MethodImpl},
    };
    for (const auto& member : kMembers)
        if (SameText(name, member.name))
            return (this->*member.impl)(flags, params, result, excepInfo);
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT IStringArray::Count_PropertyImpl(WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*)
{
    // This is a bit test, so a call flagged both as method and as property read passes, while a
    // pure property write is refused.
    if (!(flags & DISPATCH_PROPERTYGET))
        return DISP_E_BADPARAMCOUNT;
    if (result) {
        // Releases whatever the VARIANT held before its type is overwritten; otherwise a BSTR or
        // object in it would leak.
        VariantClear(result);
        result->vt = VT_I4;
        result->lVal = m_Array.Count();
    }
    return S_OK;
}

HRESULT IStringArray::IsEmpty_PropertyImpl(WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*)
{
    if (!(flags & DISPATCH_PROPERTYGET))
        return DISP_E_BADPARAMCOUNT;
    SetBool(result, m_Array.IsEmpty());
    return S_OK;
}

// Accepts any value that converts to text, so the number 5 is added as "5". Null does not convert
// and gives DISP_E_TYPEMISMATCH.
HRESULT IStringArray::Add_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*)
{
    if (!(flags & DISPATCH_METHOD) || ArgumentCount(params) != 1)
        return DISP_E_BADPARAMCOUNT;
    String text;
    if (!ToText(SourceArgument(params, 0), text))
        return DISP_E_TYPEMISMATCH;
    m_Array.Add(text);
    return S_OK;
}

HRESULT IStringArray::Empty_MethodImpl(WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*)
{
    // Only the argument count is checked; the call flags are not looked at.
    if (ArgumentCount(params) != 0)
        return DISP_E_BADPARAMCOUNT;
    m_Array.RemoveAll();
    return S_OK;
}

HRESULT IStringArray::Contains_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*)
{
    if (!(flags & DISPATCH_METHOD) || ArgumentCount(params) != 1)
        return DISP_E_BADPARAMCOUNT;
    // Stricter than Add: there is no conversion, so a number is a type mismatch, and so is an
    // empty string.
    const VARIANT& argument = ValueOf(SourceArgument(params, 0));
    if (argument.vt != VT_BSTR || SysStringLen(argument.bstrVal) == 0)
        return DISP_E_TYPEMISMATCH;
    const String wanted(argument.bstrVal, static_cast<int>(SysStringLen(argument.bstrVal)));
    bool found = false;
    for (int i = 0; i < m_Array.Count() && !found; ++i)
        found = SameText(m_Array[i], wanted);
    SetBool(result, found);
    return S_OK;
}

// Shared by Get and Remove, which pass their own flag test as accepted. With three strings, 0 to 2
// pass; -1 and 3 give DISP_E_BADPARAMCOUNT. The index is written before the range check, so it may
// be used only when the result is S_OK.
HRESULT IStringArray::IndexArgument_(bool accepted, DISPPARAMS* params, int& index) const
{
    if (!accepted || ArgumentCount(params) != 1)
        return DISP_E_BADPARAMCOUNT;
    if (!ToInt(SourceArgument(params, 0), index))
        return DISP_E_TYPEMISMATCH;
    if (index < 0 || index >= m_Array.Count())
        return DISP_E_BADPARAMCOUNT;
    return S_OK;
}

HRESULT IStringArray::Get_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*)
{
    int index = 0;
    if (const HRESULT hr = IndexArgument_(flags & DISPATCH_METHOD, params, index); FAILED(hr))
        return hr;
    if (result) {
        VariantClear(result);
        result->vt = VT_BSTR;
        // The BSTR is a fresh allocation that passes to the caller, who frees it with
        // VariantClear.
        result->bstrVal =
            SysAllocStringLen(m_Array[index].c_str(), static_cast<UINT>(m_Array[index].Length()));
    }
    return S_OK;
}

// Removes by position: a script calls it as a statement (DISPATCH_METHOD) or for
// a value (DISPATCH_METHOD | DISPATCH_PROPERTYGET).
HRESULT IStringArray::Remove_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*)
{
    int index = 0;
    // Either flag is enough. The result is left as passed, so a script asking for a value does not
    // receive the removed string.
    if (const HRESULT hr = IndexArgument_(flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD), params, index);
        FAILED(hr))
        return hr;
    m_Array.RemoveAt(index);
    return S_OK;
}

} // namespace Actwell
