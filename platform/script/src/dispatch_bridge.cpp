/*
 * Converts automation VARIANTs to engine values and back, and wraps objects in both directions.
 * FromVariant and ToVariant do the value work, calling themselves for array elements; for an
 * object they go through WrapDispatch and DispatchOf, which first undo an existing wrapper and
 * only then make a new one. DispatchObject carries an engine's call out to a host IDispatch, and
 * ObjectDispatch carries a host's call in to an engine object. Both reverse the argument order and
 * copy by-reference results back after a successful call. Errors cross as HRESULT plus EXCEPINFO
 * on the COM side and as ScriptError on the engine side.
 */
#include "dispatch_bridge.h"

#include "com_object.h"

#include "convert.h"
#include "text.h"

#include "platform/errorinfo.h"
#include "platform/safearray.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

namespace platform::script {

namespace {

// Sent with name lookups, calls and type information requests to host objects; ObjectDispatch
// ignores the locale it is given.
constexpr LCID kUserLocale = 0x400;

// Asking an IDispatch for this interface tells whether it is one of ours, and
// gives the engine object behind it.
constexpr IID kIidEngineObject = {
    0x5A0C1E92, 0x7B3D, 0x4C61, {0x9E, 0x2A, 0x71, 0x3F, 0x0B, 0x8D, 0x44, 0x16}};

[[noreturn]] void RaiseUnsupported()
{
    Raise(kErrUnsupportedType);
}

// The length comes from SysStringLen, not from a terminator, so embedded null characters survive.
// A null BSTR is a legal empty string in automation.
std::u16string FromBstr(BSTR b)
{
    return b ? std::u16string(b, SysStringLen(b)) : std::u16string();
}

// SysAllocStringLen returns null when it runs out of memory. For empty text that null is accepted,
// because a null BSTR already means an empty string; for other text it raises. The caller owns the
// result.
BSTR ToBstr(std::u16string_view s)
{
    BSTR b = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
    if (!b && !s.empty())
        Raise(kErrOutOfMemory);
    return b;
}

class ObjectDispatch;

} // namespace

// ---- values ----

Value FromVariant(const VARIANT& v)
{
    // The array flag is tested before the type switch because it is combined with the element
    // type: VT_ARRAY | VT_I4 would otherwise be read as a plain number. An array variant without a
    // SAFEARRAY becomes an array with no dimensions.
    VARTYPE vt = v.vt;
    if (vt & VT_ARRAY) {
        SAFEARRAY* sa = (vt & VT_BYREF) ? (v.pparray ? *v.pparray : nullptr) : v.parray;
        if (!sa)
            return Value::Array(ArrayData::Create({}));
        UINT dims = SafeArrayGetDim(sa);
        std::vector<ArrayBound> bounds(dims);
        // Automation numbers dimensions from 1, hence d + 1. The count is computed in 64 bits
        // because hi - lo + 1 can overflow a LONG. Bounds 1 to 3 give 3; the preset 0 and -1 give
        // 0, so a dimension whose bounds can't be read counts as empty.
        for (UINT d = 0; d < dims; ++d) {
            LONG lo = 0, hi = -1;
            SafeArrayGetLBound(sa, d + 1, &lo);
            SafeArrayGetUBound(sa, d + 1, &hi);
            bounds[d] = {lo, static_cast<std::uint32_t>(std::max<long long>(0, (long long)hi - lo + 1))};
        }
        RefPtr<ArrayData> arr(ArrayData::Create(bounds));
        VARTYPE elem = VT_EMPTY;
        SafeArrayGetVartype(sa, &elem);
        std::vector<LONG> idx(dims);
        // Turns the flat position into one index per dimension, the first dimension varying
        // fastest. With bounds 0 to 1 and 0 to 2, i = 3 gives 3 % 2 = 1, then rest = 1 and 1 % 3 =
        // 1, so element (1, 1). ToVariant relies on the same order when it fills the array memory
        // directly.
        for (std::size_t i = 0; i < arr->elements.size(); ++i) {
            std::size_t rest = i;
            for (UINT d = 0; d < dims; ++d) {
                idx[d] = bounds[d].lower + static_cast<LONG>(rest % bounds[d].count);
                rest /= bounds[d].count;
            }
            VARIANT e;
            VariantInit(&e);
            // An array of variants yields a copy of each element, which is cleared after
            // conversion. Elements of another type are not copied: e is made a VT_BYREF variant
            // pointing into the array, so the recursive call reads them like any by-reference
            // value, and e owns nothing that would need clearing.
            if (elem == VT_VARIANT) {
                if (FAILED(SafeArrayGetElement(sa, idx.data(), &e)))
                    Raise(kErrSubscript);
            } else {
                void* p = nullptr;
                if (FAILED(SafeArrayPtrOfIndex(sa, idx.data(), &p)))
                    Raise(kErrSubscript);
                e.vt = static_cast<VARTYPE>(elem | VT_BYREF);
                e.byref = p;
            }
            arr->elements[i] = FromVariant(e);
            if (elem == VT_VARIANT)
                VariantClear(&e);
        }
        return Value::Array(arr.release());
    }
    bool byRef = vt & VT_BYREF;
    vt &= VT_TYPEMASK;
    // Reads a union member either directly or through its pointer twin, so each case below serves
    // both the plain and the VT_BYREF form. The mask above has already removed the flag from vt,
    // which is why byRef is saved first.
    auto get = [&](auto direct, auto pointer) { return byRef ? *(v.*pointer) : v.*direct; };
    switch (vt) {
    case VT_EMPTY:
        return Value();
    case VT_NULL:
        return Value::Null();
    case VT_I2:
        return Value::Integer(get(&VARIANT::iVal, &VARIANT::piVal));
    case VT_I4:
        return Value::Long(get(&VARIANT::lVal, &VARIANT::plVal));
    case VT_R4:
        return Value::Single(get(&VARIANT::fltVal, &VARIANT::pfltVal));
    case VT_R8:
        return Value::Double(get(&VARIANT::dblVal, &VARIANT::pdblVal));
    case VT_CY:
        return Value::Currency(get(&VARIANT::cyVal, &VARIANT::pcyVal).int64);
    case VT_DATE:
        return Value::Date(get(&VARIANT::date, &VARIANT::pdate));
    case VT_BSTR:
        return Value::Str(FromBstr(get(&VARIANT::bstrVal, &VARIANT::pbstrVal)));
    case VT_BOOL:
        // Compares with zero because VARIANT_TRUE is -1, and a host may also store other nonzero
        // values.
        return Value::Boolean(get(&VARIANT::boolVal, &VARIANT::pboolVal) != 0);
    case VT_ERROR:
        return Value::Error(get(&VARIANT::scode, &VARIANT::pscode));
    case VT_UI1:
        return Value::Byte(get(&VARIANT::bVal, &VARIANT::pbVal));
    case VT_I1:
        // There is no signed 8-bit value type here, so the next wider one is used; in the same way
        // VT_UI2 becomes Long, since 65535 does not fit a 16-bit Integer.
        return Value::Integer(get(&VARIANT::cVal, &VARIANT::pcVal));
    case VT_UI2:
        return Value::Long(get(&VARIANT::uiVal, &VARIANT::puiVal));
    case VT_INT:
        return Value::Long(get(&VARIANT::intVal, &VARIANT::pintVal));
    case VT_UI4:
    case VT_UINT: {
        std::uint32_t u = vt == VT_UI4 ? get(&VARIANT::ulVal, &VARIANT::pulVal)
                                       : get(&VARIANT::uintVal, &VARIANT::puintVal);
        // Long is signed 32-bit: 2147483647 stays a Long, while 2147483648 becomes a Double
        // instead of wrapping to a negative number.
        return u <= 0x7FFFFFFF ? Value::Long(static_cast<std::int32_t>(u)) : Value::Double(u);
    }
    case VT_I8:
    case VT_UI8: {
        double d = vt == VT_I8 ? static_cast<double>(get(&VARIANT::llVal, &VARIANT::pllVal))
                               : static_cast<double>(get(&VARIANT::ullVal, &VARIANT::pullVal));
        // Whole numbers within the Long range stay exact. Beyond it the Double has 53 bits of
        // precision, so 64-bit integers above 2^53 in magnitude may be rounded.
        return d >= -2147483648.0 && d <= 2147483647.0 ? Value::Long(static_cast<std::int32_t>(d))
                                                       : Value::Double(d);
    }
    case VT_DECIMAL: {
        const DECIMAL& dec = byRef ? *v.pdecVal : v.decVal;
        double d = 0;
        VarR8FromDec(&dec, &d);
        return Value::Double(d);
    }
    // A variant inside a variant exists only by reference; the recursion follows the pointer, and
    // the inner variant may itself be by reference.
    case VT_VARIANT:
        if (byRef && v.pvarVal)
            return FromVariant(*v.pvarVal);
        return Value();
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        // punkVal is read for VT_DISPATCH too: IDispatch derives from IUnknown and both pointers
        // share the union's storage. An object that offers no IDispatch can't be called by name
        // and is refused.
        IUnknown* unk = byRef ? (v.ppunkVal ? *v.ppunkVal : nullptr) : v.punkVal;
        if (!unk)
            return Value::Nothing();
        IDispatch* disp = nullptr;
        if (FAILED(unk->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&disp))) || !disp)
            RaiseUnsupported();
        // WrapDispatch takes a reference of its own, so the one from QueryInterface is given back
        // at once. The wrapper's reference then moves into the value through release() and
        // ObjNoAddRef without being counted twice.
        RefPtr<Object> o = WrapDispatch(disp);
        disp->Release();
        return Value::ObjNoAddRef(o.release());
    }
    default:
        RaiseUnsupported();
    }
}

