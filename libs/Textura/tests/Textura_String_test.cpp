/*
 * Tests the string class in its narrow and wide form, together with the growable buffer used for
 * raw characters. A string's block is counted and shared between copies, and a write through one
 * holder must first give it a block of its own; most tests here watch addresses, capacities and
 * the sharing flag to see when that happens. A table of edits runs on shared and exclusive strings
 * alike, and further tests cover growth, size limits, linguistic comparison, code pages,
 * formatting and copying on several threads. An empty string gives a null character pointer
 * throughout.
 */
#include "Textura_TestSupport.h"

#include "Textura_DynamicBuffer.h"
#include "Textura_String.h"

#include <platform/codepage.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Textura;
using TexturaTest::PinnedLocale;

// ASCII text as a string of either width.
template <class T>
StringT<T> S(const char* ascii)
{
    // The length is passed along with the pointer, so the result does not depend on finding a
    // terminator.
    const std::basic_string<T> text = TexturaTest::Widen<T>(ascii);
    return StringT<T>(text.data(), static_cast<int>(text.size()));
}

template <class T>
std::string Narrowed(const StringT<T>& s)
{
    // An empty string arrives here as a null pointer with length 0, a pair the helper has to
    // accept.
    return TexturaTest::Narrowed(s.c_str(), s.Length());
}

// The bodies below are compiled and run once per character type in the list, which is why expected
// capacities are chosen by sizeof.
template <class T>
using StringTest = TexturaTest::GermanTest<T>;
TYPED_TEST_SUITE(StringTest, TexturaTest::CharTypes);

TYPED_TEST(StringTest, CopiesShareUntilWritten)
{
    using Str = StringT<TypeParam>;
    Str a = S<TypeParam>("hello");
    Str b = a;
    EXPECT_TRUE(a.IsShared());
    EXPECT_EQ(a.c_str(), b.c_str());
    // Asking for writable access is what separates the two: b moves to a block of its own before
    // the pointer is returned, and a is left as the only holder of the old one.
    b.str()[0] = TypeParam('j');
    EXPECT_FALSE(a.IsShared());
    EXPECT_FALSE(b.IsShared());
    EXPECT_EQ("hello", Narrowed(a));
    EXPECT_EQ("jello", Narrowed(b));

    // An exclusive block with room takes a copy; an empty string shares.
    Str room = S<TypeParam>("0123456");
    // The seven characters leave a block that can hold the five of "hello", so assignment copies
    // them and the address stays. A string without a block has nothing to reuse and takes a share
    // instead. Assignment therefore does not always share.
    const TypeParam* before = room.c_str();
    room = a;
    EXPECT_EQ(before, room.c_str());
    EXPECT_FALSE(room.IsShared());
    EXPECT_FALSE(a.IsShared());
    Str empty;
    empty = a;
    EXPECT_TRUE(empty.IsShared());
    EXPECT_TRUE(a.IsShared());

    // Emptying: an exclusive block is kept, a shared one released.
    const int capacity = room.CharsAllocated();
    // The pointer becomes null as soon as the length is 0, even though the block and its capacity
    // are still there. A null pointer alone does not mean that nothing is allocated.
    room.Empty();
    EXPECT_EQ(capacity, room.CharsAllocated());
    EXPECT_EQ(nullptr, room.c_str());
    EXPECT_EQ(0, room.Length());
    // This string still shares with a, so emptying drops its hold: its capacity falls to 0 and a
    // is exclusive again.
    empty.Empty();
    EXPECT_EQ(0, empty.CharsAllocated());
    EXPECT_FALSE(a.IsShared());

    // Without a block the hash is 0, and room for 0 characters is still reported although nothing
    // is allocated, terminator slot included.
    Str none;
    EXPECT_EQ(nullptr, none.c_str());
    EXPECT_EQ(0, none.CharsAllocated());
    EXPECT_EQ(0, none.GetHashValue());
    EXPECT_TRUE(none.HasCapacityFor(0));
    EXPECT_FALSE(none.HasCapacityFor(1));
}

