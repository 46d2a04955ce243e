/*
 * Exercises the file stream core, and the byte, binary and text classes built on it, against real
 * files, comparing Windows error codes, message texts, positions and the bytes left on disk. A
 * typical test lays down a file with Put, drives a FileStreamCore, and checks the outcome with
 * Get, which reads the file without going through the core. Failures follow the core's policy:
 * with exceptions on they are raised and also recorded in LastError, with exceptions off they are
 * only recorded. Failed preconditions, and a few refusals such as an empty name, raise under
 * either policy. A recorded error has to be cleared before the core will seek again, which is why
 * ClearLastError stands between a refused seek and the next one.
 */
#include "Streams_TestSupport.h"

#include <Streams_FileStreams.h>
#include <Streams_FileTypedStreams.h>

#include <kelmar/testing/Files.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace Streams;
using StreamsTest::RaisedAssertion;
using StreamsTest::RaisedText;
using StreamsTest::ReadBeyond;
namespace fs = std::filesystem;

class FileStreams : public ::testing::Test
{
protected:
    std::string PathOf(const std::string& leaf) const { return m_dir + "/" + leaf; }
    // Widens byte by byte, so it is right for ASCII paths only. The string is handed over by
    // c_str() without a length and ends at the first NUL; a name holding a NUL has to be built by
    // hand.
    static Textura::StringT<char16_t> Name(const std::string& path)
    {
        return Textura::StringT<char16_t>(std::u16string(path.begin(), path.end()).c_str());
    }
    void Put(const std::string& leaf, const std::string& content) const
    {
        KelmarTest::WriteFile(PathOf(leaf), content);
    }
    std::string Get(const std::string& leaf) const { return KelmarTest::ReadFile(PathOf(leaf)); }

    // Must stay declared before m_dir: members are initialised in order of declaration, and m_dir
    // is taken from this folder's root.
    const KelmarTest::TemporaryFolder m_folder{"streams_test"};
    const std::string m_dir = m_folder.Root().string();
};

// ---- opening ----

struct OpenCase
{
    const char* target; // "present" (holding "old"), "missing", "folder", "no-parent"
    CreateMode mode;
    // Otherwise the code LastError must report, whether the failure was raised or only recorded.
    std::uint32_t code;  // 0: opens
    // Compared only where the open fails with exceptions on; the rows that open leave it empty.
    const char* reason;  // the second insert of the message
    const char* content; // what the file holds afterwards ("" also for none)
};

// Runs each row twice, with exceptions on and off, so the codes and the state after a failure are
// shown not to depend on the policy.
TEST_F(FileStreams, OpenMatrixGivesWindowsCodesAndTexts)
{
    // Two patterns hold across the rows. An existing folder gives 80 for crCreateNew, as a file
    // does, and 5 for the other modes. A missing parent gives 3 whatever the mode, even for the
    // modes that would create the file.
    const OpenCase cases[] = {
        {"present", crCreateNew, 80, "The file exists.", "old"},
        {"present", crCreateAlways, 0, "", ""},
        {"present", crOpenExisting, 0, "", "old"},
        {"present", crOpenAlways, 0, "", "old"},
        {"present", crTruncateExisting, 0, "", ""},
        {"missing", crCreateNew, 0, "", ""},
        {"missing", crCreateAlways, 0, "", ""},
        {"missing", crOpenExisting, 2, "File not found", ""},
        {"missing", crOpenAlways, 0, "", ""},
        {"missing", crTruncateExisting, 2, "File not found", ""},
        {"folder", crCreateNew, 80, "The file exists.", ""},
        {"folder", crCreateAlways, 5, "Access is denied.", ""},
        {"folder", crOpenExisting, 5, "Access is denied.", ""},
        {"folder", crOpenAlways, 5, "Access is denied.", ""},
        {"folder", crTruncateExisting, 5, "Access is denied.", ""},
        {"no-parent", crCreateNew, 3, "Path not found", ""},
        {"no-parent", crCreateAlways, 3, "Path not found", ""},
        {"no-parent", crOpenExisting, 3, "Path not found", ""},
        {"no-parent", crOpenAlways, 3, "Path not found", ""},
        {"no-parent", crTruncateExisting, 3, "Path not found", ""},
    };
    // Numbers the leaf names f0, f1 and so on, one per run. With a shared name, a file created by
    // one run would turn the next "missing" case into a "present" one.
    int n = 0;
    for (const OpenCase& c : cases) {
        for (bool throwing : {true, false}) {
            const std::string leaf = "f" + std::to_string(n++);
            const std::string target = c.target;
            // Stays as it is for "missing", where nothing is put on disk. For "no-parent" it is
            // moved below a folder "none" that is not created.
            std::string path = PathOf(leaf);
            if (target == "present")
                Put(leaf, "old");
            else if (target == "folder")
                fs::create_directory(path);
            else if (target == "no-parent")
                path = PathOf("none/" + leaf);
            const std::string what = target + " mode " + std::to_string(c.mode) + (throwing ? " on" : " off");

            // A new core for each run, so that no recorded error or open file carries over from
            // the run before.
            FileStreamCore core;
            core.SetThrowExceptions(throwing);
            const std::string text =
                RaisedText([&] { core.Open(Name(path), amRead | amWrite, c.mode, smShareRead, 0); });
            // Picks the verb of the message by mode, not by what happens on disk: crOpenAlways
            // says "opening" although it may create the file. For example, f0, present and opened
            // with crCreateNew, gives "Error creating file '<path>': \r\nThe file exists."
            const bool creating = c.mode == crCreateNew || c.mode == crCreateAlways;
            if (c.code == 0 || !throwing) {
                EXPECT_EQ("<nothing raised>", text) << what;
            } else {
                EXPECT_EQ(std::string(creating ? "Error creating file '" : "Error opening file '") + path +
                              "': \r\n" + c.reason,
                          text)
                    << what;
            }
            // Checked under both policies: a raised failure is recorded as well.
            EXPECT_EQ(c.code, core.LastError()) << what;
            EXPECT_EQ(c.code == 0, core.IsOpen()) << what;
            // Name and access mode are kept even when the open fails, so a caller can still report
            // which file was meant.
            EXPECT_EQ(Name(path), core.FileName()) << what;
            EXPECT_EQ(amRead | amWrite, core.GetAccessMode()) << what;
            if (c.code == 0) {
                EXPECT_EQ(0, core.PosByte64()) << what;
                // A present file opened with crOpenExisting has size 3 ("old"); with
                // crCreateAlways it has been emptied and has size 0.
                EXPECT_EQ(static_cast<long long>(std::string(c.content).size()), core.GetByteSize()) << what;
                core.Close();
                EXPECT_EQ(c.content, Get(leaf)) << what;
            } else {
                // After a failed open, position and size are -1, yet AtEnd and IsEmpty are true,
                // so a loop that runs until AtEnd stops at once.
                EXPECT_EQ(-1, core.PosByte64()) << what;
                EXPECT_EQ(-1, core.GetByteSize()) << what;
                EXPECT_TRUE(core.AtEnd()) << what;
                EXPECT_TRUE(core.IsEmpty()) << what;
                // Reached only by crCreateNew, the one mode refused on a present file. The refusal
                // must leave the contents alone.
                if (target == "present") {
                    EXPECT_EQ("old", Get(leaf)) << what;
                }
            }
        }
    }
}

