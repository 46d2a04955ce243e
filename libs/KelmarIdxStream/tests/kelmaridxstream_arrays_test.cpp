// The engine's array instances: the run-merge record order, the doc-pointer sort, the
// index-file-name inserter chain and the string-array members.
#include "elements/kelmaridxstream_arrays.h"

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/SmallStack.h>
#include <kelmar/testing/Text.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using KelmarIdxStream::DocPointer;
using KelmarIdxStream::DocPointerArray;
using KelmarIdxStream::ElementRef;
using KelmarIdxStream::ElementRefArray;
using KelmarIdxStream::ElementRefCompare;
using KelmarIdxStream::StringArray;
using String = Textura::StringT<char16_t>;
using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;

// A record of the run merge: four bytes that are not key, then the key.
struct Record
{
    // The filler is the same in all records, so two of them differ in key and run alone. The key
    // "ab" gives a record of 6 bytes.
    explicit Record(const std::string& key, int run = 0) : bytes("\xEE\xEE\xEE\xEE" + key), run(run) {}
    // The ref borrows the bytes. The record must outlive it and stay where it is: a short string
    // keeps its characters inside the object, so moving the record can move them too.
    ElementRef Ref() { return ElementRef{static_cast<std::int32_t>(bytes.size()), run, bytes.data()}; }
    std::string bytes;
    int run;
};

// The record size counts the four leading bytes, so a size of 6 leaves a key of 2. Zero bytes
// within the key are kept.
std::string KeyOf(const ElementRef& ref)
{
    return std::string(ref.m_pRecord + 4, static_cast<std::size_t>(ref.m_nRecordSize - 4));
}

std::vector<std::string> Keys(const ElementRefArray& refs)
{
    std::vector<std::string> keys;
    for (int i = 0; i < refs.Count(); ++i)
        keys.push_back(KeyOf(refs[i]));
    return keys;
}

// The sign is turned round from the usual: 1 means the probe is the greater and -1 that the
// element is. This is what makes the array run from the greatest key down to the smallest.
TEST(RunMergeArray, ComparesTheProbesKeyWithTheElementsAsUnsignedBytesAShorterPrefixFirst)
{
    // {element key, probe key, Compare(element, probe)}
    const std::tuple<std::string, std::string, int> cases[] = {
        {"b", "a", -1},
        {"a", "b", 1},
        {"ab", "ab", 0},
        {"abc", "ab", -1},
        {"ab", "abc", 1},
        {"", "", 0}, // records of 4 bytes
        {"\x7F", "\x80", 1},
        {"\x80", "\x7F", -1}, // unsigned, not signed, bytes
        {std::string("a\0b", 3), std::string("a\0a", 3), -1},
        // Keys of eight bytes and more: the first differing byte decides, wherever
        // it lies in its eight, and unsigned.
        {"abcdefghijklmnop", "abcdefghijklmnop", 0},
        {"abcdefghx", "abcdefghy", 1},
        {"abcdefghijklmnoq", "abcdefghijklmnop", -1},
        {"\001aaaaaa\002", "\002aaaaaa\001", 1},
        {"\002aaaaaa\001z", "\001aaaaaa\002a", -1},
        {"\200bcdefghij", "\001bcdefghij", -1},
        {"abcdefghijklmnopq", "abcdefghijklmnop", -1},
        {"abcdefgh", "abcdefghi", 1},
    };
    for (const auto& [elementKey, probeKey, expected] : cases) {
        // Named objects, because the refs handed to Compare point into their bytes.
        Record element(elementKey), probe(probeKey);
        EXPECT_EQ(ElementRefCompare().Compare(element.Ref(), probe.Ref()), expected)
            << "element " << elementKey << ", probe " << probeKey;
    }
}

