// The text form of form files, as ObjectTextToBinary reads it:
//
//   file        object
//   object      ("object" | "inherited" | "inline") [name ":"] class ["[" integer "]"]
//               property* object* "end"
//   property    name "=" value
//   value       integer | float | string ("+" string)* | identifier | set | list
//               | collection | binary
//   set         "[" [identifier ("," identifier)*] "]"
//   list        "(" value* ")"
//   collection  "<" ("item" ["[" integer "]"] property* "end")* ">"
//   binary      "{" (hexadecimal digit pairs, blanks and line breaks between) "}"
//
// Its tokens (vcl_textparser.cpp):
//
//   keyword     object, inherited, inline, end, item: identifiers in any ASCII case
//   identifier  a letter or "_", then letters, digits and "_"; a property's name and
//               an identifier value may join several by "." without blanks
//               ("Font.Name", "Form2.PopupMenu1"); True, False, nil and Null are the
//               values of those names
//   integer     [sign] decimal digits, or "$" and up to 16 hexadecimal digits
//   float       [sign] digits with "." and digits, an exponent "E" [sign] digits or
//               both, then a suffix "s" single, "c" currency, "d" date (none:
//               extended); digits with a suffix alone are a float too ("36526d")
//   string      quoted runs ('it''s', no line break inside) and codes (#13, #$FC: one
//               UTF-16 unit, up to 65535) with no blank between them
//   separators  blanks, tabs and line breaks (CR LF, LF or CR); there are no comments
//
// The quoted runs are Windows-1252, or UTF-8 when the text begins with the UTF-8
// byte-order mark; a code is always the UTF-16 unit it names.
//
// In the binary form (vcl_reader.cpp) the keywords become the prefix flags (inherited
// 1, child position 2 with its integer, inline 4); an integer the smallest integer
// value that holds it; a float the value of its suffix; a string whose characters all
// exist in code page 1252 a narrow string (short up to 255 bytes, else long), any other
// a wide string; an item's integer its order value; Null, whose type byte ends a list,
// is no value inside one. Objects, lists and collections nest at most 256 deep: the
// next raises "Invalid property value" on its line. Names and identifiers hold at most
// 255 characters.
#include "platform/vcl/vcl_objecttext.h"

#include "platform/vcl/vcl_exceptions.h"
#include "platform/vcl/vcl_reader.h"
#include "platform/vcl/vcl_textparser.h"
#include "platform/vcl/vcl_writer.h"
#include "vcl_nesting.h"
#include "vcl_resources.h"
#include "vcl_textlines.h"
#include "vcl_textwriter.h"

#include <platform/codepage.h>

#include <limits>
#include <string_view>

namespace Vcl {

namespace {

using Private::ResText;

class TextToBinary
{
public:
    TextToBinary(TStream* input, TStream* output) : m_parser(input), m_writer(output)
    {
        if (dynamic_cast<TMemoryStream*>(output))
            m_lines = std::make_shared<Private::TextLines>();
    }

    void Convert(TStream* output)
    {
        if (m_lines)
            m_lines->begin = m_writer.Position();
        m_writer.WriteSignature();
        if (!IsObjectKeyword())
            ErrObjectExpected();
        Object();
        if (m_lines) {
            m_lines->end = m_writer.Position();
            static_cast<TMemoryStream*>(output)->SetTextLines_(std::move(m_lines));
        }
    }

private:
    [[noreturn]] void Err(Private::ResourceId id) const { m_parser.ErrorStr(ResText(id)); }
    [[noreturn]] void ErrObjectExpected() const
    {
        m_parser.ErrorStr(
            AnsiString::_Format(ResText(Private::IDS_SYMBOL_EXPECTED).c_str(), AnsiString("OBJECT")));
    }

    bool IsObjectKeyword() const
    {
        return m_parser.TokenSymbolIs("object") || m_parser.TokenSymbolIs("inherited") ||
               m_parser.TokenSymbolIs("inline");
    }

