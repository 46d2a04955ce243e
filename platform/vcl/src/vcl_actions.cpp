// The actions and their links: values handed to the clients, the execute and update
// chains, AutoCheck and groups, DisableIfNoHandler.
#include "platform/vcl/vcl_actions.h"

#include "platform/vcl/vcl_application.h"
#include "platform/vcl/vcl_menus.h"
#include "platform/vcl/vcl_reader.h"
#include "vcl_idlewalk.h"
#include "vcl_resources.h"

#include <algorithm>

namespace Vcl {

namespace {
// Constant-initialised (std::function's default constructor is constexpr) and beside
// the update chain that looks at it for every action of every idle step.
TActionDispatcher g_dispatcher;
} // namespace

// DispatchAction and ApplicationTakes look at this one shared object on every call, so a hook set
// through the returned reference works from the next dispatch on.
TActionDispatcher& ActionDispatcher()
{
    return g_dispatcher;
}

namespace {

// Every link of the action that is a TActionLink gets `f`.
template <class F>
void ForEachActionLink(TBasicAction* action, F f)
{
    // The client count is read again on each pass, so a link that unregisters during the call
    // cannot leave the index past the end. Links that are not TActionLinks are skipped by the
    // cast.
    for (int i = 0; i < action->ClientCount_(); ++i)
        if (auto* link = dynamic_cast<TActionLink*>(action->Client_(i)))
            f(link);
}

// The application's turn: the seam when a test set it, else the application's own.
bool ApplicationTakes(TBasicAction* action, bool execute)
{
    // When ApplicationEvent is set, its answer is final: the application object is not asked, even
    // after false.
    TActionDispatcher& app = ActionDispatcher();
    if (app.ApplicationEvent)
        return app.ApplicationEvent(action, execute);
    // The application object is never freed, so one lookup serves every call.
    static TApplication* const application = Application.operator->();
    return application->ActionEvent_(action, execute);
}

} // namespace

const TTypeInfo kTActionEventTypeInfo = MethodType<TActionEvent>("TActionEvent");

// ---- TComponent's part ---------------------------------------------------------------

bool TComponent::ExecuteAction(TBasicAction* action)
{
    // The action decides whether this component suits it. True means taken, whatever ExecuteTarget
    // then did, and it ends the search through the form and its controls.
    if (!action->HandlesTarget(this))
        return false;
    action->ExecuteTarget(this);
    return true;
}

bool TComponent::UpdateAction(TBasicAction* action)
{
    // Taking the update also keeps DispatchAction from reaching its last step, which sets Enabled
    // by whether OnExecute is assigned.
    if (!action->HandlesTarget(this))
        return false;
    action->UpdateTarget(this);
    return true;
}

// ---- links ---------------------------------------------------------------------------

TClass TBasicActionLink::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TBasicActionLink", &TObject::ClassInfo};
    return &kClass;
}

TClass TBasicActionLink::ClassType() const
{
    return ClassInfo();
}

void TBasicActionLink::SetAction(TBasicAction* value)
{
    if (m_action == value)
        return;
    // UnRegisterChanges clears m_action when it finds this link, so the old action must be left
    // before the new one is stored.
    if (m_action)
        m_action->UnRegisterChanges(this);
    m_action = value;
    // The kept idle lists record a control by its link's action, or leave it out when there is
    // none. A switch in either direction, to null included, has to make them stale.
    Private::IdleWalkChanged_();
    if (m_action)
        m_action->RegisterChanges(this);
}

bool TBasicActionLink::Execute(TComponent* component)
{
    if (!m_action)
        return false;
    // Lets the handlers see which component started the action. SetActionComponent also asks for a
    // free notification, so the pointer is cleared if that component goes while the action runs.
    m_action->SetActionComponent(component);
    // The client may go while its action runs (a handler closing the form).
    TBasicAction* action = m_action;
    try {
        // From here on the local pointer is used and no member of the link, which may be gone with
        // its client.
        const bool done = action->Execute();
        action->SetActionComponent(nullptr);
        return done;
    } catch (...) {
        // A throwing handler must not leave its component recorded for the next execution.
        action->SetActionComponent(nullptr);
        throw;
    }
}

