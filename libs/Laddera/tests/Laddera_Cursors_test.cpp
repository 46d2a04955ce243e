/*
 * Checks how cursors move over a skip list and what becomes of them when the list changes under
 * them. A fixture fills a list with the keys 10, 20, 30 and so on, and key ranges place cursors in
 * it. Each test then compares the returned step count and the element the cursor stands on. Head
 * and tail are positions without an element: a cursor may rest there, but reading raises an error.
 * Later tests commit, remove or roll back while a cursor is held, which makes it look up its key
 * again before the next step, and the last one does so from a second thread.
 */
#include "Laddera_TestSupport.h"

#include <Laddera_Cursors.h>
#include <Laddera_SkipListT.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace LadderaTest;
using TestList = Laddera::SkipListT<TestTraits>;
using Cursor = Laddera::CursorT<TestTraits>;
using RangeCursor = Laddera::RangeCursorT<TestTraits>;
using Node = Laddera::NodeT<TestTraits>;

// Keys in [low, high] compare 0; the sign says where the range lies from the node.
class KeyRange : public Laddera::NodeCompare<TestTraits>
{
public:
    KeyRange(int low, int high) : m_nLow(low), m_nHigh(high) {}
    int Compare(Node* pNode) override
    {
        const int key = pNode->GetElementKey();
        // For the range 15 to 35, key 10 gives 1 because the range lies further on, 20 gives 0,
        // and 40 gives -1. Seeks depend on this sign, so swapping the two would send them the
        // wrong way.
        return key < m_nLow ? 1 : key > m_nHigh ? -1 : 0;
    }

private:
    int m_nLow;
    int m_nHigh;
};

// Elements whose text starts with a letter.
class StartsWith : public Laddera::ElementCompare<TestTraits>
{
public:
    explicit StartsWith(char16_t c) : m_c(c) {}
    // The 1 says only that the text does not match, not on which side a match lies, so this
    // compare can filter elements but cannot steer a seek.
    int Compare(const Text& element) override { return element[0] == m_c ? 0 : 1; }

private:
    char16_t m_c;
};

struct CursorFixture
{
    Backing backing;
    TestTraits traits;
    // The list keeps a pointer to traits, so traits is declared before it: members are built in
    // this order and destroyed in reverse, and the list goes first.
    TestList list{&traits};
    // Keys 10, 20, 30, ... with the elements given.
    explicit CursorFixture(const std::vector<std::string>& elements)
    {
        list.SetStream(backing.Interface());
        Laddera::TransactionT<TestTraits> t(&list);
        int key = 0;
        for (const std::string& e : elements)
            list.Insert(key += 10, Wide(e));
        t.Commit();
    }
    // The key must be in the list; otherwise the expectation fails and the cursor stands on a
    // neighbour or the tail. Among equal keys it lands on the first.
    Cursor AtKey(int key)
    {
        Cursor c = Cursor::First(&list);
        KeyRange at(key, key);
        EXPECT_TRUE(c.Seek(at));
        return c;
    }
};

std::string Here(Cursor& c)
{
    // The two ends are asked for first, because GetElement raises an error on either of them.
    return c.AtHead() ? "HEAD" : c.AtTail() ? "TAIL" : Narrow(c.GetElement());
}

TEST(SkipListCursors, AnEmptyListHasNothingToStepTo)
{
    CursorFixture f({});
    Cursor c = Cursor::First(&f.list);
    EXPECT_TRUE(c.AtTail());
    EXPECT_FALSE(c.HasElement());
    EXPECT_EQ("Laddera::CursorT: failed to peek current element - cursor positioned beyond end of data.",
              RaisedText([&] { c.GetElement(); }));
    EXPECT_EQ(0, c.MoveNext(5));
    EXPECT_TRUE(c.AtTail());
    // The step from the tail does move the cursor, but it lands on the head, which is no element,
    // so the result is 0.
    EXPECT_EQ(0, c.MovePrev(1));
    EXPECT_TRUE(c.AtHead());
    EXPECT_EQ("Laddera::CursorT: failed to peek current element - cursor positioned beyond start of data.",
              RaisedText([&] { c.GetElement(); }));
}

