/*
 * Checks the creation, change and owner stamps of a block and the ownership history that builds on
 * them. Helpers flatten a block's stamps or its history items into short texts, with four fixed
 * times shown by name, so one comparison covers a whole state. The history tests are tables: a
 * case pairs an action on a child block with the answers expected afterwards. One checker builds a
 * new document for each case, runs a shared preparation, then the action, then the comparisons.
 * The two tables differ in that preparation: the first does nothing, the second records the owner
 * the block already has.
 */
#include "kelmardoc_CopySupport.h"

namespace KelmarDocTest {

using namespace KelmarDoc;

namespace {

// The four times must differ in value, because TimeName tells them apart by value alone and
// answers the first match.
const Chronel::DateTime T0 = At(1, 9);
const Chronel::DateTime T1 = At(2, 9);
const Chronel::DateTime T2 = At(3, 9);
const Chronel::DateTime T3 = At(4, 9);

// Gives an expectation readable text: "0" for an empty time, the constant's name for a known one,
// and the raw number for anything else, so an unexpected time still shows in the failure message.
std::string TimeName(const Chronel::DateTime& time)
{
    const std::pair<const Chronel::DateTime*, const char*> names[] = {
        {&T0, "T0"}, {&T1, "T1"}, {&T2, "T2"}, {&T3, "T3"}};
    // Empty is tested before the value is read, so an empty time never enters the comparison
    // below.
    if (time.IsEmpty())
        return "0";
    for (const auto& [known, name] : names) {
        if (known->GetValue() == time.GetValue())
            return name;
    }
    return std::to_string(time.GetValue());
}

// The five stamps as the block answers them.
std::string Stamps(const Block& block)
{
    return "created " + TimeName(block.GetCreationDate()) + " by '" + Text(block.GetCreatorID()) +
           "', changed " + TimeName(block.GetChangeDate()) + " by '" + Text(block.GetChangerID()) +
           "', owner '" + Text(block.GetOwnerID()) + "'";
}

// Sets all five stamps as the block's own values. A test that needs the fallback to the root has
// to set stamps singly instead.
void SetStamps(Block& block, Chronel::DateTime created, const char16_t* creator, Chronel::DateTime changed,
               const char16_t* changer, const char16_t* owner)
{
    block.SetCreationDate(created);
    block.SetCreatorID(User(creator));
    block.SetChangeDate(changed);
    block.SetChangerID(User(changer));
    // The false keeps the owner out of the history; with true this helper would also leave a
    // history item behind.
    block.SetOwnerID(User(owner), false);
}

// Owner, start and end of each item.
std::vector<std::string> Items(const OwnershipHistoryPtrC& history)
{
    std::vector<std::string> items;
    // A null history gives an empty list, the same as a history with no items, so a comparison
    // through this helper cannot tell the two apart.
    for (int i = 0; !history.IsNull() && i < history->GetCount(); ++i) {
        const OwnershipHistoryItemPtrC item = history->GetItem(i);
        items.push_back(Text(item->GetOwnerID()) + " " + TimeName(item->GetStartDate()) + " " +
                        TimeName(item->GetEndDate()));
    }
    return items;
}

} // namespace

// The fallback works stamp by stamp: a value the child has set hides only that one value of the
// root, and the others still come from the root.
TEST(BlockStamps, AChildWithoutItsOwnAnswersTheRootsInsideADocumentOnly)
{
    const DocumentPtr document = NewPlainDocument();
    const BlockPtr root = document->GetRootBlock();
    const BlockPtr child = root->CreateChildBlock(CopyDef(u"FOND.SER"));
    EXPECT_EQ(Stamps(*root), "created 0 by '', changed 0 by '', owner ''"); // the root answers its own
    EXPECT_EQ(Stamps(*child), Stamps(*root));

    SetStamps(*root, T0, u"R", T1, u"RC", u"RO");
    // Only two of the five are set on the child, so its text below mixes both blocks: the date T0
    // is the root's and the creator C its own, while T2 is its own and the changer RC the root's.
    child->SetCreatorID(User(u"C"));
    child->SetChangeDate(T2);
    EXPECT_EQ(Stamps(*root), "created T0 by 'R', changed T1 by 'RC', owner 'RO'");
    EXPECT_EQ(Stamps(*child), "created T0 by 'C', changed T2 by 'RC', owner 'RO'");

    child->Detach(); // outside the document: its own, unset values
    EXPECT_EQ(Stamps(*child), "created 0 by 'C', changed T2 by '', owner ''");
}

TEST(BlockStamps, SettingAStampChangesNothingElse)
{
    const DocumentPtr document = NewPlainDocument();
    const BlockPtr root = document->GetRootBlock();
    const BlockPtr child = root->CreateChildBlock(CopyDef(u"FOND.SER"));
    // Clears the state left by building the document, so a dirty flag seen further down can only
    // come from the stamps.
    document->SetClearState();
    std::vector<std::string> log;
    // Both recorders write into one log, so a single comparison with an empty list covers change
    // and message notifications alike. They are registered after the child exists, which keeps its
    // creation out of the log.
    Recorder changed(log), messages(log);
    document->RegisterReceiver_Changed(&changed, true);
    document->RegisterReceiver_Messages(&messages, true);
    SetStamps(*root, T0, u"R", T1, u"RC", u"RO");
    SetStamps(*child, T2, u"C", T3, u"CC", u"CO");
    EXPECT_EQ(log, std::vector<std::string>());
    EXPECT_FALSE(document->IsDirty());
    EXPECT_FALSE(root->IsDirty());
    EXPECT_FALSE(child->IsDirty());
    EXPECT_TRUE(child->IsOwnershipHistoryEmpty());
}

// Four of the five stamps are copied: creation date, creator, change date and owner. The changer
// of the target stays what it was.
TEST(BlockStamps, CopyingThePersistentAttributesLeavesTheChangerAlone)
{
    const DocumentPtr document = NewPlainDocument();
    const BlockPtr root = document->GetRootBlock();
    SetStamps(*root, T0, u"R", T1, u"RC", u"RO");
    const BlockPtr source = root->CreateChildBlock(CopyDef(u"FOND.SER"));
    // The source has only its owner set. The other values that reach the target, T0, R and T1, are
    // the root's, answered by the source because it lies inside the document.
    source->SetOwnerID(User(u"S"), false);
    const BlockPtr target = root->CreateChildBlock(CopyDef(u"FOND.SER"));
    // T3 and X occur in neither the root nor the source, so a stamp that was not copied would show
    // up in the text below.
    SetStamps(*target, T3, u"X", T3, u"keep", u"X");
    target->CopyPersistentAttributesFrom(source); // read through the source's getters
    EXPECT_EQ(Stamps(*target), "created T0 by 'R', changed T1 by 'keep', owner 'S'");
    // A null source is refused by an assertion, and the test compares the text of the asserted
    // condition.
    EXPECT_EQ(KelmarTest::AssertedCondition(
                  KelmarTest::RaisedText([&] { target->CopyPersistentAttributesFrom(BlockPtrC()); })),
              "!pSourceBlock.IsEmpty()");
}

namespace {

// The expectations are separate fields because they can disagree. A history taken for writing
// still counts as empty, for example, while the block that holds it no longer does.
struct HistoryCase
{
    const char* name;
    std::function<void(Block&)> act;
    std::vector<std::string> items; // as GetOwnershipHistory answers them
    const char* owner;
    bool historyEmpty; // IsOwnershipHistoryEmpty
    bool blockEmpty;   // IsEmpty
};

// Each case on a child block of a new document, created at T0 and owned by A, once
// `prepare` has run on it; the clock stands at T1.
template <std::size_t N>
void CheckHistoryCases(const HistoryCase (&cases)[N], const std::function<void(Block&)>& prepare)
{
    // Recording a new owner takes its time from the clock, so T1 is both the end of the old item
    // and the start of the new one. The clock has to stay in scope for the whole loop.
    const FixedClock clock(T1);
    for (const HistoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document per case matters for the count of non-empty children at the end: blocks
        // left by an earlier case would be counted too.
        const DocumentPtr document = NewPlainDocument();
        const BlockPtr root = document->GetRootBlock();
        const BlockPtr block = root->CreateChildBlock(CopyDef(u"FOND.SER"));
        block->SetCreationDate(T0);
        // Set without recording, so the block reaches `prepare` with an owner but no stored
        // history.
        block->SetOwnerID(User(u"A"), false);
        prepare(*block);
        c.act(*block);
        // The history is read before the emptiness checks, so these also show that reading it
        // stores nothing in the block.
        EXPECT_EQ(Items(block->GetOwnershipHistory()), c.items);
        EXPECT_EQ(Text(block->GetOwnerID()), c.owner);
        EXPECT_EQ(block->IsOwnershipHistoryEmpty(), c.historyEmpty);
        EXPECT_EQ(block->IsEmpty(), c.blockEmpty);
        // The root's count must agree with the block's own answer. Some actions create siblings,
        // and where the block is expected to be empty these must count as empty too, including one
        // whose history was taken for writing and then emptied.
        EXPECT_EQ(root->GetNonEmptyChildBlockCount() > 0, !c.blockEmpty);
    }
}

// A sibling of `block` whose history is there but empty.
BlockPtr SiblingWithEmptyHistory(Block& block)
{
    const BlockPtr sibling = block.GetParentBlock()->CreateChildBlock(CopyDef(u"FOND.SER"));
    // Taking the history for writing makes the sibling hold one, and Empty then removes its items.
    // A sibling that was never asked would have no history at all, which is copied differently.
    sibling->_GetOwnershipHistory()->Empty();
    return sibling;
}

} // namespace

TEST(BlockOwnershipHistory, WhatEachOperationLeaves)
{
    // Without a stored history the block answers one implicit item: its present owner, from its
    // creation date, with no end, as in "A T0 0". Recording B at T1 turns this into a closed "A T0
    // T1" and an open "B T1 0". Setting B without recording just changes the name in the implicit
    // item, giving "B T0 0". Recording an empty owner adds no item and does not close the last
    // one.
    const HistoryCase cases[] = {
        {"B recorded over A",
         [](Block& b) { b.SetOwnerID(User(u"B"), true); },
         {"A T0 T1", "B T1 0"},
         "B",
         false,
         false},
        {"A recorded when A's closed item is the last",
         [](Block& b) {
             // The first explicit item replaces the implicit one, which is why no "A T0 0" stands
             // before X in the result.
             b.AddOwnershipHistoryItem(User(u"X"), T0, T2);
             b.AddOwnershipHistoryItem(User(u"A"), T2, T3);
             // The last item already belongs to A, so it is opened again instead of a third being
             // added: "A T2 T3" becomes "A T2 0". The clock's T1 appears nowhere.
             b.SetOwnerID(User(u"A"), true);
         },
         {"X T0 T2", "A T2 0"},
         "A",
         false,
         false},
        {"an empty owner recorded",
         [](Block& b) { b.SetOwnerID(User(u""), true); },
         {"A T0 0"},
         "",
         false,
         false},
        {"B without recording",
         [](Block& b) { b.SetOwnerID(User(u"B"), false); },
         {"B T0 0"},
         "B",
         true,
         true},
        {"the history read",
         [](Block& b) { EXPECT_EQ(b.GetOwnershipHistory()->GetCount(), 1); },
         {"A T0 0"},
         "A",
         true,
         true},
        {"the history read through the const form",
         [](Block& b) { EXPECT_EQ(static_cast<const Block&>(b)._GetOwnershipHistory()->GetCount(), 1); },
         {"A T0 0"},
         "A",
         true,
         true},
        {"the history taken for writing",
         [](Block& b) { b._GetOwnershipHistory(); },
         {"A T0 0"},
         "A",
         true,
         false},
        {"an item added",
         [](Block& b) { b.AddOwnershipHistoryItem(User(u"X"), T2, T3); },
         {"X T2 T3"},
         "A",
         false,
         false},
        {"copied from a block without history",
         [](Block& b) {
             const BlockPtr source = b.GetParentBlock()->CreateChildBlock(CopyDef(u"FOND.SER"));
             source->SetCreationDate(T2);
             source->SetOwnerID(User(u"S"), false);
             // The source has no stored history, so its implicit item "S T2 0" is what gets
             // copied. The owner stamp of the target is not touched and stays A.
             b.CopyOwnershipHistoryFrom(source);
             // Copying must not make the source store a history; if it did, the source would stop
             // being empty.
             EXPECT_TRUE(source->IsEmpty());
         },
         {"S T2 0"},
         "A",
         false,
         false},
        {"copied from a block whose history is empty",
         [](Block& b) {
             // X gives the copy something to replace. Afterwards the block has no items of its
             // own, falls back to the implicit "A T0 0" and counts as empty again.
             b.AddOwnershipHistoryItem(User(u"X"), T2, T3);
             b.CopyOwnershipHistoryFrom(SiblingWithEmptyHistory(b));
         },
         {"A T0 0"},
         "A",
         true,
         true},
    };
    // No preparation: the actions meet a block that has an owner and a date but no stored history.
    CheckHistoryCases(cases, [](Block&) {});
}

} // namespace KelmarDocTest

