// The links of controls and menu items, and the clients' side of them: Action,
// ActionChange and InitiateAction.
#include "platform/vcl/vcl_actionlinks.h"

#include "platform/vcl/vcl_buttons_std.h"
#include "platform/vcl/vcl_speedbutton.h"

namespace Vcl {

namespace {

// Binds `client` to `value` through `link`, made by `create` on first need: the
// action's values go into the client through `change` (only into defaults while
// loading), and the client hears of the action's end. Null unbinds.
template <class Client, class Link, class Create, class Change>
void SetClientAction(Client* client, TOwnedPtr<Link>& link, TBasicAction* value, Create create, Change change)
{
    TBasicAction* old = link ? link->Action() : nullptr;
    // Binding the action that is already bound ends here, so its values are not copied again over
    // what the client has changed since. Null for a client without a link ends here too.
    if (old == value)
        return;
    // This comes before the link is dropped or re-aimed, so that the old action no longer reports
    // its end to a client that has left it.
    if (old)
        old->RemoveFreeNotification(client);
    if (!value) {
        // Only the link goes: nothing here puts the client's properties back, so it keeps the
        // caption, state and handler it took from the action.
        link.reset();
        return;
    }
    // A client that moves from one action to another keeps its link, and only the action inside it
    // changes.
    if (!link)
        link = create();
    // The link takes the action before the values are copied, so the client's Action() already
    // answers the new one while its setters run.
    link->SetAction(value);
    change(value, client->ComponentState().Contains(csLoading));
    value->FreeNotification(client);
}

// A property is written while it differs from its default and no action supplies it.
template <class Link, class Linked>
bool StoredBeside(bool differs, const TOwnedPtr<Link>& link, Linked linked)
{
    // The link is asked only when there is one and the value differs. A caption "Open" beside an
    // action whose caption is "Open" is linked and not written; changed to "Open file" it is no
    // longer linked and is written.
    return differs && (!link || !(link.get()->*linked)());
}

} // namespace

// ---- the links' classes ------------------------------------------------------------

TClass TControlActionLink::ClassInfo()
{
    // The record is static, so each call answers the same address. The parent is given as its
    // ClassInfo function, which is not called here.
    static constexpr TClassInfo kClass = {"TControlActionLink", &TActionLink::ClassInfo};
    return &kClass;
}

TClass TControlActionLink::ClassType() const
{
    return ClassInfo();
}

TClass TWinControlActionLink::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TWinControlActionLink", &TControlActionLink::ClassInfo};
    return &kClass;
}

TClass TWinControlActionLink::ClassType() const
{
    return ClassInfo();
}

TClass TButtonActionLink::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TButtonActionLink", &TWinControlActionLink::ClassInfo};
    return &kClass;
}

TClass TButtonActionLink::ClassType() const
{
    return ClassInfo();
}

// The cast is unchecked. It holds because TButtonControl::CreateActionLink_ makes this link and
// passes the button itself as the client.
TButtonControl* TButtonActionLink::Button_() const
{
    return static_cast<TButtonControl*>(m_client);
}

// Linked means that action and button agree at this moment; no flag is kept. A button whose state
// was changed on its own therefore drops out, and comes back once the two agree again.
bool TButtonActionLink::IsCheckedLinked()
{
    return Linked_([this](auto* a, auto*) { return a->Checked() == Button_()->ButtonChecked_(); });
}
void TButtonActionLink::SetChecked(bool value)
{
    // The test compares with the action's present value, so this has to run before the action
    // takes the new one. With both unchecked, SetChecked(true) passes and checks the button; were
    // the action already checked, the two would differ and the button would be left alone.
    if (IsCheckedLinked())
        Button_()->TakeActionChecked_(value);
}

TClass TSpeedButtonActionLink::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TSpeedButtonActionLink", &TControlActionLink::ClassInfo};
    return &kClass;
}

TClass TSpeedButtonActionLink::ClassType() const
{
    return ClassInfo();
}

// As with Button_, the unchecked cast relies on TSpeedButton::CreateActionLink_ being the maker of
// this link.
TSpeedButton* TSpeedButtonActionLink::Speed_() const
{
    return static_cast<TSpeedButton*>(m_client);
}