TEST(SkipListCursors, MovesCountTheStepsThatLandOnElements)
{
    struct Case
    {
        const char* name;
        int startKey; // 0: the head, 99: the tail
        int next;     // the argument of MoveNext
        int result;
        std::string at;
    };
    const Case cases[] = {
        {"from the head past the end", 0, 5, 3, "TAIL"}, {"from the last onto the tail", 30, 1, 0, "TAIL"},
        {"two back from the tail", 99, -2, -2, "b"},     {"back past the start", 20, -4, -1, "HEAD"},
        {"from the tail forwards", 99, 3, 0, "TAIL"},    {"none", 20, 0, 0, "b"},
    };
    CursorFixture f({"a", "b", "c"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cursor cursor = c.startKey == 0    ? Cursor(&f.list, Holdwell::RefPtr<Node>(f.list.GetHead_(), true))
                        : c.startKey == 99 ? Cursor(&f.list, Holdwell::RefPtr<Node>(f.list.GetTail_(), true))
                                           : f.AtKey(c.startKey);
        // From the head, 5 steps forward meet a, b and c and then the tail, which is not counted:
        // 3. From key 20, 4 steps back meet only a before the head: -1, negative because the walk
        // went backwards.
        EXPECT_EQ(c.result, cursor.MoveNext(c.next));
        EXPECT_EQ(c.at, Here(cursor));
        // The same move the other way round.
        Cursor back = c.startKey == 0    ? Cursor(&f.list, Holdwell::RefPtr<Node>(f.list.GetHead_(), true))
                      : c.startKey == 99 ? Cursor(&f.list, Holdwell::RefPtr<Node>(f.list.GetTail_(), true))
                                         : f.AtKey(c.startKey);
        EXPECT_EQ(-c.result, back.MovePrev(-c.next));
        EXPECT_EQ(c.at, Here(back));
    }
}

TEST(SkipListCursors, FirstLastAndSeeks)
{
    CursorFixture f({"a", "b", "c", "d"});
    Cursor c = Cursor::Last(&f.list);
    EXPECT_TRUE(c.IsLast());
    EXPECT_FALSE(c.IsFirst());
    c.MoveFirst();
    EXPECT_TRUE(c.IsFirst());
    KeyRange middle(15, 35);
    EXPECT_TRUE(c.Seek(middle));
    EXPECT_EQ("b", Here(c));
    EXPECT_TRUE(c.SeekLast(middle));
    EXPECT_EQ("c", Here(c));
    KeyRange gap(22, 28);
    // No key lies in 22 to 28. Seek then stops on the first node after the range, key 30, and
    // SeekLast on the last one before it, key 20.
    EXPECT_FALSE(c.Seek(gap));
    EXPECT_EQ("c", Here(c));
    EXPECT_FALSE(c.SeekLast(gap));
    EXPECT_EQ("b", Here(c));
    KeyRange beyond(50, 60);
    EXPECT_FALSE(c.Seek(beyond));
    EXPECT_TRUE(c.AtTail());
}

TEST(SkipListCursors, MoveWhileStopsOnTheFirstNodeThatDoesNotMatch)
{
    CursorFixture f({"a", "b", "c"});
    Cursor c = f.AtKey(10);
    KeyRange ab(10, 20);
    // From a the walk reaches b, which matches and counts, then c, which does not: it stops there
    // without counting it, so the result is 1 although 5 were allowed.
    EXPECT_EQ(1, c.MoveNextWhile(ab, 5));
    EXPECT_EQ("c", Here(c));
    // The node the walk starts on is not tested: from c back over b and a to the head.
    EXPECT_EQ(2, c.MovePrevWhile(ab, 5));
    EXPECT_TRUE(c.AtHead());
    c = f.AtKey(30);
    EXPECT_EQ(0, c.MovePrevWhile(ab, 0));
    EXPECT_EQ("c", Here(c));
    EXPECT_EQ(-1, c.MoveNextWhile(ab, -1)); // a negative count walks backwards
    EXPECT_EQ("b", Here(c));
}

TEST(SkipListCursors, MatchingMovesAndBulkReads)
{
    // 10..60: a1 b2 a3 a4 b5 a6; the range is 20..50.
    CursorFixture f({"a1", "b2", "a3", "a4", "b5", "a6"});
    Holdwell::RefPtr<Laddera::NodeCompare<TestTraits>> range(new KeyRange(20, 50));
    StartsWith a(u'a');
    // Gives 0 only where both compares do, which here means a3 and a4: b2 and b5 fail on the
    // letter, a1 and a6 on the key. It is given the address of a, so a has to outlive it.
    Laddera::CombinedCompare<TestTraits, StartsWith> combined(range, &a);
    std::vector<Text> got;
    const auto texts = [&] {
        std::string out;
        for (const Text& t : got)
            out += Narrow(t) + " ";
        return out;
    };

    Cursor c = f.AtKey(20);
    // The forward read passes over b5 and ends on a6, while the backward one below also passes a1
    // and ends at the head. Each read replaces what got held before.
    c.GetMatchingElements(got, combined);
    EXPECT_EQ("a3 a4 ", texts());
    EXPECT_EQ("a6", Here(c));
    c.GetMatchingElementsBackward(got, combined);
    EXPECT_EQ("a4 a3 ", texts()); // a6 and a1 lie outside: combined is not 0 there
    EXPECT_TRUE(c.AtHead());

    c = f.AtKey(20);
    EXPECT_EQ(2, c.MoveNextMatching(combined, 5));
    EXPECT_EQ("a6", Here(c));
    c = f.AtKey(50);
    EXPECT_EQ(1, c.MovePrevMatching(combined, 1));
    EXPECT_EQ("a4", Here(c));

    c = f.AtKey(20);
    // A bulk read begins with the node the cursor stands on, and leaves the cursor on the first
    // one not read: with a limit of 2 it takes b2 and a3 and stands on a4.
    c.GetElements(got, *range, 2);
    EXPECT_EQ("b2 a3 ", texts());
    EXPECT_EQ("a4", Here(c));
    c.GetElementsBackward(got, *range);
    EXPECT_EQ("a4 a3 b2 ", texts());
    c.GetAll(got);
    EXPECT_EQ("a1 b2 a3 a4 b5 a6 ", texts());
    EXPECT_TRUE(c.AtTail());
    // A limit of 0 reads nothing, yet it still empties got, which held six texts.
    c.GetAllBackward(got, 0);
    EXPECT_EQ("", texts());
    c.MoveLast();
    c.GetAllBackward(got, 3);
    EXPECT_EQ("a6 b5 a4 ", texts());
}

TEST(SkipListCursors, RangeCursorsPlaceTheirNode)
{
    CursorFixture f({"a", "b", "c", "d"});
    RangeCursor r(Cursor::First(&f.list), 30);
    // A range built from a key object: the nodes with key 30.
    EXPECT_TRUE(r.SeekFirst());
    EXPECT_EQ("c", Narrow(r.GetElement()));
    EXPECT_TRUE(r.IsInRange());
    EXPECT_TRUE(r.IsAtRangeStart());
    EXPECT_TRUE(r.IsAtRangeEnd());
    // This puts the cursor on b, key 20. The node has an element, but a range cursor refuses to
    // read outside its range and reports the side it is on.
    r.MovePrev(1);
    EXPECT_TRUE(r.IsBeforeRange());
    EXPECT_EQ(
        "Laddera::RangeCursorT: failed to peek current element - cursor positioned beyond start of data.",
        RaisedText([&] { r.GetElement(); }));
    r.MovePrev(5);
    EXPECT_TRUE(r.AtHead());
    // The head counts as the start of the range and the tail as its end, even though neither lies
    // in it, so a loop that tests for these stops at the ends of the list too.
    EXPECT_TRUE(r.IsAtRangeStart());
    r.MoveNext(9);
    EXPECT_TRUE(r.AtTail());
    EXPECT_TRUE(r.IsAfterRange());
    EXPECT_TRUE(r.IsAtRangeEnd());
    EXPECT_EQ("Laddera::RangeCursorT: failed to peek current element - cursor positioned beyond end of data.",
              RaisedText([&] { r.GetElement(); }));
    EXPECT_TRUE(r.SeekLast());
    RangeCursor copy(r);
    EXPECT_EQ("c", Narrow(copy.GetElement()));
}

TEST(SkipListCursors, TheListHandsOutCursorsAtItsEndsAndAroundARange)
{
    CursorFixture empty({});
    // In an empty list the first position is already the tail and the last is the head, so a walk
    // in either direction is over before it starts.
    EXPECT_TRUE(empty.list.GetFirst().AtTail());
    EXPECT_TRUE(empty.list.GetLast().AtHead());
    EXPECT_TRUE(empty.list.GetRangeFirst(20).AtTail());
    EXPECT_TRUE(empty.list.GetRangeLast(20).AtHead());

    // Keys 10, 20, 20, 30: a run of equal keys, as appends at the end make them.
    CursorFixture f({"a"});
    {
        Laddera::TransactionT<TestTraits> t(&f.list);
        Append(f.list, 2, 20, Wide("b"));
        Append(f.list, 1, 20, Wide("c"));
        Append(f.list, 3, 30, Wide("d"));
        t.Commit();
    }
    EXPECT_EQ("a", Narrow(f.list.GetFirst().GetElement()));
    EXPECT_EQ("d", Narrow(f.list.GetLast().GetElement()));
    RangeCursor first = f.list.GetRangeFirst(20);
    EXPECT_EQ("b", Narrow(first.GetElement()));
    EXPECT_TRUE(first.IsAtRangeStart());
    EXPECT_FALSE(first.IsAtRangeEnd());
    RangeCursor last = f.list.GetRangeLast(20);
    EXPECT_EQ("c", Narrow(last.GetElement()));
    EXPECT_TRUE(last.IsAtRangeEnd());
    // An empty range: the first cursor stands after it, the last before it.
    RangeCursor after = f.list.GetRangeFirst(25);
    EXPECT_TRUE(after.IsAfterRange());
    // The range cursor's own GetElement would raise an error here, as key 30 lies outside the
    // range; the cast reaches the plain cursor's reading of the same node.
    EXPECT_EQ("d", Narrow(static_cast<Cursor&>(after).GetElement()));
    RangeCursor before = f.list.GetRangeLast(25);
    EXPECT_TRUE(before.IsBeforeRange());
    before.MoveNext(1);
    EXPECT_TRUE(before.IsAfterRange());
}

TEST(SkipListCursors, ACommittedRemovalSendsTheCursorToTheNextKey)
{
    CursorFixture f({"a", "b", "c", "d"});
    Cursor c = f.AtKey(20);
    EXPECT_TRUE(f.list.Remove(20));
    EXPECT_EQ("b", Narrow(c.GetElement())); // the node lives on while the cursor holds it
    // Key 20 is gone, so the look-up lands on the next key, 30, and the one step asked for goes on
    // from there to 40. The element c is passed over.
    EXPECT_EQ(1, c.MoveNext(1));
    EXPECT_EQ("d", Here(c));
    // Removed inside a transaction still open: the cursor finds its way back too.
    f.list.BeginTransaction();
    EXPECT_TRUE(f.list.Remove(40));
    // The cursor stood on key 40, the last one. The look-up now ends at the tail, from where no
    // step is possible.
    EXPECT_EQ(0, c.MoveNext(1));
    EXPECT_TRUE(c.AtTail());
    f.list.CommitTransaction();
}

TEST(SkipListCursors, EveryCommitMakesTheCursorSeekAgain)
{
    // 10, 20 "x", 20 "y", 30: a cursor that seeks again by key lands on the first 20.
    CursorFixture f({"a", "x"});
    TestList::InsertPoint at;
    // The insert point is filled again before each InsertNode, since the node just added has
    // become the new end. Giving the place explicitly puts y behind the x with the same key.
    f.list.FillInsertPointAtEnd(&at);
    f.list.InsertNode(&at, 20, Wide("y"));
    f.list.FillInsertPointAtEnd(&at);
    f.list.InsertNode(&at, 30, Wide("z"));
    Cursor c = f.AtKey(20);
    EXPECT_EQ(1, c.MoveNext(1));
    EXPECT_EQ("y", Here(c));
    // Two commits in a row, in all likelihood within one millisecond.
    f.list.Insert(40, Wide("p"));
    EXPECT_EQ(1, c.MoveNext(1));
    EXPECT_EQ("y", Here(c)); // sought back to "x", then one step
    f.list.Insert(50, Wide("q"));
    // If the second commit went unnoticed, the cursor would step on from y and land on z.
    EXPECT_EQ(1, c.MoveNext(1));
    EXPECT_EQ("y", Here(c));
    // Without a commit the cursor just steps on.
    EXPECT_EQ(1, c.MoveNext(1));
    EXPECT_EQ("z", Here(c));
}

TEST(SkipListCursors, ARollbackSendsCursorsToTheReadAgainNodes)
{
    CursorFixture f({"a", "b", "c"});
    Cursor c = f.AtKey(20);
    Cursor tail = Cursor::First(&f.list);
    tail.MoveNext(9);
    f.list.BeginTransaction();
    f.list.Insert(25, Wide("n"));
    f.list.RollbackTransaction();
    EXPECT_EQ(1, c.MoveNext(1));
    EXPECT_EQ("c", Here(c));
    // A cursor on the tail has no key to look up, yet it must find the tail of the nodes read
    // again; one step back then gives c and not the n that was rolled back.
    EXPECT_EQ(1, tail.MovePrev(1));
    EXPECT_EQ("c", Here(tail));
}

TEST(SkipListCursors, ConcurrencyAReaderWalksWhileAnotherThreadInserts)
{
    CursorFixture f({"a"});
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int key = 11; key < 400; ++key)
            f.list.Insert(key, Wide("w"));
        done = true;
    });
    int walks = 0;
    // The second condition guarantees one walk even if the writer is done before the loop begins.
    while (!done || walks == 0) {
        Cursor c = Cursor::First(&f.list);
        int previous = 0;
        int steps = 0;
        std::vector<Text> all;
        c.GetAll(all);
        // Key 10 was committed before the thread started and is never removed, so no walk can find
        // the list empty.
        EXPECT_FALSE(all.empty());
        Cursor back = Cursor::Last(&f.list);
        // A commit between two steps makes the cursor look up its key again. Keys are only added,
        // and at the end, so each step still leads to a smaller key and the loop comes to the
        // head.
        while (back.MovePrev(1) == 1) {
            ++steps;
            previous = steps;
        }
        EXPECT_EQ(previous, steps);
        ++walks;
    }
    writer.join();
    // The writer adds the keys 11 to 399, which are 389, and key 10 was there before. The count is
    // read after join, when no insert can still be running.
    EXPECT_EQ(390, f.list.GetCount());
    f.list.CheckInvariants("threads");
}

} // namespace
