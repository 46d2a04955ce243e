/*
 * Shows a modal dialog in which the user edits a text in a memo. ExecuteForm_StringEdit makes the
 * form, fills the memo and waits; the two actions set the modal result that ends the wait, and the
 * text is copied back only after OK.
 */
#include "ovvclx_formstringedit.h"

#include "dialogs/ovvclx_dialogforms.h"

namespace orvBasePkg {

namespace Private {

using namespace Vcl;

TfrmStringEdit::TfrmStringEdit(TComponent* Owner) : TForm(Owner) {}

void TfrmStringEdit::AfterConstruction()
{
    // The form file is read here; the memo comes after the designed controls.
    TForm::AfterConstruction();
    m_pMemo = AddClientMemo(this);
}

TClass TfrmStringEdit::ClassInfo()
{
    using C = TfrmStringEdit;
    static constexpr TFieldInfo kFields[] = {
        Field<&C::Panel1>("Panel1"),         Field<&C::btnOK>("btnOK"), Field<&C::btnCancel>("btnCancel"),
        Field<&C::ActionList>("ActionList"), Field<&C::actOK>("actOK"), Field<&C::actCancel>("actCancel")};
    static constexpr TMethodInfo kMethods[] = {Method<&C::actOKExecute>("actOKExecute"),
                                               Method<&C::actCancelExecute>("actCancelExecute"),
                                               Method<&C::FormKeyPress>("FormKeyPress")};
    static constexpr TClassInfo kClass = {
        "TfrmStringEdit", &TForm::ClassInfo, &ComponentFactory<TfrmStringEdit>, nullptr, {}, {},
        kFields,          kMethods};
    return &kClass;
}

TClass TfrmStringEdit::ClassType() const
{
    return ClassInfo();
}

void TfrmStringEdit::actOKExecute(TObject*)
{
    SetModalResult(mrOk);
}

void TfrmStringEdit::actCancelExecute(TObject*)
{
    SetModalResult(mrCancel);
}

void TfrmStringEdit::FormKeyPress(TObject*, char& Key)
{
    // Enter inside the memo is left to the memo as a line break; with the focus elsewhere it means
    // OK. Escape cancels from either place.
    if (Key == '\r') {
        if (!m_pMemo->Focused())
            actOK->Execute();
    } else if (Key == '\x1B') {
        actCancel->Execute();
    }
}

} // namespace Private

bool ExecuteForm_StringEdit(Vcl::TComponent* owner, const Textura::StringT<char16_t>& caption,
                            Textura::StringT<char16_t>& text)
{
    // Frees the form on each way out, an exception included.
    const Private::FreeAtExit<Private::TfrmStringEdit> form(
        Vcl::ComponentFactory<Private::TfrmStringEdit>(owner));
    form->SetCaption(Vcl::AnsiString(caption));
    form->Memo()->SetText(text);
    // Any result but mrOk leaves the caller's text as it was.
    if (form->ShowModal() != Vcl::mrOk)
        return false;
    // Read while the form still exists, because the memo goes with it.
    text = form->Memo()->GetText();
    return true;
}

} // namespace orvBasePkg
