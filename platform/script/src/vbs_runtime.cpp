// The interpreter's entry points: loading code, running procedures, named objects,
// reset, time-out and the process-wide services scripts reach (message boxes,
// CreateObject, Rnd).
#include "vbs_runtime.h"
#include "convert.h"
#include "script_objects.h"
#include "stack_guard.h"
#include "vbs_parser.h"

#include <cmath>
#include <cstring>

namespace platform::script::vbs {

Object* CreateErrObject(Interp* interp);
void ResolveExpression(Interp& interp, Module& holder, Expr* e, Frame* caller);

// The outermost entry into the interpreter sets the deadline and the stack limit;
// every entry makes this interpreter's limits those of the thread.
struct Interp::RunScope
{
    Interp& in;
    RunContextScope context;
    explicit RunScope(Interp& interp) : in(interp), context(&interp.m_runContext)
    {
        if (in.m_runDepth++ == 0)
            in.StartRun();
    }
    ~RunScope() { --in.m_runDepth; }
};

Interp::Interp() : m_memory(MemoryAccount::Create()), m_lcid(UserDefaultLcid()), m_locale(&LocaleFor(m_lcid))
{
    m_runContext = RunContext{m_memory.get(), &Interp::CheckTimeOf, this};
    m_errObject = RefPtr<Object>(CreateErrObject(this));
}

Interp::~Interp()
{
    Reset();
}

void Interp::StartRun()
{
    m_stackLimit = StackLimitOfThisThread();
    m_callDepth = 0;
    m_ticks = 0;
    if (m_timeoutMs > 0)
        m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timeoutMs);
}

void Interp::CheckTimeSlow()
{
    if (m_timeoutMs > 0 && std::chrono::steady_clock::now() > m_deadline) {
        ScriptError e;
        e.code = kHrTimeout;
        e.description = u"Script execution timed out";
        e.source = u"Microsoft VBScript runtime error";
        e.uncatchable = true;
        throw e;
    }
}

void Interp::SetLcid(std::uint32_t lcid)
{
    m_lcid = lcid;
    m_locale = &LocaleFor(lcid);
}

GlobalSymbol* Interp::FindSymbol(std::u16string_view name) const
{
    auto it = m_symbols.find(std::u16string(name));
    return it == m_symbols.end() ? nullptr : it->second.get();
}

GlobalSymbol* Interp::Symbol(std::u16string_view name)
{
    std::u16string key(name);
    auto it = m_symbols.find(key);
    if (it != m_symbols.end())
        return it->second.get();
    auto s = std::make_unique<GlobalSymbol>();
    s->name = key;
    GlobalSymbol* raw = s.get();
    m_symbols.emplace(std::move(key), std::move(s));
    return raw;
}

bool Interp::FindGlobalMember(std::u16string_view name, Object** object, DispId* id)
{
    for (NamedItem& item : m_namedItems) {
        if (!item.addMembers)
            continue;
        DispId d = item.object->GetIdOfName(name);
        if (d != kDispIdUnknown) {
            *object = item.object.get();
            *id = d;
            return true;
        }
    }
    return false;
}

void Interp::LoadModule(std::shared_ptr<Module> module, Frame* caller)
{
    Resolve(*module, caller);
    GlobalsChanged();
    for (auto& p : module->procedures) {
        GlobalSymbol* s = Symbol(p->name);
        s->kind = GlobalSymbol::Kind::Procedure;
        s->procedure = p.get();
        s->cls = nullptr;
        s->module = module;
        s->value.Clear();
    }
    for (auto& c : module->classes) {
        GlobalSymbol* s = Symbol(c->name);
        s->kind = GlobalSymbol::Kind::Class;
        s->cls = c.get();
        s->procedure = nullptr;
        s->module = module;
        s->value.Clear();
    }
    for (const VarDecl& d : module->globals) {
        GlobalSymbol* s = Symbol(d.name);
        if (d.isConst) {
            s->kind = GlobalSymbol::Kind::Const;
            s->value = d.constValue;
        } else if (s->kind != GlobalSymbol::Kind::Variable || d.isArray) {
            s->kind = GlobalSymbol::Kind::Variable;
            s->value.Clear();
            if (d.isArray)
                s->value = DeclaredArray(d);
        }
    }
    // A module stays while something uses it: a symbol naming one of its procedures
    // or classes, an instance of its classes, or a call running in it. Code that
    // Execute runs again and again therefore does not pile up.
    std::erase_if(m_modules, [](const std::shared_ptr<Module>& m) { return m.use_count() == 1; });
    m_modules.push_back(module);
    RunGlobalCode(module->global, caller);
}

void Interp::RunGlobalCode(Procedure& code, Frame* caller)
{
    std::vector<Value> slots(static_cast<std::size_t>(code.slotCount));
    Frame f;
    f.proc = &code;
    f.slots = slots.data();
    f.outer = caller;
    f.me = caller ? caller->me : nullptr;
    f.explicitNames = code.optionExplicit || (caller && caller->explicitNames);
    ExecBlock(code.body, f);
}

void Interp::AddCode(std::u16string_view code)
{
    RunScope scope(*this);
    std::shared_ptr<Module> module(ParseModule(code));
    LoadModule(std::move(module), nullptr);
}

