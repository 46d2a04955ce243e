// Dispatch objects described at run time: names resolve ignoring case and calls
// go through the virtual table with converted arguments.
#include "variant_values.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace oleaut_test;

// Slots 0-2 IUnknown, 3-6 IDispatch, then these in order from 7.
struct ICalc : IDispatch
{
    // The declaration order fixes the slot numbers in Methods: Add is 7, Echo is 13. Inserting,
    // moving or removing a virtual function here shifts the later slots, and Invoke would then
    // call the wrong function unless the table changes with it.
    virtual LONG Add(LONG a, LONG b) = 0;
    virtual double Scale(double x, SHORT factor) = 0;
    virtual HRESULT Fail(BSTR text) = 0;
    virtual void PutName(BSTR name) = 0;
    virtual BSTR GetName() = 0;
    virtual void Out(LONG* result) = 0;
    virtual VARIANT Echo(VARIANT value) = 0;
};

// The types listed in these tables must agree with the C++ signatures above. Arguments are
// converted to the listed type and passed on through the virtual table, and the compiler cannot
// check one against the other.
PARAMDATA AddParams[] = {{const_cast<OLECHAR*>(u"a"), VT_I4}, {const_cast<OLECHAR*>(u"b"), VT_I4}};
PARAMDATA ScaleParams[] = {{const_cast<OLECHAR*>(u"x"), VT_R8}, {const_cast<OLECHAR*>(u"factor"), VT_I2}};
PARAMDATA TextParam[] = {{const_cast<OLECHAR*>(u"text"), VT_BSTR}};
PARAMDATA OutParam[] = {{const_cast<OLECHAR*>(u"result"), VT_BYREF | VT_I4}};
PARAMDATA VariantParam[] = {{const_cast<OLECHAR*>(u"value"), VT_VARIANT}};

// Each row gives name, parameters, dispatch id, slot, calling convention, parameter count, kind of
// call and return type. "Name" has two rows under id 4; the kind of call picks slot 10 to put and
// slot 11 to get.
METHODDATA Methods[] = {
    {const_cast<OLECHAR*>(u"Add"), AddParams, 1, 7, CC_CDECL, 2, DISPATCH_METHOD, VT_I4},
    {const_cast<OLECHAR*>(u"Scale"), ScaleParams, 2, 8, CC_CDECL, 2, DISPATCH_METHOD, VT_R8},
    {const_cast<OLECHAR*>(u"Fail"), TextParam, 3, 9, CC_CDECL, 1, DISPATCH_METHOD, VT_HRESULT},
    {const_cast<OLECHAR*>(u"Name"), TextParam, 4, 10, CC_CDECL, 1, DISPATCH_PROPERTYPUT, VT_VOID},
    {const_cast<OLECHAR*>(u"Name"), nullptr, 4, 11, CC_CDECL, 0, DISPATCH_PROPERTYGET, VT_BSTR},
    {const_cast<OLECHAR*>(u"Out"), OutParam, 5, 12, CC_CDECL, 1, DISPATCH_METHOD, VT_VOID},
    {const_cast<OLECHAR*>(u"Echo"), VariantParam, 6, 13, CC_CDECL, 1, DISPATCH_METHOD, VT_VARIANT},
};

// A dispatch object that leaves name lookup and calls to the type information built from Methods,
// so the tests reach the functions above only by id and slot. It lives on a test's stack and is
// not governed by its reference count.
class Calc final : public ICalc
{
public:
    Calc()
    {
        INTERFACEDATA data = {Methods, sizeof Methods / sizeof Methods[0]};
        EXPECT_EQ(S_OK, CreateDispTypeInfo(&data, 1033, &m_typeInfo));
    }
    ~Calc()
    {
        m_typeInfo->Release();
        SysFreeString(m_name);
    }

