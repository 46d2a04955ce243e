// TOvCustomCaptionBar: a bar drawn as a window's title bar by the system's caption
// painter (active or inactive colours, with or without the gradient, normal or small
// height) with up to five caption buttons that it draws, presses and reports itself.
// It can flash (alternate its look five times, 200 ms apart) and can start the drag
// of its parent form. Its owner sets Active; the bar does not watch its form.
//
// The bar is as high as the system's caption (as wide when aligned left or right).
// The buttons stand at its right end, right to left in the order close, help,
// maximize, restore, minimize, one pixel apart; a button is clicked when the mouse
// goes up over it, wherever the press began.
//
// Main thread only.
#pragma once

#include <Loomer_Timer.h>
#include <Paneler_Geometry.h>

#include <platform/vcl/vcl_controls.h>

#include <cstdint>

namespace orvBasePkg {

enum OvCaptionBarKind : int
{
    cbkFormCaption = 0,
    cbkPanelCaption = 1,
};
enum OvCaptionBarStyle : int
{
    cbsNormal = 0,
    cbsToolWin = 1,
};
enum OvCaptionBarButton : int
{
    cbbClose = 0,
    cbbHelp = 1,
    cbbMaximize = 2,
    cbbRestore = 3,
    cbbMinimize = 4,
};
using OvCaptionBarButtons = Vcl::Set<OvCaptionBarButton>;
using TCaptionBarButtonClickEvent = Vcl::TEvent<void(Vcl::TObject* Sender, OvCaptionBarButton button)>;

extern const Vcl::TTypeInfo kOvCaptionBarKindTypeInfo;
extern const Vcl::TTypeInfo kOvCaptionBarStyleTypeInfo;
extern const Vcl::TTypeInfo kOvCaptionBarButtonTypeInfo;
extern const Vcl::TTypeInfo kOvCaptionBarButtonsTypeInfo;
extern const Vcl::TTypeInfo kTCaptionBarButtonClickEventTypeInfo;

class TOvCustomCaptionBar : public Vcl::TCustomControl
{
public:
    explicit TOvCustomCaptionBar(Vcl::TComponent* Owner);
    ~TOvCustomCaptionBar() override;

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    void AfterConstruction() override;
    void SetName(const Vcl::AnsiString& name) override;
    bool CanAutoSize(int& newWidth, int& newHeight) override;

    bool GetActive() const { return m_bActive; }
    void SetActive(bool value);
    OvCaptionBarButtons GetButtons() const { return m_Buttons; }
    void SetButtons(OvCaptionBarButtons value);
    OvCaptionBarButtons GetPressedButtons() const { return m_PressedButtons; }
    bool GetDragParentForm() const { return m_bDragParentForm; }
    void SetDragParentForm(bool value) { m_bDragParentForm = value; }
    bool GetGradientFill() const { return m_bGradientFill; }
    void SetGradientFill(bool value);
    OvCaptionBarKind GetKind() const { return m_Kind; }
    // A value outside the enumeration is an assertion.
    void SetKind(OvCaptionBarKind value);
    OvCaptionBarStyle GetStyle() const { return m_Style; }
    // A value outside the enumeration is an assertion; the size is worked out anew.
    void SetStyle(OvCaptionBarStyle value);

    // The system's caption height for the style.
    int GetFixedHeight() const;
    // False when the button is not shown.
    bool GetButtonRect(OvCaptionBarButton button, Paneler::Rect& rect);
    bool IsCaptionStored();
    void Flash();
    Chronel::TimeSpan GetFlashInterval() const { return m_pFlashTimer->GetInterval(); }
    // Presses the button under the point, releases those not under it; true when
    // this call pressed one.
    bool TrackMouseDown(int X, int Y);
    // Releases every button and clicks the one under the point; false when none is.
    bool TrackMouseUp(int X, int Y);

    TCaptionBarButtonClickEvent OnButtonClick;

protected:
    void CreateWnd() override;
    void Paint() override;
    void MouseDown(Vcl::TMouseButton Button, Vcl::TShiftState Shift, int X, int Y) override;
    void MouseMove(Vcl::TShiftState Shift, int X, int Y) override;
    void MouseUp(Vcl::TMouseButton Button, Vcl::TShiftState Shift, int X, int Y) override;
    void FlashTimer_Timer(Loomer::ITimer* pTimer);

    void WMEraseBkgnd(Vcl::TMessage& Message);
    void CMTextChanged(Vcl::TMessage& Message);

private:
    void InvalidateButton(OvCaptionBarButton button);

    bool m_bActive = true;
    OvCaptionBarButtons m_Buttons;
    OvCaptionBarButtons m_PressedButtons;
    bool m_bDragParentForm = false;
    bool m_bGradientFill = true;
    bool m_bTracking = false;
    OvCaptionBarKind m_Kind = cbkFormCaption;
    OvCaptionBarStyle m_Style = cbsNormal;
    Loomer::ITimerPtr m_pFlashTimer; // ticks on the main thread's queue
    std::int32_t m_nFlashCount = 0;
    bool m_bFlashSavedActive = false;
};

class TOvCaptionBar : public TOvCustomCaptionBar
{
public:
    explicit TOvCaptionBar(Vcl::TComponent* Owner);

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;
};

} // namespace orvBasePkg
