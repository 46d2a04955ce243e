// Windows: creation and destruction, the tree, text, window longs, the default
// procedure, and sending and posting.
#include "winuser_internal.h"

#include "platform/codepage.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace platform::winuser {

namespace {

// Guards gWindows and gThreadTopLevels. It is not recursive and FindQuiet takes it, so code that
// holds it must not look a window up. Each holder here releases it before a message is sent or a
// widget is touched.
std::mutex gMutex;
// Owns each Wnd. The object sits on the heap behind its unique_ptr, so a pointer from FindQuiet
// survives a rehash of the table and dies only when Remove takes the entry out.
std::unordered_map<HWND, std::unique_ptr<Wnd>> gWindows;
// The front is the top of the z-order. Create adds a window here when it has no parent and is not
// message-only, so owned popups are in it as well as unowned windows.
std::vector<HWND> gTopLevels;
std::vector<HWND> gThreadTopLevels; // under gMutex

bool Fail(std::uint32_t error)
{
    SetLastError(error);
    return false;
}

// Alt went down and no other key since: its release enters the menu bar.
bool gAltAlone = false;

// The procedure msgloop calls for every message to one of our windows.
LRESULT Dispatch(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    // Answered before the lookup, so the call runs even when the handle has no entry in the table.
    if (message == kDesktopCall)
        return RunDesktopCall(lParam);
    Wnd* w = FindQuiet(hwnd);
    if (!w || !w->proc)
        return 0;
    KeyMessageArrives(hwnd, message, wParam);
    // The procedure is read from the Wnd for each message, so one replaced through GWLP_WNDPROC
    // takes effect with the next message.
    return w->proc(hwnd, message, wParam, lParam);
}

// Takes the handle out of the one list that holds it, chosen by the parent and threadTop fields as
// they stand, so it must run before either changes. It may take gMutex, so the caller must not
// hold it. For a plain message-only window the last branch finds nothing to erase.
void Unlink(Wnd& w)
{
    if (w.parent) {
        if (Wnd* p = FindQuiet(w.parent))
            std::erase(p->children, w.hwnd);
    } else if (w.threadTop) {
        UnpublishWindow(w.hwnd);
        std::lock_guard lock(gMutex);
        std::erase(gThreadTopLevels, w.hwnd);
    } else {
        UnpublishWindow(w.hwnd);
        std::erase(gTopLevels, w.hwnd);
    }
}

// Lists a window before its descendants, depth first: a window A with children B and C, where B
// has a child D, gives A, B, D, C.
void CollectTree(HWND hwnd, std::vector<HWND>& out)
{
    out.push_back(hwnd);
    if (Wnd* w = FindQuiet(hwnd)) {
        const auto children = w->children;
        for (HWND c : children)
            CollectTree(c, out);
    }
}

// Sends WM_DESTROY parent first. The children are read after the parent's own message, so one
// created by that handler is told too, and they are copied because the handlers may change the
// list.
void SendDestroy(HWND hwnd)
{
    Wnd* w = FindQuiet(hwnd);
    if (!w || w->destroying)
        return;
    // Set before the message goes out: a handler that destroys the same window again gets an
    // immediate true from Destroy instead of a second round of messages.
    w->destroying = true;
    Send(hwnd, WM_DESTROY);
    // The handler may have removed the window, so the old pointer cannot be used after the
    // message.
    if ((w = FindQuiet(hwnd))) {
        const auto children = w->children;
        for (HWND c : children)
            SendDestroy(c);
    }
}

// Takes a window out of the table, its descendants first (those made during its
// WM_NCDESTROY go with it unasked): from here on its handle is invalid.
void Remove(HWND hwnd)
{
    Wnd* w = FindQuiet(hwnd);
    if (!w)
        return;
    // Iterates over a copy, since each nested Remove erases its handle from this very list through
    // Unlink.
    for (HWND c : std::vector<HWND>(w->children))
        Remove(c);
    // Keeps the object alive after its table entry is erased. Lookups fail from then on, while
    // Unlink, the widget and the surface still need its fields. It is freed when the function
    // returns.
    std::unique_ptr<Wnd> gone;
    {
        std::lock_guard lock(gMutex);
        const auto it = gWindows.find(hwnd);
        if (it == gWindows.end())
            return;
        gone = std::move(it->second);
        gWindows.erase(it);
    }
    // Runs after the lock's scope has closed, because Unlink looks up the parent or locks gMutex
    // itself.
    Unlink(*gone);
    // A top-level window that still names this one as its owner becomes unowned, so no dead handle
    // stays in its owner field.
    for (HWND& top : gTopLevels) {
        Wnd* t = FindQuiet(top);
        if (t && t->owner == hwnd)
            t->owner = nullptr;
    }
    // Children went first, so each widget goes before its parent's.
    DestroyWidget(*gone);
    ReleaseSurface(*gone);
    // Pairs with the increment in Create, which counts the windows alive in each class.
    --gone->cls->windows;
    MdiWindowRemoved(hwnd);
    DiscardWindow(hwnd);
}

// WM_NCDESTROY children first, each window removed at the end of its own: a parent
// hears it last, when its children are no windows any more. Once a procedure has
// raised (`error`), the rest are removed without messages.
void SendNcDestroy(HWND hwnd, std::exception_ptr& error)
{
    Wnd* w = FindQuiet(hwnd);
    if (!w)
        return;
    for (HWND c : std::vector<HWND>(w->children))
        SendNcDestroy(c, error);
    if (!error) {
        try {
            Send(hwnd, WM_NCDESTROY);
        } catch (...) {
            error = std::current_exception();
        }
    }
    Remove(hwnd);
}

// The whole destruction of a window and its descendants.
bool Destroy(HWND hwnd)
{
    Wnd* w = FindQuiet(hwnd);
    if (!w)
        return Fail(err::InvalidWindowHandle);
    // A destruction already under way counts as success; the outer call finishes the work.
    if (w->destroying)
        return true;
    // Both values are read now because the Wnd no longer exists when MdiChildGone needs them at
    // the end.
    const HWND mdiClient = (w->exStyle & WS_EX_MDICHILD) ? w->parent : nullptr;
    const bool zoomed = w->maximized && !w->minimized;
    std::exception_ptr error;
    // Owned top-level windows go first, as on Windows.
    for (HWND top : std::vector<HWND>(gTopLevels)) {
        // The loop runs over a copy, as each Destroy shortens gTopLevels. A handle in the copy may
        // already be gone, hence the null check.
        Wnd* t = FindQuiet(top);
        if (t && t->owner == hwnd)
            Destroy(top);
    }
    // Input and caret state is dropped for the whole tree before any WM_DESTROY goes out, while
    // the list of descendants is still complete.
    std::vector<HWND> tree;
    CollectTree(hwnd, tree);
    for (HWND h : tree) {
        ForgetInputOf(h);
        ForgetCaretOf(h);
    }
    // Destroying the owned windows ran their procedures, so this window is looked up again. A
    // top-level widget is hidden before its contents are torn down.
    if ((w = FindQuiet(hwnd)) && w->widget && !w->IsChild())
        ShowWidget(*w, false, false);
    // An exception from a procedure is held back until every window of the tree has left the
    // table. SendNcDestroy then sends nothing more but still removes each window, and the
    // exception is raised again afterwards.
    try {
        SendDestroy(hwnd);
    } catch (...) {
        error = std::current_exception();
    }
    SendNcDestroy(hwnd, error);
    if (error)
        std::rethrow_exception(error);
    if (mdiClient)
        MdiChildGone(mdiClient, hwnd, zoomed);
    return true;
}

// Checks class, parent and thread first, then fills the Wnd, gets a handle, enters it in the table
// and lists, and makes the widget. Only then do WM_NCCREATE, WM_CREATE, WM_SIZE and WM_MOVE go
// out, followed by publishing and showing. Any of these messages may destroy the window, so `w` is
// looked up again after them.
HWND Create(DWORD exStyle, const char16_t* className, const char16_t* windowName, DWORD style, int x, int y,
            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param)
{
    const auto cls = FindClass(className, instance);
    if (!cls) {
        SetLastError(1407); // cannot find window class
        return nullptr;
    }
    // A hidden top-level window of another thread than the user-interface thread
    // (a response window of its own thread) is made without a widget.
    if (parent == GetDesktopWindow())
        parent = nullptr;
    // Without an application yet, a window takes the ordinary path, which sets one up through
    // EnsureApplication. Only when one exists does a hidden, parentless window of another thread
    // count as a thread window.
    const bool threadTop =
        parent == nullptr && !(style & (WS_CHILD | WS_VISIBLE)) && HasApplication() && !IsUiThread();
    // A thread window shares the path without a widget, but unlike a plain message-only one it is
    // listed and published. HWND_MESSAGE is a marker and not a window, so the parent is cleared
    // before it would be looked up.
    const bool messageOnly = parent == HWND_MESSAGE || threadTop;
    if (messageOnly)
        parent = nullptr;
    Wnd* parentWnd = parent ? Find(parent) : nullptr;
    if (parent && !parentWnd)
        return nullptr;
    if ((style & WS_CHILD) && !parentWnd && !messageOnly) {
        SetLastError(1406); // cannot create a top-level child window
        return nullptr;
    }
    if (!messageOnly) {
        EnsureApplication();
        // Qt's widgets live on the thread of the Qt application.
        if (!IsUiThread()) {
            SetLastError(err::InvalidThreadId);
            return nullptr;
        }
    }
    InstallSurfaceHook();
    InstallKeyState();

    auto owned = std::make_unique<Wnd>();
    // Stays valid after `owned` is moved into the table, because the move transfers the pointer
    // and not the object.
    Wnd* w = owned.get();
    w->cls = cls;
    w->proc = cls->proc;
    w->style = style;
    w->exStyle = exStyle;
    w->instance = instance;
    w->messageOnly = messageOnly;
    w->threadTop = threadTop;
    // The zeroed bytes behind non-negative indexes of GetWindowLongPtrW and its relatives; their
    // size is fixed here for the window's life.
    w->extra.assign(std::size_t(cls->wndExtra), 0);
    // For a child the menu argument carries its numeric id. For other windows the given parent
    // only leads to an owner, and that is its root: naming a button inside a dialog makes the
    // dialog the owner.
    if (style & WS_CHILD) {
        w->parent = parent;
        w->id = LONG_PTR(reinterpret_cast<std::uintptr_t>(menu));
    } else {
        w->owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
    }
    // A default x discards the y passed with it, and a default width discards the height:
    // CW_USEDEFAULT with a height of 100 still gives 640 by 480.
    if (x == CW_USEDEFAULT) {
        x = 0;
        y = 0;
    }
    if (width == CW_USEDEFAULT) {
        width = 640;
        height = 480;
    }
    // Negative sizes become zero, so the right edge is never left of the left one: x 10 with width
    // -5 gives left 10 and right 10.
    w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};

