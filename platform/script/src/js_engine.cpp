// JScript through Duktape. Host objects appear to scripts as Proxy objects whose
// traps call the object's members; JavaScript objects handed to a host appear to it
// as objects whose default member calls them (callbacks) and whose names are their
// properties. Text crosses as UTF-16 code units (CESU-8 inside Duktape).
//
// A Duktape error thrown inside a bridge function unwinds as a C++ exception (see
// duktape_build.cpp); the bridge functions catch the engines' own ScriptError and
// rethrow it as a JavaScript Error carrying `number` and `description`.
#include "engine.h"

#include "convert.h"
#include "datetime.h"
#include "locale_info.h"
#include "run_limits.h"
#include "script_objects.h"
#include "text.h"

#include <duktape.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unordered_map>

namespace platform::script {
class JsEngine;
}

bool PlatformScriptDuktapeTimedOut(void* heapUserData);
int PlatformScriptDuktapeNativeCheck(void* heapUserData);

namespace platform::script {

namespace {

// Memory a script may take unless the host sets another limit: beyond it
// allocations fail and Duktape raises an error.
constexpr std::size_t kHeapLimit = MemoryAccount::kDefaultLimit;

// Finalizers that run when the heap is destroyed get the engine's time-out, or this
// much when it has none, so that one looping for ever cannot hang Reset.
constexpr long kFinalizerTimeoutMs = 10000;

// Allocations at least this large check the clock each time; smaller ones every
// kAllocCheckInterval-th time.
constexpr std::size_t kLargeAlloc = std::size_t(64) << 10;
constexpr std::uint32_t kAllocCheckInterval = 256;

constexpr const char* kHostPointer = "\xFF"
                                     "host";
constexpr const char* kHandler = "\xFF"
                                 "handler";
constexpr const char* kRefs = "\xFF"
                              "refs";
constexpr const char* kMemberTarget = "\xFF"
                                      "target";
constexpr const char* kMemberId = "\xFF"
                                  "id";

struct FatalError
{};

// ---- text ----

std::u16string FromDuk(duk_context* ctx, duk_idx_t idx)
{
    duk_size_t n = 0;
    const char* s = duk_safe_to_lstring(ctx, idx, &n);
    std::u16string out;
    out.reserve(n);
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    for (duk_size_t i = 0; i < n;) {
        unsigned c = p[i];
        if (c < 0x80) {
            out.push_back(static_cast<char16_t>(c));
            ++i;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < n) {
            out.push_back(static_cast<char16_t>((c & 0x1F) << 6 | (p[i + 1] & 0x3F)));
            i += 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < n) {
            out.push_back(
                static_cast<char16_t>((c & 0x0F) << 12 | (p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F)));
            i += 3;
        } else if ((c & 0xF8) == 0xF0 && i + 3 < n) {
            char32_t cp =
                (c & 0x07) << 18 | (p[i + 1] & 0x3F) << 12 | (p[i + 2] & 0x3F) << 6 | (p[i + 3] & 0x3F);
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
            i += 4;
        } else {
            out.push_back(0xFFFD);
            ++i;
        }
    }
    return out;
}

// Every UTF-16 unit on its own (surrogates as three bytes each): CESU-8.
void PushText(duk_context* ctx, std::u16string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (char16_t c : text) {
        if (c < 0x80) {
            bytes.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            bytes.push_back(static_cast<char>(0xC0 | (c >> 6)));
            bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            bytes.push_back(static_cast<char>(0xE0 | (c >> 12)));
            bytes.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    duk_push_lstring(ctx, bytes.data(), bytes.size());
}

// ---- dates: JavaScript's UTC milliseconds against local OLE dates ----

double OleFromJsTime(double ms)
{
    std::time_t seconds = static_cast<std::time_t>(std::floor(ms / 1000));
    std::tm local{};
    localtime_r(&seconds, &local);
    double day = 0;
    MakeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, &day);
    double fraction = (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
    return JoinDateTime(day, fraction);
}

double JsTimeFromOle(double serial)
{
    DateParts p;
    if (!SplitDate(serial, p))
        return 0;
    std::tm local{};
    local.tm_year = p.year - 1900;
    local.tm_mon = p.month - 1;
    local.tm_mday = p.day;
    local.tm_hour = p.hour;
    local.tm_min = p.minute;
    local.tm_sec = p.second;
    local.tm_isdst = -1;
    return static_cast<double>(std::mktime(&local)) * 1000.0;
}

} // namespace

class JsEngine final : public ScriptEngine
{
public:
    JsEngine() { CreateHeap(); }
    ~JsEngine() override { DestroyHeap(); }

    void AddCode(std::u16string_view code) override;
    void ExecuteStatement(std::u16string_view code) override { AddCode(code); }
    Value Eval(std::u16string_view expression) override;
    Value Run(std::u16string_view name, std::span<Value> args) override;
    void AddObject(std::u16string_view name, Object* object, bool addMembers) override;
    void Reset() override
    {
        DestroyHeap();
        CreateHeap();
    }
    bool Running() const override { return m_runDepth > 0; }
    std::vector<ProcedureInfo> Procedures() override;
    void SetTimeout(long milliseconds) override { m_timeoutMs = milliseconds; }
    void SetMemoryLimit(std::size_t bytes) override
    {
        m_heapLimit = bytes;
        m_valueMemory->SetLimit(bytes);
    }
    void SetCreateObject(CreateObjectFn fn) override { m_createObject = std::move(fn); }
    void SetAllowUI(bool) override {} // JScript has no message boxes of its own
    void SetOwnerWindow(void*) override {}

    bool TimedOut()
    {
        if (m_destroying)
            return std::chrono::steady_clock::now() > m_deadline;
        return m_runDepth > 0 && m_timeoutMs > 0 && std::chrono::steady_clock::now() > m_deadline;
    }
    // Duktape's check on entering native recursion (calls, regular expression
    // matching, JSON): time runs out inside built-in work too.
    bool NativeCheckFails() { return (++m_nativeChecks & 0x3F) == 0 && TimedOut(); }

    // ---- used by the bridge functions ----
    void PushValue(const Value& v);
    Value ToValue(duk_idx_t idx);
    void PushHost(Object* o);
    // A plain object holding a reference to `o` (released when it is collected).
    void PushHostTarget(Object* o);
    duk_context* Context() const { return m_ctx; }
    ObjectTracker* Tracker() { return &m_tracker; }
    // The reference a host target's finalizer gives back (see m_hostHolds).
    void DropHostHold(Object* o)
    {
        const auto it = m_hostHolds.find(o);
        if (it != m_hostHolds.end() && --it->second == 0)
            m_hostHolds.erase(it);
    }
    RefPtr<Object> CreateObject(std::u16string_view progId);
    [[noreturn]] static void ThrowJs(duk_context* ctx, const ScriptError& e);

    static void* Alloc(void* udata, duk_size_t size);
    static void* Realloc(void* udata, void* ptr, duk_size_t size);
    static void Free(void* udata, void* ptr);
    static void Fatal(void* udata, const char* msg);

private:
    struct RunScope
    {
        JsEngine& e;
        RunContextScope context;
        explicit RunScope(JsEngine& engine) : e(engine), context(&engine.m_runContext)
        {
            if (e.m_runDepth++ == 0 && e.m_timeoutMs > 0)
                e.m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(e.m_timeoutMs);
        }
        ~RunScope() { --e.m_runDepth; }
    };
    // While Duktape runs script code under a protected call, an allocation after the
    // time is up fails, so that built-in work that allocates as it goes (a join of a
    // huge array) ends; outside them (reading the result or the error) allocations
    // never fail for time.
    struct ProtectedScope
    {
        JsEngine& e;
        bool saved;
        explicit ProtectedScope(JsEngine& engine) : e(engine), saved(engine.m_protected)
        {
            e.m_protected = true;
        }
        ~ProtectedScope() { e.m_protected = saved; }
    };
    static void CheckTimeOf(void* engine);
    bool AllocationTooLate(std::size_t size)
    {
        if (!m_protected || m_destroying)
            return false;
        if (size < kLargeAlloc && (++m_allocChecks % kAllocCheckInterval) != 0)
            return false;
        return TimedOut();
    }

    void CreateHeap();
    void DestroyHeap();
    void InstallGlobals();
    // The error on top of the stack as a ScriptError (and pops it).
    ScriptError TakeError(bool compiling);
    // Compiles the text (as a program, or with DUK_COMPILE_EVAL as an expression) and
    // runs it, leaving its value on the stack; failures raise ScriptError.
    void CompileAndRun(std::u16string_view code, const char* name, duk_uint_t flags);
    void CheckHeap();

    duk_context* m_ctx = nullptr;
    ObjectTracker m_tracker;
    // The references host targets hold, by object: a finalizer gives its one back;
    // what is left when the heap has gone (finalizers that never ran because a looping
    // one used up the time) is released then.
    std::unordered_map<Object*, int> m_hostHolds;
    long m_timeoutMs = 0;
    std::chrono::steady_clock::time_point m_deadline;
    int m_runDepth = 0;
    bool m_protected = false;
    bool m_destroying = false;
    std::uint32_t m_nativeChecks = 0;
    std::uint32_t m_allocChecks = 0;
    // The engine's own values outside Duktape's heap (what script-made Dictionary and
    // RegExp objects hold) have a limit of their own, the same as the heap's.
    RefPtr<MemoryAccount> m_valueMemory{MemoryAccount::Create()};
    RunContext m_runContext{m_valueMemory.get(), &JsEngine::CheckTimeOf, this};
    std::size_t m_heapLimit = kHeapLimit;
    std::size_t m_allocated = 0;
    bool m_broken = false;
    CreateObjectFn m_createObject;
    std::uint32_t m_lcid = UserDefaultLcid();
    std::vector<std::u16string> m_procedures;
};

namespace {

JsEngine* EngineOf(duk_context* ctx)
{
    duk_memory_functions funcs;
    duk_get_memory_functions(ctx, &funcs);
    return static_cast<JsEngine*>(funcs.udata);
}

// Allocations carry their size in front, so that the heap's total is known.
struct alignas(std::max_align_t) AllocHeader
{
    std::size_t size;
};

Object* HostOf(duk_context* ctx, duk_idx_t idx)
{
    if (!duk_is_object(ctx, idx))
        return nullptr;
    if (!duk_get_prop_string(ctx, idx, kHostPointer)) {
        duk_pop(ctx);
        return nullptr;
    }
    auto* o = static_cast<Object*>(duk_get_pointer(ctx, -1));
    duk_pop(ctx);
    return o;
}

// Runs a bridge body, turning the engines' errors into JavaScript errors.
template <class F>
duk_ret_t Guarded(duk_context* ctx, F&& body)
{
    ScriptError error;
    try {
        return body();
    } catch (const ScriptError& e) {
        error = e;
    } catch (const std::bad_alloc&) {
        error.code = HResultFromNumber(kErrOutOfMemory);
        error.description = ErrorText(kErrOutOfMemory);
    }
    JsEngine::ThrowJs(ctx, error);
}

duk_ret_t HostFinalizer(duk_context* ctx)
{
    if (duk_get_prop_string(ctx, 0, kHostPointer)) {
        if (auto* o = static_cast<Object*>(duk_get_pointer(ctx, -1))) {
            EngineOf(ctx)->DropHostHold(o);
            o->Release();
        }
        duk_pop(ctx);
        duk_push_pointer(ctx, nullptr);
        duk_put_prop_string(ctx, 0, kHostPointer);
    }
    return 0;
}

// A host member as a function: calls it with DISPATCH_METHOD | DISPATCH_PROPERTYGET.
// The host object and member a bridge function was made for (PushMethod and the
// global accessors): pushes the function's target object and returns the object.
Object* CurrentMember(duk_context* ctx, DispId* id)
{
    duk_push_current_function(ctx);
    duk_get_prop_string(ctx, -1, kMemberTarget);
    Object* o = HostOf(ctx, -1);
    duk_get_prop_string(ctx, -2, kMemberId);
    *id = duk_get_int(ctx, -1);
    duk_pop(ctx);
    duk_remove(ctx, -2);
    if (!o)
        Raise(kErrObjectRequired);
    return o;
}

// A host member as a function: calls it with DISPATCH_METHOD | DISPATCH_PROPERTYGET.
duk_ret_t HostMethodCall(duk_context* ctx)
{
    return Guarded(ctx, [&]() -> duk_ret_t {
        JsEngine* engine = EngineOf(ctx);
        duk_idx_t n = duk_get_top(ctx);
        DispId id;
        Object* o = CurrentMember(ctx, &id);
        std::vector<Value> values(static_cast<std::size_t>(n));
        std::vector<Arg> args(static_cast<std::size_t>(n));
        for (duk_idx_t i = 0; i < n; ++i) {
            values[i] = engine->ToValue(i);
            args[i] = {&values[i], false};
        }
        RefPtr<Object> hold = RefPtr<Object>::Share(o);
        Value result;
        o->Invoke(id, kDispatchMethod | kDispatchPropertyGet, args, &result);
        engine->PushValue(result);
        return 1;
    });
}

// A callable that stands for the object itself: toString / valueOf give its default value.
duk_ret_t HostDefaultValue(duk_context* ctx)
{
    return Guarded(ctx, [&]() -> duk_ret_t {
        duk_push_this(ctx);
        Object* o = HostOf(ctx, -1);
        duk_pop(ctx);
        if (!o) {
            duk_push_string(ctx, "[object]");
            return 1;
        }
        Value v;
        try {
            v = DefaultValue(o);
        } catch (const ScriptError&) {
            PushText(ctx, u"[object " + o->TypeName() + u"]");
            return 1;
        }
        EngineOf(ctx)->PushValue(v);
        return 1;
    });
}

void PushMethod(duk_context* ctx, duk_idx_t target, DispId id)
{
    target = duk_normalize_index(ctx, target);
    duk_push_c_function(ctx, HostMethodCall, DUK_VARARGS);
    duk_dup(ctx, target);
    duk_put_prop_string(ctx, -2, kMemberTarget);
    duk_push_int(ctx, id);
    duk_put_prop_string(ctx, -2, kMemberId);
}

// Pushes what reading a member gives: a member that is no property reads as a
// function to call. The object says which it is where it knows; otherwise a
// refused property read tells.
void PushMember(duk_context* ctx, Object* o, DispId id, duk_idx_t target)
{
    RefPtr<Object> hold = RefPtr<Object>::Share(o);
    Object::MemberKind kind = o->KindOfMember(id);
    if (kind != Object::MemberKind::Method) {
        Value r;
        try {
            o->Invoke(id, kDispatchPropertyGet, {}, &r);
            EngineOf(ctx)->PushValue(r);
            return;
        } catch (const ScriptError&) {
            if (kind == Object::MemberKind::Property)
                throw;
        }
    }
    PushMethod(ctx, target, id);
}

[[noreturn]] void RaiseNoSuchMember(std::u16string_view name)
{
    std::u16string text(ErrorText(kErrNoSuchMember));
    Raise(kErrNoSuchMember, text + u": '" + std::u16string(name) + u"'");
}

// get(target, key, receiver). A name the object does not know is an error, as
// JScript has it for automation objects, so that a misspelt member fails where it
// is read; only the names the engine itself asks for when it turns the object
// into a primitive or into JSON read as absent or as the default value.
duk_ret_t HostGet(duk_context* ctx)
{
    return Guarded(ctx, [&]() -> duk_ret_t {
        Object* o = HostOf(ctx, 0);
        if (!o || duk_is_symbol(ctx, 1))
            return 0;
        std::u16string name = FromDuk(ctx, 1);
        DispId id = o->GetIdOfName(name);
        if (id == kDispIdUnknown) {
            if (name == u"toString" || name == u"valueOf") {
                duk_push_c_function(ctx, HostDefaultValue, 0);
                return 1;
            }
            if (name == u"toJSON")
                return 0;
            RaiseNoSuchMember(name);
        }
        PushMember(ctx, o, id, 0);
        return 1;
    });
}

// set(target, key, value, receiver)
duk_ret_t HostSet(duk_context* ctx)
{
    return Guarded(ctx, [&]() -> duk_ret_t {
        Object* o = HostOf(ctx, 0);
        if (!o || duk_is_symbol(ctx, 1))
            Raise(kErrNoSuchMember);
        std::u16string name = FromDuk(ctx, 1);
        DispId id = o->GetIdOfName(name);
        if (id == kDispIdUnknown)
            RaiseNoSuchMember(name);
        Value v = EngineOf(ctx)->ToValue(2);
        Arg arg{&v, false};
        RefPtr<Object> hold = RefPtr<Object>::Share(o);
        o->Invoke(id, kDispatchPropertyPut, {&arg, 1}, nullptr);
        duk_push_true(ctx);
        return 1;
    });
}

// has(target, key)
duk_ret_t HostHas(duk_context* ctx)
{
    return Guarded(ctx, [&]() -> duk_ret_t {
        Object* o = HostOf(ctx, 0);
        bool found = o && !duk_is_symbol(ctx, 1) && o->GetIdOfName(FromDuk(ctx, 1)) != kDispIdUnknown;
        duk_push_boolean(ctx, found);
        return 1;
    });
}

// new ActiveXObject(progId)
duk_ret_t ActiveXObject(duk_context* ctx)
{
    return Guarded(ctx, [&]() -> duk_ret_t {
        JsEngine* engine = EngineOf(ctx);
        RefPtr<Object> o = engine->CreateObject(FromDuk(ctx, 0));
        engine->PushHost(o.get());
        return 1;
    });
}

// The accessor of a named object's member made a global name: reads the member
// (or gives the function that calls it), or writes it.
duk_ret_t GlobalMemberAccessor(duk_context* ctx)
{
    return Guarded(ctx, [&]() -> duk_ret_t {
        duk_idx_t n = duk_get_top(ctx);
        DispId id;
        Object* o = CurrentMember(ctx, &id);
        duk_idx_t target = duk_get_top_index(ctx);
        if (n == 0) {
            PushMember(ctx, o, id, target);
            return 1;
        }
        Value v = EngineOf(ctx)->ToValue(0);
        Arg arg{&v, false};
        RefPtr<Object> hold = RefPtr<Object>::Share(o);
        o->Invoke(id, kDispatchPropertyPut, {&arg, 1}, nullptr);
        return 0;
    });
}

// items(collection): the elements of a host collection (For Each order) or of a
// JavaScript array, as an array; the native half of Enumerator and VBArray.
duk_ret_t CollectionItems(duk_context* ctx)
{
    return Guarded(ctx, [&]() -> duk_ret_t {
        if (duk_is_array(ctx, 0)) {
            duk_dup(ctx, 0);
            return 1;
        }
        Object* o = HostOf(ctx, 0);
        if (!o)
            Raise(kErrNotCollection);
        std::unique_ptr<Enumerator> items(o->NewEnum());
        if (!items)
            Raise(kErrNotCollection);
        duk_idx_t arr = duk_push_array(ctx);
        Value v;
        for (duk_uarridx_t i = 0; items->Next(v); ++i) {
            EngineOf(ctx)->PushValue(v);
            duk_put_prop_index(ctx, arr, i);
        }
        return 1;
    });
}

// JScript's Enumerator (over automation collections) and VBArray (over the arrays
// automation objects return, which arrive here as JavaScript arrays already).
constexpr const char* kJScriptObjects = R"((function (global, items) {
    function Enumerator(collection) {
        if (!(this instanceof Enumerator)) return new Enumerator(collection);
        this._items = collection === undefined ? [] : items(collection);
        this._index = 0;
    }
    Enumerator.prototype.atEnd = function () { return this._index >= this._items.length; };
    Enumerator.prototype.item = function () { return this._items[this._index]; };
    Enumerator.prototype.moveNext = function () { if (this._index < this._items.length) this._index++; };
    Enumerator.prototype.moveFirst = function () { this._index = 0; };
    function VBArray(array) {
        if (!(this instanceof VBArray)) return new VBArray(array);
        this._items = items(array);
    }
    VBArray.prototype.toArray = function () { return this._items.slice(); };
    VBArray.prototype.lbound = function () { return 0; };
    VBArray.prototype.ubound = function () { return this._items.length - 1; };
    VBArray.prototype.getItem = function (i) { return this._items[i]; };
    VBArray.prototype.dimensions = function () { return 1; };
    Object.defineProperty(global, 'Enumerator', { value: Enumerator, writable: true, configurable: true });
    Object.defineProperty(global, 'VBArray', { value: VBArray, writable: true, configurable: true });
}))";

// A JavaScript value handed to a host: its default member calls it, its names are
// its properties. The value stays in the heap's stash while the object lives.
class JsObjectRef final : public TrackedObject
{
public:
    JsObjectRef(JsEngine* engine, duk_idx_t idx) : TrackedObject(engine->Tracker()), m_engine(engine)
    {
        static std::atomic<std::uint64_t> counter{0};
        m_key = "r" + std::to_string(++counter);
        duk_context* ctx = engine->Context();
        idx = duk_normalize_index(ctx, idx);
        duk_push_heap_stash(ctx);
        duk_get_prop_string(ctx, -1, kRefs);
        duk_dup(ctx, idx);
        duk_put_prop_string(ctx, -2, m_key.c_str());
        duk_pop_2(ctx);
    }

