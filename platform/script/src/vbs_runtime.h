// The VBScript interpreter: the global symbol table, the frames of running
// procedures, script class instances, the Err object, and evaluation of the tree.
#pragma once

#include "engine.h"
#include "locale_info.h"
#include "object.h"
#include "run_limits.h"
#include "text.h"
#include "vbs_ast.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform::script::vbs {

class Interp;
class ScriptInstance;

struct GlobalSymbol
{
    enum class Kind : std::uint8_t
    {
        Undefined, // referenced by compiled code but not (yet) declared
        Variable,
        Const,
        Procedure,
        Class,
        NamedItem, // an object added by the host
    };
    std::u16string name;
    Kind kind = Kind::Undefined;
    Value value;
    Procedure* procedure = nullptr;
    ClassDef* cls = nullptr;
    std::shared_ptr<Module> module; // keeps the procedure or class alive
};

struct Frame
{
    const Procedure* proc = nullptr;
    Value* slots = nullptr;
    Value** params = nullptr;
    ScriptInstance* me = nullptr;
    Frame* outer = nullptr; // Execute/Eval code: the frame whose locals it sees
    bool resumeNext = false;
    bool explicitNames = false;
};

// The array a declaration makes: Dim a() a dynamic one without elements, Dim a(3, 4)
// a fixed-size one.
Value DeclaredArray(const VarDecl& d);

// What a procedure body ended with.
enum class Flow : std::uint8_t
{
    Normal,
    ExitDo,
    ExitFor,
    ExitProcedure,
};

// An instance of a script class. Its fields live as long as it does; when the last
// reference goes, Class_Terminate runs first. Reset detaches every live instance
// from its interpreter (and drops its fields, breaking reference cycles).
class ScriptInstance final : public TrackedObject
{
public:
    ScriptInstance(Interp* interp, ClassDef* cls, std::shared_ptr<Module> module);

    DispId GetIdOfName(std::u16string_view name) override;
    void Invoke(DispId id, std::uint16_t flags, std::span<const Arg> args, Value* result) override;
    std::u16string TypeName() override { return m_cls->name; }
    MemberKind KindOfMember(DispId id) override;
    std::vector<std::u16string> MemberNames() override;
    void ReleaseReferences() override;

    ClassDef* Class() const { return m_cls; }
    Value* Fields() { return m_fields.data(); }
    Interp* Owner() const { return m_interp; }

protected:
    void LastRelease() override;
    void OnUntracked() override { m_interp = nullptr; }

private:
    ~ScriptInstance() override;

    Interp* m_interp;
    ClassDef* m_cls;
    std::shared_ptr<Module> m_module;
    MemoryCharge m_memory;
    std::vector<Value> m_fields;
    bool m_terminated = false;
};

// The state behind the Err object.
struct ErrState
{
    HResult code = 0;
    std::u16string description;
    std::u16string source;
    std::u16string helpFile;
    std::int32_t helpContext = 0;

    void Clear() { *this = ErrState(); }
    void Set(const ScriptError& e);
    std::int32_t Number() const { return NumberFromHResult(code); }
};

// Shows a message box (MsgBox, InputBox); see the engine's hook.
struct MessageBoxRequest
{
    std::u16string text;
    std::u16string title;
    std::int32_t buttons = 0;
    bool isInput = false;
    std::u16string defaultText;
};
using MessageBoxFn = std::function<std::int32_t(const MessageBoxRequest&, std::u16string* input)>;

class Interp
{
public:
    Interp();
    ~Interp();
    Interp(const Interp&) = delete;
    Interp& operator=(const Interp&) = delete;

    // Compiles a block of code, declares its procedures, classes and globals, then
    // runs its top-level statements. Compile errors come with their line and column.
    void AddCode(std::u16string_view code);
    // Evaluates an expression in the global scope.
    Value Evaluate(std::u16string_view expression);
    // Runs a global Sub or Function by name (ignoring case). Arguments are passed by
    // reference: the procedure's writes to ByRef parameters come back in `args`.
    Value Run(std::u16string_view name, std::span<Value> args);
    void AddObject(std::u16string_view name, Object* object, bool addMembers);
    // Discards code, globals and objects; live class instances are detached.
    void Reset();
    bool Running() const { return m_runDepth > 0; }
    std::vector<ProcedureInfo> Procedures() const;
    bool HasProcedure(std::u16string_view name) const;

