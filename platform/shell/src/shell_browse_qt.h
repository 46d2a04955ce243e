// The default folder-browser provider: a QFileDialog for folders.
#pragma once

#include "platform/shell.h"

namespace platform::shell {

IFolderBrowserProvider& QtFolderBrowserProvider();

} // namespace platform::shell
