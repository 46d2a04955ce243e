/*
 * Builds the syntax tree of a VBScript module or of a single expression by recursive descent over
 * the tokens from Tokenise. A module is read as a loop of top-level statements; nested blocks go
 * through ParseBlock, which stops in front of the closing keyword and leaves its check to the
 * caller. Expressions pass through one method per precedence level, from ParseImp down to
 * ParsePrimary. The methods share the position m_pos and the current procedure m_proc, which
 * decides where declarations go and which Exit is valid. The first error is thrown out of the
 * whole parse, so no partial tree is returned.
 */
#include "vbs_parser.h"

#include "stack_guard.h"
#include "text.h"
#include "vbs_lexer.h"

#include <optional>
#include <vector>

namespace platform::script::vbs {

// Compares without regard to case and returns an index into members, or -1. A property has one
// entry for its Get, Let and Set, so the entry found may still lack some of them.
int ClassDef::FindMember(std::u16string_view name) const
{
    for (std::size_t i = 0; i < members.size(); ++i)
        if (EqualsNoCase(members[i].name, name))
            return static_cast<int>(i);
    return -1;
}

namespace {

enum class Scope : std::uint8_t
{
    Global,
    Procedure,
};

// What ends the block being parsed, and the error when something else ends it.
enum class BlockEnd : std::uint8_t
{
    TopLevel,
    If,
    Select,
    For,
    Do,
    While,
    With,
    Sub,
    Function,
    Property,
};

// Good for one parse. A throw leaves m_proc and the loop counters as they were at that point and
// nothing resets them, so a Parser cannot go on after an error.
class Parser
{
public:
    // The whole text is tokenised before any parsing, so a bad character on the last line is
    // reported ahead of a syntax error on the first. The stack limit is that of the constructing
    // thread, so parsing has to happen on the same one.
    explicit Parser(std::u16string_view text)
        : m_tokens(Tokenise(text)), m_stackLimit(StackLimitOfThisThread())
    {}

    std::unique_ptr<Module> ParseModule()
    {
        auto module = std::make_unique<Module>();
        // m_module and m_proc are plain pointers into the Module that the unique_ptr owns. They
        // must be set before the first statement, because declarations and Exit use them straight
        // away.
        m_module = module.get();
        module->global.kind = ProcKind::Global;
        m_proc = &module->global;
        for (;;) {
            SkipSeparators();
            if (Peek().kind == Tok::End)
                break;
            ParseTopLevelStatement();
        }
        return module;
    }

    // Runs with m_module and m_proc still null, which works because no expression method touches
    // them. The second SkipSeparators eats the Newline that the lexer puts behind the last token;
    // whatever else is left over is an error.
    ExprPtr ParseWholeExpression()
    {
        SkipSeparators();
        ExprPtr e = ParseExpr();
        SkipSeparators();
        if (Peek().kind != Tok::End)
            Fail(kErrExpectedEndOfStatement);
        return e;
    }

private:
    // ---- token access ----
    const Token& Peek(std::size_t ahead = 0) const
    {
        // Looking past the end gives the last token, which is End, so callers may peek ahead
        // without a test.
        std::size_t i = std::min(m_pos + ahead, m_tokens.size() - 1);
        return m_tokens[i];
    }
    Token& Advance()
    {
        Token& t = m_tokens[m_pos];
        // Stays on the End token, so m_pos is always a valid index.
        if (m_pos + 1 < m_tokens.size())
            ++m_pos;
        return t;
    }
    bool IsKw(Kw kw, std::size_t ahead = 0) const
    {
        const Token& t = Peek(ahead);
        return t.kind == Tok::Name && t.kw == kw;
    }
    bool AcceptKw(Kw kw)
    {
        if (!IsKw(kw))
            return false;
        Advance();
        return true;
    }
    bool Accept(Tok kind)
    {
        if (Peek().kind != kind)
            return false;
        Advance();
        return true;
    }
    // Reports the current token, so a check has to run before Advance if its error is to point at
    // the offending word.
    [[noreturn]] void Fail(int number) const { CompileError(number, Peek().line, Peek().column); }
    void Expect(Tok kind, int number)
    {
        if (!Accept(kind))
            Fail(number);
    }
    void ExpectKw(Kw kw, int number)
    {
        if (!AcceptKw(kw))
            Fail(number);
    }
    Pos Here() const { return {Peek().line, Peek().column}; }

    // A name for a variable, procedure, parameter or class.
    std::u16string ExpectName()
    {
        const Token& t = Peek();
        if (t.kind != Tok::Name || IsReservedKeyword(t.kw))
            Fail(kErrExpectedIdentifier);
        // The text is copied, not moved out of the token: ParseAssignOrCall may set m_pos back and
        // read the same tokens again.
        return Advance().text;
    }
    // A member name after a dot: keywords are names here.
    std::u16string ExpectMemberName()
    {
        if (Peek().kind != Tok::Name)
            Fail(kErrExpectedIdentifier);
        return Advance().text;
    }

    bool AtStatementEnd() const
    {
        // Else ends a statement so that in "If a Then b Else c" the call of b stops there instead
        // of taking Else for an argument. It is not consumed here.
        const Token& t = Peek();
        return t.kind == Tok::Newline || t.kind == Tok::Colon || t.kind == Tok::End ||
               (t.kind == Tok::Name && t.kw == Kw::Else);
    }
    void ExpectStatementEnd()
    {
        if (!AtStatementEnd())
            Fail(kErrExpectedEndOfStatement);
    }
    void SkipSeparators()
    {
        while (Peek().kind == Tok::Newline || Peek().kind == Tok::Colon)
            Advance();
    }
    void ExpectLineEnd()
    {
        // Unlike AtStatementEnd this does not take Else, so a statement in a block or at top level
        // cannot be followed by Else on the same line. The separator is checked, not consumed.
        if (Peek().kind != Tok::Newline && Peek().kind != Tok::Colon && Peek().kind != Tok::End)
            Fail(kErrExpectedEndOfStatement);
    }

    // Counts one level of recursion for as long as it lives. A level beyond kMaxNesting or beyond
    // the thread's stack limit ends in kErrOutOfStack, which a caller can catch, unlike a real
    // stack overflow.
    struct DepthGuard
    {
        Parser& p;
        explicit DepthGuard(Parser& parser) : p(parser)
        {
            if (++p.m_depth > kMaxNesting || BeyondStackLimit(p.m_stackLimit)) {
                // The destructor does not run for an object whose constructor throws, so the count
                // is taken back by hand.
                --p.m_depth;
                CompileError(kErrOutOfStack, p.Peek().line, p.Peek().column);
            }
        }
        ~DepthGuard() { --p.m_depth; }
    };

    // ---- top level ----

