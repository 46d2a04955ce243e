// Owners, names, notifications, destruction order, construction through the
// factory, and the component's COM identity.
#include "vcl_test_classes.h"

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

namespace VclTest {
namespace {

using namespace Vcl;
using Lines = std::vector<std::string>;

// The log and the watched list are shared by the tests, so each test starts with an empty log. The
// watched pointers are dropped afterwards because the components they point to die with the test
// body.
class ComponentTest : public ::testing::Test
{
protected:
    void SetUp() override { Log().clear(); }
    void TearDown() override { TTestComponent::Watched().clear(); }

    // The component is named only after it was created, so its owner has already passed on the
    // insertion with an empty name. The owner frees the result; the caller must not keep it in a
    // TOwnedPtr.
    static TTestComponent* Make(TComponent* owner, const char* name)
    {
        TTestComponent* c = Create<TTestComponent>(owner);
        c->SetName(name);
        return c;
    }
};

// Root F owns A, B, C; X has no owner and is B's partner; A asked C for its notice.
struct OwnerTree
{
    // Members are destroyed in reverse order, so X goes before F when a test leaves the tree
    // alone. The plain pointers below belong to F and dangle once it is reset.
    TOwnedPtr<TTestComponent> f = CreateOwned<TTestComponent>(nullptr);
    TOwnedPtr<TTestComponent> x = CreateOwned<TTestComponent>(nullptr);
    TTestComponent* a;
    TTestComponent* b;
    TTestComponent* c;

