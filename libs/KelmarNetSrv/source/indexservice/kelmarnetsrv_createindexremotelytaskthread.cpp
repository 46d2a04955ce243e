/*
 * Builds an index for a remote client in the server's temporary folder and keeps its files until
 * the task is told to stop. DoExecute runs Build_, which works on a private copy of the task's
 * properties and puts file names and total size back once the index is closed; after that the
 * thread idles, so the files stay available for transfer. Progress callbacks feed counters under
 * the progress lock and pulse the open transaction from time to time. Properties, progress, the
 * finished flag and the list of live tasks have a lock each. DoAfterExecute takes the task off the
 * list and deletes the published files if termination was requested.
 */
#include <kelmarnetsrv_createindexremotelytaskthread.h>
#include <kelmarnetsrv_responses.h>

#include "documents/kelmarnetsrv_clientchecks.h"

#include <kelmardoc_documentqueries.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_indexservice.h>
#include <kelmardoc_keyrange.h>
#include <kelmardoc_localindex.h>
#include <kelmardoc_session.h>

#include <Askwell_Filter.h>
#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarIdxStream_ExtFileTermStorage.h>
#include <KelmarIdxStream_IndexFiles.h>
#include <KelmarIdxStream_IndexTermInserter.h>
#include <KelmarIdx_IndexProxies.h>
#include <Pathwise_Files.h>
#include <Pathwise_Folders.h>
#include <Pathwise_Paths.h>
#include <Tablora_ConnectionPool.h>
#include <Textura_Resources.h>
#include <Vexbind_COMID.h>
#include <vosk_Updatable.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace KelmarNetSrv {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_createindexremotelytaskthread";
constexpr const char* kFailureHead =
    "Kelmar-Server experienced the following error(s) while remote index creation:\r\n\r\n";
// Also the longest nap between two looks at the termination request, so a stop can take about half
// a second to be noticed.
constexpr auto kIdleStep = std::chrono::milliseconds(500);
// Whichever of the two limits is reached first makes OnDocumentAdded_ pulse the transaction;
// OnStorageProgress_ looks at the term limit alone.
constexpr std::int32_t kPulseDocuments = 100;
constexpr std::int32_t kPulseTerms = 5000;

using Lock = Holdwell::ThreadMutexLock;

// The creation tasks that have not ended, for the file transfer's check of a path.
std::mutex g_LiveLock;
std::vector<CreateIndexRemotelyTaskThread*> g_Live;

// Runs twice for a task that has executed, from DoAfterExecute and from the destructor. The second
// call finds nothing to erase and changes nothing.
void Forget(CreateIndexRemotelyTaskThread* task)
{
    const std::lock_guard<std::mutex> lock(g_LiveLock);
    g_Live.erase(std::remove(g_Live.begin(), g_Live.end(), task), g_Live.end());
}

} // namespace

CreateIndexRemotelyTaskThread::CreateIndexRemotelyTaskThread(
    NetClientTokenPtr token, Holdwell::CoPtr<KelmarIdx::IIndex> checkupIndex, const String& indexID,
    const String& indexDefID, bool checkupAllowedIndexSectionsOnly, bool checkupReliableDescriptorsOnly,
    bool indexHierarchicalFields, KeyRangeSets keyRangeSets, Holdwell::CoPtrC<Askwell::IFilter> filter,
    bool fastIndexing)
    : ClientTaskThread(token)
{
    m_Properties.checkupIndex = std::move(checkupIndex);
    m_Properties.indexID = indexID;
    m_Properties.indexDefID = indexDefID;
    m_Properties.checkupAllowedIndexSectionsOnly = checkupAllowedIndexSectionsOnly;
    m_Properties.checkupReliableDescriptorsOnly = checkupReliableDescriptorsOnly;
    m_Properties.indexHierarchicalFields = indexHierarchicalFields;
    m_Properties.keyRangeSets = std::move(keyRangeSets);
    m_Properties.filter = std::move(filter);
    m_Properties.fastIndexing = fastIndexing;
    // Registration comes last because another thread may read the task through ListsFileForClient
    // as soon as it is in the list.
    const std::lock_guard<std::mutex> lock(g_LiveLock);
    g_Live.push_back(this);
}

