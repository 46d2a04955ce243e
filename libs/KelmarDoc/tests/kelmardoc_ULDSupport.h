// What the tests of the ULD writer and reader share: the definition set of
// tests/data/uld.xml and the document of the golden file tests/data/uld/document.uld.
#pragma once

#include "kelmardoc_TestSupport.h"

#include <kelmardoc_ulddocwriter.h>

namespace KelmarDocTest {

// The ULD test definitions, with F turned into a reference field (so that it holds
// reference data).
inline const KelmarDef::DefinitionSetPtr& ULDDefinitions()
{
    static const KelmarDef::DefinitionSetPtr set = [] {
        KelmarDef::DefinitionSetPtr read = LoadDefinitions("uld.xml");
        Holdwell::AutoPtr<KelmarDef::FieldDef> def;
        EXPECT_TRUE(read->FindFieldDef(String(u"UNIT/F"), def));
        def->SetDisplayType(KelmarDef::dtReference);
        return read;
    }();
    return set;
}

inline DocumentPtr NewULDDocument(const char16_t* key = u"1")
{
    DocumentPtr document(new KelmarDoc::Document(false));
    const BlockPtr root = document->CreateRootBlock(BlockDef(u"DOC", ULDDefinitions()));
    root->SetChildFieldValue(u"KEY", String(key));
    return document;
}

inline BlockPtr AddULDBlock(const BlockPtr& parent, const char16_t* def, const char16_t* key)
{
    const BlockPtr block = parent->CreateChildBlock(BlockDef(def, ULDDefinitions()));
    block->SetChildFieldValue(u"KEY", String(key));
    return block;
}

// The fixture that the reader's tests read back: a root with a part and a piece below
// it, level lines counting the root, a repeated field, repeated rich text, a group
// with two children, an empty field and a value of two lines.
inline DocumentPtr GoldenDocument()
{
    const DocumentPtr document = NewULDDocument();
    const BlockPtr root = document->GetRootBlock();
    root->SetChildFieldValue(u"TI", String(u"Estate papers"));
    root->CreateChildField(u"NT", String(u"First line of the note\r\nsecond line"));
    for (const char16_t* value : {u"alpha", u"beta", u"gamma"})
        root->CreateChildField(u"R", String(value));
    root->CreateChildField(u"RR", String(u"{\\rtf1 one}"));
    root->CreateChildField(u"RR", String(u"{\\rtf1 two}"));
    const FieldPtr group = root->CreateChildField(u"G", String(u"group"));
    group->CreateChildField(u"M", String(u"member m"));
    group->CreateChildField(u"N", String(u"member n"));
    root->CreateChildField(u"E", String());
    const BlockPtr part = AddULDBlock(root, u"DOC.PART", u"2");
    part->SetChildFieldValue(u"TI", String(u"Letters"));
    const BlockPtr piece = AddULDBlock(part, u"DOC.PART.PIECE", u"3");
    piece->SetChildFieldValue(u"TI", String(u"Letter to the mayor"));
    return document;
}

// The options with which the golden file was written.
inline void GoldenOptions(KelmarDoc::ULDDocWriter& writer)
{
    writer.m_bWriteLevelID = true;
    writer.m_bLevelIDWithRoot = true;
    writer.m_bWriteEmptyFields = true;
}

} // namespace KelmarDocTest