bool TSpeedButtonActionLink::IsCheckedLinked()
{
    return Linked_([this](auto* a, auto*) { return a->Checked() == Speed_()->Down(); });
}
bool TSpeedButtonActionLink::IsGroupIndexLinked()
{
    return Linked_([this](auto* a, auto*) { return a->GroupIndex() == Speed_()->GroupIndex(); });
}
void TSpeedButtonActionLink::SetChecked(bool value)
{
    if (IsCheckedLinked())
        Speed_()->SetDown(value);
}
void TSpeedButtonActionLink::SetGroupIndex(int value)
{
    if (IsGroupIndexLinked())
        Speed_()->SetGroupIndex(value);
}

TClass TMenuActionLink::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TMenuActionLink", &TActionLink::ClassInfo};
    return &kClass;
}

TClass TMenuActionLink::ClassType() const
{
    return ClassInfo();
}

bool TMenuActionLink::IsAutoCheckLinked()
{
    return Linked_([](auto* a, auto* c) { return a->AutoCheck() == c->AutoCheck(); });
}
bool TMenuActionLink::IsCheckedLinked()
{
    return Linked_([](auto* a, auto* c) { return a->Checked() == c->Checked(); });
}
bool TMenuActionLink::IsGroupIndexLinked()
{
    // An equal index is not enough: an item that is no radio item counts as unlinked, so the
    // action's later changes of group pass it by and its own index is written to the form.
    return Linked_([](auto* a, auto* c) { return c->RadioItem() && a->GroupIndex() == c->GroupIndex(); });
}
bool TMenuActionLink::IsImageIndexLinked()
{
    return Linked_([](auto* a, auto* c) { return a->ImageIndex() == c->ImageIndex(); });
}
bool TMenuActionLink::IsShortCutLinked()
{
    return Linked_([](auto* a, auto* c) { return a->ShortCut() == c->ShortCut(); });
}

void TMenuActionLink::SetAutoCheck(bool value)
{
    if (IsAutoCheckLinked())
        m_client->SetAutoCheck(value);
}
void TMenuActionLink::SetChecked(bool value)
{
    if (IsCheckedLinked())
        m_client->SetChecked(value);
}
void TMenuActionLink::SetGroupIndex(int value)
{
    if (IsGroupIndexLinked())
        m_client->SetGroupIndex(std::uint8_t(value));
}
void TMenuActionLink::SetImageIndex(int value)
{
    if (IsImageIndexLinked())
        m_client->SetImageIndex(value);
}
void TMenuActionLink::SetShortCut(TShortCut value)
{
    if (IsShortCutLinked())
        m_client->SetShortCut(value);
}

// ---- the controls' side --------------------------------------------------------------

TBasicAction* TControl::Action() const
{
    return m_actionLink ? m_actionLink->Action() : nullptr;
}

void TControl::SetAction(TBasicAction* value)
{
    // The link's class and the set of copied properties both come from the control's own
    // CreateActionLink_ and ActionChange, so a new kind of control supplies those two and leaves
    // the binding steps as they are.
    SetClientAction(
        this, m_actionLink, value, [this] { return CreateActionLink_(); },
        [this](TBasicAction* action, bool loading) { ActionChange(action, loading); });
}

TOwnedPtr<TControlActionLink> TControl::CreateActionLink_()
{
    return CreateOwned<TControlActionLink>(this);
}

TOwnedPtr<TControlActionLink> TWinControl::CreateActionLink_()
{
    return CreateOwned<TWinControlActionLink>(this);
}

// The link made here must fit the control's class, since its Button_ casts the client without a
// check.
TOwnedPtr<TControlActionLink> TButtonControl::CreateActionLink_()
{
    return CreateOwned<TButtonActionLink>(this);
}

TOwnedPtr<TControlActionLink> TSpeedButton::CreateActionLink_()
{
    return CreateOwned<TSpeedButtonActionLink>(this);
}

