// The process's standard input, output and error as 8-bit text streams.
//
// ConsoleStreamCore holds one standard descriptor (0, 1 or 2) and carries out the
// core protocol on it. The text goes through unconverted, in whatever encoding the
// terminal or the other end of the redirection uses.
//
// Three kinds of source behave differently:
//
//   a file        (redirected, seekable) positions, seeks, size and the end test are
//                 the file's own
//   a pipe        (redirected, not seekable) the core counts the bytes it delivered
//                 and keeps the last 64 KiB read, so that the text readers can give
//                 characters back and return to a remembered position inside them;
//                 the end test waits for data or the end of the pipe
//   a terminal    (the console) read as the terminal delivers it, a line at a time;
//                 as with a pipe, positions count the bytes delivered and recent
//                 bytes can be given back. Input ends with Ctrl+D, or for standard
//                 input with Ctrl+C while the standard streams exist (GetCtrlBreak)
//
// Close forgets the descriptor and never closes it: descriptors 0 to 2 stay open for
// the rest of the process.
//
// The standard streams StdIn, StdOut and StdErr exist while at least one
// Internal::InitStdStreams object lives; the first creates them and installs the
// Ctrl+C handler, the last releases them and restores the handling that was in force
// before. While installed, Ctrl+C (SIGINT) does not end the process: it ends console
// input read through StdIn.
#pragma once

#include "Streams_Identities.h"
#include "Streams_Objects.h"
#include "Streams_TextStreams.h"

#include <cstdint>
#include <string>

