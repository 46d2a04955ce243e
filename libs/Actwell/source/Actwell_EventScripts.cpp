#include "Actwell_EventScripts.h"

#include "Actwell_ScriptProcessor.h"

#include <Faulter_Errors.h>
#include <Textura_Compare.h>

namespace Actwell {

bool SameText(const Textura::StringT<char16_t>& a, const Textura::StringT<char16_t>& b)
{
    return Textura::StrCompare(a.c_str(), a.Length(), b.c_str(), b.Length()) == 0;
}

// ---- EventScriptCollection ----------------------------------------------------

EventScriptCollectionPtr NewEventScriptCollection()
{
    return EventScriptCollectionPtr(new Holdwell::AutoObject<EventScriptCollection, Holdwell::RefObject>());
}

void EventScriptCollection::Copy(const EventScriptCollection& other)
{
    Empty(true);
    m_EventNames = other.m_EventNames;
    for (vosk::HashMapIteratorT<String, String, vosk::HashTableTraits_Default<char16_t>> it(&other.m_Scripts);
         !it.AtEnd(); it.Next())
        SetUserEventScript(it.cref_At().first, it.cref_At().second);
    m_strLanguage = other.m_strLanguage;
}

bool EventScriptCollection::FindScriptForEvent(const String& event, String& script) const
{
    if (m_Scripts.Lookup(event, script))
        return true;
    script.Empty();
    return false;
}

void EventScriptCollection::Empty(bool names)
{
    m_Scripts.RemoveAll();
    if (names)
        m_EventNames.RemoveAll();
}

void EventScriptCollection::SetLanguage(const String& strLanguage)
{
    FAULTER_ASSERT(!strLanguage.IsEmpty(), "source\\actwell_scriptcollection", 149);
    if (SameText(strLanguage, m_strLanguage))
        return;
    Empty(false);
    m_strLanguage = strLanguage;
}

EventScriptCollection::String EventScriptCollection::GetCompleteScriptForEvent(const String& event) const
{
    String code;
    if (SameText(GetLanguage(), u"VBScript"))
        code += u"Option Explicit\n\r";
    String section;
    for (const char16_t* name : {u"Public", u"Global"}) {
        if (FindScriptForEvent(name, section)) {
            code += section;
            code += u"\n\r";
        }
    }
    if (FindScriptForEvent(event, section))
        code += section;
    return code;
}

// ---- associations --------------------------------------------------------------

bool ScriptAssoc::IsEqual(ScriptAssocPtrC other) const
{
    return SameText(other->GetKey(), GetKey());
}

void ScriptAssoc::SetScriptProcessor(ScriptProcessorPtr processor)
{
    m_pScriptProcessor = processor.Get();
}

void ScriptAssoc::UnregisterSelf()
{
    if (m_pScriptProcessor)
        m_pScriptProcessor->UnRegisterObject(GetKey());
}

ScriptAssocFactory::String ScriptAssocFactory::GetKey()
{
    if (m_strKey.IsEmpty())
        m_strKey = GetDefaultKey();
    return m_strKey;
}

ScriptAssocSource::~ScriptAssocSource()
{
    try {
        UnRegisterScriptAssoc();
    } catch (...) {
        // A source being destroyed has nobody to tell.
    }
}

void ScriptAssocSource::UnRegisterScriptAssoc()
{
    if (m_pScriptAssoc) {
        m_pScriptAssoc->UnregisterSelf();
        m_pScriptAssoc = nullptr;
    }
}

} // namespace Actwell
