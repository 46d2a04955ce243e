#include <ZEPT_Pools.h>

#include <Holdwell_RefObject.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Textura_String.h>
#include <vosk_HashTraits.h>

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;
using String = Textura::StringT<char16_t>;

// A pooled object keyed by a text; it counts its destructions.
class Thing : public Holdwell::RefObject, public ZEPT::PoolObject<Thing>
{
public:
    Thing(const char16_t* key, int& destroyed) : m_Key(key), m_destroyed(destroyed) { CallBeforeRelease_(); }
    ~Thing() override { ++m_destroyed; }

    const String& GetKey() const { return m_Key; }
    void DoBeforeRelease_() override { ZEPT::PoolObject<Thing>::DoBeforeRelease_(); }

private:
    String m_Key;
    int& m_destroyed;
};

using ThingPtr = Holdwell::AutoPtr<Thing>;
using ThingPool = ZEPT::Pool<Thing, vosk::HashTableTraits_ByKey<ThingPtr>>;

class PoolTest : public ::testing::Test
{
protected:
    PoolTest() { m_pool.SetOnRemove(&PoolTest::Removed, this); }

    static void Removed(Thing* thing, void* context)
    {
        auto* self = static_cast<PoolTest*>(context);
        self->m_removed.push_back(std::u16string(thing->GetKey().c_str()));
        self->m_bRemovedWhileUnpooled = self->m_bRemovedWhileUnpooled && !thing->IsPooled();
    }

    ThingPtr Make(const char16_t* key) { return ThingPtr(new Thing(key, m_destroyed)); }
    bool Finds(const char16_t* key) const
    {
        ThingPtr found;
        return m_pool.Find(String(key), found);
    }

    int m_destroyed = 0;
    std::vector<std::u16string> m_removed;
    bool m_bRemovedWhileUnpooled = true;
    ThingPool m_pool{10};
};

TEST_F(PoolTest, HoldsAKeyOnceAndRefusesASecondObjectUnderIt)
{
    ThingPtr a = Make(u"A");
    m_pool.Add(a);
    m_pool.Add(a); // the same object only moves to the newest end
    EXPECT_EQ(1, m_pool.GetCount());
    EXPECT_EQ(1, a->GetPoolCount());

    ThingPtr other = Make(u"A");
    EXPECT_EQ("!bKeyExists", AssertedCondition(RaisedText([&] { m_pool.Add(other); })));
    EXPECT_FALSE(other->IsPooled());

    ThingPtr found;
    ASSERT_TRUE(m_pool.Find(String(u"A"), found));
    EXPECT_EQ(a.Get(), found.Get());
}

TEST_F(PoolTest, AddNewEntersOnlyAKeyNeitherPartHolds)
{
    ThingPtr held = Make(u"H");
    ThingPtr referenced = Make(u"R");
    m_pool.Add(held);
    m_pool.Add(referenced);
    m_pool.Remove(String(u"R")); // still referenced here: to the referenced set
    ASSERT_EQ(1, m_pool.GetReferencedCount());

    const struct
    {
        const char16_t* key;
        bool entered;
    } cases[] = {{u"H", false}, {u"R", false}, {u"N", true}};
    for (const auto& c : cases) {
        ThingPtr candidate = Make(c.key);
        EXPECT_EQ(c.entered, m_pool.AddNew(candidate));
        EXPECT_EQ(c.entered, candidate->IsPooled());
        ThingPtr found;
        ASSERT_TRUE(m_pool.Find(String(c.key), found));
        EXPECT_EQ(c.entered, found.Get() == candidate.Get());
    }
    EXPECT_FALSE(m_pool.AddNew(held)); // an object already held is refused too
    EXPECT_EQ(1, held->GetPoolCount());
    ThingPool::PtrArray objects; // the new one left with its last holder
    m_pool.GetHeldObjects(objects);
    ASSERT_EQ(1, objects.Count());
    EXPECT_EQ(held.Get(), objects[0].Get());
    EXPECT_EQ(1, m_pool.GetReferencedCount());
}

TEST_F(PoolTest, TheOldestHeldObjectsComeOldestFirstAndNoMoreThanAreHeld)
{
    std::vector<ThingPtr> things = {Make(u"A"), Make(u"B"), Make(u"C")};
    for (const auto& thing : things)
        m_pool.Add(thing);
    m_pool.Add(things[0]); // touched again: now the newest
    const struct
    {
        int count;
        std::u16string keys;
    } cases[] = {{0, u""}, {2, u"BC"}, {3, u"BCA"}, {5, u"BCA"}};
    for (const auto& c : cases) {
        ThingPool::PtrArray oldest;
        oldest.Add(things[1]); // anything there before is dropped
        m_pool.GetOldestHeldObjects(c.count, oldest);
        std::u16string keys;
        for (int i = 0; i < oldest.Count(); ++i)
            keys += oldest[i]->GetKey().c_str();
        EXPECT_EQ(c.keys, keys) << c.count;
    }
}

