// Collections: item IDs, order, the update protocol, errors, name paths and
// assignment.
#include "vcl_test_classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace VclTest {
namespace {

using namespace Vcl;
using Lines = std::vector<std::string>;

// The tests change collections and compare two things: the order of the item IDs, and the lines
// the test classes write to a shared log when they are notified. In the log "update null" stands
// for a change of the whole collection and "update 0" for a change of the item with that number.
// The log outlives a test, so SetUp clears it, and tests clear it again after preparing their
// items. Later tests use a collection whose hooks raise, to check that a refused change leaves
// everything as it was.
class CollectionsTest : public ::testing::Test
{
protected:
    void SetUp() override { Log().clear(); }

    std::vector<int> Ids() const
    {
        std::vector<int> ids;
        for (int i = 0; i < columns_->Count(); ++i)
            ids.push_back(columns_->Items(i)->ID());
        return ids;
    }

    // The three members build on one another in this order: the form owns the grid and the grid
    // supplies its collection. The plain pointers are valid as long as the form lives.
    TOwnedPtr<TTestComponent> form_ = CreateOwned<TTestComponent>(nullptr);
    TTestGrid* grid_ = Create<TTestGrid>(form_.get());
    TTestCollection* columns_ = grid_->Columns();
};

TEST_F(CollectionsTest, IdsAreNeverReused)
{
    for (int i = 0; i < 3; ++i)
        columns_->Add();
    EXPECT_EQ(Log(), (Lines{"added 0", "update null", "added 1", "update null", "added 2", "update null"}));
    EXPECT_EQ(Ids(), (std::vector<int>{0, 1, 2}));

    Log().clear();
    columns_->Delete(1);
    EXPECT_EQ(Log(), (Lines{"deleting 1", "extracting 1", "update null"}));
    // Two items are left, yet the new ID is 3: it comes from a counter that deleting does not turn
    // back. Numbering by count would give 2, which is taken.
    EXPECT_EQ(columns_->Add()->ID(), 3);
    EXPECT_EQ(Ids(), (std::vector<int>{0, 2, 3}));
    // ID and position now differ: the item with ID 2 stands at index 1.
    EXPECT_EQ(columns_->FindItemID(2), columns_->Items(1));
    EXPECT_EQ(columns_->FindItemID(1), nullptr);
    EXPECT_EQ(columns_->Items(0)->ClassType(), TTestItem::ClassInfo());
}

TEST_F(CollectionsTest, MovingAnItemReordersAndUpdatesAll)
{
    for (int i = 0; i < 3; ++i)
        columns_->Add();
    Log().clear();
    columns_->Items(2)->SetIndex(0);
    EXPECT_EQ(Ids(), (std::vector<int>{2, 0, 1}));
    // A move is a single update of the whole collection; no item is reported as added or
    // extracted.
    EXPECT_EQ(Log(), (Lines{"update null"}));
    EXPECT_EQ(Raised([&] { columns_->Items(0)->SetIndex(3); }), "EListError: List index out of bounds (3)");
    EXPECT_EQ(Ids(), (std::vector<int>{2, 0, 1}));

    // The new item gets the next ID, 3, and pushes the items from index 1 onwards one place back.
    TCollectionItem* inserted = columns_->Insert(1);
    EXPECT_EQ(inserted->Index(), 1);
    EXPECT_EQ(Ids(), (std::vector<int>{2, 3, 0, 1}));
}

TEST_F(CollectionsTest, ChangesInsideUpdatesWaitForTheOutermostEnd)
{
    auto* item = static_cast<TTestItem*>(columns_->Add());
    columns_->Add();
    Log().clear();
    item->SetCaption("a");
    // Changing one item names that item in the update, not the whole collection.
    EXPECT_EQ(Log(), (Lines{"update 0"}));

    Log().clear();
    columns_->BeginUpdate();
    columns_->BeginUpdate();
    item->SetCaption("b");
    columns_->Add();
    columns_->Items(2)->SetIndex(0);
    // This ends only the inner update. The addition was logged at once, but the updates are still
    // held back.
    columns_->EndUpdate();
    EXPECT_EQ(Log(), (Lines{"added 2"}));
    columns_->EndUpdate();
    // The caption, the addition and the move come out as one update of the whole collection.
    EXPECT_EQ(Log(), (Lines{"added 2", "update null"}));
    // An unmatched EndUpdate does nothing.
    Log().clear();
    columns_->EndUpdate();
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(Raised([&] { columns_->Items(3); }), "EListError: List index out of bounds (3)");
    EXPECT_EQ(Raised([&] { columns_->Delete(-1); }), "EListError: List index out of bounds (-1)");
}

TEST_F(CollectionsTest, NamePathsNameTheOwnersProperty)
{
    grid_->SetName("Grid1");
    columns_->Add();
    columns_->Add();
    EXPECT_EQ(Str(columns_->GetNamePath()), "Grid1.Columns");
    EXPECT_EQ(Str(columns_->Items(1)->GetNamePath()), "Grid1.Columns[1]");
    EXPECT_EQ(Str(columns_->Items(1)->DisplayName()), "TTestItem");
    EXPECT_EQ(columns_->GetOwner(), grid_);
    EXPECT_EQ(columns_->Items(0)->GetOwner(), columns_);
    // A collection nobody names by a property, and an item outside any.
    TCollection loose(TTestItem::ClassInfo());
    // With no owner to name it, the path falls back to the class name.
    EXPECT_EQ(Str(loose.GetNamePath()), "TCollection");
    auto orphan = CreateOwned<TTestItem>(nullptr);
    EXPECT_EQ(Str(orphan->GetNamePath()), "TTestItem");
    // An item in no collection has no position, which reads as -1.
    EXPECT_EQ(orphan->Index(), -1);
}

TEST_F(CollectionsTest, AssignCopiesEveryItemInOneUpdate)
{
    TTestCollection source(nullptr);
    for (const char* caption : {"x", "", "z"})
        static_cast<TTestItem*>(source.Add())->SetCaption(caption);
    columns_->Add();
    Log().clear();
    columns_->Assign(&source);
    // The old item leaves first, then the copies come in. They get new IDs from 1 on, not those of
    // the source, and the captions set on the way cause no updates of their own.
    EXPECT_EQ(Log(), (Lines{"extracting 0", "added 1", "added 2", "added 3", "update null"}));
    ASSERT_EQ(columns_->Count(), 3);
    EXPECT_EQ(Str(static_cast<TTestItem*>(columns_->Items(0))->Caption()), "x");
    EXPECT_EQ(Str(static_cast<TTestItem*>(columns_->Items(2))->Caption()), "z");
    EXPECT_EQ(Raised([&] { columns_->Assign(grid_); }),
              "EConvertError: Cannot assign a TTestGrid to a TTestCollection");
}

// A collection that keeps the item of one ID: its Deleting raises for it.
class TKeepingCollection : public TTestCollection
{
public:
    using TTestCollection::TTestCollection;
    // IDs start at 0, so -1 matches no item and nothing is refused.
    int kept = -1;

protected:
    void Deleting(TCollectionItem* item) override
    {
        if (item->ID() == kept)
            throw EListError("Item %d stays", item->ID());
    }
    // Refuses a move that would shift the kept item.
    void Moving(TCollectionItem* item, int index) override
    {
        const TCollectionItem* keptItem = FindItemID(kept);
        // A move shifts every item between the old and the new index. With the kept item at index
        // 1, moving from 2 to 0 is refused, while a move from 3 to 3 is not.
        if (keptItem && keptItem->Index() >= std::min(item->Index(), index) &&
            keptItem->Index() <= std::max(item->Index(), index))
            throw EListError("Item %d stays", kept);
    }
};

TEST_F(CollectionsTest, DeletingRefusesEveryWayAnItemLeaves)
{
    TTestCollection one(nullptr);
    one.Add();
    TTestCollection elsewhere(nullptr);
    const struct
    {
        const char* way;
        std::function<void(TCollection&)> remove;
        // Each case starts with three items, so taking one out leaves 2, clearing leaves 0 and
        // assigning the one-item list leaves 1.
        int countAfter; // when nothing refuses
    } cases[] = {
        {"Delete", [](TCollection& c) { c.Delete(1); }, 2},
        {"Clear", [](TCollection& c) { c.Clear(); }, 0},
        {"Assign of fewer", [&](TCollection& c) { c.Assign(&one); }, 1},
        {"Free", [](TCollection& c) { c.Items(1)->Free(); }, 2},
        {"SetCollection(null)",
         [](TCollection& c) {
             TCollectionItem* item = c.Items(1);
             // Once it has left, the item belongs to no collection and the case must free it. When
             // the move is refused, the exception skips the Free and the item stays in the list.
             item->SetCollection(nullptr);
             item->Free();
         },
         2},
        {"SetCollection(other)", [&](TCollection& c) { c.Items(1)->SetCollection(&elsewhere); }, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        TKeepingCollection list(nullptr);
        for (const char* caption : {"a", "b", "c"})
            static_cast<TTestItem*>(list.Add())->SetCaption(caption);
        list.kept = 1;
        Log().clear();
        // Refused twice: a refusal leaves the item as announced as before.
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(Raised([&] { c.remove(list); }), "EListError: Item 1 stays");
            ASSERT_EQ(list.Count(), 3);
            // IDs, order and captions are all compared, so a Clear or Assign that stopped halfway
            // would show.
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(list.Items(i)->ID(), i);
                EXPECT_EQ(Str(static_cast<TTestItem*>(list.Items(i))->Caption()),
                          std::string(1, char('a' + i)));
            }
        }
        // The exception may pass through an update in progress; a count left above 0 would hold
        // back every later update.
        EXPECT_EQ(list.UpdateCount(), 0);
        EXPECT_EQ(elsewhere.Count(), 0);
        // With the refusal lifted, the same list must still be able to go through with the
        // removal.
        list.kept = -1;
        c.remove(list);
        EXPECT_EQ(list.Count(), c.countAfter);
        // The target is shared by all cases, so it is emptied for the check in the next round.
        elsewhere.Clear();
    }
}