// Shares taken in one step and handed to copies: the copies share the block, the
// stock keeps it counted as shared until the last share is handed out or given back,
// and the block lives until its last holder (AddressSanitizer reports a miscount as
// a leak or a use after free).
TYPED_TEST(StringTest, SharesTakenInOneStepGoToAdoptingCopies)
{
    using Str = StringT<TypeParam>;
    Str original = S<TypeParam>("name");
    // Shares taken must balance shares used: of these three, two go to the adopting copies and one
    // is given back below. The string counts as shared at once, before a copy exists.
    original.TakeShares(3);
    EXPECT_TRUE(original.IsShared());
    std::vector<Str> copies;
    for (int i = 0; i < 2; ++i)
        copies.emplace_back(Str::kAdoptShare, original);
    original.ReleaseShares(1);
    for (const Str& copy : copies) {
        EXPECT_EQ(original.c_str(), copy.c_str());
        EXPECT_EQ(4, copy.Length());
    }
    // Written, a copy takes a block of its own; the others keep the text.
    copies[0].str()[0] = TypeParam('g');
    EXPECT_EQ("game", Narrowed(copies[0]));
    EXPECT_EQ("name", Narrowed(copies[1]));
    EXPECT_TRUE(original.IsShared());
    copies.pop_back();
    EXPECT_FALSE(original.IsShared());
    {
        // The original may go first: the adopted copy holds the block alone.
        Str first = S<TypeParam>("first");
        // With the one share adopted, the original's destruction at the closing brace leaves the
        // vector's element as sole holder, so the block must neither be freed nor still count as
        // shared.
        first.TakeShares(1);
        copies.emplace_back(Str::kAdoptShare, first);
    }
    EXPECT_EQ("first", Narrowed(copies.back()));
    EXPECT_FALSE(copies.back().IsShared());

    // An empty string has nothing to count.
    const Str empty;
    // There is no block to carry a count, so taking, adopting and releasing must all do nothing,
    // even though the numbers here do not balance.
    empty.TakeShares(2);
    const Str adopted(Str::kAdoptShare, empty);
    empty.ReleaseShares(1);
    EXPECT_EQ(nullptr, adopted.c_str());
    EXPECT_EQ(0, adopted.CharsAllocated());
}

TYPED_TEST(StringTest, CapacityFollowsTheBlockRule)
{
    // 16 header bytes, the characters and a terminator, rounded to a power of two.
    const std::vector<std::pair<int, int>> narrow = {{1, 16},   {15, 16},   {16, 48},  {47, 48},
                                                     {48, 112}, {111, 112}, {112, 240}};
    const std::vector<std::pair<int, int>> wide = {{1, 8},   {7, 8},   {8, 24},  {23, 24},
                                                   {24, 56}, {55, 56}, {56, 120}};
    // Worked through for narrow text: length 15 needs 16 + 15 + 1 = 32 bytes, a power of two,
    // leaving 16 slots; length 16 needs 33, rounds to 64 and leaves 48. Wide length 8 needs 16 +
    // 18 = 34 bytes, also rounds to 64, and leaves 48 / 2 = 24. One slot always goes to the
    // terminator, so the longest text that fits is slots - 1.
    for (const auto& [length, slots] : sizeof(TypeParam) == 1 ? narrow : wide) {
        StringT<TypeParam> s;
        s.Alloc(length);
        EXPECT_EQ(slots, s.CharsAllocated()) << length;
        EXPECT_TRUE(s.HasCapacityFor(slots - 1));
        EXPECT_FALSE(s.HasCapacityFor(slots));
    }
    // Appending reuses the block until it is full.
    StringT<TypeParam> grown;
    // The set keeps the distinct capacities seen on the way to 100 characters. A reallocation that
    // strays from the block sizes of the table above would add a value that is not expected.
    std::set<int> capacities;
    for (int i = 0; i < 100; ++i) {
        grown += TypeParam('x');
        capacities.insert(grown.CharsAllocated());
    }
    EXPECT_EQ(sizeof(TypeParam) == 1 ? std::set<int>({16, 48, 112}) : std::set<int>({8, 24, 56, 120}),
              capacities);
}

// One editing operation on a table row: input, operation, expected result.
template <class T>
struct EditCase
{
    const char* name;
    const char* input; // nullptr: a default-constructed string
    // Runs on the string in place; operations that return a new string assign it back, so both
    // kinds can be checked the same way.
    std::function<void(StringT<T>&)> edit;
    const char* expected;
};

