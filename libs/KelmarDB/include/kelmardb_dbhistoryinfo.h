// The short form of one snapshot in a history table: its id and the date it was
// taken, as the document layer lists them (KelmarDoc::HistoryInfo).
#pragma once

#include <kelmardoc_interfaces.h>

#include <Chronel_DateTime.h>
#include <Loomer_MTRefObject.h>
#include <Vexbind_COMID.h>

namespace KelmarDB {

class DBHistoryBlobTable;

class DBHistoryInfo : public virtual Loomer::MTRefObject, public KelmarDoc::HistoryInfo
{
public:
    // The table read the entry and is not kept alive by it; a null table is the
    // assertion error "pTable != NULL". The count is thread-safe exactly when the
    // table's is.
    explicit DBHistoryInfo(DBHistoryBlobTable* table);
    ~DBHistoryInfo() override;

    Chronel::DateTime GetDate() const override { return m_Date; }
    Vexbind::COMID GetID() const override { return m_ID; }
    // The table that read the entry; not kept alive by it.
    const DBHistoryBlobTable* GetHistoryBlobTable_() const { return m_pTable; }

private:
    friend class DBHistoryBlobTable;

    DBHistoryBlobTable* m_pTable;
    Vexbind::COMID m_ID;
    Chronel::DateTime m_Date;
};

} // namespace KelmarDB
