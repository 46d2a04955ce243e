#include "Laddera_TestSupport.h"

#include <Faulter_Exceptions.h>
#include <Laddera_Cursors.h>
#include <Laddera_ElementTraits.h>
#include <Laddera_SkipListT.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace LadderaTest;
using ByID = KelmarIdxStream::IDSkipListTraits<vosk::BinaryKey>;
using IDList = Laddera::SkipListT<ByID>;
using TestList = Laddera::SkipListT<TestTraits>;

const std::string kNone = Repeat(Hex("FF FF FF FF FF FF FF FF"), 27);

// A sentinel record: size 440, level 27, then the forward and backward blocks.
std::string Sentinel(const std::string& forward, const std::string& backward)
{
    return Hex("B8 01 00 00 1B 00 00 00") + forward + backward;
}

// The bytes of a new list of header size H, all but the time stamp.
std::string EmptyList(const std::string& traitsHeader)
{
    const long long head = 21 + static_cast<long long>(traitsHeader.size());
    const long long tail = head + 440;
    return Hex("01") + std::string(8, '\0') + traitsHeader + Hex("00 00 00 00  00 00 00 00 00 00 00 00") +
           Sentinel(Repeat(Le64(tail), 27), kNone) + Sentinel(kNone, Repeat(Le64(head), 27));
}

std::string WithoutStamp(std::string bytes)
{
    std::fill(bytes.begin() + 1, bytes.begin() + 9, '\0');
    return bytes;
}

vosk::BinaryKey Key(const std::string& hex)
{
    const std::string bytes = Hex(hex);
    return vosk::BinaryKey(bytes.data(), static_cast<int>(bytes.size()));
}

