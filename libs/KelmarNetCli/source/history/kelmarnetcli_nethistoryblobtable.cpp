#include <kelmarnetcli_nethistoryblob.h>
#include <kelmarnetcli_nethistoryblobtable.h>
#include <kelmarnetcli_nethistoryinfo.h>

namespace KelmarNetCli {

NetHistoryBlobTable::NetHistoryBlobTable(bool threadSafe) : Loomer::MTRefObject(threadSafe) {}

NetHistoryBlobTable::~NetHistoryBlobTable() = default;

void NetHistoryBlobTable::SetHistoryBaseTable(const String& name)
{
    m_strBaseTableName = name.UpperCase();
    m_strHistoryTableName = m_strBaseTableName + u"_HIST";
}

void NetHistoryBlobTable::SetDefinitionSet(const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& definitionSet)
{
    m_pDefinitionSet = definitionSet;
}

unsigned long NetHistoryBlobTable::GetLanguage() const
{
    return m_pDefinitionSet ? m_pDefinitionSet->GetLanguage() : ::LCID_KELMAR_DEFAULT;
}

Holdwell::AutoPtr<NetHistoryBlob> NetHistoryBlobTable::CreateHistoryBlob()
{
    return Holdwell::AutoPtr<NetHistoryBlob>(new NetHistoryBlob(this));
}

Holdwell::AutoPtr<NetHistoryInfo> NetHistoryBlobTable::CreateHistoryInfo()
{
    return Holdwell::AutoPtr<NetHistoryInfo>(new NetHistoryInfo(this));
}

Holdwell::AutoPtr<NetHistoryBlobTable> NetHistoryBlobTable::Self()
{
    Holdwell::AutoPtr<NetHistoryBlobTable> self;
    self.Attach(this, true);
    return self;
}

Holdwell::AutoPtrC<NetHistoryBlobTable> NetHistoryBlobTable::Self() const
{
    Holdwell::AutoPtrC<NetHistoryBlobTable> self;
    self.Attach(this, true);
    return self;
}

} // namespace KelmarNetCli
