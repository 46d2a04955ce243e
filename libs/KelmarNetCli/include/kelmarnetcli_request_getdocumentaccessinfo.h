// A document's lock state and what the user and everybody may do with it.
//
//   request body   <Document Key="<key>"/>
//   response       <DocumentInfo>                       (its attributes not examined)
//                    <LockInfo LockState="<lsFree|lsReadOnly|lsNoReadWrite>" [UserID="<id>"]
//                     [DocKey="<key>"] [LockDate="<64-bit date value>"]/>
//                    <SecurityInfo EveryoneAccess="<None|Read|Write|Full>"
//                     UserAccess="<None|Read|Write|Full>" [CanChangePermission="<bool>"]/>
//                  </DocumentInfo>
//                  the two children in either order; success once both were read
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <KelmarDef_Keys.h>
#include <KelmarNetBase_NetDocumentAccessPermissions.h>
#include <kelmardoc_documentservice.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>

namespace KelmarNetCli::Requests::GetDocumentAccessInfo {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    using DocKey = KelmarDef::KeyT<KelmarDef::DocKeyTraits>;
    using PermissionsPtr = Holdwell::AutoPtr<KelmarNet::NetDocumentAccessPermissions>;

    Request(const NetConnection* pConnection, const DocKey& docKey);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    // Every field of the lock info read (the default one before).
    void GetLockInfo(KelmarDoc::DocumentLockInfo& lockInfo) const { lockInfo = m_LockInfo; }
    // Empty until "SecurityInfo" was read.
    PermissionsPtr GetPermissions() const { return m_pPermissions; }

    Holdwell::AutoPtr<Request> Self();

private:
    friend class ResponseReaderImpl;
    DocKey m_DocKey;
    KelmarDoc::DocumentLockInfo m_LockInfo;
    PermissionsPtr m_pPermissions;
    bool m_bLockInfoRead = false;
};

using RequestPtr = Holdwell::AutoPtr<Request>;
using RequestPtrC = Holdwell::AutoPtrC<Request>;

// Made as Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject>.
class ResponseReaderImpl : public XMLResponseReaderImplBase
{
public:
    ResponseReaderImpl() = default;
    explicit ResponseReaderImpl(XMLResponseReader* reader) : XMLResponseReaderImplBase(reader) {}

    RequestPtr GetRequest();
    RequestPtrC GetRequest() const;
    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

using ResponseReaderImplPtr = Holdwell::AutoPtr<ResponseReaderImpl>;

} // namespace KelmarNetCli::Requests::GetDocumentAccessInfo
