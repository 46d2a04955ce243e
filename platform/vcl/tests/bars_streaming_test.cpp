// The bars, tabs and pages through a text form file after RegisterBarControls: written,
// read back into a new form (references to controls resolved, the file's order of the
// buttons kept) and written again byte for byte.
#include "graphics_test_util.h"
#include "vcl_test_classes.h"

#include <platform/vcl/comctrls.h>
#include <platform/vcl/extctrls.h>
#include <platform/vcl/vcl_controlbar.h>
#include <platform/vcl/vcl_forms.h>

#include <gtest/gtest.h>

namespace {

using namespace Vcl;
using VclGraphicsTest::Filled;
using VclGraphicsTest::ReadForm;
using VclGraphicsTest::ThroughText;
using VclGraphicsTest::WrittenForm;
using VclTest::Str;

// Writes a form full of bars as binary and as text, reads the binary into a second form and
// requires that form to write the same text again. MakeBars builds the first form through Child,
// which gives each control the form as owner, a name and a parent. The names carry the test from
// one form to the other: the file refers to controls by them, and Found looks the read controls up
// by them. The classes have to be registered before anything is read, and are unregistered once
// both forms are gone.
template <class T>
T* Child(TComponent* owner, TWinControl* parent, const char* name)
{
    auto* c = Create<T>(owner);
    c->SetName(name);
    c->SetParent(parent);
    return c;
}

// The cast gives null for a missing name and for a component of another class alike, so a control
// read back as the wrong type fails here too. The expectation only records the failure; callers
// that go on to use the pointer assert it again.
template <class T>
T* Found(TComponent* root, const char* name)
{
    auto* c = dynamic_cast<T*>(root->FindComponent(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// The form of every bar: a tool bar of three buttons (the divider placed between them
// by its Left), a control bar with a picture, a page scroller holding a panel, a tab
// control, a progress bar, a cool bar whose band holds a second tool bar, and a status
// bar with panels. The cool bar and the status bar publish no TabOrder: made last, they
// keep the tab places that reading gives them.
void MakeBars(TForm* form)
{
    auto* bar = Child<TToolBar>(form, form, "ToolBar1");
    bar->SetFlat(true);
    bar->SetShowCaptions(true);
    // The buttons are made in the order Last, First, Divider, but the test expects First, Divider,
    // Last. A reader that arranged them by creation would therefore be noticed.
    auto* last = Child<TToolButton>(form, bar, "Last");
    last->SetCaption("Letzte");
    last->SetStyle(tbsCheck);
    auto* first = Child<TToolButton>(form, bar, "First");
    first->SetImageIndex(2);
    auto* divider = Child<TToolButton>(form, bar, "Divider");
    divider->SetStyle(tbsDivider);
    divider->SetWidth(12);
    divider->SetLeft(first->Left() + 1); // after First, before Last

    auto* controls = Child<TControlBar>(form, form, "ControlBar1");
    controls->SetAlign(alTop);
    controls->SetAutoSize(true);
    controls->SetRowSize(30);
    // The temporary bitmap is destroyed at the end of this statement, while the picture is written
    // to the file much later, so the picture has to hold its own copy.
    controls->Picture()->SetGraphic(Filled(2, 2, clMaroon).get());

    auto* scroller = Child<TPageScroller>(form, form, "PageScroller1");
    scroller->SetBounds(0, 120, 200, 25);
    auto* panel = Child<TPanel>(form, scroller, "Panel1");
    panel->SetBounds(0, 0, 500, 25);
    // A reference to a sibling component, written as "Control = Panel1". It can be expressed in
    // the file only because the panel already has a name.
    scroller->SetControl(panel);

    auto* tabs = Child<TTabControl>(form, form, "TabControl1");
    tabs->SetBounds(0, 150, 300, 60);
    tabs->SetStyle(tsFlatButtons);
    for (const char* t : {"Eins", "Zwei", "Drei"})
        tabs->Tabs()->Add(t);
    // Set after the strings are added, because index 2 means the third tab and needs all three to
    // exist.
    tabs->SetTabIndex(2);

    auto* progress = Child<TProgressBar>(form, form, "ProgressBar1");
    progress->SetBounds(200, 215, 150, 16);
    progress->SetSmooth(true);
    progress->SetStep(5);
    progress->SetPosition(40);

    auto* cool = Child<TCoolBar>(form, form, "CoolBar1");
    cool->SetAutoSize(true);
    auto* inner = Child<TToolBar>(form, cool, "ToolBar2");
    // The test looks for "Align = alNone" in the text, so this value has to be written out and not
    // left out as a default.
    inner->SetAlign(alNone);
    TCoolBand* band = cool->Bands()->Add();
    // The inner tool bar is tied to the cool bar twice, as its child window and as the control of
    // this band; both links must survive the reading. The second band stays without a control.
    band->SetControl(inner);
    band->SetMinHeight(22);
    band->SetWidth(129);
    band->SetImageIndex(0);
    band->SetText("Werkzeuge");
    TCoolBand* second = cool->Bands()->Add();
    second->SetBreak(false);
    second->SetWidth(200);
    cool->SetBitmap(Filled(4, 4, clTeal).get());

    auto* status = Child<TStatusBar>(form, form, "StatusBar1");
    status->SetAutoHint(true);
    status->SetSimplePanel(true);
    status->SetSimpleText("Bereit");
    TStatusPanel* p = status->Panels()->Add();
    p->SetWidth(80);
    p->SetText("Zeile");
    status->Panels()->Add()->SetBevel(pbRaised);
}

TEST(BarsStreaming, EveryBarReadsBackAndWritesBackByteForByte)
{
    RegisterBarControls();
    // Panel1 sits inside the page scroller, and the reader can make only classes it finds by name,
    // so the panel's class is registered here beside the bars.
    RegisterClass(TPanel::ClassInfo());
    {
        TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
        TForm* form = CreateNew<TForm>(owner.get());
        form->SetName("Form1");
        MakeBars(form);
        std::string text;
        const std::string binary = ThroughText(WrittenForm(form), &text);
        // A property lost in the first writing would be absent from the second one too, and the
        // two texts would still agree. These fragments make sure that the interesting properties
        // are in the text at all.
        for (const char* written :
             {"object ToolBar1: TToolBar", "object Divider: TToolButton", "Bands = <", "Bitmap.Data = {",
              "Picture.Data = {", "Control = Panel1", "Tabs.Strings = (", "Panels = <",
              "SimpleText = 'Bereit'", "Align = alNone"})
            EXPECT_NE(text.find(written), std::string::npos) << written << "\n" << text;

        // The second form gets an owner of its own and lives beside the first, so every lookup
        // below has to be answered from what was read.
        TOwnedPtr<TComponent> owner2 = CreateOwned<TComponent>(nullptr);
        TForm* read = CreateNew<TForm>(owner2.get());
        ReadForm(binary, read);

        auto* bar = Found<TToolBar>(read, "ToolBar1");
        ASSERT_NE(bar, nullptr);
        // An assertion, since the checks below index the buttons up to 2.
        ASSERT_EQ(bar->ButtonCount(), 3);
        std::vector<std::string> order;
        for (int i = 0; i < bar->ButtonCount(); ++i)
            order.push_back(bar->Buttons(i)->Name().c_str());
        EXPECT_EQ(order, (std::vector<std::string>{"First", "Divider", "Last"}));
        EXPECT_EQ(bar->Buttons(2)->Style(), tbsCheck);
        EXPECT_EQ(bar->Buttons(0)->ImageIndex(), 2);

        auto* cool = Found<TCoolBar>(read, "CoolBar1");
        ASSERT_NE(cool, nullptr);
        ASSERT_EQ(cool->Bands()->Count(), 2);
        // Compares pointers: the band must refer to the tool bar of the new form, not to the one
        // in the form that was written.
        EXPECT_EQ(cool->Bands()->Items(0)->Control(), Found<TToolBar>(read, "ToolBar2"));
        EXPECT_EQ(Str(cool->Bands()->Items(0)->Text()), "Werkzeuge");
        EXPECT_EQ(cool->Bands()->Items(0)->ImageIndex(), 0);
        EXPECT_FALSE(cool->Bands()->Items(1)->Break());
        EXPECT_EQ(cool->Bitmap()->Width(), 4);
        // The last pixel of the 4 x 4 bitmap, so the picture data has to have arrived to its end.
        EXPECT_EQ(cool->Bitmap()->Canvas()->Pixels(3, 3), clTeal);

        auto* controls = Found<TControlBar>(read, "ControlBar1");
        ASSERT_NE(controls, nullptr);
        EXPECT_EQ(controls->RowSize(), 30);
        ASSERT_NE(controls->Picture()->Graphic(), nullptr);
        EXPECT_EQ(controls->Picture()->Width(), 2);

        auto* scroller = Found<TPageScroller>(read, "PageScroller1");
        ASSERT_NE(scroller, nullptr);
        EXPECT_EQ(scroller->Control(), Found<TPanel>(read, "Panel1"));

        auto* tabs = Found<TTabControl>(read, "TabControl1");
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->Tabs()->Count(), 3);
        EXPECT_EQ(tabs->TabIndex(), 2);
        EXPECT_EQ(tabs->Style(), tsFlatButtons);

        auto* status = Found<TStatusBar>(read, "StatusBar1");
        ASSERT_NE(status, nullptr);
        ASSERT_EQ(status->Panels()->Count(), 2);
        EXPECT_EQ(Str(status->Panels()->Items(0)->Text()), "Zeile");
        EXPECT_EQ(status->Panels()->Items(1)->Bevel(), pbRaised);
        EXPECT_TRUE(status->SimplePanel());
        EXPECT_TRUE(status->AutoHint());

        auto* progress = Found<TProgressBar>(read, "ProgressBar1");
        ASSERT_NE(progress, nullptr);
        EXPECT_EQ(progress->Position(), 40);
        EXPECT_EQ(progress->Step(), 5);
        EXPECT_TRUE(progress->Smooth());

        std::string again;
        ThroughText(WrittenForm(read), &again);
        // Covers every written property, including those without a check of their own above, and
        // the order in which the components are written.
        EXPECT_EQ(again, text);
    }
    // Runs after the inner block has destroyed both forms, so no object of these classes from this
    // test is left when their registration is taken back.
    UnRegisterClass(TPanel::ClassInfo());
    UnRegisterBarControls();
}

} // namespace
