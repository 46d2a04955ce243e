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

class XMLWriteStream : public Holdwell::UnknownImplBase, public IXMLWriteStream
{
public:
    XMLWriteStream(const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream, std::uint32_t codePage,
                   const char* encoding)
        : m_pStream(stream), m_nCodePage(codePage), m_pEncoding(encoding)
    {}

    void OpenElement(const Textura::LightStringT<char16_t>& name) override
    {
        if (name.Length() == 0)
            Faulter::ThrowAssertException("!name.IsEmpty()", kSource, __LINE__);
        if (!m_bDeclared) {
            m_pStream->WriteString("<?xml version=\"1.0\" encoding=\"");
            m_pStream->WriteString(m_pEncoding);
            m_pStream->WriteString("\"?>");
            m_bDeclared = true;
        }
        if (m_bStartTagOpen) {
            m_pStream->WriteChar('>');
            m_pStream->Indent();
        }
        m_pStream->WriteEndOfLine();
        m_pStream->WriteChar('<');
        WriteText(name, false);
        m_Open.Add(Textura::StringT<char16_t>(name));
        m_bStartTagOpen = true;
    }

    void WriteAttribute(const Textura::LightStringT<char16_t>& name,
                        const Textura::LightStringT<char16_t>& value) override
    {
        if (!m_bStartTagOpen)
            Faulter::ThrowAssertException("m_bStartTagOpen", kSource, __LINE__);
        m_pStream->WriteChar(' ');
        WriteText(name, false);
        m_pStream->WriteString("=\"");
        WriteText(value, true);
        m_pStream->WriteChar('"');
    }

    void CloseElement() override
    {
        if (m_Open.Count() == 0)
            Faulter::ThrowAssertException("m_Open.Count() > 0", kSource, __LINE__);
        if (m_bStartTagOpen) {
            m_pStream->WriteString("/>");
            m_bStartTagOpen = false;
        } else {
            m_pStream->Unindent();
            m_pStream->WriteEndOfLine();
            m_pStream->WriteString("</");
            WriteText(m_Open[m_Open.Count() - 1], false);
            m_pStream->WriteChar('>');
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
    // Writes UTF-16 text in the code page; `escape` for attribute values.
    void WriteText(const Textura::LightStringT<char16_t>& text, bool escape)
    {
        std::u16string plain; // characters that need no reference, encoded in one go
        auto flush = [&] {
            if (!plain.empty()) {
                const std::string bytes = platform::Encode(m_nCodePage, plain);
                m_pStream->WriteString(bytes.data(), static_cast<int>(bytes.size()));
                plain.clear();
            }
        };
        const char16_t* p = text.c_str();
        const char16_t* end = p + text.Length();
        while (p < end) {
            const char16_t* start = p;
            const char32_t c = ReadXMLChar(p, end);
            const int units = c >= 0x10000 ? 2 : 1;
            const char* reference = nullptr;
            if (escape) {
                switch (c) {
                case '&':
                    reference = "&amp;";
                    break;
                case '<':
                    reference = "&lt;";
                    break;
                case '>':
                    reference = "&gt;";
                    break;
                case '"':
                    reference = "&quot;";
                    break;
                case '\t':
                    reference = "&#9;";
                    break;
                case '\n':
                    reference = "&#10;";
                    break;
                case '\r':
                    reference = "&#13;";
                    break;
                default:
                    break;
                }
            }
            if (reference) {
                flush();
                m_pStream->WriteString(reference);
                continue;
            }
            const std::u16string one =
                units == 2 ? std::u16string(start, 2) : std::u16string(1, static_cast<char16_t>(c));
            bool lost = false;
            if (m_nCodePage != 65001)
                platform::Encode(m_nCodePage, one, &lost);
            if (lost) { // not in the code page: a character reference
                flush();
                m_pStream->WriteString(("&#" + std::to_string(static_cast<unsigned long>(c)) + ";").c_str());
            } else {
                plain += one;
            }
        }
        flush();
    }

    Holdwell::CoPtr<Streams::TextWriteStreamT<char>> m_pStream;
    std::uint32_t m_nCodePage;
    const char* m_pEncoding;
    ArrayT<Textura::StringT<char16_t>> m_Open; // the open elements, innermost last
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
            return IXMLWriteStreamPtr(
                new Holdwell::UnknownImplT<XMLWriteStream>(stream, codePage, encoding.name));
    }
    Faulter::ThrowException("The code page %u has no XML encoding name.", codePage);
}

} // namespace vosk
