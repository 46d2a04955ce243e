// TOvHintWindow: the floating window of the control hint. A static text made a
// top-most pop-up tool window with a thin raised frame, as wide as the widest line of
// its caption plus its margins, through which every mouse action falls to the window
// beneath. It neither places, shows nor hides itself: TOvControlHint does.
//
// Main thread only.
#pragma once

#include "ovstatictext.h"

namespace orvBasePkg {

// The native text of the hint window: its width is the widest caption line (split at
// LF, trailing CRs dropped, tabs expanded, "&" a plain character) plus the left and
// right margins; the mouse passes through it.
class HintStaticText : public Knobwork::StaticText
{
public:
    bool CanResize(int& width, int& height) override;
    void WMNCHitTest(Knobwork::WinMessage& message) override;
};

class TOvHintWindow : public TOvCustomStaticText
{
public:
    explicit TOvHintWindow(Vcl::TComponent* Owner);
    ~TOvHintWindow() override;

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    void Dispatch(Vcl::TMessage& Message) override;

    bool GetDefaultAutoSize() const override;
    Vcl::TColor GetDefaultColor() const override;
    bool GetDefaultParentColor() const override;
    int GetDefaultBottomMargin() const override;
    int GetDefaultLeftMargin() const override;
    int GetDefaultRightMargin() const override;
    int GetDefaultTopMargin() const override;

protected:
    void CreateParams(Vcl::TCreateParams& params) override;
    // The native text's size plus the window's own frame, so that the text area is
    // the text's and the frame stays visible around it.
    bool CanResize(int& newWidth, int& newHeight) override;
    void CreateControl() override;

private:
    void WMNCPaint(Vcl::TMessage& Message);
};

} // namespace orvBasePkg
