/*
 * Checks the cursor enumerations' conversions between value and text, in narrow and wide
 * characters, and the lists of their texts. Collect drains a list's iterator so that a whole list
 * can be compared at once.
 */
#include <KelmarNetBase_CursorEnums.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace KelmarNet;

template <class Iterator>
auto Collect(Iterator it)
{
    // A multiset keeps duplicates, so a text listed twice makes the comparison fail where a set
    // would hide it. The decltype only deduces std::string or std::u16string from the character
    // type; it does not call c_At, so an empty list is no problem.
    std::multiset<decltype(std::basic_string(it.c_At().c_str()))> texts;
    for (; !it.AtEnd(); it.Next())
        texts.insert(std::basic_string(it.c_At().c_str()));
    return texts;
}

TEST(KelmarNetBaseCursorEnums, ValuesAndTexts)
{
    // The moves have the values 0 to 3, so 4 and -1 lie just outside at either end and must give
    // an empty text.
    EXPECT_TRUE(EnumToStringA(CursorMoveEnum(4)).IsEmpty());
    EXPECT_TRUE(EnumToStringW(CursorMoveEnum(-1)).IsEmpty());
    EXPECT_EQ(std::u16string(u"cesAfterEdge"), EnumToStringW(cesAfterEdge).c_str());
    EXPECT_EQ(std::string("cmvPrev"), EnumToStringA(cmvPrev).c_str());
    EXPECT_EQ(std::string("ocmEnd"), EnumToStringA(ocmEnd).c_str());

    CursorDirectionEnum direction = cdiBackward;
    // Matching is exact: neither another case nor a trailing space is accepted, and a failed
    // conversion leaves the variable as it was.
    EXPECT_FALSE(StringWToEnum(u"CDIFORWARD", direction));
    EXPECT_FALSE(StringWToEnum(u"cdiForward ", direction));
    EXPECT_EQ(cdiBackward, direction);
    EXPECT_TRUE(StringWToEnum(u"cdiForward", direction));
    EXPECT_EQ(cdiForward, direction);

    CursorFetchModeEnum mode = cfmPeek;
    EXPECT_TRUE(StringAToEnum("cfmGet", mode));
    EXPECT_EQ(cfmGet, mode);
    // A text of another enumeration is not one of this one's.
    EXPECT_FALSE(StringAToEnum("ocmBegin", mode));
    EXPECT_EQ(cfmGet, mode);
}

TEST(KelmarNetBaseCursorEnums, EmptyTextMatchesNoEnumeration)
{
    // Each variable starts at a value other than its enumeration's first, so a failed conversion
    // that still stored the first value would show below.
    CursorDirectionEnum d = cdiBackward;
    CursorEdgeStatusEnum e = cesAtEdge;
    CursorFetchModeEnum f = cfmPeek;
    CursorMoveEnum m = cmvLast;
    OpenCursorModeEnum o = ocmEnd;
    // The wide call runs only when the narrow one returned false, so a passing line has tried
    // both.
    EXPECT_FALSE(StringAToEnum("", d) || StringWToEnum(u"", d));
    EXPECT_FALSE(StringAToEnum("", e) || StringWToEnum(u"", e));
    EXPECT_FALSE(StringAToEnum("", f) || StringWToEnum(u"", f));
    EXPECT_FALSE(StringAToEnum("", m) || StringWToEnum(u"", m));
    EXPECT_FALSE(StringAToEnum("", o) || StringWToEnum(u"", o));
    EXPECT_EQ(cdiBackward, d);
    EXPECT_EQ(cesAtEdge, e);
    EXPECT_EQ(cfmPeek, f);
    EXPECT_EQ(cmvLast, m);
    EXPECT_EQ(ocmEnd, o);
}

TEST(KelmarNetBaseCursorEnums, ListsHoldEachTextOnce)
{
    // The multiset sorts its texts, so the order in which a list delivers them is not checked.
    EXPECT_EQ((std::multiset<std::u16string>{u"cesUnknown", u"cesBeforeEdge", u"cesAtEdge", u"cesAfterEdge"}),
              Collect(CursorEdgeStatusEnum_GetEnumStringsW()));
    EXPECT_EQ((std::multiset<std::string>{"ocmBegin", "ocmEnd"}),
              Collect(OpenCursorModeEnum_GetEnumStringsA()));
    EXPECT_EQ((std::multiset<std::string>{"cmvFirst", "cmvPrev", "cmvNext", "cmvLast"}),
              Collect(CursorMoveEnum_GetEnumStringsA()));
    EXPECT_EQ((std::multiset<std::u16string>{u"cdiForward", u"cdiBackward"}),
              Collect(CursorDirectionEnum_GetEnumStringsW()));
    EXPECT_EQ((std::multiset<std::u16string>{u"cfmGet", u"cfmPeek"}),
              Collect(CursorFetchModeEnum_GetEnumStringsW()));
}

} // namespace