    DispId GetIdOfName(std::u16string_view name) override
    {
        for (std::size_t i = 0; i < m_names.size(); ++i)
            if (m_names[i] == name)
                return static_cast<DispId>(i + 1);
        m_names.emplace_back(name);
        return static_cast<DispId>(m_names.size());
    }

    void Invoke(DispId id, std::uint16_t flags, std::span<const Arg> args, Value* result) override
    {
        if (!m_engine)
            RaiseHResult(static_cast<HResult>(0x8000FFFFu), u"The object's script engine has been reset");
        duk_context* ctx = m_engine->Context();
        duk_idx_t base = duk_get_top(ctx);
        Push();
        bool put = flags & (kDispatchPropertyPut | kDispatchPropertyPutRef);
        int rc = DUK_EXEC_SUCCESS;
        if (id == kDispIdValue && !put) {
            // Calling the object: a callback.
            duk_push_undefined(ctx);
            for (const Arg& a : args)
                m_engine->PushValue(*a.value);
            rc = duk_pcall_method(ctx, static_cast<duk_idx_t>(args.size()));
        } else {
            if (id < 1 || static_cast<std::size_t>(id) > m_names.size())
                Raise(kErrNoSuchMember);
            PushText(ctx, m_names[id - 1]);
            if (put) {
                if (args.empty())
                    Raise(kErrArgCount);
                m_engine->PushValue(*args.back().value);
                duk_put_prop(ctx, -3);
                duk_set_top(ctx, base);
                return;
            }
            duk_get_prop(ctx, -2);
            if (duk_is_callable(ctx, -1) && (flags & kDispatchMethod)) {
                duk_dup(ctx, -2);
                for (const Arg& a : args)
                    m_engine->PushValue(*a.value);
                rc = duk_pcall_method(ctx, static_cast<duk_idx_t>(args.size()));
            }
        }
        if (rc != DUK_EXEC_SUCCESS) {
            std::u16string message = FromDuk(ctx, -1);
            duk_set_top(ctx, base);
            RaiseHResult(HResultFromNumber(5022), message, u"Microsoft JScript runtime error");
        }
        Value r = m_engine->ToValue(-1);
        duk_set_top(ctx, base);
        if (result)
            *result = std::move(r);
    }

