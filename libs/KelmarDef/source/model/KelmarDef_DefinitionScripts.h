// The script objects of the definitions that carry scripts under their own ID
// (document definitions, segments): each event's function is "<ID>_<event>", the
// scripts stand at the kind's root path followed by the ID, and they are kept in the
// storage of the set the definition belongs to.
#pragma once

#include <KelmarDef_DefinitionSet.h>

#include <Actwell_ScriptableObject.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefObject.h>

namespace KelmarDef::Private {

// The script storage of a definition set; none without a set.
inline Actwell::ScriptStoragePtr ScriptStorageOf(const Holdwell::CoPtr<IDefinitionSet>& set)
{
    return set.IsNull() ? Actwell::ScriptStoragePtr() : set->GetScriptStorage();
}

// Owner is the definition (GetID, GetDefinitionSet); it owns the script object and
// outlives every use of the object through it. The kind adds its events and its
// root path.
template <class Owner>
class DefinitionScriptsT : public Actwell::ScriptableObjectBase, public Holdwell::RefObject
{
public:
    explicit DefinitionScriptsT(Owner* owner) : m_pOwner(owner) {}

    String GetFunctionName(const String& event) const override { return m_pOwner->GetID() + u"_" + event; }
    String GetScriptPath(const String& groupId) const override
    {
        return GetScriptRootPath(groupId) + m_pOwner->GetID();
    }
    Actwell::ScriptStoragePtr GetScriptStorage() const override
    {
        return ScriptStorageOf(m_pOwner->GetDefinitionSet());
    }

private:
    Owner* m_pOwner;
};

} // namespace KelmarDef::Private
