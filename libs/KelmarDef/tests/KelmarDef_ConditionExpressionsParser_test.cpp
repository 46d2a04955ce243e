/*
 * Feeds condition texts to the parser and checks the resulting trees, or the messages raised for
 * texts it refuses. Parse is the common path; Outcome turns its tree or exception into one string,
 * and Shape writes the nesting that the text form hides. Field names are checked against a small
 * lookup, or not at all when the parser gets an empty one. The last part builds random trees,
 * writes them as text and parses that text again to see that both directions agree.
 */
#include <KelmarDef_ConditionExpressionsParser.h>
#include <KelmarDef_Segment.h>

#include <Streams_MemTypedStreams.h>

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

using namespace KelmarDef::ConditionExpressions;
using KelmarTest::Wide;

namespace {

Textura::StringT<char16_t> S(const std::u16string& text)
{
    return Textura::StringT<char16_t>(text.c_str(), static_cast<int>(text.size()));
}

// The fields of the test segment.
Parser::FieldLookup SegmentLookup()
{
    return [](const Textura::StringT<char16_t>& path) {
        // E and der are here for texts in which a keyword is cut out of a longer word: NOTE reads
        // as NOT E, and order after an operand as OR der. The set is built once, on the first
        // lookup.
        static const std::set<std::u16string> names{u"Status", u"Title", u"Code", u"Order", u"E",
                                                    u"a",      u"b",     u"c",    u"d",     u"der"};
        return names.count(Wide(path)) > 0;
    };
}

// Without a segment the lookup is an empty function and field names go unchecked, so NoSuchField
// parses. The tree pointer stays null when the text is empty.
ExpressionPtr Parse(const std::u16string& text, bool segment)
{
    ExpressionPtr tree;
    Parser parser(segment ? SegmentLookup() : Parser::FieldLookup());
    parser.Run(S(text), tree);
    return tree;
}

// The text form of the parsed tree, "<none>" for no tree, or the message raised.
std::string Outcome(const std::u16string& text, bool segment)
{
    // InformativeException is the one kind turned into text; another kind would leave this
    // function and fail the test. The leading mark keeps a message from being mistaken for a tree.
    try {
        const ExpressionPtr tree = Parse(text, segment);
        return tree.IsNull() ? "<none>" : KelmarTest::Narrow(Textura::StringT<char>(tree->GetDbgString()));
    } catch (const Faulter::InformativeException& e) {
        return std::string("! ") + e.what();
    }
}

// The tree's shape: operators as functions of their operands.
std::string Shape(const ExpressionPtr& node)
{
    const Expression* e = node.Get();
    if (auto* f = dynamic_cast<const FieldRef*>(e))
        return KelmarTest::Narrow(Textura::StringT<char>(f->GetTagIDPath()));
    if (auto* n = dynamic_cast<const BoolNot*>(e))
        return "not(" + Shape(n->GetExpr()) + ")";
    if (auto* p = dynamic_cast<const Parentheses*>(e))
        return "(" + Shape(p->GetExpression()) + ")";
    if (auto* b = dynamic_cast<const BinaryExpression*>(e)) {
        // + stays for a binary node that none of the casts below matches, which is Concat in these
        // tests. Comparisons carry their code: cmp1 is eq, cmp2 ne, cmp3 le, cmp4 lt, cmp5 ge and
        // cmp6 gt.
        std::string name = "+";
        if (auto* c = dynamic_cast<const Comparison*>(e))
            name = "cmp" + std::to_string(c->GetCode());
        else if (dynamic_cast<const BoolAnd*>(e))
            name = "and";
        else if (dynamic_cast<const BoolOr*>(e))
            name = "or";
        return name + "(" + Shape(b->GetLeft()) + "," + Shape(b->GetRight()) + ")";
    }
    // Literals, variables and methods are not taken apart.
    return KelmarTest::Narrow(Textura::StringT<char>(node->GetDbgString()));
}

TEST(ConditionParser, CasesWithTheirTreesOrMessages)
{
    // Operator words such as EQ match in any case, but MatchRegExp and the block names do not.
    // Blanks matter around +, since a+b is one field name while a + b is a concatenation. An empty
    // text gives no tree, yet a text of blanks is an error. A keyword needs no blank after it,
    // which is why Title eq Order fails: Order is read as OR, and eq has no right operand. At the
    // start of the text Order is still a field.
    const struct
    {
        const char16_t* text;
        bool segment;
        const char* outcome;
    } cases[] = {
        {u"", true, "<none>"},
        {u"   ", false, "! Expression expected"},
        {u"Status EQ 'x'", true, "Status eq 'x'"},
        {u"Status eq 'x'", true, "Status eq 'x'"},
        {u"Status Eq'x'", true, "Status eq 'x'"},
        {u"a+b", false, "a+b"},
        {u"a + b", true, "a + b"},
        {u"'a'+'b'", true, "'a' + 'b'"},
        {u"NOTE eq 'x'", true, " NOT E eq 'x'"},
        {u"Order eq 'x'", true, "Order eq 'x'"},
        {u"Title eq Order", true, "! Expression is not complete."},
        {u"NOT order", true, "! Expression is not complete."},
        {u"a order", true, "a OR der"},
        {u"a b", true, "! Operator expected"},
        {u"a NOT b", true, "! Operator expected"},
        {u"a eq NOT b", true, "! Expression is not complete."},
        {u"(a eq 'x'))", true, "! Unexpected closing parenthesis"},
        {u"(a eq 'x'", true, "! Closing parenthesis expected"},
        {u"()", true, "! Field reference expected"},
        {u"( )", true, "! Field reference expected"},
        {u"(  ", true, "! Expression expected"},
        {u"'it''s'", true, "'it''s'"},
        {u"''", true, "''"},
        {u"'abc", true, "! Literal expected"},
        {u"$x$$y$", true, "$x$$y$"},
        {u"$x", true, "! Variable expected"},
        {u"MatchRegExp(Code,'^A')", true, "MatchRegExp(Code,'^A')"},
        {u"MatchRegExp(Code ,'^A')", true, "! Comma expected"},
        {u"MatchRegExp( Code, '^A')", true, "MatchRegExp(Code,'^A')"},
        {u"MatchRegExp(Code)", true,
         "! Method 'MatchRegExp' parameters error. Expected 2 parameter(s), got 1."},
        {u"MatchRegExp(Code,", true, "! Closing parenthesis expected"},
        {u"MatchRegExp(Code,)", true, "! Field reference expected"},
        {u"matchregexp(Code,'x')", false, "! Operator expected"},
        {u"matchregexp(Code,'x')", true, "! Field definition 'matchregexp' not found"},
        {u"MatchRegExp eq 'x'", true, "! Opening parenthesis expected"},
        {u":ROOTBLOCK:Title", true, ":ROOTBLOCK:Title"},
        {u":ROOTBLOCK:.Title", true, ":ROOTBLOCK:.Title"},
        {u":PARENTBLOCK::PARENTBLOCK:Title", true, ":PARENTBLOCK::PARENTBLOCK:Title"},
        {u"Title:ROOTBLOCK:", true, "! Unexpected expression in statement: Title:ROOTBLOCK:"},
        {u":ROOTBLOCK", true, "! Unclosed field value in statement: :ROOTBLOCK"},
        {u":rootblock:Title", true, "! Invalid Block path in statement: :rootblock:Title"},
        {u"NoSuchField", true, "! Field definition 'NoSuchField' not found"},
        {u"NoSuchField", false, "NoSuchField"},
        {u"a | b", true, "! Field reference expected"},
        {u"a & b", true, "! Field reference expected"},
        // Texts that end in an open operand.
        {u"a eq", true, "! Expression is not complete."},
        {u"a and", true, "! Expression is not complete."},
        {u"NOT", true, "! Expression is not complete."},
        {u"a and eq b", true, "! Expression is not complete."},
        {u"(a and) or b", true, "! Expression is not complete."},
        {u"MatchRegExp((a eq),'x')", true, "! Expression is not complete."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.outcome, Outcome(c.text, c.segment))
            << KelmarTest::Narrow(Textura::StringT<char>(S(c.text)));
}

TEST(ConditionParser, BindingByPriority)
{
    // From tightest to loosest the operators are +, comparison, NOT, AND, OR. So NOT a eq b
    // negates the whole comparison, while NOT a and b negates a alone.
    const struct
    {
        const char16_t* text;
        const char* shape;
    } cases[] = {
        {u"a + b eq c", "cmp1(+(a,b),c)"},
        {u"a eq b + c", "cmp1(a,+(b,c))"},
        {u"a eq b and c", "and(cmp1(a,b),c)"},
        {u"NOT a eq b", "not(cmp1(a,b))"},
        {u"NOT a and b", "and(not(a),b)"},
        {u"a or b and c or d", "or(a,or(and(b,c),d))"},
        {u"a and b and c", "and(a,and(b,c))"},
        {u"a eq b eq c", "cmp1(a,cmp1(b,c))"},
        // Below the root an operator of the same priority takes the finished operand
        // on its left, so longer chains group to the right at the root only.
        {u"a and b and c and d", "and(a,and(and(b,c),d))"},
        {u"a ne b lt c le d gt a ge b", "cmp2(a,cmp5(cmp6(cmp3(cmp4(b,c),d),a),b))"},
        {u"(a or b) and NOT NOT c", "and((or(a,b)),not(not(c)))"},
    };
    // The text form would not do here: a and b and c prints alike for either grouping.
    for (const auto& c : cases)
        EXPECT_EQ(c.shape, Shape(Parse(c.text, true)))
            << KelmarTest::Narrow(Textura::StringT<char>(S(c.text)));
}

TEST(ConditionParser, ChecksFieldReferencesAgainstASegment)
{
    const KelmarDef::SegmentPtr segment = KelmarDef::CreateSegment(false);
    segment->SetID(S(u"Series"));
    ExpressionPtr tree;
    // Braces, because with parentheses this line would declare a function. The segment has no
    // fields, so Title is unknown to it.
    Parser parser{Holdwell::CoPtrC<KelmarDef::ISegment>(segment)};
    EXPECT_EQ("Field definition 'Title' not found",
              KelmarTest::RaisedText([&] { parser.Run(S(u"Title eq 'x'"), tree); }));
    // The parser can be used again after a failed run. Literals and variables are not looked up in
    // the segment, so this text passes.
    parser.Run(S(u"'a' eq $x$"), tree);
    EXPECT_EQ(u"'a' eq $x$", Wide(tree->GetDbgString()));
}

TEST(ConditionParser, ReadsFromAStream)
{
    const std::u16string text = u"Title ne '' AND $ChildBlockCount$ gt '0'";
    auto stream = Streams::MemTextReadStreamT<char16_t>::Create(text.c_str(), text.c_str() + text.size());
    ExpressionPtr tree;
    Parser(SegmentLookup()).Run(Holdwell::CoPtr<Streams::TextReadStreamT<char16_t>>(stream), tree);
    EXPECT_EQ(u"Title ne '' AND $ChildBlockCount$ gt '0'", Wide(tree->GetDbgString()));
}

TEST(ConditionParser, NestingIsBounded)
{
    // One more than allowed, that is 257. The same count bounds nested parentheses, repeated NOT
    // and a flat chain of and, which becomes a nested tree as well.
    const int n = kMaxExpressionDepth + 1;
    std::u16string parens = std::u16string(n, u'(') + u"a" + std::u16string(n, u')');
    std::u16string nots;
    for (int i = 0; i < n; ++i)
        nots += u"NOT ";
    nots += u"a";
    std::u16string chain = u"a";
    for (int i = 0; i < n; ++i)
        chain += u" and a";
    for (const std::u16string& text : {parens, nots, chain}) {
        const std::string outcome = Outcome(text, true);
        // The position is left out of the comparison, so the message is checked in two pieces
        // around it.
        EXPECT_EQ(0u, outcome.find("! The expression is nested too deeply at position ")) << outcome;
        EXPECT_NE(std::string::npos, outcome.find("(more than 256 operators, parentheses and methods)."))
            << outcome;
    }
    // Just below the limit everything still reads.
    std::u16string fits = u"a";
    // Exactly 256 operators, the limit itself.
    for (int i = 0; i < kMaxExpressionDepth; ++i)
        fits += u" or a";
    EXPECT_FALSE(Parse(fits, true).IsNull());
}

// Random trees that keep the priority invariants (no truth literals, no field name
// that a keyword test would cut, terms only as parameters).
class TreeMaker
{
public:
    // mt19937 gives the same numbers for the same seed. Which operand of a node draws first is up
    // to the compiler, however, so the trees can differ between compilers.
    explicit TreeMaker(unsigned seed) : m_Random(seed) {}

    // priority is the loosest binding the place allows. A kind that binds too loosely falls
    // through to the next tighter one: with PRIORITY_COMPARISON, choice 1 skips OR, AND and NOT
    // and yields a comparison. Depth drops by one per level, and at zero a term ends the branch.
    ExpressionPtr Make(int priority, int depth)
    {
        const int choice = depth <= 0 ? 0 : static_cast<int>(m_Random() % 6);
        switch (choice) {
        case 1:
            if (priority <= PRIORITY_BOOL_OR)
                return ExpressionPtr(
                    New<BoolOr>(Make(PRIORITY_BOOL_OR, depth - 1), Make(PRIORITY_BOOL_OR, depth - 1)));
            [[fallthrough]];
        case 2:
            if (priority <= PRIORITY_BOOL_AND)
                return ExpressionPtr(
                    New<BoolAnd>(Make(PRIORITY_BOOL_AND, depth - 1), Make(PRIORITY_BOOL_AND, depth - 1)));
            [[fallthrough]];
        case 3:
            if (priority <= PRIORITY_BOOL_NOT)
                return ExpressionPtr(New<BoolNot>(Make(PRIORITY_BOOL_NOT, depth - 1)));
            [[fallthrough]];
        case 4:
            if (priority <= PRIORITY_COMPARISON)
                return ExpressionPtr(New<Comparison>(1 + m_Random() % 6, Make(PRIORITY_COMPARISON, depth - 1),
                                                     Make(PRIORITY_COMPARISON, depth - 1)));
            [[fallthrough]];
        case 5:
            if (priority <= PRIORITY_CONCAT)
                return ExpressionPtr(
                    New<Concat>(Make(PRIORITY_CONCAT, depth - 1), Make(PRIORITY_CONCAT, depth - 1)));
            [[fallthrough]];
        default:
            return Term(depth);
        }
    }

private:
    ExpressionPtr Term(int depth)
    {
        static const char16_t* const kFields[] = {u"Title", u"Code", u"Persons[2].Name", u":ROOTBLOCK:Title",
                                                  u"x1"};
        // Quotes, a comma with a parenthesis, a dollar sign and operator words: inside a literal
        // none of them may end it or be read as syntax.
        static const char16_t* const kTexts[] = {u"", u"it's", u"a,b)", u"$", u"''", u" NOT eq "};
        // At depth 0 only the three leaf kinds are drawn, so the recursion ends.
        switch (depth > 0 ? m_Random() % 5 : m_Random() % 3) {
        case 0:
            return ExpressionPtr(New<FieldRef>(S(kFields[m_Random() % 5])));
        case 1:
            return ExpressionPtr(New<StringLiteral>(S(kTexts[m_Random() % 6])));
        case 2:
            // A dollar sign inside the name has to be doubled in the text, giving $Child$$Count$.
            return ExpressionPtr(New<Variable>(S(m_Random() % 2 ? u"Child$Count" : u"x")));
        case 3:
            // Parentheses are a term themselves, so any priority is allowed again inside.
            return ExpressionPtr(New<Parentheses>(Make(PRIORITY_BOOL_OR, depth - 1)));
        default: {
            MethodPtr method = Method::Create(u"MatchRegExp");
            ExpressionArray params;
            params.Add(Term(depth - 1));
            params.Add(Term(depth - 1));
            method->SetParams(params);
            return ExpressionPtr(method);
        }
        }
    }

    std::mt19937 m_Random;
};

TEST(ConditionParser, TextFormsReadBack)
{
    // The first form may differ from the input (a order becomes a OR der), so the two forms are
    // compared with each other, not with the input.
    const char16_t* accepted[] = {
        u"Status eq 'x'",     u"a+b",
        u"'a'+'b'",           u"NOTE eq 'x'",
        u"a order",           u"$x$$y$",
        u"'it''s'",           u"MatchRegExp( Code, '^A')",
        u":ROOTBLOCK:.Title", u"a or b and c or d",
        u"NOT a eq b",        u"(a or b) and NOT NOT c",
        u"Order eq 'x'",
    };
    for (const char16_t* text : accepted) {
        const Textura::StringT<char16_t> form = Parse(text, false)->GetDbgString();
        EXPECT_EQ(Wide(form), Wide(Parse(Wide(form), false)->GetDbgString()));
    }
    TreeMaker maker(20261218);
    for (int i = 0; i < 300; ++i) {
        const ExpressionPtr tree = maker.Make(PRIORITY_BOOL_OR, 1 + i % 5);
        const std::u16string form = Wide(tree->GetDbgString());
        std::string outcome;
        ExpressionPtr again;
        // A tree that fails to parse back is reported with its text, and the loop goes on to the
        // next.
        try {
            again = Parse(form, false);
        } catch (const Faulter::InformativeException& e) {
            ADD_FAILURE() << e.what() << " for " << KelmarTest::Narrow(Textura::StringT<char>(S(form)));
            continue;
        }
        // Texts are compared, not shapes: a chain may be grouped differently on reading back and
        // still print the same.
        EXPECT_EQ(form, Wide(again->GetDbgString()));
    }
}

} // namespace
