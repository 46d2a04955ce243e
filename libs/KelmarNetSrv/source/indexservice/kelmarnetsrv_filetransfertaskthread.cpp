#include <kelmarnetsrv_filetransfertaskthread.h>
#include <kelmarnetsrv_responses.h>
#include <kelmarnetsrv_server.h>

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <KelmarNetBase_Errors.h>
#include <Pathwise_Files.h>
#include <Textura_Resources.h>

#include <algorithm>
#include <chrono>

namespace KelmarNetSrv {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_filetransfertaskthread";
constexpr std::uint32_t kIdleStepMilliseconds = 500;
// How often a waiting TakeChunk looks whether the task has ended.
constexpr std::uint32_t kTakeStepMilliseconds = 20;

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
    {
        const Holdwell::ThreadMutexLock lock(&m_ChunkLock, kFile, __LINE__);
        m_bRequested = true;
    }
    m_ChunkRequested.Set();
}

void FileTransferTaskThread::TakeChunk(ZEPT::ByteArrayValuePtr& chunk, bool& endOfFile)
{
    // A chunk asked for that the task thread has not begun to read is read here: the
    // request thread would otherwise wait for the task thread to wake, read and wake it
    // in turn, twice the cost of the read itself for a chunk in the page cache.
    Textura::StringT<char> readFailure;
    {
        const Holdwell::ThreadMutexLock lock(&m_ChunkLock, kFile, __LINE__);
        if (m_bRequested && !m_bEnded && m_Failure.IsEmpty()) {
            m_bRequested = false;
            if (ReadChunk_()) {
                chunk = m_pChunk;
                endOfFile = m_bChunkAtEnd;
                return;
            }
            readFailure = m_Failure;
        }
    }
    if (!readFailure.IsEmpty()) {
        // The task thread ends with the failure as if it had read the chunk itself.
        m_ChunkRequested.Set();
        ThrowServerError(4, readFailure);
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(GetServer()->GetServerLimits().TaskWaitTimeout);
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const auto step = static_cast<std::uint32_t>(std::clamp<long long>(left, 0, kTakeStepMilliseconds));
        if (m_ChunkReady.WaitFor(step)) {
            Handout_(chunk, endOfFile);
            return;
        }
        bool ended = false;
        Textura::StringT<char> failure;
        {
            const Holdwell::ThreadMutexLock lock(&m_ChunkLock, kFile, __LINE__);
            ended = m_bEnded;
            failure = m_Failure;
        }
        if (ended) {
            // A chunk read just before the end is still handed out.
            if (m_ChunkReady.WaitFor(0)) {
                Handout_(chunk, endOfFile);
                return;
            }
            if (!failure.IsEmpty())
                ThrowServerError(4, failure);
            // What a request for the task's id meets once the task has left the manager.
            Faulter::ThrowAssertException("pClientTaskManager->FindClientTaskThreadByTaskID(taskID, p)",
                                          kFile, __LINE__);
        }
        if (Clock::now() >= deadline)
            ThrowServerError(16, KelmarNet::ERROR_TASKSTILLRUNNING);
    }
}

void FileTransferTaskThread::Handout_(ZEPT::ByteArrayValuePtr& chunk, bool& endOfFile)
{
    const Holdwell::ThreadMutexLock lock(&m_ChunkLock, kFile, __LINE__);
    chunk = m_pChunk;
    endOfFile = m_bChunkAtEnd;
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

bool FileTransferTaskThread::ReadChunk_()
{
    Faulter::ExceptionInfoPtr failure;
    Faulter::SafeExecuteCall(
        [this] {
            ZEPT::ByteArrayValuePtr chunk(new ZEPT::ByteArrayValue());
            m_pChunk = chunk;
            ZEPT::ByteArray& bytes = chunk->GetValue();
            bytes.SetCountForOverwrite(kChunkSize);
            bytes.SetCountForOverwrite(m_pFile->SoftRead(bytes.GetData(), kChunkSize));
            m_bChunkAtEnd = m_pFile->AtEnd();
            m_bFileRead = m_bChunkAtEnd;
        },
        failure);
    if (failure.IsNull())
        return true;
    m_Failure = "While transferring file ";
    m_Failure += Textura::StringT<char>(m_pFile->FileName());
    m_Failure += " Kelmar-Server experienced the following error(s):\r\n\r\n";
    m_Failure += Textura::GetMessage(failure);
    return false;
}

void FileTransferTaskThread::DoExecute()
{
    bool ready = false;
    {
        const Holdwell::ThreadMutexLock lock(&m_ChunkLock, kFile, __LINE__);
        if (m_pFile->AtEnd() && !m_bFileRead) {
            m_pChunk = ZEPT::ByteArrayValuePtr(new ZEPT::ByteArrayValue());
            m_bChunkAtEnd = true;
            m_bFileRead = true;
            ready = true;
        }
    }
    if (ready)
        m_ChunkReady.Set();
    while (!TerminateRequested()) {
        bool read = false;
        bool done = false;
        Textura::StringT<char> failure;
        {
            const Holdwell::ThreadMutexLock lock(&m_ChunkLock, kFile, __LINE__);
            if (m_Failure.IsEmpty() && !m_bFileRead && m_bRequested) {
                m_bRequested = false;
                read = ReadChunk_();
            }
            failure = m_Failure;
            done = m_bFileRead;
        }
        if (!failure.IsEmpty())
            ThrowServerError(4, failure);
        if (read)
            m_ChunkReady.Set();
        if (done)
            break;
        if (!read)
            m_ChunkRequested.WaitFor(kIdleStepMilliseconds);
    }
    SetPriority(Loomer::tpIdle);
    while (!TerminateRequested())
        Sleep(kIdleStepMilliseconds);
}

void FileTransferTaskThread::DoAfterExecute()
{
    {
        const Holdwell::ThreadMutexLock lock(&m_ChunkLock, kFile, __LINE__);
        if (!m_pFile.IsNull())
            m_pFile->Close();
        m_pFile = nullptr;
        m_bEnded = true;
    }
    ClientTaskThread::DoAfterExecute();
}

} // namespace KelmarNetSrv