TEST(SkipListFile, EmptyStreamBecomesTheEmptyListFile)
{
    struct Case
    {
        std::string name;
        std::function<std::string()> create;
        std::string expected;
    };
    const Case cases[] = {
        {"no traits header",
         [] {
             Backing b;
             ByID traits;
             IDList list(&traits);
             list.SetStream(b.Interface());
             EXPECT_TRUE(list.IsConsistent());
             EXPECT_EQ(0, list.GetCount());
             EXPECT_EQ(901, list.GetStreamSize());
             return b.Bytes();
         },
         EmptyList("")},
        {"four-byte traits header",
         [] {
             Backing b;
             TestTraits traits;
             traits.m_nLastID = 0x01020304;
             TestList list(&traits);
             list.SetStream(b.Interface());
             return b.Bytes();
         },
         EmptyList(Hex("04 03 02 01"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = c.create();
        EXPECT_NE(std::string(8, '\0'), bytes.substr(1, 8)); // a time stamp was written
        EXPECT_EQ(c.expected, WithoutStamp(bytes));
    }
}

TEST(SkipListFile, ReopeningReadsOnlyTheHeaderAndTheSentinels)
{
    Backing b;
    ByID traits;
    {
        IDList list(&traits);
        list.SetStream(b.Interface());
        Laddera::TransactionT<ByID> t(&list);
        Append(list, 1, 7, Key("01 02"));
        t.Commit();
    }
    EXPECT_EQ(901u + 256u, b.Bytes().size());
    b.Core().m_Log = {};
    IDList list(&traits);
    list.SetStream(b.Interface());
    EXPECT_EQ(1, list.GetCount());
    int read = 0;
    for (int n : b.Core().m_Log.readSizes)
        read += n;
    EXPECT_EQ(901, read);
}

TEST(SkipListFile, NodeRecordsAreWrittenInTheirGoldenForm)
{
    Backing b;
    ByID traits;
    IDList list(&traits);
    list.SetStream(b.Interface());
    {
        Laddera::TransactionT<ByID> t(&list);
        Append(list, 1, 7, Key("00 01 02 03 04 05 06 07 08 09"));
        t.Commit();
    }
    // Level 1, ID 7, a 10-byte key: content size 42, padded to 256 bytes.
    const std::string record = Hex("2A 00 00 00  01 00 00 00  07 00 00 00  0A 00 00 00") +
                               Hex("00 01 02 03 04 05 06 07 08 09") + Le64(461) + Le64(21) +
                               std::string(256 - 42, '\0');
    ASSERT_EQ(901u + 256u, b.Bytes().size());
    EXPECT_EQ(record, b.Bytes().substr(901));
    EXPECT_EQ(Le64(901), b.Bytes().substr(21 + 8, 8)); // the head's level-0 forward link

    // Level 27 with a 300-byte key: 8 + 4 + 304 + 432 = 748 bytes, no padding.
    const std::string big(300, 'k');
    {
        Laddera::TransactionT<ByID> t(&list);
        Append(list, 27, 8, vosk::BinaryKey(big.data(), 300));
        t.Commit();
    }
    ASSERT_EQ(901u + 256u + 748u, b.Bytes().size());
    const std::string tall = b.Bytes().substr(901 + 256);
    EXPECT_EQ(Hex("EC 02 00 00  1B 00 00 00  08 00 00 00  2C 01 00 00") + big, tall.substr(0, 316));
    EXPECT_EQ(Le64(901), tall.substr(316 + 8 * 27, 8)); // backward level 0: the first node
    EXPECT_EQ(748u, tall.size());
    EXPECT_EQ(2, list.GetCount());
}

// Content size S of a by-ID level-1 record with a key of n bytes: 32 + n.
TEST(SkipListNodes, ARecordIsReadIn256BytesAndThenItsRest)
{
    struct Case
    {
        int size;
        std::vector<int> reads;
    };
    const Case cases[] = {{256, {256}}, {257, {256, 1}}, {1000, {256, 744}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Backing b;
        ByID traits;
        {
            IDList list(&traits);
            list.SetStream(b.Interface());
            const std::string key(c.size - 32, 'x');
            Append(list, 1, 1, vosk::BinaryKey(key.data(), static_cast<int>(key.size())));
        }
        IDList list(&traits);
        list.SetStream(b.Interface());
        b.Core().m_Log = {};
        auto* node = list.GetNode(901);
        ASSERT_NE(nullptr, node);
        EXPECT_EQ(c.reads, b.Core().m_Log.readSizes);
        EXPECT_EQ(c.size - 32, node->GetElement().Length());
        EXPECT_EQ(node, list.GetHead_()->GetNext(0)); // found in the pool, not read again
        EXPECT_EQ(c.reads, b.Core().m_Log.readSizes);
    }
}

TEST(SkipListNodes, GetNodeOfNoneAndOfTheSentinelsReadsNothing)
{
    Backing b;
    ByID traits;
    IDList list(&traits);
    list.SetStream(b.Interface());
    b.Core().m_Log = {};
    EXPECT_EQ(nullptr, list.GetNode(-1));
    EXPECT_EQ(list.GetHead_(), list.GetNode(21));
    EXPECT_EQ(list.GetTail_(), list.GetNode(461));
    EXPECT_EQ(nullptr, list.GetTail_()->GetNext(0));
    EXPECT_EQ(nullptr, list.GetHead_()->GetPrev(26));
    EXPECT_TRUE(b.Core().m_Log.entries.empty());
    EXPECT_EQ(0, list.GetReadCacheCount());
}

TEST(SkipListNodes, ATransactionQueuesOneRecordPerPosition)
{
    Backing b;
    ByID traits;
    IDList list(&traits);
    list.SetStream(b.Interface());
    const std::string before = b.Bytes();
    list.BeginTransaction();
    auto* node = Append(list, 1, 5, Key("AA"));
    EXPECT_EQ(3, list.GetQueuedRecordCount()); // the node, the head, the tail
    EXPECT_EQ(901 + 256, list.GetStreamSize());
    node->SetElement(5, Key("BB CC"));
    list.WriteNode(node);
    list.WriteNode(node);
    EXPECT_EQ(3, list.GetQueuedRecordCount());
    EXPECT_EQ(901 + 256, list.GetStreamSize());
    EXPECT_EQ(before, b.Bytes()); // nothing reaches the stream before the commit
    list.CommitTransaction();
    EXPECT_EQ(Hex("02 00 00 00 BB CC"), b.Bytes().substr(901 + 12, 6));
}

TEST(SkipListNodes, WriteNodeLinksChangesOnlyTheLinkBytes)
{
    for (bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction);
        Backing b;
        ByID traits;
        IDList list(&traits);
        list.SetStream(b.Interface());
        auto* node = Append(list, 2, 5, Key("AA BB"));
        const std::string before = b.Bytes();
        if (inTransaction)
            list.BeginTransaction();
        // The tail no longer follows the node at level 1, so the node may point elsewhere.
        EXPECT_EQ(0u, RaisedText([&] {
                          node->SetForwardRef(1, 1);
                      }).find(AssertionHead("p->m_BackwardNodes[nIndex] != this", "Laddera_Nodes")));
        Laddera::NodeT<ByID>::Link(1, list.GetHead_(), list.GetTail_());
        node->SetForwardRef(1, 0x0102030405060708LL);
        list.WriteNodeLinks(node);
        if (inTransaction)
            list.CommitTransaction();
        std::string after = b.Bytes();
        // Record at 901: size, level, ID, key (4 + 2), then forward 0, forward 1.
        EXPECT_EQ(Le64(0x0102030405060708LL), after.substr(901 + 18 + 8, 8));
        after.replace(901 + 18 + 8, 8, before.substr(901 + 18 + 8, 8));
        EXPECT_EQ(before.substr(21), after.substr(21)); // the header may take the count along
    }
}

TEST(SkipListTransactions, OnlyTheOutermostCommitOrRollbackActs)
{
    enum Step
    {
        Begin,
        Append1,
        Commit,
        Rollback
    };
    struct Case
    {
        std::vector<Step> steps;
        long long count; // after the steps, in memory and in a reopened list
        std::size_t fileSize;
    };
    const Case cases[] = {
        {{Begin, Begin, Append1, Commit, Commit}, 1, 1157},
        {{Begin, Append1, Begin, Rollback, Commit}, 1, 1157}, // an inner rollback undoes nothing
        {{Begin, Append1, Rollback}, 0, 901},
        {{Begin, Begin, Append1, Commit, Rollback}, 0, 901},
        {{Begin, Append1, Commit, Begin, Append1, Rollback}, 1, 1157},
        {{Append1}, 1, 1157}, // outside a transaction straight to the file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.steps));
        Backing b;
        ByID traits;
        IDList list(&traits);
        list.SetStream(b.Interface());
        int id = 0;
        for (Step s : c.steps) {
            switch (s) {
            case Begin:
                list.BeginTransaction();
                break;
            case Append1:
                Append(list, 1, ++id, Key("01"));
                break;
            case Commit:
                list.CommitTransaction();
                break;
            case Rollback:
                list.RollbackTransaction();
                break;
            }
            EXPECT_EQ(list.GetTransactionLevel(), list.GetTransactionLevel_());
        }
        if (c.steps == std::vector<Step>{Append1})
            list.BeginTransaction(), list.CommitTransaction(); // the count goes with a commit
        EXPECT_EQ(0, list.GetTransactionLevel());
        EXPECT_EQ(c.count, list.GetCount());
        EXPECT_EQ(static_cast<long long>(c.fileSize), list.GetStreamSize());
        EXPECT_EQ(c.fileSize, b.Bytes().size());
        IDList reopened(&traits);
        reopened.SetStream(b.Interface());
        EXPECT_EQ(c.count, reopened.GetCount());
        EXPECT_TRUE(reopened.IsConsistent());
    }
}

TEST(SkipListTransactions, ACommitWritesRecordsThenHeaderThenTheConsistentByte)
{
    Backing b;
    TestTraits traits;
    TestList list(&traits);
    list.SetStream(b.Interface());
    list.BeginTransaction();
    Append(list, 1, 1, u"x");
    b.Core().m_Log = {};
    list.CommitTransaction();
    // Head at 25, tail at 465 and the new node at 905 lie end to end: one write.
    // Then the header fields from 1.
    const std::vector<std::string> expected = {"w0+1",  "sync",  "w25+1136", "w1+8", "w9+4",
                                               "w13+4", "w17+8", "sync",     "w0+1", "sync"};
    EXPECT_EQ(expected, b.Core().m_Log.entries);
    EXPECT_EQ('\x01', b.Bytes()[0]);
}

TEST(SkipListTransactions, CommitAndRollbackNeedAnOpenTransaction)
{
    Backing b;
    ByID traits;
    IDList list(&traits);
    list.SetStream(b.Interface());
    const std::string head = AssertionHead("m_nTransactionLevel > 0", "Laddera_SkipListT");
    EXPECT_EQ(0u, RaisedText([&] { list.CommitTransaction(); }).find(head));
    EXPECT_EQ(0u, RaisedText([&] { list.RollbackTransaction(); }).find(head));
    EXPECT_EQ(0, list.GetTransactionLevel());
}

TEST(SkipListTransactions, TransactionObjectsRefuseStepsOutOfTurn)
{
    Backing b;
    ByID traits;
    IDList list(&traits);
    list.SetStream(b.Interface());
    {
        Laddera::TransactionT<ByID> t(&list);
        EXPECT_EQ("A transaction cannot begin while it is open.", RaisedText([&] { t.Begin(&list); }));
        EXPECT_EQ(1, list.GetTransactionLevel());
        t.Commit();
        EXPECT_EQ("A transaction that is not open cannot be committed.", RaisedText([&] { t.Commit(); }));
        EXPECT_EQ("A transaction that is not open cannot be rolled back.", RaisedText([&] { t.Rollback(); }));
        t.Begin(&list); // again after a commit
        Append(list, 1, 1, Key("01"));
    } // left open: rolled back
    EXPECT_EQ(0, list.GetTransactionLevel());
    EXPECT_EQ(0, list.GetCount());
    EXPECT_EQ(901u, b.Bytes().size());
}

} // namespace

namespace {

TEST(SkipListRepairs, AFailedWriteOutLeavesTheListFlaggedAndRefusingChanges)
{
    Backing b;
    ByID traits;
    IDList list(&traits);
    list.SetStream(b.Interface());
    b.Core().m_nWrites = 0;
    b.Core().m_nFailAtWrite = 3; // the byte 0, the head, then the tail's record fails
    {
        Laddera::TransactionT<ByID> t(&list);
        Append(list, 1, 1, Key("01"));
        EXPECT_EQ("disk full", RaisedText([&] { t.Commit(); }));
        EXPECT_EQ(1, list.GetTransactionLevel());
    }
    b.Core().m_nFailAtWrite = 0;
    const std::string refusal =
        "The skip list cannot be changed: writing it out failed part way, so its file "
        "may be inconsistent. Open the file again.";
    EXPECT_EQ(0, list.GetTransactionLevel());
    EXPECT_FALSE(list.IsConsistent());
    EXPECT_EQ('\0', b.Bytes()[0]);
    EXPECT_EQ(refusal, RaisedText([&] { list.BeginTransaction(); }));
    EXPECT_EQ(refusal, RaisedText([&] { list.WriteNode(list.GetHead_()); }));
    list.SetStream(b.Interface());
    EXPECT_FALSE(list.IsConsistent());
    list.BeginTransaction(); // a fresh attach may change it again
    list.CommitTransaction();
    EXPECT_TRUE(list.IsConsistent());
}

TEST(SkipListRepairs, AnOutermostRollbackWithChangesMakesEveryNodeStale)
{
    Backing b;
    ByID traits;
    IDList list(&traits);
    list.SetStream(b.Interface());
    Append(list, 1, 1, Key("01"));
    list.BeginTransaction();
    IDList::NodeRef held(list.GetNode(901), true);
    held->SetElement(1, Key("02"));
    list.WriteNode(held.Get());
    list.RollbackTransaction();
    auto* fresh = list.GetNode(901);
    EXPECT_NE(held.Get(), fresh);
    EXPECT_EQ(Key("01"), fresh->GetElement());
    EXPECT_EQ(fresh, list.GetHead_()->GetNext(0));
    EXPECT_EQ(0u, RaisedText([&] {
                      list.WriteNode(held.Get());
                  }).find(AssertionHead("pNode->GetGeneration_() == m_nGeneration", "Laddera_SkipListT")));
}

TEST(SkipListRepairs, DestroyingAListWritesNothing)
{
    Backing b;
    ByID traits;
    {
        IDList list(&traits);
        list.SetStream(b.Interface());
        list.BeginTransaction();
        Append(list, 1, 1, Key("01"));
        b.Core().m_Log = {};
    }
    EXPECT_TRUE(b.Core().m_Log.entries.empty());
    EXPECT_EQ(901u, b.Bytes().size());
}

TEST(SkipListRepairs, ARollbackWithNothingQueuedReadsNothing)
{
    Backing b;
    ByID traits;
    IDList list(&traits);
    list.SetStream(b.Interface());
    b.Core().m_Log = {};
    list.BeginTransaction();
    list.RollbackTransaction();
    EXPECT_TRUE(b.Core().m_Log.entries.empty());
}

// A caller keeps what it found while the stamp stands: every change of the elements
// must renew it, and nothing else may.
TEST(SkipListRepairs, TheChangeStampIsRenewedByEveryChangeAndOnlyByOne)
{
    Backing b;
    ByID traits;
    IDList list(&traits);
    list.SetStream(b.Interface());
    const auto step = [&](const char* what, bool renews, const std::function<void()>& action) {
        const unsigned long long before = list.GetChangeStamp();
        action();
        EXPECT_EQ(renews, list.GetChangeStamp() != before) << what;
        // The form for a caller holding the lock reads the same stamp.
        EXPECT_EQ(list.GetChangeStamp(), list.GetChangeStamp_()) << what;
    };
    vosk::BinaryKey found;
    step("insertion", true, [&] { list.Insert(1, Key("01")); });
    step("search", false, [&] { EXPECT_TRUE(list.FindElement(1, found)); });
    step("new element under the same key", true, [&] { list.Insert(1, Key("02")); });
    step("empty transaction", false, [&] {
        list.BeginTransaction();
        list.CommitTransaction();
    });
    step("removal", true, [&] { EXPECT_TRUE(list.Remove(1)); });
    step("removal of nothing", false, [&] { EXPECT_FALSE(list.Remove(1)); });
    list.BeginTransaction();
    list.Insert(2, Key("03"));
    step("rollback dropping changes", true, [&] { list.RollbackTransaction(); });
    step("stream attached", true, [&] { list.SetStream(b.Interface()); });
    // No other list shows a stamp this one had.
    IDList other(&traits);
    other.SetStream(Backing().Interface());
    EXPECT_NE(other.GetChangeStamp(), list.GetChangeStamp());
}

// The owner's hook is asked before every change the list may make, while the list
// stands as it was, and by nothing that only reads it or steps a transaction.
TEST(SkipListRepairs, TheBeforeChangeHookIsAskedBeforeEveryChangeAndOnlyThen)
{
    Backing b;
    ByID traits;
    IDList list(&traits);
    list.SetStream(b.Interface());
    struct Asked
    {
        IDList* list;
        int count = 0;
        unsigned long long stamp = 0;
    } asked{&list};
    list.OnBeforeChangeData = &asked;
    list.OnBeforeChange = [](void* data) {
        Asked& a = *static_cast<Asked*>(data);
        ++a.count;
        a.stamp = a.list->GetChangeStamp();
    };
    const auto step = [&](const char* what, bool changes, const std::function<void()>& action) {
        const unsigned long long before = list.GetChangeStamp();
        asked = Asked{&list};
        action();
        EXPECT_EQ(changes ? 1 : 0, asked.count) << what;
        if (changes) {
            EXPECT_EQ(before, asked.stamp) << what;
        }
    };
    vosk::BinaryKey found;
    IDList::NodeRef node;
    step("insertion", true, [&] { list.Insert(1, Key("01")); });
    step("insertion at a point", true, [&] {
        IDList::InsertPoint point;
        list.FillInsertPoint(2, &point);
        list.InsertNode(&point, 2, Key("02"));
    });
    step("append", true, [&] {
        IDList::InsertPoint point;
        list.AppendNode(&point, 3, Key("03"));
    });
    step("batch append", true, [&] {
        IDList::InsertPoint point;
        const std::int32_t keys[] = {4, 5};
        const vosk::BinaryKey elements[] = {Key("04"), Key("05")};
        list.AppendNodes(&point, keys, elements, 2);
    });
    step("records appended", true, [&] {
        IDList::InsertPoint point;
        std::int32_t keys[] = {6};
        vosk::BinaryKey elements[] = {Key("06")};
        list.AppendMovedRecords(&point, keys, elements, 1);
    });
    step("search", false, [&] { EXPECT_TRUE(list.FindElement(1, found)); });
    step("transaction", false, [&] {
        list.BeginTransaction();
        list.CommitTransaction();
    });
    ASSERT_TRUE(list.FindNode(1, node));
    step("rewrite", true, [&] { list.RewriteNode(node, 1, Key("11")); });
    step("change where it lies", true, [&] {
        Laddera::NodePlace place = list.PlaceOf(node);
        vosk::BinaryKey element = Key("11");
        EXPECT_TRUE(list.ChangeElementAt(place, 1, element, false, [](vosk::BinaryKey&) {}));
    });
    step("changes where they lie", true, [&] {
        Laddera::NodePlace places[] = {list.PlaceOf(node)};
        const std::int32_t key = 1;
        const vosk::BinaryKey element = Key("12");
        list.ChangeElementsAt(
            1, [&](std::size_t i) -> Laddera::NodePlace& { return places[i]; },
            [&](std::size_t) -> const std::int32_t& { return key; },
            [&](std::size_t) -> const vosk::BinaryKey& { return element; }, [](std::size_t) {},
            [](std::size_t) { ADD_FAILURE() << "missed"; });
    });
    step("removal", true, [&] { EXPECT_TRUE(list.Remove(2)); });
    step("removal of nothing", false, [&] { EXPECT_FALSE(list.Remove(2)); });
    step("removal of a node", true, [&] { list.RemoveNode(node); });
    EXPECT_TRUE(list.FindElement(3, found));
    EXPECT_FALSE(list.FindElement(1, found));
}

// The stamp is read without the list's lock while another thread changes the list:
// each read gives a stamp the list had, never an older one than the read before.
TEST(SkipListRepairs, ConcurrencyTheChangeStampIsReadWhileAnotherThreadChangesTheList)
{
    Backing b;
    ByID traits;
    IDList list(&traits);
    list.SetStream(b.Interface());
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int id = 1; id <= 300; ++id)
            list.Insert(id, Key("01"));
        done = true;
    });
    unsigned long long last = 0;
    int reads = 0;
    while (!done || reads == 0) {
        const unsigned long long stamp = list.GetChangeStamp();
        EXPECT_GE(stamp, last);
        last = stamp;
        ++reads;
    }
    writer.join();
    EXPECT_GE(list.GetChangeStamp(), last);
    EXPECT_EQ(300, list.GetCount());
}

