/*
 * Drives dynamic objects through the raw IDispatch and IUnknown calls a script engine would make,
 * and checks ids, name lookup, type information and identity. Most tests use the shared Counter,
 * whose list of calls shows which member was reached; the last one uses an object without an
 * Invoke override. Output arguments are often preset to odd values so that a check can tell
 * "written" from "left alone".
 */
#include "Actwell_DynamicObject.h"
#include "Actwell_TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ActwellTest;
using Actwell::DynamicObject;
using ActwellTest::Counter;

DISPID IdOf(IDispatch* object, const char16_t* name)
{
    // The preset makes a failed lookup return DISPID_UNKNOWN instead of a stray number. EXPECT is
    // used because ASSERT cannot leave a function that returns a value.
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    EXPECT_EQ(S_OK, object->GetIDsOfNames(IID_NULL, names, 1, 0, &id)) << Narrow(name);
    return id;
}

TEST(DynamicObject, MembersGetIdsInDeclarationOrderAndUnknownIdsAreNotFound)
{
    const Holdwell::CoPtr<Counter> counter = Actwell::MakeDynamicObject<Counter>();
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    struct Case
    {
        DISPID id;
        HRESULT expected;
        const char* reached;
    };
    // Ids start at 1. Count takes both 1 and 2, Add gets 3, and 0 and 4 mark the two ends just
    // outside the range.
    for (const Case& c : {Case{1, S_OK, "Count"}, Case{2, S_OK, "Count"}, Case{3, S_OK, "Add"},
                          Case{4, DISP_E_MEMBERNOTFOUND, nullptr}, Case{0, DISP_E_MEMBERNOTFOUND, nullptr}}) {
        counter->calls.clear();
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(c.expected,
                  counter->Invoke(c.id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr))
            << c.id;
        EXPECT_EQ(c.reached ? std::vector<std::string>{c.reached} : std::vector<std::string>{},
                  counter->calls)
            << c.id;
    }
    counter->calls.clear();
    // Invoke demands IID_NULL as its interface argument; the empty call list shows that the
    // refusal comes before the member runs.
    EXPECT_EQ(DISP_E_UNKNOWNINTERFACE,
              counter->Invoke(1, IID_IDispatch, 0, DISPATCH_PROPERTYGET, &none, nullptr, nullptr, nullptr));
    EXPECT_TRUE(counter->calls.empty());
}

TEST(DynamicObject, NamesResolveIgnoringCaseButTheTableIsCaseSensitive)
{
    const Holdwell::CoPtr<Counter> counter = Actwell::MakeDynamicObject<Counter>();
    EXPECT_EQ(3, IdOf(counter.Get(), u"add"));
    const DISPID count = IdOf(counter.Get(), u"COUNT");
    // Both ids belong to Count, so either is a correct answer.
    EXPECT_TRUE(count == 1 || count == 2) << count;

    // Starts at 0 so that the later DISPID_UNKNOWN proves the failed lookup wrote it.
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"Remove")};
    EXPECT_EQ(DISP_E_UNKNOWNNAME, counter->GetIDsOfNames(IID_NULL, names, 1, 0, &id));
    EXPECT_EQ(DISPID_UNKNOWN, id);
    EXPECT_EQ(DISP_E_UNKNOWNINTERFACE, counter->GetIDsOfNames(IID_IDispatch, names, 1, 0, &id));

    // GetIDsOfNames found "add" above, but AddMethodParameter compares exactly and knows only
    // "Add".
    EXPECT_EQ("Method add not found",
              RaisedText([&] { counter->AddMethodParameter(u"add", u"value", VT_I4); }));
}

TEST(DynamicObject, TypeInfoIndexIdentityAndEmpty)
{
    const Holdwell::CoPtr<Counter> counter = Actwell::MakeDynamicObject<Counter>();
    UINT count = 0;
    EXPECT_EQ(S_OK, counter->GetTypeInfoCount(&count));
    EXPECT_EQ(1u, count);
    // A non-null dummy pointer, never dereferenced, shows that the failing call sets its output to
    // null.
    ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
    EXPECT_EQ(DISP_E_BADINDEX, counter->GetTypeInfo(1, 0, &info));
    EXPECT_EQ(nullptr, info);
    ASSERT_EQ(S_OK, counter->GetTypeInfo(0, 0, &info));
    ASSERT_NE(nullptr, info);
    info->Release();

    void* asDispatch = nullptr;
    void* asOwn = nullptr;
    ASSERT_EQ(S_OK, counter->QueryInterface(IID_IDispatch, &asDispatch));
    ASSERT_EQ(S_OK, counter->QueryInterface(uuidT<DynamicObject>::uuid(), &asOwn));
    // Both interfaces must lead to the same object. The void pointer is cast to DynamicObject
    // first, since that is the type it was handed out as.
    EXPECT_EQ(static_cast<IDispatch*>(static_cast<DynamicObject*>(asOwn)), asDispatch);
    static_cast<IDispatch*>(asDispatch)->Release();
    static_cast<DynamicObject*>(asOwn)->Release();
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, counter->QueryInterface(IID_ITypeInfo, &other));
    EXPECT_EQ(nullptr, other);

    // Empty drops the type information, so index 0 still succeeds but yields null. After a new
    // member and Init, numbering starts again at 1.
    counter->Empty();
    ASSERT_EQ(S_OK, counter->GetTypeInfo(0, 0, &info));
    EXPECT_EQ(nullptr, info);
    counter->AddMethod(u"Again", DISPATCH_METHOD);
    ASSERT_EQ(S_OK, counter->Init());
    EXPECT_EQ(1, IdOf(counter.Get(), u"again"));
}

TEST(DynamicObject, BaseObjectAnswersKnownIdsWithoutTouchingTheResult)
{
    // Does not override vInvoke, so a known id ends in the base implementation.
    struct Plain : DynamicObject
    {
        Plain()
        {
            AddMethod(u"Run", DISPATCH_METHOD);
            Init();
        }
    };
    const Holdwell::CoPtr<Plain> plain = Actwell::MakeDynamicObject<Plain>();
    VARIANT result;
    // A recognisable value, VT_I2 with 7, that must survive the call unchanged.
    result.vt = VT_I2;
    result.iVal = 7;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(S_OK, plain->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr));
    EXPECT_EQ(VT_I2, result.vt);
    EXPECT_EQ(7, result.iVal);
}

} // namespace