// The rows fix the argument conventions. Substring takes the first and last index, both included:
// (1, 3) of "abcdef" is "bcd", and an inverted range is empty. Insert, Remove and Fill take a
// position and a count. Remove(-3, 2) moves the position to 0 but keeps the count, leaving "cdef".
// Fill(2, 3) on "abc" runs past the end and lengthens it to "abxxx".
template <class T>
std::vector<EditCase<T>> EditCases()
{
    using Str = StringT<T>;
    // Casts a plain character to the tested width. The rows capture it by value because their
    // functions run after this function has returned.
    const auto t = [](char c) { return static_cast<T>(c); };
    // The self rows pass text from the string's own block, which must survive the growth or
    // shifting that the edit causes. In the strip rows with a sequence, a doubled quote becomes
    // one quote and a single one disappears: four quotes before b leave two, and the lone one at
    // the end goes.
    return {
        {"Substring whole", "abcdef", [](Str& s) { s = s.Substring(0, s.Length() - 1); }, "abcdef"},
        {"Substring inverted", "abcdef", [](Str& s) { s = s.Substring(2, 1); }, ""},
        {"Substring clamped", "abcdef", [](Str& s) { s = s.Substring(-5, 100); }, "abcdef"},
        {"Substring inner", "abcdef", [](Str& s) { s = s.Substring(1, 3); }, "bcd"},
        {"Left", "abcdef", [](Str& s) { s = s.Left(2); }, "ab"},
        {"Right", "abcdef", [](Str& s) { s = s.Right(2); }, "ef"},
        {"Right beyond", "ab", [](Str& s) { s = s.Right(5); }, "ab"},
        {"Insert middle", "abef", [](Str& s) { s.Insert(2, S<T>("cd").c_str(), 2); }, "abcdef"},
        {"Insert front", "def", [](Str& s) { s.Insert(0, S<T>("abc").c_str(), 3); }, "abcdef"},
        {"Insert nothing", "abc", [](Str& s) { s.Insert(1, nullptr, 3); }, "abc"},
        {"Remove clamped", "abcdef", [](Str& s) { s.Remove(4, 10); }, "abcd"},
        {"Remove middle", "abcdef", [](Str& s) { s.Remove(1, 2); }, "adef"},
        {"Remove negative", "abcdef", [](Str& s) { s.Remove(-3, 2); }, "cdef"},
        {"Fill inside", "abcdef", [t](Str& s) { s.Fill(t('x'), 1, 2); }, "axxdef"},
        {"Fill across end", "abc", [t](Str& s) { s.Fill(t('x'), 2, 3); }, "abxxx"},
        {"PadLeft", "ab", [t](Str& s) { s.PadLeft(5, t('0')); }, "000ab"},
        {"PadRight", "ab", [t](Str& s) { s.PadRight(4, t('.')); }, "ab.."},
        {"PadRight shorter", "abcdef", [t](Str& s) { s.PadRight(3, t('.')); }, "abcdef"},
        {"Quote", "a\"b\\c", [t](Str& s) { s = s.Quote(t('"'), t('\\')); }, "\"a\\\"b\\\\c\""},
        {"SQuote", "it's", [](Str& s) { s = s.SQuote(); }, "'it''s'"},
        {"MakeSQuoted empty", nullptr, [](Str& s) { s.MakeSQuoted(); }, "''"},
        {"ReplaceSpaces collapse", "  a  b ", [t](Str& s) { s.ReplaceSpaces(t('_'), true); }, "_a_b_"},
        {"ReplaceSpaces each", " a\tb", [t](Str& s) { s.ReplaceSpaces(t('_'), false); }, "_a_b"},
        {"StripAll", "a-b--c-", [t](Str& s) { s.StripAllOccurrences(t('-')); }, "abc"},
        {"StripAll sequence", "'it''s'", [t](Str& s) { s.StripAllOccurrences(t('\''), S<T>("''")); }, "it's"},
        {"StripAll sequence at end", "a''''b'", [t](Str& s) { s.StripAllOccurrences(t('\''), S<T>("''")); },
         "a''b"},
        {"ReplaceAll", "banana", [t](Str& s) { s.ReplaceAllOccurrences(t('a'), t('o')); }, "bonono"},
        {"ReplaceAllIC", "bAnana", [t](Str& s) { s.ReplaceAllOccurrencesIC(t('a'), t('o')); }, "bonono"},
        {"Trim all", "   ", [t](Str& s) { s.Trim(zunt::MatchValueT<T>(t(' '))); }, ""},
        {"Trim both", "  ab c ", [t](Str& s) { s.Trim(zunt::MatchValueT<T>(t(' '))); }, "ab c"},
        {"TrimLeft", "xxab", [t](Str& s) { s.TrimLeft(zunt::MatchValueT<T>(t('x'))); }, "ab"},
        {"TrimRight", "abxx", [t](Str& s) { s.TrimRight(zunt::MatchValueT<T>(t('x'))); }, "ab"},
        {"LowerCase", "MiXeD", [](Str& s) { s = s.LowerCase(); }, "mixed"},
        {"UpperCase", "MiXeD", [](Str& s) { s = s.UpperCase(); }, "MIXED"},
        {"operator+", "ab", [](Str& s) { s = s + S<T>("cd") + S<T>("e").c_str() + T('f'); }, "abcdef"},
        {"self append", "ab", [](Str& s) { s += s; }, "abab"},
        {"self insert", "abcdef", [](Str& s) { s.Insert(1, s.c_str() + 3, 3); }, "adefbcdef"},
        {"Copy other", "abc", [](Str& s) { s.Copy(S<T>("xy")); }, "xy"},
        {"Copy null", "abc", [](Str& s) { s.Copy(static_cast<const T*>(nullptr), 3); }, ""},
    };
}

