#include "ovvclx_htmlhelp.h"

#include "base/ovvclx_strings.h"
#include "ovvclx_globalfunctions.h"

#include <platform/bstr.h>
#include <platform/help.h>
#include <platform/messagebox.h>

#include <cstdint>

namespace orvBasePkg {

namespace {

// The size fields as 32-bit callers set them; the help takes them as well.
constexpr int kLastErrorSize32 = 12;
constexpr int kAkLinkSize32 = 32;

void ShowLastError(unsigned int command, unsigned long data)
{
    platform::HH_LAST_ERROR error{};
    error.cbStruct = kLastErrorSize32;
    if (!platform::HtmlHelpW(nullptr, nullptr, platform::HH_GET_LAST_ERROR, platform::DWORD_PTR(&error)))
        return;
    if (error.hr >= 0 || !error.description)
        return;
    Textura::StringT<char16_t> message(error.description);
    ::SysFreeString(error.description);
    if (command == platform::HH_HELP_CONTEXT) {
        message += u"\r\nID=";
        message += Textura::StringT<char16_t>().FromInt(static_cast<long long>(data), 10, false);
    }
    MessageBoxExA(message, Private::LoadLibraryString(Private::IDS_MSGBOX_CAPTION_ERROR),
                  platform::MB_ICONERROR);
}

} // namespace

int ShowHtmlHelp(void* window, const Textura::StringT<char16_t>& file, unsigned int command,
                 unsigned long data)
{
    const platform::HWND answer = platform::HtmlHelpW(static_cast<platform::HWND>(window), file.c_str(),
                                                      command, platform::DWORD_PTR(data));
    if (answer) {
        // The handle cut to an int must stay a success.
        const int result = static_cast<int>(reinterpret_cast<std::uintptr_t>(answer));
        return result != 0 ? result : 1;
    }
    ShowLastError(command, data);
    return 0;
}

int ShowContextHelp(void* window, const Textura::StringT<char16_t>& file, Vcl::TWinControl* control)
{
    for (; control; control = control->Parent()) {
        if (control->HelpType() == Vcl::htContext && control->HelpContext() != 0)
            return ShowHtmlHelp(window, file, platform::HH_HELP_CONTEXT,
                                static_cast<unsigned long>(control->HelpContext()));
        if (control->HelpType() == Vcl::htKeyword && !control->HelpKeyword().IsEmpty()) {
            const Textura::StringT<char16_t> keyword(control->HelpKeyword());
            platform::HH_AKLINKW link{};
            link.cbStruct = kAkLinkSize32;
            link.fReserved = false;
            link.pszKeywords = keyword.c_str();
            link.fIndexOnFail = true;
            return ShowHtmlHelp(window, file, platform::HH_KEYWORD_LOOKUP,
                                static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(&link)));
        }
    }
    return 0;
}

} // namespace orvBasePkg
