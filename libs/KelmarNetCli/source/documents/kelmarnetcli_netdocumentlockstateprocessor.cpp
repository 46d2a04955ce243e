/*
 * Changes the lock state of the documents in a key range, one server request for each range. The
 * constructor fixes the session, the new state and the log detail; ProcessKeyRange sends them with
 * the range and filter and then takes over the request's counts. Creation and interface queries go
 * through helpers shared under Private.
 */
#include "documents/kelmarnetcli_processorframe.h"
#include "services/kelmarnetcli_executeorraise.h"

#include <kelmarnetcli_netdocumentlockstateprocessor.h>
#include <kelmarnetcli_netdocumentservicebase.h>
#include <kelmarnetcli_request_changedocumentlockstate.h>
#include <kelmarnetcli_sessionbase.h>

#include <kelmardoc_keyrange.h>

#include <Faulter_Errors.h>

namespace KelmarNetCli {

namespace {
constexpr const char* kFile = "source\\kelmarnetcli_netdocumentlockstateprocessor";
}

NetDocumentLockStateProcessor::NetDocumentLockStateProcessor(const Holdwell::AutoPtr<SessionBase>& session,
                                                             KelmarDoc::EnumLockState lockState,
                                                             bool detailedLogFile)
    : m_pSession(session), m_LockState(lockState), m_bDetailedLogFile(detailedLogFile)
{
    // Tested in the body, before the session is used to reach its document service.
    if (m_pSession.IsNull())
        Faulter::ThrowAssertException("!m_pSession.IsEmpty()", kFile, __LINE__);
    m_pDocService = m_pSession->GetDocumentService_();
    if (m_pDocService.IsNull())
        Faulter::ThrowAssertException("!m_pDocService.IsEmpty()", kFile, __LINE__);
}

NetDocumentLockStateProcessor::~NetDocumentLockStateProcessor() = default;

void NetDocumentLockStateProcessor::ProcessKeyRange(const KelmarDoc::KeyRange& keyRange,
                                                    const Holdwell::CoPtrC<Askwell::IFilter>& filter)
{
    // An empty range is refused before a request is built, so nothing is sent for it.
    if (keyRange.IsEmpty())
        Faulter::ThrowAssertException("!keyRange.IsEmpty()", kFile, __LINE__);
    Holdwell::AutoObject<Requests::ChangeDocumentLockState::Request, Holdwell::RefObject> request(
        m_pDocService->GetNetConnection().Get(), m_LockState, m_bDetailedLogFile, keyRange, filter);
    // Has to come before the counts are taken: a failed request raises here, and the counters keep
    // their values.
    Private::ExecuteOrRaise(request);
    Private::TakeCounts(this, request, m_nProcessedCount, m_nProblematicCount, m_WriteToLog);
}

HRESULT NetDocumentLockStateProcessor::QueryInterface_(REFIID iid, void** object)
{
    return Private::AnswerProcessor(this, iid, object);
}

// Gives callers such as NetDocumentServiceBase the processor as a plain IKeyRangeProcessor.
Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>
CreateDocumentLockStateProcessor(const Holdwell::AutoPtr<SessionBase>& session,
                                 KelmarDoc::EnumLockState lockState, bool detailedLogFile)
{
    return Private::CreateProcessor<NetDocumentLockStateProcessor>(session, lockState, detailedLogFile);
}

} // namespace KelmarNetCli