TEST(SkipListRepairs, SetStreamInsideATransactionChangesNothing)
{
    Backing b;
    Backing other;
    ByID traits;
    IDList list(&traits);
    list.SetStream(b.Interface());
    list.BeginTransaction();
    Append(list, 1, 1, Key("01"));
    EXPECT_EQ(0u, RaisedText([&] {
                      list.SetStream(other.Interface());
                  }).find(AssertionHead("m_nTransactionLevel == 0", "Laddera_SkipListT")));
    EXPECT_EQ(3, list.GetQueuedRecordCount());
    EXPECT_TRUE(other.Bytes().empty());
    list.CommitTransaction();
    EXPECT_EQ(1157u, b.Bytes().size());
    EXPECT_EQ(1, list.GetCount());
}

TEST(SkipListRepairs, TheBeforeFlushHookWritesRebuildsOrDropsARecord)
{
    struct Case
    {
        Laddera::BeforeFlushNodeResultEnum action;
        std::string keyInFile; // "" when the record was dropped
    };
    const Case cases[] = {{Laddera::bfnWrite, "AA"}, {Laddera::bfnRebuild, "BB"}, {Laddera::bfnDrop, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        Backing b;
        ByID traits;
        IDList list(&traits);
        list.SetStream(b.Interface());
        Laddera::BeforeFlushNodeResultEnum action = c.action;
        list.OnBeforeFlushNodeData = &action;
        list.OnBeforeFlushNode = [](void* data, IDList*, IDList::Node*,
                                    Laddera::BeforeFlushNodeResultEnum& r) {
            r = *static_cast<Laddera::BeforeFlushNodeResultEnum*>(data);
        };
        list.BeginTransaction();
        auto* node = Append(list, 1, 1, Key("AA"));
        node->SetElement(1, Key("BB")); // changed in memory only
        list.CommitTransaction();
        if (c.keyInFile.empty())
            EXPECT_EQ(901u, b.Bytes().size());
        else
            EXPECT_EQ(Hex(c.keyInFile), b.Bytes().substr(901 + 16, 1));
        EXPECT_EQ(Le64(901), b.Bytes().substr(29, 8)); // the sentinels are written as queued
    }
}

TEST(SkipListRepairs, ADroppedRecordIsNeitherVisitedNorWritten)
{
    Backing b;
    ByID traits;
    IDList list(&traits);
    list.SetStream(b.Interface());
    int visited = 0;
    list.OnBeforeFlushNodeData = &visited;
    list.OnBeforeFlushNode = [](void* data, IDList*, IDList::Node*, Laddera::BeforeFlushNodeResultEnum&) {
        ++*static_cast<int*>(data);
    };
    list.BeginTransaction();
    auto* kept = Append(list, 1, 1, Key("01"));
    auto* removed = Append(list, 1, 2, Key("02"));
    Laddera::NodeT<ByID>::Link(0, kept, list.GetTail_()); // unlinked, as a removal does
    list.WriteNodeLinks(kept);
    list.WriteNodeLinks(list.GetTail_());
    list.DropQueuedRecord_(removed);
    list.CommitTransaction();
    EXPECT_EQ(1, visited);
    EXPECT_EQ(901u + 256u, b.Bytes().size()); // the record at 1157 was never written
    EXPECT_EQ(Le64(461), b.Bytes().substr(901 + 13 + 4, 8));
}

TEST(SkipListRepairs, AHookThatRemovesItsNodeHasTheRelinkedNeighboursWrittenByTheSameCommit)
{
    // 1, 2 and 3 committed; then only 2 changes, and its hook removes it: 1 and 3
    // were not queued before the hook re-linked them.
    Backing b;
    ByID traits;
    {
        IDList list(&traits);
        list.SetStream(b.Interface());
        Laddera::TransactionT<ByID> t(&list);
        for (int id = 1; id <= 3; ++id)
            list.Insert(id, Key("0" + std::to_string(id)));
        t.Commit();
        list.OnBeforeFlushNode = [](void*, IDList* l, IDList::Node* node,
                                    Laddera::BeforeFlushNodeResultEnum& r) {
            if (node->GetElementKey_() == 2) {
                l->Remove(2);
                r = Laddera::bfnDrop;
            }
        };
        Laddera::TransactionT<ByID> change(&list);
        list.Insert(2, Key("BB"));
        change.Commit();
        EXPECT_EQ(0, list.GetQueuedRecordCount());
    }
    IDList reopened(&traits);
    reopened.SetStream(b.Interface());
    EXPECT_EQ(2, reopened.GetCount());
    int walked = 0;
    for (auto cursor = reopened.GetFirst(); cursor.HasElement(); cursor.MoveNext())
        ++walked;
    EXPECT_EQ(2, walked);
    vosk::BinaryKey element;
    EXPECT_FALSE(reopened.FindElement(2, element));
    EXPECT_TRUE(reopened.FindElement(1, element));
    EXPECT_TRUE(reopened.FindElement(3, element));
    EXPECT_NO_THROW(reopened.CheckInvariants("IDs"));
}

// The element goes in through the ordered append at the point, or by a plain insertion:
// the append tests build one list each way and compare them.
void AppendOrInsert(IDList& list, IDList::InsertPoint& point, bool append, int id,
                    const vosk::BinaryKey& element)
{
    if (append)
        list.AppendNode(&point, id, element);
    else
        list.Insert(id, element);
}

TEST(SkipListChanges, AppendingThroughOnePointWritesTheFileThatInsertingWrites)
{
    // The same levels for both lists: a fixed sequence of draws.
    const auto build = [](bool append) {
        Backing b;
        ByID traits;
        IDList list(&traits);
        list.SetStream(b.Interface());
        std::uint32_t state = 12345;
        list.SetLevelSource([&state] {
            state = state * 1103515245u + 12345u;
            return static_cast<std::int32_t>(state >> 1);
        });
        Laddera::TransactionT<ByID> t(&list);
        IDList::InsertPoint point;
        for (int id = 1; id <= 3000; ++id) {
            AppendOrInsert(list, point, append, id, Key(id % 2 ? "0A" : "0B 0C"));
        }
        point.Clear();
        t.Commit();
        EXPECT_NO_THROW(list.CheckInvariants("IDs"));
        return WithoutStamp(b.Bytes());
    };
    const std::string inserted = build(false);
    const std::string appended = build(true);
    EXPECT_EQ(appended.size(), inserted.size());
    EXPECT_TRUE(appended == inserted);
}

TEST(SkipListChanges, AppendingKeepsTheFileAndElementsOfInsertingOneByOne)
{
    // Keys appended in two transactions, the list reopened between them; a key not
    // above the last one goes where an insertion puts it, an equal one replaces.
    struct Case
    {
        const char* name;
        std::vector<int> first;
        std::vector<int> second;
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"ascending, then more after reopening", {1, 2, 5, 8, 13}, {21, 34, 55}},
        {"below and equal to the last", {5, 9, 3, 9, 12, 1, 20, 20}, {}},
        {"below the last after reopening", {10, 20, 30}, {15, 40, 30, 50}},
        {"appended only after reopening", {}, {4, 2, 6}},
    };
    // Inserted one by one (0), appended one by one (1), or appended in batches of
    // that many elements (2 and more; minus that many: the batch's keys and elements
    // moved into the nodes, or with `records` laid out as records alone, from the
    // batch itself or, with `records` 2, from the keys and elements it points to),
    // the last batch shorter.
    const auto build = [](const Case& c, int way, int records) {
        Backing b;
        ByID traits;
        int serial = 0;
        for (const std::vector<int>* ids : {&c.first, &c.second}) {
            IDList list(&traits);
            list.SetStream(b.Interface());
            std::uint32_t state = 777u + static_cast<std::uint32_t>(serial);
            list.SetLevelSource([&state] {
                state = state * 1103515245u + 12345u;
                return static_cast<std::int32_t>(state >> 1);
            });
            Laddera::TransactionT<ByID> t(&list);
            IDList::InsertPoint point;
            std::vector<int> keys;
            std::vector<vosk::BinaryKey> elements;
            for (int id : *ids) {
                const vosk::BinaryKey element = Key(++serial % 2 ? "0A" : "0B 0C 0D");
                if (way == 0 || way == 1) {
                    AppendOrInsert(list, point, way == 1, id, element);
                    continue;
                }
                keys.push_back(id);
                elements.push_back(element);
                if (static_cast<int>(keys.size()) == std::abs(way) || id == ids->back()) {
                    const int count = static_cast<int>(keys.size());
                    std::vector<const vosk::BinaryKey*> borrowed;
                    for (const vosk::BinaryKey& e : elements)
                        borrowed.push_back(&e);
                    if (way > 0)
                        list.AppendNodes(&point, keys.data(), elements.data(), count);
                    else if (records == 2)
                        list.AppendBorrowedRecords(&point, std::as_const(keys).data(), borrowed.data(),
                                                   count);
                    else if (records)
                        list.AppendMovedRecords(&point, keys.data(), elements.data(), count);
                    else
                        list.AppendMovedNodes(&point, keys.data(), elements.data(), count);
                    keys.clear();
                    elements.clear();
                }
            }
            point.Clear();
            t.Commit();
        }
        IDList reopened(&traits);
        reopened.SetStream(b.Interface());
        EXPECT_NO_THROW(reopened.CheckInvariants("IDs"));
        // Every element in order, then what each key finds.
        std::string walked = std::to_string(reopened.GetCount()) + ":";
        for (auto cursor = reopened.GetFirst(); cursor.HasElement(); cursor.MoveNext())
            walked += " " + std::to_string(cursor.GetElement().Length());
        for (const std::vector<int>* ids : {&c.first, &c.second})
            for (int id : *ids) {
                vosk::BinaryKey element;
                EXPECT_TRUE(reopened.FindElement(id, element)) << id;
                walked += " " + std::to_string(id) + "=" + std::to_string(element.Length());
            }
        return std::make_pair(WithoutStamp(b.Bytes()), walked);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto inserted = build(c, 0, 0);
        for (const auto& [way, records] : {std::pair{1, 0},
                                           {2, 0},
                                           {3, 0},
                                           {100, 0},
                                           {-3, 0},
                                           {-100, 0},
                                           {-1, 1},
                                           {-3, 1},
                                           {-100, 1},
                                           {-1, 2},
                                           {-3, 2},
                                           {-100, 2}}) {
            SCOPED_TRACE(way);
            SCOPED_TRACE(records == 2 ? "borrowed records" : records ? "records" : "nodes");
            const auto appended = build(c, way, records);
            EXPECT_TRUE(appended.first == inserted.first);
            EXPECT_EQ(inserted.second, appended.second);
        }
    }
}

