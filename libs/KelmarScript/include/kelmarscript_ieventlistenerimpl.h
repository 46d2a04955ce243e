// IEventListenerImpl: the automation object that the office export hands to an
// office suite's automation bridge as an event listener. It names the listener
// interface it implements and, when the office side disposes of the document,
// marks its listener disconnected.
//
// Members (DISPIDs in this order):
//
//   | member                       | id   | used as                                     |
//   |------------------------------|------|---------------------------------------------|
//   | Bridge_ImplementedInterfaces | 1, 2 | read-only property (put, get): the name     |
//   |                              |      | "com.sun.star.lang.XEventListener"          |
//   | disposing                    | 3    | method, any call kind and arguments         |
//
// The object stays usable after "disposing"; a second one changes nothing.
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

    // The class's own id answers the object itself; any other, the base's answer.
    HRESULT QueryInterface_(REFIID iid, void** object) override;

    HRESULT Bridge_ImplementedInterfaces_PropertyImpl(WORD flags, DISPPARAMS* params, VARIANT* result,
                                                      EXCEPINFO* excepInfo);
    HRESULT disposing_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);

protected:
    explicit IEventListenerImpl(Holdwell::AutoPtr<EventListener> listener);
    ~IEventListenerImpl() override;

    HRESULT vInvoke(const Textura::StringT<char16_t>& name, DISPID id, REFIID iid, LCID lcid, WORD flags,
                    DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) override;

private:
    // Unused: the listener hands no objects to the script.
    Holdwell::AutoPtr<Actwell::ScriptProcessor> m_pObjectStorage;
    Textura::StringT<char16_t> m_strInterfaceName;
    Holdwell::AutoPtr<EventListener> m_pListener;
};

} // namespace KelmarScript

PLATFORM_DEFINE_UUID(KelmarScript::IEventListenerImpl, 0xB100B06D, 0xB60B, 0x4F9C, 0xA2, 0x3E, 0x95, 0x5B,
                     0xDE, 0x1A, 0x8E, 0xA1);