    // The binary offset of what is written next, with the line of the current token.
    void Mark()
    {
        if (m_lines)
            m_lines->entries.push_back({m_writer.Position(), m_parser.SourceLine()});
    }

    Private::Nesting Nest()
    {
        return Private::Nesting(m_depth, [this] { Err(Private::IDS_INVALID_PROPERTY_VALUE); });
    }

    // A name or identifier the binary form can hold; `dotted` when it may be qualified.
    AnsiString Identifier(bool dotted, Private::ResourceId error)
    {
        m_parser.CheckToken(toSymbol);
        const AnsiString text = m_parser.TokenString();
        if (text.Length() > 255 ||
            (!dotted && std::string_view(text.c_str(), static_cast<std::size_t>(text.Length())).find('.') !=
                            std::string_view::npos))
            Err(error);
        m_parser.NextToken();
        return text;
    }

    // "[n]", the current token its "[".
    std::int64_t Index()
    {
        m_parser.NextToken();
        m_parser.CheckToken(toInteger);
        const std::int64_t value = m_parser.TokenInt();
        m_parser.NextToken();
        m_parser.CheckToken(']');
        m_parser.NextToken();
        return value;
    }

    // Leaves its "end" as the current token, so that the root's leaves the input
    // right after it.
    void Object()
    {
        const Private::Nesting nesting = Nest();
        Mark();
        TFilerFlags flags;
        if (m_parser.TokenSymbolIs("inherited"))
            flags.Include(ffInherited);
        else if (m_parser.TokenSymbolIs("inline"))
            flags.Include(ffInline);
        m_parser.NextToken();
        AnsiString name = Identifier(false, Private::IDS_IDENTIFIER_EXPECTED);
        AnsiString className;
        if (m_parser.Token() == ':') {
            m_parser.NextToken();
            className = Identifier(false, Private::IDS_IDENTIFIER_EXPECTED);
        } else {
            className = name;
            name = AnsiString();
        }
        std::int64_t childPos = 0;
        if (m_parser.Token() == '[') {
            childPos = Index();
            if (childPos < std::numeric_limits<std::int32_t>::min() ||
                childPos > std::numeric_limits<std::int32_t>::max())
                Err(Private::IDS_INVALID_PROPERTY_VALUE);
            flags.Include(ffChildPos);
        }
        m_writer.WriteHeader_(flags, static_cast<int>(childPos), className, name);
        while (!m_parser.TokenSymbolIs("end") && !IsObjectKeyword())
            Property();
        m_writer.WriteListEnd();
        while (!m_parser.TokenSymbolIs("end")) {
            m_parser.CheckToken(toSymbol);
            if (!IsObjectKeyword())
                ErrObjectExpected();
            Object();
            m_parser.NextToken();
        }
        m_writer.WriteListEnd();
    }

    void Property()
    {
        m_parser.CheckToken(toSymbol);
        Mark();
        m_writer.WriteStr(Identifier(true, Private::IDS_IDENTIFIER_EXPECTED));
        m_parser.CheckToken('=');
        m_parser.NextToken();
        Value();
    }

    // One value, and the token after it. In a list, Null has no value: its type byte
    // would end the list.
    void Value(bool inList = false)
    {
        switch (m_parser.Token()) {
        case toInteger:
            m_writer.WriteInt64(m_parser.TokenInt());
            break;
        case toFloat:
            switch (m_parser.FloatType()) {
            case 's':
                m_writer.WriteSingle(static_cast<float>(m_parser.TokenFloat()));
                break;
            case 'c':
                m_writer.WriteCurrencyUnits(m_parser.TokenCurrency());
                break;
            case 'd':
                m_writer.WriteDate(m_parser.TokenFloat());
                break;
            default:
                m_writer.WriteFloat(m_parser.TokenFloat());
                break;
            }
            break;
        case toString:
        case toWString:
            String();
            return;
        case toSymbol:
            if (inList && m_parser.TokenSymbolIs("Null"))
                Err(Private::IDS_INVALID_PROPERTY_VALUE);
            m_writer.WriteIdent(Identifier(true, Private::IDS_INVALID_PROPERTY_VALUE));
            return;
        case '[':
            Set();
            break;
        case '(':
            List();
            break;
        case '<':
            Collection();
            break;
        case '{':
            Binary();
            break;
        default:
            Err(Private::IDS_INVALID_PROPERTY_VALUE);
        }
        m_parser.NextToken();
    }

