/*
 * Checks the conversions between C++ values and VARIANTs in both directions, then ComVariant's own
 * copying, swapping and accessors. The small helpers build sources that constructors cannot
 * express, such as byte arrays and text with embedded zeros, and From runs one conversion into a
 * fresh value. Reference counting is observed through Counted, whose count must be back at 1 when
 * the holders are gone. Several tests fill the VARIANT union by hand, and there the value field is
 * written before vt.
 */
#include "Vexbind_TestSupport.h"

#include "Vexbind_ComVariant.h"

#include <platform/safearray.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Vexbind::ComVariant;
using Vexbind::ConvertFromVariant;
using Vexbind::ConvertToVariant;
using StringW = Textura::StringT<char16_t>;

// A dispatch object that counts its references; its default value is 7.
class Counted final : public IDispatch
{
public:
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *out = this;
            // The pointer handed out carries its own reference, which the receiver releases.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return ++refs; }
    // Reaching zero deletes nothing, because the tests keep the object on the stack.
    std::uint32_t Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    // Answers 7 whatever member is asked for. The change of a dispatch VARIANT to a number arrives
    // here, since VariantChangeType reads the object's default value.
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override
    {
        result->vt = VT_I4;
        result->lVal = 7;
        return S_OK;
    }
    // Starts at 1 for the test's own hold, so a balanced test ends at 1 again.
    std::uint32_t refs = 1;
};

// The length is passed explicitly so that zeros inside the text are kept.
ComVariant Text(const char16_t* text, int length)
{
    return ComVariant(Textura::LightStringT<char16_t>(text, length));
}

ComVariant Bytes(const void* data, ULONG count)
{
    ComVariant v;
    v.parray = SafeArrayCreateVector(VT_UI1, 0, count);
    std::memcpy(v.parray->pvData, data, count);
    // Setting vt hands the array to v. Until then v is still VT_EMPTY and its destructor would not
    // free the array.
    v.vt = VT_UI1 | VT_ARRAY;
    return v;
}

template <class T>
T From(const ComVariant& src)
{
    T value{};
    ConvertFromVariant<T>::Convert(value, src);
    return value;
}

std::u16string Chars(const StringW& s)
{
    return Textura::ToStdString(s);
}

TEST(ConvertToVariant, MakesTheSystemsVariantTypes)
{
    const ComVariant yes(true), no(false), number(42), real(2.5);
    EXPECT_EQ(VT_BOOL, yes.VarType());
    // VARIANT_TRUE is -1, with all bits set, not the 1 of a C++ bool.
    EXPECT_EQ(-1, yes.boolVal);
    EXPECT_EQ(0, no.boolVal);
    EXPECT_EQ(VT_I4, number.VarType());
    EXPECT_EQ(42, number.lVal);
    EXPECT_EQ(VT_R8, real.VarType());
    EXPECT_EQ(2.5, real.dblVal);

    const char16_t zeros[] = {u'a', 0, u'b'};
    const ComVariant text(StringW(zeros, 3));
    ASSERT_EQ(VT_BSTR, text.VarType());
    // Three characters of two bytes each: the zero in the middle counts and does not end the
    // string.
    EXPECT_EQ(6u, SysStringByteLen(text.GetBSTR()));
    EXPECT_EQ(0, std::memcmp(zeros, text.GetBSTR(), 6));

    const ComVariant literal(u"abc");
    EXPECT_EQ(3u, SysStringLen(literal.GetBSTR()));
    const ComVariant none(static_cast<const char16_t*>(nullptr));
    ASSERT_NE(nullptr, none.GetBSTR()); // an empty BSTR, not a null one
    EXPECT_EQ(0u, SysStringLen(none.GetBSTR()));
}

TEST(ConvertToVariant, InterfacesAreStoredAsUnknownWithAReference)
{
    Counted object;
    {
        const Holdwell::CoPtr<IDispatch> pointer(&object, true);
        const ComVariant held(pointer);
        EXPECT_EQ(VT_UNKNOWN, held.VarType());
        EXPECT_EQ(static_cast<IUnknown*>(&object), held.punkVal);
        // One reference is the object's initial one, one belongs to the CoPtr and one to the
        // VARIANT. Leaving the block gives back the last two.
        EXPECT_EQ(3u, object.refs);
    }
    EXPECT_EQ(1u, object.refs);
    const ComVariant empty{Holdwell::CoPtr<IUnknown>()};
    EXPECT_EQ(VT_UNKNOWN, empty.VarType());
    EXPECT_EQ(nullptr, empty.punkVal);
}

TEST(ConvertToVariant, ANonEmptyDestinationAsserts)
{
    ComVariant dst(1);
    // The check comes before any write, so dst still holds its 1 afterwards. The ComVariant
    // specialisation below keeps the same rule.
    const auto raised = VexbindTest::Catch([&] { ConvertToVariant<int>::Convert(dst, 2); });
    EXPECT_EQ("dst.IsEmpty()", VexbindTest::AssertedCondition(raised.message));
    EXPECT_EQ(1, dst.lVal); // untouched
    const ComVariant source(u"x");
    EXPECT_EQ("dst.IsEmpty()",
              VexbindTest::AssertedCondition(
                  VexbindTest::Catch([&] { ConvertToVariant<ComVariant>::Convert(dst, source); }).message));
}