CreateIndexRemotelyTaskThread::~CreateIndexRemotelyTaskThread()
{
    // Covers a task that is destroyed without having reached DoAfterExecute; otherwise the list
    // would keep a dangling pointer.
    Forget(this);
}

// Holds the list lock for the whole walk, so a task being destroyed waits in Forget and the
// pointers stay valid. GetFileNames takes the task's thread mutex inside that lock, so code that
// holds a thread mutex must not take the list lock, or the two threads could block each other.
// Names are published at the end of a successful build; until then a task matches no path.
bool CreateIndexRemotelyTaskThread::ListsFileForClient(const NetClientToken& token, const String& fileName)
{
    const std::lock_guard<std::mutex> lock(g_LiveLock);
    for (CreateIndexRemotelyTaskThread* task : g_Live) {
        if (!(task->GetClientToken()->GetSessionID() == token.GetSessionID()))
            continue;
        const vosk::ArrayT<String> names = task->GetFileNames();
        for (int at = 0; at < names.Count(); ++at)
            if (names[at] == fileName)
                return true;
    }
    return false;
}

// True means that the build has ended, not that it succeeded: DoExecute sets the flag before it
// reports a failure.
bool CreateIndexRemotelyTaskThread::IsFinished()
{
    const Lock lock(&m_FinishedLock, kFile, __LINE__);
    return m_bFinished;
}

std::int64_t CreateIndexRemotelyTaskThread::GetAllFilesSize()
{
    const Lock lock(GetThreadMutex(), kFile, __LINE__);
    return m_Properties.allFilesSize;
}

vosk::ArrayT<CreateIndexRemotelyTaskThread::String> CreateIndexRemotelyTaskThread::GetFileNames()
{
    const Lock lock(GetThreadMutex(), kFile, __LINE__);
    return m_Properties.fileNames;
}

// Reads the three numbers under one lock so that they belong together. The text argument is left
// as the caller passed it.
void CreateIndexRemotelyTaskThread::GetProgress(std::int64_t& minimum, std::int64_t& maximum,
                                                std::int64_t& current, Textura::StringT<char16_t>&)
{
    const Lock lock(&m_ProgressLock, kFile, __LINE__);
    minimum = m_nMinimum;
    maximum = m_nMaximum;
    current = m_nCurrent;
}

HRESULT CreateIndexRemotelyTaskThread::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<CreateIndexRemotelyTaskThread>(iid, this, object))
        return S_OK;
    return ClientTaskThread::QueryInterface_(iid, object);
}

// A stop requested before the start returns at once and leaves the finished flag unset. Otherwise
// the build's exception is caught first, so that the flag is set on success and failure alike, and
// is then thrown again with a heading for the client.
void CreateIndexRemotelyTaskThread::DoExecute()
{
    if (TerminateRequested())
        return;
    Faulter::ExceptionInfoPtr failure;
    Faulter::SafeExecuteCall([this] { Build_(); }, failure);
    {
        const Lock lock(&m_FinishedLock, kFile, __LINE__);
        m_bFinished = true;
    }
    if (!failure.IsNull())
        Faulter::ThrowInformativeException(Faulter::ExceptionInfoPtr(
            new ServerErrorInfo(4, Textura::StringT<char>(kFailureHead) + Textura::GetMessage(failure),
                                Textura::StringT<char>())));
    // From here on the thread merely keeps the task and its files alive. Returning earlier would
    // lead to DoAfterExecute, which takes the task off the list, and the file check would no
    // longer find its names.
    SetPriority(Loomer::tpIdle);
    // The system's sleep: the wait is short and the task has nothing left to stop.
    while (!TerminateRequested())
        std::this_thread::sleep_for(kIdleStep);
}

