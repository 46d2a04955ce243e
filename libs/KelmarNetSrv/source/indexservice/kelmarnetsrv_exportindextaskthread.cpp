/*
 * Exports an index to a file on a task thread and lets clients follow the progress. DoExecute
 * hands the engine an ExportProgress, which passes positions to the task and the task's
 * termination request back to the engine. The task stores the engine's numbers unchanged under one
 * lock; GetProgress derives from them what the client sees. After a successful export the thread
 * idles until it is told to stop.
 */
#include <KelmarNetSrv_IndexServiceInterfaces.h>
#include <kelmarnetsrv_exportindextaskthread.h>
#include <kelmarnetsrv_responses.h>

#include <Faulter_Errors.h>
#include <Textura_Resources.h>

#include <algorithm>

namespace KelmarNetSrv {

namespace {

constexpr const char* kFailureHead =
    "Kelmar-Server experienced the following error(s) while index exporting:\r\n\r\n";
constexpr std::uint32_t kIdleStepMilliseconds = 500;

} // namespace

// ---- ExportIndexTaskThread ----------------------------------------------------------------

ExportIndexTaskThread::ExportIndexTaskThread(NetClientTokenPtr token,
                                             Holdwell::CoPtrC<KelmarIdx::IIndex> index,
                                             KelmarIdx::ExportFormatType format,
                                             const Textura::StringT<char16_t>& fileName,
                                             Holdwell::CoPtr<Askwell::IStringset> sectionIDs)
    : ClientTaskThread(token), m_pIndex(std::move(index)), m_Format(format), m_FileName(fileName)
{
    // Without a set the list of sections stays empty. A given set is read from its current
    // position to its end, which moves the caller's own cursor.
    if (sectionIDs.IsNull())
        return;
    for (; !sectionIDs->AtEnd(); sectionIDs->Next())
        m_SectionIDs.Add(sectionIDs->Peek());
}

ExportIndexTaskThread::~ExportIndexTaskThread() = default;

void ExportIndexTaskThread::SetProgress(int minimum, int maximum, int current)
{
    const std::lock_guard<std::mutex> lock(m_ProgressLock);
    m_nMinimum = minimum;
    m_nMaximum = maximum;
    m_nCurrent = current;
}

// Gives the engine's own numbers, without the extra step that GetProgress adds for clients.
void ExportIndexTaskThread::GetEngineProgress(std::int64_t& minimum, std::int64_t& maximum,
                                              std::int64_t& current)
{
    const std::lock_guard<std::mutex> lock(m_ProgressLock);
    minimum = m_nMinimum;
    maximum = m_nMaximum;
    current = m_nCurrent;
}

// The engine reaches its last position before it has written the last descriptor and
// moved its file into place: until the export has returned, the maximum stays one
// above everything reported, so that a client never takes it for done too early.
void ExportIndexTaskThread::GetProgress(std::int64_t& minimum, std::int64_t& maximum, std::int64_t& current,
                                        Textura::StringT<char16_t>&)
{
    // The fields are read directly, not through GetEngineProgress, because this mutex is not
    // recursive and a second lock on the same thread would hang.
    const std::lock_guard<std::mutex> lock(m_ProgressLock);
    minimum = m_nMinimum;
    if (m_bCompleted) {
        maximum = m_nMaximum;
        current = m_nMaximum;
        return;
    }
    // At engine position 10 of 10 the client sees 10 of 11, and 10 of 10 once the export has
    // returned. A position beyond the range, such as 12 of 10, gives 12 of 13.
    maximum = std::max(m_nMaximum, m_nCurrent) + 1;
    current = m_nCurrent;
}

// Stays false when the export throws; the error reaches the caller through the exception of
// DoExecute.
bool ExportIndexTaskThread::IsCompleted()
{
    const std::lock_guard<std::mutex> lock(m_ProgressLock);
    return m_bCompleted;
}

void ExportIndexTaskThread::DoAfterExecute()
{
    // Lets go of the index when the thread ends, so that a task object still held elsewhere does
    // not keep it.
    m_pIndex = nullptr;
    ClientTaskThread::DoAfterExecute();
}

void ExportIndexTaskThread::DoExecute()
{
    if (TerminateRequested())
        return;
    Faulter::ExceptionInfoPtr failure;
    Faulter::SafeExecuteCall(
        [this] {
            vosk::IServiceEnvironment* const environment = GetClientToken()->GetServices();
            const Holdwell::CoPtr<vosk::IProgress> progress(new Holdwell::UnknownImplT<ExportProgress>(this));
            {
                // The indexing guard is taken before the read lock, and both are held for the
                // whole export. The block ends before the completed flag is set, so a client that
                // sees the flag finds them released.
                const TempLockIndexing indexing(environment->GetService<IIndexerThreadService>());
                const IndexReadLock read(m_pIndex, "source\\kelmarnetsrv_exportindextaskthread", __LINE__);
                m_pIndex->ExportContent(m_Format, m_FileName, environment, m_SectionIDs, progress, false);
            }
            // Locked only now: the engine's progress calls take the same mutex during the export
            // and would block if it were held.
            const std::lock_guard<std::mutex> lock(m_ProgressLock);
            m_bCompleted = true;
        },
        failure);
    if (!failure.IsNull())
        Faulter::ThrowInformativeException(Faulter::ExceptionInfoPtr(
            new ServerErrorInfo(4, Textura::StringT<char>(kFailureHead) + Textura::GetMessage(failure),
                                Textura::StringT<char>())));
    SetPriority(Loomer::tpIdle);
    while (!TerminateRequested())
        Sleep(kIdleStepMilliseconds);
}

// ---- ExportProgress -----------------------------------------------------------------------

bool ExportProgress::IsInterrupted()
{
    return m_pTask->TerminateRequested();
}

int ExportProgress::GetMaxPosition()
{
    std::int64_t minimum, maximum, current;
    m_pTask->GetEngineProgress(minimum, maximum, current);
    // Narrowing loses nothing, as SetProgress takes its values as int.
    return static_cast<int>(maximum);
}

int ExportProgress::GetMinPosition()
{
    std::int64_t minimum, maximum, current;
    m_pTask->GetEngineProgress(minimum, maximum, current);
    return static_cast<int>(minimum);
}

int ExportProgress::GetPosition()
{
    std::int64_t minimum, maximum, current;
    m_pTask->GetEngineProgress(minimum, maximum, current);
    return static_cast<int>(current);
}

void ExportProgress::SetRange(int minPosition, int maxPosition, int position)
{
    m_pTask->SetProgress(minPosition, maxPosition, position);
}

// Replaces the position and writes the range back as it was. It must read through
// GetEngineProgress: with GetProgress the maximum would grow by one at each call, from 10 to 11 to
// 12.
void ExportProgress::SetPosition(int& position)
{
    std::int64_t minimum, maximum, current;
    m_pTask->GetEngineProgress(minimum, maximum, current);
    m_pTask->SetProgress(static_cast<int>(minimum), static_cast<int>(maximum), position);
}

// For an unknown interface the result is set to null before the error is returned, as COM demands.
HRESULT ExportProgress::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<vosk::IProgress>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

} // namespace KelmarNetSrv
