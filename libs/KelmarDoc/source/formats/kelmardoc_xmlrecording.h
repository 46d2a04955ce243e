// The start and end elements of a document's text, parsed ahead of the building of
// the document from them. The parser runs through the whole text first and the
// document is built from the record in a second, tight pass: run element by element
// the two large bodies of code, the parser's and the building's, push each other out
// of the instruction cache at every element.
//
// The record keeps the qualified names and the attributes, namespace declarations
// left out, in one block of characters; text is passed over (the format keeps
// everything in attributes). The parser hands its own UTF-8 bytes over, with the
// UTF-16 form of each name made once per parse: each value is widened once, straight
// into the block, by the parser's own decoding. A recording reader is its own reader:
// its parse errors reach nobody, and a text that does not parse is simply not
// recorded.
#pragma once

#include "kelmardoc_xmlreadhelpers.h"

#include <markwell_xmlencoding.h>
#include <markwell_xmlreader.h>

#include <platform/xmlsaxutf8.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace KelmarDoc::Private {

class XMLRecording : public Markwell::DirectXMLBytesReader<XMLRecording>
{
public:
    XMLRecording();

    // Parses the text into the record; false, with the record empty, when it is not
    // well-formed XML.
    bool Record(const void* data, int length, Markwell::XMLEncoding encoding);

    // Hands `start(qName, attributes)` and `end(qName)` every element of the record in
    // the order of the text, until `end` answers false.
    template <class Start, class End>
    void Play(Start&& start, End&& end)
    {
        for (const Event& event : m_Events) {
            const Markwell::XMLView name = View(event.name);
            if (event.attributeCount < 0) {
                if (!end(name))
                    return;
                continue;
            }
            const XMLAttribute* attributes =
                event.attributeCount > 0 ? m_Playing.data() + event.firstAttribute : nullptr;
            start(name, XMLAttributeList{attributes, event.attributeCount});
        }
    }

    // The parser's events (see Markwell::DirectXMLBytesReader).
    void HandleStartElement(const platform::xml::Utf8Name& name,
                            const platform::xml::Utf8Attributes& attributes);
    void HandleEndElement(const platform::xml::Utf8Name& name);
    void HandleEndElementWithText(std::string_view, const platform::xml::Utf8Name& name);
    void HandleCharacters(std::string_view) {}

private:
    // A stretch of the block of characters.
    struct Span
    {
        std::uint32_t offset;
        std::uint32_t length;
    };
    struct Attribute
    {
        Span name;
        Span value;
    };
    // A start element with its attributes, or an end element (attributeCount -1).
    struct Event
    {
        Span name;
        std::uint32_t firstAttribute;
        int attributeCount;
    };

    Span Keep_(std::u16string_view text);
    // The UTF-8 bytes in the block as UTF-16.
    Span KeepWidened_(std::string_view bytes);
    // Room for `count` more units at the block's end.
    char16_t* Room_(std::size_t count)
    {
        return m_nTextRoom - m_nText >= count ? m_pText.get() + m_nText : Grow_(count);
    }
    char16_t* Grow_(std::size_t count);
    Markwell::XMLView View(const Span& span) const
    {
        return Markwell::XMLView(m_pText.get() + span.offset, static_cast<int>(span.length));
    }

    // The block of characters: m_nText units used of m_nTextRoom, kept from text to
    // text (no unit is cleared before it is written).
    std::unique_ptr<char16_t[]> m_pText;
    std::size_t m_nText = 0;
    std::size_t m_nTextRoom = 0;
    std::vector<Event> m_Events;
    std::vector<Attribute> m_Attributes;
    // The views of all attributes, made once the record is complete and the block no
    // longer moves.
    std::vector<XMLAttribute> m_Playing;
};

} // namespace KelmarDoc::Private
