// What receives the events of an XML parse, and the attribute list of one start
// element.
#pragma once

#include <Holdwell_RefPtr.h>
#include <Textura_LightString.h>
#include <Textura_String.h>

#include <platform/xmlsax.h>

namespace Markwell {

using XMLView = Textura::LightStringT<char16_t>;

// A UTF-16 name or value of the parser's events as a view.
inline XMLView ViewOf(std::u16string_view text)
{
    return XMLView(text.data(), static_cast<int>(text.size()));
}

// The text of a printf-style format (a null format gives an empty text), for the
// Error and Warning of the readers.
Textura::StringT<char16_t> FormatXMLMessage(const char16_t* format, platform::FormatArgs args);

// The attributes of one start element as views into the parser's memory, namespace
// declarations ("xmlns", "xmlns:p") among them. Valid during the start-element call
// only: copy what is needed later. Indexes run from 0 to Count() - 1 in document order.
class XMLElementAttributes
{
public:
    explicit XMLElementAttributes(const platform::xml::Attributes* attributes) : m_pAttributes(attributes) {}
    XMLElementAttributes(const XMLElementAttributes&) = delete;
    XMLElementAttributes& operator=(const XMLElementAttributes&) = delete;

    // Count and Get are inline: readers call them for every attribute of every element.
    int Count() const { return Bound().Count(); }
    XMLView GetQName(int index) const;
    XMLView GetValue(int index) const;
    void Get(int index, XMLView& qName, XMLView& value) const
    {
        const platform::xml::Attributes& attributes = Bound();
        qName = View(attributes.QName(index));
        value = View(attributes.Value(index));
    }
    // The value as the parser's UTF-8 bytes: a reader that takes a long value as
    // bytes spares the parser its UTF-16 form (see platform::xml::Attributes::Value).
    std::string_view GetValueBytes(int index) const { return Bound().Utf8Value(index); }
    // The index of the attribute with this qualified name, or -1.
    int Find(const XMLView& qName) const;

    Holdwell::RefPtr<XMLElementAttributes> Self() const;
    // The parse owns the object, which lives for one start-element call on the parsing
    // thread: references to it count nothing (every element would pay two atomic
    // operations for a count nobody reads).
    void AddRef() const {}
    void Release() const {}

private:
    const platform::xml::Attributes& Bound() const { return m_pAttributes ? *m_pAttributes : Unbound(); }
    // Raises the assertion of a list that is bound to no attributes.
    [[noreturn]] static const platform::xml::Attributes& Unbound();
    static XMLView View(std::u16string_view text) { return ViewOf(text); }

    const platform::xml::Attributes* m_pAttributes;
};

using XMLAttributesPtr = Holdwell::RefPtr<XMLElementAttributes>;

class XMLContentHandler
{
public:
    virtual void DoCharacters(const XMLView& text) = 0;
    virtual void DoEndDocument() = 0;
    virtual void DoEndElement(const XMLView& namespaceURI, const XMLView& localName,
                              const XMLView& qName) = 0;
    virtual void DoStartDocument() = 0;
    virtual void DoStartElement(const XMLView& namespaceURI, const XMLView& localName, const XMLView& qName,
                                XMLAttributesPtr attributes) = 0;

protected:
    virtual ~XMLContentHandler() = default;
};

} // namespace Markwell