void ToVariant(const Value& v, VARIANT* out)
{
    // Starting from VT_EMPTY keeps `out` fit for VariantClear when a conversion below raises. A
    // value type without a case also leaves it empty.
    VariantInit(out);
    switch (v.type()) {
    case VarType::Empty:
        return;
    case VarType::Null:
        out->vt = VT_NULL;
        return;
    case VarType::Integer:
        out->vt = VT_I2;
        out->iVal = v.i2();
        return;
    case VarType::Long:
        out->vt = VT_I4;
        out->lVal = v.i4();
        return;
    case VarType::Single:
        out->vt = VT_R4;
        out->fltVal = v.r4();
        return;
    case VarType::Double:
        out->vt = VT_R8;
        out->dblVal = v.r8();
        return;
    case VarType::Currency:
        out->vt = VT_CY;
        out->cyVal.int64 = v.cy();
        return;
    case VarType::Date:
        out->vt = VT_DATE;
        out->date = v.date();
        return;
    case VarType::String:
        // The pointer is stored before the type tag. If the allocation raises, the tag is still
        // VT_EMPTY and clearing the variant won't try to free an invalid pointer; the object case
        // below follows the same order.
        out->bstrVal = ToBstr(v.str().view());
        out->vt = VT_BSTR;
        return;
    case VarType::Boolean:
        out->vt = VT_BOOL;
        out->boolVal = v.boolVal() ? VARIANT_TRUE : VARIANT_FALSE;
        return;
    case VarType::Byte:
        out->vt = VT_UI1;
        out->bVal = v.ui1();
        return;
    case VarType::Error:
        out->vt = VT_ERROR;
        out->scode = v.i4();
        return;
    case VarType::Object:
        out->pdispVal = DispatchOf(v.obj());
        out->vt = VT_DISPATCH;
        return;
    case VarType::Array: {
        const ArrayData* a = v.arr();
        std::vector<SAFEARRAYBOUND> bounds;
        for (const ArrayBound& b : a->bounds)
            bounds.push_back({b.count, b.lower});
        // An array without dimensions is sent as one dimension of zero elements, because
        // SafeArrayCreate needs at least one bound. FromVariant would read it back as an array
        // with one empty dimension.
        if (bounds.empty())
            bounds.push_back({0, 0});
        SAFEARRAY* sa = SafeArrayCreate(VT_VARIANT, static_cast<UINT>(bounds.size()), bounds.data());
        if (!sa)
            Raise(kErrOutOfMemory);
        // The elements are written straight into the locked memory. This works because a SAFEARRAY
        // stores its first dimension fastest, as the engine's element list does. The SAFEARRAY
        // owns what is written, so clearing `out` frees the elements as well.
        VARIANT* data = nullptr;
        SafeArrayAccessData(sa, reinterpret_cast<void**>(&data));
        for (std::size_t i = 0; i < a->elements.size(); ++i)
            ToVariant(a->elements[i], &data[i]);
        SafeArrayUnaccessData(sa);
        out->vt = VT_ARRAY | VT_VARIANT;
        out->parray = sa;
        return;
    }
    default:
        return;
    }
}