// The two records with key "b" carry the runs 1 and 4, which is how the test tells where each of
// them went.
TEST(RunMergeArray, SortedInsertionKeepsKeysDescendingAndAnEqualProbeGoesInFront)
{
    Record b("b", 1), a("a", 2), c("c", 3), bAgain("b", 4);
    ElementRefArray refs;
    KelmarIdxStream::AddSorted(refs, b.Ref());
    EXPECT_EQ(Keys(refs), (std::vector<std::string>{"b"})); // into an empty array: position 0
    KelmarIdxStream::AddSorted(refs, a.Ref());
    EXPECT_EQ(Keys(refs), (std::vector<std::string>{"b", "a"})); // smaller than the one: position 1
    KelmarIdxStream::AddSorted(refs, c.Ref());
    EXPECT_EQ(Keys(refs), (std::vector<std::string>{"c", "b", "a"})); // greater: position 0
    KelmarIdxStream::AddSorted(refs, bAgain.Ref());
    EXPECT_EQ(Keys(refs), (std::vector<std::string>{"c", "b", "b", "a"}));
    // The equal probe stands in front, so the record already present is taken first.
    EXPECT_EQ(refs[1].m_nRun, 4);
    EXPECT_EQ(refs[2].m_nRun, 1);

    // The array now holds the runs 3, 4, 1, 2 from front to back. The smallest is taken from the
    // back, so they come out as 2, 1, 4, 3, the older of the two equal keys before the newer.
    EXPECT_EQ(KelmarIdxStream::TakeSmallest(refs).m_nRun, 2);
    EXPECT_EQ(KelmarIdxStream::TakeSmallest(refs).m_nRun, 1);
    EXPECT_EQ(KelmarIdxStream::TakeSmallest(refs).m_nRun, 4);
    EXPECT_EQ(KelmarIdxStream::TakeSmallest(refs).m_nRun, 3);
    // Four were added and four taken, so the array is empty here, and taking from it must raise
    // the assertion instead of reading before the first element.
    EXPECT_EQ(AssertedCondition(RaisedText([&] { KelmarIdxStream::TakeSmallest(refs); })), "m_nCount > 0");
}

// Records of mixed lengths with few distinct keys come out in key order, whatever
// order they were added in.
TEST(RunMergeArray, TakingTheSmallestRepeatedlyGivesEveryRecordInKeyOrder)
{
    // The seed is fixed and the generator's raw numbers are laid down by the standard, so a
    // failure can be repeated with the same records.
    std::mt19937 random(133);
    std::vector<Record> records;
    for (int i = 0; i < 500; ++i) {
        // Lengths from 0 to 3 over two byte values give 1 + 2 + 4 + 8 = 15 possible keys for 500
        // records, so equal keys, empty keys and prefixes of other keys come up often.
        std::string key(random() % 4, '\0');
        // The byte FF is negative where char is signed, so a signed comparison would put it before
        // "a" and fail the test.
        for (char& ch : key)
            ch = static_cast<char>("a\xFF"[random() % 2]);
        records.emplace_back(key, i);
    }
    ElementRefArray refs;
    // Refs are taken only now that the vector has its final size; growing it would move the
    // records and leave earlier refs pointing at the old bytes.
    for (Record& record : records)
        KelmarIdxStream::AddSorted(refs, record.Ref());
    std::vector<std::string> taken;
    // Runs until the array is empty, so a record lost or given twice shows up as a list of the
    // wrong length.
    while (!refs.IsEmpty())
        taken.push_back(KeyOf(KelmarIdxStream::TakeSmallest(refs)));
    std::vector<std::string> expected;
    for (const Record& record : records)
        expected.push_back(record.bytes.substr(4));
    // Spells out the expected order without relying on the sign of char. A key that is a prefix of
    // another comes first, so "a" stands before "aa".
    std::sort(expected.begin(), expected.end(), [](const std::string& x, const std::string& y) {
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
            return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
        });
    });
    EXPECT_EQ(taken, expected);
}

// The merge's per-run arrays: buffers sized once start empty and are freed with the
// array, record sizes fill with zeros (a leak or a double free fails under the
// sanitizers).
TEST(RunMergeArray, ThePerRunArraysOwnTheirBuffersAndZeroNewSizes)
{
    KelmarIdxStream::RecordBufferArray buffers;
    buffers.SetCount(3);
    for (int i = 0; i < buffers.Count(); ++i)
        EXPECT_TRUE(buffers[i].IsNull()) << i;
    // Just the middle one is filled, so the array's end has to cope with empty buffers on both
    // sides of an owned one.
    buffers[1].Reset(new char[28]);
    buffers[1].Get()[0] = 'x';
    KelmarIdxStream::RecordSizeArray sizes;
    // The size already present must not spread to the new places: after growing to three the array
    // is 28, 0, 0.
    sizes.Add(28);
    sizes.SetCount(3);
    EXPECT_EQ(sizes[1], 0);
    EXPECT_EQ(sizes[2], 0);
    // Growing again after shrinking has to clear the place anew, not merely count it in again.
    sizes.SetCount(1);
    sizes.SetCount(2);
    EXPECT_EQ(sizes[1], 0);
}

// ---- the doc-pointer sort ------------------------------------------------------------------

DocPointer Pointer(int docInfoID, int tag)
{
    // The constructor takes the descriptor ID before the doc info ID, so the arguments change
    // places here. The remaining fields are the same for all, which leaves the tag as the one mark
    // between equal IDs.
    return DocPointer(tag, docInfoID, 0, 0, 0, true);
}

