#include "kelmaridxstream_TestSupport.h"

#include "query/kelmaridxstream_querylanguageexpressions.h"

#include <string>

namespace KelmarIdxStreamTest {
namespace {

using namespace KelmarIdxStream_QueryLanguage;

template <class T>
bool Offers(const ExpressionPtr& node)
{
    Holdwell::CoPtr<T> part;
    return Holdwell::TryQueryInterface(part, node) >= 0 && !part.IsNull();
}

TEST(QueryPatternKinds, NamesPrioritiesTypeTestsAndInterfaces)
{
    const struct
    {
        ExpressionPtr node;
        const char* name;
        int priority;
        bool (Expression::*test)() const;
        bool match, append;
    } cases[] = {
        {ExpressionPtr(new Like), "LIKE", 800, &Expression::IsLike, true, true},
        {ExpressionPtr(new PhraseComparison), "PhraseComparison", 800, &Expression::IsPhraseComparison, false,
         false},
        {ExpressionPtr(new ThesComparison), "ThesComparison", 800, &Expression::IsBinaryExpression, true,
         false},
        {ExpressionPtr(new Intersects), "INTERSECTS", 800, &Expression::IsIntersects, false, false},
        {ExpressionPtr(new WhereKeyRangeSet), "WHERE_KEY_RANGE_SET", 300, &Expression::IsWhereKeyRangeSet,
         false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(c.node->GetHumanReadableTypeName()), c.name);
        EXPECT_EQ(c.node->GetPriority(), c.priority) << c.name;
        EXPECT_TRUE(((*c.node).*c.test)()) << c.name;
        EXPECT_TRUE(c.node->IsBinaryExpression()) << c.name;
        EXPECT_FALSE(c.node->IsComparison() || c.node->IsTerm()) << c.name;
        EXPECT_EQ(Offers<IContextMatch>(c.node), c.match) << c.name;
        EXPECT_EQ(Offers<IAppendDocPointers>(c.node), c.append) << c.name;
        EXPECT_TRUE(Offers<BinaryExpression>(c.node)) << c.name;
    }
    EXPECT_TRUE(Offers<Like>(cases[0].node));
    EXPECT_TRUE(Offers<ThesComparison>(cases[2].node));
}

} // namespace
} // namespace KelmarIdxStreamTest
