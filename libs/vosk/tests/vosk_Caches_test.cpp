#include "vosk_TestSupport.h"

#include "vosk_Caches.h"
#include "vosk_Pools.h"

#include <Holdwell_RefCounted.h>
#include <Holdwell_RefPtr.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using voskTest::AssertionText;
using voskTest::RaisedText;
using Texts = std::vector<std::string>;

// A pooled object: carries its key (a position) and its link, which is destroyed
// first and reads the key as it leaves the pool.
class Record : public Holdwell::RefCounted
{
public:
    explicit Record(long long position) : position(position), link(this) {}

    long long position;
    vosk::Pools::PoolLinkT<Holdwell::RefPtr<Record>> link;
};

} // namespace

// The pool registry hashes and compares records by position, and is searched with one.
template <>
struct vosk::HashTableTraits_Default<Record>
{
    static int HashValue(const Record* record) { return HashValue(record->position); }
    static int HashValue(long long position) { return static_cast<int>(position & 0x7FFFFFFF); }
    static bool Equal(const Record* a, const Record* b) { return a->position == b->position; }
    static bool Equal(const Record* a, long long position) { return a->position == position; }
};

namespace {

using RecordPtr = Holdwell::RefPtr<Record>;
using Pool = vosk::Pools::PoolT<RecordPtr>;

struct PoolWatcher
{
    void Added(Record* record) { events.push_back("add " + std::to_string(record->position)); }
    void Removed(Record* record) { events.push_back("remove " + std::to_string(record->position)); }
    Texts events;
};

TEST(PoolT, ObjectsAreFoundByKeyUntilTheyAreDestroyed)
{
    Pool pool;
    PoolWatcher watcher;
    pool.OnAdd.Bind<PoolWatcher, &PoolWatcher::Added>(&watcher);
    pool.OnRemove.Bind<PoolWatcher, &PoolWatcher::Removed>(&watcher);
    RecordPtr found(new Record(99));
    EXPECT_FALSE(pool.Find(40LL, found));
    EXPECT_TRUE(found.IsNull());

    RecordPtr record(new Record(40));
    pool.Attach(&record->link);
    EXPECT_TRUE(pool.Find(40LL, found));
    EXPECT_EQ(found, record);
    EXPECT_EQ(record->GetRefCount(), 2); // a second strong reference
    found.Reset();

    EXPECT_FALSE(record->link.SetPool(&pool)); // already there: no closure runs
    EXPECT_EQ(watcher.events, Texts{"add 40"});
    record.Reset(); // the last reference: the object leaves the pool
    EXPECT_EQ(watcher.events, (Texts{"add 40", "remove 40"}));
    EXPECT_FALSE(pool.Find(40LL, found));
    EXPECT_EQ(pool.GetCount(), 0);
    EXPECT_EQ(RaisedText([&] { pool.Attach(nullptr); }), AssertionText("p != 0", "vosk_Pools", 181));
}

TEST(PoolLinkT, MoveToRefusesAWrongExpectationAndMovesBetweenPools)
{
    Pool first, second;
    RecordPtr record(new Record(7));
    first.Attach(&record->link);
    EXPECT_FALSE(record->link.MoveTo(&second, nullptr));
    EXPECT_EQ(record->link.GetPool(), &first);
    EXPECT_TRUE(record->link.MoveTo(&first, &second));
    RecordPtr found;
    EXPECT_FALSE(first.Find(7LL, found));
    EXPECT_TRUE(second.Find(7LL, found));
    EXPECT_EQ(first.GetCount(), 0);
}

// A pool whose registry refuses negative positions: its hash breaks the table's
// contract, so the table raises.
class Strict;
struct StrictHash
{
    static int HashValue(const Strict* strict);
    static bool Equal(const Strict* a, const Strict* b) { return a == b; }
};
struct StrictTraits : vosk::Pools::PoolTraits_Default<Holdwell::RefPtr<Strict>>
{
    using HashTraits = StrictHash;
};
class Strict : public Holdwell::RefCounted
{
public:
    explicit Strict(int position) : position(position), link(this) {}
    int position;
    vosk::Pools::PoolLinkT<Holdwell::RefPtr<Strict>, StrictTraits> link;
};
int StrictHash::HashValue(const Strict* strict)
{
    return strict->position;
}

struct StrictWatcher
{
    void Added(Strict*) { ++added; }
    void Removed(Strict*) { ++removed; }
    int added = 0;
    int removed = 0;
};

TEST(PoolLinkT, AnObjectTheRegistryRefusesIsInNoPool)
{
    vosk::Pools::PoolT<Holdwell::RefPtr<Strict>, StrictTraits> pool;
    StrictWatcher watcher;
    pool.OnAdd.Bind<StrictWatcher, &StrictWatcher::Added>(&watcher);
    pool.OnRemove.Bind<StrictWatcher, &StrictWatcher::Removed>(&watcher);
    Holdwell::RefPtr<Strict> refused(new Strict(-1));
    EXPECT_EQ(RaisedText([&] { pool.Attach(&refused->link); }),
              AssertionText("hashValue >= 0", "vosk_HashTables", 497));
    EXPECT_EQ(refused->link.GetPool(), nullptr);
    EXPECT_EQ(pool.GetCount(), 0);
    refused.Reset(); // leaves no pool: nothing to tell
    EXPECT_EQ(watcher.added, 0);
    EXPECT_EQ(watcher.removed, 0);
}

struct TextTraits
{
    static int HashValue(const std::string& text)
    {
        return static_cast<int>(std::hash<std::string>()(text) & 0x7FFFFFFF);
    }
    static bool Equal(const std::string& a, const std::string& b) { return a == b; }
};

using Cache = vosk::CacheT<std::string, TextTraits>;

// What a cache holds, most recently used first.
Texts Order(const Cache& cache)
{
    Texts items;
    for (Cache::Iterator it = cache.GetIterator(); !it.AtBegin(); it.Prev())
        items.insert(items.begin(), it.c_At());
    return items;
}

struct CacheWatcher
{
    void Discarded(Cache*, const std::string& item) { events.push_back("discard " + item); }
    void Removed(Cache*, const std::string& item) { events.push_back("remove " + item); }
    Texts events;
};

TEST(CacheT, KeepsTheMostRecentlyUsedItemsUpToItsCapacity)
{
    struct Step
    {
        const char* op; // "add", "find" or "capacity"
        const char* item;
        bool result;
        Texts order;
        Texts events;
    };
    const Step steps[] = {
        {"add", "a", true, {"a"}, {}},
        {"add", "b", true, {"b", "a"}, {}},
        {"add", "c", true, {"c", "b"}, {"discard a", "remove a"}},
        {"add", "b", false, {"b", "c"}, {}},
        {"add", "d", true, {"d", "b"}, {"discard c", "remove c"}},
        {"find", "b", true, {"b", "d"}, {}},
        {"find", "z", false, {"b", "d"}, {}},
        {"capacity", "3", true, {"b", "d"}, {}},
        {"add", "e", true, {"e", "b", "d"}, {}},
        // Lowering the bound with listeners drops one item at a time, telling both.
        {"capacity", "1", true, {"e"}, {"discard d", "remove d", "discard b", "remove b"}},
    };
    Cache cache(2);
    CacheWatcher watcher;
    cache.OnDiscard.Bind<CacheWatcher, &CacheWatcher::Discarded>(&watcher);
    cache.OnRemove.Bind<CacheWatcher, &CacheWatcher::Removed>(&watcher);
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.op) + " " + step.item);
        watcher.events.clear();
        const std::string op = step.op;
        if (op == "add") {
            EXPECT_EQ(cache.Add(step.item), step.result);
        } else if (op == "find") {
            std::string out = "stale";
            EXPECT_EQ(cache.Find(std::string(step.item), out), step.result);
            EXPECT_EQ(out, step.result ? step.item : "");
        } else {
            cache.SetCapacity(std::stoi(step.item));
        }
        EXPECT_EQ(Order(cache), step.order);
        EXPECT_EQ(watcher.events, step.events);
    }
}

