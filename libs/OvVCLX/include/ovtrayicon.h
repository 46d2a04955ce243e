// TOvTrayIcon: the class library's notification-area icon with balloon tips, removed
// from the notification area when the desktop session ends. Registered on "orv Sys".
//
// Main thread only.
#pragma once

#include <platform/vcl/trayicon.h>

namespace orvBasePkg {

class TOvTrayIcon : public Vcl::TTrayIcon
{
public:
    explicit TOvTrayIcon(Vcl::TComponent* Owner) : Vcl::TTrayIcon(Owner) {}

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    // A balloon at the icon, with the information icon, for `timeout` milliseconds:
    // the text cut to 255 characters and the title to 63. An empty text shows no
    // balloon; the icon's other flags stay, so later updates (a hint, an icon) still
    // reach the shell.
    virtual void ShowBalloonTip(Vcl::AnsiString text, Vcl::AnsiString title, unsigned int timeout);

    // Visible := false, which takes the icon off the notification area.
    void EndSession_();

protected:
    // WM_ENDSESSION ends the session's icon first; every message then gets the
    // inherited handling.
    void DoMessage(Vcl::TMessage& message) override;
};

namespace Ovtrayicon {
void Register();
} // namespace Ovtrayicon

} // namespace orvBasePkg
