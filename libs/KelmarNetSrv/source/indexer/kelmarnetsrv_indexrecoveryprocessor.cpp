/*
 * Brings indexes up to date with the documents changed since their time stamps. For each live
 * index, RecoverIndex clears away a build that was left half done, counts the documents to index,
 * and feeds them through an indexer whose callbacks log progress, pulse the transaction, estimate
 * the time left and ask the server whether to stop. An empty index is built in full under a lock
 * file, by external sort where its definition allows it; others are updated in place. The recovery
 * state that outside callers can query is guarded by m_Mutex, so it can be read while a recovery
 * runs.
 */
#include <kelmarnetsrv_indexrecoveryprocessor.h>

#include <KelmarNetSrv_IndexServiceInterfaces.h>
#include <KelmarNetSrv_ServerSessionInterfaces.h>
#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_serversession.h>

#include "requests/kelmarnetsrv_resources.h"

#include <kelmardoc_documentqueries.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_indexservice.h>
#include <kelmardoc_interfaces.h>
#include <kelmardoc_session.h>

#include <Askwell_Filter.h>
#include <Askwell_QueryParam.h>
#include <Faulter_Errors.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_IndexDef.h>
#include <KelmarIdxStream_ExtFileTermStorage.h>
#include <KelmarIdxStream_Index.h>
#include <KelmarIdxStream_IndexFiles.h>
#include <KelmarIdxStream_IndexTermInserter.h>
#include <KelmarIdxStream_IndexTermStorage.h>
#include <KelmarIdxStream_Indexer.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Pathwise_Files.h>
#include <Pathwise_Paths.h>
#include <Tablora_ConnectionPool.h>
#include <vosk_Updatable.h>

#include <cstdio>
#include <cstring>

namespace KelmarNetSrv {

// Written into the lock file; the code here tests only that the file exists and does not read the
// text back.
const char kIndexFileLockText[] = "External sorting algorithm is used so index is in inconsistent state";

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_indexrecoveryprocessor";
using String = Textura::StringT<char16_t>;
using IndexPtr = Holdwell::CoPtr<KelmarIdxStream::Index>;

String Text(unsigned id, const char* name)
{
    return Private::LoadStringW(id, name);
}
// Passes both the number of a string resource and its name, made from the one identifier, so the
// two cannot drift apart.
#define KELMAR_TEXT(id) Text(Private::id, #id)

// The lock file shares the base name of the index files. Finding it at the start of a recovery
// means that a full build was begun and not finished.
String LockFileName(const KelmarIdxStream::Index& index)
{
    return Pathwise::CombineFileNameExt(index.GetIndexBaseFileName(), String(u"IndexFileLock"));
}

// Whether the definition or one of its sections splits values at a delimiter: the
// external-sort storage keeps every term top-level, so such indexes are rebuilt
// through the ordinary storage.
bool HasHierarchicalDelimiter(const Holdwell::AutoPtrC<KelmarDef::IndexDef>& indexDef)
{
    // A missing definition counts as having no delimiter, so such an index may use the external
    // sort.
    if (indexDef.IsNull())
        return false;
    if (!indexDef->GetHierarchicalDescriptorDelimiter().IsEmpty())
        return true;
    for (auto sections = indexDef->GetIndexSectionsIterator(); !sections.AtEnd(); sections.Next())
        if (!sections.c_At()->GetHierarchicalDescriptorDelimiter(true).IsEmpty())
            return true;
    return false;
}

// Both the count and the selection use this filter, so the total and the documents indexed follow
// the same rule: changed after the stamp and not in lock state lsNoReadWrite. A document whose
// CHDATE equals the stamp is left out.
Holdwell::CoPtrC<Askwell::IFilter> ChangedFilter(const Chronel::DateTime& stamp)
{
    return Holdwell::CoPtrC<Askwell::IFilter>(
        Holdwell::CoPtr<Askwell::IFilter>(new Holdwell::UnknownImplT<Askwell::ParametrizedFilter>(
            String(u"CHDATE>? AND LOCKSTATE<>?"), Askwell::QueryParam(u"CHDATE", Askwell::QueryValue(stamp)),
            Askwell::QueryParam(u"LOCKSTATE",
                                Askwell::QueryValue(static_cast<int>(KelmarDoc::lsNoReadWrite))))));
}

class IndexRecoveryProcessor : public Holdwell::UnknownImplBase, public IIndexRecoveryProcessor
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    explicit IndexRecoveryProcessor(vosk::IServiceEnvironment* environment) : m_pEnv(environment) {}

