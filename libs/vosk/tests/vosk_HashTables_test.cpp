/*
 * Tests the chained hash table vosk::HashTableT with its bucket sizing, traits, iterators and
 * inserter. Small traits structs steer the hashing: they force one chain, yield negative hashes or
 * count comparisons, and the tests read the effect through Walk, GetCount and GetNumberOfBuckets.
 * Failing calls run inside RaisedText, whose result is compared with AssertionText. Counters and
 * the turned key are static members that outlast one test, so each test that uses them sets them
 * or notes their value before it measures.
 */
#include "vosk_TestSupport.h"

#include "vosk_HashTables.h"

#include <Holdwell_RefCounted.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using voskTest::AssertionText;
using voskTest::RaisedText;
using voskTest::Walk;
using voskTest::WalkBack;
using Ints = std::vector<int>;
using IntTable = vosk::HashTableT<int, vosk::HashTableTraits_Default<int>>;

// Every element in one bucket: chains show their order.
struct OneBucketTraits
{
    // Below the smallest bucket count used here, 7, so the elements stay together in bucket 3 at
    // 7, 13, 29 and 53 buckets.
    static int HashValue(int) { return 3; }
    static bool Equal(int a, int b) { return a == b; }
};

// Traits that break the contract for negative keys.
struct SignedTraits
{
    // In C++ -1 % 7 is -1, so a negative hash reduced by the bucket count would index before the
    // array; the table has to refuse it first.
    static int HashValue(int key) { return key; }
    static bool Equal(int a, int b) { return a == b; }
};

// Counts its copies, so that a test can see whether the table copied a value.
struct Tally
{
    Tally() = default;
    Tally(int k) : key(k) {}
    // Declaring this constructor suppresses the implicit move constructor, so moving a Tally
    // counts as a copy too.
    Tally(const Tally& other) : key(other.key) { ++copies; }
    Tally& operator=(const Tally& other) = default;
    int GetHashValue() const { return key; }
    bool operator==(const Tally& other) const { return key == other.key; }
    int key = 0;
    static inline int copies = 0;
};

// Growth starts once the required elements exceed the buckets: 7 in 7 stays, 8 in 7 goes to 13. A
// low requirement does not shrink the table (1 in 29 stays). At 1610612741 growth stops, so
// INT_MAX elements are accepted there with a load above one.
TEST(AdjustNumberOfBuckets_, RoughlyDoublesSoThatTheLoadStaysAtOneOrBelow)
{
    struct Case
    {
        int required;
        int buckets;
        bool change;
        int result;
    };
    const Case cases[] = {
        {1, 0, true, 7},
        {8, 0, true, 13},
        {100, 0, true, 193},
        {7, 7, false, 7},
        {8, 7, true, 13},
        {14, 13, true, 29},
        {1, 29, false, 29},
        {1000000, 786433, true, 1572869},
        {1610612741, 805306457, true, 1610612741},
        {INT_MAX, 1610612741, false, 1610612741},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.required) + " in " + std::to_string(c.buckets));
        int result = c.buckets;
        EXPECT_EQ(vosk::AdjustNumberOfBuckets_(c.required, c.buckets, result), c.change);
        EXPECT_EQ(result, c.result);
    }
}

TEST(HashTraits, IntegralHashesAreNonNegativeAndSpreadNeighbours)
{
    for (unsigned int value : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu})
        EXPECT_GE(vosk::HashTraits<unsigned int>::HashValue(value), 0);
    EXPECT_EQ(vosk::HashTraits<unsigned int>::HashValue(12345),
              vosk::HashTraits<unsigned int>::HashValue(12345));
    // Keys that differ only in their high bits must not share a bucket of a small table.
    std::map<int, int> chains;
    // The shift leaves the low 20 bits zero. Without mixing, each key modulo 1024 would be 0 and
    // one chain would hold all 1024 keys.
    for (unsigned int i = 0; i < 1024; ++i)
        ++chains[vosk::HashTraits<unsigned int>::HashValue(i << 20) % 1024];
    int longest = 0;
    for (const auto& [bucket, length] : chains)
        longest = std::max(longest, length);
    EXPECT_LE(longest, 8);
    EXPECT_GE(vosk::HashTraits<unsigned short>::HashValue(0xFFFF), 0);
}

