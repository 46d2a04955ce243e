#include "session/kelmarfile_typedservice.h"

#include <kelmarfile_fileconnectionservice.h>
#include <kelmarfile_filedocumentservicebase.h>
#include <kelmarfile_filehistoryservice.h>
#include <kelmarfile_filesecurityservice.h>
#include <kelmarfile_filesessionbase.h>

#include <Faulter_Errors.h>

namespace KelmarFile {

FileSessionBase::FileSessionBase() = default;

FileSessionBase::~FileSessionBase()
{
    m_pHistoryService = nullptr;
}

Holdwell::AutoPtr<KelmarDoc::DatabaseService> FileSessionBase::GetDatabaseService() const
{
    Faulter::ThrowException("FileSessionBase::GetDatabaseService is not implemented");
}

Holdwell::AutoPtr<KelmarDoc::QueryService> FileSessionBase::GetQueryService() const
{
    Faulter::ThrowException("FileSessionBase::GetQueryService is not implemented");
}

Holdwell::AutoPtr<KelmarDoc::HistoryService> FileSessionBase::GetHistoryService() const
{
    return m_pHistoryService;
}

void FileSessionBase::AfterConstruction()
{
    m_pHistoryService = Holdwell::AutoPtr<KelmarDoc::HistoryService>(new FileHistoryService(this));
}

void FileSessionBase::DoAfterDeleteDocument(DocumentDefPtrC documentDef, DocKey key)
{
    KelmarDoc::Session::DoAfterDeleteDocument(std::move(documentDef), std::move(key));
}

Holdwell::AutoPtr<FileConnectionService> FileSessionBase::GetConnectionService_() const
{
    return Private::TypedService<FileConnectionService>(GetConnectionService());
}

Holdwell::AutoPtr<FileHistoryService> FileSessionBase::GetHistoryService_() const
{
    return Private::TypedService<FileHistoryService>(GetHistoryService());
}

Holdwell::AutoPtr<FileDocumentServiceBase> FileSessionBase::GetDocumentService_() const
{
    return Private::TypedService<FileDocumentServiceBase>(GetDocumentService());
}

Holdwell::AutoPtr<FileSecurityServiceBase> FileSessionBase::GetSecurityService_() const
{
    return Private::TypedService<FileSecurityServiceBase>(GetSecurityService());
}

Holdwell::AutoPtr<FileSessionBase> FileSessionBase::Self()
{
    Holdwell::AutoPtr<FileSessionBase> self;
    self.Attach(this, true);
    return self;
}

Holdwell::AutoPtrC<FileSessionBase> FileSessionBase::Self() const
{
    Holdwell::AutoPtrC<FileSessionBase> self;
    self.Attach(this, true);
    return self;
}

} // namespace KelmarFile
