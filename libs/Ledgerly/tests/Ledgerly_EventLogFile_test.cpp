#include "Ledgerly_TestSupport.h"

#include <Ledgerly_EventLogFile.h>

#include <Chronel_DateTime.h>
#include <Loomer_Threads.h>
#include <vosk_Arrays.h>

#include <gmock/gmock.h>

#include <ctime>
#include <regex>
#include <set>
#include <thread>

using namespace Ledgerly;
using LedgerlyTest::Lines;
using LedgerlyTest::ReadFile;
using LedgerlyTest::TempFolder;
using LedgerlyTest::TextOf;
using LedgerlyTest::WriteFile;
using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;

namespace {

Chronel::TimeSpan Seconds(double seconds)
{
    Chronel::TimeSpan span;
    span.SetAsSeconds(seconds);
    return span;
}

const Chronel::TimeSpan kHour = Seconds(3600);

class EventLogFileTest : public ::testing::Test
{
protected:
    Holdwell::CoPtr<IEventLogFile> Open(Streams::CreateMode mode, int limit = 1000,
                                        const Chronel::TimeSpan& interval = kHour)
    {
        return CreateEventLogFile(TempFolder::Wide(m_path), mode, limit, interval);
    }

    TempFolder m_folder;
    std::string m_path = m_folder.File("program.log");
};

TEST_F(EventLogFileTest, CreateAlwaysEmptiesTheFileAtTheFirstWriteNotAtOpen)
{
    WriteFile(m_path, "old line\r\n");
    auto log = Open(Streams::crCreateAlways);
    EXPECT_EQ("old line\r\n", ReadFile(m_path));
    log->SetPrefixMode(0);
    log->Write(StringA("new"));
    EXPECT_EQ("", ReadFile(m_path));
    log->Flush();
    EXPECT_EQ("new\r\n", ReadFile(m_path));

    const std::string unused = m_folder.File("unused.log");
    CreateEventLogFile(TempFolder::Wide(unused), Streams::crCreateAlways, 10, kHour)->Close();
    EXPECT_FALSE(std::filesystem::exists(unused));
}

TEST_F(EventLogFileTest, AnOpeningModeAppends)
{
    WriteFile(m_path, "old line\r\n");
    auto log = Open(Streams::crOpenAlways);
    log->SetPrefixMode(0);
    log->Write(StringA("appended"));
    log->Close();
    EXPECT_EQ("old line\r\nappended\r\n", ReadFile(m_path));
    EXPECT_FALSE(log->IsOpen());
    log->Write(StringA("after close")); // nothing
    log->Flush();
    EXPECT_EQ("old line\r\nappended\r\n", ReadFile(m_path));
}

TEST_F(EventLogFileTest, TheThreeLineForms)
{
    auto log = Open(Streams::crCreateAlways);
    const std::time_t before = std::time(nullptr);
    log->Write(StringA("default form"));
    log->SetPrefixMode(1);
    log->Write(StringA("time form"));
    log->SetPrefixMode(7);
    log->Write(StringA("bare"));
    const std::time_t after = std::time(nullptr);
    log->Flush(); // the prefix mode at the flush decides
    log->SetPrefixMode(2);
    log->Write(StringA("default again"));
    log->Close();

    const std::vector<std::string> lines = Lines(ReadFile(m_path));
    ASSERT_EQ(4u, lines.size());
    EXPECT_EQ("default form", lines[0]);
    EXPECT_EQ("time form", lines[1]);
    EXPECT_EQ("bare", lines[2]);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(
        lines[3], m,
        std::regex(
            R"(\[ThreadID=([0-9A-F]{8}), dt=(\d{4})\.(\d\d)\.(\d\d) (\d\d):(\d\d):(\d\d)\] default again)")))
        << lines[3];
    char id[16];
    std::snprintf(id, sizeof id, "%08X", Loomer::_GetCurrentThreadId());
    EXPECT_EQ(id, m[1].str());
    // 24-hour clock: the hour is the one of the local time around the write.
    char hourBefore[4], hourAfter[4];
    std::strftime(hourBefore, sizeof hourBefore, "%H", std::localtime(&before));
    std::strftime(hourAfter, sizeof hourAfter, "%H", std::localtime(&after));
    EXPECT_THAT(m[5].str(), ::testing::AnyOf(std::string(hourBefore), std::string(hourAfter)));
}

TEST_F(EventLogFileTest, TimeFormHasHoursMinutesSeconds)
{
    auto log = Open(Streams::crCreateAlways);
    log->SetPrefixMode(1);
    log->Write(StringA("x"));
    log->Close();
    EXPECT_TRUE(std::regex_match(ReadFile(m_path), std::regex(R"(\[dt=\d\d:\d\d:\d\d\] x\r\n)")))
        << ReadFile(m_path);
}

TEST_F(EventLogFileTest, LineBreaksAndTextsAreWrittenAsUtf8Lines)
{
    auto log = Open(Streams::crCreateAlways);
    log->SetPrefixMode(0);
    log->Write(StringA("first\nsecond\r\nthird\rsame"));
    log->Write(StringA("caf\xE9"));                            // ANSI
    log->Write(StringW(u"Gr\u00FC\u00DFe \u20AC \U0001F600")); // wide
    log->WriteFmt("%s=%d", "n", 5);
    log->WriteFmt(u"%s!", u"wide");
    log->Close();
    EXPECT_EQ("first\r\nsecond\r\nthird\rsame\r\n"
              "caf\xC3\xA9\r\n"
              "Gr\xC3\xBC\xC3\x9F"
              "e \xE2\x82\xAC \xF0\x9F\x98\x80\r\n"
              "n=5\r\n"
              "wide!\r\n",
              ReadFile(m_path));
}

