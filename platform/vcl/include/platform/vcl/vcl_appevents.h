// Components that hear the application's events: every TApplicationEvents on the
// forms gets each event, the most recently created first, until one calls
// CancelDispatch.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_application.h"

namespace Vcl {

class TCustomApplicationEvents : public TComponent
{
public:
    explicit TCustomApplicationEvents(TComponent* owner);
    ~TCustomApplicationEvents() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    // Ends the present round: the components created before this one do not hear it.
    void CancelDispatch();

    TActionEvent OnActionExecute;
    TActionEvent OnActionUpdate;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TExceptionEvent OnException;
    TNotifyEvent OnHint;
    TIdleEvent OnIdle;
    TMessageEvent OnMessage;
    TNotifyEvent OnModalBegin;
    TNotifyEvent OnModalEnd;
    TShortCutEvent OnShortCut;
    // After the application's OnShowHint, with what it left.
    TShowHintEvent OnShowHint;

    void AfterConstruction() override;

protected:
    void Destroy() override;
};

class TApplicationEvents : public TCustomApplicationEvents
{
public:
    explicit TApplicationEvents(TComponent* owner);

    static TClass ClassInfo();
    TClass ClassType() const override;
};

} // namespace Vcl
