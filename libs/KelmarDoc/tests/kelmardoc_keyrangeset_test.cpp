/*
 * Checks sets of key ranges, which keep their ranges sorted, apart and not touching, together with
 * the collector that joins single keys and the tree that stores the entries of a set. Random
 * changes are made both to the real class and to a simple model, such as a std::set of numbers or
 * a sorted vector of ranges, and the two are compared as the changes go on. Fixed tables cover the
 * text form with its messages, the stored form with its checks, and the sharing of ranges between
 * copies. A copy must keep its contents whatever happens to the set it was taken from.
 */
#include <kelmardoc_connectiondefs.h>
#include <kelmardoc_keyrangecollector.h>

#include "services/kelmardoc_keyrangeruns.h"
#include "sessions/kelmardoc_keyrangehelpers.h"

#include <Faulter_ExceptionInfo.h>
#include <Holdwell_BlockBatch.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_MemTypedStreams.h>

#include <kelmar/testing/PinnedLocale.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/ResourceLanguage.h>
#include <kelmar/testing/Text.h>

#include <platform/codepage.h>
#include <platform/registry_testing.h>
#include <platform/resources.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using KelmarDoc::BlockKey;
using KelmarDoc::KeyRange;
using KelmarDoc::KeyRangeCollector;
using KelmarDoc::KeyRangePtr;
using KelmarDoc::KeyRangeSet;
using KelmarTest::RaisedText;
using String = Textura::StringT<char16_t>;

std::string Text(const String& s)
{
    return KelmarTest::Narrow(Textura::StringT<char>(s));
}

BlockKey Key(long long number, const char16_t* type = u"DOC")
{
    // A code shorter than eight characters is filled with zeros on the left, letters included: A1
    // becomes 000000A1. A key with a suffix therefore has to be given all eight digits.
    return BlockKey(type, String().FromInt(number));
}

KeyRange Range(long long from, long long to)
{
    return KeyRange(Key(from), Key(to));
}

long long Number(const BlockKey& key)
{
    // Drops the prefix, so keys with letters in their number cannot be told from plain ones by
    // this value.
    String prefix;
    return key.GetKeyNumber(prefix);
}

// "a-b,c-d" from the numbers of the ranges in set order.
std::string Ranges(const KeyRangeSet& set)
{
    std::string out;
    for (int i = 0; i < set.Count(); ++i) {
        const KeyRange range = set.GetRange(i);
        out += (i ? "," : "") + std::to_string(Number(range.GetMinKey())) + "-" +
               std::to_string(Number(range.GetMaxKey()));
    }
    return out;
}

KeyRangeSet Set(std::initializer_list<std::pair<long long, long long>> ranges)
{
    // Ranges go in through AddRange and join on the way: 1-5 and 6-9 would come out as 1-9. Sets
    // that break the rules have to be written as bytes instead.
    KeyRangeSet set;
    for (const auto& [from, to] : ranges)
        set.AddRange(Range(from, to));
    return set;
}

class KeyRangeSetTest : public ::testing::Test
{
protected:
    // The order of keys with letters is linguistic, so the tests pin the locale to get the same
    // order wherever they run.
    KelmarTest::PinnedLocale m_locale{1033};
};

TEST_F(KeyRangeSetTest, AddingAndRemovingRanges)
{
    struct Case
    {
        KeyRangeSet set;
        std::function<void(KeyRangeSet&)> change;
        std::string ranges;
        int keyCount;
    };
    // The count is the sum over the ranges. Adding 6-9 closes the gap between 5 and 10, which
    // gives 1-12 and 20-25, 12 + 6 = 18 keys. Removing 4-21 cuts the first range, drops the middle
    // one and cuts the last: 1-3 and 22-25, 3 + 4 = 7 keys.
    const Case cases[] = {
        {Set({{1, 5}}), [](KeyRangeSet& s) { s.AddRange(Range(6, 9)); }, "1-9", 9},
        {Set({{1, 9}}), [](KeyRangeSet& s) { s.AddRange(Range(3, 4)); }, "1-9", 9},
        {Set({{1, 5}, {10, 12}}), [](KeyRangeSet& s) { s.AddRange(Range(20, 25)); }, "1-5,10-12,20-25", 14},
        {Set({{1, 5}, {10, 12}, {20, 25}}), [](KeyRangeSet& s) { s.AddRange(Range(6, 9)); }, "1-12,20-25",
         18},
        {Set({{1, 5}, {10, 12}, {20, 25}}), [](KeyRangeSet& s) { s.AddRange(Range(4, 21)); }, "1-25", 25},
        {Set({{1, 9}}), [](KeyRangeSet& s) { s.RemoveRange(Range(3, 4)); }, "1-2,5-9", 7},
        {Set({{1, 9}}), [](KeyRangeSet& s) { s.RemoveRange(Range(1, 3)); }, "4-9", 6},
        {Set({{1, 9}}), [](KeyRangeSet& s) { s.RemoveRange(Range(0, 20)); }, "", 0},
        {Set({{1, 5}, {10, 12}, {20, 25}}), [](KeyRangeSet& s) { s.RemoveRange(Range(4, 21)); }, "1-3,22-25",
         7},
        {Set({{1, 9}}), [](KeyRangeSet& s) { s.RemoveKey(Key(9)); }, "1-8", 8},
    };
    for (const Case& c : cases) {
        // The table is const and the change works in place, so it is applied to a copy.
        KeyRangeSet set = c.set;
        c.change(set);
        EXPECT_EQ(c.ranges, Ranges(set));
        EXPECT_EQ(c.keyCount, set.GetKeyCount()) << c.ranges;
        // An emptied set must also give up its bounds, not keep those of the last range it held.
        if (set.IsEmpty()) {
            EXPECT_TRUE(set.GetMinKey().IsEmpty() && set.GetMaxKey().IsEmpty());
        }
    }
    // Asks the other way round from KeyRange::Includes: the set in the argument is the one that
    // has to cover this one. 2-3 lies within 1-9, so the first call is true.
    EXPECT_TRUE(Set({{2, 3}}).Includes(Set({{1, 9}})));
    EXPECT_FALSE(Set({{1, 9}}).Includes(Set({{2, 3}})));
}

// Numbers with a prefix order by their text: the set keeps them sorted that way.
TEST_F(KeyRangeSetTest, NumbersWithAPrefixKeepTheirPlace)
{
    KeyRangeSet set;
    set.LoadFromString(u"(DOC) A1-A5, 7, 00000009-00000012", true);
    EXPECT_EQ("(DOC) 00000007, 00000009-00000012, 000000A1-000000A5", Text(set.ToStringW(true)));
    // A6 is one past the end of A1-A5 and 8 lies in the gap between 7 and 9, so both must be
    // missing.
    for (const auto& [code, in] : {std::pair{u"A3", true}, std::pair{u"7", true}, std::pair{u"8", false},
                                   std::pair{u"A6", false}, std::pair{u"10", true}})
        EXPECT_EQ(in, set.Contains(BlockKey(u"DOC", code))) << Text(code);
    // Takes 10 out of the middle of 9-12, which leaves 9 and 11-12. With 7 and the five keys A1 to
    // A5 that makes 1 + 1 + 2 + 5 = 9.
    set.RemoveKey(Key(10));
    EXPECT_EQ("(DOC) 00000007, 00000009, 00000011-00000012, 000000A1-000000A5", Text(set.ToStringW(true)));
    EXPECT_EQ(9, set.GetKeyCount());
    // Such numbers cannot be counted, so only whole ranges of them leave.
    set.RemoveRange(KeyRange(BlockKey(u"DOC", u"A1"), BlockKey(u"DOC", u"A5")));
    EXPECT_EQ("(DOC) 00000007, 00000009, 00000011-00000012", Text(set.ToStringW(true)));
    EXPECT_FALSE(set.Contains(BlockKey(u"DOC", u"A4")));
    EXPECT_TRUE(set.Contains(Key(12)));
}

