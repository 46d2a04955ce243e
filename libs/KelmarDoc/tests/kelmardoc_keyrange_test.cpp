/*
 * Checks key ranges, which run from a min key to a max key of one type, and the variant that adds
 * a user, a current key and an active flag. Small helpers build keys from short codes and turn
 * results back into plain text, so that tables of cases can compare strings. Ranges are edited in
 * place, walked with iterators and written as text, XML, bytes and SQL filters. Where counting up
 * or reading stored bytes fails, the tests check both the error text and that the range still
 * holds its old keys.
 */
#include <kelmardoc_keyrange.h>

#include <Askwell_Filter.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_MemTypedStreams.h>
#include <ZEPT_Value.h>

#include <kelmar/testing/PinnedLocale.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {

using KelmarDoc::BlockKey;
using KelmarDoc::KeyRange;
using KelmarDoc::KeyRangePtr;
using KelmarDoc::UserKeyRange;
using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;
using String = Textura::StringT<char16_t>;

std::string Text(const String& s)
{
    return KelmarTest::Narrow(Textura::StringT<char>(s));
}

// Takes the code before the type, the reverse of the BlockKey constructor, so that the type can
// default. A short code is padded: "7" reads back as "DOC     00000007", the type filled to eight
// characters and the number to eight digits.
BlockKey Key(const char16_t* code, const char16_t* type = u"DOC")
{
    return BlockKey(type, code);
}

// Gives both ends the same type. A test that needs ends of two types has to call the KeyRange
// constructor itself.
KeyRange Range(const char16_t* from, const char16_t* to, const char16_t* type = u"DOC")
{
    return KeyRange(Key(from, type), Key(to, type));
}

// "a-b" with the numbers of the ends, "" for an empty range.
std::string Numbers(const KeyRange& range)
{
    if (range.IsEmpty())
        return "";
    // GetKeyNumber needs a string for the prefix. It is dropped here, so the result says nothing
    // about letters, suffixes or types.
    String prefix;
    return std::to_string(range.GetMinKey().GetKeyNumber(prefix)) + "-" +
           std::to_string(range.GetMaxKey().GetKeyNumber(prefix));
}

class KeyRangeTest : public ::testing::Test
{
protected:
    // As a fixture member, the locale is pinned before a test body starts and stays so until the
    // body has ended.
    KelmarTest::PinnedLocale m_locale{1033};
};

