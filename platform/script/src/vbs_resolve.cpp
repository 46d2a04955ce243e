// Binds every name of a parsed module to where it lives, allocates frame slots and
// checks what only a whole module can show (names defined twice, Me outside a class,
// .member outside With).
#include "vbs_builtins.h"
#include "vbs_lexer.h"
#include "vbs_runtime.h"

#include <unordered_set>

namespace platform::script::vbs {

namespace {

class Resolver
{
public:
    Resolver(Interp& interp, Module& module, Frame* caller)
        : m_interp(interp), m_module(module), m_caller(caller)
    {
        for (const auto& p : module.procedures)
            m_declared.insert(p->name);
        for (const auto& c : module.classes)
            m_declared.insert(c->name);
        for (const VarDecl& d : module.globals) {
            m_declared.insert(d.name);
            if (!d.isConst)
                m_moduleVariables.insert(d.name);
        }
    }

    void Run()
    {
        CheckModuleNames();
        ResolveProcedure(m_module.global, nullptr);
        for (auto& p : m_module.procedures)
            ResolveProcedure(*p, nullptr);
        for (auto& c : m_module.classes)
            for (auto& p : c->procedures)
                ResolveProcedure(*p, c.get());
    }

    void ResolveLoneExpression(Expr* e)
    {
        m_proc = &m_module.global;
        m_class = CallerClass();
        ResolveExpr(e);
        m_module.global.slotCount = m_nextSlot;
    }

private:
    void CheckModuleNames()
    {
        std::unordered_set<std::u16string, NoCaseHash, NoCaseEqual> seen;
        auto check = [&](const std::u16string& name, Pos pos) {
            if (!seen.insert(name).second)
                CompileError(kErrNameRedefined, pos.line, pos.column);
        };
        for (const auto& p : m_module.procedures)
            check(p->name, p->pos);
        for (const auto& c : m_module.classes)
            check(c->name, c->pos);
        for (const VarDecl& d : m_module.globals)
            check(d.name, d.pos);
    }

    ClassDef* CallerClass() const
    {
        if (m_caller && m_caller->me)
            return static_cast<ScriptInstance*>(m_caller->me)->Class();
        return nullptr;
    }

    void ResolveProcedure(Procedure& proc, ClassDef* owner)
    {
        m_proc = &proc;
        m_class = owner ? owner : (proc.kind == ProcKind::Global ? CallerClass() : nullptr);
        m_nextSlot = 0;
        m_implicit.clear();
        m_withSlots.clear();
        proc.slotNames.clear();
        if (proc.kind != ProcKind::Global) {
            if (proc.HasResult()) {
                proc.resultSlot = m_nextSlot++;
                proc.slotNames.push_back(proc.name);
            }
            // ReDim declares the name it sizes when nothing else does.
            CollectReDims(proc.body);
            for (VarDecl& d : proc.locals) {
                for (const Param& p : proc.params)
                    if (EqualsNoCase(p.name, d.name))
                        CompileError(kErrNameRedefined, d.pos.line, d.pos.column);
                d.slot = m_nextSlot++;
                proc.slotNames.push_back(d.name);
            }
        }
        ResolveBlock(proc.body);
        proc.slotCount = m_nextSlot;
    }

    void CollectReDims(const Block& block)
    {
        for (const StmtPtr& s : block)
            VisitNested(s.get(), [this](const Stmt* st) {
                if (st->kind != StmtKind::ReDim)
                    return;
                for (const auto& item : static_cast<const ReDimStmt*>(st)->items) {
                    const auto* n = static_cast<const NameExpr*>(item.variable.get());
                    if (IsLocalName(n->name) || (m_class && m_class->FindMember(n->name) >= 0) ||
                        IsDefinedGlobal(n->name))
                        continue;
                    VarDecl d;
                    d.name = n->name;
                    d.pos = n->pos;
                    d.isArray = true;
                    m_proc->locals.push_back(std::move(d));
                }
            });
    }

