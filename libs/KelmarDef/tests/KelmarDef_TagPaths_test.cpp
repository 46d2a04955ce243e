/*
 * Feeds fixed tables of tag paths and IconClass notations to the text helpers and compares the
 * results with literal expectations. Inputs pass through S into the library's string type and
 * results come back through Wide, so both sides of a comparison are plain UTF-16 text. The rows
 * share no state, so they can stand in any order.
 */
#include "KelmarDef_TestSupport.h"

#include <KelmarDef_TagPaths.h>

#include <gtest/gtest.h>

using namespace KelmarDef;
using namespace KelmarDefTest;
using KelmarTest::Wide;

namespace {

// Narrows unit by unit for the failure messages, which keeps ASCII intact, and the table texts are
// ASCII.
std::string N(const std::u16string& s)
{
    return std::string(s.begin(), s.end());
}

// The index goes to the part before the last dot, so A.B.C with 1 becomes A.B[1].C, but a leading
// dot does not count: .F becomes .F[1].
TEST(TagPaths, AddIndexToRepeatedGroupPath)
{
    struct Case
    {
        const char16_t* path;
        // Zero takes an index away, G[2].F giving G.F, and -4 leaves G.F as it is.
        int index;
        const char16_t* result;
    } const cases[] = {
        {u"G.F", 2, u"G[2].F"},       {u"G[2].F", 5, u"G[5].F"}, {u"G[2].F", 0, u"G.F"},
        {u"G", 3, u"G[3]"},           {u"G[1]", 0, u"G"},        {u".F", 1, u".F[1]"},
        {u"A.B.C", 1, u"A.B[1].C"},   {u"G].F", 2, u"G][2].F"},  {u"G.F[", 2, u"G[2].F["},
        {u"G]x[.F", 1, u"G]x[[1].F"}, {u"", 1, u"[1]"},          {u"G.F", -4, u"G.F"},
    };
    for (const Case& c : cases) {
        Textura::StringT<char16_t> path = S(c.path);
        AddIndexToRepeatedGroupPath(path, c.index);
        EXPECT_EQ(c.result, Wide(path)) << N(c.path) << " " << c.index;
    }
}

// Nested brackets go with their outer pair, so B[x[2]y] becomes B; a stray ] stays, and an
// unclosed [ takes the rest of the text with it.
TEST(TagPaths, RemoveIndexAndSplit)
{
    struct Case
    {
        const char16_t* path;
        const char16_t* result;
    } const cases[] = {
        {u"G[2].F", u"G.F"},       {u"A[1].B[x[2]y].C", u"A.B.C"},
        {u"a[1]b[2]c", u"abc"},    {u"plain.path", u"plain.path"},
        {u"G].F[1].X", u"G].F.X"}, {u"G[1", u"G"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, Wide(RemoveIndexFromRepeatedGroupPath(S(c.path)))) << N(c.path);

    // The split is at the first dot, and a path without one comes back whole from both functions.
    EXPECT_EQ(u"B.C", Wide(TagPathToTagID(S(u"A.B.C"))));
    EXPECT_EQ(u"A", Wide(TagPathToTagParentID(S(u"A.B.C"))));
    EXPECT_EQ(u"A", Wide(TagPathToTagID(S(u"A"))));
    EXPECT_EQ(u"A", Wide(TagPathToTagParentID(S(u"A"))));
}

TEST(IconClass, Notations)
{
    using Fn = Textura::StringT<char16_t> (*)(const Textura::StringT<char16_t>&);
    struct Case
    {
        // One signature lets a single table drive all four functions.
        Fn fn;
        const char16_t* notation;
        const char16_t* result;
    } const cases[] = {
        {&IconClass::NeglectLetterDuplicates, u"11HH", u"11H"},
        {&IconClass::NeglectLetterDuplicates, u"11H", u"11HH"},
        {&IconClass::NeglectLetterDuplicates, u"11H 2", u"11HH 2"},
        {&IconClass::NeglectLetterDuplicates, u"25F(AA)12", u"25F(AA)12"},
        {&IconClass::RemoveKeyNumberPart, u"25F23(LION)(+12)", u"25F23(LION)"},
        {&IconClass::RemoveKeyNumberPart, u"25F23(+12) x", u"25F23x"},
        {&IconClass::RemoveKeyNumberPart, u"11H(PAUL) ", u"11H(PAUL)"},
        {&IconClass::RemoveAuxiliaryPart, u"25F23(LION)", u"25F23( )"},
        {&IconClass::RemoveAuxiliaryPart, u"25F23", u"25F23"},
        {&IconClass::RemoveAuxiliaryPart, u"a)b(c)", u"a )b( )"},
        {&IconClass::RemoveAllBrackets, u"31A (MAN) 2", u"31A 2"},
        {&IconClass::RemoveAllBrackets, u"(X) 31A", u"31A"},
        {&IconClass::RemoveAllBrackets, u"25F(A(B)C)1", u"25F1"},
        {&IconClass::RemoveAllBrackets, u"a)b", u"ab"},
        {&IconClass::RemoveAllBrackets, u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, Wide(c.fn(S(c.notation)))) << N(c.notation);
}

} // namespace
