// Actions: the execute chain and its order, the links of controls and menu items,
// the idle updates of a form and of a popup, DisableIfNoHandler, short-cuts through
// the form's key path, groups, lifetimes and form files.
#include "focus_test_classes.h"
#include "forms_test_classes.h"
#include "graphics_test_util.h"
#include "winuser_test_util.h"

#include <platform/vcl/actnlist.h>
#include <platform/vcl/buttons.h>
#include <platform/vcl/forms.h>
#include <platform/vcl/menus.h>
#include <platform/vcl/stdctrls.h>
#include <platform/vcl/vcl_appevents.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Vcl;
using VclFocusTest::NameOf;
using VclFocusTest::TFocusEdit;

// One log shared by all classes and handlers below, made at first use. It outlives a single test,
// so the fixture clears it, and a test clears it again before each step it compares.
// VclFocusTest::Log is a separate one.
std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

// Null and objects that are no components both give "-". This is what the log shows for an action
// run without a client, for example by a short-cut.
std::string Who(TObject* object)
{
    auto* component = dynamic_cast<TComponent*>(object);
    return component ? NameOf(component) : std::string("-");
}

// A windowed control with a caption whose click the test can run.
class TActionButton : public TCustomControl
{
public:
    explicit TActionButton(TComponent* owner) : TCustomControl(owner) { SetBounds(0, 0, 60, 20); }
    static TClass ClassInfo()
    {
        // A form file can set these by name, and the writer goes through the same table when it
        // stores a button.
        static constexpr TPropInfo kProperties[] = {ControlProps::Caption, ControlProps::Enabled,
                                                    ControlProps::Visible, ControlProps::OnClick};
        static constexpr TClassInfo kClass = {
            "TActionButton", &TCustomControl::ClassInfo, &ComponentFactory<TActionButton>, nullptr, {},
            kProperties};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }
    using TControl::Click;
};

// Takes every target of `kind` ("edit": the focus edits, "any": anything) and logs
// the one it was given.
class TTargetAction : public TCustomAction
{
public:
    explicit TTargetAction(TComponent* owner) : TCustomAction(owner) {}
    std::string kind = "edit";
    bool HandlesTarget(TObject* target) override
    {
        // Any other kind, such as "none", refuses every target, which leaves an action that
        // nothing handles.
        return kind == "any" || (kind == "edit" && dynamic_cast<TFocusEdit*>(target) != nullptr);
    }
    void ExecuteTarget(TObject* target) override { Log().push_back("ExecuteTarget " + Who(target)); }
    void UpdateTarget(TObject* target) override { Log().push_back("UpdateTarget " + Who(target)); }
};

// A link that logs its Update before the inherited one.
class TLoggingLink : public TWinControlActionLink
{
public:
    using TWinControlActionLink::TWinControlActionLink;
    bool Update() override
    {
        Log().push_back("link update " + Who(Client_()));
        return TWinControlActionLink::Update();
    }
};

// Every override of the idle chain a control class can give logs its call: its
// InitiateAction, its UpdateAction and (with `ownLink`) its link's Update. With
// `onInitiate` set, that runs inside InitiateAction, after the log.
class TChainButton : public TActionButton
{
public:
    explicit TChainButton(TComponent* owner) : TActionButton(owner) {}
    void InitiateAction() override
    {
        Log().push_back("initiate " + Who(this));
        if (onInitiate)
            onInitiate();
        // The inherited call comes last, so it already works on the tree as onInitiate has changed
        // it.
        TActionButton::InitiateAction();
    }
    bool UpdateAction(TBasicAction* action) override
    {
        Log().push_back("UpdateAction " + Who(this) + " " + Who(action));
        return TActionButton::UpdateAction(action);
    }
    // Has to be set before SetAction, since the link is created when an action is first assigned.
    bool ownLink = false;
    std::function<void()> onInitiate;

protected:
    TOwnedPtr<TControlActionLink> CreateActionLink_() override
    {
        if (!ownLink)
            return TActionButton::CreateActionLink_();
        return CreateOwned<TLoggingLink>(this);
    }
};

// The windowless counterpart of TChainButton; with both in one form the log shows whether graphic
// children are visited before windowed ones.
class TChainGraphic : public TGraphicControl
{
public:
    explicit TChainGraphic(TComponent* owner) : TGraphicControl(owner) {}
    void InitiateAction() override
    {
        Log().push_back("initiate " + Who(this));
        TGraphicControl::InitiateAction();
    }
};

// Shows when the list that holds an action is asked to update it. A plain TActionList takes the
// same turn without leaving a line.
class TChainList : public TActionList
{
public:
    using TActionList::TActionList;
    bool UpdateAction(TBasicAction* action) override
    {
        Log().push_back("list UpdateAction " + Who(action));
        return TActionList::UpdateAction(action);
    }
};

// The test form: its handlers log their calls with the sender and the action's
// ActionComponent; its key path asks its action lists after the form's own.
class TActionForm : public TCustomForm
{
public:
    explicit TActionForm(TComponent* owner) : TCustomForm(owner) {}

    static TClass ClassInfo()
    {
        // Handlers named in a form file are looked up here. OwnClick is absent, as the tests bind
        // it in code alone.
        static constexpr TMethodInfo kMethods[] = {
            Method<&TActionForm::SaveExecute>("SaveExecute"),
            Method<&TActionForm::SaveUpdate>("SaveUpdate"),
            Method<&TActionForm::ListExecute>("ListExecute"),
        };
        static constexpr TClassInfo kClass = {
            "TActionForm", &TCustomForm::ClassInfo, &ComponentFactory<TActionForm>, nullptr, {}, {}, {},
            kMethods};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }

    void SaveExecute(TObject* sender)
    {
        // The cast is unchecked, so this handler may be bound to an action's OnExecute but not to
        // a control's OnClick.
        auto* action = static_cast<TBasicAction*>(sender);
        Log().push_back("execute " + Who(sender) + " " + Who(action->ActionComponent()));
    }
    void SaveUpdate(TObject* sender)
    {
        Log().push_back("update " + Who(sender));
        // Sets Enabled from enableInUpdate at each update, so with the default of true an update
        // enables the action again, whatever a test had set before.
        if (auto* action = dynamic_cast<TCustomAction*>(sender))
            action->SetEnabled(enableInUpdate);
    }
    void ListExecute(TBasicAction* action, bool& handled)
    {
        Log().push_back("list " + Who(action));
        // True ends the chain at the list, and neither the application nor the action's own
        // handler gets a turn.
        handled = listHandles;
    }
    void OwnClick(TObject* sender) { Log().push_back("own click " + Who(sender)); }
    void InitiateAction() override
    {
        if (logChain)
            Log().push_back("initiate Form");
        TCustomForm::InitiateAction();
    }
    bool UpdateAction(TBasicAction* action) override
    {
        if (logChain)
            Log().push_back("UpdateAction Form " + Who(action));
        return TCustomForm::UpdateAction(action);
    }
    bool listHandles = false;
    bool enableInUpdate = true;
    bool logChain = false;    // the overrides of the idle chain log their calls
    bool takeExecute = false; // the form's Dispatch answers CM_ACTIONEXECUTE

    void Dispatch(TMessage& message) override
    {
        // The action travels as a pointer in LParam. A Result of 1 without the inherited call
        // tells the sender that the message was taken, so no target is looked for any more.
        if (message.Msg == CM_ACTIONEXECUTE && takeExecute) {
            Log().push_back("form CM_ACTIONEXECUTE " + Who(reinterpret_cast<TBasicAction*>(message.LParam)));
            message.Result = 1;
            return;
        }
        TCustomForm::Dispatch(message);
    }
};

// Sets up one action with three clients, two buttons and a menu item, and a focused edit beside
// them. owner_ owns the form and the form owns the rest, so the raw pointers are mere views and
// become invalid when TearDown resets owner_ or a test frees their object.
class ActionFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Log().clear();
        owner_ = CreateOwned<TComponent>(nullptr);
        // CreateNew makes the form without reading a form file; the tests build its contents in
        // code.
        form_ = CreateNew<TActionForm>(owner_.get());
        form_->SetName("Form");
        form_->SetBounds(100, 100, 300, 200);
        list_ = Create<TActionList>(form_);
        list_->SetName("List");
        save_ = Create<TAction>(form_);
        save_->SetName("actSave");
        save_->SetActionList(list_);
        // Caption, short-cut and handler are set before the clients are bound, so that they take
        // them over at SetAction.
        save_->SetCaption("&Sichern");
        save_->SetShortCut(TShortCut(scCtrl | 'S'));
        save_->SetOnExecute(TNotifyEvent(form_, &TActionForm::SaveExecute));
        button_ = Control<TActionButton>("Button", 10);
        button_->SetAction(save_);
        speed_ = Control<TActionButton>("Speed", 40);
        speed_->SetAction(save_);
        edit_ = Control<TFocusEdit>("Edit", 70);
        menu_ = Create<TMainMenu>(form_);
        item_ = Create<TMenuItem>(form_);
        item_->SetName("Item");
        menu_->Items()->Add(item_);
        item_->SetAction(save_);
        form_->SetMenu(menu_);
        // Stands in for the application's turn in both chains: it logs which chain asked and
        // returns false, so the chain goes on to the next one.
        ActionDispatcher().ApplicationEvent = [](TBasicAction* action, bool execute) {
            Log().push_back(std::string(execute ? "app execute " : "app update ") + Who(action));
            return false;
        };
        // Names the form under test as the active one, so that targets do not depend on which
        // window the system has activated.
        ActionDispatcher().ActiveForm = [this] { return form_; };
        platform::ShowWindow(form_->Handle(), platform::SW_SHOW);
        // The edit gets the focus once the form is shown, which makes it the first target for
        // actions without a handler.
        edit_->SetFocus();
        WinTest::Pump();
        // Drops what showing the form and the idle steps during the pump have logged.
        Log().clear();
    }
    void TearDown() override
    {
        // The dispatcher's functions capture this fixture and the application's events may point
        // to objects of the test body, so all of them are cleared before the form goes.
        ActionDispatcher() = {};
        Application->OnActionExecute = nullptr;
        Application->OnActionUpdate = nullptr;
        owner_.reset();
        WinTest::Pump();
    }
    // Makes a child of the form, 80 x 20 at the given height. Each call appends a control, so the
    // order of the calls is the order in which an idle step visits them.
    template <class T>
    T* Control(const char* name, int top)
    {
        T* control = Create<T>(form_);
        control->SetName(name);
        control->SetBounds(10, top, 80, 20);
        control->SetParent(form_);
        return control;
    }
    // Runs the actions' execute chain without the app's and the list's entries.
    void Quiet()
    {
        // With these two turns empty, the log shows what the action, its form and its targets do.
        ActionDispatcher().ApplicationEvent = nullptr;
        list_->OnExecute = {};
    }
    static void Type(int vk, int modifier)
    {
        // The modifier is held down around the key and released after it; 0 means none. The
        // messages are handled before the function returns, so the caller can read the log at
        // once.
        if (modifier)
            WinTest::Key(modifier, true);
        WinTest::Tap(vk);
        if (modifier)
            WinTest::Key(modifier, false);
        VclFocusTest::Run();
    }
    bool Grayed(TMenuItem* item) const
    {
        // Asks the real menu, not the item's property, and so shows whether a change reached the
        // window system. The position is looked up in the main menu's top level, where the item
        // has to lie.
        return (platform::GetMenuState(menu_->Handle(), UINT(item->MenuIndex()), platform::MF_BYPOSITION) &
                platform::MF_GRAYED) != 0;
    }

    TOwnedPtr<TComponent> owner_;
    TActionForm* form_ = nullptr;
    TActionList* list_ = nullptr;
    TAction* save_ = nullptr;
    TActionButton* button_ = nullptr;
    TActionButton* speed_ = nullptr;
    TFocusEdit* edit_ = nullptr;
    TMainMenu* menu_ = nullptr;
    TMenuItem* item_ = nullptr;
};