    template <class F>
    void VisitNested(const Stmt* s, F&& f)
    {
        f(s);
        auto visit = [&](const Block& b) {
            for (const StmtPtr& c : b)
                VisitNested(c.get(), f);
        };
        switch (s->kind) {
        case StmtKind::If: {
            auto* i = static_cast<const IfStmt*>(s);
            for (const auto& b : i->branches)
                visit(b.body);
            visit(i->elseBody);
            break;
        }
        case StmtKind::Select: {
            auto* sel = static_cast<const SelectStmt*>(s);
            for (const auto& c : sel->cases)
                visit(c.body);
            visit(sel->elseBody);
            break;
        }
        case StmtKind::For:
            visit(static_cast<const ForStmt*>(s)->body);
            break;
        case StmtKind::ForEach:
            visit(static_cast<const ForEachStmt*>(s)->body);
            break;
        case StmtKind::Do:
            visit(static_cast<const DoStmt*>(s)->body);
            break;
        case StmtKind::With:
            visit(static_cast<const WithStmt*>(s)->body);
            break;
        default:
            break;
        }
    }

    bool IsLocalName(std::u16string_view name) const
    {
        for (const Param& p : m_proc->params)
            if (EqualsNoCase(p.name, name))
                return true;
        for (const VarDecl& d : m_proc->locals)
            if (EqualsNoCase(d.name, name))
                return true;
        return m_proc->HasResult() && EqualsNoCase(m_proc->name, name);
    }

    bool IsDefinedGlobal(std::u16string_view name) const
    {
        if (m_declared.count(std::u16string(name)))
            return true;
        GlobalSymbol* s = m_interp.FindSymbol(name);
        return s && s->kind != GlobalSymbol::Kind::Undefined;
    }

    void ResolveBlock(Block& block)
    {
        for (StmtPtr& s : block)
            ResolveStmt(s.get());
    }

    void ResolveStmt(Stmt* s)
    {
        switch (s->kind) {
        case StmtKind::Assign: {
            auto* a = static_cast<AssignStmt*>(s);
            ResolveExpr(a->target.get());
            ResolveExpr(a->value.get());
            a->appendsToItself = IsSelfAppend(a);
            break;
        }
        case StmtKind::Call:
            ResolveExpr(static_cast<CallStmt*>(s)->call.get());
            break;
        case StmtKind::If: {
            auto* i = static_cast<IfStmt*>(s);
            for (auto& b : i->branches) {
                ResolveExpr(b.condition.get());
                ResolveBlock(b.body);
            }
            ResolveBlock(i->elseBody);
            break;
        }
        case StmtKind::Select: {
            auto* sel = static_cast<SelectStmt*>(s);
            ResolveExpr(sel->subject.get());
            for (auto& c : sel->cases) {
                for (auto& v : c.values)
                    ResolveExpr(v.get());
                ResolveBlock(c.body);
            }
            ResolveBlock(sel->elseBody);
            break;
        }
        case StmtKind::For: {
            auto* f = static_cast<ForStmt*>(s);
            ResolveExpr(f->variable.get());
            ResolveExpr(f->from.get());
            ResolveExpr(f->to.get());
            if (f->step)
                ResolveExpr(f->step.get());
            ResolveBlock(f->body);
            break;
        }
        case StmtKind::ForEach: {
            auto* f = static_cast<ForEachStmt*>(s);
            ResolveExpr(f->variable.get());
            ResolveExpr(f->collection.get());
            ResolveBlock(f->body);
            break;
        }
        case StmtKind::Do: {
            auto* d = static_cast<DoStmt*>(s);
            if (d->condition)
                ResolveExpr(d->condition.get());
            ResolveBlock(d->body);
            break;
        }
        case StmtKind::With: {
            auto* w = static_cast<WithStmt*>(s);
            ResolveExpr(w->object.get());
            w->slot = m_nextSlot++;
            m_proc->slotNames.push_back(u"");
            m_withSlots.push_back(w->slot);
            ResolveBlock(w->body);
            m_withSlots.pop_back();
            break;
        }
        case StmtKind::ReDim:
            for (auto& item : static_cast<ReDimStmt*>(s)->items) {
                ResolveExpr(item.variable.get());
                for (auto& b : item.bounds)
                    ResolveExpr(b.get());
            }
            break;
        case StmtKind::Erase:
            ResolveExpr(static_cast<EraseStmt*>(s)->variable.get());
            break;
        default:
            break;
        }
    }

