/*
 * Runs the mask parser over short texts and compares the debug form of the tree, or the error
 * message with its position. Errors take one of two ways: with no handler bound to OnError, as in
 * Outcome, the first one is thrown and ends the run; with a Sink bound, each is recorded and
 * parsing goes on to a result. The remaining tests bound the nesting depth and check that a tree's
 * simple text parses back to the same tree.
 */
#include <KelmarDef_ConditionExpressionsParser.h>
#include <KelmarDef_PathPanelMaskParser.h>
#include <KelmarDef_Segment.h>

#include <kelmar/testing/PinnedLocale.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace KelmarDef::PathPanelMask;
using KelmarTest::Wide;

namespace {

Textura::StringT<char16_t> S(const std::u16string& text)
{
    return Textura::StringT<char16_t>(text.c_str(), static_cast<int>(text.size()));
}

std::string N(const Textura::StringT<char16_t>& text)
{
    return KelmarTest::Narrow(Textura::StringT<char>(text));
}

// The debug text of the mask, "<none>" for no tree, or "message @ position".
std::string Outcome(const std::u16string& text, Holdwell::CoPtrC<KelmarDef::ISegment> segment = {})
{
    try {
        Parser parser(segment);
        ExpressionPtr tree;
        parser.Run(S(text), tree);
        return tree.IsNull() ? "<none>" : N(tree->GetDbgString());
    } catch (const Faulter::InformativeException& e) {
        // The position is carried by the reader's own exception info; an exception with other
        // info, or none, gives "?" instead.
        const auto* info = dynamic_cast<const Lexmoor::ReaderExceptionInfo*>(e.GetExceptionInfo().Get());
        return std::string(e.what()) + " @ " + (info ? std::to_string(info->GetPos()) : "?");
    }
}

// Collects reports instead of letting them end the parse. Error has the parameter list that
// OnError calls it with, and the object must outlive the parser's run.
struct Sink
{
    std::vector<std::string> reports;
    void Error(Lexmoor::ReaderBase*, int, int pos, const Lexmoor::ReaderBase::InfoPtr& info)
    {
        reports.push_back(std::string(info->GetMessage()) + " @ " + std::to_string(pos));
    }
};

TEST(PathPanelMaskParser, CasesWithTreeOrMessage)
{
    KelmarTest::PinnedLocale locale(1033);
    // Positions are zero-based offsets into the text: in 'a') the stray parenthesis is at 3. Some
    // rows fix fine points of the grammar. Field( Name ) drops the leading blank but keeps the
    // trailing one. A blank may stand before "[" but not before the opening brace. The first "if"
    // must be in lower case, while "ELSE IF" and "Else" are accepted. In "elseif" the word "else"
    // is taken alone, so a brace is expected at 15, where "if" begins. A "]" inside quotes still
    // ends the condition.
    const struct
    {
        const char16_t* text;
        const char* outcome;
    } cases[] = {
        {u"", "<none>"},
        {u"  ", "Expression expected @ 0"},
        {u"'it''s'", "'it''s'"},
        {u"'abc", "Literal expected @ 0"},
        {u"Field( Name )", "Field('Name ')"},
        {u"DataLink(Block('b').Field('f'))", "DataLink(Block('b') . Field('f'))"},
        // The whole of A(B)C goes to the data-path parser, whose error is reported
        // after the data link's ")".
        {u"DataLink(A(B)C)", "Field Expression expected. @ 15"},
        {u"DataLink(A(B)", "Closing parentheses expected @ 9"},
        {u"if[c eq 'x']{'y'}", "if[c eq 'x']{'y'}"},
        {u"if [c eq 'x']{'y'}", "if[c eq 'x']{'y'}"},
        {u"if[ c eq 'x']{'y'}", "if[c eq 'x']{'y'}"},
        {u"if[c eq 'x'] {'y'}", "Opening brace expected @ 12"},
        {u"if[c]{'x'} ELSE IF[d]{'y'} Else{'z'}", "if[c]{'x'}else if[d]{'y'}else{'z'}"},
        {u"if[c]{'x'} elseif[d]{'y'}", "Opening brace expected @ 15"},
        {u"If[c]{'x'}", "Field Expression expected. @ 0"},
        {u"if[a eq ']']{'x'}", "Literal expected @ 9"},
        {u"'a')", "Unexpected closing parenthesis @ 3"},
        {u"'a'}", "Unexpected closing Braces @ 3"},
        {u"('a'})", "Unexpected closing Braces @ 4"},
        {u"'a' | | 'b'", "Binary expression is not complete. @ 7"},
        {u"'a' 'b' 'c'", "'a', 'b', 'c'"},
        {u"'a' & 'b' | 'c'", "(('a' & 'b') | 'c')"},
        {u"'a' |", "Expression is not complete. @ 5"},
        {u"if[]{'x'}", "Condition expected @ 3"},
        {u"if[a eq]{'x'}", "Expression is not complete. @ 7"},
        {u"Field()", "Tag path expected @ 6"},
        {u"DataLink()", "Data path expected @ 9"},
        {u"DataLink(Block('b'))", "Expression must have string result @ 20"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.outcome, Outcome(c.text)) << N(S(c.text));
}

TEST(PathPanelMaskParser, SegmentChecksAndHooks)
{
    // The segment has an ID but no field definitions, so looking up any field in it fails.
    const KelmarDef::SegmentPtr segment = KelmarDef::CreateSegment(false);
    segment->SetID(S(u"S"));
    // Raised inside a later step, the report is repeated where reading stands.
    EXPECT_EQ("FieldDef 'X' is not found in section 'S'. @ 11",
              Outcome(u"'a' Field(X)", Holdwell::CoPtrC<KelmarDef::ISegment>(segment)));

    Sink sink;
    Parser parser{Holdwell::CoPtrC<KelmarDef::ISegment>(segment)};
    // With a handler bound the missing field is reported but not thrown, and the finished tree
    // still contains it.
    parser.OnError.Bind<Sink, &Sink::Error>(&sink);
    ExpressionPtr tree;
    parser.Run(S(u"Field(X) 'b'"), tree);
    ASSERT_FALSE(sink.reports.empty());
    EXPECT_EQ("FieldDef 'X' is not found in section 'S'. @ 0", sink.reports[0]);
    EXPECT_EQ("Field('X'), 'b'", N(tree->GetDbgString()));

    // Every input ends with a hook, a "Literal expected" anywhere included.
    for (const char16_t* text : {u"'a' 'b", u"'x", u"('a' 'b", u"if[c]{'a' 'b}", u"'a' | | 'b' 'c", u"))",
                                 u"if[c eq]{x}", u"DataLink(", u"Field(x"}) {
        Sink hooked;
        Parser reader;
        reader.OnError.Bind<Sink, &Sink::Error>(&hooked);
        ExpressionPtr result;
        reader.Run(S(text), result);
        EXPECT_FALSE(hooked.reports.empty()) << N(S(text));
        // Either outcome is accepted for these malformed texts, but a tree that does come back
        // must have all its operands.
        if (!result.IsNull()) {
            EXPECT_TRUE(result->IsComplete());
        }
    }
}

TEST(PathPanelMaskParser, NestingIsBounded)
{
    // One level more than allowed, built in three ways: nested parentheses, literals joined side
    // by side and nested conditionals.
    const int n = KelmarDef::ConditionExpressions::kMaxExpressionDepth + 1;
    std::u16string parens = std::u16string(n, u'(') + u"'a'" + std::u16string(n, u')');
    std::u16string glue;
    // Counting from 0 to n inclusive gives n + 1 literals and so n implicit joins between them,
    // each of which nests one level deeper.
    for (int i = 0; i <= n; ++i)
        glue += u"'a' ";
    std::u16string ifs;
    for (int i = 0; i < n; ++i)
        ifs += u"if[c]{";
    ifs += u"'a'" + std::u16string(n, u'}');
    for (const std::u16string& text : {parens, glue, ifs}) {
        const std::string outcome = Outcome(text);
        // Position 0 means that the outcome starts with this message; the number that follows it
        // is not checked.
        EXPECT_EQ(0u, outcome.find("The expression is nested too deeply at position ")) << outcome;
    }
}

TEST(PathPanelMaskParser, SimpleTextsReadBack)
{
    KelmarTest::PinnedLocale locale(1033);
    // A fixed seed, so that a failing round comes back on every run.
    std::mt19937 random(1218);
    const char16_t* terms[] = {u"'it''s'",
                               u"Field(Title)",
                               u"Field(Persons[2].Name)",
                               u"DataLink(Document(Field('Ref')).Block('B1').Field('T'))",
                               u"if[a eq 'x']{'y'}",
                               u"if[NOT b]{Field(c)}else if[c ne '']{'d'}else{'e'}"};
    for (int round = 0; round < 200; ++round) {
        std::u16string text;
        const int count = 1 + static_cast<int>(random() % 5);
        for (int i = 0; i < count; ++i) {
            // One join in three is an alternative; the rest are split evenly between "&" and a
            // plain blank.
            if (i > 0)
                text += (random() % 3 == 0) ? u" | " : (random() % 2 ? u" & " : u" ");
            std::u16string term = terms[random() % 6];
            if (random() % 4 == 0)
                term = u"(" + term + u" " + terms[random() % 6] + u")";
            text += term;
        }
        Parser parser;
        ExpressionPtr tree;
        parser.Run(S(text), tree);
        ASSERT_FALSE(tree.IsNull()) << N(S(text));
        Parser again;
        ExpressionPtr reread;
        // The simple form is the one to read back: the debug form puts a comma between glued
        // parts, as in 'a', 'b'. The debug form serves only to compare the two trees.
        again.Run(tree->GetSimpleString(), reread);
        ASSERT_FALSE(reread.IsNull());
        EXPECT_EQ(N(tree->GetDbgString()), N(reread->GetDbgString())) << N(S(text));
    }
}

} // namespace
