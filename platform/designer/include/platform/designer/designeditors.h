// Property editors and component editors: the bases that design-time units derive
// from, and the default editors of the property kinds.
//
// A property editor edits one property of PropCount components at once. The designer
// makes it with the count, hands it each component and the component's own record of
// the property (SetPropEntry), then calls Initialize; every later call reads the
// first component and writes all of them. Each typed setter writes every component
// through the type records' accessors and then calls Modified, which tells the
// designer. A setter that raises for one component restores those already written to
// their previous values before the error leaves, so a failing edit of a multiple
// selection changes nothing and tells the designer nothing.
//
// Revert puts back each component's value as it was when the editor was made; a
// component the designer dropped (it went) is left out. An editor with paReadOnly is
// never given typed text by the designer; its value changes through Edit only.
//
// Errors: an integer's text that is no number raises EConvertError "'%s' is not a
// valid integer value"; one outside the type's range EPropertyError "Value must be
// between %d and %d"; an identifier, component name or method name that is none of
// the values EPropertyError "Invalid property value".
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/designer/designintf.h"

#include <platform/vcl/menus.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Designer {

using TGetPropProc = std::function<void(std::unique_ptr<TPropertyEditor> editor)>;

class TPropertyEditor
{
public:
    TPropertyEditor(IDesigner* designer, int propCount);
    virtual ~TPropertyEditor();
    TPropertyEditor(const TPropertyEditor&) = delete;
    TPropertyEditor& operator=(const TPropertyEditor&) = delete;

    // ---- the protocol, in the order the designer calls it ----
    virtual void Initialize() {}
    // `instance` is the index-th edited component (or sub-object), `propInfo` its own
    // record of the property.
    void SetPropEntry(int index, TPersistent* instance, const Vcl::TPropInfo* propInfo);
    virtual void Activate() {}
    // True for one component; false for more unless a kind's editor compares.
    virtual bool AllEqual();
    virtual bool AutoFill() { return true; }
    // With paDialog nothing (a dialog editor opens its dialog); else, with paValueList,
    // the value after the current one in the values (sorted with paSortList), the first
    // after the last.
    virtual void Edit();
    virtual TPropertyAttributes GetAttributes() { return {paRevertable}; }
    TPersistent* GetComponent(int index) const;
    virtual int GetEditLimit() { return 255; }
    virtual AnsiString GetName();
    virtual void GetProperties(const TGetPropProc& proc) {}
    const Vcl::TPropInfo* GetPropInfo() const;
    const TTypeInfo* GetPropType() const;
    virtual AnsiString GetValue() { return "(Unknown)"; }
    virtual void GetValues(const TGetStrProc& proc) {}
    virtual void SetValue(const AnsiString& value) {}
    virtual void Revert();
    // False once a component the editor edits has gone.
    virtual bool ValueAvailable();

    IDesigner* Designer() const noexcept { return m_designer.Get(); }
    int PropCount() const noexcept { return static_cast<int>(m_props.size()); }
    AnsiString Value() { return GetValue(); }

    // Tells the designer.
    void Modified();
    // The designer's: `instance` goes, so every entry of it, or of a sub-object it
    // holds, is dropped.
    void DropInstance_(TPersistent* instance);
    // The component that holds the index-th instance when that is a sub-object (a
    // font): its end drops the entry too. The instance itself unless set.
    void SetHolder_(int index, TPersistent* holder);

protected:
    struct TInstProp
    {
        TPersistent* Instance = nullptr;
        const Vcl::TPropInfo* PropInfo = nullptr;
        Vcl::TPropValue Original;      // the value when the entry was set, for Revert
        TPersistent* Holder = nullptr; // the component the instance belongs to
    };
    // An editor over the same components and property (a sub-property's).
    TPropertyEditor(IDesigner* designer, const std::vector<TInstProp>& props);
    const std::vector<TInstProp>& PropList_() const noexcept { return m_props; }

