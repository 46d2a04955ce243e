/*
 * Builds condition trees by hand, without the parser, and checks what they evaluate to and how
 * they print. Small factory functions stand for the node kinds, so a test reads like the
 * expression it builds; Truth and Text evaluate a tree against a TestContext that supplies fields
 * and variables and counts field reads. The fixture holds the locale fixed, because comparisons
 * follow the user's collation. The regular expression method is also tried with changing patterns,
 * with failures and, in the last test, from several threads sharing one tree.
 */
#include "KelmarDef_TestContext.h"

#include <KelmarDef_ConditionExpressions.h>

#include <Streams_DynamicMemTypedStreams.h>

#include <kelmar/testing/PinnedLocale.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace KelmarDef::ConditionExpressions;
using KelmarDefTest::TestContext;
using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;
using KelmarTest::Wide;

namespace {

Textura::StringT<char16_t> S(const std::u16string& text)
{
    return Textura::StringT<char16_t>(text.c_str(), static_cast<int>(text.size()));
}

ExpressionPtr Lit(const std::u16string& text)
{
    return ExpressionPtr(New<StringLiteral>(S(text)));
}
ExpressionPtr Bool(bool value)
{
    return ExpressionPtr(New<BoolLiteral>(value));
}
ExpressionPtr Field(const std::u16string& path)
{
    return ExpressionPtr(New<FieldRef>(S(path)));
}
ExpressionPtr Var(const std::u16string& name)
{
    return ExpressionPtr(New<Variable>(S(name)));
}
ExpressionPtr Cmp(std::uint32_t code, const ExpressionPtr& left, const ExpressionPtr& right)
{
    return ExpressionPtr(New<Comparison>(code, left, right));
}
ExpressionPtr Paren(const ExpressionPtr& inner)
{
    return ExpressionPtr(New<Parentheses>(inner));
}
ExpressionPtr Not(const ExpressionPtr& operand)
{
    return ExpressionPtr(New<BoolNot>(operand));
}
ExpressionPtr And(const ExpressionPtr& left, const ExpressionPtr& right)
{
    return ExpressionPtr(New<BoolAnd>(left, right));
}
ExpressionPtr Or(const ExpressionPtr& left, const ExpressionPtr& right)
{
    return ExpressionPtr(New<BoolOr>(left, right));
}
ExpressionPtr Plus(const ExpressionPtr& left, const ExpressionPtr& right)
{
    return ExpressionPtr(New<Concat>(left, right));
}
// Creation by name and SetParams are separate steps; until the second one the method has no
// parameters and cannot be evaluated.
ExpressionPtr MatchRegExp(const ExpressionPtr& term, const ExpressionPtr& pattern)
{
    MethodPtr method = Method::Create(u"MatchRegExp");
    ExpressionArray params;
    params.Add(term);
    params.Add(pattern);
    method->SetParams(params);
    return ExpressionPtr(method);
}

// The type of result picks the Evaluate overload: bool here, a string in Text. start is what
// result holds beforehand, so that a test can show it has no influence.
bool Truth(const ExpressionPtr& tree, const TestContext& context, bool start = false)
{
    bool result = start;
    tree->Evaluate(context, result);
    return result;
}

std::u16string Text(const ExpressionPtr& tree, const TestContext& context)
{
    Textura::StringT<char16_t> result;
    tree->Evaluate(context, result);
    return Wide(result);
}

std::string NarrowForm(const ExpressionPtr& tree)
{
    auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
    const Holdwell::CoPtr<TextA> writer(memory);
    tree->DbgWrite(*writer);
    return KelmarTest::Narrow(memory->GetString());
}

std::u16string WideForm(const ExpressionPtr& tree)
{
    return Wide(tree->GetDbgString());
}

// A method without a name, which only a derived class can ask for.
class UnnamedMethod : public Method
{
public:
    // The empty name goes straight to the base constructor; Method::Create would refuse it earlier
    // with a different message.
    UnnamedMethod() : Method(Textura::StringT<char16_t>()) {}
    void Evaluate(const KelmarDef::EvalContextBase&, LiteralPtr&) const override {}
    int GetExpectedParamCount() const override { return 0; }
};

class ConditionExpressions : public ::testing::Test
{
protected:
    // 1033 is 0x409. As a fixture member it is in place before a test body starts and until after
    // it ends.
    KelmarTest::PinnedLocale m_Locale{1033};
};

TEST_F(ConditionExpressions, TextsReadAsTruthValuesThroughAFieldReference)
{
    // The reading is not simply empty or not: nothing and f are false, yet fx and a text of blanks
    // are true.
    const struct
    {
        const char16_t* text;
        bool value;
    } cases[] = {
        {u"", false},    {u"   ", true},      {u"0", false}, {u"12", true}, {u"Yes", true},
        {u"TRUE", true}, {u"nothing", false}, {u"f", false}, {u"fx", true}, {u"x", true},
    };
    for (const auto& c : cases) {
        TestContext context(TestContext::Table{{u"Flag", c.text}});
        EXPECT_EQ(c.value, Truth(Field(u"Flag"), context))
            << KelmarTest::Narrow(Textura::StringT<char>(S(c.text)));
        // Starting from true exposes a false case whose result was never written.
        EXPECT_EQ(c.value, Truth(Field(u"Flag"), context, true)) << "the start value does not count";
    }
}

TEST_F(ConditionExpressions, MissingFieldsAndVariables)
{
    TestContext context(TestContext::Table{{u"Answer", u"yes"}},
                        TestContext::Table{{u"ChildBlockCount", u"3"}});
    EXPECT_FALSE(Truth(Not(Field(u"Answer")), context));
    EXPECT_TRUE(Truth(Not(Field(u"Missing")), context));
    EXPECT_FALSE(Truth(Var(u"Missing"), context, true));
    // A missing variable counts as the truth value false and compares as that word. A missing
    // field, such as Title below, compares as an empty text instead.
    EXPECT_TRUE(Truth(Cmp(CMP_EQ, Var(u"Missing"), Lit(u"false")), context));
    EXPECT_TRUE(Truth(Cmp(CMP_EQ, Var(u"ChildBlockCount"), Lit(u"3")), context));
    EXPECT_TRUE(Truth(Cmp(CMP_EQ, Field(u"Title"), Lit(u"")), context));
    EXPECT_FALSE(Truth(Cmp(CMP_NE, Field(u"Title"), Lit(u"")), context));
    // Inside a concatenation a truth value turns into its word, so joining true with an empty
    // literal gives the text true.
    EXPECT_EQ(u"true", Text(Plus(Bool(true), Lit(u"")), context));
}

// A comparison's operand that is itself a truth value compares as its truth word,
// and is evaluated once.
TEST_F(ConditionExpressions, ComparisonsOfTruthValuesUseTheirWordsAndReadOnce)
{
    TestContext context(TestContext::Table{{u"A", u"x"}});
    const struct
    {
        ExpressionPtr tree;
        bool value;
        // How many field reads the evaluation may cost. In the second row A is x, which counts as
        // true; NOT makes it false, the word matches, and A was read once.
        int reads;
    } cases[] = {
        {Cmp(CMP_EQ, Cmp(CMP_EQ, Field(u"A"), Lit(u"x")), Lit(u"true")), true, 1},
        {Cmp(CMP_EQ, Lit(u"false"), Not(Field(u"A"))), true, 1},
        {Cmp(CMP_EQ, Paren(Field(u"A")), Field(u"A")), true, 2},
        {Cmp(CMP_EQ, Bool(true), Lit(u"true")), true, 0},
        {Cmp(CMP_NE, Plus(Field(u"A"), Lit(u"y")), Lit(u"xy")), false, 1},
    };
    for (const auto& c : cases) {
        // The counter runs on through all rows, so a row is judged by the difference.
        const int before = context.Reads();
        EXPECT_EQ(c.value, Truth(c.tree, context)) << NarrowForm(c.tree);
        EXPECT_EQ(c.reads, context.Reads() - before) << NarrowForm(c.tree);
    }
}

TEST_F(ConditionExpressions, ComparisonsAreTextualUnderTheUsersCollation)
{
    TestContext context;
    EXPECT_TRUE(Truth(Cmp(CMP_LT, Lit(u"abc"), Lit(u"abd")), context));
    // Digits compare as characters: 1 sorts before 9, so 10 is smaller than 9.
    EXPECT_TRUE(Truth(Cmp(CMP_LT, Lit(u"10"), Lit(u"9")), context));
    EXPECT_FALSE(Truth(Cmp(CMP_EQ, Lit(u"a"), Lit(u"A")), context));
    EXPECT_TRUE(Truth(Cmp(CMP_LT, Lit(u""), Lit(u" ")), context));

    // For each code: equal, smaller, greater left operand.
    const struct
    {
        std::uint32_t code;
        bool equal, smaller, greater;
    } codes[] = {
        {CMP_EQ, true, false, false}, {CMP_NE, false, true, true}, {CMP_LE, true, true, false},
        {CMP_LT, false, true, false}, {CMP_GE, true, false, true}, {CMP_GT, false, false, true},
    };
    for (const auto& c : codes) {
        EXPECT_EQ(c.equal, Truth(Cmp(c.code, Lit(u"m"), Lit(u"m")), context)) << c.code;
        EXPECT_EQ(c.smaller, Truth(Cmp(c.code, Lit(u"l"), Lit(u"m")), context)) << c.code;
        EXPECT_EQ(c.greater, Truth(Cmp(c.code, Lit(u"n"), Lit(u"m")), context)) << c.code;
    }
}

TEST_F(ConditionExpressions, AndAndOrEvaluateTheRightOperandOnlyWhenItDecides)
{
    TestContext context(TestContext::Table{{u"A", u"x"}});
    // Serves as a tripwire: if an operator evaluates it although the left side has decided, the
    // test fails with an exception.
    const ExpressionPtr raises = Var(u""); // an empty variable name fails when evaluated
    EXPECT_FALSE(Truth(And(Bool(false), raises), context));
    EXPECT_TRUE(Truth(Or(Bool(true), raises), context));
    EXPECT_EQ("Variable::Evaluate: Variable name is empty.",
              RaisedText([&] { Truth(And(Bool(true), raises), context); }));
    EXPECT_EQ("Variable::Evaluate: Variable name is empty.",
              RaisedText([&] { Truth(Or(Bool(false), raises), context); }));

    EXPECT_TRUE(Truth(And(Field(u"A"), Cmp(CMP_EQ, Field(u"A"), Lit(u"x"))), context));
    // The checks above read no fields, so both reads come from this one And: its left side is true
    // and the right side has to be evaluated as well.
    EXPECT_EQ(2, context.Reads());
    EXPECT_FALSE(Truth(Or(Field(u"B"), Bool(false)), context));
}

TEST_F(ConditionExpressions, EvaluatingToAText)
{
    TestContext context(TestContext::Table{{u"a", u"left"}, {u"b", u"right"}});
    EXPECT_EQ(u"leftx", Text(Plus(Field(u"a"), Lit(u"x")), context));
    // A comparison yields a truth value, and at the root nothing turns it into a word as a
    // concatenation would.
    EXPECT_EQ("Could not cast from KelmarDef::ConditionExpressions::BoolLiteral to "
              "KelmarDef::ConditionExpressions::StringLiteral",
              RaisedText([&] { Text(Cmp(CMP_EQ, Field(u"a"), Field(u"b")), context); }));
}

TEST_F(ConditionExpressions, MatchRegExpAgreesWithPythonsSearch)
{
    // Expected answers are what Python's re.search gives for the same pattern and text.
    const struct
    {
        // The pattern may match anywhere unless it is anchored: B is found in ABC, and x* matches
        // the empty stretch at the start of abc.
        const char16_t* pattern;
        const char16_t* text;
        bool matches;
    } cases[] = {
        {u"^A[0-9]+$", u"A12", true}, {u"^A[0-9]+$", u"a12", false},  {u"B", u"ABC", true},
        {u"^\\d{4}$", u"2024", true}, {u"^\\d{4}$", u"20245", false}, {u"a|b", u"xyz", false},
        {u"x*", u"abc", true},        {u"[.]", u"a.b", true},         {u"\\bend", u"the end", true},
        {u"^$", u"", true},
    };
    for (const auto& c : cases) {
        TestContext context(TestContext::Table{{u"Code", c.text}});
        EXPECT_EQ(c.matches, Truth(MatchRegExp(Field(u"Code"), Lit(c.pattern)), context))
            << KelmarTest::Narrow(Textura::StringT<char>(S(c.pattern)));
    }

    // One node serves changing patterns and texts.
    TestContext context(TestContext::Table{{u"Code", u"A12"}, {u"Pattern", u"^A"}});
    // The same node sees pattern and text change between calls, so nothing it keeps from one
    // evaluation may decide the next.
    const ExpressionPtr tree = MatchRegExp(Field(u"Code"), Field(u"Pattern"));
    EXPECT_TRUE(Truth(tree, context));
    context.Fields()[u"Pattern"] = u"^B";
    EXPECT_FALSE(Truth(tree, context));
    context.Fields()[u"Code"] = u"B7";
    EXPECT_TRUE(Truth(tree, context));

    // Any text serves as either operand, and the call answers alike wherever it stands.
    TestContext texts(TestContext::Table{{u"Code", u"A12"}}, TestContext::Table{{u"p", u"^A1"}});
    // Five ways to supply operands or to wrap the call, all true: the third, for instance,
    // searches xA12 for ^xA, and the last negates twice.
    for (const ExpressionPtr& call :
         {MatchRegExp(Paren(Field(u"Code")), Paren(Lit(u"2$"))), MatchRegExp(Field(u"Code"), Var(u"p")),
          MatchRegExp(Plus(Lit(u"x"), Field(u"Code")), Plus(Lit(u"^x"), Lit(u"A"))),
          Paren(MatchRegExp(Field(u"Code"), Lit(u"^A"))),
          Not(Not(MatchRegExp(Field(u"Code"), Lit(u"^A"))))}) {
        EXPECT_TRUE(Truth(call, texts)) << KelmarTest::Narrow(Textura::StringT<char>(call->GetDbgString()));
        EXPECT_TRUE(Truth(And(call, call), texts));
    }
}

TEST_F(ConditionExpressions, MatchRegExpTellsPatternsApartByTheirCodeUnits)
{
    // A soft hyphen is a character of the pattern, though collation ignores it.
    TestContext context(TestContext::Table{{u"Code", u"ab"}, {u"Pattern", u"^ab$"}});
    const ExpressionPtr tree = MatchRegExp(Field(u"Code"), Field(u"Pattern"));
    EXPECT_TRUE(Truth(tree, context));
    // Under collation this pattern equals the one before. If the node told patterns apart that way
    // it would go on using ^ab$, still match ab, and the next check would fail.
    context.Fields()[u"Pattern"] = u"^a\u00ADb$";
    EXPECT_FALSE(Truth(tree, context));
    context.Fields()[u"Code"] = u"a\u00ADb";
    EXPECT_TRUE(Truth(tree, context));
}

TEST_F(ConditionExpressions, MatchRegExpFailures)
{
    // The empty text is tried too: a malformed pattern must raise its error even when there is
    // nothing to search.
    for (const char16_t* code : {u"A12", u""}) {
        TestContext context(TestContext::Table{{u"Code", code}});
        const auto raise = [&] { Truth(MatchRegExp(Field(u"Code"), Lit(u"([a-z")), context); };
        EXPECT_EQ(static_cast<int>(0x800A1399), KelmarTest::RaisedCode(raise));
        EXPECT_EQ("Syntax error in regular expression", RaisedText(raise));
    }

    // Forty a's and a final b: ^(a+)+$ can never match, but the ways to split the a's among the
    // nested repeats double with each further a.
    TestContext context(TestContext::Table{{u"Code", u"x"}, {u"Long", std::u16string(40, u'a') + u"b"}});
    // A comparison as term is a truth value, and so is the unknown variable below; the method
    // takes texts alone.
    EXPECT_EQ("Expected string literals in MatchRegExp method, 1-st patameter 'term'", RaisedText([&] {
                  Truth(MatchRegExp(Cmp(CMP_EQ, Field(u"Code"), Lit(u"x")), Lit(u"y")), context);
              }));
    EXPECT_EQ("Expected string literals in MatchRegExp method, 2-nd parameter 'regexp'",
              RaisedText([&] { Truth(MatchRegExp(Field(u"Code"), Var(u"Unknown")), context); }));

    // Catastrophic backtracking ends at the match limit with an error.
    const auto info =
        KelmarTest::Raised([&] { Truth(MatchRegExp(Field(u"Long"), Lit(u"^(a+)+$")), context); });
    EXPECT_EQ(static_cast<int>(0x800A001C), KelmarTest::CodeOf(info));
}

TEST_F(ConditionExpressions, TextForms)
{
    const ExpressionPtr tree = And(Not(Paren(Cmp(CMP_EQ, Field(u"a"), Lit(u"it's")))), Field(u"b"));
    // NOT brings its own leading blank, even at the start of the text, and the quote in it's is
    // doubled.
    EXPECT_EQ(u" NOT (a eq 'it''s') AND b", WideForm(tree));
    EXPECT_EQ(" NOT (a eq 'it''s') AND b", NarrowForm(tree));

    const struct
    {
        ExpressionPtr tree;
        const char16_t* text;
    } cases[] = {
        {Lit(u"x"), u"'x'"},
        {Bool(true), u"true"},
        {Bool(false), u"false"},
        {Field(u":ROOTBLOCK:Persons[2].Name"), u":ROOTBLOCK:Persons[2].Name"},
        {Var(u"Child$Count"), u"$Child$$Count$"},
        {MatchRegExp(Field(u"Code"), Lit(u"^A,B$")), u"MatchRegExp(Code,'^A,B$')"},
        {Paren(Field(u"a")), u"(a)"},
        {Cmp(CMP_EQ, Field(u"a"), Field(u"b")), u"a eq b"},
        {Cmp(CMP_NE, Field(u"a"), Field(u"b")), u"a ne b"},
        {Cmp(CMP_LE, Field(u"a"), Field(u"b")), u"a le b"},
        {Cmp(CMP_LT, Field(u"a"), Field(u"b")), u"a lt b"},
        {Cmp(CMP_GE, Field(u"a"), Field(u"b")), u"a ge b"},
        {Cmp(CMP_GT, Field(u"a"), Field(u"b")), u"a gt b"},
        {Plus(Field(u"a"), Lit(u"b")), u"a + 'b'"},
        {Not(Field(u"a")), u" NOT a"},
        {And(Field(u"a"), Field(u"b")), u"a AND b"},
        {Or(Field(u"a"), Field(u"b")), u"a OR b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, WideForm(c.tree));
        EXPECT_EQ(KelmarTest::Narrow(Textura::StringT<char>(S(c.text))), NarrowForm(c.tree));
    }
    // One byte for the umlaut; UTF-8 would need two.
    EXPECT_EQ("'\xE4'", NarrowForm(Lit(u"\u00E4"))) << "narrow text is the ANSI code page";
}

TEST_F(ConditionExpressions, RepetitionIndexesInFieldReferences)
{
    const ExpressionPtr field = Field(u"Persons.Name");
    // The index goes behind the group name. A later call replaces it, and 0 takes it out.
    field->AddIndexToRepeatedGroupField(2);
    EXPECT_EQ(u"Persons[2].Name", WideForm(field));
    field->AddIndexToRepeatedGroupField(3);
    EXPECT_EQ(u"Persons[3].Name", WideForm(field));
    field->AddIndexToRepeatedGroupField(0);
    EXPECT_EQ(u"Persons.Name", WideForm(field));

    const ExpressionPtr root = Cmp(CMP_EQ, Field(u"Persons.Name"), Lit(u"x"));
    // On a comparison the call does not reach the fields below it; it has to be made on the field
    // reference itself.
    root->AddIndexToRepeatedGroupField(2);
    EXPECT_EQ(u"Persons.Name eq 'x'", WideForm(root));
}

TEST_F(ConditionExpressions, FailureMessages)
{
    TestContext context;
    EXPECT_EQ("Method 'Match' is unsupported", RaisedText([] { Method::Create(u"Match"); }));
    EXPECT_EQ("Method 'matchregexp' is unsupported", RaisedText([] { Method::Create(u"matchregexp"); }));
    EXPECT_EQ("Method '' is unsupported", RaisedText([] { Method::Create(u""); }));
    EXPECT_EQ("Method::Method: Method name is empty.", RaisedText([] { UnnamedMethod probe; }));
    // One parameter is refused by SetParams already. A method that never got any is caught later,
    // at evaluation, as the last check here shows.
    EXPECT_EQ("Method 'MatchRegExp' parameters error. Expected 2 parameter(s), got 1.", RaisedText([] {
                  ExpressionArray one;
                  one.Add(Lit(u"x"));
                  Method::Create(u"MatchRegExp")->SetParams(one);
              }));
    EXPECT_EQ("!m_strTagIDPath.IsEmpty()", AssertedCondition(RaisedText([] { Field(u""); })));
    EXPECT_EQ("!pExpression.IsEmpty()", AssertedCondition(RaisedText([] { Paren(ExpressionPtr()); })));
    // With true on the left, And needs its right operand, which was not given.
    EXPECT_EQ("!m_pRightExpr.IsEmpty()", AssertedCondition(RaisedText([&] {
                  Truth(ExpressionPtr(New<BoolAnd>(Bool(true))), context);
              })));
    // Without parentheses this would print as 'a' eq 'b' + 'c', which reads as a comparison with a
    // concatenation on its right, so writing it is refused.
    EXPECT_EQ("m_pLeftExpr->GetPriority() >= PRIORITY_CONCAT", AssertedCondition(RaisedText([&] {
                  WideForm(Plus(Cmp(CMP_EQ, Lit(u"a"), Lit(u"b")), Lit(u"c")));
              })));
    // The same rule at evaluation: NOT binds tighter than AND, so an And under it needs
    // parentheses.
    EXPECT_EQ("m_pExpr->GetPriority() >= PRIORITY_BOOL_NOT",
              AssertedCondition(RaisedText([&] { Truth(Not(And(Bool(true), Bool(true))), context); })));
    EXPECT_EQ("m_Params.Count() == 2", AssertedCondition(RaisedText([&] {
                  Truth(ExpressionPtr(Method::Create(u"MatchRegExp")), context);
              })));
}

TEST_F(ConditionExpressions, KindsAndCompleteness)
{
    // Nodes can be created with operands still open; IsComplete tells whether one is missing.
    EXPECT_FALSE(ExpressionPtr(New<BoolOr>(Field(u"a")))->IsComplete());
    EXPECT_TRUE(Or(Field(u"a"), Field(u"b"))->IsComplete());
    EXPECT_FALSE(ExpressionPtr(New<BoolNot>())->IsComplete());
    EXPECT_EQ(900, Paren(Field(u"a"))->GetPriority());
    EXPECT_TRUE(Paren(Field(u"a"))->IsTerm());
    EXPECT_TRUE(Var(u"v")->IsVariable());
    EXPECT_TRUE(Lit(u"v")->IsLiteral());
    EXPECT_FALSE(Field(u"v")->IsLiteral());
    EXPECT_EQ(650, Not(Field(u"a"))->GetPriority());
}

// Concurrency: one shared tree, many threads, each against its own context.
TEST_F(ConditionExpressions, ConcurrencySharedTreeWithMatchRegExp)
{
    const ExpressionPtr tree =
        Or(And(MatchRegExp(Field(u"Code"), Field(u"Pattern")), Cmp(CMP_NE, Field(u"Code"), Lit(u"A0"))),
           Cmp(CMP_EQ, Field(u"Code"), Lit(u"Z")));
    const int kThreads = 8;
    // Filled completely before a thread starts: growing the vector later could move the contexts
    // the threads are using.
    std::vector<TestContext> contexts;
    std::vector<bool> alone;
    for (int t = 0; t < kThreads; ++t) {
        // Codes are A0, B1, B2, A3, B4, B5, A6, B7 and the patterns alternate, so both answers
        // occur: thread 6 matches with A6 and gets true, while thread 0 matches too but fails the
        // comparison with A0.
        const std::u16string code = (t % 3 == 0 ? u"A" : u"B") + std::u16string(1, char16_t(u'0' + t));
        const std::u16string pattern = t % 2 == 0 ? u"^A[0-9]$" : u"^B";
        contexts.emplace_back(TestContext::Table{{u"Code", code}, {u"Pattern", pattern}});
        alone.push_back(Truth(tree, contexts.back()));
    }
    // Each thread writes its own element, so no lock is needed. That relies on int elements:
    // vector<bool> may pack several flags into one word, and neighbouring writes would collide.
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
                if (Truth(tree, contexts[t]) != alone[t])
                    ++wrong[t];
        });
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(0, wrong[t]) << "thread " << t;
}

} // namespace
