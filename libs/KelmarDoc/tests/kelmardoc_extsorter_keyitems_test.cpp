// The typed items of sort keys: values, text and header forms, sizes and order.
#include <kelmardoc_extsorter_keyitems.h>

#include <Streams_DynamicMemTypedStreams.h>
#include <Textura_Compare.h>

#include <kelmar/testing/PinnedLocale.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {

using KelmarDoc::DocSortKeyItem_AlphaNum;
using KelmarDoc::DocSortKeyItem_Float;
using KelmarDoc::DocSortKeyItem_Int;
using KelmarDoc::DocSortKeyItem_String;
using KelmarDoc::IStringableLCID;
using KelmarDoc::SortObjectItemPtr;
using String = Textura::StringT<char16_t>;

// Windows locale ids. Items take them with their text, and PinnedLocale takes them for the
// compares that are given no locale.
constexpr unsigned long kGerman = 1031;
constexpr unsigned long kEnglish = 1033;

// Narrows unit by unit, which is exact for ASCII. Units beyond that are cut, and in these tests
// such texts show up in failure messages only.
std::string Text(const String& s)
{
    const std::u16string wide = KelmarTest::Wide(s);
    return std::string(wide.begin(), wide.end());
}

// Fills the item in place through its text interface and hands back the same handle, so the item
// passed in should be a new one. What FromString raises for an unreadable text passes through.
SortObjectItemPtr Made(const SortObjectItemPtr& item, const char16_t* text, unsigned long lcid = kEnglish)
{
    Holdwell::CoPtr<IStringableLCID>(item)->FromString(String(text), lcid);
    return item;
}

SortObjectItemPtr Int(const char16_t* text)
{
    // The 0 is only a start: the text replaces it, and an empty text leaves the item without a
    // value.
    return Made(DocSortKeyItem_Int::Create(0), text);
}

SortObjectItemPtr Float(const char16_t* text)
{
    return Made(DocSortKeyItem_Float::Create(0.0), text);
}

SortObjectItemPtr AlphaNum(const char16_t* text, unsigned long lcid)
{
    return Made(DocSortKeyItem_AlphaNum::Create(), text, lcid);
}

std::string ToString(const SortObjectItemPtr& item)
{
    return Text(Holdwell::CoPtr<IStringableLCID>(item)->ToString(kEnglish));
}

std::string Header(const SortObjectItemPtr& item)
{
    const auto memory = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
    item->WriteHeader(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(memory), kEnglish);
    return Text(memory->GetString());
}

// The member pins the English locale for the length of each test, so the results do not hang on
// the machine's settings.
class SortKeyItems : public ::testing::Test
{
    KelmarTest::PinnedLocale m_Locale{kEnglish};
};

TEST_F(SortKeyItems, TextHeaderAndSizeOfEachClass)
{
    struct Case
    {
        const char* name;
        SortObjectItemPtr item;
        const char* text;
        const char* header;
        // -1 marks a size that depends on the key made for the text; it is checked after the loop.
        int byteSize;
    };
    // A text counts two bytes for each unit, so a,b gives 6; an integer counts 4 and a float 8,
    // with or without a value. The header escapes the characters that have a meaning in it, and
    // the percent sign too: %2C as plain text becomes %252C and cannot be taken for an escaped
    // comma.
    const Case cases[] = {
        {"text", DocSortKeyItem_String::Create(u"a,b", kEnglish), "a,b", "{ ttText:a%2Cb }", 6},
        {"text abc", DocSortKeyItem_String::Create(u"abc", kEnglish), "abc", "{ ttText:abc }", 6},
        {"text of braces", DocSortKeyItem_String::Create(u"{x}", kEnglish), "{x}", "{ ttText:%7Bx%7D }", 6},
        {"text holding an escape", DocSortKeyItem_String::Create(u"%2C", kEnglish), "%2C", "{ ttText:%252C }",
         6},
        {"integer", DocSortKeyItem_Int::Create(-7), "-7", "{ ttInteger:-7 }", 4},
        {"float", DocSortKeyItem_Float::Create(2.25), "2.250000", "{ ttFloat:2.250000 }", 8},
        // Six decimals that would not read back as the value give way to all it needs.
        {"float cut by six decimals", DocSortKeyItem_Float::Create(0.1 + 0.2), "0.300000",
         "{ ttFloat:0.30000000000000004 }", 8},
        {"alphanumeric, empty key", DocSortKeyItem_AlphaNum::Create(), "", "{ ttAlphaNum: }", 4},
        {"alphanumeric", AlphaNum(u"A,9", kEnglish), "A,9", "{ ttAlphaNum:A%2C9 }", -1},
        {"integer without value", Int(u""), "", "{ ttInteger: }", 4},
        {"float without value", Float(u""), "", "{ ttFloat: }", 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToString(c.item), c.text) << c.name;
        EXPECT_EQ(Header(c.item), c.header) << c.name;
        if (c.byteSize >= 0) {
            EXPECT_EQ(c.item->GetByteSize(), c.byteSize) << c.name;
        }
    }
    // The index 8 is the position of the row named alphanumeric and has to change when rows are
    // put in before it.
    const auto* alphaNum = static_cast<const DocSortKeyItem_AlphaNum*>(
        Holdwell::CoPtrC<DocSortKeyItem_AlphaNum>(Holdwell::CoPtrC<KelmarDoc::ISortObjectItem>(cases[8].item))
            .Get());
    EXPECT_GT(alphaNum->GetBinaryKey().Length(), 0);
    EXPECT_EQ(cases[8].item->GetByteSize(), alphaNum->GetBinaryKey().Length() + 4);
}

