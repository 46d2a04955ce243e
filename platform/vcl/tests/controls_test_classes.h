// Test controls that record the messages and virtual calls they get, for the tests
// of the controls.
#pragma once

#include <platform/vcl/classes.h>
#include <platform/vcl/controls.h>
#include <platform/vcl/graphics.h>

#include <functional>
#include <string>
#include <vector>

namespace VclControlsTest {

using namespace Vcl;

// What the recording controls did, in order ("Graphic1 MouseDown mbLeft [ssLeft] 5 5").
std::vector<std::string>& Log();
void Record(const std::string& line);
std::string Shift(TShiftState shift);

// A custom control that fills its client area with its Color in Paint, and records
// its windows, its WM_COMMAND, its mouse events and its bounds changes.
class TTestPanel : public TCustomControl
{
public:
    explicit TTestPanel(TComponent* owner);

    static TClass ClassInfo();
    TClass ClassType() const override;

    using TWinControl::CreateParams;
    using TWinControl::PaintControls;

    // Added to CreateParams' extended style; a top-level WS_POPUP window instead of a
    // child with `popup`.
    ::DWORD exStyle = 0;
    bool popup = false;
    int createWnd = 0;
    int destroyWnd = 0;
    int setBounds = 0;
    int resized = 0;
    int canResizeWidth = -1; // CanResize answers this width when set
    bool canResize = true;
    std::vector<UINT> messages; // every message WndProc got, when `recording`
    bool recording = false;
    static int destroyed;
    static int destroyWndTotal; // DestroyWnd of every test panel
    // Records OnMouseDown and OnClick.
    void HookEvents();

    void SetBounds(int left, int top, int width, int height) override;
    void WndProc(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Paint() override;
    bool CanResize(int& newWidth, int& newHeight) override;
    void Resize() override;
    void ReadState(TReader* reader) override;
    void Destroy() override;
    void WMCommand(TMessage& message);
    void CNCommand(TMessage& message);

private:
    void Event_(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Click_(TObject* Sender);
};

// A graphic control that paints a square of its Color (with `frame`, a black frame
// instead) and records its mouse calls and events.
class TTestGraphic : public TGraphicControl
{
public:
    explicit TTestGraphic(TComponent* owner);

    static TClass ClassInfo();
    TClass ClassType() const override;

    bool frame = false;
    static int destroyed;
    void HookEvents();

protected:
    void Paint() override;
    void Click() override;
    void DblClick() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Destroy() override;

private:
    void Down_(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Up_(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Click_(TObject* Sender);
};

} // namespace VclControlsTest
