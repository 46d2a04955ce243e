// The Script-Control-like host over the two engines.
#include "platform/script.h"

#include "com_object.h"
#include "dispatch_bridge.h"
#include "engine.h"
#include "run_limits.h"
#include "text.h"

#include <atomic>
#include <memory>

namespace platform::script {

namespace {

// IUnknown and an IDispatch without members for the control's own interfaces,
// which callers use through their virtual tables.
template <class I>
class ComObject : public NoTypeInfoImpl<I>
{
public:
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        return this->Answer(iid, out, {&IID_IDispatch, &uuidT<I>::uuid()});
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) override
    {
        // Each requested id is set to DISPID_UNKNOWN along with the failing result, so a caller
        // that reads the array finds no stale number. A null `ids` ends the loop at once.
        for (UINT i = 0; ids && i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }
};

// Hands out a newly allocated BSTR that the caller must free. The length is passed explicitly, so
// embedded null characters survive.
HRESULT PutBstr(std::u16string_view text, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    // A null BSTR is an allocation failure only when there was text to copy, because a null BSTR
    // also stands for the empty string.
    return *out || text.empty() ? S_OK : E_OUTOFMEMORY;
}

// Borrows the BSTR's characters without copying, so the view must not outlive it. Null reads as
// empty text, which lets callers test for both with empty().
std::u16string_view View(BSTR b)
{
    return b ? std::u16string_view(b, SysStringLen(b)) : std::u16string_view();
}

class ScriptErrorImpl final : public ComObject<IScriptError>
{
public:
    // Stores the error and cuts the line it points to out of `code`. The text stays empty when the
    // error has no line or no source was given, as for errors raised by the control itself.
    void Set(const ScriptError& e, std::u16string_view code)
    {
        m_error = e;
        m_text.clear();
        if (e.line <= 0 || code.empty())
            return;
        // The text of the line the error is on.
        std::size_t start = 0;
        for (int line = 1; line < e.line && start != std::u16string_view::npos; ++line) {
            std::size_t nl = code.find(u'\n', start);
            start = nl == std::u16string_view::npos ? nl : nl + 1;
        }
        if (start == std::u16string_view::npos)
            return;
        std::size_t end = code.find(u'\n', start);
        std::u16string_view line = code.substr(start, end == std::u16string_view::npos ? end : end - start);
        if (!line.empty() && line.back() == u'\r')
            line.remove_suffix(1);
        m_text = line;
    }

