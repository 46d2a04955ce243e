// The links of controls and menu items to their actions. A property of the client is
// linked while it equals the action's; a linked property follows every change of the
// action and is not stored in the client's form file.
#pragma once

#include "platform/vcl/vcl_actions.h"
#include "platform/vcl/vcl_controls.h"
#include "platform/vcl/vcl_menus.h"

namespace Vcl {

// What every client has: Caption, Enabled, Hint, HelpContext, Visible and OnClick.
template <class Client>
class TClientActionLinkT : public TActionLink
{
public:
    explicit TClientActionLinkT(Client* client) : TActionLink(client), m_client(client) {}

    bool IsCaptionLinked() override
    {
        return Linked_([](auto* a, auto* c) { return a->Caption() == c->Caption(); });
    }
    bool IsEnabledLinked() override
    {
        return Linked_([](auto* a, auto* c) { return a->Enabled() == c->Enabled(); });
    }
    bool IsHintLinked() override
    {
        return Linked_([](auto* a, auto* c) { return a->Hint() == c->Hint(); });
    }
    bool IsHelpContextLinked() override
    {
        return Linked_([](auto* a, auto* c) { return a->HelpContext() == c->HelpContext(); });
    }
    bool IsVisibleLinked() override
    {
        return Linked_([](auto* a, auto* c) { return a->Visible() == c->Visible(); });
    }
    bool IsOnExecuteLinked() override { return Action() && Action()->OnExecute() == m_client->OnClick; }

    void SetCaption(const AnsiString& value) override
    {
        if (IsCaptionLinked())
            m_client->SetCaption(value);
    }
    void SetEnabled(bool value) override
    {
        if (IsEnabledLinked())
            m_client->SetEnabled(value);
    }
    void SetHint(const AnsiString& value) override
    {
        if (IsHintLinked())
            m_client->SetHint(value);
    }
    void SetHelpContext(int value) override
    {
        if (IsHelpContextLinked())
            m_client->SetHelpContext(value);
    }
    void SetVisible(bool value) override
    {
        if (IsVisibleLinked())
            m_client->SetVisible(value);
    }
    void SetOnExecute(const TNotifyEvent& value) override
    {
        if (IsOnExecuteLinked())
            m_client->OnClick = value;
    }

protected:
    // The action is a TCustomAction and `same` holds of it and the client.
    template <class Same>
    bool Linked_(Same same)
    {
        TCustomAction* action = CustomAction_();
        return action && same(action, m_client);
    }

    Client* m_client;
};

class TControlActionLink : public TClientActionLinkT<TControl>
{
public:
    using TClientActionLinkT::TClientActionLinkT;

    static TClass ClassInfo();
    TClass ClassType() const override;
};

// A windowed control's link: the control's, under its own class.
class TWinControlActionLink : public TControlActionLink
{
public:
    using TControlActionLink::TControlActionLink;

    static TClass ClassInfo();
    TClass ClassType() const override;
};

class TButtonControl;
class TSpeedButton;

// A button's link: also Checked, for the check boxes and radio buttons that have one.
class TButtonActionLink : public TWinControlActionLink
{
public:
    using TWinControlActionLink::TWinControlActionLink;

    static TClass ClassInfo();
    TClass ClassType() const override;

    bool IsCheckedLinked() override;
    void SetChecked(bool value) override;

private:
    TButtonControl* Button_() const;
};

// A speed button's link: also Checked as Down, and GroupIndex.
class TSpeedButtonActionLink : public TControlActionLink
{
public:
    using TControlActionLink::TControlActionLink;

    static TClass ClassInfo();
    TClass ClassType() const override;

    bool IsCheckedLinked() override;
    bool IsGroupIndexLinked();
    void SetChecked(bool value) override;
    void SetGroupIndex(int value) override;

private:
    TSpeedButton* Speed_() const;
};

// A menu item's link: also Checked, ImageIndex, ShortCut, AutoCheck and, for a radio
// item, GroupIndex.
class TMenuActionLink : public TClientActionLinkT<TMenuItem>
{
public:
    using TClientActionLinkT::TClientActionLinkT;

    static TClass ClassInfo();
    TClass ClassType() const override;

    bool IsAutoCheckLinked();
    bool IsCheckedLinked() override;
    bool IsGroupIndexLinked();
    bool IsImageIndexLinked() override;
    bool IsShortCutLinked() override;

    void SetAutoCheck(bool value) override;
    void SetChecked(bool value) override;
    void SetGroupIndex(int value) override;
    void SetImageIndex(int value) override;
    void SetShortCut(TShortCut value) override;
};

} // namespace Vcl
