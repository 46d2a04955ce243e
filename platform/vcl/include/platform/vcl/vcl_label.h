// TCustomLabel and TLabel: a caption painted by the control itself.
//
// Painting: unless Transparent, the client rectangle filled with Color; the caption
// drawn with DrawTextExW (DT_EXPANDTABS, the alignment, DT_WORDBREAK with WordWrap,
// DT_NOPREFIX without ShowAccelChar), placed by Layout from a DT_CALCRECT measure. A
// disabled label draws the text twice: moved by (1, 1) in clBtnHighlight, then in
// place in clBtnShadow, so the highlight pixels lie one right of and below the shadow.
//
// AutoSize: after each change of caption, font, WordWrap or ShowAccelChar the bounds
// become the DT_CALCRECT size of the caption (an empty caption, or "&" alone with
// ShowAccelChar, measured as a blank), keeping the right edge for taRightJustify
// without WordWrap and the width with WordWrap.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_controls.h"

namespace Vcl {

class TCustomLabel : public TGraphicControl
{
public:
    // 65 x 17, opaque, AutoSize.
    explicit TCustomLabel(TComponent* owner);

    static TClass ClassInfo();
    TClass ClassType() const override;

    TAlignment Alignment() const noexcept { return m_alignment; }
    void SetAlignment(TAlignment value);
    TTextLayout Layout() const noexcept { return m_layout; }
    void SetLayout(TTextLayout value);
    bool WordWrap() const noexcept { return m_wordWrap; }
    void SetWordWrap(bool value);
    bool ShowAccelChar() const noexcept { return m_showAccelChar; }
    void SetShowAccelChar(bool value);
    // A component reference, cleared when the control goes.
    TWinControl* FocusControl() const noexcept { return m_focusControl; }
    void SetFocusControl(TWinControl* value);
    // True drops csOpaque, so the parent shows through.
    bool Transparent() const noexcept { return !ControlStyle().Contains(csOpaque); }
    void SetTransparent(bool value);
    void SetAutoSize(bool value) override;

    // Draws the caption on the canvas's device context into `rect` with the label's
    // font and the format flags; with DT_CALCRECT `rect` becomes the text's extent.
    void DoDrawText(TCanvas& canvas, TRect& rect, UINT flags);
    void AdjustSize() override;

    bool IsTransparentStored_() { return Transparent(); }

protected:
    void Paint() override;
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;
    void CMTextChanged(TMessage& message);
    void CMFontChanged(TMessage& message);
    void CMDialogChar(TMessage& message);

private:
    void AdjustBounds_();

    TAlignment m_alignment = taLeftJustify;
    TTextLayout m_layout = tlTop;
    bool m_wordWrap = false;
    bool m_showAccelChar = true;
    TWinControl* m_focusControl = nullptr;
    // Measuring waits for the constructor's end: a new label is 65 x 17, and no text
    // is measured before the program has made its windows' application.
    bool m_made = false;
};

class TLabel : public TCustomLabel
{
public:
    using TCustomLabel::TCustomLabel;
    static TClass ClassInfo();
    TClass ClassType() const override;
};

} // namespace Vcl