    // The error is kept as an HRESULT, the form the control's methods return, and becomes a script
    // error number only when it is read here.
    HRESULT get_Number(LONG* number) override
    {
        if (!number)
            return E_POINTER;
        *number = NumberFromHResult(m_error.code);
        return S_OK;
    }
    HRESULT get_Source(BSTR* source) override { return PutBstr(m_error.source, source); }
    HRESULT get_Description(BSTR* description) override { return PutBstr(m_error.description, description); }
    HRESULT get_HelpFile(BSTR* helpFile) override { return PutBstr(m_error.helpFile, helpFile); }
    HRESULT get_HelpContext(LONG* helpContext) override
    {
        if (!helpContext)
            return E_POINTER;
        *helpContext = m_error.helpContext;
        return S_OK;
    }
    HRESULT get_Text(BSTR* text) override { return PutBstr(m_text, text); }
    HRESULT get_Line(LONG* line) override
    {
        if (!line)
            return E_POINTER;
        *line = m_error.line;
        return S_OK;
    }
    HRESULT get_Column(LONG* column) override
    {
        if (!column)
            return E_POINTER;
        *column = m_error.column;
        return S_OK;
    }
    HRESULT Clear() override
    {
        m_error = ScriptError();
        m_text.clear();
        return S_OK;
    }

private:
    ScriptError m_error;
    std::u16string m_text;
};

// Describes one procedure from its own copy of the information, so it does not depend on the
// collection it came from.
class ProcedureImpl final : public ComObject<IScriptProcedure>
{
public:
    explicit ProcedureImpl(ProcedureInfo info) : m_info(std::move(info)) {}
    HRESULT get_Name(BSTR* name) override { return PutBstr(m_info.name, name); }
    HRESULT get_NumArgs(LONG* count) override
    {
        if (!count)
            return E_POINTER;
        *count = m_info.argumentCount;
        return S_OK;
    }
    HRESULT get_HasReturnValue(VARIANT_BOOL* has) override
    {
        if (!has)
            return E_POINTER;
        *has = m_info.hasReturnValue ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

private:
    ProcedureInfo m_info;
};

// A snapshot taken when the collection was made: procedures added to the engine later do not
// appear in it.
class ProcedureCollectionImpl final : public ComObject<IScriptProcedureCollection>
{
public:
    explicit ProcedureCollectionImpl(std::vector<ProcedureInfo> items) : m_items(std::move(items)) {}
    HRESULT get_Count(LONG* count) override
    {
        if (!count)
            return E_POINTER;
        *count = static_cast<LONG>(m_items.size());
        return S_OK;
    }
    // Looks a procedure up by name or by a number counted from 1, and creates a new object for
    // each successful call. `*out` is nulled first, so it is null on the failures that follow.
    HRESULT get_Item(VARIANT index, IScriptProcedure** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        const VARIANT* v = &index;
        // An index passed by reference arrives as a variant pointing to another one; one level is
        // unwrapped before its type is looked at.
        if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal)
            v = v->pvarVal;
        // A string is taken as a name and never converted to a number: "2" looks for a procedure
        // of that name and gives DISP_E_BADINDEX if there is none.
        if ((v->vt & VT_TYPEMASK) == VT_BSTR) {
            std::u16string_view name = View((v->vt & VT_BYREF) ? *v->pbstrVal : v->bstrVal);
            for (const ProcedureInfo& p : m_items)
                if (EqualsNoCase(p.name, name)) {
                    *out = new ProcedureImpl(p);
                    return S_OK;
                }
            return DISP_E_BADINDEX;
        }
        VARIANT number;
        VariantInit(&number);
        // Other types go through the usual variant conversion. The result is a VT_I4, which owns
        // nothing and needs no VariantClear.
        if (FAILED(VariantChangeType(&number, v, 0, VT_I4)))
            return DISP_E_TYPEMISMATCH;
        LONG i = number.lVal;
        // With three items, 1 to 3 are accepted and 1 gives m_items[0]; 0 and 4 are bad indexes.
        // Testing for less than 1 first keeps the cast to an unsigned type from seeing a negative
        // number.
        if (i < 1 || static_cast<std::size_t>(i) > m_items.size())
            return DISP_E_BADINDEX;
        *out = new ProcedureImpl(m_items[i - 1]);
        return S_OK;
    }

private:
    std::vector<ProcedureInfo> m_items;
};

// In milliseconds, the unit of put_Timeout: ten seconds.
constexpr LONG kDefaultTimeout = 10000;

class ScriptControlImpl final : public ComObject<IScriptControl>
{
public:
    ScriptControlImpl() : m_error(new ScriptErrorImpl) {}

    HRESULT get_Language(BSTR* language) override { return PutBstr(m_language, language); }

    // Replaces the engine by a new one for the named language, ignoring case. An empty name leaves
    // the control without an engine; an unknown one returns E_INVALIDARG and keeps the present
    // engine.
    HRESULT put_Language(BSTR language) override
    {
        std::u16string_view name = View(language);
        std::unique_ptr<ScriptEngine> engine;
        if (EqualsNoCase(name, u"VBScript")) {
            engine = CreateVbsEngine();
        } else if (EqualsNoCase(name, u"JScript") || EqualsNoCase(name, u"JavaScript")) {
            engine = CreateJsEngine();
        } else if (!name.empty()) {
            return E_INVALIDARG;
        }
        // Checked before anything is changed. On refusal the engine just created is dropped by its
        // unique_ptr and the running one stays in place.
        if (RefusedWhileRunning())
            return E_UNEXPECTED;
        // The old engine goes first: its objects may still call into what it ran.
        m_engine.reset();
        m_engine = std::move(engine);
        m_language = name;
        // The new engine knows nothing of the settings made so far, so they are handed to it here.
        Configure();
        m_error->Clear();
        return S_OK;
    }