    bool GetRecoveringIndexes() const override
    {
        const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
        return m_nRecoveryCount > 0;
    }
    Chronel::TimeSpan GetIndexRecoveryTimeLeft() const override
    {
        // This is the last estimate stored by a progress callback, not a value that counts down
        // between documents.
        const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
        return m_TimeLeft;
    }
    void RecoverIndexes() override;
    void RecoverIndex(const Holdwell::CoPtrC<KelmarIdx::IIndexProxy>& proxy) override;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IIndexRecoveryProcessor>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    // Marks a recovery as running for as long as it lives. RecoverIndexes and RecoverIndex each
    // hold one, so the count goes 1, 2, 1 for each index in a batch and GetRecoveringIndexes stays
    // true in between.
    struct Count
    {
        IndexRecoveryProcessor* processor;
        explicit Count(IndexRecoveryProcessor* p) : processor(p)
        {
            const Loomtrace::DbgThreadMutexLock lock(&p->m_Mutex, kFile, __LINE__);
            ++p->m_nRecoveryCount;
        }
        ~Count()
        {
            const Loomtrace::DbgThreadMutexLock lock(&processor->m_Mutex, kFile, __LINE__);
            --processor->m_nRecoveryCount;
        }
    };

    Holdwell::CoPtr<Server> Server_() const { return m_pEnv->GetService<IServerSession>()->GetServer(); }
    Holdwell::CoPtr<IServerIndexService> Service_() const
    {
        return m_pEnv->GetService<IServerIndexService>();
    }
    Holdwell::AutoPtr<KelmarDoc::DocumentService> Documents_() const
    {
        return m_pEnv->GetService<KelmarDoc::ISession>()->GetSession()->GetDocumentService();
    }
    void WriteLog(const String& text) const { m_pEnv->GetService<IServerLog>()->WriteToServerLog(text); }
    int CountDocumentsToIndex(const IndexPtr& index);
    void DeleteIncompleteIndex(const IndexPtr& index);
    void IndexDocuments(KelmarIdxStream::IndexDocumentInserter& inserter, const IndexPtr& index,
                        const Holdwell::RefPtr<KelmarIdxStream::Transaction>& transaction,
                        const KelmarIdxStream::IndexTermStoragePtr& storage, bool external);

    void OnDocumentIndexed(KelmarIdxStream::IndexDocumentInserter*, KelmarDoc::PersistentDocumentPtr document,
                           std::int32_t);
    void OnTermProgress(KelmarIdxStream::IndexerBase*, std::int32_t count);
    void OnDocumentError(KelmarIdxStream::IndexDocumentInserter*, KelmarDoc::PersistentDocumentPtr,
                         const String& message)
    {
        WriteLog(KELMAR_TEXT(IDS_ERROR_LOG) + message);
    }
    void OnSelectError(KelmarDoc::DocumentService*, const String& message)
    {
        WriteLog(KELMAR_TEXT(IDS_ERROR_LOG) + message);
    }
    void OnWarning(KelmarIdxStream::IndexDocumentInserter*, const String& message)
    {
        WriteLog(KELMAR_TEXT(IDS_WARNING_LOG) + message);
    }
    void OnQueryTerminate(const KelmarDoc::DocumentInserter*, bool& terminate)
    {
        // On a stop the index time stamps are locked as well; the next RecoverIndexes unlocks them
        // before it starts on the indexes.
        terminate = Server_()->DoQueryTerminateIndexRecoveryStatus();
        if (terminate)
            Service_()->SetLockAllIndexTimeStamps(true);
    }
    void OnExternalProgress(const String& message, int step, bool& terminate);

