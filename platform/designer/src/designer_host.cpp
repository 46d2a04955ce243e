// TFormDesigner: the headless designer of one root.
#include "platform/designer/designhost.h"

#include <Faulter_Errors.h>

#include <algorithm>

namespace Designer {

using Vcl::TCustomForm;

namespace {

// The root's name as the file gives it: the reader keeps a designed root's own name,
// so the designer names it first.
AnsiString RootName(Vcl::TMemoryStream& binary)
{
    AnsiString name;
    {
        Vcl::TReader reader(&binary, 256);
        reader.ReadSignature();
        Vcl::TFilerFlags flags;
        int childPos = 0;
        reader.ReadPrefix(flags, childPos);
        reader.ReadStr(); // the class
        name = reader.ReadStr();
    }
    binary.SetPosition(0);
    return name;
}

} // namespace

TFormDesigner::TFormDesigner() = default;

TFormDesigner::~TFormDesigner()
{
    Close_();
}

void TFormDesigner::Close_()
{
    m_selection.clear();
    if (!m_root)
        return;
    // The root's components tell this designer of their end while they go; it forgets
    // them, then the root forgets its designer last.
    TCustomForm* root = m_root.get();
    m_root.release();
    root->Free();
    m_editors.clear();
}

void TFormDesigner::Open(Vcl::TStream* formFile, TClass rootClass)
{
    FAULTER_ASSERT(rootClass && rootClass->CreateComponent &&
                       Vcl::InheritsFrom(rootClass, TCustomForm::ClassInfo()),
                   "designer_host", __LINE__);
    Close_();
    Vcl::TMemoryStream binary;
    Vcl::ObjectTextToBinary(formFile, &binary);
    binary.SetPosition(0);

    // A designed form reads no compiled-in form file of its class: the file opened is
    // its whole content.
    Vcl::Private::t_createNew = rootClass;
    Vcl::TOwnedPtr<TCustomForm> root;
    try {
        root = Vcl::TOwnedPtr<TCustomForm>(dynamic_cast<TCustomForm*>(rootClass->CreateComponent(nullptr)));
    } catch (...) {
        Vcl::Private::t_createNew = nullptr;
        throw;
    }
    Vcl::Private::t_createNew = nullptr;
    // Design mode before reading, so that every component read is made in it and sees
    // it in Loaded.
    root->SetDesigning(true);
    root->SetName(RootName(binary));
    binary.ReadComponent(root.get());
    root->SetDesigner(this);
    // The window exists, never shown: editors reach the designed form's handle.
    root->HandleNeeded();
    m_root = std::move(root);
}

void TFormDesigner::Open(const AnsiString& formText, TClass rootClass)
{
    Vcl::TStringStream stream(formText);
    Open(&stream, rootClass);
}

void TFormDesigner::Select(const std::vector<TPersistent*>& components)
{
    m_selection = components;
}

TPropertyRow TFormDesigner::MakeRow_(std::unique_ptr<TPropertyEditor> editor)
{
    TPropertyRow row;
    row.Editor = std::shared_ptr<TPropertyEditor>(std::move(editor));
    m_editors.push_back(row.Editor);
    Refresh_(row);
    return row;
}

void TFormDesigner::Refresh_(TPropertyRow& row)
{
    TPropertyEditor& editor = *row.Editor;
    row.Name = editor.GetName();
    row.Attributes = editor.GetAttributes();
    row.Value = editor.ValueAvailable() && editor.AllEqual() ? editor.GetValue() : AnsiString();
    row.Values.clear();
    if (!editor.ValueAvailable())
        return;
    editor.GetValues([&](const AnsiString& value) { row.Values.push_back(value); });
    if (row.Attributes.Contains(paSortList))
        std::stable_sort(row.Values.begin(), row.Values.end(), [](const AnsiString& a, const AnsiString& b) {
            return Vcl::AnsiCompareText(a, b) < 0;
        });
}

std::vector<TPropertyRow> TFormDesigner::Properties()
{
    std::erase_if(m_editors, [](const std::weak_ptr<TPropertyEditor>& editor) { return editor.expired(); });
    std::vector<TPropertyRow> rows;
    GetComponentProperties(m_selection, this, [&](std::unique_ptr<TPropertyEditor> editor) {
        rows.push_back(MakeRow_(std::move(editor)));
    });
    return rows;
}

bool TFormDesigner::SetValue(TPropertyRow& row, const AnsiString& text)
{
    TPropertyEditor& editor = *row.Editor;
    if (row.Attributes.Contains(paReadOnly) || !editor.ValueAvailable())
        return false;
    AnsiString value = text.Left(std::max(editor.GetEditLimit(), 0));
    if (editor.AutoFill() && row.Attributes.Contains(paValueList)) {
        const auto exact = std::find_if(row.Values.begin(), row.Values.end(),
                                        [&](const AnsiString& v) { return Vcl::SameText(v, value); });
        const auto prefix = std::find_if(row.Values.begin(), row.Values.end(), [&](const AnsiString& v) {
            return !value.IsEmpty() && v.Length() >= value.Length() &&
                   Vcl::SameText(v.Left(value.Length()), value);
        });
        if (exact == row.Values.end() && prefix != row.Values.end())
            value = *prefix;
    }
    editor.SetValue(value);
    Refresh_(row);
    return true;
}

void TFormDesigner::Edit(TPropertyRow& row)
{
    if (!row.Editor->ValueAvailable())
        return;
    row.Editor->Edit();
    Refresh_(row);
}

void TFormDesigner::Revert(TPropertyRow& row)
{
    row.Editor->Revert();
    Refresh_(row);
}

std::vector<TPropertyRow> TFormDesigner::SubProperties(TPropertyRow& row)
{
    std::vector<TPropertyRow> rows;
    if (!row.Editor->ValueAvailable())
        return rows;
    row.Editor->GetProperties(
        [&](std::unique_ptr<TPropertyEditor> editor) { rows.push_back(MakeRow_(std::move(editor))); });
    return rows;
}

std::vector<TVerbItem> TFormDesigner::Verbs(TComponent* component)
{
    std::unique_ptr<TComponentEditor> editor = GetComponentEditor(component, this);
    std::vector<TVerbItem> verbs;
    for (int i = 0; i < editor->GetVerbCount(); ++i) {
        Vcl::TOwnedPtr<Vcl::TMenuItem> item = Vcl::CreateOwned<Vcl::TMenuItem>(nullptr);
        item->SetCaption(editor->GetVerb(i));
        editor->PrepareItem(i, item.get());
        verbs.push_back({item->Caption(), item->Enabled(), item->Checked(), item->Visible()});
    }
    return verbs;
}

void TFormDesigner::ExecuteVerb(TComponent* component, int index)
{
    GetComponentEditor(component, this)->ExecuteVerb(index);
}

void TFormDesigner::DoubleClick(TComponent* component)
{
    GetComponentEditor(component, this)->Edit();
}

TComponent* TFormDesigner::CreateComponent(TClass componentClass, TComponent* parent)
{
    return CreateComponent(componentClass, parent, 0, 0, -1, -1);
}

TCollectionGrid TFormDesigner::CollectionItems(Vcl::TCollection* collection)
{
    TCollectionGrid grid;
    const int columns = collection->GetAttrCount();
    for (int c = 0; c < columns; ++c)
        grid.Columns.push_back(collection->GetAttr(c));
    for (int i = 0; i < collection->Count(); ++i) {
        std::vector<AnsiString> cells;
        for (int c = 0; c < columns; ++c)
            cells.push_back(collection->GetItemAttr(c, i));
        grid.Rows.push_back(std::move(cells));
    }
    return grid;
}

Vcl::TCollectionItem* TFormDesigner::AddItem(Vcl::TCollection* collection)
{
    Vcl::TCollectionItem* item = collection->Add();
    Modified();
    return item;
}

void TFormDesigner::DeleteItem(Vcl::TCollection* collection, int index)
{
    collection->Delete(index);
    Modified();
}

void TFormDesigner::MoveItem(Vcl::TCollection* collection, int from, int to)
{
    collection->Items(from)->SetIndex(to);
    Modified();
}

AnsiString TFormDesigner::Save()
{
    FAULTER_ASSERT(m_root != nullptr, "designer_host", __LINE__);
    Vcl::TMemoryStream binary;
    binary.WriteComponent(m_root.get());
    binary.SetPosition(0);
    Vcl::TStringStream text;
    Vcl::ObjectBinaryToText(&binary, &text);
    return text.DataString();
}

void TFormDesigner::Modified()
{
    ++m_modifiedCount;
    if (m_onModified)
        m_onModified();
}

void TFormDesigner::Notification(TPersistent* component, Vcl::TOperation operation)
{
    if (operation != Vcl::opRemove)
        return;
    std::erase(m_selection, component);
    for (const std::weak_ptr<TPropertyEditor>& weak : m_editors)
        if (std::shared_ptr<TPropertyEditor> editor = weak.lock())
            editor->DropInstance_(component);
}

AnsiString TFormDesigner::UniqueName(const AnsiString& baseName)
{
    AnsiString base = baseName;
    if (base.Length() > 1 && (base[0] == 'T' || base[0] == 't'))
        base = base.Substring(1, base.Length());
    for (int n = 1;; ++n) {
        const AnsiString name = base + AnsiString::_Format("%d", n);
        if (!m_root || (!m_root->FindComponent(name) && !Vcl::SameText(m_root->Name(), name)))
            return name;
    }
}

TComponent* TFormDesigner::GetComponent(const AnsiString& name)
{
    if (!m_root || name.IsEmpty())
        return nullptr;
    if (Vcl::SameText(m_root->Name(), name))
        return m_root.get();
    return m_root->FindComponent(name);
}

AnsiString TFormDesigner::GetComponentName(TComponent* component)
{
    return component ? component->Name() : AnsiString();
}

void TFormDesigner::GetComponentNames(TClass componentClass, const TGetStrProc& proc)
{
    if (!m_root)
        return;
    for (int i = 0; i < m_root->ComponentCount(); ++i) {
        TComponent* component = m_root->Components(i);
        if (!component->Name().IsEmpty() && component->InheritsFrom(componentClass))
            proc(component->Name());
    }
}

TComponent* TFormDesigner::CreateComponent(TClass componentClass, TComponent* parent, int left, int top,
                                           int width, int height)
{
    FAULTER_ASSERT(m_root && componentClass && componentClass->CreateComponent, "designer_host", __LINE__);
    TComponent* component = componentClass->CreateComponent(m_root.get());
    try {
        component->SetName(UniqueName(componentClass->Name));
        if (auto* control = dynamic_cast<Vcl::TControl*>(component)) {
            auto* container = dynamic_cast<Vcl::TWinControl*>(parent ? parent : m_root.get());
            if (container)
                control->SetParent(container);
            control->SetBounds(left, top, width < 0 ? control->Width() : width,
                               height < 0 ? control->Height() : height);
        } else {
            component->SetDesignInfo(static_cast<std::int32_t>((top & 0xFFFF) << 16 | (left & 0xFFFF)));
        }
    } catch (...) {
        component->Free();
        throw;
    }
    Modified();
    return component;
}

void TFormDesigner::SelectComponent(TPersistent* instance)
{
    Select(instance ? std::vector<TPersistent*>{instance} : std::vector<TPersistent*>{});
}

Vcl::TMethod TFormDesigner::CreateMethod(const AnsiString& name, const TTypeInfo* methodType)
{
    m_methodRequests.push_back("CreateMethod " + std::string(name.c_str()));
    if (!m_root)
        return {};
    Vcl::TMethod method = Vcl::MethodAddress(m_root.get(), name);
    if (!method.Assigned() || (methodType && methodType->Signature && method.Signature &&
                               *method.Signature != *methodType->Signature))
        return {};
    return method;
}

AnsiString TFormDesigner::GetMethodName(const Vcl::TMethod& method)
{
    return Vcl::MethodName(method);
}

void TFormDesigner::GetMethods(const TTypeInfo* methodType, const TGetStrProc& proc)
{
    if (!m_root)
        return;
    for (TClass cls = m_root->ClassType(); cls; cls = cls->ParentClass())
        for (const Vcl::TMethodInfo& method : cls->Methods)
            if (!methodType || !methodType->Signature || *method.Signature == *methodType->Signature)
                proc(method.Name);
}

bool TFormDesigner::MethodExists(const AnsiString& name)
{
    return m_root && Vcl::MethodAddress(m_root.get(), name).Assigned();
}

void TFormDesigner::RenameMethod(const AnsiString& currentName, const AnsiString& newName)
{
    m_methodRequests.push_back("RenameMethod " + std::string(currentName.c_str()) + " " + newName.c_str());
}

void TFormDesigner::ShowMethod(const AnsiString& name)
{
    m_methodRequests.push_back("ShowMethod " + std::string(name.c_str()));
}

HRESULT TFormDesigner::QueryInterface(REFIID iid, void** out)
{
    if (iid == uuidT<IUnknown>::uuid() || iid == uuidT<Vcl::IDesignerHook>::uuid() ||
        iid == uuidT<IDesigner>::uuid()) {
        *out = static_cast<IDesigner*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

} // namespace Designer
