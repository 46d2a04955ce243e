// A test form and recording windowed controls for the tests of focus and keys.
#pragma once

#include <platform/vcl/classes.h>
#include <platform/vcl/controls.h>
#include <platform/vcl/forms.h>

#include <functional>
#include <string>
#include <vector>

namespace VclFocusTest {

using namespace Vcl;

// What the recording controls got, in order ("Edit3 CM_EXIT", "Edit3 OnExit").
std::vector<std::string>& Log();
std::string NameOf(TComponent* component);

// Records the focus messages (and, with `recordAll`, every class-library message it
// gets) and its events; `dlgCode` answers WM_GETDLGCODE.
class TFocusEdit : public TCustomControl
{
public:
    explicit TFocusEdit(TComponent* owner);

    static TClass ClassInfo();
    TClass ClassType() const override;

    std::function<void()> onExit; // runs inside DoExit, before OnExit
    void WndProc(TMessage& message) override;

protected:
    void DoEnter() override;
    void DoExit() override;
};

// The test form: a top-level window that records as the controls do.
class TFocusForm : public TCustomForm
{
public:
    explicit TFocusForm(TComponent* owner);

    static TClass ClassInfo();
    TClass ClassType() const override;

    void WndProc(TMessage& message) override;
};

} // namespace VclFocusTest