    // Nothing has been registered up to here, so a failure only drops `owned`. Dispatch and
    // Destroy are the entry points the message layer is given for this window.
    const HWND hwnd = CreateLayerWindow(Dispatch, Destroy);
    if (!hwnd)
        return nullptr;
    w->hwnd = hwnd;
    {
        std::lock_guard lock(gMutex);
        // The entry must exist before the first message, since Dispatch answers 0 for a handle it
        // cannot find and WM_NCCREATE would then read as a refusal.
        gWindows.emplace(hwnd, std::move(owned));
    }
    ++cls->windows;
    // New children go to the front, so the youngest is the first that GetWindow returns for
    // GW_CHILD.
    if (w->parent)
        parentWnd->children.insert(parentWnd->children.begin(), hwnd);
    else if (threadTop) {
        std::lock_guard lock(gMutex);
        // Never shown: the list keeps no bands (and FindQuiet would take the lock again).
        gThreadTopLevels.insert(gThreadTopLevels.begin(), hwnd);
    } else if (!messageOnly)
        InsertOnTop(gTopLevels, *w);
    if (!messageOnly)
        CreateWidget(*w);

    // Values up to 0xFFFF are no string pointers and give an empty title. The copies of title and
    // class name live until Create returns, because the CREATESTRUCTW points into them while the
    // procedures run.
    const std::u16string name = windowName && reinterpret_cast<std::uintptr_t>(windowName) > 0xFFFF
                                    ? std::u16string(windowName)
                                    : std::u16string();
    const std::u16string clsName = cls->name;
    // The fields run in reverse of the argument order. Position and size have their defaults
    // filled in, and a parent of HWND_MESSAGE or the desktop shows as null.
    CREATESTRUCTW cs{param, instance, menu,        parent,       height,          width,
                     y,     x,        LONG(style), name.c_str(), clsName.c_str(), exStyle};
    bool ok = false;
    try {
        // A zero answer refuses the window. DefWindowProcW stores the title at this message and
        // answers 1, so a procedure that does not pass it on must set the text itself.
        ok = Send(hwnd, WM_NCCREATE, 0, LPARAM(&cs)) != 0;
        if (ok && (w = FindQuiet(hwnd))) {
            w->created = true;
            // The client rectangle is worked out between the two messages, so a WM_CREATE handler
            // can already measure it and place children.
            CalcClient(*w);
            ok = Send(hwnd, WM_CREATE, 0, LPARAM(&cs)) != -1;
        }
    } catch (...) {
        // The half-made window is destroyed before the exception goes on to the caller, unless the
        // procedure has already destroyed it.
        if (FindQuiet(hwnd))
            Destroy(hwnd);
        throw;
    }
    if (!ok || !(w = FindQuiet(hwnd))) {
        if (FindQuiet(hwnd))
            Destroy(hwnd);
        // Set after Destroy, whose handlers may change the last error.
        SetLastError(1400);
        return nullptr;
    }
    const int cw = w->client.right - w->client.left, ch = w->client.bottom - w->client.top;
    Send(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cw, ch));
    if ((w = FindQuiet(hwnd))) {
        const POINT origin{w->rect.left + w->client.left, w->rect.top + w->client.top};
        Send(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    }
    // Published only after the creation messages, with the text as they left it. Children and
    // plain message-only windows are not published.
    if ((w = FindQuiet(hwnd)) && (!messageOnly || threadTop) && !w->IsChild())
        PublishWindow(hwnd, GetCurrentThreadId(), cls->name, w->text);
    if ((w = FindQuiet(hwnd)) && !messageOnly) {
        PlaceWidget(*w);
        if ((style & WS_VISIBLE) && w->IsChild()) {
            // A child made visible is shown without WM_SHOWWINDOW, as on Windows.
            ShowWidget(*w, true, false);
            InvalidateWhole(*w, true);
        } else if (style & WS_VISIBLE) {
            // The bit is cleared first so that ShowWindow starts from a hidden window and the
            // change to visible is a real one.
            w->style &= ~WS_VISIBLE;
            ShowWindow(hwnd, SW_SHOW);
        }
    }
    return FindQuiet(hwnd) ? hwnd : nullptr;
}

