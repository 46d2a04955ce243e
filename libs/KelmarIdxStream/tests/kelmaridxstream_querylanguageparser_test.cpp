/*
 * Checks how query text becomes an expression tree and how bad text is refused. A text goes
 * through a fresh Parser into a tree, which the tests then read as a debug string without white
 * space, by casting nodes or, for one deep tree, by evaluating it over the fixture's index. A
 * failure is turned into one string of message, line and position, so a single comparison covers
 * all three. Most tables pair a query text with the string expected for it, and the helpers that
 * build such strings must keep to the form the nodes print.
 */
#include "kelmaridxstream_QuerySupport.h"

#include "query/kelmaridxstream_querylanguageparser.h"

#include <Lexmoor_Reader.h>
#include <Streams_MemTypedStreams.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace KelmarIdxStreamTest {
namespace {

using namespace KelmarIdxStream_QueryLanguage;
using KelmarIdxStream_QueryLanguage::IsTermDelimiter;

// The bare term a text begins with, read as the parser reads it, and what follows.
std::u16string TermThenRest(const std::u16string& text)
{
    // The stream covers exactly the characters of the text, so for an empty one both parts come
    // out empty.
    const auto stream = Streams::MemTextReadStreamT<char16_t>::Create(text.data(), text.data() + text.size());
    Textura::StringT<char16_t> term, rest;
    // ReadUntil stops in front of the delimiter, which therefore opens the rest: "abc def" gives
    // "abc| def". A text without a delimiter goes into the term whole.
    stream->ReadUntil(term, &IsTermDelimiter);
    stream->ReadToEnd(rest);
    return std::u16string(term.c_str(), term.Length()) + u"|" + std::u16string(rest.c_str(), rest.Length());
}

TEST(QueryParser, WhatEndsABareTerm)
{
    // White space, parentheses and the signs =, < and > end a term, while !, *, quotes and square
    // brackets belong to it. That is why a name can be written Titel[T1], and why a!='x' further
    // down compares an identifier a! for equality.
    const struct
    {
        const char16_t* text;
        const char16_t* split;
    } cases[] = {
        {u"abc def", u"abc| def"}, {u"abc\tdef", u"abc|\tdef"},
        {u"abc(d", u"abc|(d"},     {u"abc)", u"abc|)"},
        {u"T=x", u"T|=x"},         {u"T<5", u"T|<5"},
        {u"T>5", u"T|>5"},         {u"a!b", u"a!b|"},
        {u"a*b", u"a*b|"},         {u"a'b", u"a'b|"},
        {u"a\"b", u"a\"b|"},       {u"Titel[T1]", u"Titel[T1]|"},
        {u"a\nb", u"a|\nb"},       {u"", u"|"},
    };
    // k refers to the array element itself, so the difference of the addresses is the case's
    // index.
    for (const auto& k : cases)
        EXPECT_EQ(std::u16string(k.split), TermThenRest(k.text)) << "case " << (&k - cases);
}

// A parser over a fixture's context (which only the reduction uses).
struct ParserFixture
{
    OperatorFixture f;
    // Must stay below f, from which it is made: members are built in this order and destroyed in
    // the reverse, so the context goes before its fixture.
    std::unique_ptr<Context> context = f.NewContext();