TYPED_TEST(StringTest, EditingOperations)
{
    for (const EditCase<TypeParam>& c : EditCases<TypeParam>()) {
        SCOPED_TRACE(c.name);
        // Both ways through an edit are needed: shared, where the operation must first leave the
        // common block, and exclusive, where it may work in place.
        for (bool shared : {false, true}) {
            StringT<TypeParam> s = c.input ? S<TypeParam>(c.input) : StringT<TypeParam>();
            // Copied before the edit so that it holds the block too; Unshare then gives s its own
            // block for the exclusive run.
            const StringT<TypeParam> original = s;
            if (!shared)
                s.Unshare();
            c.edit(s);
            EXPECT_EQ(c.expected, Narrowed(s)) << (shared ? "shared" : "exclusive");
            EXPECT_EQ(c.input ? c.input : "", Narrowed(original)); // a sharer never sees the edit
            // Compared with a hash computed afresh from the characters, so an edit that left an
            // old value behind would fail here.
            EXPECT_EQ(_HashValue(s.c_str(), s.Length()), s.GetHashValue());
            // The invariant after any of these edits: the pointer is null exactly when the length
            // is 0.
            EXPECT_EQ(s.Length() == 0, s.c_str() == nullptr);
        }
    }
}

TYPED_TEST(StringTest, PastTheEndLengthens)
{
    using T = TypeParam;
    StringT<T> s;
    // Inserting two characters at position 3 of an empty string gives 3 + 2 = 5. The contents of
    // the gap at 0 to 2 are not checked, so callers can't take them from here as a promise.
    s.Insert(3, S<T>("ab").c_str(), 2);
    ASSERT_EQ(5, s.Length());
    EXPECT_EQ(T('a'), s[3]);
    EXPECT_EQ(T('b'), s[4]);
    StringT<T> f;
    f.Fill(T('x'), 2, 3);
    ASSERT_EQ(5, f.Length());
    EXPECT_EQ(T('x'), f[2]);
    EXPECT_EQ(T('x'), f[4]);
    StringT<T> g = S<T>("ab");
    g.Fill(T('y'), 4, 0); // no characters, but beyond the end: the length follows
    EXPECT_EQ(4, g.Length());
}

TYPED_TEST(StringTest, SharingOfPartsAndHash)
{
    using T = TypeParam;
    // A part that covers the whole text must come back as a share of the same block, not as a
    // copy, hence the comparison of addresses.
    StringT<T> s = S<T>("abcdef");
    StringT<T> whole = s.Substring(0, s.Length() - 1);
    EXPECT_EQ(s.c_str(), whole.c_str());
    StringT<T> left = s.Left(6);
    EXPECT_EQ(s.c_str(), left.c_str());

    StringT<T> spaced = S<T>(" a  b ");
    // Asked for before the edit on purpose: had the string remembered this value, the edit would
    // have to discard it.
    const int before = spaced.GetHashValue();
    spaced.ReplaceSpaces(T('_'), true);
    EXPECT_NE(before, spaced.GetHashValue());
    EXPECT_EQ(S<T>("_a_b_").GetHashValue(), spaced.GetHashValue());

    EXPECT_EQ(3212384, S<T>("abc").GetHashValue());
}

