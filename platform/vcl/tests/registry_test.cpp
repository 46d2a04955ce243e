// The class registry, the palette record, and assignment between persistent objects.
#include "vcl_test_classes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace VclTest {
namespace {

using namespace Vcl;

// A class of its own named "TEdit".
class TEdit : public TTestControl
{
public:
    using TTestControl::TTestControl;
    static TClass ClassInfo()
    {
        // The static constant gives the class one address for the whole run, so ClassInfo() and
        // ClassType() return the same pointer on each call. The tests compare these pointers, not
        // the names.
        static constexpr TClassInfo kClass = {"TEdit", &TTestControl::ClassInfo, &ComponentFactory<TEdit>};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }
};

// Another class that also calls itself "TEdit".
class TOtherEdit : public TTestControl
{
public:
    using TTestControl::TTestControl;
    static TClass ClassInfo()
    {
        // Same name and same parent as the class above, but a separate object with its own
        // address. That is what lets the tests tell a name clash from a repeated registration.
        static constexpr TClassInfo kClass = {"TEdit", &TTestControl::ClassInfo,
                                              &ComponentFactory<TOtherEdit>};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }
};

class RegistryTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The registry outlives each test, so everything a test may have registered is taken out
        // here, including the ancestors that RegisterClass brings in. The list is the same for all
        // tests, so some classes in it may not be registered at that point. A test that registers
        // a further class has to add it here.
        for (TClass cls : {TEdit::ClassInfo(), TOtherEdit::ClassInfo(), TTestControl::ClassInfo(),
                           TTestButton::ClassInfo(), TComponent::ClassInfo(), TPersistent::ClassInfo()})
            UnRegisterClass(cls);
    }
};

TEST_F(RegistryTest, ClassesAreFoundByNameOnlyOnceRegistered)
{
    EXPECT_EQ(GetClass("TEdit"), nullptr);
    EXPECT_EQ(Raised([] { FindClass("TNope"); }), "EClassNotFound: Class TNope not found");

    RegisterClass(TEdit::ClassInfo());
    EXPECT_EQ(GetClass("tedit"), TEdit::ClassInfo());
    EXPECT_EQ(FindClass("TEDIT"), TEdit::ClassInfo());
    // Its ancestors come with it, as far as TPersistent.
    EXPECT_EQ(GetClass("TTestControl"), TTestControl::ClassInfo());
    EXPECT_EQ(GetClass("TPersistent"), TPersistent::ClassInfo());
    EXPECT_EQ(GetClass("TObject"), nullptr);

    // Registering the very same class again is accepted and changes nothing. The clash below needs
    // a different class under a name already taken.
    EXPECT_EQ(Raised([] { RegisterClass(TEdit::ClassInfo()); }), "returned");
    EXPECT_EQ(Raised([] { RegisterClasses({TOtherEdit::ClassInfo()}); }),
              "EFilerError: A class named TEdit already exists");
    // The refused registration left the first holder of the name in place.
    EXPECT_EQ(GetClass("TEdit"), TEdit::ClassInfo());

    // Only the named class goes: its ancestors stay registered, and the name becomes free for
    // another class to take.
    UnRegisterClass(TEdit::ClassInfo());
    EXPECT_EQ(GetClass("TEdit"), nullptr);
    EXPECT_EQ(GetClass("TTestControl"), TTestControl::ClassInfo());
    RegisterClass(TOtherEdit::ClassInfo());
    EXPECT_EQ(GetClass("TEdit"), TOtherEdit::ClassInfo());
}

TEST_F(RegistryTest, RegisterComponentsRecordsThePalettePage)
{
    // TearDown does not remove palette entries, so the test counts from what is already there.
    // With 3 entries before, the new ones are at 3 and 4, in the order they were passed.
    const std::size_t before = GetPaletteEntries().size();
    RegisterComponents("orv Std", {TEdit::ClassInfo(), TTestButton::ClassInfo()});
    EXPECT_EQ(GetClass("TTestButton"), TTestButton::ClassInfo());
    const std::vector<TPaletteEntry> entries = GetPaletteEntries();
    // Stops the test here on a wrong count, because the indexing below would otherwise run past
    // the end.
    ASSERT_EQ(entries.size(), before + 2);
    EXPECT_EQ(Str(entries[before].Page), "orv Std");
    EXPECT_EQ(entries[before].Class, TEdit::ClassInfo());
    EXPECT_EQ(entries[before + 1].Class, TTestButton::ClassInfo());
}

TEST_F(RegistryTest, ReadersOnOtherThreadsConcurrency)
{
    std::atomic<bool> stop{false};
    std::atomic<int> found{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back([&] {
            while (!stop.load())
                if (GetClass("TEdit"))
                    ++found;
        });
    // Each round ends with the class unregistered, so readers keep meeting both states while the
    // registry changes under them.
    for (int i = 0; i < 200; ++i) {
        RegisterClass(TEdit::ClassInfo());
        UnRegisterClass(TEdit::ClassInfo());
    }
    // Registered once more and left so: the readers may have missed every short moment above, and
    // without this the wait for a first hit might never end.
    RegisterClass(TEdit::ClassInfo());
    while (found.load() == 0)
        std::this_thread::yield();
    stop = true;
    // The readers hold references to the local stop and found, and destroying a thread that was
    // not joined ends the program.
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(GetClass("TEdit"), TEdit::ClassInfo());
}

TEST(AssignTest, UnrelatedPersistentsCannotBeAssigned)
{
    auto a = CreateOwned<TTestA>();
    auto b = CreateOwned<TTestB>();
    EXPECT_EQ(Raised([&] { b->Assign(a.get()); }), "EConvertError: Cannot assign a TTestA to a TTestB");
    // A null source is still reported as a conversion error, with "nil" in place of the class
    // name.
    EXPECT_EQ(Raised([&] { b->Assign(nullptr); }), "EConvertError: Cannot assign a nil to a TTestB");
    EXPECT_EQ(Str(b->GetNamePath()), "TTestB");
}

} // namespace
} // namespace VclTest