namespace {

unsigned g_updateStep = 0; // 0: no step open
unsigned g_stepCount = 0;

} // namespace

// Steps may nest, as when a handler runs another one. The outermost opens a number and the inner
// ones share it, so an action already updated in the outer step is not updated again in the inner
// one.
TActionUpdateStep::TActionUpdateStep() : m_outer(g_updateStep == 0)
{
    // 0 is kept for "no step open". When the counter wraps from the largest unsigned value to 0,
    // it is advanced once more and the step gets number 1.
    if (m_outer)
        g_updateStep = ++g_stepCount == 0 ? ++g_stepCount : g_stepCount;
}

TActionUpdateStep::~TActionUpdateStep()
{
    // An inner step leaves the number standing, otherwise the rest of the outer step would update
    // its actions once per client.
    if (m_outer)
        g_updateStep = 0;
}

bool TBasicActionLink::Update()
{
    return m_action && UpdateInStep_(m_action);
}

// Shared by Update and the walk over a kept idle list. With three clients of one action in step 7,
// the first call stamps the action with 7 and updates it; the other two find 7 and return false.
// Outside a step each call updates.
bool TBasicActionLink::UpdateInStep_(TBasicAction* action)
{
    if (g_updateStep != 0) {
        if (action->m_updateStep == g_updateStep)
            return false;
        // Stamped before the update, so that a handler which leads back here for the same action
        // gets false instead of recursing.
        action->m_updateStep = g_updateStep;
    }
    return action->Update();
}

// The handler receives the action as its sender, not the link.
void TBasicActionLink::Change()
{
    if (OnChange)
        OnChange(m_action);
}

void TBasicActionLink::Destroy()
{
    // The action holds plain pointers to its links, so this one must leave the client list before
    // it is destroyed.
    if (m_action)
        m_action->UnRegisterChanges(this);
    // UnRegisterChanges leaves a link it does not find untouched; this clears the pointer in that
    // case too.
    m_action = nullptr;
    TObject::Destroy();
}

TClass TActionLink::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TActionLink", &TBasicActionLink::ClassInfo};
    return &kClass;
}

TClass TActionLink::ClassType() const
{
    return ClassInfo();
}

// Null both without an action and with one that is not a TCustomAction.
TCustomAction* TActionLink::CustomAction_() const
{
    return dynamic_cast<TCustomAction*>(Action());
}

// This and the queries below give the same answer: linked as soon as the action is a
// TCustomAction. Whether the client's own value still equals the action's is not looked at here.
bool TActionLink::IsCaptionLinked()
{
    return CustomAction_() != nullptr;
}
bool TActionLink::IsCheckedLinked()
{
    return CustomAction_() != nullptr;
}
bool TActionLink::IsEnabledLinked()
{
    return CustomAction_() != nullptr;
}
bool TActionLink::IsHelpContextLinked()
{
    return CustomAction_() != nullptr;
}
bool TActionLink::IsHintLinked()
{
    return CustomAction_() != nullptr;
}
bool TActionLink::IsImageIndexLinked()
{
    return CustomAction_() != nullptr;
}
bool TActionLink::IsShortCutLinked()
{
    return CustomAction_() != nullptr;
}
bool TActionLink::IsVisibleLinked()
{
    return CustomAction_() != nullptr;
}
bool TActionLink::IsOnExecuteLinked()
{
    return CustomAction_() != nullptr;
}

// ---- TBasicAction --------------------------------------------------------------------

TBasicAction::TBasicAction(TComponent* owner) : TComponent(owner)
{
    // Actions without a client are not updated at idle, and clients need an action.
    Private::RegisterActionIdleHook_();
}

TBasicAction::~TBasicAction() = default;

TClass TBasicAction::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TBasicAction", &TComponent::ClassInfo};
    return &kClass;
}

TClass TBasicAction::ClassType() const
{
    return ClassInfo();
}

