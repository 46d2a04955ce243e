#include "kelmaridxstream_TestSupport.h"

#include "query/kelmaridxstream_querylanguageexpressions.h"

#include <kelmar/testing/ResourceLanguage.h>
#include <kelmar/testing/TreePaths.h>

#include <platform/registry_testing.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace KelmarIdxStreamTest {
namespace {

using namespace KelmarIdxStream_QueryLanguage;
using KelmarTest::AssertedCondition;

// ---- stand-ins for the operator kinds of later units ---------------------------------------

// A binary operator of that priority and name, offering IAppendDocPointers as AND and
// OR do: it adds one doc pointer of the document numbered as its priority.
class TestOperator : public ExpressionInterfacesT<BinaryExpression, IAppendDocPointers>
{
public:
    TestOperator(const char16_t* name, int priority) : m_Name(name), m_nPriority(priority) {}

    void dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const override
    {
        WriteDbgForm(stream, (m_Name + u"(").c_str(), {m_pLeftExpr.Get(), m_pRightExpr.Get()});
    }
    String GetHumanReadableTypeName() const override { return m_Name; }
    int GetPriority() const override { return m_nPriority; }
    void AppendDocPointers(Context&, KelmarIdxStream::HashTable_DocPointers_ByDocInfoID& table) override
    {
        // The priority serves as document number, so the table shows which operator added an
        // entry: 400 comes from Or(), 500 from And().
        table.Add(KelmarIdxStream::DocPointer(1, m_nPriority, 2, 3, 4, true));
    }

protected:
    // The interface this class adds is tried first; other identifiers go on to the base class.
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IAppendDocPointers>(iid, this, object))
            return S_OK;
        return BinaryExpression::QueryInterface_(iid, object);
    }

private:
    String m_Name;
    int m_nPriority;
};

// A comparison's interfaces and identifiers: its own, BinaryExpression's, then
// IContextMatch and IAppendDocPointers.
class TestComparison : public ExpressionInterfacesT<BinaryExpression, IContextMatch, IAppendDocPointers>
{
public:
    void dbg_WriteTo(const Streams::ITextWriteStreamWPtr& stream) const override
    {
        WriteDbgForm(stream, u"CMP(", {m_pLeftExpr.Get(), m_pRightExpr.Get()});
    }
    String GetHumanReadableTypeName() const override { return String(u"CMP"); }
    // Lies above NOT's 600 and below BETWEEN's 900. Therefore A = 1 BETWEEN gives CMP(A,
    // BETWEEN(1, 2, 3)), with the BETWEEN inside the comparison.
    int GetPriority() const override { return 800; }
    bool IsComparison() const override { return true; }
    // This method and the next exist so that their interfaces can be asked for by identifier; the
    // tests here do not depend on their results.
    bool MatchText(Context&, const String&) const override { return false; }
    void AppendDocPointers(Context&, KelmarIdxStream::HashTable_DocPointers_ByDocInfoID&) override {}

protected:
    // What is handed out for the identifier of Comparison points to the BinaryExpression part. It
    // shows that the identifier is answered, but must not be used as a Comparison.
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        // The comparison kind is not built here: its identifier answers the node.
        if (IsEqualGUID(iid, uuidT<Comparison>::uuid()))
            return Holdwell::AnswerInterface<BinaryExpression>(uuidT<BinaryExpression>::uuid(), this, object)
                       ? S_OK
                       : E_NOINTERFACE;
        if (Holdwell::AnswerInterface<BinaryExpression>(iid, this, object) ||
            Holdwell::AnswerInterface<IContextMatch>(iid, this, object) ||
            Holdwell::AnswerInterface<IAppendDocPointers>(iid, this, object))
            return S_OK;
        return BinaryExpression::QueryInterface_(iid, object);
    }
};

// An identifier that counts its destruction.
class TrackedIdentifier : public Identifier
{
public:
    TrackedIdentifier(const char16_t* name, int& destroyed)
        : Identifier(String(name)), m_nDestroyed(destroyed)
    {}
    ~TrackedIdentifier() override { ++m_nDestroyed; }

private:
    // Refers to a counter of the test, which has to be declared before the pointers to the node so
    // that it outlives them.
    int& m_nDestroyed;
};

// The new node goes straight into the returned pointer, which then holds its only reference.
template <class T, class... A>
ExpressionPtr Make(A&&... args)
{
    return ExpressionPtr(new T(std::forward<A>(args)...));
}
ExpressionPtr Id(const char16_t* name)
{
    return Make<Identifier>(String(name));
}
ExpressionPtr Str(const char16_t* text)
{
    return Make<LiteralString>(String(text));
}
ExpressionPtr Int(int value)
{
    return Make<LiteralInteger>(value);
}
// With 400 here and 500 in And(), AND binds tighter than OR, and both bind less tightly than NOT
// (600) and the comparison (800).
ExpressionPtr Or()
{
    return Make<TestOperator>(u"OR", 400);
}
ExpressionPtr And()
{
    return Make<TestOperator>(u"AND", 500);
}
// Operands that are not given stay null, which yields the incomplete comparisons that the
// insertion and reduction cases need.
ExpressionPtr Cmp(ExpressionPtr left = {}, ExpressionPtr right = {})
{
    Holdwell::CoPtr<TestComparison> cmp(new TestComparison);
    cmp->SetLeft(left);
    cmp->SetRight(right);
    return ExpressionPtr(cmp);
}
// An empty first operand is the place that insertion fills with what stands to the left:
// Between({}, 2, 3) inserted into A becomes BETWEEN(A, 2, 3).
ExpressionPtr Between(ExpressionPtr first = {}, ExpressionPtr second = {}, ExpressionPtr third = {})
{
    Holdwell::CoPtr<BetweenAnd> between(new BetweenAnd);
    between->SetFirst(first);
    between->SetSecond(second);
    between->SetThird(third);
    return ExpressionPtr(between);
}