// Both truncating modes are refused with code 5 on an existing file opened for reading only. The
// contents are compared too, because a refusal that came after the truncation would report the
// same code.
TEST_F(FileStreams, AnOpenWithoutWriteAccessNeverTruncates)
{
    Put("keep", "content");
    for (CreateMode mode : {crCreateAlways, crTruncateExisting}) {
        FileStreamCore core;
        core.SetThrowExceptions(false);
        core.Open(Name(PathOf("keep")), amRead, mode, smShareRead);
        EXPECT_EQ(5u, core.LastError()) << mode;
        EXPECT_FALSE(core.IsOpen()) << mode;
        EXPECT_EQ("content", Get("keep")) << mode;
    }
    // Creating a missing file needs no truncation.
    FileStreamCore core;
    core.Open(Name(PathOf("new")), amRead, crCreateAlways, smShareRead);
    EXPECT_TRUE(core.IsOpen());
    EXPECT_TRUE(fs::exists(PathOf("new")));
}

TEST_F(FileStreams, DenyingWriteSharingKeepsASecondLockerOutButNotAReader)
{
    Put("journal", "kept");
    FileStreamCore first;
    first.Open(Name(PathOf("journal")), amRead | amWrite, crOpenAlways, smShareRead);
    first.DenyWriteSharing();
    // A second open of the file in this process is another open, as one in another
    // process would be.
    FileStreamCore second;
    second.SetThrowExceptions(false);
    second.Open(Name(PathOf("journal")), amRead | amWrite, crOpenAlways, smShareRead);
    // Raised although this core has exceptions switched off: the lock is not a failure that can be
    // passed over quietly. Both opens succeed side by side; only the second request to deny
    // writers conflicts.
    const Faulter::ExceptionInfoPtr info = KelmarTest::Raised([&] { second.DenyWriteSharing(); });
    EXPECT_EQ(32, KelmarTest::CodeOf(info));
    EXPECT_EQ("Error opening file '" + PathOf("journal") +
                  "': \r\nThe process cannot access the file because it is being used by another process.",
              Textura::StringT<char>(info->GetMessage()).c_str());
    // The refused core ends up closed with 32 recorded, so it cannot go on writing to a file it
    // does not hold.
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(32u, second.LastError());
    // This core does not call DenyWriteSharing, so it reads while the first one still holds the
    // file.
    FileStreamCore reader;
    reader.Open(Name(PathOf("journal")), amRead, crOpenExisting, smShareRead | smShareWrite);
    char bytes[4];
    EXPECT_EQ(4, reader.ReadBytes(bytes, 4));
    // Closing lets the next locker in.
    first.Close();
    // The core that was refused is used again without ClearLastError: Open does not need the old
    // error cleared first.
    second.Open(Name(PathOf("journal")), amRead | amWrite, crOpenAlways, smShareRead);
    second.DenyWriteSharing();
    EXPECT_EQ("kept", Get("journal"));
}

TEST_F(FileStreams, AFolderNeverOpensAsAFile)
{
    fs::create_directory(PathOf("dir"));
    FileStreamCore core;
    core.SetThrowExceptions(false);
    // Read access is the case that matters here. POSIX open() accepts a folder for reading and
    // refuses it only for writing, so the system call alone would let this one through.
    core.Open(Name(PathOf("dir")), amRead, crOpenExisting, smShareRead);
    EXPECT_FALSE(core.IsOpen());
    EXPECT_EQ(5u, core.LastError());
}

TEST_F(FileStreams, AnEmptyNameIsRefusedWhateverThePolicyAndTheOpenFileStays)
{
    Put("open", "x");
    FileStreamCore core;
    core.Open(Name(PathOf("open")), amRead, crOpenExisting, smShareRead);
    core.SetThrowExceptions(false);
    // The two texts differ in more than the verb: the creating one has a space between the colon
    // and the line break, the opening one has none. They are compared exactly.
    EXPECT_EQ("Error while creating file: \r\nFilename is empty", RaisedText([&] {
                  core.Open(Textura::StringT<char16_t>(), amWrite, crCreateAlways, smShareRead);
              }));
    EXPECT_EQ("Error while opening file:\r\nFilename is empty", RaisedText([&] {
                  core.Open(Textura::StringT<char16_t>(), amRead, crOpenExisting, smShareRead);
              }));
    // The name is checked before anything is changed: the earlier file stays open under its own
    // name and no error is recorded.
    EXPECT_TRUE(core.IsOpen());
    EXPECT_EQ(Name(PathOf("open")), core.FileName());
    EXPECT_FALSE(core.Failed());
}

