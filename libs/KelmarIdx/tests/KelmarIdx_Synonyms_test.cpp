/*
 * Tests the in-memory synonym set: how rings and words are added, found, copied, removed and bound
 * again. Words and ring IDs are matched regardless of case and must be unique within one set, and
 * a refused change has to leave set and ring as they were. Two tests go through fixed examples.
 * The third makes random changes to a set and to a plain map side by side, then compares them
 * after each step, so that the set's counts, its look-ups and the links from word to ring are held
 * to one another.
 */
#include <KelmarIdx_Synonyms.h>

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace KelmarIdx;
using KelmarTest::Narrow;
using KelmarTest::Wide;
using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;

namespace {

// Sorting lets a test name the expected words without relying on the order of the ring.
std::vector<std::string> Sorted(const vosk::ArrayT<StringW>& values)
{
    std::vector<std::string> out;
    for (int i = 0; i < values.Count(); ++i)
        out.push_back(Narrow(StringA(values[i])));
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(KelmarIdxSynonyms, DuplicatesAndErrors)
{
    SynonymSet set(false);
    const SynonymRingPtr r1 = set.CreateSynonymRing(u"R1");
    const SynonymRingPtr r2 = set.CreateSynonymRing(u"R2");
    r1->AddSynonym(u"Paris");
    // The word is refused both in its own ring and in a second ring of the set. The message gives
    // the new spelling, PARIS, and the ring that holds the word already.
    EXPECT_EQ(KelmarTest::RaisedText([&] { r1->AddSynonym(u"PARIS"); }),
              "Cannot add synonym word 'PARIS' as it's already present in synonym ring with ID 'R1'");
    EXPECT_EQ(KelmarTest::RaisedText([&] { r2->AddSynonym(u"PARIS"); }),
              "Cannot add synonym word 'PARIS' as it's already present in synonym ring with ID 'R1'");
    // Both counts stay at 1 after two refused additions.
    EXPECT_EQ(r1->GetSynonymCount(), 1);
    EXPECT_EQ(set.GetSynonymCount(), 1);

    // Uniqueness ends at the border of a set: another set and a ring bound to no set both accept
    // PARIS. The loose ring is used again below, where binding it has to fail.
    SynonymSet other(false);
    other.CreateSynonymRing(u"X")->AddSynonym(u"PARIS");
    SynonymRingPtr loose(new SynonymRing(u"L", nullptr, false));
    loose->AddSynonym(u"PARIS");
    EXPECT_EQ(loose->GetSynonymCount(), 1);

    EXPECT_EQ(KelmarTest::RaisedText([&] { set.CreateSynonymRing(u"r1"); }),
              "Dynamic synonym ring with ID r1 already exists");
    EXPECT_EQ(set.GetRingCount(), 2);
    // Ring X exists in the other set, which does not help here.
    EXPECT_EQ(KelmarTest::RaisedText([&] { set.AddSynonym(u"x", u"X"); }),
              "Synonym ring with ID X does not exist");
    set.AddSynonym(u"", u"X"); // an empty word does nothing
    vosk::ArrayT<StringW> values;
    // The leftover entry shows that the array is emptied even when the call raises.
    values.Add(u"stale");
    EXPECT_EQ(KelmarTest::RaisedText([&] { set.GetSynonymsForRing(u"X", values); }),
              "Ring with ID=\"X\" does not exist in synonym set.");
    EXPECT_EQ(values.Count(), 0);

    // A ring with a used ID, or holding a used value, is refused whole.
    SynonymRingPtr sameId(new SynonymRing(u"r2", nullptr, false));
    EXPECT_EQ(KelmarTest::RaisedText([&] { set.AddSynonymRing(sameId); }),
              "Dynamic synonym ring with ID r2 already exists");
    EXPECT_EQ(sameId->GetSynonymSet(), nullptr);
    // The ring's ID, L, is free, so it is the word inside that stops the binding. Afterwards the
    // ring has no set, and the set still counts 2 rings and 1 word.
    EXPECT_EQ(KelmarTest::RaisedText([&] { set.AddSynonymRing(loose); }),
              "Cannot add synonym word 'PARIS' as it's already present in synonym ring with ID 'R1'");
    EXPECT_EQ(loose->GetSynonymSet(), nullptr);
    EXPECT_EQ(set.GetRingCount(), 2);
    EXPECT_EQ(set.GetSynonymCount(), 1);
    // Z is not in use, so the refusal comes from the ring being bound to a set and not from a
    // clash of IDs.
    EXPECT_NE(KelmarTest::RaisedText([&] { r1->SetID(u"Z"); }), "<nothing raised>");
}

TEST(KelmarIdxSynonyms, LookUps)
{
    SynonymSet set(true);
    set.SetName(u"Orte");
    const SynonymRingPtr ring = set.CreateSynonymRing(u"abc");
    ring->AddSynonym(u"Paris");
    ring->AddSynonym(u"Lutetia");
    set.CreateSynonymRing(u"R2")->AddSynonym(u"Rom");

    vosk::ArrayT<StringW> values;
    // The answer holds all words of the ring, the one asked for included, in their stored
    // spelling.
    EXPECT_TRUE(set.FindSynonymsForWord(u"paris", values));
    EXPECT_EQ(Sorted(values), (std::vector<std::string>{"Lutetia", "Paris"}));
    // A miss also empties the array, which still held the two words from the call before.
    EXPECT_FALSE(set.FindSynonymsForWord(u"London", values));
    EXPECT_EQ(values.Count(), 0);

    SynonymRingPtr found;
    EXPECT_TRUE(set.FindRingByID(u"ABC", found));
    // The pointers are compared: the look-up hands out the ring itself, not a copy.
    EXPECT_EQ(found.Get(), ring.Get());
    // The result is 1 for a match, unlike a three-way comparison, where equality gives 0.
    EXPECT_EQ(ring->CompareID(Textura::LightStringT<char16_t>(u"ABC")), 1);
    EXPECT_TRUE(set.FindRingBySynonym(u"LUTETIA", found));
    EXPECT_EQ(found.Get(), ring.Get());

    SynonymSet copy(false);
    copy.SetName(u"Kopie");
    copy.CreateSynonymRing(u"old")->AddSynonym(u"x");
    // Copy replaces the rings but leaves the name alone: the ring "old" goes, and 2 rings with 2 +
    // 1 = 3 words arrive.
    copy.Copy(set);
    EXPECT_EQ(Wide(copy.GetName()), u"Kopie");
    EXPECT_EQ(copy.GetRingCount(), 2);
    EXPECT_EQ(copy.GetSynonymCount(), 3);
    EXPECT_FALSE(copy.FindRingByID(u"old", found));

    // Removing the ring takes its two words out of the set's look-ups, 3 - 2 = 1, but not out of
    // the ring. The pointer held here keeps the ring alive, now without a set.
    set.RemoveSynonymRing(u"ABC");
    EXPECT_FALSE(set.FindRingByID(u"abc", found));
    EXPECT_FALSE(set.FindRingBySynonym(u"Paris", found));
    EXPECT_EQ(set.GetSynonymCount(), 1);
    EXPECT_EQ(ring->GetSynonymSet(), nullptr);
    EXPECT_EQ(ring->GetSynonymCount(), 2);

    // A word outliving its ring answers no ring.
    SynonymWordPtrC word;
    {
        // The ring goes out of scope at the closing brace while the word is still held outside, so
        // the word's link to its ring must not keep pointing at it.
        SynonymRingPtr temporary(new SynonymRing(u"T", nullptr, false));
        temporary->AddSynonym(u"w");
        temporary->Find(u"W", word);
        EXPECT_FALSE(word->GetRing().IsNull());
    }
    EXPECT_TRUE(word->GetRing().IsNull());
}

// Random changes against a model of folded word -> ring ID, with the invariants
// checked after every step.
TEST(KelmarIdxSynonyms, RandomisedModel)
{
    // The fixed seed repeats the same steps on each run, so a step number in a failure can be
    // reached again.
    std::mt19937 random(17);
    // The 12 spellings fold to 8 words and the 5 IDs to 4, few enough for clashes to come up
    // often.
    const std::vector<std::u16string> words = {u"Paris", u"paris", u"Rom",  u"ROM",  u"Köln", u"KÖLN",
                                               u"Wien",  u"Bern",  u"bern", u"Graz", u"Linz", u"Ulm"};
    const std::vector<std::u16string> ids = {u"A", u"a", u"B", u"C", u"d"};
    // Folds with the library's own function, so the test checks the set's bookkeeping and not the
    // folding rules.
    auto fold = [](const std::u16string& s) {
        StringW k(s.c_str());
        Textura::MakeFolded(k.str(), k.Length());
        return Wide(k);
    };
    SynonymSet set(false);
    std::map<std::u16string, std::u16string> model; // folded word -> folded ring id
    // Kept beside the model because a ring without words leaves no trace in the map.
    std::set<std::u16string> ringIds;               // folded
    for (int step = 0; step < 400; ++step) {
        const std::u16string word = words[random() % words.size()];
        const std::u16string id = ids[random() % ids.size()];
        switch (random() % 5) {
        case 0: // create a ring
            if (ringIds.count(fold(id))) {
                EXPECT_NE(KelmarTest::RaisedText([&] { set.CreateSynonymRing(StringW(id.c_str())); }), "");
            } else {
                set.CreateSynonymRing(StringW(id.c_str()));
                ringIds.insert(fold(id));
            }
            break;
        case 1: // add a word
        case 2:
            if (!ringIds.count(fold(id)))
                break;
            // The word may sit in this ring or in another; either way the model stays unchanged,
            // and the checks below show whether the set did too.
            if (model.count(fold(word))) {
                KelmarTest::RaisedText([&] { set.AddSynonym(StringW(word.c_str()), StringW(id.c_str())); });
            } else {
                set.AddSynonym(StringW(word.c_str()), StringW(id.c_str()));
                model[fold(word)] = fold(id);
            }
            break;
        case 3: // remove a word
            // Called without asking first whether the word is there: removing an absent word has
            // to be harmless, as erasing an absent key is in the map.
            set.RemoveSynonym(StringW(word.c_str()));
            model.erase(fold(word));
            break;
        case 4: { // remove a ring, or clone it back in
            SynonymRingPtr ring;
            if (set.FindRingByID(StringW(id.c_str()), ring)) {
                set.RemoveSynonymRing(StringW(id.c_str()));
                ringIds.erase(fold(id));
                // Erasing from a map invalidates the iterator to that entry, so the loop goes on
                // from the one erase returns.
                for (auto it = model.begin(); it != model.end();)
                    it = it->second == fold(id) ? model.erase(it) : std::next(it);
                // The removed ring kept its words, so adding it again must bring them all back.
                // The model is refilled from the ring itself, under the same folded ID.
                if (random() % 2) { // bind it again whole
                    set.AddSynonymRing(ring);
                    ringIds.insert(fold(id));
                    vosk::ArrayT<StringW> values;
                    ring->GetSynonyms(values);
                    for (int i = 0; i < values.Count(); ++i)
                        model[fold(Wide(values[i]))] = fold(id);
                }
            }
            break;
        }
        }
        // Invariants: counts, every model word found in its ring, every ring bound here.
        ASSERT_EQ(set.GetSynonymCount(), static_cast<int>(model.size())) << step;
        ASSERT_EQ(set.GetRingCount(), static_cast<int>(ringIds.size())) << step;
        // The words summed over the rings must agree with the set's own count, which would differ
        // if a word were left in one place and dropped from the other.
        int total = 0;
        vosk::ArrayT<SynonymRingPtr> rings;
        set.GetRings(rings);
        for (int i = 0; i < rings.Count(); ++i) {
            ASSERT_EQ(rings[i]->GetSynonymSet(), &set);
            total += rings[i]->GetSynonymCount();
        }
        ASSERT_EQ(total, static_cast<int>(model.size()));
        for (const auto& [folded, ringId] : model) {
            SynonymRingPtr ring;
            ASSERT_TRUE(set.FindRingBySynonym(StringW(folded.c_str()), ring));
            ASSERT_EQ(fold(Wide(ring->GetID())), ringId);
            SynonymWordPtr word;
            ASSERT_TRUE(set.FindWordByValue(StringW(folded.c_str()), word));
            // The way back from word to ring must end at the same object that the look-up by word
            // found.
            ASSERT_EQ(word->GetRing().Get(), ring.Get());
        }
    }
}
