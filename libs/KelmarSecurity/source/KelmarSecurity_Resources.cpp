#include "KelmarSecurity_Resources.h"

#include <Faulter_Errors.h>
#include <Textura_Resources.h>

#include <platform/resources.h>

#include <string>

namespace KelmarSecurity {
namespace Private {

namespace {

constexpr platform::ResourceString kStrings[] = {
    {IDS_BAD_ACE_COLUMN, u"Die Spalte %s eines Zugriffseintrags darf nicht den Wert %d haben.",
     u"Column %s of an access-control entry may not have value %d."},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

constexpr const char* kSource = "source\\kelmarsecurity";

} // namespace

Textura::StringT<char16_t> LoadStringW(unsigned id, const char* idText)
{
    return Textura::_DbgLoadResStrFromModuleW(PLATFORM_THIS_MODULE(), id, idText, kSource, 0);
}

void ThrowBadColumn(const char16_t* column, int value)
{
    const Textura::StringT<char16_t> format = LoadStringW(IDS_BAD_ACE_COLUMN, "IDS_BAD_ACE_COLUMN");
    Faulter::ThrowException(format.c_str(), u"'" + std::u16string(column) + u"'", value);
}

} // namespace Private
} // namespace KelmarSecurity
