// "SetDocumentLock": a client locks a stored document read-only or against reading and
// writing, or frees it.
//
//   request body   <SetDocumentLock Key="DOC     00000007" LockState="lsReadOnly"/>
//   answer         none
//
// "SetDocumentLock" must be the body's root element; "Key" and "LockState" are
// required, "UserID" is accepted and takes no part. The caller needs the right to
// change the lock (the store's lock rule and the save right); a refusal raises its
// reason and writes nothing. Unless the new state is "lsNoReadWrite" the document is
// then handed to the server's index service to be indexed again.
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <kelmardoc_enums.h>

#include <KelmarDef_Keys.h>
#include <KelmarUser_IDs.h>

namespace KelmarNetSrv {
namespace Responses {
namespace SetDocumentLock {

class Response : public AuthenticResponse
{
public:
    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

    void SetDocKey(const KelmarDef::DocKey& key) { m_DocKey = key; }
    const KelmarDef::DocKey& GetDocKey() const { return m_DocKey; }
    void SetUserID(const KelmarUser::UserID& userID) { m_UserID = userID; }
    const KelmarUser::UserID& GetUserID() const { return m_UserID; }
    void SetLockState(KelmarDoc::EnumLockState state) { m_LockState = state; }
    KelmarDoc::EnumLockState GetLockState() const { return m_LockState; }

private:
    KelmarDef::DocKey m_DocKey;
    KelmarUser::UserID m_UserID;
    KelmarDoc::EnumLockState m_LockState = KelmarDoc::lsFree;
};

// The root element "SetDocumentLock" with "Key", "UserID" and "LockState"; any other
// attribute is refused.
class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace SetDocumentLock
} // namespace Responses
} // namespace KelmarNetSrv
