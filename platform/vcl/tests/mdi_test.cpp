// Multiple-document forms: a frame F (fsMDIForm, bar "Datei" of group 10 and the
// window menu "Fenster" of group 100, client 600 x 400) and children of TMdiDoc
// ("Findbuch" 40, "Block" 50) made from their form files, driven through the forms'
// test driver.
#include "mdi_scene.h"
#include "winuser_test_util.h"

#include <kelmar/testing/Png.h>
#include <kelmar/testing/TreePaths.h>
#include <kelmar/testing/Xwd.h>

#include <platform/vcl/forms.h>
#include <platform/vcl/menus.h>
#include <platform/vcl/stdctrls.h>
#include <platform/vcl/sysutils.h>
#include <platform/vcl/testing.h>
#include <platform/vcl/vcl_registry.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Vcl;
using Lines = std::vector<std::string>;

// One log for the whole process, shared by the frame and the children, so that the order between
// different forms can be checked. It outlives each test; SetUp empties it, and tests clear it
// again before the step they look at.
Lines& Log()
{
    static Lines log;
    return log;
}

// Carries the label into TMdiDoc's constructor, which is handed just an owner. It must be set
// before the child is made, since the constructor copies it and a later change doesn't reach that
// child.
std::string& NextLabel()
{
    static std::string label;
    return label;
}

// The frame logs nothing but its own destruction, which lets a test see that it goes after its
// children.
class TMdiFrame : public TForm
{
public:
    explicit TMdiFrame(TComponent* owner) : TForm(owner)
    {
        OnDestroy = TNotifyEvent(this, &TMdiFrame::Destroyed_);
    }
    static TClass ClassInfo()
    {
        // Static storage keeps the returned pointer valid and the same on each call.
        static constexpr TClassInfo kClass = {"TMdiFrame", &TForm::ClassInfo, &ComponentFactory<TMdiFrame>};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }

private:
    void Destroyed_(TObject*) { Log().push_back("F OnDestroy"); }
};

// A child that logs its activation messages and events under the label it was made
// with, and closes with `closeAction` when it is set.
class TMdiDoc : public TForm
{
public:
    explicit TMdiDoc(TComponent* owner) : TForm(owner), label(NextLabel())
    {
        OnClose = TCloseEvent(this, &TMdiDoc::Closed_);
        OnCloseQuery = TCloseQueryEvent(this, &TMdiDoc::CloseQueried_);
        OnDestroy = TNotifyEvent(this, &TMdiDoc::Destroyed_);
    }
    static TClass ClassInfo()
    {
        // Lists FindClick under its name, so that a form file can tie an event to it; no code here
        // assigns it to a menu item.
        static constexpr TMethodInfo kMethods[] = {Method<&TMdiDoc::FindClick>("FindClick")};
        static constexpr TClassInfo kClass = {
            "TMdiDoc", &TForm::ClassInfo, &ComponentFactory<TMdiDoc>, nullptr, {}, {}, {}, kMethods};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }

    void WndProc(TMessage& message) override
    {
        // Both children involved get this message, and LParam holds the window being activated.
        // Comparing it with the own handle tells gaining from losing. The line is logged before
        // the base class acts, so it precedes any event the base raises in answer.
        if (message.Msg == platform::WM_MDIACTIVATE)
            Log().push_back(label + (reinterpret_cast<platform::HWND>(message.LParam) == Handle()
                                         ? " gaining"
                                         : " losing"));
        TForm::WndProc(message);
    }
    void FindClick(TObject*) { Log().push_back(label + " find"); }

    std::string label;
    // While this is empty, Closed_ leaves the action the form proposed, and a test can see the
    // default behaviour.
    std::optional<TCloseAction> closeAction;
    // False vetoes the close in CloseQueried_, and OnClose is then not reached.
    bool canClose = true;

protected:
    // The line comes from this override and not from an event handler, and is written before the
    // base class runs.
    void Activate() override
    {
        Log().push_back(label + " OnActivate");
        TForm::Activate();
    }
    void Deactivate() override
    {
        Log().push_back(label + " OnDeactivate");
        TForm::Deactivate();
    }

private:
    void Closed_(TObject*, TCloseAction& action)
    {
        Log().push_back(label + " OnClose");
        if (closeAction)
            action = *closeAction;
    }
    void Destroyed_(TObject*) { Log().push_back(label + " OnDestroy"); }
    void CloseQueried_(TObject*, bool& can)
    {
        Log().push_back(label + " OnCloseQuery");
        can = canClose;
    }
};

