// Frames made from the form files compiled into the test program (tests/forms).
#include "frame_test_classes.h"
#include "vcl_test_classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Vcl;
using namespace VclFrameTest;
using VclTest::Raised;
using VclTest::Str;

class FramesTest : public ::testing::Test
{
protected:
    // The logs outlive a test, so they are emptied here; otherwise the exact comparisons below
    // would see lines from earlier tests.
    void SetUp() override
    {
        RegisterFrameControls();
        owner_ = CreateOwned<TComponent>(nullptr);
        VclFrameTest::Log().clear();
        Loads().clear();
    }
    // Owns the frames the tests make and frees them when the fixture goes, which is why the tests
    // keep plain pointers.
    TOwnedPtr<TComponent> owner_;
};

// "name: class (left, top, width, height) 'caption'" of each component the frame owns.
std::vector<std::string> Contents(TComponent* frame)
{
    std::vector<std::string> lines;
    for (int i = 0; i < frame->ComponentCount(); ++i) {
        // The cast is unchecked: the frame may own nothing but controls. The lines follow the
        // order of Components, and the expected lists depend on it.
        auto* c = static_cast<TControl*>(frame->Components(i));
        lines.push_back(Str(c->Name()) + ": " + c->ClassType()->Name + " (" + std::to_string(c->Left()) +
                        ", " + std::to_string(c->Top()) + ", " + std::to_string(c->Width()) + ", " +
                        std::to_string(c->Height()) + ") '" + Str(c->GetCaption_()) + "'");
    }
    return lines;
}

TEST_F(FramesTest, AFrameClassReadsItsOwnFormFileWhenMade)
{
    auto* frame = Create<TTestFrame>(owner_.get());
    // The label is 0 x 0 because TFrameLabel's constructor sets no size, while 75 x 25 is the size
    // set by TFrameButton's constructor, which TFrameEdit inherits.
    EXPECT_EQ(Contents(frame), (std::vector<std::string>{
                                   "lblName: TFrameLabel (8, 8, 0, 0) 'Name'",
                                   "edtName: TFrameEdit (60, 8, 75, 25) ''",
                                   "btnOk: TFrameButton (60, 40, 75, 25) 'OK'",
                               }));
    // Compares pointers, so the members must hold the very components the frame owns, not others
    // that look the same.
    EXPECT_EQ(frame->lblName, frame->FindComponent("lblName"));
    EXPECT_EQ(frame->edtName, frame->FindComponent("edtName"));
    EXPECT_EQ(frame->btnOk, frame->FindComponent("btnOk"));
    EXPECT_EQ(frame->btnOk->Parent(), frame);
    EXPECT_EQ(frame->Width(), 200);
    EXPECT_EQ(frame->Height(), 120);
    frame->btnOk->Click();
    EXPECT_EQ(VclFrameTest::Log(), std::vector<std::string>{"btnOkClick from btnOk"});
    // The controls belong to the frame, so the outer owner counts the frame alone.
    EXPECT_EQ(owner_->ComponentCount(), 1);
}

TEST_F(FramesTest, ADerivedFrameReadsEachFileInOrderAndItsOwnValuesWin)
{
    auto* frame = Create<TTestFrame2>(owner_.get());
    // The second file changes the existing lblName and does not make another: its caption goes
    // from 'Name' to 'Full name' in the same place. btnCancel comes last, as the second file adds
    // it.
    EXPECT_EQ(Contents(frame), (std::vector<std::string>{
                                   "lblName: TFrameLabel (8, 8, 0, 0) 'Full name'",
                                   "edtName: TFrameEdit (60, 8, 75, 25) ''",
                                   "btnOk: TFrameButton (60, 40, 75, 25) 'OK'",
                                   "btnCancel: TFrameButton (60, 72, 75, 25) 'Cancel'",
                               }));
    EXPECT_EQ(frame->btnCancel, frame->FindComponent("btnCancel"));
    // Loaded runs once, after both files.
    EXPECT_EQ(Loads(), std::vector<std::string>{"lblName"});
    // The width stays at 200 as in TTestFrame, while the height grows from 120 to 160.
    EXPECT_EQ(frame->Width(), 200);
    EXPECT_EQ(frame->Height(), 160);
    // The click shows that the handler bound for the base class still works in the derived one,
    // whose record lists no methods.
    frame->btnOk->Click();
    EXPECT_EQ(VclFrameTest::Log(), std::vector<std::string>{"btnOkClick from btnOk"});
}