// Copies text into a buffer of `size` units with its terminator; the units copied.
template <typename Char>
int CopyOut(const std::basic_string<Char>& text, Char* buffer, int size)
{
    // The result never counts the terminator. "hello" into 4 units copies "hel" plus the zero and
    // returns 3; with size 1 only the zero is written and 0 returned. A null buffer or a size
    // below 1 writes nothing.
    if (!buffer || size <= 0)
        return 0;
    const int n = std::min<int>(int(text.size()), size - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
    return n;
}

} // namespace

// Leaves the last error alone, which suits internal checks. The lock covers only the lookup: the
// pointer is good until something removes the window, so callers look it up again after any call
// that can run a window procedure.
Wnd* FindQuiet(HWND hwnd)
{
    std::lock_guard lock(gMutex);
    const auto it = gWindows.find(hwnd);
    return it == gWindows.end() ? nullptr : it->second.get();
}

// The lookup for public functions, where an unknown handle must be reported through the last
// error.
Wnd* Find(HWND hwnd)
{
    Wnd* w = FindQuiet(hwnd);
    if (!w)
        SetLastError(err::InvalidWindowHandle);
    return w;
}

// Hands out the live list. A loop that can run window procedures should go over a copy, as Destroy
// does, since they may insert or erase.
std::vector<HWND>& TopLevels()
{
    return gTopLevels;
}

