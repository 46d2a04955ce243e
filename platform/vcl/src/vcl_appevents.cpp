// TCustomApplicationEvents and TApplicationEvents: the application's events for every
// such component, the most recent first.
#include "platform/vcl/vcl_appevents.h"

namespace Vcl {

TClass TCustomApplicationEvents::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TCustomApplicationEvents", &TComponent::ClassInfo,
                                          &ComponentFactory<TCustomApplicationEvents>};
    return &kClass;
}

TClass TCustomApplicationEvents::ClassType() const
{
    return ClassInfo();
}

TCustomApplicationEvents::TCustomApplicationEvents(TComponent* owner) : TComponent(owner) {}

TCustomApplicationEvents::~TCustomApplicationEvents() = default;

void TCustomApplicationEvents::AfterConstruction()
{
    TComponent::AfterConstruction();
    Application->AddEvents_(this);
}

void TCustomApplicationEvents::Destroy()
{
    Application->RemoveEvents_(this);
    TComponent::Destroy();
}

void TCustomApplicationEvents::CancelDispatch()
{
    TApplication* app = Application;
    if (app->m_dispatching == this)
        app->m_cancelled = true;
}

TClass TApplicationEvents::ClassInfo()
{
    using C = TCustomApplicationEvents;
    static constexpr TPropInfo kProperties[] = {
        {"OnActionExecute", &kTActionEventTypeInfo, Read<&C::OnActionExecute>, Write<&C::OnActionExecute>},
        {"OnActionUpdate", &kTActionEventTypeInfo, Read<&C::OnActionUpdate>, Write<&C::OnActionUpdate>},
        {"OnActivate", &kTNotifyEventTypeInfo, Read<&C::OnActivate>, Write<&C::OnActivate>},
        {"OnDeactivate", &kTNotifyEventTypeInfo, Read<&C::OnDeactivate>, Write<&C::OnDeactivate>},
        {"OnException", &kTExceptionEventTypeInfo, Read<&C::OnException>, Write<&C::OnException>},
        {"OnHint", &kTNotifyEventTypeInfo, Read<&C::OnHint>, Write<&C::OnHint>},
        {"OnIdle", &kTIdleEventTypeInfo, Read<&C::OnIdle>, Write<&C::OnIdle>},
        {"OnMessage", &kTMessageEventTypeInfo, Read<&C::OnMessage>, Write<&C::OnMessage>},
        {"OnModalBegin", &kTNotifyEventTypeInfo, Read<&C::OnModalBegin>, Write<&C::OnModalBegin>},
        {"OnModalEnd", &kTNotifyEventTypeInfo, Read<&C::OnModalEnd>, Write<&C::OnModalEnd>},
        {"OnShortCut", &kTShortCutEventTypeInfo, Read<&C::OnShortCut>, Write<&C::OnShortCut>},
        {"OnShowHint", &kTShowHintEventTypeInfo, Read<&C::OnShowHint>, Write<&C::OnShowHint>},
    };
    static constexpr TClassInfo kClass = {"TApplicationEvents",
                                          &TCustomApplicationEvents::ClassInfo,
                                          &ComponentFactory<TApplicationEvents>,
                                          nullptr,
                                          {},
                                          kProperties};
    return &kClass;
}

TClass TApplicationEvents::ClassType() const
{
    return ClassInfo();
}

TApplicationEvents::TApplicationEvents(TComponent* owner) : TCustomApplicationEvents(owner) {}

} // namespace Vcl
