/*
 * Keeps a tree of owned components: an owner lists its components and each points back to its
 * owner, and Insert_ and Remove_ change both sides together. Notification carries insertions and
 * removals down that tree, so that whoever holds a pointer to a component can drop it before the
 * component is gone. Components that do not share an owner reach each other through
 * free-notification lists that are kept on both sides. Teardown settles those lists first, then
 * frees the owned components from the last one backwards, and leaves the owner last. A name also
 * ties a component to the published field of that name in its owner, so renaming, inserting and
 * removing update the field as well.
 */
#include "platform/vcl/vcl_component.h"

#include "platform/vcl/vcl_classinfo.h"
#include "platform/vcl/vcl_exceptions.h"
#include "platform/vcl/vcl_reader.h"
#include "platform/vcl/vcl_writer.h"
#include "vcl_loading.h"
#include "vcl_resources.h"

#include <algorithm>

namespace Vcl {

namespace {

inline constexpr TTypeInfo kTComponentNameTypeInfo = {tkLString, "TComponentName"};

// Removes the first occurrence; false when there is none.
bool Erase(std::vector<TComponent*>& list, TComponent* component)
{
    const auto it = std::find(list.begin(), list.end(), component);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

} // namespace

TClass TComponent::ClassInfo()
{
    static constexpr TInterfaceEntry kInterfaces[] = {
        Interface<TComponent, IUnknown>(),
        Interface<TComponent, IInterfaceComponentReference>(),
    };
    // The name is written as the object's own, not as a property.
    static constexpr TPropInfo kProperties[] = {
        {"Name", &kTComponentNameTypeInfo, Read<&TComponent::Name>, Write<&TComponent::SetName>, NoDefault,
         &StoredFalse},
        {"Tag", &kIntegerTypeInfo, Read<&TComponent::m_tag>, Write<&TComponent::m_tag>, Default(0)},
    };
    static constexpr TClassInfo kClass = {
        "TComponent", &TPersistent::ClassInfo, &ComponentFactory<TComponent>, nullptr, kInterfaces,
        kProperties};
    return &kClass;
}

TClass TComponent::ClassType() const
{
    return ClassInfo();
}

// The owner is linked with Insert_ alone. The opInsert notification waits for AfterConstruction,
// because during this constructor the derived parts of the object do not exist yet.
TComponent::TComponent(TComponent* owner)
{
    if (owner) {
        owner->Insert_(this);
        if (owner->m_state.Contains(csDesigning))
            m_state.Include(csDesigning);
    }
}

TComponent::~TComponent()
{
    // Reached without Free only when a constructor or AfterConstruction failed.
    if (!m_tornDown)
        Teardown_(m_inserted);
}

// m_inserted is set before the owner is told, so that if Notification throws halfway through the
// tree, the destructor still announces the removal to those who had heard of the insertion.
void TComponent::AfterConstruction()
{
    TPersistent::AfterConstruction();
    m_inserted = true;
    if (m_owner)
        m_owner->Notification(this, opInsert);
}

void TComponent::BeginFree_()
{
    Destroying();
}

void TComponent::Destroy()
{
    Teardown_(true);
}

// With notify the owner announces the removal through RemoveComponent; without it the component is
// unlinked silently, which suits an object whose insertion was never announced.
void TComponent::Teardown_(bool notify)
{
    // Set first, so that the destructor that follows Destroy does not run the teardown a second
    // time.
    m_tornDown = true;
    if (m_tracked)
        Private::ForgetComponent_(this);
    // The base Notification takes the pair off both lists by way of RemoveFreeNotification, so the
    // list normally shrinks during the call. It is therefore read afresh from the back on each
    // round and never iterated.
    while (!m_freeNotifies.empty()) {
        TComponent* partner = m_freeNotifies.back();
        partner->Notification(this, opRemove);
        // A partner whose override did not pass the call on is unlisted all the same,
        // on both sides, so that neither keeps a pointer to the other.
        if (!m_freeNotifies.empty() && m_freeNotifies.back() == partner) {
            m_freeNotifies.pop_back();
            partner->RemoveNotification_(this);
        }
    }
    DestroyComponents();
    if (m_owner) {
        if (notify)
            m_owner->RemoveComponent(this);
        else
            m_owner->Remove_(this);
    }
}

// The csDestroying flag also ends the recursion: a component that has it returns at once and its
// own components are not walked again. BeginFree_ calls this so that the owned tree is marked
// before any of it is torn down.
void TComponent::Destroying()
{
    if (m_state.Contains(csDestroying))
        return;
    m_state.Include(csDestroying);
    for (TComponent* component : m_components)
        component->Destroying();
}

// Each component is unlinked before Free, so its own teardown finds no owner and does not come
// back to this list. Taking the last entry anew on each round allows for a Free that removes
// further components.
void TComponent::DestroyComponents()
{
    // The product of two sets is their intersection, so the test below holds when both flags are
    // present; csDesigning alone gives {csDesigning}, which is not equal to the pair.
    const TComponentState inlineDesign = {csDesigning, csInline};
    while (!m_components.empty()) {
        TComponent* component = m_components.back();
        if (component->m_state.Contains(csFreeNotification) || (m_state * inlineDesign) == inlineDesign) {
            RemoveComponent(component);
        } else {
            // Quietly, but no published field of this component keeps pointing at it.
            component->SetReference_(false);
            Remove_(component);
        }
        component->Free();
    }
}

TComponent* TComponent::Components(int index) const
{
    if (index < 0 || index >= ComponentCount())
        Private::ErrRes<EListError>(Private::IDS_LIST_INDEX_ERROR, index);
    return m_components[static_cast<std::size_t>(index)];
}

int TComponent::ComponentIndex() const
{
    if (!m_owner)
        return -1;
    const auto& list = m_owner->m_components;
    const auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// The index is the final position. In A, B, C, D, moving B from 1 to 3 first leaves A, C, D and
// then inserts at 3, giving A, C, D, B. The clamp to size - 1 keeps the insert within the
// shortened list.
void TComponent::SetComponentIndex(int index)
{
    const int current = ComponentIndex();
    if (current < 0)
        return;
    auto& list = m_owner->m_components;
    index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    if (index == current)
        return;
    list.erase(list.begin() + current);
    list.insert(list.begin() + index, this);
}

// Searches the directly owned components, not their children. An empty name finds nothing,
// although many components may be unnamed; ValidateRename relies on this when a name is cleared.
TComponent* TComponent::FindComponent(Textura::LightStringT<char> name) const
{
    if (name.IsEmpty())
        return nullptr;
    for (TComponent* component : m_components)
        if (SameText(component->m_name, name))
            return component;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component)
{
    FAULTER_ASSERT(component != nullptr && component != this, "vcl_component", __LINE__);
    if (component->m_owner == this)
        return;
    // A name taken here keeps the component where it is: two owned components of one
    // name would make FindComponent and the form's fields ambiguous.
    if (!component->m_name.IsEmpty() && FindComponent(component->m_name))
        Private::ErrRes<EComponentError>(Private::IDS_DUPLICATE_NAME, component->m_name);
    // The duplicate check has already passed here, so a refused component never loses its old
    // owner.
    if (component->m_owner)
        component->m_owner->RemoveComponent(component);
    Insert_(component);
    component->SetReference_(true);
    if (m_state.Contains(csDesigning))
        component->SetDesigning(true);
    Notification(component, opInsert);
}

// ValidateRename to an empty name finds no duplicate in this class, but it is virtual in use: it
// runs first so that an objection comes before anything has changed. The notification and the
// clearing of the field both need the component still linked, so Remove_ comes last.
void TComponent::RemoveComponent(TComponent* component)
{
    if (!component || component->m_owner != this)
        return;
    ValidateRename(component, component->m_name, AnsiString());
    Notification(component, opRemove);
    component->SetReference_(false);
    Remove_(component);
}

void TComponent::Insert_(TComponent* component)
{
    m_components.push_back(component);
    component->m_owner = this;
}

void TComponent::Remove_(TComponent* component)
{
    Erase(m_components, component);
    component->m_owner = nullptr;
}

// The first test compares bytes, so a change of case alone, such as button1 to Button1, still goes
// through and is stored.
void TComponent::SetName(const AnsiString& name)
{
    if (SameBytes(m_name, name))
        return;
    if (!name.IsEmpty() && !IsValidIdent(name))
        Private::ErrRes<EComponentError>(Private::IDS_INVALID_NAME, name);
    if (m_owner)
        m_owner->ValidateRename(this, m_name, name);
    else
        ValidateRename(nullptr, m_name, name);
    // The field is looked up by the current name. The old field has to be cleared before m_name
    // changes and the new one set after it, or the old field would keep its pointer.
    SetReference_(false);
    m_name = name;
    SetReference_(true);
}

// Names that differ in case alone are let through, since FindComponent would otherwise report the
// component itself as its own duplicate. A null component, passed when there is no owner, is not
// checked here.
void TComponent::ValidateRename(TComponent* component, const AnsiString& currentName,
                                const AnsiString& newName)
{
    if (component && !SameText(currentName, newName) && component->m_owner == this && FindComponent(newName))
        Private::ErrRes<EComponentError>(Private::IDS_DUPLICATE_NAME, newName);
}

// Works through m_owner, so it has to run while the component is linked. A field of an unrelated
// class is left alone, and on clearing so is a field that by now points at another object.
void TComponent::SetReference_(bool enable)
{
    if (!m_owner)
        return;
    const TFieldInfo* field = FindPublishedField(m_owner->ClassType(), m_name);
    if (!field || !InheritsFrom(field->FieldClass()))
        return;
    if (enable)
        field->Set(m_owner, this);
    else if (field->Get(m_owner) == this)
        field->Set(m_owner, nullptr);
}

void TComponent::SetDesigning(bool value, bool children)
{
    if (value)
        m_state.Include(csDesigning);
    else
        m_state.Exclude(csDesigning);
    if (children)
        for (TComponent* component : m_components)
            component->SetDesigning(value, true);
}

// The assertion limits callers to the flags of reading and writing, so that states such as
// csDestroying cannot be switched from here.
void TComponent::SetFilerState_(TComponentStateFlag flag, bool value)
{
    const TComponentState filerFlags = {csLoading, csReading, csWriting, csAncestor, csInline};
    FAULTER_ASSERT(filerFlags.Contains(flag), "vcl_component", __LINE__);
    if (value)
        m_state.Include(flag);
    else
        m_state.Exclude(flag);
}

void TComponent::Loaded()
{
    m_state.Exclude(csLoading);
}

void TComponent::ReadState(TReader* reader)
{
    reader->ReadData(this);
}

void TComponent::WriteState(TWriter* writer)
{
    writer->WriteData(this);
}

// Left and Top are the two 16-bit halves of DesignInfo, as the designer keeps them.
void TComponent::DefineProperties(TFiler* filer)
{
    // Each half is written when it differs from the ancestor's, or from zero without an ancestor.
    // A DesignInfo of 0x00200010 stands for Left 16 and Top 32.
    const auto* ancestor = dynamic_cast<TComponent*>(filer->Ancestor());
    const std::uint32_t info = static_cast<std::uint32_t>(m_designInfo);
    const std::uint32_t original = ancestor ? static_cast<std::uint32_t>(ancestor->m_designInfo) : 0;
    filer->DefineProperty("Left", {this, &TComponent::ReadLeft_}, {this, &TComponent::WriteLeft_},
                          (info & 0xFFFF) != (original & 0xFFFF));
    filer->DefineProperty("Top", {this, &TComponent::ReadTop_}, {this, &TComponent::WriteTop_},
                          (info >> 16) != (original >> 16));
}

void TComponent::ReadLeft_(TReader* reader)
{
    // The narrowing to 16 unsigned bits keeps a negative value out of the other half: -8 becomes
    // 0xFFF8 and Top is untouched. WriteLeft_ casts back to a signed 16-bit value and gets -8
    // again.
    const auto left = static_cast<std::uint16_t>(reader->ReadInteger());
    m_designInfo = static_cast<std::int32_t>((static_cast<std::uint32_t>(m_designInfo) & 0xFFFF0000u) | left);
}

void TComponent::ReadTop_(TReader* reader)
{
    const auto top = static_cast<std::uint16_t>(reader->ReadInteger());
    m_designInfo = static_cast<std::int32_t>((static_cast<std::uint32_t>(m_designInfo) & 0xFFFFu) |
                                             (static_cast<std::uint32_t>(top) << 16));
}

void TComponent::WriteLeft_(TWriter* writer)
{
    writer->WriteInteger(static_cast<std::int16_t>(m_designInfo & 0xFFFF));
}

void TComponent::WriteTop_(TWriter* writer)
{
    writer->WriteInteger(
        static_cast<std::int16_t>((static_cast<std::uint32_t>(m_designInfo) >> 16) & 0xFFFF));
}

// Links both sides by calling itself on the partner. The entry is added before that call, so when
// the partner calls back it is found and the recursion ends. Components with a common owner need
// no entry, because the owner's Notification reaches both; the flag alone makes DestroyComponents
// announce the removal.
void TComponent::FreeNotification(TComponent* component)
{
    FAULTER_ASSERT(component != nullptr, "vcl_component", __LINE__);
    if (!m_owner || component->m_owner != m_owner) {
        if (std::find(m_freeNotifies.begin(), m_freeNotifies.end(), component) == m_freeNotifies.end()) {
            m_freeNotifies.push_back(component);
            component->FreeNotification(this);
        }
    }
    m_state.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* component)
{
    if (!component)
        return;
    RemoveNotification_(component);
    component->RemoveNotification_(this);
}

void TComponent::RemoveNotification_(TComponent* component)
{
    Erase(m_freeNotifies, component);
}

void TComponent::Notification(TComponent* component, TOperation operation)
{
    if (operation == opRemove && component)
        RemoveFreeNotification(component);
    // An override may remove components during the call, so the index is pulled back into range.
    // If six components shrink to three while i is 5, it steps to 4 and is then set to 2.
    int i = ComponentCount() - 1;
    while (i >= 0) {
        m_components[static_cast<std::size_t>(i)]->Notification(component, operation);
        --i;
        if (i >= ComponentCount())
            i = ComponentCount() - 1;
    }
}

namespace {

// The component behind an interface, or null when it answers no component reference.
TComponent* ComponentOf(IUnknown* intf)
{
    if (!intf)
        return nullptr;
    IInterfaceComponentReference* reference = nullptr;
    if (FAILED(intf->QueryInterface(uuidT<IInterfaceComponentReference>::uuid(),
                                    reinterpret_cast<void**>(&reference))) ||
        !reference)
        return nullptr;
    TComponent* component = reference->GetComponent();
    // Gives back the reference that QueryInterface handed out; the component is returned as a
    // plain pointer.
    reference->Release();
    return component;
}

} // namespace

// False means that no component stands behind the interface and nothing was registered. An
// opInsert links the two components, any other operation unlinks them.
bool TComponent::ReferenceInterface(IUnknown* intf, TOperation operation)
{
    TComponent* component = ComponentOf(intf);
    if (!component)
        return false;
    if (operation == opInsert)
        component->FreeNotification(this);
    else
        component->RemoveFreeNotification(this);
    return true;
}

bool TComponent::IsImplementorOf(IUnknown* intf)
{
    return intf && ComponentOf(intf) == this;
}

HRESULT TComponent::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    return GetInterface(iid, out) ? S_OK : E_NOINTERFACE;
}

TPersistent* TComponent::GetOwner()
{
    return m_owner;
}

AnsiString TComponent::GetNamePath()
{
    return m_name;
}

} // namespace Vcl