TEST(ConvertFromVariant, ReadsDirectlyOrThroughChangeType)
{
    ComVariant one;
    one.vt = VT_BOOL;
    // 1 is not VARIANT_TRUE, yet any nonzero boolVal has to read as true; a comparison with -1
    // would fail here.
    one.boolVal = 1;
    EXPECT_TRUE(From<bool>(one));
    EXPECT_EQ(42, From<int>(ComVariant(u"42")));
    // The system's change from VT_BOOL to an integer keeps the -1.
    EXPECT_EQ(-1, From<int>(ComVariant(true)));
    // VT_EMPTY converts to zero or to an empty string, unlike VT_NULL, which is refused in the
    // next test.
    EXPECT_EQ(0, From<int>(ComVariant()));
    EXPECT_EQ(u"", Chars(From<StringW>(ComVariant())));
    EXPECT_EQ(u"42", Chars(From<StringW>(ComVariant(42))));
    EXPECT_EQ(1.5, From<double>(ComVariant(u"1.5")));
    // 3000000000 is above 2147483647, so a route through a signed 32-bit integer would overflow.
    EXPECT_EQ(3000000000ULL, From<unsigned long long>(ComVariant(3e9)));
    EXPECT_EQ(-5, From<signed char>(ComVariant(-5)));

    ComVariant decimal;
    ASSERT_EQ(S_OK, VarDecFromR8(1.25, &decimal.decVal));
    // vt must be set after the call: decVal covers the whole VARIANT, vt included, so storing the
    // DECIMAL may overwrite a type set earlier.
    decimal.vt = VT_DECIMAL;
    EXPECT_EQ(1.25, From<double>(decimal));

    const char16_t zeros[] = {u'a', 0, u'b'};
    EXPECT_EQ(std::u16string(zeros, 3), Chars(From<StringW>(Text(zeros, 3))));
}

TEST(ConvertFromVariant, FailuresRaiseTheChangeTypeCode)
{
    struct Case
    {
        const char* what;
        std::function<void()> convert;
        HRESULT code;
    };
    // Each conversion must surface the system's own code. 300 exceeds the 255 of a byte and so
    // reports overflow, while the others have no conversion at all and report a type mismatch.
    const Case cases[] = {
        {"letters to int", [] { From<int>(ComVariant(u"forty-two")); }, DISP_E_TYPEMISMATCH},
        {"null to int", [] { From<int>(Vexbind::ComVariant_Null()); }, DISP_E_TYPEMISMATCH},
        {"null to string", [] { From<StringW>(Vexbind::ComVariant_Null()); }, DISP_E_TYPEMISMATCH},
        {"300 to a byte", [] { From<unsigned char>(ComVariant(300)); }, DISP_E_OVERFLOW},
        {"number to object", [] { From<Holdwell::CoPtr<IDispatch>>(ComVariant(1)); }, DISP_E_TYPEMISMATCH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.code, VexbindTest::Catch(c.convert).code);
    }
}

TEST(ConvertFromVariant, ByteArraysAreUtf16TextOrBytes)
{
    // Five bytes make two whole UTF-16 characters, 41 00 and 42 00. The odd fifth byte is dropped
    // from the text but kept when the same array is read as bytes below.
    const ComVariant five = Bytes("A\0B\0C", 5);
    const StringW text = From<StringW>(five);
    EXPECT_EQ(u"AB", Chars(text));
    EXPECT_EQ(0u, five.parray->cLocks); // viewed, unlocked again, not taken
    EXPECT_EQ(VT_UI1 | VT_ARRAY, five.VarType());

    const vosk::ArrayT<unsigned char> bytes = From<vosk::ArrayT<unsigned char>>(five);
    ASSERT_EQ(5, bytes.Count());
    EXPECT_EQ(0, std::memcmp("A\0B\0C", bytes.GetData(), 5));

    // An array with no elements is a valid source and gives an empty result in both forms.
    EXPECT_EQ(0, From<vosk::ArrayT<unsigned char>>(Bytes("", 0)).Count());
    EXPECT_EQ(u"", Chars(From<StringW>(Bytes("", 0))));
    // A string is changed to its bytes, two to a character.
    const vosk::ArrayT<unsigned char> fromText = From<vosk::ArrayT<unsigned char>>(ComVariant(u"hi"));
    ASSERT_EQ(4, fromText.Count());
    EXPECT_EQ(0, std::memcmp("h\0i\0", fromText.GetData(), 4));
}