void TBasicAction::SetOnExecute(const TNotifyEvent& value)
{
    if (m_onExecute == value)
        return;
    // The links are told before the new handler is stored, so during these calls the action still
    // answers with its old one and a link can compare its client against it. The vector is copied
    // because a client may register or leave meanwhile.
    for (TBasicActionLink* link : std::vector<TBasicActionLink*>(m_clients))
        link->SetOnExecute(value);
    m_onExecute = value;
    Change();
}

void TBasicAction::SetActionComponent(TComponent* value)
{
    if (m_actionComponent == value)
        return;
    // Each FreeNotification is paired with a removal here when the component changes, so the
    // action hears about its present component and not about earlier ones.
    if (m_actionComponent)
        m_actionComponent->RemoveFreeNotification(this);
    m_actionComponent = value;
    if (m_actionComponent)
        m_actionComponent->FreeNotification(this);
}

bool TBasicAction::Execute()
{
    // The result tells whether a handler is assigned, not what it did. False lets
    // TContainedAction::Execute go on to the forms.
    if (!m_onExecute)
        return false;
    m_onExecute(this);
    return true;
}

bool TBasicAction::Update()
{
    // An assigned OnUpdate ends the update chain even if it changes nothing, so such an action
    // does not reach the automatic disabling in DispatchAction.
    if (!OnUpdate)
        return false;
    OnUpdate(this);
    return true;
}

void TBasicAction::RegisterChanges(TBasicActionLink* link)
{
    link->m_action = this;
    Private::IdleWalkChanged_();
    // Registering a link twice keeps one entry, so it is told of a change once.
    if (std::find(m_clients.begin(), m_clients.end(), link) == m_clients.end())
        m_clients.push_back(link);
}

void TBasicAction::UnRegisterChanges(TBasicActionLink* link)
{
    const auto it = std::find(m_clients.begin(), m_clients.end(), link);
    // A link that is not registered here keeps its m_action, which may point to another action.
    if (it == m_clients.end())
        return;
    m_clients.erase(it);
    link->m_action = nullptr;
    Private::IdleWalkChanged_();
}

void TBasicAction::Change()
{
    // The setters call this after storing their value, so an OnChange handler reads the new one.
    // Copied because handlers may register or remove links.
    for (TBasicActionLink* link : std::vector<TBasicActionLink*>(m_clients))
        link->Change();
}

void TBasicAction::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == m_actionComponent)
        m_actionComponent = nullptr;
}

void TBasicAction::Destroy()
{
    // The clients hear Notification(this, opRemove) from TComponent's part and clear
    // their Action; a link still registered then is one without a component client.
    TComponent::Destroy();
    // These links would otherwise keep a pointer to a freed action.
    for (TBasicActionLink* link : m_clients)
        link->m_action = nullptr;
    m_clients.clear();
    // A kept idle list may hold this action's address and update it without going through a
    // control; counting the change stops that list from being used again.
    Private::IdleWalkChanged_();
}

// ---- TContainedAction ----------------------------------------------------------------

TContainedAction::TContainedAction(TComponent* owner) : TBasicAction(owner) {}

TContainedAction::~TContainedAction() = default;

TClass TContainedAction::ClassInfo()
{
    static constexpr TPropInfo kProperties[] = {
        {"Category", &kAnsiStringTypeInfo, Read<&TContainedAction::Category>,
         Write<&TContainedAction::SetCategory>},
    };
    static constexpr TClassInfo kClass = {"TContainedAction", &TBasicAction::ClassInfo, nullptr, nullptr, {},
                                          kProperties};
    return &kClass;
}

TClass TContainedAction::ClassType() const
{
    return ClassInfo();
}

// RemoveAction_ clears m_actionList and AddAction_ sets it, and both lists report a change. The
// action goes to the end of the new list; null just takes it out of the old one.
void TContainedAction::SetActionList(TCustomActionList* value)
{
    if (m_actionList == value)
        return;
    if (m_actionList)
        m_actionList->RemoveAction_(this);
    if (value)
        value->AddAction_(this);
}

// Searched for on each call, since the position shifts when other actions are moved or removed.
int TContainedAction::Index() const
{
    if (!m_actionList)
        return -1;
    const auto& actions = m_actionList->m_actions;
    return int(std::find(actions.begin(), actions.end(), this) - actions.begin());
}