// The order for executing is the action list, the application, then the action's own OnExecute. An
// update of the action comes before it.
TEST_F(ActionFormTest, AClickRunsTheChainInOrderAndStopsAtTheFirstThatTakesIt)
{
    list_->OnExecute = TActionEvent(form_, &TActionForm::ListExecute);
    // Each Execute updates first; the update chain has no taker but the app's entry.
    button_->Click();
    // ListExecute leaves handled false at first, so all turns are taken and the action's own
    // handler comes last, with Button as the component that started it.
    EXPECT_EQ(Log(), (std::vector<std::string>{"app update actSave", "list actSave", "app execute actSave",
                                               "execute actSave Button"}));
    // The starting component is known during the execution and forgotten after it.
    EXPECT_EQ(save_->ActionComponent(), nullptr);

    Log().clear();
    form_->listHandles = true;
    item_->Click();
    // Now the list reports the action as handled, and the two turns after it are missing.
    EXPECT_EQ(Log(), (std::vector<std::string>{"app update actSave", "list actSave"}));

    // The button's own OnClick, different from the action's, is all that runs.
    Log().clear();
    button_->OnClick = TNotifyEvent(form_, &TActionForm::OwnClick);
    button_->Click();
    EXPECT_EQ(Log(), (std::vector<std::string>{"own click Button"}));
}

TEST_F(ActionFormTest, TheApplicationAndItsEventsComponentsTakeTheirTurnAfterTheList)
{
    // Removes the fixture's replacement, so that the real handlers of Application and of the
    // TApplicationEvents components are called.
    ActionDispatcher().ApplicationEvent = nullptr;
    list_->OnExecute = TActionEvent(form_, &TActionForm::ListExecute);
    auto* early = Create<TApplicationEvents>(form_);
    auto* late = Create<TApplicationEvents>(form_);
    // Each logs its turn; `taker` sets handled.
    std::string taker;
    // Makes a handler that logs under a name. The name is copied, since the handler outlives this
    // call, while taker is held by reference, so changing it later changes who takes the action.
    auto turn = [&](const std::string& who) {
        return [&, who](TBasicAction* action, bool& handled) {
            Log().push_back(who + " " + Who(action));
            handled = who == taker;
        };
    };
    VclFormsTest::TSink<void(TBasicAction*, bool&)> appExecute(turn("app execute")),
        appUpdate(turn("app update")), earlyExecute(turn("early execute")), lateExecute(turn("late execute")),
        lateUpdate(turn("late update"));
    Application->OnActionExecute = appExecute.Event();
    Application->OnActionUpdate = appUpdate.Event();
    early->OnActionExecute = earlyExecute.Event();
    late->OnActionExecute = lateExecute.Event();
    late->OnActionUpdate = lateUpdate.Event();

    button_->Click();
    // After the application's own handler the components follow from the newest to the oldest:
    // late before early. In the update, early has no handler and leaves no line.
    EXPECT_EQ(Log(), (std::vector<std::string>{"app update actSave", "late update actSave", "list actSave",
                                               "app execute actSave", "late execute actSave",
                                               "early execute actSave", "execute actSave Button"}));
    // The most recent component that takes it ends the chain.
    Log().clear();
    taker = "late execute";
    button_->Click();
    // Neither early nor the action's own OnExecute runs once late has taken it.
    EXPECT_EQ(Log(), (std::vector<std::string>{"app update actSave", "late update actSave", "list actSave",
                                               "app execute actSave", "late execute actSave"}));
    // The application's own handler goes before every component.
    Log().clear();
    taker = "app update";
    // Update alone runs the update chain, without an execution after it.
    save_->Update();
    EXPECT_EQ(Log(), (std::vector<std::string>{"app update actSave"}));
}

TEST_F(ActionFormTest, WithoutAnyHandlerTheFocusedControlIsTheFirstTarget)
{
    Quiet();
    // The action has no OnExecute, so once the list and the application have declined, a target is
    // looked for.
    TTargetAction* target = Create<TTargetAction>(form_);
    target->SetName("actTarget");
    target->SetActionList(list_);
    button_->SetAction(target);
    button_->Click();
    // The update goes to the focused edit too; then the execute.
    EXPECT_EQ(Log(), (std::vector<std::string>{"UpdateTarget Edit", "ExecuteTarget Edit"}));
    // Taking anything, the form's own turn comes before its other controls, but after
    // the active control.
    Log().clear();
    target->kind = "any";
    // Execute returns true because a target took the action.
    EXPECT_TRUE(target->Execute());
    EXPECT_EQ(Log(), (std::vector<std::string>{"UpdateTarget Edit", "ExecuteTarget Edit"}));
    // With no active control the search starts at the form itself.
    form_->SetActiveControl(nullptr);
    Log().clear();
    target->Execute();
    EXPECT_EQ(Log(), (std::vector<std::string>{"UpdateTarget Form", "ExecuteTarget Form"}));
    // The form's own Dispatch sees the message first and, answering it, takes it.
    form_->takeExecute = true;
    Log().clear();
    target->Execute();
    // The form's Dispatch takes the execute message alone, so the update before it still reaches
    // UpdateTarget.
    EXPECT_EQ(Log(), (std::vector<std::string>{"UpdateTarget Form", "form CM_ACTIONEXECUTE actTarget"}));
}