TEST_F(KeyRangeSetTest, ACopyKeepsTheRangesThatTheSetCuts)
{
    KeyRangeSet set = Set({{1, 9}});
    const KeyRangeSet copy(set);
    EXPECT_TRUE(copy == set);
    // Cuts at both ends while the copy still refers to the same range. Either cut made in the
    // shared object would show up in the copy.
    set.RemoveRange(Range(1, 3));
    set.RemoveRange(Range(8, 9));
    EXPECT_EQ("4-7", Ranges(set));
    EXPECT_EQ("1-9", Ranges(copy));
    EXPECT_EQ(9, copy.GetKeyCount());
    EXPECT_FALSE(copy == set);
}

// The ranges a set makes for single keys are carved (but under AddressSanitizer, which
// carves nothing) and live on with a copy of the set; a range made in a batch of the
// caller's is carved as well, and one made outside a batch is not.
TEST_F(KeyRangeSetTest, RangesOfKeysAreCarvedAndOutliveTheSet)
{
    // Held by pointer so that the set can be destroyed before its copy is read.
    std::unique_ptr<KeyRangeSet> set = std::make_unique<KeyRangeSet>();
    // The order makes 4 arrive after 3 and 5, so it has to join two ranges, while 11 widens the
    // range that began as 10.
    for (const int n : {10, 1, 5, 3, 7, 4, 11})
        set->AddKey(Key(n));
    const KeyRangeSet copy(*set);
    ASSERT_EQ(4, set->Count()); // 1, 3-5, 7, 10-11
    EXPECT_EQ(!Holdwell::kAddressSanitizer, Holdwell::IsCarvedBlock(set->At(1).Get()));
    set.reset();
    EXPECT_EQ("1-1,3-5,7-7,10-11", Ranges(copy));

    KeyRangePtr inBatch;
    {
        // The batch ends with this block, but the range made in it is used afterwards and has to
        // outlive it.
        const Holdwell::BlockBatch batch;
        inBatch = KeyRangePtr(new KelmarDoc::UserKeyRange(KelmarUser::UserID(), Key(1), Key(2)));
    }
    const KeyRangePtr outside(new KeyRange(Key(1), Key(2)));
    EXPECT_EQ(!Holdwell::kAddressSanitizer, Holdwell::IsCarvedBlock(inBatch.Get()));
    EXPECT_FALSE(Holdwell::IsCarvedBlock(outside.Get()));
    // Equality looks at the numbers of the ends, so a user's range equals a plain one, and being
    // carved makes no difference.
    EXPECT_TRUE(*inBatch == *outside);
}

TEST_F(KeyRangeSetTest, TextFormsReadBackWhatTheyWrite)
{
    KeyRangeSet set;
    set.LoadFromString(u"(DOC) 1-5, 7; 9", true);
    EXPECT_EQ(3, set.Count());
    EXPECT_EQ("(DOC) 00000001-00000005, 00000007, 00000009", Text(set.ToStringW(true)));
    EXPECT_EQ("00000001-00000005, 00000007, 00000009", KelmarTest::Narrow(set.ToStringA(false)));

    // A blank text or a type alone gives an empty set. Line breaks separate ranges as commas do,
    // blanks and tabs around the hyphen are skipped, and separators at the end are ignored. The
    // ranges may come unsorted: 3 followed by 1-2 joins into 1-3.
    const struct
    {
        const char16_t* text;
        const char* ranges;
    } texts[] = {
        {u"  ", ""},
        {u"(DOC)", ""},
        {u"(DOC) 1 - 5", "1-5"},
        {u"( DOC ) 3, 1-2 ;,", "1-3"},
        {u"(DOC) 1\t-\t5\r\n7\n", "1-5,7-7"},
    };
    for (const auto& t : texts) {
        KeyRangeSet read;
        read.LoadFromString(t.text, true);
        EXPECT_EQ(t.ranges, Ranges(read)) << Text(t.text);
    }

    // Codes that need apostrophes, an inner one among them, come back as they were.
    KeyRangeSet quoted;
    quoted.AddRange(KeyRange(BlockKey(u"DOC", u"00000001O'Hara"), BlockKey(u"DOC", u"00000001O'Hara")));
    // The two ends are quoted separately: the min code holds a hyphen and a blank and needs
    // apostrophes, the max code does not. Unquoted, the inner hyphen would read as the one between
    // the ends.
    quoted.AddRange(KeyRange(BlockKey(u"DOC", u"00000003a-b c"), BlockKey(u"DOC", u"00000004")));
    const String written = quoted.ToStringW(true);
    EXPECT_EQ("(DOC) '00000001O''Hara', '00000003a-b c'-00000004", Text(written));
    KeyRangeSet back;
    back.LoadFromString(written, true);
    EXPECT_EQ(Text(written), Text(back.ToStringW(true)));
    EXPECT_EQ("DOC     00000001O'Hara", Text(back.GetMinKey().GetText()));
}

class KeyRangeSetMessagesTest : public KeyRangeSetTest, public ::testing::WithParamInterface<bool>
{};