    vosk::IServiceEnvironment* const m_pEnv;
    mutable Holdwell::ThreadMutex m_Mutex;
    int m_nRecoveryCount = 0;
    KelmarIdxStream::Indexer* m_pIndexer = nullptr;
    Chronel::DateTime m_StartTime;
    Chronel::TimeSpan m_TimeLeft;
    // Set only while a build that may be pulsed is running. It stays null during an external-sort
    // build, and the callbacks take null to mean that they must not pulse.
    Holdwell::RefPtr<KelmarIdxStream::Transaction> m_pTransaction;
    int m_nDocumentsToIndex = 0;
    int m_nDocumentsIndexed = 0;
    int m_nDocumentsSincePulse = 0;
    // The indexer reports a running total, so the last one is kept to work out how many terms are
    // new.
    int m_nLastTermCount = 0;
    int m_nTermsSincePulse = 0;
    bool m_bTerminated = false;
    bool m_bFullRebuild = false;
    int m_nExternalSteps = 0;
    Chronel::DateTime m_ExternalStartTime;
    String m_LastProgressMessage;
    // The text of each indexed document's line, loaded once per recovery.
    String m_IndexedFormat;
};

void IndexRecoveryProcessor::RecoverIndexes()
{
    // Declared before count, so it is destroyed after it: by the time the server is told, this
    // recovery no longer counts as running. The call is wrapped because an exception leaving the
    // destructor would end the program.
    struct AfterRecovery
    {
        IndexRecoveryProcessor* processor;
        ~AfterRecovery()
        {
            Faulter::ExceptionInfoPtr ignored;
            Faulter::SafeExecuteCall([this] { processor->Server_()->DoAfterRecoveringIndexes(); }, ignored);
        }
    } after{this};
    const Count count(this);
    const Holdwell::CoPtr<IServerIndexService> service = Service_();
    IServerIndexService::IndexProxies live;
    {
        // The connection is held for discovery only; RecoverIndex reserves its own for each index.
        const Tablora::ReserveConnectionForThread reservation(
            m_pEnv->GetService<Tablora::IConnectionProvider>());
        service->DiscoverLiveRemoteIndexes(live);
    }
    service->SetLockAllIndexTimeStamps(false);
    // The server is asked before each index, so a stop requested between two indexes starts no
    // more work.
    for (int i = 0; i < live.Count(); ++i)
        if (!Server_()->DoQueryTerminateIndexRecoveryStatus())
            RecoverIndex(Holdwell::CoPtrC<KelmarIdx::IIndexProxy>(live[i]));
}

