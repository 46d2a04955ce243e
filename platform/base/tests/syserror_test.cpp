/*
 * Checks the translation of errno values into Windows error codes, the English text for those
 * codes, and the last error kept per thread. Files and sockets have separate mappings because one
 * errno can need two codes: EINVAL is 87 for a file and 10022 for a socket. ENOENT is ambiguous
 * too, and the file mapping takes an optional path to settle it.
 */
#include "platform/syserror.h"

#include <kelmar/testing/Files.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using namespace platform;

TEST(SysError, ErrnoMapsToTheWindowsCodes)
{
    // Two errno values may share a code, as EACCES and EISDIR do, so a code cannot be turned back
    // into its errno.
    struct Case
    {
        int errnoValue;
        std::uint32_t code;
        const char* text;
    } cases[] = {
        {EACCES, 5, "Access is denied."},
        {EISDIR, 5, "Access is denied."},
        {EEXIST, 80, "The file exists."},
        {ENOSPC, 112, "There is not enough space on the disk."},
        {ENAMETOOLONG, 123, "The filename, directory name, or volume label syntax is incorrect."},
        {EINVAL, 87, "The parameter is incorrect."},
        {ENOTEMPTY, 145, "The directory is not empty."},
        {EBUSY, 32, "The process cannot access the file because it is being used by another process."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.code, WinErrorFromErrno(c.errnoValue)) << c.errnoValue;
        // Ends the test at the first code without a text, before the comparison needs one.
        ASSERT_NE(nullptr, SysErrorText(c.code));
        EXPECT_STREQ(c.text, SysErrorText(c.code));
    }
}

TEST(SysError, SocketErrnoMapsToTheWindowsSocketsCodes)
{
    struct Case
    {
        int errnoValue;
        std::uint32_t code;
        const char* text;
    } cases[] = {
        {EAGAIN, 10035, "A non-blocking socket operation could not be completed immediately."},
        {EADDRINUSE, 10048,
         "Only one usage of each socket address (protocol/network address/port) is normally permitted."},
        {ECONNABORTED, 10053, "An established connection was aborted by the software in your host machine."},
        {ECONNRESET, 10054, "An existing connection was forcibly closed by the remote host."},
        {ENOBUFS, 10055,
         "An operation on a socket could not be performed because the system lacked sufficient buffer space "
         "or "
         "because a queue was full."},
        {ENOTCONN, 10057,
         "A request to send or receive data was disallowed because the socket is not connected and (when "
         "sending "
         "on a datagram socket using a sendto call) no address was supplied."},
        {ESHUTDOWN, 10058,
         "A request to send or receive data was disallowed because the socket had already been shut down in "
         "that "
         "direction with a previous shutdown call."},
        {ECONNREFUSED, 10061, "No connection could be made because the target machine actively refused it."},
        {EHOSTUNREACH, 10065, "A socket operation was attempted to an unreachable host."},
        {EINVAL, 10022, "An invalid argument was supplied."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.code, WinSockErrorFromErrno(c.errnoValue)) << c.errnoValue;
        ASSERT_NE(nullptr, SysErrorText(c.code));
        EXPECT_STREQ(c.text, SysErrorText(c.code));
    }
    // Every code the mapping gives has a text.
    for (int e = 1; e < 134; ++e) {
        // Windows socket codes start at 10000; results below that are passed over here.
        if (WinSockErrorFromErrno(e) >= 10000) {
            EXPECT_NE(nullptr, SysErrorText(WinSockErrorFromErrno(e))) << e;
        }
    }
}

TEST(SysError, MissingFileAndMissingFolderAreTold)
{
    // Creates a real folder, because the errno is ENOENT in both cases below and only the file
    // system shows which part of the path is missing.
    const KelmarTest::TemporaryFolder folder("syserror");
    const std::filesystem::path& dir = folder.Root();
    // The parent folder exists, so only the file is missing: code 2. In the next path the folder
    // nowhere is missing as well: code 3.
    std::string missingFile = (dir / "nothing.txt").string();
    std::string missingFolder = (dir / "nowhere" / "nothing.txt").string();
    EXPECT_EQ(2u, WinErrorFromErrno(ENOENT, missingFile.c_str()));
    EXPECT_EQ(3u, WinErrorFromErrno(ENOENT, missingFolder.c_str()));
    // Without a path there is nothing to look up, and the answer is the missing file.
    EXPECT_EQ(2u, WinErrorFromErrno(ENOENT));
    EXPECT_STREQ("The system cannot find the file specified.", SysErrorText(2));
    EXPECT_STREQ("The system cannot find the path specified.", SysErrorText(3));
}

TEST(SysError, UnknownCodesHaveNoText)
{
    // A code without a text gives null, not an empty string, so a caller has to test for it before
    // printing.
    EXPECT_EQ(nullptr, SysErrorText(99999));
    EXPECT_EQ(nullptr, SysErrorText(0x80090004));
    // The cryptographic service's codes, past every other code in the table.
    EXPECT_STREQ("Bad Key.", SysErrorText(err::NteBadKey));
    EXPECT_STREQ("Bad Data.", SysErrorText(err::NteBadData));
    EXPECT_STREQ("An internal error occurred.", SysErrorText(err::NteFail));
    EXPECT_STREQ("The specified resource name cannot be found in the image file.", SysErrorText(1814));
    EXPECT_STREQ("An attempt was made to move the file pointer before the beginning of the file.",
                 SysErrorText(131));
}

TEST(SysError, LastErrorIsPerThread)
{
    SetLastError(5);
    // The new thread must start at 0 despite the 5 set here, and its own 87 must not come back.
    // The join makes sure that the 87 has been set before the value is read again.
    std::thread([] {
        EXPECT_EQ(0u, GetLastError());
        SetLastError(87);
    }).join();
    EXPECT_EQ(5u, GetLastError());
    // Returns the translated code as well as storing it, so a caller need not ask for it again.
    EXPECT_EQ(80u, SetLastErrorFromErrno(EEXIST));
    EXPECT_EQ(80u, GetLastError());
}

} // namespace
