// The fixture of the evaluation and updater tests: the definition set of
// tests/data/eval.xml in a memory session, and one stored document of three blocks
//
//   EVAL  KEY R1  A "root A"  (Build(n) makes more, keyed R<n>)  GRP[0] "" (NAME Ann, ROLE author)
//                             GRP[1] "x" (NAME Bob, ROLE "")
//                             GRP[2] "y" (NAME Cy)
//     MID   KEY M1  A "mid A"  B ""  R "r"
//       LEAF  KEY L1  A "leaf A"  GRP[0] "" (NAME n, ROLE "")
#pragma once

#include "kelmardoc_MemoryStore.h"
#include "kelmardoc_TestSupport.h"

#include <kelmardoc_persistentdocument.h>
#include <kelmardoc_session.h>

#include <platform/registry_testing.h>

#include <string>

namespace KelmarDocTest {

inline KelmarDef::DefinitionSetPtr EvalDefinitions()
{
    static const KelmarDef::DefinitionSetPtr set = LoadDefinitions("eval.xml");
    return set;
}

inline KelmarDef::DocKey EvalKey(int n)
{
    return KelmarDef::DocKey(String::_Format(u"EVAL    %08d", n));
}

// A block's fields and blocks, one line each, for showing that nothing changed.
inline std::string Dump(const KelmarDoc::BlockPtrC& block, const std::string& indent = "")
{
    std::string text;
    const auto fields = [&](auto&& self, const KelmarDoc::FieldPtrC& field, const std::string& in) -> void {
        text += in + Text(field->GetTagID()) + "=" + Text(field->GetPlainValue()) + "\n";
        for (int i = 0; i < field->GetChildFieldCount(); ++i)
            self(self, field->GetChildField(i), in + "  ");
    };
    text += indent + Text(block->GetBlockDefID()) + "\n";
    for (int i = 0; i < block->GetChildFieldCount(); ++i)
        fields(fields, block->GetChildField(i), indent + "  ");
    for (int i = 0; i < block->GetChildBlockCount(); ++i)
        text += Dump(block->GetChildBlock(i), indent + "    ");
    return text;
}

class EvalFixture : public ::testing::Test
{
protected:
    EvalFixture() : session(new MemorySession(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(EvalDefinitions())))
    {
        Build(1);
    }

    // The document above as a new one, its root keyed "R<n>"; the members name it.
    void Build(int n)
    {
        document = NewEval(n);
        root = document->GetRootBlock();
        root->SetChildFieldValue(u"KEY", String(u"R") + String().FromInt(n));
        root->SetChildFieldValue(u"A", u"root A");
        AddGroup(root, u"", u"Ann", u"author");
        AddGroup(root, u"x", u"Bob", u"");
        AddGroup(root, u"y", u"Cy", nullptr);
        mid = root->CreateChildBlock(BlockDef(u"EVAL.MID", EvalDefinitions()));
        mid->SetChildFieldValue(u"KEY", u"M1");
        mid->SetChildFieldValue(u"A", u"mid A");
        mid->CreateChildField(u"B", String());
        mid->CreateChildField(u"R", String(u"r"));
        leaf = mid->CreateChildBlock(BlockDef(u"EVAL.MID.LEAF", EvalDefinitions()));
        leaf->SetChildFieldValue(u"KEY", u"L1");
        leaf->SetChildFieldValue(u"A", u"leaf A");
        leafGroup = AddGroup(leaf, u"", u"n", u"");
    }

    KelmarDoc::PersistentDocumentPtr NewEval(int n) const
    {
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
        EXPECT_TRUE(EvalDefinitions()->FindDocumentDef(String(u"EVAL"), def));
        return session->CreateDocument(def, EvalKey(n));
    }

    // A group instance with its children (none for a null text).
    static FieldPtr AddGroup(const BlockPtr& block, const char16_t* value, const char16_t* name,
                             const char16_t* role)
    {
        const FieldPtr group = block->CreateChildField(u"GRP", String(value));
        if (name)
            group->CreateChildField(u"NAME", String(name));
        if (role)
            group->CreateChildField(u"ROLE", String(role));
        return group;
    }

    KelmarDef::DelimiterRulePtrC Semi() const
    {
        KelmarDef::DelimiterRulePtrC rule;
        EXPECT_TRUE(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(EvalDefinitions())
                        ->FindDelimiterRule(String(u"Semi"), rule));
        return rule;
    }

    platform::TemporaryRegistry registry_;
    // Declared before any document: it outlives them.
    Holdwell::AutoPtr<MemorySession> session;
    KelmarDoc::PersistentDocumentPtr document;
    BlockPtr root, mid, leaf;
    FieldPtr leafGroup;
};

} // namespace KelmarDocTest