void CreateIndexRemotelyTaskThread::Build_()
{
    // The generated identifier gives each task its own placement, so tasks running side by side do
    // not write to the same files.
    const String placement = Pathwise::CombineDirFileName(
        Pathwise::GetTempFolder(), String(u"RemoteIndex_") + Vexbind::COMID::Generate().GetString());
    // The build works on this copy without holding the thread mutex, so GetFileNames and
    // GetAllFilesSize are not blocked for the length of the build.
    Properties work;
    {
        const Lock lock(GetThreadMutex(), kFile, __LINE__);
        work = m_Properties;
    }
    const NetClientTokenPtr token = GetClientToken();
    vosk::IServiceEnvironment* const environment = token->GetServices();
    // A failure takes the placement's files with it, also those of a half-made index.
    KelmarIdxStream::IndexPtr index;
    Faulter::ExceptionInfoPtr failure;
    Faulter::SafeExecuteCall(
        [&] {
            const Holdwell::CoPtr<KelmarIdx::LocalIndexProxy> proxy =
                KelmarIdx::LocalIndexProxy::Create(placement, work.indexID, work.indexDefID, String());
            index =
                KelmarIdxStream::IndexPtr(environment->GetService<KelmarDoc::IIndexService>()->OpenLocalIndex(
                    Holdwell::CoPtrC<KelmarIdx::ILocalIndexProxy>(proxy), KelmarDoc::liomCreate));
            if (index.IsNull())
                Faulter::ThrowAssertException("!pIndex.IsEmpty()", kFile, __LINE__);
            const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions =
                environment->GetService<KelmarDef::IDefinitionSet>();
            // Lives until the lambda ends and so spans the counting, the document queries and the
            // commit.
            const Tablora::ReserveConnectionForThread reservation(
                environment->GetService<Tablora::IConnectionProvider>());
            const Holdwell::AutoPtr<KelmarDoc::DocumentService> documents =
                token->GetSession()->GetDocumentService();
            // Determined before any document is counted; the same right then goes into the count
            // and into every query.
            const KelmarDoc::AccessRight right =
                CheckClientAccessRight(NetClientTokenPtrC(token), KelmarDoc::arAny, u"CreateIndexRemotely");

            // Counts with the same ranges, filter and right as the queries below. The maximum is
            // two above the count: for 100 documents it is 102, the sort starts at position 101,
            // and 102 is set once the build has succeeded.
            std::int64_t count = 0;
            for (int set = 0; set < work.keyRangeSets.Count(); ++set)
                count += documents->GetDocumentCount(*work.keyRangeSets[set], work.filter, right);
            {
                const Lock lock(&m_ProgressLock, kFile, __LINE__);
                m_nMinimum = 0;
                m_nMaximum = count + 2;
                m_nCurrent = 0;
                m_nDocumentsSincePulse = 0;
                m_nLastTermCount = 0;
                m_nTermsSincePulse = 0;
            }
            // The names go into the private copy for now; clients see them when the copy is
            // written back at the end.
            index->GetIndexFileNames(
                vosk::InserterT_<const String&>(vosk::ArrayInserterT<String>(&work.fileNames)));

            // Terms pass from the document inserter through the indexer and the term inserter into
            // this storage, which BuildIndex works through after the last document.
            const KelmarIdxStream::IndexTermStoragePtr storage = KelmarIdxStream::CreateExtFileTermStorage();
            const Holdwell::CoPtr<KelmarIdxStream::IndexTermInserter> terms =
                KelmarIdxStream::IndexTermInserter::Create(index, storage);
            if (!work.checkupIndex.IsNull())
                terms->SetCheckupIndex(Holdwell::CoPtrC<KelmarIdx::IIndex>(work.checkupIndex));
            terms->SetCheckupAllowedIndexSectionsOnly(work.checkupAllowedIndexSectionsOnly);
            terms->SetCheckupReliableDescriptorsOnly(work.checkupReliableDescriptorsOnly);
            terms->SetIndexHierarchicalFields(work.indexHierarchicalFields);
            const Holdwell::AutoPtr<KelmarIdxStream::Indexer> indexer(
                new Holdwell::AutoObject<KelmarIdxStream::Indexer>(terms));
            indexer->OnTermProgress
                .Bind<CreateIndexRemotelyTaskThread, &CreateIndexRemotelyTaskThread::OnTermProgress_>(this);
            indexer->OnQueryIndexClone
                .Bind<CreateIndexRemotelyTaskThread, &CreateIndexRemotelyTaskThread::OnQueryIndexClone_>(
                    this);
            const Holdwell::AutoPtr<KelmarIdxStream::IndexDocumentInserter> inserter(
                new Holdwell::AutoObject<KelmarIdxStream::IndexDocumentInserter>(
                    KelmarIdxStream::IndexerPtr(indexer), work.fastIndexing));
            inserter->OnDocumentAdded
                .Bind<CreateIndexRemotelyTaskThread, &CreateIndexRemotelyTaskThread::OnDocumentAdded_>(this);
            indexer->SetIndex(index);
            index->SetKeyRangeSets(
                vosk::ArrayIteratorT<Holdwell::AutoPtrC<KelmarDoc::KeyRangeSet>>(&work.keyRangeSets));

            const Holdwell::CoPtr<vosk::IUpdatable> updatable(index);
            updatable->BeginUpdate();
            // Ends the update on every way out of the lambda, exceptions included. It is declared
            // before clearTransaction and therefore destroyed after it, so the task lets go of the
            // transaction before the update ends.
            struct EndUpdate
            {
                const Holdwell::CoPtr<vosk::IUpdatable>& updatable;
                ~EndUpdate() { updatable->EndUpdate(); }
            } endUpdate{updatable};
            inserter->BeginProcessing();
            {
                const Lock lock(&m_ProgressLock, kFile, __LINE__);
                m_pTransaction =
                    Holdwell::RefPtr<KelmarIdxStream::Transaction>(new KelmarIdxStream::Transaction(index));
            }
            // Keeps the member from outliving a failed build. After a successful one it is already
            // null and this does nothing.
            struct ClearTransaction
            {
                CreateIndexRemotelyTaskThread* task;
                ~ClearTransaction()
                {
                    const Lock lock(&task->m_ProgressLock, kFile, __LINE__);
                    task->m_pTransaction = nullptr;
                }
            } clearTransaction{this};

            for (int set = 0; set < work.keyRangeSets.Count(); ++set) {
                const KelmarDoc::KeyRangeSet& ranges = *work.keyRangeSets[set];
                for (int at = 0; at < ranges.Count(); ++at) {
                    const KelmarDoc::KeyRange range = ranges.GetRange(at);
                    // The document definition comes from the type of the range's lower key, so the
                    // whole range is queried as that one type.
                    const Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef =
                        definitions->GetDocumentDef(range.GetMinKey().GetType());
                    KelmarDoc::DocumentSelectQuery query(
                        documentDef, Askwell::And(range.CreateRangeFilter(false), work.filter), String(),
                        right, KelmarDoc::dacIgnoreLockState);
                    query.SetDocAdditionCriterion(KelmarDoc::dacConsiderLockState);
                    query.SetConsiderDocumentClients(false);
                    // Documents may enter the pool only when there is no checkup index.
                    query.SetAllowAddToPool(work.checkupIndex.IsNull());
                    documents->SelectDocuments(*inserter, query, KelmarDoc::DocumentService::OnError());
                }
            }

            const Holdwell::CoPtr<KelmarIdxStream::IExtFileTermStorage> sort(storage);
            KelmarIdxStream::ExtFileProgressCallback progress;
            progress.Bind<CreateIndexRemotelyTaskThread, &CreateIndexRemotelyTaskThread::OnStorageProgress_>(
                this);
            sort->SetProgressCallback(progress);
            {
                const Lock lock(&m_ProgressLock, kFile, __LINE__);
                m_nCurrent = count + 1;
                // The storage counts from 0 again.
                m_nLastTermCount = 0;
                m_nTermsSincePulse = 0;
            }
            sort->BuildIndex();
            // An aborted sort returns normally, so it is turned into an exception here; that leads
            // to the branch that deletes the files instead of to the commit.
            if (sort->IsAborted())
                Faulter::ThrowException("The remote index creation was terminated.");
            if (!work.checkupIndex.IsNull())
                KelmarIdxStream::FilterCandidateIndex(Holdwell::CoPtr<KelmarIdx::IIndex>(index),
                                                      Holdwell::CoPtrC<KelmarIdx::IIndex>(work.checkupIndex),
                                                      work.checkupReliableDescriptorsOnly);
            inserter->EndProcessing();
            // Taken out of the member under the lock, so that no callback can pulse it any more,
            // and committed outside the lock, so that GetProgress need not wait for the commit.
            Holdwell::RefPtr<KelmarIdxStream::Transaction> transaction;
            {
                const Lock lock(&m_ProgressLock, kFile, __LINE__);
                transaction = m_pTransaction;
                m_pTransaction = nullptr;
            }
            transaction->Commit();
        },
        failure);
    // Closes the index before deleting its files. Errors of this cleanup are dropped so that the
    // client gets the one that stopped the build. The index is null if opening it failed.
    if (!failure.IsNull()) {
        Faulter::ExceptionInfoPtr ignored;
        if (!index.IsNull())
            Faulter::SafeExecuteCall([&] { index->Close(); }, ignored);
        Faulter::SafeExecuteCall([&] { KelmarIdxStream::DeleteIndexFiles(placement); }, ignored);
        Faulter::ThrowInformativeException(failure);
    }
    {
        const Lock lock(&m_ProgressLock, kFile, __LINE__);
        m_nCurrent = m_nMaximum;
    }
    index->Close();
    std::int64_t size = 0;
    // The names were collected before the index was filled, and a listed file need not exist. With
    // files of 4000 and 1000 bytes and a third one missing, the size is 5000.
    for (int at = 0; at < work.fileNames.Count(); ++at)
        if (Pathwise::FileExists(work.fileNames[at]))
            size += static_cast<std::int64_t>(Pathwise::GetFileSize(work.fileNames[at]));
    work.allFilesSize = size;
    // Names and size become visible in one step, after the index is closed and the sizes are
    // final.
    const Lock lock(GetThreadMutex(), kFile, __LINE__);
    m_Properties = work;
}

