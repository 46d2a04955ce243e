// Client texts that reach past the rights, on an SQLite file.
#include "kelmardb_hostiletesting.h"

namespace KelmarDBTest {
namespace {

TEST_F(QueryFile, HostileClientTextsAreRefusedAndResultNamesAreTheStores)
{
    CheckHostileTexts(*store);
}

} // namespace
} // namespace KelmarDBTest
