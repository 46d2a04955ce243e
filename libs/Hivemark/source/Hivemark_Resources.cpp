#include "Hivemark_Resources.h"

#include <Faulter_Errors.h>
#include <Textura_Resources.h>

#include <platform/resources.h>

namespace Hivemark {
namespace Private {

namespace {

constexpr platform::ResourceString kStrings[] = {
    {IDS_ERR_REGKEY_CREATE, u"Der Registrierungsschl\u00FCssel %s konnte nicht erstellt werden.\r\n%s",
     u"Could not create registry key %s.\r\n%s"},
    {IDS_ERR_REGKEY_OPEN, u"Der Registrierungsschl\u00FCssel %s konnte nicht ge\u00F6ffnet werden.\r\n%s",
     u"Could not open registry key %s.\r\n%s"},
    {IDS_ERR_REGKEY_CLOSE, u"Der Registrierungsschl\u00FCssel %s konnte nicht geschlossen werden.\r\n%s",
     u"Could not close registry key %s.\r\n%s"},
    {IDS_ERR_REGKEY_GETVALUE,
     u"Der Wert %s konnte nicht aus dem Registrierungsschl\u00FCssel %s gelesen werden.\r\n%s",
     u"Could not get value %s from registry key %s.\r\n%s"},
    {IDS_ERR_REGKEY_SETVALUE,
     u"Der Wert %s konnte nicht in den Registrierungsschl\u00FCssel %s geschrieben werden.\r\n%s",
     u"Could not set value %s to registry key %s.\r\n%s"},
    {IDS_ERR_REGVALUEITERATOR_QUERYINFOKEY,
     u"Die Angaben zu den Werten des Registrierungsschl\u00FCssels %s konnten nicht abgerufen werden.\r\n%s",
     u"Could not retrieve information on values of registry key %s.\r\n%s"},
    {IDS_ERR_REGVALUEITERATOR_ENUMVALUE,
     u"Der n\u00E4chste Wert des Registrierungsschl\u00FCssels %s konnte nicht gelesen werden.\r\n%s",
     u"Could not get next value of registry key %s.\r\n%s"},
    {IDS_ERR_REGVALUEITERATOR_PEEKVALUETYPE,
     u"Der Typ des n\u00E4chsten Werts des Registrierungsschl\u00FCssels %s konnte nicht ermittelt "
     u"werden.\r\n%s",
     u"Could not get type of next value of registry key %s.\r\n%s"},
    {IDS_ERR_REGKEYITERATOR_QUERYINFOKEY,
     u"Die Angaben zu den Unterschl\u00FCsseln des Registrierungsschl\u00FCssels %s konnten nicht abgerufen "
     u"werden.\r\n%s",
     u"Could not retrieve information on subkeys of registry key %s.\r\n%s"},
    {IDS_ERR_REGKEYITERATOR_ENUMKEY,
     u"Der n\u00E4chste Unterschl\u00FCssel des Registrierungsschl\u00FCssels %s konnte nicht ermittelt "
     u"werden.\r\n%s",
     u"Could not enumerate next subkey of registry key %s.\r\n%s"},
    {IDS_ERR_REGKEY_RENAME_INTO_ITSELF,
     u"Der Registrierungsschl\u00FCssel %s kann nicht in %s umbenannt werden: der neue Schl\u00FCssel "
     u"l\u00E4ge "
     u"in dem alten.\r\n%s",
     u"Could not rename registry key %s to %s: the new key would lie inside the old one.\r\n%s"},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

constexpr const char* kSource = "source\\hivemark_resources";

} // namespace

Textura::StringT<char16_t> RegErrorText(unsigned id, std::uint32_t code,
                                        const Textura::StringT<char16_t>& name,
                                        const Textura::StringT<char16_t>* secondName)
{
    const Textura::StringT<char16_t> format =
        Textura::_DbgLoadResStrFromModuleW(PLATFORM_THIS_MODULE(), id, "id", kSource, __LINE__);
    char buffer[Textura::kResourceStringRoom];
    Faulter::GetSysMessage(buffer, sizeof buffer, code);
    const Textura::StringT<char16_t> systemText(buffer);
    Textura::StringT<char16_t> text;
    if (secondName)
        text.Format(format.c_str(), name, *secondName, systemText);
    else
        text.Format(format.c_str(), name, systemText);
    return text;
}

void ErrRegistry(unsigned id, std::uint32_t code, const Textura::StringT<char16_t>& name,
                 const Textura::StringT<char16_t>* secondName)
{
    const Textura::StringT<char16_t> text = RegErrorText(id, code, name, secondName);
    Faulter::ThrowSysError(code, u"%s", text);
}

void Assert(const char* condition, const char* unit, int line)
{
    Faulter::ThrowAssertException(condition, unit, line);
}

} // namespace Private
} // namespace Hivemark