TEST_P(KeyRangeSetMessagesTest, BadTextsRaiseTheirMessages)
{
    // The parameter picks the language, so the whole table runs once with English and once with
    // German messages.
    const bool german = GetParam();
    platform::TemporaryRegistry registry;
    KelmarTest::SetResourceLanguage(german ? u"DEU" : u"ENU");
    // 5-1 gets a readable message here, while the KeyRange constructor answers the same ends with
    // a failed assertion. The long code has 41 characters and NINECHARS has nine, one more than
    // the eight that a type fills in a key's text. A missing bracket, one left open and one
    // holding a blank all ask for the type.
    const struct
    {
        const char16_t* text;
        const char* english;
        const char* german;
    } cases[] = {
        {u"(DOC) 5-1",
         "Cannot create a KeyRange with open range (MinKey 'DOC     00000005' > MaxKey 'DOC     00000001')",
         "KeyRange mit offenem Bereich kann nicht erzeugt werden (MinKey 'DOC     00000005' > MaxKey 'DOC    "
         " "
         "00000001')"},
        {u"(DOC) 1-", "Key code is expected", "Schlüsselcode erwartet"},
        {u"(DOC) 12345678901234567890123456789012345678901",
         "Key code '12345678901234567890123456789012345678901' is too long",
         "Schlüsselcode '12345678901234567890123456789012345678901' ist zu lang"},
        {u"(DOC) '1", "Trailing (') expected", "Abschließendes (') erwartet"},
        {u"DOC 1", "Document type is expected (e.g. \"(type)\")", "Dokumenttyp erwartet (z. B. \"(Typ)\")"},
        {u"(DOC 1-5", "Document type is expected (e.g. \"(type)\")",
         "Dokumenttyp erwartet (z. B. \"(Typ)\")"},
        {u"( ) 1", "Document type is expected (e.g. \"(type)\")", "Dokumenttyp erwartet (z. B. \"(Typ)\")"},
        {u"(NINECHARS) 1", "Key type 'NINECHARS' is too long", "Schlüsseltyp 'NINECHARS' ist zu lang"},
    };
    for (const auto& c : cases) {
        // A new set for each text, so that nothing read before an error is carried into the next
        // case.
        KeyRangeSet set;
        // Messages are raised in the ANSI code page (Windows-1252).
        const std::u16string expected = platform::FromUtf8(german ? c.german : c.english);
        // The expected text goes from UTF-8 to UTF-16 and then through Text, which brings its
        // umlauts into the same code page as the raised message.
        EXPECT_EQ(Text(String(expected.c_str())), RaisedText([&] { set.LoadFromString(c.text, true); }));
    }
    // The two the reader cannot reach stand in the table as well.
    const platform::HMODULE module =
        platform::ModuleFromAddress(reinterpret_cast<const void*>(&KelmarDoc::Is3Tier));
    char16_t buffer[100];
    // Asserted rather than expected, because the buffer has no contents to compare unless a string
    // was loaded.
    ASSERT_GT(platform::LoadString(module, 1047, buffer, 100), 0);
    EXPECT_EQ(german ? u"Führendes (') erwartet" : u"Leading (') expected", std::u16string(buffer));
    ASSERT_GT(platform::LoadString(module, 1050, buffer, 100), 0);
    EXPECT_EQ(german ? u"Schlüssel %s ist ungültig" : u"Key %s is not valid", std::u16string(buffer));
}

INSTANTIATE_TEST_SUITE_P(Languages, KeyRangeSetMessagesTest, ::testing::Values(false, true));

TEST_F(KeyRangeSetTest, LoadingWithoutRaisingHandsTheErrorBack)
{
    // The variant with the trailing underscore stores the error in its argument instead of raising
    // it. The caller must look at that argument, since the set keeps the ranges read up to the
    // error.
    KeyRangeSet set;
    Faulter::ExceptionInfoPtr error;
    set.LoadFromString_(u"(DOC) 1, 'x", error);
    ASSERT_FALSE(error.IsNull());
    EXPECT_STREQ("Trailing (') expected", error->GetMessage());
    EXPECT_EQ("1-1", Ranges(set)); // what was read before the error

    // The same set and error pointer are used again: a good text has to clear the old error and
    // replace the range 1-1, not add to it.
    set.LoadFromString_(u"(DOC) 4", error);
    EXPECT_TRUE(error.IsNull());
    EXPECT_EQ("4-4", Ranges(set));
}

// Collects what the function writes into memory, so sets, ranges and hand-made bad data can share
// one way to bytes.
Textura::StringT<char> Bytes(const std::function<void(Streams::IBinaryWriteStream&)>& write)
{
    const auto memory = Streams::DynamicMemBinaryWriteStream::Create();
    write(*Streams::IBinaryWriteStreamPtr(memory));
    return memory->GetBuffer();
}

void ReadInto(KeyRangeSet& set, const Textura::StringT<char>& bytes)
{
    set.ReadFrom(*Streams::IBinaryReadStreamPtr(
        Streams::MemBinaryReadStream::Create(bytes.c_str(), bytes.c_str() + bytes.Length())));
}

TEST_F(KeyRangeSetTest, BinaryFormReadsBackAndRefusesWhatNoSetCanBe)
{
    const KeyRangeSet set = Set({{1, 5}, {7, 7}, {20, 99}});
    const Textura::StringT<char> bytes = Bytes([&](Streams::IBinaryWriteStream& s) { set.WriteTo(s); });
    KeyRangeSet back = Set({{200, 300}}); // replaced, not appended to
    ReadInto(back, bytes);
    EXPECT_EQ("1-5,7-7,20-99", Ranges(back));
    EXPECT_EQ(Text(set.ToStringW(true)), Text(back.ToStringW(true)));
    EXPECT_TRUE(back.GetMinKey() == set.GetMinKey() && back.GetMaxKey() == set.GetMaxKey());
    EXPECT_EQ(set.GetKeyCount(), back.GetKeyCount());

    // A stored set: its ranges, then min key, max key and key count.
    const auto stored = [](int count, std::vector<std::pair<long long, long long>> ranges, long long minKey,
                           long long maxKey, int keyCount) {
        return Bytes([&](Streams::IBinaryWriteStream& s) {
            s.WriteValue(count);
            for (const auto& [from, to] : ranges)
                Range(from, to).WriteTo(s);
            s.WriteString(Key(minKey).GetText());
            s.WriteString(Key(maxKey).GetText());
            s.WriteValue(keyCount);
        });
    };
    // The byte in a message follows from the layout: the count takes 4 bytes, a range 72, and the
    // two bounds with the key count 36 + 36 + 4 = 76. The second range therefore ends at 4 + 2 *
    // 72 = 148, a set of two ranges at 148 + 76 = 224, and a set of one at 4 + 72 + 76 = 152. A
    // count of 1000 is refused at byte 4, before a range is read. 1-2 and 5-9 hold 7 keys, not the
    // stored 9.
    const struct
    {
        Textura::StringT<char> bytes;
        const char* message;
    } bad[] = {
        {stored(-1, {}, 1, 1, 1), "The stored count of -1 key ranges before byte 4 does not fit the data."},
        {stored(1000, {{1, 2}}, 1, 2, 2),
         "The stored count of 1000 key ranges before byte 4 does not fit the data."},
        {stored(2, {{5, 9}, {1, 2}}, 1, 9, 7),
         "The stored key range from 'DOC     00000001' to 'DOC     00000002' before byte 148 is of another "
         "type "
         "than the set, overlaps or touches the range before it, or stands before it."},
        {stored(2, {{1, 5}, {5, 9}}, 1, 9, 9),
         "The stored key range from 'DOC     00000005' to 'DOC     00000009' before byte 148 is of another "
         "type "
         "than the set, overlaps or touches the range before it, or stands before it."},
        {stored(2, {{1, 5}, {6, 9}}, 1, 9, 9),
         "The stored key range from 'DOC     00000006' to 'DOC     00000009' before byte 148 is of another "
         "type "
         "than the set, overlaps or touches the range before it, or stands before it."},
        {stored(2, {{1, 2}, {5, 9}}, 1, 9, 9),
         "The stored bounds or key count of the key-range set before byte 224 do not agree with its ranges."},
        {stored(1, {{1, 2}}, 1, 3, 2),
         "The stored bounds or key count of the key-range set before byte 152 do not agree with its ranges."},
    };
    for (const auto& c : bad) {
        // The set starts with contents of its own: a failed read must leave its ranges and its key
        // count as they were.
        KeyRangeSet kept = Set({{3, 4}});
        EXPECT_EQ(c.message, RaisedText([&] { ReadInto(kept, c.bytes); }));
        EXPECT_EQ("3-4", Ranges(kept));
        EXPECT_EQ(2, kept.GetKeyCount());
    }
}

