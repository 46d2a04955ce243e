/*
 * Checks how ZEPT values turn into other types, from the error texts and interface ids to the
 * rules for each kind of payload. GetConversion hands out a COM object which answers
 * QueryInterface for the IConversion<T> of each target it supports, and ScalarInterfaces and
 * OtherInterfaces turn those answers into rows of "y" and "-". The rule tests go through As,
 * Convert, ConvertOrEmpty and CanConvert, and compare the text of raised errors through
 * RaisedText. Answering is the object behind the interface pointers, and IRefused is an interface
 * it declines.
 */
#include "ZEPT_TestSupport.h"

#include <kelmar/testing/PinnedLocale.h>
#include <platform/locale.h>

#include <Holdwell_ComObj.h>

#include <random>
#include <set>
#include <string>
#include <vector>

using namespace ZEPT;
using namespace ZeptTest;

struct IAnswering : public IUnknown
{
    virtual int Answer() const = 0;
};
// No object here implements this interface, so a request for it must fail unless the pointer asked
// is empty.
struct IRefused : public IUnknown
{};

PLATFORM_DEFINE_UUID(IAnswering, 0x7A0C52E1, 0x3B94, 0x4E6F, 0x81, 0xD2, 0x5E, 0x0B, 0x96, 0x4C, 0x23, 0xA7);
PLATFORM_DEFINE_UUID(IRefused, 0x2F61B8D4, 0x907A, 0x4C13, 0xAE, 0x58, 0x1D, 0xC4, 0x7B, 0x30, 0x92, 0xE6);
// These names appear inside the expected error texts, as in "Holdwell::CoPtr<IAnswering>", so
// changing one changes the messages compared below.
ZEPT_DEFINE_TYPE_NAME(IAnswering, "IAnswering");
ZEPT_DEFINE_TYPE_NAME(IRefused, "IRefused");

namespace {

class Answering : public Holdwell::UnknownImplBase, public IAnswering
{
public:
    // Both bases declare the IUnknown methods. Forwarding them makes a call through IAnswering use
    // the same lookup and the same reference count as a call through UnknownImplBase.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }
    int Answer() const override { return 42; }

protected:
    // Handles the ids this class adds. A refusal must also null the output, as COM requires, so
    // that the caller never holds a stale pointer.
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IAnswering>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// Lists the ids in the order of the template arguments, which the tests rely on when they index
// the list or read a row by column. The entries point at the id objects themselves and not at
// copies, so addresses can be compared as well as contents.
template <class... T>
std::vector<const GUID*> IdsOf()
{
    return {&uuidT<IConversion<T>>::uuid()...};
}

} // namespace

TEST(ConversionErrors, RaiseTheirMessagesWithSourceBeforeTarget)
{
    // ErrConvert takes the target first and the source second, while the message prints them the
    // other way round.
    EXPECT_EQ("Could not convert value of type ZEPT::Value<Chronel::DateTime> to type int",
              RaisedText([] { ErrConvert("int", "ZEPT::Value<Chronel::DateTime>"); }));
    EXPECT_EQ("Could not convert null variant to type double",
              RaisedText([] { ErrConvertNullVariant("double"); }));
}

TEST(ConversionErrors, TheEmptyVariantIsNamedNull)
{
    const Textura::LightStringT<char> first = ValueTypeInfo_GetValueTypeName_Null();
    const Textura::LightStringT<char> second = ValueTypeInfo_GetValueTypeName_Null();
    ASSERT_EQ(4, first.Length());
    EXPECT_EQ("NULL", std::string(first.c_str(), 4));
    // Both are character pointers, so this compares addresses: the two strings share one buffer.
    EXPECT_EQ(first.c_str(), second.c_str());
}

TEST(ConversionIds, AreFixedDistinctAndTheSameObjectOnEveryCall)
{
    using vosk::IteratorT_;
    const std::vector<const GUID*> ids =
        IdsOf<StringA, StringW, signed char, unsigned char, short, unsigned short, int, unsigned int,
              long long, unsigned long long, float, double, bool, Chronel::DateTime,
              Holdwell::CoPtr<IUnknown>, Holdwell::CoPtrC<IUnknown>,
              Holdwell::AutoPtr<Holdwell::RefObjectBase>, Holdwell::AutoPtrC<Holdwell::RefObjectBase>,
              Holdwell::RefPtr<Holdwell::RefCounted>, Holdwell::RefPtrC<Holdwell::RefCounted>,
              IteratorT_<StringA>, IteratorT_<StringW>, IteratorT_<signed char>, IteratorT_<unsigned char>,
              IteratorT_<short>, IteratorT_<unsigned short>, IteratorT_<int>, IteratorT_<unsigned int>,
              IteratorT_<long long>, IteratorT_<unsigned long long>, IteratorT_<float>, IteratorT_<double>,
              IteratorT_<bool>, IteratorT_<Chronel::DateTime>, IteratorT_<VariantValue>,
              IteratorT_<Holdwell::CoPtrC<IProperties>>>();
    // A GUID has no ordering of its own, so its bytes are copied into a vector that the set can
    // sort. Two equal ids would collapse into one entry and make the set smaller than the list.
    std::set<std::vector<std::uint8_t>> distinct;
    for (const GUID* id : ids) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(id);
        distinct.insert(std::vector<std::uint8_t>(bytes, bytes + sizeof(GUID)));
    }
    EXPECT_EQ(36u, ids.size());
    EXPECT_EQ(ids.size(), distinct.size());
    // Index 6 is int, counted from zero. Asking again must give the same address, not just an
    // equal id.
    EXPECT_EQ(ids[6], &uuidT<IConversion<int>>::uuid());

