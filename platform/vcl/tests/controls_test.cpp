// The controls without windows: message dispatch, bounds and their checks, alignment
// and anchors, the looks that follow the parent, names and captions, ownership and
// the streaming of controls with their parents.
#include "controls_test_classes.h"
#include "graphics_test_util.h"
#include "vcl_test_classes.h"

#include "winuser_test_util.h"

#include <gtest/gtest.h>

namespace {

using namespace Vcl;
using VclControlsTest::Log;
using VclControlsTest::Record;
using VclControlsTest::TTestGraphic;
using VclControlsTest::TTestPanel;

// ---- dispatch ----------------------------------------------------------------------------------

class TDispatchBase : public TControl
{
public:
    explicit TDispatchBase(TComponent* owner) : TControl(owner) {}
    static TClass ClassInfo()
    {
        // The table ties message numbers to member functions; a number missing here and in the
        // tables above ends in DefaultHandler.
        static constexpr TMessageEntry kMessages[] = {
            MessageHandler<&TDispatchBase::Base10025>(10025),
            MessageHandler<&TDispatchBase::Base10028>(10028),
            MessageHandler<&TDispatchBase::Base10030>(10030),
            MessageHandler<&TDispatchBase::Enabled_>(CM_ENABLEDCHANGED),
        };
        static constexpr TClassInfo kClass = {
            "TDispatchBase", &TControl::ClassInfo, nullptr, nullptr, {}, {}, {}, {}, kMessages};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }
    void DefaultHandler(TMessage& message) override
    {
        // Logs just the test's own range, 10000 to 10999, so that other messages reaching the
        // default handler do not disturb the expected logs.
        if (message.Msg >= 10000 && message.Msg < 11000)
            Record("default " + std::to_string(message.Msg));
        TControl::DefaultHandler(message);
    }

protected:
    void Base10025(TMessage&) { Record("base 10025"); }
    void Base10028(TMessage&) { Record("base 10028"); }
    void Base10030(TMessage&) { Record("base 10030"); }
    // Perform returns the Result a handler leaves, so 77 proves that this handler ran without a
    // log line.
    void Enabled_(TMessage& message) { message.Result = 77; }
};

// A class two up from TDispatchBase's table: its own entry for 10025 calls the
// inherited handler explicitly.
class TDispatchDerived : public TDispatchBase
{
public:
    explicit TDispatchDerived(TComponent* owner) : TDispatchBase(owner) {}
    static TClass ClassInfo()
    {
        static constexpr TMessageEntry kMessages[] = {
            MessageHandler<&TDispatchDerived::Derived10025>(10025),
            MessageHandler<&TDispatchDerived::Derived10026>(10026),
        };
        // The link to TDispatchBase::ClassInfo is what lets the search go on in the base's table:
        // 10028 has no entry here and is found there.
        static constexpr TClassInfo kClass = {
            "TDispatchDerived", &TDispatchBase::ClassInfo, nullptr, nullptr, {}, {}, {}, {}, kMessages};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }

protected:
    void Derived10025(TMessage& message)
    {
        Record("derived 10025");
        // Passing this class's own ClassInfo makes the search start above it. With ClassType() a
        // further derived class would be named instead, and the call could come back to this
        // handler.
        Inherited(ClassInfo(), message);
    }
    // Nothing above names 10026: the inherited call reaches DefaultHandler.
    void Derived10026(TMessage& message)
    {
        Record("derived 10026");
        Inherited(ClassInfo(), message);
    }
};

// The way the packages route: an override of Dispatch that takes 10028 and passes the
// rest on.
class TDispatchOverride : public TDispatchBase
{
public:
    explicit TDispatchOverride(TComponent* owner) : TDispatchBase(owner) {}
    void Dispatch(TMessage& message) override
    {
        // Returning here keeps 10028 from the base's table, so "base 10028" is not logged although
        // the table has an entry for it.
        if (message.Msg == 10028) {
            Record("override 10028");
            return;
        }
        TDispatchBase::Dispatch(message);
    }
};

// Sees every message first through WindowProc and passes it to the old one.
class THook : public TObject
{
public:
    // Must be set to the control's current WindowProc before Proc is installed, since Proc calls
    // it for each message.
    TWndMethod old;
    std::vector<UINT> seen;
    void Proc(TMessage& message)
    {
        // The number is noted before the message is passed on, so messages sent while handling it
        // would follow it in the list.
        seen.push_back(message.Msg);
        old(message);
    }
};

// Each case sends one message and compares the whole log, so a handler that is missing, extra or
// out of order fails it. The hook part then checks that a replaced WindowProc sees the messages
// and that the tables still work behind it.
TEST(ControlDispatchTest, TablesMostDerivedFirstInheritedCallsOverridesAndWindowProc)
{
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    auto* derived = Create<TDispatchDerived>(owner.get());
    auto* overriding = Create<TDispatchOverride>(owner.get());
    struct Case
    {
        TControl* control;
        UINT msg;
        std::vector<std::string> log;
    };
    // 10027 is in neither table and goes straight to the default handler; 10026 gets there through
    // the derived handler's inherited call and so logs two lines.
    const Case cases[] = {
        {derived, 10025, {"derived 10025", "base 10025"}},
        {derived, 10026, {"derived 10026", "default 10026"}},
        {derived, 10027, {"default 10027"}},
        {derived, 10028, {"base 10028"}},
        {overriding, 10028, {"override 10028"}},
        {overriding, 10025, {"base 10025"}},
        {overriding, 10036, {"default 10036"}},
    };
    for (const Case& c : cases) {
        // The log is shared by all the test classes and outlives a test, so it is emptied before
        // each message.
        Log().clear();
        c.control->Perform(c.msg, 0, 0);
        EXPECT_EQ(Log(), c.log) << c.msg;
    }
    EXPECT_EQ(derived->Perform(CM_ENABLEDCHANGED, 0, 0), 77);

    THook hook;
    hook.old = derived->WindowProc();
    derived->SetWindowProc(TWndMethod(&hook, &THook::Proc));
    Log().clear();
    // The 77 has to come back through the hook, which shows that the message is passed by
    // reference and its Result is kept.
    EXPECT_EQ(derived->Perform(CM_ENABLEDCHANGED, 0, 0), 77);
    derived->Perform(10025, 0, 0);
    EXPECT_EQ(hook.seen, (std::vector<UINT>{CM_ENABLEDCHANGED, 10025}));
    EXPECT_EQ(Log(), (std::vector<std::string>{"derived 10025", "base 10025"}));
    // The hook is declared after the owner and is destroyed before it. Without this line the
    // control would still point at the dead hook while the owner takes it down.
    derived->SetWindowProc(hook.old);
}

// ---- layout ----------------------------------------------------------------------------------

TEST(ControlLayoutTest, AlignmentAnchorsAndTheParentsResize)
{
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    auto* parent = Create<TTestPanel>(owner.get());
    parent->SetBounds(0, 0, 200, 100);
    parent->SetBorderWidth(4);
    // Align is set last, when the child already has its parent and its size: an aligned child
    // keeps one dimension of those bounds and the panel gives it the rest.
    const auto child = [&](TAlign align, TRect bounds, TAnchors anchors = {akLeft, akTop}) {
        auto* c = Create<TTestPanel>(owner.get());
        c->SetBoundsRect(bounds);
        c->SetAnchors(anchors);
        c->SetParent(parent);
        c->SetAlign(align);
        return c;
    };
    // Of these bounds just the height of 20 survives; position and width come from the panel: 4, 4
    // and 200 - 2 * 4 = 192.
    auto* top = child(alTop, Bounds(50, 50, 10, 20));
    auto* bottom = child(alBottom, Bounds(0, 0, 10, 10));
    auto* left = child(alLeft, Bounds(0, 0, 30, 10));
    auto* client = child(alClient, Bounds(0, 0, 10, 10));
    // Children with alNone take no part in dividing the space, so they may overlap the aligned
    // ones; their anchors act when the parent changes size.
    auto* stretched = child(alNone, Bounds(10, 30, 50, 10), {akLeft, akTop, akRight});
    auto* moved = child(alNone, Bounds(60, 30, 20, 10), {akTop, akRight});
    auto* centred = child(alNone, Bounds(90, 30, 20, 10), {akTop});
    auto* centred2 = child(alNone, Bounds(40, 50, 20, 10), {akTop});

    struct Case
    {
        TControl* control;
        TRect before;
        TRect after; // the parent 40 wider
    };
    // The client is what the bars leave: left 4 + 30 = 34, top 4 + 20 = 24, width 192 - 30 = 162,
    // height 92 - 20 - 10 = 62.
    const Case cases[] = {
        {top, Bounds(4, 4, 192, 20), Bounds(4, 4, 232, 20)},
        {bottom, Bounds(4, 86, 192, 10), Bounds(4, 86, 232, 10)},
        {left, Bounds(4, 24, 30, 62), Bounds(4, 24, 30, 62)},
        {client, Bounds(34, 24, 162, 62), Bounds(34, 24, 202, 62)},
        {stretched, Bounds(10, 30, 50, 10), Bounds(10, 30, 90, 10)},
        {moved, Bounds(60, 30, 20, 10), Bounds(100, 30, 20, 10)},
        // The centre keeps its proportion of the width (240 / 200), not half the change.
        {centred, Bounds(90, 30, 20, 10), Bounds(110, 30, 20, 10)},
        {centred2, Bounds(40, 50, 20, 10), Bounds(50, 50, 20, 10)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.control->BoundsRect(), c.before) << c.control->Left() << "," << c.control->Top();
    // With 40 more pixels, left and right anchors together widen a child from 50 to 90, and the
    // right anchor alone shifts it from 60 to 100. With neither, the centre is scaled: 100 * 240 /
    // 200 = 120, less half the width gives 110; for the other child 50 becomes 60 and its left 50.
    parent->SetWidth(240);
    for (const Case& c : cases)
        EXPECT_EQ(c.control->BoundsRect(), c.after) << c.control->Left() << "," << c.control->Top();

    // A hidden child leaves its place; nothing aligns inside DisableAlign.
    top->SetVisible(false);
    // Without the top bar the left one starts at the border and is 92 - 10 = 82 high.
    EXPECT_EQ(left->BoundsRect(), Bounds(4, 4, 30, 82));
    parent->DisableAlign();
    // Showing the bar would normally push the left one down by 20; the unchanged bounds below show
    // that the work is put off.
    top->SetVisible(true);
    EXPECT_EQ(left->BoundsRect(), Bounds(4, 4, 30, 82));
    // Leaving the disabled section does the postponed alignment, with no further change to any
    // child needed.
    parent->EnableAlign();
    EXPECT_EQ(left->BoundsRect(), Bounds(4, 24, 30, 62));
}

// Follows one request for a width of 80 through CanResize, the constraint of 50 and Resize. The
// log holds what CanResize was asked, the width what came out, and the counter whether Resize was
// called.
TEST(ControlLayoutTest, ConstraintsClampWhatCanResizeAsksAndFalseKeepsTheSize)
{
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    auto* c = Create<TTestPanel>(owner.get());
    c->SetName("C");
    c->Constraints()->SetMaxWidth(50);
    struct Case
    {
        // A negative value leaves the width CanResize was given; zero or more replaces it.
        int canResizeWidth;
        bool canResize;
        int width;
        std::vector<std::string> log;
        int resized;
    };
    // CanResize is asked about the 80 requested, not the 50 allowed. Its own answer of 90 is
    // clamped to 50 as well, so the constraint has the last word. A false answer leaves the old 20
    // and calls no Resize.
    const Case cases[] = {
        {-1, true, 50, {"C CanResize 80"}, 1},
        {90, true, 50, {"C CanResize 80"}, 1},
        {-1, false, 20, {"C CanResize 80"}, 0},
    };
    for (const Case& k : cases) {
        // Puts the control back to 20 wide, so that the request for 80 is a real change in each
        // case.
        c->SetBounds(0, 0, 20, 10);
        c->canResizeWidth = k.canResizeWidth;
        c->canResize = k.canResize;
        c->resized = 0;
        // Emptied after the step back to 20, because that call may have logged a CanResize line of
        // its own.
        Log().clear();
        c->SetBounds(0, 0, 80, 10);
        EXPECT_EQ(c->Width(), k.width) << k.canResizeWidth << k.canResize;
        EXPECT_EQ(Log(), k.log);
        EXPECT_EQ(c->resized, k.resized);
        // Back to neutral answers before the next pass; a canResize still false would refuse its
        // step back to 20.
        c->canResizeWidth = -1;
        c->canResize = true;
    }
}

// ---- looks that follow the parent ---------------------------------------------------------

class TRecordingGraphic : public TTestGraphic
{
public:
    explicit TRecordingGraphic(TComponent* owner) : TTestGraphic(owner) {}
    std::vector<UINT> seen;
    void WndProc(TMessage& message) override
    {
        // Keeps just the first hundred numbers from CM_BASE, which leaves ordinary window messages
        // out of the exact comparison made further down.
        if (message.Msg >= CM_BASE && message.Msg < CM_BASE + 100)
            seen.push_back(message.Msg);
        TTestGraphic::WndProc(message);
    }
};

// Sets two graphics side by side in one panel: one left to follow it, one with a font and colour
// of its own. The panel's changes must reach the first and pass by the second, and the written
// form must hold those values for the second alone.
TEST(ControlLooksTest, FontColourAndEnabledFollowTheParentUntilSetAndFormFilesStoreOnlyOwnValues)
{
    RegisterClasses({TTestPanel::ClassInfo(), TTestGraphic::ClassInfo()});
    TOwnedPtr<TTestPanel> root = CreateOwned<TTestPanel>(nullptr);
    root->SetName("Root");
    auto* parent = Create<TTestPanel>(root.get());
    parent->SetName("Panel1");
    parent->SetParent(root.get());
    auto* following = Create<TRecordingGraphic>(root.get());
    following->SetName("Graphic1");
    following->SetParent(parent);
    auto* own = Create<TTestGraphic>(root.get());
    own->SetName("Graphic2");
    own->SetParent(parent);
    // Setting an own value is what cuts the link to the parent: ParentFont and ParentColor are
    // never set here, yet both read false afterwards.
    own->Font()->SetHeight(-20);
    own->SetColor(clRed);
    EXPECT_FALSE(own->ParentFont());
    EXPECT_FALSE(own->ParentColor());

    // Drops the messages that came while the control was created and placed, so the search below
    // finds just those the panel's changes caused.
    following->seen.clear();
    parent->Font()->SetHeight(-16);
    parent->SetColor(clYellow);
    EXPECT_EQ(following->Font()->Height(), -16);
    EXPECT_TRUE(following->ParentFont());
    EXPECT_EQ(following->Color(), clYellow);
    EXPECT_TRUE(following->ParentColor());
    EXPECT_EQ(own->Font()->Height(), -20);
    EXPECT_EQ(own->Color(), clRed);
    // A reference, not a copy: after the clear further down it shows the messages of SetEnabled.
    const auto& seen = following->seen;
    EXPECT_NE(std::find(seen.begin(), seen.end(), CM_PARENTFONTCHANGED), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), CM_PARENTCOLORCHANGED), seen.end());