    std::u16string TypeName() override { return u"JScriptTypeInfo"; }
    const void* Identity() override { return this; }

    // Pushes the JavaScript value it stands for.
    void Push()
    {
        duk_context* ctx = m_engine->Context();
        duk_push_heap_stash(ctx);
        duk_get_prop_string(ctx, -1, kRefs);
        duk_get_prop_string(ctx, -1, m_key.c_str());
        duk_remove(ctx, -2);
        duk_remove(ctx, -2);
    }
    JsEngine* Engine() const { return m_engine; }

protected:
    ~JsObjectRef() override
    {
        if (m_engine) {
            duk_context* ctx = m_engine->Context();
            duk_push_heap_stash(ctx);
            duk_get_prop_string(ctx, -1, kRefs);
            duk_del_prop_string(ctx, -1, m_key.c_str());
            duk_pop_2(ctx);
        }
    }
    void OnUntracked() override { m_engine = nullptr; }

private:
    JsEngine* m_engine;
    std::string m_key;
    std::vector<std::u16string> m_names;
};

} // namespace

void* JsEngine::Alloc(void* udata, duk_size_t size)
{
    auto* e = static_cast<JsEngine*>(udata);
    if (size > e->m_heapLimit || e->m_allocated + size > e->m_heapLimit || e->AllocationTooLate(size))
        return nullptr;
    auto* h = static_cast<AllocHeader*>(std::malloc(sizeof(AllocHeader) + size));
    if (!h)
        return nullptr;
    h->size = size;
    e->m_allocated += size;
    return h + 1;
}