TEST_F(PoolTest, TheLastOutsideReleaseTakesAHeldObjectOutOnce)
{
    ThingPtr a = Make(u"A");
    m_pool.Add(a);
    ThingPtr second = a;
    second.Reset(); // another holder remains
    EXPECT_TRUE(m_removed.empty());

    a.Reset();
    EXPECT_EQ(std::vector<std::u16string>{u"A"}, m_removed);
    EXPECT_TRUE(m_bRemovedWhileUnpooled);
    EXPECT_EQ(1, m_destroyed);
    EXPECT_EQ(0, m_pool.GetCount());
    EXPECT_FALSE(Finds(u"A"));
}

// Kept on release, the pool is a cache of its size: a held object nobody holds stays
// until the pool pushes it out, which then destroys it; a referenced one still leaves
// at its last release.
TEST_F(PoolTest, KeptOnReleaseAHeldObjectStaysUntilItIsPushedOut)
{
    m_pool.SetKeepHeldOnRelease(true);
    m_pool.SetSize(2);
    m_pool.Add(Make(u"A"));
    EXPECT_EQ(1, m_pool.GetCount());
    EXPECT_TRUE(Finds(u"A"));
    EXPECT_EQ(0, m_destroyed);
    {
        ThingPtr found;
        ASSERT_TRUE(m_pool.Find(String(u"A"), found));
    } // another last release: still held
    EXPECT_EQ(1, m_pool.GetCount());
    EXPECT_TRUE(m_removed.empty());

    ThingPtr b = Make(u"B");
    m_pool.Add(b);
    m_pool.Add(Make(u"C")); // A goes, nobody holds it
    EXPECT_EQ(std::vector<std::u16string>{u"A"}, m_removed);
    EXPECT_EQ(1, m_destroyed);
    m_pool.Add(Make(u"D")); // B is held here: to the referenced set
    EXPECT_EQ(2, m_pool.GetCount());
    EXPECT_EQ(1, m_pool.GetReferencedCount());
    EXPECT_TRUE(Finds(u"B"));
    b.Reset();
    EXPECT_EQ((std::vector<std::u16string>{u"A", u"B"}), m_removed);
    EXPECT_EQ(2, m_destroyed);
    EXPECT_FALSE(Finds(u"B"));
    EXPECT_TRUE(m_bRemovedWhileUnpooled);
}

TEST_F(PoolTest, ARemovedReferencedObjectWaitsInTheReferencedSetUntilItsLastRelease)
{
    ThingPtr a = Make(u"A");
    m_pool.Add(a);
    ASSERT_TRUE(m_pool.Remove(String(u"A")));
    EXPECT_EQ(0, m_pool.GetCount());
    EXPECT_EQ(1, m_pool.GetReferencedCount());
    EXPECT_TRUE(Finds(u"A"));
    EXPECT_TRUE(m_removed.empty());

    a.Reset();
    EXPECT_EQ(std::vector<std::u16string>{u"A"}, m_removed);
    EXPECT_EQ(0, m_pool.GetReferencedCount());
    EXPECT_EQ(1, m_destroyed);

    // Forgotten by key, an object leaves and lives on with its holders.
    ThingPtr b = Make(u"B");
    m_pool.Add(b);
    m_pool.Remove(String(u"B"));
    ASSERT_TRUE(m_pool.RemoveReferencedObject(String(u"B")));
    EXPECT_FALSE(b->IsPooled());
    EXPECT_EQ(0, b->GetPoolCount());
    b.Reset();
    EXPECT_EQ((std::vector<std::u16string>{u"A", u"B"}), m_removed);
    EXPECT_EQ(2, m_destroyed);
}