    // Answers every interface id with the object itself and counts nothing, which fits the fixed
    // counts below.
    HRESULT QueryInterface(REFIID, void** out) override
    {
        *out = this;
        return S_OK;
    }
    // The counts are constants because the object goes when its scope ends; Release must not
    // delete it.
    std::uint32_t AddRef() override { return 2; }
    std::uint32_t Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        *count = 1;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** out) override
    {
        // The caller gets a reference of its own and has to release it; the member's reference
        // lasts until the destructor.
        m_typeInfo->AddRef();
        *out = m_typeInfo;
        return S_OK;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        return DispGetIDsOfNames(m_typeInfo, names, count, ids);
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                   UINT* argErr) override
    {
        // Slot numbers index the virtual table of ICalc, so the pointer handed over as an untyped
        // instance must be an ICalc pointer.
        return DispInvoke(static_cast<ICalc*>(this), m_typeInfo, id, flags, params, result, excep, argErr);
    }

    LONG Add(LONG a, LONG b) override { return a + b; }
    double Scale(double x, SHORT factor) override { return x * factor; }
    // Reports failure the Automation way: it leaves an error object for the current thread and
    // returns a failing HRESULT, from which Invoke builds the EXCEPINFO.
    HRESULT Fail(BSTR text) override
    {
        ICreateErrorInfo* create = nullptr;
        CreateErrorInfo(&create);
        create->SetDescription(text);
        create->SetSource(const_cast<OLECHAR*>(u"Calc"));
        IErrorInfo* info = nullptr;
        create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
        SetErrorInfo(0, info);
        // SetErrorInfo keeps its own reference, so both local ones can go and the error object
        // lives on until it is fetched.
        info->Release();
        create->Release();
        return E_FAIL;
    }
    // The argument still belongs to the caller, so its characters are copied; the reallocation
    // also disposes of the previous name.
    void PutName(BSTR name) override { SysReAllocStringLen(&m_name, name, SysStringLen(name)); }
    // Returns a new string because the caller takes ownership of the result; returning m_name
    // itself would have it freed twice.
    BSTR GetName() override { return SysAllocStringLen(m_name, SysStringLen(m_name)); }
    void Out(LONG* result) override { *result = 7; }
    VARIANT Echo(VARIANT value) override
    {
        // The parameter is a bitwise copy whose string still belongs to the caller. Returning it
        // directly would leave two owners of one BSTR, hence the deep copy.
        VARIANT copy;
        VariantInit(&copy);
        VariantCopy(&copy, &value);
        return copy;
    }

private:
    ITypeInfo* m_typeInfo = nullptr;
    BSTR m_name = nullptr;
};

DISPID IdOf(IDispatch& object, const char16_t* name)
{
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = 0;
    EXPECT_EQ(S_OK, object.GetIDsOfNames(IID_NULL, names, 1, 1033, &id));
    return id;
}

TEST(TypeInfo, NamesResolveIgnoringCase)
{
    Calc calc;
    EXPECT_EQ(1, IdOf(calc, u"add"));
    EXPECT_EQ(1, IdOf(calc, u"ADD"));
    EXPECT_EQ(4, IdOf(calc, u"nAmE"));

    // The first name is the member and the others are its parameters, whose ids are their
    // positions from 0: "Factor" is Scale's second parameter, so 1.
    LPOLESTR withParams[] = {const_cast<LPOLESTR>(u"SCALE"), const_cast<LPOLESTR>(u"Factor"),
                             const_cast<LPOLESTR>(u"nope")};
    DISPID ids[3];
    // One unknown name fails the call, yet the names that were found still get their ids.
    EXPECT_EQ(DISP_E_UNKNOWNNAME, calc.GetIDsOfNames(IID_NULL, withParams, 3, 1033, ids));
    EXPECT_EQ(2, ids[0]);
    EXPECT_EQ(1, ids[1]);
    EXPECT_EQ(DISPID_UNKNOWN, ids[2]);

    LPOLESTR unknown[] = {const_cast<LPOLESTR>(u"Subtract")};
    EXPECT_EQ(DISP_E_UNKNOWNNAME, calc.GetIDsOfNames(IID_NULL, unknown, 1, 1033, ids));
    EXPECT_EQ(DISPID_UNKNOWN, ids[0]);
}

// Case is folded character by character beyond ASCII as well (simple folding, no
// linguistic rules: "ß" is not "SS").
TEST(TypeInfo, NamesIgnoreCaseBeyondAscii)
{
    PARAMDATA params[] = {{const_cast<OLECHAR*>(u"Größe"), VT_I4}};
    // Slot 0 does no harm here, because this description is only used to look up names and nothing
    // is invoked through it.
    METHODDATA methods[] = {
        {const_cast<OLECHAR*>(u"Länge"), params, 21, 0, CC_CDECL, 1, DISPATCH_METHOD, VT_I4}};
    INTERFACEDATA data = {methods, 1};
    ITypeInfo* info = nullptr;
    ASSERT_EQ(S_OK, CreateDispTypeInfo(&data, 1033, &info));
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"LÄNGE"), const_cast<LPOLESTR>(u"gRÖße")};
    DISPID ids[2] = {};
    EXPECT_EQ(S_OK, DispGetIDsOfNames(info, names, 2, ids));
    EXPECT_EQ(21, ids[0]);
    EXPECT_EQ(0, ids[1]);
    // "GRÖSSE" has six characters and "Größe" five, so a comparison character by character cannot
    // match them.
    LPOLESTR folded[] = {const_cast<LPOLESTR>(u"Länge"), const_cast<LPOLESTR>(u"GRÖSSE")};
    EXPECT_EQ(DISP_E_UNKNOWNNAME, DispGetIDsOfNames(info, folded, 2, ids));
    info->Release();
}

