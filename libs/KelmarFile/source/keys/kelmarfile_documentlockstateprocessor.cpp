#include "keys/kelmarfile_processorframe.h"

#include <kelmarfile_documentlockstateprocessor.h>

#include <Faulter_Errors.h>

namespace KelmarFile {

namespace {

constexpr const char* kLockFile = "source\\kelmarfile_documentlockstateprocessor";

} // namespace

void KeyRangeProcessorBase::DoWriteToLog(const Textura::StringT<char16_t>& message) const
{
    if (!m_WriteToLog.IsEmpty())
        m_WriteToLog(this, message);
}

// ---- lock state ---------------------------------------------------------------------------

DocumentLockStateProcessor::DocumentLockStateProcessor(
    const Holdwell::CoPtr<vosk::IServiceEnvironment>& environment, KelmarDoc::EnumLockState lockState,
    bool logChangedDocuments)
    : KeyRangeProcessorBase(environment), m_LockState(lockState), m_bLogChangedDocuments(logChangedDocuments)
{
    if (m_pEnv.IsNull())
        Faulter::ThrowAssertException("!m_pEnv.IsEmpty()", kLockFile, __LINE__);
}

void DocumentLockStateProcessor::ProcessKeyRange(const KelmarDoc::KeyRange&,
                                                 const Holdwell::CoPtrC<Askwell::IFilter>&)
{
    Faulter::ThrowException("DocumentLockStateProcessor::ProcessKeyRange is not implemented");
}

HRESULT DocumentLockStateProcessor::QueryInterface_(REFIID iid, void** object)
{
    return Private::Answer(this, iid, object);
}

Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>
CreateDocumentLockStateProcessor(const Holdwell::CoPtr<vosk::IServiceEnvironment>& environment,
                                 KelmarDoc::EnumLockState lockState, bool logChangedDocuments)
{
    return Private::Create<DocumentLockStateProcessor>(environment, lockState, logChangedDocuments);
}

} // namespace KelmarFile
