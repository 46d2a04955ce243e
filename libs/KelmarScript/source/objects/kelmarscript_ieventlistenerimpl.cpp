/*
 * Wraps an EventListener for scripts, which can read the name of the interface it stands for and
 * tell it that its source is going away. The constructor registers the two member names before
 * Init, and vInvoke pairs the same names with their implementations, so a new member needs an
 * entry in both places. The disposing call ends in the listener itself, which is marked as not
 * connected.
 */
#include "kelmarscript_dispatchconventions.h"

#include <kelmarscript_ieventlistenerimpl.h>

#include <Holdwell_ComObj.h>

namespace KelmarScript {

IEventListenerImpl::IEventListenerImpl(Holdwell::AutoPtr<EventListener> listener)
    : m_strInterfaceName(u"com.sun.star.lang.XEventListener"), m_pListener(listener)
{
    AddProperty(u"Bridge_ImplementedInterfaces", VT_BSTR);
    AddMethod(u"disposing", DISPATCH_METHOD);
    Init();
}

IEventListenerImpl::~IEventListenerImpl() = default;

void IEventListenerImpl::SetObjectStorage(Holdwell::AutoPtr<Actwell::ScriptProcessor> processor)
{
    m_pObjectStorage = processor;
}

HRESULT IEventListenerImpl::QueryInterface_(REFIID iid, void** object)
{
    // This class's own interface is tried first; an IID it doesn't answer goes on to the base
    // class.
    if (Holdwell::AnswerInterface<IEventListenerImpl>(iid, this, object))
        return S_OK;
    return DynamicObject::QueryInterface_(iid, object);
}

HRESULT IEventListenerImpl::vInvoke(const Private::String& name, DISPID, REFIID, LCID, WORD flags,
                                    DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT*)
{
    static const Private::Member<IEventListenerImpl> kMembers[] = {
        {u"Bridge_ImplementedInterfaces", &IEventListenerImpl::Bridge_ImplementedInterfaces_PropertyImpl},
        {u"disposing", &IEventListenerImpl::disposing_MethodImpl},
    };
    return Private::CallMember(*this, kMembers, name, flags, params, result, excepInfo);
}

HRESULT IEventListenerImpl::Bridge_ImplementedInterfaces_PropertyImpl(WORD flags, DISPPARAMS*,
                                                                      VARIANT* result, EXCEPINFO*)
{
    // The flag is tested as a bit, so a call that combines get with other flags still reads.
    if (!(flags & DISPATCH_PROPERTYGET))
        return DISP_E_BADPARAMCOUNT;
    Private::StoreText(result, m_strInterfaceName);
    return S_OK;
}

HRESULT IEventListenerImpl::disposing_MethodImpl(WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*)
{
    // Already disconnected: the listener tells nobody again.
    m_pListener->SetConnected(false);
    return S_OK;
}

} // namespace KelmarScript
