// Tag paths (the tag IDs from a group down to a field, joined by ".", a repeated
// group's ID carrying its repetition as "[n]") and Iconclass notations (codes of
// digits and letters with bracketed text and keys in parentheses). All of them
// accept any text and never fail.
#pragma once

#include <Textura_String.h>

namespace KelmarDef {

// Removes the index the path carries (the part from the last "[" to the last "]",
// when such a pair stands after the first character), then, for an index of 1 or
// more, puts "[index]" before the last "." (or at the end when there is no "." after
// the first character).
void AddIndexToRepeatedGroupPath(Textura::StringT<char16_t>& path, int index);
// The path without any bracketed part, nested ones included; a "]" without its "["
// stays as it is.
Textura::StringT<char16_t> RemoveIndexFromRepeatedGroupPath(Textura::StringT<char16_t> path);
// The text before the first "." (the whole path when there is none).
Textura::StringT<char16_t> TagPathToTagParentID(Textura::StringT<char16_t> path);
// The text after the first "." (the whole path when there is none).
Textura::StringT<char16_t> TagPathToTagID(Textura::StringT<char16_t> path);

namespace IconClass {

// A doubled ASCII letter outside parentheses becomes single, a single one before
// white space or at the end becomes doubled: 11HH gives 11H and 11H gives 11HH.
Textura::StringT<char16_t> NeglectLetterDuplicates(const Textura::StringT<char16_t>& notation);
// Drops the keys, parenthesised parts holding "+": 25F23(LION)(+12) gives 25F23(LION).
Textura::StringT<char16_t> RemoveKeyNumberPart(const Textura::StringT<char16_t>& notation);
// Replaces bracketed text by a blank: 25F23(LION) gives "25F23( )".
Textura::StringT<char16_t> RemoveAuxiliaryPart(const Textura::StringT<char16_t>& notation);
// Drops every parenthesised part and the blank after one that follows a blank:
// "31A (MAN) 2" gives "31A 2"; the result is trimmed of blanks.
Textura::StringT<char16_t> RemoveAllBrackets(const Textura::StringT<char16_t>& notation);

} // namespace IconClass

} // namespace KelmarDef
