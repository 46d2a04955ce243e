#include <kelmarnetsrv_filetransfertaskthread.h>
#include <kelmarnetsrv_responses.h>
#include <kelmarnetsrv_server.h>

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_MultiThreading.h>
#include <KelmarNetBase_Errors.h>
#include <Pathwise_Files.h>
#include <Textura_Resources.h>

#include <chrono>

namespace KelmarNetSrv {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_filetransfertaskthread";
constexpr std::uint32_t kIdleStepMilliseconds = 500;
// How long the task thread looks for the next request before it sleeps, and a
// TakeChunk for the read under way: a few reads of a chunk in the page cache (about
// 30 us each), so that a client that asks again at once is served without a wake,
// and short against the answer a request writes between two chunks. A request the
// spinning task thread sees is left to a TakeChunk for kClaimDelay first: one that
// follows its request at once reads the chunk on its own thread, into the storage
// of the chunk it has just let go, which is still in its core's cache.
constexpr auto kTaskSpin = std::chrono::microseconds(100);
constexpr auto kTakerSpin = std::chrono::microseconds(200);
constexpr auto kClaimDelay = std::chrono::microseconds(20);

// Spins while `busy` holds, for at most `budget`; false when the budget ran out.
template <class Busy>
bool SpinWhile(const Busy& busy, std::chrono::microseconds budget)
{
    const auto end = std::chrono::steady_clock::now() + budget;
    for (unsigned round = 1; busy(); ++round) {
        if (round % 64 == 0 && std::chrono::steady_clock::now() >= end)
            return false;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    return true;
}

Holdwell::CoPtr<Streams::FileBinaryReadStream> OpenForTransfer(const Textura::StringT<char16_t>& fileName)
{
    return Streams::FileBinaryReadStream::Create(fileName, Streams::amRead, Streams::crOpenExisting,
                                                 Streams::smShareRead | Streams::smShareWrite, true);
}

} // namespace

FileTransferTaskThread::FileTransferTaskThread(NetClientTokenPtr token,
                                               const Textura::StringT<char16_t>& fileName)
    : FileTransferTaskThread(token, fileName, OpenForTransfer(fileName))
{}

FileTransferTaskThread::FileTransferTaskThread(NetClientTokenPtr token,
                                               const Textura::StringT<char16_t>& fileName,
                                               Holdwell::CoPtr<Streams::FileBinaryReadStream> file)
    : ClientTaskThread(token), m_FileName(fileName), m_pFile(std::move(file))
{}

FileTransferTaskThread::~FileTransferTaskThread() = default;

std::uint64_t FileTransferTaskThread::GetFileSize() const
{
    return Pathwise::GetFileSize(m_FileName);
}

void FileTransferTaskThread::RequestChunk()
{
    bool wake = false;
    {
        const std::lock_guard<std::mutex> lock(m_TurnLock);
        m_bRequested = true;
        wake = m_bTaskWaiting;
    }
    if (wake)
        m_TaskWake.notify_one();
}

void FileTransferTaskThread::TakeChunk(ZEPT::ByteArrayValuePtr& chunk, bool& endOfFile)
{
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(GetServer()->GetServerLimits().TaskWaitTimeout);
    std::unique_lock<std::mutex> lock(m_TurnLock);
    bool spun = false;
    for (;;) {
        // A chunk read just before the end is still handed out.
        if (m_bReady) {
            m_bReady = false;
            // The task keeps no reference: the storage of a chunk the client has let
            // go is free for the next read.
            chunk = std::move(m_pChunk);
            m_pChunk = nullptr;
            endOfFile = m_bChunkAtEnd;
            return;
        }
        if (!m_Failure.IsEmpty()) {
            const Textura::StringT<char> failure = m_Failure;
            lock.unlock();
            ThrowServerError(4, failure);
        }
        if (m_bEnded) {
            lock.unlock();
            // What a request for the task's id meets once the task has left the manager.
            Faulter::ThrowAssertException("pClientTaskManager->FindClientTaskThreadByTaskID(taskID, p)",
                                          kFile, __LINE__);
        }
        // A chunk asked for that the task thread has not begun to read is read here: the
        // request thread would otherwise wait for the task thread to wake, read and wake it
        // in turn, twice the cost of the read itself for a chunk in the page cache.
        if (m_bRequested && !m_bReading) {
            ReadChunk_(lock);
            continue;
        }
        // The task thread reads the chunk: it is ready in a few tens of microseconds
        // when the file is in the page cache.
        if (m_bReading && !spun) {
            spun = true;
            lock.unlock();
            SpinWhile([this] { return m_bReading.load(std::memory_order_relaxed); }, kTakerSpin);
            lock.lock();
            continue;
        }
        ++m_nTakersWaiting;
        const bool timedOut = m_ChunkWake.wait_until(lock, deadline) == std::cv_status::timeout;
        --m_nTakersWaiting;
        if (timedOut && !m_bReady && m_Failure.IsEmpty() && !m_bEnded && !(m_bRequested && !m_bReading)) {
            lock.unlock();
            ThrowServerError(16, KelmarNet::ERROR_TASKSTILLRUNNING);
        }
    }
}

void FileTransferTaskThread::GetProgress(std::int64_t&, std::int64_t&, std::int64_t&,
                                         Textura::StringT<char16_t>&)
{
    const Holdwell::ThreadMutexLock lock(GetThreadMutex(), kFile, __LINE__);
}

HRESULT FileTransferTaskThread::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<FileTransferTaskThread>(iid, this, object))
        return S_OK;
    return ClientTaskThread::QueryInterface_(iid, object);
}