// {DocInfoID, DescriptorID} pairs: the ID sorted by, and a tag that tells equal ones apart.
using Pairs = std::vector<std::pair<int, int>>;

DocPointerArray Array(const Pairs& pairs)
{
    DocPointerArray array;
    for (const auto& [id, tag] : pairs)
        array.Add(Pointer(id, tag));
    return array;
}

// The reverse of Array, with the tag read back from the descriptor ID, so input and result can be
// compared as pairs.
Pairs PairsOf(const DocPointerArray& array)
{
    Pairs pairs;
    for (int i = 0; i < array.Count(); ++i) {
        const DocPointer p = array[i];
        pairs.emplace_back(p.DocInfoID, p.DescriptorID);
    }
    return pairs;
}

TEST(DocPointerSort, SmallArraysAreOrderedByTheirFewSteps)
{
    // Each case is the input and the expected result. In the expected lists equal IDs stand with
    // ascending tags, which the comparison below relies on.
    const std::pair<Pairs, Pairs> cases[] = {
        {{}, {}},
        {{{5, 1}}, {{5, 1}}},
        {{{2, 1}, {1, 2}}, {{1, 2}, {2, 1}}},
        {{{1, 1}, {2, 2}}, {{1, 1}, {2, 2}}},
        {{{1, 1}, {1, 2}}, {{1, 1}, {1, 2}}}, // equal IDs are not swapped
        {{{3, 1}, {1, 2}, {2, 3}}, {{1, 2}, {2, 3}, {3, 1}}},
        {{{2, 1}, {3, 2}, {1, 3}}, {{1, 3}, {2, 1}, {3, 2}}},
        {{{-1, 1}, {-5, 2}, {0, 3}, {-5, 4}}, {{-5, 2}, {-5, 4}, {-1, 1}, {0, 3}}},
        {{{4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}}, {{4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}}},
    };
    for (const auto& [input, expected] : cases) {
        DocPointerArray array = Array(input);
        KelmarIdxStream::SortDocPointers(array);
        Pairs sorted = PairsOf(array);
        // Up to two elements the result is compared as it stands, so {1, 1}, {1, 2} must come back
        // unswapped.
        if (input.size() > 2) {
            // Among equal IDs the order is not fixed.
            const auto ids = [](const Pairs& pairs) {
                std::vector<int> v;
                for (const auto& pair : pairs)
                    v.push_back(pair.first);
                return v;
            };
            // Has to come before the sort below, which would hide a wrong order of the IDs.
            EXPECT_EQ(ids(sorted), ids(expected));
            // Orders equal IDs by tag, so {-5, 4}, {-5, 2} passes as well as the other way round,
            // while a lost or doubled doc pointer still shows.
            std::sort(sorted.begin(), sorted.end());
        }
        EXPECT_EQ(sorted, expected) << input.size() << " elements";
    }
}

TEST(DocPointerSort, ARandomArrayWithManyEqualIDsEndsAscendingWithEveryDocPointer)
{
    std::mt19937 random(2026);
    Pairs input;
    // 100000 elements over 1000 IDs make about 100 to an ID, and the running number as tag keeps
    // every pair distinct.
    for (int i = 0; i < 100000; ++i)
        input.emplace_back(static_cast<int>(random() % 1000), i);
    DocPointerArray array = Array(input);
    KelmarIdxStream::SortDocPointers(array);
    Pairs sorted = PairsOf(array);
    // Looks at the IDs alone; comparing whole pairs would also demand an order among equal IDs.
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(),
                               [](const auto& x, const auto& y) { return x.first < y.first; }));
    // Both sides are now put in full pair order, so the comparison checks that the sort kept
    // exactly the elements it was given.
    std::sort(sorted.begin(), sorted.end());
    std::sort(input.begin(), input.end());
    EXPECT_EQ(sorted, input);
}

// A recursion into both parts, or into the longer one, would need a frame per few
// elements here.
TEST(DocPointerSort, AMillionEqualOrAscendingIDsSortOnASmallStack)
{
    const auto check = [](const std::function<int(int)>& idOf) {
        DocPointerArray array;
        array.Reserve(1000000);
        for (int i = 0; i < 1000000; ++i)
            array.Add(Pointer(idOf(i), i));
        // The sort alone runs on the small stack; filling and checking the array stay on the
        // normal one, so an overflow can come only from the sort.
        KelmarTest::RunOnSmallStack([&] { KelmarIdxStream::SortDocPointers(array); });
        for (int i = 1; i < array.Count(); ++i) {
            const DocPointer previous = array[i - 1];
            const DocPointer current = array[i];
            // Ends this check at the first wrong pair instead of reporting up to a million, and
            // the other input is still tried.
            ASSERT_LE(previous.DocInfoID, current.DocInfoID) << i;
        }
    };
    // Equal IDs give a partition nothing to divide by, and the ascending ones below are already in
    // order: two inputs on which a careless choice of pivot makes the parts very uneven.
    check([](int) { return 7; });
    check([](int i) { return i; });
}

