/*
 * Runs ShellExecuteW, ShellExecuteA and their extended forms against a fake opener and compares
 * the result code with what the opener recorded. The fixture holds that opener and a temporary
 * folder, and the test framework builds a new pair for each test. A call goes from a file name or
 * URL through the verb and existence checks to a started process, whose argument list,
 * descriptors, process id or exit status is then read back. In these tests 42 is the result for
 * success, and 2, 3 and 31 are the refusals.
 */
#include "platform/shell.h"

#include "platform/codepage.h"

#include <kelmar/testing/Eventually.h>
#include <kelmar/testing/FakeOpener.h>
#include <kelmar/testing/Files.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

using KelmarTest::Eventually;
using KelmarTest::FakeOpener;
using KelmarTest::TemporaryFolder;

// The result is a small number carried in a handle type, so it is cast back to an integer before
// it is compared.
std::intptr_t Code(HINSTANCE result)
{
    return reinterpret_cast<std::intptr_t>(result);
}

// The opener's arguments without its own path, which must come first.
std::vector<std::string> Arguments(const FakeOpener& opener)
{
    std::vector<std::string> lines = opener.Lines();
    if (lines.empty() || lines.front() != opener.Path()) {
        // ADD_FAILURE records the failure and carries on, because the ASSERT macros return no
        // value and cannot be used in a function that returns a vector. The empty list then fails
        // the caller's comparison as well.
        ADD_FAILURE() << "the opener's own path does not come first";
        return {};
    }
    lines.erase(lines.begin());
    return lines;
}

class ShellExecute : public ::testing::Test
{
protected:
    FakeOpener m_opener;
    TemporaryFolder m_files{"shell-files"};
};

TEST_F(ShellExecute, OpensFilesFoldersAndListedUrlsAsOneArgumentAndRefusesTheRest)
{
    KelmarTest::WriteFile(m_files.Path("report.rtf"), "{\\rtf1}");
    // This name looks like an option, and the next one holds a space and a semicolon that a
    // command line would split on. Both must arrive as one argument.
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
    // Each row gives the call and its outcome: "report.rtf" with the folder as directory must give
    // the folder's path plus "/report.rtf". A missing file gives 2 but a missing folder gives 3,
    // and a scheme or verb that is not accepted gives 31. The rows with "OPEN" and "FTP:" hold
    // that case does not matter, and a null verb acts like "open".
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
        // Clears the previous row's record, so that a start seen below belongs to this row.
        m_opener.Forget();
        // The parameters "--ignored" must not reach the opener: the comparison below is with a
        // list of exactly one argument.
        EXPECT_EQ(c.code,
                  Code(ShellExecuteW(nullptr, c.verb, c.file.c_str(), u"--ignored", c.directory, SW_SHOW)));
        if (c.argument.empty())
            EXPECT_FALSE(m_opener.Started());
        else
            EXPECT_EQ(std::vector<std::string>{c.argument}, Arguments(m_opener));
    }
}

TEST_F(ShellExecute, TheRelativeNameOfTheEightBitFormIsTakenFromTheCurrentFolder)
{
    // The name on disk is UTF-8, where the letter takes the two bytes C3 BC, while the call below
    // passes the single byte FC. The file is found only if the name is converted first.
    KelmarTest::WriteFile(m_files.Path("Z\xc3\xbcrich.txt"), "");
    KelmarTest::CurrentFolder current(m_files.Root());
    EXPECT_EQ(42, Code(ShellExecuteA(nullptr, nullptr, "Z\xfcrich.txt", nullptr, nullptr, SW_SHOWDEFAULT)));
    EXPECT_EQ(std::vector<std::string>{m_files.Path("Z\xc3\xbcrich.txt").string()}, Arguments(m_opener));
}

TEST_F(ShellExecute, TheOpenerInheritsNoDescriptorBeyondTheStandardStreams)
{
    const int inheritable = ::open("/dev/null", O_RDONLY); // no O_CLOEXEC, as a careless library leaves one
    // This catches a failed open, which gives -1, and the numbers 0 to 2, which the opener is
    // meant to inherit. The descriptor must stay open until the call has returned.
    ASSERT_GE(inheritable, 3);
    EXPECT_EQ(42, Code(ShellExecuteW(nullptr, u"open", u"https://example.org/", nullptr, nullptr, SW_SHOW)));
    ::close(inheritable);
    for (const std::string& fd : m_opener.Descriptors())
        EXPECT_NE(std::to_string(inheritable), fd);
}

