/*
 * Checks the doubly linked list, its iterators and its inserter on short lists of strings. A test
 * builds a list with Make, finds a place in it with On, changes it and passes it to ExpectList,
 * which reads it from both ends so that a link broken in either direction shows. An iterator pairs
 * a list pointer with an item pointer and either may be null, so the tests tell apart no item of
 * this list, an item of another list and no list at all. Broken preconditions are expected as
 * raised assertions whose text is compared in full.
 */
#include "vosk_TestSupport.h"

#include "vosk_Lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using voskTest::AssertionText;
using voskTest::RaisedText;
using voskTest::Walk;
using voskTest::WalkBack;
using List = vosk::ListT<std::string>;
using It = vosk::ListIteratorT<std::string>;
using Texts = std::vector<std::string>;

List Make(const Texts& values)
{
    List list;
    for (const std::string& value : values)
        list.AddTail(value);
    return list;
}

// The iterator on the element with this value (on no item when there is none).
It On(const List& list, const std::string& value)
{
    It it = list.GetFirstIterator();
    // AtEnd has to be asked first, because cref_At raises on an iterator without an item. A value
    // that is not found leaves the iterator past the last element but still tied to this list,
    // which is what the "" cases below use.
    while (!it.AtEnd() && it.cref_At() != value)
        it.Next();
    return it;
}

// A list that walks the same both ways and counts what it holds.
void ExpectList(const List& list, const Texts& expected)
{
    EXPECT_EQ(Walk(list.GetFirstIterator()), expected);
    // The backward walk follows the other set of links, so an item linked in one direction alone
    // passes the first check and fails here.
    EXPECT_EQ(WalkBack(list.GetLastIterator()), Texts(expected.rbegin(), expected.rend()));
    EXPECT_EQ(list.GetCount(), static_cast<int>(expected.size()));
}

TEST(ListT, NewListIsEmptyAndItsIteratorsStandOnNoItem)
{
    List list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetCount(), 0);
    for (const It& it : {list.GetFirstIterator(), list.GetLastIterator()}) {
        // With no item, AtEnd and AtBegin hold together, yet AtFirst and AtLast differ on an empty
        // list.
        EXPECT_TRUE(it.AtEnd());
        EXPECT_TRUE(it.AtBegin());
        EXPECT_FALSE(it.AtLast());
        EXPECT_TRUE(it.AtFirst()); // the null position is the first of an empty list
    }
    // Clearing a list that is already empty is allowed and raises nothing.
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
}

TEST(ListT, AddsAtBothEndsAndHandsOutAnIteratorOnTheNewElement)
{
    List list;
    for (const char* value : {"1", "2", "3"})
        EXPECT_EQ(list.AddTail(value).At(), value);
    It head = list.AddHead("0");
    EXPECT_EQ(head.At(), "0");
    EXPECT_TRUE(head.AtFirst());
    ExpectList(list, {"0", "1", "2", "3"});
    EXPECT_TRUE(list.GetLastIterator().AtLast());
}

