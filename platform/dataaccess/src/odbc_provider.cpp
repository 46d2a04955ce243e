// The ODBC provider: not yet connected; answers that the driver manager is absent.
#include "provider.h"

namespace platform::dataaccess {

HRESULT OpenOdbcSession(const ConnectionString&, const ErrorListPtr& errors, SessionPtr&)
{
    return errors->Add(ADO_E_PROVIDERNOTFOUND, u"ODBC connections are not available");
}

} // namespace platform::dataaccess
