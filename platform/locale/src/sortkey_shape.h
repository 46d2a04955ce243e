// Turning collation keys into the Windows sort-key shape.
//
// Output layout (see platform/collate.h):
//
//   | S1 | 01 | S2 | 01 | S3 | 01 | 01 | 00 |
//
// Inside a section the bytes 00, 01 and 02 are written as two bytes, 02 followed
// by the byte plus 2 (02 02, 02 03, 02 04); every other byte stands as it is.
// That code is prefix-free and keeps the byte order, and every byte it writes is
// 02 or more, so a section's end (01) sorts below any byte of a longer section:
// two keys still compare as the sections they were made from.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::detail {

// Reshapes an ICU sort key (levels separated by 01, ended by 00; n counts the
// 00) whose first three levels are primary, secondary and tertiary. Returns the
// size of the result, 00 included; writes it to out only when room holds it all.
std::size_t ReshapeIcuSortKey(const std::uint8_t* icuKey, std::size_t n, std::uint8_t* out, std::size_t room);

// The same for a key of the common shape (its two level separators its only bytes
// below 03), in place: it grows by two bytes, for which key must have room after
// its n bytes (its 00 included); `room` is the number of bytes at key (at least
// n + 2), which may all be read. False, changing nothing, for any other key.
bool ReshapeCommonIcuSortKeyInPlace(std::uint8_t* key, std::size_t n, std::size_t room);

// A key of the same shape whose first section holds the UTF-16 units
// big-endian: the fallback when no collator is available, ordered as the units.
// Returns its size and writes it when room holds it all.
std::size_t CodeUnitSortKey(const char16_t* text, std::size_t n, std::uint8_t* out, std::size_t room);

} // namespace platform::detail