void* JsEngine::Realloc(void* udata, void* ptr, duk_size_t size)
{
    auto* e = static_cast<JsEngine*>(udata);
    if (!ptr)
        return Alloc(udata, size);
    AllocHeader* h = static_cast<AllocHeader*>(ptr) - 1;
    if (size == 0) {
        Free(udata, ptr);
        return nullptr;
    }
    if (size > h->size && (size > e->m_heapLimit || e->m_allocated + (size - h->size) > e->m_heapLimit ||
                           e->AllocationTooLate(size)))
        return nullptr;
    std::size_t old = h->size;
    auto* n = static_cast<AllocHeader*>(std::realloc(h, sizeof(AllocHeader) + size));
    if (!n)
        return nullptr;
    e->m_allocated = e->m_allocated - old + size;
    n->size = size;
    return n + 1;
}

void JsEngine::Free(void* udata, void* ptr)
{
    if (!ptr)
        return;
    auto* e = static_cast<JsEngine*>(udata);
    AllocHeader* h = static_cast<AllocHeader*>(ptr) - 1;
    e->m_allocated -= h->size;
    std::free(h);
}

void JsEngine::Fatal(void* udata, const char*)
{
    static_cast<JsEngine*>(udata)->m_broken = true;
    throw FatalError{};
}

