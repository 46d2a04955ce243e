#include "keys/kelmarfile_processorframe.h"

#include <kelmarfile_documentstatusprocessor.h>

#include <Faulter_Errors.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_EnumTypeDef.h>

namespace KelmarFile {

namespace {
constexpr const char* kStatusFile = "source\\kelmarfile_documentstatusprocessor";
}

// ---- status ---------------------------------------------------------------------------------

DocumentStatusProcessor::DocumentStatusProcessor(
    const Holdwell::CoPtr<vosk::IServiceEnvironment>& environment, KelmarDoc::DocumentStatusEnum status,
    bool forcibly, bool logChangedDocuments)
    : KeyRangeProcessorBase(environment), m_Status(status), m_bForcibly(forcibly),
      m_bLogChangedDocuments(logChangedDocuments)
{}

void DocumentStatusProcessor::ProcessKeyRange(const KelmarDoc::KeyRange&,
                                              const Holdwell::CoPtrC<Askwell::IFilter>&)
{
    Faulter::ThrowException("DocumentStatusProcessor::ProcessKeyRange is not implemented");
}

HRESULT DocumentStatusProcessor::QueryInterface_(REFIID iid, void** object)
{
    return Private::Answer(this, iid, object);
}

vosk::IteratorT_<KelmarDef::DocKey> DocumentStatusProcessor::GetProcessedDocuments() const
{
    return vosk::IteratorT_<DocKey>(m_ProcessedDocuments.GetFirstIterator());
}

Textura::StringT<char16_t>
DocumentStatusProcessor::GetDocumentStatusName(KelmarDoc::DocumentStatusEnum status) const
{
    const Holdwell::CoPtr<KelmarDef::IDefinitionSet> pDef =
        m_pEnv.IsNull() ? Holdwell::CoPtr<KelmarDef::IDefinitionSet>()
                        : m_pEnv->FindService<KelmarDef::IDefinitionSet>();
    if (pDef.IsNull())
        Faulter::ThrowAssertException("!pDef.IsEmpty()", kStatusFile, __LINE__);
    KelmarDef::EnumTypeDefPtrC enumType;
    if (!pDef->FindEnumTypeDef(u"DocumentStatus", enumType))
        Faulter::ThrowAssertException("bFindEnumTypeDocumentStatus", kStatusFile, __LINE__);
    return enumType->GetDisplayLabel(pDef->GetLanguage(), status);
}

void DocumentStatusProcessor::UpdateDocumentStatus(const KelmarDoc::KeyRange&,
                                                   const Holdwell::CoPtrC<Askwell::IFilter>&)
{}

void DocumentStatusProcessor::SelectDocumentsRange(const KelmarDoc::KeyRange&,
                                                   const Holdwell::CoPtrC<Askwell::IFilter>&, int, bool,
                                                   ProcessDocumentFunctor&)
{
    Faulter::ThrowException("DocumentStatusProcessor::SelectDocumentsRange is not implemented");
}

Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>
CreateDocumentStatusProcessor(const Holdwell::CoPtr<vosk::IServiceEnvironment>& environment,
                              KelmarDoc::DocumentStatusEnum status, bool forcibly, bool logChangedDocuments)
{
    return Private::Create<DocumentStatusProcessor>(environment, status, forcibly, logChangedDocuments);
}

} // namespace KelmarFile