// A tree as a line: operators as NAME(operands), "_" for a missing operand, groups in
// brackets, identifiers by name and literals as written in a query.
std::string Shape(const ExpressionPtr& e)
{
    if (e.IsNull())
        return "_";
    const std::string name = Text(e->GetHumanReadableTypeName());
    // Groups and identifiers also answer IsTerm, so both are asked about before it. Otherwise a
    // group would come out in its debug form, which runs over several lines.
    if (e->IsParentheses())
        // A group has no identifier of its own to be converted by.
        return "(" + Shape(static_cast<const Parentheses*>(e.Get())->GetExpression()) + ")";
    if (e->IsIdentifier())
        return Text(Holdwell::CoPtr<Identifier>(e)->GetName());
    if (e->IsTerm())
        return Text(e->GetDbgString());
    if (e->IsUnaryExpression())
        return name + "(" + Shape(Holdwell::CoPtr<UnaryExpression>(e)->GetExpression()) + ")";
    if (e->IsBinaryExpression()) {
        const Holdwell::CoPtr<BinaryExpression> b(e);
        return name + "(" + Shape(b->GetLeft()) + ", " + Shape(b->GetRight()) + ")";
    }
    // Whatever is left is taken for a ternary node. The strict conversion raises an error for
    // other kinds, so an unknown node cannot be printed as a BETWEEN.
    const Holdwell::CoPtr<TernaryExpression> t(e);
    return "BETWEEN(" + Shape(t->GetFirst()) + ", " + Shape(t->GetSecond()) + ", " + Shape(t->GetThird()) +
           ")";
}

// What `make` gives, or the message of the error it raises.
std::string Outcome(const std::function<std::string()>& make)
{
    // Only InformativeException becomes text; an exception of another type leaves the function and
    // fails the test.
    try {
        return make();
    } catch (const Faulter::InformativeException& e) {
        return e.what();
    }
}

// Pins the program's texts to German (or English) and gives a context over the test
// index of tests/data/query.xml.
struct QueryFixture
{
    // As the first member it is set up before everything else in the fixture and taken down last.
    platform::TemporaryRegistry registry;
    TestIndexPtr index;
    Holdwell::CoPtr<KelmarIdx::IIndexQuery> query;
    // A pointer, because the context can be made only in the constructor's body, once the index
    // and the query exist.
    std::unique_ptr<Context> context;

    explicit QueryFixture(const char16_t* language = u"DEU")
    {
        KelmarTest::SetResourceLanguage(language);
        // The definition file is read once, by the first fixture of the process, and every later
        // fixture uses the same set. A test that changed the set would change the results of the
        // tests after it.
        static const KelmarDef::DefinitionSetPtr set = [] {
            KelmarDef::DefinitionSetPtr read = KelmarDef::CreateDefinitionSet(true);
            KelmarDef::XMLDefReader reader(true);
            reader.ReadFromURL(Wide(KelmarTest::TreePath(KELMAR_TEST_DATA) + "/query.xml"), read);
            return read;
        }();
        // The index gets 1031 whatever language the fixture was given: the argument changes the
        // messages, not the index.
        index = NewTestIndex(set, 1031);
        query = KelmarIdx::IndexQuery::Create(String(u"q"), {}, KelmarIdx::ccCaseSensitive, {}, true);
        context = std::make_unique<Context>(Holdwell::CoPtrC<KelmarIdxStream::Index>(index),
                                            Holdwell::CoPtrC<KelmarIdx::IIndexQuery>(query));
    }
};

// ---- insertion -------------------------------------------------------------------------