// Domains at both ends of the numbers, where counting up and down stops.
long long Draw(std::mt19937& random)
{
    // Values 0 to 59 stand for themselves and 60 to 119 count down from the top: 60 gives 99999999
    // and 119 gives 99999940.
    const int v = static_cast<int>(random() % 120);
    return v < 60 ? v : 99999999 - (v - 60);
}

// Compares the ranges, count, bounds and lookups of the set with the model. A failed assertion
// only leaves this function, so the caller has to ask for fatal failures itself.
void CheckAgainst(const KeyRangeSet& set, const std::set<long long>& model, int step)
{
    SCOPED_TRACE("step " + std::to_string(step));
    std::set<long long> covered;
    // Starts at -2 so that a first range may begin at 0: -2 + 1 = -1 is below 0. Starting at -1
    // would reject it.
    long long previousMax = -2;
    for (int i = 0; i < set.Count(); ++i) {
        const KeyRange range = set.GetRange(i);
        const long long from = Number(range.GetMinKey()), to = Number(range.GetMaxKey());
        ASSERT_LE(from, to);
        // The added 1 also rules out ranges that touch: after a range ending at 5, one from 6
        // fails because 6 < 6 is false, and one from 7 passes.
        ASSERT_LT(previousMax + 1, from) << "ranges sorted, disjoint and not touching";
        previousMax = to;
        for (long long n = from; n <= to; ++n)
            covered.insert(n);
    }
    ASSERT_EQ(model, covered);
    ASSERT_EQ(static_cast<int>(model.size()), set.GetKeyCount());
    if (model.empty()) {
        ASSERT_TRUE(set.GetMinKey().IsEmpty() && set.GetMaxKey().IsEmpty());
    } else {
        ASSERT_EQ(*model.begin(), Number(set.GetMinKey()));
        ASSERT_EQ(*model.rbegin(), Number(set.GetMaxKey()));
    }
    // Contains searches on its own, so it could be wrong even where the walk over the ranges is
    // right.
    for (long long probe : {0LL, 17LL, 59LL, 99999999LL, 99999950LL})
        ASSERT_EQ(model.count(probe) == 1, set.Contains(Key(probe))) << probe;
}

TEST_F(KeyRangeSetTest, RandomChangesAgreeWithASetOfNumbers)
{
    // A fixed seed repeats the same changes in each run, so the step named in a failure can be
    // reached again.
    std::mt19937 random(20240611);
    KeyRangeSet set;
    std::set<long long> model;
    for (int step = 0; step < 3000; ++step) {
        long long a = Draw(random), b = Draw(random);
        if (a > b)
            std::swap(a, b);
        // This also bounds the loops over the model: a range from 10 to 99999990 would put about a
        // hundred million numbers into it.
        if (b - a > 15)
            b = a; // mostly short ranges, so that the set stays fragmented
        switch (random() % 4) {
        case 0:
            set.AddRange(Range(a, b));
            for (long long n = a; n <= b; ++n)
                model.insert(n);
            break;
        case 1:
            set.AddKey(Key(a));
            model.insert(a);
            break;
        case 2:
            set.RemoveRange(Range(a, b));
            for (long long n = a; n <= b; ++n)
                model.erase(n);
            break;
        default:
            // The key is often not in the set. Removing it must then change nothing, just as erase
            // does in the model.
            set.RemoveKey(Key(a));
            model.erase(a);
            break;
        }
        CheckAgainst(set, model, step);
        if (HasFatalFailure())
            return;
    }
}

// Gathers numbers into a set, so a number that lies in two ranges counts once. The collector may
// hold such ranges, and this compares coverage, not the way keys are grouped.
std::set<long long> Covered(const KeyRangeCollector& collector)
{
    KelmarDoc::KeyRangePtrArray ranges;
    collector.GetKeysRanges(ranges);
    std::set<long long> covered;
    for (int i = 0; i < ranges.Count(); ++i) {
        for (long long n = Number(ranges[i]->GetMinKey()); n <= Number(ranges[i]->GetMaxKey()); ++n)
            covered.insert(n);
    }
    return covered;
}

TEST_F(KeyRangeSetTest, CollectedKeysJoinByExactAdjacency)
{
    // The orders reach one range in three ways: 6 closes the gap between 5 and 7, or the range
    // grows upwards, or it grows downwards.
    for (const std::vector<long long>& order :
         {std::vector<long long>{5, 7, 6}, std::vector<long long>{5, 6, 7},
          std::vector<long long>{7, 6, 5}}) {
        KeyRangeCollector collector;
        for (long long n : order)
            collector.AddKey(Key(n));
        KelmarDoc::KeyRangePtrArray ranges;
        collector.GetKeysRanges(ranges);
        ASSERT_EQ(1, ranges.Count());
        EXPECT_EQ("DOC 00000005-00000007", Text(ranges[0]->ToString(true)));
    }
    // Keys join when type and suffix agree and the numbers follow each other. None of these five
    // do, and 99999999 and 0 must not meet by wrapping round.
    KeyRangeCollector collector;
    collector.AddKey(BlockKey(u"DOC", u"00000001A"));
    collector.AddKey(BlockKey(u"DOC", u"00000002B")); // another suffix
    collector.AddKey(BlockKey(u"BLK", u"00000003A")); // another type
    collector.AddKey(Key(99999999));
    collector.AddKey(Key(0));
    KelmarDoc::KeyRangePtrArray ranges;
    collector.GetKeysRanges(ranges);
    std::vector<std::string> texts;
    for (int i = 0; i < ranges.Count(); ++i)
        texts.push_back(Text(ranges[i]->ToString(true)));
    // Sorted first, because this test is about which ranges exist and not about their order in the
    // collector.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ((std::vector<std::string>{"BLK 00000003A", "DOC 00000000", "DOC 00000001A", "DOC 00000002B",
                                        "DOC 99999999"}),
              texts);

    // A key added again while it ends a range stays with that range; one inside a
    // range, away from its ends, is a range of its own.
    KeyRangeCollector again;
    // 5 and 6 give 5-6, and the second 6 is its end already. 4 widens it to 4-6, the second 4 is
    // again an end, and 7 and 3 make 3-7.
    for (long long n : {5, 6, 6, 4, 4, 7, 3})
        again.AddKey(Key(n));
    // The array still holds the five ranges from above. The count of 1 that follows shows that
    // GetKeysRanges replaces its contents.
    again.GetKeysRanges(ranges);
    ASSERT_EQ(1, ranges.Count());
    EXPECT_EQ("DOC 00000003-00000007", Text(ranges[0]->ToString(true)));
    // 5 is neither an end of 3-7 nor next to one, so the collector does not find that range and
    // starts a second.
    again.AddKey(Key(5));
    again.GetKeysRanges(ranges);
    EXPECT_EQ(2, ranges.Count());
}

TEST_F(KeyRangeSetTest, RandomlyCollectedKeysAreAllCovered)
{
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        KeyRangeCollector collector;
        std::set<long long> added;
        for (int i = 0; i < 300; ++i) {
            // 300 draws from 120 possible numbers repeat many of them, which brings in keys that
            // are already covered.
            const long long n = Draw(random);
            collector.AddKey(Key(n));
            added.insert(n);
            ASSERT_EQ(added, Covered(collector)) << "round " << round << ", key " << n;
        }
    }
}

