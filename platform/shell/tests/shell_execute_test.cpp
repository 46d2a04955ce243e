#include "platform/shell.h"

#include "platform/codepage.h"

#include <kelmar/testing/Files.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace platform {
namespace {

using KelmarTest::TemporaryFolder;

std::intptr_t Code(HINSTANCE result)
{
    return reinterpret_cast<std::intptr_t>(result);
}

// Waits (with a generous guard against a hang) until `done` holds.
template <typename Done>
bool Eventually(Done done)
{
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > guard)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A fake opener: a script that records its own path and its arguments, one a line,
// and its process id, then waits for a gate file when asked to, and exits with the
// status given. It is installed as the opener while the fixture lives.
class FakeOpener : public ::testing::Test
{
protected:
    void Install(int exitStatus = 0, bool waitForGate = false)
    {
        const std::string script = m_folder.Path("opener").string();
        std::ofstream out(script);
        out << "#!/bin/sh\n"
            << "printf '%s\\n' \"$0\" \"$@\" > '" << Record() << ".part'\n"
            << "echo $$ > '" << Record() << ".pid'\n"
            << "mv '" << Record() << ".part' '" << Record() << "'\n";
        if (waitForGate)
            out << "while [ ! -e '" << Gate() << "' ]; do sleep 0.05; done\n";
        out << "exit " << exitStatus << "\n";
        out.close();
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        SetShellOpener(script.c_str());
    }
    void TearDown() override { SetShellOpener(nullptr); }

    std::string Record() const { return m_folder.Path("record").string(); }
    std::string Gate() const { return m_folder.Path("gate").string(); }
    std::string OpenerPath() const { return m_folder.Path("opener").string(); }
    bool Started() const { return std::filesystem::exists(Record()); }
    // The opener's arguments without its own path.
    std::vector<std::string> Arguments() const
    {
        std::istringstream in(KelmarTest::ReadFile(Record()));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        EXPECT_FALSE(lines.empty());
        EXPECT_EQ(OpenerPath(), lines.empty() ? "" : lines.front());
        if (!lines.empty())
            lines.erase(lines.begin());
        return lines;
    }
    pid_t OpenerId() const { return pid_t(std::stol(KelmarTest::ReadFile(Record() + ".pid"))); }
    void Forget() const
    {
        std::filesystem::remove(Record());
        std::filesystem::remove(Record() + ".pid");
    }

    TemporaryFolder m_folder{"shell-opener"};
    TemporaryFolder m_files{"shell-files"};
};

TEST_F(FakeOpener, OpensFilesFoldersAndListedUrlsAsOneArgumentAndRefusesTheRest)
{
    Install();
    KelmarTest::WriteFile(m_files.Path("report.rtf"), "{\\rtf1}");
    KelmarTest::WriteFile(m_files.Path("-n"), "");
    KelmarTest::WriteFile(m_files.Path("a b;rm x"), "");
    const std::string files = m_files.Root().string();
    struct Case
    {
        const char16_t* verb;
        std::u16string file;
        const char16_t* directory;
        std::intptr_t code;
        std::string argument; // empty: nothing started
    };
    const std::u16string root = FromUtf8(files);
    const Case cases[] = {
        {u"open", root + u"/report.rtf", nullptr, 42, files + "/report.rtf"},
        {nullptr, root, nullptr, 42, files},
        {u"explore", root, nullptr, 42, files},
        {u"OPEN", u"report.rtf", root.c_str(), 42, files + "/report.rtf"},
        // A name that would read as an option reaches the opener as an absolute path.
        {u"open", u"-n", root.c_str(), 42, files + "/-n"},
        {u"open", u"a b;rm x", root.c_str(), 42, files + "/a b;rm x"},
        {u"open", u"https://example.org/a b;rm x", nullptr, 42, "https://example.org/a b;rm x"},
        {u"open", u"mailto:archiv@example.org", nullptr, 42, "mailto:archiv@example.org"},
        {u"open", u"file:///tmp/x y", nullptr, 42, "file:///tmp/x y"},
        {u"open", u"FTP://example.org/", nullptr, 42, "FTP://example.org/"},
        {u"open", root + u"/none.rtf", nullptr, 2, ""},
        {u"open", root + u"/none/report.rtf", nullptr, 3, ""},
        {u"open", u"", nullptr, 2, ""},
        {u"open", u"javascript:x", nullptr, 31, ""},
        {u"open", u"ms-settings:display", nullptr, 31, ""},
        {u"print", root + u"/report.rtf", nullptr, 31, ""},
        {u"properties", root, nullptr, 31, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.file));
        Forget();
        EXPECT_EQ(c.code,
                  Code(ShellExecuteW(nullptr, c.verb, c.file.c_str(), u"--ignored", c.directory, SW_SHOW)));
        if (c.argument.empty())
            EXPECT_FALSE(Started());
        else
            EXPECT_EQ(std::vector<std::string>{c.argument}, Arguments());
    }
}

