// The base windowed control: defaults and what a form file stores, the border style,
// the change brackets, the message answers, the built actions, images and popup menu,
// the window utilities and the copy of properties.
#include "ovvclx_testcomponents.h"
#include "ovwincontrol.h"
#include "ovwincontrol_design.h"

#include "winuser_test_util.h"

#include <kelmar/testing/Raised.h>
#include <vosk_Updatable.h>

#include <platform/msgloop.h>
#include <platform/vcl/testing.h>
#include <platform/vcl/vcl_forms.h>
#include <platform/vcl/vcl_objecttext.h>
#include <platform/vcl/vcl_registry.h>
#include <platform/vcl/vcl_streams.h>
#include <platform/winuser.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace OvVclxTest {
namespace {

using namespace Vcl;
using orvBasePkg::TOvWinControl;
using Lines = std::vector<std::string>;

// The calls of all test controls in one list, separate from Log(). Entries carry no control name,
// so a test with several controls has to clear the list before the part it checks.
Lines& Calls()
{
    static Lines calls;
    return calls;
}

// Its Init... hooks make a list with one action, a one-image list and a menu of one
// item bound to that action, all owned by the control; the hooks and the free
// notices of what they made are recorded.
class TTestWinControl : public TOvWinControl
{
public:
    explicit TTestWinControl(TComponent* owner) : TOvWinControl(owner) {}
    static TClass ClassInfo();
    TClass ClassType() const override { return ClassInfo(); }

    // When false, the Init... hooks still record their call but leave the reference they were
    // given untouched, which gives a control without a menu of its own. It takes effect the next
    // time the hooks run, not at once.
    bool BuildObjects = true;
    bool Answer = false; // what the six message virtuals answer
    // Set by InitActions and used by InitPopupMenuItems, which therefore has to run after it.
    TAction* MadeAction = nullptr;

    bool AllowDrop(const orvBasePkg::AcceptDropProxy*) const override { return Answer; }
    bool GetDropSourceInfo(orvBasePkg::DropProxy*) const override { return Answer; }
    bool AllowClipboardOperations(const orvBasePkg::OvClipboardAcceptProxy*) const override { return Answer; }
    bool GetClipboardData(orvBasePkg::OvClipboardDataProxy*) override { return Answer; }
    bool CanPaste(const orvBasePkg::OvClipboardDataProxy*) const override { return Answer; }
    bool Paste(orvBasePkg::OvClipboardDataProxy*) override { return Answer; }

protected:
    void DoAfterChange() override { Calls().push_back("AfterChange"); }
    void DoAfterChange2() override { Calls().push_back("AfterChange2"); }
    void DoChanged() override
    {
        Calls().push_back("Changed");
        TOvWinControl::DoChanged();
    }
    void DoBeforePopup(TPopupMenu*) override { Calls().push_back("BeforePopup"); }
    // Read from a form file, the control makes its window while it is still loading.
    void ReadState(TReader* reader) override
    {
        TOvWinControl::ReadState(reader);
        // Looked at after the inherited call has read the control. A control without a parent is
        // passed over, since a child window cannot be made without one.
        if (Parent()) {
            HandleNeeded();
            // Tells whether the window came before or after the activation; the streaming test
            // expects "window, waiting".
            Calls().push_back(IsAwokeAfterLoad() ? "window, active" : "window, waiting");
        }
    }
    void AdjustSize() override
    {
        Calls().push_back("AdjustSize");
        TOvWinControl::AdjustSize();
    }
    void InitActionImages(TImageList*& images) override
    {
        Calls().push_back("InitActionImages");
        if (BuildObjects)
            images = Create<TImageList>(this);
    }
    void InitActions(TActionList*& actions) override
    {
        Calls().push_back("InitActions");
        if (!BuildObjects)
            return;
        actions = Create<TActionList>(this);
        // Remembered so that Notification can recognise the list by its address when it is freed.
        m_madeActions = actions;
        MadeAction = Create<TAction>(this);
        MadeAction->SetActionList(actions);
        MadeAction->OnUpdate = TNotifyEvent(this, &TTestWinControl::ActionUpdate);
    }
    void InitPopupMenuItems(TPopupMenu*& menu) override
    {
        Calls().push_back("InitPopupMenuItems");
        if (!BuildObjects)
            return;
        menu = Create<TPopupMenu>(this);
        // Owned by the menu and not by the control, so the item goes when its menu is freed.
        TMenuItem* item = Create<TMenuItem>(menu);
        // The link to the action is what makes showing the menu record "ActionUpdate": the menu
        // updates its items' actions, and this one's OnUpdate writes the entry.
        item->SetAction(MadeAction);
        menu->Items()->Add(item);
    }
    void Notification(TComponent* component, TOperation operation) override
    {
        TOvWinControl::Notification(component, operation);
        // The test for null matters because m_madeActions is itself null until a list is built,
        // and a null component would then compare equal.
        if (operation == opRemove && component && component == m_madeActions)
            Calls().push_back("ActionsFreed");
    }

private:
    void ActionUpdate(TObject*) { Calls().push_back("ActionUpdate"); }