// AddRange as the set did it over one sorted array of ranges: the reference for the
// set's tree of ranges and for its reckoning of keys on their numbers.
void ReferenceAdd(std::vector<KeyRange>& ranges, const KeyRange& range)
{
    // Holds when the whole array is a single number equal to the start of the new range. The new
    // range then takes its place, so 5a gives way to 5b although the numbers are the same.
    if (ranges.empty() || (ranges.front().CompareMinKey(range.GetMinKey()) >= 0 &&
                           ranges.back().CompareMaxKey(range.GetMinKey()) <= 0)) {
        ranges = {range};
        return;
    }
    // Orders by min key and, where those are equal, by max key.
    const auto before = [](const KeyRange& a, const KeyRange& b) {
        const int byMin = a.CompareMinKey(b.GetMinKey());
        return (byMin != 0 ? byMin : a.CompareMaxKey(b.GetMaxKey())) < 0;
    };
    KeyRange added = range;
    // Kept as an index, because the erasing below would invalidate an iterator.
    std::size_t place = std::lower_bound(ranges.begin(), ranges.end(), added, before) - ranges.begin();
    bool merged = false;
    // Takes a present range into the added one if they overlap or touch, and reports false
    // otherwise, which ends the walk on that side.
    const auto absorb = [&](std::size_t index) {
        if (!added.Intersects(ranges[index]) && !added.IsNeighbor(ranges[index]))
            return false;
        added.Merge_(ranges[index]);
        ranges.erase(ranges.begin() + static_cast<std::ptrdiff_t>(index));
        merged = true;
        return true;
    };
    for (; place > 0; --place) {
        // A present range that already covers the added one ends the work with nothing changed.
        // After a merge the added range has grown and its parts are erased, so it must be put back
        // and this way out is closed.
        if (!merged && ranges[place - 1].Includes(added))
            return;
        if (!absorb(place - 1))
            break;
    }
    // The index stays put: absorbing a range erases it, which moves the next one into its place.
    while (place < ranges.size()) {
        if (!merged && ranges[place].Includes(added))
            return;
        if (!absorb(place))
            break;
    }
    // The place is searched again, because erasing has shifted the array and merging may have
    // moved the min key down.
    ranges.insert(std::lower_bound(ranges.begin(), ranges.end(), added, before), added);
}

// Every range's key texts, then the set's count and bounds.
std::vector<std::string> Described(const KeyRangeSet& set)
{
    std::vector<std::string> out;
    for (int i = 0; i < set.Count(); ++i)
        out.push_back(Text(set.At(i)->GetMinKey().GetText()) + "|" + Text(set.At(i)->GetMaxKey().GetText()));
    out.push_back(std::to_string(set.GetKeyCount()) + " " + Text(set.GetMinKey().GetText()) + "|" +
                  Text(set.GetMaxKey().GetText()));
    return out;
}

std::vector<std::string> Described(const std::vector<KeyRange>& ranges)
{
    std::vector<std::string> out;
    long long count = 0;
    for (const KeyRange& range : ranges) {
        out.push_back(Text(range.GetMinKey().GetText()) + "|" + Text(range.GetMaxKey().GetText()));
        // The distance is one less than the number of keys: 9 - 1 = 8 for the nine keys of 1-9.
        count += range.GetMaxKey().GetNumberDistance(range.GetMinKey()) + 1;
    }
    // With no ranges this gives "0 |", the same text that an empty set yields from its count and
    // its two empty bounds.
    out.push_back(std::to_string(count) + " " +
                  (ranges.empty() ? "|"
                                  : Text(ranges.front().GetMinKey().GetText()) + "|" +
                                        Text(ranges.back().GetMaxKey().GetText())));
    return out;
}

// Keys of 8 digits with and without suffixes (equal numbers in other texts), at both
// ends of the numbers, numbers with letters, whose order is linguistic, and keys of
// another type, which the set refuses.
TEST_F(KeyRangeSetTest, AddedKeysAgreeWithTheSortedArrayOfRanges)
{
    // The empty suffix stands three times, so about three in five of these keys are plain and the
    // rest meet them with equal numbers in other texts.
    const std::vector<const char16_t*> suffixes = {u"", u"", u"", u"a", u"B"};
    for (const bool letters : {false, true}) {
        std::mt19937 random(letters ? 11 : 5);
        KeyRangeSet set;
        std::vector<KeyRange> reference;
        std::vector<std::pair<KeyRangeSet, std::vector<std::string>>> copies;
        for (int step = 0; step < 4000; ++step) {
            const unsigned draw = random() % 100;
            BlockKey key;
            // Three draws in a hundred aim at the limits: 0 gives key 0, 1 gives 99999999 and 2
            // gives 99999998, where a neighbour on one side does not exist.
            if (draw < 3) {
                key = Key(draw == 0 ? 0 : 99999999 - (draw - 1));
            } else if (draw < 5) {
                key = Key(random() % 120, u"BLK");
            } else if (letters && draw < 15) {
                // The code is not filled to eight digits first, so the A becomes part of the
                // number: 57A is stored as 0000057A.
                key = BlockKey(u"DOC", String().FromInt(static_cast<int>(random() % 120)) + u"A");
            } else {
                String code = String().FromInt(static_cast<int>(random() % 120));
                while (code.Length() < 8)
                    code = u"0" + code;
                key = BlockKey(u"DOC", code + suffixes[random() % suffixes.size()]);
            }
            bool setRaised = false, referenceRaised = false;
            // Just the fact of raising is compared, not the message. The descriptions are compared
            // afterwards too, so a refused key must leave the set as it was.
            try {
                set.AddKey(key);
            } catch (...) {
                setRaised = true;
            }
            try {
                ReferenceAdd(reference, KeyRange(key, key));
            } catch (...) {
                referenceRaised = true;
            }
            ASSERT_EQ(referenceRaised, setRaised) << "step " << step << ", key " << Text(key.GetText());
            ASSERT_EQ(Described(reference), Described(set))
                << "step " << step << ", key " << Text(key.GetText());
            if (step % 400 == 0)
                copies.emplace_back(set, Described(set));
        }
        // The set widened or joined ranges that its copies share: they kept theirs.
        for (const auto& [copy, described] : copies)
            EXPECT_EQ(described, Described(copy));
    }
}

