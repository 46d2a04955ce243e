// Event scripts and script associations.
//
// EventScriptCollection holds the scripts of one scriptable object: a script per
// event name (case-sensitive), the event names the object offers, and the
// language. Two names are sections of their own: "Public" and "Global" are placed
// before every event's script in the code module that GetCompleteScriptForEvent
// composes:
//
//     "Option Explicit" LF CR     (VBScript only, the name compared case-sensitively)
//     <Public> LF CR              (when stored)
//     <Global> LF CR              (when stored)
//     <event script>              (when stored)
//
// A ScriptAssoc binds one object of the system to the automation object scripts
// see for it, under a key that identifies it within a script processor; a
// ScriptAssocFactory makes them, and a ScriptAssocSource owns one.
#pragma once

#include "Actwell_DynamicObject.h"

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefObject.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>
#include <vosk_HashMaps.h>

namespace Actwell {

class ScriptProcessor;
using ScriptProcessorPtr = Holdwell::AutoPtr<ScriptProcessor>;

// Equality of the core runtime's comparison (user locale, case-sensitive).
bool SameText(const Textura::StringT<char16_t>& a, const Textura::StringT<char16_t>& b);

class EventScriptCollection : public virtual Holdwell::RefObjectBase
{
public:
    using String = Textura::StringT<char16_t>;

    EventScriptCollection() = default;
    EventScriptCollection(const EventScriptCollection& other) { Copy(other); }
    EventScriptCollection& operator=(const EventScriptCollection& other)
    {
        if (this != &other)
            Copy(other);
        return *this;
    }
    virtual ~EventScriptCollection() = default;

    // This collection becomes a copy: names, scripts and the language field.
    void Copy(const EventScriptCollection& other);

    void SetUserEventScript(const String& event, const String& script) { m_Scripts.Set(event, script); }
    bool DeleteUserEventScript(const String& event) { return m_Scripts.Remove(event); }
    // false and an empty script when none is stored.
    bool FindScriptForEvent(const String& event, String& script) const;
    bool HasScriptsBody() const { return !m_Scripts.IsEmpty(); }
    void AddEventName(const String& event) { m_EventNames.Add(event); }
    void GetEventNames(vosk::ArrayT<String>& names) const { names = m_EventNames; }
    // Removes all scripts, and with `names` the event names too.
    void Empty(bool names);

    String GetLanguage() const { return m_strLanguage.IsEmpty() ? GetDefaultLanguage() : m_strLanguage; }
    virtual String GetDefaultLanguage() const { return u"VBScript"; }
    // Another language than the stored one removes the scripts (not the names).
    void SetLanguage(const String& language);
    virtual String GetCompleteScriptForEvent(const String& event) const;

private:
    vosk::HashMapT<String, String, vosk::HashTableTraits_Default<char16_t>> m_Scripts;
    vosk::ArrayT<String> m_EventNames;
    String m_strLanguage;
};

using EventScriptCollectionPtr = Holdwell::AutoPtr<EventScriptCollection>;
using EventScriptCollectionPtrC = Holdwell::AutoPtrC<EventScriptCollection>;

EventScriptCollectionPtr NewEventScriptCollection();

class ScriptAssoc;
using ScriptAssocPtr = Holdwell::AutoPtr<ScriptAssoc>;
using ScriptAssocPtrC = Holdwell::AutoPtrC<ScriptAssoc>;

class ScriptAssoc : public virtual Holdwell::RefObjectBase
{
public:
    using String = Textura::StringT<char16_t>;

    explicit ScriptAssoc(const String& key) : m_strKey(key) {}
    virtual ~ScriptAssoc() = default;
    ScriptAssoc(const ScriptAssoc&) = delete;
    ScriptAssoc& operator=(const ScriptAssoc&) = delete;

    virtual Holdwell::CoPtr<DynamicObject> GetDispatchObject() const = 0;
    virtual String GetKey() const { return m_strKey; }
    virtual String GetType() const = 0;
    virtual bool IsComplete() const = 0;
    // Equal keys make equal associations, whatever they bind.
    virtual bool IsEqual(ScriptAssocPtrC other) const;
    virtual bool IsParentOf(ScriptAssocPtr) { return false; }
    virtual bool IsKindOf(const String& type) const { return SameText(GetType(), type); }
    virtual void SetObjectStorage(ScriptProcessorPtr processor) = 0;
    // Keeps a non-owning back pointer.
    virtual void SetScriptProcessor(ScriptProcessorPtr processor);
    // Leaves the processor that registered it; nothing when none did.
    virtual void UnregisterSelf();

    void SetKey(const String& key) { m_strKey = key; }

protected:
    ScriptProcessor* GetScriptProcessor_() const { return m_pScriptProcessor; }

private:
    ScriptProcessor* m_pScriptProcessor = nullptr;
    String m_strKey;
};

class ScriptAssocFactory : public virtual Holdwell::RefObjectBase
{
public:
    using String = Textura::StringT<char16_t>;

    explicit ScriptAssocFactory(const String& key = String()) : m_strKey(key) {}
    virtual ~ScriptAssocFactory() = default;
    ScriptAssocFactory(const ScriptAssocFactory&) = delete;
    ScriptAssocFactory& operator=(const ScriptAssocFactory&) = delete;

    // `registered` is false for a probe that is only compared.
    virtual ScriptAssocPtr CreateScriptAssoc(bool registered) = 0;
    // The key given, or the default key of the object kind.
    virtual String GetKey();
    virtual String GetDefaultKey() const = 0;

private:
    String m_strKey;
};

class ScriptAssocSource : public virtual Holdwell::RefObjectBase
{
public:
    ScriptAssocSource() = default;
    // Unregisters the association; an error on the way is swallowed.
    virtual ~ScriptAssocSource();
    ScriptAssocSource(const ScriptAssocSource&) = delete;
    ScriptAssocSource& operator=(const ScriptAssocSource&) = delete;

    virtual ScriptProcessorPtr GetScriptProcessor() = 0;
    virtual void UnRegisterScriptAssoc();

    ScriptAssocPtr GetScriptAssoc() { return m_pScriptAssoc; }
    ScriptAssocPtrC GetScriptAssoc() const { return ScriptAssocPtrC(m_pScriptAssoc); }
    void SetScriptAssoc(ScriptAssocPtr assoc) { m_pScriptAssoc = assoc; }

private:
    ScriptAssocPtr m_pScriptAssoc;
};

} // namespace Actwell