    TComponent* m_madeActions = nullptr;
};

// Differs from its base only in the default height, to show that the most derived getter decides.
// It adds no properties of its own.
class TShortWinControl : public TTestWinControl
{
public:
    explicit TShortWinControl(TComponent* owner) : TTestWinControl(owner) {}
    static TClass ClassInfo();
    TClass ClassType() const override { return ClassInfo(); }
    int GetDefaultHeight() const override { return 21; }
};

// Color and ParentColor have no fixed default; a function of the control decides whether they are
// stored. BorderStyle is compared with bsNone instead.
const TPropInfo kProperties[] = {
    {"Color", &kTColorTypeInfo, Read<&TControl::Color>, Write<&TControl::SetColor>, NoDefault,
     StoredBy<&TOvWinControl::_IsColorStored>},
    {"ParentColor", &kBooleanTypeInfo, Read<&TControl::ParentColor>, Write<&TControl::SetParentColor>,
     NoDefault, StoredBy<&TOvWinControl::_IsParentColorStored>},
    {"BorderStyle", &kTFormBorderStyleTypeInfo, Read<&TOvWinControl::BorderStyle>,
     Write<&TOvWinControl::_SetBorderStyle>, Default(bsNone)},
};

TClass TTestWinControl::ClassInfo()
{
    static constexpr TClassInfo kClass = {
        "TTestWinControl", &TOvWinControl::ClassInfo, &ComponentFactory<TTestWinControl>, nullptr, {},
        kProperties};
    return &kClass;
}

TClass TShortWinControl::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TShortWinControl", &TTestWinControl::ClassInfo,
                                          &ComponentFactory<TShortWinControl>};
    return &kClass;
}

// Gives each test a new form of its own and an empty call list. The form has no owner and is freed
// by its TOwnedPtr, together with the controls it still owns.
class WinControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Calls().clear();
        form->SetBounds(0, 0, 300, 200);
    }
    template <class T = TTestWinControl>
    T* Make()
    {
        // The form is the owner, which frees the control, and then also the parent, which its
        // window needs. A test may free the control earlier; the form then drops it from its list.
        T* c = Create<T>(form.get());
        c->SetParent(form.get());
        return c;
    }
    static std::string Written(TComponent* c) { return WrittenText(c); }

    TOwnedPtr<TCustomForm> form = CreateOwned<TCustomForm>(nullptr);
};

TEST_F(WinControlTest, DefaultsComeFromTheMostDerivedGetters)
{
    TTestWinControl* c = Make();
    EXPECT_EQ(c->Width(), 100);
    EXPECT_EQ(c->Height(), 50);
    EXPECT_EQ(c->Color(), clWindow);
    EXPECT_TRUE(c->ParentFont());
    EXPECT_TRUE(c->ParentShowHint());
    EXPECT_FALSE(c->ParentColor());
    EXPECT_TRUE(c->Ctl3D());
    EXPECT_EQ(c->BorderStyle(), bsNone);
    // During a base class constructor a virtual call does not reach TShortWinControl's override,
    // so a height of 21 shows that the getter is asked after the object is complete.
    EXPECT_EQ(Make<TShortWinControl>()->Height(), 21);

    // Creation through the class info, the way a form reader makes a component, has to give the
    // same default as Create.
    TComponent* byName = TShortWinControl::ClassInfo()->CreateComponent(form.get());
    EXPECT_EQ(static_cast<TControl*>(byName)->Height(), 21);
}

