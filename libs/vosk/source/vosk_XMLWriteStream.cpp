#include "vosk_XMLWriteStream.h"

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <Textura_String.h>

#include <platform/codepage.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vosk {

namespace {

const char kSource[] = "vosk_XMLWriteStream";

struct Encoding
{
    std::uint32_t codePage;
    const char* name;
};

constexpr Encoding kEncodings[] = {
    {65001, "UTF-8"}, {1252, "windows-1252"}, {28591, "ISO-8859-1"}, {20127, "US-ASCII"}, {850, "IBM850"},
};

// A character XML 1.0 allows: tab, line feed, carriage return, and U+0020 upwards
// except the surrogates and U+FFFE/U+FFFF.
bool IsXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The reference that stands for `c` in escaped text, or null when it stands for
// itself. Tab, CR and LF are references too: a parser keeps them only so (it
// normalises line ends and, in attributes, white space), and the text stream would
// turn a bare line end into CR LF and indent the next line.
const char* ReferenceFor(char32_t c)
{
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '\t':
        return "&#9;";
    case '\n':
        return "&#10;";
    case '\r':
        return "&#13;";
    default:
        return nullptr;
    }
}

// The most units a UTF-16 unit of text becomes: a character reference ("&quot;",
// "&#65535;") or a character in a code page.
constexpr std::size_t kMaxUnits = 8;

// Whether an ASCII unit stands for itself: in escaped text (`escaped`) or in a name.
struct PlainUnits
{
    constexpr PlainUnits()
    {
        for (int unit = 0x20; unit < 0x80; ++unit) {
            name[unit] = true;
            escaped[unit] = unit != '&' && unit != '<' && unit != '>' && unit != '"';
        }
    }
    bool name[0x80] = {};
    bool escaped[0x80] = {};
};
constexpr PlainUnits kPlain;

// Where the characters go: a narrow stream in a code page, or a wide stream. The
// writer lays its text out in the stream's units (Unit) and hands it over in one piece.
class NarrowSink
{
public:
    using Unit = char;

    NarrowSink(const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream, std::uint32_t codePage,
               const char* encoding)
        : m_pStream(stream), m_nCodePage(codePage), m_pEncoding(encoding)
    {}

    Streams::TextWriteStreamT<char>& Stream() const { return *m_pStream; }
    void AppendDeclaration(std::string& out) const
    {
        out += "<?xml version=\"1.0\" encoding=\"";
        out += m_pEncoding;
        out += "\"?>";
    }
    // Lays one character beyond ASCII, given as its UTF-16 units, out at `to` (which
    // has room for kMaxUnits) and moves `to` past it; false, with nothing laid out,
    // when the code page does not hold it.
    bool PutChar(char*& to, const char16_t* units, std::size_t n) const
    {
        bool lost = false;
        const std::size_t count = platform::EncodeText(m_nCodePage, units, n, to, kMaxUnits, &lost);
        if (lost || count > kMaxUnits)
            return false;
        to += count;
        return true;
    }

private:
    Holdwell::CoPtr<Streams::TextWriteStreamT<char>> m_pStream;
    std::uint32_t m_nCodePage;
    const char* m_pEncoding;
};

class WideSink
{
public:
    using Unit = char16_t;

    explicit WideSink(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream) : m_pStream(stream)
    {}

    Streams::TextWriteStreamT<char16_t>& Stream() const { return *m_pStream; }
    void AppendDeclaration(std::u16string& out) const { out += u"<?xml version=\"1.0\"?>"; }
    bool PutChar(char16_t*& to, const char16_t* units, std::size_t n) const
    {
        std::copy(units, units + n, to);
        to += n;
        return true;
    }

private:
    Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>> m_pStream;
};

// Each call lays its text out in the writer's buffer, which goes to the stream in one
// piece at the call's end; an open start tag waits there for its attributes and goes
// with the text that closes it. The stream indents a line when its first character
// is written: what the buffer holds goes before the indentation changes, and every
// line end the writer lays out is followed by the rest of its tag in the same piece.
template <class Sink>
class XMLWriteStream : public Holdwell::UnknownImplBase, public IXMLWriteStream
{
public:
    using Unit = typename Sink::Unit;

    explicit XMLWriteStream(const Sink& sink) : m_Sink(sink) {}
    XMLWriteStream(const XMLWriteStream&) = delete;
    XMLWriteStream& operator=(const XMLWriteStream&) = delete;
    // A start tag still open reaches the stream as it stands.
    ~XMLWriteStream() override
    {
        try {
            Flush_();
        } catch (...) { // a stream that takes no more has the document as it was
        }
    }

    void StartDocument() override
    {
        if (m_bDeclared)
            Faulter::ThrowAssertException("!m_bDeclared", kSource, __LINE__);
        Declare_();
        Flush_();
    }

    void OpenElement(const Textura::LightStringT<char16_t>& name) override
    {
        if (name.Length() == 0)
            Faulter::ThrowAssertException("!name.IsEmpty()", kSource, __LINE__);
        if (!m_bDeclared) {
            Declare_();
            Flush_();
        }
        const bool inText = !m_Open.empty() && m_Open.back().hasText;
        if (m_bStartTagOpen) {
            Put_('>');
            ChangeIndent_(true);
        }
        if (!inText)
            Put_("\r\n");
        Put_('<');
        const std::size_t from = m_Out.size();
        Append_(name, false);
        m_Open.push_back(OpenElementT{m_Names.size(), false});
        m_Names.append(m_Out, from);
        m_bStartTagOpen = true;
    }