// ---- strings --------------------------------------------------------------------------------

std::vector<std::u16string> Texts(const StringArray& array)
{
    std::vector<std::u16string> texts;
    for (int i = 0; i < array.Count(); ++i)
        texts.push_back(KelmarTest::Wide(array[i]));
    return texts;
}

TEST(IndexFileNameInserter, AStringArrivesAsACopyOfItsOwnAndTheChainCountsClearsAndClones)
{
    StringArray names;
    KelmarIdxStream::StringInserter inserter = KelmarIdxStream::CreateIndexFileNameInserter(&names);
    String name(u"Index.Descriptors");
    inserter.Add(name);
    // Changes the caller's string after it was added; the array must still hold the text without
    // ".old".
    name += u".old";
    EXPECT_EQ(Texts(names), (std::vector<std::u16string>{u"Index.Descriptors"}));
    EXPECT_EQ(KelmarTest::Wide(name), u"Index.Descriptors.old");

    const KelmarIdxStream::StringInserter clone(inserter);
    // The clone writes to the same array as the inserter it came from, which is why the original
    // counts 2 afterwards.
    clone.CreateInserterClone()->Add(String(u"Index.Zones"));
    EXPECT_EQ(inserter.Count(), 2);
    EXPECT_EQ(Texts(names), (std::vector<std::u16string>{u"Index.Descriptors", u"Index.Zones"}));
    // Clears the array itself, not just the inserter's view of it.
    inserter.Empty();
    EXPECT_TRUE(names.IsEmpty());
}

TEST(IndexFileNameInserter, EmptyHandlesReportTheirEndAndRefuseToBeUsed)
{
    // A handle made without an iterator behind it. Asking whether it is at its end is allowed and
    // answers true, so a loop over it does nothing; reading from it raises the assertion.
    const KelmarIdxStream::StringIterator noIterator;
    EXPECT_TRUE(noIterator.AtEnd());
    EXPECT_EQ(AssertedCondition(RaisedText([&] { noIterator.c_At(); })), "!m_pIt.IsEmpty()");
    // An inserter has no harmless answer of that kind: even Count raises when nothing is behind
    // it.
    KelmarIdxStream::StringInserter noInserter;
    EXPECT_EQ(AssertedCondition(RaisedText([&] { noInserter.Add(String(u"x")); })), "!m_pIns.IsEmpty()");
    EXPECT_EQ(AssertedCondition(RaisedText([&] { noInserter.Count(); })), "!m_pIns.IsEmpty()");
}

TEST(ThesaurusWordLists, AppendCopiesEveryStringOfAnIteratorAndSwapExchangesTheStorage)
{
    StringArray words;
    words.Add(String(u"Archiv"));
    StringArray more;
    more.Add(String(u"Bestand"));
    more.Add(String(u"Fonds"));
    // The iterator is given the address of the array, so that array must stay alive while the
    // iterator is in use.
    KelmarIdxStream::StringIterator it{KelmarIdxStream::StringArrayIterator(&more)};
    words.Append(it);
    EXPECT_EQ(Texts(words), (std::vector<std::u16string>{u"Archiv", u"Bestand", u"Fonds"}));
    EXPECT_EQ(Texts(more), (std::vector<std::u16string>{u"Bestand", u"Fonds"}));

    // Noted after Append, which may have moved the storage to make room, and before Swap.
    const String* wordsData = words.GetData();
    const int wordsCapacity = words.GetAllocatedCount();
    const String* moreData = more.GetData();
    words.Swap(more);
    // Equal addresses show that the arrays traded their buffers; copying the strings across would
    // give the right texts at other addresses.
    EXPECT_EQ(words.GetData(), moreData);
    EXPECT_EQ(more.GetData(), wordsData);
    // The capacity has to travel with its buffer, or the array would later misjudge how much room
    // it has.
    EXPECT_EQ(more.GetAllocatedCount(), wordsCapacity);
    EXPECT_EQ(Texts(words), (std::vector<std::u16string>{u"Bestand", u"Fonds"}));
    EXPECT_EQ(more.Count(), 3);
}

} // namespace