TEST_F(WinControlTest, AFormFileStoresColourAndParentColourOnlyWhenTheyDiffer)
{
    struct Case
    {
        TColor color;
        bool parentColor;
        bool colorLine;
        bool parentColorLine;
    };
    const Case cases[] = {
        {clWindow, false, false, false},
        {clYellow, false, true, false},
        // The parent's colour (clBtnFace) differs from the default, so it is written too.
        {clWindow, true, true, true},
    };
    for (const Case& k : cases) {
        TTestWinControl* c = Make();
        c->SetColor(k.color);
        // Set after the colour, because taking the parent's colour replaces the one just set. In
        // the third case clWindow gives way to clBtnFace, which is why a Color line is expected.
        c->SetParentColor(k.parentColor);
        const std::string text = Written(c);
        SCOPED_TRACE(text);
        EXPECT_EQ(text.find("Color = clYellow") != std::string::npos, k.color == clYellow);
        // The leading spaces belong to the search: "Color =" alone would also be found inside
        // "ParentColor =".
        EXPECT_EQ(text.find("  Color =") != std::string::npos, k.colorLine);
        EXPECT_EQ(text.find("ParentColor =") != std::string::npos, k.parentColorLine);
        c->Free();
    }
}

TEST_F(WinControlTest, TheBorderStyleSetsTheWindowStylesAndReCreatesOnlyOnAChange)
{
    struct Case
    {
        bool ctl3D;
        bool border;
        bool clientEdge;
    };
    // The same bsSingle shows as a client edge with Ctl3D and as a plain border without it, and
    // never as both.
    for (const Case& k : {Case{true, false, true}, Case{false, true, false}}) {
        TTestWinControl* c = Make();
        c->SetCtl3D(k.ctl3D);
        c->_SetBorderStyle(bsSingle);
        const platform::HWND wnd = c->Handle();
        const auto style = platform::GetWindowLongPtrW(wnd, platform::GWL_STYLE);
        const auto exStyle = platform::GetWindowLongPtrW(wnd, platform::GWL_EXSTYLE);
        EXPECT_EQ((style & 0x00800000) != 0, k.border);
        EXPECT_EQ((exStyle & 0x200) != 0, k.clientEdge);
        // Setting the style it already has must keep the window, so the handle is compared with
        // the one fetched before.
        c->_SetBorderStyle(bsSingle);
        EXPECT_EQ(c->Handle(), wnd);
        c->Free();
    }
    // The opposite case: the window exists first, without an edge although Ctl3D is on by default,
    // and a real change from bsNone to bsSingle has to replace it.
    TTestWinControl* c = Make();
    const platform::HWND before = c->Handle();
    const auto plainEx = platform::GetWindowLongPtrW(before, platform::GWL_EXSTYLE);
    EXPECT_EQ(plainEx & 0x200, 0);
    c->_SetBorderStyle(bsSingle);
    EXPECT_NE(c->Handle(), before);
}

