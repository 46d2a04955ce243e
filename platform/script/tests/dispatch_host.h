// An automation object for the host-object tests, built the way the system's own
// objects are: type information from CreateDispTypeInfo (names resolve ignoring
// case), and an Invoke that checks the call flags itself and records them.
#pragma once

#include "com_object.h"
#include "platform/dispatch.h"
#include "platform/errorinfo.h"

#include <atomic>
#include <string>
#include <vector>

namespace platform::script::test {

// The enumerator a host collection gives for For Each: the numbers 1 to 3.
class CountingEnum final : public UnknownImpl<IEnumVARIANT>
{
public:
    HRESULT QueryInterface(REFIID iid, void** out) override { return Answer(iid, out, {&IID_IEnumVARIANT}); }
    HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) override
    {
        ULONG n = 0;
        for (; n < count && m_next <= 3; ++n, ++m_next) {
            items[n].vt = VT_I4;
            items[n].lVal = m_next;
        }
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override
    {
        m_next += static_cast<LONG>(count);
        return m_next <= 4 ? S_OK : S_FALSE;
    }
    HRESULT Reset() override
    {
        m_next = 1;
        return S_OK;
    }
    HRESULT Clone(IEnumVARIANT** copy) override
    {
        auto* e = new CountingEnum;
        e->m_next = m_next;
        *copy = e;
        return S_OK;
    }

private:
    LONG m_next = 1;
};

class DispatchHost final : public IDispatch
{
public:
    enum : DISPID
    {
        kItem = DISPID_VALUE,
        kName = 1,
        kCount,
        kAdd,
        kTouch,
        kGetValues,
        kFail,
        kLastFlags,
        kChild,
        kIsSame,
        kCallBack,
        kNewEnum = DISPID_NEWENUM,
    };

    std::u16string name = u"host";
    WORD lastFlags = 0;
    DISPID lastId = DISPID_UNKNOWN;
    UINT lastNamedArgs = 0;
    int touches = 0;
    IDispatch* child = nullptr;

    static DispatchHost* Create() { return new DispatchHost; }

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return ++m_refs; }
    std::uint32_t Release() override
    {
        std::uint32_t r = --m_refs;
        if (r == 0)
            delete this;
        return r;
    }
    std::uint32_t Refs() const { return m_refs; }