void JsEngine::CreateHeap()
{
    m_ctx = duk_create_heap(Alloc, Realloc, Free, this, Fatal);
    if (!m_ctx)
        Raise(kErrOutOfMemory);
    m_broken = false;
    InstallGlobals();
}

void JsEngine::DestroyHeap()
{
    m_procedures.clear();
    m_tracker.ReleaseAll();
    if (m_ctx) {
        // Destroying the heap runs the finalizers of the objects still alive: they run
        // against a deadline of their own, and one that loops ends with the time-out
        // error, which Duktape ignores for a finalizer, so destruction goes on.
        bool wasDestroying = m_destroying;
        m_destroying = true;
        m_deadline = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(m_timeoutMs > 0 ? m_timeoutMs : kFinalizerTimeoutMs);
        try {
            duk_destroy_heap(m_ctx);
        } catch (...) {
        }
        m_destroying = wasDestroying;
        m_ctx = nullptr;
    }
    std::unordered_map<Object*, int> left;
    left.swap(m_hostHolds);
    for (const auto& [object, count] : left) {
        for (int i = 0; i < count; ++i)
            object->Release();
    }
}

void JsEngine::CheckTimeOf(void* engine)
{
    if (static_cast<JsEngine*>(engine)->TimedOut()) {
        ScriptError e;
        e.code = kHrTimeout;
        e.description = u"Script execution timed out";
        e.source = u"Microsoft JScript runtime error";
        e.uncatchable = true;
        throw e;
    }
}