TEST(TypeInfo, InvokeCallsThroughWithConvertedArguments)
{
    Calc calc;
    // Add("40", 2): arguments last first; the text converts to the declared VT_I4.
    VARIANT args[] = {I4(2), Str(u"40")};
    DISPPARAMS params = {args, nullptr, 2, 0};
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(S_OK, calc.Invoke(1, IID_NULL, 1033, DISPATCH_METHOD, &params, &result, nullptr, nullptr));
    EXPECT_EQ("3:42", Describe(result));

    // Scale(x:=1.5, factor:=4) by name, in any order.
    VARIANT named[] = {I4(4), R8(1.5)};
    // Each id names the parameter for the argument at the same index: 4 goes to parameter 1 and
    // 1.5 to parameter 0. The 4 is converted to the declared VT_I2, and 1.5 * 4 gives 6.
    DISPID names[] = {1, 0};
    DISPPARAMS byName = {named, names, 2, 2};
    ASSERT_EQ(S_OK, calc.Invoke(2, IID_NULL, 1033, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &byName, &result,
                                nullptr, nullptr));
    EXPECT_EQ("5:6", Describe(result));

    // A property: put, then get, under one id.
    VARIANT value = Str(u"calc");
    // The new value of a property is passed as a named argument with this reserved id, which is
    // why the count of named arguments is 1.
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS putParams = {&value, &put, 1, 1};
    ASSERT_EQ(S_OK,
              calc.Invoke(4, IID_NULL, 1033, DISPATCH_PROPERTYPUT, &putParams, nullptr, nullptr, nullptr));
    // The getter takes no arguments, and a null DISPPARAMS is accepted for that.
    ASSERT_EQ(S_OK, calc.Invoke(4, IID_NULL, 1033, DISPATCH_PROPERTYGET, nullptr, &result, nullptr, nullptr));
    EXPECT_EQ("8:\"calc\"", Describe(result));
    VariantClear(&result);

    // An out parameter through a reference to the caller's value.
    LONG out = 0;
    // The type equals the declared VT_BYREF | VT_I4, so the pointer goes through unconverted and
    // Out writes straight into `out`.
    VARIANT ref = Make(VT_BYREF | VT_I4);
    ref.plVal = &out;
    DISPPARAMS outParams = {&ref, nullptr, 1, 0};
    ASSERT_EQ(S_OK, calc.Invoke(5, IID_NULL, 1033, DISPATCH_METHOD, &outParams, nullptr, nullptr, nullptr));
    EXPECT_EQ(7, out);

    // VARIANTs pass and return by value.
    DISPPARAMS echoParams = {&args[1], nullptr, 1, 0};
    ASSERT_EQ(S_OK, calc.Invoke(6, IID_NULL, 1033, DISPATCH_METHOD, &echoParams, &result, nullptr, nullptr));
    EXPECT_EQ("8:\"40\"", Describe(result));
    VariantClear(&result);
    VariantClear(&value);
    VariantClear(&args[1]);
}