// The list's level draws, a fixed sequence from the seed.
void DrawLevelsFrom(IDList& list, std::uint32_t seed)
{
    list.SetLevelSource([state = seed]() mutable {
        state = state * 1103515245u + 12345u;
        return static_cast<std::int32_t>(state >> 1);
    });
}

// Records laid out alone in transactions of one list one after the other, a rolled
// back one among them, take the room of the earlier ones' records again, more than a
// chunk of it and once a larger record than a chunk holds: the file and the elements
// are those of inserting the same elements one by one.
TEST(SkipListChanges, RecordsAppendedInLaterTransactionsOfAListTakeTheRoomOfEarlierOnes)
{
    struct Batch
    {
        int count;
        std::size_t bytes;
        bool commit;
    };
    const Batch batches[] = {
        {3000, 400, true}, {2000, 500, false}, {3000, 300, true}, {1, 1 << 21, true}, {5, 20, true}};
    const auto build = [&](bool append) {
        Backing b;
        ByID traits;
        IDList list(&traits);
        list.SetStream(b.Interface());
        DrawLevelsFrom(list, 4242u);
        int id = 0;
        for (const Batch& batch : batches) {
            Laddera::TransactionT<ByID> t(&list);
            IDList::InsertPoint point;
            std::vector<int> keys;
            std::vector<vosk::BinaryKey> elements;
            const int first = id;
            for (int i = 0; i < batch.count; ++i) {
                keys.push_back(++id);
                const std::string bytes(batch.bytes, static_cast<char>('a' + id % 26));
                elements.emplace_back(bytes.data(), static_cast<int>(bytes.size()));
            }
            if (append) {
                EXPECT_EQ(batch.count,
                          list.AppendMovedRecords(&point, keys.data(), elements.data(), batch.count));
            } else {
                for (int i = 0; i < batch.count; ++i)
                    list.Insert(keys[static_cast<std::size_t>(i)], elements[static_cast<std::size_t>(i)]);
            }
            point.Clear();
            if (batch.commit) {
                t.Commit();
            } else {
                t.Rollback();
                id = first;
            }
        }
        EXPECT_NO_THROW(list.CheckInvariants("IDs"));
        std::string walked = std::to_string(list.GetCount()) + ":";
        for (auto cursor = list.GetFirst(); cursor.HasElement(); cursor.MoveNext())
            walked += " " + std::to_string(cursor.GetElement().Length()) + cursor.GetElement().GetBytes()[0];
        return std::make_pair(WithoutStamp(b.Bytes()), walked);
    };
    const auto inserted = build(false);
    const auto appended = build(true);
    EXPECT_EQ(inserted.second, appended.second);
    EXPECT_TRUE(appended.first == inserted.first);
}

