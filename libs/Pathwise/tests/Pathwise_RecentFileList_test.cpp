#include "Pathwise_TestSupport.h"

#include "Pathwise_RecentFileList.h"

#include <gtest/gtest.h>

namespace {

using Pathwise::RecentFileList;
using PathwiseTest::A;
using PathwiseTest::Raised;

std::vector<std::string> Entries(const RecentFileList& list)
{
    std::vector<std::string> entries;
    for (int i = 0; i < list.GetCount(); ++i)
        entries.push_back(A<char16_t>(list.Get(i)));
    return entries;
}

using V = std::vector<std::string>;

TEST(RecentFileList, MostRecentFirstWithoutDuplicates)
{
    RecentFileList list;
    list.Add(u"a");
    list.Add(u"b");
    list.Add(u"a");
    EXPECT_EQ((V{"a", "b"}), Entries(list));
    list.Add(u"A"); // case matters
    EXPECT_EQ((V{"A", "a", "b"}), Entries(list));
    EXPECT_NE(std::string::npos,
              std::string(Raised([&] { list.Get(3); })->GetMessage()).find("nIndex < m_nCount"));
    EXPECT_NE(std::string::npos,
              std::string(Raised([&] { list.Get(-1); })->GetMessage()).find("0 <= nIndex"));
}

TEST(RecentFileList, LimitDropsTheOldest)
{
    RecentFileList list;
    list.SetMaxCount(2);
    list.Add(u"a");
    list.Add(u"b");
    list.Add(u"c");
    EXPECT_EQ((V{"c", "b"}), Entries(list));

    list.SetMaxCount(5);
    list.Add(u"d");
    list.Add(u"e");
    EXPECT_EQ((V{"e", "d", "c", "b"}), Entries(list));
    list.SetMaxCount(2);
    EXPECT_EQ((V{"e", "d"}), Entries(list));
    list.SetMaxCount(5); // does not bring them back
    EXPECT_EQ((V{"e", "d"}), Entries(list));
    list.SetMaxCount(0);
    EXPECT_EQ(0, list.GetMaxCount());
    EXPECT_EQ((V{"e", "d"}), Entries(list));

    const auto info = Raised([&] { list.SetMaxCount(-1); });
    const std::string expected =
        KelmarTest::AssertionHead("newVal >= 0") + "source\\pathwise_recentfilelist\r\nLINE=";
    EXPECT_EQ(expected, std::string(info->GetMessage()).substr(0, expected.size()));
    EXPECT_EQ(0, list.GetMaxCount());
    EXPECT_EQ((V{"e", "d"}), Entries(list));
}

} // namespace
