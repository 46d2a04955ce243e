#include "vosk_TestSupport.h"

#include "vosk_HashBags.h"
#include "vosk_HashLists.h"
#include "vosk_HashMaps.h"
#include "vosk_OrderedMaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace {

using voskTest::AssertionText;
using voskTest::RaisedText;
using voskTest::Walk;
using voskTest::WalkBack;
using Texts = std::vector<std::string>;

// A text key with its own hash, compared with case counting or not.
template <bool IgnoreCase>
struct KeyT
{
    KeyT() = default;
    KeyT(const char* text) : text(text) {}
    KeyT(std::string text) : text(std::move(text)) {}
    std::string Folded() const
    {
        std::string folded = text;
        if (IgnoreCase)
            std::transform(folded.begin(), folded.end(), folded.begin(),
                           [](unsigned char c) { return std::toupper(c); });
        return folded;
    }
    int GetHashValue() const { return static_cast<int>(std::hash<std::string>()(Folded()) & 0x7FFFFFFF); }
    bool operator==(const KeyT& other) const { return Folded() == other.Folded(); }
    std::string text;
};
using Key = KeyT<false>;
using KeyIC = KeyT<true>;

using HashList = vosk::HashListT<Key>;

HashList Make(const Texts& values)
{
    HashList list;
    for (const std::string& value : values)
        list.AddTail(value);
    return list;
}

Texts Contents(const HashList& list)
{
    Texts texts;
    for (const Key& key : Walk(list.GetFirst()))
        texts.push_back(key.text);
    Texts back;
    for (const Key& key : WalkBack(list.GetLast()))
        back.insert(back.begin(), key.text);
    EXPECT_EQ(texts, back);
    EXPECT_EQ(list.GetCount(), static_cast<int>(texts.size()));
    return texts;
}

HashList::Iterator On(const HashList& list, const char* value)
{
    HashList::Iterator it;
    list.Find(Key(value), it);
    return it;
}

TEST(HashListT, ReAddingAnElementMovesItInsteadOfStoringItTwice)
{
    HashList list = Make({"a", "b", "c"});
    EXPECT_FALSE(list.AddTail("a"));
    EXPECT_EQ(Contents(list), (Texts{"b", "c", "a"}));
    HashList::Iterator it;
    EXPECT_FALSE(list.AddHead("c", it));
    EXPECT_EQ(it.cref_At().text, "c");
    EXPECT_EQ(Contents(list), (Texts{"c", "b", "a"}));
    EXPECT_TRUE(list.AddHead("d", it));
    EXPECT_TRUE(it.AtFirst());
    EXPECT_EQ(Contents(list), (Texts{"d", "c", "b", "a"}));

    // The element stored first stays: an equal value is never copied in.
    vosk::HashListT<KeyIC> folded;
    folded.AddTail("Word");
    folded.AddTail("x");
    EXPECT_FALSE(folded.AddTail("WORD"));
    EXPECT_EQ(folded.GetLast().cref_At().text, "Word");
    EXPECT_TRUE(folded.Contains(KeyIC("word")));
}

