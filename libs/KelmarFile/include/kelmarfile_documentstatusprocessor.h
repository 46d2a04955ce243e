// The batch status processor of a file store: a file store keeps no status rows, so
// processing a key range raises "DocumentStatusProcessor::ProcessKeyRange is not
// implemented" and the counts stay 0.
#pragma once

#include <kelmardoc_documentservice.h>
#include <kelmardoc_enums.h>

#include <Holdwell_ComObj.h>
#include <vosk_ServiceEnvironment.h>

#include <platform/com.h>

namespace KelmarFile {

class DocumentStatusProcessor : public Holdwell::UnknownImplBase, public KelmarDoc::IKeyRangeProcessor
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // The environment is kept without a reference.
    DocumentStatusProcessor(vosk::IServiceEnvironment* environment, KelmarDoc::DocumentStatusEnum status,
                            bool forcibly, bool logChangedDocuments);

    int GetProcessedCount() const override { return m_nProcessed; }
    int GetProblematicCount() const override { return m_nProblematic; }
    void ProcessKeyRange(const KelmarDoc::KeyRange& range,
                         const Holdwell::CoPtrC<Askwell::IFilter>& filter) override;
    LogHandler GetWriteToLog() const override { return m_WriteToLog; }
    void SetWriteToLog(const LogHandler& handler) override { m_WriteToLog = handler; }
    BeforeRangeHandler GetBeforeKeyRangeProcessing() const override { return m_BeforeRange; }
    void SetBeforeKeyRangeProcessing(const BeforeRangeHandler& handler) override { m_BeforeRange = handler; }
    // The processor's interface and its own class id.
    HRESULT QueryInterface_(REFIID iid, void** object);

    vosk::IServiceEnvironment* GetEnvironment() const { return m_pEnvironment; }
    KelmarDoc::DocumentStatusEnum GetStatus() const { return m_Status; }
    bool IsForcibly() const { return m_bForcibly; }
    bool GetLogChangedDocuments() const { return m_bLogChangedDocuments; }
    // The message to the log hook with this processor; nothing without a hook.
    void DoWriteToLog(const Textura::StringT<char16_t>& message) const;

protected:
    ~DocumentStatusProcessor() override = default;

private:
    vosk::IServiceEnvironment* m_pEnvironment;
    KelmarDoc::DocumentStatusEnum m_Status;
    bool m_bForcibly;
    bool m_bLogChangedDocuments;
    int m_nProcessed = 0;
    int m_nProblematic = 0;
    LogHandler m_WriteToLog;
    BeforeRangeHandler m_BeforeRange;
};

// The status processor of the document service, over the session's environment.
Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>
CreateFileDocumentStatusProcessor(vosk::IServiceEnvironment* environment,
                                  KelmarDoc::DocumentStatusEnum status, bool forcibly,
                                  bool logChangedDocuments);

} // namespace KelmarFile

PLATFORM_DEFINE_UUID(KelmarFile::DocumentStatusProcessor, 0x6B79FCF2, 0x5ED2, 0x4638, 0xA2, 0x38, 0xF7, 0x0B,
                     0x30, 0x51, 0x06, 0xF2);