TEST(QueryExpressionInsertion, ItemsBuildTheTreeByPriority)
{
    QueryFixture f;
    // Each item is inserted into the root with AppendRight; BETWEEN comes with its
    // second and third operands (as the parser gives them), BETWEEN_ without.
    const std::map<std::string, std::function<ExpressionPtr()>> items = {
        {"A", [] { return Id(u"A"); }},
        {"B", [] { return Id(u"B"); }},
        {"C", [] { return Id(u"C"); }},
        {"'x'", [] { return Str(u"x"); }},
        {"1", [] { return Int(1); }},
        {"OR", Or},
        {"AND", And},
        {"=", [] { return Cmp(); }},
        {"NOT", [] { return Make<LogicalNot>(); }},
        {"BETWEEN", [] { return Between({}, Int(2), Int(3)); }},
        {"BETWEEN_", [] { return Between(); }},
    };
    // The rows show three rules. An operator of higher priority goes below the one before it, so A
    // OR B AND C gives OR(A, AND(B, C)). One of lower priority takes the whole tree as its left
    // operand, so A AND B OR C gives OR(AND(A, B), C). Equal priorities nest to the right, as in
    // AND(A, AND(B, C)). An operator that arrives while the one before it still lacks an operand
    // is an error.
    const struct
    {
        std::vector<std::string> sequence;
        std::string shape; // or the message raised
    } cases[] = {
        {{"A", "OR", "B", "AND", "C"}, "OR(A, AND(B, C))"},
        {{"A", "AND", "B", "OR", "C"}, "OR(AND(A, B), C)"},
        {{"A", "AND", "B", "AND", "C"}, "AND(A, AND(B, C))"},
        {{"A", "OR", "B", "=", "'x'"}, "OR(A, CMP(B, 'x'))"},
        {{"NOT", "A", "AND", "B"}, "AND(NOT(A), B)"},
        {{"A", "AND", "NOT", "B"}, "AND(A, NOT(B))"},
        {{"A", "BETWEEN", "OR", "B"}, "OR(BETWEEN(A, 2, 3), B)"},
        {{"A", "=", "1", "BETWEEN"}, "CMP(A, BETWEEN(1, 2, 3))"},
        {{"A", "B"}, "Operator wird erwartet"},
        {{"A", "=", "'x'", "B"}, "Operator wird erwartet"},
        {{"A", "AND", "OR"}, "Bin\xE4rer Ausdruck ist unvollst\xE4ndig."},
        {{"A", "=", "AND"}, "Bin\xE4rer Ausdruck ist unvollst\xE4ndig."},
        {{"NOT", "OR"}, "Un\xE4rer Ausdruck ist unvollst\xE4ndig."},
        {{"A", "BETWEEN_", "OR"}, "Tern\xE4rer Ausdruck ist unvollst\xE4ndig."},
    };
    for (const auto& c : cases) {
        std::string label;
        for (const auto& item : c.sequence)
            label += item + " ";
        const std::string shape = Outcome([&] {
            ExpressionPtr root = items.at(c.sequence[0])();
            // The inserted node may become the new root, as OR does when it is inserted into A, so
            // the result has to replace root. Calling the factory anew for each item keeps the
            // nodes of one tree out of another.
            for (std::size_t i = 1; i < c.sequence.size(); ++i)
                root = root->AppendRight(items.at(c.sequence[i])());
            return Shape(root);
        });
        EXPECT_EQ(shape, c.shape) << label;
    }
}

TEST(QueryExpressionInsertion, AnOperatorThatCannotTakeATermIsAnAssertion)
{
    QueryFixture f;
    // A NOT has no place for an operand on its left, so the term that is already there cannot
    // become part of it.
    EXPECT_EQ(AssertedCondition(RaisedText([] { Id(u"A")->AppendRight(Make<LogicalNot>()); })),
              "pExpr->IsBinaryExpression() || pExpr->IsTernaryExpression()");
    // A unary third operand of BETWEEN.
    const auto between = Between(Id(u"A"), Int(1), Make<LogicalNot>(Id(u"B")));
    // The new operator's 950 lies above BETWEEN's 900, so it is passed towards the third operand,
    // where the NOT fails the condition.
    EXPECT_EQ(AssertedCondition(RaisedText([&] { between->AppendRight(Make<TestOperator>(u"HIGH", 950)); })),
              "m_pThirdExpr->IsTernaryExpression()");
}

// ---- reduction -------------------------------------------------------------------------

TEST(QueryExpressionReduction, GroupsAndNot)
{
    QueryFixture f(u"ENU");
    const struct
    {
        std::function<ExpressionPtr()> tree;
        // The priority that the content of a group must reach to lose its brackets. At level 500
        // the comparison with 800 loses them and OR with 400 keeps them. Level 0 is reached by any
        // of these priorities, so there only the missing operand keeps the brackets around CMP(a,
        // _).
        int level;
        std::string reduced; // or the message raised
    } cases[] = {
        // A group of a complete expression of at least the level dissolves.
        {[] { return Make<Parentheses>(Cmp(Id(u"a"), Str(u"x"))); }, 500, "CMP(a, 'x')"},
        {[] { return Make<Parentheses>(Make<Parentheses>(Id(u"a"))); }, 0, "a"},
        // One of lower priority, or incomplete, stays.
        {[] {
             auto inner = Or();
             // Or() returns a pointer to the general type; converting it gives access to the
             // operands of the same node, not to a copy.
             Holdwell::CoPtr<BinaryExpression>(inner)->SetLeft(Id(u"a"));
             Holdwell::CoPtr<BinaryExpression>(inner)->SetRight(Id(u"b"));
             return Make<Parentheses>(inner);
         },
         500, "(OR(a, b))"},
        {[] { return Make<Parentheses>(Cmp(Id(u"a"))); }, 0, "(CMP(a, _))"},
        // NOT leaves the tree; literals stay as they are.
        {[] { return Make<LogicalNot>(Str(u"abc")); }, 0, "'abc'"},
        {[] { return Make<LogicalNot>(Make<LogicalNot>(Int(7))); }, 0, "7"},
        {[] { return Make<LogicalNot>(Make<Parentheses>(Id(u"a"))); }, 0, "a"},
        {[] { return Make<LogicalNot>(); }, 0, "NOT is not complete: expression is missing"},
        {[] { return Make<LogicalNot>(Between(Id(u"a"), Int(1), Int(5))); }, 0,
         "Logical NOT is not applicable to expression of type Between-And operator"},
        {[] { return Make<LogicalNot>(Cmp(Id(u"a"), Str(u"x"))); }, 0,
         "Logical NOT is not applicable to expression of type CMP"},
        // BETWEEN reduces its operands at its own priority.
        {[] { return Between(Make<Parentheses>(Id(u"a")), Int(1)); }, 0, "BETWEEN(a, 1, _)"},
    };
    for (const auto& c : cases) {
        const ExpressionPtr tree = c.tree();
        // Read before Reduce runs, so the label of a failure shows the tree as it was built,
        // whatever Reduce does to it.
        const std::string before = Text(tree->GetDbgString());
        const std::string reduced = Outcome([&] { return Shape(tree->Reduce(*f.context, c.level)); });
        EXPECT_EQ(reduced, c.reduced) << before;
    }
}

