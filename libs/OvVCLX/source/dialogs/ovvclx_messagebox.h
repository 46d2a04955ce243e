// The package's message box form: the form file TfrmMessageBox compiled into the
// library gives its controls; this class sets it up from the system's message-box
// type flags, lays it out around its text and closes it on escape.
#pragma once

#include "ovmemo.h"

#include <Textura_String.h>

#include <platform/vcl/controls.h>
#include <platform/vcl/extctrls.h>
#include <platform/vcl/forms.h>
#include <platform/vcl/stdctrls.h>

#include <cstdint>

namespace orvBasePkg::Private {

class TfrmMessageBox : public Vcl::TForm
{
public:
    explicit TfrmMessageBox(Vcl::TComponent* Owner);

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    // Caption, the desktop's message font, text, buttons, default button and icon
    // from `flags` (masks 0x0F, 0xF00, 0xF0; other bits are ignored).
    void Setup(const Textura::StringT<char16_t>& text, const Textura::StringT<char16_t>& caption, int flags);
    // The check box below the text, with `caption`; the form grows by its height.
    void ShowDontShowAgainBox(const Textura::StringT<char16_t>& caption);
    // Sizes the form to the text and places the buttons; run right before showing.
    void LayoutForm();
    int DefaultButton() const noexcept { return m_nDefaultButton; }

    Vcl::TImage* Image1 = nullptr;
    Vcl::TButton* btnOk = nullptr;
    Vcl::TCheckBox* cbDontShowAgain = nullptr;
    Vcl::TButton* btnCancel = nullptr;
    Vcl::TButton* btnAbort = nullptr;
    Vcl::TButton* btnRetry = nullptr;
    Vcl::TButton* btnIgnore = nullptr;
    Vcl::TButton* btnYes = nullptr;
    Vcl::TButton* btnNo = nullptr;
    TOvMemo* memMessage = nullptr;

    // The form file's bindings: escape closes the box.
    void FormKeyDown(Vcl::TObject* Sender, std::uint16_t& Key, Vcl::TShiftState Shift);
    void memMessageKeyDown(Vcl::TObject* Sender, std::uint16_t& Key, Vcl::TShiftState Shift);

private:
    // The form's own canvas, in the form's font: the text is measured as it is drawn.
    Vcl::TCanvas* Canvas();
    void Escape_(std::uint16_t& Key);
    // The layout's steps after the form's height: the check box, the form's width and
    // the row of buttons (s the font's point size, dw what the text is wider than the
    // memo).
    void PlaceForWidth_(int s, int dw, int buttonsTop, int buttonWidth, int buttonHeight);

    int m_nDefaultButton = 1; // 1 .. 4, the k-th visible button in tab order
    Vcl::TControlCanvas m_canvas;
};

} // namespace orvBasePkg::Private
