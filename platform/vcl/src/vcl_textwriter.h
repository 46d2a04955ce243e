// The writer of the text form of form files: what ObjectBinaryToText writes of a
// binary form read through the reader (the layout is documented beside it,
// vcl_textwriter.cpp).
#pragma once

#include "platform/vcl/vcl_reader.h"
#include "vcl_nesting.h"
#include "vcl_resources.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Vcl::Private {

class TextWriter
{
public:
    TextWriter(TReader& reader, TStream* output) : m_reader(reader), m_output(output) {}

    // The signature and the root object, then the last line's end.
    void WriteRoot();

    // The spellings of numbers: the shortest decimal that reads back the same number,
    // with "." and an exponent "E" where that is shorter, and the suffix of the type
    // ('s', 'c', 'd', or 0 for an extended value, which then always shows "." or "E").
    static std::string Float(double value, char suffix);
    static std::string Single(float value);
    static std::string Currency(std::int64_t units);

private:
    Nesting Nest();
    void Object(int indent);
    void Property(int indent);
    void Value(int indent, bool ownLine);
    void String(std::u16string_view units, int indent, bool ownLine);
    void Name(const AnsiString& name, bool dotted, ResourceId error);
    void NewLine(int indent);
    void Append(std::string_view text) { m_line += text; }
    void Flush();

    TReader& m_reader;
    TStream* m_output;
    std::string m_line;  // the line being written
    bool m_open = false; // a line has begun
    int m_depth = 0;
};

} // namespace Vcl::Private
