// What the document service of a file store does with files. Each document is one
// XML file in UTF-8, named by the whole text of its key and ".xml", in the folder of
// its type:
//
//   <storage>/docs/<SqlDest>/<key text>.xml        e.g. docs/DOCS/DOC     00000001.xml
//
// The key text is used as it is (blanks, letter case); the table name and the key
// text pass CheckStoreNamePart before any path is built, so that no document file
// lies outside its type's folder.
//
// A save writes the new file completely beside the old one first (XMLFileCommit: a
// temporary "*.tmp" of the type folder, made exclusively, synced), then turns the
// old file into a history snapshot, then renames the new file over it and syncs the
// folder: a crash or an error at any step leaves the old file or the new one, never
// neither. A new document is committed only where no file of its key exists: a
// second session's file of the same key is refused (1011) and stays as it is. The
// store takes no lock against a second writer: of two sessions that save one stored
// document one after the other the later file wins and the earlier one survives as
// its snapshot.
//
// The pool, the lock-record cache and the hooks before and after a save are the
// derived service's (FileDocumentService). Operations a file store cannot serve
// raise "FileDocumentServiceBase::<name> is not implemented".
#pragma once

#include <kelmarfile_filedocument.h>

#include <kelmardoc_documentservice.h>

#include <Holdwell_MemPtr.h>
#include <Loomer_MTRefObject.h>
#include <Vexbind_ComVariant.h>

namespace KelmarFile {

class FileSessionBase;

class FileDocumentServiceBase : public virtual Loomer::MTRefObject, public KelmarDoc::DocumentService
{
public:
    using DocumentLockInfo = KelmarDoc::DocumentLockInfo;
    using EnumLockState = KelmarDoc::EnumLockState;
    using PersistentDocumentPtr = KelmarDoc::PersistentDocumentPtr;
    using PersistentDocumentPtrC = KelmarDoc::PersistentDocumentPtrC;
    using AccessInfo = KelmarSecurity::AccessInfo;

    // The session base owns the service and is kept without a reference; the count
    // is thread-safe when the session's is.
    explicit FileDocumentServiceBase(FileSessionBase* session);
    ~FileDocumentServiceBase() override;

    // ---- where the files lie
    // docs location / SqlDest. "!docDef.IsEmpty()", "!connService.IsEmpty()",
    // "connService->IsLoggedOn()", "!connection.IsEmpty()"; a table name that cannot
    // name a folder raises the name check's error.
    String GetDocumentFolder(const DocumentDefPtrC& documentDef) const;
    // "<key text>.xml"; "!docKey.IsEmpty()", and the name check's error for a key
    // text with a path part ("\", "/", ":", "..").
    String GetDocumentFileName(const DocKey& key) const;
    // The folder and the file name joined.
    String GetDocumentPath(const DocumentDefPtrC& documentDef, const DocKey& key) const;
    // Whether the document's file exists; the flag plays no part.
    bool DocumentExists(const DocumentDefPtrC& documentDef, const DocKey& key,
                        bool ignoreSuffix) const override;
    // Reads the file into `document` with a reader that uses no pool; false logged
    // off or without a file. The list is not used.
    bool FindDocumentInStorage(const DocumentDefPtrC& documentDef, const DocKey& key,
                               FileDocumentPtr& document, StringArrayPtr messages);
    // Reads the file into a new document of this service handed out as const.
    bool FindDocumentInStorage(const DocumentDefPtrC& documentDef, const DocKey& key,
                               FileDocumentPtrC& document, StringArrayPtr messages) const;

    // ---- the frame
    Holdwell::AutoPtr<KelmarDoc::Session> GetSession() override;
    Holdwell::AutoPtrC<KelmarDoc::Session> GetSession() const override;
    Holdwell::AutoPtr<FileSessionBase> GetSession_();
    Holdwell::AutoPtrC<FileSessionBase> GetSession_() const;
    Holdwell::AutoPtr<FileDocumentServiceBase> Self();
    Holdwell::AutoPtrC<FileDocumentServiceBase> Self() const;