void CreateIndexRemotelyTaskThread::OnDocumentAdded_(KelmarIdxStream::IndexDocumentInserter* inserter,
                                                     KelmarDoc::PersistentDocumentPtr, std::int32_t)
{
    const Lock lock(&m_ProgressLock, kFile, __LINE__);
    // Skipped documents count as well, since they are part of the maximum: 90 indexed and 10
    // skipped give position 100.
    m_nCurrent = inserter->GetNumberOfDocumentsIndexed() + inserter->GetSkippedDocumentsCount();
    if (m_pTransaction.IsNull())
        return;
    // The test precedes the increment, so with few terms the 101st document causes the first pulse
    // and the 201st the next.
    if (m_nDocumentsSincePulse >= kPulseDocuments || m_nTermsSincePulse >= kPulseTerms) {
        m_pTransaction->Pulse();
        m_nDocumentsSincePulse = 0;
        m_nTermsSincePulse = 0;
    }
    ++m_nDocumentsSincePulse;
}

// The count is a running total, so the difference from the last one is added: 3400 after 3000 adds
// 400. The total is remembered even without a transaction, so that terms seen before it opened are
// not counted later.
void CreateIndexRemotelyTaskThread::OnTermProgress_(KelmarIdxStream::IndexerBase*, std::int32_t count)
{
    const Lock lock(&m_ProgressLock, kFile, __LINE__);
    if (!m_pTransaction.IsNull())
        m_nTermsSincePulse += count - m_nLastTermCount;
    m_nLastTermCount = count;
}

