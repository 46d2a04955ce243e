// The links of controls and menu items, and the clients' side of them: Action,
// ActionChange and InitiateAction.
#include "platform/vcl/vcl_actionlinks.h"

namespace Vcl {

// ---- the links' classes ------------------------------------------------------------

TClass TControlActionLink::ClassInfo()
{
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
    TBasicAction* old = Action();
    if (old == value)
        return;
    if (old)
        old->RemoveFreeNotification(this);
    if (!value) {
        m_actionLink.reset();
        return;
    }
    if (!m_actionLink)
        m_actionLink = CreateActionLink_();
    m_actionLink->SetAction(value);
    ActionChange(value, ComponentState().Contains(csLoading));
    value->FreeNotification(this);
}

TOwnedPtr<TControlActionLink> TControl::CreateActionLink_()
{
    return CreateOwned<TControlActionLink>(this);
}

TOwnedPtr<TControlActionLink> TWinControl::CreateActionLink_()
{
    return CreateOwned<TWinControlActionLink>(this);
}

void TControl::ActionChange(TObject* sender, bool checkDefaults)
{
    auto* action = dynamic_cast<TCustomAction*>(sender);
    if (!action)
        return;
    if (!checkDefaults || Caption().Length() == 0 || Caption() == Name())
        SetCaption(action->Caption());
    if (!checkDefaults || Enabled())
        SetEnabled(action->Enabled());
    if (!checkDefaults || Hint().Length() == 0)
        SetHint(action->Hint());
    if (!checkDefaults || Visible())
        SetVisible(action->Visible());
    if (!checkDefaults || !OnClick)
        OnClick = action->OnExecute();
    if (!checkDefaults || HelpContext() == 0)
        SetHelpContext(action->HelpContext());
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
    return Caption().Length() != 0 && (!m_actionLink || !m_actionLink->IsCaptionLinked());
}
bool TControl::IsEnabledStored_()
{
    return !Enabled() && (!m_actionLink || !m_actionLink->IsEnabledLinked());
}
bool TControl::IsHintStored_()
{
    return Hint().Length() != 0 && (!m_actionLink || !m_actionLink->IsHintLinked());
}
bool TControl::IsHelpContextStored_()
{
    return HelpContext() != 0 && (!m_actionLink || !m_actionLink->IsHelpContextLinked());
}
bool TControl::IsVisibleStored_()
{
    return !Visible() && (!m_actionLink || !m_actionLink->IsVisibleLinked());
}
bool TControl::IsOnClickStored_()
{
    return bool(OnClick) && (!m_actionLink || !m_actionLink->IsOnExecuteLinked());
}

// ---- the menu items' side ------------------------------------------------------------

TBasicAction* TMenuItem::Action() const
{
    return m_actionLink ? m_actionLink->Action() : nullptr;
}

void TMenuItem::SetAction(TBasicAction* value)
{
    TBasicAction* old = Action();
    if (old == value)
        return;
    if (old)
        old->RemoveFreeNotification(this);
    if (!value) {
        m_actionLink.reset();
        return;
    }
    if (!m_actionLink)
        m_actionLink = CreateOwned<TMenuActionLink>(this);
    m_actionLink->SetAction(value);
    ActionChange(value, ComponentState().Contains(csLoading));
    value->FreeNotification(this);
}

void TMenuItem::ActionChange(TObject* sender, bool checkDefaults)
{
    auto* action = dynamic_cast<TCustomAction*>(sender);
    if (!action)
        return;
    if (!checkDefaults || !m_autoCheck)
        SetAutoCheck(action->AutoCheck());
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
        if (action->GroupIndex() > 0)
            SetRadioItem(true);
    }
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
    const TActionUpdateStep step;
    for (TMenuItem* item : std::vector<TMenuItem*>(m_items)) {
        item->InitiateAction();
        item->InitiateActions();
    }
}

void TMenuItem::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == opRemove && m_actionLink && component == m_actionLink->Action())
        SetAction(nullptr);
    if (operation == opRemove && component == m_subMenuImages)
        SetSubMenuImages(nullptr);
}

bool TMenuItem::IsCaptionStored_()
{
    return m_caption.Length() != 0 && (!m_actionLink || !m_actionLink->IsCaptionLinked());
}
bool TMenuItem::IsCheckedStored_()
{
    return m_checked && (!m_actionLink || !m_actionLink->IsCheckedLinked());
}
bool TMenuItem::IsEnabledStored_()
{
    return !m_enabled && (!m_actionLink || !m_actionLink->IsEnabledLinked());
}
bool TMenuItem::IsHintStored_()
{
    return m_hint.Length() != 0 && (!m_actionLink || !m_actionLink->IsHintLinked());
}
bool TMenuItem::IsHelpContextStored_()
{
    return m_helpContext != 0 && (!m_actionLink || !m_actionLink->IsHelpContextLinked());
}
bool TMenuItem::IsImageIndexStored_()
{
    return m_imageIndex != -1 && (!m_actionLink || !m_actionLink->IsImageIndexLinked());
}
bool TMenuItem::IsShortCutStored_()
{
    return m_shortCut != 0 && (!m_actionLink || !m_actionLink->IsShortCutLinked());
}
bool TMenuItem::IsVisibleStored_()
{
    return !m_visible && (!m_actionLink || !m_actionLink->IsVisibleLinked());
}
bool TMenuItem::IsOnClickStored_()
{
    return bool(OnClick) && (!m_actionLink || !m_actionLink->IsOnExecuteLinked());
}
bool TMenuItem::IsAutoCheckStored_()
{
    return m_autoCheck && (!m_actionLink || !m_actionLink->IsAutoCheckLinked());
}
bool TMenuItem::IsGroupIndexStored_()
{
    return m_groupIndex != 0 && (!m_actionLink || !m_actionLink->IsGroupIndexLinked());
}

} // namespace Vcl