// ---- errors ----

void RaiseDispatchError(HRESULT hr, EXCEPINFO* info, std::u16string_view member)
{
    // Exactly one of three paths throws: the callee's own exception record, a DISP_E_ code
    // translated to a script error number, or the bare HRESULT with whatever text can be found for
    // it.
    ScriptError e;
    if (hr == DISP_E_EXCEPTION && info) {
        // A server may postpone building its error text. The callback has to run before any field
        // is read, or the strings could still be missing.
        if (info->pfnDeferredFillIn)
            info->pfnDeferredFillIn(info);
        // A server reports either scode or wCode. An scode is taken as it is; a wCode is a plain
        // error number and has to be turned into an HRESULT first.
        e.code = info->scode ? info->scode : HResultFromNumber(info->wCode);
        e.description = FromBstr(info->bstrDescription);
        e.source = FromBstr(info->bstrSource);
        e.helpFile = FromBstr(info->bstrHelpFile);
        e.helpContext = static_cast<std::int32_t>(info->dwHelpContext);
        // The receiver of an EXCEPINFO owns its strings. They are freed only after being copied,
        // and nulled so that a later cleanup by the caller can't free them twice.
        SysFreeString(info->bstrDescription);
        SysFreeString(info->bstrSource);
        SysFreeString(info->bstrHelpFile);
        info->bstrDescription = info->bstrSource = info->bstrHelpFile = nullptr;
        // A server can raise an exception yet leave a success code such as 0 in it. ScriptError
        // must carry a failure code, so the general one takes its place.
        if (e.code >= 0)
            e.code = DISP_E_EXCEPTION;
        if (e.description.empty())
            e.description = ErrorText(NumberFromHResult(e.code));
        throw e;
    }
    int number = 0;
    if (hr == DISP_E_MEMBERNOTFOUND || hr == DISP_E_UNKNOWNNAME)
        number = kErrNoSuchMember;
    else if (hr == DISP_E_BADPARAMCOUNT)
        number = kErrArgCount;
    else if (hr == DISP_E_TYPEMISMATCH)
        number = kErrTypeMismatch;
    else if (hr == DISP_E_PARAMNOTOPTIONAL)
        number = 449;
    else if (hr == DISP_E_OVERFLOW)
        number = kErrOverflow;
    else if (hr == DISP_E_NONAMEDARGS)
        number = kErrNamedArgs;
    else if (hr == DISP_E_BADINDEX)
        number = kErrSubscript;
    else if (hr == DISP_E_DIVBYZERO)
        number = kErrDivisionByZero;
    else if (hr == E_OUTOFMEMORY)
        number = kErrOutOfMemory;
    if (number) {
        std::u16string text(number == 449 ? u"Argument not optional" : ErrorText(number));
        // Only a missing member or a wrong argument count gets the name added, as in "Object
        // doesn't support this property or method: 'Foo'". The name is empty when the caller
        // doesn't know it.
        if (!member.empty() && (number == kErrNoSuchMember || number == kErrArgCount))
            text += u": '" + std::u16string(member) + u"'";
        Raise(number, text);
    }
    // A nonnegative code would read as success, so E_FAIL stands in for it.
    e.code = hr < 0 ? hr : E_FAIL;
    IErrorInfo* ei = nullptr;
    // GetErrorInfo takes the thread's error object and clears it, so it can be read once only.
    // S_FALSE means that there was none.
    if (GetErrorInfo(0, &ei) == S_OK && ei) {
        BSTR text = nullptr, source = nullptr;
        ei->GetDescription(&text);
        ei->GetSource(&source);
        e.description = FromBstr(text);
        e.source = FromBstr(source);
        SysFreeString(text);
        SysFreeString(source);
        ei->Release();
    }
    // NumberFromHResult returning the code itself is taken to mean that no script error number
    // belongs to it; the general automation text is used then.
    if (e.description.empty())
        e.description = NumberFromHResult(e.code) != e.code
                            ? std::u16string(ErrorText(NumberFromHResult(e.code)))
                            : std::u16string(u"Automation error");
    throw e;
}

