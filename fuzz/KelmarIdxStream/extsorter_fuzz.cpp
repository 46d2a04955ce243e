// The external record sorter over arbitrary record files. The first four bytes choose
// the record size (1 to 32), the key's offset and length inside it, the loser tree's
// node count and the work-file count (small, so that short inputs already take many
// runs and merge passes), whether the input is sorted in memory and its result left
// there, and whether the input is given in memory instead of a file (and then sorted
// there); the rest is the records. The output must hold every whole record of the
// input once, in ascending key order.
#include "elements/kelmaridxstream_extsorter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <stdlib.h>

namespace {

const std::filesystem::path& Folder()
{
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-extsorter-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        return std::filesystem::path(pattern);
    }();
    return folder;
}

std::vector<std::string> Records(const std::string& bytes, std::size_t size)
{
    std::vector<std::string> records;
    for (std::size_t i = 0; i + size <= bytes.size(); i += size)
        records.push_back(bytes.substr(i, size));
    return records;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const int recordSize = 1 + data[0] % 32;
    const int keyOffset = data[1] % recordSize;
    const int keyLength = data[2] % (recordSize - keyOffset + 1);
    const int nodeCount = 2 + data[3] % 6;
    const int tmpFileCount = 3 + (data[3] >> 4) % 4;
    // The two high bits: sorted in memory, and its result left in memory.
    const bool inMemory = (data[3] & 0x40) != 0;
    const bool resultInMemory = (data[3] & 0x80) != 0;
    // A bit above those of the record size: the input in memory, and no input file.
    const bool inputInMemory = (data[0] & 0x20) != 0;
    const std::string input(reinterpret_cast<const char*>(data) + 4, size - 4);
    std::string inPlace = input;
    const std::filesystem::path in = Folder() / "in.bin";
    const std::filesystem::path out = Folder() / "out.bin";
    std::filesystem::remove(out);
    std::filesystem::remove(in);
    if (!inputInMemory)
        std::ofstream(in, std::ios::binary) << input;
    std::vector<char> kept;
    bool keptInMemory = false;
    {
        KelmarIdxStream::ExtSorter sorter(Textura::StringT<char16_t>(in.string().c_str()),
                                          Textura::StringT<char16_t>(out.string().c_str()), recordSize,
                                          keyLength, keyOffset, nodeCount, tmpFileCount);
        if (inMemory)
            sorter.SetInMemoryBytes(1 << 20);
        if (resultInMemory)
            sorter.SetResultInMemory(&kept);
        if (inputInMemory)
            sorter.SetInputInMemory(inPlace.data(), inPlace.size());
        sorter.Sort();
        keptInMemory = sorter.IsResultInMemory();
    }
    // An input in memory is sorted there; a result kept in memory leaves the input
    // file as it was; neither writes an output.
    if (keptInMemory != (inputInMemory || (inMemory && resultInMemory)) ||
        ((!keptInMemory || inputInMemory) && !kept.empty()))
        std::abort();
    std::string output;
    if (inputInMemory) {
        // The fragment after the last whole record stays as it was.
        const std::size_t whole = input.size() - input.size() % static_cast<std::size_t>(recordSize);
        if (inPlace.compare(whole, std::string::npos, input, whole, std::string::npos) != 0 ||
            std::filesystem::exists(out))
            std::abort();
        output = inPlace.substr(0, whole);
    } else if (keptInMemory) {
        output.assign(kept.begin(), kept.end());
        std::ifstream file(in, std::ios::binary);
        if (std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()) != input ||
            std::filesystem::exists(out))
            std::abort();
    } else {
        std::ifstream file(out, std::ios::binary);
        output.assign((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> before = Records(input, static_cast<std::size_t>(recordSize));
    std::vector<std::string> after = Records(output, static_cast<std::size_t>(recordSize));
    if (output.size() != before.size() * static_cast<std::size_t>(recordSize))
        std::abort();
    for (std::size_t i = 1; i < after.size(); ++i) {
        if (after[i].compare(static_cast<std::size_t>(keyOffset), static_cast<std::size_t>(keyLength),
                             after[i - 1], static_cast<std::size_t>(keyOffset),
                             static_cast<std::size_t>(keyLength)) < 0)
            std::abort();
    }
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    if (before != after)
        std::abort();
    // Only the input file and the output stay: every work file is gone.
    if (std::distance(std::filesystem::directory_iterator(Folder()), std::filesystem::directory_iterator()) !=
        (inputInMemory ? 0 : 1) + (keptInMemory ? 0 : 1))
        std::abort();
    return 0;
}