TEST(QueryExpressionReduction, OnlyEvaluableKindsGiveASequence)
{
    QueryFixture f(u"ENU");
    const struct
    {
        ExpressionPtr tree;
        // The kind named in the message, which need not be the node that was asked. A group and a
        // NOT pass the request on, so their rows name the literal inside. Integers go by the same
        // name as strings.
        const char* type;
    } cases[] = {
        {Str(u"abc"), "'Literal string'"},
        {Int(42), "'Literal string'"},
        {Id(u"title"), "'Identifier'"},
        {Between(Id(u"a"), Int(1), Int(5)), "'Between-And operator'"},
        {Make<Parentheses>(Str(u"abc")), "'Literal string'"},
        {Make<LogicalNot>(Int(1)), "'Literal string'"},
        {Cmp(Id(u"a"), Str(u"x")), "'CMP'"},
    };
    for (const auto& c : cases) {
        SequencePtr out;
        EXPECT_EQ(RaisedText([&] { c.tree->GetSequence(*f.context, out); }),
                  std::string("Expression of type ") + c.type + " is not expected in this context.")
            << c.type;
        // The error must not leave a sequence behind in the output.
        EXPECT_TRUE(out.IsNull());
    }
    const Holdwell::CoPtr<BinaryExpression> cmp(Cmp());
    EXPECT_EQ(RaisedText([&] { cmp->ErrLeftMissing(); }),
              "CMP expression is not complete: left part is missing");
    EXPECT_EQ(RaisedText([&] { cmp->ErrRightMissing(); }),
              "CMP expression is not complete: right part is missing");
}

TEST(QueryExpressionKinds, NamesPrioritiesAndTypeTests)
{
    QueryFixture f;
    using Test = bool (Expression::*)() const;
    // The answers are joined in the order of this table, so the expected lists below must name the
    // tests in the same order, for example Literal before LiteralString before Term.
    const std::pair<const char*, Test> tests[] = {
        {"BetweenAnd", &Expression::IsBetweenAnd},
        {"Binary", &Expression::IsBinaryExpression},
        {"Identifier", &Expression::IsIdentifier},
        {"Literal", &Expression::IsLiteral},
        {"LiteralInteger", &Expression::IsLiteralInteger},
        {"LiteralString", &Expression::IsLiteralString},
        {"Parentheses", &Expression::IsParentheses},
        {"SectionRef", &Expression::IsSectionRef},
        {"Term", &Expression::IsTerm},
        {"TermUnitRef", &Expression::IsTermUnitRef},
        {"Ternary", &Expression::IsTernaryExpression},
        {"Unary", &Expression::IsUnaryExpression},
    };
    const struct
    {
        ExpressionPtr node;
        const char* name;
        // Terms have 1000, more than each of the operators used here, so an operator inserted next
        // to a term takes the term as its operand.
        int priority;
        std::string answers; // the tests answering true
    } cases[] = {
        {Str(u"a"), "Zeichenfolge", 1000, "Literal LiteralString Term"},
        {Int(1), "Zeichenfolge", 1000, "Literal LiteralInteger Term"},
        {Id(u"a"), "Identifier", 1000, "Identifier Term"},
        {Make<Parentheses>(Id(u"a")), "() (Klammern)", 1000, "Parentheses Term"},
        {Make<SectionRef>(String(u"Titel[T1]")), "Section Reference", 1000, "SectionRef Term"},
        {Make<SectionRef>(KelmarIdx::SectionSpec(String(u"Orte"), String(u"P"))), "Section Reference", 1000,
         "SectionRef Term"},
        {Make<TermUnitRef>(String(u"x"), KelmarDef::ttText), "TermUnit Reference", 1000, "Term TermUnitRef"},
        {Make<LogicalNot>(), "NOT", 600, "Unary"},
        {Between(), "Between-And operator", 900, "BetweenAnd Ternary"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(c.node->GetHumanReadableTypeName()), c.name);
        EXPECT_EQ(c.node->GetPriority(), c.priority) << c.name;
        std::string answers;
        for (const auto& t : tests)
            if (((*c.node).*t.second)())
                answers += answers.empty() ? t.first : std::string(" ") + t.first;
        EXPECT_EQ(answers, c.answers) << c.name;
        // Terms are complete from the start, while the NOT and the BETWEEN of the table lack
        // operands. The search for Term does not match Ternary, which differs in its fourth
        // letter.
        EXPECT_EQ(c.node->IsComplete(), c.answers.find("Term") != std::string::npos) << c.name;
    }
    // The names of the abstract kinds and of the root.
    const Holdwell::CoPtr<UnaryExpression> unary(Make<LogicalNot>());
    // The qualified call skips virtual dispatch and so reads the text of the abstract kind, which
    // LogicalNot replaces with its own.
    EXPECT_EQ(Text(unary->UnaryExpression::GetHumanReadableTypeName()), "Un\xE4rer Ausdruck");
    const Holdwell::CoPtr<BinaryExpression> binary(Cmp());
    EXPECT_EQ(Text(binary->BinaryExpression::GetHumanReadableTypeName()), "Bin\xE4rer Ausdruck");
    EXPECT_EQ(Text(Expression::_GetHumanReadableTypeName()), "Ausdruck");
    EXPECT_EQ(Text(binary->Expression::GetHumanReadableTypeName()), "Ausdruck");
}

