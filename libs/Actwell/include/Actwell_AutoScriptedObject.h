// AutoScriptedObject: the base of automation objects that a script processor knows
// under the key of their script association. Before the derived part goes, the
// most derived destructor (or the owner) calls UnregisterScriptAssoc, which
// removes the key from the processor GetScriptProcessor names; an object without
// an association leaves the processor alone.
#pragma once

#include "Actwell_EventScripts.h"

namespace Actwell {

class AutoScriptedObject
{
public:
    AutoScriptedObject() = default;
    virtual ~AutoScriptedObject() = default;
    AutoScriptedObject(const AutoScriptedObject&) = delete;
    AutoScriptedObject& operator=(const AutoScriptedObject&) = delete;

    virtual ScriptProcessorPtr GetScriptProcessor() = 0;
    // An empty pointer removes the association.
    void SetScriptAssoc(ScriptAssocPtr assoc) { m_pScriptAssoc = assoc; }

protected:
    // Leaves the processor; call it while GetScriptProcessor still works.
    void UnregisterScriptAssoc();

private:
    ScriptAssocPtr m_pScriptAssoc;
};

} // namespace Actwell
