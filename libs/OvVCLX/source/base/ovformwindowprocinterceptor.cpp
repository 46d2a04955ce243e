#include "ovformwindowprocinterceptor.h"

#include <platform/vcl/vcl_registry.h>

#include <algorithm>
#include <vector>

namespace orvBasePkg {

using namespace Vcl;

namespace {

// The attached interceptors of the thread, in the order they hooked, so that one
// unhooked out of order finds the interceptor whose saved method is its own.
std::vector<TOvCustomFormWindowProcInterceptor*>& AttachedInterceptors()
{
    thread_local std::vector<TOvCustomFormWindowProcInterceptor*> list;
    return list;
}

const TTypeInfo kTOvFormMessageEventTypeInfo = MethodType<TOvFormMessageEvent>("TOvFormMessageEvent");

struct PaletteRegistration
{
    PaletteRegistration() { RegisterComponents("orv Sys", {TOvFormWindowProcInterceptor::ClassInfo()}); }
};
const PaletteRegistration g_Palette;

} // namespace

TOvCustomFormWindowProcInterceptor::TOvCustomFormWindowProcInterceptor(TComponent* Owner)
    : TOvComponent(Owner)
{}

TClass TOvCustomFormWindowProcInterceptor::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TOvCustomFormWindowProcInterceptor", &TOvComponent::ClassInfo};
    return &kClass;
}

TClass TOvCustomFormWindowProcInterceptor::ClassType() const
{
    return ClassInfo();
}

void TOvCustomFormWindowProcInterceptor::AfterConstruction()
{
    TOvComponent::AfterConstruction();
    if (!ComponentState().Contains(csDesigning))
        AttachFormWindowProc();
}

void TOvCustomFormWindowProcInterceptor::BeforeDestruction()
{
    TOvComponent::BeforeDestruction();
    DetachFormWindowProc();
}

TForm* TOvCustomFormWindowProcInterceptor::GetForm_() const
{
    for (TComponent* owner = Owner(); owner; owner = owner->Owner())
        if (auto* form = dynamic_cast<TForm*>(owner))
            return form;
    return nullptr;
}

void TOvCustomFormWindowProcInterceptor::AttachFormWindowProc()
{
    if (m_bAttached)
        return;
    TForm* form = GetForm_();
    if (!form)
        return;
    m_bAttached = true;
    m_pHookedForm = form;
    form->FreeNotification(this);
    m_PrevFormWindowProc = form->WindowProc();
    form->SetWindowProc(TWndMethod(this, &TOvCustomFormWindowProcInterceptor::Form_WndProc));
    AttachedInterceptors().push_back(this);
}

void TOvCustomFormWindowProcInterceptor::DetachFormWindowProc()
{
    if (!m_bAttached)
        return;
    // The owner frees its components after taking them out of its list, so the chain
    // may be cut by now: the hooked form is the one to give back its method.
    TForm* form = GetForm_();
    if (!form)
        form = m_pHookedForm;
    if (!form)
        return;
    const TWndMethod own(this, &TOvCustomFormWindowProcInterceptor::Form_WndProc);
    std::vector<TOvCustomFormWindowProcInterceptor*>& list = AttachedInterceptors();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    const auto above = std::find_if(list.begin(), list.end(), [&](TOvCustomFormWindowProcInterceptor* other) {
        return other->m_PrevFormWindowProc == own;
    });
    if (form->WindowProc() != own && above != list.end())
        (*above)->m_PrevFormWindowProc = m_PrevFormWindowProc; // the chain closes over this one
    else
        form->SetWindowProc(m_PrevFormWindowProc);
    m_PrevFormWindowProc = nullptr;
    m_bAttached = false;
    if (m_pHookedForm && m_pHookedForm != Owner())
        m_pHookedForm->RemoveFreeNotification(this);
    m_pHookedForm = nullptr;
}

void TOvCustomFormWindowProcInterceptor::Notification(TComponent* component, TOperation operation)
{
    TOvComponent::Notification(component, operation);
    if (operation == opRemove && component != nullptr && component == m_pHookedForm)
        DetachFormWindowProc();
}

void TOvCustomFormWindowProcInterceptor::Form_WndProc(TMessage& Message)
{
    bool handled = false;
    FormWindowProc(Message, handled);
    if (!handled)
        DoPrevFormWindowProc(Message);
}

void TOvCustomFormWindowProcInterceptor::FormWindowProc(TMessage&, bool&) {}

void TOvCustomFormWindowProcInterceptor::DoPrevFormWindowProc(TMessage& Message)
{
    if (m_PrevFormWindowProc)
        m_PrevFormWindowProc(Message);
}

TOvFormWindowProcInterceptor::TOvFormWindowProcInterceptor(TComponent* Owner)
    : TOvCustomFormWindowProcInterceptor(Owner)
{}

TClass TOvFormWindowProcInterceptor::ClassInfo()
{
    using C = TOvFormWindowProcInterceptor;
    static constexpr TPropInfo kProperties[] = {
        {"OnMessage", &kTOvFormMessageEventTypeInfo, Read<&C::OnMessage>, Write<&C::OnMessage>},
    };
    static constexpr TClassInfo kClass = {"TOvFormWindowProcInterceptor",
                                          &TOvCustomFormWindowProcInterceptor::ClassInfo,
                                          &ComponentFactory<TOvFormWindowProcInterceptor>,
                                          nullptr,
                                          {},
                                          kProperties};
    return &kClass;
}

TClass TOvFormWindowProcInterceptor::ClassType() const
{
    return ClassInfo();
}

void TOvFormWindowProcInterceptor::FormWindowProc(TMessage& Message, bool& handled)
{
    if (OnMessage)
        OnMessage(Message, handled);
}

} // namespace orvBasePkg
