// The registration of the common controls' window classes.
#include "comctl_internal.h"

#include <platform/syserror.h>

namespace platform {

// Walks the table and registers the classes whose ICC bit is set in dwICC; bits that match no row
// are ignored and the answer is still 1.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init)
{
    if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
        SetLastError(87);
        return 0;
    }
    struct Group
    {
        DWORD icc;
        const char16_t* name;
        WNDPROC proc;
    };
    // Two rows share ICC_LISTVIEW_CLASSES, so that one bit brings in both the list view and the
    // header.
    static const Group groups[] = {
        {ICC_TREEVIEW_CLASSES, WC_TREEVIEWW, comctl::TreeViewProc},
        {ICC_LISTVIEW_CLASSES, WC_LISTVIEWW, comctl::ListViewProc},
        {ICC_LISTVIEW_CLASSES, WC_HEADERW, comctl::HeaderProc},
    };
    for (const Group& g : groups) {
        if (!(init->dwICC & g.icc))
            continue;
        WNDCLASSEXW existing{};
        existing.cbSize = sizeof existing;
        // Registering an existing name again would fail, so skipping it lets repeated calls
        // succeed.
        if (GetClassInfoExW(nullptr, g.name, &existing))
            continue;
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = g.proc;
        wc.lpszClassName = g.name;
        // Classes registered by earlier rows stay registered after this failure.
        if (!RegisterClassExW(&wc))
            return 0;
    }
    return 1;
}

} // namespace platform
