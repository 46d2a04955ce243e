// The process's active layout and the accent a dead key left waiting in each
// layout, shared by every thread under one lock.
#pragma once

#include "keyboard_layouts.h"

#include <functional>

namespace platform::keyboard {

// The layout of a handle; null answers the active one. Nullptr for a handle that
// is no layout.
const Layout* FindLayout(HKL handle);
const Layout& ActiveLayout();
HKL HandleOf(const Layout& layout);

// Runs `step` on the accent waiting in `layout` (0: none) under the lock that
// guards it, so that reading and replacing it is one step for every thread.
void WithWaitingAccent(const Layout& layout, const std::function<void(char16_t& accent)>& step);

} // namespace platform::keyboard
