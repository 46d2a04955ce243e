#include "Ledgerly_EventLogFile.h"

#include <Chronel_DateTime.h>
#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_MultiThreading.h>
#include <Loomer_Threads.h>
#include <Loomer_Timer.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Textura_Functions.h>
#include <vosk_Arrays.h>
#include <vosk_Lists.h>

#include <atomic>
#include <cstring>
#include <string>

namespace Ledgerly {

using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;

namespace {

constexpr const char kSource[] = "source\\ledgerly_eventlogfile";
constexpr Textura::LCID kUserDefaultLocale = 1024;
constexpr unsigned kUtf8 = 65001;

} // namespace

// The object behind a log's interfaces; EventLogFileLock reaches it by its id.
class EventLogFile;

} // namespace Ledgerly

PLATFORM_DEFINE_UUID(Ledgerly::EventLogFile, 0xF42CA834, 0x6AFE, 0x42B0, 0xB9, 0x7F, 0x03, 0x14, 0xBD, 0x70,
                     0x58, 0x9F);

namespace Ledgerly {

class EventLogFile : public Holdwell::UnknownImplBase, public IEventLogFile, public IAccumulateLines
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    EventLogFile(int bufferLimit, const Chronel::TimeSpan& flushInterval);

    void Close() override;
    void Flush() override;
    StringW GetFileName() const override;
    bool IsOpen() const override { return m_bIsOpen.load(std::memory_order_acquire); }
    void Open(const StringW& fileName, Streams::CreateMode createMode, int bufferLimit,
              const Chronel::TimeSpan& flushInterval) override;
    void SetPrefixMode(int mode) override;
    void Write(const Textura::LightStringT<char>& text) override;
    void Write(const Textura::LightStringT<char16_t>& text) override;
    void WriteV(const char* format, platform::FormatArgs args) override;
    void WriteV(const char16_t* format, platform::FormatArgs args) override;

    bool Get_AccumulateLines() const override;
    void Set_AccumulateLines(bool accumulate) override;
    void GetAccumulatedLines(TextInserter target) override;

    Holdwell::ThreadMutex* GetThreadMutex() const { return &m_Mutex; }
    // Stops timed flushes for good; not while holding the lock.
    void StopFlushTimer();

protected:
    ~EventLogFile() override;
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    struct Event
    {
        std::uint32_t m_dwThreadId = 0;
        Chronel::DateTime m_Time;
        StringA m_strText;
        bool m_bUtf8 = false; // came as wide text, kept as UTF-8; else ANSI
    };
    using Lock = Loomtrace::DbgMTLock<EventLogFile>;

    void OnTimer(Loomer::ITimer* timer);
    void AddEvent_(StringA text, bool utf8, const Textura::LightStringT<char16_t>* wide);
    void EnsureFileOpen_();
    void Flush_();
    void AppendLine_(std::string& out, const Event& event);
    void AppendStamp_(std::string& out, const Chronel::DateTime& time, int mode);

    mutable Holdwell::ThreadMutex m_Mutex{true};
    StringW m_strFileName;
    Streams::CreateMode m_CreateMode = Streams::crCreateAlways;
    std::atomic<bool> m_bIsOpen{false}; // read without the lock as a first test
    Streams::FileStreamCore m_File;
    int m_nBufferLimit;
    vosk::ArrayT<Event> m_BufferedEvents;
    Holdwell::CoPtr<Loomer::IThreadTimer> m_pFlushTimer;
    int m_nPrefixMode = 2;
    bool m_bAccumulateLines = false;
    vosk::ListT<StringW> m_AccumulatedLines;
    // The time text of the last second formatted, and its prefix mode.
    std::string m_strStamp;
    std::int64_t m_nStampSecond = -1;
    int m_nStampMode = 0;
};