TEST(HashTableT, NewTableReportsEverythingMissingWithoutRaising)
{
    IntTable table;
    // An address that is not dereferenced: Find must overwrite it with null on a miss, just as a
    // failed Lookup must replace the 7 in value with 0.
    IntTable::Item* item = reinterpret_cast<IntTable::Item*>(1);
    int value = 7;
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_FALSE(table.Contains(1));
    EXPECT_FALSE(table.Find(1, item));
    EXPECT_EQ(item, nullptr);
    EXPECT_FALSE(table.Lookup(1, value));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(table.Remove(1));
    EXPECT_FALSE(table.RemoveByKey(1));
    // Without elements an iterator is past both ends at once, so AtEnd and AtBegin hold together.
    for (const IntTable::Iterator& it : {table.GetFirst(), table.GetLast()}) {
        EXPECT_TRUE(it.AtEnd());
        EXPECT_TRUE(it.AtBegin());
        EXPECT_FALSE(it.AtFirst());
        EXPECT_FALSE(it.AtLast());
        EXPECT_EQ(it.GetBucketIndex_(), -1);
    }
    IntTable::Iterator unbound; // made on no table: stays on no item
    unbound.Reset();
    unbound.ResetToLast();
    EXPECT_TRUE(unbound.AtEnd());
}

// Insert has to look for an equal element before it builds an item or grows the buckets. On a
// duplicate it returns false and points the out parameter at the stored item, so the caller has a
// valid item either way.
TEST(HashTableT, EqualElementIsNotStoredAgainNorCopied)
{
    vosk::HashTableT<Tally, vosk::HashTableTraits_Default<Tally>> table;
    vosk::HashTableT<Tally, vosk::HashTableTraits_Default<Tally>>::Item* first;
    ASSERT_TRUE(table.Insert(Tally(5), first));
    const int buckets = table.GetNumberOfBuckets();
    const int copies = Tally::copies;
    vosk::HashTableT<Tally, vosk::HashTableTraits_Default<Tally>>::Item* again;
    EXPECT_FALSE(table.Insert(Tally(5), again));
    EXPECT_EQ(again, first);
    EXPECT_EQ(Tally::copies, copies);
    EXPECT_EQ(table.GetCount(), 1);
    EXPECT_EQ(table.GetNumberOfBuckets(), buckets);
}

// Index i holds the bucket count after i + 1 insertions: seven elements fill 7 buckets, the 8th
// brings 13, the 14th brings 29. Removing elements one by one leaves the array as it is; RemoveAll
// drops it to 0 buckets, and the next Add begins at 7 again.
TEST(HashTableT, GrowsOnInsertionOnlyAndStartsAgainAfterRemoveAll)
{
    IntTable table;
    std::vector<int> bucketsAfter;
    for (int i = 0; i < 40; ++i) {
        table.Add(i);
        bucketsAfter.push_back(table.GetNumberOfBuckets());
    }
    EXPECT_EQ(bucketsAfter[0], 7);
    EXPECT_EQ(bucketsAfter[6], 7);
    EXPECT_EQ(bucketsAfter[7], 13);
    EXPECT_EQ(bucketsAfter[13], 29);
    EXPECT_EQ(bucketsAfter[39], 53);
    for (int i = 0; i < 40; ++i)
        EXPECT_TRUE(table.Remove(i));
    EXPECT_EQ(table.GetNumberOfBuckets(), 53);
    EXPECT_FALSE(table.Contains(3));
    table.Add(1);
    table.RemoveAll();
    EXPECT_EQ(table.GetNumberOfBuckets(), 0);
    table.Add(1);
    EXPECT_EQ(table.GetNumberOfBuckets(), 7);
}

