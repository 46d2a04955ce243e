// What the document fuzz targets share beside their definition sets: documents made
// from those, and the counting of characters in a path.
#pragma once

#include "fuzz_definitions.h"

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>
#include <kelmardoc_field.h>

#include <KelmarDef_DefinitionSet.h>
#include <kelmar/testing/FuzzInput.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace KelmarDocFuzz {

// A document of the set's document definition `documentDefID`, holding its root block
// keyed `rootKey`.
inline KelmarDoc::DocumentPtr NewDocument(const KelmarDef::DefinitionSetPtr& set,
                                          const char16_t* documentDefID, const char16_t* rootKey)
{
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef;
    if (!set->FindDocumentDef(Textura::StringT<char16_t>(documentDefID), documentDef))
        std::abort();
    const KelmarDoc::DocumentPtr document(new KelmarDoc::Document(false));
    document->CreateRootBlock(documentDef->GetRootBlockDef())
        ->SetChildFieldValue(u"KEY", Textura::StringT<char16_t>(rootKey));
    return document;
}

// The small document of the path targets: a root block FOND keyed 1 with A, two
// repetitions of T and a group G holding M; below it a block SER keyed 2 with A. A
// new one each call.
inline KelmarDoc::DocumentPtr ArchiveDocument()
{
    static const char kDefinitions[] =
        "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Name=\"Fuzz\">"
        "<kx:Tags><kx:Tag ID=\"KEY\"/><kx:Tag ID=\"A\"/><kx:Tag ID=\"T\"/><kx:Tag ID=\"G\"/><kx:Tag "
        "ID=\"M\"/>"
        "</kx:Tags><kx:Segments><kx:Segment ID=\"ARCH\" KeyTag=\"KEY\"><kx:FieldDefs><kx:FieldDef "
        "Tag=\"KEY\"/>"
        "<kx:FieldDef Tag=\"A\"/><kx:FieldDef Tag=\"T\" Repeated=\"true\"/><kx:FieldDef Tag=\"G\">"
        "<kx:FieldDef Tag=\"M\"/></kx:FieldDef></kx:FieldDefs></kx:Segment></kx:Segments><kx:DocumentDefs>"
        "<kx:DocumentDef SqlDest=\"F\"><kx:BlockDef ID=\"FOND\" Segment=\"ARCH\"><kx:BlockDef ID=\"SER\" "
        "Segment=\"ARCH\"/></kx:BlockDef></kx:DocumentDef></kx:DocumentDefs></kx:DefinitionSet>";
    using String = Textura::StringT<char16_t>;
    static const KelmarDef::DefinitionSetPtr set = ReadDefinitions(kDefinitions);
    const KelmarDoc::DocumentPtr document = NewDocument(set, u"FOND", u"1");
    const KelmarDoc::BlockPtr root = document->GetRootBlock();
    root->SetChildFieldValue(u"A", String(u"a"));
    root->CreateChildField(u"T", String(u"t0"));
    root->CreateChildField(u"T", String(u"t1"));
    root->GetChildField(u"G")->CreateChildField(u"M", String(u"m"));
    const KelmarDoc::BlockPtr series =
        root->CreateChildBlock(root->GetBlockDef()->GetChildBlockDefs().c_At());
    series->SetChildFieldValue(u"KEY", String(u"2"));
    series->SetChildFieldValue(u"A", String(u"s"));
    return document;
}

// What the input of a path target chooses: the create flag (bit 0 of the first
// byte) and the text of the rest (bit 1: UTF-16 units, KelmarTest::FuzzText). False
// for an input that is empty or longer than 4096 bytes.
struct PathInput
{
    bool create = false;
    Textura::StringT<char16_t> text;
};

inline bool ReadPathInput(const std::uint8_t* data, std::size_t size, PathInput& input)
{
    if (size < 1 || size > 4096)
        return false;
    input.create = data[0] & 1;
    const std::u16string chars = KelmarTest::FuzzText(data, size, data[0] & 2);
    input.text = Textura::StringT<char16_t>(chars.c_str(), static_cast<int>(chars.size()));
    return true;
}

// How often `c` stands in `text`.
inline int Count(const Textura::StringT<char16_t>& text, char16_t c)
{
    int n = 0;
    for (int i = 0; i < text.Length(); ++i)
        n += text[i] == c;
    return n;
}

} // namespace KelmarDocFuzz
