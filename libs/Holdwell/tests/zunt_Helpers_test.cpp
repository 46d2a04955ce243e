/*
 * Checks character predicates through a local trimming loop, scoped assignments and increments by
 * reading the variable inside and after each scope, and a tagged wrapper by its conversions. The
 * tests share no state, so their order is free.
 */
#include "zunt_Match.h"
#include "zunt_OpaqueType.h"
#include "zunt_TempAssignment.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// What a trimming function does with a predicate: drop matching characters at both ends.
std::u16string Trim(const std::u16string& text, const zunt::MatchMethodT<char16_t>& match)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && match(text[begin]))
        ++begin;
    // Text that matches throughout leaves begin equal to end, so this loop is skipped and the
    // result is empty.
    while (end > begin && match(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

TEST(Match, PredicatesAnswerPerCharacter)
{
    const zunt::MatchValueT<char16_t> space(u' ');
    EXPECT_TRUE(space(u' '));
    EXPECT_FALSE(space(u'\t'));
    EXPECT_EQ(u"a b", Trim(u"  a b \u00A0 ", space).substr(0, 3));
    // The no-break space does not equal u' ', so trimming from the right stops there after
    // dropping one space.
    EXPECT_EQ(u"a b \u00A0", Trim(u"  a b \u00A0 ", space));
    EXPECT_EQ(u"x1y", Trim(u"12x1y34", zunt::MatchFuncT<char16_t>(&IsDigit)));
}

TEST(TempAssignment, RestoresOnEveryPathUnlessKept)
{
    bool flag = false;
    try {
        zunt::TempAssignmentT<bool, bool> set(flag, true);
        EXPECT_TRUE(flag);
        // Unwinding destroys the guard before the handler runs, which puts false back.
        throw std::runtime_error("leave");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(flag);

    std::string text = "old";
    {
        zunt::TempAssignmentT<std::string, const char*> set(text, "new");
        EXPECT_EQ("new", text);
        // Without this call the closing brace would restore "old".
        set.Keep();
    }
    EXPECT_EQ("new", text);
}

TEST(TempIncrement, CountsNestingDepth)
{
    int depth = 5;
    {
        // Depth goes 5, 6, 7, then back to 6 and 5 as the scopes close.
        zunt::TempIncrement<int> outer(depth);
        {
            zunt::TempIncrementInt inner(depth);
            EXPECT_EQ(7, depth);
        }
        EXPECT_EQ(6, depth);
    }
    EXPECT_EQ(5, depth);
}

TEST(OpaqueType, WrapsAValueAsItsOwnType)
{
    // The tag needs no definition, since it only makes the wrapper a distinct type.
    struct AttributeTag;
    using AttributeName = zunt::OpaqueType<std::u16string, AttributeTag>;
    const AttributeName name(u"id");
    const std::u16string& text = name;
    EXPECT_EQ(u"id", text);
    EXPECT_TRUE(name == AttributeName(u"id"));
    static_assert(!std::is_convertible_v<std::u16string, AttributeName>);
}

} // namespace
