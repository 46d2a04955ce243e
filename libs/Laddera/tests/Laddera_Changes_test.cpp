#include "Laddera_TestSupport.h"

#include <Laddera_Cursors.h>
#include <Laddera_ElementTraits.h>
#include <Laddera_SkipListT.h>
#include <Streams_FileTypedStreams.h>

#include <kelmar/testing/Files.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace LadderaTest;
using ByID = KelmarIdxStream::IDSkipListTraits<vosk::BinaryKey>;
using IDList = Laddera::SkipListT<ByID>;
using TestList = Laddera::SkipListT<TestTraits>;
using Node = Laddera::NodeT<TestTraits>;
using NodeRef = Holdwell::RefPtr<Node>;

// A source that answers one value forever.
Laddera::LevelSource Always(std::int32_t value)
{
    return [value] { return value; };
}
// Levels 1, 2, 3 ... in turn from a scripted list of levels.
Laddera::LevelSource Levels(std::vector<int> levels)
{
    auto state = std::make_shared<std::pair<std::vector<int>, std::size_t>>(std::move(levels), 0);
    auto pending = std::make_shared<int>(0);
    return [state, pending]() -> std::int32_t {
        // Each level L is L-1 low draws followed by one high draw.
        if (*pending == 0) {
            auto& [list, next] = *state;
            *pending = list[next++ % list.size()];
        }
        return --*pending > 0 ? 0 : 2147483647;
    };
}

// The list's keys and elements in level-0 order, as "key=element" items.
std::vector<std::string> Contents(TestList& list)
{
    std::vector<std::string> items;
    NodeRef n = list.GetFirstNode();
    while (n.Get() != list.GetTail_()) {
        items.push_back(std::to_string(n->GetElementKey()) + "=" + Narrow(n->GetElement()));
        n = NodeRef(n->GetNext(0), true);
    }
    return items;
}
std::vector<std::string> Contents(const std::multimap<int, std::string>& model)
{
    std::vector<std::string> items;
    for (const auto& [key, element] : model)
        items.push_back(std::to_string(key) + "=" + element);
    return items;
}

// A list over a memory stream, or over a real file (read through its mapping).
struct ListFixture
{
    Backing backing;
    std::unique_ptr<KelmarTest::TemporaryFolder> folder;
    TestTraits traits;
    std::unique_ptr<TestList> list;
    // Nodes the commits keep beyond the read cache (SetCommitCacheBounds).
    int commitCache = 0;
    explicit ListFixture(Laddera::LevelSource levels = Always(2147483647), bool file = false,
                         int keptByCommits = 0)
        : commitCache(keptByCommits)
    {
        if (file)
            folder = std::make_unique<KelmarTest::TemporaryFolder>("laddera-model");
        Reopen(std::move(levels));
    }
    void Reopen(Laddera::LevelSource levels)
    {
        list.reset();
        list = std::make_unique<TestList>(&traits);
        list->SetLevelSource(std::move(levels));
        // A small read cache, so that loads push out nodes a change may still use.
        list->SetReadCacheSize(2);
        list->SetCommitCacheBounds(commitCache, LLONG_MAX);
        list->SetStream(folder ? FileInterface() : backing.Interface());
    }
    Holdwell::CoPtr<Streams::IBinaryReadWriteStream> FileInterface() const
    {
        const std::string path = folder->Path("list").string();
        return Holdwell::CoPtr<Streams::IBinaryReadWriteStream>(Streams::FileBinaryReadWriteStream::Create(
            Textura::StringT<char16_t>(std::u16string(path.begin(), path.end()).c_str()),
            Streams::amRead | Streams::amWrite, Streams::crOpenAlways, 0, true));
    }
};

// Over a file, searches outside transactions read the mapped records: they must find
// what the searches over nodes find. With nodes kept across commits, what the next
// transaction changes and rolls back must not stay in them.
class SkipListModel : public ::testing::TestWithParam<std::tuple<bool, bool>>
{};