    following->seen.clear();
    following->SetEnabled(false);
    // The whole list is compared, so a second message from the range would fail this as well as a
    // missing one.
    EXPECT_EQ(seen, (std::vector<UINT>{CM_ENABLEDCHANGED}));

    std::string text;
    VclGraphicsTest::ThroughText(VclGraphicsTest::WrittenForm(root.get()), &text);
    // Cuts from the object's name to the next "end". This is enough because the graphics hold no
    // nested objects; for a panel it would stop at the end of its first child.
    const auto block = [&](const std::string& name) {
        const auto at = text.find("object " + name);
        return text.substr(at, text.find("end", at) - at);
    };
    // The dot matters: "Font." matches a stored font property but not a line for ParentFont.
    // "Color" has no such limit, so a stored ParentColor would fail the next check too.
    EXPECT_EQ(block("Graphic1").find("Font."), std::string::npos) << text;
    EXPECT_EQ(block("Graphic1").find("Color"), std::string::npos) << text;
    EXPECT_NE(block("Graphic2").find("Font.Height = -20"), std::string::npos) << text;
    EXPECT_NE(block("Graphic2").find("Color = clRed"), std::string::npos) << text;
    EXPECT_NE(block("Graphic2").find("ParentFont = False"), std::string::npos) << text;
}

