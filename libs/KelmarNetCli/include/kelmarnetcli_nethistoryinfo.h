// The identifier and date of one snapshot (KelmarDoc::HistoryInfo), as the light
// history list of a document gives them. Made by its table and filled by the list's
// reader; a new info has a null id and a zero date.
#pragma once

#include <kelmardoc_interfaces.h>

#include <Chronel_DateTime.h>
#include <Holdwell_AutoPtr.h>
#include <Loomer_MTRefObject.h>
#include <Vexbind_COMID.h>

namespace KelmarNetCli {

class NetHistoryBlobTable;

class NetHistoryInfo : public virtual Loomer::MTRefObject, public KelmarDoc::HistoryInfo
{
public:
    // A null table is the assertion error "pTable != NULL"; the table is not kept
    // alive. Thread-safe exactly when the table is.
    explicit NetHistoryInfo(NetHistoryBlobTable* table);
    ~NetHistoryInfo() override;

    Chronel::DateTime GetDate() const override { return m_Date; }
    Vexbind::COMID GetID() const override { return m_ID; }

    void SetID(const Vexbind::COMID& id) { m_ID = id; }
    void SetDate(const Chronel::DateTime& date) { m_Date = date; }

    NetHistoryBlobTable* GetHistoryBlobTable() const { return m_pTable; }

private:
    NetHistoryBlobTable* m_pTable;
    Vexbind::COMID m_ID;
    Chronel::DateTime m_Date;
};

using NetHistoryInfoPtr = Holdwell::AutoPtr<NetHistoryInfo>;

} // namespace KelmarNetCli
