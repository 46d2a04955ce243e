// Helpers of the text tests: ASCII texts in either character type, and text
// streams of each core (growing memory, memory block, file-like) holding a text.
#pragma once

#include "Streams_FileTestStreams.h"

#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_MemTypedStreams.h>

#include <memory>
#include <string>
#include <vector>

namespace StreamsTest {

// An ASCII (or raw byte) text in the character type c.
template <class c>
Textura::StringT<c> T(const std::string& text)
{
    std::vector<c> chars;
    for (unsigned char ch : text)
        chars.push_back(static_cast<c>(ch));
    return Textura::StringT<c>(chars.data(), static_cast<int>(chars.size()));
}

// A text of either type as ASCII ('?' for anything above 0xFF).
template <class c>
std::string Narrow(const c* p, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) {
        const auto u = static_cast<std::make_unsigned_t<c>>(p[i]);
        out += u <= 0xFF ? static_cast<char>(u) : '?';
    }
    return out;
}
template <class c>
std::string Narrow(const Textura::StringT<c>& s)
{
    return Narrow(s.c_str(), s.Length());
}

template <class c>
std::string Bytes(const Textura::StringT<c>& s)
{
    return std::string(reinterpret_cast<const char*>(s.c_str()), s.Length() * sizeof(c));
}

enum class CoreKind
{
    Growing,
    Memory,
    File
};

inline const char* CoreName(CoreKind kind)
{
    return kind == CoreKind::Growing ? "growing memory" : kind == CoreKind::Memory ? "memory" : "file";
}

inline constexpr CoreKind kAllCores[] = {CoreKind::Growing, CoreKind::Memory, CoreKind::File};

// A text stream of one core kind holding `bytes`, reached through its read
// interface; it owns the object (and the block of a memory stream). A memory block
// always ends on a whole character (a caller's block of c); the other cores keep an
// odd trailing byte.
template <class c>
class TextSource
{
public:
    TextSource(CoreKind kind, const std::string& bytes) : m_Bytes(bytes)
    {
        switch (kind) {
        case CoreKind::Growing: {
            auto stream = Streams::DynamicMemTextReadWriteStreamT<c>::Create();
            stream->Write(bytes.data(), static_cast<int>(bytes.size()));
            stream->Seek32(0, Streams::dirBegin);
            m_pReader = stream;
            break;
        }
        case CoreKind::Memory:
            m_pReader = Streams::MemTextReadStreamT<c>::Create(
                reinterpret_cast<const c*>(m_Bytes.data()),
                reinterpret_cast<const c*>(m_Bytes.data() + m_Bytes.size() / sizeof(c) * sizeof(c)));
            break;
        case CoreKind::File: {
            Holdwell::CoPtr<FileTextStreamT<c>> stream(new FileTextStreamT<c>(bytes), false);
            m_pReader = stream;
            break;
        }
        }
    }

    Streams::TextReadStreamT<c>& Reader() { return *m_pReader; }

private:
    std::string m_Bytes;
    Holdwell::CoPtr<Streams::TextReadStreamT<c>> m_pReader;
};

} // namespace StreamsTest
