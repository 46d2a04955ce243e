/*
 * Ties a history info object to its table and hands the table's thread-safety setting to the base
 * class; a helper tests for null first, because the base initialiser already needs the table.
 */
#include <kelmardb_dbhistoryblobtable.h>
#include <kelmardb_dbhistoryinfo.h>

#include <Faulter_Errors.h>

namespace KelmarDB {
namespace {

constexpr const char* kFile = "source\\kelmardb_dbhistoryinfo";

bool TableIsThreadSafe(const DBHistoryBlobTable* table)
{
    if (!table)
        Faulter::ThrowAssertException("pTable != NULL", kFile, __LINE__);
    return table->IsThreadSafe();
}

} // namespace

DBHistoryInfo::DBHistoryInfo(DBHistoryBlobTable* table)
    : Loomer::MTRefObject(TableIsThreadSafe(table)), m_pTable(table)
{}

DBHistoryInfo::~DBHistoryInfo() = default;

} // namespace KelmarDB