    OwnerTree()
    {
        f->SetName("F");
        x->SetName("X");
        a = Create<TTestComponent>(f.get());
        a->SetName("A");
        b = Create<TTestComponent>(f.get());
        b->SetName("B");
        c = Create<TTestComponent>(f.get());
        c->SetName("C");
        // X is outside F's tree and would not hear of B through the owner, so B has to list it as
        // a partner.
        b->FreeNotification(x.get());
        // A and C share an owner, so this marks C with csFreeNotification but A is not listed. The
        // mark makes F announce C's removal to what it owns, and that is how A hears of it.
        c->FreeNotification(a);
    }
};

// The owner hears first, then its components from the highest index down. The new one is already
// in the list at index 3, so it hears of itself before C, B and A.
TEST_F(ComponentTest, InsertionIsHeardByTheOwnerAndEveryComponentItOwnsLastFirst)
{
    OwnerTree tree;
    Log().clear();
    TTestComponent* d = Create<TTestComponent>(tree.f.get());
    // Unnamed at insertion.
    EXPECT_EQ(Log(), (Lines{"F hears insert ", " hears insert ", "C hears insert ", "B hears insert ",
                            "A hears insert "}));
    EXPECT_EQ(tree.f->ComponentCount(), 4);
    EXPECT_EQ(tree.f->Components(3), d);
    EXPECT_EQ(d->Owner(), tree.f.get());
    EXPECT_EQ(d->ComponentIndex(), 3);
}

// F frees its components last first: D, C, B, A. C and B carry csFreeNotification and are
// announced to F and to the components still there, while D and A carry no mark and go without a
// notice. By the time B goes, C is no longer among the listeners.
TEST_F(ComponentTest, DestructionFollowsTheClassLibrarysOrder)
{
    OwnerTree tree;
    TTestComponent* d = Make(tree.f.get(), "D");
    EXPECT_FALSE(tree.a->ComponentState().Contains(csFreeNotification));
    EXPECT_TRUE(tree.b->ComponentState().Contains(csFreeNotification));
    EXPECT_TRUE(tree.c->ComponentState().Contains(csFreeNotification));
    // The expected first line names all five as destroying before the first destructor logs, so
    // the state has to reach the whole tree before anything is freed.
    TTestComponent::Watched() = {tree.f.get(), tree.a, tree.b, tree.c, d};
    Log().clear();

    // From here on a, b, c and d point to freed components and must not be used.
    tree.f.reset();

    EXPECT_EQ(Log(), (Lines{
                         "destroying F A B C D",
                         "~D",
                         "F hears remove C",
                         "C hears remove C",
                         "B hears remove C",
                         "A hears remove C",
                         "~C",
                         "F hears remove B",
                         "B hears remove B",
                         "A hears remove B",
                         "X hears remove B",
                         "~B",
                         "~A",
                         "~F",
                     }));
    // X lists nothing of F's tree any more: freeing it tells no one.
    Log().clear();
    tree.x.reset();
    EXPECT_EQ(Log(), (Lines{"~X"}));
}

// A class's Destroy runs before its base's part: what it owns is still there, as in
// a destructor of the class library before it calls the inherited one.
class TTestDestroyer : public TTestComponent
{
public:
    using TTestComponent::TTestComponent;

protected:
    // Runs while the object is still whole, so the virtual call reaches this override; a call from
    // the base's C++ destructor would not. The name can still be read after the base's part.
    void Destroy() override
    {
        // The count is tested first because Components raises EListError for an index outside the
        // list, and 0 is outside an empty one.
        Record("Destroy " + Str(Name()) + " owns " + std::to_string(ComponentCount()) +
               (ComponentCount() ? " " + Str(Components(0)->Name()) : ""));
        // This call frees the owned components, so the count is 1 before it and 0 after it, with
        // ~K logged in between.
        TTestComponent::Destroy();
        Record("Destroy " + Str(Name()) + " owns " + std::to_string(ComponentCount()));
    }
};

TEST_F(ComponentTest, DestroyOverridesSeeWhatTheComponentOwnsUntilTheyCallTheBase)
{
    TOwnedPtr<TTestDestroyer> root = CreateOwned<TTestDestroyer>(nullptr);
    root->SetName("R");
    Make(root.get(), "K");
    Log().clear();
    root.reset();
    EXPECT_EQ(Log(), (Lines{"Destroy R owns 1 K", "~K", "Destroy R owns 0", "~R"}));
}

TEST_F(ComponentTest, APartnerThatWasRemovedHearsNothing)
{
    OwnerTree tree;
    tree.b->RemoveFreeNotification(tree.x.get());
    Log().clear();
    tree.f.reset();
    EXPECT_EQ(std::count(Log().begin(), Log().end(), "X hears remove B"), 0);
    // Shows that B really was destroyed, so the zero above does not come from a tree that was left
    // standing.
    EXPECT_EQ(std::count(Log().begin(), Log().end(), "~B"), 1);
}

TEST_F(ComponentTest, FreeingAnOwnedComponentTellsItsSiblingsAndLeavesTheOwner)
{
    OwnerTree tree;
    Log().clear();
    // Freed directly, B tells its partner X before the owner passes the removal on. When F frees
    // it, as in the destruction test, the owner's round comes first and X hears last.
    tree.b->Free();
    EXPECT_EQ(Log(), (Lines{"X hears remove B", "F hears remove B", "C hears remove B", "B hears remove B",
                            "A hears remove B", "~B"}));
    EXPECT_EQ(tree.f->ComponentCount(), 2);
    // Removing what is not in the list is harmless.
    Log().clear();
    tree.f->RemoveComponent(tree.x.get());
    EXPECT_TRUE(Log().empty());
}

TEST_F(ComponentTest, AHandlerMayDestroyComponentsWhileTheNotificationIsPassedOn)
{
    // K frees the three components before it when it hears of an insertion; the loop
    // that passes the notice on re-reads the count and goes on without touching them.
    struct TKiller : TTestComponent
    {
        using TTestComponent::TTestComponent;
        static TClass ClassInfo()
        {
            static constexpr TClassInfo kClass = {"TKiller", &TTestComponent::ClassInfo};
            return &kClass;
        }
        // Needed beside ClassInfo: the factory asserts that the object's ClassType is the record
        // of the class it was asked for.
        TClass ClassType() const override { return ClassInfo(); }
        // Null until the test fills it, so that K's own insertion frees nothing.
        TComponent* victims[3] = {};
        void Notification(TComponent* component, TOperation operation) override
        {
            TTestComponent::Notification(component, operation);
            // Removals are ignored. The loop takes each pointer by reference so that FreeAndNil
            // clears the array element itself; K hears this insertion twice, and the second time
            // must find nothing left to free.
            if (operation == opInsert)
                for (TComponent*& v : victims)
                    FreeAndNil(v);
        }
    };
    auto root = CreateOwned<TTestComponent>(nullptr);
    root->SetName("R");
    TComponent* victims[] = {Make(root.get(), "V1"), Make(root.get(), "V2"), Make(root.get(), "V3")};
    TKiller* killer = Create<TKiller>(root.get());
    killer->SetName("K");
    std::copy(std::begin(victims), std::end(victims), killer->victims);
    Log().clear();
    // The list is V1, V2, V3, K, N. N hears at index 4, then K at 3 frees the three, leaving K at
    // 0 and N at 1. The next index would be 2, so it is set back to 1: N hears again, then K at 0.
    Make(root.get(), "N");
    EXPECT_EQ(root->ComponentCount(), 2);
    EXPECT_EQ(std::count(Log().begin(), Log().end(), "~V3"), 1);
    // After the three went, the index is past the end and is brought back to the last.
    ASSERT_GE(Log().size(), 2u);
    EXPECT_EQ(Log()[Log().size() - 2], " hears insert ");
    EXPECT_EQ(Log().back(), "K hears insert ");
}

TEST_F(ComponentTest, PartnersWithTheSameOwnerAreNotListedButMarked)
{
    OwnerTree tree;
    // A never hears C's going through C's list, only through the owner.
    Log().clear();
    // A asked for this notice and is also a sibling, yet it appears once in the log. Listing it as
    // a partner as well would tell it twice.
    tree.c->Free();
    EXPECT_EQ(Log(),
              (Lines{"F hears remove C", "C hears remove C", "B hears remove C", "A hears remove C", "~C"}));
}

TEST_F(ComponentTest, AfterConstructionSeesTheMostDerivedDefault)
{
    auto root = CreateOwned<TTestComponent>(nullptr);
    root->SetName("R");
    // A virtual call made in a base constructor would not reach the derived class, so the default
    // of 21 can only be seen once the whole object has been constructed.
    TTestDerived* made = Create<TTestDerived>(root.get());
    EXPECT_EQ(made->Height(), 21);
    EXPECT_EQ(Create<TTestBase>(root.get())->Height(), 50);

    RegisterClass(TTestDerived::ClassInfo());
    TComponent* byName = FindClass("TTestDerived")->CreateComponent(root.get());
    // The class is unregistered before the ASSERT, so that a failure there does not leave it
    // registered for later tests.
    UnRegisterClass(TTestDerived::ClassInfo());
    // The static_cast below relies on this being the exact class, so the test stops if it is not.
    ASSERT_EQ(byName->ClassType(), TTestDerived::ClassInfo());
    EXPECT_EQ(static_cast<TTestDerived*>(byName)->Height(), 21);

    Log().clear();
    // The code before destruction still sees the derived default of 21, so it has to run before
    // the derived part is destroyed. The notice ends in a blank because the component was never
    // named.
    byName->Free();
    EXPECT_EQ(Log(), (Lines{"before destruction: destroying yes, default height 21", "R hears remove "}));
    // Made by name without owner, it is the caller's.
    TOwnedPtr<TComponent> unowned(TTestDerived::ClassInfo()->CreateComponent(nullptr));
    EXPECT_EQ(unowned->Owner(), nullptr);
    EXPECT_EQ(static_cast<TTestDerived*>(unowned.get())->Height(), 21);
}

TEST_F(ComponentTest, ProgrammingErrorsOfTheFactoryAreAssertions)
{
    // An object without owner belongs into a TOwnedPtr; a class that declares its
    // record but answers with its parent's is caught at creation.
    struct TForgot : TTestComponent
    {
        using TTestComponent::TTestComponent;
        // ClassType is deliberately not overridden, so an object of this class answers with the
        // record of TTestComponent.
        static TClass ClassInfo()
        {
            static constexpr TClassInfo kClass = {"TForgot", &TTestComponent::ClassInfo};
            return &kClass;
        }
    };
    EXPECT_EQ(KelmarTest::AssertedCondition(
                  KelmarTest::RaisedText([] { Create<TTestComponent>(static_cast<TComponent*>(nullptr)); })),
              "an owner (Create; CreateOwned for an object without one)");
    // The expected text is the asserted expression itself, so rewriting that expression in the
    // factory, even by renaming a variable, breaks this check.
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([] { CreateOwned<TForgot>(nullptr); })),
              "object->ClassType() == T::ClassInfo()");
}

