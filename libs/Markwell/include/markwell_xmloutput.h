// The output side shared by the write stream and the element trees: one narrow (UTF-8)
// or one wide (UTF-16) text stream. Markup is ASCII; text is UTF-16 and is escaped,
// or only cleared of the characters XML 1.0 forbids, on its way out.
//
// Pieces are collected in the scratch buffer and reach the stream in one write before
// every change of indentation and when the output object goes: the stream's
// indentation and line-end handling see the same text as piece by piece. A line end
// joins the buffer as CR LF, which the stream writes as it would its own line end,
// unless the buffer ends in a CR (the two would make one line end) or a comment is
// open.
//
// Held output (`hold`) stays in the buffer when the output object goes, for the next
// one over the same scratch, and reaches the stream at a change of indentation, an
// explicit Flush or after a CR, which a later piece could join to its line end. It
// is for a writer whose stream nobody else touches until it flushes.
//
// Held output with a layout (XMLLayout) is laid out in the buffer itself once a flush
// has left the stream inside a line: each line end joins it as CR LF and the spaces of
// the stream's indentation, a change of indentation changes only the stream's level,
// and the buffer reaches the stream as it is, past the stream's line-end rule, in one
// write at an explicit Flush. Text with line ends of its own, a line end that nothing
// follows yet and a comment end the layout: the buffer goes out, and the pieces after
// it are held as before until a flush leaves the stream inside a line again.
#pragma once

