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
// FileHistoryInfo its id and date. A blob record holds its table by a non-owning
// pointer that the table empties when it goes: the record then raises the null-data
// error where it needs the table. An info record holds a plain pointer it never uses.
//
// Snapshots have no identity besides their file: the look-ups by identifier answer
// as if nothing were found, and a document is not rolled back.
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

#include <mutex>
#include <set>

namespace KelmarFile {

class FileDocument;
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
    // The time source of the stamps, for tests: null is the local time of now.
    // Process-wide; answers the hook it replaces.
    using ClockHook = Chronel::DateTime (*)();
    static ClockHook SetClockHook(ClockHook hook);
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
    // The stamp of the last snapshot in the listing order; false (and the empty
    // date) without snapshots.
    bool GetLastHistoryDate(const DocKey& key, Chronel::DateTime& out) const;
    // The record of the last snapshot in the listing order; false (and `out`
    // emptied) without snapshots or when that one's name holds no stamp.
    bool GetLastHistoryBlob(const DocKey& key, Holdwell::AutoPtr<KelmarDoc::HistoryBlob>& out) const;
    Holdwell::AutoPtr<FileHistoryBlob> GetHistoryBlobFromFileName(const String& fileName,
                                                                  const DocKey& key) const;
    Holdwell::AutoPtr<FileHistoryInfo> GetHistoryInfoFromFileName(const String& fileName) const;
    // The look-ups by identifier find nothing: false, or the empty document. An
    // out value is emptied only by a disabled table (the bytes never).
    Holdwell::AutoPtr<KelmarDoc::PersistentDocument>
    GetDocumentFromHistoryBlob(const Vexbind::COMID& id) const;
    bool FindHistoryBlobByID(const Vexbind::COMID& id, Holdwell::AutoPtr<FileHistoryBlob>& out) const;
    bool GetHistoryBlobBytes(const Vexbind::COMID& id, vosk::ArrayT<unsigned char>& bytes) const;
    bool HistoryBlobExists(const Vexbind::COMID& id) const;
    bool HistoryBlobIDToDocKey(const Vexbind::COMID& id, DocKey& key) const;
    // Raises "FileHistoryBlobTable::RollbackDocument is not implemented"; no file changes.
    void RollbackDocument(const DocKey& key, const Vexbind::COMID& id);
    // Deletes the document's snapshots and its history folder (which stays when
    // it holds other files).
    void ClearHistory(const DocKey& key) const;
    // Deletes the snapshots stamped strictly before `date`; the folder stays.
    void ClearHistoryBeforeDate(const DocKey& key, const Chronel::DateTime& date) const;
    // The type-wide forms: the per-key clear for every document folder of
    // "<table>_HIST".
    void ClearHistory() const;
    void ClearHistoryBeforeDate(const Chronel::DateTime& date) const;

private:
    friend class FileHistoryService;
    friend class FileHistoryBlob;
    explicit FileHistoryBlobTable(bool threadSafe);
    FileHistoryService& Service_() const;
    void CheckIsLoggedOn_() const;
    // The "*.xml" files of one history folder, and the two clears of one folder.
    static StringArray CollectFiles_(const String& folder);
    static void ClearFolder_(const String& folder);
    static void ClearFolderBeforeDate_(const String& folder, const Chronel::DateTime& date);
    // The document folders of "<table>_HIST".
    StringArray DocumentFolders_() const;
    // Records join on construction and leave on destruction; the table's
    // destructor empties the table pointer of those still alive.
    void Join_(FileHistoryBlob* record) const;
    void Leave_(FileHistoryBlob* record) const;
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
    mutable std::mutex m_RecordsLock;
    mutable std::set<FileHistoryBlob*> m_Records;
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
    // Status and encoding are not looked at.
    bool IsEmpty() const override;
    // Empties every field but the table and the encoding (the status becomes 0).
    void Empty();

    // The table (the null-data error once it is gone), its definition set and session.
    const FileHistoryBlobTable& GetHistoryBlobTable() const { return *m_pTable; }
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const;
    Holdwell::AutoPtr<FileSessionBase> GetSession() const;
    // A snapshot has no bytes of its own: raises "Cannot find document history
    // record with ID='<id>'".
    void GetBytes(vosk::ArrayT<unsigned char>& bytes) const;
    // Reads the snapshot file into `out` (marked as stored when read). Logged off:
    // `out` stays. The file gone: `out` is emptied.
    void GetFileDocument(Holdwell::AutoPtr<FileDocument>& out) const;
    // A new document of the table's session, kept out of the document pool and not
    // new, filled as above.
    Holdwell::AutoPtr<FileDocument> GetFileDocument() const;
    Holdwell::AutoPtr<KelmarDoc::PersistentDocument> GetDocument() const;

private:
    friend class FileHistoryBlobTable;

    Holdwell::MemPtr<const FileHistoryBlobTable> m_pTable;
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
