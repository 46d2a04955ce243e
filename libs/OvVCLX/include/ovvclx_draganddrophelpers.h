// How a drop target learns, during a class-library drag, whether the source offers
// something it takes and what exactly is dragged, without either knowing the other's
// class.
//
// Two messages, sent by the target to the source control and, failing an answer, to
// each of its parents in turn, through Dispatch only (never a window's queue):
// MSG_ALLOWDROP carries an AcceptDropProxy (the kinds the target takes; answer 1 when
// what is dragged from you is one of them), MSG_GET_DROP_SOURCE_INFO a DropProxy
// (add one item of the proxy's type per dragged object and answer 1, or leave it).
// The proxies live on the sender's stack for one dispatch; nobody keeps the pointer.
//
// DragAndDropDispatcherBase drives the exchange for a target: derived dispatchers
// decide and carry out the copy or move item by item. It is made on the stack for
// each drag event. An exception a control or a hook raises passes through to the
// caller; the proxy dies on the way out.
//
// Main thread only.
#pragma once

#include "ovvclx_typedpayload.h"

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>

#include <platform/vcl/vcl_controls.h>

#include <cstdint>

namespace orvBasePkg {

inline constexpr unsigned MSG_ALLOWDROP = 10028;
inline constexpr unsigned MSG_GET_DROP_SOURCE_INFO = 10029;

enum OvDropDataTypeEnum : int
{
    ovddtLink = 1,
    ovddtObject = 2,
};

// "Link", "Object", and "Undefined" for any other value.
const char* DropDataTypeText(OvDropDataTypeEnum type);

// A kind of dragged object: a class name and a set of type bits (0: no type).
class OvDragObjectInfo
{
public:
    OvDragObjectInfo() = default;
    OvDragObjectInfo(const Textura::StringT<char16_t>& className, std::uint16_t dataType)
        : m_className(className), m_dataType(dataType)
    {}

    Textura::StringT<char16_t> GetClassName() const { return m_className; }
    std::uint16_t GetDataType() const noexcept { return m_dataType; }
    // Class names equal exactly (case and length) and at least one common type bit:
    // data type 0 equals nothing, itself included.
    bool operator==(const OvDragObjectInfo& other) const;

private:
    Textura::StringT<char16_t> m_className;
    std::uint16_t m_dataType = 0;
};

// The request of MSG_ALLOWDROP: the kinds the target accepts, an array the sender
// owns (not copied).
class AcceptDropProxy
{
public:
    explicit AcceptDropProxy(vosk::ArrayT<OvDragObjectInfo>& supported) : m_supported(supported) {}

    vosk::ArrayT<OvDragObjectInfo>& GetSupportedDragObjects() noexcept { return m_supported; }
    const vosk::ArrayT<OvDragObjectInfo>& GetSupportedDragObjects() const noexcept { return m_supported; }
    // Msg, WParam (this proxy) and Result 0; LParam is left as it is.
    void GetMessage(Vcl::TMessage& message);

private:
    vosk::ArrayT<OvDragObjectInfo>& m_supported;
};

// One dragged object, as the source describes it (ovvclx_typedpayload.h); its mask is
// the object's type bits, fixed at construction.
class DropProxyItem : public Holdwell::RefObject,
                      public TypedPayloadT<OvDropDataTypeEnum, ovddtLink, ovddtObject>
{
public:
    DropProxyItem(OvDropDataTypeEnum type, std::uint16_t dataTypeMask)
        : TypedPayloadT(type), m_dataTypeMask(dataTypeMask)
    {}
    ~DropProxyItem() override = default;

    std::uint16_t GetDataTypeMask() const noexcept { return m_dataTypeMask; }

private:
    std::uint16_t m_dataTypeMask;
};

using DropProxyItemPtr = Holdwell::AutoPtr<DropProxyItem>;
using DropProxyItemPtrC = Holdwell::AutoPtrC<DropProxyItem>;

// The request of MSG_GET_DROP_SOURCE_INFO: the items the source adds, in order, all
// of the proxy's type.
class DropProxy
{
public:
    explicit DropProxy(OvDropDataTypeEnum type) : m_type(type) {}

    // An empty item is an assertion; an item of another type the type error (the
    // proxy is left as it was).
    void Add(DropProxyItemPtr pItem);
    int Count() const noexcept { return m_items.Count(); }
    DropProxyItemPtr GetItem(int index) { return m_items.Get(index); }
    DropProxyItemPtrC GetItem(int index) const { return DropProxyItemPtrC(m_items.Get(index)); }
    OvDropDataTypeEnum GetType() const noexcept { return m_type; }
    // Msg, WParam (this proxy) and Result 0; LParam is left as it is.
    void GetMessage(Vcl::TMessage& message);

private:
    vosk::ArrayT<DropProxyItemPtr> m_items;
    OvDropDataTypeEnum m_type;
};

// The source is the control the drag started from, the target the one under the
// pointer, x and y the pointer in the target's client coordinates. The per-item
// operations do not get the position; a derived dispatcher that needs it records it
// before calling the base operation.
class DragAndDropDispatcherBase
{
public:
    DragAndDropDispatcherBase() = default;
    virtual ~DragAndDropDispatcherBase() = default;

    // Does the chain from `control` up drag one of `offered`? False for a null
    // control or an empty list, without a message.
    bool AllowNegotiation(Vcl::TControl* control, vosk::ArrayT<OvDragObjectInfo>& offered) const;

    // True when no control of the source's chain describes what it drags, else when
    // every item is allowed (no item included).
    virtual bool AllowCopy(Vcl::TControl* source, Vcl::TControl* target, int x, int y) const;
    virtual bool AllowDrop(Vcl::TControl* source, Vcl::TControl* target, int x, int y) const;
    // False when no control of the chain answers; else the items in the source's
    // order, stopping at the first that fails (what was done stays done).
    virtual bool DoCopy(Vcl::TControl* source, Vcl::TControl* target, int x, int y) const;
    virtual bool DoDrop(Vcl::TControl* source, Vcl::TControl* target, int x, int y) const;

    // One item each; the base answers whether the target and the item are there.
    virtual bool AllowCopyProxy(Vcl::TControl* source, Vcl::TControl* target, DropProxyItemPtrC pItem) const;
    virtual bool AllowDropProxy(Vcl::TControl* source, Vcl::TControl* target, DropProxyItemPtrC pItem) const;
    virtual bool DoCopyProxy(Vcl::TControl* source, Vcl::TControl* target, DropProxyItemPtrC pItem) const;
    virtual bool DoDropProxy(Vcl::TControl* source, Vcl::TControl* target, DropProxyItemPtrC pItem) const;

private:
    using ItemOperation = bool (DragAndDropDispatcherBase::*)(Vcl::TControl*, Vcl::TControl*,
                                                              DropProxyItemPtrC) const;
    bool ForEachItem(Vcl::TControl* source, Vcl::TControl* target, ItemOperation operation,
                     bool unansweredResult) const;
};

// Gives the message to `control`'s Dispatch, then to each parent in turn, until one
// sets Result to 1; true when one did.
bool AskControlChain(Vcl::TControl* control, Vcl::TMessage& message);

} // namespace orvBasePkg
