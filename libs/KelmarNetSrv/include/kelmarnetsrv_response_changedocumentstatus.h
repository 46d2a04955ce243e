// "ChangeDocumentStatus": an administrator moves every stored document of a key range
// (and of an optional condition) to one publication status, by the store's transition
// rules or, with "Forcibly", past them.
//
//   request body   <ChangeDocumentStatus Status="dsPublished" Forcibly="true" DetailedLogFile="false">
//                    <KeyRange MinKey="DOC     00000001" MaxKey="DOC     00000010"/>
//                    <Filter SQL="STATUS=1"/>
//                  </ChangeDocumentStatus>
//   answer         <ChangeDocumentStatus LogMessage="..." ProcessedCount="4" ProblematicCount="0"/>
//
// Every document the processor lists as processed is then queued once, in that order,
// for indexing by the server's index service, when there is one.
#pragma once

#include <kelmarnetsrv_keyrangebatchresponse.h>

#include <kelmardoc_enums.h>

namespace KelmarNetSrv {
namespace Responses {
namespace ChangeDocumentStatus {

class Response : public KeyRangeBatchResponse
{
public:
    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    // A processor without the store's status-processor interface raises the invalid
    // cast error.
    void Execute() override;

    void SetStatus(KelmarDoc::DocumentStatusEnum status) { m_Status = status; }
    KelmarDoc::DocumentStatusEnum GetStatus() const { return m_Status; }
    void SetForcibly(bool forcibly) { m_bForcibly = forcibly; }
    bool GetForcibly() const { return m_bForcibly; }

private:
    KelmarDoc::DocumentStatusEnum m_Status = KelmarDoc::dsNew;
    bool m_bForcibly = false;
};

// "ChangeDocumentStatus" with "Status", "Forcibly" and "DetailedLogFile" (all
// required; "UserID" skipped, any other attribute refused), then the range and the
// condition.
class RequestReaderImpl : public KeyRangeBatchReaderImpl
{
public:
    using KeyRangeBatchReaderImpl::KeyRangeBatchReaderImpl;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace ChangeDocumentStatus
} // namespace Responses
} // namespace KelmarNetSrv