namespace {

// ---- host IDispatch objects seen by the engines ----

class EnumVariantEnumerator final : public Enumerator
{
public:
    // Takes over the caller's reference without AddRef; the destructor gives it back.
    explicit EnumVariantEnumerator(IEnumVARIANT* e) : m_enum(e) {}
    ~EnumVariantEnumerator() override { m_enum->Release(); }
    bool Next(Value& out) override
    {
        VARIANT v;
        VariantInit(&v);
        ULONG fetched = 0;
        // Fetches one item per call. S_FALSE is the normal end of the enumeration, not an error,
        // so only real failures raise; the null EXCEPINFO sends those to the code-based paths of
        // RaiseDispatchError.
        HRESULT hr = m_enum->Next(1, &v, &fetched);
        if (FAILED(hr))
            RaiseDispatchError(hr, nullptr, {});
        if (hr != S_OK || fetched == 0)
            return false;
        // The fetched variant belongs to this method and has to be cleared also when FromVariant
        // raises, for example on an unsupported type.
        try {
            out = FromVariant(v);
        } catch (...) {
            VariantClear(&v);
            throw;
        }
        VariantClear(&v);
        return true;
    }

private:
    IEnumVARIANT* m_enum;
};

class DispatchObject final : public Object
{
public:
    // COM guarantees that an object answers the same pointer each time it is asked for IUnknown,
    // whichever interface is asked. That pointer serves as identity, so two wrappers around one
    // host object compare as the same. It is kept as an address only: the reference on m_dispatch
    // keeps the object alive.
    explicit DispatchObject(IDispatch* d) : m_dispatch(d)
    {
        m_dispatch->AddRef();
        IUnknown* unk = nullptr;
        if (SUCCEEDED(d->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk))) && unk) {
            m_identity = unk;
            unk->Release();
        } else {
            m_identity = d;
        }
    }

    IDispatch* Dispatch() const { return m_dispatch; }

    DispId GetIdOfName(std::u16string_view name) override
    {
        // The folded name is the cache key, so `Foo` and `FOO` cost the host one lookup. A failed
        // lookup is stored as DISPID_UNKNOWN too.
        std::u16string key = FoldCase(name);
        auto it = m_ids.find(key);
        if (it != m_ids.end())
            return it->second;
        // GetIDsOfNames wants a writable, null-terminated string, and a string_view promises
        // neither.
        std::u16string text(name);
        LPOLESTR names[1] = {text.data()};
        DISPID id = DISPID_UNKNOWN;
        if (FAILED(m_dispatch->GetIDsOfNames(IID_NULL, names, 1, kUserLocale, &id)))
            id = DISPID_UNKNOWN;
        m_ids.emplace(std::move(key), id);
        // Remembers the first spelling used for an id, so that Invoke can name the member in an
        // error message.
        if (id != DISPID_UNKNOWN)
            m_names.emplace(id, text);
        return id;
    }

    void Invoke(DispId id, std::uint16_t flags, std::span<const Arg> args, Value* result) override
    {
        std::size_t n = args.size();
        // `values` owns the converted arguments; `refs` is what the host sees and holds only
        // pointers to them or shallow copies. Therefore only `values` is cleared. Its elements
        // start zeroed, which is VT_EMPTY, so the cleanup also works when converting a later
        // argument raises.
        std::vector<VARIANT> values(n), refs(n);
        VARIANT out;
        VariantInit(&out);
        struct Cleanup
        {
            std::vector<VARIANT>& v;
            VARIANT& o;
            ~Cleanup()
            {
                for (VARIANT& x : v)
                    VariantClear(&x);
                VariantClear(&o);
            }
        } cleanup{values, out};
        // Arguments go in reverse order; a variable goes as VT_BYREF | VT_VARIANT so
        // that the object can write to it.
        for (std::size_t i = 0; i < n; ++i) {
            VARIANT& slot = refs[n - 1 - i];
            VariantInit(&values[i]);
            // An omitted argument is marked by this error code, by which automation servers
            // recognise an optional parameter that was not given.
            if (args[i].value->IsMissing()) {
                slot.vt = VT_ERROR;
                slot.scode = DISP_E_PARAMNOTFOUND;
                continue;
            }
            ToVariant(*args[i].value, &values[i]);
            if (args[i].byRef) {
                slot.vt = VT_BYREF | VT_VARIANT;
                slot.pvarVal = &values[i];
            } else {
                slot = values[i];
            }
        }
        DISPID putId = DISPID_PROPERTYPUT;
        DISPPARAMS params{refs.data(), nullptr, static_cast<UINT>(n), 0};
        // In a property put, the new value must be a named argument with the id
        // DISPID_PROPERTYPUT, and named arguments come first in the array. The caller passes the
        // value last, so the reversal puts it there: for obj(1) = 5, args {1, 5} become refs {5,
        // 1} with one named argument.
        bool put = flags & (kDispatchPropertyPut | kDispatchPropertyPutRef);
        if (put) {
            params.rgdispidNamedArgs = &putId;
            params.cNamedArgs = 1;
        }
        EXCEPINFO info{};
        UINT argErr = 0;
        // The script can drop its last reference to this wrapper while the host runs. The extra
        // one keeps the members valid for MemberName and the write-back after the call.
        RefPtr<Object> hold = RefPtr<Object>::Share(this);
        HRESULT hr = m_dispatch->Invoke(id, IID_NULL, kUserLocale, flags, &params, result ? &out : nullptr,
                                        &info, &argErr);
        if (FAILED(hr))
            RaiseDispatchError(hr, &info, MemberName(id));
        // Reached only after success, so a failed call leaves the script's variables as they were.
        for (std::size_t i = 0; i < n; ++i)
            if (args[i].byRef)
                *args[i].value = FromVariant(values[i]);
        if (result)
            *result = FromVariant(out);
    }

    std::u16string TypeName() override
    {
        // Falls back to the plain name "Object" when the host has no type information or names no
        // type in it.
        ITypeInfo* ti = TypeInfo();
        if (!ti)
            return u"Object";
        BSTR name = nullptr;
        std::u16string out = u"Object";
        if (SUCCEEDED(ti->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr)) && name)
            out = FromBstr(name);
        SysFreeString(name);
        ti->Release();
        return out;
    }

    MemberKind KindOfMember(DispId id) override
    {
        // A readable property wins over a method entry with the same id, whatever their order in
        // the type information. A member that can only be written, or one not described at all,
        // stays Unknown.
        MemberKind kind = MemberKind::Unknown;
        ForEachFunction([&](const FUNCDESC& f) {
            if (f.memid != id)
                return;
            // A property read with arguments (an indexed property) is called like a method.
            if (f.invkind & INVOKE_PROPERTYGET)
                kind = f.cParams == 0 ? MemberKind::Property : MemberKind::Method;
            else if ((f.invkind & INVOKE_FUNC) && kind == MemberKind::Unknown)
                kind = MemberKind::Method;
        });
        return kind;
    }

    std::vector<std::u16string> MemberNames() override
    {
        std::vector<std::u16string> names;
        ITypeInfo* ti = TypeInfo();
        if (!ti)
            return names;
        ForEachFunction([&](const FUNCDESC& f) {
            BSTR name = nullptr;
            UINT count = 0;
            if (SUCCEEDED(ti->GetNames(f.memid, &name, 1, &count)) && count == 1) {
                std::u16string s = FromBstr(name);
                // The get and put forms of a property are separate functions with the same name,
                // so each name is added only the first time it appears, ignoring case.
                bool seen = false;
                for (const auto& n : names)
                    seen = seen || EqualsNoCase(n, s);
                if (!seen)
                    names.push_back(std::move(s));
            }
            SysFreeString(name);
        });
        ti->Release();
        return names;
    }

    Enumerator* NewEnum() override
    {
        VARIANT out;
        VariantInit(&out);
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        EXCEPINFO info{};
        // Servers expose the enumerator either as a method or as a property, so both flags are
        // sent. A missing member means that the object is no collection and gives null; other
        // failures raise.
        HRESULT hr = m_dispatch->Invoke(DISPID_NEWENUM, IID_NULL, kUserLocale,
                                        DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, &out, &info, nullptr);
        if (FAILED(hr)) {
            if (hr == DISP_E_MEMBERNOTFOUND)
                return nullptr;
            RaiseDispatchError(hr, &info, u"_NewEnum");
        }
        IEnumVARIANT* e = nullptr;
        // punkVal is valid for both types because IDispatch derives from IUnknown. QueryInterface
        // adds a reference of its own, which the new enumerator takes over, so `out` can be
        // cleared before `e` is used.
        if ((out.vt == VT_UNKNOWN || out.vt == VT_DISPATCH) && out.punkVal)
            out.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&e));
        VariantClear(&out);
        return e ? new EnumVariantEnumerator(e) : nullptr;
    }

    const void* Identity() override { return m_identity; }

