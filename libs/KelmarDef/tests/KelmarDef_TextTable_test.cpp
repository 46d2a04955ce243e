#include "model/KelmarDef_TextTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

using KelmarDef::TextTableT;

namespace {

// Random insertions and removals (by key, by key and object, by object alone) over
// few keys, so that runs wrap around the end of the slots and removals shift entries
// whose home lies before, at and after the gap: every answer is the one of a map of
// the same operations.
TEST(TextTable, AnswersAsAMapOverInsertionsAndRemovals)
{
    int objects[64] = {};
    TextTableT<const int*> table;
    std::unordered_map<std::u16string, const int*> expected;
    std::mt19937 random(7);
    for (int step = 0; step < 40000; ++step) {
        const int k = static_cast<int>(random() % 64);
        const std::u16string key = k % 3 ? u"K" + std::u16string(k % 7 + 1, u'a' + k % 26) + char16_t(k)
                                         : std::u16string(20, char16_t(u'A' + k)); // longer than inline
        const int* value = &objects[random() % 64];
        switch (random() % 5) {
        case 0:
        case 1:
            EXPECT_EQ(expected.emplace(key, value).second, table.Insert(key, value)) << step;
            break;
        case 4: {
            // The entry holding the object goes under whatever key, when one key holds it.
            int holders = 0;
            auto held = expected.end();
            for (auto it = expected.begin(); it != expected.end(); ++it) {
                if (it->second == value) {
                    ++holders;
                    held = it;
                }
            }
            if (holders > 1)
                break;
            if (holders == 1)
                expected.erase(held);
            EXPECT_EQ(holders == 1, table.EraseValue(value)) << step;
            break;
        }
        case 2: {
            // Only the entry holding the object goes.
            const auto it = expected.find(key);
            const bool holds = it != expected.end() && it->second == value;
            if (holds)
                expected.erase(it);
            EXPECT_EQ(holds, table.Erase(key, value)) << step;
            break;
        }
        default: {
            const bool held = expected.erase(key) > 0;
            EXPECT_EQ(held, table.Erase(key)) << step;
            break;
        }
        }
        ASSERT_EQ(expected.size(), table.Size()) << step;
        // Room made now and then, for fewer keys than are held too: no answer changes.
        if (step % 1013 == 0)
            table.Reserve(std::max<std::size_t>(table.Size() + static_cast<std::size_t>(step % 50), 10) - 10);
        if (step % 97 == 0) {
            for (const auto& [held, v] : expected) {
                const int* const* found = table.Find(held);
                ASSERT_TRUE(found) << step;
                EXPECT_EQ(v, *found) << step;
            }
        }
    }
    for (int k = 0; k < 64; ++k)
        EXPECT_EQ(nullptr, table.Find(u"absent" + std::u16string(1, char16_t(k))));
    table.Clear();
    EXPECT_EQ(0u, table.Size());
    EXPECT_EQ(nullptr, table.Find(expected.empty() ? u"x" : expected.begin()->first));
}

// Room made for a run of keys before they enter (as a reader does for a segment's
// fields), short and long ones, over an empty table and over one that holds keys: every
// key is found with its value, as in a table grown one key at a time.
TEST(TextTable, RoomMadeBeforeARunAnswersAsGrowingOneByOne)
{
    int objects[600] = {};
    for (const std::size_t held : {0, 1, 11, 12, 40}) {
        for (const std::size_t run : {0, 1, 12, 13, 47, 100, 560}) {
            TextTableT<const int*, 2> reserved;
            TextTableT<const int*, 2> grown;
            std::vector<std::u16string> keys;
            for (std::size_t i = 0; i < held + run; ++i)
                keys.push_back(i % 3 ? u"T" + std::u16string(1, char16_t(u'A' + i % 26)) + char16_t(u'0' + i)
                                     : std::u16string(12, char16_t(u'a' + i % 26)) + char16_t(i)); // long
            for (std::size_t i = 0; i < keys.size(); ++i) {
                if (i == held)
                    reserved.Reserve(reserved.Size() + run);
                const std::size_t hash = TextTableT<const int*, 2>::Hash(keys[i]);
                reserved.InsertEverywhere(keys[i], hash, &objects[i]);
                grown.InsertEverywhere(keys[i], hash, &objects[i]);
            }
            ASSERT_EQ(grown.Size(), reserved.Size()) << held << "+" << run;
            for (std::size_t i = 0; i < keys.size(); ++i) {
                for (std::size_t t = 0; t < 2; ++t) {
                    const int* const* found =
                        reserved.Find(keys[i], TextTableT<const int*, 2>::Hash(keys[i]), t);
                    ASSERT_TRUE(found) << held << "+" << run << " key " << i;
                    EXPECT_EQ(&objects[i], *found);
                }
            }
            EXPECT_EQ(nullptr, reserved.Find(u"absent"));
        }
    }
}

// Keys of every length from none to past two hash rounds, each beside the keys that
// differ from it in one unit (a letter, or a unit with both bytes set): a short key is
// hashed and compared a word at a time, the words overlapping for a length that is not
// a multiple, so a unit that neither word reads, or one read at the wrong place, makes
// two of these keys one. Each is found through views at every alignment of a longer
// text, and stays found while its neighbours leave.
TEST(TextTable, TellsApartKeysThatDifferInOneUnitAtAnyLengthAndAlignment)
{
    using Table = TextTableT<const int*>;
    for (std::size_t length = 0; length <= 36; ++length) {
        std::vector<std::u16string> keys{std::u16string(length, u'k')};
        for (std::size_t at = 0; at < length; ++at) {
            for (const char16_t unit : {u'K', char16_t(0xd76b)}) {
                keys.push_back(keys[0]);
                keys.back()[at] = unit;
            }
        }
        std::vector<int> objects(keys.size());
        Table table;
        for (std::size_t i = 0; i < keys.size(); ++i)
            ASSERT_TRUE(table.Insert(keys[i], &objects[i])) << length << " key " << i;
        ASSERT_EQ(keys.size(), table.Size()) << length;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            for (std::size_t offset = 0; offset < 4; ++offset) {
                const std::u16string text = std::u16string(offset, u'x') + keys[i] + u"yyyy";
                const std::u16string_view view(text.data() + offset, keys[i].size());
                ASSERT_EQ(Table::Hash(keys[i]), Table::Hash(view)) << length << " key " << i;
                const int* const* found = table.Find(view);
                ASSERT_TRUE(found) << length << " key " << i << " offset " << offset;
                EXPECT_EQ(&objects[i], *found);
            }
        }
        for (std::size_t i = 1; i < keys.size(); i += 2)
            ASSERT_TRUE(table.Erase(keys[i])) << length << " key " << i;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const int* const* found = table.Find(keys[i]);
            if (i % 2) {
                EXPECT_EQ(nullptr, found) << length << " key " << i;
                continue;
            }
            ASSERT_TRUE(found) << length << " key " << i;
            EXPECT_EQ(&objects[i], *found);
        }
    }
}

