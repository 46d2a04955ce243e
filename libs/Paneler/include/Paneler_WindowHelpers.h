// Window helpers: bringing a window to the foreground, the shell's icon of a file,
// and collectors that walk every top-level window of the user's desktop (the
// caller's process and the user's other processes, hidden windows included) and
// gather those with a given title, or of a given process and window class.
//
// A collector fills the caller's array, which it shares for the search: the array is
// emptied first, so results never pile up across searches, and the handles are in
// the order EnumWindows gives them.
#pragma once

#include <Holdwell_RefDataPtr.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>

#include <platform/gdi.h>

#include <cstdint>

namespace Paneler {

// Attaches the calling thread's input to the foreground window's thread while it
// makes `window` the foreground window.
void BringWindowToForeground(void* window);

// The icon the shell gives the file at `path`; a missing file is looked up by its
// extension alone (".pdf"), one without an extension by the empty path (no icon).
// 32 x 32, or 16 x 16 when `small`. The caller owns the icon (DestroyIcon); null when
// the shell has none.
platform::HICON GetAssociatedIcon(Textura::StringT<char16_t> path, bool small);

bool Win95Compat();

// Calls DoGetWindow once for every top-level window. A failing enumeration raises its
// system error.
class TopLevelWindowIterator
{
public:
    void Run();
    virtual void DoGetWindow(void* window) = 0;

protected:
    TopLevelWindowIterator() = default;
    ~TopLevelWindowIterator() = default;
};

using WindowArrayPtr = Holdwell::RefDataPtr<vosk::ArrayT<void*>>;

class WindowsCollectorByName : public TopLevelWindowIterator
{
public:
    // Every window whose 8-bit title equals `text` (case-sensitive, in the user's
    // locale). An empty pointer fails the assertion "!pArray.IsEmpty()". True when
    // one was found.
    bool FindWindowsWithText(const Textura::LightStringT<char>& text, WindowArrayPtr& pArray);
    void DoGetWindow(void* window) override;

private:
    WindowArrayPtr m_pResult;
    Textura::StringT<char> m_sText;
};

class WindowsCollectorByPidWindowClass : public TopLevelWindowIterator
{
public:
    // Every window of the process whose class name equals `className`; windows gone
    // meanwhile are skipped. The assertion and the result as FindWindowsWithText.
    bool FindWindows(std::uint32_t processId, const Textura::LightStringT<char>& className, WindowArrayPtr& pArray);
    void DoGetWindow(void* window) override;

private:
    WindowArrayPtr m_pResult;
    Textura::StringT<char> m_sClassName;
    std::uint32_t m_nProcessId = 0;
};

} // namespace Paneler