TEST_F(ActionFormTest, LinkedPropertiesFollowTheActionAndUnlinkedOnesStay)
{
    save_->SetCaption("&Speichern");
    EXPECT_EQ(std::string(button_->Caption().c_str()), "&Speichern");
    EXPECT_EQ(std::string(item_->Caption().c_str()), "&Speichern");
    // A caption that differs from the action's ends the link for this one property. Enabled stays
    // linked, as the check on speed_ below shows.
    speed_->SetCaption("x");
    save_->SetCaption("S&peichern");
    EXPECT_EQ(std::string(speed_->Caption().c_str()), "x");
    EXPECT_EQ(std::string(button_->Caption().c_str()), "S&peichern");

    save_->SetEnabled(false);
    // Asks the window and not the property, so a change that stopped at the control would fail
    // here.
    EXPECT_FALSE(platform::IsWindowEnabled(button_->Handle()));
    EXPECT_FALSE(speed_->Enabled());
    EXPECT_TRUE(Grayed(item_));
    save_->SetEnabled(true);
    EXPECT_TRUE(platform::IsWindowEnabled(button_->Handle()));
    EXPECT_FALSE(Grayed(item_));

    // A radio item of an action's group follows its Checked.
    TAction* view = Create<TAction>(form_);
    view->SetActionList(list_);
    // The group index makes the menu item bound to the action a radio item with the same index.
    view->SetGroupIndex(2);
    TMenuItem* radio = Create<TMenuItem>(form_);
    menu_->Items()->Add(radio);
    radio->SetAction(view);
    EXPECT_TRUE(radio->RadioItem());
    EXPECT_EQ(radio->GroupIndex(), 2);
    view->SetChecked(true);
    EXPECT_TRUE(radio->Checked());
    view->SetChecked(false);
    EXPECT_FALSE(radio->Checked());

    // The action goes first: its clients stay, unbound.
    save_->Free();
    // The clients had pointers to the freed action; these must be null now, or the next click
    // would use it.
    EXPECT_EQ(button_->Action(), nullptr);
    EXPECT_EQ(item_->Action(), nullptr);
    // The action for the radio item remains in the list.
    EXPECT_EQ(list_->ActionCount(), 1);
    // Unbinding leaves the last values taken from the action in place.
    EXPECT_EQ(std::string(button_->Caption().c_str()), "S&peichern");
}

TEST_F(ActionFormTest, ButtonsFollowTheActionsCheckedAndGroupWithoutClickingIt)
{
    TButton* push = Control<TButton>("Push", 100);
    push->SetAction(save_);
    // The link's class decides which properties follow. The button's own link also passes on
    // Checked, and the speed button's GroupIndex and Down.
    EXPECT_STREQ(push->ActionLink()->ClassName().c_str(), "TButtonActionLink");
    save_->SetCaption("&Speichern");
    EXPECT_EQ(std::string(push->Caption().c_str()), "&Speichern");

    TAction* bold = Create<TAction>(form_);
    bold->SetName("actBold");
    bold->SetActionList(list_);
    bold->SetGroupIndex(3);
    // Bound so that an accidental click would leave a line in the log.
    bold->SetOnExecute(TNotifyEvent(form_, &TActionForm::SaveExecute));
    TCheckBox* check = Control<TCheckBox>("Check", 130);
    TRadioButton* radio = Control<TRadioButton>("Radio", 150);
    TSpeedButton* speed = Control<TSpeedButton>("Fast", 170);
    // A pressed speed button that is alone in its group can go up again only with AllowAllUp;
    // without it, Checked = false would not reach Down.
    speed->SetAllowAllUp(true);
    for (TControl* client : std::vector<TControl*>{check, radio, speed})
        client->SetAction(bold);
    EXPECT_STREQ(check->ActionLink()->ClassName().c_str(), "TButtonActionLink");
    EXPECT_STREQ(speed->ActionLink()->ClassName().c_str(), "TSpeedButtonActionLink");
    EXPECT_EQ(speed->GroupIndex(), 3);

    // Goes up, down and up again, so that a client that follows in one direction only is noticed.
    for (bool checked : {true, false, true}) {
        bold->SetChecked(checked);
        EXPECT_EQ(check->Checked(), checked);
        EXPECT_EQ(radio->Checked(), checked);
        EXPECT_EQ(speed->Down(), checked);
        // The check mark is also read from the window, where the value 1 stands for checked.
        EXPECT_EQ(platform::SendMessageW(check->Handle(), platform::BM_GETCHECK, 0, 0), checked ? 1 : 0);
    }
    // Taking the action's state is no click: the action did not run.
    EXPECT_EQ(Log(), std::vector<std::string>{});

    // Bound while checked, a new client takes the state at once.
    TCheckBox* late = Control<TCheckBox>("Late", 190);
    late->SetAction(bold);
    EXPECT_TRUE(late->Checked());

    // A group index given to the action later reaches the speed button.
    bold->SetGroupIndex(4);
    EXPECT_EQ(speed->GroupIndex(), 4);
}

