#include "support/KelmarDef_Resources.h"

#include <kelmar/testing/Text.h>

#include <platform/resources.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace KelmarDef::Private;

namespace {

std::u16string Text(unsigned id, std::uint16_t language)
{
    const platform::HMODULE module =
        platform::ModuleFromAddress(reinterpret_cast<const void*>(&KelmarDef::Private::LoadStringW));
    char16_t buffer[512] = {};
    const int n = platform::LoadStringLang(module, id, language, buffer, 512);
    return std::u16string(buffer, static_cast<std::size_t>(n));
}

TEST(KelmarDefResources, TextsInBothLanguages)
{
    struct Case
    {
        unsigned id;
        const char16_t* english;
        const char16_t* german;
    } const cases[] = {
        {IDS_LCID, u"0x409", u"0x409"},
        {IDS_CANNOT_FIND_DOC_DEF, u"Document definition %s is not found in definition file.",
         u"Dokumentdefinition %s ist in der Definitionsdatei nicht vorhanden."},
        {IDS_CANNOT_FIND_FIELD_DEF, u"Field definition %s is not found in definition file",
         u"Felddefinition %s ist in der Definitionsdatei nicht vorhanden"},
        {IDS_CANNOT_FIND_SEGMENT, u"Segment %s is not found in definition file",
         u"Segment %s ist in der Definitionsdatei nicht vorhanden"},
        {IDS_ERR_INVALID_TAG, u"Tag %s is not defined.", u"Der Tag %s ist nicht definiert."},
        {IDS_WARN_DUPLICATE_TAG, u"Duplicate tag definition: %s", u"Doppelte Tag-Definition: %s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.english, Text(c.id, platform::kLangIdEnglish)) << c.id;
        EXPECT_EQ(c.german, Text(c.id, platform::kLangIdGerman)) << c.id;
    }
    // Without a language setting the table's own language, English, is used.
    EXPECT_EQ(u"0x409", KelmarTest::Wide(LoadStringW(IDS_LCID, "IDS_LCID")));
}

} // namespace
