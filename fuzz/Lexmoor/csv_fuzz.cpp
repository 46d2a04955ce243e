// CSV text from outside: reading raises at most the error of an input cut after an
// escape character, and the lines read, written again, read back the same.
#include "Lexmoor_CSV.h"

#include <Faulter_Exceptions.h>
#include <Holdwell_AutoPtr.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_MemTypedStreams.h>
#include <Streams_TextStreams.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::vector<std::string>>;

// Copies each line the reader reports into plain strings, so the result can be compared and kept
// after the reader is gone.
struct Collector
{
    Lines lines;
    void Line(const Lexmoor::CSVReader*, const Lexmoor::CSVLine& line)
    {
        std::vector<std::string> fields;
        // The length goes with the pointer, so a zero byte inside a field is copied instead of
        // ending it; the check before writing relies on that.
        for (int i = 0; i < line.Count(); ++i)
            fields.emplace_back(line[i].c_str(), line[i].Length());
        lines.push_back(fields);
    }
};

// False when the read raised.
bool Read(const char* data, std::size_t size, Lines& lines)
{
    Collector collector;
    Holdwell::AutoPtr<Lexmoor::CSVReader> reader(new Holdwell::AutoObjectBase<Lexmoor::CSVReader>());
    // The event is bound to the collector's address, so the collector is declared first and
    // outlives the reader.
    reader->OnReadLine.Bind<Collector, &Collector::Line>(&collector);
    try {
        reader->ReadFromStream(
            Streams::ITextReadStreamAPtr(Streams::MemTextReadStreamT<char>::Create(data, data + size)));
    } catch (const Faulter::InformativeException&) {
        return false;
    }
    // Reached only when the whole text was read; after an error the caller's lines stay as they
    // were.
    lines = collector.lines;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Lines first;
    if (!Read(reinterpret_cast<const char*>(data), size, first))
        return 0;
    const auto stream = Streams::DynamicMemTextWriteStreamT<char>::Create();
    Lexmoor::CSVWriter writer{Streams::ITextWriteStreamAPtr(stream)};
    for (const auto& fields : first) {
        Lexmoor::CSVLine line;
        for (const std::string& field : fields) {
            if (field.find('\0') != std::string::npos)
                return 0; // a zero byte is written as "0"
            line.Add(Textura::StringT<char>(field.data(), static_cast<int>(field.size())));
        }
        writer.WriteLineItems(line, true);
    }
    const Textura::StringT<char> text = stream->GetString();
    Lines second;
    // Unlike in the first read, an error here aborts, because this text came from the writer. The
    // comparison is exact: fields "a" and "b" coming back as one field "a,b" would abort.
    if (!Read(text.c_str(), text.Length(), second) || second != first)
        std::abort();
    return 0;
}