// A value that counts its deaths and checks, as it dies, that its table already holds
// nothing (a table's values may die with the table in use).
class Watcher
{
public:
    Watcher() = default;
    Watcher(const TextTableT<Watcher>* table, std::u16string key, int* deaths)
        : m_pTable(table), m_Key(std::move(key)), m_pDeaths(deaths)
    {}
    Watcher(Watcher&& other) noexcept { Swap(other); }
    Watcher& operator=(Watcher&& other) noexcept
    {
        Swap(other);
        return *this;
    }
    ~Watcher()
    {
        if (!m_pTable)
            return;
        EXPECT_EQ(0u, m_pTable->Size());
        EXPECT_EQ(nullptr, m_pTable->Find(m_Key));
        ++*m_pDeaths;
    }
    explicit operator bool() const { return m_pTable != nullptr; }
    void Swap(Watcher& other) noexcept
    {
        std::swap(m_pTable, other.m_pTable);
        m_Key.swap(other.m_Key);
        std::swap(m_pDeaths, other.m_pDeaths);
    }
    const void* Get() const { return this; }
    const std::u16string& Key() const { return m_Key; }

private:
    const TextTableT<Watcher>* m_pTable = nullptr;
    std::u16string m_Key;
    int* m_pDeaths = nullptr;
};

// A cleared table keeps its slots, a released one gives them back: either is empty
// before the values it held die, and refilled with other keys, fewer or more than
// before, it answers as a map of them.
TEST(TextTable, ClearedTableIsEmptyBeforeItsValuesDieAndRefillsAsAMap)
{
    for (const auto empty : {&TextTableT<Watcher>::Clear, &TextTableT<Watcher>::Release}) {
        TextTableT<Watcher> table;
        int deaths = 0;
        std::vector<std::u16string> before;
        char16_t round = u'a';
        for (const int count : {300, 40, 700, 1}) {
            ++round;
            std::vector<std::u16string> keys;
            for (int i = 0; i < count; ++i) {
                // Short keys and keys longer than a string's inline buffer, new each round.
                keys.push_back(i % 3 ? u"T" + std::u16string(1 + i % 5, round) + char16_t(i)
                                     : std::u16string(20, round) + char16_t(i));
                ASSERT_TRUE(table.Insert(keys.back(), Watcher(&table, keys.back(), &deaths)));
            }
            ASSERT_EQ(keys.size(), table.Size());
            for (const auto& key : keys) {
                const Watcher* found = table.Find(key);
                ASSERT_TRUE(found);
                EXPECT_EQ(key, found->Key());
            }
            for (const auto& key : before)
                EXPECT_EQ(nullptr, table.Find(key));
            const int dead = deaths;
            (table.*empty)();
            EXPECT_EQ(dead + count, deaths);
            EXPECT_EQ(0u, table.Size());
            before = keys;
        }
    }
}

