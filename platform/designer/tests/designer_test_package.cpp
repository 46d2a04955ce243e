/*
 * Implements the components, editors and Register function that the designer tests load as a
 * package. Register ties the editors to TTestWidget by property type, class and name, and the
 * ClassInfo tables tell the designer which properties and handlers exist. The hint editor and the
 * component editor both pass their text through RunTagDialog and write it back only after OK. They
 * differ in how the change is reported: the first goes through its property editor, the second
 * calls Modified itself.
 */
#include "designer_test_package.h"

#include <platform/designer/designintf.h>
#include <platform/vcl/forms.h>
#include <platform/vcl/stdctrls.h>
#include <platform/vcl/sysutils.h>

namespace DesignerTest {

using namespace Vcl;

// The bounds are what the editor enforces: 40000 and -2 are both refused with "Value must be
// between -1 and 32767".
const TTypeInfo kTTabOrderTypeInfo = IntegerType("TTabOrder", otSWord, -1, 32767);

TTestWidget::TTestWidget(TComponent* owner) : TCustomControl(owner)
{
    SetBounds(0, 0, 80, 24);
}

TClass TTestWidget::ClassInfo()
{
    namespace P = ControlProps;
    using S = TTestWidget;
    // Static, because kClass below keeps referring to it. TabOrder reads through the widget's own
    // getter but writes through TWinControl's setter, and PopupMenu writes through SetPopupMenu so
    // that the reference is managed.
    static constexpr TPropInfo kProperties[] = {
        P::Align,
        P::Anchors,
        P::Caption,
        P::Color,
        P::Font,
        P::ParentColor,
        P::ParentFont,
        {"PopupMenu", &ClassTypeInfo<TPopupMenu>, Read<&S::PopupMenu>, Write<&S::SetPopupMenu>},
        {"RootKey", &kInt64TypeInfo, Read<&S::RootKey>, Write<&S::SetRootKey>},
        {"TabOrder", &kTTabOrderTypeInfo, Read<&S::TabOrder>, Write<&TWinControl::SetTabOrder>, Default(-1)},
        {"TagID", &kAnsiStringTypeInfo, Read<&S::TagID>, Write<&S::SetTagID>},
        P::OnClick,
    };
    static constexpr TClassInfo kClass = {
        "TTestWidget", &TCustomControl::ClassInfo, &ComponentFactory<TTestWidget>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TTestWidget::ClassType() const
{
    return ClassInfo();
}

void TTestWidget::SetTagID(const AnsiString& value)
{
    // Tested before the assignment, so a refused value leaves m_tagID as it was.
    if (RefuseTagID)
        throw EPropertyError("TagID refused");
    m_tagID = value;
}

void TTestWidget::SetPopupMenu(TPopupMenu* value)
{
    SetComponentReference(this, m_popup, value);
}

void TTestWidget::Notification(TComponent* component, TOperation operation)
{
    TCustomControl::Notification(component, operation);
    // The form's menu can be destroyed before the widget. Without this the property would keep
    // pointing at freed memory; the removal of any other component leaves it alone.
    if (operation == opRemove && component == m_popup)
        m_popup = nullptr;
}

void TTestWidget::Changed()
{
    const TComponentState state = ComponentState();
    // Loading sets properties too, and that must not count as an edit of the form.
    if (!state.Contains(csDesigning) || state.Contains(csLoading) || state.Contains(csDestroying))
        return;
    // A widget without a parent form, or on a form without a designer, has nobody to tell.
    if (TCustomForm* form = GetParentForm(this))
        if (IDesignerHook* designer = form->Designer())
            designer->Modified();
}

TClass TTestWidgetChild::ClassInfo()
{
    // Has no property table of its own; the link to TTestWidget's ClassInfo supplies the inherited
    // ones.
    static constexpr TClassInfo kClass = {"TTestWidgetChild", &TTestWidget::ClassInfo,
                                          &ComponentFactory<TTestWidgetChild>};
    return &kClass;
}

TClass TTestWidgetChild::ClassType() const
{
    return ClassInfo();
}

TClass TTestForm::ClassInfo()
{
    using C = TTestForm;
    // FormKeyPress takes an extra char&, so it does not fit OnClick, whose list shows just the
    // other two.
    static constexpr TMethodInfo kMethods[] = {Method<&C::FormClick>("FormClick"),
                                               Method<&C::OkClick>("OkClick"),
                                               Method<&C::FormKeyPress>("FormKeyPress")};
    static constexpr TClassInfo kClass = {
        "TTestForm", &TForm::ClassInfo, &ComponentFactory<TTestForm>, nullptr, {}, {}, {}, kMethods};
    return &kClass;
}

TClass TTestForm::ClassType() const
{
    return ClassInfo();
}

TClass TKindsObject::ClassInfo()
{
    using S = TKindsObject;
    // The defaults given here must agree with the member initializers, 'A' and false.
    static constexpr TPropInfo kProperties[] = {
        {"Letter", &kCharTypeInfo, Read<&S::Letter>, Write<&S::Letter>, Default('A')},
        {"Ratio", &kDoubleTypeInfo, Read<&S::Ratio>, Write<&S::Ratio>},
        {"Title", &kWideStringTypeInfo, Read<&S::Title>, Write<&S::Title>},
        {"Flag", &kBooleanTypeInfo, Read<&S::Flag>, Write<&S::Flag>, Default(false)},
    };
    static constexpr TClassInfo kClass = {"TKindsObject", &TPersistent::ClassInfo, nullptr, nullptr, {},
                                          kProperties};
    return &kClass;
}

TClass TKindsObject::ClassType() const
{
    return ClassInfo();
}

TClass TTestItem::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TTestItem", &TCollectionItem::ClassInfo, nullptr,
                                          &ItemFactory<TTestItem>};
    return &kClass;
}

TClass TTestItem::ClassType() const
{
    return ClassInfo();
}

TClass TTestCollection::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TTestCollection", &TCollection::ClassInfo};
    return &kClass;
}

