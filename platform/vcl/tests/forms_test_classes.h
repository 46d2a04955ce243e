// Event sinks, a recording form and a push button over the window layer's "Button"
// for the tests of forms, the application and the screen.
#pragma once

#include <platform/vcl/controls.h>
#include <platform/vcl/forms.h>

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
class TTestForm : public TForm
{
public:
    explicit TTestForm(TComponent* owner);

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
class TTestButton : public TWinControl
{
public:
    explicit TTestButton(TComponent* owner);

    static TClass ClassInfo();
    TClass ClassType() const override;

protected:
    void CreateParams(TCreateParams& params) override;
};

// The client point of a control on the screen.
platform::POINT At(TControl* control, int x, int y);

} // namespace VclFormsTest
