#include <kelmarscript_ieventlistenerimpl.h>

namespace KelmarScript {

IEventListenerImpl::IEventListenerImpl(Holdwell::AutoPtr<EventListener> listener)
    : m_strInterfaceName(u"com.sun.star.lang.XEventListener"), m_pListener(listener)
{
    Init();
}

IEventListenerImpl::~IEventListenerImpl() = default;

void IEventListenerImpl::SetObjectStorage(Holdwell::AutoPtr<Actwell::ScriptProcessor> processor)
{
    m_pObjectStorage = processor;
}

} // namespace KelmarScript
