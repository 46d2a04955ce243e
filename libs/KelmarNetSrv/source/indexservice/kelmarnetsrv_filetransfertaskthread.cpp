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
    m_ChunkRequested.Set();
}

void FileTransferTaskThread::TakeChunk(ZEPT::ByteArrayValuePtr& chunk, bool& endOfFile)
{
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

void FileTransferTaskThread::ReadChunk_()
{
    {
        const Holdwell::ThreadMutexLock lock(&m_ChunkLock, kFile, __LINE__);
        ZEPT::ByteArrayValuePtr chunk(new ZEPT::ByteArrayValue());
        m_pChunk = chunk;
        ZEPT::ByteArray& bytes = chunk->GetValue();
        bytes.SetCountForOverwrite(kChunkSize);
        bytes.SetCountForOverwrite(m_pFile->SoftRead(bytes.GetData(), kChunkSize));
        m_bChunkAtEnd = m_pFile->AtEnd();
    }
    m_ChunkReady.Set();
}

void FileTransferTaskThread::DoExecute()
{
    if (m_pFile->AtEnd()) {
        {
            const Holdwell::ThreadMutexLock lock(&m_ChunkLock, kFile, __LINE__);
            m_pChunk = ZEPT::ByteArrayValuePtr(new ZEPT::ByteArrayValue());
            m_bChunkAtEnd = true;
        }
        m_ChunkReady.Set();
    } else {
        while (!TerminateRequested() && !m_pFile->AtEnd()) {
            if (!m_ChunkRequested.WaitFor(kIdleStepMilliseconds))
                continue;
            Faulter::ExceptionInfoPtr failure;
            Faulter::SafeExecuteCall([this] { ReadChunk_(); }, failure);
            if (failure.IsNull())
                continue;
            Textura::StringT<char> text("While transferring file ");
            text += Textura::StringT<char>(m_pFile->FileName());
            text += " Kelmar-Server experienced the following error(s):\r\n\r\n";
            text += Textura::GetMessage(failure);
            {
                const Holdwell::ThreadMutexLock lock(&m_ChunkLock, kFile, __LINE__);
                m_Failure = text;
            }
            ThrowServerError(4, text);
        }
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
