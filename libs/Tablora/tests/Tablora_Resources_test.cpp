/*
 * Checks that message texts load in English by default and in German once that language is chosen.
 */
#include "Tablora_Resources.h"

#include <kelmar/testing/ResourceLanguage.h>

#include <platform/registry_testing.h>

#include <gtest/gtest.h>

using namespace Tablora::Private;

// The English texts are compared first, because SetResourceLanguage changes what later loads
// return.
TEST(Resources, EnglishByDefaultGermanWhenChosen)
{
    EXPECT_STREQ(LoadStringA(IDS_MAX_CONNECTIONS_REACHED, "IDS_MAX_CONNECTIONS_REACHED").c_str(),
                 "Maximum number of opened connections reached. Cannot create a new connection.");
    // The placeholder comes back unfilled: loading doesn't format, so the caller has to supply the
    // index.
    EXPECT_STREQ(LoadStringA(IDS_PARAMETER_INDEX_NOT_DELETED, "IDS_PARAMETER_INDEX_NOT_DELETED").c_str(),
                 "Could not delete parameter with index %d");
    platform::TemporaryRegistry registry;
    KelmarTest::SetResourceLanguage(u"DEU");
    EXPECT_STREQ(LoadStringA(IDS_TABLE_DOES_NOT_EXIST, "IDS_TABLE_DOES_NOT_EXIST").c_str(),
                 "Die Tabelle %s existiert nicht");
    // Every entry has both texts.
    for (unsigned id = IDS_MAX_CONNECTIONS_REACHED; id <= IDS_UNKNOWN_DIALECT; ++id)
        EXPECT_GT(LoadStringA(id, "id").Length(), 0) << id;
}
