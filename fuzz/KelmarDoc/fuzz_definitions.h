// The definition sets of the document fuzz targets, read once from their XML text.
#pragma once

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_XMLDefReader.h>

#include <cstddef>

namespace KelmarDocFuzz {

template <std::size_t N>
KelmarDef::DefinitionSetPtr ReadDefinitions(const char (&xml)[N])
{
    KelmarDef::DefinitionSetPtr read = KelmarDef::CreateDefinitionSet(false);
    KelmarDef::XMLDefReader reader(false);
    reader.ReadFromString(Textura::LightStringT<char>(xml, static_cast<int>(N - 1)), read);
    return read;
}

} // namespace KelmarDocFuzz
