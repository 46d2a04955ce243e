// One snapshot of a document as the document server lists it (KelmarDoc::HistoryBlob):
// the descriptive data of the history record, without its stored bytes. The history
// answers' readers make it through its table and fill it with the setters; it
// rebuilds its document by downloading the stored bytes anew on every call.
//
// A new record is empty: null id, empty key, texts and user ids, zero dates, encoding
// and length 0, status dsNew.
//
// The record holds its table by a counted reference (a table holds no record): it may
// outlive every other reference to the table, and rebuilds its document while the
// table's service lives; after that its use of the session raises the null-pointer
// error of the table's emptied service pointer.
#pragma once

#include <kelmardoc_enums.h>
#include <kelmardoc_interfaces.h>

#include <Chronel_DateTime.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_Keys.h>
#include <KelmarUser_IDs.h>
#include <Loomer_MTRefObject.h>
#include <Vexbind_COMID.h>
#include <kelmardoc_persistentdocument.h>
#include <markwell_xmlencoding.h>

namespace KelmarNetCli {

class NetConnection;
class NetDocument;
class NetHistoryBlobTable;
class SessionBase;

class NetHistoryBlob : public virtual Loomer::MTRefObject, public KelmarDoc::HistoryBlob
{
public:
    // The table made the record and is kept alive by it; a null table is the
    // assertion error "m_pTable != NULL". Thread-safe exactly when the table is.
    explicit NetHistoryBlob(NetHistoryBlobTable* table);
    ~NetHistoryBlob() override;

    int GetBlobEncoding() const override { return m_BlobEncoding; }
    int GetBlobLength() const override { return m_nBlobLength; }
    Chronel::DateTime GetChangeDate() const override { return m_ChangeDate; }
    KelmarUser::UserID GetChangerID() const override { return m_ChangerID; }
    Chronel::DateTime GetCreationDate() const override { return m_CreationDate; }
    KelmarUser::UserID GetCreatorID() const override { return m_CreatorID; }
    KelmarDef::DocKey GetDocKey() const override { return m_DocKey; }
    KelmarDoc::DocumentStatusEnum GetDocumentStatus() const override { return m_Status; }
    String GetDocumentTitle() const override { return m_strTitle; }
    Vexbind::COMID GetID() const override { return m_ID; }
    Chronel::DateTime GetDate() const override { return m_Date; }
    KelmarUser::UserID GetOwnerID() const override { return m_OwnerID; }
    KelmarUser::UserID GetUserID() const override { return m_UserID; }
    String GetUserName() const override { return m_strUserName; }
    // True when every field but the encoding and the status is empty or zero.
    bool IsEmpty() const override;

    void SetID(const Vexbind::COMID& id) { m_ID = id; }
    void SetDocKey(const KelmarDef::DocKey& key) { m_DocKey = key; }
    void SetDocumentTitle(const String& title) { m_strTitle = title; }
    void SetCreationDate(const Chronel::DateTime& date) { m_CreationDate = date; }
    void SetCreatorID(const KelmarUser::UserID& id) { m_CreatorID = id; }
    void SetChangeDate(const Chronel::DateTime& date) { m_ChangeDate = date; }
    void SetChangerID(const KelmarUser::UserID& id) { m_ChangerID = id; }
    void SetOwnerID(const KelmarUser::UserID& id) { m_OwnerID = id; }
    void SetBlobEncoding(Markwell::XMLEncoding encoding) { m_BlobEncoding = encoding; }
    void SetBlobLength(int length) { m_nBlobLength = length; }
    void SetDate(const Chronel::DateTime& date) { m_Date = date; }
    void SetUserID(const KelmarUser::UserID& id) { m_UserID = id; }
    void SetUserName(const String& name) { m_strUserName = name; }
    void SetDocumentStatus(KelmarDoc::DocumentStatusEnum status) { m_Status = status; }

    // The table that made the record.
    Holdwell::AutoPtr<NetHistoryBlobTable> GetHistoryBlobTable() const;

    // The historical document: a new document of the session, kept out of the pool
    // and not new, read from the record's stored bytes (inflated when they inflate
    // within the document layer's limit of document XML, else read as they came) and
    // given the record's dates, users and status. A record the server no longer finds
    // raises "Cannot find document history record with ID='<id>'".
    KelmarDoc::PersistentDocumentPtr GetDocument() const;
    Holdwell::AutoPtr<NetDocument> GetNetDocument() const;
    // Fills `document` in the same way.
    void GetNetDocument(const Holdwell::AutoPtr<NetDocument>& document) const;

    // Forwarded to the table.
    Holdwell::AutoPtrC<SessionBase> GetSession() const;
    Holdwell::AutoPtrC<NetConnection> GetConnection() const;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const;

private:
    Holdwell::AutoPtr<NetHistoryBlobTable> m_pTable;
    Vexbind::COMID m_ID;
    KelmarDef::DocKey m_DocKey;
    String m_strTitle;
    Chronel::DateTime m_CreationDate;
    KelmarUser::UserID m_CreatorID;
    Chronel::DateTime m_ChangeDate;
    KelmarUser::UserID m_ChangerID;
    KelmarUser::UserID m_OwnerID;
    Markwell::XMLEncoding m_BlobEncoding = Markwell::XMLEncoding(0);
    int m_nBlobLength = 0;
    Chronel::DateTime m_Date;
    KelmarUser::UserID m_UserID;
    String m_strUserName;
    KelmarDoc::DocumentStatusEnum m_Status = KelmarDoc::dsNew;
};

using NetHistoryBlobPtr = Holdwell::AutoPtr<NetHistoryBlob>;

} // namespace KelmarNetCli
