// Evaluation of the compiled tree.
#include "convert.h"
#include "operators.h"
#include "stack_guard.h"
#include "vbs_builtins.h"
#include "vbs_runtime.h"

#include <memory>
#include <new>
#include <vector>

namespace platform::script::vbs {

namespace {

// Arguments of one call: up to six without touching the heap.
class ArgBuffer
{
public:
    // More than six arguments put both arrays on the heap. An Arg may point at a value inside this
    // buffer, so the buffer has to stay in place until the call is over.
    explicit ArgBuffer(std::size_t n) : m_count(n)
    {
        if (n > kInline) {
            m_heapValues = std::make_unique<Value[]>(n);
            m_heapArgs = std::make_unique<Arg[]>(n);
        }
    }
    // Storage for an argument that has no variable of its own: an evaluated value or the copy of
    // an array element.
    Value* Temp(std::size_t i) { return m_count > kInline ? &m_heapValues[i] : &m_values[i]; }
    // What the callee sees: a pointer to the caller's variable or to Temp(i), with the
    // by-reference mark.
    Arg& At(std::size_t i) { return m_count > kInline ? m_heapArgs[i] : m_args[i]; }
    std::span<const Arg> Span() const { return {m_count > kInline ? m_heapArgs.get() : m_args, m_count}; }
    std::size_t size() const { return m_count; }