// The caption follows a new name as long as it equals the old one. Left at "Graphic1" it becomes
// "Graphic2"; set to "x" it differs from the name and stays "x".
TEST(ControlLooksTest, ARenamedControlKeepsItsCaptionInStepWithTheName)
{
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    struct Case
    {
        const char* caption; // null: the caption the first name gave
        const char* expected;
    };
    for (const Case c : {Case{nullptr, "Graphic2"}, Case{"x", "x"}}) {
        auto* g = Create<TTestGraphic>(owner.get());
        g->SetName("Graphic1");
        EXPECT_EQ(VclTest::Str(g->Caption()), "Graphic1");
        if (c.caption)
            g->SetCaption(c.caption);
        g->SetName("Graphic2");
        EXPECT_EQ(VclTest::Str(g->Caption()), c.expected);
        // Both passes rename to "Graphic2" under the same owner, and an owner refuses two
        // components of one name, so the first must be gone before the second pass.
        g->Free();
    }
}

// ---- auto size, hints and the list of children ----------------------------------------------

// Its content is `content` wide and 12 high.
class TAutoSized : public TControl
{
public:
    explicit TAutoSized(TComponent* owner) : TControl(owner) {}
    int content = 40;
    // Counts the questions, so a test can tell a new calculation from a size that merely stayed
    // right.
    int asked = 0;

protected:
    // Ignores the size passed in and answers with the content's; returning true lets that answer
    // be applied.
    bool CanAutoSize(int& newWidth, int& newHeight) override
    {
        ++asked;
        newWidth = content;
        newHeight = 12;
        return true;
    }
};

