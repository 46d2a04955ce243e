#include "documents/kelmarnetcli_processorframe.h"
#include "services/kelmarnetcli_executeorraise.h"

#include <kelmarnetcli_netdocumentservicebase.h>
#include <kelmarnetcli_netdocumentstatusprocessor.h>
#include <kelmarnetcli_request_changedocumentstatus.h>
#include <kelmarnetcli_sessionbase.h>

#include <kelmardoc_datalogs.h>
#include <kelmardoc_document.h>
#include <kelmardoc_documentinserter.h>
#include <kelmardoc_keyrange.h>

#include <Faulter_Errors.h>
#include <Loomtrace_ThreadDebugger.h>

namespace KelmarNetCli {

namespace {
constexpr const char* kFile = "source\\kelmarnetcli_netdocumentstatusprocessor";
}

NetDocumentStatusProcessor::NetDocumentStatusProcessor(const Holdwell::AutoPtr<SessionBase>& session,
                                                       KelmarDoc::DocumentStatusEnum status, bool forcibly,
                                                       bool detailedLogFile)
    : m_pSession(session), m_Status(status), m_bForcibly(forcibly), m_bDetailedLogFile(detailedLogFile)
{
    if (m_pSession.IsNull())
        Faulter::ThrowAssertException("!m_pSession.IsEmpty()", kFile, __LINE__);
    m_pDocService = m_pSession->GetDocumentService_();
    if (m_pDocService.IsNull())
        Faulter::ThrowAssertException("!m_pDocService.IsEmpty()", kFile, __LINE__);
}

NetDocumentStatusProcessor::~NetDocumentStatusProcessor() = default;

void NetDocumentStatusProcessor::ProcessKeyRange(const KelmarDoc::KeyRange& keyRange,
                                                 const Holdwell::CoPtrC<Askwell::IFilter>& filter)
{
    if (keyRange.IsEmpty())
        Faulter::ThrowAssertException("!keyRange.IsEmpty()", kFile, __LINE__);
    Holdwell::AutoObject<Requests::ChangeDocumentStatus::Request, Holdwell::RefObject> request(
        m_pDocService->GetNetConnection().Get(), m_Status, m_bForcibly, m_bDetailedLogFile, keyRange, filter);
    // A change the server did not confirm is neither journalled nor shown in the pool.
    Private::ExecuteOrRaise(request);
    WriteDataLog_(keyRange, filter);
    Private::TakeCounts(this, request, m_nProcessedCount, m_nProblematicCount, m_WriteToLog);
    UpdatePool_(keyRange);
}

void NetDocumentStatusProcessor::WriteDataLog_(const KelmarDoc::KeyRange& keyRange,
                                               const Holdwell::CoPtrC<Askwell::IFilter>& filter)
{
    const Holdwell::CoPtr<KelmarDoc::IDataLogWriteFile> file =
        m_pSession->GetService<KelmarDoc::IDataLogService>()->GetDataLogWriteFile();
    // The write file's lock from asking for the writer until the entry is written.
    const Loomtrace::DbgThreadMutexLock lock(file.Get(), kFile, __LINE__);
    if (file.IsNull())
        return;
    const Holdwell::CoPtr<KelmarDoc::IDataLogWriter> writer = file->GetWriter();
    if (!writer.IsNull())
        writer->ChangeDocumentStatus(keyRange, m_Status, m_bForcibly, filter);
}

void NetDocumentStatusProcessor::UpdatePool_(const KelmarDoc::KeyRange& keyRange)
{
    KelmarDoc::DocumentArrayInserter::DocumentArray pooled;
    KelmarDoc::DocumentArrayInserter inserter(pooled, false);
    m_pDocService->FindDocumentInPool_(keyRange, inserter);
    for (int i = 0; i < pooled.Count(); ++i) {
        const KelmarDoc::Document::LockDirtyState clean{KelmarDoc::DocumentPtr(pooled[i])};
        pooled[i]->SetDocumentStatus(m_Status);
    }
}

HRESULT NetDocumentStatusProcessor::QueryInterface_(REFIID iid, void** object)
{
    return Private::AnswerProcessor(this, iid, object);
}

Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>
CreateDocumentStatusProcessor(const Holdwell::AutoPtr<SessionBase>& session,
                              KelmarDoc::DocumentStatusEnum status, bool forcibly, bool detailedLogFile)
{
    return Private::CreateProcessor<NetDocumentStatusProcessor>(session, status, forcibly, detailedLogFile);
}

} // namespace KelmarNetCli
