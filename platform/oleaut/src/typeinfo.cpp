// Type information built at run time from INTERFACEDATA, and the dispatch
// helpers that work through it.
#include "platform/dispatch.h"
#include "platform/errorinfo.h"

#include "coerce.h"
#include "refcount.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

using platform::oleaut::EqualIgnoringCase;
using platform::oleaut::RefCount;

namespace {

// A declared parameter. The name is empty when the description gave none; the type may include
// VT_BYREF, which decides how Invoke passes the argument.
struct Param
{
    std::u16string name;
    VARTYPE vt;
};

// One callable method. A property's get and put are separate entries that can share name and id,
// told apart by flags. vtableIndex counts slots, not bytes.
struct Member
{
    std::u16string name;
    DISPID id;
    UINT vtableIndex;
    CALLCONV cc;
    WORD flags;
    VARTYPE returnType;
    std::vector<Param> params;
};

// A null candidate matches nothing, so callers may pass names from a client's array unchecked.
bool NameIs(const std::u16string& name, LPCOLESTR candidate)
{
    return candidate && EqualIgnoringCase(name, candidate);
}

// A null `out` means the caller does not want the string and counts as success.
HRESULT Copy(const std::u16string& text, BSTR* out)
{
    if (!out)
        return S_OK;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Fills EXCEPINFO from a failure code and the thread's error information.
void FillException(HRESULT failure, EXCEPINFO* info)
{
    IErrorInfo* error = nullptr;
    // Fetching takes the error object off the thread, so this happens even when `info` is null; a
    // stale error could otherwise be blamed on a later call.
    GetErrorInfo(0, &error);
    if (info) {
        std::memset(info, 0, sizeof *info);
        info->scode = failure;
        if (error) {
            // These strings now belong to the caller of Invoke, who frees them.
            error->GetSource(&info->bstrSource);
            error->GetDescription(&info->bstrDescription);
            error->GetHelpFile(&info->bstrHelpFile);
            error->GetHelpContext(&info->dwHelpContext);
        }
    }
    if (error)
        error->Release();
}

// Converted arguments of one call, released on every path.
class Arguments
{
public:
    // The vectors get their full size here and never grow, so pointers to the values stay valid
    // until the call is over.
    explicit Arguments(std::size_t count) : m_values(count), m_types(count), m_pointers(count)
    {
        for (VARIANT& v : m_values)
            VariantInit(&v);
    }
    ~Arguments()
    {
        // Frees converted strings and references. A VARIANT marked VT_BYREF owns nothing, so the
        // caller's variable behind it stays untouched.
        for (VARIANT& v : m_values)
            VariantClear(&v);
    }
    VARIANT& Value(std::size_t i) { return m_values[i]; }
    VARTYPE* Types() { return m_types.data(); }
    VARIANTARG** Pointers() { return m_pointers.data(); }
    // `value` may point into this object or at the caller's own VARIANT; only the former is
    // cleared afterwards.
    void Set(std::size_t i, VARTYPE vt, VARIANT* value)
    {
        m_types[i] = vt;
        m_pointers[i] = value;
    }

private:
    std::vector<VARIANT> m_values;
    std::vector<VARTYPE> m_types;
    std::vector<VARIANTARG*> m_pointers;
};

// Describes an interface and calls its methods through the vtable. The member list does not change
// after construction, which is why Find can hand out pointers into it.
class TypeInfo final : public ITypeInfo
{
public:
    TypeInfo(std::vector<Member> members, LCID lcid) : m_members(std::move(members)), m_lcid(lcid) {}

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_ITypeInfo) {
            *object = static_cast<ITypeInfo*>(this);
            m_refs.AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return m_refs.AddRef(); }
    std::uint32_t Release() override { return m_refs.Release(this); }

    // The caller owns the block and returns it through ReleaseTypeAttr.
    HRESULT GetTypeAttr(TYPEATTR** attr) override
    {
        if (!attr)
            return E_INVALIDARG;
        *attr = static_cast<TYPEATTR*>(std::calloc(1, sizeof(TYPEATTR)));
        if (!*attr)
            return E_OUTOFMEMORY;
        TYPEATTR& a = **attr;
        a.lcid = m_lcid;
        a.memidConstructor = MEMBERID_NIL;
        a.memidDestructor = MEMBERID_NIL;
        a.typekind = TKIND_INTERFACE;
        a.cFuncs = static_cast<WORD>(m_members.size());
        // The table size follows from the highest slot in use, not from the number of members:
        // slots 3 and 7 give 8 entries, or 64 bytes with 8-byte pointers.
        UINT slots = 0;
        for (const Member& m : m_members)
            if (m.vtableIndex + 1 > slots)
                slots = m.vtableIndex + 1;
        a.cbSizeVft = static_cast<WORD>(slots * sizeof(void*));
        a.cbAlignment = alignof(void*);
        return S_OK;
    }

    HRESULT GetFuncDesc(UINT index, FUNCDESC** desc) override
    {
        if (!desc)
            return E_INVALIDARG;
        *desc = nullptr;
        if (index >= m_members.size())
            return TYPE_E_ELEMENTNOTFOUND;
        const Member& m = m_members[index];
        // One block: the FUNCDESC, then its parameter descriptions.
        const std::size_t size = sizeof(FUNCDESC) + m.params.size() * sizeof(ELEMDESC);
        FUNCDESC* d = static_cast<FUNCDESC*>(std::calloc(1, size));
        if (!d)
            return E_OUTOFMEMORY;
        d->memid = m.id;
        d->funckind = FUNC_PUREVIRTUAL;
        // The member's flags use the same bit values as INVOKEKIND, so a cast is enough.
        d->invkind = static_cast<INVOKEKIND>(m.flags);
        d->callconv = m.cc;
        d->cParams = static_cast<SHORT>(m.params.size());
        // A byte offset, unlike the slot index it comes from: slot 5 becomes 40 with 8-byte
        // pointers.
        d->oVft = static_cast<SHORT>(m.vtableIndex * sizeof(void*));
        d->elemdescFunc.tdesc.vt = m.returnType;
        if (!m.params.empty()) {
            // The parameter array starts right behind the FUNCDESC in the same block, so the
            // single free in ReleaseFuncDesc releases both.
            d->lprgelemdescParam = reinterpret_cast<ELEMDESC*>(d + 1);
            for (std::size_t i = 0; i < m.params.size(); ++i)
                d->lprgelemdescParam[i].tdesc.vt = m.params[i].vt;
        }
        *desc = d;
        return S_OK;
    }

    // Returns the member's name followed by its parameter names in declared order, cut off at
    // maxNames. If several members share the id, the first one supplies the names.
    HRESULT GetNames(MEMBERID id, BSTR* names, UINT maxNames, UINT* count) override
    {
        if (!names || !count)
            return E_INVALIDARG;
        *count = 0;
        const Member* m = Find(id, 0);
        if (!m)
            return TYPE_E_ELEMENTNOTFOUND;
        UINT n = 0;
        if (n < maxNames && FAILED(Copy(m->name, &names[n++])))
            return E_OUTOFMEMORY;
        for (const Param& p : m->params) {
            if (n >= maxNames)
                break;
            if (FAILED(Copy(p.name, &names[n]))) {
                // Nothing is handed over on failure: the strings made so far are freed and the
                // count stays 0.
                for (UINT i = 0; i < n; ++i)
                    SysFreeString(names[i]);
                return E_OUTOFMEMORY;
            }
            ++n;
        }
        *count = n;
        return S_OK;
    }

    // The first name selects a member, the rest name its parameters, whose ids are their
    // zero-based positions. For a member Item with parameters row and col, the names {Item, col}
    // give Item's id and 1.
    HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override
    {
        if (!names || !ids)
            return E_INVALIDARG;
        for (UINT i = 0; i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        if (count == 0)
            return S_OK;
        const Member* member = nullptr;
        for (const Member& m : m_members)
            if (NameIs(m.name, names[0])) {
                member = &m;
                break;
            }
        if (!member)
            return DISP_E_UNKNOWNNAME;
        ids[0] = member->id;
        HRESULT hr = S_OK;
        for (UINT i = 1; i < count; ++i) {
            // Any member of the name may declare the parameter (a property's put does).
            for (const Member& m : m_members) {
                if (!NameIs(m.name, names[0]))
                    continue;
                for (std::size_t p = 0; p < m.params.size() && ids[i] == DISPID_UNKNOWN; ++p)
                    if (NameIs(m.params[p].name, names[i]))
                        ids[i] = static_cast<DISPID>(p);
            }
            // The loop goes on after an unknown name, so the caller gets the ids that were found
            // and DISPID_UNKNOWN for each one that was not.
            if (ids[i] == DISPID_UNKNOWN)
                hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }

    HRESULT Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, UINT* argErr) override;

    HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* docString, DWORD* helpContext,
                             BSTR* helpFile) override
    {
        if (docString)
            *docString = nullptr;
        if (helpFile)
            *helpFile = nullptr;
        if (helpContext)
            *helpContext = 0;
        // MEMBERID_NIL asks about the type itself, which has no name recorded here; the call still
        // succeeds.
        if (id == MEMBERID_NIL) {
            if (name)
                *name = nullptr;
            return S_OK;
        }
        const Member* m = Find(id, 0);
        if (!m)
            return TYPE_E_ELEMENTNOTFOUND;
        return Copy(m->name, name);
    }

    void ReleaseTypeAttr(TYPEATTR* attr) override { std::free(attr); }
    void ReleaseFuncDesc(FUNCDESC* desc) override { std::free(desc); }

private:
    friend class platform::oleaut::RefCount; // deletes with the last reference
    ~TypeInfo() = default;

    // The first member with the id whose kind is one of `flags` (any kind for 0).
    const Member* Find(DISPID id, WORD flags) const
    {
        for (const Member& m : m_members)
            if (m.id == id && (flags == 0 || (m.flags & flags)))
                return &m;
        return nullptr;
    }

    RefCount m_refs;
    std::vector<Member> m_members;
    LCID m_lcid;
};

// Runs one dispatch call: picks the member, matches the arguments to its parameters, converts
// them, calls through the vtable and translates the outcome. `argErr` receives an index into the
// caller's argument arrays, not a parameter position.
HRESULT TypeInfo::Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* excepInfo, UINT* argErr)
{
    if (!instance)
        return E_INVALIDARG;
    // The flags separate a property's get from its put when both have the same id.
    const Member* member = Find(id, flags);
    if (!member)
        return DISP_E_MEMBERNOTFOUND;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    if (!params)
        params = &none;
    if (params->cNamedArgs > params->cArgs || (params->cArgs && !params->rgvarg) ||
        (params->cNamedArgs && !params->rgdispidNamedArgs))
        return E_INVALIDARG;

    // Which argument in DISPPARAMS goes to each declared parameter.
    const std::size_t count = member->params.size();
    // -1 marks a parameter that has no argument yet.
    std::vector<int> source(count, -1);
    const UINT positional = params->cArgs - params->cNamedArgs;
    if (positional > count)
        return DISP_E_BADPARAMCOUNT;
    // DISPPARAMS stores named arguments first and the positional ones after them in reverse. With
    // 3 arguments of which 1 is named, parameter 0 takes rgvarg[2] and parameter 1 takes
    // rgvarg[1].
    for (UINT i = 0; i < positional; ++i)
        source[i] = static_cast<int>(params->cArgs - 1 - i);
    for (UINT n = 0; n < params->cNamedArgs; ++n) {
        const DISPID named = params->rgdispidNamedArgs[n];
        // The new value of a property put arrives under DISPID_PROPERTYPUT and belongs to the last
        // parameter; other named ids are parameter positions. If the member has no parameters, the
        // slot fails the range test below.
        const std::size_t slot =
            named == DISPID_PROPERTYPUT && count ? count - 1 : static_cast<std::size_t>(named);
        if (named < 0 && named != DISPID_PROPERTYPUT) {
            if (argErr)
                *argErr = n;
            return DISP_E_PARAMNOTFOUND;
        }
        // Also catches a parameter that is supplied twice, by position and by name or by two
        // names.
        if (slot >= count || source[slot] >= 0) {
            if (argErr)
                *argErr = n;
            return DISP_E_PARAMNOTFOUND;
        }
        source[slot] = static_cast<int>(n);
    }
    // Every declared parameter needs an argument; none is treated as optional or given a default.
    for (int s : source)
        if (s < 0)
            return DISP_E_BADPARAMCOUNT;

    Arguments args(count);
    for (std::size_t i = 0; i < count; ++i) {
        VARIANT& arg = params->rgvarg[source[i]];
        const VARTYPE vt = member->params[i].vt;
        auto fail = [&](HRESULT hr) {
            if (argErr)
                *argErr = static_cast<UINT>(source[i]);
            return hr;
        };
        if (vt == VT_VARIANT) {
            // Passed as it is, without conversion. The VARIANT still belongs to the caller, so
            // `args` keeps only a pointer.
            args.Set(i, vt, &arg);
        } else if (vt == (VT_BYREF | VT_VARIANT)) {
            VARIANT& holder = args.Value(i);
            // The method has to write into the caller's variable. A reference is passed on as it
            // is, so that no second level of indirection arises; a plain argument is referred to
            // directly.
            holder.pvarVal = arg.vt == (VT_BYREF | VT_VARIANT) ? arg.pvarVal : &arg;
            holder.vt = vt;
            args.Set(i, vt, &holder);
        } else if (vt & VT_BYREF) {
            const VARIANT* target = &arg;
            if (arg.vt == (VT_BYREF | VT_VARIANT))
                target = arg.pvarVal;
            VARIANT& holder = args.Value(i);
            // The types must match exactly, since a converted temporary would lose what the method
            // writes. A reference of the right type is reused. A VARIANT reached by reference may
            // hold the plain value, and the method then gets the address of that value; a plain
            // argument passed directly is refused.
            if (target->vt == vt)
                holder.byref = target->byref;
            else if (target->vt == (vt & ~VT_BYREF) && target != &arg)
                holder.byref = const_cast<void*>(static_cast<const void*>(&target->llVal));
            else
                return fail(DISP_E_TYPEMISMATCH);
            // A DECIMAL overlays the whole VARIANT instead of sitting in its value field, so its
            // address differs from that of the other types.
            if (vt == (VT_BYREF | VT_DECIMAL) && target->vt == VT_DECIMAL)
                holder.byref = const_cast<DECIMAL*>(&target->decVal);
            holder.vt = vt;
            args.Set(i, vt, &holder);
        } else {
            // The conversion follows the locale given at creation. Its result lives in `args`,
            // which clears it after the call or on an early return.
            const HRESULT hr = VariantChangeTypeEx(&args.Value(i), &arg, m_lcid, 0, vt);
            if (FAILED(hr))
                return fail(hr);
            args.Set(i, vt, &args.Value(i));
        }
    }

    VARIANT returned;
    VariantInit(&returned);
    // hr tells whether the call could be made; what the method itself returned is in `returned`.
    HRESULT hr = DispCallFunc(instance, member->vtableIndex * sizeof(void*), member->cc, member->returnType,
                              static_cast<UINT>(count), args.Types(), args.Pointers(), &returned);
    if (FAILED(hr))
        return hr;
    // An HRESULT is treated as status, not as a value: failure becomes DISP_E_EXCEPTION with the
    // details in `excepInfo`, and success leaves `result` empty.
    if (member->returnType == VT_HRESULT) {
        if (FAILED(returned.scode)) {
            FillException(returned.scode, excepInfo);
            return DISP_E_EXCEPTION;
        }
        if (result)
            VariantInit(result);
        return S_OK;
    }
    if (result) {
        VariantInit(result);
        if (member->returnType != VT_VOID)
            *result = returned; // ownership of what the function returned passes on
        return S_OK;
    }
    // Nobody wants the value, so a returned string or reference has to be released here.
    VariantClear(&returned);
    return S_OK;
}

} // namespace