TEST(HashListT, InsertPlacesNewElementsAndMovesPresentOnes)
{
    const HashList other = Make({"b"});
    struct Case
    {
        const char* value;
        const char* where; // "" for no element, "other" for another list's element
        bool before;
        bool added;
        Texts expected;
    };
    const Case cases[] = {
        {"x", "a", true, true, {"x", "a", "b", "c"}},     {"x", "b", false, true, {"a", "b", "x", "c"}},
        {"x", "", true, true, {"x", "a", "b", "c"}},      {"x", "", false, true, {"a", "b", "c", "x"}},
        {"x", "other", true, true, {"x", "a", "b", "c"}}, {"x", "other", false, true, {"a", "b", "c", "x"}},
        {"c", "a", true, false, {"c", "a", "b"}},         {"a", "c", false, false, {"b", "c", "a"}},
        {"a", "", false, false, {"b", "c", "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " at " + c.where);
        HashList list = Make({"a", "b", "c"});
        const HashList::Iterator where = std::string(c.where) == "other" ? On(other, "b") : On(list, c.where);
        HashList::Iterator it;
        EXPECT_EQ(list.Insert(c.value, where, c.before, it), c.added);
        EXPECT_EQ(it.cref_At().text, c.value);
        EXPECT_EQ(Contents(list), c.expected);
    }
}

TEST(HashListT, IteratorsSurviveChangesToOtherElements)
{
    HashList list = Make({"a", "b", "c"});
    const HashList::Iterator b = On(list, "b");
    list.AddTail("d");
    list.Remove(Key("a"));
    list.MoveToHead(On(list, "c"));
    list.Move(On(list, "d"), On(list, "c"), true);
    EXPECT_EQ(b.cref_At().text, "b");
    EXPECT_TRUE(b.AtLast());
    EXPECT_EQ(Contents(list), (Texts{"d", "c", "b"}));
    EXPECT_TRUE(list.Remove(b));
    EXPECT_FALSE(list.Remove(HashList::Iterator()));
    EXPECT_EQ(Contents(list), (Texts{"d", "c"}));
}

TEST(HashListT, RemovalsAndTheLazilyMadeList)
{
    HashList never;
    EXPECT_EQ(never.GetCount(), 0);
    EXPECT_TRUE(never.IsEmpty());
    EXPECT_FALSE(never.Remove(Key("a")));
    EXPECT_EQ(RaisedText([&] { never.MoveToHead(HashList::Iterator()); }),
              AssertionText("!m_pList.IsEmpty()", "vosk_HashLists", 887));
    EXPECT_EQ(RaisedText([&] { never.Move(HashList::Iterator(), HashList::Iterator(), true); }),
              AssertionText("!m_pList.IsEmpty()", "vosk_HashLists", 917));
    EXPECT_TRUE(never.GetFirst().AtEnd()); // makes the empty list
    EXPECT_EQ(RaisedText([&] { never.MoveToHead(HashList::Iterator()); }),
              AssertionText("it.BelongsTo(*this)", "vosk_Lists", 1269)); // now the list's own check

    HashList one = Make({"a"});
    EXPECT_FALSE(one.Remove(Key("z")));
    EXPECT_TRUE(one.Remove(Key("a")));
    EXPECT_FALSE(one.Contains(Key("a")));
    EXPECT_TRUE(one.IsEmpty());
    EXPECT_TRUE(one.GetLast().AtEnd());
    EXPECT_TRUE(one.AddTail("b"));
    EXPECT_EQ(Contents(one), Texts{"b"});
}

TEST(HashListT, CopiesAreIndependent)
{
    const HashList source = Make({"1", "2", "3"});
    HashList copy(source);
    copy.AddTail("1");
    copy.Remove(Key("2"));
    EXPECT_EQ(Contents(source), (Texts{"1", "2", "3"}));
    EXPECT_EQ(Contents(copy), (Texts{"3", "1"}));
    copy = source;
    EXPECT_EQ(Contents(copy), (Texts{"1", "2", "3"}));
    Key* element;
    ASSERT_TRUE(copy.Find(Key("2"), element));
    element->text = "2"; // in place, in the copy only
    EXPECT_NE(element, &On(source, "2").cref_At());
}

TEST(HashListT, SortOrdersInPlaceKeepingIteratorsAndIndex)
{
    const auto byText = [](const Key& a, const Key& b) { return a.text.compare(b.text); };
    HashList list = Make({"d", "b", "e", "a", "c"});
    const HashList::Iterator onB = On(list, "b");
    list.Sort(byText);
    EXPECT_EQ(Contents(list), (Texts{"a", "b", "c", "d", "e"}));
    // The iterator still stands on its element, now between its new neighbours.
    EXPECT_EQ(onB.cref_At().text, "b");
    HashList::Iterator next = onB;
    next.Next();
    EXPECT_EQ(next.cref_At().text, "c");
    EXPECT_TRUE(list.Remove(Key("c")));
    EXPECT_FALSE(list.AddTail("a")); // the index still finds every element
    EXPECT_EQ(Contents(list), (Texts{"b", "d", "e", "a"}));
    // Descending, and the trivial lists.
    list.Sort([&](const Key& a, const Key& b) { return -byText(a, b); });
    EXPECT_EQ(Contents(list), (Texts{"e", "d", "b", "a"}));
    HashList empty;
    empty.Sort(byText);
    EXPECT_EQ(Contents(empty), Texts{});
    HashList one = Make({"x"});
    one.Sort(byText);
    EXPECT_EQ(Contents(one), Texts{"x"});
}

// Keys that share a few hash values, so that the index's runs are long, wrap around
// the end of its slots, and removals shift entries whose home lies before, at and
// after the gap.
struct CollidingKey
{
    int value = 0;
    // Half of them at the last slots of any table, half at the first ones: the index
    // takes a first slot from the top bits of the hash times 0x9E3779B97F4A7C15, and
    // the top 20 bits of these hashes' products are all ones or all zeros.
    int GetHashValue() const
    {
        static constexpr int kLast[] = {832040, 2178309, 3010349};
        static constexpr int kFirst[] = {0, 514229, 1346269};
        return value % 2 ? kLast[value % 3] : kFirst[value % 3];
    }
    bool operator==(const CollidingKey& other) const { return value == other.value; }
};

// Random additions at either end, insertions, moves and removals: after every step
// the list holds what a vector of the same operations holds, and every present key is
// found on its own element and no absent one is found.
TEST(HashListT, AnswersAsAVectorOverRandomChangesWithCollidingKeys)
{
    vosk::HashListT<CollidingKey> list;
    std::vector<int> expected;
    unsigned state = 5;
    const auto next = [&state](unsigned n) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % n;
    };
    for (int step = 0; step < 6000; ++step) {
        const int value = static_cast<int>(next(40));
        const auto at = std::find(expected.begin(), expected.end(), value);
        const bool present = at != expected.end();
        vosk::HashListT<CollidingKey>::Iterator it;
        switch (next(4)) {
        case 0:
            ASSERT_EQ(list.AddTail(CollidingKey{value}), !present) << step;
            if (present)
                expected.erase(at);
            expected.push_back(value);
            break;
        case 1:
            ASSERT_EQ(list.AddHead(CollidingKey{value}, it), !present) << step;
            if (present)
                expected.erase(at);
            expected.insert(expected.begin(), value);
            break;
        case 2: {
            // Before the element in the middle, when there is one.
            vosk::HashListT<CollidingKey>::Iterator where;
            int target = -1;
            if (!expected.empty()) {
                target = expected[expected.size() / 2];
                list.Find(CollidingKey{target}, where);
            }
            ASSERT_EQ(list.Insert(CollidingKey{value}, where, true, it), !present) << step;
            if (target == value)
                break;
            if (present)
                expected.erase(at);
            const auto place =
                target < 0 ? expected.begin() : std::find(expected.begin(), expected.end(), target);
            expected.insert(place, value);
            break;
        }
        default:
            ASSERT_EQ(list.Remove(CollidingKey{value}), present) << step;
            if (present)
                expected.erase(at);
            break;
        }
        std::vector<int> listed;
        for (auto walk = list.GetFirst(); walk.IsValid(); ++walk)
            listed.push_back(walk.cref_At().value);
        ASSERT_EQ(listed, expected) << step;
        for (int key = 0; key < 40; ++key) {
            CollidingKey* found = nullptr;
            const bool held = std::find(expected.begin(), expected.end(), key) != expected.end();
            ASSERT_EQ(list.Find(CollidingKey{key}, found), held) << step << " " << key;
            if (held) {
                ASSERT_EQ(found->value, key) << step;
            }
        }
    }
}

// Lists on both sides of the length up to which a list is walked instead of indexed,
// filled by appending new values unsearched: removals through iterators and keys,
// additions of present and new values and emptying find and keep what a vector of
// the same steps holds, as the list grows beyond the walk and shrinks below it, with
// the index kept or dropped once the values are in, or the values appended without
// an index and then indexed at once or not.
TEST(HashListT, ShortListsAreWalkedAndLongOnesIndexedAlike)
{
    const int lengths[] = {0, 1, 15, 16, 17, 40};
    enum Fill
    {
        Indexed,
        Dropped,
        Unindexed,
        IndexedAtOnce
    };
    const char* const fills[] = {"", ", index dropped", ", unindexed", ", indexed at once"};
    for (int run = 0; run < 24; ++run) {
        const int length = lengths[run % 6];
        const Fill fill = static_cast<Fill>(run / 6);
        SCOPED_TRACE(std::to_string(length) + fills[fill]);
        vosk::HashListT<CollidingKey> list;
        std::vector<int> expected;
        for (int value = 0; value < length; ++value) {
            if (fill == Unindexed || fill == IndexedAtOnce)
                list.AddTailNewUnindexed_(CollidingKey{value});
            else
                list.AddTailNew_(CollidingKey{value});
            expected.push_back(value);
        }
        if (fill == Dropped)
            list.DropIndex_();
        if (fill == IndexedAtOnce)
            list.IndexNow_();
        const auto check = [&](const char* step) {
            std::vector<int> listed;
            for (auto walk = list.GetFirst(); walk.IsValid(); ++walk)
                listed.push_back(walk.cref_At().value);
            ASSERT_EQ(listed, expected) << step;
            for (int key = 0; key <= length + 21; ++key) {
                vosk::HashListT<CollidingKey>::Iterator it;
                const bool held = std::find(expected.begin(), expected.end(), key) != expected.end();
                ASSERT_EQ(list.Find(CollidingKey{key}, it), held) << step << " " << key;
                if (held) {
                    ASSERT_EQ(it.cref_At().value, key) << step;
                }
            }
        };
        check("appended");
        // Every third element through its iterator, from the back, then every
        // fourth left by its key.
        for (int value = length - 1; value >= 0; value -= 3) {
            vosk::HashListT<CollidingKey>::Iterator it;
            ASSERT_TRUE(list.Find(CollidingKey{value}, it));
            EXPECT_TRUE(list.Remove(it));
            expected.erase(std::find(expected.begin(), expected.end(), value));
        }
        check("removed through iterators");
        for (std::size_t i = 0; i < expected.size(); i += 3) {
            EXPECT_TRUE(list.Remove(CollidingKey{expected[i]}));
            expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(i));
        }
        EXPECT_FALSE(list.Remove(CollidingKey{length}));
        check("removed by keys");
        if (!expected.empty()) {
            EXPECT_FALSE(list.AddTail(CollidingKey{expected.front()}));
            std::rotate(expected.begin(), expected.begin() + 1, expected.end());
        }
        for (int value = length; value < length + 20; ++value) {
            EXPECT_TRUE(list.AddTail(CollidingKey{value}));
            expected.push_back(value);
        }
        check("grown");
        while (!expected.empty()) {
            EXPECT_TRUE(list.Remove(list.GetLast()));
            expected.pop_back();
        }
        check("emptied");
        list.AddTailNew_(CollidingKey{3});
        expected.push_back(3);
        check("refilled");
        list.RemoveAll();
        expected.clear();
        check("cleared");
    }
}