TYPED_TEST(StringTest, ComparisonsAreLinguistic)
{
    using T = TypeParam;
    // The argument is the part to look for at the start: "abc" matches the beginning of "abcdef",
    // while an argument longer than the string does not match.
    EXPECT_EQ(0, S<T>("abcdef").ComparePartial(S<T>("abc")));
    EXPECT_NE(0, S<T>("abcdef").ComparePartial(S<T>("abcdefg")));
    EXPECT_TRUE(S<T>("{\\rtf1\\ansi}").IsRichText());
    EXPECT_FALSE(StringT<T>().IsRichText());
    // The free function takes a view and, as the next line shows, wants the opening tag in lower
    // case.
    EXPECT_TRUE(IsRichText(LightStringT<T>(S<T>("{\\rtf1").c_str())));
    EXPECT_FALSE(IsRichText(LightStringT<T>(S<T>("{\\RTF1").c_str())));
    EXPECT_TRUE(S<T>("abc") != S<T>("ABC"));
    EXPECT_EQ(0, S<T>("abc").CompareIC(S<T>("ABC")));
    EXPECT_TRUE(S<T>("abc") == S<T>("abc").c_str());
    // The hyphen is compared as a character and not skipped: at the third position it meets an o
    // and sorts before it.
    EXPECT_LT(S<T>("co-op").Compare(S<T>("coop")), 0);
    // The second argument is a set of separator characters, and a run of them counts as one gap:
    // ", " and ";;" leave the words a, b and c.
    EXPECT_EQ(3, S<T>("a, b;;c").GetWordCount(S<T>(",; ")));
}

TEST(StringW, CanonicallyEquivalentTextsAreEqual)
{
    PinnedLocale german(platform::kLcidGermanGermany);
    // The left text has the single character U+00FC, the right one a u followed by the combining
    // U+0308. They have 4 and 5 units, so equality must not be decided early by length.
    EXPECT_TRUE(StringW(u"\u00FCber") == StringW(u"u\u0308ber"));
    EXPECT_TRUE(StringW(u"\u00FCber") != StringW(u"uber"));
}

TEST(StringW, ToStdStringKeepsEveryCharacterAndTakesTheNullEmptyText)
{
    const StringW empty;
    // A standard string must not be constructed from a null pointer, so the conversion has to
    // handle this case itself.
    ASSERT_EQ(nullptr, empty.c_str());
    EXPECT_EQ(std::u16string(), ToStdString(empty));
    EXPECT_EQ(std::u16string(), ToStdString(LightStringW()));

    // The explicit 3 keeps the zero in the middle; constructed from the literal alone, the text
    // would end after the a.
    const std::u16string withNul(u"a\0b", 3);
    const StringW text(withNul.data(), 3);
    EXPECT_EQ(withNul, ToStdString(text));
    EXPECT_EQ(withNul, ToStdString(LightStringW(text.c_str(), text.Length())));
    EXPECT_EQ("x", ToStdString(StringA("x")));
}

TEST(StringCodePages, CrossWidthCopies)
{
    // Byte 80 becomes the euro sign and not U+0080, so the copy goes through the ANSI code page
    // instead of widening each byte. In the other direction, a Cyrillic letter without a byte
    // there turns into a question mark.
    EXPECT_EQ(u"\u20AC\u00E4\u0081", std::u16string(StringW("\x80\xE4\x81").c_str()));
    EXPECT_EQ(std::string("\x80?x"), StringA(u"\u20AC\u0416x").c_str());
    StringW w;
    // Lengths count units of the source: six UTF-8 bytes, two of them for each non-ASCII letter,
    // become four wide characters.
    w.CopyCP(platform::kCpUtf8, "gr\xC3\xBC\xC3\x9F", 6);
    EXPECT_EQ(u"gr\u00FC\u00DF", std::u16string(w.c_str()));
    StringA a;
    a.CopyCP(platform::kCpUtf8, w.c_str(), w.Length());
    EXPECT_EQ("gr\xC3\xBC\xC3\x9F", std::string(a.c_str()));
    // A null source empties the string even when the count is positive.
    a.CopyCP(platform::kCpUtf8, nullptr, 4);
    EXPECT_TRUE(a.IsEmpty());
    StringW narrowOf(StringA("\xFC"));
    EXPECT_EQ(u"\u00FC", std::u16string(narrowOf.c_str()));
    w.Copy("\xDF", 1);
    EXPECT_EQ(u"\u00DF", std::u16string(w.c_str()));

    // An unknown code page raises error 87 and leaves the string as it was.
    StringW kept(u"kept");
    EXPECT_EQ(87, TexturaTest::RaisedCode([&] { kept.CopyCP(4711u, "abc", 3); }));
    EXPECT_EQ(u"kept", std::u16string(kept.c_str()));
    EXPECT_EQ(TexturaTest::AssertionText("n >= 0", "textura_functions2", 97),
              TexturaTest::RaisedText([] { StringW(static_cast<const char*>("abc"), -1); }));
}

