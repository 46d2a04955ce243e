// The records of the snapshot files (FileHistoryBlob, FileHistoryInfo) and what a
// file store answers for the look-ups it cannot serve: a snapshot is known by its
// file only, so nothing is found by identifier and no document is rolled back.
#include <kelmarfile_fileconnectionservice.h>
#include <kelmarfile_filedocument.h>
#include <kelmarfile_filehistoryblobtable.h>
#include <kelmarfile_filehistoryservice.h>
#include <kelmarfile_filesessionbase.h>
#include <kelmarfile_storenames.h>

#include <kelmardoc_xmldocreader.h>

#include <Faulter_Errors.h>
#include <Pathwise_Files.h>
#include <Pathwise_Paths.h>

namespace KelmarFile {
namespace {

constexpr const char* kFile = "source\\kelmarfile_historyfiles";

using String = FileHistoryBlobTable::String;

} // namespace

// ---- FileHistoryBlobTable: the look-ups by identifier ---------------------------------------

Holdwell::AutoPtr<KelmarDoc::PersistentDocument>
FileHistoryBlobTable::GetDocumentFromHistoryBlob(const Vexbind::COMID&) const
{
    return {};
}

bool FileHistoryBlobTable::FindHistoryBlobByID(const Vexbind::COMID&,
                                               Holdwell::AutoPtr<FileHistoryBlob>& out) const
{
    if (!m_bEnabled)
        out = nullptr;
    return false;
}

bool FileHistoryBlobTable::GetHistoryBlobBytes(const Vexbind::COMID&, vosk::ArrayT<unsigned char>&) const
{
    return false;
}

bool FileHistoryBlobTable::HistoryBlobExists(const Vexbind::COMID&) const
{
    return false;
}

bool FileHistoryBlobTable::HistoryBlobIDToDocKey(const Vexbind::COMID&, DocKey& key) const
{
    if (!m_bEnabled)
        key = DocKey();
    return false;
}

void FileHistoryBlobTable::RollbackDocument(const DocKey&, const Vexbind::COMID&)
{
    // Doing nothing would let the caller believe the document rolled back.
    Faulter::ThrowException("FileHistoryBlobTable::RollbackDocument is not implemented");
}

// ---- FileHistoryBlob ---------------------------------------------------------------------------

FileHistoryBlob::FileHistoryBlob(const FileHistoryBlobTable* table)
    : Loomer::MTRefObject(table ? table->IsThreadSafe() : false), m_pTable(table)
{
    if (!table)
        Faulter::ThrowAssertException("m_pTable != NULL", kFile, __LINE__);
    table->Join_(this);
}

FileHistoryBlob::~FileHistoryBlob()
{
    if (const FileHistoryBlobTable* table = m_pTable.Get())
        table->Leave_(this);
}

bool FileHistoryBlob::IsEmpty() const
{
    return m_ID.IsEmpty() && m_CreationDate.IsEmpty() && m_CreatorID.Get().IsEmpty() &&
           m_ChangeDate.IsEmpty() && m_ChangerID.Get().IsEmpty() && m_OwnerID.Get().IsEmpty() &&
           m_DocKey.IsEmpty() && m_strTitle.IsEmpty() && m_Date.IsEmpty() && m_UserID.Get().IsEmpty() &&
           m_strUserName.IsEmpty() && m_nBlobLength == 0;
}

void FileHistoryBlob::Empty()
{
    m_ID = Vexbind::COMID();
    m_DocKey = KelmarDef::DocKey();
    m_strTitle = String();
    m_CreationDate = Chronel::DateTime();
    m_CreatorID = KelmarUser::UserID();
    m_ChangeDate = Chronel::DateTime();
    m_ChangerID = KelmarUser::UserID();
    m_OwnerID = KelmarUser::UserID();
    m_nBlobLength = 0;
    m_Date = Chronel::DateTime();
    m_UserID = KelmarUser::UserID();
    m_strUserName = String();
    m_Status = static_cast<KelmarDoc::DocumentStatusEnum>(0);
}

Holdwell::CoPtrC<KelmarDef::IDefinitionSet> FileHistoryBlob::GetDefinitionSet() const
{
    return m_pTable->GetDefinitionSet();
}

Holdwell::AutoPtr<FileSessionBase> FileHistoryBlob::GetSession() const
{
    return m_pTable->GetSession();
}

void FileHistoryBlob::GetBytes(vosk::ArrayT<unsigned char>& bytes) const
{
    if (!m_pTable->GetHistoryBlobBytes(m_ID, bytes))
        Faulter::ThrowException(u"Cannot find document history record with ID=%s", m_ID.GetString().SQuote());
}

void FileHistoryBlob::GetFileDocument(Holdwell::AutoPtr<FileDocument>& out) const
{
    const Holdwell::AutoPtr<FileSessionBase> session = m_pTable->GetSession();
    if (session.IsNull())
        Faulter::ThrowAssertException("!session.IsEmpty()", kFile, __LINE__);
    const Holdwell::AutoPtr<FileConnectionService> connService = session->GetConnectionService_();
    if (connService.IsNull())
        Faulter::ThrowAssertException("!connService.IsEmpty()", kFile, __LINE__);
    if (!connService->IsLoggedOn())
        return;
    const Holdwell::AutoPtr<FileHistoryService> historyService = session->GetHistoryService_();
    if (historyService.IsNull())
        Faulter::ThrowAssertException("!pHistoryService.IsEmpty()", kFile, __LINE__);
    // The identifier becomes the last part of the path: one entry of the folder.
    CheckStoreNamePart(m_ID.GetString(), StoreNamePart::DocumentKey);
    const String path =
        Pathwise::CombineDirFileName(historyService->GetHistoryFolder(m_DocKey), m_ID.GetString());
    if (!Pathwise::FileExists(path)) {
        out = nullptr;
        return;
    }
    const Holdwell::AutoPtr<KelmarDoc::XMLDocReader> reader(new KelmarDoc::XMLDocReader(IsThreadSafe()));
    reader->SetWorkWithPoolAllowed(false);
    if (reader->ReadSingleDocumentFromURL(path, m_pTable->GetDefinitionSet(), KelmarDoc::DocumentPtr(out)))
        out->SetIsNew(false);
}

Holdwell::AutoPtr<FileDocument> FileHistoryBlob::GetFileDocument() const
{
    Holdwell::AutoPtr<FileDocument> document;
    document = m_pTable->GetSession()->CreateDocument();
    document->SetMayAddToDocumentPool(false);
    document->SetIsNew(false);
    GetFileDocument(document);
    return document;
}

Holdwell::AutoPtr<KelmarDoc::PersistentDocument> FileHistoryBlob::GetDocument() const
{
    return Holdwell::AutoPtr<KelmarDoc::PersistentDocument>(GetFileDocument());
}

// ---- FileHistoryInfo ---------------------------------------------------------------------------

FileHistoryInfo::FileHistoryInfo(const FileHistoryBlobTable* table)
    : Loomer::MTRefObject(table ? table->IsThreadSafe() : false), m_pTable(table)
{
    if (!m_pTable)
        Faulter::ThrowAssertException("pTable != NULL", kFile, __LINE__);
}

FileHistoryInfo::~FileHistoryInfo() = default;

} // namespace KelmarFile