// What a list shows: its count and level, its elements forwards and backwards, and
// what every key up to `highest` finds; its invariants hold.
std::string Shown(IDList& list, int highest)
{
    EXPECT_NO_THROW(list.CheckInvariants("IDs"));
    const auto text = [](const vosk::BinaryKey& element) {
        return std::string(element.GetBytes(), static_cast<std::size_t>(element.Length()));
    };
    std::string shown =
        std::to_string(list.GetCount()) + " at level " + std::to_string(list.GetCurrentLevel());
    for (auto cursor = list.GetFirst(); cursor.HasElement(); cursor.MoveNext())
        shown += " " + text(cursor.GetElement());
    shown += " |";
    for (auto cursor = list.GetLast(); cursor.HasElement(); cursor.MovePrev())
        shown += " " + text(cursor.GetElement());
    shown += " |";
    for (int id = 0; id <= highest; ++id) {
        vosk::BinaryKey element;
        if (list.FindElement(id, element))
            shown += " " + std::to_string(id) + "=" + text(element);
    }
    return shown;
}

TEST(SkipListChanges, ABatchAppendShowsWhatAppendingOneByOneShows)
{
    // Batches lay their rising keys out in bulk at the end of the list: a new one,
    // one emptied before, one with insertions earlier in the transaction, one that
    // held elements, and one attached again, whose last nodes come from the file;
    // keys not above the last one go one by one. Either way, in the transaction,
    // after its commit or rollback and reopened, the list shows what appending one
    // by one shows, and the file holds the same bytes.
    std::vector<int> rising;
    for (int id = 30; id < 330; id += 1 + id % 3)
        rising.push_back(id);
    std::vector<int> mixed = {12, 13, 20, 20, 15, 21};
    // Below the first appended key; enough for the list to have a few levels.
    std::vector<int> many;
    for (int id = 1; id <= 10; ++id)
        many.push_back(id);
    mixed.insert(mixed.end(), rising.begin(), rising.end());
    struct Case
    {
        const char* name;
        std::vector<int> committed;
        bool emptied;
        bool attachedAgain;
        std::vector<int> inserted;
        std::vector<int> appended;
        bool bulk;
    };
    const Case cases[] = {
        {"a new list", {}, false, false, {}, rising, true},
        {"a list emptied before", {5, 9, 14, 18, 25, 27, 29}, true, false, {}, rising, true},
        {"insertions earlier in the transaction, equal and lower keys",
         {},
         false,
         false,
         {11, 3, 7},
         mixed,
         true},
        {"a list that held elements", {2, 4, 6}, false, false, {}, rising, true},
        {"a list that held elements, attached again, equal and lower keys",
         many,
         false,
         true,
         {},
         mixed,
         true},
        {"a list attached again with an insertion at its end first", many, false, true, {11}, rising, true},
    };
    struct Result
    {
        std::string inside, after, reopened, bytes, before;
        long long bulk = 0;
        long long records = 0;
        int aheadTakes = 0;
    };
    const auto element = [](int id, int serial) {
        const std::string text = std::to_string(id) + "." + std::to_string(serial);
        return vosk::BinaryKey(text.data(), static_cast<int>(text.size()));
    };
    // Appended one by one (batch 0) or in batches of that many (minus that many: laid
    // out as records alone, and with `ahead` taken after each batch, a few hundred
    // bytes at a time, and written to the file ahead of the commit, which a rollback
    // cuts back first; with `chunks` their memory made on another thread and handed
    // to the list before the appends), ending in a commit or a rollback.
    const auto build = [&](const Case& c, int batch, bool commit, bool ahead = false, bool chunks = false) {
        Result r;
        Backing b;
        ByID traits;
        IDList list(&traits);
        list.SetStream(b.Interface());
        std::uint32_t state = 4242u;
        list.SetLevelSource([&state] {
            state = state * 1103515245u + 12345u;
            return static_cast<std::int32_t>(state >> 1);
        });
        int serial = 0;
        if (!c.committed.empty()) {
            Laddera::TransactionT<ByID> t(&list);
            for (int id : c.committed)
                list.Insert(id, element(id, ++serial));
            t.Commit();
        }
        if (c.emptied) {
            Laddera::TransactionT<ByID> t(&list);
            for (int id : c.committed)
                EXPECT_TRUE(list.Remove(id));
            t.Commit();
        }
        if (c.attachedAgain)
            list.SetStream(b.Interface());
        r.before = b.Bytes();
        const std::string shownBefore = Shown(list, 400);
        Laddera::TransactionT<ByID> t(&list);
        for (int id : c.inserted)
            list.Insert(id, element(id, ++serial));
        if (chunks) {
            std::thread([&list] {
                for (int i = 0; i < 2; ++i)
                    list.AddAppendedChunk(IDList::NewAppendedChunk());
            }).join();
            EXPECT_EQ(2u, list.GetAppendedChunksAhead());
        }
        IDList::InsertPoint point;
        std::vector<int> keys;
        std::vector<vosk::BinaryKey> elements;
        for (std::size_t i = 0; i < c.appended.size(); ++i) {
            keys.push_back(c.appended[i]);
            elements.push_back(element(c.appended[i], ++serial));
            if (batch == 0)
                list.AppendNode(&point, keys.back(), elements.back());
            if (batch == 0 || static_cast<int>(keys.size()) == std::abs(batch) ||
                i + 1 == c.appended.size()) {
                if (batch > 0)
                    list.AppendNodes(&point, keys.data(), elements.data(), static_cast<int>(keys.size()));
                else if (batch < 0)
                    list.AppendMovedRecords(&point, keys.data(), elements.data(),
                                            static_cast<int>(keys.size()));
                keys.clear();
                elements.clear();
                for (std::string bytes; ahead;) {
                    // Every other take lays the records out aligned, after a lead: the
                    // same records, where 512 divides both position and address.
                    std::size_t lead = 0;
                    const bool aligned = r.aheadTakes % 2 == 1;
                    const long long at = aligned ? list.TakeAppendedAhead(bytes, 600, 512, lead)
                                                 : list.TakeAppendedAhead(bytes, 600);
                    if (at < 0)
                        break;
                    EXPECT_LE(lead, bytes.size());
                    if (lead > bytes.size())
                        break;
                    if (aligned) {
                        EXPECT_LT(lead, 512u);
                        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bytes.data() + lead) % 512,
                                  static_cast<std::uintptr_t>(at) % 512);
                    }
                    bytes.erase(0, lead);
                    EXPECT_GE(at, static_cast<long long>(r.before.size()));
                    std::string& file = b.Bytes();
                    if (file.size() < static_cast<std::size_t>(at) + bytes.size())
                        file.resize(static_cast<std::size_t>(at) + bytes.size());
                    file.replace(static_cast<std::size_t>(at), bytes.size(), bytes);
                    ++r.aheadTakes;
                }
            }
        }
        point.Clear();
        r.inside = Shown(list, 400);
        r.bulk = list.GetBulkAppendCount_();
        r.records = list.GetRecordAppendCount_();
        EXPECT_EQ(ahead ? 0u : static_cast<std::size_t>(r.records), list.GetAppendedAheadLeft());
        if (commit) {
            t.Commit();
        } else {
            b.Bytes().resize(r.before.size());
            t.Rollback();
            EXPECT_TRUE(b.Bytes() == r.before);
            EXPECT_EQ(shownBefore, Shown(list, 400));
        }
        r.after = Shown(list, 400);
        IDList reopened(&traits);
        reopened.SetStream(b.Interface());
        r.reopened = Shown(reopened, 400);
        r.bytes = WithoutStamp(b.Bytes());
        return r;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool commit : {true, false}) {
            SCOPED_TRACE(commit ? "committed" : "rolled back");
            const Result one = build(c, 0, commit);
            EXPECT_EQ(0, one.bulk);
            for (const int batch : {1, 64, -1, -64}) {
                SCOPED_TRACE(batch);
                const Result batched = build(c, batch, commit);
                EXPECT_EQ(one.inside, batched.inside);
                EXPECT_EQ(one.after, batched.after);
                EXPECT_EQ(one.reopened, batched.reopened);
                EXPECT_TRUE(one.bytes == batched.bytes);
                EXPECT_EQ(c.bulk, batched.bulk > 0);
                EXPECT_EQ(c.bulk && batch<0, batched.records> 0);
                if (batch > 0)
                    continue;
                // The records written ahead: the commit writes those that changed
                // since (the last of each level), the file ends the same.
                const Result ahead = build(c, batch, commit, true);
                EXPECT_EQ(one.inside, ahead.inside);
                EXPECT_EQ(one.after, ahead.after);
                EXPECT_EQ(one.reopened, ahead.reopened);
                EXPECT_TRUE(one.bytes == ahead.bytes);
                EXPECT_GE(ahead.aheadTakes, 2);
                const Result chunked = build(c, batch, commit, true, true);
                EXPECT_EQ(one.after, chunked.after);
                EXPECT_EQ(one.reopened, chunked.reopened);
                EXPECT_TRUE(one.bytes == chunked.bytes);
            }
        }
    }
}

