// The user's special folders and the temporary folder, from the XDG variables.
//
//   documents                 $XDG_DOCUMENTS_DIR, else XDG_DOCUMENTS_DIR in
//                             $XDG_CONFIG_HOME/user-dirs.dirs, else $HOME
//   application data (roaming, local and common)
//                             $XDG_DATA_HOME, else $HOME/.local/share
//   temporary                 $TMPDIR, else /tmp; with a final "/"
//
// A variable counts only when it holds an absolute path ($TMPDIR: when it is not
// empty). $HOME, when unset, is the user's home from the password database. Every
// function gives the empty string when it cannot tell (no home folder at all).
#pragma once

#include <Textura_String.h>

namespace Pathwise {

Textura::StringT<char16_t> GetPersonalFolder();
Textura::StringT<char16_t> GetAppsDataRepositoryFolder();
Textura::StringT<char16_t> GetAppsLocalDataRepositoryFolder();
Textura::StringT<char16_t> GetCommonAppsDataRepositoryFolder();
Textura::StringT<char16_t> GetTempFolder();

} // namespace Pathwise
