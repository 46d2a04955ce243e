// The batch status processor of a file store (see kelmarfile_documentlockstateprocessor.h).
#pragma once

#include <kelmarfile_documentlockstateprocessor.h>

#include <vosk_Lists.h>

namespace KelmarFile {

class DocumentStatusProcessor : public KeyRangeProcessorBase
{
public:
    // Receives each document a selection of a range yields.
    class ProcessDocumentFunctor
    {
    public:
        virtual void operator()(const DocKey& key) = 0;

    protected:
        ~ProcessDocumentFunctor() = default;
    };

    DocumentStatusProcessor(const Holdwell::CoPtr<vosk::IServiceEnvironment>& environment,
                            KelmarDoc::DocumentStatusEnum status, bool forcibly, bool logChangedDocuments);

    void ProcessKeyRange(const KelmarDoc::KeyRange& range,
                         const Holdwell::CoPtrC<Askwell::IFilter>& filter) override;
    HRESULT QueryInterface_(REFIID iid, void** object) override;

    KelmarDoc::DocumentStatusEnum GetStatus() const { return m_Status; }
    bool IsForcibly() const { return m_bForcibly; }
    bool GetLogChangedDocuments() const { return m_bLogChangedDocuments; }
    // The keys of the documents processed, in order (none in a file store).
    vosk::IteratorT_<DocKey> GetProcessedDocuments() const;
    // The display label of the status in the "DocumentStatus" enumeration of the
    // environment's definition set, in the set's language; "!pDef.IsEmpty()" without
    // a set, "bFindEnumTypeDocumentStatus" without the enumeration.
    Textura::StringT<char16_t> GetDocumentStatusName(KelmarDoc::DocumentStatusEnum status) const;
    // Nothing to do in a file store.
    void UpdateDocumentStatus(const KelmarDoc::KeyRange& range,
                              const Holdwell::CoPtrC<Askwell::IFilter>& filter);
    // Raises "DocumentStatusProcessor::SelectDocumentsRange is not implemented".
    void SelectDocumentsRange(const KelmarDoc::KeyRange& range,
                              const Holdwell::CoPtrC<Askwell::IFilter>& filter, int mode, bool flag,
                              ProcessDocumentFunctor& functor);

protected:
    ~DocumentStatusProcessor() override = default;

private:
    KelmarDoc::DocumentStatusEnum m_Status;
    bool m_bForcibly;
    bool m_bLogChangedDocuments;
    vosk::ListT<DocKey> m_ProcessedDocuments;
};

// The caller holds the only reference.
Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>
CreateDocumentStatusProcessor(const Holdwell::CoPtr<vosk::IServiceEnvironment>& environment,
                              KelmarDoc::DocumentStatusEnum status, bool forcibly, bool logChangedDocuments);

} // namespace KelmarFile

PLATFORM_DEFINE_UUID(KelmarFile::DocumentStatusProcessor, 0x6B79FCF2, 0x5ED2, 0x4638, 0xA2, 0x38, 0xF7, 0x0B,
                     0x30, 0x51, 0x06, 0xF2);