TEST(HashListInserterT, AddMovesPresentValuesToTheEnd)
{
    HashList list = Make({"a", "b"});
    vosk::InserterT_<const Key&> handle{
        vosk::HashListInserterT<Key, vosk::HashTableTraits_Default<Key>>(&list)};
    handle.Add("a");
    handle.Add("c");
    EXPECT_EQ(handle.Count(), 3);
    EXPECT_EQ(Contents(list), (Texts{"b", "a", "c"}));
    handle.Empty();
    EXPECT_TRUE(list.IsEmpty());
    HashList never;
    const vosk::HashListInserterT<Key, vosk::HashTableTraits_Default<Key>> onNever(&never);
    EXPECT_EQ(onNever.Count(), 0);
}

using Map = vosk::HashMapT<Key, int>;

TEST(HashMapT, SetReplacesTheValueOfAnEqualKey)
{
    Map map;
    map.Set("a", 1);
    map.Set("a", 2);
    map.Set("A", 3); // case counts
    EXPECT_EQ(map.GetCount(), 2);
    EXPECT_EQ(map.Get(Key("a")), 2);
    EXPECT_EQ(map.Get(Key("A")), 3);
    EXPECT_EQ(map.Get(Key("b")), 0);
    EXPECT_FALSE(map.Contains(Key("b")));
    int value = 9;
    EXPECT_FALSE(map.Lookup(Key("b"), value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(map.Lookup(Key("A"), value));
    EXPECT_EQ(value, 3);

    vosk::HashMapT<int, std::string> names;
    names.Set(1, "one");
    EXPECT_EQ(names.Get(2), "");
    Map::Table::Item* item;
    EXPECT_TRUE(map.m_Table.Find(Key("a"), item)); // the pair table is reachable
}

TEST(HashMapT, IteratorsVisitEveryPairOrKeyOnce)
{
    Map map;
    for (int i = 0; i < 20; ++i)
        map.Set(std::to_string(i), i * i);
    vosk::HashMapIteratorT<Key, int> pairs(&map);
    std::map<std::string, int> seen;
    for (; !pairs.AtEnd(); pairs.Next())
        seen.emplace(pairs.cref_At().first.text, pairs.c_At().second);
    EXPECT_EQ(seen.size(), 20u);
    for (const auto& [key, square] : seen)
        EXPECT_EQ(square, std::stoi(key) * std::stoi(key));
    EXPECT_EQ(RaisedText([&] { pairs.c_At(); }), AssertionText("m_pItem != 0", "vosk_HashTables", 100));

    vosk::IteratorT_<Key> keys{vosk::HashMapKeyIteratorT<Key, int>(&map)};
    Texts texts;
    while (keys.HasCurrent())
        texts.push_back(keys.GetNext().text);
    EXPECT_EQ(texts.size(), 20u);
    pairs.Reset();
    EXPECT_EQ(pairs.cref_At().first.text, texts.front()); // both in the table's order
}

TEST(HashBag, CountsOccurrencesAndWalksThemTogether)
{
    vosk::HashBag<Key> bag;
    EXPECT_EQ(bag.Add("x"), 1);
    EXPECT_EQ(bag.Add("y"), 1);
    EXPECT_EQ(bag.Add("x"), 2);
    EXPECT_EQ(bag.GetCount(), 3);
    Texts walk;
    for (const Key& key : Walk(bag.GetFirst()))
        walk.push_back(key.text);
    EXPECT_TRUE(walk == (Texts{"x", "x", "y"}) || walk == (Texts{"y", "x", "x"}))
        << walk[0] << walk[1] << walk[2];

    vosk::HashBag<Key> copy(bag);
    auto& sameCopy = copy; // assigning to itself
    copy = sameCopy;
    EXPECT_EQ(copy.GetCount(), 3);
    EXPECT_EQ(copy.GetOccurrences(Key("x")), 2);

    EXPECT_EQ(bag.Remove(Key("x")), 1);
    EXPECT_EQ(bag.Remove(Key("x")), 0);
    EXPECT_EQ(bag.Remove(Key("x")), 0); // absent now: nothing changes
    EXPECT_EQ(bag.GetCount(), 1);
    EXPECT_EQ(copy.GetCount(), 3);

    vosk::HashBag<Key>::Iterator it = bag.GetFirst();
    EXPECT_TRUE(it.AtLast());
    it.Next();
    EXPECT_TRUE(it.AtEnd());
    EXPECT_EQ(RaisedText([&] { it.Next(); }), AssertionText("!m_Iterator.AtEnd()", "vosk_HashBags", 50));
    EXPECT_TRUE(vosk::HashBag<Key>().GetFirst().AtEnd());
}

using Ordered = vosk::OrderedMapT<KeyIC, std::string>;

std::vector<std::pair<std::string, std::string>> Pairs(const Ordered& map)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    for (vosk::OrderedMapIteratorT<KeyIC, std::string> it(&map); !it.AtEnd(); it.Next())
        pairs.emplace_back(it.cref_At().first.text, it.cref_At().second);
    return pairs;
}

TEST(OrderedMapT, KeepsTheOrderInWhichKeysWereLastSet)
{
    Ordered map;
    EXPECT_EQ(map.GetCount(), 0);
    map.Set("a", "1");
    map.Set("b", "2");
    map.Set("c", "3");
    map.Set("A", "4"); // an equal key under the traits: first spelling, new value, moved last
    using P = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(Pairs(map), (P{{"b", "2"}, {"c", "3"}, {"a", "4"}}));
    EXPECT_EQ(map.Get(KeyIC("C")), "3");

    vosk::OrderedMapIteratorT<KeyIC, std::string> absent(&map, map.Find(KeyIC("z")));
    EXPECT_TRUE(absent.AtEnd());
    vosk::OrderedMapIteratorT<KeyIC, std::string> found(&map, map.Find(KeyIC("c")));
    EXPECT_EQ(found.cref_At().second, "3");
    found.Next();
    EXPECT_TRUE(found.AtLast());

    vosk::IteratorT_<KeyIC> keys{vosk::OrderedMapKeyIteratorT<KeyIC, std::string>(&map)};
    Texts texts;
    while (keys.HasCurrent())
        texts.push_back(keys.GetNext().text);
    EXPECT_EQ(texts, (Texts{"b", "c", "a"}));
}

TEST(OrderedMapInserterT, SetsPairsAndEmptiesTheMapForEveryUser)
{
    Ordered map;
    vosk::OrderedMapInserterT<KeyIC, std::string> inserter(&map);
    vosk::InserterT_<const vosk::PairT<KeyIC, std::string>&> handle(inserter);
    EXPECT_EQ(handle.Count(), 0);
    handle.Add(vosk::PairT<KeyIC, std::string>("x", "1"));
    inserter.Add(vosk::PairT<KeyIC, std::string>("y", "2"));
    handle.Add(vosk::PairT<KeyIC, std::string>("X", "3"));
    using P = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(Pairs(map), (P{{"y", "2"}, {"x", "3"}}));
    handle.Empty();
    EXPECT_EQ(inserter.Count(), 0);
    EXPECT_TRUE(map.IsEmpty());
}

} // namespace