void CreateIndexRemotelyTaskThread::OnStorageProgress_(const String&, int count, bool& terminate)
{
    {
        const Lock lock(&m_ProgressLock, kFile, __LINE__);
        m_nTermsSincePulse += count - m_nLastTermCount;
        m_nLastTermCount = count;
        if (m_nTermsSincePulse >= kPulseTerms && !m_pTransaction.IsNull()) {
            m_pTransaction->Pulse();
            m_nTermsSincePulse = 0;
        }
        m_nCurrent = count;
    }
    // Passes a stop request on to the sort, whose abort Build_ checks for after BuildIndex.
    terminate = TerminateRequested();
}

void CreateIndexRemotelyTaskThread::OnQueryIndexClone_(KelmarIdxStream::IndexerBase*,
                                                       const KelmarDef::DocKey&, bool& clone)
{
    clone = true;
}

void CreateIndexRemotelyTaskThread::DoAfterExecute()
{
    // Comes before the deletion, so that ListsFileForClient no longer confirms a path whose file
    // is about to vanish.
    Forget(this);
    if (TerminateRequested()) {
        // The list is empty if the build failed or was aborted; Build_ has then dealt with the
        // files itself.
        const vosk::ArrayT<String> names = GetFileNames();
        for (int at = 0; at < names.Count(); ++at)
            if (Pathwise::FileExists(names[at]))
                Pathwise::DeleteFileA(names[at]);
    }
    ClientTaskThread::DoAfterExecute();
}

} // namespace KelmarNetSrv