    HRESULT GetTypeInfoCount(UINT* count) override
    {
        *count = 1;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** ti) override
    {
        *ti = nullptr;
        if (index != 0)
            return DISP_E_BADINDEX;
        m_typeInfo->AddRef();
        *ti = m_typeInfo;
        return S_OK;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        return DispGetIDsOfNames(m_typeInfo, names, count, ids);
    }

    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* result, EXCEPINFO* info,
                   UINT*) override
    {
        if (id != kLastFlags) {
            lastFlags = flags;
            lastId = id;
            lastNamedArgs = p->cNamedArgs;
        }
        bool get = flags & DISPATCH_PROPERTYGET, method = flags & DISPATCH_METHOD;
        bool put = flags & DISPATCH_PROPERTYPUT, putRef = flags & DISPATCH_PROPERTYPUTREF;
        auto arg = [&](UINT i) -> VARIANT& { return p->rgvarg[p->cArgs - 1 - i]; };
        auto needArgs = [&](UINT n) { return p->cArgs == n; };
        switch (id) {
        case kItem: {
            if (!(get || method) || !needArgs(1))
                return DISP_E_BADPARAMCOUNT;
            VARIANT index;
            VariantInit(&index);
            if (FAILED(VariantChangeType(&index, &arg(0), 0, VT_BSTR)))
                return DISP_E_TYPEMISMATCH;
            std::u16string text = u"item " + std::u16string(index.bstrVal, SysStringLen(index.bstrVal));
            VariantClear(&index);
            return Text(result, text);
        }
        case kName:
            if (put) {
                if (p->cNamedArgs != 1 || p->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
                    return DISP_E_PARAMNOTFOUND;
                VARIANT v;
                VariantInit(&v);
                if (FAILED(VariantChangeType(&v, &p->rgvarg[0], 0, VT_BSTR)))
                    return DISP_E_TYPEMISMATCH;
                name.assign(v.bstrVal, SysStringLen(v.bstrVal));
                VariantClear(&v);
                return S_OK;
            }
            if (!get)
                return DISP_E_MEMBERNOTFOUND;
            return Text(result, name);
        case kCount:
            if (!get)
                return DISP_E_MEMBERNOTFOUND;
            return Long(result, 7);
        case kLastFlags:
            if (!get)
                return DISP_E_MEMBERNOTFOUND;
            return Long(result, lastFlags);
        case kAdd: {
            if (!method)
                return DISP_E_MEMBERNOTFOUND;
            if (!needArgs(2))
                return DISP_E_BADPARAMCOUNT;
            VARIANT a, b;
            VariantInit(&a);
            VariantInit(&b);
            if (FAILED(VariantChangeType(&a, &arg(0), 0, VT_I4)) ||
                FAILED(VariantChangeType(&b, &arg(1), 0, VT_I4)))
                return DISP_E_TYPEMISMATCH;
            return Long(result, a.lVal + b.lVal);
        }
        case kTouch:
            if (!method)
                return DISP_E_MEMBERNOTFOUND;
            ++touches;
            return S_OK;
        case kGetValues: {
            if (!method)
                return DISP_E_MEMBERNOTFOUND;
            if (!needArgs(2))
                return DISP_E_BADPARAMCOUNT;
            // Out parameters: written through VT_BYREF | VT_VARIANT.
            for (UINT i = 0; i < 2; ++i)
                if (arg(i).vt != (VT_BYREF | VT_VARIANT))
                    return DISP_E_TYPEMISMATCH;
            VARIANT* first = arg(0).pvarVal;
            VARIANT* second = arg(1).pvarVal;
            VariantClear(first);
            first->vt = VT_I4;
            first->lVal = 42;
            VariantClear(second);
            second->vt = VT_BSTR;
            second->bstrVal = SysAllocString(u"out");
            return Long(result, 2);
        }
        case kFail:
            if (!method)
                return DISP_E_MEMBERNOTFOUND;
            if (info) {
                *info = EXCEPINFO{};
                info->scode = static_cast<SCODE>(0x80040201);
                info->bstrDescription = SysAllocString(u"Host failure");
                info->bstrSource = SysAllocString(u"DispatchHost");
            }
            return DISP_E_EXCEPTION;
        case kChild:
            if (putRef || put) {
                // An object, or Null/Empty for none (what JScript's null gives).
                VARIANT& v = p->rgvarg[0];
                if (v.vt != VT_DISPATCH && v.vt != VT_NULL && v.vt != VT_EMPTY)
                    return DISP_E_TYPEMISMATCH;
                if (child)
                    child->Release();
                child = v.vt == VT_DISPATCH ? v.pdispVal : nullptr;
                if (child)
                    child->AddRef();
                return S_OK;
            }
            if (!get)
                return DISP_E_MEMBERNOTFOUND;
            if (result) {
                result->vt = VT_DISPATCH;
                result->pdispVal = child;
                if (child)
                    child->AddRef();
            }
            return S_OK;
        case kIsSame: {
            if (!method || !needArgs(1))
                return DISP_E_BADPARAMCOUNT;
            VARIANT& v = arg(0);
            bool same = v.vt == VT_DISPATCH && v.pdispVal == static_cast<IDispatch*>(this);
            if (result) {
                result->vt = VT_BOOL;
                result->boolVal = same ? VARIANT_TRUE : VARIANT_FALSE;
            }
            return S_OK;
        }
        case kCallBack: {
            // Calls Ping on the object it is given, as a host calls a script's object.
            if (!method || !needArgs(1))
                return DISP_E_BADPARAMCOUNT;
            VARIANT& v = arg(0);
            if (v.vt != VT_DISPATCH || !v.pdispVal)
                return DISP_E_TYPEMISMATCH;
            std::u16string member = u"Ping";
            LPOLESTR names[1] = {member.data()};
            DISPID ping;
            HRESULT hr = v.pdispVal->GetIDsOfNames(IID_NULL, names, 1, 0, &ping);
            if (FAILED(hr))
                return hr;
            VARIANT word;
            word.vt = VT_BSTR;
            word.bstrVal = SysAllocString(u"ping");
            DISPPARAMS args{&word, nullptr, 1, 0};
            hr = v.pdispVal->Invoke(ping, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &args, result,
                                    info, nullptr);
            VariantClear(&word);
            return hr;
        }
        case kNewEnum:
            if (!(get || method) || !needArgs(0))
                return DISP_E_BADPARAMCOUNT;
            if (result) {
                result->vt = VT_UNKNOWN;
                result->punkVal = new CountingEnum;
            }
            return S_OK;
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    DispatchHost()
    {
        static PARAMDATA two[] = {{const_cast<OLECHAR*>(u"a"), VT_VARIANT},
                                  {const_cast<OLECHAR*>(u"b"), VT_VARIANT}};
        static PARAMDATA one[] = {{const_cast<OLECHAR*>(u"value"), VT_VARIANT}};
        static METHODDATA methods[] = {
            {const_cast<OLECHAR*>(u"Item"), one, kItem, 0, CC_CDECL, 1, DISPATCH_PROPERTYGET, VT_VARIANT},
            {const_cast<OLECHAR*>(u"Name"), nullptr, kName, 1, CC_CDECL, 0, DISPATCH_PROPERTYGET, VT_VARIANT},
            {const_cast<OLECHAR*>(u"Name"), one, kName, 2, CC_CDECL, 1, DISPATCH_PROPERTYPUT, VT_VOID},
            {const_cast<OLECHAR*>(u"Count"), nullptr, kCount, 3, CC_CDECL, 0, DISPATCH_PROPERTYGET,
             VT_VARIANT},
            {const_cast<OLECHAR*>(u"Add"), two, kAdd, 4, CC_CDECL, 2, DISPATCH_METHOD, VT_VARIANT},
            {const_cast<OLECHAR*>(u"Touch"), nullptr, kTouch, 5, CC_CDECL, 0, DISPATCH_METHOD, VT_VOID},
            {const_cast<OLECHAR*>(u"GetValues"), two, kGetValues, 6, CC_CDECL, 2, DISPATCH_METHOD,
             VT_VARIANT},
            {const_cast<OLECHAR*>(u"Fail"), nullptr, kFail, 7, CC_CDECL, 0, DISPATCH_METHOD, VT_VOID},
            {const_cast<OLECHAR*>(u"LastFlags"), nullptr, kLastFlags, 8, CC_CDECL, 0, DISPATCH_PROPERTYGET,
             VT_VARIANT},
            {const_cast<OLECHAR*>(u"Child"), nullptr, kChild, 9, CC_CDECL, 0, DISPATCH_PROPERTYGET,
             VT_VARIANT},
            {const_cast<OLECHAR*>(u"Child"), one, kChild, 10, CC_CDECL, 1, DISPATCH_PROPERTYPUTREF, VT_VOID},
            {const_cast<OLECHAR*>(u"IsSame"), one, kIsSame, 11, CC_CDECL, 1, DISPATCH_METHOD, VT_VARIANT},
            {const_cast<OLECHAR*>(u"CallBack"), one, kCallBack, 12, CC_CDECL, 1, DISPATCH_METHOD, VT_VARIANT},
            {const_cast<OLECHAR*>(u"_NewEnum"), nullptr, kNewEnum, 13, CC_CDECL, 0, DISPATCH_PROPERTYGET,
             VT_UNKNOWN},
        };
        INTERFACEDATA data{methods, static_cast<UINT>(std::size(methods))};
        CreateDispTypeInfo(&data, 0, &m_typeInfo);
    }
    ~DispatchHost()
    {
        if (child)
            child->Release();
        m_typeInfo->Release();
    }

    static HRESULT Text(VARIANT* result, std::u16string_view text)
    {
        if (result) {
            result->vt = VT_BSTR;
            result->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        }
        return S_OK;
    }
    static HRESULT Long(VARIANT* result, LONG v)
    {
        if (result) {
            result->vt = VT_I4;
            result->lVal = v;
        }
        return S_OK;
    }

    std::atomic<std::uint32_t> m_refs{1};
    ITypeInfo* m_typeInfo = nullptr;
};

} // namespace platform::script::test
