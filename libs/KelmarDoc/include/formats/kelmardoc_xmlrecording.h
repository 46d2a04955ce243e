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
//
// A reader of another format that carries a document inside its own XML may record
// its whole text, look at its own elements in the record, and have the document
// reader build the document from the stretch of the record that holds it
// (XMLDocReaderImpl::BuildFromRecording).
#pragma once

#include <kelmardoc_xmlattributelist.h>
#include <markwell_xmlbytes.h>
#include <markwell_xmlencoding.h>
#include <markwell_xmlreader.h>

#include <platform/xmlsaxutf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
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

    // The recorded elements in the order of the text, each start tag and each end tag
    // one event (an empty element is both), numbered from 0.
    std::size_t EventCount() const { return m_Events.used; }
    bool IsEnd(std::size_t event) const { return m_Events.items[event].attributeCount < 0; }
    Markwell::XMLView Name(std::size_t event) const { return View(m_Events.items[event].name); }
    // Of a start event.
    XMLAttributeList Attributes(std::size_t event) const
    {
        const Event& start = m_Events.items[event];
        return start.attributeCount > 0
                   ? XMLAttributeList{m_Playing.data() + start.firstAttribute, start.attributeCount}
                   : XMLAttributeList{};
    }
    // The event that ends the element started at event `start`; EventCount() when the
    // record holds none or `start` is no start.
    std::size_t EndOf(std::size_t start) const
    {
        if (start >= m_Events.used || IsEnd(start))
            return m_Events.used;
        std::size_t open = 0;
        for (std::size_t event = start; event < m_Events.used; ++event) {
            if (!IsEnd(event))
                ++open;
            else if (--open == 0)
                return event;
        }
        return m_Events.used;
    }
    // Whether the start tag of the event declared namespaces, which the record leaves
    // out of its attributes.
    bool DeclaresNamespaces(std::size_t event) const
    {
        return std::binary_search(m_Declaring.begin(), m_Declaring.end(), static_cast<std::uint32_t>(event));
    }

    // Hands `start(qName, attributes)` and `end(qName)` every element of the record in
    // the order of the text, from event `first` up to event `last` (not included),
    // until `end` answers false.
    template <class Start, class End>
    void Play(Start&& start, End&& end, std::size_t first = 0, std::size_t last = SIZE_MAX)
    {
        last = std::min(last, m_Events.used);
        for (const Event& event :
             std::span(m_Events.items.get() + std::min(first, last), m_Events.items.get() + last)) {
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

    // The parser's events (see Markwell::DirectXMLBytesReader), each in line in the
    // one function of its kind that the parser calls: a start tag's attributes are
    // kept in one loop, and nothing grows but out of line.
    void HandleStartElement(const platform::xml::Utf8Name& name,
                            const platform::xml::Utf8Attributes& attributes)
    {
        const Span qName = Keep_(name.qName16);
        const int count = attributes.Count();
        Attribute* const first = m_Attributes.Room(static_cast<std::size_t>(count));
        Attribute* kept = first;
        for (int i = 0; i < count; ++i) {
            const platform::xml::Utf8Name& attributeName = attributes.Name(i);
            if (Markwell::IsNamespaceDeclaration(attributeName.qName)) {
                if (m_Declaring.empty() || m_Declaring.back() != m_Events.used)
                    m_Declaring.push_back(static_cast<std::uint32_t>(m_Events.used));
                continue;
            }
            kept->name = Keep_(attributeName.qName16);
            kept->value = KeepWidened_(attributes.Value(i));
            ++kept;
        }
        const auto firstAttribute = static_cast<std::uint32_t>(m_Attributes.used);
        m_Attributes.used += static_cast<std::size_t>(kept - first);
        *m_Events.Room(1) = Event{qName, firstAttribute, static_cast<int>(kept - first)};
        ++m_Events.used;
    }
    void HandleEndElement(const platform::xml::Utf8Name& name)
    {
        const Span qName = Keep_(name.qName16);
        *m_Events.Room(1) = Event{qName, 0, -1};
        ++m_Events.used;
    }
    void HandleEndElementWithText(std::string_view, const platform::xml::Utf8Name& name)
    {
        HandleEndElement(name);
    }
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

    // Elements of a plain type, `used` of `room`, kept from text to text (none is
    // cleared before it is written). Positions in it are 32-bit offsets: it may move.
    template <class T>
    struct Block
    {
        std::unique_ptr<T[]> items;
        std::size_t used = 0;
        std::size_t room = 0;

        // Room for `count` more elements at the end.
        T* Room(std::size_t count) { return room - used >= count ? items.get() + used : Grow(count); }
        [[gnu::noinline]] T* Grow(std::size_t count);
    };

    Span Keep_(std::u16string_view text)
    {
        char16_t* room = m_Text.Room(text.size());
        if (!text.empty())
            std::memcpy(room, text.data(), text.size() * sizeof(char16_t));
        const Span span{static_cast<std::uint32_t>(m_Text.used), static_cast<std::uint32_t>(text.size())};
        m_Text.used += text.size();
        return span;
    }
    // The UTF-8 bytes in the block as UTF-16 (never more units than bytes).
    Span KeepWidened_(std::string_view bytes)
    {
        const std::size_t units = platform::xml::WidenUtf8(bytes, m_Text.Room(bytes.size()));
        const Span span{static_cast<std::uint32_t>(m_Text.used), static_cast<std::uint32_t>(units)};
        m_Text.used += units;
        return span;
    }
    Markwell::XMLView View(const Span& span) const
    {
        return Markwell::XMLView(m_Text.items.get() + span.offset, static_cast<int>(span.length));
    }
    void Clear_()
    {
        m_Text.used = 0;
        m_Events.used = 0;
        m_Attributes.used = 0;
        m_Declaring.clear();
    }

    Block<char16_t> m_Text;
    Block<Event> m_Events;
    Block<Attribute> m_Attributes;
    // The start events that declared namespaces, in order.
    std::vector<std::uint32_t> m_Declaring;
    // The views of all attributes, made once the record is complete and the block no
    // longer moves.
    std::vector<XMLAttribute> m_Playing;
};

} // namespace KelmarDoc::Private
