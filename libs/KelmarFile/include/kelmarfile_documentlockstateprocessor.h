// The batch processors of a file store (the lock-state processor here, the status
// processor in kelmarfile_documentstatusprocessor.h): a file store keeps no
// lock-state or status rows, so processing a key range raises "<class>::
// ProcessKeyRange is not implemented", also for an empty range, and the counts stay
// 0. What works is what a processor keeps: its settings, its two callbacks and their
// answers, its class id.
#pragma once

#include <kelmardoc_documentservice.h>
#include <kelmardoc_enums.h>

#include <Holdwell_ComObj.h>
#include <KelmarDef_Keys.h>
#include <vosk_HashTables.h>
#include <vosk_Iterators.h>
#include <vosk_ServiceEnvironment.h>

#include <platform/com.h>

namespace KelmarFile {

// What both processors keep.
class KeyRangeProcessorBase : public Holdwell::UnknownImplBase, public KelmarDoc::IKeyRangeProcessor
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    using DocKey = KelmarDef::DocKey;

    int GetProcessedCount() const override { return m_nProcessed; }
    int GetProblematicCount() const override { return m_nProblematic; }
    LogHandler GetWriteToLog() const override { return m_WriteToLog; }
    void SetWriteToLog(const LogHandler& handler) override { m_WriteToLog = handler; }
    BeforeRangeHandler GetBeforeKeyRangeProcessing() const override { return m_BeforeRange; }
    void SetBeforeKeyRangeProcessing(const BeforeRangeHandler& handler) override { m_BeforeRange = handler; }

    const Holdwell::CoPtr<vosk::IServiceEnvironment>& GetEnvironment() const { return m_pEnv; }
    // The message to the log callback with this processor; nothing without one.
    void DoWriteToLog(const Textura::StringT<char16_t>& message) const;

protected:
    explicit KeyRangeProcessorBase(const Holdwell::CoPtr<vosk::IServiceEnvironment>& environment)
        : m_pEnv(environment)
    {}
    ~KeyRangeProcessorBase() override = default;

    Holdwell::CoPtr<vosk::IServiceEnvironment> m_pEnv;
    LogHandler m_WriteToLog;
    BeforeRangeHandler m_BeforeRange;
    int m_nProcessed = 0;
    int m_nProblematic = 0;
    // The keys the before-range callback names (none in a file store).
    vosk::HashTableT<DocKey> m_CollectedKeys;
};

class DocumentLockStateProcessor : public KeyRangeProcessorBase
{
public:
    // "!m_pEnv.IsEmpty()".
    DocumentLockStateProcessor(const Holdwell::CoPtr<vosk::IServiceEnvironment>& environment,
                               KelmarDoc::EnumLockState lockState, bool logChangedDocuments);

    void ProcessKeyRange(const KelmarDoc::KeyRange& range,
                         const Holdwell::CoPtrC<Askwell::IFilter>& filter) override;
    // The processor's interface and its own class id.
    HRESULT QueryInterface_(REFIID iid, void** object) override;

    KelmarDoc::EnumLockState GetLockState() const { return m_LockState; }
    bool GetLogChangedDocuments() const { return m_bLogChangedDocuments; }

protected:
    ~DocumentLockStateProcessor() override = default;

private:
    KelmarDoc::EnumLockState m_LockState;
    bool m_bLogChangedDocuments;
};

// The caller holds the only reference.
Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>
CreateDocumentLockStateProcessor(const Holdwell::CoPtr<vosk::IServiceEnvironment>& environment,
                                 KelmarDoc::EnumLockState lockState, bool logChangedDocuments);

} // namespace KelmarFile

PLATFORM_DEFINE_UUID(KelmarFile::DocumentLockStateProcessor, 0x0E15C3AA, 0x98AF, 0x442B, 0x83, 0x5C, 0x9A,
                     0xD8, 0x38, 0x90, 0x9B, 0x84);
