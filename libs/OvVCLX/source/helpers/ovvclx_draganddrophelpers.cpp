#include "ovvclx_draganddrophelpers.h"

#include "ovvclx_datakinds.h"

#include <Faulter_Errors.h>

namespace orvBasePkg {

const char* DropDataTypeText(OvDropDataTypeEnum type)
{
    return DataKinds::TypeText(type);
}

bool OvDragObjectInfo::operator==(const OvDragObjectInfo& other) const
{
    return DataKinds::SameKind(m_className, m_dataType, other.m_className, other.m_dataType);
}

void AcceptDropProxy::GetMessage(Vcl::TMessage& message)
{
    message.Msg = MSG_ALLOWDROP;
    message.WParam = reinterpret_cast<Vcl::WPARAM>(this);
    message.Result = 0;
}

void DropProxy::Add(DropProxyItemPtr pItem)
{
    if (pItem.IsNull())
        Faulter::ThrowAssertException("!pItem.IsEmpty()", "ovvclx_draganddrophelpers", __LINE__);
    pItem->MustHaveType(m_type);
    m_items.Add(std::move(pItem));
}

void DropProxy::GetMessage(Vcl::TMessage& message)
{
    message.Msg = MSG_GET_DROP_SOURCE_INFO;
    message.WParam = reinterpret_cast<Vcl::WPARAM>(this);
    message.Result = 0;
}

bool AskControlChain(Vcl::TControl* control, Vcl::TMessage& message)
{
    for (Vcl::TControl* c = control; c; c = c->Parent()) {
        c->Dispatch(message);
        if (message.Result == 1)
            return true;
    }
    return false;
}

bool DragAndDropDispatcherBase::AllowNegotiation(Vcl::TControl* control,
                                                 vosk::ArrayT<OvDragObjectInfo>& offered) const
{
    if (!control || offered.IsEmpty())
        return false;
    AcceptDropProxy proxy(offered);
    Vcl::TMessage message;
    proxy.GetMessage(message);
    return AskControlChain(control, message);
}

bool DragAndDropDispatcherBase::ForEachItem(Vcl::TControl* source, Vcl::TControl* target,
                                            ItemOperation operation, bool unansweredResult) const
{
    if (!source || !target)
        return false;
    DropProxy proxy(ovddtLink);
    Vcl::TMessage message;
    proxy.GetMessage(message);
    if (!AskControlChain(source, message))
        return unansweredResult;
    for (int i = 0; i < proxy.Count(); ++i) {
        DropProxyItemPtrC pProxy = static_cast<const DropProxy&>(proxy).GetItem(i);
        if (pProxy.IsNull())
            Faulter::ThrowAssertException("!pProxy.IsEmpty()", "ovvclx_draganddrophelpers", __LINE__);
        if (!(this->*operation)(source, target, pProxy))
            return false;
    }
    return true;
}

bool DragAndDropDispatcherBase::AllowCopy(Vcl::TControl* source, Vcl::TControl* target, int, int) const
{
    return ForEachItem(source, target, &DragAndDropDispatcherBase::AllowCopyProxy, true);
}

bool DragAndDropDispatcherBase::AllowDrop(Vcl::TControl* source, Vcl::TControl* target, int, int) const
{
    return ForEachItem(source, target, &DragAndDropDispatcherBase::AllowDropProxy, true);
}

bool DragAndDropDispatcherBase::DoCopy(Vcl::TControl* source, Vcl::TControl* target, int, int) const
{
    return ForEachItem(source, target, &DragAndDropDispatcherBase::DoCopyProxy, false);
}

bool DragAndDropDispatcherBase::DoDrop(Vcl::TControl* source, Vcl::TControl* target, int, int) const
{
    return ForEachItem(source, target, &DragAndDropDispatcherBase::DoDropProxy, false);
}

bool DragAndDropDispatcherBase::AllowCopyProxy(Vcl::TControl*, Vcl::TControl* target,
                                               DropProxyItemPtrC pItem) const
{
    return target && !pItem.IsNull();
}

bool DragAndDropDispatcherBase::AllowDropProxy(Vcl::TControl*, Vcl::TControl* target,
                                               DropProxyItemPtrC pItem) const
{
    return target && !pItem.IsNull();
}

bool DragAndDropDispatcherBase::DoCopyProxy(Vcl::TControl*, Vcl::TControl* target,
                                            DropProxyItemPtrC pItem) const
{
    return target && !pItem.IsNull();
}

bool DragAndDropDispatcherBase::DoDropProxy(Vcl::TControl*, Vcl::TControl* target,
                                            DropProxyItemPtrC pItem) const
{
    return target && !pItem.IsNull();
}

} // namespace orvBasePkg
