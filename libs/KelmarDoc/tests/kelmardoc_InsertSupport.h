// What the tests of the block and field insert readers share: the definitions of
// tests/data/paste.xml, a memory session over them whose key generator hands out
// keys 101, 102 ..., (the member R of group G made repeatable, the group H not) the three-level fonds every
// test pastes into, and a dump of a document that shows its blocks, keys and fields.
//
// The fonds (key 1):        FOND 1  A=root B=keep
//                             SER 2  A=s2
//                             SER 3  A=s3
//                               FILE 5  A=f5
//                             SER 4  A=s4
#pragma once

#include "kelmardoc_MemoryStore.h"
#include "kelmardoc_TestSupport.h"

#include <kelmardoc_persistentdocument.h>

#include <platform/registry_testing.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KelmarDocTest {

inline const KelmarDef::DefinitionSetPtr& PasteDefinitions()
{
    static const KelmarDef::DefinitionSetPtr set = [] {
        KelmarDef::DefinitionSetPtr read = LoadDefinitions("paste.xml");
        Holdwell::CoPtr<KelmarDef::ISegment> segment;
        Holdwell::AutoPtr<KelmarDef::FieldDef> member;
        EXPECT_TRUE(read->FindSegment(String(u"ARCH"), segment));
        EXPECT_TRUE(segment->FindFieldDef(String(u"R"), member));
        member->SetIsRepeated(true);
        Holdwell::AutoPtr<KelmarDef::FieldDef> group;
        EXPECT_TRUE(segment->FindFieldDef(String(u"H"), group));
        group->SetIsRepeated(false);
        return read;
    }();
    return set;
}

inline std::string PasteNamespace()
{
    return "xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\"";
}

std::string FieldsText(const vosk::IteratorT_<FieldPtr>& fields);

// "A=v", "G=g(M=m)", "G(M=m)": a field with its members in brackets.
inline std::string FieldText(const FieldPtr& field)
{
    std::string text = Text(field->GetTagID());
    if (!field->GetValue().IsEmpty() || field->GetChildFieldCount() == 0)
        text += "=" + Text(field->GetValue());
    if (field->GetChildFieldCount() > 0)
        text += "(" + FieldsText(field->GetChildFieldsIterator()) + ")";
    return text;
}

// "KEY=1 A=root G(M=m)": fields in order.
inline std::string FieldsText(const vosk::IteratorT_<FieldPtr>& fields)
{
    std::string text;
    for (auto it = fields; !it.AtEnd(); it.Next())
        text += (text.empty() ? "" : " ") + FieldText(it.c_At());
    return text;
}

// One line per block in document order: indentation by level, the definition ID, the
// key field's value, the other fields; then "dirty" when the document is.
inline std::string Dump(const KelmarDoc::DocumentPtrC& document)
{
    std::string text;
    const std::function<void(const KelmarDoc::BlockPtrC&, int)> block = [&](const KelmarDoc::BlockPtrC& b,
                                                                            int level) {
        text += std::string(2 * level, ' ') + Text(b->GetBlockDefID()) + " [" + Text(b->GetKeyFieldValue()) +
                "] " + FieldsText(b->GetChildFieldsIterator()) + "\n";
        for (int i = 0; i < b->GetChildBlockCount(); ++i)
            block(b->GetChildBlock(i), level + 1);
    };
    if (document->HasRootBlock())
        block(document->GetRootBlock(), 0);
    return text + (document->IsDirty() ? "dirty\n" : "");
}

class InsertFixture : public ::testing::Test
{
protected:
    InsertFixture() { Rebuild(); }

    // A new session with a new fonds.
    void Rebuild()
    {
        fonds.Reset();
        session = Holdwell::AutoPtr<MemorySession>(
            new MemorySession(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(PasteDefinitions())));
        for (int i = 101; i < 120; ++i)
            session->environment->keys->toHand.push_back(Key(i));
        fonds = NewFonds(1);
        const BlockPtr root = fonds->GetRootBlock();
        root->SetChildFieldValue(u"A", u"root");
        root->SetChildFieldValue(u"B", u"keep");
        Child(root, u"SER", 2, u"s2");
        Child(Child(root, u"SER", 3, u"s3"), u"FILE", 5, u"f5");
        Child(root, u"SER", 4, u"s4");
        Pool(fonds);
    }

    static KelmarDef::BlockKey Key(int n, const char16_t* segment = u"ARCH")
    {
        return KelmarDef::BlockKey(String::_Format(u"%-8s%08d", String(segment), n));
    }
    static Holdwell::CoPtrC<KelmarDef::IBlockDef> Def(const char16_t* id)
    {
        Holdwell::CoPtrC<KelmarDef::IBlockDef> def;
        EXPECT_TRUE(PasteDefinitions()->FindBlockDef(String(id), def)) << Text(String(id));
        return def;
    }
    // A clean fonds of the session keyed `key`.
    PersistentDocumentPtr NewFonds(int key, const char16_t* def = u"FOND") const
    {
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef = Def(def)->GetDocumentDef();
        const PersistentDocumentPtr document = session->CreateDocument(documentDef);
        document->GetRootBlock()->SetChildFieldValue(Def(def)->GetKeyTagID(), String::_Format(u"%d", key));
        document->SetClearState();
        return document;
    }
    // A child of definition FOND.<def> keyed `key` holding A=`a`.
    static BlockPtr Child(const BlockPtr& parent, const char16_t* def, int key, const char16_t* a)
    {
        const Holdwell::CoPtrC<KelmarDef::IBlockDef> blockDef =
            Def((parent->GetDocument()->GetDocumentDefID() + u"." + def).c_str());
        const BlockPtr block = parent->CreateChildBlock(blockDef);
        block->SetChildFieldValue(blockDef->GetKeyTagID(), String::_Format(u"%d", key));
        block->SetChildFieldValue(u"A", a);
        block->GetDocument()->SetClearState();
        return block;
    }
    BlockPtr Block(int key, const KelmarDoc::DocumentPtr& document = {}) const
    {
        BlockPtr block;
        EXPECT_TRUE((document.IsNull() ? fonds : document)->FindBlockByKey(Key(key), block)) << key;
        return block;
    }
    void Pool(const PersistentDocumentPtr& document) const
    {
        const KelmarDoc::DocumentService::LockDocumentPool lock(session->documents.Get(), __FILE__, __LINE__);
        session->documents->AddDocumentToPool(document);
    }
    // The key generator's calls of the test so far.
    std::vector<std::string>& KeyCalls() const { return session->environment->keys->calls; }

    platform::TemporaryRegistry registry_;
    Holdwell::AutoPtr<MemorySession> session;
    PersistentDocumentPtr fonds;
};

// The XML declaration and the fragment, the namespace declared on its first element.
inline std::string Fragment(const std::string& element, const std::string& rest)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + element + " " + PasteNamespace() + " " + rest;
}

// What a reader reported: errors and warnings in order.
struct ReadLog
{
    void Error(Lexmoor::ReaderBase*, int, int, const Lexmoor::ReaderBase::InfoPtr& info)
    {
        errors.push_back(info->GetMessage());
    }
    void Warning(Lexmoor::ReaderBase*, int, int, const String& message) { warnings.push_back(Text(message)); }

    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

} // namespace KelmarDocTest