    void ParseTopLevelStatement()
    {
        Pos pos = Here();
        if (AcceptKw(Kw::Option)) {
            if (!IsKw(Kw::Explicit))
                Fail(kErrExpectedIdentifier);
            Advance();
            m_module->global.optionExplicit = true;
            m_explicit = true;
            // Procedures already in the module's list are marked here; those parsed later take
            // m_explicit in ParseProcedure.
            for (auto& p : m_module->procedures)
                p->optionExplicit = true;
            ExpectStatementEnd();
            return;
        }
        if (IsKw(Kw::Class)) {
            ParseClass();
            return;
        }
        // Public and Private are read before it is known what they introduce; the keyword behind
        // them then selects a procedure or a declaration.
        bool isPublic = true, hasVisibility = false, isDefault = false;
        if (IsKw(Kw::Public) || IsKw(Kw::Private)) {
            isPublic = IsKw(Kw::Public);
            hasVisibility = true;
            Advance();
            if (IsKw(Kw::Default)) {
                Advance();
                isDefault = true;
            }
        }
        if (IsKw(Kw::Sub) || IsKw(Kw::Function)) {
            if (isDefault)
                Fail(kErrMustBeInClass);
            auto proc = ParseProcedure(isPublic, nullptr);
            m_module->procedures.push_back(std::move(proc));
            return;
        }
        if (IsKw(Kw::Property))
            Fail(kErrMustBeInClass);
        if (isDefault)
            Fail(kErrDefaultPlacement);
        // With a visibility word but no Sub, Function or Property this is a declaration. The names
        // go to the module's globals, and a NothingStmt with the position takes its place in the
        // body.
        if (hasVisibility) {
            if (AcceptKw(Kw::Const))
                ParseConst(m_module->globals, isPublic);
            else
                ParseVariables(m_module->globals, isPublic, false);
            ExpectStatementEnd();
            m_module->global.body.push_back(std::make_unique<NothingStmt>());
            m_module->global.body.back()->pos = pos;
            return;
        }
        ParseStatementsOfLine(m_module->global.body, BlockEnd::TopLevel);
    }

    // Statements up to the end of the line (several when separated by colons, and the
    // whole of a block statement).
    void ParseStatementsOfLine(Block& into, BlockEnd context)
    {
        // One statement is parsed per call. After a colon, the loop in ParseModule comes back for
        // the next one.
        into.push_back(ParseStatement(context));
        ExpectLineEnd();
    }

    std::unique_ptr<Procedure> ParseProcedure(bool isPublic, ClassDef* owner)
    {
        auto proc = std::make_unique<Procedure>();
        // The position of the word Sub, Function or Property, since the caller has already read
        // Public, Private and Default.
        proc->pos = Here();
        proc->isPublic = isPublic;
        proc->owner = owner;
        proc->optionExplicit = m_explicit;
        BlockEnd endKind;
        if (AcceptKw(Kw::Sub)) {
            proc->kind = ProcKind::Sub;
            endKind = BlockEnd::Sub;
        } else if (AcceptKw(Kw::Function)) {
            proc->kind = ProcKind::Function;
            endKind = BlockEnd::Function;
        } else {
            ExpectKw(Kw::Property, kErrExpectedProperty);
            endKind = BlockEnd::Property;
            if (AcceptKw(Kw::Get))
                proc->kind = ProcKind::PropertyGet;
            else if (AcceptKw(Kw::Let))
                proc->kind = ProcKind::PropertyLet;
            else if (AcceptKw(Kw::Set))
                proc->kind = ProcKind::PropertySet;
            else
                Fail(kErrExpectedLetSetGet);
        }
        proc->name = ExpectName();
        if (Accept(Tok::LParen)) {
            if (!Accept(Tok::RParen)) {
                do {
                    Param p;
                    // ByRef is read and leaves p.byVal at its default, the same as writing neither
                    // word.
                    if (AcceptKw(Kw::ByVal))
                        p.byVal = true;
                    else
                        AcceptKw(Kw::ByRef);
                    p.name = ExpectName();
                    // Empty parentheses after a parameter name are allowed but not recorded: Sub
                    // f(a()) gives the same parameter as Sub f(a).
                    if (Accept(Tok::LParen))
                        Expect(Tok::RParen, kErrExpectedRParen);
                    for (const Param& other : proc->params)
                        if (EqualsNoCase(other.name, p.name))
                            Fail(kErrNameRedefined);
                    proc->params.push_back(std::move(p));
                } while (Accept(Tok::Comma));
                Expect(Tok::RParen, kErrExpectedRParen);
            }
        }
        ExpectStatementEnd();
        // The counters restart at 0 so that Exit Do and Exit For see only loops inside this
        // procedure, and m_proc makes Dim and Const add to its locals. All three are put back
        // after the body.
        Procedure* outer = m_proc;
        int outerDo = m_doDepth, outerFor = m_forDepth;
        m_proc = proc.get();
        m_doDepth = m_forDepth = 0;
        proc->body = ParseBlock(endKind);
        m_proc = outer;
        m_doDepth = outerDo;
        m_forDepth = outerFor;
        ExpectKw(Kw::End, kErrExpectedEnd);
        // ParseBlock stops at any closing keyword, so both words are checked here: a Function
        // closed by End Sub fails with kErrExpectedFunction.
        switch (endKind) {
        case BlockEnd::Sub:
            ExpectKw(Kw::Sub, kErrExpectedSub);
            break;
        case BlockEnd::Function:
            ExpectKw(Kw::Function, kErrExpectedFunction);
            break;
        default:
            ExpectKw(Kw::Property, kErrExpectedProperty);
            break;
        }
        ExpectStatementEnd();
        return proc;
    }

    // Collects members into a local ClassDef and adds it to the module only when it is complete
    // and its name is new among the classes. The members list finds things by name, while fields
    // and procedures hold the things themselves.
    void ParseClass()
    {
        Advance(); // Class
        auto cls = std::make_unique<ClassDef>();
        cls->pos = Here();
        cls->name = ExpectName();
        ExpectStatementEnd();
        for (;;) {
            SkipSeparators();
            if (Peek().kind == Tok::End)
                Fail(kErrExpectedEnd);
            if (IsKw(Kw::End)) {
                Advance();
                ExpectKw(Kw::Class, kErrExpectedClass);
                ExpectStatementEnd();
                break;
            }
            bool isPublic = true, hasVisibility = false, isDefault = false;
            // Kept because some errors about Default are found only after further tokens have been
            // read, and should still point at that word.
            Pos defaultPos;
            if (IsKw(Kw::Public) || IsKw(Kw::Private)) {
                isPublic = IsKw(Kw::Public);
                hasVisibility = true;
                Advance();
                if (IsKw(Kw::Default)) {
                    defaultPos = Here();
                    Advance();
                    isDefault = true;
                    if (!isPublic)
                        CompileError(kErrDefaultNeedsPublic, defaultPos.line, defaultPos.column);
                }
            } else if (IsKw(Kw::Default)) {
                Fail(kErrDefaultNeedsPublic);
            }
            if (IsKw(Kw::Sub) || IsKw(Kw::Function) || IsKw(Kw::Property)) {
                // Looks one token past Property, so that Default on a Let or Set is refused before
                // the procedure is parsed.
                bool isLetSet = IsKw(Kw::Property) && (IsKw(Kw::Let, 1) || IsKw(Kw::Set, 1));
                if (isDefault && isLetSet)
                    CompileError(kErrDefaultOnlyGet, defaultPos.line, defaultPos.column);
                Pos procPos = Here();
                auto proc = ParseProcedure(isPublic, cls.get());
                proc->isDefault = isDefault;
                AddClassProcedure(*cls, std::move(proc), procPos);
                continue;
            }
            if (isDefault)
                Fail(kErrDefaultPlacement);
            // Dim x, Public x and Private x all declare fields, and a bare Dim gives public ones.
            // Const does not pass: after Public or Private, ExpectName refuses it as a reserved
            // word, and on its own it reaches kErrExpectedEnd.
            if (AcceptKw(Kw::Dim) || hasVisibility) {
                std::vector<VarDecl> fields;
                ParseVariables(fields, isPublic, false);
                ExpectStatementEnd();
                for (VarDecl& f : fields) {
                    // ParseVariables has compared only the names within this one statement; this
                    // compares with all earlier members of the class, methods and properties
                    // included.
                    if (cls->FindMember(f.name) >= 0)
                        CompileError(kErrNameRedefined, f.pos.line, f.pos.column);
                    ClassMember m;
                    m.kind = MemberKind::Field;
                    m.name = f.name;
                    m.isPublic = f.isPublic;
                    // Taken before the push, so it is the index the field is about to get. f is
                    // moved into fields last, because its name and visibility are still read here.
                    m.field = static_cast<int>(cls->fields.size());
                    cls->members.push_back(std::move(m));
                    cls->fields.push_back(std::move(f));
                }
                continue;
            }
            Fail(kErrExpectedEnd);
        }
        for (const auto& other : m_module->classes)
            if (EqualsNoCase(other->name, cls->name))
                CompileError(kErrNameRedefined, cls->pos.line, cls->pos.column);
        m_module->classes.push_back(std::move(cls));
    }

