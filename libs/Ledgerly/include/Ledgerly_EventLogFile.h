// Log files that cost their writers little: a line is buffered with its thread
// and time, and the buffer goes to the file in one piece when it is full, when the
// flush timer (a thread of its own) fires, or when the log is flushed or closed.
//
// File form: UTF-8 text, one line per event, each ended by CR LF; a line break
// inside an event's text is written as CR LF too. The prefix of each line:
//
//   | prefix mode | line                                                      |
//   |-------------|-----------------------------------------------------------|
//   | 2 (default) | "[ThreadID=0000ABCD, dt=2026.12.17 21:30:05] " and the text |
//   | 1           | "[dt=21:30:05] " and the text                             |
//   | other       | the text alone                                            |
//
// Thread ids are eight upper-case hexadecimal digits; times are the write's local
// time in 24-hour form. Narrow texts are in the ANSI code page.
//
// The file opens lazily, at the first write after Open (create mode 1 empties an
// existing file only then), with read sharing. Every operation holds the object's
// lock; writes on a closed log do nothing.
#pragma once

#include <Chronel_TimeSpan.h>
#include <Holdwell_CoPtr.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Inserters.h>

#include <Streams_FileStreamCore.h>

#include <platform/com.h>
#include <platform/format.h>

namespace Ledgerly {

struct IEventLogFile : public IUnknown
{
    virtual void Close() = 0;
    virtual void Flush() = 0;
    virtual Textura::StringT<char16_t> GetFileName() const = 0;
    virtual bool IsOpen() const = 0;
    virtual void Open(const Textura::StringT<char16_t>& fileName, Streams::CreateMode createMode,
                      int bufferLimit, const Chronel::TimeSpan& flushInterval) = 0;
    virtual void SetPrefixMode(int mode) = 0;
    virtual void Write(const Textura::LightStringT<char>& text) = 0;
    virtual void Write(const Textura::LightStringT<char16_t>& text) = 0;
    // The formatted text as one event.
    virtual void WriteV(const char* format, platform::FormatArgs args) = 0;
    virtual void WriteV(const char16_t* format, platform::FormatArgs args) = 0;

    template <class... A>
    void WriteFmt(const char* format, const A&... args)
    {
        WriteV(format, platform::PackedFormatArgs<A...>(args...).args());
    }
    template <class... A>
    void WriteFmt(const char16_t* format, const A&... args)
    {
        WriteV(format, platform::PackedFormatArgs<A...>(args...).args());
    }

protected:
    ~IEventLogFile() = default;
};

using TextInserter = vosk::InserterT_<const Textura::StringT<char16_t>&>;

// The most recent texts written, for a viewer: at most 10,000, oldest first.
struct IAccumulateLines : public IUnknown
{
    virtual bool Get_AccumulateLines() const = 0;
    virtual void Set_AccumulateLines(bool accumulate) = 0;
    // Empties the target, inserts the lines oldest first and forgets them.
    virtual void GetAccumulatedLines(TextInserter target) = 0;

protected:
    ~IAccumulateLines() = default;
};

inline constexpr int kMaxAccumulatedLines = 10000;

int GetDefaultBufferLimit();                             // 1000 events
const Chronel::TimeSpan& GetDefaultFlushTimerInterval(); // 10 seconds

// A new, closed log.
Holdwell::CoPtr<IEventLogFile> CreateEventLogFile(int bufferLimit, const Chronel::TimeSpan& flushInterval);
// A new log, opened.
Holdwell::CoPtr<IEventLogFile> CreateEventLogFile(const Textura::StringT<char16_t>& fileName,
                                                  Streams::CreateMode createMode, int bufferLimit,
                                                  const Chronel::TimeSpan& flushInterval);

// Holds a log's lock, so that a series of writes of one thread stays together.
class EventLogFileLock
{
public:
    EventLogFileLock(const IEventLogFile* log, const char* file, int line);
    ~EventLogFileLock();
    EventLogFileLock(const EventLogFileLock&) = delete;
    EventLogFileLock& operator=(const EventLogFileLock&) = delete;

private:
    Holdwell::CoPtr<IUnknown> m_pLog;
    void* m_pMutex = nullptr;
};

} // namespace Ledgerly

PLATFORM_DEFINE_UUID(Ledgerly::IEventLogFile, 0x3BA4CDA6, 0x9DE9, 0x4D02, 0x8B, 0x1D, 0xBE, 0xAF, 0xE0, 0x30,
                     0x16, 0x84);
PLATFORM_DEFINE_UUID(Ledgerly::IAccumulateLines, 0x5F79D8AB, 0x0540, 0x4636, 0xA8, 0x8D, 0x00, 0x89, 0x66,
                     0xB5, 0x3D, 0xDF);