TEST_F(KeyRangeSetTest, KeysJoinTheirNeighboursAndRemovalsAtTheEnds)
{
    const BlockKey one(u"DOC", u"00000001a"), three(u"DOC", u"00000003"), five(u"DOC", u"00000005"),
        seven(u"DOC", u"00000007b");
    KeyRangeSet set;
    set.AddRange(KeyRange(one, three));
    set.AddRange(KeyRange(five, seven));
    // Holding the range makes it shared. Key 4 next joins it with 5-7, and had that been done in
    // place, this pointer would show the wider range.
    const KelmarDoc::KeyRangePtrC lower = set.At(0); // shared: widened as a copy
    set.AddKey(Key(4));
    ASSERT_EQ(1, set.Count());
    // The joined range takes its ends from the outer keys, 1a below and 7b above, suffixes
    // included.
    EXPECT_EQ("00000001a-00000007b", Text(set.ToStringW(false)));
    EXPECT_EQ("DOC 00000001a-00000003", Text(lower->ToString(true)));
    EXPECT_EQ(7, set.GetKeyCount());

    set.AddKey(BlockKey(u"DOC", u"00000004c")); // held by number
    // Keys just outside become the new ends and bring their own suffix, so the range now runs from
    // 0c to 8c.
    set.AddKey(BlockKey(u"DOC", u"00000008c"));
    set.AddKey(BlockKey(u"DOC", u"00000000c"));
    EXPECT_EQ("00000000c-00000008c", Text(set.ToStringW(false)));
    // Key 0 without a suffix removes 0c, because numbers decide. The new end is counted up from
    // the old one and keeps its suffix: 0c becomes 1c, not the 1a that once stood there, and 8c
    // becomes 7c in the same way.
    set.RemoveKey(Key(0));
    set.RemoveKey(Key(8));
    EXPECT_EQ("(DOC) 00000001c-00000007c", Text(set.ToStringW(true)));
    EXPECT_EQ("DOC     00000001c", Text(set.GetMinKey().GetText()));
    EXPECT_EQ("DOC     00000007c", Text(set.GetMaxKey().GetText()));
    EXPECT_EQ(7, set.GetKeyCount());
    set.RemoveRange(Range(1, 7));
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_TRUE(set.GetMinKey().IsEmpty());

    // A set of one number takes a key of that number in its place.
    set.AddKey(BlockKey(u"DOC", u"00000005a"));
    set.AddKey(BlockKey(u"DOC", u"00000005b"));
    EXPECT_EQ("00000005b", Text(set.ToStringW(false)));
}

// RemoveRange as the set did it over one sorted array of ranges, each a range object.
void ReferenceRemove(std::vector<KeyRange>& ranges, const KeyRange& range)
{
    // Finds the stretch that the removed range can affect: ranges that end below it are skipped,
    // and the stretch stops at the first one that starts above it.
    std::size_t first = 0;
    while (first < ranges.size() && ranges[first].CompareMaxKey(range.GetMinKey()) < 0)
        ++first;
    std::size_t last = first;
    while (last < ranges.size() && ranges[last].CompareMinKey(range.GetMaxKey()) <= 0)
        ++last;
    const auto erase = [&](std::size_t index) {
        ranges.erase(ranges.begin() + static_cast<std::ptrdiff_t>(index));
    };
    // Runs backwards, so that an erase or insert at i does not shift the entries still to be
    // visited.
    for (std::size_t i = last; i-- > first;) {
        KeyRange& present = ranges[i];
        // Equality passes over types, so the type is compared separately. The ranges are disjoint,
        // so after an exact match none of the others can be affected.
        if (present == range && KelmarDoc::Private::SameType(present.GetMaxKey(), range.GetMaxKey())) {
            erase(i);
            break;
        }
        if (present.Includes(range)) {
            // With a shared end one part is left, and Exclude keeps it in the present range: 1-9
            // without 1-3 becomes 4-9. Otherwise there are two parts: 1-9 without 3-4 becomes 1-2
            // here and 5-9 in the entry after it.
            if (present.CompareMinKey(range.GetMinKey()) == 0 ||
                present.CompareMaxKey(range.GetMaxKey()) == 0) {
                KeyRange scratch;
                present.Exclude(range, scratch);
            } else {
                KeyRange lower, upper;
                present.Split(range, lower, upper);
                present = lower;
                ranges.insert(ranges.begin() + static_cast<std::ptrdiff_t>(i) + 1, upper);
            }
            break;
        }
        // Has to come before Exclude, which leaves a range as it is when the excluded one reaches
        // past both ends.
        if (range.Includes(present)) {
            erase(i);
        } else if (present.Intersects(range)) {
            KeyRange scratch;
            present.Exclude(range, scratch);
        }
    }
}

// The stored form of a set with these ranges.
Textura::StringT<char> StoredForm(const std::vector<KeyRange>& ranges)
{
    // Written in the order in which the set stores itself: count, ranges, bounds, key count. An
    // empty array gives two empty bounds and zero for both counts.
    return Bytes([&](Streams::IBinaryWriteStream& s) {
        s.WriteValue(static_cast<int>(ranges.size()));
        long long count = 0;
        for (const KeyRange& range : ranges) {
            range.WriteTo(s);
            count += range.GetMaxKey().GetNumberDistance(range.GetMinKey()) + 1;
        }
        s.WriteString(ranges.empty() ? String() : ranges.front().GetMinKey().GetText());
        s.WriteString(ranges.empty() ? String() : ranges.back().GetMaxKey().GetText());
        s.WriteValue(static_cast<int>(count));
    });
}

// A set keeps the ranges of keys of its type and 8 digits as numbers only: through
// additions and removals of keys and ranges of every kind (such keys, the same
// numbers with suffixes, a type in other letters, ranges that merge on both sides,
// cuts at the ends and inside) its ranges, both forms and its bounds are those of the
// array of range objects, and copies taken on the way keep theirs while the set
// changes.
TEST_F(KeyRangeSetTest, RangesHeldAsNumbersAgreeWithTheArrayOfRangeObjects)
{
    std::mt19937 random(29);
    const auto draw = [&]() -> BlockKey {
        // One draw decides the kind of key: 0 to 3 aim at the limits 0, 1, 99999999 and 99999998,
        // 87 to 89 spell the type Doc, and 90 and above add a suffix. The rest are plain keys, the
        // kind that is held as numbers.
        const unsigned kind = random() % 100;
        const long long n = kind < 4 ? (kind < 2 ? kind : 99999999 - (kind - 2)) : random() % 90;
        String code = String().FromInt(n);
        while (code.Length() < 8)
            code = u"0" + code;
        if (kind >= 90)
            return BlockKey(u"DOC", code + (kind % 2 ? u"a" : u"B"));
        if (kind >= 87)
            return BlockKey(u"Doc", code);
        return BlockKey(u"DOC", code);
    };
    KeyRangeSet set;
    std::vector<KeyRange> reference;
    // A copy with its description and bytes as they were when it was taken, to be compared again
    // once the set has moved on.
    struct Kept
    {
        KeyRangeSet copy;
        std::vector<std::string> described;
        Textura::StringT<char> stored;
    };
    std::vector<Kept> kept;
    for (int step = 0; step < 2000; ++step) {
        // About two in three ranges start out as a single key, and ends in the wrong order or more
        // than 12 apart fall back to one.
        BlockKey a = draw(), b = random() % 3 == 0 ? draw() : a;
        if (Number(b) < Number(a) || Number(b) - Number(a) > 12)
            b = a;
        const unsigned change = random() % 10;
        bool setRaised = false, referenceRaised = false;
        try {
            // Of ten draws four add a key, two add a range, two remove a key and two remove a
            // range. The reference below must use the same limits, and treats a key as the range
            // a-a.
            if (change < 4)
                set.AddKey(a);
            else if (change < 6)
                set.AddRange(KeyRange(a, b));
            else if (change < 8)
                set.RemoveKey(a);
            else
                set.RemoveRange(KeyRange(a, b));
        } catch (...) {
            setRaised = true;
        }
        try {
            if (change < 6)
                ReferenceAdd(reference, KeyRange(a, change < 4 ? a : b));
            else
                ReferenceRemove(reference, KeyRange(a, change < 8 ? a : b));
        } catch (...) {
            referenceRaised = true;
        }
        const std::string where =
            "step " + std::to_string(step) + ", " + Text(a.GetText()) + "-" + Text(b.GetText());
        ASSERT_EQ(referenceRaised, setRaised) << where;
        const std::vector<std::string> described = Described(set);
        ASSERT_EQ(Described(reference), described) << where;
        ASSERT_EQ(StoredForm(reference), Bytes([&](Streams::IBinaryWriteStream& s) { set.WriteTo(s); }))
            << where;
        // Described goes through At, this loop through GetRange. Both build their keys from what
        // the set holds and have to agree with the array.
        for (std::size_t i = 0; i < reference.size(); ++i) {
            const KeyRange range = set.GetRange(static_cast<int>(i));
            ASSERT_TRUE(range.GetMinKey() == reference[i].GetMinKey() &&
                        range.GetMaxKey() == reference[i].GetMaxKey())
                << where;
        }
        for (const Kept& k : kept) {
            // Checked in one direction only: other contents must mean unequal sets, but equal
            // contents may still be held in different range objects.
            if (described != k.described) {
                ASSERT_FALSE(set == k.copy) << where;
            }
        }
        if (step % 250 == 0) {
            kept.push_back({set, described, Bytes([&](Streams::IBinaryWriteStream& s) { set.WriteTo(s); })});
            ASSERT_TRUE(kept.back().copy == set) << where;
        }
    }
    for (const Kept& k : kept) {
        EXPECT_EQ(k.described, Described(k.copy));
        EXPECT_EQ(k.stored, Bytes([&](Streams::IBinaryWriteStream& s) { k.copy.WriteTo(s); }));
    }
    EXPECT_EQ(Text(set.ToStringW(true)), Text(KeyRangeSet(set).ToStringW(true)));
}

