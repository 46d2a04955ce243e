// Tag paths and Iconclass notations from definition files and users: any text and
// any index, no failure; a removed index leaves no "[" that was paired.
//
// Input: the first four bytes are the index, the rest the text in UTF-16 units.
#include <KelmarDef_TagPaths.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    std::int32_t index = 0;
    std::memcpy(&index, data, 4);
    const int units = static_cast<int>((size - 4) / 2);
    char16_t* chars = static_cast<char16_t*>(std::malloc(static_cast<std::size_t>(units) * 2 + 2));
    std::memcpy(chars, data + 4, static_cast<std::size_t>(units) * 2);
    const Textura::StringT<char16_t> text(chars, units);
    std::free(chars);

    Textura::StringT<char16_t> path = text;
    KelmarDef::AddIndexToRepeatedGroupPath(path, index);
    KelmarDef::AddIndexToRepeatedGroupPath(path, 0);
    KelmarDef::RemoveIndexFromRepeatedGroupPath(path);
    KelmarDef::TagPathToTagID(text);
    KelmarDef::TagPathToTagParentID(text);
    if (KelmarDef::RemoveIndexFromRepeatedGroupPath(text).Length() > text.Length())
        std::abort();
    KelmarDef::IconClass::NeglectLetterDuplicates(text);
    KelmarDef::IconClass::RemoveKeyNumberPart(text);
    KelmarDef::IconClass::RemoveAuxiliaryPart(text);
    KelmarDef::IconClass::RemoveAllBrackets(text);
    return 0;
}
