// The SQL log of a connection: the entries every part of the database layer writes
// and the settings that steer them.
//
//   | entry            | form                                                              |
//   |------------------|-------------------------------------------------------------------|
//   | statement        | "[start=<start>, spent=<duration>] <statement>" CR LF, then per     |
//   |                  | value "<n> - '<value>'" CR LF (n from 1, quotes inside doubled)     |
//   | transaction step | "<step>(DBConnection=0x<address>, TransactionLevel=<level>)"        |
//   | transaction error| "<step> error: <message>"                                         |
//   | statement error  | "[FEHLER] <message>" CR LF                                          |
//
// The statement stands on one line: every run of white space becomes one blank. The
// start is the user locale's date and 24-hour time with milliseconds, the duration
// the long form of a time span ("15 msec", "< 1 msec"). The log file puts its own
// prefix and line end around each entry.
#include "Tablora_Connection.h"
#include "Tablora_LogFile.h"

#include <Ledgerly_EventLogFile.h>
#include <Pathwise_TimeStamp.h>

#include <platform/chartype.h>
#include <platform/locale.h>

namespace Tablora {

String Private::OpenLogFile(Ledgerly::IEventLogFile& file, const String& name, bool timeStamp)
{
    const String effective =
        timeStamp ? Pathwise::AddTimeStampToFileName(name, Chronel::DateTime::Now()) : name;
    file.Open(effective, Streams::crCreateAlways, Ledgerly::GetDefaultBufferLimit(),
              Ledgerly::GetDefaultFlushTimerInterval());
    return effective;
}

void DBConnection::WriteToLogFile(const StringA& entry) const
{
    if (!m_loggingEnabled)
        return;
    if (m_logFile->IsOpen())
        m_logFile->Write(entry);
    m_onLog(this, entry);
}

void DBConnection::WriteErrorLogFile(const String& message) const
{
    WriteToLogFile("[FEHLER] " + StringA(message) + "\r\n");
}

void DBConnection::DoLogStatement(const String& statement, const vosk::ArrayT<String>& values,
                                  const Chronel::DateTime& start, const Chronel::TimeSpan& duration) const
{
    StringA line(statement);
    line.ReplaceSpaces(' ', true);
    StringA entry = "[start=" + start.ToStringA(platform::LOCALE_USER_DEFAULT) +
                    ", spent=" + duration.ToStringA(platform::LOCALE_USER_DEFAULT) + "] " + line + "\r\n";
    for (int i = 0; i < values.Count(); ++i) {
        StringA number;
        number.FromInt(i + 1);
        entry += number + " - " + StringA(values[i].SQuote()) + "\r\n";
    }
    WriteToLogFile(entry);
}

void DBConnection::SetLoggingEnabled(bool enabled)
{
    if (enabled == m_loggingEnabled)
        return;
    m_loggingEnabled = enabled;
    if (!enabled) {
        m_logFile->Close();
        m_effectiveLogFileName.Empty();
        return;
    }
    if (m_logFileName.IsEmpty())
        return;
    m_effectiveLogFileName = Private::OpenLogFile(*m_logFile, m_logFileName, m_logFileTimeStampEnabled);
}

void DBConnection::SetLogFileName(const String& name)
{
    // Names that differ only in case name the same log.
    if (platform::CompareStringOrdinal(name.IsEmpty() ? u"" : name.c_str(), name.Length(),
                                       m_logFileName.IsEmpty() ? u"" : m_logFileName.c_str(),
                                       m_logFileName.Length(), true) == 2)
        return;
    const bool enabled = m_loggingEnabled;
    SetLoggingEnabled(false);
    m_logFileName = name;
    SetLoggingEnabled(enabled);
}

void DBConnection::SetLogFileTimeStampEnabled(bool enabled)
{
    if (enabled == m_logFileTimeStampEnabled)
        return;
    const bool logging = m_loggingEnabled;
    SetLoggingEnabled(false);
    m_logFileTimeStampEnabled = enabled;
    SetLoggingEnabled(logging);
}

} // namespace Tablora
