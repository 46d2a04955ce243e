// The program log: one process-wide log file (the global instance) behind free
// functions. OpenLogFile makes it at its first call (with the default buffer limit
// and flush interval) and installs the library's error logger in Faulter, so that
// logged exceptions and messages become lines of the file, and sets the helper
// library's log hooks (vosk::g_WriteLog, g_WriteLogV) to WriteLog and WriteLogV;
// CloseLogFile clears the hooks, removes the logger and closes the file. Without a global instance, or while
// it is closed, every write does nothing.
#pragma once

#include "Ledgerly_EventLogFile.h"

namespace Ledgerly {

void OpenLogFile(const Textura::StringT<char16_t>& fileName, int bufferLimit,
                 const Chronel::TimeSpan& flushInterval);
void CloseLogFile();
void FlushLogFile();

void WriteLog(const char* text);
void WriteLog(const char16_t* text);
void WriteLog(const Textura::LightStringT<char16_t>& text);
void WriteLog(const Textura::StringT<char>& text);
void WriteLog(const Textura::StringT<char16_t>& text);

void WriteLogV(const char* format, platform::FormatArgs args);
void WriteLogV(const char16_t* format, platform::FormatArgs args);

template <class... A>
void WriteLogFmt(const char* format, const A&... args)
{
    WriteLogV(format, platform::PackedFormatArgs<A...>(args...).args());
}
template <class... A>
void WriteLogFmt(const char16_t* format, const A&... args)
{
    WriteLogV(format, platform::PackedFormatArgs<A...>(args...).args());
}

bool Get_AccumulateLines();
void Set_AccumulateLines(bool accumulate);
void GetAccumulatedLines(TextInserter target);

} // namespace Ledgerly