TEST_F(KeyRangeTest, RelationsAndEditing)
{
    struct Case
    {
        const char* what;
        // Each case builds its own ranges inside the function, so no edit carries over from one
        // case to the next.
        std::function<std::string()> run;
        std::string expected;
    };
    const Case cases[] = {
        {"1-5 and 6-9 are neighbours",
         [] { return std::to_string(Range(u"1", u"5").IsNeighbor(Range(u"6", u"9"))); }, "1"},
        {"and merge into 1-9",
         [] {
             KeyRange r = Range(u"1", u"5");
             r.Merge(Range(u"6", u"9"));
             return Numbers(r);
         },
         "1-9"},
        {"1-5 and 7-9 cannot merge",
         [] { return std::to_string(Range(u"1", u"5").CanMerge(Range(u"7", u"9"))); }, "0"},
        {"exclude 3-4 from 1-9",
         [] {
             // Exclude leaves the lower part in the range itself and hands the upper part to the
             // second argument: 1-9 without 3-4 keeps 1-2 and gives 5-9.
             KeyRange r = Range(u"1", u"9"), rest;
             r.Exclude(Range(u"3", u"4"), rest);
             return Numbers(r) + " rest " + Numbers(rest);
         },
         "1-2 rest 5-9"},
        {"exclude 1-9 from 1-9",
         [] {
             KeyRange r = Range(u"1", u"9"), rest;
             r.Exclude(Range(u"1", u"9"), rest);
             return Numbers(r) + "|" + Numbers(rest);
         },
         "|"},
        {"exclude 0-20 from 1-9",
         [] {
             // A range that reaches past both ends changes nothing here. Code that wants the
             // covered range to disappear must test for that before it calls Exclude.
             KeyRange r = Range(u"1", u"9"), rest;
             r.Exclude(Range(u"0", u"20"), rest);
             return Numbers(r);
         },
         "1-9"},
        {"exclude 5-12 from 1-9",
         [] {
             KeyRange r = Range(u"1", u"9"), rest;
             r.Exclude(Range(u"5", u"12"), rest);
             return Numbers(r);
         },
         "1-4"},
        {"cut 3 from 1-9",
         [] {
             // The cut returns the first three keys as a new range and moves the min key up: 1 + 3
             // = 4, so 4-9 is left.
             KeyRange r = Range(u"1", u"9");
             const std::string cut = Numbers(*r.CutFrontSubrange(3));
             return cut + " leaves " + Numbers(r);
         },
         "1-3 leaves 4-9"},
        {"cut 3 from 1-2",
         [] {
             // Asking for more keys than there are takes them all and leaves an empty range, which
             // prints as nothing.
             KeyRange r = Range(u"1", u"2");
             const std::string cut = Numbers(*r.CutFrontSubrange(3));
             return cut + " leaves " + Numbers(r);
         },
         "1-2 leaves "},
        {"cut 3 near the largest number",
         [] {
             // Three keys from 99999998 would end at 100000000, which has nine digits. The cut has
             // to stop at the max key instead of counting that far.
             KeyRange r = Range(u"99999998", u"99999999");
             const std::string cut = Numbers(*r.CutFrontSubrange(3));
             return cut + " leaves " + Numbers(r);
         },
         "99999998-99999999 leaves "},
        {"cut the key of a single-key range",
         [] {
             // Cutting the last key empties the range. Moving the min key up to 8 would put it
             // above the max key 7.
             KeyRange r = Range(u"7", u"7");
             const std::string cut = Text(r.CutFrontKey().GetText());
             return cut + "|" + Numbers(r);
         },
         "DOC     00000007|"},
        {"merge 10 into 1-9",
         [] {
             KeyRange r = Range(u"1", u"9");
             r.Merge(Key(u"10"));
             return Numbers(r);
         },
         "1-10"},
        {"merge 0 into 1-9",
         [] {
             KeyRange r = Range(u"1", u"9");
             r.Merge(Key(u"0"));
             return Numbers(r);
         },
         "0-9"},
        {"== ignores types and suffixes",
         [] { return std::to_string(Range(u"1", u"9") == Range(u"00000001A", u"00000009A", u"BLK")); }, "1"},
        {"count of 1-9", [] { return std::to_string(Range(u"1", u"9").GetCount()); }, "9"},
        {"count of an empty range", [] { return std::to_string(KeyRange().GetCount()); }, "0"},
        {"normalize 7-9, 1-3, 4-6",
         [] {
             KelmarDoc::KeyRangePtrArray ranges;
             // The pairs decay to plain pointers, which gives the three of them one type, as the
             // braced list needs. They are deliberately out of order: joining 1-3, 4-6 and 7-9
             // takes sorting first.
             for (const auto& [a, b] : {std::pair{u"7", u"9"}, std::pair{u"1", u"3"}, std::pair{u"4", u"6"}})
                 ranges.Add(KeyRangePtr(new KeyRange(Range(a, b))));
             KeyRange::NormalizeKeyRanges(ranges);
             std::string out;
             // Prints what is left in the array, so a range that failed to join would show up as a
             // second "a-b;".
             for (int i = 0; i < ranges.Count(); ++i)
                 out += Numbers(*ranges[i]) + ";";
             return out;
         },
         "1-9;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.run()) << c.what;
}

// The expected strings are the source text of the asserted conditions. Rewording a condition in
// the range code, even without changing its meaning, means changing it here too.
TEST_F(KeyRangeTest, BrokenPreconditionsRaiseTheirAssertions)
{
    const struct
    {
        std::function<void()> raise;
        const char* condition;
    } cases[] = {
        {[] { Range(u"5", u"1"); }, "m_MinKey <= m_MaxKey"},
        {[] { KeyRange(Key(u"1"), Key(u"2", u"BLK")); },
         "m_MinKey.GetType().Compare(m_MaxKey.GetType()) == 0"},
        {[] { Range(u"1", u"5").IsNeighbor(Range(u"6", u"9", u"BLK")); },
         "GetType().Compare(range.GetType()) == 0"},
        {[] { Range(u"1", u"5").Merge(Range(u"7", u"9")); }, "CanMerge(range)"},
        {[] { KeyRange(Key(u"00000001A"), Key(u"00000009B")).GetCount(); },
         "m_MinKey.GetSuffix().Compare(m_MaxKey.GetSuffix()) == 0"},
        {[] { KeyRange(Key(u"A1"), Key(u"B9")).GetCount(); }, // numbers with other prefixes count nothing
         "m_MinKey.GetNumberPrefix().Compare(m_MaxKey.GetNumberPrefix()) == 0"},
        {[] { KeyRange().CutFrontKey(); }, "!IsEmpty() && IsValidRange()"},
        {[] { Range(u"1", u"9").CutFrontSubrange(0); }, "nCount > 0"},
        {[] {
             // Split must leave something on at least one side. Splitting 1-9 by 1-9 fails both
             // halves of the condition, since neither end of the splitter lies inside.
             KeyRange lower, upper;
             Range(u"1", u"9").Split(Range(u"1", u"9"), lower, upper);
         },
         "splitter.CompareMinKey(m_MinKey) > 0 || splitter.CompareMaxKey(m_MaxKey) < 0"},
        {[] { Range(u"5", u"9").AppendLowerRange(Range(u"1", u"3")); },
         "range.GetMaxKey().IsLowerAdjacentTo(m_MinKey)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.condition, AssertedCondition(RaisedText(c.raise)));
}

TEST_F(KeyRangeTest, TheAddErrorLeavesKeyRangeAndIteratorAsTheyWere)
{
    // The max key is greater as a whole (its suffix), so the min key is counted up.
    KeyRange top(Key(u"99999999"), Key(u"99999999Z"));
    EXPECT_EQ("The number '1' cannot be added to the key 'DOC     99999999'",
              RaisedText([&] { top.CutFrontKey(); }));
    EXPECT_EQ("DOC     99999999", Text(top.GetMinKey().GetText()));

    // The first Next goes from 99999998 to 99999999, the last key. Leaving the last key also
    // counts up, so the second Next raises, and the iterator must still stand on 99999999.
    const KeyRange last = Range(u"99999998", u"99999999");
    KelmarDoc::KeyRangeIterator it = last.Begin();
    it.Next();
    EXPECT_TRUE(it.AtLast());
    EXPECT_EQ("The number '1' cannot be added to the key 'DOC     99999999'", RaisedText([&] { it.Next(); }));
    EXPECT_EQ("DOC     99999999", Text(it.c_At().GetText()));

    // Counting up changes the number and keeps the suffix S.
    std::string walked;
    const KeyRange small = Range(u"00000003S", u"00000005S");
    for (KelmarDoc::KeyRangeIterator i = small.Begin(); !i.AtEnd(); i.Next())
        walked += Text(i.c_At().GetCode()) + " ";
    EXPECT_EQ("00000003S 00000004S 00000005S ", walked);
    // End stands on the last key, 00000005S, not behind it: two steps back reach 00000003S, where
    // AtFirst holds, and a third goes before the first key, where AtBegin holds.
    KelmarDoc::KeyRangeIterator back = small.End();
    back.Prev();
    back.Prev();
    EXPECT_TRUE(back.AtFirst());
    back.Prev();
    EXPECT_TRUE(back.AtBegin());
}

TEST_F(KeyRangeTest, TextForms)
{
    EXPECT_EQ("DOC 00000001-00000009", Text(Range(u"1", u"9").ToString(true)));
    EXPECT_EQ("00000001-00000009", Text(Range(u"1", u"9").ToString(false)));
    EXPECT_EQ("DOC 00000007", Text(Range(u"7", u"7").ToString(true)));
    // Blank, comma, hyphen, semicolon and apostrophe have a meaning in the text of a list of
    // ranges, so a code that holds one is put in apostrophes and an inner apostrophe is doubled.
    // The last code shows that a plain suffix stays bare.
    const struct
    {
        const char16_t* code;
        const char* text;
    } codes[] = {
        {u"00000001A B", "'00000001A B'"},  {u"00000001A,B", "'00000001A,B'"},
        {u"00000001A-B", "'00000001A-B'"},  {u"00000001A;B", "'00000001A;B'"},
        {u"00000001A'B", "'00000001A''B'"}, {u"00000001AB", "00000001AB"},
    };
    for (const auto& c : codes)
        EXPECT_EQ(c.text, Text(KeyRange(Key(c.code), Key(c.code)).ToString(false)));
}

std::u16string Written(const KeyRange& range)
{
    // Keeps its own pointer to the memory stream, because the text is fetched from it after the
    // range has written through the general stream interface.
    const auto memory = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
    range.WriteToXML(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(memory));
    return KelmarTest::Wide(memory->GetString());
}

TEST_F(KeyRangeTest, XMLElements)
{
    EXPECT_EQ(u"<KeyRange MinKey=\"DOC&#x20;&#x20;&#x20;&#x20;&#x20;00000001\" "
              u"MaxKey=\"DOC&#x20;&#x20;&#x20;&#x20;&#x20;00000009\"/>",
              Written(Range(u"1", u"9")));
    // Built without a current key and an active flag, so the element shows an empty CurrentKey and
    // Active as false.
    const UserKeyRange user(UserKeyRange::UserID(String(u"anna")), Key(u"1"), Key(u"9"));
    EXPECT_EQ(u"<UserKeyRange UserID=\"anna\" MinKey=\"DOC&#x20;&#x20;&#x20;&#x20;&#x20;00000001\" "
              u"MaxKey=\"DOC&#x20;&#x20;&#x20;&#x20;&#x20;00000009\" CurrentKey=\"\" Active=\"false\"/>",
              Written(user));

    const auto narrow = Streams::DynamicMemTextWriteStreamT<char>::Create();
    Range(u"1", u"9").WriteToXML(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(narrow));
    EXPECT_EQ("<KeyRange MinKey=\"DOC&#x20;&#x20;&#x20;&#x20;&#x20;00000001\" "
              "MaxKey=\"DOC&#x20;&#x20;&#x20;&#x20;&#x20;00000009\"/>",
              KelmarTest::Narrow(narrow->GetString()));
}

std::string Hex(const Textura::StringT<char>& bytes)
{
    std::string out;
    char two[3];
    for (int i = 0; i < bytes.Length(); ++i) {
        // A plain char may be signed. Without the cast a byte above 7F would widen to a negative
        // int and print as eight digits, of which the buffer holds two.
        std::snprintf(two, sizeof two, "%02X", static_cast<unsigned char>(bytes[i]));
        out += two;
    }
    return out;
}

TEST_F(KeyRangeTest, BinaryFormAndItsChecks)
{
    // The ends differ in length on purpose, 16 and 17 characters, so a reader that assumed one
    // fixed key size would fail on the second.
    const KeyRange range(Key(u"1"), Key(u"00000002X"));
    const auto out = Streams::DynamicMemBinaryWriteStream::Create();
    range.WriteTo(*Streams::IBinaryWriteStreamPtr(out));
    const Textura::StringT<char> bytes = out->GetBuffer();
    EXPECT_EQ("10000000"
              "44004F004300200020002000200020003000300030003000300030003000"
              "3100"
              "11000000"
              "44004F004300200020002000200020003000300030003000300030003000"
              "32005800",
              Hex(bytes));

    KeyRange back;
    back.ReadFrom(*Streams::IBinaryReadStreamPtr(
        Streams::MemBinaryReadStream::Create(bytes.c_str(), bytes.c_str() + bytes.Length())));
    EXPECT_TRUE(back.GetMinKey() == range.GetMinKey() && back.GetMaxKey() == range.GetMaxKey());

    // Stored data that is no range: a clear error, and the range keeps its keys.
    const auto stored = [](const String& minKey, const String& maxKey) {
        // Writes the two strings as WriteTo does but without building a KeyRange, whose
        // constructor would refuse some of these pairs.
        const auto memory = Streams::DynamicMemBinaryWriteStream::Create();
        Streams::IBinaryWriteStreamPtr stream(memory);
        stream->WriteString(minKey);
        stream->WriteString(maxKey);
        return memory->GetBuffer();
    };
    // The byte in a message is the place after the last string read. A string takes 4 bytes for
    // its length and 2 for each character: "DOC" ends at 4 + 6 = 10, two full keys at 2 * (4 + 32)
    // = 72, and an empty string plus a full key at 4 + 36 = 40. The last entry promises 16
    // characters and holds none; its size is passed because the literal contains zero bytes.
    const struct
    {
        Textura::StringT<char> bytes;
        const char* message;
    } bad[] = {
        {stored(u"DOC", u"DOC     00000001"),
         "The stored key 'DOC' before byte 10 does not have the form of a key."},
        {stored(u"DOC     00000009", u"DOC     00000001"),
         "The stored key range from 'DOC     00000009' to 'DOC     00000001' before byte 72 is not valid."},
        {stored(u"DOC     00000001", u"BLK     00000009"),
         "The stored key range from 'DOC     00000001' to 'BLK     00000009' before byte 72 is not valid."},
        {stored(u"", u"DOC     00000001"),
         "The stored key range from '' to 'DOC     00000001' before byte 40 is not valid."},
        {Textura::StringT<char>("\x10\x00\x00\x00", 4),
         "Streams::operator >> <Base> failed to read [StringW] from stream - data format is not valid"},
    };
    for (const auto& c : bad) {
        // ReadFrom has to check what it read before it assigns, or the range would be left with
        // one or both of the bad keys.
        KeyRange kept = Range(u"3", u"4");
        EXPECT_EQ(c.message, RaisedText([&] {
                      kept.ReadFrom(*Streams::IBinaryReadStreamPtr(Streams::MemBinaryReadStream::Create(
                          c.bytes.c_str(), c.bytes.c_str() + c.bytes.Length())));
                  }));
        EXPECT_EQ("3-4", Numbers(kept));
    }
}

TEST_F(KeyRangeTest, RangeFilters)
{
    // With true the suffixes A and B are left out: the lower bound is the bare number, and the
    // upper one gets 32 times z so that keys such as 00000009B still fall below it. With false the
    // keys are used as they stand.
    const KeyRange range(Key(u"00000001A"), Key(u"00000009B"));
    const auto params = [](const Holdwell::CoPtrC<Askwell::IFilter>& filter) {
        std::string out = Text(filter->GetSQL());
        for (Askwell::QueryParamIterator it = filter->GetParams(); !it.AtEnd(); it.Next()) {
            String value;
            ZEPT::Convert(value, it.c_At()->GetValue());
            out += " " + Text(it.c_At()->GetName()) + "=" + Text(value);
        }
        return out;
    };
    EXPECT_EQ("(DOCKEY>=?) AND (DOCKEY<=?) DOCKEY1=DOC     00000001 DOCKEY2=DOC     00000009" +
                  std::string(32, 'z'),
              params(range.CreateRangeFilter(true)));
    EXPECT_EQ("(DOCKEY>=?) AND (DOCKEY<=?) DOCKEY1=DOC     00000001A DOCKEY2=DOC     00000009B",
              params(range.CreateRangeFilter(false)));
}

TEST_F(KeyRangeTest, UserKeyRanges)
{
    const UserKeyRange::UserID anna(String(u"anna"));
    // A range is expended once its current key has reached the max key. No current key counts as
    // valid and not expended; 12 lies outside 1-9, which makes the range invalid, and IsExpended
    // then fails its assertion instead of answering.
    const struct
    {
        const char16_t* current;
        bool valid;
        bool expended;
    } cases[] = {
        {u"9", true, true},
        {u"5", true, false},
        {nullptr, true, false},
        {u"12", false, false},
    };
    for (const auto& c : cases) {
        const UserKeyRange range(anna, Key(u"1"), Key(u"9"), c.current ? Key(c.current) : BlockKey(), true);
        EXPECT_EQ(c.valid, range.IsValidRange());
        if (c.valid)
            EXPECT_EQ(c.expended, range.IsExpended());
        else
            EXPECT_EQ("IsValidRange()", AssertedCondition(RaisedText([&] { range.IsExpended(); })));
    }
    const UserKeyRange empty;
    EXPECT_TRUE(empty.IsEmpty() && empty.IsValidRange() && !empty.IsActive());

    // The same user and ends but another current key and flag: CompareKeyInfo and the hash pass
    // over those two, while == does not.
    const UserKeyRange a(anna, Key(u"1"), Key(u"9"), Key(u"3"), true);
    const UserKeyRange b(anna, Key(u"1"), Key(u"9"), Key(u"7"), false);
    EXPECT_EQ(0, a.CompareKeyInfo(b));
    EXPECT_EQ(a.GetKeyInfoHashValue(), b.GetKeyInfoHashValue());
    EXPECT_FALSE(a == b);
    EXPECT_LT(
        UserKeyRange(anna, Key(u"1"), Key(u"9")).CompareKeyInfo(UserKeyRange(anna, Key(u"2"), Key(u"9"))), 0);

    KelmarDoc::KeyRanges list;
    const KeyRangePtr first(new UserKeyRange(a));
    EXPECT_TRUE(list.Add(first));
    // Ends at 9 like the range already in the list, and is refused.
    EXPECT_FALSE(list.Add(KeyRangePtr(new KeyRange(Range(u"5", u"9")))));
    KeyRangePtr found;
    ASSERT_TRUE(list.FindByMaxKey(Key(u"9"), found));
    // Compares addresses: the list hands back the object that was added, not a copy of it.
    EXPECT_EQ(first.Get(), found.Get());
    EXPECT_EQ(1, list.Count());
    EXPECT_TRUE(list.RemoveKeyRange(first));
    EXPECT_FALSE(list.FindByMaxKey(Key(u"9"), found));
}

} // namespace
