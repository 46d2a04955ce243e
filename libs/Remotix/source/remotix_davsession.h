// DAVSession: whole-resource operations, one request each, for one set of
// credentials, and the XML bodies of the methods that answer a multistatus.
//
// Success statuses and headers, in the order they are set (then "Authorization"
// when the session's credentials have a user name, with the value of the
// operation's credentials):
//
//   operation           method  headers                                     success
//   MakeCollection      MKCOL   -                                           201
//   Delete              DELETE  -                                           204
//   DownloadText        GET     Translate: f                                200
//   DownloadToTempFile  GET     Pragma, Cache-control, If-Modified-Since    200
//   Lock                LOCK    Depth, Timeout (lockinfo body)              200
//   RefreshLock         LOCK    Depth, Timeout, If                          200
//   Unlock              UNLOCK  Lock-Token, Depth                           200, 204
//   Upload*             PUT     If (when a token is held)                   201, 204
#pragma once

#include "remotix_davlockinfo.h"
#include "remotix_interfaces.h"

#include <Holdwell_ComObj.h>

namespace Remotix {

class DAVSession : public Holdwell::UnknownImplBase, public IDAVSession
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    explicit DAVSession(Holdwell::CoPtrC<IDAVCredentials> pCred);

    static Holdwell::CoPtr<DAVSession> Create(Holdwell::CoPtrC<IDAVCredentials> pCred);

    bool MakeCollection(Holdwell::CoPtrC<IDAVCredentials> cred, Faulter::ExceptionInfoPtr& info) override;
    Holdwell::CoPtr<IDAVRequest> CreateRequest(const String& method) override;
    Holdwell::CoPtr<IDAVRequest> CreateRequest(const String& method,
                                               Holdwell::CoPtrC<IDAVCredentials> cred) override;
    bool Delete(Holdwell::CoPtrC<IDAVCredentials> cred, Faulter::ExceptionInfoPtr& info) override;
    bool DownloadToTempFile(Holdwell::CoPtrC<IDAVCredentials> pCred, String& fileName,
                            Faulter::ExceptionInfoPtr& info) override;
    bool DownloadText(Holdwell::CoPtrC<IDAVCredentials> pCred, String& text,
                      Faulter::ExceptionInfoPtr& info) override;
    bool Exists(Holdwell::CoPtrC<IDAVCredentials> pCred) override;
    bool Lock(DAVLockInfo& info, Faulter::ExceptionInfoPtr& error) override;
    bool RefreshLock(const DAVLockInfo& info, Faulter::ExceptionInfoPtr& error) override;
    bool Unlock(DAVLockInfo& info, Faulter::ExceptionInfoPtr& error) override;
    bool UploadText(Holdwell::CoPtrC<IDAVCredentials> pCred, const String& text, bool flag,
                    const DAVLockInfo& info, Faulter::ExceptionInfoPtr& error) override;
    bool UploadFile(Holdwell::CoPtrC<IDAVCredentials> pCred, const String& fileName, bool flag,
                    const DAVLockInfo& info, Faulter::ExceptionInfoPtr& error) override;
    bool UploadXML(Holdwell::CoPtrC<IDAVCredentials> pCred, const Markwell::XMLSpec& source, bool flag,
                   const DAVLockInfo& info, Faulter::ExceptionInfoPtr& error) override;
    bool UsesAuthorization() const override;

    // The PUT of the three uploads; the flag is not read.
    static bool Upload(Holdwell::CoPtr<DAVSession> pSession, Holdwell::CoPtrC<IDAVCredentials> pCred,
                       Vexbind::ComVariant& body, bool flag, const DAVLockInfo& info,
                       Faulter::ExceptionInfoPtr& error);

    // The request bodies, each a new document:
    //   lockinfo     <?xml version='1.0'?> D:lockinfo (DAV:): D:lockscope (D:exclusive or
    //                D:shared), D:locktype (D:write), D:owner/D:href with the owner
    //                when there is one
    //   propfind     <?xml version='1.0'?> d:propfind (DAV:): d:allprop, d:propname or
    //                d:prop holding one empty element per pair (name, namespace URI)
    //   log report   S:log-report (svn:): one element per pair (name, text) in "svn:"
    static Markwell::DOM::XMLDocument CreateLockInfoXML(const DAVLockInfo& info);
    static Markwell::DOM::XMLDocument CreatePropfindXML(DAVPropfindType type, StringPairIterator properties);
    static Markwell::DOM::XMLDocument CreateLogReportXML(StringPairIterator parameters);

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    // "Authorization" with the value of `cred` when the session authorizes.
    void Authorize(IDAVRequest& request, const Holdwell::CoPtrC<IDAVCredentials>& cred) const;

    Holdwell::CoPtrC<IDAVCredentials> m_pCredentials;
    bool m_bAsync = false;
};

namespace Private {

// An iterator over no pairs.
StringPairIterator NoPairs();

// Whether the request's status is one of `ok`; otherwise `info` gets the response's
// description.
bool Succeeded(const Holdwell::CoPtr<IDAVRequest>& request, std::initializer_list<int> ok,
               Faulter::ExceptionInfoPtr& info);

} // namespace Private

} // namespace Remotix
