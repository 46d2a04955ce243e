// Collections: ordered lists of items of one item class that the collection owns,
// each with an ID that stays with it (0, 1, 2 ... per collection, never reused).
//
// Updates: a change of one item outside an update calls Update(item), a change of all
// items or of the list Update(null); inside BeginUpdate/EndUpdate nothing is called
// until the outermost EndUpdate, which calls Update(null) once. An item index outside
// the list raises EListError "List index out of bounds (%d)".
//
// Items are made through the item class record's factory (Add) or Create<T>(collection);
// like a component, an item joins its collection's list in its constructor, and the
// collection hears of it (Notify cnAdded, then the change) from AfterConstruction.
//
// Removals: every way an item leaves the list (Delete, Clear, Assign, the item's Free
// or SetCollection) first calls the collection's Deleting(item) while the item is still
// in its place. An override that raises refuses the removal: the item stays, and Clear
// (so Assign) asks for every item, in the order they would go, before it frees any, so
// a refusal there leaves the whole list as it was. A collection being destroyed asks
// nothing.
//
// Moves: an item's SetIndex (so Insert, which adds at the end and moves the new item to
// its place) first calls Moving(item, index); raising there leaves the order as it was,
// and Insert then frees the new item again.
#pragma once

#include "platform/vcl/vcl_persistent.h"

#include <vector>

namespace Vcl {

class TCollection;

enum class TCollectionNotification
{
    cnAdded,
    cnExtracting,
    cnDeleting
};
using enum TCollectionNotification;

class TCollectionItem : public TPersistent
{
public:
    explicit TCollectionItem(TCollection* collection);
    ~TCollectionItem() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    TCollection* Collection() const noexcept { return m_collection; }
    // Moves the item into another collection (a new ID there), or out of any for null.
    // A collection of another item class raises EListError "Invalid property value".
    virtual void SetCollection(TCollection* collection);
    // The place in the collection (-1 outside one); setting it moves the item and calls
    // Changed(true).
    int Index() const;
    virtual void SetIndex(int index);
    int ID() const noexcept { return m_id; }
    // The class name unless a derived class says otherwise.
    AnsiString DisplayName() { return GetDisplayName(); }
    virtual void SetDisplayName(const AnsiString& name);

    // "<collection's path>[<index>]", as "Grid1.Columns[1]".
    AnsiString GetNamePath() override;
    TPersistent* GetOwner() override;

    void AfterConstruction() override;

protected:
    // Tells the collection of a change of this item, or with `allItems` of all of them.
    void Changed(bool allItems);
    virtual AnsiString GetDisplayName();
    // Leaves the collection.
    void Destroy() override;

private:
    friend class TCollection;

    bool HasOwner_() const override { return m_collection != nullptr; }
    // Out of the collection; the collection hears of it only when it heard of the item.
    void Leave_();

    TCollection* m_collection = nullptr;
    int m_id = 0;
    bool m_announced = false; // the collection was told of it
};

class TCollection : public TPersistent
{
public:
    // The class of the items Add makes; its record must have an item factory.
    explicit TCollection(TClass itemClass);
    ~TCollection() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    TClass ItemClass() const noexcept { return m_itemClass; }
    TCollectionItem* Add();
    // Add, then moves the new item to `index`; when the move fails, the new item goes.
    TCollectionItem* Insert(int index);
    void Delete(int index);
    void Clear();
    int Count() const noexcept { return static_cast<int>(m_items.size()); }
    TCollectionItem* Items(int index) const;
    // Assigns `value` to the item at `index`.
    void SetItems(int index, TCollectionItem* value);
    TCollectionItem* FindItemID(int id) const;
    // From a collection: inside one update, Clear, then per item Add and Assign.
    void Assign(TPersistent* source) override;
    virtual void BeginUpdate();
    virtual void EndUpdate();
    int UpdateCount() const noexcept { return m_updateCount; }

    // "<owner's path>.<the owner's property that holds this collection>", or the class
    // name when there is no such path.
    AnsiString GetNamePath() override;

    // The designer's collection editor: the columns it shows and their texts.
    virtual int GetAttrCount() { return 0; }
    virtual AnsiString GetAttr(int index) { return {}; }
    virtual AnsiString GetItemAttr(int index, int itemIndex) { return {}; }

protected:
    friend class TCollectionItem;

    // Update(null) unless inside an update.
    void Changed();
    virtual void Update(TCollectionItem* item) {}
    virtual void Notify(TCollectionItem* item, TCollectionNotification action) {}
    // Before `item` leaves the list (see the top of this file); raising keeps it.
    virtual void Deleting(TCollectionItem* item) {}
    // Before `item` moves to `index` (see the top of this file); raising keeps it.
    virtual void Moving(TCollectionItem* item, int index) {}
    // The name of the owner's published property that holds this collection.
    AnsiString PropName();

private:
    void InsertItem_(TCollectionItem* item);

    TClass m_itemClass;
    std::vector<TCollectionItem*> m_items;
    int m_nextId = 0;
    int m_updateCount = 0;
};

// A collection that names its holder as its owner (for the name path and the designer).
class TOwnedCollection : public TCollection
{
public:
    TOwnedCollection(TPersistent* owner, TClass itemClass);

    static TClass ClassInfo();
    TClass ClassType() const override;

    TPersistent* GetOwner() override { return m_owner; }

private:
    TPersistent* m_owner;
};

} // namespace Vcl
