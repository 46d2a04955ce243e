#include "store/kelmarfile_resources.h"

#include <kelmarfile_filedocument.h>
#include <kelmarfile_filedocumentservicebase.h>

#include <kelmardoc_session.h>

#include <Faulter_Errors.h>

namespace KelmarFile {

namespace {
constexpr const char* kFile = "source\\kelmarfile_filedocument";
}

FileDocument::FileDocument(bool threadSafe) : PersistentDocument(threadSafe) {}

FileDocument::~FileDocument()
{
    Empty();
    m_pDocumentService.Reset();
}

Holdwell::AutoPtr<KelmarDoc::Session> FileDocument::GetSession()
{
    return m_pDocumentService->GetSession();
}

Holdwell::AutoPtrC<KelmarDoc::Session> FileDocument::GetSession() const
{
    const FileDocumentServiceBase& service = *m_pDocumentService;
    return service.GetSession();
}

bool FileDocument::IsNew() const
{
    const ReadLock lock(this, kFile, __LINE__);
    return m_bNew;
}

void FileDocument::SetIsNew(bool isNew)
{
    const WriteLock lock(this, kFile, __LINE__);
    m_bNew = isNew;
}

bool FileDocument::LoadByKey(const DocumentDefPtrC& documentDef, const DocKey& key,
                             const Holdwell::RefDataPtr<StringArray>& messages)
{
    Private::Trace("FileDocument::LoadByKey >>>");
    const WriteLock lock(this, kFile, __LINE__);
    Empty();
    if (documentDef.IsNull() || key.IsEmpty())
        return false;
    if (m_pDocumentService.IsNull())
        Faulter::ThrowAssertException("!m_pDocumentService.IsEmpty()", kFile, __LINE__);
    FileDocumentPtr self = Self();
    const bool found = m_pDocumentService->FindDocumentInStorage(documentDef, key, self, messages);
    if (found)
        m_bNew = false;
    return found;
}

Holdwell::AutoPtr<FileDocument> FileDocument::Self()
{
    Holdwell::AutoPtr<FileDocument> self;
    self.Attach(this, true);
    return self;
}

void FileDocument::SetDocumentService(FileDocumentServiceBase* service)
{
    m_pDocumentService = service;
}

} // namespace KelmarFile