protected:
    ~DispatchObject() override { m_dispatch->Release(); }

private:
    ITypeInfo* TypeInfo()
    {
        // The caller has to release the returned pointer. Null means that the host offers no type
        // information, and the methods built on this then answer with their defaults.
        UINT count = 0;
        if (FAILED(m_dispatch->GetTypeInfoCount(&count)) || count == 0)
            return nullptr;
        ITypeInfo* ti = nullptr;
        if (FAILED(m_dispatch->GetTypeInfo(0, kUserLocale, &ti)))
            return nullptr;
        return ti;
    }

    template <class F>
    void ForEachFunction(F&& f)
    {
        ITypeInfo* ti = TypeInfo();
        if (!ti)
            return;
        TYPEATTR* attr = nullptr;
        if (SUCCEEDED(ti->GetTypeAttr(&attr)) && attr) {
            for (UINT i = 0; i < attr->cFuncs; ++i) {
                FUNCDESC* desc = nullptr;
                if (SUCCEEDED(ti->GetFuncDesc(i, &desc)) && desc) {
                    // The description is released right after the callback, so `f` must copy
                    // whatever it wants to keep.
                    f(*desc);
                    ti->ReleaseFuncDesc(desc);
                }
            }
            ti->ReleaseTypeAttr(attr);
        }
        ti->Release();
    }

    std::u16string MemberName(DispId id) const
    {
        // Knows only names that went through GetIdOfName on this wrapper; for other ids, such as a
        // default member's, the result is empty.
        auto it = m_names.find(id);
        return it == m_names.end() ? std::u16string() : it->second;
    }

    IDispatch* m_dispatch;
    // Not a counted reference; it is meant for comparing and must not be called through.
    const void* m_identity;
    std::unordered_map<std::u16string, DISPID> m_ids;
    std::unordered_map<DISPID, std::u16string> m_names;
};

