// The registration of the common controls' window classes.
#include "comctl_internal.h"

#include <platform/syserror.h>

namespace platform {

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init)
{
    if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
        SetLastError(87);
        return 0;
    }
    if (init->dwICC & ICC_TREEVIEW_CLASSES) {
        WNDCLASSEXW existing{};
        existing.cbSize = sizeof existing;
        if (!GetClassInfoExW(nullptr, WC_TREEVIEWW, &existing)) {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.style = CS_DBLCLKS;
            wc.lpfnWndProc = comctl::TreeViewProc;
            wc.lpszClassName = WC_TREEVIEWW;
            if (!RegisterClassExW(&wc))
                return 0;
        }
    }
    return 1;
}

} // namespace platform
