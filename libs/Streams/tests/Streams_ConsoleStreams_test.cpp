/*
 * Checks the process's standard streams and the console core beneath them against a file, pipes, a
 * pseudo-terminal and the real descriptors. In the child-process cases the child builds the
 * streams with InitStdStreams, runs a body that reports through Say, and ends; the parent compares
 * the collected text and the wait status. ParseInput is one script run over both a file and a
 * pipe, so the two must give the same text but for the size. The later cases run in the test
 * process itself and therefore put back the signal handling and descriptors they change.
 */
#include "Streams_TestSupport.h"

#include <Streams_ConsoleStreams.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace Streams;
using StreamsTest::RaisedAssertion;
using StreamsTest::RaisedText;

// ---- child processes ----
//
// The standard streams belong to the process, so each case with its own standard
// input runs in a child. The child reports through its standard output (StdOut),
// which the parent reads to the end; exit code 0 means the body ran to its end.

struct ChildResult
{
    std::string out;
    // Holds the raw wait status, not the exit code: 0 is a normal exit with code 0, while
    // RunBody's code 3 would show as 768. The start value -1 cannot pass for success.
    int status = -1;
};

// Reads fd into `transcript` until `text` has come, or with no text to its end;
// false when the end came first.
bool AwaitText(int fd, std::string& transcript, const char* text = nullptr)
{
    char buffer[512];
    // The search covers the whole transcript, so a text split over two reads is still found. A
    // text that is already there returns true without reading, so a caller has to wait for
    // something that has not come yet.
    while (!text || transcript.find(text) == std::string::npos) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // On Linux the master side of a terminal reports the child's end as a read error, not as 0
        // bytes, so both count as the end.
        if (n <= 0)
            return false;
        transcript.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

// Runs in the forked child and leaves through _exit, so that neither the test framework's exit
// work nor buffers copied from the parent run or get flushed a second time.
[[noreturn]] void RunBody(const std::function<void()>& body)
{
    int code = 0;
    try {
        // Lives inside the try block, so the streams are released before the exit on the normal
        // path and before the handler on a raised error.
        Internal::InitStdStreams owner;
        body();
    } catch (const std::exception& e) {
        // StdOut may be gone by now, so the text goes straight to the descriptor. It lands in the
        // parent's transcript, where a failed comparison shows it.
        const std::string text = std::string("raised: ") + e.what();
        (void)!::write(STDOUT_FILENO, text.data(), text.size());
        code = 3;
    }
    ::_exit(code);
}

// Runs body with `input` as its standard input; with a feed, `data` is written to
// the pipe end `feed` while the child reads, and that end is closed then.
ChildResult RunWithStdIn(int input, const std::function<void()>& body, int feed = -1,
                         const std::string& data = {})
{
    // The parent writes all of `data` before it reads here, so a body must not say more than the
    // pipe can hold while it still has input to read.
    int out[2];
    EXPECT_EQ(0, ::pipe(out));
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(input, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        // The child has to drop its copy of the feed end: a pipe reports its end only when no
        // writer is left, and the child would otherwise wait on itself.
        for (int fd : {out[0], out[1], feed})
            if (fd >= 0)
                ::close(fd);
        RunBody(body);
    }
    ::close(out[1]);
    if (feed >= 0) {
        // Only the child may hold the read end: if it stops reading early the writes
        // below fail with EPIPE instead of blocking for ever.
        ::close(input);
        // The default action of SIGPIPE would end the test process when the child stops reading
        // early.
        const auto previous = ::signal(SIGPIPE, SIG_IGN);
        for (std::size_t done = 0; done < data.size();) {
            const ssize_t n = ::write(feed, data.data() + done, data.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::close(feed);
        ::signal(SIGPIPE, previous);
    }
    ChildResult result;
    // Ends when the child exits, because the parent has closed its own copy of the write end.
    // Reading before waitpid keeps a child with much output from blocking on a full pipe.
    AwaitText(out[0], result.out);
    ::close(out[0]);
    ::waitpid(pid, &result.status, 0);
    return result;
}

// Both pipe ends are handed over: RunWithStdIn closes them in the parent. Without a feed, as in
// the file case, the input stays the caller's to close.
ChildResult RunWithPipedStdIn(const std::string& data, const std::function<void()>& body)
{
    int in[2];
    EXPECT_EQ(0, ::pipe(in));
    return RunWithStdIn(in[0], body, in[1], data);
}

// Needs a living InitStdStreams, since StdOut is null without one. The text goes out as a C
// string, so it ends at the first zero byte.
void Say(const std::string& text)
{
    StdOut->WriteString(text.c_str());
}

ConsoleStreamCore* StdInCore()
{
    return ConsoleTextReadStreamAPtr(StdIn)->GetCore();
}

// What the three input cases read: numbers, a refused number given back, lines,
// a return to a remembered position, the end, and a read past it.
void ParseInput()
{
    int number = 0;
    Say(StdIn->ReadNumber(number, 10) ? std::to_string(number) : "no number");
    StdIn->SkipWhiteSpace();
    // "x7" is no number in base 10. The refusal must leave the x unread, which the next ReadLine
    // proves by returning "x7" with its CR trimmed.
    Say(StdIn->ReadNumber(number, 10) ? "|number?" : "|refused");
    Textura::StringT<char> line;
    StdIn->ReadLine(line, '\n', '\r');
    Say("|" + std::string(line.c_str()));
    // The first line takes 8 bytes, "-12 x7" and CR LF, so the mark is 8, and the line read after
    // it is reported as "second line@8".
    const long long mark = StdIn->Pos64();
    StdIn->ReadLine(line, '\n', '\r');
    Say("|" + std::string(line.c_str()) + "@" + std::to_string(mark));
    // Works on a pipe too, as long as the mark is still inside the data kept for giving back.
    StdIn->Seek64(mark, dirBegin);
    StdIn->ReadLine(line, '\n', '\r');
    Say("|again " + std::string(line.c_str()));
    StdIn->ReadLine(line, '\n', '\r');
    Say("|" + std::string(line.c_str()));
    Say(StdIn->AtEnd() ? "|end" : "|more");
    char rest[4];
    // The stream is at its end, so all 4 bytes are missing and the message names 4.
    Say("|" + RaisedText([&] { StdIn->Read(rest, 4); }));
    Say("|size " + std::to_string(StdInCore()->GetFileByteSize64()));
    Say(StdInCore()->IsRedirected() ? "|redirected" : "|console");
}

constexpr char kInput[] = "-12 x7\r\nsecond line\nlast";
// The size follows directly: 24 for the file, the length of kInput, and -1 for a pipe, whose size
// is not known.
const std::string kTail =
    "|ConsoleStreamCore::ReadBytes failed - attempt to read 4 bytes beyond end of stream|size ";

TEST(ConsoleStreams, StandardInputFromAFileBehavesLikeTheFile)
{
    char path[] = "/tmp/streams_console_XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_LE(0, fd);
    ASSERT_EQ(static_cast<ssize_t>(std::strlen(kInput)), ::write(fd, kInput, std::strlen(kInput)));
    // The child's standard input shares this descriptor's file offset, so without the rewind it
    // would start at the end.
    ASSERT_EQ(0, ::lseek(fd, 0, SEEK_SET));
    const ChildResult child = RunWithStdIn(fd, ParseInput);
    ::close(fd);
    ::unlink(path);
    EXPECT_EQ("-12|refused|x7|second line@8|again second line|last|end" + kTail + "24|redirected", child.out);
    EXPECT_EQ(0, child.status);
}

TEST(ConsoleStreams, StandardInputFromAPipeStillParsesNumbersAndLines)
{
    const ChildResult child = RunWithPipedStdIn(kInput, ParseInput);
    EXPECT_EQ("-12|refused|x7|second line@8|again second line|last|end" + kTail + "-1|redirected", child.out);
    EXPECT_EQ(0, child.status);
}

TEST(ConsoleStreams, APipeLongerThanTheGiveBackWindowReadsWholeAndRefusesSeeksBeforeIt)
{
    std::string input;
    for (int i = 0; i < 20000; ++i)
        input += "line " + std::to_string(i) + "\n";
    ASSERT_LT(128u * 1024u, input.size()); // twice what is kept for giving back
    const ChildResult child = RunWithPipedStdIn(input, [] {
        Textura::StringT<char> line;
        int wrong = 0;
        int lines = 0;
        while (!StdIn->AtEnd()) {
            StdIn->ReadLine(line, '\n', '\r');
            if (std::string(line.c_str()) != "line " + std::to_string(lines))
                ++wrong;
            ++lines;
        }
        const long long end = StdIn->Pos64();
        StdIn->Seek64(-5, dirCur);
        StdIn->ReadLine(line, '\n', '\r');
        Say(std::to_string(lines) + " lines, " + std::to_string(wrong) + " wrong, end " +
            std::to_string(end) + ", tail " + line.c_str() + "|" +
            RaisedText([] { StdIn->Seek64(0, dirBegin); }));
    });
    EXPECT_EQ("20000 lines, 0 wrong, end " + std::to_string(input.size()) +
                  ", tail 9999|The file pointer cannot be set on the specified device or file.",
              child.out);
    EXPECT_EQ(0, child.status);
}

TEST(ConsoleStreams, OnATerminalCtrlCEndsInputAndTheProcessGoesOn)
{
    int master = -1;
    // The child gets the new terminal as its three standard streams and as its controlling
    // terminal, which is what turns a typed Ctrl+C into SIGINT for it.
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_LE(0, pid);
    if (pid == 0) {
        RunBody([] {
            Say(StdInCore()->IsRedirected()
                    ? "redirected\n"
                    : "console at " + std::to_string(StdIn->Pos64()) + (StdIn->AtEnd() ? " end\n" : "\n"));
            Say("ready\n");
            char typed[10];
            // "xy" and the line end make 3 bytes, so a read of 10 is short by 7.
            Say(RaisedText([&] { StdIn->Read(typed, 10); }) + "\n");
            Textura::StringT<char> line;
            while (!StdIn->AtEnd()) {
                StdIn->ReadLine(line, '\n', '\r');
                if (!line.IsEmpty())
                    Say("line:" + std::string(line.c_str()) + "\n");
            }
            Say(StdInCore()->GetCtrlBreak() ? "ended by ctrl+c\n" : "ended\n");
            // After Ctrl+C the end is lasting: asking again must not wait for more typing.
            Say(StdIn->AtEnd() ? "still ended\n" : "open again\n");
            Say("alive\n");
        });
    }
    std::string transcript;
    ASSERT_TRUE(AwaitText(master, transcript, "ready")) << transcript;
    ASSERT_EQ(3, ::write(master, "xy\r", 3)); // a console read ends with the line
    ASSERT_TRUE(AwaitText(master, transcript, "beyond end of stream")) << transcript;
    ASSERT_EQ(3, ::write(master, "ab\r", 3));
    // The terminal echoes what is typed, so "ab" alone would prove nothing; only the child writes
    // "line:ab".
    ASSERT_TRUE(AwaitText(master, transcript, "line:ab")) << transcript;
    ASSERT_EQ(1, ::write(master, "\x03", 1));
    // The result is ignored because, with no text to wait for, the call can only return false.
    AwaitText(master, transcript); // to the child's end
    int status = -1;
    ::waitpid(pid, &status, 0);
    ::close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The terminal may turn line ends into CR LF.
    std::erase(transcript, '\r');
    EXPECT_NE(std::string::npos, transcript.find("console at 0\n")) << transcript;
    EXPECT_NE(
        std::string::npos,
        transcript.find("ConsoleStreamCore::ReadBytes failed - attempt to read 7 bytes beyond end of stream"))
        << transcript;
    EXPECT_NE(std::string::npos, transcript.find("ended by ctrl+c\nstill ended\nalive\n")) << transcript;
}

// ---- in this process ----

TEST(ConsoleStreams, NestedOwnersShareOneSetAndTheLastRestoresTheProcess)
{
    struct sigaction original
    {};
    struct sigaction ignore
    {};
    ignore.sa_handler = SIG_IGN;
    // Ignoring SIGINT gives a known state that the last owner has to bring back. It also means
    // that the flag seen after raise below can only come from a handler the owner installed.
    ASSERT_EQ(0, ::sigaction(SIGINT, &ignore, &original));

    // Holds only while nothing else in the test program keeps an owner alive.
    ASSERT_EQ(0, Internal::InitStdStreams::m_nInitCount);
    ASSERT_FALSE(StdIn);
    {
        Internal::InitStdStreams outer;
        ITextReadStreamA* in = StdIn.Get();
        ITextWriteStreamA* out = StdOut.Get();
        ASSERT_NE(nullptr, in);
        ASSERT_NE(nullptr, out);
        EXPECT_NE(out, StdErr.Get());
        {
            Internal::InitStdStreams inner;
            EXPECT_EQ(2, Internal::InitStdStreams::m_nInitCount);
            EXPECT_EQ(in, StdIn.Get());
            EXPECT_EQ(out, StdOut.Get());
        }
        EXPECT_EQ(1, Internal::InitStdStreams::m_nInitCount);
        EXPECT_EQ(in, StdIn.Get());

        // Ctrl+C with no reader waiting: handled, the process goes on.
        EXPECT_FALSE(StdInCore()->GetCtrlBreak());
        // raise returns only after the handler has run in this thread, so the flag can be checked
        // at once.
        ASSERT_EQ(0, ::raise(SIGINT));
        EXPECT_TRUE(StdInCore()->GetCtrlBreak());
    }
    EXPECT_EQ(0, Internal::InitStdStreams::m_nInitCount);
    EXPECT_FALSE(StdIn);
    EXPECT_FALSE(StdOut);
    EXPECT_FALSE(StdErr);
    for (int fd : {0, 1, 2})
        EXPECT_NE(-1, ::fcntl(fd, F_GETFD)) << fd;

    struct sigaction now
    {};
    // One call reads what the owners left behind and puts the test program's own handling back.
    ASSERT_EQ(0, ::sigaction(SIGINT, &original, &now));
    EXPECT_EQ(SIG_IGN, now.sa_handler);
}

TEST(ConsoleStreams, OpenAndCloseKeepTheDescriptorsAndCheckTheirArguments)
{
    ConsoleStreamCore core;
    EXPECT_FALSE(core.IsOpen());
    EXPECT_EQ("type != cstUndefined", RaisedAssertion([&] { core.Open(cstUndefined); }));
    char byte;
    EXPECT_EQ("m_Handle != INVALID_HANDLE_VALUE", RaisedAssertion([&] { core.SoftReadBytes(&byte, 1); }));

    core.Open(cstStdErr);
    EXPECT_EQ(STDERR_FILENO, core.Handle());
    // Opening again without Close is allowed, for the same stream and, below, for another one.
    core.Open(cstStdErr);
    EXPECT_EQ(STDERR_FILENO, core.Handle());
    EXPECT_EQ("nByteCount >= 0", RaisedAssertion([&] { core.SoftWriteBytes("x", -1); }));
    EXPECT_EQ("pBytes != NULL || nByteCount == 0", RaisedAssertion([&] { core.WriteBytes(nullptr, 1); }));
    EXPECT_EQ(0, core.SoftWriteBytes(nullptr, 0));
    core.Open(cstStdIn);
    EXPECT_EQ(STDIN_FILENO, core.Handle());
    core.Close();
    EXPECT_FALSE(core.IsOpen());
    // Close lets go of the descriptor without closing it, since it belongs to the process.
    EXPECT_NE(-1, ::fcntl(STDIN_FILENO, F_GETFD));
    EXPECT_NE(-1, ::fcntl(STDERR_FILENO, F_GETFD));
}

TEST(ConsoleStreams, AFailedWriteIsRaisedOrRecordedByThePolicy)
{
    // Standard error goes into a pipe nobody reads, for the length of this test.
    struct sigaction ignore
    {};
    struct sigaction previous
    {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(0, ::sigaction(SIGPIPE, &ignore, &previous));
    // Keeps the real standard error reachable, so that it can be put back at the end.
    const int saved = ::dup(STDERR_FILENO);
    int broken[2];
    ASSERT_EQ(0, ::pipe(broken));
    ::close(broken[0]);
    ::dup2(broken[1], STDERR_FILENO);
    ::close(broken[1]);

    ConsoleStreamCore core;
    core.SetThrowExceptions(false);
    core.Open(cstStdErr);
    // With exceptions off, a failed soft write returns -1 and records the code.
    EXPECT_EQ(-1, core.SoftWriteBytes("abc", 3));
    const std::uint32_t quietCode = core.LastError();
    // A recorded error bars further soft writes until Close and Open have cleared it.
    EXPECT_EQ("m_dwLastError == NO_ERROR", RaisedAssertion([&] { core.SoftWriteBytes("abc", 3); }));
    core.Close();
    core.Open(cstStdErr);
    EXPECT_EQ(0u, core.LastError());
    // WriteBytes promises the whole count, so it raises even with exceptions off, with its own
    // text and the count of 3.
    const std::string quietWrite = RaisedText([&] { core.WriteBytes("abc", 3); });
    core.Close();
    core.Open(cstStdErr);
    core.SetThrowExceptions(true);
    const std::string raised = RaisedText([&] { core.SoftWriteBytes("abc", 3); });

    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::sigaction(SIGPIPE, &previous, nullptr);
    EXPECT_EQ(109u, quietCode); // the pipe has been ended
    EXPECT_EQ("ConsoleStreamCore::WriteBytes failed to write 3 bytes to the stream", quietWrite);
    // Raising does not replace recording: the code is still there after the exception.
    EXPECT_EQ(109u, core.LastError());
    EXPECT_EQ("The pipe has been ended.", raised);
}

} // namespace
