// The batch status processor of a network session: every ProcessKeyRange sends one
// "ChangeDocumentStatus" for the range and its filter. Once the server confirmed it,
// the change is recorded in the session's data log (a "ChangeDocumentStatus" entry
// with the range, the status, the forcibly flag and the filter, when a write file is
// open), the answer's counts are added, its log message goes to the handler, and
// every pooled document of the range takes the status without becoming dirty.
//
// A request that reports no success raises what it recorded (22 on a connection that
// is not open, else 11) and changes nothing, the pool included. The before-range hook
// is kept for its getter and never called.
#pragma once

#include <kelmardoc_documentservice.h>
#include <kelmardoc_enums.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_ComObj.h>

namespace KelmarNetCli {

class NetDocumentServiceBase;
class SessionBase;

class NetDocumentStatusProcessor : public Holdwell::UnknownImplBase, public KelmarDoc::IKeyRangeProcessor
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // Asserts "!m_pSession.IsEmpty()" and "!m_pDocService.IsEmpty()".
    NetDocumentStatusProcessor(const Holdwell::AutoPtr<SessionBase>& session,
                               KelmarDoc::DocumentStatusEnum status, bool forcibly, bool detailedLogFile);

    int GetProcessedCount() const override { return m_nProcessedCount; }
    int GetProblematicCount() const override { return m_nProblematicCount; }
    // Asserts "!keyRange.IsEmpty()". A session without a data-log service raises the
    // unsupported-service error after the server applied the change.
    void ProcessKeyRange(const KelmarDoc::KeyRange& keyRange,
                         const Holdwell::CoPtrC<Askwell::IFilter>& filter) override;
    LogHandler GetWriteToLog() const override { return m_WriteToLog; }
    void SetWriteToLog(const LogHandler& handler) override { m_WriteToLog = handler; }
    BeforeRangeHandler GetBeforeKeyRangeProcessing() const override { return m_BeforeRange; }
    void SetBeforeKeyRangeProcessing(const BeforeRangeHandler& handler) override { m_BeforeRange = handler; }

    HRESULT QueryInterface_(REFIID iid, void** object) override;

protected:
    ~NetDocumentStatusProcessor() override;

private:
    void WriteDataLog_(const KelmarDoc::KeyRange& keyRange, const Holdwell::CoPtrC<Askwell::IFilter>& filter);
    void UpdatePool_(const KelmarDoc::KeyRange& keyRange);

    Holdwell::AutoPtr<SessionBase> m_pSession;
    KelmarDoc::DocumentStatusEnum m_Status;
    bool m_bForcibly;
    LogHandler m_WriteToLog;
    int m_nProcessedCount = 0;
    int m_nProblematicCount = 0;
    bool m_bDetailedLogFile;
    Holdwell::AutoPtr<NetDocumentServiceBase> m_pDocService;
    BeforeRangeHandler m_BeforeRange;
};

// The caller holds the only reference.
Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>
CreateDocumentStatusProcessor(const Holdwell::AutoPtr<SessionBase>& session,
                              KelmarDoc::DocumentStatusEnum status, bool forcibly, bool detailedLogFile);

} // namespace KelmarNetCli

PLATFORM_DEFINE_UUID(KelmarNetCli::NetDocumentStatusProcessor, 0x06CA111A, 0x607A, 0x40B5, 0xA5, 0x91, 0xC3,
                     0xE7, 0x50, 0xA5, 0xFE, 0xAC);
