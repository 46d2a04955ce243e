// Window classes, their atoms, and registered message names.
#include "winuser_internal.h"

#include "platform/codepage.h"

#include <mutex>

namespace platform::winuser {

namespace {

// Keeps two process-wide tables behind gMutex: the window classes, and the registered message
// names whose index gives their id. Registration and lookup by name go through FindLocked, which
// fills in the system classes on first use, so those come first in the list and own the first
// atoms. The A and W entry points convert their arguments to one WNDCLASSEXW and share Register.
// Queries by window handle reach the class through the window instead of the list, and windows of
// other processes are asked through remote.
std::mutex gMutex;
std::vector<std::shared_ptr<Class>> gClasses;
// The nine system classes take 0xC000 to 0xC008, so the first class a program registers gets
// 0xC009.
ATOM gNextAtom = 0xC000;
std::vector<std::u16string> gMessageNames; // id 0xC000 + index

// Folds ASCII letters only: 'B' (0x42) becomes 'b' (0x62), while an accented capital stays as it
// is and matches only itself.
char16_t Lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

// An atom travels in the low 16 bits of the name pointer. Null passes this test too, so FindLocked
// rejects null before it asks.
bool IsAtom(const char16_t* name)
{
    return reinterpret_cast<std::uintptr_t>(name) <= 0xFFFF;
}

// The classes every process has; new ones go at the end.
const SystemClass kSystemClasses[] = {
    {u"Button", ButtonProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW},
    {u"STATIC", StaticProc, CS_DBLCLKS},
    {u"Edit", EditProc, CS_DBLCLKS},
    {u"COMBOBOX", ComboBoxProc, CS_DBLCLKS},
    {u"ComboLBox", ComboListProc, CS_DBLCLKS},
    {u"ListBox", ListBoxProc, CS_DBLCLKS},
    {u"ScrollBar", ScrollBarProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW},
    {u"#32768", MenuWindowProc, CS_DBLCLKS},
    {u"MDICLIENT", MdiClientProc, 0},
};

void RegisterSystemClassesLocked();

// The caller must hold gMutex, which is not recursive; nothing called from here may lock it again.
std::shared_ptr<Class> FindLocked(const char16_t* name)
{
    RegisterSystemClassesLocked();
    if (!name)
        return nullptr;
    for (const auto& c : gClasses) {
        if (IsAtom(name) ? c->atom == ATOM(reinterpret_cast<std::uintptr_t>(name)) : SameName(c->name, name))
            return c;
    }
    return nullptr;
}

// Uses up an atom but does not add the class to gClasses; that is left to the caller, which holds
// the lock.
std::shared_ptr<Class> NewClass(const WNDCLASSEXW& wc)
{
    auto c = std::make_shared<Class>();
    // The text is copied, which RegisterClassA relies on: its widened name is a local that ends
    // with the call.
    c->name = wc.lpszClassName;
    c->atom = gNextAtom++;
    c->style = wc.style;
    // A class without a procedure gets the default one, so its windows can still be called.
    c->proc = wc.lpfnWndProc ? wc.lpfnWndProc : DefWindowProcW;
    c->clsExtra = wc.cbClsExtra;
    c->wndExtra = wc.cbWndExtra;
    c->instance = wc.hInstance;
    c->icon = wc.hIcon;
    c->iconSm = wc.hIconSm;
    c->cursor = wc.hCursor;
    c->background = wc.hbrBackground;
    return c;
}

void RegisterSystemClassesLocked()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    for (const SystemClass& sc : kSystemClasses) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = sc.style;
        wc.lpfnWndProc = sc.proc;
        wc.lpszClassName = sc.name;
        gClasses.push_back(NewClass(wc));
    }
}

// The arguments are checked before the lock is taken; an atom in place of a name is refused, since
// a new class needs text.
ATOM Register(const WNDCLASSEXW& wc)
{
    if (!wc.lpszClassName || IsAtom(wc.lpszClassName) || !*wc.lpszClassName || wc.cbWndExtra < 0 ||
        wc.cbClsExtra < 0) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    std::lock_guard lock(gMutex);
    // The lookup also brings in the system classes, so registering "BUTTON" fails against "Button"
    // even as the first call of the process.
    if (FindLocked(wc.lpszClassName)) {
        SetLastError(1410); // class already exists
        return 0;
    }
    auto c = NewClass(wc);
    gClasses.push_back(c);
    return c->atom;
}

} // namespace

bool SameName(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

std::u16string Widen(const char* text)
{
    return text ? Decode(1252, text) : std::u16string();
}

std::string Narrow(std::u16string_view text)
{
    return Encode(1252, text);
}

// The shared pointer keeps the class alive for the caller after the lock is released, even if the
// class is unregistered meanwhile. The instance plays no part in the search.
std::shared_ptr<Class> FindClass(const char16_t* nameOrAtom, HINSTANCE)
{
    std::lock_guard lock(gMutex);
    return FindLocked(nameOrAtom);
}

} // namespace platform::winuser

namespace platform {

using namespace winuser;

ATOM RegisterClassExW(const WNDCLASSEXW* wc)
{
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXW)) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    return Register(*wc);
}

