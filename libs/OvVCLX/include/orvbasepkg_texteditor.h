// The text editor: a fixed-pitch memo over a bar with OK and Cancel, opened modally
// by ExecuteDialog_EditText (the data grids' editor of long field texts). The form
// file TfrmTextEditor compiled into the library gives its bar and buttons; the
// constructor adds the memo.
//
// Main thread only.
#pragma once

#include "ovmemo.h"

#include <platform/vcl/extctrls.h>
#include <platform/vcl/forms.h>
#include <platform/vcl/stdctrls.h>

#include <Textura_String.h>

#include <cstdint>

namespace orvBasePkg {

class TfrmTextEditor : public Vcl::TForm
{
public:
    explicit TfrmTextEditor(Vcl::TComponent* Owner);

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;
    void AfterConstruction() override;

    // Owned by the form, filling its client area above Panel1, in "Courier New".
    TOvMemo* Memo() const noexcept { return m_pMemo; }

    Vcl::TPanel* Panel1 = nullptr;
    Vcl::TButton* btnCancel = nullptr;
    Vcl::TButton* btnOk = nullptr;

    // The form file's binding: Escape cancels (the key itself goes on).
    void FormKeyDown(Vcl::TObject* Sender, std::uint16_t& Key, Vcl::TShiftState Shift);

private:
    TOvMemo* m_pMemo = nullptr;
};

// Edits `text` in a text editor owned by the application's main form, titled
// `caption` or "Edit Text" when that is empty. True when the user confirmed; only
// then is `text` the memo's text. The form is gone when the function returns, also
// when it raises. Note the order of the arguments.
bool ExecuteDialog_EditText(Textura::StringT<char16_t>& text, const Textura::StringT<char16_t>& caption);

} // namespace orvBasePkg