Value Interp::Evaluate(std::u16string_view expression)
{
    RunScope scope(*this);
    return EvalText(expression, nullptr);
}

void Interp::ExecuteText(std::u16string_view code, Frame* caller, bool global)
{
    std::shared_ptr<Module> module(ParseModule(code));
    if (global || (caller && caller->proc && caller->proc->kind == ProcKind::Global && !caller->outer))
        caller = nullptr;
    LoadModule(std::move(module), caller);
}

Value Interp::EvalText(std::u16string_view code, Frame* caller)
{
    ExprPtr e = ParseExpression(code);
    Module holder;
    holder.global.kind = ProcKind::Global;
    if (caller && caller->proc && caller->proc->kind == ProcKind::Global && !caller->outer)
        caller = nullptr;
    ResolveExpression(*this, holder, e.get(), caller);
    std::vector<Value> slots(static_cast<std::size_t>(holder.global.slotCount));
    Frame f;
    f.proc = &holder.global;
    f.slots = slots.data();
    f.outer = caller;
    f.me = caller ? caller->me : nullptr;
    f.explicitNames = caller && caller->explicitNames;
    return Eval(e.get(), f);
}

Value Interp::Run(std::u16string_view name, std::span<Value> args)
{
    RunScope scope(*this);
    GlobalSymbol* s = FindSymbol(name);
    if (!s || s->kind != GlobalSymbol::Kind::Procedure) {
        std::u16string text(ErrorText(kErrProcNotDefined));
        text += u": '";
        text += name;
        text += u"'";
        Raise(kErrProcNotDefined, text);
    }
    std::vector<Arg> bound;
    for (Value& v : args)
        bound.push_back({&v, true});
    // The procedure stays alive while it runs even if the code is replaced meanwhile.
    std::shared_ptr<Module> keep = s->module;
    return CallProcedure(s->procedure, nullptr, bound);
}

void Interp::AddObject(std::u16string_view name, Object* object, bool addMembers)
{
    GlobalSymbol* s = Symbol(name);
    s->kind = GlobalSymbol::Kind::NamedItem;
    GlobalsChanged();
    s->procedure = nullptr;
    s->cls = nullptr;
    s->value = Value::Obj(object);
    for (NamedItem& item : m_namedItems)
        if (EqualsNoCase(item.name, name)) {
            item.object = RefPtr<Object>::Share(object);
            item.addMembers = addMembers;
            return;
        }
    m_namedItems.push_back({std::u16string(name), RefPtr<Object>::Share(object), addMembers});
}

void Interp::Reset()
{
    // Releasing the globals first lets Class_Terminate run while everything it may
    // use still exists; instances kept alive by cycles are then cut loose.
    try {
        RunScope scope(*this);
        std::vector<Value> dying;
        for (auto& [name, s] : m_symbols)
            dying.push_back(std::move(s->value));
        std::vector<NamedItem> items;
        items.swap(m_namedItems);
        dying.clear();
    } catch (...) {
    }
    m_tracker.ReleaseAll();
    m_symbols.clear();
    GlobalsChanged();
    m_modules.clear();
    m_err.Clear();
}

std::vector<ProcedureInfo> Interp::Procedures() const
{
    std::vector<ProcedureInfo> out;
    for (const auto& m : m_modules)
        for (const auto& p : m->procedures) {
            GlobalSymbol* s = FindSymbol(p->name);
            if (!s || s->procedure != p.get())
                continue;
            out.push_back({p->name, static_cast<int>(p->params.size()), p->kind == ProcKind::Function});
        }
    return out;
}

bool Interp::HasProcedure(std::u16string_view name) const
{
    GlobalSymbol* s = FindSymbol(name);
    return s && s->kind == GlobalSymbol::Kind::Procedure;
}

std::int32_t Interp::ShowMessageBox(const MessageBoxRequest& request, std::u16string* input)
{
    if (m_messageBox)
        return m_messageBox(request, input);
    return ShowScriptMessageBox(m_owner, request.text, request.title, request.buttons, request.isInput,
                                request.defaultText, input);
}

RefPtr<Object> Interp::CreateObject(std::u16string_view progId)
{
    return CreateScriptObject(progId, m_createObject, m_lcid, &m_tracker);
}

// Rnd: the 24-bit linear congruential generator of Visual Basic, so that a seeded
// sequence (Rnd(-1) then Randomize n) is the one scripts were written against.
double Interp::NextRandom(double arg)
{
    if (arg < 0) {
        float f = static_cast<float>(arg);
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        m_rndState = (bits + (bits >> 24)) & 0xFFFFFF;
    }
    if (arg != 0)
        m_rndState = (m_rndState * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFF;
    m_lastRnd = static_cast<double>(m_rndState) / 16777216.0;
    return static_cast<float>(m_lastRnd);
}

void Interp::Randomize(const Value* seed)
{
    double d;
    if (seed) {
        d = ToDouble(*seed, locale());
    } else {
        auto now = std::chrono::system_clock::now().time_since_epoch();
        d = static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(now).count() %
                                86400000000ll) /
            1e6;
    }
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    std::uint32_t high = static_cast<std::uint32_t>(bits >> 32);
    std::uint32_t mixed = (high ^ (high >> 16)) & 0xFFFF;
    m_rndState = (m_rndState & 0xFF) | (mixed << 8);
}

} // namespace platform::script::vbs