void TControl::ActionChange(TObject* sender, bool checkDefaults)
{
    // A sender that is no TCustomAction has none of these properties to give; it stays bound, but
    // the control's values are left as they were.
    auto* action = dynamic_cast<TCustomAction*>(sender);
    if (!action)
        return;
    // With checkDefaults a property is taken only where the control still has its default. A
    // caption equal to the name counts as unset: Button1 captioned "Button1" takes the action's
    // caption, while one captioned "Go" keeps its own.
    if (!checkDefaults || Caption().Length() == 0 || Caption() == Name())
        SetCaption(action->Caption());
    // Enabled and Visible default to true, so while loading a control that was read as disabled or
    // hidden stays that way.
    if (!checkDefaults || Enabled())
        SetEnabled(action->Enabled());
    if (!checkDefaults || Hint().Length() == 0)
        SetHint(action->Hint());
    if (!checkDefaults || Visible())
        SetVisible(action->Visible());
    // The action's handler becomes the control's own OnClick. While loading, a handler the control
    // already has is kept.
    if (!checkDefaults || !OnClick)
        OnClick = action->OnExecute();
    if (!checkDefaults || HelpContext() == 0)
        SetHelpContext(action->HelpContext());
}

void TButtonControl::ActionChange(TObject* sender, bool checkDefaults)
{
    TWinControl::ActionChange(sender, checkDefaults);
    // The inherited step has just put the action's handler into OnClick, so the check state goes
    // through TakeActionChecked_, which disables clicks while it changes.
    if (auto* action = dynamic_cast<TCustomAction*>(sender); action && (!checkDefaults || !ButtonChecked_()))
        TakeActionChecked_(action->Checked());
}

void TButtonControl::TakeActionChecked_(bool value)
{
    // The destructor puts the flag back even when SetButtonChecked_ throws. It restores the
    // earlier value instead of false, so a call made while clicks were already disabled leaves
    // them disabled.
    struct Restore
    {
        TButtonControl* button;
        bool was;
        ~Restore() { button->m_clicksDisabled = was; }
    } restore{this, m_clicksDisabled};
    m_clicksDisabled = true;
    SetButtonChecked_(value);
}

// GroupIndex goes first, so that a down button of the action's group takes the
// others of that group up.
void TSpeedButton::ActionChange(TObject* sender, bool checkDefaults)
{
    TGraphicControl::ActionChange(sender, checkDefaults);
    auto* action = dynamic_cast<TCustomAction*>(sender);
    if (!action)
        return;
    if (!checkDefaults || GroupIndex() == 0)
        SetGroupIndex(action->GroupIndex());
    // While loading, a button that is already down is not raised by an unchecked action.
    if (!checkDefaults || !Down())
        SetDown(action->Checked());
}

void TControl::InitiateAction()
{
    if (m_actionLink)
        m_actionLink->Update();
}

// A stored test decides alone, so each one also says whether the value differs from
// the property's default.
bool TControl::IsCaptionStored_()
{
    return StoredBeside(Caption().Length() != 0, m_actionLink, &TControlActionLink::IsCaptionLinked);
}
bool TControl::IsEnabledStored_()
{
    // The default is true, so only a disabled control can be written, and then only when its
    // action does not account for it.
    return StoredBeside(!Enabled(), m_actionLink, &TControlActionLink::IsEnabledLinked);
}
bool TControl::IsHintStored_()
{
    return StoredBeside(Hint().Length() != 0, m_actionLink, &TControlActionLink::IsHintLinked);
}
bool TControl::IsHelpContextStored_()
{
    return StoredBeside(HelpContext() != 0, m_actionLink, &TControlActionLink::IsHelpContextLinked);
}
bool TControl::IsVisibleStored_()
{
    return StoredBeside(!Visible(), m_actionLink, &TControlActionLink::IsVisibleLinked);
}
bool TControl::IsOnClickStored_()
{
    return StoredBeside(bool(OnClick), m_actionLink, &TControlActionLink::IsOnExecuteLinked);
}

// ---- the menu items' side ------------------------------------------------------------

TBasicAction* TMenuItem::Action() const
{
    return m_actionLink ? m_actionLink->Action() : nullptr;
}

void TMenuItem::SetAction(TBasicAction* value)
{
    SetClientAction(
        this, m_actionLink, value, [this] { return CreateOwned<TMenuActionLink>(this); },
        [this](TBasicAction* action, bool loading) { ActionChange(action, loading); });
}

