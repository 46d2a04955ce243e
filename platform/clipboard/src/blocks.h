// What the clipboard needs of the block table beyond the public functions: taking
// blocks into its ownership, making blocks of its own and reading them whole.
#pragma once

#include "platform/globalmem.h"

#include <string>
#include <string_view>

namespace platform::clipboard {

// Makes the block the clipboard's, so that GlobalFree refuses it. False with code 6
// for a bad handle, 87 for a block the clipboard already owns.
bool TakeBlock(HGLOBAL block);
// Frees a block the clipboard owns.
void FreeClipboardBlock(HGLOBAL block);
// A new movable block that the clipboard owns, holding `bytes`; null with code 8.
HGLOBAL NewClipboardBlock(std::string_view bytes);
// The whole content of a valid block.
std::string ReadBlock(HGLOBAL block);

} // namespace platform::clipboard
