// The string-edit dialog: a memo over a bar with OK and Cancel, opened modally by
// ExecuteForm_StringEdit (the grid engine's cell editor). The form file
// TfrmStringEdit compiled into the library gives its bar, buttons and actions; the
// constructor adds the memo.
//
// Main thread only.
#pragma once

#include "ovmemo.h"

#include <platform/vcl/actnlist.h>
#include <platform/vcl/extctrls.h>
#include <platform/vcl/forms.h>
#include <platform/vcl/stdctrls.h>

#include <Textura_String.h>

namespace orvBasePkg {

namespace Private {

class TfrmStringEdit : public Vcl::TForm
{
public:
    explicit TfrmStringEdit(Vcl::TComponent* Owner);

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;
    void AfterConstruction() override;

    // Owned by the form, filling its client area above Panel1.
    TOvMemo* Memo() const noexcept { return m_pMemo; }

    Vcl::TPanel* Panel1 = nullptr;
    Vcl::TButton* btnOK = nullptr;
    Vcl::TButton* btnCancel = nullptr;
    Vcl::TActionList* ActionList = nullptr;
    Vcl::TAction* actOK = nullptr;
    Vcl::TAction* actCancel = nullptr;

    // The form file's bindings.
    void actOKExecute(Vcl::TObject* Sender);
    void actCancelExecute(Vcl::TObject* Sender);
    // Sees every key first (KeyPreview): Enter confirms unless the memo has the
    // focus (there it is a line break), Escape cancels.
    void FormKeyPress(Vcl::TObject* Sender, char& Key);

private:
    TOvMemo* m_pMemo = nullptr;
};

} // namespace Private

// Edits `text` in a string-edit form owned by `owner` (none: the caller's) with the
// caption `caption`. True when the user confirmed; only then is `text` the memo's
// text. The form is gone when the function returns, also when it raises.
bool ExecuteForm_StringEdit(Vcl::TComponent* owner, const Textura::StringT<char16_t>& caption,
                            Textura::StringT<char16_t>& text);

} // namespace orvBasePkg
