/*
 * Checks that the session's message texts load in English and German and that the language follows
 * a registry setting. Both tests go through Load, after SetResourceLanguage has chosen the
 * language inside a TemporaryRegistry that lives only for one pass. The first test compares the
 * two languages entry by entry over kIds, so an id missing from that list goes unchecked. The
 * second pins the choice of language on a single text, then the error for an unknown id.
 */
#include "session/kelmardb_resources.h"

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/ResourceLanguage.h>
#include <kelmar/testing/Text.h>

#include <platform/registry_testing.h>

#include <gtest/gtest.h>

#include <string>

namespace KelmarDBTest {
namespace {

using namespace KelmarDB::Private;

// Every entry of the table: the texts callers format, so each language must keep
// the placeholders of the other in number.
constexpr unsigned kIds[] = {
    IDS_SESSION_IS_NOT_CONNECTED,
    IDS_SESSION_PAR_IS_NOT_ALLOWED,
    IDS_COULD_NOT_COMPARE_TABLE_DOESNT_EXIST,
    IDS_COULD_NOT_COMPARE_COLUMN_DOESNT_EXIST,
    IDS_CANNOT_COPY_DOC_OF_INAPPROPRIATE_TYPE,
    IDS_COULD_NOT_DELETE_DOC_DOESNT_EXIST,
    IDS_COULD_NOT_DELETE_DOC_IS_LOCKED,
    IDS_COULD_NOT_CREATE_DOC_EXISTS,
    IDS_DOC_LOCKED_MSG,
    IDS_UNNECESSARY_STATE_CHANGE,
    IDS_WARNING_PREFIX_LOGMSG,
    IDS_ERROR_PREFIX_LOGMSG,
    IDS_FAIL_TO_CHANGE_STATE,
    IDS_UNNECESSARY_STATUS_CHANGE,
    IDS_FAIL_TO_CHANGE_STATUS_RULES,
    IDS_FAIL_TO_CHANGE_STATUS_LOCKED,
    IDS_FAIL_TO_CHANGE_STATUS,
    IDS_FORCIBLY,
    IDS_MORE_THAN_ONE_KEY_RANGE,
    IDS_NO_KEY_RANGE_DEFINED,
    IDS_TEMPLATE_NAME_COLLISION,
    IDS_COMMON_TEMPLATE_NAME_COLLISION,
    IDS_CANNOT_ALLOCATE_NEW_KEY_RANGE,
    IDS_CANNOT_FIND_SEGMENT,
    IDS_CANNOT_FIND_REFERENCE,
    IDS_MSACCESS_MDW_ISNT_DEFINED,
    IDS_UNSUPPORTED_DEFINITION_FILE_TYPE_ERR,
    IDS_SQL_COMMAND_FAILED_ERR_MSG,
    IDS_UNKNOWN_AUTH_METHOD,
    IDS_TABLE_FOR_DOCDEF_NOT_FOUND,
    IDS_WRONG_USERNAME_OR_PASSWORD,
    IDS_NO_ACTIVE_KEY_RANGE,
    IDS_INVALID_ACTIVE_KEY_RANGE,
    IDS_KEY_RANGE_USED_UP,
    IDS_KEY_RANGE_CHANGED_BY_OTHER_SESSIONS,
    IDS_REQUEST_NEEDS_ADMIN,
    IDS_KEY_RANGE_OF_ANOTHER_USER,
    IDS_THES_CHANGE_NEEDS_RIGHT,
    IDS_COMMON_TEMPLATE_CHANGE_NEEDS_RIGHT,
};

std::u16string Load(unsigned id)
{
    return KelmarTest::Wide(LoadStringW(id, "IDS"));
}

// Counts non-overlapping "%s" marks only: "'%s' in %s" gives 2, and a text without any gives 0.
// The order or meaning of the marks is not compared.
std::size_t Placeholders(const std::u16string& text)
{
    std::size_t count = 0;
    for (auto at = text.find(u"%s"); at != std::u16string::npos; at = text.find(u"%s", at + 2))
        ++count;
    return count;
}

TEST(StringTable, EveryTextLoadsInBothLanguagesWithTheSamePlaceholders)
{
    // Holds copies, indexed like kIds, because the English texts must still be there once the
    // language is German.
    std::u16string english[std::size(kIds)];
    {
        // The inner block ends this registry before the German one is constructed, so the two
        // never overlap.
        platform::TemporaryRegistry registry;
        KelmarTest::SetResourceLanguage(u"ENU");
        for (std::size_t i = 0; i < std::size(kIds); ++i)
            english[i] = Load(kIds[i]);
    }
    platform::TemporaryRegistry registry;
    KelmarTest::SetResourceLanguage(u"DEU");
    for (std::size_t i = 0; i < std::size(kIds); ++i) {
        const std::u16string german = Load(kIds[i]);
        EXPECT_FALSE(english[i].empty()) << kIds[i];
        // Equal texts would mean that German fell back to English, as an unsupported language does
        // in the next test.
        EXPECT_NE(german, english[i]) << kIds[i];
        EXPECT_EQ(Placeholders(german), Placeholders(english[i])) << kIds[i];
    }
}

TEST(StringTable, LanguageFollowsTheSystemSettingAndDefaultsToEnglish)
{
    // The cases cover no setting, an exact match, a lower-case code that must still select German,
    // and a language without texts, which must give English.
    const struct
    {
        const char16_t* setting; // nullptr: none
        const char16_t* text;
    } cases[] = {
        {nullptr, u"Session is not connected to the database."},
        {u"ENU", u"Session is not connected to the database."},
        {u"deu", u"Die Sitzung ist nicht mit der Datenbank verbunden."},
        {u"FRA", u"Session is not connected to the database."},
    };
    for (const auto& c : cases) {
        // Constructed anew for each case, so one case's setting can't decide the next one's
        // language.
        platform::TemporaryRegistry registry;
        if (c.setting)
            KelmarTest::SetResourceLanguage(c.setting);
        EXPECT_EQ(Load(IDS_SESSION_IS_NOT_CONNECTED), c.text) << (c.setting ? "set" : "none");
    }
    // An unknown id must raise an error that carries the name passed as second argument, rather
    // than return an empty text.
    EXPECT_NE(KelmarTest::RaisedText([] { LoadStringW(1010, "IDS_NONE"); }).find("IDS_NONE"),
              std::string::npos);
}

} // namespace
} // namespace KelmarDBTest