TEST_F(FileStreams, ANameWithANulCharacterIsInvalid)
{
    FileStreamCore core;
    const char16_t raw[] = {u'a', 0, u'b'};
    // Built with an explicit length of 3, since Name would cut the string at the NUL and leave a
    // valid name "a".
    const Textura::StringT<char16_t> name(raw, 3);
    // The NUL appears as '?' in the message, so the text is not cut short at that point.
    EXPECT_EQ("Error opening file 'a?b': \r\nInvalid filename",
              RaisedText([&] { core.Open(name, amRead, crOpenExisting, smShareRead); }));
    EXPECT_EQ(123u, core.LastError());
}

// ---- reading, writing and the cached position and size ----

TEST_F(FileStreams, ReadsAreClippedToTheCachedSize)
{
    Put("ten", "0123456789");
    FileStreamCore core;
    core.Open(Name(PathOf("ten")), amRead, crOpenExisting, smShareRead);
    char got[100];
    // SoftReadBytes returns what there is, 10 of the 100 bytes asked for, and then 0 at the end
    // without an error. A null buffer is accepted when the count is 0.
    EXPECT_EQ(10, core.SoftReadBytes(got, 100));
    EXPECT_TRUE(core.AtEnd());
    EXPECT_EQ(0, core.SoftReadBytes(got, 100));
    EXPECT_EQ(0, core.SoftReadBytes(nullptr, 0));

    core.SeekByte32(0, dirBegin);
    // ReadBytes treats a short read as a failure. The number in the text is what was missing: 100
    // asked for, 10 present, 90 short.
    EXPECT_EQ(ReadBeyond("FileStreamCore::ReadBytes", 90), RaisedText([&] { core.ReadBytes(got, 100); }));
    EXPECT_EQ(10, core.PosByte32()); // the bytes read stay consumed
    EXPECT_EQ("0123456789", std::string(got, 10));
}

TEST_F(FileStreams, SeekPastTheEndThenWriteExtendsWithZeros)
{
    FileStreamCore core;
    core.Open(Name(PathOf("gap")), amRead | amWrite, crCreateAlways, smShareRead);
    core.WriteBytes("abc", 3);
    EXPECT_EQ(3, core.PosByte64());
    EXPECT_EQ(3, core.GetByteSize());
    EXPECT_EQ(10, core.SeekByte32(7, dirCur));
    // The position is 3 + 7 = 10 in a file of 3 bytes. AtEnd is false there although nothing can
    // be read, and GetBytesLeft is 3 - 10 = -7. Code that may seek past the end must not rely on
    // AtEnd alone to stop reading.
    EXPECT_FALSE(core.AtEnd());
    EXPECT_EQ(-7, core.GetBytesLeft());
    char got[4];
    EXPECT_EQ(0, core.SoftReadBytes(got, 4));
    core.WriteBytes("z", 1);
    // The write lands at offset 10 and makes the size 11. The seven bytes from 3 to 9 were not
    // written by anyone and read as zeros.
    EXPECT_EQ(11, core.GetByteSize());
    EXPECT_TRUE(core.AtEnd());
    core.Close();
    EXPECT_EQ(std::string("abc") + std::string(7, '\0') + "z", Get("gap"));
}

TEST_F(FileStreams, SetEndOfFileAndSeekToTheEndRefreshTheSize)
{
    FileStreamCore core;
    core.Open(Name(PathOf("trunc")), amRead | amWrite, crCreateAlways, smShareRead);
    core.WriteBytes("0123456789", 10);
    core.SeekByte64(4, dirBegin);
    // Cuts the file at the current position, 4, and leaves the position there.
    core.SetEndOfFile();
    EXPECT_EQ(4, core.GetByteSize());
    EXPECT_EQ(4, core.PosByte64());
    EXPECT_TRUE(core.AtEnd());

    // Someone else appends: seen after a seek by 0 from the end.
    std::ofstream(PathOf("trunc"), std::ios::binary | std::ios::app) << "xy";
    // The core works from its cached size and does not notice the two bytes until it seeks from
    // the end, which asks the system again: 4 + 2 = 6.
    EXPECT_EQ(4, core.GetByteSize());
    EXPECT_EQ(6, core.SeekByte64(0, dirEnd));
    EXPECT_EQ(6, core.GetByteSize());
}

// ---- sequential reads served from memory ----
//
// Files larger than the read-ahead block, with bytes that differ from one block to
// the next, so that a byte served from the wrong offset shows.

std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    // The term i * 31 alone repeats every 256 bytes; i >> 9 adds one more for each 512. Offset 0
    // holds 0 and offset 512 holds 1. Bytes 65536 apart differ by 128, so data taken from the
    // neighbouring block cannot pass for the right data.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + (i >> 9)) & 0xFF);
    return bytes;
}

// The next `count` bytes read with SoftReadBytes, as many as came.
std::string Next(FileStreamCore& core, int count)
{
    // Cut to the count that was returned, so a read clipped at the end compares equal to a clipped
    // substr, and an empty string means that nothing was read.
    std::string bytes(static_cast<std::size_t>(count), '\0');
    bytes.resize(static_cast<std::size_t>(core.SoftReadBytes(bytes.data(), count)));
    return bytes;
}

TEST_F(FileStreams, ReadsOfEverySizeFollowTheFileAcrossBlockBoundaries)
{
    const std::string file = Pattern(300000);
    Put("big", file);
    FileStreamCore core;
    core.Open(Name(PathOf("big")), amRead, crOpenExisting, smShareRead);
    // Small, block-sized, larger than a block, and a last one clipped at the end.
    const int counts[] = {1, 7, 65528, 65536, 65537, 3, 100000, 1, 2000, 100000};
    // Running offset that the core's position must match. The first three counts add up to 1 + 7 +
    // 65528 = 65536 and end exactly on a block boundary; the fourth covers the whole next block,
    // and the fifth goes one byte beyond the one after.
    std::size_t at = 0;
    for (const int count : counts) {
        SCOPED_TRACE(count);
        // substr clips at the end just as SoftReadBytes does. The last read starts at 298613, so
        // both sides hold 1387 bytes instead of 100000.
        const std::string want = file.substr(at, static_cast<std::size_t>(count));
        EXPECT_EQ(want, Next(core, count));
        at += want.size();
        EXPECT_EQ(static_cast<long long>(at), core.PosByte64());
        EXPECT_EQ(static_cast<long long>(file.size() - at), core.GetBytesLeft());
    }
    EXPECT_TRUE(core.AtEnd());
    EXPECT_EQ(300000, core.GetByteSize());
    core.SeekByte64(-10, dirEnd);
    char got[100];
    EXPECT_EQ(ReadBeyond("FileStreamCore::ReadBytes", 90), RaisedText([&] { core.ReadBytes(got, 100); }));
    EXPECT_EQ(file.substr(299990), std::string(got, 10));
}