TEST_F(PoolTest, ShrinkingMovesTheOldestHeldEntriesToTheReferencedSet)
{
    ThingPtr a = Make(u"A"), b = Make(u"B"), c = Make(u"C");
    m_pool.Add(a);
    m_pool.Add(b);
    m_pool.Add(c);
    m_pool.Add(a); // now the newest
    m_pool.SetSize(1);
    EXPECT_EQ(1, m_pool.GetCount());
    EXPECT_EQ(2, m_pool.GetReferencedCount());
    ThingPool::PtrArray held;
    m_pool.GetHeldObjects(held);
    ASSERT_EQ(1, held.Count());
    EXPECT_EQ(a.Get(), held[0].Get());
    EXPECT_TRUE(Finds(u"B") && Finds(u"C"));
    EXPECT_TRUE(m_removed.empty());

    b.Reset();
    EXPECT_EQ(std::vector<std::u16string>{u"B"}, m_removed);
    EXPECT_EQ(1, m_pool.GetReferencedCount());

    EXPECT_EQ("newValue >= 0", AssertedCondition(RaisedText([&] { m_pool.SetSize(-1); })));
    EXPECT_EQ(1, m_pool.GetSize());
}

TEST_F(PoolTest, AnObjectTakenBackFromTheReferencedSetIsHookedOnce)
{
    ThingPtr a = Make(u"A");
    m_pool.Add(a);
    m_pool.Remove(String(u"A"));
    m_pool.Add(a);
    EXPECT_EQ(1, m_pool.GetCount());
    EXPECT_EQ(0, m_pool.GetReferencedCount());
    EXPECT_EQ(1, a->GetPoolCount());

    a.Reset();
    EXPECT_EQ(std::vector<std::u16string>{u"A"}, m_removed);
    EXPECT_EQ(1, m_destroyed);
}

TEST_F(PoolTest, ANewerObjectMovingToTheReferencedSetForgetsTheOlderOfItsKey)
{
    ThingPtr older = Make(u"A");
    m_pool.Add(older);
    m_pool.Remove(String(u"A"));
    ThingPtr newer = Make(u"A");
    m_pool.Add(newer); // allowed: the key is no longer held
    ThingPtr found;
    m_pool.Find(String(u"A"), found);
    EXPECT_EQ(newer.Get(), found.Get());
    found.Reset();

    m_pool.Remove(String(u"A"));
    EXPECT_EQ(std::vector<std::u16string>{u"A"}, m_removed);
    EXPECT_FALSE(older->IsPooled());
    EXPECT_TRUE(newer->IsPooled());
    older.Reset();
    newer.Reset();
    EXPECT_EQ(2u, m_removed.size());
    EXPECT_EQ(2, m_destroyed);
}

TEST_F(PoolTest, AReferencedSetOfManyFindsForgetsAndLetsGoEachByItsKey)
{
    // Fifty of sixty objects move to the referenced set; every key is found there, a
    // newer object of a key displaces the older, and each last release takes its
    // object out, in any order.
    std::vector<std::u16string> keys;
    std::vector<ThingPtr> things;
    for (int i = 0; i < 60; ++i) {
        keys.push_back(u"K" + std::u16string(String().FromInt(i).c_str()));
        things.push_back(Make(keys.back().c_str()));
        m_pool.Add(things.back());
    }
    EXPECT_EQ(10, m_pool.GetCount());
    EXPECT_EQ(50, m_pool.GetReferencedCount());
    for (int i = 0; i < 60; ++i) {
        ThingPtr found;
        const auto at = static_cast<std::size_t>(i);
        ASSERT_TRUE(m_pool.Find(String(keys[at].c_str()), found)) << i;
        EXPECT_EQ(things[at].Get(), found.Get()) << i;
    }

    ThingPtr newer = Make(u"K7"); // K7 waits in the referenced set
    m_pool.Add(newer);
    m_pool.Shrink(0);
    EXPECT_FALSE(things[7]->IsPooled());
    EXPECT_EQ(60, m_pool.GetReferencedCount());
    ThingPtr found;
    ASSERT_TRUE(m_pool.Find(String(u"K7"), found));
    EXPECT_EQ(newer.Get(), found.Get());
    found.Reset();
    ThingPool::PtrArray referenced;
    m_pool.GetReferencedObjects(referenced);
    EXPECT_EQ(60, referenced.Count());
    referenced.RemoveAll();

    m_removed.clear();
    for (int i = 59; i >= 0; i -= 2)
        things[static_cast<std::size_t>(i)].Reset();
    EXPECT_EQ(31, m_pool.GetReferencedCount()); // the older K7 had left already
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(i % 2 == 0 || i == 7, Finds(keys[static_cast<std::size_t>(i)].c_str())) << i;
    for (int i = 0; i < 60; i += 2)
        things[static_cast<std::size_t>(i)].Reset();
    newer.Reset();
    EXPECT_EQ(0, m_pool.GetReferencedCount());
    EXPECT_EQ(60u, m_removed.size());
    EXPECT_TRUE(m_bRemovedWhileUnpooled);
    EXPECT_EQ(61, m_destroyed);
}

