// Field values from imported documents, written as ULD output lines: any text ends in
// CR LF, holds no bare CR or LF, and (without the dash break) no line carries more
// than 60 characters besides one leading space; the bytes are the same from a second
// writer.
//
// Input: the first byte chooses the text's form (bit 0: UTF-16 units, else one
// character per byte) and the options (bit 1: dash break, bit 2: no leading space,
// bit 3: plain text from rich text); the rest is the value.
#include <kelmar/testing/FuzzInput.h>

#include <kelmardoc_ulddocwriter.h>

#include <Streams_DynamicMemTypedStreams.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string Lines(const std::uint8_t options, const Textura::StringT<char16_t>& value)
{
    const Streams::DynamicMemTextWriteStreamAPtr memory = Streams::DynamicMemTextWriteStreamA::Create();
    KelmarDoc::ULDDocWriter writer;
    writer.m_bApostropheBreak = options & 2;
    writer.m_bWriteLeadingWhitespace = !(options & 4);
    writer.m_bExportPlainText = options & 8;
    writer.BeginWrite(Streams::IWriteStreamPtr(memory));
    writer.WriteLine(value);
    const Textura::StringT<char> bytes = memory->GetString();
    return std::string(bytes.c_str() ? bytes.c_str() : "", static_cast<std::size_t>(bytes.Length()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 8192)
        return 0;
    const std::u16string chars = KelmarTest::FuzzText(data, size, data[0] & 1);
    const Textura::StringT<char16_t> value(chars.c_str(), static_cast<int>(chars.size()));

    const std::string out = Lines(data[0], value);
    if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0)
        std::abort();
    std::size_t start = 0;
    for (std::size_t end = out.find("\r\n"); end != std::string::npos; end = out.find("\r\n", start)) {
        const std::string line = out.substr(start, end - start);
        if (line.find_first_of("\r\n") != std::string::npos)
            std::abort();
        if (!(data[0] & 2) && line.size() > 61)
            std::abort();
        start = end + 2;
    }
    if (Lines(data[0], value) != out)
        std::abort();
    return 0;
}
