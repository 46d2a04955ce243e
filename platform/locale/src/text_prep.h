// The text transformations by which the NORM_ flags of a compare take effect.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::detail {

// The flags that transform text before collation (NORM_IGNORECASE,
// NORM_IGNORENONSPACE, NORM_IGNORESYMBOLS, LINGUISTIC_IGNORECASE,
// LINGUISTIC_IGNOREDIACRITIC, NORM_IGNOREKANATYPE, NORM_IGNOREWIDTH).
constexpr std::uint32_t TransformFlags(std::uint32_t flags)
{
    return flags & (0x00000001 | 0x00000002 | 0x00000004 | 0x00000010 | 0x00000020 | 0x00010000 | 0x00020000);
}

// The text as the collator sees it under the flags (see platform/collate.h for
// the steps and their order). Returns text itself when no flag applies, else a
// view of buffer, which receives the transformed text.
std::u16string_view PrepareText(std::u16string_view text, std::uint32_t flags, std::u16string& buffer);

} // namespace platform::detail