TEST_F(FileStreams, SeeksIntoAndOutOfTheReadAheadReadTheRightBytes)
{
    const std::string file = Pattern(200000);
    Put("seek", file);
    FileStreamCore core;
    core.Open(Name(PathOf("seek")), amRead, crOpenExisting, smShareRead);
    ASSERT_EQ(file.substr(0, 10), Next(core, 10));
    struct Step
    {
        long long distance;
        SeekDir origin;
        bool low32;
        long long position; // where the seek lands, and the next 6 bytes are read from
    };
    // The rows depend on their order: each starts from where the six bytes read by the row before
    // ended. After 65536 the position is 65542, so -65536 lands on 6; after 100000 it is 100006,
    // so -99990 lands on 16. A row added or moved changes the dirCur rows behind it.
    const Step steps[] = {
        {3, dirBegin, true, 3},            // back inside the block
        {-5, dirCur, false, 4},            // 9 - 5
        {65536, dirBegin, false, 65536},   // the end of the block
        {-65536, dirCur, true, 6},         // out of the new block, backwards
        {100000, dirBegin, false, 100000}, // and forwards
        {-99990, dirCur, false, 16},
        {-6, dirEnd, false, 199994},   // the end
        {-200000, dirEnd, true, 0},    // and the start
        {40000, dirCur, false, 40006}, // forwards inside the block
        {-40000, dirCur, true, 12},
        {250000, dirBegin, false, 250000}, // past the end: nothing to read
        {0, dirCur, false, 250000},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.position);
        // A low32 row goes through SeekByte32 and is cast to int, so its distance has to fit in 32
        // bits.
        const long long landed = step.low32 ? core.SeekByte32(static_cast<int>(step.distance), step.origin)
                                            : core.SeekByte64(step.distance, step.origin);
        EXPECT_EQ(step.position, landed);
        EXPECT_EQ(step.position, core.PosByte64());
        // Clamped because substr throws for a start beyond the size, while a start equal to the
        // size gives the empty string expected from a read past the end.
        const std::size_t from = static_cast<std::size_t>(std::min<long long>(step.position, 200000));
        EXPECT_EQ(file.substr(from, 6), Next(core, 6));
    }
    // A refused seek from inside a block: recorded, position unknown.
    core.SeekByte64(10, dirBegin);
    ASSERT_EQ(file.substr(10, 4), Next(core, 4));
    core.SetThrowExceptions(false);
    // The position is 10 + 4 = 14, so the target is -1, one byte before the file.
    EXPECT_EQ(-1, core.SeekByte64(-15, dirCur));
    EXPECT_EQ(131u, core.LastError());
    EXPECT_EQ(-1, core.PosByte64());
    // Without this the next seek would raise the m_dwLastError assertion instead of moving.
    core.ClearLastError();
    EXPECT_EQ(12, core.SeekByte64(12, dirBegin));
    EXPECT_EQ(file.substr(12, 4), Next(core, 4));
}

TEST_F(FileStreams, InterleavedReadsAndWritesOnOneCoreLandWhereThePositionIs)
{
    const std::string file = Pattern(100000);
    Put("rw", file);
    std::string expected = file;
    FileStreamCore core;
    core.Open(Name(PathOf("rw")), amRead | amWrite, crOpenExisting, smShareRead);
    EXPECT_EQ(file.substr(0, 10), Next(core, 10));
    // Ten bytes were asked for, and the system's offset must say 10 even if more have been read
    // into memory. Code using the raw handle depends on this.
    EXPECT_EQ(10, ::lseek(core.Handle(), 0, SEEK_CUR)); // the handle's offset is the position
    core.WriteBytes("WXYZ!", 5);
    expected.replace(10, 5, "WXYZ!");
    EXPECT_EQ(15, core.PosByte64());
    // Read back with neither Flush nor Close before it: a write reaches the file at once and is
    // not held in the core.
    EXPECT_EQ(Get("rw"), expected); // another reader sees the write where it belongs
    EXPECT_EQ(expected.substr(15, 10), Next(core, 10));
    core.SeekByte64(8, dirBegin);
    EXPECT_EQ(expected.substr(8, 10), Next(core, 10)); // our own write, read back
    core.SeekByte64(70000, dirBegin);
    EXPECT_EQ(expected.substr(70000, 3), Next(core, 3));
    core.WriteBytes("tail", 4);
    expected.replace(70003, 4, "tail");
    // The position is 70003 + 4 = 70007, so everything after "tail" is cut off.
    core.SetEndOfFile();
    expected.resize(70007);
    EXPECT_EQ(70007, core.GetByteSize());
    EXPECT_TRUE(core.AtEnd());
    core.SeekByte64(69990, dirBegin);
    // Asks for 100 bytes and gets the 17 from 69990 to 70007. Bytes read ahead before the cut must
    // not show up here.
    EXPECT_EQ(expected.substr(69990), Next(core, 100));
    // SetEndOfFile in the middle of a block cuts the file at the position.
    core.SeekByte64(5, dirBegin);
    EXPECT_EQ(expected.substr(5, 5), Next(core, 5));
    core.SetEndOfFile();
    EXPECT_EQ(10, core.GetByteSize());
    core.Close();
    EXPECT_EQ(expected.substr(0, 10), Get("rw"));
}

