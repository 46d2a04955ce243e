#include "requests/kelmarnetsrv_resources.h"

#include <kelmarnetsrv_serverlimits.h>

#include <Faulter_Errors.h>

namespace KelmarNetSrv {

namespace {

using String = Textura::StringT<char16_t>;

String Decimal(int value)
{
    String text;
    text.FromInt(value);
    return text;
}

void CheckRange(const char16_t* name, int value, int low, int high)
{
    if (value >= low && value <= high)
        return;
    const String text =
        Private::LoadStringW(Private::IDS_SERVER_LIMIT_OUT_OF_RANGE, "IDS_SERVER_LIMIT_OUT_OF_RANGE");
    Faulter::ThrowException(text.c_str(), String(name).SQuote(), Decimal(low), Decimal(high));
}

} // namespace

void CheckServerLimits(const ServerLimits& limits)
{
    CheckRange(u"MaxDatabaseConnections", limits.MaxDatabaseConnections, 1, 1000);
    CheckRange(u"ConnectionWaitMilliseconds", limits.ConnectionWaitMilliseconds, 0, 600000);
    CheckRange(u"MaxClientTasksPerClient", limits.MaxClientTasksPerClient, 1, 1000);
    CheckRange(u"StopTimeoutMilliseconds", limits.StopTimeoutMilliseconds, 0, 600000);
    CheckRange(u"MaxDocumentClientsPerClient", limits.MaxDocumentClientsPerClient, 1, 1000000);
    CheckRange(u"MaxUploadedDocumentSize", limits.MaxUploadedDocumentSize, 1, 1024 * 1024 * 1024);
    CheckRange(u"MaxSqlDataRows", limits.MaxSqlDataRows, 1, 10000000);
    CheckRange(u"TaskWaitTimeout", limits.TaskWaitTimeout, 1, 600000);
    CheckRange(u"MaxIndexCursorsPerClient", limits.MaxIndexCursorsPerClient, 1, 1000000);
    CheckRange(u"MaxElementsPerFetch", limits.MaxElementsPerFetch, 1, 10000000);
    CheckRange(u"MaxHitsPerFetch", limits.MaxHitsPerFetch, 1, 10000000);
    CheckRange(u"TransactionTimeoutMs", limits.TransactionTimeoutMs, 1, 3600000);
}

} // namespace KelmarNetSrv