// The design-time editor of the border: a list of the two styles; "bsSingle" in any
// case gives bsSingle, every other text bsNone; each change tells the designer.
TEST_F(WinControlTest, TheBorderStyleEditorListsTwoStylesAndTakesOnlyBsSingleAsSingle)
{
    TTestWinControl* c = Make();
    const TPropInfo* prop = GetPropInfo(c, "BorderStyle");
    ASSERT_NE(prop, nullptr);
    orvBasePkg::TPropertyEditorTOvWinControlBorderStyle editor(nullptr, 1);
    // The entry fills slot 0 of the single slot asked for in the constructor. It has to be there
    // before Initialize and before the value is read or set.
    editor.SetPropEntry(0, c, prop);
    editor.Initialize();
    EXPECT_TRUE(editor.GetAttributes() ==
                (Designer::TPropertyAttributes{Designer::paValueList, Designer::paRevertable}));
    EXPECT_TRUE(editor.AutoFill());
    Lines values;
    editor.GetValues([&](const AnsiString& v) { values.push_back(v.c_str()); });
    EXPECT_EQ(values, (Lines{"bsNone", "bsSingle"}));
    struct Case
    {
        const char* text;
        TFormBorderStyle style;
    };
    // The expected styles alternate, starting from bsNone, so each text has to change what the
    // previous one left. "single" is not enough for bsSingle, and an empty text gives bsNone.
    for (const Case& k :
         {Case{"BSSINGLE", bsSingle}, Case{"single", bsNone}, Case{"bsSingle", bsSingle}, Case{"", bsNone}}) {
        editor.SetValue(k.text);
        EXPECT_EQ(c->BorderStyle(), k.style) << k.text;
        EXPECT_STREQ(editor.GetValue().c_str(), k.style == bsSingle ? "bsSingle" : "bsNone");
    }
    editor.Revert();
    EXPECT_EQ(c->BorderStyle(), bsNone);
    // Another class of component is a programming error.
    Vcl::TOwnedPtr<TComponent> other = CreateOwned<TComponent>(nullptr);
    orvBasePkg::TPropertyEditorTOvWinControlBorderStyle wrong(nullptr, 1);
    // Tag is a property that a plain TComponent has as well, so the entry itself is valid; what
    // fails is the editor's demand for a TOvWinControl, when the value is read.
    wrong.SetPropEntry(0, other.get(), GetPropInfo(c, "Tag"));
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { wrong.GetValue(); })),
              "pComp != NULL");
}

TEST_F(WinControlTest, TheOutermostBracketEndsWithDoAfterChange2)
{
    TTestWinControl* c = Make();
    int changes = 0;
    struct Counter : TObject
    {
        int* n;
        void Fire(TObject*) { ++*n; }
    } counter;
    // The counter is a local of the test and outlives the control, which is freed below, so the
    // event has a valid target up to the end.
    counter.n = &changes;
    c->OnChange = TNotifyEvent(&counter, &Counter::Fire);
    Holdwell::CoPtr<vosk::IUpdatable> updatable(c->GetUnknown());
    struct Case
    {
        bool change;
        Lines expected;
    };
    // Two nested brackets: the inner EndUpdate takes the depth from 2 to 1 and nothing may be
    // recorded, the outer one takes it to 0 and the hooks run. With a change "Changed" stands
    // between the two after-hooks and OnChange fires once; without one both after-hooks still run.
    for (const Case& k : {Case{true, {"AfterChange", "Changed", "AfterChange2"}},
                          Case{false, {"AfterChange", "AfterChange2"}}}) {
        Calls().clear();
        changes = 0;
        updatable->BeginUpdate();
        updatable->BeginUpdate();
        if (k.change)
            updatable->Changed();
        updatable->EndUpdate();
        EXPECT_EQ(Calls(), Lines{});
        updatable->EndUpdate();
        EXPECT_EQ(Calls(), k.expected);
        EXPECT_EQ(changes, k.change ? 1 : 0);
    }
    // Not during destruction (the interface must not outlive the control).
    updatable = nullptr;
    changes = 0;
    c->Free();
    // OnChange was still attached while the control was freed, so a signal during destruction
    // would have been counted.
    EXPECT_EQ(changes, 0);
}

