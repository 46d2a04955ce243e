// Actions: TBasicAction, TContainedAction, TCustomAction/TAction, the action lists and
// the links that bind controls and menu items to them.
//
// Links. A client (a control, a menu item) holds one action link; the action keeps
// the list of its links and, when one of its properties changes, hands the new value
// to every link first, while the action still holds the old one: a client property is
// linked exactly while it equals the action's, so a client whose property was set to
// something else keeps it. Setting a client's Action copies the action's values into
// the client (while loading only into properties still at their defaults).
//
// Dispatch. TContainedAction::Execute stops at the first that takes the action: the
// list's OnExecute, the application's event, the action's own OnExecute, then the
// forms (CM_ACTIONEXECUTE: the active form, then the main form when that is another),
// each offering it to its active control, to itself and to every visible control of
// its showing children, depth first, through TComponent::ExecuteAction. Update runs
// the same way with the OnUpdate events and CM_ACTIONUPDATE. When the forms took
// neither, an enabled TCustomAction with DisableIfNoHandler becomes disabled unless it
// has an OnExecute: the rule only ever disables.
//
// The application's part of that chain is one seam, ActionDispatcher(): its
// ApplicationEvent, when set, stands in for the application's OnActionExecute/
// OnActionUpdate and its application-events components'; its forms default to the screen's active form and
// the application's main form. The application's idle hook updates the actions of the visible forms.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_component.h"
#include "platform/vcl/vcl_controls.h"
#include "platform/vcl/vcl_imagelist.h"
#include "platform/vcl/vcl_menus.h"
#include "platform/vcl/vcl_messages.h"
#include "platform/vcl/vcl_strings.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Vcl {

class TBasicAction;
class TCustomActionList;
class TCustomForm;

enum class TActionListState
{
    asNormal,
    asSuspended,
    asSuspendedEnabled
};
using enum TActionListState;

using TActionEvent = TEvent<void(TBasicAction* Action, bool& Handled)>;
extern const TTypeInfo kTActionEventTypeInfo;
extern const TTypeInfo kTActionListStateTypeInfo;

// ---- links ---------------------------------------------------------------------------

class TBasicActionLink : public TObject
{
public:
    explicit TBasicActionLink(TObject* client) : m_client(client) {}

    static TClass ClassInfo();
    TClass ClassType() const override;

    TBasicAction* Action() const noexcept { return m_action; }
    // Leaves the old action's list of links and joins the new one's.
    virtual void SetAction(TBasicAction* value);
    // The action's Execute with `component` as its ActionComponent; false without one.
    virtual bool Execute(TComponent* component = nullptr);
    // The action's Update; within one idle step (TActionUpdateStep) only the first
    // client's link updates it, so OnUpdate runs once per action and step.
    virtual bool Update();
    // What Update does for `action` (at most once per idle step, then the action's
    // Update): the idle step's own call for a link whose class keeps this Update.
    static bool UpdateInStep_(TBasicAction* action);
    // Calls OnChange with the action as the sender.
    virtual void Change();
    virtual void SetOnExecute(const TNotifyEvent& value) {}
    virtual bool IsOnExecuteLinked() { return true; }

    TNotifyEvent OnChange;

protected:
    void Destroy() override;
    TObject* Client_() const noexcept { return m_client; }

private:
    friend class TBasicAction;
    TObject* m_client;
    TBasicAction* m_action = nullptr;
};

// The link of a client to a TCustomAction: a setter changes the client's property
// when it is linked (checked before the action takes the new value).
class TActionLink : public TBasicActionLink
{
public:
    using TBasicActionLink::TBasicActionLink;

    static TClass ClassInfo();
    TClass ClassType() const override;

    virtual bool IsCaptionLinked();
    virtual bool IsCheckedLinked();
    virtual bool IsEnabledLinked();
    virtual bool IsHelpContextLinked();
    virtual bool IsHintLinked();
    virtual bool IsImageIndexLinked();
    virtual bool IsShortCutLinked();
    virtual bool IsVisibleLinked();
    bool IsOnExecuteLinked() override;

    virtual void SetAutoCheck(bool value) {}
    virtual void SetCaption(const AnsiString& value) {}
    virtual void SetChecked(bool value) {}
    virtual void SetEnabled(bool value) {}
    virtual void SetGroupIndex(int value) {}
    virtual void SetHelpContext(int value) {}
    virtual void SetHint(const AnsiString& value) {}
    virtual void SetImageIndex(int value) {}
    virtual void SetShortCut(TShortCut value) {}
    virtual void SetVisible(bool value) {}

protected:
    // The linked action when it is a TCustomAction, else null.
    class TCustomAction* CustomAction_() const;
};

// ---- actions -------------------------------------------------------------------------

