// A term cut to the length bounds of its index section, for a caller that holds the
// bounds in force (the section's own, else its index definition's).
#pragma once

#include <Textura_String.h>

namespace KelmarDef {

// "" for a term below `minimum`; a term above `maximum` cut to it, followed by "(...)"
// (never between the halves of a surrogate pair); otherwise the term. A bound of 0 or
// less is none.
Textura::StringT<char16_t> TrimTermToBounds(const Textura::StringT<char16_t>& term, int minimum, int maximum);
// The term longer than `maximum` (above 0) cut to it in place as TrimTermToBounds
// cuts it: where the term's block is its own and has the room, without another.
void CutTermToMaximum(Textura::StringT<char16_t>& term, int maximum);

} // namespace KelmarDef
