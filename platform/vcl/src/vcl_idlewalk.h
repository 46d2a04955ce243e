// The count of changes that can alter what an idle step of actions visits in a form:
// the step keeps, per form, the controls it has to call, and walks that list again
// while the count stands where it stood when the list was made.
#pragma once

#include <cstdint>

namespace Vcl::Private {

extern std::uint64_t g_idleWalkGeneration;

// Called by every such change: a control inserted into or removed from its parent's
// children or moved within them, a control's Visible changed, an action link joining
// or leaving an action.
inline void IdleWalkChanged_() noexcept
{
    ++g_idleWalkGeneration;
}

} // namespace Vcl::Private