// Drops the accelerator marks: "&1 A" gives "1 A". Of a doubled mark the first is kept, because
// another follows it, and the second is dropped, so "R&&D" gives "R&D". Reading p[1] is within
// bounds because at worst it is the terminator.
std::u16string Strip(const char16_t* text)
{
    std::u16string out;
    for (const char16_t* p = text; *p; ++p)
        if (*p != u'&' || p[1] == u'&')
            out += *p;
    return out;
}

// The texts of a menu's items; a checked one begins with "*", a separator is "-".
std::vector<std::u16string> Items(platform::HMENU menu, bool keepAmpersands = false)
{
    std::vector<std::u16string> out;
    for (int i = 0; i < platform::GetMenuItemCount(menu); ++i) {
        const unsigned state = platform::GetMenuState(menu, unsigned(i), platform::MF_BYPOSITION);
        if (state & platform::MF_SEPARATOR) {
            out.push_back(u"-");
            continue;
        }
        // Zeroed, so an item whose text can't be read gives an empty string. The 64 characters
        // include the terminator, and longer texts are cut.
        char16_t text[64]{};
        platform::MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = platform::MIIM_STRING;
        info.dwTypeData = text;
        info.cch = 64;
        // The 1 makes the index a position and not a command identifier.
        platform::GetMenuItemInfoW(menu, unsigned(i), 1, &info);
        out.push_back(((state & platform::MF_CHECKED) ? u"*" : u"") + (keepAmpersands ? text : Strip(text)));
    }
    return out;
}

// Gives each test a shown frame as the main form with no children yet. Tests add children with
// Make, and the frame takes with it those still there at the end.
class MdiFormsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The form files name these classes, so they have to be registered before the frame is
        // created from its file.
        RegisterClasses({TMainMenu::ClassInfo(), TMenuItem::ClassInfo()});
        Log().clear();
        // CreateForm makes a form the main form when there is none, so one left over from an
        // earlier test would keep frame_ from taking that place.
        ASSERT_EQ(Application->MainForm(), nullptr);
        Application->CreateForm(frame_);
        frame_->SetName("F");
        frame_->Show();
        driver_.RunUntilIdle();
    }
    void TearDown() override
    {
        // Null when SetUp stopped early or when the test has freed the frame itself.
        if (frame_)
            frame_->Free();
        // Lets releases that wait for idle finish before the next test starts.
        driver_.RunUntilIdle();
    }
    // The label is set first because the constructor reads it. Running until idle lets the
    // activation finish, so on return the new child is the active one and its log lines are
    // complete. The caller need not free it.
    TMdiDoc* Make(const std::string& label)
    {
        NextLabel() = label;
        auto* doc = Create<TMdiDoc>(Application);
        doc->SetName(label.c_str());
        doc->SetCaption(label.c_str());
        driver_.RunUntilIdle();
        return doc;
    }
    // The children in z-order, the active one first. This differs from the order of creation that
    // the window menu uses.
    std::vector<TForm*> Children()
    {
        std::vector<TForm*> out;
        for (int i = 0; i < frame_->MDIChildCount(); ++i)
            out.push_back(frame_->MDIChildren(i));
        return out;
    }
    platform::HMENU WindowMenu() { return frame_->WindowMenu()->Handle(); }
    std::u16string Title(platform::HWND hwnd)
    {
        char16_t text[128]{};
        platform::GetWindowTextW(hwnd, text, 128);
        return text;
    }
    TRect Placed(TForm* child)
    {
        platform::RECT r{};
        platform::GetWindowRect(child->Handle(), &r);
        // The rectangle is mapped as two points, from the screen (null) to the client window, so
        // results don't depend on where the frame lies.
        platform::MapWindowPoints(nullptr, frame_->ClientHandle(), reinterpret_cast<platform::POINT*>(&r), 2);
        // The last two values are width and height, not right and bottom: edges 300 and 600 give
        // left 300 and width 300. Box builds its rectangles the same way.
        return TRect{r.left, r.top, r.right - r.left, r.bottom - r.top};
    }

    Testing::FormDriver driver_;
    TMdiFrame* frame_ = nullptr;
};