// An idle step updates an action once, however many clients it has, and passes over actions whose
// clients are all hidden.
TEST_F(ActionFormTest, TheIdleStepUpdatesTheActionsOfVisibleClientsOnly)
{
    Quiet();
    save_->OnUpdate = TNotifyEvent(form_, &TActionForm::SaveUpdate);
    // SaveUpdate sets Enabled from this flag, so the state of the button and the menu item shows
    // whether the step has run the update.
    form_->enableInUpdate = false;
    UpdateFormActions(form_, menu_);
    EXPECT_FALSE(platform::IsWindowEnabled(button_->Handle()));
    EXPECT_TRUE(Grayed(item_));
    form_->enableInUpdate = true;
    UpdateFormActions(form_, menu_);
    EXPECT_TRUE(platform::IsWindowEnabled(button_->Handle()));
    EXPECT_FALSE(Grayed(item_));
    // The application's idle step does the same for every visible form (a message
    // waits so that its wait returns at once).
    form_->enableInUpdate = false;
    platform::PostMessageW(form_->Handle(), platform::WM_NULL, 0, 0);
    Application->Idle(platform::MSG{});
    EXPECT_FALSE(platform::IsWindowEnabled(button_->Handle()));
    form_->enableInUpdate = true;
    // Takes out the message posted above and lets the action be enabled again.
    VclFocusTest::Run();

    // An action whose only client is invisible is not updated.
    TAction* hidden = Create<TAction>(form_);
    hidden->SetName("actHidden");
    hidden->SetActionList(list_);
    hidden->OnUpdate = TNotifyEvent(form_, &TActionForm::SaveUpdate);
    TActionButton* invisible = Control<TActionButton>("Invisible", 100);
    invisible->SetAction(hidden);
    invisible->SetVisible(false);
    Log().clear();
    UpdateFormActions(form_, menu_);
    // Counted rather than compared as a whole, so other lines in the log do not matter.
    EXPECT_EQ(std::count(Log().begin(), Log().end(), "update actHidden"), 0);
    // Three clients, one update per step.
    EXPECT_EQ(std::count(Log().begin(), Log().end(), "update actSave"), 1);
    // Outside an idle step every client's InitiateAction updates.
    Log().clear();
    button_->InitiateAction();
    item_->InitiateAction();
    // Two direct calls give two updates: the rule of one update per action belongs to the step,
    // not to the action.
    EXPECT_EQ(std::count(Log().begin(), Log().end(), "update actSave"), 2);

    // No OnUpdate and a target for anything: UpdateTarget with the focused control.
    TTargetAction* target = Create<TTargetAction>(form_);
    target->kind = "any";
    target->SetActionList(list_);
    // Takes one of the three clients from actSave; the others keep it.
    speed_->SetAction(target);
    Log().clear();
    // Without a menu the step covers the form and its controls alone.
    UpdateFormActions(form_, nullptr);
    EXPECT_EQ(std::count(Log().begin(), Log().end(), "UpdateTarget Edit"), 1);

    // Suspended: nothing is updated nor executed; suspended-enabled enables all.
    save_->SetEnabled(false);
    list_->SetState(asSuspended);
    Log().clear();
    UpdateFormActions(form_, menu_);
    EXPECT_FALSE(save_->Execute());
    // SaveExecute and SaveUpdate would both log, so an empty log means that neither ran, and
    // Execute reports false.
    EXPECT_TRUE(Log().empty());
    EXPECT_FALSE(save_->Enabled());
    list_->SetState(asSuspendedEnabled);
    // Both actions of the list are enabled, although actSave was switched off above.
    EXPECT_TRUE(save_->Enabled());
    EXPECT_TRUE(hidden->Enabled());
    form_->enableInUpdate = false;
    UpdateFormActions(form_, menu_);
    // With enableInUpdate false an update would have disabled the action; that it stays enabled
    // means that the step left it alone.
    EXPECT_TRUE(save_->Enabled());
}

// The idle step calls every override of its chain, in the tree's order: the form's
// InitiateAction, the menu's items, the graphic children before the windowed ones,
// each windowed control before what it holds; a derived link's Update, an action
// list's UpdateAction, the application's turn, and, for an action nothing handles,
// the UpdateAction of the active control, the form and its controls. A second step
// over the same tree calls the same, in the same order.
TEST_F(ActionFormTest, TheIdleStepCallsEveryOverrideOfItsChainInTheTreesOrder)
{
    list_->OnExecute = {};
    ActionDispatcher().MainForm = [this] { return form_; };
    save_->OnUpdate = TNotifyEvent(form_, &TActionForm::SaveUpdate);
    TChainList* other = Create<TChainList>(form_);
    TAction* open = Create<TAction>(form_);
    open->SetName("actOpen");
    open->SetActionList(other);
    // There is an execute handler but no OnUpdate. The first keeps DisableIfNoHandler from
    // switching the action off; the lack of the second sends its update through the entire chain
    // of targets.
    open->SetOnExecute(TNotifyEvent(form_, &TActionForm::SaveExecute));
    TChainGraphic* graphic = Create<TChainGraphic>(form_);
    graphic->SetName("Graphic");
    graphic->SetParent(form_);
    TChainButton* panel = Control<TChainButton>("Panel", 100);
    TChainButton* inner = Create<TChainButton>(form_);
    inner->SetName("Inner");
    inner->ownLink = true;
    // Inner lies in Panel and not in the form, which shows that a holder comes before what it
    // holds.
    inner->SetParent(panel);
    inner->SetAction(open);
    TChainButton* last = Control<TChainButton>("Last", 130);
    last->SetAction(save_);
    // Switched on last, so that building the tree leaves no lines of the form's overrides.
    form_->logChain = true;

    // actSave is updated at its first client, the menu item, and not again for Button, Speed or
    // Last. actOpen is updated at Inner, and as nothing handles it, the form and then Panel, Inner
    // and Last are asked before the step goes on to Last itself.
    const std::vector<std::string> expected = {"initiate Form",
                                               "app update actSave",
                                               "update actSave",
                                               "initiate Graphic",
                                               "initiate Panel",
                                               "initiate Inner",
                                               "link update Inner",
                                               "list UpdateAction actOpen",
                                               "app update actOpen",
                                               "UpdateAction Form actOpen",
                                               "UpdateAction Panel actOpen",
                                               "UpdateAction Inner actOpen",
                                               "UpdateAction Last actOpen",
                                               "initiate Last"};
    // The second round shows that nothing noted in the first, such as which actions were already
    // updated, carries over.
    for (int step = 0; step < 2; ++step) {
        Log().clear();
        UpdateFormActions(form_, menu_);
        EXPECT_EQ(Log(), expected) << "step " << step;
    }
    // An invisible control and what it holds are passed over.
    panel->SetVisible(false);
    Log().clear();
    UpdateFormActions(form_, menu_);
    EXPECT_EQ(Log(), (std::vector<std::string>{"initiate Form", "app update actSave", "update actSave",
                                               "initiate Graphic", "initiate Last"}));
}

