// What the document fuzz targets share beside their definition sets: documents made
// from those, and the counting of characters in a path.
#pragma once

#include "fuzz_definitions.h"

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>

#include <KelmarDef_DefinitionSet.h>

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

// How often `c` stands in `text`.
inline int Count(const Textura::StringT<char16_t>& text, char16_t c)
{
    int n = 0;
    for (int i = 0; i < text.Length(); ++i)
        n += text[i] == c;
    return n;
}

} // namespace KelmarDocFuzz