    void ResolveExpr(Expr* e)
    {
        switch (e->kind) {
        case ExprKind::Name:
            ResolveName(static_cast<NameExpr*>(e));
            break;
        case ExprKind::Member: {
            auto* m = static_cast<MemberExpr*>(e);
            if (m->object) {
                ResolveExpr(m->object.get());
            } else {
                if (m_withSlots.empty())
                    CompileError(505, m->pos.line, m->pos.column);
                m->withSlot = m_withSlots.back();
            }
            break;
        }
        case ExprKind::Apply: {
            auto* a = static_cast<ApplyExpr*>(e);
            ResolveExpr(a->callee.get());
            for (auto& arg : a->args)
                ResolveExpr(arg.get());
            break;
        }
        case ExprKind::Unary:
            ResolveExpr(static_cast<UnaryExpr*>(e)->operand.get());
            break;
        case ExprKind::Binary: {
            auto* b = static_cast<BinaryExpr*>(e);
            ResolveExpr(b->left.get());
            ResolveExpr(b->right.get());
            break;
        }
        case ExprKind::Paren:
            ResolveExpr(static_cast<ParenExpr*>(e)->inner.get());
            break;
        case ExprKind::New: {
            auto* n = static_cast<NewExpr*>(e);
            n->symbol = m_interp.Symbol(n->className);
            break;
        }
        case ExprKind::Me:
            if (!m_class)
                CompileError(kErrInvalidMe, e->pos.line, e->pos.column);
            break;
        default:
            break;
        }
    }

    void ResolveName(NameExpr* n)
    {
        if (m_proc->kind != ProcKind::Global) {
            for (std::size_t i = 0; i < m_proc->params.size(); ++i)
                if (EqualsNoCase(m_proc->params[i].name, n->name)) {
                    n->bind = BindKind::Param;
                    n->slot = static_cast<int>(i);
                    return;
                }
            for (const VarDecl& d : m_proc->locals)
                if (EqualsNoCase(d.name, n->name)) {
                    n->bind = BindKind::Local;
                    n->slot = d.slot;
                    n->isConst = d.isConst;
                    return;
                }
            if (m_proc->HasResult() && EqualsNoCase(m_proc->name, n->name)) {
                n->bind = BindKind::Result;
                n->slot = m_proc->resultSlot;
                n->procedure = m_proc;
                return;
            }
        } else if (m_caller && m_caller->proc && m_caller->proc->kind != ProcKind::Global) {
            // Execute or Eval inside a procedure sees the procedure's locals.
            const Procedure* cp = m_caller->proc;
            for (std::size_t i = 0; i < cp->params.size(); ++i)
                if (EqualsNoCase(cp->params[i].name, n->name)) {
                    n->bind = BindKind::Outer;
                    n->slot = static_cast<int>(i);
                    n->outerIsParam = true;
                    return;
                }
            for (std::size_t i = 0; i < cp->slotNames.size(); ++i)
                if (!cp->slotNames[i].empty() && EqualsNoCase(cp->slotNames[i], n->name)) {
                    n->bind = BindKind::Outer;
                    n->slot = static_cast<int>(i);
                    return;
                }
        }
        if (m_class) {
            int index = m_class->FindMember(n->name);
            if (index >= 0) {
                const ClassMember& m = m_class->members[index];
                if (m.kind == MemberKind::Field) {
                    n->bind = BindKind::Field;
                    n->slot = m.field;
                } else {
                    n->bind = BindKind::Method;
                    n->slot = index;
                    n->procedure = m.method ? m.method : m.get;
                }
                return;
            }
        }
        if (IsDefinedGlobal(n->name)) {
            n->bind = BindKind::Global;
            n->symbol = m_interp.Symbol(n->name);
            return;
        }
        if (const Builtin* b = FindBuiltin(n->name)) {
            n->bind = BindKind::Builtin;
            n->builtin = b;
            return;
        }
        n->symbol = m_interp.Symbol(n->name);
        if (m_proc->kind == ProcKind::Global) {
            n->bind = BindKind::Global;
            return;
        }
        n->bind = BindKind::Dynamic;
        auto it = m_implicit.find(n->name);
        if (it != m_implicit.end()) {
            n->slot = it->second;
        } else {
            n->slot = m_nextSlot++;
            m_proc->slotNames.push_back(n->name);
            m_implicit.emplace(n->name, n->slot);
        }
    }