TEST_F(SortKeyItems, TextCollapsesWhiteSpaceAndIgnoresCase)
{
    // Each run of white space becomes one blank, at the ends too: nothing is trimmed away.
    const SortObjectItemPtr spaced = DocSortKeyItem_String::Create(u"\tA  b\r\n", kEnglish);
    EXPECT_EQ(ToString(spaced), " A b ");
    EXPECT_EQ(spaced->Compare(DocSortKeyItem_String::Create(u" a B ", kEnglish)), 0);
    // FromString keeps the text as given.
    EXPECT_EQ(ToString(Made(DocSortKeyItem_String::Create(u"", kEnglish), u"a\t\tb")), "a\t\tb");

    const SortObjectItemPtr empty = DocSortKeyItem_String::Create(u"", kEnglish);
    const SortObjectItemPtr word = DocSortKeyItem_String::Create(u"a", kEnglish);
    EXPECT_LT(empty->Compare(word), 0);
    EXPECT_GT(word->Compare(empty), 0);
    EXPECT_EQ(empty->Compare(DocSortKeyItem_String::Create(u"", kEnglish)), 0);
    // Here e against i decides, since M and m count as the same letter.
    EXPECT_LT(DocSortKeyItem_String::Create(u"Meier", kEnglish)
                  ->Compare(DocSortKeyItem_String::Create(u"miller", kEnglish)),
              0);
}

// A text item compares its folded text, kept from when it was made; the order must
// stay that of the case-ignoring compare of the texts themselves, for letters whose
// folding changes, those it leaves alone, units beyond the basic plane and texts
// that differ in their units but fold alike.
TEST(SortKeyItemTexts, OrderEqualsTheCaseIgnoringCompareOfTheTexts)
{
    // No text has white space that Create would change; otherwise the item would no longer hold
    // the text given to the plain compare.
    const char16_t* const texts[] = {
        u"",           u"a",           u"A",           u"\u00DF",  u"\u1E9E",  u"ss",
        u"SS",         u"Stra\u00DFe", u"STRASSE",     u"strasse", u"\u212A",  u"k",
        u"K",          u"M\u00FCller", u"M\u00DCLLER", u"Muller",  u"a\u0308", u"\u00C4",
        u"\u01C5",     u"\u01C6",      u"\u03A3",      u"\u03C3",  u"\u03C2",  u"\u0130",
        u"i",          u"\u0131",      u"I",           u"co-op",   u"coop",    u"a b",
        u"\U00010400", u"\U00010428",  u"x\U00010400", u"10",      u"9",       u"Zz"};
    // The two compares may answer with different magnitudes; the sign alone is the order.
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const unsigned long lcid : {kGerman, kEnglish}) {
        // StrCompareIC is given no locale id, so the pinned locale must be the one the items get.
        const KelmarTest::PinnedLocale locale(lcid);
        for (const char16_t* a : texts)
            for (const char16_t* b : texts) {
                const String sa(a), sb(b);
                const int expected =
                    Textura::StrCompareBinary(sa.c_str(), sa.Length(), sb.c_str(), sb.Length()) == 0
                        ? 0
                        : sign(Textura::StrCompareIC(sa.c_str(), sa.Length(), sb.c_str(), sb.Length()));
                const SortObjectItemPtr made = DocSortKeyItem_String::Create(sa, lcid);
                // Starts as x and gets its text through FromString: if the folded text were still
                // that of x, this item would sort wrongly while the one from Create would pass.
                const SortObjectItemPtr read = Made(DocSortKeyItem_String::Create(u"x", lcid), a, lcid);
                const SortObjectItemPtr other = DocSortKeyItem_String::Create(sb, lcid);
                EXPECT_EQ(sign(made->Compare(other)), expected) << lcid << " " << Text(sa) << " " << Text(sb);
                EXPECT_EQ(sign(read->Compare(other)), expected)
                    << lcid << " read " << Text(sa) << " " << Text(sb);
            }
    }
}