#include "markwell_xmlencoding.h"

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Markwell {

// Whether every byte is printable ASCII that an attribute value keeps as it stands: the
// value's escaping leaves it as it is (blanks encoded or not), so that it is written as
// it is and read back unchanged (no reference, no markup, no white space but blanks).
bool IsPlainValue(std::string_view bytes, bool encodeWhitespaces);

// The names of a template's element and its attributes, which the templates below
// lay out once.
class XMLTemplateNames
{
public:
    Textura::LightStringT<char16_t> Name() const
    {
        return Textura::LightStringT<char16_t>(m_Name.data(), static_cast<int>(m_Name.size()));
    }
    std::size_t AttributeCount() const { return m_Attributes.size(); }
    Textura::LightStringT<char16_t> AttributeName(std::size_t index) const
    {
        return Textura::LightStringT<char16_t>(m_Attributes[index].data(),
                                               static_cast<int>(m_Attributes[index].size()));
    }
    // False when the element or an attribute has no name: such markup is written
    // piece by piece, which raises where the piecewise writes raise.
    bool Named() const { return m_bNamed; }

protected:
    XMLTemplateNames(const Textura::LightStringT<char16_t>& name,
                     std::span<const Textura::LightStringT<char16_t>> attributes);

private:
    std::u16string m_Name;
    std::vector<std::u16string> m_Attributes;
    bool m_bNamed = true;
};

// An empty element whose attributes are always named the same, in the same order:
// its markup is laid out once, names escaped, in both encodings,
//
//   piece 0   `<name a="`          before the value of the first attribute
//   piece i   `" b="`              before the value of attribute i
//   close     `"/>`                after the last value given
//   alone     `<name/>`            the whole element when no value is given
//
// so that writing one (XMLOutput::HoldEmptyElement) costs the copies of its values
// and not a check of every name and a growth of the buffer for every piece. The
// values may be fewer than the names: the element then ends after the last one given.
class XMLEmptyElementTemplate : public XMLTemplateNames
{
public:
    XMLEmptyElementTemplate(const Textura::LightStringT<char16_t>& name,
                            std::span<const Textura::LightStringT<char16_t>> attributes);
    XMLEmptyElementTemplate(const Textura::LightStringT<char16_t>& name,
                            std::initializer_list<Textura::LightStringT<char16_t>> attributes)
        : XMLEmptyElementTemplate(name, std::span(attributes.begin(), attributes.size()))
    {}

private:
    friend class XMLOutput;
    template <class String>
    struct Pieces
    {
        std::vector<String> before; // one for each attribute: piece i
        String close;
        String alone;
    };
    const Pieces<std::string>& Narrow() const { return m_Narrow; }
    const Pieces<std::u16string>& Wide() const { return m_Wide; }

    Pieces<std::string> m_Narrow;
    Pieces<std::u16string> m_Wide;
};

// A start tag whose attributes are named from a fixed list, each written or not and
// in any order: its markup laid out once, names escaped, in both encodings,
//
//   open      `<name`
//   piece i   ` a="`               before the value of attribute i
//
// so that writing one (XMLOutput::HoldStartTag) costs the copies of its values and not
// a check of every name. The tag stays open for more attributes or its ">".
class XMLStartTagTemplate : public XMLTemplateNames
{
public:
    XMLStartTagTemplate(const Textura::LightStringT<char16_t>& name,
                        std::span<const Textura::LightStringT<char16_t>> attributes);
    XMLStartTagTemplate(const Textura::LightStringT<char16_t>& name,
                        std::initializer_list<Textura::LightStringT<char16_t>> attributes)
        : XMLStartTagTemplate(name, std::span(attributes.begin(), attributes.size()))
    {}

    // An attribute written: the position of its name in the template and its value.
    struct Value
    {
        std::size_t attribute;
        Textura::LightStringT<char16_t> text;
    };

    // The element's name is a usual one, which goes out as it is (XMLOutput::Name).
    bool Usual() const { return m_bUsual; }

private:
    friend class XMLOutput;
    template <class String>
    struct Pieces
    {
        String open;
        std::vector<String> before; // one for each attribute: piece i
    };
    const Pieces<std::string>& Narrow() const { return m_Narrow; }
    const Pieces<std::u16string>& Wide() const { return m_Wide; }

    bool m_bUsual = false;
    Pieces<std::string> m_Narrow;
    Pieces<std::u16string> m_Wide;
};

// The state of held output laid out in its buffer (see above), kept by its writer
// beside the scratch.
struct XMLLayout
{
    // The buffer holds its text as the stream writes it, and the stream is inside a line.
    bool laidOut = false;
    // The spaces that follow a line end joining the buffer: the stream's indentation
    // while laid out, none otherwise (the stream then indents the text itself).
    std::size_t lineIndent = 0;
};

// Where a held piece starts: after a line end and `indent` spaces, or right after what
// is held.
struct XMLLineBreak
{
    bool before = false;
    std::size_t indent = 0;
};

// The decimal digits of a number, as ASCII and as UTF-16 units in buffers of their own:
// an attribute value that never needs escaping. Made out of line, in one place for
// every writer that uses it.
class XMLDecimal
{
public:
    template <class Number>
    explicit XMLDecimal(Number value)
    {
        static_assert(std::is_integral_v<Number> && !std::is_same_v<Number, bool>);
        if constexpr (std::is_signed_v<Number>)
            Put_(static_cast<long long>(value));
        else
            Put_(static_cast<unsigned long long>(value));
    }
    std::string_view Digits() const { return std::string_view(m_Digits, m_nLength); }
    Textura::LightStringT<char16_t> Text() const
    {
        return Textura::LightStringT<char16_t>(m_Units, static_cast<int>(m_nLength));
    }

private:
    void Put_(long long value);
    void Put_(unsigned long long value);

    char m_Digits[24];
    char16_t m_Units[24];
    std::size_t m_nLength;
};

class XMLOutput
{
public:
    XMLOutput(Streams::TextWriteStreamT<char>& narrow, XMLScratch& scratch, bool hold = false,
              XMLLayout* layout = nullptr)
        : m_pNarrow(&narrow), m_Scratch(scratch), m_pLayout(hold ? layout : nullptr), m_bHold(hold)
    {
        if (!hold)
            m_Scratch.bytes.clear();
        m_nStart = m_Scratch.bytes.size();
    }
    XMLOutput(Streams::TextWriteStreamT<char16_t>& wide, XMLScratch& scratch, bool hold = false,
              XMLLayout* layout = nullptr)
        : m_pWide(&wide), m_Scratch(scratch), m_pLayout(hold ? layout : nullptr), m_bHold(hold)
    {
        if (!hold)
            m_Scratch.units.clear();
        m_nStart = m_Scratch.units.size();
    }
    XMLOutput(const XMLOutput&) = delete;
    XMLOutput& operator=(const XMLOutput&) = delete;
    // Writes what is collected (held output only after a CR), unless an error is on its
    // way out: then what this object collected and did not write is dropped.
    ~XMLOutput() noexcept(false)
    {
        if (std::uncaught_exceptions() != m_nExceptions)
            DropOwn_();
        else if (!m_bHold || EndsInCR_())
            Flush();
    }

    XMLEncoding Encoding() const { return m_pNarrow ? XMLUTF8 : XMLUTF16; }

    void Markup(std::string_view ascii)
    {
        if (m_pNarrow)
            m_Scratch.bytes.append(ascii);
        else
            m_Scratch.units.append(ascii.begin(), ascii.end());
    }
    void Markup(char ascii)
    {
        if (m_pNarrow)
            m_Scratch.bytes += ascii;
        else
            m_Scratch.units += static_cast<char16_t>(ascii);
    }
    void Escaped(const Textura::LightStringT<char16_t>& text, bool encodeWhitespaces);
    // An element or attribute name between two pieces of markup of at most two
    // characters each: escaped as text,
    // which leaves the usual name (of ASCII letters, digits and ":_-.") as it is and
    // is skipped for it. True for such a usual name.
    bool Name(std::string_view before, const Textura::LightStringT<char16_t>& name, std::string_view after);
    // An attribute of a start tag, ` name="value"`, its value escaped, in one step.
    void Attribute(const Textura::LightStringT<char16_t>& name, const Textura::LightStringT<char16_t>& value,
                   bool encodeWhitespaces);
    // The same straight into held output, without an output object: an attribute
    // never ends in a CR, so held output would stay in the buffer anyway. What it
    // appended is dropped again when it fails half way.
    static void HoldAttribute(XMLScratch& scratch, XMLEncoding encoding,
                              const Textura::LightStringT<char16_t>& name,
                              const Textura::LightStringT<char16_t>& value, bool encodeWhitespaces);
    // Attribute of a value given as bytes, when every byte is printable ASCII that the
    // value's escaping keeps as it is: the bytes go out as they are, which is what
    // Attribute writes of their widening. False, with nothing written, for any other
    // value. HoldPlainBytesAttribute likewise into held output.
    bool PlainBytesAttribute(const Textura::LightStringT<char16_t>& name, std::string_view value,
                             bool encodeWhitespaces);
    static bool HoldPlainBytesAttribute(XMLScratch& scratch, XMLEncoding encoding,
                                        const Textura::LightStringT<char16_t>& name, std::string_view value,
                                        bool encodeWhitespaces);
    // Name and Markup likewise, for a caller that needs no line end through the stream
    // (the markup's own CR LF joins the buffer as EndOfLine would put it) and is not
    // inside a comment: held output outside a comment stays in the buffer unless it
    // ends in a CR, which neither leaves. True for a usual name.
    static bool HoldName(XMLScratch& scratch, XMLEncoding encoding, XMLLineBreak lineBreak,
                         std::string_view before, const Textura::LightStringT<char16_t>& name,
                         std::string_view after);
    // HoldName of a name known to be a usual one (HoldName answered true for it), which
    // is copied without a check.
    static void HoldUsualName(XMLScratch& scratch, XMLEncoding encoding, XMLLineBreak lineBreak,
                              std::string_view before, const Textura::LightStringT<char16_t>& name,
                              std::string_view after);
    static void HoldMarkup(XMLScratch& scratch, XMLEncoding encoding, std::string_view ascii);
    // The end tag of an element with a usual name (HoldName answered true for it) on a
    // line of its own, `\r\n`, `indent` spaces, `</name>`: HoldUsualName of it with the
    // markup known here, in one growth of the buffer.
    static void HoldEndTag(XMLScratch& scratch, XMLEncoding encoding, std::size_t indent,
                           const char16_t* name, std::size_t length);
    // HoldName, a HoldAttribute for each pair and HoldMarkup of `end` in one piece:
    // an element's tag with its attributes. Nothing of it stays when it fails. True
    // when the element's name is a usual one.
    struct AttributeText
    {
        Textura::LightStringT<char16_t> name;
        Textura::LightStringT<char16_t> value;
    };
    static bool HoldTag(XMLScratch& scratch, XMLEncoding encoding, XMLLineBreak lineBreak,
                        std::string_view before, const Textura::LightStringT<char16_t>& name,
                        std::span<const AttributeText> attributes, bool encodeWhitespaces,
                        std::string_view end);
    // The same for an element of a template (at most its count of values): one growth
    // of the buffer when no value needs escaping.
    static void HoldEmptyElement(XMLScratch& scratch, XMLEncoding encoding, XMLLineBreak lineBreak,
                                 const XMLEmptyElementTemplate& element,
                                 std::span<const Textura::LightStringT<char16_t>> values,
                                 bool encodeWhitespaces);
    // The start tag of a template with the given attributes in their order (each a
    // position among the template's names), as HoldTag puts it with their names: one
    // growth of the buffer when no value needs escaping.
    static void HoldStartTag(XMLScratch& scratch, XMLEncoding encoding, XMLLineBreak lineBreak,
                             const XMLStartTagTemplate& tag,
                             std::span<const XMLStartTagTemplate::Value> values, bool encodeWhitespaces);
    // A run of elements of a template one after another, element i with the next
    // `counts[i]` of `values` (each count at most the template's), the first after
    // `lineBreak` and every other after `next`: the bytes of HoldEmptyElement for each,
    // in one growth of the buffer when no value needs escaping.
    static void HoldEmptyElements(XMLScratch& scratch, XMLEncoding encoding, XMLLineBreak lineBreak,
                                  XMLLineBreak next, const XMLEmptyElementTemplate& element,
                                  std::span<const Textura::LightStringT<char16_t>> values,
                                  std::span<const std::uint8_t> counts, bool encodeWhitespaces);
    // An element with text on one line, `<name>text</name>` (`<name/>` for no text),
    // as Markup, Plain of the name and Escaped of the text put it: false, with nothing
    // appended, for a name that is not all printable ASCII. The text holds no line feed.
    static bool HoldTextElement(XMLScratch& scratch, XMLEncoding encoding, XMLLineBreak lineBreak,
                                const Textura::LightStringT<char16_t>& name,
                                const Textura::LightStringT<char16_t>& text, bool encodeWhitespaces);
    // Unescaped text: its line feeds become the stream's line ends.
    void Plain(const Textura::LightStringT<char16_t>& text);
    // UTF-16 work text for a caller that must change text before it goes out as Plain.
    std::u16string& Work() { return m_Scratch.work; }

    // A line end that the next piece of this object follows at once: laid out, it
    // keeps the layout.
    void LineBreak()
    {
        if (m_pLayout && m_pLayout->laidOut) {
            AppendLineBreak_();
            return;
        }
        EndOfLine();
    }
    // LineBreak and Name in one step.
    void NameOnNewLine(std::string_view before, const Textura::LightStringT<char16_t>& name,
                       std::string_view after);
    void EndOfLine()
    {
        if (m_pLayout && m_pLayout->laidOut)
            EndLayout();
        if (!m_Scratch.inComment && !EndsInCR_()) {
            if (m_pNarrow)
                m_Scratch.bytes.append("\r\n", 2);
            else
                m_Scratch.units.append(u"\r\n", 2);
            return;
        }
        EndOfLineThroughStream_();
    }
    void Indent();
    void Unindent();
    // A change of indentation of laid-out held output without an output object.
    static void HoldIndent(Streams::TextWriteStreamT<char>& stream, XMLLayout& layout, bool indent);
    static void HoldIndent(Streams::TextWriteStreamT<char16_t>& stream, XMLLayout& layout, bool indent);
    void Flush();
    // Writes what is held and holds the pieces after it as the stream will lay them out.
    void EndLayout();

private:
    bool EndsInCR_() const
    {
        return m_pNarrow ? !m_Scratch.bytes.empty() && m_Scratch.bytes.back() == '\r'
                         : !m_Scratch.units.empty() && m_Scratch.units.back() == u'\r';
    }
    void EndOfLineThroughStream_();
    void DropOwn_();
    void AppendLineBreak_();
    void ChangeIndent_(bool indent);
    // The spaces the stream puts at a line start.
    std::size_t StreamIndent_() const;
    template <class Stream, class String>
    void Flush_(Stream& stream, String& buffer);
    // What Flush_ does with a buffer that holds `text` alone.
    template <class Stream, class Unit>
    void WriteOut_(Stream& stream, std::basic_string_view<Unit> text);

    Streams::TextWriteStreamT<char>* m_pNarrow = nullptr;
    Streams::TextWriteStreamT<char16_t>* m_pWide = nullptr;
    XMLScratch& m_Scratch;
    XMLLayout* const m_pLayout; // held output that may be laid out
    const bool m_bHold;
    std::size_t m_nStart = 0; // where this object's pieces begin in the buffer
    const int m_nExceptions = std::uncaught_exceptions();
};

} // namespace Markwell