void TContainedAction::SetIndex(int value)
{
    if (!m_actionList)
        return;
    auto& actions = m_actionList->m_actions;
    const int count = int(actions.size());
    // The action itself is in the list, so count is at least 1 and the bounds are valid.
    value = std::clamp(value, 0, count - 1);
    const int current = Index();
    if (current == value)
        return;
    // The value is the position after the move. With A, B, C and A sent to 7, the value is clamped
    // to 2; erasing leaves B, C and inserting at 2 gives B, C, A.
    actions.erase(actions.begin() + current);
    actions.insert(actions.begin() + value, this);
    m_actionList->Change();
}

void TContainedAction::SetCategory(const AnsiString& value)
{
    if (m_category == value)
        return;
    m_category = value;
    // A category concerns the list alone, so the action's links are not told.
    if (m_actionList)
        m_actionList->Change();
}

// The first taker ends the chain: the list's OnExecute, the application, the action's own
// OnExecute, then the active and main forms. The action's own handler therefore does not run when
// the list or the application has taken it.
bool TContainedAction::Execute()
{
    if (m_actionList && m_actionList->ExecuteAction(this))
        return true;
    if (ApplicationTakes(this, true))
        return true;
    // The qualified call runs the base version; an unqualified one would enter the virtual chain
    // again.
    if (TBasicAction::Execute())
        return true;
    return DispatchAction(true, this);
}

bool TContainedAction::Update()
{
    // In both suspended states the idle updates leave the action as it is, including its Enabled.
    if (m_actionList && m_actionList->State() != asNormal)
        return false;
    if (m_actionList && m_actionList->UpdateAction(this))
        return true;
    if (ApplicationTakes(this, false))
        return true;
    if (TBasicAction::Update())
        return true;
    // If no form takes the update either, an enabled TCustomAction with DisableIfNoHandler is
    // disabled there when it has no OnExecute.
    return DispatchAction(false, this);
}

TComponent* TContainedAction::GetParentComponent()
{
    return m_actionList;
}

void TContainedAction::SetParentComponent(TComponent* value)
{
    // A parent of another kind, or null, leaves the action in its present list.
    if (auto* list = dynamic_cast<TCustomActionList*>(value))
        SetActionList(list);
}

void TContainedAction::ReadState(TReader* reader)
{
    TBasicAction::ReadState(reader);
    if (auto* list = dynamic_cast<TCustomActionList*>(reader->Parent()))
        SetActionList(list);
}

void TContainedAction::Destroy()
{
    // Leaving the list first keeps it from holding a dead pointer. The list's own Destroy also
    // relies on this: it frees its last action until none is left.
    SetActionList(nullptr);
    TBasicAction::Destroy();
}

// ---- TCustomAction -------------------------------------------------------------------

TCustomAction::TCustomAction(TComponent* owner) : TContainedAction(owner) {}

TCustomAction::~TCustomAction() = default;

TClass TCustomAction::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TCustomAction", &TContainedAction::ClassInfo};
    return &kClass;
}

TClass TCustomAction::ClassType() const
{
    return ClassInfo();
}

void TCustomAction::SetCaption(const AnsiString& value)
{
    if (m_caption == value)
        return;
    // The setters below share this order: links first, while the action still answers with the old
    // value, then the field, then Change for those who read the new value.
    ForEachActionLink(this, [&](TActionLink* link) { link->SetCaption(value); });
    m_caption = value;
    Change();
}

void TCustomAction::SetChecked(bool value)
{
    if (m_checked == value)
        return;
    ForEachActionLink(this, [&](TActionLink* link) { link->SetChecked(value); });
    m_checked = value;
    // Checking an action unchecks the others of its group in the same list; group 0 means no
    // group. If A and B are in group 2 and A is checked, checking B calls SetChecked(false) on A,
    // which goes no further because its value is false. B's own Change comes last, when the others
    // have been handled.
    if (value && m_groupIndex > 0 && ActionList())
        for (int i = 0; i < ActionList()->ActionCount(); ++i) {
            auto* other = dynamic_cast<TCustomAction*>(ActionList()->Actions(i));
            if (other && other != this && other->m_groupIndex == m_groupIndex)
                other->SetChecked(false);
        }
    Change();
}