TEST_F(SortKeyItems, ComparisonFrame)
{
    const SortObjectItemPtr items[] = {DocSortKeyItem_String::Create(u"a", kEnglish),
                                       AlphaNum(u"a", kEnglish), DocSortKeyItem_Int::Create(1),
                                       DocSortKeyItem_Float::Create(1.0)};
    for (const SortObjectItemPtr& item : items) {
        EXPECT_EQ(item->Compare(SortObjectItemPtr()), 1) << item->GetType();
        for (const SortObjectItemPtr& other : items) {
            if (other->GetType() == item->GetType())
                continue;
            // Items of different classes have no order. The compare raises an assertion, and its
            // condition is picked out of the message.
            EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { item->Compare(other); })),
                      "GetType() == p->GetType()");
        }
    }
}

// An integer item of a derived class that orders the other way round.
class ReversedInt : public DocSortKeyItem_Int
{
public:
    // Negates every answer of the base, also the one for a null handle, which becomes -1. With 3
    // against 12 the base gives -1 and this class 1.
    int Compare(const Holdwell::CoPtrC<KelmarDoc::ISortObjectItem>& other) const override
    {
        return -DocSortKeyItem_Int::Compare(other);
    }

protected:
    explicit ReversedInt(int value) : DocSortKeyItem_Int(value) {}
};

// A key compares its items through CompareSortKeyItems, which skips the handle and the
// cast for the four classes: every pair answers what the item's own Compare answers,
// the raised assertion included, and a derived class keeps its own order.
TEST_F(SortKeyItems, PairsCompareAsTheItemsThemselves)
{
    const SortObjectItemPtr reversed(
        static_cast<KelmarDoc::ISortObjectItem*>(new Holdwell::UnknownImplT<ReversedInt>(3)));
    // The list brings together texts equal but for case or blanks, items without value, floats as
    // close as 1 and 1.000001, and unlike classes, for which both ways must raise.
    const SortObjectItemPtr items[] = {
        DocSortKeyItem_String::Create(u"", kEnglish),
        DocSortKeyItem_String::Create(u"a", kEnglish),
        DocSortKeyItem_String::Create(u"A", kEnglish),
        DocSortKeyItem_String::Create(u"b  c", kEnglish),
        DocSortKeyItem_String::Create(u"B C", kEnglish),
        DocSortKeyItem_String::Create(u"\u00C4rger", kEnglish),
        Int(u""),
        Int(u"-1"),
        Int(u"3"),
        Int(u"12"),
        reversed,
        Float(u""),
        Float(u"1"),
        Float(u"1.000001"),
        Float(u"2.5"),
        AlphaNum(u"A9", kEnglish),
        AlphaNum(u"A10", kEnglish),
        AlphaNum(u"", kEnglish),
    };
    // Gives one text for both outcomes, the number or the raised message, so that a pair that
    // raises is compared like one that answers.
    const auto answer = [](const std::function<int()>& compare) {
        int result = 0;
        const std::string raised = KelmarTest::RaisedTextOr([&] { result = compare(); }, "");
        return raised.empty() ? std::to_string(result) : raised;
    };
    for (const SortObjectItemPtr& item : items) {
        // The reversed item answers -1 here, so a shortcut giving 1 for each null handle would be
        // noticed.
        EXPECT_EQ(KelmarDoc::CompareSortKeyItems(*item, SortObjectItemPtr()),
                  item->Compare(SortObjectItemPtr()))
            << ToString(item);
        for (const SortObjectItemPtr& other : items)
            EXPECT_EQ(answer([&] { return KelmarDoc::CompareSortKeyItems(*item, other); }),
                      answer([&] { return item->Compare(other); }))
                << ToString(item) << " against " << ToString(other);
    }
    // The left item decides whose order holds. 3 against 12 is turned round to 1 by ReversedInt;
    // 12 against 3 is 1 by the plain integer order, though the right item is of the derived class.
    EXPECT_EQ(KelmarDoc::CompareSortKeyItems(*reversed, Int(u"12")), 1);
    EXPECT_EQ(KelmarDoc::CompareSortKeyItems(*Int(u"12"), reversed), 1);
}

