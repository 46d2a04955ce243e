// Action lists, the dispatch of actions to the forms and their controls, the idle
// updates of a form and the lists' short-cuts.
#include "platform/vcl/vcl_actions.h"

#include "platform/vcl/vcl_application.h"
#include "platform/vcl/vcl_controls.h"
#include "platform/vcl/vcl_forms.h"
#include "platform/vcl/vcl_frame.h"
#include "platform/vcl/vcl_menus.h"
#include "platform/vcl/vcl_screen.h"
#include "vcl_resources.h"

#include <algorithm>

namespace Vcl {

namespace {

constexpr const char* kActionListStateNames[] = {"asNormal", "asSuspended", "asSuspendedEnabled"};

} // namespace

const TTypeInfo kTActionListStateTypeInfo = EnumType("TActionListState", kActionListStateNames);

// ---- TCustomActionList ---------------------------------------------------------------

TCustomActionList::TCustomActionList(TComponent* owner) : TComponent(owner)
{
    m_imageLink = CreateOwned<TChangeLink>();
    m_imageLink->OnChange = TNotifyEvent(this, &TCustomActionList::ImageListChange_);
}

TCustomActionList::~TCustomActionList() = default;

TClass TCustomActionList::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TCustomActionList", &TComponent::ClassInfo};
    return &kClass;
}

TClass TCustomActionList::ClassType() const
{
    return ClassInfo();
}

TContainedAction* TCustomActionList::Actions(int index) const
{
    if (index < 0 || index >= ActionCount())
        Private::ErrRes<EListError>(Private::IDS_LIST_INDEX_ERROR, index);
    return m_actions[std::size_t(index)];
}

void TCustomActionList::SetImages(TCustomImageList* value)
{
    if (m_images == value)
        return;
    SetImageListReference(m_images, value, m_imageLink.get(), this);
    Change();
}

void TCustomActionList::ImageListChange_(TObject* sender)
{
    if (sender == m_images)
        Change();
}

void TCustomActionList::SetState(TActionListState value)
{
    if (m_state == value)
        return;
    m_state = value;
    if (m_state == asSuspendedEnabled)
        for (TContainedAction* action : std::vector<TContainedAction*>(m_actions))
            if (auto* custom = dynamic_cast<TCustomAction*>(action))
                custom->SetEnabled(true);
    if (OnStateChange)
        OnStateChange(this);
}

bool TCustomActionList::IsShortCut(TWMKey& message)
{
    const TShortCut shortCut = Vcl::ShortCut(message.CharCode(), KeyDataToShiftState(message.KeyData()));
    if (shortCut == 0)
        return false;
    for (TContainedAction* action : std::vector<TContainedAction*>(m_actions)) {
        auto* custom = dynamic_cast<TCustomAction*>(action);
        if (custom && custom->HasShortCut_(shortCut))
            return custom->Execute();
    }
    return false;
}

bool TCustomActionList::ExecuteAction(TBasicAction* action)
{
    bool handled = false;
    if (OnExecute)
        OnExecute(action, handled);
    return handled;
}

bool TCustomActionList::UpdateAction(TBasicAction* action)
{
    bool handled = false;
    if (OnUpdate)
        OnUpdate(action, handled);
    return handled;
}

void TCustomActionList::GetChildren(TGetChildProc proc, TComponent* root)
{
    for (TContainedAction* action : m_actions)
        if (action->Owner() == root)
            proc(action);
}

void TCustomActionList::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation != opRemove)
        return;
    if (component == m_images)
        SetImages(nullptr);
    else if (auto* action = dynamic_cast<TContainedAction*>(component);
             action && action->m_actionList == this)
        RemoveAction_(action);
}

void TCustomActionList::SetChildOrder(TComponent* child, int order)
{
    if (auto* action = dynamic_cast<TContainedAction*>(child); action && action->m_actionList == this)
        action->SetIndex(order);
}

void TCustomActionList::Destroy()
{
    SetImages(nullptr);
    // Each action leaves the list as it goes.
    while (!m_actions.empty())
        m_actions.back()->Free();
    TComponent::Destroy();
}

void TCustomActionList::Change()
{
    if (OnChange)
        OnChange(this);
}

void TCustomActionList::AddAction_(TContainedAction* action)
{
    m_actions.push_back(action);
    action->m_actionList = this;
    // An action owned elsewhere tells the list when it goes.
    action->FreeNotification(this);
    Change();
}

void TCustomActionList::RemoveAction_(TContainedAction* action)
{
    const auto it = std::find(m_actions.begin(), m_actions.end(), action);
    if (it == m_actions.end())
        return;
    m_actions.erase(it);
    action->m_actionList = nullptr;
    action->RemoveFreeNotification(this);
    Change();
}

TClass TActionList::ClassInfo()
{
    static constexpr TPropInfo kProperties[] = {
        {"Images", &ClassTypeInfo<TCustomImageList>, Read<&TCustomActionList::Images>,
         Write<&TCustomActionList::SetImages>},
        {"State", &kTActionListStateTypeInfo, Read<&TCustomActionList::State>,
         Write<&TCustomActionList::SetState>, Vcl::Default(asNormal)},
        {"OnChange", &kTNotifyEventTypeInfo, Read<&TCustomActionList::OnChange>,
         Write<&TCustomActionList::OnChange>},
        {"OnExecute", &kTActionEventTypeInfo, Read<&TCustomActionList::OnExecute>,
         Write<&TCustomActionList::OnExecute>},
        {"OnStateChange", &kTNotifyEventTypeInfo, Read<&TCustomActionList::OnStateChange>,
         Write<&TCustomActionList::OnStateChange>},
        {"OnUpdate", &kTActionEventTypeInfo, Read<&TCustomActionList::OnUpdate>,
         Write<&TCustomActionList::OnUpdate>},
    };
    static constexpr TClassInfo kClass = {
        "TActionList", &TCustomActionList::ClassInfo, &ComponentFactory<TActionList>, nullptr, {},
        kProperties};
    return &kClass;
}

