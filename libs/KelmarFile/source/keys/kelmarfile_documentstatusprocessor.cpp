#include <kelmarfile_documentstatusprocessor.h>

#include <Faulter_Errors.h>

namespace KelmarFile {

DocumentStatusProcessor::DocumentStatusProcessor(vosk::IServiceEnvironment* environment,
                                                 KelmarDoc::DocumentStatusEnum status, bool forcibly,
                                                 bool logChangedDocuments)
    : m_pEnvironment(environment), m_Status(status), m_bForcibly(forcibly),
      m_bLogChangedDocuments(logChangedDocuments)
{}

void DocumentStatusProcessor::ProcessKeyRange(const KelmarDoc::KeyRange&,
                                              const Holdwell::CoPtrC<Askwell::IFilter>&)
{
    Faulter::ThrowException("DocumentStatusProcessor::ProcessKeyRange is not implemented");
}

HRESULT DocumentStatusProcessor::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<KelmarDoc::IKeyRangeProcessor>(iid, this, object) ||
        Holdwell::AnswerInterface<DocumentStatusProcessor>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

void DocumentStatusProcessor::DoWriteToLog(const Textura::StringT<char16_t>& message) const
{
    if (!m_WriteToLog.IsEmpty())
        m_WriteToLog(this, message);
}

Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>
CreateFileDocumentStatusProcessor(vosk::IServiceEnvironment* environment,
                                  KelmarDoc::DocumentStatusEnum status, bool forcibly,
                                  bool logChangedDocuments)
{
    const Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor> made(
        static_cast<KelmarDoc::IKeyRangeProcessor*>(new Holdwell::UnknownImplT<DocumentStatusProcessor>(
            environment, status, forcibly, logChangedDocuments)),
        false);
    return made;
}

} // namespace KelmarFile