TClass TTestCollection::ClassType() const
{
    return ClassInfo();
}

AnsiString TTestCollection::GetAttr(int index)
{
    return index == 0 ? "Index" : "Caption";
}

AnsiString TTestCollection::GetItemAttr(int index, int itemIndex)
{
    // The cast holds because the constructor fixes TTestItem as the item class.
    auto* item = static_cast<TTestItem*>(Items(itemIndex));
    return index == 0 ? AnsiString::_Format("%d", item->Index()) : item->Caption;
}

void TTagIDProperty::GetValues(const Designer::TGetStrProc& proc)
{
    for (const char* value : {"Signatur", "Kleiner Block", "Abstract", "Grosser Block"})
        proc(value);
}

bool RunTagDialog(AnsiString& value)
{
    // The application owns it while it shows, as the designer's dialogs.
    TForm* form = CreateNew<TForm>(Application);
    try {
        form->SetName("TagDialog");
        TEdit* edit = Create<TEdit>(form);
        // Tests reach the edit as "TagDialog.edtValue", so both names are part of the contract.
        edit->SetName("edtValue");
        edit->SetParent(form);
        edit->SetText(value);
        const bool ok = form->ShowModal() == mrOk;
        // The text is read before the form is freed, because the form owns the edit. On Cancel the
        // caller's value stays untouched.
        if (ok)
            value = edit->Text();
        form->Free();
        return ok;
    } catch (...) {
        // Frees the form on the error path too, then passes the error on.
        form->Free();
        throw;
    }
}

void THintDialogProperty::Edit()
{
    AnsiString value = GetStrValue();
    if (RunTagDialog(value))
        SetStrValue(value);
}

void TTestWidgetEditor::ExecuteVerb(int index)
{
    if (index != 0)
        return;
    auto* widget = static_cast<TTestWidget*>(Component());
    AnsiString value = widget->TagID();
    if (!RunTagDialog(value))
        return;
    // This bypasses the property editors, so Modified has to follow by hand. If the setter raises,
    // Modified is not reached.
    widget->SetTagID(value);
    Designer()->Modified();
}

AnsiString TTestWidgetEditor::GetVerb(int index)
{
    return index == 0 ? AnsiString("Edit Mask") : AnsiString();
}

void Register()
{
    RegisterComponents("Test", {TTestWidget::ClassInfo()});
    // Type, class and name together limit the editor to TagID; other string properties of the
    // widget keep theirs.
    Designer::RegisterPropertyEditor(&kAnsiStringTypeInfo, TTestWidget::ClassInfo(), "TagID",
                                     &Designer::PropertyEditorClass<TTagIDProperty>);
    Designer::RegisterPropertyEditor(&kAnsiStringTypeInfo, TTestWidget::ClassInfo(), "Hint",
                                     &Designer::PropertyEditorClass<THintDialogProperty>);
    Designer::RegisterComponentEditor(TTestWidget::ClassInfo(),
                                      &Designer::ComponentEditorClass<TTestWidgetEditor>);
}

void AnnounceTestPackage()
{
    Designer::RegisterPackage(kPackage, "Designer test components", {&Register});
}

} // namespace DesignerTest