TEST_F(FakeOpener, TheRelativeNameOfTheEightBitFormIsTakenFromTheCurrentFolder)
{
    Install();
    KelmarTest::WriteFile(m_files.Path("Z\xc3\xbcrich.txt"), "");
    KelmarTest::CurrentFolder current(m_files.Root());
    EXPECT_EQ(42, Code(ShellExecuteA(nullptr, nullptr, "Z\xfcrich.txt", nullptr, nullptr, SW_SHOWDEFAULT)));
    EXPECT_EQ(std::vector<std::string>{m_files.Path("Z\xc3\xbcrich.txt").string()}, Arguments());
}

TEST_F(FakeOpener, TheOpenersExitStatusBecomesTheResult)
{
    const struct
    {
        int exit;
        std::intptr_t code;
    } cases[] = {{0, 42}, {2, 2}, {3, 31}, {4, 31}, {1, 31}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exit);
        Install(c.exit);
        EXPECT_EQ(c.code,
                  Code(ShellExecuteW(nullptr, u"open", u"https://example.org/", nullptr, nullptr, SW_SHOW)));
    }
    SetShellOpener(m_folder.Path("missing-opener").c_str());
    EXPECT_EQ(31, Code(ShellExecuteW(nullptr, u"open", u"https://example.org/", nullptr, nullptr, SW_SHOW)));
    SetShellOpener("no-such-opener-on-path");
    EXPECT_EQ(31, Code(ShellExecuteW(nullptr, u"open", u"https://example.org/", nullptr, nullptr, SW_SHOW)));
}

TEST_F(FakeOpener, AnOpenerStillRunningSucceedsAndIsReapedOnceItEnds)
{
    Install(0, true);
    EXPECT_EQ(42, Code(ShellExecuteW(nullptr, u"open", u"https://example.org/", nullptr, nullptr, SW_SHOW)));
    ASSERT_TRUE(Eventually([&] { return Started(); }));
    const pid_t opener = OpenerId();
    EXPECT_EQ(0, ::kill(opener, 0)); // still running, not yet ended
    KelmarTest::WriteFile(Gate(), "");
    // Reaped: the id no longer names even a zombie.
    EXPECT_TRUE(Eventually([&] { return ::kill(opener, 0) != 0 && errno == ESRCH; }));
}

TEST_F(FakeOpener, TheExtendedFormReportsThroughTheStructureAndTheLastError)
{
    Install();
    KelmarTest::WriteFile(m_files.Path("export.rtf"), "");
    const std::u16string file = FromUtf8(m_files.Path("export.rtf").string());

    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = u"open";
    info.lpFile = file.c_str();
    info.nShow = SW_SHOW;
    ASSERT_TRUE(ShellExecuteExW(&info));
    EXPECT_EQ(42, Code(info.hInstApp));
    ASSERT_NE(nullptr, info.hProcess);
    EXPECT_EQ(DWORD(OpenerId()), GetProcessId(info.hProcess));
    EXPECT_TRUE(CloseHandle(info.hProcess));

    const std::string missing = m_files.Path("none.rtf").string();
    SHELLEXECUTEINFOA ansi{};
    ansi.cbSize = sizeof(ansi);
    ansi.fMask = SEE_MASK_NOCLOSEPROCESS;
    ansi.lpFile = missing.c_str();
    Forget();
    EXPECT_FALSE(ShellExecuteExA(&ansi));
    EXPECT_EQ(2u, GetLastError());
    EXPECT_EQ(2, Code(ansi.hInstApp));
    EXPECT_EQ(nullptr, ansi.hProcess);
    EXPECT_FALSE(Started());

    info.cbSize = sizeof(info) - 8;
    EXPECT_FALSE(ShellExecuteExW(&info));
    EXPECT_EQ(87u, GetLastError());
}

} // namespace
} // namespace platform