    // ---- creation
    PersistentDocumentPtr CreateDocument() const override;
    // With a key from the environment's key generator for the root block's segment.
    PersistentDocumentPtr CreateDocument(const DocumentDefPtrC& documentDef) const override;
    // A root block with one field of the key tag holding the key text from position
    // 8 (at most 40 characters); not dirty.
    PersistentDocumentPtr CreateDocument(const DocumentDefPtrC& documentDef,
                                         const DocKey& key) const override;
    Holdwell::AutoPtr<KelmarDoc::XMLDocReader> CreateXMLDocReader() override;
    Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>
    CreateDocumentStatusProcessor(KelmarDoc::DocumentStatusEnum status, bool forced, bool flag) override;

    // ---- finding
    bool FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key, PersistentDocumentPtr& out,
                           StringArrayPtr messages, bool checkRead) override;
    bool FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key, PersistentDocumentPtrC& out,
                           StringArrayPtr messages, bool checkRead) const override;
    virtual bool _FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key,
                                    PersistentDocumentPtr& out, StringArrayPtr messages, bool checkRead) = 0;
    virtual bool _FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key,
                                    PersistentDocumentPtrC& out, StringArrayPtr messages,
                                    bool checkRead) const = 0;

    // ---- saving
    void SaveDocument(PersistentDocumentPtr document, Markwell::XMLEncoding encoding) override;
    // Under the document's lock; an error after the rights check restores the new
    // flag, gives a document-layer error the session as its context, runs the
    // session's SaveDocumentError and is raised again; an abort is raised unchanged.
    void SaveDocument_(PersistentDocumentPtr document, Markwell::XMLEncoding encoding,
                       const DocumentLockInfo& lock);
    // The save itself: nothing for a document neither new nor dirty; else the save
    // right, the "OnAllowSave" gate (False aborts), the before-save hook, then the
    // file committed as described above. The file is UTF-8 whatever `encoding` says.
    void SaveDocument__(FileDocumentPtr document, Markwell::XMLEncoding encoding,
                        const DocumentLockInfo& lock);
    // False only for a Boolean False from the document type's "OnAllowSave".
    virtual bool AllowSaveDocument_DependOnScriptResult(const PersistentDocumentPtr& document);
    Vexbind::ComVariant ExecuteDocumentEventScript(const PersistentDocumentPtr& document,
                                                   const String& event);
    // Pool insertion, then, unless the session makes its keys itself, the key
    // service's current keys and every block key, highest first, to the key
    // generator's MarkKeyUsed.
    virtual void DoAfterSaveDocument(PersistentDocumentPtr document);
    virtual void DoBeforeSaveDocument(const PersistentDocumentPtr& document) = 0;
    virtual void InvalidateDocumentLockInfo(const DocKey& key) const = 0;
    virtual int GetPooledObjectCount() const = 0;

    // ---- rights: the lock only
    bool CanChangeDocumentLock(const DocKey& key, bool isNew, const UserID& userID,
                               AccessInfo* info) const override;
    bool CanDeleteDocument(const DocKey& key, bool isNew, const UserID& userID,
                           AccessInfo* info) const override;
    bool CanReadDocument(const DocKey& key, bool isNew, const UserID& userID,
                         AccessInfo* info) const override;
    bool CanSaveDocument(const DocKey& key, bool isNew, const UserID& userID,
                         AccessInfo* info) const override;
    bool CanChangeDocumentLock(const DocumentLockInfo& lock, const UserID& userID, AccessInfo* info) const;
    bool CanDeleteDocument(const DocumentLockInfo& lock, const UserID& userID, AccessInfo* info) const;
    bool CanReadDocument(const DocumentLockInfo& lock, const UserID& userID, AccessInfo* info) const;
    bool CanSaveDocument(const DocumentLockInfo& lock, const UserID& userID, AccessInfo* info) const;
    void CheckCanDeleteDocument(const DocKey& key, bool isNew) const override;
    void CheckCanReadDocument(const DocKey& key, bool isNew) const override;
    // The store keeps no lock records: false, and nothing written.
    bool FindDocumentLockInfoInDatabase(const String& table, const DocKey& key, DocumentLockInfo& info) const;
    void SetDocumentLockToDatabase(const String& table, const DocKey& key, EnumLockState state);

    // ---- answered without a store: 0, an empty list, the direction
    int GetDocumentIndex(const DocumentDefPtrC& documentDef, const DocKey& docKey, const BlockKey& blockKey,
                         const FilterPtrC& filter, const String& order,
                         KelmarDoc::AccessRight right) const override;
    int GetDocumentIndex(const LightString& documentType, const DocKey& docKey, const BlockKey& blockKey,
                         const FilterPtrC& filter, const String& order,
                         KelmarDoc::AccessRight right) const override;
    int GetDocumentIndexByPartialCompareIC(const LightString& documentType, const String& column,
                                           const String& value, const FilterPtrC& filter, const String& text1,
                                           KelmarDoc::AccessRight right, const String& text2,
                                           bool flag) const override;
    void GetDocumentClients(const DocKey& key, vosk::InserterT<const UserID&>& out,
                            KelmarDoc::DocumentClientType type) override;
    bool GetReverse(const KelmarDoc::DocumentRangeQuery& query) const override;

    // ---- not implemented
    bool FindMaxDocKey(const DocumentDefPtrC& documentDef, const FilterPtrC& filter,
                       DocKey& out) const override;
    bool FindMinDocKey(const DocumentDefPtrC& documentDef, const FilterPtrC& filter,
                       DocKey& out) const override;
    // The definition form through the table form, which asserts
    // "!tableName.IsEmpty()"; the set form asserts "!keyRangeSet.IsEmpty()" and
    // sums the range form, which raises.
    int GetDocumentCount(const DocumentDefPtrC& documentDef, const FilterPtrC& filter,
                         KelmarDoc::AccessRight right) const override;
    int GetDocumentCount(const LightString& tableName, const FilterPtrC& filter,
                         KelmarDoc::AccessRight right) const override;
    int GetDocumentCount(const KelmarDoc::KeyRange& keyRange, const FilterPtrC& filter,
                         KelmarDoc::AccessRight right) const override;
    int GetDocumentCount(const KelmarDoc::KeyRangeSet& keyRangeSet, const FilterPtrC& filter,
                         KelmarDoc::AccessRight right) const override;
    int GetDocumentCount(const KelmarDoc::DocumentQuery& query) const override;
    int _GetDocumentCount(const LightString& tableName, const FilterPtrC& filter) const;
    KelmarDoc::DocumentStatusEnum GetDocumentStatus(const DocKey& key) const override;
    void SelectDocuments(KelmarDoc::DocumentInserter& inserter, const KelmarDoc::DocumentQuery& query,
                         const OnError& onError) override;
    void SelectDocuments(KelmarDoc::DocumentProxyInserter& inserter, KelmarDoc::DocumentProxyFactory& factory,
                         const KelmarDoc::DocumentQuery& query, const OnError& onError) override;
    Holdwell::CoPtr<KelmarDoc::IDocumentProxy>
    TranslateDocumentAnchor(const KelmarDoc::DocumentRangeQuery& query) const override;
    void UpdateDocuments(const DocumentDefPtrC& documentDef,
                         Holdwell::AutoPtr<KelmarDoc::DocumentUpdaterBase> updater) override;
    void UpdateSqlDests(const DocumentDefPtrC& documentDef,
                        Holdwell::CoPtr<vosk::IProgress> progress) override;

private:
    Holdwell::MemPtr<FileSessionBase> m_pSession;
};

} // namespace KelmarFile
