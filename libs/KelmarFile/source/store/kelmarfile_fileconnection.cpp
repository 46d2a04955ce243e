#include "kelmarfile_resources.h"

#include <kelmarfile_fileconnection.h>
#include <kelmarfile_fileconnectionservice.h>

#include <Faulter_Errors.h>

namespace KelmarFile {
namespace {

constexpr const char* kFile = "source\\kelmarfile_fileconnection";

} // namespace

FileConnection::FileConnection() = default;

FileConnection::~FileConnection() = default;

Holdwell::AutoPtr<FileConnection> FileConnection::Create()
{
    return Holdwell::AutoPtr<FileConnection>(new FileConnection);
}

void FileConnection::Open(Lexmoor::ConnectionString connString)
{
    Private::Trace("FileConnection::Open >>>");
    Close();
    String root;
    if (!connString.FindValueByKey(u"Storage", root) || root.IsEmpty())
        Faulter::ThrowException(u"Storage location not specified in connection string.");
    m_Storage.Open(root);
    Private::Trace("FileConnection::Open <<<");
}

void FileConnection::Open(KelmarDoc::ConnectionDef connectionDef)
{
    Open(connectionDef.m_ConnString);
}

void FileConnection::Close()
{
    Private::Trace("FileConnection::Close >>>");
    if (m_Storage.IsOpened()) {
        Private::Trace("FileConnection::Close::1");
        m_Storage.Close();
    }
    Private::Trace("FileConnection::Close <<<");
}

FileConnection::String FileConnection::GetDocsLocation() const
{
    if (!IsOpened())
        Faulter::ThrowAssertException("IsOpened()", kFile, __LINE__);
    return m_Storage.GetDocsLocation();
}

FileConnection::String FileConnection::GetHistoryLocation() const
{
    if (!IsOpened())
        Faulter::ThrowAssertException("IsOpened()", kFile, __LINE__);
    return m_Storage.GetHistoryLocation();
}

Holdwell::AutoPtr<FileConnectionService> FileConnection::GetConnectionService()
{
    Holdwell::AutoPtr<FileConnectionService> service;
    if (m_pConnectionService)
        service.Attach(m_pConnectionService, true);
    return service;
}

Holdwell::AutoPtrC<FileConnectionService> FileConnection::GetConnectionService() const
{
    Holdwell::AutoPtrC<FileConnectionService> service;
    if (m_pConnectionService)
        service.Attach(m_pConnectionService, true);
    return service;
}

void FileConnection::_SetLogFileName(const String& name)
{
    if (m_LogFileName.CompareIC(name) != 0)
        m_LogFileName = name;
}

void FileConnection::_SetLogFileTimeStamp(bool enabled)
{
    if (m_bLogFileTimeStamp != enabled)
        m_bLogFileTimeStamp = enabled;
}

} // namespace KelmarFile
