/*
 * Exercises the value stacks of two evaluation contexts and the scoped guard that pushes a value
 * and takes it off again. Both stacks are read by depth from the top, and a depth out of range or
 * a pop on an empty stack raises an assertion whose condition the tests compare. The guard has to
 * keep the stack balanced when an exception passes through it.
 */
#include "KelmarDef_TestContext.h"

#include <KelmarDef_EvalContextBaseForExpr.h>

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

using KelmarDefTest::TestContext;
using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;

namespace {

// The overrides answer false to each question about documents, blocks and fields; the tests need
// just the stack inherited from the base.
class DataPathContext : public KelmarDef::DataPathEvalContextBase
{
public:
    bool GetDocument(Textura::StringT<char16_t>, ZEPT::VariantValue&) override { return false; }
    bool GetBlock(Textura::StringT<char16_t>, ZEPT::VariantValue&) override { return false; }
    bool GetField(const Textura::LightStringT<char16_t>&, int, ZEPT::VariantValue&) override { return false; }
    bool GetFieldValue(Textura::StringT<char16_t>&) const override { return false; }
    bool GetFieldValue(const Textura::LightStringT<char16_t>&, int,
                       Textura::StringT<char16_t>&) const override
    {
        return false;
    }
};

int IntOf(const ZEPT::VariantValue& value)
{
    int out = 0;
    ZEPT::Convert(out, value);
    return out;
}

TEST(EvalContexts, StacksPushPeekAndEmpty)
{
    TestContext context;
    EXPECT_TRUE(context.IsEmptyStack());
    context.Push(ZEPT::VariantValue(1));
    context.Push(ZEPT::VariantValue(2));
    context.Push(ZEPT::VariantValue(3));
    EXPECT_EQ(3, context.StackCount());
    EXPECT_EQ(3, IntOf(context.Peek(0)));
    EXPECT_EQ(1, IntOf(context.Peek(2)));
    context.Pop();
    EXPECT_EQ(2, IntOf(context.Peek(0)));
    // The depth counts down from the top: -1 is past the top, the count below the bottom.
    EXPECT_EQ("index < m_nCount", AssertedCondition(RaisedText([&] { context.Peek(-1); })));
    // The asserted conditions fit an index of count - 1 - depth: with two values left, depth 2
    // gives -1 and fails at the lower bound, while depth -1 gives 2 and fails at the upper.
    EXPECT_EQ("0 <= index", AssertedCondition(RaisedText([&] { context.Peek(2); })));
    context.EmptyStack();
    EXPECT_TRUE(context.IsEmptyStack());
    EXPECT_EQ("m_nCount > 0", AssertedCondition(RaisedText([&] { context.Pop(); })));

    DataPathContext path;
    EXPECT_TRUE(path.IsEmptyStack());
    path.Push(ZEPT::VariantValue(7));
    path.Push(ZEPT::VariantValue(8));
    EXPECT_FALSE(path.IsEmptyStack());
    EXPECT_EQ(8, IntOf(path.Peek(0)));
    EXPECT_EQ(7, IntOf(path.Peek(1)));
    EXPECT_EQ("0 <= index", AssertedCondition(RaisedText([&] { path.Peek(2); })));
    EXPECT_EQ("index < m_nCount", AssertedCondition(RaisedText([&] { path.Peek(-1); })));
    path.EmptyStack();
    EXPECT_TRUE(path.IsEmptyStack());
}

TEST(EvalContexts, StackGuardPopsAlsoWhenTheGuardedCodeThrows)
{
    TestContext context;
    {
        KelmarDef::EvalContextBase::Stack outer(context, ZEPT::VariantValue(1));
        try {
            // Unwinding destroys inner before the catch block runs, so the count is back to 1
            // afterwards and the value of outer is on top again.
            KelmarDef::EvalContextBase::Stack inner(context, ZEPT::VariantValue(2));
            EXPECT_EQ(2, context.StackCount());
            throw std::runtime_error("evaluation failed");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(1, context.StackCount());
        EXPECT_EQ(1, IntOf(context.Peek(0)));
    }
    EXPECT_TRUE(context.IsEmptyStack());

    // A guard whose value was already taken away ends quietly.
    {
        // Pop raises on an empty stack, as the test above shows, so the end of the guard must cope
        // with its value being gone.
        KelmarDef::EvalContextBase::Stack guard(context, ZEPT::VariantValue(1));
        context.EmptyStack();
    }
    EXPECT_TRUE(context.IsEmptyStack());
}

} // namespace