    // Files a parsed procedure under its name: a method gets a member of its own, while the
    // accessors of one property share one. Members hold plain pointers and cls.procedures takes
    // ownership at the end; moving the unique_ptr does not move the Procedure, so p stays valid.
    void AddClassProcedure(ClassDef& cls, std::unique_ptr<Procedure> proc, Pos pos)
    {
        Procedure* p = proc.get();
        bool isInitTerm =
            EqualsNoCase(p->name, u"Class_Initialize") || EqualsNoCase(p->name, u"Class_Terminate");
        // Only a Sub is special here; a Function or Property of that name is an ordinary member.
        // The Sub is still entered as a method further on.
        if (isInitTerm && p->kind == ProcKind::Sub) {
            if (!p->params.empty())
                CompileError(kErrInitTerminateArgs, p->pos.line, p->pos.column);
            (EqualsNoCase(p->name, u"Class_Initialize") ? cls.initialize : cls.terminate) = p;
        }
        // A Let or Set receives the assigned value as a parameter, so it needs at least one.
        // indexCount relies on this, since size() - 1 on an empty list would wrap round.
        if ((p->kind == ProcKind::PropertyLet || p->kind == ProcKind::PropertySet) && p->params.empty())
            CompileError(kErrPropertyNeedsArg, p->pos.line, p->pos.column);
        int index = cls.FindMember(p->name);
        bool isProperty = p->kind == ProcKind::PropertyGet || p->kind == ProcKind::PropertyLet ||
                          p->kind == ProcKind::PropertySet;
        // A name may repeat only where a property accessor meets an existing property; every other
        // clash is a redefinition.
        if (index < 0) {
            ClassMember m;
            m.kind = isProperty ? MemberKind::Property : MemberKind::Method;
            m.name = p->name;
            m.isPublic = p->isPublic;
            cls.members.push_back(std::move(m));
            index = static_cast<int>(cls.members.size()) - 1;
        } else if (!isProperty || cls.members[index].kind != MemberKind::Property) {
            CompileError(kErrNameRedefined, pos.line, pos.column);
        }
        // Taken after the push, which may move the elements of members; nothing is added to the
        // list from here on, so the reference holds.
        ClassMember& m = cls.members[index];
        if (isProperty) {
            Procedure*& slot = p->kind == ProcKind::PropertyGet   ? m.get
                               : p->kind == ProcKind::PropertyLet ? m.let
                                                                  : m.set;
            if (slot)
                CompileError(kErrNameRedefined, pos.line, pos.column);
            // Get takes n arguments, Let/Set the same n and the value.
            auto indexCount = [](const Procedure* q) {
                return q->kind == ProcKind::PropertyGet ? q->params.size() : q->params.size() - 1;
            };
            // Get Item(i) counts 1 and Let Item(i, v) counts 2 - 1 = 1, so they match; Let Item(v)
            // beside that Get counts 0 and is refused. The new accessor is not in its slot yet, so
            // it is compared with earlier ones only.
            for (Procedure* other : {m.get, m.let, m.set})
                if (other && indexCount(other) != indexCount(p))
                    CompileError(kErrPropertyArgCount, pos.line, pos.column);
            slot = p;
            // One public accessor makes the whole member public, whatever order they come in. Each
            // Procedure keeps its own isPublic.
            m.isPublic = m.isPublic || p->isPublic;
        } else {
            m.method = p;
        }
        if (p->isDefault) {
            // Compares indexes, so the error is raised only when a different member is already the
            // default.
            if (cls.defaultMember >= 0 && cls.defaultMember != index)
                CompileError(kErrMultipleDefault, pos.line, pos.column);
            cls.defaultMember = index;
        }
        cls.procedures.push_back(std::move(proc));
    }

    // Dim a, b(3), c() — bounds must be integer constants.
    void ParseVariables(std::vector<VarDecl>& into, bool isPublic, bool)
    {
        do {
            VarDecl d;
            d.pos = Here();
            d.name = ExpectName();
            d.isPublic = isPublic;
            // c() sets isArray and leaves upper empty, while b(3, 4) stores the bounds 3 and 4.
            if (Accept(Tok::LParen)) {
                d.isArray = true;
                if (!Accept(Tok::RParen)) {
                    do {
                        const Token& t = Peek();
                        // Only a literal token will do. A sign or a name is refused, and so is
                        // 3000000000, which the lexer has made a Double because it does not fit a
                        // Long.
                        if (t.kind != Tok::Literal ||
                            (t.value.type() != VarType::Integer && t.value.type() != VarType::Long))
                            Fail(kErrExpectedInteger);
                        d.upper.push_back(t.value.type() == VarType::Integer ? t.value.i2() : t.value.i4());
                        Advance();
                    } while (Accept(Tok::Comma));
                    Expect(Tok::RParen, kErrExpectedRParen);
                    if (d.upper.size() > 60)
                        CompileError(kErrSubscript, d.pos.line, d.pos.column);
                }
            }
            // When into is the module's globals or a procedure's locals it holds the names of
            // earlier statements too, constants included, so a second Dim of a name is caught
            // wherever it stands in that scope.
            for (const VarDecl& other : into)
                if (EqualsNoCase(other.name, d.name))
                    CompileError(kErrNameRedefined, d.pos.line, d.pos.column);
            into.push_back(std::move(d));
        } while (Accept(Tok::Comma));
    }

    // Const a = 1, b = "x" — literal values only, with an optional sign.
    void ParseConst(std::vector<VarDecl>& into, bool isPublic)
    {
        do {
            VarDecl d;
            d.pos = Here();
            d.name = ExpectName();
            d.isConst = true;
            d.isPublic = isPublic;
            Expect(Tok::Eq, kErrExpectedEquals);
            d.constValue = ParseConstValue();
            for (const VarDecl& other : into)
                if (EqualsNoCase(other.name, d.name))
                    CompileError(kErrNameRedefined, d.pos.line, d.pos.column);
            into.push_back(std::move(d));
        } while (Accept(Tok::Comma));
    }