    HRESULT get_SitehWnd(std::intptr_t* window) override
    {
        if (!window)
            return E_POINTER;
        *window = m_site;
        return S_OK;
    }
    HRESULT put_SitehWnd(std::intptr_t window) override
    {
        m_site = window;
        Configure();
        return S_OK;
    }
    HRESULT get_Timeout(LONG* milliseconds) override
    {
        if (!milliseconds)
            return E_POINTER;
        *milliseconds = m_timeout;
        return S_OK;
    }
    // The value is kept in the control even when there is no engine yet; put_Language passes it on
    // when one is made.
    HRESULT put_Timeout(LONG milliseconds) override
    {
        m_timeout = milliseconds;
        Configure();
        return S_OK;
    }
    HRESULT get_AllowUI(VARIANT_BOOL* allow) override
    {
        if (!allow)
            return E_POINTER;
        *allow = m_allowUI ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT put_AllowUI(VARIANT_BOOL allow) override
    {
        m_allowUI = allow != VARIANT_FALSE;
        Configure();
        return S_OK;
    }
    HRESULT get_Error(IScriptError** error) override
    {
        if (!error)
            return E_POINTER;
        // The caller gets a reference of its own to the one Error object. A pointer fetched early
        // therefore shows later errors too, and is emptied by each later Clear.
        m_error->AddRef();
        *error = m_error;
        return S_OK;
    }
    // Without an engine the result is an empty collection, not an error.
    HRESULT get_Procedures(IScriptProcedureCollection** procedures) override
    {
        if (!procedures)
            return E_POINTER;
        *procedures =
            new ProcedureCollectionImpl(m_engine ? m_engine->Procedures() : std::vector<ProcedureInfo>());
        return S_OK;
    }

    // Bad arguments are turned away before Guard runs, so they leave the Error object as it was.
    HRESULT AddObject(BSTR name, IDispatch* object, VARIANT_BOOL addMembers) override
    {
        if (View(name).empty() || !object)
            return E_INVALIDARG;
        return Guard({}, [&] {
            RefPtr<Object> o = WrapDispatch(object);
            m_engine->AddObject(View(name), o.get(), addMembers != VARIANT_FALSE);
        });
    }

    // Unlike put_Language this keeps the engine object, so its settings are not sent again. It
    // succeeds without an engine as well.
    HRESULT Reset() override
    {
        if (RefusedWhileRunning())
            return E_UNEXPECTED;
        m_error->Clear();
        if (m_engine)
            m_engine->Reset();
        return S_OK;
    }

    HRESULT AddCode(BSTR code) override
    {
        // The source goes to Guard as well, so that the Error object can quote the line that
        // failed.
        return Guard(View(code), [&] { m_engine->AddCode(View(code)); });
    }

    HRESULT Eval(BSTR expression, VARIANT* result) override
    {
        // Initialised before anything can fail, so the caller finds an empty variant after an
        // error. VariantInit frees nothing: whatever the variant held must have been cleared by
        // the caller.
        if (result)
            VariantInit(result);
        return Guard(View(expression), [&] {
            Value v = m_engine->Eval(View(expression));
            // Converting the result happens inside Guard too, so a script error raised by the
            // conversion is reported like one from the expression.
            if (result)
                ToVariant(v, result);
        });
    }

    HRESULT ExecuteStatement(BSTR statement) override
    {
        return Guard(View(statement), [&] { m_engine->ExecuteStatement(View(statement)); });
    }

    // Copies the parameters into script values in array order, then calls the procedure. A null
    // pointer or a null array means no arguments.
    HRESULT Run(BSTR procedureName, SAFEARRAY** parameters, VARIANT* result) override
    {
        if (result)
            VariantInit(result);
        std::vector<Value> args;
        if (parameters && *parameters) {
            SAFEARRAY* sa = *parameters;
            VARTYPE vt = VT_EMPTY;
            // Only a one-dimensional array of variants is accepted; the element type decides how
            // SafeArrayGetElement fills `v` below.
            if (SafeArrayGetDim(sa) != 1 || FAILED(SafeArrayGetVartype(sa, &vt)) || vt != VT_VARIANT)
                return E_INVALIDARG;
            // The array's own bounds are used: 1 to 2 gives two arguments, just as 0 to 1 does.
            // These starting values make the loop empty.
            LONG lo = 0, hi = -1;
            SafeArrayGetLBound(sa, 1, &lo);
            SafeArrayGetUBound(sa, 1, &hi);
            for (LONG i = lo; i <= hi; ++i) {
                VARIANT v;
                VariantInit(&v);
                if (FAILED(SafeArrayGetElement(sa, &i, &v)))
                    return E_INVALIDARG;
                // Conversion can raise a script error, so each argument has its own Guard. Without
                // an engine the first one already returns E_UNEXPECTED.
                HRESULT hr = Guard({}, [&] { args.push_back(FromVariant(v)); });
                // SafeArrayGetElement made a copy that belongs to this loop. It is cleared before
                // `hr` is looked at, so a failed conversion does not leak it.
                VariantClear(&v);
                if (FAILED(hr))
                    return hr;
            }
        }
        return Guard({}, [&] {
            Value v = m_engine->Run(View(procedureName), args);
            if (result)
                ToVariant(v, result);
        });
    }

protected:
    ~ScriptControlImpl() override
    {
        // Done by hand because a member is destroyed only after this body, when the Error object
        // would already have been released.
        m_engine.reset();
        m_error->Release();
    }

private:
    // Code that is running cannot be discarded under its own feet (a host object
    // that a script calls may try).
    bool RefusedWhileRunning()
    {
        if (!m_engine || !m_engine->Running())
            return false;
        // The refusal is also written to the Error object, without source text, so that a caller
        // who got E_UNEXPECTED can read the reason.
        ScriptError e;
        e.code = E_UNEXPECTED;
        e.description = u"The script engine is running";
        m_error->Set(e, {});
        return true;
    }

    // Sends the four settings to the engine together. Each setter calls it after storing its
    // value, and without an engine it does nothing, so settings may come before the language.
    void Configure()
    {
        if (!m_engine)
            return;
        m_engine->SetTimeout(m_timeout);
        m_engine->SetMemoryLimit(m_memoryLimit);
        m_engine->SetAllowUI(m_allowUI);
        m_engine->SetOwnerWindow(reinterpret_cast<void*>(m_site));
    }

    // Runs an operation on the engine; a script error goes to the Error object and
    // its HRESULT is returned.
    template <class F>
    HRESULT Guard(std::u16string_view code, F&& body)
    {
        // Cleared at the start of each operation, so after a success the Error object holds
        // nothing from an earlier failure.
        m_error->Clear();
        if (!m_engine) {
            ScriptError e;
            e.code = E_UNEXPECTED;
            e.description = u"The script language is not set";
            m_error->Set(e, {});
            return E_UNEXPECTED;
        }
        // The control stays alive while its code runs, even if a host object that
        // the code calls releases the last outside reference.
        this->AddRef();
        // Gives the reference back on each way out. It is declared outside the try block, so the
        // handlers still use a living control; the release may destroy it, and nothing touches a
        // member afterwards.
        struct Hold
        {
            ScriptControlImpl* c;
            ~Hold() { c->Release(); }
        } hold{this};
        try {
            body();
            return S_OK;
        } catch (const ScriptError& e) {
            m_error->Set(e, code);
            // A code that is not negative would look like success to the caller, so it becomes
            // E_FAIL: 0x800A0009 is returned as it is, while a plain 9 is not. The Error object
            // keeps the original code.
            return e.code < 0 ? e.code : E_FAIL;
        } catch (const std::bad_alloc&) {
            ScriptError e;
            e.code = E_OUTOFMEMORY;
            e.description = ErrorText(kErrOutOfMemory);
            m_error->Set(e, {});
            return E_OUTOFMEMORY;
        }
    }

    std::u16string m_language;
    std::unique_ptr<ScriptEngine> m_engine;
    // The control holds one reference from construction to destruction. Callers may hold more
    // through get_Error, so the object can outlive the control.
    ScriptErrorImpl* m_error;
    std::intptr_t m_site = 0;
    LONG m_timeout = kDefaultTimeout;
    std::size_t m_memoryLimit = MemoryAccount::kDefaultLimit;
    bool m_allowUI = true;

public:
    void SetMemoryLimit(std::size_t bytes)
    {
        m_memoryLimit = bytes;
        Configure();
    }
};

} // namespace

// Works only on a control made here: the dynamic_cast gives null for a null pointer or another
// implementation of the interface, and both end in E_INVALIDARG, as does a limit of 0.
HRESULT SetScriptMemoryLimit(IScriptControl* control, std::size_t bytes)
{
    auto* ours = dynamic_cast<ScriptControlImpl*>(control);
    if (!ours || bytes == 0)
        return E_INVALIDARG;
    ours->SetMemoryLimit(bytes);
    return S_OK;
}

HRESULT CreateScriptControl(REFCLSID clsid, REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (clsid != CLSID_ScriptControl)
        return REGDB_E_CLASSNOTREG;
    auto* control = new ScriptControlImpl;
    HRESULT hr = control->QueryInterface(iid, out);
    // Drops the reference the object was created with. After a successful QueryInterface the
    // caller's remains; after a failed one this destroys the control.
    control->Release();
    return hr;
}

} // namespace platform::script
