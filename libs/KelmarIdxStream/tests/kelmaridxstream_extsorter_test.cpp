// The external record sorter: what comes out for what goes in, against Python's
// sorted() for large random inputs; the refusals of short reads and of a failed
// rename; and that no work file outlives the sorter.
#include "elements/kelmaridxstream_extsorter.h"

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using KelmarIdxStream::ExtSorter;
using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;
using String = Textura::StringT<char16_t>;

// The tests work with std::filesystem paths while the sorter takes char16_t strings; the path's
// narrow text goes through String's constructor from a char pointer.
String Name(const std::filesystem::path& path)
{
    return String(path.string().c_str());
}

std::vector<std::string> Records(const std::string& bytes, int recordSize)
{
    std::vector<std::string> records;
    // A fragment shorter than a record at the end is dropped: of "bbbbaaaacc" with records of 4
    // bytes, i = 0 and i = 4 give a record, while i = 8 would need 12 bytes and there are 10.
    // recordSize must be above zero, or i would never advance.
    for (std::size_t i = 0; i + recordSize <= bytes.size(); i += recordSize)
        records.push_back(bytes.substr(i, recordSize));
    return records;
}

std::vector<std::string> Keys(const std::vector<std::string>& records, int keyOffset, int keyLength)
{
    std::vector<std::string> keys;
    // The keys keep the order of their records. keyOffset must not lie past a record's end, where
    // substr throws; a keyLength that reaches past the end is cut there.
    for (const std::string& record : records)
        keys.push_back(record.substr(keyOffset, keyLength));
    return keys;
}

// std::string compares its chars as unsigned bytes, as the sorter does.
bool KeyLess(const std::string& a, const std::string& b)
{
    return a.compare(b) < 0;
}

// The output is the input's records as a multiset, in ascending key order; the order of
// records with equal keys is free.
void ExpectSortedForm(const std::string& input, const std::string& output, int recordSize, int keyOffset,
                      int keyLength)
{
    std::vector<std::string> in = Records(input, recordSize);
    std::vector<std::string> out = Records(output, recordSize);
    // Records drops a trailing fragment from both sides, so only this size check notices an output
    // that ends in one. When it fails, ASSERT_EQ leaves this helper but not the test that called
    // it.
    ASSERT_EQ(output.size(), in.size() * recordSize);
    // The keys are copied out before `out` itself is sorted below; taken afterwards they would
    // show that order and not the sorter's.
    const std::vector<std::string> keys = Keys(out, keyOffset, keyLength);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end(), KeyLess));
    // Sorting whole records on both sides makes the comparison blind to the order of ties: for
    // "b1a1b2a2b3" with a key of one byte, "a1a2b1b2b3" and "a2a1b3b1b2" both pass, while a record
    // lost, doubled or changed does not.
    std::sort(in.begin(), in.end());
    std::sort(out.begin(), out.end());
    EXPECT_TRUE(in == out) << "the output holds other records than the input";
}