TEST_P(SkipListModel, RandomOperationsMatchAMultimapModel)
{
    std::mt19937 random(20261217);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    Laddera::LevelRandom levels(7);
    auto levelSource = [&levels] { return levels(); };
    ListFixture f(levelSource, std::get<0>(GetParam()), std::get<1>(GetParam()) ? 4 : 0);
    std::multimap<int, std::string> model;
    std::multimap<int, std::string> committed;
    int depth = 0;
    for (int step = 0; step < 1000; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        TestList& list = *f.list;
        const int key = pick(40);
        // Lengths around the point where a record outgrows its 256 bytes.
        const std::string element(static_cast<std::size_t>(1 + pick(140)), static_cast<char>('a' + pick(26)));
        const int op = pick(100);
        if (op < 35) {
            const auto it = model.lower_bound(key);
            const bool fresh = it == model.end() || it->first != key;
            EXPECT_EQ(fresh, list.Insert(key, Wide(element)));
            if (fresh)
                model.emplace(key, element);
            else
                it->second = element;
        } else if (op < 45) {
            const int endKey = model.empty() ? key : model.rbegin()->first + pick(2);
            TestList::InsertPoint at;
            list.FillInsertPointAtEnd(&at);
            EXPECT_TRUE(list.InsertNode(&at, endKey, Wide(element)));
            model.emplace_hint(model.end(), endKey, element);
        } else if (op < 70) {
            const auto it = model.lower_bound(key);
            const bool present = it != model.end() && it->first == key;
            EXPECT_EQ(present, list.Remove(key));
            if (present)
                model.erase(it);
        } else if (op < 78 && depth < 3) {
            list.BeginTransaction();
            ++depth;
        } else if (op < 86 && depth > 0) {
            list.CommitTransaction();
            if (--depth == 0)
                committed = model;
        } else if (op < 92 && depth > 0) {
            list.RollbackTransaction();
            if (--depth == 0)
                model = committed;
        } else if (op < 95 && depth == 0) {
            f.Reopen(levelSource);
        } else {
            Text found;
            const auto it = model.lower_bound(key);
            const bool present = it != model.end() && it->first == key;
            EXPECT_EQ(present, list.FindElement(key, found));
            EXPECT_EQ(present ? it->second : "", Narrow(found));
            // The ends of the run of equal keys, and where an empty run would be.
            auto first = list.GetRangeFirst(key);
            auto last = list.GetRangeLast(key);
            EXPECT_EQ(present, first.IsInRange());
            EXPECT_EQ(present, last.IsInRange());
            if (present) {
                EXPECT_EQ(it->second, Narrow(first.GetElement()));
                EXPECT_EQ(std::prev(model.upper_bound(key))->second, Narrow(last.GetElement()));
            } else {
                EXPECT_EQ(it == model.end(), first.AtTail());
                EXPECT_EQ(it == model.begin(), last.AtHead());
            }
        }
        if (depth == 0)
            committed = model;
        TestList& now = *f.list;
        now.CheckInvariants("model");
        ASSERT_EQ(Contents(model), Contents(now));
        ASSERT_EQ(static_cast<long long>(model.size()), now.GetCount());
    }
    while (depth-- > 0)
        f.list->CommitTransaction();
    f.Reopen(levelSource);
    EXPECT_EQ(Contents(model), Contents(*f.list));
    EXPECT_TRUE(f.list->IsConsistent());
}

INSTANTIATE_TEST_SUITE_P(InMemoryAndInAFile, SkipListModel,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<bool, bool>>& info) {
                             return std::string(std::get<0>(info.param) ? "File" : "Memory") +
                                    (std::get<1>(info.param) ? "KeptByCommits" : "");
                         });

TEST(SkipListSearch, EmptyListSearchesEndOnTheSentinels)
{
    ListFixture f;
    TestList& list = *f.list;
    NodeRef n;
    EXPECT_FALSE(list.FindNode_(5, n));
    EXPECT_EQ(list.GetTail_(), n.Get());
    EXPECT_FALSE(list.FindLastNode_(5, n));
    EXPECT_EQ(list.GetHead_(), n.Get());
    EXPECT_FALSE(list.FindNode(5, n));
    EXPECT_TRUE(n.IsNull());
    EXPECT_EQ(list.GetTail_(), list.GetFirstNode().Get());
    EXPECT_EQ(list.GetHead_(), list.GetLastNode().Get());
    TestList::InsertPoint at;
    list.FillInsertPoint(5, &at);
    EXPECT_EQ(list.GetHead_(), at.forwardUpdate[0].Get());
    EXPECT_EQ(list.GetTail_(), at.backwardUpdate[0].Get());
    EXPECT_TRUE(at.forwardUpdate[1].IsNull());
    EXPECT_TRUE(at.backwardUpdate[1].IsNull());
}

TEST(SkipListSearch, RunsOfEqualKeysAreBracketedAndFoundAtBothEnds)
{
    // 10, 20, then 20 and 30 added at the end: the second 20 follows the first.
    ListFixture f(Levels({2, 1, 3, 1}));
    TestList& list = *f.list;
    list.Insert(10, Wide("a"));
    list.Insert(20, Wide("b"));
    TestList::InsertPoint at;
    list.FillInsertPointAtEnd(&at);
    EXPECT_TRUE(list.InsertNode(&at, 20, Wide("c")));
    list.FillInsertPointAtEnd(&at);
    EXPECT_TRUE(list.InsertNode(&at, 30, Wide("d")));
    ASSERT_EQ((std::vector<std::string>{"10=a", "20=b", "20=c", "30=d"}), Contents(list));

    NodeRef n;
    EXPECT_TRUE(list.FindNode_(20, n));
    EXPECT_EQ("b", Narrow(n->GetElement()));
    EXPECT_TRUE(list.FindLastNode_(20, n));
    EXPECT_EQ("c", Narrow(n->GetElement()));
    list.FillInsertPoint(20, &at);
    EXPECT_EQ(10, at.forwardUpdate[0]->GetElementKey());
    EXPECT_EQ(30, at.backwardUpdate[0]->GetElementKey());
    // Below and above every key.
    EXPECT_FALSE(list.FindNode_(5, n));
    EXPECT_EQ(10, n->GetElementKey());
    EXPECT_FALSE(list.FindNode_(35, n));
    EXPECT_EQ(list.GetTail_(), n.Get());
    EXPECT_FALSE(list.FindLastNode_(35, n));
    EXPECT_EQ(30, n->GetElementKey());

    // An insertion by key replaces the first of the run.
    EXPECT_FALSE(list.Insert(20, Wide("e")));
    EXPECT_EQ((std::vector<std::string>{"10=a", "20=e", "20=c", "30=d"}), Contents(list));
    // An absent key: the element is emptied and the insert point is ready.
    Text element = Wide("x");
    EXPECT_FALSE(list.FindElement(25, element, &at));
    EXPECT_EQ(0, element.Length());
    EXPECT_TRUE(list.InsertNode(&at, 25, Wide("f")));
    EXPECT_EQ((std::vector<std::string>{"10=a", "20=e", "20=c", "25=f", "30=d"}), Contents(list));
    list.CheckInvariants("dups");
}