TEST(QueryExpressionReduction, AGroupHandsTheCollectionOfDocPointersToItsContent)
{
    QueryFixture f;
    KelmarIdxStream::HashTable_DocPointers_ByDocInfoID table;
    // Content that offers the collection adds its doc pointers; other content nothing.
    for (const auto& content : {Or(), Make<Parentheses>(And()), Id(u"a"), Make<LogicalNot>(Or())}) {
        // A group answers this interface whatever it contains, so the query succeeds for an
        // identifier or a NOT as well.
        Holdwell::CoPtr<IAppendDocPointers> group;
        ASSERT_EQ(Holdwell::TryQueryInterface(group, Make<Parentheses>(content)), S_OK);
        group->AppendDocPointers(*f.context, table);
    }
    const KelmarIdxStream::DocPointerArray collected(table);
    std::vector<int> documents;
    for (int i = 0; i < collected.Count(); ++i)
        documents.push_back(static_cast<int>(collected[i].DocInfoID)); // a packed field, read by value
    // The entries come out of a hash table, so they are sorted to make the comparison independent
    // of its order.
    std::sort(documents.begin(), documents.end());
    // 400 was added by the OR directly inside a group, and 500 by the AND through two nested
    // groups. The identifier added nothing, nor did the NOT, although it contains an OR.
    EXPECT_EQ(documents, (std::vector<int>{400, 500}));
}

// ---- lifetime and interfaces -------------------------------------------------------------

TEST(QueryExpressionLifetime, ATreeGoesWithItsLastPointer)
{
    int destroyed = 0;
    // Holds a reference outside the tree, so this node has to survive when the tree goes.
    ExpressionPtr kept(new TrackedIdentifier(u"b", destroyed));
    {
        // Both root and or_ refer to the operator. It goes when the second of them does, at the
        // closing brace, and gives up its operands then.
        ExpressionPtr root = Or();
        const Holdwell::CoPtr<BinaryExpression> or_(root);
        or_->SetLeft(ExpressionPtr(new TrackedIdentifier(u"a", destroyed)));
        or_->SetRight(kept);
        EXPECT_EQ(kept->GetRefCount(), 2);
    }
    // Only the tree held "a", so it is gone; "b" is still held by kept.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(kept->GetRefCount(), 1);
    kept.Reset();
    EXPECT_EQ(destroyed, 2);
}

TEST(QueryExpressionLifetime, AllInterfacesShareOneCountAndIdentity)
{
    const ExpressionPtr node = Or();
    EXPECT_EQ(node->GetRefCount(), 1);
    void* expression = nullptr;
    void* append = nullptr;
    ASSERT_EQ(node->QueryInterface(uuidT<Expression>::uuid(), &expression), S_OK);
    ASSERT_EQ(node->QueryInterface(uuidT<IAppendDocPointers>::uuid(), &append), S_OK);
    // The two interfaces are different base parts of one object, so their addresses differ
    // although they share one count: 1 from node and 1 from each query make 3.
    EXPECT_NE(expression, append);
    EXPECT_EQ(node->GetRefCount(), 3);
    auto* appendPart = static_cast<IAppendDocPointers*>(append);
    EXPECT_EQ(appendPart->AddRef(), 4u);
    EXPECT_EQ(node->GetRefCount(), 4);
    void* unknown1 = nullptr;
    void* unknown2 = nullptr;
    ASSERT_EQ(node->QueryInterface(IID_IUnknown, &unknown1), S_OK);
    ASSERT_EQ(appendPart->QueryInterface(IID_IUnknown, &unknown2), S_OK);
    // COM requires that IUnknown is answered with the same pointer whichever interface is asked,
    // as that pointer stands for the identity of the object.
    EXPECT_EQ(unknown1, unknown2);
    // The identity pointer is not the address of the Expression part, so one must not be compared
    // with the other to tell whether two pointers mean the same object.
    EXPECT_NE(unknown1, static_cast<void*>(node.Get()));
    // Five references were taken since the start, four by QueryInterface and one by AddRef. Each
    // is given back once, through whichever interface is at hand, which leaves the one that node
    // holds.
    static_cast<IUnknown*>(unknown1)->Release();
    static_cast<IUnknown*>(unknown2)->Release();
    appendPart->Release();
    appendPart->Release();
    static_cast<Expression*>(expression)->Release();
    EXPECT_EQ(node->GetRefCount(), 1);
}