// A control's InitiateAction may change the tree: the step goes on over the tree as
// it is then, by position, so a control hidden meanwhile is passed over and one added
// at the end is reached in the same step.
TEST_F(ActionFormTest, TheIdleStepFollowsTheTreeAsAnOverrideChangesIt)
{
    // Without the two buttons and with no menu passed, actSave is not reached, and the log holds
    // the InitiateAction lines alone.
    button_->SetAction(nullptr);
    speed_->SetAction(nullptr);
    form_->logChain = true;
    TChainButton* first = Control<TChainButton>("First", 100);
    TChainButton* second = Control<TChainButton>("Second", 130);
    TChainButton* added = nullptr;
    // Runs once before anything changes, so that the steps below start from a tree that has
    // already been visited.
    UpdateFormActions(form_, nullptr); // a step over the tree as it stands
    // Runs in the middle of the step, when First is reached: Second, not yet visited, disappears
    // and a new control is put behind it.
    first->onInitiate = [&] {
        second->SetVisible(false);
        added = Control<TChainButton>("Added", 160);
    };
    Log().clear();
    UpdateFormActions(form_, nullptr);
    EXPECT_EQ(Log(), (std::vector<std::string>{"initiate Form", "initiate First", "initiate Added"}));
    // Replaced before the next step, as the function above would create another control each time
    // it ran.
    first->onInitiate = [&] { second->SetVisible(true); };
    Log().clear();
    UpdateFormActions(form_, nullptr);
    EXPECT_EQ(Log(), (std::vector<std::string>{"initiate Form", "initiate First", "initiate Second",
                                               "initiate Added"}));
    // The control removed while its InitiateAction runs: its next sibling moves into
    // its place, which the step has passed.
    first->onInitiate = [&] { first->SetParent(nullptr); };
    Log().clear();
    UpdateFormActions(form_, nullptr);
    // By position among the windowed children: Button 0, Speed 1, Edit 2, First 3, Second 4, Added
    // 5. When First leaves at 3, Second moves to 3 and Added to 4, and the step goes on at 4.
    EXPECT_EQ(Log(), (std::vector<std::string>{"initiate Form", "initiate First", "initiate Added"}));
    first->onInitiate = nullptr;
    Log().clear();
    UpdateFormActions(form_, nullptr);
    // First is out of the tree, and Second is visited again at its new position.
    EXPECT_EQ(Log(), (std::vector<std::string>{"initiate Form", "initiate Second", "initiate Added"}));
}

// What a step visits follows every change made since the one before: clients of the
// library's own classes, whose actions the step updates without calling them.
TEST_F(ActionFormTest, AStepSeesWhatChangedSinceTheStepBefore)
{
    Quiet();
    button_->SetAction(nullptr);
    speed_->SetAction(nullptr);
    // Makes a named action in the list whose updates are logged. The clients below are plain
    // TActionButtons without logging overrides, so these updates are all the log can show.
    auto action = [this](const char* name) {
        TAction* action = Create<TAction>(form_);
        action->SetName(name);
        action->SetActionList(list_);
        action->OnUpdate = TNotifyEvent(form_, &TActionForm::SaveUpdate);
        return action;
    };
    TAction* actA = action("actA");
    TAction* actB = action("actB");
    TAction* actC = action("actC");
    TActionButton* one = Control<TActionButton>("One", 100);
    one->SetAction(actA);
    TActionButton* two = Control<TActionButton>("Two", 130);
    two->SetAction(actB);
    TActionButton* box = Control<TActionButton>("Box", 160);
    TActionButton* three = Create<TActionButton>(form_);
    // Owned by the form but shown inside Box, so it is reached through Box.
    three->SetParent(box);
    three->SetAction(actC);
    using Updates = std::vector<std::string>;
    // Returns a copy of the log, so a result stays valid when the next step clears it.
    auto step = [this] {
        Log().clear();
        UpdateFormActions(form_, nullptr);
        return Log();
    };
    EXPECT_EQ(step(), (Updates{"update actA", "update actB", "update actC"}));
    // The same step over an unchanged tree gives the same result.
    EXPECT_EQ(step(), (Updates{"update actA", "update actB", "update actC"}));

    struct Case
    {
        const char* change;
        std::function<void()> make;
        Updates expected;
    };
    // The cases build on one another: each starts with the tree as the one before left it, so
    // their order must not change. In the first, actB loses its sole client, and actC, now shared
    // by Two and Three, is updated once.
    const Case cases[] = {
        {"an action given to another client", [&] { two->SetAction(actC); }, {"update actA", "update actC"}},
        {"an action taken from its client", [&] { one->SetAction(nullptr); }, {"update actC"}},
        {"an action given to a client without one",
         [&] { one->SetAction(actA); },
         {"update actA", "update actC"}},
        {"a control brought to the front", [&] { one->BringToFront(); }, {"update actC", "update actA"}},
        {"a holder hidden",
         [&] {
             // Three vanishes with its holder. Two takes actB back, and One stands last since it
             // was brought to the front, hence actB before actA.
             box->SetVisible(false);
             two->SetAction(actB);
         },
         {"update actB", "update actA"}},
        {"a control moved into another",
         [&] {
             // Box shows again with Three in it, and One is added behind Three. The order is now
             // Two, Box, Three, One: actB, actC, actA.
             box->SetVisible(true);
             one->SetParent(box);
         },
         {"update actB", "update actC", "update actA"}},
        {"a control added",
         [&] { Control<TActionButton>("Four", 190)->SetAction(action("actD")); },
         {"update actB", "update actC", "update actA", "update actD"}},
        {"an action destroyed", [&] { actC->Free(); }, {"update actB", "update actA", "update actD"}},
    };
    for (const Case& c : cases) {
        c.make();
        EXPECT_EQ(step(), c.expected) << c.change;
    }
}

