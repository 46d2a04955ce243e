// The default notification-icon provider: desktop tray icons through Qt.
#pragma once

#include "platform/shell.h"

namespace platform::shell {

INotifyIconProvider& TrayProvider();

} // namespace platform::shell