// An Item pointer stays valid across insertions, so a rehash must relink the existing items
// instead of allocating new ones. New elements go to the tail of their chain, hence the walk gives
// 100, 99, 98 and so on down to 61.
TEST(HashTableT, ChainsKeepTheirOrderAndElementsTheirAddressThroughRehashes)
{
    vosk::HashTableT<int, OneBucketTraits> table;
    vosk::HashTableT<int, OneBucketTraits>::Item* firstItem;
    table.Insert(100, firstItem);
    Ints expected{100};
    for (int i = 99; i > 60; --i) { // crosses 7, 13 and 29 buckets
        table.Add(i);
        expected.push_back(i);
    }
    EXPECT_EQ(table.GetNumberOfBuckets(), 53);
    EXPECT_EQ(Walk(table.GetFirst()), expected);
    vosk::HashTableT<int, OneBucketTraits>::Item* found;
    ASSERT_TRUE(table.Find(100, found));
    EXPECT_EQ(found, firstItem);

    // With real hashes: a rehash keeps the relative order of elements that share a
    // bucket before and after it.
    IntTable spread;
    for (int i = 0; i < 7; ++i)
        spread.Add(i * 8);
    const Ints before = Walk(spread.GetFirst());
    spread.Add(1000); // 8 elements: 13 buckets
    Ints after = Walk(spread.GetFirst());
    after.erase(std::find(after.begin(), after.end(), 1000));
    for (int a = 0; a < 7; ++a) {
        for (int b = a + 1; b < 7; ++b) {
            const int x = before[a], y = before[b];
            // Only pairs that meet in a new bucket are compared. Their old buckets are not looked
            // at, so a pair from two different buckets must keep its old walk order too. The test
            // hashes as unsigned what the table holds as int and relies on both hashing alike.
            if (vosk::HashTraits<unsigned>::HashValue(x) % 13 !=
                vosk::HashTraits<unsigned>::HashValue(y) % 13)
                continue;
            EXPECT_LT(std::find(after.begin(), after.end(), x), std::find(after.begin(), after.end(), y));
        }
    }
}

TEST(HashTableT, IteratorsVisitEveryElementOnceEitherWay)
{
    IntTable table;
    for (int i = 0; i < 100; ++i)
        table.Add(i * 7);
    Ints forward = Walk(table.GetFirst());
    Ints backward = WalkBack(table.GetLast());
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(forward, backward);
    std::sort(forward.begin(), forward.end());
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(forward[i], i * 7);

    EXPECT_TRUE(table.GetFirst().AtFirst());
    EXPECT_TRUE(table.GetLast().AtLast());
    EXPECT_FALSE(table.GetFirst().AtLast());
    IntTable::Iterator end = table.GetLast();
    end.Next();
    EXPECT_TRUE(end.AtEnd());
    // Past the end there is no item to read or to move from, so these calls raise. The checks
    // share one condition text, and the number tells which of them fired.
    EXPECT_EQ(RaisedText([&] { end.Next(); }), AssertionText("m_pItem != 0", "vosk_HashTables", 115));
    EXPECT_EQ(RaisedText([&] { end.Prev(); }), AssertionText("m_pItem != 0", "vosk_HashTables", 125));
    EXPECT_EQ(RaisedText([&] { end.c_At(); }), AssertionText("m_pItem != 0", "vosk_HashTables", 100));
    EXPECT_EQ(RaisedText([&] { end.At(); }), AssertionText("m_pItem != 0", "vosk_HashTables", 261));
    end.Reset();
    EXPECT_TRUE(end.AtFirst());

    IntTable one;
    one.Add(42);
    EXPECT_TRUE(one.GetFirst().AtFirst());
    EXPECT_TRUE(one.GetFirst().AtLast());
    Holdwell::RefPtr<vosk::BiIteratorT<int>> clone = one.GetFirst().CreateBiIteratorClone();
    clone->Prev();
    EXPECT_TRUE(clone->AtBegin());
    EXPECT_FALSE(clone->AtFirst());
    EXPECT_FALSE(clone->AtLast());
}

class Token : public Holdwell::RefCounted
{};

