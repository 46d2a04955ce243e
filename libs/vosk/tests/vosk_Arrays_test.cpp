/*
 * Exercises the growable array ArrayT together with its iterator and inserter, comparing results
 * with literal lists or with a std::vector put through the same edits. Make builds an array by
 * repeated Add and Contents copies it back into a vector, so a mismatch prints as two plain lists.
 * Capacities are checked as exact numbers, because the growth rule is treated as part of the
 * contract. Failed checks inside the array are observed as raised text, matched by condition and
 * source name. The tests build their own arrays and share no state, so their order does not
 * matter.
 */
#include "vosk_TestSupport.h"

#include "vosk_Arrays.h"

#include <Holdwell_BlockBatch.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using voskTest::AssertionHead;
using voskTest::Heavy;
using voskTest::RaisedText;
using voskTest::StartsWith;
using voskTest::Walk;
using Ints = std::vector<int>;
using Texts = std::vector<std::string>;

struct IntCompare
{
    // Compares instead of subtracting, so values far apart cannot overflow; the sort and search
    // calls below take the sign of the result as the order.
    int Compare(int a, int b) const { return a < b ? -1 : a > b ? 1 : 0; }
};

struct TextCompare
{
    int Compare(const std::string& a, const std::string& b) const { return a.compare(b); }
};

// Goes through Add one value at a time, so the capacity is the one growth leaves behind, not an
// exact fit: three ints end with room for four. Tests that read the capacity afterwards depend on
// this.
template <class T>
vosk::ArrayT<T> Make(const std::vector<T>& values)
{
    vosk::ArrayT<T> array;
    for (const T& value : values)
        array.Add(value);
    return array;
}

// Reads the raw storage through GetData and Count, so it does not go through the array's own index
// checks. An array without storage gives an empty vector, since null plus zero is a valid empty
// range.
template <class T>
std::vector<T> Contents(const vosk::ArrayT<T>& array)
{
    return std::vector<T>(array.GetData(), array.GetData() + array.Count());
}

// The size is deliberately not a power of two here: a block then rarely holds a whole number of
// elements, and the rounding down in the capacity rule becomes visible.
struct Bytes22
{
    char bytes[22];
};

TEST(ArrayT, CapacityFollowsTheAllocationRule)
{
    struct Case
    {
        int n;
        int capacity4;
        int capacity22;
    };
    // The expected values are the byte size rounded up to a power of two, divided by the element
    // size. For n = 3, 12 bytes become 16 and hold 4 ints, while 66 bytes become 128 and hold 5
    // elements of 22 bytes; for n = 100, 2200 bytes become 4096 and hold 186.
    const Case cases[] = {{1, 1, 1},  {2, 2, 2},   {3, 4, 5},    {5, 8, 5},
                          {6, 8, 11}, {9, 16, 11}, {17, 32, 23}, {100, 128, 186}};
    for (const Case& c : cases) {
        EXPECT_EQ(vosk::ArrayT<int>::CapacityFor(c.n), c.capacity4) << c.n;
        EXPECT_EQ(vosk::ArrayT<Bytes22>::CapacityFor(c.n), c.capacity22) << c.n;
    }
    vosk::ArrayT<int> array;
    Ints capacities;
    for (int i = 0; i < 5; ++i) {
        array.Add(i);
        capacities.push_back(array.GetAllocatedCount());
    }
    // Growth happens only when the block is full: the fourth Add fits into the capacity of 4 and
    // the fifth needs 20 bytes, which become 32, so 8 ints.
    EXPECT_EQ(capacities, (Ints{1, 2, 4, 4, 8}));
}

TEST(ArrayT, SizeArithmeticThatOverflowsIsAnAllocationFailure)
{
    vosk::ArrayT<Bytes22> array;
    array.Add(Bytes22{});
    // Needs INT_MAX + 1 elements, so the count itself overflows. In the calls below the count
    // still fits in an int, but the byte size does not: INT_MAX / 20 is 107374182, and times 22
    // that is about 2.36 billion, above INT_MAX.
    EXPECT_THROW(array.InsertAt(INT_MAX, Bytes22{}), std::bad_alloc);
    EXPECT_THROW(array.SetAtGrow(INT_MAX / 2, Bytes22{}), std::bad_alloc);
    EXPECT_THROW(array.SetCount(INT_MAX / 20), std::bad_alloc);
    EXPECT_THROW(array.Reserve(INT_MAX / 20), std::bad_alloc);
    EXPECT_THROW(vosk::ArrayT<int>::CapacityFor(INT_MAX / 2), std::bad_alloc);
    // A refused request must leave the array as it was, so the count may only change after the
    // allocation has succeeded.
    EXPECT_EQ(array.Count(), 1);
    EXPECT_EQ(array.GetAllocatedCount(), 1);
}