// A directory iterator gives its entries in no fixed order, so the names go into a set that can be
// compared whole. Subfolders are listed by name but not entered.
std::set<std::string> Entries(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

struct SortCase
{
    const char* what;
    std::string input;
    int recordSize;
    int keyLength;
    int keyOffset;
    bool inPlace;
    // Left empty beside an input that is not empty, it means that no exact output is checked and
    // ExpectSortedForm alone decides.
    std::string expected; // exact, where equal keys leave no freedom
    bool inMemory = false;
};

TEST(ExtSorter, SortsRecordFilesIntoTheirKeyOrder)
{
    // The three numbers are record size, key length and key offset, in the order the constructor
    // takes them: with 6, 2, 4 the record "9999bb" has the key "bb". The case in place shows that
    // bytes count as unsigned: its keys begin with 0x80, 'z' (0x7A) and 0x7F and must come out as
    // 'z', 0x7F, 0x80; compared as signed chars, 0x80 would come first.
    const SortCase cases[] = {
        {"an empty input", "", 4, 4, 0, false, ""},
        {"one record", "abcd", 4, 4, 0, false, "abcd"},
        {"sorted input", "aaaabbbbccccdddd", 4, 4, 0, false, "aaaabbbbccccdddd"},
        {"reversed input", "ddddccccbbbbaaaa", 4, 4, 0, false, "aaaabbbbccccdddd"},
        {"equal keys", "b1a1b2a2b3", 2, 1, 0, false, ""},
        {"in place", "\x80\x01zy\x7F\x02", 2, 2, 0, true, "zy\x7F\x02\x80\x01"},
        {"the first four bytes ignored", "9999bb0000cc5555aa", 6, 2, 4, false, "5555aa9999bb0000cc"},
        {"a key inside the record", "xay0xby1xaz2", 4, 2, 1, false, "xay0xaz2xby1"},
        {"a trailing fragment", "bbbbaaaacc", 4, 4, 0, false, "aaaabbbb"},
        // Sorted in memory, where the bytes in which all keys agree are passed over.
        {"keys sharing their start, in memory", "9999pre-b-zz0000pre-a-zz5555pre-b-aa", 12, 8, 4, false,
         "0000pre-a-zz5555pre-b-aa9999pre-b-zz", true},
        {"keys differing only past their first word, in memory",
         "1a12345678zzzzz2a12345678yyyyy3b12345678aaaaa", 15, 14, 1, false,
         "2a12345678yyyyy1a12345678zzzzz3b12345678aaaaa", true},
        {"keys sharing their start and their next word, in memory", "1pp12345678b2pp12345678a3pp02345678c",
         12, 11, 1, false, "3pp02345678c2pp12345678a1pp12345678b", true},
        {"keys differing in their last byte only, in memory", "1xxxb2xxxa3xxxc", 5, 4, 1, false,
         "2xxxa1xxxb3xxxc", true},
        {"all keys equal, in memory", "1same2same3same", 5, 4, 1, false, "", true},
        {"keys agreeing between the bytes that differ, in memory", "b-same-1a-same-2a-same-1", 8, 8, 0, false,
         "a-same-1a-same-2b-same-1", true},
        {"keys agreeing in a long stretch between the bytes that differ, in memory",
         "b0123456789za0123456789za0123456789y", 12, 12, 0, false, "a0123456789ya0123456789zb0123456789z",
         true},
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a folder of its own, so the listing at the end of the loop sees the files
        // of this case alone.
        const KelmarTest::TemporaryFolder folder("extsorter");
        const auto in = folder.Path("records.bin");
        const auto out = c.inPlace ? in : folder.Path("sorted.bin");
        KelmarTest::WriteFile(in, c.input);
        {
            // The sorter lives in a block of its own, so that it is destroyed before the folder is
            // listed: the check is of what outlives it, not of what it holds while it works.
            ExtSorter sorter(Name(in), Name(out), c.recordSize, c.keyLength, c.keyOffset);
            // One MiB is far more than any input of the table, whose longest has 45 bytes.
            if (c.inMemory)
                sorter.SetInMemoryBytes(1 << 20);
            sorter.Sort();
        }
        const std::string output = KelmarTest::ReadFile(out);
        // An empty output is exact for the empty input. For the two cases of equal keys, whose
        // input is not empty, the empty `expected` skips the comparison.
        if (!c.expected.empty() || c.input.empty()) {
            EXPECT_EQ(output, c.expected);
        }
        ExpectSortedForm(c.input, output, c.recordSize, c.keyOffset, c.keyLength);
        std::set<std::string> expectedEntries{"records.bin"};
        if (!c.inPlace)
            expectedEntries.insert("sorted.bin");
        EXPECT_EQ(Entries(folder.Root()), expectedEntries) << "a work file was left behind";
    }
}

// 24-byte records: four bytes of sequence number, then a 20-byte key from `distinct`
// random keys (all distinct when 0).
std::string RandomRecords(int count, int distinct, unsigned seed)
{
    // The standard fixes the numbers mt19937 gives for a seed, so every run sorts the same bytes
    // and a failure can be repeated.
    std::mt19937 random(seed);
    std::vector<std::string> pool;
    const auto key = [&] {
        std::string k(20, '\0');
        for (char& ch : k)
            ch = static_cast<char>(random());
        return k;
    };
    for (int i = 0; i < distinct; ++i)
        pool.push_back(key());
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(count) * 24);
    for (int i = 0; i < count; ++i) {
        // The number is stored in the machine's own byte order, and IsPermutationOf copies it back
        // the same way. It lies outside the key and so tells records of equal keys apart.
        bytes.append(reinterpret_cast<const char*>(&i), 4);
        // With 37 keys for 200,000 records each key comes some 5,400 times, which gives long
        // stretches of ties; with 0 each record draws 20 new bytes.
        bytes += distinct > 0 ? pool[random() % distinct] : key();
    }
    return bytes;
}