TEST(SkipListChanges, RecordsLetGoOnceWrittenAheadCommitTheSameFile)
{
    // Enough records appended in batches, each batch taken ahead and written to the
    // file, for their memory to span several chunks: with the memory of the records
    // taken let go after each take (ReleaseAppendedAhead), the commit writes the
    // file it writes with all of them held, and a rollback leaves the file as it was;
    // a read of a record let go raises before the commit, and the list reads whole
    // after it.
    const auto element = [](int id) {
        const std::string text = "element " + std::to_string(id) + std::string(40, '.');
        return vosk::BinaryKey(text.data(), static_cast<int>(text.size()));
    };
    constexpr int kCount = 60000;
    struct Result
    {
        std::string bytes;
        long long count = 0;
        std::size_t released = 0;
        bool readRaised = false;
    };
    const auto build = [&](bool release, bool commit) {
        Result r;
        Backing b;
        ByID traits;
        IDList list(&traits);
        list.SetStream(b.Interface());
        std::uint32_t state = 4242u;
        list.SetLevelSource([&state] {
            state = state * 1103515245u + 12345u;
            return static_cast<std::int32_t>(state >> 1);
        });
        {
            Laddera::TransactionT<ByID> t(&list);
            list.Insert(1, element(1));
            t.Commit();
        }
        const std::string before = b.Bytes();
        Laddera::TransactionT<ByID> t(&list);
        IDList::InsertPoint point;
        std::vector<int> keys;
        std::vector<vosk::BinaryKey> elements;
        for (int id = 2; id <= kCount; ++id) {
            keys.push_back(id);
            elements.push_back(element(id));
            if (keys.size() < 256 && id < kCount)
                continue;
            list.AppendMovedRecords(&point, keys.data(), elements.data(), static_cast<int>(keys.size()));
            keys.clear();
            elements.clear();
            for (std::string bytes;;) {
                const long long at = list.TakeAppendedAhead(bytes, 1 << 16);
                if (at < 0)
                    break;
                std::string& file = b.Bytes();
                if (file.size() < static_cast<std::size_t>(at) + bytes.size())
                    file.resize(static_cast<std::size_t>(at) + bytes.size());
                file.replace(static_cast<std::size_t>(at), bytes.size(), bytes);
            }
            if (release)
                r.released += list.ReleaseAppendedAhead();
        }
        point.Clear();
        if (release) {
            vosk::BinaryKey found;
            try {
                list.FindElement(kCount / 2, found);
            } catch (const Faulter::InformativeException&) {
                r.readRaised = true;
            }
        }
        if (commit) {
            t.Commit();
        } else {
            b.Bytes().resize(before.size());
            t.Rollback();
            EXPECT_TRUE(b.Bytes() == before);
        }
        IDList reopened(&traits);
        reopened.SetStream(b.Interface());
        EXPECT_NO_THROW(reopened.CheckInvariants("IDs"));
        vosk::BinaryKey found;
        EXPECT_EQ(commit, reopened.FindElement(kCount / 2, found));
        EXPECT_EQ(commit, reopened.FindElement(kCount, found));
        r.count = reopened.GetCount();
        r.bytes = WithoutStamp(b.Bytes());
        return r;
    };
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "committed" : "rolled back");
        const Result held = build(false, commit);
        const Result released = build(true, commit);
        EXPECT_EQ(commit ? kCount : 1, held.count);
        EXPECT_EQ(held.count, released.count);
        EXPECT_TRUE(held.bytes == released.bytes);
        EXPECT_GT(released.released, std::size_t(2) << 20);
        EXPECT_TRUE(released.readRaised);
    }
}

