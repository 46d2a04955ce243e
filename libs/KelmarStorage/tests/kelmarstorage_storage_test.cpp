/*
 * Checks the front end that joins two singular storages of one path, the user's own and the common
 * one. Plain reads take the user's value and fall back to the common one; plain writes go to the
 * user's storage, where a value equal to the common one is removed once that storage exists.
 * Stored values are saved before a front end is opened, because it remembers a lookup that found
 * nothing. The last two tests leave the front end aside: one shares a singular storage between
 * threads, the other checks the COM state of the test's thread.
 */
#include "kelmarstorage_TestSupport.h"

#include <kelmarstorage_storage.h>

#include <kelmar/testing/Raised.h>

#include <platform/comapi.h>

#include <atomic>
#include <thread>

namespace KelmarStorageTest {
namespace {

using KelmarStorage::Storage;
using KelmarStorage::StoragePtr;
using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;

const String kPath(u"Editor");
const String kBlock(u"Options");

class FrontEndTest : public StorageFixture
{
protected:
    // A saved singular storage of the path for the user (empty: the common one).
    void Stored(const UserID& user, const char16_t* name, const char16_t* value)
    {
        // Load and not Create, so that a second call for the same user adds its setting to the
        // same document.
        const SingularStoragePtr storage = SingularStorage::Load(Env(), kPath, user, false);
        storage->SetProperty(kBlock, String(name), String(value));
        storage->Save(Markwell::XMLUTF8);
    }
    // Each call gives a front end with lookups of its own, so a later one can see what was saved
    // in between.
    StoragePtr Front() { return Storage::Create(Env(), kPath, User(u"u1")); }
    static std::string Singular(const SingularStoragePtrC& storage, const char16_t* name)
    {
        if (storage.IsNull())
            return "<no storage>";
        // Asked before reading, since GetProperty would hide a missing setting behind its default.
        // Together with the null check this tells a missing storage from a missing setting.
        if (!storage->ContainsProperty(kBlock, String(name)))
            return "<none>";
        String value;
        storage->GetProperty(kBlock, String(name), value, String());
        return Text(value);
    }
};

TEST_F(FrontEndTest, AUserValueEqualToTheCommonOneIsNotKept)
{
    Stored(UserID(), u"size", u"10");
    Stored(User(u"u1"), u"size", u"12");
    const StoragePtr front = Front();
    int size = 0;
    front->GetProperty(kBlock, String(u"size"), size, 0);
    EXPECT_EQ(size, 12);

    // 10 is the common value, so the user's 12 is removed and not overwritten. The read below then
    // gets 10 from the common storage.
    front->SetProperty(kBlock, String(u"size"), 10);

    // With false a missing user storage is returned as null and not created.
    EXPECT_EQ(Singular(front->GetUserStorage(false), u"size"), "<none>");
    front->GetProperty(kBlock, String(u"size"), size, 0);
    EXPECT_EQ(size, 10);
    front->GetProperty(kBlock, String(u"absent"), size, 3);
    EXPECT_EQ(size, 3);
}

TEST_F(FrontEndTest, WritesCreateTheUserStorageWhenTheValueDiffersOrNoneExists)
{
    Stored(UserID(), u"size", u"10");
    Stored(UserID(), u"font", u"Arial");
    const StoragePtr front = Front();

    // There is no user storage yet, so one is created and the value kept although it equals the
    // common 10. The comparison applies only from the next write on.
    front->SetProperty(kBlock, String(u"size"), 10);
    EXPECT_EQ(Singular(front->GetUserStorage(false), u"size"), "10");
    // Values are compared with regard to case: "arial" differs from the common "Arial" and is
    // kept, while writing "Arial" afterwards removes the user's entry.
    front->SetProperty(kBlock, String(u"font"), String(u"arial"));
    EXPECT_EQ(Singular(front->GetUserStorage(false), u"font"), "arial");
    front->SetProperty(kBlock, String(u"font"), String(u"Arial"));
    EXPECT_EQ(Singular(front->GetUserStorage(false), u"font"), "<none>");

    front->SetProperty(kBlock, String(u"size"), 14, Storage::stCommon);
    EXPECT_EQ(Singular(front->GetCommonStorage(), u"size"), "14");
    // A write needs a single target, so naming both storages asserts.
    EXPECT_EQ(AssertedCondition(
                  RaisedText([&] { front->SetProperty(kBlock, String(u"size"), 1, Storage::stBoth); })),
              "stType == stCommon");
}

TEST_F(FrontEndTest, ScriptStorageTypesChooseTheStorage)
{
    Stored(UserID(), u"common", u"c");
    Stored(User(u"u1"), u"user", u"u");
    const StoragePtr front = Front();
    // Definition sets hold it as their script storage.
    const Actwell::ScriptStoragePtr script(front);
    struct Case
    {
        int type;
        const char16_t* name;
        bool contains;
        const char* value;
    };
    // Type 0 reads the user's storage, 1 the common one, and 2 finds a setting in either. A named
    // type does not fall back: "common" with type 0 gives the default "-". The values in the type
    // 2 rows are not checked.
    const Case cases[] = {
        {0, u"user", true, "u"},   {0, u"common", false, "-"}, {1, u"user", false, "-"},
        {1, u"common", true, "c"}, {2, u"user", true, "u"},    {2, u"common", true, "-"},
    };
    for (const Case& c : cases) {
        const auto type = static_cast<Actwell::ScriptStorageType>(c.type);
        EXPECT_EQ(script->ContainsProperty(kBlock, String(c.name), type), c.contains)
            << c.type << Text(String(c.name));
        if (c.type == 2)
            continue; // both: only ContainsProperty reads it
        String value;
        script->GetProperty(kBlock, String(c.name), value, String(u"-"), type);
        EXPECT_EQ(Text(value), c.value) << c.type << Text(String(c.name));
    }
    // A number outside the known types is treated as the user's storage.
    EXPECT_EQ(front->TranslateStorageType(static_cast<Actwell::ScriptStorageType>(7)), Storage::stUser);

    front->SetProperty(kBlock, String(u"script"), String(u"Sub A()"),
                       static_cast<Actwell::ScriptStorageType>(1));
    EXPECT_EQ(Singular(front->GetCommonStorage(), u"script"), "Sub A()");
    script->DeleteProperty(kBlock, String(u"script"), static_cast<Actwell::ScriptStorageType>(1));
    EXPECT_EQ(Singular(front->GetCommonStorage(), u"script"), "<none>");
}

TEST_F(FrontEndTest, StoragesThatDoNotExistAreLookedUpOnceAndNeitherCreatedNorSaved)
{
    const StoragePtr front = Front();
    Storage::PropertyMap properties;
    // If the storage itself is missing, GetProperties leaves the map as it is. This differs from a
    // singular storage with a missing block, which empties it.
    properties.Set(String(u"kept"), String(u"as it was"));
    front->GetProperties(kBlock, properties, Storage::stUser);
    front->GetProperties(kBlock, properties, Storage::stCommon);
    EXPECT_EQ(Text(properties.Get(String(u"kept"))), "as it was");
    // These calls find no storage and have to do nothing, without an error and without creating
    // one. The null form is accepted for the same reason: there is no placement to give it.
    front->DeleteProperty(kBlock, String(u"x"));
    front->DeleteRootProperty(String(u"x"), Storage::stCommon);
    front->Reload(Storage::stUser);
    front->Revert(Storage::stCommon);
    EXPECT_FALSE(
        front->LoadFormPlacement_(kBlock, KelmarStorage::FormPtr(), KelmarStorage::fpPositionAndSize));
    front->Save();
    EXPECT_TRUE(front->GetUserStorage(false).IsNull());
    EXPECT_TRUE(front->GetCommonStorage().IsNull());
    // Save had no storage to write, so the store was not asked to save anything.
    EXPECT_TRUE(Store().savedEncodings.empty());

    // Found once missing, a storage stored later is not seen by this front end.
    Stored(UserID(), u"late", u"1");
    EXPECT_FALSE(
        front->ContainsProperty(kBlock, String(u"late"), static_cast<Actwell::ScriptStorageType>(1)));

    // The remembered miss does not prevent writing: the user storage is created now, and the Save
    // below puts it into the store.
    front->SetRootProperty(String(u"root"), String(u"r"));
    EXPECT_EQ(Text(front->GetRootProperty(String(u"root"), String())), "r");
    front->Save();
    EXPECT_EQ(Store().savedEncodings.back(), Markwell::XMLUTF8);
    EXPECT_EQ(SingularStorage::Exists(Env(), kPath, User(u"u1")), true);

    EXPECT_EQ(AssertedCondition(RaisedText([] { Storage::Create({}, kPath, UserID()); })), "!pEnv.IsEmpty()");
}

// A form that stays where it is put.
class StillForm : public KelmarStorage::IForm, public Holdwell::RefObject
{
public:
    void GetFormPlacement(int& l, int& t, int& r, int& b, int& s) const override
    {
        // Only the left edge is kept. The others are fixed or follow from it, so the test has to
        // watch left alone.
        l = left, t = 0, r = left + 10, b = 10, s = 0;
    }
    String GetStoragePath() const override { return String(u"Form"); }
    void SetFormPlacement(int l, int, int, int, int) override { left = l; }
    int left = 0;
};

TEST_F(FrontEndTest, FormPlacementIsTheUsersElseTheCommonOne)
{
    const Holdwell::AutoPtr<StillForm> form(new StillForm);
    {
        const SingularStoragePtr common = SingularStorage::Create(Env(), kPath, UserID());
        common->SetProperty(String(u"Main"), String(u"Left"), 30);
        common->Save(Markwell::XMLUTF8);
    }
    StoragePtr front = Front();
    // The user has no storage, so the common one is used. It holds nothing but Left, which is
    // enough for the call to report success.
    EXPECT_TRUE(front->LoadFormPlacement_(String(u"Main"), form, KelmarStorage::fpPositionOnly));
    EXPECT_EQ(form->left, 30);

    form->left = 50;
    front->StoreFormPlacement_(String(u"Main"), form, KelmarStorage::fpPositionOnly, false);
    int left = 0;
    // Storing the placement created the user storage, and 50 went there; the common 30 is not
    // changed.
    front->GetUserStorage(false)->GetProperty(String(u"Main"), String(u"Left"), left, 0);
    EXPECT_EQ(left, 50);
    // The next front end looks in the store, where an unsaved user storage would not be found.
    front->Save();

    // Neither stored value is 0, so a load that did nothing would show.
    form->left = 0;
    front = Front();
    EXPECT_TRUE(front->LoadFormPlacement_(String(u"Main"), form, KelmarStorage::fpPositionOnly));
    EXPECT_EQ(form->left, 50);
}

// Two threads set and read the settings of one shared singular storage.
TEST_F(FrontEndTest, ConcurrencyOfOneSharedSingularStorage)
{
    const SingularStoragePtr storage = SingularStorage::Create(Env(), kPath, User(u"u1"));
    constexpr int kRounds = 200;
    // The threads only count their failures; the expectation is checked after both have ended.
    std::atomic<int> mismatches{0};
    const auto work = [&](const char16_t* block) {
        for (int i = 0; i < kRounds; ++i) {
            String name;
            // Twenty names are used in turn: rounds 0 to 19 create the settings, and the later
            // ones overwrite them while the other thread changes the same document.
            name.Format(u"n%d", i % 20);
            storage->SetProperty(String(block), name, i);
            int read = -1;
            storage->GetProperty(String(block), name, read, -1);
            if (read != i)
                ++mismatches;
        }
    };
    // Each thread has a block of its own, so it must read back exactly what it wrote. The document
    // is shared and the test takes no lock, so the storage has to order the accesses.
    std::thread first(work, u"First");
    std::thread second(work, u"Second/Inner");
    first.join();
    second.join();

    EXPECT_EQ(mismatches.load(), 0);
    for (const char16_t* block : {u"First", u"Second/Inner"}) {
        for (int n = 0; n < 20; ++n) {
            String name;
            name.Format(u"n%d", n);
            int value = -1;
            storage->GetProperty(String(block), name, value, -1);
            // The last write of each name falls in rounds 180 to 199. For n = 3 that is round 183,
            // and 200 - 20 + 3 = 183.
            EXPECT_EQ(value, kRounds - 20 + n) << Text(String(block)) << n;
        }
    }
}

TEST(StorageLibrary, TheThreadThatLoadedItRunsInAnApartmentThreadedScope)
{
    // This thread is already in a single-threaded apartment, so asking for the other model is
    // refused. A refused call adds nothing to COM's count and needs no CoUninitialize.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    // The same model again gives S_FALSE, a success that does raise the count, so the
    // CoUninitialize below balances it. ASSERT ends the test before that line if the call went
    // otherwise.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    CoUninitialize();
}

} // namespace
} // namespace KelmarStorageTest
