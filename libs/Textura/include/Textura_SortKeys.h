// Sort keys and search keys: byte strings whose plain byte order (unsigned, the
// shorter first when one starts the other) is the order of the linguistic
// comparison under the same locale and flags.
//
// A sort key has five sections, each ended by the separator 0x01; no section holds
// a 0x00 or 0x01 byte, so sections can be found by scanning and cut out or
// inserted without disturbing the order of the rest:
//
//   | primary | 01 | accents | 01 | case | 01 | (empty) | 01 | (empty) | 01 |
//
// (the platform's terminating 0x00 is not part of the key). Keys depend on the
// collation's version (platform::GetSortKeyVersion): whatever stores them records it.
#pragma once

#include "Textura_String.h"

#include <cstdint>

namespace Textura {

// The platform key for the text under the locale and `flags | LCMAP_SORTKEY`
// without its terminating 0x00; empty for an empty text.
StringT<char> GetSortKey(LCID locale, std::uint32_t flags, const LightStringT<char>& text);
StringT<char> GetSortKey(LCID locale, std::uint32_t flags, const LightStringT<char16_t>& text);

// The sort key with sections removed, counting separators from the end (Z the last,
// then Y, X, W): everything after Z; the bytes between Y and Z when `flags` holds
// NORM_IGNORECASE; those between X and Y; those between W and X (from the start
// when there is no W). Texts that differ only in accents or case get equal keys.
StringT<char> GetSearchKey(LCID locale, std::uint32_t flags, const LightStringT<char>& text);
StringT<char> GetSearchKey(LCID locale, std::uint32_t flags, const LightStringT<char16_t>& text);

} // namespace Textura