TEST(TypeInfo, InvokeReportsWhatIsWrongWithACall)
{
    Calc calc;
    VARIANT args[] = {I4(2), Str(u"forty")};
    DISPPARAMS params = {args, nullptr, 2, 0};
    // Starts at a value no argument index here can have, so the check shows that Invoke wrote it.
    UINT argErr = 99;
    EXPECT_EQ(DISP_E_TYPEMISMATCH,
              calc.Invoke(1, IID_NULL, 1033, DISPATCH_METHOD, &params, nullptr, nullptr, &argErr));
    EXPECT_EQ(1u, argErr); // the first argument, last in DISPPARAMS

    DISPPARAMS one = {args, nullptr, 1, 0};
    EXPECT_EQ(DISP_E_BADPARAMCOUNT,
              calc.Invoke(1, IID_NULL, 1033, DISPATCH_METHOD, &one, nullptr, nullptr, nullptr));
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND,
              calc.Invoke(99, IID_NULL, 1033, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr));
    // Id 1 exists, but only as a method; the id and the kind of call must both match.
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND,
              calc.Invoke(1, IID_NULL, 1033, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr));
    // Add's parameters have ids 0 and 1, so 5 names neither.
    DISPID badName = 5;
    DISPPARAMS named = {args, &badName, 1, 1};
    EXPECT_EQ(DISP_E_PARAMNOTFOUND,
              calc.Invoke(1, IID_NULL, 1033, DISPATCH_METHOD, &named, nullptr, nullptr, &argErr));

    // A failing HRESULT becomes an exception described by the error information.
    VARIANT text = Str(u"went wrong");
    DISPPARAMS failParams = {&text, nullptr, 1, 0};
    // Passed in uninitialised: the frees below rely on Invoke setting all three strings, even the
    // help file, which Fail does not provide.
    EXCEPINFO excep;
    EXPECT_EQ(DISP_E_EXCEPTION,
              calc.Invoke(3, IID_NULL, 1033, DISPATCH_METHOD, &failParams, nullptr, &excep, nullptr));
    EXPECT_EQ(E_FAIL, excep.scode);
    EXPECT_EQ("went wrong", Narrow(excep.bstrDescription));
    EXPECT_EQ("Calc", Narrow(excep.bstrSource));
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrHelpFile);
    IErrorInfo* left = nullptr;
    EXPECT_EQ(S_FALSE, GetErrorInfo(0, &left)); // consumed by Invoke
    VariantClear(&text);
    VariantClear(&args[1]);
}

TEST(TypeInfo, DescribesItsMembers)
{
    Calc calc;
    ITypeInfo* info = nullptr;
    ASSERT_EQ(S_OK, calc.GetTypeInfo(0, 1033, &info));
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(S_OK, info->GetTypeAttr(&attr));
    // The two rows for "Name" count separately, giving 7 functions. With the 7 slots of IUnknown
    // and IDispatch before them, the table has 14 entries.
    EXPECT_EQ(7, attr->cFuncs);
    EXPECT_EQ(14 * sizeof(void*), attr->cbSizeVft);
    info->ReleaseTypeAttr(attr);
    FUNCDESC* desc = nullptr;
    // The index is the row in Methods, counted from 0, not the dispatch id: row 1 is Scale, whose
    // id is 2. Row 7 below is one past the end.
    ASSERT_EQ(S_OK, info->GetFuncDesc(1, &desc));
    EXPECT_EQ(2, desc->memid);
    EXPECT_EQ(2, desc->cParams);
    EXPECT_EQ(VT_I2, desc->lprgelemdescParam[1].tdesc.vt);
    EXPECT_EQ(VT_R8, desc->elemdescFunc.tdesc.vt);
    info->ReleaseFuncDesc(desc);
    EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, info->GetFuncDesc(7, &desc));
    BSTR names[3];
    UINT count = 0;
    // Here the 2 is a dispatch id. The member's own name comes first and its two parameters
    // follow, so three strings come back, each for the caller to free.
    ASSERT_EQ(S_OK, info->GetNames(2, names, 3, &count));
    ASSERT_EQ(3u, count);
    EXPECT_EQ("Scale", Narrow(names[0]));
    EXPECT_EQ("factor", Narrow(names[2]));
    for (UINT i = 0; i < count; ++i)
        SysFreeString(names[i]);
    info->Release();
}

TEST(TypeInfo, DispGetParamTakesPositionsInSourceOrder)
{
    VARIANT args[] = {Str(u"second"), I4(1)};
    DISPPARAMS params = {args, nullptr, 2, 0};
    VARIANT out;
    // Position 0 is the first argument as written in a call, which is last in the array: I4(1),
    // converted to the text "1".
    ASSERT_EQ(S_OK, DispGetParam(&params, 0, VT_BSTR, &out, nullptr));
    EXPECT_EQ("8:\"1\"", Describe(out));
    VariantClear(&out);
    UINT argErr = 0;
    EXPECT_EQ(DISP_E_TYPEMISMATCH, DispGetParam(&params, 1, VT_I4, &out, &argErr));
    // The error index counts in array order instead: position 1 is "second", stored at args[0].
    EXPECT_EQ(0u, argErr);
    EXPECT_EQ(DISP_E_PARAMNOTFOUND, DispGetParam(&params, 2, VT_I4, &out, nullptr));
    VariantClear(&args[0]);
}

} // namespace
