#include <kelmarfile_fileconnectionservice.h>
#include <kelmarfile_filehistoryservice.h>
#include <kelmarfile_filesessionbase.h>

namespace KelmarFile {

FileSessionBase::FileSessionBase() = default;

FileSessionBase::~FileSessionBase()
{
    m_pHistoryService = nullptr;
    m_pConnectionService = nullptr;
}

void FileSessionBase::AfterConstruction()
{
    m_pConnectionService = Holdwell::AutoPtr<KelmarDoc::ConnectionService>(new FileConnectionService(this));
    m_pHistoryService = Holdwell::AutoPtr<KelmarDoc::HistoryService>(new FileHistoryService(this));
}

Holdwell::AutoPtr<KelmarDoc::ConnectionService> FileSessionBase::GetConnectionService() const
{
    return m_pConnectionService;
}

Holdwell::AutoPtr<KelmarDoc::HistoryService> FileSessionBase::GetHistoryService() const
{
    return m_pHistoryService;
}

void FileSessionBase::DoAfterDeleteDocument(DocumentDefPtrC documentDef, DocKey key)
{
    KelmarDoc::Session::DoAfterDeleteDocument(std::move(documentDef), std::move(key));
}

Holdwell::AutoPtr<FileConnectionService> FileSessionBase::GetConnectionService_() const
{
    Holdwell::AutoPtr<FileConnectionService> typed;
    typed = GetConnectionService();
    return typed;
}

Holdwell::AutoPtr<FileHistoryService> FileSessionBase::GetHistoryService_() const
{
    Holdwell::AutoPtr<FileHistoryService> typed;
    typed = GetHistoryService();
    return typed;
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
