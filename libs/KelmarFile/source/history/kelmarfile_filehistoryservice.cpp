#include <kelmarfile_fileconnection.h>
#include <kelmarfile_fileconnectionservice.h>
#include <kelmarfile_filehistoryservice.h>
#include <kelmarfile_filesessionbase.h>
#include <kelmarfile_storenames.h>

#include <kelmardoc_session.h>

#include <Faulter_Errors.h>
#include <Pathwise_Paths.h>

namespace KelmarFile {
namespace {

constexpr const char* kFile = "source\\kelmarfile_filehistoryservice";

using String = FileHistoryService::String;

std::u16string Key(const String& name)
{
    return std::u16string(name.c_str(), static_cast<std::size_t>(name.Length()));
}

bool SessionIsThreadSafe(const FileSessionBase* session)
{
    if (!session)
        Faulter::ThrowAssertException("m_pSession != NULL", kFile, __LINE__);
    return session->IsThreadSafe();
}

} // namespace

FileHistoryService::FileHistoryService(FileSessionBase* session)
    : Loomer::MTRefObject(SessionIsThreadSafe(session)), m_pSession(session)
{}

FileHistoryService::~FileHistoryService()
{
    // A table that outlives the service must no longer reach it.
    const std::map<std::u16string, TablePtr> tables = std::move(m_Tables);
    m_Tables.clear();
    for (const auto& entry : tables)
        entry.second->m_pService = nullptr;
}

// ---- the cache ---------------------------------------------------------------------------

FileHistoryService::TablePtr FileHistoryService::GetHistoryBlobTable(const String& tableName) const
{
    const auto found = m_Tables.find(Key(tableName));
    if (found != m_Tables.end())
        return found->second;
    return FileHistoryBlobTable::Create(const_cast<FileHistoryService*>(this), tableName);
}

FileHistoryService::TablePtr FileHistoryService::GetHistoryBlobTable(const DocumentDefPtrC& documentDef) const
{
    return GetHistoryBlobTable(TableNameOf_(documentDef));
}

FileHistoryService::TablePtr FileHistoryService::GetHistoryBlobTableFromKey(const DocKey& key) const
{
    return GetHistoryBlobTable(GetDocumentDefFromKey(key));
}

void FileHistoryService::Register_(const TablePtr& table)
{
    m_Tables.emplace(Key(table->GetName()), table);
}

void FileHistoryService::Unregister_(const FileHistoryBlobTable& table)
{
    const auto found = m_Tables.find(Key(table.GetName()));
    if (found != m_Tables.end() && found->second.Get() == &table)
        m_Tables.erase(found);
}

FileHistoryService::DocumentDefPtrC FileHistoryService::GetDocumentDefFromKey(const DocKey& key) const
{
    return KelmarDoc::GetDocumentDef(KelmarDoc::SessionPtrC(GetSession()), key.GetType());
}

Holdwell::CoPtrC<KelmarDef::IDefinitionSet> FileHistoryService::GetDefinitionSet() const
{
    return GetSession()->GetDefinitionSet();
}

Holdwell::AutoPtr<FileSessionBase> FileHistoryService::GetSession() const
{
    if (!m_pSession)
        Faulter::ThrowAssertException("m_pSession != NULL", kFile, __LINE__);
    return m_pSession->Self();
}

// ---- the folders --------------------------------------------------------------------------

String FileHistoryService::TableNameOf_(const DocumentDefPtrC& documentDef) const
{
    if (documentDef.IsNull())
        Faulter::ThrowAssertException("!docDef.IsEmpty()", kFile, __LINE__);
    return documentDef->GetSqlDest();
}

String FileHistoryService::Location_(bool history) const
{
    const Holdwell::AutoPtr<FileConnectionService> connService = GetSession()->GetConnectionService_();
    if (connService.IsNull())
        Faulter::ThrowAssertException("!connService.IsNull()", kFile, __LINE__);
    if (!connService->IsLoggedOn())
        Faulter::ThrowAssertException("connService->IsLoggedOn()", kFile, __LINE__);
    const Holdwell::AutoPtr<FileConnection> connection = connService->GetConnection();
    if (connection.IsNull())
        Faulter::ThrowAssertException("!connection.IsNull()", kFile, __LINE__);
    return history ? connection->GetHistoryLocation() : connection->GetDocsLocation();
}

String FileHistoryService::GetHistoryFolder(const DocumentDefPtrC& documentDef) const
{
    if (documentDef.IsNull())
        Faulter::ThrowAssertException("!docDef.IsEmpty()", kFile, __LINE__);
    return TableHistoryFolder_(TableNameOf_(documentDef));
}

String FileHistoryService::TableHistoryFolder_(const String& table) const
{
    const String location = Location_(true);
    CheckStoreNamePart(table, StoreNamePart::TableName);
    return Pathwise::CombineDirFileName(location, table + u"_HIST");
}

String FileHistoryService::GetHistoryFolder(const DocKey& key) const
{
    Location_(true);
    const DocumentDefPtrC documentDef = GetDocumentDefFromKey(key);
    if (documentDef.IsNull())
        Faulter::ThrowAssertException("!docDef.IsEmpty()", kFile, __LINE__);
    const String folder = TableHistoryFolder_(TableNameOf_(documentDef));
    CheckStoreNamePart(key.GetText(), StoreNamePart::DocumentKey);
    return Pathwise::CombineDirFileName(folder, key.GetText());
}

String FileHistoryService::GetDocumentFile(const DocKey& key) const
{
    const String location = Location_(false);
    const String table = TableNameOf_(GetDocumentDefFromKey(key));
    CheckStoreNamePart(table, StoreNamePart::TableName);
    CheckStoreNamePart(key.GetText(), StoreNamePart::DocumentKey);
    return Pathwise::CombineDirFileName(Pathwise::CombineDirFileName(location, table),
                                        key.GetText() + u".xml");
}

// ---- the document layer's history service --------------------------------------------------

void FileHistoryService::ClearHistory(const String& tableName) const
{
    if (!tableName.IsEmpty()) {
        GetHistoryBlobTable(tableName)->ClearHistory();
        return;
    }
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions = GetDefinitionSet();
    for (auto it = definitions->GetDocumentDefsIterator(); !it.AtEnd(); it.Next())
        GetHistoryBlobTable(DocumentDefPtrC(it.c_At()))->ClearHistory();
}

void FileHistoryService::ClearHistory(const DocKey& key) const
{
    GetHistoryBlobTableFromKey(key)->ClearHistory(key);
}

void FileHistoryService::ClearHistoryBeforeDate(const Chronel::DateTime& date, const String& tableName) const
{
    if (!tableName.IsEmpty()) {
        GetHistoryBlobTable(tableName)->ClearHistoryBeforeDate(date);
        return;
    }
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions = GetDefinitionSet();
    for (auto it = definitions->GetDocumentDefsIterator(); !it.AtEnd(); it.Next())
        GetHistoryBlobTable(DocumentDefPtrC(it.c_At()))->ClearHistoryBeforeDate(date);
}

void FileHistoryService::ClearHistoryBeforeDate(const DocKey& key, const Chronel::DateTime& date) const
{
    GetHistoryBlobTableFromKey(key)->ClearHistoryBeforeDate(key, date);
}

int FileHistoryService::GetDocumentHistoryCount(const DocKey& key) const
{
    return GetHistoryBlobTableFromKey(key)->GetDocumentHistoryCount(key);
}

Holdwell::AutoPtr<KelmarDoc::PersistentDocument>
FileHistoryService::GetDocumentFromHistoryBlob(Holdwell::AutoPtr<KelmarDoc::HistoryBlob> snapshot)
{
    Holdwell::AutoPtr<FileHistoryBlob> file;
    file = snapshot;
    return file->GetDocument();
}

Holdwell::AutoPtr<KelmarDoc::PersistentDocument>
FileHistoryService::GetDocumentFromHistoryBlob(DocumentDefPtrC documentDef, const Vexbind::COMID& snapshotID)
{
    return GetHistoryBlobTable(documentDef)->GetDocumentFromHistoryBlob(snapshotID);
}

bool FileHistoryService::GetHistory(vosk::InserterT<const Holdwell::AutoPtr<KelmarDoc::HistoryBlob>&>& out,
                                    const DocKey& key, bool newestFirst)
{
    return GetHistoryBlobTableFromKey(key)->GetHistory(out, key, newestFirst);
}

bool FileHistoryService::GetHistory(vosk::InserterT<const Holdwell::AutoPtr<KelmarDoc::HistoryInfo>&>& out,
                                    const DocKey& key, bool newestFirst)
{
    return GetHistoryBlobTableFromKey(key)->GetHistory(out, key, newestFirst);
}

bool FileHistoryService::GetHistoryBlob(const DocKey& key, const Chronel::DateTime& date,
                                        Holdwell::AutoPtr<KelmarDoc::HistoryBlob>& out)
{
    return GetHistoryBlobTableFromKey(key)->GetHistoryBlob(key, date, out);
}

} // namespace KelmarFile
