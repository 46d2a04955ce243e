// What the document fuzz targets share: definition sets read from XML text, and the
// text of an input.
#pragma once

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_XMLDefReader.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// The text after the first byte: UTF-16 units when bit 1 of the first byte is set,
// else one character per byte, so that "/", "[", "]" and "." are easy to reach.
inline std::u16string InputText(const std::uint8_t* data, std::size_t size)
{
    std::u16string chars;
    if (data[0] & 2) {
        chars.resize((size - 1) / 2);
        std::memcpy(chars.data(), data + 1, chars.size() * 2);
    } else {
        for (std::size_t i = 1; i < size; ++i)
            chars.push_back(static_cast<char16_t>(data[i]));
    }
    return chars;
}

} // namespace KelmarDocFuzz
