#include "vosk_XMLWriteStream.h"

#include "vosk_Arrays.h"

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <Textura_String.h>

#include <platform/codepage.h>

#include <string>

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

// Where the characters go: a narrow stream in a code page, or a wide stream.
class NarrowSink
{
public:
    NarrowSink(const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream, std::uint32_t codePage,
               const char* encoding)
        : m_pStream(stream), m_nCodePage(codePage), m_pEncoding(encoding)
    {}

    Streams::TextWriteStreamT<char>& Stream() const { return *m_pStream; }
    void WriteAscii(const char* text) { m_pStream->WriteString(text); }
    void WriteDeclaration()
    {
        WriteAscii("<?xml version=\"1.0\" encoding=\"");
        WriteAscii(m_pEncoding);
        WriteAscii("\"?>");
    }
    // Whether the code page holds one character (one or two units); one it does not
    // hold is written as a character reference.
    bool Holds(const std::u16string& one) const
    {
        if (m_nCodePage == 65001)
            return true;
        bool lost = false;
        platform::Encode(m_nCodePage, one, &lost);
        return !lost;
    }
    void WritePlain(const std::u16string& plain)
    {
        // ASCII is the same in every code page of the stream: the common case, copied.
        char ascii[256];
        if (plain.size() <= sizeof ascii) {
            std::size_t n = 0;
            for (; n < plain.size() && plain[n] < 0x80; ++n)
                ascii[n] = static_cast<char>(plain[n]);
            if (n == plain.size()) {
                m_pStream->WriteString(ascii, static_cast<int>(n));
                return;
            }
        }
        const std::string bytes = platform::Encode(m_nCodePage, plain);
        m_pStream->WriteString(bytes.data(), static_cast<int>(bytes.size()));
    }

private:
    Holdwell::CoPtr<Streams::TextWriteStreamT<char>> m_pStream;
    std::uint32_t m_nCodePage;
    const char* m_pEncoding;
};

class WideSink
{
public:
    explicit WideSink(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream) : m_pStream(stream)
    {}

    Streams::TextWriteStreamT<char16_t>& Stream() const { return *m_pStream; }
    void WriteAscii(const char* text)
    {
        std::u16string wide;
        for (; *text; ++text)
            wide += static_cast<char16_t>(static_cast<unsigned char>(*text));
        m_pStream->WriteString(wide.data(), static_cast<int>(wide.size()));
    }
    void WriteDeclaration() { WriteAscii("<?xml version=\"1.0\"?>"); }
    bool Holds(const std::u16string&) const { return true; }
    void WritePlain(const std::u16string& plain)
    {
        m_pStream->WriteString(plain.data(), static_cast<int>(plain.size()));
    }

private:
    Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>> m_pStream;
};

template <class Sink>
class XMLWriteStream : public Holdwell::UnknownImplBase, public IXMLWriteStream
{
public:
    explicit XMLWriteStream(const Sink& sink) : m_Sink(sink) {}

    void StartDocument() override
    {
        if (m_bDeclared)
            Faulter::ThrowAssertException("!m_bDeclared", kSource, __LINE__);
        m_Sink.WriteDeclaration();
        m_bDeclared = true;
    }

    void OpenElement(const Textura::LightStringT<char16_t>& name) override
    {
        if (name.Length() == 0)
            Faulter::ThrowAssertException("!name.IsEmpty()", kSource, __LINE__);
        if (!m_bDeclared)
            StartDocument();
        const bool inText = m_Open.Count() > 0 && m_Open[m_Open.Count() - 1].hasText;
        if (m_bStartTagOpen) {
            m_Sink.Stream().WriteChar('>');
            m_Sink.Stream().Indent();
        }
        if (!inText)
            m_Sink.Stream().WriteEndOfLine();
        m_Sink.Stream().WriteChar('<');
        Write(name, false);
        m_Open.Add(OpenElementT{Textura::StringT<char16_t>(name), false});
        m_bStartTagOpen = true;
    }

    void WriteAttribute(const Textura::LightStringT<char16_t>& name,
                        const Textura::LightStringT<char16_t>& value) override
    {
        if (!m_bStartTagOpen)
            Faulter::ThrowAssertException("m_bStartTagOpen", kSource, __LINE__);
        m_Sink.Stream().WriteChar(' ');
        Write(name, false);
        m_Sink.WriteAscii("=\"");
        Write(value, true);
        m_Sink.Stream().WriteChar('"');
    }

    void WriteText(const Textura::LightStringT<char16_t>& text) override
    {
        if (m_Open.Count() == 0)
            Faulter::ThrowAssertException("m_Open.Count() > 0", kSource, __LINE__);
        if (text.Length() == 0)
            return;
        if (m_bStartTagOpen) {
            m_Sink.Stream().WriteChar('>');
            m_Sink.Stream().Indent();
            m_bStartTagOpen = false;
        }
        m_Open[m_Open.Count() - 1].hasText = true;
        Write(text, true);
    }

    void CloseElement() override
    {
        if (m_Open.Count() == 0)
            Faulter::ThrowAssertException("m_Open.Count() > 0", kSource, __LINE__);
        const OpenElementT& innermost = m_Open[m_Open.Count() - 1];
        if (m_bStartTagOpen) {
            m_Sink.WriteAscii("/>");
            m_bStartTagOpen = false;
        } else {
            m_Sink.Stream().Unindent();
            if (!innermost.hasText)
                m_Sink.Stream().WriteEndOfLine();
            m_Sink.WriteAscii("</");
            Write(innermost.name, false);
            m_Sink.Stream().WriteChar('>');
        }
        m_Open.RemoveLast();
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
        Textura::StringT<char16_t> name;
        bool hasText;
    };

    // Writes UTF-16 text; `escape` for attribute values and character data.
    void Write(const Textura::LightStringT<char16_t>& text, bool escape)
    {
        std::u16string plain; // characters that need no reference, written in one go
        auto flush = [&] {
            if (!plain.empty()) {
                m_Sink.WritePlain(plain);
                plain.clear();
            }
        };
        const char16_t* p = text.c_str();
        const char16_t* end = p + text.Length();
        while (p < end) {
            // A run of printable ASCII that needs no reference is taken whole.
            const char16_t* run = p;
            while (p < end && *p >= 0x20 && *p < 0x80 &&
                   !(escape && (*p == '&' || *p == '<' || *p == '>' || *p == '"')))
                ++p;
            plain.append(run, p);
            if (p == end)
                break;
            const char16_t* start = p;
            const char32_t c = ReadXMLChar(p, end);
            const char* reference = escape ? ReferenceFor(c) : nullptr;
            if (reference) {
                flush();
                m_Sink.WriteAscii(reference);
                continue;
            }
            if (c < 0x80) { // every code page of the stream holds ASCII
                plain += static_cast<char16_t>(c);
                continue;
            }
            const std::u16string one =
                c >= 0x10000 ? std::u16string(start, 2) : std::u16string(1, static_cast<char16_t>(c));
            if (m_Sink.Holds(one)) {
                plain += one;
            } else { // not in the code page: a character reference
                flush();
                m_Sink.WriteAscii(("&#" + std::to_string(static_cast<unsigned long>(c)) + ";").c_str());
            }
        }
        flush();
    }

    Sink m_Sink;
    ArrayT<OpenElementT> m_Open; // the open elements, innermost last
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
