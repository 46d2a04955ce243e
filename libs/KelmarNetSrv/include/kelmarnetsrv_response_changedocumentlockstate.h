// "ChangeDocumentLockState": an administrator frees or locks against reading and
// writing every stored document of a key range (and of an optional condition).
//
//   request body   <ChangeDocumentLockState LockState="lsNoReadWrite" DetailedLogFile="false">
//                    <KeyRange MinKey="DOC     00000001" MaxKey="DOC     00000010"/>
//                  </ChangeDocumentLockState>
//   answer         <ChangeDocumentLockState LogMessage="..." ProcessedCount="10" ProblematicCount="0"/>
//
// The lock-state processor of the server's document service does the work; it takes
// "lsFree" and "lsNoReadWrite" only ("lsReadOnly" passes the reader and fails there).
// The documents another client has open for editing keep their state. Afterwards the
// server's index service, when there is one and it is not recovering already, is told
// to recover the indexes.
#pragma once

#include <kelmarnetsrv_keyrangebatchresponse.h>

#include <kelmardoc_enums.h>

namespace KelmarNetSrv {
namespace Responses {
namespace ChangeDocumentLockState {

class Response : public KeyRangeBatchResponse
{
public:
    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void Execute() override;

    void SetLockState(KelmarDoc::EnumLockState state) { m_LockState = state; }
    KelmarDoc::EnumLockState GetLockState() const { return m_LockState; }

private:
    KelmarDoc::EnumLockState m_LockState = KelmarDoc::lsFree;
};

// "ChangeDocumentLockState" with "LockState" and "DetailedLogFile" (both required;
// "UserID" skipped, any other attribute refused), then the range and the condition.
class RequestReaderImpl : public KeyRangeBatchReaderImpl
{
public:
    using KeyRangeBatchReaderImpl::KeyRangeBatchReaderImpl;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace ChangeDocumentLockState
} // namespace Responses
} // namespace KelmarNetSrv