    Value ParseConstValue()
    {
        if (Accept(Tok::LParen)) {
            Value v = ParseConstValue();
            Expect(Tok::RParen, kErrExpectedRParen);
            return v;
        }
        bool negative = false;
        // Each minus flips the flag and a plus leaves it, so - - 5 is 5.
        while (Peek().kind == Tok::Minus || Peek().kind == Tok::Plus)
            negative ^= Advance().kind == Tok::Minus;
        const Token& t = Peek();
        Value v;
        if (t.kind == Tok::Literal) {
            v = t.value;
        } else if (t.kind == Tok::Name && (t.kw == Kw::True || t.kw == Kw::False)) {
            v = Value::Boolean(t.kw == Kw::True);
        } else if (t.kind == Tok::Name && t.kw == Kw::Empty && !negative) {
            v = Value();
        } else if (t.kind == Tok::Name && t.kw == Kw::Null && !negative) {
            v = Value::Null();
        } else if (t.kind == Tok::Name && t.kw == Kw::Nothing && !negative) {
            v = Value::Nothing();
        } else {
            Fail(kErrExpectedLiteral);
        }
        if (negative) {
            // Empty, Null and Nothing have been turned away above when a minus precedes them;
            // strings are turned away here. Advance waits until afterwards so that the error
            // points at the literal.
            if (v.IsString())
                Fail(kErrExpectedLiteral);
            v = Negate(v, LocaleFor(1033));
        }
        Advance();
        return v;
    }

    // ---- blocks and statements ----

    bool AtBlockEnd() const
    {
        // Any closing keyword stops any block; whether it is the right one is for the caller to
        // find out. The end of the text counts as well, so that ParseBlock stops there and can
        // report what is missing.
        const Token& t = Peek();
        if (t.kind == Tok::End)
            return true;
        if (t.kind != Tok::Name)
            return false;
        switch (t.kw) {
        case Kw::End:
        case Kw::Else:
        case Kw::ElseIf:
        case Kw::Case:
        case Kw::Loop:
        case Kw::Next:
        case Kw::Wend:
            return true;
        default:
            return false;
        }
    }

    // Turns the kind of the open block into the error for its missing end: Next, Loop or Wend for
    // the loops, End for the rest.
    int MissingEndError(BlockEnd context) const
    {
        switch (context) {
        case BlockEnd::For:
            return kErrExpectedNext;
        case BlockEnd::Do:
            return kErrExpectedLoop;
        case BlockEnd::While:
            return kErrExpectedWend;
        default:
            return kErrExpectedEnd;
        }
    }

    // Statements until a block-ending keyword; the caller checks it is the right one.
    Block ParseBlock(BlockEnd context)
    {
        DepthGuard guard(*this);
        Block block;
        for (;;) {
            SkipSeparators();
            if (AtBlockEnd()) {
                if (Peek().kind == Tok::End)
                    Fail(MissingEndError(context));
                return block;
            }
            // These words cannot begin a statement inside a block, so meeting one means that the
            // block was never closed, and the error names what is missing: a Sub line inside an
            // open For gives kErrExpectedNext. Property is tested together with the word behind it
            // because alone it may be a variable name.
            if (IsKw(Kw::Sub) || IsKw(Kw::Function) || IsKw(Kw::Class) || IsKw(Kw::Public) ||
                IsKw(Kw::Private) || IsKw(Kw::Option) ||
                (IsKw(Kw::Property) && (IsKw(Kw::Get, 1) || IsKw(Kw::Let, 1) || IsKw(Kw::Set, 1))))
                Fail(MissingEndError(context));
            block.push_back(ParseStatement(context));
            // ParseStatement leaves the separator where it is. This only checks for it, and
            // SkipSeparators at the top of the loop consumes it.
            ExpectLineEnd();
        }
    }

    // Where a block ends with End <keyword>: checks both words.
    void ExpectEnd(Kw second, int error, BlockEnd context)
    {
        // ParseBlock may have stopped at some other closing word, such as Loop; then the error is
        // the one for the open block and not the one for the second word.
        if (!IsKw(Kw::End))
            Fail(MissingEndError(context));
        Advance();
        ExpectKw(second, error);
    }

    // Sets the position on whatever statement comes back, so the methods for the single statements
    // need not. Nested statements recurse through here, hence the guard.
    StmtPtr ParseStatement(BlockEnd context)
    {
        DepthGuard guard(*this);
        Pos pos = Here();
        StmtPtr s = ParseStatementBody(context);
        s->pos = pos;
        return s;
    }

    StmtPtr ParseStatementBody(BlockEnd context)
    {
        const Token& t = Peek();
        if (t.kind == Tok::Name) {
            switch (t.kw) {
            case Kw::Dim: {
                Advance();
                // Names are entered while parsing, in the locals of the current procedure or in
                // the module's globals outside one, even when the Dim stands inside an If or a
                // loop. The NothingStmt only keeps a statement at this position.
                ParseVariables(m_proc->kind == ProcKind::Global ? m_module->globals : m_proc->locals, true,
                               false);
                ExpectStatementEnd();
                return std::make_unique<NothingStmt>();
            }
            case Kw::Const: {
                Advance();
                ParseConst(m_proc->kind == ProcKind::Global ? m_module->globals : m_proc->locals, true);
                ExpectStatementEnd();
                return std::make_unique<NothingStmt>();
            }
            case Kw::ReDim:
                return ParseReDim();
            case Kw::Erase: {
                Advance();
                auto s = std::make_unique<EraseStmt>();
                s->variable = ParseVariableName();
                ExpectStatementEnd();
                return s;
            }
            case Kw::Set:
                Advance();
                return ParseAssignOrCall(true);
            case Kw::Let:
                Advance();
                // Let x = 1 gives the same tree as x = 1; the flag only makes the = compulsory.
                return ParseAssignOrCall(false, true);
            case Kw::Call:
                return ParseCall();
            case Kw::If:
                return ParseIf();
            case Kw::Select:
                return ParseSelect();
            case Kw::For:
                return Peek(1).kind == Tok::Name && Peek(1).kw == Kw::Each ? ParseForEach() : ParseFor();
            case Kw::Do:
                return ParseDo();
            case Kw::While:
                return ParseWhile();
            case Kw::Exit:
                return ParseExit();
            case Kw::With:
                return ParseWith();
            case Kw::On:
                return ParseOnError();
            case Kw::Stop:
                // Stop is checked and leaves a NothingStmt, just as a declaration does.
                Advance();
                ExpectStatementEnd();
                return std::make_unique<NothingStmt>();
            // Inside a block, Next and Loop end it in AtBlockEnd, so they get here only at top
            // level or in a one-line If. Fail does not return, so neither case runs into the next.
            case Kw::Next:
                Fail(kErrUnexpectedNext);
            case Kw::Loop:
                Fail(kErrLoopWithoutDo);
            // Apart from None and Me, these are the keywords that the lexer's table marks as not
            // reserved. Each may be the name of a variable or procedure and so begin a statement;
            // the two lists have to change together.
            case Kw::None:
            case Kw::Me:
            case Kw::Default:
            case Kw::Error:
            case Kw::Explicit:
            case Kw::Get:
            case Kw::Preserve:
            case Kw::Property:
            case Kw::Resume:
            case Kw::Step:
                return ParseAssignOrCall(false);
            default:
                Fail(kErrExpectedStatement);
            }
        }
        // A statement may begin with a dot inside With, as in .Width = 3.
        if (t.kind == Tok::Dot)
            return ParseAssignOrCall(false);
        Fail(kErrExpectedStatement);
    }

    // Takes a bare name only. Erase a.b therefore fails at the dot, where the statement should
    // have ended.
    ExprPtr ParseVariableName()
    {
        auto n = std::make_unique<NameExpr>();
        n->pos = Here();
        n->name = ExpectName();
        return n;
    }

