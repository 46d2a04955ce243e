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
//
// An answer in UTF-8 exactly as the server writes it (see ReadPlainAnswer_ in the
// module) is taken without the XML parser, with the parse's result; any other is parsed.
#pragma once

#include <Chronel_DateTime.h>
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

    // Every answer parsed (the reading to compare the server's form with).
    void SetParserOnly(bool parserOnly) { m_bParserOnly = parserOnly; }

private:
    friend class ResponseReaderImpl;
    // What an answer's "LockInfo" and "SecurityInfo" give, stored as both readings store
    // them.
    void SetLockInfo(KelmarDoc::EnumLockState state, const Textura::StringT<char16_t>& user,
                     const Textura::StringT<char16_t>& key, const Chronel::DateTime* date);
    void SetPermissions(KelmarDef::AccessType user, KelmarDef::AccessType everyone, bool canChange);
    bool ReadPlainAnswer_(const char* data, int length, Markwell::XMLEncoding encoding);

    DocKey m_DocKey;
    KelmarDoc::DocumentLockInfo m_LockInfo;
    PermissionsPtr m_pPermissions;
    bool m_bLockInfoRead = false;
    bool m_bParserOnly = false;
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