TEST_F(WinControlTest, TheSixMessagesAnswerThroughTheirVirtuals)
{
    const unsigned messages[] = {10028, 10029, 10030, 10031, 10032, 10033};
    TTestWinControl* c = Make();
    int proxy = 0; // never read: the virtuals of the test only answer
    for (const unsigned msg : messages) {
        SCOPED_TRACE(msg);
        // With a WParam of 0 there is no proxy to pass on, and the handler has to raise its
        // assertion before it reaches the virtual.
        TMessage m{msg, 0, 0, 0};
        EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { c->Dispatch(m); })),
                  "Message.WParam != NULL");
        for (const bool answer : {false, true}) {
            c->Answer = answer;
            // The address of any variable will do as a proxy: it only has to differ from null.
            TMessage with{msg, WPARAM(&proxy), 0, 0};
            c->Dispatch(with);
            EXPECT_EQ(with.Result, answer ? 1 : 0);
        }
    }
    // In the loop Result began at 0, so an untouched result and a written 0 looked the same.
    // Starting at 7 tells them apart.
    c->Answer = false;
    TMessage kept{10028, WPARAM(&proxy), 0, 7};
    c->Dispatch(kept);
    EXPECT_EQ(kept.Result, 7); // a false answer leaves the result as it was
}

TEST_F(WinControlTest, ActionsImagesAndPopupAreBuiltWithTheWindowAndRebuiltWithIt)
{
    TTestWinControl* c = Make();
    ASSERT_TRUE(c->IsAwokeAfterLoad());
    // The control is already active, as it was made in code, yet it has no actions: building them
    // waits for the window.
    EXPECT_EQ(c->Actions(), nullptr);
    c->HandleNeeded();
    EXPECT_EQ(Calls(), (Lines{"InitActionImages", "InitActions", "InitPopupMenuItems"}));
    ASSERT_NE(c->Actions(), nullptr);
    ASSERT_NE(c->OwnPopupMenu(), nullptr);
    // The test's own hook never sets the menu's Images, so the match shows that the control makes
    // this link itself.
    EXPECT_EQ(c->OwnPopupMenu()->Images(), c->ActionImages());
    Calls().clear();
    c->RecreateWnd();
    // The old action list is freed between InitActionImages and InitActions, which means the
    // objects are replaced one after the other and not all freed up front. Only the list is
    // watched by Notification, so the end of the old images and menu leaves no entry.
    EXPECT_EQ(Calls(), (Lines{"InitActionImages", "ActionsFreed", "InitActions", "InitPopupMenuItems"}));
}

// Read into a shown form, the control's window is made while it loads, before its
// activation, which then builds the three objects and adjusts the size once.
TEST_F(WinControlTest, AStreamedControlWithAWindowBuildsItsObjectsAtActivation)
{
    // The reader finds the class by the name in the form text, so it has to be registered before
    // ReadForm.
    RegisterClass(TTestWinControl::ClassInfo());
    form->SetName("frmStream");
    // Shown before the read, so that the parent has a window when the control asks for its own in
    // ReadState.
    form->Show();
    Calls().clear();
    ReadForm(form.get(), "object frmStream: TCustomForm\r\n"
                         "  object C: TTestWinControl\r\n"
                         "  end\r\n"
                         "end\r\n");
    auto* c = static_cast<TTestWinControl*>(form->FindComponent("C"));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->IsAwokeAfterLoad());
    Lines steps;
    // Keeps the Init... hooks, AdjustSize and the window notes; other recorded calls, such as
    // change hooks, are not part of this check.
    for (const std::string& call : Calls())
        if (call.rfind("Init", 0) == 0 || call == "AdjustSize" || call.rfind("window", 0) == 0)
            steps.push_back(call);
    // The window comes first and builds nothing by itself. The three hooks follow at the
    // activation, and AdjustSize appears once, after them.
    EXPECT_EQ(steps, (Lines{"window, waiting", "InitActionImages", "InitActions", "InitPopupMenuItems",
                            "AdjustSize"}));
    EXPECT_NE(c->OwnPopupMenu(), nullptr);
}

