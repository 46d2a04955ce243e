#include "platform/vcl/vcl_collections.h"

#include "platform/vcl/vcl_exceptions.h"
#include "platform/vcl/vcl_typinfo.h"
#include "vcl_resources.h"
#include "vcl_update.h"

#include <algorithm>

namespace Vcl {

namespace {

[[noreturn]] void ErrListIndex(int index)
{
    Private::ErrRes<EListError>(Private::IDS_LIST_INDEX_ERROR, index);
}

} // namespace

// ---- TCollectionItem -----------------------------------------------------------------

TClass TCollectionItem::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TCollectionItem", &TPersistent::ClassInfo, nullptr,
                                          &ItemFactory<TCollectionItem>};
    return &kClass;
}

TClass TCollectionItem::ClassType() const
{
    return ClassInfo();
}

TCollectionItem::TCollectionItem(TCollection* collection)
{
    if (collection)
        collection->InsertItem_(this);
}

TCollectionItem::~TCollectionItem()
{
    // Reached in a collection only when a constructor or AfterConstruction failed.
    if (m_collection)
        Leave_();
}

void TCollectionItem::AfterConstruction()
{
    TPersistent::AfterConstruction();
    if (!m_collection)
        return;
    if (!InheritsFrom(m_collection->ItemClass()))
        Private::ErrRes<EListError>(Private::IDS_INVALID_PROPERTY_VALUE);
    m_announced = true;
    m_collection->Notify(this, cnAdded);
    m_collection->Changed();
}

void TCollectionItem::Destroy()
{
    if (m_collection)
        Leave_();
}

void TCollectionItem::Leave_()
{
    TCollection* collection = m_collection;
    // An item that was never announced (a failed construction) leaves unasked. Either
    // call may refuse; the item is still announced and in its place then.
    if (m_announced) {
        collection->Deleting(this);
        collection->Notify(this, cnExtracting);
    }
    const bool announced = std::exchange(m_announced, false);
    std::erase(collection->m_items, this);
    m_collection = nullptr;
    if (announced)
        collection->Changed();
}

void TCollectionItem::SetCollection(TCollection* collection)
{
    if (collection == m_collection)
        return;
    if (collection && !InheritsFrom(collection->ItemClass()))
        Private::ErrRes<EListError>(Private::IDS_INVALID_PROPERTY_VALUE);
    if (m_collection)
        Leave_();
    if (collection) {
        collection->InsertItem_(this);
        m_announced = true;
        collection->Notify(this, cnAdded);
        collection->Changed();
    }
}

int TCollectionItem::Index() const
{
    if (!m_collection)
        return -1;
    const auto& items = m_collection->m_items;
    return static_cast<int>(std::find(items.begin(), items.end(), this) - items.begin());
}

void TCollectionItem::SetIndex(int index)
{
    const int current = Index();
    if (current < 0 || current == index)
        return;
    auto& items = m_collection->m_items;
    if (index < 0 || index >= static_cast<int>(items.size()))
        ErrListIndex(index);
    m_collection->Moving(this, index);
    items.erase(items.begin() + current);
    items.insert(items.begin() + index, this);
    Changed(true);
}

void TCollectionItem::Changed(bool allItems)
{
    if (m_collection && m_collection->m_updateCount == 0)
        m_collection->Update(allItems ? nullptr : this);
}

AnsiString TCollectionItem::GetDisplayName()
{
    return ClassName();
}

void TCollectionItem::SetDisplayName(const AnsiString&)
{
    Changed(false);
}

AnsiString TCollectionItem::GetNamePath()
{
    if (!m_collection)
        return ClassName();
    return AnsiString::_Format("%s[%d]", m_collection->GetNamePath(), Index());
}

TPersistent* TCollectionItem::GetOwner()
{
    return m_collection;
}

// ---- TCollection ---------------------------------------------------------------------

