// A component that sees every message of its form before the form does. Owned by a
// form (or by a frame or data module a form owns), it replaces the form's
// WindowProc with its own, gives each message to FormWindowProc and passes it on to
// the method it replaced unless the hook marks it handled. At design time, and
// without an owning form, nothing is hooked.
//
// Interceptors of one form make a chain: each saves the method it found, which may
// be another interceptor's. Unhooked in the reverse order of hooking (the owner frees
// its components last-created first), each gives the form back the method it found.
// Unhooked out of that order (freed by code, or a descendant unhooking itself in its
// hook), an interceptor below the top hands its saved method to the one above it,
// which saved its Form_WndProc, so the chain closes over the gap and the form keeps
// its WindowProc; only when no attached interceptor of the thread saved it (code of
// another kind set a method above it) does the form get the saved method back.
//
// The hooked form is remembered and watched through free notification: when it
// goes, or when the owner chain is already cut as the owner frees its components,
// the unhooking still reaches it, so that no message of the form's last moments
// reaches a freed interceptor.
//
// A descendant may unhook itself in its hook: pass the message on with
// DoPrevFormWindowProc, set `handled`, call DetachFormWindowProc.
//
// Threads: the user-interface thread only.
#pragma once

#include "ovcomponent.h"

#include <platform/vcl/controls.h>
#include <platform/vcl/forms.h>

namespace orvBasePkg {

class TOvCustomFormWindowProcInterceptor : public TOvComponent
{
public:
    explicit TOvCustomFormWindowProcInterceptor(TComponent* Owner);

    static TClass ClassInfo();
    TClass ClassType() const override;

    void AfterConstruction() override;
    void BeforeDestruction() override;

    // The first TForm up the owner chain; null when there is none.
    Vcl::TForm* GetForm_() const;
    void AttachFormWindowProc();
    void DetachFormWindowProc();
    bool Attached() const noexcept { return m_bAttached; }
    const Vcl::TWndMethod& PrevFormWindowProc() const noexcept { return m_PrevFormWindowProc; }

    // The method installed on the form.
    void Form_WndProc(Vcl::TMessage& Message);

protected:
    // Each message of the form, with `handled` false; nothing here.
    virtual void FormWindowProc(Vcl::TMessage& Message, bool& handled);
    // The saved method with the message; an empty one passes nothing on.
    void DoPrevFormWindowProc(Vcl::TMessage& Message);
    void Notification(TComponent* component, Vcl::TOperation operation) override;

private:
    bool m_bAttached = false;
    Vcl::TWndMethod m_PrevFormWindowProc;
    Vcl::TForm* m_pHookedForm = nullptr;
};

using TOvFormMessageEvent = Vcl::TEvent<void(Vcl::TMessage& Message, bool& bHandled)>;

class TOvFormWindowProcInterceptor : public TOvCustomFormWindowProcInterceptor
{
public:
    explicit TOvFormWindowProcInterceptor(TComponent* Owner);

    static TClass ClassInfo();
    TClass ClassType() const override;

    // Published; no sender.
    TOvFormMessageEvent OnMessage;

protected:
    void FormWindowProc(Vcl::TMessage& Message, bool& handled) override;
};

} // namespace orvBasePkg