    void String()
    {
        std::u16string units = m_parser.TokenUnits();
        bool wide = m_parser.Token() == toWString;
        while (m_parser.NextToken() == '+') {
            m_parser.NextToken();
            if (m_parser.Token() != toString && m_parser.Token() != toWString)
                Err(Private::IDS_INVALID_STRING);
            units += m_parser.TokenUnits();
            wide = wide || m_parser.Token() == toWString;
        }
        if (wide) {
            m_writer.WriteWideString(WideString(units.data(), static_cast<int>(units.size())));
            return;
        }
        const std::string narrow = platform::Encode(platform::kCp1252, units);
        m_writer.WriteString(AnsiString(narrow.data(), static_cast<int>(narrow.size())));
    }

    void Set()
    {
        m_writer.WriteValue(vaSet);
        if (m_parser.NextToken() != ']')
            for (;;) {
                m_writer.WriteStr(Identifier(false, Private::IDS_IDENTIFIER_EXPECTED));
                if (m_parser.Token() == ']')
                    break;
                m_parser.CheckToken(',');
                m_parser.NextToken();
            }
        m_writer.WriteStr(AnsiString());
    }

    void List()
    {
        const Private::Nesting nesting = Nest();
        m_writer.WriteListBegin();
        m_parser.NextToken();
        while (m_parser.Token() != ')') {
            if (m_parser.Token() == toEOF)
                m_parser.CheckToken(')');
            Value(true);
        }
        m_writer.WriteListEnd();
    }

    void Collection()
    {
        const Private::Nesting nesting = Nest();
        m_writer.WriteValue(vaCollection);
        m_parser.NextToken();
        while (m_parser.Token() != '>') {
            if (!m_parser.TokenSymbolIs("item"))
                m_parser.CheckToken('>');
            m_parser.NextToken();
            if (m_parser.Token() == '[')
                m_writer.WriteInt64(Index());
            m_writer.WriteListBegin();
            while (!m_parser.TokenSymbolIs("end"))
                Property();
            m_writer.WriteListEnd();
            m_parser.NextToken();
        }
        m_writer.WriteListEnd();
    }

    void Binary()
    {
        TMemoryStream bytes;
        m_parser.HexToBinary(&bytes);
        m_writer.WriteBinary(bytes.Memory(), static_cast<std::int32_t>(bytes.Size()));
    }

    TParser m_parser;
    TWriter m_writer;
    std::shared_ptr<Private::TextLines> m_lines; // for a memory stream
    int m_depth = 0;
};

} // namespace

void ObjectTextToBinary(TStream* input, TStream* output)
{
    TextToBinary(input, output).Convert(output);
}

void ObjectBinaryToText(TStream* input, TStream* output)
{
    TReader reader(input, 4096);
    Private::TextWriter(reader, output).WriteRoot();
}

// The parser's first token decides; whatever it read is given back.
TStreamOriginalFormat TestStreamFormat(TStream* stream)
{
    const std::int64_t start = stream->Position();
    TStreamOriginalFormat format = sofUnknown;
    char signature[4] = {};
    if (stream->Read(signature, 4) == 4 && std::string_view(signature, 4) == "TPF0") {
        format = sofBinary;
    } else {
        stream->SetPosition(start);
        try {
            const TParser parser(stream);
            if (parser.TokenSymbolIs("object") || parser.TokenSymbolIs("inherited") ||
                parser.TokenSymbolIs("inline"))
                format = sofText;
        } catch (const EParserError&) {
        }
    }
    stream->SetPosition(start);
    return format;
}

} // namespace Vcl
