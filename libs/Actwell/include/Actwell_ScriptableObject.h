// Scriptable objects: the base of every object whose events carry scripts, the
// storage those scripts are kept in, and the string array that scripts extend.
//
// Stored entries (all texts):
//
//   path                        name             value
//   GetScriptPath(group)        "ScriptLanguage" the collection's language
//   GetScriptPath(group)        <event name>     the event's script
//   GetScriptRootPath(group)    "Global"         the "Global" script
//
// The common storage holds what the empty group saves; a group's scripts go to
// the user storage. Loading takes, per event, the first of: common storage at the
// common path, user storage at the group path, user storage at the common path
// (each only when the storage type allows it). A stored script equal to the
// generated empty procedure counts as none and is deleted when saving.
#pragma once

#include "Actwell_EventScripts.h"

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>
#include <vosk_HashMaps.h>

namespace Actwell {

enum ScriptStorageType
{
    sstCommon = 0,
    sstUser = 1,
    sstCommonAndUser = 2,
};

class ScriptStorage : public virtual Holdwell::RefObjectBase
{
public:
    using String = Textura::StringT<char16_t>;
    using PropertyMap = vosk::HashMapT<String, String, vosk::HashTableTraits_Default<char16_t>>;

    virtual ~ScriptStorage() = default;

    virtual bool ContainsProperty(const String& path, const String& name, ScriptStorageType type) const = 0;
    virtual void DeleteProperty(const String& path, const String& name, ScriptStorageType type) = 0;
    virtual void GetProperties(const String& path, PropertyMap& properties, ScriptStorageType type) const = 0;
    // The value, or `defaultValue` when there is none.
    virtual void GetProperty(const String& path, const String& name, String& value,
                             const String& defaultValue, ScriptStorageType type) const = 0;
    virtual String GetScriptGroupID() { return m_strScriptGroupID; }
    virtual void Save() = 0;
    virtual void SetProperty(const String& path, const String& name, const String& value,
                             ScriptStorageType type) = 0;
    virtual void SetScriptGroupID(const String& groupId) { m_strScriptGroupID = groupId; }

private:
    String m_strScriptGroupID;
};

using ScriptStoragePtr = Holdwell::AutoPtr<ScriptStorage>;

class ScriptableObjectBase : public virtual Holdwell::RefObjectBase
{
public:
    using String = Textura::StringT<char16_t>;

    ScriptableObjectBase() = default;
    virtual ~ScriptableObjectBase() = default;
    ScriptableObjectBase(const ScriptableObjectBase&) = delete;
    ScriptableObjectBase& operator=(const ScriptableObjectBase&) = delete;

    // "Sub <name>()" CR LF "End Sub", or in JScript "function <name>() {" CR LF "}".
    virtual String GenerateEmptyFunction(const String& event, const String& language) const;
    virtual String GetFunctionName(const String& event) const = 0;
    virtual String GetScriptPath(const String& groupId) const = 0;
    virtual String GetScriptRootPath(const String& groupId) const = 0;
    // May be empty: then nothing is loaded or saved.
    virtual ScriptStoragePtr GetScriptStorage() const = 0;
    // Registers the event names through AddEventName.
    virtual void SetScriptEvents() = 0;

    // Made and loaded at the first call; later calls return it as it is.
    EventScriptCollectionPtr GetScriptCollection(const String& groupId, ScriptStorageType type);
    EventScriptCollectionPtrC GetScriptCollection(const String& groupId, ScriptStorageType type) const;
    void SetScriptCollection(EventScriptCollectionPtr collection) { m_pScriptCollection = collection; }
    void EmptyScriptCollection();
    void AddEventName(const String& event);
    void LoadScripts(const String& groupId, ScriptStorageType type);
    void SaveScripts(const String& groupId);
    bool ContainsNonEmptyFunction(const String& event);
    // Any event but "Global" with a non-empty function.
    bool ContainsNonEmptyFunctions();

private:
    EventScriptCollectionPtr Collection_() { return GetScriptCollection(String(), sstCommonAndUser); }

    EventScriptCollectionPtr m_pScriptCollection;
};

class ScriptProcessor;

// A list of texts owned by the caller, for scripts: "Count", "IsEmpty", "Add",
// "Contains", "Empty", "Get" and "Remove". The array must outlive the object.
class IStringArray : public DynamicObject
{
public:
    void SetObjectStorage(ScriptProcessorPtr processor);

    HRESULT Count_PropertyImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT IsEmpty_PropertyImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT Add_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT Empty_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT Contains_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT Get_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT Remove_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);

protected:
    explicit IStringArray(vosk::ArrayT<Textura::StringT<char16_t>>& array);
    ~IStringArray() override;
    HRESULT vInvoke(const Textura::StringT<char16_t>& name, DISPID id, REFIID iid, LCID lcid, WORD flags,
                    DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) override;

private:
    // One argument, a position in the array, for a call of an accepted kind.
    HRESULT IndexArgument_(bool accepted, DISPPARAMS* params, int& index) const;

    ScriptProcessorPtr m_pObjectStorage;
    vosk::ArrayT<Textura::StringT<char16_t>>& m_Array;
};

} // namespace Actwell
