// LCIDs and ICU's locale names, inside the locale library.
#pragma once

#include "platform/locale.h"

#include <string>

namespace platform::detail {

// ICU's name of the locale whose data an LCID (already resolved) stands for:
// "de_DE"; empty when it has none.
std::string IcuDataLocale(LCID lcid);

// ICU's name of the collation for an LCID (already resolved), with the keywords
// of its sort id ("de_DE@collation=phonebook"); "root" when the LCID names no
// locale (and for the invariant locale).
std::string IcuCollationLocale(LCID lcid);

// The ICU locale in whose language names of languages and countries are given:
// the user's locale.
std::string IcuUserInterfaceLocale();

// The user's language is German (names come from the table's German column).
bool UserSpeaksGerman();

} // namespace platform::detail