    // {95C36AD1-AB64-4ED0-9E7D-22C15DF3F314}, in the Windows layout.
    const GUID expected = {0x95C36AD1, 0xAB64, 0x4ED0, {0x9E, 0x7D, 0x22, 0xC1, 0x5D, 0xF3, 0xF3, 0x14}};
    EXPECT_TRUE(IsEqualGUID(expected, *ids[6]));
    const GUID last = {0x475E2ACB, 0x9E69, 0x4166, {0x9B, 0x0A, 0x15, 0x12, 0xC8, 0x28, 0xCE, 0x45}};
    EXPECT_TRUE(IsEqualGUID(last, *ids.back()));
}

// ---- the matrix ---------------------------------------------------------------------

namespace {

// "y" or "-" for each of the 14 scalar targets, asked by interface id.
std::string ScalarInterfaces(const IValuePtr& value)
{
    // The conversion object must stay alive while it is queried, so this pointer holds it until
    // the row is complete.
    const Holdwell::CoPtrC<IUnknown> conversion = value->GetConversion();
    const std::vector<const GUID*> ids =
        IdsOf<StringA, StringW, signed char, unsigned char, short, unsigned short, int, unsigned int,
              long long, unsigned long long, float, double, bool, Chronel::DateTime>();
    std::string answered;
    for (const GUID* id : ids) {
        // Starts as a non-null dummy, so the null check in the refusal branch proves that
        // QueryInterface cleared the output itself.
        void* object = reinterpret_cast<void*>(1);
        // CoPtrC gives access to a const object, but QueryInterface is not a const method, hence
        // the cast.
        const HRESULT hr = const_cast<IUnknown*>(conversion.Get())->QueryInterface(*id, &object);
        answered += hr == S_OK && object ? 'y' : '-';
        // A successful QueryInterface adds a reference, which is given back here.
        if (hr == S_OK && object)
            static_cast<IUnknown*>(object)->Release();
        else
            EXPECT_EQ(nullptr, object);
    }
    return answered;
}

// The same for the pointer targets and the iterators over signed char, unsigned
// char and VariantValue.
std::string OtherInterfaces(const IValuePtr& value)
{
    const Holdwell::CoPtrC<IUnknown> conversion = value->GetConversion();
    const std::vector<const GUID*> ids =
        IdsOf<Holdwell::CoPtr<IUnknown>, Holdwell::CoPtrC<IUnknown>,
              Holdwell::AutoPtr<Holdwell::RefObjectBase>, Holdwell::AutoPtrC<Holdwell::RefObjectBase>,
              Holdwell::RefPtr<Holdwell::RefCounted>, Holdwell::RefPtrC<Holdwell::RefCounted>,
              vosk::IteratorT_<signed char>, vosk::IteratorT_<unsigned char>, vosk::IteratorT_<VariantValue>,
              vosk::IteratorT_<int>>();
    std::string answered;
    // The last column, the iterator over int, is "-" in every row of the matrix: even a byte array
    // offers iterators over its bytes and over variants, but not over wider integers.
    for (const GUID* id : ids) {
        void* object = nullptr;
        const HRESULT hr = const_cast<IUnknown*>(conversion.Get())->QueryInterface(*id, &object);
        answered += hr == S_OK ? 'y' : '-';
        if (object)
            static_cast<IUnknown*>(object)->Release();
    }
    return answered;
}

} // namespace

