#include "orvbasepkg_texteditor.h"

#include "dialogs/ovvclx_dialogforms.h"

#include <platform/keyboard.h>
#include <platform/vcl/vcl_application.h>

namespace orvBasePkg {

using namespace Vcl;

TfrmTextEditor::TfrmTextEditor(TComponent* Owner) : TForm(Owner) {}

void TfrmTextEditor::AfterConstruction()
{
    // The form file is read here; the memo comes after the designed controls.
    TForm::AfterConstruction();
    m_pMemo = Private::AddClientMemo(this);
    m_pMemo->Font()->SetName("Courier New");
    m_pMemo->Font()->SetHeight(-13);
}

TClass TfrmTextEditor::ClassInfo()
{
    using C = TfrmTextEditor;
    static constexpr TFieldInfo kFields[] = {Field<&C::Panel1>("Panel1"), Field<&C::btnCancel>("btnCancel"),
                                             Field<&C::btnOk>("btnOk")};
    static constexpr TMethodInfo kMethods[] = {Method<&C::FormKeyDown>("FormKeyDown")};
    static constexpr TClassInfo kClass = {
        "TfrmTextEditor", &TForm::ClassInfo, &ComponentFactory<TfrmTextEditor>, nullptr, {}, {},
        kFields,          kMethods};
    return &kClass;
}

TClass TfrmTextEditor::ClassType() const
{
    return ClassInfo();
}

void TfrmTextEditor::FormKeyDown(TObject*, std::uint16_t& Key, TShiftState)
{
    if (Key == platform::VK_ESCAPE)
        SetModalResult(mrCancel);
}

bool ExecuteDialog_EditText(Textura::StringT<char16_t>& text, const Textura::StringT<char16_t>& caption)
{
    const Private::FreeAtExit<TfrmTextEditor> form(ComponentFactory<TfrmTextEditor>(Application->MainForm()));
    // A literal: the form is compiled in as designed, in one language.
    form->SetCaption(caption.IsEmpty() ? AnsiString("Edit Text") : AnsiString(caption));
    form->Memo()->SetText(text);
    const bool confirmed = form->ShowModal() == mrOk;
    if (confirmed)
        text = form->Memo()->GetText();
    return confirmed;
}

} // namespace orvBasePkg
