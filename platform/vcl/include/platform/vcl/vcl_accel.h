// Mnemonics: the letter after a caption's "&" ("&&" stands for an "&" itself).
#pragma once

#include "platform/vcl/vcl_sysutils.h"

#include <cstdint>

namespace Vcl {

// The caption marks `key` (a character of CM_DIALOGCHAR) as its mnemonic, ASCII and
// 1252 letters compared without case.
bool IsAccel(std::uint16_t key, const AnsiString& caption);

} // namespace Vcl