    StmtPtr ParseReDim()
    {
        Advance();
        auto s = std::make_unique<ReDimStmt>();
        s->preserve = AcceptKw(Kw::Preserve);
        do {
            ReDimStmt::Item item;
            item.variable = ParseVariableName();
            Expect(Tok::LParen, kErrExpectedLParen);
            do {
                // Bounds are full expressions here, while those of Dim must be literals. At least
                // one is required, because ParseExpr fails on a closing parenthesis.
                item.bounds.push_back(ParseExpr());
            } while (Accept(Tok::Comma));
            Expect(Tok::RParen, kErrExpectedRParen);
            if (item.bounds.size() > 60)
                Fail(kErrSubscript);
            s->items.push_back(std::move(item));
        } while (Accept(Tok::Comma));
        ExpectStatementEnd();
        return s;
    }

    // The start of an assignment or call: a name, ".name" in With, or Me, then
    // members and argument lists. A "(" or "." after white space ends it, since in
    // `Foo (a), b` or `Foo .x` it starts the first argument.
    ExprPtr ParseTarget(std::size_t* lastParen)
    {
        // lastParen receives the token index of the "(" that opened the final argument list, or
        // SIZE_MAX when the target does not end in one. ParseAssignOrCall needs it to go back to
        // that token.
        ExprPtr e;
        Pos pos = Here();
        if (Peek().kind == Tok::Dot) {
            Advance();
            // The object is left unset here; the name belongs to the object of the enclosing With.
            auto m = std::make_unique<MemberExpr>();
            m->pos = pos;
            m->name = ExpectMemberName();
            e = std::move(m);
        } else if (IsKw(Kw::Me)) {
            Advance();
            auto me = std::make_unique<Expr>(ExprKind::Me);
            me->pos = pos;
            e = std::move(me);
        } else {
            auto n = std::make_unique<NameExpr>();
            n->pos = pos;
            n->name = ExpectName();
            e = std::move(n);
        }
        *lastParen = SIZE_MAX;
        for (;;) {
            // The dot must touch what precedes it, so in Foo .x the target stops at Foo. For a "("
            // no such test is made: the list is read with or without a blank before it, and
            // ParseAssignOrCall decides by what follows.
            if (Peek().kind == Tok::Dot && !Peek().spaceBefore) {
                Advance();
                auto m = std::make_unique<MemberExpr>();
                m->pos = Here();
                m->name = ExpectMemberName();
                // Nest has to run before e is moved into the new node; afterwards e.get() would be
                // null and its depth would not be counted.
                Nest(m.get(), e.get());
                m->object = std::move(e);
                e = std::move(m);
                *lastParen = SIZE_MAX;
            } else if (Peek().kind == Tok::LParen) {
                std::size_t at = m_pos;
                auto a = std::make_unique<ApplyExpr>();
                a->pos = Here();
                Advance();
                a->args = ParseArgsUntil(Tok::RParen);
                NestApply(a.get(), e.get());
                a->callee = std::move(e);
                e = std::move(a);
                *lastParen = at;
            } else {
                break;
            }
        }
        return e;
    }

    // Reads the target first and lets the next token decide. An = makes an assignment, never a
    // comparison; a statement end makes a call with what the target already holds; anything else
    // begins an argument list without parentheses.
    StmtPtr ParseAssignOrCall(bool isSet, bool isLet = false)
    {
        std::size_t lastParen;
        ExprPtr target = ParseTarget(&lastParen);
        if (Accept(Tok::Eq)) {
            auto s = std::make_unique<AssignStmt>();
            s->isSet = isSet;
            // ParsePrimary reads New and the class name and nothing more, so Set x = New C must
            // end there.
            if (isSet && IsKw(Kw::New)) {
                s->value = ParsePrimary();
            } else {
                s->value = ParseExpr();
            }
            s->target = std::move(target);
            ExpectStatementEnd();
            return s;
        }
        if (isSet || isLet)
            Fail(kErrExpectedEquals);
        auto s = std::make_unique<CallStmt>();
        if (AtStatementEnd()) {
            if (target->kind == ExprKind::Apply) {
                auto* a = static_cast<ApplyExpr*>(target.get());
                // Foo(1, 2) is refused as a statement; it has to be written Foo 1, 2 or Call
                // Foo(1, 2).
                if (a->args.size() > 1 && lastParen != SIZE_MAX)
                    CompileError(kErrParensOnSubCall, a->pos.line, a->pos.column);
                // Foo(x) as a statement: the parentheses belong to the argument,
                // which is therefore passed by value.
                if (a->args.size() == 1 && lastParen != SIZE_MAX && a->args[0]->kind != ExprKind::Missing) {
                    auto p = std::make_unique<ParenExpr>();
                    p->pos = a->args[0]->pos;
                    p->inner = std::move(a->args[0]);
                    a->args[0] = std::move(p);
                }
            }
            s->call = std::move(target);
            return s;
        }
        // Arguments follow without parentheses. When the target ended with an
        // argument list, that list was really the start of the first argument.
        if (lastParen != SIZE_MAX) {
            // In Foo (a) & "x", b the target is first read as Foo(a). Of that ApplyExpr only the
            // callee Foo is kept, m_pos goes back to the "(", and ParseStatementArgs then reads
            // (a) & "x" as the first argument and b as the second.
            auto* a = static_cast<ApplyExpr*>(target.get());
            ExprPtr callee = std::move(a->callee);
            target = std::move(callee);
            m_pos = lastParen;
        }
        if (target->kind == ExprKind::Me)
            Fail(kErrExpectedEndOfStatement);
        auto a = std::make_unique<ApplyExpr>();
        a->pos = target->pos;
        a->args = ParseStatementArgs();
        NestApply(a.get(), target.get());
        a->callee = std::move(target);
        s->call = std::move(a);
        return s;
    }

    std::vector<ExprPtr> ParseStatementArgs()
    {
        std::vector<ExprPtr> args;
        for (;;) {
            // A comma where an argument should stand leaves that place Missing, so later arguments
            // keep their positions: Foo 1, , 3 gives 1, Missing and 3.
            if (Peek().kind == Tok::Comma) {
                args.push_back(MissingArg());
            } else {
                args.push_back(ParseExpr());
            }
            if (!Accept(Tok::Comma))
                break;
            if (AtStatementEnd())
                args.push_back(MissingArg());
        }
        ExpectStatementEnd();
        return args;
    }

    ExprPtr MissingArg()
    {
        auto m = std::make_unique<Expr>(ExprKind::Missing);
        m->pos = Here();
        return m;
    }

    // Arguments in parentheses (the "(" is consumed); empty ones are Missing.
    std::vector<ExprPtr> ParseArgsUntil(Tok close)
    {
        std::vector<ExprPtr> args;
        // f() has no arguments at all, while f(1,) has 1 and a Missing one, and f(,) has two
        // Missing ones.
        if (Accept(close))
            return args;
        for (;;) {
            if (Peek().kind == Tok::Comma || Peek().kind == close)
                args.push_back(MissingArg());
            else
                args.push_back(ParseExpr());
            if (Accept(Tok::Comma))
                continue;
            Expect(close, kErrExpectedRParen);
            return args;
        }
    }

    StmtPtr ParseCall()
    {
        Advance(); // Call
        std::size_t lastParen;
        // Call needs its arguments in parentheses, so the target must reach the end of the
        // statement; Call Foo 1 fails at the 1. A single argument is not wrapped in a ParenExpr
        // here, in contrast to Foo(x) without Call.
        ExprPtr target = ParseTarget(&lastParen);
        ExpectStatementEnd();
        auto s = std::make_unique<CallStmt>();
        s->call = std::move(target);
        return s;
    }