// A regular file is read and written at the core's position, whatever the system's
// offset: seeks the core makes alone, seeks left to the system (far, from the end,
// refused) and the handle's offset must all agree on where bytes land.
TEST_F(FileStreams, SeeksOfEveryKindAndTheHandleAgreeOnThePosition)
{
    FileStreamCore core;
    core.Open(Name(PathOf("pos")), amRead | amWrite, crCreateAlways, smShareRead);
    core.WriteBytes("abc", 3);
    EXPECT_EQ(10, core.SeekByte32(10, dirBegin));
    core.WriteBytes("z", 1);
    EXPECT_EQ(11, ::lseek(core.Handle(), 0, SEEK_CUR));
    // Seeking this far does not make the file grow; the seek from the end below still finds 11.
    EXPECT_EQ(5LL << 30, core.SeekByte64(5LL << 30, dirBegin)); // past 4 GiB
    EXPECT_EQ(1, core.SeekByte64(1 - (5LL << 30), dirCur));
    // Overwrites the "b" at offset 1.
    core.WriteBytes("Q", 1);
    EXPECT_EQ(11, core.SeekByte64(0, dirEnd));
    EXPECT_EQ(9, core.SeekByte64(-2, dirCur));
    core.WriteBytes("y", 1);
    EXPECT_EQ(10, ::lseek(core.Handle(), 0, SEEK_CUR));
    core.SetThrowExceptions(false);
    // The target is 10 - 20 = -10. PosByte64 would give -1 after this, but a seek by 0 from the
    // current position finds the old place again.
    EXPECT_EQ(-1, core.SeekByte64(-20, dirCur));
    EXPECT_EQ(131u, core.LastError());
    core.ClearLastError();
    EXPECT_EQ(10, core.SeekByte64(0, dirCur)); // where the refused seek started
    core.WriteBytes("!", 1);
    EXPECT_EQ(11, core.PosByte64());
    EXPECT_EQ(11, ::lseek(core.Handle(), 0, SEEK_CUR));

    // Opens over the file that is still open; no Close is needed in between.
    core.Open(Name(PathOf("pos")), amRead | amWrite, crOpenExisting, smShareRead);
    core.SetThrowExceptions(false);
    EXPECT_EQ(0xFFFFFFF0LL, core.SeekByte64(0xFFFFFFF0LL, dirBegin));
    // 0xFFFFFFF0 + 16 is 2 to the power of 32, whose low 32 bits are 0. Returning those would look
    // like a successful seek to the start, so the seek is refused with 87.
    EXPECT_EQ(-1, core.SeekByte32(16, dirCur)); // 32 bits cannot name the target
    EXPECT_EQ(87u, core.LastError());
    core.ClearLastError();
    EXPECT_EQ(0xFFFFFFF0LL, core.SeekByte64(0, dirCur)); // where the refused seek started
    EXPECT_EQ(2, core.SeekByte64(2, dirBegin));
    core.WriteBytes("C", 1);
    core.Close();
    // "Q" replaced "b" and "C" replaced "c". Offsets 3 to 8 were skipped and are six zeros, "y"
    // went to offset 9, and "!" replaced the "z" at offset 10.
    EXPECT_EQ(std::string("aQC") + std::string(6, '\0') + "y!", Get("pos"));
}

TEST_F(FileStreams, BytesAnotherWriterAddsAreSeenAfterARefreshAsWithoutReadAhead)
{
    Put("grow", "abc");
    FileStreamCore core;
    core.Open(Name(PathOf("grow")), amRead, crOpenExisting, smShareRead);
    EXPECT_EQ("abc", Next(core, 100));
    EXPECT_TRUE(core.AtEnd());
    std::ofstream(PathOf("grow"), std::ios::binary | std::ios::app) << "defgh";
    EXPECT_TRUE(core.AtEnd()); // the cached size still ends the file
    EXPECT_EQ("", Next(core, 100));
    // Takes the new size, 3 + 5 = 8, from the system without moving the position, so reading goes
    // on at offset 3.
    core.UpdateFileByteSize();
    EXPECT_EQ(8, core.GetByteSize());
    EXPECT_FALSE(core.AtEnd());
    EXPECT_EQ("de", Next(core, 2));

    // Bytes changed ahead of the position while they sit in the block: a refresh
    // of the size reads them again.
    {
        // Opening for both in and out keeps the existing contents. The inner scope closes the
        // stream, which flushes "GH" to the file before the core reads again.
        std::fstream other(PathOf("grow"), std::ios::binary | std::ios::in | std::ios::out);
        other.seekp(6);
        other << "GH";
    }
    // The size is still 8 here, so the refresh has to drop the bytes held in memory even when the
    // size has not changed.
    core.UpdateFileByteSize();
    EXPECT_EQ("fGH", Next(core, 100));
    EXPECT_TRUE(core.AtEnd());
}

// Records read here and there (an index file's nodes) are read exactly as asked: no
// block is read ahead until reads follow one another, so bytes another writer changes
// next to a record are seen by the next read.
TEST_F(FileStreams, ScatteredReadsReadNoMoreThanAsked)
{
    Put("records", "0123456789abcdefghij");
    FileStreamCore core;
    core.Open(Name(PathOf("records")), amRead, crOpenExisting, smShareRead);
    core.SeekByte64(10, dirBegin);
    EXPECT_EQ("ab", Next(core, 2));
    core.SeekByte64(2, dirBegin);
    EXPECT_EQ("23", Next(core, 2));
    {
        std::fstream other(PathOf("records"), std::ios::binary | std::ios::in | std::ios::out);
        // Offset 4 is where the core stands after reading "23". Had that read fetched more than
        // its two bytes, the next one would return the old "45".
        other.seekp(4);
        other << "XY";
    }
    EXPECT_EQ("XY", Next(core, 2)); // the rest of the record, read anew
    EXPECT_EQ("6789", Next(core, 4));
}