TEST(ArrayT, InsertingPastTheEndFillsTheGapWithDefaults)
{
    vosk::ArrayT<std::string> array = Make<std::string>({"a", "b"});
    // The gap covers indexes 2 to 4, so the count goes from 2 to 6; the index given is where the
    // value ends up, not a hint to append.
    array.InsertAt(5, "v");
    EXPECT_EQ(Contents(array), (Texts{"a", "b", "", "", "", "v"}));
    array.InsertAt(1, "w");
    EXPECT_EQ(Contents(array), (Texts{"a", "w", "b", "", "", "", "v"}));
    // Here the count is 7, so index 7 is filled with a default and the value lands on 8. The next
    // call hits an existing element and overwrites it without shifting anything.
    array.SetAtGrow(8, "z");
    array.SetAtGrow(0, "y");
    EXPECT_EQ(Contents(array), (Texts{"y", "w", "b", "", "", "", "v", "", "z"}));
}

TEST(ArrayT, InsertingAnElementOfTheArrayItselfCopiesItFirst)
{
    vosk::ArrayT<std::string> array = Make<std::string>({Heavy(0), Heavy(1), Heavy(2)});
    array.Reserve(8); // in place: the shift would overwrite the referenced element
    array.InsertAt(0, array[1]);
    // After the first insertion the array is 1, 0, 1, 2, so index 3 is the last text. The
    // insertion moves that element to index 4, and the reference would by then name a different
    // one.
    array.InsertAt(1, array.GetData()[3]);
    EXPECT_EQ(Contents(array), (Texts{Heavy(1), Heavy(2), Heavy(0), Heavy(1), Heavy(2)}));
}

TEST(ArrayT, AMovingAddTakesTheValueOverAlsoFromTheArrayItselfWhenItGrows)
{
    using Owned = std::unique_ptr<std::string>; // moves only: nothing is copied
    vosk::ArrayT<Owned> array;
    std::vector<std::string> expected;
    for (int i = 0; i < 40; ++i) { // full blocks and blocks with room
        Owned value = std::make_unique<std::string>(Heavy(i));
        array.Add(std::move(value));
        // A moved-from unique_ptr is guaranteed to be null, so this shows that Add took the value
        // itself.
        EXPECT_EQ(value, nullptr);
        expected.push_back(Heavy(i));
    }
    // Fills the block to the brim so that the next Add has to reallocate; without this the case of
    // growing while the argument lies in the old block would not be reached.
    while (array.Count() < array.GetAllocatedCount()) {
        array.Add(std::make_unique<std::string>("room"));
        expected.push_back("room");
    }
    array.Add(std::move(array.ElementAt(2))); // grows while the value is in the old block
    expected.push_back(Heavy(2));
    // Guards the next step: if the block were full again, that Add would repeat the growing case
    // and the one with room would go untested.
    ASSERT_GT(array.GetAllocatedCount(), array.Count());
    array.Add(std::move(array.ElementAt(3))); // and with room
    expected.push_back(Heavy(3));
    ASSERT_EQ(array.Count(), static_cast<int>(expected.size()));
    for (int i = 0; i < array.Count(); ++i) {
        // These two gave their texts away to the elements appended last, so they stay in place as
        // null pointers; dereferencing them in the other branch would crash.
        if (i == 2 || i == 3)
            EXPECT_EQ(array[i], nullptr);
        else
            EXPECT_EQ(*array[i], expected[i]) << i;
    }
}