TEST_F(ComponentTest, NamesAreIdentifiersUniqueAmongTheOwnersComponents)
{
    auto root = CreateOwned<TTestComponent>(nullptr);
    TComponent* ok = Make(root.get(), "btnOk");
    TComponent* other = Create<TTestComponent>(root.get());
    struct Case
    {
        const char* name;
        std::string outcome;
    };
    // The cases run in turn on the same component, with btnOk already taken. Names are compared
    // without regard to case, so BTNOK collides. The empty name comes last and leaves the
    // component unnamed for the lookups below.
    const Case cases[] = {
        {"1abc", "EComponentError: '1abc' is not a valid component name"},
        {"a b", "EComponentError: 'a b' is not a valid component name"},
        {"BTNOK", "EComponentError: A component named BTNOK already exists"},
        {"_x9", "returned"},
        {"", "returned"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Raised([&] { other->SetName(c.name); }), c.outcome) << c.name;
    // A component does not collide with itself, so it may change the case of its own name.
    EXPECT_EQ(Raised([&] { ok->SetName("BtnOK"); }), "returned");
    EXPECT_EQ(Str(ok->Name()), "BtnOK");
    // Any number of unnamed components.
    Create<TTestComponent>(root.get());
    EXPECT_EQ(root->FindComponent("btnok"), ok);
    // Two unnamed components exist by now, yet an empty name finds neither.
    EXPECT_EQ(root->FindComponent(""), nullptr);
    EXPECT_EQ(root->FindComponent("nope"), nullptr);
    // A name taken in the new owner keeps the component where it is.
    auto elsewhere = CreateOwned<TTestComponent>(nullptr);
    TComponent* twin = Make(elsewhere.get(), "BTNOK");
    EXPECT_EQ(Raised([&] { root->InsertComponent(twin); }),
              "EComponentError: A component named BTNOK already exists");
    // The refusal must not come after the twin has been taken out of its old owner, or it would be
    // left with none to free it.
    EXPECT_EQ(twin->Owner(), elsewhere.get());
}

TEST_F(ComponentTest, InsertComponentMovesAComponentBetweenOwners)
{
    auto first = CreateOwned<TTestComponent>(nullptr);
    first->SetName("First");
    auto second = CreateOwned<TTestComponent>(nullptr);
    second->SetName("Second");
    TComponent* moved = Make(first.get(), "M");
    // Set before the move, so that M takes over csDesigning when it is inserted.
    second->SetDesigning(true);
    Log().clear();
    second->InsertComponent(moved);
    // M hears its own removal and its own insertion, so it is still in the first list when the one
    // notice goes out and already in the second for the other.
    EXPECT_EQ(Log(), (Lines{"First hears remove M", "M hears remove M", "Second hears insert M",
                            "M hears insert M"}));
    EXPECT_EQ(first->ComponentCount(), 0);
    EXPECT_EQ(moved->Owner(), second.get());
    EXPECT_TRUE(moved->ComponentState().Contains(csDesigning));
}

TEST_F(ComponentTest, ComponentIndexMovesWithinTheOwnerClamped)
{
    auto root = CreateOwned<TTestComponent>(nullptr);
    TComponent* a = Make(root.get(), "A");
    TComponent* b = Make(root.get(), "B");
    TComponent* c = Make(root.get(), "C");
    // -5 is clamped to 0, giving C, A, B; then 99 is clamped to the last index, 2, giving C, B, A.
    c->SetComponentIndex(-5);
    a->SetComponentIndex(99);
    EXPECT_EQ(root->Components(0), c);
    EXPECT_EQ(root->Components(1), b);
    EXPECT_EQ(root->Components(2), a);
    EXPECT_EQ(Raised([&] { root->Components(3); }), "EListError: List index out of bounds (3)");
    // Root has no owner and so no place in a list.
    EXPECT_EQ(root->ComponentIndex(), -1);
}

TEST_F(ComponentTest, StateFlags)
{
    auto root = CreateOwned<TTestComponent>(nullptr);
    TTestComponent* child = Make(root.get(), "Child");
    root->SetDesigning(true);
    EXPECT_TRUE(child->ComponentState().Contains(csDesigning));
    // A new component of a designed owner is designed too.
    EXPECT_TRUE(Create<TTestComponent>(root.get())->ComponentState().Contains(csDesigning));
    // The second argument keeps the change from the owned components: root loses csDesigning and
    // the child keeps it, which the sets compared below rely on.
    root->SetDesigning(false, false);
    EXPECT_FALSE(root->ComponentState().Contains(csDesigning));
    EXPECT_TRUE(child->ComponentState().Contains(csDesigning));

    child->SetFilerState_(csLoading, true);
    child->SetFilerState_(csReading, true);
    EXPECT_EQ(child->ComponentState(), (TComponentState{csLoading, csReading, csDesigning}));
    // Loaded takes away csLoading alone; csReading stays set.
    child->Loaded();
    EXPECT_EQ(child->ComponentState(), (TComponentState{csReading, csDesigning}));
    // The setter takes just the flags of the reading and writing code. csDestroying is refused by
    // an assertion.
    EXPECT_EQ(KelmarTest::AssertedCondition(
                  KelmarTest::RaisedText([&] { child->SetFilerState_(csDestroying, true); })),
              "filerFlags.Contains(flag)");
}

TEST_F(ComponentTest, APublishedFieldFollowsTheComponentOfItsName)
{
    auto form = CreateOwned<TTestForm>(nullptr);
    TTestButton* button = Create<TTestButton>(form.get());
    EXPECT_EQ(form->btnOk, nullptr);
    // The field is called btnOk; it is matched to the component's name without regard to case, and
    // renaming the component away clears it again.
    button->SetName("BTNOK");
    EXPECT_EQ(form->btnOk, button);
    button->SetName("btnOther");
    EXPECT_EQ(form->btnOk, nullptr);
    button->SetName("btnOk");
    // A component of another class does not fit the field.
    Create<TTestComponent>(form.get());
    button->Free();
    EXPECT_EQ(form->btnOk, nullptr);
    // The name fits but the class does not, so the field stays null while FindComponent still
    // finds the component. Filling it would leave a button pointer to something that is no button.
    TComponent* plain = Make(form.get(), "btnOk");
    EXPECT_EQ(form->btnOk, nullptr);
    EXPECT_EQ(form->FindComponent("btnOk"), plain);
    // The form's own destructor runs after its components went: the field is clear.
    plain->SetName("");
    // The plain component has just given up the name; while it held it, this would raise an error
    // because names are unique within the owner.
    Create<TTestButton>(form.get())->SetName("btnOk");
    ASSERT_NE(form->btnOk, nullptr);
    form->SetName("Form1");
    Log().clear();
    form.reset();
    EXPECT_EQ(Log().back(), "~Form1");
}

TEST_F(ComponentTest, AReferenceIsClearedWhenItsComponentGoes)
{
    auto form = CreateOwned<TTestComponent>(nullptr);
    // The menu has another owner than the control, so the form does not announce its removal.
    // Unless the control is told directly, PopupMenu would point to freed memory.
    auto menus = CreateOwned<TTestComponent>(nullptr);
    TTestControl* control = Create<TTestControl>(form.get());
    TComponent* menu = Create<TTestComponent>(menus.get());
    SetObjectProp(control, "PopupMenu", menu);
    EXPECT_EQ(control->PopupMenu(), menu);
    menu->Free();
    EXPECT_EQ(control->PopupMenu(), nullptr);
}

// ---- identity --------------------------------------------------------------------------

const IID kOtherClassLibraryId = {
    0xB971E807, 0xE3A6, 0x11D1, {0xAA, 0xB1, 0x00, 0xC0, 0x4F, 0xB1, 0x6F, 0xBC}};

// A COM object that is no component.
struct Plain final : IUnknown
{
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        // IUnknown is the one interface this object answers, so a query for
        // IInterfaceComponentReference gets E_NOINTERFACE.
        if (iid == IID_IUnknown) {
            *out = this;
            // A successful query hands out a reference, as COM requires, and the caller has to
            // release it.
            ++refs;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return ++refs; }
    std::uint32_t Release() override { return --refs; }
    // Starts at one for the test that holds the object. Release counts down without deleting, so
    // the object can live on the stack, and the count shows whether a callee kept a reference.
    std::uint32_t refs = 1;
};

TEST_F(ComponentTest, IdentityAnswersTheComponentsOwnFaces)
{
    auto root = CreateOwned<TTestComponent>(nullptr);
    TComponent* c = Make(root.get(), "C");
    void* first = nullptr;
    void* second = nullptr;
    // COM identifies an object by its IUnknown pointer, so two queries must give the same address.
    // The results are not released, as the component does not live by a count.
    EXPECT_EQ(c->QueryInterface(IID_IUnknown, &first), S_OK);
    EXPECT_EQ(c->QueryInterface(IID_IUnknown, &second), S_OK);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(first, second);

    void* reference = nullptr;
    ASSERT_EQ(static_cast<IUnknown*>(first)->QueryInterface(uuidT<IInterfaceComponentReference>::uuid(),
                                                            &reference),
              S_OK);
    EXPECT_EQ(static_cast<IInterfaceComponentReference*>(reference)->GetComponent(), c);

    // Starts out non-null, so the null checked below must have been written by the failing query.
    void* none = &reference;
    EXPECT_EQ(c->QueryInterface(kOtherClassLibraryId, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(c->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

    EXPECT_EQ(c->_AddRef(), -1);
    EXPECT_EQ(c->_Release(), -1);
    // The same -1 as from _Release, seen through the unsigned return type of IUnknown. The lookups
    // that follow show that releasing did not free the component.
    EXPECT_EQ(c->Release(), 0xFFFFFFFFu);
    EXPECT_EQ(root->FindComponent("C"), c);
    EXPECT_EQ(Str(c->Name()), "C");
}

TEST_F(ComponentTest, ReferenceInterfaceBindsTheComponentBehindAnInterface)
{
    auto root = CreateOwned<TTestComponent>(nullptr);
    TTestComponent* c = Make(root.get(), "C");
    auto partner = CreateOwned<TTestComponent>(nullptr);
    partner->SetName("P");
    IUnknown* partnerFace = partner.get();
    IUnknown* ownFace = c;
    Plain plain;

    EXPECT_TRUE(c->IsImplementorOf(ownFace));
    EXPECT_FALSE(c->IsImplementorOf(partnerFace));
    EXPECT_FALSE(c->IsImplementorOf(nullptr));
    EXPECT_FALSE(c->IsImplementorOf(&plain));

    // There is no component behind either pointer, so nothing is bound and the answer is false.
    // The count of 1 below shows that the query left no reference behind.
    EXPECT_FALSE(c->ReferenceInterface(&plain, opInsert));
    EXPECT_FALSE(c->ReferenceInterface(nullptr, opInsert));
    EXPECT_EQ(plain.refs, 1u);
    // Binding makes P a partner of C, so P hears when C goes although the two have different
    // owners. As with X and B, the partner is told before the owner.
    EXPECT_TRUE(c->ReferenceInterface(partnerFace, opInsert));
    Log().clear();
    c->Free();
    EXPECT_EQ(Log().front(), "P hears remove C");

    TTestComponent* d = Make(root.get(), "D");
    EXPECT_TRUE(d->ReferenceInterface(partnerFace, opInsert));
    // opRemove undoes the binding, so D goes without telling P.
    EXPECT_TRUE(d->ReferenceInterface(partnerFace, opRemove));
    Log().clear();
    d->Free();
    EXPECT_EQ(std::count(Log().begin(), Log().end(), "P hears remove D"), 0);
}

TEST_F(ComponentTest, CheckedCast)
{
    auto root = CreateOwned<TTestComponent>(nullptr);
    TObject* object = root.get();
    EXPECT_EQ(As<TComponent>(object), root.get());
    // A null pointer passes through the cast; an object of the wrong class raises EInvalidCast,
    // where dynamic_cast would give null.
    EXPECT_EQ(As<TComponent>(nullptr), nullptr);
    EXPECT_EQ(Raised([&] { As<TTestControl>(object); }), "EInvalidCast: Invalid class typecast");
    EXPECT_EQ(dynamic_cast<TTestControl*>(object), nullptr);
}

TEST_F(ComponentTest, ClassRecordsWalkToTheirRoots)
{
    auto button = CreateOwned<TTestButton>(nullptr);
    EXPECT_EQ(Str(button->ClassName()), "TTestButton");
    EXPECT_EQ(button->ClassParent(), TTestControl::ClassInfo());
    EXPECT_TRUE(button->InheritsFrom(TComponent::ClassInfo()));
    EXPECT_TRUE(button->InheritsFrom(TObject::ClassInfo()));
    EXPECT_FALSE(button->InheritsFrom(TStrings::ClassInfo()));
    // The root's record has no parent, which is where a walk up the classes ends.
    EXPECT_EQ(TObject::ClassInfo()->ParentClass(), nullptr);
    EXPECT_EQ(Str(button->GetNamePath()), "");
    button->SetName("Button1");
    EXPECT_EQ(Str(button->GetNamePath()), "Button1");
}

} // namespace
} // namespace VclTest
