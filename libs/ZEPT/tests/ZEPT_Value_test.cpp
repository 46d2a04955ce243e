#include "ZEPT_TestSupport.h"

using namespace ZEPT;
using namespace ZeptTest;

TEST(Value, Smoke)
{
    IValuePtr v = Text(u"0x1F");
    EXPECT_EQ(31, As<int>(v));
    VariantValue var(5);
    EXPECT_EQ(0, var.Compare(Make(5)));
}