namespace Streams {

enum ConsoleStreamTypeEnum : int
{
    cstUndefined = 0, // refused by Open
    cstStdOut = 1,
    cstStdErr = 2,
    cstStdIn = 3,
};

namespace Internal {
class InitStdStreams;
}

class ConsoleStreamCore : public BinaryReadStreamBaseImpl<ConsoleStreamCore>,
                          public BinaryWriteStreamBaseImpl<ConsoleStreamCore>
{
public:
    using HANDLE = int;
    static constexpr HANDLE INVALID_HANDLE_VALUE = -1;
    static constexpr std::uint32_t NO_ERROR = 0;

    ConsoleStreamCore() = default;
    ~ConsoleStreamCore(); // never raises
    ConsoleStreamCore(const ConsoleStreamCore&) = delete;
    ConsoleStreamCore& operator=(const ConsoleStreamCore&) = delete;

    // Takes the standard descriptor of that kind, forgetting another one first; the
    // kind already open changes nothing.
    void Open(ConsoleStreamTypeEnum type);
    void Close();

    bool IsOpen() const { return m_Handle != INVALID_HANDLE_VALUE; }
    // Open and not a terminal.
    bool IsRedirected() const;
    HANDLE Handle() const { return m_Handle; }
    ConsoleStreamTypeEnum GetType() const { return m_Type; }

    // ---- the core protocol ----

    bool AtEnd() const;
    int PosByte32() const;
    long long PosByte64() const;
    int SeekByte32(int distance, SeekDir origin);
    long long SeekByte64(long long distance, SeekDir origin);
    int SoftReadBytes(char* pBytes, int nByteCount);
    int ReadBytes(char* pBytes, int nByteCount);
    int SoftWriteBytes(const char* pBytes, int nByteCount);
    int WriteBytes(const char* pBytes, int nByteCount);
    void Flush() {}

    // The size of a redirected file; -1 when closed or when the source has no size
    // (a pipe or a terminal).
    long long GetFileByteSize64() const;

    std::uint32_t LastError() const { return m_dwLastError; }
    bool GetThrowExceptions() const { return m_bThrowExceptions; }
    void SetThrowExceptions(bool value) { m_bThrowExceptions = value; }
    // Ctrl+C has ended this standard input; never cleared.
    bool GetCtrlBreak() const;

private:
    friend class Internal::InitStdStreams;

    bool IsConsole_() const;
    long long Seek_(long long distance, SeekDir origin, bool low32) const;
    void Fail_(std::uint32_t code) const;
    void CheckTransfer_() const;
    // Bytes read but given back, waiting at the position.
    long long Pending_() const { return m_nHistoryStart + static_cast<long long>(m_History.size()) - m_nPos; }
    // One read from a source that cannot seek, appended to the history as pending
    // bytes: their number, 0 at the end of the input, -1 on a failure.
    long ReadAhead_() const;
    // Makes this core the one that Ctrl+C ends (or none).
    void BindCtrlBreak_(bool bind);

    HANDLE m_Handle = INVALID_HANDLE_VALUE;
    mutable std::uint32_t m_dwLastError = NO_ERROR;
    bool m_bThrowExceptions = true;
    ConsoleStreamTypeEnum m_Type = cstUndefined;
    mutable bool m_bCtrlBreak = false;

    bool m_bSeekable = false;
    mutable bool m_bEndSeen = false;       // the source reported its end
    unsigned m_nCtrlGeneration = 0;        // the Ctrl+C installation this core is bound to; 0: none
    unsigned m_nCtrlMark = 0;              // the count of Ctrl+C events when it was bound
    mutable std::string m_History;         // the last bytes read from a source that cannot seek
    mutable long long m_nHistoryStart = 0; // the position of m_History[0]
    mutable long long m_nPos = 0;          // the position on such a source
};

// The text-writing core of standard output and error.
class ConsoleTextWriteStreamCore : public ConsoleStreamCore, public TextWriteStreamStateT<char>
{};

// Console controls of both classes (found through C::GetCore()).
template <class C>
class ConsoleStreamBaseImpl
{
public:
    void SetThrowExceptions(bool value) { static_cast<C*>(this)->GetCore()->SetThrowExceptions(value); }

protected:
    ConsoleStreamBaseImpl() = default;
    ~ConsoleStreamBaseImpl() = default;
};

class ConsoleTextReadStreamA
    : public StreamClassT<ConsoleTextReadStreamA, ConsoleStreamCore, IReadStream, ITextReadStreamA>,
      public ConsoleStreamBaseImpl<ConsoleTextReadStreamA>
{
public:
    explicit ConsoleTextReadStreamA(bool throwExceptions)
    {
        SetThrowExceptions(throwExceptions);
        Open();
    }

    void Open() { GetCore()->Open(cstStdIn); }

    static Holdwell::CoPtr<ConsoleTextReadStreamA> CreateStdIn(bool throwExceptions)
    {
        return New_(throwExceptions);
    }
};

class ConsoleTextWriteStreamA : public StreamClassT<ConsoleTextWriteStreamA, ConsoleTextWriteStreamCore,
                                                    IWriteStream, ITextWriteStreamA>,
                                public ConsoleStreamBaseImpl<ConsoleTextWriteStreamA>
{
public:
    ConsoleTextWriteStreamA(ConsoleStreamTypeEnum type, bool throwExceptions)
    {
        SetThrowExceptions(throwExceptions);
        GetCore()->Open(type);
    }

    static Holdwell::CoPtr<ConsoleTextWriteStreamA> CreateStdOut(bool throwExceptions)
    {
        return New_(cstStdOut, throwExceptions);
    }
    static Holdwell::CoPtr<ConsoleTextWriteStreamA> CreateStdErr(bool throwExceptions)
    {
        return New_(cstStdErr, throwExceptions);
    }
};

using ConsoleTextReadStreamAPtr = Holdwell::CoPtr<ConsoleTextReadStreamA>;
using ConsoleTextWriteStreamAPtr = Holdwell::CoPtr<ConsoleTextWriteStreamA>;

// The standard streams; null while no InitStdStreams object lives.
extern ITextReadStreamAPtr StdIn;
extern ITextWriteStreamAPtr StdOut;
extern ITextWriteStreamAPtr StdErr;

namespace Internal {

// An owner of the standard streams; owners nest, made and destroyed on one thread.
class InitStdStreams
{
public:
    InitStdStreams();
    ~InitStdStreams();
    InitStdStreams(const InitStdStreams&) = delete;
    InitStdStreams& operator=(const InitStdStreams&) = delete;

    static int m_nInitCount; // live owners
};

} // namespace Internal

} // namespace Streams
