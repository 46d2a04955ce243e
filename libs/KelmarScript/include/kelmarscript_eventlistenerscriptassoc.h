// EventListenerScriptAssoc: binds an event listener's automation object under the
// key its factory was given (the office export passes "EventListener"), which is
// also the association's type; it keeps the listener alive. And its factory, whose
// default key is its own key, so an empty key stays empty.
#pragma once

#include "kelmarscript_eventlistener.h"
#include "kelmarscript_ieventlistenerimpl.h"
#include "kelmarscript_scriptassoct.h"

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>

namespace KelmarScript {

class EventListenerScriptAssoc : public ScriptAssocT<IEventListenerImpl>
{
public:
    EventListenerScriptAssoc(const String& key, Holdwell::AutoPtr<EventListener> listener,
                             Holdwell::CoPtr<IEventListenerImpl> listenerImpl);

    String GetType() const override { return GetKey(); }
    bool IsComplete() const override { return !m_pImpl.IsNull(); }

private:
    Holdwell::AutoPtr<EventListener> m_pListener;
};

class EventListenerScriptAssocFactory : public Actwell::ScriptAssocFactory, public Holdwell::RefObject
{
public:
    EventListenerScriptAssocFactory(Holdwell::AutoPtr<EventListener> listener, const String& key);

    Actwell::ScriptAssocPtr CreateScriptAssoc(bool withAutomationObject) override;
    String GetDefaultKey() const override { return m_strOwnKey; }

private:
    Holdwell::AutoPtr<EventListener> m_pListener;
    String m_strOwnKey;
};

} // namespace KelmarScript
