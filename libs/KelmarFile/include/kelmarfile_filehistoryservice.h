// The history service of a file session (KelmarDoc::HistoryService): it finds the
// history blob table of a document type (by the table name of its definition) or
// of a document key, keeps those tables in a cache, computes the history folders
// and forwards each request to the right table.
//
// The cache finds a table by its exact name; tables upper-case their names, so a
// name given in upper case is served from the cache and one with lower-case
// letters makes a new table each time (cached only while no table of its
// upper-case name is).
//
// History folders: the connection's history location joined with "<table>_HIST"
// for a type, and further with the key's text, exactly as the key holds it, for a
// document. Table names and key texts pass CheckStoreNamePart before they reach a
// path.
#pragma once

#include <kelmarfile_filehistoryblobtable.h>

#include <kelmardoc_interfaces.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <Loomer_MTRefObject.h>

#include <map>
#include <string>

namespace KelmarFile {

class FileSessionBase;

class FileHistoryService : public virtual Loomer::MTRefObject, public KelmarDoc::HistoryService
{
public:
    using DocKey = KelmarDef::DocKey;
    using TablePtr = Holdwell::AutoPtr<FileHistoryBlobTable>;
    using TablePtrC = Holdwell::AutoPtrC<FileHistoryBlobTable>;
    using DocumentDefPtrC = Holdwell::CoPtrC<KelmarDef::IDocumentDef>;

    // The session owns the service and outlives it; null is the assertion error
    // "m_pSession != NULL". The count is thread-safe exactly when the session is.
    explicit FileHistoryService(FileSessionBase* session);
    ~FileHistoryService() override;

    // ---- the document layer's history service
    // By name: the type-wide clear of the name's table; an empty name does it for
    // the table of every document definition of the set, in its order.
    void ClearHistory(const String& tableName) const override;
    void ClearHistory(const DocKey& key) const override;
    void ClearHistoryBeforeDate(const Chronel::DateTime& date, const String& tableName) const override;
    void ClearHistoryBeforeDate(const DocKey& key, const Chronel::DateTime& date) const override;
    int GetDocumentHistoryCount(const DocKey& key) const override;
    // A snapshot of another back end raises the smart pointer's invalid-cast error.
    Holdwell::AutoPtr<KelmarDoc::PersistentDocument>
    GetDocumentFromHistoryBlob(Holdwell::AutoPtr<KelmarDoc::HistoryBlob> snapshot) override;
    Holdwell::AutoPtr<KelmarDoc::PersistentDocument>
    GetDocumentFromHistoryBlob(DocumentDefPtrC documentDef, const Vexbind::COMID& snapshotID) override;
    bool GetHistory(vosk::InserterT<const Holdwell::AutoPtr<KelmarDoc::HistoryBlob>&>& out, const DocKey& key,
                    bool newestFirst) override;
    bool GetHistory(vosk::InserterT<const Holdwell::AutoPtr<KelmarDoc::HistoryInfo>&>& out, const DocKey& key,
                    bool newestFirst) override;
    bool GetHistoryBlob(const DocKey& key, const Chronel::DateTime& date,
                        Holdwell::AutoPtr<KelmarDoc::HistoryBlob>& out) override;

    // ---- the tables
    // The cached table of the name, or a new one; never empty.
    TablePtr GetHistoryBlobTable(const String& tableName) const;
    TablePtr GetHistoryBlobTable(const DocumentDefPtrC& documentDef) const;
    TablePtr GetHistoryBlobTableFromKey(const DocKey& key) const;
    DocumentDefPtrC GetDocumentDefFromKey(const DocKey& key) const;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const;

    // ---- the folders
    // Logged off fails "connService->IsLoggedOn()" before any path is built; a
    // table name or key text that cannot name a folder raises the name check's error.
    String GetHistoryFolder(const DocumentDefPtrC& documentDef) const;
    String GetHistoryFolder(const DocKey& key) const;
    // The document's current file: docs location / <table> / <key text>.xml.
    String GetDocumentFile(const DocKey& key) const;

    Holdwell::AutoPtr<FileSessionBase> GetSession() const;

private:
    friend class FileHistoryBlobTable;

    // The connection's location (history or docs) with the checks of both.
    String Location_(bool history) const;
    String TableNameOf_(const DocumentDefPtrC& documentDef) const;
    // history location / "<table>_HIST", the name checked first.
    String TableHistoryFolder_(const String& table) const;
    void Register_(const TablePtr& table);
    void Unregister_(const FileHistoryBlobTable& table);

    FileSessionBase* m_pSession;
    std::map<std::u16string, TablePtr> m_Tables;
};

} // namespace KelmarFile