// By-ID list: node records whose content is a byte string, so that sizes change by
// single bytes.
struct IDFixture
{
    Backing backing;
    ByID traits;
    IDList list{&traits};
    IDFixture()
    {
        list.SetLevelSource(Always(2147483647));
        list.SetStream(backing.Interface());
    }
    long long PositionOf(std::int32_t id)
    {
        Holdwell::RefPtr<Laddera::NodeT<ByID>> n;
        EXPECT_TRUE(list.FindNode(id, n));
        return n->GetPosition();
    }
};

vosk::BinaryKey Bytes(int n)
{
    return vosk::BinaryKey(std::string(static_cast<std::size_t>(n), 'k').c_str(), n);
}

TEST(SkipListChanges, AReplacementMovesOnlyWhenItsRecordGrows)
{
    struct Case
    {
        const char* name;
        int before;
        int after;
        bool moves;
    };
    const Case cases[] = {
        {"shorter", 10, 9, false},
        {"same size", 10, 10, false},
        {"one byte more, still inside the padding", 10, 11, true},
        {"one byte more past 256", 300, 301, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IDFixture f;
        f.list.Insert(1, Bytes(1));
        f.list.Insert(2, Bytes(c.before));
        f.list.Insert(3, Bytes(1));
        const long long at = f.PositionOf(2);
        const long long end = f.list.GetStreamSize();
        EXPECT_FALSE(f.list.Insert(2, Bytes(c.after)));
        EXPECT_EQ(3, f.list.GetCount());
        EXPECT_EQ(c.moves ? end : at, f.PositionOf(2));
        // The neighbours' records on disk link to where the node is now.
        const std::string& bytes = f.backing.Bytes();
        const long long moved = f.PositionOf(2);
        const auto linkAt = [&](long long record, int levelField) {
            long long v;
            std::int32_t size;
            std::memcpy(&size, bytes.data() + record, 4);
            std::memcpy(&v, bytes.data() + record + size - 16 + 8 * levelField, 8);
            return v;
        };
        EXPECT_EQ(moved, linkAt(f.PositionOf(1), 0)); // forward of node 1
        EXPECT_EQ(moved, linkAt(f.PositionOf(3), 1)); // backward of node 3
        f.list.CheckInvariants("ids");
        IDList again(&f.traits);
        again.SetStream(f.backing.Interface());
        vosk::BinaryKey found;
        EXPECT_TRUE(again.FindElement(2, found));
        EXPECT_EQ(c.after, found.Length());
    }
}

// A node's kept place finds it again, without a search, only while no node of the
// list has moved or left; an insertion of other nodes and rewrites where nodes lie
// keep it. What is rewritten there is what searches, the file and a rollback see.
TEST(SkipListChanges, AKeptPlaceFindsItsNodeUntilANodeMovesOrLeaves)
{
    struct Case
    {
        const char* name;
        std::function<void(ListFixture&)> change;
        bool kept;
    };
    const Case cases[] = {
        {"nothing", [](ListFixture&) {}, true},
        {"other keys inserted",
         [](ListFixture& f) { f.list->Insert(15, Wide("new")), f.list->Insert(1, Wide("x")); }, true},
        {"another node rewritten where it lies", [](ListFixture& f) { f.list->Insert(30, Wide("cc")); },
         true},
        {"committed", [](ListFixture& f) { f.list->BeginTransaction(), f.list->CommitTransaction(); }, true},
        {"the node grew and moved", [](ListFixture& f) { f.list->Insert(20, Wide("longer")); }, false},
        {"another node grew and moved", [](ListFixture& f) { f.list->Insert(10, Wide("longer")); }, false},
        {"another node removed", [](ListFixture& f) { f.list->Remove(30); }, false},
        {"the node removed and put in again",
         [](ListFixture& f) { f.list->Remove(20), f.list->Insert(20, Wide("bb")); }, false},
        {"a change rolled back",
         [](ListFixture& f) {
             f.list->BeginTransaction();
             f.list->Insert(15, Wide("new"));
             f.list->RollbackTransaction();
         },
         false},
        {"the stream attached again", [](ListFixture& f) { f.Reopen(Always(2147483647)); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListFixture f(Levels({1, 3, 2}), true);
        for (const int key : {10, 20, 30})
            f.list->Insert(key, Wide(std::string(2, static_cast<char>('a' + key / 10 - 1))));
        TestList::InsertPoint at;
        Text found;
        ASSERT_TRUE(f.list->FindElement(20, found, &at));
        EXPECT_FALSE(f.list->InsertNode(&at, 20, Wide("bb")));
        const Laddera::NodePlace place = f.list->PlaceAfter(at);
        at.Clear();
        c.change(f);

        NodeRef node;
        found = Wide("unchanged");
        EXPECT_EQ(c.kept, f.list->FindElementAt(place, 20, found, node));
        EXPECT_EQ(c.kept, !node.IsNull());
        if (!c.kept) {
            EXPECT_EQ("unchanged", Narrow(found));
            continue;
        }
        EXPECT_EQ("bb", Narrow(found));
        // Another key at the place is not taken.
        NodeRef other;
        EXPECT_FALSE(f.list->FindElementAt(place, 30, found, other));

        // A rewrite rolled back leaves the element as it was.
        f.list->BeginTransaction();
        f.list->RewriteNode(node, 20, Wide("BB"));
        f.list->RollbackTransaction();
        node = nullptr;
        EXPECT_TRUE(f.list->FindElement(20, found));
        EXPECT_EQ("bb", Narrow(found));

        // Rewritten in a transaction, at the same size: the node stays where it lay,
        // searches in the transaction, the file after the commit and a new open see it.
        TestList::InsertPoint again;
        ASSERT_TRUE(f.list->FindElement(20, found, &again));
        const Laddera::NodePlace fresh = f.list->PlaceAfter(again);
        again.Clear();
        f.list->BeginTransaction();
        ASSERT_TRUE(f.list->FindElementAt(fresh, 20, found, node));
        EXPECT_EQ(fresh.position, f.list->RewriteNode(node, 20, Wide("BB")).position);
        EXPECT_EQ(fresh.position, f.list->PlaceOf(node).position);
        EXPECT_TRUE(f.list->FindElement(20, found));
        EXPECT_EQ("BB", Narrow(found));
        f.list->CommitTransaction();
        node = nullptr;
        EXPECT_TRUE(f.list->FindElement(20, found));
        EXPECT_EQ("BB", Narrow(found));
        f.list->CheckInvariants("kept place");
        f.Reopen(Always(2147483647));
        EXPECT_TRUE(f.list->FindElement(20, found));
        EXPECT_EQ("BB", Narrow(found));
        EXPECT_EQ(3 + (std::string(c.name) == "other keys inserted" ? 2 : 0), f.list->GetCount());
    }
}

// A rewrite that grows the record moves the node: its new place finds it, the old
// one no longer does.
TEST(SkipListChanges, ARewriteThatGrowsMovesTheNodeToANewPlace)
{
    ListFixture f(Always(2147483647), true);
    f.list->Insert(1, Wide("a"));
    f.list->Insert(2, Wide("b"));
    TestList::InsertPoint at;
    Text found;
    ASSERT_TRUE(f.list->FindElement(2, found, &at));
    const Laddera::NodePlace before = f.list->PlaceAfter(at);
    at.Clear();
    NodeRef node;
    ASSERT_TRUE(f.list->FindElementAt(before, 2, found, node));
    const Laddera::NodePlace after = f.list->RewriteNode(node, 2, Wide("a longer element"));
    EXPECT_EQ(after.position, f.list->PlaceOf(node).position);
    node = nullptr;
    EXPECT_NE(before.position, after.position);
    EXPECT_FALSE(f.list->FindElementAt(before, 2, found, node));
    EXPECT_TRUE(f.list->FindElementAt(after, 2, found, node));
    EXPECT_EQ("a longer element", Narrow(found));
    node = nullptr;
    f.list->CheckInvariants("moved");
    f.Reopen(Always(2147483647));
    EXPECT_TRUE(f.list->FindElement(2, found));
    EXPECT_EQ("a longer element", Narrow(found));
}

// ChangeElementAt does what FindElementAt, a change and RewriteNode do: the element
// decoded or the caller's, changed and written where the node lies, or moved with
// its place when it grows; a stale place or another key changes nothing and calls
// nothing, and a change that throws leaves the element as it was.
TEST(SkipListChanges, AChangeAtAKeptPlaceIsAFindAndARewrite)
{
    struct Case
    {
        const char* name;
        bool decode;
        const char* held;
        const char* appended;
        const char* expected;
        bool moves;
    };
    const Case cases[] = {
        {"decoded, same size", true, "", "", "bb", false},
        {"decoded, grown", true, "", "+", "bb+", true},
        {"held, same size", false, "BB", "", "BB", false},
        {"held, grown", false, "BB", "++", "BB++", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListFixture f(Levels({1, 3, 2}), true);
        for (const int key : {10, 20, 30})
            f.list->Insert(key, Wide(std::string(2, static_cast<char>('a' + key / 10 - 1))));
        TestList::InsertPoint at;
        Text found;
        ASSERT_TRUE(f.list->FindElement(20, found, &at));
        const Laddera::NodePlace before = f.list->PlaceAfter(at);
        at.Clear();

        f.list->BeginTransaction();
        Laddera::NodePlace place = before;
        Text element = Wide(c.held);
        int calls = 0;
        const auto change = [&](Text& e) {
            ++calls;
            e = Wide(Narrow(e) + c.appended);
        };
        // Another key, or a stale place, is not taken.
        EXPECT_FALSE(f.list->ChangeElementAt(place, 30, element, c.decode, change));
        EXPECT_EQ(0, calls);
        Laddera::NodePlace stale{before.position, before.layout + 1};
        EXPECT_FALSE(f.list->ChangeElementAt(stale, 20, element, c.decode, change));
        EXPECT_EQ(0, calls);
        EXPECT_EQ(before.position, place.position);
        // A change that throws writes nothing.
        EXPECT_THROW(f.list->ChangeElementAt(place, 20, element, c.decode,
                                             [](Text&) { throw std::runtime_error("change"); }),
                     std::runtime_error);
        EXPECT_TRUE(f.list->FindElement(20, found));
        EXPECT_EQ("bb", Narrow(found));

        element = Wide(c.held);
        ASSERT_TRUE(f.list->ChangeElementAt(place, 20, element, c.decode, change));
        EXPECT_EQ(1, calls);
        EXPECT_EQ(c.expected, Narrow(element));
        EXPECT_EQ(c.moves, place.position != before.position);
        NodeRef node;
        ASSERT_TRUE(f.list->FindElementAt(place, 20, found, node));
        EXPECT_EQ(c.expected, Narrow(found));
        node = nullptr;
        f.list->CommitTransaction();
        f.list->CheckInvariants("changed at its place");
        f.Reopen(Always(2147483647));
        EXPECT_TRUE(f.list->FindElement(20, found));
        EXPECT_EQ(c.expected, Narrow(found));
        EXPECT_EQ(3, f.list->GetCount());
    }
}

TEST(SkipListChanges, RemovingAnAbsentKeyWritesNothing)
{
    IDFixture f;
    f.list.Insert(1, Bytes(1));
    f.backing.Core().m_Log = {};
    EXPECT_FALSE(f.list.Remove(2));
    EXPECT_EQ(std::vector<std::string>{}, f.backing.Core().m_Log.entries);
    EXPECT_FALSE(f.list.InTransaction());
}

TEST(SkipListChanges, RemovingTheOnlyNodeLinksHeadAndTailOnItsLevels)
{
    ListFixture f(Always(0)); // level 27
    TestList& list = *f.list;
    EXPECT_TRUE(list.Insert(4, Wide("a")));
    EXPECT_EQ(27, list.GetCurrentLevel());
    const long long size = list.GetStreamSize();
    EXPECT_TRUE(list.Remove(4));
    EXPECT_EQ(0, list.GetCount());
    EXPECT_EQ(size, list.GetStreamSize()); // the record stays in the file
    TestList again(&f.traits);
    again.SetStream(f.backing.Interface());
    for (int i = 0; i < 27; ++i) {
        EXPECT_EQ(again.GetTail_()->GetPosition(), again.GetHead_()->GetForwardRef(i));
        EXPECT_EQ(again.GetHead_()->GetPosition(), again.GetTail_()->GetBackwardRef(i));
    }
    EXPECT_EQ(0, again.GetCount());
    EXPECT_EQ(27, again.GetCurrentLevel());
}

// The file's bytes with its time stamp (bytes 1 to 8) zeroed.
std::string WithoutStampOf(std::string bytes)
{
    std::fill(bytes.begin() + 1, bytes.begin() + 9, '\0');
    return bytes;
}

// TestTraits that tell an element's content size without making the content, and
// write the content over a block it holds (as the index's descriptors do): the commit
// then makes the record of a node whose content is not made in a scratch of the
// list's, one record after another of every length.
struct SizingTraits : TestTraits
{
    int ElementContentStreamSize(const Element& e) const { return 4 + 2 * e.Length(); }
    void WriteElement(ElementContent& c, const Element& e) const
    {
        if (c.IsShared())
            c = ElementContent();
        c.Alloc(2 * e.Length());
        if (e.Length() > 0)
            std::memcpy(c.str(), e.c_str(), 2 * static_cast<std::size_t>(e.Length()));
        c.Modified();
    }
};

// SizingTraits that also lay a content's form out at an address: the commit then
// lays the record of a node whose content is not made out where it is written.
struct PlacingTraits : SizingTraits
{
    void PutElementContent(char* out, const Element& e) const
    {
        const std::int32_t bytes = 2 * e.Length();
        std::memcpy(out, &bytes, 4);
        if (bytes > 0)
            std::memcpy(out + 4, e.c_str(), static_cast<std::size_t>(bytes));
    }
};

// The same changes, in transactions and across reopening with a read cache of two
// nodes (so that replaced nodes were read back from the file, with no content made),
// give the same file and elements whichever traits the list has.
TEST(SkipListChanges, TraitsThatSizeElementsWriteTheFileOfTraitsThatDoNot)
{
    const auto run = [](auto& traits) {
        using List = Laddera::SkipListT<std::remove_reference_t<decltype(traits)>>;
        Backing backing;
        std::unique_ptr<List> list;
        const auto reopen = [&] {
            list.reset();
            list = std::make_unique<List>(&traits);
            list->SetLevelSource(Levels({1, 3, 2, 1, 4}));
            list->SetReadCacheSize(2);
            list->SetStream(backing.Interface());
        };
        reopen();
        std::mt19937 random(20261230);
        std::vector<std::string> seen;
        for (int round = 0; round < 6; ++round) {
            list->BeginTransaction();
            for (int step = 0; step < 40; ++step) {
                const int key = static_cast<int>(random() % 30);
                // Longer and shorter than the last, around a record's 256 bytes.
                const std::size_t length = 1 + random() % 150;
                list->Insert(key, Wide(std::string(length, static_cast<char>('a' + key % 26))));
                if (step % 9 == 8)
                    list->Remove(static_cast<int>(random() % 30));
            }
            list->CommitTransaction();
            if (round % 2 == 1)
                reopen();
            seen.push_back(WithoutStampOf(backing.Bytes()));
        }
        reopen();
        list->CheckInvariants("sizing");
        std::vector<std::string> items;
        for (int key = 0; key < 30; ++key) {
            Text found;
            if (list->FindElement(key, found))
                items.push_back(std::to_string(key) + "=" + Narrow(found));
        }
        return std::make_pair(seen, items);
    };
    TestTraits plain;
    SizingTraits sizing;
    PlacingTraits placing;
    const auto [plainFiles, plainItems] = run(plain);
    EXPECT_GT(plainItems.size(), 10u);
    for (const auto& [name, other] : {std::pair{"sizing", run(sizing)}, std::pair{"placing", run(placing)}}) {
        SCOPED_TRACE(name);
        const auto& [files, items] = other;
        ASSERT_EQ(plainFiles.size(), files.size());
        for (std::size_t i = 0; i < plainFiles.size(); ++i)
            EXPECT_TRUE(plainFiles[i] == files[i]) << "after commit " << i;
        EXPECT_EQ(plainItems, items);
    }
}

// Records appended in batches, their contents made one after another in the list's
// scratch (the sizing traits write each over the block the one before left there),
// longer and shorter in turn and across a record's 256 bytes, and one batch of a
// single record: the file and the elements are those of inserting them one by one,
// whichever traits the list has.
TEST(SkipListChanges, RecordsAppendedInBatchesWriteTheFileOfInsertions)
{
    const std::size_t lengths[] = {150, 3, 90, 1, 120, 7, 140, 2};
    const int batches[] = {1, 3, 8, 5};
    const auto run = [&](auto& traits, bool append) {
        using List = Laddera::SkipListT<std::remove_reference_t<decltype(traits)>>;
        Backing backing;
        auto list = std::make_unique<List>(&traits);
        list->SetLevelSource(Levels({1, 3, 2, 1, 4}));
        list->SetStream(backing.Interface());
        int key = 0;
        for (const int count : batches) {
            Laddera::TransactionT<std::remove_reference_t<decltype(traits)>> t(list.get());
            std::vector<std::int32_t> keys;
            std::vector<Text> elements;
            for (int i = 0; i < count; ++i, ++key) {
                keys.push_back(10 * (key + 1));
                const std::size_t length = lengths[static_cast<std::size_t>(key) % std::size(lengths)];
                elements.push_back(Wide(std::string(length, static_cast<char>('a' + key % 26))));
            }
            typename List::InsertPoint point;
            if (append)
                EXPECT_EQ(count, list->AppendMovedRecords(&point, keys.data(), elements.data(), count));
            else
                for (int i = 0; i < count; ++i)
                    list->Insert(keys[static_cast<std::size_t>(i)], elements[static_cast<std::size_t>(i)]);
            point.Clear();
            t.Commit();
        }
        list = std::make_unique<List>(&traits);
        list->SetStream(backing.Interface());
        list->CheckInvariants("appended");
        std::vector<std::string> items;
        for (int k = 10; k <= 10 * key; k += 10) {
            Text found;
            EXPECT_TRUE(list->FindElement(k, found)) << k;
            items.push_back(std::to_string(k) + "=" + std::to_string(found.Length()) +
                            Narrow(found).substr(0, 1));
        }
        return std::make_pair(WithoutStampOf(backing.Bytes()), items);
    };
    TestTraits plain;
    SizingTraits sizing;
    const auto inserted = run(plain, false);
    ASSERT_EQ(17u, inserted.second.size());
    EXPECT_EQ("170=150q", inserted.second.back());
    for (const bool sized : {false, true}) {
        SCOPED_TRACE(sized ? "sizing traits" : "plain traits");
        const auto appended = sized ? run(sizing, true) : run(plain, true);
        EXPECT_TRUE(appended.first == inserted.first);
        EXPECT_EQ(inserted.second, appended.second);
    }
}

TEST(SkipListChanges, ANodeAboveTheListLevelExtendsTheInsertPoint)
{
    ListFixture f(Levels({1, 3}));
    TestList& list = *f.list;
    list.Insert(1, Wide("a"));
    EXPECT_EQ(1, list.GetCurrentLevel());
    TestList::InsertPoint at;
    list.FillInsertPoint(2, &at);
    EXPECT_TRUE(at.forwardUpdate[1].IsNull());
    EXPECT_TRUE(list.InsertNode(&at, 2, Wide("b")));
    EXPECT_EQ(3, list.GetCurrentLevel());
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(list.GetHead_(), at.forwardUpdate[i].Get());
        EXPECT_EQ(list.GetTail_(), at.backwardUpdate[i].Get());
    }
    EXPECT_TRUE(at.forwardUpdate[3].IsNull());
}

// Clear empties only the levels the point was filled to: every way of filling it, and
// an insertion that lifts the list to a level its search never reached, must be
// emptied all the way up, the nodes let go, for the point to be used again.
TEST(SkipListChanges, ClearEmptiesEveryLevelAnyFillReached)
{
    struct Case
    {
        const char* name;
        std::function<void(TestList&, TestList::InsertPoint&)> fill;
    };
    const Case cases[] = {
        {"a search for a missing key",
         [](TestList& l, TestList::InsertPoint& at) { l.FillInsertPoint(25, &at); }},
        {"a search for a key held",
         [](TestList& l, TestList::InsertPoint& at) { l.FillInsertPoint(30, &at); }},
        {"the end", [](TestList& l, TestList::InsertPoint& at) { l.FillInsertPointAtEnd(&at); }},
        {"an insertion above the list's level",
         [](TestList& l, TestList::InsertPoint& at) {
             l.FillInsertPoint(25, &at);
             EXPECT_TRUE(l.InsertNode(&at, 25, Wide("x")));
             EXPECT_EQ(27, l.GetCurrentLevel());
         }},
        {"an append",
         [](TestList& l, TestList::InsertPoint& at) { EXPECT_TRUE(l.AppendNode(&at, 50, Wide("x"))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListFixture f(Levels({1, 3, 5, 2}), true);
        for (int key : {10, 20, 30, 40})
            f.list->Insert(key, Wide("a"));
        f.Reopen(Always(0)); // level 27 from here on
        TestList::InsertPoint at;
        c.fill(*f.list, at);
        EXPECT_FALSE(at.forwardUpdate[0].IsNull());
        at.Clear();
        for (int i = 0; i < Laddera::SKIPLIST_MAXLEVEL; ++i) {
            EXPECT_TRUE(at.forwardUpdate[i].IsNull()) << i;
            EXPECT_TRUE(at.backwardUpdate[i].IsNull()) << i;
            EXPECT_EQ(-1, at.forwardAt[i]) << i;
            EXPECT_EQ(-1, at.backwardAt[i]) << i;
        }
        EXPECT_EQ(Laddera::SKIPLIST_MAXLEVEL, at.unsearchedFrom);
        // Used again, the point leads where a fresh one does.
        f.list->FillInsertPoint(35, &at);
        EXPECT_TRUE(f.list->InsertNode(&at, 35, Wide("y")));
        const std::vector<std::string> items = Contents(*f.list);
        EXPECT_TRUE(std::is_sorted(items.begin(), items.end())) << testing::PrintToString(items);
        EXPECT_NE(items.end(), std::find(items.begin(), items.end(), "35=y"));
    }
}

TEST(SkipListChanges, AnInsertPointNeverFilledRaisesAndUndoesItself)
{
    ListFixture f;
    TestList& list = *f.list;
    TestList::InsertPoint empty;
    EXPECT_ANY_THROW(list.InsertNode(&empty, 1, Wide("a")));
    EXPECT_FALSE(list.InTransaction());
    EXPECT_EQ(0, list.GetCount());
}

TEST(SkipListChanges, AFailedInnerChangeKeepsTheOuterTransactionFromCommitting)
{
    ListFixture f;
    TestList& list = *f.list;
    list.Insert(1, Wide("a"));
    const std::string before = f.backing.Bytes();
    {
        Laddera::TransactionT<TestTraits> t(&list);
        list.Insert(2, Wide("b"));
        TestList::InsertPoint empty;
        EXPECT_ANY_THROW(list.InsertNode(&empty, 3, Wide("c")));
        EXPECT_EQ("The skip list transaction cannot be committed: a change inside it failed and was rolled "
                  "back. Roll the transaction back.",
                  RaisedText([&] { t.Commit(); }));
    }
    EXPECT_FALSE(list.InTransaction());
    EXPECT_EQ(before, f.backing.Bytes());
    EXPECT_EQ((std::vector<std::string>{"1=a"}), Contents(list));
    // The next transaction commits again.
    EXPECT_TRUE(list.Insert(2, Wide("b")));
    EXPECT_EQ(2, list.GetCount());
}

TEST(SkipListLevels, ExtremeDrawsGiveTheExtremeLevels)
{
    EXPECT_EQ(27, Laddera::LevelFromDraws(Always(0)));
    EXPECT_EQ(1, Laddera::LevelFromDraws(Always(2147483647)));
    EXPECT_EQ(1, Laddera::LevelFromDraws(Always(1073741824))); // exactly one half
    EXPECT_EQ(2, Laddera::LevelFromDraws(Levels({2})));
    EXPECT_EQ(1, Laddera::LevelFromBits(0));
    EXPECT_EQ(4, Laddera::LevelFromBits(0b10111));
    EXPECT_EQ(27, Laddera::LevelFromBits(~0ULL));
    EXPECT_EQ(27, Laddera::LevelFromBits((1ULL << 26) - 1));
    EXPECT_EQ(26, Laddera::LevelFromBits((1ULL << 25) - 1));
    Laddera::ListLevels draws;
    for (int i = 0; i < 1000; ++i) {
        const int level = draws.Next();
        ASSERT_GE(level, 1);
        ASSERT_LE(level, 27);
    }
}

// The draws of a list are its own: lists drawing on threads at once, one level and
// batches of levels, draw what each draws alone from the same start.
TEST(SkipListLevels, ConcurrencyListsDrawTheirOwnLevelsAtOnce)
{
    const auto draw = [](long long start, int t) {
        Laddera::ListLevels draws(start);
        std::vector<int> out;
        int levels[64];
        for (int i = 0; i < 2000; ++i) {
            const int count = t % 2 == 0 ? 1 : 1 + i % 64;
            if (count == 1)
                levels[0] = draws.Next();
            else
                draws.Next(levels, count);
            out.insert(out.end(), levels, levels + count);
        }
        return out;
    };
    std::vector<std::vector<int>> drawn(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] { drawn[static_cast<std::size_t>(t)] = draw(t % 2 * 1000, t); });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(draw(t % 2 * 1000, t), drawn[static_cast<std::size_t>(t)]) << t;
    // A batch is the levels drawn one by one.
    Laddera::ListLevels one(1000);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(drawn[1][static_cast<std::size_t>(i)], one.Next());
}

// The levels of a list: 100,000 draws from the starts the list's stream ends give
// come out at 1/2, 1/4, 1/8 ... within 2 % of each share, down to the levels that
// 10,000 draws are expected to reach (where 2 % is over two standard deviations);
// below them within four standard deviations.
TEST(SkipListLevels, AListsDrawsAreGeometricWithOneHalf)
{
    static constexpr int kDraws = 100000;
    for (const long long start : {0LL, 4096LL, 123456789LL}) {
        SCOPED_TRACE(start);
        Laddera::ListLevels draws(start);
        int observed[28] = {};
        for (int i = 0; i < kDraws; ++i)
            ++observed[draws.Next()];
        for (int k = 1; k <= 12; ++k) {
            const double expected = kDraws * std::ldexp(1.0, -k);
            const double bound = expected >= 10000 ? 0.02 * expected : 4 * std::sqrt(expected);
            EXPECT_NEAR(expected, observed[k], bound) << "level " << k;
        }
    }
}

// Two lists filled with the same elements in the same order give the same file, in
// one process and in two: the levels are a function of the list alone. The head's
// time of the last commit (8 bytes from offset 1) is the one field that differs.
TEST(SkipListLevels, ListsBuiltAlikeGiveTheSameFile)
{
    KelmarTest::TemporaryFolder folder("laddera-alike");
    const auto build = [&folder](const std::string& name) {
        TestTraits traits;
        TestList list(&traits);
        const std::string path = folder.Path(name).string();
        // Two sessions of a transaction each: the second draws from where the file
        // the first left ends.
        std::mt19937 order(11);
        for (int session = 0; session < 2; ++session) {
            list.SetStream(
                Holdwell::CoPtr<Streams::IBinaryReadWriteStream>(Streams::FileBinaryReadWriteStream::Create(
                    Textura::StringT<char16_t>(std::u16string(path.begin(), path.end()).c_str()),
                    Streams::amRead | Streams::amWrite, Streams::crOpenAlways, 0, true)));
            list.BeginTransaction();
            for (int i = 0; i < 5000; ++i) {
                const auto key = static_cast<std::int32_t>(order() % 1000000);
                list.Insert(key, Wide("element " + std::to_string(key)));
            }
            list.CommitTransaction();
            list.SetStream(nullptr);
        }
    };
    const auto masked = [&folder](const std::string& name) {
        std::string bytes = KelmarTest::ReadFile(folder.Path(name));
        if (bytes.size() > 9)
            bytes.replace(1, 8, 8, '\0');
        return bytes;
    };
    build("first");
    build("second");
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        build("child");
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string first = masked("first");
    ASSERT_GT(first.size(), 100000u);
    EXPECT_TRUE(first == masked("second"));
    EXPECT_TRUE(first == masked("child"));
}

// The kept upper levels: the lowest level from 2 whose nodes number at most the
// bound, as stepping up level by level finds it.
TEST(SkipListLevels, ThePinnedLevelKeepsAtMostTheBoundOfNodes)
{
    const auto stepping = [](long long count, long long bound) {
        int level = 2;
        while (level < 27 && (count >> (level - 1)) > bound)
            ++level;
        return level;
    };
    for (const long long bound : {1LL, 2048LL})
        for (const long long count : {0LL, 1LL, 2 * bound, 2 * bound + 1, 4 * bound + 3, 4 * bound + 4,
                                      100000LL, 1000000LL, 1LL << 40, LLONG_MAX})
            EXPECT_EQ(stepping(count, bound), Laddera::PinnedLevelFor(count, bound)) << count << " " << bound;
    std::mt19937_64 random(3);
    for (int i = 0; i < 10000; ++i) {
        const auto count = static_cast<long long>(random() >> (random() % 64));
        EXPECT_EQ(stepping(count, 2048), Laddera::PinnedLevelFor(count, 2048)) << count;
    }
}

TEST(SkipListLevels, LevelsAreGeometricWithOneHalf)
{
    // Chi-square over levels 1..9 and one bin for the rest; 9 degrees of freedom,
    // 27.88 is the 0.1% point. The seeds are fixed, so the test does not flake.
    static constexpr int kDraws = 200000;
    static constexpr int kBins = 10;
    const auto chiSquare = [](const std::function<int()>& level) {
        int observed[kBins] = {};
        for (int i = 0; i < kDraws; ++i)
            ++observed[std::min(level(), kBins) - 1];
        double chi = 0;
        for (int k = 1; k <= kBins; ++k) {
            const double p = k < kBins ? std::ldexp(1.0, -k) : std::ldexp(1.0, -(kBins - 1));
            const double expected = kDraws * p;
            chi += (observed[k - 1] - expected) * (observed[k - 1] - expected) / expected;
        }
        return chi;
    };
    Laddera::LevelRandom random(12345);
    const Laddera::LevelSource source = [&random] { return random(); };
    EXPECT_LT(chiSquare([&] { return Laddera::LevelFromDraws(source); }), 27.88);
    // Levels from 64 bits at a time, and so a list's: each step of its
    // counter mixed, from starts with every bit clear, every bit set and a plain number.
    std::mt19937_64 bits(54321);
    EXPECT_LT(chiSquare([&] { return Laddera::LevelFromBits(bits()); }), 27.88);
    for (const std::uint64_t start : {std::uint64_t{0}, ~std::uint64_t{0}, std::uint64_t{54321}}) {
        std::uint64_t counter = start;
        const auto level = [&] {
            return Laddera::LevelFromBits(Laddera::MixLevelBits(counter += Laddera::kLevelStep));
        };
        EXPECT_LT(chiSquare(level), 27.88) << start;
    }
    // And a source that only answers the upper half is far from geometric.
    int low = 0;
    for (int i = 0; i < 1000; ++i)
        low += Laddera::LevelFromDraws(Always(2000000000)) == 1;
    EXPECT_EQ(1000, low);
}

} // namespace
