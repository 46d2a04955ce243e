// Test files of the benchmarks, written once into the temporary folder, and stream
// classes over the file core that read them.
#pragma once

#include <Streams_BinaryStreams.h>
#include <Streams_FileStreams.h>
#include <Streams_TextStreams.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace StreamsBench {

inline std::string TempPath(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/kelmar_streams_bench_" + name;
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        std::abort();
    std::fclose(f);
}

// The whole file as one string, read with one fread.
inline std::string ReadFile(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        std::abort();
    std::fseek(f, 0, SEEK_END);
    std::string bytes(static_cast<std::size_t>(std::ftell(f)), '\0');
    std::fseek(f, 0, SEEK_SET);
    if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
        std::abort();
    std::fclose(f);
    return bytes;
}

inline void OpenForReading(Streams::FileStreamCore* core, const std::string& path)
{
    core->Open(Textura::StringT<char16_t>(std::u16string(path.begin(), path.end()).c_str()), Streams::amRead,
               Streams::crOpenExisting, Streams::smShareRead);
}

// A narrow text reader and a binary reader straight on the file core.
class FileTextReader : public Streams::StreamClassT<FileTextReader, Streams::FileStreamCore,
                                                    Streams::IReadStream, Streams::ITextReadStreamA>
{
public:
    explicit FileTextReader(const std::string& path) { OpenForReading(GetCore(), path); }
};

class FileBinaryReader : public Streams::StreamClassT<FileBinaryReader, Streams::FileStreamCore,
                                                      Streams::IReadStream, Streams::IBinaryReadStream>
{
public:
    explicit FileBinaryReader(const std::string& path) { OpenForReading(GetCore(), path); }
};

} // namespace StreamsBench

// clang-format off
PLATFORM_DEFINE_UUID(StreamsBench::FileTextReader, 0x7E1C0A55, 0x33B0, 0x4F0E, 0x8C, 0x21, 0x52, 0x0B, 0x9E, 0x44, 0x10, 0x01);
PLATFORM_DEFINE_UUID(StreamsBench::FileBinaryReader, 0x7E1C0A55, 0x33B0, 0x4F0E, 0x8C, 0x21, 0x52, 0x0B, 0x9E, 0x44, 0x10, 0x02);
// clang-format on