TEST(QueryExpressionLifetime, InterfaceQueriesByKind)
{
    const struct
    {
        ExpressionPtr node;
        const GUID& iid;
        bool answered;
    } cases[] = {
        {Cmp(), uuidT<Comparison>::uuid(), true},
        {Cmp(), uuidT<BinaryExpression>::uuid(), true},
        {Cmp(), uuidT<IContextMatch>::uuid(), true},
        {Cmp(), uuidT<Like>::uuid(), false},
        {Cmp(), uuidT<Term>::uuid(), false},
        {Make<LogicalNot>(), uuidT<UnaryExpression>::uuid(), true},
        {Make<LogicalNot>(), uuidT<BinaryExpression>::uuid(), false},
        {Str(u"x"), uuidT<Term>::uuid(), true},
        {Str(u"x"), uuidT<LiteralInteger>::uuid(), false},
        {Make<Parentheses>(Id(u"a")), uuidT<IAppendDocPointers>::uuid(), true},
        {Make<Parentheses>(Id(u"a")), uuidT<Identifier>::uuid(), false},
        {Make<SectionRef>(String(u"Titel[T1]")), uuidT<SectionRef>::uuid(), true},
        {Make<TermUnitRef>(String(u"x"), KelmarDef::ttText), uuidT<SectionRef>::uuid(), false},
        {Between(), uuidT<TernaryExpression>::uuid(), true},
        {Between(), uuidT<IAppendDocPointers>::uuid(), false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        // Starts as a valid address, so the check below shows that a refused query sets the output
        // to null.
        void* object = &i;
        const HRESULT result = c.node->QueryInterface(c.iid, &object);
        EXPECT_EQ(result, c.answered ? S_OK : E_NOINTERFACE) << i;
        EXPECT_EQ(object == nullptr, !c.answered) << i;
        // A query that is answered takes a reference. It can be given back through the node,
        // because all interfaces share one count; a refused query must not have taken one.
        if (object)
            c.node->Release();
        EXPECT_EQ(c.node->GetRefCount(), 1) << i;
    }
}

TEST(QueryExpressionLifetime, StrictAndTentativeConversions)
{
    const ExpressionPtr none;
    // A null pointer converts to null without an error, even by the strict conversion.
    EXPECT_TRUE(Holdwell::CoPtr<LiteralString>(none).IsNull());
    const ExpressionPtr identifier = Id(u"a");
    // Holds a string at first, to show that a failed conversion empties the target and does not
    // leave the old object in it.
    Holdwell::CoPtr<LiteralString> target(new LiteralString(String(u"old")));
    // Failure codes of type HRESULT are negative, so this accepts any failure, while the null
    // source below counts as success.
    EXPECT_LT(Holdwell::TryQueryInterface(target, identifier), 0);
    EXPECT_TRUE(target.IsNull());
    EXPECT_EQ(Holdwell::TryQueryInterface(target, none), S_OK);
    // The converting constructor raises an error where TryQueryInterface returns a code.
    EXPECT_NE(RaisedText([&] { Holdwell::CoPtr<LiteralString> cast(identifier); }).find("Could not cast"),
              std::string::npos);
    const Holdwell::CoPtr<Identifier> converted(identifier);
    // Conversion gives a second counted pointer to the same node, compared here as Expression
    // because the pointer types differ.
    EXPECT_EQ(static_cast<Expression*>(converted.Get()), identifier.Get());
    EXPECT_EQ(identifier->GetRefCount(), 2);
}

TEST(QueryExpressionLifetime, AConstructorThatFailsLeaksNothing)
{
    QueryFixture f(u"ENU");
    // The error leaves the constructor before Make has a pointer to hold. The language then
    // destroys the parts already built and frees the storage of the new expression.
    EXPECT_EQ(AssertedCondition(RaisedText([] { Make<Parentheses>(ExpressionPtr()); })),
              "!pExpression.IsEmpty()");
    // An ID alone is not enough; the reference needs a label in front of the brackets.
    EXPECT_EQ(RaisedText([] { Make<SectionRef>(String(u"[T1]")); }),
              "Error: there is no indexsection - supported format is 'label' or 'label[id]' ");
}

TEST(QueryExpressionLifetime, TheIdentifiersOfTheClasses)
{
    // The expected texts are written out, so a changed identifier fails here, while code that
    // takes both sides from uuidT would still agree with itself.
    const struct
    {
        const GUID& iid;
        const char* text;
    } cases[] = {
        {uuidT<Expression>::uuid(), "0033F750-2B55-42F1-81BD-187E9702A46E"},
        {uuidT<Term>::uuid(), "840ACDCE-3C26-484E-A06D-8F9D262FEF3D"},
        {uuidT<UnaryExpression>::uuid(), "886D55B3-F011-4B23-B68A-BF0F25EE95AF"},
        {uuidT<BinaryExpression>::uuid(), "CC7C4CE7-E8D8-412C-95AB-7A8C97004B18"},
        {uuidT<TernaryExpression>::uuid(), "8BEAC97D-23BA-4E0B-8D55-E55B6496594B"},
        {uuidT<Identifier>::uuid(), "8846BFE4-983F-4ACB-9CE3-85A6E299E95B"},
        {uuidT<LiteralString>::uuid(), "6DEC0553-C590-4200-A87A-E3C25C487EBF"},
        {uuidT<LiteralInteger>::uuid(), "E69F5A8D-B287-48BC-B460-68D9B8C982C5"},
        {uuidT<TermUnitRef>::uuid(), "82502317-06AE-481D-BDF3-76FFB605F684"},
        {uuidT<SectionRef>::uuid(), "A2472868-7668-4E1D-8999-6C7384AE488D"},
        {uuidT<Comparison>::uuid(), "9E9A126D-BB1F-463B-88A8-BEF4EC71AC9A"},
        {uuidT<Like>::uuid(), "E7CEAA67-0A70-48ED-ADC6-38FD4462C560"},
        {uuidT<ThesComparison>::uuid(), "1C5C2765-1774-4D1E-ADD1-3DB1BEC4781B"},
        {uuidT<IContextMatch>::uuid(), "B40E4AF9-C53D-45A7-8144-B1B2F08ADD83"},
        {uuidT<IAppendDocPointers>::uuid(), "FFE3D3D3-2E6B-43C8-84D9-D28369665537"},
    };
    for (const auto& c : cases) {
        const GUID& g = c.iid;
        // The text form has 32 digits and 4 hyphens, so 36 characters and the terminator fit.
        char text[40];
        // The first two bytes of Data4 form the fourth group and the other six the last one.
        std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.Data1, g.Data2,
                      g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5],
                      g.Data4[6], g.Data4[7]);
        EXPECT_EQ(std::string(text), c.text);
    }
}

