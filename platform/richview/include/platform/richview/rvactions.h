// The kit's actions: inserting or editing a hyperlink at the caret.
#pragma once

#include "platform/richview/rvedit.h"

#include "platform/vcl/actnlist.h"

namespace RichView {

// Text and Target by reference; Proceed true on entry, false cancels.
using TRVHyperlinkFormEvent = Vcl::TEvent<void(Vcl::TObject* Sender, bool InsertNew, Vcl::AnsiString& Text,
                                               Vcl::AnsiString& Target, bool& Proceed)>;

// Executing asks for a link's text and target (OnHyperlinkForm, or the kit's dialog
// "Hyperlink" shown modally) and then inserts a new link in one undo step "Insert
// Hyperlink", or changes the link at the caret in one step "Modify Hyperlink" (an
// empty target makes its run plain text again). Enabled while there is an editor
// that is not read-only: Control, or the focused editor when unset.
class TrvActionInsertHyperlink : public Vcl::TCustomAction
{
public:
    explicit TrvActionInsertHyperlink(Vcl::TComponent* owner);

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    // Cleared when the editor is destroyed.
    TCustomRichViewEdit* Control() const noexcept { return m_control; }
    void SetControl(TCustomRichViewEdit* value);

    TColor Color = Vcl::clBlue;
    TColor HoverColor = Vcl::clNone;
    TColor BackColor = Vcl::clNone;
    TColor HoverBackColor = Vcl::clNone;
    TFontStyles Style = TFontStyles{Vcl::fsUnderline};

    TRVHyperlinkFormEvent OnHyperlinkForm;
    Vcl::TNotifyEvent AfterHyperlinkForm;

    // The jump variant of `styleNo` (of the editor's current text style for -1) with
    // the action's colours and font style, found in the sheet or added (not standard).
    int GetHyperlinkStyleNo(TCustomRichViewEdit* editor, int styleNo = -1);
    // A target as tag text: blanks trimmed at both ends, ASCII kept, every other
    // character as the %XX escapes of its UTF-8 bytes (so a target is never cut to
    // what Windows-1252 holds, and reads as the same URL anywhere).
    static Vcl::AnsiString EncodeTarget(const Vcl::WideString& target);

    bool Update() override;
    bool Execute() override;

protected:
    void Notification(Vcl::TComponent* component, Vcl::TOperation operation) override;

private:
    TCustomRichViewEdit* Editor_() const;
    TCustomRichViewEdit* m_control = nullptr;
};

} // namespace RichView
