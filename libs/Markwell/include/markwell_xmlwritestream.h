// The streaming XML writer of the system. It writes to a narrow text stream (UTF-8)
// or a wide one (UTF-16) as it is called, keeping only the names of the open
// elements, and lays the output out one item a line with CR LF and the stream's
// indentation (2 spaces a level):
//
//   <?xml version="1.0" encoding="UTF-8"?>     WritePI(MakeXMLDeclaration(XMLUTF8))
//   <Root a="1">                               BeginWriteElement(u"Root", false), WriteAttribute
//     <Child>x                                 BeginWriteElement(u"Child"), WriteText(u"x")
//     </Child>                                 EndWriteElement(u"Child")
//     <Empty/>                                 BeginWriteElement(u"Empty"), EndWriteElement(u"")
//   </Root>                                    EndWriteElement(u"Root")
//
// A start tag stays open for attributes until something is written into the
// element. It writes no byte order mark and no declaration by itself. Whatever the
// text, the output stays well formed markup: forbidden characters become U+FFFD,
// "]]>" inside CDATA is split over two sections and "--" inside a comment gets a space.
#pragma once

#include "markwell_xmlelement.h"
#include "markwell_xmloutput.h"

#include <Holdwell_CoPtr.h>
#include <Holdwell_RefPtr.h>
#include <Streams_Identities.h>

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Markwell {

class XMLWriteStream
{
public:
    XMLWriteStream(const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream, bool encodeWhitespaces);
    XMLWriteStream(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream,
                   bool encodeWhitespaces);
    XMLWriteStream(const XMLWriteStream&) = delete;
    XMLWriteStream& operator=(const XMLWriteStream&) = delete;
    // Writes nothing and checks nothing: held output that was not flushed is lost.
    ~XMLWriteStream();

    // Start over on another stream: the open elements are dropped without output;
    // held output goes to the stream it was written for first.
    void SetStream(const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream, bool encodeWhitespaces);
    void SetStream(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream,
                   bool encodeWhitespaces);

    XMLEncoding GetEncoding() const { return m_pNarrow ? XMLUTF8 : XMLUTF16; }
    // The byte interface of the output: bytes written there reach the output as they are.
    Holdwell::CoPtr<Streams::IWriteStream> GetRawStream() const;
    bool GetEncodeWhitespaces() const { return m_bEncodeWhitespaces; }
    void SetEncodeWhitespaces(bool value) { m_bEncodeWhitespaces = value; }
    // The setting belongs to the text stream: every writer over it shares it.
    bool GetIgnoreIndents() const;
    void SetIgnoreIndents(bool value);

    // With held output the text collects in the writer's buffer across calls and
    // reaches the stream in a few large writes: at FlushHeldOutput, when the stream
    // changes, its indentation setting changes or the raw stream is asked for, when
    // holding ends, and at changes of indentation until the buffer can hold the text
    // laid out as the stream lays it out (XMLLayout). The stream holds the same text
    // in the end; until then nobody else may write to it, read it or change its
    // indentation.
    void SetHoldOutput(bool value);
    void FlushHeldOutput();
    // Held output laid out from here on, for a caller that knows the stream to be
    // inside a line (it writes no indentation before the next text): the held text
    // then reaches the stream as it is, and no first write through the stream's line
    // handling starts the layout. What is held so far is flushed first.
    void BeginLayout();
    // Whether all that is held is laid out: it reaches the stream byte for byte as
    // HeldBytes or HeldUnits show it (for a narrow or a wide stream) until the next call.
    bool HoldsLaidOut() const { return m_bHold && m_Layout.laidOut; }
    std::string_view HeldBytes() const { return m_Scratch.bytes; }
    std::u16string_view HeldUnits() const { return m_Scratch.units; }
    // Forgets what is held, which never reaches the stream.
    void DropHeldOutput();

    void AddRef() const { m_nRefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release() const;
    Holdwell::RefPtr<XMLWriteStream> Self() const;

    // Structure.
    void BeginWriteElement(const Textura::LightStringT<char16_t>& name, bool closeStartTag = false);
    // BeginWriteElement and a WriteAttribute for each pair (values escaped by the
    // stream's setting), which it costs held output in one step: the start tag stays
    // open for more attributes.
    void WriteStartTag(const Textura::LightStringT<char16_t>& name,
                       std::span<const XMLOutput::AttributeText> attributes);
    // The same for a start tag of a template with the given attributes (see
    // XMLOutput::HoldStartTag), in the markup the template laid out once.
    void WriteStartTag(const XMLStartTagTemplate& tag,
                       std::span<const XMLStartTagTemplate::Value> attributes);
    // An empty name closes the innermost element whatever its name.
    void EndWriteElement(const Textura::LightStringT<char16_t>& name = Textura::LightStringT<char16_t>());
    void FlushOpenElementTag()
    {
        if (m_bStartTagOpen)
            CloseStartTag_();
    }
    void CheckNoOpenElementsLeft() const;
    void WriteElement(const XMLElement& element);
    void WriteElement(const Textura::LightStringT<char16_t>& name,
                      const Textura::LightStringT<char16_t>& text);
    void WritePI(const ProcessingInstruction& instruction);
    // An item given as its markup (ASCII without a line end), on a line of its own as
    // WritePI puts an instruction.
    void WriteItemMarkup(std::string_view ascii);
    void WriteComment(const Textura::LightStringT<char16_t>& text);
    void BeginWriteComment(const Textura::LightStringT<char16_t>& text, bool lineBreak);
    void EndWriteComment(bool lineBreak);
    void WriteCData(const Textura::LightStringT<char16_t>& text);
    void WriteText(const Textura::LightStringT<char16_t>& text);
    void WriteRawText(const Textura::LightStringT<char16_t>& text, bool escape);

    // Attributes of the element whose start tag is open.
    using Name = Textura::LightStringT<char16_t>;
    void WriteAttribute(const Name& name, const char16_t* value);
    void WriteAttribute(const Name& name, const char16_t* value, bool encodeWhitespaces);
    void WriteAttribute(const Name& name, char16_t value);
    void WriteAttribute(const Name& name, const Textura::StringT<char16_t>& value);
    void WriteAttribute(const Name& name, const Textura::StringT<char16_t>& value, bool encodeWhitespaces);
    void WriteAttribute(const Name& name, const Textura::LightStringT<char16_t>& value);
    void WriteAttribute(const Name& name, const Textura::LightStringT<char16_t>& value,
                        bool encodeWhitespaces);
    void WriteAttribute(const Name& name, bool value);
    void WriteAttribute(const Name& name, short value);
    void WriteAttribute(const Name& name, int value);
    void WriteAttribute(const Name& name, long value);
    void WriteAttribute(const Name& name, long long value);
    void WriteAttribute(const Name& name, unsigned short value);
    void WriteAttribute(const Name& name, unsigned int value);
    void WriteAttribute(const Name& name, unsigned long value);
    void WriteAttribute(const Name& name, unsigned long long value);
    void WriteAttribute(const Holdwell::RefPtr<XMLAttribute>& attribute);
    // A value given as bytes of the ANSI code page (Base64 text, say): the same as
    // WriteAttribute of its widened text. A value of printable ASCII that the escaping
    // keeps as it is goes out from its bytes, never made into UTF-16.
    void WriteAttributeBytes(const Name& name, std::string_view value);
    void WriteAttributeIfNotEmpty(const Name& name, const Textura::LightStringT<char16_t>& value);
    // "0x" and the signed value in upper-case hexadecimal: 255 0xFF, -1 0x-1.
    void WriteAttributeHex(const Name& name, int value);
    // Two upper-case hexadecimal digits a byte, a line end after every 70th byte.
    void WriteAttributeHexArray(const Name& name, const vosk::ArrayT<unsigned char>& bytes);
    void WriteAttributeHexArray(const Name& name, const Textura::StringT<char>& bytes);
    void WriteAttributeHexArray(const Name& name, const unsigned char* bytes, int count);
    void WriteRawAttribute(const Name& name, const Textura::LightStringT<char16_t>& value);

    // An element without content, `<name a="v" .../>`: the bytes of BeginWriteElement,
    // a WriteAttribute for each pair (values escaped by the stream's setting) and
    // EndWriteElement, which it costs held output in one step.
    void WriteEmptyElement(const Name& name, std::span<const XMLOutput::AttributeText> attributes);
    // The same for an element of a template with the values of its first attributes
    // (at most as many as it names), in the markup the template laid out once.
    void WriteEmptyElement(const XMLEmptyElementTemplate& element, std::span<const Name> values);
    // WriteEmptyElement for a run of elements of a template, element i with the next
    // `counts[i]` of `values`, which it costs held output in one step.
    void WriteEmptyElements(const XMLEmptyElementTemplate& element, std::span<const Name> values,
                            std::span<const std::uint8_t> counts);

private:
    XMLOutput Out()
    {
        return m_pNarrow ? XMLOutput(*m_pNarrow, m_Scratch, m_bHold, &m_Layout)
                         : XMLOutput(*m_pWide, m_Scratch, m_bHold, &m_Layout);
    }
    // The line end before an item that a held piece starts with.
    XMLLineBreak LineBreak_() const { return XMLLineBreak{!m_bAtStart, m_Layout.lineIndent}; }
    void Reset();
    // Held output outside a comment that does not end in a CR: a piece that needs no
    // line end through the stream and no change of indentation joins the buffer
    // directly, as an output object would leave it there.
    bool HoldsDirectly_() const
    {
        if (!m_bHold || m_Scratch.inComment)
            return false;
        return m_pNarrow ? m_Scratch.bytes.empty() || m_Scratch.bytes.back() != '\r'
                         : m_Scratch.units.empty() || m_Scratch.units.back() != u'\r';
    }
    void CloseStartTag_();
    void CloseStartTagThroughOutput_();
    // BeginWriteElement and EndWriteElement through an output object; true for a usual name.
    bool BeginElementThroughOutput_(const Textura::LightStringT<char16_t>& name, bool closeStartTag);
    void EndElementThroughOutput_(bool startTagOpen, const Textura::LightStringT<char16_t>& name);
    void HoldIndent_(bool indent)
    {
        if (m_pNarrow)
            XMLOutput::HoldIndent(*m_pNarrow, m_Layout, indent);
        else
            XMLOutput::HoldIndent(*m_pWide, m_Layout, indent);
    }
    // The element `name` joins the open elements; `usual`: its start tag found it a
    // usual name, which its end tag then copies without a check.
    void PushOpenName_(const Textura::LightStringT<char16_t>& name, bool usual);
    void BreakLineBeforeItem(XMLOutput& out)
    {
        if (!m_bAtStart)
            out.LineBreak();
    }
    void CheckAttribute_(const Name& name) const
    {
        if (!m_bStartTagOpen || name.Length() == 0)
            RaiseMisplacedAttribute_(name);
    }
    [[noreturn]] void RaiseMisplacedAttribute_(const Name& name) const;
    void BeginAttribute(XMLOutput& out, const Name& name);
    void WriteAttributeNumber(const Name& name, std::string_view digits);
    void CheckInsideElement() const;

    mutable std::atomic<int> m_nRefCount{1};
    Holdwell::CoPtr<Streams::TextWriteStreamT<char>> m_pNarrow;
    Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>> m_pWide;
    bool m_bEncodeWhitespaces = false;
    XMLScratch m_Scratch;
    XMLLayout m_Layout;
    // The names of the open elements one after another, and for each where it ends
    // (innermost last), times two, plus one for a usual name. A closed element's name
    // stays behind the last end, where the next element takes it over when it has that
    // name.
    std::u16string m_OpenNames;
    std::vector<std::size_t> m_OpenEnds;
    std::size_t OpenEnd_(std::size_t entry) const { return entry >> 1; }
    bool m_bStartTagOpen = false;
    bool m_bAtStart = true;
    bool m_bWritingComment = false;
    bool m_bHold = false;
};

} // namespace Markwell
