#include <ZEPT_EnumSet.h>

#include <gtest/gtest.h>

namespace {

enum Shade : int
{
    shRed = 0,
    shGreen = 1,
    shBlue = 2,
    shFar = 0x40000000, // hashes far from the others
};

} // namespace

TEST(EnumSet, AddRemoveAndContainsReportTheMembership)
{
    ZEPT::EnumSet<Shade> set;
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_FALSE(set.Contains(shRed));

    EXPECT_TRUE(set.Add(shRed));
    EXPECT_FALSE(set.Add(shRed)); // present already
    EXPECT_TRUE(set.Add(shFar));
    EXPECT_TRUE(set.Add(Shade(-7))); // any value of the type, named or not
    EXPECT_EQ(set.GetCount(), 3);
    EXPECT_TRUE(set.Contains(shFar));
    EXPECT_TRUE(set.Contains(Shade(-7)));
    EXPECT_FALSE(set.Contains(shGreen));

    EXPECT_TRUE(set.Remove(shRed));
    EXPECT_FALSE(set.Remove(shRed));  // gone
    EXPECT_FALSE(set.Remove(shBlue)); // never there
    EXPECT_FALSE(set.Contains(shRed));
    EXPECT_EQ(set.GetCount(), 2);

    set.Clear();
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_TRUE(set.Add(shBlue)); // usable after clearing
}

TEST(EnumSet, CopiesAreIndependentValues)
{
    ZEPT::EnumSet<Shade> a;
    a.Add(shRed);
    a.Add(shBlue);

    ZEPT::EnumSet<Shade> b(a);
    b.Remove(shRed);
    b.Add(shGreen);
    EXPECT_TRUE(a.Contains(shRed));
    EXPECT_FALSE(a.Contains(shGreen));
    EXPECT_FALSE(b.Contains(shRed));

    // Assignment replaces the target's values; self-assignment keeps them.
    ZEPT::EnumSet<Shade> c;
    c.Add(shFar);
    c = a;
    EXPECT_FALSE(c.Contains(shFar));
    EXPECT_TRUE(c == a);
    const auto& same = c; // assigned to itself
    c = same;
    EXPECT_TRUE(c == a);
    EXPECT_FALSE(a == b);

    // Equal sets whatever the order of adding.
    ZEPT::EnumSet<Shade> d;
    d.Add(shBlue);
    d.Add(shRed);
    EXPECT_TRUE(d == a);

    ZEPT::EnumSet<Shade> moved(std::move(d));
    EXPECT_TRUE(moved == a);
}
