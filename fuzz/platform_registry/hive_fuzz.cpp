// Reading a hive file: any bytes give a tree or an error text, never a crash, and a
// tree that was read writes and reads back to the same bytes.
#include "hive_format.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace platform::hive;
    if (size == 0)
        return 0;
    // An odd first byte: the rest is a whole file. Even: the rest is a body behind a
    // valid header and checksum, so that the structural checks are reached.
    std::vector<std::uint8_t> file;
    if (data[0] & 1) {
        file.assign(data + 1, data + size);
    } else {
        file = SerializeHive(Key{}, 1);
        file.resize(kHeaderSize);
        file.insert(file.end(), data + 1, data + size);
        Put32(file, 24, file.size() - kHeaderSize);
        Put32(file, 12, Crc32(file.data() + kHeaderSize, file.size() - kHeaderSize));
    }
    Header header;
    std::string error;
    auto root = ParseHive(file.data(), file.size(), header, error);
    if (!root) {
        if (error.empty())
            std::abort();
        return 0;
    }
    std::vector<std::uint8_t> once = SerializeHive(*root, header.stamp);
    auto again = ParseHive(once.data(), once.size(), header, error);
    if (!again || SerializeHive(*again, header.stamp) != once)
        std::abort();
    return 0;
}
