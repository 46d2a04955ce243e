// The designer's interfaces: what property and component editors call (IDesigner),
// the attributes an editor answers, the registration tables the packages' Register
// functions fill, and the packages themselves.
//
// Registration. A package announces itself with RegisterPackage; LoadPackage runs its
// Register functions once, in order, and every entry they make (palette entries made
// by the component model's RegisterComponents, property editors, component editors,
// actions, classes without icon) belongs to it until UnloadPackage takes them all out
// again. Entries made outside a package stay for the process. A null type or editor
// class is a Faulter assertion.
//
// Lookup. The property editor of a property on a component of a class is the entry
// whose type record is the property's (for a class type, also one of an ancestor
// class), whose component class is the class or an ancestor (null: every class) and
// whose name is the property's (ASCII case ignored) or empty. Of those, a named entry
// beats an unnamed one, then the nearer component class (null is the farthest), then
// the nearer class type, then the later registration. Without any entry the default
// editor of the property's kind answers (designeditors.h). The component editor is the
// entry of the nearest ancestor class, else TDefaultEditor.
//
// Records, never names, are compared: two type records of the same name are two types.
//
// Threads: the user-interface thread only.
#pragma once

#include <platform/vcl/classes.h>
#include <platform/vcl/forms.h>
#include <platform/vcl/typinfo.h>
#include <zunt_RefPtr.h>

#include <functional>
#include <memory>
#include <vector>