// Checks when the content's size is applied: on switching AutoSize on, on SetBounds, on a changed
// constraint and on a changed font.
TEST(ControlLayoutTest, AutoSizeTakesTheContentsSizeWithinTheConstraints)
{
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    auto* c = Create<TAutoSized>(owner.get());
    c->SetBounds(5, 5, 100, 100);
    c->SetAutoSize(true);
    EXPECT_EQ(c->BoundsRect(), Bounds(5, 5, 40, 12));
    // The requested 200 x 30 gives way to the content's 40 x 12, while the position is kept.
    c->SetBounds(5, 5, 200, 30);
    EXPECT_EQ(c->BoundsRect(), Bounds(5, 5, 40, 12));
    // The new limit takes effect at once, without a call to SetBounds: the content still asks for
    // 40 and gets 30.
    c->Constraints()->SetMaxWidth(30);
    EXPECT_EQ(c->Width(), 30);
    // A new font asks again.
    c->content = 25;
    // Assigning content tells the control nothing, so the count is taken here and the font change
    // has to bring the next question. More than one is allowed.
    const int asked = c->asked;
    c->Font()->SetHeight(-20);
    EXPECT_GT(c->asked, asked);
    EXPECT_EQ(c->Width(), 25);
    c->SetAutoSize(false);
    // With AutoSize off the height of 30 is taken as asked, but the width of 60 is still cut to
    // the 30 that MaxWidth allows.
    c->SetBounds(5, 5, 60, 30);
    EXPECT_EQ(c->BoundsRect(), Bounds(5, 5, 30, 30));
}

