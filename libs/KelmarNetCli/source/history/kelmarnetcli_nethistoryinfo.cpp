#include <kelmarnetcli_nethistoryblobtable.h>
#include <kelmarnetcli_nethistoryinfo.h>

#include <Faulter_Errors.h>

namespace KelmarNetCli {
namespace {

constexpr const char* kSource = "source\\kelmarnetcli_nethistoryinfo";

bool TableIsThreadSafe(const NetHistoryBlobTable* table)
{
    if (!table)
        Faulter::ThrowAssertException("pTable != NULL", kSource, __LINE__);
    return table->IsThreadSafe();
}

} // namespace

NetHistoryInfo::NetHistoryInfo(NetHistoryBlobTable* table)
    : Loomer::MTRefObject(TableIsThreadSafe(table)), m_pTable(table)
{}

NetHistoryInfo::~NetHistoryInfo() = default;

} // namespace KelmarNetCli
