// The container reader on any bytes: entries are unpacked one after another into a
// scratch file until one fails or the input ends; the input only moves forward and
// no temporary file is left behind.
#include <Squeezel_MultiFileCompressor.h>
#include <Streams_MemStreams.h>

#include <Faulter_Errors.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

const std::filesystem::path& Folder()
{
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("squeezel-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* start = reinterpret_cast<const char*>(data);
    const Streams::IReadStreamPtr in(Streams::MemReadStream::Create(start, start + size));
    const std::string target = (Folder() / "entry").string();
    Textura::StringT<char16_t> name;
    for (char ch : target)
        name += static_cast<char16_t>(static_cast<unsigned char>(ch));
    Squeezel::MultiFileCompressor reader;
    try {
        for (int entries = 0; entries < 64 && !in->AtEnd(); ++entries) {
            const long long before = in->Pos64();
            const bool done = reader.Decompress(name, in, 1 << 24);
            if (in->Pos64() < before + 8)
                std::abort();
            if (!done)
                break;
        }
    } catch (const Faulter::InformativeException&) {
        // A length field cut short.
    }
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Folder()))
        files += entry.path().filename() == "entry" ? 0 : 1;
    if (files != 0)
        std::abort();
    return 0;
}
