// The application's help over platform/help's HtmlHelpW, and F1 in a form.
#include "platform/vcl/vcl_application.h"
#include "platform/vcl/vcl_screen.h"

#include <platform/codepage.h>
#include <platform/help.h>

#include <cstring>

namespace Vcl {

namespace {

std::u16string Wide(const char* text)
{
    // The text is read as code page 1252 whatever the system's own code page is. Null gives an
    // empty string.
    return text ? platform::Decode(platform::kCp1252, text) : std::u16string();
}

} // namespace

bool TApplication::HelpCommand(int command, std::intptr_t data)
{
    TCustomForm* active = Screen->ActiveCustomForm();
    bool callHelp = true;
    // A form's OnHelp takes the place of the application's: the latter isn't asked even when the
    // form's handler returns false. True ends the call as handled, while clearing callHelp ends it
    // with false.
    if (active && active->OnHelp) {
        if (active->OnHelp(std::uint16_t(command), data, callHelp))
            return true;
    } else if (OnHelp) {
        if (OnHelp(std::uint16_t(command), data, callHelp))
            return true;
    }
    if (!callHelp)
        return false;
    // The active form's help file goes before the application's.
    const AnsiString& file = active && !active->HelpFile().IsEmpty() ? active->HelpFile() : m_helpFile;
    if (file.IsEmpty())
        return false;
    const std::u16string path = Wide(file.c_str());
    platform::HWND owner = active && active->HandleAllocated() ? active->Handle() : nullptr;
    switch (command) {
    case HELP_CONTEXT:
        return platform::HtmlHelpW(owner, path.c_str(), platform::HH_HELP_CONTEXT,
                                   platform::DWORD_PTR(data)) != nullptr;
    case HELP_KEY: {
        // For HELP_KEY, data is the address of a narrow string. The converted copy must live until
        // HtmlHelpW returns, because the link holds just a pointer to it.
        const std::u16string keywords = Wide(reinterpret_cast<const char*>(data));
        platform::HH_AKLINKW link{};
        link.cbStruct = sizeof link;
        link.pszKeywords = keywords.c_str();
        // With no topic for the keyword, the help shows its index.
        link.fIndexOnFail = 1;
        return platform::HtmlHelpW(owner, path.c_str(), platform::HH_KEYWORD_LOOKUP,
                                   reinterpret_cast<platform::DWORD_PTR>(&link)) != nullptr;
    }
    case HELP_CONTENTS:
    case HELP_FINDER:
        return platform::HtmlHelpW(owner, path.c_str(), platform::HH_DISPLAY_TOC, 0) != nullptr;
    case HELP_QUIT:
        return platform::HtmlHelpW(nullptr, nullptr, platform::HH_CLOSE_ALL, 0) != nullptr;
    default:
        return false;
    }
}

bool TApplication::HelpContext(int context)
{
    return HelpCommand(HELP_CONTEXT, context);
}

bool TApplication::HelpKeyword(const AnsiString& keyword)
{
    // The address is good only while the caller's string lives, so an OnHelp handler that wants to
    // keep the keyword must copy it.
    return HelpCommand(HELP_KEY, reinterpret_cast<std::intptr_t>(keyword.c_str() ? keyword.c_str() : ""));
}

void TCustomForm::ShowHelpFor(TControl* control)
{
    // The nearest control with usable help wins, and the search ends with this form. A control of
    // type htKeyword with an empty keyword is passed over even if it has a context number. When
    // nothing is found, the contents are shown.
    for (TControl* c = control; c; c = c->Parent()) {
        if (c->HelpType() == htKeyword && !c->HelpKeyword().IsEmpty()) {
            Application->HelpKeyword(c->HelpKeyword());
            return;
        }
        if (c->HelpType() == htContext && c->HelpContext() != 0) {
            Application->HelpContext(c->HelpContext());
            return;
        }
        if (c == this)
            break;
    }
    Application->HelpCommand(HELP_CONTENTS, 0);
}

} // namespace Vcl