TEST_F(ActionFormTest, APopupUpdatesTheActionsOfItsItemsAtEveryDepthOnceBeforeItShows)
{
    Quiet();
    TPopupMenu* popup = Create<TPopupMenu>(form_);
    TMenuItem* parent = popup->Items();
    std::vector<TAction*> actions;
    // Each item is put into the one before, which makes a submenu chain three levels deep.
    for (int depth = 0; depth < 3; ++depth) {
        TAction* action = Create<TAction>(form_);
        action->SetName(AnsiString(("actLevel" + std::to_string(depth)).c_str()));
        action->SetActionList(list_);
        action->SetCaption("Ebene");
        action->OnUpdate = TNotifyEvent(form_, &TActionForm::SaveUpdate);
        TMenuItem* item = Create<TMenuItem>(form_);
        item->SetAction(action);
        parent->Add(item);
        parent = item;
    }
    // Popup runs the menu's own loop and returns once the menu has closed. The Escape key is
    // therefore posted beforehand and waits in the queue to end it.
    platform::PostMessageW(PopupListWindow(), platform::WM_KEYDOWN, platform::VK_ESCAPE, 0);
    popup->Popup(200, 200);
    VclFocusTest::Run();
    // From the outermost level inwards, one update for each, although the submenus were not
    // opened.
    EXPECT_EQ(Log(), (std::vector<std::string>{"update actLevel0", "update actLevel1", "update actLevel2"}));
}

// A TAction that nothing handles is disabled by its update, but the rule does not work the other
// way round.
TEST_F(ActionFormTest, DisableIfNoHandlerOnlyEverDisables)
{
    Quiet();
    struct Case
    {
        bool onExecute;
        bool enabledAfterUpdate;
    };
    // The first case has no handler and ends disabled; the second has one and stays enabled.
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        TAction* action = Create<TAction>(form_);
        action->SetActionList(list_);
        if (c.onExecute)
            action->SetOnExecute(TNotifyEvent(form_, &TActionForm::SaveExecute));
        TActionButton* client = Control<TActionButton>("", 130);
        client->SetAction(action);
        UpdateFormActions(form_, nullptr);
        EXPECT_EQ(action->Enabled(), c.enabledAfterUpdate) << c.onExecute;
        if (!c.onExecute) {
            // A handler given later does not enable it; code does.
            action->SetOnExecute(TNotifyEvent(form_, &TActionForm::SaveExecute));
            UpdateFormActions(form_, nullptr);
            // Otherwise an action that the program had disabled on purpose would be switched on by
            // the next idle step.
            EXPECT_FALSE(action->Enabled());
            action->SetEnabled(true);
            UpdateFormActions(form_, nullptr);
            EXPECT_TRUE(action->Enabled());
        }
    }
    // A TCustomAction does not have the rule by default.
    TTargetAction* custom = Create<TTargetAction>(form_);
    custom->kind = "none";
    UpdateFormActions(form_, nullptr);
    // Nothing takes the update, so it returns false. The direct call is needed because the action
    // has no client through which a step could reach it.
    EXPECT_FALSE(custom->Update());
    EXPECT_TRUE(custom->Enabled());
}

TEST_F(ActionFormTest, ShortCutsRunTheirActionUnlessTheMenuHasThemOrTheActionIsDisabled)
{
    Quiet();
    // The menu is asked before the actions. Its item must not carry Ctrl+S while the form's key
    // path is tested.
    item_->SetAction(nullptr);
    item_->SetShortCut(0);
    save_->SecondaryShortCuts()->Add("F2");
    struct Case
    {
        int vk;
        int modifier;
    };
    // Covers the main short-cut and one from the secondary list. No client started the action, so
    // the log ends in "-".
    for (const Case c : {Case{'S', platform::VK_CONTROL}, Case{platform::VK_F2, 0}}) {
        Log().clear();
        Type(c.vk, c.modifier);
        EXPECT_EQ(Log(), (std::vector<std::string>{"execute actSave -"})) << c.vk;
    }
    // Disabled: nothing runs and the key reaches the focused edit.
    save_->SetEnabled(false);
    Log().clear();
    // The focused edit writes its keys into this other log.
    VclFocusTest::Log().clear();
    Type('S', platform::VK_CONTROL);
    EXPECT_TRUE(Log().empty());
    // 83 is the key code of 'S'. rfind with position 0 tests whether the line begins with the
    // text, so what follows the code does not matter.
    EXPECT_EQ(std::count_if(VclFocusTest::Log().begin(), VclFocusTest::Log().end(),
                            [](const std::string& line) { return line.rfind("Edit KeyDown 83 ", 0) == 0; }),
              1);
    // The main menu's item with the same short-cut wins.
    save_->SetEnabled(true);
    item_->SetShortCut(TShortCut(scCtrl | 'S'));
    item_->OnClick = TNotifyEvent(form_, &TActionForm::OwnClick);
    Log().clear();
    Type('S', platform::VK_CONTROL);
    // One line alone: the menu item took the key, and the enabled action with the same short-cut
    // did not run as well.
    EXPECT_EQ(Log(), (std::vector<std::string>{"own click Item"}));
}