TEST_F(FramesTest, AFrameWithoutAFileFailsAndAPlainFrameReadsNone)
{
    struct Case
    {
        // The class to make, and the text expected from Raised: the exception's class and message,
        // or "returned" when nothing was thrown.
        TClass cls;
        std::string raised;
    };
    const Case cases[] = {
        {TBogusFrame::ClassInfo(),
         "EReadError: Error reading btnOk.Bogus: Property Bogus does not exist on line 7"},
        {TNoResourceFrame::ClassInfo(), "EResNotFound: Resource TNoResourceFrame not found"},
        {TFrame::ClassInfo(), "returned"},
    };
    for (const Case& c : cases) {
        // Stays null when creation throws, and the checks below use that to tell the two outcomes
        // apart.
        TComponent* made = nullptr;
        EXPECT_EQ(Raised([&] { made = c.cls->CreateComponent(owner_.get()); }), c.raised) << c.cls->Name;
        // A frame that fails goes with everything its files made.
        EXPECT_EQ(owner_->ComponentCount(), made ? 1 : 0) << c.cls->Name;
        if (made) {
            EXPECT_EQ(made->ComponentCount(), 0);
            // Leaves the owner empty again, so that the count checked for a case added after this
            // one would still start from zero.
            made->Free();
        }
    }
}

TEST_F(FramesTest, AFrameHasItsOwnSizeAndAcceptsControls)
{
    // A plain TFrame reads no file, so these are the sizes its own construction gives, unlike the
    // 200 x 120 that TTestFrame gets.
    auto* frame = Create<TFrame>(owner_.get());
    EXPECT_EQ(frame->Width(), 320);
    EXPECT_EQ(frame->Height(), 240);
    EXPECT_TRUE(frame->ControlStyle().Contains(csAcceptsControls));
    EXPECT_TRUE(frame->AutoScroll());
    auto* box = Create<TScrollBox>(owner_.get());
    EXPECT_EQ(box->Width(), 185);
    EXPECT_EQ(box->Height(), 41);
    EXPECT_TRUE(box->ControlStyle().Contains(csAcceptsControls));
    EXPECT_EQ(box->BorderStyle(), bsSingle);
}

TEST_F(FramesTest, AnInlineFrameGetsItsOwnChildrenThenTheHostsValues)
{
    auto* host = Create<THostFrame>(owner_.get());
    // Asserted, not just expected, because the lines below dereference the pointer.
    ASSERT_EQ(host->Inner, host->FindComponent("Inner"));
    TTestFrame* inner = host->Inner;
    EXPECT_TRUE(inner->ComponentState().Contains(csInline));
    EXPECT_EQ(inner->Parent(), host);
    EXPECT_EQ(inner->Left(), 10);
    EXPECT_EQ(inner->Top(), 20);
    // Only the label's caption comes from the host's file, in place of 'Name'; the rest is what
    // TTestFrame's own file gives.
    EXPECT_EQ(Contents(inner), (std::vector<std::string>{
                                   "lblName: TFrameLabel (8, 8, 0, 0) 'From the host'",
                                   "edtName: TFrameEdit (60, 8, 75, 25) ''",
                                   "btnOk: TFrameButton (60, 40, 75, 25) 'OK'",
                               }));
    // The host owns Inner alone. The three controls belong to Inner, so their names are looked up
    // there and not in the host.
    EXPECT_EQ(host->ComponentCount(), 1);
    // Once, after the host's values.
    EXPECT_EQ(Loads(), std::vector<std::string>{"lblName"});
    // The click reaches the inner frame's btnOkClick, although the host's record lists no handler.
    inner->btnOk->Click();
    EXPECT_EQ(VclFrameTest::Log(), std::vector<std::string>{"btnOkClick from btnOk"});
}

// Every form file compiled into this program reads into its class (the broken ones
// on purpose excepted): a file that stops matching its classes fails here with its line.
TEST_F(FramesTest, EveryCompiledInFormReads)
{
    // Form classes are listed by hand, so a new frame with a file has to be added here to be
    // covered.
    for (TClass cls : {TTestFrame::ClassInfo(), TTestFrame2::ClassInfo(), THostFrame::ClassInfo(),
                       TScrollFrame::ClassInfo()}) {
        TComponent* frame = nullptr;
        EXPECT_EQ(Raised([&] { frame = cls->CreateComponent(owner_.get()); }), "returned") << cls->Name;
        // The frames pile up under one owner, so each is judged by its own component count. A
        // failed creation leaves the pointer null and counts as 0, which fails the check without a
        // crash.
        EXPECT_GT(frame ? frame->ComponentCount() : 0, 0) << cls->Name;
    }
}

} // namespace