TYPED_TEST(StringTest, OversizeLengthsRaise)
{
    using T = TypeParam;
    using Str = StringT<T>;
    Str s = S<T>("abc");
    // Checked again after failed calls: a length that can't be met has to be rejected before the
    // string is touched.
    const auto unchanged = [&] { return Narrowed(s) == "abc"; };
    EXPECT_THROW(s.Fill(T('x'), INT_MAX - 1, 10), std::bad_alloc); // pos + n overflows int
    EXPECT_TRUE(unchanged());
    // Here the sum of position and count is one more than an int can hold. Wrapped around, it
    // would be negative and could pass for a small length.
    EXPECT_THROW(s.Insert(INT_MAX, S<T>("a").c_str(), 1), std::bad_alloc);
    EXPECT_TRUE(unchanged());
    EXPECT_THROW(s.PadLeft(INT_MAX, T('x')), std::bad_alloc);
    EXPECT_THROW(s.Alloc(Str::kMaxLength + 1), std::bad_alloc);
    EXPECT_THROW(s.PreAlloc(INT_MAX), std::bad_alloc);
    EXPECT_TRUE(unchanged());
    // A negative length is a caller's mistake and raises an assertion with a text, unlike the
    // lengths above, which are too large and raise bad_alloc.
    EXPECT_NE("", TexturaTest::RaisedText([&] { s.Alloc(-1); }));
}

TYPED_TEST(StringTest, GrowthBeyondOneMiBIsGeometric)
{
    using T = TypeParam;
    StringT<T> s;
    std::vector<int> capacities;
    const StringT<T> chunk = S<T>("0123456789abcdef");
    // In either width the target is a multiple of the 16 characters in a chunk, so the loop ends
    // exactly on it and the length can be tested for equality.
    const int target = (6 << 20) / static_cast<int>(sizeof(T)); // 6 MiB of characters
    while (s.Length() < target) {
        s += chunk;
        if (capacities.empty() || capacities.back() != s.CharsAllocated())
            capacities.push_back(s.CharsAllocated());
    }
    EXPECT_EQ(target, s.Length());
    // Powers of two up to 1 MiB, then half again each time: a handful of blocks beyond
    // 1 MiB, not one per 64 KiB.
    const auto beyond = std::count_if(capacities.begin(), capacities.end(), [](int c) {
        // The product is formed in 64 bits and is a size in bytes, which lets one limit serve both
        // widths.
        return c * static_cast<long long>(sizeof(T)) > (1 << 20);
    });
    // Growing by half from 1 MiB gives about 1.5, 2.25, 3.4, 5.1 and 7.6 MiB: five blocks until 6
    // MiB fit. Steps of 64 KiB would need around 80.
    EXPECT_LE(beyond, 5) << capacities.size();
}

