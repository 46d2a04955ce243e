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

    std::function<void()> onExit;      // runs inside DoExit, before OnExit
    LRESULT dlgCode = 0;               // the answer to WM_GETDLGCODE
    std::uint16_t childKey = 0;        // CM_CHILDKEY of this key answers 1
    bool wheelDown = false;            // DoMouseWheelDown answers handled
    std::function<void()> onMouseDown; // runs in MouseDown
    std::function<void()> onMouseMove; // runs in MouseMove
    std::function<void()> onDragOver;  // runs in DragOver
    std::function<void()> onEndDrag;   // runs in DoEndDrag
    int answerAtLeave = -1;            // DragOver's answer at dsDragLeave when 0 or 1
    void WndProc(TMessage& message) override;

protected:
    void DoEnter() override;
    void DoExit() override;
    void KeyDown(std::uint16_t& key, TShiftState shift) override;
    void KeyPress(char& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    bool DoMouseWheelDown(TShiftState shift, TPoint mousePos) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void Click() override;

public:
    void DragOver(TObject* source, int x, int y, TDragState state, bool& accept) override;
    void DragDrop(TObject* source, int x, int y) override;
    void DoEndDrag(TObject* target, int x, int y) override;
    void DragCanceled() override;
};

// A graphic control that records the mouse's coming and going.
class TFocusGraphic : public TGraphicControl
{
public:
    explicit TFocusGraphic(TComponent* owner) : TGraphicControl(owner) {}
    void WndProc(TMessage& message) override;
};

// The test form: a top-level window that records as the controls do.
class TFocusForm : public TCustomForm
{
public:
    explicit TFocusForm(TComponent* owner);

    static TClass ClassInfo();
    TClass ClassType() const override;

    void WndProc(TMessage& message) override;
    // Runs in KeyDown, before OnKeyDown.
    std::function<void(std::uint16_t& key, TShiftState shift)> onKeyDown;

protected:
    void KeyDown(std::uint16_t& key, TShiftState shift) override;
};

// Runs the class library's loop step until the queue is empty.
void Run();

} // namespace VclFocusTest
