// The links of controls and menu items to their actions. A property of the client is
// linked while it equals the action's; a linked property follows every change of the
// action and is not stored in the client's form file.
#pragma once

#include "platform/vcl/vcl_actions.h"
#include "platform/vcl/vcl_controls.h"
#include "platform/vcl/vcl_menus.h"

namespace Vcl {

// Caption, Enabled, Hint, HelpContext, Visible and OnClick of a control.
class TControlActionLink : public TActionLink
{
public:
    explicit TControlActionLink(TControl* client) : TActionLink(client), m_client(client) {}

    static TClass ClassInfo();
    TClass ClassType() const override;

    bool IsCaptionLinked() override;
    bool IsEnabledLinked() override;
    bool IsHintLinked() override;
    bool IsHelpContextLinked() override;
    bool IsVisibleLinked() override;
    bool IsOnExecuteLinked() override;

    void SetCaption(const AnsiString& value) override;
    void SetEnabled(bool value) override;
    void SetHint(const AnsiString& value) override;
    void SetHelpContext(int value) override;
    void SetVisible(bool value) override;
    void SetOnExecute(const TNotifyEvent& value) override;

protected:
    TControl* m_client;
};

// A windowed control's link: the control's, under its own class.
class TWinControlActionLink : public TControlActionLink
{
public:
    using TControlActionLink::TControlActionLink;

    static TClass ClassInfo();
    TClass ClassType() const override;
};

// A menu item's link: also Checked, ImageIndex, ShortCut, AutoCheck and, for a radio
// item, GroupIndex.
class TMenuActionLink : public TActionLink
{
public:
    explicit TMenuActionLink(TMenuItem* client) : TActionLink(client), m_client(client) {}

    static TClass ClassInfo();
    TClass ClassType() const override;

    bool IsAutoCheckLinked();
    bool IsCaptionLinked() override;
    bool IsCheckedLinked() override;
    bool IsEnabledLinked() override;
    bool IsGroupIndexLinked();
    bool IsHelpContextLinked() override;
    bool IsHintLinked() override;
    bool IsImageIndexLinked() override;
    bool IsShortCutLinked() override;
    bool IsVisibleLinked() override;
    bool IsOnExecuteLinked() override;

    void SetAutoCheck(bool value) override;
    void SetCaption(const AnsiString& value) override;
    void SetChecked(bool value) override;
    void SetEnabled(bool value) override;
    void SetGroupIndex(int value) override;
    void SetHelpContext(int value) override;
    void SetHint(const AnsiString& value) override;
    void SetImageIndex(int value) override;
    void SetShortCut(TShortCut value) override;
    void SetVisible(bool value) override;
    void SetOnExecute(const TNotifyEvent& value) override;

protected:
    TMenuItem* m_client;
};

} // namespace Vcl
