// An index family beside a commit journal of arbitrary bytes is opened with liomOpen:
// the open finishes a sound journal or forgets any other, and succeeds or fails with
// an index error, never with another error or a crash; no journal is left behind.
#include "kelmaridxstream_FuzzFamily.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace KelmarIdxStreamFuzz;
    static const Family family("kelmaridxstream-journal-fuzz");
    family.Restore();
    const std::string journal = family.base + ".IndexJournal";
    Write(journal, reinterpret_cast<const char*>(data), size);
    family.Open();
    if (std::filesystem::exists(journal))
        std::abort();
    return 0;
}
