// The batch lock-state processor of a network session: every ProcessKeyRange sends one
// "ChangeDocumentLockState" for the range and its filter; the server changes its
// documents and answers with the counts and a log message. Neither the pooled
// documents nor the document service's lock records are touched, and nothing is
// written to the data log.
//
// A request that reports no success raises what it recorded (22 on a connection that
// is not open, else 11) and changes nothing. The before-range hook is kept for its
// getter and never called: the server finds the documents of a range itself.
#pragma once

#include <kelmardoc_documentservice.h>
#include <kelmardoc_enums.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_ComObj.h>

namespace KelmarNetCli {

class NetDocumentServiceBase;
class SessionBase;

class NetDocumentLockStateProcessor : public Holdwell::UnknownImplBase, public KelmarDoc::IKeyRangeProcessor
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // Asserts "!m_pSession.IsEmpty()" and "!m_pDocService.IsEmpty()".
    NetDocumentLockStateProcessor(const Holdwell::AutoPtr<SessionBase>& session,
                                  KelmarDoc::EnumLockState lockState, bool detailedLogFile);

    int GetProcessedCount() const override { return m_nProcessedCount; }
    int GetProblematicCount() const override { return m_nProblematicCount; }
    // Asserts "!keyRange.IsEmpty()".
    void ProcessKeyRange(const KelmarDoc::KeyRange& keyRange,
                         const Holdwell::CoPtrC<Askwell::IFilter>& filter) override;
    LogHandler GetWriteToLog() const override { return m_WriteToLog; }
    void SetWriteToLog(const LogHandler& handler) override { m_WriteToLog = handler; }
    BeforeRangeHandler GetBeforeKeyRangeProcessing() const override { return m_BeforeRange; }
    void SetBeforeKeyRangeProcessing(const BeforeRangeHandler& handler) override { m_BeforeRange = handler; }

    HRESULT QueryInterface_(REFIID iid, void** object) override;

protected:
    ~NetDocumentLockStateProcessor() override;

private:
    Holdwell::AutoPtr<SessionBase> m_pSession;
    KelmarDoc::EnumLockState m_LockState;
    LogHandler m_WriteToLog;
    int m_nProcessedCount = 0;
    int m_nProblematicCount = 0;
    bool m_bDetailedLogFile;
    Holdwell::AutoPtr<NetDocumentServiceBase> m_pDocService;
    BeforeRangeHandler m_BeforeRange;
};

// The caller holds the only reference.
Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>
CreateDocumentLockStateProcessor(const Holdwell::AutoPtr<SessionBase>& session,
                                 KelmarDoc::EnumLockState lockState, bool detailedLogFile);

} // namespace KelmarNetCli

PLATFORM_DEFINE_UUID(KelmarNetCli::NetDocumentLockStateProcessor, 0xA74A7018, 0x239D, 0x4326, 0x9C, 0x80,
                     0xDD, 0x3F, 0x8A, 0x1B, 0xC5, 0x99);