void TCustomAction::SetEnabled(bool value)
{
    if (m_enabled == value)
        return;
    // A suspended-enabled list keeps every action enabled.
    if (ActionList() && ActionList()->State() == asSuspendedEnabled)
        value = true;
    // Compared again because the value may have been turned round: disabling an enabled action in
    // such a list becomes true here, equals m_enabled and ends without telling the links.
    if (m_enabled == value)
        return;
    ForEachActionLink(this, [&](TActionLink* link) { link->SetEnabled(value); });
    m_enabled = value;
    Change();
}

void TCustomAction::SetVisible(bool value)
{
    if (m_visible == value)
        return;
    ForEachActionLink(this, [&](TActionLink* link) { link->SetVisible(value); });
    m_visible = value;
    Change();
}

void TCustomAction::SetHint(const AnsiString& value)
{
    if (m_hint == value)
        return;
    ForEachActionLink(this, [&](TActionLink* link) { link->SetHint(value); });
    m_hint = value;
    Change();
}

void TCustomAction::SetHelpContext(int value)
{
    if (m_helpContext == value)
        return;
    ForEachActionLink(this, [&](TActionLink* link) { link->SetHelpContext(value); });
    m_helpContext = value;
    Change();
}

void TCustomAction::SetImageIndex(int value)
{
    if (m_imageIndex == value)
        return;
    ForEachActionLink(this, [&](TActionLink* link) { link->SetImageIndex(value); });
    m_imageIndex = value;
    Change();
}

void TCustomAction::SetShortCut(TShortCut value)
{
    if (m_shortCut == value)
        return;
    ForEachActionLink(this, [&](TActionLink* link) { link->SetShortCut(value); });
    m_shortCut = value;
    Change();
}

TStrings* TCustomAction::SecondaryShortCuts()
{
    // Created at the first request, so merely reading the property makes an empty list. Code that
    // only wants to look tests m_secondary instead, as HasShortCut_ does.
    if (!m_secondary)
        m_secondary = CreateOwned<TStringList>();
    return m_secondary.get();
}

void TCustomAction::SetSecondaryShortCuts(TStrings* value)
{
    // The strings are copied and the caller keeps its own list. Null empties an existing list
    // without creating one.
    if (value)
        SecondaryShortCuts()->Assign(value);
    else if (m_secondary)
        m_secondary->Clear();
}

void TCustomAction::SetAutoCheck(bool value)
{
    if (m_autoCheck == value)
        return;
    ForEachActionLink(this, [&](TActionLink* link) { link->SetAutoCheck(value); });
    m_autoCheck = value;
    Change();
}

void TCustomAction::SetGroupIndex(int value)
{
    if (m_groupIndex == value)
        return;
    ForEachActionLink(this, [&](TActionLink* link) { link->SetGroupIndex(value); });
    m_groupIndex = value;
    Change();
}

bool TCustomAction::HasShortCut_(TShortCut shortCut)
{
    // 0 stands for no short-cut and would otherwise match an action whose ShortCut is unset.
    if (shortCut == 0)
        return false;
    if (m_shortCut == shortCut)
        return true;
    // The texts are converted on each call, so edits made directly in the list count at the next
    // key without any notification.
    if (m_secondary)
        for (int i = 0; i < m_secondary->Count(); ++i)
            if (TextToShortCut(m_secondary->Strings(i)) == shortCut)
                return true;
    return false;
}

bool TCustomAction::Execute()
{
    if (ActionList() && ActionList()->State() != asNormal)
        return false;
    // Runs first so that an update handler can settle Enabled and Checked for this execution. It
    // is called directly, past the once-per-step check of the links, so an earlier idle update
    // does not suppress it.
    Update();
    // Outside a group the check toggles. In group 3, an unchecked action becomes checked, but a
    // checked one stays so, since executing it again must not leave the group without a choice.
    // The change comes before the handlers, which see the new state.
    if (m_autoCheck && m_enabled && !(m_checked && m_groupIndex > 0))
        SetChecked(!m_checked);
    // Read after the update and the check change, as handlers of either may have disabled the
    // action.
    return m_enabled && TContainedAction::Execute();
}