TRect Box(int x, int y, int w, int h)
{
    return TRect{x, y, w, h};
}

TEST_F(MdiFormsTest, ActivationRunsTheEventsInOrderAndAPressActivates)
{
    platform::RECT client{};
    platform::GetClientRect(frame_->ClientHandle(), &client);
    EXPECT_EQ(client.right, 600);
    EXPECT_EQ(client.bottom, 400);

    TMdiDoc* a = Make("A");
    TMdiDoc* b = Make("B");
    // Both window messages of a switch come before either event, and the child losing comes before
    // the one gaining. The first child has no counterpart, hence its two lines alone.
    EXPECT_EQ(Log(), (Lines{"A gaining", "A OnActivate", "A losing", "B gaining", "A OnDeactivate",
                            "B OnActivate"}));
    EXPECT_EQ(frame_->MDIChildCount(), 2);
    EXPECT_EQ(frame_->MDIChildren(0), b);
    EXPECT_EQ(frame_->ActiveMDIChild(), b);
    EXPECT_EQ(Screen->ActiveForm(), b);
    EXPECT_TRUE(a->Visible());

    // A is still behind B here. The press lands in A's client area and has to bring it to the
    // front as well as activate it.
    driver_.Click("A", TPoint{5, 5});
    EXPECT_EQ(frame_->ActiveMDIChild(), a);
    EXPECT_EQ(frame_->MDIChildren(0), a);
    EXPECT_EQ(Screen->ActiveForm(), a);
}

TEST_F(MdiFormsTest, TheWindowMenuListsTheChildren)
{
    TMdiDoc* a = Make("A");
    TMdiDoc* b = Make("B");
    // The list follows creation, not z-order: B is active and frontmost but stays second, with the
    // check mark.
    EXPECT_EQ(Items(WindowMenu(), true),
              (std::vector<std::u16string>{u"Ueberlappend", u"-", u"&1 A", u"*&2 B"}));
    // 0xFF00 is the command of the first listed child and the following ones count up from it, so
    // this picks A.
    platform::SendMessageW(frame_->Handle(), platform::WM_COMMAND, 0xFF00, 0);
    driver_.RunUntilIdle();
    EXPECT_EQ(frame_->ActiveMDIChild(), a);
    // Renaming B while it is inactive shows that the menu follows the caption without an
    // activation.
    b->SetCaption("C");
    EXPECT_EQ(Items(WindowMenu(), true),
              (std::vector<std::u16string>{u"Ueberlappend", u"-", u"*&1 A", u"&2 C"}));
    a->Free();
    b->Free();
    driver_.RunUntilIdle();
    // With the last child gone the separator goes too, not just the entries.
    EXPECT_EQ(Items(WindowMenu(), true), (std::vector<std::u16string>{u"Ueberlappend"}));
}