    StmtPtr ParseIf()
    {
        Advance(); // If
        auto s = std::make_unique<IfStmt>();
        IfStmt::Branch first;
        first.condition = ParseExpr();
        ExpectKw(Kw::Then, kErrExpectedThen);
        // What follows Then decides the form. Anything on the same line selects the one-line If,
        // which has no End If; a colon counts like a line end and opens the block form.
        if (Peek().kind != Tok::Newline && Peek().kind != Tok::Colon && Peek().kind != Tok::End) {
            // the one-line form: statements up to the line's end, perhaps an Else part
            first.body = ParseLineStatements();
            s->branches.push_back(std::move(first));
            // Else goes to the innermost If: in "If a Then If b Then c Else d" the inner call
            // reads Else d before the outer one gets to look for it.
            if (AcceptKw(Kw::Else))
                s->elseBody = ParseLineStatements();
            if (Peek().kind != Tok::Newline && Peek().kind != Tok::End)
                Fail(kErrExpectedEndOfStatement);
            return s;
        }
        first.body = ParseBlock(BlockEnd::If);
        s->branches.push_back(std::move(first));
        for (;;) {
            if (IsKw(Kw::ElseIf)) {
                Advance();
                IfStmt::Branch b;
                b.condition = ParseExpr();
                ExpectKw(Kw::Then, kErrExpectedThen);
                b.body = ParseBlock(BlockEnd::If);
                s->branches.push_back(std::move(b));
                continue;
            }
            if (IsKw(Kw::Else)) {
                Advance();
                s->elseBody = ParseBlock(BlockEnd::If);
                // Else must be the last part, so an ElseIf or a second Else behind it is refused
                // here.
                if (!IsKw(Kw::End))
                    Fail(kErrExpectedEnd);
            }
            break;
        }
        ExpectEnd(Kw::If, kErrExpectedIf, BlockEnd::If);
        ExpectStatementEnd();
        return s;
    }

    // Statements of a one-line If: separated by colons, ending at the line's end or Else.
    Block ParseLineStatements()
    {
        Block block;
        for (;;) {
            while (Accept(Tok::Colon)) {
            }
            if (Peek().kind == Tok::Newline || Peek().kind == Tok::End || IsKw(Kw::Else))
                break;
            // ParseBlock would not do in this place, because it reads on over line ends, and here
            // the line end closes the If.
            block.push_back(ParseStatement(BlockEnd::If));
            if (Peek().kind != Tok::Colon)
                break;
        }
        return block;
    }

    StmtPtr ParseSelect()
    {
        Advance(); // Select
        ExpectKw(Kw::Case, kErrExpectedCase);
        auto s = std::make_unique<SelectStmt>();
        s->subject = ParseExpr();
        ExpectStatementEnd();
        SkipSeparators();
        while (IsKw(Kw::Case)) {
            Advance();
            // Leaves the loop after its body, so Case Else has to come last; a Case behind it
            // fails with kErrExpectedEnd.
            if (AcceptKw(Kw::Else)) {
                s->hasElse = true;
                s->elseBody = ParseBlock(BlockEnd::Select);
                break;
            }
            SelectStmt::Case c;
            do {
                c.values.push_back(ParseExpr());
            } while (Accept(Tok::Comma));
            c.body = ParseBlock(BlockEnd::Select);
            s->cases.push_back(std::move(c));
        }
        // When no Case was read at all, the missing Case is reported instead of the missing End.
        if (!IsKw(Kw::End))
            Fail(s->cases.empty() && !s->hasElse ? kErrExpectedCase : kErrExpectedEnd);
        ExpectEnd(Kw::Select, kErrExpectedSelect, BlockEnd::Select);
        ExpectStatementEnd();
        return s;
    }

    StmtPtr ParseFor()
    {
        Advance(); // For
        auto s = std::make_unique<ForStmt>();
        if (Peek().kind != Tok::Name || IsReservedKeyword(Peek().kw))
            Fail(kErrExpectedIdentifier);
        s->variable = ParseVariableName();
        // For a(1) = 1 and For a.b = 1 get an error of their own instead of the one for a missing
        // =.
        if (Peek().kind == Tok::LParen || Peek().kind == Tok::Dot)
            Fail(kErrInvalidForVariable);
        Expect(Tok::Eq, kErrExpectedEquals);
        s->from = ParseExpr();
        ExpectKw(Kw::To, kErrExpectedTo);
        s->to = ParseExpr();
        if (AcceptKw(Kw::Step))
            s->step = ParseExpr();
        s->body = ParseForBody();
        return s;
    }

    // The rest of a For or For Each line, the body and Next.
    Block ParseForBody()
    {
        ExpectStatementEnd();
        // Raised only around the body, so that ParseExit accepts Exit For there; For and For Each
        // count alike. A variable name behind Next is refused by the last check.
        ++m_forDepth;
        Block body = ParseBlock(BlockEnd::For);
        --m_forDepth;
        ExpectKw(Kw::Next, kErrExpectedNext);
        ExpectStatementEnd();
        return body;
    }

    StmtPtr ParseForEach()
    {
        // Both words can be skipped untested, because ParseStatementBody has already seen Each
        // behind For.
        Advance(); // For
        Advance(); // Each
        auto s = std::make_unique<ForEachStmt>();
        s->variable = ParseVariableName();
        ExpectKw(Kw::In, kErrExpectedIn);
        s->collection = ParseExpr();
        s->body = ParseForBody();
        return s;
    }

    StmtPtr ParseDo()
    {
        Advance(); // Do
        auto s = std::make_unique<DoStmt>();
        // The condition may stand after Do or after Loop, but not at both places. Loop While x and
        // Loop Until x clear testFirst to record that the test comes after the body; with neither,
        // condition stays null.
        if (IsKw(Kw::While) || IsKw(Kw::Until)) {
            s->untilLoop = Advance().kw == Kw::Until;
            s->condition = ParseExpr();
        }
        if (!AtStatementEnd())
            Fail(kErrExpectedWhileUntilEnd);
        ++m_doDepth;
        s->body = ParseBlock(BlockEnd::Do);
        --m_doDepth;
        ExpectKw(Kw::Loop, kErrExpectedLoop);
        if (IsKw(Kw::While) || IsKw(Kw::Until)) {
            if (s->condition)
                Fail(kErrExpectedEndOfStatement);
            s->untilLoop = Advance().kw == Kw::Until;
            s->condition = ParseExpr();
            s->testFirst = false;
        }
        ExpectStatementEnd();
        return s;
    }

    StmtPtr ParseWhile()
    {
        Advance(); // While
        auto s = std::make_unique<DoStmt>();
        s->condition = ParseExpr();
        ExpectStatementEnd();
        // Shares DoStmt with Do loops, and isWend tells them apart. m_doDepth is not raised, so
        // Exit Do in this body is accepted only if a Do loop in the same procedure encloses it.
        s->isWend = true;
        s->body = ParseBlock(BlockEnd::While);
        ExpectKw(Kw::Wend, kErrExpectedWend);
        ExpectStatementEnd();
        return s;
    }