// ---- references and conversions ----------------------------------------------------------

TEST(QuerySectionReferences, ToSectionRefReadsLabelAndIDAndFindsTheDefinition)
{
    QueryFixture f;
    const char* kBadSpec =
        "Fehler: kein Indexabschnitt - unterst\xFCtzt wird das Format 'Bezeichnung' oder 'Bezeichnung[ID]' ";
    const struct
    {
        ExpressionPtr operand;
        std::string result; // label, ID, field type and whether the definition's section was found
    } cases[] = {
        {Id(u"Titel[T1]"), "Titel T1 0 found"},
        {Str(u"Titel[T1]"), "Titel T1 0 found"},
        {Str(u"Sach index[T2]"), "Sach index T2 1 found"},
        {Id(u"Jahr[J1]"), "Jahr J1 2 found"},
        {Id(u"Titel[ZZ]"), "Titel ZZ 0 none"},
        {Id(u"Titel"), "Titel  0 none"},
        {Id(u"[T1]"), kBadSpec},
        {Str(u"Titel[T1]x"), kBadSpec},
        {Int(42), "Fehler: Zeichenfolge kann nicht in Indexabschnitt umgewandelt werden."},
        {Make<TermUnitRef>(String(u"x"), KelmarDef::ttText),
         "Fehler: Zeichenfolge kann nicht in Indexabschnitt umgewandelt werden."},
        {ExpressionPtr(), "Fehler: leerer Eintrag kann nicht in Indexabschnitt umgewandelt werden."},
    };
    for (const auto& c : cases) {
        const std::string result = Outcome([&] {
            // A well-formed reference is made even when the definition has no such section:
            // Titel[ZZ] and the bare Titel come back with field type 0 and no section. Errors are
            // kept for a malformed text, an operand of the wrong kind and a null operand. The bare
            // label leaves the ID empty, hence the two blanks in its expected result.
            const auto ref = ToSectionRef(*f.context, c.operand);
            return Text(ref->GetDisplayLabel()) + " " + Text(ref->GetID()) + " " +
                   std::to_string(ref->GetFieldType()) +
                   (ref->GetIndexSection().IsNull() ? " none" : " found");
        });
        // The last row has a null operand, which has no debug form to print.
        EXPECT_EQ(result, c.result) << (c.operand ? Text(c.operand->GetDbgString()) : "null");
    }
    // A section reference comes back as it is.
    const ExpressionPtr ref = Make<SectionRef>(String(u"Orte[P]"));
    // The same node, not a copy made from its text.
    EXPECT_EQ(static_cast<Expression*>(ToSectionRef(*f.context, ref).Get()), ref.Get());
}