TClass TActionList::ClassType() const
{
    return ClassInfo();
}

// ---- dispatch ------------------------------------------------------------------------

namespace {

bool OfferTo(TComponent* target, TBasicAction* action, bool execute)
{
    return execute ? target->ExecuteAction(action) : target->UpdateAction(action);
}

// Every visible control of `parent`, in order, each before what it holds; only the
// children of showing windowed controls are walked.
bool OfferToChildren(TWinControl* parent, TBasicAction* action, bool execute)
{
    for (TControl* control : std::vector<TControl*>(parent->GraphicChildren_()))
        if (control->Visible() && OfferTo(control, action, execute))
            return true;
    for (TControl* control : std::vector<TControl*>(parent->WindowedChildren_())) {
        if (!control->Visible())
            continue;
        if (OfferTo(control, action, execute))
            return true;
        if (auto* win = static_cast<TWinControl*>(control);
            win->Showing() && OfferToChildren(win, action, execute))
            return true;
    }
    return false;
}

} // namespace

bool FormDispatchAction(TCustomForm* form, TBasicAction* action, bool execute)
{
    if (!form)
        return false;
    if (TWinControl* active = form->ActiveControl(); active && OfferTo(active, action, execute))
        return true;
    if (OfferTo(form, action, execute))
        return true;
    return form->Showing() && OfferToChildren(form, action, execute);
}

namespace {

// CM_ACTIONEXECUTE/CM_ACTIONUPDATE through the form's Dispatch first, so that a form
// class's own handler sees it; answered 1 it was taken, else the form's walk runs.
bool AskForm(TCustomForm* form, TBasicAction* action, bool execute)
{
    if (!form)
        return false;
    const UINT msg = execute ? CM_ACTIONEXECUTE : CM_ACTIONUPDATE;
    if (form->Perform(msg, 0, reinterpret_cast<LPARAM>(action)) == 1)
        return true;
    return FormDispatchAction(form, action, execute);
}

} // namespace

bool DispatchAction(bool execute, TBasicAction* action)
{
    TActionDispatcher& app = ActionDispatcher();
    TCustomForm* active = app.ActiveForm ? app.ActiveForm() : Screen->ActiveCustomForm();
    TCustomForm* main = app.MainForm ? app.MainForm() : Application->MainForm();
    if (AskForm(active, action, execute))
        return true;
    if (main && main != active && AskForm(main, action, execute))
        return true;
    if (auto* custom = dynamic_cast<TCustomAction*>(action))
        if (custom->Enabled() && custom->DisableIfNoHandler())
            custom->SetEnabled(bool(custom->OnExecute()));
    return false;
}

namespace {

// A handler may add or remove controls: the walk goes on over what was there, each
// child looked up again by index so that none removed meanwhile is touched.
void InitiateChildren(TWinControl* parent)
{
    const auto& graphic = parent->GraphicChildren_();
    for (std::size_t i = 0; i < graphic.size(); ++i)
        if (graphic[i]->Visible())
            graphic[i]->InitiateAction();
    const auto& windowed = parent->WindowedChildren_();
    for (std::size_t i = 0; i < windowed.size(); ++i) {
        auto* win = static_cast<TWinControl*>(windowed[i]);
        if (!win->Visible())
            continue;
        win->InitiateAction();
        if (i < windowed.size() && windowed[i] == win)
            InitiateChildren(win);
    }
}

bool ListsShortCut(TComponent* owner, TWMKey& message)
{
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        TComponent* component = owner->Components(i);
        if (auto* list = dynamic_cast<TCustomActionList*>(component)) {
            if (list->IsShortCut(message))
                return true;
        } else if (auto* frame = dynamic_cast<TCustomFrame*>(component)) {
            if (ListsShortCut(frame, message))
                return true;
        }
    }
    return false;
}

} // namespace

void UpdateFormActions(TCustomForm* form, TMenu* menu)
{
    const TActionUpdateStep step;
    form->InitiateAction();
    if (menu)
        for (int i = 0; i < menu->Items()->Count(); ++i)
            if (TMenuItem* item = menu->Items()->Items(i); item->Visible())
                item->InitiateAction();
    InitiateChildren(form);
}

bool FormActionListsShortCut(TCustomForm* form, TWMKey& message)
{
    return ListsShortCut(form, message);
}

void UpdateVisibleFormsActions()
{
    std::vector<TCustomForm*> forms;
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
        forms.push_back(Screen->CustomForms(i));
    for (TCustomForm* form : forms) {
        // A handler may free another form: only forms still listed are walked.
        bool listed = false;
        for (int i = 0; i < Screen->CustomFormCount() && !listed; ++i)
            listed = Screen->CustomForms(i) == form;
        if (listed && form->HandleAllocated() && platform::IsWindowVisible(form->Handle()) &&
            platform::IsWindowEnabled(form->Handle()))
            UpdateFormActions(form, form->Menu());
    }
}

void Private::RegisterActionIdleHook_()
{
    static const int hook = RegisterIdleHook(&UpdateVisibleFormsActions);
    (void)hook;
}

} // namespace Vcl
