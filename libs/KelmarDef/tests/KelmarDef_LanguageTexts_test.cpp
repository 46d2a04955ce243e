#include <KelmarDef_LanguageTexts.h>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

using KelmarDef::LanguageTexts;

namespace {

using String = LanguageTexts::String;
using Listing = std::vector<std::pair<unsigned long, std::u16string>>;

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