// Compares the complete row of each kind, so a target gained by accident fails just as a lost one
// does.
TEST(ConversionMatrix, EachKindAnswersExactlyItsTargets)
{
    // Columns follow the id list of ScalarInterfaces: two texts, eight integers, float, double,
    // bool and date-time. Thus "integer" lacks just the date-time, "floating" also lacks bool, and
    // "truth" lacks float, double and date-time.
    const std::string all = "yyyyyyyyyyyyyy";
    const std::string integer = "yyyyyyyyyyyyy-";
    const std::string floating = "yyyyyyyyyyyy--";
    const std::string truth = "yyyyyyyyyy--y-";
    const std::string none = "----------";
    Holdwell::AutoPtr<Holdwell::RefObjectBase> probe(new Holdwell::AutoObjectBase<Probe>());
    const struct
    {
        const char* kind;
        IValuePtr value;
        std::string scalars;
        std::string others;
    } cases[] = {
        {"narrow text", TextA("x"), all, none},
        {"wide text", Text(u"x"), all, none},
        {"signed char", Make<signed char>(1), integer, none},
        {"unsigned char", Make<unsigned char>(1), integer, none},
        {"short", Make<short>(1), integer, none},
        {"unsigned short", Make<unsigned short>(1), integer, none},
        {"int", Make(1), integer, none},
        {"unsigned int", Make(1u), integer, none},
        {"__int64", Make(1ll), integer, none},
        {"unsigned __int64", Make(1ull), integer, none},
        {"float", Make(1.0f), floating, none},
        {"double", Make(1.0), floating, none},
        {"bool", Make(true), truth, none},
        {"date-time", Make(Chronel::DateTime()), "yy-----------y", none},
        {"byte array", Make(ByteArray()), "yy------------", "------yyy-"},
        {"object pointer", Make(probe), "--------------", "--yy------"},
        {"variant", IValuePtr(new VariantValue(5)), "--------------", "----yy----"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(c.scalars, ScalarInterfaces(c.value));
        EXPECT_EQ(c.others, OtherInterfaces(c.value));
    }
}

TEST(ConversionObjects, AreFreshPerCallWithOneIdentity)
{
    const IValuePtr value = Text(u"12");
    const Holdwell::CoPtrC<IUnknown> first = value->GetConversion();
    const Holdwell::CoPtrC<IUnknown> second = value->GetConversion();
    // Both pointers are still held, so different addresses mean two live objects and not one
    // address used twice.
    EXPECT_NE(first.Get(), second.Get());

    IUnknown* unknown = const_cast<IUnknown*>(first.Get());
    void* direct = nullptr;
    ASSERT_EQ(S_OK, unknown->QueryInterface(uuidT<IConversion<int>>::uuid(), &direct));
    auto* asInt = static_cast<IConversion<int>*>(direct);
    // Through the interface back to IUnknown, and from there to the same base.
    void* identity = nullptr;
    // COM requires that asking for IUnknown through any interface of an object gives the same
    // pointer, which is what identifies the object.
    ASSERT_EQ(S_OK, asInt->QueryInterface(IID_IUnknown, &identity));
    EXPECT_EQ(unknown, identity);
    void* again = nullptr;
    ASSERT_EQ(S_OK,
              static_cast<IUnknown*>(identity)->QueryInterface(uuidT<IConversion<int>>::uuid(), &again));
    EXPECT_EQ(direct, again);

    int out = 0;
    asInt->ConvertSafe(out, value);
    EXPECT_EQ(12, out);
    // Text is convertible to int whatever it says: "abc" is accepted here and reads as 0 in the
    // rules below.
    EXPECT_TRUE(asInt->CanConvert(nullptr, Text(u"abc")));
    // A value of another class than the object's source.
    const std::string raised = RaisedText([&] { asInt->ConvertSafe(out, Make(5)); });
    EXPECT_EQ("Could not cast from Holdwell::RefPtrC<ZEPT::IValue> to "
              "Holdwell::RefPtrC<ZEPT::Value<Textura::StringT<char16_t> > >\r\n\r\nFILE=Holdwell_RefPtr",
              raised.substr(0, raised.find("\r\nLINE=")));

    const std::string empty = RaisedText([&] { asInt->ConvertSafe(out, IValuePtrC()); });
    // Compares the 36 characters of the fixed part and leaves out what follows it.
    EXPECT_EQ("Attempt to dereference null pointer ", empty.substr(0, 36));

    // One release for each of the three QueryInterface calls above. The object itself lives on
    // until "first" goes out of scope.
    static_cast<IUnknown*>(again)->Release();
    static_cast<IUnknown*>(identity)->Release();
    asInt->Release();
}

// ---- the rules ----------------------------------------------------------------------

TEST(ConversionRules, TextReadsIntegersInTheSystemSyntax)
{
    // Leading blanks are skipped, a minus may be followed by a blank, and reading stops at the
    // first character that does not fit. "0x" starts a hexadecimal number but "0X" does not, so
    // "0X1F" gives 0. A leading 0 means octal, 017 being 8 + 7 = 15, yet "08" gives 8. "2r101"
    // names its base first: 4 + 1 = 5. A plus sign is not accepted, and 4294967297, which is 2^32
    // + 1, wraps to 1.
    const struct
    {
        const char* text;
        int value;
    } cases[] = {
        {"42", 42},        {"  -17 apples", -17},
        {"- 5", -5},       {"0x1F", 31},
        {"0X1F", 0},       {"017", 15},
        {"08", 8},         {"0", 0},
        {"2r101", 5},      {"36rZ", 35},
        {"abc", 0},        {"", 0},
        {"4294967297", 1}, {"+7", 0},
        {"0x", 0},         {" 7 ", 7},
        {"7x", 7},         {"0x10", 16},
        {"010", 8},        {"-0", 0},
        {"00", 0},         {"-017", -15},
        {"0 ", 0},         {"-", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.value, As<int>(TextA(c.text)));
        EXPECT_EQ(c.value, As<int>(Text(Textura::StringW(c.text).c_str())));
    }
    // Read in the signed type of the target's width, the bits kept.
    EXPECT_EQ(4294967295u, As<unsigned int>(Text(u"-1")));
    // 300 is 0x12C, and its low byte 0x2C is 44. In the same way 0xFF fills a signed char with
    // ones, which is -1.
    EXPECT_EQ(44, As<unsigned char>(Text(u"300")));
    EXPECT_EQ(255, As<unsigned char>(Text(u"-1")));
    EXPECT_EQ(-1, As<signed char>(Text(u"0xFF")));
    EXPECT_EQ(18446744073709551615ull, As<unsigned long long>(Text(u"-1")));
    EXPECT_EQ(-9223372036854775807ll - 1, As<long long>(Text(u"-9223372036854775808")));
}

// Wide text reads plain decimal numbers four digits at a time and every integer
// width from one reading; it must answer as narrow text of the same characters
// does and as a value built from the text (which reads in the target's own width).
// Units whose low byte is a digit's (U+0130, U+2031) are no digits: such a text
// reads as the same text with a "/" there.
template <class T>
void ExpectIntegerReadingsAgree(const std::u16string& text)
{
    std::string narrow;
    // A "/" comes right before "0" in the character table, so it ends a number just as the
    // replaced unit must.
    for (char16_t c : text)
        narrow += c < 0x80 ? static_cast<char>(c) : '/';
    const Textura::StringW wide(text.c_str(), static_cast<int>(text.size()));
    // The narrow reading is the reference for both wide paths: the conversion of a text value, and
    // the constructor of Value<T> that takes the text.
    const T expected = As<T>(TextA(narrow.c_str()));
    ASSERT_EQ(expected, As<T>(IValuePtr(new StringWValue(wide))))
        << narrow << " as " << TypeNameT<T>::Get().c_str();
    ASSERT_EQ(expected, Value<T>(wide).GetValue()) << narrow << " as " << TypeNameT<T>::Get().c_str();
}

TEST(ConversionRules, WideTextReadsIntegersAsNarrowTextDoes)
{
    // "/" and ":" are the direct neighbours of the digits. 0x0130 and 0x2031 have the low bytes of
    // "0" and "1", which would fool a check that looks at the low byte alone, and 0xFF11 is a
    // full-width digit one, which must not count as a digit either.
    const char16_t pool[] = {u'0', u'1', u'5', u'9', u'-',   u' ',   u'x',
                             u'r', u'A', u'/', u':', 0x0130, 0x2031, 0xFF11};
    // A fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(2026);
    for (int round = 0; round < 4000; ++round) {
        std::u16string text;
        // Even rounds are nearly all digits, with about one character in sixteen from the pool, to
        // reach the reading of four digits at a time and its breaks. Odd rounds draw from the pool
        // alone.
        const bool plain = round % 2 == 0;
        // Lengths run from 0 to 23, so both the empty text and numbers with more digits than 64
        // bits can hold (20 at most) occur.
        const int length = static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i)
            text += plain && random() % 16 != 0 ? static_cast<char16_t>(u'0' + random() % 10)
                                                : pool[random() % std::size(pool)];
        if (plain && random() % 3 == 0)
            text.insert(0, u"-");
        ExpectIntegerReadingsAgree<signed char>(text);
        ExpectIntegerReadingsAgree<unsigned char>(text);
        ExpectIntegerReadingsAgree<short>(text);
        ExpectIntegerReadingsAgree<unsigned short>(text);
        ExpectIntegerReadingsAgree<int>(text);
        ExpectIntegerReadingsAgree<unsigned int>(text);
        ExpectIntegerReadingsAgree<long long>(text);
        ExpectIntegerReadingsAgree<unsigned long long>(text);
    }
}

