// The compiled form of VBScript: the syntax tree with every name bound to where it
// lives (a local slot, a parameter, a field of Me, a global symbol, a built-in), so
// that the interpreter never looks a name up while it runs, except for globals that
// did not exist yet when the code was compiled.
#pragma once

#include "operators.h"
#include "value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::script::vbs {

struct ClassDef;
struct Procedure;
struct GlobalSymbol;
struct Builtin;

struct Pos
{
    int line = 0;
    int column = 0;
};

// ---- expressions ----

enum class ExprKind : std::uint8_t
{
    Literal,
    Name,
    Member, // object.name, or .name inside With
    Apply,  // callee(args): a call, an index or a default-member call
    Unary,  // Not, negation
    Binary,
    New,
    Me,
    Paren,   // (expr): passes by value
    Missing, // an omitted argument: f(1, , 3)
};

struct Expr
{
    ExprKind kind;
    Pos pos;
    int depth = 1; // of the tree below: evaluating it recurses this deep
    explicit Expr(ExprKind k) : kind(k) {}
    virtual ~Expr() = default;
};
using ExprPtr = std::unique_ptr<Expr>;

struct LiteralExpr : Expr
{
    Value value;
    LiteralExpr() : Expr(ExprKind::Literal) {}
};

enum class BindKind : std::uint8_t
{
    Unresolved,
    Local,   // a slot of the frame
    Param,   // a parameter (may refer to the caller's variable)
    Result,  // the value a Function or Property Get returns (its own name)
    Field,   // a field of Me
    Method,  // a Sub, Function or Property of Me's class
    Global,  // a global symbol (variable, constant, procedure, class, named object)
    Dynamic, // inside a procedure: a global if one exists when it runs, else an implicit local
    Builtin, // a built-in function or constant
    Outer,   // Execute/Eval code: a slot of the frame that called it
};

struct NameExpr : Expr
{
    std::u16string name;
    BindKind bind = BindKind::Unresolved;
    int slot = -1;             // Local, Param, Result, Field, Dynamic (the implicit local), Outer
    bool outerIsParam = false; // Outer: the slot is a parameter of the calling frame
    bool isConst = false;      // Local: a Const of the procedure
    // Dynamic: the interpreter's globals generation at which the name was last found
    // to be the implicit local (no global of that name); while the globals stay as
    // they were, it is read as a slot without looking again.
    mutable std::uint32_t localGeneration = 0;
    GlobalSymbol* symbol = nullptr; // Global, Dynamic
    const Builtin* builtin = nullptr;
    Procedure* procedure = nullptr; // Result: the function itself; Method: the member's getter/method
    NameExpr() : Expr(ExprKind::Name) {}
};

struct MemberExpr : Expr
{
    ExprPtr object; // null inside With: the With object
    int withSlot = -1;
    std::u16string name;
    MemberExpr() : Expr(ExprKind::Member) {}
};

struct ApplyExpr : Expr
{
    ExprPtr callee;
    std::vector<ExprPtr> args;
    ApplyExpr() : Expr(ExprKind::Apply) {}
};

struct UnaryExpr : Expr
{
    bool isNot = false; // otherwise negation
    ExprPtr operand;
    UnaryExpr() : Expr(ExprKind::Unary) {}
};

struct BinaryExpr : Expr
{
    Op op;
    LiteralSide literal = LiteralSide::None;
    ExprPtr left, right;
    BinaryExpr() : Expr(ExprKind::Binary) {}
};

struct NewExpr : Expr
{
    std::u16string className;
    GlobalSymbol* symbol = nullptr;
    NewExpr() : Expr(ExprKind::New) {}
};

struct ParenExpr : Expr
{
    ExprPtr inner;
    ParenExpr() : Expr(ExprKind::Paren) {}
};

// ---- statements ----

enum class StmtKind : std::uint8_t
{
    Assign,
    Call,
    If,
    Select,
    For,
    ForEach,
    Do,
    Exit,
    With,
    ReDim,
    Erase,
    OnError,
    Nothing, // Dim, Const and Stop leave nothing to run
};

struct Stmt
{
    StmtKind kind;
    Pos pos;
    explicit Stmt(StmtKind k) : kind(k) {}
    virtual ~Stmt() = default;
};
using StmtPtr = std::unique_ptr<Stmt>;
using Block = std::vector<StmtPtr>;

struct AssignStmt : Stmt
{
    ExprPtr target;
    ExprPtr value;
    bool isSet = false;
    // `s = s & x & y ...` on a plain variable, where no piece can touch s: the pieces
    // (x, y, ... in order) are appended in place (see the interpreter).
    bool appendsToItself = false;
    std::vector<const Expr*> appendPieces;
    AssignStmt() : Stmt(StmtKind::Assign) {}
};

struct CallStmt : Stmt
{
    ExprPtr call; // a Name, Member or Apply
    CallStmt() : Stmt(StmtKind::Call) {}
};

