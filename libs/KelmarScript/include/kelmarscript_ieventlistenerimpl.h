// IEventListenerImpl: the automation object through which the office suite reports
// the end of an export document to its event listener. The script-visible members
// are added with the event-listener object's own work; until then every call
// answers DISP_E_MEMBERNOTFOUND.
#pragma once

#include "kelmarscript_eventlistener.h"

#include <Actwell_DynamicObject.h>
#include <Actwell_ScriptProcessor.h>
#include <Holdwell_AutoPtr.h>
#include <Textura_String.h>

namespace KelmarScript {

class IEventListenerImpl : public Actwell::DynamicObject
{
public:
    Holdwell::AutoPtr<EventListener> GetEventListener() const { return m_pListener; }
    void SetObjectStorage(Holdwell::AutoPtr<Actwell::ScriptProcessor> processor);

protected:
    explicit IEventListenerImpl(Holdwell::AutoPtr<EventListener> listener);
    ~IEventListenerImpl() override;

private:
    Holdwell::AutoPtr<Actwell::ScriptProcessor> m_pObjectStorage;
    Textura::StringT<char16_t> m_strInterfaceName;
    Holdwell::AutoPtr<EventListener> m_pListener;
};

} // namespace KelmarScript