TEST(ConversionRules, TextReadsDecimalFloatsWithoutExponent)
{
    // An exponent is not read: "1e5" stops at the "e" and gives 1. A digit must come before the
    // point, so ".5" is 0 while "2." is 2, and a comma ends the number.
    const struct
    {
        const char16_t* text;
        double value;
    } cases[] = {
        {u"1e5", 1},       {u"3.25kg", 3.25}, {u"-0.5", -0.5}, {u".5", 0}, {u"1,5", 1},
        {u"  2.5e3", 2.5}, {u"2.", 2},        {u"-", 0},       {u"", 0},   {u"+1", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Textura::StringA(c.text).c_str());
        EXPECT_EQ(c.value, As<double>(Text(c.text)));
        EXPECT_EQ(static_cast<float>(c.value), As<float>(Text(c.text)));
    }
}

TEST(ConversionRules, TextReadsTruthWordsLettersAndNumbers)
{
    // " no?" is the one entry expected to be false; it shows that a leading blank and a trailing
    // sign do not hide the word. "true story" shows the same for a word followed by a blank, and
    // "-3" and "2" that numbers other than 0 and 1 count as true.
    for (const char* text : {"yes", "TRUE", "Yes", "y", "t", "1", "-3", "2", "true story", " no?"})
        EXPECT_EQ(std::string(text) != " no?", As<bool>(TextA(text))) << text;
    // "tx" is false although "t" alone is true, so a single letter counts just when no other
    // letter follows. Text that is no known word or number is false as well.
    for (const char* text : {"no", "False", "f", "0", "", "maybe", "nope", "tx"})
        EXPECT_FALSE(As<bool>(TextA(text))) << text;
}

