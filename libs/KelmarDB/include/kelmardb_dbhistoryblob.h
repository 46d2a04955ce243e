// One snapshot of a document as its history table lists it (KelmarDoc::HistoryBlob):
// every column of the snapshot row except the stored content. The content is
// fetched by the snapshot's id whenever it is asked for, and the document of the
// snapshot is rebuilt from it; entries are made afresh by every read and cache
// nothing.
//
// A new entry is empty: empty texts, id and key, zero dates, length and encoding 0,
// status dsNew. The history table fills it from a row, with the defaults of the
// optional columns where the table lacks them (STATUS dsUpdated, CHANGERID and
// OWNERID the creator).
#pragma once

#include <kelmardb_dbdocument.h>

#include <kelmardoc_interfaces.h>
#include <kelmardoc_persistentdocument.h>

#include <Chronel_DateTime.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_MemPtr.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_Keys.h>
#include <KelmarUser_IDs.h>
#include <Loomer_MTRefObject.h>
#include <Tablora_Interfaces.h>
#include <Vexbind_COMID.h>
#include <vosk_Arrays.h>

namespace KelmarDB {

class DBHistoryBlobTable;
class DBSessionBase;

class DBHistoryBlob : public virtual Loomer::MTRefObject, public KelmarDoc::HistoryBlob
{
public:
    // The table read the entry and is not kept alive by it; a null table is the
    // assertion error "m_pTable != NULL". The count is thread-safe exactly when the
    // table's is.
    explicit DBHistoryBlob(DBHistoryBlobTable* table);
    ~DBHistoryBlob() override;

    int GetBlobEncoding() const override { return m_nBlobEncoding; }
    int GetBlobLength() const override { return m_nBlobLength; }
    Chronel::DateTime GetChangeDate() const override { return m_ChangeDate; }
    KelmarUser::UserID GetChangerID() const override { return m_ChangerID; }
    Chronel::DateTime GetCreationDate() const override { return m_CreationDate; }
    KelmarUser::UserID GetCreatorID() const override { return m_CreatorID; }
    KelmarDef::DocKey GetDocKey() const override { return m_DocKey; }
    KelmarDoc::DocumentStatusEnum GetDocumentStatus() const override { return m_Status; }
    String GetDocumentTitle() const override { return m_strTitle; }
    Vexbind::COMID GetID() const override { return m_ID; }
    Chronel::DateTime GetDate() const override { return m_SnapshotDate; }
    KelmarUser::UserID GetOwnerID() const override { return m_OwnerID; }
    KelmarUser::UserID GetUserID() const override { return m_UserID; }
    String GetUserName() const override { return m_strUserName; }
    // True when every field but the encoding and the status is empty or zero.
    bool IsEmpty() const override;

    // Empties every field but the encoding; the status becomes dsNew.
    void Empty();

    // The stored content as the snapshot row holds it (compressed or not). Raises
    // "Cannot find document history record with ID='<id>'" when the row is gone.
    void GetBytes(vosk::ArrayT<unsigned char>& bytes) const;
    // The document as the snapshot holds it: a new document of the table's session,
    // kept out of the document pool and marked as stored (saving it updates the
    // master row), with the snapshot's content (inflated where it is compressed),
    // dates, creator, changer, owner (no ownership change recorded) and status. The
    // stored current version and a pooled document of the key are not touched.
    Holdwell::AutoPtr<DBDocument> GetDBDocument() const;
    // Rebuilds the snapshot into `document` the same way.
    void GetDBDocument(const Holdwell::AutoPtr<DBDocument>& document) const;
    // GetDBDocument as the document layer sees it.
    Holdwell::AutoPtr<KelmarDoc::PersistentDocument> GetDocument() const;

    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const;
    Holdwell::AutoPtr<DBHistoryBlobTable> GetHistoryBlobTable();
    Holdwell::AutoPtrC<DBHistoryBlobTable> GetHistoryBlobTable() const;
    Holdwell::AutoPtr<DBSessionBase> GetSession();
    Holdwell::AutoPtrC<DBSessionBase> GetSession() const;
    Holdwell::CoPtr<Tablora::IConnection> GetConnection();
    Holdwell::CoPtrC<Tablora::IConnection> GetConnection() const;

private:
    friend class DBHistoryBlobTable;

    Holdwell::MemPtr<DBHistoryBlobTable> m_pTable;
    Vexbind::COMID m_ID;
    KelmarDef::DocKey m_DocKey;
    String m_strTitle;
    Chronel::DateTime m_CreationDate;
    KelmarUser::UserID m_CreatorID;
    Chronel::DateTime m_ChangeDate;
    KelmarUser::UserID m_ChangerID;
    KelmarUser::UserID m_OwnerID;
    int m_nBlobEncoding = 0;
    int m_nBlobLength = 0;
    Chronel::DateTime m_SnapshotDate;
    KelmarUser::UserID m_UserID;
    String m_strUserName;
    KelmarDoc::DocumentStatusEnum m_Status = KelmarDoc::dsNew;
};

} // namespace KelmarDB