void IndexRecoveryProcessor::RecoverIndex(const Holdwell::CoPtrC<KelmarIdx::IIndexProxy>& proxy)
{
    const Count count(this);
    const Tablora::ReserveConnectionForThread reservation(m_pEnv->GetService<Tablora::IConnectionProvider>());
    const Holdwell::CoPtr<IServerIndexService> service = Service_();
    const Holdwell::CoPtr<Server> server = Server_();
    IndexPtr index(service->SafeOpenRemoteIndex(proxy));
    // A lock file here means that an earlier full build ended early. The index is deleted and
    // opened afresh before counting, because the count reads time stamps from it and the choice of
    // a full build depends on IsEmpty.
    if (Pathwise::FileExists(LockFileName(*index))) {
        DeleteIncompleteIndex(index);
        index = IndexPtr(service->SafeOpenRemoteIndex(proxy));
    }
    const int toIndex = CountDocumentsToIndex(index);
    // Leaves early, so with nothing to index no update is begun and no lock file is written.
    if (toIndex == 0) {
        WriteLog(KELMAR_TEXT(IDS_NOTHING_TO_INDEX));
        return;
    }
    m_IndexedFormat = KELMAR_TEXT(IDS_INDEX_DOC_SUCCESSFULLY);
    const bool full = index->IsEmpty();
    WriteLog(full ? KELMAR_TEXT(IDS_INDEX_ALL) : KELMAR_TEXT(IDS_INDEX_UPDATED_AND_NEW));
    {
        // Starts the progress figures from zero, since one processor handles one index after
        // another.
        const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
        m_bFullRebuild = full;
        m_bTerminated = false;
        m_nDocumentsIndexed = 0;
        m_nDocumentsSincePulse = 0;
        m_nTermsSincePulse = 0;
        m_nLastTermCount = 0;
        m_StartTime.GetCurrentDateTime();
        m_nDocumentsToIndex = toIndex;
    }
    Holdwell::RefDataPtr<KelmarDoc::WordSet> positive, stop;
    Holdwell::AutoPtr<KelmarIdx::SynonymSet> synonyms;
    // Copied once, so that loading the lists here and handing them to the indexer further down go
    // by the same answer even if the setting changes.
    const bool wordLists = server->m_bUseWordLists;
    if (wordLists) {
        const Holdwell::CoPtr<KelmarDoc::IIndexService> lists =
            m_pEnv->GetService<KelmarDoc::IIndexService>();
        positive = Holdwell::RefDataPtr<KelmarDoc::WordSet>(new KelmarDoc::WordSet);
        lists->LoadDefaultPositiveWords(*positive);
        stop = Holdwell::RefDataPtr<KelmarDoc::WordSet>(new KelmarDoc::WordSet);
        lists->LoadDefaultStopWords(*stop);
        synonyms = Holdwell::AutoPtr<KelmarIdx::SynonymSet>(new KelmarIdx::SynonymSet(true));
        lists->LoadDefaultSynonymSet(synonyms);
    }

    const Holdwell::CoPtr<vosk::IUpdatable> updatable(index);
    updatable->BeginUpdate();
    Faulter::ExceptionInfoPtr failure;
    int skipped = 0;
    int indexed = 0;
    // Taken now because DeleteIncompleteIndex may have closed the index by the time the name is
    // used again at the end.
    const String lockFile = LockFileName(*index);
    {
        // Destroyed last in this block, so EndUpdate runs after the indexer, inserter and
        // transaction handles are gone, and also when something in between throws.
        struct EndUpdate
        {
            const Holdwell::CoPtr<vosk::IUpdatable>& updatable;
            ~EndUpdate() { updatable->EndUpdate(); }
        } endUpdate{updatable};
        const TempLockIndexing indexing(m_pEnv->GetService<IIndexerThreadService>());

        // A rebuild of an index whose values split at a delimiter goes through the
        // ordinary storage: the external sort keeps every term top-level.
        const bool external = full && !HasHierarchicalDelimiter(index->GetIndexDef());
        KelmarIdxStream::IndexTermStoragePtr storage;
        if (full) {
            // The lock file is written before any term goes in, so a build cut off later is
            // recognised at the next recovery. An update of an index that already has content
            // writes none, and what it has done is kept when it is stopped.
            std::FILE* file = std::fopen(Textura::StringT<char>(lockFile).c_str(), "wb");
            if (!file)
                Faulter::CheckSysError(errno);
            std::fwrite(kIndexFileLockText, 1, std::strlen(kIndexFileLockText), file);
            std::fclose(file);
            storage = external ? KelmarIdxStream::CreateExtFileTermStorage()
                               : KelmarIdxStream::CreateIndexTermStorage();
            WriteLog(KELMAR_TEXT(IDS_INDEXING_USING_EXTERNAL));
        } else {
            storage = KelmarIdxStream::CreateIndexTermStorage();
            WriteLog(KELMAR_TEXT(IDS_INDEX_DOCS));
        }
        const Holdwell::CoPtr<KelmarIdxStream::IndexTermInserter> terms =
            KelmarIdxStream::IndexTermInserter::Create(index, storage);
        terms->SetIndexHierarchicalFields(service->GetIndexHierarchicalFields());
        const Holdwell::AutoPtr<KelmarIdxStream::Indexer> indexer(
            new Holdwell::AutoObject<KelmarIdxStream::Indexer>(terms));
        {
            const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
            m_pIndexer = indexer.Get();
        }
        indexer->OnTermProgress.Bind<IndexRecoveryProcessor, &IndexRecoveryProcessor::OnTermProgress>(this);
        indexer->SetIndex(index);
        if (wordLists) {
            if (positive.IsNull())
                Faulter::ThrowAssertException("!pPositiveWords.IsEmpty()", kFile, __LINE__);
            if (stop.IsNull())
                Faulter::ThrowAssertException("!pStopWords.IsEmpty()", kFile, __LINE__);
            if (synonyms.IsNull())
                Faulter::ThrowAssertException("!pSynonymSet.IsEmpty()", kFile, __LINE__);
            indexer->SetPositiveWords(positive);
            indexer->SetStopWords(stop);
            indexer->SetSynonyms(KelmarIdx::SynonymSetPtrC(synonyms));
        }
        const Holdwell::AutoPtr<KelmarIdxStream::IndexDocumentInserter> held(
            new Holdwell::AutoObject<KelmarIdxStream::IndexDocumentInserter>(
                KelmarIdxStream::IndexerPtr(indexer), false));
        KelmarIdxStream::IndexDocumentInserter& inserter = *held;
        inserter.OnAddError.Bind<IndexRecoveryProcessor, &IndexRecoveryProcessor::OnDocumentError>(this);
        inserter.OnDocumentAdded.Bind<IndexRecoveryProcessor, &IndexRecoveryProcessor::OnDocumentIndexed>(
            this);
        inserter.OnQueryTerminateStatus
            .Bind<IndexRecoveryProcessor, &IndexRecoveryProcessor::OnQueryTerminate>(this);
        inserter.OnInsertWarning.Bind<IndexRecoveryProcessor, &IndexRecoveryProcessor::OnWarning>(this);
        // The external-sort storage leaves the index inconsistent until it has built
        // it: that transaction is committed once, at the end, and never pulsed.
        const Holdwell::RefPtr<KelmarIdxStream::Transaction> transaction(
            new KelmarIdxStream::Transaction(index));
        if (!external) {
            const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
            m_pTransaction = transaction;
        }
        // Declared after the transaction and the indexer, so the members are cleared while both
        // are still held here. m_pIndexer is a plain pointer and would otherwise outlive its
        // object.
        struct Clear
        {
            IndexRecoveryProcessor* processor;
            ~Clear()
            {
                {
                    const Loomtrace::DbgThreadMutexLock lock(&processor->m_Mutex, kFile, __LINE__);
                    processor->m_pTransaction = nullptr;
                }
                const Loomtrace::DbgThreadMutexLock lock(&processor->m_Mutex, kFile, __LINE__);
                processor->m_pIndexer = nullptr;
            }
        } clear{this};
        // An exception is kept in failure and thrown on only after this block has been left, when
        // the update has been ended and the members cleared.
        Faulter::SafeExecuteCall([&] { IndexDocuments(inserter, index, transaction, storage, external); },
                                 failure);
        if (failure.IsNull()) {
            skipped = indexer->GetSkippedDocumentsCount();
            indexed = indexer->GetIndexedDocumentsCount();
        }
    }
    // Thrown before the lock file is deleted, so after a failed full build the file stays and the
    // next recovery starts the build again.
    if (!failure.IsNull())
        Faulter::ThrowInformativeException(failure);

    bool terminated = false;
    Chronel::DateTime start;
    {
        const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
        terminated = m_bTerminated;
        start = m_StartTime;
    }
    if (!terminated) {
        const Chronel::TimeSpan took = Chronel::DateTime::Now() - start;
        WriteLog(String::_Format(KELMAR_TEXT(IDS_INDEX_BUILD_SUCCESSFULLY).c_str(), proxy->GetID(),
                                 proxy->GetDescription(), took.ToStringW(0x400)));
    } else {
        WriteLog(KELMAR_TEXT(IDS_INDEX_TERMINATED));
    }
    if (skipped > 0)
        WriteLog(String::_Format(KELMAR_TEXT(IDS_SKIPPED_DOCS).c_str(), skipped));
    // The count is not logged for a stopped full build, whose index is deleted just below; a
    // stopped update keeps its index, and its count is logged.
    if (!(full && terminated))
        WriteLog(String::_Format(KELMAR_TEXT(IDS_INDEXED_DOCS).c_str(), indexed));
    if (full && terminated)
        DeleteIncompleteIndex(index);
    // The full build is complete, so the lock goes. After a stopped one DeleteIncompleteIndex has
    // already removed the file and the test fails.
    if (full && Pathwise::FileExists(lockFile)) {
        Faulter::ExceptionInfoPtr ignored;
        Pathwise::DeleteFileA(lockFile, ignored);
    }
}