    std::int64_t GetOrdValue() const { return GetOrdValueAt(0); }
    std::int64_t GetOrdValueAt(int index) const;
    std::int64_t GetInt64Value() const { return GetInt64ValueAt(0); }
    std::int64_t GetInt64ValueAt(int index) const;
    double GetFloatValue() const { return GetFloatValueAt(0); }
    double GetFloatValueAt(int index) const;
    AnsiString GetStrValue() const { return GetStrValueAt(0); }
    AnsiString GetStrValueAt(int index) const;
    Vcl::WideString GetWideStrValue() const { return GetWideStrValueAt(0); }
    Vcl::WideString GetWideStrValueAt(int index) const;
    Vcl::TMethod GetMethodValue() const { return GetMethodValueAt(0); }
    Vcl::TMethod GetMethodValueAt(int index) const;
    Vcl::TObject* GetObjectValue() const { return GetObjectValueAt(0); }
    Vcl::TObject* GetObjectValueAt(int index) const;

    void SetOrdValue(std::int64_t value);
    void SetInt64Value(std::int64_t value);
    void SetFloatValue(double value);
    void SetStrValue(const AnsiString& value);
    void SetWideStrValue(const Vcl::WideString& value);
    void SetMethodValue(const Vcl::TMethod& value);
    void SetObjectValue(Vcl::TObject* value);

    // Writes every component with `write`, undoing all on an error (see the top of the
    // file), then Modified.
    void WriteAll_(const std::function<void(TPersistent* instance, const Vcl::TPropInfo* prop)>& write);
    void WriteEach_(const std::function<void(const TInstProp& entry)>& write);

private:
    const TInstProp& Entry_(int index) const;

    IDesignerPtr m_designer;
    std::vector<TInstProp> m_props;
};

// ---- the kinds' default editors --------------------------------------------------------------

// Integers, characters and enumerations: AllEqual compares the ordinals.
class TOrdinalProperty : public TPropertyEditor
{
public:
    using TPropertyEditor::TPropertyEditor;
    bool AllEqual() override;
};

// The value in decimal; SetValue parses it and checks the type's range.
class TIntegerProperty : public TOrdinalProperty
{
public:
    using TOrdinalProperty::TOrdinalProperty;
    TPropertyAttributes GetAttributes() override { return {paMultiSelect, paRevertable}; }
    AnsiString GetValue() override;
    void SetValue(const AnsiString& value) override;
};

// A printable character as itself, any other as "#<code>"; both are taken.
class TCharProperty : public TOrdinalProperty
{
public:
    using TOrdinalProperty::TOrdinalProperty;
    TPropertyAttributes GetAttributes() override { return {paMultiSelect, paRevertable}; }
    AnsiString GetValue() override;
    void SetValue(const AnsiString& value) override;
};

// The identifiers as values.
class TEnumProperty : public TOrdinalProperty
{
public:
    using TOrdinalProperty::TOrdinalProperty;
    TPropertyAttributes GetAttributes() override
    {
        return {paMultiSelect, paValueList, paSortList, paRevertable};
    }
    AnsiString GetValue() override;
    void GetValues(const TGetStrProc& proc) override;
    void SetValue(const AnsiString& value) override;
};

class TBoolProperty : public TEnumProperty
{
public:
    using TEnumProperty::TEnumProperty;
};

// 64-bit integers in decimal.
class TInt64Property : public TPropertyEditor
{
public:
    using TPropertyEditor::TPropertyEditor;
    bool AllEqual() override;
    TPropertyAttributes GetAttributes() override { return {paMultiSelect, paRevertable}; }
    AnsiString GetValue() override;
    void SetValue(const AnsiString& value) override;
};

// Floats in the shortest decimal form that reads back to the same value.
class TFloatProperty : public TPropertyEditor
{
public:
    using TPropertyEditor::TPropertyEditor;
    bool AllEqual() override;
    TPropertyAttributes GetAttributes() override { return {paMultiSelect, paRevertable}; }
    AnsiString GetValue() override;
    void SetValue(const AnsiString& value) override;
};

class TStringProperty : public TPropertyEditor
{
public:
    using TPropertyEditor::TPropertyEditor;
    bool AllEqual() override;
    TPropertyAttributes GetAttributes() override { return {paMultiSelect, paRevertable}; }
    int GetEditLimit() override { return 255; }
    AnsiString GetValue() override { return GetStrValue(); }
    void SetValue(const AnsiString& value) override { SetStrValue(value); }
};

// Wide strings, shown and typed in the narrow code page.
class TWideStringProperty : public TStringProperty
{
public:
    using TStringProperty::TStringProperty;
};

