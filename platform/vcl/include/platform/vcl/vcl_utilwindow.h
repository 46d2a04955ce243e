// Hidden windows for objects that are no controls but take messages (the clipboard,
// tray icons): a message-only window of the window stand-in whose every message goes
// to a method. The method answers through the record's Result; what it does not
// handle it hands to platform::DefWindowProcW itself.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_controls.h"

namespace Vcl {

// A new hidden window calling `method`; EOutOfResources when the window cannot be made.
platform::HWND AllocateHWnd(TWndMethod method);
// Destroys a window of AllocateHWnd; null does nothing.
void DeallocateHWnd(platform::HWND window);

} // namespace Vcl
