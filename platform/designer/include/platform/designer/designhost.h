// The designer host: a headless form designer that drives the editors as the form
// designer does, over one root read from a text form file. It has no visual surface
// (no grid, no handles, no dragging); it is the designer's side of every editor call.
//
// Open reads the file into a new root of the given class with csDesigning on the root
// and on every component read (set before Loaded, as the designer loads), gives the
// root a window that is never shown, and makes itself the root's Designer. Properties
// gives the inspector's rows for the selection: every published property all selected
// components have, with its editor made, its entries set and initialized. Each change
// through a row refreshes the row's texts. Save writes the root as a text form file.
//
// Modified is counted (ModifiedCount) and told to the observer. The component editors'
// and the property editors' method requests (CreateMethod, ShowMethod, RenameMethod)
// are logged in order. A component of the root that goes leaves the selection, and
// every editor made for it (or for a sub-object it holds) forgets it.
//
// Lifetimes: the host owns the root (nothing else frees it) and must outlive every
// row and editor it handed out, which hold it by reference.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/designer/designeditors.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Designer {

// One row of the inspector.
struct TPropertyRow
{
    std::shared_ptr<TPropertyEditor> Editor;
    AnsiString Name;
    AnsiString Value; // empty when the components' values differ
    TPropertyAttributes Attributes;
    std::vector<AnsiString> Values; // sorted with paSortList, else as the editor gave them
};

// A verb of a component editor, as its menu item shows it.
struct TVerbItem
{
    AnsiString Caption;
    bool Enabled = true;
    bool Checked = false;
    bool Visible = true;
};

// The collection editor's grid: a column per attribute, a row per item.
struct TCollectionGrid
{
    std::vector<AnsiString> Columns;
    std::vector<std::vector<AnsiString>> Rows;
};

class TFormDesigner final : public IDesigner
{
public:
    TFormDesigner();
    // Frees the root.
    ~TFormDesigner();
    TFormDesigner(const TFormDesigner&) = delete;
    TFormDesigner& operator=(const TFormDesigner&) = delete;

    // `formFile` holds a text form file; `rootClass` is a form class that can be made
    // by its record. A root already open is freed first. Errors of the file pass on
    // (nothing is left open).
    void Open(Vcl::TStream* formFile, TClass rootClass);
    void Open(const AnsiString& formText, TClass rootClass);
    Vcl::TCustomForm* Root() const noexcept { return m_root.get(); }

    void Select(const std::vector<TPersistent*>& components);
    std::vector<TPropertyRow> Properties();
    // False (and nothing called) for a paReadOnly row. The text is cut to the editor's
    // GetEditLimit; with AutoFill and paValueList a prefix of a value (ASCII case
    // ignored) becomes that value. The editor's errors pass on.
    bool SetValue(TPropertyRow& row, const AnsiString& text);
    void Edit(TPropertyRow& row);
    void Revert(TPropertyRow& row);
    std::vector<TPropertyRow> SubProperties(TPropertyRow& row);

    std::vector<TVerbItem> Verbs(TComponent* component);
    void ExecuteVerb(TComponent* component, int index);
    void DoubleClick(TComponent* component);
    // On `parent` (the root when null) at the class's own size.
    TComponent* CreateComponent(TClass componentClass, TComponent* parent);

    TCollectionGrid CollectionItems(Vcl::TCollection* collection);
    Vcl::TCollectionItem* AddItem(Vcl::TCollection* collection);
    void DeleteItem(Vcl::TCollection* collection, int index);
    void MoveItem(Vcl::TCollection* collection, int from, int to);

    int ModifiedCount() const noexcept { return m_modifiedCount; }
    void SetOnModified(std::function<void()> observer) { m_onModified = std::move(observer); }
    // "CreateMethod <name>", "ShowMethod <name>", "RenameMethod <old> <new>".
    const std::vector<std::string>& MethodRequests() const noexcept { return m_methodRequests; }

    AnsiString Save();

    // ---- IDesignerHook ----
    void Modified() override;
    void Notification(TPersistent* component, Vcl::TOperation operation) override;
    bool IsDesignMsg(Vcl::TControl* sender, Vcl::TMessage& message) override { return false; }
    void ValidateRename(TComponent* component, const AnsiString& currentName,
                        const AnsiString& newName) override
    {}
    // The base without a leading "T" and the first number from 1 that no component of
    // the root has: "Button1", "Button2" ...
    AnsiString UniqueName(const AnsiString& baseName) override;
    TComponent* GetRoot() override { return m_root.get(); }

    // ---- IDesigner ----
    TComponent* GetComponent(const AnsiString& name) override;
    AnsiString GetComponentName(TComponent* component) override;
    void GetComponentNames(TClass componentClass, const TGetStrProc& proc) override;
    TComponent* CreateComponent(TClass componentClass, TComponent* parent, int left, int top, int width,
                                int height) override;
    void SelectComponent(TPersistent* instance) override;
    std::vector<TPersistent*> GetSelections() override { return m_selection; }
    void SetSelections(const std::vector<TPersistent*>& selections) override { Select(selections); }
    Vcl::TMethod CreateMethod(const AnsiString& name, const TTypeInfo* methodType) override;
    AnsiString GetMethodName(const Vcl::TMethod& method) override;
    void GetMethods(const TTypeInfo* methodType, const TGetStrProc& proc) override;
    bool MethodExists(const AnsiString& name) override;
    void RenameMethod(const AnsiString& currentName, const AnsiString& newName) override;
    void ShowMethod(const AnsiString& name) override;
    Vcl::TCustomForm* GetCustomForm() override { return m_root.get(); }

    // ---- IUnknown: the host's owner ends its life, a count does not ----
    HRESULT QueryInterface(REFIID iid, void** out) override;
    std::uint32_t AddRef() override { return ++m_refs; }
    std::uint32_t Release() override { return --m_refs; }

private:
    void Close_();
    void Refresh_(TPropertyRow& row);
    TPropertyRow MakeRow_(std::unique_ptr<TPropertyEditor> editor);

    Vcl::TOwnedPtr<Vcl::TCustomForm> m_root;
    std::vector<TPersistent*> m_selection;
    std::vector<std::weak_ptr<TPropertyEditor>> m_editors; // every editor made, to drop what goes
    std::vector<std::string> m_methodRequests;
    std::function<void()> m_onModified;
    int m_modifiedCount = 0;
    std::uint32_t m_refs = 0;
};

} // namespace Designer
