// Action lists, the dispatch of actions to the forms and their controls, the idle
// updates of a form and the lists' short-cuts.
#include "platform/vcl/vcl_actions.h"

#include "platform/vcl/vcl_actionlinks.h"
#include "platform/vcl/vcl_application.h"
#include "platform/vcl/vcl_controls.h"
#include "platform/vcl/vcl_forms.h"
#include "platform/vcl/vcl_frame.h"
#include "platform/vcl/vcl_menus.h"
#include "platform/vcl/vcl_screen.h"
#include "vcl_idlewalk.h"
#include "vcl_resources.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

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

std::uint64_t Private::g_idleWalkGeneration = 0;

namespace {

// ---- the idle walk of a form's controls ----------------------------------------------
//
// The walk calls InitiateAction of every visible control at any depth: a windowed
// control's graphic children first, then its windowed ones, each before what it holds;
// an invisible control and what it holds are passed over. A handler may add, remove,
// hide or move controls: the walk goes on over the tree as it is then, by position
// (each child looked up again by its index, so that none removed meanwhile is
// touched), and descends into a windowed control only while it still stands where it
// was called.
//
// Most controls have nothing to do at idle, and a form's tree rarely changes between
// steps, so each form keeps the list of the controls that have (TFormIdleList) and walks
// that while no change has been counted since it was made (IdleWalkChanged_). A
// control whose class and link class keep the library's InitiateAction and Update
// stands in it as its action alone, updated directly; a second client of an action
// already in the list is left out, the step updating an action once. Every entry keeps
// its place in the tree, so that a change made by a call goes on from that place with
// the walk over the tree itself, exactly as if no list had been kept.

// One level of the walk: the next child of `parent` to look at.
struct TWalkFrame
{
    TWinControl* parent;
    std::size_t index;
    bool windowed; // in the windowed children (the graphic ones are done)
};

struct TIdleEntry
{
    TControl* control;
    TBasicAction* action; // set: update it directly in place of control->InitiateAction()
    std::uint32_t frame;  // the walk's levels at the call: frames[frame, frame + depth)
    std::uint32_t depth;
    bool windowed;
};

struct TFormIdleList
{
    TCustomForm* form = nullptr;
    std::uint64_t generation = 0;
    bool valid = false;
    int walking = 0; // walks under way (a handler may run another step)
    std::vector<TIdleEntry> entries;
    std::vector<TWalkFrame> frames;
};

// Per application; a form's list is found by its address, safe since a form's
// destruction removes its controls, which is counted.
std::vector<std::unique_ptr<TFormIdleList>>& IdleLists()
{
    static std::vector<std::unique_ptr<TFormIdleList>> lists;
    return lists;
}

// True when the class of `control` keeps the library's InitiateAction, and of `link`
// its Update. g++ names the function a virtual call would reach through its bound
// member-function pointer extension; with other compilers every control is called.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
bool KeepsLibraryInitiate(TControl* control)
{
    using Initiate = void (*)(TControl*);
    return Initiate(control->*(&TControl::InitiateAction)) == Initiate(&TControl::InitiateAction);
}
bool KeepsLibraryUpdate(TBasicActionLink* link)
{
    using Update = bool (*)(TBasicActionLink*);
    return Update(link->*(&TBasicActionLink::Update)) == Update(&TBasicActionLink::Update);
}
#pragma GCC diagnostic pop
#else
bool KeepsLibraryInitiate(TControl*)
{
    return false;
}
bool KeepsLibraryUpdate(TBasicActionLink*)
{
    return false;
}
#endif

// Before `control`'s call: what the list keeps of it. Nothing when the call does
// nothing, or only updates an action updated directly before it (`direct`).
void Record(TFormIdleList& list, std::unordered_set<TBasicAction*>& direct, TControl* control, bool windowed,
            const std::vector<TWalkFrame>& stack)
{
    TBasicAction* action = nullptr;
    if (KeepsLibraryInitiate(control)) {
        TBasicActionLink* link = control->ActionLink();
        if (!link || !link->Action())
            return;
        if (KeepsLibraryUpdate(link)) {
            action = link->Action();
            if (!direct.insert(action).second)
                return;
        }
    }
    list.entries.push_back(
        {control, action, std::uint32_t(list.frames.size()), std::uint32_t(stack.size()), windowed});
    list.frames.insert(list.frames.end(), stack.begin(), stack.end());
}

// After `control`'s call, made at the top level of `stack`: into its children while
// it still stands where it was.
void Descend(std::vector<TWalkFrame>& stack, TControl* control, bool windowed)
{
    if (!windowed)
        return;
    const TWalkFrame& top = stack.back();
    const auto& children = top.parent->WindowedChildren_();
    const std::size_t i = top.index - 1;
    if (i < children.size() && children[i] == control)
        stack.push_back({static_cast<TWinControl*>(control), 0, false});
}

// The walk over the tree from `stack` on; with `list`, what it meets is recorded.
void WalkTree(std::vector<TWalkFrame>& stack, TFormIdleList* list)
{
    std::unordered_set<TBasicAction*> direct;
    while (!stack.empty()) {
        TWalkFrame& top = stack.back();
        const auto& children =
            top.windowed ? top.parent->WindowedChildren_() : top.parent->GraphicChildren_();
        if (top.index >= children.size()) {
            if (top.windowed)
                stack.pop_back();
            else
                top = {top.parent, 0, true};
            continue;
        }
        TControl* control = children[top.index++];
        if (!control->Visible())
            continue;
        const bool windowed = top.windowed;
        if (list)
            Record(*list, direct, control, windowed, stack);
        control->InitiateAction();
        Descend(stack, control, windowed);
    }
}

// The walk over the kept list; a change counted by a call goes on from that call's
// place over the tree. The list stays as it is while it is walked (see `walking`).
void WalkList(const TFormIdleList& list)
{
    for (const TIdleEntry& entry : list.entries) {
        if (entry.action)
            TBasicActionLink::UpdateInStep_(entry.action);
        else
            entry.control->InitiateAction();
        if (Private::g_idleWalkGeneration != list.generation) {
            std::vector<TWalkFrame> stack(list.frames.begin() + entry.frame,
                                          list.frames.begin() + entry.frame + entry.depth);
            Descend(stack, entry.control, entry.windowed);
            WalkTree(stack, nullptr);
            return;
        }
    }
}

TFormIdleList& IdleListOf(TCustomForm* form)
{
    auto& lists = IdleLists();
    for (auto& list : lists)
        if (list->form == form)
            return *list;
    // Lists made before a change are dropped here, those of forms gone among them.
    std::erase_if(lists, [](const std::unique_ptr<TFormIdleList>& list) {
        return list->walking == 0 && list->generation != Private::g_idleWalkGeneration;
    });
    lists.push_back(std::make_unique<TFormIdleList>());
    lists.back()->form = form;
    return *lists.back();
}

void InitiateChildren(TCustomForm* form)
{
    TFormIdleList& list = IdleListOf(form);
    ++list.walking;
    struct TDone
    {
        TFormIdleList& list;
        ~TDone() { --list.walking; }
    } done{list};
    if (list.valid && list.generation == Private::g_idleWalkGeneration) {
        WalkList(list);
        return;
    }
    std::vector<TWalkFrame> stack{{form, 0, false}};
    if (list.walking > 1) {
        WalkTree(stack, nullptr); // the list is being walked further out: left as it is
        return;
    }
    list.valid = false;
    list.entries.clear();
    list.frames.clear();
    list.generation = Private::g_idleWalkGeneration;
    WalkTree(stack, &list);
    list.valid = list.generation == Private::g_idleWalkGeneration;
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
