// Writers into memory for the tests: Text() is what was written, as bytes.
#pragma once

#include <markwell_xmlwritestream.h>

#include <Faulter_Errors.h>
#include <Streams_DynamicMemTypedStreams.h>

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <functional>
#include <string>

namespace MarkwellTest {

inline Holdwell::CoPtr<Streams::DynamicMemTextWriteStreamT<char>> NarrowMemory()
{
    return Streams::DynamicMemTextWriteStreamT<char>::Create();
}

inline Holdwell::CoPtr<Streams::DynamicMemTextWriteStreamT<char16_t>> WideMemory()
{
    return Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
}

// The text stream interface of a memory stream.
inline Holdwell::CoPtr<Streams::TextWriteStreamT<char>>
Narrow(const Holdwell::CoPtr<Streams::DynamicMemTextWriteStreamT<char>>& memory)
{
    return Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory);
}

inline Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>
Wide(const Holdwell::CoPtr<Streams::DynamicMemTextWriteStreamT<char16_t>>& memory)
{
    return Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(memory);
}

inline std::string Text(const Holdwell::CoPtr<Streams::DynamicMemTextWriteStreamT<char>>& memory)
{
    return KelmarTest::Narrow(memory->GetString());
}

inline std::u16string Text(const Holdwell::CoPtr<Streams::DynamicMemTextWriteStreamT<char16_t>>& memory)
{
    return KelmarTest::Wide(memory->GetString());
}

// A UTF-8 writer and a UTF-16 writer over memory.
struct Utf8Doc
{
    explicit Utf8Doc(bool encodeWhitespaces = false)
        : memory(NarrowMemory()),
          xml(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory), encodeWhitespaces)
    {}
    std::string Text() const { return MarkwellTest::Text(memory); }
    Holdwell::CoPtr<Streams::DynamicMemTextWriteStreamT<char>> memory;
    Markwell::XMLWriteStream xml;
};

struct Utf16Doc
{
    explicit Utf16Doc(bool encodeWhitespaces = false)
        : memory(WideMemory()),
          xml(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(memory), encodeWhitespaces)
    {}
    std::u16string Text() const { return MarkwellTest::Text(memory); }
    Holdwell::CoPtr<Streams::DynamicMemTextWriteStreamT<char16_t>> memory;
    Markwell::XMLWriteStream xml;
};

// The message of the error `raise` raises.
inline std::string Raised(const std::function<void()>& raise)
{
    return KelmarTest::RaisedText(raise);
}

} // namespace MarkwellTest
