// The file transfer task: holds a file of the server open for a client that copies it
// in chunks, and reads one chunk ahead on a thread of its own while the client handles
// the one before.
//
//   request thread                      task thread
//   construct (opens the file), Resume
//   RequestChunk  ------------------->  reads a chunk of at most 1 MiB
//   TakeChunk     <-------------------  chunk ready
//   RequestChunk (or Terminate at the end of the file) ...
//
// An empty file has its one empty chunk ready without a request. A file whose size is
// a multiple of the chunk size ends with its last full chunk: no empty chunk follows.
// Once the file is read to its end the task waits at the lowest priority until it is
// terminated; its end closes the file.
//
// A TakeChunk that comes before the task thread has begun to read the chunk asked for
// reads it itself, on the request thread; its failure ends the task as the task
// thread's own does. TakeChunk never waits without end: it returns the ready chunk, or
// raises when the task ended without one (after a read failure the task's own code-4
// text, else the unknown-task assertion a request after the task's end meets), or when
// ServerLimits::TaskWaitTimeout passed first (code 16, "Task is still running.").
//
// Hand-over: one lock guards the turn (who reads, the chunk, its flags, the end, the
// failure) and is held only to look and to change it; a chunk is read outside it by
// the one thread that claimed the request. A thread is woken only when it sleeps: a
// request wakes a sleeping task thread, a chunk read or the end wakes a sleeping
// TakeChunk. Before it sleeps, the task thread spins a little while for the next
// request, and a TakeChunk for the read under way: a client that asks for the next
// chunk as soon as it has the last one is then served without a wake on either side
// (a wake costs a few microseconds of the waker and more of the woken). A request the
// spinning task thread sees is left a moment to a TakeChunk that follows it at once;
// a request that wakes the task thread is read at once (the read-ahead while the
// client writes its answer). The task keeps no reference to a chunk it handed out.
// The task's end waits for a request thread's read to finish before it closes the
// file.
#pragma once

#include <kelmarnetsrv_clienttaskthread.h>

#include <Holdwell_CoPtr.h>
#include <Holdwell_RefPtr.h>
#include <Streams_FileTypedStreams.h>
#include <Textura_String.h>
#include <ZEPT_Value.h>

#include <platform/com.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace KelmarNetSrv {

class FileTransferTaskThread : public ClientTaskThread
{
public:
    static constexpr int kChunkSize = 1048576;

    // Opens the file for reading (an existing file, others may read and write it) and
    // raises the stream's open error before the task is registered, so that a file
    // that cannot be opened leaves no task behind.
    FileTransferTaskThread(NetClientTokenPtr token, const Textura::StringT<char16_t>& fileName);

    // The size of the file of the task's name at this moment.
    std::uint64_t GetFileSize() const;
    // Asks the task thread to read the next chunk.
    void RequestChunk();
    // The chunk the task read last, and whether the file was read to its end with it.
    void TakeChunk(ZEPT::ByteArrayValuePtr& chunk, bool& endOfFile);

    const Textura::StringT<char16_t>& GetFileName() const { return m_FileName; }

    // Leaves the four values as passed: the transfer reports no progress.
    void GetProgress(std::int64_t& minimum, std::int64_t& maximum, std::int64_t& current,
                     Textura::StringT<char16_t>& message) override;

protected:
    ~FileTransferTaskThread() override;

    // The class's own interface id answers the task itself.
    HRESULT QueryInterface_(REFIID iid, void** object) override;
    // Closes the file, then the base's.
    void DoAfterExecute() override;
    void DoExecute() override;

private:
    FileTransferTaskThread(NetClientTokenPtr token, const Textura::StringT<char16_t>& fileName,
                           Holdwell::CoPtr<Streams::FileBinaryReadStream> file);
    // Claims the request and reads the next chunk outside the turn's lock, which the
    // caller holds and holds again on return; false with the failure's text stored.
    bool ReadChunk_(std::unique_lock<std::mutex>& lock);

    Textura::StringT<char16_t> m_FileName;
    Holdwell::CoPtr<Streams::FileBinaryReadStream> m_pFile;
    // Guards the fields below; the file is read only by the thread that set m_bReading.
    // The three flags of the turn are atomic so that a spinning thread can watch them
    // without the lock; they change only under it.
    std::mutex m_TurnLock;
    // The task thread sleeps here until a request (or its read's end, at the task's end).
    std::condition_variable m_TaskWake;
    // TakeChunk sleeps here until the task thread's chunk, its failure or the task's end.
    std::condition_variable m_ChunkWake;
    bool m_bTaskWaiting = false;
    int m_nTakersWaiting = 0;
    ZEPT::ByteArrayValuePtr m_pChunk;
    bool m_bChunkAtEnd = false;
    // A chunk was asked for and nobody has begun to read it.
    std::atomic<bool> m_bRequested{false};
    // A thread reads the chunk asked for.
    std::atomic<bool> m_bReading{false};
    // The current chunk is read and not yet handed out.
    std::atomic<bool> m_bReady{false};
    // The chunk at the end of the file is read.
    bool m_bFileRead = false;
    bool m_bEnded = false;
    Textura::StringT<char> m_Failure;
};

} // namespace KelmarNetSrv

PLATFORM_DEFINE_UUID(KelmarNetSrv::FileTransferTaskThread, 0x338AFD54, 0x6899, 0x466E, 0xA3, 0x30, 0x48, 0x4E,
                     0xE1, 0xF3, 0x53, 0x91);