TEST_F(MdiFormsTest, ATenthChildIsReachedThroughMoreWindows)
{
    std::vector<TMdiDoc*> docs;
    for (int i = 0; i < 10; ++i)
        docs.push_back(Make("D" + std::to_string(i)));
    // Nine children get entries of their own; the tenth is reached through this last item.
    EXPECT_EQ(Items(WindowMenu(), true).back(), u"&More Windows...");
    frame_->Next(); // D8 active
    // The answer has to be registered before the command is sent, because the dialog runs inside
    // SendMessageW and would otherwise wait with nobody to close it.
    driver_.AnswerNextModal("frmSelectWindow", [](Testing::FormDriver& d) {
        // The dialog opens on the active child: index 8, counted from zero, is D8.
        EXPECT_EQ(d.Find<TListBox>("frmSelectWindow.lstWindows").ItemIndex(), 8);
        d.Find<TListBox>("frmSelectWindow.lstWindows").SetItemIndex(9);
        d.Click("frmSelectWindow.btnOk");
    });
    // Offsets 0 to 8 are the nine listed children, so offset 9 is the "More Windows" item.
    platform::SendMessageW(frame_->Handle(), platform::WM_COMMAND, 0xFF00 + 9, 0);
    driver_.RunUntilIdle();
    EXPECT_EQ(frame_->ActiveMDIChild(), docs[9]);
}

TEST_F(MdiFormsTest, NextPreviousAndTheirKeys)
{
    TMdiDoc* a = Make("A");
    TMdiDoc* b = Make("B");
    TMdiDoc* c = Make("C");
    ASSERT_EQ(Children(), (std::vector<TForm*>{c, b, a}));
    // Next sends the front child to the back: C, B, A becomes B, A, C. Previous undoes this by
    // bringing the rearmost to the front: A, C, B becomes B, A, C.
    frame_->Next();
    EXPECT_EQ(Children(), (std::vector<TForm*>{b, a, c}));
    frame_->Next();
    EXPECT_EQ(Children(), (std::vector<TForm*>{a, c, b}));
    frame_->Previous();
    EXPECT_EQ(Children(), (std::vector<TForm*>{b, a, c}));
    EXPECT_EQ(frame_->ActiveMDIChild(), b);

    driver_.PressKeys("Ctrl+F6");
    EXPECT_EQ(Children(), (std::vector<TForm*>{a, c, b}));
    driver_.PressKeys("Ctrl+Shift+F6");
    EXPECT_EQ(Children(), (std::vector<TForm*>{b, a, c}));
    // Drops the lines of creating and switching, so the check below sees those of the close alone.
    Log().clear();
    driver_.PressKeys("Ctrl+F4");
    EXPECT_EQ(Log(), (Lines{"B OnCloseQuery", "B OnClose"}));
    // Without a handler of its own the child is minimised, and still counted.
    EXPECT_TRUE(platform::IsIconic(b->Handle()));
    EXPECT_EQ(b->WindowState(), wsMinimized);
    EXPECT_EQ(frame_->MDIChildCount(), 3);
}

TEST_F(MdiFormsTest, ArrangementsInAClientOf600By400)
{
    // The cascade step, caption plus frame, which leaves each covered child's caption in sight.
    const int d = platform::GetSystemMetrics(platform::SM_CYCAPTION) +
                  platform::GetSystemMetrics(platform::SM_CYSIZEFRAME);
    TMdiDoc* a = Make("A");
    TMdiDoc* b = Make("B");
    TMdiDoc* c = Make("C");
    frame_->Cascade();
    // Three children need two steps, so each is 2 * d smaller than the client and the third ends
    // at its corner. With d = 23 they measure 554 x 354, and the third starts at (46, 46) and ends
    // at (600, 400).
    EXPECT_EQ(Placed(a), Box(0, 0, 600 - 2 * d, 400 - 2 * d));
    EXPECT_EQ(Placed(b), Box(d, d, 600 - 2 * d, 400 - 2 * d));
    EXPECT_EQ(Placed(c), Box(2 * d, 2 * d, 600 - 2 * d, 400 - 2 * d));
    EXPECT_EQ(frame_->MDIChildren(0), c);

    // A minimised child takes no tile, so the client is halved between the other two.
    c->SetWindowState(wsMinimized);
    frame_->Next(); // B active: the top of the z-order, the first cell
    const struct
    {
        TTileMode mode;
        TRect first, second;
    } tiles[] = {
        {tbVertical, Box(0, 0, 300, 400), Box(300, 0, 300, 400)},
        {tbHorizontal, Box(0, 0, 600, 200), Box(0, 200, 600, 200)},
    };
    for (const auto& t : tiles) {
        // The mode is set before each Tile because it decides the split: tbVertical puts the
        // children side by side at 300 wide, tbHorizontal one above the other at 200 high.
        frame_->SetTileMode(t.mode);
        frame_->Tile();
        EXPECT_EQ(Placed(b), t.first);
        EXPECT_EQ(Placed(a), t.second);
    }
    frame_->ArrangeIcons();
    // Icons are lined up from the bottom left, each in a cell of the system's icon spacing; C, the
    // one icon, gets the first cell.
    EXPECT_EQ(Placed(c), Box(0, 400 - platform::GetSystemMetrics(platform::SM_CYMINSPACING),
                             platform::GetSystemMetrics(platform::SM_CXMINSPACING),
                             platform::GetSystemMetrics(platform::SM_CYMINSPACING)));
}

