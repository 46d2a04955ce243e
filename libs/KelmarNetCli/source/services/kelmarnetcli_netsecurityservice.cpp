#include <kelmarnetcli_netdocumentservicebase.h>
#include <kelmarnetcli_netsecurityservice.h>
#include <kelmarnetcli_request_getdocumentaccessinfo.h>
#include <kelmarnetcli_sessionbase.h>

#include <kelmardoc_session.h>

#include <Chronel_DateTime.h>
#include <Faulter_Errors.h>

namespace KelmarNetCli {

namespace {

constexpr const char* kFile = "source\\kelmarnetcli_netsecurityservice";

// Access type 0: neither the user nor anybody may do anything.
constexpr KelmarDef::AccessType kNoAccess = KelmarDef::None;

} // namespace

NetSecurityService::NetSecurityService(SessionBase* session) : m_pSession(session)
{
    if (!session)
        Faulter::ThrowAssertException("pSession != NULL", kFile, __LINE__);
}

NetSecurityService::~NetSecurityService() = default;

void NetSecurityService::DiscardCache() const
{
    m_Permissions.RemoveAll();
}

void NetSecurityService::InvalidateCachedSecurityInfo(const DocKey& key) const
{
    InvalidateCachedSecurityInfo_(key);
}

bool NetSecurityService::InvalidateCachedSecurityInfo_(const DocKey& key) const
{
    return m_Permissions.RemoveByKey(key);
}

Holdwell::AutoPtr<KelmarDoc::Session> NetSecurityService::GetSession()
{
    if (m_pSession.IsNull())
        Faulter::ThrowAssertException("m_pSession != NULL", kFile, __LINE__);
    return m_pSession->KelmarDoc::Session::Self();
}

Holdwell::AutoPtrC<KelmarDoc::Session> NetSecurityService::GetSession() const
{
    return const_cast<NetSecurityService*>(this)->GetSession();
}

bool NetSecurityService::FindDocumentSecurityData(const DocKey& key, PermissionsPtr& permissions) const
{
    if (m_Permissions.Lookup(key, permissions))
        return true;
    const Holdwell::AutoPtr<NetConnection> connection = GetConnection();
    if (connection.IsNull())
        return false;
    Holdwell::AutoObject<Requests::GetDocumentAccessInfo::Request, Holdwell::RefObject> request(
        connection.Get(), key);
    if (!request.Execute(true))
        return false;

    KelmarDoc::DocumentLockInfo lock;
    request.GetLockInfo(lock);
    lock.SetAssignDate(Chronel::DateTime::Now());
    m_pSession->GetDocumentService_()->AddDocumentLockInfo(key, lock);

    PermissionsPtr reported = request.GetPermissions();
    if (reported.IsNull())
        reported = KelmarNet::NetDocumentAccessPermissions::Default(key, kNoAccess);
    AddDocumentPermissions(reported);
    // The reported record, also where the cache holds an earlier one of the key.
    permissions = reported;
    return true;
}

void NetSecurityService::AddDocumentPermissions(const PermissionsPtr& permissions) const
{
    if (permissions.IsNull())
        Faulter::ThrowAssertException("!pPermissions.IsEmpty()", kFile, __LINE__);
    m_Permissions.Add(permissions);
}

void NetSecurityService::DoAfterSaveDocument(KelmarDoc::PersistentDocumentPtr document)
{
    if (document)
        InvalidateCachedSecurityInfo_(document->GetKey());
}

void NetSecurityService::DoAfterLogoff()
{
    m_Permissions.RemoveAll();
}

Holdwell::AutoPtr<NetConnection> NetSecurityService::GetConnection() const
{
    return m_pSession->GetConnection();
}

} // namespace KelmarNetCli