// Each record of `sorted` once, seen by the sequence number that RandomRecords puts first.
bool IsPermutationOf(const std::string& sorted, const std::string& input)
{
    if (sorted.size() != input.size())
        return false;
    // One mark for each input record. As both sides have the same size and no number may come
    // twice, passing every record of `sorted` means that none of the input is missing.
    std::vector<bool> seen(input.size() / 24);
    for (std::size_t i = 0; i < sorted.size(); i += 24) {
        std::uint32_t n;
        std::memcpy(&n, sorted.data() + i, 4);
        // The range test must come first: a damaged record can hold any number, which would then
        // index outside `seen`. The last test compares all 24 bytes with the input record of that
        // number, so a key moved to another record is noticed too.
        if (n >= seen.size() || seen[n] || sorted.compare(i, 24, input, n * 24, 24) != 0)
            return false;
        seen[n] = true;
    }
    return true;
}

// What Python's sorted() makes of the file, with the key the sorter is given.
std::string PythonSorted(const std::filesystem::path& in, const std::filesystem::path& out)
{
    // Python compares bytes objects as unsigned bytes, and r[4:] leaves the sequence number out of
    // the key. sorted() is stable, so records of one key stay in input order, that is by rising
    // sequence number.
    const std::string command =
        "python3 -c \"import sys; d = open(sys.argv[1], 'rb').read(); "
        "r = [d[i:i + 24] for i in range(0, len(d), 24)]; "
        "open(sys.argv[2], 'wb').write(b''.join(sorted(r, key=lambda r: r[4:])))\" '" +
        in.string() + "' '" + out.string() + "'";
    // The marker text cannot pass for a result: its size differs from the input's, so the
    // permutation check of the reference fails and the size assertion ends the test.
    if (std::system(command.c_str()) != 0)
        return "<python3 failed>";
    return KelmarTest::ReadFile(out);
}