TEST_F(MdiFormsTest, AMaximisedChildCoversTheClientAndItsBarButtonCloses)
{
    TMdiDoc* a = Make("A");
    TMdiDoc* b = Make("B");
    b->SetWindowState(wsMaximized);
    driver_.RunUntilIdle();
    // The child's client area alone fills the frame's client, which leaves its borders and caption
    // outside the visible part.
    EXPECT_EQ(b->ClientWidth(), 600);
    EXPECT_EQ(b->ClientHeight(), 400);
    EXPECT_EQ(Title(frame_->Handle()), u"F - [B]");

    // Sent to the client window, this message asks for the child in WPARAM to be activated. The
    // maximised state moves along: A takes it and B returns to normal.
    platform::SendMessageW(frame_->ClientHandle(), platform::WM_MDIACTIVATE, WPARAM(a->Handle()), 0);
    driver_.RunUntilIdle();
    EXPECT_EQ(a->WindowState(), wsMaximized);
    EXPECT_EQ(b->WindowState(), wsNormal);
    EXPECT_EQ(Title(frame_->Handle()), u"F - [A]");

    // Without this the button would minimise A, and the count below would stay at 2.
    a->closeAction = caFree;
    platform::RECT bar{};
    // Item 0 serves just to find the top of the menu bar in screen coordinates.
    ASSERT_TRUE(platform::GetMenuItemRect(frame_->Handle(), platform::GetMenu(frame_->Handle()), 0, &bar));
    // The frame's client is 600 wide, so this is the right end of the bar above it.
    platform::POINT right{600, 0};
    platform::ClientToScreen(frame_->Handle(), &right);
    const int size = platform::GetSystemMetrics(platform::SM_CYMENU) - 4;
    // Aims at the middle of the rightmost button, which is inset by 2. With SM_CYMENU at 19, size
    // is 15, and the point lies 9 left of the edge and 9 below the bar's top.
    WinTest::Click(platform::POINT{right.x - 2 - size / 2, bar.top + 2 + size / 2});
    driver_.RunUntilIdle();
    EXPECT_EQ(frame_->MDIChildCount(), 1);
    EXPECT_EQ(frame_->ActiveMDIChild(), b);
}