    void WriteAttribute(const Textura::LightStringT<char16_t>& name,
                        const Textura::LightStringT<char16_t>& value) override
    {
        if (!m_bStartTagOpen)
            Faulter::ThrowAssertException("m_bStartTagOpen", kSource, __LINE__);
        Put_(' ');
        Append_(name, false);
        Put_("=\"");
        Append_(value, true);
        Put_('"');
    }

    void WriteText(const Textura::LightStringT<char16_t>& text) override
    {
        if (m_Open.empty())
            Faulter::ThrowAssertException("m_Open.Count() > 0", kSource, __LINE__);
        if (text.Length() == 0)
            return;
        if (m_bStartTagOpen) {
            Put_('>');
            ChangeIndent_(true);
            m_bStartTagOpen = false;
        }
        m_Open.back().hasText = true;
        Append_(text, true);
        Flush_();
    }

    void CloseElement() override
    {
        if (m_Open.empty())
            Faulter::ThrowAssertException("m_Open.Count() > 0", kSource, __LINE__);
        const OpenElementT innermost = m_Open.back();
        if (m_bStartTagOpen) {
            Put_("/>");
            m_bStartTagOpen = false;
        } else {
            ChangeIndent_(false);
            if (!innermost.hasText)
                Put_("\r\n");
            Put_("</");
            m_Out.append(m_Names, innermost.name);
            Put_('>');
        }
        m_Names.resize(innermost.name);
        m_Open.pop_back();
        Flush_();
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IXMLWriteStream>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    struct OpenElementT
    {
        std::size_t name; // where its name starts in m_Names
        bool hasText;
    };

    void Declare_()
    {
        m_Sink.AppendDeclaration(m_Out);
        m_bDeclared = true;
    }

    void Put_(Unit unit) { m_Out.push_back(unit); }
    void Put_(const char* ascii)
    {
        for (; *ascii; ++ascii)
            m_Out.push_back(static_cast<Unit>(*ascii));
    }

    // The stream's indentation one step in or out, for the lines that follow.
    void ChangeIndent_(bool in)
    {
        Flush_(); // what is laid out so far starts its lines at the old indentation
        if (in)
            m_Sink.Stream().Indent();
        else
            m_Sink.Stream().Unindent();
    }

    // Writes the buffer to the stream, which keeps the line ends and indentation rules.
    void Flush_()
    {
        if (m_Out.empty())
            return;
        struct Clear
        {
            std::basic_string<Unit>& out;
            ~Clear() { out.clear(); }
        } clear{m_Out};
        m_Sink.Stream().WriteString(m_Out.data(), static_cast<int>(m_Out.size()));
    }

    // Lays out UTF-16 text; `escape` for attribute values and character data. Room
    // for the longest layout is made first, and what is left over given back.
    void Append_(const Textura::LightStringT<char16_t>& text, bool escape)
    {
        const char16_t* p = text.c_str();
        const char16_t* const end = p + text.Length();
        const bool* const plain = escape ? kPlain.escaped : kPlain.name;
        const std::size_t at = m_Out.size();
        m_Out.resize(at + kMaxUnits * static_cast<std::size_t>(text.Length()));
        Unit* const start = m_Out.data();
        Unit* to = start + at;
        while (p < end) {
            if (*p < 0x80 && plain[*p]) {
                *to++ = static_cast<Unit>(*p++);
                continue;
            }
            const char32_t c = ReadXMLChar(p, end);
            if (const char* reference = escape ? ReferenceFor(c) : nullptr) {
                for (; *reference; ++reference)
                    *to++ = static_cast<Unit>(*reference);
                continue;
            }
            if (c < 0x80) { // every code page of the stream holds ASCII
                *to++ = static_cast<Unit>(c);
                continue;
            }
            char16_t units[2] = {static_cast<char16_t>(c), 0};
            std::size_t n = 1;
            if (c >= 0x10000) {
                units[0] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
                units[1] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
                n = 2;
            }
            if (!m_Sink.PutChar(to, units, n)) { // not in the code page: a character reference
                const std::string number = "&#" + std::to_string(static_cast<unsigned long>(c)) + ";";
                to = std::copy(number.begin(), number.end(), to);
            }
        }
        m_Out.resize(static_cast<std::size_t>(to - start));
    }

    Sink m_Sink;
    std::basic_string<Unit> m_Out;    // the text of the call so far
    std::basic_string<Unit> m_Names;  // the open elements' names as written, one after another
    std::vector<OpenElementT> m_Open; // the open elements, innermost last
    bool m_bDeclared = false;
    bool m_bStartTagOpen = false;
};

} // namespace

char32_t ReadXMLChar(const char16_t*& p, const char16_t* end)
{
    char32_t c = *p++;
    if (c >= 0xD800 && c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF)
        c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
    return IsXmlChar(c) ? c : 0xFFFD;
}

IXMLWriteStreamPtr CreateXMLWriteStream(const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream,
                                        std::uint32_t codePage)
{
    if (!stream)
        Faulter::ThrowAssertException("stream != NULL", kSource, __LINE__);
    for (const Encoding& encoding : kEncodings) {
        if (encoding.codePage == codePage)
            return IXMLWriteStreamPtr(new Holdwell::UnknownImplT<XMLWriteStream<NarrowSink>>(
                NarrowSink(stream, codePage, encoding.name)));
    }
    Faulter::ThrowException("The code page %u has no XML encoding name.", codePage);
}

IXMLWriteStreamPtr CreateXMLWriteStream(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream)
{
    if (!stream)
        Faulter::ThrowAssertException("stream != NULL", kSource, __LINE__);
    return IXMLWriteStreamPtr(new Holdwell::UnknownImplT<XMLWriteStream<WideSink>>(WideSink(stream)));
}

} // namespace vosk