    StmtPtr ParseExit()
    {
        Advance(); // Exit
        auto s = std::make_unique<ExitStmt>();
        // Whether an Exit is valid is settled from the loop counters and the kind of m_proc, so
        // Exit Sub fails at top level. The loop need not be the innermost one: Exit For is
        // accepted in a Do inside a For. Each test precedes Advance, so the error points at the
        // word behind Exit.
        ProcKind k = m_proc->kind;
        if (IsKw(Kw::Do)) {
            if (m_doDepth == 0)
                Fail(kErrInvalidExit);
            Advance();
            s->what = ExitKind::Do;
        } else if (IsKw(Kw::For)) {
            if (m_forDepth == 0)
                Fail(kErrInvalidExit);
            Advance();
            s->what = ExitKind::For;
        } else if (IsKw(Kw::Sub)) {
            if (k != ProcKind::Sub)
                Fail(kErrInvalidExit);
            Advance();
            s->what = ExitKind::Procedure;
        } else if (IsKw(Kw::Function)) {
            if (k != ProcKind::Function)
                Fail(kErrInvalidExit);
            Advance();
            s->what = ExitKind::Procedure;
        } else if (IsKw(Kw::Property)) {
            if (k != ProcKind::PropertyGet && k != ProcKind::PropertyLet && k != ProcKind::PropertySet)
                Fail(kErrInvalidExit);
            Advance();
            s->what = ExitKind::Procedure;
        } else {
            Fail(kErrInvalidExit);
        }
        ExpectStatementEnd();
        return s;
    }

    StmtPtr ParseWith()
    {
        Advance(); // With
        auto s = std::make_unique<WithStmt>();
        s->object = ParseExpr();
        ExpectStatementEnd();
        s->body = ParseBlock(BlockEnd::With);
        ExpectEnd(Kw::With, kErrExpectedWith, BlockEnd::With);
        ExpectStatementEnd();
        return s;
    }

    StmtPtr ParseOnError()
    {
        Advance(); // On
        ExpectKw(Kw::Error, kErrSyntax);
        auto s = std::make_unique<OnErrorStmt>();
        if (AcceptKw(Kw::Resume)) {
            ExpectKw(Kw::Next, kErrSyntax);
            s->resumeNext = true;
        } else {
            ExpectKw(Kw::GoTo, kErrSyntax);
            // 0 is the only target that GoTo accepts; the statement then leaves resumeNext at its
            // default.
            const Token& t = Peek();
            if (t.kind != Tok::Literal || t.value.type() != VarType::Integer || t.value.i2() != 0)
                Fail(kErrSyntax);
            Advance();
        }
        ExpectStatementEnd();
        return s;
    }

    // ---- expressions, lowest precedence first ----

    // Records that `child` hangs below `parent`; too deep a tree is refused.
    static void NestApply(ApplyExpr* a, const Expr* callee)
    {
        // Takes in the arguments as well, so the node ends up above its deepest child. The callee
        // is passed separately because it has not been moved into the node yet.
        Nest(a, callee);
        for (const auto& arg : a->args)
            Nest(a, arg.get());
    }

    static void Nest(Expr* parent, const Expr* child)
    {
        // Depth is built from the bottom up, so the child's must be final by now. DepthGuard alone
        // would not do: ParseLevel reads 1 + 1 + 1 in a loop without recursing deeper, yet each +
        // makes the tree one level deeper.
        if (child && child->depth + 1 > parent->depth) {
            parent->depth = child->depth + 1;
            if (parent->depth > kMaxExpressionDepth)
                CompileError(kErrOutOfStack, parent->pos.line, parent->pos.column);
        }
    }

    ExprPtr MakeBinary(Op op, ExprPtr left, ExprPtr right, Pos pos)
    {
        auto b = std::make_unique<BinaryExpr>();
        b->pos = pos;
        b->op = op;
        // Notes which side of a comparison is a literal, the right one if both are. The range test
        // relies on Op listing the comparison operators without a gap from Eq to Ge. A literal in
        // parentheses is a ParenExpr and is not noted, while -1 is, since ParseUnary has folded it
        // into one literal.
        if (op >= Op::Eq && op <= Op::Ge) {
            if (right->kind == ExprKind::Literal)
                b->literal = LiteralSide::Right;
            else if (left->kind == ExprKind::Literal)
                b->literal = LiteralSide::Left;
        }
        Nest(b.get(), left.get());
        Nest(b.get(), right.get());
        b->left = std::move(left);
        b->right = std::move(right);
        return b;
    }

    ExprPtr ParseExpr()
    {
        // Parentheses, arguments and conditions all come back through ParseExpr, so this guard
        // limits how deeply expressions nest.
        DepthGuard guard(*this);
        return ParseImp();
    }

    // One level of left-associative binary operators: `match` gives the operator a
    // token stands for at this level (or nothing), `next` parses the level above.
    using Level = ExprPtr (Parser::*)();
    template <class Match>
    ExprPtr ParseLevel(Level next, Match match)
    {
        // The loop groups operators to the left: 10 - 4 - 3 becomes (10 - 4) - 3, which is 3. A
        // token that match does not know is left for the level that called.
        ExprPtr left = (this->*next)();
        for (;;) {
            std::optional<Op> op = match(Peek());
            if (!op)
                return left;
            // The node gets the position of the operator, not that of its left operand.
            Pos pos = Here();
            Advance();
            left = MakeBinary(*op, std::move(left), (this->*next)(), pos);
        }
    }

    static auto Keyword(Kw kw, Op op)
    {
        return [kw, op](const Token& t) -> std::optional<Op> {
            return t.kind == Tok::Name && t.kw == kw ? std::optional<Op>(op) : std::nullopt;
        };
    }
    static auto Symbols(std::initializer_list<std::pair<Tok, Op>> table)
    {
        // The table is copied into the lambda because the array behind an initializer_list goes
        // away with the full expression that made it, and the static in ParseCompare lives longer
        // than that.
        std::vector<std::pair<Tok, Op>> ops(table);
        return [ops](const Token& t) -> std::optional<Op> {
            for (const auto& [tok, op] : ops)
                if (t.kind == tok)
                    return op;
            return std::nullopt;
        };
    }

    // Each method names the next tighter level as its operand, so a Or b And c is read as a Or (b
    // And c).
    ExprPtr ParseImp() { return ParseLevel(&Parser::ParseEqv, Keyword(Kw::Imp, Op::Imp)); }
    ExprPtr ParseEqv() { return ParseLevel(&Parser::ParseXor, Keyword(Kw::Eqv, Op::Eqv)); }
    ExprPtr ParseXor() { return ParseLevel(&Parser::ParseOr, Keyword(Kw::Xor, Op::Xor)); }
    ExprPtr ParseOr() { return ParseLevel(&Parser::ParseAnd, Keyword(Kw::Or, Op::Or)); }
    ExprPtr ParseAnd() { return ParseLevel(&Parser::ParseNot, Keyword(Kw::And, Op::And)); }

    ExprPtr ParseNot()
    {
        // Not lies between And and the comparisons, so Not a = b means Not (a = b). It calls
        // itself for Not Not a, which is why it needs a guard of its own.
        if (IsKw(Kw::Not)) {
            DepthGuard guard(*this);
            auto u = std::make_unique<UnaryExpr>();
            u->pos = Here();
            Advance();
            u->isNot = true;
            u->operand = ParseNot();
            Nest(u.get(), u->operand.get());
            return u;
        }
        return ParseCompare();
    }

    ExprPtr ParseCompare()
    {
        // Both are built on the first call and then reused; being static, they can be used in the
        // lambda without a capture. Is shares one level with the other comparisons, so a = b = c
        // is (a = b) = c.
        static const auto symbols = Symbols({{Tok::Eq, Op::Eq},
                                             {Tok::Ne, Op::Ne},
                                             {Tok::Lt, Op::Lt},
                                             {Tok::Gt, Op::Gt},
                                             {Tok::Le, Op::Le},
                                             {Tok::Ge, Op::Ge}});
        static const auto is = Keyword(Kw::Is, Op::Is);
        return ParseLevel(&Parser::ParseConcat, [](const Token& t) {
            std::optional<Op> op = symbols(t);
            return op ? op : is(t);
        });
    }