TEST_F(MdiFormsTest, TheActiveChildsMenuMergesIntoTheFramesBar)
{
    // Reads the bar afresh on each call, since merging changes it whenever the active child
    // changes.
    const auto bar = [this] { return Items(platform::GetMenu(frame_->Handle())); };
    EXPECT_EQ(bar(), (std::vector<std::u16string>{u"Datei", u"Fenster"}));
    TMdiDoc* a = Make("A");
    // The merged items are ordered by group: 10, then the child's 40 and 50, then 100.
    EXPECT_EQ(bar(), (std::vector<std::u16string>{u"Datei", u"Findbuch", u"Block", u"Fenster"}));

    // A child of its own group 10 item replaces "Datei" while it is active.
    TMdiDoc* b = Make("B");
    // Owned by B, so it goes when B is freed.
    TMenuItem* files = Create<TMenuItem>(b);
    files->SetCaption("Akte");
    files->SetGroupIndex(10);
    b->Menu()->Items()->Add(files);
    // B was already active when its menu grew. With two children, two steps lead to A and back to
    // B, so the bar is checked after a fresh activation of B.
    frame_->Next();
    frame_->Next();
    ASSERT_EQ(frame_->ActiveMDIChild(), b);
    EXPECT_EQ(bar(), (std::vector<std::u16string>{u"Akte", u"Findbuch", u"Block", u"Fenster"}));
    // The window menu keeps its list beside the merged items.
    EXPECT_EQ(Items(WindowMenu()).back(), u"*2 B");
    frame_->Next();
    EXPECT_EQ(bar(), (std::vector<std::u16string>{u"Datei", u"Findbuch", u"Block", u"Fenster"}));

    // A merged item's command runs the child's handler.
    Log().clear();
    TMenuItem* find = dynamic_cast<TMenuItem*>(a->FindComponent("mnuFind"));
    ASSERT_NE(find, nullptr);
    // The command goes to the frame's window, as a click on its bar would, and has to find its way
    // to the item owned by A.
    platform::SendMessageW(frame_->Handle(), platform::WM_COMMAND, find->Command(), 0);
    driver_.RunUntilIdle();
    EXPECT_EQ(Log(), Lines{"A find"});

    a->Free();
    b->Free();
    driver_.RunUntilIdle();
    EXPECT_EQ(bar(), (std::vector<std::u16string>{u"Datei", u"Fenster"}));
}

TEST_F(MdiFormsTest, ClosingChildrenAndTheFrame)
{
    TMdiDoc* a = Make("A");
    TMdiDoc* b = Make("B");
    b->closeAction = caFree;
    // caFree releases the child without destroying it inside Close, so code still running in the
    // child can return first.
    b->Close();
    EXPECT_EQ(frame_->MDIChildCount(), 2); // released, gone after the next idle
    driver_.RunUntilIdle();
    EXPECT_EQ(frame_->MDIChildCount(), 1);
    EXPECT_EQ(frame_->ActiveMDIChild(), a);
    EXPECT_EQ(Items(WindowMenu()).back(), u"*1 A");

    // caHide minimises.
    a->closeAction = caHide;
    a->Close();
    EXPECT_TRUE(platform::IsIconic(a->Handle()));

    a->canClose = false;
    Log().clear();
    frame_->Close();
    driver_.RunUntilIdle();
    // The frame asks its children before it closes. A's refusal ends the attempt there: no OnClose
    // follows, and frame and application stay.
    EXPECT_EQ(Log(), Lines{"A OnCloseQuery"});
    EXPECT_EQ(frame_->MDIChildCount(), 1);
    EXPECT_FALSE(Application->Terminated());

    // Free of the frame frees the children first, unasked, and activates none of
    // them on the way (the active one loses the focus with its hidden client).
    Make("C");
    Log().clear();
    frame_->Free();
    // Keeps TearDown from freeing the frame a second time.
    frame_ = nullptr;
    EXPECT_EQ(Log(), (Lines{"C OnDeactivate", "C OnDestroy", "A OnDestroy", "F OnDestroy"}));
}

TEST_F(MdiFormsTest, AChildCannotHide)
{
    TMdiDoc* a = Make("A");
    try {
        a->SetVisible(false);
        ADD_FAILURE() << "no exception";
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(std::string(e.Message().c_str()), "Cannot hide an MDI Child Form");
    }
    // Checks the property and the real window, since a refused change must leave both as they
    // were.
    EXPECT_TRUE(a->Visible());
    EXPECT_TRUE(platform::IsWindowVisible(a->Handle()));
}

TEST(MdiFormsBadInputTest, AChildWithoutAFrameRaisesAndMakesNoWindow)
{
    // This test has no fixture, so it registers the classes the child's form file needs itself.
    RegisterClasses({TMainMenu::ClassInfo(), TMenuItem::ClassInfo()});
    Testing::FormDriver driver;
    ASSERT_EQ(Application->MainForm(), nullptr);
    TForm* plain = nullptr;
    // A main form does exist here, but an ordinary one, so the error is about the missing MDI
    // frame and not about a missing main form.
    Application->CreateForm(plain);
    plain->Show();
    driver.RunUntilIdle();
    // Counted before the attempt, so that a half-made child left in the screen's list would show.
    const int forms = Screen->FormCount();
    NextLabel() = "X";
    try {
        Create<TMdiDoc>(Application);
        ADD_FAILURE() << "no exception";
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(std::string(e.Message().c_str()), "Cannot create form. No MDI forms are currently active");
    }
    EXPECT_EQ(Screen->FormCount(), forms);
    plain->Free();
    driver.RunUntilIdle();
}