ATOM RegisterClassW(const WNDCLASSW* wc)
{
    if (!wc) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    const WNDCLASSEXW ex{sizeof(WNDCLASSEXW), wc->style,     wc->lpfnWndProc, wc->cbClsExtra,
                         wc->cbWndExtra,      wc->hInstance, wc->hIcon,       wc->hCursor,
                         wc->hbrBackground,   wc->lpszMenuName, wc->lpszClassName, nullptr};
    return Register(ex);
}

ATOM RegisterClassA(const WNDCLASSA* wc)
{
    if (!wc || !wc->lpszClassName) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    const std::u16string name = Widen(wc->lpszClassName);
    const WNDCLASSEXW ex{sizeof(WNDCLASSEXW), wc->style,     wc->lpfnWndProc, wc->cbClsExtra,
                         wc->cbWndExtra,      wc->hInstance, wc->hIcon,       wc->hCursor,
                         wc->hbrBackground,   nullptr,       name.c_str(),    nullptr};
    return Register(ex);
}

BOOL UnregisterClassW(const char16_t* className, HINSTANCE)
{
    std::lock_guard lock(gMutex);
    const auto c = FindLocked(className);
    if (!c) {
        SetLastError(1411); // class does not exist
        return 0;
    }
    if (c->windows > 0) {
        SetLastError(1412); // class still has open windows
        return 0;
    }
    std::erase(gClasses, c);
    return 1;
}

// The name pointer handed back belongs to the class and is valid only as long as the class object
// lives. Success is the atom, which is not zero.
BOOL GetClassInfoExW(HINSTANCE, const char16_t* className, WNDCLASSEXW* wc)
{
    if (!wc) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    std::lock_guard lock(gMutex);
    const auto c = FindLocked(className);
    if (!c) {
        SetLastError(1411);
        return 0;
    }
    *wc = WNDCLASSEXW{sizeof(WNDCLASSEXW), c->style,    c->proc,       c->clsExtra,
                      c->wndExtra,         c->instance, c->icon,       c->cursor,
                      c->background,       nullptr,     c->name.c_str(), c->iconSm};
    return c->atom;
}

// Answers come from the class, so GCLP_WNDPROC is the procedure the class was registered with,
// whatever a single window uses now.
ULONG_PTR GetClassLongPtrW(HWND hwnd, int index)
{
    Wnd* w = Find(hwnd);
    if (!w)
        return 0;
    switch (index) {
    case GCW_ATOM:
        return w->cls->atom;
    case GCLP_HBRBACKGROUND:
        return reinterpret_cast<ULONG_PTR>(w->cls->background);
    case GCLP_HCURSOR:
        return reinterpret_cast<ULONG_PTR>(w->cls->cursor);
    case GCLP_WNDPROC:
        return reinterpret_cast<ULONG_PTR>(w->cls->proc);
    case GCL_STYLE:
        return w->cls->style;
    default:
        SetLastError(1413); // invalid index
        return 0;
    }
}

int GetClassNameW(HWND hwnd, char16_t* buffer, int size)
{
    if (IsForeign(hwnd)) {
        std::u16string name;
        if (!remote::ClassName(hwnd, name) || !buffer || size <= 0)
            return 0;
        // One place is kept for the terminator: "Button" into a buffer of 4 gives "But" and
        // returns 3; a size of 1 gives an empty string and 0.
        const int n = std::min<int>(int(name.size()), size - 1);
        std::copy_n(name.data(), n, buffer);
        buffer[n] = 0;
        return n;
    }
    Wnd* w = Find(hwnd);
    if (!w || !buffer || size <= 0) {
        if (w)
            SetLastError(err::InvalidParameter);
        return 0;
    }
    const int n = std::min<int>(int(w->cls->name.size()), size - 1);
    std::copy_n(w->cls->name.data(), n, buffer);
    buffer[n] = 0;
    return n;
}

int GetClassNameA(HWND hwnd, char* buffer, int size)
{
    if (IsForeign(hwnd)) {
        std::u16string name;
        if (!remote::ClassName(hwnd, name) || !buffer || size <= 0)
            return 0;
        // Converted before it is cut, so the limit and the result count bytes of the narrow text.
        const std::string narrow = Narrow(name);
        const int n = std::min<int>(int(narrow.size()), size - 1);
        std::copy_n(narrow.data(), n, buffer);
        buffer[n] = 0;
        return n;
    }
    Wnd* w = Find(hwnd);
    if (!w || !buffer || size <= 0) {
        if (w)
            SetLastError(err::InvalidParameter);
        return 0;
    }
    const std::string name = Narrow(w->cls->name);
    const int n = std::min<int>(int(name.size()), size - 1);
    std::copy_n(name.data(), n, buffer);
    buffer[n] = 0;
    return n;
}

// Names are compared without ASCII case, and a known name gives its old id again; the third new
// name gets 0xC002.
UINT RegisterWindowMessageW(const char16_t* name)
{
    if (!name || !*name) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    std::lock_guard lock(gMutex);
    for (std::size_t i = 0; i < gMessageNames.size(); ++i) {
        if (SameName(gMessageNames[i], name))
            return UINT(0xC000 + i);
    }
    // 0x4000 names fill the ids 0xC000 to 0xFFFF; one more would not fit in 16 bits.
    if (gMessageNames.size() >= 0x4000) {
        SetLastError(err::NotEnoughMemory);
        return 0;
    }
    gMessageNames.emplace_back(name);
    return UINT(0xC000 + gMessageNames.size() - 1);
}

} // namespace platform
