// Setting the stored lock state of a document. The key is not checked; the optional
// "UserID" of the vocabulary is never written.
//
//   request body   <SetDocumentLock Key="<key>" LockState="<lsFree|lsReadOnly|lsNoReadWrite>"/>
//   response       the envelope alone
#pragma once

#include <Holdwell_AutoPtr.h>
#include <KelmarDef_Keys.h>
#include <kelmardoc_enums.h>
#include <kelmarnetcli_clientrequest.h>

namespace KelmarNetCli {

// Made as Holdwell::AutoObject<SetDocumentLockRequest, Holdwell::RefObject>.
class SetDocumentLockRequest : public ClientRequest
{
public:
    using DocKey = KelmarDef::KeyT<KelmarDef::DocKeyTraits>;

    SetDocumentLockRequest(const NetConnection* pConnection, const DocKey& docKey,
                           KelmarDoc::EnumLockState lockState);
    ~SetDocumentLockRequest() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return false; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    Holdwell::AutoPtr<SetDocumentLockRequest> Self();

private:
    DocKey m_DocKey;
    KelmarDoc::EnumLockState m_LockState;
};

} // namespace KelmarNetCli
