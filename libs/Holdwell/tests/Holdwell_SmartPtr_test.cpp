/*
 * Checks the smart pointer templates: who owns a reference, when it is taken or dropped, and which
 * error an empty or wrongly converted pointer raises. The Kit classes are the targets; some write
 * their calls into a log vector or bump a counter that the test owns, so the effects stay visible
 * after the object is gone. Tests build pointers, compare the count or log after a step, and often
 * clear the log so that the next comparison covers one operation. The order of log entries matters
 * as much as their presence, because it shows that a new target is secured before the old one is
 * let go.
 */
#include "Holdwell_TestInterfaces.h"
#include "Holdwell_TestSupport.h"

#include "Holdwell_AutoPtr.h"
#include "Holdwell_CoPtr.h"
#include "Holdwell_DPtr.h"
#include "Holdwell_MemPtr.h"
#include "Holdwell_RefCounted.h"
#include "Holdwell_RefDataPtr.h"
#include "Holdwell_RefObject.h"
#include "Holdwell_RefPtr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace Kit {

// Widget and Gadget add nothing to the counting base; they form the base and derived pair that the
// run-time casts of RefPtr need.
class Widget : public Holdwell::RefCounted
{};
class Gadget : public Widget
{};

// Logs the calls an AutoPtr makes; holds an optional next node (a singly linked list).
class Node : public Holdwell::RefObject
{
public:
    // A null log is allowed and makes the node silent, for tests that look at counts alone.
    Node(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    // The body runs before the members are destroyed, so a node logs "destroyed" before its next
    // pointer detaches and releases the following node.
    ~Node() override { Log("destroyed"); }

    // Logs first and counts afterwards. In Release_ this order is essential: the base call may
    // delete the node, and its name and log pointer could not be read after that. It also puts
    // "release" ahead of "destroyed".
    int AddRef_() override
    {
        Log("addref");
        return RefObject::AddRef_();
    }
    int Release_() override
    {
        Log("release");
        return RefObject::Release_();
    }
    void AttachedToPointer_(void*) override { Log("attach"); }
    void DetachedFromPointer_(void*) override { Log("detach"); }

    // An owning reference: destroying a node also drops its hold on the following one, which is
    // what the tests that replace a list head rely on.
    Holdwell::AutoPtr<Node> next;

private:
    void Log(const char* what)
    {
        if (m_log)
            m_log->push_back(m_name + " " + what);
    }
    std::string m_name;
    std::vector<std::string>* m_log;
};

class Leaf : public Node
{
    using Node::Node;
};

// Counts the pointers that hold it.
class Tracked : public Holdwell::RefObject
{
public:
    void AttachedToPointer_(void*) override { ++m_pointers; }
    void DetachedFromPointer_(void*) override { --m_pointers; }
    // Reports a real number of pointers, which lets AutoPtr detect a second owner even while the
    // reference count is still 1.
    int GetPointerCount_() const override { return m_pointers; }

private:
    int m_pointers = 0;
};

// A node whose counted part lies behind another base, so that its address, the
// address a Node pointer holds and its protocol object all differ. Dying, it notes
// whether the pointer watched lets go of it only once it is empty.
struct Tag
{
    virtual ~Tag() = default;
    // Together with the virtual destructor this gives Tag a size of its own, so the Node base that
    // follows it in Placed lies at another address than the whole object. The test asserts that
    // difference before it relies on it.
    long tag = 7;
};
class Placed : public Tag, public Node
{
public:
    // The watched pointer is kept by address and read in the destructor, so it must outlive the
    // object.
    Placed(std::string name, std::vector<std::string>* log, const Holdwell::AutoPtr<Node>* watched = nullptr)
        : Node(std::move(name), log), m_watched(watched)
    {}
    ~Placed() override
    {
        if (m_watched)
            emptyAtDeath = m_watched->IsNull();
    }