TEST(StringShared, CopiesOnManyThreads)
{
    // Captured by reference in the threads, so it must stay alive until they have been joined.
    const StringW original(u"shared between threads");
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&original] {
            for (int i = 0; i < 2000; ++i) {
                StringW copy = original;
                EXPECT_EQ(_HashValue(original.c_str(), original.Length()), copy.GetHashValue());
                // Odd rounds write to the copy and so force it off the common block; even rounds
                // just raise and lower the count. Both kinds overlap across the eight threads.
                if (i % 2)
                    copy += u'!';
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Meaningful after the joins alone: the 16000 copies are gone, so a count that lost an update
    // would show up here.
    EXPECT_FALSE(original.IsShared());
}

TEST(StringFormat, MembersAndFormatArguments)
{
    StringW w;
    // In a wide format, %s takes wide text and %S narrow text; in a narrow format %s takes narrow
    // text.
    w.Format(u"%d-%s-%S", 42, u"wide", "narrow");
    EXPECT_EQ(u"42-wide-narrow", std::u16string(w.c_str()));
    EXPECT_EQ("x=0xFF", std::string(StringA::_Format("x=%s", StringA().FromInt(255, 16)).c_str()));
    // Strings and views print as text of their width; an empty one prints nothing.
    EXPECT_EQ(u"[\u00E4|b|]", platform::Format(u"[%s|%S|%s]", StringW(u"\u00E4"), StringA("b"), StringW()));
    // The view covers two of the four characters, so printing has to go by its length and not run
    // on to the terminator.
    EXPECT_EQ("[ab]", platform::Format("[%s]", LightStringA("abcd", 2)));
    StringW shared = w;
    shared.Format(u"%s", u"other text");
    EXPECT_EQ(u"42-wide-narrow", std::u16string(w.c_str())); // the sharer keeps its text
}

TEST(DynamicBuffer, CopiesAndConversions)
{
    DynamicBufferW buffer;
    // CopyT stores just the given characters, while StrCopyT below adds a terminator that counts
    // as an element; that is why two characters give a count of 3.
    buffer.CopyT(u"abc", 3);
    EXPECT_EQ(3, buffer.GetCount());
    EXPECT_EQ(4, buffer.GetCapacity()); // 6 bytes round to 8
    buffer.Reverse();
    EXPECT_EQ(u"cba", std::u16string(buffer.GetBuffer(), 3));
    buffer.StrCopyT("\x80x", 2);
    EXPECT_EQ(3, buffer.GetCount());
    EXPECT_EQ(u"\u20ACx", std::u16string(buffer.GetBuffer()));
    // Even an empty text leaves one element, the terminator, so the buffer can be read as a
    // string.
    buffer.StrCopyT(u"", 0);
    EXPECT_EQ(1, buffer.GetCount());
    EXPECT_EQ(u'\0', buffer.GetBuffer()[0]);

    DynamicBufferA bytes;
    // No terminator is stored here, so the result has to be read back with its length.
    bytes.CopyT(u"gr\u00FC\u00DF", 4);
    EXPECT_EQ(std::string("gr\xFC\xDF"), std::string(bytes.GetBuffer(), 4));
    bytes.CopyT(bytes.GetBuffer(), 2); // onto itself: kept
    EXPECT_EQ(std::string("gr"), std::string(bytes.GetBuffer(), 2));
}

// A terminated copy that fills its buffer exactly needs one element more: the text
// must survive the growth, also when it is the buffer's own.
TEST(DynamicBuffer, TerminatedCopiesKeepTheirTextWhenTheBufferGrows)
{
    DynamicBufferW wide;
    wide.StrCopyT(u"abcd", 4); // 4 units fill an 8-byte buffer; the terminator needs a fifth
    EXPECT_EQ(5, wide.GetCount());
    EXPECT_EQ(u"abcd", std::u16string(wide.GetBuffer()));

    DynamicBufferA narrow;
    narrow.CopyT("abcdefgh", 8);
    ASSERT_EQ(8, narrow.GetCapacity());
    // The source lies in the block that has to be replaced, as 8 characters and a terminator
    // exceed its capacity of 8. The old block may be given up only after its text has been taken
    // over.
    narrow.StrCopyT(narrow.GetBuffer(), 8); // its own text, grown
    EXPECT_EQ(9, narrow.GetCount());
    EXPECT_EQ(std::string("abcdefgh"), narrow.GetBuffer());
    // Source elements 2 to 5 and target elements 0 to 3 overlap, which calls for a copy that
    // allows overlap.
    narrow.CopyT(narrow.GetBuffer() + 2, 4); // a part of itself, overlapping
    EXPECT_EQ(std::string("cdef"), std::string(narrow.GetBuffer(), 4));

    // No room for a terminator after the longest count: raised before anything is read.
    EXPECT_THROW(narrow.StrCopyT("x", INT_MAX), std::bad_alloc);
    EXPECT_EQ(std::string("cdef"), std::string(narrow.GetBuffer(), 4));
}

} // namespace