// The expected strings are the source text of the failed conditions, so rewording a condition in
// the core means changing it here too.
TEST_F(FileStreams, PreconditionsRaiseTheirAssertions)
{
    Put("p", "data");
    FileStreamCore core;
    EXPECT_EQ("m_hFile != INVALID_HANDLE_VALUE", RaisedAssertion([&] { core.SeekByte32(0, dirBegin); }));
    char got[4];
    EXPECT_EQ("m_hFile != INVALID_HANDLE_VALUE", RaisedAssertion([&] { core.SoftReadBytes(got, 1); }));
    // Reopened for writing only, so that the check for read access fails; further down it is
    // reopened for reading only, for the checks for write access.
    core.Open(Name(PathOf("p")), amWrite, crOpenExisting, smShareRead);
    EXPECT_EQ("(m_dwAccessMode & amRead) != 0", RaisedAssertion([&] { core.ReadBytes(got, 1); }));
    EXPECT_EQ("pBytes != NULL || nByteCount == 0", RaisedAssertion([&] { core.WriteBytes(nullptr, 1); }));
    // The pointer is null as well, but the negative count is what gets reported.
    EXPECT_EQ("nByteCount >= 0", RaisedAssertion([&] { core.SoftWriteBytes(nullptr, -1); }));
    // The value matches no direction, and the assertion text names dirEnd. The invalid create mode
    // at the end is reported in the same way, naming crTruncateExisting.
    EXPECT_EQ("val == dirEnd", RaisedAssertion([&] { core.SeekByte32(0, static_cast<SeekDir>(3)); }));
    core.Open(Name(PathOf("p")), amRead, crOpenExisting, smShareRead);
    EXPECT_EQ("(m_dwAccessMode & amWrite) == amWrite", RaisedAssertion([&] { core.Flush(); }));
    EXPECT_EQ("(m_dwAccessMode & amWrite) != 0", RaisedAssertion([&] { core.WriteBytes("x", 1); }));
    EXPECT_EQ("(m_dwAccessMode & amWrite) != 0", RaisedAssertion([&] { core.SetEndOfFile(); }));
    EXPECT_EQ("val == crTruncateExisting",
              RaisedAssertion([&] { core.Open(Name(PathOf("p")), amRead, static_cast<CreateMode>(5), 0); }));
}

TEST_F(FileStreams, Pos32RefusesPositionsBeyondTwoGigabytes)
{
    FileStreamCore core;
    core.Open(Name(PathOf("big")), amRead | amWrite, crCreateAlways, smShareRead);
    // 2147483648 is one more than a signed 32-bit integer holds. Nothing is written there, so the
    // test needs no disk space for it.
    EXPECT_EQ(1LL << 31, core.SeekByte64(1LL << 31, dirBegin));
    EXPECT_EQ(1LL << 31, core.PosByte64());
    // Raised instead of returning a truncated, negative position; PosByte64 still answers.
    EXPECT_EQ("(sint64)(sint32)m_nFileBytePos == m_nFileBytePos", RaisedAssertion([&] { core.PosByte32(); }));
}

TEST_F(FileStreams, NegativeSeekIsRefusedAndBlocksUntilCleared)
{
    Put("neg", "abc");
    FileStreamCore core;
    core.Open(Name(PathOf("neg")), amRead, crOpenExisting, smShareRead);
    EXPECT_EQ("An attempt was made to move the file pointer before the beginning of the file.",
              RaisedText([&] { core.SeekByte32(-1, dirBegin); }));
    EXPECT_EQ(131u, core.LastError());
    core.ClearLastError();

    core.SetThrowExceptions(false);
    // From the end of a 3-byte file the target is 3 - 5 = -2. With exceptions off, the -1 returned
    // and the recorded code are the only signs of the refusal.
    EXPECT_EQ(-1, core.SeekByte32(-5, dirEnd));
    EXPECT_EQ(-1, core.PosByte64());
    EXPECT_TRUE(core.Failed());
    EXPECT_EQ(131u, core.LastError());
    // The seek itself would be valid. It is the uncleared error that stops it, by an assertion
    // that is raised even with exceptions off.
    EXPECT_EQ("m_dwLastError == NO_ERROR", RaisedAssertion([&] { core.SeekByte32(0, dirBegin); }));
    core.ClearLastError();
    EXPECT_TRUE(core.OK());
    EXPECT_EQ(1, core.SeekByte32(1, dirBegin));
}

// ---- failures kept with exceptions off ----

TEST_F(FileStreams, AFailedFlushStaysRecorded)
{
    FileStreamCore core;
    core.SetThrowExceptions(false);
    core.Open(Name("/dev/null"), amWrite, crOpenExisting, smShareRead);
    ASSERT_TRUE(core.IsOpen());
    core.Flush(); // the null device cannot be synchronised
    EXPECT_TRUE(core.Failed());
    // fsync on the null device fails with EINVAL, which the core reports as 87.
    EXPECT_EQ(87u, core.LastError());
}

TEST_F(FileStreams, ACoreSetNotToSyncLeavesTheBytesToTheKernel)
{
    FileStreamCore core;
    core.SetThrowExceptions(false);
    core.Open(Name("/dev/null"), amWrite, crOpenExisting, smShareRead);
    core.SetFlushSyncs(false);
    // With syncing off, neither this call nor the Flush after it leaves an error, on a device that
    // would refuse to synchronise.
    core.StartWriteback(0, 10);
    core.Flush(); // no synchronisation asked of the null device, so none refused
    EXPECT_TRUE(core.OK());
    core.SetFlushSyncs(true);
    core.StartWriteback(0, 10); // refused too, but left to the next Flush
    EXPECT_TRUE(core.OK());
    core.Flush();
    EXPECT_EQ(87u, core.LastError());
}

TEST_F(FileStreams, AFailedSetEndOfFileIsRecordedWithoutFurtherErrors)
{
    FileStreamCore core;
    core.SetThrowExceptions(false);
    core.Open(Name("/dev/null"), amWrite, crOpenExisting, smShareRead);
    core.SetEndOfFile(); // the null device has no end to set
    EXPECT_EQ(87u, core.LastError());
    // The same failure is now tried with exceptions on. The recorded 87 is cleared first, so the
    // text below comes from the second call.
    core.SetThrowExceptions(true);
    core.ClearLastError();
    EXPECT_EQ("The parameter is incorrect.", RaisedText([&] { core.SetEndOfFile(); }));
}

