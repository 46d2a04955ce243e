// What the document fuzz targets share: definition sets read from XML text.
#pragma once

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_XMLDefReader.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace KelmarDocFuzz {

inline KelmarDef::DefinitionSetPtr ReadDefinitions(const char* xml, std::size_t length)
{
    KelmarDef::DefinitionSetPtr read = KelmarDef::CreateDefinitionSet(false);
    KelmarDef::XMLDefReader reader(false);
    reader.ReadFromString(Textura::LightStringT<char>(xml, static_cast<int>(length)), read);
    return read;
}

// The root block definition of a document definition of the set.
inline Holdwell::CoPtrC<KelmarDef::IBlockDef> RootDef(const KelmarDef::DefinitionSetPtr& set,
                                                      const char16_t* documentDefID)
{
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef;
    if (!set->FindDocumentDef(Textura::StringT<char16_t>(documentDefID), documentDef))
        std::abort();
    return documentDef->GetRootBlockDef();
}

} // namespace KelmarDocFuzz