TEST_F(CollectionsTest, MovingRefusesAMoveAndInsertTakesBackItsItem)
{
    TKeepingCollection list(nullptr);
    for (int i = 0; i < 3; ++i)
        list.Add();
    list.kept = 1;
    const auto ids = [&] {
        std::vector<int> all;
        for (int i = 0; i < list.Count(); ++i)
            all.push_back(list.Items(i)->ID());
        return all;
    };
    EXPECT_EQ(Raised([&] { list.Items(2)->SetIndex(0); }), "EListError: Item 1 stays");
    // The new item is added at the end and then moved to the front, past the kept one. When that
    // is refused, the item is taken out again.
    EXPECT_EQ(Raised([&] { list.Insert(0); }), "EListError: Item 1 stays");
    EXPECT_EQ(Raised([&] { list.Insert(9); }), "EListError: List index out of bounds (9)");
    EXPECT_EQ(ids(), (std::vector<int>{0, 1, 2}));
    // Appending at the end moves nothing.
    EXPECT_EQ(list.Insert(3)->Index(), 3);
    list.kept = -1;
    EXPECT_EQ(list.Insert(0)->Index(), 0);
    // The two failed inserts used up the IDs 3 and 4, so the later ones got 5 and 6.
    EXPECT_EQ(ids(), (std::vector<int>{6, 0, 1, 2, 5}));
}