TEST_F(WinControlTest, DoPopupPreparesTheMenuAndAnswersWhetherItHadOne)
{
    TTestWinControl* c = Make();
    // Switched off before the window is made, because the hooks run at that moment.
    c->BuildObjects = false;
    c->HandleNeeded();
    EXPECT_FALSE(c->DoPopup(10, 10));
    c->BuildObjects = true;
    // Setting the flag alone builds nothing; the new window makes the hooks run again, this time
    // with a menu as the result.
    c->RecreateWnd();
    Calls().clear();
    struct Seen : TObject
    {
        TPopupMenu* menu = nullptr;
        void Before(TObject*, TPopupMenu* m)
        {
            menu = m;
            Calls().push_back("BeforeShowPopupMenu");
        }
    } seen;
    c->BeforeShowPopupMenu = orvBasePkg::TPopupMenuEvent(&seen, &Seen::Before);
    // The popup's own loop ends at the Escape posted before it starts.
    platform::PostMessageW(PopupListWindow(), platform::WM_KEYDOWN, platform::VK_ESCAPE, 0);
    EXPECT_TRUE(c->DoPopup(10, 10));
    EXPECT_EQ(seen.menu, c->OwnPopupMenu());
    ASSERT_GE(Calls().size(), 3u);
    // The virtual comes before the event, and the actions are updated after both, so either can
    // still change the menu. Only the first three calls are compared, since the action may be
    // updated more than once.
    EXPECT_EQ((Lines{Calls()[0], Calls()[1], Calls()[2]}),
              (Lines{"BeforePopup", "BeforeShowPopupMenu", "ActionUpdate"}));
}

TEST_F(WinControlTest, ContainsWindowAndIsActiveLookAtProperDescendants)
{
    TTestWinControl* c = Make();
    // Has to stand before the first call of Handle(), which makes the window.
    EXPECT_FALSE(c->IsActive()); // no window yet
    EXPECT_FALSE(c->ContainsWindow(nullptr));
    const platform::HWND own = c->Handle();
    // A control's own window does not count as contained in it.
    EXPECT_FALSE(c->ContainsWindow(own));
    TTestWinControl* child = Create<TTestWinControl>(form.get());
    child->SetParent(c);
    // Owned by the form but placed two levels below the outer control: containment follows the
    // parents, not the owner.
    TTestWinControl* grandchild = Create<TTestWinControl>(form.get());
    grandchild->SetParent(child);
    EXPECT_TRUE(c->ContainsWindow(grandchild->Handle()));
    EXPECT_FALSE(grandchild->ContainsWindow(own));
}

TEST_F(WinControlTest, CopyPropertiesFromTakesTheSourcesAnswers)
{
    TTestWinControl* source = Make();
    source->SetColor(clYellow);
    source->Font()->SetColor(clRed);
    source->_SetBorderStyle(bsSingle);
    source->SetAutoSize(true);
    struct Off : TObject
    {
        void Answer(TObject*, bool& autoSize) { autoSize = false; }
    } off;
    // The source stores true but its handler answers false, and the target is set to true
    // beforehand. A false in the target is therefore neither its old value nor the one the source
    // stores.
    source->OnGetAutoSize = orvBasePkg::TGetAutoSizeEvent(&off, &Off::Answer);
    TTestWinControl* target = Make();
    target->SetAutoSize(true);
    target->CopyPropertiesFrom(source);
    EXPECT_EQ(target->Color(), clYellow);
    EXPECT_EQ(target->Font()->Color(), clRed);
    EXPECT_EQ(target->BorderStyle(), bsSingle);
    EXPECT_FALSE(target->AutoSize());
    EXPECT_TRUE(target->OnGetAutoSize == source->OnGetAutoSize);
    EXPECT_EQ(
        KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { target->CopyPropertiesFrom(nullptr); })),
        "pSource != NULL");
}

