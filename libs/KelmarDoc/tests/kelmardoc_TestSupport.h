// The shared fixture of the document tests: the definition set of tests/data/archive.xml
// (a fonds FOND of series SER of files FILE, all of segment ARCH keyed by KEY; a
// document OTH of segment OTHER), documents built on it, and small helpers.
#pragma once

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>
#include <kelmardoc_field.h>

#include <Actwell_EventScripts.h>
#include <Faulter_ExceptionInfo.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_XMLDefReader.h>

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>
#include <kelmar/testing/TreePaths.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace KelmarDocTest {

using String = Textura::StringT<char16_t>;
using KelmarDoc::BlockPtr;
using KelmarDoc::DocumentPtr;
using KelmarDoc::FieldPtr;

// A definition set read afresh from a fixture of tests/data.
inline KelmarDef::DefinitionSetPtr LoadDefinitions(const char* file = "archive.xml")
{
    KelmarDef::DefinitionSetPtr read = KelmarDef::CreateDefinitionSet(true);
    KelmarDef::XMLDefReader reader(true);
    const std::string path = KelmarTest::TreePath(KELMAR_TEST_DATA) + "/" + file;
    reader.ReadFromURL(String(Textura::StringT<char>(path.c_str())), read);
    return read;
}

// The definition set the tests share.
inline const KelmarDef::DefinitionSetPtr& Definitions()
{
    static const KelmarDef::DefinitionSetPtr set = LoadDefinitions();
    return set;
}

// "FOND", "FOND.SER", "FOND.SER.FILE" or "OTH" (the path of own names below the root).
inline Holdwell::CoPtrC<KelmarDef::IBlockDef> BlockDef(const char16_t* path,
                                                       const KelmarDef::DefinitionSetPtr& set = Definitions())
{
    std::u16string rest(path);
    const std::u16string root = rest.substr(0, rest.find(u'.'));
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef;
    EXPECT_TRUE(set->FindDocumentDef(String(root.c_str()), documentDef));
    Holdwell::CoPtrC<KelmarDef::IBlockDef> def = documentDef->GetRootBlockDef();
    std::size_t at = rest.find(u'.');
    while (at != std::u16string::npos) {
        const std::size_t next = rest.find(u'.', at + 1);
        const std::u16string own = rest.substr(at + 1, next == std::u16string::npos ? next : next - at - 1);
        Holdwell::CoPtrC<KelmarDef::IBlockDef> child;
        for (auto it = def->GetChildBlockDefs(); !it.AtEnd(); it.Next()) {
            const std::u16string id = KelmarTest::Wide(it.c_At()->GetID());
            if (id.size() >= own.size() && id.compare(id.size() - own.size(), own.size(), own) == 0)
                child = it.c_At();
        }
        EXPECT_FALSE(child.IsNull()) << std::string(own.begin(), own.end());
        def = child;
        at = next;
    }
    return def;
}

inline Holdwell::AutoPtrC<KelmarDef::FieldDef> FieldDef(const char16_t* tagPath)
{
    Holdwell::AutoPtrC<KelmarDef::FieldDef> def;
    EXPECT_TRUE(Definitions()->FindFieldDef(String(u"ARCH/") + tagPath, def));
    return def;
}

// A document with a root block FOND.
inline DocumentPtr NewDocument(bool threadSafe = false)
{
    DocumentPtr document(new KelmarDoc::Document(threadSafe));
    document->CreateRootBlock(BlockDef(u"FOND"));
    return document;
}

// A child block of `parent` whose key field holds `key` (none for an empty key).
inline BlockPtr AddBlock(const BlockPtr& parent, const char16_t* def, const char16_t* key)
{
    const BlockPtr block = parent->CreateChildBlock(BlockDef(def));
    if (key && *key)
        block->SetChildFieldValue(u"KEY", key);
    return block;
}

inline std::string Text(const String& s)
{
    const std::u16string wide = KelmarTest::Wide(s);
    return std::string(wide.begin(), wide.end());
}

inline std::string Text(const Textura::StringT<char>& s)
{
    return KelmarTest::Narrow(s);
}

// The tag paths in block of a block's child fields, with their repeated indexes.
inline std::vector<std::string> FieldPaths(const BlockPtr& block)
{
    std::vector<std::string> paths;
    for (int i = 0; i < block->GetChildFieldCount(); ++i)
        paths.push_back(Text(block->GetChildField(i)->GetPathInBlock()));
    return paths;
}

// The entries of a log that begin with `prefix`, in order.
inline std::vector<std::string> EntriesStartingWith(const std::vector<std::string>& log,
                                                    const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& entry : log)
        if (entry.compare(0, prefix.size(), prefix) == 0)
            found.push_back(entry);
    return found;
}