    // `s = s & x & y ...` where no piece can touch s (each is free of side effects):
    // see AssignStmt::appendsToItself. `&` is left-associative, so the chain is the
    // left spine of Concat nodes ending in s; the pieces are their right operands.
    bool IsSelfAppend(AssignStmt* a) const
    {
        a->appendPieces.clear();
        if (a->isSet || a->target->kind != ExprKind::Name || a->value->kind != ExprKind::Binary)
            return false;
        // A global not declared yet is taken too (the module's own Dim declares it
        // only when the module runs): the interpreter looks at what it holds.
        const auto* target = static_cast<const NameExpr*>(a->target.get());
        bool undeclaredGlobal =
            target->bind == BindKind::Global && target->symbol->kind == GlobalSymbol::Kind::Undefined;
        if ((!IsPlainVariable(target) && !undeclaredGlobal) || target->isConst)
            return false;
        std::vector<const Expr*> pieces;
        const Expr* e = a->value.get();
        while (e->kind == ExprKind::Binary && static_cast<const BinaryExpr*>(e)->op == Op::Concat) {
            const auto* concat = static_cast<const BinaryExpr*>(e);
            if (!IsPure(concat->right.get()))
                return false;
            pieces.push_back(concat->right.get());
            e = concat->left.get();
        }
        if (pieces.empty() || e->kind != ExprKind::Name)
            return false;
        const auto* left = static_cast<const NameExpr*>(e);
        if (target->bind != left->bind || target->slot != left->slot || target->symbol != left->symbol)
            return false;
        a->appendPieces.assign(pieces.rbegin(), pieces.rend());
        return true;
    }

    static bool IsPlainVariable(const NameExpr* n)
    {
        switch (n->bind) {
        case BindKind::Local:
        case BindKind::Param:
        case BindKind::Result:
        case BindKind::Field:
            return true;
        case BindKind::Global:
            return n->symbol->kind == GlobalSymbol::Kind::Variable;
        default:
            return false;
        }
    }

    // Whether reading the name has no side effects: a variable, a constant, or a
    // global this module declares with Dim (a variable once the module runs).
    bool IsPureName(const NameExpr* n) const
    {
        if (n->bind == BindKind::Builtin)
            return n->builtin->pure;
        if (IsPlainVariable(n))
            return true;
        if (n->bind != BindKind::Global)
            return false;
        return n->symbol->kind == GlobalSymbol::Kind::Const ||
               (n->symbol->kind == GlobalSymbol::Kind::Undefined && m_moduleVariables.contains(n->name));
    }

    bool IsPure(const Expr* e) const
    {
        switch (e->kind) {
        case ExprKind::Literal:
            return true;
        case ExprKind::Name:
            return IsPureName(static_cast<const NameExpr*>(e));
        case ExprKind::Unary:
            return IsPure(static_cast<const UnaryExpr*>(e)->operand.get());
        case ExprKind::Binary: {
            const auto* b = static_cast<const BinaryExpr*>(e);
            return IsPure(b->left.get()) && IsPure(b->right.get());
        }
        case ExprKind::Paren:
            return IsPure(static_cast<const ParenExpr*>(e)->inner.get());
        case ExprKind::Apply: {
            const auto* a = static_cast<const ApplyExpr*>(e);
            if (a->callee->kind != ExprKind::Name)
                return false;
            const auto* n = static_cast<const NameExpr*>(a->callee.get());
            if (n->bind != BindKind::Builtin || !n->builtin->pure)
                return false;
            for (const auto& arg : a->args)
                if (!IsPure(arg.get()))
                    return false;
            return true;
        }
        default:
            return false;
        }
    }

    Interp& m_interp;
    Module& m_module;
    Frame* m_caller;
    Procedure* m_proc = nullptr;
    ClassDef* m_class = nullptr;
    int m_nextSlot = 0;
    std::vector<int> m_withSlots;
    std::unordered_map<std::u16string, int, NoCaseHash, NoCaseEqual> m_implicit;
    std::unordered_set<std::u16string, NoCaseHash, NoCaseEqual> m_declared;
    std::unordered_set<std::u16string, NoCaseHash, NoCaseEqual> m_moduleVariables;
};

} // namespace

void Interp::Resolve(Module& module, Frame* caller)
{
    Resolver(*this, module, caller).Run();
}

void ResolveExpression(Interp& interp, Module& holder, Expr* e, Frame* caller)
{
    Resolver(interp, holder, caller).ResolveLoneExpression(e);
}

} // namespace platform::script::vbs