TEST_F(FileStreams, AFailedCloseStaysRecordedAndTheCoreIsClosed)
{
    Put("c", "x");
    FileStreamCore core;
    core.SetThrowExceptions(false);
    core.Open(Name(PathOf("c")), amRead, crOpenExisting, smShareRead);
    ::close(core.Handle()); // the handle goes behind the core's back
    // The descriptor is already closed, so this close fails and is recorded as 6. Nothing may open
    // a file between the two closes: POSIX gives out the lowest free descriptor, and the core
    // would then close that file and report success.
    core.Close();
    EXPECT_FALSE(core.IsOpen());
    EXPECT_EQ(6u, core.LastError());

    core.SetThrowExceptions(true);
    core.Open(Name(PathOf("c")), amRead, crOpenExisting, smShareRead);
    // The 6 from the failed Close was not cleared by hand; a successful Open resets it.
    EXPECT_TRUE(core.OK());
    ::close(core.Handle());
    EXPECT_EQ("The handle is invalid.", RaisedText([&] { core.Close(); }));
    EXPECT_FALSE(core.IsOpen());
}

TEST_F(FileStreams, DestroyingAnOpenCoreClosesWithoutRaising)
{
    Put("d", "x");
    // Created on the heap so that the destructor runs inside the lambda. Exceptions are on for
    // this core and its close will fail, but an exception leaving a destructor would normally end
    // the program, so the failure has to be swallowed.
    auto* core = new FileStreamCore;
    core->Open(Name(PathOf("d")), amRead, crOpenExisting, smShareRead);
    ::close(core->Handle());
    EXPECT_EQ("<nothing raised>", RaisedText([&] { delete core; }));
}

// ---- temporary files ----

TEST_F(FileStreams, TemporaryFilesHaveGuidNamesAndOnlyTheOwnerMayReadThem)
{
    // With and without a trailing slash: the path must have exactly one separator in both cases,
    // which the length check below proves.
    for (const std::string& folder : {m_dir, m_dir + "/"}) {
        FileStreamCore core;
        core.CreateTempFile(Name(folder), amRead | amWrite, crCreateAlways, smShareRead);
        ASSERT_TRUE(core.IsOpen());
        const Textura::StringT<char16_t> name = core.FileName();
        const std::string path(name.c_str(), name.c_str() + name.Length());
        // One separator, 36 characters of GUID text and 4 for ".tmp".
        ASSERT_EQ(m_dir.size() + 1 + 36 + 4, path.size()) << path;
        EXPECT_EQ(m_dir + "/", path.substr(0, m_dir.size() + 1));
        const std::string guid = path.substr(m_dir.size() + 1, 36);
        for (std::size_t i = 0; i < guid.size(); ++i) {
            // The groups are 8, 4, 4, 4 and 12 digits long, which puts the hyphens at these four
            // indexes.
            if (i == 8 || i == 13 || i == 18 || i == 23)
                EXPECT_EQ('-', guid[i]) << guid;
            else
                EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(guid[i]))) << guid;
        }
        EXPECT_EQ(".tmp", path.substr(path.size() - 4));
        struct stat st
        {};
        ASSERT_EQ(0, ::stat(path.c_str(), &st));
        // Only the permission bits are compared: read and write for the owner, nothing for group
        // and others.
        EXPECT_EQ(0600u, st.st_mode & 0777u);
        core.Close();
        // Closing does not delete the file; whoever asked for it has to remove it.
        EXPECT_TRUE(fs::exists(path));
    }
}

TEST_F(FileStreams, TemporaryFilesWithAnEmptyFolderGoToTheCurrentOne)
{
    const fs::path before = fs::current_path();
    fs::current_path(m_dir);
    FileStreamCore core;
    core.CreateTempFile(Textura::StringT<char16_t>(), amWrite, crCreateNew, 0);
    // The current folder belongs to the whole process. It is put back before the first ASSERT,
    // which would leave the test on failure and let later tests run in the wrong folder.
    fs::current_path(before);
    ASSERT_TRUE(core.IsOpen());
    // 36 + 4: the name is relative, with no folder or separator in front.
    EXPECT_EQ(40, core.FileName().Length());
    core.Close();
    EXPECT_EQ(1, std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()));
}

// ---- the byte classes ----

TEST_F(FileStreams, ClassesOpenOnConstructionAndShareOneCore)
{
    FileReadWriteStreamPtr stream =
        FileReadWriteStream::Create(Name(PathOf("rw")), amRead | amWrite, crCreateAlways, smShareRead, true);
    IWriteStreamPtr writer(stream);
    IReadStreamPtr reader(stream);
    writer->Write("hello", 5);
    // Both interfaces move the one position of the shared core. Without this seek the read would
    // start at 5, behind the bytes just written.
    EXPECT_EQ(0, reader->Seek32(0, dirBegin));
    char got[5];
    reader->Read(got, 5);
    EXPECT_EQ("hello", std::string(got, 5));
    EXPECT_TRUE(stream->IsOpen());
    stream->Close();
    EXPECT_FALSE(stream->GetCore()->IsOpen());
    // The same object serves a second open, and the reader interface taken before the Close works
    // on it without being fetched again.
    stream->Open(Name(PathOf("rw")), amRead, crOpenExisting, smShareRead);
    EXPECT_EQ(5, reader->Seek32(0, dirEnd));
}

TEST_F(FileStreams, AClassOnAMissingFileRaisesOrRecordsByItsPolicy)
{
    const std::string path = PathOf("missing");
    EXPECT_EQ("Error opening file '" + path + "': \r\nFile not found", RaisedText([&] {
                  FileReadStream::Create(Name(path), amRead, crOpenExisting, smShareRead, true);
              }));
    // The object exists although no file is open. With exceptions off, the caller has to ask the
    // core whether the open worked.
    FileReadStream quiet(Name(path), amRead, crOpenExisting, smShareRead, false);
    EXPECT_FALSE(quiet.IsOpen());
    EXPECT_TRUE(quiet.GetCore()->Failed());
    EXPECT_EQ(2u, quiet.GetCore()->LastError());
    // The file is not open either, but the recorded error is what gets reported. A core that was
    // never opened reports its missing handle instead.
    EXPECT_EQ("m_dwLastError == NO_ERROR", RaisedAssertion([&] { quiet.Seek32(0, dirBegin); }));
}

