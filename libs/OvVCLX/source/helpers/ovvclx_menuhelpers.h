// The library's own menu helper, for its windowed controls' context menus.
#pragma once

#include <platform/vcl/vcl_menus.h>

namespace orvBasePkg {

// Updates the action of every item below `item`, depth first in index order (a
// sub-menu before the next item of its parent), each action once; an item without an
// action is passed over and its own sub-items are still updated.
inline void UpdateMenuItemActions(Vcl::TMenuItem* item)
{
    if (item)
        item->InitiateActions();
}

} // namespace orvBasePkg