TEST(ExtSorter, RandomRecordsComeOutAsPythonsSortedGivesThem)
{
    struct
    {
        const char* what;
        int distinct;
        int nodeCount;
        int tmpFileCount;
        long long inMemoryBytes;
    } const cases[] = {
        {"few distinct keys", 37, ExtSorter::kDefaultNodeCount, ExtSorter::kDefaultTmpFileCount, 0},
        {"all keys distinct", 0, ExtSorter::kDefaultNodeCount, ExtSorter::kDefaultTmpFileCount, 0},
        {"few distinct keys, many runs and passes", 37, 2, 3, 0},
        {"all keys distinct, many runs and passes", 0, 2, 3, 0},
        // 200,000 records of 24 bytes: exactly what the sorter may hold, and one byte less.
        {"few distinct keys, in memory", 37, 2, 3, 4800000},
        {"all keys distinct, in memory", 0, 2, 3, 4800000},
        {"all keys distinct, one byte too many for memory", 0, 2, 3, 4799999},
    };
    // Each case takes the next seed, so the cases sort different data, yet the same data in every
    // run.
    unsigned seed = 133;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const KelmarTest::TemporaryFolder folder("extsorter");
        const std::string input = RandomRecords(200000, c.distinct, seed++);
        KelmarTest::WriteFile(folder.Path("in.bin"), input);
        // Python's output lies in the same folder as the sorter's files, which is why python.bin
        // is among the entries expected at the end.
        const std::string reference = PythonSorted(folder.Path("in.bin"), folder.Path("python.bin"));
        {
            ExtSorter sorter(Name(folder.Path("in.bin")), Name(folder.Path("out.bin")), 24, 20, 4,
                             c.nodeCount, c.tmpFileCount);
            sorter.SetInMemoryBytes(c.inMemoryBytes);
            sorter.Sort();
        }
        const std::string output = KelmarTest::ReadFile(folder.Path("out.bin"));
        EXPECT_TRUE(IsPermutationOf(output, input)) << "ours";
        EXPECT_TRUE(IsPermutationOf(reference, input)) << "Python's";
        // The loop below reads both strings at the same offsets, and compare throws when its start
        // lies past the end, so the sizes must agree first.
        ASSERT_EQ(output.size(), reference.size());
        // Only the 20 key bytes are compared, as ties may come in another order. Together with the
        // two permutation checks this is enough: equal keys at every place and the same records on
        // both sides.
        for (std::size_t i = 0; i < output.size(); i += 24)
            ASSERT_EQ(output.compare(i + 4, 20, reference, i + 4, 20), 0)
                << "the key order differs at " << i / 24;
        // Sorted in memory, records of one key keep their order, as in Python's.
        if (c.inMemoryBytes >= static_cast<long long>(input.size())) {
            EXPECT_TRUE(output == reference) << "records of one key changed their order";
        }
        EXPECT_EQ(Entries(folder.Root()), (std::set<std::string>{"in.bin", "out.bin", "python.bin"}));
    }
}

// A read that comes back short while its file still has bytes, as a failing disk gives
// one.
class FailingSorter : public ExtSorter
{
public:
    // The layout is that of RandomRecords: 24 bytes, with a key of 20 after the first 4. The node
    // count of 2 and the 3 work files are the small values with which the random test forces many
    // runs and passes, so that merging takes place.
    FailingSorter(const String& in, const String& out, ReadPurposeEnum failing, long long inMemoryBytes = 0)
        : ExtSorter(in, out, 24, 20, 4, 2, 3), m_failing(failing)
    {
        SetInMemoryBytes(inMemoryBytes);
    }

protected:
    int DoRead(ReadPurposeEnum purpose, Streams::FileStreamCore& file, char* bytes, int count) override
    {
        // Reading nothing is an ordinary result at the end of a file, so the failure is given only
        // while bytes remain. Reads for other purposes go on to the real sorter.
        if (purpose == m_failing && !file.AtEnd())
            return 0;
        return ExtSorter::DoRead(purpose, file, bytes, count);
    }

private:
    ReadPurposeEnum m_failing;
};

