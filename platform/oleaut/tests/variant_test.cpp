// VARIANT ownership (clear, copy, by-reference values), objects' default values and
// comparison.
#include "variant_values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace oleaut_test;

// An object whose default value (DISPID_VALUE) is a number; counts references.
class Valued final : public IDispatch
{
public:
    // The count starts at 1 for the test that owns the object, so a test can check that it is back
    // at 1 in the end.
    explicit Valued(LONG value) : m_value(value) {}
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return ++refs; }
    // Nothing is deleted at zero, since the objects live on the stack; the count is public for the
    // tests to read.
    std::uint32_t Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                   UINT*) override
    {
        // The flag is tested as a bit because a caller may combine a property get with a method
        // call.
        if (id != DISPID_VALUE || !(flags & DISPATCH_PROPERTYGET))
            return DISP_E_MEMBERNOTFOUND;
        result->vt = VT_I4;
        result->lVal = m_value;
        return S_OK;
    }
    std::uint32_t refs = 1;

private:
    LONG m_value;
};

TEST(Variant, CopyDuplicatesWhatTheValueOwns)
{
    VARIANT text = Str(u"abc");
    VARIANT copy = I4(5);
    ASSERT_EQ(S_OK, VariantCopy(&copy, &text));
    ASSERT_NE(text.bstrVal, copy.bstrVal);
    // Writing into the copy must not show in the original, which proves that the characters were
    // duplicated and not just the pointer.
    copy.bstrVal[0] = u'x';
    EXPECT_EQ("8:\"abc\"", Describe(text));

    Valued object(1);
    VARIANT dispatch = Make(VT_DISPATCH);
    // The object is borrowed without AddRef, so `dispatch` is never cleared. Only the copy takes a
    // reference, moving the count from 1 to 2 and back.
    dispatch.pdispVal = &object;
    ASSERT_EQ(S_OK, VariantCopy(&copy, &dispatch)); // also frees the copied text
    EXPECT_EQ(2u, object.refs);
    VariantClear(&copy);
    EXPECT_EQ(1u, object.refs);
    VariantClear(&text);

    VARIANT bad = Make(15);
    EXPECT_EQ(DISP_E_BADVARTYPE, VariantCopy(&copy, &bad));
    EXPECT_EQ(DISP_E_BADVARTYPE, VariantClear(&bad));
    EXPECT_EQ(S_OK, VariantCopy(&text, &text)); // copying onto itself does nothing
}

TEST(Variant, InitAndClearLeaveAllBytesZero)
{
    // A VARIANT given a type without its value must read a null value, not old memory.
    static const unsigned char zero[sizeof(VARIANT)] = {};
    VARIANT v;
    // Filled with a non-zero pattern first, so the zeros found afterwards must come from
    // VariantInit.
    std::memset(&v, 0xA5, sizeof v);
    VariantInit(&v);
    EXPECT_EQ(0, std::memcmp(&v, zero, sizeof v));

    v = Str(u"abc");
    ASSERT_EQ(S_OK, VariantClear(&v));
    EXPECT_EQ(0, std::memcmp(&v, zero, sizeof v));
}

TEST(Variant, ByReferenceValuesAreCopiedByPointerOrByValue)
{
    LONG number = 7;
    VARIANT ref = Make(VT_BYREF | VT_I4);
    ref.plVal = &number;
    VARIANT copy;
    VariantInit(&copy);
    // A plain copy keeps the reference and points at the same LONG; VariantCopyInd follows it and
    // yields an independent VT_I4.
    ASSERT_EQ(S_OK, VariantCopy(&copy, &ref));
    EXPECT_EQ(&number, copy.plVal);
    ASSERT_EQ(S_OK, VariantCopyInd(&copy, &ref));
    EXPECT_EQ("3:7", Describe(copy));

    // Through a by-reference VARIANT to a by-reference BSTR's owner.
    VARIANT inner = Str(u"deep");
    VARIANT outer = Make(VT_BYREF | VT_VARIANT);
    outer.pvarVal = &inner;
    ASSERT_EQ(S_OK, VariantCopyInd(&copy, &outer));
    EXPECT_EQ("8:\"deep\"", Describe(copy));
    // The copy has its own string even though it was reached through a reference, so both VARIANTs
    // have to be cleared.
    EXPECT_NE(inner.bstrVal, copy.bstrVal);
    VariantClear(&copy);

    // VariantChangeType reads through the reference and leaves the target alone.
    ASSERT_EQ(S_OK, VariantChangeType(&copy, &ref, 0, VT_BSTR));
    EXPECT_EQ("8:\"7\"", Describe(copy));
    EXPECT_EQ(7, number);
    VariantClear(&copy);
    VariantClear(&ref); // frees nothing: the reference owns nothing
    VariantClear(&inner);
}

TEST(Variant, ClearRefusesALockedArray)
{
    VARIANT v = Make(VT_ARRAY | VT_I4);
    v.parray = SafeArrayCreateVector(VT_I4, 0, 3);
    ASSERT_EQ(S_OK, SafeArrayLock(v.parray));
    // A refused clear leaves type and pointer in place. The array is not lost, and clearing again
    // works once it is unlocked.
    EXPECT_EQ(DISP_E_ARRAYISLOCKED, VariantClear(&v));
    EXPECT_EQ(VT_ARRAY | VT_I4, v.vt);
    SafeArrayUnlock(v.parray);
    EXPECT_EQ(S_OK, VariantClear(&v));
}