void JsEngine::InstallGlobals()
{
    duk_context* ctx = m_ctx;
    duk_push_heap_stash(ctx);
    duk_push_object(ctx);
    duk_put_prop_string(ctx, -2, kRefs);
    duk_push_object(ctx);
    duk_push_c_function(ctx, HostGet, 3);
    duk_put_prop_string(ctx, -2, "get");
    duk_push_c_function(ctx, HostSet, 4);
    duk_put_prop_string(ctx, -2, "set");
    duk_push_c_function(ctx, HostHas, 2);
    duk_put_prop_string(ctx, -2, "has");
    duk_put_prop_string(ctx, -2, kHandler);
    duk_pop(ctx);
    duk_push_c_function(ctx, ActiveXObject, 1);
    duk_put_global_string(ctx, "ActiveXObject");
    duk_eval_string(ctx, kJScriptObjects);
    duk_push_global_object(ctx);
    duk_push_c_function(ctx, CollectionItems, 1);
    duk_call(ctx, 2);
    duk_pop(ctx);
}

void JsEngine::PushHostTarget(Object* o)
{
    duk_context* ctx = m_ctx;
    duk_push_object(ctx);
    o->AddRef();
    ++m_hostHolds[o];
    duk_push_pointer(ctx, o);
    duk_put_prop_string(ctx, -2, kHostPointer);
    duk_push_c_function(ctx, HostFinalizer, 1);
    duk_set_finalizer(ctx, -2);
}

void JsEngine::PushHost(Object* o)
{
    duk_context* ctx = m_ctx;
    PushHostTarget(o); // the proxy's target holds the object
    duk_push_heap_stash(ctx);
    duk_get_prop_string(ctx, -1, kHandler);
    duk_remove(ctx, -2);
    duk_push_proxy(ctx, 0);
}

void JsEngine::PushValue(const Value& v)
{
    duk_context* ctx = m_ctx;
    switch (v.type()) {
    case VarType::Empty:
    case VarType::Error:
        duk_push_undefined(ctx);
        return;
    case VarType::Null:
        duk_push_null(ctx);
        return;
    case VarType::Boolean:
        duk_push_boolean(ctx, v.boolVal());
        return;
    case VarType::String:
        PushText(ctx, v.str().view());
        return;
    case VarType::Date:
        duk_get_global_string(ctx, "Date");
        duk_push_number(ctx, JsTimeFromOle(v.date()));
        duk_new(ctx, 1);
        return;
    case VarType::Object: {
        Object* o = v.obj();
        if (!o) {
            duk_push_null(ctx);
            return;
        }
        if (auto* ref = dynamic_cast<JsObjectRef*>(o); ref && ref->Engine() == this) {
            ref->Push();
            return;
        }
        PushHost(o);
        return;
    }
    case VarType::Array: {
        // A JavaScript array of the elements (all dimensions, in storage order).
        const ArrayData* a = v.arr();
        duk_idx_t arr = duk_push_array(ctx);
        for (std::size_t i = 0; i < a->elements.size(); ++i) {
            PushValue(a->elements[i]);
            duk_put_prop_index(ctx, arr, static_cast<duk_uarridx_t>(i));
        }
        return;
    }
    default:
        duk_push_number(ctx, ToDouble(v, LocaleFor(1033)));
        return;
    }
}