TEST_F(EventLogFileTest, TheWriteAfterAFullBufferFlushesItFirst)
{
    auto log = Open(Streams::crCreateAlways, GetDefaultBufferLimit());
    log->SetPrefixMode(0);
    for (int i = 0; i < 1000; ++i)
        log->WriteFmt("line %d", i);
    EXPECT_EQ("", ReadFile(m_path));
    log->Write(StringA("line 1000"));
    std::vector<std::string> lines = Lines(ReadFile(m_path));
    ASSERT_EQ(1000u, lines.size());
    EXPECT_EQ("line 999", lines.back());
    log->Flush();
    lines = Lines(ReadFile(m_path));
    ASSERT_EQ(1001u, lines.size());
    EXPECT_EQ("line 1000", lines.back());
}

TEST_F(EventLogFileTest, TheTimerFlushesAndLinesKeepTheTimeOfTheirWrite)
{
    auto log = Open(Streams::crCreateAlways, 1000, Seconds(0.05));
    Chronel::DateTime written;
    written.GetCurrentDateTime();
    log->Write(StringA("by the timer"));
    ASSERT_TRUE(LedgerlyTest::Eventually([&] { return !ReadFile(m_path).empty(); }));
    const std::vector<std::string> lines = Lines(ReadFile(m_path));
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("by the timer", TextOf(lines[0]));
    // the second of the write (or the next one, had it just turned)
    const std::string stamp = lines[0].substr(lines[0].find("dt=") + 3, 19);
    Chronel::DateTime next = written;
    next.Add(Seconds(1));
    EXPECT_THAT(stamp, ::testing::AnyOf(std::string(written.Format("yyyy.MM.dd hh:mm:ss", 1024).c_str()),
                                        std::string(next.Format("yyyy.MM.dd hh:mm:ss", 1024).c_str())));
}

TEST_F(EventLogFileTest, ManyThreadsWritingAtOnceLoseAndTearNoLine)
{
    auto log = Open(Streams::crCreateAlways, 64, Seconds(0.01));
    constexpr int kThreads = 8;
    constexpr int kLines = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < kLines; ++i) {
                log->WriteFmt("t%d-%d", t, i);
                if (i % 100 == 0)
                    log->Flush();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    log->Close();
    const std::vector<std::string> lines = Lines(ReadFile(m_path));
    ASSERT_EQ(static_cast<std::size_t>(kThreads * kLines), lines.size());
    std::set<std::string> texts;
    const std::regex form(R"(\[ThreadID=[0-9A-F]{8}, dt=\d{4}\.\d\d\.\d\d \d\d:\d\d:\d\d\] t\d-\d+)");
    for (const std::string& line : lines) {
        EXPECT_TRUE(std::regex_match(line, form)) << line;
        texts.insert(TextOf(line));
    }
    EXPECT_EQ(static_cast<std::size_t>(kThreads * kLines), texts.size());
}

TEST_F(EventLogFileTest, AFileThatCannotBeOpenedRaisesAndKeepsTheLogOpen)
{
    const std::string path = m_folder.File("missing/program.log");
    auto log = CreateEventLogFile(TempFolder::Wide(path), Streams::crCreateAlways, 10, kHour);
    EXPECT_THROW(log->Write(StringA("lost")), Faulter::InformativeException);
    EXPECT_TRUE(log->IsOpen());
    std::filesystem::create_directory(m_folder.File("missing"));
    log->SetPrefixMode(0);
    log->Write(StringA("kept"));
    log->Close();
    EXPECT_EQ("kept\r\n", ReadFile(path));
}

TEST_F(EventLogFileTest, AccumulatedLinesKeepTheLatestTenThousandOldestFirst)
{
    auto log = Open(Streams::crCreateAlways, 100000);
    Holdwell::CoPtr<IAccumulateLines> lines(log);
    EXPECT_FALSE(lines->Get_AccumulateLines());
    lines->Set_AccumulateLines(true);
    log->Write(StringA("caf\xE9"));
    for (int i = 0; i < 10000; ++i)
        log->WriteFmt(u"w%d", i);
    vosk::ArrayT<StringW> read;
    read.Add(u"stale");
    vosk::ArrayInserterT<StringW> inserter(&read);
    lines->GetAccumulatedLines(TextInserter(inserter));
    ASSERT_EQ(10000, read.Count());
    EXPECT_EQ(StringW(u"w0"), read[0]);
    EXPECT_EQ(StringW(u"w9999"), read[9999]);
    lines->GetAccumulatedLines(TextInserter(inserter));
    EXPECT_EQ(0, read.Count());
    log->Write(StringA("caf\xE9"));
    lines->GetAccumulatedLines(TextInserter(inserter));
    ASSERT_EQ(1, read.Count());
    EXPECT_EQ(StringW(u"caf\u00E9"), read[0]);
}

TEST_F(EventLogFileTest, ALockKeepsTheLinesOfOneThreadTogether)
{
    auto log = Open(Streams::crCreateAlways);
    log->SetPrefixMode(0);
    std::thread other;
    {
        EventLogFileLock lock(log.Get(), __FILE__, __LINE__);
        other = std::thread([&log] { log->Write(StringA("other")); });
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // gives the other thread every chance
        log->Write(StringA("one"));
        log->Write(StringA("two"));
    }
    other.join();
    log->Close();
    EXPECT_EQ("one\r\ntwo\r\nother\r\n", ReadFile(m_path));
}

} // namespace
