#include <kelmardoc_interfaces.h>

namespace KelmarDoc {

const Textura::StringT<char16_t> SecurityService::Everyone(u"Everyone");
const Textura::StringT<char16_t> SecurityService::ADMIN_GROUP_NAME(u"ADMINISTRATOR");

int DatabaseService::ExcludeNonexistentColumns(const String& table, StringArray& columns) const
{
    if (!TableExists(table)) {
        columns.RemoveAll();
        return 0;
    }
    // From the last to the first, so that a removal moves no element still to test.
    for (int i = columns.Count() - 1; i >= 0; --i) {
        if (!ColumnExists(table, columns[i]))
            columns.RemoveAt(i);
    }
    return columns.Count();
}

} // namespace KelmarDoc