TEST_F(CollectionsTest, ItemsMoveBetweenCollectionsOfTheirClass)
{
    TTestCollection other(nullptr);
    other.Add();
    TCollectionItem* item = columns_->Add();
    Log().clear();
    item->SetCollection(&other);
    // The item leaves the old collection, which is updated, before it joins the new one.
    EXPECT_EQ(Log(), (Lines{"extracting 0", "update null", "added 1", "update null"}));
    EXPECT_EQ(columns_->Count(), 0);
    EXPECT_EQ(item->Collection(), &other);
    // The new collection gives the item an ID of its own: 0 is taken there, so it becomes 1.
    EXPECT_EQ(item->ID(), 1);

    TCollection plain(TCollectionItem::ClassInfo());
    TCollectionItem* base = plain.Add();
    // The target takes TTestItem objects, and a plain TCollectionItem is not one. The check comes
    // before the item leaves, so it keeps its old collection.
    EXPECT_EQ(Raised([&] { base->SetCollection(&other); }), "EListError: Invalid property value");
    EXPECT_EQ(base->Collection(), &plain);
    EXPECT_EQ(Raised([&] { Create<TCollectionItem>(&other); }), "EListError: Invalid property value");
    // The count covers the first item and the one moved in; the failed creation left nothing
    // behind.
    EXPECT_EQ(other.Count(), 2);
}

} // namespace
} // namespace VclTest