TEST_F(ActionFormTest, AutoCheckInAGroupChecksOneAndKeepsItChecked)
{
    Quiet();
    std::vector<TAction*> group;
    for (int i = 0; i < 3; ++i) {
        TAction* action = Create<TAction>(form_);
        action->SetActionList(list_);
        action->SetAutoCheck(true);
        action->SetGroupIndex(3);
        action->SetOnExecute(TNotifyEvent(form_, &TActionForm::SaveExecute));
        group.push_back(action);
    }
    // Starts with the first action checked, so that the change to the second is visible.
    group[0]->SetChecked(true);
    const auto checked = [&] {
        return std::vector<bool>{group[0]->Checked(), group[1]->Checked(), group[2]->Checked()};
    };
    EXPECT_TRUE(group[1]->Execute());
    // Executing the second checks it and takes the check from the first.
    EXPECT_EQ(checked(), (std::vector<bool>{false, true, false}));
    group[1]->Execute();
    // Executing it again does not uncheck it, so one action of the group stays checked.
    EXPECT_EQ(checked(), (std::vector<bool>{false, true, false}));
    // Without a group AutoCheck toggles.
    save_->SetAutoCheck(true);
    // Two executions: false to true, then back to false.
    save_->Execute();
    save_->Execute();
    EXPECT_FALSE(save_->Checked());
}

TEST_F(ActionFormTest, AListDestroyedFirstTakesItsActionsFromTheFormAndTheClients)
{
    TComponent* holder = Create<TComponent>(form_);
    // The list belongs to the holder while its action belongs to the form, so the two have
    // different owners and would be destroyed at different times.
    TActionList* other = Create<TActionList>(holder);
    TAction* owned = Create<TAction>(form_);
    owned->SetName("actOwned");
    owned->SetActionList(other);
    button_->SetAction(owned);
    const int before = form_->ComponentCount();
    // Destroys the list, which in turn destroys the actions it holds, whoever owns them.
    holder->Free();
    // The list itself is not in the difference, as the form did not own it.
    EXPECT_EQ(form_->ComponentCount(), before - 2); // the holder and the action
    EXPECT_EQ(form_->FindComponent("actOwned"), nullptr);
    EXPECT_EQ(button_->Action(), nullptr);
    // This list holds actSave alone, at index 0, so index 1 is out of range.
    EXPECT_THROW(list_->Actions(1), EListError);
}

TEST(ActionStreamingTest, AFormFileBindsByNameAndStoresNoLinkedProperty)
{
    // The reader creates the objects in the text by class name, so their classes must be known
    // first.
    RegisterClasses({TActionForm::ClassInfo(), TActionButton::ClassInfo(), TActionList::ClassInfo(),
                     TAction::ClassInfo()});
    // The short-cut 16467 is Ctrl (16384) plus the key code of 'S' (83). Button gives no caption
    // and Other gives one, which separates the two ways of binding.
    const std::string text = "object F: TActionForm\r\n"
                             "  object List: TActionList\r\n"
                             "    OnExecute = ListExecute\r\n"
                             "    object actSave: TAction\r\n"
                             "      Caption = '&Sichern'\r\n"
                             "      ShortCut = 16467\r\n"
                             "      SecondaryShortCuts.Strings = (\r\n"
                             "        'F2')\r\n"
                             "      OnExecute = SaveExecute\r\n"
                             "    end\r\n"
                             "  end\r\n"
                             "  object Button: TActionButton\r\n"
                             "    Action = actSave\r\n"
                             "  end\r\n"
                             "  object Other: TActionButton\r\n"
                             "    Action = actSave\r\n"
                             "    Caption = 'eigen'\r\n"
                             "  end\r\n"
                             "end\r\n";
    TStringStream input(AnsiString(text.c_str()));
    TMemoryStream binary;
    // Forms are read from the binary format, so the text is converted first.
    ObjectTextToBinary(&input, &binary);
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    TActionForm* form = CreateNew<TActionForm>(owner.get());
    VclGraphicsTest::ReadForm(VclGraphicsTest::Bytes(binary), form);
    auto* list = static_cast<TActionList*>(form->FindComponent("List"));
    auto* save = static_cast<TAction*>(form->FindComponent("actSave"));
    auto* button = static_cast<TActionButton*>(form->FindComponent("Button"));
    auto* other = static_cast<TActionButton*>(form->FindComponent("Other"));
    // FindComponent gives null for an unknown name and the casts keep it; the test stops here
    // before the pointers are used.
    ASSERT_TRUE(list && save && button && other);
    EXPECT_EQ(save->ActionList(), list);
    EXPECT_EQ(button->Action(), save);
    EXPECT_EQ(std::string(button->Caption().c_str()), "&Sichern");
    // While loading, only properties at their defaults take the action's values.
    EXPECT_EQ(std::string(other->Caption().c_str()), "eigen");
    EXPECT_EQ(save->SecondaryShortCuts()->Count(), 1);

    std::string written;
    // The form is written back and turned into text again, to see what a saved form would contain.
    VclGraphicsTest::ThroughText(VclGraphicsTest::WrittenForm(form), &written);
    EXPECT_NE(written.find("object actSave: TAction"), std::string::npos) << written;
    EXPECT_NE(written.find("Caption = 'eigen'"), std::string::npos) << written;
    const std::size_t at = written.find("object Button");
    // Cuts out Button's own part, up to the next "  end", because Caption also occurs in other
    // objects of the text.
    const std::string buttonBlock = written.substr(at, written.find("  end", at) - at);
    // The caption came from the action and is not stored, so a later change of the action reaches
    // the button when the file is read again.
    EXPECT_EQ(buttonBlock.find("Caption"), std::string::npos) << written;
    EXPECT_EQ(written.find("OnClick"), std::string::npos) << written;
}

} // namespace
