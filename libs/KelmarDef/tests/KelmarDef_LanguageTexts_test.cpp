#include <KelmarDef_LanguageTexts.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

using KelmarDef::LanguageTexts;

namespace {

using String = LanguageTexts::String;
using Listing = std::vector<std::pair<unsigned long, std::u16string>>;

std::u16string Wide(const String& text)
{
    return std::u16string(text.c_str(), static_cast<std::size_t>(text.Length()));
}

// A text that names its language.
std::u16string Text(unsigned long lcid)
{
    const std::string digits = std::to_string(lcid);
    return u"T" + std::u16string(digits.begin(), digits.end());
}

Listing Listed(const LanguageTexts& texts)
{
    Listing items;
    for (const auto& [lcid, text] : texts)
        items.emplace_back(lcid, std::u16string(text.c_str(), static_cast<std::size_t>(text.Length())));
    return items;
}

// Random settings, replacements and removals (an empty text) over a few languages, so
// that the store goes from none to one to several texts and back again: after every
// step it answers, counts and lists in ascending order what a map of the same
// settings holds. Texts are given in turn to be shared and to be kept: the caller's
// shared text stays as it was.
TEST(LanguageTexts, AnswersAsAnOrderedMapOverSettingsAndRemovals)
{
    const unsigned long languages[] = {0, 0x407, 0x409, 0x40C, 0x410, 0x816};
    LanguageTexts texts;
    std::map<unsigned long, std::u16string> expected;
    std::mt19937 random(11);
    for (int step = 0; step < 20000; ++step) {
        const unsigned long lcid = languages[random() % std::size(languages)];
        const bool remove = random() % 3 == 0;
        const std::u16string text = remove ? std::u16string() : u"T" + std::u16string(random() % 9, u'x');
        if (step % 2 == 0) {
            const String shared(text.c_str());
            texts.Set(lcid, shared);
            ASSERT_EQ(text, std::u16string(shared.c_str(), static_cast<std::size_t>(shared.Length())))
                << step;
        } else {
            texts.Set(lcid, String(text.c_str()));
        }
        if (remove)
            expected.erase(lcid);
        else
            expected[lcid] = text;

        ASSERT_EQ(static_cast<int>(expected.size()), texts.Count()) << step;
        ASSERT_EQ(expected.empty(), texts.IsEmpty()) << step;
        ASSERT_EQ(Listing(expected.begin(), expected.end()), Listed(texts)) << step;
        for (const unsigned long language : languages) {
            const auto it = expected.find(language);
            const String* found = texts.Find(language);
            ASSERT_EQ(it != expected.end(), found != nullptr) << step;
            const String got = texts.Get(language);
            ASSERT_EQ(it == expected.end() ? std::u16string() : it->second,
                      std::u16string(got.c_str(), static_cast<std::size_t>(got.Length())))
                << step;
        }
    }
}

TEST(LanguageTexts, KeepsACopyThatLaterStoresLeaveAlone)
{
    LanguageTexts texts;
    texts.Set(0x409, String(u"Title"));
    LanguageTexts copy = texts;
    texts.Set(0x407, String(u"Titel"));
    texts.Set(0x409, String());
    EXPECT_EQ((Listing{{0x409, u"Title"}}), Listed(copy));
    EXPECT_EQ((Listing{{0x407, u"Titel"}}), Listed(texts));
}

} // namespace

namespace {

// The languages a test sets, the largest one that an unsigned long holds among them.
constexpr unsigned long kLast = ~0UL;

// A language set to a text of its own, or removed by an empty text.
struct Step
{
    unsigned long lcid;
    bool set = true;
};

LanguageTexts Made(const std::vector<Step>& steps)
{
    LanguageTexts texts;
    for (const Step& step : steps)
        texts.Set(step.lcid, step.set ? String(Text(step.lcid).c_str()) : String());
    return texts;
}

} // namespace

// Removing each held text in turn, by an empty text, out of lists of one to five made
// in several orders, the largest language among them; setting a held language again
// replaces its text in place.
TEST(LanguageTexts, KeepsAscendingOrderOverRemovalsAtEveryPlaceAndRepeatedSettings)
{
    const std::vector<unsigned long> languages = {0x407, 0x409, 0x40C, 0x816, kLast};
    for (std::size_t n = 1; n <= languages.size(); ++n) {
        std::vector<unsigned long> order(languages.begin(), languages.begin() + static_cast<long>(n));
        for (const bool reversed : {false, true}) {
            if (reversed)
                std::reverse(order.begin(), order.end());
            for (std::size_t removed = 0; removed < n; ++removed) {
                LanguageTexts texts;
                for (const unsigned long lcid : order)
                    texts.Set(lcid, String(Text(lcid).c_str()));
                texts.Set(order[removed], String(u"again"));
                ASSERT_EQ(u"again", Wide(texts.Get(order[removed])));
                texts.Set(order[removed], String());

                Listing expected;
                for (std::size_t i = 0; i < n; ++i) {
                    if (languages[i] != order[removed])
                        expected.emplace_back(languages[i], Text(languages[i]));
                }
                ASSERT_EQ(expected, Listed(texts)) << n << " " << reversed << " " << removed;
                ASSERT_EQ(nullptr, texts.Find(order[removed]));
                ASSERT_EQ(static_cast<int>(n - 1), texts.Count());
            }
        }
    }
}

// Every form the texts can take (none, one inline, a block holding none, one or
// several, the largest language alone) copied and moved into a new holder and over
// a holder of every form: each gets the source's texts, a moved-from holder is left
// empty and usable, and a copy goes its own way after.
TEST(LanguageTexts, CopiesAndMovesOfEveryFormHoldTheSameTexts)
{
    const std::vector<std::pair<const char*, std::vector<Step>>> forms = {
        {"none", {}},
        {"one", {{0x409}}},
        {"one removed", {{0x409}, {0x409, false}}},
        {"two", {{0x409}, {0x407}}},
        {"two less one", {{0x409}, {0x407}, {0x409, false}}},
        {"two less both", {{0x409}, {0x407}, {0x409, false}, {0x407, false}}},
        {"five", {{0x816}, {0x409}, {0x40C}, {0x407}, {0x410}}},
        {"largest alone", {{kLast}}},
        {"largest and one", {{0x409}, {kLast}}},
    };
    for (const auto& [name, steps] : forms) {
        SCOPED_TRACE(name);
        const LanguageTexts source = Made(steps);
        const Listing held = Listed(source);

        LanguageTexts copy(source);
        EXPECT_EQ(held, Listed(copy));
        copy.Set(0x401, String(u"own"));
        copy.Set(0x409, String());
        EXPECT_EQ(held, Listed(source));

        LanguageTexts from = Made(steps);
        LanguageTexts moved(std::move(from));
        EXPECT_EQ(held, Listed(moved));
        EXPECT_TRUE(from.IsEmpty());
        from.Set(0x407, String(u"again"));
        EXPECT_EQ((Listing{{0x407, u"again"}}), Listed(from));

        for (const auto& [otherName, otherSteps] : forms) {
            SCOPED_TRACE(otherName);
            LanguageTexts assigned = Made(otherSteps);
            assigned = source;
            EXPECT_EQ(held, Listed(assigned));

            LanguageTexts moveAssigned = Made(otherSteps);
            LanguageTexts taken = Made(steps);
            moveAssigned = std::move(taken);
            EXPECT_EQ(held, Listed(moveAssigned));
            EXPECT_TRUE(taken.IsEmpty());
        }

        LanguageTexts self = Made(steps);
        self = *&self;
        EXPECT_EQ(held, Listed(self));
    }
}