// Returned by value, because other threads may change the list as soon as the lock is released.
std::vector<HWND> ThreadTopLevels()
{
    std::lock_guard lock(gMutex);
    return gThreadTopLevels;
}

// Goes straight to the message layer without the check for another process's window that
// SendMessageW makes.
LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return platform::SendMessage(hwnd, message, wParam, lParam);
}

} // namespace platform::winuser

namespace platform {

using namespace winuser;

HWND CreateWindowExW(DWORD exStyle, const char16_t* className, const char16_t* windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param)
{
    return Create(exStyle, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}

HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param)
{
    // A class name of up to 0xFFFF is an atom and must not be read as a string, so it is passed on
    // unconverted.
    const bool atom = reinterpret_cast<std::uintptr_t>(className) <= 0xFFFF;
    const std::u16string cls = atom ? std::u16string() : Widen(className);
    const std::u16string name = Widen(windowName);
    return Create(exStyle, atom ? reinterpret_cast<const char16_t*>(className) : cls.c_str(), name.c_str(),
                  style, x, y, width, height, parent, menu, instance, param);
}

// Climbs the parent links, so a descendant at any depth counts. A window is not its own child, and
// owner links are not followed.
BOOL IsChild(HWND parent, HWND hwnd)
{
    Wnd* w = FindQuiet(hwnd);
    while (w && w->parent) {
        if (w->parent == parent)
            return 1;
        w = FindQuiet(w->parent);
    }
    return 0;
}

HWND GetDesktopWindow()
{
    // No window has this value: the message loop's handles carry the process id in
    // their upper half, and the other negative values are HWND_MESSAGE and the
    // z-order markers.
    return reinterpret_cast<HWND>(std::intptr_t(-4));
}

HWND GetParent(HWND hwnd)
{
    Wnd* w = Find(hwnd);
    if (!w)
        return nullptr;
    return w->IsChild() ? w->parent : w->owner;
}

HWND SetParent(HWND hwnd, HWND parent)
{
    Wnd* w = Find(hwnd);
    Wnd* p = parent ? Find(parent) : nullptr;
    if (!w || (parent && !p))
        return nullptr;
    // Keeps the tree free of cycles: the new parent may be neither the window itself nor one of
    // its descendants. The IsChild arguments therefore ask whether the new parent lies below hwnd.
    if (parent == hwnd || (parent && IsChild(hwnd, parent))) {
        SetLastError(err::InvalidParameter);
        return nullptr;
    }
    // Null for a window that was top-level, so a null result alone does not mean failure.
    const HWND old = w->parent;
    const bool visible = (w->style & WS_VISIBLE) != 0;
    // Must come before the parent field changes, since Unlink uses that field to find the list to
    // leave.
    Unlink(*w);
    w->parent = parent;
    if (parent) {
        w->style = (w->style | WS_CHILD) & ~WS_POPUP;
        p->children.insert(p->children.begin(), hwnd);
    } else {
        w->style &= ~WS_CHILD;
        InsertOnTop(gTopLevels, *w);
    }
    // The widget follows once the lists and style are final. Qt hides a widget that is given a new
    // parent, so a window that was visible is shown again after it is placed.
    ReparentWidget(*w);
    PlaceWidget(*w);
    if (visible)
        ShowWidget(*w, true, false);
    return old;
}

HWND GetWindow(HWND hwnd, UINT relation)
{
    Wnd* w = Find(hwnd);
    if (!w)
        return nullptr;
    // GW_CHILD and GW_OWNER look at the window itself; the remaining relations look at the list it
    // shares with its siblings.
    if (relation == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front();
    if (relation == GW_OWNER)
        return w->IsChild() ? nullptr : w->owner;
    const std::vector<HWND>* list = &gTopLevels;
    if (w->parent) {
        Wnd* p = FindQuiet(w->parent);
        if (!p)
            return nullptr;
        list = &p->children;
    }
    if (list->empty())
        return nullptr;
    // A message-only or thread window is not in gTopLevels, so the search may find nothing and
    // next and previous are then null. In a list A, B, C, the window after B is C, and the one
    // before A is null.
    const auto it = std::find(list->begin(), list->end(), hwnd);
    switch (relation) {
    case GW_HWNDFIRST:
        return list->front();
    case GW_HWNDLAST:
        return list->back();
    case GW_HWNDNEXT:
        return it == list->end() || it + 1 == list->end() ? nullptr : *(it + 1);
    case GW_HWNDPREV:
        return it == list->end() || it == list->begin() ? nullptr : *(it - 1);
    default:
        SetLastError(err::InvalidParameter);
        return nullptr;
    }
}

HWND GetAncestor(HWND hwnd, UINT flags)
{
    Wnd* w = Find(hwnd);
    if (!w)
        return nullptr;
    // GA_PARENT gives the direct parent, null for a top-level window. All other flags climb to the
    // root first, and GA_ROOTOWNER then goes on along the owner links.
    if (flags == GA_PARENT)
        return w->parent;
    while (w->parent) {
        Wnd* p = FindQuiet(w->parent);
        if (!p)
            break;
        w = p;
    }
    if (flags == GA_ROOTOWNER) {
        while (w->owner) {
            Wnd* o = FindQuiet(w->owner);
            if (!o)
                break;
            w = o;
        }
    }
    return w->hwnd;
}

namespace {
// Visits each child before its own children. A false from the callback passes up through every
// level and ends the whole walk.
bool EnumTree(HWND parent, WNDENUMPROC proc, LPARAM lParam)
{
    Wnd* p = FindQuiet(parent);
    if (!p)
        return true;
    for (HWND c : std::vector<HWND>(p->children)) {
        // An earlier callback may have destroyed a window that is still in the copied list.
        if (!FindQuiet(c))
            continue;
        if (!proc(c, lParam))
            return false;
        if (!EnumTree(c, proc, lParam))
            return false;
    }
    return true;
}
} // namespace

namespace {
// This process's top-level windows, the user-interface thread's in z-order, then the
// hidden ones of other threads (a copy: a procedure may make or destroy windows).
std::vector<HWND> ProcessTopLevels()
{
    std::vector<HWND> tops = gTopLevels;
    const std::vector<HWND> threadTops = ThreadTopLevels();
    tops.insert(tops.end(), threadTops.begin(), threadTops.end());
    return tops;
}
} // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam)
{
    if (!proc || (parent && !Find(parent)))
        return 0;
    if (!parent)
        return EnumWindows(proc, lParam);
    EnumTree(parent, proc, lParam);
    return 1;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam)
{
    if (!proc) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    // A zero from the callback here ends the enumeration before the other processes are asked.
    for (HWND top : ProcessTopLevels()) {
        if (FindQuiet(top) && !proc(top, lParam))
            return 1;
    }
    // Then the other processes' windows, in process-id order.
    std::vector<HWND> others;
    remote::Enumerate(others);
    for (HWND top : others) {
        if (!proc(top, lParam))
            return 1;
    }
    return 1;
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam)
{
    if (!proc) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    for (HWND top : ProcessTopLevels()) {
        if (FindQuiet(top) && GetWindowThreadProcessId(top) == threadId && !proc(top, lParam))
            return 1;
    }
    return 1;
}

HWND FindWindowW(const char16_t* className, const char16_t* windowName)
{
    std::shared_ptr<Class> cls;
    if (className) {
        // The null instance leaves the lookup untied to a module. For this process's windows the
        // class found is compared by identity and not by name.
        cls = FindClass(className, nullptr);
        // A class of this process's own atoms must exist; one named may be another process's.
        if (!cls && reinterpret_cast<std::uintptr_t>(className) <= 0xFFFF) {
            SetLastError(1407);
            return nullptr;
        }
    }
    std::vector<HWND> tops = gTopLevels;
    const std::vector<HWND> threadTops = ThreadTopLevels();
    tops.insert(tops.end(), threadTops.begin(), threadTops.end());
    // The user-interface thread's windows come first and in z-order, so of several matches among
    // them the topmost is returned.
    for (HWND top : tops) {
        Wnd* w = FindQuiet(top);
        if (!w || (cls && w->cls != cls))
            continue;
        // Another thread's window: its text as published, never the owner's field.
        std::u16string text;
        if (windowName && w->threadTop && !PublishedText(top, text))
            continue;
        if (!windowName || (w->threadTop ? text : w->text) == windowName)
            return top;
    }
    // The other processes' windows, by name (an atom is this process's own).
    const bool atom = className && reinterpret_cast<std::uintptr_t>(className) <= 0xFFFF;
    std::vector<HWND> others;
    remote::Enumerate(others);
    for (HWND top : others) {
        std::u16string name, text;
        // An atom has no meaning in another process, so the name of the class it stands for is
        // compared instead. `cls` is not null in that case, since an unknown atom has already
        // returned.
        if (className &&
            (!remote::ClassName(top, name) ||
             !SameName(name, atom ? std::u16string_view(cls->name) : std::u16string_view(className))))
            continue;
        if (windowName && (!remote::Text(top, text) || text != windowName))
            continue;
        return top;
    }
    // Lets the caller tell a search without a match, which leaves no error, from an unknown class
    // atom, which leaves 1407.
    SetLastError(err::Success);
    return nullptr;
}

// A null argument means any class or any title, so it must reach FindWindowW as null. An empty
// string would instead match only windows without a title.
HWND FindWindowA(const char* className, const char* windowName)
{
    const bool atom = className && reinterpret_cast<std::uintptr_t>(className) <= 0xFFFF;
    const std::u16string cls = className && !atom ? Widen(className) : std::u16string();
    const std::u16string name = Widen(windowName);
    return FindWindowW(atom        ? reinterpret_cast<const char16_t*>(className)
                       : className ? cls.c_str()
                                   : nullptr,
                       windowName ? name.c_str() : nullptr);
}

int GetWindowTextW(HWND hwnd, char16_t* buffer, int size)
{
    if (IsForeign(hwnd)) {
        // Another process's window: its own text, without a message.
        std::u16string text;
        return remote::Text(hwnd, text) ? CopyOut(text, buffer, size) : 0;
    }
    if (!Find(hwnd))
        return 0;
    if (!buffer || size <= 0)
        return 0;
    // Asked by message, so a window procedure that keeps its own text, as an edit control may, can
    // answer for itself.
    return int(Send(hwnd, WM_GETTEXT, WPARAM(size), LPARAM(buffer)));
}

int GetWindowTextA(HWND hwnd, char* buffer, int size)
{
    if (IsForeign(hwnd)) {
        std::u16string text;
        return remote::Text(hwnd, text) ? CopyOut(Narrow(text), buffer, size) : 0;
    }
    // The text is fetched whole, narrowed and only then cut to the caller's buffer. Asking for the
    // length sends a message, which may destroy the window, hence the lookup on the next line.
    const int length = GetWindowTextLengthW(hwnd);
    if (!buffer || size <= 0 || !FindQuiet(hwnd))
        return 0;
    // One unit more than the length, for the terminator: "abc" needs 4 units, 3 are reported as
    // copied, and the string is cut back to 3 so the zero is not converted.
    std::u16string text(std::size_t(length) + 1, u'\0');
    const int n = GetWindowTextW(hwnd, text.data(), length + 1);
    text.resize(std::size_t(n));
    return CopyOut(Narrow(text), buffer, size);
}

int GetWindowTextLengthW(HWND hwnd)
{
    if (IsForeign(hwnd)) {
        std::u16string text;
        return remote::Text(hwnd, text) ? int(text.size()) : 0;
    }
    return Find(hwnd) ? int(Send(hwnd, WM_GETTEXTLENGTH)) : 0;
}

int GetWindowTextLengthA(HWND hwnd)
{
    return GetWindowTextLengthW(hwnd); // one Windows-1252 byte per unit
}

BOOL SetWindowTextW(HWND hwnd, const char16_t* text)
{
    if (!Find(hwnd))
        return 0;
    return BOOL(Send(hwnd, WM_SETTEXT, 0, LPARAM(text ? text : u"")));
}

BOOL SetWindowTextA(HWND hwnd, const char* text)
{
    const std::u16string wide = Widen(text);
    return SetWindowTextW(hwnd, wide.c_str());
}

// Negative indexes name fields of the window; the others are byte offsets into the extra bytes of
// its class.
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index)
{
    Wnd* w = Find(hwnd);
    if (!w)
        return 0;
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_USERDATA:
        return w->userData;
    case GWLP_ID:
        return w->id;
    case GWL_STYLE:
        // Goes through a signed 32-bit value, so a style with its highest bit set, such as
        // WS_POPUP, comes back negative and sign-extended.
        return LONG_PTR(LONG(w->style));
    case GWL_EXSTYLE:
        return LONG_PTR(LONG(w->exStyle));
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(w->IsChild() ? w->parent : w->owner);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    default:
        break;
    }
    // The whole value must fit: with 16 extra bytes and an 8-byte LONG_PTR, offset 8 is the last
    // one accepted. The sign is tested first, before the cast would turn a negative index into a
    // huge one.
    if (index < 0 || std::size_t(index) + sizeof(LONG_PTR) > w->extra.size()) {
        SetLastError(1413);
        return 0;
    }
    LONG_PTR value;
    // Copied bytewise because the offset need not be aligned for a LONG_PTR.
    std::memcpy(&value, w->extra.data() + index, sizeof value);
    return value;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index)
{
    return GetWindowLongPtrW(hwnd, index);
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value)
{
    Wnd* w = Find(hwnd);
    if (!w)
        return 0;
    LONG_PTR old = 0;
    // Clears the error, so that a caller who gets 0 can tell an old value of 0 from a failure.
    SetLastError(err::Success);
    switch (index) {
    case GWLP_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        if (!value) {
            SetLastError(err::InvalidParameter);
            return 0;
        }
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWLP_USERDATA:
        old = w->userData;
        w->userData = value;
        return old;
    case GWLP_ID:
        old = w->id;
        w->id = value;
        return old;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
        DWORD& field = index == GWL_STYLE ? w->style : w->exStyle;
        old = LONG_PTR(LONG(field));
        // Visibility and enabling keep their own functions' bookkeeping.
        const DWORD keep = index == GWL_STYLE ? (WS_VISIBLE | WS_CHILD) : 0;
        // Takes the new bits except the kept ones, which stay as they are. Setting WS_VISIBLE on a
        // hidden window thus leaves the field hidden at first, and the ShowWindow call below makes
        // the change.
        field = (DWORD(value) & ~keep) | (field & keep);
        if (index == GWL_STYLE && ((DWORD(value) ^ DWORD(old)) & WS_VISIBLE))
            ShowWindow(hwnd, (DWORD(value) & WS_VISIBLE) ? SW_SHOWNA : SW_HIDE);
        return old;
    }
    case GWLP_HWNDPARENT:
        old = reinterpret_cast<LONG_PTR>(w->IsChild() ? w->parent : w->owner);
        // A child is moved in the tree with all that SetParent does; for a top-level window only
        // the owner field changes.
        if (w->IsChild())
            SetParent(hwnd, reinterpret_cast<HWND>(value));
        else
            w->owner = reinterpret_cast<HWND>(value);
        return old;
    case GWLP_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
    default:
        break;
    }
    if (index < 0 || std::size_t(index) + sizeof(LONG_PTR) > w->extra.size()) {
        SetLastError(1413);
        return 0;
    }
    std::memcpy(&old, w->extra.data() + index, sizeof old);
    std::memcpy(w->extra.data() + index, &value, sizeof value);
    return old;
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value)
{
    return SetWindowLongPtrW(hwnd, index, value);
}