// ---- engine objects seen by hosts ----

class EnumVariantImpl final : public UnknownImpl<IEnumVARIANT>
{
public:
    // Takes ownership of the enumerator, which is destroyed together with this object.
    explicit EnumVariantImpl(Enumerator* e) : m_enum(e) {}

    HRESULT QueryInterface(REFIID iid, void** out) override { return Answer(iid, out, {&IID_IEnumVARIANT}); }
    HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) override
    {
        ULONG n = 0;
        try {
            Value v;
            // The count is checked first, so no item is taken from the enumerator and then lost
            // once the buffer is full. A request for 10 with 3 left stores 3 and returns S_FALSE.
            while (n < count && m_enum->Next(v))
                ToVariant(v, &items[n++]);
        } catch (const ScriptError&) {
            return E_FAIL;
        }
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override
    {
        Value v;
        for (ULONG i = 0; i < count; ++i)
            if (!m_enum->Next(v))
                return S_FALSE;
        return S_OK;
    }
    // The wrapped enumerator is only ever moved forward, so restarting and copying are refused.
    HRESULT Reset() override { return E_NOTIMPL; }
    HRESULT Clone(IEnumVARIANT** copy) override
    {
        if (copy)
            *copy = nullptr;
        return E_NOTIMPL;
    }

private:
    std::unique_ptr<Enumerator> m_enum;
};