TEST_F(ShellExecute, TheOpenersExitStatusBecomesTheResult)
{
    // An exit status is not passed on as it is: 2 stays 2, but 3 becomes 31, so the result 3 stays
    // reserved for a missing folder.
    const struct
    {
        int exit;
        std::intptr_t code;
    } cases[] = {{0, 42}, {2, 2}, {3, 31}, {4, 31}, {1, 31}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exit);
        m_opener.Install(c.exit);
        EXPECT_EQ(c.code,
                  Code(ShellExecuteW(nullptr, u"open", u"https://example.org/", nullptr, nullptr, SW_SHOW)));
    }
    SetShellOpener((m_files.Root() / "missing-opener").c_str());
    EXPECT_EQ(31, Code(ShellExecuteW(nullptr, u"open", u"https://example.org/", nullptr, nullptr, SW_SHOW)));
    SetShellOpener("no-such-opener-on-path");
    EXPECT_EQ(31, Code(ShellExecuteW(nullptr, u"open", u"https://example.org/", nullptr, nullptr, SW_SHOW)));
}

TEST_F(ShellExecute, AnOpenerStillRunningSucceedsAndIsReapedOnceItEnds)
{
    m_opener.Install(0, true);
    EXPECT_EQ(42, Code(ShellExecuteW(nullptr, u"open", u"https://example.org/", nullptr, nullptr, SW_SHOW)));
    // The call may return before the opener has recorded its start, so the test waits before it
    // reads the process id.
    ASSERT_TRUE(Eventually([&] { return m_opener.Started(); }));
    const pid_t opener = m_opener.ProcessId();
    // Signal 0 delivers nothing and only asks whether the id exists. A zombie would pass too,
    // which is why the wait at the end looks for ESRCH.
    EXPECT_EQ(0, ::kill(opener, 0)); // still running, not yet ended
    // The opener was installed to wait for this file, so writing it lets the process end.
    KelmarTest::WriteFile(m_opener.Gate(), "");
    // Reaped: the id no longer names even a zombie.
    EXPECT_TRUE(Eventually([&] { return ::kill(opener, 0) != 0 && errno == ESRCH; }));
}

TEST_F(ShellExecute, TheExtendedFormReportsThroughTheStructureAndTheLastError)
{
    KelmarTest::WriteFile(m_files.Path("export.rtf"), "");
    const std::u16string file = FromUtf8(m_files.Path("export.rtf").string());

    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // With this flag the call hands out a process handle, which the caller has to close.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = u"open";
    info.lpFile = file.c_str();
    info.nShow = SW_SHOW;
    ASSERT_TRUE(ShellExecuteExW(&info));
    EXPECT_EQ(42, Code(info.hInstApp));
    ASSERT_NE(nullptr, info.hProcess);
    EXPECT_EQ(DWORD(m_opener.ProcessId()), GetProcessId(info.hProcess));
    EXPECT_TRUE(CloseHandle(info.hProcess));

    const std::string missing = m_files.Path("none.rtf").string();
    SHELLEXECUTEINFOA ansi{};
    ansi.cbSize = sizeof(ansi);
    ansi.fMask = SEE_MASK_NOCLOSEPROCESS;
    ansi.lpFile = missing.c_str();
    // Forgets the successful start above, so that the Started check speaks for the failing call
    // alone.
    m_opener.Forget();
    EXPECT_FALSE(ShellExecuteExA(&ansi));
    EXPECT_EQ(2u, GetLastError());
    EXPECT_EQ(2, Code(ansi.hInstApp));
    // No process was started, so the handle stays null although the mask asked for one.
    EXPECT_EQ(nullptr, ansi.hProcess);
    EXPECT_FALSE(m_opener.Started());

    // The verb and file are still those that worked above, so the wrong size is the only reason to
    // refuse.
    info.cbSize = sizeof(info) - 8;
    EXPECT_FALSE(ShellExecuteExW(&info));
    EXPECT_EQ(87u, GetLastError());
}

} // namespace
} // namespace platform
