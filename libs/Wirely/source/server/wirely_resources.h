// The string table of the library.
#pragma once

#include <Textura_String.h>

namespace Wirely {
namespace Private {

// The text of entry `id` in the current language; a missing entry raises the resource
// error naming `idText`.
Textura::StringT<char> LoadStringA(unsigned id, const char* idText);

} // namespace Private
} // namespace Wirely
