#include "Laddera_TestSupport.h"

#include <Laddera_ElementTraits.h>
#include <Laddera_KeptIndex.h>
#include <Laddera_NodeTable.h>
#include <Laddera_PositionSort.h>
#include <Laddera_SkipListT.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>

namespace {

using namespace LadderaTest;
using ByID = KelmarIdxStream::IDSkipListTraits<vosk::BinaryKey>;
using IDList = Laddera::SkipListT<ByID>;
using Node = IDList::Node;

struct ListFixture : testing::Test
{
    Backing b;
    ByID traits;
    IDList list{&traits};
    ListFixture() { list.SetStream(b.Interface()); }
};

using NodeLinks = ListFixture;

TEST_F(NodeLinks, LinkRefusesWhatWouldBreakTheList)
{
    ByID otherTraits;
    IDList other(&otherTraits);
    Backing otherFile;
    other.SetStream(otherFile.Interface());
    auto x = list.CreateNode(1);
    auto* head = list.GetHead_();
    auto* tail = list.GetTail_();
    struct Case
    {
        std::function<void()> link;
        std::string check;
    };
    const Case cases[] = {
        {[&] { Node::Link(-1, head, tail); }, "0 <= nIndex"},
        {[&] { Node::Link(0, nullptr, tail); }, "pBwdNode != NULL"},
        {[&] { Node::Link(0, tail, x.Get()); }, "pBwdNode != (Node*)pBwdNode->m_pSkipList->m_pTail"},
        {[&] { Node::Link(0, x.Get(), head); }, "pFwdNode != (Node*)pFwdNode->m_pSkipList->m_pHead"},
        {[&] { Node::Link(1, x.Get(), tail); }, "nIndex < pBwdNode->m_nLevel"},
        {[&] { Node::Link(0, head, other.GetTail_()); }, "pBwdNode->m_pSkipList == pFwdNode->m_pSkipList"},
        {[&] { head->GetNext(27); }, "nIndex < m_nLevel"},
        {[&] { x->GetPrev(-1); }, "0 <= nIndex"},
        {[&] { head->GetElementKey(); }, "!m_bTerminatorNode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.check);
        EXPECT_EQ(0u, RaisedText(c.link).find(AssertionHead(c.check, "Laddera_Nodes")));
    }
    Node::Link(3, head, tail); // head and tail of one list link at any level
}

TEST_F(NodeLinks, ANeighbourSharedWithTheLevelAboveIsNotLoadedAgain)
{
    auto* tall = Append(list, 3, 1, vosk::BinaryKey("A", 1));
    const long long tallAt = tall->GetPosition();
    IDList reopened(&traits);
    reopened.SetStream(b.Interface());
    auto* head = reopened.GetHead_();
    auto* node = head->GetNext(2); // loads it
    b.Core().m_Log = {};
    EXPECT_EQ(tallAt, node->GetPosition());
    EXPECT_EQ(node, head->GetNext(1));
    EXPECT_EQ(node, head->GetForwardNode_(1));
    EXPECT_EQ(head, node->GetBackwardNode_(1));
    EXPECT_EQ(head, node->GetBackwardNode_(2));
    EXPECT_TRUE(b.Core().m_Log.entries.empty());
}

TEST_F(NodeLinks, ANodeThatDiesClearsItsNeighboursPointersToIt)
{
    Append(list, 1, 1, vosk::BinaryKey("A", 1));
    Append(list, 1, 2, vosk::BinaryKey("B", 1));
    list.SetReadCacheSize(0);
    IDList reopened(&traits);
    reopened.SetReadCacheSize(1);
    reopened.SetStream(b.Interface());
    IDList::NodeRef first(reopened.GetHead_()->GetNext(0), true);
    IDList::NodeRef second(first->GetNext(0), true); // the cache keeps only this one
    EXPECT_EQ(first.Get(), second->GetBackwardNode_(0));
    EXPECT_EQ(1, reopened.GetReadCacheCount());
    const long long firstAt = first->GetPosition();
    first = nullptr; // the last reference
    EXPECT_EQ(nullptr, second->GetBackwardNode_(0));
    EXPECT_EQ(nullptr, reopened.GetHead_()->GetForwardNode_(0));
    b.Core().m_Log = {};
    auto* again = second->GetPrev(0);
    EXPECT_EQ(firstAt, again->GetPosition());
    EXPECT_EQ(std::vector<int>{256}, b.Core().m_Log.readSizes); // read again, not followed stale
}

TEST_F(NodeLinks, TheReadCacheKeepsTheMostRecentlyLoadedNodes)
{
    for (int id = 1; id <= 5; ++id)
        Append(list, 1, id, vosk::BinaryKey("K", 1));
    IDList reopened(&traits);
    reopened.SetStream(b.Interface());
    reopened.SetReadCacheSize(2);
    for (auto* n = reopened.GetHead_()->GetNext(0); n != reopened.GetTail_(); n = n->GetNext(0))
        EXPECT_LE(reopened.GetReadCacheCount(), 2);
    EXPECT_EQ(2, reopened.GetReadCacheCount());
    reopened.BeginTransaction(); // a transaction keeps every node it touches
    for (auto* n = reopened.GetHead_()->GetNext(0); n != reopened.GetTail_(); n = n->GetNext(0)) {
    }
    EXPECT_EQ(5, reopened.GetReadCacheCount());
    reopened.CommitTransaction();
    EXPECT_EQ(2, reopened.GetReadCacheCount());
    reopened.SetReadCacheSize(0); // still walks: each node lives until the next is loaded
    int walked = 0;
    for (auto* n = reopened.GetHead_()->GetNext(0); n != reopened.GetTail_(); n = n->GetNext(0))
        ++walked;
    EXPECT_EQ(5, walked);
    EXPECT_EQ(0u, RaisedText([&] {
                      reopened.SetReadCacheSize(-1);
                  }).find(AssertionHead("newValue >= 0", "Laddera_SkipListT")));
}

// A node in use stays while others come and go; the bytes the cache holds stay
// within its budget; the upper levels stay whatever the budget.
TEST_F(NodeLinks, TheReadCacheKeepsWhatIsUsedWithinItsBytesAndTheUpperLevels)
{
    for (int id = 1; id <= 40; ++id)
        Append(list, id % 10 == 0 ? 4 : 1, id, vosk::BinaryKey("K", 1));
    IDList reopened(&traits);
    reopened.SetStream(b.Interface());
    reopened.SetReadCacheSize(3);
    std::vector<long long> positions;
    for (auto* n = reopened.GetHead_()->GetNext(0); n != reopened.GetTail_(); n = n->GetNext(0))
        positions.push_back(n->GetPosition());
    ASSERT_EQ(40u, positions.size());
    // The four level-4 nodes are kept apart from the three the cache holds.
    EXPECT_EQ(4, reopened.GetUpperNodeCount());
    EXPECT_EQ(3, reopened.GetReadCacheCount());
    b.Core().m_Log = {};
    for (long long at : positions) {
        if (at != positions[9] && at != positions[19] && at != positions[29] && at != positions[39])
            continue;
        reopened.GetNode(at);
    }
    EXPECT_TRUE(b.Core().m_Log.entries.empty());
    // positions[0] is used between every other load: it is never read again.
    for (std::size_t i = 1; i < 9; ++i) {
        reopened.GetNode(positions[i]);
        reopened.GetNode(positions[0]);
    }
    const std::string first = "r" + std::to_string(positions[0]) + "+";
    EXPECT_EQ(1, std::count_if(b.Core().m_Log.entries.begin(), b.Core().m_Log.entries.end(),
                               [&](const std::string& e) { return e.rfind(first, 0) == 0; }));
    EXPECT_EQ(9u, b.Core().m_Log.readSizes.size());
    // A budget in bytes: as many nodes as fit, at least the last one used.
    const long long nodeBytes = reopened.GetNode(positions[1])->GetMemoryBytes_();
    reopened.SetReadCacheSize(1000);
    reopened.SetReadCacheBytes(5 * nodeBytes);
    for (std::size_t i = 0; i < 9; ++i)
        reopened.GetNode(positions[i]);
    EXPECT_EQ(5, reopened.GetReadCacheCount());
    EXPECT_EQ(5 * nodeBytes, reopened.GetReadCacheBytes());
    reopened.SetReadCacheBytes(0);
    EXPECT_EQ(1, reopened.GetReadCacheCount());
}

// A node rewritten where it lies while cached is counted as it now stands, so that
// the cache's bound holds what the nodes take: larger (the record moves) and smaller
// (it stays) alike.
TEST_F(NodeLinks, TheReadCacheCountsARewrittenNodeAsItNowStands)
{
    const std::string content(1000, 'c');
    for (int id = 1; id <= 8; ++id)
        list.Insert(id, vosk::BinaryKey(content.data(), static_cast<int>(content.size())));
    IDList reopened(&traits);
    reopened.SetStream(b.Interface());
    reopened.SetReadCacheBytes(64 * 1024);
    vosk::BinaryKey element;
    ASSERT_TRUE(reopened.FindElement(4, element));
    ASSERT_EQ(reopened.SumReadCacheNodeBytes_(), reopened.GetReadCacheBytes());
    const std::string larger(4 * content.size(), 'L');
    const std::string smaller(content.size() / 4, 's');
    for (const std::string* next : {&larger, &smaller, &content}) {
        SCOPED_TRACE(next->size());
        ASSERT_TRUE(reopened.FindElement(4, element));
        reopened.Insert(4, vosk::BinaryKey(next->data(), static_cast<int>(next->size())));
        EXPECT_EQ(reopened.SumReadCacheNodeBytes_(), reopened.GetReadCacheBytes());
        EXPECT_LE(reopened.GetReadCacheBytes(), 64 * 1024);
    }
    // A bound below what is cached trims to it, counting what the nodes take now.
    for (int id = 1; id <= 8; ++id)
        ASSERT_TRUE(reopened.FindElement(id, element));
    reopened.SetReadCacheBytes(3000);
    EXPECT_EQ(reopened.SumReadCacheNodeBytes_(), reopened.GetReadCacheBytes());
    EXPECT_LE(reopened.GetReadCacheBytes(), 3000);
}

// What a transaction used beyond the read cache outlives its commit within the
// commit cache's bounds, the most recently used; a load takes such a node without a
// read; a rollback with changes lets go of them, and the file's records are read
// again.
TEST_F(NodeLinks, ACommitKeepsTheNodesItUsedWithinTheCommitCache)
{
    for (int id = 1; id <= 6; ++id)
        Append(list, 1, id, vosk::BinaryKey("K", 1));
    IDList reopened(&traits);
    reopened.SetStream(b.Interface());
    reopened.SetReadCacheSize(2);
    reopened.SetCommitCacheBounds(3, LLONG_MAX);
    std::vector<long long> positions;
    reopened.BeginTransaction();
    for (auto* n = reopened.GetHead_()->GetNext(0); n != reopened.GetTail_(); n = n->GetNext(0))
        positions.push_back(n->GetPosition());
    ASSERT_EQ(6u, positions.size());
    reopened.CommitTransaction();
    EXPECT_EQ(2, reopened.GetReadCacheCount());
    EXPECT_EQ(3, reopened.GetCommitCacheCount());
    b.Core().m_Log = {};
    for (int i : {1, 2, 3})
        reopened.GetNode(positions[i]);
    EXPECT_TRUE(b.Core().m_Log.readSizes.empty());
    EXPECT_EQ(3, reopened.GetCommitCacheCount());
    reopened.GetNode(positions[0]);
    EXPECT_EQ(1u, b.Core().m_Log.readSizes.size());

    // Within bytes: two nodes' worth keeps two.
    const long long nodeBytes = reopened.GetNode(positions[1])->GetMemoryBytes_();
    reopened.SetCommitCacheBounds(3, 2 * nodeBytes);
    reopened.BeginTransaction();
    for (long long at : positions)
        reopened.GetNode(at);
    reopened.CommitTransaction();
    EXPECT_EQ(2, reopened.GetCommitCacheCount());

    // A kept node changed in the next transaction, which is rolled back.
    reopened.BeginTransaction();
    Node* kept = reopened.GetNode(positions[2]);
    kept->SetElement(3, vosk::BinaryKey("X", 1));
    reopened.WriteNode(kept);
    reopened.RollbackTransaction();
    EXPECT_EQ(0, reopened.GetCommitCacheCount());
    b.Core().m_Log = {};
    EXPECT_EQ(vosk::BinaryKey("K", 1), reopened.GetNode(positions[2])->GetElement());
    EXPECT_EQ(1u, b.Core().m_Log.readSizes.size());
    EXPECT_EQ(0u, RaisedText([&] {
                      reopened.SetCommitCacheBounds(-1, 0);
                  }).find(AssertionHead("count >= 0", "Laddera_SkipListT")));
}

} // namespace

namespace {

struct FakeNode
{
    long long position = 0;
    bool registered = false;
    long long GetPosition() const { return position; }
    void SetRegistered_(bool r) { registered = r; }
};

TEST(NodePool, NodesThatOutliveTheirThreadsPoolAreStillFreed)
{
    // A list made before the thread's first node lives in a thread-local object
    // destroyed after the thread's pool of released nodes: its nodes go back to the
    // heap then, not into a pool that is gone (the sanitizer reports a leak or a use
    // after its end otherwise).
    struct Held
    {
        Backing backing;
        TestTraits traits;
        Laddera::SkipListT<TestTraits> list{&traits};
        Held() { list.SetStream(backing.Interface()); }
    };
    std::thread([] {
        thread_local std::unique_ptr<Held> kept;
        kept = std::make_unique<Held>();
        Laddera::TransactionT<TestTraits> t(&kept->list);
        for (int key = 1; key <= 200; ++key)
            kept->list.Insert(key, Wide("x"));
        t.Commit();
        EXPECT_EQ(200, kept->list.GetCount());
    }).join();
}

// Random additions and removals against a map: a few hundred positions churned first,
// then thousands, so that the table grows and removals shift clusters back.
TEST(NodeTable, FindsWhatItHoldsThroughAdditionsAndRemovals)
{
    Laddera::NodeTableT<FakeNode> table;
    std::vector<FakeNode> nodes(3000);
    for (std::size_t i = 0; i < nodes.size(); ++i)
        nodes[i].position = 901 + 256 * static_cast<long long>(i);
    std::map<long long, FakeNode*> model;
    std::mt19937 random(5);
    for (int step = 0; step < 40000; ++step) {
        FakeNode& node = nodes[random() % (step < 20000 ? 200 : nodes.size())];
        if (node.registered) {
            table.Remove(&node);
            model.erase(node.position);
        } else {
            table.Add(&node);
            model[node.position] = &node;
        }
        ASSERT_EQ(static_cast<int>(model.size()), table.Count());
        if (step % 97 != 0)
            continue;
        for (const FakeNode& n : nodes)
            ASSERT_EQ(n.registered ? &n : nullptr, table.Find(n.position)) << step;
    }
    // A second node under a position takes the first one's place.
    FakeNode twin{nodes[0].position};
    table.Add(&twin);
    EXPECT_EQ(&twin, table.Find(twin.position));
    EXPECT_FALSE(nodes[0].registered);
    table.Clear();
    EXPECT_EQ(0, table.Count());
    EXPECT_FALSE(twin.registered);
    EXPECT_EQ(nullptr, table.Find(twin.position));
}

struct IntOrder
{
    int operator()(int a, int b) const { return (a > b) - (a < b); }
};
using IntKeptIndex = Laddera::KeptIndexT<int, int, IntOrder>;

// The kept index against an ordered map, through adds and removals enough to merge
// its two arrays many times: every split, forwards (keys below the argument) and
// backwards (keys not above it), names the nodes the map names.
TEST(KeptIndex, SplitsAsAnOrderedMapDoes)
{
    std::vector<int> nodes(1000);
    std::map<int, int*> model;
    IntKeptIndex index;
    for (int key = 0; key < 1000; key += 4) {
        index.Append(key, &nodes[static_cast<std::size_t>(key)]);
        model[key] = &nodes[static_cast<std::size_t>(key)];
    }
    std::mt19937 random(5);
    const auto check = [&] {
        for (int argument = -1; argument <= 1000; argument += 7) {
            const auto [below, after] = index.Split([argument](int key) { return key < argument; });
            const auto first = model.lower_bound(argument);
            ASSERT_EQ(first == model.begin() ? nullptr : std::prev(first)->second, below) << argument;
            ASSERT_EQ(first == model.end() ? nullptr : first->second, after) << argument;
            const auto [notAbove, above] = index.Split([argument](int key) { return key <= argument; });
            const auto next = model.upper_bound(argument);
            ASSERT_EQ(next == model.begin() ? nullptr : std::prev(next)->second, notAbove) << argument;
            ASSERT_EQ(next == model.end() ? nullptr : next->second, above) << argument;
        }
    };
    check();
    for (int n = 0; n < 4000; ++n) {
        const int key = static_cast<int>(random() % 1000);
        int* node = &nodes[static_cast<std::size_t>(key)];
        if (random() % 3 != 0) {
            ASSERT_EQ(model.count(key) == 0, index.Add(key, node)) << key;
            model.emplace(key, node);
        } else {
            ASSERT_EQ(model.erase(key) == 1, index.Remove(key, node)) << key;
        }
        ASSERT_EQ(model.size(), index.Size());
        if (n % 97 == 0)
            check();
    }
    check();
}

TEST(KeptIndex, RemovesOnlyTheNodeListedUnderTheKey)
{
    int a = 0;
    int b = 0;
    IntKeptIndex index;
    index.Append(1, &a);
    EXPECT_TRUE(index.Add(2, &b));
    EXPECT_FALSE(index.Add(2, &a));
    EXPECT_FALSE(index.Remove(1, &b));
    EXPECT_FALSE(index.Remove(2, &a));
    EXPECT_TRUE(index.Remove(2, &b));
    EXPECT_TRUE(index.Remove(1, &a));
    EXPECT_EQ(0u, index.Size());
    const auto [below, above] = index.Split([](int) { return true; });
    EXPECT_EQ(nullptr, below);
    EXPECT_EQ(nullptr, above);
}

// A commit's queue in the order of positions: what a stable sort gives, for short
// queues and long ones, with equal positions and positions of any size, and for
// queues whose leading positions (`ordered` of them) or trailing ones (`orderedTail`)
// come in order, or all but a few (`strewn`) changed at random.
TEST(PositionSort, OrdersAsAStableSortDoes)
{
    std::mt19937_64 random(9);
    const struct
    {
        std::size_t count;
        long long range;
        std::size_t ordered = 0;
        std::size_t orderedTail = 0;
        std::size_t strewn = 0;
    } cases[] = {{0, 1},
                 {1, 1},
                 {300, 50},
                 {511, 1LL << 20},
                 {512, 1LL << 20},
                 {5000, 3000},
                 {5000, 1LL << 11},
                 {20000, 1LL << 45},
                 {20000, LLONG_MAX},
                 {300, 50, 300},
                 {20000, 3000, 20000},
                 {20000, 1LL << 45, 19999},
                 {600, 50, 0, 599},
                 {5000, 3000, 0, 4990},
                 {20000, 1LL << 45, 0, 19700},
                 {20000, 3000, 0, 10000},
                 {5000, 3000, 0, 0, 40},
                 {20000, 1LL << 45, 0, 0, 500},
                 {20000, 1LL << 45, 0, 0, 3000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " below " + std::to_string(c.range) + ", " +
                     std::to_string(c.ordered) + " in order, " + std::to_string(c.orderedTail) +
                     " at the end");
        std::vector<std::pair<long long, int>> items;
        for (std::size_t i = 0; i < c.count; ++i)
            items.emplace_back(static_cast<long long>(random() % static_cast<unsigned long long>(c.range)),
                               static_cast<int>(i));
        std::stable_sort(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(c.ordered),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::stable_sort(items.end() - static_cast<std::ptrdiff_t>(c.orderedTail), items.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // A few positions out of order strewn over an ordered queue.
        if (c.strewn > 0) {
            std::stable_sort(items.begin(), items.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (std::size_t k = 0; k < c.strewn; ++k)
                items[random() % c.count].first =
                    static_cast<long long>(random() % static_cast<unsigned long long>(c.range));
        }
        auto expected = items;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::pair<long long, int>> scratch;
        Laddera::SortByPosition(items, scratch);
        EXPECT_EQ(expected, items);
    }
    // Unsigned words, as the external sorter's: with the top bit set, varying in
    // their high bits only, in their high bits and lowest two with none between (the
    // digits between are passed over), or all bits.
    for (const int shift : {0, 50, 40}) {
        SCOPED_TRACE(shift);
        std::vector<std::pair<std::uint64_t, int>> words;
        for (int i = 0; i < 20000; ++i)
            words.emplace_back(shift == 0    ? random()
                               : shift == 40 ? (random() % 5000) << shift | random() % 4
                                             : (random() % 5000) << shift | 7,
                               i);
        auto expected = words;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::pair<std::uint64_t, int>> scratch;
        Laddera::SortByPosition(words, scratch);
        EXPECT_EQ(expected, words);
    }
}

} // namespace
