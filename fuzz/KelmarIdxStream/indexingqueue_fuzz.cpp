// The indexing queue's file of arbitrary bytes: read into keys, each once and none
// empty, and written back into lines that read again into no more keys (a key text
// out of the key layout may normalise into another key's text). Never a crash.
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
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].IsEmpty())
            std::abort();
        for (std::size_t j = i + 1; j < keys.size(); ++j)
            if (keys[i] == keys[j])
                std::abort();
        const Textura::StringT<char> line(keys[i].GetText());
        lines.append(line.c_str(), static_cast<std::size_t>(line.Length()));
        lines.append("\r\n");
    }
    if (KelmarIdxStream::ReadIndexingQueueKeys(lines.data(), lines.size()).size() > keys.size())
        std::abort();
    return 0;
}