bool FileTransferTaskThread::ReadChunk_(std::unique_lock<std::mutex>& lock)
{
    m_bRequested = false;
    m_bReading = true;
    lock.unlock();
    // Outside the lock: the one reader is the one that set m_bReading.
    ZEPT::ByteArrayValuePtr chunk(new ZEPT::ByteArrayValue());
    bool atEnd = false;
    Faulter::ExceptionInfoPtr failure;
    Faulter::SafeExecuteCall(
        [&] {
            ZEPT::ByteArray& bytes = chunk->GetValue();
            bytes.SetCountForOverwrite(kChunkSize);
            bytes.SetCountForOverwrite(m_pFile->SoftRead(bytes.GetData(), kChunkSize));
            atEnd = m_pFile->AtEnd();
        },
        failure);
    lock.lock();
    m_bReading = false;
    if (failure.IsNull()) {
        m_pChunk = chunk;
        m_bChunkAtEnd = atEnd;
        m_bFileRead = atEnd;
        m_bReady = true;
    } else {
        m_Failure = "While transferring file ";
        m_Failure += Textura::StringT<char>(m_pFile->FileName());
        m_Failure += " Kelmar-Server experienced the following error(s):\r\n\r\n";
        m_Failure += Textura::GetMessage(failure);
    }
    // A waiting TakeChunk learns of the chunk or the failure; the task thread of the
    // failure, which ends it, or of the read's end when its own end waits for it. A
    // task thread that waits for a request is not woken by a chunk read here: the
    // wake would cost the request thread about as much as the hand-over it saves.
    const bool wakeTaker = m_nTakersWaiting > 0;
    const bool wakeTask = m_bTaskWaiting && (!failure.IsNull() || m_bEnded);
    lock.unlock();
    if (wakeTaker)
        m_ChunkWake.notify_all();
    if (wakeTask)
        m_TaskWake.notify_one();
    lock.lock();
    return failure.IsNull();
}

void FileTransferTaskThread::DoExecute()
{
    std::unique_lock<std::mutex> lock(m_TurnLock);
    // An empty file, unless a request thread reads its first chunk already.
    if (!m_bReading && !m_bFileRead && !m_bReady && m_pFile->AtEnd()) {
        m_pChunk = ZEPT::ByteArrayValuePtr(new ZEPT::ByteArrayValue());
        m_bChunkAtEnd = true;
        m_bFileRead = true;
        m_bReady = true;
        if (m_nTakersWaiting > 0) {
            lock.unlock();
            m_ChunkWake.notify_all();
            lock.lock();
        }
    }
    // Whether the spin since the thread's last read or wake is spent, and whether the
    // thread comes straight from its sleep.
    bool spun = false;
    bool woken = false;
    while (!TerminateRequested()) {
        if (!m_Failure.IsEmpty()) {
            const Textura::StringT<char> failure = m_Failure;
            lock.unlock();
            ThrowServerError(4, failure);
        }
        if (m_bFileRead)
            break;
        if (m_bRequested && !m_bReading) {
            // A request found on waking has waited the wake's time already.
            if (!woken) {
                lock.unlock();
                const bool claimed = SpinWhile(
                    [this] {
                        return m_bRequested.load(std::memory_order_relaxed) &&
                               !m_bReading.load(std::memory_order_relaxed);
                    },
                    kClaimDelay);
                lock.lock();
                if (claimed) {
                    spun = false;
                    continue;
                }
                if (!(m_bRequested && !m_bReading))
                    continue;
            }
            ReadChunk_(lock);
            spun = false;
            woken = false;
            continue;
        }
        if (!spun) {
            lock.unlock();
            // A request seen renews the spin, also when a TakeChunk claims it first.
            spun = !SpinWhile(
                [this] { return !m_bRequested.load(std::memory_order_relaxed) && !TerminateRequested(); },
                kTaskSpin);
            lock.lock();
            woken = false;
            continue;
        }
        m_bTaskWaiting = true;
        m_TaskWake.wait_for(lock, std::chrono::milliseconds(kIdleStepMilliseconds));
        m_bTaskWaiting = false;
        spun = false;
        woken = true;
    }
    lock.unlock();
    SetPriority(Loomer::tpIdle);
    while (!TerminateRequested())
        Sleep(kIdleStepMilliseconds);
}

void FileTransferTaskThread::DoAfterExecute()
{
    {
        std::unique_lock<std::mutex> lock(m_TurnLock);
        m_bEnded = true;
        // A request thread that reads a chunk finishes with the file first.
        while (m_bReading) {
            m_bTaskWaiting = true;
            m_TaskWake.wait(lock);
            m_bTaskWaiting = false;
        }
        if (!m_pFile.IsNull())
            m_pFile->Close();
        m_pFile = nullptr;
        if (m_nTakersWaiting > 0) {
            lock.unlock();
            m_ChunkWake.notify_all();
        }
    }
    ClientTaskThread::DoAfterExecute();
}

} // namespace KelmarNetSrv
