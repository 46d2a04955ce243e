/*
 * Tests expression trees from building to compiled date range. Small helpers create nodes, Tree
 * joins them through AppendRight, and Compiled runs Precompile and then Compile and turns the
 * outcome into text. Most tests are tables that pair a tree or literal with the expected debug
 * text, range or error message. Some call Compile directly to show what a node does when
 * Precompile has not rewritten or removed it first.
 */
#include "KelmarLtm_TestSupport.h"

#include <KelmarLtm_Expressions.h>

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

using namespace KelmarLtmTest;
using namespace KelmarLtm;

ExpressionPtr Lit(const char16_t* text)
{
    return NewExpression<Literal>(Textura::StringT<char16_t>(text));
}
// The modifier starts without an operand; the node appended next fills it, and until then it
// prints NULL.
ExpressionPtr Mod(ModificationTypeEnum type)
{
    return NewExpression<Modification>(type);
}
ExpressionPtr Dash()
{
    return NewExpression<KelmarLtm::Interval>();
}
ExpressionPtr Comma()
{
    return NewExpression<Group>();
}
// The number before the fraction and the range after it are attached later by Tree.
ExpressionPtr PartOf(PartTypeEnum type)
{
    return NewExpression<KelmarLtm::Part>(type);
}
ExpressionPtr Par(const ExpressionPtr& inner)
{
    return NewExpression<Parentheses>(inner);
}
ExpressionPtr Brk(const ExpressionPtr& inner)
{
    return NewExpression<Brackets>(inner);
}

// The nodes handed to AppendRight one after the other, as the parser does.
ExpressionPtr Tree(std::initializer_list<ExpressionPtr> nodes)
{
    // AppendRight returns the new root, which need not be the node it was called on. For 1950,
    // dash, 1960 the literal is the root first and the interval takes over, so dropping the result
    // would lose the tree.
    ExpressionPtr root;
    for (const ExpressionPtr& node : nodes)
        root = root ? root->AppendRight(node) : node;
    return root;
}

std::u16string Dbg(const ExpressionPtr& node)
{
    // Gives null nodes a text of their own, so that a missing operand shows up as a failed
    // comparison and not as a crash.
    return node ? Wide(node->GetDbgString()) : u"<none>";
}

// The precompiled tree compiled: the range shown, "nothing" when the tree vanished.
std::string Compiled(ExpressionPtr root, unsigned long language = 9)
{
    // Null means that the expression stands for no date at all. That is reported as "nothing",
    // which differs from "empty", the text for a tree that compiles to an empty range.
    root = root->Precompile(0);
    if (!root)
        return "nothing";
    CompilationContext context;
    context.SetLanguage(language);
    return Show(root->Compile(context));
}

