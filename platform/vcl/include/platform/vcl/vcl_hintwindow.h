// The hint window and what the application's hints hand around: THintInfo,
// THintAction, GetShortHint and GetLongHint.
//
// THintWindow is a WS_POPUP | WS_BORDER window with WS_EX_TOOLWINDOW | WS_EX_TOPMOST
// that is never activated. Its frame is DrawEdge(BDR_RAISEDOUTER, BF_RECT) of the
// window rectangle in WM_NCPAINT (no other frame); its text is drawn in clInfoText at
// (2, 2) with DT_LEFT | DT_NOPREFIX | DT_WORDBREAK on its Color, the application's
// HintColor, in the status font.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_actions.h"
#include "platform/vcl/vcl_controls.h"

namespace Vcl {

class THintWindow : public TCustomControl
{
public:
    explicit THintWindow(TComponent* owner);

    static TClass ClassInfo();
    TClass ClassType() const override;

    // Caption := hint; the rectangle (screen coordinates) made 4 pixels higher, moved
    // into the work area, and shown topmost without activation.
    virtual void ActivateHint(TRect rect, const AnsiString& hint);
    virtual void ActivateHintData(const TRect& rect, const AnsiString& hint, void* data);
    // The hint's rectangle at (0, 0): its DT_CALCRECT | DT_LEFT | DT_WORDBREAK |
    // DT_NOPREFIX measure at `maxWidth`, 6 pixels wider and 2 higher.
    virtual TRect CalcHintRect(int maxWidth, const AnsiString& hint, void* data);
    // A key, a click or a mouse move outside a client area: the hint has to go.
    virtual bool IsHintMsg(const platform::MSG& msg);
    // Hides the window by destroying it; the next ActivateHint makes it again.
    void ReleaseHandle() { DestroyHandle(); }

protected:
    void CreateParams(TCreateParams& params) override;
    void Paint() override;
    void WMNCPaint(TMessage& message);
};

// The status font of the non-client metrics into `font`.
void AssignStatusFont(TFont* font);

// The part of the hint before the first "|" (all of it without one).
AnsiString GetShortHint(const AnsiString& hint);
// The part after the first "|" (all of it without one).
AnsiString GetLongHint(const AnsiString& hint);

// What CM_HINTSHOW (LParam a THintInfo*) and OnShowHint may change before a hint
// shows; a CM_HINTSHOW answer of 1 cancels the hint.
struct THintInfo
{
    TControl* HintControl = nullptr;
    TClass HintWindowClass = nullptr;
    TPoint HintPos{}; // screen
    int HintMaxWidth = 0;
    TColor HintColor = clInfoBk;
    TRect CursorRect{}; // the control's client coordinates
    TPoint CursorPos{}; // the control's client coordinates
    int ReshowTimeout = 0;
    int HideTimeout = 0;
    AnsiString HintStr;
    void* HintData = nullptr;
};

using TShowHintEvent = TEvent<void(AnsiString& HintStr, bool& CanShow, THintInfo& HintInfo)>;
extern const TTypeInfo kTShowHintEventTypeInfo;

// The carrier of the application's new hint, executed when neither the application nor
// an application-events component has an OnHint handler: a control that shows hints
// (the status bar with AutoHint) takes it.
class THintAction : public TCustomAction
{
public:
    explicit THintAction(TComponent* owner);
    static TClass ClassInfo();
    TClass ClassType() const override;
};

// The class the application makes its hint window of: THintWindow unless changed.
// Its record must have a component factory and the class must derive from
// THintWindow.
extern TClass HintWindowClass;

} // namespace Vcl
