/*
 * Quotes SQLite table names without any schema and tests the connection with SELECT 1.
 */
#include "Tablora_Dialects.h"

namespace Tablora {

String SQLiteTableDefs::FormatTableName(const String& name) const
{
    return FormatQuotedName(StripBrackets_(name));
}

bool SQLiteTableDefs::CanRunValidationQuery() const
{
    return RunValidationQuery_(u"SELECT 1");
}

} // namespace Tablora