TEST(ConversionRules, NumbersAndTruthValuesPrintAsText)
{
    // Floating values print with six decimals, cut off and not rounded: the double nearest to
    // 3.14159 lies slightly below it, so the sixth decimal comes out as 9 after an 8. Large values
    // such as 1e15 are written out without an exponent. The integer entries are the limits of
    // their types.
    const struct
    {
        IValuePtr value;
        const char* text;
    } cases[] = {
        {Make(-1), "-1"},
        {Make(4294967295u), "4294967295"},
        {Make<signed char>(-56), "-56"},
        {Make<unsigned char>(200), "200"},
        {Make<short>(-32768), "-32768"},
        {Make<unsigned short>(65535), "65535"},
        {Make(-9223372036854775807ll - 1), "-9223372036854775808"},
        {Make(18446744073709551615ull), "18446744073709551615"},
        {Make(0), "0"},
        {Make(-2.7), "-2.700000"},
        {Make(0.1f), "0.100000"},
        {Make(1e15), "1000000000000000.000000"},
        {Make(3.14159), "3.141589"},
        {Make(1.0 / 3.0), "0.333333"},
        {Make(0.0), "0.000000"},
        {Make(true), "true"},
        {Make(false), "false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.text, Narrow(As<StringA>(c.value)));
        EXPECT_EQ(Wide(Textura::StringW(c.text)), Wide(As<StringW>(c.value)));
    }
}

TEST(ConversionRules, NumbersWrapAndTruncate)
{
    EXPECT_EQ(255, As<unsigned char>(Make(-1)));
    EXPECT_EQ(18446744073709551615ull, As<unsigned long long>(Make(-1)));
    EXPECT_EQ(-1, As<int>(Make(4294967295u)));
    // The sign is extended to the wider type before the bits are taken as unsigned. From an
    // unsigned char, as in the next check, 255 stays 255.
    EXPECT_EQ(4294967295u, As<unsigned int>(Make<signed char>(-1)));
    EXPECT_EQ(255, As<short>(Make<unsigned char>(255)));
    EXPECT_EQ(44, As<unsigned char>(Make(300)));
    EXPECT_EQ(44, As<signed char>(Make(300)));
    // 70000 - 65536 = 4464.
    EXPECT_EQ(4464, As<short>(Make(70000)));

    EXPECT_EQ(-2, As<int>(Make(-2.7)));
    // The fraction is dropped towards zero first, giving -2, and then the integer wraps: 256 - 2 =
    // 254. Likewise 300.7 becomes 300 and then 44.
    EXPECT_EQ(254, As<unsigned char>(Make(-2.7)));
    EXPECT_EQ(3, As<int>(Make(3.99)));
    EXPECT_EQ(-3, As<int>(Make(-3.99)));
    EXPECT_EQ(44, As<unsigned char>(Make(300.7)));
    // Beyond the range of int the value wraps as an integer would: 3000000000 - 4294967296 =
    // -1294967296. A plain cast from double would be undefined here.
    EXPECT_EQ(-1294967296, As<int>(Make(3000000000.0)));
    // A double has 53 bits of precision, so 2^64 - 1 is rounded up to 2^64.
    EXPECT_EQ(18446744073709551616.0, As<double>(Make(18446744073709551615ull)));
    EXPECT_EQ(0.1f, As<float>(Make(0.1)));
    // Widening keeps the rounding error of the float; the result is not the double 0.1.
    EXPECT_EQ(static_cast<double>(0.1f), As<double>(Make(0.1f)));

    // The value is 2^32, whose low 32 bits are all zero, so the truth test must look at the full
    // width.
    EXPECT_TRUE(As<bool>(Make(4294967296ll)));
    EXPECT_FALSE(As<bool>(Make<unsigned char>(0)));
    EXPECT_EQ(1, As<signed char>(Make(true)));
    EXPECT_EQ(0, As<long long>(Make(false)));
}

TEST(ConversionRules, PairsOutsideTheMatrixRaiseNamingBothTypes)
{
    EXPECT_EQ("Could not convert value of type ZEPT::Value<double> to type bool",
              RaisedText([] { As<bool>(Make(-2.7)); }));
    EXPECT_EQ("Could not convert value of type ZEPT::Value<bool> to type float",
              RaisedText([] { As<float>(Make(true)); }));
    EXPECT_EQ("Could not convert value of type ZEPT::Value<Chronel::DateTime> to type int",
              RaisedText([] { As<int>(Make(Chronel::DateTime())); }));
    EXPECT_EQ("Could not convert value of type ZEPT::Value<int> to type Chronel::DateTime",
              RaisedText([] { As<Chronel::DateTime>(Make(1)); }));
    EXPECT_EQ("Could not convert value of type ZEPT::Value<vosk::ArrayT<unsigned char> > to type int",
              RaisedText([] { As<int>(Make(ByteArray())); }));
    // Wide text goes by the name StringT<wchar_t> in these messages, while the failed pointer cast
    // in the test of conversion objects names char16_t.
    EXPECT_EQ("Could not convert value of type ZEPT::Value<Textura::StringT<wchar_t> > to type "
              "vosk::ArrayT<unsigned char>",
              RaisedText([] { As<ByteArray>(Text(u"ab")); }));
    // A variant wrapped as a value is not opened to reach the 5 inside; the source named is the
    // wrapper's own payload type.
    EXPECT_EQ("Could not convert value of type ZEPT::Value<Holdwell::RefPtr<ZEPT::IValue> > to type int",
              RaisedText([] { As<int>(IValuePtr(new VariantValue(5))); }));
}

TEST(ConversionRules, NarrowAndWideTextConvertThroughTheAnsiCodePage)
{
    // The literals are split after \xDF because a hexadecimal escape takes in every following hex
    // digit, and the "e" would become part of it.
    EXPECT_EQ(u"Gr\u00FC\u00DFe \u20AC", Wide(As<StringW>(TextA("Gr\xFC\xDF"
                                                                "e \x80"))));
    // U+4E00 has no place in the code page and turns into a question mark, so this direction can
    // lose text.
    EXPECT_EQ("Gr\xFC\xDF"
              "e ?",
              Narrow(As<StringA>(Text(u"Gr\u00FC\u00DFe \u4E00"))));
}

TEST(ConversionRules, ByteArraysReadAsBytesOrLittleEndianUnits)
{
    ByteArray bytes;
    const unsigned char data[] = {0x41, 0x00, 0x42};
    bytes.Assign(data, 3);
    // The zero byte is kept as a character, which is why the expected string is built with its
    // length of 3.
    EXPECT_EQ(std::string("A\0B", 3), Narrow(As<StringA>(Make(bytes))));
    // 0x41 0x00 form the unit 0x0041, and the odd byte 0x42 left at the end is dropped.
    EXPECT_EQ(u"A", Wide(As<StringW>(Make(bytes))));
    const unsigned char euro[] = {0xAC, 0x20, 0x41, 0x00};
    bytes.Assign(euro, 4);
    // The low byte comes first: 0xAC 0x20 is 0x20AC, the euro sign.
    EXPECT_EQ(u"\u20ACA", Wide(As<StringW>(Make(bytes))));
    EXPECT_EQ("", Narrow(As<StringA>(Make(ByteArray()))));
    EXPECT_EQ(u"", Wide(As<StringW>(Make(ByteArray()))));
}

TEST(ConversionRules, ByteArraysIterateOverTheirOwnBytes)
{
    ByteArray bytes;
    const unsigned char data[] = {200, 1};
    bytes.Assign(data, 2);
    const IValuePtr value = Make(bytes);

    ASSERT_TRUE(CanConvert<vosk::IteratorT_<signed char>>(value));
    std::vector<int> read;
    // The stored byte 200 is read as a signed char: 200 - 256 = -56.
    for (auto it = As<vosk::IteratorT_<signed char>>(value); !it.AtEnd(); it.Next())
        read.push_back(it.c_At());
    EXPECT_EQ((std::vector<int>{-56, 1}), read);

    auto values = As<vosk::IteratorT_<VariantValue>>(value);
    const VariantValue first = values.c_At();
    const VariantValue again = values.c_At();
    // Each c_At builds a new value object, so two reads of one position give equal contents at
    // different addresses.
    EXPECT_NE(first.GetValue().Get(), again.GetValue().Get());
    EXPECT_EQ("unsigned char", Narrow(first.GetTypeName()));
    EXPECT_EQ(200, As<int>(first));

    const IValuePtr empty = Make(ByteArray());
    // Whether a conversion exists depends on the kind of value and not on its contents: an empty
    // array still offers the iterator, which is at its end at once.
    EXPECT_TRUE(CanConvert<vosk::IteratorT_<unsigned char>>(empty));
    EXPECT_TRUE(As<vosk::IteratorT_<unsigned char>>(empty).AtEnd());
}

TEST(ConversionRules, PointersConvertToTheirBasePointer)
{
    Holdwell::AutoPtr<Probe> probe(new Holdwell::AutoObjectBase<Probe>());
    const IValuePtr value = Make(probe);
    EXPECT_EQ(vcObject, value->GetCategory());
    Holdwell::AutoPtrC<Holdwell::RefObjectBase> base;
    Convert(base, value);
    // The pointer must lead to the same object, not to a copy, so it is compared after the cast to
    // the base.
    EXPECT_EQ(static_cast<const Holdwell::RefObjectBase*>(probe.Get()), base.Get());
    EXPECT_EQ(3, probe->GetRefCount_()); // the pointer, the value's copy, `base`

    // Where Convert would raise, ConvertOrEmpty leaves the target empty.
    ConvertOrEmpty(base, Make(5));
    // The pointer held the probe until now, so being null shows that the failed conversion cleared
    // it.
    EXPECT_TRUE(base.IsNull());
    ConvertOrEmpty(base, IValuePtrC());
    EXPECT_TRUE(base.IsNull());
    EXPECT_EQ("Could not convert null variant to type Holdwell::AutoPtr<Holdwell::RefObjectBase>",
              RaisedText([] {
                  Holdwell::AutoPtr<Holdwell::RefObjectBase> target;
                  Convert(target, IValuePtrC());
              }));

    // A variant reads as the value object it holds.
    const IValuePtr held = Make(7);
    Holdwell::RefPtrC<Holdwell::RefCounted> counted;
    ConvertOrEmpty(counted, IValuePtr(new VariantValue(held)));
    // The value class reaches RefCounted through another base than IValue, so a dynamic_cast finds
    // the address to compare with. The result is the held object itself.
    EXPECT_EQ(dynamic_cast<const Holdwell::RefCounted*>(held.Get()), counted.Get());
}

TEST(ConversionRules, InterfacePointersAreReadThroughTheObjectsIUnknown)
{
    const Holdwell::CoPtr<IAnswering> object(new Holdwell::UnknownImplT<Answering>());
    const IValuePtr value = Make(object);
    EXPECT_EQ(vcInterface, value->GetCategory());
    EXPECT_TRUE(CanConvert<Holdwell::CoPtr<IAnswering>>(value));
    EXPECT_TRUE(CanConvert<Holdwell::CoPtrC<IAnswering>>(value));
    // Here the answer depends on the object: it is asked for IRefused and declines, although the
    // same value converts to IAnswering.
    EXPECT_FALSE(CanConvert<Holdwell::CoPtr<IRefused>>(value));
    Holdwell::CoPtr<IAnswering> read;
    Convert(read, value);
    EXPECT_EQ(object.Get(), read.Get());
    EXPECT_EQ(42, As<Holdwell::CoPtrC<IAnswering>>(VariantValue(value))->Answer());
    // The source is an interface pointer, so the failure comes from the cast between pointers. A
    // source that is no pointer gives the "Could not convert" message instead, as checked further
    // down.
    EXPECT_EQ("Could not cast from Holdwell::CoPtr<IUnknown> to Holdwell::CoPtr<IRefused>\r\n\r\n"
              "FILE=Holdwell_CoPtr\r\nLINE=512",
              RaisedText([&] { As<Holdwell::CoPtr<IRefused>>(value); }));
    // An empty pointer is one of every interface.
    EXPECT_TRUE(CanConvert<Holdwell::CoPtr<IRefused>>(Make(Holdwell::CoPtr<IAnswering>())));
    // There is no object to ask, so the conversion succeeds and gives an empty pointer.
    EXPECT_TRUE(As<Holdwell::CoPtr<IRefused>>(Make(Holdwell::CoPtr<IAnswering>())).IsNull());
    // Other payloads are no pointers.
    EXPECT_FALSE(CanConvert<Holdwell::CoPtr<IAnswering>>(Text(u"x")));
    EXPECT_EQ("Could not convert value of type ZEPT::Value<Textura::StringT<wchar_t> > to type "
              "Holdwell::CoPtr<IAnswering>",
              RaisedText([] { As<Holdwell::CoPtr<IAnswering>>(Text(u"x")); }));
    EXPECT_EQ("Could not convert null variant to type Holdwell::CoPtr<IAnswering>",
              RaisedText([] { As<Holdwell::CoPtr<IAnswering>>(IValuePtrC()); }));
}

TEST(ConversionRules, DateTimesPrintTheirDisplayFormAndConvertToNoNumber)
{
    Chronel::DateTime moment;
    moment.Combine(2004, 3, 5, 14, 7, 9, 0);
    // The expected text comes from the date-time's own printing, so no particular format is fixed
    // here.
    EXPECT_EQ(Wide(moment.ToStringW(1024)), Wide(As<StringW>(Make(moment))));
    EXPECT_EQ(Narrow(moment.ToStringA(1024)), Narrow(As<StringA>(Make(moment))));
    EXPECT_FALSE(CanConvert<long long>(Make(moment)));
    // As with integers, text is accepted by its kind; unreadable text then gives a default
    // DateTime and raises nothing.
    EXPECT_TRUE(CanConvert<Chronel::DateTime>(Text(u"not a date")));
    EXPECT_EQ(Chronel::DateTime(), As<Chronel::DateTime>(Text(u"not a date")));
}

TEST(ConversionRules, TextReadsDateTimesOfTheUsersLocale)
{
    // The order of day and month depends on the locale, so it is pinned for the whole test:
    // "05.03.2004" must mean 5 March. The object has to outlive every conversion below.
    const KelmarTest::PinnedLocale german(1031);
    const auto at = [](int y, int mo, int d, int h, int mi) {
        Chronel::DateTime moment;
        moment.Combine(y, mo, d, h, mi, 0, 0);
        return moment;
    };
    // A missing time means midnight, blanks before the date and words after it are ignored, and
    // text without a date gives the default DateTime.
    const struct
    {
        const char* text;
        Chronel::DateTime value;
    } cases[] = {
        {"05.03.2004 14:07", at(2004, 3, 5, 14, 7)},
        {"5.3.2004", at(2004, 3, 5, 0, 0)},
        {"  24.12.1999 and more", at(1999, 12, 24, 0, 0)},
        {"not a date", Chronel::DateTime()},
        {"", Chronel::DateTime()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.value.GetValue(), As<Chronel::DateTime>(TextA(c.text)).GetValue());
        EXPECT_EQ(c.value.GetValue(), As<Chronel::DateTime>(Text(StringW(c.text).c_str())).GetValue());
    }
    // The display form reads back as the same moment.
    Chronel::DateTime moment;
    moment.Combine(2004, 3, 5, 14, 7, 9, 45);
    // Compare returns 0 for equal values. The date-time is printed, read back from that text and
    // found equal, although its last field is 45 and not 0.
    EXPECT_EQ(0, Make(moment)->Compare(Text(As<StringW>(Make(moment)).c_str())));
}