// Notes the children that come and go: WParam carries the child, and LParam is nonzero when it is
// added and zero when it is removed.
class TListPanel : public TTestPanel
{
public:
    explicit TListPanel(TComponent* owner) : TTestPanel(owner) {}
    std::vector<std::pair<TControl*, bool>> changes;
    void WndProc(TMessage& message) override
    {
        if (message.Msg == CM_CONTROLLISTCHANGE)
            changes.emplace_back(reinterpret_cast<TControl*>(message.WParam), message.LParam != 0);
        TTestPanel::WndProc(message);
    }
};

// Walks one child through two parents and out again, then follows ShowHint from the parent to the
// child while the link holds, after it is cut and once it is restored.
TEST(ControlLooksTest, HintsFollowTheParentAndTheParentHearsOfEveryChildThatComesAndGoes)
{
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    auto* parent = Create<TListPanel>(owner.get());
    auto* other = Create<TListPanel>(owner.get());
    auto* child = Create<TTestGraphic>(owner.get());
    child->SetParent(parent);
    child->SetParent(other);
    child->SetParent(nullptr);
    // The child goes straight from one panel to the other, yet the first still hears of the
    // removal; the second hears of its own when the parent becomes null.
    EXPECT_EQ(parent->changes, (std::vector<std::pair<TControl*, bool>>{{child, true}, {child, false}}));
    EXPECT_EQ(other->changes, (std::vector<std::pair<TControl*, bool>>{{child, true}, {child, false}}));
    EXPECT_EQ(VclTest::Raised([&] { parent->SetParent(parent); }),
              "EInvalidOperation: A control cannot have itself as its parent");

    child->SetParent(parent);
    parent->SetShowHint(true);
    EXPECT_TRUE(child->ShowHint());
    EXPECT_TRUE(child->ParentShowHint());
    // An own value ends the following, even though it was set through ShowHint and not through
    // ParentShowHint.
    child->SetShowHint(false);
    EXPECT_FALSE(child->ParentShowHint());
    // Off and on again, so that the parent really changes while the child is unlinked; the child
    // must stay at false.
    parent->SetShowHint(false);
    parent->SetShowHint(true);
    EXPECT_FALSE(child->ShowHint());
    // Restoring the link fetches the parent's present value at once, without waiting for its next
    // change.
    child->SetParentShowHint(true);
    EXPECT_TRUE(child->ShowHint());
}