    // Milliseconds a run may take; 0 or less: no limit.
    void SetTimeout(long milliseconds) { m_timeoutMs = milliseconds; }
    long Timeout() const { return m_timeoutMs; }
    // Bytes the strings and arrays of the scripts may hold together (by default
    // MemoryAccount::kDefaultLimit); beyond it they get "Out of memory" (7).
    void SetMemoryLimit(std::size_t bytes) { m_memory->SetLimit(bytes); }
    std::size_t MemoryLimit() const { return m_memory->Limit(); }
    std::size_t MemoryUsed() const { return m_memory->Used(); }
    void SetMessageBox(MessageBoxFn fn) { m_messageBox = std::move(fn); }
    // The window message boxes belong to (the control's site window).
    void SetOwnerWindow(void* owner) { m_owner = owner; }
    void SetCreateObject(CreateObjectFn fn) { m_createObject = std::move(fn); }

    // ---- used by the evaluator, built-ins and objects ----
    const Locale& locale() const { return *m_locale; }
    std::uint32_t Lcid() const { return m_lcid; }
    void SetLcid(std::uint32_t lcid);
    ErrState& err() { return m_err; }
    Object* ErrObject() { return m_errObject.get(); }
    std::int32_t ShowMessageBox(const MessageBoxRequest& request, std::u16string* input);
    RefPtr<Object> CreateObject(std::u16string_view progId);
    double NextRandom(double arg);
    void Randomize(const Value* seed);

    // Calls a procedure with arguments already bound (ByRef ones point at variables).
    Value CallProcedure(const Procedure* proc, ScriptInstance* me, std::span<const Arg> args);
    // Execute / ExecuteGlobal / Eval from inside running code.
    void ExecuteText(std::u16string_view code, Frame* caller, bool global);
    Value EvalText(std::u16string_view code, Frame* caller);
    // A time-out and stack check, made in loops and calls.
    void CheckTime()
    {
        if ((++m_ticks & 0x3FF) == 0)
            CheckTimeSlow();
    }
    void CheckStack();

    ObjectTracker* Tracker() { return &m_tracker; }

    // Counts changes to what global names stand for (declarations, named objects,
    // names becoming variables): see NameExpr::localGeneration.
    std::uint32_t GlobalsGeneration() const { return m_globalsGeneration; }
    void GlobalsChanged() { ++m_globalsGeneration; }

    // Global symbols by name; Find returns null for unknown names.
    GlobalSymbol* FindSymbol(std::u16string_view name) const;
    GlobalSymbol* Symbol(std::u16string_view name);

    // ---- evaluation (vbs_interp.cpp) ----
    Value Eval(const Expr* e, Frame& f);
    Flow ExecBlock(const Block& block, Frame& f);

private:
    friend class Evaluator;
    struct NamedItem
    {
        std::u16string name;
        RefPtr<Object> object;
        bool addMembers;
    };

    void LoadModule(std::shared_ptr<Module> module, Frame* caller);
    void RunGlobalCode(Procedure& code, Frame* outer);
    void CheckTimeSlow();
    static void CheckTimeOf(void* interp) { static_cast<Interp*>(interp)->CheckTimeSlow(); }
    void StartRun();
    struct RunScope;

    std::unordered_map<std::u16string, std::unique_ptr<GlobalSymbol>, NoCaseHash, NoCaseEqual> m_symbols;
    std::vector<std::shared_ptr<Module>> m_modules;
    std::vector<NamedItem> m_namedItems;
    RefPtr<MemoryAccount> m_memory;
    RunContext m_runContext;
    ErrState m_err;
    RefPtr<Object> m_errObject;
    std::uint32_t m_lcid;
    const Locale* m_locale;
    long m_timeoutMs = 0;
    std::chrono::steady_clock::time_point m_deadline;
    std::uint32_t m_ticks = 0;
    std::uint32_t m_globalsGeneration = 1;
    int m_runDepth = 0;
    int m_callDepth = 0;
    const char* m_stackLimit = nullptr;
    ObjectTracker m_tracker;
    MessageBoxFn m_messageBox;
    void* m_owner = nullptr;
    CreateObjectFn m_createObject;
    std::uint32_t m_rndState = 0x50000;
    double m_lastRnd = 0;

public:
    // A global member of a named item added with addMembers, found by name.
    bool FindGlobalMember(std::u16string_view name, Object** object, DispId* id);
    // Resolves the names of a freshly parsed module against this interpreter.
    void Resolve(Module& module, Frame* caller);
};

inline constexpr int kMaxCallDepth = 1000;

} // namespace platform::script::vbs
