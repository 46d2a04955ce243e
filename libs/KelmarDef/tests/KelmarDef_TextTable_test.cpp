#include "model/KelmarDef_TextTable.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>

using KelmarDef::TextTableT;

namespace {

// Random insertions and removals over few keys, so that runs wrap around the end of
// the slots and removals shift entries whose home lies before, at and after the gap:
// every answer is the one of a map of the same operations.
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
        switch (random() % 4) {
        case 0:
        case 1:
            EXPECT_EQ(expected.emplace(key, value).second, table.Insert(key, value)) << step;
            break;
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

} // namespace
