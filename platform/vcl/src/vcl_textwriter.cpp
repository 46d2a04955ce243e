// The text form as ObjectBinaryToText writes it; the reader takes any spacing, so this
// layout is the writer's alone, and a text it wrote converts back to the same binary
// and to itself again, byte for byte:
//
//   lines         ended by CR LF; two blanks of indentation per level
//   object        "object Name: Class", "object Class" without a name; "inherited" or
//                 "inline" for those prefix flags, " [n]" after it for a child position;
//                 its properties and child objects one level in, then "end"
//   property      "Name = value"
//   integer       decimal
//   float         the shortest decimal that reads back the same number, "." and, where
//                 shorter, an exponent "E-5" (with "." or "E" always shown for an
//                 extended value); suffix "s" single, "c" currency, "d" date
//   string        quoted runs of the characters 32-126 (a quote doubled) and "#n" in
//                 decimal for every other UTF-16 unit (a narrow byte's its 1252
//                 character's: 0xFC "#252", 0x80 "#8364"); beyond 64 characters from
//                 the next line one level in, in pieces of 64 each ended by " +" but
//                 the last
//   identifier    as read; "True", "False", "nil", "Null" for those values
//   set           "[a, b]", "[]"
//   list          "(" and each value on a line of its own one level in, the last
//                 followed by ")"; "()" empty
//   collection    "<", then per item "item" (" [n]" with an order value) one level in,
//                 its properties a level further and "end", the last followed by ">";
//                 "<>" empty
//   binary        "{" and lines of 64 hexadecimal digits (upper case) one level in, the
//                 last followed by "}"; "{}" empty
//
// A string that begins a line of its own (a list's value) starts its pieces there.
// Everything written is ASCII: names that are no identifiers and numbers that
// are not finite have no text and fail.
#include "vcl_textwriter.h"

#include "platform/vcl/vcl_exceptions.h"
#include "vcl_resources.h"

#include <Faulter_Errors.h>

#include <platform/codepage.h>

#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

namespace Vcl::Private {

namespace {

constexpr std::size_t kPieceLength = 64; // characters of a string's piece, hex digits of a line
constexpr std::size_t kFlushSize = 64 * 1024;

// The number whose significant digits are `digits` (the first before the point, none
// of them trailing zeros unless the number is 0) times ten to `exponent`.
std::string Spell(bool negative, const std::string& digits, int exponent, char suffix)
{
    const auto n = static_cast<int>(digits.size());
    std::string fixed;
    if (exponent < 0)
        fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    else if (n <= exponent + 1)
        fixed = digits + std::string(static_cast<std::size_t>(exponent + 1 - n), '0');
    else
        fixed = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                digits.substr(static_cast<std::size_t>(exponent + 1));
    // Without a suffix only "." or "E" makes it a float.
    if (!suffix && fixed.find('.') == std::string::npos)
        fixed += ".0";
    std::string scientific = digits.substr(0, 1);
    if (n > 1)
        scientific += "." + digits.substr(1);
    scientific += "E" + std::to_string(exponent);
    std::string text = negative ? "-" : "";
    text += scientific.size() < fixed.size() ? scientific : fixed;
    if (suffix)
        text += suffix;
    return text;
}

// The shortest scientific form that reads back the same value, taken apart.
template <class F>
std::string Shortest(F value, char suffix)
{
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    FAULTER_ASSERT(error == std::errc(), "vcl_textwriter", __LINE__);
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const bool negative = text[0] == '-';
    const std::size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(negative ? 1 : 0, e - (negative ? 1 : 0)))
        if (c != '.')
            digits += c;
    int exponent = 0;
    const std::string_view power = text.substr(e + 1);
    std::from_chars(power.data() + (power[0] == '+' ? 1 : 0), power.data() + power.size(), exponent);
    return Spell(negative, digits, exponent, suffix);
}

[[noreturn]] void ErrNoText()
{
    ErrRes<EWriteError>(IDS_INVALID_PROPERTY_VALUE);
}

// Quoted runs of the printable ASCII characters and codes of the others.
std::string Quoted(std::u16string_view units)
{
    std::string text;
    bool quoted = false;
    for (char16_t c : units) {
        const bool printable = c >= 32 && c <= 126;
        if (printable != quoted) {
            text += '\'';
            quoted = printable;
        }
        if (!printable)
            text += "#" + std::to_string(static_cast<unsigned>(c));
        else if (c == u'\'')
            text += "''";
        else
            text += static_cast<char>(c);
    }
    if (quoted)
        text += '\'';
    return text.empty() ? "''" : text;
}

bool IsInteger(TValueType type)
{
    return type == vaInt8 || type == vaInt16 || type == vaInt32 || type == vaInt64;
}

std::string Text(const AnsiString& s)
{
    return s.IsEmpty() ? std::string() : std::string(s.c_str(), static_cast<std::size_t>(s.Length()));
}

} // namespace