namespace KelmarDocTest {

namespace {

// A sibling of `block` without history, created at T2 and owned by S.
BlockPtr SiblingOfS(Block& block)
{
    const BlockPtr sibling = block.GetParentBlock()->CreateChildBlock(CopyDef(u"FOND.SER"));
    sibling->SetCreationDate(T2);
    // Owner S and date T2 differ from the A and T0 of the block under test, so whatever is copied
    // can be recognised.
    sibling->SetOwnerID(User(u"S"), false);
    return sibling;
}

} // namespace

// A read of a stored document records the owner the block already has; the history
// it leaves must answer as the recorded one whatever comes after.
TEST(BlockOwnershipHistory, RecordingThePresentOwnerKeepsTheImplicitItemAsItStood)
{
    // The item stored by the preparation is fixed as "A T0 0" and no longer follows the stamps.
    // IsOwnershipHistoryEmpty stays true while that item equals what the block would answer
    // implicitly, and turns false once the date or the owner moves away from it. The block itself
    // is not empty in either state; only copying an empty history removes the stored item.
    const HistoryCase cases[] = {
        {"nothing more", [](Block&) {}, {"A T0 0"}, "A", true, false},
        {"created anew", [](Block& b) { b.SetCreationDate(T2); }, {"A T0 0"}, "A", false, false},
        {"B without recording",
         [](Block& b) { b.SetOwnerID(User(u"B"), false); },
         {"A T0 0"},
         "B",
         false,
         false},
        {"A recorded again", [](Block& b) { b.SetOwnerID(User(u"A"), true); }, {"A T0 0"}, "A", true, false},
        {"B recorded",
         [](Block& b) { b.SetOwnerID(User(u"B"), true); },
         {"A T0 T1", "B T1 0"},
         "B",
         false,
         false},
        {"an item added",
         [](Block& b) { b.AddOwnershipHistoryItem(User(u"X"), T2, T3); },
         {"A T0 0", "X T2 T3"},
         "A",
         false,
         false},
        {"the history taken for writing, then created anew",
         [](Block& b) {
             // Taking the history for writing in between must not tie the item to the creation
             // date again: it keeps T0 after the date becomes T2.
             b._GetOwnershipHistory();
             b.SetCreationDate(T2);
         },
         {"A T0 0"},
         "A",
         false,
         false},
        {"the attributes of another block copied",
         [](Block& b) { b.CopyPersistentAttributesFrom(SiblingOfS(b)); },
         {"A T0 0"},
         "S",
         false,
         false},
        {"the history of a block without one copied",
         [](Block& b) { b.CopyOwnershipHistoryFrom(SiblingOfS(b)); },
         {"S T2 0"},
         "A",
         false,
         false},
        {"an empty history copied",
         [](Block& b) { b.CopyOwnershipHistoryFrom(SiblingWithEmptyHistory(b)); },
         {"A T0 0"},
         "A",
         true,
         true},
    };
    // Runs before the action of each case, when A is already the owner. It changes no visible
    // stamp or item but stores the implicit item.
    CheckHistoryCases(cases, [](Block& b) { b.SetOwnerID(User(u"A"), true); });
}

// Without a creation date of its own the block's implicit item follows the root's.
TEST(BlockOwnershipHistory, RecordingThePresentOwnerOfABlockWithoutItsOwnDateKeepsTheDateOfThen)
{
    const FixedClock clock(T1);
    const DocumentPtr document = NewPlainDocument();
    const BlockPtr root = document->GetRootBlock();
    root->SetCreationDate(T0);
    const BlockPtr block = root->CreateChildBlock(CopyDef(u"FOND.SER"));
    block->SetOwnerID(User(u"A"), false);
    // At this moment the block answers the root's date T0, and that is the start the stored item
    // gets.
    block->SetOwnerID(User(u"A"), true);
    // Moving the root's date would turn an implicit item into "A T2 0". The stored one stays at
    // T0, and because the two now differ the history no longer counts as empty.
    root->SetCreationDate(T2);
    EXPECT_EQ(Items(block->GetOwnershipHistory()), std::vector<std::string>{"A T0 0"});
    EXPECT_FALSE(block->IsOwnershipHistoryEmpty());
}

} // namespace KelmarDocTest