// ---- ownership -------------------------------------------------------------------------------

class TOwnerRecorder : public TComponent
{
public:
    explicit TOwnerRecorder(TComponent* owner) : TComponent(owner) {}
    std::vector<TComponent*> removed;

protected:
    void Notification(TComponent* component, TOperation operation) override
    {
        // The inherited handling runs first, so the base class has dealt with the removal before
        // it is noted.
        TComponent::Notification(component, operation);
        if (operation == opRemove)
            removed.push_back(component);
    }
};

// A control has an owner and a parent, and either may end it. The first half frees the parent
// while the owner lives, the second lets the owner end parent and children together; the counters
// must show one destruction for each object.
TEST(ControlOwnershipTest, DestroyingAParentDestroysItsChildrenWhoeverOwnsThem)
{
    TOwnedPtr<TOwnerRecorder> owner = CreateOwned<TOwnerRecorder>(nullptr);
    auto* panel = Create<TTestPanel>(owner.get());
    auto* graphic = Create<TTestGraphic>(owner.get());
    auto* windowed = Create<TTestPanel>(owner.get());
    // Nobody owns this one and release() gives up the pointer, so the parent is all that can free
    // it.
    auto* orphan = CreateOwned<TTestGraphic>(nullptr).release();
    graphic->SetParent(panel);
    windowed->SetParent(panel);
    orphan->SetParent(panel);
    // The counters are static and carry over from earlier tests, so they start from zero here.
    TTestPanel::destroyed = 0;
    TTestGraphic::destroyed = 0;
    panel->Free();
    // The panel and its windowed child make two; the owned graphic and the orphan make the other
    // two.
    EXPECT_EQ(TTestPanel::destroyed, 2);
    EXPECT_EQ(TTestGraphic::destroyed, 2);
    EXPECT_EQ(owner->ComponentCount(), 0);
    const auto& removed = owner->removed;
    // Both objects are gone by now; their addresses are merely compared. Each must have been
    // reported to the owner exactly once.
    for (TComponent* c : {static_cast<TComponent*>(graphic), static_cast<TComponent*>(windowed)})
        EXPECT_EQ(std::count(removed.begin(), removed.end(), c), 1);

    // The owner ending them all, the children made before their parent or after it.
    TTestPanel::destroyed = 0;
    TTestGraphic::destroyed = 0;
    auto* before = Create<TTestGraphic>(owner.get());
    auto* parent = Create<TTestPanel>(owner.get());
    auto* after = Create<TTestPanel>(owner.get());
    before->SetParent(parent);
    after->SetParent(parent);
    // Whichever object the owner ends first, freeing the parent also frees both children, and
    // these must leave the owner's list so that none is destroyed twice. Expected are two panels
    // and one graphic.
    owner.reset();
    EXPECT_EQ(TTestPanel::destroyed, 2);
    EXPECT_EQ(TTestGraphic::destroyed, 1);
}

// ---- streaming -------------------------------------------------------------------------------