LONG GetWindowLongW(HWND hwnd, int index)
{
    Wnd* w = Find(hwnd);
    if (!w)
        return 0;
    // Extra bytes are read 4 at a time here, so an offset too near the end for a LONG_PTR may
    // still hold a LONG. Negative indexes go through the wide function and keep only the low 32
    // bits.
    if (index >= 0) {
        if (std::size_t(index) + sizeof(LONG) > w->extra.size()) {
            SetLastError(1413);
            return 0;
        }
        LONG value;
        std::memcpy(&value, w->extra.data() + index, sizeof value);
        return value;
    }
    return LONG(GetWindowLongPtrW(hwnd, index));
}

LONG SetWindowLongW(HWND hwnd, int index, LONG value)
{
    Wnd* w = Find(hwnd);
    if (!w)
        return 0;
    if (index >= 0) {
        if (std::size_t(index) + sizeof(LONG) > w->extra.size()) {
            SetLastError(1413);
            return 0;
        }
        LONG old;
        std::memcpy(&old, w->extra.data() + index, sizeof old);
        std::memcpy(w->extra.data() + index, &value, sizeof value);
        return old;
    }
    if (index == GWLP_WNDPROC) {
        SetLastError(1413); // a procedure does not fit 32 bits
        return 0;
    }
    return LONG(SetWindowLongPtrW(hwnd, index, LONG_PTR(value)));
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Calls the procedure directly, without Dispatch, so a subclass can hand a message on to the
    // procedure it replaced without coming back to itself.
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallWindowProcW(proc, hwnd, message, wParam, lParam);
}

