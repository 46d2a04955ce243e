/*
 * Spells function and object names for Access SQL and probes the connection by counting rows of
 * the USERS table.
 */
#include "Tablora_Dialects.h"

namespace Tablora {

String MSAccessTableDefs::FormatFunctionName(const String& name) const
{
    if (name.CompareIC(u"SUBSTR") == 0)
        return u"MID";
    if (name.CompareIC(u"UPPER") == 0)
        return u"UCASE";
    return name;
}

String MSAccessTableDefs::FormatQuotedName(const String& name) const
{
    return Bracketed_(name);
}

String MSAccessTableDefs::FormatTableName(const String& name) const
{
    // Stripped first, so a name that arrives bracketed is not bracketed twice.
    return Bracketed_(StripBrackets_(name));
}

bool MSAccessTableDefs::CanRunValidationQuery() const
{
    return RunValidationQuery_(u"SELECT COUNT(*) FROM [USERS]");
}

} // namespace Tablora