    // Static, because the test reads it after the object that wrote it has been destroyed.
    static inline bool emptyAtDeath = false;

private:
    const Holdwell::AutoPtr<Node>* m_watched;
};

struct Data
{
    // The counter belongs to the test and must not be null, since the destructor increments it
    // unconditionally.
    explicit Data(int* destroyed) : destroyed(destroyed) {}
    ~Data() { ++*destroyed; }
    int* destroyed;
};

} // namespace Kit

namespace {

using namespace Holdwell;
using HoldwellTest::AssertionText;
using HoldwellTest::RaisedText;

// Builds the full text for pointers that report the type and then the place of the check. For
// IFoo*, Holdwell_CoPtr and 505 it ends in "FILE=Holdwell_CoPtr" and "LINE=505" on lines of their
// own.
std::string NullText(const std::string& type, const std::string& file, int line)
{
    return "Attempt to dereference null pointer " + type + ".\r\n\r\nFILE=" + file +
           "\r\nLINE=" + std::to_string(line);
}

// AutoPtr reports the class of the pointer itself, not that of its target, and does so as an
// assertion text.
std::string NullAutoText(const std::string& pointerClass, int line)
{
    return AssertionText("Attempt to dereference NULL AutoPointer of class " + pointerClass + ".",
                         "Holdwell_AutoPtr", line);
}

TEST(SmartPointers, AccessThroughAnEmptyPointerNamesTheTypeAndTheCheck)
{
    // The line number in a message tells the operators apart: an empty RefPtr gives 105 for the
    // arrow and 121 for the star. These numbers are part of the expected text and have to match
    // what the pointer classes report.
    struct Case
    {
        std::function<void()> access;
        std::string message;
    } cases[] = {
        {[] { CoPtr<IFoo>()->Foo(); }, NullText("IFoo*", "Holdwell_CoPtr", 505)},
        {[] { CoPtrC<IFoo>()->Foo(); }, NullText("IFoo const*", "Holdwell_CoPtr", 1066)},
        {[] { RefPtr<Kit::Widget>()->AddRef(); }, NullText("Kit::Widget*", "Holdwell_RefPtr", 105)},
        {[] { *RefPtr<Kit::Widget>(); }, NullText("Kit::Widget*", "Holdwell_RefPtr", 121)},
        {[] { RefPtrC<Kit::Widget>()->GetRefCount(); },
         NullText("Kit::Widget const*", "Holdwell_RefPtr", 515)},
        {[] { *RefPtrC<Kit::Widget>(); }, NullText("Kit::Widget const*", "Holdwell_RefPtr", 523)},
        {[] { AutoPtr<Kit::Node>()->GetRefCount_(); }, NullAutoText("Holdwell::AutoPtr<Kit::Node>", 170)},
        {[] { *AutoPtr<Kit::Node>(); }, NullAutoText("Holdwell::AutoPtr<Kit::Node>", 162)},
        {[] { AutoPtrC<Kit::Node>()->GetRefCount_(); }, NullAutoText("Holdwell::AutoPtrC<Kit::Node>", 657)},
        {[] { *AutoPtrC<Kit::Node>(); }, NullAutoText("Holdwell::AutoPtrC<Kit::Node>", 649)},
        {[] { DPtr<Kit::Widget>()->GetRefCount(); }, NullText("Kit::Widget*", "Holdwell_DPtr", 65)},
        {[] { *DPtr<Kit::Widget>(); }, NullText("Kit::Widget*", "Holdwell_DPtr", 81)},
        {[] { MemPtr<Kit::Widget>()->GetRefCount(); }, NullText("Kit::Widget*", "Holdwell_MemPtr", 163)},
        {[] { (void)RefDataPtr<Kit::Data>()->destroyed; },
         NullText("Holdwell::Private::RefAdapter<Kit::Data>*", "Holdwell_RefDataPtr", 69)},
        {[] { *RefDataPtr<Kit::Data>(nullptr); },
         NullText("Holdwell::Private::RefAdapter<Kit::Data>*", "Holdwell_RefDataPtr", 87)},
        {[] { (void)RefDataPtrC<Kit::Data>()->destroyed; },
         NullText("Holdwell::Private::RefAdapter<Kit::Data> const*", "Holdwell_RefDataPtr", 333)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.message, RaisedText(c.access));
}

TEST(CoPtr, CopiesCountAndConversionsAskTheObject)
{
    int destroyed = 0;
    auto* object = new UnknownImplT<HoldwellTest::FooBar>(&destroyed);
    // Adopts the reference the new object starts with, so the count is 1 here and each further
    // pointer in the block adds one.
    CoPtr<IFoo> foo(object);
    {
        CoPtr<IFoo> copy = foo;
        EXPECT_EQ(2, object->GetRefCount());
        CoPtr<IBar> bar(copy); // QueryInterface: one more reference
        EXPECT_EQ(3, object->GetRefCount());
        EXPECT_EQ(2, bar->Bar());
        CoPtrC<IBar> constBar = bar; // plain to const: shares
        EXPECT_EQ(4, object->GetRefCount());
        CoPtr<IUnknown> unknown = bar; // to a base interface: the same pointer, no question asked
        EXPECT_EQ(static_cast<IUnknown*>(bar.Get()), unknown.Get());
        EXPECT_EQ(5, object->GetRefCount());
    }
    // The four pointers of the inner block are gone, which takes the count from 5 back to 1.
    EXPECT_EQ(1, object->GetRefCount());

    EXPECT_TRUE(CoPtr<IBar>(CoPtr<IFoo>()).IsNull()); // nothing to ask
    EXPECT_EQ("Could not cast from Holdwell::CoPtr<IFoo> to Holdwell::CoPtr<IMissing>\r\n\r\n"
              "FILE=Holdwell_CoPtr\r\nLINE=512",
              RaisedText([&] { CoPtr<IMissing> missing(foo); }));
    EXPECT_EQ("Could not cast from Holdwell::CoPtrC<IFoo> to Holdwell::CoPtrC<IMissing>\r\n\r\n"
              "FILE=Holdwell_CoPtr\r\nLINE=1073",
              RaisedText([&] { CoPtrC<IMissing> missing{CoPtrC<IFoo>(foo)}; }));
    EXPECT_EQ(1, object->GetRefCount()); // a failed conversion leaves no reference behind
    foo.Reset();
    EXPECT_EQ(1, destroyed);
}

TEST(CoPtr, TentativeConversionsAnswerTheQueryInsteadOfRaising)
{
    CoPtr<IFoo> foo(new UnknownImplT<HoldwellTest::FooBar>);
    // A raw pointer to the implementation, used to read the count without holding a reference.
    auto* object = static_cast<HoldwellTest::FooBar*>(foo.Get());
    CoPtr<IBar> bar;
    EXPECT_EQ(S_OK, TryQueryInterface(bar, foo));
    EXPECT_EQ(2, bar->Bar());
    EXPECT_EQ(2, object->GetRefCount());
    // An empty source counts as success. The target is emptied as well, so the count falls from 2
    // to 1.
    EXPECT_EQ(S_OK, TryQueryInterface(bar, CoPtr<IFoo>())); // the old target is let go
    EXPECT_TRUE(bar.IsNull());
    EXPECT_EQ(1, object->GetRefCount());

    CoPtr<IMissing> missing;
    EXPECT_EQ(E_NOINTERFACE, TryQueryInterface(missing, CoPtrC<IFoo>(foo)));
    EXPECT_TRUE(missing.IsNull());
    CoPtr<HoldwellTest::IOdd> odd;
    EXPECT_EQ(E_NOTIMPL, TryQueryInterface(odd, foo)); // the object's own answer
    EXPECT_TRUE(odd.IsNull());
    EXPECT_EQ(1, object->GetRefCount());

    EXPECT_TRUE(Supports<IBar>(foo));
    EXPECT_FALSE(Supports<IMissing>(foo));
    // An empty pointer supports every interface asked for, in line with TryQueryInterface
    // returning S_OK for an empty source.
    EXPECT_TRUE(Supports<IMissing>(CoPtr<IFoo>()));
}

TEST(RefPtr, AdoptsOrAddsAReferenceAndCastsAtRunTime)
{
    auto* gadget = new Kit::Gadget;
    RefPtr<Kit::Widget> widget(gadget); // adopts the creator's reference
    EXPECT_EQ(1, gadget->GetRefCount());
    RefPtr<Kit::Gadget> back(widget); // dynamic cast, new reference
    EXPECT_EQ(2, gadget->GetRefCount());
    RefPtrC<Kit::Widget> constant = widget;
    EXPECT_EQ(3, gadget->GetRefCount());

    // The count stays 3 because back already holds gadget; attaching the same target neither
    // adopts nor releases.
    back.Attach(gadget, false); // the current target: nothing happens
    EXPECT_EQ(3, gadget->GetRefCount());
    RefPtr<Kit::Widget> other(new Kit::Widget);
    // With true the pointer takes a reference of its own: 3 becomes 4. With a raw pointer given to
    // the constructor, as for widget above, the existing reference is adopted instead.
    other.Attach(gadget, true); // the old target goes, the new one gains a reference
    EXPECT_EQ(4, gadget->GetRefCount());
    auto& sameOther = other; // assigning to itself
    other = sameOther;
    EXPECT_EQ(4, gadget->GetRefCount());

    RefPtr<Kit::Widget> plain(new Kit::Widget);
    EXPECT_EQ("Could not cast from Holdwell::RefPtr<Kit::Widget> to Holdwell::RefPtr<Kit::Gadget>\r\n\r\n"
              "FILE=Holdwell_RefPtr\r\nLINE=788",
              RaisedText([&] { RefPtr<Kit::Gadget> wrong(plain); }));
    // An empty source converts to an empty pointer and raises nothing, even where the cast could
    // fail for a real object.
    EXPECT_TRUE(RefPtr<Kit::Gadget>(RefPtr<Kit::Widget>()).IsNull());
}

TEST(AutoPtr, NotificationsComeInOrder)
{
    std::vector<std::string> log;
    auto* a = new Kit::Node("a", &log);
    auto* b = new Kit::Node("b", &log);
    using Log = std::vector<std::string>;
    {
        AutoPtr<Kit::Node> p(a); // adopts: no new reference
        EXPECT_EQ(Log{"a attach"}, log);
        AutoPtr<Kit::Node> q(b);
        // Copy construction has no old target to protect, and it attaches before it adds the
        // reference.
        AutoPtr<Kit::Node> copy = p;
        EXPECT_EQ((Log{"a attach", "b attach", "a attach", "a addref"}), log);

        log.clear();
        copy = p;        // its own target: nothing
        auto& sameP = p; // assigning to itself
        p = sameP;
        EXPECT_TRUE(log.empty());

        // Assignment takes the new reference before it releases the old target, so a source that
        // is kept alive by the old target stays valid.
        copy = q; // b's reference first, then a let go, then b attached
        EXPECT_EQ((Log{"b addref", "a detach", "a release", "b attach"}), log);

        log.clear();
        // After copy moved on to b, p holds the last reference to a, so this reset also destroys
        // it.
        p.Reset();
        EXPECT_EQ((Log{"a detach", "a release", "a destroyed"}), log);
        // Leaves the log empty for the closing brace, whose pointer destructors write the entries
        // compared below.
        log.clear();
    }
    // Destruction in reverse order: copy, then q, each detaching and releasing b.
    EXPECT_EQ((Log{"b detach", "b release", "b detach", "b release", "b destroyed"}), log);
}

// Pointers of a class and of its base hold the addresses of their own class, while
// the counting goes to the one object, in the order of every other class.
TEST(AutoPtr, APointerOfABaseHoldsItsOwnAddressOfTheObject)
{
    using Log = std::vector<std::string>;
    Log log;
    AutoPtr<Kit::Node> node;
    // Passes the address of node, so that the object can look at node while it is being destroyed.
    auto* placed = new Kit::Placed("p", &log, &node);
    Kit::Node* const base = placed;
    ASSERT_NE(static_cast<void*>(base), static_cast<void*>(placed));
    AutoPtr<Kit::Placed> own(placed);
    node = own;
    EXPECT_EQ(base, node.Get());
    EXPECT_EQ(placed, own.Get());
    AutoPtrC<Kit::Placed> constant(std::move(own));
    EXPECT_TRUE(own.IsNull());
    EXPECT_EQ(placed, constant.Get());
    EXPECT_EQ(2, placed->GetRefCount_());
    // The first entry is own adopting the object, the next two are node taking its reference, and
    // the last two are the move into constant. The move changes no count, which is why two
    // pointers give a count of 2.
    EXPECT_EQ((Log{"p attach", "p attach", "p addref", "p detach", "p attach"}), log);

    log.clear();
    constant.Reset();
    // Cleared first, so a true value afterwards must come from the destructor run by the next
    // assignment. The reset of constant above did not destroy the object, because node still held
    // it.
    Kit::Placed::emptyAtDeath = false;
    node = AutoPtr<Kit::Node>(new Kit::Node("n", &log)); // the placed node dies with node already empty
    EXPECT_TRUE(Kit::Placed::emptyAtDeath);
    EXPECT_EQ((Log{"p detach", "p release", "n attach", "n detach", "p detach", "p release", "p destroyed",
                   "n attach"}),
              log);
}

TEST(AutoPtr, ADestroyedPointerHoldsTheAllOnesAddress)
{
    // Raw storage lets the destructor run by an explicit call while the bytes stay available for
    // reading. alignas is needed because an unsigned char array alone does not guarantee the
    // alignment of the pointer class.
    alignas(AutoPtr<Kit::Node>) unsigned char storage[sizeof(AutoPtr<Kit::Node>)];
    auto* p = new (storage) AutoPtr<Kit::Node>(new Kit::Node("n", nullptr));
    p->~AutoPtr();
    std::uintptr_t held;
    // Copies the first bytes of the storage and does not access the pointer object, whose lifetime
    // has ended.
    std::memcpy(&held, storage, sizeof held);
    EXPECT_EQ(~std::uintptr_t(0), held);
}

TEST(AutoPtr, ReplacingANodeByItsNextKeepsTheNextAlive)
{
    std::vector<std::string> log;
    AutoPtr<Kit::Node> head(new Kit::Node("first", &log));
    head->next = AutoPtr<Kit::Node>(new Kit::Node("second", &log));
    log.clear();
    // The source of this assignment is a member of the node that the assignment destroys. The
    // second node survives because its count goes from 1 to 2 before the first is released, and
    // then back to 1 when the dying node drops its next pointer.
    head = head->next; // the first node held the only other reference to the second
    ASSERT_FALSE(head.IsNull());
    EXPECT_EQ(1, head->GetRefCount_());
    const std::vector<std::string> expected = {"second addref",   "first detach",  "first release",
                                               "first destroyed", "second detach", "second release",
                                               "second attach"};
    EXPECT_EQ(expected, log);
}

TEST(AutoPtr, AMoveHandsOverTheReferenceAndLeavesTheSourceEmpty)
{
    using Log = std::vector<std::string>;
    Log log;
    AutoPtr<Kit::Node> a(new Kit::Node("a", &log));
    AutoPtr<Kit::Node> b(new Kit::Node("b", &log));
    log.clear();

    // The source detaches and the new pointer attaches, with no addref or release in between: the
    // one reference changes hands.
    AutoPtr<Kit::Node> moved(std::move(a));
    EXPECT_EQ((Log{"a detach", "a attach"}), log);
    EXPECT_TRUE(a.IsNull());
    EXPECT_EQ(1, moved->GetRefCount_());

    log.clear();
    // The source is emptied first, then the old target goes, and the new target is attached last.
    b = std::move(moved); // b's old target goes, a passes over
    EXPECT_EQ((Log{"a detach", "b detach", "b release", "b destroyed", "a attach"}), log);
    EXPECT_TRUE(moved.IsNull());
    EXPECT_EQ(1, b->GetRefCount_());

    log.clear();
    AutoPtr<Kit::Node> same = b;
    log.clear();
    // The target already holds a, so there is nothing to hand over. The count drops from 2 to 1
    // and b logs no detach or attach of its own.
    b = std::move(same); // both held a: the source's reference is let go
    EXPECT_EQ((Log{"a detach", "a release"}), log);
    EXPECT_TRUE(same.IsNull());
    EXPECT_EQ(1, b->GetRefCount_());

    log.clear();
    // A self-move must leave the pointer as it is: emptying the source first would here empty the
    // target too, and the node would be lost.
    auto& itself = b;
    b = std::move(itself);
    moved = std::move(a); // empty into empty
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(1, b->GetRefCount_());

    // The log is still empty from the check above, so the two entries compared next belong to this
    // move from a plain to a const pointer.
    AutoPtrC<Kit::Node> constant(std::move(b));
    EXPECT_EQ((Log{"a detach", "a attach"}), log);
    EXPECT_TRUE(b.IsNull());
    AutoPtrC<Kit::Node> other;
    log.clear();
    other = std::move(constant);
    EXPECT_EQ((Log{"a detach", "a attach"}), log);
    log.clear();
    const AutoPtrC<Kit::Node> last(std::move(other));
    EXPECT_EQ((Log{"a detach", "a attach"}), log);
    EXPECT_TRUE(other.IsNull());
    EXPECT_EQ(1, last->GetRefCount_());
}

TEST(AutoPtr, MovingANodesNextIntoItsHolderKeepsTheNextAlive)
{
    std::vector<std::string> log;
    AutoPtr<Kit::Node> head(new Kit::Node("first", &log));
    head->next = AutoPtr<Kit::Node>(new Kit::Node("second", &log));
    log.clear();
    // Unlike the copying version, no reference is added. The source is emptied before the first
    // node is let go, so the dying node has nothing left to release, and the second keeps its
    // count of 1 throughout.
    head = std::move(head->next); // the source lives in the object let go
    ASSERT_FALSE(head.IsNull());
    EXPECT_EQ(1, head->GetRefCount_());
    const std::vector<std::string> expected = {"second detach", "first detach", "first release",
                                               "first destroyed", "second attach"};
    EXPECT_EQ(expected, log);
}

TEST(AutoPtr, ARawPointerHeldElsewhereIsRefused)
{
    const std::string message =
        "Incorrect attachment of raw pointer of class Kit::Node to AutoPointer of class "
        "Holdwell::AutoPtr<Kit::Node>.\r\nReferenced object is already managed by another "
        "AutoPointer.";
    AutoPtr<Kit::Node> owner(new Kit::Node("n", nullptr));
    // Brings the count to 2, which shows that the node has other holders. Adopting the raw pointer
    // would claim a reference that already belongs to one of them.
    AutoPtr<Kit::Node> second = owner; // count 2
    EXPECT_EQ(AssertionText(message, "Holdwell_AutoPtr", 67),
              RaisedText([&] { AutoPtr<Kit::Node> again(owner.Get()); }));
    const std::string messageC =
        "Incorrect attachment of raw pointer of class Kit::Node to AutoPointer of class "
        "Holdwell::AutoPtrC<Kit::Node>.\r\nReferenced object is already managed by "
        "another AutoPointer.";
    EXPECT_EQ(AssertionText(messageC, "Holdwell_AutoPtr", 575),
              RaisedText([&] { AutoPtrC<Kit::Node> again(owner.Get()); }));
    EXPECT_EQ(2, owner->GetRefCount_()); // nothing adopted

    // A class that counts its pointers is refused even while only one holds it.
    AutoPtr<Kit::Tracked> tracked(new Kit::Tracked);
    // The reference count is also 1 here, just as for a new object, so the pointer count is what
    // gives the other holder away.
    EXPECT_EQ(1, tracked->GetPointerCount_());
    EXPECT_THROW(AutoPtr<Kit::Tracked>{tracked.Get()}, Faulter::InformativeException);
}

TEST(AutoPtr, ConversionsCastAtRunTime)
{
    AutoPtr<Kit::Node> leaf(new Kit::Leaf("leaf", nullptr));
    // A cast from base to derived succeeds because the object really is a Leaf; the plain Node
    // further down fails the same cast.
    AutoPtr<Kit::Leaf> back(leaf);
    EXPECT_EQ(2, back->GetRefCount_());
    AutoPtrC<Kit::Node> constant = back;
    EXPECT_EQ(3, constant->GetRefCount_());

    AutoPtr<Kit::Node> node(new Kit::Node("node", nullptr));
    EXPECT_EQ("Invalid typecast from Holdwell::AutoPtr<Kit::Node> to Holdwell::AutoPtr<Kit::Leaf>\r\n\r\n"
              "FILE: Holdwell_AutoPtr\r\nLINE: 1023",
              RaisedText([&] { AutoPtr<Kit::Leaf> wrong(node); }));
    // The failed cast took no reference, so node is still the sole holder.
    EXPECT_EQ(1, node->GetRefCount_());
}

TEST(RefDataPtr, TheObjectGoesWithTheLastSharingPointer)
{
    int destroyed = 0;
    {
        RefDataPtr<Kit::Data> first(new Kit::Data(&destroyed));
        RefDataPtrC<Kit::Data> constant = first;
        {
            RefDataPtr<Kit::Data> second = first;
            EXPECT_EQ(first.Get(), second.Get());
            // second and constant still share the object, and after the inner block constant alone
            // keeps it alive until the outer one ends.
            first.Reset();
        }
        EXPECT_EQ(0, destroyed);
        EXPECT_EQ(&destroyed, constant->destroyed);
    }
    EXPECT_EQ(1, destroyed);
    // A null raw pointer gives an empty pointer, the same state as default construction.
    EXPECT_TRUE(RefDataPtr<Kit::Data>(nullptr).IsNull());
}

// Declared ahead because g_owner names the type, while the destructor of the type reads g_owner.
struct CheckedOnDelete;
Holdwell::DPtr<CheckedOnDelete>* g_owner = nullptr;

struct CheckedOnDelete
{
    // Runs during the delete and sees the state of the owner at that moment. g_owner must be set
    // by then, since it is used without a null check.
    ~CheckedOnDelete() { EXPECT_TRUE(g_owner->IsNull()); }
};

TEST(DPtr, DeletesThroughItsTraitsAfterLettingGo)
{
    int destroyed = 0;
    {
        DPtr<Kit::Data> owner(new Kit::Data(&destroyed));
        DPtr<Kit::Data> other;
        // Swap passes ownership across without deleting, so the count of destroyed objects changes
        // only at the reset that follows.
        owner.Swap(other);
        EXPECT_TRUE(owner.IsNull());
        other.Reset();
        EXPECT_EQ(1, destroyed);
        DPtr<Kit::Data> last(new Kit::Data(&destroyed));
    }
    EXPECT_EQ(2, destroyed);
    // The memory comes from new[], so the pointer must be given traits that use delete[].
    DPtr<int, ArrayDeleteTraits<int>> numbers(new int[4]{1, 2, 3, 4}); // delete[] on the way out
    EXPECT_EQ(3, numbers.Get()[2]);

    // Reset swaps first: the object is deleted when the pointer no longer refers to it.
    DPtr<CheckedOnDelete> checked(new CheckedOnDelete);
    g_owner = &checked;
    checked.Reset();
    // The global must not keep the address of a local pointer. By now checked is empty, so its own
    // destructor deletes nothing and the check does not run again.
    g_owner = nullptr;
}

TEST(MemPtr, RefersWithoutOwning)
{
    auto* widget = new Kit::Widget;
    {
        // Neither the raw pointer nor the copy touches the count: it reads 1 inside the block and
        // 1 after it.
        MemPtr<Kit::Widget> back(widget);
        MemPtr<Kit::Widget> copy = back;
        EXPECT_EQ(1, copy->GetRefCount());
    }
    EXPECT_EQ(1, widget->GetRefCount());
    // No pointer owns the widget, so the reference from its creation is released by hand.
    widget->Release();
}

} // namespace