// `w` holds only until a case sends a message or calls out to something that does; cases that need
// the window afterwards look it up again.
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Wnd* w = FindQuiet(hwnd);
    if (!w)
        return 0;
    switch (message) {
    case WM_NCCREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        if (cs && cs->lpszName)
            w->text = cs->lpszName;
        return 1;
    }
    case WM_NCCALCSIZE: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (r) {
            const RECT in = NonClientInsets(*w);
            r->left += in.left;
            r->top += in.top;
            // The client rectangle never turns inside out: a width of 10 with insets of 4 and 8
            // gives left 4 and right max(4, 2) = 4, an empty width.
            r->right = std::max(r->left, r->right - in.right);
            r->bottom = std::max(r->top, r->bottom - in.bottom);
        }
        return 0;
    }
    case WM_SETTEXT:
        w->text = lParam ? reinterpret_cast<const char16_t*>(lParam) : u"";
        // The published copy is what other threads' searches compare, so it must follow each
        // change of a top-level window's text.
        if (!w->IsChild())
            PublishText(hwnd, w->text);
        if (!w->IsChild() && (w->style & WS_CAPTION) == WS_CAPTION)
            w->frameDirty = true;
        return 1;
    case WM_GETTEXT:
        return CopyOut(w->text, reinterpret_cast<char16_t*>(lParam), int(wParam));
    case WM_GETTEXTLENGTH:
        return LRESULT(w->text.size());
    case WM_NCHITTEST: {
        const POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const POINT wo = WindowOrigin(*w);
        // Taken relative to the window's corner, the system its client rectangle uses. The tests
        // below run from the inside out, and what none of them claims is border.
        const POINT p{screen.x - wo.x, screen.y - wo.y};
        if (p.x < 0 || p.y < 0 || p.x >= w->Width() || p.y >= w->Height())
            return HTNOWHERE;
        if (PtInRect(&w->client, p))
            return HTCLIENT;
        for (int bar : {SB_VERT, SB_HORZ}) {
            const RECT sr = ScrollBarRect(*w, bar);
            if (PtInRect(&sr, p))
                return bar == SB_VERT ? HTVSCROLL : HTHSCROLL;
        }
        if (const RECT bar = MenuBarRect(*w); PtInRect(&bar, p))
            return HTMENU;
        const RECT in = NonClientInsets(*w);
        // An MDI child has a caption although it is a child. The menu bar was tested before, so
        // what is left above the client area is caption.
        if ((!w->IsChild() || (w->exStyle & WS_EX_MDICHILD)) && (w->style & WS_CAPTION) == WS_CAPTION &&
            p.y < in.top)
            return HTCAPTION;
        return HTBORDER;
    }
    case WM_NCPAINT:
        DefNcPaint(*w);
        return 0;
    case WM_ERASEBKGND:
        if (!w->cls->background)
            return 0;
        DefEraseBackground(*w, reinterpret_cast<HDC>(wParam));
        return 1;
    case WM_PAINT: {
        // The empty begin and end mark the area as painted; without them the window would keep
        // being asked to paint.
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_CANCELMODE:
        // Whatever the window was tracking ends with the capture it held.
        if (GetCapture() == hwnd)
            ReleaseCapture();
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a WM_SYSCOMMAND wParam are reserved for the system and are masked
        // off before the comparison.
        if ((wParam & 0xFFF0) == SC_CLOSE)
            Send(hwnd, WM_CLOSE);
        else if ((wParam & 0xFFF0) == SC_KEYMENU && !w->IsChild())
            RunBarLoop(hwnd, char16_t(lParam)); // a window without a bar ignores it
        else if ((wParam & 0xFFF0) == SC_MOUSEMENU && !w->IsChild())
            RunBarLoopAt(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_NCLBUTTONDOWN:
        if (wParam == WPARAM(HTMENU))
            Send(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_MOUSEMENU, lParam);
        return 0;
    case WM_SYSKEYDOWN:
        // Any other key pressed with Alt clears the flag, so releasing Alt after a shortcut does
        // not enter the menu bar.
        gAltAlone = wParam == WPARAM(VK_MENU);
        // Bit 29 of lParam says that Alt is held. The command goes to the root, so Alt+F4 pressed
        // in a child closes the whole window.
        if (wParam == WPARAM(VK_F4) && (lParam & (LPARAM(1) << 29))) {
            const HWND root = GetAncestor(hwnd, GA_ROOT);
            Send(root, WM_SYSCOMMAND, SC_CLOSE, 0);
        } else if (wParam == WPARAM(VK_F10) && (GetKeyState(VK_SHIFT) & 0x8000)) {
            Send(hwnd, WM_CONTEXTMENU, WPARAM(hwnd), -1);
        }
        return 0;
    case WM_KEYDOWN:
        gAltAlone = false;
        return 0;
    case WM_SYSKEYUP:
        // Alt pressed and released without another key between, or F10, enters the bar.
        if ((wParam == WPARAM(VK_MENU) && gAltAlone) ||
            (wParam == WPARAM(VK_F10) && !(GetKeyState(VK_SHIFT) & 0x8000)))
            Send(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, 0);
        gAltAlone = false;
        return 0;
    case WM_SYSCHAR:
        // The typed character travels in lParam to RunBarLoop, whereas a bare Alt or F10 sends 0
        // there.
        Send(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, LPARAM(WORD(wParam)));
        return 0;
    case WM_KEYUP:
        if (wParam == WPARAM(VK_APPS))
            Send(hwnd, WM_CONTEXTMENU, WPARAM(hwnd), -1);
        return 0;
    case WM_RBUTTONUP: {
        // The button message carries client coordinates, while WM_CONTEXTMENU expects screen ones.
        // The keyboard cases send -1 instead of a point.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hwnd, &p);
        Send(hwnd, WM_CONTEXTMENU, WPARAM(hwnd), MAKELPARAM(p.x, p.y));
        return 0;
    }
    case WM_CONTEXTMENU:
        // Passed from parent to parent until a procedure handles it or a top-level window ends the
        // climb.
        if (w->IsChild() && w->parent)
            return Send(w->parent, WM_CONTEXTMENU, wParam, lParam);
        return 0;
    case WM_SETCURSOR:
        // The parent is asked first.
        if (w->IsChild() && w->parent && Send(w->parent, WM_SETCURSOR, wParam, lParam))
            return 1;
        // Only the window under the cursor sets its own class cursor.
        if ((w = FindQuiet(hwnd)) && HWND(wParam) == hwnd && LOWORD(std::uintptr_t(lParam)) == HTCLIENT &&
            w->cls->cursor) {
            SetCursor(w->cls->cursor);
            return 1;
        }
        return 0;
    case WM_MOUSEACTIVATE:
        if (w->IsChild() && w->parent) {
            // A parent's nonzero answer decides; zero leaves the choice to this window.
            const LRESULT r = Send(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
            if (r)
                return r;
        }
        return MA_ACTIVATE;
    case WM_WINDOWPOSCHANGED: {
        const auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!wp)
            return 0;
        // WM_MOVE and WM_SIZE come from here, so a procedure that handles WM_WINDOWPOSCHANGED
        // without passing it on receives neither for that change.
        if (!(wp->flags & SWP_NOMOVE)) {
            const POINT o{w->rect.left + w->client.left, w->rect.top + w->client.top};
            Send(hwnd, WM_MOVE, 0, MAKELPARAM(o.x, o.y));
        }
        if (!(wp->flags & kNoClientSize) && (w = FindQuiet(hwnd)))
            Send(hwnd, WM_SIZE, SizeKind(*w),
                 MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && !w->minimized) {
            const HWND focus = GetFocus();
            // Focus that is already on the window or one of its descendants stays where it is.
            if (!focus || (focus != hwnd && !IsChild(hwnd, focus)))
                SetFocus(hwnd);
        }
        return 0;
    case WM_GETDLGCODE:
        return 0;
    case WM_NCACTIVATE:
        // An unchanged state returns early, so the frame is marked for redrawing only when the
        // caption really switches between active and inactive.
        if (w->captionInactive == (wParam == 0))
            return 1;
        w->captionInactive = wParam == 0;
        if ((w->style & WS_CAPTION) == WS_CAPTION)
            w->frameDirty = true;
        return 1;
    case WM_SETREDRAW:
        w->noRedraw = wParam == 0;
        return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return DefControlColour(reinterpret_cast<HDC>(wParam), message);
    default:
        return 0;
    }
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (IsForeign(hwnd)) {
        LRESULT answer = 0;
        // Waits without a time limit for the other process. A failed send and an answer of 0 both
        // return 0; SendMessageTimeoutW tells them apart.
        return remote::Send(hwnd, message, wParam, lParam, SMTO_NORMAL, INFINITE, &answer) ? answer : 0;
    }
    return platform::SendMessage(hwnd, message, wParam, lParam);
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessageW(hwnd, message, wParam, lParam);
}

LRESULT SendMessageTimeoutW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                            ULONG_PTR* result)
{
    // The return value says whether the message was answered, and the answer itself goes through
    // `result`, which is left untouched on failure.
    LRESULT answer = 0;
    if (IsForeign(hwnd)
            ? !remote::Send(hwnd, message, wParam, lParam, flags, timeout, &answer)
            : !platform::SendMessageTimeout(hwnd, message, wParam, lParam, flags, timeout, &answer))
        return 0;
    if (result)
        *result = ULONG_PTR(answer);
    return 1;
}

LRESULT SendMessageTimeoutA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                            ULONG_PTR* result)
{
    return SendMessageTimeoutW(hwnd, message, wParam, lParam, flags, timeout, result);
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return platform::PostMessage(hwnd, message, wParam, lParam);
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return platform::PostMessage(hwnd, message, wParam, lParam);
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    return platform::PostThreadMessage(threadId, message, wParam, lParam);
}

} // namespace platform
