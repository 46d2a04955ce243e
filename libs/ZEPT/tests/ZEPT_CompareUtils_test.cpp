/*
 * Checks the comparison kinds against a table of codes, operator texts and negations, then the
 * writing of operators to a stream, and last the assertions raised for codes just below and just
 * above the table. GetOperator and Toggle are checked apart because they reject a bad code with
 * different conditions.
 */
#include "ZEPT_TestSupport.h"

#include <ZEPT_CompareUtils.h>

#include <Streams_DynamicMemTypedStreams.h>

using namespace ZEPT;
using ZeptTest::RaisedText;
using ZeptTest::Wide;

TEST(ComparisonOperators, EachKindHasItsCodeOperatorTextAndNegation)
{
    const struct
    {
        ComparisonKindEnum kind;
        int code;
        std::u16string text;
        ComparisonKindEnum negation;
    } cases[] = {
        {cmpEQ, 0, u" = ", cmpNE}, {cmpNE, 1, u" <> ", cmpEQ}, {cmpGT, 2, u" > ", cmpLE},
        {cmpLT, 3, u" < ", cmpGE}, {cmpGE, 4, u" >= ", cmpLT}, {cmpLE, 5, u" <= ", cmpGT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.code, static_cast<int>(c.kind));
        EXPECT_EQ(c.text, Wide(GetOperator(c.kind)));
        EXPECT_EQ(c.negation, Toggle(c.kind));
        EXPECT_EQ(c.kind, Toggle(Toggle(c.kind)));
    }
}

TEST(ComparisonOperators, WriteOperatorAppendsTheTextToTheStream)
{
    const auto stream = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
    const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>> writer(stream);
    Streams::TextWriteStreamT<char16_t>& text = *writer;
    text.WriteString(u"a");
    // The inner call writes " >= " and the outer one " <> " to the stream it got back, so two
    // spaces meet in the expected text. Equal addresses show that the same stream is returned for
    // chaining.
    EXPECT_EQ(&text, &WriteOperator(WriteOperator(text, cmpGE), cmpNE));
    text.WriteString(u"b");
    EXPECT_EQ(u"a >=  <> b", Wide(stream->GetString()));
}

TEST(ComparisonOperators, CodesOutsideTheTableRaiseAssertions)
{
    // The assertion text up to the line number.
    const auto raised = [](const std::function<void()>& raise) {
        const std::string text = RaisedText(raise);
        return text.substr(0, text.find("\r\nLINE="));
    };
    const auto expected = [](const std::string& condition) {
        return KelmarTest::AssertionHead(condition) + "source\\zept_compareutils";
    };
    EXPECT_EQ(expected("0 <= (int)kind"), raised([] { GetOperator(static_cast<ComparisonKindEnum>(-1)); }));
    EXPECT_EQ(expected("(int)kind < sizeof(g_ComparisonOperators) / sizeof(g_ComparisonOperators[0])"),
              raised([] { GetOperator(static_cast<ComparisonKindEnum>(6)); }));
    // Toggle names its last remaining kind in the assertion, not a range, so -1 and 6 give the
    // same text.
    EXPECT_EQ(expected("kind == cmpNE"), raised([] { Toggle(static_cast<ComparisonKindEnum>(-1)); }));
    EXPECT_EQ(expected("kind == cmpNE"), raised([] { Toggle(static_cast<ComparisonKindEnum>(6)); }));
}