int IndexRecoveryProcessor::CountDocumentsToIndex(const IndexPtr& index)
{
    WriteLog(KELMAR_TEXT(IDS_CALCULATING_DOC_NUMBER));
    const Holdwell::AutoPtr<KelmarDoc::DocumentService> documents = Documents_();
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions =
        m_pEnv->GetService<KelmarDef::IDefinitionSet>();
    int total = 0;
    for (auto defs = definitions->GetDocumentDefsIterator(); !defs.AtEnd(); defs.Next()) {
        const Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef(defs.c_At());
        // The time stamp is kept per document definition, so each gets its own filter and the
        // results are added up: definitions with 120 and 30 changed documents give 150.
        total += documents->GetDocumentCount(
            documentDef, ChangedFilter(index->GetTimeStamp(documentDef->GetID())), KelmarDoc::arAny);
    }
    return total;
}

void IndexRecoveryProcessor::IndexDocuments(KelmarIdxStream::IndexDocumentInserter& inserter,
                                            const IndexPtr& index,
                                            const Holdwell::RefPtr<KelmarIdxStream::Transaction>& transaction,
                                            const KelmarIdxStream::IndexTermStoragePtr& storage,
                                            bool external)
{
    bool full = false;
    {
        const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
        full = m_bFullRebuild;
    }
    const Holdwell::AutoPtr<KelmarDoc::DocumentService> documents = Documents_();
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions =
        m_pEnv->GetService<KelmarDef::IDefinitionSet>();
    KelmarDoc::DocumentService::OnError onError;
    onError.Bind<IndexRecoveryProcessor, &IndexRecoveryProcessor::OnSelectError>(this);
    bool terminated = false;
    for (auto defs = definitions->GetDocumentDefsIterator(); !defs.AtEnd(); defs.Next()) {
        const Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef(defs.c_At());
        KelmarDoc::DocumentSelectQuery query(
            documentDef, ChangedFilter(index->GetTimeStamp(documentDef->GetID())), String(u"CHDATE"),
            KelmarDoc::arAny, KelmarDoc::dacConsiderLockState);
        query.SetAllowAddToPool(false);
        documents->SelectDocuments(inserter, query, onError);
        // An ordinary build is pulsed after each definition, in addition to the pulses from
        // OnDocumentIndexed.
        if (!external)
            transaction->Pulse();
        // A stop leaves the loop, not the method: Commit at the end still runs, so an update keeps
        // the documents indexed so far.
        if (inserter.TerminateRequested()) {
            const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
            m_bTerminated = terminated = true;
            break;
        }
    }
    // Selecting the documents has only fed terms to the storage; BuildIndex makes the index from
    // them. After a stop this phase is skipped, as RecoverIndex deletes the index anyway.
    if (full && external && !terminated) {
        WriteLog(KELMAR_TEXT(IDS_START_EXT_PHASE));
        const Holdwell::CoPtr<KelmarIdxStream::IExtFileTermStorage> sort(storage);
        {
            const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
            m_nTermsSincePulse = 0;
            m_nLastTermCount = 0;
            // The second phase has its own clock and step total, because its time left is reckoned
            // in sort steps, not documents.
            m_ExternalStartTime.GetCurrentDateTime();
            m_LastProgressMessage = String();
            m_nExternalSteps = sort->GetProgressTotal();
        }
        KelmarIdxStream::ExtFileProgressCallback progress;
        progress.Bind<IndexRecoveryProcessor, &IndexRecoveryProcessor::OnExternalProgress>(this);
        sort->SetProgressCallback(progress);
        sort->BuildIndex();
        // An aborted sort sets the same flag as a stop between documents, so RecoverIndex deletes
        // the index.
        if (sort->IsAborted()) {
            const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
            m_bTerminated = true;
        } else {
            WriteLog(KELMAR_TEXT(IDS_FINISH_EXT_PHASE));
        }
    }
    transaction->Commit();
}