class ObjectDispatch final : public NoTypeInfoImpl<IDispatch>
{
public:
    // Holds a counted reference, so the engine object lives at least as long as the host keeps
    // this wrapper.
    explicit ObjectDispatch(Object* o) : m_object(RefPtr<Object>::Share(o)) {}

    Object* Target() const { return m_object.get(); }

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        // Answering the private interface id is what lets WrapDispatch recognise this class and
        // take the engine object out again.
        return Answer(iid, out, {&IID_IDispatch, &kIidEngineObject});
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        if (!names || !ids)
            return E_POINTER;
        HRESULT hr = S_OK;
        for (UINT i = 0; i < count; ++i) {
            // The first name is the member; further ones would be names of its parameters, which
            // are not supported. They make the call report DISP_E_UNKNOWNNAME, although ids[0]
            // still holds the member's id if it was found.
            ids[i] = i == 0 ? m_object->GetIdOfName(names[0]) : DISPID_UNKNOWN;
            if (ids[i] == DISPID_UNKNOWN)
                hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* info,
                   UINT* argErr) override
    {
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        if (!params)
            params = &none;
        UINT named = params->cNamedArgs;
        bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
        // The only named argument accepted is the value of a property put.
        if (named > 1 || (named == 1 && (!put || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)))
            return DISP_E_NONAMEDARGS;
        if (result)
            VariantInit(result);
        UINT n = params->cArgs;
        UINT positional = n - named;
        std::vector<Value> values(n);
        std::vector<Arg> args(n);
        std::vector<VARIANT*> targets(n, nullptr);
        try {
            // Positional arguments in source order, then a put's value.
            for (UINT i = 0; i < n; ++i) {
                // Undoes the automation order. For a put with rgvarg {5, 1} and one named
                // argument, positional is 1: values[0] comes from rgvarg[1] = 1 and values[1] from
                // rgvarg[0] = 5.
                VARIANT& src = i < positional ? params->rgvarg[n - 1 - i] : params->rgvarg[0];
                if (src.vt == VT_ERROR && src.scode == DISP_E_PARAMNOTFOUND) {
                    values[i] = Value::Missing();
                } else {
                    values[i] = FromVariant(src);
                }
                bool byRef = (src.vt & VT_BYREF) && (src.vt & VT_TYPEMASK) == VT_VARIANT && src.pvarVal;
                if (byRef)
                    targets[i] = src.pvarVal;
                args[i] = {&values[i], byRef};
            }
            // Enumeration has an id of its own in automation but a separate method on engine
            // objects, so it is handled before the general call. The enumerator passes to
            // EnumVariantImpl, or is deleted when the host wants no result.
            if (id == DISPID_NEWENUM) {
                Enumerator* e = m_object->NewEnum();
                if (!e)
                    return DISP_E_MEMBERNOTFOUND;
                if (result) {
                    result->vt = VT_UNKNOWN;
                    result->punkVal = new EnumVariantImpl(e);
                } else {
                    delete e;
                }
                return S_OK;
            }
            Value r;
            m_object->Invoke(id, flags, args, result ? &r : nullptr);
            for (UINT i = 0; i < n; ++i)
                if (targets[i]) {
                    // The new value is converted before the old one is cleared, so a failing
                    // conversion leaves the host's variable intact. The shallow copy then hands
                    // ownership to the host, which is why `fresh` is not cleared.
                    VARIANT fresh;
                    ToVariant(values[i], &fresh);
                    VariantClear(targets[i]);
                    *targets[i] = fresh;
                }
            if (result)
                ToVariant(r, result);
            return S_OK;
        } catch (const ScriptError& e) {
            // C++ exceptions must not leave a COM method, so script errors become return codes
            // here. A missing member has a code of its own; other errors travel in the EXCEPINFO,
            // whose strings the host then owns. Only scode is set, which is the field
            // RaiseDispatchError prefers when the error comes back to an engine.
            int number = NumberFromHResult(e.code);
            if (number == kErrNoSuchMember)
                return DISP_E_MEMBERNOTFOUND;
            if (info) {
                *info = EXCEPINFO{};
                info->scode = e.code;
                info->bstrDescription =
                    SysAllocStringLen(e.description.data(), static_cast<UINT>(e.description.size()));
                info->bstrSource = SysAllocStringLen(e.source.data(), static_cast<UINT>(e.source.size()));
                if (!e.helpFile.empty())
                    info->bstrHelpFile =
                        SysAllocStringLen(e.helpFile.data(), static_cast<UINT>(e.helpFile.size()));
                info->dwHelpContext = static_cast<DWORD>(e.helpContext);
            }
            if (argErr)
                *argErr = 0;
            return DISP_E_EXCEPTION;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }

private:
    RefPtr<Object> m_object;
};

} // namespace

RefPtr<Object> WrapDispatch(IDispatch* dispatch)
{
    if (!dispatch)
        return RefPtr<Object>();
    // An engine object that went out to a host and returns is unwrapped, so the script gets its
    // original object and not a wrapper around a wrapper. The cast relies on ObjectDispatch alone
    // answering this interface id. Target() is shared before `own` is released, since that release
    // may destroy the ObjectDispatch.
    IDispatch* own = nullptr;
    if (SUCCEEDED(dispatch->QueryInterface(kIidEngineObject, reinterpret_cast<void**>(&own))) && own) {
        RefPtr<Object> target = RefPtr<Object>::Share(static_cast<ObjectDispatch*>(own)->Target());
        own->Release();
        return target;
    }
    return RefPtr<Object>(new DispatchObject(dispatch));
}

IDispatch* DispatchOf(Object* object)
{
    if (!object)
        return nullptr;
    // A wrapped host object goes back as the host's own pointer, with a reference added for the
    // caller. Other objects get a new ObjectDispatch on each call.
    if (auto* host = dynamic_cast<DispatchObject*>(object)) {
        host->Dispatch()->AddRef();
        return host->Dispatch();
    }
    return new ObjectDispatch(object);
}

} // namespace platform::script