TEST(SkipListChanges, ABatchAppendThatFailsPartWayLeavesNoElementOfItBehind)
{
    // Ten elements committed, or none (the rising start of the batch is laid out in
    // bulk), then a batch of five (one of them out of order) whose fourth or second
    // level draw fails: on its own the batch leaves the list and its file as they
    // were; inside a transaction that transaction can only be rolled back, and the
    // rollback drops the records a batch appended before it there as well.
    struct Case
    {
        int committed;
        int failingDraw;
    };
    for (const Case c : {Case{10, 4}, Case{10, 2}, Case{0, 4}, Case{0, 2}}) {
        const int committed = c.committed;
        // On its own, inside a transaction, as records inside a transaction after a
        // batch of records, or as records on its own.
        for (const int way : {0, 1, 2, 3}) {
            const bool enclosed = way == 1 || way == 2;
            const bool records = way >= 2;
            SCOPED_TRACE(committed);
            SCOPED_TRACE(c.failingDraw);
            SCOPED_TRACE(way);
            Backing b;
            ByID traits;
            IDList list(&traits);
            list.SetStream(b.Interface());
            int draws = 0;
            int failAt = 0;
            list.SetLevelSource([&] {
                if (++draws == failAt)
                    Faulter::ThrowException("no level");
                return static_cast<std::int32_t>(draws * 2654435761u >> 1);
            });
            IDList::InsertPoint point;
            {
                std::vector<int> keys;
                std::vector<vosk::BinaryKey> elements;
                for (int id = 10; id <= 10 * committed; id += 10) {
                    keys.push_back(id);
                    elements.push_back(Key("01"));
                }
                EXPECT_EQ(committed, list.AppendNodes(&point, keys.data(), elements.data(), committed));
            }
            const std::string before = b.Bytes();
            int keys[] = {110, 120, 55, 130, 140};
            vosk::BinaryKey elements[] = {Key("02"), Key("02"), Key("02"), Key("02"), Key("02")};
            Laddera::TransactionT<ByID> t;
            if (enclosed)
                t.Begin(&list);
            int earlier[] = {105, 107};
            vosk::BinaryKey earlierElements[] = {Key("03"), Key("03")};
            if (way == 2) {
                EXPECT_EQ(2, list.AppendMovedRecords(&point, earlier, earlierElements, 2));
            }
            failAt = draws + c.failingDraw;
            EXPECT_EQ("no level", RaisedText([&] {
                          if (records)
                              list.AppendMovedRecords(&point, keys, elements, 5);
                          else
                              list.AppendNodes(&point, keys, elements, 5);
                      }));
            point.Clear();
            if (enclosed) {
                EXPECT_NE(std::string::npos,
                          RaisedText([&] { t.Commit(); }).find("Roll the transaction back."));
                t.Rollback();
            }
            EXPECT_TRUE(b.Bytes() == before);
            EXPECT_EQ(committed, list.GetCount());
            int walked = 0;
            for (auto cursor = list.GetFirst(); cursor.HasElement(); cursor.MoveNext())
                EXPECT_TRUE(cursor.GetElement() == Key("01")) << ++walked;
            vosk::BinaryKey element;
            for (const int id : keys)
                EXPECT_FALSE(list.FindElement(id, element)) << id;
            for (const int id : earlier)
                EXPECT_FALSE(list.FindElement(id, element)) << id;
            EXPECT_NO_THROW(list.CheckInvariants("IDs"));
            // What the failure left behind is gone for good: one more element, committed,
            // is one more record in the file.
            int later[] = {150};
            vosk::BinaryKey laterElements[] = {Key("04")};
            failAt = 0;
            EXPECT_EQ(1, list.AppendMovedRecords(&point, later, laterElements, 1));
            point.Clear();
            EXPECT_EQ(before.size() + Laddera::kMinRecordSize, b.Bytes().size());
            EXPECT_TRUE(list.FindElement(150, element));
        }
    }
}

