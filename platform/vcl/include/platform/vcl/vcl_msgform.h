// The message-box form: every platform::MessageBox of the process as a modal form of
// the class library, and the message functions over it.
//
// InstallMessageForm puts the form's hook in place (platform::SetMessageBoxHook;
// TApplication::Initialize calls it): a box is then a TMessageForm named
// "MessageForm", shown with ShowModal on the one pump, owned by the owner's form (the
// application's window without one) and centred on it (on the work area without one).
//
// The form: bsDialog, the caption given ("Error" for an empty one, the platform's
// boundary turning a null caption into an empty one), the icon of MB_ICONHAND,
// MB_ICONQUESTION, MB_ICONEXCLAMATION or MB_ICONASTERISK (LoadIconW's shared 32 x 32
// icons) at (11, 11), the text beside it broken at words to at most three quarters of
// the work area's width, and the buttons of the style (75 x 23, 6 pixels apart,
// centred at the bottom) in the resource language:
//
//   MB_OK                "OK"
//   MB_OKCANCEL          "OK" "Cancel"
//   MB_ABORTRETRYIGNORE  "&Abort" "&Retry" "&Ignore"
//   MB_YESNOCANCEL       "&Yes" "&No" "Cancel"
//   MB_YESNO             "&Yes" "&No"
//   MB_RETRYCANCEL       "&Retry" "Cancel"
//   MB_CANCELTRYCONTINUE "Cancel" "&Try Again" "&Continue"
//
// MB_DEFBUTTONn picks the default button (the first when the style has fewer), which
// has the focus first; Enter presses the focused button. Escape and the window's
// Close answer IDCANCEL where a Cancel button exists, IDOK for MB_OK, and nothing
// otherwise. Ctrl+C puts the caption, the text and the buttons on the clipboard as
// text, in Windows' layout (through the clipboard object, so as Windows-1252). An application that ends while a box is shown answers the
// style's default button.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_forms.h"

#include <platform/messagebox.h>

#include <string>
#include <vector>

namespace Vcl {

class TMessageForm : public TForm
{
public:
    explicit TMessageForm(TComponent* owner);

    static TClass ClassInfo();
    TClass ClassType() const override;

    // Lays the form out for a box owned by `owner` (may be null) and centres it there;
    // the caption as given (empty: "Error").
    void Prepare(platform::HWND owner, const std::u16string& text, const std::u16string& caption,
                 std::uint32_t style);
    // The answer (IDOK ...) of a ModalResult.
    int Answer(TModalResult result) const;
    // The box as Ctrl+C copies it.
    std::u16string CopyText() const;

    const std::u16string& Text() const noexcept { return m_text; }
    // The text's rectangle in client coordinates.
    const TRect& TextRect() const noexcept { return m_textRect; }
    platform::HICON BoxIcon() const noexcept { return m_icon; }
    // The buttons in their order, left to right.
    const std::vector<TWinControl*>& Buttons() const noexcept { return m_buttons; }
    TWinControl* DefaultButton() const noexcept { return m_default; }

    bool CloseQuery() override;

protected:
    void CreateParams(TCreateParams& params) override;
    void PaintWindow(platform::HDC dc) override;
    void KeyDown(std::uint16_t& key, TShiftState shift) override;
    void CMDialogKey(TMessage& message);

private:
    platform::HWND m_ownerWindow = nullptr;
    std::u16string m_text;
    std::u16string m_caption;
    TRect m_textRect{};
    platform::HICON m_icon = nullptr;
    std::vector<TWinControl*> m_buttons;
    TWinControl* m_default = nullptr;
    int m_escapeAnswer = 0; // 0: Escape and Close do nothing
};

// The form's message-box hook: shows the box and answers the button chosen.
int MessageFormHook(void* owner, const char16_t* text, const char16_t* caption, std::uint32_t style);
// Makes the message-box form answer platform::MessageBox; answers the hook before.
platform::MessageBoxHook InstallMessageForm();

// A box with `text`, the application's title as caption, "OK" and no icon.
void ShowMessage(const AnsiString& text);

} // namespace Vcl