void TCustomAction::Destroy()
{
    TContainedAction::Destroy();
}

// ---- TAction -------------------------------------------------------------------------

TAction::TAction(TComponent* owner) : TCustomAction(owner)
{
    // Agrees with the default declared for the property below. A value equal to its default is
    // normally not written to a form, so a differing start value would come back after loading.
    SetDisableIfNoHandler(true);
}

TClass TAction::ClassInfo()
{
    // Each declared default has to match the value a new action starts with. SecondaryShortCuts
    // has none and asks a separate function whether to store it. OnExecute goes through its setter
    // because the clients take the handler over, while OnUpdate is written straight to the action.
    static constexpr TPropInfo kProperties[] = {
        {"AutoCheck", &kBooleanTypeInfo, Read<&TCustomAction::AutoCheck>, Write<&TCustomAction::SetAutoCheck>,
         Vcl::Default(false)},
        {"Caption", &kAnsiStringTypeInfo, Read<&TCustomAction::Caption>, Write<&TCustomAction::SetCaption>},
        {"Checked", &kBooleanTypeInfo, Read<&TCustomAction::Checked>, Write<&TCustomAction::SetChecked>,
         Vcl::Default(false)},
        {"DisableIfNoHandler", &kBooleanTypeInfo, Read<&TCustomAction::DisableIfNoHandler>,
         Write<&TCustomAction::SetDisableIfNoHandler>, Vcl::Default(true)},
        {"Enabled", &kBooleanTypeInfo, Read<&TCustomAction::Enabled>, Write<&TCustomAction::SetEnabled>,
         Vcl::Default(true)},
        {"GroupIndex", &kIntegerTypeInfo, Read<&TCustomAction::GroupIndex>,
         Write<&TCustomAction::SetGroupIndex>, Vcl::Default(0)},
        {"HelpContext", &kIntegerTypeInfo, Read<&TCustomAction::HelpContext>,
         Write<&TCustomAction::SetHelpContext>, Vcl::Default(0)},
        {"HelpKeyword", &kAnsiStringTypeInfo, Read<&TCustomAction::HelpKeyword>,
         Write<&TCustomAction::SetHelpKeyword>},
        {"HelpType", &kTHelpTypeTypeInfo, Read<&TCustomAction::HelpType>, Write<&TCustomAction::SetHelpType>,
         Vcl::Default(htKeyword)},
        {"Hint", &kAnsiStringTypeInfo, Read<&TCustomAction::Hint>, Write<&TCustomAction::SetHint>},
        {"ImageIndex", &kIntegerTypeInfo, Read<&TCustomAction::ImageIndex>,
         Write<&TCustomAction::SetImageIndex>, Vcl::Default(-1)},
        {"SecondaryShortCuts", &ClassTypeInfo<TStrings>, Read<&TCustomAction::SecondaryShortCuts>,
         Write<&TCustomAction::SetSecondaryShortCuts>, NoDefault,
         StoredBy<&TCustomAction::IsSecondaryShortCutsStored_>},
        {"ShortCut", &kTShortCutTypeInfo, Read<&TCustomAction::ShortCut>, Write<&TCustomAction::SetShortCut>,
         Vcl::Default(TShortCut(0))},
        {"Visible", &kBooleanTypeInfo, Read<&TCustomAction::Visible>, Write<&TCustomAction::SetVisible>,
         Vcl::Default(true)},
        {"OnExecute", &kTNotifyEventTypeInfo, Read<&TBasicAction::OnExecute>,
         Write<&TBasicAction::SetOnExecute>},
        {"OnUpdate", &kTNotifyEventTypeInfo, Read<&TBasicAction::OnUpdate>, Write<&TBasicAction::OnUpdate>},
    };
    static constexpr TClassInfo kClass = {
        "TAction", &TCustomAction::ClassInfo, &ComponentFactory<TAction>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TAction::ClassType() const
{
    return ClassInfo();
}

} // namespace Vcl