TEST(QuerySectionReferences, ABareLabelFailsTheCheckListingItsSections)
{
    // The heading that the check gives for this label. Two sections carry the label, so the first
    // case expects both of them listed after it; for Orte the message ends with the heading.
    const std::string first = "Kein passender Indexabschnitt in Definitionsdatei gefunden f\xFCr 'Titel'\r\n";
    const struct
    {
        const char16_t* language;
        const char16_t* text;
        std::string message; // empty: the check passes
    } cases[] = {
        {u"DEU", u"Titel",
         first + " Bitte einen Listeneintrag der Form 'label[id]' w\xE4hlen: \r\nTitel[T1]\r\nTitel[T2]\r\n"},
        {u"DEU", u"Orte", "Kein passender Indexabschnitt in Definitionsdatei gefunden f\xFCr 'Orte'\r\n"},
        {u"ENU", u"O'Brien%s", "No matching index section found in the definition file for 'O''Brien%s'\r\n"},
        {u"DEU", u"Titel[ZZ]", ""},
        {u"DEU", u"Titel[T1]", ""},
    };
    for (const auto& c : cases) {
        // Each case needs a fixture of its own, because the language is set in the constructor.
        QueryFixture f(c.language);
        const auto ref = ToSectionRef(*f.context, Id(c.text));
        EXPECT_EQ(Outcome([&] {
                      // An ID that is given is enough to pass: Titel[ZZ] raises nothing here,
                      // although no definition is found for it. In the English case the quote
                      // within the label is doubled and its %s comes back unchanged, so the label
                      // is not read as a format.
                      ref->CheckSectionID(f.context->GetIndexDef(), 1031);
                      return std::string();
                  }),
                  c.message)
            << Text(String(c.text));
    }
    QueryFixture f;
    const auto ref = ToSectionRef(*f.context, Id(u"Titel"));
    EXPECT_EQ(AssertedCondition(RaisedText([&] { ref->CheckSectionID({}, 1031); })), "!pIndexDef.IsEmpty()");
}

TEST(QuerySectionReferences, ALookUpTheIndexCannotAnswerIsEmpty)
{
    QueryFixture f;
    // The definition knows T1, as the tests above show, but GetSection asks the index. The index
    // has no such section to give, and the answer is null instead of an error.
    EXPECT_TRUE(ToSectionRef(*f.context, Id(u"Titel[T1]"))->GetSection(*f.context).IsNull());
}

TEST(QueryTermUnitReferences, ToTermUnitRefTakesLiteralsAsTextOfTheType)
{
    QueryFixture f;
    const struct
    {
        ExpressionPtr operand;
        // The type asked for applies when a literal is converted. An operand that is already a
        // term reference keeps its own, so the row with "kept" stays at 3 although ttText is asked
        // for.
        KelmarDef::FieldTypeEnum type;
        std::string result; // text and type
    } cases[] = {
        {Int(-5), KelmarDef::ttInteger, "'-5' 2"},
        {Int(2147483647), KelmarDef::ttText, "'2147483647' 0"},
        {Str(u"it's"), KelmarDef::ttAlphaNum, "'it''s' 1"},
        {Str(u""), KelmarDef::ttText, "'' 0"},
        {Make<TermUnitRef>(String(u"kept"), KelmarDef::ttFloat), KelmarDef::ttText, "'kept' 3"},
        {Id(u"abc"), KelmarDef::ttText,
         "Fehler: Die Zeichenfolge kann nicht in einen Termwert umgewandelt werden."},
        {Between(), KelmarDef::ttText,
         "Fehler: Die Zeichenfolge kann nicht in einen Termwert umgewandelt werden."},
        {ExpressionPtr(), KelmarDef::ttText,
         "Fehler: Eine leere Zeichenfolge kann nicht in einen Termwert umgewandelt werden."},
    };
    for (const auto& c : cases) {
        const std::string result = Outcome([&] {
            const auto ref = ToTermUnitRef(c.operand, c.type);
            // Quoting makes an empty text visible as '' and doubles inner quotes. The empty
            // literal is a valid term; only the null operand is reported as empty.
            return Text(ref->GetText().SQuote()) + " " + std::to_string(ref->GetTermType());
        });
        EXPECT_EQ(result, c.result);
    }
}

// ---- debug forms -----------------------------------------------------------------------

TEST(QueryExpressionDebugForms, OperandsAndWrappingForms)
{
    QueryFixture f;
    const struct
    {
        ExpressionPtr node;
        // Operators write each operand on a line of its own, two blanks further in for each level,
        // and NULL for a missing one. A section reference puts the ID before the label, the
        // reverse of the query syntax, so its debug form cannot be read back as a query.
        const char* form;
    } cases[] = {
        {Make<SectionRef>(String(u"Titel[T1]")), "\"T1[Titel]\""},
        {Str(u"it's"), "'it''s'"},
        {Int(-5), "-5"},
        {Id(u"title"), "Identifier(title)"},
        {Make<TermUnitRef>(String(u"a'b"), KelmarDef::ttText), "'a''b'"},
        {Make<LogicalNot>(), "LogicalNot(\r\n  NULL\r\n)"},
        {Make<Parentheses>(Make<LogicalNot>(Str(u"x"))),
         "Parentheses(\r\n  LogicalNot(\r\n    'x'\r\n  )\r\n)"},
        {Between(Id(u"a"), Int(1)), "BetweenAnd(\r\n  Identifier(a),\r\n  1,\r\n  NULL\r\n)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(c.node->GetDbgString()), c.form);
}

} // namespace
} // namespace KelmarIdxStreamTest