EventLogFile::EventLogFile(int bufferLimit, const Chronel::TimeSpan& flushInterval)
    : m_nBufferLimit(bufferLimit)
{
    if (bufferLimit > 0)
        m_BufferedEvents.Reserve(bufferLimit);
    m_pFlushTimer = Loomer::CreateThreadTimer();
    m_pFlushTimer->SetInterval(flushInterval);
    Loomer::TimerHandler handler;
    handler.Bind<EventLogFile, &EventLogFile::OnTimer>(this);
    m_pFlushTimer->SetOnTimer(handler);
}

EventLogFile::~EventLogFile()
{
    try {
        Close();
    } catch (...) {
        // a log that cannot write its last lines still goes
    }
    StopFlushTimer();
    m_pFlushTimer = nullptr;
}

void EventLogFile::StopFlushTimer()
{
    // Disabling waits for a tick under way, which may be waiting for the lock.
    try {
        m_pFlushTimer->SetOnTimer(Loomer::TimerHandler());
        m_pFlushTimer->SetEnabled(false);
    } catch (...) {
        // stopping a timer never fails in a way that concerns the log
    }
}

HRESULT EventLogFile::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IEventLogFile>(iid, this, object) ||
        Holdwell::AnswerInterface<IAccumulateLines>(iid, this, object))
        return S_OK;
    if (IsEqualGUID(iid, uuidT<EventLogFile>::uuid())) {
        AddRef();
        *object = this;
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// The timer never is disabled from a thread that holds the lock: disabling waits
// for a tick under way, and the tick waits for the lock. So only the tick itself
// (and destruction) disables it, before it takes the lock; a flush by a writer
// leaves it running, and its next tick finds nothing or little to write.
void EventLogFile::OnTimer(Loomer::ITimer* timer)
{
    timer->SetEnabled(false);
    try {
        Flush();
    } catch (...) {
        // Raising here would end the timer's thread; the events stay buffered and
        // the next write, flush or close reports the failure to its caller.
    }
}

void EventLogFile::Open(const StringW& fileName, Streams::CreateMode createMode, int bufferLimit,
                        const Chronel::TimeSpan& flushInterval)
{
    // Before the lock: an interval of zero stops the timer, which waits for a tick
    // under way, and the tick may be waiting for the lock.
    m_pFlushTimer->SetInterval(flushInterval);
    Lock lock(this, kSource, __LINE__);
    Close();
    m_strFileName = fileName;
    m_CreateMode = createMode;
    m_nBufferLimit = bufferLimit;
    m_bIsOpen.store(true, std::memory_order_release);
}

void EventLogFile::Close()
{
    Lock lock(this, kSource, __LINE__);
    if (!IsOpen())
        return;
    if (!m_BufferedEvents.IsEmpty())
        Flush_();
    if (m_File.IsOpen())
        m_File.Close();
    m_bIsOpen.store(false, std::memory_order_release);
}

void EventLogFile::Flush()
{
    Lock lock(this, kSource, __LINE__);
    if (IsOpen() && !m_BufferedEvents.IsEmpty())
        Flush_();
}

StringW EventLogFile::GetFileName() const
{
    Lock lock(this, kSource, __LINE__);
    return m_File.FileName();
}

void EventLogFile::SetPrefixMode(int mode)
{
    Lock lock(this, kSource, __LINE__);
    m_nPrefixMode = mode;
}

void EventLogFile::Write(const Textura::LightStringT<char>& text)
{
    if (!IsOpen())
        return;
    AddEvent_(StringA(text), false, nullptr);
}

void EventLogFile::Write(const Textura::LightStringT<char16_t>& text)
{
    if (!IsOpen())
        return;
    StringA utf8;
    utf8.CopyCP(kUtf8, text.c_str(), text.Length());
    AddEvent_(utf8, true, &text);
}

void EventLogFile::WriteV(const char* format, platform::FormatArgs args)
{
    if (IsOpen())
        Write(StringA::_FormatV(format, args));
}

void EventLogFile::WriteV(const char16_t* format, platform::FormatArgs args)
{
    if (IsOpen())
        Write(StringW::_FormatV(format, args));
}

void EventLogFile::AddEvent_(StringA text, bool utf8, const Textura::LightStringT<char16_t>* wide)
{
    Lock lock(this, kSource, __LINE__);
    if (!IsOpen())
        return;
    EnsureFileOpen_();
    if (m_BufferedEvents.Count() >= m_nBufferLimit && !m_BufferedEvents.IsEmpty())
        Flush_();
    Event event;
    event.m_dwThreadId = Loomer::_GetCurrentThreadId();
    event.m_Time.GetCurrentDateTime();
    event.m_strText = text;
    event.m_bUtf8 = utf8;
    m_BufferedEvents.Add(event);
    m_pFlushTimer->SetEnabled(true); // no change while it runs: it counts from the first event
    if (m_bAccumulateLines) {
        m_AccumulatedLines.AddTail(wide ? StringW(*wide) : StringW(text));
        if (m_AccumulatedLines.GetCount() > kMaxAccumulatedLines)
            m_AccumulatedLines.RemoveHead();
    }
}

void EventLogFile::EnsureFileOpen_()
{
    if (m_File.IsOpen())
        return;
    m_File.Open(m_strFileName, Streams::amWrite, m_CreateMode, Streams::smShareRead);
    m_File.SeekByte64(0, Streams::SeekDir(2));
}

void EventLogFile::AppendStamp_(std::string& out, const Chronel::DateTime& time, int mode)
{
    // Lines come in bursts within one second: the text of a second is made once.
    constexpr std::int64_t kTicksPerSecond = 10000000;
    const std::int64_t second = time.GetValue() / kTicksPerSecond;
    if (second != m_nStampSecond || mode != m_nStampMode) {
        const StringA text = time.Format(mode == 2 ? "yyyy.MM.dd hh:mm:ss" : "hh:mm:ss", kUserDefaultLocale);
        m_strStamp.assign(text.c_str(), static_cast<std::size_t>(text.Length()));
        m_nStampSecond = second;
        m_nStampMode = mode;
    }
    out += m_strStamp;
}

void EventLogFile::AppendLine_(std::string& out, const Event& event)
{
    if (m_nPrefixMode == 2) {
        static const char kHex[] = "0123456789ABCDEF";
        char id[8];
        for (int i = 0; i < 8; ++i)
            id[i] = kHex[(event.m_dwThreadId >> (28 - 4 * i)) & 0xF];
        out += "[ThreadID=";
        out.append(id, sizeof id);
        out += ", dt=";
        AppendStamp_(out, event.m_Time, 2);
        out += "] ";
    } else if (m_nPrefixMode == 1) {
        out += "[dt=";
        AppendStamp_(out, event.m_Time, 1);
        out += "] ";
    }
    StringA converted;
    const char* p = event.m_strText.c_str();
    int length = event.m_strText.Length();
    if (!event.m_bUtf8) {
        bool ascii = true;
        for (int i = 0; i < length && ascii; ++i)
            ascii = static_cast<unsigned char>(p[i]) < 0x80;
        if (!ascii) {
            const StringW wide(event.m_strText);
            converted.CopyCP(kUtf8, wide.c_str(), wide.Length());
            p = converted.c_str();
            length = converted.Length();
        }
    }
    // A line feed with the carriage returns before it becomes one CR LF; a lone
    // carriage return stays. Runs without either are copied whole.
    const char* end = p + length;
    if (!std::memchr(p, '\n', static_cast<std::size_t>(length)) &&
        !std::memchr(p, '\r', static_cast<std::size_t>(length))) {
        out.append(p, static_cast<std::size_t>(length));
        p = end;
    }
    while (p < end) {
        const char* stop = p;
        while (stop < end && *stop != '\r' && *stop != '\n')
            ++stop;
        out.append(p, static_cast<std::size_t>(stop - p));
        if (stop == end)
            break;
        const char* crs = stop;
        while (stop < end && *stop == '\r')
            ++stop;
        if (stop < end && *stop == '\n') {
            out += "\r\n";
            ++stop;
        } else {
            out.append(crs, static_cast<std::size_t>(stop - crs));
        }
        p = stop;
    }
    out += "\r\n";
}

void EventLogFile::Flush_()
{
    if (!IsOpen())
        Faulter::ThrowAssertException("m_bIsOpen", kSource, __LINE__);
    EnsureFileOpen_();
    if (m_BufferedEvents.IsEmpty())
        Faulter::ThrowAssertException("!m_BufferedEvents.IsEmpty()", kSource, __LINE__);
    std::string out;
    out.reserve(static_cast<std::size_t>(m_BufferedEvents.Count()) * 64);
    for (int i = 0; i < m_BufferedEvents.Count(); ++i)
        AppendLine_(out, m_BufferedEvents[i]);
    m_File.WriteBytes(out.data(), static_cast<int>(out.size()));
    m_BufferedEvents.Empty(); // only once every event reached the file
    m_File.Flush();
}

bool EventLogFile::Get_AccumulateLines() const
{
    Lock lock(this, kSource, __LINE__);
    return m_bAccumulateLines;
}

void EventLogFile::Set_AccumulateLines(bool accumulate)
{
    Lock lock(this, kSource, __LINE__);
    m_bAccumulateLines = accumulate;
}

void EventLogFile::GetAccumulatedLines(TextInserter target)
{
    Lock lock(this, kSource, __LINE__);
    target.Empty();
    for (auto it = m_AccumulatedLines.GetFirstIterator(); !it.AtEnd(); it.Next())
        target.Add(it.At());
    m_AccumulatedLines.RemoveAll();
}

// ---- free functions ------------------------------------------------------------------

int GetDefaultBufferLimit()
{
    return 1000;
}

const Chronel::TimeSpan& GetDefaultFlushTimerInterval()
{
    static const Chronel::TimeSpan interval = [] {
        Chronel::TimeSpan span;
        span.SetAsSeconds(10.0);
        return span;
    }();
    return interval;
}

Holdwell::CoPtr<IEventLogFile> CreateEventLogFile(int bufferLimit, const Chronel::TimeSpan& flushInterval)
{
    return Holdwell::CoPtr<IEventLogFile>(
        static_cast<IEventLogFile*>(new Holdwell::UnknownImplT<EventLogFile>(bufferLimit, flushInterval)));
}

Holdwell::CoPtr<IEventLogFile> CreateEventLogFile(const StringW& fileName, Streams::CreateMode createMode,
                                                  int bufferLimit, const Chronel::TimeSpan& flushInterval)
{
    Holdwell::CoPtr<IEventLogFile> log = CreateEventLogFile(bufferLimit, flushInterval);
    log->Open(fileName, createMode, bufferLimit, flushInterval);
    return log;
}

namespace Private {

void StopFlushTimer(IEventLogFile* log)
{
    EventLogFile* object = nullptr;
    if (log &&
        SUCCEEDED(log->QueryInterface(uuidT<EventLogFile>::uuid(), reinterpret_cast<void**>(&object)))) {
        object->StopFlushTimer();
        object->Release();
    }
}

} // namespace Private

EventLogFileLock::EventLogFileLock(const IEventLogFile* log, const char* file, int line)
{
    if (!log)
        return;
    EventLogFile* object = nullptr;
    if (FAILED(const_cast<IEventLogFile*>(log)->QueryInterface(uuidT<EventLogFile>::uuid(),
                                                               reinterpret_cast<void**>(&object))))
        Faulter::ThrowAssertException("the log is an EventLogFile", kSource, __LINE__);
    m_pLog = Holdwell::CoPtr<IUnknown>(static_cast<IEventLogFile*>(object), false);
    m_pMutex = object->GetThreadMutex();
    Loomtrace::DbgAcquire(static_cast<Holdwell::ThreadMutex*>(m_pMutex), this, file, line);
}

EventLogFileLock::~EventLogFileLock()
{
    if (m_pMutex)
        Loomtrace::DbgRelease(static_cast<Holdwell::ThreadMutex*>(m_pMutex), this);
}

} // namespace Ledgerly