Value JsEngine::ToValue(duk_idx_t idx)
{
    duk_context* ctx = m_ctx;
    idx = duk_normalize_index(ctx, idx);
    switch (duk_get_type(ctx, idx)) {
    case DUK_TYPE_UNDEFINED:
    case DUK_TYPE_NONE:
        return Value();
    case DUK_TYPE_NULL:
        return Value::Null();
    case DUK_TYPE_BOOLEAN:
        return Value::Boolean(duk_get_boolean(ctx, idx));
    case DUK_TYPE_NUMBER: {
        double d = duk_get_number(ctx, idx);
        if (d == std::trunc(d) && d >= -2147483648.0 && d <= 2147483647.0 && !(d == 0 && std::signbit(d)))
            return Value::Long(static_cast<std::int32_t>(d));
        return Value::Double(d);
    }
    case DUK_TYPE_STRING:
        return Value::Str(FromDuk(ctx, idx));
    case DUK_TYPE_OBJECT: {
        if (Object* o = HostOf(ctx, idx))
            return Value::Obj(o);
        duk_get_global_string(ctx, "Date");
        bool isDate = duk_instanceof(ctx, idx, -1);
        duk_pop(ctx);
        if (isDate) {
            duk_get_prop_string(ctx, idx, "getTime");
            duk_dup(ctx, idx);
            duk_call_method(ctx, 0);
            double ms = duk_get_number(ctx, -1);
            duk_pop(ctx);
            return Value::Date(OleFromJsTime(ms));
        }
        return Value::ObjNoAddRef(new JsObjectRef(this, idx));
    }
    case DUK_TYPE_LIGHTFUNC:
        return Value::ObjNoAddRef(new JsObjectRef(this, idx));
    default:
        return Value();
    }
}

void JsEngine::ThrowJs(duk_context* ctx, const ScriptError& e)
{
    std::string message = Narrow(e.description);
    // Duktape's error-code flag that makes the error's lineNumber the calling
    // script's rather than this file's (DUK_ERRCODE_FLAG_NOBLAME_FILELINE inside
    // the amalgamated source, not in its public header).
    constexpr duk_errcode_t kNoBlameFileLine = 1L << 24;
    duk_push_error_object(ctx, DUK_ERR_ERROR | kNoBlameFileLine, "%s", message.c_str());
    duk_push_int(ctx, e.code);
    duk_put_prop_string(ctx, -2, "number");
    PushText(ctx, e.description);
    duk_put_prop_string(ctx, -2, "description");
    PushText(ctx, e.source);
    duk_put_prop_string(ctx, -2, "source");
    duk_throw(ctx);
    __builtin_unreachable();
}

RefPtr<Object> JsEngine::CreateObject(std::u16string_view progId)
{
    return CreateScriptObject(progId, m_createObject, m_lcid, &m_tracker);
}

ScriptError JsEngine::TakeError(bool compiling)
{
    duk_context* ctx = m_ctx;
    ScriptError e;
    e.source = compiling ? u"Microsoft JScript compilation error" : u"Microsoft JScript runtime error";
    if (duk_is_object(ctx, -1)) {
        if (duk_get_prop_string(ctx, -1, "number") && duk_is_number(ctx, -1)) {
            e.code = static_cast<HResult>(duk_get_int(ctx, -1));
            duk_pop(ctx);
            if (duk_get_prop_string(ctx, -1, "description"))
                e.description = FromDuk(ctx, -1);
            duk_pop(ctx);
            if (duk_get_prop_string(ctx, -1, "source") && duk_is_string(ctx, -1))
                e.source = FromDuk(ctx, -1);
        } else {
            duk_pop(ctx);
            duk_get_prop_string(ctx, -1, "name");
            std::u16string name = duk_is_string(ctx, -1) ? FromDuk(ctx, -1) : u"";
            duk_pop(ctx);
            duk_get_prop_string(ctx, -1, "message");
            e.description = duk_is_string(ctx, -1) ? FromDuk(ctx, -1) : FromDuk(ctx, -2);
            int number = 5022; // Exception thrown and not caught
            if (name == u"SyntaxError")
                number = kErrSyntax;
            else if (name == u"ReferenceError")
                number = 5009; // Undefined identifier
            else if (name == u"TypeError")
                number = 5007; // Object expected
            e.code = HResultFromNumber(number);
        }
        duk_pop(ctx);
        if (duk_get_prop_string(ctx, -1, "lineNumber") && duk_is_number(ctx, -1))
            e.line = duk_get_int(ctx, -1);
        duk_pop(ctx);
    } else {
        e.description = FromDuk(ctx, -1);
        e.code = HResultFromNumber(5022);
    }
    duk_pop(ctx);
    if (!compiling && m_timeoutMs > 0 && m_runDepth > 0 && std::chrono::steady_clock::now() > m_deadline) {
        e.code = kHrTimeout;
        e.description = u"Script execution timed out";
        e.uncatchable = true;
    }
    return e;
}

void JsEngine::CheckHeap()
{
    if (m_broken) {
        // A fatal error leaves the heap unusable; start again with an empty one.
        DestroyHeap();
        CreateHeap();
        Raise(51);
    }
}

void JsEngine::CompileAndRun(std::u16string_view code, const char* name, duk_uint_t flags)
{
    duk_context* ctx = m_ctx;
    duk_idx_t base = duk_get_top(ctx);
    PushText(ctx, code);
    duk_push_string(ctx, name);
    try {
        if (duk_pcompile(ctx, flags) != 0) {
            ScriptError e = TakeError(true);
            duk_set_top(ctx, base);
            throw e;
        }
        int rc;
        {
            ProtectedScope inScript(*this);
            rc = duk_pcall(ctx, 0);
        }
        if (rc != 0) {
            ScriptError e = TakeError(false);
            duk_set_top(ctx, base);
            throw e;
        }
    } catch (const FatalError&) {
        CheckHeap();
    }
}