    // An array element passed by reference: it travels as a copy that goes back
    // into the array after the call (the array may have been resized meanwhile, so
    // no pointer into it is kept across the call).
    struct ElementRef
    {
        // The name of the array variable rather than its address, as WriteBack has to locate it
        // again.
        const Expr* array;
        std::vector<std::int32_t> indexes;
        // The position of the argument, and so of the Temp that holds the copy.
        std::size_t arg;
    };
    // Filled by BindArgs and used up by WriteBack. It stays empty unless an array element is
    // passed by reference.
    std::vector<ElementRef> elements;

private:
    static constexpr std::size_t kInline = 6;
    std::size_t m_count;
    Value m_values[kInline];
    Arg m_args[kInline];
    std::unique_ptr<Value[]> m_heapValues;
    std::unique_ptr<Arg[]> m_heapArgs;
};

// Adds the name concerned to the standard message, in quotes.
[[noreturn]] void RaiseNamed(int number, std::u16string_view name)
{
    std::u16string text(ErrorText(number));
    text += u": '";
    text += name;
    text += u"'";
    Raise(number, text);
}

// Returns a copy of the element. The indexes are collected on the stack, which limits an access to
// 64 of them.
Value ElementOf(const Value& array, std::span<const Arg> args, const Locale& locale)
{
    const ArrayData* a = array.arr();
    std::int32_t indexes[64];
    if (args.size() > 64)
        Raise(kErrSubscript);
    for (std::size_t i = 0; i < args.size(); ++i)
        indexes[i] = ToLong(*args[i].value, locale);
    return a->elements[a->Offset(indexes, args.size())];
}

} // namespace

// The evaluator's operations; a friend of Interp, so that they reach its state.
namespace {

// Integer and Long operands of + and - are by far the most common: no promotion
// table is needed unless the result leaves Long. False when the operands or the
// result are of another kind; `out` may be one of the operands.
[[gnu::always_inline]] inline bool IntegerSum(Op op, const Value& l, const Value& r, Value& out)
{
    if ((l.type() != VarType::Integer && l.type() != VarType::Long) ||
        (r.type() != VarType::Integer && r.type() != VarType::Long))
        return false;
    // The sum is formed in 64 bits, where two Longs cannot overflow.
    long long x = l.type() == VarType::Integer ? l.i2() : l.i4();
    long long y = r.type() == VarType::Integer ? r.i2() : r.i4();
    long long sum = op == Op::Add ? x + y : x - y;
    // Both operands are read to the end before out is written, which is what allows out to be one
    // of them.
    bool bothInteger = l.type() == VarType::Integer && r.type() == VarType::Integer;
    // Two Integers stay Integer while the result fits: 32767 + 1 becomes the Long 32768. With one
    // Long operand the result is a Long however small it is.
    if (bothInteger && sum >= -32768 && sum <= 32767) {
        out = Value::Integer(static_cast<std::int16_t>(sum));
        return true;
    }
    if (sum >= INT32_MIN && sum <= INT32_MAX) {
        out = Value::Long(static_cast<std::int32_t>(sum));
        return true;
    }
    return false;
}

} // namespace

// Works on an interpreter and the frame of the running procedure, without state of its own. Locate
// finds the storage of a variable, EvalName and Call produce values, Assign stores them, and Exec
// runs one statement. They meet again through Interp: Eval and ExecBlock call in here and are
// called from here.
class Evaluator
{
public:
    static Value EvalName(Interp& in, const NameExpr* n, Frame& f);
    static Value Call(Interp& in, const Expr* e, Frame& f, bool statement);
    static void BindArgs(Interp& in, const std::vector<ExprPtr>& exprs, Frame& f, ArgBuffer& out, bool byRef);
    static void WriteBack(Interp& in, ArgBuffer& args, Frame& f);
    // Runs a call whose arguments BindArgs has prepared, then returns the array elements passed by
    // reference. When the call raises an error, nothing is written back.
    template <class Call>
    static Value CallWith(Interp& in, ArgBuffer& args, Frame& f, Call&& call)
    {
        Value r = call();
        if (!args.elements.empty())
            WriteBack(in, args, f);
        return r;
    }
    static Value* Locate(Interp& in, const Expr* e, Frame& f);
    static void Assign(Interp& in, const Expr* target, Value v, bool isSet, Frame& f);
    static Value InvokeMember(Interp& in, const MemberExpr* m, Frame& f, std::uint16_t flags,
                              std::span<const Arg> args, bool wantResult);
    // The pointer returned is kept alive by holder, which therefore has to outlive its use.
    static Object* ObjectOf(Interp& in, const MemberExpr* m, Frame& f, Value& holder);
    static Flow ExecSelfAppend(Interp& in, const AssignStmt* a, Frame& f);
    static Flow ExecAssign(Interp& in, const AssignStmt* a, Frame& f);
    // A Dynamic name's implicit local when the globals are as they were when it was
    // last found to be one; null when it has to be looked up.
    static Value* KnownImplicitLocal(Interp& in, const NameExpr* n, Frame& f)
    {
        // The generation recorded in the name is compared with the current one, so a change to the
        // globals makes the name be looked up again. Under Option Explicit there are no implicit
        // variables, and the answer is null.
        return n->localGeneration == in.m_globalsGeneration && !f.explicitNames ? &f.slots[n->slot] : nullptr;
    }
    // The value of a literal or of a variable of the frame where it lies; null for
    // anything that has to be evaluated.
    static const Value* Peek(Interp& in, const Expr* e, Frame& f)
    {
        // The pointer is good only until something else is evaluated or assigned; callers use it
        // at once.
        if (e->kind == ExprKind::Literal)
            return &static_cast<const LiteralExpr*>(e)->value;
        if (e->kind != ExprKind::Name)
            return nullptr;
        const auto* n = static_cast<const NameExpr*>(e);
        switch (n->bind) {
        case BindKind::Local:
        case BindKind::Result:
            return &f.slots[n->slot];
        case BindKind::Param:
            return f.params[n->slot];
        // Procedures, named items and names not yet defined take the general path, since reading
        // some of them runs code.
        case BindKind::Global:
            return n->symbol->kind == GlobalSymbol::Kind::Variable ||
                           n->symbol->kind == GlobalSymbol::Kind::Const
                       ? &n->symbol->value
                       : nullptr;
        case BindKind::Dynamic:
            return KnownImplicitLocal(in, n, f);
        default:
            return nullptr;
        }
    }
    static Value IndexOrDefault(Interp& in, const Value& v, std::span<const Arg> args, std::uint16_t flags);
    static Value CallMethodMember(Interp& in, const NameExpr* n, Frame& f, std::span<const Arg> args);
    static Value ReadGlobal(Interp& in, GlobalSymbol* s, const NameExpr* n, Frame& f);
    static Value CallGlobal(Interp& in, GlobalSymbol* s, const NameExpr* n, Frame& f, const ApplyExpr* a,
                            bool statement);
    static Value* GlobalSlot(Interp& in, const NameExpr* n, Frame& f);
    static Value NewObject(Interp& in, const NewExpr* e);
    static Flow Exec(Interp& in, const Stmt* s, Frame& f);
    static Flow ExecFor(Interp& in, const ForStmt* s, Frame& f);
    static Flow ExecForEach(Interp& in, const ForEachStmt* s, Frame& f);
    static void ExecReDim(Interp& in, const ReDimStmt* s, Frame& f);
    static bool Condition(Interp& in, const Expr* e, Frame& f);
    static Value* OuterSlot(const NameExpr* n, Frame& f);
    static Value CallBuiltin(Interp& in, const Builtin* b, Frame& f, const std::vector<ExprPtr>* args,
                             const NameExpr* n);
};

// Moves each copied element back into its array once the call is over.
void Evaluator::WriteBack(Interp& in, ArgBuffer& args, Frame& f)
{
    for (const ArgBuffer::ElementRef& ref : args.elements) {
        // The variable is located anew because the call may have assigned to it. If it no longer
        // holds an array, the value is dropped.
        Value* array = Locate(in, ref.array, f);
        if (!array || !array->IsArray())
            continue;
        try {
            // Computed from the array as it is now, so a ReDim during the call is taken into
            // account.
            std::size_t at = array->arr()->Offset(ref.indexes.data(), ref.indexes.size());
            array->MutableArray()->elements[at] = std::move(*args.Temp(ref.arg));
        } catch (const ScriptError&) {
            // The array no longer has the element: the value has nowhere to go.
        }
    }
}

// A variable of the frame that this one refers to as its outer frame: a parameter is reached
// through its pointer, anything else lies in a slot.
Value* Evaluator::OuterSlot(const NameExpr* n, Frame& f)
{
    Frame* outer = f.outer;
    return n->outerIsParam ? outer->params[n->slot] : &outer->slots[n->slot];
}

// The storage of a variable, or null when the expression is no variable. Undeclared
// names become variables here (an error under Option Explicit).
Value* Evaluator::Locate(Interp& in, const Expr* e, Frame& f)
{
    if (e->kind != ExprKind::Name)
        return nullptr;
    const auto* n = static_cast<const NameExpr*>(e);
    switch (n->bind) {
    case BindKind::Local:
        // A local constant is not handed out as a variable: Assign then refuses it, and BindArgs
        // passes a copy of its value.
        return n->isConst ? nullptr : &f.slots[n->slot];
    case BindKind::Result:
        return &f.slots[n->slot];
    case BindKind::Param:
        return f.params[n->slot];
    case BindKind::Field:
        return &f.me->Fields()[n->slot];
    case BindKind::Outer:
        return OuterSlot(n, f);
    case BindKind::Dynamic:
        if (Value* local = KnownImplicitLocal(in, n, f))
            return local;
        return GlobalSlot(in, n, f);
    case BindKind::Global:
        return GlobalSlot(in, n, f);
    default:
        return nullptr;
    }
}

// A global name as a variable: the global when it is one, nothing for a constant,
// procedure or global member; an undeclared name becomes a variable (refused under
// Option Explicit): a new global at the top level, the procedure's own implicit
// variable inside a procedure (a Dynamic name).
Value* Evaluator::GlobalSlot(Interp& in, const NameExpr* n, Frame& f)
{
    GlobalSymbol* s = n->symbol;
    if (s->kind == GlobalSymbol::Kind::Variable)
        return &s->value;
    if (s->kind != GlobalSymbol::Kind::Undefined)
        return nullptr;
    Object* o;
    DispId id;
    // A member of a global object goes before a new variable. Null tells Assign to look for that
    // member itself.
    if (in.FindGlobalMember(s->name, &o, &id))
        return nullptr;
    if (f.explicitNames)
        RaiseNamed(kErrUndefinedVariable, n->name);
    if (n->bind == BindKind::Dynamic) {
        // Remembers that the name was found to be an implicit local, so that KnownImplicitLocal
        // can answer without this search until the globals change.
        n->localGeneration = in.GlobalsGeneration();
        return &f.slots[n->slot];
    }
    s->kind = GlobalSymbol::Kind::Variable;
    // Names that took this one for something else have to be looked up again.
    in.GlobalsChanged();
    return &s->value;
}

// The value of a global name without arguments, looked up in the order symbol, member of a global
// object, implicit variable. Unlike GlobalSlot, it does not create a global.
Value Evaluator::ReadGlobal(Interp& in, GlobalSymbol* s, const NameExpr* n, Frame& f)
{
    switch (s->kind) {
    case GlobalSymbol::Kind::Variable:
    case GlobalSymbol::Kind::Const:
    case GlobalSymbol::Kind::NamedItem:
        return s->value;
    case GlobalSymbol::Kind::Procedure: {
        std::shared_ptr<Module> keep = s->module; // the code may be replaced while it runs
        // The bare name of a procedure inside an expression calls it without arguments.
        return in.CallProcedure(s->procedure, nullptr, {});
    }
    case GlobalSymbol::Kind::Class:
        // A class name is not a value by itself; it has a use only after New.
        RaiseNamed(kErrTypeMismatch, n->name);
    default:
        break;
    }
    Object* o;
    DispId id;
    if (in.FindGlobalMember(s->name, &o, &id)) {
        Value r;
        o->Invoke(id, kDispatchMethod | kDispatchPropertyGet, {}, &r);
        return r;
    }
    if (f.explicitNames)
        RaiseNamed(kErrUndefinedVariable, n->name);
    if (n->bind == BindKind::Dynamic) {
        n->localGeneration = in.GlobalsGeneration();
        return f.slots[n->slot];
    }
    // An undeclared name at the top level reads as Empty and stays undefined.
    return Value();
}

// Reads a name as a value, which may run code when the name is a method, a property, a built-in or
// a global procedure. The function's own name reads its result so far; the recursive call, which
// needs arguments, is handled in Call.
Value Evaluator::EvalName(Interp& in, const NameExpr* n, Frame& f)
{
    switch (n->bind) {
    case BindKind::Local:
    case BindKind::Result:
        return f.slots[n->slot];
    case BindKind::Param:
        return *f.params[n->slot];
    case BindKind::Field:
        return f.me->Fields()[n->slot];
    case BindKind::Outer:
        return *OuterSlot(n, f);
    case BindKind::Method:
        return CallMethodMember(in, n, f, {});
    case BindKind::Builtin:
        return CallBuiltin(in, n->builtin, f, nullptr, n);
    case BindKind::Dynamic:
        if (Value* local = KnownImplicitLocal(in, n, f))
            return *local;
        return ReadGlobal(in, n->symbol, n, f);
    case BindKind::Global:
        return ReadGlobal(in, n->symbol, n, f);
    default:
        RaiseNamed(kErrUndefinedVariable, n->name);
    }
}

// exprs is null when the name stands without parentheses, which counts as no arguments.
Value Evaluator::CallBuiltin(Interp& in, const Builtin* b, Frame& f, const std::vector<ExprPtr>* exprs,
                             const NameExpr* n)
{
    int count = exprs ? static_cast<int>(exprs->size()) : 0;
    // Checked before evaluating, so a wrong count is reported without running the argument
    // expressions. The functions rely on it when they read their required arguments.
    if (count < b->minArgs || count > b->maxArgs)
        RaiseNamed(kErrArgCount, n->name);
    // Up to four arguments stay on the stack.
    Value inlineArgs[4];
    std::unique_ptr<Value[]> heap;
    Value* args = inlineArgs;
    if (count > 4) {
        heap = std::make_unique<Value[]>(count);
        args = heap.get();
    }
    for (int i = 0; i < count; ++i) {
        const Expr* e = (*exprs)[i].get();
        // An argument left out between commas still takes its place, marked as Missing, so that
        // the later ones keep their positions.
        args[i] = e->kind == ExprKind::Missing ? Value::Missing() : in.Eval(e, f);
    }
    return b->fn(in, f, args, count);
}

// A class member used by its bare name inside the class, with the running instance as Me. A
// property is read through its Get; without one, the read is an error.
Value Evaluator::CallMethodMember(Interp& in, const NameExpr* n, Frame& f, std::span<const Arg> args)
{
    const ClassMember& m = f.me->Class()->members[n->slot];
    if (m.kind == MemberKind::Method)
        return in.CallProcedure(m.method, f.me, args);
    if (!m.get)
        RaiseNamed(kErrNoSuchMember, n->name);
    return in.CallProcedure(m.get, f.me, args);
}

// Prepares arguments in one of three ways: a variable is passed by its address, an array element
// as a copy to be written back, and anything else as a temporary value. Calls with byRef set have
// to go through CallWith for the elements to return.
void Evaluator::BindArgs(Interp& in, const std::vector<ExprPtr>& exprs, Frame& f, ArgBuffer& out, bool byRef)
{
    for (std::size_t i = 0; i < exprs.size(); ++i) {
        const Expr* e = exprs[i].get();
        Arg& a = out.At(i);
        if (byRef && e->kind == ExprKind::Name) {
            // A name that is no variable, such as a constant or a function, falls through and is
            // evaluated as a value.
            if (Value* v = Locate(in, e, f)) {
                a.value = v;
                a.byRef = true;
                continue;
            }
        }
        if (byRef && e->kind == ExprKind::Apply) {
            const auto* element = static_cast<const ApplyExpr*>(e);
            const Expr* base = element->callee.get();
            Value* array = base->kind == ExprKind::Name ? Locate(in, base, f) : nullptr;
            // name(x) is an element only when the name holds an array now; otherwise it may be a
            // call and is evaluated below.
            if (array && array->IsArray()) {
                ArgBuffer::ElementRef ref{base, {}, i};
                for (const auto& index : element->args)
                    ref.indexes.push_back(ToLong(in.Eval(index.get(), f), in.locale()));
                // Evaluating the indexes may have run script that replaced or resized the array,
                // so the earlier pointer is not used again.
                array = Locate(in, base, f);
                if (!array || !array->IsArray())
                    Raise(kErrTypeMismatch);
                const ArrayData* data = array->arr();
                Value* t = out.Temp(i);
                *t = data->elements[data->Offset(ref.indexes.data(), ref.indexes.size())];
                a.value = t;
                a.byRef = true;
                // Recorded with the indexes already evaluated, so that writing back does not
                // evaluate the expressions a second time.
                out.elements.push_back(std::move(ref));
                continue;
            }
        }
        Value* t = out.Temp(i);
        *t = e->kind == ExprKind::Missing ? Value::Missing() : in.Eval(e, f);
        a.value = t;
        a.byRef = false;
    }
}

// Applies arguments to a value that is not a procedure: an array gives the element, an object its
// default member with these arguments. Without arguments the value is returned as it is, so an
// object is not reduced.
Value Evaluator::IndexOrDefault(Interp& in, const Value& v, std::span<const Arg> args, std::uint16_t flags)
{
    if (args.empty())
        return v;
    if (v.IsArray())
        return ElementOf(v, args, in.locale());
    if (v.IsObject()) {
        if (!v.obj())
            Raise(kErrObjectNotSet);
        // Keeps the object alive while its member runs.
        RefPtr<Object> hold = RefPtr<Object>::Share(v.obj());
        Value r;
        hold->Invoke(kDispIdValue, flags, args, &r);
        return r;
    }
    Raise(kErrTypeMismatch);
}

Object* Evaluator::ObjectOf(Interp& in, const MemberExpr* m, Frame& f, Value& holder)
{
    // A member that starts with a dot has no object expression; its object lies in the slot of the
    // enclosing With statement.
    holder = m->object ? in.Eval(m->object.get(), f) : f.slots[m->withSlot];
    // A member of Nothing is as much an error as a member of a number: "Object required".
    if (!holder.IsObject() || !holder.obj())
        Raise(kErrObjectRequired);
    return holder.obj();
}

// Finds the member by name and invokes it. The callers have already bound args by the time the
// object expression is evaluated here.
Value Evaluator::InvokeMember(Interp& in, const MemberExpr* m, Frame& f, std::uint16_t flags,
                              std::span<const Arg> args, bool wantResult)
{
    Value holder;
    Object* o = ObjectOf(in, m, f, holder);
    DispId id = o->GetIdOfName(m->name);
    if (id == kDispIdUnknown)
        RaiseNamed(kErrNoSuchMember, m->name);
    Value r;
    // A null result tells the object that the caller will not use the value; r then stays Empty.
    o->Invoke(id, flags, args, wantResult ? &r : nullptr);
    return r;
}

// An application whose name is global. The meaning of the name is decided at run time by its
// symbol: a procedure is called, a value is indexed, and an undefined name is tried as a member of
// a global object and then as an implicit variable.
Value Evaluator::CallGlobal(Interp& in, GlobalSymbol* s, const NameExpr* n, Frame& f, const ApplyExpr* a,
                            bool statement)
{
    ArgBuffer args(a->args.size());
    std::uint16_t flags = statement ? kDispatchMethod : kDispatchMethod | kDispatchPropertyGet;
    switch (s->kind) {
    case GlobalSymbol::Kind::Procedure: {
        std::shared_ptr<Module> keep = s->module; // the code may be replaced while it runs
        BindArgs(in, a->args, f, args, true);
        return CallWith(in, args, f, [&] { return in.CallProcedure(s->procedure, nullptr, args.Span()); });
    }
    case GlobalSymbol::Kind::Variable:
    case GlobalSymbol::Kind::Const:
    case GlobalSymbol::Kind::NamedItem: {
        // Copied before the arguments are evaluated, because they can assign to the variable or
        // release its array.
        Value v = s->value;
        // Indexes of an array are plain numbers and need no reference; an object's default member
        // may want one.
        BindArgs(in, a->args, f, args, v.IsObject());
        return IndexOrDefault(in, v, args.Span(), flags);
    }
    case GlobalSymbol::Kind::Undefined: {
        Object* o;
        DispId id;
        if (in.FindGlobalMember(s->name, &o, &id)) {
            // The member's object has to outlive the evaluation of the arguments as well as the
            // call.
            RefPtr<Object> hold = RefPtr<Object>::Share(o);
            BindArgs(in, a->args, f, args, true);
            return CallWith(in, args, f, [&] {
                Value r;
                o->Invoke(id, flags, args.Span(), statement ? nullptr : &r);
                return r;
            });
        }
        if (n->bind == BindKind::Dynamic && !f.explicitNames) {
            Value v = f.slots[n->slot];
            BindArgs(in, a->args, f, args, false);
            // An implicit variable can be indexed when it holds an array or an object; otherwise
            // the type mismatch below is raised.
            if (!a->args.empty() && (v.IsArray() || v.IsObject()))
                return IndexOrDefault(in, v, args.Span(), flags);
        }
        if (f.explicitNames && a->args.empty())
            RaiseNamed(kErrUndefinedVariable, n->name);
        RaiseNamed(kErrTypeMismatch, n->name);
    }
    default:
        RaiseNamed(kErrTypeMismatch, n->name);
    }
}

// A name, member or application in call position: a statement (flags METHOD, result
// unused) or inside an expression (METHOD | PROPERTYGET).
Value Evaluator::Call(Interp& in, const Expr* e, Frame& f, bool statement)
{
    std::uint16_t flags = statement ? kDispatchMethod : kDispatchMethod | kDispatchPropertyGet;
    // A member without parentheses is invoked without arguments.
    if (e->kind == ExprKind::Member)
        return InvokeMember(in, static_cast<const MemberExpr*>(e), f, flags, {}, !statement);
    if (e->kind == ExprKind::Name) {
        const auto* n = static_cast<const NameExpr*>(e);
        // An undefined name standing alone as a statement can only be a member of a global object.
        // It is invoked as a method, without property access and without a result.
        if (statement && (n->bind == BindKind::Global || n->bind == BindKind::Dynamic) &&
            n->symbol->kind == GlobalSymbol::Kind::Undefined) {
            Object* o;
            DispId id;
            if (in.FindGlobalMember(n->symbol->name, &o, &id)) {
                RefPtr<Object> hold = RefPtr<Object>::Share(o);
                o->Invoke(id, kDispatchMethod, {}, nullptr);
                return Value();
            }
            RaiseNamed(f.explicitNames ? kErrUndefinedVariable : kErrTypeMismatch, n->name);
        }
        return EvalName(in, n, f);
    }
    if (e->kind != ExprKind::Apply)
        return in.Eval(e, f);

    const auto* a = static_cast<const ApplyExpr*>(e);
    const Expr* callee = a->callee.get();
    if (callee->kind == ExprKind::Name) {
        const auto* n = static_cast<const NameExpr*>(callee);
        switch (n->bind) {
        case BindKind::Builtin:
            return CallBuiltin(in, n->builtin, f, &a->args, n);
        case BindKind::Global:
        case BindKind::Dynamic:
            return CallGlobal(in, n->symbol, n, f, a, statement);
        case BindKind::Method: {
            ArgBuffer args(a->args.size());
            BindArgs(in, a->args, f, args, true);
            return CallWith(in, args, f, [&] { return CallMethodMember(in, n, f, args.Span()); });
        }
        // Inside a function, its own name with arguments is a recursive call, while empty
        // parentheses read the result so far.
        case BindKind::Result:
            if (!a->args.empty()) {
                ArgBuffer args(a->args.size());
                BindArgs(in, a->args, f, args, true);
                return CallWith(in, args, f,
                                [&] { return in.CallProcedure(n->procedure, f.me, args.Span()); });
            }
            return f.slots[n->slot];
        // What remains is mainly variables: the value is read first, then indexed or passed on to
        // its default member.
        default: {
            Value v = EvalName(in, n, f);
            ArgBuffer args(a->args.size());
            BindArgs(in, a->args, f, args, v.IsObject());
            return IndexOrDefault(in, v, args.Span(), flags);
        }
        }
    }
    if (callee->kind == ExprKind::Member) {
        ArgBuffer args(a->args.size());
        BindArgs(in, a->args, f, args, true);
        return CallWith(in, args, f, [&] {
            return InvokeMember(in, static_cast<const MemberExpr*>(callee), f, flags, args.Span(),
                                !statement);
        });
    }
    // The callee is itself an application or another expression, as in a(1)(2): its value is
    // produced first and the outer arguments are applied to it.
    Value v = in.Eval(callee, f);
    ArgBuffer args(a->args.size());
    BindArgs(in, a->args, f, args, v.IsObject());
    return IndexOrDefault(in, v, args.Span(), flags);
}

namespace {

// Set insists on an object and keeps it; a plain assignment replaces an object by its default
// value.
Value ValueForAssignment(Value v, bool isSet)
{
    if (isSet) {
        if (!v.IsObject())
            Raise(kErrObjectRequired);
        return v;
    }
    return v.IsObject() ? Plain(v) : std::move(v);
}

} // namespace

// Stores a value that is already evaluated. A name may be a property of the class, a variable or a
// member of a global object; a member goes to its object; an application is an indexed property,
// an array element or an object's default member.
void Evaluator::Assign(Interp& in, const Expr* target, Value v, bool isSet, Frame& f)
{
    if (target->kind == ExprKind::Name) {
        const auto* n = static_cast<const NameExpr*>(target);
        v = ValueForAssignment(std::move(v), isSet);
        // Inside its class, the name of a property is assigned by calling the property procedure.
        if (n->bind == BindKind::Method) {
            const ClassMember& m = f.me->Class()->members[n->slot];
            const Procedure* p = isSet ? m.set : m.let;
            // A plain assignment falls back on Property Set when there is no Property Let.
            if (!p && !isSet)
                p = m.set;
            if (m.kind != MemberKind::Property || !p)
                RaiseNamed(kErrIllegalAssignment, n->name);
            Arg arg{&v, false};
            in.CallProcedure(p, f.me, {&arg, 1});
            return;
        }
        if (Value* slot = Locate(in, n, f)) {
            *slot = std::move(v);
            return;
        }
        // Locate gives null for an undefined name when a global object has a member of that name,
        // so the assignment goes there.
        if ((n->bind == BindKind::Global || n->bind == BindKind::Dynamic) &&
            n->symbol->kind == GlobalSymbol::Kind::Undefined) {
            Object* o;
            DispId id;
            if (in.FindGlobalMember(n->symbol->name, &o, &id)) {
                RefPtr<Object> hold = RefPtr<Object>::Share(o);
                Arg arg{&v, false};
                o->Invoke(id, isSet ? kDispatchPropertyPutRef : kDispatchPropertyPut, {&arg, 1}, nullptr);
                return;
            }
        }
        RaiseNamed(kErrIllegalAssignment, n->name);
    }
    if (target->kind == ExprKind::Member) {
        v = ValueForAssignment(std::move(v), isSet);
        Arg arg{&v, false};
        InvokeMember(in, static_cast<const MemberExpr*>(target), f,
                     isSet ? kDispatchPropertyPutRef : kDispatchPropertyPut, {&arg, 1}, false);
        return;
    }
    if (target->kind != ExprKind::Apply)
        Raise(kErrIllegalAssignment);

    const auto* a = static_cast<const ApplyExpr*>(target);
    const Expr* callee = a->callee.get();
    // The right-hand side is reduced before the index expressions are evaluated.
    v = ValueForAssignment(std::move(v), isSet);
    std::uint16_t putFlags = isSet ? kDispatchPropertyPutRef : kDispatchPropertyPut;
    // The index arguments followed by the new value.
    ArgBuffer args(a->args.size() + 1);
    // Fills args in the order of the source and puts the new value last. It moves v away, so it
    // can run only once per assignment.
    auto bindWithValue = [&](bool byRef) {
        for (std::size_t i = 0; i < a->args.size(); ++i) {
            const Expr* e = a->args[i].get();
            Arg& arg = args.At(i);
            // Only plain names are passed by reference here; an array element used as an index
            // goes as a value and is not written back.
            Value* loc = byRef && e->kind == ExprKind::Name ? Locate(in, e, f) : nullptr;
            if (loc) {
                arg = {loc, true};
            } else {
                *args.Temp(i) = e->kind == ExprKind::Missing ? Value::Missing() : in.Eval(e, f);
                arg = {args.Temp(i), false};
            }
        }
        *args.Temp(a->args.size()) = std::move(v);
        args.At(a->args.size()) = {args.Temp(a->args.size()), false};
    };
    if (callee->kind == ExprKind::Member) {
        bindWithValue(true);
        InvokeMember(in, static_cast<const MemberExpr*>(callee), f, putFlags, args.Span(), false);
        return;
    }
    if (callee->kind == ExprKind::Name && static_cast<const NameExpr*>(callee)->bind == BindKind::Method) {
        const auto* n = static_cast<const NameExpr*>(callee);
        const ClassMember& m = f.me->Class()->members[n->slot];
        const Procedure* p = isSet ? m.set : m.let;
        if (m.kind != MemberKind::Property || !p)
            RaiseNamed(kErrIllegalAssignment, n->name);
        bindWithValue(true);
        in.CallProcedure(p, f.me, args.Span());
        return;
    }
    bindWithValue(false);
    // Index values are all known now; only then is the element located, so that
    // nothing evaluated can move the array under the pointer.
    std::vector<const ApplyExpr*> chain{a};
    const Expr* base = callee;
    while (base->kind == ExprKind::Apply) {
        chain.push_back(static_cast<const ApplyExpr*>(base));
        base = static_cast<const ApplyExpr*>(base)->callee.get();
    }
    std::vector<std::vector<std::int32_t>> outerIndexes;
    // Goes from the innermost application outwards and stops before level 0, whose indexes are
    // already in args. For a(1)(2) this evaluates the 1 alone.
    for (std::size_t level = chain.size(); level-- > 1;) {
        std::vector<std::int32_t> idx;
        for (const auto& e : chain[level]->args)
            idx.push_back(ToLong(in.Eval(e.get(), f), in.locale()));
        outerIndexes.push_back(std::move(idx));
    }
    Value* slot = Locate(in, base, f);
    if (!slot) {
        // The name is no variable but may still stand for an object, such as a named item; the
        // assignment then goes to its default property.
        if (base->kind == ExprKind::Name && chain.size() == 1) {
            Value obj = in.Eval(base, f);
            if (obj.IsObject()) {
                if (!obj.obj())
                    Raise(kErrObjectNotSet);
                obj.obj()->Invoke(kDispIdValue, putFlags, args.Span(), nullptr);
                return;
            }
        }
        Raise(kErrTypeMismatch);
    }
    // Walks down through arrays held as elements of arrays until slot is the value that the last
    // indexes apply to.
    for (const auto& idx : outerIndexes) {
        if (!slot->IsArray())
            Raise(kErrTypeMismatch);
        ArrayData* arr = slot->MutableArray();
        slot = &arr->elements[arr->Offset(idx.data(), idx.size())];
    }
    if (slot->IsArray()) {
        std::int32_t idx[64];
        std::size_t n = a->args.size();
        if (n > 64)
            Raise(kErrSubscript);
        for (std::size_t i = 0; i < n; ++i)
            idx[i] = ToLong(*args.At(i).value, in.locale());
        ArrayData* arr = slot->MutableArray();
        // The new value lies behind the n indexes, at Temp(n).
        arr->elements[arr->Offset(idx, n)] = std::move(*args.Temp(n));
        return;
    }
    if (slot->IsObject() && chain.size() == 1) {
        if (!slot->obj())
            Raise(kErrObjectNotSet);
        // The property procedure may assign to the variable, which would otherwise release the
        // object in the middle of the call.
        RefPtr<Object> hold = RefPtr<Object>::Share(slot->obj());
        hold->Invoke(kDispIdValue, putFlags, args.Span(), nullptr);
        return;
    }
    Raise(kErrTypeMismatch);
}

// Creates an instance of a script class, or the built-in RegExp when the script has no class of
// that name.
Value Evaluator::NewObject(Interp& in, const NewExpr* e)
{
    GlobalSymbol* s = e->symbol;
    if (s->kind == GlobalSymbol::Kind::Class) {
        auto* inst = new ScriptInstance(&in, s->cls, s->module);
        // The value takes over the new instance before Class_Initialize runs, so an error raised
        // there releases it.
        Value v = Value::ObjNoAddRef(inst);
        if (s->cls->initialize)
            in.CallProcedure(s->cls->initialize, inst, {});
        return v;
    }
    if (EqualsNoCase(e->className, u"RegExp")) {
        RefPtr<Object> o = in.CreateObject(u"VBScript.RegExp");
        // The reference passes from o to the value without being counted again.
        return Value::ObjNoAddRef(o.release());
    }
    RaiseNamed(kErrClassNotDefined, e->className);
}

// Null counts as false, so neither a While loop nor an If branch is entered on it. A Boolean skips
// the conversions.
bool Evaluator::Condition(Interp& in, const Expr* e, Frame& f)
{
    Value v = in.Eval(e, f);
    if (v.type() == VarType::Boolean)
        return v.boolVal();
    if (v.IsObject())
        v = Plain(v);
    if (v.IsNull())
        return false;
    return ToBool(v, in.locale());
}

// Produces the value of an expression; the result is a copy, so later assignments to a variable do
// not change it.
Value Interp::Eval(const Expr* e, Frame& f)
{
    switch (e->kind) {
    case ExprKind::Literal:
        return static_cast<const LiteralExpr*>(e)->value;
    case ExprKind::Name:
        return Evaluator::EvalName(*this, static_cast<const NameExpr*>(e), f);
    case ExprKind::Member:
    case ExprKind::Apply:
        // Calls can nest without limit through script recursion, so the stack is checked before
        // each one.
        CheckStack();
        return Evaluator::Call(*this, e, f, false);
    case ExprKind::Unary: {
        const auto* u = static_cast<const UnaryExpr*>(e);
        Value v = Eval(u->operand.get(), f);
        return u->isNot ? LogicalNot(v, locale()) : Negate(v, locale());
    }
    case ExprKind::Binary: {
        const auto* b = static_cast<const BinaryExpr*>(e);
        // Long chains of operators nest deeply as well; shallow ones are spared the cost of the
        // check.
        if (b->depth > 64)
            CheckStack();
        // Variables and literals are read where they lie instead of being copied. The
        // left one only when the right cannot change it meanwhile (a call could, through
        // a ByRef argument), so it is still the value it had when the language reads it.
        Value leftTemp, rightTemp;
        const Value* right = Evaluator::Peek(*this, b->right.get(), f);
        // In x + f(x) the right side cannot be read in place, so x is copied first and keeps its
        // value even if f changes it.
        const Value* left = right ? Evaluator::Peek(*this, b->left.get(), f) : nullptr;
        if (!left) {
            leftTemp = Eval(b->left.get(), f);
            left = &leftTemp;
        }
        if (!right) {
            rightTemp = Eval(b->right.get(), f);
            right = &rightTemp;
        }
        const Value& l = *left;
        const Value& r = *right;
        switch (b->op) {
        case Op::Add:
        case Op::Sub: {
            // IntegerSum answers the common case, and Arithmetic covers other types and results
            // beyond Long.
            Value sum;
            if (!IntegerSum(b->op, l, r, sum))
                sum = Arithmetic(b->op, l, r, locale());
            return sum;
        }
        case Op::Mul:
        case Op::Div:
        case Op::IntDiv:
        case Op::Mod:
        case Op::Pow:
            return Arithmetic(b->op, l, r, locale());
        case Op::Concat:
            return Concatenate(l, r, locale());
        case Op::Is:
            return Value::Boolean(SameObject(l, r));
        case Op::And:
        case Op::Or:
        case Op::Xor:
        case Op::Eqv:
        case Op::Imp:
            return Logical(b->op, l, r, locale());
        default:
            return Comparison(b->op, l, r, locale(), b->literal);
        }
    }
    case ExprKind::New:
        return Evaluator::NewObject(*this, static_cast<const NewExpr*>(e));
    case ExprKind::Me:
        return Value::Obj(f.me);
    case ExprKind::Paren:
        // The parentheses vanish here but matter to BindArgs: (x) is not a name, so it is passed
        // as a value and the callee cannot change x.
        return Eval(static_cast<const ParenExpr*>(e)->inner.get(), f);
    case ExprKind::Missing:
        return Value::Missing();
    }
    return Value();
}

// Runs statements until one ends other than normally, and is the place where On Error Resume Next
// takes effect: the error goes into Err and the next statement of this same block follows.
Flow Interp::ExecBlock(const Block& block, Frame& f)
{
    for (const StmtPtr& s : block) {
        Flow flow;
        try {
            flow = Evaluator::Exec(*this, s.get(), f);
        } catch (ScriptError& e) {
            if (e.line == 0) {
                e.line = s->pos.line;
                e.column = s->pos.column;
            }
            // Errors marked uncatchable pass through even under On Error Resume Next.
            if (f.resumeNext && !e.uncatchable) {
                m_err.Set(e);
                continue;
            }
            throw;
        } catch (const std::bad_alloc&) {
            ScriptError e;
            e.code = HResultFromNumber(kErrOutOfMemory);
            e.description = ErrorText(kErrOutOfMemory);
            e.source = u"Microsoft VBScript runtime error";
            e.line = s->pos.line;
            e.column = s->pos.column;
            if (f.resumeNext) {
                m_err.Set(e);
                continue;
            }
            throw e;
        }
        // An Exit is handed up to the loop or procedure it belongs to.
        if (flow != Flow::Normal)
            return flow;
    }
    return Flow::Normal;
}

// `s = s & p1 & p2 ...`: when s holds a string, every piece is evaluated and
// converted first (they are free of side effects, so the order is the language's,
// and a failing conversion leaves s as it was), then appended to s's own buffer,
// which grows geometrically: no copy of the whole string per piece or per statement.
// Otherwise the chain is evaluated as written.
Flow Evaluator::ExecSelfAppend(Interp& in, const AssignStmt* a, Frame& f)
{
    Value* slot = Locate(in, a->target.get(), f);
    // The fast path needs an existing string; an Empty or numeric s goes the general way and
    // becomes a string there.
    if (!slot || !slot->IsString()) {
        Assign(in, a->target.get(), in.Eval(a->value.get(), f), false, f);
        return Flow::Normal;
    }
    const std::size_t count = a->appendPieces.size();
    Value inlineValues[6];
    std::unique_ptr<Value[]> heapValues;
    Value* values = inlineValues;
    if (count > std::size(inlineValues)) {
        heapValues = std::make_unique<Value[]>(count);
        values = heapValues.get();
    }
    const Locale& locale = in.locale();
    for (std::size_t i = 0; i < count; ++i) {
        // The slot pointer stays valid across this only because the pieces run no script code. A
        // piece that did could move or replace the variable.
        values[i] = in.Eval(a->appendPieces[i], f);
        if (!values[i].IsString())
            values[i] = Value::Str(ToStrOrEmpty(values[i], locale));
    }
    for (std::size_t i = 0; i < count; ++i)
        slot->str().Append(values[i].str().view());
    return Flow::Normal;
}

// Kept out of Exec, so that Exec's frame stays small for the other statements.
Flow Evaluator::ExecAssign(Interp& in, const AssignStmt* a, Frame& f)
{
    // Set on the statement beforehand, so no analysis is needed here.
    if (a->appendsToItself)
        return ExecSelfAppend(in, a, f);
    const Expr* t = a->target.get();
    if (t->kind == ExprKind::Name && !a->isSet) {
        const auto* n = static_cast<const NameExpr*>(t);
        if (a->value->kind == ExprKind::Binary) {
            // `i = i + 1`, `n = n - k` on numbers of the frame: straight into the variable
            // (reading the operands in place has no side effects).
            const auto* b = static_cast<const BinaryExpr*>(a->value.get());
            // Null for constants, for globals and for Dynamic names not known to be local; these
            // take the general path.
            Value* slot = n->bind == BindKind::Local && !n->isConst ? &f.slots[n->slot]
                          : n->bind == BindKind::Dynamic            ? KnownImplicitLocal(in, n, f)
                                                                    : nullptr;
            if (slot && (b->op == Op::Add || b->op == Op::Sub)) {
                const Value* r = Peek(in, b->right.get(), f);
                const Value* l = r ? Peek(in, b->left.get(), f) : nullptr;
                // The slot may be one of the operands, which IntegerSum allows. If it declines,
                // nothing has been written and the expression is evaluated in the usual way below.
                if (l && IntegerSum(b->op, *l, *r, *slot))
                    return Flow::Normal;
            }
        }
        // Stores directly into the frame, without the lookup that Assign makes.
        if ((n->bind == BindKind::Local && !n->isConst) || n->bind == BindKind::Dynamic) {
            Value v = in.Eval(a->value.get(), f);
            if (v.IsObject())
                v = Plain(v);
            // A Dynamic name is looked at only now: evaluating may have changed the globals.
            Value* slot = n->bind == BindKind::Local ? &f.slots[n->slot] : KnownImplicitLocal(in, n, f);
            // The name may be a global, a member of a global object or one not looked up yet:
            // Assign finds out.
            if (!slot) {
                Assign(in, t, std::move(v), false, f);
                return Flow::Normal;
            }
            *slot = std::move(v);
            return Flow::Normal;
        }
    }
    // The right-hand side is evaluated before any index or object expression of the target.
    Assign(in, t, in.Eval(a->value.get(), f), a->isSet, f);
    return Flow::Normal;
}

// Runs one statement and reports how it ended: Normal goes on to the next, the Exit kinds travel
// up until a loop or the procedure takes them.
Flow Evaluator::Exec(Interp& in, const Stmt* s, Frame& f)
{
    switch (s->kind) {
    case StmtKind::Assign:
        return ExecAssign(in, static_cast<const AssignStmt*>(s), f);
    case StmtKind::Call:
        // Checked here because this path goes to Call directly and not through Eval.
        in.CheckStack();
        Call(in, static_cast<const CallStmt*>(s)->call.get(), f, true);
        return Flow::Normal;
    case StmtKind::If: {
        const auto* i = static_cast<const IfStmt*>(s);
        // Conditions are evaluated in order, and those after the first branch taken are not
        // evaluated.
        for (const auto& b : i->branches) {
            bool take;
            try {
                take = Condition(in, b.condition.get(), f);
            } catch (ScriptError& e) {
                // A failing condition under On Error Resume Next goes on with the
                // statement after it, which is the first of the branch.
                if (!f.resumeNext || e.uncatchable)
                    throw;
                if (e.line == 0) {
                    e.line = b.condition->pos.line;
                    e.column = b.condition->pos.column;
                }
                in.err().Set(e);
                take = true;
            }
            if (take)
                return in.ExecBlock(b.body, f);
        }
        return in.ExecBlock(i->elseBody, f);
    }
    case StmtKind::Select: {
        const auto* sel = static_cast<const SelectStmt*>(s);
        // Evaluated once, and an object is reduced once, however many cases are compared.
        Value subject = in.Eval(sel->subject.get(), f);
        if (subject.IsObject())
            subject = Plain(subject);
        for (const auto& c : sel->cases) {
            for (const auto& ve : c.values) {
                // Case values are evaluated one at a time until one matches, so calls in later
                // ones do not run.
                Value v = in.Eval(ve.get(), f);
                // Comparison treats a literal differently from a variable, so it is told which
                // side holds one.
                LiteralSide side = ve->kind == ExprKind::Literal ? LiteralSide::Right : LiteralSide::None;
                if (Compare(subject, v, in.locale(), side) == 0)
                    return in.ExecBlock(c.body, f);
            }
        }
        return in.ExecBlock(sel->elseBody, f);
    }
    case StmtKind::For:
        return ExecFor(in, static_cast<const ForStmt*>(s), f);
    case StmtKind::ForEach:
        return ExecForEach(in, static_cast<const ForEachStmt*>(s), f);
    case StmtKind::Do: {
        const auto* d = static_cast<const DoStmt*>(s);
        for (;;) {
            // Checked in each round, so that a loop with an empty body is also subject to the time
            // limit.
            in.CheckTime();
            // While and Until share this test: a While loop (untilLoop false) ends when the
            // condition is false, an Until loop when it is true. Without a condition the loop ends
            // only by an Exit or an error.
            if (d->testFirst && d->condition && Condition(in, d->condition.get(), f) == d->untilLoop)
                return Flow::Normal;
            Flow flow = in.ExecBlock(d->body, f);
            // A While ... Wend does not take Exit Do for itself but passes it on to the Do loop
            // around it.
            if (flow == Flow::ExitDo && !d->isWend)
                return Flow::Normal;
            if (flow != Flow::Normal)
                return flow;
            if (!d->testFirst && d->condition && Condition(in, d->condition.get(), f) == d->untilLoop)
                return Flow::Normal;
        }
    }
    case StmtKind::Exit:
        switch (static_cast<const ExitStmt*>(s)->what) {
        case ExitKind::Do:
            return Flow::ExitDo;
        case ExitKind::For:
            return Flow::ExitFor;
        default:
            return Flow::ExitProcedure;
        }
    case StmtKind::With: {
        const auto* w = static_cast<const WithStmt*>(s);
        // The object is evaluated once and kept in the frame, where ObjectOf finds it for members
        // that start with a dot.
        f.slots[w->slot] = in.Eval(w->object.get(), f);
        if (!f.slots[w->slot].IsObject()) {
            f.slots[w->slot].Clear();
            Raise(kErrObjectRequired);
        }
        Flow flow = in.ExecBlock(w->body, f);
        f.slots[w->slot].Clear();
        return flow;
    }
    case StmtKind::ReDim:
        ExecReDim(in, static_cast<const ReDimStmt*>(s), f);
        return Flow::Normal;
    case StmtKind::Erase: {
        Value* v = Locate(in, static_cast<const EraseStmt*>(s)->variable.get(), f);
        if (!v || !v->IsArray())
            Raise(kErrTypeMismatch);
        // A locked array may not be changed while it is in use.
        if (v->arr()->locks)
            Raise(kErrArrayFixed);
        // An array of fixed size keeps its bounds and has its elements emptied; a dynamic one
        // loses its elements and has to be dimensioned again.
        if (v->arr()->fixedSize) {
            for (Value& e : v->MutableArray()->elements)
                e.Clear();
        } else {
            *v = Value::Array(ArrayData::Create({}));
        }
        return Flow::Normal;
    }
    case StmtKind::OnError:
        // The setting belongs to the frame, so it does not carry over to other procedures. Either
        // form of the statement also clears Err.
        f.resumeNext = static_cast<const OnErrorStmt*>(s)->resumeNext;
        in.err().Clear();
        return Flow::Normal;
    case StmtKind::Nothing:
        return Flow::Normal;
    }
    return Flow::Normal;
}

// Gives one or more variables a new array. The bounds are evaluated before the variable is
// located, since evaluating them can change where it lies or what it holds.
void Evaluator::ExecReDim(Interp& in, const ReDimStmt* s, Frame& f)
{
    for (const auto& item : s->items) {
        std::vector<ArrayBound> bounds;
        for (const auto& b : item.bounds) {
            std::int32_t upper = ToLong(in.Eval(b.get(), f), in.locale());
            // -1 is allowed and makes a dimension without elements; 5 makes six.
            if (upper < -1)
                Raise(kErrSubscript);
            bounds.push_back({0, static_cast<std::uint32_t>(upper + 1)});
        }
        const auto* n = static_cast<const NameExpr*>(item.variable.get());
        // ReDim declares the name, so an undefined global becomes a variable here without the
        // Option Explicit check that Locate would make.
        Value* v =
            n->bind == BindKind::Global && n->symbol->kind == GlobalSymbol::Kind::Undefined
                ? (n->symbol->kind = GlobalSymbol::Kind::Variable, in.GlobalsChanged(), &n->symbol->value)
                : Locate(in, n, f);
        if (!v)
            RaiseNamed(kErrIllegalAssignment, n->name);
        if (v->IsArray() && (v->arr()->fixedSize || v->arr()->locks))
            Raise(kErrArrayFixed);
        ArrayData* fresh = ArrayData::Create(bounds);
        // Owns the new array from here on, so the errors raised below release it.
        Value created = Value::Array(fresh);
        // An array that was never dimensioned has nothing to preserve.
        if (s->preserve && v->IsArray() && !v->arr()->bounds.empty()) {
            const ArrayData* old = v->arr();
            if (old->bounds.size() != bounds.size())
                Raise(kErrSubscript);
            // The last dimension alone may change its size. Another one would shift the positions
            // of the elements, and the prefix copied below would no longer match.
            for (std::size_t d = 0; d + 1 < bounds.size(); ++d)
                if (old->bounds[d].count != bounds[d].count)
                    Raise(kErrSubscript);
            // Column-major: the elements of the kept part of the last dimension are
            // a prefix of both arrays.
            std::size_t keep = std::min(old->elements.size(), fresh->elements.size());
            // Going from 2 x 3 to 2 x 4 elements copies the first 6 of 8; the remaining two stay
            // Empty.
            for (std::size_t i = 0; i < keep; ++i)
                fresh->elements[i] = old->elements[i];
        }
        *v = std::move(created);
    }
}

namespace {

// The types whose values fit a Long exactly, which the fast path of ExecFor needs.
bool IsIntegral(const Value& v)
{
    return v.type() == VarType::Integer || v.type() == VarType::Long || v.type() == VarType::Byte;
}

// Turns a bound or step into a number or date. Strings, Empty and Booleans become a Double, so
// "10" counts as 10.0; Null is an error.
Value LoopBound(Value v, const Locale& locale)
{
    if (v.IsObject())
        v = Plain(v);
    if (v.IsNull())
        Raise(kErrInvalidNull);
    if (v.IsString() || v.IsEmpty() || v.type() == VarType::Boolean)
        return Value::Double(ToDouble(v, locale));
    if (!v.IsNumericType() && v.type() != VarType::Date)
        Raise(kErrTypeMismatch);
    return v;
}

} // namespace

// From, To and Step are evaluated once, in this order, before the variable is assigned; changing
// them in the body does not affect the loop. After For i = 1 To 3 has run to its end, i is 4.
Flow Evaluator::ExecFor(Interp& in, const ForStmt* s, Frame& f)
{
    const Locale& locale = in.locale();
    Value from = LoopBound(in.Eval(s->from.get(), f), locale);
    Value to = LoopBound(in.Eval(s->to.get(), f), locale);
    Value step = s->step ? LoopBound(in.Eval(s->step.get(), f), locale) : Value::Integer(1);
    Value* var = Locate(in, s->variable.get(), f);
    if (!var)
        RaiseNamed(kErrIllegalAssignment, static_cast<const NameExpr*>(s->variable.get())->name);
    *var = from;
    // The direction is fixed by the sign of the step. A step of 0 counts as upwards, so the loop
    // goes on until an Exit or the body changes the variable.
    bool down = ToDouble(step, locale) < 0;
    // With a whole limit and step, the loop compares and adds integers directly; the variable's
    // own type is looked at again in each round.
    bool fast = IsIntegral(to) && IsIntegral(step);
    long long toI = fast ? ToLong(to, locale) : 0, stepI = fast ? ToLong(step, locale) : 0;
    // A variable of the frame stays where it is for the whole loop; any other (a
    // global, a field) is looked up again each time round.
    const auto* name = static_cast<const NameExpr*>(s->variable.get());
    bool stable =
        name->bind == BindKind::Local || name->bind == BindKind::Result || name->bind == BindKind::Param;
    for (;;) {
        in.CheckTime();
        // The variable's value is read again each time round: the body may change it.
        if (!stable)
            var = Locate(in, s->variable.get(), f);
        if (fast && (var->type() == VarType::Integer || var->type() == VarType::Long)) {
            long long cur = var->type() == VarType::Integer ? var->i2() : var->i4();
            if (down ? cur < toI : cur > toI)
                return Flow::Normal;
        } else {
            int c = Compare(*var, to, locale);
            // A Null in the variable or a passed limit ends the loop.
            if (c == kCompareNull || (down ? c < 0 : c > 0))
                return Flow::Normal;
        }
        Flow flow = in.ExecBlock(s->body, f);
        if (flow == Flow::ExitFor)
            return Flow::Normal;
        if (flow != Flow::Normal)
            return flow;
        // The body may have changed where the variable is found, so the pointer from before it is
        // not used for the step.
        if (!stable)
            var = Locate(in, s->variable.get(), f);
        // Past 32767 the variable turns into a Long, and the following rounds take the branch for
        // Longs.
        if (fast && var->type() == VarType::Integer && step.type() == VarType::Integer) {
            int next = var->i2() + step.i2();
            *var = next == static_cast<std::int16_t>(next) ? Value::Integer(static_cast<std::int16_t>(next))
                                                           : Value::Long(next);
        } else if (fast && var->type() == VarType::Long) {
            // Added in 64 bits: a Long that would overflow becomes a Double, and the loop goes on
            // by the general path.
            long long next = static_cast<long long>(var->i4()) + stepI;
            *var = next == static_cast<std::int32_t>(next) ? Value::Long(static_cast<std::int32_t>(next))
                                                           : Value::Double(static_cast<double>(next));
        } else {
            *var = Arithmetic(Op::Add, *var, step, locale);
        }
    }
}

namespace {

// Visits the elements in storage order, which for several dimensions means that the first index
// runs fastest. It holds its own reference, so the array outlives an assignment to the variable it
// came from.
class ArrayEnumerator final : public Enumerator
{
public:
    explicit ArrayEnumerator(ArrayData* a) : m_array(a) { a->AddRef(); }
    ~ArrayEnumerator() override { m_array->Release(); }
    bool Next(Value& out) override
    {
        if (m_index >= m_array->elements.size())
            return false;
        out = m_array->elements[m_index++];
        return true;
    }

private:
    ArrayData* m_array;
    std::size_t m_index = 0;
};

} // namespace

// Runs the body for each element of an array or each item of an object's enumerator. The variable
// receives a copy, so assigning to it leaves the collection alone, and after the loop it keeps the
// last item.
Flow Evaluator::ExecForEach(Interp& in, const ForEachStmt* s, Frame& f)
{
    Value collection = in.Eval(s->collection.get(), f);
    std::unique_ptr<Enumerator> items;
    if (collection.IsArray()) {
        items = std::make_unique<ArrayEnumerator>(collection.arr());
    } else if (collection.IsObject()) {
        if (!collection.obj())
            Raise(kErrObjectNotSet);
        // The enumerator is owned from here on. Null means that the object is no collection.
        items.reset(collection.obj()->NewEnum());
        if (!items)
            Raise(kErrNotCollection);
    } else {
        Raise(kErrNotCollection);
    }
    Value item;
    for (;;) {
        in.CheckTime();
        if (!items->Next(item))
            return Flow::Normal;
        // Located after the item is fetched and again in each round, because both the enumerator
        // and the body may run code that moves it.
        Value* var = Locate(in, s->variable.get(), f);
        if (!var)
            RaiseNamed(kErrIllegalAssignment, static_cast<const NameExpr*>(s->variable.get())->name);
        *var = item;
        Flow flow = in.ExecBlock(s->body, f);
        if (flow == Flow::ExitFor)
            return Flow::Normal;
        if (flow != Flow::Normal)
            return flow;
    }
}

// Runs a procedure in a new frame. The number of arguments has to match exactly; an omitted one
// still counts, as Missing. me is null for a procedure outside a class.
Value Interp::CallProcedure(const Procedure* proc, ScriptInstance* me, std::span<const Arg> args)
{
    if (args.size() != proc->params.size())
        RaiseNamed(kErrArgCount, proc->name);
    // Checked per call as well as per loop round, so that endless recursion is also subject to the
    // time limit.
    CheckTime();
    CheckStack();
    // The depth is limited separately from the measured stack, and both give the same script
    // error.
    if (m_callDepth >= kMaxCallDepth)
        Raise(kErrOutOfStack);
    // Counts the depth back down on every way out, including an error thrown from the body.
    struct DepthScope
    {
        int& depth;
        explicit DepthScope(int& d) : depth(d) { ++depth; }
        ~DepthScope() { --depth; }
    } depthScope(m_callDepth);
    // Keeps the instance alive when the body drops the last reference to it.
    RefPtr<Object> holdMe = RefPtr<Object>::Share(me);

    // The slots and the copies of by-value arguments share one block, the slots first. With 3
    // slots and 2 parameters, the copy of the second parameter lies at values[4], and all five fit
    // the inline array.
    std::size_t nSlots = static_cast<std::size_t>(proc->slotCount), nParams = proc->params.size();
    Value inlineValues[8];
    Value* inlineParams[4];
    std::unique_ptr<Value[]> heapValues;
    std::unique_ptr<Value*[]> heapParams;
    Value* values = inlineValues;
    Value** params = inlineParams;
    if (nSlots + nParams > 8) {
        heapValues = std::make_unique<Value[]>(nSlots + nParams);
        values = heapValues.get();
    }
    if (nParams > 4) {
        heapParams = std::make_unique<Value*[]>(nParams);
        params = heapParams.get();
    }
    for (std::size_t i = 0; i < nParams; ++i) {
        // By reference only when the caller offers a variable and the parameter is not declared
        // ByVal.
        if (args[i].byRef && !proc->params[i].byVal) {
            // Points at the caller's own variable, so an assignment in the body reaches it at
            // once.
            params[i] = args[i].value;
        } else {
            values[nSlots + i] = *args[i].value;
            params[i] = &values[nSlots + i];
        }
    }
    // Constants and declared arrays need a starting value; the other slots start as Empty.
    for (const VarDecl& d : proc->locals) {
        if (d.isConst)
            values[d.slot] = d.constValue;
        else if (d.isArray)
            values[d.slot] = DeclaredArray(d);
    }
    Frame f;
    f.proc = proc;
    f.slots = values;
    f.params = params;
    f.me = me;
    f.explicitNames = proc->optionExplicit;
    // The flow is not looked at: an Exit Sub or Exit Function has done its work by ending the
    // body.
    ExecBlock(proc->body, f);
    if (proc->HasResult())
        return std::move(values[proc->resultSlot]);
    return Value();
}

// Turns imminent exhaustion of the native stack into a script error, which unwinds normally.
void Interp::CheckStack()
{
    if (BeyondStackLimit(m_stackLimit))
        Raise(kErrOutOfStack);
}

} // namespace platform::script::vbs
