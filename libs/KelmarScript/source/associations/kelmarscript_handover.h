// Handing a new association to the object that holds its own (a block or a
// persistent document).
#pragma once

#include <Actwell_EventScripts.h>

namespace KelmarScript::Private {

// The object keeps one association. One it held before (made in another processor,
// or under a key its object has since left) leaves its processor first: nothing
// would unregister it later, and its registry entry would outlive the object it
// points at.
inline void HandToSource(Actwell::ScriptAssocSource& source, const Actwell::ScriptAssocPtr& assoc)
{
    const Actwell::ScriptAssocPtr previous = source.GetScriptAssoc();
    if (!previous.IsNull() && previous.Get() != assoc.Get())
        previous->UnregisterSelf();
    source.SetScriptAssoc(assoc);
}

} // namespace KelmarScript::Private