TEST(ConvertFromVariant, DispatchPointersGainAReference)
{
    Counted object;
    {
        ComVariant held;
        held.pdispVal = &object;
        // From here held's destructor releases the object, which is why the test has to add a
        // reference for it by hand.
        held.vt = VT_DISPATCH;
        object.AddRef(); // the VARIANT's own
        const auto pointer = From<Holdwell::CoPtr<IDispatch>>(held);
        EXPECT_EQ(&object, pointer.Get());
        // The initial reference, held's and the one the returned pointer gained. Reading must not
        // take over held's reference, or the count would be 2 here.
        EXPECT_EQ(3u, object.refs);
        EXPECT_EQ(7, From<int>(held)); // through the default value
    }
    EXPECT_EQ(1u, object.refs);
}

TEST(ConvertVariant, DatesAreOleDates)
{
    Chronel::DateTime moment;
    moment.Combine(2004, 3, 5, 14, 7, 9, 0);
    const ComVariant date(moment);
    ASSERT_EQ(VT_DATE, date.VarType());
    // 5 March 2004 is day 38051 counted from 30 December 1899, and 14:07:09 is 14 * 3600 + 7 * 60
    // + 9 = 50829 seconds of 86400.
    EXPECT_NEAR(38051 + 50829.0 / 86400, date.date, 1e-9);
    EXPECT_EQ(moment, From<Chronel::DateTime>(date));

    ComVariant noon;
    // Day 0 is 30 December 1899, so day 2 is 1 January 1900 and the half is noon.
    noon.dblVal = 2.5; // through VT_R8: 1 January 1900, 12:00
    noon.vt = VT_R8;
    int year, month, day, hour, minute, second, ms;
    From<Chronel::DateTime>(noon).Split(year, month, day, hour, minute, second, ms);
    EXPECT_EQ((std::vector<int>{1900, 1, 1, 12, 0, 0}),
              (std::vector<int>{year, month, day, hour, minute, second}));

    ComVariant ancient;
    // OLE dates go back to day -657434, 1 January of the year 100, so this one has no calendar
    // date and must raise.
    ancient.date = -700000; // before the year 100
    ancient.vt = VT_DATE;
    EXPECT_EQ(E_INVALIDARG, VexbindTest::Catch([&] { From<Chronel::DateTime>(ancient); }).code);
}

TEST(ComVariant, AccessorsAssertTheirType)
{
    const ComVariant number(1);
    EXPECT_EQ("VarType() == VT_BSTR",
              VexbindTest::AssertedCondition(VexbindTest::Catch([&] { number.GetBSTR(); }).message));
    EXPECT_EQ("IsArray()",
              VexbindTest::AssertedCondition(VexbindTest::Catch([&] { number.GetArray(); }).message));
    EXPECT_EQ("IsArray()",
              VexbindTest::AssertedCondition(VexbindTest::Catch([&] { number.GetArrayType(); }).message));
    // The element type comes back without the VT_ARRAY flag.
    EXPECT_EQ(VT_UI1, Bytes("x", 1).GetArrayType());
}

TEST(ComVariant, CopiesOwnTheirValueAndSwapExchanges)
{
    ComVariant a(u"text");
    const ComVariant copy(a);
    // Two separate strings, since each variant frees its own on destruction.
    EXPECT_NE(a.GetBSTR(), copy.GetBSTR());
    const ComVariant asNumber(ComVariant(u"12"), VT_I4);
    EXPECT_EQ(12, asNumber.lVal);
    // The converting constructor raises when the text is no number.
    EXPECT_EQ(DISP_E_TYPEMISMATCH, VexbindTest::Catch([&] { ComVariant bad(a, VT_I4); }).code);

    ComVariant b(3);
    a.Swap(b);
    EXPECT_EQ(VT_I4, a.VarType());
    EXPECT_EQ(u"text", std::u16string(b.GetBSTR()));
    // The assignment replaces the number a got from the swap with its own copy of b's text.
    a = b;
    EXPECT_EQ(u"text", std::u16string(a.GetBSTR()));
}

TEST(ComVariant, ErrorNullAndConversionErrors)
{
    // 0x80020004 is DISP_E_PARAMNOTFOUND, the code by which COM callers mark an optional argument
    // as omitted.
    const ComVariant omitted = Vexbind::ComVariant_Error(0x80020004);
    EXPECT_EQ(VT_ERROR, omitted.VarType());
    EXPECT_EQ(DISP_E_PARAMNOTFOUND, omitted.scode);
    EXPECT_EQ(VT_NULL, Vexbind::ComVariant_Null().VarType());
    EXPECT_EQ("COM variant could not be converted to value of type Point",
              VexbindTest::Catch([] { Vexbind::ErrConvertFromVariant("Point"); }).message);
    EXPECT_EQ("Value of type Point could not be converted to COM variant",
              VexbindTest::Catch([] { Vexbind::ErrConvertToVariant("Point"); }).message);
}

TEST(ComVariant, IsExactlyAVariant)
{
    // ComVariant may add no fields and no virtual functions. Otherwise the step from one element
    // to the next would differ, and an array of them could not be read as an array of VARIANT, as
    // plain[1] does below.
    static_assert(sizeof(ComVariant) == sizeof(VARIANT));
    ComVariant array[2] = {ComVariant(1), ComVariant(u"b")};
    const VARIANT* plain = array;
    EXPECT_EQ(VT_BSTR, plain[1].vt);
}

} // namespace