std::string TextWriter::Float(double value, char suffix)
{
    if (!std::isfinite(value))
        ErrNoText();
    return Shortest(value, suffix);
}

std::string TextWriter::Single(float value)
{
    if (!std::isfinite(value))
        ErrNoText();
    return Shortest(value, 's');
}

std::string TextWriter::Currency(std::int64_t units)
{
    const bool negative = units < 0;
    const std::uint64_t magnitude =
        negative ? ~static_cast<std::uint64_t>(units) + 1 : static_cast<std::uint64_t>(units);
    std::string digits = std::to_string(magnitude);
    const auto exponent = static_cast<int>(digits.size()) - 1 - 4;
    if (magnitude == 0)
        return Spell(false, "0", 0, 'c');
    digits.erase(digits.find_last_not_of('0') + 1);
    return Spell(negative, digits, exponent, 'c');
}

// ---- lines ---------------------------------------------------------------------------

void TextWriter::NewLine(int indent)
{
    if (m_open)
        m_line += "\r\n";
    if (m_line.size() >= kFlushSize) {
        m_output->WriteBuffer(m_line.data(), static_cast<std::int32_t>(m_line.size()));
        m_line.clear();
    }
    m_line.append(static_cast<std::size_t>(indent), ' ');
    m_open = true;
}

void TextWriter::Flush()
{
    if (m_open)
        m_line += "\r\n";
    m_open = false;
    m_output->WriteBuffer(m_line.data(), static_cast<std::int32_t>(m_line.size()));
    m_line.clear();
}

// A class, component or property name, or an identifier; a property's and an
// identifier's may be qualified by dots. `error` when no text can spell it.
void TextWriter::Name(const AnsiString& name, bool dotted, ResourceId error)
{
    const std::string text = Text(name);
    bool valid = !text.empty();
    for (std::size_t start = 0; valid && start <= text.size();) {
        std::size_t dot = dotted ? text.find('.', start) : std::string::npos;
        if (dot == std::string::npos)
            dot = text.size();
        const std::string part = text.substr(start, dot - start);
        valid = IsValidIdent(AnsiString(part.c_str(), static_cast<int>(part.size())));
        start = dot + 1;
    }
    if (!valid)
        ErrRes<EReadError>(error);
    Append(text);
}

// ---- objects and values --------------------------------------------------------------

// One level deeper; beyond the limit the binary form is no form, as to the reader.
Nesting TextWriter::Nest()
{
    return Nesting(m_depth, [] { ErrRes<EReadError>(IDS_INVALID_STREAM_FORMAT); });
}

void TextWriter::WriteRoot()
{
    m_reader.ReadSignature();
    Object(0);
    Flush();
}

void TextWriter::Object(int indent)
{
    const Nesting nesting = Nest();
    TFilerFlags flags;
    int childPos = -1;
    m_reader.ReadPrefix(flags, childPos);
    const AnsiString className = m_reader.ReadStr();
    const AnsiString name = m_reader.ReadStr();
    NewLine(indent);
    Append(flags.Contains(ffInline) ? "inline " : flags.Contains(ffInherited) ? "inherited " : "object ");
    if (!name.IsEmpty()) {
        Name(name, false, IDS_INVALID_STREAM_FORMAT);
        Append(": ");
    }
    Name(className, false, IDS_INVALID_STREAM_FORMAT);
    if (flags.Contains(ffChildPos))
        Append(" [" + std::to_string(childPos) + "]");
    while (!m_reader.EndOfList())
        Property(indent + 2);
    m_reader.ReadListEnd();
    while (!m_reader.EndOfList())
        Object(indent + 2);
    m_reader.ReadListEnd();
    NewLine(indent);
    Append("end");
}