TEST(Variant, ObjectsConvertThroughTheirDefaultValue)
{
    Valued object(42);
    VARIANT v = Make(VT_DISPATCH);
    // `v` borrows the object without adding a reference and so must not be cleared; the count of 1
    // checked at the end depends on that.
    v.pdispVal = &object;
    VARIANT out;
    VariantInit(&out);
    // The conversion gets the default value through Invoke, a VT_I4 of 42, and turns that into
    // text.
    ASSERT_EQ(S_OK, VariantChangeType(&out, &v, 0, VT_BSTR));
    EXPECT_EQ("8:\"42\"", Describe(out));
    VariantClear(&out);
    // With the default value ruled out, an object offers nothing that could become a number.
    EXPECT_EQ(DISP_E_TYPEMISMATCH, VariantChangeType(&out, &v, VARIANT_NOVALUEPROP, VT_I4));
    // `out` takes a reference of its own, which clearing it gives back.
    ASSERT_EQ(S_OK, VariantChangeType(&out, &v, 0, VT_UNKNOWN));
    EXPECT_EQ(&object, static_cast<IDispatch*>(static_cast<void*>(out.punkVal)));
    VariantClear(&out);
    EXPECT_EQ(1u, object.refs);
}

TEST(Variant, CompareAcrossTypes)
{
    // One comparison per row. Locale 1033 is US English and 1031 German; in the flags, 1 ignores
    // case and 2 ignores accents. Dec(15, 1) and Cy(15000) both stand for 1.5. 2^53 + 1 has no
    // exact double, so comparing those two integers as doubles would call them equal. The result
    // may also be an error code, as for text that is no number.
    struct
    {
        const char* what;
        VARIANT left;
        VARIANT right;
        LCID lcid;
        ULONG flags;
        HRESULT result;
    } cases[] = {
        {"integers", I4(1), I4(2), 1033, 0, VARCMP_LT},
        {"integer and double", I4(2), R8(1.5), 1033, 0, VARCMP_GT},
        {"decimal and currency", Dec(15, 1), Cy(15000), 1033, 0, VARCMP_EQ},
        {"beyond double precision", I8((1LL << 53) + 1), I8(1LL << 53), 1033, 0, VARCMP_GT},
        {"null", Null(), I4(1), 1033, 0, VARCMP_NULL},
        {"empty is zero", Empty(), I4(0), 1033, 0, VARCMP_EQ},
        {"text", Str(u"abc"), Str(u"abd"), 1033, 0, VARCMP_LT},
        {"case ignored", Str(u"ABC"), Str(u"abc"), 1033, 1, VARCMP_EQ},
        {"letters before case", Str(u"a"), Str(u"B"), 1033, 0, VARCMP_LT},
        {"lower case first", Str(u"abc"), Str(u"ABC"), 1033, 0, VARCMP_LT},
        {"case counts", Str(u"ABC"), Str(u"abc"), 1033, 0, VARCMP_GT},
        {"umlaut sorts with its letter", Str(u"\u00e4rger"), Str(u"bach"), 1031, 0, VARCMP_LT},
        {"accents ignored", Str(u"caf\u00e9"), Str(u"cafe"), 1033, 2, VARCMP_EQ},
        {"null BSTR is empty", Make(VT_BSTR), Str(u"a"), 1033, 0, VARCMP_LT},
        {"empty is empty text", Empty(), Str(u""), 1033, 0, VARCMP_EQ},
        {"text read as number", Str(u"10"), I4(9), 1033, 0, VARCMP_GT},
        {"German number text", Str(u"1,5"), R8(1.5), 1031, 0, VARCMP_EQ},
        {"text that is no number", Str(u"x"), I4(9), 1033, 0, DISP_E_TYPEMISMATCH},
        {"bool", Bool(true), I4(-1), 1033, 0, VARCMP_EQ},
    };
    // Taken by reference, so that clearing frees the strings held in the table and not those of a
    // bitwise copy.
    for (auto& c : cases) {
        EXPECT_EQ(c.result, VarCmp(&c.left, &c.right, c.lcid, c.flags)) << c.what;
        VariantClear(&c.left);
        VariantClear(&c.right);
    }
}

TEST(Variant, DecimalAndTextHelpers)
{
    // 100 / 10^2 and 1 / 10^0 are both 1: decimals compare by value, not by mantissa and scale.
    // With the sign set below, it is 1 against -1.
    DECIMAL a = Dec(100, 2).decVal;
    DECIMAL b = Dec(1, 0).decVal;
    EXPECT_EQ(VARCMP_EQ, VarDecCmp(&a, &b));
    b.sign = DECIMAL_NEG;
    EXPECT_EQ(VARCMP_GT, VarDecCmp(&a, &b));

    BSTR left = SysAllocString(u"ab");
    BSTR joined = nullptr;
    // A null BSTR counts as empty text, so the result is a new copy of the left side.
    ASSERT_EQ(S_OK, VarBstrCat(left, nullptr, &joined));
    EXPECT_EQ("ab", Narrow(joined));
    SysFreeString(joined);
    SysFreeString(left);

    LONG value = 0;
    EXPECT_EQ(S_OK, VarI4FromStr(u"-17", 1033, 0, &value));
    EXPECT_EQ(-17, value);
    BSTR text = nullptr;
    // Without VAR_LOCALBOOL the word stays English even for the German locale; with it, the
    // locale's own word is used.
    ASSERT_EQ(S_OK, VarBstrFromBool(VARIANT_TRUE, 1031, 0, &text));
    EXPECT_EQ("True", Narrow(text));
    SysFreeString(text);
    ASSERT_EQ(S_OK, VarBstrFromBool(VARIANT_FALSE, 1031, VAR_LOCALBOOL, &text));
    EXPECT_EQ("Falsch", Narrow(text));
    SysFreeString(text);
}

} // namespace
