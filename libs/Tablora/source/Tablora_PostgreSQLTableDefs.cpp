/*
 * Supplies the PostgreSQL side of the catalogue: names folded to lower case and quoted, an owner
 * name read from the connection string, and two small statements run through the base class.
 */
#include "Tablora_Dialects.h"

namespace Tablora {

String PostgreSQLTableDefs::FormatQuotedName(const String& name) const
{
    return TableDefsBase::FormatQuotedName(name.LowerCase());
}

String PostgreSQLTableDefs::FormatTableName(const String& name) const
{
    // Brackets go before quoting: [Orders] with schema dbo gives "dbo"."orders", and without a
    // schema just "orders".
    const String table = FormatQuotedName(StripBrackets_(name));
    const String schema = GetDBSchemaName();
    return schema.IsEmpty() ? table : FormatQuotedName(schema) + u"." + table;
}

String PostgreSQLTableDefs::GetDefaultDBOwnerName() const
{
    const String user = GetConnStringValue(u"User ID");
    return user.IsEmpty() ? GetConnStringValue(u"UID") : user;
}

bool PostgreSQLTableDefs::CanRunValidationQuery() const
{
    return RunValidationQuery_(u"SELECT 1");
}

String PostgreSQLTableDefs::SelectCurrentUserName() const
{
    return SelectFirstValue_(u"SELECT CURRENT_USER");
}

} // namespace Tablora
