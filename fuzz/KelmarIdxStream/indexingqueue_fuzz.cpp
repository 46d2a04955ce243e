// The indexing queue's file of arbitrary bytes: read into keys, each once, none
// empty, and written back into lines that read as the same keys. Never a crash.
#include <KelmarIdxStream_IndexingQueue.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 65536)
        return 0;
    const auto keys = KelmarIdxStream::ReadIndexingQueueKeys(reinterpret_cast<const char*>(data), size);
    std::string lines;
    for (const KelmarDef::DocKey& key : keys) {
        if (key.IsEmpty())
            std::abort();
        const Textura::StringT<char> line(key.GetText());
        lines.append(line.c_str(), static_cast<std::size_t>(line.Length()));
        lines.append("\r\n");
    }
    const auto again = KelmarIdxStream::ReadIndexingQueueKeys(lines.data(), lines.size());
    if (again.size() != keys.size())
        std::abort();
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (!(again[i] == keys[i]))
            std::abort();
    return 0;
}
