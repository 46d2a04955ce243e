#include "Paneler_WindowHelpers.h"

#include <Faulter_Errors.h>
#include <Pathwise_Files.h>
#include <Pathwise_Paths.h>
#include <Textura_Compare.h>

#include <platform/shell.h>
#include <platform/winuser.h>

#include <vector>

namespace Paneler {
namespace {

constexpr const char* kFile = "source\\paneler_windowhelpers";

platform::HWND Hwnd(void* window)
{
    return static_cast<platform::HWND>(window);
}

platform::BOOL EnumProc(platform::HWND window, platform::LPARAM lParam)
{
    reinterpret_cast<TopLevelWindowIterator*>(lParam)->DoGetWindow(window);
    return 1; // the enumeration always goes on
}

// The text's characters, "" for an empty string (whose characters are null).
const char* Chars(const Textura::LightStringT<char>& text)
{
    return text.c_str() ? text.c_str() : "";
}

bool Equal(const Textura::LightStringT<char>& a, const Textura::LightStringT<char>& b)
{
    return Textura::StrCompare(Chars(a), a.Length(), Chars(b), b.Length()) == 0;
}

void CheckArray(const WindowArrayPtr& pArray, int line)
{
    if (pArray.IsNull())
        Faulter::ThrowAssertException("!pArray.IsEmpty()", kFile, line);
}

} // namespace

void BringWindowToForeground(void* window)
{
    const DWORD self = platform::GetCurrentThreadId();
    const DWORD foreground = platform::GetWindowThreadProcessId(platform::GetForegroundWindow(), nullptr);
    platform::AttachThreadInput(self, foreground, 1);
    platform::SetForegroundWindow(Hwnd(window));
    platform::AttachThreadInput(self, foreground, 0);
}

platform::HICON GetAssociatedIcon(Textura::StringT<char16_t> path, bool small)
{
    if (!Pathwise::FileExists(path)) {
        const Textura::StringT<char16_t> ext = Pathwise::GetFileExt(path);
        path = ext.IsEmpty() ? Textura::StringT<char16_t>() : Textura::StringT<char16_t>(u".") + ext;
    }
    const Textura::StringT<char> ansi(path); // the ANSI code page
    platform::SHFILEINFOA info{};
    const UINT flags =
        platform::SHGFI_ICON | platform::SHGFI_USEFILEATTRIBUTES | (small ? platform::SHGFI_SMALLICON : 0);
    platform::SHGetFileInfoA(ansi.c_str() ? ansi.c_str() : "", platform::FILE_ATTRIBUTE_NORMAL, &info,
                             sizeof(info), flags);
    return info.hIcon;
}

bool Win95Compat()
{
    return true;
}

void TopLevelWindowIterator::Run()
{
    if (!platform::EnumWindows(EnumProc, reinterpret_cast<platform::LPARAM>(this)))
        Faulter::CheckSysError(platform::GetLastError());
}

bool WindowsCollectorByName::FindWindowsWithText(const Textura::LightStringT<char>& text, WindowArrayPtr& pArray)
{
    CheckArray(pArray, __LINE__);
    pArray->RemoveAll();
    m_pResult = pArray;
    m_sText = Textura::StringT<char>(text);
    Run();
    m_pResult.Reset();
    return !pArray->IsEmpty();
}

void WindowsCollectorByName::DoGetWindow(void* window)
{
    const int length = platform::GetWindowTextLengthA(Hwnd(window));
    std::vector<char> title(std::size_t(length) + 1, '\0');
    const int n = platform::GetWindowTextA(Hwnd(window), title.data(), length + 1);
    if (Equal(Textura::LightStringT<char>(title.data(), n), m_sText))
        m_pResult->Add(window);
}

bool WindowsCollectorByPidWindowClass::FindWindows(std::uint32_t processId,
                                                   const Textura::LightStringT<char>& className,
                                                   WindowArrayPtr& pArray)
{
    CheckArray(pArray, __LINE__);
    pArray->RemoveAll();
    m_pResult = pArray;
    m_sClassName = Textura::StringT<char>(className);
    m_nProcessId = processId;
    Run();
    m_pResult.Reset();
    return !pArray->IsEmpty();
}

void WindowsCollectorByPidWindowClass::DoGetWindow(void* window)
{
    if (!platform::IsWindow(Hwnd(window)))
        return;
    std::uint32_t processId = 0;
    platform::GetWindowThreadProcessId(Hwnd(window), &processId);
    if (processId != m_nProcessId)
        return;
    char className[512];
    const int n = platform::GetClassNameA(Hwnd(window), className, 512);
    if (n > 0 && Equal(Textura::LightStringT<char>(className, n), m_sClassName))
        m_pResult->Add(window);
}

} // namespace Paneler