TEST_F(PoolTest, AHeldListOfManyNumberedKeysFindsEachAndKeepsItsOrder)
{
    // Far more held objects than a walk takes, under keys numbered one after the other
    // as a selection pools them: each is found as itself, taken out by its key or by
    // shrinking (the oldest first) while the others stay found, a held key refuses a
    // second object, and a key taken out is entered anew at the newest end.
    m_pool.SetSize(300);
    std::vector<std::u16string> keys;
    std::vector<ThingPtr> things;
    for (int i = 0; i < 200; ++i) {
        keys.push_back(u"DOC" + std::u16string(String().FromInt(100000 + i).c_str()));
        things.push_back(Make(keys.back().c_str()));
        m_pool.Add(things.back());
    }
    const auto at = [](int i) { return static_cast<std::size_t>(i); };
    const auto heldKeys = [&] {
        ThingPool::PtrArray held;
        m_pool.GetHeldObjects(held);
        std::vector<std::u16string> out;
        for (int i = 0; i < held.Count(); ++i)
            out.emplace_back(held[i]->GetKey().c_str());
        return out;
    };
    const auto foundAsItself = [&](int i) {
        ThingPtr found;
        return m_pool.Find(String(keys[at(i)].c_str()), found) && found.Get() == things[at(i)].Get();
    };
    for (int i = 0; i < 200; ++i)
        EXPECT_TRUE(foundAsItself(i)) << i;
    EXPECT_FALSE(Finds(u"DOC100200"));
    EXPECT_FALSE(m_pool.AddNew(Make(u"DOC100150")));
    EXPECT_EQ("!bKeyExists", AssertedCondition(RaisedText([&] { m_pool.Add(Make(u"DOC100042")); })));

    // Every third key out of the held list: with their outside references they wait in
    // the referenced set, still found.
    std::vector<std::u16string> expected;
    for (int i = 0; i < 200; ++i) {
        if (i % 3 == 0)
            EXPECT_TRUE(m_pool.Remove(String(keys[at(i)].c_str()))) << i;
        else
            expected.push_back(keys[at(i)]);
    }
    EXPECT_EQ(expected, heldKeys());
    EXPECT_EQ(67, m_pool.GetReferencedCount());
    for (int i = 0; i < 200; ++i)
        EXPECT_TRUE(foundAsItself(i)) << i;

    // Released, they leave; entered again, they come at the newest end.
    for (int i = 0; i < 200; i += 3)
        things[at(i)] = Make(keys[at(i)].c_str());
    EXPECT_EQ(0, m_pool.GetReferencedCount());
    for (int i = 198; i >= 0; i -= 3) {
        m_pool.Add(things[at(i)]);
        expected.push_back(keys[at(i)]);
    }
    EXPECT_EQ(expected, heldKeys());
    m_pool.Shrink(50);
    expected.erase(expected.begin(), expected.end() - 50);
    EXPECT_EQ(expected, heldKeys());
    EXPECT_EQ(150, m_pool.GetReferencedCount());
    for (int i = 0; i < 200; ++i)
        EXPECT_TRUE(foundAsItself(i)) << i;
}

TEST_F(PoolTest, APoolThatGoesFirstUnhooksItsObjects)
{
    ThingPtr a = Make(u"A");
    {
        ThingPool pool(5);
        pool.Add(a);
        EXPECT_TRUE(a->IsPooled());
    }
    EXPECT_FALSE(a->IsPooled());
    EXPECT_EQ(0, a->GetPoolCount());
    a.Reset();
    EXPECT_EQ(1, m_destroyed);
}

TEST(PoolObject, WritesItsCountsAndNeedsAHandlerToBeRemoved)
{
    int destroyed = 0;
    ThingPtr a(new Thing(u"A", destroyed));
    ThingPool pool(1);
    pool.Add(a);
    auto out = Streams::DynamicMemTextWriteStreamT<char>::Create();
    a->WriteDebugInfo(*Streams::ITextWriteStreamAPtr(out));
    EXPECT_STREQ("m_nRefCount=2, m_nPoolCount=1", out->GetString().c_str());

    ThingPtr loose(new Thing(u"B", destroyed));
    EXPECT_EQ("m_OnRemoveFromPool != NULL", AssertedCondition(RaisedText([&] { loose->RemoveFromPool(); })));
}

} // namespace