// A pointer value of a message as the object it holds, or null.
template <class T>
T* Held(const ZEPT::VariantValue& value)
{
    Holdwell::AutoPtrC<Holdwell::RefObjectBase> object;
    ZEPT::ConvertOrEmpty(object, value);
    return const_cast<T*>(dynamic_cast<const T*>(object.Get()));
}

using KelmarTest::Written;

// The name of a message id of the document layer.
inline std::string MessageName(int id)
{
    const std::map<int, const char*> names = {
        {KelmarDoc::MID_KELMARDOC_DOCUMENT_BLOCK_CHILD_ADDED, "BLOCK_CHILD_ADDED"},
        {KelmarDoc::MID_KELMARDOC_DOCUMENT_BLOCK_CHILD_ADDING, "BLOCK_CHILD_ADDING"},
        {KelmarDoc::MID_KELMARDOC_DOCUMENT_BLOCK_CHILD_REMOVED, "BLOCK_CHILD_REMOVED"},
        {KelmarDoc::MID_KELMARDOC_DOCUMENT_CHANGED, "CHANGED"},
        {KelmarDoc::MID_KELMARDOC_DOCUMENT_FIELD_CHILD_ADDED, "FIELD_CHILD_ADDED"},
        {KelmarDoc::MID_KELMARDOC_DOCUMENT_FIELD_CHILD_REMOVED, "FIELD_CHILD_REMOVED"},
        {KelmarDoc::MID_KELMARDOC_DOCUMENT_FIELD_VALUE_CHANGED, "DOCUMENT_FIELD_VALUE_CHANGED"},
        {KelmarDoc::MID_KELMARDOC_DOCUMENT_INDEXTERMS_COLLECTION_CHANGED, "INDEXTERMS_COLLECTION_CHANGED"},
        {KelmarDoc::MID_KELMARDOC_DOCUMENT_INDEXTERM_ADDED, "INDEXTERM_ADDED"},
        {KelmarDoc::MID_KELMARDOC_DOCUMENT_INDEXTERM_REMOVED, "INDEXTERM_REMOVED"},
        {KelmarDoc::MID_KELMARDOC_DOCUMENT_CLEAR_STATE, "CLEAR_STATE"},
        {KelmarDoc::MID_KELMARDOC_DOCUMENT_DIRTY_STATE, "DIRTY_STATE"},
        {KelmarDoc::MID_KELMARDOC_FIELD_VALUE_CHANGED, "FIELD_VALUE_CHANGED"},
        {KelmarDoc::MID_KELMARDOC_FIELD_DEFINITION_CHANGED, "FIELD_DEFINITION_CHANGED"},
        {ZEPT::MID_ZEPT_UPDATABLEOBJECT_CHANGE, "UPDATABLEOBJECT_CHANGE"},
    };
    const auto found = names.find(id);
    return found == names.end() ? std::to_string(id) : found->second;
}

// Writes the name of every message it receives (with the text of a string argument
// after a blank) into a log shared with other recorders; `onReceive` may raise.
class Recorder : public ZEPT::Notifications::Receiver
{
public:
    explicit Recorder(std::vector<std::string>& log) : m_Log(log) {}
    ~Recorder() override { UnlinkAllBroadcasters(); }

    std::function<void(const ZEPT::Notifications::Message&)> onReceive;

protected:
    void DoReceive(const ZEPT::Notifications::Message& message) const override
    {
        std::string entry = MessageName(message.id);
        for (int i = 0; i < message.values.Count(); ++i) {
            const ZEPT::IValuePtr& value = message.values[i].GetValue();
            if (!value.IsNull() && value->GetCategory() == ZEPT::vcString) {
                String text;
                ZEPT::Convert(text, message.values[i]);
                entry += " " + Text(text);
            }
        }
        m_Log.push_back(entry);
        if (onReceive)
            onReceive(message);
    }

private:
    std::vector<std::string>& m_Log;
};

// A script association that notes when it is released.
class RecordingAssoc : public Actwell::ScriptAssoc, public Holdwell::RefObject
{
public:
    RecordingAssoc(const char16_t* key, std::vector<std::string>& log)
        : Actwell::ScriptAssoc(String(key)), m_Log(log)
    {}
    Holdwell::CoPtr<Actwell::DynamicObject> GetDispatchObject() const override { return {}; }
    String GetType() const override { return String(u"Test"); }
    bool IsComplete() const override { return true; }
    void SetObjectStorage(Actwell::ScriptProcessorPtr) override {}
    void UnregisterSelf() override { m_Log.push_back("released " + Text(GetKey())); }

private:
    std::vector<std::string>& m_Log;
};

} // namespace KelmarDocTest
