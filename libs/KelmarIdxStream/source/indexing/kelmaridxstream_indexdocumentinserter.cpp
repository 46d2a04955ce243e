/*
 * Feeds documents one at a time to the indexer, leaving out those an incremental run finds
 * current. Add wraps Add_, which raises the events around a document, asks NeedsIndexing and
 * counts the document; an error goes to a handler or on to the caller. BeginProcessing and
 * EndProcessing bracket a run and may nest, the depth deciding when the index's time stamps go
 * back to immediate updating.
 */
#include <KelmarIdxStream_BlockInfos.h>
#include <KelmarIdxStream_Indexer.h>

#include <kelmardoc_documentinsertinfo.h>

#include <KelmarDef_Keys.h>

#include <Faulter_Errors.h>
#include <Faulter_ExceptionInfo.h>

namespace KelmarIdxStream {

IndexDocumentInserter::IndexDocumentInserter(IndexerPtr indexer, bool incremental)
    : m_pIndexer(indexer), m_bIncremental(incremental)
{}

IndexDocumentInserter::~IndexDocumentInserter() = default;

void IndexDocumentInserter::Add(PersistentDocumentPtr document, DocumentInfoPtr info)
{
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall([&] { Add_(document, info); }, error);
    if (error.IsNull())
        return;
    // An abort is passed on even where OnAddError is bound; any other error goes to the handler,
    // and Add then returns normally.
    if (error->IsAbortException())
        Faulter::Abort();
    if (OnAddError.IsEmpty())
        Faulter::ThrowInformativeException(error);
    const Textura::StringT<char> message(error->GetMessage());
    OnAddError(this, document, String(message));
}

bool IndexDocumentInserter::NeedsIndexing(const PersistentDocumentPtr& document) const
{
    if (!m_bIncremental || document->IsDirty())
        return true;
    const IndexPtr& index = m_pIndexer->GetIndex();
    // A definition without a stamp has the zero stamp: its documents count as changed.
    if (document->GetChangeDate() > index->GetTimeStamp(document->GetDocumentDefID()))
        return true;
    // Reached only for a clean, unchanged document of an incremental run: a root key inside the
    // index's key range sets settles it without a lookup; otherwise the document is indexed when
    // no doc info is found.
    const KelmarDef::BlockKey rootKey =
        KelmarDef::DocKeyToRootBlockKey(document->GetKey(), index->GetDefinitionSet());
    if (index->ContainsInKeyRangeSets(rootKey))
        return false;
    Holdwell::CoPtr<IBlockInfo> known;
    return !index->FindDocInfoByDocKey(document->GetKey(), known);
}

void IndexDocumentInserter::Add_(PersistentDocumentPtr document, DocumentInfoPtr info)
{
    m_pCurrentDocument = document;
    OnBeforeAddDocument(this, document);
    String warning;
    if (!OnInsertWarning.IsEmpty() && KelmarDoc::GetInsertWarning(info, warning))
        OnInsertWarning(this, warning);
    if (NeedsIndexing(document))
        m_pIndexer->IndexDocument(Holdwell::AutoPtrC<KelmarDoc::Document>(document));
    // Counted whether indexed or found current.
    m_pIndexer->AddIndexedDocument();
    OnDocumentAdded(this, m_pCurrentDocument, GetNumberOfDocumentsIndexed());
}

void IndexDocumentInserter::Skip(const String& reason) const
{
    m_pIndexer->AddSkippedDocument();
    KelmarDoc::DocumentInserter::Skip(reason);
}

void IndexDocumentInserter::BeginProcessing()
{
    ++m_nProcessingDepth;
    if (m_bIncremental)
        m_pIndexer->GetIndex()->SetTimeStampsUpdateState(tsusDeferred);
}

void IndexDocumentInserter::EndProcessing()
{
    // After two Begins the first End takes the depth from 2 to 1 and returns; the second reaches 0
    // and ends the deferral.
    if (--m_nProcessingDepth > 0)
        return;
    if (m_bIncremental)
        m_pIndexer->GetIndex()->SetTimeStampsUpdateState(tsusImmediate);
}

std::int32_t IndexDocumentInserter::GetNumberOfDocumentsIndexed() const
{
    return m_pIndexer.IsNull() ? 0 : m_pIndexer->GetIndexedDocumentsCount();
}

std::int32_t IndexDocumentInserter::GetSkippedDocumentsCount() const
{
    return m_pIndexer.IsNull() ? 0 : m_pIndexer->GetSkippedDocumentsCount();
}

} // namespace KelmarIdxStream