// Equal sets hold the same range objects: a copy and an assigned set do until either
// changes a range, also where a change is undone; a set built apart, or read back,
// holds ranges of its own.
TEST_F(KeyRangeSetTest, CopiesHoldTheSameRangesUntilEitherChangesOne)
{
    // Builds 1-3, 5, 7-8, 10x and 20 anew with each call, so two results have equal contents but
    // no common range.
    const auto build = [] {
        KeyRangeSet set;
        for (const int n : {1, 2, 3, 5, 7, 8, 20})
            set.AddKey(Key(n));
        set.AddKey(BlockKey(u"DOC", u"00000010x"));
        return set;
    };
    const struct
    {
        const char* change;
        std::function<void(KeyRangeSet&)> apply;
        bool equal;
    } cases[] = {
        {"none", [](KeyRangeSet&) {}, true},
        {"a key held already", [](KeyRangeSet& s) { s.AddKey(Key(2)); }, true},
        {"a range held already", [](KeyRangeSet& s) { s.AddRange(Range(1, 3)); }, true},
        {"a key removed that it does not hold", [](KeyRangeSet& s) { s.RemoveKey(Key(4)); }, true},
        {"a key added and removed",
         [](KeyRangeSet& s) {
             // 4 joins 1-3 and 5 into 1-5, and removing it splits that again. The numbers are back
             // as before, but in new ranges, so the sets no longer count as equal.
             s.AddKey(Key(4));
             s.RemoveKey(Key(4));
         },
         false},
        {"a key apart from every range added and removed",
         [](KeyRangeSet& s) {
             // 15 touches neither 10x nor 20. It comes and goes as a range of its own, and the
             // ranges shared with the copy stay untouched.
             s.AddKey(Key(15));
             s.RemoveKey(Key(15));
         },
         true},
        {"a range apart from every range added and removed",
         [](KeyRangeSet& s) {
             s.AddRange(Range(14, 16));
             s.RemoveRange(Range(14, 16));
         },
         true},
        {"an end removed and added",
         [](KeyRangeSet& s) {
             s.RemoveKey(Key(8));
             s.AddKey(Key(8));
         },
         false},
        {"a range removed and added",
         [](KeyRangeSet& s) {
             s.RemoveKey(Key(5));
             s.AddKey(Key(5));
         },
         false},
        {"a key joining two ranges", [](KeyRangeSet& s) { s.AddKey(Key(6)); }, false},
        {"a key beside a key with a suffix", [](KeyRangeSet& s) { s.AddKey(Key(11)); }, false},
    };
    for (const auto& c : cases) {
        // Sharing has to hold both ways, so each change is made once to the original and once to
        // the copy, and the other one must still show its old ranges.
        for (const bool changeTheCopy : {false, true}) {
            KeyRangeSet set = build();
            KeyRangeSet copy(set), assigned;
            assigned = set;
            c.apply(changeTheCopy ? copy : set);
            const std::string other = Ranges(changeTheCopy ? set : copy);
            EXPECT_EQ(c.equal, copy == set) << c.change << (changeTheCopy ? ", the copy changed" : "");
            // When the copy was changed, neither the original nor the assigned set was, so those
            // two stay equal whatever the case says.
            EXPECT_EQ(changeTheCopy || c.equal, assigned == set) << c.change;
            EXPECT_EQ("1-3,5-5,7-8,10-10,20-20", other) << c.change;
        }
    }
    const KeyRangeSet set = build();
    EXPECT_FALSE(set == build());
    KeyRangeSet back;
    ReadInto(back, Bytes([&](Streams::IBinaryWriteStream& s) { set.WriteTo(s); }));
    EXPECT_EQ(Text(set.ToStringW(true)), Text(back.ToStringW(true)));
    EXPECT_FALSE(set == back);
    // A range is made for each asking, with the keys that made it.
    EXPECT_EQ(Text(set.At(0)->ToString(true)), Text(set.At(0)->ToString(true)));
    // Index 2 counts from zero: 1-3, 5, then 7-8.
    EXPECT_EQ("DOC     00000007|DOC     00000008",
              Text(set.At(2)->GetMinKey().GetText()) + "|" + Text(set.At(2)->GetMaxKey().GetText()));
}