TEST(ListT, InsertPutsTheElementNextToItsTargetOrAtAnEnd)
{
    const List other = Make({"b"});
    struct Case
    {
        const char* where; // a value of the list, "" for no item, "other" for another list's item
        bool before;
        Texts expected;
    };
    // With no usable target the flag alone picks the end: before means the head, after means the
    // tail. An item of another list is treated like no item and does not raise, unlike in Move and
    // Remove.
    const Case cases[] = {
        {"a", true, {"x", "a", "b", "c"}},     {"b", true, {"a", "x", "b", "c"}},
        {"b", false, {"a", "b", "x", "c"}},    {"c", false, {"a", "b", "c", "x"}},
        {"", true, {"x", "a", "b", "c"}},      {"", false, {"a", "b", "c", "x"}},
        {"other", true, {"x", "a", "b", "c"}}, {"other", false, {"a", "b", "c", "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.where) + (c.before ? " before" : " after"));
        List list = Make({"a", "b", "c"});
        const It where = std::string(c.where) == "other" ? other.GetFirstIterator() : On(list, c.where);
        const It inserted = list.Insert("x", where, c.before);
        EXPECT_EQ(inserted.At(), "x");
        // The new item belongs to the list inserted into, even when the target came from the other
        // one.
        EXPECT_TRUE(inserted.BelongsTo(list));
        ExpectList(list, c.expected);
    }
}

TEST(ListT, MovesRelinkItemsAndIteratorsKeepStandingOnThem)
{
    struct Case
    {
        const char* from;
        const char* to; // "" for an iterator on no item
        bool before;
        Texts expected;
    };
    // The item is taken out first and then linked next to its target. Moving "1" before "3" in 1 2
    // 3 leaves 2 3 and then gives 2 1 3. A move onto itself, or to the place the item already has,
    // changes nothing.
    const Case cases[] = {
        {"1", "2", true, {"1", "2", "3"}},  {"1", "3", false, {"2", "3", "1"}},
        {"3", "1", true, {"3", "1", "2"}},  {"2", "2", true, {"1", "2", "3"}},
        {"2", "2", false, {"1", "2", "3"}}, {"2", "", true, {"2", "1", "3"}},
        {"2", "", false, {"1", "3", "2"}},  {"3", "2", false, {"1", "2", "3"}},
        {"1", "3", true, {"2", "1", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to + (c.before ? " before" : " after"));
        List list = Make({"1", "2", "3"});
        const It from = On(list, c.from);
        list.Move(from, On(list, c.to), c.before);
        ExpectList(list, c.expected);
        // The iterator was made before the move and still reads the same element, so a move must
        // relink the item and not replace it.
        EXPECT_EQ(from.At(), c.from);
    }
    List list = Make({"1", "2", "3"});
    // The first pair moves the head to the head and the tail to the tail, which must leave the
    // order alone.
    list.MoveToHead(On(list, "1"));
    list.MoveToTail(On(list, "3"));
    ExpectList(list, {"1", "2", "3"});
    list.MoveToHead(On(list, "3"));
    list.MoveToTail(On(list, "1"));
    ExpectList(list, {"3", "2", "1"});
}

TEST(ListT, RemovalsLeaveIteratorsOnOtherItemsValid)
{
    const List other = Make({"z"});
    List list = Make({"a", "b", "c", "d"});
    const It c = On(list, "c");
    // Step by step: a b c d, then a c d, then c d, then c. The iterator on "c" outlives the
    // removal of both its neighbours and ends up first and last at once.
    list.Remove(On(list, "b"));
    list.RemoveHead();
    list.RemoveTail();
    EXPECT_EQ(c.At(), "c");
    EXPECT_TRUE(c.AtFirst());
    EXPECT_TRUE(c.AtLast());
    list.Remove(It());                // on no item: nothing happens
    list.Remove(It(&other, nullptr)); // not even for another list's null position
    ExpectList(list, {"c"});
}

// Every check fires before the list changes.
TEST(ListT, ChecksRaiseTheirConditionAndLeaveTheListUnchanged)
{
    List list = Make({"a", "b"});
    List empty;
    const List other = Make({"z"});
    const It foreign = other.GetFirstIterator();
    // This one has a list but no item, so it passes BelongsTo and reaches the later item checks. A
    // default It() lacks the list too and fails the m_pList checks.
    const It nowhere(&list, nullptr);
    struct Case
    {
        const char* condition;
        // Goes into the expected text, so a check that moves to another line in the list's source
        // needs its number changed in this table.
        int line;
        std::function<void()> call;
    };
    // When two checks could fail, the row shows which comes first: MoveToHead on the empty list
    // stops at the count check although its iterator has no item either.
    const Case cases[] = {
        {"!IsEmpty()", 1383, [&] { empty.RemoveHead(); }},
        {"!IsEmpty()", 1458, [&] { empty.RemoveTail(); }},
        {"i.BelongsTo(*this)", 1361, [&] { list.Remove(foreign); }},
        {"it.BelongsTo(*this)", 1269, [&] { list.MoveToHead(foreign); }},
        {"it.BelongsTo(*this)", 1277, [&] { list.MoveToTail(foreign); }},
        {"oldLocation.BelongsTo(*this)", 1294, [&] { list.Move(foreign, list.GetFirstIterator(), true); }},
        {"newLocation.BelongsTo(*this)", 1295, [&] { list.Move(list.GetFirstIterator(), foreign, true); }},
        {"m_nCount > 0", 1887, [&] { empty.MoveToHead(empty.GetFirstIterator()); }},
        {"pSrcItem != NULL", 1888, [&] { list.MoveToHead(nowhere); }},
        {"pSrcItem != NULL", 1888, [&] { list.Move(nowhere, list.GetLastIterator(), false); }},
        {"m_pItem != NULL", 70, [&] { nowhere.c_At(); }},
        {"m_pItem != NULL", 85, [&] { It(nowhere).Next(); }},
        {"m_pItem != NULL", 93, [&] { It(nowhere).Prev(); }},
        {"m_pItem != NULL", 225, [&] { nowhere.At(); }},
        {"m_pItem != NULL", 233, [&] { nowhere.cref_At(); }},
        {"m_pItem != NULL", 248, [&] { nowhere.ref_At(); }},
        {"m_pList != NULL", 101, [&] { It().ResetToFirst(); }},
        {"m_pList != NULL", 109, [&] { It().ResetToLast(); }},
        {"m_pList != NULL", 124, [&] { It().Reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(RaisedText(c.call), AssertionText(c.condition, "vosk_Lists", c.line));
    }
    // The cases share these two lists, so one check here covers the calls above: a case that
    // changed something before raising would show now.
    ExpectList(list, {"a", "b"});
    ExpectList(empty, {});
}

TEST(ListT, IteratorStepsEndOnNoItemAndClonesMoveOnTheirOwn)
{
    List list = Make({"a", "b"});
    It it = list.GetLastIterator();
    it.Next();
    EXPECT_TRUE(it.AtEnd());
    it.ResetToLast();
    // From "b" the two steps go to "a" and then off the front, where AtBegin means no item and not
    // the first element.
    it.Prev();
    it.Prev();
    EXPECT_TRUE(it.AtBegin());
    it.Reset();
    // Clones are reached through interface pointers of their own and start at the same place. Next
    // on the clone goes to "b" while the original stays on "a".
    Holdwell::RefPtr<vosk::IteratorT<std::string>> clone = it.CreateIteratorClone();
    clone->Next();
    EXPECT_EQ(it.At(), "a");
    EXPECT_EQ(clone->c_At(), "b");
    Holdwell::RefPtr<vosk::BiIteratorT<std::string>> back = it.CreateBiIteratorClone();
    back->ResetToLast();
    back->Prev();
    EXPECT_TRUE(back->AtFirst());
    EXPECT_EQ(it.At(), "a");
}

TEST(ListT, CopiesAreIndependentAndSelfAssignmentKeepsTheElements)
{
    List list = Make({"a", "b", "c"});
    List copy(list);
    copy.RemoveHead();
    copy.AddTail("d");
    ExpectList(list, {"a", "b", "c"});
    ExpectList(copy, {"b", "c", "d"});
    // The alias makes both sides of the assignment the same object, where clearing the target
    // before copying would lose the elements.
    List& alias = list;
    list = alias;
    ExpectList(list, {"a", "b", "c"});
    // Assignment replaces what the target held: b c d becomes a b c, with nothing appended.
    copy = list;
    ExpectList(copy, {"a", "b", "c"});
    copy.Swap(list);
    ExpectList(copy, {"a", "b", "c"});
}

TEST(ListT, InserterAppendsCountsAndEmptiesItsList)
{
    List list = Make({"a", "b"});
    vosk::ListInserterT<std::string> inserter(&list);
    inserter.Add("c");
    EXPECT_EQ(inserter.Count(), 3);
    ExpectList(list, {"a", "b", "c"});
    // The clone works on the same list, not on a copy of it, so the first inserter counts 4 after
    // the clone adds "d", and Empty on the clone clears the list itself.
    Holdwell::RefPtr<vosk::InserterT<std::string>> clone = inserter.CreateInserterClone();
    clone->Add("d");
    EXPECT_EQ(inserter.Count(), 4);
    clone->Empty();
    ExpectList(list, {});
}

} // namespace
