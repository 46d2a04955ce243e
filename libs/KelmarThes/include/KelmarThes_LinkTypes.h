// The three kinds of link between thesaurus nodes and their text forms, the only form
// in which a link type travels in requests and is stored. Texts compare exactly
// (letter case counts).
#pragma once

#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Iterators.h>

namespace KelmarThes {

enum LinkTypeEnum
{
    ParentChild = 0, // from the parent (or the root marker "0") to the child
    SeeAlso = 1,     // from the referring node to the node referred to
    Synonym = 2,     // from the node that has the synonym to the synonym
};

// The text form; a value outside the three gives the empty text.
Textura::StringT<char> EnumToStringA(LinkTypeEnum value);
Textura::StringT<char16_t> EnumToStringW(LinkTypeEnum value);

// True and `value` set when the text is one text form exactly; otherwise false and
// `value` untouched.
bool StringAToEnum(const Textura::LightStringT<char>& text, LinkTypeEnum& value);
bool StringWToEnum(const Textura::LightStringT<char16_t>& text, LinkTypeEnum& value);

// The three text forms, each once, in the order of the table that maps them.
vosk::IteratorT_<Textura::StringT<char>> LinkTypeEnum_GetEnumStringsA();
vosk::IteratorT_<Textura::StringT<char16_t>> LinkTypeEnum_GetEnumStringsW();

} // namespace KelmarThes