// AddKey joins ranges without making a range for the key; AddRange of the key's
// range is the path it must agree with, down to the order the tables walk.
TEST_F(KeyRangeSetTest, CollectedKeysAgreeWithCollectedRangesOfOneKey)
{
    std::mt19937 random(17);
    KeyRangeCollector byKey, byRange;
    // DOC stands three times among five so that enough keys meet to join, while BLK and the empty
    // type fall between them.
    const std::vector<const char16_t*> types = {u"DOC", u"DOC", u"DOC", u"BLK", u""};
    const std::vector<const char16_t*> suffixes = {u"", u"", u"x", u"Y"};
    for (int step = 0; step < 3000; ++step) {
        const unsigned draw = random() % 100;
        BlockKey key;
        if (draw < 4) {
            key = Key(draw < 2 ? draw : 99999999 - (draw - 2));
        } else if (draw < 10) {
            key = BlockKey(u"DOC", String().FromInt(static_cast<int>(random() % 60)) + u"A");
        } else {
            String code = String().FromInt(static_cast<int>(random() % 150));
            while (code.Length() < 8)
                code = u"0" + code;
            key = BlockKey(types[random() % types.size()], code + suffixes[random() % suffixes.size()]);
        }
        bool keyRaised = false, rangeRaised = false;
        try {
            byKey.AddKey(key);
        } catch (...) {
            keyRaised = true;
        }
        try {
            byRange.AddRange(KeyRangePtr(new KeyRange(key, key)));
        } catch (...) {
            rangeRaised = true;
        }
        ASSERT_EQ(rangeRaised, keyRaised) << step;
        // The full comparison runs at steps 4, 9, 14 and so on. Whether a key raises is still
        // compared at every step.
        if (step % 5 != 4)
            continue;
        KelmarDoc::KeyRangePtrArray keyRanges, rangeRanges;
        byKey.GetKeysRanges(keyRanges);
        byRange.GetKeysRanges(rangeRanges);
        ASSERT_EQ(rangeRanges.Count(), keyRanges.Count()) << step;
        // Compared index by index and without sorting, so the two collectors must also hand out
        // their ranges in the same order.
        for (int i = 0; i < keyRanges.Count(); ++i) {
            ASSERT_EQ(Text(rangeRanges[i]->GetMinKey().GetText()), Text(keyRanges[i]->GetMinKey().GetText()))
                << step;
            ASSERT_EQ(Text(rangeRanges[i]->GetMaxKey().GetText()), Text(keyRanges[i]->GetMaxKey().GetText()))
                << step;
        }
    }
}

// The tree of ranges against an array: insertions and removals anywhere, growing to
// three levels, emptied and grown again, with positions, indexes and copies; every
// third entry holds a range object, which moves with its bounds.
TEST(KeyRangeRunsTest, AgreesWithAnArray)
{
    using KelmarDoc::Private::KeyRangeRuns;
    std::mt19937 random(3);
    KeyRangeRuns runs;
    std::vector<int> model;
    // Walks the tree forwards and backwards and compares it with the array, which covers Next,
    // Prev, IndexOf and the two ends. It is a lambda, so a failed assertion returns from it alone
    // and the test has to ask for failures afterwards.
    const auto check = [&](const KeyRangeRuns& tree, const std::vector<int>& expected) {
        ASSERT_EQ(static_cast<int>(expected.size()), tree.Count());
        int index = 0;
        for (auto pos = tree.Begin(); !tree.IsEnd(pos); pos = tree.Next(pos), ++index) {
            ASSERT_EQ(expected[index], tree.At(pos).m_Bounds.m_nMin) << index;
            ASSERT_EQ(index, tree.IndexOf(pos));
            const KeyRangePtr& range = tree.At(pos).m_pRange;
            ASSERT_EQ(expected[index] % 3 == 0, !range.IsNull()) << index;
            if (range) {
                ASSERT_EQ(expected[index], Number(range->GetMinKey())) << index;
            }
        }
        ASSERT_EQ(static_cast<int>(expected.size()), index);
        // First and Last need an entry, so an empty tree is done at this point.
        if (expected.empty())
            return;
        auto pos = tree.End();
        for (int i = static_cast<int>(expected.size()) - 1; i >= 0; --i) {
            pos = tree.Prev(pos);
            ASSERT_EQ(expected[i], tree.At(pos).m_Bounds.m_nMin) << i;
        }
        ASSERT_TRUE(tree.IsBegin(pos));
        ASSERT_EQ(expected.front(), tree.First().m_Bounds.m_nMin);
        ASSERT_EQ(expected.back(), tree.Last().m_Bounds.m_nMax);
    };
    const auto entry = [](int n) {
        return KelmarDoc::Private::KeyRangeEntry{
            {n, n}, n % 3 == 0 ? KeyRangePtr(new KeyRange(Key(n))) : KeyRangePtr()};
    };
    // Counts up without reuse, so each value occurs once and an entry in the wrong place cannot
    // pass for another.
    int next = 0;
    // The size drifts to each target at random: three of four steps insert while growing, and
    // about one of four while shrinking. The tree thus gains and loses entries in both phases
    // instead of only filling or only emptying.
    for (const int target : {9000, 0, 3000, 100}) {
        while (static_cast<int>(model.size()) != target) {
            if (static_cast<int>(model.size()) < target ? random() % 4 != 0 : random() % 4 == 0) {
                // One more than the last index is allowed, which appends.
                const int index = static_cast<int>(random() % (model.size() + 1));
                const int value = next++;
                runs.InsertAt(index, entry(value));
                model.insert(model.begin() + index, value);
            } else if (!model.empty()) {
                const int index = static_cast<int>(random() % model.size());
                // Erase returns the position that follows the erased entry. That entry now has the
                // same index, or the position is the end if the last one was erased.
                const auto after = runs.Erase(runs.Locate(index));
                model.erase(model.begin() + index);
                if (index < static_cast<int>(model.size()))
                    ASSERT_EQ(model[index], runs.At(after).m_Bounds.m_nMin);
                else
                    ASSERT_TRUE(runs.IsEnd(after));
            }
            if (!model.empty()) {
                const int index = static_cast<int>(random() % model.size());
                ASSERT_EQ(model[index], runs[index].m_Bounds.m_nMin);
            }
            // The full check walks the whole tree, so it runs just at sizes that are multiples of
            // 1000, zero among them. The single lookup above covers the steps between.
            if (model.size() % 1000 == 0) {
                check(runs, model);
                if (HasFatalFailure())
                    return;
            }
        }
        const KeyRangeRuns copy = runs;
        // -1 % 3 is -1 in C++, not 0, so this entry gets no range object and no key with a
        // negative number is made.
        runs.InsertAt(0, entry(-1)); // the copy keeps its own tree
        check(copy, model);
        runs.RemoveAt(0);
        check(runs, model);
        if (HasFatalFailure())
            return;
    }

    // Sorted insertion at the place the search finds, and the search of every bound.
    runs.Clear();
    std::vector<int> sorted;
    for (int i = 0; i < 6000; ++i) {
        const int value = static_cast<int>(random() % 100000);
        // Search returns the first entry for which the condition is false, as lower_bound does.
        // The condition must hold for a front part of the entries and fail for the rest, and an
        // equal value goes in before those already there.
        runs.Insert(
            runs.Search([value](const KelmarDoc::Private::KeyRangeBounds& at) { return at.m_nMin < value; }),
            entry(value));
        sorted.insert(std::lower_bound(sorted.begin(), sorted.end(), value), value);
    }
    check(runs, sorted);
    // The drawn values run from 0 to 99999, so -1 has to find the beginning and 100000 the end.
    for (const int value : {-1, 0, 500, 50000, 99999, 100000}) {
        const auto pos =
            runs.Search([value](const KelmarDoc::Private::KeyRangeBounds& at) { return at.m_nMin < value; });
        const auto expected = std::lower_bound(sorted.begin(), sorted.end(), value) - sorted.begin();
        // The end is no entry with an index, so the count stands in for it, which is what
        // lower_bound gives there too.
        EXPECT_EQ(expected, runs.IsEnd(pos) ? runs.Count() : runs.IndexOf(pos)) << value;
    }
}

} // namespace