TEST(ArrayT, CountAndCapacityChangeAsEachOperationSays)
{
    vosk::ArrayT<std::string> array = Make<std::string>({Heavy(0), Heavy(1), Heavy(2)});
    array.SetCount(2);
    EXPECT_EQ(Contents(array), (Texts{Heavy(0), Heavy(1)}));
    array.SetCount(4); // fits: the old elements below stay
    EXPECT_EQ(Contents(array), (Texts{Heavy(0), Heavy(1), "", ""}));
    array.Resize(9); // reallocates and keeps everything
    EXPECT_EQ(Contents(array), (Texts{Heavy(0), Heavy(1), "", "", "", "", "", "", ""}));
    // Holds for a std::string of 32 bytes: 9 elements take 288 bytes, rounded up to 512, which is
    // room for 16. A library with another string size can give a different number.
    EXPECT_EQ(array.GetAllocatedCount(), 16);
    array.SetCount(20); // reallocates: nothing old survives
    EXPECT_EQ(Contents(array), Texts(20));
    // Empty drops the elements but keeps the block, Reserve does not shrink it, and only RemoveAll
    // gives it back and leaves a null data pointer.
    array.Empty();
    EXPECT_EQ(array.Count(), 0);
    EXPECT_EQ(array.GetAllocatedCount(), 32);
    array.Reserve(2);
    EXPECT_EQ(array.GetAllocatedCount(), 32);
    array.RemoveAll();
    EXPECT_EQ(array.GetAllocatedCount(), 0);
    EXPECT_EQ(array.GetData(), nullptr);
}

// A buffer filled at once: what fits stays, the cut part is gone, new storage is the
// exact count and holds what is written into it, and growing after takes the rule again.
TEST(ArrayT, SetCountForOverwriteSizesABufferForItsCallerToFill)
{
    vosk::ArrayT<int> array = Make<int>({1, 2, 3});
    const int capacity = array.GetAllocatedCount();
    array.SetCountForOverwrite(2);
    EXPECT_EQ(Contents(array), (Ints{1, 2}));
    array.SetCountForOverwrite(3); // fits: the elements below stay
    array[2] = 7;
    EXPECT_EQ(Contents(array), (Ints{1, 2, 7}));
    EXPECT_EQ(array.GetAllocatedCount(), capacity);
    array.SetCountForOverwrite(100);
    // Only the count and capacity are looked at before the loop has written all 100 elements,
    // because this call promises nothing about the content of new storage.
    EXPECT_EQ(array.Count(), 100);
    EXPECT_EQ(array.GetAllocatedCount(), 100);
    Ints written;
    for (int i = 0; i < 100; ++i) {
        array[i] = i * 3;
        written.push_back(i * 3);
    }
    EXPECT_EQ(Contents(array), written);
    // The block is exactly full, so this Add reallocates by the normal rule: 101 ints are 404
    // bytes, rounded up to 512, hence the capacity of 128 below.
    array.Add(1);
    written.push_back(1);
    EXPECT_EQ(Contents(array), written);
    EXPECT_EQ(array.GetAllocatedCount(), 128);
    array.SetCountForOverwrite(0);
    EXPECT_EQ(array.Count(), 0);
    EXPECT_EQ(array.GetAllocatedCount(), 128);
}