class TBasicAction : public TComponent
{
public:
    explicit TBasicAction(TComponent* owner);
    ~TBasicAction() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    TNotifyEvent OnExecute() const { return m_onExecute; }
    virtual void SetOnExecute(const TNotifyEvent& value);
    TNotifyEvent OnUpdate;

    // The client whose link started the present Execute (null from code).
    TComponent* ActionComponent() const noexcept { return m_actionComponent; }
    void SetActionComponent(TComponent* value);

    // OnExecute when set; true when it ran.
    virtual bool Execute();
    // OnUpdate when set; true when it ran.
    virtual bool Update();
    virtual bool HandlesTarget(TObject* target) { return false; }
    virtual void UpdateTarget(TObject* target) {}
    virtual void ExecuteTarget(TObject* target) {}

    void RegisterChanges(TBasicActionLink* link);
    void UnRegisterChanges(TBasicActionLink* link);
    int ClientCount_() const noexcept { return int(m_clients.size()); }
    TBasicActionLink* Client_(int index) const { return m_clients[std::size_t(index)]; }

protected:
    // Tells every link (OnChange of each).
    virtual void Change();
    void Notification(TComponent* component, TOperation operation) override;
    void Destroy() override;

private:
    friend class TBasicActionLink;
    std::vector<TBasicActionLink*> m_clients;
    TNotifyEvent m_onExecute;
    TComponent* m_actionComponent = nullptr;
    unsigned m_updateStep = 0; // the idle step that last updated the action
};

class TContainedAction : public TBasicAction
{
public:
    explicit TContainedAction(TComponent* owner);
    ~TContainedAction() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    TCustomActionList* ActionList() const noexcept { return m_actionList; }
    // Leaves the old list and joins the new one at its end.
    void SetActionList(TCustomActionList* value);
    // The place in the list (-1 without one); setting it moves the action.
    int Index() const;
    void SetIndex(int value);
    const AnsiString& Category() const noexcept { return m_category; }
    void SetCategory(const AnsiString& value);

    bool Execute() override;
    bool Update() override;

    // ---- the filer: an action is its list's child ----
    TComponent* GetParentComponent() override;
    bool HasParent() override { return true; }
    void SetParentComponent(TComponent* value) override;

protected:
    void ReadState(TReader* reader) override;
    void Destroy() override;

private:
    friend class TCustomActionList;
    TCustomActionList* m_actionList = nullptr;
    AnsiString m_category;
};

class TCustomAction : public TContainedAction
{
public:
    explicit TCustomAction(TComponent* owner);
    ~TCustomAction() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    const AnsiString& Caption() const noexcept { return m_caption; }
    void SetCaption(const AnsiString& value);
    bool Checked() const noexcept { return m_checked; }
    // Checking an action of a non-zero group unchecks the others of its list.
    void SetChecked(bool value);
    bool Enabled() const noexcept { return m_enabled; }
    void SetEnabled(bool value);
    bool Visible() const noexcept { return m_visible; }
    void SetVisible(bool value);
    const AnsiString& Hint() const noexcept { return m_hint; }
    void SetHint(const AnsiString& value);
    int HelpContext() const noexcept { return m_helpContext; }
    void SetHelpContext(int value);
    const AnsiString& HelpKeyword() const noexcept { return m_helpKeyword; }
    void SetHelpKeyword(const AnsiString& value) { m_helpKeyword = value; }
    THelpType HelpType() const noexcept { return m_helpType; }
    void SetHelpType(THelpType value) { m_helpType = value; }
    int ImageIndex() const noexcept { return m_imageIndex; }
    void SetImageIndex(int value);
    TShortCut ShortCut() const noexcept { return m_shortCut; }
    void SetShortCut(TShortCut value);
    // Short-cut texts ("F2", "Ctrl+Shift+S"), each also executing the action.
    TStrings* SecondaryShortCuts();
    void SetSecondaryShortCuts(TStrings* value);
    bool AutoCheck() const noexcept { return m_autoCheck; }
    void SetAutoCheck(bool value);
    int GroupIndex() const noexcept { return m_groupIndex; }
    void SetGroupIndex(int value);
    bool DisableIfNoHandler() const noexcept { return m_disableIfNoHandler; }
    void SetDisableIfNoHandler(bool value) { m_disableIfNoHandler = value; }

    // Nothing while the list is not asNormal; Update first; AutoCheck toggles Checked
    // (a checked action of a group stays checked); then, while enabled, the chain.
    bool Execute() override;
    // The action's ShortCut or one of its SecondaryShortCuts is `shortCut`.
    bool HasShortCut_(TShortCut shortCut);
    bool IsSecondaryShortCutsStored_() { return m_secondary && m_secondary->Count() > 0; }

protected:
    void Destroy() override;

private:
    AnsiString m_caption;
    AnsiString m_hint;
    AnsiString m_helpKeyword;
    TOwnedPtr<TStrings> m_secondary;
    int m_helpContext = 0;
    int m_imageIndex = -1;
    int m_groupIndex = 0;
    TShortCut m_shortCut = 0;
    THelpType m_helpType = htKeyword;
    bool m_checked = false;
    bool m_enabled = true;
    bool m_visible = true;
    bool m_autoCheck = false;
    bool m_disableIfNoHandler = false;
};