void TextWriter::Property(int indent)
{
    const AnsiString name = m_reader.ReadStr();
    NewLine(indent);
    Name(name, true, IDS_INVALID_STREAM_FORMAT);
    Append(" = ");
    Value(indent, false);
}

void TextWriter::String(std::u16string_view units, int indent, bool ownLine)
{
    if (units.size() <= kPieceLength) {
        Append(Quoted(units));
        return;
    }
    const int pieceIndent = ownLine ? indent : indent + 2;
    for (std::size_t at = 0; at < units.size(); at += kPieceLength) {
        if (at > 0 || !ownLine)
            NewLine(pieceIndent);
        Append(Quoted(units.substr(at, kPieceLength)));
        if (at + kPieceLength < units.size())
            Append(" +");
    }
}

// One value; `ownLine` when it begins a line of its own (a list's value), else it
// follows "Name = ".
void TextWriter::Value(int indent, bool ownLine)
{
    const TValueType type = m_reader.NextValue();
    if (IsInteger(type)) {
        Append(std::to_string(m_reader.ReadInt64()));
        return;
    }
    switch (type) {
    case vaList: {
        const Nesting nesting = Nest();
        m_reader.ReadListBegin();
        Append("(");
        while (!m_reader.EndOfList()) {
            NewLine(indent + 2);
            Value(indent + 2, true);
        }
        m_reader.ReadListEnd();
        Append(")");
        break;
    }
    case vaExtended:
        Append(Float(m_reader.ReadFloat(), 0));
        break;
    case vaSingle:
        Append(Single(m_reader.ReadSingle()));
        break;
    case vaCurrency:
        Append(Currency(m_reader.ReadCurrencyUnits()));
        break;
    case vaDate:
        Append(Float(m_reader.ReadDate(), 'd'));
        break;
    case vaString:
    case vaLString: {
        const AnsiString narrow = m_reader.ReadString();
        std::u16string units;
        units.reserve(static_cast<std::size_t>(narrow.Length()));
        for (int i = 0; i < narrow.Length(); ++i)
            units += platform::AnsiToWide(static_cast<unsigned char>(narrow[i]));
        String(units, indent, ownLine);
        break;
    }
    case vaWString:
    case vaUTF8String: {
        const WideString wide = m_reader.ReadWideString();
        String(
            std::u16string_view(wide.IsEmpty() ? u"" : wide.c_str(), static_cast<std::size_t>(wide.Length())),
            indent, ownLine);
        break;
    }
    case vaSet: {
        m_reader.ReadValue();
        Append("[");
        bool first = true;
        for (AnsiString element = m_reader.ReadStr(); !element.IsEmpty(); element = m_reader.ReadStr()) {
            if (!first)
                Append(", ");
            first = false;
            Name(element, false, IDS_INVALID_PROPERTY_VALUE);
        }
        Append("]");
        break;
    }
    case vaBinary: {
        std::vector<std::uint8_t> bytes;
        m_reader.ReadBinary(bytes);
        Append("{");
        static constexpr char kHex[] = "0123456789ABCDEF";
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i % (kPieceLength / 2) == 0)
                NewLine(indent + 2);
            m_line += kHex[bytes[i] >> 4];
            m_line += kHex[bytes[i] & 15];
        }
        Append("}");
        break;
    }
    case vaCollection: {
        const Nesting nesting = Nest();
        m_reader.ReadValue();
        Append("<");
        while (!m_reader.EndOfList()) {
            NewLine(indent + 2);
            Append("item");
            if (IsInteger(m_reader.NextValue()))
                Append(" [" + std::to_string(m_reader.ReadInt64()) + "]");
            m_reader.ReadListBegin();
            while (!m_reader.EndOfList())
                Property(indent + 4);
            m_reader.ReadListEnd();
            NewLine(indent + 2);
            Append("end");
        }
        m_reader.ReadListEnd();
        Append(">");
        break;
    }
    default: // identifiers, False, True, nil and Null
        Name(m_reader.ReadIdent(), true, IDS_INVALID_PROPERTY_VALUE);
        break;
    }
}

} // namespace Vcl::Private
