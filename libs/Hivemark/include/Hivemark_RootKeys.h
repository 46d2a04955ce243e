// The predefined root keys and their symbolic names ("HKEY_CURRENT_USER" ...),
// used in every full key name the library shows.
#pragma once

#include <Textura_String.h>

#include <platform/registry.h>

namespace Hivemark {

using HKEY = platform::HKEY;
using REGSAM = platform::REGSAM;

// The name of a predefined root; any other handle as "0x%08lx" of its value.
Textura::StringT<char16_t> GetHKeyName(HKEY root);

// True, with `root` set, when `name` is one of the seven root names exactly (letter
// case included); false, leaving `root` untouched, otherwise.
bool SymbolicNameToHKey(const Textura::StringT<char16_t>& name, HKEY& root);

} // namespace Hivemark