// A right click through the driver on a shown form: the menu is prepared, shown (its
// visible window of class "#32768" exists while it is open) and closed again; without an own
// menu the PopupMenu property's menu is shown instead.
TEST_F(WinControlTest, ARightClickShowsTheOwnMenuElseThePopupMenuProperty)
{
    Vcl::Testing::FormDriver d;
    form->SetName("frmWin");
    TTestWinControl* c = Make();
    c->SetName("C");
    form->Show();
    // Lets the messages from showing the form be handled before the click is sent.
    d.RunUntilIdle();
    // Inside the menu's loop a timer looks for the menu's window and presses Escape
    // until it is gone (a generous guard stops it when no menu ever shows); one timer
    // at a time, ended with the test.
    struct Watcher : TObject
    {
        bool menuWindowSeen = false;
        int shown = 0;
        int ticks = 0;
        std::uintptr_t timer = 0;
        // The timer's callback holds a pointer to this object, so the timer must be gone before
        // the object is.
        ~Watcher() override { Stop(); }
        void Stop()
        {
            if (timer)
                platform::KillTimer(nullptr, timer);
            // Zero means that no timer runs, which makes a second Stop harmless.
            timer = 0;
        }
        void Arm()
        {
            // Ends a timer that is still running, so there is never more than one. The fields are
            // reset as well, or the second menu would inherit the first one's menuWindowSeen.
            Stop();
            menuWindowSeen = false;
            ticks = 0;
            // The timer belongs to no window; its callback is run by whichever loop of this thread
            // dispatches messages, the menu's own loop included.
            timer = platform::SetTimer(nullptr, 0, 10,
                                       [this](platform::HWND, std::uint32_t, std::uintptr_t, std::uint32_t) {
                                           // While a menu is open, each tick posts another Escape.
                                           // Once a menu has been seen and is gone, the next tick
                                           // stops the timer. When none ever appears, the 501st
                                           // tick stops it, after about five seconds at 10 ms
                                           // each.
                                           if (!WinTest::ThreadPopups().empty()) {
                                               menuWindowSeen = true;
                                               platform::PostMessageW(PopupListWindow(), platform::WM_KEYDOWN,
                                                                      platform::VK_ESCAPE, 0);
                                           } else if (menuWindowSeen || ++ticks > 500) {
                                               Stop();
                                           }
                                       });
        }
        void Before(TObject*, TPopupMenu*)
        {
            Calls().push_back("BeforeShowPopupMenu");
            // Armed from inside the event, because the click does not return to the test until the
            // menu's loop has ended.
            Arm();
        }
        void Popup(TObject*)
        {
            ++shown;
            Arm();
        }
    } watcher;
    c->BeforeShowPopupMenu = orvBasePkg::TPopupMenuEvent(&watcher, &Watcher::Before);
    Calls().clear();
    d.RightClick("frmWin.C");
    d.RunUntilIdle();
    // The idle step may update the action again afterwards.
    ASSERT_GE(Calls().size(), 3u);
    EXPECT_EQ((Lines{Calls()[0], Calls()[1], Calls()[2]}),
              (Lines{"BeforePopup", "BeforeShowPopupMenu", "ActionUpdate"}));
    EXPECT_TRUE(watcher.menuWindowSeen);
    // The menu has to be closed when the driver returns, or the second click would meet an open
    // popup.
    EXPECT_TRUE(WinTest::ThreadPopups().empty()) << "closed again";

    TTestWinControl* bare = Make();
    bare->SetName("Bare");
    // The first control covers the top 50 pixels of the form by default, so at 60 the second one
    // lies clear of it and gets its own click.
    bare->SetTop(60);
    bare->BuildObjects = false;
    // On a shown form the control may already have a window and a menu. Making the window again
    // with BuildObjects off leaves it without one.
    bare->RecreateWnd();
    TPopupMenu* property = Create<TPopupMenu>(form.get());
    TMenuItem* item = Create<TMenuItem>(property);
    item->SetCaption("Item");
    property->Items()->Add(item);
    property->OnPopup = TNotifyEvent(&watcher, &Watcher::Popup);
    bare->SetPopupMenu(property);
    d.RightClick("frmWin.Bare");
    d.RunUntilIdle();
    // The second control has no BeforeShowPopupMenu handler, so only the property menu's OnPopup
    // can have armed the watcher again. Arm cleared menuWindowSeen, so the true checked next comes
    // from this menu.
    EXPECT_EQ(watcher.shown, 1);
    EXPECT_TRUE(watcher.menuWindowSeen);
}

} // namespace
} // namespace OvVclxTest
