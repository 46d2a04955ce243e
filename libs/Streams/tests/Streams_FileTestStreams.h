// Text and binary read-write streams over the file core, each on a temporary file
// of its own that is removed with the stream. They let the tables of the text and
// binary tests run over the file core the way the file classes use it.
#pragma once

#include <Streams_BinaryStreams.h>
#include <Streams_FileStreams.h>
#include <Streams_TextStreams.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace StreamsTest {

// The core of a temporary file holding `bytes`, positioned at its start.
template <class Core>
void OpenTempFile(Core* core, const std::string& bytes)
{
    const char* dir = std::getenv("TMPDIR");
    const std::string folder = dir && *dir ? dir : "/tmp";
    core->CreateTempFile(Textura::StringT<char16_t>(std::u16string(folder.begin(), folder.end()).c_str()),
                         Streams::amRead | Streams::amWrite, Streams::crCreateAlways, 0);
    core->WriteBytes(bytes.data(), static_cast<int>(bytes.size()));
    core->SeekByte64(0, Streams::dirBegin);
}

template <class Core>
void RemoveTempFile(Core* core)
{
    const Textura::StringT<char16_t> name = core->FileName();
    core->Close();
    std::string path;
    for (int i = 0; i < name.Length(); ++i)
        path += static_cast<char>(name[i]);
    ::unlink(path.c_str());
}

// Every byte of the file, the position left where it was.
template <class Core>
std::string FileContents(Core* core)
{
    const long long here = core->PosByte64();
    std::string bytes(static_cast<std::size_t>(core->SeekByte64(0, Streams::dirEnd)), '\0');
    core->SeekByte64(0, Streams::dirBegin);
    core->ReadBytes(bytes.data(), static_cast<int>(bytes.size()));
    core->SeekByte64(here, Streams::dirBegin);
    return bytes;
}

template <class c>
class FileTextStreamT
    : public Streams::StreamClassT<FileTextStreamT<c>, Streams::FileTextWriteStreamCore<c>,
                                   Streams::IReadStream, Streams::IWriteStream, Streams::IReadWriteStream,
                                   Streams::TextReadStreamT<c>, Streams::TextWriteStreamT<c>,
                                   Streams::TextReadWriteStreamT<c>>
{
public:
    explicit FileTextStreamT(const std::string& bytes = "") { OpenTempFile(this->GetCore(), bytes); }
    ~FileTextStreamT() override { RemoveTempFile(this->GetCore()); }

    std::string Contents() { return FileContents(this->GetCore()); }
};

class FileBinaryStream
    : public Streams::StreamClassT<FileBinaryStream, Streams::FileStreamCore, Streams::IReadStream,
                                   Streams::IWriteStream, Streams::IReadWriteStream,
                                   Streams::IBinaryReadStream, Streams::IBinaryWriteStream,
                                   Streams::IBinaryReadWriteStream>
{
public:
    explicit FileBinaryStream(const std::string& bytes = "") { OpenTempFile(GetCore(), bytes); }
    ~FileBinaryStream() override { RemoveTempFile(GetCore()); }
};

} // namespace StreamsTest

// clang-format off
PLATFORM_DEFINE_UUID(StreamsTest::FileTextStreamT<char>, 0x5B0F7A10, 0x0C1E, 0x4E8B, 0x9A, 0x11, 0x3D, 0x6C, 0x2B, 0x71, 0x90, 0x01);
PLATFORM_DEFINE_UUID(StreamsTest::FileTextStreamT<char16_t>, 0x5B0F7A10, 0x0C1E, 0x4E8B, 0x9A, 0x11, 0x3D, 0x6C, 0x2B, 0x71, 0x90, 0x02);
PLATFORM_DEFINE_UUID(StreamsTest::FileBinaryStream, 0x5B0F7A10, 0x0C1E, 0x4E8B, 0x9A, 0x11, 0x3D, 0x6C, 0x2B, 0x71, 0x90, 0x03);
// clang-format on
