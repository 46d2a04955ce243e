#include <kelmarnetcli_nethistoryblob.h>
#include <kelmarnetcli_nethistoryblobtable.h>

#include <Faulter_Errors.h>

namespace KelmarNetCli {
namespace {

constexpr const char* kSource = "source\\kelmarnetcli_nethistoryblob";

bool TableIsThreadSafe(const NetHistoryBlobTable* table)
{
    if (!table)
        Faulter::ThrowAssertException("m_pTable != NULL", kSource, __LINE__);
    return table->IsThreadSafe();
}

} // namespace

NetHistoryBlob::NetHistoryBlob(NetHistoryBlobTable* table)
    : Loomer::MTRefObject(TableIsThreadSafe(table)), m_pTable(table)
{}

NetHistoryBlob::~NetHistoryBlob() = default;

bool NetHistoryBlob::IsEmpty() const
{
    return m_ID.IsEmpty() && m_DocKey.IsEmpty() && m_strTitle.IsEmpty() && m_CreatorID.Get().IsEmpty() &&
           m_ChangerID.Get().IsEmpty() && m_OwnerID.Get().IsEmpty() && m_UserID.Get().IsEmpty() &&
           m_strUserName.IsEmpty() && m_CreationDate.IsEmpty() && m_ChangeDate.IsEmpty() &&
           m_Date.IsEmpty() && m_nBlobLength == 0;
}

Holdwell::AutoPtr<NetHistoryBlobTable> NetHistoryBlob::GetHistoryBlobTable() const
{
    return m_pTable->Self();
}

} // namespace KelmarNetCli