// "[akLeft,akTop]", with one sub-property per identifier.
class TSetProperty : public TOrdinalProperty
{
public:
    using TOrdinalProperty::TOrdinalProperty;
    TPropertyAttributes GetAttributes() override
    {
        return {paMultiSelect, paSubProperties, paReadOnly, paRevertable};
    }
    AnsiString GetValue() override;
    void GetProperties(const TGetPropProc& proc) override;
};

// One element of a set: "True" when the set holds it.
class TSetElementProperty : public TPropertyEditor
{
public:
    TSetElementProperty(IDesigner* designer, const std::vector<TInstProp>& props, int element);
    bool AllEqual() override;
    TPropertyAttributes GetAttributes() override { return {paMultiSelect, paValueList, paSortList}; }
    AnsiString GetName() override;
    AnsiString GetValue() override;
    void GetValues(const TGetStrProc& proc) override;
    void SetValue(const AnsiString& value) override;

private:
    int m_element;
};

// A sub-object: "(TFont)", its published properties as sub-properties.
class TClassProperty : public TPropertyEditor
{
public:
    using TPropertyEditor::TPropertyEditor;
    TPropertyAttributes GetAttributes() override { return {paMultiSelect, paSubProperties, paReadOnly}; }
    AnsiString GetValue() override;
    void GetProperties(const TGetPropProc& proc) override;
};

// A reference to a component of the root: the names of the root's components of the
// property's class as values, "" for none.
class TComponentProperty : public TPropertyEditor
{
public:
    using TPropertyEditor::TPropertyEditor;
    bool AllEqual() override;
    TPropertyAttributes GetAttributes() override
    {
        return {paMultiSelect, paValueList, paSortList, paRevertable};
    }
    int GetEditLimit() override { return 127; }
    AnsiString GetValue() override;
    void GetValues(const TGetStrProc& proc) override;
    void SetValue(const AnsiString& value) override;
};

// An event: the root's published methods of the event's signature as values. A name
// the root does not have asks the designer to create it (CreateMethod) and show it.
class TMethodProperty : public TPropertyEditor
{
public:
    using TPropertyEditor::TPropertyEditor;
    bool AllEqual() override;
    TPropertyAttributes GetAttributes() override
    {
        return {paMultiSelect, paValueList, paSortList, paRevertable};
    }
    int GetEditLimit() override { return 255; }
    AnsiString GetValue() override;
    void GetValues(const TGetStrProc& proc) override;
    void SetValue(const AnsiString& value) override;
};

// The default editor of the property's kind (and, for the graphics unit's colours and
// fonts and for captions, of its type), when no entry is registered.
TPropertyEditorClass DefaultEditorClass(const Vcl::TPropInfo* propInfo);

// Makes the editors of the published properties that all the instances have (by name
// and type record), each with its entries set and initialized, in the first instance's
// order; with more than one instance, those without paMultiSelect are left out.
// `holders`, when given, names the component of each instance (for sub-objects).
void GetComponentProperties(const std::vector<TPersistent*>& instances, IDesigner* designer,
                            const TGetPropProc& proc, const std::vector<TPersistent*>& holders = {});

// ---- component editors -----------------------------------------------------------------------

class TComponentEditor
{
public:
    TComponentEditor(TComponent* component, IDesigner* designer);
    virtual ~TComponentEditor();
    TComponentEditor(const TComponentEditor&) = delete;
    TComponentEditor& operator=(const TComponentEditor&) = delete;

    // The double click: ExecuteVerb(0) when there are verbs.
    virtual void Edit();
    virtual void ExecuteVerb(int index) {}
    virtual AnsiString GetVerb(int index) { return {}; }
    virtual int GetVerbCount() { return 0; }
    // The verb's menu item before it shows: Caption, Enabled, Checked and Visible.
    virtual void PrepareItem(int index, Vcl::TMenuItem* item) {}
    virtual void Copy() {}

    TComponent* Component() const noexcept { return m_component; }
    IDesigner* Designer() const noexcept { return m_designer.Get(); }

private:
    TComponent* m_component;
    IDesignerPtr m_designer;
};

// Without verbs, the double click shows the handler of the component's OnCreate,
// OnChange or OnClick (in that order of preference, else its first event), creating
// "<component name><event name without On>" when none is bound.
class TDefaultEditor : public TComponentEditor
{
public:
    using TComponentEditor::TComponentEditor;
    void Edit() override;
};

} // namespace Designer
