// An index family whose IndexInfo header or "sel" file holds arbitrary bytes is opened
// with liomOpen: the open succeeds or fails with an index error, never with another
// error, a crash or an allocation beyond the file's size. The first byte picks the
// file (even: IndexInfo, odd: sel); the rest are its bytes.
#include "kelmaridxstream_FuzzFamily.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace KelmarIdxStreamFuzz;
    if (size < 1)
        return 0;
    static const Family family("kelmaridxstream-fuzz");
    const std::string& header = family.Bytes("IndexInfo");
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const bool sel = data[0] & 1;
    Write(family.base + ".IndexInfo", sel ? header.data() : bytes, sel ? header.size() : size - 1);
    Write(family.base + ".sel", bytes, sel ? size - 1 : 0);
    family.Open();
    return 0;
}
