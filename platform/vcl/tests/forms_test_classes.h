// Event sinks, a recording form and a push button over the window layer's "Button"
// for the tests of forms, the application and the screen.
#pragma once

#include <platform/vcl/controls.h>
#include <platform/vcl/forms.h>

#include "frame_test_classes.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace VclFormsTest {

using namespace Vcl;

// What the recording form and the sinks wrote, in order ("M OnShow").
std::vector<std::string>& Log();

// An object whose one method calls a function, so that a test can bind any event.
template <class Signature>
class TSink;
template <class R, class... A>
class TSink<R(A...)> : public TObject
{
public:
    explicit TSink(std::function<R(A...)> f = {}) : f_(std::move(f)) {}
    R Call(A... args) { return f_(args...); }
    TEvent<R(A...)> Event() { return TEvent<R(A...)>(this, &TSink::Call); }
    std::function<R(A...)> f_;
};

// Records its showing, activation and closing events and the activation messages;
// `closeAction` is OnClose's answer and `canClose` OnCloseQuery's (one per call,
// true once they run out).
class TRecForm : public TForm
{
public:
    explicit TRecForm(TComponent* owner);

    static TClass ClassInfo();
    TClass ClassType() const override;

    void WndProc(TMessage& message) override;

    TCloseAction closeAction = caHide;
    std::deque<bool> canClose;

private:
    void Shown_(TObject*);
    void Hidden_(TObject*);
    void Activated_(TObject*);
    void Deactivated_(TObject*);
    void CloseQueried_(TObject*, bool& canClose);
    void Closed_(TObject*, TCloseAction& action);
};

// A push button over the window layer's "Button" class, clicked as a windowed
// control is (csClickEvents), so that OnClick runs in its own window procedure.
class TPushButton : public TWinControl
{
public:
    explicit TPushButton(TComponent* owner);

    static TClass ClassInfo();
    TClass ClassType() const override;

protected:
    void CreateParams(TCreateParams& params) override;
};

// The dialogs of tests/forms: a base with their fields and handlers and no file of
// its own, TTestDialog (test_dialog.dfm), TTestDialog2 (test_dialog2.dfm, read after
// TTestDialog's), TBogusDialog (bogus_dialog.dfm, a property that does not exist in
// line 7), TScaledDialog (scaled_dialog.dfm, made at 120 pixels per inch), and
// TNoResourceForm without any file. FormCreate and btnOkClick write to Log().
class TDialogBase : public TForm
{
public:
    explicit TDialogBase(TComponent* owner) : TForm(owner) {}
    static TClass ClassInfo();
    TClass ClassType() const override;

    VclFrameTest::TFrameLabel* lblName = nullptr;
    VclFrameTest::TFrameEdit* edtName = nullptr;
    VclFrameTest::TFrameButton* btnOk = nullptr;
    void FormCreate(TObject* Sender);
    void btnOkClick(TObject* Sender);
};

#define KELMAR_DIALOG_CLASS(NAME, PARENT)                                                                    \
    class NAME : public PARENT                                                                               \
    {                                                                                                        \
    public:                                                                                                  \
        explicit NAME(TComponent* owner) : PARENT(owner) {}                                                  \
        static TClass ClassInfo();                                                                           \
        TClass ClassType() const override;                                                                   \
    };
KELMAR_DIALOG_CLASS(TTestDialog, TDialogBase)
KELMAR_DIALOG_CLASS(TTestDialog2, TTestDialog)
KELMAR_DIALOG_CLASS(TBogusDialog, TDialogBase)
KELMAR_DIALOG_CLASS(TScaledDialog, TDialogBase)
KELMAR_DIALOG_CLASS(TNoResourceForm, TForm)
#undef KELMAR_DIALOG_CLASS

// Registers the dialogs' controls for the reader.
void RegisterDialogControls();

// The client point of a control on the screen.
platform::POINT At(TControl* control, int x, int y);

} // namespace VclFormsTest