struct IfStmt : Stmt
{
    struct Branch
    {
        ExprPtr condition;
        Block body;
    };
    std::vector<Branch> branches;
    Block elseBody;
    IfStmt() : Stmt(StmtKind::If) {}
};

struct SelectStmt : Stmt
{
    struct Case
    {
        std::vector<ExprPtr> values;
        Block body;
    };
    ExprPtr subject;
    std::vector<Case> cases;
    bool hasElse = false;
    Block elseBody;
    SelectStmt() : Stmt(StmtKind::Select) {}
};

struct ForStmt : Stmt
{
    ExprPtr variable; // a NameExpr
    ExprPtr from, to, step;
    Block body;
    ForStmt() : Stmt(StmtKind::For) {}
};

struct ForEachStmt : Stmt
{
    ExprPtr variable; // a NameExpr
    ExprPtr collection;
    Block body;
    ForEachStmt() : Stmt(StmtKind::ForEach) {}
};

struct DoStmt : Stmt
{
    ExprPtr condition;      // may be null: Do ... Loop
    bool untilLoop = false; // Until: runs while the condition is false
    bool testFirst = true;
    bool isWend = false; // While ... Wend: Exit Do leaves the Do around it
    Block body;
    DoStmt() : Stmt(StmtKind::Do) {}
};

enum class ExitKind : std::uint8_t
{
    Do,
    For,
    Procedure,
};

struct ExitStmt : Stmt
{
    ExitKind what;
    ExitStmt() : Stmt(StmtKind::Exit) {}
};

struct WithStmt : Stmt
{
    ExprPtr object;
    int slot = -1;
    Block body;
    WithStmt() : Stmt(StmtKind::With) {}
};

struct ReDimStmt : Stmt
{
    struct Item
    {
        ExprPtr variable; // a NameExpr
        std::vector<ExprPtr> bounds;
    };
    bool preserve = false;
    std::vector<Item> items;
    ReDimStmt() : Stmt(StmtKind::ReDim) {}
};

struct EraseStmt : Stmt
{
    ExprPtr variable;
    EraseStmt() : Stmt(StmtKind::Erase) {}
};

struct OnErrorStmt : Stmt
{
    bool resumeNext = false;
    OnErrorStmt() : Stmt(StmtKind::OnError) {}
};

struct NothingStmt : Stmt
{
    NothingStmt() : Stmt(StmtKind::Nothing) {}
};

// ---- procedures, classes, modules ----

enum class ProcKind : std::uint8_t
{
    Global, // a module's top-level code
    Sub,
    Function,
    PropertyGet,
    PropertyLet,
    PropertySet,
};

struct Param
{
    std::u16string name;
    bool byVal = false;
};

// A variable declared with Dim/Public/Private (or a Const) and what it starts as.
struct VarDecl
{
    std::u16string name;
    Pos pos;
    bool isArray = false;            // Dim a() or Dim a(3)
    std::vector<std::int32_t> upper; // fixed bounds (Dim a(3, 4)): a fixed-size array
    bool isConst = false;
    bool isPublic = true;
    Value constValue;
    int slot = -1;
};

struct Procedure
{
    ProcKind kind = ProcKind::Sub;
    std::u16string name;
    Pos pos;
    bool isPublic = true;
    bool isDefault = false;
    std::vector<Param> params;
    Block body;
    ClassDef* owner = nullptr;
    bool optionExplicit = false;

    // Frame layout (set by the resolver): parameters are reached through their own
    // pointers; the slots hold the result, the declared locals, implicit locals and
    // the objects of With blocks.
    int slotCount = 0;
    int resultSlot = -1;
    std::vector<VarDecl> locals;           // declared locals, with their slots
    std::vector<std::u16string> slotNames; // for Execute/Eval inside the procedure
    bool HasResult() const { return kind == ProcKind::Function || kind == ProcKind::PropertyGet; }
};

enum class MemberKind : std::uint8_t
{
    Field,
    Method,   // Sub or Function
    Property, // Get and/or Let/Set
};

struct ClassMember
{
    MemberKind kind = MemberKind::Field;
    std::u16string name;
    bool isPublic = true;
    int field = -1;
    Procedure* method = nullptr;
    Procedure* get = nullptr;
    Procedure* let = nullptr;
    Procedure* set = nullptr;
};

struct ClassDef
{
    std::u16string name;
    Pos pos;
    std::vector<VarDecl> fields;
    std::vector<std::unique_ptr<Procedure>> procedures;
    std::vector<ClassMember> members; // dispatch id = index + 1
    int defaultMember = -1;
    Procedure* initialize = nullptr;
    Procedure* terminate = nullptr;

    int FindMember(std::u16string_view name) const;
};

// One block of code given to AddCode (or ExecuteGlobal): its top-level statements,
// procedures and classes.
struct Module
{
    Procedure global;
    std::vector<std::unique_ptr<Procedure>> procedures;
    std::vector<std::unique_ptr<ClassDef>> classes;
    std::vector<VarDecl> globals; // Dim/Const at the top level (hoisted)
};

} // namespace platform::script::vbs
