// The definitions of tests/data/fields.xml (blocks U, U.SUB, U.SUB.SUBSUB of segment
// UNIT keyed by KEY) and documents on them, for the tests of field paths, iterators,
// image references, frames, linked fields and display values.
#pragma once

#include "kelmardoc_TestSupport.h"

#include <KelmarDef_Segment.h>

#include <string>
#include <vector>

namespace KelmarDocTest {

inline constexpr unsigned long kEnglish = 0x409;

// What a walk or a list yields, as text, in order.
using Names = std::vector<std::string>;

// A definition set read afresh, for a test that changes it.
inline KelmarDef::DefinitionSetPtr LoadFieldsDefinitions()
{
    return LoadDefinitions("fields.xml");
}

inline const KelmarDef::DefinitionSetPtr& FieldsDefinitions()
{
    static const KelmarDef::DefinitionSetPtr set = LoadFieldsDefinitions();
    return set;
}

// A document whose root block U is keyed 1.
inline DocumentPtr NewFieldsDocument(const KelmarDef::DefinitionSetPtr& set = FieldsDefinitions())
{
    DocumentPtr document(new KelmarDoc::Document(false));
    document->CreateRootBlock(BlockDef(u"U", set))->SetChildFieldValue(u"KEY", u"1");
    return document;
}

// A child block of `parent` of the definition at `def` ("U.SUB"), keyed `key`.
inline BlockPtr AddUnitBlock(const BlockPtr& parent, const char16_t* def, const char16_t* key)
{
    const BlockPtr block = parent->CreateChildBlock(BlockDef(def, FieldsDefinitions()));
    block->SetChildFieldValue(u"KEY", key);
    return block;
}

// The field definition at a tag path of segment UNIT, to be changed by a test.
inline Holdwell::AutoPtr<KelmarDef::FieldDef> UnitFieldDef(const KelmarDef::DefinitionSetPtr& set,
                                                           const char16_t* tagPath)
{
    Holdwell::AutoPtrC<KelmarDef::FieldDef> def;
    EXPECT_TRUE(set->FindFieldDef(String(u"UNIT/") + tagPath, def));
    return const_cast<KelmarDef::FieldDef*>(def.Get())->Self();
}

} // namespace KelmarDocTest
