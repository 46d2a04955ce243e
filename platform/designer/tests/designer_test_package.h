// The designer tests' package: a widget with one property of each kind the editors
// know, a designed form, a collection, a value-list and a dialog editor, a component
// editor and the package's Register function.
#pragma once

#include <platform/designer/designeditors.h>
#include <platform/vcl/controls.h>
#include <platform/vcl/forms.h>
#include <platform/vcl/menus.h>

#include <cstdint>

namespace DesignerTest {

using Vcl::AnsiString;

extern const Vcl::TTypeInfo kTTabOrderTypeInfo;

class TTestWidget : public Vcl::TCustomControl
{
public:
    explicit TTestWidget(Vcl::TComponent* owner);
    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    const AnsiString& TagID() const noexcept { return m_tagID; }
    // Raises EPropertyError "TagID refused" while RefuseTagID is set.
    void SetTagID(const AnsiString& value);
    std::int64_t RootKey() const noexcept { return m_rootKey; }
    void SetRootKey(std::int64_t value) { m_rootKey = value; }
    Vcl::TPopupMenu* PopupMenu() const noexcept { return m_popup; }
    void SetPopupMenu(Vcl::TPopupMenu* value);
    int TabOrder() const noexcept { return Vcl::TWinControl::TabOrder(); }

    // What a control of the class library does when one of its own settings changes
    // while it is designed: it tells the designer of its form.
    void Changed();

    bool RefuseTagID = false;

protected:
    void Notification(Vcl::TComponent* component, Vcl::TOperation operation) override;

private:
    AnsiString m_tagID;
    std::int64_t m_rootKey = 0;
    Vcl::TPopupMenu* m_popup = nullptr;
};

// A widget class of its own, for the lookup's nearer component class.
class TTestWidgetChild : public TTestWidget
{
public:
    using TTestWidget::TTestWidget;
    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;
};

// The designed form: published handlers of TNotifyEvent's signature and one of
// another.
class TTestForm : public Vcl::TForm
{
public:
    using Vcl::TForm::TForm;
    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    void FormClick(Vcl::TObject* Sender) {}
    void OkClick(Vcl::TObject* Sender) {}
    void FormKeyPress(Vcl::TObject* Sender, char& Key) {}
};

// The kinds the widget lacks: a character, a float, a wide string, a Boolean.
class TKindsObject : public Vcl::TPersistent
{
public:
    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;
    char Letter = 'A';
    double Ratio = 0.5;
    Vcl::WideString Title;
    bool Flag = false;
};

class TTestItem : public Vcl::TCollectionItem
{
public:
    using Vcl::TCollectionItem::TCollectionItem;
    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;
    AnsiString Caption;
};

// Two columns: "Index" and "Caption".
class TTestCollection : public Vcl::TCollection
{
public:
    TTestCollection() : Vcl::TCollection(TTestItem::ClassInfo()) {}
    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;
    int GetAttrCount() override { return 2; }
    AnsiString GetAttr(int index) override;
    AnsiString GetItemAttr(int index, int itemIndex) override;
};

// TagID's values, as a definition gives them (unsorted): a value list sorted by the
// inspector, completed as typed, at most 48 characters.
class TTagIDProperty : public Designer::TStringProperty
{
public:
    using Designer::TStringProperty::TStringProperty;
    Designer::TPropertyAttributes GetAttributes() override
    {
        return {Designer::paValueList, Designer::paSortList, Designer::paRevertable};
    }
    bool AutoFill() override { return true; }
    int GetEditLimit() override { return 48; }
    void GetValues(const Designer::TGetStrProc& proc) override;
};

// The hint through a dialog only: the form "TagDialog" with the edit "edtValue".
class THintDialogProperty : public Designer::TStringProperty
{
public:
    using Designer::TStringProperty::TStringProperty;
    Designer::TPropertyAttributes GetAttributes() override
    {
        return {Designer::paDialog, Designer::paReadOnly};
    }
    void Edit() override;
};

// One verb, "Edit Mask": the dialog for TagID.
class TTestWidgetEditor : public Designer::TComponentEditor
{
public:
    using Designer::TComponentEditor::TComponentEditor;
    void ExecuteVerb(int index) override;
    AnsiString GetVerb(int index) override;
    int GetVerbCount() override { return 1; }
};

// Shows the dialog with `value`; true with the text typed when answered OK.
bool RunTagDialog(AnsiString& value);

// The package's Register: the widget on the page "Test", the two property editors
// and the component editor.
void Register();
inline constexpr const char* kPackage = "designtest";
// Announces the package (once per process).
void AnnounceTestPackage();

} // namespace DesignerTest