void IndexRecoveryProcessor::OnDocumentIndexed(KelmarIdxStream::IndexDocumentInserter*,
                                               KelmarDoc::PersistentDocumentPtr document, std::int32_t)
{
    Holdwell::RefPtr<KelmarIdxStream::Transaction> transaction;
    int sincePulse = 0, terms = 0, indexed = 0, toIndex = 0;
    Chronel::DateTime start;
    {
        // The figures are copied out and the mutex released, so that neither Pulse nor the log is
        // called with it held.
        const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
        transaction = m_pTransaction;
        sincePulse = m_nDocumentsSincePulse;
        terms = m_nTermsSincePulse;
        indexed = m_nDocumentsIndexed;
        toIndex = m_nDocumentsToIndex;
        start = m_StartTime;
    }
    if (transaction) {
        // The test comes before this document is counted: documents 1 to 100 raise the count to
        // 100, then document 101 pulses and leaves it at 1. Many terms can bring the pulse
        // forward, for instance 10000 terms after 30 documents.
        if (sincePulse >= 100 || terms >= 10000) {
            transaction->Pulse();
            sincePulse = 0;
            terms = 0;
        }
        ++sincePulse;
    }
    Chronel::TimeSpan left;
    const Chronel::TimeSpan since = Chronel::DateTime::Now() - start;
    // The average time per document so far is applied to those remaining: 50 of 200 done in 10
    // seconds gives 10 * (200 / 50 - 1) = 30 seconds left. The figure in indexed does not yet
    // include this document. In the first two seconds, or with none done, left keeps its initial
    // value, which also avoids a division by zero.
    if (indexed > 0 && since.GetAsSeconds() > 2.0)
        left.SetAsSeconds(since.GetAsSeconds() * (static_cast<double>(toIndex) / indexed - 1.0));
    {
        const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
        if (transaction) {
            m_nDocumentsSincePulse = sincePulse;
            m_nTermsSincePulse = terms;
        }
        ++m_nDocumentsIndexed;
        m_TimeLeft = left;
    }
    WriteLog(String::_Format(m_IndexedFormat.c_str(), document->GetKey().GetText().SQuote()));
}