TEST(ArrayT, RemoveAtClampsItsRange)
{
    struct Case
    {
        int index;
        int count;
        Ints expected;
    };
    // A negative start is moved to 0 without shortening the count, so -3 with 2 removes the first
    // two elements and not none. A count running past the end is cut, and a start beyond the end
    // removes nothing.
    const Case cases[] = {
        {-3, 2, {3, 4}}, {1, 100, {1}},     {7, 1, {1, 2, 3, 4}},
        {1, 2, {1, 4}},  {3, 1, {1, 2, 3}}, {0, 0, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        vosk::ArrayT<int> array = Make<int>({1, 2, 3, 4});
        array.RemoveAt(c.index, c.count);
        EXPECT_EQ(Contents(array), c.expected) << c.index << "," << c.count;
        // Removing does not give memory back, even when only one element is left.
        EXPECT_EQ(array.GetAllocatedCount(), 4);
    }
}

TEST(ArrayT, MoveShiftsTheElementsBetween)
{
    struct Case
    {
        int src;
        int dst;
        Texts expected;
    };
    // The destination is the index the element has afterwards, in both directions: moving 0 to 2
    // takes a out first, b and c step down, and a lands on 2.
    const Case cases[] = {
        {0, 2, {"b", "c", "a", "d"}}, {3, 1, {"a", "d", "b", "c"}}, {1, 1, {"a", "b", "c", "d"}},
        {0, 3, {"b", "c", "d", "a"}}, {3, 0, {"d", "a", "b", "c"}},
    };
    for (const Case& c : cases) {
        vosk::ArrayT<std::string> array = Make<std::string>({"a", "b", "c", "d"});
        array.Move(c.src, c.dst);
        EXPECT_EQ(Contents(array), c.expected) << c.src << "->" << c.dst;
    }
}

TEST(ArrayT, AppendsArraysTablesIteratorsAndItself)
{
    vosk::ArrayT<std::string> array = Make<std::string>({Heavy(1), Heavy(2)});
    // Source and target are the same object, so the number of elements to copy has to be fixed
    // before the count grows, and the source must outlive any reallocation.
    array.Append(array);
    EXPECT_EQ(Contents(array), (Texts{Heavy(1), Heavy(2), Heavy(1), Heavy(2)}));

    vosk::HashTableT<int, vosk::HashTableTraits_Default<int>> table;
    for (int i = 0; i < 5; ++i)
        table.Add(i);
    vosk::ArrayT<int> fromTable(table);
    Ints values = Contents(fromTable);
    EXPECT_EQ(values, Walk(table.GetFirst())); // in the table's order
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (Ints{0, 1, 2, 3, 4}));

    vosk::ArrayT<int> numbers = Make<int>({7, 8, 9});
    // Starts at index 1, so appending from the iterator takes the rest of the array from there on
    // and leaves out the 7.
    vosk::ArrayIteratorT<int> second(&numbers, 1);
    vosk::ArrayT<int> tail;
    tail.Append(vosk::IteratorT_<int>(second));
    EXPECT_EQ(Contents(tail), (Ints{8, 9}));

    vosk::ArrayT<int> copy = numbers;
    auto& sameCopy = copy; // assigning to itself
    copy = sameCopy;
    copy.Assign(copy.GetData() + 1, 2); // overlapping source
    EXPECT_EQ(Contents(copy), (Ints{8, 9}));
    // A null source is accepted only with a count of zero, and then it empties the array.
    copy.Assign(nullptr, 0);
    EXPECT_TRUE(copy.IsEmpty());
}

TEST(ArrayT, SortAgreesWithTheStandardSortOnRandomData)
{
    // The fixed seed makes a failing round repeatable; the round number in the message is enough
    // to find its data again.
    std::mt19937 random(20240611);
    for (int round = 0; round < 400; ++round) {
        // The first 300 rounds use sizes 0 to 59, which covers empty and tiny arrays, and the last
        // 100 use 2300 to 2399. Every third round draws from at most four different values, so
        // long runs of equal elements occur.
        const int n = round < 300 ? round % 60 : 2000 + round;
        const int range = 1 + static_cast<int>(random() % (round % 3 == 0 ? 4 : 1000));
        Ints values(n);
        for (int& value : values)
            value = static_cast<int>(random() % range);
        if (round % 7 == 1)
            std::sort(values.begin(), values.end());
        // Sorting through reverse iterators leaves the values in descending order, so already
        // sorted and reversed inputs are covered as well as random ones.
        if (round % 7 == 2)
            std::sort(values.rbegin(), values.rend());
        vosk::ArrayT<int> array = Make(values);
        array.Sort(IntCompare());
        std::sort(values.begin(), values.end());
        ASSERT_EQ(Contents(array), values) << "round " << round;
    }
    // Elements with owned buffers move through their own assignment.
    Texts texts;
    for (int i = 0; i < 500; ++i)
        texts.push_back(Heavy(static_cast<int>(random() % 50)));
    vosk::ArrayT<std::string> array = Make(texts);
    array.Sort(TextCompare());
    EXPECT_TRUE(std::is_sorted(array.GetData(), array.GetData() + array.Count()));
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(Contents(array), texts);
}

TEST(ArrayT, FindInsertPositionAndSortedInsertion)
{
    const vosk::ArrayT<int> empty;
    EXPECT_EQ(empty.FindInsertPosition(IntCompare(), 5), 0);
    const vosk::ArrayT<int> odd = Make<int>({1, 3, 5});
    // The position is the first element not less than the value: 3 gives index 1, in front of the
    // equal element, and 6 gives 3, which is the count and so means append.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}};
    for (const auto& [value, position] : cases)
        EXPECT_EQ(odd.FindInsertPosition(IntCompare(), value), position) << value;

    vosk::ArrayT<std::string> texts = Make<std::string>({"1", "3", "5"});
    // An equal element does not stop the insertion: the result is still true and the list ends up
    // with two threes.
    EXPECT_TRUE(texts.InsertSorted(TextCompare(), "3"));
    EXPECT_TRUE(texts.InsertSorted(TextCompare(), "6"));
    EXPECT_TRUE(texts.AddSorted(TextCompare(), "0"));
    EXPECT_EQ(Contents(texts), (Texts{"0", "1", "3", "3", "5", "6"}));
}

