#include "Laddera_TestSupport.h"

#include <kelmar/testing/Text.h>

#include <Laddera_Cursors.h>
#include <Laddera_SkipListT.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace LadderaTest;
using TestList = Laddera::SkipListT<TestTraits>;
using Node = Laddera::NodeT<TestTraits>;

std::string Address(const void* p)
{
    char text[32];
    std::snprintf(text, sizeof text, "%08llX",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)));
    return text;
}

// A list whose nodes are appended as given, out of order or not, and committed.
// With the four-byte traits header the head is at 25, the tail at 465 and the
// nodes at 905, 1161, ...
struct Appended
{
    Backing backing;
    TestTraits traits;
    TestList list{&traits};
    std::vector<Node*> nodes;

    Appended(std::initializer_list<std::tuple<int, int, const char*>> items)
    {
        list.SetStream(backing.Interface());
        Laddera::TransactionT<TestTraits> t(&list);
        for (const auto& [level, key, element] : items)
            nodes.push_back(Append(list, level, key, Wide(element)));
        t.Commit();
    }
};

TEST(SkipListChecks, AListInOrderPasses)
{
    Appended empty({});
    empty.list.CheckInvariants("m_Zones");
    Appended equal({{2, 5, "a"}, {1, 5, "b"}, {3, 7, "c"}});
    equal.list.CheckInvariants("m_Zones");
}

TEST(SkipListChecks, TheOrderErrorShowsBothNodes)
{
    Appended f({{1, 9, "a"}, {1, 3, "b"}});
    const std::string expected = "m_Zones: SkipList nodes order is broken.\r\n"
                                 "Node1=NodeT(" +
                                 Address(f.nodes[0]) +
                                 ") {\r\n"
                                 "  m_nStreamRef=905\r\n"
                                 "  m_ElementKey='9'\r\n"
                                 "  m_Element=a\r\n"
                                 "  m_nLevel=1\r\n"
                                 "  m_BackwardNodes= { 25(HEAD) }\r\n"
                                 "  m_ForwardNodes= { 1161 }\r\n"
                                 "\r\n"
                                 "}\r\n"
                                 "Node2=NodeT(" +
                                 Address(f.nodes[1]) +
                                 ") {\r\n"
                                 "  m_nStreamRef=1161\r\n"
                                 "  m_ElementKey='3'\r\n"
                                 "  m_Element=b\r\n"
                                 "  m_nLevel=1\r\n"
                                 "  m_BackwardNodes= { 905 }\r\n"
                                 "  m_ForwardNodes= { 465(TAIL) }\r\n"
                                 "\r\n"
                                 "}";
    EXPECT_EQ(expected, RaisedText([&] { f.list.CheckInvariants("m_Zones"); }));
}

TEST(SkipListChecks, ABreakAboveLevelZeroNamesThatPair)
{
    // 50 -> 60 -> 40 on level 0; 50 -> 40 on levels 1 to 3: the level-3 link of 50
    // is met first.
    Appended f({{4, 50, "a"}, {1, 60, "b"}, {4, 40, "c"}});
    const std::string message = RaisedText([&] { f.list.CheckInvariants("m_DocInfosByID"); });
    const std::string node1 = "Node1=NodeT(" + Address(f.nodes[0]) + ") {\r\n  m_nStreamRef=905\r\n";
    const std::string node2 = "Node2=NodeT(" + Address(f.nodes[2]) + ") {\r\n  m_nStreamRef=1417\r\n";
    EXPECT_NE(std::string::npos, message.find(node1)) << message;
    EXPECT_NE(std::string::npos, message.find(node2)) << message;
    EXPECT_NE(std::string::npos,
              message.find("  m_ForwardNodes= { 1161, 1417, 1417, 1417 }\r\n\r\n}\r\nNode2="))
        << message;
}

