/*
 * Gives SQL Server's spelling of functions and names, and the queries that probe the connection
 * and ask for the current user.
 */
#include "Tablora_Dialects.h"

namespace Tablora {

// SQL Server's substring function; Access's MID does not exist there.
String MSSQLTableDefs::FormatFunctionName(const String& name) const
{
    return name.CompareIC(u"SUBSTR") == 0 ? String(u"SUBSTRING") : name;
}

String MSSQLTableDefs::FormatQuotedName(const String& name) const
{
    return Bracketed_(name);
}

String MSSQLTableDefs::FormatTableName(const String& name) const
{
    // All three parts are written each time: schema Sales, owner dbo and table Orders give
    // [Sales].[dbo].[Orders].
    return Bracketed_(GetDBSchemaName()) + u"." + Bracketed_(GetDBOwnerName()) + u"." +
           Bracketed_(StripBrackets_(name));
}

bool MSSQLTableDefs::CanRunValidationQuery() const
{
    return RunValidationQuery_(u"SELECT GETDATE()");
}

String MSSQLTableDefs::SelectCurrentUserName() const
{
    return SelectFirstValue_(u"SELECT convert(char(50), CURRENT_USER)");
}

} // namespace Tablora