TEST(ExtSorter, AShortReadBeforeTheEndIsRefusedAndLeavesTheFileAsItWas)
{
    // Enough records that a work file outgrows one I/O block, so that merging reads on.
    const std::string input = RandomRecords(60000, 0, 7);
    // The input has 60,000 x 24 = 1,440,000 bytes. The limit of 1 << 30 lies above that, so the
    // last case sorts in memory; its input read is refused with the same text as the one of the
    // sort through work files.
    const struct
    {
        ExtSorter::ReadPurposeEnum failing;
        long long inMemoryBytes;
        std::string message;
    } cases[] = {
        {ExtSorter::rpInput, 0, "ExtSorter IO4"},
        {ExtSorter::rpRewind, 0, "ExtSorter IO5"},
        {ExtSorter::rpMerge, 0, "ExtSorter IO7"},
        {ExtSorter::rpInput, 1 << 30, "ExtSorter IO4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message + (c.inMemoryBytes != 0 ? " in memory" : ""));
        const KelmarTest::TemporaryFolder folder("extsorter");
        // One name serves as input and output, the case in which a failed sort could cost the user
        // the only copy of the records.
        const String name = Name(folder.Path("in.bin"));
        KelmarTest::WriteFile(folder.Path("in.bin"), input);
        // The sorter is a temporary inside the lambda and is gone before RaisedText returns, so
        // the listing below shows what a failed sort leaves behind.
        EXPECT_EQ(RaisedText([&] { FailingSorter(name, name, c.failing, c.inMemoryBytes).Sort(); }),
                  c.message);
        // EXPECT_TRUE over == keeps more than a megabyte of random bytes out of the message when
        // the two differ.
        EXPECT_TRUE(KelmarTest::ReadFile(folder.Path("in.bin")) == input);
        EXPECT_EQ(Entries(folder.Root()), (std::set<std::string>{"in.bin"}));
    }
}

TEST(ExtSorter, AResultThatCannotBeRenamedIsRefusedAndNoWorkFileStays)
{
    const KelmarTest::TemporaryFolder folder("extsorter");
    KelmarTest::WriteFile(folder.Path("in.bin"), "bbbbaaaa");
    // A file cannot be renamed onto a folder that holds something, so the sort gets as far as its
    // last step and fails there.
    std::filesystem::create_directory(folder.Path("out"));
    KelmarTest::WriteFile(folder.Path("out") / "kept", "x");
    const std::string text =
        RaisedText([&] { ExtSorter(Name(folder.Path("in.bin")), Name(folder.Path("out")), 4, 4, 0).Sort(); });
    EXPECT_EQ(text, "Cannot rename file");
    EXPECT_EQ(Entries(folder.Root()), (std::set<std::string>{"in.bin", "out"}));
    EXPECT_EQ(KelmarTest::ReadFile(folder.Path("in.bin")), "bbbbaaaa");

    // A missing input is the stream's refusal; the work files go all the same.
    EXPECT_NE(RaisedText([&] {
                  ExtSorter(Name(folder.Path("missing.bin")), Name(folder.Path("out.bin")), 4, 4, 0).Sort();
              }),
              "");
    EXPECT_EQ(Entries(folder.Root()), (std::set<std::string>{"in.bin", "out"}));
}

// A result asked for in memory is there when the input is sorted in memory, the files
// as they were and no work file left; a larger input goes to its output file as ever.
TEST(ExtSorter, AResultInMemoryLeavesTheFilesAsTheyWere)
{
    // 1,000 x 24 = 24,000 bytes: the two limits below are exactly that and 23,999, so one byte
    // decides which way the sort goes.
    const std::string input = RandomRecords(1000, 37, 7);
    struct
    {
        const char* what;
        long long inMemoryBytes;
        bool inMemory;
    } const cases[] = {
        {"sorted in memory", static_cast<long long>(input.size()), true},
        {"one byte too many for memory", static_cast<long long>(input.size()) - 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const KelmarTest::TemporaryFolder folder("extsorter");
        KelmarTest::WriteFile(folder.Path("in.bin"), input);
        KelmarTest::WriteFile(folder.Path("reference.bin"), input);
        {
            // The reference is sorted in memory as well. Its 37 keys leave many ties, and only a
            // sort that treats them alike can be compared byte for byte.
            ExtSorter reference(Name(folder.Path("reference.bin")), Name(folder.Path("reference.bin")), 24,
                                20, 4);
            reference.SetInMemoryBytes(static_cast<long long>(input.size()));
            reference.Sort();
        }
        const std::string sorted = KelmarTest::ReadFile(folder.Path("reference.bin"));
        // The 'x' shows whether the sorter touched the vector: without it, the later check for an
        // empty one would pass even if Sort had ignored it.
        std::vector<char> records{'x'};
        {
            ExtSorter sorter(Name(folder.Path("in.bin")), Name(folder.Path("out.bin")), 24, 20, 4);
            sorter.SetInMemoryBytes(c.inMemoryBytes);
            // The sorter gets the vector's address, so the vector is declared outside the block
            // and outlives it.
            sorter.SetResultInMemory(&records);
            sorter.Sort();
            EXPECT_EQ(sorter.IsResultInMemory(), c.inMemory);
        }
        EXPECT_EQ(KelmarTest::ReadFile(folder.Path("in.bin")), input);
        if (c.inMemory) {
            EXPECT_TRUE(std::string(records.begin(), records.end()) == sorted);
            EXPECT_EQ(Entries(folder.Root()), (std::set<std::string>{"in.bin", "reference.bin"}));
        } else {
            EXPECT_TRUE(records.empty());
            // Here the records went through work files, where the order of ties is free, so the
            // output is checked as a permutation and not against `sorted`.
            EXPECT_TRUE(IsPermutationOf(KelmarTest::ReadFile(folder.Path("out.bin")), input));
            EXPECT_EQ(Entries(folder.Root()), (std::set<std::string>{"in.bin", "out.bin", "reference.bin"}));
        }
    }
}

// An input given in memory is sorted in place as its file would be sorted, no file
// read or written (here there is no input file), no result records filled.
TEST(ExtSorter, AnInputInMemoryIsSortedInPlaceWithoutItsFile)
{
    const std::string input = RandomRecords(1000, 37, 7);
    const KelmarTest::TemporaryFolder folder("extsorter");
    KelmarTest::WriteFile(folder.Path("reference.bin"), input);
    {
        ExtSorter reference(Name(folder.Path("reference.bin")), Name(folder.Path("reference.bin")), 24, 20,
                            4);
        reference.SetInMemoryBytes(static_cast<long long>(input.size()));
        reference.Sort();
    }
    // The sorter rearranges this string's own bytes, so it works on a copy; the string must
    // neither move nor change its size until Sort is done.
    std::string records = input;
    std::vector<char> result{'x'};
    {
        ExtSorter sorter(Name(folder.Path("missing.bin")), Name(folder.Path("out.bin")), 24, 20, 4);
        sorter.SetInputInMemory(records.data(), records.size());
        sorter.SetResultInMemory(&result);
        sorter.Sort();
        // The answer is true although `result` stays empty: the sorted records are in the caller's
        // own buffer.
        EXPECT_TRUE(sorter.IsResultInMemory());
    }
    EXPECT_TRUE(records == KelmarTest::ReadFile(folder.Path("reference.bin")));
    EXPECT_TRUE(result.empty());
    EXPECT_EQ(Entries(folder.Root()), (std::set<std::string>{"reference.bin"}));
}

TEST(ExtSorter, SortNeedsBothNames)
{
    const KelmarTest::TemporaryFolder folder("extsorter");
    const String out = Name(folder.Path("out.bin"));
    // The raised text is reduced to the condition that failed, so the test tells which of the two
    // names was refused and not merely that something was raised.
    EXPECT_EQ(AssertedCondition(RaisedText([&] { ExtSorter(String(), out, 4, 4, 0).Sort(); })),
              "!m_inFileName.IsEmpty()");
    // The current folder belongs to the whole process, so it is put back before the test ends;
    // RaisedText returns the failure as text, so the line that restores it is reached.
    const std::filesystem::path current = std::filesystem::current_path();
    std::filesystem::current_path(folder.Root()); // an empty output name puts the work files here
    // `out` stands in as the input name and no such file exists; the missing output name is
    // refused before that matters.
    EXPECT_EQ(AssertedCondition(RaisedText([&] { ExtSorter(out, String(), 4, 4, 0).Sort(); })),
              "!m_outFileName.IsEmpty()");
    std::filesystem::current_path(current);
    EXPECT_TRUE(Entries(folder.Root()).empty());
}

} // namespace