TEST(SkipListChecks, SentinelNeighboursEndTheLinkLists)
{
    Appended f({{2, 8, "x"}});
    Textura::StringT<char> text;
    f.list.DebugWriteNode(f.nodes[0], text);
    EXPECT_EQ("NodeT(" + Address(f.nodes[0]) +
                  ") {\r\n  m_nStreamRef=905\r\n  m_ElementKey='8'\r\n  m_Element=x\r\n  m_nLevel=2\r\n"
                  "  m_BackwardNodes= { 25(HEAD) }\r\n  m_ForwardNodes= { 465(TAIL) }\r\n\r\n}",
              KelmarTest::Narrow(text));
    f.list.DebugWriteNode(f.list.GetHead_(), text);
    EXPECT_EQ(
        "NodeT(" + Address(f.list.GetHead_()) +
            ") {\r\n  HEAD\r\n  m_nStreamRef=25\r\n  m_nLevel=27\r\n  m_ForwardNodes= { 905, 905, 465(TAIL) }"
            "\r\n\r\n}",
        KelmarTest::Narrow(text));
}

TEST(SkipListChecks, ACyclicChainEndsWithAnError)
{
    // Three equal keys, the last linked back to the first on level 0.
    std::string bytes;
    {
        Appended f({{1, 5, "a"}, {1, 5, "b"}, {1, 5, "c"}});
        bytes = f.backing.Bytes();
    }
    // Record: size, level, key, content (4 + 2 bytes), then the forward link.
    bytes.replace(1417 + 18, 8, Le64(905));
    Backing backing(bytes);
    TestTraits traits;
    TestList list(&traits);
    list.SetStream(backing.Interface());
    const std::string cycle =
        "Skip list file is corrupt: the record at position 905 leads back into the chain of nodes.";
    EXPECT_EQ(cycle, RaisedText([&] { list.CheckInvariants("m_Zones"); }));
    // A search for a key above the circle ends the same way.
    EXPECT_EQ(cycle, RaisedText([&] { list.Insert(7, Wide("d")); }));
    EXPECT_FALSE(list.InTransaction());
    // So does a cursor reading everything without a limit.
    std::vector<TestTraits::Element> all;
    EXPECT_EQ(cycle, RaisedText([&] { Laddera::CursorT<TestTraits>::First(&list).GetAll(all); }));
}

} // namespace

// The count of the nodes level 0 chains, each step answered by the backward link of
// the record it reaches: what the head's count must be; -1 for a chain that passes
// records by, runs in a circle or leaves the list.
TEST(SkipListChecks, TheChainedNodesAreCountedAndABrokenChainGivesNone)
{
    Appended empty({});
    EXPECT_EQ(empty.list.CountChainedNodes(), 0);
    std::string bytes;
    {
        Appended f({{1, 5, "a"}, {2, 6, "b"}, {1, 7, "c"}});
        EXPECT_EQ(f.list.CountChainedNodes(), 3);
        bytes = f.backing.Bytes();
    }
    // Records at 905, 1161 and 1417: size, level, key, content (4 + 2 bytes), then
    // the forward links and the backward ones.
    const struct
    {
        const char* what;
        std::size_t at;
        long long link;
    } cases[] = {
        {"a forward link passing b by", 905 + 18, 1417},
        {"a forward link back to a", 1417 + 18, 905},
        {"a forward link outside the list", 905 + 18, 1 << 20},
        {"a backward link not answering its forward one", 1161 + 18 + 16, 1417},
        {"the tail's backward link not naming c", 465 + 8 + 8 * 27, 1161},
    };
    for (const auto& c : cases) {
        std::string damaged = bytes;
        damaged.replace(c.at, 8, Le64(c.link));
        Backing backing(damaged);
        TestTraits traits;
        TestList list(&traits);
        list.SetStream(backing.Interface());
        EXPECT_EQ(list.GetCount(), 3) << c.what;
        EXPECT_EQ(list.CountChainedNodes(), -1) << c.what;
    }
}
