// "GetDocumentAccessInfo": one document's lock record and the access the calling user
// and everyone have to it.
//
//   request body   <Document Key="DOC     00000007"/>          other attributes skipped
//   answer         <DocumentInfo>
//                    <LockInfo LockState="lsNoReadWrite" DocKey="DOC     00000007" UserID="U-ADMIN"
//                              LockDate="133485408000000000"/>
//                    <SecurityInfo UserAccess="Full" EveryoneAccess="Read" CanChangePermission="true"/>
//                  </DocumentInfo>
//
// A free document's "LockInfo" holds "LockState" alone; "LockDate" is the lock's
// creation time in 100-ns units since 1601, left out when the record has none. A key
// that no stored document has is answered as a new document: free, with the rights
// of a new document. Access is "Full" for read and write, "Write" for write alone,
// "Read" for read alone, else "None".
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <kelmardoc_documentservice.h>

#include <KelmarDef_Enums.h>
#include <KelmarDef_Keys.h>

namespace KelmarNetSrv {
namespace Responses {
namespace GetDocumentAccessInfo {

class Response : public AuthenticResponse
{
public:
    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    // An unknown type part raises the document layer's unknown-definition error.
    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

    void SetDocKey(const KelmarDef::DocKey& key) { m_DocKey = key; }
    const KelmarDef::DocKey& GetDocKey() const { return m_DocKey; }
    const KelmarDoc::DocumentLockInfo& GetLockInfo() const { return m_LockInfo; }
    KelmarDef::AccessType GetUserAccess() const { return m_UserAccess; }
    KelmarDef::AccessType GetEveryoneAccess() const { return m_EveryoneAccess; }
    bool GetCanChangePermission() const { return m_bCanChangePermission; }

private:
    KelmarDef::DocKey m_DocKey;
    KelmarDoc::DocumentLockInfo m_LockInfo;
    KelmarDef::AccessType m_UserAccess = KelmarDef::None;
    KelmarDef::AccessType m_EveryoneAccess = KelmarDef::None;
    bool m_bCanChangePermission = false;
};

class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace GetDocumentAccessInfo
} // namespace Responses
} // namespace KelmarNetSrv