TEST(HashTableT, RemovedCopyOutlivesTheElement)
{
    vosk::HashTableT<Holdwell::RefPtr<Token>, vosk::HashTableTraits_Default<Token>> table; // by address
    Holdwell::RefPtr<Token> token(new Token);
    table.Add(token);
    EXPECT_EQ(token->GetRefCount(), 2);
    Holdwell::RefPtr<Token> removed;
    EXPECT_TRUE(table.RemoveByKey(token, removed));
    EXPECT_EQ(removed, token);
    EXPECT_EQ(token->GetRefCount(), 2); // ours and the copy; the table's is gone
    // The variable still holds the token from the first call; a miss has to clear it, which also
    // drops that reference.
    EXPECT_FALSE(table.RemoveByKey(token, removed));
    EXPECT_TRUE(removed.IsNull());
}

// The calls below each check the hash before anything changes. A short is not the element type, so
// it reaches the separate overloads that search with another key type, which report 648 and 1237.
TEST(HashTableT, NegativeHashesRaiseBeforeTheTableChanges)
{
    vosk::HashTableT<int, SignedTraits> table;
    table.Add(4);
    struct Case
    {
        int line;
        std::function<void()> call;
    };
    const Case cases[] = {
        {497, [&] { table.Add(-1); }},
        {625, [&] { table.Contains(-1); }},
        {648, [&] { table.Contains(static_cast<short>(-1)); }},
        {891,
         [&] {
             int value;
             table.Lookup(-1, value);
         }},
        {983,
         [&] {
             int removed;
             table.RemoveByKey(-1, removed);
         }},
        {1210, [&] { table.Remove(-1); }},
        {1237, [&] { table.RemoveByKey(static_cast<short>(-1)); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RaisedText(c.call), AssertionText("hashValue >= 0", "vosk_HashTables", c.line));
    EXPECT_EQ(Walk(table.GetFirst()), Ints{4});
    // The checks run in order: lower bound, upper bound, item. The item is null in all three
    // calls, yet the first two report the index. The bucket count itself is the first index out of
    // range.
    EXPECT_EQ(RaisedText([&] { table.RemoveItem_(-1, nullptr); }),
              AssertionText("nBucketIndex >= 0", "vosk_HashTables", 1267));
    EXPECT_EQ(RaisedText([&] { table.RemoveItem_(table.GetNumberOfBuckets(), nullptr); }),
              AssertionText("nBucketIndex < m_nNumberOfBuckets", "vosk_HashTables", 1268));
    EXPECT_EQ(RaisedText([&] { table.RemoveItem_(0, nullptr); }),
              AssertionText("pItem != 0", "vosk_HashTables", 1269));
    EXPECT_EQ(table.GetCount(), 1);
}

// Traits whose hash of one key turns negative after the key was stored.
struct TurningTraits
{
    static int HashValue(int key) { return key == turned ? -1 : key; }
    static bool Equal(int a, int b) { return a == b; }
    static inline int turned = -1;
};

// The 8th element takes the table from 7 to 13 buckets, and the rehash meets key 3 with hash -1
// and raises. By then the 13 buckets are in place and 7 is not yet stored, while the seven old
// elements, 3 included, must still be reachable by a walk.
TEST(HashTableT, RehashWithABrokenHashLosesNoElement)
{
    vosk::HashTableT<int, TurningTraits> table;
    for (int i = 0; i < 7; ++i)
        table.Add(i);
    TurningTraits::turned = 3;
    EXPECT_EQ(RaisedText([&] { table.Add(7); }), AssertionText("hashValue >= 0", "vosk_HashTables", 1171));
    TurningTraits::turned = -1;
    EXPECT_EQ(table.GetNumberOfBuckets(), 13);
    EXPECT_EQ(table.GetCount(), 7);
    Ints values = Walk(table.GetFirst());
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (Ints{0, 1, 2, 3, 4, 5, 6}));
    table.Add(7);
    EXPECT_TRUE(table.Contains(6));
}

// Hashing and comparing use the first member alone, so the second pair with key 1 is a duplicate
// and the stored text stays "one": Add does not replace a value.
TEST(HashTableT, PairTablesAreMapsFromTheFirstMember)
{
    using Pair = vosk::PairT<int, std::string>;
    using Traits = vosk::HashTableTraits_Pair_Delegate<Pair, vosk::HashTableTraits_Default<int>>;
    vosk::HashTableT<Pair, Traits> table;
    EXPECT_TRUE(table.Add(Pair(1, "one")));
    EXPECT_FALSE(table.Add(Pair(1, "uno")));
    vosk::HashTableT<Pair, Traits>::Item* item;
    ASSERT_TRUE(table.Find(1, item)); // searched with the key alone
    EXPECT_EQ(item->m_Value.second, "one");
    Pair found;
    EXPECT_FALSE(table.Lookup(2, found));
    EXPECT_EQ(found.second, "");
    EXPECT_TRUE(table.RemoveByKey(1));
    EXPECT_TRUE(table.IsEmpty());
}

TEST(HashTableT, DefaultTraitsHashCharactersPointersAndClasses)
{
    vosk::HashTableT<char16_t, vosk::HashTableTraits_Default<char16_t>> characters;
    for (char16_t c : u"delimiters")
        characters.Add(c);
    EXPECT_EQ(characters.GetCount(), 9); // d e l i m t r s and the terminator
    // Both hold 0, so a comparison through the pointers would take &b for a duplicate of &a; the
    // addresses themselves must be compared.
    int a = 0, b = 0;
    vosk::HashTableT<const int*, vosk::HashTableTraits_Default<const int*>> pointers;
    EXPECT_TRUE(pointers.Add(&a));
    EXPECT_TRUE(pointers.Add(&b));
    EXPECT_FALSE(pointers.Add(&a));
    EXPECT_TRUE(pointers.Contains(&b));
    // 64-bit keys fold into one 32-bit hash; keys with equal folds stay distinct.
    vosk::HashTableT<long long, vosk::HashTableTraits_Default<long long>> wide;
    EXPECT_TRUE(wide.Add(0));
    // Both halves of this key are 1; combined by exclusive or they would cancel to 0, the same as
    // the key stored just before. The full 64 bits must decide equality.
    EXPECT_TRUE(wide.Add((1LL << 32) | 1));
    EXPECT_TRUE(wide.Contains((1LL << 32) | 1));
    EXPECT_FALSE(wide.Contains(1LL << 32));
}

// A text whose own == ignores case, as a linguistic compare may: the default traits
// must compare its code units instead.
struct Text
{
    using CharType = char16_t;
    Text(const char16_t* s) : units(s) {}
    // Gives null for an empty text, so the traits must compare such texts without reading through
    // the pointer; adding u"" twice below depends on it.
    const char16_t* c_str() const { return units.empty() ? nullptr : units.c_str(); }
    int Length() const { return static_cast<int>(units.size()); }
    int GetHashValue() const { return static_cast<int>(units.size()); } // equal for "ab" and "AB"
    bool operator==(const Text& other) const
    {
        // Setting bit 0x20 maps A (0x41) to a (0x61). If the default traits used this operator,
        // adding "AB" after "ab" would be refused.
        return std::equal(units.begin(), units.end(), other.units.begin(), other.units.end(),
                          [](char16_t a, char16_t b) { return (a | 0x20) == (b | 0x20); });
    }
    std::u16string units;
};

TEST(HashTableT, DefaultTraitsCompareTextsByTheirCodeUnits)
{
    vosk::HashTableT<Text, vosk::HashTableTraits_Default<char16_t>> texts;
    EXPECT_TRUE(texts.Add(u"ab"));
    EXPECT_TRUE(texts.Add(u"AB"));
    EXPECT_TRUE(texts.Add(u""));
    EXPECT_FALSE(texts.Add(u""));
    EXPECT_TRUE(texts.Contains(Text(u"AB")));
    EXPECT_FALSE(texts.Contains(Text(u"aB")));
}

class Keyed : public Holdwell::RefCounted
{
public:
    Keyed(int key, std::string label) : key(key), label(std::move(label)) {}
    int GetKey() const { return key; }
    int key;
    std::string label;
};

struct LabelOf
{
    // A reference into the object, valid while the object lives. Changing the label of a stored
    // element would leave it in a chain chosen from the old label.
    static const std::string& Get(const Holdwell::RefPtr<Keyed>& p) { return p->label; }
};

struct LabelTraits
{
    static int HashValue(const std::string& label) { return static_cast<int>(label.size()); }
    static bool Equal(const std::string& a, const std::string& b) { return a == b; }
};

// By key, a second 7 is refused whatever its label. By label, another object with key 7 is
// accepted and key 1 labelled "seven" is refused. LabelTraits hashes "seven" and "other" both to
// 5, so Equal has to keep them apart.
TEST(HashTableT, PointersKeyedByTheirObjectsKeyOrAttribute)
{
    using Ptr = Holdwell::RefPtr<Keyed>;
    vosk::HashTableT<Ptr, vosk::HashTableTraits_ByKey<Ptr>> byKey;
    const Ptr first(new Keyed(7, "seven"));
    EXPECT_TRUE(byKey.Add(first));
    EXPECT_FALSE(byKey.Add(Ptr(new Keyed(7, "another seven"))));
    EXPECT_TRUE(byKey.Add(Ptr(new Keyed(8, "eight"))));
    Ptr found;
    EXPECT_TRUE(byKey.Lookup(7, found)); // searched with the key alone
    EXPECT_EQ(found, first);

    vosk::HashTableT<Ptr, vosk::HashTableTraits_ByAttr<Ptr, LabelOf, LabelTraits>> byLabel;
    EXPECT_TRUE(byLabel.Add(first));
    EXPECT_TRUE(byLabel.Add(Ptr(new Keyed(7, "other"))));
    EXPECT_FALSE(byLabel.Add(Ptr(new Keyed(1, "seven"))));
    EXPECT_TRUE(byLabel.Contains(std::string("other")));
}

// A key with a text, as the system's document and block keys have.
struct TextKey
{
    std::string text;
    const std::string& GetText() const { return text; }
};

struct WithTextKey
{
    std::string key;
    TextKey GetKey() const { return TextKey{key}; } // by value: the text must be copied out
};

// GetKey returns a temporary and GetText a reference into it. Passing that reference on would
// leave it dangling once the key is destroyed, so the static_assert pins the result to a plain
// std::string.
TEST(AttributeGet, KeyAttributeAnswersTheKeysTextAsACopy)
{
    const WithTextKey object{"FOND    00000042"};
    const std::string text = vosk::AttributeGet<WithTextKey, vosk::Attribute_Key>::Get(object);
    EXPECT_EQ(text, "FOND    00000042");
    static_assert(std::is_same_v<decltype(vosk::AttributeGet<WithTextKey, vosk::Attribute_Key>::Get(object)),
                                 std::string>);
}

// Adding goes through the handle while the count is read from the inserter: both work on the one
// table given by pointer. Empty brings it to 0 buckets, as RemoveAll does.
TEST(HashTableT, InserterAddsOnlyNewElementsAndEmptiesItsTable)
{
    IntTable table;
    vosk::HashTableInserterT<int, vosk::HashTableTraits_Default<int>> inserter(&table);
    vosk::InserterT_<const int&> handle(inserter);
    handle.Add(1);
    handle.Add(2);
    handle.Add(1);
    EXPECT_EQ(inserter.Count(), 2);
    handle.Empty();
    EXPECT_EQ(table.GetNumberOfBuckets(), 0);
}

TEST(HashTableT, SwapExchangesWholeTables)
{
    IntTable a, b;
    a.Add(1);
    a.Add(2);
    b.Add(3);
    a.Swap(b);
    EXPECT_EQ(Walk(a.GetFirst()), Ints{3});
    EXPECT_EQ(b.GetCount(), 2);
    EXPECT_TRUE(b.Contains(2));
}

} // namespace

