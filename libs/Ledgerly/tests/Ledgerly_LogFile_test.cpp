#include "Ledgerly_TestSupport.h"

#include <Ledgerly_LogFile.h>

#include <Faulter_Errors.h>
#include <Faulter_Factory.h>
#include <vosk_Arrays.h>
#include <vosk_LogHooks.h>

using namespace Ledgerly;
using LedgerlyTest::Lines;
using LedgerlyTest::ReadFile;
using LedgerlyTest::TempFolder;
using LedgerlyTest::TextOf;
using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;

namespace {

// Each test runs in a process of its own, so the global instance starts absent.
TEST(LogFile, WritesBeforeOpenAndAfterCloseDoNothing)
{
    TempFolder folder;
    const std::string path = folder.File("program.log");
    WriteLog("before");
    FlushLogFile();
    EXPECT_FALSE(Get_AccumulateLines());
    OpenLogFile(TempFolder::Wide(path), GetDefaultBufferLimit(), GetDefaultFlushTimerInterval());
    WriteLog(u"inside");
    WriteLogFmt("%s %d", "formatted", 2);
    CloseLogFile();
    WriteLog(StringA("after"));
    FlushLogFile();
    const std::vector<std::string> lines = Lines(ReadFile(path));
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("inside", TextOf(lines[0]));
    EXPECT_EQ("formatted 2", TextOf(lines[1]));
}

TEST(LogFile, TheErrorLoggerIsInstalledWhileTheLogIsOpen)
{
    TempFolder folder;
    const std::string path = folder.File("program.log");
    EXPECT_TRUE(Faulter::GetErrorLogger().IsNull());
    OpenLogFile(TempFolder::Wide(path), 100, GetDefaultFlushTimerInterval());
    EXPECT_FALSE(Faulter::GetErrorLogger().IsNull());
    Faulter::LogMessage("a message", 9);
    try {
        Faulter::ThrowExceptionWithCode(7, "failed with %s", "reason");
    } catch (const Faulter::InformativeException& e) {
        Faulter::LogException(e.GetExceptionInfo());
    }
    CloseLogFile();
    EXPECT_TRUE(Faulter::GetErrorLogger().IsNull());
    Faulter::LogMessage("not logged", 10);

    const std::vector<std::string> lines = Lines(ReadFile(path));
    // The default factory logs an error as it raises it, and the handler here logs
    // it once more: each time one line.
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("a message", TextOf(lines[0]));
    EXPECT_EQ("Exception: ErrCode=7, ErrMsg=failed with reason", TextOf(lines[1]));
    EXPECT_EQ("ErrCode=7, ErrMsg=failed with reason", TextOf(lines[2]));
}

TEST(LogFile, ReopeningStartsTheFileAgainAndAccumulatesThroughTheGlobalLog)
{
    TempFolder folder;
    const std::string path = folder.File("program.log");
    OpenLogFile(TempFolder::Wide(path), 100, GetDefaultFlushTimerInterval());
    WriteLog("first run");
    OpenLogFile(TempFolder::Wide(path), 100, GetDefaultFlushTimerInterval());
    Set_AccumulateLines(true);
    EXPECT_TRUE(Get_AccumulateLines());
    WriteLog(StringW(u"second run"));
    FlushLogFile();
    const std::vector<std::string> lines = Lines(ReadFile(path));
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("second run", TextOf(lines[0]));
    vosk::ArrayT<StringW> read;
    vosk::ArrayInserterT<StringW> inserter(&read);
    GetAccumulatedLines(TextInserter(inserter));
    ASSERT_EQ(1, read.Count());
    EXPECT_EQ(StringW(u"second run"), read[0]);
    CloseLogFile();
}

TEST(LogFile, HelperLibraryLogsThroughItsHooksWhileTheFileIsOpen)
{
    TempFolder folder;
    const std::string path = folder.File("program.log");
    EXPECT_EQ(nullptr, vosk::g_WriteLog);
    OpenLogFile(TempFolder::Wide(path), GetDefaultBufferLimit(), GetDefaultFlushTimerInterval());
    ASSERT_NE(nullptr, vosk::g_WriteLog);
    ASSERT_NE(nullptr, vosk::g_WriteLogV);
    vosk::g_WriteLog("hooked");
    vosk::g_WriteLogV("%s %d", platform::PackedFormatArgs<const char*, int>("formatted", 3).args());
    CloseLogFile();
    EXPECT_EQ(nullptr, vosk::g_WriteLog);
    EXPECT_EQ(nullptr, vosk::g_WriteLogV);
    const std::vector<std::string> lines = Lines(ReadFile(path));
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("hooked", TextOf(lines[0]));
    EXPECT_EQ("formatted 3", TextOf(lines[1]));
}

} // namespace