namespace Designer {

using Vcl::AnsiString;
using Vcl::TClass;
using Vcl::TComponent;
using Vcl::TPersistent;
using Vcl::TTypeInfo;

class TPropertyEditor;
class TComponentEditor;

using TGetStrProc = std::function<void(const AnsiString& S)>;

// ---- the designer ----------------------------------------------------------------------------

// What the editors ask of the designer of one root (79C5D6E2-3F41-4A8B-B1F0-5D2E8A6C4B93).
struct IDesigner : Vcl::IDesignerHook
{
    // The root's component of that name (the root's own name gives the root), else null.
    virtual TComponent* GetComponent(const AnsiString& name) = 0;
    // "" for null.
    virtual AnsiString GetComponentName(TComponent* component) = 0;
    // The names of the root's components of the class or a descendant, in the root's order.
    virtual void GetComponentNames(TClass componentClass, const TGetStrProc& proc) = 0;
    // A component of the class, owned by the root and named by UniqueName, placed on
    // `parent` (a windowed control) when it is a control; a negative size keeps the
    // class's own.
    virtual TComponent* CreateComponent(TClass componentClass, TComponent* parent, int left, int top,
                                        int width, int height) = 0;
    virtual void SelectComponent(TPersistent* instance) = 0;
    virtual std::vector<TPersistent*> GetSelections() = 0;
    virtual void SetSelections(const std::vector<TPersistent*>& selections) = 0;
    // The root's published method `name` of the method type's signature as a closure on
    // the root; a method the root's class does not publish has no code here, so the
    // closure is empty.
    virtual Vcl::TMethod CreateMethod(const AnsiString& name, const TTypeInfo* methodType) = 0;
    virtual AnsiString GetMethodName(const Vcl::TMethod& method) = 0;
    // The root's published methods of the method type's signature.
    virtual void GetMethods(const TTypeInfo* methodType, const TGetStrProc& proc) = 0;
    virtual bool MethodExists(const AnsiString& name) = 0;
    virtual void RenameMethod(const AnsiString& currentName, const AnsiString& newName) = 0;
    virtual void ShowMethod(const AnsiString& name) = 0;
    virtual Vcl::TCustomForm* GetCustomForm() = 0;

protected:
    ~IDesigner() = default;
};

// How editors hold their designer: a counted reference.
using IDesignerPtr = zunt::Pointers::RefPtr<IDesigner>;

// ---- the editors' attributes -----------------------------------------------------------------

enum class TPropertyAttribute
{
    paValueList,
    paSubProperties,
    paDialog,
    paMultiSelect,
    paAutoUpdate,
    paSortList,
    paReadOnly,
    paRevertable,
    paFullWidthName
};
using enum TPropertyAttribute;
using TPropertyAttributes = Vcl::Set<TPropertyAttribute>;

// ---- the registration tables -----------------------------------------------------------------

using TPropertyEditorClass = std::unique_ptr<TPropertyEditor> (*)(IDesigner* designer, int propCount);
using TComponentEditorClass = std::unique_ptr<TComponentEditor> (*)(TComponent* component,
                                                                    IDesigner* designer);

template <class T>
std::unique_ptr<TPropertyEditor> PropertyEditorClass(IDesigner* designer, int propCount)
{
    return std::make_unique<T>(designer, propCount);
}
template <class T>
std::unique_ptr<TComponentEditor> ComponentEditorClass(TComponent* component, IDesigner* designer)
{
    return std::make_unique<T>(component, designer);
}

struct TPropertyEditorEntry
{
    const TTypeInfo* PropertyType;
    TClass ComponentClass;   // null: every class
    AnsiString PropertyName; // empty: every property of the type
    TPropertyEditorClass EditorClass;
    AnsiString Package; // empty: registered outside a package
};

struct TComponentEditorEntry
{
    TClass ComponentClass;
    TComponentEditorClass EditorClass;
    AnsiString Package;
};

struct TActionEntry
{
    AnsiString Category;
    std::vector<TClass> ActionClasses;
    TClass Resource; // the component whose actions give the defaults; may be null
    AnsiString Package;
};

struct TNoIconEntry
{
    TClass Class;
    AnsiString Package;
};

void RegisterPropertyEditor(const TTypeInfo* propertyType, TClass componentClass,
                            const AnsiString& propertyName, TPropertyEditorClass editorClass);
// The editor for the published property `propertyName` of the class, whose type the
// class's record gives: a property the class does not publish raises Faulter's error
// "Class 'TOvGrid' does not support property 'BorderStyle'", one without a type record
// "Property 'TOvGrid'::'BorderStyle' does not have valid type information".
void RegisterPublishedPropertyEditor(TClass componentClass, const AnsiString& propertyName,
                                     TPropertyEditorClass editorClass);
void RegisterComponentEditor(TClass componentClass, TComponentEditorClass editorClass);
// Classes registered without a palette icon of their own (they are made only in code).
void RegisterNoIcon(std::initializer_list<TClass> classes);
void RegisterActions(const AnsiString& category, std::initializer_list<TClass> actionClasses,
                     TClass resource);
// Takes the classes out of every action entry; an entry left without classes goes.
void UnRegisterActions(std::initializer_list<TClass> actionClasses);

// The tables, in registration order.
std::vector<Vcl::TPaletteEntry> PaletteEntries();
std::vector<TPropertyEditorEntry> PropertyEditorEntries();
std::vector<TComponentEditorEntry> ComponentEditorEntries();
std::vector<TActionEntry> ActionEntries();
std::vector<TNoIconEntry> NoIconEntries();

// The editor class the lookup rule gives the property on a component of the class.
TPropertyEditorClass GetEditorClass(const Vcl::TPropInfo* propInfo, TClass componentClass);
// The component editor for the component (registered or TDefaultEditor), made.
std::unique_ptr<TComponentEditor> GetComponentEditor(TComponent* component, IDesigner* designer);

// ---- packages --------------------------------------------------------------------------------

using TRegisterProc = void (*)();

// Announcing a package again replaces its description and functions (an unloaded one only).
void RegisterPackage(const AnsiString& name, const AnsiString& description,
                     std::vector<TRegisterProc> registerFunctions);
// Runs the Register functions once; loading a loaded package does nothing. An unknown
// name raises Vcl::EInvalidOperation "Package %s is not registered". A Register
// function that raises unloads what the package had made, and the error passes on.
void LoadPackage(const AnsiString& name);
void UnloadPackage(const AnsiString& name);
bool PackageLoaded(const AnsiString& name);

} // namespace Designer

PLATFORM_DEFINE_UUID(Designer::IDesigner, 0x79C5D6E2, 0x3F41, 0x4A8B, 0xB1, 0xF0, 0x5D, 0x2E, 0x8A, 0x6C,
                     0x4B, 0x93);
