// The text transformations by which the NORM_ flags of a compare take effect.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::detail {

// The flags that transform text before collation.
std::uint32_t TransformFlags(std::uint32_t flags);

// The text as the collator sees it under the flags (see platform/collate.h for
// the steps and their order). Returns text itself when no flag applies, else a
// view of buffer, which receives the transformed text.
std::u16string_view PrepareText(std::u16string_view text, std::uint32_t flags, std::u16string& buffer);

} // namespace platform::detail
