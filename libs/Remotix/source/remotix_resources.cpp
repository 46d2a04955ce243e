#include "remotix_resources.h"

#include <Faulter_ExceptionInfo.h>
#include <Textura_Resources.h>

#include <platform/resources.h>

#include <map>

namespace Remotix::Private {

namespace {

constexpr platform::ResourceString kStrings[] = {
    {IDS_HTTP_NOT_FOUND, u"Die angeforderte URL wurde auf diesem Server nicht gefunden.",
     u"The requested URL was not found on this server."},
    {IDS_HTTP_LOCKED,
     u"Die angeforderte Ressource ist zurzeit gesperrt.\r\nDie Sperre muss aufgehoben oder eine g\u00FCltige "
     u"Kennung\r\nangegeben werden, bevor die Methode angewendet werden kann.",
     u"The requested resource is currently locked.\r\nThe lock must be released or proper "
     u"identification\r\ngiven before the method can be applied."},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

constexpr const char* kSource = "source\\remotix_resources";

// From HTTP status to the string of its message, made when the library is loaded.
const std::map<int, unsigned> kStatusMessages = {
    {404, IDS_HTTP_NOT_FOUND},
    {423, IDS_HTTP_LOCKED},
};

} // namespace

std::optional<Textura::StringT<char16_t>> StatusMessage(int status)
{
    const auto found = kStatusMessages.find(status);
    if (found == kStatusMessages.end())
        return std::nullopt;
    return Textura::_DbgLoadResStrFromModuleW(PLATFORM_THIS_MODULE(), found->second, "id", kSource, __LINE__);
}

Faulter::ExceptionInfoPtr CreateExceptionInfo(const Textura::StringT<char16_t>& message)
{
    Textura::StringT<char> narrow;
    narrow.CopyCP(0, message.c_str(), message.Length()); // the ANSI code page, 1252
    return Faulter::ExceptionInfoPtr(new Faulter::GenericExceptionInfo(narrow.c_str(), narrow.Length()));
}

} // namespace Remotix::Private