void IndexRecoveryProcessor::OnTermProgress(KelmarIdxStream::IndexerBase*, std::int32_t count)
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    // Adds only the growth: totals of 300 and then 450 add 300 and then 150. The last total is
    // stored without a transaction too, so the next difference starts from the right place.
    if (m_pTransaction)
        m_nTermsSincePulse += count - m_nLastTermCount;
    m_nLastTermCount = count;
}

void IndexRecoveryProcessor::OnExternalProgress(const String& message, int step, bool& terminate)
{
    Holdwell::RefPtr<KelmarIdxStream::Transaction> transaction;
    bool write = false;
    Chronel::DateTime start;
    int steps = 0;
    {
        const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
        transaction = m_pTransaction;
        // A message that repeats from step to step is logged once, when it first differs from the
        // one before.
        if (!(message == m_LastProgressMessage)) {
            m_LastProgressMessage = message;
            write = true;
        }
        start = m_ExternalStartTime;
        steps = m_nExternalSteps;
    }
    if (transaction)
        transaction->Pulse();
    terminate = Server_()->DoQueryTerminateIndexRecoveryStatus();
    if (write)
        WriteLog(message);
    Chronel::TimeSpan left;
    const Chronel::TimeSpan since = Chronel::DateTime::Now() - start;
    // The same estimate as for documents, in steps: 8 of 40 done in 20 seconds gives 20 * (40 / 8
    // - 1) = 80 seconds left. Step 0 is excluded because it would divide by zero.
    if (step >= 1 && since.GetAsSeconds() > 2.0)
        left.SetAsSeconds(since.GetAsSeconds() * (static_cast<double>(steps) / step - 1.0));
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    m_TimeLeft = left;
}

void IndexRecoveryProcessor::DeleteIncompleteIndex(const IndexPtr& index)
{
    // Both names come from the index, so they are taken before Close.
    const String base = index->GetIndexBaseFileName();
    const String lockFile = LockFileName(*index);
    index->Close();
    // The lock file goes last. If deleting the index files throws, it is still there and the next
    // recovery tries again.
    KelmarIdxStream::DeleteIndexFiles(base);
    if (Pathwise::FileExists(lockFile))
        Pathwise::DeleteFileA(lockFile);
    WriteLog(KELMAR_TEXT(IDS_DELETE_INCOMPLETE_INDEX));
}

} // namespace

Holdwell::CoPtr<IIndexRecoveryProcessor> CreateIndexRecoveryProcessor(vosk::IServiceEnvironment* environment)
{
    return Holdwell::CoPtr<IIndexRecoveryProcessor>(
        new Holdwell::UnknownImplT<IndexRecoveryProcessor>(environment));
}

} // namespace KelmarNetSrv