TEST(CacheT, TrimmingWithoutListenersEmptyAndCapacityChecks)
{
    Cache cache(3);
    for (const char* item : {"a", "b", "c"})
        cache.Add(item);
    cache.SetCapacity(1); // no listeners: the surplus goes in one walk
    EXPECT_EQ(Order(cache), Texts{"c"});

    Cache full(5);
    CacheWatcher watcher;
    full.OnRemove.Bind<CacheWatcher, &CacheWatcher::Removed>(&watcher);
    for (const char* item : {"a", "b", "c"})
        full.Add(item);
    full.Empty();
    EXPECT_EQ(watcher.events, (Texts{"remove a", "remove b", "remove c"}));
    EXPECT_EQ(full.Count(), 0);
    EXPECT_EQ(RaisedText([&] { full.SetCapacity(-1); }), AssertionText("newValue >= 0", "vosk_Caches", 855));
    EXPECT_EQ(full.GetCapacity(), 5);

    Cache none(0); // keeps nothing
    EXPECT_TRUE(none.Add("x"));
    EXPECT_EQ(none.Count(), 0);
    EXPECT_FALSE(none.DiscardOne());
}

TEST(CacheT, ItemsAreReleasedWhenDropped)
{
    vosk::CacheT<RecordPtr, vosk::HashTableTraits_Default<RecordPtr>> cache(1);
    RecordPtr first(new Record(1)), second(new Record(2));
    cache.Add(first);
    EXPECT_EQ(first->GetRefCount(), 2);
    cache.Add(second);
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(second->GetRefCount(), 2);
}

} // namespace
