// Helpers of the Squeezel tests: byte strings, a scratch folder and whole-file access.
#pragma once

#include <Streams_DynamicMemStreams.h>
#include <Streams_MemStreams.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace SqueezelTest {

inline std::string Bytes(std::initializer_list<unsigned char> bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

inline Textura::StringT<char> Narrow(const std::string& s)
{
    return Textura::StringT<char>(s.data(), static_cast<int>(s.size()));
}

inline std::string Std(const Textura::StringT<char>& s)
{
    return std::string(s.c_str(), static_cast<std::size_t>(s.Length()));
}

inline vosk::ArrayT<unsigned char> Array(const std::string& bytes)
{
    vosk::ArrayT<unsigned char> array;
    for (char ch : bytes)
        array.Add(static_cast<unsigned char>(ch));
    return array;
}

inline std::string Std(const vosk::ArrayT<unsigned char>& array)
{
    return std::string(reinterpret_cast<const char*>(array.GetData()),
                       static_cast<std::size_t>(array.Count()));
}

inline Textura::StringT<char16_t> Wide(const std::string& ascii)
{
    Textura::StringT<char16_t> s;
    for (char ch : ascii)
        s += static_cast<char16_t>(static_cast<unsigned char>(ch));
    return s;
}

// A read stream over `bytes`, which must outlive it.
inline Streams::IReadStreamPtr ReadFrom(const std::string& bytes)
{
    return Streams::IReadStreamPtr(Streams::MemReadStream::Create(bytes.data(), bytes.data() + bytes.size()));
}

inline std::string Written(const Streams::DynamicMemWriteStreamPtr& stream)
{
    return std::string(stream->GetData(), static_cast<std::size_t>(stream->GetByteSize()));
}

// Text with some repetition, so that it compresses but not to nothing.
inline std::string SampleData(std::size_t size)
{
    std::string data;
    data.reserve(size);
    unsigned state = 12345;
    while (data.size() < size) {
        state = state * 1103515245 + 12345;
        if ((state >> 16) % 4 == 0)
            data += "<field name=\"title\">Kelmar</field>";
        else
            data += static_cast<char>(state >> 24);
    }
    data.resize(size);
    return data;
}

using KelmarTest::RaisedText;
using KelmarTest::ReadFile;
using KelmarTest::WriteFile;

// A fresh folder, removed with everything in it at the end of the test.
class ScratchFolder : public KelmarTest::TemporaryFolder
{
public:
    ScratchFolder() : TemporaryFolder("squeezel") {}

    Textura::StringT<char16_t> Name(const std::string& name) const { return Wide(Path(name).string()); }
    // The names in the folder.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Root()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

} // namespace SqueezelTest
