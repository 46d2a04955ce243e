#include "ovtrayicon.h"

#include <platform/vcl/vcl_classinfo.h>
#include <platform/vcl/vcl_registry.h>
#include <platform/winuser.h>

#include <algorithm>
#include <cstring>

namespace orvBasePkg {

namespace {

// Copies at most size - 1 characters and always ends the field with a zero.
template <std::size_t size>
void CopyCut(char (&field)[size], const Vcl::AnsiString& text)
{
    const std::size_t length = std::min<std::size_t>(std::size_t(text.Length()), size - 1);
    if (length > 0) // an empty text may have no characters at all
        std::memcpy(field, text.c_str(), length);
    field[length] = '\0';
}

} // namespace

Vcl::TClass TOvTrayIcon::ClassInfo()
{
    static constexpr Vcl::TClassInfo kClass = {"TOvTrayIcon", &Vcl::TTrayIcon::ClassInfo,
                                               &Vcl::ComponentFactory<TOvTrayIcon>};
    return &kClass;
}

Vcl::TClass TOvTrayIcon::ClassType() const
{
    return ClassInfo();
}

void TOvTrayIcon::ShowBalloonTip(Vcl::AnsiString text, Vcl::AnsiString title, unsigned int timeout)
{
    CopyCut(IconData.szInfo, text);
    CopyCut(IconData.szInfoTitle, title);
    if (text.Length() > 0)
        IconData.uFlags |= platform::NIF_INFO;
    else
        IconData.uFlags &= ~platform::NIF_INFO;
    IconData.uTimeout = timeout;
    IconData.dwInfoFlags = platform::NIIF_INFO;
    Update();
}

void TOvTrayIcon::EndSession_()
{
    SetVisible(false);
}

void TOvTrayIcon::DoMessage(Vcl::TMessage& message)
{
    if (message.Msg == platform::WM_ENDSESSION)
        EndSession_();
    Vcl::TTrayIcon::DoMessage(message);
}

namespace Ovtrayicon {

void Register()
{
    Vcl::RegisterComponents("orv Sys", {TOvTrayIcon::ClassInfo()});
}

} // namespace Ovtrayicon

} // namespace orvBasePkg