class TAction : public TCustomAction
{
public:
    explicit TAction(TComponent* owner);

    static TClass ClassInfo();
    TClass ClassType() const override;
};

// ---- action lists --------------------------------------------------------------------

class TCustomActionList : public TComponent
{
public:
    explicit TCustomActionList(TComponent* owner);
    ~TCustomActionList() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    int ActionCount() const noexcept { return int(m_actions.size()); }
    // EListError "List index out of bounds (%d)" outside 0 ... ActionCount - 1.
    TContainedAction* Actions(int index) const;
    TCustomImageList* Images() const noexcept { return m_images; }
    void SetImages(TCustomImageList* value);
    TActionListState State() const noexcept { return m_state; }
    // asSuspendedEnabled enables every TCustomAction of the list.
    void SetState(TActionListState value);

    TActionEvent OnExecute;
    TActionEvent OnUpdate;
    TNotifyEvent OnChange;
    TNotifyEvent OnStateChange;

    // The first action whose ShortCut or secondary short-cut is the key's runs; the
    // answer is Execute's (false for a disabled action, so the key goes on).
    virtual bool IsShortCut(TWMKey& message);
    // The list's OnExecute/OnUpdate; true when it handled the action.
    bool ExecuteAction(TBasicAction* action) override;
    bool UpdateAction(TBasicAction* action) override;

    void GetChildren(TGetChildProc proc, TComponent* root) override;

protected:
    void Notification(TComponent* component, TOperation operation) override;
    void SetChildOrder(TComponent* child, int order) override;
    // Destroys the actions (each leaves its owner's components and its clients' links).
    void Destroy() override;
    virtual void Change();

private:
    friend class TContainedAction;
    void AddAction_(TContainedAction* action);
    void RemoveAction_(TContainedAction* action);
    void ImageListChange_(TObject* sender);

    std::vector<TContainedAction*> m_actions;
    TCustomImageList* m_images = nullptr;
    TOwnedPtr<TChangeLink> m_imageLink;
    TActionListState m_state = asNormal;
};

class TActionList : public TCustomActionList
{
public:
    using TCustomActionList::TCustomActionList;

    static TClass ClassInfo();
    TClass ClassType() const override;
};

// ---- dispatch ------------------------------------------------------------------------

// The application's part of every TContainedAction's dispatch. `execute` tells which.
struct TActionDispatcher
{
    // In place of the application's OnActionExecute/OnActionUpdate and its
    // application-events components' when set; true when handled.
    std::function<bool(TBasicAction* action, bool execute)> ApplicationEvent;
    // The forms' part: the active form, then the main form when that is another.
    std::function<TCustomForm*()> ActiveForm;
    std::function<TCustomForm*()> MainForm;
};
TActionDispatcher& ActionDispatcher();

// The application's CM_ACTIONEXECUTE/CM_ACTIONUPDATE: the active form, then the main
// form, each sent the message (LParam the action; a Dispatch that answers 1 took it)
// and then, unanswered, walked by FormDispatchAction; then the DisableIfNoHandler
// rule. True when taken.
bool DispatchAction(bool execute, TBasicAction* action);
// A form's answer to CM_ACTIONEXECUTE/CM_ACTIONUPDATE: its active control, the form
// itself, then every visible control of its showing children in order, depth first,
// through ExecuteAction/UpdateAction. True when one took it.
bool FormDispatchAction(TCustomForm* form, TBasicAction* action, bool execute);

// One idle step's walk of clients, while it lives: an action met again is not updated
// again. Steps nest (the outer one counts).
class TActionUpdateStep
{
public:
    TActionUpdateStep();
    ~TActionUpdateStep();
    TActionUpdateStep(const TActionUpdateStep&) = delete;
    TActionUpdateStep& operator=(const TActionUpdateStep&) = delete;

private:
    bool m_outer;
};

// The idle step of one form (in a TActionUpdateStep of its own when none is open): InitiateAction of the
// form, of the visible top-level items of `menu` (its main menu, may be null) and of every visible control in
// it at any depth (an invisible control and what it holds are skipped).
void UpdateFormActions(TCustomForm* form, TMenu* menu);
// The application's idle step for actions: UpdateFormActions of every form whose
// window is visible and enabled, with its Menu. Registered as an idle hook when the
// first action is made.
void UpdateVisibleFormsActions();
namespace Private {
void RegisterActionIdleHook_();
} // namespace Private

// A form's short-cut after its OnShortCut and its main menu: the action lists it
// owns, then those its frames own, depth first.
bool FormActionListsShortCut(TCustomForm* form, TWMKey& message);

} // namespace Vcl