TEST_F(FileStreams, AStackWriteStreamClosesItsFileAtTheEndOfItsScope)
{
    {
        // The inner scope makes the destructor close the file before Get reads it; no Close is
        // called.
        FileWriteStream s(Name(PathOf("w")), amWrite, crCreateAlways, smShareRead, true);
        s.Write("ab", 2);
        EXPECT_EQ(2, s.Pos32());
    }
    EXPECT_EQ("ab", Get("w"));
}

// ---- the binary and text classes ----

TEST_F(FileStreams, TheBinaryReadWriteClassSharesOnePositionAcrossItsSixInterfaces)
{
    FileBinaryReadWriteStreamPtr stream = FileBinaryReadWriteStream::Create(
        Name(PathOf("b")), amRead | amWrite, crCreateAlways, smShareRead, true);
    IReadStreamPtr read(stream);
    IWriteStreamPtr write(stream);
    IReadWriteStreamPtr readWrite(stream);
    IBinaryReadStreamPtr binaryRead(stream);
    IBinaryWriteStreamPtr binaryWrite(stream);
    IBinaryReadWriteStreamPtr binaryReadWrite(stream);

    *binaryWrite << 0x01020304;
    write->Write("z", 1);
    // Four bytes for the int and one for "z" make 5, and each interface must report it, since a
    // position kept per interface would lag behind.
    for (int pos : {read->Pos32(), readWrite->Pos32(), binaryRead->Pos32(), binaryWrite->Pos32(),
                    binaryReadWrite->Pos32(), stream->Pos32()})
        EXPECT_EQ(5, pos);
    // The int is stored with its least significant byte first.
    EXPECT_EQ(std::string("\x04\x03\x02\x01z", 5), Get("b"));

    EXPECT_EQ(0, readWrite->Seek32(0, dirBegin));
    int value = 0;
    *binaryReadWrite >> value;
    EXPECT_EQ(0x01020304, value);
    char z = 0;
    read->Read(&z, 1);
    EXPECT_EQ('z', z);
    EXPECT_TRUE(binaryRead->AtEnd());
}

TEST_F(FileStreams, TextFilesHoldCodeUnitsAsTheyAreWithoutAByteOrderMark)
{
    {
        FileTextWriteStreamW wide(Name(PathOf("w")), amWrite, crCreateAlways, smShareRead, true);
        wide.WriteString(u"ab");
        FileTextWriteStreamAPtr narrow =
            FileTextWriteStreamA::Create(Name(PathOf("a")), amWrite, crCreateAlways, smShareRead, true);
        ITextWriteStreamAPtr text(narrow);
        text->WriteString("x\n");
        text->WriteNumber(42);
    }
    // The length 4 is given because the text contains NULs, at which a plain literal would end.
    // Each char16_t is stored low byte first, with no mark in front.
    EXPECT_EQ(std::string("a\0b\0", 4), Get("w"));
    // The narrow writer turned "\n" into "\r\n".
    EXPECT_EQ("x\r\n42", Get("a"));

    // The literal is split because a hex escape takes in all the hex digits that follow: written
    // in one piece, "\xFEa" would be read as a single, too large character.
    Put("bom", std::string("\xFF\xFE"
                           "a\0",
                           4));
    FileTextReadStreamW reader(Name(PathOf("bom")), amRead, crOpenExisting, smShareRead, true);
    // A mark found in a file is not skipped but comes back as the first character, so callers that
    // expect one must drop it themselves.
    EXPECT_EQ(char16_t(0xFEFF), reader.GetChar());
    EXPECT_EQ(u'a', reader.GetChar());
    EXPECT_TRUE(reader.AtEnd());
}

TEST_F(FileStreams, ATextReadWriteFileParsesWhatItWroteAndReopensUnderTheSameInterfaces)
{
    FileTextReadWriteStreamAPtr stream = FileTextReadWriteStreamA::Create(Name(PathOf("t")), amRead | amWrite,
                                                                          crCreateAlways, smShareRead, true);
    ITextWriteStreamAPtr writer(stream);
    ITextReadStreamAPtr reader(stream);
    writer->WriteNumber(-12);
    writer->WriteString(" ab\n");
    EXPECT_EQ(0, reader->Seek32(0, dirBegin));
    int number = 0;
    // Stops at the space after "-12", which SkipWhiteSpace then removes so that the line starts at
    // "ab".
    ASSERT_TRUE(reader->ReadNumber(number, 10));
    EXPECT_EQ(-12, number);
    reader->SkipWhiteSpace();
    Textura::StringT<char> line;
    // The line break was written as "\r\n"; neither character may end up in the line.
    reader->ReadLine(line, '\n', '\r');
    EXPECT_EQ("ab", std::string(line.c_str()));

    stream->Close();
    Put("u", "7");
    // The reader interface was taken while the first file was open and now has to deliver the
    // contents of the second.
    stream->Open(Name(PathOf("u")), amRead, crOpenExisting, smShareRead);
    ASSERT_TRUE(reader->ReadNumber(number, 10));
    EXPECT_EQ(7, number);
    EXPECT_EQ(Name(PathOf("u")), stream->FileName());
}

TEST_F(FileStreams, ATextClassOnAMissingFileLeavesNoObjectOrRecordsTheCode)
{
    const std::string path = PathOf("missing");
    const std::string expected = "Error opening file '" + path + "': \r\nFile not found";
    // With exceptions on, the failure leaves the constructor, so there is no half-open object to
    // handle, whether made by Create or on the stack.
    EXPECT_EQ(expected, RaisedText([&] {
                  FileTextReadStreamA::Create(Name(path), amRead, crOpenExisting, smShareRead, true);
              }));
    EXPECT_EQ(expected, RaisedText([&] {
                  FileTextReadStreamW stack(Name(path), amRead, crOpenExisting, smShareRead, true);
              }));
    // With exceptions off, Create returns an object all the same, and the code 2 has to be read
    // from its core.
    FileTextReadStreamAPtr quiet =
        FileTextReadStreamA::Create(Name(path), amRead, crOpenExisting, smShareRead, false);
    EXPECT_FALSE(quiet->GetCore()->IsOpen());
    EXPECT_TRUE(quiet->GetCore()->Failed());
    EXPECT_EQ(2u, quiet->GetCore()->LastError());
}

} // namespace