// A value whose end enters a key into the table that is clearing it: that key stays,
// alone.
TEST(TextTable, AKeyEnteredWhileTheTableClearsStays)
{
    struct Refiller
    {
        TextTableT<Refiller>* table = nullptr;
        bool held = false; // a value that was entered (a moved-from one is not)
        Refiller() = default;
        Refiller(TextTableT<Refiller>* t, bool h) : table(t), held(h) {}
        Refiller(Refiller&& other) noexcept { Swap(other); }
        Refiller& operator=(Refiller&& other) noexcept
        {
            Swap(other);
            return *this;
        }
        ~Refiller()
        {
            if (table && !table->Find(u"late"))
                table->Insert(u"late", Refiller(nullptr, true));
        }
        explicit operator bool() const { return held; }
        void Swap(Refiller& other) noexcept
        {
            std::swap(table, other.table);
            std::swap(held, other.held);
        }
        const void* Get() const { return this; }
    };
    TextTableT<Refiller> table;
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(table.Insert(u"k" + std::u16string(1, char16_t(0x100 + i)), Refiller(&table, true)));
    table.Clear();
    EXPECT_EQ(1u, table.Size());
    EXPECT_NE(nullptr, table.Find(u"late"));
    EXPECT_EQ(nullptr, table.Find(u"k" + std::u16string(1, char16_t(0x100))));
}

// Two tables over one set of keys: each answers as a map of its own operations, and
// a key entered everywhere at once counts as entered into each table that lacked it.
// A slot stays while either table holds its key, so removals from one table must
// leave the other's entries reachable.
TEST(TextTable, TwoTablesOverOneKeySetAnswerAsTwoMaps)
{
    int objects[16] = {};
    TextTableT<const int*, 2> table;
    std::unordered_map<std::u16string, const int*> expected[2];
    std::mt19937 random(11);
    for (int step = 0; step < 40000; ++step) {
        const int k = static_cast<int>(random() % 48);
        const std::u16string key = k % 4 ? u"F" + std::u16string(k % 5 + 1, u'a' + k % 26) + char16_t(k)
                                         : std::u16string(18, char16_t(u'A' + k)); // longer than inline
        const std::size_t hash = TextTableT<const int*, 2>::Hash(key);
        const std::size_t which = random() % 2;
        const int* value = &objects[random() % 16];
        switch (random() % 5) {
        case 0:
        case 1:
            EXPECT_EQ(expected[which].emplace(key, value).second, table.Insert(key, hash, value, which))
                << step;
            break;
        case 2:
            expected[0].emplace(key, value);
            expected[1].emplace(key, value);
            table.InsertEverywhere(key, hash, value);
            break;
        case 3: {
            const auto it = expected[which].find(key);
            const bool holds = it != expected[which].end() && it->second == value;
            if (holds)
                expected[which].erase(it);
            EXPECT_EQ(holds, table.Erase(key, value, which)) << step;
            break;
        }
        default: {
            const bool held = expected[which].erase(key) > 0;
            EXPECT_EQ(held, table.Erase(key, nullptr, which)) << step;
            break;
        }
        }
        if (step % 89 == 0) {
            std::size_t keys = expected[0].size();
            for (const auto& entry : expected[1])
                keys += expected[0].count(entry.first) ? 0 : 1;
            ASSERT_EQ(keys, table.Size()) << step;
            for (std::size_t t = 0; t < 2; ++t) {
                for (int probe = 0; probe < 48; ++probe) {
                    const std::u16string other =
                        probe % 4 ? u"F" + std::u16string(probe % 5 + 1, u'a' + probe % 26) + char16_t(probe)
                                  : std::u16string(18, char16_t(u'A' + probe));
                    const auto it = expected[t].find(other);
                    const int* const* found = table.Find(other, TextTableT<const int*, 2>::Hash(other), t);
                    ASSERT_EQ(it != expected[t].end(), found != nullptr) << step;
                    if (found) {
                        EXPECT_EQ(it->second, *found) << step;
                    }
                }
            }
        }
    }
}

} // namespace