TClass TCollection::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TCollection", &TPersistent::ClassInfo};
    return &kClass;
}

TClass TCollection::ClassType() const
{
    return ClassInfo();
}

TCollection::TCollection(TClass itemClass) : m_itemClass(itemClass)
{
    FAULTER_ASSERT(itemClass && Vcl::InheritsFrom(itemClass, TCollectionItem::ClassInfo()), "vcl_collections",
                   __LINE__);
}

TCollection::~TCollection()
{
    // The items go without an update of a collection that is going.
    m_updateCount = 1;
    while (!m_items.empty())
        m_items.back()->Free();
}

void TCollection::InsertItem_(TCollectionItem* item)
{
    m_items.push_back(item);
    item->m_collection = this;
    item->m_id = m_nextId++;
}

TCollectionItem* TCollection::Add()
{
    FAULTER_ASSERT(m_itemClass->CreateItem != nullptr, "vcl_collections", __LINE__);
    return m_itemClass->CreateItem(this);
}

TCollectionItem* TCollection::Insert(int index)
{
    TCollectionItem* item = Add();
    try {
        item->SetIndex(index);
    } catch (...) {
        // A bad or refused place: the new item goes again.
        item->Free();
        throw;
    }
    return item;
}

void TCollection::Delete(int index)
{
    TCollectionItem* item = Items(index);
    Notify(item, cnDeleting);
    item->Free();
}

void TCollection::Clear()
{
    if (m_items.empty())
        return;
    // Every item may refuse before the first goes; they go from the last.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        Deleting(*it);
    Private::WithinUpdate(*this, [&] {
        while (!m_items.empty())
            m_items.back()->Free();
    });
}

TCollectionItem* TCollection::Items(int index) const
{
    if (index < 0 || index >= Count())
        ErrListIndex(index);
    return m_items[static_cast<std::size_t>(index)];
}

void TCollection::SetItems(int index, TCollectionItem* value)
{
    Items(index)->Assign(value);
}

TCollectionItem* TCollection::FindItemID(int id) const
{
    for (TCollectionItem* item : m_items)
        if (item->m_id == id)
            return item;
    return nullptr;
}

void TCollection::Assign(TPersistent* source)
{
    if (auto* collection = dynamic_cast<TCollection*>(source)) {
        Private::WithinUpdate(*this, [&] {
            Clear();
            for (int i = 0; i < collection->Count(); ++i)
                Add()->Assign(collection->Items(i));
        });
        return;
    }
    TPersistent::Assign(source);
}

void TCollection::BeginUpdate()
{
    ++m_updateCount;
}

void TCollection::EndUpdate()
{
    if (m_updateCount == 0)
        return;
    --m_updateCount;
    Changed();
}

void TCollection::Changed()
{
    if (m_updateCount == 0)
        Update(nullptr);
}

AnsiString TCollection::PropName()
{
    TPersistent* owner = GetOwner();
    if (!owner)
        return {};
    for (const TPropInfo* prop : GetPropList(owner))
        if (prop->PropType->Kind == tkClass && prop->Get(owner).Object() == this)
            return prop->Name;
    return {};
}

AnsiString TCollection::GetNamePath()
{
    TPersistent* owner = GetOwner();
    if (!owner)
        return ClassName();
    const AnsiString ownerPath = owner->GetNamePath();
    const AnsiString name = PropName();
    if (ownerPath.IsEmpty() || name.IsEmpty())
        return ClassName();
    return ownerPath + "." + name;
}

// ---- TOwnedCollection ----------------------------------------------------------------

TClass TOwnedCollection::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TOwnedCollection", &TCollection::ClassInfo};
    return &kClass;
}

TClass TOwnedCollection::ClassType() const
{
    return ClassInfo();
}

TOwnedCollection::TOwnedCollection(TPersistent* owner, TClass itemClass)
    : TCollection(itemClass), m_owner(owner)
{}

} // namespace Vcl