TEST(ArrayT, RemoveDuplicatesKeepsOneOfEachRun)
{
    vosk::ArrayT<int> array = Make<int>({1, 1, 2, 2, 2, 3});
    array.RemoveDuplicates(IntCompare());
    EXPECT_EQ(Contents(array), (Ints{1, 2, 3}));
    vosk::ArrayT<int> unsorted = Make<int>({2, 1});
    EXPECT_TRUE(StartsWith(RaisedText([&] { unsorted.RemoveDuplicates(IntCompare()); }),
                           AssertionHead("compareResult <= 0", "vosk_Arrays")));
    // The first pair compared is already out of order, so nothing has been removed when the check
    // raises.
    EXPECT_EQ(Contents(unsorted), (Ints{2, 1}));
}

// Elements equal for the comparator but told apart by their tags: which of a run stays,
// and what the array holds when it turns out not to be sorted.
TEST(ArrayT, RemoveDuplicatesKeepsTheLastOfARunAndStopsAtDisorder)
{
    struct KeyCompare
    {
        // Only the leading digit counts for the order; the letter after it tells which element of
        // an equal run survived.
        int Compare(const std::string& a, const std::string& b) const { return a[0] - b[0]; }
    };
    struct Case
    {
        Texts input;
        Texts expected;
        bool raises;
    };
    const Case cases[] = {
        {{}, {}, false},
        {{"1a"}, {"1a"}, false},
        {{"1a", "1b", "2c", "3d", "3e", "3f"}, {"1b", "2c", "3f"}, false},
        {{"1a", "1b", "1c"}, {"1c"}, false},
        {{"1a", "2b", "3c"}, {"1a", "2b", "3c"}, false},
        // Reduced up to the disorder (2d before 1e), the rest untouched.
        {{"1a", "1b", "2c", "2d", "1e", "5f", "5g"}, {"1b", "2d", "1e", "5f", "5g"}, true},
    };
    for (const Case& c : cases) {
        vosk::ArrayT<std::string> array;
        for (const std::string& text : c.input)
            array.Add(text + Heavy(0)); // on the heap: a lost element shows under the sanitizer
        if (c.raises)
            EXPECT_TRUE(StartsWith(RaisedText([&] { array.RemoveDuplicates(KeyCompare()); }),
                                   AssertionHead("compareResult <= 0", "vosk_Arrays")));
        else
            array.RemoveDuplicates(KeyCompare());
        Texts tags;
        for (const std::string& text : Contents(array))
            tags.push_back(text.substr(0, 2));
        EXPECT_EQ(tags, c.expected);
    }
}