TEST_F(SortKeyItems, ReadingNumbers)
{
    struct IntCase
    {
        const char16_t* text;
        int value;
    };
    // Decimal always: a leading zero is no octal mark, "0x" no hexadecimal one.
    const IntCase ints[] = {{u"12abc", 12}, {u" -7", -7}, {u"010", 10}, {u"019", 19}, {u"0x1F", 0}};
    for (const IntCase& c : ints) {
        const SortObjectItemPtr item = Int(c.text);
        EXPECT_EQ(item->Compare(DocSortKeyItem_Int::Create(c.value)), 0) << Text(c.text);
        EXPECT_EQ(ToString(item), std::to_string(c.value)) << Text(c.text);
    }
    struct FloatCase
    {
        const char16_t* text;
        const char* value;
    };
    // Reading stops at the first character that does not belong to the number. The decimal sign is
    // the point, so 1,5 ends at the comma and gives 1.
    const FloatCase floats[] = {{u"1,5", "1.000000"}, {u"3", "3.000000"}, {u" -2.5x", "-2.500000"}};
    for (const FloatCase& c : floats)
        EXPECT_EQ(ToString(Float(c.text)), c.value) << Text(c.text);

    struct Failure
    {
        std::function<void()> read;
        const char* message;
    };
    // A digit must come first, after an optional sign: .5 fails just as abc does. A quote in the
    // text is doubled in the message.
    const Failure failures[] = {
        {[] { Int(u"abc"); }, "Couldn't convert from string 'abc'"},
        {[] { Int(u"-"); }, "Couldn't convert from string '-'"},
        {[] { Float(u".5"); }, "Couldn't convert from string '.5'"},
        {[] { Float(u"abc"); }, "Couldn't convert from string 'abc'"},
        {[] { Float(u"it's"); }, "Couldn't convert from string 'it''s'"},
    };
    for (const Failure& f : failures)
        EXPECT_EQ(KelmarTest::RaisedText(f.read), f.message);
}

TEST_F(SortKeyItems, NumberOrder)
{
    // Floats are compared with a tolerance: a difference of 0.000008 still counts as equal.
    EXPECT_EQ(Float(u"1.000001")->Compare(Float(u"1.000009")), 0);
    EXPECT_EQ(Float(u"2")->Compare(Float(u"1")), 1);
    EXPECT_EQ(Float(u"1")->Compare(Float(u"2")), -1);
    // A compare by subtraction would fail here: INT_MIN minus INT_MAX overflows, and wrapped to 32
    // bits it is 1 instead of negative.
    EXPECT_EQ(DocSortKeyItem_Int::Create(INT_MIN)->Compare(DocSortKeyItem_Int::Create(INT_MAX)), -1);
    EXPECT_EQ(DocSortKeyItem_Int::Create(5)->Compare(DocSortKeyItem_Int::Create(5)), 0);

    // An empty text gives an item without value: before every number, equal to another.
    const std::pair<SortObjectItemPtr, SortObjectItemPtr> missing[] = {
        {Int(u""), DocSortKeyItem_Int::Create(INT_MIN)},
        {Int(u" \t"), DocSortKeyItem_Int::Create(0)},
        {Float(u""), DocSortKeyItem_Float::Create(-1e300)},
    };
    // INT_MIN is already the smallest integer, so an item that sorts before it cannot be told by
    // its number alone. Both directions are checked to keep the order consistent.
    for (const auto& [none, number] : missing) {
        EXPECT_EQ(none->Compare(number), -1);
        EXPECT_EQ(number->Compare(none), 1);
        EXPECT_EQ(none->Compare(none), 0);
    }
    EXPECT_EQ(Int(u"")->Compare(Int(u"")), 0);
    EXPECT_EQ(Float(u"")->Compare(Float(u"")), 0);

    // The locale id takes no part.
    EXPECT_EQ(Made(DocSortKeyItem_Int::Create(0), u"12", kGerman)->Compare(Int(u"12")), 0);
    // The German id changes neither side: the point is read as the decimal sign and written as
    // one.
    EXPECT_EQ(ToString(Made(DocSortKeyItem_Float::Create(0.0), u"1.5", kGerman)), "1.500000");
}

TEST_F(SortKeyItems, AlphanumericDigitRunsOrderByValue)
{
    for (const unsigned long lcid : {kGerman, kEnglish}) {
        // Character by character A10 would come before A9, as 1 is less than 9; by value 9 is less
        // than 10. The letter still ranks above the number, so B1 follows A100.
        const char16_t* const ordered[] = {u"A9", u"A10", u"A100", u"B1"};
        for (int i = 0; i + 1 < 4; ++i) {
            EXPECT_LT(AlphaNum(ordered[i], lcid)->Compare(AlphaNum(ordered[i + 1], lcid)), 0)
                << lcid << " " << Text(ordered[i]);
            EXPECT_GT(AlphaNum(ordered[i + 1], lcid)->Compare(AlphaNum(ordered[i], lcid)), 0) << lcid;
        }
        EXPECT_EQ(AlphaNum(u"A10", lcid)->Compare(AlphaNum(u"A10", lcid)), 0);
    }
}

} // namespace
