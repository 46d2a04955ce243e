/*
 * Runs the terms of a whole document or of a single field through one term inserter into the
 * index, inside an update scope and a transaction. IndexDocument prepares a working document,
 * resolves its references, walks its terms and then files a "keymiss" term for each broken
 * reference collected in m_BrokenReferences. An error during the walk first closes the inserter's
 * processing bracket and then rolls the transaction back. The inserter's counts are added to the
 * running totals only after the work has succeeded.
 */
#include "kelmaridxstream_updatescope.h"

#include <KelmarIdxStream_Indexer.h>

#include <KelmarIdxStream_IndexFiles.h>

#include "core/kelmaridxstream_indeximpl.h"

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_IndexDef.h>
#include <kelmardoc_block.h>
#include <kelmardoc_indexterms_helpers.h>
#include <kelmardoc_session.h>

#include <Faulter_Errors.h>
#include <Holdwell_RefPtr.h>
#include <ZEPT_Notifications.h>
#include <vosk_ServiceEnvironment.h>

#include <exception>

namespace KelmarIdxStream {

namespace {

constexpr const char kSourceFile[] = "source\\kelmaridxstream_indexer";
const Textura::StringT<char16_t> kKeyMissSectionID(u"keymiss");

// A committed transaction or, on an error, one rolled back when it goes. Inside an
// open transaction a nested one would only count every list's level up and down
// again, writing nothing: the work runs in the open one, with the index checked where
// the nested transaction would begin. The entries held by doc info stay held for
// those of the documents after (the index files them all before anything reads the
// list, and at the commit): a document's own filing would cost it a lock and an
// append of its own. Only an error opens the nested transaction, to roll it back as
// the error passes, which marks the open one failed as the rollback of a nested one
// always does.
void InTransaction(const IndexPtr& index, const auto& work)
{
    IndexImpl& impl = index->GetImpl();
    if (!impl.InTransaction()) {
        const Holdwell::RefPtr<Transaction> transaction(new Transaction(index));
        work();
        transaction->Commit();
        return;
    }
    struct RollBackOnError
    {
        const IndexPtr& index;
        // Compared as a count, not tested for being nonzero: work started while another exception
        // unwinds begins at 1, and ending normally at 1 rolls nothing back, while an error of its
        // own makes it 2.
        const int exceptions = std::uncaught_exceptions();
        ~RollBackOnError()
        {
            if (std::uncaught_exceptions() > exceptions) {
                try {
                    // Goes out of scope at once without a commit, which is the rollback. Nothing
                    // may leave the destructor here: a second exception during unwinding would
                    // terminate the program.
                    const TransactionImpl nested(index);
                } catch (...) {
                    // The error that ended the work passes on.
                }
            }
        }
    };
    // Before the guard exists, so that a refusal here passes on without a rollback inside the open
    // transaction.
    impl.CheckChangeable();
    const RollBackOnError guard{index};
    work();
}

} // namespace

// ---- IndexerBase ----------------------------------------------------------------------

void IndexerBase::Reset()
{
    m_nDocPointerCount = 0;
    m_nTermCount = 0;
    m_nSkippedDocumentsCount = 0;
    m_nIndexedDocumentsCount = 0;
}

void IndexerBase::UnindexDocument(const KelmarDef::DocKey& key)
{
    m_pIndex->RemoveDocument(key);
}

void IndexerBase::DeleteIndexFiles()
{
    if (!m_IndexBaseFileName.IsEmpty())
        KelmarIdxStream::DeleteIndexFiles(m_IndexBaseFileName);
}

// ---- Indexer --------------------------------------------------------------------------

Indexer::Indexer(const IndexTermInserterPtr& pIndexTermInserter) : m_pIndexTermInserter(pIndexTermInserter)
{
    // Checked once here, as the other methods use the inserter without testing it.
    if (m_pIndexTermInserter.IsNull())
        Faulter::ThrowAssertException("!pIndexTermInserter.IsEmpty()", kSourceFile, 50);
}

Indexer::~Indexer()
{
    // Set only once ResolveReferences has saved the caching state and switched caching on, so
    // there is a state to restore exactly then. An error in restoring it must not leave the
    // destructor.
    if (!m_pReferenceService.IsNull()) {
        Faulter::ExceptionInfoPtr error;
        Faulter::SafeExecuteCall([&] { m_pReferenceService->SetCachingEnabled(m_bSavedCachingEnabled); },
                                 error);
    }
}

void Indexer::SetIndex(const IndexPtr& index)
{
    // Both need the same index: the update scope and the transaction are opened on the base's,
    // while the terms are filed through the inserter.
    IndexerBase::SetIndex(index);
    m_pIndexTermInserter->SetIndex(index);
}

void Indexer::ConfigureTermInserter()
{
    // Repeated before each document or field, so that the inserter works with the word lists the
    // indexer holds at that moment and reports its progress to this indexer.
    m_pIndexTermInserter->SetPositiveWords(m_pPositiveWords);
    m_pIndexTermInserter->SetStopWords(m_pStopWords);
    m_pIndexTermInserter->SetSynonyms(m_pSynonyms);
    m_pIndexTermInserter->OnDocPointerProgress.Bind<Indexer, &Indexer::IndexTermInserter_DocPointerProgress>(
        this);
    m_pIndexTermInserter->OnTermProgress.Bind<Indexer, &Indexer::IndexTermInserter_TermProgress>(this);
}

Holdwell::AutoPtrC<KelmarDef::IndexSection> Indexer::KeyMissSection(const DocumentPtrC& document) const
{
    // The section counts only if the document's definition set has it and the inserter's index
    // definition contains it too; otherwise the result is empty.
    Holdwell::AutoPtrC<KelmarDef::IndexSection> section;
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> set = document->GetDefinitionSet();
    if (set.IsNull() || !set->FindIndexSection(kKeyMissSectionID, section))
        return {};
    const Holdwell::AutoPtrC<KelmarDef::IndexDef> indexDef = m_pIndexTermInserter->GetIndexDef();
    if (indexDef.IsNull() || !indexDef->Contains(section))
        return {};
    return section;
}

void Indexer::IndexDocument(DocumentPtrC document)
{
    // Stays true without a handler. A handler that clears it has the document counted as skipped,
    // before anything is locked or a transaction is begun.
    bool indexIt = true;
    OnBeforeIndexDocument(this, document, indexIt);
    if (!indexIt) {
        AddSkippedDocument();
        return;
    }
    ConfigureTermInserter();

    Holdwell::AutoPtr<KelmarDoc::Document> working;
    bool clone = false;
    if (!OnQueryIndexClone.IsEmpty())
        OnQueryIndexClone(this, document->GetKey(), clone);
    // Hierarchical fields and resolved references are put into the working document. Without a
    // clone that is the caller's own document, const cast away, so the changes have to be held
    // back from listeners and the added fields taken out again.
    if (clone)
        working = document->CreateClone();
    else
        working = const_cast<KelmarDoc::Document*>(document.Get())->Self();

    ZEPT::Notifications::Broadcaster& changed = working->GetChangedBroadcaster();
    ZEPT::Notifications::Broadcaster& messages = working->GetNotificationBroadcaster();
    changed.Lock(kSourceFile, 113);
    messages.Lock(kSourceFile, 114);
    working->_LockDirtyState();
    const bool hierarchical = m_pIndexTermInserter->GetIndexHierarchicalFields();
    struct CleanUp
    {
        Indexer* indexer;
        KelmarDoc::Document& document;
        ZEPT::Notifications::Broadcaster& changed;
        ZEPT::Notifications::Broadcaster& messages;
        bool hierarchical;
        ~CleanUp()
        {
            // Runs after success and error alike, and after the transaction and the update scope
            // have ended, since it is declared before them. The hierarchical fields go while the
            // dirty state and both broadcasters are still locked, so their removal is covered as
            // their creation was.
            indexer->m_BrokenReferences.clear();
            if (hierarchical && !document.GetRootBlock().IsNull()) {
                Faulter::ExceptionInfoPtr error;
                Faulter::SafeExecuteCall([&] { document.GetRootBlock()->RemoveHierarchicalFields(true); },
                                         error);
            }
            document._UnlockDirtyState();
            messages.CancelAndUnLock();
            changed.CancelAndUnLock();
        }
    } cleanUp{this, *working, changed, messages, false};
    if (hierarchical && !working->GetRootBlock().IsNull()) {
        // Set before the fields are created, so that those made before a failure halfway are
        // removed as well.
        cleanUp.hierarchical = true;
        working->GetRootBlock()->CreateHierarchicalFields(true);
    }

    m_BrokenReferences.clear();
    if (!m_pIndexTermInserter->isCandidateBuilding())
        ResolveReferences(document, working);

    // Declared outside the transaction, so that it ends only after the commit or the rollback.
    const UpdateScope update(GetIndex());
    InTransaction(GetIndex(), [&] {
        try {
            working->GetIndexTerms(KelmarDoc::IIndexTermInserterPtr(m_pIndexTermInserter));
        } catch (...) {
            // The document model leaves the bracket it opened when the walk fails.
            CloseProcessing();
            throw;
        }
        // Without a broken reference there is no "keymiss" term, and no section to find.
        if (!m_BrokenReferences.empty()) {
            // Still inside the transaction: the "keymiss" terms are committed or rolled back
            // together with the document's other terms.
            const Holdwell::AutoPtrC<KelmarDef::IndexSection> section = KeyMissSection(working);
            if (!section.IsNull())
                AddKeyMissTerms(working, section);
            m_BrokenReferences.clear();
        }
    });
    // Not reached when the work throws, so a failed document adds nothing to the totals.
    AddCounts(m_pIndexTermInserter->GetDocPointerCount(), m_pIndexTermInserter->GetTermCount());
}

void Indexer::ResolveReferences(const DocumentPtrC& document, const Holdwell::AutoPtr<KelmarDoc::Document>& working)
{
    // The session and its services come from the document passed in, the blocks to resolve from
    // the working one. Without a persistent document, a session or a reference service the
    // references stay as they are, and the document is indexed all the same.
    const KelmarDoc::PersistentDocument* const persistent =
        document.IsNull() ? nullptr : document->AsPersistentDocument();
    if (!persistent)
        return;
    const Holdwell::AutoPtrC<KelmarDoc::Session> session = persistent->GetSession();
    if (session.IsNull())
        return;
    const Holdwell::CoPtr<vosk::IServiceEnvironment> services = session->GetServices();
    if (services.IsNull() || services->FindService<KelmarDoc::IDocumentReferenceService>().IsNull())
        return;
    // Done for the first document only: saving the state again later would record the caching
    // switched on here, and the destructor would then leave it on. The member is assigned last, so
    // that a failed switch leaves nothing to restore.
    if (m_pReferenceService.IsNull()) {
        const auto service = services->GetService<KelmarDoc::IDocumentReferenceService>();
        m_bSavedCachingEnabled = service->GetCachingEnabled();
        service->SetCachingEnabled(true);
        m_pReferenceService = service;
    }
    // Broken references are collected only where the working document's set has the
    // "keymiss" section.
    KelmarDoc::OnBrokenReference onBroken;
    Holdwell::AutoPtrC<KelmarDef::IndexSection> setSection;
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> set = working->GetDefinitionSet();
    if (!set.IsNull() && set->FindIndexSection(kKeyMissSectionID, setSection))
        onBroken.Bind<Indexer, &Indexer::BrokenReference>(this);
    if (!working->GetRootBlock().IsNull())
        m_pReferenceService->RealizeBlockReferences(working->GetRootBlock(), true, onBroken);
}

void Indexer::AddKeyMissTerms(const Holdwell::AutoPtr<KelmarDoc::Document>& working,
                              const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section)
{
    for (const FieldPtrC& field : m_BrokenReferences) {
        KelmarDoc::IIndexTermSourcePtr holder;
        KelmarDoc::IndexTermSource* source = KelmarDoc::IndexTermSource::Create(holder);
        source->SetIndexSection(section);
        // The tag, a space and the plain value: a field with the tag "ref" and the value "A 12"
        // gives the term "ref A 12".
        source->SetTermValue(field->GetTagID() + String(u" ") + field->GetPlainValue());
        source->SetDocument(DocumentPtrC(working));
        source->SetBlock(field->GetBlock());
        source->SetField(field);
        source->SetTermAdjacency(0);
        source->SetKind(KelmarDoc::itkManual);
        m_pIndexTermInserter->Add(Holdwell::CoPtrC<IUnknown>(holder));
    }
}

void Indexer::BrokenReference(FieldPtrC field, DocumentPtrC document)
{
    Document_GotBrokenReference(document, field);
}

void Indexer::Document_GotBrokenReference(DocumentPtrC document, FieldPtrC field)
{
    if (document.IsNull())
        Faulter::ThrowAssertException("!pDoc.IsEmpty()", kSourceFile, 250);
    // Stricter than the test in ResolveReferences, which looks at the definition set alone: a
    // field is kept only if the index takes the section too.
    if (!KeyMissSection(document).IsNull())
        m_BrokenReferences.push_back(field);
}

void Indexer::IndexField(FieldPtrC field, KelmarDoc::Field::GetIndexTermModeEnum mode, std::int32_t offset)
{
    ConfigureTermInserter();
    const UpdateScope update(GetIndex());
    InTransaction(GetIndex(), [&] {
        // The document walk opens this bracket itself; for a single field it is opened and closed
        // here. Both calls stand outside the try, so an error of their own goes straight to the
        // rollback without CloseProcessing.
        m_pIndexTermInserter->BeginProcessing(field->GetDocument());
        try {
            field->GetAutomaticIndexTerms(KelmarDoc::IIndexTermInserterPtr(m_pIndexTermInserter), mode,
                                          offset);
        } catch (...) {
            CloseProcessing();
            throw;
        }
        m_pIndexTermInserter->EndProcessing();
    });
    AddCounts(m_pIndexTermInserter->GetDocPointerCount(), m_pIndexTermInserter->GetTermCount());
}

void Indexer::CloseProcessing()
{
    // The walk may have failed before the bracket was opened or after it was closed; then there is
    // nothing to end.
    if (!m_pIndexTermInserter->IsProcessing())
        return;
    // The error that ended the walk wins over one of closing the bracket.
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall([&] { m_pIndexTermInserter->EndProcessing(); }, error);
}

void Indexer::IndexTermInserter_DocPointerProgress(IndexTermInserter*, std::int32_t count)
{
    // The inserter reports its own count, to which the total of the work done before is added:
    // with a total of 500 and a count of 20, handlers are told 520.
    OnDocPointerProgress(this, GetDocPointerCount() + count);
}

void Indexer::IndexTermInserter_TermProgress(IndexTermInserter*, std::int32_t count)
{
    DoTermProgress(count);
}

void Indexer::DoTermProgress(std::int32_t count)
{
    OnTermProgress(this, GetTermCount() + count);
}

} // namespace KelmarIdxStream