std::string ReadTextForm(const std::string& text, TComponent* root)
{
    // Goes full circle: text to binary, binary into root, root written to binary and back to text.
    // The caller can then compare plain strings.
    TStringStream input(AnsiString(text.c_str()));
    TMemoryStream binary;
    ObjectTextToBinary(&input, &binary);
    const std::string bytes = VclGraphicsTest::Bytes(binary);
    VclGraphicsTest::ReadForm(bytes, root);
    std::string written;
    VclGraphicsTest::ThroughText(VclGraphicsTest::WrittenForm(root), &written);
    return written;
}

// Reads a form and writes it back twice: first with the graphic ahead of the panel, then the other
// way round. Both must give the same text.
TEST(ControlStreamingTest, ChildrenReadIntoTheirParentsAlignOnceAndWriteGraphicsFirst)
{
    // The reader creates nested objects from the class names in the text, so both classes must be
    // registered before reading.
    RegisterClasses({TTestPanel::ClassInfo(), TTestGraphic::ClassInfo()});
    // Compared as a whole with what is written, so indentation, line ends, the order of properties
    // and the leaving out of defaults all count.
    const std::string graphicFirst = "object Root: TTestPanel\r\n"
                                     "  Left = 0\r\n"
                                     "  Top = 0\r\n"
                                     "  Width = 300\r\n"
                                     "  Height = 200\r\n"
                                     "  object Panel1: TTestPanel\r\n"
                                     "    Left = 0\r\n"
                                     "    Top = 0\r\n"
                                     "    Width = 200\r\n"
                                     "    Height = 100\r\n"
                                     "    object Graphic1: TTestGraphic\r\n"
                                     "      Left = 20\r\n"
                                     "      Top = 10\r\n"
                                     "      Width = 50\r\n"
                                     "      Height = 30\r\n"
                                     "    end\r\n"
                                     "    object Child1: TTestPanel\r\n"
                                     "      Left = 0\r\n"
                                     "      Top = 0\r\n"
                                     "      Width = 200\r\n"
                                     "      Height = 20\r\n"
                                     "      Align = alTop\r\n"
                                     "    end\r\n"
                                     "  end\r\n"
                                     "end\r\n";
    TOwnedPtr<TTestPanel> root = CreateOwned<TTestPanel>(nullptr);
    EXPECT_EQ(ReadTextForm(graphicFirst, root.get()), graphicFirst);
    auto* panel = dynamic_cast<TTestPanel*>(root->FindComponent("Panel1"));
    auto* graphic = dynamic_cast<TTestGraphic*>(root->FindComponent("Graphic1"));
    auto* child = dynamic_cast<TTestPanel*>(root->FindComponent("Child1"));
    // Stops the test here if a lookup failed, since the lines below use the three pointers.
    ASSERT_TRUE(panel && graphic && child);
    EXPECT_EQ(panel->Parent(), root.get());
    EXPECT_EQ(graphic->Parent(), panel);
    EXPECT_EQ(child->Parent(), panel);
    EXPECT_EQ(panel->ControlCount(), 2);
    EXPECT_EQ(panel->Controls(0), graphic);
    EXPECT_EQ(panel->Controls(1), child);
    // ReadState sets the counter to zero once the properties are read, so the one call counted is
    // the alignment after loading.
    EXPECT_EQ(child->setBounds, 1);
    EXPECT_EQ(child->BoundsRect(), Bounds(0, 0, 200, 20));

    // The windowed child first in the file: the graphic control is written first.
    std::string childFirst = graphicFirst;
    // The four leading spaces belong to the search text so that each block is cut out with its
    // indentation and can be joined again in either order.
    const auto g = childFirst.find("    object Graphic1");
    const auto c = childFirst.find("    object Child1");
    // The first "end" followed by one at the very start of a line is that of Panel1, so the
    // child's block runs up to it with its own "end" included.
    const auto e = childFirst.find("  end\r\nend");
    const std::string graphicBlock = childFirst.substr(g, c - g);
    const std::string childBlock = childFirst.substr(c, e - c);
    childFirst = childFirst.substr(0, g) + childBlock + graphicBlock + childFirst.substr(e);
    // A fresh root, so that the second reading meets no components left from the first.
    root.reset(CreateOwned<TTestPanel>(nullptr).release());
    EXPECT_EQ(ReadTextForm(childFirst, root.get()), graphicFirst);
}

} // namespace
