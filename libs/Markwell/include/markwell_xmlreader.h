// The event reader: each hook of the reading frame fires the event of the same kind,
// when it is assigned, with the reader as sender.
#pragma once

#include "markwell_xmlreaderbase.h"

#include <Holdwell_RefObject.h>
#include <vosk_Closures.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Markwell {

class XMLReader : public XMLReaderBase, public Holdwell::RefObject
{
public:
    explicit XMLReader(bool = false) {}

    void DoStartDocument() override { OnStartDocument(this); }
    void DoEndDocument() override { OnEndDocument(this); }
    void DoCharacters(const XMLView& text) override { OnCharacters(this, text); }
    void DoStartElement(const XMLView& namespaceURI, const XMLView& localName, const XMLView& qName,
                        XMLAttributesPtr attributes) override
    {
        OnStartElement(this, namespaceURI, localName, qName, attributes);
    }
    void DoEndElement(const XMLView& namespaceURI, const XMLView& localName, const XMLView& qName) override
    {
        OnEndElement(this, namespaceURI, localName, qName);
    }

    vosk::ClosureT<void(XMLReader*)> OnStartDocument;
    vosk::ClosureT<void(XMLReader*)> OnEndDocument;
    vosk::ClosureT<void(XMLReader*, const XMLView&)> OnCharacters;
    vosk::ClosureT<void(XMLReader*, const XMLView&, const XMLView&, const XMLView&, XMLAttributesPtr)>
        OnStartElement;
    vosk::ClosureT<void(XMLReader*, const XMLView&, const XMLView&, const XMLView&)> OnEndElement;

protected:
    // For a reader that takes the events directly (see DirectXMLReader).
    template <class Reader>
    explicit XMLReader(HooksOf<Reader> hooks) : XMLReaderBase(hooks)
    {}
    template <class Reader>
    explicit XMLReader(ByteHooksOf<Reader> hooks) : XMLReaderBase(hooks)
    {}
};

// A reader that takes the element and text events directly, as the parser's views
// (see XMLReaderBase::HooksOf): Reader derives from DirectXMLReader<Reader> and
// provides HandleStartElement, HandleEndElement, HandleEndElementWithText and
// HandleCharacters, to which the hooks hand over, so that both ways give the same;
// HandleStartElement takes either attribute list.
template <class Reader>
class DirectXMLReader : public XMLReader
{
public:
    void DoCharacters(const XMLView& text) final { Self().HandleCharacters(Plain(text)); }
    void DoStartElement(const XMLView& namespaceURI, const XMLView& localName, const XMLView& qName,
                        XMLAttributesPtr attributes) final
    {
        Self().HandleStartElement(Plain(namespaceURI), Plain(localName), Plain(qName), *attributes);
    }
    void DoEndElement(const XMLView& namespaceURI, const XMLView& localName, const XMLView& qName) final
    {
        Self().HandleEndElement(Plain(namespaceURI), Plain(localName), Plain(qName));
    }
    void DoEndElementWithText(const XMLView& text, const XMLView& namespaceURI, const XMLView& localName,
                              const XMLView& qName) final
    {
        Self().HandleEndElementWithText(Plain(text), Plain(namespaceURI), Plain(localName), Plain(qName));
    }

protected:
    DirectXMLReader() : XMLReader(HooksOf<Reader>()) {}

private:
    Reader& Self() { return static_cast<Reader&>(*this); }
    static std::u16string_view Plain(const XMLView& text)
    {
        return std::u16string_view(text.c_str(), static_cast<std::size_t>(text.Length()));
    }
};

// The events of the hook table as bytes, for the hooks of a reader that takes the
// parser's bytes: the texts converted to UTF-8, names and attributes as the parser
// would give them (an attribute's local name after its prefix, without namespace).
class XMLHookBytes
{
public:
    const platform::xml::Utf8Name& Name(const XMLView& namespaceURI, const XMLView& localName,
                                        const XMLView& qName);
    const platform::xml::Utf8Attributes& Attributes(const XMLElementAttributes& attributes);
    std::string_view Text(const XMLView& text);

private:
    struct Held
    {
        std::string qName, localName, uri;
        std::u16string qName16, localName16, uri16;
        platform::xml::Utf8Name name;
    };
    void Hold(Held& held, const XMLView& uri, const XMLView& localName, const XMLView& qName);
    // The name object of a name, made the first time it comes: a name object stays as it
    // is while the reader stands, as the parser's do for a parse.
    const platform::xml::Utf8Name& Kept(const XMLView& uri, const XMLView& localName, const XMLView& qName);

    std::unordered_map<std::u16string, std::unique_ptr<Held>> m_Names; // by qName, local name, namespace
    std::vector<std::string> m_Values;
    std::vector<platform::xml::Utf8Attributes::Item> m_Items;
    platform::xml::Utf8Attributes m_Attributes;
    std::string m_Text;
};

// A DirectXMLReader that takes the parser's UTF-8 bytes (see XMLReaderBase::ByteHooksOf):
// Reader's HandleStartElement(const platform::xml::Utf8Name&, const
// platform::xml::Utf8Attributes&), HandleEndElement(const platform::xml::Utf8Name&),
// HandleEndElementWithText(std::string_view, const platform::xml::Utf8Name&) and
// HandleCharacters(std::string_view). The hooks hand over the same, converted.
template <class Reader>
class DirectXMLBytesReader : public XMLReader
{
public:
    void DoCharacters(const XMLView& text) final { Self().HandleCharacters(m_Hooks.Text(text)); }
    void DoStartElement(const XMLView& namespaceURI, const XMLView& localName, const XMLView& qName,
                        XMLAttributesPtr attributes) final
    {
        const platform::xml::Utf8Attributes& list = m_Hooks.Attributes(*attributes);
        Self().HandleStartElement(m_Hooks.Name(namespaceURI, localName, qName), list);
    }
    void DoEndElement(const XMLView& namespaceURI, const XMLView& localName, const XMLView& qName) final
    {
        Self().HandleEndElement(m_Hooks.Name(namespaceURI, localName, qName));
    }
    void DoEndElementWithText(const XMLView& text, const XMLView& namespaceURI, const XMLView& localName,
                              const XMLView& qName) final
    {
        const std::string_view bytes = m_Hooks.Text(text);
        Self().HandleEndElementWithText(bytes, m_Hooks.Name(namespaceURI, localName, qName));
    }

    // An element of text alone, or of nothing, in one event, for a reader that asked for
    // such events (TakeElementsWithText): true when the reader took it as its start
    // tag, text and end; false, having done nothing, to have them as separate events.
    // Reader's own, where it has one, stands in for this one.
    bool HandleElementWithText(const platform::xml::Utf8Name&, const platform::xml::Utf8Attributes&,
                               std::string_view)
    {
        return false;
    }

protected:
    DirectXMLBytesReader() : XMLReader(ByteHooksOf<Reader>()) {}

private:
    Reader& Self() { return static_cast<Reader&>(*this); }
    XMLHookBytes m_Hooks;
};

} // namespace Markwell