// Hashes that differ, in one chain of 7 or 13 buckets; Equal counts its calls.
struct SharedChainTraits
{
    // 1001 is 7 * 11 * 13, so key * 1001 lands in bucket 0 of 7 or 13 buckets while the full
    // hashes 1001, 2002 and so on stay distinct.
    static int HashValue(int key) { return key * 1001; }
    static bool Equal(int a, int b)
    {
        ++calls;
        return a == b;
    }
    static inline int calls = 0;
};

// Contains(5) passes four items with other hashes and calls Equal once, Contains(6) meets no hash
// 6006 and does not call it, and the refused Add(4) calls it once: 2 in all. Without comparing
// hashes first it would take 5 + 5 + 4 calls.
TEST(HashTableT, SearchesCompareOnlyElementsOfTheSameHash)
{
    vosk::HashTableT<int, SharedChainTraits> table;
    for (int i = 1; i <= 5; ++i)
        table.Add(i);
    SharedChainTraits::calls = 0;
    EXPECT_TRUE(table.Contains(5));
    EXPECT_FALSE(table.Contains(6));
    EXPECT_FALSE(table.Add(4));
    EXPECT_EQ(SharedChainTraits::calls, 2);
}

// Rekey_ against Remove, the change and Insert on a twin table: the same answers,
// elements, chain order and count, the item kept when the changed element is new.
TEST(HashTableT, RekeyIsRemoveAndInsertWithoutANewItem)
{
    struct Case
    {
        int from, to;
    };
    const std::vector<Case> cases = {
        {3, 3},   // unchanged: back to the tail of its own chain
        {1, 40},  // to a key no element has
        {5, 2},   // onto a present element: rejected
        {7, 100}, // the last one added
    };
    // In the one-bucket table, 3 to 3 turns the chain 1 2 3 4 5 6 7 into 1 2 4 5 6 7 3. For 5 to 2
    // the moved element is gone: Rekey_ returns false, the count is 6, item points at the stored
    // 2, and rejected receives the changed value.
    for (const Case& c : cases) {
        vosk::HashTableT<int, OneBucketTraits> one, oneTwin;
        IntTable spread, spreadTwin;
        for (int i = 1; i <= 7; ++i) {
            one.Add(i);
            oneTwin.Add(i);
            spread.Add(i * 8);
            spreadTwin.Add(i * 8);
        }
        // A failed ASSERT returns from the lambda only, so the loop goes on with the next table.
        // The scale multiplies both keys: with 8, the case 7 to 100 becomes 56 to 800.
        const auto check = [&c](auto& table, auto& twin, int scale) {
            const int from = c.from * scale, to = c.to * scale;
            typename std::remove_reference_t<decltype(table)>::Item* item;
            ASSERT_TRUE(table.Find(from, item));
            auto* const before = item;
            // The keys in use are positive, so finding -1 afterwards shows that a successful
            // Rekey_ did not write here.
            int rejected = -1;
            const bool kept = table.Rekey_(
                item, [to](int& value) { value = to; }, rejected);
            twin.Remove(from);
            EXPECT_EQ(kept, twin.Add(to)) << from;
            EXPECT_EQ(kept ? -1 : to, rejected) << from;
            EXPECT_EQ(kept, item == before) << from;
            EXPECT_EQ(item->m_Value, to) << from;
            EXPECT_EQ(Walk(table.GetFirst()), Walk(twin.GetFirst())) << from;
            EXPECT_EQ(table.GetCount(), twin.GetCount()) << from;
            EXPECT_TRUE(table.Contains(to)) << from;
            EXPECT_EQ(table.Contains(from), from == to) << from;
        };
        check(one, oneTwin, 1);
        check(spread, spreadTwin, 8);
    }
}

// The change runs while the item is out of its chain. When it throws, there is no key to file the
// item under, so the table goes on without it: 3 elements, and 2 is not found.
TEST(HashTableT, RekeyWhoseChangeRaisesLeavesTheElementRemoved)
{
    IntTable table;
    for (int i = 1; i <= 4; ++i)
        table.Add(i);
    IntTable::Item* item;
    ASSERT_TRUE(table.Find(2, item));
    int rejected = 0;
    EXPECT_THROW(table.Rekey_(
                     item, [](int&) { throw std::runtime_error("change"); }, rejected),
                 std::runtime_error);
    EXPECT_EQ(table.GetCount(), 3);
    EXPECT_FALSE(table.Contains(2));
    Ints values = Walk(table.GetFirst());
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (Ints{1, 3, 4}));
}