void TMenuItem::ActionChange(TObject* sender, bool checkDefaults)
{
    auto* action = dynamic_cast<TCustomAction*>(sender);
    if (!action)
        return;
    if (!checkDefaults || !m_autoCheck)
        SetAutoCheck(action->AutoCheck());
    // Unlike a control, an item whose caption equals its name is not treated as unset; only an
    // empty caption is.
    if (!checkDefaults || m_caption.Length() == 0)
        SetCaption(action->Caption());
    if (!checkDefaults || !m_checked)
        SetChecked(action->Checked());
    if (!checkDefaults || m_enabled)
        SetEnabled(action->Enabled());
    if (!checkDefaults || m_helpContext == 0)
        SetHelpContext(action->HelpContext());
    if (!checkDefaults || m_hint.Length() == 0)
        SetHint(action->Hint());
    // An action of a group makes the item a radio item of that group.
    if (!checkDefaults || m_groupIndex == 0) {
        SetGroupIndex(std::uint8_t(action->GroupIndex()));
        // IsGroupIndexLinked needs RadioItem, so without this the item would count as unlinked
        // right after taking the index. A group of 0 leaves RadioItem as it was.
        if (action->GroupIndex() > 0)
            SetRadioItem(true);
    }
    // No image is -1, since 0 is a valid index.
    if (!checkDefaults || m_imageIndex == -1)
        SetImageIndex(action->ImageIndex());
    if (!checkDefaults || m_shortCut == 0)
        SetShortCut(action->ShortCut());
    if (!checkDefaults || m_visible)
        SetVisible(action->Visible());
    if (!checkDefaults || !OnClick)
        OnClick = action->OnExecute();
}

void TMenuItem::InitiateAction()
{
    if (m_actionLink)
        m_actionLink->Update();
}

void TMenuItem::InitiateActions()
{
    // The object is named so that it lives until the whole walk is done; each submenu level makes
    // one of its own within it.
    const TActionUpdateStep step;
    // The loop runs over a copy of the list, because an action's update may add or remove items,
    // and changing m_items during the walk would invalidate its iterators.
    for (TMenuItem* item : std::vector<TMenuItem*>(m_items)) {
        item->InitiateAction();
        item->InitiateActions();
    }
}

void TMenuItem::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    // The notice comes for other components too, hence the comparison. For the bound action,
    // SetAction(nullptr) drops the link, so no pointer to the freed action stays behind; the item
    // keeps the values it took.
    if (operation == opRemove && m_actionLink && component == m_actionLink->Action())
        SetAction(nullptr);
    if (operation == opRemove && component == m_subMenuImages)
        SetSubMenuImages(nullptr);
}

bool TMenuItem::IsCaptionStored_()
{
    return StoredBeside(m_caption.Length() != 0, m_actionLink, &TMenuActionLink::IsCaptionLinked);
}
bool TMenuItem::IsCheckedStored_()
{
    return StoredBeside(m_checked, m_actionLink, &TMenuActionLink::IsCheckedLinked);
}
bool TMenuItem::IsEnabledStored_()
{
    return StoredBeside(!m_enabled, m_actionLink, &TMenuActionLink::IsEnabledLinked);
}
bool TMenuItem::IsHintStored_()
{
    return StoredBeside(m_hint.Length() != 0, m_actionLink, &TMenuActionLink::IsHintLinked);
}
bool TMenuItem::IsHelpContextStored_()
{
    return StoredBeside(m_helpContext != 0, m_actionLink, &TMenuActionLink::IsHelpContextLinked);
}
bool TMenuItem::IsImageIndexStored_()
{
    // The value is compared with -1, so an item showing image 0 is written unless its action
    // supplies that index.
    return StoredBeside(m_imageIndex != -1, m_actionLink, &TMenuActionLink::IsImageIndexLinked);
}
bool TMenuItem::IsShortCutStored_()
{
    return StoredBeside(m_shortCut != 0, m_actionLink, &TMenuActionLink::IsShortCutLinked);
}
bool TMenuItem::IsVisibleStored_()
{
    return StoredBeside(!m_visible, m_actionLink, &TMenuActionLink::IsVisibleLinked);
}
bool TMenuItem::IsOnClickStored_()
{
    return StoredBeside(bool(OnClick), m_actionLink, &TMenuActionLink::IsOnExecuteLinked);
}
bool TMenuItem::IsAutoCheckStored_()
{
    return StoredBeside(m_autoCheck, m_actionLink, &TMenuActionLink::IsAutoCheckLinked);
}
bool TMenuItem::IsGroupIndexStored_()
{
    // An item with index 3 beside an action of group 3 is still written while RadioItem is false,
    // because the link then does not count as supplying the index.
    return StoredBeside(m_groupIndex != 0, m_actionLink, &TMenuActionLink::IsGroupIndexLinked);
}

} // namespace Vcl