TEST(ArrayT, ChecksRaiseTheirConditionAndLeaveTheArrayUnchanged)
{
    vosk::ArrayT<int> array = Make<int>({1, 2});
    const vosk::ArrayT<int>& constant = array;
    vosk::ArrayT<int> empty;
    struct Case
    {
        const char* condition;
        std::function<void()> call;
    };
    // The texts must equal the conditions as the array spells them, parameter names included: the
    // mutable accessors say nIndex and the const ones index, which is why both forms are called.
    // Renaming a parameter there breaks this table.
    const Case cases[] = {
        {"0 <= nIndex", [&] { array[-1]; }},
        {"nIndex < m_nCount", [&] { array.ElementAt(2); }},
        {"nIndex < m_nCount", [&] { array.GetAt(2); }},
        {"0 <= index", [&] { constant[-1]; }},
        {"index < m_nCount", [&] { constant.Get(2); }},
        {"index < m_nCount", [&] { constant.ElementAddress(2); }},
        {"m_nCount > 0", [&] { empty.GetFirst(); }},
        {"m_nCount > 0", [&] { empty.GetLast(); }},
        {"nIndex >= 0", [&] { array.InsertAt(-1, 0); }},
        {"nIndex >= 0", [&] { array.SetAtGrow(-1, 0); }},
        {"nNewCount >= 0", [&] { array.SetCount(-1); }},
        {"nNewCount >= 0", [&] { array.SetCountForOverwrite(-1); }},
        {"nNewCount >= 0", [&] { array.Resize(-1); }},
        {"nNewCount >= 0", [&] { array.Reserve(-1); }},
        {"0 <= srcIndex", [&] { array.Move(-1, 0); }},
        {"srcIndex < m_nCount", [&] { array.Move(2, 0); }},
        {"0 <= dstIndex", [&] { array.Move(0, -1); }},
        {"dstIndex < m_nCount", [&] { array.Move(0, 2); }},
        {"nCount >= 0", [&] { array.Assign(array.GetData(), -1); }},
        {"pElements != NULL || nCount == 0", [&] { array.Assign(nullptr, 1); }},
        {"nCount >= 0", [&] { array.RemoveAt(0, -1); }},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(StartsWith(RaisedText(c.call), AssertionHead(c.condition, "vosk_Arrays"))) << c.condition;
    // Checked once after all the calls: a check that raised too late would have changed the
    // content, the capacity or the storage of the empty array.
    EXPECT_EQ(Contents(array), (Ints{1, 2}));
    EXPECT_EQ(array.GetAllocatedCount(), 2);
    EXPECT_EQ(empty.GetData(), nullptr);
}

TEST(ArrayT, GrowthBeyondOneMiBTakesHalfTheCapacityAgain)
{
    vosk::ArrayT<unsigned char> bytes;
    bytes.SetCount(1 << 20);
    Ints capacities;
    for (int i = 0; i < (3 << 20); ++i) {
        bytes.Add(static_cast<unsigned char>(i));
        if (capacities.empty() || capacities.back() != bytes.GetAllocatedCount())
            capacities.push_back(bytes.GetAllocatedCount());
    }
    // From 1 MiB on, the numbers fit whole MiB plus a remainder rounded up to a power of two of at
    // least 64 KiB. Growth asks for half as much again: 1114112 becomes 1671168, which is 1 MiB
    // plus 622592, and rounds to 2 MiB; 2 MiB becomes exactly 3 MiB, and 64 KiB are added.
    EXPECT_EQ(capacities, (Ints{1114112, 2097152, 3211264, 5242880}));
    EXPECT_EQ(bytes[(1 << 20) + 5], 5);
    // The last loop value is 3 * 2^20 - 1, whose low byte is 0xFF, so content written across
    // several reallocations is still in place.
    EXPECT_EQ(bytes[(4 << 20) - 1], 0xFF);

    vosk::ArrayT<int> ints;
    ints.SetCount(1 << 18);
    EXPECT_EQ(ints.GetAllocatedCount(), 278528);
    ints.Resize(278529); // the rule alone would give 294912
    EXPECT_EQ(ints.GetAllocatedCount(), 524288);
    ints.Append(ints); // built aside, by the rule alone
    EXPECT_EQ(ints.GetAllocatedCount(), 589824);
    // Raises the count to the full capacity without reallocating, so that the three elements
    // appended next force growth.
    ints.SetCount(589824);
    ints.Append(Make<int>({1, 2, 3})); // the rule alone would give 655360
    EXPECT_EQ(ints.GetAllocatedCount(), 917504);
    EXPECT_EQ(ints.GetLast(), 3);
    ints.Reserve(917505); // asked for: the rule alone
    EXPECT_EQ(ints.GetAllocatedCount(), 1048576);
    EXPECT_EQ(ints.GetLast(), 3);
}

// Arrays made in a block batch take carved blocks (none under AddressSanitizer): the
// bytes and the texts keep their content as they grow out of a carved block into a
// heap block (beyond 1 KiB), shrink, and grow again after the batch has ended, and
// the blocks go back when the arrays die on another thread.
TEST(ArrayT, ConcurrencyArraysOfABlockBatchKeepTheirContentAndGoBackOnAnyThread)
{
    std::vector<vosk::ArrayT<unsigned char>> bytes(50);
    std::vector<vosk::ArrayT<std::string>> texts(50);
    // The index times 7 gives the 50 arrays different bytes at the same position, so a block
    // shared by two arrays by mistake would show as wrong content.
    const auto expectedByte = [](std::size_t array, int i) {
        return static_cast<unsigned char>(array * 7 + i);
    };
    const auto expectedText = [](std::size_t array, int i) {
        return std::to_string(array) + "/" + std::to_string(i);
    };
    {
        // The batch lasts until the closing brace. The arrays are declared outside it and outlive
        // it, so their carved blocks must stay valid after it has ended.
        const Holdwell::BlockBatch batch;
        for (std::size_t a = 0; a < bytes.size(); ++a) {
            bytes[a].SetCount(16);
            for (int i = 0; i < 16; ++i)
                bytes[a][i] = expectedByte(a, i);
            texts[a].Add(expectedText(a, 0));
            EXPECT_EQ(Holdwell::IsCarvedBlock(bytes[a].GetData()), !Holdwell::kAddressSanitizer);
        }
        // The even arrays outgrow their carved blocks while the batch is alive; the odd ones keep
        // theirs and grow only after it has ended, in the loop behind the block.
        for (std::size_t a = 0; a < bytes.size(); a += 2) {
            for (int i = 16; i < 2000; ++i)
                bytes[a].Add(expectedByte(a, i));
            for (int i = 1; i < 100; ++i)
                texts[a].Add(expectedText(a, i));
            EXPECT_FALSE(Holdwell::IsCarvedBlock(bytes[a].GetData()));
        }
    }
    for (std::size_t a = 1; a < bytes.size(); a += 2) {
        for (int i = 16; i < 40; ++i)
            bytes[a].Add(expectedByte(a, i));
        texts[a].Add(expectedText(a, 1));
        EXPECT_FALSE(Holdwell::IsCarvedBlock(bytes[a].GetData()));
    }
    bytes[0].SetCount(3);
    // The arrays are captured by reference, which works because join waits for the thread before
    // they go out of scope. Clearing both vectors inside the thread is what releases the blocks
    // there.
    std::thread([&] {
        for (std::size_t a = 0; a < bytes.size(); ++a) {
            // Matches the edits above: array 0 was cut to 3, the other even ones hold 2000 bytes
            // and the odd ones 40.
            const int count = a == 0 ? 3 : a % 2 == 0 ? 2000 : 40;
            ASSERT_EQ(bytes[a].Count(), count);
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(bytes[a][i], expectedByte(a, i)) << a << " " << i;
            const int textCount = a % 2 == 0 ? 100 : 2;
            ASSERT_EQ(texts[a].Count(), textCount);
            for (int i = 0; i < textCount; ++i)
                ASSERT_EQ(texts[a][i], expectedText(a, i)) << a << " " << i;
        }
        bytes.clear();
        texts.clear();
    }).join();
}

// Element types that move as plain bytes take bulk copies; the results must be those
// of element-by-element assignment, for types whose default is zero bytes and for
// those with a constructor of their own.
struct Tagged
{
    // With a default of -1, an element that was merely zeroed differs from one that was
    // constructed, so a gap filled the wrong way makes the comparison fail.
    int value = -1;
    bool operator==(const Tagged&) const = default;
};

template <class T>
class ArrayOfBytewiseElements : public testing::Test
{};
using BytewiseTypes = testing::Types<int, Tagged>;
TYPED_TEST_SUITE(ArrayOfBytewiseElements, BytewiseTypes);

TYPED_TEST(ArrayOfBytewiseElements, AgreeWithTheStandardVectorOnRandomEdits)
{
    using T = TypeParam;
    std::mt19937 random(5);
    vosk::ArrayT<T> array;
    std::vector<T> model;
    for (int step = 0; step < 3000; ++step) {
        const int count = static_cast<int>(model.size());
        // Ranges from 0 to count + 2, so positions just past the end come up regularly and the gap
        // filling and clamping are tested too.
        const int at = static_cast<int>(random() % (count + 3));
        // Brace initialisation works for both types: Tagged is an aggregate, so the step number
        // becomes its value.
        const T value{static_cast<int>(step)};
        switch (random() % 9) {
        case 0:
            array.InsertAt(at, value);
            // std::vector cannot insert beyond its end, so the model first grows to the position
            // with default elements, as the array does by itself.
            if (at > count)
                model.resize(at);
            model.insert(model.begin() + at, value);
            break;
        case 1:
            array.SetAtGrow(at, value);
            if (at >= count)
                model.resize(at + 1);
            model[at] = value;
            break;
        case 2: {
            const int n = static_cast<int>(random() % 4);
            array.RemoveAt(at, n);
            // Clamps start and end by hand, because erase needs valid iterators: with 4 elements,
            // start 6 and count 3 both ends become 4 and nothing is erased.
            const int first = std::min(at, count);
            model.erase(model.begin() + first, model.begin() + std::min(count, first + n));
            break;
        }
        case 3:
            if (count > 0) {
                const int src = at % count;
                const int dst = static_cast<int>(random() % count);
                array.Move(src, dst);
                const T moved = model[src];
                model.erase(model.begin() + src);
                // After the erase the destination counts in the shortened list, which makes it the
                // final index, the same meaning Move gives it.
                model.insert(model.begin() + dst, moved);
            }
            break;
        case 4:
            if (count > 0 && count < 500) {
                array.Add(array[at % count]); // an element of the array itself
                model.push_back(model[at % count]);
            } else if (count > 0) {
                array.InsertAt(0, array[count - 1]); // shifts the referenced element
                model.insert(model.begin(), model[count - 1]);
            }
            break;
        case 5:
            // Doubling stops at 300 elements, so the array stays small enough for the full
            // comparison after each of the 3000 steps.
            if (count < 300) {
                array.Append(array);
                model.insert(model.end(), model.begin(), model.end());
            }
            break;
        case 6:
            if (count > 2) {
                array.Assign(array.GetData() + 1, count - 2); // overlapping source
                model = std::vector<T>(model.begin() + 1, model.end() - 1);
            }
            break;
        case 7:
            array.Resize(at);
            model.resize(at);
            break;
        // Takes two of the nine random values. The copy is changed before it is assigned back, so
        // copy construction, growth of a copy and assignment are tested in one step.
        default: {
            vosk::ArrayT<T> copy(array);
            copy.Add(value);
            array = copy;
            model.push_back(value);
            break;
        }
        }
        ASSERT_EQ(Contents(array), model) << "step " << step;
    }
    // One more than the capacity forces a new block, where SetCount keeps no old element; the
    // expected vector is therefore made of default elements only, 0 or -1 by type.
    array.SetCount(array.GetAllocatedCount() + 1); // nothing old survives
    EXPECT_EQ(Contents(array), std::vector<T>(array.Count()));
}

TEST(ArrayIteratorT, PositionsOnNullEmptyAndFilledArrays)
{
    vosk::ArrayIteratorT<int> none(nullptr);
    EXPECT_TRUE(none.AtEnd());
    EXPECT_TRUE(none.AtBegin());
    EXPECT_FALSE(none.AtFirst());
    EXPECT_FALSE(none.AtLast());
    EXPECT_TRUE(
        StartsWith(RaisedText([&] { none.c_At(); }), AssertionHead("m_pArray != NULL", "vosk_Arrays")));
    // Without an array there is no last element, and the index stays 0 instead of becoming -1.
    none.ResetToLast();
    EXPECT_EQ(none.GetIndex(), 0);

    vosk::ArrayT<int> empty;
    vosk::ArrayIteratorT<int> onEmpty(&empty);
    // Index 0 of an empty array is already past the end but not before the beginning, so only one
    // of the two tests is true.
    EXPECT_TRUE(onEmpty.AtEnd());
    EXPECT_FALSE(onEmpty.AtBegin());
    EXPECT_FALSE(onEmpty.AtFirst());

    vosk::ArrayT<int> array = Make<int>({4, 5, 6});
    vosk::ArrayIteratorT<int> it(&array);
    EXPECT_TRUE(it.AtFirst());
    // Stepping back from the first element gives index -1. AtBegin and AtEnd are then both true,
    // so a loop in either direction that tests for the end stops here.
    it.Prev();
    EXPECT_TRUE(it.AtBegin());
    EXPECT_TRUE(it.AtEnd());
    EXPECT_TRUE(StartsWith(RaisedText([&] { it.c_At(); }), AssertionHead("0 <= index", "vosk_Arrays")));
    it.ResetToLast();
    EXPECT_TRUE(it.AtLast());
    EXPECT_EQ(voskTest::WalkBack(it), (Ints{6, 5, 4}));
    array.RemoveAt(0); // the iterator keeps its index, which now holds another element
    it.Reset();
    EXPECT_EQ(it.Current(), 5);
}

TEST(ArrayInserterT, EmptyKeepsTheTargetsCapacity)
{
    vosk::ArrayT<int> array;
    // The handle adds through the inserter into the array it points to, so the array must outlive
    // it; count and content are read from the array itself afterwards.
    vosk::InserterT_<const int&> handle{vosk::ArrayInserterT<int>(&array)};
    for (int i = 0; i < 5; ++i)
        handle.Add(i);
    EXPECT_EQ(handle.Count(), 5);
    handle.Empty();
    EXPECT_EQ(array.Count(), 0);
    EXPECT_EQ(array.GetAllocatedCount(), 8);
}

} // namespace
