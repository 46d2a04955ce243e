/*
 * Creates event listeners and the associations that make them available to scripts. The
 * association and its factory are both given the listener itself, and the automation object is
 * made around that same listener.
 */
#include <kelmarscript_eventlistenerscriptassoc.h>

namespace KelmarScript {

Holdwell::AutoPtr<EventListener> NewEventListener()
{
    return Holdwell::AutoPtr<EventListener>(new Holdwell::AutoObject<EventListener, Holdwell::RefObject>());
}

EventListenerScriptAssoc::EventListenerScriptAssoc(const String& key,
                                                   Holdwell::AutoPtr<EventListener> listener,
                                                   Holdwell::CoPtr<IEventListenerImpl> listenerImpl)
    : ScriptAssocT(key, listenerImpl, "m_pEventListenerImpl.IsBound()",
                   "source\\kelmarscript_eventlistenerscriptassoc"),
      m_pListener(listener)
{}

// The key is kept a second time in m_strOwnKey because CreateScriptAssoc names the association by
// exactly what the caller gave, not by what GetKey returns.
EventListenerScriptAssocFactory::EventListenerScriptAssocFactory(Holdwell::AutoPtr<EventListener> listener,
                                                                 const String& key)
    : ScriptAssocFactory(key), m_pListener(listener), m_strOwnKey(key)
{}

Actwell::ScriptAssocPtr EventListenerScriptAssocFactory::CreateScriptAssoc(bool withAutomationObject)
{
    // Unbound for a probe, which can be compared but has no dispatch object to give.
    Holdwell::CoPtr<IEventListenerImpl> impl;
    if (withAutomationObject)
        impl = Actwell::MakeDynamicObject<IEventListenerImpl>(m_pListener);
    // The stored key as it is: an empty key stays empty.
    return Actwell::ScriptAssocPtr(new Holdwell::AutoObject<EventListenerScriptAssoc, Holdwell::RefObject>(
        m_strOwnKey, m_pListener, impl));
}

} // namespace KelmarScript
