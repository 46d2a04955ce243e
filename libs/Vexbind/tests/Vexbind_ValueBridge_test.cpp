/*
 * Checks the bridge between COM VARIANTs and ZEPT::VariantValue in both directions. FromVariant
 * and ToVariant each start from an empty destination, which the converters demand, and TypeOf
 * names the resulting type for comparison. The mapping is not symmetric: reading keeps the integer
 * widths apart, while the integers written here all become VT_I4. The remaining tests cover
 * interface references, occupied destinations and the types that survive a round trip.
 */
#include "Vexbind_TestSupport.h"

#include "Vexbind_ValueBridge.h"

#include <platform/safearray.h>

#include <cstring>
#include <string>

namespace {

using Vexbind::ComVariant;
using ZEPT::VariantValue;
using StringW = Textura::StringT<char16_t>;

VariantValue FromVariant(const ComVariant& src)
{
    VariantValue value;
    Vexbind::ConvertFromVariant<VariantValue>::Convert(value, src);
    return value;
}

ComVariant ToVariant(const VariantValue& value)
{
    ComVariant made;
    Vexbind::ConvertToVariant<VariantValue>::Convert(made, value);
    return made;
}

// A value that holds nothing is named "NULL", which the table below uses for VARIANTs without a
// counterpart.
std::string TypeOf(const VariantValue& value)
{
    const Textura::StringT<char> name = value.GetTypeName();
    return std::string(name.c_str(), name.Length());
}

ComVariant Typed(VARTYPE vt, long long bits)
{
    ComVariant v;
    // Fills the 64-bit member of the union. On a little-endian machine the narrower members share
    // its low bytes, so 7 reads as 7 in iVal and -1 as -1 in cVal.
    v.llVal = bits;
    v.vt = vt;
    return v;
}

TEST(ValueBridge, VariantsBecomeValuesOfTheirType)
{
    ComVariant decimal;
    ASSERT_EQ(S_OK, VarDecFromR8(2.5, &decimal.decVal));
    // Set after the conversion, because decVal overlaps vt.
    decimal.vt = VT_DECIMAL;
    ComVariant bytes;
    bytes.parray = SafeArrayCreateVector(VT_UI1, 0, 2);
    std::memcpy(bytes.parray->pvData, "\x01\x02", 2);
    bytes.vt = VT_UI1 | VT_ARRAY;

    struct Case
    {
        const char* what;
        ComVariant source;
        const char* type; // "NULL": no value
    };
    // The integer types keep their width and sign, and a decimal becomes a double. A VARIANT with
    // no matching value type gives a null value and raises nothing, be it a real type such as
    // currency or a number that is no type, such as 15.
    const Case cases[] = {
        {"short", Typed(VT_I2, 7), "short"},
        {"int", ComVariant(7), "int"},
        {"float", Typed(VT_R4, 0), "float"},
        {"double", ComVariant(2.5), "double"},
        {"date", ComVariant(Chronel::DateTime::Now()), "Chronel::DateTime"},
        {"string", ComVariant(u"text"), "Textura::StringT<wchar_t>"},
        {"bool", ComVariant(true), "bool"},
        {"decimal", decimal, "double"},
        {"I1", Typed(VT_I1, -1), "signed char"},
        {"UI1", Typed(VT_UI1, 200), "unsigned char"},
        {"UI2", Typed(VT_UI2, 7), "unsigned short"},
        {"UI4", Typed(VT_UI4, 7), "unsigned int"},
        {"I8", Typed(VT_I8, -7), "__int64"},
        {"UI8", Typed(VT_UI8, 7), "unsigned __int64"},
        {"INT", Typed(VT_INT, 7), "int"},
        {"UINT", Typed(VT_UINT, 7), "unsigned int"},
        {"bytes", bytes, "vosk::ArrayT<unsigned char>"},
        {"empty", ComVariant(), "NULL"},
        {"null", Vexbind::ComVariant_Null(), "NULL"},
        {"currency", Typed(VT_CY, 10000), "NULL"},
        {"error", Vexbind::ComVariant_Error(0x80020004), "NULL"},
        {"no such type", Typed(15, 0), "NULL"},
        {"beyond the table", Typed(VT_VOID, 0), "NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.type, TypeOf(FromVariant(c.source)));
    }

    ComVariant strings;
    strings.parray = SafeArrayCreateVector(VT_BSTR, 0, 1);
    strings.vt = VT_BSTR | VT_ARRAY;
    // Being an array is not enough: bytes are carried over, but an array of strings gives a null
    // value.
    EXPECT_TRUE(FromVariant(strings).IsNull());

    double d = 0;
    ZEPT::Convert(d, FromVariant(decimal));
    EXPECT_EQ(2.5, d);
    ZEPT::ByteArray read;
    ZEPT::Convert(read, FromVariant(bytes));
    ASSERT_EQ(2, read.Count());
    EXPECT_EQ(2, read[1]);
    StringW text;
    // Length 3 includes the zero in the middle, which must survive both conversions.
    ZEPT::Convert(text, FromVariant(ComVariant(Textura::LightStringT<char16_t>(u"a\0b", 3))));
    EXPECT_EQ(std::u16string(u"a\0b", 3), Textura::ToStdString(text));
}

TEST(ValueBridge, ValuesBecomeTheSystemsVariantTypes)
{
    // A null value is written as VT_NULL, although VT_EMPTY also reads as null. An empty VARIANT
    // sent through both directions therefore comes back as VT_NULL.
    EXPECT_EQ(VT_NULL, ToVariant(VariantValue()).VarType());

    const ComVariant text = ToVariant(VariantValue(StringW(u"abc")));
    ASSERT_EQ(VT_BSTR, text.VarType());
    EXPECT_EQ(u"abc", std::u16string(text.GetBSTR()));

    const ComVariant wide = ToVariant(VariantValue(7ull)); // any integer as VT_I4
    EXPECT_EQ(VT_I4, wide.VarType());
    EXPECT_EQ(7, wide.lVal);
    const ComVariant small = ToVariant(VariantValue(static_cast<short>(-3)));
    EXPECT_EQ(VT_I4, small.VarType());
    EXPECT_EQ(-3, small.lVal);

    const ComVariant real = ToVariant(VariantValue(1.5f));
    // A float is widened to VT_R8, and 1.5 is exact in both widths.
    EXPECT_EQ(VT_R8, real.VarType());
    EXPECT_EQ(1.5, real.dblVal);

    const ComVariant yes = ToVariant(VariantValue(true));
    EXPECT_EQ(VT_BOOL, yes.VarType());
    EXPECT_EQ(VARIANT_TRUE, yes.boolVal);

    Chronel::DateTime moment;
    moment.Combine(2004, 3, 5, 12, 0, 0, 0);
    const ComVariant date = ToVariant(VariantValue(moment));
    EXPECT_EQ(VT_DATE, date.VarType());
    // Day 38051 is 5 March 2004, and noon adds half a day.
    EXPECT_EQ(38051.5, date.date);

    ZEPT::ByteArray three;
    for (unsigned char b : {1, 2, 3})
        three.Add(b);
    // The empty array comes first: it must still produce a real SAFEARRAY, not VT_EMPTY or
    // VT_NULL.
    for (const ZEPT::ByteArray& bytes : {ZEPT::ByteArray(), three}) {
        SCOPED_TRACE(bytes.Count());
        const ComVariant array = ToVariant(VariantValue(bytes));
        ASSERT_EQ(VT_UI1 | VT_ARRAY, array.VarType());
        LONG lower = -1, upper = -1;
        SafeArrayGetLBound(array.parray, 1, &lower);
        SafeArrayGetUBound(array.parray, 1, &upper);
        EXPECT_EQ(0, lower);
        // The upper bound is inclusive, so three bytes give 2 and no bytes give -1.
        EXPECT_EQ(bytes.Count() - 1, upper);
        if (bytes.Count() > 0) {
            EXPECT_EQ(0, std::memcmp("\x01\x02\x03", array.parray->pvData, 3));
        }
    }

    // Objects of the system's own kind have no VARIANT form.
    EXPECT_EQ(VT_EMPTY, ToVariant(VariantValue(Holdwell::AutoPtr<Holdwell::RefObjectBase>())).VarType());
}

// An object that counts its references.
class Counted final : public IUnknown
{
public:
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        *out = iid == IID_IUnknown ? this : nullptr;
        // Only IUnknown is answered. For other interfaces the pointer is already null and the
        // count stays untouched.
        if (!*out)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return ++refs; }
    // Only counts: the object lives on the test's stack and must not delete itself.
    std::uint32_t Release() override { return --refs; }
    std::uint32_t refs = 1;
};

TEST(ValueBridge, InterfacesCrossAsUnknownWithTheirOwnReference)
{
    Counted object;
    {
        const VariantValue value(Holdwell::CoPtr<IUnknown>(&object, true));
        const ComVariant held = ToVariant(value);
        EXPECT_EQ(VT_UNKNOWN, held.VarType());
        EXPECT_EQ(&object, held.punkVal);
        // The initial reference, the value's and the VARIANT's make at least 3. The exact count is
        // left open, since the value may hold more than one.
        EXPECT_GT(object.refs, 2u);
    }
    // However many were taken, all of them must have been given back.
    EXPECT_EQ(1u, object.refs);
}

TEST(ValueBridge, DestinationsMustBeEmpty)
{
    VariantValue full(1);
    EXPECT_EQ("IsEmpty(dst)", VexbindTest::AssertedCondition(
                                  VexbindTest::Catch([&] {
                                      // The destination already holds 1. Overwriting is refused by
                                      // an assertion, not done silently.
                                      Vexbind::ConvertFromVariant<VariantValue>::Convert(full, ComVariant(2));
                                  }).message));
    ComVariant occupied(1);
    EXPECT_EQ("dst.IsEmpty()",
              VexbindTest::AssertedCondition(VexbindTest::Catch([&] {
                                                 Vexbind::ConvertToVariant<VariantValue>::Convert(
                                                     occupied, VariantValue());
                                             }).message));
    // The refused conversion has left the old content in place.
    EXPECT_EQ(1, occupied.lVal);
}

TEST(ValueBridge, ValuesRoundTrip)
{
    // These types come back as they went: int through VT_I4, double through VT_R8. A short or a
    // float would not, since it returns as int or double.
    for (const VariantValue& value :
         {VariantValue(StringW(u"text")), VariantValue(42), VariantValue(0.25), VariantValue(false)}) {
        SCOPED_TRACE(TypeOf(value));
        const VariantValue back = FromVariant(ToVariant(value));
        EXPECT_EQ(TypeOf(value), TypeOf(back));
        // Matching type names do not prove equal content, so the values are compared as well.
        EXPECT_EQ(0, value.Compare(ZEPT::IValuePtrC(back.GetValue())));
    }
}

} // namespace