    // & binds more loosely than + and -, so "a" & 1 + 2 joins "a" with 3.
    ExprPtr ParseConcat() { return ParseLevel(&Parser::ParseAdditive, Symbols({{Tok::Amp, Op::Concat}})); }
    ExprPtr ParseAdditive()
    {
        return ParseLevel(&Parser::ParseMod, Symbols({{Tok::Plus, Op::Add}, {Tok::Minus, Op::Sub}}));
    }
    ExprPtr ParseMod() { return ParseLevel(&Parser::ParseIntDiv, Keyword(Kw::Mod, Op::Mod)); }
    ExprPtr ParseIntDiv()
    {
        return ParseLevel(&Parser::ParseMultiplicative, Symbols({{Tok::Backslash, Op::IntDiv}}));
    }
    ExprPtr ParseMultiplicative()
    {
        return ParseLevel(&Parser::ParsePower, Symbols({{Tok::Star, Op::Mul}, {Tok::Slash, Op::Div}}));
    }

    // ^ is left-associative and takes signed operands: unary minus binds more tightly,
    // so -3 ^ 2 is 9 and 2 ^ -1 ^ 2 is 0.25.
    ExprPtr ParsePower()
    {
        return ParseLevel(&Parser::ParseUnary, [](const Token& t) {
            return t.kind == Tok::Caret ? std::optional<Op>(Op::Pow) : std::nullopt;
        });
    }

    ExprPtr ParseUnary()
    {
        if (Peek().kind == Tok::Minus || Peek().kind == Tok::Plus) {
            DepthGuard guard(*this);
            Pos pos = Here();
            bool minus = Advance().kind == Tok::Minus;
            ExprPtr operand = ParseUnary();
            // A plus sign leaves no node behind.
            if (!minus)
                return operand;
            // The minus is folded into a numeric literal, which lets MakeBinary treat -1 as a
            // literal, and the position moves to the sign. Other operands, such as x or (3), get a
            // UnaryExpr.
            if (operand->kind == ExprKind::Literal &&
                static_cast<LiteralExpr*>(operand.get())->value.IsNumericType()) {
                auto* lit = static_cast<LiteralExpr*>(operand.get());
                lit->value = Negate(lit->value, LocaleFor(1033));
                lit->pos = pos;
                return operand;
            }
            auto u = std::make_unique<UnaryExpr>();
            u->pos = pos;
            Nest(u.get(), operand.get());
            u->operand = std::move(operand);
            return u;
        }
        return ParsePostfix();
    }

    ExprPtr ParsePostfix()
    {
        // Blanks before a dot or "(" do not matter here, in contrast to the dot in ParseTarget:
        // within an expression, a .b is the member b of a.
        ExprPtr e = ParsePrimary();
        for (;;) {
            if (Peek().kind == Tok::Dot) {
                // A literal or New C followed by a dot is an error at once. Followed by "(", these
                // two and a parenthesised expression simply end here, and the "(" is left for the
                // caller to deal with.
                if (e->kind == ExprKind::Literal || e->kind == ExprKind::New)
                    Fail(kErrExpectedEndOfStatement);
                Advance();
                auto m = std::make_unique<MemberExpr>();
                m->pos = Here();
                m->name = ExpectMemberName();
                Nest(m.get(), e.get());
                m->object = std::move(e);
                e = std::move(m);
            } else if (Peek().kind == Tok::LParen && e->kind != ExprKind::Literal &&
                       e->kind != ExprKind::Paren && e->kind != ExprKind::New) {
                auto a = std::make_unique<ApplyExpr>();
                a->pos = Here();
                Advance();
                DepthGuard guard(*this);
                a->args = ParseArgsUntil(Tok::RParen);
                NestApply(a.get(), e.get());
                a->callee = std::move(e);
                e = std::move(a);
            } else {
                return e;
            }
        }
    }

    ExprPtr ParsePrimary()
    {
        // The reference stays valid across Advance, because m_tokens does not change after
        // construction. Values and names are copied out, as a token may be read again after
        // ParseAssignOrCall has stepped back.
        const Token& t = Peek();
        Pos pos = Here();
        switch (t.kind) {
        case Tok::Literal: {
            auto l = std::make_unique<LiteralExpr>();
            l->pos = pos;
            l->value = t.value;
            Advance();
            return l;
        }
        case Tok::LParen: {
            Advance();
            auto p = std::make_unique<ParenExpr>();
            p->pos = pos;
            p->inner = ParseExpr();
            Nest(p.get(), p->inner.get());
            Expect(Tok::RParen, kErrExpectedRParen);
            return p;
        }
        case Tok::Dot: {
            Advance();
            auto m = std::make_unique<MemberExpr>();
            m->pos = pos;
            m->name = ExpectMemberName();
            return m;
        }
        case Tok::Name:
            break;
        default:
            Fail(kErrExpectedExpression);
        }
        switch (t.kw) {
        case Kw::True:
        case Kw::False:
        case Kw::Empty:
        case Kw::Null:
        case Kw::Nothing: {
            auto l = std::make_unique<LiteralExpr>();
            l->pos = pos;
            l->value = t.kw == Kw::True    ? Value::Boolean(true)
                       : t.kw == Kw::False ? Value::Boolean(false)
                       : t.kw == Kw::Null  ? Value::Null()
                       : t.kw == Kw::Empty ? Value()
                                           : Value::Nothing();
            Advance();
            return l;
        }
        case Kw::Me: {
            Advance();
            auto me = std::make_unique<Expr>(ExprKind::Me);
            me->pos = pos;
            return me;
        }
        case Kw::New: {
            Advance();
            auto n = std::make_unique<NewExpr>();
            n->pos = pos;
            // Kept as text and not looked up, so the class may be defined further down in the
            // module.
            n->className = ExpectName();
            return n;
        }
        default:
            // Keywords that are not reserved, such as Step or Error, are ordinary names in an
            // expression. A reserved one means that an operand is missing, as in x = Then.
            if (IsReservedKeyword(t.kw))
                Fail(kErrExpectedExpression);
            auto n = std::make_unique<NameExpr>();
            n->pos = pos;
            n->name = Advance().text;
            return n;
        }
    }

    std::vector<Token> m_tokens;
    const char* m_stackLimit;
    // Index of the current token. It only moves forward, except where ParseAssignOrCall sets it
    // back to a "(".
    std::size_t m_pos = 0;
    Module* m_module = nullptr;
    // The procedure whose body is being read, or the module's global one. Not owned, and null
    // while a lone expression is parsed.
    Procedure* m_proc = nullptr;
    // Counts the live DepthGuards of all kinds together, so blocks, statements and expressions
    // share one limit.
    int m_depth = 0;
    // Open Do loops within the current procedure; While loops are not counted.
    int m_doDepth = 0;
    int m_forDepth = 0;
    // True once Option Explicit has been read.
    bool m_explicit = false;
};

} // namespace

// The Parser and its tokens are gone on return. The tree holds its own copies of names and values
// and does not refer to them.
std::unique_ptr<Module> ParseModule(std::u16string_view text)
{
    return Parser(text).ParseModule();
}

// Text without an expression fails with kErrExpectedExpression in ParsePrimary, so the result is
// never null.
ExprPtr ParseExpression(std::u16string_view text)
{
    return Parser(text).ParseWholeExpression();
}

} // namespace platform::script::vbs