// Copies the whole description, names included, so `idata` may be freed as soon as this returns.
// The new object carries one reference, owned by the caller.
HRESULT CreateDispTypeInfo(INTERFACEDATA* idata, LCID lcid, ITypeInfo** typeInfo)
{
    if (!typeInfo)
        return E_INVALIDARG;
    *typeInfo = nullptr;
    if (!idata || (idata->cMembers && !idata->pmethdata))
        return E_INVALIDARG;
    try {
        std::vector<Member> members;
        members.reserve(idata->cMembers);
        for (UINT i = 0; i < idata->cMembers; ++i) {
            const METHODDATA& md = idata->pmethdata[i];
            // A method needs a name, as GetIDsOfNames finds it that way; a parameter without one
            // just gets an empty name.
            if (!md.szName || (md.cArgs && !md.ppdata))
                return E_INVALIDARG;
            Member m{md.szName, md.dispid, md.iMeth, md.cc, md.wFlags, md.vtReturn, {}};
            for (UINT p = 0; p < md.cArgs; ++p)
                m.params.push_back({md.ppdata[p].szName ? md.ppdata[p].szName : u"", md.ppdata[p].vt});
            members.push_back(std::move(m));
        }
        *typeInfo = new TypeInfo(std::move(members), lcid);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT DispGetIDsOfNames(ITypeInfo* typeInfo, LPOLESTR* names, UINT count, DISPID* ids)
{
    if (!typeInfo)
        return E_INVALIDARG;
    return typeInfo->GetIDsOfNames(names, count, ids);
}

HRESULT DispInvoke(void* instance, ITypeInfo* typeInfo, DISPID id, WORD flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr)
{
    if (!typeInfo)
        return E_INVALIDARG;
    return typeInfo->Invoke(instance, id, flags, params, result, excepInfo, argErr);
}

// Fetches one argument by parameter position and converts it. Named arguments are looked up first,
// so passing DISPID_PROPERTYPUT as the position finds a property's new value.
HRESULT DispGetParam(DISPPARAMS* params, UINT position, VARTYPE vtTarget, VARIANT* result, UINT* argErr)
{
    if (!params || !result)
        return E_INVALIDARG;
    const VARIANT* arg = nullptr;
    UINT index = 0;
    for (UINT n = 0; n < params->cNamedArgs; ++n)
        if (params->rgdispidNamedArgs[n] == static_cast<DISPID>(position)) {
            index = n;
            arg = &params->rgvarg[n];
        }
    const UINT positional = params->cArgs - params->cNamedArgs;
    if (!arg && position < positional) {
        // Positional arguments are stored last to first: with 3 arguments and 1 named, position 0
        // is rgvarg[2].
        index = params->cArgs - 1 - position;
        arg = &params->rgvarg[index];
    }
    if (!arg)
        return DISP_E_PARAMNOTFOUND;
    // Initialised, not cleared, so `result` may be raw memory but should not own anything on
    // entry.
    VariantInit(result);
    const HRESULT hr = VariantChangeType(result, arg, 0, vtTarget);
    // `argErr` is set only when an argument was found but would not convert; for a missing one it
    // is left alone.
    if (FAILED(hr) && argErr)
        *argErr = index;
    return hr;
}