// Whether a key lies above the last element, on an empty list, on nodes, on appended
// records (compared by the kept key, which makes no node of one: the next batch is
// laid out as records still) and on those records committed.
TEST(SkipListRecords, AKeyAboveTheLastIsToldWithoutANodeOfTheLastRecord)
{
    Backing b;
    ByID traits;
    IDList list(&traits);
    list.SetStream(b.Interface());
    EXPECT_TRUE(list.IsAboveLast_(1));
    IDList::InsertPoint point;
    int nodes[] = {10, 20};
    vosk::BinaryKey nodeElements[] = {Key("01"), Key("01")};
    EXPECT_EQ(2, list.AppendNodes(&point, nodes, nodeElements, 2));
    const auto check = [&](std::initializer_list<std::pair<int, bool>> cases, const char* stage) {
        for (const auto& [key, above] : cases)
            EXPECT_EQ(above, list.IsAboveLast_(key)) << stage << " " << key;
    };
    check({{15, false}, {20, false}, {21, true}}, "nodes");
    {
        Laddera::TransactionT<ByID> t(&list);
        int records[] = {30, 40};
        vosk::BinaryKey recordElements[] = {Key("02"), Key("02")};
        EXPECT_EQ(2, list.AppendMovedRecords(&point, records, recordElements, 2));
        check({{20, false}, {35, false}, {40, false}, {41, true}}, "records");
        int later[] = {50};
        vosk::BinaryKey laterElements[] = {Key("03")};
        EXPECT_EQ(1, list.AppendMovedRecords(&point, later, laterElements, 1));
        EXPECT_EQ(3, list.GetRecordAppendCount_());
        check({{45, false}, {50, false}, {51, true}}, "more records");
        point.Clear();
        t.Commit();
    }
    check({{45, false}, {50, false}, {51, true}}, "committed");
    EXPECT_NO_THROW(list.CheckInvariants("IDs"));
}

// A batch its caller vouches for as rising (AppendRisingBorrowedRecords) gives the file
// and elements the checked path gives, a batch whose first key is not above the last
// one included; the checked path lays out as records only the rising part of a batch
// with a falling key, the rest going where insertions put it.
TEST(SkipListRecords, ATrustedRisingBatchEndsAsTheCheckedOneAndTheCheckedOneRefusesAFall)
{
    const std::vector<std::vector<int>> batches = {{10, 20, 30}, {40, 50, 60, 70}, {35, 80, 90}, {100}};
    const auto build = [&](bool rising) {
        Backing b;
        ByID traits;
        IDList list(&traits);
        list.SetStream(b.Interface());
        DrawLevelsFrom(list, 4242u);
        Laddera::TransactionT<ByID> t(&list);
        IDList::InsertPoint point;
        for (const std::vector<int>& batch : batches) {
            std::vector<vosk::BinaryKey> elements(batch.size(), Key("0A 0B"));
            std::vector<const vosk::BinaryKey*> borrowed;
            for (const vosk::BinaryKey& e : elements)
                borrowed.push_back(&e);
            const int count = static_cast<int>(batch.size());
            EXPECT_EQ(count,
                      rising ? list.AppendRisingBorrowedRecords(&point, batch.data(), borrowed.data(), count)
                             : list.AppendBorrowedRecords(&point, batch.data(), borrowed.data(), count));
        }
        point.Clear();
        const long long records = list.GetRecordAppendCount_();
        t.Commit();
        EXPECT_NO_THROW(list.CheckInvariants("IDs"));
        return std::make_pair(WithoutStamp(b.Bytes()), records);
    };
    const auto checked = build(false);
    const auto trusted = build(true);
    EXPECT_TRUE(trusted.first == checked.first);
    EXPECT_EQ(7, checked.second); // the batch that begins below the last key is no records
    EXPECT_EQ(checked.second, trusted.second);

    Backing b;
    ByID traits;
    IDList list(&traits);
    list.SetStream(b.Interface());
    Laddera::TransactionT<ByID> t(&list);
    IDList::InsertPoint point;
    const int keys[] = {10, 20, 15, 30};
    std::vector<vosk::BinaryKey> elements = {Key("0A"), Key("14"), Key("0F"), Key("1E")}; // the keys
    const vosk::BinaryKey* borrowed[] = {&elements[0], &elements[1], &elements[2], &elements[3]};
    EXPECT_EQ(4, list.AppendBorrowedRecords(&point, keys, borrowed, 4));
    EXPECT_EQ(2, list.GetRecordAppendCount_());
    point.Clear();
    t.Commit();
    EXPECT_NO_THROW(list.CheckInvariants("IDs"));
    std::string walked;
    for (auto cursor = list.GetFirst(); cursor.HasElement(); cursor.MoveNext())
        walked += std::to_string(static_cast<unsigned char>(cursor.GetElement().GetBytes()[0])) + " ";
    EXPECT_EQ("10 15 20 30 ", walked);
#ifndef NDEBUG
    // A build with assertions still compares the keys of a trusted batch.
    IDList::InsertPoint more;
    const int falling[] = {50, 40};
    EXPECT_NE("", RaisedText([&] { list.AppendRisingBorrowedRecords(&more, falling, borrowed, 2); }));
    EXPECT_EQ(4, list.GetCount());
#endif
}

TEST(SkipListTraits, TheTraitsHeaderCarriesTheIDCounterAcrossReopening)
{
    Backing b;
    {
        TestTraits traits;
        TestList list(&traits);
        list.SetStream(b.Interface());
        Laddera::TransactionT<TestTraits> t(&list);
        EXPECT_EQ(1, traits.GenerateID());
        Append(list, 1, traits.GenerateID(), u"two");
        t.Commit();
    }
    TestTraits traits;
    TestList list(&traits);
    list.SetStream(b.Interface());
    EXPECT_EQ(3, traits.GenerateID());
    auto* node = list.GetNode(905);
    EXPECT_EQ(2, node->GetElementKey());
    EXPECT_TRUE(Textura::StringT<char16_t>(u"two") == node->GetElement());
}

TEST(SkipListTraits, ByIDAndByDocInfoElementsSurviveTheFile)
{
    using Wide = KelmarIdxStream::IDSkipListTraits<Textura::StringT<char16_t>>;
    using ByDocInfo = KelmarIdxStream::DescriptorsByDocInfoID::SkipListTraits;
    Backing wideFile;
    Backing docFile;
    {
        Wide wide;
        Laddera::SkipListT<Wide> zones(&wide);
        zones.SetStream(wideFile.Interface());
        Append(zones, 1, -5, Textura::StringT<char16_t>(u"Zone"));
        ByDocInfo byDoc;
        Laddera::SkipListT<ByDocInfo> descriptors(&byDoc);
        descriptors.SetStream(docFile.Interface());
        Append(descriptors, 1, KelmarIdxStream::DescriptorsByDocInfoID::ElementKey{9, Key("D1")}, Key("E2"));
    }
    // Wide: ID FB FF FF FF, then 4 characters. By document info: 9, the key D1, then E2.
    EXPECT_EQ(Hex("FB FF FF FF 04 00 00 00 5A 00 6F 00 6E 00 65 00"), wideFile.Bytes().substr(909, 16));
    EXPECT_EQ(Hex("09 00 00 00 01 00 00 00 D1 01 00 00 00 E2"), docFile.Bytes().substr(909, 14));
    ByDocInfo byDoc;
    Laddera::SkipListT<ByDocInfo> descriptors(&byDoc);
    descriptors.SetStream(docFile.Interface());
    auto* node = descriptors.GetNode(901);
    EXPECT_EQ(9, node->GetElementKey().m_nDocInfoID);
    EXPECT_EQ(Key("D1"), node->GetElementKey().m_Key);
    EXPECT_EQ(Key("E2"), node->GetElement());
}

} // namespace