TEST(ExpressionTree, WorkedShapesAsDebugText)
{
    // These trees are printed as built, without Precompile, so parentheses and brackets are still
    // in them. Adjacent literals join into a Concat nested to the right, a literal before brackets
    // becomes a Multiply, and parentheses beside a literal make a Group. A dash binds tighter than
    // a comma, and a modifier tighter than a dash.
    const struct
    {
        ExpressionPtr tree;
        const char16_t* text;
    } cases[] = {
        {Tree({Mod(mtAbout), Lit(u"1950")}), u"Modification(um, '1950')"},
        {Par(Lit(u"1950")), u"Parenth('1950')"},
        {NewExpression<Brackets>(), u"Brackets(NULL)"},
        {Tree({Lit(u"1950"), Dash(), Lit(u"1960")}), u"Interval(\r\n  '1950'\r\n  -\r\n  '1960'\r\n)"},
        {Tree({Lit(u"1950"), Comma(), Lit(u"1960"), Dash(), Lit(u"1970")}),
         u"Group('1950', Interval(\r\n  '1960'\r\n  -\r\n  '1970'\r\n))"},
        {Tree({Mod(mtAbout), Lit(u"1950"), Dash(), Lit(u"1960")}),
         u"Interval(\r\n  Modification(um, '1950')\r\n  -\r\n  '1960'\r\n)"},
        {Tree({Mod(mtAbout), Par(Tree({Lit(u"1950"), Dash(), Lit(u"1960")}))}),
         u"Modification(um, Parenth(Interval(\r\n  '1950'\r\n  -\r\n  '1960'\r\n)))"},
        {Tree({Lit(u"1950"), Lit(u"um")}), u"Concat('1950', 'um')"},
        {Tree({Lit(u"1950"), Par(Lit(u"1955"))}), u"Group('1950', '1955')"},
        {Tree({Par(Lit(u"1950")), Lit(u"1955")}), u"Group(\r\n  Parenth('1950'), \r\n  '1955'\r\n)"},
        {Tree({Lit(u"12."), Lit(u"5."), Lit(u"1950")}), u"Concat('12.', Concat('5.', '1950'))"},
        {Tree({Lit(u"2"), Brk(Lit(u"1950"))}), u"Multiply('2', Brackets('1950'))"},
        {Tree({Lit(u"1950"), Mod(mtAbout), Lit(u"1960")}), u"Modification(um, Concat('1950', '1960'))"},
        {Tree({Lit(u"1950"), Dash(), Lit(u"1960"), Lit(u"1970")}),
         u"Interval(\r\n  '1950'\r\n  -\r\n  Concat('1960', '1970')\r\n)"},
        {Tree({Lit(u"1950"), Dash(), Mod(mtAbout), Lit(u"1960")}),
         u"Interval(\r\n  '1950'\r\n  -\r\n  Modification(um, '1960')\r\n)"},
        {Tree({Par(Lit(u"1950")), Par(Lit(u"1960"))}),
         u"Group(\r\n  Parenth('1950'), \r\n  Parenth('1960')\r\n)"},
        {Tree({Brk(Lit(u"1950")), Brk(Lit(u"1960"))}), u"Multiply(Brackets('1950'), Brackets('1960'))"},
        {Tree({Lit(u"1."), PartOf(ptHalf), Lit(u"1950")}), u"Part('1.', H\u00E4lfte, '1950')"},
        {NewExpression<KelmarLtm::Part>(PartTypeEnum(-1)), u"Part(NULL)"},
        {Tree({Lit(u"1950"), Dash()}), u"Interval(\r\n  '1950'\r\n  -\r\n  NULL\r\n)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, Dbg(c.tree));
}

TEST(ExpressionTree, AClonesSharesItsOperandsButNotItsPointers)
{
    // Cloning copies the node but not its operands, so both intervals point to the same literals
    // until one is given a new operand.
    const ExpressionPtr original = Tree({Lit(u"1950"), Dash(), Lit(u"1960")});
    const ExpressionPtr clone = original->Clone();
    auto& copy = static_cast<KelmarLtm::Interval&>(*clone);
    auto& source = static_cast<KelmarLtm::Interval&>(*original);
    EXPECT_TRUE(copy.GetLeft() == source.GetLeft());
    EXPECT_TRUE(copy.GetRight() == source.GetRight());
    // Replaces the pointer in the copy alone; had it changed the shared literal, the source would
    // show 1940 as well.
    copy.SetLeft(Lit(u"1940"));
    EXPECT_EQ(u"'1950'", Dbg(source.GetLeft()));
    EXPECT_EQ(u"'1940'", Dbg(copy.GetLeft()));
    EXPECT_TRUE(copy.GetRight() == source.GetRight());
    // A modifier that has no operand yet can be cloned too.
    EXPECT_EQ(u"Modification(vor, NULL)", Dbg(Mod(mtBefore)->Clone()));
}

TEST(ExpressionTree, AttachErrors)
{
    // This error and the next are raised while the tree is being built: an operator arrives
    // although the one before it still lacks its right operand.
    EXPECT_EQ("'- (Interval)' expression is not complete.", RaisedText([] {
                  Tree({Lit(u"1950"), Dash(), Comma()});
              }));
    EXPECT_EQ("'Modification' expression is not complete.", RaisedText([] { Tree({Mod(mtAbout), Dash()}); }));
    // Two literals join without complaint; the missing operator is noticed only when the tree is
    // processed further.
    EXPECT_EQ("Operator expected between date values", RaisedText([] {
                  Compiled(Tree({Lit(u"1950"), Lit(u"1960")}));
              }));
    // Only a term that meets neither an operator nor brackets says so.
    EXPECT_EQ("Operator expected",
              RaisedText([] { NewExpression<Literal>(u"x")->Term::AppendRight(Lit(u"y")); }));
}

// Covers what a single literal can hold, from whole years to phrases that mean "no date".
TEST(ExpressionLiteral, CompilesYearsMonthsDaysAndCenturies)
{
    // A century includes both round years: the 19th is 1800-01-01..1900-12-31. The word Mai needs
    // language 1031, while Sept. is read under all three languages used here. Jh is matched in any
    // case and without its full stop, and what follows it is reported as unrecognized. The no-date
    // phrases vanish, but a missing full stop, as in "o. D", makes them an error.
    const struct
    {
        unsigned long language;
        const char16_t* text;
        const char* expected;
    } cases[] = {
        {9, u"1950", "1950-01-01..1950-12-31"},
        {9, u"5. 1950", "1950-05-01..1950-05-31"},
        {9, u"12. 5. 1950", "1950-05-12..1950-05-12"},
        {9, u"12. 1950", "1950-12-01..1950-12-31"},
        {9, u"2. 1950", "1950-02-01..1950-02-28"},
        {9, u"2. 1952", "1952-02-01..1952-02-29"},
        {1031, u"Mai 1950", "1950-05-01..1950-05-31"},
        {1031, u"12. Mai 1950", "1950-05-12..1950-05-12"},
        {9, u"Mai 1950", "Date is expected"},
        {9, u"Sept. 1950", "1950-09-01..1950-09-30"},
        {1031, u"Sept. 1950", "1950-09-01..1950-09-30"},
        {1033, u"Sept. 1950", "1950-09-01..1950-09-30"},
        {9, u"19. Jh.", "1800-01-01..1900-12-31"},
        {9, u"19 Jh", "1800-01-01..1900-12-31"},
        {9, u"19.Jh.", "1800-01-01..1900-12-31"},
        {9, u"19. JH", "1800-01-01..1900-12-31"},
        {9, u"19. Jhdt.", "Unrecognized input: 'dt.'"},
        {9, u"1950 xyz", "Unrecognized input: 'xyz'"},
        {9, u"xyz", "Date is expected"},
        {9, u"1950 1960", "Operator expected between date values"},
        {9, u"o. D.", "nothing"},
        {9, u"O. D.", "nothing"},
        {9, u"ohne Jahr", "nothing"},
        {9, u"KEINE ANGABE", "nothing"},
        {9, u"o. D", "Date is expected"},
        {9, u"   ", "empty"},
        // Decimal digits only: neither octal nor hexadecimal centuries.
        {9, u"010. Jh.", "0900-01-01..1000-12-31"},
        {9, u"99999999. Jh.", "Invalid date format"},
        {9, u"2147483647", "Invalid date format"},
    };
    for (const auto& c : cases) {
        // Holds either the range or the error message, so one column of the table can express both
        // outcomes.
        std::string result;
        try {
            // Other exception types are not caught and fail the test, so an expected message also
            // proves the type.
            result = Compiled(Lit(c.text), c.language);
        } catch (const Faulter::InformativeException& e) {
            result = e.what();
        }
        EXPECT_EQ(c.expected, result) << Narrow(Textura::StringT<char>(Textura::StringT<char16_t>(c.text)));
    }
    // Just the rest from the x on is looked for: the leading 0 was read as a number and
    // hexadecimal notation was not accepted.
    const std::string hex = RaisedText([] { Compiled(Lit(u"0x13. Jh.")); });
    EXPECT_NE(std::string::npos, hex.find("'x13. Jh.'")) << hex;
    // Words joined by concatenation.
    EXPECT_EQ("nothing", Compiled(Tree({Lit(u"o."), Lit(u"D.")})));
    // Split over three nodes, the date gives the same day as the single literal in the table
    // above.
    EXPECT_EQ("1950-05-12..1950-05-12", Compiled(Tree({Lit(u"12."), Lit(u"5."), Lit(u"1950")})));
}

TEST(ExpressionPrecompile, RemovesBracketsAndDistributesModifiers)
{
    // Builds a new tree on each call, because Precompile may rewrite the nodes it is given.
    const auto span = [] { return Tree({Lit(u"1950"), Dash(), Lit(u"1960")}); };
    // The middle of 1950 starts 728 / 5 + 1 = 146 days after 1 January, on 27 May; the middle of
    // 1960 ends 1095 / 5 = 219 days after it, on 7 August. The result runs from the first start to
    // the second end.
    EXPECT_EQ("1950-05-27..1960-08-07", Compiled(Tree({Mod(mtMiddle), Par(span())}))); // per end
    // Brackets distribute the modifier in the same way as if it had been written before both
    // years.
    EXPECT_EQ(Compiled(Tree({Mod(mtMiddle), Lit(u"1950"), Dash(), Mod(mtMiddle), Lit(u"1960")})),
              Compiled(Tree({Mod(mtMiddle), Brk(span())})));

    ExpressionPtr middle = Tree({Mod(mtMiddle), Par(span())})->Precompile(0);
    EXPECT_EQ(u"Interval(\r\n  Modification(Mitte, '1950')\r\n  -\r\n  Modification(Mitte, '1960')\r\n)",
              Dbg(middle));

    // Parentheses around a span disappear when the span is a member of a list.
    EXPECT_EQ("{1950-01-01..1960-12-31, 1970-01-01..1970-12-31}",
              Compiled(Tree({Par(span()), Comma(), Lit(u"1970")})));
    // A list in parentheses is not spread over the dash, unlike the bare group used as a bound
    // below.
    EXPECT_EQ("Could not compile expression 'KelmarLtm::Parentheses'", RaisedText([] {
                  Compiled(Tree({Par(Tree({Lit(u"1950"), Comma(), Lit(u"1960")})), Dash(), Lit(u"1970")}));
              }));

    // A span over a list: the group itself is rewritten, members in order.
    const ExpressionPtr listed =
        NewExpression<KelmarLtm::Interval>(NewExpression<Group>(Lit(u"1950"), Lit(u"1960")), Lit(u"1970"));
    // Both members receive the shared end, so the resulting intervals overlap and stay separate.
    EXPECT_EQ("{1950-01-01..1970-12-31, 1960-01-01..1970-12-31}", Compiled(listed));
    // With the list on the right it is the start that is shared.
    EXPECT_EQ("{1940-01-01..1950-12-31, 1940-01-01..1960-12-31}",
              Compiled(NewExpression<KelmarLtm::Interval>(Lit(u"1940"),
                                                          NewExpression<Group>(Lit(u"1950"), Lit(u"1960")))));

    // An open span in parentheses is closed by the next span's start.
    ExpressionPtr closed = Tree({Par(Tree({Lit(u"1950"), Dash()})), Comma(), span()})->Precompile(0);
    // The end filled in is the literal 1950 itself, the start of the following span, so the first
    // member covers one year.
    EXPECT_EQ(u"Group(Interval(\r\n  '1950'\r\n  -\r\n  '1950'\r\n), Interval(\r\n  '1950'\r\n  -\r\n  "
              u"'1960'\r\n))",
              Dbg(closed));
    ExpressionPtr closed2 =
        Tree({Par(Tree({Lit(u"1950"), Dash()})), Comma(), Tree({Lit(u"1960"), Dash(), Lit(u"1970")})})
            ->Precompile(0);
    // The borrowed bound counts as a whole year when it serves as an end: the first span runs to
    // 1960-12-31, although the second starts on 1960-01-01.
    EXPECT_EQ("{1950-01-01..1960-12-31, 1960-01-01..1970-12-31}", Compiled(closed2));

    // A product of a span of days and a bracketed month and year.
    ExpressionPtr product = Tree({Lit(u"1."), Dash(), Lit(u"5."), Brk(Tree({Lit(u"Mai"), Lit(u"1950")}))});
    // Before Precompile the product still holds the span and the brackets as two operands.
    EXPECT_EQ(u"Multiply(Interval(\r\n  '1.'\r\n  -\r\n  '5.'\r\n), Brackets(Concat('Mai', '1950')))",
              Dbg(product));
    product = product->Precompile(0);
    // Month and year were joined to both ends as text, which leaves two complete dates for Compile
    // to read.
    EXPECT_EQ(u"Interval(\r\n  '1. Mai 1950'\r\n  -\r\n  '5. Mai 1950'\r\n)", Dbg(product));
    // The month name is resolved only now, so the language matters for Compile and not for the
    // Precompile above.
    EXPECT_EQ("1950-05-01..1950-05-05", Show(product->Compile([] {
                  CompilationContext german;
                  german.SetLanguage(1031);
                  return german;
              }())));
    // A product whose right side is a fraction of a year cannot be joined as text and remains a
    // Multiply, which does not compile.
    EXPECT_EQ(
        "Could not compile expression 'KelmarLtm::Multiply'", RaisedText([] {
            Compiled(NewExpression<Multiply>(Lit(u"2"), Tree({Lit(u"1."), PartOf(ptHalf), Lit(u"1950")})));
        }));
}

// Precompile receives the priority of the node that will hold the result. A list or span that
// binds more loosely than its holder must come back in brackets, or it would be read differently
// there.
TEST(ExpressionPrecompile, ListsAndSpansComeBackInBracketsUnderTighterHolders)
{
    const auto halves = []() -> ExpressionPtr {
        return NewExpression<KelmarLtm::Part>(NewExpression<Group>(Lit(u"1."), Lit(u"2.")), ptHalf,
                                              Lit(u"1950"));
    };
    const auto quarters = []() -> ExpressionPtr {
        return NewExpression<KelmarLtm::Part>(NewExpression<KelmarLtm::Interval>(Lit(u"1."), Lit(u"2.")),
                                              ptQuarter, Lit(u"1950"));
    };
    const auto product = []() -> ExpressionPtr {
        return NewExpression<Multiply>(Lit(u"Mai"), Brk(NewExpression<Group>(Lit(u"1950"), Lit(u"1951"))));
    };
    // The table stores functions, not trees, so that each case precompiles a fresh one. The plus
    // sign turns a lambda without captures into the plain function pointer the struct needs.
    const struct
    {
        ExpressionPtr (*make)();
        int priority;
        bool bracketed;
    } cases[] = {
        {+halves, 0, false},    {+halves, 400, false},  {+halves, 401, true},  {+quarters, 600, false},
        {+quarters, 601, true}, {+product, 400, false}, {+product, 900, true},
    };
    for (const auto& c : cases) {
        const ExpressionPtr result = c.make()->Precompile(c.priority);
        EXPECT_EQ(c.bracketed, result->IsBrackets())
            << Narrow(Textura::StringT<char>(result->GetDbgString()));
    }
    // A list of numbers gives a list of parts, here both halves of 1950.
    EXPECT_EQ("{1950-01-01..1950-06-30, 1950-07-01..1950-12-31}", Compiled(halves()));
    // A span of numbers gives one interval, from the start of the first quarter to the end of the
    // second.
    EXPECT_EQ("1950-01-01..1950-06-30", Compiled(quarters()));
    EXPECT_EQ(u"Group('Mai 1950', 'Mai 1951')", Dbg(product()->Precompile(0)));
}

// The words Anfang and Ende select the first and the last quarter, in any case and with or without
// "des".
TEST(ExpressionConcat, BeginningAndEndAreQuarters)
{
    // Quarters of a year are cut by months, those of a century by years: 1800 + 75 gives 1875 for
    // the last one. For 12 May the last quarter starts 3 * 0 / 4 + 1 = 1 day later but keeps its
    // own end, hence 13 May to 12 May.
    const struct
    {
        std::initializer_list<const char16_t*> words;
        const char* expected;
    } cases[] = {
        {{u"Anfang", u"1950"}, "1950-01-01..1950-03-31"},
        {{u"Ende", u"1950"}, "1950-10-01..1950-12-31"},
        {{u"ANFANG", u"1950"}, "1950-01-01..1950-03-31"},
        {{u"anfang", u"des", u"19.", u"Jh."}, "1800-01-01..1825-12-31"},
        {{u"Ende", u"DES", u"19.", u"Jh."}, "1875-01-01..1900-12-31"},
        {{u"Ende", u"12.", u"5.", u"1950"}, "1950-05-13..1950-05-12"}, // a day divides into reversed parts
        {{u"Anfang", u"des"}, "Year or century is expected after 'des' word."},
        {{u"o.", u"J."}, "nothing"},
    };
    for (const auto& c : cases) {
        ExpressionPtr root;
        // The words are appended one at a time, so this also checks how a Concat grows, not just
        // how it compiles.
        for (const char16_t* word : c.words)
            root = root ? root->AppendRight(Lit(word)) : Lit(word);
        std::string result;
        try {
            result = Compiled(root);
        } catch (const Faulter::InformativeException& e) {
            result = e.what();
        }
        EXPECT_EQ(c.expected, result);
    }
    // With its second operand missing, a Concat vanishes even though the first is a valid year.
    EXPECT_EQ("nothing", Compiled(NewExpression<Concat>(Lit(u"1950"))));
    EXPECT_EQ(
        "Could not compile expression 'KelmarLtm::Concat'", RaisedText([] {
            Compiled(NewExpression<Concat>(Lit(u"xyz"), Par(Tree({Lit(u"1950"), Comma(), Lit(u"1960")}))));
        }));
}

TEST(ExpressionPart, NumbersBeforeTheFraction)
{
    // The year is fixed at 1950, so the cases differ in number and fraction alone.
    const auto part = [](ExpressionPtr number, PartTypeEnum type) {
        return NewExpression<KelmarLtm::Part>(number, type, Lit(u"1950"));
    };
    // Two checks follow each other. Text that is no positive number, such as x or -1., fails while
    // it is read; 3. with halves, and also 0, are read and then rejected as parts that do not
    // exist. The number is decimal, so 010. is reported as 10.
    const struct
    {
        ExpressionPtr node;
        const char* expected;
    } cases[] = {
        {part(Lit(u"1."), ptHalf), "1950-01-01..1950-06-30"},
        {part(Lit(u"1"), ptHalf), "1950-01-01..1950-06-30"},
        {part(Lit(u"1 ."), ptHalf), "1950-01-01..1950-06-30"},
        {part(Lit(u"3."), ptThird), "1950-09-01..1950-12-31"},
        {part(Lit(u"2."), ptQuarter), "1950-04-01..1950-06-30"},
        {part(Lit(u"x"), ptHalf), "'H\xE4lfte' operator must be preceded by positive integer number"},
        {part(Lit(u"-1."), ptHalf), "'H\xE4lfte' operator must be preceded by positive integer number"},
        {part(Lit(u"3."), ptHalf), "Expression '3 H\xE4lfte' is invalid"},
        {part(Lit(u"0"), ptQuarter), "Expression '0 Viertel' is invalid"},
        {part(Lit(u"1.x"), ptHalf), "Unrecognized input: 'x'"},
        {part(Lit(u"010."), ptHalf), "Expression '10 H\xE4lfte' is invalid"},
        {part(Par(Tree({Lit(u"1950"), Mod(mtAbout), Lit(u"1")})), ptHalf),
         "'H\xE4lfte' operator must be preceded by positive integer number"},
    };
    for (const auto& c : cases) {
        std::string result;
        try {
            CompilationContext context;
            // Compiles without Precompile, so the Part node itself has to deal with its operand as
            // given.
            result = Show(c.node->Compile(context));
        } catch (const Faulter::InformativeException& e) {
            result = e.what();
        }
        EXPECT_EQ(c.expected, result);
    }
    // No left operand: compiled directly it fails, precompiled it vanishes.
    EXPECT_EQ("'Drittel' operator must be preceded by positive integer number", RaisedText([] {
                  NewExpression<KelmarLtm::Part>(ExpressionPtr(), ptThird, Lit(u"1950"))
                      ->Compile(CompilationContext());
              }));
    // Precompile removes the incomplete node before Compile could raise the error expected above.
    EXPECT_EQ("nothing", Compiled(NewExpression<KelmarLtm::Part>(ExpressionPtr(), ptThird, Lit(u"1950"))));
}

// An interval with one bound missing does not stay open: it is closed at the edge of the year of
// the other bound.
TEST(ExpressionInterval, OpenBoundsCloseWithinTheirYear)
{
    using KelmarLtm::Interval;
    // 15.3.1950 without an end runs to 1950-12-31, and without a start from 1950-01-01. A span
    // used as a bound gives its outer date, so 1950 to 1960 followed by 1970 ends in 1970. A group
    // whose other member means "no date" shrinks to the remaining range, not to a set of one.
    const struct
    {
        ExpressionPtr node;
        const char* expected;
    } cases[] = {
        {NewExpression<Interval>(Lit(u"1950")), "1950-01-01..1950-12-31"},
        {NewExpression<Interval>(ExpressionPtr(), Lit(u"1950")), "1950-01-01..1950-12-31"},
        {NewExpression<Interval>(Lit(u"1. 1. 1950")), "1950-01-01..1950-12-31"},
        {NewExpression<Interval>(Lit(u"15.3.1950")), "1950-03-15..1950-12-31"},
        {NewExpression<Interval>(ExpressionPtr(), Lit(u"15.3.1950")), "1950-01-01..1950-03-15"},
        {NewExpression<Interval>(Tree({Lit(u"1950"), Dash(), Lit(u"1960")}), Lit(u"1970")),
         "1950-01-01..1970-12-31"},
        {NewExpression<Interval>(Lit(u"1950"), Tree({Lit(u"1960"), Dash(), Lit(u"1970")})),
         "1950-01-01..1970-12-31"},
        {NewExpression<Interval>(), "nothing"},
        {NewExpression<Group>(Lit(u"o. D."), Lit(u"1960")), "1960-01-01..1960-12-31"},
        {NewExpression<Group>(Lit(u"o. D."), Lit(u"o. J.")), "nothing"},
        {NewExpression<Group>(Lit(u"1950"), Lit(u"1960")),
         "{1950-01-01..1950-12-31, 1960-01-01..1960-12-31}"},
    };
    // The debug text is taken after compiling, so for trees that were rewritten in place a failure
    // message may show the new form.
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Compiled(c.node)) << Narrow(Textura::StringT<char>(c.node->GetDbgString()));
    CompilationContext context;
    // Compiled directly, an interval without bounds is an empty range; the same node in the table
    // gives "nothing" because Precompile removes it.
    EXPECT_TRUE(NewExpression<Interval>()->Compile(context).IsEmpty());
    // The right member of a group is compiled first: its error is the one reported.
    EXPECT_EQ("Unrecognized input: 'b'",
              RaisedText([&] { NewExpression<Group>(Lit(u"1950 a"), Lit(u"1950 b"))->Compile(context); }));
}

} // namespace
