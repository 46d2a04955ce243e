#include "Ledgerly_LogFile.h"

#include <Faulter_Factory.h>
#include <vosk_LogHooks.h>

#include <atomic>
#include <mutex>
#include <string>

namespace Ledgerly {

namespace Private {
void StopFlushTimer(IEventLogFile* log); // in the log file's unit
} // namespace Private

using StringW = Textura::StringT<char16_t>;

namespace {

// The global instance, made once by the first OpenLogFile and kept for the life
// of the process (it is closed, not destroyed, when the library unloads, so that
// its timer thread never outlives the threading library's own state).
std::mutex g_CreateMutex;
std::atomic<IEventLogFile*> g_pGlobalInstance{nullptr};

IEventLogFile* Global()
{
    return g_pGlobalInstance.load(std::memory_order_acquire);
}

// Each Write is one narrow event of the global instance.
class EventLogWriteStream : public Faulter::CountedImplT<Faulter::_IWriteStream>
{
public:
    void Write(const char* data, int length) override
    {
        if (IEventLogFile* log = Global())
            log->Write(Textura::LightStringT<char>(data, length));
    }
};

// Gathers what one exception writes: an information may write itself in several
// pieces, and the whole of it is one line.
class GatheringWriteStream : public Faulter::CountedImplT<Faulter::_IWriteStream>
{
public:
    void Write(const char* data, int length) override
    {
        if (data && length > 0)
            m_text.append(data, static_cast<std::size_t>(length));
    }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

class ErrorLogger : public Faulter::CountedImplT<Faulter::IErrorLogger>
{
public:
    void LogException(Faulter::ExceptionInfoPtr info) override
    {
        if (!Global() || !info)
            return;
        zunt::Pointers::RefPtr<GatheringWriteStream> gathered(new GatheringWriteStream);
        info->Write(Faulter::WriteStreamPtr(gathered));
        Stream()->Write(gathered->Text().data(), static_cast<int>(gathered->Text().size()));
    }
    void LogMessage(const char* text, int length) override
    {
        if (!Global())
            return;
        Stream()->Write(text, length);
    }

private:
    Faulter::WriteStreamPtr Stream()
    {
        std::call_once(m_StreamMade,
                       [this] { m_pStream = Faulter::WriteStreamPtr(new EventLogWriteStream); });
        return m_pStream;
    }

    std::once_flag m_StreamMade;
    Faulter::WriteStreamPtr m_pStream;
};

Faulter::ErrorLoggerPtr g_pErrorLogger;

// Closes the log and takes the logger out of Faulter when the library unloads.
struct Shutdown
{
    ~Shutdown()
    {
        try {
            CloseLogFile();
        } catch (...) {
        }
        // No tick after the library's own state is gone.
        Private::StopFlushTimer(Global());
        g_pErrorLogger = Faulter::ErrorLoggerPtr();
    }
} g_Shutdown;

} // namespace

void OpenLogFile(const StringW& fileName, int bufferLimit, const Chronel::TimeSpan& flushInterval)
{
    CloseLogFile();
    {
        std::lock_guard<std::mutex> lock(g_CreateMutex);
        if (!Global()) {
            Holdwell::CoPtr<IEventLogFile> log =
                CreateEventLogFile(GetDefaultBufferLimit(), GetDefaultFlushTimerInterval());
            log->AddRef(); // the library's own reference, for the life of the process
            g_pGlobalInstance.store(log.Get(), std::memory_order_release);
        }
        if (!g_pErrorLogger)
            g_pErrorLogger = Faulter::ErrorLoggerPtr(new ErrorLogger);
    }
    Global()->Open(fileName, Streams::crCreateAlways, bufferLimit, flushInterval);
    Faulter::SetErrorLogger(g_pErrorLogger);
    // What the helper library logs goes to the open file as well.
    vosk::g_WriteLog = static_cast<void (*)(const char*)>(&WriteLog);
    vosk::g_WriteLogV = static_cast<void (*)(const char*, platform::FormatArgs)>(&WriteLogV);
}

void CloseLogFile()
{
    vosk::g_WriteLog = nullptr;
    vosk::g_WriteLogV = nullptr;
    Faulter::SetErrorLogger(Faulter::ErrorLoggerPtr());
    if (IEventLogFile* log = Global())
        log->Close();
}

void FlushLogFile()
{
    if (IEventLogFile* log = Global())
        log->Flush();
}

void WriteLog(const char* text)
{
    if (IEventLogFile* log = Global())
        log->Write(Textura::LightStringT<char>(text));
}

void WriteLog(const char16_t* text)
{
    if (IEventLogFile* log = Global())
        log->Write(Textura::LightStringT<char16_t>(text));
}

void WriteLog(const Textura::LightStringT<char16_t>& text)
{
    if (IEventLogFile* log = Global())
        log->Write(text);
}

void WriteLog(const Textura::StringT<char>& text)
{
    if (IEventLogFile* log = Global())
        log->Write(Textura::LightStringT<char>(text));
}

void WriteLog(const StringW& text)
{
    if (IEventLogFile* log = Global())
        log->Write(Textura::LightStringT<char16_t>(text));
}

void WriteLogV(const char* format, platform::FormatArgs args)
{
    if (IEventLogFile* log = Global())
        log->WriteV(format, args);
}

void WriteLogV(const char16_t* format, platform::FormatArgs args)
{
    if (IEventLogFile* log = Global())
        log->WriteV(format, args);
}

bool Get_AccumulateLines()
{
    IEventLogFile* log = Global();
    return log && Holdwell::CoPtr<IAccumulateLines>(Holdwell::CoPtr<IEventLogFile>(log, true))
                      ->Get_AccumulateLines();
}

void Set_AccumulateLines(bool accumulate)
{
    if (IEventLogFile* log = Global())
        Holdwell::CoPtr<IAccumulateLines>(Holdwell::CoPtr<IEventLogFile>(log, true))
            ->Set_AccumulateLines(accumulate);
}

void GetAccumulatedLines(TextInserter target)
{
    if (IEventLogFile* log = Global())
        Holdwell::CoPtr<IAccumulateLines>(Holdwell::CoPtr<IEventLogFile>(log, true))
            ->GetAccumulatedLines(target);
}

} // namespace Ledgerly