void JsEngine::AddCode(std::u16string_view code)
{
    RunScope scope(*this);
    duk_context* ctx = m_ctx;
    duk_idx_t base = duk_get_top(ctx);
    // Names already global, to tell which functions this code declares.
    std::vector<std::string> before;
    duk_push_global_object(ctx);
    duk_enum(ctx, -1, DUK_ENUM_OWN_PROPERTIES_ONLY);
    while (duk_next(ctx, -1, 0)) {
        before.emplace_back(duk_safe_to_string(ctx, -1));
        duk_pop(ctx);
    }
    duk_set_top(ctx, base);

    CompileAndRun(code, "code", 0);
    duk_set_top(ctx, base);

    duk_push_global_object(ctx);
    duk_enum(ctx, -1, DUK_ENUM_OWN_PROPERTIES_ONLY);
    while (duk_next(ctx, -1, 1)) {
        std::string key = duk_safe_to_string(ctx, -2);
        bool isNew = std::find(before.begin(), before.end(), key) == before.end();
        if (isNew && duk_is_function(ctx, -1)) {
            std::u16string name = FromDuk(ctx, -2);
            if (std::find(m_procedures.begin(), m_procedures.end(), name) == m_procedures.end())
                m_procedures.push_back(name);
        }
        duk_pop_2(ctx);
    }
    duk_set_top(ctx, base);
}

Value JsEngine::Eval(std::u16string_view expression)
{
    RunScope scope(*this);
    duk_context* ctx = m_ctx;
    duk_idx_t base = duk_get_top(ctx);
    CompileAndRun(expression, "eval", DUK_COMPILE_EVAL);
    Value v = ToValue(-1);
    duk_set_top(ctx, base);
    return v;
}

Value JsEngine::Run(std::u16string_view name, std::span<Value> args)
{
    RunScope scope(*this);
    duk_context* ctx = m_ctx;
    duk_idx_t base = duk_get_top(ctx);
    duk_push_global_object(ctx);
    PushText(ctx, name);
    duk_get_prop(ctx, -2);
    if (!duk_is_callable(ctx, -1)) {
        duk_set_top(ctx, base);
        std::u16string text(ErrorText(kErrProcNotDefined));
        Raise(kErrProcNotDefined, text + u": '" + std::u16string(name) + u"'");
    }
    for (const Value& v : args)
        PushValue(v);
    try {
        int rc;
        {
            ProtectedScope inScript(*this);
            rc = duk_pcall(ctx, static_cast<duk_idx_t>(args.size()));
        }
        if (rc != 0) {
            ScriptError e = TakeError(false);
            duk_set_top(ctx, base);
            throw e;
        }
    } catch (const FatalError&) {
        CheckHeap();
    }
    Value v = ToValue(-1);
    duk_set_top(ctx, base);
    return v;
}

void JsEngine::AddObject(std::u16string_view name, Object* object, bool addMembers)
{
    duk_context* ctx = m_ctx;
    duk_idx_t base = duk_get_top(ctx);
    duk_push_global_object(ctx);
    PushText(ctx, name);
    PushHost(object);
    duk_put_prop(ctx, -3);
    duk_set_top(ctx, base);
    if (!addMembers)
        return;
    // Each member the object lists becomes an accessor of the global object (names
    // the global object has already keep their meaning).
    duk_push_global_object(ctx);
    duk_idx_t global = duk_get_top_index(ctx);
    PushHostTarget(object);
    duk_idx_t target = duk_get_top_index(ctx);
    for (const std::u16string& member : object->MemberNames()) {
        DispId id = object->GetIdOfName(member);
        PushText(ctx, member);
        if (id == kDispIdUnknown || duk_has_prop(ctx, global))
            continue;
        PushText(ctx, member);
        for (int i = 0; i < 2; ++i) {
            duk_push_c_function(ctx, GlobalMemberAccessor, i == 0 ? 0 : 1);
            duk_dup(ctx, target);
            duk_put_prop_string(ctx, -2, kMemberTarget);
            duk_push_int(ctx, id);
            duk_put_prop_string(ctx, -2, kMemberId);
        }
        duk_def_prop(ctx, global,
                     DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_HAVE_SETTER | DUK_DEFPROP_SET_CONFIGURABLE |
                         DUK_DEFPROP_SET_ENUMERABLE);
    }
    duk_set_top(ctx, base);
}

std::vector<ProcedureInfo> JsEngine::Procedures()
{
    std::vector<ProcedureInfo> out;
    duk_context* ctx = m_ctx;
    duk_idx_t base = duk_get_top(ctx);
    duk_push_global_object(ctx);
    for (const std::u16string& name : m_procedures) {
        PushText(ctx, name);
        duk_get_prop(ctx, -2);
        if (duk_is_function(ctx, -1)) {
            duk_get_prop_string(ctx, -1, "length");
            out.push_back({name, duk_get_int(ctx, -1), true});
            duk_pop(ctx);
        }
        duk_pop(ctx);
    }
    duk_set_top(ctx, base);
    return out;
}

std::unique_ptr<ScriptEngine> CreateJsEngine()
{
    return std::make_unique<JsEngine>();
}

} // namespace platform::script

bool PlatformScriptDuktapeTimedOut(void* heapUserData)
{
    return static_cast<platform::script::JsEngine*>(heapUserData)->TimedOut();
}

int PlatformScriptDuktapeNativeCheck(void* heapUserData)
{
    return static_cast<platform::script::JsEngine*>(heapUserData)->NativeCheckFails() ? 1 : 0;
}
