// The history of one document type in a file store. A document's snapshots lie in
// its history folder (history location / <table>_HIST / <key text>), each a byte
// copy of the document file named by the document file's name without ".xml", "_",
// the 17-digit local time stamp of the copy and ".xml":
//
//   "DOC     00000001.xml" at 2024-01-31 15:45:02.123  ->  "DOC     00000001_20240131154502123.xml"
//
// Every "*.xml" of the folder counts as a snapshot. A snapshot is written through a
// temporary file and a rename, so it is complete or absent; a name already taken
// (two snapshots in one millisecond) takes the next millisecond. Listings are
// ordered by the stamp read from the names, then by name.
//
// FileHistoryBlob is one snapshot (its id is the file name, its date the stamp) and
// FileHistoryInfo its id and date. Records hold their table by a plain pointer.
#pragma once

#include <kelmardoc_interfaces.h>
#include <kelmardoc_persistentdocument.h>

#include <Chronel_DateTime.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_MemPtr.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_Keys.h>
#include <KelmarUser_IDs.h>
#include <Loomer_MTRefObject.h>
#include <Vexbind_COMID.h>
#include <vosk_Arrays.h>
#include <vosk_Inserters.h>

namespace KelmarFile {

class FileHistoryBlob;
class FileHistoryInfo;
class FileHistoryService;
class FileSessionBase;

class FileHistoryBlobTable : public virtual Loomer::MTRefObject
{
public:
    using String = Textura::StringT<char16_t>;
    using DocKey = KelmarDef::DocKey;
    using StringArray = vosk::ArrayT<String>;

    // A null service is the assertion error "pService != NULL". The new table is
    // enabled, named `name` upper-cased, and enters the service's cache unless a
    // table of that name is there already.
    static Holdwell::AutoPtr<FileHistoryBlobTable> Create(FileHistoryService* service, const String& name);
    ~FileHistoryBlobTable() override;

    const String& GetName() const { return m_Name; }
    const String& GetHistTableName() const { return m_HistTableName; }
    int CompareName(const String& name) const;
    int CompareName(const Holdwell::AutoPtrC<FileHistoryBlobTable>& other) const;
    bool IsEnabled() const { return m_bEnabled; }

    Holdwell::AutoPtr<FileHistoryBlobTable> Self();
    Holdwell::AutoPtrC<FileHistoryBlobTable> Self() const;
    Holdwell::AutoPtr<FileSessionBase> GetSession() const;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const;
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> GetDocumentDefFromKey(const DocKey& key) const;
    // Moves the table from its service's cache (if any) into that of `service`.
    void SetHistoryService(FileHistoryService* service);

    // Copies the document's current file into its history folder (made when
    // missing) as a new snapshot; nothing when the file does not exist. Errors of
    // the copy and of making the folder are raised: the save that asks for the
    // snapshot stops before it writes over the only copy of the old version.
    void CreateHistoryBlob(const DocKey& key) const;
    // The same with the stamp of `time` (or the next free millisecond after it).
    void CreateHistoryBlobAt(const DocKey& key, const Chronel::DateTime& time) const;
    // The names of the snapshot files, in the order of the folder search.
    StringArray CollectHistoryFiles(const DocKey& key) const;
    int GetDocumentHistoryCount(const DocKey& key) const;
    bool GetHistory(vosk::InserterT<const Holdwell::AutoPtr<KelmarDoc::HistoryBlob>&>& out, const DocKey& key,
                    bool newestFirst) const;
    bool GetHistory(vosk::InserterT<const Holdwell::AutoPtr<KelmarDoc::HistoryInfo>&>& out, const DocKey& key,
                    bool newestFirst) const;
    // The snapshot stamped exactly at `date`.
    bool GetHistoryBlob(const DocKey& key, const Chronel::DateTime& date,
                        Holdwell::AutoPtr<KelmarDoc::HistoryBlob>& out) const;
    Holdwell::AutoPtr<FileHistoryBlob> GetHistoryBlobFromFileName(const String& fileName,
                                                                  const DocKey& key) const;
    Holdwell::AutoPtr<FileHistoryInfo> GetHistoryInfoFromFileName(const String& fileName) const;
    // No lookup by id in a file store: empty.
    Holdwell::AutoPtr<KelmarDoc::PersistentDocument>
    GetDocumentFromHistoryBlob(const Vexbind::COMID& id) const;
    // Deletes the document's snapshots and its history folder.
    void ClearHistory(const DocKey& key) const;
    // Deletes the snapshots stamped strictly before `date`; the folder stays.
    void ClearHistoryBeforeDate(const DocKey& key, const Chronel::DateTime& date) const;
    // The type-wide forms remove nothing in a file store.
    void ClearHistory() const {}
    void ClearHistoryBeforeDate(const Chronel::DateTime&) const {}

private:
    friend class FileHistoryService;
    explicit FileHistoryBlobTable(bool threadSafe);
    FileHistoryService& Service_() const;
    void CheckIsLoggedOn_() const;
    // The names sorted by stamp, then by name.
    StringArray SortedHistoryFiles_(const DocKey& key) const;
    // Empties `out`, then adds make(name) per snapshot in the listing order.
    template <class Record, class Make>
    bool ListHistory_(vosk::InserterT<const Holdwell::AutoPtr<Record>&>& out, const DocKey& key,
                      bool newestFirst, const Make& make) const;

    Holdwell::MemPtr<FileHistoryService> m_pService;
    String m_Name;
    String m_HistTableName;
    bool m_bEnabled = false;
};

class FileHistoryBlob : public virtual Loomer::MTRefObject, public KelmarDoc::HistoryBlob
{
public:
    // A null table is the assertion error "m_pTable != NULL".
    explicit FileHistoryBlob(const FileHistoryBlobTable* table);
    ~FileHistoryBlob() override;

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
    Chronel::DateTime GetDate() const override { return m_Date; }
    KelmarUser::UserID GetOwnerID() const override { return m_OwnerID; }
    KelmarUser::UserID GetUserID() const override { return m_UserID; }
    String GetUserName() const override { return m_strUserName; }
    bool IsEmpty() const override;

    // The document the snapshot file holds: a new document of the table's session,
    // kept out of the document pool and marked as stored, read with the XML document
    // reader; empty when the session is logged off.
    Holdwell::AutoPtr<KelmarDoc::PersistentDocument> GetDocument() const;

private:
    friend class FileHistoryBlobTable;

    const FileHistoryBlobTable* m_pTable;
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
    Chronel::DateTime m_Date;
    KelmarUser::UserID m_UserID;
    String m_strUserName;
    KelmarDoc::DocumentStatusEnum m_Status = static_cast<KelmarDoc::DocumentStatusEnum>(0);
};

class FileHistoryInfo : public virtual Loomer::MTRefObject, public KelmarDoc::HistoryInfo
{
public:
    explicit FileHistoryInfo(const FileHistoryBlobTable* table);
    ~FileHistoryInfo() override;

    Chronel::DateTime GetDate() const override { return m_Date; }
    Vexbind::COMID GetID() const override { return m_ID; }

private:
    friend class FileHistoryBlobTable;

    const FileHistoryBlobTable* m_pTable;
    Vexbind::COMID m_ID;
    Chronel::DateTime m_Date;
};

} // namespace KelmarFile