// AutoMerge: a normal form's menu merges into the main form's while it is active.
TEST(MdiAutoMergeTest, AnAutoMergedMenuJoinsTheMainBarWhileItsFormIsActive)
{
    Testing::FormDriver driver;
    ASSERT_EQ(Application->MainForm(), nullptr);
    TForm* main = nullptr;
    Application->CreateForm(main);
    // Gives a form a menu bar with one item and returns the bar, so the caller can set AutoMerge
    // on the second form's bar alone. The form owns bar and item.
    const auto menu = [](TForm* form, const char* caption, int group) {
        auto* bar = Create<TMainMenu>(form);
        auto* item = Create<TMenuItem>(form);
        item->SetCaption(caption);
        item->SetGroupIndex(std::uint8_t(group));
        bar->Items()->Add(item);
        form->SetMenu(bar);
        return bar;
    };
    menu(main, "Datei", 10);
    main->SetBounds(40, 30, 300, 200);
    main->Show();
    TForm* other = CreateNew<TForm>(Application);
    menu(other, "Extras", 20)->SetAutoMerge(true);
    other->SetBounds(400, 30, 200, 150);
    other->Show();
    driver.RunUntilIdle();
    const auto bar = [main] { return Items(platform::GetMenu(main->Handle())); };
    // Showing the second form activated it, so its item is already merged, with group 20 placed
    // after group 10.
    EXPECT_EQ(bar(), (std::vector<std::u16string>{u"Datei", u"Extras"}));
    main->SetFocus();
    driver.RunUntilIdle();
    EXPECT_EQ(bar(), std::vector<std::u16string>{u"Datei"});
    other->SetFocus();
    driver.RunUntilIdle();
    EXPECT_EQ(bar(), (std::vector<std::u16string>{u"Datei", u"Extras"}));
    // Freed while active and merged, so its item has to leave the main bar by the destruction and
    // not by a change of focus.
    other->Free();
    driver.RunUntilIdle();
    EXPECT_EQ(bar(), std::vector<std::u16string>{u"Datei"});
    main->Free();
    driver.RunUntilIdle();
}

// The scene of the Xvfb test, read back through GetDIBits.
TEST(MdiSceneTest, TheFrameAndItsChildrenReadBackEqualTheExpectedPicture)
{
    int width = 0, height = 0;
    const auto want = KelmarTest::ReadPng(KelmarTest::TreePath(KELMAR_TEST_DATA "/mdi.png"), &width, &height);
    // The sizes are checked first and end the test on a mismatch, because the comparisons below
    // take width as the row length of both pictures.
    ASSERT_EQ(width, VclMdiScene::kWidth);
    ASSERT_EQ(height, VclMdiScene::kHeight);
    // The picture kept in the test data is the one the generator writes.
    EXPECT_EQ(KelmarTest::PixelDifferences(VclMdiScene::Expected(), want, width), "");
    ASSERT_EQ(Application->MainForm(), nullptr);
    Testing::FormDriver driver;
    {
        // The inner block ends the scene's life before the last check, which then sees that
        // freeing the frame also cleared the main form.
        const VclMdiScene::Scene scene = VclMdiScene::Make();
        driver.RunUntilIdle();
        EXPECT_EQ(scene.frame->ActiveMDIChild(), scene.second);
        EXPECT_EQ(KelmarTest::PixelDifferences(WinTest::Composed(scene.frame->Handle()), want, width), "");
    }
    driver.RunUntilIdle();
    EXPECT_EQ(Application->MainForm(), nullptr);
}

} // namespace