    // Each call has its own Parser and a tree that starts out null; an empty text leaves it null.
    // With reduce set, the tree that comes back is the reduced one, not the one as written.
    ExpressionPtr Parsed(const std::u16string& text, bool reduce = false)
    {
        Parser parser;
        ExpressionPtr tree;
        parser.Run(*context, tree, String(text.c_str()), reduce);
        return tree;
    }
    // The tree's debug form without white space.
    std::string Form(const std::u16string& text, bool reduce = false)
    {
        const ExpressionPtr tree = Parsed(text, reduce);
        if (tree.IsNull())
            return "null";
        // Dropping the white space lets the tables hold a form on one line. Spaces inside literals
        // go too, so an expected form must not contain any. The cast keeps isspace defined for
        // characters with a negative value.
        std::string form;
        for (char c : Text(tree->GetDbgString()))
            if (!std::isspace(static_cast<unsigned char>(c)))
                form += c;
        return form;
    }
    // The message, line and position a parse failure carries.
    std::string Failure(const std::u16string& text)
    {
        const Faulter::ExceptionInfoPtr info = KelmarTest::Raised([&] { Parsed(text); });
        // Line and position are read from the reader's own kind of exception info. Another kind of
        // error yields a text that equals no expected failure, so the case fails and shows the
        // message.
        const auto* reader = dynamic_cast<const Lexmoor::ReaderExceptionInfo*>(info.Get());
        if (!reader)
            return "not a reader error: " + MessageOf(info);
        return MessageOf(info) + " @" + std::to_string(reader->GetLine()) + ":" +
               std::to_string(reader->GetPos());
    }
};

// The right side goes in as it stands: a string literal must bring its quotes ('x'), a number has
// none (5).
std::string Cmp(const std::string& left, const char* kind, const std::string& right)
{
    return "Comparison(Identifier(" + left + ")," + kind + "," + right + ")";
}

TEST(QueryParser, TreesAsParsed)
{
    ParserFixture p;
    const std::string ax = Cmp("a", "cmpEQ", "'x'"), by = Cmp("b", "cmpEQ", "'y'");
    // AND binds tighter than OR whichever comes first, and a group stays in the tree as a
    // Parentheses node. 012 gives 10 because the leading zero makes it octal: 1 * 8 + 2.
    const struct
    {
        const char16_t* text;
        std::string form;
    } cases[] = {
        {u"a = 'x'", ax},
        {u"a=='x'", ax},
        {u"a != 'x'", Cmp("a", "cmpNE", "'x'")},
        {u"a <> 'x'", Cmp("a", "cmpNE", "'x'")},
        {u"a!='x'", Cmp("a!", "cmpEQ", "'x'")},
        {u"a<='x'", Cmp("a", "cmpLE", "'x'")},
        {u"a>=5", Cmp("a", "cmpGE", "5")},
        {u"a<5", Cmp("a", "cmpLT", "5")},
        {u"a > -5", Cmp("a", "cmpGT", "-5")},
        {u"012", "10"},
        {u"a = 'x' AND b = 'y' OR c = 'z'",
         "OperatorOr(OperatorAnd(" + ax + "," + by + ")," + Cmp("c", "cmpEQ", "'z'") + ")"},
        {u"a = 'x' OR b = 'y' AND c = 'z'",
         "OperatorOr(" + ax + ",OperatorAnd(" + by + "," + Cmp("c", "cmpEQ", "'z'") + "))"},
        // Equal priorities nest to the right; keywords in any case.
        {u"a = 'x' and b = 'y' AnD c = 'z'",
         "OperatorAnd(" + ax + ",OperatorAnd(" + by + "," + Cmp("c", "cmpEQ", "'z'") + "))"},
        {u"a = 'x' AND NOT b = 'y'", "OperatorAndNot(" + ax + "," + by + ")"},
        {u"NOT a = 'x'", "LogicalNot(" + ax + ")"},
        {u"(a = 'x') AND b = 'y'", "OperatorAnd(Parentheses(" + ax + ")," + by + ")"},
        {u"a BETWEEN 1 AND 5", "BetweenAnd(Identifier(a),1,5)"},
        {u"a between 'p' and ('q')", "BetweenAnd(Identifier(a),'p',Parentheses('q'))"},
        {u"a = 'x' SAME(DOCUMENT) AND b = 'y'", "OperatorAnd(" + ax + "," + by + ")"},
        {u"a = 'x' SAME(block) OR b = 'y'", "OperatorOr(" + ax + "," + by + ")"},
        // A keyword of letters needs a boundary after it; AND NOT also when glued.
        {u"a = 'x' AND NOTIZ[N1] = 'y'", "OperatorAnd(" + ax + "," + Cmp("NOTIZ[N1]", "cmpEQ", "'y'") + ")"},
        {u"a = 'x' AND Ortsname = 'y'", "OperatorAnd(" + ax + "," + Cmp("Ortsname", "cmpEQ", "'y'") + ")"},
        {u"a = 'x' AND Or[O1] = 'y'", "OperatorAnd(" + ax + "," + Cmp("Or[O1]", "cmpEQ", "'y'") + ")"},
        {u"a = 'x' ANDNOT b = 'y'", "OperatorAndNot(" + ax + "," + by + ")"},
        {u"a = 'x' AND\tNOT(b = 'y')", "OperatorAndNot(" + ax + ",Parentheses(" + by + "))"},
        {u"a = 'x' AND LIKELY = 'y'", "OperatorAnd(" + ax + "," + Cmp("LIKELY", "cmpEQ", "'y'") + ")"},
        {u"NOTE = 'x'", Cmp("NOTE", "cmpEQ", "'x'")},
        {u"a LIKE 'ab*' or b like 'c?'", "OperatorOr(Like(Identifier(a),'ab*'),Like(Identifier(b),'c?'))"},
        {u"a INTERSECTS '1900-1910'", "Intersects(Identifier(a),'1900-1910')"},
        {u"a = 'x' OR b = 'y' WHERE_KEY_RANGE_SET 'k1-k2'",
         "WhereKeyRangeSet(OperatorOr(" + ax + "," + by + "),'k1-k2')"},
        {u"NOT_1 = 'x'", Cmp("NOT_1", "cmpEQ", "'x'")},
        {u"", "null"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(k.form, p.Form(k.text)) << Text(String(k.text));

    EXPECT_EQ(p.Form(u"a = 'x' AND b = 'y'"), p.Form(u"a = 'x' and b = 'y'"));
    EXPECT_EQ(p.Form(u"a BETWEEN 1 AND 5"), p.Form(u"a Between 1 aNd 5"));

    // The literal's own text; a SAME clause's comparer on the operator after it.
    EXPECT_EQ(u"it's",
              std::u16string(Holdwell::CoPtr<LiteralString>(p.Parsed(u"'it''s'"))->GetText().c_str()));
    // Reads the comparer of the root node, so the place of the clause decides what is tested: the
    // AND or OR when SAME follows a whole comparison, the comparison itself when SAME stands
    // between the name and its operator.
    const auto comparer = [&](const char16_t* text) {
        return Holdwell::CoPtr<BinaryExpression>(p.Parsed(text))->GetCompare();
    };
    EXPECT_TRUE(comparer(u"a = 'x' AND b = 'y'").IsNull());
    EXPECT_NE(nullptr, dynamic_cast<const KelmarIdxStream::CoDocPointer_CompareByDocument*>(
                           comparer(u"a = 'x' SAME(DOCUMENT) AND b = 'y'").Get()));
    EXPECT_NE(nullptr, dynamic_cast<const KelmarIdxStream::CoDocPointer_CompareByBlock*>(
                           comparer(u"a = 'x' SAME(block) OR b = 'y'").Get()));
    EXPECT_NE(nullptr, dynamic_cast<const KelmarIdxStream::CoDocPointer_CompareByField*>(
                           comparer(u"a SAME(Field)= 'x'").Get()));
    EXPECT_FALSE(comparer(u"a SAME(group) LIKE 'x*'").IsNull());
    EXPECT_FALSE(comparer(u"a SAME(CONTENT) PHRASE 'x y'").IsNull());
    // INTERSECTS accepts the clause without an error, but its node holds no comparer after
    // parsing.
    EXPECT_TRUE(comparer(u"a SAME(BLOCK) INTERSECTS '1900'").IsNull());
    // The two kinds without a debug form of their own, by their type tests.
    EXPECT_TRUE(p.Parsed(u"a PHRASE 'x y'")->IsPhraseComparison());
    const ExpressionPtr thesaurus = p.Parsed(u"a :: 'x'");
    EXPECT_EQ("ThesComparison", Text(thesaurus->GetHumanReadableTypeName()));
    EXPECT_EQ("Identifier(a)", Text(Holdwell::CoPtr<BinaryExpression>(thesaurus)->GetLeft()->GetDbgString()));

    // Reduced: the NOT lives on in the comparison, a group dissolves where it may.
    EXPECT_EQ("OperatorAnd(Comparison(\"W1[Wort]\",cmpNE,'a'),Comparison(\"T1[Titel]\",cmpNE,'x'))",
              p.Form(u"NOT (Wort[W1] = 'a' OR Titel[T1] = 'x')", true));
}

TEST(QueryParser, FailuresNameTheMessageAndThePosition)
{
    ParserFixture p;
    // Lines and positions count from 0. An unclosed literal is reported where it opens (4 in a =
    // 'abc), a surplus operand after it has been read (11 in a = 'x' 'y'), a wrong SAME argument
    // after its closing parenthesis (21). The argument is not trimmed, so SAME( BLOCK ) fails, and
    // the opening parenthesis must follow SAME directly.
    const struct
    {
        const char16_t* text;
        const char* failure;
    } cases[] = {
        {u"   ", "Expression expected @0:0"},
        {u"(a = 'x'", "Closing parenthesis expected @0:8"},
        {u"a = 'x')", "Unexpected closing parenthesis @0:7"},
        {u"()", "Term expected @0:1"},
        {u"a = 'x' 'y'", "Operator expected @0:11"},
        {u"12abc", "Operator expected @0:5"},
        {u"a = NOT 'x'", "Binary expression is not complete. @0:11"},
        {u"a = AND b = 'y'", "Binary expression is not complete. @0:7"},
        {u"a BETWEEN 1 5", "AND is expected @0:12"},
        {u"a = 'x' SAME (BLOCK) AND b = 'y'", "Opening parenthesis expected @0:12"},
        {u"'abc", "Invalid literal string @0:0"},
        {u"a = 'abc", "Invalid literal string @0:4"},
        {u"a = 'x' SAME(SECTION) AND b = 'y'",
         "SAME(SECTION): CONTENT, DOCUMENT, GROUP, BLOCK or FIELD expected @0:21"},
        {u"a = 'x' SAME( BLOCK ) AND b = 'y'",
         "SAME( BLOCK ): CONTENT, DOCUMENT, GROUP, BLOCK or FIELD expected @0:21"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(k.failure, p.Failure(k.text)) << Text(String(k.text));
}

// Groups, NOT operands and operators nesting to the right may build a tree of 1,000
// levels, no deeper: one level more fails where it is passed, and a hostile text is
// refused long before the stack runs out.
TEST(QueryParser, NestingIsBoundedAtAThousandLevels)
{
    ParserFixture p;
    const auto repeated = [](const std::u16string& part, int n) {
        std::u16string text;
        for (int i = 0; i < n; ++i)
            text += part;
        return text;
    };
    // 998 groups around a comparison and its operand: 1,000 levels; it reduces to the
    // comparison.
    const std::u16string comparison = u"Wort[W1] = 'a'";
    EXPECT_EQ("Comparison(\"W1[Wort]\",cmpEQ,'a')",
              p.Form(repeated(u"(", 998) + comparison + repeated(u")", 998), true));
    // The groups take offsets 0 to 998, the name the next eight, and = stands at 1008. The
    // comparison it opens would be level 1,000 and its operand 1,001, so the error comes at 1009,
    // just past the sign.
    EXPECT_EQ("Expression is nested too deeply (more than 1000 levels) @0:1009",
              p.Failure(repeated(u"(", 999) + comparison + repeated(u")", 999)));
    // The thousandth group opens at offset 999 and is refused there, as its content would need one
    // level more.
    EXPECT_EQ("Expression is nested too deeply (more than 1000 levels) @0:999",
              p.Failure(repeated(u"(", 100000)));
    // Each "NOT (" adds two levels in five characters. The 500th parenthesis would be level 1,000
    // and stands at 499 * 5 + 4 = 2499.
    EXPECT_EQ("Expression is nested too deeply (more than 1000 levels) @0:2499",
              p.Failure(repeated(u"NOT (", 200000)));

    // 999 comparisons joined by OR nest 998 levels of OR; they parse, reduce and
    // evaluate (document 1 holds "a"). One OR more fails right after it.
    const auto either = [&](int n) {
        std::u16string text = comparison;
        for (int i = 1; i < n; ++i)
            text += u" OR " + comparison;
        return text;
    };
    // With 998 levels of OR, the last comparison and its operand bring the depth to exactly 1,000.
    const ExpressionPtr deepest = p.Parsed(either(999), true);
    SequencePtr sequence;
    deepest->GetSequence(*p.context, sequence);
    EXPECT_EQ(1, Holdwell::CoPtr<KelmarIdxStream::IDocPointer>([&] {
                     Holdwell::CoPtr<IUnknown> first;
                     sequence->GetNext(first);
                     return first;
                 }())
                     ->GetDocInfoID());
    const std::u16string tooDeep = either(1000);
    // rfind gives the space in front of the last OR; three characters on is the offset just behind
    // the R.
    const std::size_t lastOr = tooDeep.rfind(u" OR ") + 3;
    EXPECT_EQ("Expression is nested too deeply (more than 1000 levels) @0:" + std::to_string(lastOr),
              p.Failure(tooDeep));
}

} // namespace
} // namespace KelmarIdxStreamTest
